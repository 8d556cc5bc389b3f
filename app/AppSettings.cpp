/*
 * Stores integer and text settings in registry keys under Software\<registry key>\<profile name>
 * of the root key. Both names come from the running application object on first use. AppKey opens,
 * or creates, that application key once and keeps it in m_hAppKey until the destructor closes it.
 * Each public read or write opens its section below that key, makes one registry call and closes
 * the section again. Reads fall back to the caller's default and writes report false when any step
 * fails, while DeleteSection removes a section depth first through DeleteKeyTree.
 */
#include "app/AppSettings.h"

#include <vector>

#include "classlib/AfxGlobals.h"
#include "classlib/CWinApp.h"

namespace {
const REGSAM kReadWrite = 0x2001F;  // KEY_READ | KEY_WRITE
const REGSAM kAllAccess = 0xF003F;  // KEY_ALL_ACCESS
// Nesting of "DeleteSection": registry trees are shallow; the cap only stops a runaway walk.
const int kMaxSectionDepth = 64;

// Deletes name under hParent after deleting every subkey below it, depth first. Returns false,
// leaving the key in place, when the key cannot be opened, a subkey cannot be deleted or the depth
// passes 64.
bool DeleteKeyTree(HKEY hParent, LPCWSTR name, int depth) {
  if (depth > kMaxSectionDepth) return false;
  HKEY hKey = nullptr;
  if (::RegOpenKeyExW(hParent, name, 0, kReadWrite, &hKey) != ERROR_SUCCESS) return false;
  // Always enumerates index 0: each pass deletes that subkey, so the next one moves down to index
  // 0. The loop ends when enumeration fails, normally because no subkeys are left.
  for (;;) {
    wchar_t sub[512];
    DWORD n = 512;
    if (::RegEnumKeyExW(hKey, 0, sub, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (!DeleteKeyTree(hKey, sub, depth + 1)) {
      ::RegCloseKey(hKey);
      return false;
    }
  }
  ::RegCloseKey(hKey);
  // The registry deletes a key only when it has no subkeys, so an enumeration that stopped early
  // with subkeys remaining makes this return false.
  return ::RegDeleteKeyW(hParent, name) == ERROR_SUCCESS;
}
}  // namespace

CAppSettings::CAppSettings() = default;

CAppSettings::~CAppSettings() {
  if (m_hAppKey != nullptr) ::RegCloseKey(m_hAppKey);
}

HKEY CAppSettings::AppKey() {
  // Both names are read from the application object the first time either is empty. With no
  // application or an empty name the method returns null and tries again on the next call.
  if (m_strRegistryKey.IsEmpty() || m_strProfileName.IsEmpty()) {
    CWinApp* app = AfxGetApp();
    if (app != nullptr) {
      m_strRegistryKey = app->m_pszRegistryKey;
      m_strProfileName = app->m_pszProfileName;
    }
    if (m_strRegistryKey.IsEmpty() || m_strProfileName.IsEmpty()) return nullptr;
  }
  // Cached after the first successful open; a failed open leaves it null, so later calls retry the
  // whole chain.
  if (m_hAppKey != nullptr) return m_hAppKey;
  HKEY hSoftware = nullptr, hCompany = nullptr, hApp = nullptr;
  if (::RegOpenKeyExW(m_hRoot, L"Software", 0, kReadWrite, &hSoftware) == ERROR_SUCCESS &&
      ::RegCreateKeyExW(hSoftware, m_strRegistryKey, 0, nullptr, REG_OPTION_NON_VOLATILE, kReadWrite, nullptr,
                        &hCompany, nullptr) == ERROR_SUCCESS &&
      ::RegCreateKeyExW(hCompany, m_strProfileName, 0, nullptr, REG_OPTION_NON_VOLATILE, kReadWrite, nullptr,
                        &hApp, nullptr) == ERROR_SUCCESS) {
    m_hAppKey = hApp;
  }
  // The intermediate Software and company keys are needed only to reach the application key, and
  // they are closed whether or not the chain succeeded.
  if (hSoftware) ::RegCloseKey(hSoftware);
  if (hCompany) ::RegCloseKey(hCompany);
  return m_hAppKey;
}

HKEY CAppSettings::OpenSection(LPCWSTR section) {
  HKEY hApp = AppKey();
  HKEY hSection = nullptr;
  if (hApp == nullptr || ::RegOpenKeyExW(hApp, section, 0, kAllAccess, &hSection) != ERROR_SUCCESS) return nullptr;
  return hSection;
}

HKEY CAppSettings::CreateSection(LPCWSTR section) {
  HKEY hApp = AppKey();
  HKEY hSection = nullptr;
  if (hApp == nullptr || ::RegCreateKeyExW(hApp, section, 0, nullptr, REG_OPTION_NON_VOLATILE, kAllAccess, nullptr,
                                           &hSection, nullptr) != ERROR_SUCCESS) {
    return nullptr;
  }
  return hSection;
}

bool CAppSettings::WriteIntToKey(HKEY hKey, LPCWSTR valueName, int value) {
  // Stores the two's-complement bits: -1 is written as 0xFFFFFFFF, which GetInt casts back to -1.
  DWORD v = static_cast<DWORD>(value);
  return ::RegSetValueExW(hKey, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v)) == ERROR_SUCCESS;
}

bool CAppSettings::WriteBinaryToKey(HKEY hKey, LPCWSTR valueName, const BYTE* data, DWORD length) {
  return ::RegSetValueExW(hKey, valueName, 0, REG_BINARY, data, length) == ERROR_SUCCESS;
}

bool CAppSettings::WriteStringToKey(HKEY hKey, LPCWSTR valueName, LPCWSTR text) {
  // The byte count includes the terminating zero: "abc" gives (3 + 1) * 2 = 8 bytes.
  DWORD bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
  return ::RegSetValueExW(hKey, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) == ERROR_SUCCESS;
}

CString CAppSettings::GetValueNameAt(HKEY hKey, DWORD index) {
  if (hKey == nullptr) return CString();
  wchar_t name[16384];
  DWORD n = 16384;
  // On success n holds the name's length without its zero. An index past the last value, or any
  // error, gives an empty string.
  if (::RegEnumValueW(hKey, index, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return CString();
  return CString(name, static_cast<int>(n));
}

int CAppSettings::GetInt(LPCWSTR section, LPCWSTR valueName, int defaultValue) {
  HKEY hSection = OpenSection(section);
  if (hSection == nullptr) return defaultValue;
  DWORD value = 0, size = sizeof(value);
  LONG r = ::RegQueryValueExW(hSection, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  ::RegCloseKey(hSection);
  // Any four bytes read as the integer, whatever the value's type; shorter values give the default
  // rather than bytes that were never written.
  return (r == ERROR_SUCCESS && size == sizeof(value)) ? static_cast<int>(value) : defaultValue;
}

CString CAppSettings::GetString(LPCWSTR section, LPCWSTR valueName, LPCWSTR defaultValue) {
  CString result(defaultValue);
  HKEY hSection = OpenSection(section);
  if (hSection == nullptr) return result;
  DWORD size = 0;
  // This first call only asks for the stored size in bytes, and the buffer is sized from it.
  if (::RegQueryValueExW(hSection, valueName, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    // A spare zero after the stored bytes: a value need not end in a zero character.
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 2, 0);
    DWORD got = size;
    // The read is accepted only if it fits within the first size, which keeps at least two zero
    // characters after the data. For example, 6 stored bytes give a 5-character buffer of which 3
    // are filled.
    if (::RegQueryValueExW(hSection, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(buf.data()), &got) ==
            ERROR_SUCCESS &&
        got <= size) {
      result = buf.data();  // ends at the first zero character
    }
  }
  ::RegCloseKey(hSection);
  return result;
}

bool CAppSettings::WriteInt(LPCWSTR section, LPCWSTR valueName, int value) {
  HKEY hSection = CreateSection(section);
  if (hSection == nullptr) return false;
  bool ok = WriteIntToKey(hSection, valueName, value);
  ::RegCloseKey(hSection);
  return ok;
}

bool CAppSettings::WriteString(LPCWSTR section, LPCWSTR valueName, LPCWSTR text) {
  HKEY hSection = CreateSection(section);
  if (hSection == nullptr) return false;
  // Even a deletion goes through CreateSection, so the section key is created if it is absent.
  // Deleting a value that does not exist returns false.
  bool ok = text != nullptr ? WriteStringToKey(hSection, valueName, text)
                            : ::RegDeleteValueW(hSection, valueName) == ERROR_SUCCESS;
  ::RegCloseKey(hSection);
  return ok;
}

int CAppSettings::CountSubkeys(LPCWSTR section) {
  HKEY hSection = OpenSection(section);
  if (hSection == nullptr) return 0;
  int count = 0;
  // Counts by enumerating indices 0, 1, 2 and so on until the call fails, so the first failing
  // index is the count.
  for (;;) {
    wchar_t name[512];
    DWORD n = 512;
    if (::RegEnumKeyExW(hSection, static_cast<DWORD>(count), name, &n, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    ++count;
  }
  ::RegCloseKey(hSection);
  return count;
}

void CAppSettings::DeleteSection(LPCWSTR section) {
  HKEY hApp = AppKey();
  // The walk's result is dropped; subkeys removed before a failure stay removed, and the rest
  // remain.
  if (hApp != nullptr) DeleteKeyTree(hApp, section, 0);
}
