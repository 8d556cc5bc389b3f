/*
 * Lists a document's annotations grouped by page. Reset fills m_groups in timed slices through
 * BuildFromDocument and a timer, so each page holding annotations other than links and popups
 * becomes a CAnnotPageGroup of CAnnotListItem rows. LayoutGroups stacks groups and rows in list
 * coordinates; drawing and hit testing add m_nOffset, which is 0 at the top and negative when
 * scrolled down. AddAnnot, RemoveAnnot and RefreshLayout follow edits. A click selects a row and
 * ShowInView shows and selects its annotation in the document view; the row's more button opens a
 * menu whose delete removes it.
 */
#include "panels/NavAnnotListView.h"

#include <algorithm>

#include "annotations/AnnotSelItem.h"
#include "annotations/AnnotSettings.h"
#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/MessageMap.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "document/FloatRect.h"
#include "document/PDFView.h"
#include "document/QuandorDoc.h"
#include "ui/UIFont.h"
#include "panels/PanelPictures.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "ui/MemoryDC.h"

IMPLEMENT_DYNCREATE(CQndEdt_NavAnnotListView, CView)

BEGIN_MESSAGE_MAP(CQndEdt_NavAnnotListView, CView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_KEYDOWN()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSEWHEEL()
  ON_WM_TIMER()
  ON_MESSAGE(WM_MOUSELEAVE, &CQndEdt_NavAnnotListView::OnMouseLeave)
END_MESSAGE_MAP()

namespace {

// Height of a group header, which holds the page title and the fold toggle.
const int kHeaderHeight = 60;
const int kIconSize = 24;
const COLORREF kTextGrey = 0x5C5C5C;
const COLORREF kHoverFill = 0xFFF4EE;
const COLORREF kSelectedFill = 0xFFECE2;
// Contents longer than this are cut (with an ellipsis): a row of a whole book would fill the pane.
const int kShownContents = 600;
const UINT kTextFormat = DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL;
// Timer id for the next slice of BuildFromDocument.
const UINT_PTR kBuildTimer = 1;
// How long one step of filling the list may take before the interface gets its turn.
const DWORD kBuildSliceMs = 30;

// Any type not listed gets an empty path.
const wchar_t* TypeIconPath(int type) {
  switch (type) {
    case 1: return L"MainToolPane\\Annot\\Note.pdf";
    case 4: return L"MainToolPane\\Annot\\Line.pdf";
    case 5: return L"MainToolPane\\Annot\\Ractangle.pdf";
    case 6: return L"MainToolPane\\Annot\\Oval.pdf";
    case 7: return L"MainToolPane\\Annot\\Polygon.pdf";
    case 8: return L"MainToolPane\\Annot\\Polyline.pdf";
    case 9: return L"MainToolPane\\Annot\\Pencil.pdf";
    case 10: return L"MainToolPane\\Annot\\Highlight.pdf";
    case 11: return L"MainToolPane\\Annot\\Underline.pdf";
    case 13: return L"MainToolPane\\Annot\\Strikeout.pdf";
    default: return L"";
  }
}

// Creates and deletes a brush on every call.
void FillRectColor(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH brush = ::CreateSolidBrush(color);
  ::FillRect(dc, &r, brush);
  ::DeleteObject(brush);
}

// A null icon draws nothing; each call creates its own device and releases it.
void DrawIcon(HDC dc, IQndCore_Bitmap* icon, int x, int y) {
  if (icon == nullptr) return;
  if (IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice()) {
    device->Attach(dc, 0, 0, 2);
    device->DrawBitmap(icon, x, y, 0);
    device->Release();
  }
}

// Null annotations or contents give an empty string. Example: 700 characters become the first 600
// plus an ellipsis, 601 in all.
CString ShownContents(IQndCore_Annot* annot) {
  const wchar_t* contents = annot ? annot->GetContents() : nullptr;
  CString text = contents ? contents : L"";
  if (text.GetLength() > kShownContents) text = text.Left(kShownContents) + L"\x2026";
  return text;
}

}  // namespace

// ---- rows -------------------------------------------------------------------------------------------------

CString CAnnotListItem::GetTitle() const {
  // The title is "author, date", either one alone when the other is empty, or empty when both are.
  // The date read with 0 is used unless it is null or empty, in which case the one read with 1 is
  // tried.
  CString author = m_pAnnot && m_pAnnot->GetAuthor() ? m_pAnnot->GetAuthor() : L"";
  const char* raw = m_pAnnot ? m_pAnnot->GetDate(0) : nullptr;
  if (raw == nullptr || *raw == 0) raw = m_pAnnot ? m_pAnnot->GetDate(1) : nullptr;
  // A missing date, or one that reads as nothing, is left out rather than shown as zeros.
  CString date = raw && *raw ? ParsePdfDate(raw) : CString();
  if (date == L"0000-00-00 00:00:00") date.Empty();
  if (author.IsEmpty()) return date;
  if (date.IsEmpty()) return author;
  return author + L", " + date;
}

// The row height is 12 of padding, the 24-pixel icon band, a 12 gap, the wrapped body and 12
// below; a body that wraps to 32 pixels gives 92. Empty contents are measured as a sample word, so
// a row always keeps room for one text line.
int CAnnotListItem::Measure(HDC dc, int width) const {
  CString text = ShownContents(m_pAnnot);
  if (text.IsEmpty()) text = L"Abcqy";
  // The body font is selected only while measuring, when one is set, and the previous font is put
  // back.
  HGDIOBJ old = m_pBodyFont ? ::SelectObject(dc, m_pBodyFont->m_hObject) : nullptr;
  RECT r = {12, 0, width, 0};
  ::DrawTextW(dc, text, text.GetLength(), &r, DT_WORDBREAK | DT_NOCLIP | DT_CALCRECT | DT_NOPREFIX | DT_EDITCONTROL);
  if (old != nullptr) ::SelectObject(dc, old);
  return 12 + 24 + 12 + (r.bottom - r.top) + 12;
}

// The more button sits in the title band, 24 pixels from the right edge and as wide as its icon.
// It is in list coordinates, so callers add the offset.
CRect CAnnotListItem::GetMoreButtonRect() const {
  int w = m_pMoreIcon ? m_pMoreIcon->GetWidth() : kIconSize;
  return CRect(m_rect.right - 24 - w, m_rect.top + 12, m_rect.right - 24, m_rect.top + 36);
}

void CAnnotListItem::Draw(HDC dc, int offset) const {
  CRect r = m_rect;
  // offset turns list coordinates into client coordinates.
  r.OffsetRect(0, offset);
  // Hover wins over selection for the fill; a row with neither is white.
  FillRectColor(dc, r, m_bHover ? kHoverFill : m_bSelected ? kSelectedFill : 0xFFFFFF);
  if (m_bSelected) {
    HPEN pen = ::CreatePen(PS_SOLID, 2, 0xF57B31);
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, r.left, r.top, nullptr);
    ::LineTo(dc, r.right - 2, r.top);
    ::LineTo(dc, r.right - 2, r.bottom - 2);
    ::LineTo(dc, r.left, r.bottom - 2);
    ::LineTo(dc, r.left, r.top - 1);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
  }
  DrawIcon(dc, m_pIcon, r.left + 12, r.top + 12);
  int iconWidth = m_pIcon ? static_cast<int>(m_pIcon->GetWidth()) : kIconSize;
  int titleX = r.left + 12 + iconWidth + 12;
  ::SetTextColor(dc, kTextGrey);
  CString title = GetTitle();
  HGDIOBJ oldFont = m_pTitleFont ? ::SelectObject(dc, m_pTitleFont->m_hObject) : nullptr;
  CRect more = GetMoreButtonRect();
  more.OffsetRect(0, offset);
  // The title stops 4 pixels short of the more button only while the row is hot and a more icon
  // exists; otherwise it runs to the right edge and is cut with an ellipsis.
  RECT titleRect = {titleX, r.top + 12, m_bHot && m_pMoreIcon ? more.left - 4 : r.right, r.top + 36};
  ::DrawTextW(dc, title, title.GetLength(), &titleRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  if (m_bHot && m_pMoreIcon != nullptr) {
    // A pressed button shifts 2 pixels right and down.
    if (m_bPressed) more.OffsetRect(2, 2);
    FillRectColor(dc, more, m_bMoreHover || m_bPressed ? kSelectedFill : kHoverFill);
    DrawIcon(dc, m_pMoreIcon, more.left, more.top + (more.Height() - static_cast<int>(m_pMoreIcon->GetHeight())) / 2);
  }
  // The body keeps the title's font unless a body font is set; the font selected before the title
  // is restored at the end.
  if (m_pBodyFont != nullptr) ::SelectObject(dc, m_pBodyFont->m_hObject);
  CString text = ShownContents(m_pAnnot);
  // The body is inset 24 pixels on both sides and starts 48 pixels below the row top.
  RECT body = {r.left + 24, r.top + 48, r.right - 24, r.bottom - 12};
  ::DrawTextW(dc, text, text.GetLength(), &body, kTextFormat);
  if (oldFont != nullptr) ::SelectObject(dc, oldFont);
}

// ---- page groups ------------------------------------------------------------------------------------------

CAnnotPageGroup::~CAnnotPageGroup() {
  // The group owns its rows and deletes them with itself.
  for (CAnnotListItem* item : m_items) delete item;
}

// The fold toggle is icon-sized, 24 pixels in from the header's right edge and 18 below its top.
CRect CAnnotPageGroup::GetToggleRect() const {
  return CRect(m_rect.right - 24 - kIconSize, m_rect.top + 18, m_rect.right - 24, m_rect.top + 18 + kIconSize);
}

// The span from the first row's top to the last row's bottom, 0 with no rows; it is what a fold
// hides and what ToggleGroup shifts later groups by.
int CAnnotPageGroup::GetItemsHeight() const {
  if (m_items.empty()) return 0;
  return m_items.back()->m_rect.bottom - m_items.front()->m_rect.top;
}

void CAnnotPageGroup::Offset(int dy) {
  m_rect.OffsetRect(0, dy);
  for (CAnnotListItem* item : m_items) item->m_rect.OffsetRect(0, dy);
}

void CAnnotPageGroup::Layout(HDC dc, int left, int top) {
  // The header comes first, and each row follows 1 pixel below the previous one. m_rect.bottom
  // ends at the last row's bottom, or at the header's bottom when there are no rows.
  m_rect = CRect(left, top, left + m_nWidth, top + kHeaderHeight);
  int y = top + kHeaderHeight;
  for (CAnnotListItem* item : m_items) {
    // A row keeps its measured height while the width stays: laying out a long list again (after
    // an added row, a fold) measures nothing.
    if (item->m_rect.Width() != m_nWidth || item->m_rect.IsRectEmpty()) {
      int h = item->Measure(dc, m_nWidth);
      item->m_rect = CRect(left, y, left + m_nWidth, y + h + 1);
    } else {
      // Same width: the row is only moved to y and keeps its height.
      item->m_rect.OffsetRect(0, y - item->m_rect.top);
    }
    y = item->m_rect.bottom + 1;
    m_rect.bottom = item->m_rect.bottom;
  }
}

void CAnnotPageGroup::Draw(HDC dc, int offset, const CRect& visible) const {
  CRect header(m_rect.left + 12, m_rect.top + offset, m_rect.right, m_rect.top + offset + kHeaderHeight);
  // The header is drawn only when it overlaps the visible band; it reads the localised page word
  // and m_nPage+1, so page index 0 shows as page 1.
  if (header.bottom >= visible.top && header.top <= visible.bottom) {
    CString text;
    text.Format(L"%s %d", static_cast<const wchar_t*>(GetLangString("Quandor", ID_TAB_PAGE)), m_nPage + 1);
    HGDIOBJ old = m_pHeaderFont ? ::SelectObject(dc, m_pHeaderFont->m_hObject) : nullptr;
    ::SetTextColor(dc, 0x565656);
    ::DrawTextW(dc, text, text.GetLength(), &header, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (old != nullptr) ::SelectObject(dc, old);
    IQndCore_Bitmap* icon = m_bExpanded ? m_pExpandIcon : m_pCollapseIcon;
    if (icon != nullptr) {
      CRect toggle = GetToggleRect();
      toggle.OffsetRect(0, offset);
      if (m_bTogglePressed) toggle.OffsetRect(2, 2);
      FillRectColor(dc, toggle, m_bToggleHover ? kHoverFill : 0xFFFFFF);
      DrawIcon(dc, icon, toggle.left, toggle.top);
    }
  }
  // A folded group shows only its header.
  if (!m_bExpanded) return;
  // Only the rows in sight are painted.
  auto first = std::lower_bound(m_items.begin(), m_items.end(), visible.top - offset,
                                [](const CAnnotListItem* item, int y) { return item->m_rect.bottom < y; });
  // Drawing stops once a row starts below the band.
  for (auto it = first; it != m_items.end() && (*it)->m_rect.top + offset <= visible.bottom; ++it) {
    (*it)->Draw(dc, offset);
    // The last row gets no separator line under it.
    if (it + 1 == m_items.end()) break;
    CRect r = (*it)->m_rect;
    HPEN pen = ::CreatePen(PS_SOLID, 2, 0xECEBF0);
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, r.left, r.bottom + offset, nullptr);
    ::LineTo(dc, r.right, r.bottom + offset);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
  }
}

// ---- the pane -------------------------------------------------------------------------------------------

CQndEdt_NavAnnotListView::CQndEdt_NavAnnotListView() = default;
// Deletes any groups still held, with their rows.
CQndEdt_NavAnnotListView::~CQndEdt_NavAnnotListView() { DeleteGroups(); }

int CQndEdt_NavAnnotListView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  // The caption font with the face of the code page's interface font.
  NONCLIENTMETRICSW metrics;
  static_assert(sizeof(metrics) >= 504, "the metrics record holds the padded border");
  FillUIFontLogFont(&metrics);
  LOGFONTW lf = metrics.lfCaptionFont;
  // Negative LOGFONT heights give the character height: header 16 bold, body 16 normal, title 12
  // normal.
  lf.lfHeight = -16;
  lf.lfWeight = 700;
  m_headerFont.CreateFontIndirect(&lf);
  lf.lfWeight = 400;
  m_bodyFont.CreateFontIndirect(&lf);
  lf.lfHeight = -12;
  m_titleFont.CreateFontIndirect(&lf);
  return 0;
}

void CQndEdt_NavAnnotListView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  // The icons are rendered only once, on the first initial update.
  if (m_pMoreIcon == nullptr) LoadIcons();
  // The list is filled when the document is there: in steps, so a document of thousands of
  // annotations does not hold up the window.
  if (m_groups.empty() && !m_bBuilding) Reset();
}

// The icons are rendered 24 pixels square and the empty-state picture with the window's DC;
// OnDestroy releases all of them.
void CQndEdt_NavAnnotListView::LoadIcons() {
  m_pExpandIcon = RenderSkinIcon(L"Navagation\\ExpandBtn.pdf", kIconSize, kIconSize);
  m_pCollapseIcon = RenderSkinIcon(L"Navagation\\Collage.pdf", kIconSize, kIconSize);
  m_pMoreIcon = RenderSkinIcon(L"Navagation\\more.pdf", kIconSize, kIconSize);
  HDC dc = ::GetDC(m_hWnd);
  m_pEmptyPicture = RenderEmptyStatePicture(dc);
  ::ReleaseDC(m_hWnd, dc);
}

void CQndEdt_NavAnnotListView::OnDestroy() {
  // The timer is killed first, so no build slice can run against deleted groups.
  KillTimer(kBuildTimer);
  DeleteGroups();
  m_bodyFont.DeleteObject();
  m_headerFont.DeleteObject();
  m_titleFont.DeleteObject();
  // Releases the per-type icons that EnsureTypeIcon cached.
  for (IQndCore_Bitmap*& icon : m_typeIcons) {
    if (icon != nullptr) icon->Release();
    icon = nullptr;
  }
  for (IQndCore_Bitmap** icon : {&m_pExpandIcon, &m_pCollapseIcon, &m_pMoreIcon, &m_pEmptyPicture}) {
    if (*icon != nullptr) (*icon)->Release();
    *icon = nullptr;
  }
  CView::OnDestroy();
}

void CQndEdt_NavAnnotListView::DeleteGroups() {
  for (CAnnotPageGroup* group : m_groups) delete group;
  m_groups.clear();
  // m_pHot and m_pSelected pointed at rows that are now deleted.
  m_pHot = m_pSelected = nullptr;
}

// One cached icon for each type code from 0 to 39, rendered on first use. Codes outside that range
// give a null icon, and the row falls back to kIconSize for the title position.
IQndCore_Bitmap* CQndEdt_NavAnnotListView::EnsureTypeIcon(IQndCore_Annot* annot) {
  int type = annot ? annot->GetType() : -1;
  if (type < 0 || type >= 40) return nullptr;
  if (m_typeIcons[type] == nullptr) m_typeIcons[type] = RenderSkinIcon(TypeIconPath(type), kIconSize, kIconSize);
  return m_typeIcons[type];
}

// Rows borrow the view's fonts and icons, and the view keeps ownership; OnDestroy deletes the
// groups before the fonts and icons.
void CQndEdt_NavAnnotListView::EquipItem(CAnnotListItem* item) {
  item->m_pIcon = EnsureTypeIcon(item->GetAnnot());
  item->m_pMoreIcon = m_pMoreIcon;
  item->m_pBodyFont = &m_bodyFont;
  item->m_pTitleFont = &m_titleFont;
}

void CQndEdt_NavAnnotListView::EquipGroup(CAnnotPageGroup* group) {
  group->m_pHeaderFont = &m_headerFont;
  group->m_pExpandIcon = m_pExpandIcon;
  group->m_pCollapseIcon = m_pCollapseIcon;
  for (CAnnotListItem* item : group->m_items) EquipItem(item);
}

// Appends the page's annotations in list order, skipping null entries, links and popups.
void CQndEdt_NavAnnotListView::LoadItems(CAnnotPageGroup* group) {
  IQndEdt_Document* doc = m_pDocument;
  IQndEdt_ViewPage* page = doc ? doc->GetViewPage(group->GetPage()) : nullptr;
  IQndCore_AnnotList* list = page ? page->GetAnnotList() : nullptr;
  int count = list ? list->GetCount() : 0;
  for (int i = 0; i < count; ++i) {
    IQndCore_Annot* annot = list->GetAnnot(i);
    if (annot == nullptr) continue;
    int type = annot->GetType();
    if (type == QNDCORE_ANNOT_LINK || type == QNDCORE_ANNOT_POPUP) continue;
    group->m_items.push_back(new CAnnotListItem(annot));
  }
}

// Building is flagged only when there is both a document and a window. Otherwise BuildFromDocument
// only lays out the empty list.
void CQndEdt_NavAnnotListView::Reset() {
  KillTimer(kBuildTimer);
  DeleteGroups();
  m_nBuildPage = 0;
  m_bBuilding = m_pDocument != nullptr && m_hWnd != nullptr;
  BuildFromDocument();
}

// Each call resumes at m_nBuildPage and handles whole pages until 30 ms have passed, at least one
// page per call. It then lays out and repaints what exists and arms a 1 ms timer for the rest.
// Example: if 200 pages fit in one slice, pages 0-199 are listed first and the timer continues
// from page 200.
void CQndEdt_NavAnnotListView::BuildFromDocument() {
  IQndEdt_Document* doc = m_pDocument;
  int pages = doc ? doc->GetPageCount() : 0;
  DWORD start = ::GetTickCount();
  while (m_bBuilding && m_nBuildPage < pages) {
    int i = m_nBuildPage++;
    IQndEdt_ViewPage* page = doc->GetViewPage(i);
    IQndCore_AnnotList* list = page ? page->GetAnnotList() : nullptr;
    if (list != nullptr && list->GetCount() > 0) {
      auto* group = new CAnnotPageGroup(i);
      LoadItems(group);
      // A page whose list holds only links or popups yields an empty group, which is dropped.
      if (group->m_items.empty()) {
        delete group;
      } else {
        EquipGroup(group);
        m_groups.push_back(group);
      }
    }
    // The unsigned difference stays correct when the tick count wraps around.
    if (::GetTickCount() - start >= kBuildSliceMs) break;
  }
  if (m_nBuildPage >= pages) m_bBuilding = FALSE;
  LayoutGroups();
  if (m_hWnd != nullptr) Invalidate(FALSE);
  if (m_bBuilding) SetTimer(kBuildTimer, 1, nullptr);
}

// Other timer ids go to the base class. The build timer is killed before each slice, so it fires
// once per slice, and BuildFromDocument sets it again while pages remain.
void CQndEdt_NavAnnotListView::OnTimer(UINT_PTR id) {
  if (id != kBuildTimer) {
    CView::OnTimer(id);
    return;
  }
  KillTimer(kBuildTimer);
  BuildFromDocument();
}

void CQndEdt_NavAnnotListView::LayoutGroups() {
  if (m_hWnd == nullptr) return;
  HDC dc = ::GetDC(m_hWnd);
  CRect client;
  GetClientRect(&client);
  // Groups start 12 pixels from the top at x=6 and are as wide as the client minus 12 (width 300
  // gives 6..294). A folded group takes only its header height, and the next group starts 1 pixel
  // below.
  int y = client.top + 12;
  for (CAnnotPageGroup* group : m_groups) {
    group->m_nWidth = client.Width() - 12;
    group->Layout(dc, 6, y);
    y = (group->m_bExpanded ? group->m_rect.bottom : group->m_rect.top + kHeaderHeight) + 1;
  }
  ::ReleaseDC(m_hWnd, dc);
  // The list may have shrunk under the offset.
  if (m_nOffset < LowestOffset()) m_nOffset = std::min(0, LowestOffset());
}

void CQndEdt_NavAnnotListView::AddAnnot(int pageIndex, IQndCore_Annot* annot) {
  if (annot == nullptr || pageIndex < 0) return;
  // A page the filling has not reached yet gets its rows when it is.
  if (m_bBuilding && pageIndex >= m_nBuildPage) return;
  // insertAt becomes the first group with a later page, or the end, which keeps the groups in page
  // order.
  size_t insertAt = m_groups.size();
  CAnnotPageGroup* found = nullptr;
  for (size_t i = 0; i < m_groups.size(); ++i) {
    if (m_groups[i]->GetPage() == pageIndex) found = m_groups[i];
    if (m_groups[i]->GetPage() > pageIndex && insertAt == m_groups.size()) insertAt = i;
  }
  if (found != nullptr) {
    for (CAnnotListItem* item : found->m_items)
      if (item->GetAnnot() == annot) return;  // listed already
    auto* item = new CAnnotListItem(annot);
    EquipItem(item);
    found->m_items.push_back(item);
  } else {
    // A new group takes all of its rows from the page's annotation list, not from annot alone.
    auto* group = new CAnnotPageGroup(pageIndex);
    LoadItems(group);
    EquipGroup(group);
    m_groups.insert(m_groups.begin() + static_cast<std::ptrdiff_t>(insertAt), group);
  }
  // The new comment is the one the user works on now: its row takes the highlight.
  for (CAnnotPageGroup* group : m_groups)
    for (CAnnotListItem* item : group->m_items) {
      // Every other row loses its selection, so at most the row of annot stays selected.
      item->m_bSelected = item->GetAnnot() == annot;
      if (item->m_bSelected) m_pSelected = item;
    }
  LayoutGroups();
  if (m_hWnd != nullptr) Invalidate(FALSE);
}

void CQndEdt_NavAnnotListView::RemoveAnnot(int pageIndex, IQndCore_Annot* annot) {
  // Only the first group for the page is searched. An annotation that is not listed changes
  // nothing, and RemoveItem does the relayout.
  for (CAnnotPageGroup* group : m_groups) {
    if (group->GetPage() != pageIndex) continue;
    for (CAnnotListItem* item : group->m_items) {
      if (item->GetAnnot() == annot) {
        RemoveItem(group, item);
        break;
      }
    }
    break;
  }
  if (m_hWnd != nullptr) Invalidate(FALSE);
}

// Both arguments go unused: every row is measured again, since emptying its rect forces Layout to
// call Measure.
void CQndEdt_NavAnnotListView::RefreshLayout(int, IQndCore_Annot*) {
  // A changed annotation may have new contents: its row is measured again.
  for (CAnnotPageGroup* group : m_groups)
    for (CAnnotListItem* item : group->m_items) item->m_rect.SetRectEmpty();
  LayoutGroups();
  if (m_hWnd != nullptr) Invalidate(FALSE);
}

void CQndEdt_NavAnnotListView::RemoveItem(CAnnotPageGroup* group, CAnnotListItem* item) {
  auto it = std::find(group->m_items.begin(), group->m_items.end(), item);
  if (it == group->m_items.end()) return;
  group->m_items.erase(it);
  // The hot and selected pointers are cleared before the row is deleted. A group left without rows
  // is removed too.
  if (m_pHot == item) m_pHot = nullptr;
  if (m_pSelected == item) m_pSelected = nullptr;
  delete item;
  if (group->m_items.empty()) {
    m_groups.erase(std::find(m_groups.begin(), m_groups.end(), group));
    delete group;
  }
  LayoutGroups();
}

void CQndEdt_NavAnnotListView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  if (cx != 0 && cy != 0) LayoutGroups();
}

BOOL CQndEdt_NavAnnotListView::OnEraseBkgnd(CDC*) { return TRUE; }

void CQndEdt_NavAnnotListView::GetEmptyStateRects(CRect* picture, CRect* text) const {
  CRect client;
  GetClientRect(&client);
  int pw = m_pEmptyPicture ? static_cast<int>(m_pEmptyPicture->GetWidth()) : 0;
  int ph = m_pEmptyPicture ? static_cast<int>(m_pEmptyPicture->GetHeight()) : 0;
  // The picture is centred horizontally, never left of x=0, at kEmptyStatePictureTop; the text
  // band below it comes from EmptyStateTextBand.
  int x = std::max<int>(0, (client.Width() - pw) / 2 + client.left);
  if (picture) *picture = CRect(x, kEmptyStatePictureTop, x + pw, kEmptyStatePictureTop + ph);
  if (text) *text = EmptyStateTextBand(client, ph, {18, DT_CENTER | DT_VCENTER, true});
}

void CQndEdt_NavAnnotListView::OnDraw(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  CMemoryDC mem(pDC->GetSafeHdc(), client.Width(), client.Height());
  ::SetBkMode(mem, TRANSPARENT);
  FillRectColor(mem, client, 0xFFFFFF);
  // Groups are drawn when there are any, or when there is no picture. The empty-state picture
  // appears only once building has ended, so the pane stays blank while pages are still being
  // read.
  if (!m_groups.empty() || m_pEmptyPicture == nullptr) {
    for (CAnnotPageGroup* group : m_groups) {
      CRect extent = group->m_rect;
      if (!group->m_bExpanded) extent.bottom = extent.top + kHeaderHeight;
      extent.OffsetRect(0, m_nOffset);
      // Groups lying wholly above or below the client area are skipped.
      if (extent.bottom < client.top || extent.top > client.bottom) continue;
      group->Draw(mem, m_nOffset, client);
    }
  } else if (!m_bBuilding) {
    DrawEmptyState(mem, client, m_pEmptyPicture, GetLangString("Quandor", IDS_NO_COMMENT),
                   {18, DT_CENTER | DT_VCENTER | DT_SINGLELINE, true});
  }
  mem.CopyTo(pDC->GetSafeHdc());
}

// ---- hit testing and the mouse ---------------------------------------------------------------------------

CAnnotPageGroup* CQndEdt_NavAnnotListView::HitTestGroup(CPoint point) const {
  // Only expanded groups are hit; their rect includes the header. Toggles are tested separately by
  // the callers.
  for (CAnnotPageGroup* group : m_groups) {
    CRect r = group->m_rect;
    r.OffsetRect(0, m_nOffset);
    if (group->m_bExpanded && r.PtInRect(point)) return group;
  }
  return nullptr;
}

CAnnotListItem* CQndEdt_NavAnnotListView::HitTestItem(CPoint point, int* pageIndex) const {
  CAnnotPageGroup* group = HitTestGroup(point);
  if (group == nullptr) return nullptr;
  int y = point.y - m_nOffset;
  // Finds the first row whose bottom lies below y. A point on the header or in the 1-pixel gap
  // then fails the PtInRect check and gives null.
  auto it = std::lower_bound(group->m_items.begin(), group->m_items.end(), y,
                             [](const CAnnotListItem* item, int v) { return item->m_rect.bottom <= v; });
  if (it == group->m_items.end()) return nullptr;
  CRect r = (*it)->m_rect;
  r.OffsetRect(0, m_nOffset);
  if (!r.PtInRect(point)) return nullptr;
  if (pageIndex) *pageIndex = group->GetPage();
  return *it;
}

void CQndEdt_NavAnnotListView::OnMouseMove(UINT nFlags, CPoint point) {
  if (!m_bTracking) {
    TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
    m_bTracking = ::TrackMouseEvent(&tme);
  }
  // The first toggle whose hover state changes is repainted, and the move ends there without
  // updating rows.
  for (CAnnotPageGroup* group : m_groups) {
    CRect toggle = group->GetToggleRect();
    toggle.OffsetRect(0, m_nOffset);
    bool in = toggle.PtInRect(point) != 0;
    if (in != (group->m_bToggleHover != 0)) {
      group->m_bToggleHover = in;
      InvalidateRect(&toggle, FALSE);
      return;
    }
  }
  CRect dirty;
  CAnnotListItem* item = HitTestItem(point, nullptr);
  if (item != nullptr) {
    item->m_bHot = TRUE;
    CRect more = item->GetMoreButtonRect();
    // The more rect is in list coordinates, so the offset is taken off the point instead of added
    // to the rect.
    BOOL over = more.PtInRect(CPoint(point.x, point.y - m_nOffset));
    if (over != item->m_bMoreHover) {
      item->m_bMoreHover = over;
      // dirty collects list coordinates; the offset is added once before invalidating.
      dirty.UnionRect(dirty, more);
    }
  }
  if (item != m_pHot) {
    if (m_pHot != nullptr) {
      m_pHot->m_bHot = m_pHot->m_bMoreHover = m_pHot->m_bHover = FALSE;
      dirty.UnionRect(dirty, m_pHot->m_rect);
      m_pHot = nullptr;
    }
    // A row that is not selected gets the hover fill when the pointer enters it. The selected row
    // only becomes hot (its more button shows) and keeps its selected fill, while a previously
    // selected row loses its more button.
    if (item != m_pSelected) {
      if (m_pSelected != nullptr) {
        m_pSelected->m_bHot = m_pSelected->m_bMoreHover = FALSE;
        dirty.UnionRect(dirty, m_pSelected->m_rect);
      }
      if (item != nullptr) {
        item->m_bHover = TRUE;
        m_pHot = item;
        dirty.UnionRect(dirty, item->m_rect);
      }
    } else if (item != nullptr) {
      m_pHot = item;
      dirty.UnionRect(dirty, item->m_rect);
    }
  }
  if (!dirty.IsRectEmpty()) {
    dirty.OffsetRect(0, m_nOffset);
    // Inflated by 2 to cover the 2-pixel border of a selected row.
    dirty.InflateRect(2, 2);
    InvalidateRect(&dirty, FALSE);
  }
  CView::OnMouseMove(nFlags, point);
}

LRESULT CQndEdt_NavAnnotListView::OnMouseLeave(WPARAM, LPARAM) {
  // Tracking is asked for again on the next move, and the hot row loses its hover, hot and
  // more-hover state.
  m_bTracking = FALSE;
  if (m_pHot != nullptr) {
    m_pHot->m_bHover = FALSE;
    m_pHot->m_bHot = m_pHot->m_bMoreHover = FALSE;
    CRect r = m_pHot->m_rect;
    r.OffsetRect(0, m_nOffset);
    InvalidateRect(&r, FALSE);
  }
  m_pHot = nullptr;
  return 0;
}

void CQndEdt_NavAnnotListView::OnLButtonDown(UINT nFlags, CPoint point) {
  // Focus lets the pane receive the keys that OnKeyDown handles.
  SetFocus();
  for (CAnnotPageGroup* group : m_groups) {
    CRect toggle = group->GetToggleRect();
    toggle.OffsetRect(0, m_nOffset);
    // A press only marks the toggle; folding happens on release in OnLButtonUp.
    if (toggle.PtInRect(point) && !group->m_bTogglePressed) {
      group->m_bTogglePressed = TRUE;
      toggle.InflateRect(4, 4);
      InvalidateRect(&toggle, FALSE);
      return;
    }
  }
  // Pressing a row marks it. Pressing its more button also marks the button and returns, so the
  // base class never sees that press.
  if (CAnnotListItem* item = HitTestItem(point, nullptr)) {
    item->m_bPressed = TRUE;
    CRect more = item->GetMoreButtonRect();
    more.OffsetRect(0, m_nOffset);
    if (more.PtInRect(point)) {
      item->m_bMorePressed = TRUE;
      more.InflateRect(4, 4);
      InvalidateRect(&more, FALSE);
      return;
    }
  }
  CView::OnLButtonDown(nFlags, point);
}

void CQndEdt_NavAnnotListView::OnLButtonUp(UINT nFlags, CPoint point) {
  // Any toggle under the point loses its pressed mark, and the first toggle under the point flips
  // its group.
  for (CAnnotPageGroup* group : m_groups) {
    CRect toggle = group->GetToggleRect();
    toggle.OffsetRect(0, m_nOffset);
    if (toggle.PtInRect(point)) group->m_bTogglePressed = FALSE;
  }
  for (size_t i = 0; i < m_groups.size(); ++i) {
    CRect toggle = m_groups[i]->GetToggleRect();
    toggle.OffsetRect(0, m_nOffset);
    if (toggle.PtInRect(point)) {
      ToggleGroup(i, !m_groups[i]->m_bExpanded);
      return;
    }
  }
  int pageIndex = -1;
  CAnnotListItem* item = HitTestItem(point, &pageIndex);
  if (item != nullptr) {
    CRect more = item->GetMoreButtonRect();
    more.OffsetRect(0, m_nOffset);
    // The menu opens only when the press also began on the more button.
    if (more.PtInRect(point) && item->m_bMorePressed) {
      item->m_bMorePressed = item->m_bPressed = FALSE;
      IQndCore_Annot* annot = item->GetAnnot();
      // TPM_RETURNCMD makes TrackPopupMenu return the chosen command instead of posting it, and 0
      // when the menu is dismissed.
      HMENU menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_ANNOT_PANE_MENU));
      if (menu != nullptr) {
        TranslateMenu(AfxGetInstanceHandle(), "Quandor", menu, IDR_ANNOT_PANE_MENU);
        CPoint screen = point;
        ClientToScreen(&screen);
        UINT command = ::TrackPopupMenu(::GetSubMenu(menu, 0), TPM_CENTERALIGN | TPM_RETURNCMD, screen.x, screen.y, 0,
                                        m_hWnd, nullptr);
        ::DestroyMenu(menu);
        if (command == ID_ANNOT_PANE_DELETE && m_pPDFView != nullptr) {
          m_pPDFView->DeleteAnnots(pageIndex, annot);
          // The row goes only when the annotation really left its page (a locked document keeps it);
          // the deletion may have removed it already through the view's notice.
          IQndEdt_ViewPage* page = m_pDocument ? m_pDocument->GetViewPage(pageIndex) : nullptr;
          IQndCore_AnnotList* list = page ? page->GetAnnotList() : nullptr;
          if (list == nullptr || !list->Contains(annot)) RemoveAnnot(pageIndex, annot);
        }
      }
      Invalidate(FALSE);
      return;
    }
    item->m_bMorePressed = FALSE;
    // Selection moves on release over a row that was pressed; the old and new rows are repainted
    // together.
    if (item->m_bPressed && item != m_pSelected) {
      CRect dirty = item->m_rect;
      if (m_pSelected != nullptr) {
        m_pSelected->m_bSelected = FALSE;
        dirty.UnionRect(dirty, m_pSelected->m_rect);
      }
      item->m_bSelected = TRUE;
      item->m_bHover = FALSE;
      m_pSelected = item;
      dirty.InflateRect(2, 2);
      dirty.OffsetRect(0, m_nOffset);
      InvalidateRect(&dirty, FALSE);
    }
    // A pressed row is shown in the view even when it was already selected.
    if (item->m_bPressed) ShowInView(pageIndex, item->GetAnnot());
    item->m_bPressed = FALSE;
  }
  // A press that ended elsewhere leaves no row pressed.
  for (CAnnotPageGroup* group : m_groups)
    for (CAnnotListItem* other : group->m_items) other->m_bPressed = FALSE;
  CView::OnLButtonUp(nFlags, point);
}

void CQndEdt_NavAnnotListView::ShowInView(int pageIndex, IQndCore_Annot* annot) {
  IQndEdt_Document* doc = m_pDocument;
  IQndEdt_ViewPage* page = doc ? doc->GetViewPage(pageIndex) : nullptr;
  if (page == nullptr || annot == nullptr || m_pPDFView == nullptr) return;
  // The annotation's rectangle is copied into a CFloatRect for the view. The annotation then
  // becomes the document's only selection and its focus item, and the view host updates its
  // annotation panel.
  QndCore_FloatRect r = {};
  annot->GetRect(&r);
  CFloatRect rect;
  rect.left = r.left;
  rect.right = r.right;
  rect.top = r.top;
  rect.bottom = r.bottom;
  m_pPDFView->ShowPageRect(pageIndex, rect);
  CAnnotSelItem item(annot, page);
  item.SetHandlerName(GetAnnotHandlerName(annot->GetType()));
  if (doc->GetSelectionCount() > 0) doc->ClearSelection();
  doc->AddToSelection(&item);
  doc->SetFocusItem(&item);
  if (IQndEdt_ViewHost* host = page->GetViewHost()) host->UpdateAnnotPanel(page, annot, 1);
  m_pPDFView->Invalidate();
}

// Later groups are shifted by the rows' height instead of being laid out again. Example: folding
// rows that span 400 pixels moves every later group up 400, and the offset is then clamped.
void CQndEdt_NavAnnotListView::ToggleGroup(size_t index, BOOL expand) {
  CAnnotPageGroup* group = m_groups[index];
  group->m_bExpanded = expand;
  int d = group->GetItemsHeight();
  if (d != 0) {
    for (size_t i = index + 1; i < m_groups.size(); ++i) m_groups[i]->Offset(expand ? d : -d);
    if (m_nOffset < LowestOffset()) m_nOffset = std::min(0, LowestOffset());
  }
  Invalidate(FALSE);
}

// ---- scrolling ---------------------------------------------------------------------------------------------

int CQndEdt_NavAnnotListView::ContentBottom() const {
  if (m_groups.empty()) return 0;
  const CAnnotPageGroup* last = m_groups.back();
  // For a folded last group this gives its header's bottom, where the first row would begin.
  return last->m_bExpanded ? last->m_rect.bottom : last->m_rect.bottom - last->GetItemsHeight();
}

int CQndEdt_NavAnnotListView::LowestOffset() const {
  CRect client;
  GetClientRect(&client);
  // The offset that puts the content's bottom 12 pixels above the client's bottom; it is positive
  // when the content fits. Example: client bottom 600 and content bottom 1500 give -912.
  return client.bottom - ContentBottom() - 12;
}

void CQndEdt_NavAnnotListView::SetOffset(int offset) {
  m_nOffset = offset;
  Invalidate(FALSE);
}

void CQndEdt_NavAnnotListView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  CRect client;
  GetClientRect(&client);
  bool below = ContentBottom() > client.bottom;
  bool any = !m_groups.empty();
  // Home and End jump to the ends, Page Up and Page Down move by the client height within bounds,
  // and the arrows move 10 pixels. Down moves only while the content would still reach within 12
  // pixels of the bottom.
  switch (nChar) {
    case VK_HOME: SetOffset(0); break;
    case VK_END:
      if (any && below) SetOffset(LowestOffset());
      break;
    case VK_PRIOR: SetOffset(std::min(0, m_nOffset + client.Height())); break;
    case VK_NEXT:
      if (any && below) SetOffset(std::max(LowestOffset(), m_nOffset - client.Height()));
      break;
    case VK_UP:
      if (m_nOffset < 0) SetOffset(std::min(0, m_nOffset + 10));
      break;
    case VK_DOWN:
      if (any && ContentBottom() + (m_nOffset - 10) + 12 >= client.bottom) SetOffset(m_nOffset - 10);
      break;
    // F11 and Escape go on to the document view, and Ctrl+P prints from it.
    case VK_F11:
    case VK_ESCAPE:
      if (m_pPDFView != nullptr) m_pPDFView->OnKeyDown(nChar, nRepCnt, nFlags);
      break;
    case 'P':
      if (::GetKeyState(VK_CONTROL) < 0 && m_pPDFView != nullptr) m_pPDFView->OnFilePrint();
      break;
    default: break;
  }
  CView::OnKeyDown(nChar, nRepCnt, nFlags);
}

BOOL CQndEdt_NavAnnotListView::OnMouseWheel(UINT nFlags, short zDelta, CPoint point) {
  CRect client;
  GetClientRect(&client);
  // Wheeling down scrolls a whole client height, whatever zDelta is; wheeling up scrolls by zDelta
  // pixels without passing 0. Example: offset -300 and zDelta 120 give -180.
  if (zDelta < 0) {
    if (!m_groups.empty() && ContentBottom() > client.bottom)
      SetOffset(std::max(LowestOffset(), m_nOffset - client.Height()));
  } else if (m_nOffset < 0) {
    SetOffset(std::min(0, m_nOffset + zDelta));
  }
  return CView::OnMouseWheel(nFlags, zDelta, point);
}
