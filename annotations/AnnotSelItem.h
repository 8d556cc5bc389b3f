// The selection item of one annotation, and the names of the edit handlers by annotation type.
#pragma once
#include "annotations/IQndEdt_SelectionItem.h"
#include "classlib/CString.h"

class IQndCore_Annot;

class CAnnotSelItem final : public IQndEdt_SelectionItem {
 public:
  CAnnotSelItem(IQndCore_Annot* annot, IQndEdt_ViewPage* page) : m_pAnnot(annot), m_pPage(page) {}
  ~CAnnotSelItem() = default;

  void Release() override { delete this; }
  CString& GetKindName(CString& name) override { return name = L"Annot"; }
  void* GetObject() override { return m_pAnnot; }
  int GetObjectType() override;
  CString& GetHandlerName(CString& name) override { return name = m_strHandlerName; }
  IQndEdt_SelectionItem* Clone() override;
  IQndEdt_ViewPage* GetViewPage() override { return m_pPage; }

  void SetHandlerName(const CString& name) { m_strHandlerName = name; }
  IQndCore_Annot* GetAnnot() const { return m_pAnnot; }

 private:
  IQndCore_Annot* m_pAnnot;
  CString m_strHandlerName;
  IQndEdt_ViewPage* m_pPage;
};

// The edit-handler name of a core annotation type: "Annot_StickNote", "Annot_Link",
// "Annot_FreeText", "Annot_Line", "Annot_Rect", "Annot_Ellipse", "Annot_Polygon", "Annot_Polyline",
// "Annot_Ink", "Annot_Comment" (10 to 14), "" for any other type.
CString GetAnnotHandlerName(int type);

// A selection item for the annotation named for its type's edit handler.
CAnnotSelItem MakeAnnotItem(IQndCore_Annot* annot, IQndEdt_ViewPage* page);
