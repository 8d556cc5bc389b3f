// The annotation list of a page.
#include "fpdfapi/forms/cpdf_annotlist.h"

#include "fpdfapi/forms/cpdf_generateap.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/fpdf_objects.h"

// Collects every dictionary in the page's Annots into records. A direct annotation dictionary is
// first made an indirect object, and the array then holds a reference in its place. When the
// form's NeedAppearances is true, each widget gets its appearance generated as it is added. A
// failed allocation stops the loop and keeps the records made so far.
CPDF_AnnotationList::CPDF_AnnotationList(CPDF_Page* pPage) : m_pPageDict(nullptr), m_pDocument(nullptr) {
  m_pPageDict = pPage ? pPage->GetFormDict() : nullptr;
  if (!m_pPageDict)
    return;
  m_pDocument = pPage->GetDocument();
  CPDF_Array* pAnnots = m_pPageDict->GetArray("Annots");
  if (!pAnnots || !m_pDocument)
    return;
  CPDF_Dictionary* pRoot = m_pDocument->GetRoot();
  CPDF_Dictionary* pForm = pRoot ? pRoot->GetDict("AcroForm") : nullptr;
  FX_BOOL bRegenerate = pForm && pForm->GetBoolean("NeedAppearances", FALSE);
  for (int i = 0; i < pAnnots->GetCount(); i++) {
    CPDF_Object* pObj = pAnnots->GetElementValue(i);
    CPDF_Dictionary* pDict = pObj ? pObj->AsDictionary() : nullptr;
    if (!pDict)
      continue;
    if (pDict->GetObjNum() == 0) {
      // The direct dictionary becomes an indirect object and "Annots" refers to it in its place.
      FX_DWORD objnum = m_pDocument->AddIndirectObject(pDict);
      CPDF_Reference* pRef = CPDF_Reference::Create(m_pDocument, objnum);
      if (!pRef)
        break;
      pAnnots->SetAt(i, pRef);
      // The dictionary is read back through the new reference.
      pDict = pAnnots->GetDictAt(i);
      if (!pDict)
        continue;
    }
    CPDF_AnnotationRecord* pRecord = new CPDF_AnnotationRecord;
    if (!pRecord)
      break;
    pRecord->m_pAnnotDict = pDict;
    pRecord->m_pList = this;
    if (!m_AnnotList.Add(pRecord)) {
      delete pRecord;
      break;
    }
    if (bRegenerate && pDict->GetString("Subtype") == "Widget")
      CPDF_GenerateWidgetAP(m_pDocument, pDict);
  }
}

// Each record owns the forms stored as values in its appearance map, and the list owns the forms
// in m_Forms; all of them are deleted here.
CPDF_AnnotationList::~CPDF_AnnotationList() {
  for (int i = 0; i < m_AnnotList.GetSize(); i++) {
    CPDF_AnnotationRecord* pRecord = static_cast<CPDF_AnnotationRecord*>(m_AnnotList[i]);
    FX_POSITION pos = pRecord->m_APMap.GetStartPosition();
    while (pos) {
      void* pStream = nullptr;
      void* pForm = nullptr;
      pRecord->m_APMap.GetNextAssoc(pos, pStream, pForm);
      delete static_cast<CPDF_Form*>(pForm);
    }
    pRecord->m_APMap.RemoveAll();
    pRecord->m_PrivateData.ClearAll();
    delete pRecord;
  }
  m_AnnotList.RemoveAll();
  for (int i = 0; i < m_Forms.GetSize(); i++)
    delete static_cast<CPDF_Form*>(m_Forms[i]);
  m_Forms.RemoveAll();
}
