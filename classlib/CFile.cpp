/*
 * Fills a CFileStatus from a path's attribute data: full path, the three file times, the 64-bit
 * size and the low byte of the attributes.
 */
#include "classlib/CFile.h"

BOOL CFile::GetStatus(LPCWSTR lpszFileName, CFileStatus& rStatus) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (lpszFileName == nullptr || !::GetFileAttributesExW(lpszFileName, GetFileExInfoStandard, &data)) return FALSE;
  // A full path that does not fit leaves the name empty.
  if (::GetFullPathNameW(lpszFileName, MAX_PATH, rStatus.m_szFullName, nullptr) >= MAX_PATH) {
    rStatus.m_szFullName[0] = 0;
  }
  rStatus.m_ctime = CTime(data.ftCreationTime);
  rStatus.m_mtime = CTime(data.ftLastWriteTime);
  rStatus.m_atime = CTime(data.ftLastAccessTime);
  // Example: high 1 and low 0 give 4294967296.
  rStatus.m_size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  rStatus.m_attribute = static_cast<BYTE>(data.dwFileAttributes);
  return TRUE;
}
