// Links in a started application, driven with real mouse input (SendInput): the link tool draws a
// link to a page view, to a web address and to a file through the "Link" dialog and the Set
// Destination dialog; the saved file holds /Dest, /URI and /Launch as qpdf reads them; a click on
// each follows it (the page shown, the prompts answered, the shell call recorded instead of
// made); addresses and files a link may not open are refused; cancelling either dialog leaves no
// link and nothing to redo; "Edit..." opens on the link's own look.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "annotations/IQndEdt_Tool.h"
#include "annotations/LinkLaunch.h"
#include "annotations/RectLinkTool.h"
#include "annotations/tests/support/AnnotTestSupport.h"
#include "annotations/tests/support/AnnotWindowTest.h"
#include "document/UndoManager.h"
#include "document/tests/support/ProgramWindows.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "screenshot_win.h"

namespace {

CQuandorApp g_app;

using namespace annottest;

std::string Data(const std::string& name) { return tolmark::test::DataPath("annotations_links", name); }

// The shell calls the links asked for: recorded, never made.
std::mutex g_shellLock;
std::vector<std::wstring> g_shellCalls;
void RecordShell(const wchar_t* target, int) {
  std::lock_guard<std::mutex> lock(g_shellLock);
  g_shellCalls.push_back(target);
}
std::vector<std::wstring> ShellCalls() {
  std::lock_guard<std::mutex> lock(g_shellLock);
  return g_shellCalls;
}

class Links : public WindowTest {
 protected:
  static void SetUpTestSuite() {
    apptest::DeleteProfile();
    StartProgram(1100, 900);
    SetLinkShellOpen(&RecordShell);
  }
  void SetUp() override {
    std::lock_guard<std::mutex> lock(g_shellLock);
    g_shellCalls.clear();
  }
  CQuandorDoc* Open(const std::string& fixture, const std::string& copy) {
    return OpenCopy(Data(fixture), Data("out-" + copy));
  }
  void ShowPage(int index) {
    view_->GoToPage(index, 1);
    Settle();
  }
  IQndCore_AnnotList* List(int page) { return view_->GetViewPage(page)->GetAnnotList(); }
  // A link on page 0 made through the core, leading to the address or file.
  IQndCore_Annot* AddLink(float top, const char* uri, const wchar_t* file) {
    IQndCore_Annot* link = List(0)->AddAnnot(QNDCORE_ANNOT_LINK);
    QndCore_FloatRect r = {250, 300 - top - 20, 380, 300 - top};
    link->SetRect(r);
    if (uri) link->SetUri(uri);
    if (file) link->SetLaunchFile(file);
    link->ApplyChanges();
    view_->Invalidate();
    Settle();
    return link;
  }

};

// Answers the link dialogs as the test says, keeps what the prompts and messages said, and photographs
// each kind of dialog once.
class LinkDriver {
 public:
  // What the next "Link" dialog is given: the action (0 cancels) and its text.
  void Next(int action, const std::wstring& text = L"") {
    std::lock_guard<std::mutex> lock(mutex_);
    action_ = action;
    text_ = text;
  }
  HWND Destination() { return destination_; }
  void ForgetDestination() { destination_ = nullptr; }
  std::vector<std::wstring> Texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
  }
  std::vector<std::wstring> Captions() { return driver_.Captions(); }
  std::wstring LinkDialogState() {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
  }

 private:
  void Handle(HWND h, const std::wstring& caption) {
    int action;
    std::wstring text;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      action = action_;
      text = text_;
    }
    if (caption == L"Link") {
      Snap(h, "links-link-dialog");
      {
        wchar_t buffer[256] = {};
        std::wstring state;
        for (int id : {IDC_LINK_BORDER_LIST, IDC_LINK_THICKNESS_LIST, IDC_LINK_HIGHLIGHT_LIST}) {
          HWND box = GetDlgItem(h, id);
          LRESULT at = SendMessageW(box, CB_GETCURSEL, 0, 0);
          buffer[0] = 0;
          if (at >= 0) SendMessageW(box, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(buffer));
          state += std::wstring(buffer) + L"|";
        }
        state += IsDlgButtonChecked(h, IDC_LINK_OPEN_WEB) == BST_CHECKED ? L"web|" : L"|";
        GetDlgItemTextW(h, IDC_LINK_WEB_ADDRESS, buffer, 256);
        state += buffer;
        std::lock_guard<std::mutex> lock(mutex_);
        state_ = state;
      }
      if (action == 0) return doctest::PressButton(h, IDCANCEL);
      int radio = action == 1 ? IDC_LINK_GOTO_VIEW : (action == 2 ? IDC_LINK_OPEN_WEB : IDC_LINK_OPEN_FILE);
      SendMessageW(GetDlgItem(h, radio), BM_CLICK, 0, 0);
      if (action == 2) doctest::SetControlText(h, IDC_LINK_WEB_ADDRESS, text);
      if (action == 3) doctest::SetControlText(h, IDC_LINK_FILE_PATH, text);
      return doctest::PressButton(h, IDOK);
    }
    if (caption == L"Set Destination") {
      destination_ = h;
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      texts_.push_back(caption + L": " + doctest::DialogTexts(h));
    }
    if (caption == L"Warning") Snap(h, "links-web-prompt");
    if (caption == L"Lunch File") Snap(h, "links-file-prompt");
    doctest::PressButton(h, IDOK);
  }
  void Snap(HWND h, const char* name) {
    if (snapped_.count(name)) return;
    snapped_.insert(name);
    Sleep(150);
    tolmark::test::SaveScreenshot(h, name);
  }

  std::mutex mutex_;
  int action_ = 0;
  std::wstring text_;
  std::wstring state_;
  std::vector<std::wstring> texts_;
  std::set<std::string> snapped_;
  std::atomic<HWND> destination_{nullptr};
  doctest::DialogDriver driver_{doctest::DialogDriver::CaptionHandler([this](HWND h, const std::wstring& c) { Handle(h, c); })};
};

bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// The index of the page the link's /Dest names, as qpdf reads the file.
int DestPageOf(const std::string& path, int annot) {
  std::string script =
      "/usr/bin/python3 - " + doctest::Quote(doctest::PosixPath(path)) + " " + std::to_string(annot) +
      " <<'PY'\nimport json, subprocess, sys\n"
      "d = json.loads(subprocess.run(['qpdf', '--json=2', sys.argv[1]], check=True, capture_output=True).stdout)\n"
      "objs = d['qpdf'][1]\npages = [p['object'] for p in d['pages']]\n"
      "def v(r): return objs['obj:' + r]['value'] if isinstance(r, str) and r.endswith(' R') else r\n"
      "a = v(v(v(pages[0])['/Annots'])[int(sys.argv[2])])\n"
      "print(pages.index(v(a['/Dest'])[0]) if '/Dest' in a else -1)\nPY";
  return std::atoi(doctest::RunHostShell(script).output.c_str());
}

TEST(LinkLaunch, OnlyWebAddressesAndSafeLocalFilesAreOpened) {
  const struct {
    const wchar_t* address;
    LinkAddressKind kind;
  } addresses[] = {
      {L"https://example.org/a?b=1", kLinkAddressWeb}, {L"HTTP://example.org", kLinkAddressWeb},
      {L"mailto:someone@example.org", kLinkAddressMail}, {L"MAILTO:x@y", kLinkAddressMail},
      {L"file:///C:/windows/win.ini", kLinkAddressRefused}, {L"\\\\server\\share\\a.pdf", kLinkAddressRefused},
      {L"javascript:alert(1)", kLinkAddressRefused}, {L"example.org", kLinkAddressRefused},
      {L"http://", kLinkAddressRefused}, {L"https://a.example/\" & calc", kLinkAddressRefused},
  };
  for (const auto& a : addresses) EXPECT_EQ(ClassifyLinkAddress(a.address), a.kind) << doctest::Narrow(a.address);
  std::wstring notes = doctest::Wide(Data("notes.txt"));
  EXPECT_TRUE(IsOpenableLinkFile(notes.c_str()));
  for (const std::wstring& refused :
       {doctest::Wide(Data("tool.exe")), doctest::Wide(Data("missing.txt")), std::wstring(L"notes.txt"),
        std::wstring(L"\\\\server\\share\\notes.txt"), std::wstring(L"\\\\?\\C:\\windows\\win.ini"),
        doctest::Wide(Data("")) /* a folder */}) {
    EXPECT_FALSE(IsOpenableLinkFile(refused.c_str())) << doctest::Narrow(refused);
  }
  EXPECT_TRUE(IsDangerousFileType(L"C:\\a\\run.CMD"));
  EXPECT_TRUE(IsDangerousFileType(L"C:\\a\\run.exe. "));
  EXPECT_FALSE(IsDangerousFileType(L"C:\\a.exe\\notes"));
  // The Shift rule: 30 degrees snaps onto the diagonal, 10 degrees onto the flat.
  POINT d = SnapTo45Degrees(POINT{0, 0}, POINT{87, 50});
  EXPECT_EQ(d.x, d.y);
  EXPECT_EQ(SnapTo45Degrees(POINT{0, 0}, POINT{98, 17}).y, 0);
}

TEST_F(Links, TheToolMakesLinksThatSurviveSavingAndAreFollowed) {
  LinkDriver driver;
  ASSERT_NE(Open("pages.pdf", "made.pdf"), nullptr);
  std::wstring notes = doctest::Wide(Data("notes.txt"));
  const std::wstring address = L"https://example.org/links?a=1";

  // A link to a page view: "Next", then the view is moved to the third page and confirmed.
  driver.Next(1);
  Command(12787);
  ASSERT_STREQ(g_app.GetCurrentTool()->GetName(), "RectLink");
  Drag(Screen(0, 30, 40), Screen(0, 180, 80));
  for (int i = 0; i < 100 && driver.Destination() == nullptr; ++i) Pump(30);
  ASSERT_NE(driver.Destination(), nullptr);
  EXPECT_STREQ(g_app.GetCurrentTool()->GetName(), "Hand");
  ShowPage(2);
  int page = -1;
  float zoom = 0, left = 0, top = 0;
  view_->GetCurrentDestination(&page, &zoom, &left, &top);
  doctest::PressButton(driver.Destination(), IDOK);
  Pump(100);
  ShowPage(0);

  driver.Next(2, address);
  Command(12787);
  Drag(Screen(0, 30, 100), Screen(0, 180, 130));
  driver.Next(3, notes);
  Command(12787);
  Drag(Screen(0, 30, 150), Screen(0, 180, 180));
  Settle();
  ASSERT_EQ(List(0)->GetCount(), 3);
  tolmark::test::SaveScreenshot(g_app.m_pMainWnd->m_hWnd, "links-three-links-drawn");

  ASSERT_EQ(doc_->Save(), 1);
  std::map<std::string, std::string> facts = Facts(path_, true);
  EXPECT_EQ(facts.count("check"), 0u) << facts["check"];
  std::vector<int> links = OfSubtype(facts, 0, "/Link");
  ASSERT_EQ(links.size(), 3u);
  std::string k0 = "0." + std::to_string(links[0]) + ".";
  std::vector<float> rect = Floats(facts[k0 + "/Rect"]);
  ASSERT_EQ(rect.size(), 4u);
  EXPECT_NEAR(rect[0], 30, 1.5);
  EXPECT_NEAR(rect[3], 300 - 40, 1.5);
  std::smatch m;
  std::string dest = facts[k0 + "/Dest"];
  ASSERT_TRUE(std::regex_match(dest, m, std::regex(R"(ref \d+ /XYZ ([-\d.]+) ([-\d.]+) ([-\d.]+))"))) << dest;
  EXPECT_NEAR(std::stof(m[1]), left, 1);
  EXPECT_NEAR(std::stof(m[2]), top, 1);
  EXPECT_NEAR(std::stof(m[3]), zoom, 0.01);
  EXPECT_EQ(DestPageOf(path_, links[0]), 2);
  std::string web = facts["0." + std::to_string(links[1]) + "./A"];
  EXPECT_NE(web.find("/S /URI"), std::string::npos) << web;
  EXPECT_NE(web.find("/URI " + doctest::Narrow(address)), std::string::npos) << web;
  std::string launch = facts["0." + std::to_string(links[2]) + "./A"];
  EXPECT_NE(launch.find("/S /Launch"), std::string::npos) << launch;
  EXPECT_NE(launch.find("notes.txt"), std::string::npos) << launch;

  // Following them with the hand: the page, then the prompts, each answered with yes.
  Command(ID_BAR_HAND);
  Click(Screen(0, 100, 60));
  Settle();
  EXPECT_EQ(view_->GetCurrentPageIndex(), 2);
  ShowPage(0);
  Click(Screen(0, 100, 115));
  Settle();
  Click(Screen(0, 100, 165));
  Settle();
  std::vector<std::wstring> calls = ShellCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], address);
  EXPECT_EQ(calls[1], notes);
  std::vector<std::wstring> texts = driver.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].rfind(L"Warning: ", 0), 0u) << doctest::Narrow(texts[0]);
  EXPECT_TRUE(Contains(texts[0], L"You are opening \"" + address + L"\"")) << doctest::Narrow(texts[0]);
  EXPECT_TRUE(Contains(texts[1], L"(notes.txt)")) << doctest::Narrow(texts[1]);
  EXPECT_TRUE(Contains(texts[1], notes)) << doctest::Narrow(texts[1]);
}

TEST_F(Links, AddressesAndFilesALinkMayNotOpenAreRefused) {
  LinkDriver driver;
  ASSERT_NE(Open("pages.pdf", "refused.pdf"), nullptr);
  const char* uris[] = {"file:///C:/windows/win.ini", "\\\\server\\share\\a.pdf", "javascript:alert(1)", "example.org"};
  std::wstring files[] = {L"\\\\server\\share\\notes.txt", doctest::Wide(Data("tool.exe")), L"notes.txt"};
  Command(ID_BAR_HAND);
  size_t expected = 0;
  for (const char* uri : uris) {
    SCOPED_TRACE(uri);
    IQndCore_Annot* link = AddLink(20, uri, nullptr);
    Click(Screen(0, 300, 30));
    ++expected;
    for (int i = 0; i < 100 && driver.Texts().size() < expected; ++i) Pump(30);
    // The message box gone, and the next click at the same place no double click with this one.
    Pump(GetDoubleClickTime() + 100);
    EXPECT_EQ(driver.Texts().size(), expected);
    List(0)->RemoveAnnot(link);
  }
  for (const std::wstring& file : files) {
    SCOPED_TRACE(doctest::Narrow(file));
    IQndCore_Annot* link = AddLink(20, nullptr, file.c_str());
    Click(Screen(0, 300, 30));
    ++expected;
    for (int i = 0; i < 100 && driver.Texts().size() < expected; ++i) Pump(30);
    // The message box gone, and the next click at the same place no double click with this one.
    Pump(GetDoubleClickTime() + 100);
    EXPECT_EQ(driver.Texts().size(), expected);
    List(0)->RemoveAnnot(link);
  }
  // mailto: links are left alone, without a word.
  AddLink(20, "MAILTO:someone@example.org", nullptr);
  Click(Screen(0, 300, 30));
  Settle();
  EXPECT_EQ(driver.Texts().size(), expected);
  EXPECT_TRUE(ShellCalls().empty());
  for (const std::wstring& text : driver.Texts()) EXPECT_TRUE(Contains(text, L"was not opened")) << doctest::Narrow(text);
}

TEST_F(Links, CancellingEitherDialogLeavesNoLinkAndNothingToRedo) {
  LinkDriver driver;
  ASSERT_NE(Open("pages.pdf", "cancel.pdf"), nullptr);
  driver.Next(0);
  Command(12787);
  Drag(Screen(0, 30, 40), Screen(0, 180, 80));
  Settle();
  EXPECT_EQ(List(0)->GetCount(), 0);
  EXPECT_STREQ(g_app.GetCurrentTool()->GetName(), "RectLink");

  driver.Next(1);
  Drag(Screen(0, 30, 40), Screen(0, 180, 80));
  for (int i = 0; i < 100 && driver.Destination() == nullptr; ++i) Pump(30);
  ASSERT_NE(driver.Destination(), nullptr);
  EXPECT_EQ(List(0)->GetCount(), 1);
  doctest::PressButton(driver.Destination(), IDCANCEL);
  Settle();
  EXPECT_EQ(List(0)->GetCount(), 0);
  CUndoManager* undo = doc_->GetUndoManager();
  EXPECT_FALSE(undo->CanRedo());
  EXPECT_FALSE(undo->CanUndo());
}

TEST_F(Links, EditOpensOnTheLinksOwnLook) {
  LinkDriver driver;
  ASSERT_NE(Open("pages.pdf", "edit.pdf"), nullptr);
  IQndCore_Annot* link = AddLink(20, "https://example.org/edit", nullptr);
  link->SetBorderWidth(3);
  link->SetBorderStyle(QNDCORE_BORDER_DASHED);
  link->SetColor(0x0000FF);
  link->SetHighlightMode(2);
  link->ApplyChanges();
  Command(ID_BAR_HAND);
  driver.Next(0);
  // The menu runs in the program's own loop: another thread picks "Edit..." with the keys.
  std::thread menu([&] {
    for (int i = 0; i < 200; ++i) {
      Sleep(25);
      HWND popup = FindWindowW(L"#32768", nullptr);
      if (popup == nullptr || !IsWindowVisible(popup)) continue;
      Sleep(150);
      tolmark::test::SaveScreenshot(g_app.m_pMainWnd->m_hWnd, "links-context-menu");
      Tap(VK_DOWN);
      Tap(VK_DOWN);
      Tap(VK_RETURN);
      return;
    }
  });
  Click(Screen(0, 300, 30), true);
  menu.join();
  Settle();
  EXPECT_EQ(driver.LinkDialogState(), L"Dashed|3|Outline|web|https://example.org/edit");
  uint32_t color = 0;
  EXPECT_EQ(link->GetColor(&color), 1);
  EXPECT_EQ(color & 0xFFFFFF, 0x0000FFu);  // cancelled: unchanged
}

}  // namespace
