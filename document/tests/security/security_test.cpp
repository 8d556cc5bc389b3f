// The document's security and properties dialogs in a started application, driven with real
// messages from a second thread: the password protection dialog's controls, its OK rule and
// checks, the permission word it computes; protected files saved with each kind of choice and
// read back by qpdf (--show-encryption, --json) and opened again; the save hint; the properties
// dialog's two pages against what qpdf --json and pdfinfo say of the same files; the tab sheet;
// the print adapter of the document view and the printing helpers. Each dialog is left as a
// screenshot.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "app/QuandorApp.h"
#include "app/tests/support/AppTestSupport.h"
#include "app/tests/support/DialogSteps.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CStatic.h"
#include "document/DocPropertiesDlg.h"
#include "document/PDFView.h"
#include "document/PasswordProtectionDlg.h"
#include "document/PrintDocument.h"
#include "document/QuandorDoc.h"
#include "document/tests/support/DocTestSupport.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

using namespace dialogsteps;

namespace {

// The single application object for every test here. SetUpTestSuite starts it once, and each test
// opens its documents through it.
CQuandorApp g_app;

// Fixtures live in the "document_security" data folder. Out adds an "out-" prefix, so files the
// tests write sit beside the fixtures without replacing them.
std::string Data(const std::string& name) { return tolmark::test::DataPath("document_security", name); }
std::string Out(const std::string& name) { return Data("out-" + name); }
std::wstring W(const std::string& s) { return doctest::Wide(s); }
std::string N(const std::wstring& s) { return doctest::Narrow(s); }

// Screenshot names already taken, shared by the test thread and the dialog handler thread, hence
// the mutex.
std::mutex g_shotMutex;
std::set<std::string> g_shots;

// Takes each screenshot name only once, so a loop over cases leaves one image per dialog. The lock
// is released before the 150 ms wait and the capture, so another thread is not held while the
// window draws.
void ShotOnce(HWND h, const std::string& name) {
  {
    std::lock_guard<std::mutex> lock(g_shotMutex);
    if (!g_shots.insert(name).second) return;
  }
  Sleep(150);
  doctest::SaveScreenshot(h, name);
}

// "key=value" lines of pdf_facts.py (qpdf --json and pdfinfo) for a file.
std::map<std::string, std::string> Facts(const std::string& path, const std::string& password = "") {
  // Runs pdf_facts.py under the host Python with the file and, only when one is given, the
  // password. Each argument is quoted, and paths are turned into POSIX form.
  std::string command = std::string(doctest::kHostPython) + " " +
                        doctest::Quote(doctest::PosixPath(tolmark::test::SourcePath("document/tests/security/pdf_facts.py"))) +
                        " " + doctest::Quote(doctest::PosixPath(path)) +
                        (password.empty() ? "" : " " + doctest::Quote(password));
  std::map<std::string, std::string> facts;
  std::istringstream in(doctest::RunHostShell(command).output);
  // Each line splits at its first '=', so a value may itself contain '='. Lines without '=' are
  // skipped, and a repeated key keeps its last value. A script that fails or prints nothing gives
  // an empty map.
  for (std::string line; std::getline(in, line);) {
    size_t eq = line.find('=');
    if (eq != std::string::npos) facts[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return facts;
}

// Runs the modal step with a driver that gives each dialog to the handler (on its own thread).
void WithDialogs(const std::function<void(HWND, const std::wstring&)>& handler, const std::function<void()>& modal) {
  // The driver exists from before the modal call until after it returns. Every dialog the call
  // shows therefore reaches the handler while the test thread sits inside the modal loop.
  doctest::DialogDriver driver(handler);
  modal();
}

// A message box's text (its static texts), closed with OK; empty when none showed.
std::wstring TakeMessageBox(HWND owner) {
  // WaitForDialog gives null when no dialog appears for this owner, which makes the result empty.
  // Otherwise the texts are read before OK is pressed, and waiting for the close keeps the next
  // step from acting while the box is still up.
  HWND box = WaitForDialog(owner);
  if (box == nullptr) return L"";
  ShotOnce(box, "security-message");
  std::wstring text = doctest::DialogTexts(box);
  doctest::PressButton(box, IDOK);
  WaitClosed(box);
  return text;
}

class Security : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Deleting the stored profile first keeps settings saved by earlier runs from changing what
    // the dialogs show.
    apptest::DeleteProfile();
    g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
    ASSERT_TRUE(g_app.InitInstance());
    // A fixed 1000 by 800 main window gives the screenshots the same size on every run.
    g_app.m_pMainWnd->SetWindowPos(nullptr, 0, 0, 1000, 800, SWP_NOZORDER);
  }
  // Closing every document after each test lets the next test start with none open.
  void TearDown() override { g_app.CloseAllDocuments(FALSE); }

  // Opens the file, typing the password when the prompt asks for one.
  static CQuandorDoc* Open(const std::wstring& path, const std::wstring& password = L"") {
    CQuandorDoc* doc = nullptr;
    WithDialogs(
        [&](HWND h, const std::wstring& caption) {
          // Only the "Password" prompt receives the password. Any other dialog is cancelled, so an
          // unexpected question ends the open instead of leaving the modal loop waiting.
          if (caption == L"Password") {
            doctest::SetControlText(h, IDC_PASSWORD_EDIT, password);
            doctest::PressButton(h, IDOK);
          } else {
            doctest::PressButton(h, IDCANCEL);
          }
        },
        [&] { doc = static_cast<CQuandorDoc*>(g_app.OpenDocumentFile(path.c_str())); });
    // The short message pump lets the new document's windows settle before the test reads them. A
    // failed open returns null without pumping.
    if (doc != nullptr) apptest::Pump(100);
    return doc;
  }
  static CQuandorDoc* OpenCopy(const std::string& fixture, const std::string& copy) {
    // The old copy is removed and the fixture copied over it with overwriting allowed. A test that
    // saves therefore works on the copy, and the fixture stays as it was.
    DeleteFileW(W(Out(copy)).c_str());
    EXPECT_TRUE(CopyFileW(W(Data(fixture)).c_str(), W(Out(copy)).c_str(), FALSE));
    return Open(W(Out(copy)));
  }
};

}  // namespace

// ---- password protection dialog ------------------------------------------------------------------------

TEST_F(Security, ProtectionDialogStartsLockedAndFollowsItsOkRuleAndChecks) {
  // Each field starts at the opposite of what the test expects. If the handler never sees the
  // dialog, every check fails instead of passing on defaults.
  struct Seen {
    bool openChecked = true, permissionChecked = true, anyEditEnabled = true, permissionControlsEnabled = true;
    bool okEnabled = true, aes128 = false, otherCipher = true, noMetadata = true;
    int printSelection = -1, changesSelection = -1;
    bool copy = false, accessibility = false;
    bool stillOpenAfterDisabledOk = false, okAfterOpenPasswords = false, okBeforeConfirm = true;
    std::wstring note;
    size_t typedLength = 0;
    std::wstring mismatch, same;
    bool focusOnConfirm = false;
    DWORD selection = 0;
    bool permissionControlsAfterCheck = false, okWithEmptyPermission = true;
    std::wstring openAfterUncheck, confirmAfterUncheck;
    bool openStillChecked = false, okAfterUncheck = true;
  } seen;
  CPasswordProtectionDlg dialog(nullptr);
  INT_PTR result = 0;
  WithDialogs(
      [&](HWND h, const std::wstring& caption) {
        // The same handler receives other dialogs too; only the protection dialog is driven here.
        if (caption != L"Password Protection") return;
        seen.openChecked = Checked(h, IDC_PROTECT_OPEN_CHECK);
        seen.permissionChecked = Checked(h, IDC_PROTECT_PERM_CHECK);
        seen.anyEditEnabled = Enabled(h, IDC_PROTECT_OPEN_EDIT) || Enabled(h, IDC_PROTECT_OPEN_CONFIRM) ||
                              Enabled(h, IDC_PROTECT_PERM_EDIT) || Enabled(h, IDC_PROTECT_PERM_CONFIRM);
        seen.permissionControlsEnabled = Enabled(h, IDC_PROTECT_PRINT_LIST) || Enabled(h, IDC_PROTECT_CHANGES_LIST) ||
                                         Enabled(h, IDC_PROTECT_COPY) || Enabled(h, IDC_PROTECT_ACCESSIBILITY);
        seen.okEnabled = Enabled(h, IDOK);
        seen.aes128 = Checked(h, IDC_PROTECT_AES128);
        seen.otherCipher = Checked(h, IDC_PROTECT_RC4) || Checked(h, IDC_PROTECT_AES256);
        seen.noMetadata = Checked(h, IDC_PROTECT_NO_METADATA);
        seen.printSelection = ListSelection(h, IDC_PROTECT_PRINT_LIST);
        seen.changesSelection = ListSelection(h, IDC_PROTECT_CHANGES_LIST);
        seen.copy = Checked(h, IDC_PROTECT_COPY);
        seen.accessibility = Checked(h, IDC_PROTECT_ACCESSIBILITY);
        ShotOnce(h, "password-protection-dialog");

        // OK while disabled (Enter does this) confirms nothing.
        SendMessageW(h, WM_COMMAND, IDOK, 0);
        seen.stillOpenAfterDisabledOk = IsWindowVisible(h) != FALSE;

        Click(h, IDC_PROTECT_OPEN_CHECK);
        seen.note = ControlText(h, IDC_PROTECT_OPEN_NOTE);
        Type(h, IDC_PROTECT_OPEN_EDIT, L"alpha");
        seen.okBeforeConfirm = Enabled(h, IDOK);
        Type(h, IDC_PROTECT_OPEN_CONFIRM, L"beta");
        seen.okAfterOpenPasswords = Enabled(h, IDOK);
        // Forty characters are typed but 32 are expected back, which shows the edit holds at most
        // 32 characters.
        Type(h, IDC_PROTECT_OPEN_EDIT, std::wstring(40, L'x'));
        seen.typedLength = ControlText(h, IDC_PROTECT_OPEN_EDIT).size();
        // The open edit gets "alpha" back while the confirmation still holds "beta", so OK must
        // raise the mismatch message.
        Type(h, IDC_PROTECT_OPEN_EDIT, L"alpha");
        doctest::PressButton(h, IDOK);
        seen.mismatch = TakeMessageBox(h);
        Sleep(100);
        // After the message box closes, focus must be back on the confirmation edit with its whole
        // text selected. EM_GETSEL packs the start into the low word and the end into the high
        // word, so 0 and 4 cover "beta".
        HWND confirm = GetDlgItem(h, IDC_PROTECT_OPEN_CONFIRM);
        seen.focusOnConfirm = FocusOf(h) == confirm;
        seen.selection = static_cast<DWORD>(SendMessageW(confirm, EM_GETSEL, 0, 0));

        Click(h, IDC_PROTECT_PERM_CHECK);
        seen.permissionControlsAfterCheck = Enabled(h, IDC_PROTECT_PERM_EDIT) && Enabled(h, IDC_PROTECT_PRINT_LIST) &&
                                            Enabled(h, IDC_PROTECT_ACCESSIBILITY);
        // The open passwords are now equal but the permission edits are still empty, so OK must
        // stay disabled.
        Type(h, IDC_PROTECT_OPEN_CONFIRM, L"alpha");
        seen.okWithEmptyPermission = Enabled(h, IDOK);
        // Both permission edits get the same text as the open password, so OK raises the "cannot
        // be same" message.
        Type(h, IDC_PROTECT_PERM_EDIT, L"alpha");
        Type(h, IDC_PROTECT_PERM_CONFIRM, L"alpha");
        doctest::PressButton(h, IDOK);
        seen.same = TakeMessageBox(h);

        // Unchecking the permission box again. The checks below expect the open password edit and
        // the permission confirmation emptied and the open box still checked, which leaves OK
        // disabled.
        Click(h, IDC_PROTECT_PERM_CHECK);
        seen.openAfterUncheck = ControlText(h, IDC_PROTECT_OPEN_EDIT);
        seen.confirmAfterUncheck = ControlText(h, IDC_PROTECT_PERM_CONFIRM);
        seen.openStillChecked = Checked(h, IDC_PROTECT_OPEN_CHECK);
        seen.okAfterUncheck = Enabled(h, IDOK);
        doctest::PressButton(h, IDCANCEL);
      },
      [&] { result = dialog.DoModal(); });
  // The handler ends by pressing Cancel, so DoModal returns IDCANCEL.
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(seen.openChecked);
  EXPECT_FALSE(seen.permissionChecked);
  EXPECT_FALSE(seen.anyEditEnabled);
  EXPECT_FALSE(seen.permissionControlsEnabled);
  EXPECT_FALSE(seen.okEnabled);
  EXPECT_TRUE(seen.aes128);
  EXPECT_FALSE(seen.otherCipher);
  EXPECT_FALSE(seen.noMetadata);
  // The default word (-4) shows "Hight Resolution", page changes and both copy boxes.
  EXPECT_EQ(seen.printSelection, 2);
  EXPECT_EQ(seen.changesSelection, 1);
  EXPECT_TRUE(seen.copy);
  EXPECT_TRUE(seen.accessibility);
  EXPECT_TRUE(seen.stillOpenAfterDisabledOk);
  EXPECT_EQ(seen.note, L"This password will be required to open document.");
  EXPECT_FALSE(seen.okBeforeConfirm);
  EXPECT_TRUE(seen.okAfterOpenPasswords) << "two different texts still enable OK";
  EXPECT_EQ(seen.typedLength, 32u);
  EXPECT_NE(seen.mismatch.find(L"Document Open Password and confirm password do not match!"), std::wstring::npos)
      << N(seen.mismatch);
  EXPECT_TRUE(seen.focusOnConfirm);
  EXPECT_EQ(LOWORD(seen.selection), 0);
  EXPECT_EQ(HIWORD(seen.selection), 4) << "the confirmation's text is selected";
  EXPECT_TRUE(seen.permissionControlsAfterCheck);
  EXPECT_FALSE(seen.okWithEmptyPermission);
  EXPECT_NE(seen.same.find(L"cannot be same"), std::wstring::npos) << N(seen.same);
  EXPECT_EQ(seen.openAfterUncheck, L"") << "unchecking the permission password empties the open password too";
  EXPECT_EQ(seen.confirmAfterUncheck, L"");
  EXPECT_TRUE(seen.openStillChecked);
  EXPECT_FALSE(seen.okAfterUncheck);
}

TEST_F(Security, PermissionWordAndCipherFollowTheChoices) {
  // The telling values, flag by flag.
  using D = CPasswordProtectionDlg;
  // Worked values: no flags give -3904, and the low-resolution print flag adds the print bit 4,
  // giving -3900.
  EXPECT_EQ(D::PermissionsFromFlags(0), -3904);
  EXPECT_EQ(D::PermissionsFromFlags(D::kPrintLow), -3900);
  EXPECT_EQ(D::PermissionsFromFlags(D::kPrintHigh | D::kChangePages | D::kCopy | D::kAccessibility), -300);
  EXPECT_EQ(D::PermissionsFromFlags(D::kPrintHigh | D::kChangeComment | D::kCopy), -1036);
  EXPECT_EQ(D::PermissionsFromFlags(D::kChangeAnyButExtract), -3864);

  struct Case {
    const char* name;
    bool permission;  // else only an open password
    int print, changes;
    bool copy, accessibility;
    int cipherButton;
    bool noMetadata;
    int permissions, cipher, keyLength;
  };
  // print and changes are list indexes. cipher is 1 for RC4 and 2 for both AES choices; key length
  // is 16 for RC4 and AES-128 and 32 for AES-256. The form-filling row's -3904 | 4 | 0x100 comes
  // to -3644. With only an open password the lists are still set, yet the word stays at the
  // default -4.
  const Case cases[] = {
      {"nothing allowed, RC4", true, 0, 0, false, false, IDC_PROTECT_RC4, false, -3904, 1, 16},
      {"high resolution, pages, both boxes", true, 2, 1, true, true, IDC_PROTECT_AES128, false, -300, 2, 16},
      {"high resolution, commenting, copying, AES-256", true, 2, 3, true, false, IDC_PROTECT_AES256, true, -1036, 2,
       32},
      {"low resolution, form filling", true, 1, 2, false, false, IDC_PROTECT_AES128, false, -3904 | 4 | 0x100, 2, 16},
      {"open password only: lists ignored", false, 0, 4, false, false, IDC_PROTECT_AES256, false, -4, 2, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPasswordProtectionDlg dialog(nullptr);
    INT_PTR result = 0;
    WithDialogs(
        [&](HWND h, const std::wstring& caption) {
          if (caption != L"Password Protection") return;
          // Only one box is checked per case: the permission case types matching owner passwords,
          // the other case matching open passwords.
          if (c.permission) {
            Click(h, IDC_PROTECT_PERM_CHECK);
            Type(h, IDC_PROTECT_PERM_EDIT, L"owner");
            Type(h, IDC_PROTECT_PERM_CONFIRM, L"owner");
          } else {
            Click(h, IDC_PROTECT_OPEN_CHECK);
            Type(h, IDC_PROTECT_OPEN_EDIT, L"user");
            Type(h, IDC_PROTECT_OPEN_CONFIRM, L"user");
          }
          SelectListItem(h, IDC_PROTECT_PRINT_LIST, c.print);
          SelectListItem(h, IDC_PROTECT_CHANGES_LIST, c.changes);
          // Click toggles a box, so a box is clicked only when its state differs from what the
          // case wants.
          if (Checked(h, IDC_PROTECT_COPY) != c.copy) Click(h, IDC_PROTECT_COPY);
          if (Checked(h, IDC_PROTECT_ACCESSIBILITY) != c.accessibility) Click(h, IDC_PROTECT_ACCESSIBILITY);
          Click(h, c.cipherButton);
          if (c.noMetadata) Click(h, IDC_PROTECT_NO_METADATA);
          doctest::PressButton(h, IDOK);
        },
        [&] { result = dialog.DoModal(); });
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(dialog.permissions, c.permissions);
    EXPECT_EQ(dialog.cipher, c.cipher);
    EXPECT_EQ(dialog.keyLength, c.keyLength);
    EXPECT_EQ(dialog.dontEncryptMetadata, c.noMetadata ? 1 : 0);
    EXPECT_EQ(dialog.requirePermissionPassword, c.permission ? 1 : 0);
    EXPECT_EQ(dialog.requireOpenPassword, c.permission ? 0 : 1);
    DocSecuritySettings settings;
    // ApplyTo copies the choices into the settings. mode is 1 in every case, and encryptMetadata
    // is the inverse of dontEncryptMetadata.
    dialog.ApplyTo(settings);
    EXPECT_EQ(settings.mode, 1);
    EXPECT_EQ(settings.permissions, c.permissions);
    EXPECT_EQ(settings.encryptMetadata, c.noMetadata ? 0 : 1);
  }
}

namespace {

// Every value name and value text under the key, recursively, as one text.
void CollectRegistry(HKEY root, const std::wstring& path, std::wstring* all) {
  // A key that cannot be opened adds nothing. Enumeration at each level stops at the first call
  // that does not succeed, which includes running out of entries.
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    BYTE data[4096];
    // dataSize is two bytes short of the buffer, so two zero bytes can always be written after the
    // data. This ends REG_SZ text that was stored without a terminator. Values of other types
    // contribute their name with empty text.
    DWORD nameSize = 256, dataSize = sizeof(data) - 2, type = 0;
    if (RegEnumValueW(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
    data[dataSize] = data[dataSize + 1] = 0;
    *all += std::wstring(name) + L"=" + (type == REG_SZ ? reinterpret_cast<wchar_t*>(data) : L"") + L"\n";
  }
  for (DWORD i = 0;; ++i) {
    wchar_t sub[256];
    DWORD size = 256;
    if (RegEnumKeyExW(key, i, sub, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // Subkeys are visited depth first, each by its full path from the root key.
    CollectRegistry(root, path + L"\\" + sub, all);
  }
  RegCloseKey(key);
}

}  // namespace

TEST_F(Security, ProtectedFilesAreWhatQpdfReportsAndOpenAgain) {
  struct Case {
    const char* name;
    const wchar_t* open;        // empty: none
    const wchar_t* permission;  // empty: none
    int print, changes;
    bool copy, accessibility;
    int cipherButton;
    bool noMetadata;
    int permissions;
    int revision;
  };
  // revision is the R value qpdf reports: 3 for RC4, 4 for AES-128 and 6 for AES-256 in these
  // rows. Worked words: the second row is -3904 + 4 + 0x400 + 0x200 = -2364. The last row's OR
  // adds 0x310, giving -3120.
  const Case cases[] = {
      {"open password, AES-128", L"opening", L"", 0, 0, false, false, IDC_PROTECT_AES128, false, -4, 4},
      {"permission password, RC4, low resolution, pages", L"", L"owning", 1, 1, false, true, IDC_PROTECT_RC4, false,
       -3904 | 4 | 0x400 | 0x200, 3},
      {"both, AES-256, high resolution, commenting, copying", L"reader", L"editor", 2, 3, true, false,
       IDC_PROTECT_AES256, false, -1036, 6},
      {"both, AES-128, nothing allowed", L"reader", L"editor", 0, 0, false, false, IDC_PROTECT_AES128, false, -3904,
       4},
      {"permission password, AES-256, any but extracting, readable metadata", L"", L"owning", 0, 4, false, false,
       IDC_PROTECT_AES256, true, -3864, 6},
      {"permission password, RC4, form filling, both boxes", L"", L"owning", 0, 2, true, true, IDC_PROTECT_RC4,
       false, -3904 | 0x100 | 0x210 | 0x200, 3},
  };
  // The serial gives each case its own output file.
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = "protected-" + std::to_string(serial++) + ".pdf";
    CQuandorDoc* doc = OpenCopy("eight.pdf", file);
    ASSERT_NE(doc, nullptr);
    std::wstring open = c.open, permission = c.permission;
    CPasswordProtectionDlg dialog(nullptr);
    INT_PTR result = 0;
    WithDialogs(
        [&](HWND h, const std::wstring& caption) {
          if (caption != L"Password Protection") return;
          if (!open.empty()) {
            Click(h, IDC_PROTECT_OPEN_CHECK);
            Type(h, IDC_PROTECT_OPEN_EDIT, open);
            Type(h, IDC_PROTECT_OPEN_CONFIRM, open);
          }
          if (!permission.empty()) {
            Click(h, IDC_PROTECT_PERM_CHECK);
            Type(h, IDC_PROTECT_PERM_EDIT, permission);
            Type(h, IDC_PROTECT_PERM_CONFIRM, permission);
            SelectListItem(h, IDC_PROTECT_PRINT_LIST, c.print);
            SelectListItem(h, IDC_PROTECT_CHANGES_LIST, c.changes);
            if (Checked(h, IDC_PROTECT_COPY) != c.copy) Click(h, IDC_PROTECT_COPY);
            if (Checked(h, IDC_PROTECT_ACCESSIBILITY) != c.accessibility) Click(h, IDC_PROTECT_ACCESSIBILITY);
            // Typing the open password after checking the permission box (which empties it).
            if (!open.empty()) {
              Type(h, IDC_PROTECT_OPEN_EDIT, open);
              Type(h, IDC_PROTECT_OPEN_CONFIRM, open);
            }
          }
          Click(h, c.cipherButton);
          if (c.noMetadata) Click(h, IDC_PROTECT_NO_METADATA);
          doctest::PressButton(h, IDOK);
        },
        [&] { result = dialog.DoModal(); });
    ASSERT_EQ(result, IDOK);
    ASSERT_EQ(dialog.permissions, c.permissions);
    // The dialog's choices go into the document's own settings, and marking the document modified
    // makes Save write the file. Any dialog shown while saving is confirmed with OK.
    dialog.ApplyTo(doc->GetSecuritySettings());
    doc->SetModified(1);
    int saved = 0;
    WithDialogs([](HWND h, const std::wstring&) { doctest::PressButton(h, IDOK); }, [&] { saved = doc->Save(); });
    ASSERT_EQ(saved, 1);

    std::string path = Out(file);
    // The permission password when one is set, else the open password. qpdf is given this one for
    // its checks.
    std::string strongest = N(permission.empty() ? open : permission);
    std::string report;
    EXPECT_TRUE(doctest::QpdfCheck(path, strongest, &report)) << report;
    std::string shown = doctest::RunHostShell("qpdf --password=" + doctest::Quote(strongest) + " --show-encryption " +
                                              doctest::Quote(doctest::PosixPath(path)))
                            .output;
    // The trailing newline makes the match exact, so an expected -300 is not satisfied by a line
    // such as "P = -3004".
    EXPECT_NE(shown.find("P = " + std::to_string(c.permissions) + "\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("R = " + std::to_string(c.revision) + "\n"), std::string::npos) << shown;
    // qpdf states which kind of password it was given: owner when a permission password exists,
    // user otherwise.
    EXPECT_NE(shown.find(permission.empty() ? "Supplied password is user password"
                                            : "Supplied password is owner password"),
              std::string::npos)
        << shown;
    // Without the open password the file opens for nobody; without one it opens for everybody.
    int requires = doctest::RunHostShell("qpdf --requires-password " + doctest::Quote(doctest::PosixPath(path))).status;
    // qpdf --requires-password exits 0 when a password is needed to open the file and 3 when the
    // file is encrypted yet opens without one.
    EXPECT_EQ(requires, open.empty() ? 3 : 0);
    // With both passwords set, the open password alone must be recognised as the user password.
    if (!open.empty() && !permission.empty()) {
      std::string asReader = doctest::RunHostShell("qpdf --password=" + doctest::Quote(N(open)) +
                                                   " --show-encryption " + doctest::Quote(doctest::PosixPath(path)))
                                 .output;
      EXPECT_NE(asReader.find("Supplied password is user password"), std::string::npos) << asReader;
    }
    std::map<std::string, std::string> facts = Facts(path, strongest);
    EXPECT_EQ(facts["EncryptMetadata"], c.noMetadata ? "no" : "yes");

    // The passwords stay out of the registry and out of the file and its folder in the clear.
    std::wstring registry;
    CollectRegistry(HKEY_CURRENT_USER, L"Software\\Quandor", &registry);
    // The raw saved bytes are searched for each password in narrow form, alongside the text
    // gathered from the registry.
    std::string bytes = tolmark::test::ReadFile(path);
    for (const std::wstring& secret : {open, permission}) {
      if (secret.empty()) continue;
      EXPECT_EQ(registry.find(secret), std::wstring::npos);
      EXPECT_EQ(bytes.find(N(secret)), std::string::npos);
    }
    // No file with the "~$" prefix may be left beside the saved output.
    EXPECT_FALSE(tolmark::test::FileExists(Out("~$" + file)));

    // The file opens again in the editor with the open password (or none), with the rights it was
    // given; with the permission password it opens with every right.
    g_app.CloseAllDocuments(FALSE);
    // The reopened file must report encryption and the same permission word. It must grant full
    // access only when no permission password was set, and show all eight pages of the fixture.
    CQuandorDoc* again = Open(W(path), open);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetCoreDocument()->IsEncrypted(), 1);
    EXPECT_EQ(again->GetCoreDocument()->GetPermissions(), c.permissions);
    EXPECT_EQ(again->GetCoreDocument()->HasFullAccess(), permission.empty() ? 1 : 0);
    EXPECT_EQ(again->GetPageCount(), 8);
    g_app.CloseAllDocuments(FALSE);
    if (!permission.empty() && !open.empty()) {
      CQuandorDoc* owner = Open(W(path), permission);
      ASSERT_NE(owner, nullptr);
      EXPECT_EQ(owner->GetCoreDocument()->HasFullAccess(), 1);
      g_app.CloseAllDocuments(FALSE);
    } else if (!permission.empty()) {
      // Nothing is asked at open; the permission password is asked for when rights are needed.
      CQuandorDoc* owner = Open(W(path));
      ASSERT_NE(owner, nullptr);
      // Opening without a password gives no owner rights. RequestPermission shows the "Permission
      // Password" prompt, and typing the password there grants them.
      EXPECT_EQ(owner->HasOwnerPassword(), 0);
      WithDialogs(
          [&](HWND h, const std::wstring& caption) {
            if (caption != L"Permission Password") return;
            doctest::SetControlText(h, IDC_PERMISSION_PASSWORD_EDIT, permission);
            doctest::PressButton(h, IDOK);
          },
          [&] { owner->RequestPermission(); });
      EXPECT_NE(owner->HasOwnerPassword(), 0);
      g_app.CloseAllDocuments(FALSE);
    }
  }
}

TEST_F(Security, SaveHintTellsThatSettingsApplyAtTheNextSave) {
  std::wstring text;
  bool icon = false;
  CPasswordSaveHintDlg hint(nullptr);
  INT_PTR result = 0;
  WithDialogs(
      [&](HWND h, const std::wstring& caption) {
        if (caption != L"Security") return;
        text = ControlText(h, IDC_HINT_TEXT);
        // STM_GETICON returns the static's icon handle, so nonzero means the hint shows an icon.
        icon = SendMessageW(GetDlgItem(h, IDC_HINT_ICON), STM_GETICON, 0, 0) != 0;
        ShotOnce(h, "security-save-hint");
        doctest::PressButton(h, IDOK);
      },
      [&] { result = hint.DoModal(); });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(text, L"Security settings will not be applied to the document until you save the document. You will be "
                  L"able to continue to change security settings until you close the document.");
  EXPECT_TRUE(icon);
}

// ---- document properties -------------------------------------------------------------------------------

namespace {

// What the two pages of the properties dialog show.
struct Properties {
  // Keys match the names in the pdf_facts.py output, so description and security values compare
  // directly with Facts.
  std::map<std::string, std::string> description;
  std::map<std::string, std::string> security;
  std::vector<std::wstring> methods;
  int method = -1;
  bool methodEnabled = false, changeEnabled = false;
  // Tab-switching results, recorded by ReadProperties after clicking the Security tab and then the
  // Description tab.
  bool securityShownAfterClick = false, descriptionHiddenAfterClick = false, descriptionBackAfterClick = false;
  std::vector<std::wstring> tabs;
};

// EnumChildWindows callback. Windows of the standard dialog class "#32770" are taken as pages, and
// returning TRUE keeps the enumeration going through every descendant.
BOOL CALLBACK CollectPages(HWND h, LPARAM lp) {
  wchar_t cls[16] = {};
  GetClassNameW(h, cls, 16);
  if (wcscmp(cls, L"#32770") == 0) reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
  return TRUE;
}

// Clicks a tab of the tab control with the mouse.
void ClickTab(HWND tabs, int index) {
  // TCM_GETITEMRECT gives the tab's rectangle in the tab control's client coordinates. The press
  // and release go to its centre, so the control changes page as for a real click, and the 50 ms
  // pause lets the page switch before the caller looks.
  RECT rc;
  SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rc));
  LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  SendMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(tabs, WM_LBUTTONUP, 0, at);
  Sleep(50);
}

Properties ReadProperties(HWND dialog, const std::string& shotName) {
  Properties p;
  HWND tabs = GetDlgItem(dialog, IDC_DOC_TABS);
  for (int i = 0; i < static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)); ++i) {
    wchar_t text[64] = {};
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    p.tabs.push_back(text);
  }
  std::vector<HWND> pages;
  EnumChildWindows(tabs, &CollectPages, reinterpret_cast<LPARAM>(&pages));
  HWND info = nullptr, security = nullptr;
  // A page holding the method combo box is the security page, and any other is the description
  // page. With several pages of one kind, the last one enumerated wins.
  for (HWND page : pages) (GetDlgItem(page, IDC_DOCSEC_METHOD) ? security : info) = page;
  // Without both pages only the tab titles are filled, and the calling test's field checks then
  // fail on empty values.
  if (info == nullptr || security == nullptr) return p;
  const std::pair<const char*, int> infoFields[] = {
      {"File", IDC_DOCINFO_FILE},         {"Title", IDC_DOCINFO_TITLE},         {"Author", IDC_DOCINFO_AUTHOR},
      {"Subject", IDC_DOCINFO_SUBJECT},   {"Keywords", IDC_DOCINFO_KEYWORDS},   {"CreationDate", IDC_DOCINFO_CREATED},
      {"ModDate", IDC_DOCINFO_MODIFIED},  {"Producer", IDC_DOCINFO_PRODUCER},   {"Version", IDC_DOCINFO_VERSION},
      {"PageSize", IDC_DOCINFO_PAGE_SIZE}, {"Pages", IDC_DOCINFO_PAGES}};
  for (const auto& f : infoFields) p.description[f.first] = N(ControlText(info, f.second));
  const std::pair<const char*, int> rows[] = {
      {"Printing", IDC_DOCSEC_PRINTING},       {"Changing", IDC_DOCSEC_CHANGING},     {"Assembly", IDC_DOCSEC_ASSEMBLY},
      {"Accessibility", IDC_DOCSEC_ACCESSIBILITY}, {"Copying", IDC_DOCSEC_COPYING}, {"Extraction", IDC_DOCSEC_EXTRACTION},
      {"Commenting", IDC_DOCSEC_COMMENTING},   {"Forms", IDC_DOCSEC_FORMS},           {"Signing", IDC_DOCSEC_SIGNING}};
  for (const auto& r : rows) p.security[r.first] = N(ControlText(security, r.second));
  HWND list = GetDlgItem(security, IDC_DOCSEC_METHOD);
  for (int i = 0; i < static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0)); ++i) {
    wchar_t text[64] = {};
    SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    p.methods.push_back(text);
  }
  // CB_GETCURSEL gives -1 when nothing is selected.
  p.method = static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
  p.methodEnabled = IsWindowEnabled(list) != FALSE;
  p.changeEnabled = Enabled(security, IDC_DOCSEC_CHANGE);
  // Before any click, the description page must be the visible one and the security page hidden.
  bool infoFirst = IsWindowVisible(info) && !IsWindowVisible(security);
  if (!shotName.empty()) ShotOnce(dialog, shotName + "-description");
  ClickTab(tabs, 1);
  p.securityShownAfterClick = infoFirst && IsWindowVisible(security);
  p.descriptionHiddenAfterClick = !IsWindowVisible(info);
  if (!shotName.empty()) ShotOnce(dialog, shotName + "-security");
  ClickTab(tabs, 0);
  p.descriptionBackAfterClick = IsWindowVisible(info) && !IsWindowVisible(security);
  return p;
}

// document may be null. The handler reads both pages and then closes the dialog with OK.
Properties ShowProperties(IQndEdt_Document* document, const std::string& shotName) {
  Properties p;
  CDocumentPropertiesDlg dialog(nullptr);
  dialog.document = document;
  WithDialogs(
      [&](HWND h, const std::wstring& caption) {
        if (caption != L"Document Properties") return;
        p = ReadProperties(h, shotName);
        doctest::PressButton(h, IDOK);
      },
      [&] { dialog.DoModal(); });
  return p;
}

}  // namespace

TEST_F(Security, PropertiesShowWhatQpdfAndPdfinfoSayOfTheFile) {
  struct Case {
    const char* name;
    const char* file;
    const char* password;
    const char* version;
    const char* method;
    bool controlsEnabled;
  };
  // Each fixture is read once as the dialog shows it and once by pdf_facts.py with the same
  // password. Most expected texts therefore come from the file rather than being fixed here.
  const Case cases[] = {
      {"plain file", "info.pdf", "", "PDF-1.7", "No Protection", true},
      {"two-digit minor version", "info-110.pdf", "", "PDF-1.1", "No Protection", true},
      {"opened with the open password", "aes256.pdf", "user", "PDF-1.7", "Password Protection", false},
      {"opened with every right", "aes256.pdf", "owner", "PDF-1.7", "Password Protection", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CQuandorDoc* doc = Open(W(Data(c.file)), W(c.password));
    ASSERT_NE(doc, nullptr);
    // Screenshot names differ only by plain or encrypted, and ShotOnce keeps the first image of
    // each.
    Properties p = ShowProperties(doc, std::string("properties-") + (c.password[0] ? "encrypted" : "plain"));
    std::map<std::string, std::string> facts = Facts(Data(c.file), c.password);
    ASSERT_FALSE(facts.empty());
    EXPECT_EQ(p.tabs, (std::vector<std::wstring>{L"Description", L"Security"}));
    EXPECT_EQ(p.description["File"], Data(c.file));
    for (const char* key : {"Title", "Author", "Subject", "CreationDate", "ModDate", "Producer"}) {
      EXPECT_EQ(p.description[key], facts[key]) << key;
    }
    EXPECT_EQ(p.description["Keywords"], "") << "nothing fills the keywords";
    EXPECT_EQ(p.description["Pages"], facts["Pages"]);
    // 612 by 792 points at 72 points per inch is 8.5 by 11 inches, which is the text the dialog
    // must show.
    EXPECT_EQ(facts["PageSize"], "612 x 792");
    EXPECT_EQ(p.description["PageSize"], "8.50 * 11.00 Inches");
    EXPECT_EQ(p.description["Version"], c.version);
    EXPECT_EQ(p.methods, (std::vector<std::wstring>{L"No Protection", L"Password Protection"}));
    // std::max keeps the index at 0 when no method is selected (-1), so the comparison fails
    // rather than reading outside the vector.
    EXPECT_EQ(N(p.methods[static_cast<size_t>(std::max(p.method, 0))]), c.method);
    EXPECT_EQ(p.methodEnabled, c.controlsEnabled);
    EXPECT_EQ(p.changeEnabled, c.controlsEnabled);
    for (const char* row : {"Printing", "Changing", "Assembly", "Accessibility", "Copying", "Extraction",
                            "Commenting", "Forms", "Signing"}) {
      EXPECT_EQ(p.security[row], facts[row]) << row;
    }
    // Even when opened with every right, the signing row must read "Not Allowed".
    if (std::string(c.password) == "owner") {
      EXPECT_EQ(p.security["Signing"], "Not Allowed");
    }
    EXPECT_TRUE(p.securityShownAfterClick);
    EXPECT_TRUE(p.descriptionHiddenAfterClick);
    EXPECT_TRUE(p.descriptionBackAfterClick);
    g_app.CloseAllDocuments(FALSE);
  }
}

TEST_F(Security, PropertiesWithoutADocumentShowOnlyTheirLabelsAndTheViewCommandOpensThem) {
  // Without a document the fields stay empty, the rows keep the text they had before any fill, and
  // the method list selects its first entry.
  Properties empty = ShowProperties(nullptr, "");
  EXPECT_EQ(empty.description["Title"], "");
  EXPECT_EQ(empty.description["Version"], "");
  EXPECT_EQ(empty.security["Printing"], "Static");
  EXPECT_EQ(empty.method, 0);

  CQuandorDoc* doc = Open(W(Data("info.pdf")));
  ASSERT_NE(doc, nullptr);
  std::wstring shown;
  WithDialogs(
      [&](HWND h, const std::wstring& caption) {
        shown = caption;
        doctest::PressButton(h, IDCANCEL);
      },
      [&] { doc->GetPDFView()->SendMessage(WM_COMMAND, ID_DOC_PROPERTIES, 0); });
  EXPECT_EQ(shown, L"Document Properties");
}

TEST_F(Security, TabSheetHoldsSixteenPagesNewestInFrontAmongEqualOrders) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
  CTabSheet sheet;
  ASSERT_TRUE(sheet.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &parent, 1));
  CStatic pages[17];
  // Seventeen child statics with control ids 100 to 116, one more than the sheet holds.
  for (int i = 0; i < 17; ++i) pages[i].Create(L"", WS_CHILD, CRect(0, 0, 10, 10), &sheet, static_cast<UINT>(100 + i));
  // AddPage returns 1 when the page is taken. A second page of the same order goes in front of the
  // first, so the titles read "second" then "first".
  EXPECT_EQ(sheet.AddPage(L"first", &pages[0], 100), 1);
  EXPECT_EQ(sheet.AddPage(L"second", &pages[1], 100), 1);
  EXPECT_EQ(sheet.GetTitle(0), L"second");
  EXPECT_EQ(sheet.GetTitle(1), L"first");
  for (int i = 2; i < 16; ++i) EXPECT_EQ(sheet.AddPage(L"more", &pages[i], 100), 1);
  // Sixteen pages fill the sheet, so the seventeenth returns 0 and the count stays at 16.
  EXPECT_EQ(sheet.AddPage(L"seventeenth", &pages[16], 100), 0);
  EXPECT_EQ(sheet.GetPageCount(), 16);
  // Fourteen more pages of equal order were placed in front, pushing "first" to index 15. Show
  // finds it by title, returns 0, and makes it the current, visible page.
  EXPECT_EQ(sheet.Show(L"first"), 0);
  EXPECT_EQ(sheet.GetCurrent(), 15) << "the last page of that title";
  EXPECT_TRUE(IsWindowVisible(sheet.GetPage(15)));
  // Index 16 is past the last page and gives -1. Selecting 0 returns the previous selection, 15,
  // and swaps which page is visible.
  EXPECT_EQ(sheet.SetCurSel(16), -1);
  EXPECT_EQ(sheet.SetCurSel(0), 15);
  EXPECT_FALSE(IsWindowVisible(sheet.GetPage(15)));
  EXPECT_TRUE(IsWindowVisible(sheet.GetPage(0)));
  parent.DestroyWindow();
}

// ---- print adapter -------------------------------------------------------------------------------------

TEST_F(Security, PrintAdapterAnswersForItsViewAndTheDefaultsStayNeutral) {
  // A base print document with no view gives neutral answers: no view, no printing, no core
  // document, page state -1, every page printable and an empty page rectangle.
  IQndEdt_PrintDocument neutral;
  EXPECT_EQ(neutral.HasView(), 0);
  EXPECT_EQ(neutral.CanPrint(), 0);
  EXPECT_EQ(neutral.GetCoreDocument(), nullptr);
  EXPECT_EQ(neutral.GetPageState(0), -1);
  EXPECT_EQ(neutral.ShouldPrintPage(0, 0), 1);
  EXPECT_EQ(neutral.ShouldPrintFormField(nullptr, 0, nullptr), -1);
  EXPECT_TRUE(neutral.GetPageRect(0).IsEmpty());

  CQuandorDoc* doc = Open(W(Data("eight.pdf")));
  ASSERT_NE(doc, nullptr);
  CQndEdt_PDFView* view = doc->GetPDFView();
  ASSERT_NE(view, nullptr);
  // The next-page command moves the view from the first page to index 1, which the adapter must
  // then report as its current page.
  view->SendMessage(WM_COMMAND, ID_VIEW_NEXT_PAGE, 0);
  apptest::Pump(100);
  CViewPrintDocument* adapter = view->GetPrintDocument();
  ASSERT_NE(adapter, nullptr);
  EXPECT_EQ(view->GetPrintDocument(), adapter) << "made once per view";
  EXPECT_EQ(adapter->HasView(), 1);
  EXPECT_EQ(adapter->GetCoreDocument(), doc->GetCoreDocument());
  EXPECT_EQ(adapter->GetViewWindow(), view->GetSafeHwnd());
  EXPECT_EQ(adapter->GetCurrentPage(), view->GetCurrentPageIndex());
  EXPECT_EQ(adapter->GetCurrentPage(), 1);
  EXPECT_STREQ(adapter->GetPathName(), doc->GetPathName());
  int facing = 0;
  EXPECT_EQ(adapter->GetPageLayout(), view->GetPageLayoutInfo(&facing));
  EXPECT_EQ(adapter->GetViewRotation(), view->GetViewRotation());
  // Only the left and top of the page rectangle are compared with the view's visible area.
  CFloatRect area = adapter->GetPageRect(1), expected = view->GetVisiblePageArea(1);
  EXPECT_FALSE(area.IsEmpty());
  EXPECT_EQ(area.left, expected.left);
  EXPECT_EQ(area.top, expected.top);
  EXPECT_EQ(adapter->GetOwnerWindow(), g_app.m_pMainWnd->GetSafeHwnd());
  EXPECT_EQ(adapter->GetPageState(0), 0);
  EXPECT_EQ(adapter->ShouldPrintPage(0, 0), 0);
  EXPECT_EQ(adapter->FindPrintOption(L"x"), -1);
  EXPECT_EQ(adapter->CanPrint(), 1);
  g_app.CloseAllDocuments(FALSE);

  // A file whose permission word lacks printing (4) is refused.
  CQuandorDoc* locked = Open(W(Data("aes256.pdf")), L"user");
  ASSERT_NE(locked, nullptr);
  EXPECT_EQ(locked->GetPDFView()->GetPrintDocument()->CanPrint(), 0);
}

TEST_F(Security, PrintingHelpersNameUnitsKeepThePrinterAndStaySilent) {
  // Unit codes 0 to 4 have names; 5 and -1 give an empty string.
  const std::pair<int, const wchar_t*> units[] = {{0, L"px"}, {1, L"in"}, {2, L"cm"}, {3, L"pica"},
                                                  {4, L"mm"}, {5, L""},   {-1, L""}};
  for (const auto& u : units) EXPECT_STREQ(GetUnitName(u.first), u.second) << u.first;

  // The application's printer: the device name from the names block, the mode block locked.
  const wchar_t device[] = L"Test Printer";
  // sizeof(device) counts the terminator: 12 characters plus one, 26 bytes. GHND zero-fills the
  // block, so every offset except the device one stays 0.
  size_t namesSize = sizeof(DEVNAMES) + sizeof(device);
  HGLOBAL names = GlobalAlloc(GHND, namesSize);
  auto* dn = static_cast<DEVNAMES*>(GlobalLock(names));
  // DEVNAMES offsets count characters, not bytes. The 8-byte structure is 4 wide characters long,
  // so the device name starts right after it.
  dn->wDeviceOffset = sizeof(DEVNAMES) / sizeof(wchar_t);
  memcpy(reinterpret_cast<wchar_t*>(dn) + dn->wDeviceOffset, device, sizeof(device));
  GlobalUnlock(names);
  HGLOBAL mode = GlobalAlloc(GHND, sizeof(DEVMODEW));
  auto* dm = static_cast<DEVMODEW*>(GlobalLock(mode));
  lstrcpynW(dm->dmDeviceName, device, CCHDEVICENAME);
  GlobalUnlock(mode);
  SelectAppPrinter(names, mode);
  EXPECT_STREQ(g_app.GetPrinterDeviceName(), device);
  // An adapter made without a view still reports the application's printer.
  EXPECT_STREQ(CViewPrintDocument(nullptr).GetPrinterName(), device);
  DEVMODEW* locked = LockAppDevMode();
  ASSERT_NE(locked, nullptr);
  EXPECT_STREQ(locked->dmDeviceName, device);
  // Balances the lock taken by LockAppDevMode.
  GlobalUnlock(mode);
  // Selecting null blocks clears the application's printer, after which no mode block can be
  // locked.
  SelectAppPrinter(nullptr, nullptr);
  EXPECT_EQ(LockAppDevMode(), nullptr);

  // Refusals reach nobody: no window shows.
  int dialogs = 0;
  {
    // The driver counts every dialog that shows during the call and the 300 ms pump after it.
    // SilentMessageBox must return 0, and no dialog may appear.
    doctest::DialogDriver driver([&](HWND, const std::wstring&) { ++dialogs; });
    EXPECT_EQ(SilentMessageBox(L"Sorry, printing this document is not allowed.", MB_OK, L"Print"), 0);
    apptest::Pump(300);
  }
  EXPECT_EQ(dialogs, 0);
}
