// Unused named resources. Every content stream that can draw is scanned with the resource
// dictionaries its names resolve through (its own, then those of what draws it, as readers look
// names up); an entry of a category dictionary is taken out only when every content that can reach
// that dictionary was scanned and none names it. Afterwards every page's content is scanned again:
// a page on which a name that resolved before no longer does gets its resources back.
#include <unordered_map>
#include <vector>

#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_serial.h"
#include "pde_prune.h"

namespace {

const char* const kCategories[] = {"Font", "XObject", "ExtGState", "Shading", "Pattern"};

// Forms inside forms (and patterns, glyph procedures) are followed this deep; the resource chain
// of a content stream is at most this long.
constexpr int kMaxNesting = 32;
// Inherited page attributes are looked up through at most this many parents, as pages are loaded.
constexpr int kMaxPageLevel = 999;

bool IsNameEnd(FX_BYTE ch) {
  return PDF_CharClass[ch] == 'W' || PDF_CharClass[ch] == 'D';
}

bool IsCategory(const CFX_ByteString& key) {
  for (const char* category : kCategories) {
    if (key == category)
      return true;
  }
  return false;
}

// A set of pointers, from the run time's heap as CPDE_NumberSet.
class PtrSet {
 public:
  PtrSet() = default;
  FX_NONCOPYABLE(PtrSet);
  // True when it was not held before.
  bool Insert(const void* p) { return m_Set.insert(p).second; }
  bool Has(const void* p) const { return m_Set.count(p) != 0; }
  template <typename Fn>
  void ForEach(Fn fn) const {
    for (const void* p : m_Set)
      fn(const_cast<void*>(p));
  }

 private:
  std::unordered_set<const void*, CPDE_Hash> m_Set;
};

// Pointers and bytes as one key.
std::string KeyOf(const void* const* pointers, int count, const CFX_ByteStringView& text = CFX_ByteStringView()) {
  std::string key(reinterpret_cast<const char*>(pointers), static_cast<size_t>(count) * sizeof(void*));
  return key.append(reinterpret_cast<const char*>(text.raw_str()), static_cast<size_t>(text.GetLength()));
}

// The page's resources, inherited from the page tree when the page has none, and the dictionary
// that holds them.
CPDF_Dictionary* PageResources(CPDF_Dictionary* pPage, CPDF_Dictionary*& pHolder) {
  pHolder = nullptr;
  CPDF_Dictionary* pNode = pPage;
  for (int level = 0; pNode && level <= kMaxPageLevel; ++level) {
    if (CPDF_Object* pResources = pNode->GetElementValue("Resources")) {
      pHolder = pNode;
      return pResources->AsDictionary();
    }
    CPDF_Dictionary* pParent = pNode->GetDict("Parent");
    pNode = pParent == pNode ? nullptr : pParent;
  }
  return nullptr;
}

typedef std::vector<CPDF_Dictionary*> Chain;  // resource dictionaries, innermost first

// What one page's content names: for each content stream scanned, the names that resolved.
struct PageUse {
  CPDE_NameSet m_Resolved;  // keyed by stream and name
  // The category dictionaries of every resource dictionary the page's content resolves through.
  PtrSet m_Categories;
};

// Scans the content of every page (and what it draws) of a document. A second scan of the same
// document reads the names of each stream from the first.
class ContentScan {
 public:
  ContentScan(CPDF_Document* pDoc, const ContentScan* pEarlier)
      : m_pDoc(pDoc), m_pEarlier(pEarlier) {}
  ~ContentScan() {
    for (PageUse* pUse : m_Pages)
      delete pUse;
    for (auto* pMap : {&m_Used, &m_Names}) {
      for (auto& entry : *pMap)
        delete entry.second;
    }
  }
  FX_NONCOPYABLE(ContentScan);

  void ScanPages() {
    for (int i = 0; i < m_pDoc->GetPageCount(); ++i) {
      m_Pages.push_back(new PageUse);
      if (CPDF_Dictionary* pPage = m_pDoc->GetPage(i))
        ScanPage(*m_Pages.back(), pPage);
    }
  }

  int PageCount() const { return static_cast<int>(m_Pages.size()); }
  const PageUse& Page(int index) const { return *m_Pages[static_cast<size_t>(index)]; }
  // Names used through a category dictionary.
  bool IsUsed(CPDF_Dictionary* pCategory, const CFX_ByteString& name) const {
    auto it = m_Used.find(pCategory);
    return it != m_Used.end() && it->second->Has(name.AsView());
  }
  // A holder (a page, a page-tree node it inherits from, a form, a pattern, a Type 3 font, an
  // appearance) whose "Resources" only scanned content resolves names through.
  bool IsScannedHolder(CPDF_Dictionary* pHolder) const { return m_Holders.Has(pHolder); }
  // A resource dictionary that content which could not be scanned may use.
  bool IsOpen(CPDF_Dictionary* pResources) const { return m_Open.Has(pResources); }

 private:
  struct Item {
    CPDF_Stream* m_pStream;
    Chain m_Chain;
    int m_Depth;
  };

  void ScanPage(PageUse& use, CPDF_Dictionary* pPage) {
    CPDF_Dictionary* pHolder = nullptr;
    CPDF_Dictionary* pResources = PageResources(pPage, pHolder);
    Chain chain;
    if (pResources) {
      chain.push_back(pResources);
      m_Holders.Insert(pHolder);
    }
    std::vector<Item> queue;
    CPDF_Object* pContents = pPage->GetElementValue("Contents");
    if (CPDF_Array* pParts = pContents ? pContents->AsArray() : nullptr) {
      for (int i = 0; i < pParts->GetCount(); ++i)
        AddStream(queue, pParts->GetElementValue(i), chain, 0);
    } else {
      AddStream(queue, pContents, chain, 0);
    }
    // Appearances draw with their own resources and, where a reader falls back, the page's.
    CPDF_Array* pAnnots = pPage->GetArray("Annots");
    for (int i = 0; pAnnots && i < pAnnots->GetCount(); ++i) {
      CPDF_Dictionary* pAnnot = pAnnots->GetDictAt(i);
      CPDF_Dictionary* pAP = pAnnot ? pAnnot->GetDict("AP") : nullptr;
      for (const char* kind : {"N", "R", "D"}) {
        CPDF_Object* pAppearance = pAP ? pAP->GetElementValue(kind) : nullptr;
        if (CPDF_Dictionary* pStates = pAppearance ? pAppearance->AsDictionary() : nullptr) {
          FX_POSITION pos = pStates->GetStartPos();
          while (pos) {
            CFX_ByteString state;
            CPDF_Object* pState = pStates->GetNextElement(pos, state);
            AddDrawn(queue, pState ? pState->GetDirect() : nullptr, chain, 0);
          }
        } else {
          AddDrawn(queue, pAppearance, chain, 0);
        }
      }
    }
    CPDE_NameSet done;  // stream and chain
    for (size_t head = 0; head < queue.size(); ++head) {
      Item item = queue[head];
      std::vector<const void*> key(1, item.m_pStream);
      key.insert(key.end(), item.m_Chain.begin(), item.m_Chain.end());
      if (!done.AddKey(KeyOf(key.data(), static_cast<int>(key.size()))))
        continue;
      Scan(item, use, queue);
    }
  }

  // A content stream that draws with the chain.
  void AddStream(std::vector<Item>& queue, CPDF_Object* pObj, const Chain& chain, int depth) {
    CPDF_Stream* pStream = pObj ? pObj->AsStream() : nullptr;
    if (pStream)
      queue.push_back(Item{pStream, chain, depth});
  }

  // Something with content and perhaps resources of its own (a form, a pattern, an appearance):
  // its names resolve through its own resources first.
  void AddDrawn(std::vector<Item>& queue, CPDF_Object* pObj, const Chain& outer, int depth) {
    CPDF_Stream* pStream = pObj ? pObj->AsStream() : nullptr;
    CPDF_Dictionary* pDict = pStream ? pStream->GetDict() : nullptr;
    if (!pDict || depth > kMaxNesting)
      return;
    AddStream(queue, pStream, Inner(pDict, outer), depth);
  }

  Chain Inner(CPDF_Dictionary* pHolder, const Chain& outer) {
    Chain chain;
    if (CPDF_Dictionary* pOwn = pHolder->GetDict("Resources")) {
      chain.push_back(pOwn);
      m_Holders.Insert(pHolder);
    }
    for (CPDF_Dictionary* pResources : outer) {
      if (static_cast<int>(chain.size()) >= kMaxNesting)
        break;
      bool bThere = false;
      for (CPDF_Dictionary* pHeld : chain)
        bThere = bThere || pHeld == pResources;
      if (!bThere)
        chain.push_back(pResources);
    }
    return chain;
  }

  // The names of a stream, read once; null when its data cannot be decoded.
  const CPDE_NameSet* NamesOf(CPDF_Stream* pStream) {
    auto it = m_Names.find(pStream);
    if (it != m_Names.end())
      return it->second;
    if (m_pEarlier) {
      auto earlier = m_pEarlier->m_Names.find(pStream);
      if (earlier != m_pEarlier->m_Names.end())
        return earlier->second;
    }
    CPDF_StreamAccessor acc;
    CPDE_NameSet* pNames = nullptr;
    if (acc.LoadAllData(pStream, FALSE)) {
      pNames = new CPDE_NameSet;
      pNames->Scan(acc.GetData(), acc.GetSize());
    }
    m_Names[pStream] = pNames;
    return pNames;
  }

  void Scan(const Item& item, PageUse& use, std::vector<Item>& queue) {
    for (CPDF_Dictionary* pResources : item.m_Chain) {
      for (const char* category : kCategories) {
        if (CPDF_Dictionary* pCategory = pResources->GetDict(category))
          use.m_Categories.Insert(pCategory);
      }
    }
    const CPDE_NameSet* pNames = NamesOf(item.m_pStream);
    if (!pNames) {
      // Content that could not be read may name anything it can reach.
      for (CPDF_Dictionary* pResources : item.m_Chain)
        m_Open.Insert(pResources);
      return;
    }
    const void* pStream = item.m_pStream;
    pNames->ForEach([&](const CFX_ByteStringView& name) {
      for (CPDF_Dictionary* pResources : item.m_Chain) {
        for (const char* category : kCategories) {
          CPDF_Dictionary* pCategory = pResources->GetDict(category);
          if (!pCategory || !pCategory->KeyExist(name))
            continue;
          CPDE_NameSet*& pUsed = m_Used[pCategory];
          if (!pUsed)
            pUsed = new CPDE_NameSet;
          pUsed->Add(name);
          use.m_Resolved.AddKey(KeyOf(&pStream, 1, name));
          AddWhatItDraws(queue, category, pCategory->GetElementValue(name), item);
        }
      }
    });
  }

  // Forms, tiling patterns, Type 3 glyph procedures and soft-mask groups draw content of their own.
  void AddWhatItDraws(std::vector<Item>& queue, const char* category, CPDF_Object* pValue, const Item& item) {
    const int depth = item.m_Depth + 1;
    CPDF_Dictionary* pDict = pValue ? pValue->GetDict() : nullptr;
    if (!pDict || depth > kMaxNesting)
      return;
    CFX_ByteString type = category;
    if ((type == "XObject" && pDict->GetString("Subtype") == "Form") || (type == "Pattern" && pValue->IsStream())) {
      AddDrawn(queue, pValue, item.m_Chain, depth);
    } else if (type == "Font" && pDict->GetString("Subtype") == "Type3") {
      Chain chain = Inner(pDict, item.m_Chain);
      CPDF_Dictionary* pProcs = pDict->GetDict("CharProcs");
      FX_POSITION pos = pProcs ? pProcs->GetStartPos() : nullptr;
      while (pos) {
        CFX_ByteString glyph;
        CPDF_Object* pProc = pProcs->GetNextElement(pos, glyph);
        AddStream(queue, pProc ? pProc->GetDirect() : nullptr, chain, depth);
      }
    } else if (type == "ExtGState") {
      CPDF_Dictionary* pMask = pDict->GetDict("SMask");
      if (pMask)
        AddDrawn(queue, pMask->GetElementValue("G"), item.m_Chain, depth);
    }
  }

  CPDF_Document* m_pDoc;
  const ContentScan* m_pEarlier;
  std::vector<PageUse*> m_Pages;
  // category dictionary -> the names used through it
  std::unordered_map<const void*, CPDE_NameSet*, CPDE_Hash> m_Used;
  // stream -> its names, null when it cannot be read
  std::unordered_map<const void*, CPDE_NameSet*, CPDE_Hash> m_Names;
  PtrSet m_Holders;
  PtrSet m_Open;
};

void CollectWalkRoots(CPDF_Document* pDoc, std::vector<CPDF_Object*>& roots) {
  CFX_PtrArray queue;
  CollectRoots(pDoc, queue);
  for (int i = 0; i < queue.GetSize(); ++i)
    roots.push_back(static_cast<CPDF_Object*>(queue[i]));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Names

void CPDE_NameSet::Scan(FX_LPCBYTE pData, FX_DWORD size) {
  for (FX_DWORD i = 0; i < size; ++i) {
    if (pData[i] != '/')
      continue;
    FX_DWORD end = i + 1;
    while (end < size && !IsNameEnd(pData[end]))
      ++end;
    CFX_ByteStringView raw(pData + i + 1, static_cast<FX_STRSIZE>(end - i - 1));
    if (FXSYS_memchr(raw.raw_str(), '#', raw.GetLength()))
      Add(PDF_NameDecode(raw).AsView());
    else
      Add(raw);
    i = end - 1;
  }
}

// ---------------------------------------------------------------------------------------------
// The pass

struct CPDE_ResourcePruner::Detached {
  CPDF_Dictionary* m_pCategory;
  CFX_ByteString m_Name;
  CPDF_Object* m_pValue;  // owned until it is put back
};

struct CPDE_ResourcePruner::State {
  explicit State(CPDF_Document* pDoc) : m_Before(pDoc, nullptr) {}
  ContentScan m_Before;
  std::vector<Detached> m_Detached;
};

CPDE_ResourcePruner::CPDE_ResourcePruner(CPDF_Document* pDoc) : m_pDoc(pDoc), m_pState(new State(pDoc)) {}

CPDE_ResourcePruner::~CPDE_ResourcePruner() {
  for (Detached& entry : m_pState->m_Detached)
    entry.m_pValue->Release();
  delete m_pState;
}

void CPDE_ResourcePruner::Prune(CPDE_NumberSet& visited) {
  ContentScan& scan = m_pState->m_Before;
  scan.ScanPages();
  CPDE_NumberSet pages;
  CollectPageNumbers(m_pDoc, pages);
  // Everything the document reaches, where resource dictionaries that only scanned content uses
  // lead only to the entries it names. A resource dictionary or category dictionary reached in
  // any other way is walked whole.
  enum Mode { kWhole, kResources, kCategory };
  std::vector<std::pair<CPDF_Object*, Mode>> queue;
  std::vector<CPDF_Object*> roots;
  CollectWalkRoots(m_pDoc, roots);
  for (CPDF_Object* pRoot : roots)
    queue.push_back(std::make_pair(pRoot, kWhole));
  PtrSet whole;        // containers walked whole
  PtrSet filtered[3];  // by mode: resource and category dictionaries walked in part
  for (size_t head = 0; head < queue.size(); ++head) {
    CPDF_Object* pObj = queue[head].first;
    const Mode mode = queue[head].second;
    if (pObj && pObj->IsReference())
      pObj = pObj->GetDirect();
    if (!pObj || pObj->GetObjNum() == PDFOBJ_DELETED_OBJNUM)
      continue;
    if (mode == kWhole ? !whole.Insert(pObj) : (whole.Has(pObj) || !filtered[mode].Insert(pObj)))
      continue;
    if (pObj->GetObjNum())
      visited.Add(pObj->GetObjNum());
    if (CPDF_Array* pArray = pObj->AsArray()) {
      for (int i = 0; i < pArray->GetCount(); ++i) {
        if (PDE_CanLead(pArray->GetElement(i)))
          queue.push_back(std::make_pair(pArray->GetElement(i), kWhole));
      }
      continue;
    }
    CPDF_Dictionary* pDict = pObj->GetDict();
    if (!pDict)
      continue;
    // A page that is not one of the document's pages is left to the object pass, which drops it.
    if (!pObj->IsStream() && pObj->GetObjNum() && pDict->GetString("Type") == "Page" &&
        !pages.Has(pObj->GetObjNum()))
      continue;
    FX_POSITION pos = pDict->GetStartPos();
    while (pos) {
      CFX_ByteString key;
      CPDF_Object* pValue = pDict->GetNextElement(pos, key);
      if (!PDE_CanLead(pValue))
        continue;
      Mode next = kWhole;
      CPDF_Object* pTarget = pValue->GetDirect();
      bool bDict = pTarget && pTarget->IsDictionary();
      if (mode == kWhole && key == "Resources" && bDict && scan.IsScannedHolder(pDict) &&
          !scan.IsOpen(pTarget->AsDictionary()))
        next = kResources;
      else if (mode == kResources && IsCategory(key) && bDict)
        next = kCategory;
      else if (mode == kCategory && !scan.IsUsed(pDict, key))
        continue;
      queue.push_back(std::make_pair(pValue, next));
    }
  }
  // The entries that no scanned content names, of category dictionaries that only such content
  // reaches, unless what they list is kept anyway (a font used under another name elsewhere stays
  // listed here too).
  std::vector<CPDF_Dictionary*> categories;
  filtered[kCategory].ForEach([&](void* pObj) {
    if (!whole.Has(pObj))
      categories.push_back(static_cast<CPDF_Object*>(pObj)->AsDictionary());
  });
  for (CPDF_Dictionary* pCategory : categories) {
    std::vector<CFX_ByteString> unused;
    FX_POSITION pos = pCategory->GetStartPos();
    while (pos) {
      CFX_ByteString key;
      CPDF_Object* pValue = pCategory->GetNextElement(pos, key);
      CPDF_Object* pTarget = pValue ? pValue->GetDirect() : nullptr;
      if (!scan.IsUsed(pCategory, key) && !(pTarget && pTarget->GetObjNum() && whole.Has(pTarget)))
        unused.push_back(key);
    }
    for (const CFX_ByteString& name : unused)
      Detach(pCategory, name);
  }
}

bool CPDE_ResourcePruner::Detach(CPDF_Dictionary* pCategory, const CFX_ByteString& name) {
  CPDF_Object* pValue = pCategory ? pCategory->GetElement(name.AsView()) : nullptr;
  CPDF_Object* pCopy = pValue ? pValue->Clone() : nullptr;
  if (!pCopy)
    return false;
  m_pState->m_Detached.push_back(Detached{pCategory, name, pCopy});
  pCategory->RemoveAt(name.AsView());
  return true;
}

int CPDE_ResourcePruner::RestoreUnresolved() {
  ContentScan after(m_pDoc, &m_pState->m_Before);
  after.ScanPages();
  const ContentScan& before = m_pState->m_Before;
  PtrSet restore;
  int pages = 0;
  for (int i = 0; i < before.PageCount() && i < after.PageCount(); ++i) {
    const CPDE_NameSet& now = after.Page(i).m_Resolved;
    bool bLost = false;
    before.Page(i).m_Resolved.ForEachKey([&](const std::string& use) { bLost = bLost || !now.HasKey(use); });
    if (!bLost)
      continue;
    ++pages;
    before.Page(i).m_Categories.ForEach([&](void* pCategory) { restore.Insert(pCategory); });
  }
  std::vector<Detached> kept;
  for (Detached& entry : m_pState->m_Detached) {
    if (restore.Has(entry.m_pCategory))
      entry.m_pCategory->SetAt(entry.m_Name.AsView(), entry.m_pValue);
    else
      kept.push_back(entry);
  }
  m_pState->m_Detached.swap(kept);
  return pages;
}

bool RemoveUnusedResources(CPDF_Document* pDoc, CPDE_NumberSet& visited) {
  if (!pDoc || !pDoc->GetRoot())
    return false;
  CPDE_ResourcePruner pruner(pDoc);
  pruner.Prune(visited);
  pruner.RestoreUnresolved();
  return true;
}
