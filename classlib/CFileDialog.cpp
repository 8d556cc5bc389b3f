/*
 * Wraps the Open and Save common dialogs around an OPENFILENAMEW that the constructor partly fills
 * and DoModal completes with owner, filter, default extension and result buffer. The chosen names
 * are read back from that buffer through GetStartPosition and GetNextPathName, which turn a
 * multiple choice into one full path per name.
 */
#include "classlib/CFileDialog.h"

#include "classlib/AfxGlobals.h"

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt, LPCWSTR lpszFileName, DWORD dwFlags,
                         LPCWSTR lpszFilter, CWnd* pParentWnd, DWORD, BOOL)
    : m_ofn(), m_bOpenFileDialog(bOpenFileDialog), m_buffer(MAX_PATH, L'\0') {
  m_pParentWnd = pParentWnd;
  m_ofn.lStructSize = sizeof(m_ofn);
  m_ofn.Flags = dwFlags | OFN_EXPLORER;
  if (lpszDefExt != nullptr) m_strDefExt = lpszDefExt;
  // The initial name is cut to fit the buffer, at most MAX_PATH - 1 characters.
  if (lpszFileName != nullptr) lstrcpynW(m_buffer.data(), lpszFileName, static_cast<int>(m_buffer.size()));
  if (lpszFilter != nullptr) {
    m_strFilter = lpszFilter;
    // A filter such as "Text|*.txt||" becomes zero-separated, as the dialog expects.
    m_strFilter.Replace(L'|', L'\0');
  }
}

CFileDialog::~CFileDialog() = default;

// Sizes below 1 are ignored. The current text is kept, cut to fit; the call must come before
// DoModal to take effect.
void CFileDialog::SetResultBufferSize(int nChars) {
  if (nChars < 1) return;
  std::vector<wchar_t> b(static_cast<size_t>(nChars), L'\0');
  lstrcpynW(b.data(), m_buffer.data(), nChars);
  m_buffer.swap(b);
}

INT_PTR CFileDialog::DoModal() {
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  // Without a parent window, the main window owns the dialog.
  if (owner == nullptr && AfxGetMainWnd() != nullptr) owner = AfxGetMainWnd()->m_hWnd;
  m_ofn.hwndOwner = owner;
  m_ofn.lpstrFilter = m_strFilter.IsEmpty() ? nullptr : m_strFilter.GetString();
  m_ofn.lpstrDefExt = m_strDefExt.IsEmpty() ? nullptr : m_strDefExt.GetString();
  // The pointers are set here because SetResultBufferSize may have replaced the buffer.
  m_ofn.lpstrFile = m_buffer.data();
  m_ofn.nMaxFile = static_cast<DWORD>(m_buffer.size());
  BOOL ok = m_bOpenFileDialog ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
  AfxRestoreActivation(owner);
  return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const {
  POSITION pos = GetStartPosition();
  return pos ? GetNextPathName(pos) : CString();
}

// A multiple choice is the folder, a zero, then each name with its zero, and a final zero; a single
// choice is the whole path. A position is the offset of the next name plus one.
POSITION CFileDialog::GetStartPosition() const {
  // Null when nothing was chosen.
  if (m_buffer.empty() || m_buffer[0] == L'\0') return nullptr;
  return reinterpret_cast<POSITION>(static_cast<INT_PTR>(1));
}

CString CFileDialog::GetNextPathName(POSITION& pos) const {
  size_t at = static_cast<size_t>(reinterpret_cast<INT_PTR>(pos)) - 1;
  const wchar_t* base = m_buffer.data();
  size_t folderLen = wcsnlen(base, m_buffer.size());
  // A multiple choice needs the flag and a second string after the first zero.
  bool multiple = (m_ofn.Flags & OFN_ALLOWMULTISELECT) && folderLen + 1 < m_buffer.size() && base[folderLen + 1] != 0;
  if (!multiple) {
    pos = nullptr;
    return CString(base, static_cast<int>(folderLen));
  }
  // Example: "C:\Docs\0a.txt\0b.txt\0\0" has folderLen 7 and its first name at 8, giving
  // "C:\Docs\a.txt"; next is 14, so pos is 15. The following call reads "b.txt", finds a zero at
  // 20, and sets pos to null.
  if (at == 0) at = folderLen + 1;  // the first name follows the folder
  size_t len = wcsnlen(base + at, m_buffer.size() - at);
  CString path(base, static_cast<int>(folderLen));
  // No backslash is added when the folder already ends in one, as a drive root does.
  if (!path.IsEmpty() && path[path.GetLength() - 1] != L'\\') path += L'\\';
  path += CString(base + at, static_cast<int>(len));
  size_t next = at + len + 1;
  pos = (next < m_buffer.size() && base[next] != 0) ? reinterpret_cast<POSITION>(static_cast<INT_PTR>(next + 1)) : nullptr;
  return path;
}
