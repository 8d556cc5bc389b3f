/*
 * Loads tiling and shading patterns from their PDF objects and works out the bounds of mesh
 * shadings. Both pattern constructors read the pattern's Matrix and then apply the parent matrix
 * after it to give m_Pattern2Form. A shading pattern can also be built directly on a shading
 * object, in which case it has no pattern object and reads no Matrix. CPDF_ShadingPattern::Load
 * reads the functions and colour space once and uses a nonzero m_ShadingType as its loaded mark,
 * which Clear resets. GetShadingBBox reads the vertex data of shading types 4 to 7 bit by bit to
 * bound their points.
 */
#include "fpdfapi/fpdf_page/cpdf_pattern.h"

#include "fpdfapi/fpdf_page/cpdf_colorspace.h"
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/fpdf_page/cpdf_function.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_streamacc.h"

CPDF_Pattern::CPDF_Pattern(CPDF_Document* pDoc, CPDF_Object* pPatternObj, int type, const CFX_Matrix* pParentMatrix)
    : m_pPatternObj(pPatternObj), m_PatternType(type), m_pDocument(pDoc) {
  if (pParentMatrix)
    m_ParentMatrix = *pParentMatrix;
}

CPDF_Pattern::~CPDF_Pattern() = default;

// PaintType 1 marks a coloured tiling pattern; the parent matrix is concatenated after the
// pattern's Matrix.
CPDF_TilingPattern::CPDF_TilingPattern(CPDF_Document* pDoc, CPDF_Object* pPatternObj, const CFX_Matrix* pParentMatrix)
    : CPDF_Pattern(pDoc, pPatternObj, PATTERN_TILING, pParentMatrix), m_bColored(FALSE), m_pForm(nullptr) {
  CPDF_Dictionary* pDict = pPatternObj ? pPatternObj->GetDict() : nullptr;
  if (pDict) {
    m_Pattern2Form = pDict->GetMatrix("Matrix");
    m_bColored = pDict->GetInteger("PaintType") == 1;
  }
  if (pParentMatrix)
    m_Pattern2Form.Concat(*pParentMatrix);
}

CPDF_TilingPattern::~CPDF_TilingPattern() {
  delete m_pForm;
}

// With bShading the object is itself the shading: it is stored as m_pShadingObj, the base gets no
// pattern object, and the constructor returns before reading any Matrix or applying the parent
// matrix. The base still keeps m_ParentMatrix.
CPDF_ShadingPattern::CPDF_ShadingPattern(CPDF_Document* pDoc, CPDF_Object* pPatternObj, FX_BOOL bShading,
                                         const CFX_Matrix* pParentMatrix)
    : CPDF_Pattern(pDoc, bShading ? nullptr : pPatternObj, PATTERN_SHADING, pParentMatrix),
      m_pShadingObj(nullptr),
      m_bShadingObj(bShading),
      m_ShadingType(0),
      m_pCS(nullptr),
      m_pFunctions(),
      m_nFuncs(0) {
  if (bShading) {
    m_pShadingObj = pPatternObj;
    return;
  }
  CPDF_Dictionary* pDict = pPatternObj ? pPatternObj->GetDict() : nullptr;
  if (pDict) {
    m_Pattern2Form = pDict->GetMatrix("Matrix");
    m_pShadingObj = pDict->GetElementValue("Shading");
  }
  if (pParentMatrix)
    m_Pattern2Form.Concat(*pParentMatrix);
}

CPDF_ShadingPattern::~CPDF_ShadingPattern() {
  Clear();
}

// Deletes the functions, hands an array-based colour space back to the document, and resets
// m_ShadingType to 0 so that Load reads everything again.
void CPDF_ShadingPattern::Clear() {
  for (int i = 0; i < m_nFuncs; i++) {
    delete m_pFunctions[i];
    m_pFunctions[i] = nullptr;
  }
  if (m_pCS && m_pDocument && m_pCS->GetArray())
    m_pDocument->ReleaseColorSpace(m_pCS->GetArray());
  m_ShadingType = 0;
  m_pCS = nullptr;
  m_nFuncs = 0;
}

// Counts as already loaded when m_ShadingType is nonzero. If ColorSpace is missing, the functions
// loaded before that point stay loaded while FALSE is returned. A ShadingType that is 0 or absent
// leaves the pattern unmarked, so the next call loads again.
FX_BOOL CPDF_ShadingPattern::Load() {
  if (m_ShadingType != 0)
    return TRUE;
  CPDF_Dictionary* pShadingDict = m_pShadingObj ? m_pShadingObj->GetDict() : nullptr;
  if (!pShadingDict)
    return FALSE;
  for (int i = 0; i < m_nFuncs; i++) {
    delete m_pFunctions[i];
    m_pFunctions[i] = nullptr;
  }
  m_nFuncs = 0;
  CPDF_Object* pFunc = pShadingDict->GetElementValue("Function");
  if (pFunc) {
    if (CPDF_Array* pArray = pFunc->AsArray()) {
      // At most four functions are taken from an array; any after the fourth are ignored.
      int count = pArray->GetCount() < 4 ? pArray->GetCount() : 4;
      for (int i = 0; i < count; i++)
        m_pFunctions[m_nFuncs++] = CPDF_Function::Load(pArray->GetElementValue(i));
    } else {
      m_pFunctions[m_nFuncs++] = CPDF_Function::Load(pFunc);
    }
  }
  CPDF_Object* pCSObj = pShadingDict->GetElementValue("ColorSpace");
  if (!pCSObj)
    return FALSE;
  // A colour space from an earlier load is released before the new one is fetched.
  if (m_pCS && m_pDocument && m_pCS->GetArray())
    m_pDocument->ReleaseColorSpace(m_pCS->GetArray());
  m_pCS = m_pDocument ? m_pDocument->LoadColorSpace(pCSObj, nullptr) : nullptr;
  m_ShadingType = pShadingDict->GetInteger("ShadingType");
  return TRUE;
}

namespace {

// Skips n bits (any count) through the reader's 32-bit reads.
void SkipBits(CFX_BitReader& reader, FX_DWORD n) {
  while (n) {
    FX_DWORD take = n > 32 ? 32 : n;
    reader.GetBits(take);
    n -= take;
  }
}

}  // namespace

// Bounds the points of a mesh shading stream of types 4 to 7. Other types, bad bit widths, more
// than eight components or a Decode array of the wrong size give an empty rectangle. Colour values
// are skipped, not read.
CFX_FloatRect GetShadingBBox(CPDF_Stream* pStream, int type, const CFX_Matrix* pMatrix, CPDF_Function** pFuncs,
                             int nFuncs, CPDF_ColorSpace* pCS) {
  CFX_FloatRect rect;
  if (!pStream || !pCS || type < 4 || type > 7)
    return rect;
  CPDF_Dictionary* pDict = pStream->GetDict();
  FX_DWORD coordBits = static_cast<FX_DWORD>(pDict->GetInteger("BitsPerCoordinate"));
  FX_DWORD compBits = static_cast<FX_DWORD>(pDict->GetInteger("BitsPerComponent"));
  FX_DWORD flagBits = static_cast<FX_DWORD>(pDict->GetInteger("BitsPerFlag"));
  if (coordBits == 0 || compBits == 0 || coordBits > 32 || compBits > 32 || flagBits > 32)
    return rect;
  if (pCS->CountComponents() > 8)
    return rect;
  // With functions each vertex has one parametric value, so Decode needs 4 + 2 × 1 = 6 numbers; an
  // RGB mesh without functions needs 4 + 2 × 3 = 10.
  int nComps = (pFuncs && nFuncs > 0) ? 1 : pCS->CountComponents();
  CPDF_Array* pDecode = pDict->GetArray("Decode");
  if (!pDecode || pDecode->GetCount() != 4 + 2 * nComps)
    return rect;
  FX_FLOAT xmin = pDecode->GetNumberAt(0), xmax = pDecode->GetNumberAt(1);
  FX_FLOAT ymin = pDecode->GetNumberAt(2), ymax = pDecode->GetNumberAt(3);
  CPDF_StreamAccessor acc;
  if (!acc.LoadAllData(pStream, FALSE))
    return rect;
  // Largest coded coordinate, used to map raw values onto [min, max]: with 8 bits it is 255, so 0
  // gives xmin and 255 gives xmax. The 32-bit case avoids a shift by the full width of the type.
  FX_DWORD coordMax = coordBits == 32 ? 0xFFFFFFFFu : (1u << coordBits) - 1;
  CFX_BitReader reader;
  reader.Init(acc.GetData(), acc.GetSize());
  // Type 6 patches have 12 control points and type 7 patches 16, each with 4 corner colours; types
  // 4 and 5 read one vertex at a time.
  int nPoints = type == 6 ? 12 : type == 7 ? 16 : 1;
  int nColors = type >= 6 ? 4 : 1;
  bool bStarted = false;
  while (!reader.IsEOF()) {
    int points = nPoints, colors = nColors;
    // Type 5 has no flag. In types 6 and 7 a nonzero flag means the patch shares an edge with the
    // previous one, so 4 fewer points and 2 fewer colours follow.
    if (type != 5 && flagBits) {
      if (reader.BitsRemaining() < flagBits)
        break;
      FX_DWORD flag = reader.GetBits(flagBits);
      if (type >= 6 && flag) {
        points -= 4;
        colors -= 2;
      }
    }
    // The check is done in 64 bits before any point is read, so a truncated record ends the scan;
    // 16 points at 32 bits need 1024 bits.
    FX_UINT64 needed = static_cast<FX_UINT64>(points) * coordBits * 2;
    if (reader.BitsRemaining() < needed)
      break;
    for (int i = 0; i < points; i++) {
      FX_DWORD xv = reader.GetBits(coordBits);
      FX_DWORD yv = reader.GetBits(coordBits);
      FX_FLOAT x, y;
      // 32-bit values are scaled in double, since a float cannot hold every such value exactly.
      if (coordBits == 32) {
        x = static_cast<FX_FLOAT>(xmin + static_cast<double>(xv) * (xmax - xmin) / coordMax);
        y = static_cast<FX_FLOAT>(ymin + static_cast<double>(yv) * (ymax - ymin) / coordMax);
      } else {
        x = xmin + static_cast<FX_FLOAT>(xv) * (xmax - xmin) / coordMax;
        y = ymin + static_cast<FX_FLOAT>(yv) * (ymax - ymin) / coordMax;
      }
      if (!bStarted) {
        rect = CFX_FloatRect(x, y, x, y);
        bStarted = true;
      } else {
        rect.UpdateRect(x, y);
      }
    }
    SkipBits(reader, static_cast<FX_DWORD>(nComps) * compBits * colors);
    // Records of types 4 and 5 are aligned to a byte boundary here before the next one is read.
    if (type == 4 || type == 5)
      reader.ByteAlign();
  }
  // The matrix is applied once to the whole box after all points are gathered.
  if (pMatrix)
    pMatrix->TransformRect(rect);
  return rect;
}
