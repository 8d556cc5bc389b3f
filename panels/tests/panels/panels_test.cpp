// The navigation panel in a started application: thumbnails drawn as pdftoppm draws the pages, annotations included;
// selecting thumbnails with Ctrl and the rubber band, dragging a page to a new place and the page
// commands, with the saved file's pages as qpdf reads them; the bookmarks pane loading the outline
// as qpdf lists it, going to a bookmark's page on a click, and adding, renaming, moving and
// deleting bookmarks, saved and read back with qpdf. Screenshots of every pane under screenshots/.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/LanguageService.h"
#include "app/QuandorApp.h"
#include "app/ShowView.h"
#include "app/tests/support/AppTestSupport.h"
#include "classlib/CFrameWnd.h"
#include "document/PDFView.h"
#include "document/QuandorDoc.h"
#include "document/QuandorView.h"
#include "document/UndoManager.h"
#include "document/ViewPage.h"
#include "document/tests/support/DocTestSupport.h"
#include "document/tests/support/ViewTestSupport.h"
#include "pages/SplitPdf.h"
#include "panels/FindResultView.h"
#include "panels/LayerView.h"
#include "panels/NavCatalogView.h"
#include "panels/NavPageThumbnView.h"
#include "panels/NavPanelView.h"
#include "panels/RightPanelView.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

namespace {

CQuandorApp g_app;

using namespace viewtest;

std::string Data(const std::string& name) { return tolmark::test::DataPath("panels_panels", name); }
std::string Out(const std::string& name) { return Data("out-" + name); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The outline of a file as qpdf --json lists it (pdf_outline.py), as "title -> page" lines indented
// by level ("-" for a bookmark that leads to no page).
std::vector<std::string> OutlineOf(const std::string& path) {
  std::string script = tolmark::test::SourcePath("testing/pdf_outline.py");
  std::vector<std::string> lines;
  for (const std::string& line : Lines(doctest::RunHostShell(std::string(doctest::kHostPython) + " " + doctest::Quote(doctest::PosixPath(script)) +
                                                             " " + doctest::Quote(doctest::PosixPath(path)))
                                           .output)) {
    size_t a = line.find('|'), b = line.find('|', a + 1);
    std::string page = line.substr(a + 1, b - a - 1);
    lines.push_back(line.substr(0, a) + " -> " + (page == "0" ? "-" : page));
  }
  return lines;
}

// The first field (the text) and the rotation of every page of a file, as qpdf and pdftotext read them.
std::vector<std::string> PagesOf(const std::string& path) {
  std::vector<std::string> out;
  for (const std::string& line : doctest::PageLines(path)) {
    size_t a = line.find(" | "), b = line.find(" | ", a + 3);
    std::string text = line.substr(0, a);
    size_t second = text.find(' ', text.find(' ') + 1);
    out.push_back(text.substr(0, std::min(second, text.size())) + " @" + line.substr(a + 3, b - a - 3));
  }
  return out;
}

LPARAM At(CPoint p) { return MAKELPARAM(p.x, p.y); }

// Drives the modal dialogs a command opens: on a timer, each step in turn acts on the dialog box
// that is up (a step waits until one is).
std::vector<std::function<void(HWND)>> s_steps;
size_t s_step = 0;
HWND s_lastDialog = nullptr;

void CALLBACK RunDialogStep(HWND, UINT, UINT_PTR, DWORD) {
  HWND dialog = ::FindWindowW(L"#32770", nullptr);
  if (dialog == nullptr || dialog == s_lastDialog || s_step >= s_steps.size()) return;
  s_lastDialog = dialog;
  s_steps[s_step++](dialog);
}

void WithDialogs(std::vector<std::function<void(HWND)>> steps, const std::function<void()>& command) {
  s_steps = std::move(steps);
  s_step = 0;
  s_lastDialog = nullptr;
  UINT_PTR timer = ::SetTimer(nullptr, 0, 150, &RunDialogStep);
  command();
  ::KillTimer(nullptr, timer);
}

void Press(HWND dialog, int id) { ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

class Panels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool started = false;
    if (started) return;
    started = true;
    apptest::DeleteProfile();
    g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
    ASSERT_TRUE(g_app.InitInstance());
    g_app.m_pMainWnd->SetWindowPos(nullptr, 0, 0, 1100, 850, SWP_NOZORDER);
  }
  void TearDown() override { g_app.CloseAllDocuments(FALSE); }

  // Opens a fresh copy of the fixture, with the navigation panel expanded on the given pane.
  CQuandorDoc* Open(const std::string& copy, UINT pane, const std::string& fixture = "book.pdf") {
    CopyFileW(doctest::Wide(Data(fixture)).c_str(), doctest::Wide(Out(copy)).c_str(), FALSE);
    doc_ = static_cast<CQuandorDoc*>(g_app.OpenDocumentFile(doctest::Wide(Out(copy)).c_str()));
    if (doc_ == nullptr) return nullptr;
    view_ = doc_->GetPDFView();
    CQndEdt_ShowView* show = doc_->GetQuandorView()->GetShowView();
    nav_ = show->GetNavPanel();
    show->ExpandNavPanel(1);
    nav_->SendMessage(WM_COMMAND, pane, 0);
    Settle();
    return doc_;
  }
  // Waits until the view has rendered (as long as a busy machine needs), then pumps a little more.
  void Settle(int ms = 400) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < 60000;) {
      apptest::Pump(20);
      if (view_ == nullptr || !view_->IsRendering()) break;
    }
    apptest::Pump(ms);
  }
  std::string Save(const std::string& name) {
    std::string path = Out(name);
    DeleteFileW(doctest::Wide(path).c_str());
    IQndCore_Creator* creator = DERIR_NewCreator();
    creator->Attach(doc_->GetCoreDocument(), 0);
    EXPECT_EQ(creator->SaveAs(doctest::Wide(path).c_str(), nullptr, nullptr), 1);
    creator->Release();
    return path;
  }

  CQuandorDoc* doc_ = nullptr;
  CQndEdt_PDFView* view_ = nullptr;
  CQndEdt_NavPanelView* nav_ = nullptr;
};

// ---- thumbnails ----------------------------------------------------------------------------------------

class Thumbnails : public Panels {
 protected:
  CQndEdt_NavPageThumbnView* Pane() { return nav_->GetThumbnailPane(); }
  CPoint Centre(int page) { return Pane()->GetItem(page)->GetRect(FALSE).CenterPoint(); }
  void Click(int page, WPARAM keys = 0) {
    Pane()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, At(Centre(page)));
    Pane()->SendMessage(WM_LBUTTONUP, keys, At(Centre(page)));
    Settle(50);
  }
  void Drag(CPoint from, CPoint to) {
    Pane()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(from));
    for (int k = 1; k <= 4; ++k) {
      CPoint p(from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4);
      Pane()->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(p));
    }
    Pane()->SendMessage(WM_LBUTTONUP, 0, At(to));
    Settle(50);
  }
  std::vector<int> Selection() {
    std::vector<int> s;
    for (int k = 0; k < Pane()->GetSelection().GetSize(); ++k) s.push_back(Pane()->GetSelection()[k]);
    std::sort(s.begin(), s.end());
    return s;
  }
};

TEST_F(Thumbnails, EveryShownThumbnailLooksAsPdftoppmDrawsThePage) {
  ASSERT_NE(Open("thumbs.pdf", ID_NAV_PAGES), nullptr);
  CQndEdt_NavPageThumbnView* pane = Pane();
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(pane->IsWindowVisible());
  ASSERT_EQ(pane->GetItemCount(), 6);
  CRect client;
  pane->GetClientRect(&client);
  int compared = 0;
  bool sawAnnotated = false;  // page 2 carries an annotation, drawn over the page's picture
  for (int page = 0; page < 6; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    CRect image = pane->GetItem(page)->GetRect(FALSE), shown;
    if (!shown.IntersectRect(image, client) || shown != image) continue;  // only whole thumbnails
    Shot reference;
    ASSERT_TRUE(Pdftoppm(Data("book.pdf"), page + 1, image.Width(), image.Height(), &reference));
    // The frame drawn round the page image is the pane's own, not the page's.
    reference = Crop(reference, CRect(1, 1, image.Width() - 1, image.Height() - 1));
    image.DeflateRect(1, 1);
    // Thumbnails render while the document view rests: on a busy machine that may take a while.
    Difference d;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 30000;) {
      pane->Invalidate(FALSE);
      pane->UpdateWindow();
      HDC dc = ::GetDC(pane->m_hWnd);
      Shot ours = Grab(dc, image);
      ::ReleaseDC(pane->m_hWnd, dc);
      d = Compare(ours, reference, 4);
      if (d.WithinBounds()) break;
      Settle(150);
    }
    EXPECT_TRUE(d.WithinBounds()) << "worst block " << d.worst << " at " << d.worstX << "," << d.worstY;
    if (!d.WithinBounds()) {
      HDC dc = ::GetDC(pane->m_hWnd);
      Shot ours = Grab(dc, image);
      ::ReleaseDC(pane->m_hWnd, dc);
      for (int k = 0; k < 2; ++k) {
        const Shot& p = k ? reference : ours;
        std::string name = "panels-thumbnail-" + std::to_string(page + 1) + (k ? "-ref.ppm" : "-ours.ppm");
        FILE* f = fopen((tolmark::test::ScreenshotFolder() + "\\" + name).c_str(), "wb");
        if (!f) continue;
        fprintf(f, "P6 %d %d 255\n", p.width, p.height);
        fwrite(p.rgb.data(), 1, p.rgb.size(), f);
        fclose(f);
      }
    }
    ++compared;
    if (page == 1) sawAnnotated = true;
  }
  EXPECT_GE(compared, 2);
  EXPECT_TRUE(sawAnnotated) << "page 2, with its frame annotation, was not shown whole";
  doctest::SaveScreenshot(doc_->GetPDFView()->GetParentFrame()->m_hWnd, "panels-thumbnails");
}

TEST_F(Thumbnails, CtrlAndRubberBandSelectAndADragMovesThePage) {
  ASSERT_NE(Open("select.pdf", ID_NAV_PAGES), nullptr);
  // A plain click goes to the page and selects nothing; Ctrl adds pages.
  Click(2);
  EXPECT_EQ(view_->GetCurrentPageIndex(), 2);
  EXPECT_TRUE(Selection().empty());
  Click(0, MK_CONTROL);
  Click(3, MK_CONTROL);
  EXPECT_EQ(Selection(), (std::vector<int>{0, 3}));
  Pane()->BuildPageRangeText();
  EXPECT_EQ(CString(Pane()->GetRangeText()), CString(L"1,4,"));
  // The rubber band from the empty space right of the last thumbnail selects what it touches.
  CRect client, first = Pane()->GetItem(0)->GetRect(FALSE);
  Pane()->GetClientRect(&client);
  CPoint empty(client.right - 2, first.top - 6);
  Drag(empty, first.CenterPoint());
  EXPECT_EQ(Selection(), (std::vector<int>{0, 1}));
  doctest::SaveScreenshot(view_->GetParentFrame()->m_hWnd, "panels-thumbnails-selected");
  // Page 1 dragged onto the right half of page 3 lands after it.
  Click(4);
  CRect third = Pane()->GetItem(2)->GetRect(TRUE);
  Drag(Centre(0), CPoint(third.right - 3, third.CenterPoint().y));
  EXPECT_EQ(PagesOf(Save("dragged.pdf")), (std::vector<std::string>{"Page 2 @0", "Page 3 @0", "Page 1 @0", "Page 4 @0",
                                                                     "Page 5 @0", "Page 6 @0"}));
  EXPECT_EQ(doc_->IsModified(), 1);
}

TEST_F(Thumbnails, PageCommandsAndUndoLeaveTheFileQpdfReads) {
  ASSERT_NE(Open("commands.pdf", ID_NAV_PAGES), nullptr);
  auto command = [&](UINT id) {
    Pane()->SendMessage(WM_COMMAND, id, 0);
    Settle(50);
  };
  // Rotate pages 2 and 5 (a right turn), then delete page 1 (the current page: nothing selected).
  Click(1);
  Click(1, MK_CONTROL);
  Click(4, MK_CONTROL);
  command(ID_THUMB_ROTATE);
  std::vector<std::string> rotated = {"Page 1 @0", "Page 2 @270", "Page 3 @0", "Page 4 @0", "Page 5 @270", "Page 6 @0"};
  EXPECT_EQ(PagesOf(Save("rotated.pdf")), rotated);
  Click(0);
  command(ID_THUMB_DELETE);
  EXPECT_EQ(Pane()->GetItemCount(), 5);
  EXPECT_EQ(PagesOf(Save("deleted.pdf")),
            (std::vector<std::string>{"Page 2 @270", "Page 3 @0", "Page 4 @0", "Page 5 @270", "Page 6 @0"}));
  command(ID_EDIT_UNDO);
  EXPECT_EQ(PagesOf(Save("undone.pdf")), rotated);
  EXPECT_EQ(Pane()->GetItemCount(), 6);
  // Zoom steps change the thumbnail size and stop at the ends of the table.
  int zoom = Pane()->GetZoomIndex();
  command(ID_THUMB_ENLARGE);
  EXPECT_EQ(Pane()->GetZoomIndex(), zoom + 1);
  for (int k = 0; k < 12; ++k) command(ID_THUMB_REDUCE);
  EXPECT_EQ(Pane()->GetZoomIndex(), 0);
  doctest::SaveScreenshot(view_->GetParentFrame()->m_hWnd, "panels-thumbnails-smallest");
}

TEST_F(Panels, TheLayersPaneShowsItsEmptyStateWhateverTheDocument) {
  ASSERT_NE(Open("layers.pdf", ID_NAV_LAYERS), nullptr);
  CQndEdt_LayerView* pane = nav_->GetLayerPane();
  ASSERT_NE(pane, nullptr);
  EXPECT_TRUE(pane->IsWindowVisible());
  EXPECT_FALSE(nav_->GetThumbnailPane()->IsWindowVisible());
  pane->Invalidate(FALSE);
  pane->UpdateWindow();
  // The text sits in grey on white near the top of the pane.
  CRect client;
  pane->GetClientRect(&client);
  HDC dc = ::GetDC(pane->m_hWnd);
  Shot shot = Grab(dc, CRect(0, 0, client.Width(), std::min<int>(client.Height(), 400)));
  ::ReleaseDC(pane->m_hWnd, dc);
  int grey = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const uint8_t* p = shot.At(x, y);
      if (p[0] < 140 && p[0] == p[1] && p[1] == p[2]) ++grey;
    }
  EXPECT_GT(grey, 20);
  doctest::SaveScreenshot(view_->GetParentFrame()->m_hWnd, "panels-layers");
}

TEST_F(Thumbnails, InsertAndExtractGoThroughTheirDialogsAndABadRangeIsRefused) {
  ASSERT_NE(Open("dialogs.pdf", ID_NAV_PAGES), nullptr);
  auto command = [&](UINT id) {
    Pane()->SendMessage(WM_COMMAND, id, 0);
    Settle(50);
  };
  // Two blank pages before page 2, the current page.
  Click(1);
  WithDialogs({[](HWND d) {
                 ::SetDlgItemTextW(d, IDC_PAGES_EDIT1, L"2");
                 Press(d, IDOK);
               }},
              [&] { command(ID_THUMB_BLANK_PAGE); });
  EXPECT_EQ(PagesOf(Save("blank.pdf")), (std::vector<std::string>{"Page 1 @0", " @0", " @0", "Page 2 @0", "Page 3 @0",
                                                                   "Page 4 @0", "Page 5 @0", "Page 6 @0"}));
  // A range that does not parse is refused with its message, and nothing opens.
  int documents = g_app.GetOpenDocumentCount();
  std::wstring refusal;
  WithDialogs({[](HWND d) {
                 ::SetDlgItemTextW(d, IDC_PAGES_RANGE, L"3-x,");
                 Press(d, IDOK);
               },
               [&](HWND box) {
                 refusal = doctest::DialogTexts(box);
                 Press(box, IDOK);
               }},
              [&] { command(ID_THUMB_EXTRACT); });
  EXPECT_NE(refusal.find(std::wstring(GetLangString("Quandor", IDS_PAGES_BAD_RANGE))), std::wstring::npos);
  EXPECT_EQ(g_app.GetOpenDocumentCount(), documents);
  // Pages 4 to 5 extracted open as a new document.
  WithDialogs({[](HWND d) {
                 ::SetDlgItemTextW(d, IDC_PAGES_RANGE, L"4-5");
                 Press(d, IDOK);
               }},
              [&] { command(ID_THUMB_EXTRACT); });
  ASSERT_EQ(g_app.GetOpenDocumentCount(), documents + 1);
  IQndEdt_Document* extracted = g_app.GetActiveDocument();
  ASSERT_NE(extracted, nullptr);
  ASSERT_NE(extracted, static_cast<IQndEdt_Document*>(doc_));
  std::string path = Out("extracted.pdf");
  IQndCore_Creator* creator = DERIR_NewCreator();
  creator->Attach(extracted->GetCoreDocument(), 0);
  EXPECT_EQ(creator->SaveAs(doctest::Wide(path).c_str(), nullptr, nullptr), 1);
  creator->Release();
  EXPECT_EQ(PagesOf(path), (std::vector<std::string>{"Page 2 @0", "Page 3 @0"}));
}

TEST_F(Thumbnails, ShiftSelectsARunInThePageOrganiserAndItsCommandsTakeIt) {
  ASSERT_NE(Open("organiser.pdf", ID_NAV_PAGES), nullptr);
  CQuandorView* mdi = doc_->GetQuandorView();
  mdi->ShowPageOrganizer();
  Settle(200);
  CQndEdt_NavPageThumbnView* organiser = mdi->GetPageOrganizer();
  ASSERT_NE(organiser, nullptr);
  ASSERT_TRUE(organiser->IsWindowVisible());
  auto click = [&](int page, WPARAM keys) {
    CPoint at = organiser->GetItem(page)->GetRect(FALSE).CenterPoint();
    organiser->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, At(at));
    organiser->SendMessage(WM_LBUTTONUP, keys, At(at));
    Settle(50);
  };
  click(1, 0);
  click(3, MK_SHIFT);
  std::vector<int> selected;
  for (int k = 0; k < organiser->GetSelection().GetSize(); ++k) selected.push_back(organiser->GetSelection()[k]);
  std::sort(selected.begin(), selected.end());
  EXPECT_EQ(selected, (std::vector<int>{1, 2, 3}));
  doctest::SaveScreenshot(mdi->GetParentFrame()->m_hWnd, "panels-organiser-selected");
  mdi->SendMessage(WM_COMMAND, ID_ORGANIZE_ROTATE_RIGHT, 0);
  Settle(50);
  EXPECT_EQ(PagesOf(Save("organised.pdf")), (std::vector<std::string>{"Page 1 @0", "Page 2 @90", "Page 3 @90",
                                                                       "Page 4 @90", "Page 5 @0", "Page 6 @0"}));
  mdi->HidePageOrganizer();
}

// ---- bookmarks -----------------------------------------------------------------------------------------

std::vector<UINT>* s_seen;

void CALLBACK ReadAndCloseMenu(HWND, UINT, UINT_PTR, DWORD) {
  HWND menu = ::FindWindowW(L"#32768", nullptr);
  if (menu == nullptr) return;
  HMENU h = reinterpret_cast<HMENU>(::SendMessageW(menu, MN_GETHMENU, 0, 0));
  for (int k = 0; h != nullptr && k < ::GetMenuItemCount(h); ++k) s_seen->push_back(::GetMenuItemID(h, k));
  ::EndMenu();
}

class Bookmarks : public Panels {
 protected:
  CBookmarkTreeCtrl& Tree() { return nav_->GetBookmarkPane()->GetTreeCtrl(); }
  // The tree, depth first, as "title -> page" lines indented by level (every item expanded).
  std::vector<std::string> Shown() {
    std::vector<std::string> lines;
    std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM item, int depth) {
      for (; item != nullptr; item = Tree().GetNextSiblingItem(item)) {
        int page = -1;
        IQndCore_Bookmark* b = Tree().BookmarkOf(item);
        std::string where = b && b->GetDestPageIndex(&page, doc_->GetCoreDocument()) ? std::to_string(page + 1) : "-";
        lines.push_back(std::string(2 * depth, ' ') + doctest::Narrow(std::wstring(Tree().GetItemText(item))) +
                        " -> " + where);
        Tree().Expand(item, TVE_EXPAND);
        walk(Tree().GetChildItem(item), depth + 1);
      }
    };
    walk(Tree().GetRootItem(), 0);
    return lines;
  }
  HTREEITEM Find(const wchar_t* title) {
    std::function<HTREEITEM(HTREEITEM)> look = [&](HTREEITEM item) -> HTREEITEM {
      for (; item != nullptr; item = Tree().GetNextSiblingItem(item)) {
        if (Tree().GetItemText(item) == title) return item;
        if (HTREEITEM found = look(Tree().GetChildItem(item))) return found;
      }
      return nullptr;
    };
    return look(Tree().GetRootItem());
  }
  CPoint TextCentre(HTREEITEM item) {
    CRect r;
    Tree().GetItemRect(item, &r, TRUE);
    return r.CenterPoint();
  }
  // A right-click at point: the menu that opens is read and closed; its entries' ids come back.
  std::vector<UINT> RightClick(CPoint point) {
    std::vector<UINT> ids;
    s_seen = &ids;
    UINT_PTR timer = ::SetTimer(nullptr, 0, 100, &ReadAndCloseMenu);
    Tree().SendMessage(WM_RBUTTONUP, 0, At(point));
    ::KillTimer(nullptr, timer);
    return ids;
  }
};

TEST_F(Bookmarks, TheTreeShowsTheOutlineAsQpdfListsItAndAClickGoesToTheBookmarksPage) {
  ASSERT_NE(Open("outline.pdf", ID_NAV_CATALOG), nullptr);
  ASSERT_TRUE(nav_->GetBookmarkPane()->IsWindowVisible());
  EXPECT_EQ(Shown(), OutlineOf(Data("book.pdf")));
  doctest::SaveScreenshot(view_->GetParentFrame()->m_hWnd, "panels-bookmarks");
  // Press and release on one bookmark: the view goes to its page. Press on one, release on another: nothing.
  HTREEITEM a2 = Find(L"A.2"), b = Find(L"Chapter B");
  ASSERT_NE(a2, nullptr);
  QndCore_Destination dest;
  ASSERT_TRUE(Tree().BookmarkOf(a2)->GetDestination(&dest, doc_->GetCoreDocument()));
  EXPECT_EQ(dest.page, 3);
  Tree().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(TextCentre(a2)));
  EXPECT_EQ(Tree().GetPressedItem(), a2);
  Tree().SendMessage(WM_LBUTTONUP, 0, At(TextCentre(a2)));
  Settle(100);
  EXPECT_EQ(view_->GetCurrentPageIndex(), 3);
  Tree().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(TextCentre(b)));
  Tree().SendMessage(WM_LBUTTONUP, 0, At(TextCentre(a2)));
  Settle(100);
  EXPECT_EQ(view_->GetCurrentPageIndex(), 3);
  Tree().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(TextCentre(b)));
  Tree().SendMessage(WM_LBUTTONUP, 0, At(TextCentre(b)));
  Settle(100);
  EXPECT_EQ(view_->GetCurrentPageIndex(), 5);
}

TEST_F(Bookmarks, AddRenameMoveAndDeleteReachTheSavedOutline) {
  ASSERT_NE(Open("edit.pdf", ID_NAV_CATALOG), nullptr);
  Shown();  // expands every item
  // Empty space: the menu has no "Delete"; an item: it has.
  CRect client;
  Tree().GetClientRect(&client);
  std::vector<UINT> onEmpty = RightClick(CPoint(20, client.bottom - 5));
  EXPECT_EQ(onEmpty, (std::vector<UINT>{ID_BOOKMARK_RENAME, ID_BOOKMARK_ADD, ID_BOOKMARK_ADD_CHILD, ID_BOOKMARK_SET_DEST}));
  // Add item there: a new top-level bookmark at the end, to the current view's page, renamed in place.
  view_->GoToPage(2, 1);
  Settle(100);
  Tree().SendMessage(WM_COMMAND, ID_BOOKMARK_ADD, 0);
  HWND edit = reinterpret_cast<HWND>(Tree().SendMessage(TVM_GETEDITCONTROL));
  ASSERT_NE(edit, nullptr);
  ::SetWindowTextW(edit, L"Appendix");
  Tree().SendMessage(TVM_ENDEDITLABELNOW, FALSE, 0);
  Settle(50);
  // Rename "A.1" to "First"; a rename to nothing keeps the title.
  std::vector<UINT> onItem = RightClick(TextCentre(Find(L"A.1")));
  EXPECT_EQ(onItem.size(), 5u);
  Tree().SendMessage(WM_COMMAND, ID_BOOKMARK_RENAME, 0);
  edit = reinterpret_cast<HWND>(Tree().SendMessage(TVM_GETEDITCONTROL));
  ASSERT_NE(edit, nullptr);
  ::SetWindowTextW(edit, L"First");
  Tree().SendMessage(TVM_ENDEDITLABELNOW, FALSE, 0);
  RightClick(TextCentre(Find(L"Intro")));
  Tree().SendMessage(WM_COMMAND, ID_BOOKMARK_RENAME, 0);
  edit = reinterpret_cast<HWND>(Tree().SendMessage(TVM_GETEDITCONTROL));
  ASSERT_NE(edit, nullptr);
  ::SetWindowTextW(edit, L"");
  Tree().SendMessage(TVM_ENDEDITLABELNOW, FALSE, 0);
  // Delete "Chapter B"; move "Intro" after "A.2" (the drop's effect).
  RightClick(TextCentre(Find(L"Chapter B")));
  Tree().SendMessage(WM_COMMAND, ID_BOOKMARK_DELETE, 0);
  HTREEITEM a2 = Find(L"A.2");
  Tree().MoveItem(Find(L"Intro"), Tree().GetParentItem(a2), a2);
  // Moving a bookmark under itself changes nothing.
  HTREEITEM chapter = Find(L"Chapter A");
  Tree().MoveItem(chapter, Find(L"First"), nullptr);
  Settle(50);
  std::vector<std::string> expected = {"Chapter A -> 2", "  First -> 3", "  A.2 -> 4", "    A.2.i -> 5",
                                       "  Intro -> 1",   "Appendix -> 3"};
  EXPECT_EQ(Shown(), expected);
  EXPECT_EQ(doc_->IsModified(), 1);
  EXPECT_EQ(OutlineOf(Save("edited.pdf")), expected);
  doctest::SaveScreenshot(view_->GetParentFrame()->m_hWnd, "panels-bookmarks-edited");
}

// ---- find results --------------------------------------------------------------------------------------

// How often pdftotext's text of each page holds the word, whatever the letter case.
std::vector<int> PdftotextCounts(const std::string& path, int pages, const std::string& word) {
  std::vector<int> counts;
  for (int p = 1; p <= pages; ++p) {
    std::string cmd = "pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) + " " +
                      doctest::Quote(doctest::PosixPath(path)) + " - | " + doctest::kHostPython + " -c \"import sys;print(sys.stdin.read().lower().count('" +
                      word + "'))\"";
    counts.push_back(std::atoi(doctest::RunHostShell(cmd).output.c_str()));
  }
  return counts;
}

TEST_F(Panels, FindFindsWhatPdftotextHoldsAndAClickShowsTheMatch) {
  ASSERT_NE(Open("find.pdf", ID_NAV_PAGES, "find.pdf"), nullptr);
  CQndEdt_RightPanelView* panel = doc_->GetQuandorView()->GetShowView()->GetRightPanel();
  ASSERT_NE(panel, nullptr);
  CQndEdt_FindResultView* find = panel->GetFindResultView();
  ASSERT_NE(find, nullptr);
  // A search started while another runs replaces it: only the second one's results stay.
  panel->StartFind(L"plain");
  panel->StartFind(L"  needle ");
  for (DWORD start = GetTickCount(); find->IsSearching() && GetTickCount() - start < 60000;) apptest::Pump(20);
  ASSERT_FALSE(find->IsSearching()) << "the search did not end";
  Settle(200);
  EXPECT_TRUE(panel->IsWindowVisible());
  EXPECT_TRUE(panel->IsExpanded());
  EXPECT_TRUE(find->IsWindowVisible());
  std::vector<int> ours(4, 0);
  int previousPage = 0;
  for (CFindResultItem* r : find->GetResults()) {
    ASSERT_GE(r->page, previousPage);  // page order
    previousPage = r->page;
    ++ours[r->page];
    EXPECT_GE(r->rect.Height(), CQndEdt_FindResultView::kMinBoxHeight);
    EXPECT_FALSE(r->rects.empty());
    // The snippet starts at the match and marks it.
    CString head = r->snippet.Left(6);
    EXPECT_EQ(head.MakeLower(), CString(L"needle"));
    ASSERT_FALSE(r->lines.empty());
    ASSERT_FALSE(r->lines[0].ranges.empty());
    EXPECT_EQ(r->lines[0].ranges[0].first, 0);
    EXPECT_EQ(r->lines[0].ranges[0].last, 5);
  }
  EXPECT_EQ(ours, PdftotextCounts(Data("find.pdf"), 4, "needle"));
  doctest::SaveScreenshot(view_->GetParentFrame()->m_hWnd, "panels-find-results");
  // A click on the last result (page 4) goes there and marks the match's rectangle.
  ASSERT_FALSE(find->GetResults().empty());
  CFindResultItem* last = find->GetResults().back();
  find->SendMessage(WM_VSCROLL, SB_THUMBPOSITION | (last->rect.top << 16), 0);
  int scroll = ::GetScrollPos(find->m_hWnd, SB_VERT);
  CPoint at = last->rect.CenterPoint() - CPoint(0, scroll);
  find->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(at));
  find->SendMessage(WM_LBUTTONUP, 0, At(at));
  Settle(100);
  EXPECT_EQ(view_->GetCurrentPageIndex(), last->page);
  CQndEdt_ViewPage* page = view_->GetViewPage(last->page);
  ASSERT_NE(page, nullptr);
  CFloatRect hit = page->GetSearchHit();
  EXPECT_FLOAT_EQ(hit.left, last->rects[0].left);
  EXPECT_FLOAT_EQ(hit.top, last->rects[0].top);
  RECT shown, client;
  page->PageToDeviceRect(hit, &shown);
  view_->GetClientRect(&client);
  EXPECT_TRUE(shown.left >= client.left && shown.right <= client.right && shown.top >= client.top &&
              shown.bottom <= client.bottom);
  doctest::SaveScreenshot(view_->GetParentFrame()->m_hWnd, "panels-find-shown");
  // Collapsing narrows the panel to its strip; showing another child stops the search and empties the list.
  panel->SendMessage(WM_COMMAND, ID_PANEL_EXPAND, 0);
  EXPECT_FALSE(panel->IsExpanded());
  CRect strip;
  panel->GetClientRect(&strip);
  EXPECT_LE(strip.Width(), 48);
  panel->ShowPanel(0);
  EXPECT_TRUE(find->GetResults().empty());
  EXPECT_FALSE(find->IsWindowVisible());
  // The document window hides the panel: the page view reaches the window's right edge at once.
  CQndEdt_ShowView* show = doc_->GetQuandorView()->GetShowView();
  show->ShowRightPanel(0, 0);
  CRect window, pageView;
  show->GetClientRect(&window);
  view_->GetWindowRect(&pageView);
  show->ScreenToClient(&pageView);
  EXPECT_FALSE(panel->IsWindowVisible());
  EXPECT_EQ(pageView.right, window.right);
  // Shown again for the find results it comes back expanded, the page view ending at its left edge.
  show->ShowRightPanel(1, 4);
  CRect right;
  panel->GetWindowRect(&right);
  show->ScreenToClient(&right);
  view_->GetWindowRect(&pageView);
  show->ScreenToClient(&pageView);
  EXPECT_EQ(right.Width(), CQndEdt_RightPanelView::kExpandedWidth);
  EXPECT_EQ(pageView.right, right.left - 1);
  EXPECT_TRUE(find->IsWindowVisible());
}

// ---- splitting into files ------------------------------------------------------------------------------

// The files of a folder, sorted.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE h = ::FindFirstFileA((folder + "\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (::FindNextFileA(h, &found));
  ::FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

std::string FreshFolder(const std::string& name) {
  std::string folder = Out(name);
  for (const std::string& f : FilesIn(folder)) ::DeleteFileA((folder + "\\" + f).c_str());
  ::CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

TEST_F(Panels, SplitPartsHoldTheirPagesAndBookmarkTitlesNameFilesInsideTheFolder) {
  std::string folder = FreshFolder("split-pages");
  SplitPdfByPageCount(doctest::Wide(Data("book.pdf")).c_str(), nullptr, 4, doctest::Wide(folder + "\\").c_str(), 1, 0,
                      L"Part", L"-", L"book", 0, nullptr);
  ASSERT_EQ(FilesIn(folder), (std::vector<std::string>{"book-Part 1.pdf", "book-Part 2.pdf"}));
  EXPECT_EQ(PagesOf(folder + "\\book-Part 1.pdf"), (std::vector<std::string>{"Page 1 @0", "Page 2 @0", "Page 3 @0", "Page 4 @0"}));
  EXPECT_EQ(PagesOf(folder + "\\book-Part 2.pdf"), (std::vector<std::string>{"Page 5 @0", "Page 6 @0"}));
  // Kept files: a second split does not overwrite, it takes the next free name.
  SplitPdfByPageCount(doctest::Wide(Data("book.pdf")).c_str(), nullptr, 4, doctest::Wide(folder + "\\").c_str(), 1, 0,
                      L"Part", L"-", L"book", 0, nullptr);
  EXPECT_EQ(FilesIn(folder).size(), 4u);

  // Titles that look like paths or devices stay plain names inside the folder.
  std::string inside = FreshFolder("split-evil");
  SplitPdfByTopBookmarks(doctest::Wide(Data("evil.pdf")).c_str(), nullptr, 0, doctest::Wide(inside + "\\").c_str(),
                         nullptr);
  std::vector<std::string> parts = FilesIn(inside);
  ASSERT_EQ(parts.size(), 3u);
  for (const std::string& f : parts) EXPECT_EQ(f.find_first_of("\\/:"), std::string::npos) << f;
  EXPECT_EQ(::GetFileAttributesA((Out("escape.pdf")).c_str()), INVALID_FILE_ATTRIBUTES);
  std::vector<std::string> pages;
  for (const std::string& f : parts)
    for (const std::string& p : PagesOf(inside + "\\" + f)) pages.push_back(p);
  std::sort(pages.begin(), pages.end());
  EXPECT_EQ(pages, (std::vector<std::string>{"Part 1 @0", "Part 2 @0", "Part 3 @0"}));
  EXPECT_EQ(SafeFileName(L"..\\..\\escape"), CString(L".._.._escape"));
  EXPECT_EQ(SafeFileName(L"con.txt"), CString(L"_con.txt"));
  EXPECT_EQ(SafeFileName(L" . "), CString(L"_"));
}

}  // namespace
