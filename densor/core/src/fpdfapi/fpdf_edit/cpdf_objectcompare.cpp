/*
 * Decides whether two page objects, or parts of their graphics state, draw the same thing,
 * treating objects that were loaded separately but hold identical content as equal where that can
 * be checked. Each test first accepts shared pointers, then compares field by field with exact
 * equality and no tolerance, using CPDF_Object::IsIdentical for deep comparison of PDF objects. A
 * state with no data is compared as a default-constructed stroke or extended state.
 * PDF_SamePageObject combines the bounding box, content marks, clip, extended, colour and graph
 * states, then applies a test for the object's type. PDF_IsMarkPrefix and PDF_ClipHoldsBox are
 * related checks on marks and clips.
 */
#include "fpdfapi/fpdf_edit/cpdf_objectcompare.h"

#include "fpdfapi/fpdf_page/cpdf_colorspace.h"
#include "fpdfapi/fpdf_page/cpdf_image.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/fpdf_page/cpdf_pattern.h"
#include "fpdfapi/parser/fpdf_objects.h"

namespace {

// A null point list counts as zero points, so an empty path and a null path compare equal. Flags
// and coordinates must match exactly, in order.
bool SamePath(const CPDF_Path& a, const CPDF_Path& b) {
  if (a == b)
    return true;
  const CFX_PathPoints* pa = a.GetObject();
  const CFX_PathPoints* pb = b.GetObject();
  int n = pa ? pa->GetPointCount() : 0;
  if (n != (pb ? pb->GetPointCount() : 0))
    return false;
  for (int i = 0; i < n; ++i) {
    if (pa->GetFlag(i) != pb->GetFlag(i) || pa->GetPointX(i) != pb->GetPointX(i) || pa->GetPointY(i) != pb->GetPointY(i))
      return false;
  }
  return true;
}

// All six coefficients must be exactly equal: 0.0 equals -0.0, and NaN never equals anything.
bool SameMatrix(const CFX_Matrix& a, const CFX_Matrix& b) {
  return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.e == b.e && a.f == b.f;
}

// Null equals only null; two non-null objects are compared deeply.
bool SameObject(const CPDF_Object* a, const CPDF_Object* b) {
  return a == b || (a && b && CPDF_Object::IsIdentical(a, b));
}

// A colour space named by a page's resources is loaded afresh from a copy of them (resources
// copied for one page): the same array is the same space.
bool SameColorSpace(const CPDF_ColorSpace* a, const CPDF_ColorSpace* b) {
  if (a == b)
    return true;
  // Distinct objects must share a family and have identical defining arrays. Two distinct spaces
  // that both lack an array are unequal.
  return a && b && a->GetFamily() == b->GetFamily() && a->GetArray() && b->GetArray() &&
         CPDF_Object::IsIdentical(a->GetArray(), b->GetArray());
}

bool SameColor(const CPDF_Color& a, const CPDF_Color& b) {
  if (!SameColorSpace(a.GetColorSpace(), b.GetColorSpace()) || a.IsNull() != b.IsNull())
    return false;
  if (a.IsNull())
    return true;
  // When both use the same space object, IsEqual decides. Otherwise pattern colours never match,
  // and plain colours compare the first GetBufSize() bytes of a's space.
  if (a.GetColorSpace() == b.GetColorSpace())
    return a.IsEqual(b) != FALSE;
  if (a.IsPattern() || b.IsPattern())
    return false;
  return FXSYS_memcmp(a.GetBuffer(), b.GetBuffer(), a.GetColorSpace()->GetBufSize()) == 0;
}

const CFX_StrokeState& DefaultStroke() {
  // The default is built once on first use and never freed, so it stays valid during static
  // destruction.
  static const CFX_StrokeState* s_Default = new CFX_StrokeState;
  return *s_Default;
}

const CPDF_ExtStateData& DefaultExt() {
  static const CPDF_ExtStateData* s_Default = new CPDF_ExtStateData;
  return *s_Default;
}

bool SameExtData(const CPDF_ExtStateData& a, const CPDF_ExtStateData& b) {
  // m_BlendMode is compared byte by byte over the whole array, so bytes after the end of the name
  // count too.
  if (FXSYS_memcmp(a.m_BlendMode, b.m_BlendMode, sizeof(a.m_BlendMode)) != 0 || a.m_BlendType != b.m_BlendType ||
      !SameObject(a.m_pSoftMask, b.m_pSoftMask) || a.m_StrokeAlpha != b.m_StrokeAlpha || a.m_FillAlpha != b.m_FillAlpha ||
      !SameObject(a.m_pTR, b.m_pTR) || !SameMatrix(a.m_Matrix, b.m_Matrix) || a.m_RenderIntent != b.m_RenderIntent ||
      a.m_StrokeAdjust != b.m_StrokeAdjust || a.m_AlphaSource != b.m_AlphaSource ||
      a.m_TextKnockout != b.m_TextKnockout || a.m_StrokeOP != b.m_StrokeOP || a.m_FillOP != b.m_FillOP ||
      a.m_OPMode != b.m_OPMode || !SameObject(a.m_pBG, b.m_pBG) || !SameObject(a.m_pUCR, b.m_pUCR) ||
      !SameObject(a.m_pHT, b.m_pHT) || a.m_Flatness != b.m_Flatness || a.m_Smoothness != b.m_Smoothness)
    return false;
  for (int i = 0; i < 6; ++i) {
    if (a.m_SMaskMatrix[i] != b.m_SMaskMatrix[i])
      return false;
  }
  // Applied soft-mask entries must match in count and in order, each by dictionary and matrix.
  if (a.CountApplied() != b.CountApplied())
    return false;
  for (int i = 0; i < a.CountApplied(); ++i) {
    if (!SameObject(a.GetApplied(i).m_pDict, b.GetApplied(i).m_pDict) ||
        !SameMatrix(a.GetApplied(i).m_CTM, b.GetApplied(i).m_CTM))
      return false;
  }
  return true;
}

bool SameText(const CPDF_TextObject* a, const CPDF_TextObject* b) {
  int n = a->CountItems();
  if (n != b->CountItems() || a->GetPosX() != b->GetPosX() || a->GetPosY() != b->GetPosY())
    return false;
  const FX_FLOAT* pa = a->GetCharPositions();
  const FX_FLOAT* pb = b->GetCharPositions();
  for (int i = 0; i < n; ++i) {
    if (a->GetCharCode(i) != b->GetCharCode(i))
      return false;
    // Only position entries 0 to n − 2 are compared.
    if (i + 1 < n && pa && pb && pa[i] != pb[i])
      return false;
  }
  // If only one object has positions, the two differ, even for n of 0 or 1 where the loop compares
  // none.
  if (!pa != !pb)
    return false;
  return PDF_SameTextState(a->m_TextState, b->m_TextState);
}

bool SameImage(const CPDF_ImageObject* a, const CPDF_ImageObject* b) {
  if (!SameMatrix(a->m_Matrix, b->m_Matrix))
    return false;
  const CPDF_Image* ia = a->m_pImage;
  const CPDF_Image* ib = b->m_pImage;
  if (ia == ib)
    return true;
  if (!ia || !ib || ia->IsInline() != ib->IsInline())
    return false;
  CPDF_Stream* sa = ia->GetStream();
  CPDF_Stream* sb = ib->GetStream();
  if (sa == sb)
    return true;
  // Inline images are read afresh each time: the same dictionary and the same bytes.
  if (!ia->IsInline() || !sa || !sb || !SameObject(sa->GetDict(), sb->GetDict()))
    return false;
  if (sa->GetRawSize() != sb->GetRawSize())
    return false;
  // Two empty inline images with identical dictionaries are equal without reading any data.
  if (sa->GetRawSize() == 0)
    return true;
  return sa->GetRawData() && sb->GetRawData() && FXSYS_memcmp(sa->GetRawData(), sb->GetRawData(), sa->GetRawSize()) == 0;
}

}  // namespace

// Paths and text clips must match pairwise in the same order; a null text entry matches only
// another null.
bool PDF_SameClipPath(const CPDF_ClipPath& a, const CPDF_ClipPath& b) {
  if (a == b)
    return true;
  if (a.GetPathCount() != b.GetPathCount() || a.GetTextCount() != b.GetTextCount())
    return false;
  for (int i = 0; i < a.GetPathCount(); ++i) {
    if (a.GetClipType(i) != b.GetClipType(i) || !SamePath(a.GetPath(i), b.GetPath(i)))
      return false;
  }
  for (int i = 0; i < a.GetTextCount(); ++i) {
    const CPDF_TextObject* ta = a.GetText(i);
    const CPDF_TextObject* tb = b.GetText(i);
    if (!ta || !tb) {
      if (ta != tb)
        return false;
    } else if (!SameText(ta, tb)) {
      return false;
    }
  }
  return true;
}

bool PDF_SameGraphState(const CPDF_GraphState& a, const CPDF_GraphState& b) {
  if (a == b)
    return true;
  // A missing stroke state is compared as a default-constructed one, so explicit defaults equal no
  // data.
  const CFX_StrokeState& sa = a.GetObject() ? *a.GetObject() : DefaultStroke();
  const CFX_StrokeState& sb = b.GetObject() ? *b.GetObject() : DefaultStroke();
  if (sa.m_LineCap != sb.m_LineCap || sa.m_LineJoin != sb.m_LineJoin || sa.m_MiterLimit != sb.m_MiterLimit ||
      sa.m_LineWidth != sb.m_LineWidth || sa.m_DashPhase != sb.m_DashPhase || sa.m_DashCount != sb.m_DashCount)
    return false;
  for (int i = 0; i < sa.m_DashCount; ++i) {
    // When the dash count is positive, a missing dash array on either side makes the states
    // unequal.
    if (!sa.m_DashArray || !sb.m_DashArray || sa.m_DashArray[i] != sb.m_DashArray[i])
      return false;
  }
  return true;
}

bool PDF_SameColorState(const CPDF_ColorState& a, const CPDF_ColorState& b) {
  if (a == b)
    return true;
  // Without colour data on one side, no comparison of colours is possible, so they differ.
  if (a.IsNull() || b.IsNull())
    return false;
  return SameColor(*a.GetFillColor(), *b.GetFillColor()) && SameColor(*a.GetStrokeColor(), *b.GetStrokeColor());
}

bool PDF_SameTextState(const CPDF_TextState& a, const CPDF_TextState& b) {
  if (a == b)
    return true;
  const CPDF_TextStateData* pa = a.GetObject();
  const CPDF_TextStateData* pb = b.GetObject();
  if (!pa || !pb)
    return false;
  // Fonts are compared by pointer. Only the first four entries of m_Matrix and m_CTM are compared.
  if (pa->m_pFont != pb->m_pFont || pa->m_FontSize != pb->m_FontSize || pa->m_CharSpace != pb->m_CharSpace ||
      pa->m_WordSpace != pb->m_WordSpace || pa->m_TextMode != pb->m_TextMode)
    return false;
  for (int i = 0; i < 4; ++i) {
    if (pa->m_Matrix[i] != pb->m_Matrix[i] || pa->m_CTM[i] != pb->m_CTM[i])
      return false;
  }
  return true;
}

bool PDF_SameExtState(const CPDF_ExtState& a, const CPDF_ExtState& b) {
  if (a == b)
    return true;
  // A missing state is compared as defaults: a state without data equals one that explicitly holds
  // every default value.
  return SameExtData(a.GetObject() ? *a.GetObject() : DefaultExt(), b.GetObject() ? *b.GetObject() : DefaultExt());
}

bool PDF_IsDefaultExtState(const CPDF_ExtState& state) {
  // True for a state without data or with data equal to a default-constructed set.
  return !state.GetObject() || SameExtData(*state.GetObject(), DefaultExt());
}

bool PDF_SameMarkItem(const CPDF_ContentMarkItem& a, const CPDF_ContentMarkItem& b) {
  // Items must match in name and parameter type before their parameters are compared.
  if (a.m_MarkName != b.m_MarkName || a.m_ParamType != b.m_ParamType)
    return false;
  // A direct dictionary is each parse's own copy; a property list may be a copy of the page's.
  return SameObject(a.m_pParam, b.m_pParam);
}

bool PDF_SameContentMark(const CPDF_ContentMark& a, const CPDF_ContentMark& b) {
  // Equal counts plus a matching prefix means every item matches.
  return a.CountItems() == b.CountItems() && PDF_IsMarkPrefix(a, b);
}

bool PDF_IsMarkPrefix(const CPDF_ContentMark& a, const CPDF_ContentMark& b) {
  // Tests whether a's items are the leading items of b. An empty a is a prefix of any mark, and
  // the loop then never reads GetObject().
  int n = a.CountItems();
  if (n > b.CountItems())
    return false;
  for (int i = 0; i < n; ++i) {
    if (!PDF_SameMarkItem(a.GetObject()->GetItem(i), b.GetObject()->GetItem(i)))
      return false;
  }
  return true;
}

bool PDF_SamePageObject(const CPDF_PageObject* a, const CPDF_PageObject* b) {
  if (a == b)
    return true;
  // Type and bounding box are checked first, as cheap tests before the state comparisons.
  if (!a || !b || a->m_Type != b->m_Type || a->m_Left != b->m_Left || a->m_Right != b->m_Right ||
      a->m_Top != b->m_Top || a->m_Bottom != b->m_Bottom)
    return false;
  if (!PDF_SameContentMark(a->m_ContentMark, b->m_ContentMark) || !PDF_SameClipPath(a->m_ClipPath, b->m_ClipPath) ||
      !PDF_SameExtState(a->m_GeneralState, b->m_GeneralState) || a->m_ColorState.IsNull() != b->m_ColorState.IsNull() ||
      !PDF_SameColorState(a->m_ColorState, b->m_ColorState) || !PDF_SameGraphState(a->m_GraphState, b->m_GraphState))
    return false;
  switch (a->m_Type) {
    case PDFPAGE_TEXT:
      return SameText(static_cast<const CPDF_TextObject*>(a), static_cast<const CPDF_TextObject*>(b));
    case PDFPAGE_PATH: {
      auto* pa = static_cast<const CPDF_PathObject*>(a);
      auto* pb = static_cast<const CPDF_PathObject*>(b);
      if (pa->m_FillType != pb->m_FillType || pa->m_bStroke != pb->m_bStroke || !SameMatrix(pa->m_Matrix, pb->m_Matrix) ||
          !SamePath(pa->m_Path, pb->m_Path))
        return false;
      const double* da = pa->GetDrawnMatrix();
      const double* db = pb->GetDrawnMatrix();
      // Two absent drawn matrices are equal; if only one is absent, the objects differ.
      if (!da || !db)
        return !da && !db;
      for (int i = 0; i < 6; ++i) {
        if (da[i] != db[i])
          return false;
      }
      return true;
    }
    case PDFPAGE_IMAGE:
      return SameImage(static_cast<const CPDF_ImageObject*>(a), static_cast<const CPDF_ImageObject*>(b));
    case PDFPAGE_SHADING: {
      auto* sa = static_cast<const CPDF_ShadingObject*>(a);
      auto* sb = static_cast<const CPDF_ShadingObject*>(b);
      CPDF_Object* oa = sa->m_pShading ? sa->m_pShading->m_pShadingObj : nullptr;
      CPDF_Object* ob = sb->m_pShading ? sb->m_pShading->m_pShadingObj : nullptr;
      // The shading must be the same loaded object by pointer. Separately loaded copies of one
      // shading are unequal.
      return oa == ob && SameMatrix(sa->m_Matrix, sb->m_Matrix);
    }
    case PDFPAGE_FORM: {
      auto* fa = static_cast<const CPDF_FormObject*>(a);
      auto* fb = static_cast<const CPDF_FormObject*>(b);
      CPDF_Stream* ta = fa->m_pForm ? fa->m_pForm->GetFormStream() : nullptr;
      CPDF_Stream* tb = fb->m_pForm ? fb->m_pForm->GetFormStream() : nullptr;
      // The form must use the same stream object, form matrix and text state.
      return ta == tb && SameMatrix(fa->m_FormMatrix, fb->m_FormMatrix) &&
             PDF_SameTextState(fa->m_TextState, fb->m_TextState);
    }
    default:
      // Types not listed here are never equal, even when all their states match.
      return false;
  }
}

bool PDF_ClipHoldsBox(const CPDF_ClipPath& clip, const CFX_FloatRect& box) {
  // A null clip, any text clip or no paths at all gives false.
  if (clip.IsNull() || clip.GetTextCount() || clip.GetPathCount() == 0)
    return false;
  for (int i = 0; i < clip.GetPathCount(); ++i) {
    CPDF_Path path = clip.GetPath(i);
    if (!path.IsRect())
      return false;
    CFX_FloatRect rect = path.GetBoundingBox();
    // Each rectangle must cover the box; their intersection then covers it too. Example: clip
    // (0,0,100,100) holds box (10,10,50,50) but not (10,10,150,50).
    if (!(rect.left <= box.left && rect.right >= box.right && rect.bottom <= box.bottom && rect.top >= box.top))
      return false;
  }
  return true;
}
