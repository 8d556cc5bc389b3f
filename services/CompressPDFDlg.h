// The compression dialog: the only caller of the compression library. It names the outputs, runs
// the library file by file on a worker thread, shows its progress and, when the work is done, the
// result, and shows the output in Explorer. One file (a document's compress command, with the
// document's open password) or a batch (into a dated folder under Documents\Quandor Compressed).
//
// What the user can count on: an encrypted file asks for its password (a wrong one skips the file
// with a message); files that cannot be compressed are named in the result; an output never
// replaces its own input, nor another output of the same batch; a cancel leaves no partial file.
#pragma once
#include <memory>
#include <vector>

#include "classlib/CArray.h"
#include "classlib/CDialog.h"
#include "classlib/CGdiObject.h"
#include "services/FilePathStatic.h"

class CWinThread;
struct CompressJob;

// Messages of the dialog: the worker's end (as the library's callers know it), its progress, the
// batch counter, and the questions it asks the interface thread.
#define WM_QND_COMPRESS_DONE (WM_USER + 100)
#define WM_QND_COMPRESS_PROGRESS (WM_USER + 101)
#define WM_QND_COMPRESS_COUNTER (WM_USER + 102)
#define WM_QND_COMPRESS_ASK_PASSWORD (WM_USER + 103)
#define WM_QND_COMPRESS_WRONG_PASSWORD (WM_USER + 104)

class CCompressPDFDlg : public CDialogEx {
 public:
  explicit CCompressPDFDlg(CWnd* pParent = nullptr);
  ~CCompressPDFDlg() override;

  // One path: single mode with that file; two or more: batch mode.
  void SetInputFiles(const std::vector<CString>& paths);
  void SetInputFiles(const CArray<CString, const CString&>& paths);

  // Single mode set directly by the document's compress command.
  CString m_strInputPath;
  CStringA m_strPassword;  // UTF-8, empty when the document has none

  // The result of the last library call, for the caller after the dialog ends.
  int GetLastResult() const { return m_nLastResult; }
  // Single mode: the output file; batch mode: the dated output folder.
  CString GetOutput() const { return m_strOutput; }
  int GetState() const { return m_nState; }
  bool IsBatch() const { return m_bBatch != 0; }

  BOOL OnInitDialog() override;
  void OnCancel() override;

  // The bar follows the library's percentage within a file and never moves back, except to 0 (the
  // next file) or after it was full.
  void SetProgress(int percent);
  // 1 compressing (bar, percentage, Cancel), 2 done (result, path, Open File).
  void SetState(int state);

  // Waits, serving this thread's messages, until no compression worker is left (a cancelled
  // dialog's worker finishes the file it is in). False when the time ran out.
  static bool WaitForWorkers(DWORD timeoutMs);

 protected:
  afx_msg LRESULT OnCompressDone(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnProgressMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnCounterMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnAskPassword(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnWrongPassword(WPARAM wParam, LPARAM lParam);
  afx_msg void OnOpenOutput();
  afx_msg void OnPathClicked();
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnDestroy();

  DECLARE_MESSAGE_MAP()

 private:
  static UINT CompressWorker(LPVOID pParam);
  // The result text and the list of files left out, from the outcomes.
  void ShowResult();

  int m_nState = 1;
  std::vector<CString> m_inputs;
  int m_bBatch = 0;
  int m_nLastResult = 0;
  CString m_strOutput;
  CWinThread* m_pWorker = nullptr;
  CBrush m_brush;
  CFilePathStatic m_pathDisplay;
  std::shared_ptr<CompressJob> m_job;
  int m_nSucceeded = 0;
};

// Output naming, shared by the dialog and its tests.
// Documents\Quandor Compressed\ (created when missing); empty when the shell gives no Documents.
CString CompressOutputFolder();
// The file name of the input with "_Compressed" before its last dot; "Compressed.pdf" for a path
// without a folder.
CString CompressedFileName(const CString& inputPath);
// A new folder inside the output folder named after the date ("%d%d%d" of year, month, day),
// then with "_1", "_1_2", ... appended while the name is taken (500 tries; the last is used even
// when it exists). Without a trailing backslash.
CString MakeDatedFolder(const CString& outputFolder, const SYSTEMTIME& date);
