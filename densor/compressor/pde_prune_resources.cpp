// Unused named resources. Every content stream that can draw is scanned with the resource
// dictionaries its names resolve through (its own, then those of what draws it, as readers look
// names up); an entry of a category dictionary is taken out only when every content that can reach
// that dictionary was scanned and none names it. Afterwards every page's content is scanned again:
// a page on which a name that resolved before no longer does gets its resources back.
#include <map>
#include <set>
#include <string>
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

std::string Key(const CFX_ByteString& name) {
  return std::string(name.c_str(), static_cast<size_t>(name.GetLength()));
}

bool IsCategory(const CFX_ByteString& key) {
  for (const char* category : kCategories) {
    if (key == category)
      return true;
  }
  return false;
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
  std::set<std::pair<CPDF_Stream*, std::string>> m_Resolved;
  // The category dictionaries of every resource dictionary the page's content resolves through.
  std::set<CPDF_Dictionary*> m_Categories;
};

// Scans the content of every page (and what it draws) of a document.
class ContentScan {
 public:
  explicit ContentScan(CPDF_Document* pDoc) : m_pDoc(pDoc) {}

  void ScanPages() {
    m_Pages.assign(static_cast<size_t>(m_pDoc->GetPageCount()), PageUse());
    for (int i = 0; i < m_pDoc->GetPageCount(); ++i) {
      if (CPDF_Dictionary* pPage = m_pDoc->GetPage(i))
        ScanPage(i, pPage);
    }
  }

  const std::vector<PageUse>& Pages() const { return m_Pages; }
  // Names used through a category dictionary.
  bool IsUsed(CPDF_Dictionary* pCategory, const CFX_ByteString& name) const {
    auto it = m_Used.find(pCategory);
    return it != m_Used.end() && it->second.count(Key(name));
  }
  // A holder (a page, a page-tree node it inherits from, a form, a pattern, a Type 3 font, an
  // appearance) whose "Resources" only scanned content resolves names through.
  bool IsScannedHolder(CPDF_Dictionary* pHolder) const { return m_Holders.count(pHolder) != 0; }
  // A resource dictionary that content which could not be scanned may use.
  bool IsOpen(CPDF_Dictionary* pResources) const { return m_Open.count(pResources) != 0; }

 private:
  struct Item {
    CPDF_Stream* m_pStream;
    Chain m_Chain;
    int m_Depth;
  };

  void ScanPage(int index, CPDF_Dictionary* pPage) {
    CPDF_Dictionary* pHolder = nullptr;
    CPDF_Dictionary* pResources = PageResources(pPage, pHolder);
    Chain chain;
    if (pResources) {
      chain.push_back(pResources);
      m_Holders.insert(pHolder);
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
    PageUse& use = m_Pages[static_cast<size_t>(index)];
    std::set<std::pair<CPDF_Stream*, Chain>> done;
    for (size_t head = 0; head < queue.size(); ++head) {
      Item item = queue[head];
      if (!done.insert(std::make_pair(item.m_pStream, item.m_Chain)).second)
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
      m_Holders.insert(pHolder);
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
  const std::set<std::string>* NamesOf(CPDF_Stream* pStream) {
    auto it = m_Names.find(pStream);
    if (it != m_Names.end())
      return it->second.m_bRead ? &it->second.m_Names : nullptr;
    Names& names = m_Names[pStream];
    CPDF_StreamAccessor acc;
    names.m_bRead = acc.LoadAllData(pStream, FALSE) != FALSE;
    if (!names.m_bRead)
      return nullptr;
    CPDE_NameSet set;
    set.Scan(acc.GetData(), acc.GetSize());
    set.ForEach([&names](const CFX_ByteString& name) { names.m_Names.insert(Key(name)); });
    return &names.m_Names;
  }

  void Scan(const Item& item, PageUse& use, std::vector<Item>& queue) {
    for (CPDF_Dictionary* pResources : item.m_Chain) {
      for (const char* category : kCategories) {
        if (CPDF_Dictionary* pCategory = pResources->GetDict(category))
          use.m_Categories.insert(pCategory);
      }
    }
    const std::set<std::string>* pNames = NamesOf(item.m_pStream);
    if (!pNames) {
      // Content that could not be read may name anything it can reach.
      for (CPDF_Dictionary* pResources : item.m_Chain)
        m_Open.insert(pResources);
      return;
    }
    for (const std::string& name : *pNames) {
      CFX_ByteStringView key(reinterpret_cast<FX_LPCBYTE>(name.data()), static_cast<FX_STRSIZE>(name.size()));
      for (CPDF_Dictionary* pResources : item.m_Chain) {
        for (const char* category : kCategories) {
          CPDF_Dictionary* pCategory = pResources->GetDict(category);
          if (!pCategory || !pCategory->KeyExist(key))
            continue;
          m_Used[pCategory].insert(name);
          use.m_Resolved.insert(std::make_pair(item.m_pStream, name));
          AddWhatItDraws(queue, category, pCategory->GetElementValue(key), item);
        }
      }
    }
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

  struct Names {
    bool m_bRead = false;
    std::set<std::string> m_Names;
  };

  CPDF_Document* m_pDoc;
  std::vector<PageUse> m_Pages;
  std::map<CPDF_Stream*, Names> m_Names;
  std::map<CPDF_Dictionary*, std::set<std::string>> m_Used;
  std::set<CPDF_Dictionary*> m_Holders;
  std::set<CPDF_Dictionary*> m_Open;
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

void CPDE_NameSet::AddAll(const CPDE_NameSet& other) {
  other.ForEach([this](const CFX_ByteString& name) { m_Map.SetAt(name.AsView(), nullptr); });
}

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
  explicit State(CPDF_Document* pDoc) : m_Before(pDoc) {}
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
  std::set<CPDF_Object*> whole;  // containers walked whole
  std::set<CPDF_Object*> filtered[3];  // by mode: resource and category dictionaries walked in part
  for (size_t head = 0; head < queue.size(); ++head) {
    CPDF_Object* pObj = queue[head].first;
    const Mode mode = queue[head].second;
    if (pObj && pObj->IsReference())
      pObj = pObj->GetDirect();
    if (!pObj || pObj->GetObjNum() == PDFOBJ_DELETED_OBJNUM)
      continue;
    if (mode == kWhole ? !whole.insert(pObj).second : (whole.count(pObj) || !filtered[mode].insert(pObj).second))
      continue;
    if (pObj->GetObjNum())
      visited.Add(pObj->GetObjNum());
    if (CPDF_Array* pArray = pObj->AsArray()) {
      for (int i = 0; i < pArray->GetCount(); ++i)
        queue.push_back(std::make_pair(pArray->GetElement(i), kWhole));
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
      if (!pValue)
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
  for (CPDF_Object* pObj : filtered[kCategory]) {
    if (whole.count(pObj))
      continue;
    CPDF_Dictionary* pCategory = pObj->AsDictionary();
    std::vector<CFX_ByteString> unused;
    FX_POSITION pos = pCategory->GetStartPos();
    while (pos) {
      CFX_ByteString key;
      CPDF_Object* pValue = pCategory->GetNextElement(pos, key);
      CPDF_Object* pTarget = pValue ? pValue->GetDirect() : nullptr;
      if (!scan.IsUsed(pCategory, key) && !(pTarget && pTarget->GetObjNum() && whole.count(pTarget)))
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
  ContentScan after(m_pDoc);
  after.ScanPages();
  const std::vector<PageUse>& before = m_pState->m_Before.Pages();
  std::set<CPDF_Dictionary*> restore;
  int pages = 0;
  for (size_t i = 0; i < before.size() && i < after.Pages().size(); ++i) {
    const std::set<std::pair<CPDF_Stream*, std::string>>& now = after.Pages()[i].m_Resolved;
    bool bLost = false;
    for (const auto& use : before[i].m_Resolved)
      bLost = bLost || !now.count(use);
    if (!bLost)
      continue;
    ++pages;
    restore.insert(before[i].m_Categories.begin(), before[i].m_Categories.end());
  }
  std::vector<Detached> kept;
  for (Detached& entry : m_pState->m_Detached) {
    if (restore.count(entry.m_pCategory))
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
