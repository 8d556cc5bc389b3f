// The document's password protection: the dialog where the user chooses an open password, a
// permission password with what the document then allows, the cipher and whether metadata stays
// readable (it computes the PDF permission word "P" and changes nothing itself: its caller hands
// the settings to the document, which applies them at the next save), and the hint that security
// settings take effect only when the document is saved.
#pragma once
#include "classlib/CComboBox.h"
#include "classlib/CDialog.h"
#include "classlib/CEdit.h"

struct DocSecuritySettings;

class CPasswordProtectionDlg : public CDialogEx {
 public:
  // Internal flags of the two lists and the two copy boxes (not PDF bits).
  enum {
    kPrintLow = 1,
    kPrintHigh = 2,
    kChangePages = 4,
    kChangeAnyButExtract = 8,
    kChangeFillForms = 0x10,
    kChangeComment = 0x20,
    kCopy = 0x40,
    kAccessibility = 0x80,
  };
  // The permission word of a restricted document before any permission is granted.
  static constexpr int kRestrictedBase = -3904;

  explicit CPasswordProtectionDlg(CWnd* pParent = nullptr);
  ~CPasswordProtectionDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  // The permission word for the internal flags.
  static int PermissionsFromFlags(int flags);
  // Copies the confirmed settings into what the document writes at its next save.
  void ApplyTo(DocSecuritySettings& settings) const;

  // The settings, preset before DoModal and read after IDOK.
  int requireOpenPassword = 0;
  int requirePermissionPassword = 0;
  int dontEncryptMetadata = 0;
  int allowCopy = 0;
  int allowAccessibility = 0;
  int cipher = 2;     // 1 RC4, 2 AES
  int keyLength = 16;  // bytes
  CString openPassword;
  CString permissionPassword;
  int permissions = -4;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void UpdateOkButton();
  void EnablePermissionControls(BOOL enable);
  afx_msg void OnOpenPasswordCheck();
  afx_msg void OnPermissionPasswordCheck();
  afx_msg void OnPasswordChanged();
  afx_msg void OnRc4();
  afx_msg void OnAes128();
  afx_msg void OnAes256();
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

  CEdit m_openEdit;
  CEdit m_openConfirm;
  CEdit m_permissionEdit;
  CEdit m_permissionConfirm;
  CComboBox m_printList;
  CComboBox m_changesList;

  DECLARE_MESSAGE_MAP()

 private:
  // A failed check: the message, then the focus on the control with its text selected.
  void RejectAt(UINT textId, CEdit* focus);
};

// "Security settings will not be applied to the document until you save the document."
class CPasswordSaveHintDlg : public CDialogEx {
 public:
  explicit CPasswordSaveHintDlg(CWnd* pParent = nullptr);
  ~CPasswordSaveHintDlg() override;
  BOOL OnInitDialog() override;

 protected:
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()
};

// The dialogs of the document's security paint on white.
HBRUSH WhiteDialogBrush(CDC* pDC);
