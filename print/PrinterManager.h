// The installed printers, as the Windows spooler lists them, and the printer device context a print
// job draws on. The print session embeds one manager. Each printer gets a private copy of a device
// mode, loaded on first use and then edited in place (paper, source, orientation, copies, duplex),
// so that edits carry over to later device contexts of the same session. The manager is itself a
// device-context object: the printer device context it makes is its own handle.
#pragma once
#include <windows.h>

#include <unordered_map>
#include <vector>

#include "classlib/CArray.h"
#include "classlib/CDC.h"
#include "classlib/CString.h"

class IQndEdt_PrintDocument;

// One printer.
struct CPrinterEntry {
  CString name;                      // as the spooler gives it
  PRINTER_INFO_2W* info = nullptr;   // into the enumeration buffer
  DEVMODEW* devMode = nullptr;       // the printer's own copy (owned), or none
  int orientation = 0;               // dmOrientation of the copy when it was made
};

// Entries by name in insertion order; names are compared exactly as stored.
class CPrinterMap {
 public:
  CPrinterMap();
  ~CPrinterMap();
  CPrinterMap(const CPrinterMap&) = delete;
  CPrinterMap& operator=(const CPrinterMap&) = delete;

  // Stores name -> position and appends the entry (owned from then on).
  void Add(const CString& name, CPrinterEntry* entry);
  CPrinterEntry* Lookup(const CString& name) const;
  int GetCount() const { return static_cast<int>(m_entries.size()); }
  CPrinterEntry* GetAt(int i) const { return m_entries[static_cast<size_t>(i)]; }
  // Deletes every entry with its device-mode copy and forgets the names.
  void Clear();

 private:
  std::unordered_map<std::wstring, int> m_index;
  std::vector<CPrinterEntry*> m_entries;
};

class CPrinterManager : public CDC {
 public:
  CPrinterManager();
  ~CPrinterManager() override;

  // Whether the spooler lists at least one local or connected printer.
  static bool HasPrinters();
  // Enumerates again; 0 when the spooler fails or lists no printer.
  int RefreshPrinters();
  void GetPrinterNames(CStringArray& names) const;
  // The enumerated spelling of a name compared without regard to letter case; the name as given
  // when no printer has it.
  CString FindPrinterName(const CString& name) const;
  // The system's default printer in the enumerated spelling; empty when there is none.
  CString GetDefaultPrinterName() const;
  // Exact lookup: none for an empty name or another spelling (pass names through
  // FindPrinterName first).
  CPrinterEntry* GetPrinterEntry(const CString& name) const;
  void SetSelectedPrinter(const CString& name) { m_selected = name; }
  CString GetSelectedPrinter() const { return FindPrinterName(m_selected); }
  // Makes the printer's device context (the manager's own handle, replacing the one it held),
  // with the paper size (-1 keeps the device mode's) and paper source (7 keeps it) written into
  // the printer's device-mode copy first. This manager, or none.
  CDC* CreatePrinterDC(const CString& name, int paperSize, int paperSource);
  // Gives the entry its device-mode copy when it has none.
  void LoadDevMode(CPrinterEntry* entry);
  // The device mode the driver itself gives (only for the two virtual PDF printer drivers), else
  // the user's default (level 9), else the printer's global one (level 8). A new buffer (delete[]
  // as BYTE), or false.
  bool QueryDriverDevMode(const CString& driver, const CString& printer, DEVMODEW** out) const;
  bool GetPrinterDevMode(const CString& printer, DEVMODEW** out, DWORD level) const;

  void SetPrintDocument(IQndEdt_PrintDocument* document) { m_pDocument = document; }
  IQndEdt_PrintDocument* GetPrintDocument() const { return m_pDocument; }
  void SetPrinterOption(int value) {
    m_nPrinterOptionGiven = 1;
    m_nPrinterOption = value;
  }
  // Keeps a copy of a device mode under a printer's name.
  void AddDevModeRecord(const CString& name, const DEVMODEW* mode);
  const CPrinterMap& GetDevModeRecords() const { return m_devModeRecords; }
  int GetPrinterCount() const { return m_printers.GetCount(); }

 private:
  std::vector<BYTE> m_enumBuffer;
  CPrinterMap m_printers;
  CPrinterMap m_devModeRecords;
  CString m_selected;
  IQndEdt_PrintDocument* m_pDocument = nullptr;  // not owned
  int m_nPrinterOptionGiven = 0;
  int m_nPrinterOption = 0;
};

// A copy of a device mode with its driver's extra bytes (delete[] as BYTE); none for none.
DEVMODEW* CopyDevMode(const DEVMODEW* mode);
void FreeDevMode(DEVMODEW* mode);
