/*
 * Checks the preset name on each edit and explains any refusal in a balloon under the box. A name
 * longer than kMaxNameLength is put back to the text it had before the edit. Forbidden characters
 * are taken out of the text. The balloon is one tracking tool bound to the edit box: SetTipText
 * shows it at the box, or hides it when given an empty text. It is hidden again by a two-second
 * timer, when the box loses focus or when the dialog moves, and key and mouse messages are relayed
 * to it.
 */
#include "pages/SaveArtSettingDlg.h"

#include "app/LanguageService.h"
#include "classlib/CDataExchange.h"
#include "classlib/MessageMap.h"
#include "ui/UIFont.h"
#include "resources/resource.h"

namespace {

const wchar_t kForbidden[] = L"\\/:*?\"<>|";
const int kMaxNameLength = 100;
const UINT_PTR kTipTool = 1;

}  // namespace

BEGIN_MESSAGE_MAP(CSaveArtSettingDlg, CDialogEx)
  ON_EN_CHANGE(IDC_SAVEART_NAME, &CSaveArtSettingDlg::OnNameChange)
  ON_CONTROL(EN_KILLFOCUS, IDC_SAVEART_NAME, &CSaveArtSettingDlg::OnNameKillFocus)
  ON_WM_TIMER()
  ON_MESSAGE(WM_MOVING, &CSaveArtSettingDlg::OnMoving)
  ON_MESSAGE(WM_MOVE, &CSaveArtSettingDlg::OnMoving)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CSaveArtSettingDlg::CSaveArtSettingDlg(CWnd* pParent) : CDialogEx(IDD_SAVE_ART_SETTING, pParent) {}
CSaveArtSettingDlg::~CSaveArtSettingDlg() = default;

void CSaveArtSettingDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_SAVEART_NAME, m_strName);
  DDX_Control(pDX, IDC_SAVEART_NAME, m_nameBox);
}

HBRUSH CSaveArtSettingDlg::OnCtlColor(CDC*, CWnd*, UINT) { return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)); }

// OK starts disabled, and OnNameChange enables it as soon as the name is not empty.
BOOL CSaveArtSettingDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  TranslateDialog("Quandor", this, IDD_SAVE_ART_SETTING);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), FALSE);
  if (m_tip.Create(this, TTS_BALLOON | TTS_NOPREFIX | TTS_ALWAYSTIP)) {
    TOOLINFOW info = {};
    info.cbSize = sizeof(info);
    // With TTF_TRACK and TTF_ABSOLUTE, the balloon appears where SetTipText places it rather than
    // beside the mouse.
    info.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
    info.hwnd = m_hWnd;
    info.uId = reinterpret_cast<UINT_PTR>(m_nameBox.m_hWnd);
    info.lpszText = const_cast<LPWSTR>(L"");
    m_tip.SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    m_tip.SendMessage(TTM_SETMAXTIPWIDTH, 0, 600);
  }
  return TRUE;
}

void CSaveArtSettingDlg::SetTipText(LPCWSTR text) {
  if (m_tip.m_hWnd == nullptr) return;
  TOOLINFOW info = {};
  info.cbSize = sizeof(info);
  info.hwnd = m_hWnd;
  info.uFlags = TTF_IDISHWND;
  info.uId = reinterpret_cast<UINT_PTR>(m_nameBox.m_hWnd);
  info.lpszText = const_cast<LPWSTR>(text);
  m_tip.SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
  // An empty text hides the balloon instead of showing an empty one.
  if (*text == 0) {
    m_tip.SendMessage(TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&info));
    return;
  }
  // A tracking balloon under the box's lower left corner.
  RECT box;
  ::GetWindowRect(m_nameBox.m_hWnd, &box);
  // GetWindowRect gives screen coordinates, which is what TTM_TRACKPOSITION takes for an absolute
  // tool.
  m_tip.SendMessage(TTM_TRACKPOSITION, 0, MAKELPARAM(box.left, box.bottom));
  m_tip.SendMessage(TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
}

void CSaveArtSettingDlg::OnNameChange() {
  // Kept so that a name which has just become too long can be put back as it was.
  CString previous = m_strName;
  m_nameBox.GetWindowText(m_strName);
  bool tooLong = m_strName.GetLength() > kMaxNameLength;
  // The forbidden characters are tested only on a name that is not too long, so a 101-character
  // name that also holds a colon gets the length message.
  bool forbidden = !tooLong && !m_strName.IsEmpty() && m_strName.FindOneOf(kForbidden) >= 0;
  if (m_strName.IsEmpty() || (!tooLong && !forbidden)) {
    // While a length message is held, a valid edit leaves the balloon up, and only the timer
    // clears it.
    if (!m_bKeepMessage) SetTipText(L"");
  } else {
    SetTipText(GetLangString("Quandor", tooLong ? IDS_NAME_TOO_LONG : IDS_NAME_FORBIDDEN));
    if (tooLong) {
      // Example: typing a 101st character restores the 100-character text. The message then stays
      // up through later edits until the timer fires.
      m_strName = previous;
      m_bKeepMessage = 1;
    } else {
      // Keeps each character not in kForbidden, in order, so "a:b?c" becomes "abc".
      CString kept;
      for (int i = 0; i < m_strName.GetLength(); ++i)
        if (::wcschr(kForbidden, m_strName[i]) == nullptr) kept += m_strName[i];
      m_strName = kept;
      m_bKeepMessage = 0;
    }
    m_nameBox.SetWindowText(m_strName);
    SetTimer(1, 2000);
    // Puts the caret at the end of the corrected text.
    m_nameBox.SendMessage(EM_SETSEL, static_cast<WPARAM>(m_strName.GetLength()), m_strName.GetLength());
  }
  ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), m_strName.IsEmpty() ? FALSE : TRUE);
}

void CSaveArtSettingDlg::OnTimer(UINT_PTR nIDEvent) {
  // Only timer 1, the one OnNameChange starts, is handled; the timer is killed so it fires once
  // per refusal.
  if (nIDEvent != 1) return;
  ::KillTimer(m_hWnd, 1);
  m_bKeepMessage = 0;
  SetTipText(L"");
}

void CSaveArtSettingDlg::OnNameKillFocus() { SetTipText(L""); }

LRESULT CSaveArtSettingDlg::OnMoving(WPARAM, LPARAM) {
  // The balloon sits at fixed screen coordinates and would not follow the dialog, so it is hidden
  // when the dialog moves.
  if (m_tip.m_hWnd != nullptr) SetTipText(L"");
  return Default();
}

BOOL CSaveArtSettingDlg::PreTranslateMessage(MSG* pMsg) {
  switch (pMsg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      // Relaying key and mouse input lets the tool tip track the mouse over the box.
      if (m_tip.m_hWnd != nullptr) m_tip.RelayEvent(pMsg);
      break;
    default:
      break;
  }
  return CDialogEx::PreTranslateMessage(pMsg);
}
