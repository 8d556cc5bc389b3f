/*
 * Finds and loads Simple MAPI libraries for the mail clients registered in the registry, and asks
 * Windows Installer for Outlook's install path, version and bitness. It keeps one process-wide
 * library (g_module) through which mail is sent. MapiAcquireModule installs a library on first
 * need, and ActivateMailClient swaps in a named client. MapiInstallModule bumps g_generation on
 * every change, so that SendEntry looks the send functions up again rather than reusing an address
 * from an earlier library. The search order is reset with SetDllDirectoryW(nullptr) before loads,
 * and modules loaded only to be inspected are freed again.
 */
#include "services/MapiLoader.h"

#include <cstring>
#include <cwchar>

namespace {

const wchar_t kMailKey[] = L"SOFTWARE\\Clients\\Mail";

// Outlook's Windows Installer component categories, oldest first.
const wchar_t* const kOutlookComponents[] = {
    L"{E83B4360-C208-4325-9504-0D23003A74A5}", L"{1E77DE88-BCAB-4C37-B9E5-073AF52DFD7A}",
    L"{24AAE126-0911-478F-A019-07B875EB9996}", L"{BC174BAD-2F53-4855-A1D5-0D575C19B1EA}",
    L"{BC174BAD-2F53-4855-A1D5-1D575C19B1EA}", nullptr};

// The library in use and the generation that invalidates the cached send functions.
HMODULE volatile g_module = nullptr;
// Starts at 1 while a CachedEntry starts at 0, so the first SendEntry call for each function
// always looks it up.
volatile LONG g_generation = 1;

// A send function's address, together with the g_generation it was looked up under.
struct CachedEntry {
  FARPROC address = nullptr;
  LONG generation = 0;
};
CachedEntry g_sendAnsi, g_sendWide;

// A text value of a registry key, at most maxChars characters, as a whole number of characters
// with a terminating zero; empty when missing or not text.
CString ReadText(HKEY key, const wchar_t* value, DWORD maxChars = 260) {
  // The extra element holds the terminator. Since bytes allows maxChars characters, bytes /
  // sizeof(wchar_t) indexes at most buffer[maxChars]. Example: with maxChars 260 the call may
  // return up to 520 bytes, which puts the terminator at index 260 at most.
  std::vector<wchar_t> buffer(maxChars + 1, 0);
  DWORD type = 0, bytes = maxChars * sizeof(wchar_t);
  if (::RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) != ERROR_SUCCESS)
    return CString();
  if (type != REG_SZ && type != REG_EXPAND_SZ) return CString();
  buffer[bytes / sizeof(wchar_t)] = 0;
  return CString(buffer.data());
}

CStringA ReadTextA(HKEY key, const char* value) {
  // Same scheme counted in bytes: 261 chars for 260 readable bytes, so index 260 stays free for
  // the zero.
  char buffer[261] = {};
  DWORD type = 0, bytes = 260;
  if (::RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) != ERROR_SUCCESS)
    return CStringA();
  if (type != REG_SZ && type != REG_EXPAND_SZ) return CStringA();
  buffer[bytes < 260 ? bytes : 260] = 0;
  return CStringA(buffer);
}

CString ReadDefault(HKEY root) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(root, kMailKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return CString();
  CString name = ReadText(key, nullptr);
  ::RegCloseKey(key);
  return name;
}

// A null argument restores the standard DLL search order, undoing any folder set elsewhere in the
// process.
void RestoreSearchOrder() { ::SetDllDirectoryW(nullptr); }

HMODULE LoadFromSystemFolder(const wchar_t* file) {
  wchar_t folder[MAX_PATH] = {};
  UINT n = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  wchar_t path[MAX_PATH] = {};
  // _snwprintf returns a negative count when the path does not fit, and then nothing is loaded.
  if (_snwprintf(path, MAX_PATH, L"%s\\%s", folder, file) < 0) return nullptr;
  path[MAX_PATH - 1] = 0;
  RestoreSearchOrder();
  return ::LoadLibraryW(path);
}

// Takes over the module reference and frees it whatever the answer, so callers learn only whether
// MAPISendMailW is exported.
bool ExportsSendMailW(HMODULE module) {
  if (module == nullptr) return false;
  bool found = ::GetProcAddress(module, "MAPISendMailW") != nullptr;
  ::FreeLibrary(module);
  return found;
}

// Windows Installer's functions, from the system's msi.dll, loaded when Outlook is asked about.
typedef UINT(WINAPI* ProvideQualifiedComponentProc)(LPCWSTR, LPCWSTR, DWORD, LPWSTR, DWORD*);
typedef UINT(WINAPI* GetFileVersionProc)(LPCWSTR, LPWSTR, DWORD*, LPWSTR, DWORD*);

struct Installer {
  HMODULE module = nullptr;
  ProvideQualifiedComponentProc provide = nullptr;
  GetFileVersionProc version = nullptr;
  // Keeps msi.dll loaded for the object's lifetime. Either pointer stays null when msi.dll or that
  // export is missing, and callers test them before use.
  Installer() {
    module = LoadFromSystemFolder(L"msi.dll");
    if (module != nullptr) {
      provide = reinterpret_cast<ProvideQualifiedComponentProc>(
          reinterpret_cast<void*>(::GetProcAddress(module, "MsiProvideQualifiedComponentW")));
      version = reinterpret_cast<GetFileVersionProc>(
          reinterpret_cast<void*>(::GetProcAddress(module, "MsiGetFileVersionW")));
    }
  }
  ~Installer() {
    if (module != nullptr) ::FreeLibrary(module);
  }
};

const DWORD kInstallModeDefault = 0;  // INSTALLMODE_DEFAULT

// Looks the send function up again when the library in use changed since the last lookup.
FARPROC SendEntry(CachedEntry& entry, const char* name) {
  LONG generation = g_generation;
  // Looks the function up again when no library is installed, or when the installed one changed
  // since this entry was filled.
  if (MapiModuleHandle() == nullptr || entry.generation != generation) {
    HMODULE module = MapiAcquireModule();
    entry.address = module != nullptr ? ::GetProcAddress(module, name) : nullptr;
    // Stores the generation read after MapiAcquireModule, which bumps it when it installs.
    // Example: with generation 1 and entry 0, acquiring makes the generation 2 and the entry
    // records 2, so the next call reuses the address.
    entry.generation = g_generation;
  }
  // While no library is installed, null is returned even when a cached address exists.
  return MapiModuleHandle() != nullptr ? entry.address : nullptr;
}

}  // namespace

// ---- mail clients ------------------------------------------------------------------------------------

std::vector<CString> ListMailClients() {
  std::vector<CString> clients;
  HKEY mail = nullptr;
  // A missing key gives an empty list.
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMailKey, 0, KEY_READ, &mail) != ERROR_SUCCESS) return clients;
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    DWORD length = 256;
    LONG r = ::RegEnumKeyExW(mail, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    // A subkey that fails to enumerate is skipped, and the index still advances.
    if (r != ERROR_SUCCESS) continue;
    HKEY client = nullptr;
    if (::RegOpenKeyExW(mail, name, 0, KEY_READ, &client) != ERROR_SUCCESS) continue;
    // Only clients that name a library (DllPath, DllPathEx or an Installer component) are listed.
    bool hasLibrary = !ReadText(client, L"DllPath").IsEmpty() || !ReadText(client, L"DllPathEx").IsEmpty() ||
                      !ReadTextA(client, "MSIComponentID").IsEmpty();
    ::RegCloseKey(client);
    if (hasLibrary) clients.push_back(CString(name));
  }
  ::RegCloseKey(mail);
  return clients;
}

bool IsKnownMailClient(const CString& name) {
  for (const CString& client : ListMailClients()) {
    if (client == name) return true;
  }
  return false;
}

CString DefaultMailClientName() {
  // The user's choice wins when it is a listed client. Otherwise the machine-wide default is used
  // as read, without checking it against the list. If that read fails, the user's value stays,
  // even an unlisted or empty one.
  CString name = ReadDefault(HKEY_CURRENT_USER);
  if (name.IsEmpty() || !IsKnownMailClient(name)) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMailKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      wchar_t buffer[261] = {};
      DWORD type = 0, bytes = 260 * sizeof(wchar_t);
      if (::RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) ==
              ERROR_SUCCESS &&
          (type == REG_SZ || type == REG_EXPAND_SZ)) {
        buffer[bytes / sizeof(wchar_t)] = 0;
        name = buffer;
      }
      ::RegCloseKey(key);
    }
  }
  return name;
}

bool ClientOffersUnicodeMapi(const CString& name) {
  if (name.IsEmpty()) return false;
  // Loads the client only to test its exports; the module is freed again.
  return ExportsSendMailW(MapiLoadClient(name));
}

bool SystemMapiOffersUnicode() { return ExportsSendMailW(MapiLoadSystemMapi32()); }

HMODULE ActivateMailClient(const CString& name) {
  HMODULE module = MapiLoadClient(name);
  // The current library is released only after the new one has loaded, so a failed load leaves the
  // old one in use.
  if (module != nullptr) {
    MapiReleaseModule();
    MapiInstallModule(module);
  }
  return module;
}

// ---- Outlook ----------------------------------------------------------------------------------------

CString OutlookInstallPath(const wchar_t* component, bool* is64) {
  if (is64 != nullptr) *is64 = false;
  Installer msi;
  if (msi.provide == nullptr) return CString();
  const wchar_t* qualifier = L"outlook.x64.exe";
  DWORD length = 0;
  // A first call with no buffer asks only for the length. The 64-bit qualifier is tried first, and
  // *is64 is set only when it answers.
  UINT r = msi.provide(component, qualifier, kInstallModeDefault, nullptr, &length);
  if (r != ERROR_SUCCESS) {
    qualifier = L"outlook.exe";
    length = 0;
    r = msi.provide(component, qualifier, kInstallModeDefault, nullptr, &length);
    if (r != ERROR_SUCCESS) return CString();
  } else if (is64 != nullptr) {
    *is64 = true;
  }
  // length excludes the terminator, so one more element is allocated. The fetch again tries the
  // 64-bit qualifier before the 32-bit one.
  std::vector<wchar_t> path(length + 1, 0);
  DWORD size = length + 1;
  r = msi.provide(component, L"outlook.x64.exe", kInstallModeDefault, path.data(), &size);
  if (r != ERROR_SUCCESS) {
    size = length + 1;
    r = msi.provide(component, L"outlook.exe", kInstallModeDefault, path.data(), &size);
    if (r != ERROR_SUCCESS) return CString();
  }
  return CString(path.data());
}

CString OutlookFileVersion() {
  CString result;
  Installer msi;
  if (msi.version == nullptr) return result;
  // Components are walked oldest first, and each version found overwrites the last, so the newest
  // installed component's version is returned. Example: with the first and fourth installed, the
  // fourth's version wins.
  for (const wchar_t* const* c = kOutlookComponents; *c != nullptr; ++c) {
    CString path = OutlookInstallPath(*c, nullptr);
    if (path.IsEmpty()) continue;
    wchar_t version[260] = {};
    DWORD size = 260;
    if (msi.version(path, version, &size, nullptr, nullptr) == ERROR_SUCCESS) result = version;
  }
  return result;
}

int MajorVersionOf(const CString& version) {
  int dot = version.Find(L'.');
  if (dot < 0) return 0;
  CString major = version.Left(dot);
  // Example: "16.0.5000.1000" gives 16, while "123.4" (over two digits) and "16" (no dot) give 0.
  // A major part without leading digits also gives 0.
  if (major.GetLength() > 2) return 0;
  return static_cast<int>(std::wcstol(major, nullptr, 10));
}

int OutlookMajorVersion() { return MajorVersionOf(OutlookFileVersion()); }

bool OutlookIs64Bit() {
  for (const wchar_t* const* c = kOutlookComponents; *c != nullptr; ++c) {
    bool is64 = false;
    // The oldest component that has an install path decides.
    if (!OutlookInstallPath(*c, &is64).IsEmpty()) return is64;
  }
  return false;
}

bool OutlookBitnessDiffers(const CString& clientName) {
  // Only a client registered under exactly this name is checked. Any other client, or a machine
  // that is not x64, reports no difference.
  if (clientName != L"Microsoft Outlook") return false;
  SYSTEM_INFO info = {};
  ::GetNativeSystemInfo(&info);
  if (info.wProcessorArchitecture != PROCESSOR_ARCHITECTURE_AMD64) return false;
  BOOL emulated = FALSE;
  // When the process's own bitness cannot be learned, a difference is assumed.
  if (!::IsWow64Process(::GetCurrentProcess(), &emulated)) return true;
  bool outlook64 = OutlookIs64Bit();
  // A WOW64 (32-bit) process differs from a 64-bit Outlook, and a 64-bit process differs from a
  // 32-bit Outlook. Example: emulated TRUE with a 64-bit Outlook gives true.
  return emulated ? outlook64 : !outlook64;
}

// ---- the Simple MAPI library in use -------------------------------------------------------------------

HMODULE MapiModuleHandle() { return g_module; }

// Every call, whether installing or clearing, bumps g_generation so that cached send functions are
// looked up again.
void MapiInstallModule(HMODULE module) {
  if (module != nullptr) {
    // Installs only into an empty slot. When a library is already in place, the offered module is
    // freed and the old one stays, so a swap must release first, as ActivateMailClient does.
    void* previous = ::InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&g_module), module, nullptr);
    if (previous != nullptr) ::FreeLibrary(module);
  } else {
    // Empties the slot and frees the library that was in it.
    void* previous = ::InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&g_module), nullptr);
    if (previous != nullptr) ::FreeLibrary(static_cast<HMODULE>(previous));
  }
  ::InterlockedIncrement(&g_generation);
}

void MapiReleaseModule() {
  if (g_module != nullptr) MapiInstallModule(nullptr);
}

HMODULE MapiAcquireModule() {
  // An installed library is returned as it is.
  if (g_module != nullptr) return g_module;
  HMODULE found = nullptr;
  // Outlook's own libraries, when the process has them loaded already (kept with a reference of
  // their own).
  for (const wchar_t* name : {L"olmapi32.dll", L"msmapi32.dll"}) {
    // LoadLibraryW on an already loaded module returns it with one more reference, and g_module
    // owns that reference.
    if (found == nullptr && ::GetModuleHandleW(name) != nullptr) found = ::LoadLibraryW(name);
  }
  // Falls back to the default mail client's library, then to the system mapi32.dll.
  if (found == nullptr) found = MapiLoadDefault();
  if (found != nullptr) MapiInstallModule(found);
  // Returns g_module rather than found: if another thread installed first, found was freed and
  // that thread's library is returned.
  return g_module;
}

HMODULE MapiLoadDefault() {
  // A null name means the machine's default client.
  HMODULE module = MapiLoadClient(nullptr);
  return module != nullptr ? module : MapiLoadSystemMapi32();
}

HMODULE MapiLoadSystemMapi32() { return LoadFromSystemFolder(L"mapi32.dll"); }

HMODULE MapiLoadSystemStub() { return LoadFromSystemFolder(L"mapistub.dll"); }

HMODULE MapiLoadClient(const wchar_t* name) {
  HKEY mail = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Clients\\Mail", 0, KEY_READ, &mail) != ERROR_SUCCESS)
    return nullptr;
  CString clientName = name != nullptr ? CString(name) : CString();
  if (name == nullptr) {
    wchar_t buffer[261] = {};
    DWORD type = 0, bytes = 260 * sizeof(wchar_t);
    // Only REG_SZ is accepted here. A REG_EXPAND_SZ default leaves the name empty, and then no
    // client loads.
    if (::RegQueryValueExW(mail, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) == ERROR_SUCCESS &&
        type == REG_SZ) {
      buffer[bytes / sizeof(wchar_t)] = 0;
      clientName = buffer;
    }
  }
  HMODULE module = nullptr;
  HKEY client = nullptr;
  if (!clientName.IsEmpty() && ::RegOpenKeyExW(mail, clientName, 0, KEY_READ, &client) == ERROR_SUCCESS) {
    // An Installer component takes precedence over DllPathEx and DllPath.
    module = MapiLoadClientFromComponent(client);
    if (module == nullptr) module = MapiLoadClientFromDllPath(client);
    ::RegCloseKey(client);
  }
  ::RegCloseKey(mail);
  return module;
}

HMODULE MapiLoadClientFromComponent(HKEY client) {
  CStringA component = ReadTextA(client, "MSIComponentID");
  CStringA lcid = ReadTextA(client, "MSIApplicationLCID");
  if (component.IsEmpty()) return nullptr;
  char path[260] = {};
  // MSIApplicationLCID is passed as the qualifier, and the install flag is FALSE.
  if (!MapiComponentPath(component, lcid, path, sizeof(path), FALSE)) return nullptr;
  path[259] = 0;
  RestoreSearchOrder();
  return ::LoadLibraryA(path);
}

HMODULE MapiLoadClientFromDllPath(HKEY client) {
  wchar_t path[MAX_PATH] = {};
  HMODULE module = nullptr;
  // DllPath is read only when DllPathEx is missing, empty, unreadable or fails to load.
  if (MapiReadPathValue(client, L"DllPathEx", path) == ERROR_SUCCESS && path[0] != 0) {
    RestoreSearchOrder();
    module = ::LoadLibraryW(path);
  }
  if (module == nullptr && MapiReadPathValue(client, L"DllPath", path) == ERROR_SUCCESS && path[0] != 0) {
    RestoreSearchOrder();
    module = ::LoadLibraryW(path);
  }
  return module;
}

// buffer must hold MAX_PATH characters. It is empty on every failure.
LONG MapiReadPathValue(HKEY key, const wchar_t* value, wchar_t* buffer) {
  buffer[0] = 0;
  wchar_t raw[261] = {};
  // 520 bytes is 260 characters, which leaves raw[260] for the terminator.
  DWORD type = 0, bytes = 520;
  LONG r = ::RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(raw), &bytes);
  if (r != ERROR_SUCCESS) return r;
  raw[bytes / sizeof(wchar_t)] = 0;
  if (type == REG_EXPAND_SZ) {
    DWORD n = ::ExpandEnvironmentStringsW(raw, buffer, MAX_PATH);
    // The returned count includes the terminator, so a count above MAX_PATH means the expansion
    // did not fit.
    if (n == 0 || n > MAX_PATH) {
      buffer[0] = 0;
      return ERROR_INSUFFICIENT_BUFFER;
    }
    return ERROR_SUCCESS;
  }
  if (type == REG_SZ) {
    // A path of 260 characters is cut to MAX_PATH - 1 characters.
    std::wcsncpy(buffer, raw, MAX_PATH - 1);
    buffer[MAX_PATH - 1] = 0;
    return ERROR_SUCCESS;
  }
  // Any other value type is refused.
  return ERROR_INVALID_DATA;
}

BOOL MapiComponentPath(LPCSTR component, LPCSTR qualifier, LPSTR buffer, DWORD size, BOOL install) {
  RestoreSearchOrder();
  HMODULE library = MapiLoadSystemMapi32();
  // mapistub.dll is used only when mapi32.dll cannot be loaded. Either library is freed before
  // returning, once the path has been written to buffer.
  if (library == nullptr) library = MapiLoadSystemStub();
  if (library == nullptr) return FALSE;
  typedef BOOL(WINAPI * FGetComponentPathProc)(LPCSTR, LPSTR, LPSTR, DWORD, BOOL);
  auto getPath = reinterpret_cast<FGetComponentPathProc>(
      reinterpret_cast<void*>(::GetProcAddress(library, "FGetComponentPath")));
  BOOL found = FALSE;
  if (getPath != nullptr) found = getPath(component, const_cast<LPSTR>(qualifier), buffer, size, install);
  ::FreeLibrary(library);
  return found;
}

ULONG MapiSendMailAnsi(LHANDLE session, ULONG_PTR parent, MapiMessage* message, FLAGS flags, ULONG reserved) {
  typedef ULONG(WINAPI * SendProc)(LHANDLE, ULONG_PTR, MapiMessage*, FLAGS, ULONG);
  auto send = reinterpret_cast<SendProc>(reinterpret_cast<void*>(SendEntry(g_sendAnsi, "MAPISendMail")));
  // kMapiNoLibrary comes back when no library is installed or it lacks the export; the call is
  // then not made.
  return send != nullptr ? send(session, parent, message, flags, reserved) : kMapiNoLibrary;
}

ULONG MapiSendMailWide(LHANDLE session, ULONG_PTR parent, MapiMessageW* message, FLAGS flags, ULONG reserved) {
  typedef ULONG(WINAPI * SendProc)(LHANDLE, ULONG_PTR, MapiMessageW*, FLAGS, ULONG);
  auto send = reinterpret_cast<SendProc>(reinterpret_cast<void*>(SendEntry(g_sendWide, "MAPISendMailW")));
  return send != nullptr ? send(session, parent, message, flags, reserved) : kMapiNoLibrary;
}
