#include "classlib/CMFCToolBarsCustomizeDialog.h"

#include <commctrl.h>

#include <algorithm>

#include "classlib/AfxGlobals.h"
#include "classlib/CDialogTemplate.h"
#include "classlib/CFrameWnd.h"
#include "classlib/CMFCPopupMenu.h"
#include "classlib/MessageMap.h"

IMPLEMENT_DYNAMIC(CMFCToolBarsCustomizeDialog, CDialog)

BEGIN_MESSAGE_MAP(CMFCToolBarsCustomizeDialog, CDialog)
  ON_NOTIFY(TCN_SELCHANGE, CMFCToolBarsCustomizeDialog::kTabs, &CMFCToolBarsCustomizeDialog::OnTabChanged)
  ON_CONTROL(LBN_SELCHANGE, CMFCToolBarsCustomizeDialog::kCategories, &CMFCToolBarsCustomizeDialog::OnCategoryChanged)
  ON_CONTROL(LBN_SELCHANGE, CMFCToolBarsCustomizeDialog::kCommands, &CMFCToolBarsCustomizeDialog::OnCommandChanged)
  ON_BN_CLICKED(CMFCToolBarsCustomizeDialog::kMenuShadows, &CMFCToolBarsCustomizeDialog::OnMenuShadows)
  ON_CBN_SELCHANGE(CMFCToolBarsCustomizeDialog::kAnimations, &CMFCToolBarsCustomizeDialog::OnAnimationChanged)
END_MESSAGE_MAP()

namespace {

// A menu item's text as a list shows it: without its access-key marks and its shortcut.
CString PlainText(const wchar_t* text) {
  CString plain;
  for (const wchar_t* p = text; *p != 0 && *p != L'\t'; ++p) {
    if (*p == L'&' && p[1] != L'&') continue;
    plain += *p;
    if (*p == L'&') ++p;
  }
  return plain;
}

CString ItemText(HMENU menu, int position) {
  wchar_t text[256] = {};
  ::GetMenuStringW(menu, static_cast<UINT>(position), text, 256, MF_BYPOSITION);
  return PlainText(text);
}

// Which controls belong to which page.
const int kCommandsPage[] = {CMFCToolBarsCustomizeDialog::kCategories, CMFCToolBarsCustomizeDialog::kCommands,
                             CMFCToolBarsCustomizeDialog::kDescription, 1004, 1005, 1006};
const int kToolbarsPage[] = {CMFCToolBarsCustomizeDialog::kToolbars, CMFCToolBarsCustomizeDialog::kTextLabels, 1013};
const int kOptionsPage[] = {CMFCToolBarsCustomizeDialog::kMenuShadows, CMFCToolBarsCustomizeDialog::kAnimations, 1023};

const wchar_t* const kAnimationNames[] = {L"(None)", L"Unfold", L"Slide", L"Fade", L"(System default)"};

}  // namespace

CMFCToolBarsCustomizeDialog::CMFCToolBarsCustomizeDialog(CFrameWnd* pWndParentFrame, BOOL bAutoSetFromMenus,
                                                         UINT uiFlags)
    : m_pFrame(pWndParentFrame), m_uiFlags(uiFlags) {
  m_pParentWnd = pWndParentFrame;
  if (bAutoSetFromMenus && pWndParentFrame != nullptr && pWndParentFrame->m_hWnd != nullptr) {
    if (HMENU own = ::GetMenu(pWndParentFrame->m_hWnd)) AddMenu(own);
  }
}

CMFCToolBarsCustomizeDialog::~CMFCToolBarsCustomizeDialog() = default;

BOOL CMFCToolBarsCustomizeDialog::AddMenu(UINT uiMenuResId) {
  HMENU menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(uiMenuResId));
  if (menu == nullptr) return FALSE;
  BOOL added = AddMenu(menu);
  ::DestroyMenu(menu);
  return added;
}

BOOL CMFCToolBarsCustomizeDialog::AddMenu(HMENU hMenu) {
  if (hMenu == nullptr) return FALSE;
  // Each pop-up of the menu is a category; items at the top level, and pop-ups without a name, go
  // into the category "Commands".
  for (int i = 0; i < ::GetMenuItemCount(hMenu); ++i) {
    HMENU sub = ::GetSubMenu(hMenu, i);
    CString name = sub != nullptr ? ItemText(hMenu, i) : CString();
    if (name.IsEmpty()) name = L"Commands";
    auto it = std::find_if(m_categories.begin(), m_categories.end(), [&](const Category& c) { return c.name == name; });
    if (it == m_categories.end()) it = m_categories.insert(m_categories.end(), Category{name, {}});
    if (sub != nullptr) {
      AddCommands(*it, sub);
    } else if (UINT id = ::GetMenuItemID(hMenu, i); id != 0 && id != static_cast<UINT>(-1)) {
      it->commands.push_back({id, ItemText(hMenu, i)});
    }
  }
  for (const Category& c : m_categories) {
    for (const Command& command : c.commands) {
      if (std::none_of(m_all.begin(), m_all.end(), [&](const Command& a) { return a.id == command.id; }))
        m_all.push_back(command);
    }
  }
  std::sort(m_all.begin(), m_all.end(), [](const Command& a, const Command& b) { return a.text.Compare(b.text) < 0; });
  return TRUE;
}

void CMFCToolBarsCustomizeDialog::AddCommands(Category& category, HMENU menu) {
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    if (HMENU sub = ::GetSubMenu(menu, i)) {
      AddCommands(category, sub);
      continue;
    }
    UINT id = ::GetMenuItemID(menu, i);
    if (id == 0 || id == static_cast<UINT>(-1)) continue;  // separators
    category.commands.push_back({id, ItemText(menu, i)});
  }
}

BOOL CMFCToolBarsCustomizeDialog::Create() {
  const short W = 320, H = 232;
  m_template = std::make_unique<CDialogTemplate>(L"Customize", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, W, H);
  CDialogTemplate& t = *m_template;
  t.AddControl(WC_TABCONTROLW, L"", kTabs, WS_TABSTOP | WS_CLIPSIBLINGS, 7, 7, W - 14, H - 36);
  // Commands.
  t.AddControl(L"Static", L"Categories:", 1004, 0, 14, 28, 120, 9);
  t.AddControl(L"ListBox", L"", kCategories, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 14, 39, 120, 130);
  t.AddControl(L"Static", L"Commands:", 1005, 0, 142, 28, 160, 9);
  t.AddControl(L"ListBox", L"", kCommands, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 142, 39, 164, 130);
  t.AddControl(L"Static", L"Description:", 1006, 0, 14, 172, 60, 9);
  t.AddControl(L"Static", L"", kDescription, 0, 76, 172, 230, 18);
  // Toolbars.
  t.AddControl(L"Static", L"Toolbars:", 1013, 0, 14, 28, 160, 9);
  t.AddControl(L"ListBox", L"", kToolbars, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 14, 39, 180, 130);
  t.AddControl(L"Button", L"Show text labels", kTextLabels, BS_AUTOCHECKBOX | WS_TABSTOP | WS_DISABLED, 202, 39, 100, 12);
  // Options.
  t.AddControl(L"Button", L"Menu shadows", kMenuShadows, BS_AUTOCHECKBOX | WS_TABSTOP, 14, 32, 200, 12);
  t.AddControl(L"Static", L"Menu animations:", 1023, 0, 14, 52, 70, 9);
  t.AddControl(L"ComboBox", L"", kAnimations, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 86, 50, 110, 80);
  if (!(m_uiFlags & AFX_CUSTOMIZE_NOHELP)) t.AddControl(L"Button", L"Help", IDHELP, WS_TABSTOP, W - 118, H - 22, 50, 14);
  t.AddControl(L"Button", L"Close", IDCANCEL, BS_DEFPUSHBUTTON | WS_TABSTOP, W - 60, H - 22, 50, 14);
  if (!CreateIndirect(t.Get(), m_pFrame)) return FALSE;
  ShowWindow(SW_SHOW);
  return TRUE;
}

BOOL CMFCToolBarsCustomizeDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  HWND tabs = ::GetDlgItem(m_hWnd, kTabs);
  auto addTab = [&](LPCWSTR name, int page) {
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPWSTR>(name);
    ::SendMessageW(tabs, TCM_INSERTITEMW, m_pages.size(), reinterpret_cast<LPARAM>(&item));
    m_pages.push_back(page);
  };
  addTab(L"Commands", 0);
  if (m_uiFlags & AFX_CUSTOMIZE_TEXT_LABELS) addTab(L"Toolbars", 1);
  if (m_uiFlags & (AFX_CUSTOMIZE_MENU_SHADOWS | AFX_CUSTOMIZE_MENU_ANIMATIONS)) addTab(L"Options", 2);
  // The pages lie over the tab control, which is kept below them.
  ::SetWindowPos(tabs, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  HWND categories = ::GetDlgItem(m_hWnd, kCategories);
  for (const Category& c : m_categories) ::SendMessageW(categories, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.name.GetString()));
  ::SendMessageW(categories, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"All Commands"));
  ::SendMessageW(categories, LB_SETCURSEL, 0, 0);
  OnCategoryChanged();

  if (m_uiFlags & AFX_CUSTOMIZE_MENU_SHADOWS) {
    ::CheckDlgButton(m_hWnd, kMenuShadows, CMFCPopupMenu::AreMenuShadowsEnabled() ? BST_CHECKED : BST_UNCHECKED);
  }
  HWND animations = ::GetDlgItem(m_hWnd, kAnimations);
  for (const wchar_t* name : kAnimationNames) ::SendMessageW(animations, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  ::SendMessageW(animations, CB_SETCURSEL, CMFCPopupMenu::GetAnimationType(), 0);
  ShowPage(0);
  return TRUE;
}

void CMFCToolBarsCustomizeDialog::ShowPage(int page) {
  auto show = [&](const int* ids, size_t n, bool visible) {
    for (size_t i = 0; i < n; ++i) ::ShowWindow(::GetDlgItem(m_hWnd, ids[i]), visible ? SW_SHOW : SW_HIDE);
  };
  show(kCommandsPage, std::size(kCommandsPage), page == 0);
  show(kToolbarsPage, std::size(kToolbarsPage), page == 1);
  show(kOptionsPage, std::size(kOptionsPage), page == 2);
  // Options the flags leave out stay hidden.
  if (page == 2 && !(m_uiFlags & AFX_CUSTOMIZE_MENU_SHADOWS)) ::ShowWindow(::GetDlgItem(m_hWnd, kMenuShadows), SW_HIDE);
  if (page == 2 && !(m_uiFlags & AFX_CUSTOMIZE_MENU_ANIMATIONS)) {
    ::ShowWindow(::GetDlgItem(m_hWnd, kAnimations), SW_HIDE);
    ::ShowWindow(::GetDlgItem(m_hWnd, 1023), SW_HIDE);
  }
}

void CMFCToolBarsCustomizeDialog::OnTabChanged(NMHDR*, LRESULT* pResult) {
  int tab = static_cast<int>(::SendMessageW(::GetDlgItem(m_hWnd, kTabs), TCM_GETCURSEL, 0, 0));
  if (tab >= 0 && tab < static_cast<int>(m_pages.size())) ShowPage(m_pages[static_cast<size_t>(tab)]);
  *pResult = 0;
}

const std::vector<CMFCToolBarsCustomizeDialog::Command>* CMFCToolBarsCustomizeDialog::CommandsOfCategory(int index) const {
  if (index >= 0 && index < static_cast<int>(m_categories.size())) return &m_categories[static_cast<size_t>(index)].commands;
  return index == static_cast<int>(m_categories.size()) ? &m_all : nullptr;
}

void CMFCToolBarsCustomizeDialog::OnCategoryChanged() {
  HWND commands = ::GetDlgItem(m_hWnd, kCommands);
  ::SendMessageW(commands, LB_RESETCONTENT, 0, 0);
  int category = static_cast<int>(::SendMessageW(::GetDlgItem(m_hWnd, kCategories), LB_GETCURSEL, 0, 0));
  if (const std::vector<Command>* list = CommandsOfCategory(category)) {
    for (const Command& c : *list) {
      int row = static_cast<int>(::SendMessageW(commands, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.text.GetString())));
      ::SendMessageW(commands, LB_SETITEMDATA, row, c.id);
    }
  }
  ::SetDlgItemTextW(m_hWnd, kDescription, L"");
}

void CMFCToolBarsCustomizeDialog::OnCommandChanged() {
  HWND commands = ::GetDlgItem(m_hWnd, kCommands);
  int row = static_cast<int>(::SendMessageW(commands, LB_GETCURSEL, 0, 0));
  CString description;
  if (row >= 0) {
    // The command's prompt in the string table: the text before its tooltip part.
    UINT id = static_cast<UINT>(::SendMessageW(commands, LB_GETITEMDATA, row, 0));
    wchar_t text[512] = {};
    if (::LoadStringW(AfxGetResourceHandle(), id, text, 512) > 0) {
      description = text;
      int tip = description.Find(L'\n');
      if (tip >= 0) description = description.Left(tip);
    }
  }
  ::SetDlgItemTextW(m_hWnd, kDescription, description);
}

void CMFCToolBarsCustomizeDialog::OnMenuShadows() {
  CMFCPopupMenu::EnableMenuShadows(::IsDlgButtonChecked(m_hWnd, kMenuShadows) == BST_CHECKED);
}

void CMFCToolBarsCustomizeDialog::OnAnimationChanged() {
  int type = static_cast<int>(::SendMessageW(::GetDlgItem(m_hWnd, kAnimations), CB_GETCURSEL, 0, 0));
  if (type >= 0) CMFCPopupMenu::SetAnimationType(static_cast<CMFCPopupMenu::ANIMATION_TYPE>(type));
}

void CMFCToolBarsCustomizeDialog::OnCancel() { DestroyWindow(); }

void CMFCToolBarsCustomizeDialog::PostNcDestroy() { delete this; }
