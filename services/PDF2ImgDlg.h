// Export of a PDF file's pages as images: one file per page, in BMP, JPEG, PNG, TIFF or GIF, at
// the screen's resolution. The dialog opens its own copy of the document through the core and
// renders and writes page after page on a worker thread, showing "Current page: n (Total: m)";
// at the end it offers to open the folder it wrote into (a subfolder named after the document).
// Pages that cannot be rendered or written are named when it is done; a document that does not
// open is reported and nothing is offered.
#pragma once
#include <atomic>
#include <vector>

#include "classlib/CDialog.h"

class CWinThread;
class IQndCore_Bitmap;

#define WM_QND_EXPORT_DONE (WM_USER + 100)

class CPDF2ImgDlg : public CDialogEx {
 public:
  enum Format { kBmp = 0, kJpeg = 1, kPng = 2, kTiff = 3, kGif = 4 };

  explicit CPDF2ImgDlg(CWnd* pParent = nullptr);
  ~CPDF2ImgDlg() override;

  CString m_strSourcePath;
  CString m_strPassword;      // the open password; empty when there is none
  CString m_strOutputFolder;  // the chosen folder; the subfolder written into after the export
  int m_nFormat = kPng;

  // The file extension of a format (".bmp", ".jpg", ".png", ".tiff", ".gif"); empty for another.
  static CString ExtensionOf(int format);

  // After the dialog ended: pages written, and the numbers (from 1) of pages that failed.
  int GetPagesWritten() const { return m_nWritten; }
  const std::vector<int>& GetFailedPages() const { return m_failed; }
  bool DocumentOpened() const { return m_bOpened; }

  BOOL OnInitDialog() override;
  void OnCancel() override;

 protected:
  afx_msg LRESULT OnExportDone(WPARAM wParam, LPARAM lParam);
  afx_msg void OnDestroy();

  DECLARE_MESSAGE_MAP()

 private:
  static UINT ExportWorker(LPVOID pParam);
  void ConvertPagesToImages();
  // Writes the rendered page through the image class; false on failure. Called on threads of
  // their own.
  static bool SaveBitmap(IQndCore_Bitmap* bitmap, const CString& path);
  // Sets the cancel flag and waits for the worker, serving the window calls it makes meanwhile.
  void StopWorker();

  std::atomic<int> m_bCancel{0};
  CWinThread* m_pWorker = nullptr;
  std::atomic<int> m_nWritten{0};
  std::vector<int> m_failed;
  std::atomic<bool> m_bOpened{false};
};
