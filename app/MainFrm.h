// The program's main window: a multiple-document frame of window class "QuandorMainWnd" (by which a
// second instance finds it) without menu bar or system caption. It draws its whole non-client
// area itself: a caption with the logo, the Home tab, the document tab bar and the caption buttons
// (MainFrmCaption.cpp). Its client area holds, from the top, the re-bar with the command pane, a
// 2-pixel separator strip and the MDI client with one frame per document; the home page covers
// the client area while no document is open. It takes a second instance's command line and
// dropped files, schedules the update check, goes full screen, asks to save modified documents
// when it closes, and carries out the frame-level commands (MainFrmCommands.cpp).
#pragma once
#include "app/HomePageWnd.h"
#include "app/ToolPane.h"
#include "classlib/CArray.h"
#include "classlib/CMDIFrameWnd.h"
#include "ui/SkinWidget.h"

namespace Gdiplus {
class Bitmap;
class Graphics;
}  // namespace Gdiplus
class CChildFrame;
class CDocTabBar;
class CQuandorView;
class CWinThread;
class CProgressWnd;
class IQndEdt_Document;
class IQndCore_Bitmap;

// The last positive update check: as the update manifest gives them.
struct UpdateInfo {
  CString url;
  CString md5;
  CString version;
  CString size;
};

// The strip along the top edge of the MDI client.
class CFrameSeparatorWnd : public CWnd {
 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};

// The Home tab of the caption: a white tab shape while checked, its label centred.
class CCaptionButton : public CSkinWidget {
 public:
  ~CCaptionButton() override;
  void Draw(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) override;
  void Measure(int* pWidth, int* pHeight, BOOL bWithText) override;
};

class CMainFrame : public CMDIFrameWndEx {
  DECLARE_DYNAMIC(CMainFrame)

 public:
  CMainFrame();
  ~CMainFrame() override;

  CQuandorView* GetCurrentView() const { return m_pCurrentView; }
  // Starts the update check shortly when the last one is more than six days old (at creation).
  void CheckForUpdatesWhenDue();
  void SetCurrentView(CQuandorView* pView) { m_pCurrentView = pView; }
  // What a restart after a language change runs: this program, quoted, with "/restart".
  static CStringA RestartCommandLine();
  // The command pane's buttons send to the window, or to the main window when null.
  void SetPaneCommandTarget(CWnd* pTarget);
  // The title by the saved interface language: window text and the frame's title.
  void UpdateWindowTitle();
  // While the home page shows, the title names no document.
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;

  // Document tabs.
  void AddDocumentTab(CFrameWnd* pFrame);
  void SelectDocumentTab(CFrameWnd* pFrame);
  void SetTabCloseFlag(CFrameWnd* pFrame, int flag);
  // The label of the tab of the document's frame: the name, "[Encrypted]" when encrypted, "*"
  // when modified. Nothing happens without that tab. A document that is not the shown one (saved
  // as its tab closes) labels its own tab, never the marked one.
  void UpdateTabTitle(const CString& name, int modified, int encrypted, CFrameWnd* pFrame);
  // A document frame is gone: its tab goes with it unless the tab bar is closing it.
  void OnDocumentFrameDestroyed(CFrameWnd* pFrame);
  CDocTabBar* GetTabBar() const { return m_pTabBar; }

  // The home page over the whole client area (with its recent files rebuilt), or the documents.
  void ShowHomePage(int show);
  CHomePageWnd* GetHomePage() { return &m_wndHomePage; }
  // Sends WM_MDIACTIVATE for the child to the MDI client; nothing for null.
  void ActivateChild(CWnd* pChild);
  // Every open document that has a view is deactivated and its frame hidden.
  void HideDocumentFrames();

  // Full screen: the frame's client area covers the monitor nearest to the window's centre (only
  // with an active document frame and view); the flag is the only record.
  void EnterFullScreen();
  void ExitFullScreen();
  int IsFullScreen() const { return m_bFullScreen; }
  // Set and cleared by the MDI views while their page organiser shows; read by new views.
  int GetPageOrganizerFlag() const { return m_bPageOrganizer; }
  void SetPageOrganizerFlag(int on) { m_bPageOrganizer = on; }

  CString GetFindText() const;
  void SetFindText(const CString& text);
  CString GetPageRangeText() const;
  void SetPageRangeText(const CString& text);
  CQndEdt_ToolPane& GetToolPane() { return m_toolPane; }
  CQndEdt_Rebar& GetRebar() { return m_rebar; }
  CWnd& GetSeparatorStrip() { return m_separator; }
  UpdateInfo* GetPendingUpdate() const { return m_pUpdateInfo; }
  // Whether a file's MD5 is the given hexadecimal text (either case): a downloaded installer runs
  // only when it is the one the update manifest describes.
  static bool FileMatchesMd5(const wchar_t* path, const CString& md5);
  CWinThread* GetUpdateThread() const { return m_pUpdateThread; }

  // The caption (MainFrmCaption.cpp).
  void BuildCaption();
  void LayoutCaption(UINT nType, int cx, int cy);
  void PaintCaption();
  // The caption widget under a window-coordinate point (its rectangle out), or -1.
  int HitTestCaption(CPoint point, CRect* pRect);
  CSkinWidget* FindCaptionWidget(int id) const;
  int GetCaptionHeight() const { return m_nCaptionHeight; }
  int GetBorderWidth() const { return m_nBorderWidth; }
  CRect GetLogoRect() const { return m_rcLogo; }
  CSkinWidgetGroup* GetHomeGroup() const { return m_pHomeGroup; }
  CSkinWidgetGroup* GetSettingsGroup() const { return m_pSettingsGroup; }
  CSkinWidgetGroup* GetSystemGroup() const { return m_pSystemGroup; }

  // Frame commands (MainFrmCommands.cpp) that tests and other windows reach directly.
  void SelectLanguage(WORD languageId);
  void OnHome();
  void OnCombinePdfs();
  void OnCreateFromImages();
  // The class library's toolbar customisation dialog, filled from the frame's menus (modeless);
  // while one is open, that one comes forward.
  void OnViewCustomize();
  // What the customisation dialog says of a command of the frame's menus (empty for others: the
  // string table's texts under command ids are other texts of this program).
  void GetMessageString(UINT nID, CString& rMessage) const override;
  // The class library's window-management dialog.
  void OnWindowManager();
  // The blank-document dialog, then the new document; also with no document open.
  void OnCreateBlank();
  // Puts the files (PDFs and images, in order) together into a new "Untitled" document that is
  // opened and marked modified. With imageResolution images become pages at the screen's
  // resolution. Files that cannot be read are left out and appended to failed; the others are
  // kept. Null when no file could be read.
  IQndEdt_Document* CombineFiles(const CArray<CString, const CString&>& paths,
                                 const CArray<CString, const CString&>& passwords, BOOL imageResolution,
                                 CProgressWnd* progress, CArray<CString, const CString&>* failed);
  // A message listing the files that could not be put in, when there are any.
  void ReportFilesLeftOut(const CArray<CString, const CString&>& failed);

  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The update check's worker: one check, a posted prompt when an update exists.
  static UINT UpdateCheckThread(LPVOID pParam);

 protected:
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;

  // Commands without an action show disabled, whatever else is on the route (app/CommandTables.h).
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnClose();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
  afx_msg void OnDropFiles(HDROP hDropInfo);
  afx_msg LRESULT OnPassToDefault(WPARAM wParam, LPARAM lParam);

  // Non-client messages of the caption.
  afx_msg LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnNcPaint(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnNcActivate(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetMinMaxInfo(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnNcMouseMove(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnNcMouseHover(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnNcMouseLeave(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnNcLButtonDown(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnNcLButtonUp(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnNcLButtonDblClk(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnNcRButtonDown(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam);
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg LRESULT OnWindowPosChanged(WPARAM wParam, LPARAM lParam);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg LRESULT OnModalForward(WPARAM wParam, LPARAM lParam);

  // Commands and private messages.
  afx_msg void OnForwardCommand(UINT nID);
  afx_msg void OnLanguage(UINT nID);
  afx_msg void OnLanguageRussian();
  afx_msg void OnLanguageThai();
  afx_msg void OnUpdateLanguage(CCmdUI* pCmdUI);
  afx_msg void OnNothing();
  afx_msg void OnSupportPage();
  afx_msg void OnAbout();
  afx_msg void OnProperties();
  afx_msg void OnSetDefaultReader();
  afx_msg void OnCloseThisTab();
  afx_msg void OnHideOrganizerTab(UINT nID);
  afx_msg void OnShowOrganizerTab(UINT nID);
  afx_msg void OnUpdateNavPanel(CCmdUI* pCmdUI);
  afx_msg void OnUpdateEditAll(CCmdUI* pCmdUI);
  // Commands the current view carries out: its own update handler decides; without a view they
  // are disabled.
  afx_msg void OnUpdateForwardCommand(CCmdUI* pCmdUI);
  afx_msg void OnCloseDocument();
  afx_msg void OnUpdateCloseDocument(CCmdUI* pCmdUI);
  afx_msg void OnFocusFindBox();
  afx_msg LRESULT OnRestart(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRunInstaller(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnUpdatePrompt(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGoToPageAnswer(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRelayoutPane(WPARAM wParam, LPARAM lParam);

 private:
  void PlaceSeparatorStrip(bool show);
  void ForwardToView(UINT nID);
  // The file list, then the combining with a progress window; unread files are reported.
  void RunCombine(const CString& filter, BOOL imageResolution);
  // Whether the update check is due by the stored date; writes today's date when it is.
  bool ScheduleUpdateCheck();
  void TrackNcLeave();
  // The visible, enabled dialog that the disabled frame waits for, or null.
  HWND FindModalDialog() const;
  // The repaint of the whole caption.
  void RedrawCaption() { PaintCaption(); }

  CFrameSeparatorWnd m_separator;
  CHomePageWnd m_wndHomePage;
  CQndEdt_Rebar m_rebar;
  CQndEdt_ToolPane m_toolPane;
  CWinThread* m_pUpdateThread = nullptr;
  UpdateInfo* m_pUpdateInfo = nullptr;
  int m_nCaptionHeight = 40;
  int m_nBorderWidth = 1;
  Gdiplus::Bitmap* m_pBackground = nullptr;
  int m_bButtonDown = 0;
  int m_bTracking = 0;
  int m_bHover = 0;
  IQndCore_Bitmap* m_pLogo = nullptr;
  CRect m_rcLogo;
  CSkinWidgetGroup* m_pHomeGroup = nullptr;
  CSkinWidgetGroup* m_pSystemGroup = nullptr;
  CSkinWidgetGroup* m_pSettingsGroup = nullptr;
  CSkinWidget* m_pHotWidget = nullptr;
  CDocTabBar* m_pTabBar = nullptr;
  CQuandorView* m_pCurrentView = nullptr;
  CFont m_captionFont;
  int m_bPageOrganizer = 0;
  RECT m_rcSavedWindow = {0, 0, 0, 0};
  RECT m_rcFullScreen = {0, 0, 0, 0};
  int m_bFullScreen = 0;
  CWnd* m_pMDIClient = nullptr;

  DECLARE_MESSAGE_MAP()
};

// The program's main window when it is the main frame, else null.
CMainFrame* QndGetMainFrame();

// The program's folder: drive and directory of the executable, ending in "\".
CString GetAppFolder();
