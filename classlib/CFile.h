// CFile: file services of the class library; so far the status of a file by its path.
#pragma once
#include "classlib/CTime.h"

struct CFileStatus {
  CTime m_ctime;        // creation
  CTime m_mtime;        // last modification
  CTime m_atime;        // last access
  ULONGLONG m_size = 0;
  BYTE m_attribute = 0;  // the low byte of the file attributes
  wchar_t m_szFullName[MAX_PATH] = {};
};

class CFile {
 public:
  // FALSE when the path names no existing file or folder.
  static BOOL GetStatus(LPCWSTR lpszFileName, CFileStatus& rStatus);
};
