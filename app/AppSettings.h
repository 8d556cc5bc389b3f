// The program's settings: integers and texts by section and value name, in the current user's
// registry under HKEY_CURRENT_USER\Software\<registry key>\<profile name>\<section> of the running
// application. A value object: construct one, make the calls, let it go; nothing is cached between
// objects. Any thread may use its own object. Failures are silent: reads give their default,
// writes return false.
#pragma once
#include "classlib/CString.h"

class CAppSettings {
 public:
  CAppSettings();
  virtual ~CAppSettings();

  virtual bool WriteIntToKey(HKEY hKey, LPCWSTR valueName, int value);
  virtual bool WriteBinaryToKey(HKEY hKey, LPCWSTR valueName, const BYTE* data, DWORD length);
  virtual bool WriteStringToKey(HKEY hKey, LPCWSTR valueName, LPCWSTR text);
  virtual CString GetValueNameAt(HKEY hKey, DWORD index);

  int GetInt(LPCWSTR section, LPCWSTR valueName, int defaultValue);
  CString GetString(LPCWSTR section, LPCWSTR valueName, LPCWSTR defaultValue);
  bool WriteInt(LPCWSTR section, LPCWSTR valueName, int value);
  // A null text deletes the value.
  bool WriteString(LPCWSTR section, LPCWSTR valueName, LPCWSTR text);
  int CountSubkeys(LPCWSTR section);
  // Removes the section with everything below it; stops (leaving the section) when a subkey
  // cannot be deleted.
  void DeleteSection(LPCWSTR section);

 private:
  HKEY AppKey();  // the application key, opened on first need; null when unavailable
  HKEY OpenSection(LPCWSTR section);   // for reading (all access); caller closes
  HKEY CreateSection(LPCWSTR section);  // for writing; caller closes

  HKEY m_hRoot = HKEY_CURRENT_USER;
  HKEY m_hAppKey = nullptr;
  CString m_strRegistryKey;
  CString m_strProfileName;

  CAppSettings(const CAppSettings&) = delete;
  CAppSettings& operator=(const CAppSettings&) = delete;
};
