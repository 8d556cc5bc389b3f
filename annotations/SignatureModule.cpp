/*
 * Places a signature, taken from a chosen signature file, onto a page and then edits it there.
 * CPlaceSignTool works in two modes. While a file path is set, the file's first page is shown as a
 * 180×80 preview that follows the pointer, and a click places it as a signature object through the
 * core signer. Once the path is cleared, clicks select placed signatures, and eight handles plus
 * the body move or resize them, with Shift keeping the proportions. Every placement, move and
 * removal marks the page's content as changed and pushes a CSignatureUndoAction, which later
 * redoes or undoes the change on the core page. OnBeforeSave rebuilds the content of flagged
 * pages, and CSignatureModule creates the tool in Init and registers it with the host.
 */
#include "annotations/SignatureModule.h"

#include <algorithm>
#include <cmath>

#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CWnd.h"
#include "document/FloatRect.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "document/UndoManager.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

namespace {

// The size of the preview bitmap, also used as the placed size when the signature file's page
// cannot be read.
const int kPreviewWidth = 180, kPreviewHeight = 80;
// The page flag of pages whose content the tool changed: their content is written before saving.
const int kContentChanged = 2;

// One undo step of a placed signature: placed or removed (the signature taken off or put back),
// or moved and resized (the old and the new box).
class CSignatureUndoAction final : public IQndEdt_UndoAction {
 public:
  // The page is stored by index and looked up again each time the action is applied, so the action
  // does not keep a view-page pointer.
  enum Kind { kPlaced, kRemoved, kReshaped };
  CSignatureUndoAction(Kind kind, IQndEdt_Document* document, int pageIndex, IQndCore_SignatureObject* signature)
      : m_kind(kind), m_pDocument(document), m_nPage(pageIndex), m_pSignature(signature) {}
  void SetBoxes(const QndCore_FloatRect& before, const QndCore_FloatRect& after) {
    m_before = before;
    m_after = after;
  }
  void Release() override { delete this; }
  CString& GetName(CString& name) override { return name = L"Signature"; }
  void Undo() override { Apply(true); }
  void Redo() override { Apply(false); }

 private:
  void Apply(bool undo) {
    // The action does nothing if the page or its core page is gone by then.
    IQndEdt_ViewPage* page = m_pDocument->GetViewPage(m_nPage);
    IQndCore_Page* core = page ? page->GetCorePage() : nullptr;
    if (core == nullptr) return;
    if (m_kind == kReshaped) {
      // Undo maps the new box back onto the old one, and redo maps the old box onto the new one,
      // using the same MatchRect(target, source) order as the drag commit.
      const QndCore_FloatRect& from = undo ? m_after : m_before;
      const QndCore_FloatRect& to = undo ? m_before : m_after;
      if (IQndCore_Matrix* m = DERIR_NewMatrix(1, 0, 0, 1, 0, 0)) {
        m->MatchRect(to, from);
        m_pSignature->Transform(m);
        m->Release();
      }
    } else if ((m_kind == kPlaced) == undo) {
      core->RemoveSignature(m_pSignature);
    } else {
      // Reinsertion appends the signature's page object after all of the page's existing objects.
      core->InsertObject(core->GetObjectCount(), m_pSignature->GetPageObject());
    }
    // The page is flagged for content regeneration here, but the document's modified state is left
    // as it is.
    page->SetFlags(page->GetFlags() | kContentChanged);
    if (IQndEdt_ViewHost* host = page->GetViewHost()) {
      host->RefreshContent();
      host->Invalidate();
    }
  }

  Kind m_kind;
  IQndEdt_Document* m_pDocument;
  int m_nPage;
  IQndCore_SignatureObject* m_pSignature;
  QndCore_FloatRect m_before = {0, 0, 0, 0}, m_after = {0, 0, 0, 0};
};

int PageIndexOf(IQndEdt_ViewPage* page) {
  IQndEdt_ViewHost* host = page ? page->GetViewHost() : nullptr;
  return host ? host->GetPageIndex(page) : -1;
}

void RecordSignatureStep(CSignatureUndoAction::Kind kind, IQndEdt_ViewPage* page, IQndCore_SignatureObject* signature,
                         const QndCore_FloatRect* before = nullptr, const QndCore_FloatRect* after = nullptr) {
  IQndEdt_Document* document = page ? page->GetDocument() : nullptr;
  int index = PageIndexOf(page);
  // Without a document, a page index or a signature, no step is recorded.
  if (document == nullptr || index < 0 || signature == nullptr) return;
  auto* action = new CSignatureUndoAction(kind, document, index, signature);
  // The boxes are set only when both are given; the placed and removed kinds use neither.
  if (before && after) action->SetBoxes(*before, *after);
  document->GetUndoManager()->AddAction(action);
}

// The page changed: written before saving, the document offers to save, the view shows it.
void PageChanged(IQndEdt_ViewPage* page) {
  page->SetFlags(page->GetFlags() | kContentChanged);
  if (IQndEdt_Document* document = page->GetDocument()) document->SetModified(1);
  if (IQndEdt_ViewHost* host = page->GetViewHost()) {
    host->RefreshContent();
    host->Invalidate();
  }
}

// Handles are numbered clockwise from the top-left corner (0 corner, 1 top middle, 2, 3, 4, 5, 6,
// 7 left middle), the same order GetSignatureHandleRects uses, and 8 is the body.
LPCWSTR HandleCursor(int handle) {
  switch (handle) {
    case 0: case 4: return IDC_SIZENWSE;
    case 1: case 5: return IDC_SIZENS;
    case 2: case 6: return IDC_SIZENESW;
    case 3: case 7: return IDC_SIZEWE;
    case 8: return IDC_SIZEALL;
    default: return IDC_ARROW;
  }
}

void FillRectColor(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH brush = ::CreateSolidBrush(color);
  ::FillRect(dc, &r, brush);
  ::DeleteObject(brush);
}

void Outline(HDC dc, const RECT& r, int style, COLORREF color) {
  HPEN pen = ::CreatePen(style, 1, color);
  HGDIOBJ oldPen = ::SelectObject(dc, pen);
  HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
  ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
  ::SelectObject(dc, oldBrush);
  ::SelectObject(dc, oldPen);
  ::DeleteObject(pen);
}

// Rounds halves upward: 2.5 becomes 3 and -2.5 becomes -2.
LONG Round(double v) { return static_cast<LONG>(std::floor(v + 0.5)); }

}  // namespace

void GetSignatureHandleRects(const RECT& r, RECT handles[8]) {
  LONG cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  const POINT points[8] = {{r.left, r.top},     {cx, r.top},        {r.right, r.top}, {r.right, cy},
                           {r.right, r.bottom}, {cx, r.bottom},     {r.left, r.bottom}, {r.left, cy}};
  // Each handle is an 8×8 square centred on its point. For r = {0, 0, 100, 50}, handle 1 sits at
  // (50, 0) and becomes {46, -4, 54, 4}.
  for (int i = 0; i < 8; ++i) handles[i] = RECT{points[i].x - 4, points[i].y - 4, points[i].x + 4, points[i].y + 4};
}

void ResizeRectByHandle(RECT* rect, int handle, const POINT& p, bool keep) {
  RECT r = *rect;
  double w = r.right - r.left, h = r.bottom - r.top;
  // A zero width or height leaves no ratio to keep, so the free resize applies instead.
  if (!keep || w == 0 || h == 0) {
    switch (handle) {
      case 0: r.left = p.x; r.top = p.y; break;
      case 1: r.top = p.y; break;
      case 2: r.right = p.x; r.top = p.y; break;
      case 3: r.right = p.x; break;
      case 4: r.right = p.x; r.bottom = p.y; break;
      case 5: r.bottom = p.y; break;
      case 6: r.left = p.x; r.bottom = p.y; break;
      case 7: r.left = p.x; break;
      default: break;
    }
  } else {
    // For corner handles, x follows the pointer and the opposite corner stays fixed, while the
    // height is derived from the new width.
    double ratio = h / w;
    switch (handle) {
      case 0: r.left = p.x; r.top = Round(r.bottom - (r.right - p.x) * ratio); break;
      case 2: r.right = p.x; r.top = Round(r.bottom - (p.x - r.left) * ratio); break;
      case 4: r.right = p.x; r.bottom = Round(r.top + (p.x - r.left) * ratio); break;
      case 6: r.left = p.x; r.bottom = Round(r.top + (r.right - p.x) * ratio); break;
      case 1: case 5: {
        // An edge handle sets that edge and widens both sides equally. For example, {0, 0, 100,
        // 50} (ratio 0.5) with handle 5 dragged to y = 70 gives nh = 70 and grow = (140 - 100) / 2
        // = 20, so the result is {-20, 0, 120, 70}.
        double nh = handle == 1 ? r.bottom - p.y : p.y - r.top;
        double grow = (nh / ratio - w) / 2;
        if (handle == 1) r.top = p.y; else r.bottom = p.y;
        r.left = Round(r.left - grow);
        r.right = Round(r.right + grow);
        break;
      }
      case 3: case 7: {
        double nw = handle == 3 ? p.x - r.left : r.right - p.x;
        double grow = (nw * ratio - h) / 2;
        if (handle == 3) r.right = p.x; else r.left = p.x;
        r.top = Round(r.top - grow);
        r.bottom = Round(r.bottom + grow);
        break;
      }
      default: break;
    }
  }
  // Dragging past the opposite edge flips the rectangle instead of leaving it inverted.
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  *rect = r;
}

void SignaturePlacedSize(float pageWidth, float pageHeight, int* width, int* height) {
  // The starting size is half the page. A 612×792 page starts at 306×396, and the factor
  // min(200/306, 200/396) ≈ 0.505 brings it to about 154×200.
  int w = static_cast<int>(pageWidth) / 2, h = static_cast<int>(pageHeight) / 2;
  // One factor for both sides, the smaller one, so that neither side is over 200 points and the
  // signature keeps its proportions.
  float f = 1;
  if (w > 200) f = 200.0f / static_cast<float>(w);
  if (h > 200) f = std::min(f, 200.0f / static_cast<float>(h));
  *width = static_cast<int>(static_cast<float>(w) * f);
  *height = static_cast<int>(static_cast<float>(h) * f);
}

// ---- the tool ------------------------------------------------------------------------------------

CPlaceSignTool::CPlaceSignTool() = default;
// The preview bitmap is owned by the tool and released with it.
CPlaceSignTool::~CPlaceSignTool() { ReleasePreview(); }

void CPlaceSignTool::Shutdown() {
  // The module deletes the tool; shutting down lets go of what the tool holds.
  ReleasePreview();
  ClearSelection();
  // An empty path makes the tool leave placing mode.
  m_strSignaturePath.Empty();
}

void CPlaceSignTool::ReleasePreview() {
  if (m_pPreview != nullptr) m_pPreview->Release();
  m_pPreview = nullptr;
}

void CPlaceSignTool::ClearSelection() {
  m_pSelected = nullptr;
  m_pHovered = nullptr;
  ::SetRectEmpty(&m_rcDrag);
  m_nHandle = -1;
  m_pSelectionPage = nullptr;
}

int CPlaceSignTool::Activate(int) {
  LoadSignaturePreview();
  return 1;
}

void CPlaceSignTool::Deactivate(IQndEdt_Tool*) {
  // The selection is cleared only when a preview was held; the path is emptied either way.
  if (m_pPreview != nullptr) {
    ReleasePreview();
    ClearSelection();
  }
  m_strSignaturePath.Empty();
}

void CPlaceSignTool::SetSignatureFile(const wchar_t* path) {
  // A null or empty path switches back to editing and drops the preview.
  if (path == nullptr || *path == 0) {
    m_strSignaturePath.Empty();
    m_pSelectionPage = nullptr;
    ReleasePreview();
  } else if (::GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
    // A path that does not name an existing file changes nothing, not even the current selection.
    return;
  }
  // For an empty path the string stays empty, and LoadSignaturePreview then returns at once.
  m_strSignaturePath = path ? path : L"";
  LoadSignaturePreview();
  m_pSelected = nullptr;
  m_pSelectionPage = nullptr;
}

void CPlaceSignTool::LoadSignaturePreview() {
  // The old preview is kept while no path is set.
  if (m_strSignaturePath.IsEmpty()) return;
  ReleasePreview();
  IQndCore_Document* doc = DERIR_NewDocument();
  if (doc == nullptr) return;
  // A Load result of 0 is taken as success; otherwise no preview is made.
  if (doc->Load(m_strSignaturePath, 0) == 0) {
    if (IQndCore_Page* page = doc->GetPage(0)) {
      page->Parse();
      IQndCore_Matrix* matrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
      IQndCore_RenderContext* context = DERIR_NewRenderContext();
      // The bitmap is made at the fixed preview size, whatever the proportions of the signature
      // page.
      m_pPreview = DERIR_NewDIBitmap(2, kPreviewWidth, kPreviewHeight);
      if (matrix && context && m_pPreview) {
        page->GetDisplayMatrix(matrix, 0, 0, kPreviewWidth, kPreviewHeight, 0);
        m_pPreview->Clear(0xFFFFFF);
        context->AppendPage(page, matrix);
        QndCore_RenderOptions options = {0, 0xFFFFFF, 0, 1};
        context->Render(m_pPreview, matrix, &options);
      }
      if (context) context->Release();
      if (matrix) matrix->Release();
      page->Release();
    }
    doc->Close(0);
  }
  // The document is closed and released after rendering, so only the bitmap stays alive.
  DERIR_ReleaseDocument(doc);
}

int CPlaceSignTool::HitTestHandles(const RECT& rect, const POINT& point) const {
  if (m_pSelected == nullptr) return -1;
  RECT handles[8];
  GetSignatureHandleRects(rect, handles);
  // Handles are tested from 7 down to 0, so where handles overlap on a small rectangle the higher
  // index wins.
  for (int i = 7; i >= 0; --i) {
    if (::PtInRect(&handles[i], point)) return i;
  }
  // Inside the rectangle but on no handle gives 8, which means a move.
  return ::PtInRect(&rect, point) ? 8 : -1;
}

void CPlaceSignTool::SetHandleCursor() const { ::SetCursor(::LoadCursorW(nullptr, HandleCursor(m_nHandle))); }

bool CPlaceSignTool::SelectedDeviceRect(IQndEdt_ViewPage* page, RECT* rect) const {
  QndCore_FloatRect r = {0, 0, 0, 0};
  if (m_pSelected == nullptr || page == nullptr || !m_pSelected->GetRect(&r)) return false;
  page->PageToDeviceRect(CFloatRect(r.left, r.bottom, r.right, r.top), rect);
  return true;
}

RECT CPlaceSignTool::DraggedRect(IQndEdt_ViewPage* page, const POINT& point) const {
  RECT r = {0, 0, 0, 0};
  if (!SelectedDeviceRect(page, &r)) return r;
  // The new box is derived from the signature's current rectangle and the press point, not from
  // the previous m_rcDrag.
  if (m_nHandle == 8) {
    ::OffsetRect(&r, point.x - m_ptPress.x, point.y - m_ptPress.y);
  } else if (m_nHandle >= 0) {
    // Shift is read from the keyboard at this moment, not from the message flags.
    ResizeRectByHandle(&r, m_nHandle, point, ::GetKeyState(VK_SHIFT) < 0);
  }
  return r;
}

int CPlaceSignTool::OnLButtonDown(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  if (page == nullptr || point == nullptr) return 0;
  m_ptPress = *point;
  // The press point is stored before the core-page check, since DraggedRect measures moves from
  // it.
  IQndCore_Page* core = page->GetCorePage();
  if (core == nullptr) return 1;
  CFloatPoint at;
  page->DeviceToPagePoint(*point, &at);
  if (!m_strSignaturePath.IsEmpty()) {
    // Without a preview there is no placement, but the path is still emptied below.
    if (m_pPreview != nullptr) {
      IQndCore_Signer* signer = DERIR_CreateSigner();
      if (signer != nullptr) {
        IQndCore_Document* doc = DERIR_NewDocument();
        if (doc != nullptr) {
          // These stay at the preview size when the signature document has no first page.
          int w = kPreviewWidth, h = kPreviewHeight;
          IQndCore_SignatureObject* placed = nullptr;
          if (doc->Load(m_strSignaturePath, 0) == 0) {
            if (IQndCore_Page* sigPage = doc->GetPage(0)) {
              SignaturePlacedSize(sigPage->GetWidth(), sigPage->GetHeight(), &w, &h);
              sigPage->Release();
            }
            // The placed box starts at the click's x, and its lower edge lies h below the click's
            // y.
            placed = signer->PlaceSignature(core, at.x, at.y - static_cast<float>(h), w, h, doc);
          }
          doc->Close(0);
          DERIR_ReleaseDocument(doc);
          // A failed placement leaves nothing selected.
          m_pSelected = placed;
          if (placed != nullptr) {
            m_pSelectionPage = page;
            ::SetRectEmpty(&m_rcDrag);
            RecordSignatureStep(CSignatureUndoAction::kPlaced, page, placed);
          }
        }
        signer->Release();
      }
      ReleasePreview();
      // The page is marked changed, and the preview dropped, whether or not the placement worked.
      PageChanged(page);
    }
    // One placement per chosen signature: the tool now edits what is placed.
    m_strSignaturePath.Empty();
    SetHandleCursor();
    return 1;
  }
  RECT device;
  // Clicking a handle or the body of the current selection, on its own page, starts a resize or
  // move without a new hit test.
  if (SelectedDeviceRect(page, &device)) {
    int handle = HitTestHandles(device, *point);
    if (handle >= 0 && page == m_pSelectionPage) {
      m_nHandle = handle;
      SetHandleCursor();
      ::SetRectEmpty(&m_rcDrag);
      return 1;
    }
  }
  // Otherwise the signature under the click becomes the selection, or none.
  IQndCore_SignatureObject* hit = core->GetSignatureAt(at.x, at.y);
  if (hit != m_pSelected) {
    m_pSelected = hit;
    if (IQndEdt_ViewHost* host = page->GetViewHost()) host->Invalidate();
  }
  m_pSelectionPage = m_pSelected ? page : nullptr;
  // A newly selected signature also gets its handle here, so pressing on its body starts a move at
  // once.
  if (m_pSelected != nullptr && SelectedDeviceRect(page, &device)) {
    m_nHandle = HitTestHandles(device, *point);
    SetHandleCursor();
    ::SetRectEmpty(&m_rcDrag);
  }
  return 1;
}

int CPlaceSignTool::OnMouseMove(IQndEdt_ViewPage* page, UINT flags, const POINT* point) {
  if (page == nullptr || point == nullptr) return 0;
  // The pointer position is kept on every move, even over pages without a core page, because
  // OnDraw and PageAreaAtPointer read it.
  POINT previous = m_ptPointer;
  m_ptPointer = *point;
  IQndCore_Page* core = page->GetCorePage();
  if (core == nullptr) return 0;
  IQndEdt_ViewHost* host = page->GetViewHost();
  if (!m_strSignaturePath.IsEmpty()) {
    // Only the preview's old and new rectangles, grown by 2 pixels, are repainted.
    if (m_pPreview != nullptr && host != nullptr) {
      int w = m_pPreview->GetWidth(), h = m_pPreview->GetHeight();
      RECT a = {previous.x, previous.y, previous.x + w, previous.y + h};
      RECT b = {point->x, point->y, point->x + w, point->y + h};
      RECT u;
      ::UnionRect(&u, &a, &b);
      ::InflateRect(&u, 2, 2);
      host->InvalidateRect(u.left, u.top, u.right, u.bottom);
    }
    return 1;
  }
  // With no handle held, or with the button up, the move only updates the hover and the cursor.
  if (m_nHandle < 0 || !(flags & MK_LBUTTON)) {
    CFloatPoint at;
    page->DeviceToPagePoint(*point, &at);
    // Hovering over the selected signature itself counts as no hover.
    IQndCore_SignatureObject* hovered = core->GetSignatureAt(at.x, at.y);
    if (hovered == m_pSelected) hovered = nullptr;
    if (hovered != m_pHovered) {
      m_pHovered = hovered;
      if (host) host->Invalidate();
    }
    RECT device;
    int handle = m_nHandle;
    if (m_nHandle == -1) {
      // The handle under the pointer is set only long enough to pick the cursor, then restored, so
      // hovering never starts a drag.
      m_nHandle = page == m_pSelectionPage && SelectedDeviceRect(page, &device) ? HitTestHandles(device, *point) : -1;
      SetHandleCursor();
      m_nHandle = handle;
    } else {
      SetHandleCursor();
    }
    return m_pSelected != nullptr || m_pHovered != nullptr ? 1 : 0;
  }
  SetHandleCursor();
  if (m_pSelected != nullptr) {
    // During a drag, m_rcDrag follows the pointer and the whole view repaints.
    m_rcDrag = DraggedRect(page, *point);
    if (host) host->Invalidate();
  }
  return 1;
}

int CPlaceSignTool::OnLButtonUp(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  if (m_pSelected != nullptr && page != nullptr && point != nullptr && m_nHandle >= 0 && page == m_pSelectionPage) {
    RECT old;
    // The old rectangle is read before the transform so that both old and new boxes get repainted.
    SelectedDeviceRect(page, &old);
    RECT r = DraggedRect(page, *point);
    m_rcDrag = r;
    QndCore_FloatRect before = {0, 0, 0, 0};
    m_pSelected->GetRect(&before);
    CFloatRect target;
    page->DeviceToPageRect(r, &target);
    QndCore_FloatRect after = {target.left, target.bottom, target.right, target.top};
    // Any edge moving by more than 0.01 page units counts as a change; a click without dragging
    // records nothing.
    bool moved = std::fabs(after.left - before.left) > 0.01f || std::fabs(after.right - before.right) > 0.01f ||
                 std::fabs(after.top - before.top) > 0.01f || std::fabs(after.bottom - before.bottom) > 0.01f;
    // A box that is empty in page space is not applied.
    if (moved && after.right > after.left && after.top > after.bottom) {
      if (IQndCore_Matrix* m = DERIR_NewMatrix(1, 0, 0, 1, 0, 0)) {
        m->MatchRect(after, before);
        m_pSelected->Transform(m);
        m->Release();
      }
      // The undo step stores the rectangle the transform actually produced, not the requested one.
      QndCore_FloatRect placed = {0, 0, 0, 0};
      m_pSelected->GetRect(&placed);
      RecordSignatureStep(CSignatureUndoAction::kReshaped, page, m_pSelected, &before, &placed);
      PageChanged(page);
    }
    // The 6-pixel margin covers the handles, which reach 4 pixels beyond the box.
    RECT u;
    ::UnionRect(&u, &old, &r);
    ::InflateRect(&u, 6, 6);
    if (IQndEdt_ViewHost* host = page->GetViewHost()) host->InvalidateRect(u.left, u.top, u.right, u.bottom);
  }
  ::SetRectEmpty(&m_rcDrag);
  m_ptPress = POINT{0, 0};
  m_nHandle = -1;
  return m_pSelected != nullptr ? 1 : 0;
}

void CPlaceSignTool::RemoveSelected() {
  IQndEdt_ViewPage* page = m_pSelectionPage;
  IQndCore_Page* core = page ? page->GetCorePage() : nullptr;
  if (m_pSelected == nullptr || core == nullptr) return;
  // The page's attached object is detached first if it is this signature's page object.
  if (page->GetAttachedObject() == m_pSelected->GetPageObject()) page->SetAttachedObject(nullptr);
  // An undo step is recorded only when the core page reports the signature removed.
  if (core->RemoveSignature(m_pSelected)) RecordSignatureStep(CSignatureUndoAction::kRemoved, page, m_pSelected);
  // The selection is cleared and the page marked changed even if the removal failed.
  ClearSelection();
  PageChanged(page);
}

int CPlaceSignTool::OnRButtonUp(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  RECT device;
  if (m_pSelected == nullptr || point == nullptr || page != m_pSelectionPage || !SelectedDeviceRect(page, &device) ||
      !::PtInRect(&device, *point))
    return 0;
  IQndEdt_ViewHost* host = page->GetViewHost();
  if (host == nullptr) return 0;
  // The menu appears only for a right click inside the selected signature on its own page.
  HMENU menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_SIGN_CONTEXT));
  if (menu == nullptr) return 0;
  // The menu's labels are translated before it is shown.
  TranslateMenu(AfxGetResourceHandle(), "Quandor", menu, IDR_SIGN_CONTEXT);
  POINT screen = *point;
  host->ClientToScreen(&screen);
  CWnd* view = host->GetView();
  // TPM_RETURNCMD makes the call return the chosen command instead of posting it, and 0 means the
  // menu was dismissed.
  UINT id = ::TrackPopupMenu(::GetSubMenu(menu, 0), TPM_RETURNCMD, screen.x, screen.y, 0, view ? view->m_hWnd : nullptr,
                             nullptr);
  ::DestroyMenu(menu);
  if (id == ID_SIGN_REMOVE) RemoveSelected();
  // A dismissed menu still counts as handled.
  return 1;
}

int CPlaceSignTool::OnKeyDown(UINT key, UINT) {
  // Delete removes the selected signature from the page that shows it.
  if (key != VK_DELETE || m_pSelected == nullptr || m_pSelectionPage == nullptr) return 0;
  RemoveSelected();
  return 1;
}

bool CPlaceSignTool::PageAreaAtPointer(IQndEdt_ViewPage* page, RECT* area) const {
  IQndEdt_Document* doc = page != nullptr ? page->GetDocument() : nullptr;
  if (doc == nullptr) return false;
  // The page argument only supplies the document; the first of its pages whose device rectangle
  // holds the pointer is reported.
  for (int i = 0; i < doc->GetPageCount(); ++i) {
    IQndEdt_ViewPage* shown = doc->GetViewPage(i);
    if (shown == nullptr) continue;
    shown->GetPageRect(area);
    if (::PtInRect(area, m_ptPointer)) return true;
  }
  return false;
}

int CPlaceSignTool::OnDraw(IQndEdt_ViewPage* page, CDC* pDC) {
  if (pDC == nullptr) return 1;
  // The preview shows on the page under the pointer only, cut at that page's edges.
  RECT area;
  // The preview is drawn only in placing mode, with its top-left at the pointer.
  if (m_pPreview != nullptr && !m_strSignaturePath.IsEmpty() && PageAreaAtPointer(page, &area)) {
    HDC dc = pDC->GetSafeHdc();
    // SaveDC and RestoreDC undo the clip set for the preview before the selection is drawn.
    int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    if (IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice()) {
      device->Attach(dc, 0, 0, 2);
      device->DrawBitmap(m_pPreview, m_ptPointer.x, m_ptPointer.y, 0);
      device->Release();
    }
    ::RestoreDC(dc, saved);
  }
  RECT r;
  // The selection frame and handles are drawn only on the page that holds the selection.
  if (page != nullptr && page == m_pSelectionPage && SelectedDeviceRect(page, &r)) {
    HDC dc = pDC->GetSafeHdc();
    RECT handles[8];
    Outline(dc, r, PS_SOLID, 0xFF0000);
    GetSignatureHandleRects(r, handles);
    for (const RECT& h : handles) FillRectColor(dc, h, 0xFF0000);
    // The dotted outline of the pending box shows only while a handle is held and a drag rectangle
    // exists.
    if (m_nHandle >= 0 && !::IsRectEmpty(&m_rcDrag)) {
      Outline(dc, m_rcDrag, PS_DOT, 0xFF7D00);
      GetSignatureHandleRects(m_rcDrag, handles);
      for (const RECT& h : handles) FillRectColor(dc, h, 0xFF7D00);
    }
  }
  return 1;
}

void CPlaceSignTool::OnDocActivated(IQndEdt_Document* document) {
  // Any document switch clears the selected and hovered pointers, even when another tool is
  // current.
  m_pSelected = nullptr;
  m_pHovered = nullptr;
  // The view is refreshed, and the right panel page shown, only while this tool is the current
  // one.
  if (document == nullptr || m_pHost == nullptr || m_pHost->GetCurrentTool() != this) return;
  IQndEdt_ViewPage* first = document->GetPageCount() > 0 ? document->GetViewPage(0) : nullptr;
  if (IQndEdt_ViewHost* host = first ? first->GetViewHost() : nullptr) {
    host->Invalidate();
    host->ShowRightPanelPage(1, 5);
  }
}

void CPlaceSignTool::OnDocClosing(IQndEdt_Document* document) {
  // The selection is dropped only when its page belongs to the closing document.
  if (document == nullptr || m_pSelectionPage == nullptr) return;
  for (int i = 0; i < document->GetPageCount(); ++i) {
    if (document->GetViewPage(i) == m_pSelectionPage) {
      ClearSelection();
      return;
    }
  }
}

void CPlaceSignTool::OnBeforeSave(IQndEdt_Document* document) {
  if (document == nullptr) return;
  for (int i = 0; i < document->GetPageCount(); ++i) {
    IQndEdt_ViewPage* page = document->GetViewPage(i);
    // Any nonzero page flag, not only kContentChanged, makes the page's content be regenerated.
    if (page == nullptr || page->GetFlags() == 0) continue;
    // A page whose content is partly unreadable may refuse; the content editor, which writes every
    // changed page before a save too, tells the user.
    if (IQndCore_Page* core = page->GetCorePage()) core->GenerateContent();
  }
}

// ---- the module ----------------------------------------------------------------------------------

CSignatureModule::CSignatureModule() = default;

CSignatureModule::~CSignatureModule() {
  // Shutdown releases the preview and the selection before the tool is deleted.
  if (m_pTool != nullptr) m_pTool->Shutdown();
  delete m_pTool;
  m_pTool = nullptr;
}

const char* CSignatureModule::GetName() { return "Signature"; }
void CSignatureModule::SetHost(IQndEdt_AppServices* host) { m_pHost = host; }
void CSignatureModule::Release() { delete this; }

int CSignatureModule::Init() {
  // m_pHost must already be set, as CreateSignatureModule does, because Init calls it directly.
  m_pTool = new CPlaceSignTool;
  m_pTool->SetHost(m_pHost);
  m_pHost->AddTool(m_pTool);
  m_pHost->AddDocEventListener(m_pTool);
  m_pHost->AddSignatureFileSink(m_pTool);
  return 1;
}

IQndEdt_Module* CreateSignatureModule(void*, IQndEdt_AppServices* host) {
  // The module is returned without Init having been called; the tool exists only after Init.
  CSignatureModule* module = new CSignatureModule;
  module->SetHost(host);
  return module;
}
