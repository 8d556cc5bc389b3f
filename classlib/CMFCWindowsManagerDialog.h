// The window-management dialog of an MDI frame (CMDIFrameWndEx::ShowWindowsDialog): the frame's
// document windows by title; Activate brings the chosen one to the front (and closes the dialog,
// as a double click does), Save saves the documents of the chosen windows, Close Window(s)
// closes them (with their save questions) and the list follows.
#pragma once
#include <memory>
#include <vector>

#include "classlib/CDialog.h"

class CDialogTemplate;
class CMDIFrameWnd;

class CMFCWindowsManagerDialog : public CDialog {
  DECLARE_DYNAMIC(CMFCWindowsManagerDialog)

 public:
  enum { kWindows = 1101, kActivate = 1102, kSave = 1103, kCloseWindows = 1104 };

  explicit CMFCWindowsManagerDialog(CMDIFrameWnd* pMDIFrame);
  ~CMFCWindowsManagerDialog() override;

  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;

 protected:
  afx_msg void OnActivate();
  afx_msg void OnSave();
  afx_msg void OnCloseWindows();
  afx_msg void OnSelectionChanged();
  afx_msg void OnDoubleClick();

  DECLARE_MESSAGE_MAP()

 private:
  void FillList();
  std::vector<HWND> ChosenWindows() const;

  CMDIFrameWnd* m_pFrame;
  std::unique_ptr<CDialogTemplate> m_template;
};
