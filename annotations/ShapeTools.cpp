/*
 * Implements the mouse gestures of the shape annotation tools and turns each finished gesture into
 * a committed annotation. The drag tools (ellipse, rectangle, line) and the vertex tools (polygon,
 * polyline) create a live core annotation once the pointer has moved far enough, and rewrite its
 * points on each move. Releasing the button or double-clicking fixes the points and runs
 * FinishCreation, which adds the pop-up and the undo record, then selects the result. The ink tool
 * instead collects device points, paints each new piece straight into the view's DC, and builds
 * the annotation only on release. The note tool makes its annotation in one step on button-up.
 * Every tool whose Activate received a parameter of 0 switches to the "Hand" tool after a commit,
 * except the ink tool, which never changes tool.
 */
#include "annotations/ShapeTools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "annotations/AnnotEditHandler.h"
#include "annotations/AnnotSelItem.h"
#include "annotations/AnnotSettings.h"
#include "annotations/CreationTool.h"
#include "annotations/MarkupAnnotHandler.h"
#include "app/IQndEdt_AppServices.h"
#include "classlib/CDC.h"
#include "document/FloatRect.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

namespace {

// Shift as the message's key flags give it, or as the keyboard holds it now.
bool ShiftHeld(UINT flags) { return (flags & MK_SHIFT) != 0 || ::GetKeyState(VK_SHIFT) < 0; }

// Both axes must differ by fewer than 4 device pixels: an offset of (3, 3) counts as within, (4,
// 0) does not.
bool WithinThreshold(const POINT& a, const POINT& b) { return std::abs(a.x - b.x) < 4 && std::abs(a.y - b.y) < 4; }

// Pins a device point to the page's device rectangle, one axis at a time, so points dragged off
// the page land on its edge.
POINT ClampInto(IQndEdt_ViewPage* page, POINT p) {
  RECT r = {0, 0, 0, 0};
  page->GetPageRect(&r);
  if (p.x < r.left) p.x = r.left;
  if (p.x > r.right) p.x = r.right;
  if (p.y < r.top) p.y = r.top;
  if (p.y > r.bottom) p.y = r.bottom;
  return p;
}

QndCore_FloatPoint ToPage(IQndEdt_ViewPage* page, const POINT& p) {
  CFloatPoint at;
  page->DeviceToPagePoint(p, &at);
  return QndCore_FloatPoint{at.x, at.y};
}

void InvalidatePage(IQndEdt_ViewPage* page) {
  if (IQndEdt_ViewHost* host = page ? page->GetViewHost() : nullptr) host->Invalidate();
}

// A new annotation of the type on the page with the creation defaults; null when the page, its
// list, the right to annotate or the core refuse it.
IQndCore_Annot* NewAnnot(IQndEdt_AppServices* host, IQndEdt_ViewPage* page, int type, bool modifiedDate) {
  IQndEdt_Document* document = page ? page->GetDocument() : nullptr;
  IQndCore_AnnotList* list = page ? page->GetAnnotList() : nullptr;
  // The edit-rights check comes before AddAnnot, so a refused document never gains an empty
  // annotation.
  if (list == nullptr || document == nullptr || !CanEditAnnots(document)) return nullptr;
  IQndCore_Annot* annot = list->AddAnnot(type);
  if (annot == nullptr) return nullptr;
  ApplyCreationDefaults(host, annot, type, FormatPdfDateNow(), modifiedDate);
  // Only the tool built with type 4 (the line tool) gets its line-end styles, taken from the
  // settings entry of that same number.
  if (type == 4) {
    const CAnnotSetting& entry = CAnnotSettings::GetInstance()->GetEntry(4);
    annot->SetLineEnds(entry.m_nLineStartStyle, entry.m_nLineEndStyle);
  }
  return annot;
}

// The end of a creation: the pop-up annotation, the undo record, the document modified, the view
// told.
void FinishCreation(IQndEdt_ViewPage* page, IQndCore_Annot* annot) {
  // Order matters here: the pop-up is created before RecordCreation so that the undo record covers
  // both annotations, and the view is told last, once both exist.
  page->GetDocument()->SetModified(1);
  IQndCore_Annot* popup = CreatePopupAnnot(annot, page);
  RecordCreation(page, annot, popup);
  if (IQndEdt_ViewHost* view = page->GetViewHost()) {
    view->UpdateAnnotPanel(page, annot, 1);
    view->OnAnnotAdded(page, annot);
  }
}

void SelectNew(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const wchar_t* handler) {
  IQndEdt_Document* document = page ? page->GetDocument() : nullptr;
  if (document == nullptr) return;
  // Clears the selection whenever the document is reachable, so a null annot means "select
  // nothing".
  document->ClearSelection();
  if (annot == nullptr) return;
  CAnnotSelItem item(annot, page);
  item.SetHandlerName(handler);
  document->AddToSelection(&item);
}

void RemoveFromPage(IQndEdt_ViewPage* page, IQndCore_Annot* annot) {
  IQndCore_Page* core = page ? page->GetCorePage() : nullptr;
  // The list comes from the core page, and it is released once the annotation has been taken off
  // it.
  if (IQndCore_AnnotList* list = core ? core->GetAnnotList() : nullptr) {
    list->RemoveAnnot(annot);
    list->Release();
  }
}

// Whether the annotation is still on the page (the user may have undone or deleted it).
bool OnPage(IQndEdt_ViewPage* page, IQndCore_Annot* annot) {
  IQndCore_AnnotList* list = page ? page->GetAnnotList() : nullptr;
  return list != nullptr && annot != nullptr && list->GetIndex(annot) >= 0;
}

}  // namespace

// ---- ellipse, rectangle, line ------------------------------------------------------------------------------

int CDragShapeTool::Activate(int param) {
  // A parameter of 0 makes the tool hand over to the "Hand" tool after each committed shape.
  m_nParam = param;
  return ActivateCreationTool(m_pHost, true);
}

void CDragShapeTool::Deactivate(IQndEdt_Tool*) {
  // A shape half drawn does not stay behind on the page.
  DropLive();
  // DropLive must run first: EndGesture forgets m_pLive without taking it off the page.
  EndGesture();
  m_pPressPage = nullptr;
  DeactivateCreationTool(m_pHost);
}

void CDragShapeTool::DropLive() {
  // Needs the press page too, because that is the page the live annotation was added to.
  if (m_pLive != nullptr && m_pPressPage != nullptr) {
    RemoveFromPage(m_pPressPage, m_pLive);
    InvalidatePage(m_pPressPage);
  }
  m_pLive = nullptr;
}

void CDragShapeTool::EndGesture() {
  // The press point goes back to (-1, -1), and m_rcBand is left as it was.
  m_ptPress = POINT{-1, -1};
  m_bDragging = 0;
  m_bPressed = 0;
  m_pLive = nullptr;
}

int CDragShapeTool::OnLButtonDown(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  if (page == nullptr || page->GetDocument() == nullptr || point == nullptr) return 0;
  // No annotation is made yet; the first move beyond the 4-pixel threshold creates it through
  // SetLivePoints.
  m_bPressed = 1;
  m_bDragging = 1;
  m_pPressPage = page;
  m_ptPress = m_ptCurrent = *point;
  m_pLive = nullptr;
  ::SetRectEmpty(&m_rcBand);
  return 1;
}

int CDragShapeTool::OnLButtonDblClk(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  return point ? OpenPopupAt(page, *point) : 0;
}

void CDragShapeTool::SetLivePoints(const QndCore_FloatPoint* points) {
  // The annotation is created lazily here, on the first call of a gesture, and later calls only
  // move its two points.
  if (m_pLive == nullptr) m_pLive = NewAnnot(m_pHost, m_pPressPage, m_nType, m_bModifiedDate);
  if (m_pLive != nullptr) m_pLive->SetPoints(points, 2, 0);
}

int CDragShapeTool::OnMouseMove(IQndEdt_ViewPage* page, UINT flags, const POINT* point) {
  SetProgramCursor(IDC_ANNOT_SHAPE);
  // Moves over a different page from the press page are ignored for the rest of the gesture.
  if (m_pPressPage == nullptr || page != m_pPressPage || !m_bDragging || point == nullptr) return 0;
  // Coming back near the press point removes the live shape, so a jittery click leaves no
  // annotation behind.
  if (WithinThreshold(*point, m_ptPress)) {
    DropLive();
    return 1;
  }
  m_ptCurrent = ClampInto(page, *point);
  if (m_bLine) {
    if (ShiftHeld(flags)) {
      // Shift snaps the direction to a multiple of 45 degrees, keeping the length.
      float vx = static_cast<float>(m_ptCurrent.x - m_ptPress.x), vy = static_cast<float>(m_ptCurrent.y - m_ptPress.y);
      float length = std::sqrt(vx * vx + vy * vy);
      if (length > 1.0f) {
        // acos gives an angle in 0..pi; device y grows downward, so the angle is negated when vy <
        // 0 to keep the sign of the sine matching vy.
        float angle = std::acos(vx / length);
        if (vy < 0) angle = -angle;
        const float pi = 3.14159265f;
        // Rounds to the nearest eighth of a turn. For example, vx = 10 and vy = 9 give a length of
        // about 13.45 and an angle of about 0.733 rad, so k = floor(0.933 + 0.5) = 1 (45 degrees).
        // The end then becomes press + (int(9.51), int(9.51)) = (+9, +9).
        float k = std::floor(angle * 4 / pi + 0.5f);
        m_ptCurrent.x = m_ptPress.x + static_cast<int>(std::cos(k * pi / 4) * length);
        m_ptCurrent.y = m_ptPress.y + static_cast<int>(std::sin(k * pi / 4) * length);
      }
    }
    QndCore_FloatPoint ends[2] = {ToPage(page, m_ptPress), ToPage(page, m_ptCurrent)};
    SetLivePoints(ends);
    InvalidatePage(page);
    return 1;
  }
  // The band is the normalized rectangle spanned by the press point and the clamped pointer, in
  // device pixels.
  RECT band = {std::min(m_ptPress.x, m_ptCurrent.x), std::min(m_ptPress.y, m_ptCurrent.y),
               std::max(m_ptPress.x, m_ptCurrent.x), std::max(m_ptPress.y, m_ptCurrent.y)};
  // The square takes the smaller side and stays anchored at the band's top-left. For example,
  // press (100, 100) and pointer (60, 130) give the band {60, 100, 100, 130}, so side = 30 and the
  // result is {60, 100, 90, 130}.
  if (ShiftHeld(flags)) {
    int side = std::min(band.right - band.left, band.bottom - band.top);
    band.right = band.left + side;
    band.bottom = band.top + side;
  }
  m_rcBand = band;
  // A zero-width or zero-height band leaves the live annotation at its last points.
  if (!::IsRectEmpty(&m_rcBand)) {
    CFloatRect r;
    page->DeviceToPageRect(m_rcBand, &r);
    r.Normalize();
    // The two points are the normalized page rectangle's {left, bottom} and {right, top} corners.
    QndCore_FloatPoint corners[2] = {{r.left, r.bottom}, {r.right, r.top}};
    SetLivePoints(corners);
  }
  InvalidatePage(page);
  return 0;
}

int CDragShapeTool::OnLButtonUp(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  // Each of these cases ends the gesture and removes any live annotation; for rectangles and
  // ellipses this includes a band that ended empty.
  if (m_pPressPage == nullptr || !m_bDragging || point == nullptr || WithinThreshold(*point, m_ptPress) ||
      (!m_bLine && ::IsRectEmpty(&m_rcBand))) {
    // A purely horizontal or vertical drag makes no rectangle or ellipse: nothing stays behind.
    DropLive();
    EndGesture();
    return 0;
  }
  if (m_bLine && page != m_pPressPage) return 0;
  IQndEdt_ViewPage* pressPage = m_pPressPage;
  // If undo or a delete took the live annotation off the page during the drag, nothing is
  // committed and only the selection is cleared.
  IQndCore_Annot* annot = OnPage(pressPage, m_pLive) ? m_pLive : nullptr;
  if (annot != nullptr) {
    if (m_bLine) {
      QndCore_FloatPoint ends[2] = {ToPage(pressPage, m_ptPress), ToPage(pressPage, m_ptCurrent)};
      annot->SetPoints(ends, 2, 0);
    } else {
      CFloatRect r;
      pressPage->DeviceToPageRect(m_rcBand, &r);
      r.Normalize();
      QndCore_FloatPoint corners[2] = {{r.left, r.bottom}, {r.right, r.top}};
      annot->SetPoints(corners, 2, 0);
    }
    FinishCreation(pressPage, annot);
  }
  InvalidatePage(pressPage);
  // The selection is cleared before the possible tool change, and the new annotation is selected
  // only after it, so selecting is the last thing the release does.
  SelectNew(pressPage, nullptr, m_pszHandler);
  EndGesture();
  ::SetRectEmpty(&m_rcBand);
  if (m_nParam == 0 && m_pHost != nullptr) m_pHost->SetCurrentToolByName("Hand", 1);
  SelectNew(pressPage, annot, m_pszHandler);
  return 1;
}

// ---- polygon, polyline -------------------------------------------------------------------------------------

int CVertexShapeTool::Activate(int param) {
  m_nParam = param;
  return ActivateCreationTool(m_pHost, true);
}

void CVertexShapeTool::Reset() {
  m_bCollecting = 0;
  m_bPressed = 0;
  m_pLive = nullptr;
  m_vertices.clear();
}

void CVertexShapeTool::Deactivate(IQndEdt_Tool*) {
  // A shape half drawn does not stay behind on the page, nor do its vertices in the next one.
  if (m_pLive != nullptr && m_pPage != nullptr) {
    RemoveFromPage(m_pPage, m_pLive);
    InvalidatePage(m_pPage);
  }
  Reset();
  m_pPage = nullptr;
  DeactivateCreationTool(m_pHost);
}

int CVertexShapeTool::OnLButtonDown(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  if (page == nullptr || page->GetDocument() == nullptr || point == nullptr) return 0;
  // Vertices belong to one page: a click on another page starts there afresh.
  if (m_pPage != nullptr && page != m_pPage && m_bCollecting) return 1;
  // m_bPressed stays set from the first vertex until Reset, so IsCapturingInput holds across all
  // the clicks of one shape.
  m_bPressed = 1;
  m_bCollecting = 1;
  m_pPage = page;
  // Vertices are kept as clamped device points and converted to page space only when the
  // annotation is written.
  m_vertices.push_back(ClampInto(page, *point));
  return 1;
}

// Nothing is committed on release; a shape is finished only by OnLButtonDblClk.
int CVertexShapeTool::OnLButtonUp(IQndEdt_ViewPage*, UINT, const POINT*) { return m_pPage != nullptr && m_bCollecting; }

int CVertexShapeTool::OnMouseMove(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  SetProgramCursor(IDC_ANNOT_SHAPE);
  if (m_pPage == nullptr || page != m_pPage || point == nullptr || !m_bCollecting) return 0;
  // The preview holds every vertex plus the pointer as a trailing point: after two clicks, each
  // move writes three points.
  std::vector<QndCore_FloatPoint> points;
  points.reserve(m_vertices.size() + 1);
  for (const POINT& v : m_vertices) points.push_back(ToPage(page, v));
  points.push_back(ToPage(page, ClampInto(page, *point)));
  if (points.size() < 2) return 0;
  // The live annotation is created on the first move after the first vertex.
  if (m_pLive == nullptr) m_pLive = NewAnnot(m_pHost, page, m_nType, m_bModifiedDate);
  if (m_pLive != nullptr) m_pLive->SetPoints(points.data(), static_cast<int>(points.size()), 0);
  InvalidatePage(page);
  return 1;
}

int CVertexShapeTool::OnLButtonDblClk(IQndEdt_ViewPage*, UINT, const POINT*) {
  if (m_pPage == nullptr) return 0;
  IQndEdt_ViewPage* page = m_pPage;
  // Commits only if a move ever created the live annotation and it is still on the page.
  IQndCore_Annot* annot = OnPage(page, m_pLive) ? m_pLive : nullptr;
  // The double click's first press added the last vertex already; a shape needs two of them.
  if (annot != nullptr && m_vertices.size() < 2) {
    RemoveFromPage(page, annot);
    annot = nullptr;
  }
  if (annot != nullptr) {
    std::vector<QndCore_FloatPoint> points;
    // The committed shape uses the vertices alone, without the trailing pointer point. For
    // example, clicks at A and B followed by a double click at C give A, B, C.
    for (const POINT& v : m_vertices) points.push_back(ToPage(page, v));
    annot->SetPoints(points.data(), static_cast<int>(points.size()), 0);
    FinishCreation(page, annot);
  }
  InvalidatePage(page);
  // The commit ends the gesture and lets the mouse go for both tools.
  Reset();
  // Reset runs before the tool change and the selection, so the next shape starts with no
  // vertices.
  if (m_nParam == 0 && m_pHost != nullptr) m_pHost->SetCurrentToolByName("Hand", 1);
  // When nothing was committed, this only clears the selection.
  SelectNew(page, annot, m_pszHandler);
  return 1;
}

// ---- ink ---------------------------------------------------------------------------------------------------

int CInkTool::Activate(int param) {
  m_nParam = param;
  return ActivateCreationTool(m_pHost, true);
}

void CInkTool::Deactivate(IQndEdt_Tool*) {
  // The collected stroke is not cleared here; the next press replaces it with assign.
  m_bDrawing = 0;
  m_pPressPage = nullptr;
  DeactivateCreationTool(m_pHost);
}

void CInkTool::EndStroke() {
  // Resets every part of the stroke except m_pPressPage, which OnMouseMove and OnLButtonUp still
  // compare against.
  m_stroke.clear();
  m_ptPress = POINT{-1, -1};
  m_bDrawing = 0;
  m_bPressed = 0;
}

int CInkTool::OnLButtonDown(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  if (page == nullptr || page->GetDocument() == nullptr || point == nullptr) return 0;
  m_bPressed = 1;
  m_bDrawing = 1;
  m_pPressPage = page;
  m_ptPress = *point;
  // The stroke starts where the pen went down: without the press point its first piece is lost.
  m_stroke.assign(1, ClampInto(page, *point));
  return 1;
}

int CInkTool::OnLButtonDblClk(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  return point ? OpenPopupAt(page, *point) : 0;
}

int CInkTool::OnMouseMove(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  SetProgramCursor(IDC_ANNOT_INK);
  if (m_pPressPage == nullptr || page != m_pPressPage || point == nullptr) return 0;
  // Moves over the press page are claimed even between strokes, when no button is held.
  if (!m_bDrawing) return 1;
  POINT at = ClampInto(page, *point);
  // The threshold is measured from the press point and not from the last point, so only the first
  // points near the start are skipped.
  if (WithinThreshold(at, m_ptPress)) return 1;
  // A stroke holds at most what the core takes; further points are not collected.
  if (m_stroke.size() >= QNDCORE_MAX_ANNOT_POINTS - 1) return 1;
  IQndEdt_ViewHost* host = page->GetViewHost();
  if (host != nullptr && !m_stroke.empty()) {
    const CAnnotSetting& entry = CAnnotSettings::GetInstance()->GetEntry(9);
    float scale = host->GetViewerScale();
    if (CDC* dc = host->GetDC()) {
      HDC hdc = dc->GetSafeHdc();
      // Plain copy mode, so the piece is drawn in the border colour whatever raster mode the DC
      // had.
      int old = ::SetROP2(hdc, R2_COPYPEN);
      // The pen width is the settings border width times the view scale times 1.41421356,
      // truncated: width 2 at scale 1.5 gives int(4.24) = 4 pixels.
      HPEN pen = ::CreatePen(PS_SOLID, static_cast<int>(entry.m_nBorderWidth * scale * 1.41421356f), entry.m_crBorder);
      HBRUSH brush = ::CreateSolidBrush(entry.m_crBorder);
      HGDIOBJ oldPen = ::SelectObject(hdc, pen);
      HGDIOBJ oldBrush = ::SelectObject(hdc, brush);
      // Only the newest piece: the rest is on the screen already.
      size_t n = m_stroke.size();
      POINT piece[2] = {m_stroke[n - 1], at};
      ::Polyline(hdc, piece, 2);
      ::SelectObject(hdc, oldPen);
      ::SelectObject(hdc, oldBrush);
      ::DeleteObject(pen);
      ::DeleteObject(brush);
      ::SetROP2(hdc, old);
      host->ReleaseDC(dc);
    }
  }
  // The point is kept even when no view or DC was available to draw it.
  m_stroke.push_back(at);
  return 1;
}

int CInkTool::OnLButtonUp(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  if (m_pPressPage == nullptr || !m_bDrawing || point == nullptr || WithinThreshold(*point, m_ptPress)) {
    EndStroke();
    return 0;
  }
  IQndEdt_ViewPage* pressPage = m_pPressPage;
  // The raw release point is appended only when the button went up over the press page, and it is
  // not clamped.
  if (page == pressPage && m_stroke.size() < QNDCORE_MAX_ANNOT_POINTS) m_stroke.push_back(*point);
  std::vector<QndCore_FloatPoint> points;
  points.reserve(m_stroke.size());
  for (const POINT& p : m_stroke) points.push_back(ToPage(pressPage, p));
  IQndCore_Annot* annot = nullptr;
  // The annotation is built from the stroke in one step; fewer than two points, such as a press
  // followed straight by a release, make nothing.
  if (points.size() >= 2) annot = NewAnnot(m_pHost, pressPage, 9, true);
  if (annot != nullptr) {
    annot->SetPoints(points.data(), static_cast<int>(points.size()), 0);
    FinishCreation(pressPage, annot);
    InvalidatePage(pressPage);
  }
  EndStroke();
  // Unlike the shape tools, ink clears the selection instead of selecting the new annotation, and
  // it never changes tool.
  if (annot != nullptr) pressPage->GetDocument()->ClearSelection();
  return 1;
}

// ---- sticky note -------------------------------------------------------------------------------------------

int CNoteTool::Activate(int param) {
  m_nParam = param;
  return ActivateCreationTool(m_pHost, true);
}

void CNoteTool::Deactivate(IQndEdt_Tool*) { DeactivateCreationTool(m_pHost); }

int CNoteTool::OnLButtonDown(IQndEdt_ViewPage* page, UINT, const POINT*) {
  // Only marks the press; the note itself is made on button-up.
  if (page == nullptr || page->GetDocument() == nullptr) return 0;
  m_bPressed = 1;
  return 1;
}

int CNoteTool::OnLButtonUp(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  IQndEdt_Document* document = page ? page->GetDocument() : nullptr;
  IQndCore_AnnotList* list = page ? page->GetAnnotList() : nullptr;
  IQndCore_Annot* note = nullptr;
  // The release alone decides: a note is created even if the press happened before the tool was
  // active.
  if (list != nullptr && document != nullptr && point != nullptr && CanEditAnnots(document)) note = list->AddAnnot(1);
  if (note != nullptr) {
    note->SetBorderWidth(1);
    note->SetBorderStyle(1);
    note->SetColor(0x00FFFF);
    note->SetOpacity(0.8f);
    CFloatPoint at;
    page->DeviceToPagePoint(*point, &at);
    note->SetIconName("Comment");
    note->SetName(MakeAnnotUniqueName());
    // The click becomes the left and top of a 20-unit square, written in the same {left, bottom},
    // {right, top} order the other tools use.
    QndCore_FloatPoint corners[2] = {{at.x, at.y - 20}, {at.x + 20, at.y}};
    note->SetPoints(corners, 2, 0);
    // Both dates are set to the one timestamp, so the note's two dates match.
    CStringA date = FormatPdfDateNow();
    note->SetDate(date, 0);
    note->SetDate(date, 1);
    note->SetAuthor(CAnnotSettings::GetInstance()->GetEntry(1).m_strAuthor);
    QndCore_FloatRect r = {0, 0, 0, 0};
    note->GetRect(&r);
    RECT device;
    // The note's page rectangle is converted back to device pixels and grown by 8 on each side
    // before the view repaints it.
    page->PageToDeviceRect(CFloatRect(r.left, r.bottom, r.right, r.top), &device);
    ::InflateRect(&device, 8, 8);
    IQndEdt_ViewHost* view = page->GetViewHost();
    if (view) view->InvalidateRect(device.left, device.top, device.right, device.bottom);
    IQndCore_Annot* popup = CreatePopupAnnot(note, page);
    // A new note is a changed document even before its text is typed.
    document->SetModified(1);
    // The pop-up is opened at once here, unlike the other tools, and the undo record is added
    // after that.
    page->CreatePopup(note, 1);
    RecordCreation(page, note, popup);
    if (view) {
      view->UpdateAnnotPanel(page, note, 1);
      view->OnAnnotAdded(page, note);
    }
  }
  m_bPressed = 0;
  // The tool change happens even when no note could be made; the selection is changed only when
  // one was.
  if (m_nParam == 0 && m_pHost != nullptr) m_pHost->SetCurrentToolByName("Hand", 1);
  if (note == nullptr) return 1;
  SelectNew(page, note, L"Annot_StickNote");
  return 1;
}
