/*
 * Runs the text page of the task panel. Expanded, the page shows a sample preview, face and size
 * lists, style toggles, alignment segments and colour swatches; collapsed, it shows a column of
 * four pop-up buttons. User choices reach the application through CQuandorApp's Notify calls,
 * while SetTextFormat and the display helpers it calls load the selection's attributes into the
 * controls without notifying. Hovering a widget or list item changes only the preview fields,
 * which OnDraw uses for the sample and ResetPreview clears. The handlers use the groups and lists
 * that OnCreate builds.
 */
#include "panels/TextFormatView.h"

#include <windows.h>
#include <gdiplus.h>

#include <cmath>
#include <cstdio>
#include <cwchar>

#include "app/IQndEdt_AppServices.h"
#include "app/IQndEdt_FontManager.h"
#include "app/LanguageService.h"
#include "app/QuandorApp.h"
#include "classlib/MessageMap.h"
#include "document/PDFView.h"
#include "document/QuandorDoc.h"
#include "document/UndoManager.h"
#include "ui/UIFont.h"
#include "panels/PropertyWidgets.h"
#include "panels/RightPanelView.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "ui/MemoryDC.h"
#include "ui/MyComboBox.h"
#include "ui/SkinImageCache.h"

namespace {

// One widget of a row: the command it sends, which is also its id and the id of its tooltip
// string, and its icon path under the skin folder (null for a colour swatch).
struct WidgetRow {
  int command;
  const wchar_t* icon;
};

// The collapsed column; its last entry has no icon and becomes a black 32-wide swatch.
const WidgetRow kCompact[] = {{ID_TEXTFMT_POPUP_FONT, L"TextFormat\\ThumbFont.pdf"},
                              {ID_TEXTFMT_POPUP_SIZE, L"TextFormat\\ThumbFontsize.pdf"},
                              {ID_TEXTFMT_POPUP_ALIGN, L"TextFormat\\ThumbAlign.pdf"},
                              {ID_TEXTFMT_POPUP_COLOR, nullptr}};
const WidgetRow kStyles[] = {{ID_TEXTFMT_BOLD, L"TextFormat\\Bold.pdf"},
                             {ID_TEXTFMT_ITALIC, L"TextFormat\\Italic.pdf"},
                             {ID_TEXTFMT_UNDERLINE, L"TextFormat\\Underline.pdf"},
                             {ID_TEXTFMT_STRIKEOUT, L"TextFormat\\Strikeout.pdf"},
                             {ID_TEXTFMT_SUPERSCRIPT, L"TextFormat\\SupperScript.pdf"},
                             {ID_TEXTFMT_SUBSCRIPT, L"TextFormat\\SubScript.pdf"}};
const WidgetRow kAligns[] = {{ID_TEXTFMT_ALIGN_LEFT, L"TextFormat\\AlignLeft.pdf"},
                             {ID_TEXTFMT_ALIGN_CENTER, L"TextFormat\\AlignCenter.pdf"},
                             {ID_TEXTFMT_ALIGN_RIGHT, L"TextFormat\\AlignRight.pdf"},
                             {ID_TEXTFMT_JUSTIFY, L"TextFormat\\AlignJusty.pdf"}};
// Command ids of the colour row: first the current-colour swatch, then five palette swatches.
// kPalette gives their starting colours in the same order.
const int kColorIds[] = {ID_TEXTFMT_COLOR, 33925, 33926, 33927, 33928, 33929};
// These are COLORREF values, with red in the low byte and blue in the third.
const COLORREF kPalette[] = {0x000000, 0x903CF0, 0x377E47, 0x3F8FF4, 0xFFC300, 0x894747};

// Reorders a COLORREF into opaque ARGB; 0x0000FF (red) becomes 0xFFFF0000.
unsigned int ToArgb(COLORREF c) { return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// A colour disc; the first of the colour row is wider and shows the current colour.
class CTextColorSwatch : public CSkinWidget {
 public:
  CTextColorSwatch(COLORREF color, int width) : m_color(color), m_width(width) {}
  void SetColor(COLORREF color) { m_color = color; }
  COLORREF GetColor() const { return m_color; }
  // Every swatch is 32 high. Its width comes from the constructor: 62 for the current colour and
  // 32 for the others.
  void Measure(int* w, int* h, BOOL) override {
    *w = m_width;
    *h = 32;
  }
  void Draw(Gdiplus::Graphics* g, CDC*, IQndCore_WindowsDevice*) override {
    if (!IsVisible()) return;
    CRect r = GetRect();
    // Discs are 24 across in a swatch wider than 32 and 20 across otherwise, centred; in a 32 by
    // 32 rectangle at (0, 0), a 20 disc starts at (6, 6).
    int d = m_width > 32 ? 24 : 20;
    Gdiplus::SolidBrush brush(Gdiplus::Color(255, GetRValue(m_color), GetGValue(m_color), GetBValue(m_color)));
    int x = r.left + (r.Width() - d) / 2, y = r.top + (r.Height() - d) / 2;
    g->FillEllipse(&brush, x, y, d, d);
    // The rounded frame marks both hover and the checked swatch.
    if (IsHover() || IsChecked()) PaintRoundedFrame(g, r, Gdiplus::Color(255, 198, 198, 198), FALSE);
  }

 private:
  COLORREF m_color;
  int m_width;
};

}  // namespace

// Preset sizes in ascending order. NextSize and PreviousSize rely on that order, and the size
// list's item data holds indices into this array.
const float CQndEdt_TextFormatView::kSizes[kSizeCount] = {5,  5.5f, 6.5f, 7.5f, 8,  9,  10, 10.5f, 11, 12, 14,
                                                          16, 18,   20,   22,   24, 26, 28, 36,    48, 72};

IMPLEMENT_DYNCREATE(CQndEdt_TextFormatView, CView)

BEGIN_MESSAGE_MAP(CQndEdt_TextFormatView, CView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK_AS_PRESS()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_MESSAGE(WM_MOUSELEAVE, &CQndEdt_TextFormatView::OnMouseLeave)
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_MOUSEWHEEL()
  ON_WM_VSCROLL()
  ON_WM_KEYDOWN()
  ON_MESSAGE(WM_MYCOMBO_HOTITEM, &CQndEdt_TextFormatView::OnComboHotItem)
  ON_MESSAGE(WM_MYCOMBO_SELCHANGE, &CQndEdt_TextFormatView::OnComboSelChange)
  ON_COMMAND(ID_EDIT_UNDO, &CQndEdt_TextFormatView::OnUndo)
  ON_COMMAND(ID_EDIT_REDO, &CQndEdt_TextFormatView::OnRedo)
  ON_COMMAND(ID_TEXTFMT_SIZE_UP, &CQndEdt_TextFormatView::OnSizeUp)
  ON_COMMAND(ID_TEXTFMT_SIZE_DOWN, &CQndEdt_TextFormatView::OnSizeDown)
  ON_COMMAND_RANGE(ID_TEXTFMT_BOLD, ID_TEXTFMT_ITALIC, &CQndEdt_TextFormatView::OnStyle)
  ON_COMMAND_RANGE(ID_TEXTFMT_UNDERLINE, ID_TEXTFMT_SUBSCRIPT, &CQndEdt_TextFormatView::OnStyle)
  ON_COMMAND_RANGE(ID_TEXTFMT_ALIGN_LEFT, ID_TEXTFMT_JUSTIFY, &CQndEdt_TextFormatView::OnAlign)
  ON_COMMAND_RANGE(ID_TEXTFMT_COLOR, ID_TEXTFMT_COLOR, &CQndEdt_TextFormatView::OnColor)
  ON_COMMAND_RANGE(ID_TEXTFMT_COLOR1, ID_TEXTFMT_COLOR5, &CQndEdt_TextFormatView::OnColor)
  ON_COMMAND_RANGE(ID_TEXTFMT_CHAR_SPACE, ID_TEXTFMT_LINE_SPACE, &CQndEdt_TextFormatView::OnNothing)
  ON_COMMAND_RANGE(ID_TEXTFMT_POPUP_FONT, ID_TEXTFMT_POPUP_COLOR, &CQndEdt_TextFormatView::OnPopup)
END_MESSAGE_MAP()

CQndEdt_TextFormatView::CQndEdt_TextFormatView() = default;

CQndEdt_TextFormatView::~CQndEdt_TextFormatView() {
  // The widget groups and both lists are deleted with the view object.
  delete m_pCompact;
  delete m_pStyles;
  delete m_pAligns;
  delete m_pColors;
  delete m_pFaces;
  delete m_pSizes;
}

// ---- sizes ---------------------------------------------------------------------------------------------

CString CQndEdt_TextFormatView::FormatSize(float size) {
  wchar_t text[32];
  swprintf(text, 32, L"%.1f", size);
  size_t n = wcslen(text);
  // A zero after the decimal point is dropped by reprinting as an integer: 10.5 gives "10.5", 12
  // gives "12.0" and then "12".
  if (n > 0 && text[n - 1] == L'0') swprintf(text, 32, L"%d", static_cast<int>(size));
  return text;
}

float CQndEdt_TextFormatView::ParseTypedSize(const CString& text) {
  wchar_t* end = nullptr;
  // wcstof skips leading blanks, and the loop below skips trailing spaces and tabs; any other
  // trailing character rejects the text.
  float size = std::wcstof(text.GetString(), &end);
  while (end != nullptr && (*end == L' ' || *end == L'\t')) ++end;
  // Returns 0 for empty, non-numeric, partly numeric or out-of-range text (kMinTypedSize to
  // kMaxTypedSize); "12 " gives 12 and "12pt" gives 0. NaN fails the range test as well.
  if (end == text.GetString() || end == nullptr || *end != 0 || !(size >= kMinTypedSize && size <= kMaxTypedSize)) return 0;
  return size;
}

float CQndEdt_TextFormatView::NextSize(float size) {
  // A size at or above 72, the largest preset, stays as it is.
  if (size >= 72.0f) return size;
  for (int i = 0; i < kSizeCount; ++i) {
    // An exact preset moves to the next one, and a size between presets snaps up: 9 gives 10, and
    // 9.3 also gives 10. A size below 5 gives 5.
    if (size == kSizes[i]) return i + 1 < kSizeCount ? kSizes[i + 1] : size;
    if (kSizes[i] > size) return kSizes[i];
  }
  return size;
}

float CQndEdt_TextFormatView::PreviousSize(float size) {
  for (int i = kSizeCount - 1; i >= 0; --i) {
    // The search walks downward: 10 gives 9, 9.3 gives 9, and 5 or anything below stays as it is.
    if (size == kSizes[i]) return i >= 1 ? kSizes[i - 1] : size;
    // Between two entries (or above the last): the largest entry below.
    if (kSizes[i] < size) return kSizes[i];
  }
  return size;
}

// ---- creation ------------------------------------------------------------------------------------------

int CQndEdt_TextFormatView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  m_tooltip.Create(this);
  m_tooltip.Activate(TRUE);
  m_strSample = GetLangString("Quandor", IDS_TEXTFMT_SAMPLE);
  NONCLIENTMETRICSW metrics;
  // Both fonts come from the UI message font, at normal (400) and bold (700) weight.
  FillUIFontLogFont(&metrics);
  LOGFONTW lf = metrics.lfMessageFont;
  lf.lfWeight = 400;
  m_sampleFont.CreateFontIndirect(&lf);
  lf.lfWeight = 700;
  m_captionFont.CreateFontIndirect(&lf);
  CString folder = CSkinImageCache::Instance()->GetSkinFolder();

  m_pCompact = new CSkinWidgetGroup(this, TRUE);
  m_pCompact->SetSpacing(12);
  for (const WidgetRow& row : kCompact) {
    // Rows with an icon become plain widgets; the colour row becomes a swatch 32 wide, starting
    // black.
    CSkinWidget* w = row.icon ? new CSkinWidget : new CTextColorSwatch(0, 32);
    w->SetCheckedFrozen(TRUE);
    w->SetIconSize(24, 24);
    w->Init(L"", GetLangString("Quandor", row.command), CRect(0, 0, 0, 0), this, this,
            row.icon ? static_cast<LPCWSTR>(folder + row.icon) : L"", row.command);
    m_pCompact->AddWidget(w, row.command);
  }

  // Both lists are editable, owner-drawn drop-downs that keep their strings. Ids 1111 (faces) and
  // 1112 (sizes) are how OnComboHotItem and OnComboSelChange tell them apart.
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS;
  m_pFaces = new CMyComboBox;
  // A failed list creation fails the view with -1; the destructor still deletes whatever was built
  // up to then.
  if (!m_pFaces->Create(style, CRect(0, 0, 0, 0), this, 1111)) return -1;
  m_pFaces->SetDroppedWidth(300);
  m_pFaces->InitSubclass();
  m_pFaces->ShowWindow(SW_SHOW);
  m_pFaces->SetBackground(nullptr, 0);
  m_pSizes = new CMyComboBox;
  if (!m_pSizes->Create(style, CRect(0, 0, 0, 0), this, 1112)) return -1;
  m_pSizes->InitSubclass();
  m_pSizes->ShowWindow(SW_SHOW);
  m_pSizes->SetBackground(nullptr, 0);
  // Sizes are filled now; faces are filled later by FillFontFaces, on first draw or first use.
  FillFontSizes();

  m_pStyles = new CSkinWidgetGroup(this, FALSE);
  m_pStyles->SetSpacing(16);
  for (const WidgetRow& row : kStyles) {
    auto* w = new CSkinWidget;
    w->SetIconSize(24, 24);
    w->SetPadding(2);
    w->Init(L"", GetLangString("Quandor", row.command), CRect(0, 0, 0, 0), this, this, folder + row.icon, row.command);
    m_pStyles->AddWidget(w, row.command);
  }
  m_pAligns = new CSegmentedWidgetGroup(this, FALSE);
  m_pAligns->SetSpacing(2);
  for (const WidgetRow& row : kAligns) {
    auto* w = new CSkinWidget;
    w->SetIconSize(20, 20);
    w->SetPadding(22);
    w->Init(L"", GetLangString("Quandor", row.command), CRect(0, 0, 0, 0), this, this, folder + row.icon, row.command);
    m_pAligns->AddWidget(w, row.command);
  }
  // The three colours are for the checked segment, the hovered segment and the frame.
  m_pAligns->SetColors(0xFFA529, 0xEFEBE7, 0xEEEEEE);
  m_pColors = new CSkinWidgetGroup(this, FALSE);
  m_pColors->SetSpacing(2);
  for (int i = 0; i < 6; ++i) {
    // Index 0 is the 62-wide current-colour swatch; the other five are 32 wide.
    auto* w = new CTextColorSwatch(kPalette[i], i == 0 ? 62 : 32);
    w->Init(L"", GetLangString("Quandor", kColorIds[i]), CRect(0, 0, 0, 0), this, this, L"", kColorIds[i]);
    m_pColors->AddWidget(w, kColorIds[i]);
  }
  // Starts the preview from m_crColor with no hover state.
  ResetPreview();
  return 0;
}

void CQndEdt_TextFormatView::OnDestroy() {
  m_sampleFont.DeleteObject();
  m_captionFont.DeleteObject();
  if (m_tooltip.m_hWnd != nullptr) m_tooltip.DestroyWindow();
  CView::OnDestroy();
}

// The default face is selected but not broadcast: a new view must not change the text selected in
// another document. The editor starts from its own attributes and reports them here.
void CQndEdt_TextFormatView::FillFontFaces() {
  // This runs once. m_bFacesFilled is set before the font manager is checked, so a missing manager
  // leaves the list empty for the life of the view.
  if (m_bFacesFilled || m_pFaces == nullptr) return;
  m_bFacesFilled = true;
  CString face;
  // The preferred face depends on the ANSI code page; any other page gets Arial.
  switch (::GetACP()) {
    case 932: face = L"MS Gothic"; break;
    case 936: face = L"SimSun"; break;
    case 949: face = L"MS Mincho"; break;
    case 950: face = L"MingLiU"; break;
    default: face = L"Arial"; break;
  }
  IQndEdt_AppServices* hub = QndGetAppServices();
  IQndEdt_FontManager* fonts = hub ? hub->GetFontManager() : nullptr;
  if (fonts == nullptr) return;
  int index = fonts->FindFont(face);
  // When the font manager knows the face, its stored name replaces it, so the comparison below
  // matches that record exactly.
  if (index >= 0) face = fonts->GetFontAt(index)->lfFaceName;
  for (int i = 0; i < fonts->GetFontCount(); ++i) {
    const LOGFONTW* record = fonts->GetFontAt(i);
    int item = m_pFaces->AddString(record->lfFaceName);
    // Item data holds the font manager's index, which OnDraw, OnComboSelChange and SetTextFormat
    // read back.
    m_pFaces->SetItemData(item, static_cast<DWORD_PTR>(i));
    if (face == record->lfFaceName) m_pFaces->SetCurSel(item);
  }
}

void CQndEdt_TextFormatView::FillFontSizes() {
  for (int i = 0; i < kSizeCount; ++i) {
    int item = m_pSizes->AddString(FormatSize(kSizes[i]));
    m_pSizes->SetItemData(item, static_cast<DWORD_PTR>(i));
    // The preset equal to m_fSize is selected; if none matches, the list keeps no selection.
    if (kSizes[i] == m_fSize) m_pSizes->SetCurSel(item);
  }
}

// ---- layout and drawing --------------------------------------------------------------------------------

bool CQndEdt_TextFormatView::IsCollapsed() const {
  CWnd* parent = GetParent();
  // The view counts as collapsed only when its parent is the right panel and that panel reports
  // not expanded; under any other parent the full layout is used.
  return parent != nullptr && parent->IsKindOf(RUNTIME_CLASS(CQndEdt_RightPanelView)) &&
         !static_cast<CQndEdt_RightPanelView*>(parent)->IsExpanded();
}

void CQndEdt_TextFormatView::Layout() {
  CRect c;
  GetClientRect(&c);
  int x0 = c.left + 4;
  // When collapsed, only the compact column is placed, and the full-layout rectangles keep their
  // last values.
  if (IsCollapsed()) {
    m_pCompact->SetOrigin(CPoint(4, 0), TRUE);
    return;
  }
  // The full layout stacks downward, each block placed from the one above it. With the client top
  // at 0, the sample covers 0 to 60, the font caption 100 to 120, the lists 140 to 160, and the
  // styles start at 200.
  m_rcSample = CRect(c.left, c.top, c.right, c.top + 60);
  m_rcFontCaption = CRect(x0, m_rcSample.bottom + 40, c.right, m_rcSample.bottom + 60);
  m_rcLists = CRect(x0, m_rcFontCaption.bottom + 20, c.right, m_rcFontCaption.bottom + 40);
  m_pStyles->SetOrigin(CPoint(x0, m_rcLists.bottom + 40), TRUE);
  // The alignment row is placed from the styles' bounds, so the styles must be placed first; the
  // colour caption likewise follows the alignment row.
  m_pAligns->SetOrigin(CPoint(x0, m_pStyles->GetBounds().bottom + 40), TRUE);
  m_rcColorCaption = CRect(x0, m_pAligns->GetBounds().bottom + 40, c.right, m_pAligns->GetBounds().bottom + 60);
  m_pColors->SetOrigin(CPoint(x0, m_rcColorCaption.bottom + 20), TRUE);
}

void CQndEdt_TextFormatView::AddTooltips(CSkinWidgetGroup* group) {
  // Without the tooltip window nothing is added. Each widget's tool is removed and added again so
  // it tracks the widget's new rectangle.
  if (m_tooltip.m_hWnd == nullptr) return;
  for (int i = 0; i < group->GetCount(); ++i) {
    CSkinWidget* w = group->GetAt(i);
    CRect r = w->GetRect();
    m_tooltip.DelTool(this, w->GetId());
    m_tooltip.AddTool(this, w->GetTooltip(), &r, w->GetId());
  }
}

void CQndEdt_TextFormatView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  if (cx == 0 || cy == 0 || m_pCompact == nullptr) return;
  Layout();
  bool collapsed = IsCollapsed();
  m_pCompact->Show(collapsed);
  m_pStyles->Show(!collapsed);
  m_pAligns->Show(!collapsed);
  m_pColors->Show(!collapsed);
  m_pFaces->ShowWindow(collapsed ? SW_HIDE : SW_SHOW);
  m_pSizes->ShowWindow(collapsed ? SW_HIDE : SW_SHOW);
  // The compact column gets tooltips in both layouts; the style and alignment rows get them only
  // when expanded.
  AddTooltips(m_pCompact);
  if (collapsed) return;
  CRect s = m_pStyles->GetBounds(), a = m_pAligns->GetBounds();
  // The face list ends a third of the styles row's width before that row's right edge. The size
  // list starts 16 pixels later and ends at the alignment row's right edge. With styles from 4 to
  // 244, split is 164 and sizes start at 180.
  int split = s.right - s.Width() / 3;
  // For a drop-down, the 550-pixel height includes the list that drops down.
  m_pFaces->MoveWindow(CRect(m_rcLists.left, m_rcLists.top, split, m_rcLists.top + 550), TRUE);
  m_pSizes->MoveWindow(CRect(split + 16, m_rcLists.top, a.right, m_rcLists.top + 550), TRUE);
  AddTooltips(m_pStyles);
  AddTooltips(m_pAligns);
}

// Background erasing is skipped because OnDraw fills the whole client area through the memory DC.
BOOL CQndEdt_TextFormatView::OnEraseBkgnd(CDC*) { return TRUE; }

void CQndEdt_TextFormatView::OnDraw(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  CMemoryDC memory(pDC->GetSafeHdc(), client.Width(), client.Height());
  ::FillRect(memory, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::SetBkMode(memory, TRANSPARENT);
  IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice();
  if (device != nullptr) device->Attach(memory, 0, 0, 2);
  // Faces are filled lazily, so the first draw populates the list.
  FillFontFaces();
  bool collapsed = IsCollapsed();
  if (!collapsed && !m_rcSample.IsRectEmpty()) {
    // The sample uses the hovered face if there is one, else the selected item's font index.
    int face = m_nPreviewFace;
    if (face < 0 && m_pFaces->GetCurSel() >= 0) face = static_cast<int>(m_pFaces->GetItemData(m_pFaces->GetCurSel()));
    float size = 0;
    int sel = m_pSizes->GetCurSel();
    // With a hover preview active and a preset selected, the size is that preset. Otherwise it is
    // read from the field's text, which _wtof turns into 0 when it is not a number.
    if (m_nPreviewSize >= 0 && sel >= 0 && m_pSizes->GetItemData(sel) < kSizeCount) {
      size = kSizes[m_pSizes->GetItemData(sel)];
    } else {
      CString text;
      m_pSizes->GetWindowText(text);
      size = static_cast<float>(_wtof(text));
    }
    // Points are converted to pixels: 12 points at 96 dpi gives 16. An unknown size uses 12
    // pixels.
    int height = size > 0 ? static_cast<int>(size / 72 * ::GetDeviceCaps(memory, LOGPIXELSY) + 0.5f) : 12;
    IQndEdt_AppServices* hub = QndGetAppServices();
    IQndEdt_FontManager* fonts = hub ? hub->GetFontManager() : nullptr;
    if (fonts != nullptr && face >= 0 && face < fonts->GetFontCount()) {
      LOGFONTW lf = *fonts->GetFontAt(face);
      // A negative LOGFONT height asks for the character height rather than the cell height.
      lf.lfHeight = -height;
      lf.lfWidth = 0;
      // Style flags come only from the preview fields, which are set while the matching toggle is
      // hovered.
      lf.lfItalic = static_cast<BYTE>(m_bPreviewItalic);
      lf.lfUnderline = static_cast<BYTE>(m_bPreviewUnderline);
      lf.lfStrikeOut = static_cast<BYTE>(m_bPreviewStrikeout);
      lf.lfWeight = m_bPreviewBold ? 700 : 400;
      HFONT font = ::CreateFontIndirectW(&lf);
      HGDIOBJ old = ::SelectObject(memory, font);
      ::SetTextColor(memory, m_crPreview);
      CRect r = m_rcSample;
      ::DrawTextW(memory, m_strSample, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      ::SelectObject(memory, old);
      ::DeleteObject(font);
    }
  }
  {
    Gdiplus::Graphics graphics(static_cast<HDC>(memory));
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    CDC dc;
    dc.Attach(memory);
    if (collapsed) {
      // Only the groups of the current layout are drawn, matching what OnSize showed.
      m_pCompact->DrawAll(&graphics, &dc, device);
    } else {
      m_pStyles->DrawAll(&graphics, &dc, device);
      m_pAligns->DrawAll(&graphics, &dc, device);
      m_pColors->DrawAll(&graphics, &dc, device);
    }
    dc.Detach();
  }
  if (!collapsed) {
    // Captions are drawn black in the bold caption font, into the rectangles Layout set.
    HGDIOBJ old = ::SelectObject(memory, m_captionFont.GetSafeHandle());
    ::SetTextColor(memory, 0);
    CString color = GetLangString("Quandor", IDS_TEXTFMT_COLOR), font = GetLangString("Quandor", IDS_TEXTFMT_FONT);
    ::DrawTextW(memory, color, -1, &m_rcColorCaption, DT_SINGLELINE);
    ::DrawTextW(memory, font, -1, &m_rcFontCaption, DT_SINGLELINE);
    ::SelectObject(memory, old);
  }
  memory.CopyTo(pDC->GetSafeHdc());
  if (device != nullptr) device->Release();
}

// ---- mouse ---------------------------------------------------------------------------------------------

CSkinWidget* CQndEdt_TextFormatView::WidgetAt(CPoint point, CSkinWidgetGroup** group) const {
  // Hit testing checks the compact column (only when collapsed), then styles, alignment and
  // colours, skipping hidden groups. The first hit wins and reports its group.
  CSkinWidgetGroup* order[4] = {IsCollapsed() ? m_pCompact : nullptr, m_pStyles, m_pAligns, m_pColors};
  for (CSkinWidgetGroup* g : order) {
    if (g == nullptr || !g->IsVisible()) continue;
    if (CSkinWidget* w = g->HitTest(point)) {
      if (group != nullptr) *group = g;
      return w;
    }
  }
  return nullptr;
}

CSkinWidget* CQndEdt_TextFormatView::FindWidget(int id) const {
  // Unlike WidgetAt, this searches every visible group in a fixed order, whatever the layout.
  CSkinWidgetGroup* groups[4] = {m_pCompact, m_pStyles, m_pAligns, m_pColors};
  for (CSkinWidgetGroup* g : groups)
    if (g != nullptr && g->IsVisible())
      if (CSkinWidget* w = g->FindById(id)) return w;
  return nullptr;
}

void CQndEdt_TextFormatView::OnLButtonDown(UINT, CPoint point) {
  if (CSkinWidget* w = WidgetAt(point, nullptr)) {
    w->OnLButtonDown(point);
    return;
  }
  Default();
}

void CQndEdt_TextFormatView::OnLButtonUp(UINT, CPoint point) {
  CSkinWidgetGroup* group = nullptr;
  CSkinWidget* w = WidgetAt(point, &group);
  if (w == nullptr) {
    Default();
    return;
  }
  // A disabled widget takes the release and does nothing with it.
  if (w->IsDisabled()) return;
  // Alignment and colours behave as radio rows: the clicked widget is checked and the rest
  // cleared, and clicking the one already checked changes nothing. Styles toggle, but only in the
  // full layout.
  if (group == m_pAligns || group == m_pColors) {
    if (w != m_pLastChecked) {
      for (int i = 0; i < group->GetCount(); ++i) group->GetAt(i)->SetChecked(FALSE);
      w->SetChecked(TRUE);
      m_pLastChecked = w;
    }
  } else if (group == m_pStyles && !IsCollapsed()) {
    w->SetChecked(!w->IsChecked());
  }
  // The checked state is updated before the widget's own release handling; OnStyle reads IsChecked
  // to decide between on and off.
  w->OnLButtonUp(point);
  Invalidate(FALSE);
}

void CQndEdt_TextFormatView::ResetPreview() {
  m_nPreviewFace = m_nPreviewSize = -1;
  m_bPreviewUnderline = m_bPreviewStrikeout = m_bPreviewBold = m_bPreviewItalic = 0;
  // The preview colour falls back to the current colour.
  m_crPreview = m_crColor;
}

void CQndEdt_TextFormatView::OnMouseMove(UINT, CPoint point) {
  Default();
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  // The bit with value 8 in m_bTracking marks a pending leave request. OnMouseLeave clears it, so
  // the next move asks again.
  if (!(m_bTracking & 8)) {
    TRACKMOUSEEVENT tme = {sizeof(tme), TME_HOVER | TME_LEAVE, m_hWnd, 1};
    if (::TrackMouseEvent(&tme)) m_bTracking |= 8;
  }
  CSkinWidget* under = WidgetAt(point, nullptr);
  // The preview is rebuilt only when the widget under the cursor changes.
  if (under == m_pHovered) return;
  if (m_pHovered != nullptr) m_pHovered->OnMouseLeave();
  m_pHovered = under;
  if (under != nullptr) under->OnMouseEnter();
  // The preview is reset and then built for the new widget, so leaving a toggle drops its effect.
  ResetPreview();
  if (under != nullptr) {
    if (m_pFaces->GetCurSel() >= 0) m_nPreviewFace = static_cast<int>(m_pFaces->GetItemData(m_pFaces->GetCurSel()));
    if (m_pSizes->GetCurSel() >= 0) m_nPreviewSize = static_cast<int>(m_pSizes->GetItemData(m_pSizes->GetCurSel()));
    int id = under->GetId();
    if (id == ID_TEXTFMT_BOLD) m_bPreviewBold = 1;
    if (id == ID_TEXTFMT_ITALIC) m_bPreviewItalic = 1;
    if (id == ID_TEXTFMT_UNDERLINE) m_bPreviewUnderline = 1;
    if (id == ID_TEXTFMT_STRIKEOUT) m_bPreviewStrikeout = 1;
    for (int i = 0; i < 6; ++i)
      if (id == kColorIds[i]) m_crPreview = static_cast<CTextColorSwatch*>(under)->GetColor();
  }
  Invalidate(FALSE);
}

LRESULT CQndEdt_TextFormatView::OnMouseLeave(WPARAM, LPARAM) {
  m_bTracking = 0;
  if (m_pHovered != nullptr) m_pHovered->OnMouseLeave();
  m_pHovered = nullptr;
  ResetPreview();
  // Only the sample area is repainted.
  InvalidateRect(&m_rcSample, FALSE);
  return 0;
}

void CQndEdt_TextFormatView::OnRButtonDown(UINT, CPoint) {}
void CQndEdt_TextFormatView::OnRButtonUp(UINT, CPoint) {}
BOOL CQndEdt_TextFormatView::OnMouseWheel(UINT, short, CPoint) { return TRUE; }
void CQndEdt_TextFormatView::OnVScroll(UINT, UINT, CWnd*) {}

void CQndEdt_TextFormatView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  CQndEdt_PDFView* view = m_pDocument ? m_pDocument->GetPDFView() : nullptr;
  if (view == nullptr) return;
  if (nChar == VK_F11 || nChar == VK_ESCAPE) view->SendMessage(WM_KEYDOWN, nChar, MAKELPARAM(nRepCnt, nFlags));
  // Ctrl+P is detected from the control key's current state and calls the view's print handler
  // directly.
  if (nChar == 'P' && (::GetKeyState(VK_CONTROL) & 0x8000)) view->OnFilePrint();
}

// ---- the lists -----------------------------------------------------------------------------------------

LRESULT CQndEdt_TextFormatView::OnComboHotItem(WPARAM wParam, LPARAM lParam) {
  int position = static_cast<int>(lParam);
  // A negative position means there is no hot item, and nothing changes.
  if (position < 0) return 0;
  // A hot size item becomes the preview only when its data is a preset index; a hot face item only
  // when its data is a valid font index.
  if (wParam == 1112 && position != m_nPreviewSize && m_pSizes->GetItemData(position) < kSizeCount) {
    m_nPreviewSize = position;
  } else if (wParam == 1111 && position != m_nPreviewFace) {
    IQndEdt_AppServices* hub = QndGetAppServices();
    IQndEdt_FontManager* fonts = hub ? hub->GetFontManager() : nullptr;
    DWORD_PTR data = m_pFaces->GetItemData(position);
    if (fonts != nullptr && data < static_cast<DWORD_PTR>(fonts->GetFontCount())) m_nPreviewFace = position;
  }
  InvalidateRect(&m_rcSample, FALSE);
  return 0;
}

LRESULT CQndEdt_TextFormatView::OnComboSelChange(WPARAM wParam, LPARAM typed) {
  CQuandorApp* app = QndGetApp();
  // typed is nonzero for text typed and confirmed. The face list applies only picks from the list.
  if (wParam == 1111 && !typed) {
    int sel = m_pFaces->GetCurSel();
    if (sel >= 0 && app != nullptr) {
      int data = static_cast<int>(m_pFaces->GetItemData(sel));
      app->NotifyFontFace(data);
      m_nPreviewFace = data;
    }
  } else if (wParam == 1112) {
    // For a typed size the selection is ignored and the text is parsed.
    int sel = typed ? -1 : m_pSizes->GetCurSel();
    DWORD_PTR index = sel >= 0 ? m_pSizes->GetItemData(sel) : static_cast<DWORD_PTR>(-1);
    // index is unsigned, so the -1 placeholder fails this test and only a real preset index
    // passes.
    if (index < kSizeCount) {
      m_fSize = kSizes[index];
      if (app != nullptr) app->NotifyFontSize(m_fSize);
      m_nPreviewSize = static_cast<int>(index);
    } else if (typed) {
      // A size typed into the field and confirmed with Enter applies as a chosen one does.
      CString text;
      m_pSizes->GetWindowText(text);
      float size = ParseTypedSize(text);
      // Text that does not parse (0) changes nothing.
      if (size > 0) {
        // SetSizeDisplay stores the size and either selects the matching preset or shows the
        // formatted number.
        SetSizeDisplay(size);
        if (app != nullptr) app->NotifyFontSize(m_fSize);
        m_nPreviewSize = -1;
      }
    }
  }
  return 0;
}

// ---- commands ------------------------------------------------------------------------------------------

void CQndEdt_TextFormatView::OnUndo() {
  // Undo and redo act on the document's undo manager; with no document they do nothing.
  if (m_pDocument != nullptr) m_pDocument->GetUndoManager()->Undo();
}

void CQndEdt_TextFormatView::OnRedo() {
  if (m_pDocument != nullptr) m_pDocument->GetUndoManager()->Redo();
}

void CQndEdt_TextFormatView::OnSizeUp() {
  // Steps through the presets from the stored size: from 10.5, up gives 11 and down gives 10.
  m_fSize = NextSize(m_fSize);
  if (CQuandorApp* app = QndGetApp()) app->NotifyFontSize(m_fSize);
}

void CQndEdt_TextFormatView::OnSizeDown() {
  m_fSize = PreviousSize(m_fSize);
  if (CQuandorApp* app = QndGetApp()) app->NotifyFontSize(m_fSize);
}

void CQndEdt_TextFormatView::OnStyle(UINT id) {
  CQuandorApp* app = QndGetApp();
  CSkinWidget* w = m_pStyles ? m_pStyles->FindById(static_cast<int>(id)) : nullptr;
  // On or off is read from the widget's checked state; with no widget it counts as off.
  int on = w != nullptr && w->IsChecked() ? 1 : 0;
  if (app == nullptr) return;
  switch (id) {
    case ID_TEXTFMT_BOLD: app->NotifyBold(m_bBold = on); break;
    case ID_TEXTFMT_ITALIC: app->NotifyItalic(m_bItalic = on); break;
    case ID_TEXTFMT_UNDERLINE: app->NotifyUnderline(m_bUnderline = on); break;
    case ID_TEXTFMT_STRIKEOUT: app->NotifyStrikeout(m_bStrikeout = on); break;
    case ID_TEXTFMT_SUPERSCRIPT:
    case ID_TEXTFMT_SUBSCRIPT: {
      // Superscript (1) and subscript (2) exclude each other, and choosing the active one again
      // clears it to 0. With superscript on, Subscript gives 2 and Superscript gives 0.
      int script = id == ID_TEXTFMT_SUPERSCRIPT ? 1 : 2;
      m_nScript = m_nScript == script ? 0 : script;
      m_pStyles->FindById(ID_TEXTFMT_SUPERSCRIPT)->SetChecked(m_nScript == 1);
      m_pStyles->FindById(ID_TEXTFMT_SUBSCRIPT)->SetChecked(m_nScript == 2);
      app->NotifyTextScript(m_nScript);
      break;
    }
    default: break;
  }
}

void CQndEdt_TextFormatView::OnAlign(UINT id) {
  // Left, centre, right and justify map to 0 to 3; any other id falls through to 3.
  int align = id == ID_TEXTFMT_ALIGN_LEFT ? 0 : id == ID_TEXTFMT_ALIGN_CENTER ? 1 : id == ID_TEXTFMT_ALIGN_RIGHT ? 2 : 3;
  m_nAlign = align;
  if (CQuandorApp* app = QndGetApp()) app->NotifyTextAlign(align);
}

void CQndEdt_TextFormatView::OnColor(UINT id) {
  auto* w = m_pColors ? static_cast<CTextColorSwatch*>(m_pColors->FindById(static_cast<int>(id))) : nullptr;
  if (w == nullptr) return;
  // The new colour is taken from the clicked swatch, not from kPalette.
  m_crColor = w->GetColor();
  if (CQuandorApp* app = QndGetApp()) app->NotifyTextColor(ToArgb(m_crColor));
}

void CQndEdt_TextFormatView::OnNothing(UINT) {}

// ---- what the selection has ----------------------------------------------------------------------------

void CQndEdt_TextFormatView::SelectFontFace(int position) {
  if (m_pFaces != nullptr) m_pFaces->SetCurSel(position);
}

void CQndEdt_TextFormatView::SelectFontSize(int position) {
  if (m_pSizes != nullptr) m_pSizes->SetCurSel(position);
}

void CQndEdt_TextFormatView::SetTextColor(COLORREF color) {
  // Unlike SetColorDisplay, this also notifies the application.
  SetColorDisplay(color);
  if (CQuandorApp* app = QndGetApp()) app->NotifyTextColor(ToArgb(color));
}

void CQndEdt_TextFormatView::SetAlignState(int align) {
  m_nAlign = align;
  if (m_pAligns == nullptr) return;
  // Only the widget at align is checked. Outside 0 to 3 all are cleared and no radio widget is
  // remembered.
  for (int i = 0; i < 4; ++i) m_pAligns->GetAt(i)->SetChecked(i == align);
  // OnLButtonUp compares against m_pLastChecked to skip a click on the already checked segment.
  m_pLastChecked = align >= 0 && align < 4 ? m_pAligns->GetAt(align) : nullptr;
  if (m_hWnd != nullptr) Invalidate(FALSE);
}

void CQndEdt_TextFormatView::SetSizeDisplay(float size) {
  m_fSize = size;
  if (m_pSizes == nullptr) return;
  // The sizes are compared for exact equality with the presets. With no match the selection is
  // cleared and the field shows the formatted size, so 13 shows "13".
  for (int i = 0; i < m_pSizes->GetCount(); ++i) {
    DWORD_PTR index = m_pSizes->GetItemData(i);
    if (index < kSizeCount && kSizes[index] == size) {
      m_pSizes->SetCurSel(i);
      return;
    }
  }
  m_pSizes->SetCurSel(-1);
  m_strSize = FormatSize(size);
  m_pSizes->SetWindowText(m_strSize);
}

void CQndEdt_TextFormatView::SetColorDisplay(COLORREF color) {
  // An unchanged colour returns early, so m_crPreview is not reset in that case.
  if (color == m_crColor) return;
  m_crColor = color;
  m_crPreview = color;
  if (auto* w = m_pColors ? static_cast<CTextColorSwatch*>(m_pColors->FindById(ID_TEXTFMT_COLOR)) : nullptr) {
    w->SetColor(color);
    CRect r = w->GetRect();
    // The repaint area is grown by 4 pixels on each side of the swatch.
    r.InflateRect(4, 4);
    if (m_hWnd != nullptr) InvalidateRect(&r, FALSE);
  }
}

void CQndEdt_TextFormatView::SetTextFormat(IQndCore_Font* font, float size, int align, int italic, int bold,
                                           int underline, int strikeout, int script, unsigned int argb,
                                           float charSpacing, int, float lineSpacing) {
  IQndEdt_AppServices* hub = QndGetAppServices();
  FillFontFaces();
  IQndEdt_FontManager* fonts = hub ? hub->GetFontManager() : nullptr;
  if (fonts != nullptr && m_pFaces != nullptr) {
    int index = -1;
    if (font != nullptr) {
      // A PDF font is matched by the font manager using its italic and bold flags. Without one, a
      // font for the code page's charset is looked up.
      index = fonts->MatchPdfFont(font, -1, 0, italic, bold, 0, 0);
    } else {
      int cp = ::GetACP();
      // The ANSI code page picks a charset number; unlisted pages use 0.
      index = fonts->FindFontByCharset(cp == 932 ? 128 : cp == 936 ? 134 : cp == 949 ? 129 : cp == 950 ? 136 : 0);
    }
    int item = -1;
    // Finds the list item whose data equals that font index, stopping at the first match.
    for (int i = 0; index >= 0 && i < m_pFaces->GetCount() && item < 0; ++i)
      if (static_cast<int>(m_pFaces->GetItemData(i)) == index) item = i;
    if (item >= 0) {
      m_pFaces->SetCurSel(item);
    } else if (font != nullptr) {
      // With no matching item, the font's own name is shown as text, trying three names in turn.
      CString name = font->GetName();
      if (name.IsEmpty()) name = font->GetDisplayName();
      if (name.IsEmpty()) name = font->GetFontName();
      // For a subset font, the part after the first '+' is normalised; Find returns -1 when there
      // is no '+', and Mid(0) keeps the whole name.
      if (!name.IsEmpty() && font->IsSubset()) name = fonts->NormalizeFontName(name.Mid(name.Find(L'+') + 1));
      m_pFaces->SetCurSel(-1);
      m_pFaces->SetWindowText(name);
      m_strFace = name;
    } else {
      m_pFaces->SetCurSel(-1);
    }
  }
  // The remaining attributes are applied without notifying the application, since they describe
  // the selection.
  SetSizeDisplay(size);
  SetAlignState(align);
  m_bItalic = italic;
  m_bBold = bold;
  m_bUnderline = underline;
  m_bStrikeout = strikeout;
  m_nScript = script;
  if (m_pStyles != nullptr) {
    m_pStyles->FindById(ID_TEXTFMT_ITALIC)->SetChecked(italic != 0);
    m_pStyles->FindById(ID_TEXTFMT_BOLD)->SetChecked(bold != 0);
    m_pStyles->FindById(ID_TEXTFMT_UNDERLINE)->SetChecked(underline != 0);
    m_pStyles->FindById(ID_TEXTFMT_STRIKEOUT)->SetChecked(strikeout != 0);
    m_pStyles->FindById(ID_TEXTFMT_SUPERSCRIPT)->SetChecked(script == 1);
    m_pStyles->FindById(ID_TEXTFMT_SUBSCRIPT)->SetChecked(script == 2);
  }
  m_fCharSpacing = charSpacing;
  m_fLineSpacing = lineSpacing;
  // ARGB is turned into a COLORREF with alpha dropped, so 0xFFFF0000 gives red.
  SetColorDisplay(RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
  if (m_hWnd != nullptr) Invalidate(FALSE);
}

// ---- the collapsed column's pop-ups ------------------------------------------------------------------

void CQndEdt_TextFormatView::OnPopup(UINT id) {
  CSkinWidget* button = m_pCompact ? m_pCompact->FindById(static_cast<int>(id)) : nullptr;
  if (button == nullptr) return;
  FillFontFaces();
  CRect anchor = button->GetRect();
  // The pop-up is anchored at the button's rectangle in screen coordinates.
  ClientToScreen(&anchor);
  CPropertyPopupDlg popup(this, anchor);
  popup.SetOwner(static_cast<IQndEdt_TextFormatPopupOwner*>(this));
  popup.m_nFaceIndex = m_pFaces ? m_pFaces->GetCurSel() : -1;
  popup.m_faceText = m_strFace;
  popup.m_nSizeIndex = m_pSizes ? m_pSizes->GetCurSel() : -1;
  if (m_pSizes != nullptr) m_pSizes->GetWindowText(popup.m_sizeText);
  popup.m_nAlign = m_nAlign;
  popup.m_color = m_crColor;
  const int kinds[4] = {kPopupFontFace, kPopupFontSize, kPopupAlign, kPopupColor};
  // The kind is chosen by the command's offset from ID_TEXTFMT_POPUP_FONT, so the four pop-up ids
  // must be consecutive in the order font, size, align, colour.
  popup.SetKind(kinds[id - ID_TEXTFMT_POPUP_FONT]);
  popup.DoModal();
}
