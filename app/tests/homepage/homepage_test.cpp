// The home page and the About dialog in a started application under Wine. The home page shows its
// button and six tiles, and up to five recent files whose thumbnails are compared with pdftoppm's
// pictures of their first pages; a recent file gone from the disk is left out when the page is
// made and listed without a thumbnail when it is made again; clicking an item opens the file (or
// drops an entry that cannot be opened); hovering highlights; the layout centres the content or
// keeps it at the edges. The About dialog shows its texts, version and logo (against pdftoppm),
// and its link underlines, opens on a click and on Enter. Screens are left as screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <windows.h>

#include <string>
#include <vector>

#include "app/AboutDlg.h"
#include "app/HomePageWnd.h"
#include "app/MainFrm.h"
#include "app/QuandorApp.h"
#include "app/tests/support/AppTestSupport.h"
#include "app/tests/support/DialogSteps.h"
#include "classlib/CDocTemplate.h"
#include "classlib/CRecentFileList.h"
#include "document/QuandorDoc.h"
#include "document/tests/support/DocTestSupport.h"
#include "document/tests/support/ViewTestSupport.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "x_input_win.h"

using namespace viewtest;

namespace {

CQuandorApp g_app;

std::string Data(const std::string& name) { return tolmark::test::DataPath("app_homepage", name); }
std::wstring WData(const std::string& name) { return doctest::Wide(Data(name)); }
std::string SkinFile(const std::string& relative) {
  return doctest::Narrow(apptest::ProgramFolder()) + "Skins\\" + relative;
}

// What the recent row held right after the page was made at start-up.
struct RecentItem {
  int id;
  std::wstring tooltip;
  bool thumbnail;
};
std::vector<RecentItem> g_atCreation;

CMainFrame* Frame() { return static_cast<CMainFrame*>(g_app.m_pMainWnd); }
CHomePageWnd* Page() { return Frame()->GetHomePage(); }

void Settle() {
  apptest::Pump(60);
  Page()->RedrawWindow();
  apptest::Pump(60);
}

// Pixels of the home page as the screen shows them.
Shot PageShot() {
  Settle();
  return ScreenOf(Page()->GetSafeHwnd());
}

void SendMouse(HWND h, UINT message, POINT at) {
  SendMessageW(h, message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(at.x, at.y));
}

POINT CentreOf(const CRect& rc) { return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}; }

class HomePage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    apptest::DeleteProfile();
    // The recent files of a former run: a file gone from the disk among them.
    const std::string files[] = {"recent0.pdf", "gone.pdf", "recent1.pdf", "locked.pdf", "nodot"};
    for (int i = 0; i < 5; ++i) {
      apptest::WriteProfileString(L"Recent File List", (L"File" + std::to_wstring(i + 1)).c_str(), WData(files[i]));
    }
    g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
    ASSERT_TRUE(g_app.InitInstance());
    g_app.m_pMainWnd->SetWindowPos(nullptr, 0, 0, 1000, 800, SWP_NOZORDER);
    apptest::Pump(100);
    CSkinWidgetGroup* row = Page()->GetRecentRow();
    for (int i = 0; i < row->GetCount(); ++i) {
      auto* item = static_cast<CRecentFileItem*>(row->GetAt(i));
      g_atCreation.push_back({item->GetId(), item->GetTooltip().GetString(), item->GetThumbnail() != nullptr});
    }
  }
  void TearDown() override {
    g_app.CloseAllDocuments(FALSE);
    g_app.m_pMainWnd->SetWindowPos(nullptr, 0, 0, 1000, 800, SWP_NOZORDER);
    Frame()->ShowHomePage(1);
    Settle();
  }
  // The recent list made of these files (most recent first), shown again.
  static void SetRecentFiles(const std::vector<std::string>& files) {
    CRecentFileList* list = g_app.m_pRecentFileList;
    while (list->GetSize() > 0) list->Remove(0);
    for (auto it = files.rbegin(); it != files.rend(); ++it) list->Add(WData(*it).c_str());
    Frame()->ShowHomePage(1);
    Settle();
  }
  static CRecentFileItem* Item(int index) { return static_cast<CRecentFileItem*>(Page()->GetRecentRow()->GetAt(index)); }
  // The thumbnail of the item as the screen shows it, against pdftoppm's picture of the file.
  static void ExpectThumbnailLike(const Shot& shot, int index, const std::string& pdf) {
    CRect rc = Item(index)->GetRect();
    Shot reference;
    ASSERT_TRUE(Pdftoppm(pdf, 1, CRecentFileItem::kThumbWidth, CRecentFileItem::kThumbHeight, &reference)) << pdf;
    RECT thumb = {rc.left, rc.top, rc.left + CRecentFileItem::kThumbWidth, rc.top + CRecentFileItem::kThumbHeight};
    Difference d = Compare(Crop(shot, thumb), reference, 6);
    EXPECT_TRUE(d.WithinBounds()) << pdf << ": worst " << d.worst << " at " << d.worstX << "," << d.worstY << ", "
                                  << d.over << " of " << d.blocks << " blocks over";
  }
};

}  // namespace

// ---- the page and its recent files ---------------------------------------------------------------------

TEST_F(HomePage, ShowsItsButtonTilesAndRecentFilesAsTheirFirstPages) {
  // Made at start-up: the missing second entry is left out but counts, so ids skip 57617.
  ASSERT_EQ(g_atCreation.size(), 4u);
  std::vector<int> ids;
  for (const RecentItem& item : g_atCreation) ids.push_back(item.id);
  EXPECT_EQ(ids, (std::vector<int>{57616, 57618, 57619, 57620}));
  EXPECT_EQ(g_atCreation[0].tooltip, WData("recent0.pdf"));
  for (const RecentItem& item : g_atCreation) EXPECT_TRUE(item.thumbnail);

  ASSERT_EQ(Page()->GetButtonRow()->GetCount(), 1);
  ASSERT_EQ(Page()->GetTileRow()->GetCount(), 6);
  const int tileCommands[] = {33947, 33948, 33949, 33950, 33953, 34173};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Page()->GetTileRow()->GetAt(i)->GetId(), tileCommands[i]);
  EXPECT_EQ(Page()->GetButtonRow()->GetAt(0)->GetId(), static_cast<int>(ID_FILE_OPEN));

  SetRecentFiles({"recent0.pdf", "recent1.pdf", "recent2.pdf", "locked.pdf", "nodot"});
  ASSERT_EQ(Page()->GetRecentRow()->GetCount(), 5);
  Shot shot = PageShot();
  doctest::SaveScreenshot(Frame()->GetSafeHwnd(), "home-page");
  ExpectThumbnailLike(shot, 0, Data("recent0.pdf"));
  ExpectThumbnailLike(shot, 1, Data("recent1.pdf"));
  ExpectThumbnailLike(shot, 2, Data("recent2.pdf"));
  // A file with an open password shows the padlock picture instead.
  ExpectThumbnailLike(shot, 3, SkinFile("Protection\\sec_icon.pdf"));
  ExpectThumbnailLike(shot, 4, Data("nodot"));
  // Names: the file name without its extension; none for a name without a dot.
  EXPECT_STREQ(CHomePageWnd::DisplayNameOf(WData("recent2.pdf").c_str()), L"recent2");
  EXPECT_STREQ(CHomePageWnd::DisplayNameOf(WData("nodot").c_str()), L"");
  EXPECT_STREQ(CHomePageWnd::DisplayNameOf(L"C:\\a.b\\file"), L"");
  EXPECT_STREQ(Item(4)->GetTooltip(), WData("nodot").c_str());
  // One tooltip per recent item, however often the page was laid out.
  EXPECT_EQ(Page()->GetToolTip().GetToolCount(), 5);
}

TEST_F(HomePage, AFileGoneFromTheDiskIsListedWithoutThumbnailWhenThePageShowsAgain) {
  std::string path = Data("out-deleted.pdf");
  ASSERT_TRUE(CopyFileW(WData("recent3.pdf").c_str(), doctest::Wide(path).c_str(), FALSE));
  SetRecentFiles({"out-deleted.pdf", "recent0.pdf"});
  ASSERT_EQ(Page()->GetRecentRow()->GetCount(), 2);
  EXPECT_NE(Item(0)->GetThumbnail(), nullptr);
  ASSERT_TRUE(DeleteFileW(doctest::Wide(path).c_str()));
  Frame()->ShowHomePage(1);
  ASSERT_EQ(Page()->GetRecentRow()->GetCount(), 2);
  EXPECT_EQ(Item(0)->GetThumbnail(), nullptr);
  EXPECT_STREQ(Item(0)->GetTooltip(), doctest::Wide(path).c_str());
  doctest::SaveScreenshot(Frame()->GetSafeHwnd(), "home-page-missing-file");

  // Clicking it drops the entry: the file cannot be opened.
  int dialogs = 0;
  {
    doctest::DialogDriver driver([&](HWND h, const std::wstring&) {
      ++dialogs;
      doctest::PressButton(h, IDOK);
    });
    POINT at = CentreOf(Item(0)->GetRect());
    SendMouse(Page()->GetSafeHwnd(), WM_LBUTTONDOWN, at);
    SendMouse(Page()->GetSafeHwnd(), WM_LBUTTONUP, at);
    apptest::Pump(300);
  }
  EXPECT_EQ(g_app.GetOpenDocumentCount(), 0);
  ASSERT_EQ(g_app.m_pRecentFileList->GetSize(), 1);
  EXPECT_STREQ((*g_app.m_pRecentFileList)[0], WData("recent0.pdf").c_str());
}

TEST_F(HomePage, ClickingARecentFileOpensItAndHidesThePage) {
  SetRecentFiles({"recent2.pdf", "recent0.pdf"});
  POINT at = CentreOf(Item(1)->GetRect());
  SendMouse(Page()->GetSafeHwnd(), WM_MOUSEMOVE, at);
  SendMouse(Page()->GetSafeHwnd(), WM_LBUTTONDOWN, at);
  SendMouse(Page()->GetSafeHwnd(), WM_LBUTTONUP, at);
  apptest::Pump(300);
  ASSERT_EQ(g_app.GetOpenDocumentCount(), 1);
  POSITION pos = g_app.GetFirstDocTemplatePosition();
  CDocTemplate* templ = g_app.GetNextDocTemplate(pos);
  POSITION docPos = templ->GetFirstDocPosition();
  CDocument* doc = templ->GetNextDoc(docPos);
  EXPECT_STREQ(doc->GetPathName(), WData("recent0.pdf").c_str());
  EXPECT_FALSE(Page()->IsWindowVisible());
  // The file opened is the most recent now.
  EXPECT_STREQ((*g_app.m_pRecentFileList)[0], WData("recent0.pdf").c_str());
}

TEST_F(HomePage, HoveringHighlightsTheItemUnderTheMouse) {
  SetRecentFiles({"recent1.pdf", "recent2.pdf"});
  CRect rc = Item(0)->GetRect();
  HWND page = Page()->GetSafeHwnd();
  SendMouse(page, WM_MOUSEMOVE, CentreOf(rc));
  EXPECT_TRUE(Item(0)->IsHover());
  Shot hovered = PageShot();
  doctest::SaveScreenshot(Frame()->GetSafeHwnd(), "home-page-hover");
  // The frame around the item: RGB(80, 144, 224), two pixels wide, eight outside the item.
  const uint8_t* frame = hovered.At(rc.left - 8, (rc.top + rc.bottom) / 2);
  EXPECT_NEAR(frame[0], 80, 8);
  EXPECT_NEAR(frame[1], 144, 8);
  EXPECT_NEAR(frame[2], 224, 8);
  // Moving to the button moves the hover; the button turns light blue.
  CRect button = Page()->GetButtonRow()->GetAt(0)->GetRect();
  SendMouse(page, WM_MOUSEMOVE, CentreOf(button));
  EXPECT_FALSE(Item(0)->IsHover());
  EXPECT_TRUE(Page()->GetButtonRow()->GetAt(0)->IsHover());
  Shot onButton = PageShot();
  const uint8_t* left = onButton.At(button.left + 4, (button.top + button.bottom) / 2);
  EXPECT_NEAR(left[0], 185, 12);
  EXPECT_NEAR(left[2], 255, 12);
  const uint8_t* gone = onButton.At(rc.left - 8, (rc.top + rc.bottom) / 2);
  EXPECT_GT(gone[0], 200) << "the item's frame went with the hover";
  SendMessageW(page, WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(Page()->GetButtonRow()->GetAt(0)->IsHover());
}

TEST_F(HomePage, AnEmptyListSaysSoAndTheLayoutCentresOrKeepsToTheEdges) {
  SetRecentFiles({});
  EXPECT_EQ(Page()->GetRecentRow()->GetCount(), 0);
  // A new size lays the page out again: centred in a large window.
  g_app.m_pMainWnd->SetWindowPos(nullptr, 0, 0, 1100, 900, SWP_NOZORDER);
  Settle();
  CRect client;
  Page()->GetClientRect(&client);
  // The column is 660 pixels, or wider where the six tiles need it (their row plus 20 on each side),
  // so that no tile sticks out of its panel.
  int column = std::max<int>(CHomePageWnd::kContentWidth, Page()->GetTileRow()->GetBounds().Width() + 2 * 20);
  EXPECT_EQ(Page()->GetDropZone().left, (client.Width() - column) / 2);
  EXPECT_EQ(Page()->GetDropZone().Width(), column);
  EXPECT_LE(Page()->GetTilePanel().left, Page()->GetTileRow()->GetBounds().left);
  EXPECT_GE(Page()->GetTilePanel().right, Page()->GetTileRow()->GetBounds().right);
  EXPECT_GT(Page()->GetDropZone().top, 60);
  Shot shot = PageShot();
  doctest::SaveScreenshot(Frame()->GetSafeHwnd(), "home-page-empty");
  // "No Recently Files" in grey in the recent panel.
  CRect panel = Page()->GetRecentPanel();
  int grey = 0;
  for (int y = panel.top; y < panel.bottom; ++y)
    for (int x = panel.left; x < panel.right; ++x) {
      const uint8_t* p = shot.At(x, y);
      if (p[0] < 200 && p[0] == p[1] && p[1] == p[2]) ++grey;
    }
  EXPECT_GT(grey, 20);
  // Too small a window: the content stays at the left and top edges; nothing scrolls. (The main
  // window keeps at least 800 x 800 pixels, so the page itself is made that small.)
  Page()->SetWindowPos(nullptr, 0, 0, 500, 300, SWP_NOZORDER | SWP_NOMOVE);
  Settle();
  EXPECT_EQ(Page()->GetDropZone().left, 0);
  EXPECT_LT(Page()->GetDropZone().top, 60);
  doctest::SaveScreenshot(Frame()->GetSafeHwnd(), "home-page-small");

  // Shown again while empty, then with a file: the item takes its place in the recent panel.
  g_app.m_pMainWnd->SetWindowPos(nullptr, 0, 0, 1000, 800, SWP_NOZORDER);
  CRect frameClient;
  Frame()->GetClientRect(&frameClient);
  Page()->MoveWindow(&frameClient);
  Settle();
  Frame()->ShowHomePage(1);
  SetRecentFiles({"recent1.pdf"});
  CRect recentPanel = Page()->GetRecentPanel();
  CRect item = Item(0)->GetRect();
  EXPECT_GT(item.left, recentPanel.left);
  EXPECT_GT(item.top, Page()->GetTileRow()->GetBounds().bottom);
  EXPECT_TRUE(recentPanel.PtInRect(item.TopLeft()));
}

TEST_F(HomePage, SelectFileAsksTheMainWindowToOpenAFile) {
  std::vector<std::wstring> captions;
  {
    doctest::DialogDriver driver([&](HWND h, const std::wstring& caption) {
      captions.push_back(caption);
      doctest::SaveScreenshot(h, "home-page-select-file");
      doctest::PressButton(h, IDCANCEL);
    });
    POINT at = CentreOf(Page()->GetButtonRow()->GetAt(0)->GetRect());
    SendMouse(Page()->GetSafeHwnd(), WM_LBUTTONDOWN, at);
    SendMouse(Page()->GetSafeHwnd(), WM_LBUTTONUP, at);
    apptest::Pump(200);
  }
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(g_app.GetOpenDocumentCount(), 0);
}

// ---- About dialog --------------------------------------------------------------------------------------

namespace {

// The About dialog with the link's shell call recorded instead of made.
class TestAboutDlg : public CAboutDlg {
 public:
  std::vector<std::wstring> opened;

 protected:
  void OpenLink(const CString& address) override { opened.push_back(address.GetString()); }
};

}  // namespace

TEST_F(HomePage, AboutShowsProductVersionNoticeAndLogo) {
  // The version as the version resource gives it.
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  DWORD handle = 0, size = GetFileVersionInfoSizeW(exe, &handle);
  std::vector<BYTE> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe, 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  wchar_t version[64];
  swprintf(version, 64, L"%d.%d.%d.%04d", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
           HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
  EXPECT_STREQ(GetFileVersionString(TRUE), version);
  EXPECT_STREQ(FormatFileVersion(MAKELONG(3, 3), MAKELONG(5, 1), TRUE), L"3.3.1.0005");
  EXPECT_STREQ(FormatFileVersion(MAKELONG(3, 3), MAKELONG(5, 1), FALSE), L"3.3.1");

  struct Seen {
    std::wstring product, version, notice, link;
    bool logoLike = false;
    int linkWidth = 0, textWidth = 0;
    bool hovered = false, underlined = false, keepsAfterClick = false;
    int opensAfterClick = 0;
  } seen;
  TestAboutDlg dialog;
  INT_PTR result = 0;
  {
    doctest::DialogDriver driver([&](HWND h, const std::wstring& caption) {
      if (caption != L"About") return;
      using dialogsteps::ControlText;
      seen.product = ControlText(h, IDC_ABOUT_PRODUCT);
      seen.version = ControlText(h, IDC_ABOUT_VERSION);
      seen.notice = ControlText(h, IDC_ABOUT_NOTICE);
      seen.link = dialog.m_link.GetLinkText().GetString();
      Sleep(200);
      doctest::SaveScreenshot(h, "about-dialog");
      // The logo against pdftoppm's picture of the skin file, centred in its control.
      HWND logo = GetDlgItem(h, IDC_ABOUT_LOGO);
      RECT lr;
      GetClientRect(logo, &lr);
      Shot shot = ScreenOf(logo);
      Shot reference;
      if (Pdftoppm(SkinFile("About\\logo.pdf"), 1, 80, 80, &reference)) {
        int x = (lr.right - 80) / 2, y = (lr.bottom - 80) / 2;
        seen.logoLike = Compare(Crop(shot, {x, y, x + 80, y + 80}), reference, 5).WithinBounds();
      }
      HWND link = GetDlgItem(h, IDC_ABOUT_LINK);
      RECT rc;
      GetWindowRect(link, &rc);
      seen.linkWidth = rc.right - rc.left;
      // The mouse onto the link: it underlines.
      // Through the X server, as a user's mouse: a warped cursor does not always bring a move.
      tolmark::test::xinput::MoveTo((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
      // Up to 5 s: the pointer's move reaches the window late on a busy machine.
      for (int i = 0; i < 250 && !(dialog.m_link.GetStateFlags() & COwnerDrawButton::kHovered); ++i) Sleep(20);
      seen.hovered = (dialog.m_link.GetStateFlags() & COwnerDrawButton::kHovered) != 0;
      // The repaint may come late too: look again for up to 3 s.
      for (int tries = 0; tries < 30 && !seen.underlined; ++tries) {
        Sleep(100);
        Shot linkShot = ScreenOf(link);
        int blue = 0;
        for (int x = 0; x < linkShot.width; ++x) {
          const uint8_t* p = linkShot.At(x, linkShot.height - 4);
          if (p[2] > 200 && p[0] < 100) ++blue;
        }
        seen.underlined = blue > linkShot.width / 2;
      }
      doctest::SaveScreenshot(h, "about-dialog-link-hover");
      // A click opens the link; Enter on the focused link opens it too.
      POINT centre = {(rc.right - rc.left) / 2, (rc.bottom - rc.top) / 2};
      SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
      SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(centre.x, centre.y));
      seen.opensAfterClick = static_cast<int>(dialog.opened.size());
      tolmark::test::xinput::MoveTo(0, 0);
      Sleep(200);
      seen.keepsAfterClick = (dialog.m_link.GetStateFlags() & COwnerDrawButton::kToggled) != 0;
      SendMessageW(h, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(link), TRUE);
      PostMessageW(link, WM_KEYDOWN, VK_RETURN, 0);
      Sleep(300);
      doctest::PressButton(h, IDCANCEL);
    });
    result = dialog.DoModal();
  }
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(seen.product, L"Tolmark");
  EXPECT_EQ(seen.version, std::wstring(L"Version:") + version);
  EXPECT_NE(seen.notice.find(L"Velbrix Software"), std::wstring::npos);
  EXPECT_EQ(seen.link, L"https://velbrix.example");
  EXPECT_TRUE(seen.logoLike);
  EXPECT_TRUE(seen.hovered);
  EXPECT_TRUE(seen.underlined);
  EXPECT_EQ(seen.opensAfterClick, 1);
  EXPECT_TRUE(seen.keepsAfterClick) << "a clicked link stays underlined";
  ASSERT_EQ(dialog.opened.size(), 2u) << "Enter on the focused link opens it";
  EXPECT_EQ(dialog.opened[0], L"https://velbrix.example");
}

TEST_F(HomePage, AboutKeepsTheTranslatedTextsForOtherLanguagesAndMendsLinkAddresses) {
  apptest::WriteProfileString(L"CmnSettings\\Lan", L"lang_id", L"23");
  std::wstring product, notice, link;
  TestAboutDlg dialog;
  {
    doctest::DialogDriver driver([&](HWND h, const std::wstring& caption) {
      if (caption != L"About") return;
      product = dialogsteps::ControlText(h, IDC_ABOUT_PRODUCT);
      notice = dialogsteps::ControlText(h, IDC_ABOUT_NOTICE);
      link = dialog.m_link.GetLinkText().GetString();
      doctest::PressButton(h, IDCANCEL);
    });
    dialog.DoModal();
  }
  apptest::WriteProfileString(L"CmnSettings\\Lan", L"lang_id", L"0");
  EXPECT_EQ(product, L"Quandor");
  EXPECT_EQ(notice, L"Velbrix Software. All rights reserved.");
  EXPECT_EQ(link, L"https://www.velbrix.example");

  const std::pair<const wchar_t*, const wchar_t*> addresses[] = {
      {L"https://velbrix.example/\x00ADpdf", L"https://velbrix.example/-pdf"},
      {L"http://velbrix.example", L"https://http://velbrix.example"},
      {L"velbrix.example", L"https://velbrix.example"},
      {L"", L"https://velbrix.example"},
  };
  for (const auto& a : addresses) {
    CAboutDlg unshown;
    unshown.m_link.SetLinkText(a.first, FALSE, nullptr);
    EXPECT_STREQ(unshown.GetLinkAddress(), a.second);
  }
}
