// The MDI view of one document, inside its child frame. It draws nothing itself: it owns two child
// windows that each cover its whole client area, of which one shows at a time: the document
// window (navigation panel, page view, task panel) and the full-window page organiser. It switches
// between them, forwards viewing and editing commands to the page view, and enables and checks the
// command pane's tool buttons. The commands it carries out itself come with the document
// commands.
#pragma once
#include "classlib/CArray.h"
#include "classlib/CString.h"
#include "classlib/CView.h"

class CCmdUI;
class CQuandorDoc;
class CQndEdt_NavPageThumbnView;
class CQndEdt_PDFView;
class CQndEdt_ShowView;
class IQndCore_PageDesign;

class CQuandorView : public CView {
  DECLARE_DYNCREATE(CQuandorView)

 public:
  CQuandorView();
  ~CQuandorView() override;

  CQuandorDoc* GetDocument() const;
  CQndEdt_PDFView* GetPDFView() const;
  CQndEdt_ShowView* GetShowView() const { return m_pShowView; }
  CQndEdt_NavPageThumbnView* GetPageOrganizer() const { return m_pOrganizer; }
  void ShowPageOrganizer();
  void HidePageOrganizer();
  void DropImageFiles(const CArray<CString, const CString&>& paths);
  // After the document's core document was replaced by a reload.
  void ReloadDocument();
  int IsNavPanelShown();
  int CheckModifyPermission();
  int CheckAssemblePermission();
  int CheckAnnotatePermission();
  // The view's page-design object, fetched from the core document on first use (the view keeps
  // one reference); null without a core document.
  IQndCore_PageDesign* GetPageDesign();
  // A page-design run over the stored range of the kind (document/QuandorViewDesign.cpp): stamps
  // each page, removing the kind's existing stamps first when replace is set, as one undo step;
  // showCount puts "(page / last)" after the progress text.
  void RunPageDesignApply(int kind, int replace, UINT progressText, bool showCount);
  // Takes the kind's stamps off every page, as one undo step.
  void RunPageDesignRemove(int kind);
  // The background and header and footer dialogs, then the stamping run after IDOK.
  void RunBackgroundDialog(int replace);
  void RunHeaderFooterDialog(int replace);
  int CurrentPageIndex();

  // Document commands the view carries out itself (QuandorViewCommands.cpp).
  afx_msg void OnEditAll();
  afx_msg void OnAddText();
  afx_msg void OnToolCommand(UINT nID);
  afx_msg void OnToBitmap();
  afx_msg void OnToJpeg();
  afx_msg void OnToPng();
  afx_msg void OnToTiff();
  afx_msg void OnToGif();
  // Asks for a folder (the document's own preset) and writes every page there as an image of the
  // format (0 BMP, 1 JPEG, 2 PNG, 3 TIFF, 4 GIF). Nothing for a document never saved.
  void ExportPagesAsImages(int format);
  // Runs the online conversion (kind 0: text recognition, after the choice of its languages) of
  // the document's file on disk.
  void ConvertOnline(int kind);
  // PDFs from chosen files: all into one new document, or one PDF per file.
  void CreatePdfFromFiles();
  afx_msg void OnCombinePdfs();
  afx_msg void OnCompressPdf();
  afx_msg void OnCreateBlankDocument();
  afx_msg void OnProperties();
  afx_msg void OnOpenWebPage();
  afx_msg void OnAbout();

  void OnInitialUpdate() override;
  void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
  void OnDraw(CDC* pDC) override;

 public:
  // Commands without an action show disabled, whatever else is on the route (app/CommandTables.h).
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnClose();
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg LRESULT OnGoToPage(WPARAM wParam, LPARAM lParam);
  afx_msg void OnForwardCommand(UINT nID);
  afx_msg void OnOrganizerCommand(UINT nID);
  afx_msg void OnOrganizerBlankPage();
  afx_msg void OnOrganizerRotateLeft();
  afx_msg void OnShowPageTab();
  afx_msg void OnShowDocumentTab(UINT nID);
  afx_msg void OnToggleNavPanel();
  afx_msg void OnPasswordProtection();
  afx_msg void OnRemoveSecurity();
  afx_msg void OnHandTool();
  afx_msg void OnSelectTextTool();
  afx_msg void OnTranslateMode();
  afx_msg void OnAnnotTool(UINT nID);
  afx_msg void OnLinkTool();
  afx_msg void OnPlaceSignature();
  afx_msg void OnNothing();
  afx_msg void OnNothingRange(UINT nID);
  afx_msg void OnUpdateNothing(CCmdUI* pCmdUI);
  afx_msg void OnUpdateToolCommands(CCmdUI* pCmdUI);
  afx_msg void OnUpdateNavPanel(CCmdUI* pCmdUI);
  // Enables the view's own commands by their targets (QuandorViewCommands.cpp).
  afx_msg void OnUpdateViewCommand(CCmdUI* pCmdUI);
  afx_msg void OnTextRecognize();
  afx_msg void OnToWord();
  afx_msg void OnToExcel();
  afx_msg void OnToPpt();
  afx_msg void OnToText();
  afx_msg void OnCreateFromFile();
  afx_msg void OnAddWatermark();
  afx_msg void OnUpdateWatermark();
  afx_msg void OnRemoveWatermark();
  afx_msg void OnRemoveBackground();
  afx_msg void OnAddBackground();
  afx_msg void OnUpdateBackground();
  afx_msg void OnAddHeaderFooter();
  afx_msg void OnUpdateHeaderFooter();
  afx_msg void OnAddBates();
  afx_msg void OnRemoveHeaderFooter();
  afx_msg void OnRemoveBates();
  afx_msg void OnCropPages();
  afx_msg void OnUpdatePageDesignCommand(CCmdUI* pCmdUI);

  DECLARE_MESSAGE_MAP()

 private:
  // The permission flag at the position (1 modify, 2 assemble, 3 annotate), asking for the
  // permission password when it is refused; 1 lets the command go on.
  int CheckPermission(int position);
  bool IsDocumentWindowVisible() const;
  void SelectTool(const char* name, int value);

  CQndEdt_ShowView* m_pShowView = nullptr;
  CQndEdt_NavPageThumbnView* m_pOrganizer = nullptr;
  // Fetched on the first page-design command; one reference, released when the view goes or the
  // document is reloaded.
  IQndCore_PageDesign* m_pPageDesign = nullptr;
  void ReleasePageDesign();
  void RefreshAfterPreview();
};
