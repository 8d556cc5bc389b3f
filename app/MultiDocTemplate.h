// The document template of PDF files: documents CQuandorDoc, frames CChildFrame, views
// CQuandorView. A class of its own so the hub can find it among the application's templates.
#pragma once
#include "classlib/CDocTemplate.h"

class CQndEdt_MultiDocTemplate : public CMultiDocTemplate {
  DECLARE_DYNAMIC(CQndEdt_MultiDocTemplate)

 public:
  CQndEdt_MultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass);
  ~CQndEdt_MultiDocTemplate() override;
};
