// The "EditPara" tool: its overlay on the painted page.
#include <algorithm>

#include "annotations/IQndEdt_SelectionItem.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewPage.h"
#include "editcontent/EditItems.h"
#include "editcontent/EditParaTool.h"
#include "editcontent/PageObjectHandlers.h"
#include "qndcore/QndCore.h"

namespace {

// COLORREF is laid out as 0x00BBGGRR, so kBlue is pure blue and kGrey a mid grey.
const COLORREF kGrey = 0x7D7D7D;
const COLORREF kBlue = 0xFF0000;

// Fills the eight grip squares that GetGripRects places around rect, creating and deleting one
// brush per call.
void FillGrips(HDC dc, const RECT& rect, COLORREF color) {
  RECT grips[8];
  CEditParaTool::GetGripRects(rect, grips);
  HBRUSH brush = ::CreateSolidBrush(color);
  for (const RECT& g : grips) ::FillRect(dc, &g, brush);
  ::DeleteObject(brush);
}

}  // namespace

// Selected or hovered frames are blue and others grey; grips are drawn only for a selected frame.
void CEditParaTool::DrawFrame(const RECT& r, int selected, int hover, HDC dc) {
  COLORREF color = selected || hover ? kBlue : kGrey;
  HPEN pen = ::CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = ::SelectObject(dc, pen);
  if (selected) FillGrips(dc, r, color);
  // Five points close the rectangle by returning to the starting corner.
  POINT line[5] = {{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top}, {r.left, r.bottom}};
  ::Polyline(dc, line, 5);
  ::SelectObject(dc, old);
  ::DeleteObject(pen);
}

void CEditParaTool::DrawQuadFrame(const float q[8], int selected, int hover, HDC dc) {
  // q holds four x,y corners starting lower left, as OnDraw builds it for the grip state; corner
  // four gives left and top, corner two right and bottom.
  RECT r = {static_cast<int>(q[6]), static_cast<int>(q[7]), static_cast<int>(q[2]), static_cast<int>(q[3])};
  DrawFrame(r, selected, hover, dc);
}

void CEditParaTool::DrawParagraphFrame(IQndEdt_ViewPage* page, IQndCore_Paragraph* paragraph, int selected, int hover,
                                       HDC dc) {
  // Rotated paragraphs get no frame.
  if (page == nullptr || paragraph == nullptr || paragraph->IsRotated()) return;
  float q[8];
  GetParagraphDeviceQuad(page, paragraph, q);
  DrawQuadFrame(q, selected, hover, dc);
}

// Besides the grips, draws guide lines through each edge of the frame across the whole page
// rectangle.
void CEditParaTool::DrawDragFrame(HDC dc, COLORREF color, const RECT& r, const RECT& pageRect) {
  HPEN pen = ::CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = ::SelectObject(dc, pen);
  FillGrips(dc, r, color);
  for (int x : {static_cast<int>(r.left), static_cast<int>(r.right)}) {
    ::MoveToEx(dc, x, pageRect.bottom, nullptr);
    ::LineTo(dc, x, pageRect.top);
  }
  for (int y : {static_cast<int>(r.top), static_cast<int>(r.bottom)}) {
    ::MoveToEx(dc, pageRect.left, y, nullptr);
    ::LineTo(dc, pageRect.right, y);
  }
  ::SelectObject(dc, old);
  ::DeleteObject(pen);
}

int CEditParaTool::OnDraw(IQndEdt_ViewPage* page, CDC* pDC) {
  if (page == nullptr || pDC == nullptr) return 0;
  HDC dc = pDC->GetSafeHdc();
  IQndEdt_Document* doc = page->GetDocument();
  // Paragraph frames of every active page.
  for (int i = 0; doc != nullptr && i < doc->GetPageCount(); ++i) {
    IQndEdt_ViewPage* shown = doc->GetViewPage(i);
    if (shown == nullptr || !shown->IsActive()) continue;
    IQndCore_StructAnalyser* analyser = shown->GetLogicalStructure();
    for (int k = 0; analyser != nullptr && k < analyser->GetParagraphCount(); ++k) {
      IQndCore_Paragraph* p = analyser->GetParagraph(k);
      if (p == nullptr) continue;
      // A paragraph in the multi-selection is framed as selected; otherwise only the edited
      // paragraph is.
      if (HasMultiSel(page, CMultiSelItem::kParagraph, p)) {
        DrawParagraphFrame(page, p, 1, 0, dc);
      } else {
        DrawParagraphFrame(shown, p, p == m_edit.paragraph ? 1 : 0, 0, dc);
      }
    }
  }
  // Multi-selected objects.
  for (int i = 0; i < MultiSelCount(page); ++i) {
    CMultiSelItem* item = MultiSelAt(page, i);
    // Paragraph items were framed above, so only objects are framed here.
    if (item->GetKind() == CMultiSelItem::kParagraph || item->GetObject() == nullptr) continue;
    DrawFrame(CPageObjectHandlerBase::DeviceRect(static_cast<IQndCore_PageObject*>(item->GetObject()), page), 1, 0,
              dc);
  }
  // While the button is down on a rubber band, the band is drawn and the early return skips the
  // text selection and the object handlers.
  if (!::IsRectEmpty(&m_rcRubberBand) && m_bButtonDown) {
    const RECT& b = m_rcRubberBand;
    QndCore_PathPoint points[5] = {
        {static_cast<float>(b.left), static_cast<float>(b.top), 6},
        {static_cast<float>(b.right), static_cast<float>(b.top), 2},
        {static_cast<float>(b.right), static_cast<float>(b.bottom), 2},
        {static_cast<float>(b.left), static_cast<float>(b.bottom), 2},
        {static_cast<float>(b.left), static_cast<float>(b.top), 2},
    };
    if (IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice()) {
      // A core device draws the band onto the same DC and is released right after.
      device->Attach(dc, 0, 0, 2);
      device->DrawPolygon(points, 5, 2, 0x7800FFFF, 0x5A0000FF, 1);
      device->Release();
    }
    return 1;
  }
  // Moving a multi-selection draws only its outline and also returns early.
  if (m_bMoveMulti && MultiSelCount(page) > 0) {
    DrawMoveMultiOutline(page, dc);
    return 1;
  }
  if (m_edit.paragraph != nullptr && m_edit.page != nullptr && m_edit.page->IsActive()) {
    // The frame depends on the drag state: a moved frame is drawn 6 pixels larger with page-wide
    // guides, a resized one from the grip preview, and while editing the paragraph's own frame.
    if (m_edit.state == kStateMoveFrame) {
      RECT preview = m_edit.framePreview, pageRect;
      ::InflateRect(&preview, 6, 6);
      page->GetPageRect(&pageRect);
      DrawDragFrame(dc, kBlue, preview, pageRect);
    } else if (m_edit.state == kStateGrip) {
      const RECT& r = m_edit.framePreview;
      float q[8] = {static_cast<float>(r.left),  static_cast<float>(r.bottom), static_cast<float>(r.right),
                    static_cast<float>(r.bottom), static_cast<float>(r.right), static_cast<float>(r.top),
                    static_cast<float>(r.left),  static_cast<float>(r.top)};
      DrawQuadFrame(q, 1, 0, dc);
    } else if (m_edit.state == kStateEditing) {
      DrawParagraphFrame(m_edit.page, m_edit.paragraph, 1, 0, dc);
    }
  }
  PaintTextSelection(dc);
  // The hovered object is drawn first, then the selected one, so the selection's handler paints on
  // top.
  if (IQndCore_PageObject* hovered = page->GetAttachedObject()) {
    if (IQndEdt_PageObjectHandler* handler = HandlerFor(hovered)) handler->Draw(hovered, page, pDC);
  }
  IQndCore_PageObject* selected = nullptr;
  if (IQndEdt_PageObjectHandler* handler = SelectedObjectHandler(page, &selected)) handler->Draw(selected, page, pDC);
  return 1;
}
