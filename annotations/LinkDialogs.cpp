/*
 * Implements three link dialogs. The settings dialog loads a link's target and look, offers an
 * action (page view, web address or file) with border, thickness, highlight and colour, and writes
 * the look back through ApplyLook. The two prompts ask before a file is opened or a web address
 * followed. All three share the program icon, the interface font, translated texts and white
 * control backgrounds. Callers of the settings dialog run LoadFromLink before DoModal and
 * ApplyLook after OK.
 */
#include "annotations/LinkDialogs.h"

#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CDataExchange.h"
#include "classlib/CFileDialog.h"
#include "ui/UIFont.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "services/TextConvert.h"
#include "ui/ColorPickerDlg.h"

namespace {

// What the three dialogs share at start: the program's icon, the interface font and the texts of
// the language in use.
void PrepareDialog(CDialogEx* dialog, UINT id) {
  HICON icon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
  // WM_SETICON is sent only when the icon was found in the resources.
  if (icon != nullptr) dialog->SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  ApplyUIFontToWindowTree(dialog);
  TranslateDialog("Quandor", dialog, id);
}

// White behind static texts and buttons, the white brush for every control.
HBRUSH WhiteControls(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  // Static texts and buttons get their whole client area filled white and a transparent text
  // background, so their text shows on white.
  if ((nCtlColor == CTLCOLOR_STATIC || nCtlColor == CTLCOLOR_BTN) && pDC != nullptr && pWnd != nullptr) {
    RECT client;
    ::GetClientRect(pWnd->m_hWnd, &client);
    ::FillRect(pDC->GetSafeHdc(), &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::SetBkMode(pDC->GetSafeHdc(), TRANSPARENT);
  }
  return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
}

// The dialog's border styles are the link's: 1 solid, 5 dashed, 4 underline.
int CoreBorderStyle(int style) {
  switch (style) {
    case 5: return QNDCORE_BORDER_DASHED;
    case 4: return QNDCORE_BORDER_UNDERLINE;
    default: return QNDCORE_BORDER_SOLID;
  }
}

// Inverse of CoreBorderStyle: dashed gives 5 and underline 4; any other core style gives 1, so
// unknown styles show as solid.
int DialogBorderStyle(int core) {
  switch (core) {
    case QNDCORE_BORDER_DASHED: return 5;
    case QNDCORE_BORDER_UNDERLINE: return 4;
    default: return 1;
  }
}

// Selects the entry of the list whose item value is value; the first when none is.
void SelectValue(CComboBox& list, int value) {
  int n = list.GetCount();
  for (int i = 0; i < n; ++i) {
    if (static_cast<int>(list.GetItemData(i)) == value) {
      list.SetCurSel(i);
      return;
    }
  }
  list.SetCurSel(0);
}

}  // namespace

// ---- the "Link" dialog -----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CQndEdt_LinkSettingDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CQndEdt_LinkSettingDlg, CDialogEx)
  ON_WM_CTLCOLOR()
  ON_BN_CLICKED(IDC_LINK_GOTO_VIEW, &CQndEdt_LinkSettingDlg::OnGoToView)
  ON_BN_CLICKED(IDC_LINK_OPEN_WEB, &CQndEdt_LinkSettingDlg::OnOpenWeb)
  ON_BN_CLICKED(IDC_LINK_OPEN_FILE, &CQndEdt_LinkSettingDlg::OnOpenFile)
  ON_BN_CLICKED(IDC_LINK_BROWSE, &CQndEdt_LinkSettingDlg::OnBrowse)
  ON_BN_CLICKED(IDC_LINK_VISIBLE, &CQndEdt_LinkSettingDlg::OnVisible)
  ON_BN_CLICKED(IDC_LINK_COLOR, &CQndEdt_LinkSettingDlg::OnColor)
  ON_CBN_SELCHANGE(IDC_LINK_BORDER_LIST, &CQndEdt_LinkSettingDlg::OnBorderChange)
  ON_CBN_SELCHANGE(IDC_LINK_THICKNESS_LIST, &CQndEdt_LinkSettingDlg::OnThicknessChange)
  ON_CBN_SELCHANGE(IDC_LINK_HIGHLIGHT_LIST, &CQndEdt_LinkSettingDlg::OnHighlightChange)
END_MESSAGE_MAP()

CQndEdt_LinkSettingDlg::CQndEdt_LinkSettingDlg(CWnd* pParent) : CDialogEx(IDD_LINK_SETTING, pParent) {}
CQndEdt_LinkSettingDlg::~CQndEdt_LinkSettingDlg() = default;

// Prepares the dialog before DoModal; m_bFromLink makes OnInitDialog show these values. A URI wins
// over a launch file, and with neither the action is a page view. Width 2.6 rounds to 3; width 0
// makes the link invisible, with thickness clamped up to 1; 12.4 becomes 10. A colour is taken
// only when GetColor answers 1, keeping its low 24 bits.
void CQndEdt_LinkSettingDlg::LoadFromLink(IQndCore_Annot* link) {
  if (link == nullptr) return;
  m_bFromLink = true;
  CStringA uri = link->GetUri();
  CString file = link->GetLaunchFile();
  if (!uri.IsEmpty()) {
    m_nAction = kOpenWeb;
    m_strWebAddress = uri;
  } else if (!file.IsEmpty()) {
    m_nAction = kOpenFile;
    m_strFilePath = file;
  } else {
    m_nAction = kGoToView;
  }
  float width = link->GetBorderWidth();
  m_bVisible = width > 0 ? 1 : 0;
  int thickness = static_cast<int>(width + 0.5f);
  m_nThickness = thickness < 1 ? 1 : (thickness > 10 ? 10 : thickness);
  m_nBorderStyle = DialogBorderStyle(link->GetBorderStyle());
  m_nHighlight = link->GetHighlightMode();
  uint32_t color = 0;
  m_color = link->GetColor(&color) == 1 ? static_cast<COLORREF>(color & 0xFFFFFF) : 0;
}

// A visible link gets width, style, colour and full opacity; an invisible one gets width 0 only.
// The highlight mode is always written, and ApplyChanges comes last, after every setter.
void CQndEdt_LinkSettingDlg::ApplyLook(IQndCore_Annot* link) const {
  if (link == nullptr) return;
  if (m_bVisible) {
    link->SetBorderWidth(static_cast<float>(m_nThickness));
    link->SetBorderStyle(CoreBorderStyle(m_nBorderStyle));
    link->SetColor(m_color);
    link->SetOpacity(1.0f);
  } else {
    // An invisible rectangle: no border at all, which readers draw as nothing.
    link->SetBorderWidth(0.0f);
  }
  link->SetHighlightMode(m_nHighlight);
  // Choosing transparent in the colour picker also sets the opacity to 1.
  if (m_bNoColor) link->SetOpacity(1.0f);
  link->ApplyChanges();
}

// Binds the three lists and the colour button to their controls. No values are exchanged here,
// since the change handlers keep the fields current.
void CQndEdt_LinkSettingDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LINK_BORDER_LIST, m_borderList);
  DDX_Control(pDX, IDC_LINK_THICKNESS_LIST, m_thicknessList);
  DDX_Control(pDX, IDC_LINK_HIGHLIGHT_LIST, m_highlightList);
  DDX_Control(pDX, IDC_LINK_COLOR, m_colorButton);
}

HBRUSH CQndEdt_LinkSettingDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  return WhiteControls(pDC, pWnd, nCtlColor);
}

// Fills the lists with their item values (borders 1, 5 and 4; thickness 1 to 10; highlight 0 to
// 3), then selects either the loaded values or the first entries. The OK text is saved first
// because SetAction replaces it for page-view links.
BOOL CQndEdt_LinkSettingDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  PrepareDialog(this, IDD_LINK_SETTING);
  wchar_t ok[256] = L"";
  ::GetDlgItemTextW(m_hWnd, IDOK, ok, 256);
  m_strOkText = ok;
  static const int kBorders[] = {1, 5, 4};
  for (int i = 0; i < 3; ++i) {
    int at = m_borderList.AddString(GetLangString("Quandor", IDS_LINK_BORDER_FIRST + i));
    m_borderList.SetItemData(at, kBorders[i]);
  }
  for (int i = 1; i <= 10; ++i) {
    CString text;
    text.Format(L"%d", i);
    int at = m_thicknessList.AddString(text);
    m_thicknessList.SetItemData(at, i);
  }
  for (int i = 0; i < 4; ++i) {
    int at = m_highlightList.AddString(GetLangString("Quandor", IDS_LINK_HIGHLIGHT_FIRST + i));
    m_highlightList.SetItemData(at, i);
  }
  if (m_bFromLink) {
    // Editing a link starts from what the link is.
    SelectValue(m_borderList, m_nBorderStyle);
    SelectValue(m_thicknessList, m_nThickness);
    SelectValue(m_highlightList, m_nHighlight);
    m_colorButton.SetColor(m_color);
    ::SetDlgItemTextW(m_hWnd, IDC_LINK_WEB_ADDRESS, Utf8ToWide(m_strWebAddress));
    ::SetDlgItemTextW(m_hWnd, IDC_LINK_FILE_PATH, m_strFilePath);
  } else {
    m_borderList.SetCurSel(0);
    m_thicknessList.SetCurSel(0);
    m_highlightList.SetCurSel(0);
    m_color = 0;
    m_colorButton.SetColor(0);
  }
  ::CheckDlgButton(m_hWnd, IDC_LINK_VISIBLE, m_bVisible ? BST_CHECKED : BST_UNCHECKED);
  // OnVisible reads the check box just set and enables or disables the border and thickness lists
  // to match.
  OnVisible();
  ::ShowWindow(::GetDlgItem(m_hWnd, IDC_LINK_BROWSE), SW_SHOW);
  // An action of 0 is shown as a page view.
  SetAction(m_nAction == 0 ? kGoToView : m_nAction);
  CenterWindow();
  return TRUE;
}

// Checks the radio button of the action within the IDC_LINK_GOTO_VIEW to IDC_LINK_OPEN_FILE range.
// It enables only the address field or the file field and browse button the action uses.
void CQndEdt_LinkSettingDlg::SetAction(int action) {
  m_nAction = action;
  ::CheckRadioButton(m_hWnd, IDC_LINK_GOTO_VIEW, IDC_LINK_OPEN_FILE,
                     action == kOpenWeb ? IDC_LINK_OPEN_WEB : (action == kOpenFile ? IDC_LINK_OPEN_FILE : IDC_LINK_GOTO_VIEW));
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_LINK_WEB_ADDRESS), action == kOpenWeb);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_LINK_FILE_PATH), action == kOpenFile);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_LINK_BROWSE), action == kOpenFile);
  // Going to a page view needs one more step (the destination dialog): the button says so.
  ::SetDlgItemTextW(m_hWnd, IDOK, action == kGoToView ? GetLangString("Quandor", IDS_LINK_NEXT).GetString()
                                                      : m_strOkText.GetString());
}

void CQndEdt_LinkSettingDlg::OnGoToView() { SetAction(kGoToView); }
void CQndEdt_LinkSettingDlg::OnOpenWeb() { SetAction(kOpenWeb); }
void CQndEdt_LinkSettingDlg::OnOpenFile() { SetAction(kOpenFile); }

// The chosen path is stored and shown in the path field; a cancelled dialog changes nothing.
void CQndEdt_LinkSettingDlg::OnBrowse() {
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, nullptr, 0, TRUE);
  if (dialog.DoModal() != IDOK) return;
  m_strFilePath = dialog.GetPathName();
  ::SetDlgItemTextW(m_hWnd, IDC_LINK_FILE_PATH, m_strFilePath);
}

void CQndEdt_LinkSettingDlg::OnVisible() {
  m_bVisible = ::IsDlgButtonChecked(m_hWnd, IDC_LINK_VISIBLE) == BST_CHECKED ? 1 : 0;
  m_borderList.EnableWindow(m_bVisible);
  m_thicknessList.EnableWindow(m_bVisible);
}

// The picker opens beside the colour button with its current colour. After OK the button takes the
// new colour and m_bNoColor records whether transparent was chosen; m_color itself is read back
// from the button in OnOK.
void CQndEdt_LinkSettingDlg::OnColor() {
  RECT anchor;
  m_colorButton.GetWindowRect(&anchor);
  CColorPickerDlg picker(this, &anchor, 0);
  picker.m_color = m_colorButton.GetColor();
  picker.m_pNotifyWnd = this;
  if (picker.DoModal() != IDOK) return;
  m_colorButton.SetColor(picker.m_color);
  m_bNoColor = picker.m_transparent;
}

// Each list change stores the item value of the selection, not its index; with no selection (-1)
// the field keeps its value.
void CQndEdt_LinkSettingDlg::OnBorderChange() {
  int at = m_borderList.GetCurSel();
  if (at >= 0) m_nBorderStyle = static_cast<int>(m_borderList.GetItemData(at));
}

void CQndEdt_LinkSettingDlg::OnThicknessChange() {
  int at = m_thicknessList.GetCurSel();
  if (at >= 0) m_nThickness = static_cast<int>(m_thicknessList.GetItemData(at));
}

void CQndEdt_LinkSettingDlg::OnHighlightChange() {
  int at = m_highlightList.GetCurSel();
  if (at >= 0) m_nHighlight = static_cast<int>(m_highlightList.GetItemData(at));
}

// Reads both text fields, asking each for its length first and passing length + 1 so the
// terminating zero fits; the web address is kept as UTF-8. The base OnOK is not called, so the
// other fields are those the change handlers stored.
void CQndEdt_LinkSettingDlg::OnOK() {
  int length = ::GetWindowTextLengthW(::GetDlgItem(m_hWnd, IDC_LINK_WEB_ADDRESS));
  CString text;
  ::GetDlgItemTextW(m_hWnd, IDC_LINK_WEB_ADDRESS, text.GetBuffer(length + 1), length + 1);
  text.ReleaseBuffer();
  m_strWebAddress = WideToUtf8(text);
  length = ::GetWindowTextLengthW(::GetDlgItem(m_hWnd, IDC_LINK_FILE_PATH));
  ::GetDlgItemTextW(m_hWnd, IDC_LINK_FILE_PATH, m_strFilePath.GetBuffer(length + 1), length + 1);
  m_strFilePath.ReleaseBuffer();
  m_color = m_colorButton.GetColor();
  EndDialog(IDOK);
}

// ---- the file prompt -------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CQndEdt_TrustLanchFileDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CQndEdt_TrustLanchFileDlg, CDialogEx)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CQndEdt_TrustLanchFileDlg::CQndEdt_TrustLanchFileDlg(CWnd* pParent) : CDialogEx(IDD_TRUST_LAUNCH_FILE, pParent) {}

HBRUSH CQndEdt_TrustLanchFileDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  return WhiteControls(pDC, pWnd, nCtlColor);
}

// The static text is a format pattern from the resource. It receives the file's name (after the
// last backslash, or the whole path without one, so C:\docs\a.txt gives a.txt) and the OK button's
// text; the full path goes in its own field.
BOOL CQndEdt_TrustLanchFileDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  PrepareDialog(this, IDD_TRUST_LAUNCH_FILE);
  wchar_t buffer[1024] = L"";
  ::GetDlgItemTextW(m_hWnd, IDC_TRUST_FILE_TEXT, buffer, 1024);
  CString pattern = buffer;
  ::GetDlgItemTextW(m_hWnd, IDOK, buffer, 1024);
  CString button = buffer;
  int slash = m_strFilePath.ReverseFind(L'\\');
  CString name = slash >= 0 ? m_strFilePath.Mid(slash + 1) : m_strFilePath;
  CString text;
  text.Format(pattern, name.GetString(), button.GetString());
  ::SetDlgItemTextW(m_hWnd, IDC_TRUST_FILE_TEXT, text);
  ::SetDlgItemTextW(m_hWnd, IDC_TRUST_FILE_PATH, m_strFilePath);
  return TRUE;
}

// ---- the web prompt --------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CQndEdt_TrustWebSiteDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CQndEdt_TrustWebSiteDlg, CDialogEx)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CQndEdt_TrustWebSiteDlg::CQndEdt_TrustWebSiteDlg(CWnd* pParent) : CDialogEx(IDD_TRUST_WEB_SITE, pParent) {}

HBRUSH CQndEdt_TrustWebSiteDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  return WhiteControls(pDC, pWnd, nCtlColor);
}

// As in the file prompt, the static text is a pattern; it receives the address, then the OK and
// Cancel button texts.
BOOL CQndEdt_TrustWebSiteDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  PrepareDialog(this, IDD_TRUST_WEB_SITE);
  wchar_t buffer[1024] = L"";
  ::GetDlgItemTextW(m_hWnd, IDC_TRUST_WEB_TEXT, buffer, 1024);
  CString pattern = buffer;
  ::GetDlgItemTextW(m_hWnd, IDOK, buffer, 1024);
  CString yes = buffer;
  ::GetDlgItemTextW(m_hWnd, IDCANCEL, buffer, 1024);
  CString no = buffer;
  CString text;
  text.Format(pattern, m_strWebAddress.GetString(), yes.GetString(), no.GetString());
  ::SetDlgItemTextW(m_hWnd, IDC_TRUST_WEB_TEXT, text);
  return TRUE;
}
