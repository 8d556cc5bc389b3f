// Making the program the one that opens PDF files: what SetDefaultApplication writes under
// HKEY_CLASSES_ROOT (and nothing more), what it refuses, the version check it makes, and the
// program's "Unregister" flag taking the keys away again (a started Tolmark.exe /Unregister).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/DefaultApp.h"
#include "app/tests/support/AppTestSupport.h"

namespace {

// The ProgId that the tests write, check and remove. The first two tests begin with
// RemoveRegistration, so keys from an earlier run cannot satisfy or spoil their checks.
const wchar_t kProgId[] = L"Quandor.Document";

// The default value of the key under HKEY_CLASSES_ROOT, or "<missing>".
std::wstring ClassesValue(const std::wstring& key) {
  wchar_t buf[1024] = {};
  // RegGetValueW takes the size in bytes. Passing one character less than the buffer keeps the
  // zero-filled last character as a terminator.
  DWORD size = sizeof(buf) - sizeof(wchar_t);
  // A missing key, a missing default value or a value that is not a string all give "<missing>".
  // That never equals the ProgId, so the later comparisons fail plainly.
  if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS) {
    return L"<missing>";
  }
  return buf;
}

bool KeyExists(const std::wstring& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// Every key below the one given ("a\b" paths) and the number of values each holds.
void Walk(const std::wstring& key, const std::wstring& prefix, std::vector<std::wstring>* out) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return;
  DWORD values = 0;
  // The value count includes the default value when it is set, which is why DefaultIcon, holding
  // only its default, shows as "(1)".
  RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  out->push_back(prefix + L" (" + std::to_wstring(values) + L")");
  // Subkeys are read by index until RegEnumKeyExW fails, which ends the loop. size is declared
  // inside the loop because the call overwrites it. The walk is depth-first, giving
  // parent-then-child order such as " (0)", "\Shell (0)", "\Shell\Open (0)".
  for (DWORD i = 0;; ++i) {
    wchar_t sub[256];
    DWORD size = 256;
    if (RegEnumKeyExW(h, i, sub, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    Walk(key + L"\\" + sub, prefix + L"\\" + sub, out);
  }
  RegCloseKey(h);
}

void RemoveRegistration() {
  RegDeleteTreeW(HKEY_CLASSES_ROOT, kProgId);
  RegDeleteTreeW(HKEY_CLASSES_ROOT, L".pdf");
}

// A copy of the program in a folder whose name has blanks.
std::wstring ProgramWithBlanks() {
  std::wstring folder = apptest::ProgramFolder() + L"program with blanks";
  // CreateDirectoryW fails harmlessly when the folder already exists. CopyFileW with FALSE
  // overwrites an earlier copy, so repeated runs reuse the same path.
  CreateDirectoryW(folder.c_str(), nullptr);
  std::wstring path = folder + L"\\Tolmark.exe";
  CopyFileW(apptest::TolmarkPath().c_str(), path.c_str(), FALSE);
  return path;
}

}  // namespace

TEST(DefaultApplication, RefusesAnEmptyNameOrAMissingProgramAndWritesNothing) {
  RemoveRegistration();
  std::wstring program = apptest::TolmarkPath();
  // Each refusal returns 0. These are an empty extension, an empty ProgId, and, in the next two
  // calls, a program path that does not exist.
  EXPECT_EQ(SetDefaultApplication(kProgId, L"", program.c_str()), 0);
  EXPECT_EQ(SetDefaultApplication(L"", L".pdf", program.c_str()), 0);
  EXPECT_EQ(SetDefaultApplication(kProgId, L".pdf", L"C:\\no\\such\\program.exe"), 0);
  EXPECT_EQ(RegisterProgId(kProgId, L".pdf", L"C:\\no\\such\\program.exe"), 0);
  EXPECT_FALSE(KeyExists(kProgId));
  EXPECT_FALSE(KeyExists(L".pdf"));
}

TEST(DefaultApplication, WritesTheThreeKeysOnlyAndTheUnregisterFlagRemovesThem) {
  RemoveRegistration();
  std::wstring program = ProgramWithBlanks();
  // 1 means the registration was written.
  ASSERT_EQ(SetDefaultApplication(kProgId, L".pdf", program.c_str()), 1);
  EXPECT_EQ(ClassesValue(L".pdf"), kProgId);
  EXPECT_EQ(ClassesValue(std::wstring(kProgId) + L"\\DefaultIcon"), program);
  // Both the program path and %1 are quoted, because this program sits in a folder with blanks and
  // opened files may have blanks too.
  EXPECT_EQ(ClassesValue(std::wstring(kProgId) + L"\\Shell\\Open\\Command"), L"\"" + program + L"\" \"%1\"");
  std::vector<std::wstring> keys;
  Walk(kProgId, L"", &keys);
  // The list must match exactly, so any extra key, or an extra value in any key, fails the test.
  EXPECT_EQ(keys, (std::vector<std::wstring>{L" (0)", L"\\DefaultIcon (1)", L"\\Shell (0)", L"\\Shell\\Open (0)",
                                            L"\\Shell\\Open\\Command (1)"}));
  std::vector<std::wstring> extension;
  Walk(L".pdf", L"", &extension);
  EXPECT_EQ(extension, (std::vector<std::wstring>{L" (1)"}));

  // The program's unregister flag takes the registration away.
  PROCESS_INFORMATION pi = apptest::StartTolmark(L"/Unregister");
  ASSERT_NE(pi.hProcess, nullptr);
  ASSERT_TRUE(apptest::WaitPumping(pi.hProcess, 60000)) << "Tolmark.exe /Unregister did not end";
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_FALSE(KeyExists(kProgId));
  // The .pdf key itself may remain after unregistering; only its pointing at the ProgId must be
  // gone.
  EXPECT_NE(ClassesValue(L".pdf"), kProgId);
}

TEST(DefaultApplication, ReadsTheSystemsMajorVersion) {
  const wchar_t key[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  DWORD major = 0, size = sizeof(major);
  bool present = RegGetValueW(HKEY_LOCAL_MACHINE, key, L"CurrentMajorVersionNumber", RRF_RT_REG_DWORD, nullptr,
                              &major, &size) == ERROR_SUCCESS;
  int found = -1;
  // The expectations mirror the direct read above. With the value present, ReadRegistryDword
  // returns it and sets found to 1; otherwise it returns 0 and sets found to 0.
  EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, key, L"CurrentMajorVersionNumber", &found), present ? major : 0u);
  EXPECT_EQ(found, present ? 1 : 0);
  // For example, major 10 gives 1, while a system without the value gives 0.
  EXPECT_EQ(IsMajorVersionAbove7(), present && major >= 8 ? 1 : 0);
  // found may still be 1 from the earlier call, so these checks also show that a missing value or
  // a missing key resets it to 0.
  EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, key, L"NoSuchValue", &found), 0u);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\No\\Such\\Key", L"x", &found), 0u);
  EXPECT_EQ(found, 0);
}
