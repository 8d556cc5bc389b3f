// Dialogs from .rc templates: DoModal runs the dialog in its own message loop (messages pass the
// usual pre-translation, so dialogs and their controls may pre-translate keys) with its owner
// disabled; Create makes a modeless dialog. OnInitDialog runs once the controls exist; IDOK and
// IDCANCEL end the dialog through OnOK and OnCancel.
#pragma once
#include "classlib/CWnd.h"

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

 public:
  CDialog();
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  explicit CDialog(LPCWSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  virtual INT_PTR DoModal();  // the value given to EndDialog, or -1 when the dialog could not be made
  // DoModal with a template in memory (kept by the caller while the dialog runs).
  void InitModalIndirect(LPCDLGTEMPLATEW lpDialogTemplate, CWnd* pParentWnd = nullptr) {
    m_lpDialogTemplate = lpDialogTemplate;
    m_pParentWnd = pParentWnd;
  }
  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  BOOL CreateIndirect(LPCDLGTEMPLATEW lpDialogTemplate, CWnd* pParentWnd = nullptr);
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  void EndDialog(int nResult);
  BOOL PreTranslateMessage(MSG* pMsg) override;

  UINT m_nIDHelp = 0;

 protected:
  LPCWSTR m_lpszTemplateName = nullptr;
  LPCDLGTEMPLATEW m_lpDialogTemplate = nullptr;
  CWnd* m_pParentWnd = nullptr;

 private:
  friend INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
  BOOL CreateFromTemplate(LPCDLGTEMPLATEW lpTemplate, HWND hParent);
  void RunModalLoop();

  INT_PTR m_nModalResult = -1;
  bool m_bContinueModal = false;

  DECLARE_MESSAGE_MAP()
};

class CDialogEx : public CDialog {
  DECLARE_DYNAMIC(CDialogEx)

 public:
  CDialogEx();
  explicit CDialogEx(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  explicit CDialogEx(LPCWSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  ~CDialogEx() override;
};
