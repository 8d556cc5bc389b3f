// The annotation side of the panels in a started application, driven with real mouse and keyboard
// input (SendInput): the property pop-ups and their pages telling their owner what was chosen; the
// annotation list of a file written at test time (every kind, replies, links and pop-ups left out)
// grouped and ordered by page, a click showing the annotation in the view, deletion from the more
// menu reaching the saved file, the list following annotations drawn and undone in the view, and a
// file of thousands of annotations filled without holding up the window; the annotation property
// view changing colours and width with undo, checked in the saved keys and in pdftoppm's drawing.
// Screenshots of every pop-up page, the list full and empty and the property view per kind.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "annotations/tests/support/AnnotTestSupport.h"
#include "app/QuandorApp.h"
#include "app/ShowView.h"
#include "document/PDFView.h"
#include "document/QuandorDoc.h"
#include "document/QuandorView.h"
#include "document/UndoManager.h"
#include "document/ViewPage.h"
#include "document/tests/support/ViewTestSupport.h"
#include "panels/AnnotPropertyView.h"
#include "panels/NavAnnotListView.h"
#include "panels/NavPanelView.h"
#include "panels/PanelPictures.h"
#include "panels/PropertyPopupDlg.h"
#include "panels/PropertyWidgets.h"
#include "panels/RightPanelView.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "ui/SkinWidget.h"

namespace {

CQuandorApp g_app;

using namespace annottest;

std::string Data(const std::string& name) { return tolmark::test::DataPath("panels_annotpanel", name); }

void Shot(HWND window, const std::string& name) { tolmark::test::SaveScreenshot(window, name); }

// The screen point at the centre of a widget of a host window.
POINT CentreOf(CWnd* host, const CRect& rect) {
  POINT p = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  ::ClientToScreen(host->m_hWnd, &p);
  return p;
}

// What the pop-up's pages told their owner.
struct Recorder : IQndEdt_TextFormatPopupOwner, IQndEdt_AnnotPropertyPopupOwner {
  std::vector<std::string> calls;
  void SelectFontFace(int p) override { calls.push_back("face " + std::to_string(p)); }
  void SelectFontSize(int p) override { calls.push_back("size " + std::to_string(p)); }
  void SetAlignState(int a) override { calls.push_back("align " + std::to_string(a)); }
  void SetTextColor(COLORREF c) override { calls.push_back("text " + std::to_string(c)); }
  void SetStrokeColor(COLORREF c) override { calls.push_back("stroke " + std::to_string(c)); }
  void SetFillColor(COLORREF c) override { calls.push_back("fill " + std::to_string(c)); }
  void SetLineWidthIndex(int p) override { calls.push_back("width " + std::to_string(p)); }
};

// Runs a modal window: once its window is up, the step acts on it (from a timer of the modal loop);
// then the window gets two seconds to end by itself. Answers whether it did.
struct ModalRun {
  std::function<bool()> up;
  std::function<void()> step;
  std::function<void()> end;
  bool stepped = false, busy = false, endedByItself = true;
  DWORD done = 0;
};
ModalRun* s_run = nullptr;

void CALLBACK ModalTick(HWND, UINT, UINT_PTR, DWORD) {
  if (s_run == nullptr || s_run->busy || !s_run->up()) return;
  s_run->busy = true;
  if (!s_run->stepped) {
    s_run->stepped = true;
    Pump(100);
    s_run->step();
    s_run->done = GetTickCount();
  } else if (GetTickCount() - s_run->done > 2000) {
    s_run->endedByItself = false;
    s_run->end();
  }
  s_run->busy = false;
}

bool RunModal(ModalRun run, const std::function<void()>& open) {
  s_run = &run;
  UINT_PTR timer = ::SetTimer(nullptr, 0, 100, &ModalTick);
  open();
  ::KillTimer(nullptr, timer);
  s_run = nullptr;
  return run.stepped && run.endedByItself;
}

class AnnotPanel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool started = false;
    if (started) return;
    started = true;
    apptest::DeleteProfile();
    g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
    ASSERT_TRUE(g_app.InitInstance());
    g_app.m_pMainWnd->SetWindowPos(nullptr, 0, 0, 1400, 950, SWP_NOZORDER);
  }
  void TearDown() override {
    if (doc_ != nullptr) doc_->SetModified(0);
    g_app.CloseAllDocuments(FALSE);
    g_app.SetCurrentToolByName("Hand", 1);
    doc_ = nullptr;
    view_ = nullptr;
  }

  // Opens a fresh copy of a fixture with the annotation list shown (by a click on its button).
  CQuandorDoc* Open(const std::string& fixture, const std::string& copy) {
    path_ = Data("out-" + copy);
    DeleteFileA(path_.c_str());
    CopyFileA(Data(fixture).c_str(), path_.c_str(), FALSE);
    doc_ = static_cast<CQuandorDoc*>(g_app.OpenDocumentFile(doctest::Wide(path_).c_str()));
    if (doc_ == nullptr) return nullptr;
    view_ = doc_->GetPDFView();
    mdi_ = doc_->GetQuandorView();
    show_ = mdi_->GetShowView();
    nav_ = show_->GetNavPanel();
    show_->ExpandNavPanel(1);
    SetForegroundWindow(g_app.m_pMainWnd->m_hWnd);
    Settle();
    CSkinWidget* button = nav_->GetButtonGroup()->GetAt(2);
    Click(CentreOf(nav_, button->GetRect()));
    Settle();
    return doc_;
  }
  void Settle(int ms = 100) {
    for (int i = 0; i < 300; ++i) {
      Pump(20);
      if (view_ == nullptr || !view_->IsRendering()) break;
    }
    Pump(ms);
  }
  CQndEdt_NavAnnotListView* List() { return nav_->GetAnnotListPane(); }
  void WaitFilled() {
    for (int i = 0; i < 500 && List()->IsFilling(); ++i) Pump(20);
  }
  // The core types of the listed rows, page by page: "page: t t t".
  std::vector<std::string> Listed() {
    std::vector<std::string> lines;
    for (int g = 0; g < List()->GetGroupCount(); ++g) {
      CAnnotPageGroup* group = List()->GetGroup(g);
      std::string line = std::to_string(group->GetPage()) + ":";
      for (CAnnotListItem* item : group->m_items) line += " " + std::to_string(item->GetAnnot()->GetType());
      lines.push_back(line);
    }
    return lines;
  }
  std::map<std::string, std::string> SaveAndRead() {
    EXPECT_EQ(doc_->Save(), 1);
    std::map<std::string, std::string> facts = Facts(path_, true);
    EXPECT_EQ(facts.count("check"), 0u) << facts["check"];
    return facts;
  }
  // A row's screen centre after scrolling it into the pane.
  POINT RowPoint(CAnnotListItem* item, int dy = 0) {
    CRect client;
    List()->GetClientRect(&client);
    while (item->m_rect.bottom + List()->GetScrollOffset() > client.bottom) {
      int before = List()->GetScrollOffset();
      List()->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
      if (List()->GetScrollOffset() == before) break;
    }
    CRect r = item->m_rect;
    r.OffsetRect(0, List()->GetScrollOffset());
    POINT p = {r.left + 80, r.top + 60 + dy};
    ::ClientToScreen(List()->m_hWnd, &p);
    return p;
  }

  std::string path_;
  CQuandorDoc* doc_ = nullptr;
  CQndEdt_PDFView* view_ = nullptr;
  CQuandorView* mdi_ = nullptr;
  CQndEdt_ShowView* show_ = nullptr;
  CQndEdt_NavPanelView* nav_ = nullptr;
};

// ---- property pop-ups ---------------------------------------------------------------------------------

TEST(PropertyPopupPlacement, CentredOnTheAnchorAndPushedAsideOnlyByTheScreenEdges) {
  const CRect screen(0, 0, 1000, 800);
  struct Case {
    const char* what;
    CRect anchor;
    CRect expected;  // for a window of 300 x 160
  } cases[] = {
      {"middle of the screen: centred, covering the anchor", {490, 390, 510, 410}, {350, 320, 650, 480}},
      {"at the right edge: left of the button", {970, 390, 990, 410}, {670, 320, 970, 480}},
      {"at the bottom: above the button", {490, 770, 510, 790}, {350, 610, 650, 770}},
      {"at the top left corner: below and right of it", {5, 5, 25, 25}, {25, 25, 325, 185}},
  };
  for (const Case& c : cases) {
    CRect placed = CPropertyPopupDlg::Place(CRect(0, 0, 300, 160), c.anchor, screen);
    EXPECT_EQ(placed, c.expected) << c.what;
  }
}

TEST_F(AnnotPanel, EachPopupPageTellsItsOwnerAndClosesAsItShould) {
  CWnd* host = g_app.m_pMainWnd;
  // A button at the screen's right edge, as in a collapsed task panel.
  const int right = ::GetSystemMetrics(SM_CXSCREEN);
  const CRect anchor(right - 30, 300, right - 10, 320);
  struct Case {
    const char* shot;
    int kind;
    std::function<void(CPropertyPopupDlg&)> fill;
    std::function<void(CPropertyPopupDlg&)> check;  // before the action, on the open pop-up
    std::function<void(CPropertyPopupDlg&)> act;
    std::vector<std::string> calls;
    bool closes;
    bool annotOwner = false;
  };
  auto widgetPage = [](CPropertyPopupDlg& dlg) { return static_cast<CWidgetPopupPage*>(dlg.GetPage()); };
  auto clickWidget = [&](CPropertyPopupDlg& dlg, int index) {
    CWidgetPopupPage* page = widgetPage(dlg);
    Click(CentreOf(page, page->GetGroup()->GetAt(index)->GetRect()));
    Pump(100);
  };
  auto listPick = [](CPropertyPopupDlg& dlg) {
    CMyComboBox* combo = dlg.GetKind() == kPopupLineWidth ? &static_cast<CLineWidthPopupPage*>(dlg.GetPage())->GetCombo()
                                                          : &static_cast<CFontPopupPage*>(dlg.GetPage())->GetCombo();
    ::SetFocus(combo->m_hWnd);
    Tap(VK_DOWN);
    Pump(200);
  };
  const std::vector<Case> cases = {
      {"panels-popup-annot-fill-color", kPopupColor,
       [](CPropertyPopupDlg& d) { d.m_bFill = TRUE; },
       [&](CPropertyPopupDlg& d) {
         auto* drop = dynamic_cast<CColorDropButton*>(widgetPage(d)->GetGroup()->GetAt(0));
         ASSERT_NE(drop, nullptr) << "the first widget is the colour button";
         EXPECT_EQ(drop->GetColor(), 0u) << "showing black";
         EXPECT_EQ(widgetPage(d)->GetGroup()->GetAt(5)->GetId(), ID_ANNOT_COLOR5);
       },
       [&](CPropertyPopupDlg& d) {
         clickWidget(d, 2);  // the pop-up stays open for another choice
         clickWidget(d, 0);  // the colour button's disc: its colour unchanged
       },
       {"fill " + std::to_string(kPopupPalette[2]), "fill 0"}, false, true},
      {"panels-popup-text-color", kPopupColor, nullptr, nullptr, [&](CPropertyPopupDlg& d) { clickWidget(d, 4); },
       {"text " + std::to_string(kPopupPalette[4])}, false},
      {"panels-popup-line-width", kPopupLineWidth, [](CPropertyPopupDlg& d) { d.m_fLineWidth = 1.5f; },
       [](CPropertyPopupDlg& d) {
         EXPECT_EQ(static_cast<CLineWidthPopupPage*>(d.GetPage())->GetCombo().GetCurSel(), 0) << "1.5 selects \"1\"";
       },
       listPick, {"width 1"}, true, true},
      {"", kPopupLineWidth, [](CPropertyPopupDlg& d) { d.m_fLineWidth = 0.5f; },
       [](CPropertyPopupDlg& d) {
         CMyComboBox& combo = static_cast<CLineWidthPopupPage*>(d.GetPage())->GetCombo();
         EXPECT_EQ(combo.GetCurSel(), -1);
         EXPECT_EQ(std::wstring(combo.GetPlaceholderText()), L"0.50") << "two decimals";
       },
       listPick, {"width 0"}, true, true},
      {"panels-popup-font-size", kPopupFontSize, [](CPropertyPopupDlg& d) { d.m_nSizeIndex = 3; },
       [](CPropertyPopupDlg& d) { EXPECT_EQ(static_cast<CFontPopupPage*>(d.GetPage())->GetCombo().GetCurSel(), 3); },
       listPick, {"size 4"}, true},
      {"", kPopupFontSize, [](CPropertyPopupDlg& d) { d.m_sizeText = L"13"; },
       [](CPropertyPopupDlg& d) {
         CMyComboBox& combo = static_cast<CFontPopupPage*>(d.GetPage())->GetCombo();
         EXPECT_EQ(combo.GetCurSel(), -1);
         EXPECT_EQ(std::wstring(combo.GetPlaceholderText()), L"13");
       },
       [](CPropertyPopupDlg& d) {
         // Sent without pumping here: the pop-up's own loop must see the key.
         ::SetFocus(static_cast<CFontPopupPage*>(d.GetPage())->GetCombo().m_hWnd);
         INPUT keys[2] = {};
         keys[0].type = keys[1].type = INPUT_KEYBOARD;
         keys[0].ki.wVk = keys[1].ki.wVk = VK_ESCAPE;
         keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
         SendInput(2, keys, sizeof(INPUT));
       },
       {}, true},
      {"panels-popup-font-face", kPopupFontFace, [](CPropertyPopupDlg& d) { d.m_nFaceIndex = 0; }, nullptr, listPick,
       {"face 1"}, true},
      {"panels-popup-alignment", kPopupAlign, [](CPropertyPopupDlg& d) { d.m_nAlign = 2; },
       [&](CPropertyPopupDlg& d) { EXPECT_EQ(widgetPage(d)->GetChecked(), widgetPage(d)->GetGroup()->GetAt(2)); },
       [&](CPropertyPopupDlg& d) {
         clickWidget(d, 0);
         EXPECT_EQ(widgetPage(d)->GetChecked(), widgetPage(d)->GetGroup()->GetAt(0));
         Click(POINT{anchor.left - 600, anchor.top + 200});  // outside: closes
       },
       {"align 0"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shot) + " kind " + std::to_string(c.kind) + " " + std::to_string(c.calls.size()));
    Recorder owner;
    CPropertyPopupDlg dlg(host, anchor);
    dlg.SetKind(c.kind);
    if (c.annotOwner)
      dlg.SetOwner(static_cast<IQndEdt_AnnotPropertyPopupOwner*>(&owner));
    else
      dlg.SetOwner(static_cast<IQndEdt_TextFormatPopupOwner*>(&owner));
    if (c.fill) c.fill(dlg);
    ModalRun run;
    run.up = [&] { return dlg.m_hWnd != nullptr && dlg.IsWindowVisible() && dlg.GetPage() != nullptr; };
    run.step = [&] {
      CRect w;
      dlg.GetWindowRect(&w);
      EXPECT_LT(w.right, anchor.right) << "the pop-up stands left of a button at the screen's right";
      if (c.check) c.check(dlg);
      if (c.shot[0]) Shot(dlg.m_hWnd, c.shot);
      c.act(dlg);
    };
    run.end = [&] { dlg.EndDialog(IDCANCEL); };
    bool ended = RunModal(run, [&] { dlg.DoModal(); });
    EXPECT_EQ(ended, c.closes);
    EXPECT_EQ(owner.calls, c.calls);
  }
}

// ---- the annotation list -----------------------------------------------------------------------------

TEST_F(AnnotPanel, TheListGroupsByPageInCoreOrderLeavingOutLinksAndPopups) {
  ASSERT_NE(Open("annots.pdf", "list.pdf"), nullptr);
  WaitFilled();
  ASSERT_TRUE(List()->IsWindowVisible());
  // Page 1: note, reply, rectangle, ellipse, line; page 3 every markup kind; page 4 two; pages 2
  // and 5 (nothing, or only a link and a pop-up) have no group.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"0: 1 1 5 6 4", "2: 7 8 9 10 11 12 13 14 3 15", "3: 1 5"}));
  CAnnotPageGroup* first = List()->GetGroup(0);
  CAnnotPageGroup* last = List()->GetGroup(2);
  EXPECT_EQ(std::wstring(first->m_items[0]->GetTitle()), L"Alice, 2024-01-02 03:04:05");
  // No author and a date that is no date: nothing rather than zeros; an empty text is one line high.
  EXPECT_EQ(std::wstring(last->m_items[0]->GetTitle()), L"");
  EXPECT_EQ(last->m_items[0]->m_rect.Height(), first->m_items[3]->m_rect.Height());
  // Very long contents make a tall row, but not one of the whole text.
  EXPECT_GT(last->m_items[1]->m_rect.Height(), first->m_items[3]->m_rect.Height());
  EXPECT_LT(last->m_items[1]->m_rect.Height(), 1200);
  Shot(show_->m_hWnd, "panels-annotation-list");

  // Folding page 1 moves page 3 up by its rows; unfolding puts it back.
  int top = List()->GetGroup(1)->m_rect.top, rows = first->GetItemsHeight();
  CRect toggle = first->GetToggleRect();
  Click(CentreOf(List(), toggle));
  Pump(50);
  EXPECT_FALSE(first->m_bExpanded);
  EXPECT_EQ(List()->GetGroup(1)->m_rect.top, top - rows);
  Click(CentreOf(List(), toggle));
  Pump(50);
  EXPECT_EQ(List()->GetGroup(1)->m_rect.top, top);

  // The keys never scroll past either end.
  for (UINT key : {VK_END, VK_NEXT, VK_DOWN, VK_HOME, VK_PRIOR, VK_UP}) {
    List()->SendMessage(WM_KEYDOWN, key, 0);
    EXPECT_LE(List()->GetScrollOffset(), 0) << key;
    EXPECT_GE(List()->GetScrollOffset(), std::min(0, List()->LowestOffset())) << key;
  }
}

TEST_F(AnnotPanel, AClickShowsTheAnnotationAndTheMoreMenuDeletesIt) {
  ASSERT_NE(Open("annots.pdf", "delete.pdf"), nullptr);
  WaitFilled();
  ASSERT_EQ(List()->GetGroupCount(), 3);
  // A click on the polygon of page 3 selects its row, shows page 3 and selects it in the view.
  CAnnotListItem* polygon = List()->GetGroup(1)->m_items[0];
  IQndCore_Annot* annot = polygon->GetAnnot();
  Click(RowPoint(polygon));
  Settle();
  EXPECT_EQ(List()->GetSelected(), polygon);
  EXPECT_EQ(view_->GetCurrentPageIndex(), 2);
  EXPECT_TRUE(view_->GetViewPage(2)->IsAnnotSelected(annot));

  // The more button of the row under the mouse: its menu's "Delete" (chosen with the keyboard).
  CAnnotListItem* ring = List()->GetGroup(0)->m_items[3];
  ASSERT_EQ(ring->GetAnnot()->GetType(), QNDCORE_ANNOT_CIRCLE);
  List()->SendMessage(WM_KEYDOWN, VK_HOME, 0);
  MoveTo(RowPoint(ring));
  Pump(50);
  ASSERT_TRUE(ring->m_bHot);
  CRect more = ring->GetMoreButtonRect();
  more.OffsetRect(0, List()->GetScrollOffset());
  // The menu's own loop runs while it is open: a helper thread answers it with keys.
  std::atomic<bool> answered{false};
  std::thread answer([&answered] {
    for (int i = 0; i < 250 && !answered; ++i) {
      HWND menu = ::FindWindowW(L"#32768", nullptr);
      if (menu != nullptr && ::IsWindowVisible(menu)) {
        Sleep(200);
        Shot(menu, "panels-annotation-list-more-menu");
        Tap(VK_DOWN);
        Tap(VK_RETURN);
        answered = true;
      }
      Sleep(20);
    }
  });
  Click(CentreOf(List(), more));
  answered = true;
  answer.join();
  Settle();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"0: 1 1 5 4", "2: 7 8 9 10 11 12 13 14 3 15", "3: 1 5"}));
  std::map<std::string, std::string> facts = SaveAndRead();
  EXPECT_TRUE(OfSubtype(facts, 0, "/Circle").empty());
  EXPECT_EQ(OfSubtype(facts, 0, "/Square").size(), 1u);
}

TEST_F(AnnotPanel, TheListFollowsAnnotationsDrawnAndUndoneInTheView) {
  ASSERT_NE(Open("annots.pdf", "follow.pdf"), nullptr);
  WaitFilled();
  view_->GoToPage(1, 0);
  Settle();
  // A rectangle drawn on page 2, which had no group: the group comes between pages 1 and 3.
  mdi_->SendMessage(WM_COMMAND, 32981, 0);
  Settle();
  CFloatPoint a, b;
  a.x = 100;
  a.y = 200;
  b.x = 200;
  b.y = 120;
  POINT from, to;
  view_->GetViewPage(1)->PageToDevicePoint(a, &from);
  view_->GetViewPage(1)->PageToDevicePoint(b, &to);
  ::ClientToScreen(view_->m_hWnd, &from);
  ::ClientToScreen(view_->m_hWnd, &to);
  Drag(from, to);
  Settle();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"0: 1 1 5 6 4", "1: 5", "2: 7 8 9 10 11 12 13 14 3 15", "3: 1 5"}));
  // Undone, the row and its group go.
  doc_->GetUndoManager()->Undo();
  Settle();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"0: 1 1 5 6 4", "2: 7 8 9 10 11 12 13 14 3 15", "3: 1 5"}));
}

TEST_F(AnnotPanel, AFileWithoutListedAnnotationsShowsTheEmptyStateWithItsTextBelowThePicture) {
  ASSERT_NE(Open("plain.pdf", "plain.pdf"), nullptr);
  WaitFilled();
  EXPECT_EQ(List()->GetGroupCount(), 0);
  CRect picture, text;
  List()->GetEmptyStateRects(&picture, &text);
  ASSERT_GT(picture.Height(), 0) << "the picture loads";
  EXPECT_GE(text.top, picture.bottom) << "the text starts below the picture";
  List()->Invalidate(FALSE);
  List()->UpdateWindow();
  // The grey text lies in its band, under the picture.
  HDC dc = ::GetDC(List()->m_hWnd);
  viewtest::Shot band = viewtest::Grab(dc, text);
  ::ReleaseDC(List()->m_hWnd, dc);
  int grey = 0;
  for (int y = 0; y < band.height; ++y)
    for (int x = 0; x < band.width; ++x) {
      const uint8_t* p = band.At(x, y);
      if (p[0] < 160 && p[0] == p[1] && p[1] == p[2]) ++grey;
    }
  EXPECT_GT(grey, 20);
  Shot(show_->m_hWnd, "panels-annotation-list-empty");
}

TEST_F(AnnotPanel, ThousandsOfAnnotationsFillTheListWithoutHoldingUpTheWindow) {
  ASSERT_NE(Open("many.pdf", "many.pdf"), nullptr);
  // While the list fills, the window keeps answering: no message waits long.
  DWORD longest = 0, start = GetTickCount();
  while (List()->IsFilling() && GetTickCount() - start < 60000) {
    DWORD t = GetTickCount();
    Pump(5);
    longest = std::max(longest, GetTickCount() - t);
  }
  EXPECT_FALSE(List()->IsFilling());
  EXPECT_LT(longest, 400u);
  ASSERT_EQ(List()->GetGroupCount(), 40);
  size_t rows = 0;
  for (int g = 0; g < 40; ++g) rows += List()->GetGroup(g)->m_items.size();
  EXPECT_EQ(rows, 4000u);
  // Painting and scrolling to the end stay quick.
  DWORD t = GetTickCount();
  List()->SendMessage(WM_KEYDOWN, VK_END, 0);
  List()->UpdateWindow();
  EXPECT_LT(GetTickCount() - t, 500u);
  EXPECT_EQ(List()->GetScrollOffset(), List()->LowestOffset());
}

// ---- the annotation property view ------------------------------------------------------------------------

class AnnotProperties : public AnnotPanel {
 protected:
  CQndEdt_AnnotPropertyView* Props() { return show_->GetRightPanel()->GetAnnotPropertyView(); }
  // The screen point of a point of the first page (PDF coordinates).
  POINT At(float x, float y, int page = 0) {
    CFloatPoint p;
    p.x = x;
    p.y = y;
    POINT d;
    view_->GetViewPage(page)->PageToDevicePoint(p, &d);
    ::ClientToScreen(view_->m_hWnd, &d);
    return d;
  }
  void ClickWidget(CSkinWidgetGroup* group, int id) {
    Click(CentreOf(Props(), group->FindById(id)->GetRect()));
    Settle();
  }
  IQndCore_Annot* AnnotOfType(int page, int type) {
    IQndCore_AnnotList* list = view_->GetViewPage(page)->GetAnnotList();
    for (int i = 0; list && i < list->GetCount(); ++i)
      if (list->GetAnnot(i)->GetType() == type) return list->GetAnnot(i);
    return nullptr;
  }
};

TEST_F(AnnotProperties, ColoursAndWidthChangedInTheViewReachTheFileAndThePageWithUndo) {
  ASSERT_NE(Open("annots.pdf", "props.pdf"), nullptr);
  mdi_->SendMessage(WM_COMMAND, ID_ZOOM_ACTUAL_SIZE, 0);
  view_->GoToPage(0, 0);
  Settle();
  // With the annotation page open, a click on the rectangle shows its properties: width 3, red,
  // filled blue.
  view_->ShowRightPanelPage(1, 3);
  Settle();
  Click(At(110, 100));
  Settle();
  ASSERT_TRUE(show_->GetRightPanel()->IsPanelShown(3));
  ASSERT_NE(Props()->GetAnnot(), nullptr);
  ASSERT_EQ(Props()->GetAnnot()->GetType(), QNDCORE_ANNOT_SQUARE);
  EXPECT_TRUE(Props()->GetWidthCombo().IsWindowVisible());
  EXPECT_EQ(Props()->GetWidthCombo().GetCurSel(), 2);
  EXPECT_TRUE(Props()->GetStrokeGroup()->IsVisible());
  EXPECT_TRUE(Props()->GetFillGroup()->IsVisible());
  auto color = [](CSkinWidgetGroup* g, int id) { return static_cast<CColorSwatchWidget*>(g->FindById(id))->GetColor(); };
  EXPECT_EQ(color(Props()->GetStrokeGroup(), ID_TEXT_COLOR_DROP), 0x0000FFu);
  EXPECT_EQ(color(Props()->GetFillGroup(), ID_ANNOT_COLOR_DROP), 0xFF0000u);
  Shot(show_->m_hWnd, "panels-annotation-properties-rectangle");

  // Green stroke, yellow-orange fill, width 4 (the list's next item, chosen with the keyboard).
  ClickWidget(Props()->GetStrokeGroup(), 33926);
  ClickWidget(Props()->GetFillGroup(), 33982);
  ::SetFocus(Props()->GetWidthCombo().m_hWnd);
  Tap(VK_DOWN);
  Settle();
  std::map<std::string, std::string> facts = SaveAndRead();
  std::vector<int> squares = OfSubtype(facts, 0, "/Square");
  ASSERT_EQ(squares.size(), 1u);
  std::string key = "0." + std::to_string(squares[0]) + ".";
  std::vector<float> green = Floats(facts[key + "/C"]);
  ASSERT_EQ(green.size(), 3u) << facts[key + "/C"];
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(green[i] * 255, (std::vector<int>{71, 126, 55})[i], 0.5) << facts[key + "/C"];
  EXPECT_EQ(facts[key + "/IC"].substr(0, 1), "0") << facts[key + "/IC"];
  EXPECT_NE(facts[key + "/BS"].find("/W 4"), std::string::npos) << facts[key + "/BS"];
  // pdftoppm fills the inside with the new colour (RGB 0, 195, 255).
  viewtest::Shot page;
  ASSERT_TRUE(viewtest::Pdftoppm(path_, 1, 400, 300, &page));
  const uint8_t* inside = page.At(110, 300 - 100);
  EXPECT_LT(inside[0], 40);
  EXPECT_NEAR(inside[1], 195, 30);
  EXPECT_GT(inside[2], 215);

  // Undo in the view takes the three changes back, one at a time.
  for (int i = 0; i < 3; ++i) Props()->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
  Settle();
  facts = SaveAndRead();
  EXPECT_EQ(Floats(facts[key + "/C"]), (std::vector<float>{1, 0, 0}));
  EXPECT_EQ(Floats(facts[key + "/IC"]), (std::vector<float>{0, 0, 1}));
  EXPECT_NE(facts[key + "/BS"].find("/W 3"), std::string::npos) << facts[key + "/BS"];
}

TEST_F(AnnotProperties, EachKindShowsItsControlsAndTheCollapsedStripOpensThePopups) {
  ASSERT_NE(Open("annots.pdf", "kinds.pdf"), nullptr);
  view_->ShowRightPanelPage(1, 3);
  Settle();
  struct Case {
    int page, type;
    const char* shot;
    bool width, stroke, fill;
  } cases[] = {
      {0, QNDCORE_ANNOT_LINE, "panels-annotation-properties-line", true, true, false},
      {0, QNDCORE_ANNOT_CIRCLE, "panels-annotation-properties-ellipse", true, true, true},
      {2, QNDCORE_ANNOT_POLYGON, "panels-annotation-properties-polygon", true, true, true},
      {2, QNDCORE_ANNOT_POLYLINE, "panels-annotation-properties-polyline", true, true, false},
      {2, QNDCORE_ANNOT_INK, "panels-annotation-properties-ink", true, true, false},
      {2, QNDCORE_ANNOT_HIGHLIGHT, "panels-annotation-properties-highlight", false, false, true},
      {2, QNDCORE_ANNOT_UNDERLINE, "panels-annotation-properties-underline", false, false, true},
      {2, QNDCORE_ANNOT_SQUIGGLY, "panels-annotation-properties-squiggly", false, false, true},
      {2, QNDCORE_ANNOT_STRIKEOUT, "panels-annotation-properties-strikeout", false, false, true},
      {2, QNDCORE_ANNOT_CARET, "panels-annotation-properties-caret", false, false, true},
      {0, QNDCORE_ANNOT_TEXT, "panels-annotation-properties-note", false, false, false},
  };
  for (const Case& c : cases) {
    IQndCore_Annot* annot = AnnotOfType(c.page, c.type);
    ASSERT_NE(annot, nullptr) << c.shot;
    show_->GetRightPanel()->SetAnnotProperties(view_->GetViewPage(c.page), annot, 1);
    Pump(60);
    EXPECT_EQ(Props()->GetWidthCombo().IsWindowVisible() != 0, c.width) << c.shot;
    EXPECT_EQ(Props()->GetStrokeGroup()->IsVisible() != 0, c.stroke) << c.shot;
    EXPECT_EQ(Props()->GetFillGroup()->IsVisible() != 0, c.fill) << c.shot;
    Shot(show_->GetRightPanel()->m_hWnd, c.shot);
  }
  // A width that is no list item shows as text, with two decimals.
  IQndCore_Annot* line = AnnotOfType(0, QNDCORE_ANNOT_LINE);
  line->SetBorderWidth(15);
  show_->GetRightPanel()->SetAnnotProperties(view_->GetViewPage(0), line, 1);
  EXPECT_EQ(Props()->GetWidthCombo().GetCurSel(), -1);
  EXPECT_EQ(std::wstring(Props()->GetWidthCombo().GetPlaceholderText()), L"15.00");
  // Without an annotation the current tool's kind decides: ink shows the width and the stroke row.
  g_app.SetCurrentToolByName("Ink", 1);
  show_->GetRightPanel()->SetAnnotProperties(nullptr, nullptr, 1);
  EXPECT_TRUE(Props()->GetWidthCombo().IsWindowVisible());
  EXPECT_TRUE(Props()->GetStrokeGroup()->IsVisible());
  EXPECT_FALSE(Props()->GetFillGroup()->IsVisible());
  g_app.SetCurrentToolByName("Hand", 1);

  // Collapsed: a highlight shows only the fill button, which opens the colour pop-up; a swatch
  // there recolours the highlight and the pop-up stays until Esc.
  IQndCore_Annot* highlight = AnnotOfType(2, QNDCORE_ANNOT_HIGHLIGHT);
  show_->GetRightPanel()->SetAnnotProperties(view_->GetViewPage(2), highlight, 1);
  show_->GetRightPanel()->Collapse();
  Settle();
  ASSERT_FALSE(Props()->IsExpandedMode());
  CSkinWidgetGroup* strip = Props()->GetCompactGroup();
  EXPECT_FALSE(strip->FindById(ID_ANNOT_LINE_WIDTH)->IsVisible());
  EXPECT_FALSE(strip->FindById(ID_ANNOT_STROKE_COLOR)->IsVisible());
  EXPECT_TRUE(strip->FindById(ID_ANNOT_FILL_COLOR)->IsVisible());
  Shot(show_->GetRightPanel()->m_hWnd, "panels-annotation-properties-collapsed");
  bool sawPopup = false;
  ModalRun run;
  run.up = [] {
    HWND w = ::GetForegroundWindow();
    return w != nullptr && ::IsWindowVisible(w) && dynamic_cast<CPropertyPopupDlg*>(CWnd::FromHandlePermanent(w)) != nullptr;
  };
  run.step = [&] {
    auto* popup = dynamic_cast<CPropertyPopupDlg*>(CWnd::FromHandlePermanent(::GetForegroundWindow()));
    sawPopup = popup != nullptr && popup->GetKind() == kPopupColor;
    if (!sawPopup) return;
    Shot(popup->m_hWnd, "panels-annotation-properties-fill-popup");
    auto* page = static_cast<CColorPopupPage*>(popup->GetPage());
    Click(CentreOf(page, page->GetGroup()->GetAt(1)->GetRect()));
    Pump(100);
    popup->EndDialog(IDCANCEL);
  };
  run.end = [] {};
  RunModal(run, [&] { Click(CentreOf(Props(), strip->FindById(ID_ANNOT_FILL_COLOR)->GetRect())); });
  EXPECT_TRUE(sawPopup);
  uint32_t now = 0;
  highlight->GetColor(&now);
  EXPECT_EQ(now, kPopupPalette[1]);
  show_->GetRightPanel()->SetExpanded(1);
}

}  // namespace
