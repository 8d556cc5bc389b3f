// The small modal dialog shown while a print job runs on its worker thread. It starts the worker
// when it opens; the worker reports through IQndEdt_PrintProgress, whose operations only post
// messages, and the dialog updates its controls on the interface thread. Cancel sets the job's
// flag and leaves the dialog open until the worker reports that it finished, which is the only
// way the dialog ends (result 2, printed or cancelled).
#pragma once
#include "classlib/CDialog.h"
#include "classlib/CProgressCtrl.h"
#include "classlib/CStatic.h"
#include "classlib/CWinThread.h"
#include "print/PrintJob.h"

// Messages posted to the dialog.
enum : UINT {
  WM_PRINT_PAGE_DONE = 0x404,   // sheet index done, sheet count
  WM_PRINT_FINISHED = 0x405,    // 0, 0
  WM_PRINT_BAND_DONE = 0x406,   // band number (from 1), band count
  WM_PRINT_STATUS = 0x407,      // kind, value
};

class CPrintProgressDlg : public CDialogEx, public IQndEdt_PrintProgress {
 public:
  CPrintProgressDlg(CPrintJob* job, CWnd* parent);
  ~CPrintProgressDlg() override;

  // IQndEdt_PrintProgress: post to the dialog, from any thread.
  void OnPageProgress(int done, int total) override;
  void OnFlattenProgress(int band, int bands) override;
  void OnFinished() override;
  void OnStatus(int kind, int value) override;

  // Pages the job reported as printed blank.
  int GetFailedPageCount() const { return m_failedPages; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  afx_msg LRESULT OnPageDone(WPARAM done, LPARAM total);
  afx_msg LRESULT OnPrintFinished(WPARAM, LPARAM);
  afx_msg LRESULT OnBandDone(WPARAM band, LPARAM bands);
  afx_msg LRESULT OnPrintStatus(WPARAM kind, LPARAM value);
  DECLARE_MESSAGE_MAP()

 private:
  void Post(UINT message, WPARAM wParam, LPARAM lParam);

  CPrintJob* m_pJob;  // not owned
  CWinThread* m_pThread = nullptr;
  CStatic m_text;
  CProgressCtrl m_progress;
  int m_failedPages = 0;
};
