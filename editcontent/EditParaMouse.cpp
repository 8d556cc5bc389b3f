// The "EditPara" tool: mouse input and cursors.
#include <algorithm>
#include <cmath>
#include <vector>

#include "annotations/IQndEdt_SelectionItem.h"
#include "app/IQndEdt_AppServices.h"
#include "app/IQndEdt_FontManager.h"
#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "document/UndoManager.h"
#include "editcontent/EditItems.h"
#include "editcontent/EditParaTool.h"
#include "editcontent/ImageFileDialogs.h"
#include "editcontent/PageObjectHandlers.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

using namespace editcontent;

namespace {

// System cursors load with a null instance; program cursors come from the app's resource module.
void SetSystemCursor(LPCWSTR id) { ::SetCursor(::LoadCursorW(nullptr, id)); }
void SetProgramCursor(UINT id) { ::SetCursor(::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id))); }

// Repaints the whole view of the page, if it has one.
void InvalidateView(IQndEdt_ViewPage* page) {
  if (IQndEdt_ViewHost* host = page ? page->GetViewHost() : nullptr) host->Invalidate();
}

// The page point at the middle of the device pixel the pointer is on. A pixel stands for the
// square it covers: measured from its corner, a click on a pixel whose middle lies on a glyph's
// right half could read as its left half, and the caret went before the glyph.
CFloatPoint PixelMiddleOnPage(IQndEdt_ViewPage* page, POINT point) {
  // The half pixel is added in device space; e.g. a pointer at (100, 40) maps (100.5, 40.5)
  // through the inverse page matrix. If a matrix cannot be made, the device values come back
  // untransformed.
  float x = static_cast<float>(point.x) + 0.5f, y = static_cast<float>(point.y) + 0.5f;
  // Both start as identity; GetPageMatrix and SetReverse overwrite them.
  IQndCore_Matrix* matrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  IQndCore_Matrix* inverse = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  if (matrix != nullptr && inverse != nullptr) {
    page->GetPageMatrix(matrix);
    inverse->SetReverse(matrix);
    inverse->TransformPoint(x, y);
  }
  if (matrix != nullptr) matrix->Release();
  if (inverse != nullptr) inverse->Release();
  return CFloatPoint{x, y};
}

// The message's own key flags say it as the press happened; the key state is the fallback.
bool CtrlDown(UINT flags) { return (flags & MK_CONTROL) != 0 || (::GetKeyState(VK_CONTROL) & 0x8000) != 0; }

// Area of the paragraph's box in page space, as the hit tests compare them.
// The box's corners run lower-left, lower-right, upper-right, upper-left in the paragraph's own
// direction, which on a turned page is not the page's x and y: measured along its edges.
float ParagraphArea(IQndCore_Paragraph* p) {
  // Corners 0, 1 and 3 give the two edge lengths, e.g. (0,0), (30,0), (30,10), (0,10) give 30 × 10
  // = 300, whether or not the box is turned.
  float q[8];
  p->GetBBox(q);
  return std::hypot(q[2] - q[0], q[3] - q[1]) * std::hypot(q[6] - q[0], q[7] - q[1]);
}

// Page boxes have top above bottom, so both factors are positive for a normal box.
float ObjectArea(IQndCore_PageObject* o) {
  QndCore_FloatRect b;
  o->GetBBox(&b);
  return (b.right - b.left) * (b.top - b.bottom);
}

// Indexed like GetGripRects: opposite grips i and i + 4 share a cursor, the diagonal ones at the
// corners and the straight ones at the middles of the sides.
const LPCWSTR kGripCursors[8] = {IDC_SIZENESW, IDC_SIZENS, IDC_SIZENWSE, IDC_SIZEWE,
                                 IDC_SIZENESW, IDC_SIZENS, IDC_SIZENWSE, IDC_SIZEWE};

// On the band of a multi-selection item: inside its rectangle inflated by 8 and not inside it
// deflated by 4 (along a side that is at least 16 long).
bool OnItemBand(const RECT& r, POINT point) {
  // E.g. a 100 × 10 item deflates only sideways, so its band along the top and bottom lies wholly
  // outside it.
  RECT outer = r, inner = r;
  ::InflateRect(&outer, 8, 8);
  ::InflateRect(&inner, r.right - r.left >= 16 ? -4 : 0, r.bottom - r.top >= 16 ? -4 : 0);
  return ::PtInRect(&outer, point) && !::PtInRect(&inner, point);
}

}  // namespace

// Images are tested first; an object that is neither gets no handler.
IQndEdt_PageObjectHandler* CEditParaTool::HandlerFor(IQndCore_PageObject* object) {
  if (object == nullptr) return nullptr;
  if (object->AsImage() != nullptr) return m_pImageHandler;
  if (object->AsPath() != nullptr) return m_pPathHandler;
  return nullptr;
}

// Only the document's first selection item counts, and only when it lies on this page and is an
// image or path; *object is left unset on the earlier returns.
IQndEdt_PageObjectHandler* CEditParaTool::SelectedObjectHandler(IQndEdt_ViewPage* page, IQndCore_PageObject** object) {
  IQndEdt_Document* doc = page ? page->GetDocument() : nullptr;
  if (doc == nullptr || doc->GetSelectionCount() == 0) return nullptr;
  IQndEdt_SelectionItem* item = doc->GetSelectionItem(0);
  CString name;
  item->GetHandlerName(name);
  if (item->GetViewPage() != page || (name != L"ImgObj" && name != L"PathObj")) return nullptr;
  *object = static_cast<IQndCore_PageObject*>(item->GetObject());
  return HandlerFor(*object);
}

bool CEditParaTool::MayModify(IQndEdt_Document* doc) { return editcontent::MayModify(doc); }

// ---- hit tests ----------------------------------------------------------------------------------------

IQndCore_Paragraph* CEditParaTool::FindParagraphAtPoint(IQndEdt_ViewPage* page, POINT point, int t) {
  // Returns the paragraph whose device box, grown by t pixels when not rotated, contains the
  // point; when several do, the smallest box wins.
  IQndCore_StructAnalyser* analyser = page ? page->GetLogicalStructure() : nullptr;
  if (analyser == nullptr) return nullptr;
  IQndCore_Matrix* m = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  if (m == nullptr) return nullptr;
  page->GetPageMatrix(m);
  IQndCore_Paragraph* best = nullptr;
  float bestArea = 0;
  std::vector<IQndCore_Paragraph*> candidates;
  for (int i = 0; i < analyser->GetParagraphCount(); ++i) {
    IQndCore_Paragraph* p = analyser->GetParagraph(i);
    if (p == nullptr) continue;
    float q[8];
    p->GetBBox(q);
    m->TransformQuad(q);
    // Adding 0.5 before the int casts below rounds non-negative coordinates to the nearest pixel.
    for (float& v : q) v += 0.5f;
    if (!p->IsRotated()) {
      // Each corner moves outward by t: lower corners down, upper corners up, left ones left,
      // right ones right (device y grows downward). Rotated boxes get no tolerance.
      const float d[8] = {-1, 1, 1, 1, 1, -1, -1, -1};
      for (int k = 0; k < 8; ++k) q[k] += d[k] * static_cast<float>(t);
    }
    POINT pts[5];
    for (int k = 0; k < 4; ++k) pts[k] = POINT{static_cast<int>(q[2 * k]), static_cast<int>(q[2 * k + 1])};
    pts[4] = pts[0];
    HRGN region = ::CreatePolygonRgn(pts, 5, WINDING);
    if (::PtInRegion(region, point.x, point.y)) candidates.push_back(p);
    ::DeleteObject(region);
  }
  m->Release();
  // From the last found to the first; only a strictly smaller area replaces the best.
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    float area = ParagraphArea(*it);
    // E.g. candidates A (500), B (200), C (200) in list order give C: C is taken first and B is
    // not strictly smaller.
    if (best == nullptr || area < bestArea) {
      best = *it;
      bestArea = area;
    }
  }
  return best;
}

void CEditParaTool::GetGripRects(const RECT& r, RECT grips[8]) {
  // Grips 0 to 7 run from lower-left along the bottom, up the right side, back along the top and
  // down the left, each a 12 × 12 square; e.g. for (0,0,100,40) grip 3 is centred on (100,20).
  int w = r.right - r.left, h = r.bottom - r.top;
  POINT c[8] = {{r.left, r.bottom},          {r.left + w / 2, r.bottom}, {r.right, r.bottom},
                {r.right, r.bottom - h / 2}, {r.right, r.top},           {r.left + w / 2, r.top},
                {r.left, r.top},             {r.left, r.bottom - h / 2}};
  for (int i = 0; i < 8; ++i) grips[i] = RECT{c[i].x - 6, c[i].y - 6, c[i].x + 6, c[i].y + 6};
}

// Returns 1 when the point is on the move band, and reports a grip in *grip, -1 if none. The grips
// sit on the rectangle grown by 8, outside the text, and a grip hit overrides the band.
int CEditParaTool::HitTestFrameBand(const RECT& rect, POINT point, int* grip) {
  RECT outer = rect, base = rect;
  ::InflateRect(&outer, 14, 14);
  ::InflateRect(&base, 8, 8);
  // The band lies around the text, not over it: a click on the first or the last glyph of a line
  // places the caret beside it, as a click on any other glyph does, at every zoom (a band reaching
  // a few pixels inside took all of a small glyph's outer half, and moved the frame instead).
  int band = ::PtInRect(&outer, point) && !::PtInRect(&rect, point) ? 1 : 0;
  RECT grips[8];
  GetGripRects(base, grips);
  *grip = -1;
  // E.g. for (0,0,100,40) grip 0 is centred on (-8,48) and covers x -14 to -2, y 42 to 54, so a
  // point at (-10,50) is grip 0 and not band.
  for (int i = 0; i < 8; ++i) {
    if (::PtInRect(&grips[i], point)) {
      *grip = i;
      band = 0;
      break;
    }
  }
  return band;
}

int CEditParaTool::HitTestParagraphFrame(IQndEdt_ViewPage* page, POINT point, int* grip, int* inside,
                                         IQndCore_Paragraph** paragraph) {
  // The 14-pixel tolerance matches the band's reach. A rotated paragraph has no frame: 0 is
  // returned and no output is written, so callers preset them.
  IQndCore_Paragraph* p = FindParagraphAtPoint(page, point, 14);
  if (p == nullptr || p->IsRotated()) return 0;
  RECT r = GetParagraphDeviceRect(page, p);
  *inside = ::PtInRect(&r, point) ? 1 : 0;
  *paragraph = p;
  return HitTestFrameBand(r, point, grip);
}

// ---- cursors ---------------------------------------------------------------------------------------

int CEditParaTool::SetObjectCursor(IQndEdt_ViewPage* page, IQndCore_PageObject* object, POINT point) {
  // Unlike the paragraph frame, the grips sit on the object's own rectangle. Grip comes first,
  // then inside, then a 14-pixel ring for moving; 0 when the point is beyond all, so the caller
  // can pick another cursor.
  RECT r = CPageObjectHandlerBase::DeviceRect(object, page);
  RECT grips[8];
  GetGripRects(r, grips);
  for (int i = 0; i < 8; ++i) {
    if (::PtInRect(&grips[i], point)) {
      SetSystemCursor(kGripCursors[i]);
      return 1;
    }
  }
  if (::PtInRect(&r, point)) {
    SetProgramCursor(IDC_OBJECT_ARROW);
    return 1;
  }
  RECT around = r;
  ::InflateRect(&around, 14, 14);
  if (::PtInRect(&around, point)) {
    SetSystemCursor(IDC_SIZEALL);
    return 1;
  }
  return 0;
}

void CEditParaTool::UpdateCursor(IQndEdt_ViewPage* page, POINT point) {
  // In mode 1 the release makes a new paragraph: off paragraphs the add-text cursor shows, over
  // one the I-beam, unless an object is under the point, which keeps the current cursor.
  if (m_nMode == 1) {
    if (FindParagraphAtPoint(page, point, 2) == nullptr) {
      SetProgramCursor(IDC_ADD_TEXT);
    } else if (FindObjectAt(page, point) == nullptr) {
      SetSystemCursor(IDC_IBEAM);
    }
    return;
  }
  // During a frame move or grip drag the cursor set at the press is kept.
  if (m_edit.state == kStateMoveFrame || m_edit.state == kStateGrip) return;
  if (m_edit.state != kStateEditing) {
    SetSystemCursor(IDC_ARROW);
    return;
  }
  // The arrow is the fallback that the checks below may replace.
  SetSystemCursor(IDC_ARROW);
  // Frame cursors only for the edited, unrotated paragraph on this page: band, then grip, then the
  // I-beam inside the text.
  if (m_edit.paragraph != nullptr && !m_edit.paragraph->IsRotated() && m_edit.page == page) {
    RECT r = GetParagraphDeviceRect(page, m_edit.paragraph), around = r;
    ::InflateRect(&around, 14, 14);
    if (::PtInRect(&around, point)) {
      int grip = -1;
      int band = HitTestFrameBand(r, point, &grip);
      if (band) {
        SetSystemCursor(IDC_SIZEALL);
      } else if (grip >= 0) {
        SetSystemCursor(kGripCursors[grip]);
      } else if (::PtInRect(&r, point)) {
        SetSystemCursor(IDC_IBEAM);
      }
    }
  }
  // An object under the point overrides whatever the paragraph checks chose.
  if (IQndCore_PageObject* object = FindObjectAt(page, point)) SetObjectCursor(page, object, point);
}

// ---- caret and rectangle selection ------------------------------------------------------------------

int CEditParaTool::PlaceCaretAtPoint(IQndCore_Paragraph* paragraph, IQndEdt_ViewPage* page, POINT point) {
  // Returns 0 and leaves the state unchanged when the point gives no position; otherwise the
  // result is a bare caret with no selection end.
  if (paragraph == nullptr || page == nullptr) return 0;
  CFloatPoint at = PixelMiddleOnPage(page, point);
  int position = paragraph->GetPosAtPoint(at.x, at.y);
  if (position < 0) return 0;
  if (IQndEdt_ViewHost* host = page->GetViewHost()) host->ShowRightPanelPage(1, 1);
  QndCore_FloatPoint bottom = {0, 0}, top = {0, 0};
  // The caret line runs from the position's bottom point to its top point.
  paragraph->GetCaretLine(position, &bottom, &top);
  page->CreateCaret(CFloatPoint{bottom.x, bottom.y}, CFloatPoint{top.x, top.y});
  m_edit.anchor = position;
  m_edit.end = m_edit.previousEnd = -1;
  TakeCaretAttributes(position);
  return 1;
}

void CEditParaTool::SelectInRect(IQndEdt_ViewPage* page, const RECT& band) {
  // True only when r lies wholly inside the band, its intersection with the band being r itself; a
  // rectangle that merely overlaps is not selected.
  auto wholly = [&band](const RECT& r) {
    RECT common;
    return ::IntersectRect(&common, &band, &r) && ::EqualRect(&common, &r);
  };
  // Adds to the current highlights without clearing them; rotated paragraphs, and objects other
  // than images and paths, are skipped.
  if (IQndCore_StructAnalyser* analyser = page->GetLogicalStructure()) {
    for (int i = 0; i < analyser->GetParagraphCount(); ++i) {
      IQndCore_Paragraph* p = analyser->GetParagraph(i);
      if (p == nullptr || p->IsRotated()) continue;
      if (wholly(GetParagraphDeviceRect(page, p))) page->AddHighlight(new CMultiSelItem(CMultiSelItem::kParagraph, p));
    }
  }
  IQndCore_Page* core = page->GetCorePage();
  for (int i = 0; core != nullptr && i < core->GetObjectCount(); ++i) {
    IQndCore_PageObject* object = core->GetObject(i);
    if (object == nullptr || object->IsSelectionExcluded()) continue;
    int kind = object->AsImage() ? CMultiSelItem::kImage : (object->AsPath() ? CMultiSelItem::kPath : 0);
    if (kind != 0 && wholly(CPageObjectHandlerBase::DeviceRect(object, page)))
      page->AddHighlight(new CMultiSelItem(kind, object));
  }
}

HRGN CEditParaTool::GetParagraphOutlineRegion(IQndEdt_ViewPage* page, IQndCore_Paragraph* paragraph, int m) {
  float q[8];
  GetParagraphDeviceQuad(page, paragraph, q);
  // Same corner pattern as FindParagraphAtPoint: each corner moves m pixels outward. The caller
  // owns and deletes the region.
  const int d[8] = {-m, m, m, m, m, -m, -m, -m};
  POINT pts[5];
  for (int k = 0; k < 4; ++k)
    pts[k] = POINT{static_cast<int>(q[2 * k]) + d[2 * k], static_cast<int>(q[2 * k + 1]) + d[2 * k + 1]};
  pts[4] = pts[0];
  return ::CreatePolygonRgn(pts, 5, WINDING);
}

void CEditParaTool::StartNewParagraph(IQndEdt_ViewPage* page, POINT point, bool recordUndo) {
  // Returns early without a paragraph when the page has no structure or AddParagraph fails; in the
  // second case m_edit.page, and possibly m_edit.font, have already changed.
  IQndCore_StructAnalyser* analyser = page ? page->GetLogicalStructure() : nullptr;
  if (analyser == nullptr) return;
  m_edit.page = page;
  CFloatPoint at;
  page->DeviceToPagePoint(point, &at);
  IQndEdt_FontManager* fonts = m_pHost ? m_pHost->GetFontManager() : nullptr;
  IQndEdt_Document* doc = page->GetDocument();
  if (fonts != nullptr && doc != nullptr) {
    // The default font is loaded only when found at an index above 0; otherwise m_edit.font keeps
    // its old value.
    int index = fonts->FindFont(fonts->GetDefaultFontForCodePage());
    if (index > 0) m_edit.font = fonts->LoadFontIntoCore(doc->GetCoreDocument(), index);
  }
  m_edit.paragraph = analyser->AddParagraph(at.x, at.y, 20.0f, 12.0f);
  if (m_edit.paragraph == nullptr) return;
  m_edit.newParagraph = 1;
  m_edit.anchor = 0;
  m_edit.fontSize = 12.0f;
  m_edit.textColor = 0xFF000000;
  // Underline and strikeout are not reset here.
  m_edit.italic = m_edit.bold = m_edit.script = m_edit.alignment = 0;
  PlaceCaret();
  m_edit.state = kStateEditing;
  // Mode 0, so that later releases do not make more paragraphs.
  m_nMode = 0;
  InvalidateView(page);
  MarkModified(page);
  int index = -1;
  // The new paragraph's index, searched from the end, or -1 if not found; only the undo action
  // uses it.
  for (int i = analyser->GetParagraphCount() - 1; i >= 0; --i) {
    if (analyser->GetParagraph(i) == m_edit.paragraph) {
      index = i;
      break;
    }
  }
  if (!recordUndo) return;
  auto* action = new CNewParaUndoAction(doc, page->GetPageIndex());
  action->SetPlacement(this, at.x, at.y, index, 20.0f, 12.0f);
  Record(page, action);
}

// ---- buttons -------------------------------------------------------------------------------------------

void CEditParaTool::PassPressToObjectUnder(IQndEdt_ViewPage* page, UINT flags, POINT point, bool resetEdit) {
  IQndEdt_Document* doc = page->GetDocument();
  IQndEdt_ViewHost* host = page->GetViewHost();
  // An image or path under the point takes the press; otherwise the selection is dropped, cropping
  // ends, and the function returns before resetEdit, so the edit state stays.
  IQndCore_PageObject* object = FindObjectAt(page, point);
  if (object != nullptr && object->AsImage() != nullptr) {
    m_pImageHandler->OnLButtonDown(page, object, flags, point);
    if (host) host->UpdateImagePanel(page, object, 1);
  } else if (object != nullptr && object->AsPath() != nullptr) {
    m_pPathHandler->OnLButtonDown(page, object, flags, point);
    if (host) host->UpdateImagePanel(page, nullptr, 1);
  } else {
    bool had = doc->GetSelectionCount() > 0;
    doc->ClearSelection();
    m_pImageHandler->SetCropMode(0, page);
    // Repaints only when a selection was actually cleared.
    if (had) InvalidateView(page);
    if (host) host->UpdateImagePanel(page, nullptr, 1);
    return;
  }
  if (resetEdit) {
    page->DestroyCaret();
    ResetEditState();
  }
}

int CEditParaTool::OnLButtonDown(IQndEdt_ViewPage* page, UINT flags, const POINT* pt) {
  IQndEdt_Document* doc = page ? page->GetDocument() : nullptr;
  if (doc == nullptr || pt == nullptr) return 0;
  // A document that may not be modified swallows the press.
  if (!MayModify(doc)) return 1;
  POINT point = *pt;
  IQndEdt_ViewHost* host = page->GetViewHost();
  // Recorded before any branch, so OnMouseMove and OnLButtonUp see the press even when a branch
  // returns early.
  m_bButtonDown = 1;
  m_pPressPage = page;
  m_ptDown = m_ptPrevious = m_ptCurrent = point;
  m_pHover = nullptr;
  // Every press clears the text selection first.
  ClearTextSelection();
  // A press on the selected image or path goes to its handler.
  IQndCore_PageObject* selected = nullptr;
  if (IQndEdt_PageObjectHandler* handler = SelectedObjectHandler(page, &selected)) {
    if (handler->HitTest(selected, page, point)) {
      handler->OnLButtonDown(page, selected, flags, point);
      page->DestroyCaret();
      ResetEditState();
      return 1;
    }
  }
  doc->ClearSelection();
  // Ctrl adds to the multi-selection, which lives on one page, so the previous page's selection is
  // cleared. Clearing m_bButtonDown keeps the press from turning into a rubber band.
  if (CtrlDown(flags)) {
    ResetEditState();
    page->DestroyCaret();
    if (m_pMultiSelPage != nullptr && m_pMultiSelPage != page) ClearMultiSelection(m_pMultiSelPage);
    m_pMultiSelPage = page;
    doc->ClearSelection();
    AddToMultiSelection(page, point);
    m_bButtonDown = 0;
    return 1;
  }
  if (CMultiSelItem* item = FindMultiSelItemAt(page, point)) {
    // A press on an item's band starts moving the whole multi-selection; the move itself happens
    // in OnLButtonUp.
    if (OnItemBand(GetMultiSelItemRect(page, item), point)) {
      m_bMoveMulti = 1;
      ResetEditState();
      page->DestroyCaret();
      return 1;
    }
  }
  if (MultiSelCount(page) > 0) {
    page->ClearHighlights();
    InvalidateView(page);
  }
  // With the button down and no edited paragraph, OnMouseMove turns a drag on this page into a
  // rubber band.
  m_pMultiSelPage = page;
  IQndCore_Paragraph* paragraph = FindParagraphAtPoint(page, point, 2);
  if (m_nMode == 1 && paragraph == nullptr) return 1;  // the release makes the paragraph
  // A paragraph whose box is larger than the object under the point gives way to it, e.g. an image
  // of area 1200 inside a paragraph of 5000.
  IQndCore_PageObject* object = paragraph ? FindObjectAt(page, point) : nullptr;
  bool dropped = false;
  if (paragraph != nullptr && object != nullptr && ParagraphArea(paragraph) > ObjectArea(object)) {
    paragraph = nullptr;
    dropped = true;
  }
  if (m_edit.paragraph != nullptr && m_edit.state == kStateEditing) {
    int grip = -1, inside = 0;
    IQndCore_Paragraph* hit = nullptr;
    int band = HitTestParagraphFrame(page, point, &grip, &inside, &hit);
    // A press that finds another paragraph, or none, ends the edit; the 14-pixel frame search can
    // still find the edited paragraph where the 2-pixel one above missed.
    if (hit == nullptr || hit != m_edit.paragraph) {
      EndParagraphEdit(m_edit.paragraph, m_edit.page);
      m_edit.state = kStateEnded;
      m_edit.paragraph = nullptr;
      m_edit.page = page;
    }
    if (hit != nullptr && object != nullptr && ParagraphArea(hit) > ObjectArea(object)) hit = nullptr;
    if (dropped) hit = nullptr;
    if (hit != nullptr) {
      m_edit.state = kStateEditing;
      m_edit.paragraph = hit;
      m_edit.page = page;
      m_edit.grip = grip;
      RECT old = {0, 0, 0, 0};
      // A band press starts a frame move: the caret goes, and the preview starts as the frame
      // grown by 6.
      if (band) {
        m_edit.state = kStateMoveFrame;
        if (!hit->IsRotated()) {
          m_edit.framePreview = GetParagraphDeviceRect(page, hit);
          ::InflateRect(&m_edit.framePreview, 6, 6);
        }
        m_edit.anchor = m_edit.previousEnd = -1;
        page->DestroyCaret();
      } else if (grip >= 0) {
        // A grip press starts a resize and keeps the caret.
        m_edit.state = kStateGrip;
        if (!hit->IsRotated()) {
          m_edit.framePreview = GetParagraphDeviceRect(page, hit);
          ::InflateRect(&m_edit.framePreview, 6, 6);
        }
        RepaintParagraph(page, hit, old, 0);
      } else if (inside) {
        ::SetRectEmpty(&m_edit.framePreview);
        m_edit.grip = -1;
        PlaceCaretAtPoint(hit, page, point);
        RepaintParagraph(page, hit, old, 0);
      }
    } else {
      // With no paragraph hit, a selected image or path under the point takes the press; otherwise
      // any object under it does.
      IQndCore_PageObject* sel = nullptr;
      bool taken = false;
      if (IQndEdt_PageObjectHandler* handler = SelectedObjectHandler(page, &sel)) {
        if (handler->HitTest(sel, page, point)) {
          handler->OnLButtonDown(page, sel, flags, point);
          taken = true;
        }
        if (host) host->UpdateImagePanel(page, sel->AsImage() ? sel : nullptr, 1);
      }
      if (!taken) PassPressToObjectUnder(page, flags, point, true);
    }
    UpdateCursor(page, point);
    return 1;
  }
  // Reached with no paragraph in edit.
  m_bSelectAll = 0;
  int grip = -1, inside = 0;
  // HitTestParagraphFrame overwrites hit only when it finds an unrotated paragraph; otherwise hit
  // stays the one found at 2 pixels with no grip, band or inside, so it is edited without a caret.
  IQndCore_Paragraph* hit = paragraph;
  int band = HitTestParagraphFrame(page, point, &grip, &inside, &hit);
  if (dropped) hit = nullptr;
  if (hit != nullptr) {
    m_edit.paragraph = hit;
    m_edit.page = page;
    m_edit.state = kStateEditing;
    m_edit.grip = -1;
    if (!band && grip < 0 && inside) PlaceCaretAtPoint(hit, page, point);
    if (band) m_edit.anchor = m_edit.end = -1;
    IQndCore_PageObject* sel = nullptr;
    // A selected image or path loses its selection once a paragraph is taken.
    if (SelectedObjectHandler(page, &sel) != nullptr) doc->ClearSelection();
    InvalidateView(page);
  } else {
    PassPressToObjectUnder(page, flags, point, false);
  }
  return 1;
}

int CEditParaTool::OnLButtonUp(IQndEdt_ViewPage* page, UINT, const POINT* pt) {
  POINT point = pt ? *pt : POINT{0, 0};
  // A drag ends on the page it began on, wherever the button comes up.
  if (m_bButtonDown && m_pPressPage != nullptr) page = m_pPressPage;
  m_pPressPage = nullptr;
  IQndEdt_Document* doc = page ? page->GetDocument() : nullptr;
  if (!::IsRectEmpty(&m_rcRubberBand)) {
    // A rubber band never outlives the release.
    RECT band = m_rcRubberBand, dirty = band;
    IQndEdt_ViewHost* bandHost = m_pMultiSelPage ? m_pMultiSelPage->GetViewHost() : nullptr;
    // The band selects only on the press page, with no paragraph in edit and nothing selected in
    // the document, and only when larger than 10 pixels both ways; e.g. an 8 × 50 drag is just
    // erased.
    bool select = m_bButtonDown && page != nullptr && page == m_pMultiSelPage && m_edit.paragraph == nullptr &&
                  doc != nullptr && doc->GetSelectionCount() == 0 && band.right - band.left > 10 &&
                  band.bottom - band.top > 10;
    ::SetRectEmpty(&m_rcRubberBand);
    ::InflateRect(&dirty, 10, 10);
    // The dirty rectangle is grown by 10 pixels to cover the band's edge.
    if (bandHost != nullptr) bandHost->InvalidateRect(dirty.left, dirty.top, dirty.right, dirty.bottom);
    if (select) {
      SelectInRect(page, band);
      m_bButtonDown = 0;
      m_pMultiSelPage = nullptr;
      InvalidateView(page);
      return 1;
    }
  }
  // The shift is the distance from press to release in page units, passed through KeepShiftOnPage
  // with the selection's box and the page area before moving.
  if (m_bMoveMulti) {
    IQndEdt_ViewPage* movePage = m_pMultiSelPage ? m_pMultiSelPage : page;
    if (movePage != nullptr) {
      CFloatPoint up, down;
      movePage->DeviceToPagePoint(point, &up);
      movePage->DeviceToPagePoint(m_ptDown, &down);
      float dx = up.x - down.x, dy = up.y - down.y;
      KeepShiftOnPage(MultiSelectionBox(movePage), PageArea(movePage), &dx, &dy);
      MoveMultiSelection(movePage, dx, dy);
      // 3 marks both text (1) and objects (2).
      MarkPage(movePage, 3);
      MarkModified(movePage);
      if (IQndEdt_ViewHost* host = movePage->GetViewHost()) {
        host->RefreshContent();
        host->Invalidate();
      }
    }
    m_bMoveMulti = 0;
    m_bButtonDown = 0;
    m_pMultiSelPage = nullptr;
    return 1;
  }
  m_bButtonDown = 0;
  m_pMultiSelPage = nullptr;
  if (page == nullptr || doc == nullptr) return 1;
  IQndCore_PageObject* selected = nullptr;
  IQndEdt_PageObjectHandler* handler = SelectedObjectHandler(page, &selected);
  // In mode 0, a release with a selected object and a positive user value on the page ends that
  // object's drag, the same condition OnMouseMove's drag uses.
  if (m_nMode == 0 && handler != nullptr && page->GetUserValue() > 0) {
    handler->EndDrag(page, selected, page->GetUserValue(), m_ptDown, point);
    return 1;
  }
  // In mode 1 a release off every paragraph makes a new one, with its own undo step.
  if (m_nMode == 1 && FindParagraphAtPoint(page, point, 2) == nullptr) StartNewParagraph(page, point, true);
  if (m_edit.paragraph != nullptr && m_edit.page != nullptr) {
    if (m_edit.state == kStateEditing) {
      RefreshTextFormatPanel();
      // With a range the caret is hidden, so only the highlight shows.
      if (m_edit.anchor >= 0 && m_edit.end >= 0 && m_edit.anchor != m_edit.end) m_edit.page->DestroyCaret();
    } else if (m_edit.state == kStateMoveFrame || m_edit.state == kStateGrip) {
      IQndEdt_ViewPage* ep = m_edit.page;
      HRGN before = GetParagraphOutlineRegion(ep, m_edit.paragraph, 12);
      // Only a frame move changes the paragraph here: both device points go through the inverse
      // page matrix, and their difference is the shift.
      if (m_edit.state == kStateMoveFrame) {
        IQndCore_Matrix* m = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
        IQndCore_Matrix* inverse = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
        if (m != nullptr && inverse != nullptr) {
          ep->GetPageMatrix(m);
          inverse->SetReverse(m);
          float ux = static_cast<float>(point.x), uy = static_cast<float>(point.y);
          float dx = static_cast<float>(m_ptDown.x), dy = static_cast<float>(m_ptDown.y);
          inverse->TransformPoint(ux, uy);
          inverse->TransformPoint(dx, dy);
          float sx = ux - dx, sy = uy - dy;
          KeepShiftOnPage(ParagraphBox(m_edit.paragraph), PageArea(ep), &sx, &sy);
          MoveParagraph(ep, m_edit.paragraph, sx, sy);
          MarkPage(ep, 1);
          MarkModified(ep);
        }
        if (m) m->Release();
        if (inverse) inverse->Release();
      }
      ::SetRectEmpty(&m_edit.framePreview);
      // The new outline uses an 8-pixel margin, the old one 12.
      HRGN after = GetParagraphOutlineRegion(ep, m_edit.paragraph, 8);
      if (IQndEdt_ViewHost* host = ep->GetViewHost()) {
        host->RefreshContent();
        host->InvalidateRgn(before);
        host->InvalidateRgn(after);
        host->Invalidate();
      }
      ::DeleteObject(before);
      ::DeleteObject(after);
      // Both drags end back in plain editing.
      m_edit.state = kStateEditing;
      m_edit.grip = -1;
      PlaceCaret();
    }
  }
  UpdateCursor(page, point);
  return 1;
}

// A double click inside a paragraph makes it the edited one; its state becomes the grip found (-1
// inside the frame), so typing waits for the next press, which starts editing again.
int CEditParaTool::OnLButtonDblClk(IQndEdt_ViewPage* page, UINT, const POINT* pt) {
  if (page == nullptr || pt == nullptr) return 1;
  int grip = -1, inside = 0;
  IQndCore_Paragraph* hit = nullptr;
  // The return value is not used; inside decides.
  HitTestParagraphFrame(page, *pt, &grip, &inside, &hit);
  if (hit != nullptr && inside) {
    m_edit.paragraph = hit;
    m_edit.page = page;
    m_edit.state = grip;
  }
  return 1;
}

void CEditParaTool::OutlineHover(IQndEdt_ViewPage* page, IQndCore_Paragraph* paragraph, int highlighted) {
  IQndEdt_ViewHost* host = page ? page->GetViewHost() : nullptr;
  if (host == nullptr || paragraph == nullptr) return;
  // Draws straight on the view's device context instead of invalidating; highlighted chooses the
  // look.
  if (CDC* dc = host->GetDC()) {
    DrawParagraphFrame(page, paragraph, 0, highlighted, dc->GetSafeHdc());
    host->ReleaseDC(dc);
  }
}

int CEditParaTool::OnMouseMove(IQndEdt_ViewPage* page, UINT flags, const POINT* pt) {
  // While the left button is held, the drag stays on the press page.
  if (m_bButtonDown && (flags & MK_LBUTTON) && m_pPressPage != nullptr) page = m_pPressPage;
  // Moves over an inactive page are not taken.
  if (page == nullptr || pt == nullptr || !page->IsActive()) return 0;
  POINT point = *pt;
  m_ptCurrent = point;
  IQndEdt_Document* doc = page->GetDocument();
  IQndEdt_ViewHost* host = page->GetViewHost();
  IQndCore_PageObject* selected = nullptr;
  IQndEdt_PageObjectHandler* handler = SelectedObjectHandler(page, &selected);
  // With the button up, a selected object's cursor wins when the point is on it or near it.
  if (!m_bButtonDown && handler != nullptr && SetObjectCursor(page, selected, point)) return 1;
  // Same conditions as the release's band selection except size; the rectangle is kept normalised
  // whichever way the drag goes.
  if (m_bButtonDown && page == m_pMultiSelPage && m_edit.paragraph == nullptr && doc != nullptr &&
      doc->GetSelectionCount() == 0 && !m_bMoveMulti) {
    m_rcRubberBand = RECT{std::min(m_ptDown.x, point.x), std::min(m_ptDown.y, point.y), std::max(m_ptDown.x, point.x),
                          std::max(m_ptDown.y, point.y)};
    if (host) host->Invalidate();
    return 1;
  }
  if (MultiSelCount(page) > 0) {
    // Moving only shows the cursor and repaints; the shift is applied at release.
    if (m_bMoveMulti) {
      m_ptPrevious = point;
      SetSystemCursor(IDC_SIZEALL);
      if (host) host->Invalidate();
    } else {
      CMultiSelItem* item = FindMultiSelItemAt(page, point);
      SetSystemCursor(item != nullptr && OnItemBand(GetMultiSelItemRect(page, item), point) ? IDC_SIZEALL : IDC_ARROW);
    }
    return 1;
  }
  UpdateCursor(page, point);
  // The last argument is true on the first step of a drag, while m_ptPrevious still equals the
  // press point.
  auto dragObject = [&]() {
    if (m_bButtonDown && handler != nullptr && page->GetUserValue() > 0) {
      handler->Drag(page, selected, page->GetUserValue(), m_ptDown, m_ptPrevious, point,
                    m_ptPrevious.x == m_ptDown.x && m_ptPrevious.y == m_ptDown.y);
      m_ptPrevious = point;
      return true;
    }
    return false;
  };
  if (dragObject()) return 1;
  if (m_edit.state == kStateMoveFrame || m_edit.state == kStateGrip) {
    if (m_edit.paragraph == nullptr || m_edit.page == nullptr) return 0;
    m_pHover = nullptr;
    if (!m_edit.paragraph->IsRotated()) {
      RECT r = GetParagraphDeviceRect(m_edit.page, m_edit.paragraph);
      RECT preview = r;
      // Shift from the press, in device pixels.
      int dx = point.x - m_ptDown.x, dy = point.y - m_ptDown.y;
      if (m_edit.state == kStateGrip && m_edit.grip >= 0) {
        // Cases follow the order of GetGripRects: corner grips move two edges, side grips one.
        switch (m_edit.grip) {
          case 0: preview.left += dx; preview.bottom += dy; break;
          case 1: preview.bottom += dy; break;
          case 2: preview.right += dx; preview.bottom += dy; break;
          case 3: preview.right += dx; break;
          case 4: preview.right += dx; preview.top += dy; break;
          case 5: preview.top += dy; break;
          case 6: preview.left += dx; preview.top += dy; break;
          case 7: preview.left += dx; break;
          default: break;
        }
        // No edge crosses the opposite edge of the rectangle deflated by 2.
        preview.right = std::max<LONG>(preview.right, r.left + 2);
        // E.g. with r = (10,10,110,60), dragging grip 3 by dx -150 gives right -40, raised to 12
        // on the line above.
        preview.left = std::min<LONG>(preview.left, r.right - 2);
        preview.bottom = std::max<LONG>(preview.bottom, r.top + 2);
        preview.top = std::min<LONG>(preview.top, r.bottom - 2);
      } else if (m_edit.state == kStateMoveFrame) {
        ::OffsetRect(&preview, dx, dy);
      }
      if (!::IsRectEmpty(&m_edit.framePreview) && host) host->Invalidate();
      m_edit.framePreview = preview;
      if (host) host->Invalidate();
    }
  } else if (m_edit.state == kStateEditing && m_bButtonDown) {
    // A drag in editing moves the selection's end and keeps the anchor, only while over the edited
    // paragraph with no tolerance.
    CFloatPoint at = PixelMiddleOnPage(page, point);
    if (m_edit.paragraph != nullptr && FindParagraphAtPoint(page, point, 0) == m_edit.paragraph) {
      int position = m_edit.paragraph->GetPosAtPoint(at.x, at.y);
      if (position >= 0 && position != m_edit.end && m_edit.anchor >= 0) {
        m_edit.previousEnd = m_edit.end;
        m_edit.end = position;
        UpdateTextSelectionPaint();
      }
    }
  } else {
    IQndCore_Paragraph* under = FindParagraphAtPoint(page, point, 0);
    if (under == nullptr) {
      if (m_pHover != nullptr && m_pHover != m_edit.paragraph) {
        OutlineHover(page, m_pHover, 0);
        m_pHover = nullptr;
      }
      // With no edit state in progress, the paragraph is forgotten.
      if (m_edit.state != kStateMoveFrame && m_edit.state != kStateGrip && m_edit.state != kStateEditing) {
        m_edit.paragraph = nullptr;
        m_edit.page = nullptr;
      }
      if (m_bButtonDown) {
        dragObject();
      } else if (m_nMode == 0) {
        bool nearEdited = false;
        // Within 14 pixels of the edited paragraph, objects get no hover.
        if (m_edit.paragraph != nullptr && m_edit.page == page) {
          RECT around = GetParagraphDeviceRect(page, m_edit.paragraph);
          ::InflateRect(&around, 14, 14);
          nearEdited = ::PtInRect(&around, point) != 0;
        }
        if (!nearEdited) {
          IQndCore_PageObject* object = FindObjectAt(page, point);
          if (IQndEdt_PageObjectHandler* h = HandlerFor(object)) {
            h->OnMouseMove(page, object, flags, point);
          } else if (IQndCore_PageObject* attached = page->GetAttachedObject()) {
            // Leaving every object detaches the attached one and repaints its rectangle grown by
            // 2.
            page->SetAttachedObject(nullptr);
            RECT r = CPageObjectHandlerBase::DeviceRect(attached, page);
            ::InflateRect(&r, 2, 2);
            if (host) host->InvalidateRect(r.left, r.top, r.right, r.bottom);
            SetSystemCursor(IDC_ARROW);
          }
        }
      }
    } else if (under != m_edit.paragraph && under != m_pHover) {
      // Only one hovered paragraph is outlined at a time; the previous outline is redrawn plain.
      if (m_pHover != nullptr) OutlineHover(page, m_pHover, 0);
      m_pHover = under;
      OutlineHover(page, under, 1);
    }
  }
  m_ptPrevious = point;
  return 1;
}

int CEditParaTool::OnRButtonDown(IQndEdt_ViewPage* page, UINT flags, const POINT* pt) {
  IQndEdt_Document* doc = page ? page->GetDocument() : nullptr;
  if (doc == nullptr || pt == nullptr) return 1;
  POINT point = *pt;
  IQndEdt_ViewHost* host = page->GetViewHost();
  // A right press cancels any left press: drag, multi-move, rubber band and hover.
  m_bButtonDown = 0;
  m_bMoveMulti = 0;
  ::SetRectEmpty(&m_rcRubberBand);
  m_pHover = nullptr;
  bool changed = false;
  IQndCore_PageObject* selected = nullptr;
  IQndEdt_PageObjectHandler* handler = SelectedObjectHandler(page, &selected);
  if (handler != nullptr && handler->HitTest(selected, page, point)) {
    handler->OnRButtonDown(page, selected, flags, point);
  } else {
    bool had = doc->GetSelectionCount() > 0;
    doc->ClearSelection();
    IQndCore_PageObject* object = FindObjectAt(page, point);
    // Objects inside the multi-selection do not get their handler's right press.
    if (object != nullptr && object->AsImage() != nullptr && FindMultiSelItemAt(page, point) == nullptr) {
      m_pImageHandler->OnRButtonDown(page, object, flags, point);
      if (host) host->UpdateImagePanel(page, object, 1);
    } else if (object != nullptr && object->AsPath() != nullptr && FindMultiSelItemAt(page, point) == nullptr) {
      m_pPathHandler->OnRButtonDown(page, object, flags, point);
      if (host) host->UpdateImagePanel(page, nullptr, 1);
    } else {
      m_pImageHandler->SetCropMode(0, page);
      changed = had;
      if (host) host->UpdateImagePanel(page, nullptr, 1);
    }
  }
  IQndCore_Paragraph* paragraph = FindParagraphAtPoint(page, point, 2);
  // Another paragraph becomes the edited one without resetting its state or caret.
  if (paragraph != nullptr && m_edit.paragraph != nullptr && paragraph != m_edit.paragraph) {
    ClearTextSelection();
    m_edit.paragraph = paragraph;
    m_edit.page = page;
    changed = true;
  } else if (paragraph == nullptr && m_edit.paragraph != nullptr) {
    // Off every paragraph the edit ends, though m_edit.state is left as it was.
    ClearTextSelection();
    page->DestroyCaret();
    m_edit.paragraph = nullptr;
    changed = true;
  }
  // A right press off every multi-selection item clears it.
  if (MultiSelCount(page) > 0 && FindMultiSelItemAt(page, point) == nullptr) {
    page->ClearHighlights();
    m_bSelectAll = 0;
    changed = true;
  }
  if (changed && host) host->Invalidate();
  return 1;
}

int CEditParaTool::OnMouseWheel(IQndEdt_ViewPage* page, UINT, short delta, const POINT* pt) {
  m_pHover = nullptr;
  IQndEdt_ViewHost* host = page ? page->GetViewHost() : nullptr;
  // During a band, the wheel delta is added unscaled to the press point's y and to the band's top.
  if (!::IsRectEmpty(&m_rcRubberBand)) {
    m_ptDown.y += delta;
    m_rcRubberBand.top += delta;
    if (host) host->Invalidate();
    return 1;
  }
  IQndEdt_Document* doc = page ? page->GetDocument() : nullptr;
  // A press that has not drawn a band yet starts one here, under the same conditions as
  // OnMouseMove.
  if (m_bButtonDown && page == m_pMultiSelPage && m_edit.paragraph == nullptr && doc != nullptr &&
      doc->GetSelectionCount() == 0 && pt != nullptr) {
    m_ptDown.y += delta;
    m_rcRubberBand = RECT{std::min(m_ptDown.x, pt->x), std::min(m_ptDown.y, pt->y), std::max(m_ptDown.x, pt->x),
                          std::max(m_ptDown.y, pt->y)};
    if (host) host->Invalidate();
    return 1;
  }
  // Any other wheel turn is not taken.
  return 0;
}
