// The recent-file list of the application: full paths, most recent first, kept in the profile
// section given (values "File1", "File2", ...).
#pragma once
#include "classlib/CArray.h"

class CRecentFileList {
 public:
  CRecentFileList(UINT nStart, LPCWSTR lpszSection, LPCWSTR lpszEntryFormat, int nSize);
  virtual ~CRecentFileList();

  int GetSize() const { return m_arrNames.GetSize(); }
  int GetMaxSize() const { return m_nSize; }
  const CString& operator[](int nIndex) const { return m_arrNames[nIndex]; }

  // Puts the path first; an equal path (ignoring case) already listed moves up.
  virtual void Add(LPCWSTR lpszPathName);
  virtual void Remove(int nIndex);
  virtual void ReadList();
  virtual void WriteList();

 private:
  CStringArray m_arrNames;
  CString m_strSectionName;
  CString m_strEntryFormat;
  int m_nSize;
  UINT m_nStart;
};
