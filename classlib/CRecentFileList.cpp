/*
 * Keeps recent file paths in m_arrNames, newest first and never more than m_nSize, and reads and
 * writes them through the application's profile. Each path is one value in the section, named by
 * the entry format with numbers starting at 1.
 */
#include "classlib/CRecentFileList.h"

#include "classlib/AfxGlobals.h"
#include "classlib/CWinApp.h"

CRecentFileList::CRecentFileList(UINT nStart, LPCWSTR lpszSection, LPCWSTR lpszEntryFormat, int nSize)
    : m_strSectionName(lpszSection), m_strEntryFormat(lpszEntryFormat), m_nSize(nSize), m_nStart(nStart) {}

CRecentFileList::~CRecentFileList() = default;

void CRecentFileList::Add(LPCWSTR lpszPathName) {
  // Null or empty names are ignored.
  if (lpszPathName == nullptr || *lpszPathName == 0) return;
  wchar_t full[MAX_PATH];
  CString path = lpszPathName;
  DWORD n = ::GetFullPathNameW(lpszPathName, MAX_PATH, full, nullptr);
  // The full path is used when it fits in MAX_PATH; otherwise the name is kept as given.
  if (n > 0 && n < MAX_PATH) path = full;
  for (int i = 0; i < m_arrNames.GetSize(); ++i) {
    if (m_arrNames[i].CompareNoCase(path) == 0) {
      m_arrNames.RemoveAt(i);
      break;
    }
  }
  m_arrNames.InsertAt(0, path);
  // After the insert, the oldest names beyond m_nSize are dropped.
  if (m_arrNames.GetSize() > m_nSize) m_arrNames.SetSize(m_nSize);
}

void CRecentFileList::Remove(int nIndex) {
  if (nIndex >= 0 && nIndex < m_arrNames.GetSize()) m_arrNames.RemoveAt(nIndex);
}

void CRecentFileList::ReadList() {
  CWinApp* pApp = AfxGetApp();
  m_arrNames.RemoveAll();
  if (pApp == nullptr) return;
  for (int i = 0; i < m_nSize; ++i) {
    CString entry;
    entry.Format(m_strEntryFormat, i + 1);
    CString name = pApp->GetProfileString(m_strSectionName, entry);
    // Empty or missing values are skipped, so gaps in the profile close up and later names move
    // forward.
    if (!name.IsEmpty()) m_arrNames.Add(name);
  }
}

void CRecentFileList::WriteList() {
  CWinApp* pApp = AfxGetApp();
  if (pApp == nullptr || pApp->m_pszRegistryKey == nullptr) return;
  // Nothing is written without a registry key. Deleting the whole section first removes old
  // entries beyond the current count.
  pApp->WriteProfileString(m_strSectionName, nullptr, nullptr);
  for (int i = 0; i < m_arrNames.GetSize(); ++i) {
    CString entry;
    entry.Format(m_strEntryFormat, i + 1);
    pApp->WriteProfileString(m_strSectionName, entry, m_arrNames[i]);
  }
}
