// The frame of every page operation of a document: the before broadcast to the page-event
// listeners, the core's page-editor call, the editor released, the after broadcast.
#pragma once
#include "app/QuandorApp.h"
#include "qndcore/QndCore.h"

template <typename Before, typename Call, typename After>
void RunPageOperation(IQndCore_PageEditor* editor, Before before, Call call, After after) {
  CQuandorApp* app = QndGetApp();
  if (app) before(app);
  call(editor);
  editor->Release();
  if (app) after(app);
}
