/*
 * Runs the modeless Customize dialog, built from an in-memory template, with tab pages whose
 * controls all lie on one dialog and are shown or hidden by ShowPage. Commands are gathered with
 * AddMenu before Create: each pop-up becomes a category, and m_all holds every command once,
 * sorted by text, which the "All Commands" entry shows; OnInitDialog fills the lists once from
 * these. The command list is owner-drawn, and each text is drawn in the installed face missing the
 * fewest of its glyphs, with the faces cached in m_fonts. The options page writes through
 * CMFCPopupMenu's settings at once. PostNcDestroy deletes the object, so it must be allocated with
 * new and not used after its window is gone.
 */
#include "classlib/CMFCToolBarsCustomizeDialog.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "classlib/AfxGlobals.h"
#include "classlib/CDialogTemplate.h"
#include "classlib/CFrameWnd.h"
#include "classlib/CMFCPopupMenu.h"
#include "classlib/CMFCReBar.h"
#include "classlib/MessageMap.h"

IMPLEMENT_DYNAMIC(CMFCToolBarsCustomizeDialog, CDialog)

BEGIN_MESSAGE_MAP(CMFCToolBarsCustomizeDialog, CDialog)
  ON_NOTIFY(TCN_SELCHANGE, CMFCToolBarsCustomizeDialog::kTabs, &CMFCToolBarsCustomizeDialog::OnTabChanged)
  ON_CONTROL(LBN_SELCHANGE, CMFCToolBarsCustomizeDialog::kCategories, &CMFCToolBarsCustomizeDialog::OnCategoryChanged)
  ON_CONTROL(LBN_SELCHANGE, CMFCToolBarsCustomizeDialog::kCommands, &CMFCToolBarsCustomizeDialog::OnCommandChanged)
  ON_BN_CLICKED(CMFCToolBarsCustomizeDialog::kMenuShadows, &CMFCToolBarsCustomizeDialog::OnMenuShadows)
  ON_CBN_SELCHANGE(CMFCToolBarsCustomizeDialog::kAnimations, &CMFCToolBarsCustomizeDialog::OnAnimationChanged)
  ON_MESSAGE(WM_DRAWITEM, &CMFCToolBarsCustomizeDialog::OnDrawItem)
END_MESSAGE_MAP()

namespace {

// A menu item's text as a list shows it: without its access-key marks and its shortcut.
CString PlainText(const wchar_t* text) {
  // Trace: "&File\tCtrl+F" gives "File" and "A&&B" gives "A&B". A doubled "&" keeps one and skips
  // the other; a single "&", even at the very end, is dropped; a tab ends the text.
  CString plain;
  for (const wchar_t* p = text; *p != 0 && *p != L'\t'; ++p) {
    if (*p == L'&' && p[1] != L'&') continue;
    plain += *p;
    if (*p == L'&') ++p;
  }
  return plain;
}

// Item texts longer than 255 characters are cut off.
CString ItemText(HMENU menu, int position) {
  wchar_t text[256] = {};
  ::GetMenuStringW(menu, static_cast<UINT>(position), text, 256, MF_BYPOSITION);
  return PlainText(text);
}

// Which controls belong to which page.
const int kCommandsPage[] = {CMFCToolBarsCustomizeDialog::kCategories, CMFCToolBarsCustomizeDialog::kCommands,
                             CMFCToolBarsCustomizeDialog::kDescription, 1004, 1005, 1006};
// 1013 and, on the next line, 1023 are the label ids given to the static texts in Create.
const int kToolbarsPage[] = {CMFCToolBarsCustomizeDialog::kToolbars, CMFCToolBarsCustomizeDialog::kTextLabels, 1013};
const int kOptionsPage[] = {CMFCToolBarsCustomizeDialog::kMenuShadows, CMFCToolBarsCustomizeDialog::kAnimations, 1023};

// The order must match ANIMATION_TYPE, because the combo box's index is used as the enum value
// both ways.
const wchar_t* const kAnimationNames[] = {L"(None)", L"Unfold", L"Slide", L"Fade", L"(System default)"};

// How many of the characters have no glyph in the font selected into the device context.
int MissingGlyphs(HDC dc, const std::wstring& chars) {
  // An empty text needs no glyphs, so any font is good enough.
  if (chars.empty()) return 0;
  std::vector<WORD> glyphs(chars.size());
  // If the lookup fails, every character is counted as missing, so such a font is never preferred.
  if (::GetGlyphIndicesW(dc, chars.c_str(), static_cast<int>(chars.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS) ==
      GDI_ERROR)
    return static_cast<int>(chars.size());
  // GGI_MARK_NONEXISTING_GLYPHS writes 0xFFFF for every character the font has no glyph for.
  return static_cast<int>(std::count(glyphs.begin(), glyphs.end(), static_cast<WORD>(0xFFFF)));
}

int MissingGlyphs(HDC dc, const LOGFONTW& font, const std::wstring& chars) {
  HFONT h = ::CreateFontIndirectW(&font);
  // A face that cannot be created counts as missing every character.
  if (h == nullptr) return static_cast<int>(chars.size());
  HGDIOBJ old = ::SelectObject(dc, h);
  int missing = MissingGlyphs(dc, chars);
  ::SelectObject(dc, old);
  ::DeleteObject(h);
  return missing;
}

// Collects each face name once. Returning 1 keeps the enumeration going.
int CALLBACK CollectFace(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM lp) {
  auto* faces = reinterpret_cast<std::vector<std::wstring>*>(lp);
  // Scalable faces only, without the vertical forms ("@" in front).
  if (!(type & RASTER_FONTTYPE) && lf->lfFaceName[0] != L'@' &&
      std::find(faces->begin(), faces->end(), lf->lfFaceName) == faces->end())
    faces->push_back(lf->lfFaceName);
  return 1;
}

struct OpenSearch {
  HWND owner;
  CWnd* found;
};

// Returns FALSE to stop the enumeration at the first match.
BOOL CALLBACK FindOpenDialog(HWND h, LPARAM lp) {
  auto* search = reinterpret_cast<OpenSearch*>(lp);
  CWnd* wnd = CWnd::FromHandlePermanent(h);
  if (wnd == nullptr || !wnd->IsKindOf(RUNTIME_CLASS(CMFCToolBarsCustomizeDialog)) || ::GetWindow(h, GW_OWNER) != search->owner)
    return TRUE;
  search->found = wnd;
  return FALSE;
}

}  // namespace

// With bAutoSetFromMenus set, the frame's menu bar is read now. Its commands are only shown if
// Create comes later, since OnInitDialog fills the lists.
CMFCToolBarsCustomizeDialog::CMFCToolBarsCustomizeDialog(CFrameWnd* pWndParentFrame, BOOL bAutoSetFromMenus,
                                                         UINT uiFlags)
    : m_pFrame(pWndParentFrame), m_uiFlags(uiFlags) {
  m_pParentWnd = pWndParentFrame;
  if (bAutoSetFromMenus && pWndParentFrame != nullptr && pWndParentFrame->m_hWnd != nullptr) {
    if (HMENU own = ::GetMenu(pWndParentFrame->m_hWnd)) AddMenu(own);
  }
}

CMFCToolBarsCustomizeDialog::~CMFCToolBarsCustomizeDialog() {
  // Frees only fonts this dialog created; the dialog's own font is never stored in the map.
  for (auto& f : m_fonts) ::DeleteObject(f.second);
}

// Looks through the top-level windows of the frame's thread for one owned by the frame with a
// permanent object of this class. Returns null when none is open.
CMFCToolBarsCustomizeDialog* CMFCToolBarsCustomizeDialog::FindOpen(CFrameWnd* pFrame) {
  if (pFrame == nullptr || pFrame->m_hWnd == nullptr) return nullptr;
  OpenSearch search = {pFrame->m_hWnd, nullptr};
  ::EnumThreadWindows(::GetWindowThreadProcessId(pFrame->m_hWnd, nullptr), &FindOpenDialog, reinterpret_cast<LPARAM>(&search));
  return static_cast<CMFCToolBarsCustomizeDialog*>(search.found);
}

// The menu is destroyed right after reading, because AddMenu(HMENU) copies the texts and ids and
// keeps no handle.
BOOL CMFCToolBarsCustomizeDialog::AddMenu(UINT uiMenuResId) {
  HMENU menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(uiMenuResId));
  if (menu == nullptr) return FALSE;
  BOOL added = AddMenu(menu);
  ::DestroyMenu(menu);
  return added;
}

// Can be called several times. Pop-ups with the same name, for example two "Edit" menus, merge
// into one category, and new categories are added at the end in menu order.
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
  // m_all is not cleared; the id check keeps each command once even when several menus list it.
  // The first text seen for an id is kept.
  for (const Category& c : m_categories) {
    for (const Command& command : c.commands) {
      if (std::none_of(m_all.begin(), m_all.end(), [&](const Command& a) { return a.id == command.id; }))
        m_all.push_back(command);
    }
  }
  std::sort(m_all.begin(), m_all.end(), [](const Command& a, const Command& b) { return a.text.Compare(b.text) < 0; });
  return TRUE;
}

// Nested pop-ups are flattened into the category of the top-level pop-up they sit in.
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
  // The sizes are in dialog units. The pages below share the area inside the tab control and
  // overlap, so only one page's controls may be visible at a time.
  const short W = 320, H = 232;
  // Kept in a member so the template outlives CreateIndirect.
  m_template = std::make_unique<CDialogTemplate>(L"Customize", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, W, H);
  CDialogTemplate& t = *m_template;
  t.AddControl(WC_TABCONTROLW, L"", kTabs, WS_TABSTOP | WS_CLIPSIBLINGS, 7, 7, W - 14, H - 36);
  // Commands.
  t.AddControl(L"Static", L"Categories:", 1004, 0, 14, 28, 120, 9);
  t.AddControl(L"ListBox", L"", kCategories, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 14, 39, 120, 130);
  t.AddControl(L"Static", L"Commands:", 1005, 0, 142, 28, 160, 9);
  t.AddControl(L"ListBox", L"", kCommands,
               LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 142, 39, 164, 130);
  t.AddControl(L"Static", L"Description:", 1006, 0, 14, 172, 60, 9);
  t.AddControl(L"Static", L"", kDescription, 0, 76, 172, 230, 18);
  // Toolbars.
  t.AddControl(L"Static", L"Toolbars:", 1013, 0, 14, 28, 160, 9);
  t.AddControl(L"ListBox", L"", kToolbars, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 14, 39, 180, 130);
  // Created disabled, and nothing here enables it.
  t.AddControl(L"Button", L"Show text labels", kTextLabels, BS_AUTOCHECKBOX | WS_TABSTOP | WS_DISABLED, 202, 39, 100, 12);
  // Options.
  t.AddControl(L"Button", L"Menu shadows", kMenuShadows, BS_AUTOCHECKBOX | WS_TABSTOP, 14, 32, 200, 12);
  t.AddControl(L"Static", L"Menu animations:", 1023, 0, 14, 52, 70, 9);
  t.AddControl(L"ComboBox", L"", kAnimations, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 86, 50, 110, 80);
  // The Help button is left out when AFX_CUSTOMIZE_NOHELP is given.
  if (!(m_uiFlags & AFX_CUSTOMIZE_NOHELP)) t.AddControl(L"Button", L"Help", IDHELP, WS_TABSTOP, W - 118, H - 22, 50, 14);
  // Close has the id IDCANCEL, which ends in OnCancel and destroys the dialog.
  t.AddControl(L"Button", L"Close", IDCANCEL, BS_DEFPUSHBUTTON | WS_TABSTOP, W - 60, H - 22, 50, 14);
  // Modeless: the call returns at once, and OnInitDialog has already run by then.
  if (!CreateIndirect(t.Get(), m_pFrame)) return FALSE;
  ShowWindow(SW_SHOW);
  return TRUE;
}

BOOL CMFCToolBarsCustomizeDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  HWND tabs = ::GetDlgItem(m_hWnd, kTabs);
  // m_pages maps each tab's index to a page number, because tabs may be left out. With only the
  // options flags set, tab 1 shows page 2.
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
  // "All Commands" is added after the categories, so its index equals the number of categories,
  // which is the index CommandsOfCategory maps to m_all.
  for (const Category& c : m_categories) ::SendMessageW(categories, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.name.GetString()));
  ::SendMessageW(categories, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"All Commands"));
  ::SendMessageW(categories, LB_SETCURSEL, 0, 0);
  // Called directly, because setting the selection in code sends no selection notice.
  OnCategoryChanged();

  if (m_uiFlags & AFX_CUSTOMIZE_MENU_SHADOWS) {
    ::CheckDlgButton(m_hWnd, kMenuShadows, CMFCPopupMenu::AreMenuShadowsEnabled() ? BST_CHECKED : BST_UNCHECKED);
  }
  HWND animations = ::GetDlgItem(m_hWnd, kAnimations);
  // The combo box is filled even when its flag is off; ShowPage keeps it hidden in that case.
  for (const wchar_t* name : kAnimationNames) ::SendMessageW(animations, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  ::SendMessageW(animations, CB_SETCURSEL, CMFCPopupMenu::GetAnimationType(), 0);
  FillToolbars();
  // Rows as high as the tallest font a command's text needs.
  int height = 0;
  HDC dc = ::GetDC(m_hWnd);
  // Every row is made as tall as the tallest font chosen for any command, plus 2 pixels. With no
  // commands, height stays 0 and the list keeps its own row height.
  for (const Command& c : m_all) {
    HGDIOBJ old = ::SelectObject(dc, FontForText(c.text));
    TEXTMETRICW tm = {};
    ::GetTextMetricsW(dc, &tm);
    height = std::max<int>(height, tm.tmHeight + 2);
    ::SelectObject(dc, old);
  }
  ::ReleaseDC(m_hWnd, dc);
  if (height > 0) ::SendMessageW(::GetDlgItem(m_hWnd, kCommands), LB_SETITEMHEIGHT, 0, height);
  ShowPage(0);
  return TRUE;
}

// Only direct children of the frame that are CBasePane objects with a non-empty window text are
// listed, so bands inside a rebar do not appear.
void CMFCToolBarsCustomizeDialog::FillToolbars() {
  if (m_pFrame == nullptr || m_pFrame->m_hWnd == nullptr) return;
  HWND list = ::GetDlgItem(m_hWnd, kToolbars);
  for (HWND child = ::GetWindow(m_pFrame->m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    CWnd* pane = CWnd::FromHandlePermanent(child);
    if (pane == nullptr || !pane->IsKindOf(RUNTIME_CLASS(CBasePane))) continue;
    wchar_t name[256] = {};
    if (::GetWindowTextW(child, name, 256) > 0) ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
}

// Picks the face missing the fewest of the text's visible characters; spaces and control
// characters are not counted. When the dialog's font misses none, or no face does better, the
// dialog's font is returned. The returned font belongs to the dialog and must not be deleted.
HFONT CMFCToolBarsCustomizeDialog::FontForText(const CString& text) {
  HFONT dialogFont = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
  LOGFONTW base = {};
  // Without a readable dialog font there is nothing to compare against, so that font, possibly
  // null, is returned.
  if (dialogFont == nullptr || ::GetObjectW(dialogFont, sizeof(base), &base) == 0) return dialogFont;
  std::wstring chars;
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] > L' ') chars += text[i];
  HDC dc = ::GetDC(m_hWnd);
  int best = MissingGlyphs(dc, base, chars);
  std::wstring chosen;
  if (best > 0) {
    // The face list is built once per dialog: a preset list of faces first, then every installed
    // scalable face.
    if (m_faces.empty()) {
      // Faces made for such texts first, then every installed one.
      m_faces = {L"Microsoft YaHei UI", L"Meiryo UI", L"Yu Gothic UI", L"Microsoft JhengHei UI", L"Malgun Gothic",
                 L"MS UI Gothic", L"SimSun"};
      LOGFONTW all = {};
      all.lfCharSet = DEFAULT_CHARSET;
      ::EnumFontFamiliesExW(dc, &all, &CollectFace, reinterpret_cast<LPARAM>(&m_faces), 0);
    }
    for (const std::wstring& face : m_faces) {
      LOGFONTW candidate = base;
      wcsncpy(candidate.lfFaceName, face.c_str(), LF_FACESIZE - 1);
      candidate.lfFaceName[LF_FACESIZE - 1] = 0;
      int missing = MissingGlyphs(dc, candidate, chars);
      // Only a strictly smaller count replaces the choice, so on a tie the earlier face wins.
      // Trace: the dialog font misses 3, face A misses 1 and is chosen, face B misses 0 and is
      // chosen, and the search stops there.
      if (missing < best) {
        best = missing;
        chosen = face;
        if (missing == 0) break;
      }
    }
  }
  ::ReleaseDC(m_hWnd, dc);
  if (chosen.empty()) return dialogFont;
  // One font per chosen face is cached. If creating it fails, null is stored, and creation is
  // tried again on the next call.
  HFONT& font = m_fonts[chosen];
  if (font == nullptr) {
    wcsncpy(base.lfFaceName, chosen.c_str(), LF_FACESIZE - 1);
    base.lfFaceName[LF_FACESIZE - 1] = 0;
    font = ::CreateFontIndirectW(&base);
  }
  return font != nullptr ? font : dialogFont;
}

LRESULT CMFCToolBarsCustomizeDialog::OnDrawItem(WPARAM, LPARAM lParam) {
  auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
  // Only the command list is drawn here. An itemID of -1, an empty list getting the focus, draws
  // nothing.
  if (item == nullptr || item->CtlID != static_cast<UINT>(kCommands) || item->itemID == static_cast<UINT>(-1)) return TRUE;
  wchar_t text[256] = {};
  ::SendMessageW(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
  bool selected = (item->itemState & ODS_SELECTED) != 0;
  ::FillRect(item->hDC, &item->rcItem, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // The font is picked again for each row as it is drawn; the faces and fonts are cached by
  // FontForText.
  HGDIOBJ old = ::SelectObject(item->hDC, FontForText(text));
  ::SetBkMode(item->hDC, TRANSPARENT);
  ::SetTextColor(item->hDC, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT r = item->rcItem;
  r.left += 2;
  ::DrawTextW(item->hDC, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  ::SelectObject(item->hDC, old);
  if (item->itemState & ODS_FOCUS) ::DrawFocusRect(item->hDC, &item->rcItem);
  return TRUE;
}

// Shows the chosen page's controls and hides the other two pages' controls. Unknown page numbers
// hide everything.
void CMFCToolBarsCustomizeDialog::ShowPage(int page) {
  auto show = [&](const int* ids, size_t n, bool visible) {
    for (size_t i = 0; i < n; ++i) ::ShowWindow(::GetDlgItem(m_hWnd, ids[i]), visible ? SW_SHOW : SW_HIDE);
  };
  show(kCommandsPage, std::size(kCommandsPage), page == 0);
  show(kToolbarsPage, std::size(kToolbarsPage), page == 1);
  show(kOptionsPage, std::size(kOptionsPage), page == 2);
  // Options the flags leave out stay hidden.
  if (page == 2 && !(m_uiFlags & AFX_CUSTOMIZE_MENU_SHADOWS)) ::ShowWindow(::GetDlgItem(m_hWnd, kMenuShadows), SW_HIDE);
  // The animation label is hidden together with its combo box.
  if (page == 2 && !(m_uiFlags & AFX_CUSTOMIZE_MENU_ANIMATIONS)) {
    ::ShowWindow(::GetDlgItem(m_hWnd, kAnimations), SW_HIDE);
    ::ShowWindow(::GetDlgItem(m_hWnd, 1023), SW_HIDE);
  }
}

void CMFCToolBarsCustomizeDialog::OnTabChanged(NMHDR*, LRESULT* pResult) {
  int tab = static_cast<int>(::SendMessageW(::GetDlgItem(m_hWnd, kTabs), TCM_GETCURSEL, 0, 0));
  // The tab index is mapped through m_pages, so an out-of-range index changes nothing.
  if (tab >= 0 && tab < static_cast<int>(m_pages.size())) ShowPage(m_pages[static_cast<size_t>(tab)]);
  *pResult = 0;
}

// The index after the last category stands for "All Commands". Any other out-of-range index,
// including -1 for no selection, gives null.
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
      // Each row's item data holds the command id, which OnCommandChanged reads to look up the
      // description.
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
  // With no row selected, the description stays empty.
  if (row >= 0) {
    UINT id = static_cast<UINT>(::SendMessageW(commands, LB_GETITEMDATA, row, 0));
    // The frame's message string for the id serves as the description.
    if (m_pFrame != nullptr) m_pFrame->GetMessageString(id, description);
  }
  ::SendMessageW(::GetDlgItem(m_hWnd, kDescription), WM_SETFONT, reinterpret_cast<WPARAM>(FontForText(description)), FALSE);
  ::SetDlgItemTextW(m_hWnd, kDescription, description);
}

void CMFCToolBarsCustomizeDialog::OnMenuShadows() {
  // Written to the profile at once; there is no apply step and closing the dialog does not undo
  // it.
  CMFCPopupMenu::EnableMenuShadows(::IsDlgButtonChecked(m_hWnd, kMenuShadows) == BST_CHECKED);
}

void CMFCToolBarsCustomizeDialog::OnAnimationChanged() {
  int type = static_cast<int>(::SendMessageW(::GetDlgItem(m_hWnd, kAnimations), CB_GETCURSEL, 0, 0));
  // The combo box index is the enum value, by the order of kAnimationNames.
  if (type >= 0) CMFCPopupMenu::SetAnimationType(static_cast<CMFCPopupMenu::ANIMATION_TYPE>(type));
}

// Destroys the window instead of ending a modal loop, because the dialog is modeless.
void CMFCToolBarsCustomizeDialog::OnCancel() { DestroyWindow(); }

// Once the window is destroyed the object is gone; the owner must not touch or delete it again.
void CMFCToolBarsCustomizeDialog::PostNcDestroy() { delete this; }
