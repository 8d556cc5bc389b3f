// The modal dialog that runs one online conversion or text recognition: an upload worker sends the
// file to the web service, a poll timer on the interface thread asks for the job every
// ConversionPollInterval() milliseconds, a download worker fetches the result beside the source,
// and a progress bar in three phases shows it (upload 0-30, conversion 31-71, download 71-100).
// After a recognition the result opens in the editor; after a conversion the user may open its
// folder.
//
// The caller fills the input path, the open password (empty when the document has none: no other
// password is ever sent), the OCR languages (recognition only) and the kind, then runs DoModal:
// 1 after a recognised file was opened, "Open Folder" or a failure the dialog reported; 2 when the
// user cancels or the service refuses the user.
//
// Every failure ends the job with a message: "Text recognize fail!(ErroCode=%d)" with 1010 when
// the upload fails or its answer cannot be read or holds no job, 1011 when the download fails,
// 1012 when the service stops the job, 1014 when it takes longer than ConversionWaitLimit(), and
// 401 or 403 when it refuses the user; a refusal shows the service's own message; a failed
// conversion shows "Fail to convert to MS Word". No half-written result is ever left.
#pragma once
#include <memory>

#include "classlib/CDialog.h"
#include "classlib/CProgressCtrl.h"
#include "services/ConversionClient.h"
#include "services/FilePathStatic.h"

// Messages the workers and the dialog post to the dialog, each with its run's serial number as
// lParam (CConversionLink::Serial).
enum : UINT {
  WM_OCR_DONE = WM_USER + 100,        // the completion
  WM_OCR_PROGRESS = WM_USER + 101,    // a transfer's percentage (thousandths) and phase
  WM_OCR_STATUS = WM_USER + 102,      // the status line's text id
  WM_OCR_PATH = WM_USER + 103,        // show the input path (0) or the output path (1)
  WM_OCR_UPLOADED = WM_USER + 104,    // the upload ended; its result and body are in the link
  WM_OCR_DOWNLOADED = WM_USER + 105,  // the download ended with wParam
  WM_OCR_REFUSED = WM_USER + 106,     // the service's address is not https: nothing starts
};

class CQndEdt_OCRProgressDlg;

// The dialog's progress callback, for the transfers its workers run: cancelled with the dialog,
// positions reach the dialog's bar through the link (never by touching the dialog object).
class COCRProgressCallback : public CConversionProgress {
 public:
  explicit COCRProgressCallback(std::shared_ptr<CConversionLink> link);
  ~COCRProgressCallback() override;

 private:
  std::shared_ptr<CConversionLink> m_link;
};

class CQndEdt_OCRProgressDlg : public CDialogEx {
  DECLARE_DYNAMIC(CQndEdt_OCRProgressDlg)

 public:
  // Error codes of the failure message.
  enum { kUploadFailed = 1010, kDownloadFailed = 1011, kJobStopped = 1012, kTooLong = 1014 };

  explicit CQndEdt_OCRProgressDlg(CWnd* pParent = nullptr);
  ~CQndEdt_OCRProgressDlg() override;

  CString m_strInputPath;
  CString m_strPassword;
  CString m_strLanguages;
  CString m_strOutputPath;
  int m_bCancelled = 0;
  int m_nPhase = -1;
  int m_nKind = -1;
  CString m_strJobKey;
  CString m_strResultName;
  int m_bSucceeded = 0;

  BOOL OnInitDialog() override;
  void OnCancel() override;
  // Puts the percentage of the current phase on the bar.
  void SetPhasePos(int percent);
  CFilePathStatic& GetPathDisplay() { return m_pathDisplay; }
  CProgressCtrl& GetProgressBar() { return m_progress; }

 protected:
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnOpenFolder();
  afx_msg void OnPathClicked();
  afx_msg LRESULT OnConversionDone(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnWorkerProgress(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnWorkerStatus(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnWorkerPath(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnUploaded(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnAddressRefused(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDownloaded(WPARAM wParam, LPARAM lParam);
  // Whether a message (its lParam the link's serial number) comes from this run: a worker of an
  // earlier dialog may post after that dialog is gone, to a window handle that is now this one's.
  bool FromThisRun(LPARAM serial) const;
  void PostToThisRun(UINT message, WPARAM wParam = 0);

 private:
  static UINT UploadForConversion(LPVOID pParam);
  static UINT DownloadConversionResult(LPVOID pParam);
  void PollConversionResult();
  void StartDownload();
  // The failure message with its code, then the completion without a result.
  void Fail(int code);
  void StopPolling();
  void ShowInExplorer();

  std::shared_ptr<CConversionLink> m_link;
  CFilePathStatic m_pathDisplay;
  CProgressCtrl m_progress;
  bool m_bPolling = false;
  DWORD m_dwWaitStart = 0;

  DECLARE_MESSAGE_MAP()
};
