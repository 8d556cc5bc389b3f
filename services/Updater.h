// The updater: the check of the maker's update manifest ("setup.ini" on the download server)
// against the program's own file version, the prompt that offers a newer version, and the
// download of its installer with progress and cancel. The main frame runs the check on a worker,
// shows the prompt and the download dialog, and runs the installer only when its MD5 is the
// manifest's.
#pragma once
#include <memory>

#include "classlib/CArray.h"
#include "classlib/CDialog.h"
#include "classlib/CProgressCtrl.h"
#include "classlib/CString.h"

// 1 when the manifest announces a newer version (installer URL, MD5, version and size filled), 0
// otherwise (the four emptied, or untouched when no manifest arrived).
int CheckForUpdate(CString& url, CString& md5, CString& version, CString& size);

// -1 when a is older than b, 0 when equal, 1 when newer, 2 when they have different numbers of
// parts. Parts are compared as text ("10" is smaller than "9").
int CompareVersions(const CString& a, const CString& b);
// The pieces between separators, empty ones at either end included (an empty text gives one).
CArray<CString, const CString&> SplitVersion(const CString& text, wchar_t separator);
// Makes the folder with every missing parent; 0 for an empty path.
int CreateDirectoryTree(const CString& path);
// The user's roaming application data folder + "\Quandor\Updater\" (made when missing), or empty.
CString GetUpdaterFolder();

// The receiver of a download's events (not owned by the downloader).
class IQndEdt_DownloadListener {
 public:
  virtual void OnTotalSize(unsigned int total) = 0;
  virtual void OnProgress(int written, int rate) = 0;
  virtual void OnComplete() = 0;

 protected:
  ~IQndEdt_DownloadListener() = default;
};

// Downloads one URL into a file on the calling thread, in pieces of at most 1024 bytes. Only a
// 200 reply whose whole announced body arrived counts: then the file is complete and the listener
// hears OnComplete. A failure, a short body or a cancel leaves no file; an address that is not
// https is refused before anything is sent.
class CHttpFileDownloader {
 public:
  explicit CHttpFileDownloader(IQndEdt_DownloadListener* listener = nullptr);
  virtual ~CHttpFileDownloader();

  // Runs the transfer to its end; 1 when the file was written, 0 when not.
  int Download(const CString& url, const CString& outputPath);
  // Stops the transfer at its next piece; may be called from any thread.
  void Cancel() { m_bCancelled = 1; }
  bool IsCancelled() const { return m_bCancelled != 0; }

 private:
  int Transfer();
  bool WriteChunk(const void* data, int count);

  IQndEdt_DownloadListener* m_pListener;
  CString m_strUrl;
  int m_nReceived = 0;
  HANDLE m_hFile = INVALID_HANDLE_VALUE;
  unsigned int m_nTotal = 0;
  int m_nWritten = 0;
  CString m_strOutputPath;
  volatile LONG m_bCancelled = 0;
};

// "A new version has been released!": OK (1) or Cancel (2).
class CUpdatePromptDlg : public CDialogEx {
  DECLARE_DYNAMIC(CUpdatePromptDlg)

 public:
  explicit CUpdatePromptDlg(CWnd* pParent = nullptr);
  ~CUpdatePromptDlg() override;
  BOOL OnInitDialog() override;

 protected:
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()
};

// Downloads the installer into the updater folder with a progress bar; "Install" (1) is enabled
// once the whole installer arrived (and, when the caller gave its MD5, matched it); Cancel (2)
// stops the transfer at once. The worker never touches the dialog object: it posts its events, and
// a cancelled download removes its own partial file.
class CDownloadUpdaterDlg : public CDialogEx {
  DECLARE_DYNAMIC(CDownloadUpdaterDlg)

 public:
  explicit CDownloadUpdaterDlg(CWnd* pParent = nullptr);
  ~CDownloadUpdaterDlg() override;

  CString m_strUrl;          // the installer's URL, set by the caller
  CString m_strExpectedMd5;  // the manifest's MD5 of the installer; empty: not checked here
  unsigned int m_nTotal = 0;
  int m_nWritten = 0;

  // The downloaded installer's path once the download completed, else empty.
  CString GetFilePath() const { return m_strFilePath; }
  BOOL OnInitDialog() override;
  void OnCancel() override;

  struct Shared;

 protected:
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnDestroy();
  afx_msg LRESULT OnTotalSize(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnProgress(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnComplete(WPARAM wParam, LPARAM lParam);

 private:
  static UINT DownloadWorker(LPVOID pParam);

  std::shared_ptr<Shared> m_shared;
  CProgressCtrl m_progress;
  CString m_strFilePath;

  DECLARE_MESSAGE_MAP()
};

// Whether the file's MD5 (lower- or upper-case hexadecimal) is the given one.
bool FileMatchesMd5(const wchar_t* path, const CString& md5);
