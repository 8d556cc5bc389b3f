/*
 * Lists files in a report-style list with name, folder, size and modification-time columns, takes
 * files and folders dropped from other windows, and lets the user reorder rows by dragging them
 * within the list. The drop target forwards each OLE drag callback to the list. A row drag marks
 * that target as internal while the drag lasts, so the list's drag handlers switch from accepting
 * files to moving rows. Dropped paths are expanded and filtered by extension against accept and
 * exclude patterns, then AddFile inserts each one and calls optional callbacks when a context is
 * set. Column sorting and row moving both go through SortRows, and while a drop highlight is
 * shown, painting goes through a memory DC so an outline can be drawn over the default rendering.
 */
#include "ui/xlistctrl.h"

#include <gdiplus.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cwchar>
#include <regex>
#include <string>
#include <vector>

#include "classlib/CFile.h"
#include "ui/MemoryDC.h"

IMPLEMENT_DYNAMIC(xlistctrl, CListCtrl)

BEGIN_MESSAGE_MAP(xlistctrl, CListCtrl)
  ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, &xlistctrl::OnColumnClick)
  ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &xlistctrl::OnCustomDraw)
  ON_NOTIFY_REFLECT(LVN_BEGINDRAG, &xlistctrl::OnBeginDrag)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
const int kMaxFolderDepth = 32;  // folder links can make a tree endless

// A case-insensitive pattern of the text as a whole word.
std::wregex WordPattern(const CString& word) {
  // Regex metacharacters are escaped so the extension is matched literally, e.g. "tar.gz" becomes
  // the pattern \btar\.gz\b.
  std::wstring escaped;
  for (wchar_t c : word.Str()) {
    if (wcschr(L"\\^$.|?*+()[]{}", c) != nullptr) escaped += L'\\';
    escaped += c;
  }
  return std::wregex(L"\\b" + escaped + L"\\b", std::regex::icase);
}

// True when the word occurs anywhere in the text as a whole word, ignoring case: "jpg" is found in
// "png jpg gif" but not in "jpgx".
bool ContainsWord(const CString& text, const CString& word) {
  return std::regex_search(text.Str(), WordPattern(word));
}

// The text after the last '.', or empty when the last '.' lies before the last backslash.
bool SplitExtension(const CString& path, CString* extension) {
  // "C:\a.b\file" gives false because its dot lies in a folder name; "x.txt" gives "txt"; "file."
  // gives true with an empty extension.
  int dot = path.ReverseFind(L'.');
  if (dot < path.ReverseFind(L'\\') || dot < 0) return false;
  *extension = path.Mid(dot + 1);
  return true;
}

// Bridges the comctl32 sort callback to a std::function whose address SortRows passes as data; a
// and b are item data values, which SortRows has set to the rows' places before the sort.
int CALLBACK CompareByPlace(LPARAM a, LPARAM b, LPARAM data) {
  return (*reinterpret_cast<const std::function<int(int, int)>*>(data))(static_cast<int>(a), static_cast<int>(b));
}
}  // namespace

// ---- drop target ---------------------------------------------------------------------------------

CXListDropTarget::CXListDropTarget(xlistctrl* pList) : m_pList(pList) {
  // The helper draws the shell's drag image; on failure the pointer is cleared, and every use of
  // it checks for null.
  m_bHelperOk = SUCCEEDED(::CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_IDropTargetHelper, reinterpret_cast<void**>(&m_pHelper)));
  if (!m_bHelperOk) m_pHelper = nullptr;
}

CXListDropTarget::~CXListDropTarget() {
  if (m_pHelper != nullptr) m_pHelper->Release();
}

DROPEFFECT CXListDropTarget::OnDragEnter(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  m_bEntered = TRUE;
  return m_pList->OnDragEnter(pDataObject, dwKeyState, point);
}

DROPEFFECT CXListDropTarget::OnDragOver(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  return m_pList->OnDragOver(pDataObject, dwKeyState, point);
}

void CXListDropTarget::OnDragLeave(CWnd*) {
  m_bEntered = FALSE;
  m_pList->OnDragLeave();
}

BOOL CXListDropTarget::OnDrop(CWnd*, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) {
  m_bEntered = TRUE;
  BOOL r = m_pList->OnDrop(pDataObject, dropEffect, point);
  m_bEntered = FALSE;
  return r;
}

namespace {
// The data of a row drag: marks the list's drag as internal while it exists.
class CRowDragSource : public COleDataSource {
 public:
  // OnBeginDrag keeps this object on the stack across the modal DoDragDrop, so the internal flag
  // is set exactly while the row drag runs.
  explicit CRowDragSource(CXListDropTarget* target) : m_target(target) {
    if (m_target != nullptr) m_target->m_bInternalDrag = TRUE;
  }
  ~CRowDragSource() override {
    if (m_target != nullptr) m_target->m_bInternalDrag = FALSE;
  }

 private:
  CXListDropTarget* m_target;
};
}  // namespace

// ---- the list ------------------------------------------------------------------------------------

xlistctrl::xlistctrl() {
  // Each instance starts GDI+ for OnPaint's outline and shuts it down with the token in the
  // destructor.
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr);
}

xlistctrl::~xlistctrl() {
  delete m_pDropTarget;
  m_pDropTarget = nullptr;
  // Detach gives up the shared system image list without destroying it; LVS_SHAREIMAGELISTS, set
  // in PreSubclassWindow, stops the control from destroying it too.
  m_imageList.Detach();
  Gdiplus::GdiplusShutdown(m_gdiplusToken);
}

void xlistctrl::PreSubclassWindow() {
  CListCtrl::PreSubclassWindow();
  RegisterDropTarget();
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  // Forces report view and drops LVS_SHOWSELALWAYS, since OnCustomDraw already keeps selected rows
  // highlighted.
  ModifyStyle(LVS_TYPEMASK | LVS_SHOWSELALWAYS, LVS_REPORT | LVS_SHAREIMAGELISTS);
  // Removing WS_EX_ACCEPTFILES leaves dropped files to arrive through the OLE drop target, not
  // WM_DROPFILES.
  ModifyStyleEx(WS_EX_ACCEPTFILES, WS_EX_CONTROLPARENT);
  SHFILEINFOW sfi = {};
  // With SHGFI_SYSICONINDEX the return value is the system small-icon image list; the icon also
  // produced is not needed and is destroyed.
  HIMAGELIST system = reinterpret_cast<HIMAGELIST>(
      ::SHGetFileInfoW(L"", 0, &sfi, sizeof(sfi), SHGFI_SYSICONINDEX | SHGFI_ICON | SHGFI_SMALLICON));
  if (sfi.hIcon != nullptr) ::DestroyIcon(sfi.hIcon);
  if (system != nullptr && m_imageList.Attach(system)) SetImageList(&m_imageList, LVSIL_SMALL);
}

// Calling it again is harmless. If registration fails the target is removed, and the drag handlers
// then treat every drag as external and skip the helper.
BOOL xlistctrl::RegisterDropTarget() {
  if (m_pDropTarget != nullptr) return TRUE;
  m_pDropTarget = new CXListDropTarget(this);
  if (!m_pDropTarget->Register(this)) {
    delete m_pDropTarget;
    m_pDropTarget = nullptr;
    return FALSE;
  }
  return TRUE;
}

void xlistctrl::OnDestroy() {
  // The drop target is revoked while the window still exists.
  if (m_pDropTarget != nullptr) m_pDropTarget->Revoke();
  SetImageList(nullptr, LVSIL_SMALL);
  m_imageList.Detach();
  CListCtrl::OnDestroy();
}

BOOL xlistctrl::PreTranslateMessage(MSG* pMsg) {
  // WM_CHAR code 1 is Ctrl+A; index -1 applies the state to every item.
  if (pMsg->message == WM_CHAR && pMsg->wParam == 1) {  // Ctrl+A
    SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
    return TRUE;
  }
  return CListCtrl::PreTranslateMessage(pMsg);
}

// Exclusion is checked first, and an empty pattern string imposes no limit: accept "jpg png" with
// no exclusions refuses "gif".
bool xlistctrl::ExtensionAccepted(const CString& extension) const {
  if (!m_excludePatterns.IsEmpty() && ContainsWord(m_excludePatterns, extension)) return false;
  if (!m_acceptPatterns.IsEmpty() && !ContainsWord(m_acceptPatterns, extension)) return false;
  return true;
}

int xlistctrl::AddFile(const CString& path) {
  // Order of refusals: the callback's veto, a missing or unaccepted extension, then a duplicate;
  // each returns -1 without inserting.
  if (m_pContext != nullptr && m_pfnAddFile != nullptr && !m_pfnAddFile(m_pContext, path)) return -1;
  CString extension;
  if (!SplitExtension(path, &extension) || !ExtensionAccepted(extension)) return -1;
  int count = GetItemCount();
  if (m_bRefuseDuplicates) {
    for (int row = 0; row < count; ++row) {
      // The full path is rebuilt from the folder column, a backslash and the name column, and
      // compared ignoring case.
      CString listed = GetItemText(row, 1) + L"\\" + GetItemText(row, 0);
      if (listed.CompareNoCase(path) == 0) return -1;
    }
  }
  SHFILEINFOW sfi = {};
  ::SHGetFileInfoW(path, 0, &sfi, sizeof(sfi), SHGFI_SYSICONINDEX | SHGFI_ICON | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON);
  if (sfi.hIcon != nullptr) ::DestroyIcon(sfi.hIcon);

  // With no backslash, slash is -1, so the name is the whole path and the folder column is empty.
  int slash = path.ReverseFind(L'\\');
  int row = InsertItem(count, path.Mid(slash + 1), sfi.iIcon);
  if (row < 0) return -1;
  SetItemText(row, 1, slash >= 0 ? path.Left(slash) : CString());
  CString size;
  WIN32_FIND_DATAW fd;
  HANDLE find = ::FindFirstFileW(path, &fd);
  if (find != INVALID_HANDLE_VALUE) {
    ::FindClose(find);
    wchar_t text[64] = {};
    ::StrFormatByteSizeW(static_cast<LONGLONG>(fd.nFileSizeLow), text, 64);
    size = text;
  }
  SetItemText(row, 2, size);
  CFileStatus status;
  // A fixed-width, year-first format, so sorting this column as text also sorts it by time.
  SetItemText(row, 3, CFile::GetStatus(path, status) ? status.m_mtime.Format(L"%Y-%m-%d %H:%M:%S") : CString());
  if (m_pContext != nullptr && m_pfnItemAdded != nullptr) m_pfnItemAdded(m_pContext, row, path);
  return row;
}

// Reads a leading decimal number, then scales it by the first unit found anywhere in the text:
// "1.50 MB" gives 1.5 × 1048576 = 1572864, "512 bytes" gives 512, and text not starting with a
// digit gives 0.
double xlistctrl::ParseSizeText(const CString& text) {
  const wchar_t* p = text;
  while (*p == L' ' || *p == L'\t') ++p;
  double value = 0;
  if (*p >= L'0' && *p <= L'9') {
    for (; *p >= L'0' && *p <= L'9'; ++p) value = value * 10 + (*p - L'0');
    if (*p == L'.') {
      double scale = 0.1;
      for (++p; *p >= L'0' && *p <= L'9'; ++p, scale /= 10) value += (*p - L'0') * scale;
    }
  }
  const std::wstring& s = text.Str();
  if (std::regex_search(s, std::wregex(L"[ ]*GB\\b", std::regex::icase))) return value * 1073741824.0;
  if (std::regex_search(s, std::wregex(L"[ ]*MB\\b", std::regex::icase))) return value * 1048576.0;
  if (std::regex_search(s, std::wregex(L"[ ]*KB\\b", std::regex::icase))) return value * 1024.0;
  return value;
}

void xlistctrl::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult) {
  const NMLISTVIEW* nm = reinterpret_cast<const NMLISTVIEW*>(pNMHDR);
  if (::GetFocus() != m_hWnd) SetFocus();
  // Clicking the sorted column flips the direction; another column starts ascending. The arrow
  // changes only when the sort ran, so not for owner-data lists.
  if (nm->iSubItem == m_nSortColumn) {
    m_bSortAscending = !m_bSortAscending;
  } else {
    m_nSortColumn = nm->iSubItem;
    m_bSortAscending = TRUE;
  }
  if (SortItems(m_nSortColumn, m_bSortAscending)) SetSortArrow(m_nSortColumn, m_bSortAscending);
  *pResult = 0;
}

// The rows are compared through what they held before the sort, keyed by their places then: a list
// view being rearranged does not hand a comparison the rows' original indexes everywhere.
void xlistctrl::SortRows(const std::function<int(int, int)>& compare) {
  // Each row's data is swapped for its place, then restored by that place: a row moved from place
  // 2 to 0 reads 2 at index 0 and gets data[2] back.
  int count = GetItemCount();
  std::vector<DWORD_PTR> data(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    data[static_cast<size_t>(i)] = GetItemData(i);
    SetItemData(i, static_cast<DWORD_PTR>(i));
  }
  CListCtrl::SortItems(&CompareByPlace, reinterpret_cast<DWORD_PTR>(&compare));
  for (int i = 0; i < count; ++i) {
    size_t place = static_cast<size_t>(GetItemData(i));
    SetItemData(i, place < data.size() ? data[place] : 0);
  }
}

BOOL xlistctrl::SortItems(int nColumn, BOOL bAscending) {
  // Owner-data lists hold no items to rearrange, so they are refused.
  if (GetStyle() & LVS_OWNERDATA) return FALSE;
  int count = GetItemCount();
  if (count == 0) return TRUE;
  CWaitCursor wait;
  std::vector<CString> texts;
  // Texts are read once, indexed by place before the sort, and cut to 255 characters.
  for (int i = 0; i < count; ++i) {
    wchar_t buf[256] = {};
    GetItemText(i, nColumn, buf, 256);
    texts.emplace_back(buf);
  }
  SortRows([&](int i, int j) {
    const CString& a = texts[static_cast<size_t>(i)];
    const CString& b = texts[static_cast<size_t>(j)];
    int r;
    // Size texts are compared as numbers, and differences under one byte count as equal.
    if (nColumn == 2) {
      double d = ParseSizeText(a) - ParseSizeText(b);
      r = (d > -1.0 && d < 1.0) ? 0 : (d < 0 ? -1 : 1);
    } else {
      // Case matters here, and "10" sorts before "9".
      r = std::wcscmp(a, b);  // code unit by code unit
      r = r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    return bAscending ? r : -r;
  });
  return TRUE;
}

// Every header item loses its sort flag, and only nColumn gets one, so a single arrow shows.
void xlistctrl::SetSortArrow(int nColumn, BOOL bAscending) {
  CWnd* header = GetHeaderCtrl();
  if (header == nullptr) return;
  int count = static_cast<int>(header->SendMessage(HDM_GETITEMCOUNT));
  for (int i = 0; i < count; ++i) {
    HDITEMW item = {};
    item.mask = HDI_FORMAT;
    header->SendMessage(HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (i == nColumn) item.fmt |= bAscending ? HDF_SORTUP : HDF_SORTDOWN;
    header->SendMessage(HDM_SETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
}

void xlistctrl::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult) {
  NMLVCUSTOMDRAW* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(pNMHDR);
  *pResult = CDRF_DODEFAULT;
  // Asking for item notifications at prepaint is what makes the item stage arrive.
  if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
    *pResult = CDRF_NOTIFYITEMDRAW;
  } else if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
    int row = static_cast<int>(cd->nmcd.dwItemSpec);
    if (GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) {
      // Selected rows keep the highlight colours when the list does not have the focus.
      cd->nmcd.uItemState &= ~CDIS_SELECTED;
      cd->clrText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
      cd->clrTextBk = ::GetSysColor(COLOR_HIGHLIGHT);
    }
  }
}

// ---- moving rows ---------------------------------------------------------------------------------

BOOL xlistctrl::MoveSelectionTo(int nTarget) {
  if (GetStyle() & LVS_OWNERDATA) return FALSE;
  int count = GetItemCount();
  UINT selectedCount = GetSelectedCount();
  if (selectedCount == 0) return FALSE;
  // A single selected row dropped on itself changes nothing.
  if (selectedCount == 1 && GetNextItem(-1, LVNI_SELECTED) == nTarget) return FALSE;
  // -1, as from a drop past the last row, means the end of the list.
  if (nTarget == -1) nTarget = count;
  std::vector<bool> selected(static_cast<size_t>(count));
  std::vector<CString> before(static_cast<size_t>(count));
  int first = -1, last = -1;
  for (int i = 0; i < count; ++i) {
    selected[static_cast<size_t>(i)] = (GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    if (selected[static_cast<size_t>(i)]) {
      if (first < 0) first = i;
      last = i;
    }
    // Each row's data and full path form a key, compared after the sort to see whether anything
    // moved.
    before[static_cast<size_t>(i)].Format(L"%p|", reinterpret_cast<void*>(GetItemData(i)));
    before[static_cast<size_t>(i)] += GetItemText(i, 1) + L"\\" + GetItemText(i, 0);
  }
  // When a multi-row selection lies on both sides of the target, the block goes after the target
  // row.
  const bool keepAfter = selectedCount > 1 && first < nTarget && last > nTarget;
  const int t = nTarget;
  {
    CWaitCursor wait;
    // Selected rows go before or after the target row; the others and the selected among
    // themselves keep their order.
    SortRows([&](int i, int j) {
      bool si = selected[static_cast<size_t>(i)], sj = selected[static_cast<size_t>(j)];
      if (si == sj) return i - j;
      if (si) {
        if (j == t) return (keepAfter || i < t) ? 1 : -1;
        return j < t ? 1 : -1;
      }
      if (i == t) return (keepAfter || j <= t) ? -1 : 1;
      return i <= t ? -1 : 1;
    });
  }
  for (int i = 0; i < count; ++i) {
    CString now;
    now.Format(L"%p|", reinterpret_cast<void*>(GetItemData(i)));
    now += GetItemText(i, 1) + L"\\" + GetItemText(i, 0);
    // TRUE only when some place now holds a different row.
    if (now != before[static_cast<size_t>(i)]) return TRUE;
  }
  return FALSE;
}

BOOL xlistctrl::MoveSelectionUp() {
  int first = GetNextItem(-1, LVNI_SELECTED);
  if (first < 1) return FALSE;
  SetFocus();
  // Targeting the row above places the selection before it, then the first selected row is
  // scrolled into view.
  BOOL moved = MoveSelectionTo(first - 1);
  EnsureVisible(GetNextItem(-1, LVNI_SELECTED), FALSE);
  return moved;
}

BOOL xlistctrl::MoveSelectionDown() {
  int last = -1;
  for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED)) last = i;
  if (last < 0 || last == GetItemCount() - 1) return FALSE;
  SetFocus();
  // A selection wholly above the target goes after it: row 2 selected with target 3 gives
  // 0,1,3,2,4.
  BOOL moved = MoveSelectionTo(last + 1);
  int newLast = -1;
  for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED)) newLast = i;
  EnsureVisible(newLast, FALSE);
  return moved;
}

// Both outputs are -1 when the point is not on a row; either pointer may be null.
void xlistctrl::HitTestSubItem(CPoint point, int* pRow, int* pColumn) {
  LVHITTESTINFO info = {};
  info.pt = point;
  SubItemHitTest(&info);
  bool onRow = info.iItem >= 0;
  if (pRow != nullptr) *pRow = onRow ? info.iItem : -1;
  if (pColumn != nullptr) *pColumn = onRow ? info.iSubItem : -1;
}

// ---- dragging rows -------------------------------------------------------------------------------

void xlistctrl::OnBeginDrag(NMHDR*, LRESULT* pResult) {
  CRowDragSource source(m_pDropTarget);
  BeginRowDrag(&source);
  *pResult = 0;
}

// One text format is cached so the data object is not empty. DoDragDrop blocks until the drop
// ends, and Empty then frees the cached data.
DROPEFFECT xlistctrl::BeginRowDrag(COleDataSource* pSource) {
  if (GetSelectedCount() == 0) return DROPEFFECT_NONE;
  static const wchar_t kText[] = L"put something useful into the clipboard";
  HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, sizeof(kText));
  if (h == nullptr) return DROPEFFECT_NONE;
  void* p = ::GlobalLock(h);
  memcpy(p, kText, sizeof(kText));
  ::GlobalUnlock(h);
  pSource->CacheGlobalData(CF_UNICODETEXT, h);
  DROPEFFECT effect = pSource->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
  pSource->Empty();
  return effect;
}

// An empty rectangle, bottom 0, when there is no visible header.
CRect xlistctrl::HeaderRect() const {
  CRect rc;
  CWnd* header = GetHeaderCtrl();
  if (header != nullptr && header->IsWindowVisible()) {
    header->GetWindowRect(&rc);
    ScreenToClient(&rc);
  }
  return rc;
}

// Only the outlined rectangle is repainted, and the hot item is cleared with it.
void xlistctrl::ClearDropHighlight() {
  if (!m_bDropHighlight) return;
  m_bDropHighlight = FALSE;
  InvalidateRect(&m_dropHighlightRect, FALSE);
  SetHotItem(-1);
}

DROPEFFECT xlistctrl::OnDragEnter(COleDataObject* pDataObject, DWORD, CPoint point) {
  // Row drags are always offered as moves, without looking at the data.
  if (m_pDropTarget != nullptr && m_pDropTarget->m_bInternalDrag) return DROPEFFECT_MOVE;
  // A dry run without adding; its answer is kept for every later OnDragOver of this drag.
  m_bDropAcceptable = ProcessDroppedFiles(pDataObject, FALSE) != 0;
  DROPEFFECT effect = DROPEFFECT_NONE;
  if (m_bDropAcceptable && pDataObject->IsDataAvailable(CF_HDROP)) effect = DROPEFFECT_COPY;
  if (m_pDropTarget != nullptr && m_pDropTarget->m_pHelper != nullptr) {
    POINT screen = point;
    ClientToScreen(&screen);
    m_pDropTarget->m_pHelper->DragEnter(m_hWnd, pDataObject->GetIDataObject(), &screen, effect);
  }
  return effect;
}

DROPEFFECT xlistctrl::OnDragOver(COleDataObject* pDataObject, DWORD, CPoint point) {
  if (m_pDropTarget == nullptr || !m_pDropTarget->m_bInternalDrag) {
    DROPEFFECT effect = DROPEFFECT_NONE;
    if (m_bDropAcceptable && pDataObject->IsDataAvailable(CF_HDROP)) effect = DROPEFFECT_COPY;
    if (m_pDropTarget != nullptr && m_pDropTarget->m_pHelper != nullptr) {
      POINT screen = point;
      ClientToScreen(&screen);
      m_pDropTarget->m_pHelper->DragOver(&screen, effect);
    }
    return effect;
  }
  // The cursor is taken from the last message position, converted to client coordinates.
  DWORD pos = ::GetMessagePos();
  CPoint cursor(static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos)));
  ScreenToClient(&cursor);
  int hit = HitTest(cursor);
  if (GetItemCount() > 0) {
    CRect header = HeaderRect();
    if (header.PtInRect(cursor)) return DROPEFFECT_NONE;
    CRect rowRect;
    GetItemRect(0, &rowRect, LVIR_BOUNDS);
    int rowHeight = rowRect.Height();
    CRect client;
    GetClientRect(&client);
    int rowsTop = header.bottom;
    // Scrolls down when the cursor is in the bottom row-height of the client area and at least one
    // row below the header; it scrolls up in the first row-height below the header when the list
    // is not at its top.
    if (cursor.y >= rowsTop + rowHeight && cursor.y >= client.bottom - rowHeight) {
      ::Sleep(100);
      ClearDropHighlight();
      int top = GetTopIndex();
      Scroll(CSize(0, rowHeight));
      // At the end of the list nothing scrolls, and the code falls through to highlighting the
      // row.
      if (GetTopIndex() != top) {
        UpdateWindow();
        return DROPEFFECT_SCROLL;
      }
    } else if (cursor.y >= rowsTop && cursor.y < rowsTop + rowHeight && GetTopIndex() > 0) {
      ::Sleep(100);
      ClearDropHighlight();
      Scroll(CSize(0, -rowHeight));
      UpdateWindow();
      return DROPEFFECT_SCROLL;
    }
  }
  CRect rc;
  if (hit >= 0 && GetItemRect(hit, &rc, LVIR_BOUNDS)) {
    // The old outline is repainted away before the rectangle is replaced.
    if (m_bDropHighlight) InvalidateRect(&m_dropHighlightRect, FALSE);
    m_bDropHighlight = TRUE;
    m_dropHighlightRect = rc;
    SetHotItem(hit);
    InvalidateRect(&m_dropHighlightRect, FALSE);
  } else {
    ClearDropHighlight();
  }
  return DROPEFFECT_MOVE;
}

void xlistctrl::OnDragLeave() {
  // The helper is told only about external drags, matching the calls in OnDragEnter and
  // OnDragOver.
  if ((m_pDropTarget == nullptr || !m_pDropTarget->m_bInternalDrag) && m_pDropTarget != nullptr &&
      m_pDropTarget->m_pHelper != nullptr) {
    m_pDropTarget->m_pHelper->DragLeave();
  }
  ClearDropHighlight();
  Invalidate(FALSE);
}

BOOL xlistctrl::OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) {
  // The outline goes before either kind of drop is handled.
  ClearDropHighlight();
  if (m_pDropTarget != nullptr && m_pDropTarget->m_bInternalDrag) return OnDropRows(point);
  return OnDropFiles(pDataObject, dropEffect, point);
}

BOOL xlistctrl::OnDropRows(CPoint point) {
  int target = HitTest(point);
  if (MoveSelectionTo(target)) {
    // A drop past the rows puts focus on the last row; otherwise it goes to the row now at the
    // drop place.
    int row = target < 0 ? GetItemCount() - 1 : target;
    EnsureVisible(row, FALSE);
    SetItemState(row, LVIS_FOCUSED, LVIS_FOCUSED);
    return TRUE;
  }
  InvalidateRect(&m_dropHighlightRect, FALSE);
  return FALSE;
}

BOOL xlistctrl::OnDropFiles(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) {
  if (m_pDropTarget != nullptr && m_pDropTarget->m_pHelper != nullptr) {
    POINT screen = point;
    ClientToScreen(&screen);
    m_pDropTarget->m_pHelper->Drop(pDataObject->GetIDataObject(), &screen, dropEffect);
  }
  // Only a positive result counts as success; -1 and 0 both give FALSE.
  return ProcessDroppedFiles(pDataObject, TRUE) > 0;
}

void xlistctrl::CollectFolder(const CString& folder, CStringArray& out, int depth) const {
  // Deeper folders are skipped silently, and the search ends there.
  if (depth > kMaxFolderDepth) return;
  // The words of the accepted patterns are the extensions looked for.
  CStringArray words;
  int pos = 0;
  // Delimiters split patterns such as "*.jpg;*.png" into "jpg" and "png"; the loop stops when
  // Tokenize sets pos below zero.
  for (CString w = m_acceptPatterns.Tokenize(L" ,;*|.", pos); pos >= 0; w = m_acceptPatterns.Tokenize(L" ,;*|.", pos)) {
    words.Add(w);
  }
  WIN32_FIND_DATAW fd;
  HANDLE find = ::FindFirstFileW(folder + L"\\*.*", &fd);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    CString name(fd.cFileName);
    if (name == L"." || name == L"..") continue;
    CString path = folder + L"\\" + name;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // Subfolders are searched before any extension test; files without an extension are taken
      // only when the patterns are empty. Exclusions are applied later by ProcessDroppedFiles.
      CollectFolder(path, out, depth + 1);
      continue;
    }
    bool take = m_acceptPatterns.IsEmpty();
    CString extension;
    if (!take && SplitExtension(path, &extension)) {
      for (int i = 0; i < words.GetSize() && !take; ++i) take = extension.CompareNoCase(words[i]) == 0;
    }
    if (take) out.Add(path);
  } while (::FindNextFileW(find, &fd));
  ::FindClose(find);
}

int xlistctrl::ProcessDroppedFiles(COleDataObject* pDataObject, BOOL bAdd) {
  STGMEDIUM medium;
  if (pDataObject == nullptr || !pDataObject->GetData(CF_HDROP, &medium)) return 0;
  HDROP drop = static_cast<HDROP>(::GlobalLock(medium.hGlobal));
  CStringArray collected;
  // Index 0xFFFFFFFF makes DragQueryFileW return the number of paths.
  UINT count = drop ? ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) : 0;
  bool folderWhileDragging = false;
  for (UINT i = 0; i < count && !folderWhileDragging; ++i) {
    wchar_t path[MAX_PATH] = {};
    if (::DragQueryFileW(drop, i, path, MAX_PATH) == 0) continue;
    DWORD attributes = ::GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      if (!bAdd) {
        // During a drag a folder is not expanded; the scan stops, and the drop is reported
        // acceptable.
        folderWhileDragging = true;
      } else {
        CollectFolder(path, collected, 0);
      }
    } else {
      collected.Add(path);
    }
  }
  if (drop != nullptr) ::GlobalUnlock(medium.hGlobal);
  ::ReleaseStgMedium(&medium);
  if (folderWhileDragging) return 1;

  // Walking backwards lets RemoveAt run without skipping entries. Any path without an extension
  // ends processing with -1 before anything is added.
  for (int i = collected.GetSize() - 1; i >= 0; --i) {
    CString extension;
    if (!SplitExtension(collected[i], &extension)) return -1;
    if (!ExtensionAccepted(extension)) collected.RemoveAt(i);
  }
  int result = collected.IsEmpty() ? 0 : 1;
  if (bAdd) {
    if (m_pContext != nullptr && m_pfnDroppedFiles != nullptr) m_pfnDroppedFiles(m_pContext, collected);
    int added = 0;
    for (int i = 0; i < collected.GetSize(); ++i) {
      // Counts only the paths AddFile inserted, so duplicates and vetoed files are left out.
      if (AddFile(collected[i]) >= 0) ++added;
    }
    if (m_pContext != nullptr && m_pfnDropDone != nullptr) m_pfnDropDone(m_pContext, added);
    if (GetItemCount() > 0) EnsureVisible(GetItemCount() - 1, FALSE);
  }
  return result;
}

// ---- painting the drop highlight -----------------------------------------------------------------

BOOL xlistctrl::OnEraseBkgnd(CDC* pDC) {
  // Background erasing is skipped while the outline shows, since OnPaint fills the background
  // itself.
  if (m_bDropHighlight) return TRUE;
  return CListCtrl::OnEraseBkgnd(pDC);
}

void xlistctrl::OnPaint() {
  if (!m_bDropHighlight) {
    CListCtrl::OnPaint();
    return;
  }
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  CMemoryDC mem(paint, client.Width(), client.Height());
  HBRUSH window = ::GetSysColorBrush(COLOR_WINDOW);
  ::FillRect(mem, &client, window);
  // The control paints its default rendering into the memory DC passed as wParam, and the 3-pixel
  // outline is drawn over it.
  DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(static_cast<HDC>(mem)), 0);
  {
    Gdiplus::Graphics g(mem);
    Gdiplus::Pen pen(Gdiplus::Color(255, 0, 0, 0), 3.0f);
    g.DrawRectangle(&pen, m_dropHighlightRect.left, m_dropHighlightRect.top, m_dropHighlightRect.Width(),
                    m_dropHighlightRect.Height());
  }
  // The header's bottom edge is passed, which is 0 when no header is visible.
  mem.CopyTo(paint, HeaderRect().bottom);
}
