// The object pass before saving: named resources (fonts, images and forms, graphics states,
// shadings, patterns) that no content uses are taken out, annotation arrays are pruned, identical
// fonts and XObjects are merged into one, every object the document no longer reaches is deleted,
// and entries and containers that the deletions left empty or dangling are removed.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "fxcrt/fx_basic.h"
#include "pde_objects.h"

class CPDF_Dictionary;
class CPDF_Document;
class CPDF_Object;

// The names that content uses, as the content syntax reads them: a name ends at a delimiter or a
// blank, so "/F1/F2" is two names; "#xx" escapes are resolved. Memory from the run time's heap,
// as for CPDE_NumberSet: the pass keeps one set for every content stream of the document.
class CPDE_NameSet {
 public:
  CPDE_NameSet() = default;
  FX_NONCOPYABLE(CPDE_NameSet);

  void Add(const CFX_ByteStringView& name) { m_Set.insert(Key(name)); }
  bool Has(const CFX_ByteStringView& name) const { return m_Set.count(Key(name)) != 0; }
  // Keys that are not names (bytes of pointers, say); true when it was not held before.
  bool AddKey(const std::string& key) { return m_Set.insert(key).second; }
  bool HasKey(const std::string& key) const { return m_Set.count(key) != 0; }
  void AddAll(const CPDE_NameSet& other) { m_Set.insert(other.m_Set.begin(), other.m_Set.end()); }
  // Every name that the bytes hold.
  void Scan(FX_LPCBYTE pData, FX_DWORD size);
  int Count() const { return static_cast<int>(m_Set.size()); }
  template <typename Fn>
  void ForEachKey(Fn fn) const {
    for (const std::string& key : m_Set)
      fn(key);
  }
  template <typename Fn>
  void ForEach(Fn fn) const {
    for (const std::string& name : m_Set)
      fn(CFX_ByteStringView(reinterpret_cast<FX_LPCBYTE>(name.data()), static_cast<FX_STRSIZE>(name.size())));
  }

 private:
  static std::string Key(const CFX_ByteStringView& name) {
    return std::string(reinterpret_cast<const char*>(name.raw_str()), static_cast<size_t>(name.GetLength()));
  }
  std::unordered_set<std::string, CPDE_Hash> m_Set;
};

// Unused named resources (fonts, images and forms, graphics states, shadings, patterns) taken out
// of the category dictionaries that list them. The content of every page, of what it draws (forms,
// tiling patterns, Type 3 glyph procedures, soft-mask groups) and of its annotations' appearances
// is scanned with the resource dictionaries its names resolve through: its own first, then those
// of what draws it. An entry goes only when the document reaches its category dictionary through
// scanned content alone and none of that content names it; content that is not scanned, or whose
// data cannot be read, keeps everything it may use.
class CPDE_ResourcePruner {
 public:
  explicit CPDE_ResourcePruner(CPDF_Document* pDoc);
  ~CPDE_ResourcePruner();
  FX_NONCOPYABLE(CPDE_ResourcePruner);

  // Scans and takes the unused entries out; visited gets every object the document still reaches.
  void Prune(CPDE_NumberSet& visited);
  // Takes an entry out (kept, to be put back when its page needs it). False when there is none.
  bool Detach(CPDF_Dictionary* pCategory, const CFX_ByteString& name);
  // Scans every page again: a page on which a name that resolved before no longer does gets back
  // the entries taken out of the resource dictionaries its content resolves through. The number
  // of such pages.
  int RestoreUnresolved();

 private:
  struct Detached;
  struct State;
  CPDF_Document* m_pDoc;
  State* m_pState;
};

bool RemoveUnusedObjects(CPDF_Document* pDoc);
class CPDE_EntryMap;
// Drops the catalog's "AcroForm" when it holds nothing but its defaults. With entries: the entries
// recorded inside a direct form are dropped first.
bool RemoveEmptyAcroForm(CPDF_Dictionary* pRoot);
bool RemoveEmptyAcroForm(CPDF_Dictionary* pRoot, CPDE_EntryMap* pEntries);
// Takes the unused named resources out (CPDE_ResourcePruner); visited gets every object the
// document still reaches.
bool RemoveUnusedResources(CPDF_Document* pDoc, CPDE_NumberSet& visited);

bool PruneAnnotationArrays(CPDF_Document* pDoc);

// Identical objects: each group holds the numbers of objects identical to its canonical one.
class CPDE_DuplicateGroups {
 public:
  CPDE_DuplicateGroups() = default;
  FX_NONCOPYABLE(CPDE_DuplicateGroups);

  // The canonical number of a member or canonical object, else 0.
  FX_DWORD CanonicalOf(FX_DWORD objnum) const {
    auto it = m_Canonical.find(objnum);
    return objnum && it != m_Canonical.end() ? it->second : 0;
  }
  bool IsMember(FX_DWORD objnum) const { return CanonicalOf(objnum) && CanonicalOf(objnum) != objnum; }
  void Add(FX_DWORD canonical, FX_DWORD member) {
    m_Canonical[canonical] = canonical;
    m_Canonical[member] = canonical;
  }
  // The members (not the canonical objects), in increasing order.
  void GetMembers(CFX_DWordArray& out) const;
  bool IsEmpty() const { return m_Canonical.empty(); }
  void RemoveAll() { m_Canonical.clear(); }

 private:
  std::unordered_map<FX_DWORD, FX_DWORD, CPDE_Hash> m_Canonical;  // member or canonical number -> canonical number
};

// Groups of identical fonts and XObjects (and of what they reach) among the candidates.
void FindDuplicateObjects(CPDE_DuplicateGroups& groups, const CPDE_NumberSet& candidates, CPDF_Document* pDoc);

// Marks every object reachable from the queue (a page that is not one of the document's pages is
// not entered). With groups, references to a group's objects are turned to its canonical object;
// with entries, every dictionary entry met is recorded.
bool WalkReachableObjects(CPDF_Document* pDoc, CFX_PtrArray& queue, CPDE_NumberSet& reached,
                          CPDE_DuplicateGroups* pGroups, CPDE_EntryMap* pEntries);
// The objects every walk starts from: the catalog, the information dictionary while it exists, the
// encryption dictionary and the trailer.
void CollectRoots(CPDF_Document* pDoc, CFX_PtrArray& queue);
// The object numbers of the document's pages.
void CollectPageNumbers(CPDF_Document* pDoc, CPDE_NumberSet& pages);
