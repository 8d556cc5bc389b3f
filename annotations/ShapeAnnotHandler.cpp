/*
 * Handles hit testing, cursor feedback, selection drawing and drag editing for shape annotations,
 * with variants for ink, lines, vertex shapes and sticky notes. A press records the press point
 * and annotation, updates the selection and stores the grip kind that was hit as the page's user
 * value. During a group drag, DrawGroupDrag previews the new geometry (vertex shapes are edited
 * live instead), and ApplyGroupDrag commits it with an undo action and marks the document
 * modified. Grip kinds are shared across the methods: 0 is none, 1 is move, 2–9 are the eight
 * GetResizeGrips squares in order, line ends are 2 and 8, and vertex i is 2+i. m_preview holds
 * outlines that DrawSelection draws until a press, a release, an apply or an invalidation clears
 * them.
 */
#include "annotations/ShapeAnnotHandler.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "annotations/AnnotSelItem.h"
#include "annotations/AnnotSettings.h"
#include "annotations/IQndEdt_Tool.h"
#include "annotations/MarkupAnnotHandler.h"
#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CWnd.h"
#include "document/AnnotUndoActions.h"
#include "document/FloatRect.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "document/UndoManager.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

namespace {

// The rectangle is inflated by `by` pixels on every side before it is invalidated, so frames and
// grips drawn around its edges are repainted too. A missing page or host does nothing.
void InvalidateInflated(IQndEdt_ViewPage* page, const RECT& rect, int by) {
  IQndEdt_ViewHost* host = page ? page->GetViewHost() : nullptr;
  if (host == nullptr) return;
  RECT r = rect;
  ::InflateRect(&r, by, by);
  host->InvalidateRect(r.left, r.top, r.right, r.bottom);
}

void InvalidateView(IQndEdt_ViewPage* page) {
  if (IQndEdt_ViewHost* host = page ? page->GetViewHost() : nullptr) host->Invalidate();
}

// Opposite corners and opposite edges share a cursor. For example, kinds 2 (top-left) and 6
// (bottom-right) both give the NW-SE cursor. Kind 0 and unknown kinds give 0.
UINT CursorOfKind(int kind) {
  switch (kind) {
    case 1: return IDC_ANNOT_MOVE;
    case 2: case 6: return IDC_ANNOT_SIZE_NWSE;
    case 3: case 7: return IDC_ANNOT_SIZE_WE;
    case 4: case 8: return IDC_ANNOT_SIZE_NESW;
    case 5: case 9: return IDC_ANNOT_SIZE_NS;
    default: return 0;
  }
}

// The sides of r that a grip of the kind takes from the point.
void ApplyKind(RECT& r, int kind, const POINT& p) {
  // The result is not normalized. Example: r {10,10,50,40} with kind 4 at (5,60) gives
  // {5,10,50,60}, but a point past the opposite side gives an inverted rectangle.
  switch (kind) {
    case 2: r.left = p.x; r.top = p.y; break;
    case 3: r.left = p.x; break;
    case 4: r.left = p.x; r.bottom = p.y; break;
    case 5: r.bottom = p.y; break;
    case 6: r.right = p.x; r.bottom = p.y; break;
    case 7: r.right = p.x; break;
    case 8: r.right = p.x; r.top = p.y; break;
    case 9: r.top = p.y; break;
    default: break;
  }
}

// A 13×13 square around p: PtInRect excludes the right and bottom edges, so it hits p±6 on both
// axes.
RECT GripAround(POINT p) { return RECT{p.x - 6, p.y - 6, p.x + 7, p.y + 7}; }

// The pen and brush of a selection: the annotation's colour (fallback when it has none) XOR
// 0xAAAAAA.
struct SelectionPen {
  // GetColor may leave the fallback in place. The low 24 bits are XORed with 0xAAAAAA so the frame
  // stands out against the annotation; for example, the fallback 0x0000FF becomes 0xAAAA55. The
  // pen is 1 px wide, and a brush of the same colour is made only when withBrush is set.
  SelectionPen(CDC* dc, IQndCore_Annot* annot, uint32_t fallback, bool withBrush) : hdc(dc->GetSafeHdc()) {
    uint32_t color = fallback;
    annot->GetColor(&color);
    COLORREF c = (color & 0xFFFFFF) ^ 0xAAAAAA;
    LOGBRUSH lb = {BS_SOLID, c, 0};
    pen = ::ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 1, &lb, 0, nullptr);
    oldPen = ::SelectObject(hdc, pen);
    if (withBrush) {
      brush = ::CreateSolidBrush(c);
      oldBrush = ::SelectObject(hdc, brush);
    }
  }
  // The previous objects are selected back before the new ones are deleted, so no pen or brush is
  // deleted while it is still selected. The old brush is restored only if a brush was made.
  ~SelectionPen() {
    ::SelectObject(hdc, oldPen);
    ::DeleteObject(pen);
    if (brush != nullptr) {
      ::SelectObject(hdc, oldBrush);
      ::DeleteObject(brush);
    }
  }
  // Draws the outline with lines, so the inside stays unfilled even when a brush is selected.
  void Frame(const RECT& r) const {
    ::MoveToEx(hdc, r.left, r.top, nullptr);
    ::LineTo(hdc, r.left, r.bottom);
    ::LineTo(hdc, r.right, r.bottom);
    ::LineTo(hdc, r.right, r.top);
    ::LineTo(hdc, r.left, r.top);
  }
  // Rectangle fills the grip with the selected brush, or with the DC's own brush when the pen was
  // made without one.
  void Grip(const RECT& r) const { ::Rectangle(hdc, r.left, r.top, r.right, r.bottom); }
  HDC hdc;
  HPEN pen = nullptr;
  HGDIOBJ oldPen = nullptr;
  HBRUSH brush = nullptr;
  HGDIOBJ oldBrush = nullptr;
};

// Converts a device pixel to page space through the page.
CFloatPoint ToPage(IQndEdt_ViewPage* page, const POINT& p) {
  CFloatPoint at;
  page->DeviceToPagePoint(p, &at);
  return at;
}

// Converts a page point to device pixels. If the page writes nothing, the result stays (0,0).
POINT ToDevice(IQndEdt_ViewPage* page, const QndCore_FloatPoint& p) {
  CFloatPoint at;
  at.x = p.x;
  at.y = p.y;
  POINT d = {0, 0};
  page->PageToDevicePoint(at, &d);
  return d;
}

// The vector is sized by the reported count, then trimmed to the number of points GetPoints
// actually wrote. A zero or negative count gives an empty vector.
std::vector<QndCore_FloatPoint> PointsOf(IQndCore_Annot* annot) {
  int n = annot->GetPointCount();
  std::vector<QndCore_FloatPoint> points(n > 0 ? n : 0);
  if (n > 0) points.resize(annot->GetPoints(points.data(), n));
  return points;
}

}  // namespace

// The grips go round from top-left: left-middle, bottom-left, bottom-middle, bottom-right,
// right-middle, top-right, top-middle. Index i is grip kind i+2. Example: r {0,0,100,50} gives mx
// 50 and my 25, so grip 1 is centred on (0,25).
void GetResizeGrips(const RECT& r, RECT grips[8]) {
  int mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
  const POINT at[8] = {{r.left, r.top},  {r.left, my},     {r.left, r.bottom}, {mx, r.bottom},
                       {r.right, r.bottom}, {r.right, my}, {r.right, r.top},   {mx, r.top}};
  for (int i = 0; i < 8; ++i) grips[i] = GripAround(at[i]);
}

// Converts the annotation's page rectangle to device pixels. If GetRect writes nothing, the zero
// rectangle is converted.
RECT AnnotDeviceRect(IQndEdt_ViewPage* page, IQndCore_Annot* annot) {
  QndCore_FloatRect r = {0, 0, 0, 0};
  annot->GetRect(&r);
  RECT device = {0, 0, 0, 0};
  page->PageToDeviceRect(CFloatRect(r.left, r.bottom, r.right, r.top), &device);
  return device;
}

// Shows the annotation's context menu and carries out the chosen command. Nothing happens without
// a host, a document or an annotation, or if the menu fails to load.
void TrackAnnotContextMenu(IQndEdt_ObjectEditHandler* edit, IQndEdt_ViewPage* page, IQndCore_Annot* annot,
                           const POINT& point) {
  IQndEdt_ViewHost* host = page ? page->GetViewHost() : nullptr;
  IQndEdt_Document* document = page ? page->GetDocument() : nullptr;
  if (host == nullptr || document == nullptr || annot == nullptr) return;
  POINT screen = point;
  host->ClientToScreen(&screen);
  HMENU menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_ANNOT_CONTEXT));
  if (menu == nullptr) return;
  TranslateMenu(AfxGetResourceHandle(), "Quandor", menu, IDR_ANNOT_CONTEXT);
  HMENU popup = ::GetSubMenu(menu, 0);
  // Paste is greyed when the edit handler cannot paste into this document.
  if (!edit->CanPaste(document)) ::EnableMenuItem(popup, ID_ANNOT_PASTE, MF_BYCOMMAND | MF_GRAYED);
  CWnd* view = host->GetView();
  // TPM_RETURNCMD makes the menu return the chosen id here instead of posting it; 0 means the menu
  // was dismissed. The menu is destroyed before the command is acted on.
  UINT id = ::TrackPopupMenu(popup, TPM_RETURNCMD, screen.x, screen.y, 0, view ? view->m_hWnd : nullptr, nullptr);
  ::DestroyMenu(menu);
  // The item of this annotation in the selection, which the edit commands start from.
  IQndEdt_SelectionItem* mine = nullptr;
  // The loop stops at the first selection item of kind "Annot" that holds this annotation. If
  // there is none, Delete, Copy and Cut do nothing, while Properties, Open popup and Paste still
  // run.
  for (int i = 0; i < document->GetSelectionCount() && mine == nullptr; ++i) {
    IQndEdt_SelectionItem* item = document->GetSelectionItem(i);
    CString kind;
    if (item->GetKindName(kind) == L"Annot" && item->GetObject() == annot) mine = item;
  }
  switch (id) {
    case ID_ANNOT_PROPERTIES:
      host->UpdateAnnotPanel(page, annot, 1);
      host->ShowRightPanelPage(1, 3);
      break;
    case ID_ANNOT_OPEN_POPUP:
      page->CreatePopup(annot, 1);
      break;
    case ID_ANNOT_DELETE:
      if (mine) edit->DeleteSelection(document, mine);
      break;
    case ID_ANNOT_COPY:
      if (mine) edit->Copy(document, mine);
      break;
    case ID_ANNOT_CUT:
      if (mine) edit->Cut(document, mine);
      break;
    case ID_ANNOT_PASTE:
      edit->Paste(document);
      break;
    default:
      break;
  }
}

// ---- the framework --------------------------------------------------------------------------------------

CShapeAnnotHandler::CShapeAnnotHandler(IQndEdt_AppServices* host, int type, const wchar_t* name)
    : m_pHost(host), m_nType(type), m_strName(name), m_edit(host) {}

CShapeAnnotHandler::~CShapeAnnotHandler() = default;

// Converts the wide handler name to a narrow string in the caller's buffer and returns that
// buffer.
CStringA& CShapeAnnotHandler::GetName(CStringA& name) {
  name = CStringA(m_strName);
  return name;
}

// Returns 1 only for a non-null annotation of this handler's type.
int CShapeAnnotHandler::AcceptsAnnot(IQndCore_Annot* annot) { return annot && annot->GetType() == m_nType ? 1 : 0; }

void CShapeAnnotHandler::RemoveAnnot(IQndEdt_ViewPage* page, IQndCore_Annot* annot) { RemoveAnnotFromPage(page, annot); }

// While the "Eraser" tool is current, the mouse handlers decline (return 0).
bool CShapeAnnotHandler::EraserIsCurrent() const {
  IQndEdt_Tool* tool = m_pHost ? m_pHost->GetCurrentTool() : nullptr;
  return tool != nullptr && std::strcmp(tool->GetName(), "Eraser") == 0;
}

// Less than 3 pixels on both axes counts as a click. Example: (10,10)→(12,9) is below the
// threshold, while (10,10)→(13,10) is not.
bool CShapeAnnotHandler::BelowDragThreshold(const POINT& start, const POINT& end) {
  return std::abs(end.x - start.x) < 3 && std::abs(end.y - start.y) < 3;
}

// A degenerate page rectangle returns the point unchanged; otherwise each coordinate is pinned to
// the page edges.
POINT CShapeAnnotHandler::ClampToPage(IQndEdt_ViewPage* page, const POINT& point) {
  RECT r = {0, 0, 0, 0};
  page->GetPageRect(&r);
  if (r.right <= r.left || r.bottom <= r.top) return point;
  POINT p = point;
  if (p.x < r.left) p.x = r.left;
  if (p.x > r.right) p.x = r.right;
  if (p.y < r.top) p.y = r.top;
  if (p.y > r.bottom) p.y = r.bottom;
  return p;
}

// kind is set to 0 first, so a miss reports 0. The grips are tested before the body, so a grip
// overlapping the rectangle's edge wins. The grips are tested whether or not the annotation is
// selected.
int CShapeAnnotHandler::HitTestGrip(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point, int* kind) {
  if (kind) *kind = 0;
  if (page == nullptr || annot == nullptr) return 0;
  RECT r = AnnotDeviceRect(page, annot);
  RECT grips[8];
  GetResizeGrips(r, grips);
  for (int i = 0; i < 8; ++i) {
    if (::PtInRect(&grips[i], point)) {
      if (kind) *kind = i + 2;
      return 1;
    }
  }
  if (::PtInRect(&r, point)) {
    if (kind) *kind = 1;
    return 1;
  }
  return 0;
}

// The grips count only while the annotation is selected, because only then are they drawn.
// Everything else uses the annotation's own hit test in page space.
int CShapeAnnotHandler::HitTest(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point) {
  if (page == nullptr || annot == nullptr) return 0;
  if (page->IsAnnotSelected(annot)) {
    RECT grips[8];
    GetResizeGrips(AnnotDeviceRect(page, annot), grips);
    for (const RECT& g : grips)
      if (::PtInRect(&g, point)) return 1;
  }
  CFloatPoint at = ToPage(page, point);
  return annot->HitTest(at.x, at.y) ? 1 : 0;
}

void CShapeAnnotHandler::SetColor(IQndEdt_ViewPage* page, IQndCore_Annot* annot, COLORREF color) {
  IQndEdt_AnnotHandler::SetColor(page, annot, color);
  // After the base handler applies the colour, it is also stored with the host under the
  // annotation's type.
  if (m_pHost != nullptr && annot != nullptr) m_pHost->SetAnnotTypeValue(annot->GetType(), static_cast<int>(color));
}

void CShapeAnnotHandler::SetFillColor(IQndEdt_ViewPage* page, IQndCore_Annot* annot, COLORREF color) {
  IQndEdt_AnnotHandler::SetFillColor(page, annot, color);
  if (m_pHost != nullptr && annot != nullptr) m_pHost->SetAnnotTypeValue(annot->GetType(), static_cast<int>(color));
}

// An identity matrix is filled with the page matrix and used to render the annotation through a
// core device attached to the DC. If no device can be made, nothing is drawn, but the matrix is
// still released.
void CShapeAnnotHandler::RenderAnnot(IQndCore_Annot* annot, IQndEdt_ViewPage* page, CDC* dc) {
  IQndCore_Matrix* matrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  if (matrix == nullptr) return;
  page->GetPageMatrix(matrix);
  if (IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice()) {
    device->Attach(dc->GetSafeHdc(), 0, 0, 2);
    QndCore_RenderOptions options = {0, 0xFFFFFF, 0, 1};
    annot->Render(page->GetCorePage(), device, matrix, 0, &options);
    device->Release();
  }
  matrix->Release();
}

// The annotation is always rendered; the decorations appear only while it is selected. Preview
// outlines are drawn first, then the current frame and the eight grips, all in the inverted
// selection colour.
void CShapeAnnotHandler::DrawSelection(IQndCore_Annot* annot, IQndEdt_ViewPage* page, CDC* dc) {
  if (annot == nullptr || page == nullptr || dc == nullptr || page->GetAnnotList() == nullptr) return;
  RenderAnnot(annot, page, dc);
  if (!page->IsAnnotSelected(annot)) return;
  RECT r = AnnotDeviceRect(page, annot);
  SelectionPen pen(dc, annot, 0x0000FF, true);
  for (const Preview& p : m_preview) pen.Frame(p.rect);
  pen.Frame(r);
  RECT grips[8];
  GetResizeGrips(r, grips);
  for (const RECT& g : grips) pen.Grip(g);
}

// Shows a resize cursor over any grip; elsewhere it shows the move cursor if selected, else the
// arrow.
void CShapeAnnotHandler::ShowCursorAt(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point, bool selected) {
  RECT grips[8];
  GetResizeGrips(AnnotDeviceRect(page, annot), grips);
  for (int i = 0; i < 8; ++i) {
    if (::PtInRect(&grips[i], point)) {
      SetProgramCursor(CursorOfKind(i + 2));
      return;
    }
  }
  SetProgramCursor(selected ? IDC_ANNOT_MOVE : IDC_ANNOT_ARROW);
}

// Keeps one preview per annotation: an existing entry is updated in place, otherwise a new one is
// appended. During a group drag this leaves one outline for each dragged annotation.
void CShapeAnnotHandler::SetPreview(IQndCore_Annot* annot, const RECT& rect) {
  for (Preview& p : m_preview) {
    if (p.annot == annot) {
      p.rect = rect;
      return;
    }
  }
  m_preview.push_back(Preview{annot, rect});
}

// Returns true only when a Ctrl-click removed an already selected annotation. Without Ctrl,
// pressing an unselected annotation replaces the selection; with Ctrl it adds to it. Pressing an
// already selected one without Ctrl keeps the whole selection, so a group can be dragged. Ctrl is
// ignored when ctrlToggles is false.
bool CShapeAnnotHandler::SelectOnPress(IQndEdt_ViewPage* page, IQndCore_Annot* annot, bool ctrlToggles) {
  IQndEdt_Document* document = page->GetDocument();
  bool selected = page->IsAnnotSelected(annot) != 0;
  bool ctrl = ctrlToggles && ::GetKeyState(VK_CONTROL) < 0;
  CAnnotSelItem item(annot, page);
  item.SetHandlerName(m_strName);
  if (selected && ctrl) {
    document->RemoveFromSelection(&item);
    return true;
  }
  if (!selected) {
    if (!ctrl && document->GetSelectionCount() > 0) document->ClearSelection();
    document->AddToSelection(&item);
  }
  document->SetFocusItem(&item);
  return false;
}

int CShapeAnnotHandler::OnLButtonDown(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT, const POINT& point) {
  // Declines while the Eraser is current or without a page, an annotation or a document. The
  // previews of any earlier drag are cleared.
  if (EraserIsCurrent() || page == nullptr || annot == nullptr || page->GetDocument() == nullptr) return 0;
  m_preview.clear();
  m_bPressed = 1;
  m_ptPress = m_ptLast = point;
  m_pPressAnnot = annot;
  ShowCursorAt(page, annot, point, true);
  IQndEdt_ViewHost* host = page->GetViewHost();
  // The annotation panel is updated for every type except 1.
  if (host && m_nType != 1) host->UpdateAnnotPanel(page, annot, 1);
  bool removed = SelectOnPress(page, annot, m_bCtrlToggles);
  int kind = 0;
  // The grip kind under the press is stored on the page only when something was hit.
  if (HitTestGrip(page, annot, point, &kind)) page->SetUserValue(kind);
  m_rcPress = AnnotDeviceRect(page, annot);
  // After a Ctrl-deselect only the area around the annotation is repainted. Otherwise the whole
  // view is repainted, since other annotations may have left the selection.
  if (removed) {
    InvalidateInflated(page, m_rcPress, 10);
  } else if (host) {
    host->Invalidate();
  }
  return 1;
}

int CShapeAnnotHandler::OnLButtonUp(IQndEdt_ViewPage*, IQndCore_Annot*, UINT, const POINT&) {
  // Ends the press and drops the previews; the drag itself is committed through ApplyGroupDrag.
  if (EraserIsCurrent()) return 0;
  m_bPressed = 0;
  m_ptPress = POINT{0, 0};
  m_preview.clear();
  return 1;
}

// Hovering only updates the cursor and the last point; dragged geometry goes through
// DrawGroupDrag.
int CShapeAnnotHandler::OnMouseMove(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT, const POINT& point) {
  if (EraserIsCurrent()) return 0;
  if (page != nullptr && annot != nullptr) ShowCursorAt(page, annot, point, page->IsAnnotSelected(annot) != 0);
  m_ptLast = point;
  return 1;
}

int CShapeAnnotHandler::OnLButtonDblClk(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT, const POINT&) {
  if (page != nullptr && annot != nullptr) page->CreatePopup(annot, 1);
  return 1;
}

int CShapeAnnotHandler::OnRButtonDown(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT, const POINT&) {
  // Makes sure the annotation is selected before the menu opens on the release. Others are cleared
  // only if it was not selected yet, so the menu commands can act on a whole group.
  if (page == nullptr || annot == nullptr || page->GetDocument() == nullptr) return 0;
  IQndEdt_Document* document = page->GetDocument();
  if (IQndEdt_ViewHost* host = page->GetViewHost()) host->UpdateAnnotPanel(page, annot, 1);
  if (!page->IsAnnotSelected(annot)) document->ClearSelection();
  CAnnotSelItem item(annot, page);
  item.SetHandlerName(m_strName);
  document->AddToSelection(&item);
  InvalidateInflated(page, AnnotDeviceRect(page, annot), 10);
  return 1;
}

int CShapeAnnotHandler::OnRButtonUp(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT, const POINT& point) {
  // The context menu runs modally from the right-button release.
  TrackAnnotContextMenu(this, page, annot, point);
  return 1;
}

void CShapeAnnotHandler::DrawGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int kind, const POINT& start,
                                       const POINT&, const POINT& current, int) {
  // Only draws a preview; the annotation is left unchanged until ApplyGroupDrag. A move offsets
  // the device rectangle by the clamped current point minus the start, and a resize takes its
  // sides from the clamped point. Example: start (100,100) and current (130,90) with kind 1 shift
  // the rectangle by (30,-10).
  if (kind == 0 || page == nullptr || annot == nullptr) return;
  RECT r = AnnotDeviceRect(page, annot);
  POINT at = ClampToPage(page, current);
  if (kind == 1) {
    ::OffsetRect(&r, at.x - start.x, at.y - start.y);
  } else {
    ApplyKind(r, kind, at);
  }
  SetPreview(annot, r);
  SetProgramCursor(CursorOfKind(kind));
  InvalidateView(page);
}

template <class Action>
Action* CShapeAnnotHandler::NewAction(IQndEdt_ViewPage* page, IQndCore_Annot* annot) {
  IQndEdt_Document* document = page->GetDocument();
  IQndCore_Page* core = page->GetCorePage();
  if (document == nullptr || core == nullptr) return nullptr;
  return new Action(document, page->GetPageIndex(), core->GetHandler(), annot->GetId(), nullptr);
}

void CShapeAnnotHandler::RecordMove(IQndEdt_ViewPage* page, IQndCore_Annot* annot, float dx, float dy) {
  // Adds a move step and marks the document modified. When no action can be made, neither happens.
  if (CAnnotMoveUndoAction* action = NewAction<CAnnotMoveUndoAction>(page, annot)) {
    action->SetOffset(dx, dy);
    page->GetDocument()->GetUndoManager()->AddAction(action);
    page->GetDocument()->SetModified(1);
  }
}

void CShapeAnnotHandler::ApplyGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int kind, const POINT& start,
                                        const POINT& end) {
  // The previews are cleared first because the committed geometry replaces them.
  m_preview.clear();
  if (page == nullptr || annot == nullptr) return;
  POINT to = ClampToPage(page, end);
  // A move applies the page-space distance from the start to the clamped end. Less than 1 unit on
  // both axes counts as no move and records nothing.
  if (kind == 1) {
    CFloatPoint ps = ToPage(page, start), pe = ToPage(page, to);
    float dx = pe.x - ps.x, dy = pe.y - ps.y;
    if (std::fabs(dx) < 1 && std::fabs(dy) < 1) return;
    annot->Move(dx, dy);
    RecordMove(page, annot, dx, dy);
  } else if (kind >= 2 && kind <= 9 && !BelowDragThreshold(start, end)) {
    // A click on a grip without a drag leaves the annotation alone.
    RECT r = AnnotDeviceRect(page, annot);
    ApplyKind(r, kind, to);
    CAnnotGeometryUndoAction* action = NewAction<CAnnotGeometryUndoAction>(page, annot);
    if (action != nullptr) {
      float before[4] = {0, 0, 0, 0};
      // The geometry before the resize is read as two points into the flat float array that the
      // undo action takes.
      annot->GetPoints(reinterpret_cast<QndCore_FloatPoint*>(before), 2);
      CFloatRect pr;
      // The new device rectangle is converted to page space and normalized, so an inverted drag
      // still gives a lower-left and an upper-right corner.
      page->DeviceToPageRect(r, &pr);
      pr.Normalize();
      QndCore_FloatPoint corners[2] = {{pr.left, pr.bottom}, {pr.right, pr.top}};
      annot->SetPoints(corners, 2, 0);
      float after[4] = {0, 0, 0, 0};
      annot->GetPoints(reinterpret_cast<QndCore_FloatPoint*>(after), 2);
      action->SetPoints(2, before, after);
      page->GetDocument()->GetUndoManager()->AddAction(action);
      page->GetDocument()->SetModified(1);
    }
  }
  InvalidateView(page);
}

// Drops the previews and repaints the annotation's area offset by the drag distance, inflated by 5
// pixels.
void CShapeAnnotHandler::InvalidateGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int, const POINT& from,
                                             const POINT& to) {
  m_preview.clear();
  if (page == nullptr || annot == nullptr) return;
  RECT r = AnnotDeviceRect(page, annot);
  ::OffsetRect(&r, to.x - from.x, to.y - from.y);
  InvalidateInflated(page, r, 5);
}

int CShapeAnnotHandler::OnKeyDown(IQndEdt_Document* document, IQndEdt_SelectionItem* item, UINT key, UINT flags) {
  if (document == nullptr || item == nullptr) return 0;
  CString name;
  // Keys are handled only for selection items that belong to this handler by name; m_edit does the
  // work.
  if (item->GetHandlerName(name) != m_strName) return 0;
  return m_edit.OnKeyDown(document, item, key, flags);
}

// ---- ink ------------------------------------------------------------------------------------------------

int CInkAnnotHandler::HitTest(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point) {
  // Ink is hit by its bounding rectangle rather than its strokes. While selected, the grips hit
  // too and the rectangle grows by 6 pixels, so the frame is easier to grab.
  if (page == nullptr || annot == nullptr) return 0;
  RECT r = AnnotDeviceRect(page, annot);
  if (page->IsAnnotSelected(annot)) {
    RECT grips[8];
    GetResizeGrips(r, grips);
    for (const RECT& g : grips)
      if (::PtInRect(&g, point)) return 1;
    ::InflateRect(&r, 6, 6);
  }
  return ::PtInRect(&r, point) ? 1 : 0;
}

void CInkAnnotHandler::ApplyGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int kind, const POINT& start,
                                      const POINT& end) {
  // Moves and null arguments go to the shape handler. A resize scales the strokes into the target
  // page rectangle instead of setting two corner points.
  if (kind == 1 || page == nullptr || annot == nullptr) {
    CShapeAnnotHandler::ApplyGroupDrag(page, annot, kind, start, end);
    return;
  }
  m_preview.clear();
  if (kind >= 2 && kind <= 9 && !BelowDragThreshold(start, end)) {
    RECT r = AnnotDeviceRect(page, annot);
    ApplyKind(r, kind, ClampToPage(page, end));
    CFloatRect pr;
    page->DeviceToPageRect(r, &pr);
    // The strokes before and after, so that undo gives the old size back.
    CAnnotStrokesUndoAction* action = NewAction<CAnnotStrokesUndoAction>(page, annot);
    AnnotStrokes before = ReadAnnotStrokes(annot);
    QndCore_FloatRect target = {pr.left, pr.bottom, pr.right, pr.top};
    if (annot->ScaleToRect(target) && action != nullptr) {
      action->SetStrokes(before, ReadAnnotStrokes(annot));
      page->GetDocument()->GetUndoManager()->AddAction(action);
      // Once the undo manager has the action, the pointer is cleared, so the Release below applies
      // only to an action left unused because ScaleToRect failed.
      action = nullptr;
      page->GetDocument()->SetModified(1);
    }
    if (action != nullptr) action->Release();
  }
  InvalidateView(page);
}

void CInkAnnotHandler::DrawSelection(IQndCore_Annot* annot, IQndEdt_ViewPage* page, CDC* dc) {
  // Without a usable HDC only the plain render is attempted; otherwise the shape handler draws the
  // frame and the grips as well.
  if (dc == nullptr || dc->GetSafeHdc() == nullptr) {
    if (annot != nullptr && page != nullptr && dc != nullptr) RenderAnnot(annot, page, dc);
    return;
  }
  CShapeAnnotHandler::DrawSelection(annot, page, dc);
}

// ---- lines ----------------------------------------------------------------------------------------------

namespace {

// Only an annotation with exactly two points counts as a line. Its ends are returned in device
// pixels.
bool LineEnds(IQndEdt_ViewPage* page, IQndCore_Annot* annot, POINT ends[2]) {
  QndCore_FloatPoint p[2] = {{0, 0}, {0, 0}};
  if (annot->GetPointCount() != 2 || annot->GetPoints(p, 2) != 2) return false;
  ends[0] = ToDevice(page, p[0]);
  ends[1] = ToDevice(page, p[1]);
  return true;
}

}  // namespace

// Shows the arrow within 8 pixels of either end, a box larger than the 13×13 grip. On the line it
// shows move or arrow by the annotation's own selection state; elsewhere the cursor is left
// unchanged. The selected parameter is not used.
void CLineAnnotHandler::ShowCursorAt(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point, bool) {
  POINT ends[2];
  if (LineEnds(page, annot, ends)) {
    for (const POINT& e : ends) {
      RECT r = {e.x - 8, e.y - 8, e.x + 9, e.y + 9};
      if (::PtInRect(&r, point)) {
        SetProgramCursor(IDC_ANNOT_ARROW);
        return;
      }
    }
  }
  CFloatPoint at = ToPage(page, point);
  if (annot->HitTest(at.x, at.y)) SetProgramCursor(page->IsAnnotSelected(annot) ? IDC_ANNOT_MOVE : IDC_ANNOT_ARROW);
}

int CLineAnnotHandler::HitTest(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point) {
  if (page == nullptr || annot == nullptr) return 0;
  POINT ends[2];
  // The end grips count only while the line is selected; otherwise only the line's own hit test
  // applies.
  if (page->IsAnnotSelected(annot) && LineEnds(page, annot, ends)) {
    for (const POINT& e : ends) {
      RECT g = GripAround(e);
      if (::PtInRect(&g, point)) return 1;
    }
  }
  CFloatPoint at = ToPage(page, point);
  return annot->HitTest(at.x, at.y) ? 1 : 0;
}

int CLineAnnotHandler::HitTestGrip(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point, int* kind) {
  if (kind) *kind = 0;
  POINT ends[2];
  // Only type 4 annotations with two ends report grips. The first end is kind 2, the second kind 8
  // and the line body kind 1, and the line's DrawGroupDrag and ApplyGroupDrag use the same kinds.
  if (page == nullptr || annot == nullptr || annot->GetType() != 4 || !LineEnds(page, annot, ends)) return 0;
  RECT first = GripAround(ends[0]), second = GripAround(ends[1]);
  int k = 0;
  if (::PtInRect(&first, point)) {
    k = 2;
  } else if (::PtInRect(&second, point)) {
    k = 8;
  } else {
    CFloatPoint at = ToPage(page, point);
    if (annot->HitTest(at.x, at.y)) k = 1;
  }
  if (kind) *kind = k;
  return k != 0 ? 1 : 0;
}

void CLineAnnotHandler::DrawSelection(IQndCore_Annot* annot, IQndEdt_ViewPage* page, CDC* dc) {
  if (annot == nullptr || page == nullptr || dc == nullptr || page->GetAnnotList() == nullptr) return;
  RenderAnnot(annot, page, dc);
  POINT ends[2];
  if (!page->IsAnnotSelected(annot) || !LineEnds(page, annot, ends)) return;
  SelectionPen pen(dc, annot, 0x0000FF, true);
  // For lines, each preview RECT holds the two ends of a segment, (left,top) to (right,bottom),
  // not a rectangle.
  for (const Preview& p : m_preview) {
    ::MoveToEx(pen.hdc, p.rect.left, p.rect.top, nullptr);
    ::LineTo(pen.hdc, p.rect.right, p.rect.bottom);
  }
  ::MoveToEx(pen.hdc, ends[0].x, ends[0].y, nullptr);
  ::LineTo(pen.hdc, ends[1].x, ends[1].y);
  pen.Grip(GripAround(ends[0]));
  pen.Grip(GripAround(ends[1]));
}

int CLineAnnotHandler::OnLButtonUp(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) {
  // When the base release declines (the Eraser is current), the cursor is left alone.
  if (!CShapeAnnotHandler::OnLButtonUp(page, annot, flags, point)) return 0;
  if (page != nullptr && annot != nullptr) ShowCursorAt(page, annot, point, false);
  return 1;
}

int CLineAnnotHandler::OnLButtonDblClk(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT, const POINT&) {
  if (page == nullptr || annot == nullptr) return 1;
  page->CreatePopup(annot, 1);
  if (IQndEdt_ViewHost* host = page->GetViewHost()) host->UpdateAnnotPanel(page, annot, 1);
  return 1;
}

int CLineAnnotHandler::OnMouseMove(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT, const POINT& point) {
  // Each hover updates the cursor and shows the popup of the line.
  if (EraserIsCurrent()) return 0;
  if (page != nullptr && annot != nullptr) {
    ShowCursorAt(page, annot, point, false);
    page->ShowPopup(annot, 1);
  }
  m_ptLast = point;
  return 1;
}

void CLineAnnotHandler::DrawGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int kind, const POINT& start,
                                      const POINT&, const POINT& current, int) {
  POINT ends[2];
  // Kind 1 shifts both ends, kind 2 replaces the first end and kind 8 the second. The preview
  // stores the two ends, and the popup is hidden while dragging.
  if (kind == 0 || page == nullptr || annot == nullptr || !LineEnds(page, annot, ends)) return;
  POINT at = ClampToPage(page, current);
  if (kind == 1) {
    for (POINT& e : ends) e = POINT{e.x + at.x - start.x, e.y + at.y - start.y};
  } else if (kind == 2) {
    ends[0] = at;
  } else if (kind == 8) {
    ends[1] = at;
  }
  SetPreview(annot, RECT{ends[0].x, ends[0].y, ends[1].x, ends[1].y});
  SetProgramCursor(kind == 2 || kind == 8 ? IDC_ANNOT_ARROW : IDC_ANNOT_MOVE);
  page->ShowPopup(annot, 0);
  InvalidateView(page);
}

void CLineAnnotHandler::ApplyGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int kind, const POINT& start,
                                       const POINT& end) {
  m_preview.clear();
  if (page == nullptr || annot == nullptr) return;
  RECT old = AnnotDeviceRect(page, annot);
  POINT to = ClampToPage(page, end);
  CFloatPoint ps = ToPage(page, start), pe = ToPage(page, to);
  QndCore_FloatPoint ends[2] = {{0, 0}, {0, 0}};
  // Needs exactly two stored points. The modification date (slot 1) is refreshed only when a
  // change is actually made.
  if (annot->GetPoints(ends, 2) != 2) return;
  if (kind == 1) {
    float dx = pe.x - ps.x, dy = pe.y - ps.y;
    if (std::fabs(dx) < 1 && std::fabs(dy) < 1) return;
    annot->SetDate(FormatPdfDateNow(), 1);
    annot->Move(dx, dy);
    // A moved line is a changed document, with an undo step like every other move.
    RecordMove(page, annot, dx, dy);
  } else if ((kind == 2 || kind == 8) && !BelowDragThreshold(start, end)) {
    CAnnotGeometryUndoAction* action = NewAction<CAnnotGeometryUndoAction>(page, annot);
    if (action == nullptr) return;
    annot->SetDate(FormatPdfDateNow(), 1);
    float before[4] = {ends[0].x, ends[0].y, ends[1].x, ends[1].y};
    // The dragged end, the first for kind 2 and the second for kind 8, takes the page position of
    // the clamped release point.
    ends[kind == 2 ? 0 : 1] = QndCore_FloatPoint{pe.x, pe.y};
    float after[4] = {ends[0].x, ends[0].y, ends[1].x, ends[1].y};
    action->SetPoints(2, before, after);
    annot->SetPoints(ends, 2, 0);
    page->GetDocument()->GetUndoManager()->AddAction(action);
    page->GetDocument()->SetModified(1);
  } else {
    // Other kinds, and end drags below the threshold, return without a repaint.
    return;
  }
  page->ShowPopup(annot, 1);
  // Both the old and the new areas are repainted so that no trace of the old line remains.
  InvalidateInflated(page, old, 5);
  InvalidateInflated(page, AnnotDeviceRect(page, annot), 10);
}

// ---- polygons and polylines -------------------------------------------------------------------------------

void CVertexAnnotHandler::ShowCursorAt(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point, bool selected) {
  // Shows the arrow on any vertex grip or when the annotation is not selected, and the move cursor
  // otherwise.
  int kind = 0;
  HitTestGrip(page, annot, point, &kind);
  SetProgramCursor(kind >= 2 || !selected ? IDC_ANNOT_ARROW : IDC_ANNOT_MOVE);
}

// Vertex i is kind 2+i, so a shape with more than eight vertices reports kinds above 9. Example:
// the third vertex is kind 4. A point inside the bounding rectangle in page space is kind 1.
int CVertexAnnotHandler::HitTestGrip(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point, int* kind) {
  if (kind) *kind = 0;
  if (page == nullptr || annot == nullptr) return 0;
  std::vector<QndCore_FloatPoint> points = PointsOf(annot);
  for (size_t i = 0; i < points.size(); ++i) {
    RECT g = GripAround(ToDevice(page, points[i]));
    if (::PtInRect(&g, point)) {
      if (kind) *kind = 2 + static_cast<int>(i);
      return 1;
    }
  }
  QndCore_FloatRect r = {0, 0, 0, 0};
  annot->GetRect(&r);
  CFloatPoint at = ToPage(page, point);
  if (CFloatRect(r.left, r.bottom, r.right, r.top).Contains(at.x, at.y)) {
    if (kind) *kind = 1;
    return 1;
  }
  return 0;
}

int CVertexAnnotHandler::HitTest(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point) {
  if (page == nullptr || annot == nullptr) return 0;
  if (page->IsAnnotSelected(annot)) {
    int kind = 0;
    // Only vertex grips get this special case; the bounding rectangle alone is not a hit, so the
    // body goes to the annotation's own hit test.
    if (HitTestGrip(page, annot, point, &kind) && kind >= 2) return 1;
  }
  CFloatPoint at = ToPage(page, point);
  return annot->HitTest(at.x, at.y) ? 1 : 0;
}

void CVertexAnnotHandler::DrawSelection(IQndCore_Annot* annot, IQndEdt_ViewPage* page, CDC* dc) {
  if (annot == nullptr || page == nullptr || dc == nullptr || page->GetAnnotList() == nullptr) return;
  RenderAnnot(annot, page, dc);
  if (!page->IsAnnotSelected(annot)) return;
  std::vector<QndCore_FloatPoint> points = PointsOf(annot);
  SelectionPen pen(dc, annot, 0x0000FF, true);
  // The outline joins the device vertices and goes back to the first when m_bClosed is set. With
  // fewer than two points only the grips are drawn.
  if (points.size() >= 2) {
    std::vector<POINT> device;
    device.reserve(points.size() + 1);
    for (const QndCore_FloatPoint& p : points) device.push_back(ToDevice(page, p));
    if (m_bClosed) device.push_back(device.front());
    ::Polyline(pen.hdc, device.data(), static_cast<int>(device.size()));
  }
  for (const QndCore_FloatPoint& p : points) pen.Grip(GripAround(ToDevice(page, p)));
}

void CVertexAnnotHandler::DrawGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int kind, const POINT&,
                                        const POINT& previous, const POINT& current, int) {
  // Unlike the other handlers, this edits the annotation on every drag step instead of drawing a
  // preview.
  if (kind == 0 || page == nullptr || annot == nullptr || page->GetDocument() == nullptr) return;
  POINT at = ClampToPage(page, current);
  if (kind == 1) {
    // A move applies the distance between the previous and current clamped points, so the shape
    // follows the cursor step by step. A step under 1 unit on both axes is skipped.
    CFloatPoint a = ToPage(page, ClampToPage(page, previous)), b = ToPage(page, at);
    float dx = b.x - a.x, dy = b.y - a.y;
    if (std::fabs(dx) < 1 && std::fabs(dy) < 1) return;
    annot->Move(dx, dy);
    page->GetDocument()->SetModified(1);
  } else {
    // A vertex drag edits the pressed annotation only: the other selected shapes need not have
    // a vertex of that number, and one drag is one undo step.
    if (annot != m_pPressAnnot) return;
    std::vector<QndCore_FloatPoint> points = PointsOf(annot);
    size_t i = static_cast<size_t>(kind - 2);
    // A kind beyond the vertex count is ignored.
    if (i < points.size()) {
      // On the first step of a vertex drag the vertices are saved, to be the "before" of the undo
      // step recorded at release.
      if (m_pPendingAnnot == nullptr) {
        m_pPendingAnnot = annot;
        m_pendingOld = points;
      }
      CFloatPoint p = ToPage(page, at);
      points[i] = QndCore_FloatPoint{p.x, p.y};
      annot->SetPoints(points.data(), static_cast<int>(points.size()), 0);
      page->GetDocument()->SetModified(1);
    }
  }
  ShowCursorAt(page, annot, current, page->IsAnnotSelected(annot) != 0);
  InvalidateView(page);
}

void CVertexAnnotHandler::ApplyGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int kind, const POINT& start,
                                         const POINT& end) {
  m_preview.clear();
  if (page == nullptr || annot == nullptr) return;
  if (kind == 1) {
    // The drag has moved the shape already; the release records the whole distance.
    CFloatPoint ps = ToPage(page, start), pe = ToPage(page, ClampToPage(page, end));
    float dx = pe.x - ps.x, dy = pe.y - ps.y;
    if (std::fabs(dx) < 1 && std::fabs(dy) < 1) return;
    // Only the undo step is recorded here, because the annotation itself was moved already.
    RecordMove(page, annot, dx, dy);
  } else if (m_pPendingAnnot != nullptr && annot == m_pPendingAnnot) {
    // One undo step for the whole vertex drag: the vertices before it and the vertices now.
    std::vector<QndCore_FloatPoint> now = PointsOf(annot);
    if (now.size() == m_pendingOld.size()) {
      if (CAnnotGeometryUndoAction* action = NewAction<CAnnotGeometryUndoAction>(page, annot)) {
        // Vertices are passed as flat x,y float arrays. If the vertex count changed during the
        // drag, no undo step is recorded.
        action->SetPoints(static_cast<int>(now.size()), &m_pendingOld.data()->x, &now.data()->x);
        page->GetDocument()->GetUndoManager()->AddAction(action);
      }
    }
    // The pending state is cleared whether or not a step was recorded, ready for the next drag.
    m_pPendingAnnot = nullptr;
    m_pendingOld.clear();
  }
  ShowCursorAt(page, annot, end, page->IsAnnotSelected(annot) != 0);
  InvalidateView(page);
}

int CVertexAnnotHandler::OnKeyDown(IQndEdt_Document* document, IQndEdt_SelectionItem* item, UINT key, UINT flags) {
  if (document == nullptr) return 0;
  // For type 7, keys are handled only while the document has a current view page.
  if (m_nType == 7) {
    int index = -1;
    if (document->GetCurrentViewPage(&index) == nullptr) return 0;
  }
  return CShapeAnnotHandler::OnKeyDown(document, item, key, flags);
}

// ---- sticky notes -----------------------------------------------------------------------------------------

void CStickyNoteAnnotHandler::ShowCursorAt(IQndEdt_ViewPage*, IQndCore_Annot*, const POINT&, bool selected) {
  // Notes have no resize grips, so the cursor depends only on the selection.
  SetProgramCursor(selected ? IDC_ANNOT_MOVE : IDC_ANNOT_ARROW);
}

// Any point inside the note's device rectangle is a move (kind 1); notes report no resize kinds.
int CStickyNoteAnnotHandler::HitTestGrip(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point, int* kind) {
  if (kind) *kind = 0;
  if (page == nullptr || annot == nullptr) return 0;
  RECT r = AnnotDeviceRect(page, annot);
  if (!::PtInRect(&r, point)) return 0;
  if (kind) *kind = 1;
  return 1;
}

void CStickyNoteAnnotHandler::DrawSelection(IQndCore_Annot* annot, IQndEdt_ViewPage* page, CDC* dc) {
  if (annot == nullptr || page == nullptr || dc == nullptr || page->GetAnnotList() == nullptr) return;
  RenderAnnot(annot, page, dc);
  if (!page->IsAnnotSelected(annot)) return;
  // Draws only the frame in the inverted selection colour, with no brush and no grips.
  SelectionPen pen(dc, annot, 0x00FFFF, false);
  for (const Preview& p : m_preview) pen.Frame(p.rect);
  pen.Frame(AnnotDeviceRect(page, annot));
}

int CStickyNoteAnnotHandler::OnLButtonDown(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags,
                                           const POINT& point) {
  if (page == nullptr || annot == nullptr) return 0;
  // The selection state is read before the base press changes it, so the cursor shown after the
  // press reflects whether the note was selected before the click.
  bool selected = page->IsAnnotSelected(annot) != 0;
  int taken = CShapeAnnotHandler::OnLButtonDown(page, annot, flags, point);
  if (taken) ShowCursorAt(page, annot, point, selected);
  return taken;
}

void CStickyNoteAnnotHandler::DrawGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int, const POINT& start,
                                            const POINT&, const POINT& current, int) {
  // Always a move preview; the kind is ignored.
  if (page == nullptr || annot == nullptr) return;
  RECT r = AnnotDeviceRect(page, annot);
  POINT at = ClampToPage(page, current);
  ::OffsetRect(&r, at.x - start.x, at.y - start.y);
  SetPreview(annot, r);
  InvalidateView(page);
}

void CStickyNoteAnnotHandler::ApplyGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int, const POINT& start,
                                             const POINT& end) {
  // Every kind commits a move. r2 is the note's new device position; both it and the old area are
  // repainted.
  m_preview.clear();
  if (page == nullptr || annot == nullptr) return;
  RECT r = AnnotDeviceRect(page, annot);
  POINT to = ClampToPage(page, end);
  RECT r2 = r;
  ::OffsetRect(&r2, to.x - start.x, to.y - start.y);
  CFloatPoint ps = ToPage(page, start), pe = ToPage(page, to);
  float dx = pe.x - ps.x, dy = pe.y - ps.y;
  if (std::fabs(dx) < 1 && std::fabs(dy) < 1) return;
  annot->Move(dx, dy);
  // A moved note is a changed document, with an undo step like every other move.
  RecordMove(page, annot, dx, dy);
  InvalidateInflated(page, r2, 5);
  InvalidateInflated(page, r, 10);
}

void CStickyNoteAnnotHandler::RemoveAnnot(IQndEdt_ViewPage* page, IQndCore_Annot* annot) {
  if (page == nullptr || annot == nullptr) return;
  // The device rectangle and the selection state are read before the note is removed, and the
  // deselection and the repaint use them afterwards.
  RECT r = AnnotDeviceRect(page, annot);
  bool selected = page->IsAnnotSelected(annot) != 0;
  RemoveAnnotFromPage(page, annot);
  if (selected && page->GetDocument() != nullptr) {
    CAnnotSelItem item(annot, page);
    page->GetDocument()->RemoveFromSelection(&item);
  }
  InvalidateInflated(page, r, 10);
}
