// Splitting a PDF file into several: the split dialog with its output options, and the engine
// that cuts the file by a number of pages per part, by a size per part or at the top-level
// bookmarks. The engine never edits the source: it opens its own copy through the core, copies
// runs of pages into new documents and writes each with the core's creator, on the caller's
// thread, driving the caller's progress window.
//
// Part files always stay inside the output folder: names built from document content (bookmark
// titles) are made into plain file names first (SafeFileName).
#pragma once
#include "classlib/CDialog.h"
#include "classlib/CString.h"

class CProgressWnd;
class IQndCore_Document;

class CSplitOutputDlg : public CDialogEx {
 public:
  explicit CSplitOutputDlg(CWnd* pParent);
  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_nMode = 0;            // the split mode; 2 allows bookmark names
  int m_bSameFolder = 1;      // 1: parts go beside the source
  CString m_strFolder;        // the chosen folder otherwise
  int m_nNaming = 1;          // 0 bookmark names, 1 label and number before the name, 2 after it
  int m_bUseLabel = 1;
  CString m_strLabel = L"Part";
  int m_bUseSeparator = 1;
  CString m_strSeparator = L"-";
  int m_bOverwrite = 0;       // 1 when "Do not overwrite existing files" is unchecked

 protected:
  afx_msg void OnBrowse();
  DECLARE_MESSAGE_MAP()
};

class CSplitPDFDlg : public CDialogEx {
 public:
  explicit CSplitPDFDlg(CWnd* pParent);
  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_nMode = 0;            // 0 by number of pages, 1 by file size, 2 at top-level bookmarks
  int m_nPagesPerPart = 1;
  int m_nMegabytesPerPart = 1;
  CSplitOutputDlg m_output;

 protected:
  afx_msg void OnOutputOptions();
  DECLARE_MESSAGE_MAP()
};

// The name a part file gets: prefix (the folder, ending in a backslash), then the base name with
// the label, the part number (" %d", none for 0) and the separator before or after it, and
// ".pdf". Without overwrite an existing name is replaced by the first free "name_N.pdf" (N up to
// 100, which is then taken whatever it holds).
CString SplitPartName(const CString& prefix, int useLabel, int labelBeforeName, const CString& label,
                      const CString& separator, const CString& baseName, int partNumber, int overwrite);
// Text from a document (a bookmark title) as a file name that stays inside its folder: no folder
// separators, drive or stream colons, wildcards, control characters or trailing dots and blanks,
// no device names; "_" when nothing is left.
CString SafeFileName(const CString& text);
// The listed pages of source written as a new file.
void SavePagesToFile(IQndCore_Document* source, const int* pages, int count, const CString& path);
// How many pages from start make a part of at most megabytes (the page that makes it larger is
// kept; at least one page); the part is left written at outPath. 0 when cancelled or when no
// part could be measured.
int MeasureSplitPart(IQndCore_Document* source, int start, int megabytes, CString* outPath, CProgressWnd* progress);
void CopyWholeFileAsPart(const CString& source, const CString& prefix, int useLabel, int labelBeforeName,
                         const CString& label, const CString& separator, const CString& baseName, int overwrite);

void SplitPdfByPageCount(const CString& source, const char* password, int pagesPerPart, const CString& prefix,
                         int useLabel, int labelBeforeName, const CString& label, const CString& separator,
                         const CString& baseName, int overwrite, CProgressWnd* progress);
void SplitPdfBySize(const CString& source, const char* password, int megabytes, const CString& prefix,
                    int useLabel, int labelBeforeName, const CString& label, const CString& separator,
                    const CString& baseName, int overwrite, CProgressWnd* progress);
void SplitPdfByTopBookmarks(const CString& source, const char* password, int overwrite, const CString& prefix,
                            CProgressWnd* progress);
