// The generic annotation edit handler ("Annot") that every annotation handler embeds: Copy, Cut,
// Paste and Delete of the selected annotations through the clipboard format "QuandorXML", and the
// arrow keys that move them. Also the one permission check of every annotation edit.
#pragma once
#include "annotations/IQndEdt_ObjectEditHandler.h"

class IQndEdt_AppServices;
class IQndEdt_Document;
class IQndEdt_ViewPage;
class IQndCore_Annot;
class IQndCore_PageHandler;

class CAnnotEditHandler final : public IQndEdt_ObjectEditHandler {
 public:
  explicit CAnnotEditHandler(IQndEdt_AppServices* host) : m_pHost(host) {}
  ~CAnnotEditHandler() override;

  CStringA& GetName(CStringA& name) override { return name = "Annot"; }
  int ReservedQueryA(IQndEdt_Document*, IQndEdt_SelectionItem*) override { return 1; }
  int ReservedQueryB(IQndEdt_Document*, IQndEdt_SelectionItem*) override { return 1; }
  void DeleteSelection(IQndEdt_Document* document, IQndEdt_SelectionItem* item) override;
  int HasSelection(IQndEdt_Document* document, IQndEdt_SelectionItem* item) override;
  void Copy(IQndEdt_Document* document, IQndEdt_SelectionItem* item) override { CopyToClipboard(document, item, false); }
  int CanCut(IQndEdt_Document* document, IQndEdt_SelectionItem* item) override { return HasSelection(document, item); }
  void Cut(IQndEdt_Document* document, IQndEdt_SelectionItem* item) override { CopyToClipboard(document, item, true); }
  int CanPaste(IQndEdt_Document* document) override;
  void Paste(IQndEdt_Document* document) override;
  int OnKeyDown(IQndEdt_Document* document, IQndEdt_SelectionItem* item, UINT key, UINT flags) override;

  // The clipboard format "QuandorXML", registered once when the annotation module starts, so that
  // annotations copied in one instance paste in another; 0 until then.
  static UINT RegisterClipboardFormat();
  static UINT GetClipboardFormat();
  // Where the next paste of the present copy lands, relative to the copied annotation (points).
  static void GetPasteOffset(float* x, float* y);

 private:
  // Writes the selected annotations (and their pop-ups) to the clipboard; nonzero when written.
  // With cut, deletes them once the clipboard holds them.
  int CopyToClipboard(IQndEdt_Document* document, IQndEdt_SelectionItem* item, bool cut);

  IQndEdt_AppServices* m_pHost;
};

// Whether annotations of the document may be changed (the annotate right, or the permission
// password given now); when not, tells the user so (text 34135) and answers false. Every
// annotation edit asks it first.
bool CanEditAnnots(IQndEdt_Document* document);

// The page handler of the page's core page, or null.
IQndCore_PageHandler* PageHandlerOf(IQndEdt_ViewPage* page);

// Takes the annotation off its page (without undo), tells the view host and repaints where it was.
void RemoveAnnotFromPage(IQndEdt_ViewPage* page, IQndCore_Annot* annot);

// What an annotation undo action records of the page it is made on: the page's document, index
// and handler.
struct AnnotActionPlace {
  IQndEdt_Document* document;
  int index;
  IQndCore_PageHandler* handler;
};
AnnotActionPlace PlaceOf(IQndEdt_ViewPage* page);
