/*
 * A modal dialog that collects the document's encryption settings: an open password, a permission
 * password with print, change, copy and accessibility choices, and the cipher with its key length.
 * The caller fills the public fields before the dialog opens. OnInitDialog turns the permission
 * word into list selections and check boxes. OnOK rebuilds the word through PermissionsFromFlags,
 * checks that each confirmation matches and that the two passwords differ, and ApplyTo copies the
 * result into DocSecuritySettings. A small hint dialog shows a warning icon with translated text.
 * Both dialogs paint their controls on white.
 */
#include "document/PasswordProtectionDlg.h"

#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CDataExchange.h"
#include "classlib/CWinApp.h"
#include "classlib/MessageMap.h"
#include "document/QuandorDoc.h"
#include "ui/UIFont.h"
#include "resources/resource.h"

namespace {

// Applied to all four password edits in OnInitDialog.
const int kPasswordLimit = 32;

// One combo-box row: the text resource and the flag stored as that row's item data, which
// SelectedFlag reads back.
struct ListItem {
  UINT textId;
  int flag;
};
// The row order matters: OnInitDialog selects by index, with 2 for high resolution, 1 for low and
// 0 for none.
const ListItem kPrintItems[] = {{IDS_PERMISSION_NONE, 0},
                                {IDS_PERMISSION_LOW_RES, CPasswordProtectionDlg::kPrintLow},
                                {IDS_PERMISSION_HIGH_RES, CPasswordProtectionDlg::kPrintHigh}};
// OnInitDialog's change value 0–4 selects rows in this order.
const ListItem kChangeItems[] = {{IDS_PERMISSION_NONE, 0},
                                 {IDS_PERMISSION_PAGES, CPasswordProtectionDlg::kChangePages},
                                 {IDS_PERMISSION_FILL, CPasswordProtectionDlg::kChangeFillForms},
                                 {IDS_PERMISSION_COMMENT, CPasswordProtectionDlg::kChangeComment},
                                 {IDS_PERMISSION_ANY, CPasswordProtectionDlg::kChangeAnyButExtract}};

template <size_t N>
void FillList(CComboBox& list, const ListItem (&items)[N]) {
  list.ResetContent();
  for (const ListItem& item : items) {
    // The item data is set at the index AddString returned, so the flag stays with its text.
    int index = list.AddString(GetLangString("Quandor", item.textId));
    list.SetItemData(index, static_cast<DWORD_PTR>(item.flag));
  }
}

int SelectedFlag(const CComboBox& list) {
  int index = list.GetCurSel();
  // No selection counts as flag 0, the same as the first row.
  return index < 0 ? 0 : static_cast<int>(list.GetItemData(index));
}

CString TextOf(const CWnd& control) {
  CString text;
  control.GetWindowText(text);
  return text;
}

}  // namespace

HBRUSH WhiteDialogBrush(CDC* pDC) {
  if (pDC != nullptr) pDC->SetBkColor(RGB(255, 255, 255));
  // A stock brush, so the caller need not delete it.
  return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
}

// ---- password protection -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPasswordProtectionDlg, CDialogEx)
  ON_BN_CLICKED(IDC_PROTECT_OPEN_CHECK, &CPasswordProtectionDlg::OnOpenPasswordCheck)
  ON_BN_CLICKED(IDC_PROTECT_PERM_CHECK, &CPasswordProtectionDlg::OnPermissionPasswordCheck)
  ON_EN_CHANGE(IDC_PROTECT_OPEN_EDIT, &CPasswordProtectionDlg::OnPasswordChanged)
  ON_EN_CHANGE(IDC_PROTECT_OPEN_CONFIRM, &CPasswordProtectionDlg::OnPasswordChanged)
  ON_EN_CHANGE(IDC_PROTECT_PERM_EDIT, &CPasswordProtectionDlg::OnPasswordChanged)
  ON_EN_CHANGE(IDC_PROTECT_PERM_CONFIRM, &CPasswordProtectionDlg::OnPasswordChanged)
  ON_BN_CLICKED(IDC_PROTECT_RC4, &CPasswordProtectionDlg::OnRc4)
  ON_BN_CLICKED(IDC_PROTECT_AES128, &CPasswordProtectionDlg::OnAes128)
  ON_BN_CLICKED(IDC_PROTECT_AES256, &CPasswordProtectionDlg::OnAes256)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CPasswordProtectionDlg::CPasswordProtectionDlg(CWnd* pParent) : CDialogEx(IDD_PASSWORD_PROTECTION, pParent) {}

CPasswordProtectionDlg::~CPasswordProtectionDlg() = default;

void CPasswordProtectionDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROTECT_OPEN_EDIT, m_openEdit);
  DDX_Control(pDX, IDC_PROTECT_OPEN_CONFIRM, m_openConfirm);
  DDX_Control(pDX, IDC_PROTECT_PERM_EDIT, m_permissionEdit);
  DDX_Control(pDX, IDC_PROTECT_PERM_CONFIRM, m_permissionConfirm);
  DDX_Control(pDX, IDC_PROTECT_PRINT_LIST, m_printList);
  DDX_Control(pDX, IDC_PROTECT_CHANGES_LIST, m_changesList);
  // The check boxes are exchanged with the int fields; OnOK reads them back through
  // UpdateData(TRUE).
  DDX_Check(pDX, IDC_PROTECT_OPEN_CHECK, requireOpenPassword);
  DDX_Check(pDX, IDC_PROTECT_PERM_CHECK, requirePermissionPassword);
  DDX_Check(pDX, IDC_PROTECT_COPY, allowCopy);
  DDX_Check(pDX, IDC_PROTECT_ACCESSIBILITY, allowAccessibility);
}

BOOL CPasswordProtectionDlg::OnInitDialog() {
  // The copy boxes start from the permission word the dialog was given.
  allowCopy = (permissions & 0x10) && (permissions & 0x200) ? 1 : 0;
  allowAccessibility = (permissions & 0x200) ? 1 : 0;
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  TranslateDialog("Quandor", this, IDD_PASSWORD_PROTECTION);

  m_openEdit.EnableWindow(requireOpenPassword);
  m_openConfirm.EnableWindow(requireOpenPassword);
  EnablePermissionControls(requirePermissionPassword);
  UpdateOkButton();
  for (CEdit* edit : {&m_openEdit, &m_openConfirm, &m_permissionEdit, &m_permissionConfirm}) {
    edit->SetLimitText(kPasswordLimit);
  }

  // AES-256 is chosen only for cipher 2 with key length 32, and RC4 for cipher 1. Anything else,
  // including cipher 2 with 16, falls back to AES-128.
  int radio = IDC_PROTECT_AES128;
  if (cipher == 2 && keyLength == 32) {
    radio = IDC_PROTECT_AES256;
  } else if (cipher == 1) {
    radio = IDC_PROTECT_RC4;
  }
  ::CheckRadioButton(m_hWnd, IDC_PROTECT_RC4, IDC_PROTECT_AES256, radio);
  ::CheckDlgButton(m_hWnd, IDC_PROTECT_NO_METADATA, dontEncryptMetadata == 1 ? BST_CHECKED : BST_UNCHECKED);

  FillList(m_printList, kPrintItems);
  // 0x800 wins over 4, so a word with both selects the high-resolution row.
  m_printList.SetCurSel((permissions & 0x800) ? 2 : (permissions & 4) ? 1 : 0);
  FillList(m_changesList, kChangeItems);
  // The first match wins. For example, 0x400 gives 1 whatever else is set. 0x100 without 0x20
  // gives 2, and 0x20 with 0x100 gives 3. 8 with 0x20 reaches 4 only without 0x100, and no match
  // leaves 0.
  int change = 0;
  if (permissions & 0x400) {
    change = 1;
  } else if ((permissions & 0x100) && !(permissions & 0x20)) {
    change = 2;
  } else if ((permissions & 0x20) && (permissions & 0x100)) {
    change = 3;
  } else if ((permissions & 8) && (permissions & 0x20)) {
    change = 4;
  }
  m_changesList.SetCurSel(change);
  ::CheckDlgButton(m_hWnd, IDC_PROTECT_COPY, allowCopy ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_PROTECT_ACCESSIBILITY, allowAccessibility ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

void CPasswordProtectionDlg::EnablePermissionControls(BOOL enable) {
  // Disables the lists and boxes along with the edits, since they describe only the permission
  // password.
  for (int id : {IDC_PROTECT_PERM_EDIT, IDC_PROTECT_PERM_CONFIRM, IDC_PROTECT_PRINT_LIST, IDC_PROTECT_CHANGES_LIST,
                 IDC_PROTECT_COPY, IDC_PROTECT_ACCESSIBILITY}) {
    ::EnableWindow(::GetDlgItem(m_hWnd, id), enable);
  }
}

// Only checks that every required password has both fields filled; matching is left to OnOK. With
// neither box checked, OK stays disabled.
void CPasswordProtectionDlg::UpdateOkButton() {
  bool open = !TextOf(m_openEdit).IsEmpty() && !TextOf(m_openConfirm).IsEmpty();
  bool permission = !TextOf(m_permissionEdit).IsEmpty() && !TextOf(m_permissionConfirm).IsEmpty();
  bool enable = false;
  if (requireOpenPassword) {
    enable = open && (!requirePermissionPassword || permission);
  } else if (requirePermissionPassword) {
    enable = permission;
  }
  ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), enable);
}

void CPasswordProtectionDlg::OnOpenPasswordCheck() {
  requireOpenPassword = ::IsDlgButtonChecked(m_hWnd, IDC_PROTECT_OPEN_CHECK) == BST_CHECKED ? 1 : 0;
  // Clearing the text means a later re-check starts from empty fields, which keeps OK disabled
  // until both fields are typed again.
  if (!requireOpenPassword) {
    m_openEdit.SetWindowText(L"");
    m_openConfirm.SetWindowText(L"");
  }
  m_openEdit.EnableWindow(requireOpenPassword);
  m_openConfirm.EnableWindow(requireOpenPassword);
  SetDlgItemText(IDC_PROTECT_OPEN_NOTE,
                 GetLangString("Quandor", requireOpenPassword ? IDS_OPEN_PASSWORD_REQUIRED : IDS_OPEN_PASSWORD_NOT_REQUIRED));
  UpdateOkButton();
}

void CPasswordProtectionDlg::OnPermissionPasswordCheck() {
  requirePermissionPassword = ::IsDlgButtonChecked(m_hWnd, IDC_PROTECT_PERM_CHECK) == BST_CHECKED ? 1 : 0;
  if (!requirePermissionPassword) {
    // The open password goes too; its box keeps its state.
    for (CEdit* edit : {&m_permissionEdit, &m_permissionConfirm, &m_openEdit, &m_openConfirm}) {
      edit->SetWindowText(L"");
    }
  }
  EnablePermissionControls(requirePermissionPassword);
  UpdateOkButton();
}

void CPasswordProtectionDlg::OnPasswordChanged() {
  // Text changes arrive while the dialog builds its controls too.
  if (m_openEdit.m_hWnd != nullptr && m_permissionConfirm.m_hWnd != nullptr) UpdateOkButton();
}

// These cipher and key-length pairs are the ones OnInitDialog tests to pick the radio button.
void CPasswordProtectionDlg::OnRc4() {
  cipher = 1;
  keyLength = 16;
}

void CPasswordProtectionDlg::OnAes128() {
  cipher = 2;
  keyLength = 16;
}

void CPasswordProtectionDlg::OnAes256() {
  cipher = 2;
  keyLength = 32;
}

// Example: kPrintHigh|kCopy gives kRestrictedBase|4|0x800|0x210. Low print clears 0x800 but runs
// first, so high resolution wins when both flags are set.
int CPasswordProtectionDlg::PermissionsFromFlags(int flags) {
  int p = kRestrictedBase;
  if (flags & kPrintLow) p = (p | 4) & ~0x800;
  if (flags & kPrintHigh) p |= 4 | 0x800;
  if (flags & kChangePages) p |= 0x400;
  if (flags & kChangeAnyButExtract) p |= 0x28;
  if (flags & kChangeFillForms) p |= 0x100;
  if (flags & kChangeComment) p |= 0x120;
  if (flags & kCopy) p |= 0x210;
  if (flags & kAccessibility) p |= 0x200;
  return p;
}

// The caption is the application name when an app object exists. The offending edit gets focus
// with its whole text selected so it can be typed again.
void CPasswordProtectionDlg::RejectAt(UINT textId, CEdit* focus) {
  LPCWSTR caption = AfxGetApp() ? AfxGetApp()->m_pszAppName : nullptr;
  MessageBox(GetLangString("Quandor", textId), caption, MB_OK | MB_ICONEXCLAMATION);
  if (focus != nullptr) {
    focus->SetFocus();
    focus->SetSel(0, -1);
  }
}

void CPasswordProtectionDlg::OnOK() {
  // Enter reaches here even while OK is disabled: an empty protection cannot be confirmed.
  if (!::IsWindowEnabled(::GetDlgItem(m_hWnd, IDOK))) return;
  // Reads the check boxes into allowCopy, allowAccessibility and the two require fields before
  // they are used below.
  UpdateData(TRUE);
  if (requirePermissionPassword) {
    // The print and change lists contribute one flag each through their rows' item data.
    int flags = SelectedFlag(m_printList) | SelectedFlag(m_changesList);
    if (allowCopy) flags |= kCopy;
    if (allowAccessibility) flags |= kAccessibility;
    permissions = PermissionsFromFlags(flags);
  } else {
    // Without a permission password the word is the fixed value -4, whatever the lists show.
    permissions = -4;
  }
  dontEncryptMetadata = ::IsDlgButtonChecked(m_hWnd, IDC_PROTECT_NO_METADATA) == BST_CHECKED ? 1 : 0;
  openPassword = TextOf(m_openEdit);
  // On a mismatch the dialog stays open and EndDialog is not reached; the fields computed above
  // stay changed.
  if (requireOpenPassword && TextOf(m_openConfirm) != openPassword) {
    return RejectAt(IDS_OPEN_PASSWORD_MISMATCH, &m_openConfirm);
  }
  permissionPassword = TextOf(m_permissionEdit);
  if (requirePermissionPassword && TextOf(m_permissionConfirm) != permissionPassword) {
    return RejectAt(IDS_PERMISSION_PASSWORD_MISMATCH, &m_permissionConfirm);
  }
  // Identical passwords are refused only when both are required.
  if (requireOpenPassword && requirePermissionPassword && openPassword == permissionPassword) {
    return RejectAt(IDS_PASSWORDS_SAME, nullptr);
  }
  EndDialog(IDOK);
}

void CPasswordProtectionDlg::ApplyTo(DocSecuritySettings& settings) const {
  settings.mode = 1;
  settings.hasOpenPassword = requireOpenPassword;
  settings.openPassword = openPassword;
  settings.hasPermissionPassword = requirePermissionPassword;
  settings.permissionPassword = permissionPassword;
  settings.permissions = permissions;
  settings.cipher = cipher;
  settings.keyLength = keyLength;
  // The dialog stores the opposite sense of the settings field, so the value is inverted here.
  settings.encryptMetadata = dontEncryptMetadata == 0 ? 1 : 0;
}

HBRUSH CPasswordProtectionDlg::OnCtlColor(CDC* pDC, CWnd*, UINT) { return WhiteDialogBrush(pDC); }

// ---- save hint -----------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPasswordSaveHintDlg, CDialogEx)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CPasswordSaveHintDlg::CPasswordSaveHintDlg(CWnd* pParent) : CDialogEx(IDD_SECURITY_HINT, pParent) {}
CPasswordSaveHintDlg::~CPasswordSaveHintDlg() = default;

BOOL CPasswordSaveHintDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  TranslateDialog("Quandor", this, IDD_SECURITY_HINT);
  ::SendDlgItemMessageW(m_hWnd, IDC_HINT_ICON, STM_SETICON,
                        reinterpret_cast<WPARAM>(::LoadIconW(nullptr, IDI_EXCLAMATION)), 0);
  SetDlgItemText(IDC_HINT_TEXT, GetLangString("Quandor", IDS_SECURITY_HINT));
  return TRUE;
}

HBRUSH CPasswordSaveHintDlg::OnCtlColor(CDC* pDC, CWnd*, UINT) { return WhiteDialogBrush(pDC); }
