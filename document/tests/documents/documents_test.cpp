// Documents in a started application: opening with the password prompt, permissions, Save and
// Save As round trips checked by qpdf, security kept, set and removed on save, saves that fail or
// are cancelled, closing after a failed save, and page operations with undo and redo, the files
// read back by qpdf and pdftotext (testing/pdf_pages.py). Dialogs are answered with real messages
// by a driver thread; each one it meets is left as a screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "annotations/IQndEdt_ObjectEditHandler.h"
#include "annotations/IQndEdt_SelectionItem.h"
#include "app/IQndEdt_EventListeners.h"
#include "app/QuandorApp.h"
#include "app/tests/support/AppTestSupport.h"
#include "document/FloatRect.h"
#include "document/OpenPasswordDlg.h"
#include "document/PageUndoActions.h"
#include "document/QuandorDoc.h"
#include "document/UndoManager.h"
#include "document/tests/support/DocTestSupport.h"
#include "qndcore/QndCore.h"
#include "cpu_time.h"
#include "pdf_pages.h"

using doctest::CheckedPageLines;
using doctest::CheckedPages;
using doctest::PageLines;
using doctest::QpdfCheck;

namespace {

// One application object for the whole suite, initialised once in SetUpTestSuite and shared by
// every test.
CQuandorApp g_app;

// Outputs get the "out-" prefix and sit beside the fixtures. The titles expected later, such as
// "out-saved-as", come from this prefix.
std::string Data(const std::string& name) { return tolmark::test::DataPath("document_documents", name); }
std::string Out(const std::string& name) { return Data("out-" + name); }
std::wstring WData(const std::string& name) { return doctest::Wide(Data(name)); }

const std::vector<std::string>& kEight = tolmark::test::EightPages();
using tolmark::test::PickPages;
const auto& Pick = PickPages;

// What the driver answers, and what it met. A password of "\x1" stands for Cancel; an empty save
// path too.
struct Script {
  // Each queue is consumed front first, one entry per dialog. An empty queue answers Cancel (see
  // Next).
  std::deque<std::wstring> passwords;
  std::deque<std::wstring> permissionPasswords;
  std::deque<std::wstring> savePaths;
  // Pressed only if the message box has that button; otherwise IDOK is pressed.
  int messageAnswer = IDOK;
  bool cancelProgress = false;
  std::vector<std::wstring> promptFields;    // the password field as each prompt showed it
  std::vector<std::wstring> promptMessages;  // the prompt's message
  std::vector<std::wstring> messages;        // texts of message boxes
  int openErrors = 0;
  int progressWindows = 0;
};

const wchar_t kCancel[] = L"\x1";

bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// Joins messages for failure output; two messages a and b become "[a][b]".
std::string All(const std::vector<std::wstring>& messages) {
  std::string all;
  for (const std::wstring& m : messages) all += "[" + doctest::Narrow(m) + "]";
  return all;
}

// Guards the script's queues and records and the screenshot set, because Answer runs on the
// driver's thread.
std::mutex g_scriptMutex;
std::set<std::string> g_shots;

// One screenshot per kind of window, the first time it shows.
void ShotOnce(HWND h, const std::string& name) {
  {
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    // insert reports false for a name already present, so each window kind is shot only once.
    if (!g_shots.insert(name).second) return;
  }
  // Gives the window time to paint before the screenshot.
  Sleep(150);
  doctest::SaveScreenshot(h, name);
}

// Answers the application's dialogs from the script.
class Driver {
 public:
  // Only windows of the standard dialog class and the progress window class are passed to Answer.
  // Dialogs are answered only while the Driver exists, so each helper keeps one alive just for its
  // call.
  explicit Driver(Script& script)
      : script_(script),
        driver_([this](HWND h, const std::wstring& caption, const std::wstring& cls) { Answer(h, caption, cls); },
                {L"#32770", L"QuandorProgressWnd"}) {}

 private:
  std::wstring Next(std::deque<std::wstring>& queue) {
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    // An unexpected extra prompt is cancelled rather than left waiting.
    if (queue.empty()) return kCancel;
    std::wstring v = queue.front();
    queue.pop_front();
    return v;
  }
  // Checks run in order: progress window, the three known captions, a dialog with a file-name box
  // (Save As), and finally any other dialog, treated as a message box.
  void Answer(HWND h, const std::wstring& caption, const std::wstring& cls) {
    if (cls == L"QuandorProgressWnd") {
      {
        std::lock_guard<std::mutex> lock(g_scriptMutex);
        ++script_.progressWindows;
      }
      // Esc as the user would press it while the window shows.
      if (script_.cancelProgress) PostMessageW(h, WM_CHAR, VK_ESCAPE, 0);
      return;
    }
    if (caption == L"Password") {
      {
        std::lock_guard<std::mutex> lock(g_scriptMutex);
        // The field is read before anything is typed, so a second prompt records what it was shown
        // holding. The test checks this.
        script_.promptFields.push_back(doctest::WindowText(GetDlgItem(h, 1055)));
        script_.promptMessages.push_back(doctest::WindowText(GetDlgItem(h, 1053)));
      }
      ShotOnce(h, "open-password-prompt");
      std::wstring pw = Next(script_.passwords);
      if (pw == kCancel) return doctest::PressButton(h, IDCANCEL);
      doctest::SetControlText(h, 1055, pw);
      return doctest::PressButton(h, IDOK);
    }
    if (caption == L"Permission Password") {
      ShotOnce(h, "permission-password-prompt");
      std::wstring pw = Next(script_.permissionPasswords);
      if (pw == kCancel) return doctest::PressButton(h, IDCANCEL);
      doctest::SetControlText(h, 1166, pw);
      return doctest::PressButton(h, IDOK);
    }
    if (caption == L"Open Error") {
      {
        std::lock_guard<std::mutex> lock(g_scriptMutex);
        ++script_.openErrors;
      }
      ShotOnce(h, "open-error");
      return doctest::PressButton(h, IDOK);
    }
    if (HWND name = doctest::FileNameBox(h)) {
      ShotOnce(h, "save-as-dialog");
      std::wstring path = Next(script_.savePaths);
      // An empty path cancels as well as the cancel marker does.
      if (path.empty() || path == kCancel) return doctest::PressButton(h, IDCANCEL);
      SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
      return doctest::PressButton(h, IDOK);
    }
    // A message box.
    {
      std::lock_guard<std::mutex> lock(g_scriptMutex);
      // Recorded as "caption: texts" so tests can search for words in them.
      script_.messages.push_back(caption + L": " + doctest::DialogTexts(h));
    }
    std::wstring text = doctest::DialogTexts(h);
    ShotOnce(h, Contains(text, L"incorrect")         ? "message-wrong-password"
                : Contains(text, L"could not be saved") ? "message-save-failed"
                : Contains(text, L"Save changes")       ? "message-save-changes"
                                                        : "message");
    doctest::PressButton(h, GetDlgItem(h, script_.messageAnswer) ? script_.messageAnswer : IDOK);
  }

  Script& script_;
  doctest::DialogDriver driver_;
};

class Documents : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The profile is deleted first so that settings and recent files from earlier runs cannot
    // change what the application shows.
    apptest::DeleteProfile();
    g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
    ASSERT_TRUE(g_app.InitInstance());
  }
  // FALSE closes without saving, so no test's changes reach the next test.
  void TearDown() override { g_app.CloseAllDocuments(FALSE); }

  // Opens the file as the user does, answering dialogs from the script; null when it did not open.
  static CQuandorDoc* Open(const std::wstring& path, Script& script) {
    Driver driver(script);
    IQndEdt_Document* doc = g_app.OpenDocumentFile(path.c_str());
    return static_cast<CQuandorDoc*>(doc);
  }
  // Save and Save As with the dialogs they bring up answered from the script.
  static int AnsweringSave(CQuandorDoc* doc, Script& script) {
    Driver driver(script);
    return doc->Save();
  }
  static int AnsweringSaveAs(CQuandorDoc* doc, Script& script) {
    Driver driver(script);
    return doc->SaveAs();
  }
  static CQuandorDoc* Open(const std::wstring& path) {
    Script none;
    return Open(path, none);
  }
  // A copy of a fixture under a new name, opened.
  static CQuandorDoc* OpenCopy(const std::string& fixture, const std::string& copy, Script& script) {
    // Deleted first so that a leftover copy from an earlier run is not reused. CopyFileW with
    // FALSE overwrites as well.
    DeleteFileW(doctest::Wide(Out(copy)).c_str());
    EXPECT_TRUE(CopyFileW(WData(fixture).c_str(), doctest::Wide(Out(copy)).c_str(), FALSE));
    return Open(doctest::Wide(Out(copy)), script);
  }
  // The core document as it is now, written to a file through the core.
  static std::string WriteCore(IQndEdt_Document* doc, const std::string& name) {
    // Writes the document's in-memory state to a separate file; the document's own file on disk is
    // left untouched.
    std::string path = Out(name);
    DeleteFileW(doctest::Wide(path).c_str());
    IQndCore_Creator* creator = DERIR_NewCreator();
    creator->Attach(doc->GetCoreDocument(), 12);
    EXPECT_EQ(creator->SaveAs(doctest::Wide(path).c_str(), nullptr, nullptr), 1);
    creator->Release();
    return path;
  }
  static std::vector<std::string> LinesOf(IQndEdt_Document* doc, const std::string& name) {
    CheckedPages pages = CheckedPageLines(WriteCore(doc, name));
    // qpdf must accept the written file; its report is printed otherwise.
    EXPECT_TRUE(pages.checked) << pages.report;
    return pages.lines;
  }
};

}  // namespace

// ---- opening ------------------------------------------------------------------------------------------

TEST_F(Documents, PasswordPromptIsAskedAtMostThreeTimesAndWrongPasswordsAreReported) {
  // prompts counts password prompts shown, wrongMessages counts wrong-password messages, and
  // fullAccess is the expected HasOwnerPassword result.
  struct Case {
    const char* name;
    const char* file;
    std::vector<std::wstring> typed;
    bool opens;
    size_t prompts;
    size_t wrongMessages;
    int openErrors;
    int fullAccess;
  };
  const Case cases[] = {
      {"user password", "aes256.pdf", {L"user"}, true, 1, 0, 0, 0},
      {"owner password", "aes256.pdf", {L"owner"}, true, 1, 0, 0, 1},
      {"third try", "aes256.pdf", {L"x", L"y", L"owner"}, true, 3, 2, 0, 1},
      // After the third wrong password the open-error dialog says so (no third wrong message).
      {"three wrong", "aes256.pdf", {L"x", L"y", L"z"}, false, 3, 2, 1, 0},
      {"cancel", "aes256.pdf", {kCancel}, false, 1, 0, 0, 0},
      {"wrong then cancel", "aes256.pdf", {L"x", kCancel}, false, 2, 1, 0, 0},
      {"empty user password", "empty-user.pdf", {}, true, 0, 0, 0, 0},
      {"empty password typed", "rc4.pdf", {L"", L"user"}, true, 2, 1, 0, 0},
      {"not a PDF", "not-pdf.pdf", {}, false, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script script;
    // Each case types its passwords in order; a missing entry answers Cancel.
    script.passwords.assign(c.typed.begin(), c.typed.end());
    CQuandorDoc* doc = Open(WData(c.file), script);
    EXPECT_EQ(doc != nullptr, c.opens);
    EXPECT_EQ(script.promptFields.size(), c.prompts);
    EXPECT_EQ(script.openErrors, c.openErrors);
    size_t wrong = 0;
    for (const std::wstring& m : script.messages) wrong += Contains(m, L"password is incorrect") ? 1 : 0;
    EXPECT_EQ(wrong, c.wrongMessages);
    // The wrong-password messages must be the only messages shown.
    EXPECT_EQ(script.messages.size(), c.wrongMessages) << "no other message is shown";
    if (doc != nullptr) {
      EXPECT_EQ(doc->HasOwnerPassword(), c.fullAccess);
      EXPECT_EQ(doc->GetPageCount(), 8);
    }
    if (!script.promptMessages.empty()) {
      // The message names the file in typographic quotes; a second showing of the same prompt
      // holds the previous entry.
      EXPECT_TRUE(Contains(script.promptMessages[0], std::wstring(L"\u201c") + doctest::Wide(c.file) + L"\u201d"));
      EXPECT_EQ(script.promptFields[0], L"");
      // In "third try", typing x, y and then owner makes the second prompt show "x". Cancel cases
      // are skipped, because their first entry is not text.
      if (script.promptFields.size() > 1 && c.typed[0] != kCancel) {
        EXPECT_EQ(script.promptFields[1], c.typed[0]);
      }
    }
    // Closed inside the loop so the next case opens the file afresh.
    g_app.CloseAllDocuments(FALSE);
  }
  // The password that opened the file is kept as the open or the permission password.
  Script user;
  user.passwords = {L"user"};
  CQuandorDoc* doc = Open(WData("aes256.pdf"), user);
  ASSERT_NE(doc, nullptr);
  // The user password opened the file, so it is kept as the open password and the permission
  // password stays empty. The owner case below is the mirror image.
  EXPECT_STREQ(doc->GetOpenPassword(), L"user");
  EXPECT_STREQ(doc->GetSecuritySettings().openPassword, L"user");
  EXPECT_STREQ(doc->GetSecuritySettings().permissionPassword, L"");
  g_app.CloseAllDocuments(FALSE);
  Script owner;
  owner.passwords = {L"owner"};
  doc = Open(WData("aes256.pdf"), owner);
  ASSERT_NE(doc, nullptr);
  EXPECT_STREQ(doc->GetSecuritySettings().permissionPassword, L"owner");
  EXPECT_STREQ(doc->GetSecuritySettings().openPassword, L"");
}

TEST_F(Documents, PromptWithoutAFileNameShowsEmptyQuotesAndAcceptsAnEmptyPassword) {
  Script script;
  script.passwords = {L""};
  COpenPasswordDlg prompt(nullptr);
  prompt.SetFileName(L"");
  {
    Driver driver(script);
    // DoModal blocks until the driver answers the dialog with the scripted empty password.
    EXPECT_EQ(prompt.DoModal(), IDOK);
  }
  ASSERT_EQ(script.promptMessages.size(), 1u);
  EXPECT_TRUE(Contains(script.promptMessages[0], L"\u201c\u201d"));
  EXPECT_STREQ(prompt.m_strPassword, L"");
}

TEST_F(Documents, PermissionsFollowTheFileUnlessTheOwnerPasswordWasGiven) {
  auto permissions = [](IQndEdt_Document* doc) {
    // Preset to -1, which maps to 1 below, so any value not written reads as allowed. Each value
    // is reduced to 0 or 1.
    int v[7] = {-1, -1, -1, -1, -1, -1, -1};
    doc->GetPermissions(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
    std::vector<int> out;
    for (int x : v) out.push_back(x != 0 ? 1 : 0);
    return out;
  };
  Script owner;
  owner.passwords = {L"owner"};
  CQuandorDoc* full = Open(WData("annotate-only.pdf"), owner);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(permissions(full), std::vector<int>(7, 1));
  g_app.CloseAllDocuments(FALSE);

  // Annotating (0x20) without form filling or modifying; accessibility stays on for this revision.
  Script user;
  user.passwords = {L"user"};
  CQuandorDoc* doc = Open(WData("annotate-only.pdf"), user);
  ASSERT_NE(doc, nullptr);
  // Only the sixth permission is on.
  EXPECT_EQ(permissions(doc), (std::vector<int>{0, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(doc->HasOwnerPassword(), 0);

  // The permission password is asked until it is right, four times at most.
  Script fourth;
  fourth.permissionPasswords = {L"a", L"b", L"c", L"owner"};
  {
    Driver driver(fourth);
    EXPECT_EQ(doc->RequestPermission(), 1);
  }
  EXPECT_EQ(doc->HasOwnerPassword(), 1);
  EXPECT_EQ(permissions(doc), std::vector<int>(7, 1));
  Script wrong;
  // Four wrong answers end the requests. The fifth entry stays unused in the queue, which is what
  // the size check below verifies.
  wrong.permissionPasswords = {L"a", L"b", L"c", L"d", L"owner"};
  {
    Driver driver(wrong);
    EXPECT_EQ(doc->RequestPermission(), 0);
  }
  EXPECT_EQ(wrong.permissionPasswords.size(), 1u) << "a fifth password was asked for";
  EXPECT_EQ(doc->HasOwnerPassword(), 0);
  Script cancel;
  {
    Driver driver(cancel);
    EXPECT_EQ(doc->RequestPermission(), 0);
  }
}

// ---- saving -------------------------------------------------------------------------------------------

TEST_F(Documents, SaveAndSaveAsWriteFilesQpdfAcceptsAndSaveAsMovesTheDocument) {
  Script none;
  CQuandorDoc* doc = OpenCopy("eight.pdf", "save.pdf", none);
  ASSERT_NE(doc, nullptr);
  // Deleting the first page leaves original pages 2 to 8.
  ASSERT_EQ(doc->DeletePages(0, 1), 1);
  // Page operations leave the modified flag to their callers, so the test sets it itself.
  doc->SetModified(1);
  Script saving;
  ASSERT_EQ(AnsweringSave(doc, saving), 1);
  EXPECT_EQ(saving.messages.size(), 0u) << All(saving.messages);
  EXPECT_EQ(doc->IsModified(), 0);
  CheckedPages saved = CheckedPageLines(Out("save.pdf"));
  EXPECT_TRUE(saved.checked) << saved.report;
  EXPECT_EQ(saved.lines, Pick({2, 3, 4, 5, 6, 7, 8}));
  EXPECT_FALSE(tolmark::test::FileExists(Out("~$save.pdf"))) << "the temporary file is left behind";

  // Save As writes the new file; from then on the document is that file.
  std::string other = Out("saved-as.pdf");
  DeleteFileW(doctest::Wide(other).c_str());
  Script saveAs;
  saveAs.savePaths = {doctest::Wide(other)};
  // One turn is expected to show as 90 on the first remaining page, which is original page 2.
  ASSERT_EQ(doc->SetPageRotation(0, 1), 1);
  doc->SetModified(1);
  ASSERT_EQ(AnsweringSaveAs(doc, saveAs), 1);
  CheckedPages savedAs = CheckedPageLines(other);
  EXPECT_TRUE(savedAs.checked) << savedAs.report;
  std::vector<std::string> rotated = Pick({2, 3, 4, 5, 6, 7, 8});
  rotated[0] = "Page 2 | 90 | 0 0 612 792 | -";
  EXPECT_EQ(savedAs.lines, rotated);
  // The title is the new file's name without its extension.
  EXPECT_STREQ(doc->GetTitle(), L"out-saved-as");
  EXPECT_EQ(doc->IsModified(), 0);
  EXPECT_EQ(doctest::Narrow(std::wstring(doc->GetPathName())), other);

  ASSERT_EQ(doc->DeletePages(0, 1), 1);
  doc->SetModified(1);
  Script again;
  ASSERT_EQ(AnsweringSave(doc, again), 1);
  // Saving after Save As writes to the new path; the earlier file keeps its seven pages.
  EXPECT_EQ(PageLines(other), Pick({3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(PageLines(Out("save.pdf")), Pick({2, 3, 4, 5, 6, 7, 8})) << "the file saved before was written again";
}

TEST_F(Documents, EncryptedFilesKeepTheirSecurityOrTakeTheNewOneOnSave) {
  Script open;
  open.passwords = {L"user"};
  CQuandorDoc* doc = OpenCopy("aes256.pdf", "secure.pdf", open);
  ASSERT_NE(doc, nullptr);
  // Deletes the last of the eight pages (index 7).
  ASSERT_EQ(doc->DeletePages(7, 1), 1);
  doc->SetModified(1);
  Script none;
  ASSERT_EQ(AnsweringSave(doc, none), 1);
  std::string path = Out("secure.pdf");
  std::string report;
  EXPECT_TRUE(QpdfCheck(path, "user", &report)) << report;
  // Expects exit status 0 from qpdf's password check, meaning the saved file still needs a
  // password.
  EXPECT_EQ(doctest::RunHostShell("qpdf --requires-password " + doctest::Quote(doctest::PosixPath(path))).status, 0);
  EXPECT_EQ(PageLines(path, "user"), Pick({1, 2, 3, 4, 5, 6, 7}));

  // New passwords from the security settings.
  DocSecuritySettings& security = doc->GetSecuritySettings();
  security.mode = 1;
  security.hasOpenPassword = security.hasPermissionPassword = 1;
  security.openPassword = L"opening";
  security.permissionPassword = L"owning";
  security.cipher = 2;
  security.keyLength = 16;
  // -3904 | 4 sets one bit that -3904 lacks, giving -3900, the P value expected from qpdf below.
  security.permissions = -3904 | 4;
  security.encryptMetadata = 1;
  doc->SetModified(1);
  ASSERT_EQ(AnsweringSave(doc, none), 1);
  EXPECT_TRUE(QpdfCheck(path, "opening", &report)) << report;
  // The old user password no longer opens the file.
  EXPECT_FALSE(QpdfCheck(path, "user"));
  doctest::ShellResult shown = doctest::RunHostShell("qpdf --password=owning --show-encryption " +
                                                     doctest::Quote(doctest::PosixPath(path)));
  EXPECT_NE(shown.output.find("R = 4"), std::string::npos) << shown.output;
  EXPECT_NE(shown.output.find("P = -3900"), std::string::npos) << shown.output;
  EXPECT_EQ(doc->GetCoreDocument()->IsEncrypted(), 1);

  // Removing all security.
  security.mode = 3;
  doc->SetModified(1);
  ASSERT_EQ(AnsweringSave(doc, none), 1);
  // Status 2 from qpdf's encryption check is expected for a file without encryption.
  EXPECT_EQ(doctest::RunHostShell("qpdf --is-encrypted " + doctest::Quote(doctest::PosixPath(path))).status, 2);
  EXPECT_EQ(PageLines(path), Pick({1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(doc->GetCoreDocument()->IsEncrypted(), 0);
}

TEST_F(Documents, SaveIntoAVanishedOrReadOnlyFolderFailsAndLosesNothing) {
  std::wstring folder = doctest::Wide(Out("vanishing"));
  CreateDirectoryW(folder.c_str(), nullptr);
  std::wstring file = folder + L"\\doc.pdf";
  ASSERT_TRUE(CopyFileW(WData("eight.pdf").c_str(), file.c_str(), FALSE));
  CQuandorDoc* doc = Open(file);
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(doc->DeletePages(0, 1), 1);
  doc->SetModified(1);
  // The file and its folder vanish after opening, so Save has nowhere to write.
  ASSERT_TRUE(DeleteFileW(file.c_str()));
  ASSERT_TRUE(RemoveDirectoryW(folder.c_str()));

  Script failing;
  EXPECT_EQ(AnsweringSave(doc, failing), 0);
  ASSERT_EQ(failing.messages.size(), 1u) << All(failing.messages);
  EXPECT_TRUE(Contains(failing.messages[0], L"could not be saved")) << doctest::Narrow(failing.messages[0]);
  // The failed save leaves the document modified, with its seven pages still in memory.
  EXPECT_EQ(doc->IsModified(), 1);
  EXPECT_EQ(doc->GetPageCount(), 7);

  // A folder nothing can be written into (the host's /proc).
  Script readOnly;
  readOnly.savePaths = {L"Z:\\proc\\cannot.pdf"};
  EXPECT_EQ(AnsweringSaveAs(doc, readOnly), 0);
  EXPECT_EQ(readOnly.messages.size(), 1u) << All(readOnly.messages);
  EXPECT_EQ(doc->IsModified(), 1);

  // Closing the document now asks to save, the save fails, and the document stays open.
  Script closing;
  // Answers Yes to the save-changes question. The save then fails, so SaveModified returns false
  // and at least two messages appear: the question and the failure.
  closing.messageAnswer = IDYES;
  int open = g_app.GetOpenDocumentCount();
  {
    Driver driver(closing);
    EXPECT_FALSE(doc->SaveModified());
  }
  EXPECT_EQ(g_app.GetOpenDocumentCount(), open);
  EXPECT_GE(closing.messages.size(), 2u) << All(closing.messages);

  // Nothing was lost: the document saves elsewhere in full.
  std::string rescue = Out("rescued.pdf");
  DeleteFileW(doctest::Wide(rescue).c_str());
  Script rescuing;
  rescuing.savePaths = {doctest::Wide(rescue)};
  ASSERT_EQ(AnsweringSaveAs(doc, rescuing), 1);
  CheckedPages rescued = CheckedPageLines(rescue);
  EXPECT_TRUE(rescued.checked) << rescued.report;
  EXPECT_EQ(rescued.lines, Pick({2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(Documents, CancellingTheProgressWindowLeavesTheFileAsItWas) {
  Script none;
  CQuandorDoc* doc = OpenCopy("many-pages.pdf", "many.pdf", none);
  ASSERT_NE(doc, nullptr);
  // The file's bytes before the save, compared byte for byte afterwards.
  std::string before = tolmark::test::ReadFile(Out("many.pdf"));
  ASSERT_EQ(doc->DeletePages(0, 1), 1);
  doc->SetModified(1);
  Script cancelling;
  cancelling.cancelProgress = true;
  // Esc pressed as the save starts: queued, it reaches the progress window's loop at the first
  // pause of the write (the driver presses it again once it sees the window).
  PostMessageW(g_app.m_pMainWnd->m_hWnd, WM_CHAR, VK_ESCAPE, 0);
  EXPECT_EQ(AnsweringSave(doc, cancelling), 0);
  EXPECT_EQ(cancelling.messages.size(), 0u) << "a cancel is not reported as a failure" << All(cancelling.messages);
  // The cancelled save must leave the original file unchanged and no temporary file behind.
  EXPECT_TRUE(tolmark::test::ReadFile(Out("many.pdf")) == before);
  EXPECT_FALSE(tolmark::test::FileExists(Out("~$many.pdf")));
  EXPECT_EQ(doc->IsModified(), 1);
}

// A document of a hundred thousand pages costs its opening once: after it is closed, opening and
// closing a small one (which shows the home page and its recent files again) takes about what it
// took before the big one was ever opened.
TEST_F(Documents, ABigDocumentLeavesNoWorkBehindOnceClosed) {
  // Opens and closes eight pages, and paints what shows then (the home page), in CPU seconds.
  auto openAndClose = [] {
    tolmark::test::CpuTimer timer;
    CQuandorDoc* doc = Open(WData("eight.pdf"));
    EXPECT_NE(doc, nullptr);
    g_app.CloseAllDocuments(FALSE);
    ::RedrawWindow(g_app.m_pMainWnd->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return timer.Seconds();
  };
  // The first run warms up caches and is discarded.
  openAndClose();
  double before = openAndClose();
  Script none;
  tolmark::test::CpuTimer big;
  ASSERT_NE(OpenCopy("many-pages.pdf", "many-closed.pdf", none), nullptr);
  g_app.CloseAllDocuments(FALSE);
  ::RedrawWindow(g_app.m_pMainWnd->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  double opening = big.Seconds();
  // The slower of two runs after the big document must stay within 1.5 times the earlier time plus
  // the CPU allowance. For example, with 0.2 s before, the limit is 0.3 s plus CpuLimit(0.25).
  double after = std::max(openAndClose(), openAndClose());
  EXPECT_LT(after, 1.5 * before + tolmark::test::CpuLimit(0.25))
      << "before: " << before << " s; opening the big one: " << opening << " s";
}

TEST_F(Documents, NewDocumentsAskForAPathOnTheirFirstSave) {
  // The saved file is expected to hold two pages of 200 by 300.
  IQndEdt_Document* created = g_app.CreateNewDocument(200, 300, 2, L"");
  ASSERT_NE(created, nullptr);
  auto* doc = static_cast<CQuandorDoc*>(created);
  EXPECT_TRUE(doc->IsNewDocument());
  EXPECT_EQ(doc->IsModified(), 1);
  // Cancelling the path leaves the document new and modified.
  Script cancel;
  // No path is scripted, so the Save As dialog is cancelled and Save returns 0.
  EXPECT_EQ(AnsweringSave(doc, cancel), 0);
  EXPECT_TRUE(doc->IsNewDocument());
  std::string path = Out("new-document.pdf");
  DeleteFileW(doctest::Wide(path).c_str());
  Script save;
  save.savePaths = {doctest::Wide(path)};
  ASSERT_EQ(AnsweringSave(doc, save), 1);
  EXPECT_FALSE(doc->IsNewDocument());
  EXPECT_STREQ(doc->GetTitle(), L"out-new-document");
  EXPECT_EQ(doctest::Narrow(std::wstring(doc->GetPathName())), path);
  CheckedPages saved = CheckedPageLines(path);
  EXPECT_TRUE(saved.checked) << saved.report;
  EXPECT_EQ(saved.lines, std::vector<std::string>(2, " | 0 | 0 0 200 300 | -"));
  // The document goes on from the saved file: a further change saves in place.
  ASSERT_EQ(doc->SetPageRotation(1, 2), 1);
  doc->SetModified(1);
  Script again;
  ASSERT_EQ(AnsweringSave(doc, again), 1);
  EXPECT_EQ(PageLines(path), (std::vector<std::string>{" | 0 | 0 0 200 300 | -", " | 180 | 0 0 200 300 | -"}));
}

// ---- page operations with undo and redo ----------------------------------------------------------------

namespace {

// The page events of one document, in order.
class EventLog : public IQndEdt_PageEventListener {
 public:
  // Registered for the log's lifetime only, so each test's log sees just its own events.
  EventLog() { g_app.AddPageEventListener(this); }
  ~EventLog() { g_app.RemovePageEventListener(this); }
  void OnBeforePagesInserted(IQndEdt_Document*, int i, int n) override { Add("before insert", i, n); }
  void OnPagesInserted(IQndEdt_Document*, int i, int n) override { Add("insert", i, n); }
  void OnBeforePagesDeleted(IQndEdt_Document*, int i, int n) override { Add("before delete", i, n); }
  void OnPagesDeleted(IQndEdt_Document*, int i, int n) override { Add("delete", i, n); }
  void OnPagesReplaced(IQndEdt_Document*, int i, IQndCore_Document*, CArray<int, int>& p) override {
    Add("replaced", i, p.GetSize());
  }
  void OnBeforePagesMoved(IQndEdt_Document*, int target, CArray<int, int>& p) override {
    Add("before move", target, p.GetSize());
  }
  void OnPagesMoved(IQndEdt_Document*, int target, CArray<int, int>& p) override {
    std::string list;
    for (int i = 0; i < p.GetSize(); ++i) list += (i ? "," : "") + std::to_string(p[i]);
    // A move of page 7 to target 2 is logged as "move 2 {7}".
    events.push_back("move " + std::to_string(target) + " {" + list + "}");
  }
  void OnPageRotated(IQndEdt_Document*, int page, int turns) override { Add("rotate", page, turns); }
  void OnPageBoxesChanged(IQndEdt_Document*, int page, const CFloatRect*, const CFloatRect*) override {
    Add("boxes", page, 0);
  }
  std::vector<std::string> events;

 private:
  void Add(const char* what, int a, int b) {
    events.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b));
  }
};

IQndCore_Document* OtherDocument() {
  IQndCore_Document* other = DERIR_NewDocument();
  // Load is expected to return 0 for the fixture. This document is the source for the insert and
  // replace cases and outlives them.
  EXPECT_EQ(other->Load(doctest::Wide(Data("eight.pdf")).c_str(), 0), 0);
  return other;
}

CArray<int, int> List(std::initializer_list<int> pages) {
  CArray<int, int> list;
  for (int p : pages) list.Add(p);
  return list;
}

}  // namespace

TEST_F(Documents, PageOperationsUndoAndRedoAsQpdfSeesThem) {
  IQndCore_Document* other = OtherDocument();
  struct Case {
    const char* name;
    std::function<void(IQndEdt_Document*)> edit;
    std::vector<std::string> after;
  };
  // Page lists are zero-based. Inserting {4, 1} at 0 puts original pages 5 and 2 first. Moving {5,
  // 0} to 3 puts pages 6 and 1, in list order, before original page 4.
  const std::vector<Case> cases = {
      {"delete", [](IQndEdt_Document* d) { d->DeletePages(2, 2); }, Pick({1, 2, 5, 6, 7, 8})},
      {"insert",
       [&](IQndEdt_Document* d) {
         CArray<int, int> l = List({4, 1});
         d->InsertPages(0, other, l);
       },
       Pick({5, 2, 1, 2, 3, 4, 5, 6, 7, 8})},
      {"move back",
       [](IQndEdt_Document* d) {
         CArray<int, int> l = List({7});
         d->MovePages(2, l);
       },
       Pick({1, 2, 8, 3, 4, 5, 6, 7})},
      {"move several forward",
       [](IQndEdt_Document* d) {
         CArray<int, int> l = List({1, 2});
         d->MovePages(6, l);
       },
       Pick({1, 4, 5, 6, 2, 3, 7, 8})},
      {"move scattered",
       [](IQndEdt_Document* d) {
         CArray<int, int> l = List({5, 0});
         d->MovePages(3, l);
       },
       Pick({2, 3, 6, 1, 4, 5, 7, 8})},
      {"replace",
       [&](IQndEdt_Document* d) {
         CArray<int, int> l = List({5, 6});
         d->ReplacePages(0, other, l);
       },
       Pick({6, 7, 3, 4, 5, 6, 7, 8})},
      {"rotate", [](IQndEdt_Document* d) { d->SetPageRotation(2, 0); },
       {kEight[0], kEight[1], "Page 3 | 0 | 0 0 612 792 | -", kEight[3], kEight[4], kEight[5], kEight[6], kEight[7]}},
      {"crop",
       [](IQndEdt_Document* d) {
         CArray<int, int> pages = List({1, 3});
         // The test makes its own crop record, because SetPageBoxes leaves none. The boxes are
         // captured before and after the change, and the action is then handed to the undo
         // manager.
         auto* action = new CPageCropUndoAction(d, pages);
         action->Capture();
         CFloatRect box(50, 60, 400, 500);
         for (int p : {1, 3}) d->SetPageBoxes(p, nullptr, &box);
         action->CaptureAfter();
         d->GetUndoManager()->AddAction(action);
       },
       {kEight[0], "Page 2 | 0 | 0 0 612 792 | 50 60 400 500", kEight[2], "Page 4 | 0 | 0 0 842 595 | 50 60 400 500",
        kEight[4], kEight[5], kEight[6], kEight[7]}},
      {"group",
       [](IQndEdt_Document* d) {
         // Both operations inside the group become one undo action, which the count check below
         // relies on.
         d->GetUndoManager()->BeginGroup(L"Organise", 1);
         d->SetPageRotation(0, 2);
         d->DeletePages(7, 1);
         d->GetUndoManager()->EndGroup();
       },
       {"Page 1 | 180 | 0 0 612 792 | -", kEight[1], kEight[2], kEight[3], kEight[4], kEight[5], kEight[6]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CQuandorDoc* doc = Open(WData("eight.pdf"));
    ASSERT_NE(doc, nullptr);
    c.edit(doc);
    std::string tag = c.name;
    for (char& ch : tag)
      if (ch == ' ') ch = '-';
    EXPECT_EQ(LinesOf(doc, "op-" + tag + ".pdf"), c.after);
    CUndoManager* undo = doc->GetUndoManager();
    // Every case, the group included, must leave exactly one undo action.
    ASSERT_EQ(undo->GetActionCount(), 1);
    undo->Undo();
    EXPECT_EQ(LinesOf(doc, "op-" + tag + "-undone.pdf"), kEight);
    undo->Redo();
    EXPECT_EQ(LinesOf(doc, "op-" + tag + "-redone.pdf"), c.after);
    // Page operations leave the modified flag to their callers; but after an undo and a redo the
    // document is one step away from how it was opened, and the undo manager marks it so.
    EXPECT_EQ(doc->IsModified(), 1);
    undo->Undo();
    EXPECT_EQ(doc->IsModified(), 0) << "back where it was opened";
    undo->Redo();
    g_app.CloseAllDocuments(FALSE);
  }
  // Released only after all cases, since the insert and replace actions read pages from it.
  other->Close(0);
  DERIR_ReleaseDocument(other);
}

TEST_F(Documents, UndoAnnouncesItselfLikeTheOperation) {
  CQuandorDoc* doc = Open(WData("eight.pdf"));
  ASSERT_NE(doc, nullptr);
  EventLog log;
  doc->DeletePages(3, 2);
  doc->GetUndoManager()->Undo();
  // Undoing a delete is announced as an insert of the same pages, followed by a replace of them.
  EXPECT_EQ(log.events, (std::vector<std::string>{"before delete 3 2", "delete 3 2", "before insert 3 2", "insert 3 2",
                                                  "replaced 3 2"}));
  // A page moved back from 7 to 2 is moved forward again in one core call before page 8.
  log.events.clear();
  CArray<int, int> seven = List({7});
  doc->MovePages(2, seven);
  doc->GetUndoManager()->Undo();
  EXPECT_EQ(log.events, (std::vector<std::string>{"before move 2 1", "move 2 {7}", "before move 8 1", "move 8 {2}"}));
}

TEST_F(Documents, PageBoxesPairsAndExtractionLeaveNoUndoRecord) {
  CQuandorDoc* doc = Open(WData("eight.pdf"));
  ASSERT_NE(doc, nullptr);
  EventLog log;
  CFloatRect media(0, 0, 500, 600);
  ASSERT_EQ(doc->SetPageBoxes(0, &media, nullptr), 1);
  // Swaps pages 2 and 8, as the expected order 1, 8, ..., 2 shows.
  ASSERT_EQ(doc->EditPagePair(1, 7), 1);
  CArray<int, int> none;
  IQndCore_Document* target = DERIR_NewDocument();
  ASSERT_EQ(target->CreateNew(1, 1, 0), 1);
  EXPECT_EQ(doc->ExtractPages(none, target), 1);
  // Only the box change is broadcast; the page pair edit and the empty extraction send nothing.
  EXPECT_EQ(log.events, (std::vector<std::string>{"boxes 0 0"})) << "an empty extraction broadcasts nothing";
  CArray<int, int> two = List({2, 4});
  // Indexes 2 and 4 are original pages 3 and 5, which are unaffected by the swap.
  EXPECT_EQ(doc->ExtractPages(two, target), 1);
  // None of the box change, pair edit or extractions records an undo action.
  EXPECT_EQ(doc->GetUndoManager()->GetActionCount(), 0);
  std::vector<std::string> expected = Pick({1, 8, 3, 4, 5, 6, 7, 2});
  expected[0] = "Page 1 | 0 | 0 0 500 600 | -";
  EXPECT_EQ(LinesOf(doc, "boxes-pairs.pdf"), expected);
  std::string extracted = Out("extracted.pdf");
  DeleteFileW(doctest::Wide(extracted).c_str());
  IQndCore_Creator* creator = DERIR_NewCreator();
  creator->Attach(target, 12);
  ASSERT_EQ(creator->SaveAs(doctest::Wide(extracted).c_str(), nullptr, nullptr), 1);
  creator->Release();
  CheckedPages pages = CheckedPageLines(extracted);
  EXPECT_TRUE(pages.checked) << pages.report;
  EXPECT_EQ(pages.lines, Pick({3, 5}));
  target->Close(0);
  DERIR_ReleaseDocument(target);
}

// ---- selection and keys --------------------------------------------------------------------------------

namespace {

class Item final : public IQndEdt_SelectionItem {
 public:
  // Each instance, clones included, counts itself in alive, so the test can see how many copies
  // the document holds.
  Item(void* object, const wchar_t* kind, const wchar_t* handler, int* alive)
      : object_(object), kind_(kind), handler_(handler), alive_(alive) {
    ++*alive_;
  }
  void Release() override { delete this; }
  CString& GetKindName(CString& name) override { return name = kind_; }
  void* GetObject() override { return object_; }
  int GetObjectType() override { return 0; }
  CString& GetHandlerName(CString& name) override { return name = handler_; }
  IQndEdt_SelectionItem* Clone() override { return new Item(object_, kind_, handler_, alive_); }
  IQndEdt_ViewPage* GetViewPage() override { return nullptr; }
  ~Item() { --*alive_; }

 private:
  void* object_;
  const wchar_t* kind_;
  const wchar_t* handler_;
  int* alive_;
};

class KeyHandler final : public IQndEdt_ObjectEditHandler {
 public:
  explicit KeyHandler(const char* name) : name_(name) {}
  CStringA& GetName(CStringA& name) override { return name = name_; }
  int OnKeyDown(IQndEdt_Document*, IQndEdt_SelectionItem* item, UINT key, UINT) override {
    keys.push_back(std::to_string(reinterpret_cast<INT_PTR>(item->GetObject())) + ":" + std::to_string(key));
    // 7 is returned so the test can see that DispatchKeyDown passes the handler's result through.
    return 7;
  }
  std::vector<std::string> keys;

 private:
  const char* name_;
};

}  // namespace

TEST_F(Documents, SelectionKeepsCopiesAndKeysGoToTheLatestItemWithAHandler) {
  CQuandorDoc* doc = Open(WData("eight.pdf"));
  ASSERT_NE(doc, nullptr);
  int alive = 0;
  void* a = reinterpret_cast<void*>(1);
  void* b = reinterpret_cast<void*>(2);
  void* c = reinterpret_cast<void*>(3);
  {
    Item first(a, L"Annot", L"DocKeysA", &alive);
    Item second(b, L"ImgObj", L"DocKeysB", &alive);
    Item third(c, L"Link", L"NoSuchHandler", &alive);
    EXPECT_EQ(doc->AddToSelection(&first), 0);
    EXPECT_EQ(doc->AddToSelection(&second), 1);
    // For an already selected item, the value expected is the object pointer's integer value, 1.
    EXPECT_EQ(doc->AddToSelection(&first), reinterpret_cast<INT_PTR>(a)) << "already selected: nothing added";
    EXPECT_EQ(doc->AddToSelection(&third), 2);
    EXPECT_EQ(doc->GetSelectionCount(), 3);
    EXPECT_TRUE(doc->IsSelected(b));
    // Static and registered once, because the application is shared across tests and keeps
    // pointers to its handlers.
    static KeyHandler handlerA("DocKeysA"), handlerB("DocKeysB");
    static bool registered = false;
    if (!registered) {
      g_app.AddObjectEditHandler(&handlerA);
      g_app.AddObjectEditHandler(&handlerB);
      registered = true;
    }
    // The latest item ("Link") has no known handler; the one before it gets the key, only it.
    EXPECT_EQ(doc->DispatchKeyDown(nullptr, VK_DELETE, 1, 0), 7);
    EXPECT_EQ(handlerB.keys, (std::vector<std::string>{"2:46"}));
    EXPECT_TRUE(handlerA.keys.empty());
    doc->RemoveFromSelection(&second);
    EXPECT_EQ(doc->GetSelectionCount(), 2);
    EXPECT_FALSE(doc->IsSelected(b));
    doc->SetFocusItem(&first);
    doc->SetFocusItem(&first);  // the same object: kept as it is
  }
  // The three stack items are gone. The copies still alive are those of first and third in the
  // selection plus the focus copy: second's copy was released on removal, and setting the same
  // focus item again added none.
  EXPECT_EQ(alive, 3) << "the document holds its own copies";
  doc->ClearSelection();
  doc->SetFocusItem(nullptr);
  // Clearing the selection and the focus releases every copy.
  EXPECT_EQ(alive, 0);
}
