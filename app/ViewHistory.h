// The remembered view states of files: page, position, zoom and layout, most recent first. Kept
// in the settings as "History\1" .. "History\20" (position 1 is the most recent).
#pragma once
#include "classlib/CArray.h"

class CViewHistoryEntry {
 public:
  CString filePath;  // compared exactly (case-sensitive)
  int page = -1;
  float posX = 0;
  float posY = 0;
  float scale = 100;
  int showMode = 0;
  int facing = 1;
};

class CViewHistoryList {
 public:
  // Entries kept in the settings at the most.
  static const int kMaxStored = 20;

  CViewHistoryList();
  ~CViewHistoryList();  // deletes the entries

  int GetCount() const { return m_entries.GetSize(); }
  const CViewHistoryEntry* GetAt(int index) const { return m_entries[index]; }
  CViewHistoryEntry* Find(const wchar_t* path) const;
  // Records a copy first; an entry of the same path goes. The list is not trimmed here.
  void Add(const CViewHistoryEntry& entry);
  void RemoveAll();

  // Reads "History\1" up to the number of "History" subkeys (at most 20); sections without a path
  // are skipped.
  void Load();
  // Rewrites "History" with the first 20 entries.
  void Save() const;

 private:
  CArray<CViewHistoryEntry*, CViewHistoryEntry*> m_entries;

  CViewHistoryList(const CViewHistoryList&) = delete;
  CViewHistoryList& operator=(const CViewHistoryList&) = delete;
};
