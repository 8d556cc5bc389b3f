// The handler of link annotations. Beyond selecting, deleting and moving with a selection it
// follows links: a click goes to the link's page view, or, after a prompt, opens its web address
// (http and https only) or its local file. Its context menu deletes the link or edits it in the
// "Link" dialog.
#pragma once
#include "annotations/AnnotEditHandler.h"
#include "annotations/IQndEdt_AnnotHandler.h"

// Only a pointer to the destination dialog is held, so a declaration is enough here.
class CSetDestinationDlg;

// Serves link annotations in two roles. As the annotation handler of type 2 it takes view input
// and drawing. As the object-edit handler named "Annot_Link" it forwards most commands to m_edit.
class CLinkAnnotHandler final : public IQndEdt_AnnotHandler, public IQndEdt_ObjectEditHandler {
 public:
  explicit CLinkAnnotHandler(IQndEdt_AppServices* host);
  ~CLinkAnnotHandler();

  // IQndEdt_AnnotHandler
  int GetType() override { return 2; }
  // "Annot" is the kind every annotation selection item reports; OnRButtonUp matches it when
  // deleting.
  CString& GetKindName(CString& name) override { return name = L"Annot"; }
  int AcceptsAnnot(IQndCore_Annot* annot) override;
  void RemoveAnnot(IQndEdt_ViewPage* page, IQndCore_Annot* annot) override;
  int HitTestGrip(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point, int* grip) override;
  int HitTest(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point) override;
  void DrawSelection(IQndCore_Annot* annot, IQndEdt_ViewPage* page, CDC* dc) override;
  int OnLButtonDown(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) override;
  int OnLButtonUp(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) override;
  int OnLButtonDblClk(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) override;
  int OnMouseMove(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) override;
  int OnRButtonDown(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) override;
  int OnRButtonUp(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) override;
  void DrawGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int kind, const POINT& start, const POINT& previous,
                     const POINT& current, int flag) override;
  void ApplyGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int kind, const POINT& start,
                      const POINT& end) override;
  void InvalidateGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int kind, const POINT& from,
                           const POINT& to) override;

  // IQndEdt_ObjectEditHandler
  CStringA& GetName(CStringA& name) override { return name = "Annot_Link"; }
  int ReservedQueryB(IQndEdt_Document* d, IQndEdt_SelectionItem* i) override { return m_edit.ReservedQueryB(d, i); }
  void DeleteSelection(IQndEdt_Document* d, IQndEdt_SelectionItem* i) override { m_edit.DeleteSelection(d, i); }
  int HasSelection(IQndEdt_Document* d, IQndEdt_SelectionItem* i) override { return m_edit.HasSelection(d, i); }
  void Copy(IQndEdt_Document* d, IQndEdt_SelectionItem* i) override { m_edit.Copy(d, i); }
  int CanCut(IQndEdt_Document* d, IQndEdt_SelectionItem* i) override { return m_edit.CanCut(d, i); }
  void Cut(IQndEdt_Document* d, IQndEdt_SelectionItem* i) override { m_edit.Cut(d, i); }
  int CanPaste(IQndEdt_Document* d) override { return m_edit.CanPaste(d); }
  void Paste(IQndEdt_Document* d) override { m_edit.Paste(d); }
  int OnKeyDown(IQndEdt_Document* document, IQndEdt_SelectionItem* item, UINT key, UINT flags) override;
  // Key releases and ReservedKeyA are taken (1) without doing anything.
  int OnKeyUp(IQndEdt_Document*, IQndEdt_SelectionItem*, UINT, UINT) override { return 1; }
  int ReservedKeyA(IQndEdt_Document*, IQndEdt_SelectionItem*, UINT, UINT) override { return 1; }

  // Follows the link as a click does (the prompts included).
  void Activate(IQndEdt_ViewPage* page, IQndCore_Annot* annot);
  // The modeless dialog opened by Edit, or null; the handler keeps ownership.
  CSetDestinationDlg* GetDestinationDialog() const { return m_pDestDlg; }

 private:
  bool EraserIsCurrent() const;
  void SetLinkCursor(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point);
  void CloseDestinationDialog();
  void Edit(IQndEdt_ViewPage* page, IQndCore_Annot* annot);

  // The service hub, used to find the current tool and to open PDF files; every use checks it for
  // null.
  IQndEdt_AppServices* m_pHost;
  // Device rectangle of the link at the last press; it is repainted when a Ctrl click unselects
  // the link.
  RECT m_rcPress = {0, 0, 0, 0};
  // Set by a press and cleared by the next release; a release while it is set follows the link.
  int m_bPressed = 0;
  // The press point, reset to (0,0) on release; the press also copies it into m_ptLast.
  POINT m_ptPress = {0, 0};
  POINT m_ptLast = {0, 0};
  // Does the copy, cut, paste, delete and key work for selected links.
  CAnnotEditHandler m_edit;
  // Owned: created by Edit and destroyed by CloseDestinationDialog.
  CSetDestinationDlg* m_pDestDlg = nullptr;
};
