/*
 * Builds the property pop-up and its pages. In OnInitDialog the pop-up picks a page class by its
 * kind, copies the starting values and the matching owner into it, creates it as a child dialog,
 * places itself beside the anchor with Place and centres the page left of the pointer strip. The
 * pop-up holds mouse capture so that clicks outside arrive as its own messages and end the dialog;
 * over the page it releases capture, and the page's leave handler hands capture back. List pages
 * fill an owner-drawn combo, notify the application and owner on a selection, then end the pop-up;
 * widget pages track hovered and checked widgets.
 */
#include "panels/PropertyPopupDlg.h"

#include <windows.h>
#include <gdiplus.h>

#include <algorithm>
#include <cwchar>

#include "app/IQndEdt_FontManager.h"
#include "app/LanguageService.h"
#include "app/QuandorApp.h"
#include "classlib/MessageMap.h"
#include "panels/PropertyWidgets.h"
#include "resources/resource.h"
#include "ui/ColorPickerDlg.h"
#include "ui/MemoryDC.h"
#include "ui/SharedHandlers.h"
#include "ui/SkinImageCache.h"
#include "ui/SkinWidget.h"

// The pop-up tells itself of a click outside (screen point packed into lParam).
#define WM_POPUP_POINT_OUTSIDE 0x702

// Entry i is the size behind item data i of the size list; FillSizes and OnComboSelChange both
// rely on exactly 21 entries.
const float kPopupFontSizes[21] = {5, 5.5f, 6.5f, 7.5f, 8, 9, 10, 10.5f, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
const COLORREF kPopupPalette[6] = {0x000000, 0x903CF0, 0x377E47, 0x3F8FF4, 0xFFC300, 0x894747};

namespace {

// Entry i is the command id of the i-th widget of the colour page, the first being the colour drop
// button's; the same order as kPopupPalette.
const int kTextColorCommands[6] = {ID_TEXT_COLOR_DROP, 33925, 33926, 33927, 33928, 33929};
const int kAnnotColorCommands[6] = {ID_ANNOT_COLOR_DROP, 33979, 33980, 33981, 33982, 33983};

// One alignment button: its command id, icon path under the skin folder, and the alignment value
// sent to the app and owner. The values equal the row positions, which lets
// CAlignPopupPage::OnInitDialog check a button by GetAt(m_nAlign).
struct AlignRow {
  int command;
  const wchar_t* icon;
  int value;
};
const AlignRow kAlignRows[4] = {
    {ID_TEXT_ALIGN_LEFT, L"TextFormat\\AlignLeft.pdf", 0},
    {ID_TEXT_ALIGN_CENTER, L"TextFormat\\AlignCenter.pdf", 1},
    {ID_TEXT_ALIGN_RIGHT, L"TextFormat\\AlignRight.pdf", 2},
    {ID_TEXT_ALIGN_JUSTIFY, L"TextFormat\\AlignJusty.pdf", 3},
};

const int kPointerWidth = 18;  // the pointer area at the pop-up's right

// A drop-down list has no edit field, so a value that is not in the list can only show as the
// combo's placeholder text.
const DWORD kListComboStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS;

// Hides the template's combo box and makes the page's own in its place, 300 pixels deeper.
BOOL CreateListCombo(CWnd* page, int templateId, int id, CMyComboBox& combo) {
  CRect r;
  if (CWnd* placeholder = page->GetDlgItem(templateId)) {
    placeholder->ShowWindow(SW_HIDE);
    placeholder->GetWindowRect(&r);
    page->ScreenToClient(&r);
  }
  // For a drop-down combo the window height includes the dropped list, so the extra 300 pixels
  // give the list its room.
  r.bottom += 300;
  if (!combo.Create(kListComboStyle, r, page, static_cast<UINT>(id))) return FALSE;
  combo.SetDroppedWidth(300);
  combo.InitSubclass();
  combo.SetBackground(nullptr, 0);
  combo.ShowWindow(SW_SHOW);
  combo.Invalidate(TRUE);
  return TRUE;
}

// A size as the list shows it: "5", "5.5".
CString SizeText(float size) {
  CString text;
  text.Format(L"%.1f", static_cast<double>(size));
  // "%.1f" ends in '0' exactly for whole sizes, e.g. 10 gives "10.0", re-formatted as "10", while
  // 10.5 stays "10.5".
  if (!text.IsEmpty() && text[text.GetLength() - 1] == L'0') text.Format(L"%d", static_cast<int>(size));
  return text;
}

}  // namespace

// ---- pages ------------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPropertyPopupPage, CDialogEx)
  ON_WM_MOUSEMOVE()
  ON_MESSAGE(WM_MOUSELEAVE, &CPropertyPopupPage::OnMouseLeave)
  ON_WM_KEYDOWN_NOESC()
  ON_WM_CTLCOLOR_PANEL(m_brush)
END_MESSAGE_MAP()

BOOL CPropertyPopupPage::DestroyWindow() {
  m_brush.DeleteObject();
  return CDialogEx::DestroyWindow();
}

// Esc reaches the focused combo first when its list is dropped, so the first Esc only closes the
// list; a focused window that reports no dropped list lets Esc end the whole pop-up.
BOOL CPropertyPopupPage::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
    HWND focus = ::GetFocus();
    bool listOpen = focus != nullptr && ::SendMessageW(focus, CB_GETDROPPEDSTATE, 0, 0) != 0;
    if (!listOpen) {
      EndPopup();
      return TRUE;
    }
  }
  return CDialogEx::PreTranslateMessage(pMsg);
}

void CPropertyPopupPage::TrackLeave() {
  // Bit 8 marks a pending TrackMouseEvent request; without it every mouse move would register
  // tracking again.
  if (m_nTracking & 8) return;
  TRACKMOUSEEVENT tme = {sizeof(tme), TME_HOVER | TME_LEAVE, m_hWnd, 1};
  if (::TrackMouseEvent(&tme)) m_nTracking |= 8;
}

void CPropertyPopupPage::ReturnMouseIfOutside() {
  // The leave notification ends the tracking request, so the bit is cleared to let the next mouse
  // move register a new one.
  m_nTracking &= ~8;
  CPoint cursor;
  ::GetCursorPos(&cursor);
  CRect page;
  GetWindowRect(&page);
  // Capture goes back to the pop-up only when no window holds it, so an open combo list that has
  // captured the mouse is not interrupted.
  if (!page.PtInRect(cursor) && m_pPopup != nullptr && m_pPopup->m_hWnd != nullptr && ::GetCapture() == nullptr)
    ::SetCapture(m_pPopup->m_hWnd);
}

void CPropertyPopupPage::OnMouseMove(UINT nFlags, CPoint point) {
  TrackLeave();
  CDialogEx::OnMouseMove(nFlags, point);
}

LRESULT CPropertyPopupPage::OnMouseLeave(WPARAM, LPARAM) {
  ReturnMouseIfOutside();
  return 0;
}

void CPropertyPopupPage::EndPopup() {
  if (m_pPopup != nullptr) m_pPopup->EndDialog(IDCANCEL);
}

BEGIN_MESSAGE_MAP(CFontPopupPage, CPropertyPopupPage)
  ON_MESSAGE(WM_MYCOMBO_SELCHANGE, &CFontPopupPage::OnComboSelChange)
END_MESSAGE_MAP()

CFontPopupPage::CFontPopupPage(int mode, CDialog* parent)
    : CPropertyPopupPage(mode == 0 ? kPopupFontFace : kPopupFontSize, parent), m_nMode(mode) {}

BOOL CFontPopupPage::OnInitDialog() {
  // The combo is built after the base initialisation because it is created as a child of the
  // already existing page window.
  CPropertyPopupPage::OnInitDialog();
  if (!CreateListCombo(this, IDC_POPUP_FONT_COMBO, m_nMode == 0 ? IDC_POPUP_FACE_LIST : IDC_POPUP_SIZE_LIST, m_combo))
    return FALSE;
  if (m_nMode == 0)
    FillFaces();
  else
    FillSizes();
  return TRUE;
}

void CFontPopupPage::FillFaces() {
  // The face chosen when the caller gave neither an index nor a text depends on the system ANSI
  // code page.
  const wchar_t* fallback = L"Arial";
  switch (::GetACP()) {
    case 932: fallback = L"MS Gothic"; break;
    case 936: fallback = L"\x5B8B\x4F53"; break;
    case 949: fallback = L"MS Mincho"; break;
    case 950: fallback = L"MingLiU"; break;
    default: break;
  }
  int fallbackAt = -1;
  IQndEdt_AppServices* services = QndGetAppServices();
  IQndEdt_FontManager* fonts = services ? services->GetFontManager() : nullptr;
  for (int i = 0; fonts != nullptr && i < fonts->GetFontCount(); ++i) {
    const LOGFONTW* font = fonts->GetFontAt(i);
    if (font == nullptr) continue;
    // The style has no CBS_SORT, so positions follow insertion order; the item data keeps the font
    // manager's index because fonts that come back null are skipped.
    int at = m_combo.AddString(font->lfFaceName);
    m_combo.SetItemData(at, static_cast<DWORD_PTR>(i));
    if (std::wcscmp(font->lfFaceName, fallback) == 0) fallbackAt = at;
  }
  if (m_combo.GetCurSel() >= 0) return;
  // An index from the caller wins; with no index and no text the code-page fallback is chosen;
  // with only a text it shows as placeholder, leaving the list unselected.
  if (m_nFaceIndex >= 0)
    m_combo.SetCurSel(m_nFaceIndex);
  else if (m_faceText.IsEmpty() && fallbackAt >= 0)
    m_combo.SetCurSel(fallbackAt);
  else if (!m_faceText.IsEmpty())
    m_combo.SetPlaceholderText(m_faceText);  // a list box has no field: the text shows while nothing is chosen
}

void CFontPopupPage::FillSizes() {
  for (int i = 0; i < 21; ++i) {
    int at = m_combo.AddString(SizeText(kPopupFontSizes[i]));
    m_combo.SetItemData(at, static_cast<DWORD_PTR>(i));
  }
  if (m_combo.GetCurSel() >= 0) return;
  if (m_nSizeIndex >= 0)
    m_combo.SetCurSel(m_nSizeIndex);
  else if (!m_sizeText.IsEmpty())
    m_combo.SetPlaceholderText(m_sizeText);
}

// The face list reports its list position; the size list maps the position back through item data
// to kPopupFontSizes, so a position of -1 stores no size and only the owner is told -1.
LRESULT CFontPopupPage::OnComboSelChange(WPARAM id, LPARAM) {
  int position = m_combo.GetCurSel();
  if (static_cast<int>(id) == IDC_POPUP_FACE_LIST) {
    if (CQuandorApp* app = QndGetApp()) app->NotifyFontFace(position);
    if (m_pOwner != nullptr) m_pOwner->SelectFontFace(position);
  } else {
    int index = position >= 0 ? static_cast<int>(m_combo.GetItemData(position)) : -1;
    // Guards the table bound; e.g. position 7 carries item data 7, size 10.5.
    if (index >= 0 && index < 21) {
      m_fSize = kPopupFontSizes[index];
      if (CQuandorApp* app = QndGetApp()) app->NotifyFontSize(m_fSize);
    }
    if (m_pOwner != nullptr) m_pOwner->SelectFontSize(position);
  }
  EndPopup();
  return 0;
}

BEGIN_MESSAGE_MAP(CLineWidthPopupPage, CPropertyPopupPage)
  ON_MESSAGE(WM_MYCOMBO_SELCHANGE, &CLineWidthPopupPage::OnComboSelChange)
END_MESSAGE_MAP()

CLineWidthPopupPage::CLineWidthPopupPage(CDialog* parent) : CPropertyPopupPage(kPopupLineWidth, parent) {}

BOOL CLineWidthPopupPage::OnInitDialog() {
  CPropertyPopupPage::OnInitDialog();
  // The template control's id is reused for the created combo, which OnComboSelChange checks
  // against.
  if (!CreateListCombo(this, IDC_POPUP_WIDTH_COMBO, IDC_POPUP_WIDTH_COMBO, m_combo)) return FALSE;
  int selected = -1;
  for (int w = 1; w <= 12; ++w) {
    CString text;
    text.Format(L"%d", w);
    int at = m_combo.AddString(text);
    m_combo.SetItemData(at, static_cast<DWORD_PTR>(w));
    // The current width is truncated before matching, so 2.5 selects "2"; a width below 1, e.g.
    // 0.5, matches none and shows as the placeholder "0.50".
    if (w == static_cast<int>(m_fWidth)) selected = at;
  }
  if (selected >= 0) {
    m_combo.SetCurSel(selected);
  } else {
    CString text;
    text.Format(L"%.2f", static_cast<double>(m_fWidth));
    m_combo.SetPlaceholderText(text);
  }
  return TRUE;
}

LRESULT CLineWidthPopupPage::OnComboSelChange(WPARAM id, LPARAM) {
  if (static_cast<int>(id) != IDC_POPUP_WIDTH_COMBO) return 0;
  int position = m_combo.GetCurSel();
  // Positions start at 0 for width 1; the owner applies position + 1.
  if (position >= 0 && m_pOwner != nullptr) m_pOwner->SetLineWidthIndex(position);
  EndPopup();
  return 0;
}

BEGIN_MESSAGE_MAP(CWidgetPopupPage, CPropertyPopupPage)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK_AS_PRESS()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_MESSAGE(WM_MOUSELEAVE, &CWidgetPopupPage::OnMouseLeave)
END_MESSAGE_MAP()

CWidgetPopupPage::~CWidgetPopupPage() { delete m_pGroup; }

BOOL CWidgetPopupPage::DestroyWindow() {
  delete m_pGroup;
  m_pGroup = nullptr;
  m_pHovered = m_pChecked = nullptr;
  return CPropertyPopupPage::DestroyWindow();
}

// The group is first laid out from the client's top-left corner, then shifted by half the spare
// room; e.g. a 200×40 client with 120×24 bounds offsets it by 40 and 8.
void CWidgetPopupPage::CentreGroup() {
  CRect client;
  GetClientRect(&client);
  m_pGroup->SetOrigin(CPoint(client.left, client.top), TRUE);
  CRect bounds = m_pGroup->GetBounds();
  m_pGroup->Offset(client.Width() / 2 - bounds.Width() / 2, client.Height() / 2 - bounds.Height() / 2);
}

void CWidgetPopupPage::OnPaint() {
  PaintSkinBuffered(this, [this](const CSkinPaint& p) {
    p.dc->FillSolidRect(&p.client, kPopupBackground);
    if (m_pGroup != nullptr) m_pGroup->DrawAll(p.graphics, p.dc, p.device);
  });
}

BOOL CWidgetPopupPage::OnEraseBkgnd(CDC*) { return TRUE; }

// A press on a widget goes only to that widget; the base handler sees presses on empty page area
// only.
void CWidgetPopupPage::OnLButtonDown(UINT nFlags, CPoint point) {
  if (CSkinWidget* w = m_pGroup ? m_pGroup->HitTest(point) : nullptr) {
    w->OnLButtonDown(point);
    return;
  }
  CPropertyPopupPage::OnLButtonDown(nFlags, point);
}

void CWidgetPopupPage::OnLButtonUp(UINT nFlags, CPoint point) {
  if (CSkinWidget* w = m_pGroup ? m_pGroup->HitTest(point) : nullptr) {
    // Exactly one widget stays checked: the previous one is unchecked before the released one is
    // checked and reported to OnWidgetChosen.
    if (m_pChecked != nullptr) m_pChecked->SetChecked(FALSE);
    w->OnLButtonUp(point);
    w->SetChecked(TRUE);
    m_pChecked = w;
    OnWidgetChosen(w);
    Invalidate(TRUE);
  }
  CPropertyPopupPage::OnLButtonUp(nFlags, point);
}

void CWidgetPopupPage::OnMouseMove(UINT nFlags, CPoint point) {
  // The base handler runs first so leave tracking is registered before hover state changes.
  CPropertyPopupPage::OnMouseMove(nFlags, point);
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  CSkinWidget* w = m_pGroup ? m_pGroup->HitTest(point) : nullptr;
  // Repainting happens only when the hovered widget changes, not on every move.
  if (w == m_pHovered) return;
  if (m_pHovered != nullptr) m_pHovered->OnMouseLeave();
  m_pHovered = w;
  if (w != nullptr) w->OnMouseEnter();
  Invalidate(TRUE);
}

LRESULT CWidgetPopupPage::OnMouseLeave(WPARAM, LPARAM) {
  ReturnMouseIfOutside();
  // The hovered widget is cleared here because no further move message arrives after the mouse has
  // left the page.
  if (m_pHovered != nullptr) m_pHovered->OnMouseLeave();
  m_pHovered = nullptr;
  Invalidate(TRUE);
  return 0;
}

int CAlignPopupPage::AlignOfCommand(int command) {
  for (const AlignRow& row : kAlignRows)
    if (row.command == command) return row.value;
  return -1;
}

BOOL CAlignPopupPage::OnInitDialog() {
  CPropertyPopupPage::OnInitDialog();
  // Each button's id is its alignment command, which OnWidgetChosen maps back with AlignOfCommand.
  auto* group = new CSegmentedWidgetGroup(this, FALSE);
  m_pGroup = group;
  group->SetSpacing(1);
  CString folder = CSkinImageCache::Instance()->GetSkinFolder();
  for (const AlignRow& row : kAlignRows) {
    auto* button = new CPropertyIconButton;
    button->SetIconSize(20, 20);
    button->SetPadding(22);
    button->Init(L"", GetLangString("Quandor", static_cast<UINT>(row.command)), CRect(0, 0, 0, 0), this, this,
                 folder + row.icon, row.command);
    group->AddWidget(button, row.command);
  }
  group->SetColors(0xFF7D00, 0xFF7D00, 0xFFFFFF);
  CentreGroup();
  // An alignment outside 0 to 3 leaves every button unchecked.
  if (m_nAlign >= 0 && m_nAlign <= 3) {
    m_pChecked = group->GetAt(m_nAlign);
    m_pChecked->SetChecked(TRUE);
  }
  return TRUE;
}

void CAlignPopupPage::OnWidgetChosen(CSkinWidget* widget) {
  int value = AlignOfCommand(widget->GetId());
  // Any command outside the table is ignored, leaving the stored alignment, app and owner
  // untouched.
  if (value < 0) return;
  m_nAlign = value;
  if (CQuandorApp* app = QndGetApp()) app->NotifyTextAlign(value);
  if (m_pOwner != nullptr) m_pOwner->SetAlignState(value);
}

BEGIN_MESSAGE_MAP(CColorPopupPage, CWidgetPopupPage)
  ON_COMMAND_RANGE(ID_TEXT_COLOR_DROP, ID_TEXT_COLOR_DROP, &CColorPopupPage::OnPaletteCommand)
  ON_COMMAND_RANGE(ID_TEXT_COLOR1, ID_TEXT_COLOR5, &CColorPopupPage::OnPaletteCommand)
  ON_COMMAND_RANGE(ID_ANNOT_COLOR_DROP, ID_ANNOT_COLOR5, &CColorPopupPage::OnPaletteCommand)
END_MESSAGE_MAP()

const int* CColorPopupPage::Commands(BOOL fill) { return fill ? kAnnotColorCommands : kTextColorCommands; }

BOOL CColorPopupPage::OnInitDialog() {
  CPropertyPopupPage::OnInitDialog();
  m_pGroup = new CSkinWidgetGroup(this, FALSE);
  m_pGroup->SetSpacing(2);
  const int* commands = Commands(m_bFill);
  for (int i = 0; i < 6; ++i) {
    CColorSwatchWidget* swatch;
    // Only the first widget is the colour drop button, and it notifies the pop-up, the page's
    // parent, rather than the page.
    if (i == 0) {
      auto* drop = new CColorDropButton;
      drop->SetNotifyWindow(GetParent());
      swatch = drop;
    } else {
      swatch = new CColorSwatchWidget;
    }
    swatch->SetColor(kPopupPalette[i]);
    swatch->SetIconSize(20, 20);
    swatch->Init(L"", GetLangString("Quandor", static_cast<UINT>(commands[i])), CRect(0, 0, 0, 0), this, this, nullptr,
                 commands[i]);
    m_pGroup->AddWidget(swatch, commands[i]);
  }
  CentreGroup();
  return TRUE;
}

void CColorPopupPage::OnPaletteCommand(UINT id) {
  auto* swatch = m_pGroup ? dynamic_cast<CColorSwatchWidget*>(m_pGroup->FindById(static_cast<int>(id))) : nullptr;
  if (swatch == nullptr) return;
  COLORREF color = swatch->GetColor();
  // An annotation owner takes precedence; its colour goes to fill or stroke by m_bFill, otherwise
  // the text owner gets the text colour.
  if (m_pAnnotOwner != nullptr) {
    if (m_bFill)
      m_pAnnotOwner->SetFillColor(color);
    else
      m_pAnnotOwner->SetStrokeColor(color);
  } else if (m_pTextOwner != nullptr) {
    m_pTextOwner->SetTextColor(color);
  }
}

// ---- the pop-up ------------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPropertyPopupDlg, CDialogEx)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK_AS_PRESS()
  ON_WM_RBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_KEYDOWN()
  ON_MESSAGE(WM_COLORPICKER_OUTSIDECLICK, &CPropertyPopupDlg::OnOutsideClick)
  ON_MESSAGE(WM_POPUP_POINT_OUTSIDE, &CPropertyPopupDlg::OnPointOutside)
END_MESSAGE_MAP()

CPropertyPopupDlg::CPropertyPopupDlg(CWnd* parent, const RECT& anchor) : CDialogEx(IDD_PROPERTY_POPUP, parent), m_anchor(anchor) {}

CPropertyPopupDlg::~CPropertyPopupDlg() { delete m_pPage; }

CRect CPropertyPopupDlg::Place(const CRect& window, const CRect& a, const CRect& s) {
  CRect w = window;
  // First centres W on A; each edge that then leaves S moves W fully to the far side of that
  // anchor edge rather than just inside S. E.g. a 200×100 window centred on anchor
  // (500,300)-(520,320) gets bottom 360; with screen bottom 330 it shifts by min(300,330)-360 =
  // -60, ending just above the anchor.
  w.OffsetRect(a.left + a.Width() / 2 - (w.left + w.Width() / 2), a.top + a.Height() / 2 - (w.top + w.Height() / 2));
  if (w.bottom > s.bottom) w.OffsetRect(0, std::min(a.top, s.bottom) - w.bottom);
  if (w.right > s.right) w.OffsetRect(std::min(a.left, s.right) - w.right, 0);
  if (w.top < s.top) w.OffsetRect(0, std::max(a.bottom, s.top) - w.top);
  if (w.left < s.left) w.OffsetRect(std::max(a.right, s.left) - w.left, 0);
  return w;
}

BOOL CPropertyPopupDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  switch (m_nKind) {
    case kPopupFontFace:
    case kPopupFontSize: {
      // Mode 0 is the face list and mode 1 the size list; owners are passed only when the owner
      // kind set by SetOwner matches the page.
      auto* page = new CFontPopupPage(m_nKind == kPopupFontFace ? 0 : 1, this);
      page->m_nFaceIndex = m_nFaceIndex;
      page->m_faceText = m_faceText;
      page->m_nSizeIndex = m_nSizeIndex;
      page->m_sizeText = m_sizeText;
      if (m_nOwnerKind == 0) page->m_pOwner = m_pTextOwner;
      m_pPage = page;
      break;
    }
    case kPopupAlign: {
      auto* page = new CAlignPopupPage(this);
      page->m_nAlign = m_nAlign;
      if (m_nOwnerKind == 0) page->m_pOwner = m_pTextOwner;
      m_pPage = page;
      break;
    }
    case kPopupColor: {
      auto* page = new CColorPopupPage(this);
      page->m_color = m_color;
      if (m_nOwnerKind == 0) page->m_pTextOwner = m_pTextOwner;
      if (m_nOwnerKind == 1) {
        page->m_pAnnotOwner = m_pAnnotOwner;
        page->m_bFill = m_bFill;
      }
      m_pPage = page;
      break;
    }
    case kPopupLineWidth: {
      auto* page = new CLineWidthPopupPage(this);
      page->m_pOwner = m_pAnnotOwner;
      page->m_fWidth = m_fLineWidth;
      m_pPage = page;
      break;
    }
    default: break;
  }
  if (m_pPage != nullptr) {
    // A page that fails to create is deleted so the rest of the method and the mouse handlers see
    // no page.
    if (m_pPage->Create(m_pPage->GetTemplateId(), this))
      m_pPage->ShowWindow(SW_SHOW);
    else {
      delete m_pPage;
      m_pPage = nullptr;
    }
  }
  CRect window, screen;
  GetWindowRect(&window);
  ::GetClientRect(::GetDesktopWindow(), &screen);
  window = Place(window, m_anchor, screen);
  MoveWindow(&window, TRUE);
  ::SetCapture(m_hWnd);
  if (m_pPage != nullptr) {
    CRect client, page;
    GetClientRect(&client);
    m_pPage->GetWindowRect(&page);
    // The page is centred in the client width left of the pointer strip.
    int left = client.left + ((client.Width() - kPointerWidth) - page.Width()) / 2;
    int top = client.top + (client.Height() - page.Height()) / 2;
    m_pPage->MoveWindow(left, top, page.Width(), page.Height(), TRUE);
  }
  // The keys go to the page's list, or to the pop-up (Esc closes it).
  CWnd* focus = this;
  if (auto* font = dynamic_cast<CFontPopupPage*>(m_pPage)) focus = &font->GetCombo();
  if (auto* width = dynamic_cast<CLineWidthPopupPage*>(m_pPage)) focus = &width->GetCombo();
  if (focus->m_hWnd != nullptr) ::SetFocus(focus->m_hWnd);
  // FALSE tells the dialog framework that focus was already set here, so it keeps the list or
  // pop-up focus.
  return FALSE;
}

void CPropertyPopupDlg::OnSize(UINT nType, int cx, int cy) {
  CDialogEx::OnSize(nType, cx, cy);
  CRect client;
  GetClientRect(&client);
  CRect r = client;
  r.right -= kPointerWidth;
  int mid = r.top + r.Height() / 2;
  // The window shape is the rounded body, without the pointer strip, joined with a pointed path
  // drawn from the body's right edge to a small arc tip near the client's right edge.
  HRGN body = ::CreateRoundRectRgn(r.left, r.top, r.right, r.bottom, 21, 21);
  HDC dc = ::CreateCompatibleDC(nullptr);
  ::BeginPath(dc);
  ::MoveToEx(dc, r.right - 1, mid + 8, nullptr);
  ::LineTo(dc, client.right - 1 - 4, mid + 4);
  ::SetArcDirection(dc, AD_COUNTERCLOCKWISE);
  ::ArcTo(dc, client.right - 9, mid - 4, client.right - 1, mid + 4, client.right - 5, mid + 4, client.right - 5, mid - 4);
  ::LineTo(dc, r.right - 1, mid - 8);
  ::CloseFigure(dc);
  ::EndPath(dc);
  // A memory DC is used only to record the path; the region it yields outlives the DC.
  HRGN pointer = ::PathToRegion(dc);
  ::DeleteDC(dc);
  if (pointer != nullptr) {
    ::CombineRgn(body, body, pointer, RGN_OR);
    ::DeleteObject(pointer);
  }
  ::SetWindowRgn(m_hWnd, body, TRUE);  // the window owns the region now
}

void CPropertyPopupDlg::OnPaint() {
  PaintSkinBuffered(
      this,
      [](const CSkinPaint& p) {
        const CRect& c = p.client;
        p.dc->FillSolidRect(&c, kPopupBackground);
        // The frame stops 19 pixels short of the right, inside the 18-pixel pointer strip, so the
        // pointer lines can start at its edge.
        CRect f(c.left, c.top, c.right - 19, c.bottom - 1);
        Gdiplus::Pen pen(Gdiplus::Color(255, 151, 151, 151), 1.0f);
        // A rounded frame whose corner is a twelfth of the shorter side.
        float w = static_cast<float>(f.Width() - 1), h = static_cast<float>(f.Height() - 1);
        // E.g. a 200×100 frame gives w=199, h=99 and arc diameter 99/12×2 = 16.5.
        float d = std::min(w, h) / 12.0f * 2.0f;
        Gdiplus::GraphicsPath frame;
        float x = static_cast<float>(f.left), y = static_cast<float>(f.top);
        frame.AddArc(x, y, d, d, 180.0f, 90.0f);
        frame.AddArc(x + w - d, y, d, d, 270.0f, 90.0f);
        frame.AddArc(x + w - d, y + h - d, d, d, 0.0f, 90.0f);
        frame.AddArc(x, y + h - d, d, d, 90.0f, 90.0f);
        frame.CloseFigure();
        p.graphics->DrawPath(&pen, &frame);
        int mid = f.top + f.Height() / 2;
        CRect ptr(f.right - 2, mid - 8, c.right - 2, mid + 8);
        Gdiplus::GraphicsPath pointer;
        pointer.AddLine(ptr.left + 1, ptr.top, ptr.right + 2, mid + 1);
        pointer.AddLine(ptr.right + 2, mid + 1, ptr.left + 1, ptr.bottom + 2);
        p.graphics->DrawPath(&pen, &pointer);
      },
      [this](HDC dc) {
        CRect c;
        GetClientRect(&c);
        CRect f(c.left, c.top, c.right - 19, c.bottom - 1);
        int mid = f.top + f.Height() / 2;
        // Paints over the frame's right edge where the pointer joins, from mid-8 to mid+10, so the
        // body and pointer read as one outline.
        HPEN pen = ::CreatePen(PS_SOLID, 1, kPopupBackground);
        HGDIOBJ old = ::SelectObject(dc, pen);
        ::MoveToEx(dc, f.right - 1, mid - 8, nullptr);
        ::LineTo(dc, f.right - 1, mid + 8 + 2);
        ::SelectObject(dc, old);
        ::DeleteObject(pen);
      });
}

bool CPropertyPopupDlg::IsOutsideWindow(CPoint client) const {
  // Under capture, messages carry client coordinates even when the cursor is outside, so the point
  // is tested against the window rectangle in screen coordinates.
  CPoint screen = client;
  ClientToScreen(&screen);
  CRect window;
  GetWindowRect(&window);
  return !window.PtInRect(screen);
}

void CPropertyPopupDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  if (IsOutsideWindow(point)) {
    EndDialog(IDCANCEL);
    return;
  }
  CDialogEx::OnLButtonDown(nFlags, point);
}

void CPropertyPopupDlg::OnRButtonDown(UINT nFlags, CPoint point) {
  if (IsOutsideWindow(point)) {
    EndDialog(IDCANCEL);
    return;
  }
  CDialogEx::OnRButtonDown(nFlags, point);
}

void CPropertyPopupDlg::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_ESCAPE) {
    EndDialog(IDCANCEL);
    return;
  }
  CDialogEx::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CPropertyPopupDlg::OnMouseMove(UINT nFlags, CPoint point) {
  // Capture lost to another window is taken back on the next move; otherwise a move over the page
  // releases it so the page gets its own mouse messages.
  if (::GetCapture() != m_hWnd) {
    ::SetCapture(m_hWnd);
  } else if (m_pPage != nullptr) {
    CRect page;
    m_pPage->GetWindowRect(&page);
    ScreenToClient(&page);
    if (page.PtInRect(point)) {
      // The page takes the mouse itself while it is over it.
      ::ReleaseCapture();
      CDialogEx::OnMouseMove(nFlags, point);
      return;
    }
  }
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  CRect client;
  GetClientRect(&client);
  // Moves outside the client area are not passed on while the pop-up holds capture.
  if (client.PtInRect(point)) CDialogEx::OnMouseMove(nFlags, point);
}

LRESULT CPropertyPopupDlg::OnOutsideClick(WPARAM x, LPARAM y) {
  // The point arrives as screen x and y in the two message parameters.
  CPoint p(static_cast<int>(x), static_cast<int>(y));
  ScreenToClient(&p);
  CRect client;
  GetClientRect(&client);
  if (!client.PtInRect(p)) EndDialog(IDCANCEL);
  return 0;
}

LRESULT CPropertyPopupDlg::OnPointOutside(WPARAM, LPARAM point) {
  // Casting to short keeps negative screen coordinates, e.g. on a monitor left of the primary one.
  CPoint p(static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point)));
  ScreenToClient(&p);
  CRect client;
  GetClientRect(&client);
  if (!client.PtInRect(p)) EndDialog(IDCANCEL);
  return 0;
}

BOOL CPropertyPopupDlg::DestroyWindow() {
  // Capture is released before the window goes, so no other window is left without mouse input.
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  if (m_pPage != nullptr) {
    // The page is destroyed and deleted here and the pointer nulled, so the destructor's delete
    // does nothing afterwards.
    if (m_pPage->m_hWnd != nullptr) m_pPage->DestroyWindow();
    delete m_pPage;
    m_pPage = nullptr;
  }
  return CDialogEx::DestroyWindow();
}
