/*
 * Implements the page object kinds kept in a holder's list. Each object keeps its bounding box in
 * m_Left, m_Right, m_Bottom and m_Top, which the CalcBoundingBox and Transform methods shown here
 * recompute from the object's matrix. Copy duplicates an object of the same kind through the
 * virtual CopyData, then copies the shared states and the box. Images and shading patterns that
 * belong to a document are handed back through its page data rather than deleted, while forms are
 * owned and deep-copied. Path objects also keep a separately set drawn matrix, which stays valid
 * only while their matrix changes by translation alone.
 */
#include "fpdfapi/fpdf_page/cpdf_pageobject.h"

#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/fpdf_page/cpdf_image.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/fpdf_page/cpdf_pattern.h"
#include "fpdfapi/parser/cpdf_document.h"

CPDF_PageObject::CPDF_PageObject(int type) : m_Type(type), m_Left(0), m_Right(0), m_Top(0), m_Bottom(0) {}

CPDF_PageObject::~CPDF_PageObject() = default;

// Factory used by CPDF_Form::Clone; an unknown type gives null.
CPDF_PageObject* CPDF_PageObject::Create(int type) {
  switch (type) {
    case PDFPAGE_TEXT:
      return new CPDF_TextObject;
    case PDFPAGE_PATH:
      return new CPDF_PathObject;
    case PDFPAGE_IMAGE:
      return new CPDF_ImageObject;
    case PDFPAGE_SHADING:
      return new CPDF_ShadingObject;
    case PDFPAGE_FORM:
      return new CPDF_FormObject;
  }
  return nullptr;
}

// Copying between different kinds does nothing, since CopyData casts the source to its own kind.
// The box is copied last, after CopyData and CopyStates.
void CPDF_PageObject::Copy(const CPDF_PageObject* pSrc) {
  if (!pSrc || pSrc->m_Type != m_Type)
    return;
  CopyData(pSrc);
  CopyStates(*pSrc);
  m_ContentGen = pSrc->m_ContentGen;
  m_ContentIndex = pSrc->m_ContentIndex;
  m_Left = pSrc->m_Left;
  m_Right = pSrc->m_Right;
  m_Top = pSrc->m_Top;
  m_Bottom = pSrc->m_Bottom;
}

// The stored box is transformed by pMatrix if one is given and then converted to integers by
// GetOuterRect.
CFX_IntRect CPDF_PageObject::GetBBox(const CFX_Matrix* pMatrix) const {
  CFX_FloatRect rect(m_Left, m_Bottom, m_Right, m_Top);
  if (pMatrix)
    pMatrix->TransformRect(rect);
  return rect.GetOuterRect();
}

void CPDF_PageObject::SetBox(const CFX_FloatRect& rect) {
  m_Left = rect.left;
  m_Right = rect.right;
  m_Bottom = rect.bottom;
  m_Top = rect.top;
}

// ---------------------------------------------------------------------------------------------
// Path

CPDF_PathObject::CPDF_PathObject() : CPDF_PageObject(PDFPAGE_PATH), m_FillType(FXFILL_NONE), m_bStroke(FALSE) {}

CPDF_PathObject::~CPDF_PathObject() = default;

// A null path keeps the old box. A stroked path with nonzero width uses the stroke outline with
// the graph state's width and miter limit, which default to 1 and 10 when there is no graph state;
// otherwise the bare path bounds are used.
void CPDF_PathObject::CalcBoundingBox() {
  if (m_Path.IsNull())
    return;
  CFX_FloatRect rect;
  FX_FLOAT width = m_GraphState.GetObject() ? m_GraphState.GetObject()->m_LineWidth : 1.0f;
  if (m_bStroke && width != 0) {
    FX_FLOAT miter = m_GraphState.GetObject() ? m_GraphState.GetObject()->m_MiterLimit : 10.0f;
    rect = m_Path.GetObject()->GetStrokeBoundingBox(width, miter);
  } else {
    rect = m_Path.GetObject()->GetBoundingBox();
  }
  m_Matrix.TransformRect(rect);
  // A zero-width stroke still paints the thinnest line, so after the transform the box is widened
  // by half a unit on each side, measured in transformed units.
  if (width == 0 && m_bStroke) {
    rect.left -= 0.5f;
    rect.right += 0.5f;
    rect.bottom -= 0.5f;
    rect.top += 0.5f;
  }
  SetBox(rect);
}

void CPDF_PathObject::Transform(const CFX_Matrix& matrix) {
  // A move that only carries the path along moves the matrix it was drawn under as much.
  bool carried = matrix.a == 1 && matrix.b == 0 && matrix.c == 0 && matrix.d == 1 && GetDrawnMatrix();
  // carried is worked out before Concat, because GetDrawnMatrix compares m_Matrix with m_DrawnAs
  // and Concat breaks that match.
  m_Matrix.Concat(matrix);
  CalcBoundingBox();
  // Shifting entries 4 and 5 moves the drawn matrix by the same e and f, and resyncing m_DrawnAs
  // keeps it valid. Any other transform leaves the two matrices different, so GetDrawnMatrix then
  // returns null.
  if (carried) {
    m_DrawnMatrix[4] += matrix.e;
    m_DrawnMatrix[5] += matrix.f;
    m_DrawnAs = m_Matrix;
  }
}

// Records six doubles from matrix[0] to matrix[5] together with the current path matrix; matrix
// must hold at least six values.
void CPDF_PathObject::SetDrawnMatrix(const double* matrix) {
  for (int i = 0; i < 6; ++i)
    m_DrawnMatrix[i] = matrix[i];
  m_DrawnAs = m_Matrix;
  m_bDrawn = true;
}

// Compares all six terms exactly, so the drawn matrix is returned only if it was set and m_Matrix
// has not changed since, apart from the translations Transform carries along.
const double* CPDF_PathObject::GetDrawnMatrix() const {
  const CFX_Matrix& a = m_Matrix;
  const CFX_Matrix& b = m_DrawnAs;
  bool same = a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.e == b.e && a.f == b.f;
  return m_bDrawn && same ? m_DrawnMatrix : nullptr;
}

void CPDF_PathObject::CopyData(const CPDF_PageObject* pSrc) {
  const CPDF_PathObject* pSrcObj = static_cast<const CPDF_PathObject*>(pSrc);
  m_Path = pSrcObj->m_Path;
  m_FillType = pSrcObj->m_FillType;
  m_bStroke = pSrcObj->m_bStroke;
  m_Matrix = pSrcObj->m_Matrix;
  m_bDrawn = pSrcObj->m_bDrawn;
  for (int i = 0; i < 6; ++i)
    m_DrawnMatrix[i] = pSrcObj->m_DrawnMatrix[i];
  m_DrawnAs = pSrcObj->m_DrawnAs;
}

// ---------------------------------------------------------------------------------------------
// Image

CPDF_ImageObject::CPDF_ImageObject() : CPDF_PageObject(PDFPAGE_IMAGE), m_pImage(nullptr) {}

CPDF_ImageObject::~CPDF_ImageObject() {
  ReleaseImage();
}

// Inline images, images without a stream and images whose stream has no object number are deleted
// here. Others are handed back to the document's page data under their stream; with no document or
// page data the pointer is only cleared.
void CPDF_ImageObject::ReleaseImage() {
  if (!m_pImage)
    return;
  CPDF_Stream* pStream = m_pImage->GetStream();
  if (m_pImage->IsInline() || !pStream || pStream->GetObjNum() == 0) {
    delete m_pImage;
  } else if (CPDF_Document* pDoc = m_pImage->GetDocument()) {
    if (CPDF_DocPageData* pData = pDoc->GetPageData())
      pData->ReleaseImage(pStream);
  }
  m_pImage = nullptr;
}

// Images occupy the unit square, so the box is that square taken through m_Matrix; a scale of 200
// by 100 placed at (10, 20) gives 10 to 210 across and 20 to 120 up.
void CPDF_ImageObject::CalcBoundingBox() {
  CFX_FloatRect rect(0, 0, 1, 1);
  m_Matrix.TransformRect(rect);
  SetBox(rect);
}

void CPDF_ImageObject::Transform(const CFX_Matrix& matrix) {
  m_Matrix.Concat(matrix);
  CalcBoundingBox();
}

// The current image is given up first; the copy then gets its own image from Clone.
void CPDF_ImageObject::CopyData(const CPDF_PageObject* pSrc) {
  const CPDF_ImageObject* pSrcObj = static_cast<const CPDF_ImageObject*>(pSrc);
  ReleaseImage();
  m_pImage = pSrcObj->m_pImage ? pSrcObj->m_pImage->Clone() : nullptr;
  m_Matrix = pSrcObj->m_Matrix;
}

// ---------------------------------------------------------------------------------------------
// Shading

CPDF_ShadingObject::CPDF_ShadingObject() : CPDF_PageObject(PDFPAGE_SHADING), m_pShading(nullptr) {}

CPDF_ShadingObject::~CPDF_ShadingObject() {
  ReleasePattern();
}

// Hands the pattern back to the page data under the key that CopyData also looks up: the shading
// object for plain shadings, otherwise the pattern object.
void CPDF_ShadingObject::ReleasePattern() {
  if (!m_pShading)
    return;
  if (CPDF_Document* pDoc = m_pShading->m_pDocument) {
    if (CPDF_DocPageData* pData = pDoc->GetPageData())
      pData->ReleasePattern(m_pShading->m_bShadingObj ? m_pShading->m_pShadingObj : m_pShading->m_pPatternObj);
  }
  m_pShading = nullptr;
}

// With a clip path, the box is the transformed clip box. Without one, the rectangle from GetRect
// is moved by the new matrix alone, not by the combined m_Matrix.
void CPDF_ShadingObject::Transform(const CFX_Matrix& matrix) {
  if (m_ClipPath.NotNull())
    m_ClipPath.Transform(matrix);
  m_Matrix.Concat(matrix);
  if (m_ClipPath.NotNull()) {
    SetBox(m_ClipPath.GetClipBox());
  } else {
    CFX_FloatRect rect = GetRect();
    matrix.TransformRect(rect);
    SetBox(rect);
  }
}

// A pattern tied to a document is fetched again from its page data with the same key, kind and
// parent matrix, so the copy holds one of its own for ReleasePattern to hand back. A result that
// is not a shading pattern leaves null, and a pattern with no document is shared as it is.
void CPDF_ShadingObject::CopyData(const CPDF_PageObject* pSrc) {
  const CPDF_ShadingObject* pSrcObj = static_cast<const CPDF_ShadingObject*>(pSrc);
  ReleasePattern();
  CPDF_ShadingPattern* pShading = pSrcObj->m_pShading;
  if (pShading && pShading->m_pDocument) {
    CPDF_DocPageData* pData = pShading->m_pDocument->GetPageData();
    CPDF_Object* pKey = pShading->m_bShadingObj ? pShading->m_pShadingObj : pShading->m_pPatternObj;
    CPDF_Pattern* pPattern = pData ? pData->GetPattern(pKey, pShading->m_bShadingObj, &pShading->m_ParentMatrix) : nullptr;
    m_pShading = pPattern && pPattern->m_PatternType == PATTERN_SHADING ? static_cast<CPDF_ShadingPattern*>(pPattern)
                                                                         : nullptr;
  } else {
    m_pShading = pShading;
  }
  m_Matrix = pSrcObj->m_Matrix;
}

// ---------------------------------------------------------------------------------------------
// Form

CPDF_FormObject::CPDF_FormObject() : CPDF_PageObject(PDFPAGE_FORM), m_pForm(nullptr) {}

// The form belongs to this object and is deleted with it.
CPDF_FormObject::~CPDF_FormObject() {
  delete m_pForm;
}

// The box is the union of the form's objects taken through m_FormMatrix; a null form gives a
// default rectangle moved by that matrix.
void CPDF_FormObject::CalcBoundingBox() {
  CFX_FloatRect rect = m_pForm ? m_pForm->CalcBoundingBox() : CFX_FloatRect();
  m_FormMatrix.TransformRect(rect);
  SetBox(rect);
}

void CPDF_FormObject::Transform(const CFX_Matrix& matrix) {
  m_FormMatrix.Concat(matrix);
  CalcBoundingBox();
}

// Deep copy: the old form is deleted and the source form is cloned together with its objects.
void CPDF_FormObject::CopyData(const CPDF_PageObject* pSrc) {
  const CPDF_FormObject* pSrcObj = static_cast<const CPDF_FormObject*>(pSrc);
  delete m_pForm;
  m_pForm = pSrcObj->m_pForm ? pSrcObj->m_pForm->Clone() : nullptr;
  m_FormMatrix = pSrcObj->m_FormMatrix;
}
