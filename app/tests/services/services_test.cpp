// The application object started in this process, as the program starts it: the service hub's
// registries after start-up, making tools current, page-event and annotation dispatch through the
// "Base" handler, the application events, documents opened for modules and the recent-file command.
// The application starts once for the suite; each test leaves what it changed as it found it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annotations/IQndEdt_AnnotHandler.h"
#include "annotations/IQndEdt_DocEventListener.h"
#include "annotations/IQndEdt_Module.h"
#include "annotations/IQndEdt_SelectionItem.h"
#include "annotations/IQndEdt_SignatureFileSink.h"
#include "annotations/IQndEdt_Tool.h"
#include "app/IQndEdt_EventListeners.h"
#include "app/AppSettings.h"
#include "app/IQndEdt_PageHandler.h"
#include "app/MainFrm.h"
#include "app/QuandorApp.h"
#include "app/tests/support/AppTestSupport.h"
#include "classlib/CRecentFileList.h"
#include "document/FloatRect.h"
#include "document/QuandorDoc.h"
#include "editcontent/IQndEdt_PageObjectHandler.h"
#include "editcontent/IQndEdt_TextFormatSink.h"
#include "qndcore/QndCore.h"

namespace {

// The application object for the whole suite. SetUpTestSuite starts it once, and every test drives
// it either directly or through Hub(), which is this same object seen through its services
// interface.
CQuandorApp g_app;
// The fakes append every call they receive here, in order. Tests clear it right before the step
// they check, so entries from earlier steps, and from built-in listeners hearing the same events,
// do not count.
std::vector<std::string> g_log;

// An address used only as a marker. The fakes compare the page they receive with it to see whether
// dispatch passed the caller's page through unchanged.
IQndEdt_ViewPage* const kPage = reinterpret_cast<IQndEdt_ViewPage*>(0x1000);
// Compared by the fakes like kPage. Together with the flags value 7, any change made by dispatch
// shows up in the log as "(changed arguments)".
const POINT kPoint = {12, 34};

// What start-up left, noted before any test changes it: the tests run in any order.
struct StartState {
  // Module names in the order GetModule walks them.
  std::vector<std::string> modules;
  std::string currentTool;
  // Whether the "Base" page handler is current after start-up, and whether "Annot" and "TextLink"
  // page handlers are registered. previewClass records whether this module registered a window
  // class named "Dynamic Preview".
  bool baseHandlerCurrent = false, annotHandler = false, textLinkHandler = false, previewClass = false;
  // firstPageObjectKind keeps 0 unless more than one page object handler is registered.
  int pageObjectHandlers = 0, firstPageObjectKind = 0, docListeners = 0, textFormatSinks = 0;
  bool secondPageObjectHandlerIsKind2 = false;
  // The main window's caption right after start-up, before a document can change it.
  CString title;
  // floatBar keeps -1 until read; annotTypeValue5 is the value stored for annotation type code 5.
  int floatBar = -1, annotTypeValue5 = 0;
};
// Written once by SetUpTestSuite; tests only read it.
StartState g_start;

class ServicesTest : public ::testing::Test {
 protected:
  // The profile is deleted first, so the settings read at start-up are the defaults. InitInstance
  // then runs with an empty command line, and everything start-up left is copied into g_start
  // before any test can change it.
  static void SetUpTestSuite() {
    apptest::DeleteProfile();
    g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
    ASSERT_TRUE(g_app.InitInstance());
    IQndEdt_AppServices* hub = Hub();
    for (int i = 0; i < hub->GetModuleCount(); ++i) g_start.modules.push_back(hub->GetModule(i)->GetName());
    g_start.currentTool = hub->GetCurrentTool() ? hub->GetCurrentTool()->GetName() : "";
    g_start.baseHandlerCurrent = hub->GetCurrentPageHandler() == hub->FindPageHandler("Base");
    g_start.annotHandler = hub->FindPageHandler("Annot") != nullptr;
    g_start.textLinkHandler = hub->FindPageHandler("TextLink") != nullptr;
    g_start.pageObjectHandlers = hub->GetPageObjectHandlerCount();
    // The guard keeps GetPageObjectHandler(1) within the count. With fewer handlers the fields
    // keep their defaults, and the start-up test fails on the count instead.
    if (g_start.pageObjectHandlers > 1) {
      g_start.firstPageObjectKind = hub->GetPageObjectHandler(0)->GetKind();
      g_start.secondPageObjectHandlerIsKind2 = hub->FindPageObjectHandlerByKind(2) == hub->GetPageObjectHandler(1);
    }
    g_start.docListeners = hub->GetDocEventListenerCount();
    g_start.textFormatSinks = hub->GetTextFormatSinkCount();
    WNDCLASSW wc;
    // GetClassInfoW looks the class up under this module's instance handle, so a class registered
    // under another module reads as missing.
    g_start.previewClass = GetClassInfoW(GetModuleHandleW(nullptr), L"Dynamic Preview", &wc) != FALSE;
    if (g_app.m_pMainWnd != nullptr) g_app.m_pMainWnd->GetWindowText(g_start.title);
    // Read before any test toggles the float bar setting.
    g_start.floatBar = g_app.GetAlwaysShowFloatBar();
    g_start.annotTypeValue5 = hub->GetAnnotTypeValue(5);
  }
  // WM_CLOSE takes the frame down as a user's close does, before ExitInstance ends the
  // application.
  static void TearDownTestSuite() {
    if (g_app.m_pMainWnd != nullptr) g_app.m_pMainWnd->SendMessage(WM_CLOSE);
    g_app.ExitInstance();
  }
  // Each test leaves the hand tool current and no document open.
  void TearDown() override {
    // Tools added by tests stay registered. Only which one is current is reset, to the hand tool
    // that start-up made current.
    Hub()->SetCurrentToolByName("Hand", 1);
    g_app.CloseAllDocuments(FALSE);
  }
  // The application object implements the services interface itself, so the hub and g_app are one
  // object.
  static IQndEdt_AppServices* Hub() { return &g_app; }
};

// ---- fakes ---------------------------------------------------------------------------------------

class FakeTool final : public IQndEdt_Tool {
 public:
  // activateResult is what Activate returns, so a test can check that SetCurrentTool hands back
  // the new tool's result. Every mouse and draw handler returns 0.
  FakeTool(const char* name, IQndEdt_PageHandler* handler = nullptr, int activateResult = 1)
      : name_(name), handler_(handler), activateResult_(activateResult) {}
  void SetHost(IQndEdt_AppServices*) override {}
  const char* GetName() override { return name_; }
  // Logged as "Name.Activate(param)".
  int Activate(int param) override {
    g_log.push_back(std::string(name_) + ".Activate(" + std::to_string(param) + ")");
    return activateResult_;
  }
  // Logs the next tool's name and whether the hub still reports a current tool at this moment.
  // "current=none" shows the old tool is no longer current by the time it hears Deactivate.
  void Deactivate(IQndEdt_Tool* next) override {
    g_log.push_back(std::string(name_) + ".Deactivate(" + (next ? next->GetName() : "null") + ") current=" +
                    (g_app.GetCurrentTool() ? "set" : "none"));
  }
  int OnLButtonDown(IQndEdt_ViewPage*, UINT, const POINT*) override { return 0; }
  int OnLButtonUp(IQndEdt_ViewPage*, UINT, const POINT*) override { return 0; }
  int OnLButtonDblClk(IQndEdt_ViewPage*, UINT, const POINT*) override { return 0; }
  int OnMouseMove(IQndEdt_ViewPage*, UINT, const POINT*) override { return 0; }
  int OnRButtonDown(IQndEdt_ViewPage*, UINT, const POINT*) override { return 0; }
  int OnRButtonUp(IQndEdt_ViewPage*, UINT, const POINT*) override { return 0; }
  int OnMouseWheel(IQndEdt_ViewPage*, UINT, short, const POINT*) override { return 0; }
  int OnDraw(IQndEdt_ViewPage*, CDC*) override { return 0; }
  // The page handler the hub dispatches page events to while this tool is current; null means
  // there is none.
  IQndEdt_PageHandler* GetPageHandler() override { return handler_; }

 private:
  // Keeps the pointer it was given rather than a copy; every caller passes a string literal.
  const char* name_;
  IQndEdt_PageHandler* handler_;
  int activateResult_;
};

class FakeItem final : public IQndEdt_SelectionItem {
 public:
  // The kind name is what the "Base" handler routes by, and object is what an annotation handler
  // is asked to accept.
  FakeItem(const wchar_t* kind, void* object) : kind_(kind), object_(object) {}
  // Does nothing: every item here is a local or a static owned by its test.
  void Release() override {}
  CString& GetKindName(CString& name) override { return name = kind_; }
  void* GetObject() override { return object_; }
  int GetObjectType() override { return 0; }
  CString& GetHandlerName(CString& name) override { return name = L""; }
  IQndEdt_SelectionItem* Clone() override { return nullptr; }
  // Every item reports kPage as its page.
  IQndEdt_ViewPage* GetViewPage() override { return kPage; }

 private:
  const wchar_t* kind_;
  void* object_;
};

class FakePageHandler final : public IQndEdt_PageHandler {
 public:
  // result is returned from every mouse event; found is what FindObjectAt returns for any page and
  // point.
  FakePageHandler(const char* name, int result, IQndEdt_SelectionItem* found = nullptr)
      : name_(name), result_(result), found_(found) {}
  CStringA& GetName(CStringA& name) override { return name = name_; }
  IQndEdt_SelectionItem* FindObjectAt(IQndEdt_ViewPage*, const POINT&) override { return found_; }
  // Logs "Name.op", adding " (changed arguments)" unless the page is kPage, the flags are 7, the
  // point is kPoint and an item is given. It returns result_, so the test sees the value come back
  // through dispatch. Example: a right-button-up on kPage with 7 and kPoint, sent to "Own", logs
  // "Own.OnRButtonUp" and returns 5.
  int Record(const char* op, IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags, const POINT& pt) {
    bool same = page == kPage && flags == 7 && pt.x == kPoint.x && pt.y == kPoint.y && item != nullptr;
    g_log.push_back(std::string(name_) + "." + op + (same ? "" : " (changed arguments)"));
    return result_;
  }
  int OnLButtonDown(IQndEdt_ViewPage* p, IQndEdt_SelectionItem* i, UINT f, const POINT& pt) override {
    return Record("OnLButtonDown", p, i, f, pt);
  }
  int OnLButtonUp(IQndEdt_ViewPage* p, IQndEdt_SelectionItem* i, UINT f, const POINT& pt) override {
    return Record("OnLButtonUp", p, i, f, pt);
  }
  int OnLButtonDblClk(IQndEdt_ViewPage* p, IQndEdt_SelectionItem* i, UINT f, const POINT& pt) override {
    return Record("OnLButtonDblClk", p, i, f, pt);
  }
  int OnMouseMove(IQndEdt_ViewPage* p, IQndEdt_SelectionItem* i, UINT f, const POINT& pt) override {
    return Record("OnMouseMove", p, i, f, pt);
  }
  int OnRButtonDown(IQndEdt_ViewPage* p, IQndEdt_SelectionItem* i, UINT f, const POINT& pt) override {
    return Record("OnRButtonDown", p, i, f, pt);
  }
  int OnRButtonUp(IQndEdt_ViewPage* p, IQndEdt_SelectionItem* i, UINT f, const POINT& pt) override {
    return Record("OnRButtonUp", p, i, f, pt);
  }
  int OnPointQuery(IQndEdt_ViewPage* p, IQndEdt_SelectionItem* i, UINT f, const POINT& pt) override {
    return Record("OnPointQuery", p, i, f, pt);
  }
  // A wheel event writes two entries: the delta first, then the Record line tagged "wheel". One
  // button event and one wheel event therefore log three entries.
  int OnMouseWheel(IQndEdt_ViewPage* p, IQndEdt_SelectionItem* i, UINT f, short delta, const POINT& pt) override {
    g_log.push_back(std::string(name_) + ".OnMouseWheel(" + std::to_string(delta) + ")");
    return Record("wheel", p, i, f, pt);
  }
  void OnItemNotify(IQndEdt_ViewPage*, IQndEdt_SelectionItem*) override {}
  void OnItemNotifyEnd(IQndEdt_ViewPage*, IQndEdt_SelectionItem*) override {}

 private:
  const char* name_;
  int result_;
  IQndEdt_SelectionItem* found_;
};

class FakeAnnotHandler final : public IQndEdt_AnnotHandler {
 public:
  // accepts is the only annotation AcceptsAnnot answers yes to.
  explicit FakeAnnotHandler(IQndCore_Annot* accepts) : accepts_(accepts) {}
  // The handler is static and stays registered after its test, so this pointer is set after
  // registration and cleared at the end.
  void Accept(IQndCore_Annot* annot) { accepts_ = annot; }
  // Reporting the pop-up type is what lets FindAnnotHandlerByType(QNDCORE_ANNOT_POPUP) find this
  // handler.
  int GetType() override { return QNDCORE_ANNOT_POPUP; }
  CString& GetKindName(CString& name) override { return name = L"Annot"; }
  int AcceptsAnnot(IQndCore_Annot* a) override { return a == accepts_; }
  // Returns 41, a value nothing built-in is checked against, so the test can tell this handler
  // answered.
  int OnLButtonDown(IQndEdt_ViewPage* page, IQndCore_Annot* a, UINT flags, const POINT& pt) override {
    bool same = page == kPage && a == accepts_ && flags == 7 && pt.x == kPoint.x && pt.y == kPoint.y;
    g_log.push_back(same ? "annot.OnLButtonDown" : "annot.OnLButtonDown (changed arguments)");
    return 41;
  }

 private:
  IQndCore_Annot* accepts_;
};

// ---- start-up state -------------------------------------------------------------------------------

TEST_F(ServicesTest, StartUpRegistersTheBuiltInModulesToolsAndHandlers) {
  // The order matters: the next line expects "EditContent" at index 1.
  EXPECT_EQ(g_start.modules,
            (std::vector<std::string>{"SelectText", "EditContent", "module_annotation", "Signature"}));
  EXPECT_EQ(Hub()->FindModule("EditContent"), Hub()->GetModule(1));
  EXPECT_EQ(Hub()->FindModule("editcontent"), nullptr);  // names compare exactly
  // Each built-in tool is found by its exact name.
  for (const char* tool : {"Hand", "SelectText", "EditPara", "AddImage", "PlaceSign"}) {
    EXPECT_NE(Hub()->FindTool(tool), nullptr) << tool;
  }
  EXPECT_EQ(g_start.currentTool, "Hand");
  EXPECT_TRUE(g_start.baseHandlerCurrent);
  EXPECT_TRUE(g_start.annotHandler);
  EXPECT_FALSE(g_start.textLinkHandler);
  EXPECT_EQ(g_start.pageObjectHandlers, 2);
  EXPECT_EQ(g_start.firstPageObjectKind, 1);
  EXPECT_TRUE(g_start.secondPageObjectHandlerIsKind2);
  // Only kinds 1 and 2 have handlers; any other kind finds none.
  EXPECT_EQ(Hub()->FindPageObjectHandlerByKind(3), nullptr);
  EXPECT_EQ(g_start.docListeners, 2);  // "EditPara" and "PlaceSign", once each
  EXPECT_EQ(g_start.textFormatSinks, 1);
  EXPECT_TRUE(g_start.previewClass);
}

TEST_F(ServicesTest, StartUpSettlesWindowFontScaleAndMenus) {
  CWnd* main = g_app.m_pMainWnd;
  ASSERT_NE(main, nullptr);
  wchar_t cls[64] = {};
  GetClassNameW(main->m_hWnd, cls, 64);
  EXPECT_STREQ(cls, L"QuandorMainWnd");
  EXPECT_EQ(FindWindowW(L"QuandorMainWnd", nullptr), main->m_hWnd);
  DWORD style = main->GetStyle();
  // The frame has no system menu but keeps the caption, the sizing border and both boxes.
  EXPECT_EQ(style & WS_SYSMENU, 0u);
  EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX),
            static_cast<DWORD>(WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  // At start-up the caption is the program's name alone.
  EXPECT_STREQ(g_start.title, L"Velbrix PDF Editor");

  float x = 0, y = 0;
  g_app.GetDpiScale(&x, &y);
  HDC dc = GetDC(nullptr);
  // The scale is the screen's logical pixels per inch over 96. For example, 144 dpi gives 1.5.
  EXPECT_FLOAT_EQ(x, GetDeviceCaps(dc, LOGPIXELSX) / 96.0f);
  EXPECT_FLOAT_EQ(y, GetDeviceCaps(dc, LOGPIXELSY) / 96.0f);
  ReleaseDC(nullptr, dc);

  LOGFONTW lf = {};
  ASSERT_NE(g_app.GetUIFont()->GetSafeHandle(), nullptr);
  g_app.GetUIFont()->GetLogFont(&lf);
  UINT acp = GetACP();
  // The face is checked only outside the Chinese, Japanese and Korean ANSI code pages.
  if (acp != 936 && acp != 950 && acp != 932 && acp != 949) {
    EXPECT_STREQ(lf.lfFaceName, L"Segoe UI");
  }

  EXPECT_EQ(g_start.floatBar, 1);  // pinned until the user unpins it
  // Turning the bar off writes the setting at once, as a fresh CAppSettings reading 0 shows.
  // Nothing written would read as the default 1 passed to GetInt.
  g_app.SetAlwaysShowFloatBar(0);
  EXPECT_EQ(g_app.GetAlwaysShowFloatBar(), 0);
  EXPECT_EQ(CAppSettings().GetInt(L"ViewHistory", L"AlwaysShowFloatBar", 1), 0);
  // Puts back the start-up value for later tests.
  g_app.SetAlwaysShowFloatBar(1);
  // The program's version resource, with and without the four-digit build part.
  EXPECT_STREQ(g_app.GetFileVersion(TRUE), L"1.0.0.0000");
  EXPECT_STREQ(g_app.GetFileVersion(FALSE), L"1.0.0");
  // Looks up a context menu by its name and expects the id the manager holds for it.
  EXPECT_EQ(g_app.GetContextMenuManager()->GetMenuByName(L"\x7F16\x8F91"), 311u);
}

TEST_F(ServicesTest, AnnotationTypeValuesOnlyForCodesOneToTwentyEight) {
  // Codes outside 1 to 28 read as -1, and writes to them are ignored. 28, the highest code, stores
  // and returns its value.
  EXPECT_EQ(Hub()->GetAnnotTypeValue(0), -1);
  EXPECT_EQ(Hub()->GetAnnotTypeValue(29), -1);
  EXPECT_EQ(g_start.annotTypeValue5, -1);  // reset at start-up
  Hub()->SetAnnotTypeValue(29, 5);
  Hub()->SetAnnotTypeValue(0, 5);
  EXPECT_EQ(Hub()->GetAnnotTypeValue(29), -1);
  EXPECT_EQ(Hub()->GetAnnotTypeValue(0), -1);
  Hub()->SetAnnotTypeValue(28, 9);
  EXPECT_EQ(Hub()->GetAnnotTypeValue(28), 9);
  // Back to -1, the value start-up leaves.
  Hub()->SetAnnotTypeValue(28, -1);
}

// ---- tools ----------------------------------------------------------------------------------------

TEST_F(ServicesTest, MakingAToolCurrentDeactivatesTheOldOneFirst) {
  // Static, since the hub keeps the pointers after the test ends. The Activate results 11 and 22
  // tell which tool's return value SetCurrentTool passes on.
  static FakeTool a("ToolA", nullptr, 11), b("ToolB", nullptr, 22);
  Hub()->AddTool(&a);
  Hub()->AddTool(&b);
  IQndEdt_Tool* hand = Hub()->FindTool("Hand");
  EXPECT_EQ(Hub()->SetCurrentTool(&a, 3), 11);
  // Cleared after ToolA became current, so only the switch to ToolB is logged.
  g_log.clear();
  EXPECT_EQ(Hub()->SetCurrentToolByName("ToolB", 4), 22);
  ASSERT_EQ(g_log.size(), 2u);
  EXPECT_EQ(g_log[0], "ToolA.Deactivate(ToolB) current=none");
  EXPECT_EQ(g_log[1], "ToolB.Activate(4)");
  // The current tool again: neither deactivated nor activated.
  g_log.clear();
  // Nonzero with no calls logged, since b is already current.
  EXPECT_NE(Hub()->SetCurrentTool(&b, 4), 0);
  EXPECT_TRUE(g_log.empty());
  // An unknown name changes nothing.
  EXPECT_EQ(Hub()->SetCurrentToolByName("NoSuchTool", 1), 0);
  EXPECT_EQ(Hub()->GetCurrentTool(), &b);
  // A null tool returns 0 and leaves b current.
  EXPECT_EQ(Hub()->SetCurrentTool(nullptr, 1), 0);
  EXPECT_EQ(Hub()->GetCurrentTool(), &b);
  // A later tool of the same name is never found: the earliest registration wins.
  static FakeTool hand2("Hand");
  // Registration succeeds, but lookup by name still stops at the earlier "Hand".
  Hub()->AddTool(&hand2);
  EXPECT_EQ(Hub()->FindTool("Hand"), hand);
  // Puts back the built-in hand found before hand2 was added.
  Hub()->SetCurrentTool(hand, 1);
}

// ---- dispatch -------------------------------------------------------------------------------------

TEST_F(ServicesTest, PageEventsReachTheCurrentToolsPageHandler) {
  static FakePageHandler own("Own", 5);
  // withHandler sends page events to "Own"; withoutHandler's GetPageHandler returns null.
  static FakeTool withHandler("WithHandler", &own), withoutHandler("WithoutHandler");
  Hub()->AddTool(&withHandler);
  Hub()->AddTool(&withoutHandler);
  // While "Own" is current, events go straight to the tool's handler, whatever the item's kind.
  FakeItem item(L"Whatever", nullptr);
  IQndEdt_Tool* hand = Hub()->FindTool("Hand");

  Hub()->SetCurrentTool(&withHandler, 1);
  g_log.clear();
  // Dispatch returns the handler's result, 5.
  EXPECT_EQ(Hub()->DispatchRButtonUp(kPage, &item, 7, kPoint), 5);
  EXPECT_EQ(Hub()->DispatchMouseWheel(kPage, &item, 7, -120, kPoint), 5);
  ASSERT_EQ(g_log.size(), 3u);
  EXPECT_EQ(g_log[0], "Own.OnRButtonUp");
  EXPECT_EQ(g_log[1], "Own.OnMouseWheel(-120)");

  Hub()->SetCurrentTool(&withoutHandler, 1);
  g_log.clear();
  // With no page handler, dispatch returns 0 and nothing is called.
  EXPECT_EQ(Hub()->DispatchLButtonDown(kPage, &item, 7, kPoint), 0);
  EXPECT_TRUE(g_log.empty());
  Hub()->SetCurrentTool(hand, 1);
}

TEST_F(ServicesTest, BaseHandlerRoutesByTheItemsKind) {
  // Static and registered under "Fake"; it returns 3 from every event.
  static FakePageHandler fake("Fake", 3);
  Hub()->AddPageHandler(&fake);
  // The hand's page handler is "Base", as the start-up test shows, so these dispatches go through
  // it. It looks up a page handler by the item's kind name.
  ASSERT_STREQ(Hub()->GetCurrentTool()->GetName(), "Hand");
  FakeItem fakeItem(L"Fake", nullptr), unknown(L"Unknown", nullptr), base(L"Base", nullptr);
  g_log.clear();
  // Kind "Fake" reaches the fake handler, and its 3 comes back.
  EXPECT_EQ(Hub()->DispatchLButtonDblClk(kPage, &fakeItem, 7, kPoint), 3);
  ASSERT_EQ(g_log.size(), 1u);
  EXPECT_EQ(g_log[0], "Fake.OnLButtonDblClk");
  // An unknown kind, the kind "Base" and a null item each give 0 without reaching a handler.
  EXPECT_EQ(Hub()->DispatchMouseMove(kPage, &unknown, 7, kPoint), 0);
  EXPECT_EQ(Hub()->DispatchMouseMove(kPage, &base, 7, kPoint), 0);  // never back into "Base"
  EXPECT_EQ(Hub()->DispatchMouseMove(kPage, nullptr, 7, kPoint), 0);

  // Finding the object under a point: "Annot" first (nothing there: no view page, so no
  // annotations), then "TextLink".
  IQndEdt_PageHandler* baseHandler = Hub()->FindPageHandler("Base");
  // With a null view page and no "TextLink" handler registered yet, nothing is found.
  EXPECT_EQ(baseHandler->FindObjectAt(nullptr, kPoint), nullptr);
  static FakeItem link(L"TextLink", nullptr);
  // Once registered, "TextLink" is asked after "Annot", and Base returns the item it finds.
  static FakePageHandler textLink("TextLink", 0, &link);
  Hub()->AddPageHandler(&textLink);
  EXPECT_EQ(baseHandler->FindObjectAt(nullptr, kPoint), &link);
}

TEST_F(ServicesTest, ClickOnAnAnnotationReachesItsHandlerThroughBaseAndAnnot) {
  // A real annotation: the built-in handlers that come first in the list ask it for its type. A
  // pop-up, since no built-in handler takes pop-ups (they show as windows).
  IQndCore_Document* document = DERIR_NewDocument();
  ASSERT_NE(document, nullptr);
  ASSERT_TRUE(document->CreateNew(200, 200, 1));
  const char xml[] = "<Annot Type=\"16\" Rect=\"0 0 10 10\"/>";
  // The length leaves out the array's terminating zero.
  IQndCore_XmlElement* element = DERIR_ParseXmlFromBuf(xml, static_cast<int>(sizeof(xml) - 1));
  ASSERT_NE(element, nullptr);
  IQndCore_Annot* const kAnnot = DERIR_NewAnnotFromXML(element, document);
  // The element is released as soon as the annotation is made from it.
  element->Release();
  ASSERT_NE(kAnnot, nullptr);
  // Static because the hub keeps it; Accept then points it at this test's annotation.
  static FakeAnnotHandler handler(nullptr);
  handler.Accept(kAnnot);
  Hub()->AddAnnotHandler(&handler);
  // The right kind and object; the same object under another kind; and the right kind with a null
  // object that no handler accepts.
  FakeItem annotItem(L"Annot", kAnnot), objectItem(L"ImgObj", kAnnot), otherAnnot(L"Annot", nullptr);
  g_log.clear();
  // Base passes "Annot" items to the "Annot" page handler, which asks the annotation handlers
  // whether they accept the item's object. The fake's 41 comes back.
  EXPECT_EQ(Hub()->DispatchLButtonDown(kPage, &annotItem, 7, kPoint), 41);
  ASSERT_EQ(g_log.size(), 1u);
  EXPECT_EQ(g_log[0], "annot.OnLButtonDown");
  EXPECT_EQ(Hub()->FindAnnotHandlerFor(&annotItem), &handler);
  // Only "Annot" items reach annotation handlers, even when a handler would accept the object.
  EXPECT_EQ(Hub()->FindAnnotHandlerFor(&objectItem), nullptr);
  EXPECT_EQ(Hub()->DispatchLButtonDown(kPage, &objectItem, 7, kPoint), 0);
  EXPECT_EQ(Hub()->DispatchLButtonDown(kPage, &otherAnnot, 7, kPoint), 0);
  // Dispatching by annotation skips the item; a null annotation gives 0.
  EXPECT_EQ(Hub()->DispatchAnnotLButtonDown(kPage, kAnnot, 7, kPoint), 41);
  EXPECT_EQ(Hub()->DispatchAnnotLButtonDown(kPage, nullptr, 7, kPoint), 0);
  EXPECT_EQ(Hub()->FindAnnotHandlerByType(QNDCORE_ANNOT_POPUP), &handler);
  EXPECT_EQ(Hub()->FindAnnotHandlerByType(QNDCORE_ANNOT_WATERMARK), nullptr);
  handler.Accept(nullptr);  // the annotation goes with its document
  // The document is closed and released only after the handler stops accepting its annotation.
  document->Close(0);
  DERIR_ReleaseDocument(document);
}

// ---- events ---------------------------------------------------------------------------------------

class PageListener final : public IQndEdt_PageEventListener {
 public:
  explicit PageListener(const char* name) : name_(name) {}
  // Logged as "Name.before(first,count,doc)" when the document is the 0x77 marker, and ",other)"
  // for any other document.
  void OnBeforePagesDeleted(IQndEdt_Document* d, int first, int count) override {
    g_log.push_back(std::string(name_) + ".before(" + std::to_string(first) + "," + std::to_string(count) +
                    (d == reinterpret_cast<IQndEdt_Document*>(0x77) ? ",doc)" : ",other)"));
  }
  void OnPageBoxesChanged(IQndEdt_Document*, int page, const CFloatRect* a, const CFloatRect* b) override {
    g_log.push_back(std::string(name_) + ".boxes(" + std::to_string(page) + "," + (a ? "box" : "null") + "," +
                    (b ? "box" : "null") + ")");
  }
  // Logs the target index and how many pages moved.
  void OnPagesMoved(IQndEdt_Document*, int target, CArray<int, int>& pages) override {
    g_log.push_back(std::string(name_) + ".moved(" + std::to_string(target) + "," + std::to_string(pages.GetSize()) +
                    ")");
  }

 private:
  const char* name_;
};

TEST_F(ServicesTest, PageEventsReachListenersInRegistrationOrder) {
  // On the stack: every registration is removed before the test returns, which the final count
  // confirms.
  PageListener a("A"), b("B");
  IQndEdt_Document* doc = reinterpret_cast<IQndEdt_Document*>(0x77);
  Hub()->AddPageEventListener(&a);
  Hub()->AddPageEventListener(&b);
  Hub()->AddPageEventListener(&a);  // twice: called twice
  g_log.clear();
  // The broadcast walks registrations in order, calling a once for each of its two registrations.
  g_app.NotifyBeforePagesDeleted(doc, 2, 3);
  EXPECT_EQ(g_log, (std::vector<std::string>{"A.before(2,3,doc)", "B.before(2,3,doc)", "A.before(2,3,doc)"}));

  // One removal takes the first registration; a listener never added changes nothing.
  PageListener stranger("S");
  // One removal leaves B then A, so the later broadcasts log B before A.
  g_app.RemovePageEventListener(&a);
  g_app.RemovePageEventListener(&stranger);
  CFloatRect box(0, 0, 10, 10);
  CArray<int, int> pages;
  pages.Add(4);
  pages.Add(5);
  g_log.clear();
  // The null second box is logged as "null".
  g_app.NotifyPageBoxesChanged(doc, 1, &box, nullptr);
  g_app.NotifyPagesMoved(doc, 0, pages);
  EXPECT_EQ(g_log, (std::vector<std::string>{"B.boxes(1,box,null)", "A.boxes(1,box,null)", "B.moved(0,2)",
                                             "A.moved(0,2)"}));

  // Removed between broadcasts: not called any more.
  g_app.RemovePageEventListener(&a);
  g_app.RemovePageEventListener(&b);
  g_log.clear();
  g_app.NotifyBeforePagesDeleted(doc, 0, 1);
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(Hub()->GetPageEventListenerCount(), 0);
}

class SelfRemovingViewListener final : public IQndEdt_ViewEventListener {
 public:
  // The listener this one removes along with itself during its call.
  IQndEdt_ViewEventListener* other = nullptr;
  void OnCurrentPageChanged(int page) override {
    g_log.push_back("first(" + std::to_string(page) + ")");
    // Against the rule, but it must not make the walk read past the list.
    g_app.RemoveViewEventListener(this);
    // Removes the other listener before the walk may have reached it.
    g_app.RemoveViewEventListener(other);
  }
};

class CountingViewListener final : public IQndEdt_ViewEventListener {
 public:
  void OnCurrentPageChanged(int page) override { g_log.push_back("second(" + std::to_string(page) + ")"); }
};

TEST_F(ServicesTest, AListenerLeavingDuringABroadcastDoesNotBreakTheWalk) {
  SelfRemovingViewListener first;
  CountingViewListener second;
  first.other = &second;
  Hub()->AddViewEventListener(&first);
  Hub()->AddViewEventListener(&second);
  g_log.clear();
  // The second broadcast shows that both removals took effect.
  g_app.NotifyCurrentPageChanged(3);
  g_app.NotifyCurrentPageChanged(4);
  EXPECT_EQ(g_log[0], "first(3)");
  EXPECT_EQ(g_log.back(), g_log.size() == 1 ? "first(3)" : "second(3)");  // this walk may still call it
  EXPECT_LE(g_log.size(), 2u);  // the next walk calls nobody
  // Both listeners are gone once the walk ends.
  EXPECT_EQ(Hub()->GetViewEventListenerCount(), 0);
}

class DocListener final : public IQndEdt_DocEventListener {
 public:
  void OnDocActivated(IQndEdt_Document*) override { g_log.push_back("activated"); }
  void OnDocClosing(IQndEdt_Document*) override { g_log.push_back("closing"); }
  void OnAfterSave(IQndEdt_Document*) override { g_log.push_back("saved"); }
};

class FormatSink final : public IQndEdt_TextFormatSink {
 public:
  void SetFontFace(int v) override { g_log.push_back("face " + std::to_string(v)); }
  // Logged at ten times the size as an integer, so 10.5 shows as "size 105" without float
  // formatting.
  void SetFontSize(float v) override { g_log.push_back("size " + std::to_string(static_cast<int>(v * 10))); }
  void SetTextAlign(int v) override { g_log.push_back("align " + std::to_string(v)); }
  void SetItalic(int) override {}
  void SetBold(int v) override { g_log.push_back("bold " + std::to_string(v)); }
  void SetUnderline(int) override {}
  void SetStrikeout(int) override {}
  void SetTextColor(unsigned int v) override { g_log.push_back("color " + std::to_string(v)); }
  void SetTextScript(int v) override { g_log.push_back("script " + std::to_string(v)); }
  void SetCharSpacing(float) override {}
  void SetCharValue(float) override {}
  void SetLineSpacing(float) override {}
  // NoOp and the unlogged setters let the expected log list only the events the test sends.
  void NoOp() override {}
};

TEST_F(ServicesTest, DocumentAndTextFormatEventsReachTheirListeners) {
  // Both are static because the hub keeps the pointers. Only docs is removed at the end; the sink
  // stays registered.
  static DocListener docs;
  static FormatSink sink;
  // A real document: the built-in listeners (the content editor's) hear these events too.
  IQndCore_Document* coreDoc = DERIR_NewDocument();
  ASSERT_EQ(coreDoc->CreateNew(100, 100, 1), 1);
  // Opens a document window for the core document under the title "Events.pdf".
  IQndEdt_Document* doc = Hub()->OpenCoreDocument(coreDoc, L"Events.pdf");
  ASSERT_NE(doc, nullptr);
  Hub()->AddDocEventListener(&docs);
  Hub()->AddTextFormatSink(&sink);
  g_log.clear();
  g_app.NotifyDocActivated(doc);
  g_app.NotifyDocDeactivated(doc);  // this listener keeps the empty default
  g_app.NotifyDocClosing(doc);
  g_app.NotifyAfterSave(doc);
  g_app.NotifyFontFace(3);
  g_app.NotifyFontSize(10.5f);
  g_app.NotifyTextAlign(2);
  g_app.NotifyBold(1);
  g_app.NotifyTextColor(0xFF112233u);  // passed on as the caller built it
  g_app.NotifyTextScript(2);
  EXPECT_EQ(g_log, (std::vector<std::string>{"activated", "closing", "saved", "face 3", "size 105", "align 2",
                                             "bold 1", "color " + std::to_string(0xFF112233u), "script 2"}));
  g_app.RemoveDocEventListener(&docs);
  // Also closes the document opened above, after the listener has been removed.
  g_app.CloseAllDocuments(FALSE);
}

TEST_F(ServicesTest, SignatureFileReachesEverySink) {
  class Sink final : public IQndEdt_SignatureFileSink {
   public:
    // Copies each path into paths.
    void SetSignatureFile(const wchar_t* path) override { paths.push_back(path); }
    std::vector<std::wstring> paths;
  };
  // Static because the hub keeps the sink after the test.
  static Sink sink;
  Hub()->AddSignatureFileSink(&sink);
  Hub()->NotifySignatureFile(L"C:\\sign.png");
  Hub()->NotifySignatureFile(L"");  // an empty path is passed on too
  EXPECT_EQ(sink.paths, (std::vector<std::wstring>{L"C:\\sign.png", L""}));
}

// ---- documents ------------------------------------------------------------------------------------

TEST_F(ServicesTest, OpeningACoreDocumentMakesADocumentWindow) {
  // A null core document opens nothing and returns null.
  EXPECT_EQ(Hub()->OpenCoreDocument(nullptr, L"x"), nullptr);
  IQndCore_Document* coreDoc = DERIR_NewDocument();
  ASSERT_EQ(coreDoc->CreateNew(100, 100, 1), 1);
  IQndEdt_Document* doc = Hub()->OpenCoreDocument(coreDoc, L"Combined.pdf");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetCoreDocument(), coreDoc);
  CQuandorDoc* qdoc = static_cast<CQuandorDoc*>(doc);
  EXPECT_STREQ(qdoc->GetTitle(), L"Combined.pdf");
  // The document counts as new, since it was opened from a core document rather than a file.
  EXPECT_TRUE(qdoc->IsNewDocument());
  EXPECT_EQ(g_app.GetOpenDocumentCount(), 1);
  // Without a title the document is named like a new one.
  IQndCore_Document* second = DERIR_NewDocument();
  ASSERT_EQ(second->CreateNew(100, 100, 1), 1);
  IQndEdt_Document* untitled = Hub()->OpenCoreDocument(second, L"");
  ASSERT_NE(untitled, nullptr);
  // An empty title gives the name a new document gets.
  EXPECT_STREQ(static_cast<CQuandorDoc*>(untitled)->GetTitle(), MakeUntitledPdfName());
  g_app.CloseAllDocuments(FALSE);
  EXPECT_EQ(g_app.GetOpenDocumentCount(), 0);
}

TEST_F(ServicesTest, ARecentFileThatIsGoneLeavesTheList) {
  wchar_t dir[MAX_PATH], a[MAX_PATH], gone[MAX_PATH], c[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  // Each call creates an empty file. gone is listed first and deleted after all three are listed.
  GetTempFileNameW(dir, L"qnd", 0, gone);
  GetTempFileNameW(dir, L"qnd", 0, a);
  GetTempFileNameW(dir, L"qnd", 0, c);
  while (g_app.m_pRecentFileList->GetSize() > 0) g_app.m_pRecentFileList->Remove(0);
  apptest::WriteOnePagePdf(a);
  apptest::WriteOnePagePdf(c);
  // Each addition goes to the top of the list, so it reads c, a, gone, and ID_FILE_MRU_FILE1 + 2
  // is gone.
  g_app.AddToRecentFileList(gone);
  g_app.AddToRecentFileList(a);
  g_app.AddToRecentFileList(c);
  DeleteFileW(gone);
  ASSERT_EQ(g_app.m_pRecentFileList->GetSize(), 3);
  {
    apptest::MessageBoxCloser closer;  // the class library reports the file it cannot open
    g_app.m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1 + 2, 0);
  }
  // Only the missing file left the list; c and a keep their order.
  ASSERT_EQ(g_app.m_pRecentFileList->GetSize(), 2);
  EXPECT_EQ((*g_app.m_pRecentFileList)[0].CompareNoCase(c), 0);
  EXPECT_EQ((*g_app.m_pRecentFileList)[1].CompareNoCase(a), 0);
  // A file that is there opens, and stays listed.
  g_app.m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1 + 1, 0);
  // ID_FILE_MRU_FILE1 + 1 is a, which exists.
  EXPECT_EQ(g_app.GetOpenDocumentCount(), 1);
  EXPECT_EQ(g_app.m_pRecentFileList->GetSize(), 2);
  g_app.CloseAllDocuments(FALSE);
  DeleteFileW(a);
  DeleteFileW(c);
}

TEST_F(ServicesTest, AnotherInstancesCommandLineOpensOnlyAFile) {
  wchar_t dir[MAX_PATH], path[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  // A real file, written as a one-page PDF, for the one case that should open.
  GetTempFileNameW(dir, L"qnd", 0, path);
  apptest::WriteOnePagePdf(path);
  // The text to send, whether a zero is counted inside the block, and how many documents should
  // then be open.
  struct Case {
    std::wstring text;
    bool terminated;
    int documents;
  };
  // Fields end with '|' and the program path comes first. Only the case naming an existing file
  // opens a document.
  const Case cases[] = {
      {L"C:\\prog.exe|", true, 0},                       // no file
      {L"C:\\prog.exe|-register|", true, 0},             // a flag, not a file
      {L"", true, 0},
      {L"no bar at all", true, 0},
      // Not ended by a zero: the block's length bounds the text.
      {std::wstring(L"C:\\prog.exe|") + path + L"|", false, 1},
  };
  apptest::MessageBoxCloser closer;  // a wrong path would be reported by the class library
  for (const Case& c : cases) {
    std::wstring data = c.text;
    // Pushed before the size is taken, so the zero counts in the block's bytes.
    if (c.terminated) data.push_back(L'\0');
    // Example: "C:\\prog.exe|" is 12 characters, which is 24 bytes, or 26 with the zero.
    DWORD bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    // Appended after the byte count was taken, so cbData stops before it.
    data += L"more|";  // behind the block: must not be read as part of the text
    // The pointer is taken after the append, which may have moved the buffer.
    COPYDATASTRUCT cds = {0, bytes, &data[0]};
    // SendMessage returns after the frame has handled the block, so the document count can be read
    // right away.
    g_app.m_pMainWnd->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    EXPECT_EQ(g_app.GetOpenDocumentCount(), c.documents) << std::string(c.text.begin(), c.text.end());
    // Each case starts with no document open.
    g_app.CloseAllDocuments(FALSE);
  }
  // The temporary file goes once every case has run.
  DeleteFileW(path);
}

}  // namespace
