// What the renderer and the compression engine ask of parsed page objects, asked of every object of
// a holder (and of the forms inside it, a few levels deep): its box, clip box and colours; a copy,
// transformed.
#pragma once

#include "fpdfapi/fpdf_page/cpdf_page.h"

namespace fuzz_page {

inline void Exercise(CPDF_PageObjectHolder* pHolder, int depth) {
  FX_POSITION pos = pHolder->GetFirstObjectPosition();
  CFX_Matrix matrix(0.5f, 0.1f, -0.1f, 0.5f, 3, 4);
  while (pos) {
    CPDF_PageObject* pObj = pHolder->GetNextObject(pos);
    pObj->GetBBox(&matrix);
    if (pObj->m_ClipPath.NotNull())
      pObj->m_ClipPath.GetClipBox();
    int R, G, B;
    if (const CPDF_Color* pFill = pObj->m_ColorState.GetFillColor())
      pFill->GetRGB(R, G, B);
    if (const CPDF_Color* pStroke = pObj->m_ColorState.GetStrokeColor())
      pStroke->GetRGB(R, G, B);
    CPDF_PageObject* pCopy = CPDF_PageObject::Create(pObj->m_Type);
    if (pCopy) {
      pCopy->Copy(pObj);
      pCopy->Transform(matrix);
      delete pCopy;
    }
    if (pObj->m_Type == PDFPAGE_FORM && depth < 4) {
      CPDF_Form* pForm = static_cast<CPDF_FormObject*>(pObj)->m_pForm;
      if (pForm)
        Exercise(pForm, depth + 1);
    }
  }
  pHolder->CalcBoundingBox();
}

}  // namespace fuzz_page
