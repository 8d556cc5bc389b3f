/*
 * Runs the task panel's image page. OnCreate builds two groups from the same six kImageActions
 * entries: an icon-only compact group and a captioned segmented group. OnSize places a square
 * preview at the top and shows only the group that matches the panel's collapsed or expanded
 * state. OnDraw paints the preview and the visible group into a memory DC. Mouse messages go to
 * the widget that WidgetAt finds under the point. Each command handler acts on the image and page
 * stored by SetImageProperties, through Handler, which stays null until both are set.
 */
#include "panels/ImagePropertyView.h"

#include <windows.h>
#include <gdiplus.h>

#include <algorithm>

#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "app/QuandorApp.h"
#include "classlib/MessageMap.h"
#include "document/PDFView.h"
#include "document/QuandorDoc.h"
#include "document/UndoManager.h"
#include "editcontent/IQndEdt_PageObjectHandler.h"
#include "editcontent/ImageFileDialogs.h"
#include "ui/UIFont.h"
#include "panels/PropertyWidgets.h"
#include "panels/RightPanelView.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "ui/MemoryDC.h"
#include "ui/SkinImageCache.h"

namespace {

// One entry per action button: the command it sends, the string id of its caption, the string id
// of its tooltip and its icon path under the skin folder.
struct ImageAction {
  int command;
  UINT text;  // 0: none
  UINT tooltip;
  const wchar_t* icon;
};

// Both groups are built in this order, and OnSize puts the first two expanded buttons side by side
// and stacks each later one on its own row, so reordering the entries changes the layout.
const ImageAction kImageActions[] = {
    {ID_IMAGE_ROTATE_LEFT, 0, ID_IMAGE_ROTATE_LEFT, L"ImgEdit\\RotateImgLeft.pdf"},
    {ID_IMAGE_ROTATE_RIGHT, 0, ID_IMAGE_ROTATE_RIGHT, L"ImgEdit\\RotateImgRight.pdf"},
    {ID_IMAGE_CROP, ID_IMAGE_CROP, IDS_IMAGE_CROP_TIP, L"ImgEdit\\CropImg.pdf"},
    {ID_IMAGE_EXPORT, ID_IMAGE_EXPORT, IDS_IMAGE_EXPORT_TIP, L"ImgEdit\\ExportImg.pdf"},
    {ID_IMAGE_REPLACE, ID_IMAGE_REPLACE, IDS_IMAGE_REPLACE_TIP, L"ImgEdit\\ReplaceImg.pdf"},
    {ID_IMAGE_DELETE, ID_IMAGE_DELETE, IDS_IMAGE_DELETE_TIP, L"ImgEdit\\DeleteImg.pdf"},
};

}  // namespace

IMPLEMENT_DYNCREATE(CQndEdt_ImagePropertyView, CView)

BEGIN_MESSAGE_MAP(CQndEdt_ImagePropertyView, CView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK_AS_PRESS()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_MESSAGE(WM_MOUSELEAVE, &CQndEdt_ImagePropertyView::OnMouseLeave)
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_MOUSEWHEEL()
  ON_WM_KEYDOWN()
  ON_COMMAND(ID_IMAGE_ROTATE_LEFT, &CQndEdt_ImagePropertyView::OnRotateLeft)
  ON_COMMAND(ID_IMAGE_ROTATE_RIGHT, &CQndEdt_ImagePropertyView::OnRotateRight)
  ON_COMMAND(ID_IMAGE_CROP, &CQndEdt_ImagePropertyView::OnCrop)
  ON_COMMAND(ID_IMAGE_EXPORT, &CQndEdt_ImagePropertyView::OnExport)
  ON_COMMAND(ID_IMAGE_REPLACE, &CQndEdt_ImagePropertyView::OnReplace)
  ON_COMMAND(ID_IMAGE_DELETE, &CQndEdt_ImagePropertyView::OnDelete)
  ON_COMMAND(ID_EDIT_UNDO, &CQndEdt_ImagePropertyView::OnUndo)
  ON_COMMAND(ID_EDIT_REDO, &CQndEdt_ImagePropertyView::OnRedo)
END_MESSAGE_MAP()

CQndEdt_ImagePropertyView::CQndEdt_ImagePropertyView() = default;
// Frees the caption font that OnCreate made for the expanded buttons.
CQndEdt_ImagePropertyView::~CQndEdt_ImagePropertyView() { m_font.DeleteObject(); }

// Scales w x h uniformly so its larger side fits p, rounding to the nearest pixel. Example: 240 x
// 120 in p=120 gives fx=2, fy=1, f=2, so 120 x 60. A picture that already fits, such as 60 x 30,
// gets p x p rather than its own size.
void CQndEdt_ImagePropertyView::PreviewSize(int w, int h, int p, int* width, int* height) {
  float fx = static_cast<float>(w) / p, fy = static_cast<float>(h) / p;
  if (fx > 1 || fy > 1) {
    float f = std::max(fx, fy);
    *width = static_cast<int>(w / f + 0.5f);
    *height = static_cast<int>(h / f + 0.5f);
  } else {
    *width = *height = p;
  }
}

int CQndEdt_ImagePropertyView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  // s scales every pixel measure here and in OnSize.
  float s = PanelScale();
  m_tooltip.Create(this);
  m_tooltip.Activate(TRUE);
  NONCLIENTMETRICSW metrics;
  FillUIFontLogFont(&metrics);
  LOGFONTW lf = metrics.lfCaptionFont;
  // The system caption font at normal weight; only the expanded group's buttons use it.
  lf.lfWeight = 400;
  m_font.CreateFontIndirect(&lf);
  CString folder = CSkinImageCache::Instance()->GetSkinFolder();
  // The compact group's buttons have empty captions and show only icons and tooltips, spaced 12
  // scaled pixels apart; OnDestroy deletes the group.
  m_pCompact = new CSkinWidgetGroup(this, TRUE);
  m_pCompact->SetSpacing(static_cast<int>(12 * s));
  for (const ImageAction& a : kImageActions) {
    auto* button = new CIconTextButton;
    button->SetCheckedFrozen(TRUE);
    button->SetRoundedHover(FALSE);
    button->SetOutline(FALSE);
    button->SetIconSize(24, 24);
    // Each button sends a.command to this view, and the message map routes it to the matching
    // On... handler.
    button->Init(L"", GetLangString("Quandor", a.tooltip), CRect(0, 0, 0, 0), this, this, folder + a.icon, a.command);
    m_pCompact->AddWidget(button, a.command);
  }
  // The expanded group carries the same commands, with a caption wherever a.text is nonzero; the
  // two rotate entries have none and show only their icons.
  m_pActions = new CSegmentedWidgetGroup(this, FALSE);
  m_pActions->SetFrame(FALSE);
  for (const ImageAction& a : kImageActions) {
    auto* button = new CIconTextButton;
    button->SetIconSize(24, 24);
    button->SetFont(&m_font);
    CString text = a.text ? GetLangString("Quandor", a.text) : CString();
    button->Init(text, GetLangString("Quandor", a.tooltip), CRect(0, 0, 0, 0), this, this, folder + a.icon, a.command);
    m_pActions->AddWidget(button, a.command);
  }
  m_pActions->SetColors(0xF5F5F5, 0xF5F5F5, 0xFFFFFF);
  return 0;
}

// Deletes both groups built in OnCreate and clears m_pHovered, which pointed at a widget in one of
// them, so a later comparison in OnMouseMove sees null rather than a deleted widget.
void CQndEdt_ImagePropertyView::OnDestroy() {
  delete m_pActions;
  m_pActions = nullptr;
  delete m_pCompact;
  m_pCompact = nullptr;
  m_pHovered = nullptr;
  if (m_tooltip.m_hWnd != nullptr) m_tooltip.DestroyWindow();
  CView::OnDestroy();
}

// The view counts as collapsed only when its parent is the right panel and that panel is not
// expanded; any other parent, or none, means expanded.
bool CQndEdt_ImagePropertyView::IsCollapsed() const {
  CWnd* parent = GetParent();
  return parent != nullptr && parent->IsKindOf(RUNTIME_CLASS(CQndEdt_RightPanelView)) &&
         !static_cast<CQndEdt_RightPanelView*>(parent)->IsExpanded();
}

void CQndEdt_ImagePropertyView::RegisterTooltips(CSkinWidgetGroup* group) { RegisterWidgetTooltips(m_tooltip, this, group); }

void CQndEdt_ImagePropertyView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  // Skips a zero size and any size message that arrives before OnCreate has built the groups.
  if (cx == 0 || cy == 0 || m_pActions == nullptr || m_pCompact == nullptr) return;
  float s = PanelScale();
  CRect c;
  GetClientRect(&c);
  // The preview is a square 120 scaled pixels wide, centred horizontally at the top of the client
  // area.
  int p = static_cast<int>(120 * s);
  m_rcPreview.left = (c.Width() - p) / 2;
  m_rcPreview.right = m_rcPreview.left + p;
  m_rcPreview.top = c.top;
  m_rcPreview.bottom = c.top + p;
  // In collapsed state only the compact group shows, 4 scaled pixels in from the left; its
  // tooltips are registered again because the visible group changed.
  if (IsCollapsed()) {
    m_pCompact->Show(TRUE);
    m_pActions->Show(FALSE);
    m_pCompact->SetOrigin(CPoint(static_cast<int>(4 * s), 0), TRUE);
    RegisterTooltips(m_pCompact);
    return;
  }
  m_pCompact->Show(FALSE);
  m_pActions->Show(TRUE);
  int x0 = static_cast<int>(4 * s), gap = static_cast<int>(12 * s), rowGap = static_cast<int>(20 * s);
  // Expanded, the first two buttons share a row, each taking half of the width left after the
  // inset and two gaps. Example: width 300 at s=1 gives half=(300-4-24)/2=136, so the left button
  // spans 4..140 and the right one 152..288.
  int half = (c.Width() - x0 - 2 * gap) / 2;
  int top = m_rcPreview.bottom + rowGap;
  CSkinWidget* left = m_pActions->GetAt(0);
  int w = 0, h = 0;
  // Both buttons of the first row take the height measured for the first one.
  left->Measure(&w, &h, TRUE);
  CRect r(x0, top, x0 + half, top + h);
  left->SetRect(r);
  CRect right = r;
  right.OffsetRect(half + gap, 0);
  m_pActions->GetAt(1)->SetRect(right);
  // previous spans the whole first row, so every later button is as wide as both first buttons
  // plus the gap.
  CRect previous(x0, top, right.right, top + h);
  // Each later button goes rowGap below the one above it and keeps its own measured height.
  for (int i = 2; i < m_pActions->GetCount(); ++i) {
    CSkinWidget* b = m_pActions->GetAt(i);
    b->Measure(&w, &h, TRUE);
    CRect next(previous.left, previous.bottom + rowGap, previous.right, previous.bottom + rowGap + h);
    b->SetRect(next);
    previous = next;
  }
  // The bounds take in every row, from the first row's top to the last row's bottom.
  m_pActions->SetBounds(CRect(x0, top, right.right, previous.bottom), FALSE);
  RegisterTooltips(m_pActions);
}

// Returns TRUE without erasing, because OnDraw fills the whole client area itself.
BOOL CQndEdt_ImagePropertyView::OnEraseBkgnd(CDC*) { return TRUE; }

void CQndEdt_ImagePropertyView::OnDraw(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  // Everything is drawn off screen and copied to the window once, by CopyTo at the end.
  CMemoryDC memory(pDC->GetSafeHdc(), client.Width(), client.Height());
  ::FillRect(memory, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::SetBkMode(memory, TRANSPARENT);
  // One device for the whole paint; DrawAll receives it, and it is released only after the copy.
  IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice();
  if (device != nullptr) device->Attach(memory, 0, 0, 2);
  // In collapsed state the preview square is not drawn at all.
  bool collapsed = IsCollapsed();
  if (!collapsed) {
    HBRUSH grey = ::CreateSolidBrush(RGB(151, 151, 151));
    ::FillRect(memory, &m_rcPreview, grey);
    ::DeleteObject(grey);
    // With no image, for instance after OnDelete, the grey square stays empty.
    IQndCore_Image* image = m_pImage ? m_pImage->GetImage() : nullptr;
    if (image != nullptr && m_rcPreview.Width() > 0) {
      int w = 0, h = 0;
      // The bitmap is requested at the scaled size and centred inside the preview square.
      PreviewSize(image->GetWidth(), image->GetHeight(), m_rcPreview.Width(), &w, &h);
      if (IQndCore_Bitmap* bitmap = image->GetBitmap(w, h)) {
        if (IQndCore_WindowsDevice* preview = DERIR_CreateWindowsDevice()) {
          preview->Attach(memory, 0, 0, 2);
          preview->DrawBitmap(bitmap, (m_rcPreview.Width() - w) / 2 + m_rcPreview.left,
                              (m_rcPreview.Height() - h) / 2 + m_rcPreview.top, 0);
          preview->Release();
        }
        bitmap->Release();
      }
    }
  }
  {
    // The Graphics object and the temporary CDC both wrap the memory DC. The CDC only borrows the
    // handle and is detached before the block ends.
    Gdiplus::Graphics graphics(static_cast<HDC>(memory));
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    CDC dc;
    dc.Attach(memory);
    if (collapsed && m_pCompact != nullptr) m_pCompact->DrawAll(&graphics, &dc, device);
    if (!collapsed && m_pActions != nullptr) m_pActions->DrawAll(&graphics, &dc, device);
    dc.Detach();
  }
  memory.CopyTo(pDC->GetSafeHdc());
  if (device != nullptr) device->Release();
}

// The image arrives untyped and is stored as a page object. The repaint covers only the preview,
// and only once the view has a window and a laid-out preview.
void CQndEdt_ImagePropertyView::SetImageProperties(IQndEdt_ViewPage* page, void* image, int repaint) {
  m_pPage = page;
  m_pImage = static_cast<IQndCore_PageObject*>(image);
  if (repaint && !m_rcPreview.IsRectEmpty() && m_hWnd != nullptr) InvalidateRect(&m_rcPreview, TRUE);
}

CSkinWidget* CQndEdt_ImagePropertyView::WidgetAt(CPoint point) const {
  // When collapsed, the compact group is hit-tested first. The expanded group is tried only while
  // visible, and OnSize hides it in this state.
  if (IsCollapsed()) {
    if (CSkinWidget* w = m_pCompact ? m_pCompact->HitTest(point) : nullptr) return w;
  }
  return m_pActions && m_pActions->IsVisible() ? m_pActions->HitTest(point) : nullptr;
}

// Looks in the group that matches the current state, so the same id finds a different widget after
// the panel folds.
CSkinWidget* CQndEdt_ImagePropertyView::FindAction(int id) const {
  CSkinWidgetGroup* group = IsCollapsed() ? m_pCompact : m_pActions;
  return group ? group->FindById(id) : nullptr;
}

void CQndEdt_ImagePropertyView::OnLButtonDown(UINT, CPoint point) {
  if (CSkinWidget* w = WidgetAt(point)) w->OnLButtonDown(point);
  Default();
}

// The released button is unchecked, so no action button stays checked after a click.
void CQndEdt_ImagePropertyView::OnLButtonUp(UINT, CPoint point) {
  if (CSkinWidget* w = WidgetAt(point)) {
    w->OnLButtonUp(point);
    w->SetChecked(FALSE);
  }
  Default();
}

void CQndEdt_ImagePropertyView::OnMouseMove(UINT, CPoint point) {
  Default();
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  // Tracking is requested once and asked for again only after OnMouseLeave clears m_bTracking.
  if (!m_bTracking) {
    TRACKMOUSEEVENT tme = {sizeof(tme), TME_HOVER | TME_LEAVE, m_hWnd, 1};
    m_bTracking = ::TrackMouseEvent(&tme) ? 1 : 0;
  }
  CSkinWidget* under = WidgetAt(point);
  // Enter and leave reach a widget only when the widget under the pointer changes, and each change
  // repaints the whole view.
  if (under != m_pHovered) {
    if (m_pHovered != nullptr) m_pHovered->OnMouseLeave();
    m_pHovered = under;
    if (under != nullptr) under->OnMouseEnter();
    Invalidate(FALSE);
  }
}

// The hovered widget keeps its highlight until the mouse comes back.
LRESULT CQndEdt_ImagePropertyView::OnMouseLeave(WPARAM, LPARAM) {
  // Lets the next mouse move ask for leave tracking again.
  m_bTracking = 0;
  return 0;
}

// Right clicks are ignored, and the wheel is reported as handled without scrolling.
void CQndEdt_ImagePropertyView::OnRButtonDown(UINT, CPoint) {}
void CQndEdt_ImagePropertyView::OnRButtonUp(UINT, CPoint) {}
BOOL CQndEdt_ImagePropertyView::OnMouseWheel(UINT, short, CPoint) { return TRUE; }

void CQndEdt_ImagePropertyView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  ForwardTaskPanelKey(m_pDocument, nChar, nRepCnt, nFlags);
}

// Returns null unless an image, a page and the application services are all present; the handler
// is looked up by kind from the services.
IQndEdt_PageObjectHandler* CQndEdt_ImagePropertyView::Handler() const {
  IQndEdt_AppServices* hub = QndGetAppServices();
  if (m_pImage == nullptr || m_pPage == nullptr || hub == nullptr) return nullptr;
  return hub->FindPageObjectHandlerByKind(1);
}

// Rotate left passes +90 and rotate right passes -90 to the same handler call.
void CQndEdt_ImagePropertyView::OnRotateLeft() {
  if (IQndEdt_PageObjectHandler* h = Handler()) h->Rotate(m_pImage, m_pPage, 90);
}

void CQndEdt_ImagePropertyView::OnRotateRight() {
  if (IQndEdt_PageObjectHandler* h = Handler()) h->Rotate(m_pImage, m_pPage, -90);
}

// Crop mode is started with only the page; the image is not passed.
void CQndEdt_ImagePropertyView::OnCrop() {
  if (IQndEdt_PageObjectHandler* h = Handler()) h->SetCropMode(1, m_pPage);
}

// The handler is fetched only to check that an image and a page exist. A cancelled dialog returns
// an empty path and does nothing.
void CQndEdt_ImagePropertyView::OnExport() {
  IQndEdt_PageObjectHandler* h = Handler();
  if (h == nullptr) return;
  CString path = editcontent::AskExportImageFile();
  if (path.IsEmpty()) return;
  editcontent::ExportAndReveal(m_pImage, path);
}

void CQndEdt_ImagePropertyView::OnReplace() {
  IQndEdt_PageObjectHandler* h = Handler();
  if (h == nullptr) return;
  // The open dialog uses the export filter. On success the view follows the object that the
  // handler returns.
  CString path = editcontent::AskOpenImageFile(editcontent::kExportFilter);
  if (path.IsEmpty()) return;
  IQndCore_PageObject* replaced = h->ReplaceImage(m_pImage, m_pPage, path);
  // A picture that cannot be read changes nothing: the image stays, and the user hears why.
  if (replaced == nullptr) {
    editcontent::ShowImageNotRead(path);
  } else {
    m_pImage = replaced;
  }
  if (!m_rcPreview.IsRectEmpty()) InvalidateRect(&m_rcPreview, TRUE);
}

// After the handler deletes the object, the view forgets it, so the preview empties and Handler
// returns null for any further action.
void CQndEdt_ImagePropertyView::OnDelete() {
  IQndEdt_PageObjectHandler* h = Handler();
  if (h == nullptr) return;
  h->DeleteObject(m_pImage, m_pPage);
  m_pImage = nullptr;
  if (!m_rcPreview.IsRectEmpty()) InvalidateRect(&m_rcPreview, TRUE);
}

// Undo and redo act on the document's undo manager and do nothing while no document is set.
void CQndEdt_ImagePropertyView::OnUndo() {
  if (m_pDocument != nullptr) m_pDocument->GetUndoManager()->Undo();
}

void CQndEdt_ImagePropertyView::OnRedo() {
  if (m_pDocument != nullptr) m_pDocument->GetUndoManager()->Redo();
}
