/*
 * Builds and runs the floating bar's widget group. OnCreate makes one widget for each row of
 * kBarRows. CalcSize and OnSize place the group 10 pixels in from the top-left corner. The view's
 * calls to SetPageInfo and SetZoom update the two text boxes, and the window widens or narrows
 * about its centre when their text width changes. Painting is buffered: first the page copy kept
 * by RenderBackground, then a rounded white panel inset 6 pixels, the widgets, and a six-pixel
 * shadow in the margin. Mouse input goes to the widget under the cursor, and idle updates keep
 * checks and enabled states in step with the app and the view.
 */
#include "app/PageZoomBar.h"

#include <gdiplus.h>

#include <algorithm>
#include <cstring>

#include "annotations/IQndEdt_Tool.h"
#include "app/LanguageService.h"
#include "app/QuandorApp.h"
#include "app/ToolPaneControls.h"
#include "classlib/AfxGlobals.h"
#include "classlib/MessageMap.h"
#include "document/PDFView.h"
#include "ui/UIFont.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "ui/MemoryDC.h"
#include "ui/SkinImageCache.h"

namespace {

// One widget of the bar: its command id, a language-string id looked up in OnCreate (0 means
// none), and an icon path relative to the skin folder.
struct BarRow {
  int id;
  int text;  // stored as the tooltip; the bar shows no tooltips
  const wchar_t* icon;
};

// Widgets are added to the group in this order. The two boxes and the separators have no icon, and
// separators have no text either.
const BarRow kBarRows[] = {
    {ID_TWO_PAGES, 34247, L"MainToolPane\\Zoom\\TwoPages.pdf"},
    {ID_FIT_MODE, 33064, L"MainToolPane\\Zoom\\Actual.pdf"},
    {ID_ZOOM_BOX, 33067, nullptr},
    {ID_VIEW_ZOOM_OUT, 33066, L"MainToolPane\\Zoom\\ZoomOut.pdf"},
    {ID_VIEW_ZOOM_IN, 33065, L"MainToolPane\\Zoom\\ZoomIn.pdf"},
    {ID_SEPARATOR, 0, nullptr},
    {ID_VIEW_PREV_PAGE, 33068, L"MainToolPane\\Basic\\prevpage.pdf"},
    {ID_VIEW_NEXT_PAGE, 33069, L"MainToolPane\\Basic\\nextpage.pdf"},
    {ID_PAGE_BOX, 33070, nullptr},
    {ID_SEPARATOR, 0, nullptr},
    {ID_BAR_HAND, 33071, L"MainToolPane\\Basic\\handtool.pdf"},
    {ID_BAR_SELECT_TEXT, 33072, L"MainToolPane\\Basic\\selecttext.pdf"},
    {ID_SEPARATOR, 0, nullptr},
    {ID_BAR_PIN, 34248, L"MainToolPane\\Nail.pdf"},
};

// There are 21 ascending scales, matched by index to the ID_ZOOM_FACTOR_FIRST range. Their ends,
// 0.01 and 64, are also the limits at which OnIdleUpdateCmdUI disables zoom out and zoom in.
const double kZoomFactors[] = {0.01, 0.05, 0.10, 0.15, 0.25, 0.33, 0.50, 0.75, 1.00, 1.25, 1.50,
                               2.00, 3.00, 4.00, 6.00, 8.00, 12.00, 16.00, 24.00, 32.00, 64.00};
const int kZoomFactorCount = static_cast<int>(sizeof(kZoomFactors) / sizeof(kZoomFactors[0]));

// Grey levels of the shadow: the edge lines from the panel outwards, and the corner table.
const int kEdgeGreys[6] = {187, 193, 202, 207, 210, 221};
// DrawShadow reads only indices 0 to 37 of this table.
const int kCornerGreys[48] = {207, 211, 215, 218, 221, 224, 208, 212, 216, 219, 222, 225, 209, 213, 217, 220,
                              223, 226, 211, 215, 219, 222, 225, 228, 212, 216, 220, 223, 226, 229, 214, 218,
                              222, 225, 228, 231, 216, 220, 224, 227, 229, 232, 221, 225, 229, 232, 235, 238};

// Puts 45 in the top byte and repeats the grey in the three lower bytes, so 187 gives 0x2DBBBBBB.
uint32_t ShadowColor(int grey) {
  return 45u << 24 | static_cast<uint32_t>(grey) << 16 | static_cast<uint32_t>(grey) << 8 | static_cast<uint32_t>(grey);
}

}  // namespace

BEGIN_MESSAGE_MAP(CPageZoomBar, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK_AS_PRESS()
  ON_WM_LBUTTONUP()
  ON_MESSAGE(WM_IDLEUPDATECMDUI, &CPageZoomBar::OnIdleUpdateCmdUI)
  ON_COMMAND(ID_BAR_PIN, &CPageZoomBar::OnPin)
  ON_COMMAND_RANGE(ID_ZOOM_FACTOR_FIRST, ID_ZOOM_FACTOR_LAST, &CPageZoomBar::OnZoomFactor)
END_MESSAGE_MAP()

CPageZoomBar::CPageZoomBar() = default;

// m_pHover and m_pCurrentTool are not deleted because they point at widgets inside the group.
CPageZoomBar::~CPageZoomBar() {
  delete m_pBackground;
  delete m_pGroup;
}

// Returns null before the window exists and also when the parent is any other kind of window.
CQndEdt_PDFView* CPageZoomBar::View() const {
  CWnd* parent = m_hWnd != nullptr ? GetParent() : nullptr;
  return parent != nullptr && parent->IsKindOf(RUNTIME_CLASS(CQndEdt_PDFView)) ? static_cast<CQndEdt_PDFView*>(parent)
                                                                                : nullptr;
}

// Returns null before OnCreate has made the group.
CSkinWidget* CPageZoomBar::FindWidget(int id) const { return m_pGroup ? m_pGroup->FindById(id) : nullptr; }

// The font made here is used only by the zoom box and the page box.
int CPageZoomBar::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  NONCLIENTMETRICSW metrics;
  std::memset(&metrics, 0, sizeof(metrics));
  // A size of 500 asks for the metrics without the padded-border field.
  metrics.cbSize = 500;
  ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 500, &metrics, 0);
  LOGFONTW font = metrics.lfCaptionFont;
  float sx = 1.0f, sy = 1.0f;
  if (CQuandorApp* app = QndGetApp()) app->GetDpiScale(&sx, &sy);
  // The smaller DPI scale is cut to a whole number before multiplying, so a scale of 1.5 leaves
  // the height unchanged.
  font.lfHeight = static_cast<LONG>(font.lfHeight * static_cast<int>(std::min(sx, sy)));
  if (font.lfHeight > 20) font.lfHeight = 20;
  ::lstrcpynW(font.lfFaceName, InterfaceFaceForCodePage(::GetACP()), LF_FACESIZE);
  font.lfWeight = FW_NORMAL;
  m_font.CreateFontIndirect(&font);

  m_pGroup = new CSkinWidgetGroup(this, FALSE);
  CWnd* parent = GetParent();
  CWnd* grandparent = parent ? parent->GetParent() : nullptr;
  // This is the great-grandparent that receives every command except the pin's. If the parent
  // chain is shorter, the target is null.
  CWnd* mdiView = grandparent ? grandparent->GetParent() : nullptr;
  CString skins = CSkinImageCache::Instance()->GetSkinFolder();
  for (const BarRow& row : kBarRows) {
    CString tooltip = row.text ? GetLangString("Quandor", static_cast<UINT>(row.text)) : CString();
    CToolButton* w;
    switch (row.id) {
      case ID_FIT_MODE: w = new CFitModeButton; break;
      case ID_ZOOM_BOX: w = new CZoomBox; break;
      case ID_PAGE_BOX: w = new CPageNumberBox; break;
      default: w = new CToolButton; break;
    }
    if (row.id == ID_ZOOM_BOX || row.id == ID_PAGE_BOX) w->SetFont(&m_font);
    // Commands of the pin are sent to the bar itself, where OnPin handles them.
    CWnd* target = row.id == ID_BAR_PIN ? this : mdiView;
    if (row.id == ID_SEPARATOR) {
      w->SetSeparator(TRUE);
      w->Init(nullptr, nullptr, CRect(0, 0, 0, 0), this, target, nullptr, row.id);
    } else {
      w->Init(nullptr, tooltip, CRect(0, 0, 0, 0), this, target, row.icon ? CString(skins + row.icon) : CString(),
              row.id);
      w->SetBackgroundFlags(TRUE, TRUE);
    }
    // Fit mode and the zoom box open a menu from a drop arrow, and the zoom box's menu carries the
    // zoom-factor commands.
    if (row.id == ID_FIT_MODE || row.id == ID_ZOOM_BOX) {
      w->SetMenuId(row.id == ID_FIT_MODE ? IDR_FIT_MODE_MENU : IDR_ZOOM_FACTORS_MENU);
      w->SetDropArrow(TRUE);
    }
    m_pGroup->AddWidget(w, row.id);
  }
  return 0;
}

// Frees the font's GDI object together with the window, so that OnCreate can make it again.
void CPageZoomBar::OnDestroy() {
  m_font.DeleteObject();
  CWnd::OnDestroy();
}

// The group is laid out at (10,10) with 4-pixel spacing. Each dimension adds 20 pixels, so bounds
// of 300 x 24 give 320 x 44.
void CPageZoomBar::CalcSize(int* width, int* height) {
  *width = *height = 0;
  if (m_pGroup == nullptr) return;
  m_pGroup->SetSpacing(4);
  m_pGroup->SetOrigin(CPoint(10, 10), TRUE);
  CRect bounds = m_pGroup->GetBounds();
  *width = bounds.Width() + 2 * 4 + 12;
  *height = bounds.Height() + 2 * 4 + 12;
}

// Skipped while the window is minimised or empty.
void CPageZoomBar::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (cx == 0 || cy == 0 || m_pGroup == nullptr) return;
  CRect client;
  GetClientRect(&client);
  // Deflating by 6 and offsetting by 4 puts the origin at (10,10), the same as CalcSize.
  client.DeflateRect(6, 6);
  client.OffsetRect(4, 4);
  m_pGroup->SetOrigin(client.TopLeft(), TRUE);
}

// The difference is split between the two sides. A group that grows by 10 pixels moves each edge
// out by 5; an odd difference of 7 moves each edge by 3, so the window grows by 6. A negative
// difference shrinks the window.
void CPageZoomBar::ResizeAroundCentre(int oldWidth) {
  // Lays the group out again at its current origin so that GetBounds reflects the new widget
  // sizes.
  m_pGroup->SetOrigin(m_pGroup->GetOrigin(), TRUE);
  int d = m_pGroup->GetBounds().Width() - oldWidth;
  CWnd* parent = GetParent();
  if (d == 0 || parent == nullptr) return;
  CRect rc;
  GetWindowRect(&rc);
  parent->ScreenToClient(&rc);
  rc.InflateRect(d / 2, 0);
  MoveWindow(&rc, TRUE);
  UpdateWindow();
}

// The box is repainted every time, but the window is resized only when the box reports that the
// new number needs another width.
void CPageZoomBar::SetPageInfo(int page, int count) {
  m_nPage = page;
  m_nCount = count;
  auto* box = static_cast<CPageNumberBox*>(FindWidget(ID_PAGE_BOX));
  if (box == nullptr) return;
  int oldWidth = m_pGroup->GetBounds().Width();
  box->SetPageInfo(page, count);
  CRect rc = box->GetRect();
  InvalidateRect(&rc);
  if (!box->WidthChanges(page)) return;
  ResizeAroundCentre(oldWidth);
}

// Measuring the box before and after the text change decides between a simple repaint and a
// resize.
void CPageZoomBar::SetZoom(double scale) {
  m_dZoom = scale;
  auto* box = static_cast<CZoomBox*>(FindWidget(ID_ZOOM_BOX));
  if (box == nullptr) return;
  int w0, h0, w1, h1;
  box->Measure(&w0, &h0, TRUE);
  CString text;
  // The scale is truncated rather than rounded, so 1.255 shows as "125%".
  text.Format(L"%d%%", static_cast<int>(scale * 100));
  box->SetText(text);
  box->Measure(&w1, &h1, TRUE);
  if (w0 == w1) {
    CRect rc = box->GetRect();
    rc.InflateRect(2, 2);
    // The rectangle is inflated by 2 pixels so the box's edge is repainted too.
    if (m_hWnd != nullptr) InvalidateRect(&rc);
    return;
  }
  // The group's width as it stands now is passed as the old width, and ResizeAroundCentre compares
  // it with the width after the new layout.
  ResizeAroundCentre(m_pGroup->GetBounds().Width());
}

// Any earlier copy is dropped first, so a null bitmap or a missing window leaves the bar with no
// background.
void CPageZoomBar::RenderBackground(IQndCore_Bitmap* bitmap) {
  delete m_pBackground;
  m_pBackground = nullptr;
  if (bitmap == nullptr || m_hWnd == nullptr) return;
  CRect client;
  GetClientRect(&client);
  HDC barDC = ::GetDC(m_hWnd);
  m_pBackground = new CBitmap;
  m_pBackground->Attach(::CreateCompatibleBitmap(barDC, client.Width(), client.Height()));
  HDC background = ::CreateCompatibleDC(barDC);
  HGDIOBJ oldBackground = ::SelectObject(background, m_pBackground->m_hObject);
  {
    // The whole page bitmap is drawn into a memory DC the size of the bitmap. Only the rectangle
    // under the bar is then copied out.
    CMemoryDC picture(barDC, bitmap->GetWidth(), bitmap->GetHeight());
    if (IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice()) {
      device->Attach(picture, 0, 0, 2);
      device->DrawBitmap(bitmap, 0, 0, 0);
      device->Release();
    }
    if (CWnd* parent = GetParent()) {
      CRect rc;
      GetWindowRect(&rc);
      // The bar's window rectangle, in the parent's client coordinates, gives the offset of the
      // bar within the page picture.
      parent->ScreenToClient(&rc);
      ::BitBlt(background, 0, 0, client.Width(), client.Height(), picture, rc.left, rc.top, SRCCOPY);
    }
  }
  ::SelectObject(background, oldBackground);
  ::DeleteDC(background);
  ::ReleaseDC(m_hWnd, barDC);
}

// ---- painting -----------------------------------------------------------------------------------------

BOOL CPageZoomBar::OnEraseBkgnd(CDC*) { return TRUE; }

// Nothing is erased beforehand, because the whole client area is drawn here from the buffer.
void CPageZoomBar::OnPaint() {
  PaintSkinBuffered(this, [this](const CSkinPaint& p) {
    if (m_pBackground != nullptr && m_pBackground->m_hObject != nullptr) {
      HDC source = ::CreateCompatibleDC(p.memory);
      HGDIOBJ old = ::SelectObject(source, m_pBackground->m_hObject);
      ::BitBlt(p.memory, 0, 0, p.client.Width(), p.client.Height(), source, 0, 0, SRCCOPY);
      ::SelectObject(source, old);
      ::DeleteDC(source);
    }
    CRect panel = p.client;
    // The 6-pixel margin left around the panel is where DrawShadow draws.
    panel.DeflateRect(6, 6);
    Gdiplus::GraphicsPath path;
    AddRoundedRect(&path, panel, 4.3f);
    Gdiplus::SolidBrush fill(Gdiplus::Color(255, 254, 254, 254));
    p.graphics->FillPath(&fill, &path);
    Gdiplus::Pen outline(Gdiplus::Color(255, 228, 228, 228), 2.0f);
    p.graphics->DrawPath(&outline, &path);
    if (m_pGroup != nullptr) m_pGroup->DrawAll(p.graphics, p.dc, p.device);
    // The shadow is drawn last, over the margin, and only when the paint helper provides a device.
    if (p.device != nullptr) DrawShadow(p.device, p.client, panel);
  });
}

// Line i is drawn i pixels outside each panel edge with kEdgeGreys[i], running from grey 187 at
// the edge to 221 at 5 pixels out. The nested loops then dot the corners from kCornerGreys.
void CPageZoomBar::DrawShadow(IQndCore_WindowsDevice* device, const CRect& client, const CRect& p) {
  auto line = [device](float x1, float y1, float x2, float y2, int grey) {
    device->DrawLine(x1, y1, x2, y2, ShadowColor(grey), 2.0f, 45);
  };
  auto dot = [&line](int x, int y, int grey) {
    line(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x), static_cast<float>(y), grey);
  };
  for (int i = 0; i < 6; ++i) {
    float left = static_cast<float>(p.left), right = static_cast<float>(p.right);
    float top = static_cast<float>(p.top), bottom = static_cast<float>(p.bottom);
    line(left, top - i, right, top - i, kEdgeGreys[i]);
    line(left, bottom + i, right, bottom + i, kEdgeGreys[i]);
    line(left - i, top, left - i, bottom, kEdgeGreys[i]);
    line(right + i, top, right + i, bottom, kEdgeGreys[i]);
  }
  for (int a = 0; a < 6; ++a) {
    for (int b = 0; b < 6; ++b) {
      // The left corners are dotted from the client's left edge, which is 6 pixels left of the
      // panel. For a = 0 and b = 0 the index is 7, which gives grey 212.
      dot(client.left + a, p.top - b, kCornerGreys[6 * a - b + 7]);
      // The outermost 2 x 2 of the top-right corner is left undotted.
      if (!(a >= 4 && b >= 4)) dot(p.right + a, p.top - b, kCornerGreys[6 * a + b + 2]);
      dot(client.left + a, p.bottom + b, kCornerGreys[6 * a - b + 7]);
    }
    for (int b = 0; b < 8; ++b) {
      // The bottom-right corner reaches 8 rows down, but rows 6 and 7 of its last two columns are
      // left undotted.
      if (!(a >= 4 && b >= 6)) dot(p.right + a, p.bottom + b, kCornerGreys[6 * a + b]);
    }
  }
}

// ---- updates and input --------------------------------------------------------------------------------

LRESULT CPageZoomBar::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
  // Does nothing until OnCreate has built the group.
  if (m_pGroup == nullptr) return 0;
  CSkinWidget* hand = FindWidget(ID_BAR_HAND);
  CSkinWidget* select = FindWidget(ID_BAR_SELECT_TEXT);
  IQndEdt_AppServices* hub = QndGetAppServices();
  IQndEdt_Tool* tool = hub ? hub->GetCurrentTool() : nullptr;
  if (tool != nullptr && hand != nullptr && select != nullptr) {
    const char* name = tool->GetName();
    bool isHand = name != nullptr && std::strcmp(name, "Hand") == 0;
    bool isSelect = name != nullptr && std::strcmp(name, "SelectText") == 0;
    hand->SetChecked(isHand);
    select->SetChecked(isSelect);
    // The remembered tool widget is the one that OnLButtonDown and OnLButtonUp ignore. It becomes
    // null when the current tool is neither Hand nor SelectText.
    m_pCurrentTool = isHand ? hand : (isSelect ? select : nullptr);
  }
  CQuandorApp* app = QndGetApp();
  if (CSkinWidget* pin = FindWidget(ID_BAR_PIN)) pin->SetChecked(app != nullptr && app->GetAlwaysShowFloatBar() == 1);
  if (CQndEdt_PDFView* view = View()) {
    int page = view->GetCurrentPageIndex();
    float scale = view->GetViewerScale();
    // The page index is zero-based, so previous is enabled from the second page, and next is
    // enabled up to the second-last page.
    if (CSkinWidget* w = FindWidget(ID_VIEW_PREV_PAGE)) w->Enable(page >= 1);
    if (CSkinWidget* w = FindWidget(ID_VIEW_NEXT_PAGE)) w->Enable(page < view->GetPageCount() - 1);
    if (CSkinWidget* w = FindWidget(ID_VIEW_ZOOM_IN)) w->Enable(scale < 64.0f);
    if (CSkinWidget* w = FindWidget(ID_VIEW_ZOOM_OUT)) w->Enable(scale > 0.01f);
  }
  return 0;
}

void CPageZoomBar::OnMouseMove(UINT, CPoint point) {
  Default();
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  // Bit 8 means hover and leave tracking is armed. A failed request clears the bit so that the
  // next move tries again.
  if ((m_nTrackFlags & 8) == 0) {
    TRACKMOUSEEVENT tme = {sizeof(tme), TME_HOVER | TME_LEAVE, m_hWnd, 1};
    if (::TrackMouseEvent(&tme)) {
      m_nTrackFlags |= 8;
    } else {
      m_nTrackFlags &= ~8;
    }
  }
  // When the hovered widget changes, the old one is sent its leave notification before the new one
  // gets its enter notification.
  CSkinWidget* now = m_pGroup ? m_pGroup->HitTest(point) : nullptr;
  if (now == m_pHover) return;
  if (m_pHover != nullptr) m_pHover->OnMouseLeave();
  m_pHover = now;
  if (now != nullptr) now->OnMouseEnter();
}

void CPageZoomBar::OnMouseLeave() {
  // Clearing bit 8 makes the next mouse move arm tracking again.
  m_nTrackFlags &= ~(1 | 8);
  if (m_pHover != nullptr) m_pHover->OnMouseLeave();
  m_pHover = nullptr;
}

// A press outside every widget goes to default handling. A press on the current tool's widget is
// dropped.
void CPageZoomBar::OnLButtonDown(UINT, CPoint point) {
  CSkinWidget* w = m_pGroup ? m_pGroup->HitTest(point) : nullptr;
  if (w == nullptr) {
    Default();
    return;
  }
  if (w != m_pCurrentTool) w->OnLButtonDown(point);
}

// Any stored value other than 1 counts as off, so the toggle always stores 0 or 1. The app writes
// the value to the settings.
void CPageZoomBar::TogglePin() {
  CQuandorApp* app = QndGetApp();
  if (app == nullptr) return;
  int on = app->GetAlwaysShowFloatBar() == 1 ? 0 : 1;
  app->SetAlwaysShowFloatBar(on);
  if (CSkinWidget* pin = FindWidget(ID_BAR_PIN)) pin->SetChecked(on);
}

// Default handling runs after every release, whether or not a widget acted on it.
void CPageZoomBar::OnLButtonUp(UINT, CPoint point) {
  CSkinWidget* w = m_pGroup ? m_pGroup->HitTest(point) : nullptr;
  if (w != nullptr && w != m_pCurrentTool) {
    int id = w->GetId();
    if (id == ID_BAR_PIN) {
      TogglePin();
    } else if (id == ID_TWO_PAGES) {
      bool two = !w->IsChecked();
      w->SetChecked(two);
      if (CQndEdt_PDFView* view = View()) {
        if (two) {
          // The checked state of the button picks between these two layout arguments.
          view->SetPageLayout(3, 2);
        } else {
          view->SetPageLayout(1, 1);
        }
      }
    } else {
      // Before the zoom box's own release handling, it is given the factor command that matches
      // the current scale, compared as floats. A scale of 1.5 gives ID_ZOOM_FACTOR_FIRST + 10; a
      // scale that is not in the table sets nothing.
      if (id == ID_ZOOM_BOX) {
        CQndEdt_PDFView* view = View();
        double scale = view ? view->GetViewerScale() : 0;
        for (int i = 0; i < kZoomFactorCount; ++i) {
          if (static_cast<float>(kZoomFactors[i]) == static_cast<float>(scale))
            static_cast<CZoomBox*>(w)->SetZoomCommand(ID_ZOOM_FACTOR_FIRST + i);
        }
      }
      w->OnLButtonUp(point);
      // A tool button stays checked after a click, and the previously checked tool is unchecked,
      // so at most one of the two shows as checked.
      if (id == ID_BAR_HAND || id == ID_BAR_SELECT_TEXT) {
        w->SetChecked(TRUE);
        if (m_pCurrentTool != nullptr && m_pCurrentTool != w) m_pCurrentTool->SetChecked(FALSE);
        m_pCurrentTool = w;
      }
    }
  }
  Default();
}

// The pin command does the same as clicking the pin.
void CPageZoomBar::OnPin() { TogglePin(); }

// A command id outside the table, or a bar with no view, does nothing.
void CPageZoomBar::OnZoomFactor(UINT nID) {
  int i = static_cast<int>(nID) - ID_ZOOM_FACTOR_FIRST;
  CQndEdt_PDFView* view = View();
  if (i >= 0 && i < kZoomFactorCount && view != nullptr) view->SetZoom(1, kZoomFactors[i], 1);
}
