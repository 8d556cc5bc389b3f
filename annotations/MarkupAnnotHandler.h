// The handler of text-markup annotations (highlight, underline, squiggly, strike-out, caret): one
// instance per type. It draws the annotation and its selection frame, selects it on a click (Ctrl
// toggles), opens its pop-up note on a double click and shows the annotation context menu.
// Markup is not dragged; the arrow keys move it through the embedded edit handler.
#pragma once
#include "annotations/AnnotEditHandler.h"
#include "annotations/IQndEdt_AnnotHandler.h"

class CMarkupAnnotHandler final : public IQndEdt_AnnotHandler, public IQndEdt_ObjectEditHandler {
 public:
  CMarkupAnnotHandler(IQndEdt_AppServices* host, int type);
  ~CMarkupAnnotHandler() override;

  // IQndEdt_AnnotHandler
  int GetType() override { return m_nType; }
  CString& GetKindName(CString& name) override { return name = L"Annot"; }
  int AcceptsAnnot(IQndCore_Annot* annot) override;
  void RemoveAnnot(IQndEdt_ViewPage* page, IQndCore_Annot* annot) override { RemoveAnnotFromPage(page, annot); }
  int HitTestGrip(IQndEdt_ViewPage*, IQndCore_Annot*, const POINT&, int* grip) override;
  int HitTest(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point) override;
  void SetColor(IQndEdt_ViewPage* page, IQndCore_Annot* annot, COLORREF color) override;
  void SetFillColor(IQndEdt_ViewPage* page, IQndCore_Annot* annot, COLORREF color) override;
  void DrawSelection(IQndCore_Annot* annot, IQndEdt_ViewPage* page, CDC* dc) override;
  int OnLButtonDown(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) override;
  int OnLButtonUp(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) override;
  int OnLButtonDblClk(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) override;
  int OnMouseMove(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) override;
  int OnRButtonDown(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) override;
  int OnRButtonUp(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) override;
  int ReservedPointerEvent(IQndEdt_ViewPage*, IQndCore_Annot*, UINT, const POINT&) override { return 1; }

  // IQndEdt_ObjectEditHandler
  CStringA& GetName(CStringA& name) override { return name = "Annot_Comment"; }
  int ReservedQueryB(IQndEdt_Document* d, IQndEdt_SelectionItem* i) override { return m_edit.ReservedQueryB(d, i); }
  void DeleteSelection(IQndEdt_Document* d, IQndEdt_SelectionItem* i) override { m_edit.DeleteSelection(d, i); }
  int HasSelection(IQndEdt_Document* d, IQndEdt_SelectionItem* i) override { return m_edit.HasSelection(d, i); }
  void Copy(IQndEdt_Document* d, IQndEdt_SelectionItem* i) override { m_edit.Copy(d, i); }
  int CanCut(IQndEdt_Document* d, IQndEdt_SelectionItem* i) override { return m_edit.CanCut(d, i); }
  void Cut(IQndEdt_Document* d, IQndEdt_SelectionItem* i) override { m_edit.Cut(d, i); }
  int CanPaste(IQndEdt_Document* d) override { return m_edit.CanPaste(d); }
  void Paste(IQndEdt_Document* d) override { m_edit.Paste(d); }
  int OnKeyDown(IQndEdt_Document* document, IQndEdt_SelectionItem* item, UINT key, UINT flags) override;
  int OnKeyUp(IQndEdt_Document*, IQndEdt_SelectionItem*, UINT, UINT) override { return 1; }
  int ReservedKeyA(IQndEdt_Document*, IQndEdt_SelectionItem*, UINT, UINT) override { return 1; }

 private:
  // While the eraser is current, pointer events are the eraser's.
  bool EraserIsCurrent() const;
  // Selects the annotation alone under this handler's name.
  void SelectAlone(IQndEdt_Document* document, IQndEdt_ViewPage* page, IQndCore_Annot* annot);

  IQndEdt_AppServices* m_pHost;
  RECT m_rcDevice = {0, 0, 0, 0};
  int m_bPressed = 0;
  POINT m_ptPress = {0, 0};
  POINT m_ptLast = {0, 0};
  int m_nType;
  CAnnotEditHandler m_edit;
};

// Sets the program's cursor resource (loaded, set and let go at once).
void SetProgramCursor(UINT id);
