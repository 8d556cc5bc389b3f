/*
 * Keeps named presets as XML files in a per-dialog folder under the user's application data. Each
 * saved entry of the preset list owns a heap CString path through its item data. FreePresetList
 * must therefore run while the list exists, and BeginSavePreset and DeleteSelectedPreset replace
 * or free that text. Saving takes two calls: BeginSavePreset settles the name and creates the
 * empty file, then WritePresetFile writes the element. Loading is ReadSelectedPreset followed by
 * the Preset* attribute readers. Secrets are protected with the Windows data protection API and
 * stored as tagged base64.
 */
#include "pages/PageDesignPresets.h"

#include <windows.h>
#include <shlobj.h>
#include <wincrypt.h>

#include <cmath>
#include <vector>

#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CComboBox.h"
#include "classlib/CWnd.h"
#include "pages/SaveArtSettingDlg.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

namespace {

// Preset files larger than this are not read.
const DWORD kMaxPresetBytes = 1u << 20;
// Prefix of every value written by ProtectForPreset; UnprotectFromPreset refuses any text without
// it.
const wchar_t kProtectedTag[] = L"dpapi:";

// Yes/No question box over the owner window, or over no window when pOwner is null.
int AskQuestion(CWnd* pOwner, const CString& text) {
  HWND owner = pOwner ? pOwner->m_hWnd : nullptr;
  return AfxShowMessageBox(owner, text, GetLangString("Quandor", IDR_MAINFRAME), MB_YESNO | MB_ICONQUESTION);
}

}  // namespace

CString PresetFolder(LPCWSTR word) {
  wchar_t appData[MAX_PATH] = {};
  // The application data folder is created if missing. The preset subfolder is made only by
  // BeginSavePreset.
  if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, appData)) ||
      appData[0] == 0)
    return CString();
  CString folder;
  folder.Format(L"%s\\%s", appData, (CString(L"Quandor\\PageDesign\\") + word).GetString());
  return folder;
}

void FillPresetList(CComboBox* pList, CWnd* pDeleteButton, LPCWSTR word) {
  // Entry 0 never gets a path; every function here treats index 0 as "no preset".
  pList->AddString(GetLangString("Quandor", IDS_NONE_SPECIFIED));
  CString folder = PresetFolder(word);
  if (!folder.IsEmpty()) {
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW(folder + L"\\*.xml", &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        CString name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        CString path = folder + L"\\" + name;
        // The name is shown without its last extension, so "Letter.xml" becomes "Letter". A name
        // whose only dot comes first keeps its full text.
        int dot = name.ReverseFind(L'.');
        int index = pList->AddString(dot > 0 ? name.Left(dot) : name);
        pList->SetItemData(index, reinterpret_cast<DWORD_PTR>(new CString(path)));
      } while (::FindNextFileW(search, &found));
      ::FindClose(search);
    }
  }
  pList->SetCurSel(0);
  if (pDeleteButton) pDeleteButton->EnableWindow(FALSE);
}

// Deletes each entry's path text and zeroes its data, so calling twice frees nothing twice.
void FreePresetList(CComboBox* pList) {
  if (pList == nullptr || pList->m_hWnd == nullptr) return;
  for (int i = 0; i < pList->GetCount(); ++i) {
    delete reinterpret_cast<CString*>(pList->GetItemData(i));
    pList->SetItemData(i, 0);
  }
}

const CString* PresetPathOf(CComboBox* pList, int index) {
  if (index <= 0 || index >= pList->GetCount()) return nullptr;
  DWORD_PTR data = pList->GetItemData(index);
  // Zero marks an entry added by BeginSavePreset whose file was never created.
  return data == 0 || data == static_cast<DWORD_PTR>(CB_ERR) ? nullptr : reinterpret_cast<const CString*>(data);
}

CString BeginSavePreset(CWnd* pOwner, CComboBox* pList, CWnd* pDeleteButton, LPCWSTR word) {
  CSaveArtSettingDlg ask(pOwner);
  if (ask.DoModal() != IDOK) return CString();
  CString name = ask.m_strName.Left(260);
  if (name.IsEmpty()) return CString();
  int index = -1;
  // Names are matched ignoring case, so "letter" replaces "Letter" once the user confirms.
  for (int i = 0; i < pList->GetCount(); ++i) {
    CString text;
    pList->GetLBText(i, text);
    if (text.CompareNoCase(name) == 0) {
      index = i;
      break;
    }
  }
  if (index < 0) {
    index = pList->AddString(name);
    // A new entry has no path until its file exists, so PresetPathOf gives null for it until then.
    pList->SetItemData(index, 0);
  } else if (AskQuestion(pOwner, GetLangString("Quandor", IDS_PRESET_EXISTS)) != IDYES) {
    return CString();
  }
  // The entry is selected and Delete enabled before the folder and file steps, which can still
  // stop saving.
  pList->SetCurSel(index);
  if (pDeleteButton) pDeleteButton->EnableWindow(TRUE);
  CString folder = PresetFolder(word);
  if (folder.IsEmpty()) return CString();
  int made = ::SHCreateDirectoryExW(nullptr, folder, nullptr);
  if (made != ERROR_SUCCESS && made != ERROR_FILE_EXISTS && made != ERROR_ALREADY_EXISTS) return CString();
  CString path = folder + L"\\" + name + L".xml";
  // Creating or truncating the file here makes an unwritable place stop saving before the caller
  // builds its element.
  HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return CString();
  ::CloseHandle(file);
  // For a new entry the old data is 0, and deleting it does nothing.
  delete reinterpret_cast<CString*>(pList->GetItemData(index));
  pList->SetItemData(index, reinterpret_cast<DWORD_PTR>(new CString(path)));
  return path;
}

bool WritePresetFile(const CString& path, IQndCore_XmlElement* element) {
  if (element == nullptr) return false;
  // The first call, with no buffer, reports the size needed; the second call fills the buffer.
  int size = element->OutputToBuffer(nullptr, -1);
  if (size <= 0) return false;
  std::vector<char> buffer(static_cast<size_t>(size), 0);
  element->OutputToBuffer(buffer.data(), size);
  HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = ::WriteFile(file, buffer.data(), static_cast<DWORD>(size), &written, nullptr);
  ::CloseHandle(file);
  // True only when every byte was written.
  return ok && written == static_cast<DWORD>(size);
}

void DeleteSelectedPreset(CWnd* pOwner, CComboBox* pList, CWnd* pDeleteButton) {
  int index = pList->GetCurSel();
  if (index <= 0) return;
  CString name, text;
  pList->GetLBText(index, name);
  text.Format(GetLangString("Quandor", IDS_DELETE_PRESET), name.GetString());
  if (AskQuestion(pOwner, text) != IDYES) return;
  if (const CString* path = PresetPathOf(pList, index)) ::DeleteFileW(*path);
  // The path text is freed before DeleteString drops the entry that holds it.
  delete reinterpret_cast<CString*>(pList->GetItemData(index));
  pList->DeleteString(static_cast<UINT>(index));
  pList->SetCurSel(0);
  if (pDeleteButton) pDeleteButton->EnableWindow(FALSE);
}

IQndCore_XmlElement* ReadSelectedPreset(CComboBox* pList, CWnd* pDeleteButton) {
  int index = pList->GetCurSel();
  if (index <= 0) {
    if (pDeleteButton) pDeleteButton->EnableWindow(FALSE);
    return nullptr;
  }
  if (pDeleteButton) pDeleteButton->EnableWindow(TRUE);
  const CString* path = PresetPathOf(pList, index);
  if (path == nullptr) return nullptr;
  HANDLE file = ::CreateFileW(*path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  DWORD size = ::GetFileSize(file, nullptr);
  std::vector<char> buffer;
  DWORD read = 0;
  // Files that are empty, larger than 1 MiB (1,048,576 bytes) or of unknown size are not parsed.
  bool ok = size != INVALID_FILE_SIZE && size > 0 && size <= kMaxPresetBytes;
  if (ok) {
    buffer.assign(size, 0);
    ok = ::ReadFile(file, buffer.data(), size, &read, nullptr) && read == size;
  }
  ::CloseHandle(file);
  return ok ? DERIR_ParseXmlFromBuf(buffer.data(), static_cast<int>(size)) : nullptr;
}

CString ProtectForPreset(const CStringA& secret) {
  if (secret.IsEmpty()) return CString();
  DATA_BLOB in = {static_cast<DWORD>(secret.GetLength()),
                  reinterpret_cast<BYTE*>(const_cast<char*>(secret.GetString()))};
  DATA_BLOB out = {};
  // Protected for the current user with no prompt. On failure an empty text is returned.
  if (!::CryptProtectData(&in, L"Quandor page design", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return CString();
  DWORD chars = 0;
  CString text;
  // The first call gets the character count and the second encodes. Base64 without line breaks
  // keeps the value on one attribute.
  if (::CryptBinaryToStringW(out.pbData, out.cbData, CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF, nullptr, &chars)) {
    std::vector<wchar_t> buffer(chars + 1, 0);
    if (::CryptBinaryToStringW(out.pbData, out.cbData, CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF, buffer.data(), &chars))
      text = CString(kProtectedTag) + buffer.data();
  }
  ::SecureZeroMemory(out.pbData, out.cbData);
  ::LocalFree(out.pbData);
  // The protected bytes were zeroed and freed with LocalFree whether or not encoding succeeded.
  return text;
}

CStringA UnprotectFromPreset(const CString& stored) {
  CString tag(kProtectedTag);
  if (stored.Left(tag.GetLength()) != tag) return CStringA();
  CString base64 = stored.Mid(tag.GetLength());
  DWORD bytes = 0;
  // Decoded sizes of 0 or above 65536 bytes are refused before anything is allocated.
  if (!::CryptStringToBinaryW(base64, base64.GetLength(), CRYPT_STRING_BASE64, nullptr, &bytes, nullptr, nullptr) ||
      bytes == 0 || bytes > 65536)
    return CStringA();
  std::vector<BYTE> blob(bytes);
  if (!::CryptStringToBinaryW(base64, base64.GetLength(), CRYPT_STRING_BASE64, blob.data(), &bytes, nullptr, nullptr))
    return CStringA();
  DATA_BLOB in = {bytes, blob.data()};
  DATA_BLOB out = {};
  if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return CStringA();
  // Copied with its length, so zero bytes inside the secret survive. The system's copy is then
  // zeroed and freed.
  CStringA secret(reinterpret_cast<const char*>(out.pbData), static_cast<int>(out.cbData));
  ::SecureZeroMemory(out.pbData, out.cbData);
  ::LocalFree(out.pbData);
  return secret;
}

CString PresetText(IQndCore_XmlElement* e, const char* name) {
  int size = e->GetAttrString(name, nullptr, 0);
  // Sizes of 0 or above 32768 characters give an empty text.
  if (size <= 0 || size > 32768) return CString();
  std::vector<wchar_t> buffer(static_cast<size_t>(size), 0);
  e->GetAttrString(name, buffer.data(), size);
  return CString(buffer.data());
}

int PresetInt(IQndCore_XmlElement* e, const char* name, int fallback) {
  int v = fallback;
  // v starts as the fallback, so the fallback is returned whenever the call leaves v unset.
  e->GetAttrInt(name, &v);
  return v;
}

float PresetFloat(IQndCore_XmlElement* e, const char* name, float fallback) {
  float v = fallback;
  // Missing, NaN, infinite or beyond ±1e6 values give the fallback: 2e6 does, 1000 does not.
  if (!e->GetAttrFloat(name, &v) || !std::isfinite(v) || std::fabs(v) > 1e6f) return fallback;
  return v;
}

int PresetFlag(IQndCore_XmlElement* e, const char* name, int fallback) {
  // Read as a float and truncated, so "1" and "1.0" give 1 and "0.9" gives 0.
  return static_cast<int>(PresetFloat(e, name, static_cast<float>(fallback)));
}
