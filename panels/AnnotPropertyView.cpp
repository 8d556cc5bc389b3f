/*
 * Builds a side-panel view that shows and edits the colors and border width of the selected
 * annotation, or of the current creation tool when none is selected. It has two layouts. The
 * expanded one has a drawn preview, a width list and two rows of color swatches. The compact one
 * has three buttons that each open a popup. SetAnnotProperties and OnSize run UpdateControls to
 * choose the visible controls, LayoutControls to place them and SyncFromAnnot to copy the
 * annotation's values into them, in that order. Mouse handlers hit-test the widget groups; choices
 * go through the annotation's handler, while hovering a swatch or width only repaints the preview
 * with that value.
 */
#include "panels/AnnotPropertyView.h"

#include <windows.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "annotations/IQndEdt_AnnotHandler.h"
#include "annotations/IQndEdt_Tool.h"
#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "app/QuandorApp.h"
#include "classlib/MessageMap.h"
#include "document/IQndEdt_ViewPage.h"
#include "document/QuandorDoc.h"
#include "document/UndoManager.h"
#include "ui/UIFont.h"
#include "panels/PropertyWidgets.h"
#include "panels/RightPanelView.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "ui/MemoryDC.h"
#include "ui/SkinWidget.h"

namespace {

// Command ids of the stroke row, in swatch order; index 0 is the drop button and the rest are
// plain swatches (see MakeSwatches).
const int kStrokeCommands[6] = {ID_TEXT_COLOR_DROP, 33925, 33926, 33927, 33928, 33929};
// The fill row's ids, laid out the same way as the stroke row.
const int kFillCommands[6] = {ID_ANNOT_COLOR_DROP, 33979, 33980, 33981, 33982, 33983};
// Background box that stands for marked text in the previews of types 11 to 14.
const COLORREF kGrey = 0xBCBCBC;

// The type codes come from TypeOfTool's table or from the annotation: 4, 8 and 9 take a width and
// a stroke color but no fill.
bool IsLineKind(int t) { return t == 4 || t == 8 || t == 9; }
// Types 10 to 14 have only a fill row; DrawPreview paints their mark with the fill color.
bool IsMarkupKind(int t) { return t >= 10 && t <= 14; }
// Types 5 to 7 have all three controls: width, stroke and fill.
bool IsShapeKind(int t) { return t >= 5 && t <= 7; }

// Returns the fallback when there is no annotation or the getter does not return 1, so callers
// always get a color.
COLORREF ColorOr(IQndCore_Annot* annot, bool fill, COLORREF fallback) {
  uint32_t c = 0;
  if (annot == nullptr) return fallback;
  if ((fill ? annot->GetFillColor(&c) : annot->GetColor(&c)) == 1) return static_cast<COLORREF>(c);
  return fallback;
}

// Builds a row of six swatches colored from kPopupPalette; each takes its id and tooltip text from
// commands[i]. The caller owns the returned group and deletes it.
CSkinWidgetGroup* MakeSwatches(CWnd* host, const int* commands) {
  auto* group = new CSkinWidgetGroup(host, FALSE);
  group->SetSpacing(4);
  for (int i = 0; i < 6; ++i) {
    CColorSwatchWidget* swatch = i == 0 ? new CColorDropButton : new CColorSwatchWidget;
    swatch->SetColor(kPopupPalette[i]);
    swatch->SetIconSize(20, 20);
    swatch->Init(L"", GetLangString("Quandor", static_cast<UINT>(commands[i])), CRect(0, 0, 0, 0), host, host, nullptr,
                 commands[i]);
    group->AddWidget(swatch, commands[i]);
  }
  return group;
}

}  // namespace

IMPLEMENT_DYNCREATE(CQndEdt_AnnotPropertyView, CView)

BEGIN_MESSAGE_MAP(CQndEdt_AnnotPropertyView, CView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK_AS_PRESS()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_MESSAGE(WM_MOUSELEAVE, &CQndEdt_AnnotPropertyView::OnMouseLeave)
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_MOUSEWHEEL()
  ON_MESSAGE(WM_MYCOMBO_HOTITEM, &CQndEdt_AnnotPropertyView::OnComboHotItem)
  ON_MESSAGE(WM_MYCOMBO_SELCHANGE, &CQndEdt_AnnotPropertyView::OnComboSelChange)
  ON_COMMAND_RANGE(ID_TEXT_COLOR1, ID_TEXT_COLOR5, &CQndEdt_AnnotPropertyView::ApplyStrokeSwatch)
  ON_COMMAND_RANGE(ID_TEXT_COLOR_DROP, ID_TEXT_COLOR_DROP, &CQndEdt_AnnotPropertyView::ApplyStrokeSwatch)
  ON_COMMAND_RANGE(ID_ANNOT_COLOR_DROP, ID_ANNOT_COLOR5, &CQndEdt_AnnotPropertyView::ApplyFillSwatch)
  ON_COMMAND(ID_ANNOT_LINE_WIDTH, &CQndEdt_AnnotPropertyView::OnLineWidthButton)
  ON_COMMAND(ID_ANNOT_STROKE_COLOR, &CQndEdt_AnnotPropertyView::OnStrokeColorButton)
  ON_COMMAND(ID_ANNOT_FILL_COLOR, &CQndEdt_AnnotPropertyView::OnFillColorButton)
  ON_COMMAND(ID_EDIT_UNDO, &CQndEdt_AnnotPropertyView::OnUndo)
  ON_COMMAND(ID_EDIT_REDO, &CQndEdt_AnnotPropertyView::OnRedo)
END_MESSAGE_MAP()

CQndEdt_AnnotPropertyView::CQndEdt_AnnotPropertyView() = default;
// OnDestroy deletes these groups and sets the pointers to null, so when the window was destroyed
// first, these deletes act on null and do nothing.
CQndEdt_AnnotPropertyView::~CQndEdt_AnnotPropertyView() {
  delete m_pStroke;
  delete m_pFill;
  delete m_pCompact;
}

// Maps a creation tool's name to an annotation type so the panel can show controls before any
// annotation exists. For example, "Cloudy" and "Polygon" both give 7.
int CQndEdt_AnnotPropertyView::TypeOfTool(const char* name) {
  static const struct {
    const char* name;
    int type;
  } kTools[] = {{"Highlight", 10}, {"Arrow", 4},      {"Line", 4},       {"Rectangle", 5}, {"Ellipse", 6},
                {"Polygon", 7},    {"Cloudy", 7},     {"Polyline", 8},   {"Ink", 9},       {"Underline", 11},
                {"StrikeOut", 13}, {"Squiggly", 12},  {"Replace", 26},   {"Caret", 14},    {"AreaHighlight", 27},
                {"Note", 1}};
  // A linear scan where the first match wins; a null name matches nothing.
  for (const auto& t : kTools)
    if (name != nullptr && std::strcmp(name, t.name) == 0) return t.type;
  // No creation tool and no annotation: there is nothing the controls could change, so none show.
  return 0;
}

// A selected annotation takes precedence over the current tool.
int CQndEdt_AnnotPropertyView::ShownType() const {
  if (m_pAnnot != nullptr) return m_pAnnot->GetType();
  IQndEdt_AppServices* services = QndGetAppServices();
  IQndEdt_Tool* tool = services ? services->GetCurrentTool() : nullptr;
  return TypeOfTool(tool ? tool->GetName() : nullptr);
}

// True for type codes 4 to 14; 0 (no tool, no annotation) and types such as 1, 26 or 27 have no
// controls.
bool CQndEdt_AnnotPropertyView::HasControls() const {
  int type = ShownType();
  return IsLineKind(type) || IsMarkupKind(type) || IsShapeKind(type);
}

// A view that is not placed inside a right panel always uses the expanded layout.
bool CQndEdt_AnnotPropertyView::IsExpandedMode() const {
  CWnd* parent = GetParent();
  if (parent == nullptr || !parent->IsKindOf(RUNTIME_CLASS(CQndEdt_RightPanelView))) return true;
  return static_cast<CQndEdt_RightPanelView*>(parent)->IsExpanded() != 0;
}

// Null when the app services are missing or no annotation is selected; every change method checks
// for this and then skips the edit.
IQndEdt_AnnotHandler* CQndEdt_AnnotPropertyView::Handler() const {
  IQndEdt_AppServices* services = QndGetAppServices();
  return services && m_pAnnot ? services->FindAnnotHandlerByType(m_pAnnot->GetType()) : nullptr;
}

// The order matters: if the combo fails to create, -1 is returned before the swatch rows exist.
// m_pStroke then stays null, and every method that checks it treats the view as not yet built.
int CQndEdt_AnnotPropertyView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  m_tooltip.Create(this);
  m_tooltip.Activate(TRUE);
  NONCLIENTMETRICSW metrics;
  FillUIFontLogFont(&metrics);
  LOGFONTW lf = metrics.lfCaptionFont;
  // Caption font at normal weight (400) instead of the system caption weight.
  lf.lfWeight = 400;
  m_font.CreateFontIndirect(&lf);
  // The compact buttons: a width button and two color buttons; the fill button is drawn as an
  // outline ring.
  m_pCompact = new CSkinWidgetGroup(this, TRUE);
  const struct {
    int command;
    COLORREF color;
    int diameter;
    BOOL outline;
  } kCompact[] = {{ID_ANNOT_LINE_WIDTH, 0, 12, FALSE}, {ID_ANNOT_STROKE_COLOR, 0x0000FF, 20, FALSE},
                  {ID_ANNOT_FILL_COLOR, 0x0000FF, 20, TRUE}};
  for (const auto& c : kCompact) {
    auto* button = new CColorSwatchWidget;
    button->SetColor(c.color);
    button->SetDiameter(c.diameter);
    button->SetOutline(c.outline);
    button->SetIconSize(20, 20);
    button->Init(L"", GetLangString("Quandor", static_cast<UINT>(c.command)), CRect(0, 0, 0, 0), this, this, nullptr,
                 c.command);
    m_pCompact->AddWidget(button, c.command);
  }
  if (!m_combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS,
                      CRect(0, 0, 0, 0), this, ID_ANNOT_LINE_WIDTH))
    return -1;
  m_combo.SetDroppedWidth(300);
  m_combo.InitSubclass();
  m_combo.ShowWindow(SW_SHOW);
  m_combo.Invalidate(TRUE);
  // Item data equals the shown width, so item i holds width i+1. SetLineWidthIndex relies on this
  // when it adds 1 to the position.
  for (int w = 1; w <= 12; ++w) {
    CString text;
    text.Format(L"%d", w);
    int at = m_combo.AddString(text);
    m_combo.SetItemData(at, static_cast<DWORD_PTR>(w));
  }
  m_pStroke = MakeSwatches(this, kStrokeCommands);
  m_pFill = MakeSwatches(this, kFillCommands);
  return 0;
}

void CQndEdt_AnnotPropertyView::OnDestroy() {
  if (m_combo.m_hWnd != nullptr) m_combo.DestroyWindow();
  delete m_pStroke;
  delete m_pFill;
  delete m_pCompact;
  m_pStroke = m_pFill = m_pCompact = nullptr;
  m_pHovered = nullptr;
  m_pHoveredGroup = nullptr;
  m_font.DeleteObject();
  if (m_tooltip.m_hWnd != nullptr) m_tooltip.DestroyWindow();
  CView::OnDestroy();
}

// Stores the new target first, so calls made before the window and groups exist still set the
// state that OnSize applies later. Any hot width from the last annotation is dropped.
void CQndEdt_AnnotPropertyView::SetAnnotProperties(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int repaint) {
  m_pPage = page;
  m_pAnnot = annot;
  m_nHotWidth = -1;
  if (m_hWnd == nullptr || m_pStroke == nullptr) return;
  UpdateControls();
  LayoutControls();
  SyncFromAnnot();
  // The repaint is skipped until LayoutControls has given the preview a rectangle.
  if (repaint && !m_rcPreview.IsRectEmpty()) Invalidate(TRUE);
}

// With no annotation, hover state is cleared so that DrawPreview and the hit tests keep no widget
// from the last selection.
void CQndEdt_AnnotPropertyView::UpdateControls() {
  if (m_pStroke == nullptr) return;
  int type = ShownType();
  if (m_pAnnot == nullptr) {
    m_pHovered = nullptr;
    m_pHoveredGroup = nullptr;
  }
  CSkinWidget* fillButton = m_pCompact->FindById(ID_ANNOT_FILL_COLOR);
  if (IsExpandedMode()) {
    m_pCompact->Show(FALSE);
    // Expanded mode: line and shape kinds get the width list and stroke row; markup and shape
    // kinds get the fill row.
    bool width = IsLineKind(type) || IsShapeKind(type);
    bool stroke = width, fill = IsMarkupKind(type) || IsShapeKind(type);
    // With no row shown, a kept hovered swatch would still tint the preview, so it is cleared.
    if (!width && !fill) {
      m_pHovered = nullptr;
      m_pHoveredGroup = nullptr;
    } else {
      fillButton->SetVisible(fill);
    }
    m_combo.ShowWindow(width ? SW_SHOW : SW_HIDE);
    m_pStroke->Show(stroke);
    m_pFill->Show(fill);
  } else {
    if (m_combo.IsWindowVisible()) m_combo.ShowWindow(SW_HIDE);
    m_pStroke->Show(FALSE);
    m_pFill->Show(FALSE);
    m_pCompact->Show(TRUE);
    RegisterTooltips(m_pCompact);
    // Compact mode: markup kinds hide the width and stroke buttons, and line kinds hide the fill
    // button. Kinds without controls keep whatever visibility they had.
    if (IsLineKind(type) || IsMarkupKind(type) || IsShapeKind(type)) {
      m_pCompact->FindById(ID_ANNOT_LINE_WIDTH)->SetVisible(!IsMarkupKind(type));
      m_pCompact->FindById(ID_ANNOT_STROKE_COLOR)->SetVisible(!IsMarkupKind(type));
      fillButton->SetVisible(!IsLineKind(type));
    }
  }
  Invalidate(TRUE);
}

void CQndEdt_AnnotPropertyView::LayoutControls() {
  if (m_pStroke == nullptr) return;
  // All offsets scale with PanelScale. For example, at scale 1.5 in a 300-pixel client, px(120) is
  // 180 and the preview square starts at x=(300-180)/2=60.
  float s = PanelScale();
  auto px = [s](float v) { return static_cast<int>(v * s); };
  CRect c;
  GetClientRect(&c);
  m_rcPreview.left = (c.Width() - px(120)) / 2;
  m_rcPreview.right = m_rcPreview.left + px(120);
  m_rcPreview.top = c.top;
  m_rcPreview.bottom = c.top + px(120);
  // Compact mode places only the button row at the top-left and leaves the captions and rows where
  // they were.
  if (!IsExpandedMode()) {
    m_pCompact->SetOrigin(CPoint(px(1), 0), TRUE);
    return;
  }
  int type = ShownType();
  CRect combo;
  // For types 4 to 9 the width caption sits 64 scaled pixels below the preview, and the combo 12
  // below that. The combo's height is a fixed 200 (unscaled) for its dropped list.
  if (type >= 4 && type <= 9) {
    m_rcWidthCaption = CRect(c.left + px(12), m_rcPreview.bottom + px(64), c.right, m_rcPreview.bottom + px(64) + px(20));
    combo = CRect(m_rcWidthCaption.left, m_rcWidthCaption.bottom + px(12), m_rcWidthCaption.right,
                  m_rcWidthCaption.bottom + px(12) + 200);
    if (m_combo.m_hWnd != nullptr) {
      m_combo.MoveWindow(&combo, TRUE);
      m_combo.UpdateFrameRects();
    }
  }
  int x = c.left + px(12);
  int previousBottom = m_rcPreview.bottom;
  // Each row stacks under the lowest visible control above it, starting from the preview's bottom.
  if (m_pStroke->IsVisible()) {
    // The combo's rectangle includes its 200-pixel list: its field ends 120 pixels higher.
    int top = type >= 4 && type <= 9 ? combo.bottom + px(12) - 120 : m_rcPreview.bottom + px(12);
    m_rcStrokeCaption = CRect(x, top, c.right, top + px(20));
    m_pStroke->SetOrigin(CPoint(x, m_rcStrokeCaption.bottom + px(12)), TRUE);
    previousBottom = m_pStroke->GetBounds().bottom;
  } else if (m_combo.IsWindowVisible()) {
    previousBottom = combo.bottom;
  }
  if (m_pFill->IsVisible()) {
    int top = previousBottom + px(12);
    m_rcFillCaption = CRect(x, top, c.right, top + px(20));
  }
  // The fill row's origin is set from m_rcFillCaption even when the row is hidden, so it keeps the
  // last caption position it was given.
  m_pFill->SetOrigin(CPoint(x, m_rcFillCaption.bottom + px(12)), TRUE);
}

// Rounds the border width to the nearest whole item. For example, 2.6 gives 3 and selects item
// "3", while 0.3 gives 0, matches nothing, clears the selection and shows "0.30" as placeholder
// text.
void CQndEdt_AnnotPropertyView::SyncFromAnnot() {
  if (m_pAnnot == nullptr || m_pStroke == nullptr) return;
  float width = m_pAnnot->GetBorderWidth();
  int wanted = static_cast<int>(width + 0.5f), match = -1;
  for (int i = 0; i < m_combo.GetCount(); ++i)
    if (static_cast<int>(m_combo.GetItemData(i)) == wanted) match = i;
  if (match >= 0) {
    m_combo.SetCurSelRedraw(match);
    m_combo.SetPlaceholderText(L"");
  } else {
    m_combo.SetCurSelRedraw(-1);
    CString text;
    text.Format(L"%.2f", static_cast<double>(width));
    m_combo.SetPlaceholderText(text);  // a list box has no field: the width shows while nothing is chosen
  }
  int type = m_pAnnot->GetType();
  auto* strokeDrop = static_cast<CColorSwatchWidget*>(m_pStroke->FindById(ID_TEXT_COLOR_DROP));
  // The stroke drop button keeps its own color when the annotation reports none.
  if (m_pStroke->IsVisible()) strokeDrop->SetColor(ColorOr(m_pAnnot, false, strokeDrop->GetColor()));
  auto* fillDrop = static_cast<CColorSwatchWidget*>(m_pFill->FindById(ID_ANNOT_COLOR_DROP));
  if (m_pFill->IsVisible()) {
    uint32_t fill = 0;
    // Markup kinds show their stroke color in the fill row, matching how DrawPreview paints them.
    if (IsMarkupKind(type)) {
      fillDrop->SetNoColor(FALSE);
      fillDrop->SetColor(ColorOr(m_pAnnot, false, fillDrop->GetColor()));
    } else if (m_pAnnot->GetFillColor(&fill) != 1) {
      fillDrop->SetNoColor(TRUE);
    } else {
      fillDrop->SetNoColor(FALSE);
      fillDrop->SetColor(static_cast<COLORREF>(fill));
    }
  }
}

// Tooltips are registered per group each time that group becomes the visible one.
void CQndEdt_AnnotPropertyView::RegisterTooltips(CSkinWidgetGroup* group) { RegisterWidgetTooltips(m_tooltip, this, group); }

void CQndEdt_AnnotPropertyView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  // A zero size (minimized or collapsed panel) skips layout so no rectangle is computed from an
  // empty client.
  if (cx == 0 || cy == 0 || m_pStroke == nullptr) return;
  UpdateControls();
  LayoutControls();
  // Controls that were hidden (a collapsed or hidden panel) take the annotation's values now.
  SyncFromAnnot();
  if (IsExpandedMode()) {
    RegisterTooltips(m_pStroke);
    RegisterTooltips(m_pFill);
  } else {
    m_combo.ShowWindow(SW_HIDE);
    m_pStroke->Show(FALSE);
    m_pFill->Show(FALSE);
    RegisterTooltips(m_pCompact);
  }
}

// OnDraw fills the whole client itself, so erasing here would only add flicker.
BOOL CQndEdt_AnnotPropertyView::OnEraseBkgnd(CDC*) { return TRUE; }

// Draws into an off-screen bitmap: a white background, then the preview, captions and the visible
// widget groups, then one copy to the screen.
void CQndEdt_AnnotPropertyView::OnDraw(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  CMemoryDC memory(pDC->GetSafeHdc(), client.Width(), client.Height());
  ::FillRect(memory, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::SetBkMode(memory, TRANSPARENT);
  IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice();
  // The core device can be null; widgets are then drawn with a null device.
  if (device != nullptr) device->Attach(memory, 0, 0, 2);
  {
    // The inner block destroys the Graphics object and detaches the CDC before the bitmap is
    // copied out. Detaching keeps the CDC destructor from deleting the memory DC it does not own.
    Gdiplus::Graphics graphics(static_cast<HDC>(memory));
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    CDC dc;
    dc.Attach(memory);
    if (IsExpandedMode()) {
      if (!m_rcPreview.IsRectEmpty() && m_pAnnot != nullptr) DrawPreview(memory);
      HGDIOBJ old = ::SelectObject(memory, m_font.m_hObject);
      auto caption = [&](UINT id, CRect r) {
        CString text = GetLangString("Quandor", id);
        ::DrawTextW(memory, text, text.GetLength(), &r, DT_VCENTER | DT_SINGLELINE);
      };
      // Each caption is drawn only when its control is visible, using the rectangles from
      // LayoutControls.
      if (m_combo.m_hWnd != nullptr && m_combo.IsWindowVisible()) caption(IDS_ANNOT_WIDTH_CAPTION, m_rcWidthCaption);
      if (m_pStroke && m_pStroke->IsVisible()) {
        m_pStroke->DrawAll(&graphics, &dc, device);
        caption(IDS_ANNOT_STROKE_CAPTION, m_rcStrokeCaption);
      }
      if (m_pFill && m_pFill->IsVisible()) {
        m_pFill->DrawAll(&graphics, &dc, device);
        caption(IDS_ANNOT_FILL_CAPTION, m_rcFillCaption);
      }
      ::SelectObject(memory, old);
    } else if (m_pCompact != nullptr) {
      m_pCompact->DrawAll(&graphics, &dc, device);
    }
    dc.Detach();
  }
  memory.CopyTo(pDC->GetSafeHdc());
  if (device != nullptr) device->Release();
}

// Draws a sample of the annotation's kind inside the preview square, inset by 20 pixels, using the
// hovered width and swatch in place of the stored values when there are any.
void CQndEdt_AnnotPropertyView::DrawPreview(HDC dc) {
  if (m_pPage == nullptr || m_pAnnot == nullptr) return;
  CRect b = m_rcPreview;
  b.DeflateRect(20, 20);
  int cx = b.left + b.Width() / 2, cy = b.top + b.Height() / 2, w = b.Width(), h = b.Height();
  float width = m_pAnnot->GetBorderWidth();
  // The hovered list item overrides the stored width while the list is open.
  if (m_nHotWidth >= 0 && m_nHotWidth < m_combo.GetCount()) width = static_cast<float>(m_combo.GetItemData(m_nHotWidth));
  // Converts points to device pixels. For example, width 3 at 96 dpi gives 3/72*96=4 pixels, and
  // 0.2 gives 0.77, which truncates to 0 and is raised to the minimum of 1.
  int p = std::max(1, static_cast<int>(width / 72.0f * ::GetDeviceCaps(dc, LOGPIXELSY) + 0.5f));
  int type = m_pAnnot->GetType();
  COLORREF stroke = ColorOr(m_pAnnot, false, 0);
  uint32_t fillValue = 0;
  bool hasFill = m_pAnnot->GetFillColor(&fillValue) == 1;
  COLORREF fill = static_cast<COLORREF>(fillValue);
  // Markup with no fill takes the stroke color, so its sample is never drawn with the zero value
  // read back from the failed call.
  if (IsMarkupKind(type) && !hasFill) fill = stroke;
  // A hovered swatch tints only its own role; hovering a fill swatch also turns the fill on for
  // shapes that had none.
  if (m_pHovered != nullptr) {
    COLORREF hovered = static_cast<CColorSwatchWidget*>(m_pHovered)->GetColor();
    if (m_pHoveredGroup == m_pStroke) {
      stroke = hovered;
    } else if (m_pHoveredGroup == m_pFill) {
      fill = hovered;
      hasFill = true;
    }
  }
  HPEN pen = ::CreatePen(PS_SOLID, p, stroke);
  HGDIOBJ oldPen = ::SelectObject(dc, pen);
  // A hollow brush makes Rectangle, Ellipse and Polygon draw outlines only; fills are painted
  // separately.
  HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(HOLLOW_BRUSH));
  auto fillRect = [dc](RECT r, COLORREF color) {
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
  };
  auto line = [dc](COLORREF color, int pw, std::initializer_list<POINT> points) {
    HPEN pn = ::CreatePen(PS_SOLID, pw, color);
    HGDIOBJ old = ::SelectObject(dc, pn);
    std::vector<POINT> v(points);
    ::Polyline(dc, v.data(), static_cast<int>(v.size()));
    ::SelectObject(dc, old);
    ::DeleteObject(pn);
  };
  switch (type) {
    case 4: line(stroke, p, {{b.left, cy}, {b.right, cy}}); break;
    case 5:
      ::Rectangle(dc, b.left, b.top, b.right, b.bottom);
      if (hasFill) {
        CRect in = b;
        // The fill is inset by the pen width so it does not cover the border just drawn.
        in.DeflateRect(p, p);
        fillRect(in, fill);
      }
      break;
    case 6:
      if (hasFill) {
        HBRUSH brush = ::CreateSolidBrush(fill);
        HGDIOBJ old = ::SelectObject(dc, brush);
        ::Ellipse(dc, b.left, b.top, b.right, b.bottom);
        ::SelectObject(dc, old);
        ::DeleteObject(brush);
      } else {
        ::Ellipse(dc, b.left, b.top, b.right, b.bottom);
      }
      break;
    case 7: {
      POINT pts[5] = {{cx, b.top}, {b.right, cy - 10}, {cx + w / 4, b.bottom}, {cx - w / 4, b.bottom}, {b.left, cy - 10}};
      if (hasFill) {
        // The fill region is the outline's pentagon moved inward by the pen width; the outline is
        // drawn afterwards, on top of it.
        POINT in[5] = {{cx, b.top + p},
                       {b.right - p, cy - 10},
                       {cx + w / 4 - p, b.bottom - p},
                       {cx - w / 4 + p, b.bottom - p},
                       {b.left + p, cy - 10}};
        HRGN region = ::CreatePolygonRgn(in, 5, WINDING);
        HBRUSH brush = ::CreateSolidBrush(fill);
        ::FillRgn(dc, region, brush);
        ::DeleteObject(brush);
        ::DeleteObject(region);
      }
      ::Polygon(dc, pts, 5);
      break;
    }
    case 8:
      line(stroke, p, {{b.left, cy - 10}, {cx, b.top}, {b.right, cy - 10}, {cx + w / 4, b.bottom}, {cx - w / 4, b.bottom}});
      break;
    case 9:
      ::Arc(dc, b.left, cy - w / 4 + 10, cx, cy + w / 4 + 10, b.left, cy - w / 4 + 10, cx, cy);
      ::Arc(dc, cx, cy - w / 4 + 10, b.right, cy + w / 4 + 10, cx, cy - w / 4 + 10, b.right, cy);
      break;
    case 10: fillRect(CRect(b.left, cy - 10, b.right, cy + 10), fill); break;
    case 11:
      fillRect(b, kGrey);
      line(fill, p, {{b.left, b.bottom + 4}, {b.right, b.bottom + 4}});
      break;
    case 12: {
      fillRect(b, kGrey);
      std::vector<POINT> zig;
      zig.push_back({b.left, b.bottom + 8});
      bool up = true;
      // A zigzag with one point every 4 pixels, alternating between 4 and 8 below the box. For
      // b.left 30 and b.right 50 the points are (30,+8), (34,+4), (38,+8), (42,+4), (46,+8).
      for (int x = b.left + 4; x < b.right; x += 4, up = !up) zig.push_back({x, b.bottom + (up ? 4 : 8)});
      HPEN pn = ::CreatePen(PS_SOLID, p, fill);
      HGDIOBJ old = ::SelectObject(dc, pn);
      ::Polyline(dc, zig.data(), static_cast<int>(zig.size()));
      ::SelectObject(dc, old);
      ::DeleteObject(pn);
      break;
    }
    case 13:
      fillRect(b, kGrey);
      line(fill, p, {{b.left, cy}, {b.right, cy}});
      break;
    case 14:
      fillRect(b, kGrey);
      // Under the grey box, as a caret stands under the text it marks.
      line(fill, p, {{cx - 4, b.bottom + 10}, {cx, b.bottom + 2}, {cx + 4, b.bottom + 10}});
      break;
    default: break;
  }
  ::SelectObject(dc, oldBrush);
  ::SelectObject(dc, oldPen);
  ::DeleteObject(pen);
  (void)h;
}

// ---- the mouse ---------------------------------------------------------------------------------------------

CSkinWidget* CQndEdt_AnnotPropertyView::HitTestWidgets(CPoint point, CSkinWidgetGroup** group) const {
  // In compact mode only visible compact buttons count, and the expanded rows are never hit.
  if (!IsExpandedMode() && m_pCompact != nullptr) {
    if (CSkinWidget* w = m_pCompact->HitTest(point); w != nullptr && w->IsVisible()) {
      *group = m_pCompact;
      return w;
    }
    return nullptr;
  }
  // Expanded rows are tried fill first, then stroke; hidden groups are skipped.
  for (CSkinWidgetGroup* g : {m_pFill, m_pStroke}) {
    if (g == nullptr || !g->IsVisible()) continue;
    if (CSkinWidget* w = g->HitTest(point)) {
      *group = g;
      return w;
    }
  }
  return nullptr;
}

void CQndEdt_AnnotPropertyView::OnMouseMove(UINT, CPoint point) {
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  // Bit 8 records that leave tracking was requested, so the request is made once per stay inside
  // the window. OnMouseLeave clears that bit (with bit 1) and the next move asks again.
  if (!(m_nTracking & 8)) {
    TRACKMOUSEEVENT tme = {sizeof(tme), TME_HOVER | TME_LEAVE, m_hWnd, 1};
    if (::TrackMouseEvent(&tme)) m_nTracking |= 8;
  }
  CSkinWidgetGroup* group = nullptr;
  CSkinWidget* w = HitTestWidgets(point, &group);
  // Moves within the same widget do nothing, so there is no repaint per pixel.
  if (w == m_pHovered) return;
  if (m_pHovered != nullptr) m_pHovered->OnMouseLeave();
  // Entering another widget drops any hot width, so the preview falls back to the stored width.
  m_nHotWidth = -1;
  m_pHovered = w;
  m_pHoveredGroup = group;
  if (w != nullptr) w->OnMouseEnter();
  Invalidate(TRUE);
}

LRESULT CQndEdt_AnnotPropertyView::OnMouseLeave(WPARAM, LPARAM) {
  // Clearing the tracking bits lets the next OnMouseMove call TrackMouseEvent again.
  m_nTracking &= ~9;
  if (m_pHovered != nullptr) m_pHovered->OnMouseLeave();
  m_pHovered = nullptr;
  m_pHoveredGroup = nullptr;
  m_nHotWidth = -1;
  InvalidateRect(&m_rcPreview, TRUE);
  Invalidate(TRUE);
  return 0;
}

void CQndEdt_AnnotPropertyView::OnLButtonDown(UINT, CPoint point) {
  CSkinWidgetGroup* group = nullptr;
  if (CSkinWidget* w = HitTestWidgets(point, &group)) w->OnLButtonDown(point);
}

void CQndEdt_AnnotPropertyView::OnLButtonUp(UINT, CPoint point) {
  CSkinWidgetGroup* group = nullptr;
  CSkinWidget* w = HitTestWidgets(point, &group);
  if (w == nullptr) return;
  // In expanded mode the released swatch becomes the only checked widget of its group, like a
  // radio set; compact buttons are never checked.
  if (IsExpandedMode()) {
    for (int i = 0; i < group->GetCount(); ++i) group->GetAt(i)->SetChecked(group->GetAt(i) == w);
  }
  w->OnLButtonUp(point);
}

// The right button and the wheel are swallowed so they do nothing in this view.
void CQndEdt_AnnotPropertyView::OnRButtonDown(UINT, CPoint) {}
void CQndEdt_AnnotPropertyView::OnRButtonUp(UINT, CPoint) {}
BOOL CQndEdt_AnnotPropertyView::OnMouseWheel(UINT, short, CPoint) { return TRUE; }

// ---- changes -------------------------------------------------------------------------------------------------

void CQndEdt_AnnotPropertyView::SetStrokeColor(COLORREF color) {
  // The last color is remembered even when there is no handler to apply it.
  m_crLastStroke = color;
  if (IQndEdt_AnnotHandler* handler = Handler()) handler->SetColor(m_pPage, m_pAnnot, color);
  // Reading back through SyncFromAnnot shows what the handler actually stored.
  SyncFromAnnot();
  Invalidate(TRUE);
}

void CQndEdt_AnnotPropertyView::SetFillColor(COLORREF color) {
  m_crLastFill = color;
  if (IQndEdt_AnnotHandler* handler = Handler()) handler->SetFillColor(m_pPage, m_pAnnot, color);
  SyncFromAnnot();
  Invalidate(TRUE);
}

void CQndEdt_AnnotPropertyView::SetLineWidthIndex(int position) {
  m_combo.SetCurSelRedraw(position);
  // Item i holds width i+1 (see OnCreate), so position 0 sets width 1.
  if (IQndEdt_AnnotHandler* handler = Handler()) handler->SetBorderWidth(m_pPage, m_pAnnot, static_cast<float>(position + 1));
  Invalidate(TRUE);
}

void CQndEdt_AnnotPropertyView::ApplyStrokeSwatch(UINT command) {
  // Swatch commands are ignored without a page and an annotation, because the handler edit needs
  // both.
  if (m_pPage == nullptr || m_pAnnot == nullptr) return;
  auto* swatch = static_cast<CColorSwatchWidget*>(m_pStroke->FindById(static_cast<int>(command)));
  if (swatch != nullptr) SetStrokeColor(swatch->GetColor());
}

void CQndEdt_AnnotPropertyView::ApplyFillSwatch(UINT command) {
  if (m_pPage == nullptr || m_pAnnot == nullptr) return;
  auto* swatch = static_cast<CColorSwatchWidget*>(m_pFill->FindById(static_cast<int>(command)));
  if (swatch != nullptr) SetFillColor(swatch->GetColor());
}

// Opens a modal popup under the given compact button, converted to screen coordinates, with this
// view as its owner. The popup starts at width 1 when no annotation is selected.
void CQndEdt_AnnotPropertyView::RunPopup(int command, int kind, COLORREF color, BOOL fill) {
  CSkinWidget* button = m_pCompact->FindById(command);
  if (button == nullptr) return;
  CRect anchor = button->GetRect();
  ClientToScreen(&anchor);
  CPropertyPopupDlg popup(this, anchor);
  popup.SetKind(kind);
  popup.SetOwner(static_cast<IQndEdt_AnnotPropertyPopupOwner*>(this));
  popup.m_color = color;
  popup.m_bFill = fill;
  popup.m_fLineWidth = m_pAnnot ? m_pAnnot->GetBorderWidth() : 1.0f;
  popup.DoModal();
}

void CQndEdt_AnnotPropertyView::OnStrokeColorButton() {
  RunPopup(ID_ANNOT_STROKE_COLOR, kPopupColor, ColorOr(m_pAnnot, false, 0xFFFFFF), FALSE);
}

void CQndEdt_AnnotPropertyView::OnFillColorButton() {
  // The fill button starts with the fill color, then the stroke color, then white, whichever is
  // found first.
  RunPopup(ID_ANNOT_FILL_COLOR, kPopupColor, ColorOr(m_pAnnot, true, ColorOr(m_pAnnot, false, 0xFFFFFF)), TRUE);
}

void CQndEdt_AnnotPropertyView::OnLineWidthButton() { RunPopup(ID_ANNOT_LINE_WIDTH, kPopupLineWidth, 0, FALSE); }

LRESULT CQndEdt_AnnotPropertyView::OnComboHotItem(WPARAM id, LPARAM index) {
  // Only changes to a new, non-negative item of the width list repaint the preview, and only its
  // rectangle.
  if (static_cast<int>(id) == ID_ANNOT_LINE_WIDTH && index >= 0 && static_cast<int>(index) != m_nHotWidth) {
    m_nHotWidth = static_cast<int>(index);
    InvalidateRect(&m_rcPreview, TRUE);
  }
  return 0;
}

LRESULT CQndEdt_AnnotPropertyView::OnComboSelChange(WPARAM id, LPARAM) {
  if (m_pAnnot == nullptr || static_cast<int>(id) != ID_ANNOT_LINE_WIDTH) return 0;
  int position = m_combo.GetCurSel();
  // A selection of -1 changes nothing but still repaints the preview.
  if (position >= 0) {
    if (IQndEdt_AnnotHandler* handler = Handler())
      handler->SetBorderWidth(m_pPage, m_pAnnot, static_cast<float>(m_combo.GetItemData(position)));
    // The chosen item stays the hot width, so the preview keeps showing it until the mouse moves
    // to another widget or leaves.
    m_nHotWidth = position;
  }
  InvalidateRect(&m_rcPreview, TRUE);
  return 0;
}

// Undo can change the annotation's colors or width, so the controls are read back afterwards.
void CQndEdt_AnnotPropertyView::OnUndo() {
  if (m_pDocument != nullptr) m_pDocument->GetUndoManager()->Undo();
  SyncFromAnnot();
  Invalidate(TRUE);
}

void CQndEdt_AnnotPropertyView::OnRedo() {
  if (m_pDocument != nullptr) m_pDocument->GetUndoManager()->Redo();
  SyncFromAnnot();
  Invalidate(TRUE);
}
