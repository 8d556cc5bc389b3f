// CPDF_AnnotationList: the annotations of one page in "Annots" order.
//
// Building the list makes every annotation dictionary an indirect object ("Annots" then refers
// to it) and, when the document's interactive form says "NeedAppearances", regenerates the normal
// appearance of each widget. These changes stay in the document after the list is gone.
#pragma once

#include "fxcrt/fx_basic.h"

class CPDF_AnnotationList;
class CPDF_Dictionary;
class CPDF_Document;
class CPDF_Page;

class CPDF_AnnotationRecord : public CFX_Object {
 public:
  CPDF_AnnotationRecord() : m_pAnnotDict(nullptr), m_APMap(10), m_pList(nullptr) {}
  FX_NONCOPYABLE(CPDF_AnnotationRecord);

  // Data other modules attach to the annotation; cleared with the record.
  CFX_AttachedDataList m_PrivateData;
  // Always an indirect object.
  CPDF_Dictionary* m_pAnnotDict;
  // Appearance stream -> its parsed CPDF_Form, owned by the record.
  CFX_MapPtrToPtr m_APMap;
  CPDF_AnnotationList* m_pList;
};

class CPDF_AnnotationList {
 public:
  explicit CPDF_AnnotationList(CPDF_Page* pPage);
  // Destroys the records, their cached forms and the forms array.
  ~CPDF_AnnotationList();
  FX_NONCOPYABLE(CPDF_AnnotationList);

  int Count() const { return m_AnnotList.GetSize(); }
  CPDF_AnnotationRecord* GetAt(int index) const {
    return index >= 0 && index < m_AnnotList.GetSize() ? static_cast<CPDF_AnnotationRecord*>(m_AnnotList[index])
                                                      : nullptr;
  }
  CPDF_Dictionary* GetPageDict() const { return m_pPageDict; }
  CPDF_Document* GetDocument() const { return m_pDocument; }

 private:
  CFX_PtrArray m_AnnotList;  // CPDF_AnnotationRecord*
  CPDF_Dictionary* m_pPageDict;
  CPDF_Document* m_pDocument;
  CFX_PtrArray m_Forms;  // CPDF_Form*, destroyed with the list
};
