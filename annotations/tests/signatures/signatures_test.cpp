// Placed signatures in a started application, with real mouse input: the New Signature dialog
// writes a typed, a drawn and a picture signature as one-page PDF files into the user's
// signature folder (qpdf --check clean, the page the picture's size at 96 pixels per inch); the
// place-signature tool stamps one onto a page, moves it, resizes it and removes it, each step
// undone and redone; the saved page draws it as a form XObject where it was left; the signature
// list shows the files, hands one to the tool, removes an entry with its file and refuses a
// fourth.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "annotations/PlaceSignDlg.h"
#include "annotations/SignatureModule.h"
#include "annotations/tests/support/AnnotTestSupport.h"
#include "annotations/tests/support/AnnotWindowTest.h"
#include "document/UndoManager.h"
#include "document/tests/support/ProgramWindows.h"
#include "document/tests/support/ViewTestSupport.h"
#include "panels/PlaceSignView.h"
#include "panels/RightPanelView.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "screenshot_win.h"

namespace {

CQuandorApp g_app;

using namespace annottest;

std::string Data(const std::string& name) { return tolmark::test::DataPath("annotations_signatures", name); }

std::wstring Folder() {
  CString folder;
  CPlaceSignDlg::GetSignatureFolder(folder);
  return folder.GetString();
}

std::vector<std::wstring> SignatureFiles() {
  std::vector<std::wstring> files;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((Folder() + L"\\*.pdf").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return files;
  do files.push_back(Folder() + L"\\" + found.cFileName);
  while (FindNextFileW(find, &found));
  FindClose(find);
  return files;
}

void EmptyFolder() {
  for (const std::wstring& f : SignatureFiles()) DeleteFileW(f.c_str());
}

class Signatures : public WindowTest {
 protected:
  static void SetUpTestSuite() {
    apptest::DeleteProfile();
    StartProgram(1100, 900);
  }
  CQuandorDoc* Open(const std::string& copy) { return OpenCopy(Data("page.pdf"), Data("out-" + copy)); }
  POINT Screen(float x, float yFromTop) { return WindowTest::Screen(0, x, yFromTop); }
  CPlaceSignTool* Tool() { return static_cast<CPlaceSignTool*>(g_app.FindTool("PlaceSign")); }
  QndCore_FloatRect Box() {
    QndCore_FloatRect r = {0, 0, 0, 0};
    if (Tool()->GetSelected()) Tool()->GetSelected()->GetRect(&r);
    return r;
  }

};

HWND ChildOfClass(HWND parent, const wchar_t* cls) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t name[32] = {};
    GetClassNameW(c, name, 32);
    if (_wcsicmp(name, cls) == 0 && IsWindowVisible(c)) return c;
  }
  return nullptr;
}

// The page sizes and check of a signature file, as qpdf reads it.
std::string PdfFacts(const std::wstring& file) {
  std::string path = doctest::Quote(doctest::PosixPath(doctest::Narrow(file)));
  return doctest::RunHostShell("qpdf --check " + path + " >/dev/null 2>&1 && echo clean; qpdf --show-npages " + path +
                               "; qpdf --json=2 --json-key=pages " + path +
                               " | /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)[\"pages\"][0][\"object\"])'")
      .output;
}

TEST(SignatureLogic, PlacedSizeAndHandles) {
  const struct {
    float w, h;
    int pw, ph;
  } sizes[] = {{300, 100, 150, 50}, {600, 200, 200, 66}, {1000, 800, 200, 160}, {800, 1000, 160, 200}};
  for (const auto& s : sizes) {
    int w = 0, h = 0;
    SignaturePlacedSize(s.w, s.h, &w, &h);
    // One factor, the smaller one: the signature keeps its proportions.
    EXPECT_EQ(w, s.pw) << s.w << "x" << s.h;
    EXPECT_EQ(h, s.ph) << s.w << "x" << s.h;
  }
  RECT r = {100, 100, 200, 150};
  ResizeRectByHandle(&r, 4, POINT{300, 0}, true);  // Shift: proportions kept, top-left fixed
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.right, 300);
  EXPECT_EQ(r.bottom, 200);
  RECT s = {100, 100, 200, 150};
  ResizeRectByHandle(&s, 5, POINT{0, 200}, true);  // widens symmetrically
  EXPECT_EQ(s.left, 50);
  EXPECT_EQ(s.right, 250);
  RECT t = {100, 100, 200, 150};
  ResizeRectByHandle(&t, 0, POINT{250, 170}, false);  // normalised
  EXPECT_EQ(t.left, 200);
  EXPECT_EQ(t.right, 250);
}

TEST_F(Signatures, TheDialogWritesTypedDrawnAndPictureSignatures) {
  EmptyFolder();
  std::wstring picture = doctest::Wide(Data("sign.jpg"));
  std::atomic<int> step{0};
  std::atomic<HWND> dialog{nullptr};
  doctest::DialogDriver driver([&](HWND h, const std::wstring& caption) {
    if (caption == L"New Signature") {
      dialog = h;
    } else if (caption == L"Open" || doctest::FileNameBox(h) != nullptr) {
      SendMessageW(doctest::FileNameBox(h), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(picture.c_str()));
      doctest::PressButton(h, IDOK);
    }
  });
  auto waitDialog = [&] {
    for (int i = 0; i < 200 && dialog == nullptr; ++i) Pump(30);
    return dialog.load();
  };
  // Typed.
  std::thread runner;
  {
    CPlaceSignDlg dlg(nullptr);
    std::thread typist([&] {
      HWND h = nullptr;
      for (int i = 0; i < 200 && (h = dialog.load()) == nullptr; ++i) Sleep(30);
      Sleep(300);
      HWND edit = ChildOfClass(h, L"Edit");
      SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Ann Signer"));
      Sleep(300);
      tolmark::test::SaveScreenshot(h, "signatures-dialog-typed");
      doctest::PressButton(h, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    typist.join();
    EXPECT_FALSE(dlg.m_strResultPath.IsEmpty());
  }
  // Drawn, with the mouse.
  dialog = nullptr;
  {
    CPlaceSignDlg dlg(nullptr);
    std::thread artist([&] {
      HWND h = nullptr;
      for (int i = 0; i < 200 && (h = dialog.load()) == nullptr; ++i) Sleep(30);
      Sleep(300);
      SendMessageW(GetDlgItem(h, IDC_SIGN_DRAW), BM_CLICK, 0, 0);
      Sleep(200);
      RECT area;
      GetWindowRect(GetDlgItem(h, IDC_SIGN_AREA), &area);
      POINT a = {area.left + 60, area.top + 80}, b = {area.left + 300, area.top + 40};
      Drag(a, b, 10);
      Drag(POINT{a.x, b.y}, POINT{b.x, a.y}, 10);
      Sleep(200);
      tolmark::test::SaveScreenshot(h, "signatures-dialog-drawn");
      doctest::PressButton(h, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    artist.join();
  }
  // A picture.
  dialog = nullptr;
  {
    CPlaceSignDlg dlg(nullptr);
    std::thread chooser([&] {
      HWND h = nullptr;
      for (int i = 0; i < 200 && (h = dialog.load()) == nullptr; ++i) Sleep(30);
      Sleep(300);
      PostMessageW(h, WM_COMMAND, MAKEWPARAM(IDC_SIGN_IMAGE, BN_CLICKED), 0);
      Sleep(2500);  // the file dialog is answered by the driver
      tolmark::test::SaveScreenshot(h, "signatures-dialog-picture");
      doctest::PressButton(h, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    chooser.join();
    EXPECT_NE(std::wstring(dlg.m_strResultPath).find(L"\\3.pdf"), std::wstring::npos);
  }
  (void)waitDialog;
  std::vector<std::wstring> files = SignatureFiles();
  ASSERT_EQ(files.size(), 3u);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(doctest::Narrow(files[i]));
    // qpdf reads a copy beside the fixtures (the profile folder is inside the Wine prefix).
    std::string copy = Data("written-" + std::to_string(i) + ".pdf");
    CopyFileW(files[i].c_str(), doctest::Wide(copy).c_str(), FALSE);
    std::string facts = PdfFacts(doctest::Wide(copy));
    EXPECT_NE(facts.find("clean"), std::string::npos) << facts;
    EXPECT_NE(facts.find("\n1\n"), std::string::npos) << facts;
  }
  // The picture's page: 320 x 120 pixels at 96 per inch.
  IQndCore_Document* doc = DERIR_NewDocument();
  ASSERT_EQ(doc->Load((Folder() + L"\\3.pdf").c_str(), 0), 0);
  IQndCore_Page* page = doc->GetPage(0);
  EXPECT_NEAR(page->GetWidth(), 240, 0.5);
  EXPECT_NEAR(page->GetHeight(), 90, 0.5);
  page->Release();
  doc->Close(0);
  DERIR_ReleaseDocument(doc);
  // Nothing of the pictures is left behind in the temporary folder.
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  WIN32_FIND_DATAW found;
  HANDLE left = FindFirstFileW((std::wstring(temp) + L"tmp_qnd_placesign*").c_str(), &found);
  EXPECT_EQ(left, INVALID_HANDLE_VALUE);
  if (left != INVALID_HANDLE_VALUE) FindClose(left);
}

TEST_F(Signatures, APlacedSignatureMovesResizesGoesAndComesBackWithUndo) {
  EmptyFolder();
  // A signature file made by the core from the picture.
  std::wstring sign = Folder() + L"\\1.pdf";
  {
    IQndCore_Document* doc = DERIR_NewDocument();
    IQndCore_Signer* signer = DERIR_CreateSigner();
    ASSERT_TRUE(signer->CreateSignatureDocument(doctest::Wide(Data("sign.jpg")).c_str(), doc));
    IQndCore_Creator* creator = DERIR_NewCreator();
    creator->Attach(doc, 2);
    ASSERT_TRUE(creator->SaveAs(sign.c_str(), nullptr, nullptr));
    creator->Release();
    signer->Release();
    DERIR_ReleaseDocument(doc);
  }
  ASSERT_NE(Open("placed.pdf"), nullptr);
  g_app.NotifySignatureFile(sign.c_str());
  g_app.SetCurrentToolByName("PlaceSign", 1);
  ASSERT_NE(Tool()->GetPreview(), nullptr);
  // Placed with its top-left corner at the click: 240 x 90 points halved.
  Click(Screen(100, 100));
  Settle();
  ASSERT_NE(Tool()->GetSelected(), nullptr);
  QndCore_FloatRect placed = Box();
  EXPECT_NEAR(placed.left, 100, 1.5);
  EXPECT_NEAR(placed.top, 300, 1.5);
  EXPECT_NEAR(placed.right - placed.left, 120, 1.5);
  EXPECT_NEAR(placed.top - placed.bottom, 45, 1.5);
  EXPECT_TRUE(doc_->IsModified());
  tolmark::test::SaveScreenshot(g_app.m_pMainWnd->m_hWnd, "signatures-placed-with-handles");
  // A second click selects; it places nothing more.
  Click(Screen(160, 120));
  EXPECT_EQ(view_->GetViewPage(0)->GetCorePage()->GetObjectCount() > 0, true);
  // Moved by its body, then resized by its bottom-right handle.
  Drag(Screen(160, 120), Screen(210, 170));
  Settle();
  QndCore_FloatRect moved = Box();
  EXPECT_NEAR(moved.left, 150, 1.5);
  EXPECT_NEAR(moved.top, 250, 1.5);
  Drag(Screen(moved.right, 400 - moved.bottom), Screen(moved.right + 60, 400 - moved.bottom + 30));
  Settle();
  QndCore_FloatRect resized = Box();
  EXPECT_NEAR(resized.right - resized.left, 180, 1.5);
  EXPECT_NEAR(resized.top - resized.bottom, 75, 1.5);
  // Undo goes back step by step; redo comes back.
  CUndoManager* undo = doc_->GetUndoManager();
  undo->Undo();
  Settle();
  EXPECT_NEAR(Box().right - Box().left, 120, 1.5);
  undo->Undo();
  EXPECT_NEAR(Box().left, 100, 1.5);
  undo->Redo();
  undo->Redo();
  EXPECT_NEAR(Box().right - Box().left, 180, 1.5);
  // Saved: the page's content draws it as a form XObject, where it was left.
  ASSERT_EQ(doc_->Save(), 1);
  std::string posix = doctest::Quote(doctest::PosixPath(path_));
  std::string out = doctest::RunHostShell(
      "qpdf --check " + posix + " >/dev/null && echo clean; qpdf --json=2 " + posix +
      " | /usr/bin/python3 -c 'import json,sys; d=json.load(sys.stdin)[\"qpdf\"][1]; "
      "print(sum(1 for k,v in d.items() if isinstance(v,dict) and v.get(\"stream\",{}).get(\"dict\",{}).get(\"/Subtype\")==\"/Form\" and v[\"stream\"][\"dict\"].get(\"/QndSignature\")==1))'; "
      "pdftoppm -r 72 -gray -x " + std::to_string(int(resized.left) + 5) + " -y " + std::to_string(400 - int(resized.top) + 5) +
      " -W " + std::to_string(int(resized.right - resized.left) - 10) + " -H " + std::to_string(int(resized.top - resized.bottom) - 10) +
      " " + posix + " | /usr/bin/python3 -c 'import sys; d=sys.stdin.buffer.read(); h=d.split(b\"\\n\",3); print(sum(1 for b in h[3] if b<128))'").output;
  EXPECT_NE(out.find("clean\n1\n"), std::string::npos) << out;
  size_t last = out.rfind('\n', out.size() - 2);
  EXPECT_GT(std::atoi(out.c_str() + (last == std::string::npos ? 0 : last + 1)), 50) << out;
  // Delete removes it from its page; undo brings it back.
  Click(Screen(resized.left + 20, 400 - resized.top + 20));
  ::SetFocus(view_->m_hWnd);
  Tap(VK_DELETE);
  Settle();
  IQndCore_Page* core = view_->GetViewPage(0)->GetCorePage();
  EXPECT_EQ(core->GetSignatureAt(resized.left + 20, resized.top - 20), nullptr);
  undo->Undo();
  EXPECT_NE(core->GetSignatureAt(resized.left + 20, resized.top - 20), nullptr);
}

// The document view's print command, counted and kept from printing.
WNDPROC g_viewProc = nullptr;
int g_printCommands = 0;
LRESULT CALLBACK CatchPrintCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == ID_FILE_PRINT) {
    ++g_printCommands;
    return 0;
  }
  return CallWindowProcW(g_viewProc, window, message, wParam, lParam);
}

TEST_F(Signatures, TheListShowsHandsOverRemovesAndRefusesAFourth) {
  EmptyFolder();
  for (int i = 1; i <= 3; ++i) {
    IQndCore_Document* doc = DERIR_NewDocument();
    IQndCore_Signer* signer = DERIR_CreateSigner();
    signer->CreateSignatureDocument(doctest::Wide(Data("sign.jpg")).c_str(), doc);
    IQndCore_Creator* creator = DERIR_NewCreator();
    creator->Attach(doc, 2);
    creator->SaveAs((Folder() + L"\\" + std::to_wstring(i) + L".pdf").c_str(), nullptr, nullptr);
    creator->Release();
    signer->Release();
    DERIR_ReleaseDocument(doc);
  }
  ASSERT_NE(Open("list.pdf"), nullptr);
  mdi_->SendMessage(WM_COMMAND, 12816, 0);
  Settle();
  EXPECT_STREQ(g_app.GetCurrentTool()->GetName(), "PlaceSign");
  CQndEdt_RightPanelView* panel = mdi_->GetShowView()->GetRightPanel();
  ASSERT_NE(panel, nullptr);
  CQndEdt_PlaceSignView* list = panel->GetPlaceSignView();
  ASSERT_NE(list, nullptr);
  list->UpdateWindow();
  Settle();
  ASSERT_EQ(list->GetEntryCount(), 3);
  EXPECT_TRUE(list->GetNewButton()->IsDisabled());
  tolmark::test::SaveScreenshot(g_app.m_pMainWnd->m_hWnd, "signatures-list");
  // The button reads "New Signature" on a face tall enough for it.
  EXPECT_EQ(std::wstring(list->GetNewButton()->GetText().GetString()), L"New Signature");
  EXPECT_GE(list->GetNewButton()->GetRect().Height(), 16);
  // Each thumbnail is its file's page as pdftoppm draws it at the entry's size.
  for (int i = 0; i < list->GetEntryCount(); ++i) {
    const CSignatureEntry* entry = list->GetEntry(i);
    SCOPED_TRACE(doctest::Narrow(entry->path.GetString()));
    ASSERT_NE(entry->thumbnail, nullptr);
    HDC dc = ::GetDC(list->m_hWnd);
    viewtest::Shot shown = viewtest::Grab(dc, entry->rect);
    ::ReleaseDC(list->m_hWnd, dc);
    // pdftoppm reads a copy among the test's files.
    std::string copy = Data("thumb-" + std::to_string(i) + ".pdf");
    ASSERT_TRUE(CopyFileW(entry->path.GetString(), doctest::Wide(copy).c_str(), FALSE));
    viewtest::Shot reference;
    ASSERT_TRUE(viewtest::Pdftoppm(copy, 1, shown.width, shown.height, &reference));
    // Blocks of six points of the signature's page, as the view's comparisons use.
    double points = std::atof(doctest::RunHostShell("pdfinfo " + doctest::Quote(doctest::PosixPath(copy)) +
                                                    " | awk '/^Page size/ {print $3}'")
                                  .output.c_str());
    ASSERT_GT(points, 0);
    viewtest::Difference d = viewtest::Compare(shown, reference, std::max(2, static_cast<int>(shown.width * 6 / points)));
    EXPECT_TRUE(d.WithinBounds()) << "worst block " << d.worst << " at " << d.worstX << "," << d.worstY << ", " << d.over << " of " << d.blocks << " over 32";
    int ink = 0;
    for (size_t k = 0; k < reference.rgb.size(); k += 3) ink += reference.rgb[k] < 128 ? 1 : 0;
    EXPECT_GT(ink, 50) << "the reference shows the signature";
  }
  const CSignatureEntry* first = list->GetEntry(0);
  // A click hands the signature to the tool.
  RECT r = first->rect;
  POINT at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(list->m_hWnd, &at);
  Click(at);
  Settle();
  EXPECT_EQ(list->GetSelectedIndex(), 0);
  EXPECT_EQ(std::wstring(Tool()->GetSignatureFile()), std::wstring(first->path));
  // Keys typed in the list reach the document view's key handling: F11 and Esc switch full
  // screen, Ctrl+P its print command (caught here before it prints).
  CMainFrame* main = static_cast<CMainFrame*>(g_app.m_pMainWnd);
  ::SetForegroundWindow(main->m_hWnd);
  ::SetFocus(list->m_hWnd);
  ASSERT_EQ(::GetFocus(), list->m_hWnd) << "the keys go to the list";
  Tap(VK_F11);
  Settle();
  EXPECT_TRUE(main->IsFullScreen());
  ::SetFocus(list->m_hWnd);
  ASSERT_EQ(::GetFocus(), list->m_hWnd);
  Tap(VK_ESCAPE);
  Settle();
  EXPECT_FALSE(main->IsFullScreen());
  g_printCommands = 0;
  g_viewProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(view_->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CatchPrintCommand)));
  ::SetFocus(list->m_hWnd);
  Key(VK_CONTROL);
  Tap('P');
  Key(VK_CONTROL, true);
  Settle();
  SetWindowLongPtrW(view_->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_viewProc));
  EXPECT_EQ(g_printCommands, 1);
  // The list's Undo and Redo commands undo and redo the document's last step: a signature placed
  // with a click on the page.
  Click(Screen(100, 100));
  Settle();
  IQndCore_Page* core = view_->GetViewPage(0)->GetCorePage();
  ASSERT_NE(core->GetSignatureAt(110, 290), nullptr);
  list->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
  Settle();
  EXPECT_EQ(core->GetSignatureAt(110, 290), nullptr);
  list->SendMessage(WM_COMMAND, ID_EDIT_REDO, 0);
  Settle();
  EXPECT_NE(core->GetSignatureAt(110, 290), nullptr);
  // Removing the last entry deletes its file, keeps the selection and enables the button.
  std::wstring removed = list->GetEntry(2)->path.GetString();
  list->RemoveEntry(2);
  EXPECT_EQ(GetFileAttributesW(removed.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(list->GetSelectedIndex(), 0);
  EXPECT_FALSE(list->GetNewButton()->IsDisabled());
}

}  // namespace
