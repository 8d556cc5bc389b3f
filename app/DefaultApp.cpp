/*
 * Registers the program as the opener of a file extension by writing three default values under
 * HKEY_CLASSES_ROOT. SetDefaultApplication and RegisterProgId check their arguments the same way
 * before writing anything. After a registration, the shell's association cache is flushed only
 * when the system's major version, read through ReadRegistryDword, is 8 or more.
 */
#include "app/DefaultApp.h"

#include <shlobj.h>

#include <string>

namespace {

const wchar_t kVersionKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// The program path must name an existing file or folder; a null or empty ProgId or extension also
// fails the check.
bool ArgumentsUsable(const wchar_t* progId, const wchar_t* extension, const wchar_t* programPath) {
  if (progId == nullptr || *progId == 0 || extension == nullptr || *extension == 0) return false;
  return programPath != nullptr && ::GetFileAttributesW(programPath) != INVALID_FILE_ATTRIBUTES;
}

// The key's default value, the text with its terminating zero; nothing when the key cannot be
// created or opened.
void WriteDefaultValue(const std::wstring& key, const std::wstring& value) {
  HKEY handle = nullptr;
  const REGSAM kReadWrite = 0x2001F;
  // A value of five characters is written as 12 bytes: six wide characters, the zero included.
  if (::RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, kReadWrite, nullptr,
                        &handle, nullptr) != ERROR_SUCCESS) {
    return;
  }
  ::RegSetValueExW(handle, L"", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(handle);
}

}  // namespace

int SetDefaultApplication(const wchar_t* progId, const wchar_t* extension, const wchar_t* programPath) {
  if (!ArgumentsUsable(progId, extension, programPath)) return 0;
  RegisterProgId(progId, extension, programPath);
  // On major version 7 or earlier, or when the version cannot be read, the keys are written but
  // the shell is not notified.
  if (IsMajorVersionAbove7()) ::SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_FLUSH, nullptr, nullptr);
  return 1;
}

int RegisterProgId(const wchar_t* progId, const wchar_t* extension, const wchar_t* programPath) {
  if (!ArgumentsUsable(progId, extension, programPath)) return 0;
  std::wstring id(progId);
  // A program at C:\P\p.exe gives "C:\P\p.exe" "%1" with both parts quoted, so paths containing
  // spaces survive; the shell puts the opened file's path in place of %1.
  std::wstring command = L"\"" + std::wstring(programPath) + L"\" \"%1\"";
  WriteDefaultValue(extension, id);
  WriteDefaultValue(id + L"\\DefaultIcon", programPath);
  WriteDefaultValue(id + L"\\Shell\\Open\\Command", command);
  return 1;
}

int IsMajorVersionAbove7() {
  HKEY key = nullptr;
  // When the version key cannot be opened, the version counts as not above 7.
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kVersionKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  ::RegCloseKey(key);
  int found = 0;
  // A missing value also gives 0, as found stays 0.
  DWORD major = ReadRegistryDword(HKEY_LOCAL_MACHINE, kVersionKey, L"CurrentMajorVersionNumber", &found);
  return found && major >= 8 ? 1 : 0;
}

DWORD ReadRegistryDword(HKEY root, const wchar_t* subkey, const wchar_t* valueName, int* found) {
  // found is optional; when given, it is reset before any failure can return early.
  if (found) *found = 0;
  HKEY key = nullptr;
  if (::RegOpenKeyExW(root, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
  DWORD value = 0, size = sizeof(value), type = 0;
  // The buffer holds four bytes; a longer value makes the query fail, and the function then
  // returns 0 with *found left at 0.
  LONG result = ::RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  ::RegCloseKey(key);
  if (result != ERROR_SUCCESS) return 0;
  if (found) *found = 1;
  return value;
}
