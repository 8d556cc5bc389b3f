#include "annotations/LinkLaunch.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwctype>

namespace {

void ShellOpen(const wchar_t* target, int show) { ::ShellExecuteW(nullptr, L"open", target, nullptr, nullptr, show); }

LinkShellOpenFn g_open = &ShellOpen;

bool StartsWithNoCase(const CString& text, const wchar_t* prefix) {
  int n = static_cast<int>(wcslen(prefix));
  return text.GetLength() >= n && _wcsnicmp(text.GetString(), prefix, n) == 0;
}

// Types that run code, scripts or commands, or point at something that does.
const wchar_t* const kDangerous[] = {
    L"exe", L"com", L"bat", L"cmd", L"scr", L"pif", L"cpl", L"msi", L"msp", L"mst", L"msc", L"lnk", L"url",
    L"vbs", L"vbe", L"js",  L"jse", L"wsf", L"wsh", L"wsc", L"ps1", L"psm1", L"hta", L"reg", L"inf", L"jar",
    L"dll", L"sys", L"scf", L"gadget", L"application", L"appref-ms", L"chm", L"hlp", L"ins", L"isp",
    L"library-ms", L"search-ms", L"settingcontent-ms", L"sct", L"shb", L"shs", L"vb", L"xbap", L"ocx",
};

}  // namespace

LinkAddressKind ClassifyLinkAddress(const CString& address) {
  CString a = address;
  a.Trim();
  if (StartsWithNoCase(a, L"mailto:")) return kLinkAddressMail;
  if (!StartsWithNoCase(a, L"http://") && !StartsWithNoCase(a, L"https://")) return kLinkAddressRefused;
  // Control characters and blanks have no place in an address handed to the shell.
  for (int i = 0; i < a.GetLength(); ++i) {
    wchar_t c = a[i];
    if (c <= 0x20 || c == 0x7F) return kLinkAddressRefused;
  }
  int start = StartsWithNoCase(a, L"https://") ? 8 : 7;
  return a.GetLength() > start ? kLinkAddressWeb : kLinkAddressRefused;
}

bool IsDangerousFileType(const CString& path) {
  // Trailing dots and blanks are dropped by the file system: "a.exe." opens a.exe.
  CString name = path;
  while (!name.IsEmpty() && (name[name.GetLength() - 1] == L'.' || name[name.GetLength() - 1] == L' '))
    name = name.Left(name.GetLength() - 1);
  int slash = std::max(name.ReverseFind(L'\\'), name.ReverseFind(L'/'));
  int dot = name.ReverseFind(L'.');
  if (dot < 0 || dot < slash) return false;
  CString ext = name.Mid(dot + 1);
  for (const wchar_t* d : kDangerous) {
    if (ext.CompareNoCase(d) == 0) return true;
  }
  return false;
}

bool IsOpenableLinkFile(const CString& given) {
  // Both slashes separate folders.
  CString path = given;
  for (int i = 0; i < path.GetLength(); ++i)
    if (path[i] == L'/') path.SetAt(i, L'\\');
  if (path.IsEmpty() || path.GetLength() >= MAX_PATH) return false;
  // Only "X:\..." : no UNC (\\server), device (\\?\, \\.\) or relative paths.
  if (path.GetLength() < 3 || !iswalpha(path[0]) || path[1] != L':' || path[2] != L'\\') return false;
  if (path.Find(L"\\\\") >= 0) return false;
  wchar_t root[4] = {path[0], L':', L'\\', 0};
  UINT drive = ::GetDriveTypeW(root);
  if (drive != DRIVE_FIXED && drive != DRIVE_REMOVABLE && drive != DRIVE_CDROM && drive != DRIVE_RAMDISK) return false;
  DWORD attributes = ::GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  if (IsDangerousFileType(path)) return false;
  // The type the file system reports may differ from the text (8.3 names, trailing dots): check
  // the name as the file system spells it as well.
  wchar_t full[MAX_PATH] = L"";
  if (::GetLongPathNameW(path, full, MAX_PATH) > 0 && IsDangerousFileType(CString(full))) return false;
  return true;
}

void SetLinkShellOpen(LinkShellOpenFn fn) { g_open = fn != nullptr ? fn : &ShellOpen; }

void LinkShellOpen(const wchar_t* target, int show) { g_open(target, show); }
