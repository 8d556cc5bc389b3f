// Unreachable and duplicate objects, and the entries and containers their deletion leaves empty or
// dangling.
#include <stdlib.h>

#include <deque>
#include <vector>

#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "pde_cleanup.h"
#include "pde_prune.h"

namespace {

// Entry passes end after this many even when entries keep changing (each pass changes at least one).
constexpr int kMaxEntryPasses = 100000;

bool IsNeverRecordedKey(const CFX_ByteString& key) {
  for (const char* name : {"Resources", "Bounds", "ColorSpace", "Kids", "BBox", "W"}) {
    if (key == name)
      return true;
  }
  return false;
}

bool IsPageTreeNode(const CPDF_Object* pObj) {
  const CPDF_Dictionary* pDict = pObj ? pObj->GetDict() : nullptr;
  if (!pDict || pObj->IsStream())
    return false;
  CFX_ByteString type = pDict->GetString("Type");
  return type == "Page" || type == "Pages" || type == "Catalog";
}

// Objects are compared only with those of the same content hash: comparing every pair of one
// kind (fonts of the same number of entries, say) is quadratic in the document. Identical objects
// (CPDF_Object::IsIdentical) always have the same hash: references are followed, dictionary
// entries are summed in any order, and a stream counts its dictionary, its size and its first
// bytes. Below kHashDepth only the kind of an object counts, and only the first kHashElements of an
// array.
constexpr int kHashDepth = 3;
constexpr int kHashElements = 64;
constexpr FX_DWORD kHashStreamBytes = 1024;

FX_DWORD Mix(FX_DWORD h, FX_DWORD v) {
  return (h ^ v) * 16777619u;
}

FX_DWORD MixBytes(FX_DWORD h, FX_LPCBYTE p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    h = Mix(h, p[i]);
  return h;
}

FX_DWORD ContentHash(const CPDF_Object* pObj, int depth) {
  pObj = pObj ? pObj->GetDirect() : nullptr;
  if (!pObj)
    return 0;
  FX_DWORD h = Mix(2166136261u, pObj->GetType());
  if (depth > kHashDepth)
    return h;
  switch (pObj->GetType()) {
    case PDFOBJ_BOOLEAN:
      return Mix(h, static_cast<FX_DWORD>(pObj->GetInteger()));
    case PDFOBJ_NUMBER: {
      const FX_FLOAT value = pObj->GetNumber();
      FX_DWORD bits = 0;
      FXSYS_memcpy(&bits, &value, sizeof(bits));
      return Mix(h, bits);
    }
    case PDFOBJ_STRING:
    case PDFOBJ_NAME: {
      const CFX_ByteStringView text = pObj->GetConstString();
      return MixBytes(h, text.raw_str(), static_cast<size_t>(text.GetLength()));
    }
    case PDFOBJ_ARRAY: {
      const CPDF_Array* pArray = static_cast<const CPDF_Array*>(pObj);
      h = Mix(h, static_cast<FX_DWORD>(pArray->GetCount()));
      for (int i = 0; i < pArray->GetCount() && i < kHashElements; ++i)
        h = Mix(h, ContentHash(pArray->GetElement(i), depth + 1));
      return h;
    }
    case PDFOBJ_DICTIONARY: {
      const CPDF_Dictionary* pDict = static_cast<const CPDF_Dictionary*>(pObj);
      FX_DWORD sum = 0;
      FX_POSITION pos = pDict->GetStartPos();
      while (pos) {
        CFX_ByteString key;
        CPDF_Object* pValue = pDict->GetNextElement(pos, key);
        sum += Mix(MixBytes(2166136261u, key.raw_str(), static_cast<size_t>(key.GetLength())),
                   ContentHash(pValue, depth + 1));
      }
      return Mix(Mix(h, static_cast<FX_DWORD>(pDict->GetCount())), sum);
    }
    case PDFOBJ_STREAM: {
      const CPDF_Stream* pStream = static_cast<const CPDF_Stream*>(pObj);
      h = Mix(Mix(h, ContentHash(pStream->GetDict(), depth + 1)), pStream->GetRawSize());
      FX_BYTE head[kHashStreamBytes];
      const FX_DWORD n = pStream->GetRawSize() < kHashStreamBytes ? pStream->GetRawSize() : kHashStreamBytes;
      if (n && pStream->ReadRawData(0, head, n))
        h = MixBytes(h, head, n);
      return h;
    }
    default:
      return h;
  }
}

// Numbers of one content hash, in increasing order (types of this file's own, so that the
// containers' code stays out of the library's exports).
struct Member {
  FX_DWORD objnum;
};
struct Bucket {
  std::vector<Member> members;
};

void GroupIdentical(CPDF_Document* pDoc, const CPDE_NumberSet& set, CPDE_DuplicateGroups& groups) {
  CFX_DWordArray nums;
  set.GetSorted(nums);
  // The buckets in order of their first number.
  std::unordered_map<FX_DWORD, size_t, CPDE_Hash> index;
  std::vector<Bucket> buckets;
  for (int i = 0; i < nums.GetSize(); ++i) {
    CPDF_Object* pObj = pDoc->GetIndirectObject(nums[i]);
    if (!pObj || IsPageTreeNode(pObj))
      continue;
    auto found = index.emplace(ContentHash(pObj, 0), buckets.size());
    if (found.second)
      buckets.emplace_back();
    buckets[found.first->second].members.push_back(Member{nums[i]});
  }
  for (Bucket& bucket : buckets) {
    std::vector<Member>& m = bucket.members;
    for (size_t i = 0; i < m.size(); ++i) {
      if (!m[i].objnum)
        continue;
      CPDF_Object* pCanonical = pDoc->GetIndirectObject(m[i].objnum);
      for (size_t j = i + 1; j < m.size(); ++j) {
        if (!m[j].objnum)
          continue;
        CPDF_Object* pOther = pDoc->GetIndirectObject(m[j].objnum);
        if (pCanonical && pOther && CPDF_Object::IsIdentical(pCanonical, pOther)) {
          groups.Add(m[i].objnum, m[j].objnum);
          m[j].objnum = 0;
        }
      }
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Entries

struct CPDE_Entry {
  int m_Order;  // when it was recorded
  CPDF_Dictionary* m_pHolder;
  FX_DWORD m_HolderNum;  // the indirect object the holder is (or is the dictionary of); 0 when direct
  CFX_ByteString m_Key;
  FX_DWORD m_ValueNum;
  bool m_bDropped;
};

class CPDE_EntryMap {
 public:
  CPDE_EntryMap() = default;
  FX_NONCOPYABLE(CPDE_EntryMap);

  void Add(CPDF_Dictionary* pHolder, FX_DWORD holderNum, const CFX_ByteString& key, FX_DWORD valueNum) {
    m_Store.push_back(CPDE_Entry{static_cast<int>(m_Entries.size()), pHolder, holderNum, key, valueNum, false});
    m_Entries.push_back(&m_Store.back());
  }
  // Orders the entries by value number (stably) and indexes them by holder.
  void Finish() {
    if (m_Entries.size() > 1)
      qsort(m_Entries.data(), m_Entries.size(), sizeof(CPDE_Entry*), CompareEntries);
    for (CPDE_Entry* pEntry : m_Entries)
      m_ByHolder[pEntry->m_pHolder].push_back(pEntry);
  }
  int GetSize() const { return static_cast<int>(m_Entries.size()); }
  CPDE_Entry* At(int i) const { return m_Entries[static_cast<size_t>(i)]; }
  // The entries recorded under the value number: [first, end).
  void Range(FX_DWORD valueNum, int& first, int& end) const {
    first = LowerBound(valueNum);
    end = LowerBound(valueNum + 1);
    if (valueNum == 0xFFFFFFFFu)
      end = GetSize();
  }
  void DropHolder(CPDF_Dictionary* pHolder) {
    auto it = m_ByHolder.find(pHolder);
    if (it == m_ByHolder.end())
      return;
    for (CPDE_Entry* pEntry : it->second)
      pEntry->m_bDropped = true;
  }
  // A direct container is about to be destroyed: entries of the dictionaries inside it go first.
  void DropInside(CPDF_Object* pObj, int depth = 0) {
    if (!pObj || pObj->GetObjNum() || depth > 64)
      return;
    if (CPDF_Dictionary* pDict = pObj->AsDictionary()) {
      DropHolder(pDict);
      FX_POSITION pos = pDict->GetStartPos();
      while (pos) {
        CFX_ByteString key;
        DropInside(pDict->GetNextElement(pos, key), depth + 1);
      }
    } else if (CPDF_Array* pArray = pObj->AsArray()) {
      for (int i = 0; i < pArray->GetCount(); ++i)
        DropInside(pArray->GetElement(i), depth + 1);
    }
  }

 private:
  // Value number first, then the order of recording (C's qsort: see CompareNumbers).
  static int CompareEntries(const void* a, const void* b) {
    const CPDE_Entry* x = *static_cast<CPDE_Entry* const*>(a);
    const CPDE_Entry* y = *static_cast<CPDE_Entry* const*>(b);
    if (x->m_ValueNum != y->m_ValueNum)
      return x->m_ValueNum < y->m_ValueNum ? -1 : 1;
    return x->m_Order < y->m_Order ? -1 : x->m_Order > y->m_Order ? 1 : 0;
  }
  // The first entry whose value number is not below valueNum.
  int LowerBound(FX_DWORD valueNum) const {
    int lo = 0, hi = GetSize();
    while (lo < hi) {
      int mid = lo + (hi - lo) / 2;
      if (At(mid)->m_ValueNum < valueNum)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }

  // An entry for every dictionary entry the document reaches: from the run time's heap, as the
  // compressor's sets (a deque keeps the entries where they are as it grows).
  std::deque<CPDE_Entry> m_Store;
  std::vector<CPDE_Entry*> m_Entries;
  std::unordered_map<const void*, std::vector<CPDE_Entry*>, CPDE_Hash> m_ByHolder;
};

namespace {

bool Resolves(CPDF_Object* pObj) {
  return pObj && pObj->GetDirect();
}

// Prunes a container inside an array: dangling elements go, and containers that pruning empties.
// True when the container was not empty and is now.
bool PruneNested(CPDF_Object* pObj, CPDE_EntryMap& entries, int depth) {
  CPDF_Array* pArray = pObj->AsArray();
  if (!pArray || pArray->GetCount() == 0 || depth > 64)
    return false;
  for (int i = pArray->GetCount() - 1; i >= 0; --i) {
    CPDF_Object* pElement = pArray->GetElement(i);
    if (!Resolves(pElement)) {
      pArray->RemoveAt(i);
    } else if (!pElement->GetObjNum() && PruneNested(pElement, entries, depth + 1)) {
      entries.DropInside(pElement);
      pArray->RemoveAt(i);
    }
  }
  return pArray->GetCount() == 0;
}

void RemoveKey(CPDF_Dictionary* pHolder, const CFX_ByteString& key, CPDE_EntryMap& entries) {
  entries.DropInside(pHolder->GetElement(key.AsView()));
  pHolder->RemoveAt(key.AsView());
}

// Empty or dangling: the entry's key goes (an indirect container it held is deleted). True when
// something changed.
bool PruneEntry(CPDF_Document* pDoc, CPDE_Entry* pEntry, CPDE_EntryMap& entries) {
  CPDF_Dictionary* pHolder = pEntry->m_pHolder;
  CPDF_Object* pRaw = pHolder->GetElement(pEntry->m_Key.AsView());
  CPDF_Object* pValue = pRaw ? pRaw->GetDirect() : nullptr;
  if (!pValue) {
    if (pRaw)
      RemoveKey(pHolder, pEntry->m_Key, entries);
    return true;
  }
  if (CPDF_Array* pArray = pValue->AsArray()) {
    if (pArray->GetCount() == 0) {
      RemoveKey(pHolder, pEntry->m_Key, entries);
      return true;
    }
    bool bNestedRemoved = false;
    for (int i = pArray->GetCount() - 1; i >= 0; --i) {
      CPDF_Object* pElement = pArray->GetElement(i);
      if (!Resolves(pElement)) {
        pArray->RemoveAt(i);
      } else if (!pElement->GetObjNum() && PruneNested(pElement, entries, 1)) {
        entries.DropInside(pElement);
        pArray->RemoveAt(i);
        bNestedRemoved = true;
      }
    }
    if (pArray->GetCount() == 0) {
      FX_DWORD objnum = pArray->GetObjNum();
      RemoveKey(pHolder, pEntry->m_Key, entries);
      if (objnum)
        pDoc->DeleteIndirectObject(objnum);
      return true;
    }
    return bNestedRemoved;
  }
  if (CPDF_Dictionary* pDict = pValue->AsDictionary()) {
    if (pDict->GetCount())
      return false;
    FX_DWORD objnum = pDict->GetObjNum();
    RemoveKey(pHolder, pEntry->m_Key, entries);
    if (objnum)
      pDoc->DeleteIndirectObject(objnum);
    return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Groups and the walk

void CollectPageNumbers(CPDF_Document* pDoc, CPDE_NumberSet& pages) {
  for (int i = 0; i < pDoc->GetPageCount(); ++i) {
    if (CPDF_Dictionary* pPage = pDoc->GetPage(i))
      pages.Add(pPage->GetObjNum());
  }
}

void CollectRoots(CPDF_Document* pDoc, CFX_PtrArray& queue) {
  queue.Add(pDoc->GetRoot());
  CPDF_Parser* pParser = static_cast<CPDF_Parser*>(pDoc->GetParser());
  CPDF_Dictionary* pTrailer = pParser ? pParser->GetTrailer() : nullptr;
  if (HasInfoDictionary(pDoc))
    queue.Add(pTrailer ? pTrailer->GetDict("Info") : pDoc->GetInfo());
  if (pParser && pParser->GetEncryptDict())
    queue.Add(pParser->GetEncryptDict());
  if (pTrailer)
    queue.Add(pTrailer);
}


void CPDE_DuplicateGroups::GetMembers(CFX_DWordArray& out) const {
  CPDE_NumberSet members;
  for (const auto& entry : m_Canonical) {
    if (entry.first != entry.second)
      members.Add(entry.first);
  }
  members.GetSorted(out);
}

void FindDuplicateObjects(CPDE_DuplicateGroups& groups, const CPDE_NumberSet& candidates, CPDF_Document* pDoc) {
  groups.RemoveAll();
  CFX_DWordArray nums;
  candidates.GetSorted(nums);
  CFX_PtrArray fonts, xobjects;
  for (int i = 0; i < nums.GetSize(); ++i) {
    CPDF_Object* pObj = pDoc->GetIndirectObject(nums[i]);
    CPDF_Dictionary* pDict = pObj ? pObj->GetDict() : nullptr;
    CFX_ByteString type = pDict ? pDict->GetString("Type") : CFX_ByteString();
    if (type == "Font")
      fonts.Add(pObj);
    else if (type == "XObject")
      xobjects.Add(pObj);
  }
  for (CFX_PtrArray* pSet : {&fonts, &xobjects}) {
    if (!pSet->GetSize())
      continue;
    CPDE_NumberSet set;
    WalkReachableObjects(pDoc, *pSet, set, nullptr, nullptr);
    GroupIdentical(pDoc, set, groups);
  }
}

bool WalkReachableObjects(CPDF_Document* pDoc, CFX_PtrArray& queue, CPDE_NumberSet& reached,
                          CPDE_DuplicateGroups* pGroups, CPDE_EntryMap* pEntries) {
  CPDE_NumberSet pages;
  CollectPageNumbers(pDoc, pages);
  CPDE_NumberSet orphans;
  CPDE_NumberSet queuedCanonical;
  auto handleEntries = [&](CPDF_Dictionary* pDict, FX_DWORD holderNum, bool bStream) {
    FX_POSITION pos = pDict->GetStartPos();
    while (pos) {
      CFX_ByteString key;
      CPDF_Object* pValue = pDict->GetNextElement(pos, key);
      if (!pValue)
        continue;
      if (pEntries && !IsNeverRecordedKey(key))
        pEntries->Add(pDict, holderNum, key, PDE_ValueObjNum(pValue));
      if (bStream && key == "Length")
        continue;
      if (key == "Fields") {
        if (!bStream)
          reached.Add(PDE_ValueObjNum(pValue));
        continue;
      }
      // An entry that refers back to its own dictionary (a catalog naming itself, say) adds
      // nothing to what is reached; the dictionary stays, since a root or a holder reached it.
      if (pValue->GetDirect() == pDict || !PDE_CanLead(pValue))
        continue;
      PDE_GrowByHalf(queue);
      queue.Add(pValue);
    }
  };
  for (int head = 0; head < queue.GetSize(); ++head) {
    CPDF_Object* pObj = static_cast<CPDF_Object*>(queue[head]);
    if (!pObj)
      continue;
    if (CPDF_Reference* pRef = pObj->AsReference()) {
      FX_DWORD target = pRef->GetRefObjNum();
      FX_DWORD canonical = pGroups ? pGroups->CanonicalOf(target) : 0;
      if (canonical) {
        if (canonical != target)
          pRef->SetRef(pDoc, canonical);
        PDE_GrowByHalf(queue);
        if (queuedCanonical.Add(canonical))
          queue.Add(pDoc->GetIndirectObject(canonical));
      } else {
        PDE_GrowByHalf(queue);
        queue.Add(pRef->GetDirect());
      }
      continue;
    }
    FX_DWORD objnum = pObj->GetObjNum();
    if (objnum == PDFOBJ_DELETED_OBJNUM)
      continue;
    if (objnum && !reached.Add(objnum))
      continue;
    if (CPDF_Array* pArray = pObj->AsArray()) {
      if (objnum && pArray->GetCount() == 0)
        reached.Remove(objnum);
      for (int i = 0; i < pArray->GetCount(); ++i) {
        CPDF_Object* pElement = pArray->GetElement(i);
        if (!PDE_CanLead(pElement))
          continue;
        PDE_GrowByHalf(queue);
        queue.Add(pElement);
      }
    } else if (CPDF_Dictionary* pDict = pObj->AsDictionary()) {
      if (objnum && pDict->GetString("Type") == "Page" && !pages.Has(objnum)) {
        orphans.Add(objnum);
        continue;
      }
      if (objnum && pDict->GetCount() == 0)
        reached.Remove(objnum);
      handleEntries(pDict, objnum, false);
    } else if (CPDF_Stream* pStream = pObj->AsStream()) {
      if (pStream->GetDict())
        handleEntries(pStream->GetDict(), objnum, true);
    }
  }
  queue.RemoveAll();
  CFX_DWordArray orphanNums;
  orphans.GetSorted(orphanNums);
  for (int i = 0; i < orphanNums.GetSize(); ++i)
    reached.Remove(orphanNums[i]);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The pass

bool RemoveEmptyAcroForm(CPDF_Dictionary* pRoot) {
  return RemoveEmptyAcroForm(pRoot, nullptr);
}

bool RemoveEmptyAcroForm(CPDF_Dictionary* pRoot, CPDE_EntryMap* pEntries) {
  CPDF_Dictionary* pForm = pRoot ? pRoot->GetDict("AcroForm") : nullptr;
  if (!pForm || !pForm->KeyExist("DA") || !pForm->KeyExist("DR"))
    return false;
  int count = pForm->GetCount();
  CPDF_Array* pFields = pForm->GetArray("Fields");
  if (count == 2 || (count == 3 && pFields && pFields->GetCount() == 0)) {
    if (pEntries)
      pEntries->DropInside(pRoot->GetElement("AcroForm"));
    pRoot->RemoveAt("AcroForm");
    return true;
  }
  return false;
}

bool PruneAnnotationArrays(CPDF_Document* pDoc) {
  CPDF_Dictionary* pRoot = pDoc->GetRoot();
  CPDF_Dictionary* pOutlines = pRoot ? pRoot->GetDict("Outlines") : nullptr;
  if (pOutlines && pOutlines->GetCount() == 1)
    pRoot->RemoveAt("Outlines");
  for (int i = 0; i < pDoc->GetPageCount(); ++i) {
    CPDF_Dictionary* pPage = pDoc->GetPage(i);
    CPDF_Array* pAnnots = pPage ? pPage->GetArray("Annots") : nullptr;
    for (int j = pAnnots ? pAnnots->GetCount() - 1 : -1; j >= 0; --j) {
      CPDF_Dictionary* pAnnot = pAnnots->GetDictAt(j);
      if (!pAnnot) {
        pAnnots->RemoveAt(j);
        continue;
      }
      CPDF_Object* pParent = pAnnot->GetElement("Parent");
      if (pAnnot->GetString("Subtype") != "Popup" || !pParent || !pParent->IsReference())
        continue;
      // Only an annotation still on the page keeps its pop-up.
      FX_DWORD parentNum = pParent->AsReference()->GetRefObjNum();
      bool bParentHere = false;
      for (int k = 0; k < pAnnots->GetCount() && !bParentHere; ++k) {
        CPDF_Object* pElement = pAnnots->GetElement(k);
        bParentHere = pElement && pElement->IsReference() && pElement->AsReference()->GetRefObjNum() == parentNum &&
                      pElement->GetDirect();
      }
      if (!bParentHere)
        pAnnots->RemoveAt(j);
    }
  }
  return true;
}

bool RemoveUnusedObjects(CPDF_Document* pDoc) {
  CPDF_Dictionary* pRoot = pDoc ? pDoc->GetRoot() : nullptr;
  if (!pRoot)
    return false;
  RemoveEmptyAcroForm(pRoot);
  CPDE_NumberSet visited;
  if (!RemoveUnusedResources(pDoc, visited))
    return false;
  PruneAnnotationArrays(pDoc);

  CPDE_DuplicateGroups groups;
  FindDuplicateObjects(groups, visited, pDoc);
  CPDE_NumberSet reached;
  CPDE_EntryMap entries;
  CFX_PtrArray roots;
  CollectRoots(pDoc, roots);
  WalkReachableObjects(pDoc, roots, reached, &groups, &entries);
  entries.Finish();

  CPDF_Parser* pParser = static_cast<CPDF_Parser*>(pDoc->GetParser());
  CFX_DWordArray held;
  PDE_HeldObjNums(pDoc, held);
  for (int i = 0; i < held.GetSize(); ++i) {
    const FX_DWORD objnum = held[i];
    if (reached.Has(objnum))
      continue;
    FX_BYTE type = pParser ? pParser->GetObjectType(objnum) : PDFXREF_FREE;
    // Object streams are never written; the objects still to be read from them need them.
    if (type == PDFXREF_STREAMHOLDER)
      continue;
    // The entries that refer to it stay: the entry passes below remove them once they dangle.
    if (pDoc->IsObjectLoaded(objnum) || type == PDFXREF_FILE || type == PDFXREF_OBJSTREAM)
      pDoc->DeleteIndirectObject(objnum);
  }

  // Objects that became identical once references to duplicates were turned to one copy (font
  // descriptors over a shared font file, say): every reference to them is turned too.
  CPDE_DuplicateGroups later;
  FindDuplicateObjects(later, visited, pDoc);
  if (!later.IsEmpty()) {
    CPDE_NumberSet reachedAgain;
    CollectRoots(pDoc, roots);
    WalkReachableObjects(pDoc, roots, reachedAgain, &later, nullptr);
    CFX_DWordArray members;
    later.GetMembers(members);
    for (int i = 0; i < members.GetSize(); ++i) {
      if (!reachedAgain.Has(members[i]))
        pDoc->DeleteIndirectObject(members[i]);
    }
  }

  CPDE_NumberSet deletion;
  for (int pass = 0; pass < kMaxEntryPasses; ++pass) {
    bool bChanged = false;
    for (int i = 0; i < entries.GetSize(); ++i) {
      CPDE_Entry* pEntry = entries.At(i);
      if (pEntry->m_bDropped || !PruneEntry(pDoc, pEntry, entries))
        continue;
      bChanged = true;
      pEntry->m_bDropped = true;
      CPDF_Dictionary* pHolder = pEntry->m_pHolder;
      FX_DWORD g = pEntry->m_HolderNum;
      if (!g || pHolder->GetObjNum() != g || pHolder->GetParent() || pHolder->GetCount() || deletion.Has(g))
        continue;
      // An indirect dictionary left empty goes, and so do the keys that refer to it.
      entries.DropHolder(pHolder);
      int first, end;
      entries.Range(g, first, end);
      for (int k = first; k < end; ++k) {
        CPDE_Entry* pRef = entries.At(k);
        if (pRef->m_bDropped)
          continue;
        pRef->m_bDropped = true;
        CPDF_Object* pRaw = pRef->m_pHolder->GetElement(pRef->m_Key.AsView());
        if (pRaw && pRaw->IsReference() && pRaw->AsReference()->GetRefObjNum() == g)
          pRef->m_pHolder->RemoveAt(pRef->m_Key.AsView());
      }
      deletion.Add(g);
      RemoveEmptyAcroForm(pRoot, &entries);
    }
    if (!bChanged)
      break;
  }
  CFX_DWordArray deleted;
  deletion.GetSorted(deleted);
  for (int i = 0; i < deleted.GetSize(); ++i) {
    if (CPDF_Object* pObj = pDoc->GetIndirectObject(deleted[i]))
      pDoc->ReleaseColorSpace(pObj);
    pDoc->DeleteIndirectObject(deleted[i]);
  }
  return true;
}
