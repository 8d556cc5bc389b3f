/*
 * Keeps the list of recently viewed files, newest first, with each file's page, view mode,
 * position and scale, and stores it in the settings under numbered sections History\1, History\2
 * and so on. The list owns its entries: Add puts a copy at the front after removing any entry for
 * the same path, and RemoveAll frees them. Load rebuilds the list from the settings and Save
 * rewrites it, both capped at kMaxStored entries.
 */
#include "app/ViewHistory.h"

#include <cstdlib>

#include "app/AppSettings.h"

namespace {
CString SectionOf(int position) {
  CString section;
  section.Format(L"History\\%d", position);
  return section;
}

CString FloatText(float value) {
  CString text;
  // Writes six decimals with a minimum width of 4; Load reads the value back with wcstod.
  text.Format(L"%4f", static_cast<double>(value));
  return text;
}
}  // namespace

CViewHistoryList::CViewHistoryList() = default;

CViewHistoryList::~CViewHistoryList() { RemoveAll(); }

void CViewHistoryList::RemoveAll() {
  for (int i = 0; i < m_entries.GetSize(); ++i) delete m_entries[i];
  m_entries.RemoveAll();
}

CViewHistoryEntry* CViewHistoryList::Find(const wchar_t* path) const {
  for (int i = 0; i < m_entries.GetSize(); ++i) {
    if (m_entries[i]->filePath == path) return m_entries[i];
  }
  return nullptr;
}

void CViewHistoryList::Add(const CViewHistoryEntry& entry) {
  CViewHistoryEntry* copy = new CViewHistoryEntry(entry);
  for (int i = 0; i < m_entries.GetSize(); ++i) {
    if (m_entries[i]->filePath == entry.filePath) {
      delete m_entries[i];
      m_entries.RemoveAt(i);
      break;
    }
  }
  m_entries.InsertAt(0, copy);
}

void CViewHistoryList::Load() {
  RemoveAll();
  CAppSettings settings;
  int count = settings.CountSubkeys(L"History");
  // Sections are read by number from 1 to the subkey count, so a section numbered above the count
  // is never read.
  if (count > kMaxStored) count = kMaxStored;
  for (int i = 1; i <= count; ++i) {
    CString section = SectionOf(i);
    CViewHistoryEntry entry;
    entry.filePath = settings.GetString(section, L"FilePath", L"");
    // A section without a path is skipped rather than kept as an empty entry; missing values fall
    // back to the defaults given.
    if (entry.filePath.IsEmpty()) continue;
    entry.page = settings.GetInt(section, L"Page", -1);
    entry.showMode = settings.GetInt(section, L"ShowMode", 0);
    entry.facing = settings.GetInt(section, L"Facing", 1);
    entry.posX = static_cast<float>(std::wcstod(settings.GetString(section, L"PosX", L"0"), nullptr));
    entry.posY = static_cast<float>(std::wcstod(settings.GetString(section, L"PosY", L"0"), nullptr));
    entry.scale = static_cast<float>(std::wcstod(settings.GetString(section, L"Scale", L"100"), nullptr));
    m_entries.Add(new CViewHistoryEntry(entry));
  }
}

void CViewHistoryList::Save() const {
  CAppSettings settings;
  // The whole History section is deleted first, so entries dropped from the list leave no stale
  // sections behind.
  settings.DeleteSection(L"History");
  for (int i = 0; i < m_entries.GetSize() && i < kMaxStored; ++i) {
    const CViewHistoryEntry* e = m_entries[i];
    CString section = SectionOf(i + 1);
    settings.WriteString(section, L"FilePath", e->filePath);
    settings.WriteInt(section, L"Page", e->page);
    settings.WriteInt(section, L"ShowMode", e->showMode);
    settings.WriteInt(section, L"Facing", e->facing);
    settings.WriteString(section, L"PosX", FloatText(e->posX));
    settings.WriteString(section, L"PosY", FloatText(e->posY));
    settings.WriteString(section, L"Scale", FloatText(e->scale));
  }
}
