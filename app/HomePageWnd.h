// The home page: the main frame's start screen while no document is shown. From top to bottom an
// "Open Files" drop zone with the "Select File" button, a row of six tool tiles and a row of up to
// five recent files, each a thumbnail of its first page with its name. Everything is drawn by the
// window itself: the button, the tiles and the recent items are window-less skinned widgets held
// in three rows, so the window does its own hit testing, hover tracking and tooltips. Dropped
// files reach the main frame, not this window.
#pragma once
#include <memory>

#include "classlib/CArray.h"
#include "classlib/CGdiObject.h"
#include "classlib/CToolTipCtrl.h"
#include "classlib/CWnd.h"
#include "qndcore/QndCore.h"
#include "ui/SkinWidget.h"

namespace Gdiplus {
class Graphics;
}
class CAddFileItem;
class CCmdUI;
class CConversionLink;
class CProgressWnd;
class CWinThread;

// The "Select File" button: a filled rounded rectangle with its text, never an icon.
class CHomePageButton : public CSkinWidget {
 public:
  void Draw(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) override;
  void Init(LPCWSTR text, LPCWSTR tooltip, const CRect& rect, CWnd* pHost, CWnd* pTarget, LPCWSTR iconPath,
            int id) override;
};

// A tool tile: its icon with the label centred under it.
class CHomePageTile : public CSkinWidget {
 public:
  void Draw(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) override;
  void Measure(int* pWidth, int* pHeight, BOOL bWithText) override;
};

// A recent file: a 120 by 158 thumbnail of its first page (a padlock for a file with an open
// password, nothing for one that does not load) with the file's name under it.
class CRecentFileItem : public CSkinWidget {
 public:
  static constexpr int kThumbWidth = 120;
  static constexpr int kThumbHeight = 158;

  void Draw(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) override;
  // The icon path is the file's full path; the thumbnail is rendered when first asked for (a
  // program started with a document opens it without showing the recent files).
  void Init(LPCWSTR text, LPCWSTR tooltip, const CRect& rect, CWnd* pHost, CWnd* pTarget, LPCWSTR iconPath,
            int id) override;
  void Measure(int* pWidth, int* pHeight, BOOL bWithText) override;
  IQndCore_Bitmap* GetThumbnail();
  // Takes the picture an item of the list before made of the same file, if the file is unchanged
  // since: a large document is not opened again each time the list is rebuilt.
  void TakeThumbnail(CRecentFileItem& old);

 private:
  CString m_strFile;
  bool m_bThumbnailRendered = false;
  FILETIME m_written = {0, 0};  // the file's last write when its picture was made
};

// Messages of the home page's online conversion (the cancel message is the progress window's).
#define WM_HOME_CONVERT_STEP (WM_USER + 100)
#define WM_HOME_UPLOADED (WM_USER + 101)
#define WM_HOME_PROGRESS (WM_USER + 102)
#define WM_HOME_RELEASE_PROGRESS (WM_USER + 103)

// The home page's progress callback, used on the interface thread: cancelled with the progress
// window, and the percentage of the current phase (0 upload, 1 waiting for the service, 2
// download) mapped onto the window's bar: the upload fills 0 to 30, the wait 31 to 71 and the
// download 71 to 101.
class CConvertProgress : public IQndEdt_ProgressCallback {
 public:
  CConvertProgress();
  ~CConvertProgress() override;
  int IsCancelled() override;
  void SetRange(float low, float high) override;
  int SetPos(float percent) override;
  int GetPos() const;

  int m_nPhase = 0;
  CProgressWnd* m_pProgress = nullptr;
};

// The home page's tiles start whole jobs on files chosen in the Add Files dialog: open a file for
// editing, create PDFs from images, combine files, split files, and convert PDFs to Word through
// the web conversion service, one file after the other, with a progress window; compressing waits
// for the compression dialog and is disabled until then.
class CHomePageWnd : public CWnd {
 public:
  // The content column's width at 96 dpi, and the number of recent files shown.
  static constexpr int kContentWidth = 660;
  static constexpr int kMaxRecentFiles = 5;

  CHomePageWnd();
  ~CHomePageWnd() override;

  // Made again from the application's recent-file list (the main frame calls it before showing
  // the page): every entry that is not empty, whether or not its file still exists.
  void RebuildRecentList();
  // The button, tile or recent item under the point (client coordinates), or null.
  CSkinWidget* HitTest(CPoint point);
  BOOL PreTranslateMessage(MSG* pMsg) override;

  CSkinWidgetGroup* GetButtonRow() const { return m_pButtonRow; }
  CSkinWidgetGroup* GetTileRow() const { return m_pTileRow; }
  CSkinWidgetGroup* GetRecentRow() const { return m_pRecentRow; }
  CRect GetDropZone() const { return m_rcDropZone; }
  CRect GetTilePanel() const { return m_rcTilePanel; }
  CRect GetRecentPanel() const { return m_rcRecentPanel; }
  CToolTipCtrl& GetToolTip() { return m_tooltip; }

  // The display name of a path: between the last backslash and the last dot, when both are found
  // past the start (the dot after the backslash); otherwise empty.
  static CString DisplayNameOf(const CString& path);

  // The online conversion's state: -1 while none runs.
  int GetConversionKind() const { return m_nConvertKind; }
  CProgressWnd* GetProgressWindow() const { return m_pProgress; }
  const CString& GetOutputPath() const { return m_strOutputPath; }
  int GetJobCount() const { return m_jobFiles.GetSize(); }
  // Closes the conversion's progress window and ends the run; the job list stays.
  void EndConversion();
  // The user's documents folder + "\Quandor Convert\" (made when missing), or empty.
  static CString GetConvertFolder();

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnEditPdf();
  afx_msg void OnCreatePdf();
  afx_msg void OnCombinePdf();
  afx_msg void OnSplitPdf();
  afx_msg void OnPdfToWord();
  afx_msg void OnCompress();
  afx_msg LRESULT OnConvertStep(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnConvertCancel(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnUploaded(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnWorkerProgress(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnReleaseProgress(WPARAM wParam, LPARAM lParam);

 private:
  // The conversion of the current file: its upload, then (from the poll) its download.
  void StartUpload();
  void StartDownload();
  void PollConversion();
  void StopPolling();
  // A failure ends the run with the conversion's failure message.
  void FailConversion();
  void ClearJobFiles();
  // The job list emptied and filled anew from the Add Files dialog (PDF files); false when the
  // dialog was cancelled or listed nothing.
  bool ChooseJobFiles();
  void CreateFonts();
  // Adds the recent items of the list (entries whose file exists only when checkExists).
  void FillRecentRow(bool checkExists);
  void AddRecentToolTips();
  void Layout(int cx, int cy);

  int m_nTrackFlags = 0;
  CToolTipCtrl m_tooltip;
  CSkinWidgetGroup* m_pButtonRow = nullptr;
  CSkinWidgetGroup* m_pTileRow = nullptr;
  CSkinWidgetGroup* m_pRecentRow = nullptr;
  CSkinWidget* m_pHovered = nullptr;
  CFont m_textFont;
  CFont m_tileFont;
  CFont m_recentFont;
  CFont m_titleFont;
  CString m_strOpenFiles;
  CString m_strDragFiles;
  CString m_strOr;
  CRect m_rcOpenFiles;
  CRect m_rcDragFiles;
  CRect m_rcOr;
  CRect m_rcDropZone;
  CString m_strCommonTools;
  CRect m_rcCommonTools;
  CRect m_rcTilePanel;
  CString m_strRecentList;
  CRect m_rcRecentList;
  CRect m_rcRecentPanel;

  // The online conversion (one run at a time).
  CArray<CAddFileItem*, CAddFileItem*> m_jobFiles;
  CWinThread* m_pUploadThread = nullptr;  // not owned: workers delete their own objects
  CWinThread* m_pDownloadThread = nullptr;
  CProgressWnd* m_pProgress = nullptr;
  CString m_strProgressText;
  CConvertProgress m_progress;
  int m_nCurrentFile = 0;
  CString m_strJobKey;
  CString m_strOutputPath;
  int m_nConvertKind = -1;
  std::shared_ptr<CConversionLink> m_link;  // the run's link with its workers
  bool m_bPolling = false;
  DWORD m_dwWaitStart = 0;

  DECLARE_MESSAGE_MAP()
};

// The rectangle filled with the colour and blended over what is there at alpha 79 of 255.
void DrawTranslucentRect(CDC* pDC, const CRect& rect, COLORREF color);
// A rounded rectangle: radii width / ratio / 2 and height / ratio / 2 (the smaller for both when
// they differ by more than 10), filled and/or outlined (dashed when asked). Colours are ARGB.
void PaintRoundRect(Gdiplus::Graphics* pGraphics, float x, float y, float width, float height, float ratio,
                    unsigned penColor, float penWidth, BOOL border, BOOL dashed, BOOL fill, unsigned fillColor);
// A translucent inner rectangle and a 2-pixel frame along the outer one.
void DrawHighlightFrame(const CRect& inner, const CRect& outer, CDC* pDC, COLORREF fillColor, COLORREF lineColor);
