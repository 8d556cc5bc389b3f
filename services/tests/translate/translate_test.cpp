// Translation of selected text in a started application, against the local HTTPS server
// (testing/webserver), which speaks the Google, Baidu and Youdao protocols and checks each request
// (query fields and their encoding, the JSON body, the form body and its SHA-256 signature
// recomputed with Python's hashlib). The engines' requests and replies, their failures and what
// they refuse to send; the "Translation Tip" setting; and, with real mouse and keyboard input,
// the selection bar (its place, Copy with the document's copy right, the Translate menu), the
// floating panel with each engine's answer, pinning, dragging and fitting into the page, and the
// translation pane of the right task panel (translation, lock, zoom, copies with their tips).
#include <gtest/gtest.h>
#include <windows.h>

#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "annotations/IQndEdt_Tool.h"
#include "annotations/tests/support/AnnotTestSupport.h"
#include "app/AppSettings.h"
#include "app/IQndEdt_AppServices.h"
#include "document/tests/support/ProgramWindows.h"
#include "panels/RightPanelView.h"
#include "panels/TranslateView.h"
#include "resources/resource.h"
#include "services/FloatTranslateWnd.h"
#include "services/TextConvert.h"
#include "services/TextSelectionBar.h"
#include "services/Translator.h"
#include "ui/SkinWidget.h"
#include "ui/tests/support/UiTestSupport.h"
#include "webserver/WebServer.h"

namespace {

CQuandorApp g_app;
using namespace annottest;

const wchar_t kSection[] = L"WebServices";
const UINT kTranslateMode = ID_TRANSLATE_MODE;

std::string Data(const std::string& name) { return tolmark::test::DataPath("services_translate", name); }
std::string Utf8(const CString& text) { return std::string(WideToUtf8(text).GetString()); }

void Configure(const char* protocol, const Json::Value& config) {
  Json::Value all;
  all[protocol] = config;
  ASSERT_TRUE(webtest::Configure(all));
}

// The requests a protocol received since the last reset.
Json::Value Received(const Json::Value& report, const char* protocol) {
  Json::Value out(Json::arrayValue);
  for (const Json::Value& r : report["requests"])
    if (r["protocol"].asString() == protocol) out.append(r);
  return out;
}

std::wstring ClipboardText() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const wchar_t* p = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = p;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void SetClipboardText(const wchar_t* text) {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  size_t n = (wcslen(text) + 1) * sizeof(wchar_t);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n);
  memcpy(GlobalLock(block), text, n);
  GlobalUnlock(block);
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
}

POINT Centre(CWnd* host, const CRect& r) {
  POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(host->m_hWnd, &p);
  return p;
}

class Translate : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    apptest::DeleteProfile();
    ASSERT_FALSE(webtest::Base().empty()) << "run under testing/webserver/server.py";
    ASSERT_TRUE(webtest::InstallTestAuthority());
    std::wstring base = webtest::Base();
    for (const wchar_t* name : {L"ServiceBase", L"DownloadBase", L"TrackingBase", L"GoogleTranslateBase",
                                L"BaiduTranslateBase", L"YoudaoTranslateBase"})
      apptest::WriteProfileString(kSection, name, base);
    apptest::WriteProfileInt(kSection, L"RequestTimeout", 8000);
    apptest::WriteProfileInt(L"Common\\TransMode", L"bShowPrompt", 0);
    // Checked for updates today: no update offer stops the run.
    time_t now = time(nullptr);
    wchar_t today[32] = {};
    wcsftime(today, 32, L"%Y-%m-%d", localtime(&now));
    apptest::WriteProfileString(L"Updater\\Date", L"last_updater", today);
    // The start-up report goes to the same server.
    ASSERT_TRUE(webtest::Reset());
    Json::Value usage;
    usage["salt"] = "pKw7rTq2903Xz8H41MbNcYhJu3v";
    usage["opentype"] = 1;
    usage["lang"] = "en";
    Configure("usage", usage);
    g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
    ASSERT_TRUE(g_app.InitInstance());
    g_app.m_pMainWnd->SetWindowPos(nullptr, 0, 0, 1100, 800, SWP_NOZORDER);
  }
  void SetUp() override {
    ASSERT_TRUE(webtest::Reset());
    CAppSettings().WriteInt(kSection, L"RequestTimeout", 8000);
    CAppSettings().WriteInt(L"Common\\TransMode", L"bShowPrompt", 0);
    g_app.SetTranslateFlags(0);
  }
  void TearDown() override {
    g_app.CloseAllDocuments(FALSE);
    g_app.SetTranslateFlags(0);
    g_app.SetCurrentToolByName("Hand", 1);
    Json::Value report = webtest::Report();
    EXPECT_EQ(webtest::Faults(report), "") << "protocol faults the server found";
  }

  CQuandorDoc* Open(const std::string& fixture) {
    doc_ = static_cast<CQuandorDoc*>(g_app.OpenDocumentFile(doctest::Wide(Data(fixture)).c_str()));
    view_ = doc_ ? doc_->GetPDFView() : nullptr;
    mdi_ = doc_ ? doc_->GetQuandorView() : nullptr;
    if (view_ == nullptr) return doc_;
    Command(ID_ZOOM_ACTUAL_SIZE);
    SetForegroundWindow(g_app.m_pMainWnd->m_hWnd);
    ::SetFocus(view_->m_hWnd);
    Settle();
    words_ = Words(Data(fixture));
    return doc_;
  }
  void Settle() {
    if (view_ != nullptr && view_->GetPageBar() != nullptr) view_->GetPageBar()->ShowWindow(SW_HIDE);
    for (int i = 0; i < 300; ++i) {
      Pump(20);
      if (view_ == nullptr || !view_->IsRendering()) break;
    }
    if (view_ != nullptr) view_->UpdateWindow();
    Pump(30);
  }
  void Command(UINT id) {
    mdi_->SendMessage(WM_COMMAND, id, 0);
    Settle();
  }
  POINT Screen(float x, float yFromTop) {
    CQndEdt_ViewPage* vp = view_->GetViewPage(0);
    float w = 0, h = 0;
    vp->GetCorePage();
    vp->GetPageSize(&w, &h);
    CFloatPoint at;
    at.x = x;
    at.y = h - yFromTop;
    POINT p;
    vp->PageToDevicePoint(at, &p);
    ClientToScreen(view_->m_hWnd, &p);
    return p;
  }
  size_t Find(const std::string& text) {
    for (size_t i = 0; i < words_.size(); ++i)
      if (words_[i].text == text) return i;
    ADD_FAILURE() << "no word " << text;
    return 0;
  }
  // Drags from the first word's start to the last word's end; the selected text as the page has it.
  std::wstring Select(const std::string& first, const std::string& last) {
    const Word& a = words_[Find(first)];
    const Word& b = words_[Find(last)];
    Drag(Screen(a.xMin + 1.5f, (a.yMin + a.yMax) / 2), Screen(b.xMax - 1.5f, (b.yMin + b.yMax) / 2));
    Pump(50);
    CString text;
    view_->GetViewPage(0)->GetSelectedText(text);
    return std::wstring(text.GetString());
  }
  CTextSelectionBar* Bar() { return view_->GetSelectionBar(); }
  bool BarShown() { return Bar() != nullptr && Bar()->m_hWnd != nullptr && Bar()->IsWindowVisible(); }
  CFloatTranslateWnd* Panel() { return view_->GetTranslateWnd(); }
  CTranslateView* Pane() {
    CQndEdt_RightPanelView* right = mdi_->GetShowView() ? mdi_->GetShowView()->GetRightPanel() : nullptr;
    return right ? right->GetTranslateView() : nullptr;
  }
  // Clicks a button of a window (its rectangle in the window's client coordinates).
  void ClickButton(CWnd* host, CSkinWidget* button) {
    ASSERT_NE(button, nullptr);
    Click(Centre(host, button->GetRect()));
    Pump(50);
  }
  // Chooses an item of a list as a click in its open list would, with the notification it posts.
  void Choose(CWnd* parent, CMyComboBox& list, int index) {
    list.SetCurSel(index);
    parent->SendMessage(WM_MYCOMBO_SELCHANGE, static_cast<WPARAM>(list.GetDlgCtrlID()), 0);
    Pump(30);
  }
  static int IndexOfCode(CComboBox& list, int code) {
    for (int i = 0; i < list.GetCount(); ++i)
      if (static_cast<int>(list.GetItemData(i)) == code) return i;
    return -1;
  }

  CQuandorDoc* doc_ = nullptr;
  CQndEdt_PDFView* view_ = nullptr;
  CQuandorView* mdi_ = nullptr;
  std::vector<Word> words_;
};

std::string Expected(const char* target, const CString& text) { return std::string(target) + ":" + Utf8(text); }

// ---- engines -----------------------------------------------------------------------------------------

TEST_F(Translate, EachEngineSendsTheTextAndLanguagesInItsOwnForm) {
  // An ampersand, quotation marks, a line break and non-ASCII letters reach each service unchanged.
  const CString text = L"Fish & \"chips\"\nna\u00efve \u4e2d\u6587";
  struct Case {
    int service;
    const char* protocol;
    int from, to;
    const char* source;  // null: no source sent
    const char* target;
  } cases[] = {
      {kTranslateGoogle, "google", 32, 7, "jp", "zh_TW"}, {kTranslateGoogle, "google", 0, 10, nullptr, "en"},
      {kTranslateBaidu, "baidu", 32, 7, "jp", "cht"},     {kTranslateBaidu, "baidu", 0, 10, "auto", "en"},
      {kTranslateYoudao, "youdao", 32, 7, "ja", "zh-CHT"}, {kTranslateYoudao, "youdao", 0, 10, "auto", "en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.protocol) + " " + std::to_string(c.from) + "->" + std::to_string(c.to));
    ASSERT_TRUE(webtest::Reset());
    CString result;
    EXPECT_EQ(CTranslator().Translate(c.service, c.from, c.to, text, result), 1);
    EXPECT_EQ(Utf8(result), Expected(c.target, text));
    Json::Value report = webtest::Report();
    EXPECT_EQ(webtest::Faults(report), "");
    Json::Value seen = Received(report, c.protocol);
    ASSERT_GE(seen.size(), 1u);
    const Json::Value& last = seen[seen.size() - 1];
    EXPECT_EQ(last["q"].asString(), Utf8(text));
    EXPECT_EQ(last["source"].isNull() ? std::string("(none)") : last["source"].asString(),
              c.source ? c.source : "(none)");
    EXPECT_EQ(last["target"].asString(), c.target);
    // Baidu first fetches its token.
    EXPECT_EQ(seen.size(), c.service == kTranslateBaidu ? 2u : 1u);
  }
}

TEST_F(Translate, YoudaoSignsShortTextsWholeAndLongOnesByTheirEnds) {
  struct Case {
    const wchar_t* text;
    const char* signed_;
  } cases[] = {
      {L"abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},
      {L"abcdefghijklmnopqrstu", "abcdefghij21lmnopqrstu"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(webtest::Reset());
    CString result;
    EXPECT_EQ(CTranslator().Translate(kTranslateYoudao, 13, 15, c.text, result), 1);
    Json::Value report = webtest::Report();
    EXPECT_EQ(webtest::Faults(report), "") << "the server's own SHA-256 of the request differs";
    Json::Value seen = Received(report, "youdao");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["sign_input"].asString(), c.signed_);
  }
  EXPECT_EQ(std::string(CTranslator::YoudaoSignInput("abcdefghijklmnopqrstu").GetString()), "abcdefghij21lmnopqrstu");
}

TEST_F(Translate, FailedRepliesGiveNoTranslation) {
  CAppSettings().WriteInt(kSection, L"RequestTimeout", 1500);
  struct Case {
    const char* mode;
    int google, other;  // what Translate answers: Google needs a JSON reply, the POSTs an exchange
  } cases[] = {
      {"notjson", 0, 1}, {"badjson", 0, 1}, {"empty", 0, 1}, {"nofields", 1, 1}, {"http500", 0, 0}, {"stall", 0, 0},
  };
  const struct {
    int service;
    const char* protocol;
  } engines[] = {{kTranslateGoogle, "google"}, {kTranslateBaidu, "baidu"}, {kTranslateYoudao, "youdao"}};
  for (const Case& c : cases) {
    for (const auto& e : engines) {
      SCOPED_TRACE(std::string(e.protocol) + " " + c.mode);
      Json::Value config;
      config["mode"] = c.mode;
      config["stall_seconds"] = 4;
      Configure(e.protocol, config);
      CString result;
      EXPECT_EQ(CTranslator().Translate(e.service, 0, 10, L"words", result), e.service == kTranslateGoogle ? c.google : c.other);
      EXPECT_TRUE(result.IsEmpty());
    }
  }
  // Without a token Baidu asks for no translation.
  ASSERT_TRUE(webtest::Reset());
  Json::Value config;
  config["token_mode"] = "http500";
  Configure("baidu", config);
  CString result;
  EXPECT_EQ(CTranslator().Translate(kTranslateBaidu, 0, 10, L"words", result), 0);
  EXPECT_EQ(webtest::Requests(webtest::Report(), "translate").size(), 0u);
}

// A service address that is not https is refused before the text (or the service's key) is sent:
// the result holds what the translation windows show in place of a translation.
TEST_F(Translate, PlainHttpServiceAddressesAreRefused) {
  const struct {
    int service;
    const wchar_t* setting;
  } engines[] = {{kTranslateGoogle, L"GoogleTranslateBase"},
                 {kTranslateBaidu, L"BaiduTranslateBase"},
                 {kTranslateYoudao, L"YoudaoTranslateBase"}};
  CString plain = L"http://" + CString(webtest::Base().c_str()).Mid(8);
  for (const auto& e : engines) {
    CAppSettings().WriteString(kSection, e.setting, plain);
    CString result;
    EXPECT_EQ(CTranslator().Translate(e.service, 0, 10, L"words", result), -1) << e.service;
    CAppSettings().WriteString(kSection, e.setting, CString(webtest::Base().c_str()));
    EXPECT_EQ(result, L"The address " + plain + L" is not a secure (https) address: nothing was sent to it.");
  }
  EXPECT_EQ(webtest::Report()["requests"].size(), 0u);
}

TEST_F(Translate, UnknownServicesLanguagesAndOverlongTextsSendNothing) {
  CString result;
  for (int service : {0, 2, 3, 5, 7}) EXPECT_EQ(CTranslator().Translate(service, 0, 10, L"words", result), 0) << service;
  for (int language : {4, 24, 36, 38, -1}) {
    EXPECT_EQ(CTranslator().Translate(kTranslateGoogle, language, 10, L"words", result), 0) << language;
    EXPECT_EQ(CTranslator().Translate(kTranslateYoudao, 0, language, L"words", result), 0) << language;
  }
  CString longText;
  for (int i = 0; i <= CTranslator::kMaxTextLength; ++i) longText += L'a';
  EXPECT_EQ(CTranslator().Translate(kTranslateBaidu, 0, 10, longText, result), 0);
  EXPECT_TRUE(result.IsEmpty());
  EXPECT_EQ(webtest::Report()["requests"].size(), 0u);
}

TEST_F(Translate, TheLanguageTableMapsEachServicesCodes) {
  int count = 0;
  const TranslationLanguage* table = GetTranslationLanguages(&count);
  ASSERT_EQ(count, 35);
  EXPECT_EQ(table[0].code, 0);
  EXPECT_EQ(table[34].code, 10);
  struct Case {
    int service, language;
    const char* code;
  } cases[] = {
      {1, 32, "jp"}, {4, 32, "jp"}, {6, 32, "ja"}, {1, 7, "zh_TW"}, {4, 7, "cht"}, {6, 7, "zh-CHT"},
      {1, 0, ""},    {6, 37, "sr-Cyrl"}, {2, 13, "en"}, {1, 4, "en"},  {4, 99, "en"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::string(GetTranslationLanguageCode(c.service, c.language).GetString()), c.code)
        << c.service << " " << c.language;
  EXPECT_EQ(std::string(JsonEscape("a\"b\\c\n\x01").GetString()), "a\\\"b\\\\c\\u000a\\u0001");
}

TEST_F(Translate, TheTipStoresItsChoiceAtEachClick) {
  CAppSettings settings;
  settings.WriteInt(L"Common\\TransMode", L"bShowPrompt", 1);
  CTransPromptDlg tip(g_app.m_pMainWnd);
  ASSERT_TRUE(tip.Create(IDD_TRANS_PROMPT, g_app.m_pMainWnd));
  tip.ShowWindow(SW_SHOW);
  Pump(50);
  HWND box = GetDlgItem(tip.m_hWnd, IDC_TRANS_PROMPT_DONT_SHOW);
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  tolmark::test::SaveScreenshot(tip.m_hWnd, "translate-tip");
  SendMessageW(box, BM_CLICK, 0, 0);
  EXPECT_EQ(settings.GetInt(L"Common\\TransMode", L"bShowPrompt", -1), 0);
  SendMessageW(box, BM_CLICK, 0, 0);
  EXPECT_EQ(settings.GetInt(L"Common\\TransMode", L"bShowPrompt", -1), 1);
  SendMessageW(box, BM_CLICK, 0, 0);
  tip.DestroyWindow();
  EXPECT_FALSE(CTransPromptDlg::ShouldShow());
}

// ---- selection bar and floating panel ------------------------------------------------------------------

TEST_F(Translate, TheBarFollowsTheSelectionAndCopiesWhatTheDocumentAllows) {
  ASSERT_NE(Open("words.pdf"), nullptr);
  Command(ID_BAR_SELECT_TEXT);
  std::wstring selected = Select("Selected", "translation");
  ASSERT_FALSE(selected.empty());
  ASSERT_TRUE(BarShown());
  // Above and to the right of the selection's end.
  CRect bar;
  Bar()->GetWindowRect(&bar);
  const Word& end = words_[Find("translation")];
  POINT endTop = Screen(end.xMax, end.yMin);
  EXPECT_GT(bar.left, endTop.x);
  EXPECT_LT(bar.bottom, endTop.y);
  tolmark::test::SaveScreenshot(g_app.m_pMainWnd->m_hWnd, "translate-selection-bar");
  SetClipboardText(L"before");
  ClickButton(Bar(), Bar()->FindButton(ID_SELBAR_COPY));
  EXPECT_FALSE(BarShown());
  EXPECT_EQ(ClipboardText(), selected);
  // Nothing goes to a translation service for a selection alone (the start-up report may arrive).
  Json::Value report = webtest::Report();
  for (const char* service : {"google", "baidu", "youdao"}) EXPECT_EQ(Received(report, service).size(), 0u) << service;
  g_app.CloseAllDocuments(FALSE);

  // A document that forbids copying keeps the clipboard as it was.
  ASSERT_NE(Open("nocopy.pdf"), nullptr);
  Command(ID_BAR_SELECT_TEXT);
  ASSERT_FALSE(Select("Selected", "translation").empty());
  ASSERT_TRUE(BarShown());
  SetClipboardText(L"before");
  ClickButton(Bar(), Bar()->FindButton(ID_SELBAR_COPY));
  EXPECT_EQ(ClipboardText(), L"before");
}

TEST_F(Translate, TheTranslateMenuOpensTheFloatingPanelWithEachEnginesAnswer) {
  ASSERT_NE(Open("words.pdf"), nullptr);
  Command(ID_BAR_SELECT_TEXT);
  std::wstring selected = Select("Selected", "translation");
  ASSERT_TRUE(BarShown());
  // The menu runs its own loop: the keys come from beside it.
  std::thread keys([] {
    Sleep(600);
    for (WORD vk : {VK_DOWN, VK_DOWN, VK_RETURN}) {
      Key(vk);
      Key(vk, true);
      Sleep(100);
    }
  });
  ClickButton(Bar(), Bar()->FindButton(ID_SELBAR_TRANSLATE));
  keys.join();
  Pump(100);
  EXPECT_EQ(g_app.GetTranslateFlags(), 2);
  ASSERT_NE(Panel(), nullptr);
  EXPECT_TRUE(Panel()->IsWindowVisible());
  EXPECT_FALSE(BarShown());
  const CString text(selected.c_str());
  EXPECT_TRUE(uitest::PumpUntil([&] { return !Panel()->GetResultText().IsEmpty(); }));
  EXPECT_EQ(Utf8(Panel()->GetResultText()), Expected("en", text));
  Panel()->UpdateWindow();
  tolmark::test::SaveScreenshot(g_app.m_pMainWnd->m_hWnd, "translate-floating-panel");

  TranslationLists& lists = Panel()->Lists();
  struct Step {
    CMyComboBox* list;
    int code;
    const char* protocol;
    const char* target;
  } steps[] = {
      {&lists.service, kTranslateBaidu, "baidu", "en"},
      {&lists.service, kTranslateYoudao, "youdao", "en"},
      {&lists.target, 13, "youdao", "fr"},
      // "Auto detect" is no target: the French one stays.
      {&lists.target, 0, "youdao", "fr"},
      {&lists.service, kTranslateGoogle, "google", "fr"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.protocol) + " " + s.target);
    ASSERT_TRUE(webtest::Reset());
    Choose(Panel(), *s.list, IndexOfCode(*s.list, s.code));
    EXPECT_EQ(Utf8(Panel()->GetResultText()), Expected(s.target, text));
    Json::Value seen = Received(webtest::Report(), s.protocol);
    ASSERT_GE(seen.size(), 1u);
    EXPECT_EQ(seen[seen.size() - 1]["q"].asString(), Utf8(text));
  }
  // Copy puts the translation on the clipboard.
  SetClipboardText(L"before");
  ClickButton(Panel(), Panel()->FindButton(ID_TRANS_COPY));
  EXPECT_EQ(Utf8(CString(ClipboardText().c_str())), Expected("fr", text));
  // Close hides it.
  ClickButton(Panel(), Panel()->FindButton(ID_TRANS_CLOSE));
  EXPECT_FALSE(Panel()->IsWindowVisible());
}

TEST_F(Translate, APinnedPanelKeepsItsPlaceADraggedOneMovesAndBothStayOnThePage) {
  ASSERT_NE(Open("words.pdf"), nullptr);
  Command(ID_BAR_SELECT_TEXT);
  g_app.SetTranslateFlags(2);
  Select("Selected", "words");
  ASSERT_NE(Panel(), nullptr);
  ASSERT_TRUE(Panel()->IsWindowVisible());
  uitest::PumpUntil([&] { return !Panel()->GetResultText().IsEmpty(); });
  ClickButton(Panel(), Panel()->FindButton(ID_TRANS_PIN));
  EXPECT_TRUE(Panel()->IsPinned());
  // Where the panel settles once the mouse has passed over the view.
  MoveTo(Screen(5, 5));
  MoveTo(Screen(6, 6));
  CRect pinned;
  Panel()->GetWindowRect(&pinned);
  // A second selection (the first word) changes the text but not the place.
  view_->GetViewPage(0)->SetTextSelection(0, 7, 1);
  view_->ShowTranslatePopup(view_->GetViewPage(0));
  Pump(150);
  EXPECT_EQ(std::string(CStringA(Panel()->GetSourceText()).GetString()), "Selected");
  CRect after;
  Panel()->GetWindowRect(&after);
  EXPECT_EQ(after, pinned);
  ClickButton(Panel(), Panel()->FindButton(ID_TRANS_PIN));
  EXPECT_FALSE(Panel()->IsPinned());

  // Dragged by its bottom margin, it moves with the mouse and keeps the new place on the page.
  CRect client;
  Panel()->GetClientRect(&client);
  POINT from = {client.Width() / 2, client.bottom - 8};
  ClientToScreen(Panel()->m_hWnd, &from);
  Drag(from, POINT{from.x - 40, from.y - 30}, 6);
  CRect moved;
  Panel()->GetWindowRect(&moved);
  EXPECT_EQ(moved.left, after.left - 40);
  EXPECT_EQ(moved.top, after.top - 30);
  CFloatPoint anchor = Panel()->GetAnchor();
  POINT back;
  view_->GetViewPage(0)->PageToDevicePoint(anchor, &back);
  ClientToScreen(view_->m_hWnd, &back);
  EXPECT_NEAR(back.x, moved.left, 1);
  EXPECT_NEAR(back.y, moved.top, 1);

  // Far outside the page's visible part, the next mouse move over the view brings it inside.
  CFloatPoint outside;
  outside.x = -2000;
  outside.y = 5000;
  POINT away;
  view_->GetViewPage(0)->PageToDevicePoint(outside, &away);
  Panel()->MoveWindow(away.x, away.y, moved.Width(), moved.Height(), TRUE);
  Panel()->SaveAnchor();
  MoveTo(Screen(200, 280));
  MoveTo(Screen(210, 285));
  CRect page, visible, fitted;
  view_->GetViewPage(0)->GetPageRectEx(&page, 1);
  view_->GetClientRect(&client);
  visible.IntersectRect(page, client);
  Panel()->GetWindowRect(&fitted);
  view_->ScreenToClient(&fitted);
  EXPECT_GE(fitted.left, visible.left);
  EXPECT_GE(fitted.bottom, visible.top);
  EXPECT_LE(fitted.top, visible.bottom);
}

// ---- translation pane ------------------------------------------------------------------------------

TEST_F(Translate, TheTranslationPaneTranslatesLocksZoomsAndCopies) {
  ASSERT_NE(Open("words.pdf"), nullptr);
  Command(kTranslateMode);
  EXPECT_EQ(g_app.GetTranslateFlags() & 1, 1);
  EXPECT_STREQ(g_app.GetCurrentTool()->GetName(), "SelectText");
  ASSERT_NE(Pane(), nullptr);
  ASSERT_TRUE(Pane()->IsWindowVisible());
  CTranslateResultView* result = Pane()->GetResultView();
  ASSERT_NE(result, nullptr);

  // Copying before any translation copies nothing and shows no tip.
  SetClipboardText(L"before");
  Pane()->SendMessage(WM_COMMAND, ID_TRANS_COPY_RESULT, 0);
  EXPECT_EQ(ClipboardText(), L"before");
  EXPECT_EQ(result->GetTip(), nullptr);

  CString first(Select("Selected", "translation").c_str());
  ASSERT_FALSE(first.IsEmpty());
  EXPECT_TRUE(uitest::PumpUntil([&] { return !result->GetText().IsEmpty(); }));
  EXPECT_EQ(Utf8(result->GetText()), Expected("en", first));
  Pane()->UpdateWindow();
  tolmark::test::SaveScreenshot(g_app.m_pMainWnd->m_hWnd, "translate-pane");

  // Each engine answers through the service list.
  for (int service : {kTranslateBaidu, kTranslateYoudao, kTranslateGoogle}) {
    ASSERT_TRUE(webtest::Reset());
    Choose(Pane(), Pane()->Lists().service, IndexOfCode(Pane()->Lists().service, service));
    EXPECT_EQ(Utf8(result->GetText()), Expected("en", first)) << service;
    EXPECT_GE(webtest::Report()["requests"].size(), 1u);
  }
  // "Auto detect" chosen after another source keeps that source.
  Choose(Pane(), Pane()->Lists().source, IndexOfCode(Pane()->Lists().source, 15));
  Choose(Pane(), Pane()->Lists().source, 0);
  EXPECT_EQ(Pane()->Lists().sourceCode, 15);

  // Locked, a new selection changes nothing; a new target still translates the kept text.
  ClickButton(Pane(), Pane()->FindButton(ID_TRANS_LOCK));
  EXPECT_TRUE(Pane()->IsLocked());
  EXPECT_TRUE(Pane()->FindButton(ID_TRANS_LOCK)->IsChecked());
  Select("A", "here");
  Pump(200);
  EXPECT_EQ(Utf8(result->GetText()), Expected("en", first));
  Choose(Pane(), Pane()->Lists().target, IndexOfCode(Pane()->Lists().target, 13));
  EXPECT_EQ(Utf8(result->GetText()), Expected("fr", first));
  ClickButton(Pane(), Pane()->FindButton(ID_TRANS_LOCK));
  EXPECT_FALSE(Pane()->IsLocked());

  // Copies, each with its tip.
  Pane()->SendMessage(WM_COMMAND, ID_TRANS_COPY_RESULT, 0);
  EXPECT_EQ(Utf8(CString(ClipboardText().c_str())), Expected("fr", first));
  ASSERT_NE(result->GetTip(), nullptr);
  EXPECT_EQ(std::string(CStringA(result->GetTip()->GetText()).GetString()), "Translated text copied");
  result->GetTip()->UpdateWindow();
  tolmark::test::SaveScreenshot(g_app.m_pMainWnd->m_hWnd, "translate-pane-copied");
  EXPECT_TRUE(uitest::PumpUntil([&] { return result->GetTip() == nullptr; }, 3000)) << "tips live a second";

  // Zoomed to 450 % the text font is 4.5 times the caption height and the text wraps anew.
  int before = result->GetTextFontHeight();
  int rangeBefore = result->GetScrollRange();
  Pane()->ApplyZoom(32940);
  EXPECT_FLOAT_EQ(Pane()->GetZoom(), 4.5f);
  EXPECT_EQ(result->GetTextFontHeight(), static_cast<int>(before * 4.5f));
  EXPECT_GE(result->GetScrollRange(), rangeBefore);
  EXPECT_EQ(CTranslateView::ZoomCommandOf(4.5f), 32940u);
  EXPECT_EQ(CTranslateView::ZoomCommandOf(1.3f), 32933u);
  EXPECT_FLOAT_EQ(CTranslateView::ZoomFactorOf(40000), 1.0f);
  Pane()->ApplyZoom(32933);

  // The command again leaves translation mode.
  Command(kTranslateMode);
  EXPECT_EQ(g_app.GetTranslateFlags() & 1, 0);
  EXPECT_STREQ(g_app.GetCurrentTool()->GetName(), "Hand");
}

}  // namespace
