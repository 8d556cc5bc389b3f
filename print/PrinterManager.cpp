/*
 * Lists the spooler's printers, keeps one device-mode copy per printer and makes the printer
 * device context on the manager's own handle. RefreshPrinters fills the map with entries whose
 * info points into the enumeration buffer. LoadDevMode gives an entry its copy the first time
 * CreatePrinterDC needs it. CreatePrinterDC then writes paper size and source into that copy
 * before creating the context, so the edits remain for later contexts. Device modes are raw byte
 * buffers sized dmSize plus dmDriverExtra, made by CopyDevMode and released by FreeDevMode, and
 * every map entry's copy is freed when its map is cleared.
 */
#include "print/PrinterManager.h"

#include <winspool.h>

#include <cstring>

#include "document/IQndEdt_PrintDocument.h"

DEVMODEW* CopyDevMode(const DEVMODEW* mode) {
  if (mode == nullptr || mode->dmSize == 0) return nullptr;
  // The driver's private bytes follow the public part, so both are copied; a dmSize of 0 counts as
  // no device mode.
  size_t size = static_cast<size_t>(mode->dmSize) + mode->dmDriverExtra;
  BYTE* copy = new BYTE[size];
  std::memcpy(copy, mode, size);
  return reinterpret_cast<DEVMODEW*>(copy);
}

void FreeDevMode(DEVMODEW* mode) { delete[] reinterpret_cast<BYTE*>(mode); }

// ---- CPrinterMap ---------------------------------------------------------------------------------------

CPrinterMap::CPrinterMap() {
  m_index.reserve(257);
  m_entries.reserve(256);
}

CPrinterMap::~CPrinterMap() { Clear(); }

void CPrinterMap::Add(const CString& name, CPrinterEntry* entry) {
  // A name added twice points the index at the newer position, while the older entry stays in the
  // list until Clear.
  m_index[name.Str()] = GetCount();
  m_entries.push_back(entry);
}

CPrinterEntry* CPrinterMap::Lookup(const CString& name) const {
  auto it = m_index.find(name.Str());
  // Guards against an index position that does not match the entry list.
  if (it == m_index.end() || it->second < 0 || it->second >= GetCount()) return nullptr;
  return m_entries[static_cast<size_t>(it->second)];
}

void CPrinterMap::Clear() {
  for (CPrinterEntry* e : m_entries) {
    // Only the device-mode copy is freed: info points into the manager's enumeration buffer, not
    // into memory the entry owns.
    FreeDevMode(e->devMode);
    delete e;
  }
  m_entries.clear();
  m_index.clear();
}

// ---- CPrinterManager -----------------------------------------------------------------------------------

CPrinterManager::CPrinterManager() = default;

CPrinterManager::~CPrinterManager() {
  m_printers.Clear();
  m_devModeRecords.Clear();
  // Both maps are emptied before the device-context handle held by the base is deleted.
  DeleteDC();
}

bool CPrinterManager::HasPrinters() {
  DWORD needed = 0, count = 0;
  ::EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 1, nullptr, 0, &needed, &count);
  // The first call only asks for the buffer size; a size of 0 means nothing is listed.
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  return ::EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 1, buffer.data(), needed, &needed,
                         &count) != FALSE &&
         count > 0;
}

int CPrinterManager::RefreshPrinters() {
  m_printers.Clear();
  DWORD needed = 0, count = 0;
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  ::EnumPrintersW(flags, nullptr, 2, nullptr, 0, &needed, &count);
  // The buffer holds the PRINTER_INFO_2W array together with the strings it points to, so each
  // entry's info stays valid until the next refresh, which clears the map first.
  m_enumBuffer.assign(needed, 0);
  BOOL ok = needed > 0 && ::EnumPrintersW(flags, nullptr, 2, m_enumBuffer.data(), needed, &needed, &count);
  if (!ok || count == 0) return 0;
  PRINTER_INFO_2W* infos = reinterpret_cast<PRINTER_INFO_2W*>(m_enumBuffer.data());
  for (DWORD i = 0; i < count; ++i) {
    CPrinterEntry* entry = new CPrinterEntry;
    entry->name = infos[i].pPrinterName;
    entry->info = &infos[i];
    // Printers without a name are dropped and never reach the map.
    if (entry->name.IsEmpty()) {
      delete entry;
      continue;
    }
    m_printers.Add(entry->name, entry);
  }
  // Nonzero even when every listed printer was dropped for an empty name.
  return ok;
}

void CPrinterManager::GetPrinterNames(CStringArray& names) const {
  for (int i = 0; i < m_printers.GetCount(); ++i) names.Add(m_printers.GetAt(i)->name);
}

CString CPrinterManager::FindPrinterName(const CString& name) const {
  for (int i = 0; i < m_printers.GetCount(); ++i)
    if (m_printers.GetAt(i)->name.CompareNoCase(name) == 0) return m_printers.GetAt(i)->name;
  return name;
}

CString CPrinterManager::GetDefaultPrinterName() const {
  wchar_t buffer[512] = {};
  DWORD size = 512;
  // A failure gives an empty name, whether there is no default printer or its name does not fit
  // the 512-character buffer.
  if (!::GetDefaultPrinterW(buffer, &size)) return CString();
  return FindPrinterName(CString(buffer));
}

CPrinterEntry* CPrinterManager::GetPrinterEntry(const CString& name) const {
  if (name.IsEmpty()) return nullptr;
  return m_printers.Lookup(name);
}

CDC* CPrinterManager::CreatePrinterDC(const CString& name, int paperSize, int paperSource) {
  // The previous handle is released first, so a failed call leaves the manager without a device
  // context.
  DeleteDC();
  CPrinterEntry* entry = GetPrinterEntry(name);
  if (entry == nullptr) return nullptr;
  if (entry->devMode == nullptr) LoadDevMode(entry);
  if (DEVMODEW* mode = entry->devMode) {
    if (paperSize != -1) {
      mode->dmPaperSize = static_cast<short>(paperSize);
      mode->dmFields |= DM_PAPERSIZE;
    }
    // Each field written is also flagged in dmFields so the driver applies it.
    if (paperSource != 7) {
      mode->dmDefaultSource = static_cast<short>(paperSource);
      mode->dmFields |= DM_DEFAULTSOURCE;
    }
  }
  const PRINTER_INFO_2W* info = entry->info;
  HDC dc = ::CreateDCW(info ? info->pDriverName : nullptr, entry->name, info ? info->pPortName : nullptr,
                       entry->devMode);
  if (dc == nullptr) return nullptr;
  Attach(dc);
  return this;
}

void CPrinterManager::LoadDevMode(CPrinterEntry* entry) {
  if (entry == nullptr || entry->devMode != nullptr || entry->info == nullptr) return;
  DEVMODEW* app = LockAppDevMode();
  const DEVMODEW* chosen = nullptr;
  DEVMODEW* fetched = nullptr;
  // Preference order: the print document's device mode when the document names this exact printer,
  // then the driver's or spooler's own, then the one from the enumeration.
  if (m_pDocument != nullptr && app != nullptr && m_pDocument->GetPrinterName().Compare(entry->name) == 0) {
    chosen = app;
  } else if (QueryDriverDevMode(CString(entry->info->pDriverName), entry->name, &fetched)) {
    chosen = fetched;
  } else {
    chosen = entry->info->pDevMode;
  }
  entry->devMode = CopyDevMode(chosen);
  if (entry->devMode != nullptr) entry->orientation = entry->devMode->dmOrientation;
  FreeDevMode(fetched);
  // The application device mode was locked for the copy and is unlocked here through its global
  // handle.
  if (app != nullptr) ::GlobalUnlock(::GlobalHandle(app));
}

bool CPrinterManager::QueryDriverDevMode(const CString& driver, const CString& printer, DEVMODEW** out) const {
  *out = nullptr;
  // The two virtual PDF printer drivers answer for themselves; every other driver's device mode is
  // the one the spooler keeps.
  if (driver.CompareNoCase(L"Tarnel Printer Driver") == 0 ||
      driver.CompareNoCase(L"Fennrow Reader PDF Printer Driver") == 0) {
    HANDLE handle = nullptr;
    if (::OpenPrinterW(const_cast<wchar_t*>(printer.GetString()), &handle, nullptr) && handle != nullptr) {
      LONG size = ::DocumentPropertiesW(nullptr, handle, const_cast<wchar_t*>(printer.GetString()), nullptr, nullptr, 0);
      if (size >= static_cast<LONG>(sizeof(DEVMODEW))) {
        // The buffer is zeroed and given the size the driver asked for, and DM_OUT_BUFFER then
        // fills it; a failed query falls through to the spooler levels.
        BYTE* buffer = new BYTE[static_cast<size_t>(size)]();
        DEVMODEW* mode = reinterpret_cast<DEVMODEW*>(buffer);
        mode->dmSize = static_cast<WORD>(size);
        if (::DocumentPropertiesW(nullptr, handle, const_cast<wchar_t*>(printer.GetString()), mode, nullptr,
                                  DM_OUT_BUFFER) == IDOK) {
          ::ClosePrinter(handle);
          *out = mode;
          return true;
        }
        delete[] buffer;
      }
      ::ClosePrinter(handle);
    }
  }
  if (GetPrinterDevMode(printer, out, 9)) return true;
  return GetPrinterDevMode(printer, out, 8);
}

bool CPrinterManager::GetPrinterDevMode(const CString& printer, DEVMODEW** out, DWORD level) const {
  *out = nullptr;
  // Returns false without opening the printer when the high bit of GetVersion is set.
  if (::GetVersion() & 0x80000000u) return false;
  HANDLE handle = nullptr;
  if (!::OpenPrinterW(const_cast<wchar_t*>(printer.GetString()), &handle, nullptr) || handle == nullptr) return false;
  DWORD needed = 0;
  ::GetPrinterW(handle, level, nullptr, 0, &needed);
  bool ok = false;
  if (needed > 8) {
    // GPTR gives fixed, zeroed memory, so the block handle is used directly as the data pointer.
    HGLOBAL block = ::GlobalAlloc(GPTR, needed);
    BYTE* data = static_cast<BYTE*>(block);
    if (data != nullptr && ::GetPrinterW(handle, level, data, needed, &needed)) {
      // Both levels hold one device-mode pointer.
      const DEVMODEW* mode = reinterpret_cast<PRINTER_INFO_9W*>(data)->pDevMode;
      if (mode != nullptr) {
        *out = CopyDevMode(mode);
        ok = *out != nullptr;
      }
    }
    if (block != nullptr) ::GlobalFree(block);
  }
  ::ClosePrinter(handle);
  return ok;
}

void CPrinterManager::AddDevModeRecord(const CString& name, const DEVMODEW* mode) {
  CPrinterEntry* record = new CPrinterEntry;
  record->name = name;
  // The record has no spooler info, and a missing device mode leaves its copy null.
  record->devMode = CopyDevMode(mode);
  m_devModeRecords.Add(name, record);
}
