// The content editor with real windows and real input (SendInput: the mouse and the keyboard as a
// user moves them): the "EditPara" tool on a page made at test time places a caret in a paragraph,
// moves its frame, gathers paragraphs and objects by Ctrl+click and by a rubber band and moves them
// as one; an image is resized by each of its grips, cropped, rotated, replaced, exported, deleted
// and brought to the front, a path moved and deleted, each step undone and redone; the saved file
// passes qpdf --check and pdftoppm shows the changes where they were made, as the editor's own
// renderer shows the page. The "AddImage" tool places a PNG and a JPEG at the click, and dropped
// picture files land on the page; the image page of the task panel shows the selected image and
// its six actions work; a locked document and a file that is no picture are refused.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "annotations/IQndEdt_SelectionItem.h"
#include "document/tests/support/ProgramWindows.h"
#include "app/tests/support/AppTestSupport.h"
#include "document/UndoManager.h"
#include "document/tests/support/DocTestSupport.h"
#include "document/tests/support/ViewTestSupport.h"
#include "app/IQndEdt_FontManager.h"
#include "editcontent/AddImageTool.h"
#include "editcontent/EditClipboard.h"
#include "editcontent/EditFonts.h"
#include "editcontent/EditContentModule.h"
#include "editcontent/EditItems.h"
#include "editcontent/EditParaTool.h"
#include "editcontent/ImageFileDialogs.h"
#include "editcontent/PageObjectHandlers.h"
#include "panels/ImagePropertyView.h"
#include "panels/RightPanelView.h"
#include "panels/TextFormatView.h"
#include "ui/MyComboBox.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "services/ShellLaunch.h"
#include "ui/SkinWidget.h"

namespace {

CQuandorApp g_app;
using namespace viewtest;
using tolmark::test::SaveScreenshot;

std::string Data(const std::string& name) { return tolmark::test::DataPath("editcontent_edit", name); }

// ---- real input ----------------------------------------------------------------------------------------

// A press near the last one within the double-click time would arrive as a double click: such a
// press waits until that time is over, as a user's second click would.
void WaitOutDoubleClick(POINT screen) {
  static DWORD lastTime = 0;
  static POINT lastPoint = {-100, -100};
  DWORD limit = GetDoubleClickTime() + 60;
  if (std::abs(screen.x - lastPoint.x) <= 8 && std::abs(screen.y - lastPoint.y) <= 8) {
    while (GetTickCount() - lastTime < limit) apptest::Pump(20);
  }
  lastTime = GetTickCount();
  lastPoint = screen;
}

void SendMouse(DWORD flags, POINT screen) {
  if (flags & (MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_RIGHTDOWN)) WaitOutDoubleClick(screen);
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dx = (screen.x * 65536 + w - 1) / w;
  in.mi.dy = (screen.y * 65536 + h - 1) / h;
  in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  SendInput(1, &in, sizeof(in));
}

void SendKey(WORD vk, bool up) {
  INPUT in = {};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof(in));
}

// The menu window the thread waits for ("#32768") or a message box ("#32770") of this process.
HWND WaitForWindowClass(const wchar_t* cls, DWORD ms) {
  return apptest::WaitForProcessWindow(GetCurrentProcessId(), cls, ms);
}

// ---- the fixture --------------------------------------------------------------------------------------

CString g_chosenFile;
CString g_revealed;
int g_chooserCalls = 0;
CString ChooseFile(int, const CString&) {
  ++g_chooserCalls;
  return g_chosenFile;
}
// What Explorer is started with.
void RevealFile(const wchar_t* parameters) { g_revealed = parameters; }

struct Box {
  float l, b, r, t;
};
Box BoxOf(IQndCore_PageObject* o) {
  QndCore_FloatRect r;
  o->GetBBox(&r);
  return {r.left, r.bottom, r.right, r.top};
}
Box BoxOf(IQndCore_Paragraph* p) {
  float q[8];
  p->GetBBox(q);
  return {q[0], q[1], q[4], q[5]};
}

class Edit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    apptest::DeleteProfile();
    g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
    ASSERT_TRUE(g_app.InitInstance());
    g_app.m_pMainWnd->SetWindowPos(nullptr, 0, 0, 1400, 1150, SWP_NOZORDER);
    editcontent::SetFileChooserForTests(&ChooseFile);
    SetExplorerStartHook(&RevealFile);
  }
  static void TearDownTestSuite() {
    editcontent::SetFileChooserForTests(nullptr);
    SetExplorerStartHook(nullptr);
  }
  void TearDown() override {
    if (QndGetAppServices() != nullptr) QndGetAppServices()->SetCurrentToolByName("Hand", 1);
    g_app.CloseAllDocuments(TRUE);
    Settle();
  }

  // A copy of a fixture to edit and save.
  std::string WorkCopy(const std::string& name, const std::string& as) {
    std::string copy = Data(as);
    CopyFileA(Data(name).c_str(), copy.c_str(), FALSE);
    return copy;
  }
  CQuandorDoc* Open(const std::string& path) {
    doc_ = static_cast<CQuandorDoc*>(g_app.OpenDocumentFile(doctest::Wide(path).c_str()));
    view_ = doc_ ? doc_->GetPDFView() : nullptr;
    mdi_ = doc_ ? doc_->GetQuandorView() : nullptr;
    if (view_ != nullptr) {
      view_->SendMessage(WM_COMMAND, ID_VIEW_FIT_PAGE, 0);
      if (view_->GetPageBar() != nullptr) view_->GetPageBar()->ShowWindow(SW_HIDE);
    }
    Settle();
    return doc_;
  }
  void Settle() {
    for (int i = 0; i < 300; ++i) {
      apptest::Pump(20);
      if (view_ == nullptr || !view_->IsRendering()) break;
    }
    apptest::Pump(40);
  }
  CEditParaTool* Tool() {
    auto* module = static_cast<CEditContentModule*>(g_app.FindModule("EditContent"));
    return module ? module->GetEditTool() : nullptr;
  }
  CQndEdt_ViewPage* Page() { return view_->GetViewPage(0); }
  IQndCore_Page* Core() { return Page()->GetCorePage(); }
  POINT Client(float x, float y) {
    POINT p;
    Page()->PageToDevicePoint(CFloatPoint{x, y}, &p);
    return p;
  }
  POINT Screen(POINT client) {
    ::ClientToScreen(view_->m_hWnd, &client);
    return client;
  }
  void MoveTo(POINT client) {
    SendMouse(0, Screen(client));
    apptest::Pump(30);
  }
  void Press(POINT client, bool right = false) {
    MoveTo(client);
    SendMouse(right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN, Screen(client));
    apptest::Pump(40);
  }
  void Release(POINT client, bool right = false) {
    SendMouse(right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP, Screen(client));
    apptest::Pump(60);
  }
  // Ctrl is held on the X server itself (xdotool): Wine takes the modifiers of a click from the
  // X server's keyboard, which keys injected into Wine alone never reach.
  static void HoldCtrl(bool down) {
    doctest::RunHostShell(std::string("xdotool ") + (down ? "keydown" : "keyup") + " ctrl");
  }
  void Click(POINT client, bool ctrl = false) {
    if (ctrl) HoldCtrl(true);
    Press(client);
    Release(client);
    if (ctrl) HoldCtrl(false);
    apptest::Pump(40);
  }
  // A drag in steps, as a hand moves the mouse.
  void Drag(POINT from, POINT to, int steps = 6) {
    Press(from);
    for (int i = 1; i <= steps; ++i) {
      POINT p = {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
      SendMouse(0, Screen(p));
      apptest::Pump(25);
    }
    Release(to);
    Settle();
  }
  // Right-clicks at the point and, on the menu that opens, takes a screenshot (named, when given)
  // and clicks the item at that position; -1 closes the menu with Esc.
  bool RightClickMenu(POINT client, int item, const std::string& shot = "") {
    std::atomic<bool> seen{false};
    std::thread chooser([&] {
      HWND menuWnd = WaitForWindowClass(L"#32768", 5000);
      if (menuWnd == nullptr) return;
      seen = true;
      Sleep(200);
      if (!shot.empty()) SaveScreenshot(g_app.m_pMainWnd->m_hWnd, shot);
      HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menuWnd, MN_GETHMENU, 0, 0));
      RECT r;
      if (item >= 0 && menu != nullptr && GetMenuItemRect(nullptr, menu, item, &r)) {
        POINT at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        SendMouse(0, at);
        Sleep(80);
        SendMouse(MOUSEEVENTF_LEFTDOWN, at);
        SendMouse(MOUSEEVENTF_LEFTUP, at);
      } else {
        SendKey(VK_ESCAPE, false);
        SendKey(VK_ESCAPE, true);
      }
    });
    Press(client, true);
    Release(client, true);
    chooser.join();
    Settle();
    return seen;
  }
  // Waits for a message box and answers it with Enter (after a screenshot, when named); whether
  // one came.
  static bool AnswerBox(const std::string& shot = "") {
    HWND box = WaitForWindowClass(L"#32770", 8000);
    if (box == nullptr) return false;
    Sleep(150);
    if (!shot.empty()) SaveScreenshot(box, shot);
    SetForegroundWindow(box);
    SendKey(VK_RETURN, false);
    SendKey(VK_RETURN, true);
    return true;
  }
  std::thread AnswerMessageBox(std::atomic<bool>* seen) {
    return std::thread([seen] { *seen = AnswerBox(); });
  }
  void Shot(const std::string& name) {
    Settle();
    view_->CWnd::Invalidate(FALSE);
    view_->UpdateWindow();
    apptest::Pump(50);
    SaveScreenshot(g_app.m_pMainWnd->m_hWnd, name);
  }
  // The page as the editor's own renderer shows it (in the hand tool: no frames, grips or hover)
  // matches pdftoppm's picture of the saved file at the same size.
  void ExpectShownAsPdftoppm(const std::string& path, const std::string& shot) {
    SCOPED_TRACE(shot);
    doc_->ClearSelection();
    mdi_->SendMessage(WM_COMMAND, 33071, 0);
    Settle();
    view_->CWnd::Invalidate(FALSE);
    view_->UpdateWindow();
    apptest::Pump(50);
    RECT r, client, shown;
    Page()->GetPageRectEx(&r, 1);  // the page itself, without its frame
    view_->GetClientRect(&client);
    ASSERT_TRUE(IntersectRect(&shown, &r, &client));
    HDC dc = ::GetDC(view_->m_hWnd);
    viewtest::Shot ours = Grab(dc, shown);
    ::ReleaseDC(view_->m_hWnd, dc);
    RECT part = shown;
    OffsetRect(&part, -r.left, -r.top);
    viewtest::Shot reference;
    ASSERT_TRUE(Pdftoppm(path, 1, r.right - r.left, r.bottom - r.top, &reference, &part));
    Difference d = Compare(ours, reference, std::max(2, static_cast<int>(Scale() * 6)));
    EXPECT_TRUE(d.WithinBounds()) << "worst block " << d.worst << " at " << d.worstX << "," << d.worstY << ", "
                                  << d.over << " of " << d.blocks << " over 32";
    if (!d.WithinBounds()) {
      for (int k = 0; k < 2; ++k) {
        const viewtest::Shot& p = k ? reference : ours;
        std::string name = tolmark::test::ScreenshotFolder() + "\\" + shot + (k ? "-ref.ppm" : "-ours.ppm");
        if (FILE* f = fopen(name.c_str(), "wb")) {
          fprintf(f, "P6 %d %d 255\n", p.width, p.height);
          fwrite(p.rgb.data(), 1, p.rgb.size(), f);
          fclose(f);
        }
      }
    }
    SaveScreenshot(g_app.m_pMainWnd->m_hWnd, shot);
  }
  // Saves the document; whether it saved (a qpdf --check complaint fails the test).
  bool SaveAndCheck(const std::string& path) {
    if (!doc_->Save()) return false;
    Settle();
    std::string report;
    EXPECT_TRUE(doctest::QpdfCheck(path, "", &report)) << report;
    return true;
  }
  void EditTool() {
    mdi_->SendMessage(WM_COMMAND, 12782, 0);
    Settle();
  }
  IQndCore_PageObject* ObjectAt(float x, float y) { return Core()->GetObjectAt(x, y); }
  IQndEdt_SelectionItem* Selected() { return doc_->GetSelectionCount() ? doc_->GetSelectionItem(0) : nullptr; }
  CUndoManager* Undo() { return doc_->GetUndoManager(); }
  float Scale() {
    POINT a = Client(0, 0), b = Client(100, 0);
    return (b.x - a.x) / 100.0f;
  }
  CQndEdt_ImagePropertyView* ImageView() {
    CQndEdt_ShowView* window = static_cast<CQndEdt_ShowView*>(view_->GetParent());
    return window->GetRightPanel()->GetImagePropertyView();
  }
  CQndEdt_TextFormatView* TextView() {
    CQndEdt_ShowView* window = static_cast<CQndEdt_ShowView*>(view_->GetParent());
    return window->GetRightPanel()->GetTextFormatView();
  }
  // A real click on a widget of the text page.
  void ClickTextWidget(int id) {
    CQndEdt_TextFormatView* v = TextView();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->FindWidget(id), nullptr) << id;
    ClickWidget(v, v->FindWidget(id));
  }
  // Chooses the list's item by its data, as a click in the open list does.
  void ChooseListItem(CMyComboBox* list, int data) {
    for (int i = 0; i < list->GetCount(); ++i) {
      if (static_cast<int>(list->GetItemData(i)) != data) continue;
      list->SetCurSel(i);
      list->GetParent()->SendMessage(WM_MYCOMBO_SELCHANGE, list->GetDlgCtrlID(), 0);
      Settle();
      return;
    }
    ADD_FAILURE() << "no item " << data;
  }
  void ClickAction(int id) {
    CQndEdt_ImagePropertyView* v = ImageView();
    ASSERT_NE(v, nullptr);
    ClickWidget(v, v->FindAction(id));
  }
  void ClickWidget(CWnd* v, CSkinWidget* w) {
    ASSERT_NE(w, nullptr);
    CRect r = w->GetRect();
    POINT p = {r.left + r.Width() / 2, r.top + r.Height() / 2};
    ::ClientToScreen(v->m_hWnd, &p);
    SendMouse(0, p);
    apptest::Pump(30);
    SendMouse(MOUSEEVENTF_LEFTDOWN, p);
    apptest::Pump(30);
    SendMouse(MOUSEEVENTF_LEFTUP, p);
    Settle();
  }

  CQuandorDoc* doc_ = nullptr;
  CQndEdt_PDFView* view_ = nullptr;
  CQuandorView* mdi_ = nullptr;
};

bool Near(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; }

// Whether pdfimages -list names an image of that type ("image", "smask"), size and colour.
bool ListsImage(const std::string& list, const char* type, int width, int height, const char* color) {
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string page, num, t, w, h, c;
    fields >> page >> num >> t >> w >> h >> c;
    if (t == type && w == std::to_string(width) && h == std::to_string(height) && c == color) return true;
  }
  return false;
}

}  // namespace

// ---- paragraphs ----------------------------------------------------------------------------------------

TEST_F(Edit, ParagraphCaretFrameMoveAndMultiSelection) {
  std::string path = WorkCopy("page.pdf", "work-paragraph.pdf");
  ASSERT_NE(Open(path), nullptr);
  EditTool();
  CEditParaTool* tool = Tool();
  ASSERT_NE(tool, nullptr);
  // The mouse is real: put it where the view can see it first.
  MoveTo(Client(300, 300));

  Click(Client(110, 694));
  const CParaEditState& edit = tool->GetEditState();
  ASSERT_NE(edit.paragraph, nullptr) << "a click in a paragraph makes it the edited one";
  EXPECT_EQ(edit.state, CEditParaTool::kStateEditing);
  EXPECT_GE(edit.anchor, 0);
  EXPECT_NE(view_->GetCaret(), nullptr);
  IQndCore_Paragraph* first = edit.paragraph;
  Shot("edit-selected-paragraph");

  // The frame band: just outside the left edge, away from the grips.
  Box before = BoxOf(first);
  RECT r = CEditParaTool::GetParagraphDeviceRect(Page(), first);
  POINT band = {r.left - 7, r.top + 5};
  Drag(band, POINT{band.x + 60, band.y + 40});
  Box after = BoxOf(first);
  float s = Scale();
  EXPECT_TRUE(Near(after.l - before.l, 60 / s, 1.5f)) << after.l - before.l;
  EXPECT_TRUE(Near(after.t - before.t, -40 / s, 1.5f)) << after.t - before.t;
  EXPECT_TRUE(Page()->GetFlags() & 1);
  EXPECT_TRUE(doc_->IsModified());
  Undo()->Undo();
  Settle();
  EXPECT_TRUE(Near(BoxOf(first).l, before.l, 0.5f));
  Undo()->Redo();
  Settle();
  EXPECT_TRUE(Near(BoxOf(first).l, after.l, 0.5f));

  // Ctrl+click gathers the second paragraph and the green picture.
  Click(Client(90, 556), true);
  Click(Client(420, 420), true);
  ASSERT_EQ(CEditParaTool::MultiSelCount(Page()), 2);
  IQndCore_PageObject* green = ObjectAt(420, 420);
  ASSERT_NE(green, nullptr);
  ASSERT_NE(green->AsImage(), nullptr);
  auto* second = static_cast<IQndCore_Paragraph*>(CEditParaTool::MultiSelAt(Page(), 0)->GetObject());
  Shot("edit-multi-selection");
  Box greenBefore = BoxOf(green), secondBefore = BoxOf(second);
  RECT g = CPageObjectHandlerBase::DeviceRect(green, Page());
  POINT onBand = {g.right + 4, (g.top + g.bottom) / 2};
  Drag(onBand, POINT{onBand.x - 50, onBand.y + 30});
  EXPECT_TRUE(Near(BoxOf(green).l - greenBefore.l, -50 / s, 1.5f)) << BoxOf(green).l - greenBefore.l;
  EXPECT_TRUE(Near(BoxOf(second).l - secondBefore.l, -50 / s, 1.5f)) << BoxOf(second).l - secondBefore.l;
  EXPECT_TRUE(Near(BoxOf(second).t - secondBefore.t, -30 / s, 1.5f));
  // One step undoes both.
  Undo()->Undo();
  Settle();
  EXPECT_TRUE(Near(BoxOf(green).l, greenBefore.l, 0.5f));
  EXPECT_TRUE(Near(BoxOf(second).l, secondBefore.l, 0.5f));
  Undo()->Redo();
  Settle();
  EXPECT_TRUE(Near(BoxOf(green).l - greenBefore.l, -50 / s, 1.5f));

  // A click on empty page area drops the multi-selection; a rubber band around the pink
  // rectangle (a path) picks it alone, and a band of 10 pixels picks nothing.
  Click(Client(560, 300));
  EXPECT_EQ(CEditParaTool::MultiSelCount(Page()), 0);
  POINT a = Client(85, 460), b = Client(215, 365);
  Drag(a, b);
  ASSERT_EQ(CEditParaTool::MultiSelCount(Page()), 1);
  EXPECT_EQ(CEditParaTool::MultiSelAt(Page(), 0)->GetKind(), CMultiSelItem::kPath);
  EXPECT_TRUE(IsRectEmpty(&tool->GetRubberBand()));
  Click(Client(560, 300));
  POINT c = Client(40, 150);
  Drag(c, POINT{c.x + 10, c.y + 30});
  EXPECT_EQ(CEditParaTool::MultiSelCount(Page()), 0);
  EXPECT_TRUE(IsRectEmpty(&tool->GetRubberBand()));

  // Saved: the file is sound and shows the paragraph and the picture where they went.
  ASSERT_TRUE(SaveAndCheck(path));
  viewtest::Shot page;
  ASSERT_TRUE(Pdftoppm(path, 1, 612, 792, &page));
  // The green picture's old left part is white now, its new place green.
  int oldX = 365, newX = static_cast<int>(greenBefore.l - 50 / s + 10), y = 792 - 420;
  EXPECT_FALSE(page.At(oldX + 100, y)[1] > 120 && page.At(oldX + 100, y)[0] < 200) << "old right edge still green";
  EXPECT_GT(page.At(newX, y)[1], 120);
  EXPECT_LT(page.At(newX, y)[2], 120);
  ExpectShownAsPdftoppm(path, "edit-paragraph-saved");
}

// ---- images and paths ----------------------------------------------------------------------------------

TEST_F(Edit, ImageGripsCropRotateReplaceExportDeleteOrderAndPath) {
  std::string path = WorkCopy("page.pdf", "work-image.pdf");
  ASSERT_NE(Open(path), nullptr);
  EditTool();
  MoveTo(Client(300, 300));
  float s = Scale();
  IQndCore_PageObject* blue = ObjectAt(225, 210);
  ASSERT_NE(blue, nullptr);
  ASSERT_NE(blue->AsImage(), nullptr);

  Click(Client(225, 210));
  ASSERT_NE(Selected(), nullptr);
  CString kind;
  EXPECT_EQ(Selected()->GetKindName(kind), L"ImgObj");
  EXPECT_EQ(Selected()->GetObject(), blue);
  EXPECT_EQ(ImageView()->GetImage(), blue) << "the image page shows the selected image";
  Shot("edit-image-grips");
  Shot("edit-image-property-view");

  // Each grip: drag it outwards by 20 pixels; the edges the grip names move, the others stay;
  // undo puts the box back and redo gives the resized box again.
  struct GripCase {
    int grip;  // order of CPageObjectHandlerBase::GetGrips
    int dx, dy;
    bool left, bottom, right, top;  // which edges move
  } grips[] = {
      {0, -20, -20, true, false, false, true}, {1, -20, 0, true, false, false, false},
      {2, -20, 20, true, true, false, false},  {3, 0, 20, false, true, false, false},
      {4, 20, 20, false, true, true, false},   {5, 20, 0, false, false, true, false},
      {6, 20, -20, false, false, true, true},  {7, 0, -20, false, false, false, true},
  };
  for (const GripCase& gc : grips) {
    SCOPED_TRACE("grip " + std::to_string(gc.grip));
    IQndCore_PageObject* image = static_cast<IQndCore_PageObject*>(Selected()->GetObject());
    Box b0 = BoxOf(image);
    RECT r = CPageObjectHandlerBase::DeviceRect(image, Page());
    RECT g[8];
    CPageObjectHandlerBase::GetGrips(r, g);
    POINT from = {(g[gc.grip].left + g[gc.grip].right) / 2, (g[gc.grip].top + g[gc.grip].bottom) / 2};
    Drag(from, POINT{from.x + gc.dx, from.y + gc.dy});
    Box b1 = BoxOf(image);
    EXPECT_EQ(std::fabs(b1.l - b0.l) > 3, gc.left) << b0.l << " -> " << b1.l;
    EXPECT_EQ(std::fabs(b1.b - b0.b) > 3, gc.bottom) << b0.b << " -> " << b1.b;
    EXPECT_EQ(std::fabs(b1.r - b0.r) > 3, gc.right) << b0.r << " -> " << b1.r;
    EXPECT_EQ(std::fabs(b1.t - b0.t) > 3, gc.top) << b0.t << " -> " << b1.t;
    EXPECT_GT((b1.r - b1.l) * (b1.t - b1.b), (b0.r - b0.l) * (b0.t - b0.b)) << "dragged outwards, it grows";
    Undo()->Undo();
    Settle();
    EXPECT_TRUE(Near(BoxOf(image).l, b0.l, 0.3f) && Near(BoxOf(image).t, b0.t, 0.3f) &&
                Near(BoxOf(image).r, b0.r, 0.3f) && Near(BoxOf(image).b, b0.b, 0.3f));
    Undo()->Redo();
    Settle();
    EXPECT_TRUE(Near(BoxOf(image).r, b1.r, 0.3f) && Near(BoxOf(image).b, b1.b, 0.3f));
    Undo()->Undo();
    Settle();
  }
  Box home = BoxOf(blue);

  // Move by dragging inside.
  Drag(Client(225, 210), Client(245, 200));
  EXPECT_TRUE(Near(BoxOf(blue).l - home.l, 20, 1.5f)) << BoxOf(blue).l - home.l;
  Undo()->Undo();
  Settle();

  // The image menu: a screenshot of it, then "Crop Image" (position 4); the top-left crop mark is
  // dragged inwards and the image is clipped there.
  ASSERT_TRUE(RightClickMenu(Client(225, 210), 4, "edit-image-context-menu"));
  ASSERT_TRUE(Tool()->GetImageHandler()->IsCropMode());
  Shot("edit-image-crop-mode");
  RECT r = CPageObjectHandlerBase::DeviceRect(blue, Page());
  Drag(POINT{r.left - 2, r.top + 4}, POINT{r.left + static_cast<int>(60 * s), r.top + static_cast<int>(20 * s)});
  EXPECT_FALSE(Tool()->GetImageHandler()->IsCropMode());
  EXPECT_TRUE(Page()->GetFlags() & 2);
  Settle();

  // Rotate left on the image page, then undo and redo it.
  Click(Client(200, 220));
  ASSERT_EQ(ImageView()->GetImage(), blue);
  Box wide = BoxOf(blue);
  ClickAction(ID_IMAGE_ROTATE_LEFT);
  Box turned = BoxOf(blue);
  EXPECT_TRUE(Near(turned.r - turned.l, wide.t - wide.b, 1.0f)) << "a quarter turn exchanges width and height";
  Undo()->Undo();
  Settle();
  EXPECT_TRUE(Near(BoxOf(blue).r - BoxOf(blue).l, wide.r - wide.l, 0.5f));
  Undo()->Redo();
  Settle();
  EXPECT_TRUE(Near(BoxOf(blue).r - BoxOf(blue).l, wide.t - wide.b, 1.0f));

  // Export from the image page: a PNG the outside reader sees at the picture's own size.
  // Explorer gets the path quoted: unquoted, it would cut it at the blank.
  std::string exported = Data("exported image.png");
  DeleteFileA(exported.c_str());
  g_chosenFile = CString(doctest::Wide(exported).c_str());
  ClickAction(ID_IMAGE_EXPORT);
  ASSERT_TRUE(tolmark::test::FileExists(exported));
  EXPECT_EQ(g_revealed, L"/select,\"" + g_chosenFile + L"\"") << "Explorer shows the exported file";
  doctest::ShellResult id = doctest::RunHostShell("identify -format '%w %h' " + doctest::Quote(doctest::PosixPath(exported)));
  EXPECT_EQ(id.output, "300 120");
  // Into a folder that is not there: the user is told, and Explorer is not asked.
  g_revealed = L"";
  g_chosenFile = CString(doctest::Wide(Data("no-such-folder") + "\\exported.png").c_str());
  std::atomic<bool> notWritten{false};
  std::thread exportAnswer = AnswerMessageBox(&notWritten);
  ClickAction(ID_IMAGE_EXPORT);
  exportAnswer.join();
  Settle();
  EXPECT_TRUE(notWritten);
  EXPECT_TRUE(g_revealed.IsEmpty());

  // Replace from the image page with the transparent PNG: the new object takes the old one's place.
  int index = Core()->GetObjectIndex(blue);
  g_chosenFile = CString(doctest::Wide(Data("badge.png")).c_str());
  ClickAction(ID_IMAGE_REPLACE);
  IQndCore_PageObject* badge = ImageView()->GetImage();
  ASSERT_NE(badge, nullptr);
  ASSERT_NE(badge, blue);
  EXPECT_EQ(Core()->GetObjectIndex(badge), index);
  EXPECT_EQ(Core()->GetObjectIndex(blue), -1);
  ASSERT_NE(badge->GetImage(), nullptr);
  EXPECT_EQ(badge->GetImage()->GetWidth(), 400);
  Undo()->Undo();
  Settle();
  Undo()->Redo();
  Settle();

  // A file that is no picture: refused with a message, nothing replaced.
  std::atomic<bool> boxSeen{false};
  std::thread answer = AnswerMessageBox(&boxSeen);
  g_chosenFile = CString(doctest::Wide(Data("broken.png")).c_str());
  ClickAction(ID_IMAGE_REPLACE);
  answer.join();
  EXPECT_TRUE(boxSeen);
  EXPECT_EQ(ImageView()->GetImage(), badge);
  EXPECT_EQ(Core()->GetObjectIndex(badge), index);

  // Bring to top (menu position 12): the image is the page's last object.
  IQndCore_PageObject* current = static_cast<IQndCore_PageObject*>(Selected()->GetObject());
  POINT at = Client((BoxOf(current).l + BoxOf(current).r) / 2, (BoxOf(current).b + BoxOf(current).t) / 2);
  ASSERT_TRUE(RightClickMenu(at, 12));
  EXPECT_EQ(Core()->GetObjectIndex(current), Core()->GetObjectCount() - 1);
  Undo()->Undo();
  Settle();
  EXPECT_EQ(Core()->GetObjectIndex(current), index);
  Undo()->Redo();
  Settle();
  EXPECT_EQ(Core()->GetObjectIndex(current), Core()->GetObjectCount() - 1);

  // The path: select it, move it, and delete it through the multi-selection's menu.
  IQndCore_PageObject* pink = ObjectAt(150, 410);
  ASSERT_NE(pink, nullptr);
  ASSERT_NE(pink->AsPath(), nullptr);
  Box p0 = BoxOf(pink);
  Click(Client(150, 410));
  CString pathKind;
  ASSERT_NE(Selected(), nullptr);
  EXPECT_EQ(Selected()->GetKindName(pathKind), L"PathObj");
  Shot("edit-path-selected");
  Drag(Client(150, 410), Client(150, 360));
  EXPECT_TRUE(Near(BoxOf(pink).b - p0.b, -50, 1.5f)) << BoxOf(pink).b - p0.b;
  Undo()->Undo();
  Settle();
  EXPECT_TRUE(Near(BoxOf(pink).b, p0.b, 0.3f));
  Undo()->Redo();
  Settle();
  Click(Client(560, 300));
  Click(Client(150, 360), true);
  ASSERT_EQ(CEditParaTool::MultiSelCount(Page()), 1);
  ASSERT_TRUE(RightClickMenu(Client(150, 360), 0, "edit-multiselect-menu"));
  EXPECT_EQ(Core()->GetObjectIndex(pink), -1) << "deleted";
  Undo()->Undo();
  Settle();
  IQndCore_PageObject* back = ObjectAt(150, 360);
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back->AsPath(), nullptr);
  Undo()->Redo();
  Settle();
  EXPECT_EQ(ObjectAt(150, 360), nullptr);

  // Delete the image through its menu (position 2), undo and redo it. (The task panel went while
  // nothing was selected, so the page may lie elsewhere now.)
  at = Client((BoxOf(current).l + BoxOf(current).r) / 2, (BoxOf(current).b + BoxOf(current).t) / 2);
  Click(at);
  ASSERT_NE(Selected(), nullptr);
  IQndCore_PageObject* doomed = static_cast<IQndCore_PageObject*>(Selected()->GetObject());
  at = Client((BoxOf(current).l + BoxOf(current).r) / 2, (BoxOf(current).b + BoxOf(current).t) / 2);
  ASSERT_TRUE(RightClickMenu(at, 2));
  EXPECT_EQ(Core()->GetObjectIndex(doomed), -1);
  EXPECT_EQ(ImageView()->GetImage(), nullptr);
  Undo()->Undo();
  Settle();
  EXPECT_NE(ObjectAt((BoxOf(current).l + BoxOf(current).r) / 2, (BoxOf(current).b + BoxOf(current).t) / 2), nullptr);
  Undo()->Redo();
  Settle();
  // Back once more: the saved page keeps the cropped, turned, replaced picture on top.
  Undo()->Undo();
  Settle();

  ASSERT_TRUE(SaveAndCheck(path));
  doctest::ShellResult list = doctest::RunHostShell("pdfimages -list " + doctest::Quote(doctest::PosixPath(path)));
  EXPECT_TRUE(ListsImage(list.output, "image", 400, 100, "rgb")) << list.output;
  EXPECT_TRUE(ListsImage(list.output, "smask", 400, 100, "gray")) << list.output;
  viewtest::Shot page;
  ASSERT_TRUE(Pdftoppm(path, 1, 612, 792, &page));
  // The pink rectangle is gone from its place (moved down, then deleted).
  EXPECT_TRUE(page.At(150, 792 - 410)[0] > 240 && page.At(150, 792 - 410)[1] > 240) << "white where the path was";
  ExpectShownAsPdftoppm(path, "edit-image-saved");
}

// ---- drags past the page's edge -----------------------------------------------------------------------

// Each dragged past the page's edge and released off every page, in the grey beside it: an
// image's right grip, the image moved, a path moved and a paragraph's frame. Each stops at the
// edge, the release ends its drag (one undo step; undo and redo give back both places), and the
// saved file shows each against the edge.
TEST_F(Edit, DragPastThePageEdgeStopsThereAndEndsOffThePage) {
  std::string path = WorkCopy("page.pdf", "work-edge.pdf");
  ASSERT_NE(Open(path), nullptr);
  // Zoomed out, for grey room on both sides of the page.
  mdi_->SendMessage(WM_COMMAND, ID_VIEW_ZOOM_OUT, 0);
  mdi_->SendMessage(WM_COMMAND, ID_VIEW_ZOOM_OUT, 0);
  Settle();
  EditTool();
  MoveTo(Client(300, 300));
  // The page's place on the screen, read again before each drag: the task panel comes and goes
  // with the selection.
  RECT shown, client;
  auto readPlace = [&] {
    Page()->GetPageRectEx(&shown, 1);
    view_->GetClientRect(&client);
  };
  readPlace();
  ASSERT_GT(shown.left, client.left + 80) << "room beside the page";
  ASSERT_LT(shown.right, client.right - 80);
  struct EdgeCase {
    const char* what;
    float x, y;   // a point of the thing (page space)
    int kind;     // 0 an object moved, 1 an image's right grip, 2 a paragraph's frame
    bool toLeft;  // dragged out on the left, else on the right
  } cases[] = {
      {"image grip", 225, 210, 1, false},
      {"image moved", 225, 210, 0, true},
      {"path moved", 150, 410, 0, false},
      {"paragraph frame", 110, 694, 2, true},
  };
  for (const EdgeCase& ec : cases) {
    SCOPED_TRACE(ec.what);
    POINT from = Client(ec.x, ec.y);
    std::function<Box()> box;
    Click(from);
    from = Client(ec.x, ec.y);  // the selection may have brought the task panel
    if (ec.kind == 2) {
      IQndCore_Paragraph* p = Tool()->GetEditState().paragraph;
      ASSERT_NE(p, nullptr);
      RECT r = CEditParaTool::GetParagraphDeviceRect(Page(), p);
      from = POINT{r.left - 7, r.top + 5};
      box = [p] { return BoxOf(p); };
    } else {
      IQndCore_PageObject* o = ObjectAt(ec.x, ec.y);
      ASSERT_NE(o, nullptr);
      ASSERT_NE(Selected(), nullptr);
      if (ec.kind == 1) {
        RECT g[8];
        CPageObjectHandlerBase::GetGrips(CPageObjectHandlerBase::DeviceRect(o, Page()), g);
        from = POINT{(g[5].left + g[5].right) / 2, (g[5].top + g[5].bottom) / 2};
      }
      box = [o] { return BoxOf(o); };
    }
    Box b0 = box();
    int steps = Undo()->GetPosition();
    readPlace();
    Drag(from, POINT{ec.toLeft ? shown.left - 60 : shown.right + 60, from.y});
    Box b1 = box();
    if (ec.toLeft) {
      EXPECT_TRUE(Near(b1.l, 0, 1.0f)) << b1.l;
      EXPECT_TRUE(Near(b1.r - b1.l, b0.r - b0.l, 0.5f)) << "moved, not resized";
    } else {
      EXPECT_TRUE(Near(b1.r, 612, 1.0f)) << b1.r;
    }
    EXPECT_TRUE(Near(b1.t, b0.t, 1.0f) && Near(b1.b, b0.b, 1.0f)) << "nothing went up or down";
    EXPECT_EQ(Page()->GetUserValue(), 0) << "the release ended the drag";
    EXPECT_EQ(Undo()->GetPosition(), steps + 1);
    EXPECT_TRUE(doc_->IsModified());
    Undo()->Undo();
    Settle();
    EXPECT_TRUE(Near(box().l, b0.l, 0.3f) && Near(box().r, b0.r, 0.3f));
    Undo()->Redo();
    Settle();
    EXPECT_TRUE(Near(box().l, b1.l, 0.3f) && Near(box().r, b1.r, 0.3f));
  }
  Click(Client(560, 300));
  Shot("edit-dragged-to-the-edges");

  ASSERT_TRUE(SaveAndCheck(path));
  viewtest::Shot page;
  ASSERT_TRUE(Pdftoppm(path, 1, 612, 792, &page));
  const uint8_t* blue = page.At(2, 792 - 210);
  EXPECT_TRUE(blue[2] > 150 && blue[0] < 100) << "the picture against the left edge";
  const uint8_t* pink = page.At(609, 792 - 410);
  EXPECT_TRUE(pink[0] > 180 && pink[1] < 100 && pink[2] > 100) << "the path against the right edge";
  int ink = 0;
  for (int y = 792 - 712; y < 792 - 688; ++y)
    for (int x = 0; x < 12; ++x) ink += page.At(x, y)[0] < 100 ? 1 : 0;
  EXPECT_GT(ink, 5) << "the paragraph's first letters against the left edge";
}

// ---- placing images ------------------------------------------------------------------------------------

TEST_F(Edit, AddImageToolPlacesPngAndJpegAtTheClick) {
  std::string path = WorkCopy("page.pdf", "work-add.pdf");
  ASSERT_NE(Open(path), nullptr);
  MoveTo(Client(300, 300));
  struct Placed {
    const char* file;
    float x, y;
    int w, h;  // points, at most 200 a side
  } cases[] = {{"badge.png", 330, 700, 200, 50}, {"tall.jpg", 420, 330, 50, 200}};
  int count = Core()->GetObjectCount();
  for (const Placed& c : cases) {
    SCOPED_TRACE(c.file);
    g_chosenFile = CString(doctest::Wide(Data(c.file)).c_str());
    mdi_->SendMessage(WM_COMMAND, 12784, 0);
    Settle();
    auto* module = static_cast<CEditContentModule*>(g_app.FindModule("EditContent"));
    ASSERT_NE(module->GetAddImageTool()->GetPreview(), nullptr);
    EXPECT_LE(module->GetAddImageTool()->GetPreview()->GetWidth(), 100);
    POINT click = Client(c.x, c.y);
    MoveTo(POINT{click.x - 30, click.y - 20});
    MoveTo(click);
    if (c.w == 200) Shot("edit-add-image-preview");
    // The page point under the click, before the task panel's image page narrows the view.
    CFloatPoint at;
    Page()->DeviceToPagePoint(click, &at);
    Click(click);
    ASSERT_EQ(Core()->GetObjectCount(), ++count);
    IQndCore_PageObject* placed = Core()->GetObject(count - 1);
    ASSERT_NE(placed->AsImage(), nullptr);
    Box b = BoxOf(placed);
    EXPECT_TRUE(Near(b.l, at.x, 0.5f) && Near(b.t, at.y, 0.5f))
        << "top-left corner at the click: " << b.l << "," << b.t << " for " << at.x << "," << at.y;
    EXPECT_TRUE(Near(b.r - b.l, c.w, 0.5f) && Near(b.t - b.b, c.h, 0.5f));
    EXPECT_STREQ(QndGetAppServices()->GetCurrentTool()->GetName(), "EditPara");
    EXPECT_EQ(Selected()->GetObject(), placed);
    EXPECT_TRUE(doc_->IsModified());
  }
  // Undo takes the last one away; redo brings it back.
  Undo()->Undo();
  Settle();
  EXPECT_EQ(Core()->GetObjectCount(), count - 1);
  Undo()->Redo();
  Settle();
  EXPECT_EQ(Core()->GetObjectCount(), count);

  // A file that is no picture: a message, nothing placed, the hand tool takes over.
  std::atomic<bool> boxSeen{false};
  std::thread answer = AnswerMessageBox(&boxSeen);
  g_chosenFile = CString(doctest::Wide(Data("broken.png")).c_str());
  mdi_->SendMessage(WM_COMMAND, 12784, 0);
  answer.join();
  Settle();
  EXPECT_TRUE(boxSeen);
  EXPECT_STREQ(QndGetAppServices()->GetCurrentTool()->GetName(), "Hand");
  EXPECT_EQ(Core()->GetObjectCount(), count);

  // Files dropped on the window: the file that is no picture is skipped with a message, the JPEG
  // is placed and selected in the editing tool, one undo step.
  CArray<CString, const CString&> dropped;
  dropped.Add(CString(doctest::Wide(Data("broken.png")).c_str()));
  dropped.Add(CString(doctest::Wide(Data("tall.jpg")).c_str()));
  boxSeen = false;
  answer = AnswerMessageBox(&boxSeen);
  mdi_->DropImageFiles(dropped);
  answer.join();
  Settle();
  EXPECT_TRUE(boxSeen);
  ASSERT_EQ(Core()->GetObjectCount(), count + 1);
  EXPECT_EQ(Selected()->GetObject(), Core()->GetObject(count));
  EXPECT_STREQ(QndGetAppServices()->GetCurrentTool()->GetName(), "EditPara");
  Box dropBox = BoxOf(Core()->GetObject(count));
  EXPECT_TRUE(Near(dropBox.r - dropBox.l, 50, 0.5f) && Near(dropBox.t - dropBox.b, 200, 0.5f));
  Undo()->Undo();
  Settle();
  EXPECT_EQ(Core()->GetObjectCount(), count);

  ASSERT_TRUE(SaveAndCheck(path));
  doctest::ShellResult list = doctest::RunHostShell("pdfimages -list " + doctest::Quote(doctest::PosixPath(path)));
  // The PNG keeps its transparency as a soft mask; both at their own pixel sizes.
  EXPECT_TRUE(ListsImage(list.output, "image", 400, 100, "rgb")) << list.output;
  EXPECT_TRUE(ListsImage(list.output, "smask", 400, 100, "gray")) << list.output;
  EXPECT_TRUE(ListsImage(list.output, "image", 100, 400, "rgb")) << list.output;
  viewtest::Shot page;
  ASSERT_TRUE(Pdftoppm(path, 1, 612, 792, &page));
  // The badge's red disc (the picture's middle) lies 100 points right of the click, 25 below.
  const uint8_t* disc = page.At(330 + 100, 792 - (700 - 25));
  EXPECT_TRUE(IsRed(disc)) << int(disc[0]) << "," << int(disc[1]) << "," << int(disc[2]);
  // Where the badge is transparent the page shows through (white).
  const uint8_t* clear = page.At(330 + 150, 792 - (700 - 5));
  EXPECT_TRUE(clear[0] > 240 && clear[1] > 240 && clear[2] > 240);
  ExpectShownAsPdftoppm(path, "edit-add-image-saved");
}

// ---- refusals ------------------------------------------------------------------------------------------

TEST_F(Edit, LockedDocumentRefusesEditing) {
  ASSERT_NE(Open(Data("locked.pdf")), nullptr);
  EditTool();
  MoveTo(Client(300, 300));
  int objects = Core()->GetObjectCount();
  int modify = 1, a, b, c, d, e, f;
  doc_->GetPermissions(&modify, &a, &b, &c, &d, &e, &f);
  ASSERT_EQ(modify, 0) << "full access " << doc_->GetCoreDocument()->HasFullAccess() << " permissions "
                       << doc_->GetCoreDocument()->GetPermissions();
  // The permission password is asked first (cancelled here), then the refusal shows.
  std::atomic<bool> first{false}, second{false};
  auto answerBoth = [&](const std::string& shot) {
    first = second = false;
    return std::thread([&first, &second, shot] {
      HWND box = WaitForWindowClass(L"#32770", 8000);
      if (box == nullptr) return;
      first = true;
      Sleep(150);
      PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
      // The refusal is the next box, not the prompt still closing.
      for (int waited = 0; waited < 8000 && IsWindow(box) && IsWindowVisible(box); waited += 20) Sleep(20);
      second = AnswerBox(shot);
    });
  };
  std::thread answer = answerBoth("edit-locked-refusal");
  Click(Client(225, 210));
  answer.join();
  Settle();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(Selected(), nullptr);
  EXPECT_EQ(Tool()->GetEditState().paragraph, nullptr);
  EXPECT_EQ(Core()->GetObjectCount(), objects);
  EXPECT_FALSE(doc_->IsModified());

  // Picture files dropped on the window are refused the same way.
  CArray<CString, const CString&> dropped;
  dropped.Add(CString(doctest::Wide(Data("tall.jpg")).c_str()));
  answer = answerBoth("");
  mdi_->DropImageFiles(dropped);
  answer.join();
  Settle();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(Core()->GetObjectCount(), objects);
  EXPECT_FALSE(doc_->IsModified());
}

// ---- typing, text attributes, fonts and the clipboard --------------------------------------------------

namespace {

// Types the text as a keyboard would deliver it: each character a real key press (KEYEVENTF_UNICODE
// gives the view its WM_CHAR).
void TypeText(const std::wstring& text) {
  for (wchar_t c : text) {
    INPUT in[2] = {};
    for (int k = 0; k < 2; ++k) {
      in[k].type = INPUT_KEYBOARD;
      in[k].ki.wScan = c;
      in[k].ki.dwFlags = KEYEVENTF_UNICODE | (k ? KEYEVENTF_KEYUP : 0);
    }
    SendInput(2, in, sizeof(INPUT));
    apptest::Pump(25);
  }
}

void PressKey(WORD vk, bool shift = false) {
  if (shift) SendKey(VK_SHIFT, false);
  SendKey(vk, false);
  SendKey(vk, true);
  if (shift) SendKey(VK_SHIFT, true);
  apptest::Pump(40);
}

std::string PdfText(const std::string& path) {
  return doctest::RunHostShell("pdftotext -layout " + doctest::Quote(doctest::PosixPath(path)) + " -").output;
}

std::string Stext(const std::string& path) {
  return doctest::RunHostShell("mutool draw -F stext -o - " + doctest::Quote(doctest::PosixPath(path)) + " 2>/dev/null")
      .output;
}

// The font element of mutool's structured text that holds the character run, or "".
std::string StextFontOf(const std::string& stext, const std::string& word) {
  std::string chars;
  size_t fontAt = std::string::npos;
  std::istringstream lines(stext);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("<font ", 0) == 0) {
      chars.clear();
      fontAt = 0;
      chars = line + "|";
    } else if (line.rfind("<char ", 0) == 0 && fontAt != std::string::npos) {
      size_t c = line.find(" c=\"");
      if (c != std::string::npos) chars += line[c + 4];
    } else if (line.rfind("</font>", 0) == 0) {
      size_t bar = chars.find('|');
      if (bar != std::string::npos && chars.find(word, bar) != std::string::npos) return chars.substr(0, bar);
      fontAt = std::string::npos;
    }
  }
  return "";
}

}  // namespace

TEST_F(Edit, TypingKeysAndEachAttributeAsOneUndoStep) {
  std::string path = WorkCopy("page.pdf", "work-typing.pdf");
  ASSERT_NE(Open(path), nullptr);
  EditTool();
  CEditParaTool* tool = Tool();
  MoveTo(Client(300, 300));
  // The second paragraph: "A second paragraph of plain text that runs / on to another line ...".
  Click(Client(120, 563));
  const CParaEditState& edit = tool->GetEditState();
  ASSERT_NE(edit.paragraph, nullptr);
  IQndCore_Paragraph* p = edit.paragraph;
  PressKey(VK_HOME);
  EXPECT_EQ(edit.anchor, 0) << "Home after a click goes to the line's start";
  int steps = Undo()->GetPosition();
  TypeText(L"New ");
  EXPECT_EQ(Undo()->GetPosition(), steps + 4) << "one undo step per typed character";
  EXPECT_EQ(edit.anchor, 4);
  Shot("edit-typing-in-progress");
  // Enter breaks the line; Backspace joins it again; Delete takes the character after the caret.
  PressKey(VK_RETURN);
  EXPECT_EQ(std::wstring(p->GetText(0, 5)), L"New \n");
  PressKey(VK_BACK);
  PressKey(VK_DELETE);
  EXPECT_EQ(std::wstring(p->GetText(0, 8)), L"New  sec");
  int before = Undo()->GetPosition();
  PressKey(VK_BACK);
  PressKey(VK_BACK);
  PressKey(VK_BACK);
  PressKey(VK_BACK);
  PressKey(VK_BACK);
  EXPECT_EQ(edit.anchor, 0);
  EXPECT_EQ(Undo()->GetPosition(), before + 4) << "Backspace at the start deletes nothing and records nothing";
  EXPECT_EQ(std::wstring(p->GetText(0, 6)), L" secon");
  PressKey(VK_DELETE);
  // Arrows move the caret; End goes to the line's end; Shift+arrows select from the caret.
  PressKey(VK_RIGHT);
  PressKey(VK_RIGHT);
  PressKey(VK_LEFT);
  EXPECT_EQ(edit.anchor, 1);
  PressKey(VK_HOME);
  for (int i = 0; i < 6; ++i) PressKey(VK_RIGHT, true);
  EXPECT_EQ(edit.anchor, 0);
  EXPECT_EQ(edit.end, 6);
  EXPECT_EQ(std::wstring(p->GetText(edit.anchor, edit.end)), L"second");
  Shot("edit-typing-shift-selection");

  // The thirteen sink operations, each through the application's broadcast (as the task panel
  // sends them) or the sink, on "second" (0..6); each one undo step; a screenshot after each.
  struct Case {
    const char* name;
    std::function<void()> apply;
    std::function<bool()> took;
  };
  // A monospaced Western face of the test prefix.
  IQndEdt_FontManager* fonts = g_app.GetFontManager();
  int courier = -1;
  for (int i = 0; i < fonts->GetFontCount() && courier < 0; ++i) {
    std::wstring face = fonts->GetFontAt(i)->lfFaceName;
    if (fonts->GetFontAt(i)->lfCharSet == 0 && face.find(L"Mono") != std::wstring::npos) courier = i;
  }
  ASSERT_GE(courier, 0) << "a monospaced face is installed in the test prefix";
  float box0[8];
  p->GetBBox(box0);
  CQndEdt_TextFormatView* view = TextView();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->IsWindowVisible()) << "the editing tool shows the text page";
  // Size 20 is entry 13 of the size list; the second swatch of the colour row is 0x903CF0 (BGR).
  const Case cases[] = {
      {"size", [&] { ChooseListItem(view->GetSizeList(), 13); }, [p] { return p->GetFontSizeAt(3) == 20.0f; }},
      {"colour", [&] { ClickTextWidget(33925); }, [p] { return p->GetTextColorAt(3) == 0xFFF03C90u; }},
      {"bold", [&] { ClickTextWidget(ID_TEXTFMT_BOLD); }, [p] { return p->IsBoldAt(3) != 0; }},
      {"italic", [&] { ClickTextWidget(ID_TEXTFMT_ITALIC); }, [p] { return p->IsItalicAt(3) != 0; }},
      {"underline", [&] { ClickTextWidget(ID_TEXTFMT_UNDERLINE); }, [p] { return p->IsUnderlineAt(3) != 0; }},
      {"strikeout", [&] { ClickTextWidget(ID_TEXTFMT_STRIKEOUT); }, [p] { return p->IsStrikeoutAt(3) != 0; }},
      {"superscript", [&] { ClickTextWidget(ID_TEXTFMT_SUPERSCRIPT); }, [p] { return p->IsSuperscriptAt(3) != 0; }},
      {"normal script", [&] { ClickTextWidget(ID_TEXTFMT_SUPERSCRIPT); }, [p] { return p->IsSuperscriptAt(3) == 0; }},
      // Spacing and scale have no control on the page: the sink is called directly.
      {"char spacing", [tool] { tool->SetCharSpacing(2.0f); }, [p] { return p->GetCharSpacingAt(3) == 2.0f; }},
      {"char value", [tool] { tool->SetCharValue(120.0f); }, [p] { return p->GetCharValueAt(3) == 120.0f; }},
      {"line spacing", [tool] { tool->SetLineSpacing(30.0f); }, [p] { return p->GetLineSpacing() == 30.0f; }},
      {"alignment", [&] { ClickTextWidget(ID_TEXTFMT_ALIGN_RIGHT); }, [p] { return p->GetAlignmentAt(3) == 2; }},
      {"face", [&] { ChooseListItem(view->GetFaceList(), courier); },
       [p] { return std::wstring(p->GetFontAt(3)->GetFontName()).find(L"Mono") != std::wstring::npos ||
                    std::wstring(p->GetFontAt(3)->GetFontName()).find(L"Courier") != std::wstring::npos; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int at = Undo()->GetPosition();
    c.apply();
    Settle();
    EXPECT_EQ(Undo()->GetPosition(), at + 1);
    EXPECT_TRUE(c.took());
    EXPECT_EQ(std::wstring(p->GetText(edit.anchor, edit.end)), L"second") << "the selection stays on the word";
    Shot(std::string("edit-attribute-") + c.name);
  }
  tool->NoOp();
  ASSERT_TRUE(SaveAndCheck(path));
  CopyFileA(path.c_str(), Data("work-typing-styled.pdf").c_str(), FALSE);
  std::string text = PdfText(path);
  EXPECT_NE(text.find("paragraph of plain"), std::string::npos) << text;
  EXPECT_EQ(text.find("New"), std::string::npos) << text;
  std::string stext = Stext(path);
  std::string styled = StextFontOf(stext, "second");
  // The horizontal scale of 120 % makes the size mutool reports 20 x sqrt(1.2).
  EXPECT_NE(styled.find("size=\"21.9"), std::string::npos) << styled;
  EXPECT_TRUE(styled.find("Mono") != std::string::npos || styled.find("Courier") != std::string::npos) << styled;
  // The colour comes back within a rounding step (0x3c may be written as 0.235).
  EXPECT_TRUE(stext.find("color=\"#f03c90\" c=\"s\"") != std::string::npos ||
              stext.find("color=\"#f03b90\" c=\"s\"") != std::string::npos);
  std::string plain = StextFontOf(stext, "paragraph");
  EXPECT_NE(plain.find("Times"), std::string::npos) << plain;
  EXPECT_NE(plain.find("size=\"12\""), std::string::npos) << plain;
  viewtest::Shot page;
  ASSERT_TRUE(Pdftoppm(path, 1, 612, 792, &page));
  ExpectShownAsPdftoppm(path, "edit-attributes-saved");

  // Every step undone gives the original text back.
  EditTool();
  while (Undo()->CanUndo()) Undo()->Undo();
  Settle();
  ASSERT_TRUE(SaveAndCheck(path));
  text = PdfText(path);
  EXPECT_NE(text.find("A second paragraph of plain text that runs"), std::string::npos) << text;
  EXPECT_EQ(StextFontOf(Stext(path), "second").find("size=\"20\""), std::string::npos);
}

TEST_F(Edit, SinkWithoutRangeKeepsPendingAttributesForTyping) {
  std::string path = WorkCopy("page.pdf", "work-pending.pdf");
  ASSERT_NE(Open(path), nullptr);
  EditTool();
  CEditParaTool* tool = Tool();
  MoveTo(Client(300, 300));
  Click(Client(120, 563));
  const CParaEditState& edit = tool->GetEditState();
  ASSERT_NE(edit.paragraph, nullptr);
  IQndCore_Paragraph* p = edit.paragraph;
  PressKey(VK_HOME);
  int steps = Undo()->GetPosition();
  // No range: bold, size and colour only become pending; a size below 1 is ignored.
  g_app.NotifyBold(1);
  g_app.NotifyFontSize(16.0f);
  g_app.NotifyFontSize(0.5f);
  g_app.NotifyTextColor(0xFF0000CCu);
  EXPECT_EQ(Undo()->GetPosition(), steps) << "nothing recorded without a range";
  EXPECT_EQ(edit.fontSize, 16.0f);
  TypeText(L"Zq");
  EXPECT_TRUE(p->IsBoldAt(1));
  EXPECT_EQ(p->GetFontSizeAt(1), 16.0f);
  EXPECT_EQ(p->GetTextColorAt(2), 0xFF0000CCu);
  EXPECT_FALSE(p->IsBoldAt(3)) << "the text after is untouched";
  // Alignment needs only a caret: it aligns the caret's paragraph.
  g_app.NotifyTextAlign(1);
  EXPECT_EQ(p->GetAlignmentAt(1), 1);
  ASSERT_TRUE(SaveAndCheck(path));
  std::string text = PdfText(path);
  EXPECT_NE(text.find("Zq"), std::string::npos) << text;
  EXPECT_NE(text.find("A second"), std::string::npos) << text;
  std::string typed = StextFontOf(Stext(path), "Zq");
  EXPECT_NE(typed.find("size=\"16\""), std::string::npos) << typed;
}

TEST_F(Edit, CharsetsAndFontChoiceForTypedText) {
  // The character set of a character, under a Japanese and a Western code page.
  struct Charset {
    unsigned int code;
    int under932, under1252;
  };
  const Charset table[] = {
      {L'A', 0, 0},         {0x4E00, 128, 134}, {0x2014, 134, 134}, {0x00E9, 1, 1},     {0x011E, 162, 162},
      {0x0100, 238, 238},   {0x3042, 128, 128}, {0xAC00, 129, 129}, {0x0416, 204, 204}, {0x03B1, 161, 161},
      {0x05D0, 177, 177},   {0x0627, 178, 178}, {0x0E01, 222, 222}, {0x1EA0, 163, 163}, {0x20A9, 129, 129},
      {0x007F, 1, 1},       {0x2603, 1, 1},
  };
  for (const Charset& c : table) {
    EXPECT_EQ(CharsetForCharUnderCodePage(c.code, 932), c.under932) << std::hex << c.code;
    EXPECT_EQ(CharsetForCharUnderCodePage(c.code, 1252), c.under1252) << std::hex << c.code;
  }

  std::string path = WorkCopy("page.pdf", "work-fonts.pdf");
  ASSERT_NE(Open(path), nullptr);
  EditTool();
  CEditParaTool* tool = Tool();
  MoveTo(Client(300, 300));
  Click(Client(120, 563));
  ASSERT_NE(tool->GetEditState().paragraph, nullptr);
  // The face each character gets with the fonts of the test prefix: the paragraph's own font where
  // it has the character, else an installed face of the character's set (the CJK faces are Noto
  // CJK there). No installed face has Thai: the font given lacks it, and typing it changes nothing.
  struct Choice {
    unsigned int code;
    const wchar_t* face;  // part of the chosen font's name; null: the paragraph's own font
    bool shows;
  };
  const Choice choices[] = {{L'x', nullptr, true},    {0x00E9, L"", true},     {0x0416, L"", true},
                            {0x03B1, L"", true},      {0x05D0, L"", true},     {0x0627, L"", true},
                            {0x4E2D, L"CJK", true},   {0x3042, L"CJK", true},  {0xAC00, L"CJK", true},
                            {0x0E01, L"", false}};
  for (const Choice& c : choices) {
    IQndCore_Font* font = tool->ChooseFontForChar(c.code, 0);
    ASSERT_NE(font, nullptr) << std::hex << c.code;
    std::wstring name = font->GetFontName();
    EXPECT_EQ(font->HasGlyph(c.code) != 0, c.shows) << std::hex << c.code << " " << CStringA(name.c_str()).GetString();
    if (c.face == nullptr) {
      EXPECT_EQ(font, tool->GetEditState().paragraph->GetFontAt(1)) << std::hex << c.code;
    } else {
      EXPECT_NE(name.find(c.face), std::wstring::npos) << std::hex << c.code << " " << CStringA(name.c_str()).GetString();
    }
  }
  // Typed for real: the ideograph goes in (one step), the Thai letter is dropped (no step).
  IQndCore_Paragraph* p = tool->GetEditState().paragraph;
  int count = p->GetCharCount(), steps = Undo()->GetPosition();
  TypeText(L"\x4E2D\x0E01");
  EXPECT_EQ(p->GetCharCount(), count + 1);
  EXPECT_EQ(Undo()->GetPosition(), steps + 1);
  ASSERT_TRUE(SaveAndCheck(path));
  EXPECT_NE(PdfText(path).find("\xE4\xB8\xAD"), std::string::npos) << "the ideograph extracts";
  // Pasted Latin then Cyrillic: two runs of one character set each, each with a font that shows it.
  CArray<CTextRun*, CTextRun*> runs;
  EXPECT_EQ(tool->SplitTextIntoRuns(L"Ab\tc\x0416\x0417", runs), 2);
  EXPECT_EQ(runs[0]->text, L"Abc");
  EXPECT_EQ(runs[1]->charset, 204);
  for (int i = 0; i < runs.GetSize(); ++i) {
    EXPECT_NE(runs[i]->font, nullptr);
    delete runs[i];
  }
}

// Home, End and the arrows place the caret as a click does: its attributes become those of the
// character before it. Clicking the small raised "A" of a logo, then End, typed in the logo's small
// size at the end of a line of 14-point words.
TEST_F(Edit, KeysThatPlaceTheCaretTakeTheAttributesBeforeIt) {
  std::string path = WorkCopy("logo.pdf", "work-logo.pdf");
  ASSERT_NE(Open(path), nullptr);
  EditTool();
  CEditParaTool* tool = Tool();
  MoveTo(Client(300, 300));
  Click(Client(111.8f, 704));
  const CParaEditState& edit = tool->GetEditState();
  ASSERT_NE(edit.paragraph, nullptr);
  IQndCore_Paragraph* p = edit.paragraph;
  ASSERT_EQ(edit.fontSize, 9.0f) << "the click reads the small A";
  PressKey(VK_END);
  EXPECT_EQ(edit.fontSize, 14.0f) << "End: the line's last word";
  int end = edit.anchor;
  TypeText(L"s");
  EXPECT_EQ(p->GetFontSizeAt(end + 1), 14.0f) << "typed at the line's end in its words' size";
  EXPECT_EQ(p->IsSuperscriptAt(end + 1), 0);
  // Back onto the small A by arrows, and to the line's start by Home.
  Click(Client(111.8f, 704));
  ASSERT_EQ(edit.fontSize, 9.0f);
  PressKey(VK_RIGHT);
  EXPECT_EQ(edit.fontSize, 14.0f) << "Right: past the logo's T";
  PressKey(VK_LEFT);
  EXPECT_EQ(edit.fontSize, 9.0f) << "Left: after the A again";
  PressKey(VK_HOME);
  EXPECT_EQ(edit.fontSize, 14.0f) << "Home: the line's first word";
}

TEST_F(Edit, ClipboardTextObjectsSelectAllAndDelete) {
  std::string path = WorkCopy("page.pdf", "work-clipboard.pdf");
  std::string other = WorkCopy("page.pdf", "work-clipboard-other.pdf");
  ASSERT_NE(Open(path), nullptr);
  EditTool();
  CEditParaTool* tool = Tool();
  MoveTo(Client(300, 300));
  Click(Client(120, 563));
  const CParaEditState& edit = tool->GetEditState();
  ASSERT_NE(edit.paragraph, nullptr);
  IQndCore_Paragraph* p = edit.paragraph;
  PressKey(VK_HOME);
  for (int i = 0; i < 9; ++i) PressKey(VK_RIGHT, true);  // "A second "
  // The paragraph's menu copies the range (Copy, position 1).
  CopyTextToClipboard(L"");
  ASSERT_TRUE(RightClickMenu(Client(100, 563), 1, "edit-paragraph-menu-with-range"));
  EXPECT_EQ(ReadClipboardText(), L"A second ");
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
  EXPECT_EQ(ReadClipboardText(), L"A second ");
  int steps = Undo()->GetPosition();
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_CUT, 0);
  Settle();
  EXPECT_EQ(Undo()->GetPosition(), steps + 1);
  EXPECT_EQ(std::wstring(p->GetText(0, 9)), L"paragraph");
  // Paste at the end of the line; then outside text with line ends, a tab and Cyrillic.
  PressKey(VK_END);
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
  Settle();
  EXPECT_EQ(Undo()->GetPosition(), steps + 2) << "one step per paste";
  CopyTextToClipboard(L"x\ty\r\n\x0416\x0438\x0437\x043D\x044C\rZ\n");
  steps = Undo()->GetPosition();
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
  Settle();
  EXPECT_EQ(Undo()->GetPosition(), steps + 1);
  CString name;
  EXPECT_EQ(Undo()->GetAction(steps)->GetName(name), L"Paste Text");
  Shot("edit-pasted-text");
  // A character no installed font has: the whole paste is refused, nothing half inserted.
  int count = p->GetCharCount();
  CopyTextToClipboard(L"ok \xE000\xE001 ok");
  EXPECT_EQ(tool->Paste(Page()), 0);
  EXPECT_EQ(p->GetCharCount(), count);
  EXPECT_EQ(Undo()->GetPosition(), steps + 1);
  // Select All and Delete (the Edit commands): the paragraph's text goes, in one step.
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_SELECT_ALL, 0);
  EXPECT_EQ(edit.anchor, 0);
  EXPECT_EQ(edit.end, p->GetCharCount() - 1);
  EXPECT_EQ(tool->DeselectAll(Page()), 1);
  EXPECT_EQ(edit.end, -1);
  std::wstring all = p->GetText(0, p->GetCharCount() - 1);
  EXPECT_NE(all.find(L"A second xy\n\x0416\x0438\x0437\x043D\x044C\nZ\n"), std::wstring::npos) << CStringA(CString(all.c_str())).GetString();
  ASSERT_TRUE(SaveAndCheck(path));
  std::string text = PdfText(path);
  EXPECT_NE(text.find("\xD0\x96\xD0\xB8\xD0\xB7\xD0\xBD\xD1\x8C"), std::string::npos) << text;

  // Into another document: the clipboard's text goes into its first paragraph.
  CopyTextToClipboard(L"Shared");
  ASSERT_NE(Open(other), nullptr);
  EditTool();
  MoveTo(Client(300, 300));
  Click(Client(120, 703));
  ASSERT_NE(Tool()->GetEditState().paragraph, nullptr);
  PressKey(VK_HOME);
  EXPECT_EQ(ReadClipboardText(), L"Shared");
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
  Settle();
  EXPECT_EQ(std::wstring(Tool()->GetEditState().paragraph->GetText(0, 9)), L"SharedThe") << Tool()->GetEditState().anchor;
  ASSERT_TRUE(SaveAndCheck(other));
  text = PdfText(other);
  EXPECT_NE(text.find("SharedThe quick brown fox"), std::string::npos) << text;

  // Objects: the green picture copied goes on the clipboard as XML and comes back centred on the
  // page, selected, on top; cut removes it as one undo step. Damaged object data pastes nothing.
  Click(Client(560, 300));
  Click(Client(420, 420));
  ASSERT_NE(Selected(), nullptr);
  auto* green = static_cast<IQndCore_PageObject*>(Selected()->GetObject());
  int objects = Core()->GetObjectCount();
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
  IQndCore_XmlElement* xml = ReadClipboardObjectXml();
  ASSERT_NE(xml, nullptr);
  xml->Release();
  Click(Client(560, 300));
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
  Settle();
  ASSERT_EQ(Core()->GetObjectCount(), objects + 1);
  IQndCore_PageObject* pasted = Core()->GetObject(objects);
  ASSERT_NE(pasted->AsImage(), nullptr);
  Box b = BoxOf(pasted);
  EXPECT_TRUE(Near((b.l + b.r) / 2, 306, 1.0f) && Near((b.b + b.t) / 2, 396, 1.0f)) << b.l << "," << b.b;
  ASSERT_NE(Selected(), nullptr);
  EXPECT_EQ(Selected()->GetObject(), pasted);
  steps = Undo()->GetPosition();
  Click(Client(420, 420));
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_CUT, 0);
  Settle();
  EXPECT_EQ(Core()->GetObjectIndex(green), -1);
  EXPECT_EQ(ObjectAt(420, 420), nullptr);
  Undo()->Undo();
  Settle();
  EXPECT_NE(ObjectAt(420, 420), nullptr) << "the cut picture is back";
  const char junk[] = "<object type=\"image\" width=\"99999999\"><data>%%%%</data></object>";
  ASSERT_TRUE(PutObjectXmlOnClipboard(junk, sizeof(junk) - 1));
  objects = Core()->GetObjectCount();
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
  Settle();
  EXPECT_EQ(Core()->GetObjectCount(), objects);
  ASSERT_TRUE(SaveAndCheck(other));
  doctest::ShellResult list = doctest::RunHostShell("pdfimages -list " + doctest::Quote(doctest::PosixPath(other)));
  EXPECT_TRUE(ListsImage(list.output, "image", 120, 80, "rgb")) << list.output;
}

TEST_F(Edit, TextFormatViewFollowsTheSelectionAndANewOneChangesNoOtherDocument) {
  // Size steps of the view's commands.
  const float steps[][3] = {{11, 12, 10.5f}, {13, 14, 12}, {72, 72, 48}, {80, 80, 72}, {5, 5.5f, 5}, {12, 14, 11}};
  for (const auto& s : steps) {
    EXPECT_EQ(CQndEdt_TextFormatView::NextSize(s[0]), s[1]) << s[0];
    EXPECT_EQ(CQndEdt_TextFormatView::PreviousSize(s[0]), s[2]) << s[0];
  }
  EXPECT_EQ(CQndEdt_TextFormatView::FormatSize(10.5f), L"10.5");
  EXPECT_EQ(CQndEdt_TextFormatView::FormatSize(13.0f), L"13");

  std::string path = WorkCopy("page.pdf", "work-view.pdf");
  std::string other = WorkCopy("page.pdf", "work-view-other.pdf");
  ASSERT_NE(Open(path), nullptr);
  EditTool();
  CEditParaTool* tool = Tool();
  MoveTo(Client(300, 300));
  Click(Client(120, 563));
  const CParaEditState& edit = tool->GetEditState();
  ASSERT_NE(edit.paragraph, nullptr);
  IQndCore_Paragraph* p = edit.paragraph;
  CQndEdt_TextFormatView* view = TextView();
  ASSERT_TRUE(view->IsWindowVisible());
  // A click shows the paragraph's attributes: Times 12, black, left, nothing checked.
  EXPECT_EQ(view->GetCurrentSize(), 12.0f);
  EXPECT_EQ(view->GetSizeList()->GetCurSel() >= 0 ? static_cast<int>(view->GetSizeList()->GetItemData(view->GetSizeList()->GetCurSel())) : -1, 9);
  EXPECT_FALSE(view->FindWidget(ID_TEXTFMT_BOLD)->IsChecked());
  // Sizes that are no list entry show in the field.
  view->SetTextFormat(nullptr, 13.0f, 1, 0, 1, 0, 0, 2, 0xFF00FF00u, 0, 0, 0);
  EXPECT_EQ(view->GetSizeList()->GetCurSel(), -1);
  CString field;
  view->GetSizeList()->GetWindowText(field);
  EXPECT_EQ(field, L"13");
  EXPECT_TRUE(view->FindWidget(ID_TEXTFMT_BOLD)->IsChecked());
  EXPECT_TRUE(view->FindWidget(ID_TEXTFMT_SUBSCRIPT)->IsChecked());
  EXPECT_TRUE(view->FindWidget(ID_TEXTFMT_ALIGN_CENTER)->IsChecked());
  EXPECT_EQ(view->GetCurrentColor(), RGB(0, 255, 0));
  view->SetTextFormat(nullptr, 10.5f, 0, 0, 0, 0, 0, 0, 0xFF000000u, 0, 0, 0);
  ASSERT_GE(view->GetSizeList()->GetCurSel(), 0);
  EXPECT_EQ(static_cast<int>(view->GetSizeList()->GetItemData(view->GetSizeList()->GetCurSel())), 7);
  view->GetFaceList()->ShowDropDown(TRUE);
  Shot("edit-text-view-face-list-open");
  view->GetFaceList()->ShowDropDown(FALSE);
  view->GetSizeList()->ShowDropDown(TRUE);
  Shot("edit-text-view-size-list-open");
  view->GetSizeList()->ShowDropDown(FALSE);
  Settle();

  // Collapsed, the page is a column of four icons, each opening its pop-up.
  CQndEdt_RightPanelView* panel = static_cast<CQndEdt_ShowView*>(view_->GetParent())->GetRightPanel();
  panel->Collapse();
  Settle();
  for (int id : {ID_TEXTFMT_POPUP_FONT, ID_TEXTFMT_POPUP_SIZE, ID_TEXTFMT_POPUP_ALIGN, ID_TEXTFMT_POPUP_COLOR}) {
    SCOPED_TRACE(id);
    std::atomic<bool> seen{false};
    std::thread closer([&seen, id] {
      HWND popup = WaitForWindowClass(L"#32770", 8000);
      if (popup == nullptr) return;
      seen = true;
      Sleep(150);
      SaveScreenshot(popup, "edit-text-view-popup-" + std::to_string(id));
      PostMessageW(popup, WM_COMMAND, IDCANCEL, 0);
    });
    ClickTextWidget(id);
    closer.join();
    Settle();
    EXPECT_TRUE(seen) << "no pop-up";
  }
  panel->SetExpanded(1);
  Settle();

  // "second" selected and made 20 points; then a second document opens with a new text page. Its
  // lists start at their defaults, but nothing reaches the first document's selection.
  PressKey(VK_HOME);
  for (int i = 0; i < 6; ++i) PressKey(VK_RIGHT, true);
  ChooseListItem(view->GetSizeList(), 13);
  ASSERT_EQ(p->GetFontSizeAt(3), 20.0f);
  IQndCore_Font* font = p->GetFontAt(3);
  CQuandorDoc* first = doc_;
  int position = first->GetUndoManager()->GetPosition();
  ASSERT_NE(Open(other), nullptr);
  EXPECT_EQ(p->GetFontSizeAt(3), 20.0f);
  EXPECT_EQ(p->GetFontAt(3), font);
  EXPECT_EQ(first->GetUndoManager()->GetPosition(), position);
  EXPECT_FALSE(doc_->IsModified());
}

namespace {

// Records what the command route's update handlers say of a command.
struct UpdateProbe : CCmdUI {
  int enabled = -1;
  void Enable(BOOL on) override { enabled = on ? 1 : 0; }
};

}  // namespace

TEST_F(Edit, AddTextMakesAParagraphToTypeIntoAndArrowsNudge) {
  std::string path = WorkCopy("page.pdf", "work-addtext.pdf");
  ASSERT_NE(Open(path), nullptr);
  UpdateProbe probe;
  probe.m_nID = ID_ADD_TEXT;
  probe.DoUpdate(mdi_, TRUE);
  EXPECT_EQ(probe.enabled, 1) << "Add Text is enabled";
  mdi_->SendMessage(WM_COMMAND, ID_ADD_TEXT, 0);
  Settle();
  CEditParaTool* tool = Tool();
  ASSERT_EQ(QndGetAppServices()->GetCurrentTool(), static_cast<IQndEdt_Tool*>(tool));
  MoveTo(Client(300, 300));
  int steps = Undo()->GetPosition();
  Click(Client(380, 320));
  const CParaEditState& edit = tool->GetEditState();
  ASSERT_NE(edit.paragraph, nullptr);
  EXPECT_EQ(edit.newParagraph, 1);
  IQndCore_Paragraph* fresh = edit.paragraph;
  // Delete on the still empty paragraph removes it.
  PressKey(VK_DELETE);
  EXPECT_EQ(tool->GetEditState().paragraph, nullptr);
  mdi_->SendMessage(WM_COMMAND, ID_ADD_TEXT, 0);
  Click(Client(380, 320));
  ASSERT_NE(edit.paragraph, nullptr);
  fresh = edit.paragraph;
  steps = Undo()->GetPosition();
  TypeText(L"Hello there");
  EXPECT_EQ(Undo()->GetPosition(), steps + 11);
  EXPECT_EQ(std::wstring(fresh->GetText(0, 11)), L"Hello there");
  Shot("edit-add-text-typed");

  // A paragraph picked by its frame moves one point per arrow, one step each.
  Box before = BoxOf(fresh);
  RECT r = CEditParaTool::GetParagraphDeviceRect(Page(), fresh);
  Click(Client(560, 300));
  Click(POINT{r.left - 7, (r.top + r.bottom) / 2});
  ASSERT_EQ(edit.paragraph, fresh);
  ASSERT_EQ(edit.anchor, -1) << "picked by the frame";
  steps = Undo()->GetPosition();
  PressKey(VK_RIGHT);
  PressKey(VK_UP);
  EXPECT_EQ(Undo()->GetPosition(), steps + 2);
  EXPECT_TRUE(Near(BoxOf(fresh).l - before.l, 1, 0.01f) && Near(BoxOf(fresh).t - before.t, 1, 0.01f));

  // A multiple selection: only its paragraphs move, as one step "MoveMulti".
  Click(Client(560, 300));
  Click(Client(110, 694), true);
  Click(Client(90, 556), true);
  Click(Client(420, 420), true);
  ASSERT_EQ(CEditParaTool::MultiSelCount(Page()), 3);
  IQndCore_PageObject* green = ObjectAt(420, 420);
  Box greenBefore = BoxOf(green);
  IQndCore_Paragraph* top = static_cast<IQndCore_Paragraph*>(CEditParaTool::MultiSelAt(Page(), 0)->GetObject());
  Box topBefore = BoxOf(top);
  steps = Undo()->GetPosition();
  PressKey(VK_DOWN);
  EXPECT_EQ(Undo()->GetPosition(), steps + 1);
  CString name;
  EXPECT_EQ(Undo()->GetAction(steps)->GetName(name), L"MoveMulti");
  EXPECT_TRUE(Near(BoxOf(top).t - topBefore.t, -1, 0.01f));
  EXPECT_TRUE(Near(BoxOf(green).t, greenBefore.t, 0.01f)) << "images stay";
  ASSERT_TRUE(SaveAndCheck(path));
  EXPECT_NE(PdfText(path).find("Hello there"), std::string::npos);
}
