/*
 * Gives image and path objects on a page their drawing, cursor, mouse and key behaviour.
 * CPageObjectHandlerBase holds what both share: the object's device rectangle, eight grips and
 * their drag types, selection, undo recording, and the move or resize of a drag step.
 * CImageObjectHandler adds crop mode, rotation, replace, export and stacking order;
 * CPathObjectHandler only moves and resizes. A press stores its drag type with SetUserValue, the
 * first Drag step opens and records one pending change action, and EndDrag gives that action its
 * after state and resets the page value to 0.
 */
#include "editcontent/PageObjectHandlers.h"

#include <algorithm>
#include <cmath>

#include "annotations/IQndEdt_SelectionItem.h"
#include "classlib/AfxGlobals.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "editcontent/EditItems.h"
#include "editcontent/ImageFileDialogs.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

using namespace editcontent;

namespace {

// COLORREF is 0x00BBGGRR, so this is pure blue; it frames objects, and kCropColor is the value
// FillRegionTranslucent fills with.
const COLORREF kBlue = 0xFF0000;
const COLORREF kCropColor = 0x966400;

// Null for a null page, so InvalidatePage accepts null pages.
IQndEdt_ViewHost* HostOf(IQndEdt_ViewPage* page) { return page ? page->GetViewHost() : nullptr; }

void InvalidatePage(IQndEdt_ViewPage* page) {
  if (IQndEdt_ViewHost* host = HostOf(page)) host->Invalidate();
}

// The page must not be null; every caller checks it first.
CFloatPoint ToPage(IQndEdt_ViewPage* page, POINT p) {
  CFloatPoint out;
  page->DeviceToPagePoint(p, &out);
  return out;
}

// Grows the rectangle on every side; {10,10,20,20} by 8 gives {2,2,28,28}.
RECT Inflated(RECT r, int by) {
  ::InflateRect(&r, by, by);
  return r;
}

// The first selection item of the document when it is of the kind ("ImgObj" or "PathObj") and
// holds the object.
bool IsFirstSelected(IQndEdt_ViewPage* page, IQndCore_PageObject* object, const wchar_t* kind) {
  IQndEdt_Document* doc = page ? page->GetDocument() : nullptr;
  // Only selection item 0 is checked, so an object selected in a later place never counts.
  if (doc == nullptr || doc->GetSelectionCount() == 0) return false;
  IQndEdt_SelectionItem* item = doc->GetSelectionItem(0);
  CString name;
  return item->GetObject() == object && item->GetKindName(name) == kind;
}

}  // namespace

// ---- shared ----------------------------------------------------------------------------------------

bool CPageObjectHandlerBase::Accepts(IQndCore_PageObject* object) {
  if (object == nullptr) return false;
  return m_nKind == 1 ? object->AsImage() != nullptr : object->AsPath() != nullptr;
}

// Returns an empty rectangle for a null object or page. CFloatRect gets the box as left, bottom,
// right, top in that order.
RECT CPageObjectHandlerBase::DeviceRect(IQndCore_PageObject* object, IQndEdt_ViewPage* page) {
  RECT r = {0, 0, 0, 0};
  if (object == nullptr || page == nullptr) return r;
  QndCore_FloatRect box;
  object->GetBBox(&box);
  page->PageToDeviceRect(CFloatRect(box.left, box.bottom, box.right, box.top), &r);
  return r;
}

// Eight 8×8 squares centred on the frame, in this order: top-left, left middle, bottom-left,
// bottom middle, bottom-right, right middle, top-right, top middle. For r {0,0,100,50} the centres
// are (0,0), (0,25), (0,50), (50,50), (100,50), (100,25), (100,0) and (50,0).
void CPageObjectHandlerBase::GetGrips(const RECT& r, RECT grips[8]) {
  int w = r.right - r.left, h = r.bottom - r.top;
  POINT centres[8] = {{r.left, r.top},           {r.left, r.bottom - h / 2}, {r.left, r.bottom},
                      {r.left + w / 2, r.bottom}, {r.right, r.bottom},        {r.right, r.bottom - h / 2},
                      {r.right, r.top},          {r.left + w / 2, r.top}};
  for (int i = 0; i < 8; ++i) grips[i] = RECT{centres[i].x - 4, centres[i].y - 4, centres[i].x + 4, centres[i].y + 4};
}

// Returns grip index + 2 (2..9), then 1 inside the rectangle or within 8 pixels of it, else 0.
// Grips are tested first and win over the body. With r {0,0,100,50}, the point (98,52) lies in
// grip 4 {96,46,104,54}, giving 6.
int CPageObjectHandlerBase::DragTypeAt(const RECT& r, POINT point) {
  RECT grips[8];
  GetGrips(r, grips);
  for (int i = 0; i < 8; ++i)
    if (::PtInRect(&grips[i], point)) return i + 2;
  RECT around = Inflated(r, 8);
  return ::PtInRect(&r, point) || ::PtInRect(&around, point) ? 1 : 0;
}

void CPageObjectHandlerBase::SetCursorOf(int dragType) {
  // Indexed by drag type − 2 in GetGrips' order: corners get diagonal cursors and middles get
  // horizontal or vertical ones. Types outside 2..9 leave the cursor unchanged.
  static const LPCWSTR kCursors[8] = {IDC_SIZENWSE, IDC_SIZEWE, IDC_SIZENESW, IDC_SIZENS,
                                      IDC_SIZENWSE, IDC_SIZEWE, IDC_SIZENESW, IDC_SIZENS};
  if (dragType >= 2 && dragType <= 9) ::SetCursor(::LoadCursorW(nullptr, kCursors[dragType - 2]));
}

void CPageObjectHandlerBase::SetObjectArrowCursor() {
  ::SetCursor(::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDC_OBJECT_ARROW)));
}

void CPageObjectHandlerBase::DrawFrame(HDC dc, const RECT& r, COLORREF color, bool grips) {
  HPEN pen = ::CreatePen(PS_SOLID, 1, color);
  HGDIOBJ oldPen = ::SelectObject(dc, pen);
  // Rectangle leaves out its right and bottom edges, hence the +1 below. The null brush keeps the
  // inside unpainted, and the old pen and brush go back before the pen is deleted.
  HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
  ::Rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1);
  if (grips) {
    HBRUSH fill = ::CreateSolidBrush(color);
    RECT g[8];
    GetGrips(r, g);
    for (const RECT& one : g) ::FillRect(dc, &one, fill);
    ::DeleteObject(fill);
  }
  ::SelectObject(dc, oldBrush);
  ::SelectObject(dc, oldPen);
  ::DeleteObject(pen);
}

// Builds a change action holding the object's before state at its current index. It returns null
// if the document, core page or object is missing, and the caller must record or release the
// result.
CPageObjectChangeUndoAction* CPageObjectHandlerBase::NewChangeAction(IQndEdt_ViewPage* page,
                                                                     IQndCore_PageObject* object) {
  IQndEdt_Document* doc = page ? page->GetDocument() : nullptr;
  IQndCore_Page* core = page ? page->GetCorePage() : nullptr;
  if (doc == nullptr || core == nullptr || object == nullptr) return nullptr;
  EnsureObjectId(page, object);
  return new CPageObjectChangeUndoAction(doc, page->GetPageIndex(), core->GetObjectIndex(object), object);
}

// An object that is already selected is left alone. Otherwise only selection item 0 is removed, so
// with several items selected the rest stay.
void CPageObjectHandlerBase::Select(IQndEdt_ViewPage* page, IQndCore_PageObject* object) {
  if (page->IsObjectSelected(object)) return;
  IQndEdt_Document* doc = page->GetDocument();
  if (doc == nullptr) return;
  if (doc->GetSelectionCount() > 0) doc->RemoveFromSelection(doc->GetSelectionItem(0));
  AddToSelection(page, object);
  InvalidatePage(page);
}

// The user value is reset first and set only for a positive drag type, so a press off the object
// and its grips leaves 0.
void CPageObjectHandlerBase::BeginPress(IQndEdt_ViewPage* page, POINT point, int dragType) {
  m_ptDown = point;
  m_bButtonDown = TRUE;
  page->SetUserValue(0);
  if (dragType > 0) page->SetUserValue(dragType);
}

// Repaints only when the attached object changes. The returned selection count (0 without a
// document) lets callers pick a cursor.
int CPageObjectHandlerBase::Hover(IQndEdt_ViewPage* page, IQndCore_PageObject* object) {
  if (page->GetAttachedObject() != object) {
    page->SetAttachedObject(object);
    InvalidatePage(page);
  }
  IQndEdt_Document* doc = page->GetDocument();
  return doc ? doc->GetSelectionCount() : 0;
}

// Unlike Select, this removes item 0 even when it is the same object and adds the object again.
// Only the image handler (kind 1) updates the image panel.
BOOL CPageObjectHandlerBase::OnRButtonDown(IQndEdt_ViewPage* page, IQndCore_PageObject* object, UINT, const POINT&) {
  IQndEdt_Document* doc = page ? page->GetDocument() : nullptr;
  if (doc == nullptr || object == nullptr) return 0;
  if (doc->GetSelectionCount() > 0) doc->RemoveFromSelection(doc->GetSelectionItem(0));
  AddToSelection(page, object);
  IQndEdt_ViewHost* host = HostOf(page);
  if (m_nKind == 1 && host != nullptr) host->UpdateImagePanel(page, object, 1);
  InvalidatePage(page);
  return 1;
}

// The first step opens the pending action and records it right away with its before state; EndDrag
// adds the after state. If NewChangeAction fails, the next step tries again. Type 1 moves by the
// page distance from p to c.
void CPageObjectHandlerBase::DragStep(IQndEdt_ViewPage* page, IQndCore_PageObject* object, int type, CFloatPoint c,
                                      CFloatPoint p, CFloatPoint q, bool keepRatio) {
  if (m_pPendingAction == nullptr) {
    m_pPendingAction = NewChangeAction(page, object);
    if (m_pPendingAction != nullptr) Record(page, m_pPendingAction);
  }
  if (type == 1) {
    object->Translate(c.x - p.x, c.y - p.y);
  } else {
    ResizeByGrip(object, type, c.x, c.y, p.x, p.y, q.x, q.y, keepRatio);
  }
  RefreshPage(page);
}

// Computes a new rectangle l, b, r, t in page space and maps the old box onto it. Without
// keepRatio the dragged edge follows the cursor, and a corner also shifts the next edge by (cx −
// px)·H/W. With keepRatio, in a box 0,0,100,50 dragged at type 2 to cx 20, t becomes 50 − 20·0.5 =
// 40, keeping 80×40.
void CPageObjectHandlerBase::ResizeByGrip(IQndCore_PageObject* object, int type, float cx, float cy, float px,
                                          float py, float qx, float qy, bool keepRatio) {
  QndCore_FloatRect box;
  object->GetBBox(&box);
  float L = box.left, B = box.bottom, R = box.right, T = box.top;
  float W = R - L, H = T - B;
  // An object without extent cannot be mapped onto a new rectangle: it is not resized.
  if (std::fabs(W) < 0.01f || std::fabs(H) < 0.01f) return;
  float l = L, b = B, r = R, t = T;
  if (!keepRatio) {
    switch (type) {
      case 2: l = cx; t = cy - (cx - px) * H / W; break;
      case 3: l = cx; break;
      case 4: l = cx; b = cy + (cx - px) * H / W; break;
      case 5: b = cy; break;
      case 6: r = cx; b = cy - (cx - px) * H / W; break;
      case 7: r = cx; break;
      case 8: r = cx; t = cy + (cx - px) * H / W; break;
      case 9: t = cy; break;
      default: return;
    }
  } else {
    float k;
    switch (type) {
      case 2: l = cx; t = T - (cx - L) * H / W; break;
      case 3: l = cx; k = (cx - L) / W; t = T - k * H; b = B + k * H; r = R - (cx - qx); break;
      case 4: l = cx; b = B + (cx - L) * H / W; break;
      case 5: b = cy; l = L + W * (cy - B) / H; r = L + W * (T - cy) / H; t = T - (cy - qy); break;
      case 6: r = cx; b = T - (cx - L) * H / W; break;
      case 7: r = cx; k = (cx - L) / W; b = T - k * H; t = B + k * H; l = L - (cx - qx); break;
      case 8: r = cx; t = B + (cx - L) * H / W; break;
      case 9: t = cy; l = L + W * (cy - T) / (B - T); r = L + W * (cy - B) / H; b = B - (cy - qy); break;
      default: return;
    }
  }
  // If the factory returns no matrix, the object stays as it was; otherwise MatchRect gets the new
  // rectangle and the old box, the object is transformed, and the matrix is released.
  IQndCore_Matrix* m = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  if (m == nullptr) return;
  m->MatchRect(QndCore_FloatRect{l, b, r, t}, box);
  object->Transform(m);
  m->Release();
}

// Objects of the other kind are refused. The selection, attached object and image panel are
// cleared first. The delete action reads the object's index before RemoveObject takes it off the
// page.
void CPageObjectHandlerBase::DeleteObject(IQndCore_PageObject* object, IQndEdt_ViewPage* page) {
  IQndEdt_Document* doc = page ? page->GetDocument() : nullptr;
  IQndCore_Page* core = page ? page->GetCorePage() : nullptr;
  if (doc == nullptr || core == nullptr || object == nullptr || !Accepts(object)) return;
  doc->ClearSelection();
  page->SetAttachedObject(nullptr);
  if (IQndEdt_ViewHost* host = HostOf(page)) host->UpdateImagePanel(page, nullptr, 0);
  EnsureObjectId(page, object);
  Record(page, new CPageObjectDeleteUndoAction(doc, page->GetPageIndex(), core->GetObjectIndex(object), object));
  core->RemoveObject(object);
  RefreshPage(page);
  MarkModified(page);
  MarkPage(page, 2);
}

// Acts only on a selection item with this handler's kind name. Arrows move one page unit; Page Up
// and Page Down move down as Down does. Any other key returns 1 without a change.
BOOL CPageObjectHandlerBase::OnKeyDown(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT key, UINT) {
  if (item == nullptr || page == nullptr) return 0;
  CString name;
  item->GetKindName(name);
  if (name != (m_nKind == 1 ? L"ImgObj" : L"PathObj")) return 0;
  auto* object = static_cast<IQndCore_PageObject*>(item->GetObject());
  // The action is built before the key is known, so each branch that records nothing has to
  // release it.
  CPageObjectChangeUndoAction* action = NewChangeAction(page, object);
  if (action == nullptr) return 0;
  float dx = 0, dy = 0;
  switch (key) {
    case VK_UP: dy = 1; break;
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: dy = -1; break;
    case VK_LEFT: dx = -1; break;
    case VK_RIGHT: dx = 1; break;
    // DeleteObject records its own delete action, so this change action is dropped.
    case VK_DELETE:
      DeleteObject(object, page);
      action->Release();
      return 1;
    default: action->Release(); return 1;
  }
  object->Translate(dx, dy);
  // The action is recorded after the nudge, already holding its after state.
  action->SetAfterState(object);
  Record(page, action);
  RefreshPage(page);
  MarkPage(page, 2);
  MarkModified(page);  // a nudge changes the document like any other move
  return 1;
}

// ---- images ----------------------------------------------------------------------------------------

void CImageObjectHandler::GetCropBars(const RECT& r, RECT bars[8]) {
  // Pairs of bars 4 pixels thick along the outside of each corner: 0–1 top-left, 2–3 bottom-left,
  // 4–5 bottom-right, 6–7 top-right.
  bars[0] = {r.left - 4, r.top - 4, r.left + 12, r.top};
  bars[1] = {r.left - 4, r.top, r.left, r.top + 12};
  bars[2] = {r.left - 4, r.bottom - 12, r.left, r.bottom};
  bars[3] = {r.left - 4, r.bottom, r.left + 12, r.bottom + 4};
  bars[4] = {r.right - 12, r.bottom, r.right + 4, r.bottom + 4};
  bars[5] = {r.right, r.bottom - 12, r.right + 4, r.bottom};
  bars[6] = {r.right, r.top, r.right + 4, r.top + 12};
  bars[7] = {r.right - 12, r.top - 4, r.right + 4, r.top};
}

// Returns corner i/2 + 1: 1 top-left, 2 bottom-left, 3 bottom-right, 4 top-right, or 0 for none.
// These numbers are the drag types in crop mode, which Drag's crop switch reads.
int CImageObjectHandler::CropCornerAt(const RECT& r, POINT point) {
  RECT bars[8];
  GetCropBars(r, bars);
  int corner = 0;
  for (int i = 0; i < 8; ++i)
    if (::PtInRect(&bars[i], point)) corner = i / 2 + 1;
  return corner;
}

// Any point inside the image's rectangle hits. Outside it, only the crop bars count in crop mode,
// and otherwise the grips and the 8-pixel margin.
BOOL CImageObjectHandler::HitTest(IQndCore_PageObject* object, IQndEdt_ViewPage* page, const POINT& point) {
  if (object == nullptr || page == nullptr || object->AsImage() == nullptr) return FALSE;
  RECT r = DeviceRect(object, page);
  if (::PtInRect(&r, point)) return TRUE;
  if (m_bCropMode) return CropCornerAt(r, point) != 0;
  return DragTypeAt(r, point) != 0;
}

// In crop mode, only the corner bars change the cursor. Otherwise the order is grip cursor, object
// arrow inside, size-all in the margin, plain arrow elsewhere.
void CImageObjectHandler::SetGripCursor(IQndEdt_ViewPage* page, IQndCore_PageObject* object, POINT point) {
  RECT r = DeviceRect(object, page);
  if (m_bCropMode) {
    int corner = CropCornerAt(r, point);
    if (corner == 1 || corner == 3) ::SetCursor(::LoadCursorW(nullptr, IDC_SIZENWSE));
    if (corner == 2 || corner == 4) ::SetCursor(::LoadCursorW(nullptr, IDC_SIZENESW));
    return;
  }
  int type = DragTypeAt(r, point);
  if (type >= 2) {
    SetCursorOf(type);
  } else if (::PtInRect(&r, point)) {
    SetObjectArrowCursor();
  } else if (type == 1) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEALL));
  } else {
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  }
}

// An unselected image gets a plain blue frame and a selected one adds grips. In crop mode it gets
// a crop-coloured frame with corner bars plus the crop rectangle being dragged.
void CImageObjectHandler::Draw(IQndCore_PageObject* object, IQndEdt_ViewPage* page, CDC* pDC) {
  if (object == nullptr || page == nullptr || pDC == nullptr) return;
  HDC dc = pDC->GetSafeHdc();
  RECT r = DeviceRect(object, page);
  if (!page->IsObjectSelected(object)) {
    DrawFrame(dc, r, kBlue, false);
    return;
  }
  if (!m_bCropMode) {
    DrawFrame(dc, r, kBlue, true);
    return;
  }
  DrawFrame(dc, r, kCropColor, false);
  HBRUSH fill = ::CreateSolidBrush(kCropColor);
  RECT bars[8];
  GetCropBars(r, bars);
  for (const RECT& bar : bars) ::FillRect(dc, &bar, fill);
  ::DeleteObject(fill);
  if (!::IsRectEmpty(&m_rcCrop)) {
    RECT crop = m_rcCrop;
    // Drag can move a corner past the opposite one, so the rectangle is put in order before
    // drawing.
    if (crop.left > crop.right) std::swap(crop.left, crop.right);
    if (crop.top > crop.bottom) std::swap(crop.top, crop.bottom);
    DrawFrame(dc, crop, kCropColor, false);
  }
}

BOOL CImageObjectHandler::OnLButtonDown(IQndEdt_ViewPage* page, IQndCore_PageObject* object, UINT, const POINT& point) {
  if (page == nullptr || object == nullptr) return 0;
  SetGripCursor(page, object, point);
  if (IQndEdt_ViewHost* host = HostOf(page)) {
    host->UpdateImagePanel(page, object, 1);
    host->ShowRightPanelPage(1, 2);
  }
  RECT r = DeviceRect(object, page);
  // In crop mode the drag type is the crop corner (0..4); otherwise it is the grip or body type
  // (0..9).
  BeginPress(page, point, m_bCropMode ? CropCornerAt(r, point) : DragTypeAt(r, point));
  Select(page, object);
  return 1;
}

BOOL CImageObjectHandler::OnMouseMove(IQndEdt_ViewPage* page, IQndCore_PageObject* object, UINT, const POINT& point) {
  if (page == nullptr || object == nullptr) return 0;
  // With nothing selected the cursor is left as it is. With this image first selected, the grip
  // cursor is shown; otherwise the object arrow.
  if (Hover(page, object) == 0) return 1;
  if (IsFirstSelected(page, object, L"ImgObj")) {
    SetGripCursor(page, object, point);
  } else {
    SetObjectArrowCursor();
  }
  return 1;
}

void CImageObjectHandler::Drag(IQndEdt_ViewPage* page, IQndCore_PageObject* object, int type, const POINT& down,
                               const POINT& previous, const POINT& current, int firstStep) {
  if (page == nullptr || object == nullptr) return;
  // While Shift is held, a resize keeps the box's proportions.
  bool keepRatio = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
  // p is the press point on the first step and the previous point after that. q is always the
  // previous point, which the ratio-kept middle grips use.
  CFloatPoint c = ToPage(page, current), p = ToPage(page, firstStep ? down : previous), q = ToPage(page, previous);
  // The cursor follows the press point, so it keeps the grabbed grip's shape during the drag.
  SetGripCursor(page, object, down);
  if (m_bCropMode) {
    RECT old = m_rcCrop;
    // Each step restarts from the image rectangle and moves only the dragged corner. For image
    // {10,10,110,60}, type 3 to (90,50) gives {10,10,90,50}. The first step only sets the
    // rectangle.
    m_rcCrop = DeviceRect(object, page);
    if (firstStep) return;
    switch (type) {
      case 1: m_rcCrop.left = current.x; m_rcCrop.top = current.y; break;
      case 2: m_rcCrop.left = current.x; m_rcCrop.bottom = current.y; break;
      case 3: m_rcCrop.right = current.x; m_rcCrop.bottom = current.y; break;
      case 4: m_rcCrop.right = current.x; m_rcCrop.top = current.y; break;
      default: break;
    }
    RECT a = old, b = m_rcCrop, both;
    // Both rectangles are put in order so that the union and its 2-pixel growth cover the old and
    // new 1-pixel frames.
    for (RECT* r : {&a, &b}) {
      if (r->left > r->right) std::swap(r->left, r->right);
      if (r->top > r->bottom) std::swap(r->top, r->bottom);
    }
    ::UnionRect(&both, &a, &b);
    ::InflateRect(&both, 2, 2);
    if (IQndEdt_ViewHost* host = HostOf(page)) host->InvalidateRect(both.left, both.top, both.right, both.bottom);
    return;
  }
  DragStep(page, object, type, c, p, q, keepRatio);
  MarkPage(page, 2);
}

BOOL CImageObjectHandler::EndDrag(IQndEdt_ViewPage* page, IQndCore_PageObject* object, int, const POINT&, const POINT&) {
  if (page == nullptr || object == nullptr) return 0;
  m_bButtonDown = FALSE;
  if (m_bCropMode) {
    // The ordered crop is converted to page space and becomes the image's clip. If no action could
    // be made, the clip is still set, but no undo step is added.
    if (!::IsRectEmpty(&m_rcCrop) && object->AsImage() != nullptr) {
      CPageObjectChangeUndoAction* action = NewChangeAction(page, object);
      RECT crop = m_rcCrop;
      if (crop.left > crop.right) std::swap(crop.left, crop.right);
      if (crop.top > crop.bottom) std::swap(crop.top, crop.bottom);
      CFloatRect clip;
      page->DeviceToPageRect(crop, &clip);
      object->AsImage()->SetClipRect(clip.left, clip.bottom, clip.right, clip.top);
      if (IQndEdt_ViewHost* host = HostOf(page)) host->RefreshContent();
      if (action != nullptr) {
        action->SetAfterState(object);
        Record(page, action);
      }
    }
    // Crop mode ends after every crop release, whether or not a rectangle was dragged.
    m_bCropMode = FALSE;
    ::SetRectEmpty(&m_rcCrop);
    page->SetUserValue(0);
    InvalidatePage(page);
    MarkPage(page, 2);
  } else {
    // The pending action was recorded at the first step, so only its after state is added here.
    if (m_pPendingAction != nullptr) m_pPendingAction->SetAfterState(object);
    m_pPendingAction = nullptr;
    page->SetUserValue(0);
  }
  MarkModified(page);
  return 1;
}

// Turning crop mode off clears the crop rectangle. Turning it on repaints so that Draw shows the
// crop bars.
void CImageObjectHandler::SetCropMode(int on, IQndEdt_ViewPage* page) {
  m_bCropMode = on ? TRUE : FALSE;
  if (!on) ::SetRectEmpty(&m_rcCrop);
  if (on) InvalidatePage(page);
}

void CImageObjectHandler::Rotate(IQndCore_PageObject* object, IQndEdt_ViewPage* page, int degrees) {
  CPageObjectChangeUndoAction* action = NewChangeAction(page, object);
  if (action == nullptr) return;
  // The action is recorded before the rotation and gets its after state afterwards.
  Record(page, action);
  object->Rotate(static_cast<float>(degrees));
  RefreshPage(page);
  action->SetAfterState(object);
  MarkPage(page, 2);
  MarkModified(page);  // a turned image is a change of the document
}

IQndCore_PageObject* CImageObjectHandler::ReplaceImage(IQndCore_PageObject* object, IQndEdt_ViewPage* page,
                                                       const wchar_t* path) {
  IQndCore_Page* core = page ? page->GetCorePage() : nullptr;
  if (core == nullptr || object == nullptr || path == nullptr) return nullptr;
  // An object without an id gets a new one here. A replacement without an id takes that new id, or
  // else the old object's id.
  int generated = object->GetId() == 0 ? EnsureObjectId(page, object) : 0;
  CPageObjectChangeUndoAction* action = NewChangeAction(page, object);
  IQndCore_PageObject* replaced = core->ReplaceImage(object, path);
  if (replaced == nullptr) {
    // Nothing changed: no step is recorded for it.
    if (action != nullptr) action->Release();
    return nullptr;
  }
  if (replaced->GetId() == 0) replaced->SetId(generated != 0 ? generated : object->GetId());
  page->SetAttachedObject(nullptr);
  if (IQndEdt_ViewHost* host = HostOf(page)) host->UpdateImagePanel(page, object, 0);
  SelectOnly(page, replaced);
  RefreshPage(page);
  MarkModified(page);
  if (action != nullptr) {
    action->SetAfterState(replaced);
    Record(page, action);
  }
  MarkPage(page, 2);
  return replaced;
}

void CImageObjectHandler::ExportImage(IQndCore_PageObject* object, IQndEdt_ViewPage*, const wchar_t* path) {
  if (object != nullptr && object->AsImage() != nullptr && path != nullptr) object->AsImage()->SaveToFile(path);
}

void CImageObjectHandler::BringToFront(IQndEdt_ViewPage* page, IQndCore_PageObject* object) {
  IQndEdt_Document* doc = page ? page->GetDocument() : nullptr;
  IQndCore_Page* core = page ? page->GetCorePage() : nullptr;
  if (doc == nullptr || core == nullptr || object == nullptr) return;
  EnsureObjectId(page, object);
  auto* action = new CPageObjectOrderUndoAction(doc, page->GetPageIndex(), core->GetObjectIndex(object), object);
  core->BringToFront(object);
  // The order action holds the index from before the move and then the new one; the front is count
  // − 1, so with 5 objects it is 4. SendToBack gives 1, 0.
  action->SetOrder(2, core->GetObjectCount() - 1);
  Record(page, action);
  RefreshPage(page);
  MarkModified(page);
  MarkPage(page, 2);
}

void CImageObjectHandler::SendToBack(IQndEdt_ViewPage* page, IQndCore_PageObject* object) {
  IQndEdt_Document* doc = page ? page->GetDocument() : nullptr;
  IQndCore_Page* core = page ? page->GetCorePage() : nullptr;
  if (doc == nullptr || core == nullptr || object == nullptr) return;
  EnsureObjectId(page, object);
  auto* action = new CPageObjectOrderUndoAction(doc, page->GetPageIndex(), core->GetObjectIndex(object), object);
  core->SendToBack(object);
  action->SetOrder(1, 0);
  Record(page, action);
  RefreshPage(page);
  MarkModified(page);
  MarkPage(page, 2);
}

void CImageObjectHandler::DeleteSelected(IQndEdt_ViewPage* page, IQndCore_PageObject* object) {
  DeleteObject(object, page);
  if (IQndEdt_ViewHost* host = HostOf(page)) host->UpdateImagePanel(page, nullptr, 1);
}

void CImageObjectHandler::ExportImageToFile(IQndEdt_ViewPage* page, IQndCore_PageObject* object) {
  CString path = AskExportImageFile();
  // An empty path means the dialog was cancelled, and nothing is exported.
  if (path.IsEmpty()) return;
  ExportAndReveal(object, path);
}

void CImageObjectHandler::ReplaceImageFromFile(IQndEdt_ViewPage* page, IQndCore_PageObject* object) {
  // This open dialog uses the export filter, not PlaceImageFilter. A failed replace shows the read
  // warning and leaves the panel unchanged.
  CString path = AskOpenImageFile(kExportFilter);
  if (path.IsEmpty()) return;
  IQndCore_PageObject* replaced = ReplaceImage(object, page, path);
  if (replaced == nullptr) {
    ShowImageNotRead(path);
    return;
  }
  if (IQndEdt_ViewHost* host = HostOf(page)) host->UpdateImagePanel(page, replaced, 1);
}

// ---- paths -----------------------------------------------------------------------------------------

void CPathObjectHandler::SetPathCursor(IQndEdt_ViewPage* page, IQndCore_PageObject* object, POINT point) {
  // The object arrow shows within 2 pixels of the path's box, and the plain arrow outside.
  RECT r = Inflated(DeviceRect(object, page), 2);
  if (::PtInRect(&r, point)) {
    SetObjectArrowCursor();
  } else {
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  }
}

void CPathObjectHandler::Draw(IQndCore_PageObject* object, IQndEdt_ViewPage* page, CDC* pDC) {
  if (object == nullptr || page == nullptr || pDC == nullptr) return;
  // A selected path's frame gets grips.
  DrawFrame(pDC->GetSafeHdc(), DeviceRect(object, page), kBlue, page->IsObjectSelected(object) != 0);
}

BOOL CPathObjectHandler::OnLButtonDown(IQndEdt_ViewPage* page, IQndCore_PageObject* object, UINT, const POINT& point) {
  if (page == nullptr || object == nullptr) return 0;
  SetPathCursor(page, object, point);
  BeginPress(page, point, DragTypeAt(DeviceRect(object, page), point));
  Select(page, object);
  return 1;
}

BOOL CPathObjectHandler::OnMouseMove(IQndEdt_ViewPage* page, IQndCore_PageObject* object, UINT, const POINT& point) {
  if (page == nullptr || object == nullptr) return 0;
  // With nothing selected the object arrow shows. With this path first selected, SetPathCursor
  // decides; otherwise the cursor stays.
  if (Hover(page, object) == 0) {
    SetObjectArrowCursor();
  } else if (IsFirstSelected(page, object, L"PathObj")) {
    SetPathCursor(page, object, point);
  }
  return 1;
}

void CPathObjectHandler::Drag(IQndEdt_ViewPage* page, IQndCore_PageObject* object, int type, const POINT& down,
                              const POINT& previous, const POINT& current, int firstStep) {
  if (page == nullptr || object == nullptr) return;
  SetObjectArrowCursor();
  // q is passed as p and keepRatio as false, so only the free resize branch of ResizeByGrip is
  // used.
  CFloatPoint c = ToPage(page, current), p = ToPage(page, firstStep ? down : previous);
  // Moves and resizes alike are recorded, so that every change of a path can be undone.
  DragStep(page, object, type, c, p, p, false);
}

BOOL CPathObjectHandler::EndDrag(IQndEdt_ViewPage* page, IQndCore_PageObject* object, int, const POINT&,
                                 const POINT& up) {
  if (page == nullptr || object == nullptr) return 0;
  m_bButtonDown = FALSE;
  // This closes the action that the first drag step recorded. MarkModified then runs on every
  // release, including a press without movement.
  if (m_pPendingAction != nullptr) m_pPendingAction->SetAfterState(object);
  m_pPendingAction = nullptr;
  page->SetUserValue(0);
  SetPathCursor(page, object, up);
  MarkPage(page, 2);
  MarkModified(page);
  return 1;
}
