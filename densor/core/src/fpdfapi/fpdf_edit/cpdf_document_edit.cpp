// Structural editing of a document: new documents and pages, a page's content stream for
// regeneration, direct streams made indirect, cached fonts given back.
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/parser/cpdf_document.h"

namespace {

// Page trees deeper than this are not descended when a page is inserted.
constexpr int kMaxInsertLevel = 1024;
// Objects visited by one MakeStreamsIndirect walk are bounded by the depth of the walk.
constexpr int kMaxIndirectWalkDepth = 512;

// 1 inserted, 0 not found below this node, -1 failure (no "Kids", a cycle, too deep).
int InsertDeletePDFPage(CPDF_Document* pDoc, CPDF_Dictionary* pPages, int nPagesToGo, CPDF_Dictionary* pPage,
                        CFX_PtrArray& stackList, int level) {
  // A node without "Kids" cannot hold the page. level is 0 for the first call, so only a call
  // nested 1025 deep fails here.
  CPDF_Array* pKidList = pPages->GetArray("Kids");
  if (!pKidList || level > kMaxInsertLevel)
    return -1;
  int nKids = pKidList->GetCount();
  // nPagesToGo counts the pages still to skip: each leaf page uses one, and each subtree uses its
  // "Count". Example: Kids [A, node with Count 3 holding B C D] and index 2. A takes it from 2 to
  // 1. The node's 3 exceeds 1, so the walk descends. B takes it to 0, and the new page goes in
  // before C.
  for (int i = 0; i < nKids; i++) {
    CPDF_Dictionary* pKid = pKidList->GetDictAt(i);
    // Kids that are not dictionaries are skipped and count as no page.
    if (!pKid)
      continue;
    // Any kid whose Type is not "Page" is treated as an intermediate node and read by its "Count".
    if (pKid->GetString("Type") == "Page") {
      if (nPagesToGo == 0) {
        // Inserting at i puts the new page before the page that now has the target index, so that
        // page and all later ones move up by one.
        pKidList->InsertAt(i, CPDF_Reference::Create(pDoc, pPage->GetObjNum()));
        pPage->SetAtReference("Parent", pDoc, pPages->GetObjNum());
        pPages->SetAtInteger("Count", pPages->GetInteger("Count") + 1);
        return 1;
      }
      nPagesToGo--;
      continue;
    }
    int nPages = pKid->GetInteger("Count");
    if (nPagesToGo < nPages) {
      // stackList holds the nodes from the root down to this one, so meeting a node again means
      // the tree loops back on itself.
      if (stackList.Find(pKid) >= 0)
        return -1;
      stackList.Add(pKid);
      if (InsertDeletePDFPage(pDoc, pKid, nPagesToGo, pPage, stackList, level + 1) < 0)
        return -1;
      stackList.RemoveAt(stackList.GetSize() - 1);
      pPages->SetAtInteger("Count", pPages->GetInteger("Count") + 1);
      return 1;
    }
    // The target lies past this whole subtree, so all of its pages are skipped at once.
    nPagesToGo -= nPages;
  }
  // Reached when nPagesToGo is not smaller than the number of pages under this node.
  return 0;
}

FX_BOOL OnPath(CFX_PtrArray* pPath, CPDF_Object* pObj) {
  return pPath && pPath->Find(pObj) >= 0;
}

}  // namespace

// Builds the smallest object set a document needs: a catalog, an empty page-tree root with Count 0
// and an empty Kids array, and an info dictionary. Each one is registered as an indirect object.
void CPDF_Document::CreateNewDoc() {
  m_pRootDict = new CPDF_Dictionary;
  if (!m_pRootDict)
    return;
  m_pRootDict->SetAtName("Type", "Catalog");
  AddIndirectObject(m_pRootDict);
  CPDF_Dictionary* pPages = new CPDF_Dictionary;
  if (pPages) {
    pPages->SetAtName("Type", "Pages");
    pPages->SetAtInteger("Count", 0);
    pPages->SetAt("Kids", new CPDF_Array);
    AddIndirectObject(pPages);
    // The catalog refers to the page root by its object number, which exists only after the call
    // to AddIndirectObject.
    m_pRootDict->SetAtReference("Pages", this, pPages->GetObjNum());
  }
  m_pInfoDict = new CPDF_Dictionary;
  if (m_pInfoDict)
    AddIndirectObject(m_pInfoDict);
}

// index may run from 0 to the page count; a value equal to the count appends the page.
CPDF_Dictionary* CPDF_Document::CreateNewPage(int index) {
  CPDF_Dictionary* pDict = new CPDF_Dictionary;
  if (!pDict)
    return nullptr;
  pDict->SetAtName("Type", "Page");
  // The page is registered first so that the tree can refer to it by number. Each failure path
  // below releases it again.
  FX_DWORD objnum = AddIndirectObject(pDict);
  CPDF_Dictionary* pPages = m_pRootDict ? m_pRootDict->GetDict("Pages") : nullptr;
  int nPages = GetPageCount();
  if (!pPages || index < 0 || index > nPages) {
    ReleaseIndirectObject(objnum);
    return nullptr;
  }
  // Appending goes straight into the root's Kids, even when the root's other kids are intermediate
  // nodes. The root's Count becomes nPages + 1.
  if (index == nPages) {
    CPDF_Array* pPagesList = pPages->GetArray("Kids");
    if (!pPagesList) {
      pPagesList = new CPDF_Array;
      pPages->SetAt("Kids", pPagesList);
    }
    pPagesList->Add(pDict, this);
    pPages->SetAtInteger("Count", nPages + 1);
    pDict->SetAtReference("Parent", this, pPages->GetObjNum());
  } else {
    CFX_PtrArray stack;
    stack.Add(pPages);
    // The stack starts with the root, so a kid that points back to the root is caught as a cycle.
    if (InsertDeletePDFPage(this, pPages, index, pDict, stack, 0) < 0) {
      ReleaseIndirectObject(objnum);
      return nullptr;
    }
  }
  // Keeps the document's page list, which is indexed like the tree, in step with the inserted
  // page.
  m_PageList.InsertAt(index, objnum);
  return pDict;
}

// Returns a stream that the caller can rewrite for this page alone. A single existing stream is
// kept unless it is indirect and used elsewhere. An array is cut down to its first stream.
// Otherwise a fresh indirect stream is made and stored as "Contents".
CPDF_Stream* CPDF_Document::GetPageContentStream(CPDF_Dictionary* pPageDict) {
  FXSYS_assert(pPageDict);
  CPDF_Object* pContent = pPageDict->GetElementValue("Contents");
  CPDF_Stream* pResult = nullptr;
  if (pContent) {
    if (CPDF_Array* pArray = pContent->AsArray()) {
      // The loop starts at 1 because only the first stream survives as "Contents". Later streams
      // are emptied unless another page still uses them.
      for (int i = 1; i < pArray->GetCount(); i++) {
        CPDF_Stream* pStream = pArray->GetStreamAt(i);
        if (pStream && !IsContentUsedElsewhere(pStream->GetObjNum(), pPageDict))
          pStream->SetData(nullptr, 0, FALSE, FALSE);
      }
      CPDF_Stream* pFirst = pArray->GetStreamAt(0);
      if (!pFirst)
        goto make_new;
      // "Contents" now refers to the first stream alone, and the array is dropped from the page.
      if (pFirst->GetObjNum())
        pPageDict->SetAtReference("Contents", this, pFirst->GetObjNum());
      else
        goto make_new;
      // A first stream shared with other pages is left to them, and this page gets a new stream.
      if (!IsContentUsedElsewhere(pFirst->GetObjNum(), pPageDict))
        return pFirst;
      goto make_new;
    }
    if (CPDF_Stream* pStream = pContent->AsStream()) {
      // A direct stream (object number 0) belongs to this page alone, so it can be reused.
      if (!pStream->GetObjNum() || !IsContentUsedElsewhere(pStream->GetObjNum(), pPageDict))
        return pStream;
      goto make_new;
    }
    // A "Contents" of any other type gives null, and no stream is made.
    return nullptr;
  }
// Reached when there is no "Contents" or when no existing stream can be reused. The new stream is
// empty and has an empty dictionary.
make_new:
  pResult = new CPDF_Stream(nullptr, 0, new CPDF_Dictionary);
  if (!pResult)
    return nullptr;
  AddIndirectObject(pResult);
  pPageDict->SetAtReference("Contents", this, pResult->GetObjNum());
  return pResult;
}

// Walks pObj depth first. Each direct dictionary (when bDictionaries is set) or stream (when
// bStreams is set) found as an array element or dictionary value becomes an indirect object, and a
// reference takes its place. pPath holds the objects on the current chain.
void CPDF_Document::MakeStreamsIndirect(CPDF_Object* pObj, FX_BOOL bStreams, FX_BOOL bDictionaries,
                                        CFX_PtrArray* pPath) {
  if (!pObj)
    return;
  CFX_PtrArray localPath;
  // A top-level call passes null; the recursive calls all share this one path.
  if (!pPath)
    pPath = &localPath;
  // An object already on the chain would make the walk loop. A chain longer than the limit is cut
  // off without any error.
  if (OnPath(pPath, pObj) || pPath->GetSize() > kMaxIndirectWalkDepth)
    return;
  pPath->Add(pObj);
  auto convert = [&](CPDF_Object* pValue) -> CPDF_Object* {
    if (pValue && !pValue->GetObjNum() &&
        ((bDictionaries && pValue->IsDictionary()) || (bStreams && pValue->IsStream())))
      AddIndirectObject(pValue);
    return pValue;
  };
  switch (pObj->GetType()) {
    case PDFOBJ_ARRAY: {
      CPDF_Array* pArray = pObj->AsArray();
      for (int i = 0; i < pArray->GetCount(); i++) {
        CPDF_Object* pElement = pArray->GetElement(i);
        if (pElement && !pElement->GetObjNum() &&
            ((bDictionaries && pElement->IsDictionary()) || (bStreams && pElement->IsStream()))) {
          // The array gives up its direct element to the object table; a reference takes its place.
          CPDF_Object* pTaken = pElement;
          AddIndirectObject(pTaken);
          pArray->SetAt(i, CPDF_Reference::Create(this, pTaken->GetObjNum()));
          pElement = pTaken;
        }
        // The walk goes on into the element itself, now indirect, so direct objects nested inside
        // it are converted too.
        MakeStreamsIndirect(pElement, bStreams, bDictionaries, pPath);
      }
      break;
    }
    case PDFOBJ_DICTIONARY: {
      CPDF_Dictionary* pDict = pObj->AsDictionary();
      FX_POSITION pos = pDict->GetStartPos();
      while (pos) {
        CFX_ByteString key;
        CPDF_Object* pValue = pDict->GetNextElement(pos, key);
        if (!pValue)
          continue;
        if (!pValue->GetObjNum() && ((bDictionaries && pValue->IsDictionary()) || (bStreams && pValue->IsStream()))) {
          convert(pValue);
          // Replaces the direct value under the same key with a reference to its new object
          // number.
          pDict->SetAtReference(key.AsView(), this, pValue->GetObjNum());
        }
        MakeStreamsIndirect(pValue, bStreams, bDictionaries, pPath);
      }
      break;
    }
    case PDFOBJ_STREAM:
      // The stream's own dictionary is walked; whether the stream itself becomes indirect was
      // decided by its container.
      MakeStreamsIndirect(pObj->GetDict(), bStreams, bDictionaries, pPath);
      break;
    case PDFOBJ_REFERENCE:
      // References are followed, so objects reached only through them are converted as well. The
      // path check stops a reference loop.
      MakeStreamsIndirect(pObj->GetDirect(), bStreams, bDictionaries, pPath);
      break;
  }
  // Popping lets sibling branches visit the same object again; only the current chain is checked
  // for repeats.
  pPath->RemoveAt(pPath->GetSize() - 1);
}

// Asks the page-data cache to release the font loaded for this dictionary. It does nothing when
// there is no dictionary or no page data.
void CPDF_Document::RemoveCachedResource(CPDF_Dictionary* pFontDict) {
  if (!pFontDict)
    return;
  if (CPDF_DocPageData* pData = GetPageData())
    pData->ReleaseFont(pFontDict);
}
