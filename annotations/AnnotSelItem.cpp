/*
 * Builds the selection item of one annotation. MakeAnnotItem wraps the annotation and its view
 * page and takes the edit-handler name from GetAnnotHandlerName for the annotation's type. Clone
 * copies both pointers and the handler name into a new item, which the caller frees through
 * Release.
 */
#include "annotations/AnnotSelItem.h"

#include "qndcore/QndCore.h"

// Gives type 0 when the item holds no annotation; GetAnnotHandlerName maps 0 to an empty name.
int CAnnotSelItem::GetObjectType() { return m_pAnnot ? m_pAnnot->GetType() : 0; }

IQndEdt_SelectionItem* CAnnotSelItem::Clone() {
  CAnnotSelItem* copy = new CAnnotSelItem(m_pAnnot, m_pPage);
  copy->SetHandlerName(m_strHandlerName);
  return copy;
}

CString GetAnnotHandlerName(int type) {
  switch (type) {
    case 1: return L"Annot_StickNote";
    case 2: return L"Annot_Link";
    case 3: return L"Annot_FreeText";
    case 4: return L"Annot_Line";
    case 5: return L"Annot_Rect";
    case 6: return L"Annot_Ellipse";
    case 7: return L"Annot_Polygon";
    case 8: return L"Annot_Polyline";
    case 9: return L"Annot_Ink";
    case 10: case 11: case 12: case 13: case 14: return L"Annot_Comment";
    default: return CString();
  }
}

CAnnotSelItem MakeAnnotItem(IQndCore_Annot* annot, IQndEdt_ViewPage* page) {
  CAnnotSelItem item(annot, page);
  item.SetHandlerName(GetAnnotHandlerName(annot ? annot->GetType() : 0));
  return item;
}
