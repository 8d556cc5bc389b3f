/*
 * Implements the text selection tool and the module that installs it. A press clears the old
 * selection and records an anchor character and page, moves extend the selection across pages, and
 * the release shows the selection bar and hands the text to translation. Double click, the context
 * menu, Copy and ExecuteCommand all read back the selection that each page stores. The tool's
 * m_nAnchor and m_nEnd mirror the last selection and decide which context menu items are enabled.
 */
#include "document/SelectTextModule.h"

#include <algorithm>
#include <cmath>

#include "annotations/CreationTool.h"
#include "annotations/TextMarkupTool.h"
#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CWnd.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "document/PDFView.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

namespace {

// Returns the page's text page, loading it first when needed so hit tests and range text work;
// null when there is no page or no text page.
IQndCore_TextPage* LoadedTextPage(IQndEdt_ViewPage* page) {
  IQndCore_TextPage* text = page ? page->GetTextPage() : nullptr;
  if (text != nullptr && !text->IsLoaded()) text->Load();
  return text;
}

// The selected text handed to translation: blanks, then line feeds, trimmed at both ends.
CString TrimmedForTranslation(const wchar_t* text) {
  CString s(text ? text : L"");
  s.Trim();
  s.Trim(L'\n');
  return s;
}

// The page must be non-null and the text page loaded. Flag value 2 shows the popup and flag value
// 1 sends the range text; both may happen. OnLButtonUp passes the text untrimmed, OnLButtonDblClk
// passes it trimmed.
void Translate(IQndEdt_AppServices* host, IQndEdt_ViewPage* page, IQndCore_TextPage* text, int first, int last,
               bool trim) {
  IQndEdt_ViewHost* view = page->GetViewHost();
  if (host == nullptr || view == nullptr) return;
  int flags = host->GetTranslateFlags();
  if (flags & 2) view->ShowTranslatePopup(page);
  if (flags & 1) {
    const wchar_t* range = text->GetRangeText(first, last);
    CString s = trim ? TrimmedForTranslation(range) : CString(range ? range : L"");
    view->ShowRightPanelPage(1, 6);
    view->TranslateText(page, s);
  }
}

}  // namespace

CSelectTextTool::CSelectTextTool() = default;
CSelectTextTool::~CSelectTextTool() = default;

int CSelectTextTool::Activate(int) {
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  return 1;
}

// Clears the selection on every page of the active document and resets all drag state, so the next
// press starts fresh.
void CSelectTextTool::Deactivate(IQndEdt_Tool*) {
  if (IQndEdt_Document* document = m_pHost ? m_pHost->GetActiveDocument() : nullptr) {
    for (int i = 0; i < document->GetPageCount(); ++i)
      if (IQndEdt_ViewPage* page = document->GetViewPage(i)) page->SetTextSelection(-1, -1, 1);
  }
  m_nAnchor = m_nEnd = m_nCurrent = -1;
  m_nDragging = 0;
  m_pAnchorPage = m_pCurrentPage = nullptr;
}

int CSelectTextTool::HitChar(IQndEdt_ViewPage* page, const POINT& point, float xTolerance, float yTolerance) {
  IQndCore_TextPage* text = LoadedTextPage(page);
  if (text == nullptr) return -1;
  CFloatPoint at;
  // Preset so the point has a defined value even if the conversion leaves it unwritten.
  at.x = at.y = -1;
  page->DeviceToPagePoint(point, &at);
  return text->GetCharIndexAtPos(QndCore_FloatPoint{at.x, at.y}, xTolerance, yTolerance);
}

void CSelectTextTool::ShowIBeam(bool overText) {
  if (overText) {
    // The I-beam is loaded once and cached; the arrow is loaded on every call.
    if (m_hIBeam == nullptr) m_hIBeam = ::LoadCursorW(nullptr, IDC_IBEAM);
    ::SetCursor(m_hIBeam);
  } else {
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  }
}

int CSelectTextTool::OnLButtonDown(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  if (page == nullptr || point == nullptr) return 0;
  if (IQndEdt_ViewHost* view = page->GetViewHost()) view->HideSelectionBar();
  if (LoadedTextPage(page) == nullptr) return 0;
  // The old selection, a run of pages, goes.
  if (IQndEdt_Document* document = page->GetDocument()) {
    // The selection is taken to be one run of pages. Unselected pages before it are skipped, and
    // the first unselected page after it ends the scan; with pages 2 to 4 selected, pages 0 and 1
    // are skipped, 2 to 4 are cleared, and the scan stops at 5.
    bool met = false;
    for (int i = 0; i < document->GetPageCount(); ++i) {
      IQndEdt_ViewPage* p = document->GetViewPage(i);
      if (p == nullptr) continue;
      int first = -1, last = -1;
      p->GetTextSelection(&first, &last);
      if (first == -1 && last == -1) {
        if (met) break;
        continue;
      }
      met = true;
      p->SetTextSelection(-1, -1, 1);
    }
  }
  m_pAnchorPage = m_pCurrentPage = page;
  // OnMouseMove uses this to let go of pages the drag leaves behind.
  m_nFurthest = page->GetViewHost() ? page->GetViewHost()->GetPageIndex(page) : -1;
  m_nDragging = 1;
  int hit = HitChar(page, *point, 4.0f, 4.0f);
  // A press off the text still starts a drag with no anchor; the first character a move hits then
  // becomes the anchor.
  if (hit < 0) {
    m_nAnchor = -1;
    return 1;
  }
  m_nAnchor = m_nCurrent = hit;
  if (m_bIBeam) ShowIBeam(true);
  return 1;
}

int CSelectTextTool::OnMouseMove(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  if (point == nullptr) return 0;
  // When not dragging, the tool only gives cursor feedback, using a wider 10-point tolerance.
  if (!m_nDragging) {
    if (m_bIBeam && page != nullptr) ShowIBeam(HitChar(page, *point, 10.0f, 10.0f) >= 0);
    return 1;
  }
  if (m_pAnchorPage == nullptr || m_pCurrentPage == nullptr || page == nullptr) return 0;
  int start = m_nAnchor;
  // True whenever the mouse is, or last was, on a page other than the anchor page.
  if (page != m_pCurrentPage || page != m_pAnchorPage) {
    IQndEdt_ViewHost* view = page->GetViewHost();
    IQndEdt_Document* document = page->GetDocument();
    int anchor = view ? view->GetPageIndex(m_pAnchorPage) : -1, now = view ? view->GetPageIndex(page) : -1;
    if (document != nullptr && anchor >= 0 && now >= 0) {
      // Every page from the anchor to the page under the mouse takes part: the anchor page to its
      // end, the pages between wholly (also those the mouse jumped over); pages beyond are let go.
      int reach = std::max(m_nFurthest, now);
      for (int i = anchor; i <= reach; ++i) {
        IQndEdt_ViewPage* p = document->GetViewPage(i);
        // The page under the mouse is left to the hit test below.
        IQndCore_TextPage* text = p && p != page ? LoadedTextPage(p) : nullptr;
        if (text == nullptr) continue;
        int last = text->CountChars() - 1;
        // With the mouse on a page before the anchor, every page from the anchor to reach is let
        // go, the anchor page included.
        if (i > now || now < anchor) {
          p->SetTextSelection(-1, -1, 1);
        } else if (i == anchor) {
          // After a press that missed the text, the anchor page is selected from its first
          // character.
          p->SetTextSelection(m_nAnchor >= 0 ? m_nAnchor : 0, last, 1);
        } else {
          p->SetTextSelection(0, last, 1);
        }
      }
      m_nFurthest = now;
    }
    // A page other than the anchor page is selected from its first character up to the hit.
    if (page != m_pAnchorPage) start = 0;
  }
  int hit = HitChar(page, *point, 1.0f, 1.0f);
  if (hit >= 0) {
    // Also replaces the zero start set for a non-anchor page.
    if (m_nAnchor == -1) m_nAnchor = start = hit;
    // A miss leaves the page's previous selection as it is.
    page->SetTextSelection(start, hit, 1);
    m_nCurrent = hit;
    if (m_bIBeam) ShowIBeam(true);
  }
  m_pCurrentPage = page;
  return 1;
}

int CSelectTextTool::OnLButtonUp(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  if (!m_nDragging || page == nullptr || point == nullptr) {
    // A drag that ends off the pages ends all the same.
    m_nDragging = 0;
    m_pCurrentPage = m_pAnchorPage = nullptr;
    return 0;
  }
  IQndCore_TextPage* text = LoadedTextPage(page);
  if (text == nullptr) {
    m_nDragging = 0;
    return 0;
  }
  // A release on a page that no move reached selects that page from its start to the hit.
  if (page != m_pCurrentPage && page != m_pAnchorPage) {
    int hit = HitChar(page, *point, 1.0f, 1.0f);
    if (hit >= 0) page->SetTextSelection(0, hit, 1);
  }
  int first = -1, last = -1;
  page->GetTextSelection(&first, &last);
  // Needs at least two characters (first < last), and only acts while this tool is current.
  if (first >= 0 && first < last && m_pHost != nullptr && m_pHost->GetCurrentTool() == this) {
    if (IQndEdt_ViewHost* view = page->GetViewHost()) view->ShowSelectionBar(0, page);
    Translate(m_pHost, page, text, first, last, false);
  }
  m_nDragging = 0;
  m_pCurrentPage = m_pAnchorPage = nullptr;
  // m_nEnd takes the last hit of the drag; OnRButtonUp compares it with m_nAnchor to decide
  // whether a selection exists.
  m_nEnd = m_nCurrent;
  return 1;
}

int CSelectTextTool::OnLButtonDblClk(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  IQndCore_TextPage* text = LoadedTextPage(page);
  if (text == nullptr || point == nullptr) return 0;
  // A negative GetKeyState means the key is down.
  bool ctrl = ::GetKeyState(VK_CONTROL) < 0, shift = ::GetKeyState(VK_SHIFT) < 0;
  int first = -1, last = -1;
  if (!ctrl && !shift) {
    int c = HitChar(page, *point, 12.0f, 12.0f);
    if (c >= 0) {
      first = text->GetWordBoundary(c, -1);
      // The forward boundary is taken as one past the word, so a boundary of 15 for a word
      // starting at 10 selects 10..14.
      last = text->GetWordBoundary(c, 1) - 1;
    }
  } else {
    // The line (Ctrl, with or without Shift) or the paragraph (Shift) around the character hit, as
    // the page's logical structure gives them, each end found again on the text page.
    IQndCore_StructAnalyser* structure = page->GetLogicalStructure();
    CFloatPoint at;
    at.x = at.y = -1;
    page->DeviceToPagePoint(*point, &at);
    IQndCore_Paragraph* paragraph = structure ? structure->GetParagraphAt(at.x, at.y) : nullptr;
    int index = paragraph ? paragraph->GetCharIndexAt(at.x, at.y) : -1;
    if (index < 0) return 0;
    int a = -1, b = -1;
    // Line ends are matched with no vertical tolerance, paragraph ends with 8 points.
    float yTolerance = 8.0f;
    if (ctrl) {
      paragraph->GetLineRange(index, &a, &b);
      // An empty line range selects nothing.
      if (a == b) return 0;
      yTolerance = 0.0f;
    } else {
      // Preset to the whole paragraph in case GetParagraphRange leaves the values unchanged.
      a = 0;
      b = paragraph->CountChars() - 1;
      paragraph->GetParagraphRange(index, &a, &b);
    }
    // Each end is found again on the text page at the middle of its box (at its left edge it
    // would meet the character before, whose box ends there too).
    auto onTextPage = [&](int end) {
      QndCore_FloatPoint c1, c2;
      if (!paragraph->GetCharBox(end, &c1, &c2)) return -1;
      return text->GetCharIndexAtPos(QndCore_FloatPoint{(c1.x + c2.x) / 2, (c1.y + c2.y) / 2}, 8.0f, yTolerance);
    };
    first = onTextPage(a);
    last = onTextPage(b);
  }
  // Still reports the event as handled when no end could be matched.
  if (first < 0 || last < 0) return 1;
  page->SetTextSelection(first, last, 1);
  // Kept in step with the page so the context menu sees the selection.
  m_nAnchor = first;
  m_nEnd = last;
  if (m_pHost != nullptr && m_pHost->GetCurrentTool() == this) Translate(m_pHost, page, text, first, last, true);
  return 1;
}

void CSelectTextTool::SelectionRegions(IQndEdt_ViewPage* page, HRGN* previous, HRGN* present) {
  *previous = ::CreateRectRgn(0, 0, 0, 0);
  *present = ::CreateRectRgn(0, 0, 0, 0);
  // The page fills the two empty regions; only the present one is used for hit tests.
  page->InvalidateTextRange(*previous, *present);
}

int CSelectTextTool::OnRButtonDown(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  if (page == nullptr || point == nullptr) return 0;
  HRGN previous, present;
  SelectionRegions(page, &previous, &present);
  // A right press outside the selection clears it, so the following OnRButtonUp shows no menu.
  if (!::PtInRegion(present, point->x, point->y)) page->SetTextSelection(-1, -1, 1);
  ::DeleteObject(previous);
  ::DeleteObject(present);
  return 1;
}

int CSelectTextTool::OnRButtonUp(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  if (page == nullptr || point == nullptr) return 0;
  HRGN previous, present;
  SelectionRegions(page, &previous, &present);
  bool inside = ::PtInRegion(present, point->x, point->y) != FALSE;
  ::DeleteObject(previous);
  ::DeleteObject(present);
  if (!inside) return 1;
  IQndEdt_ViewHost* view = page->GetViewHost();
  IQndEdt_Document* document = page->GetDocument();
  if (view == nullptr || document == nullptr) return 0;
  // TrackPopupMenu takes screen coordinates.
  POINT screen = *point;
  view->ClientToScreen(&screen);
  HMENU menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_SELECT_TEXT_MENU));
  HMENU popup = menu ? ::GetSubMenu(menu, 0) : nullptr;
  // Returns -1 both here and after a menu was shown.
  if (popup == nullptr) {
    if (menu) ::DestroyMenu(menu);
    return -1;
  }
  // Localizes the menu's item texts.
  TranslateMenu(AfxGetResourceHandle(), "Quandor", menu, IDR_SELECT_TEXT_MENU);
  int annotate = 0, copy = 0;
  document->GetPermissions(nullptr, nullptr, &annotate, nullptr, &copy, nullptr, nullptr);
  // Uses the tool's own anchor and end rather than the page's stored range.
  bool selection = m_nAnchor >= 0 && m_nAnchor < m_nEnd;
  ::EnableMenuItem(popup, ID_EDIT_COPY, MF_BYCOMMAND | (copy && selection ? MF_ENABLED : MF_GRAYED));
  if (!annotate || !selection) {
    for (UINT id : {ID_SELECT_HIGHLIGHT, ID_SELECT_UNDERLINE, ID_SELECT_STRIKEOUT})
      ::EnableMenuItem(popup, id, MF_BYCOMMAND | MF_GRAYED);
  }
  CWnd* window = view->GetView();
  // TPM_RETURNCMD makes the call return the chosen id (0 when dismissed) instead of posting
  // WM_COMMAND, so the menu can be destroyed before acting on it.
  UINT id = ::TrackPopupMenu(popup, TPM_RETURNCMD, screen.x, screen.y, 0, window ? window->m_hWnd : nullptr, nullptr);
  ::DestroyMenu(menu);
  // Markup types handed to CreateMarkupFromSelection; any other id gives 0.
  int type = id == ID_SELECT_HIGHLIGHT ? 10 : id == ID_SELECT_UNDERLINE ? 11 : id == ID_SELECT_STRIKEOUT ? 13 : 0;
  if (id == ID_EDIT_COPY) {
    // Copy goes through the view window's command handling.
    if (window != nullptr) window->SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
  } else if (id == ID_EDIT_SELECT_ALL) {
    IQndCore_TextPage* text = LoadedTextPage(page);
    // A page with no characters gives the range 0..-1.
    int n = text ? text->CountChars() : 0;
    m_nAnchor = 0;
    m_nEnd = n - 1;
    page->SetTextSelection(0, n - 1, 1);
  } else if (id == ID_SELECT_DESELECT_ALL) {
    m_nAnchor = m_nEnd = -1;
    page->SetTextSelection(-1, -1, 1);
  } else if (type != 0) {
    // The markup is built from the current page selection, which is cleared afterwards.
    CreateMarkupFromSelection(m_pHost, page, page, type);
    m_nAnchor = m_nEnd = -1;
    page->SetTextSelection(-1, -1, 1);
    view->Invalidate();
  }
  return -1;
}

// Only hides the selection bar; the event itself is reported with 0.
int CSelectTextTool::OnMouseWheel(IQndEdt_ViewPage* page, UINT, short, const POINT*) {
  if (IQndEdt_ViewHost* view = page ? page->GetViewHost() : nullptr) view->HideSelectionBar();
  return 0;
}

int CSelectTextTool::Copy(IQndEdt_ViewPage* page) {
  IQndCore_TextPage* text = LoadedTextPage(page);
  if (text == nullptr) return 0;
  int first = -1, last = -1;
  page->GetTextSelection(&first, &last);
  // An empty range text, or a view with no host, copies nothing; the call still returns 1 whenever
  // the text page exists.
  if (first >= 0 && last >= 0) {
    const wchar_t* range = text->GetRangeText(first, last);
    IQndEdt_ViewHost* view = page->GetViewHost();
    if (range != nullptr && *range && view != nullptr) view->CopyTextToClipboard(range);
  }
  return 1;
}

int CSelectTextTool::ExecuteCommand(IQndEdt_ViewPage* page, UINT command) {
  IQndCore_TextPage* text = LoadedTextPage(page);
  if (text == nullptr) return 0;
  int first = -1, last = -1;
  page->GetTextSelection(&first, &last);
  IQndEdt_ViewHost* view = page->GetViewHost();
  // A selection of a single index (first == last) counts as none. Every path returns 0.
  if (first == -1 || last == -1 || first == last || view == nullptr) return 0;
  // This command sends the untrimmed range text to the translation panel.
  if (command == 32929) {
    const wchar_t* range = text->GetRangeText(first, last);
    view->ShowRightPanelPage(1, 6);
    view->TranslateText(page, range ? range : L"");
    view->HideSelectionBar();
  } else if (command == 32930) {
    // This command shows or hides the popup depending on flag value 2 of the host.
    if (m_pHost != nullptr && (m_pHost->GetTranslateFlags() & 2)) {
      view->ShowTranslatePopup(page);
    } else {
      view->HideTranslatePopup();
    }
    view->HideSelectionBar();
  } else if (command == 0) {
    view->HideSelectionBar();
  }
  return 0;
}

CSelectTextModule::CSelectTextModule() = default;

// The tool created in Init is shut down and deleted here; the host only received a pointer to it.
CSelectTextModule::~CSelectTextModule() {
  if (m_pTool != nullptr) {
    m_pTool->Shutdown();
    delete m_pTool;
    m_pTool = nullptr;
  }
}

const char* CSelectTextModule::GetName() { return "SelectText"; }
void CSelectTextModule::SetHost(IQndEdt_AppServices* host) { m_pHost = host; }
void CSelectTextModule::Release() { delete this; }

// SetHost must have set a non-null host first; CreateSelectTextModule does this.
int CSelectTextModule::Init() {
  m_pTool = new CSelectTextTool;
  m_pTool->SetHost(m_pHost);
  m_pHost->AddTool(m_pTool);
  return 1;
}

// hInstance is ignored.
IQndEdt_Module* CreateSelectTextModule(void*, IQndEdt_AppServices* host) {
  CSelectTextModule* module = new CSelectTextModule;
  module->SetHost(host);
  return module;
}
