// Actions, annotations and document-level entries.
#include "pde_cleanup.h"

#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "pde_cleanup_int.h"

namespace {

// "Parent" chains are followed at most this far (a chain that loops ends there too).
constexpr int kMaxParentDepth = 64;

// Walks a list that ends with a null pointer and compares each entry with name in full; an empty
// list gives false.
bool IsOneOf(const CFX_ByteString& name, const char* const* list) {
  for (; *list; ++list) {
    if (name == *list)
      return true;
  }
  return false;
}

// A widget counts as a form field when it or an ancestor reached through "Parent" has an "FT" key.
// The walk stops after kMaxParentDepth dictionaries or at the first missing parent.
bool HasFieldTypeUpTheChain(const CPDF_Dictionary* pDict) {
  for (int depth = 0; pDict && depth < kMaxParentDepth; ++depth) {
    if (pDict->KeyExist("FT"))
      return true;
    pDict = pDict->GetDict("Parent");
  }
  return false;
}

// Deletes the object behind key and then drops the key from pHolder; a null holder does nothing.
void RemoveKeyAndDelete(CPDF_Document* pDoc, CPDF_Dictionary* pHolder, const CFX_ByteStringView& key) {
  if (!pHolder)
    return;
  // The number is read first: removing the key releases a direct value.
  DeleteObjectByNumber(pDoc, pHolder->GetElementValue(key));
  pHolder->RemoveAt(key);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared helpers

bool PDE_TypeListHas(const CFX_ByteStringView& types, const CFX_ByteStringView& name) {
  // Splits types at commas and compares each piece with name exactly. For "ResetForm,SubmitForm"
  // and "SubmitForm": piece [0,9) is "ResetForm", then start becomes 10 and piece [10,20) matches.
  // Because the loop runs while start <= len, the piece after a trailing comma is also compared.
  FX_STRSIZE start = 0;
  const FX_STRSIZE len = types.GetLength();
  while (start <= len) {
    FX_STRSIZE end = start;
    while (end < len && types[end] != ',')
      ++end;
    if (types.Mid(start, end - start) == name)
      return true;
    start = end + 1;
  }
  return false;
}

bool PDE_PageRange(CPDF_Document* pDoc, int& first, int& last) {
  int count = pDoc ? pDoc->GetPageCount() : 0;
  if (first == -1 && last == -1) {
    first = 0;
    last = count - 1;
    return count > 0;
  }
  return first >= 0 && last >= first && last < count;
}

// pDoc must not be null. The result is null when the page or its "Annots" array is missing.
CPDF_Array* PDE_PageAnnots(CPDF_Document* pDoc, int index) {
  CPDF_Dictionary* pPage = pDoc->GetPage(index);
  return pPage ? pPage->GetArray("Annots") : nullptr;
}

// Removes pAction from its chain. The slot that held it is pPrev's "Next" when there is a
// predecessor, otherwise pHolder's key.
void PDE_UnlinkAction(CPDF_Document* pDoc, CPDF_Dictionary* pAction, CPDF_Dictionary* pPrev,
                      CPDF_Dictionary* pHolder, const CFX_ByteStringView& key) {
  CPDF_Dictionary* pTarget = pPrev ? pPrev : pHolder;
  // An empty key falls back to "A", the usual action entry.
  CFX_ByteString targetKey(pPrev ? CFX_ByteStringView("Next") : key.IsEmpty() ? CFX_ByteStringView("A") : key);
  // Object number 0 marks a direct action. It has no number to delete by, so it is only stripped
  // of "S" and "Type".
  const bool bDirect = pAction->GetObjNum() == 0;
  CPDF_Dictionary* pNext = pAction->GetDict("Next");
  if (pNext) {
    // Link past the action. A direct successor lives inside the action, so it moves as a copy.
    CPDF_Object* pLink = pNext->GetObjNum() ? static_cast<CPDF_Object*>(CPDF_Reference::Create(pDoc, pNext->GetObjNum()))
                                            : pNext->Clone();
    // Stripped before SetAt, because replacing the target's value may release this direct action.
    if (bDirect) {
      pAction->RemoveAt("S");
      pAction->RemoveAt("Type");
    }
    if (pTarget && pLink)
      pTarget->SetAt(targetKey.AsView(), pLink);  // releases a direct action held there
    else if (pLink)
      pLink->Release();
    if (!bDirect)
      DeleteObjectByNumber(pDoc, pAction);
    return;
  }
  // Without a successor the action is cut off. Only a predecessor's "Next" is cleared here; the
  // holder's key is left as it is.
  pAction->RemoveAt("Next");
  if (bDirect) {
    pAction->RemoveAt("S");
    pAction->RemoveAt("Type");
  } else {
    DeleteObjectByNumber(pDoc, pAction);
  }
  if (pPrev)
    pPrev->RemoveAt("Next");
}

// Follows "Next" dictionaries from the head. The visited set stops a loop among numbered actions,
// and a failed Add ends the list early.
void PDE_CollectActionChain(CPDF_Dictionary* pAction, CFX_PtrArray& chain) {
  CPDE_NumberSet visited;
  for (CPDF_Dictionary* p = pAction; p; p = p->GetDict("Next")) {
    if (p->GetObjNum() && !visited.Add(p->GetObjNum()))
      break;
    if (!chain.Add(p))
      break;
  }
}

void PDE_CollectOutlineItems(CPDF_Dictionary* pOutline, CFX_PtrArray& order) {
  // The items are processed each after its "First" subtree and its "Next" sibling (the sibling's
  // own subtree and later siblings included). That order reversed is a walk that takes an item,
  // then its "Next" side, then its "First" side, which a stack gives without recursion.
  CFX_PtrArray stack;
  // Only numbered items are recorded, so a repeated indirect item is skipped.
  CPDE_NumberSet visited;
  if (pOutline)
    stack.Add(pOutline);
  CFX_PtrArray reversed;
  while (stack.GetSize()) {
    CPDF_Dictionary* pItem = static_cast<CPDF_Dictionary*>(stack[stack.GetSize() - 1]);
    stack.RemoveAt(stack.GetSize() - 1);
    if (pItem->GetObjNum() && !visited.Add(pItem->GetObjNum()))
      continue;
    if (!reversed.Add(pItem))
      break;
    // "First" is pushed before "Next", so the sibling side is popped first. For A with First B and
    // Next C, reversed becomes A, C, B and order becomes B, C, A.
    if (CPDF_Dictionary* pFirst = pItem->GetDict("First"))
      stack.Add(pFirst);
    if (CPDF_Dictionary* pNext = pItem->GetDict("Next"))
      stack.Add(pNext);
  }
  for (int i = reversed.GetSize() - 1; i >= 0; --i)
    order.Add(reversed[i]);
}

// ---------------------------------------------------------------------------------------------
// Classes and filters

bool AnnotSubtypeClass(const CPDF_Dictionary* pAnnot, int nClass) {
  if (!pAnnot)
    return false;
  static const char* const kMultimedia[] = {"Screen", "RichMedia", "Movie", "Sound", nullptr};
  static const char* const kTextMarkup[] = {"Highlight", "Caret", "Text", "Underline", "Squiggly", "StrikeOut", nullptr};
  static const char* const kComment[] = {"Text",      "FreeText", "Line",     "Square",    "Circle", "Polygon",
                                         "PolyLine",  "Highlight", "Underline", "Squiggly", "StrikeOut", "Stamp",
                                         "Caret",     "Ink",      "FileAttachment", "Sound", nullptr};
  CFX_ByteString subtype = pAnnot->GetString("Subtype");
  switch (nClass) {
    case PDE_ANNOT_FORMFIELD:
      return subtype == "Widget" && HasFieldTypeUpTheChain(pAnnot);
    case PDE_ANNOT_MULTIMEDIA:
      return IsOneOf(subtype, kMultimedia);
    case PDE_ANNOT_TEXTMARKUP:
      return IsOneOf(subtype, kTextMarkup);
    case PDE_ANNOT_COMMENT:
      return IsOneOf(subtype, kComment);
    case PDE_ANNOT_POPUP:
      return subtype == "Popup";
    case PDE_ANNOT_FILEATTACHMENT:
      return subtype == "FileAttachment";
    case PDE_ANNOT_LINK:
      return subtype == "Link";
    default:
      return false;
  }
}

// Stores a heap copy that the collection owns. If the array cannot grow, the copy is freed and
// false is returned.
bool CPDE_ByteStrings::Add(const CFX_ByteString& str) {
  CFX_ByteString* pItem = FX_New<CFX_ByteString>(str);
  if (!pItem)
    return false;
  if (!m_Items.Add(pItem)) {
    FX_Delete(pItem);
    return false;
  }
  return true;
}

// Frees every copy Add made before emptying the array.
void CPDE_ByteStrings::RemoveAll() {
  for (int i = 0; i < m_Items.GetSize(); ++i)
    FX_Delete(static_cast<CFX_ByteString*>(m_Items[i]));
  m_Items.RemoveAll();
}

// names is cleared first, so it only ever holds this dictionary's filters. Array entries that are
// not names or strings, and empty names, are skipped: [/FlateDecode 5 /DCTDecode] gives 2.
int GetFilterNames(const CPDF_Dictionary* pDict, CPDE_ByteStrings& names) {
  names.RemoveAll();
  CPDF_Object* pFilter = pDict ? pDict->GetElementValue("Filter") : nullptr;
  if (!pFilter)
    return 0;
  if (pFilter->IsName() || pFilter->IsString()) {
    CFX_ByteString name = pFilter->GetString();
    if (!name.IsEmpty())
      names.Add(name);
  } else if (CPDF_Array* pArray = pFilter->AsArray()) {
    for (int i = 0; i < pArray->GetCount(); ++i) {
      CPDF_Object* pElement = pArray->GetElementValue(i);
      if (!pElement || !(pElement->IsName() || pElement->IsString()))
        continue;
      CFX_ByteString name = pElement->GetString();
      if (!name.IsEmpty())
        names.Add(name);
    }
  }
  return names.GetSize();
}

// Linear search, exact and case-sensitive.
bool HasFilterName(const CPDE_ByteStrings& names, const CFX_ByteStringView& name) {
  for (int i = 0; i < names.GetSize(); ++i) {
    if (names.GetAt(i) == name)
      return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Actions

void RemoveActionsOfTypes(CPDF_Document* pDoc, CPDF_Dictionary* pAction, CPDF_Dictionary* pHolder,
                          const CFX_ByteStringView& types, const CFX_ByteStringView& key) {
  // The chain is handled from its end back to its head, as each action after its successors.
  CFX_PtrArray chain;
  PDE_CollectActionChain(pAction, chain);
  for (int i = chain.GetSize() - 1; i >= 0; --i) {
    CPDF_Dictionary* pCur = static_cast<CPDF_Dictionary*>(chain[i]);
    CPDF_Dictionary* pPrev = i > 0 ? static_cast<CPDF_Dictionary*>(chain[i - 1]) : nullptr;
    // A "Next" left pointing at a removed action goes; an array of further actions stays.
    CPDF_Object* pNext = pCur->GetElementValue("Next");
    // A "Next" that is missing or is neither a dictionary nor an array is deleted.
    if (!pNext || !(pNext->IsDictionary() || pNext->IsArray()))
      pCur->RemoveAt("Next");
    // Going from the tail backwards means that when pCur is unlinked, its successor has already
    // been dealt with, and pPrev is still the live predecessor.
    if (PDE_TypeListHas(types, pCur->GetString("S").AsView()))
      PDE_UnlinkAction(pDoc, pCur, pPrev, pHolder, key);
  }
}

// The keys are copied first because unlinking a head action rewrites the value under its key in
// pAA while the dictionary would still be walked. Each key's chain then uses pAA as its holder.
void RemoveAdditionalActionsOfTypes(CPDF_Document* pDoc, CPDF_Dictionary* pAA, const CFX_ByteStringView& types) {
  if (!pAA)
    return;
  CPDE_ByteStrings keys;
  FX_POSITION pos = pAA->GetStartPos();
  while (pos) {
    CFX_ByteString key;
    pAA->GetNextElement(pos, key);
    keys.Add(key);
  }
  for (int i = 0; i < keys.GetSize(); ++i) {
    CPDF_Dictionary* pAction = pAA->GetDict(keys.GetAt(i).AsView());
    if (pAction)
      RemoveActionsOfTypes(pDoc, pAction, pAA, types, keys.GetAt(i).AsView());
  }
}

// Only widget and link annotations are handled. Their "A" chain and every "AA" entry lose
// ResetForm, SubmitForm and ImportData actions.
void DiscardSIRActions(CPDF_Document* pDoc, int first, int last) {
  if (!PDE_PageRange(pDoc, first, last))
    return;
  for (int i = first; i <= last; ++i) {
    CPDF_Array* pAnnots = PDE_PageAnnots(pDoc, i);
    if (!pAnnots)
      continue;
    for (int j = 0; j < pAnnots->GetCount(); ++j) {
      CPDF_Dictionary* pAnnot = pAnnots->GetDictAt(j);
      if (!pAnnot)
        continue;
      CFX_ByteString subtype = pAnnot->GetString("Subtype");
      if (subtype != "Widget" && subtype != "Link")
        continue;
      RemoveActionsOfTypes(pDoc, pAnnot->GetDict("A"), pAnnot, "ResetForm,SubmitForm,ImportData", "");
      RemoveAdditionalActionsOfTypes(pDoc, pAnnot->GetDict("AA"), "ResetForm,SubmitForm,ImportData");
    }
  }
  FXSYS_DebugOutput("!!!!!!!!!!!!\nIn DiscardSIRActions Optimize");
}

// For each page in range, the page's own "AA" is cleaned, then each annotation's "AA" and "A".
void RemovePageActions(CPDF_Document* pDoc, const CFX_ByteStringView& types, int first, int last) {
  if (!PDE_PageRange(pDoc, first, last))
    return;
  for (int i = first; i <= last; ++i) {
    CPDF_Dictionary* pPage = pDoc->GetPage(i);
    if (!pPage)
      continue;
    RemoveAdditionalActionsOfTypes(pDoc, pPage->GetDict("AA"), types);
    CPDF_Array* pAnnots = pPage->GetArray("Annots");
    for (int j = 0; pAnnots && j < pAnnots->GetCount(); ++j) {
      CPDF_Dictionary* pAnnot = pAnnots->GetDictAt(j);
      if (!pAnnot)
        continue;
      RemoveAdditionalActionsOfTypes(pDoc, pAnnot->GetDict("AA"), types);
      RemoveActionsOfTypes(pDoc, pAnnot->GetDict("A"), pAnnot, types, "");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Annotations

void DeleteAnnotationsOfClass(CPDF_Document* pDoc, int nClass, int first, int last) {
  if (!PDE_PageRange(pDoc, first, last))
    return;
  for (int i = first; i <= last; ++i) {
    CPDF_Array* pAnnots = PDE_PageAnnots(pDoc, i);
    // Starts at -1 when the page has no "Annots", so the loop does not run.
    for (int j = pAnnots ? pAnnots->GetCount() - 1 : -1; j >= 0; --j) {
      CPDF_Dictionary* pAnnot = pAnnots->GetDictAt(j);
      if (AnnotSubtypeClass(pAnnot, nClass))
        DeleteObjectByNumber(pDoc, pAnnot);
    }
  }
}

// An annotation is handled when any of the nClasses classes matches it. Its popup and its normal,
// rollover and down appearances are deleted before the annotation itself.
void DeleteAnnotationsWithAppearances(CPDF_Document* pDoc, const int* pClasses, int nClasses, int first,
                                      int last) {
  if (!PDE_PageRange(pDoc, first, last))
    return;
  for (int i = first; i <= last; ++i) {
    CPDF_Array* pAnnots = PDE_PageAnnots(pDoc, i);
    for (int j = 0; pAnnots && j < pAnnots->GetCount(); ++j) {
      CPDF_Dictionary* pAnnot = pAnnots->GetDictAt(j);
      bool bMatch = false;
      for (int k = 0; k < nClasses && !bMatch; ++k)
        bMatch = AnnotSubtypeClass(pAnnot, pClasses[k]);
      if (!bMatch)
        continue;
      if (pAnnot->KeyExist("Popup"))
        RemoveKeyAndDelete(pDoc, pAnnot, "Popup");
      if (CPDF_Dictionary* pAP = pAnnot->GetDict("AP")) {
        for (const char* key : {"N", "R", "D"}) {
          if (pAP->KeyExist(key))
            RemoveKeyAndDelete(pDoc, pAP, key);
        }
      }
      DeleteObjectByNumber(pDoc, pAnnot);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Outline actions and document-level entries

void RemoveOutlineActions(CPDF_Document* pDoc, const CFX_ByteStringView& types) {
  CPDF_Dictionary* pRoot = pDoc ? pDoc->GetRoot() : nullptr;
  if (pRoot && pRoot->KeyExist("Outlines"))
    RemoveOutlineItemActions(pDoc, pRoot->GetDict("Outlines"), types);
}

// Items come in the order PDE_CollectOutlineItems gives, and each item's "A" chain is cleaned with
// the item as holder.
void RemoveOutlineItemActions(CPDF_Document* pDoc, CPDF_Dictionary* pOutline, const CFX_ByteStringView& types) {
  CFX_PtrArray items;
  PDE_CollectOutlineItems(pOutline, items);
  for (int i = 0; i < items.GetSize(); ++i) {
    CPDF_Dictionary* pItem = static_cast<CPDF_Dictionary*>(items[i]);
    RemoveActionsOfTypes(pDoc, pItem->GetDict("A"), pItem, types, "");
  }
}

// Deletes the "JavaScript" name tree under "Names", then the JavaScript actions in the catalog's
// "AA".
void RemoveDocumentJavaScript(CPDF_Document* pDoc) {
  CPDF_Dictionary* pRoot = pDoc ? pDoc->GetRoot() : nullptr;
  if (!pRoot)
    return;
  CPDF_Dictionary* pNames = pRoot->GetDict("Names");
  if (pNames && pNames->GetDict("JavaScript"))
    RemoveKeyAndDelete(pDoc, pNames, "JavaScript");
  RemoveAdditionalActionsOfTypes(pDoc, pRoot->GetDict("AA"), "JavaScript");
}

// Each field in the form's "CO" array has JavaScript removed from its "AA", and so does each
// ancestor found through "Parent", up to kMaxParentDepth levels.
void RemoveFormFieldJavaScript(CPDF_Document* pDoc) {
  CPDF_Dictionary* pRoot = pDoc ? pDoc->GetRoot() : nullptr;
  CPDF_Dictionary* pForm = pRoot ? pRoot->GetDict("AcroForm") : nullptr;
  CPDF_Array* pCO = pForm ? pForm->GetArray("CO") : nullptr;
  for (int i = 0; pCO && i < pCO->GetCount(); ++i) {
    CPDF_Dictionary* pField = pCO->GetDictAt(i);
    for (int depth = 0; pField && depth < kMaxParentDepth; ++depth) {
      RemoveAdditionalActionsOfTypes(pDoc, pField->GetDict("AA"), "JavaScript");
      pField = pField->GetDict("Parent");
    }
  }
}

// Only print-related keys are removed; other viewer preferences stay.
void RemovePrintPreferences(CPDF_Document* pDoc) {
  CPDF_Dictionary* pRoot = pDoc ? pDoc->GetRoot() : nullptr;
  CPDF_Dictionary* pPrefs = pRoot ? pRoot->GetDict("ViewerPreferences") : nullptr;
  if (!pPrefs)
    return;
  for (const char* key :
       {"PrintArea", "PrintClip", "PrintScaling", "Duplex", "PickTrayByPDFSize", "PrintPageRange", "NumCopies"})
    pPrefs->RemoveAt(key);
}

// Runs only when the document has no "Outlines" dictionary, so the modes left behind cannot point
// at missing outlines.
void RemoveOutlinePageModes(CPDF_Document* pDoc) {
  CPDF_Dictionary* pRoot = pDoc ? pDoc->GetRoot() : nullptr;
  if (!pRoot || pRoot->GetDict("Outlines"))
    return;
  // Without the key a viewer shows neither outlines nor thumbnails, as for "UseNone".
  if (pRoot->GetString("PageMode") == "UseOutlines")
    pRoot->RemoveAt("PageMode");
  // The mode on leaving full-screen view.
  CPDF_Dictionary* pPrefs = pRoot->GetDict("ViewerPreferences");
  if (pPrefs && pPrefs->GetString("NonFullScreenPageMode") == "UseOutlines")
    pPrefs->RemoveAt("NonFullScreenPageMode");
}

void RemoveAcroForm(CPDF_Document* pDoc) {
  CPDF_Dictionary* pRoot = pDoc ? pDoc->GetRoot() : nullptr;
  if (pRoot && pRoot->GetDict("AcroForm"))
    RemoveKeyAndDelete(pDoc, pRoot, "AcroForm");
}

// With a parser, the test is the trailer's "Info"; without one, it is the document's own info
// dictionary.
bool HasInfoDictionary(CPDF_Document* pDoc) {
  if (!pDoc)
    return false;
  CPDF_Parser* pParser = static_cast<CPDF_Parser*>(pDoc->GetParser());
  if (!pParser)
    return pDoc->GetInfo() != nullptr;
  CPDF_Dictionary* pTrailer = pParser->GetTrailer();
  return pTrailer && pTrailer->GetDict("Info");
}

// Does nothing when there is no info dictionary. With no trailer, the document's info object is
// deleted directly.
void RemoveInfoAndMetadata(CPDF_Document* pDoc, CPDF_Parser* pParser) {
  if (!pDoc || !HasInfoDictionary(pDoc))
    return;
  CPDF_Dictionary* pTrailer = pParser ? pParser->GetTrailer() : nullptr;
  if (pTrailer)
    RemoveKeyAndDelete(pDoc, pTrailer, "Info");
  else
    DeleteObjectByNumber(pDoc, pDoc->GetInfo());
  // In each earlier trailer the "Info" key is always removed. A referenced object is deleted only
  // when it no longer resolves or resolves to null.
  for (int i = 0; pParser && i < pParser->GetEarlierTrailerCount(); ++i) {
    CPDF_Dictionary* pOld = pParser->GetEarlierTrailer(i);
    if (!pOld)
      continue;
    CPDF_Object* pInfo = pOld->GetElement("Info");
    if (pInfo && pInfo->IsReference()) {
      FX_DWORD objnum = pInfo->AsReference()->GetRefObjNum();
      CPDF_Object* pTarget = pDoc->GetIndirectObject(objnum);
      if (!pTarget || pTarget->IsNull())
        pDoc->DeleteIndirectObject(objnum);
    }
    pOld->RemoveAt("Info");
  }
  // The catalog's "Metadata" stream goes as well.
  CPDF_Dictionary* pRoot = pDoc->GetRoot();
  if (pRoot && pRoot->KeyExist("Metadata"))
    RemoveKeyAndDelete(pDoc, pRoot, "Metadata");
}
