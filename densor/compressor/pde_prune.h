// The object pass before saving: named resources (fonts, images and forms, graphics states,
// shadings, patterns) that no content uses are deleted, annotation arrays are pruned, identical
// fonts and XObjects are merged into one, every object the document no longer reaches is deleted,
// and entries and containers that the deletions left empty or dangling are removed.
#pragma once

#include "fxcrt/fx_basic.h"
#include "pde_objects.h"

class CPDF_Dictionary;
class CPDF_Document;
class CPDF_Object;
class CPDF_Page;

// The names that content uses, as the content syntax reads them: a name ends at a delimiter or a
// blank, so "/F1/F2" is two names; "#xx" escapes are resolved.
class CPDE_NameSet {
 public:
  CPDE_NameSet() : m_Map(32) {}
  FX_NONCOPYABLE(CPDE_NameSet);

  void Add(const CFX_ByteStringView& name) { m_Map.SetAt(name, nullptr); }
  bool Has(const CFX_ByteStringView& name) const {
    void* value = nullptr;
    return m_Map.Lookup(name, value) != FALSE;
  }
  void AddAll(const CPDE_NameSet& other);
  // Every name that the bytes hold.
  void Scan(FX_LPCBYTE pData, FX_DWORD size);
  int Count() const { return m_Map.GetCount(); }

 private:
  CFX_MapByteStringToPtr m_Map;
};

// A resource listed under a name: page index (-1 for the form's default resources and the page
// tree root's), name, object number and object.
struct CPDE_ResourceRecord {
  int m_PageIndex;
  CFX_ByteString m_Name;
  FX_DWORD m_ObjNum;
  CPDF_Object* m_pObj;
};

class CPDE_ResourceRecords {
 public:
  CPDE_ResourceRecords() = default;
  ~CPDE_ResourceRecords() { RemoveAll(); }
  FX_NONCOPYABLE(CPDE_ResourceRecords);

  int GetSize() const { return m_Items.GetSize(); }
  CPDE_ResourceRecord* GetAt(int i) const { return static_cast<CPDE_ResourceRecord*>(m_Items[i]); }
  bool Add(int pageIndex, const CFX_ByteString& name, FX_DWORD objnum, CPDF_Object* pObj);
  // Removes and frees the record.
  void RemoveAt(int i);
  void RemoveAll();
  // Moves every record of other here.
  void TakeAll(CPDE_ResourceRecords& other);
  CFX_PtrArray& Items() { return m_Items; }

 private:
  CFX_PtrArray m_Items;
};

bool RemoveUnusedObjects(CPDF_Document* pDoc);
class CPDE_EntryMap;
// Drops the catalog's "AcroForm" when it holds nothing but its defaults. With entries: the entries
// recorded inside a direct form are dropped first.
bool RemoveEmptyAcroForm(CPDF_Dictionary* pRoot);
bool RemoveEmptyAcroForm(CPDF_Dictionary* pRoot, CPDE_EntryMap* pEntries);
// Deletes the unused named resources; visited gets every object met while collecting content.
bool RemoveUnusedResources(CPDF_Document* pDoc, CPDE_NumberSet& visited);

// The names used by the content reachable from the start objects (page contents, forms, Type 3
// glyph procedures, appearances; pages of the page set other than the first object are not
// entered); every object number taken goes into visited.
class CPDE_ContentNames {
 public:
  CPDE_ContentNames() : m_Cache(32) {}
  ~CPDE_ContentNames();
  FX_NONCOPYABLE(CPDE_ContentNames);

  void Collect(const CPDE_NumberSet& pages, CFX_PtrArray& queue, CPDE_NameSet& names, CPDE_NumberSet& visited);

 private:
  // The names of an indirect content stream are read once per run.
  CFX_MapPtrToPtr m_Cache;  // object number -> CPDE_NameSet*
};

// Every entry of a resource category dictionary, and of the resources of what it lists.
void CollectResourceEntries(int pageIndex, CPDF_Dictionary* pCategory, CPDE_ResourceRecords& records);
// The records of the loaded page: its resources, its forms' and its annotations'; apStreams gets
// the numbers of the annotations' normal appearances.
void CollectPageResources(CPDF_Page* pPage, int pageIndex, CPDE_ResourceRecords& records, CPDE_NumberSet& apStreams);
// Sorts by object number and name, drops repeats and the masks of image records.
void NormalizeResourceRecords(CPDE_ResourceRecords& records);
bool PruneAnnotationArrays(CPDF_Document* pDoc);

// Identical objects: each group holds the numbers of objects identical to its canonical one.
class CPDE_DuplicateGroups {
 public:
  CPDE_DuplicateGroups() : m_Canonical(64) {}
  FX_NONCOPYABLE(CPDE_DuplicateGroups);

  // The canonical number of a member or canonical object, else 0.
  FX_DWORD CanonicalOf(FX_DWORD objnum) const;
  bool IsMember(FX_DWORD objnum) const { return CanonicalOf(objnum) && CanonicalOf(objnum) != objnum; }
  void Add(FX_DWORD canonical, FX_DWORD member);
  // The members (not the canonical objects), in increasing order.
  void GetMembers(CFX_DWordArray& out) const;
  bool IsEmpty() const { return m_Canonical.GetCount() == 0; }
  void RemoveAll() { m_Canonical.RemoveAll(); }

 private:
  CFX_MapPtrToPtr m_Canonical;  // member or canonical number -> canonical number
};

// Groups of identical fonts and XObjects (and of what they reach) among the candidates.
void FindDuplicateObjects(CPDE_DuplicateGroups& groups, const CPDE_NumberSet& candidates, CPDF_Document* pDoc);

// Marks every object reachable from the queue (a page that is not one of the document's pages is
// not entered). With groups, references to a group's objects are turned to its canonical object;
// with entries, every dictionary entry met is recorded.
bool WalkReachableObjects(CPDF_Document* pDoc, CFX_PtrArray& queue, CPDE_NumberSet& reached,
                          CPDE_DuplicateGroups* pGroups, CPDE_EntryMap* pEntries);
