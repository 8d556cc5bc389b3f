// "Output Options" of creating PDFs from several files: all into one PDF, or one PDF per file
// written into the source's folder or a chosen one. The caller reads the three fields after IDOK.
#pragma once
#include "classlib/CDialog.h"
#include "classlib/CString.h"
#include "classlib/CArray.h"

class CProgressWnd;

class CCreatePDFOutPutDlg : public CDialogEx {
  DECLARE_DYNAMIC(CCreatePDFOutPutDlg)

 public:
  explicit CCreatePDFOutPutDlg(CWnd* pParent = nullptr);
  ~CCreatePDFOutPutDlg() override;

  int m_bMerge = 1;       // 1: all files into one PDF; 0: one PDF per file
  int m_bSameFolder = 1;  // 1: each PDF beside its source; 0: into the target folder
  CString m_strFolder;    // the chosen target folder

  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  afx_msg void OnMerge();
  afx_msg void OnSingle();
  afx_msg void OnSameFolder();
  afx_msg void OnChosenFolder();
  afx_msg void OnBrowse();

  DECLARE_MESSAGE_MAP()

 private:
  void Check(int id, BOOL checked);
  void Enable(int id, BOOL enabled);
};

// One PDF per file, named after it (the text between its last "\\" and its last "."; a file
// without such a name is skipped): beside its source when the target folder is empty, else in that
// folder. The progress window shows the text with "(i/n)" after each file, and its position
// (positionAfter: the files done; else the index of the file). With stopOnCancel a cancel ends
// the run; otherwise every file is written. Returns the number of files written.
int CreateOnePdfPerFile(const CArray<CString, const CString&>& paths, const CString& targetFolder,
                        CProgressWnd* progress, UINT textId, bool positionAfter, bool stopOnCancel);

// Image files chosen by the user made into PDFs as the output options say: all into one new
// document (images at the screen's resolution when imageResolution is set, else the combiner's
// own; a cancel keeps the files added so far), or one PDF per file beside its image (then
// "Creating Finished!") or in the chosen folder (then opened in Explorer), every file written
// whatever the progress window's cancel says. The dialogs and the progress window belong to the
// owner.
void CreatePdfsFromImageFiles(CWnd* owner, BOOL imageResolution);

