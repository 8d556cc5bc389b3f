// The "EditPara" tool: hit tests of objects, the multi-selection, and the painting of the text
// selection.
#include <algorithm>

#include "app/IQndEdt_AppServices.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "document/UndoManager.h"
#include "editcontent/EditItems.h"
#include "editcontent/EditParaTool.h"
#include "editcontent/FillRegionTranslucent.h"
#include "editcontent/PageObjectHandlers.h"
#include "qndcore/QndCore.h"

using namespace editcontent;

namespace {

// The quadrilateral (page space, eight floats) as a device polygon region, winding.
HRGN QuadRegion(IQndEdt_ViewPage* page, const float* q) {
  // The fifth point repeats the first so the polygon closes on itself. The caller owns the
  // returned region and must delete it.
  POINT points[5];
  for (int i = 0; i < 4; ++i) page->PageToDevicePoint(CFloatPoint{q[2 * i], q[2 * i + 1]}, &points[i]);
  points[4] = points[0];
  return ::CreatePolygonRgn(points, 5, WINDING);
}

// The selection may run backwards, so the ends are put in order first: anchor 10 and end 4 give
// the range 4..10. Each quad becomes a device polygon that is ORed into the region and then freed.
// A quad that fails to load is skipped and leaves no gap in the loop.
void AddRange(IQndEdt_ViewPage* page, IQndCore_Paragraph* paragraph, int from, int to, HRGN region) {
  int count = paragraph->GetRangeQuadCount(std::min(from, to), std::max(from, to));
  for (int i = 0; i < count; ++i) {
    float q[8] = {};
    if (!paragraph->GetRangeQuad(i, q)) continue;
    HRGN piece = QuadRegion(page, q);
    ::CombineRgn(region, region, piece, RGN_OR);
    ::DeleteObject(piece);
  }
}

}  // namespace

// The comparisons are strict, so an inner edge lying exactly on an outer edge counts as outside.
// Page space has top above bottom, so the test needs inner.top < outer.top.
bool CEditParaTool::IsRectInside(const CFloatRect& outer, const CFloatRect& inner) {
  return inner.left > outer.left && outer.right > inner.right && inner.bottom > outer.bottom && outer.top > inner.top;
}

// A null page counts as zero items, so every loop over the multi-selection does nothing for it.
int CEditParaTool::MultiSelCount(IQndEdt_ViewPage* page) { return page ? page->GetHighlightCount() : 0; }

CMultiSelItem* CEditParaTool::MultiSelAt(IQndEdt_ViewPage* page, int index) {
  // The page's highlight list holds only this tool's items.
  return static_cast<CMultiSelItem*>(page->GetHighlight(index));
}

// Returns 1 only when both the kind and the object pointer match one item.
int CEditParaTool::HasMultiSel(IQndEdt_ViewPage* page, int kind, void* object) {
  for (int i = 0; i < MultiSelCount(page); ++i) {
    CMultiSelItem* item = MultiSelAt(page, i);
    if (item->GetKind() == kind && item->GetObject() == object) return 1;
  }
  return 0;
}

// The order of tests matters. First the handler of the already selected object gets the point.
// Then images and paths are scanned from the last index, the topmost, downward by bounding box.
// Last, a paragraph under the point can veto the object found.
IQndCore_PageObject* CEditParaTool::FindObjectAt(IQndEdt_ViewPage* page, POINT point) {
  IQndCore_Page* core = page ? page->GetCorePage() : nullptr;
  if (core == nullptr) return nullptr;
  CFloatPoint at;
  page->DeviceToPagePoint(point, &at);
  IQndCore_StructAnalyser* analyser = page->GetLogicalStructure();
  IQndCore_Paragraph* paragraph = analyser ? analyser->GetParagraphAt(at.x, at.y) : nullptr;
  IQndCore_PageObject* selected = nullptr;
  // Hits on the current selection, for example on its handles, take priority even when another
  // object lies above it.
  if (IQndEdt_PageObjectHandler* handler = SelectedObjectHandler(page, &selected)) {
    if (handler->HitTest(selected, page, point)) return selected;
  }
  int found = -1;
  // The loop stops at the first, topmost hit because the condition checks found < 0.
  for (int i = core->GetObjectCount() - 1; i >= 0 && found < 0; --i) {
    IQndCore_PageObject* object = core->GetObject(i);
    int type = object ? object->GetType() : 0;
    if (type != QNDCORE_PAGEOBJ_IMAGE && type != QNDCORE_PAGEOBJ_PATH) continue;
    QndCore_FloatRect b;
    object->GetBBox(&b);
    if (CFloatRect(b.left, b.bottom, b.right, b.top).Contains(at.x, at.y)) found = i;
  }
  // The lowest object of the page (often a page-sized background) is never picked.
  if (found <= 0) return nullptr;
  IQndCore_PageObject* object = core->GetObject(found);
  // An object at or after the paragraph's first object index is kept. An earlier object, drawn
  // before the text, is kept only if it is a path lying wholly inside the paragraph box.
  if (paragraph == nullptr || found >= paragraph->GetFirstObjectIndex()) return object;
  if (object->AsPath() == nullptr) return nullptr;
  QndCore_FloatRect b;
  object->GetBBox(&b);
  return IsRectInside(ParagraphBox(paragraph), CFloatRect(b.left, b.bottom, b.right, b.top)) ? object : nullptr;
}

RECT CEditParaTool::GetMultiSelItemRect(IQndEdt_ViewPage* page, CMultiSelItem* item) {
  RECT r = {0, 0, 0, 0};
  if (page == nullptr || item == nullptr || item->GetObject() == nullptr) return r;
  // A rotated paragraph gets an empty rect, so hit testing of items and the move outline both
  // leave it out.
  if (item->GetKind() == CMultiSelItem::kParagraph) {
    auto* paragraph = static_cast<IQndCore_Paragraph*>(item->GetObject());
    if (!paragraph->IsRotated()) r = GetParagraphDeviceRect(page, paragraph);
    return r;
  }
  return CPageObjectHandlerBase::DeviceRect(static_cast<IQndCore_PageObject*>(item->GetObject()), page);
}

// GetBBox gives four corners that need not be axis-aligned. The box is their bounds: corners
// (0,0), (10,2), (8,12) and (-2,10) give left -2, right 10, bottom 0 and top 12.
CFloatRect CEditParaTool::ParagraphBox(IQndCore_Paragraph* paragraph) {
  float q[8];
  paragraph->GetBBox(q);
  CFloatRect box(q[0], q[1], q[0], q[1]);
  for (int k = 2; k < 8; k += 2) {
    box.left = std::min(box.left, q[k]);
    box.right = std::max(box.right, q[k]);
    box.bottom = std::min(box.bottom, q[k + 1]);
    box.top = std::max(box.top, q[k + 1]);
  }
  return box;
}

// Unions the page-space boxes of all items, skipping items with a null object. If none remain, the
// default CFloatRect is returned.
CFloatRect CEditParaTool::MultiSelectionBox(IQndEdt_ViewPage* page) {
  CFloatRect all;
  bool any = false;
  for (int i = 0; i < MultiSelCount(page); ++i) {
    CMultiSelItem* item = MultiSelAt(page, i);
    if (item->GetObject() == nullptr) continue;
    CFloatRect box;
    if (item->GetKind() == CMultiSelItem::kParagraph) {
      box = ParagraphBox(static_cast<IQndCore_Paragraph*>(item->GetObject()));
    } else {
      QndCore_FloatRect b;
      static_cast<IQndCore_PageObject*>(item->GetObject())->GetBBox(&b);
      box.Set(b.left, b.bottom, b.right, b.top);
    }
    // The first box seeds the union, so the default rect's values never enter the minimum or
    // maximum.
    if (!any) {
      all = box;
      any = true;
    } else {
      all.Set(std::min(all.left, box.left), std::min(all.bottom, box.bottom), std::max(all.right, box.right),
              std::max(all.top, box.top));
    }
  }
  return all;
}

CMultiSelItem* CEditParaTool::FindMultiSelItemAt(IQndEdt_ViewPage* page, POINT point) {
  for (int i = 0; i < MultiSelCount(page); ++i) {
    CMultiSelItem* item = MultiSelAt(page, i);
    RECT r = GetMultiSelItemRect(page, item);
    if (::IsRectEmpty(&r)) continue;
    ::InflateRect(&r, 8, 8);
    if (::PtInRect(&r, point)) return item;
  }
  return nullptr;
}

void CEditParaTool::AddToMultiSelection(IQndEdt_ViewPage* page, POINT point) {
  bool added = false;
  // A paragraph takes precedence over any image or path at the same point. Items are added without
  // a check against HasMultiSel.
  if (IQndCore_Paragraph* paragraph = FindParagraphAtPoint(page, point, 2)) {
    page->AddHighlight(new CMultiSelItem(CMultiSelItem::kParagraph, paragraph));
    added = true;
  } else if (IQndCore_Page* core = page->GetCorePage()) {
    CFloatPoint at;
    page->DeviceToPagePoint(point, &at);
    IQndCore_PageObject* object = core->GetObjectAt(at.x, at.y);
    if (object != nullptr && object->AsImage() != nullptr) {
      page->AddHighlight(new CMultiSelItem(CMultiSelItem::kImage, object));
      added = true;
    } else if (object != nullptr && object->AsPath() != nullptr) {
      page->AddHighlight(new CMultiSelItem(CMultiSelItem::kPath, object));
      added = true;
    }
  }
  // The view repaints only when an item was actually added.
  if (added && page->GetViewHost() != nullptr) page->GetViewHost()->Invalidate();
}

void CEditParaTool::ClearMultiSelection(IQndEdt_ViewPage* page) {
  // The select-all flag and the edited paragraph are reset even when the page is null.
  m_bSelectAll = 0;
  m_edit.paragraph = nullptr;
  if (page == nullptr) return;
  page->ClearHighlights();
  if (IQndEdt_ViewHost* host = page->GetViewHost()) host->Invalidate();
}

void CEditParaTool::DrawMoveMultiOutline(IQndEdt_ViewPage* page, HDC dc) {
  RECT all = {0, 0, 0, 0};
  for (int i = 0; i < MultiSelCount(page); ++i) {
    RECT r = GetMultiSelItemRect(page, MultiSelAt(page, i));
    if (::IsRectEmpty(&r)) continue;
    // The first non-empty rect seeds the union so that empty rects, such as those of rotated
    // paragraphs, never widen it.
    if (::IsRectEmpty(&all)) {
      all = r;
    } else {
      ::UnionRect(&all, &all, &r);
    }
  }
  if (::IsRectEmpty(&all)) return;
  ::OffsetRect(&all, m_ptCurrent.x - m_ptDown.x, m_ptCurrent.y - m_ptDown.y);
  RECT pageRect;
  page->GetPageRect(&pageRect);
  DrawDragFrame(dc, 0xFF0000, all, pageRect);
}

void CEditParaTool::MoveMultiSelection(IQndEdt_ViewPage* page, float dx, float dy) {
  IQndEdt_Document* doc = page ? page->GetDocument() : nullptr;
  IQndCore_Page* core = page ? page->GetCorePage() : nullptr;
  if (doc == nullptr) return;
  CUndoManager* undo = doc->GetUndoManager();
  // One undo group wraps every move, so one undo reverts the whole multi-move.
  undo->BeginGroup(L"MoveMulti", 1);
  for (int i = 0; i < MultiSelCount(page); ++i) {
    CMultiSelItem* item = MultiSelAt(page, i);
    if (item->GetObject() == nullptr) continue;
    if (item->GetKind() == CMultiSelItem::kParagraph) {
      MoveParagraph(page, static_cast<IQndCore_Paragraph*>(item->GetObject()), dx, dy);
    } else if (core != nullptr) {
      auto* object = static_cast<IQndCore_PageObject*>(item->GetObject());
      EnsureObjectId(page, object);
      // The action is created before Translate so that it records the state before the move;
      // SetAfterState then records the state after it.
      auto* action = new CPageObjectChangeUndoAction(doc, page->GetPageIndex(), core->GetObjectIndex(object), object);
      undo->AddAction(action);
      object->Translate(dx, dy);
      action->SetAfterState(object);
    }
  }
  undo->EndGroup();
}

void CEditParaTool::MoveParagraph(IQndEdt_ViewPage* page, IQndCore_Paragraph* paragraph, float dx, float dy) {
  if (paragraph == nullptr || page == nullptr) return;
  IQndEdt_Document* doc = page->GetDocument();
  auto* action = new CTextAttrUndoAction(doc, page->GetPageIndex());
  // The paragraph records its move into the action's paragraph undo item.
  paragraph->Move(dx, dy, action->GetParaUndoItem(18));
  // Without a document there is no undo manager, so the action is released instead of being added.
  if (doc != nullptr) {
    doc->GetUndoManager()->AddAction(action);
  } else {
    action->Release();
  }
}

void CEditParaTool::BuildSelectionRegions(HRGN oldRegion, HRGN newRegion) {
  IQndCore_Paragraph* p = m_edit.paragraph;
  // An anchor of -1 means no text selection has started, and both regions stay empty.
  if (m_edit.anchor == -1 || p == nullptr || m_edit.page == nullptr) return;
  // The old region covers anchor..previousEnd and the new one covers anchor..end. A negative end,
  // or an end equal to the anchor, adds nothing.
  if (m_edit.previousEnd >= 0 && m_edit.previousEnd != m_edit.anchor)
    AddRange(m_edit.page, p, m_edit.anchor, m_edit.previousEnd, oldRegion);
  if (m_edit.end >= 0 && m_edit.end != m_edit.anchor) AddRange(m_edit.page, p, m_edit.anchor, m_edit.end, newRegion);
}

void CEditParaTool::PaintTextSelection(HDC dc) {
  HRGN oldRegion = ::CreateRectRgn(0, 0, 0, 0), newRegion = ::CreateRectRgn(0, 0, 0, 0);
  BuildSelectionRegions(oldRegion, newRegion);
  RECT box;
  // Only the current selection is painted; the old region is built and then discarded.
  if (::GetRgnBox(newRegion, &box) != NULLREGION && !::IsRectEmpty(&box)) FillRegionTranslucent(dc, newRegion);
  ::DeleteObject(oldRegion);
  ::DeleteObject(newRegion);
}

// Updates the screen by the difference instead of repainting everything. Quads of the range newly
// covered are painted at once on the host DC. Quads no longer covered are invalidated so that a
// repaint removes their highlight. Example: anchor 0 and previousEnd 5 with end 8 paint the range
// 5..8, while end 3 invalidates 3..5.
void CEditParaTool::UpdateTextSelectionPaint() {
  HRGN oldRegion = ::CreateRectRgn(0, 0, 0, 0), newRegion = ::CreateRectRgn(0, 0, 0, 0);
  BuildSelectionRegions(oldRegion, newRegion);
  RECT a, b;
  bool empty = ::GetRgnBox(oldRegion, &a) == NULLREGION && ::GetRgnBox(newRegion, &b) == NULLREGION;
  IQndEdt_ViewHost* host = m_edit.page ? m_edit.page->GetViewHost() : nullptr;
  // Nothing is drawn when both regions are empty or the page is not active.
  if (!empty && host != nullptr && m_edit.page->IsActive()) {
    HRGN added = ::CreateRectRgn(0, 0, 0, 0), dropped = ::CreateRectRgn(0, 0, 0, 0);
    ::CombineRgn(added, newRegion, oldRegion, RGN_DIFF);
    ::CombineRgn(dropped, oldRegion, newRegion, RGN_DIFF);
    if (CDC* dc = host->GetDC()) {
      FillRegionTranslucent(dc->GetSafeHdc(), added);
      host->ReleaseDC(dc);
    }
    host->InvalidateRgn(dropped);
    ::DeleteObject(added);
    ::DeleteObject(dropped);
  }
  ::DeleteObject(oldRegion);
  ::DeleteObject(newRegion);
}

void CEditParaTool::ClearTextSelection() {
  // Acts only while editing and with a live selection end.
  if (m_edit.page == nullptr || m_edit.paragraph == nullptr || m_edit.state != kStateEditing || m_edit.end < 0) return;
  HRGN shown = ::CreateRectRgn(0, 0, 0, 0), unused = ::CreateRectRgn(0, 0, 0, 0);
  // The shown region must be built before the ends are reset, because BuildSelectionRegions reads
  // them.
  BuildSelectionRegions(unused, shown);
  m_edit.previousEnd = m_edit.end = -1;
  RECT box;
  IQndEdt_ViewHost* host = m_edit.page->GetViewHost();
  // Invalidating the old selection lets the host repaint that area without the highlight.
  if (host != nullptr && ::GetRgnBox(shown, &box) != NULLREGION) host->InvalidateRgn(shown);
  ::DeleteObject(shown);
  ::DeleteObject(unused);
}
