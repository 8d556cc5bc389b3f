// Unused named resources: what each page's content (and the form's) names against what the
// resource dictionaries list.
#include <stdlib.h>

#include "fpdfapi/forms/cpdf_annotlist.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_serial.h"
#include "pde_prune.h"

namespace {

const char* const kCategories[] = {"Font", "XObject", "ExtGState", "Shading", "Pattern"};

// Resources listed by what a resource lists (forms, patterns, Type 3 fonts) are followed this deep.
constexpr int kMaxResourceDepth = 32;

bool IsNameEnd(FX_BYTE ch) {
  return PDF_CharClass[ch] == 'W' || PDF_CharClass[ch] == 'D';
}

void CollectEntries(int pageIndex, CPDF_Dictionary* pCategory, CPDE_ResourceRecords& records, int depth);

void CollectAllCategories(int pageIndex, CPDF_Dictionary* pResources, CPDE_ResourceRecords& records, int depth) {
  if (!pResources || depth > kMaxResourceDepth)
    return;
  for (const char* category : kCategories)
    CollectEntries(pageIndex, pResources->GetDict(category), records, depth);
}

void CollectEntries(int pageIndex, CPDF_Dictionary* pCategory, CPDE_ResourceRecords& records, int depth) {
  FX_POSITION pos = pCategory ? pCategory->GetStartPos() : nullptr;
  while (pos) {
    CFX_ByteString key;
    CPDF_Object* pValue = pCategory->GetNextElement(pos, key);
    CPDF_Object* pObj = pValue ? pValue->GetDirect() : nullptr;
    if (!pObj || !(pObj->IsDictionary() || pObj->IsStream()))
      continue;
    FX_DWORD objnum = pObj->GetObjNum();
    if (!objnum || objnum == PDFOBJ_DELETED_OBJNUM)
      continue;
    records.Add(pageIndex, key, objnum, pObj);
    CPDF_Dictionary* pDict = pObj->GetDict();
    CPDF_Dictionary* pOwn = pDict ? pDict->GetDict("Resources") : nullptr;
    if (pOwn && pOwn != pCategory)
      CollectAllCategories(pageIndex, pOwn, records, depth + 1);
  }
}

// By object number, then name (C's qsort: the library must not export std:: instantiations).
int CompareRecords(const void* a, const void* b) {
  const CPDE_ResourceRecord* x = *static_cast<CPDE_ResourceRecord* const*>(a);
  const CPDE_ResourceRecord* y = *static_cast<CPDE_ResourceRecord* const*>(b);
  if (x->m_ObjNum != y->m_ObjNum)
    return x->m_ObjNum < y->m_ObjNum ? -1 : 1;
  return x->m_Name.Compare(y->m_Name.AsView());
}

// Drops the records for which the predicate holds.
template <typename Pred>
void RemoveRecordsIf(CPDE_ResourceRecords& records, Pred pred) {
  for (int i = records.GetSize() - 1; i >= 0; --i) {
    if (pred(records.GetAt(i)))
      records.RemoveAt(i);
  }
}

// An empty name stands for a resource listed under an empty key, which is always kept.
bool IsNameUsed(const CPDE_NameSet& names, const CFX_ByteString& name) {
  return name.IsEmpty() || names.Has(name.AsView());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Names

void CPDE_NameSet::AddAll(const CPDE_NameSet& other) {
  FX_POSITION pos = other.m_Map.GetStartPosition();
  while (pos) {
    CFX_ByteString key;
    void* value = nullptr;
    other.m_Map.GetNextAssoc(pos, key, value);
    m_Map.SetAt(key.AsView(), nullptr);
  }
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

CPDE_ContentNames::~CPDE_ContentNames() {
  FX_POSITION pos = m_Cache.GetStartPosition();
  while (pos) {
    void* key = nullptr;
    void* value = nullptr;
    m_Cache.GetNextAssoc(pos, key, value);
    FX_Delete(static_cast<CPDE_NameSet*>(value));
  }
}

void CPDE_ContentNames::Collect(const CPDE_NumberSet& pages, CFX_PtrArray& queue, CPDE_NameSet& names,
                                CPDE_NumberSet& visited) {
  FX_DWORD startPage = 0;
  if (queue.GetSize()) {
    CPDF_Object* pFirst = static_cast<CPDF_Object*>(queue[0]);
    CPDF_Object* pDirect = pFirst ? pFirst->GetDirect() : nullptr;
    if (pDirect && pDirect->IsDictionary() && pDirect->AsDictionary()->GetString("Type") == "Page")
      startPage = pDirect->GetObjNum();
  }
  CPDE_NumberSet taken;
  CFX_PtrArray content;  // streams whose data is content, in marking order
  auto mark = [&content](CPDF_Object* pObj) {
    CPDF_Object* pDirect = pObj ? pObj->GetDirect() : nullptr;
    if (pDirect && pDirect->IsStream())
      content.Add(pDirect);
  };
  for (int head = 0; head < queue.GetSize(); ++head) {
    CPDF_Object* pObj = static_cast<CPDF_Object*>(queue[head]);
    if (!pObj)
      continue;
    if (CPDF_Reference* pRef = pObj->AsReference()) {
      if (CPDF_Object* pTarget = pRef->GetDirect())
        queue.Add(pTarget);
      continue;
    }
    FX_DWORD objnum = pObj->GetObjNum();
    if (objnum == PDFOBJ_DELETED_OBJNUM)
      continue;
    if (objnum) {
      if (!taken.Add(objnum))
        continue;
      visited.Add(objnum);
    }
    switch (pObj->GetType()) {
      case PDFOBJ_STRING: {
        const CFX_ByteString& str = static_cast<CPDF_String*>(pObj)->GetString();
        names.Scan(reinterpret_cast<FX_LPCBYTE>(str.raw_str()), static_cast<FX_DWORD>(str.GetLength()));
        break;
      }
      case PDFOBJ_ARRAY: {
        CPDF_Array* pArray = pObj->AsArray();
        for (int i = 0; i < pArray->GetCount(); ++i)
          queue.Add(pArray->GetElement(i));
        break;
      }
      case PDFOBJ_DICTIONARY: {
        CPDF_Dictionary* pDict = pObj->AsDictionary();
        if (objnum && objnum != startPage && pages.Has(objnum))
          break;
        FX_POSITION pos = pDict->GetStartPos();
        while (pos) {
          CFX_ByteString key;
          CPDF_Object* pValue = pDict->GetNextElement(pos, key);
          if (key == "Parent")
            continue;
          CPDF_Object* pDirect = pValue ? pValue->GetDirect() : nullptr;
          if (key == "Contents" && pDirect && (pDirect->IsStream() || pDirect->IsArray())) {
            if (CPDF_Array* pParts = pDirect->AsArray()) {
              for (int i = 0; i < pParts->GetCount(); ++i)
                mark(pParts->GetElement(i));
            } else {
              mark(pDirect);
            }
          } else if (key == "CharProcs" && pDirect && pDirect->IsDictionary()) {
            FX_POSITION procPos = pDirect->AsDictionary()->GetStartPos();
            while (procPos) {
              CFX_ByteString glyph;
              mark(pDirect->AsDictionary()->GetNextElement(procPos, glyph));
            }
          } else {
            queue.Add(pValue);
          }
        }
        break;
      }
      case PDFOBJ_STREAM: {
        CPDF_Dictionary* pDict = pObj->AsStream()->GetDict();
        if (!pDict)
          break;
        if (pDict->KeyExist("Resources") || pDict->GetString("Subtype") == "Form")
          content.Add(pObj);
        FX_POSITION pos = pDict->GetStartPos();
        while (pos) {
          CFX_ByteString key;
          queue.Add(pDict->GetNextElement(pos, key));
        }
        break;
      }
      default:
        break;
    }
  }
  queue.RemoveAll();
  for (int i = 0; i < content.GetSize(); ++i) {
    CPDF_Stream* pStream = static_cast<CPDF_Object*>(content[i])->AsStream();
    FX_DWORD objnum = pStream->GetObjNum();
    void* cached = nullptr;
    if (objnum && m_Cache.Lookup(PDE_NumKey(objnum), cached)) {
      names.AddAll(*static_cast<CPDE_NameSet*>(cached));
      continue;
    }
    CPDF_StreamAccessor acc;
    acc.LoadAllData(pStream, FALSE);
    if (!objnum) {
      names.Scan(acc.GetData(), acc.GetSize());
      continue;
    }
    CPDE_NameSet* pOwn = FX_New<CPDE_NameSet>();
    if (!pOwn) {
      names.Scan(acc.GetData(), acc.GetSize());
      continue;
    }
    pOwn->Scan(acc.GetData(), acc.GetSize());
    names.AddAll(*pOwn);
    if (!m_Cache.SetAt(PDE_NumKey(objnum), pOwn))
      FX_Delete(pOwn);
  }
}

// ---------------------------------------------------------------------------------------------
// Records

bool CPDE_ResourceRecords::Add(int pageIndex, const CFX_ByteString& name, FX_DWORD objnum, CPDF_Object* pObj) {
  CPDE_ResourceRecord* pRecord = FX_New<CPDE_ResourceRecord>();
  if (!pRecord)
    return false;
  pRecord->m_PageIndex = pageIndex;
  pRecord->m_Name = name;
  pRecord->m_ObjNum = objnum;
  pRecord->m_pObj = pObj;
  if (!m_Items.Add(pRecord)) {
    FX_Delete(pRecord);
    return false;
  }
  return true;
}

void CPDE_ResourceRecords::RemoveAt(int i) {
  FX_Delete(GetAt(i));
  m_Items.RemoveAt(i);
}

void CPDE_ResourceRecords::RemoveAll() {
  for (int i = 0; i < m_Items.GetSize(); ++i)
    FX_Delete(GetAt(i));
  m_Items.RemoveAll();
}

void CPDE_ResourceRecords::TakeAll(CPDE_ResourceRecords& other) {
  for (int i = 0; i < other.m_Items.GetSize(); ++i) {
    if (!m_Items.Add(other.m_Items[i]))
      FX_Delete(static_cast<CPDE_ResourceRecord*>(other.m_Items[i]));
  }
  other.m_Items.RemoveAll();
}

void CollectResourceEntries(int pageIndex, CPDF_Dictionary* pCategory, CPDE_ResourceRecords& records) {
  CollectEntries(pageIndex, pCategory, records, 0);
}

void NormalizeResourceRecords(CPDE_ResourceRecords& records) {
  CFX_PtrArray& items = records.Items();
  if (items.GetSize() > 1)
    qsort(items.GetData(), static_cast<size_t>(items.GetSize()), sizeof(void*), CompareRecords);
  for (int i = records.GetSize() - 1; i > 0; --i) {
    CPDE_ResourceRecord* a = records.GetAt(i - 1);
    CPDE_ResourceRecord* b = records.GetAt(i);
    if (a->m_ObjNum == b->m_ObjNum && a->m_Name == b->m_Name)
      records.RemoveAt(i);
  }
  // A mask is drawn through the image that names it, not by a name of its own.
  CPDE_NumberSet masks;
  for (int i = 0; i < records.GetSize(); ++i) {
    CPDF_Dictionary* pDict = records.GetAt(i)->m_pObj->IsStream() ? records.GetAt(i)->m_pObj->GetDict() : nullptr;
    for (const char* key : {"SMask", "Mask"}) {
      CPDF_Object* pMask = pDict ? pDict->GetElementValue(key) : nullptr;
      if (pMask && pMask->GetObjNum())
        masks.Add(pMask->GetObjNum());
    }
  }
  if (masks.Count())
    RemoveRecordsIf(records, [&masks](CPDE_ResourceRecord* r) { return masks.Has(r->m_ObjNum); });
}

void CollectPageResources(CPDF_Page* pPage, int pageIndex, CPDE_ResourceRecords& records,
                          CPDE_NumberSet& apStreams) {
  CollectAllCategories(pageIndex, pPage->GetPageResources(), records, 0);
  // The forms the content draws, breadth first.
  CFX_PtrArray holders;
  holders.Add(pPage);
  for (int head = 0; head < holders.GetSize(); ++head) {
    CPDF_PageObjectHolder* pHolder = static_cast<CPDF_PageObjectHolder*>(holders[head]);
    FX_POSITION pos = pHolder->GetFirstObjectPosition();
    while (pos) {
      CPDF_PageObject* pObj = pHolder->GetNextObject(pos);
      if (!pObj || pObj->m_Type != PDFPAGE_FORM)
        continue;
      CPDF_Form* pForm = static_cast<CPDF_FormObject*>(pObj)->m_pForm;
      if (!pForm)
        continue;
      CPDF_Dictionary* pFormDict = pForm->GetFormDict();
      CollectAllCategories(pageIndex, pFormDict ? pFormDict->GetDict("Resources") : nullptr, records, 0);
      holders.Add(pForm);
    }
  }
  CPDF_AnnotationList annots(pPage);
  for (int i = 0; i < annots.Count(); ++i) {
    CPDF_Dictionary* pAnnot = annots.GetAt(i)->m_pAnnotDict;
    CPDF_Dictionary* pAP = pAnnot ? pAnnot->GetDict("AP") : nullptr;
    if (!pAP)
      continue;
    CollectAllCategories(pageIndex, pAnnot->GetDict("DR"), records, 0);
    CPDF_Object* pN = pAP->GetElementValue("N");
    if (!pN)
      continue;
    apStreams.Add(pN->GetObjNum());
    if (CPDF_Stream* pStream = pN->AsStream())
      CollectAllCategories(pageIndex, pStream->GetDict() ? pStream->GetDict()->GetDict("Resources") : nullptr,
                           records, 0);
  }
}

// ---------------------------------------------------------------------------------------------
// The pass

bool RemoveUnusedResources(CPDF_Document* pDoc, CPDE_NumberSet& visited) {
  CPDF_Dictionary* pRoot = pDoc ? pDoc->GetRoot() : nullptr;
  if (!pRoot)
    return false;
  CPDE_NumberSet pages;
  for (int i = 0; i < pDoc->GetPageCount(); ++i) {
    if (CPDF_Dictionary* pPage = pDoc->GetPage(i))
      pages.Add(pPage->GetObjNum());
  }
  CPDE_ContentNames reader;
  CPDE_NameSet docNames;
  CPDE_ResourceRecords docRecords;
  if (CPDF_Dictionary* pForm = pRoot->GetDict("AcroForm")) {
    CFX_PtrArray queue;
    queue.Add(pForm);
    reader.Collect(pages, queue, docNames, visited);
    CollectAllCategories(-1, pForm->GetDict("DR"), docRecords, 0);
  }
  if (CPDF_Dictionary* pPagesRoot = pRoot->GetDict("Pages"))
    CollectAllCategories(-1, pPagesRoot->GetDict("Resources"), docRecords, 0);
  NormalizeResourceRecords(docRecords);

  CPDE_NumberSet used;
  for (int i = 0; i < pDoc->GetPageCount(); ++i) {
    CPDF_Dictionary* pPageDict = pDoc->GetPage(i);
    if (!pPageDict)
      continue;
    CPDE_ResourceRecords pageRecords;
    {
      CPDF_Page page;
      page.Load(pDoc, pPageDict, FALSE);
      page.ParseContent();
      CPDE_NumberSet apStreams;
      CollectPageResources(&page, i, pageRecords, apStreams);
      RemoveRecordsIf(pageRecords, [&apStreams](CPDE_ResourceRecord* r) { return apStreams.Has(r->m_ObjNum); });
    }
    NormalizeResourceRecords(pageRecords);
    CPDE_NameSet names;
    CFX_PtrArray queue;
    queue.Add(pPageDict);
    reader.Collect(pages, queue, names, visited);
    names.AddAll(docNames);
    for (CPDE_ResourceRecords* pRecords : {&pageRecords, &docRecords}) {
      RemoveRecordsIf(*pRecords, [&](CPDE_ResourceRecord* r) {
        if (!IsNameUsed(names, r->m_Name))
          return false;
        used.Add(r->m_ObjNum);
        return true;
      });
      RemoveRecordsIf(*pRecords, [&used](CPDE_ResourceRecord* r) { return used.Has(r->m_ObjNum); });
    }
    docRecords.TakeAll(pageRecords);
    NormalizeResourceRecords(docRecords);
  }

  // What a used resource reaches (a font of a used form, a pattern's shading) stays too.
  CPDE_NumberSet reached;
  CFX_DWordArray usedNums;
  used.GetSorted(usedNums);
  CFX_PtrArray queue;
  for (int i = 0; i < usedNums.GetSize(); ++i)
    queue.Add(pDoc->GetIndirectObject(usedNums[i]));
  WalkReachableObjects(pDoc, queue, reached, nullptr, nullptr);
  CPDE_NumberSet deleted;
  for (int i = 0; i < docRecords.GetSize(); ++i) {
    CPDE_ResourceRecord* pRecord = docRecords.GetAt(i);
    if (reached.Has(pRecord->m_ObjNum) || !deleted.Add(pRecord->m_ObjNum))
      continue;
    if (CPDF_Dictionary* pDict = pRecord->m_pObj->GetDict())
      pDoc->RemoveCachedResource(pDict);
    pDoc->DeleteIndirectObject(pRecord->m_ObjNum);
  }
  return true;
}
