// The application's registry profile: HKEY_CURRENT_USER\Software\<registry key>\<profile name>,
// one key per section. Without a registry key nothing is read or written.
#include <algorithm>
#include <cwchar>
#include <vector>

#include "classlib/CWinApp.h"

// The registry key and the profile name must both be non-empty; otherwise this returns null, every
// profile read falls back to its default and every write fails. Software is opened, the company
// and application keys are created when missing, and only the innermost handle is returned, which
// the caller must close. A failure at any step leaves hApp null.
HKEY CWinApp::GetAppRegistryKey() {
  if (m_pszRegistryKey == nullptr || *m_pszRegistryKey == 0 || m_pszProfileName == nullptr ||
      *m_pszProfileName == 0) {
    return nullptr;
  }
  HKEY hSoftware = nullptr, hCompany = nullptr, hApp = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_WRITE | KEY_READ, &hSoftware) == ERROR_SUCCESS) {
    DWORD dw;
    if (::RegCreateKeyExW(hSoftware, m_pszRegistryKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ,
                          nullptr, &hCompany, &dw) == ERROR_SUCCESS) {
      ::RegCreateKeyExW(hCompany, m_pszProfileName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ,
                        nullptr, &hApp, &dw);
    }
  }
  if (hSoftware) ::RegCloseKey(hSoftware);
  if (hCompany) ::RegCloseKey(hCompany);
  return hApp;
}

// The section key is created when missing, so even a read leaves an empty section behind. The
// application key is closed here, and the returned section handle belongs to the caller.
HKEY CWinApp::GetSectionKey(LPCWSTR lpszSection) {
  HKEY hApp = GetAppRegistryKey();
  if (hApp == nullptr) return nullptr;
  HKEY hSection = nullptr;
  DWORD dw;
  ::RegCreateKeyExW(hApp, lpszSection, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ, nullptr,
                    &hSection, &dw);
  ::RegCloseKey(hApp);
  return hSection;
}

UINT CWinApp::GetProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nDefault) {
  HKEY hSection = GetSectionKey(lpszSection);
  if (hSection == nullptr) return static_cast<UINT>(nDefault);
  DWORD value = 0, type = 0, size = sizeof(value);
  LONG r = ::RegQueryValueExW(hSection, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
  ::RegCloseKey(hSection);
  // Only a four-byte REG_DWORD counts; a string or a value of another size gives nDefault. The
  // stored DWORD comes back as a UINT, so a written -1 reads back as 0xFFFFFFFF.
  if (r != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value)) return static_cast<UINT>(nDefault);
  return value;
}

CString CWinApp::GetProfileString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszDefault) {
  CString result(lpszDefault);
  HKEY hSection = GetSectionKey(lpszSection);
  if (hSection == nullptr) return result;
  DWORD type = 0, size = 0;
  // The first query only learns the size. A missing value, or one of a type other than REG_SZ,
  // leaves the default in result.
  if (::RegQueryValueExW(hSection, lpszEntry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
    // One spare character: stored texts need not end in a zero.
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 1, 0);
    DWORD got = size;
    if (::RegQueryValueExW(hSection, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &got) ==
        ERROR_SUCCESS) {
      // got can be smaller than size if the value shrank between the two queries, so the index is
      // clamped to the last slot and the zero always fits. For example, 10 stored bytes give a
      // 6-character buffer and a zero at index 5. A value that grew makes the second query fail
      // and keeps the default.
      buf[std::min<size_t>(got / sizeof(wchar_t), buf.size() - 1)] = 0;
      result = buf.data();
    }
  }
  ::RegCloseKey(hSection);
  return result;
}

BOOL CWinApp::WriteProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nValue) {
  HKEY hSection = GetSectionKey(lpszSection);
  if (hSection == nullptr) return FALSE;
  DWORD value = static_cast<DWORD>(nValue);
  LONG r = ::RegSetValueExW(hSection, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  ::RegCloseKey(hSection);
  return r == ERROR_SUCCESS;
}

BOOL CWinApp::WriteProfileString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszValue) {
  if (lpszEntry == nullptr) {
    HKEY hApp = GetAppRegistryKey();
    if (hApp == nullptr) return FALSE;
    // A null entry deletes the whole section along with its subkeys; a section that is already
    // missing counts as success.
    LONG r = ::RegDeleteTreeW(hApp, lpszSection);
    ::RegCloseKey(hApp);
    return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
  }
  HKEY hSection = GetSectionKey(lpszSection);
  if (hSection == nullptr) return FALSE;
  LONG r;
  if (lpszValue == nullptr) {
    r = ::RegDeleteValueW(hSection, lpszEntry);
  } else {
    // The size includes the terminating zero, so "ab" is stored as 6 bytes.
    r = ::RegSetValueExW(hSection, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue),
                         static_cast<DWORD>((wcslen(lpszValue) + 1) * sizeof(wchar_t)));
  }
  ::RegCloseKey(hSection);
  return r == ERROR_SUCCESS;
}

BOOL CWinApp::GetProfileBinary(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPBYTE* ppData, UINT* pBytes) {
  *ppData = nullptr;
  *pBytes = 0;
  HKEY hSection = GetSectionKey(lpszSection);
  if (hSection == nullptr) return FALSE;
  DWORD type = 0, size = 0;
  BOOL ok = FALSE;
  // A zero-length binary value is reported as failure. On success the new[] buffer belongs to the
  // caller; on any failure *ppData is null and *pBytes is 0.
  if (::RegQueryValueExW(hSection, lpszEntry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      type == REG_BINARY && size > 0) {
    *ppData = new BYTE[size];
    if (::RegQueryValueExW(hSection, lpszEntry, nullptr, &type, *ppData, &size) == ERROR_SUCCESS) {
      *pBytes = size;
      ok = TRUE;
    } else {
      delete[] *ppData;
      *ppData = nullptr;
    }
  }
  ::RegCloseKey(hSection);
  return ok;
}

BOOL CWinApp::WriteProfileBinary(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPBYTE pData, UINT nBytes) {
  HKEY hSection = GetSectionKey(lpszSection);
  if (hSection == nullptr) return FALSE;
  LONG r = ::RegSetValueExW(hSection, lpszEntry, 0, REG_BINARY, pData, nBytes);
  ::RegCloseKey(hSection);
  return r == ERROR_SUCCESS;
}
