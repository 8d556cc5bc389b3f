/*
 * Holds the state blocks that page objects and the content parser carry: clip paths, colours, text
 * state, extended graphics state, marked-content stacks, and the parser's own text and matrix
 * state in float and double form. Mutators write through GetPrivateCopy and do nothing when it
 * returns null. ProcessExtGS reads a graphics state dictionary into these blocks. For the CTM,
 * font loading and the holder's background-alpha flag it calls back into the parser, and it then
 * records the dictionary with NoteApplied. CPDF_ParserState::Copy is used both for q/Q and for
 * seeding a form's parser.
 */
#include "fpdfapi/fpdf_page/cpdf_states.h"

#include "fpdfapi/fpdf_page/cpdf_docrenderdata.h"
#include "fpdfapi/fpdf_page/cpdf_pageobject.h"
#include "fpdfapi/fpdf_page/cpdf_pattern.h"
#include "fpdfapi/fpdf_page/cpdf_streamcontentparser.h"
#include "fpdfapi/fpdf_page/fpdf_page_limits.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/fpdf_serial.h"

// ---------------------------------------------------------------------------------------------
// Clip path

CPDF_ClipPathData::CPDF_ClipPathData()
    : m_PathCount(0), m_pPathList(nullptr), m_pTypeList(nullptr), m_TextCount(0), m_pTextList(nullptr) {}

// Deep-copies the source. Path slots come in blocks of eight, so 9 paths take 16 slots. Every slot
// is constructed because AppendPath assigns into the slot at m_PathCount and the destructor
// destroys the whole block. Text entries are cloned one by one as new text objects, and null
// entries stay null. If either path buffer cannot be allocated, the copy holds no paths at all
// rather than part of the list. Each count is set only after its array is filled.
CPDF_ClipPathData::CPDF_ClipPathData(const CPDF_ClipPathData& src)
    : m_PathCount(0), m_pPathList(nullptr), m_pTypeList(nullptr), m_TextCount(0), m_pTextList(nullptr) {
  if (src.m_PathCount) {
    int alloc = (src.m_PathCount + 7) / 8 * 8;
    m_pPathList = static_cast<CPDF_Path*>(FX_AllocArray(alloc, sizeof(CPDF_Path)));
    m_pTypeList = FX_AllocN<FX_BYTE>(alloc);
    if (m_pPathList && m_pTypeList) {
      for (int i = 0; i < alloc; i++)
        new (&m_pPathList[i]) CPDF_Path;
      for (int i = 0; i < src.m_PathCount; i++)
        m_pPathList[i] = src.m_pPathList[i];
      FXSYS_memcpy(m_pTypeList, src.m_pTypeList, src.m_PathCount);
      m_PathCount = src.m_PathCount;
    } else {
      FX_Free(m_pPathList);
      FX_Free(m_pTypeList);
      m_pPathList = nullptr;
      m_pTypeList = nullptr;
    }
  }
  if (src.m_TextCount) {
    m_pTextList = FX_AllocN<CPDF_TextObject*>(src.m_TextCount);
    if (m_pTextList) {
      for (int i = 0; i < src.m_TextCount; i++) {
        m_pTextList[i] = nullptr;
        if (src.m_pTextList[i]) {
          CPDF_PageObject* pCopy = CPDF_PageObject::Create(PDFPAGE_TEXT);
          if (pCopy)
            pCopy->Copy(src.m_pTextList[i]);
          m_pTextList[i] = static_cast<CPDF_TextObject*>(pCopy);
        }
      }
      m_TextCount = src.m_TextCount;
    }
  }
}

// The block size is derived from m_PathCount with the same rounding as the copy constructor, e.g.
// 3 paths give 8 slots to destroy. Texts are deleted from last to first; delete of a null entry
// does nothing.
CPDF_ClipPathData::~CPDF_ClipPathData() {
  if (m_pPathList) {
    int alloc = (m_PathCount + 7) / 8 * 8;
    for (int i = 0; i < alloc; i++)
      m_pPathList[i].~CPDF_Path();
    FX_Free(m_pPathList);
  }
  FX_Free(m_pTypeList);
  for (int i = m_TextCount - 1; i >= 0; i--)
    delete m_pTextList[i];
  FX_Free(m_pTextList);
}

// Computes a bound for the clip. The bounding boxes of all paths are intersected. Each group of
// clip texts is first unioned up to the null that closes it (AppendTexts ends every group with
// one), and that union is then intersected with the rest. For texts [A, B, null], the group box is
// A∪B, intersected with the path box. With no paths and no closed group, the default-constructed
// rect is returned.
CFX_FloatRect CPDF_ClipPath::GetClipBox() const {
  CFX_FloatRect rect;
  if (!m_pObject)
    return rect;
  bool bStarted = false;
  for (int i = 0; i < m_pObject->m_PathCount; i++) {
    CFX_FloatRect box = m_pObject->m_pPathList[i].GetBoundingBox();
    if (!bStarted) {
      rect = box;
      bStarted = true;
    } else {
      rect.Intersect(box);
    }
  }
  bool bLayerStarted = false;
  CFX_FloatRect layer;
  for (int i = 0; i < m_pObject->m_TextCount; i++) {
    CPDF_TextObject* pText = m_pObject->m_pTextList[i];
    if (pText) {
      CFX_FloatRect box(pText->GetBBox(nullptr));
      if (!bLayerStarted) {
        layer = box;
        bLayerStarted = true;
      } else {
        layer.Union(box);
      }
      // A text entry only grows the current group; the group takes effect at the null separator
      // below.
      continue;
    }
    if (!bStarted) {
      rect = layer;
      bStarted = true;
    } else {
      rect.Intersect(layer);
    }
    // Reset so the next group starts from its own first box.
    bLayerStarted = false;
    layer = CFX_FloatRect();
  }
  return rect;
}

// Appends one clip path and its fill type. With bAutoMerge, a last path that is a rectangle
// containing the new path's bounding box is dropped first, since intersecting with it would cut
// nothing from the new path. For example, a last clip of 0 0 100 100 re followed by a 10×10 square
// inside it leaves only the square.
void CPDF_ClipPath::AppendPath(const CPDF_Path& path, int type, FX_BOOL bAutoMerge) {
  CPDF_ClipPathData* pData = GetPrivateCopy();
  if (!pData)
    return;
  if (pData->m_PathCount && bAutoMerge) {
    const CPDF_Path& old = pData->m_pPathList[pData->m_PathCount - 1];
    if (old.IsRect()) {
      const CFX_PathPoints* pPoints = old.GetObject();
      // Points 0 and 2 of a rectangle path are opposite corners; Normalize orders them whatever
      // the direction the rectangle was drawn in.
      CFX_FloatRect oldRect(pPoints->GetPointX(0), pPoints->GetPointY(0), pPoints->GetPointX(2),
                            pPoints->GetPointY(2));
      oldRect.Normalize();
      CFX_FloatRect newRect = path.GetBoundingBox();
      if (oldRect.Contains(newRect)) {
        pData->m_PathCount--;
        pData->m_pPathList[pData->m_PathCount].SetNull();
      }
    }
  }
  // Capacity is kept a multiple of eight, so a full block can be detected from the count alone. At
  // counts of 0, 8, 16 and so on, a block of count + 8 slots replaces the old one, with all slots
  // constructed before the old entries are copied in.
  if (pData->m_PathCount % 8 == 0) {
    int alloc = pData->m_PathCount + 8;
    CPDF_Path* pNewPath = static_cast<CPDF_Path*>(FX_AllocArray(alloc, sizeof(CPDF_Path)));
    FX_BYTE* pNewType = FX_AllocN<FX_BYTE>(alloc);
    if (!pNewPath || !pNewType) {
      FX_Free(pNewPath);
      FX_Free(pNewType);
      return;
    }
    for (int i = 0; i < alloc; i++)
      new (&pNewPath[i]) CPDF_Path;
    for (int i = 0; i < pData->m_PathCount; i++) {
      pNewPath[i] = pData->m_pPathList[i];
      pNewType[i] = pData->m_pTypeList[i];
    }
    if (pData->m_pPathList) {
      for (int i = 0; i < pData->m_PathCount; i++)
        pData->m_pPathList[i].~CPDF_Path();
      FX_Free(pData->m_pPathList);
    }
    FX_Free(pData->m_pTypeList);
    pData->m_pPathList = pNewPath;
    pData->m_pTypeList = pNewType;
  }
  pData->m_pPathList[pData->m_PathCount] = path;
  pData->m_pTypeList[pData->m_PathCount] = static_cast<FX_BYTE>(type);
  pData->m_PathCount++;
}

// Takes ownership of the count text objects in every case: they are deleted when kMaxClipTexts
// would be passed or memory fails. On success they go after the existing entries, followed by one
// null that closes the group for GetClipBox. From 3 entries, appending 2 yields 6: indices 3 and 4
// hold the texts, 5 holds the null, and m_TextCount counts the null too.
void CPDF_ClipPath::AppendTexts(CPDF_TextObject** pTexts, int count) {
  CPDF_ClipPathData* pData = GetPrivateCopy();
  if (!pData || pData->m_TextCount + count > fpdf_page_limits::kMaxClipTexts) {
    for (int i = 0; i < count; i++)
      delete pTexts[i];
    return;
  }
  CPDF_TextObject** pNewList = FX_AllocN<CPDF_TextObject*>(pData->m_TextCount + count + 1);
  if (!pNewList) {
    for (int i = 0; i < count; i++)
      delete pTexts[i];
    return;
  }
  if (pData->m_pTextList) {
    FXSYS_memcpy(pNewList, pData->m_pTextList, pData->m_TextCount * sizeof(CPDF_TextObject*));
    FX_Free(pData->m_pTextList);
  }
  pData->m_pTextList = pNewList;
  for (int i = 0; i < count; i++)
    pData->m_pTextList[pData->m_TextCount + i] = pTexts[i];
  pData->m_pTextList[pData->m_TextCount + count] = nullptr;
  pData->m_TextCount += count + 1;
}

// Applies matrix to the points of every path, taken through each path's own GetPrivateCopy, and to
// every non-null text entry.
void CPDF_ClipPath::Transform(const CFX_Matrix& matrix) {
  CPDF_ClipPathData* pData = GetPrivateCopy();
  if (!pData)
    return;
  for (int i = 0; i < pData->m_PathCount; i++) {
    CFX_PathPoints* pPoints = pData->m_pPathList[i].GetPrivateCopy();
    if (pPoints)
      pPoints->Transform(&matrix);
  }
  for (int i = 0; i < pData->m_TextCount; i++) {
    if (pData->m_pTextList[i])
      pData->m_pTextList[i]->Transform(matrix);
  }
}

// ---------------------------------------------------------------------------------------------
// Colour state

CPDF_ColorStateData::CPDF_ColorStateData(const CPDF_ColorStateData& src)
    : CFX_Object(), m_FillRGB(src.m_FillRGB), m_StrokeRGB(src.m_StrokeRGB) {
  // The colours are copied through CPDF_Color::Copy; the cached packed RGB values come over in the
  // initializer list.
  m_FillColor.Copy(&src.m_FillColor);
  m_StrokeColor.Copy(&src.m_StrokeColor);
}

// Resets both colours to DeviceGray with an RGB cache of 0, which is how SetColor packs R = G = B
// = 0.
void CPDF_ColorStateData::Default() {
  m_FillRGB = m_StrokeRGB = 0;
  m_FillColor.SetColorSpace(CPDF_ColorSpace::GetStockCS(PDFCS_DEVICEGRAY));
  m_StrokeColor.SetColorSpace(CPDF_ColorSpace::GetStockCS(PDFCS_DEVICEGRAY));
}

// Sets a colour from component values and refreshes its packed RGB cache. A given space replaces
// the colour's own. With no space given, a colour that already has one keeps it, and an empty
// colour gets DeviceGray. Fewer values than the space has components leave both colour and cache
// untouched, so 2 values for DeviceRGB change nothing; extra values pass this check.
void CPDF_ColorState::SetColor(CPDF_Color& color, FX_DWORD& rgb, CPDF_ColorSpace* pCS, const FX_FLOAT* pValue,
                               int nValues) {
  if (pCS)
    color.SetColorSpace(pCS);
  else if (color.IsNull())
    color.SetColorSpace(CPDF_ColorSpace::GetStockCS(PDFCS_DEVICEGRAY));
  if (!color.GetColorSpace() || color.GetColorSpace()->CountComponents() > nValues)
    return;
  color.SetValue(pValue);
  int R, G, B;
  // The cache packs red into the low byte: R=255, G=128, B=0 gives 0x000080FF. A colour with no
  // RGB form is cached as 0xFFFFFFFF.
  rgb = color.GetRGB(R, G, B) ? static_cast<FX_DWORD>(R | (G << 8) | (B << 16)) : 0xFFFFFFFFu;
}

// Sets a pattern colour. When the colour yields no RGB, a tiling pattern with m_bColored set gets
// the fixed packed value below; an uncoloured tiling pattern or any other pattern gets 0xFFFFFFFF.
void CPDF_ColorState::SetPattern(CPDF_Color& color, FX_DWORD& rgb, CPDF_Pattern* pPattern, const FX_FLOAT* pValue,
                                 int nValues) {
  color.SetValue(pPattern, pValue, nValues);
  int R, G, B;
  FX_BOOL ok = color.GetRGB(R, G, B);
  if (!ok && pPattern && pPattern->m_PatternType == PATTERN_TILING) {
    rgb = static_cast<CPDF_TilingPattern*>(pPattern)->m_bColored ? 0x00BFBFBFu : 0xFFFFFFFFu;
    return;
  }
  rgb = ok ? static_cast<FX_DWORD>(R | (G << 8) | (B << 16)) : 0xFFFFFFFFu;
}

// The four setters differ only in which colour and cache they pass; each does nothing when no
// private copy can be had.
void CPDF_ColorState::SetFillColor(CPDF_ColorSpace* pCS, const FX_FLOAT* pValue, int nValues) {
  if (CPDF_ColorStateData* pData = GetPrivateCopy())
    SetColor(pData->m_FillColor, pData->m_FillRGB, pCS, pValue, nValues);
}

void CPDF_ColorState::SetStrokeColor(CPDF_ColorSpace* pCS, const FX_FLOAT* pValue, int nValues) {
  if (CPDF_ColorStateData* pData = GetPrivateCopy())
    SetColor(pData->m_StrokeColor, pData->m_StrokeRGB, pCS, pValue, nValues);
}

void CPDF_ColorState::SetFillPattern(CPDF_Pattern* pPattern, const FX_FLOAT* pValue, int nValues) {
  if (CPDF_ColorStateData* pData = GetPrivateCopy())
    SetPattern(pData->m_FillColor, pData->m_FillRGB, pPattern, pValue, nValues);
}

void CPDF_ColorState::SetStrokePattern(CPDF_Pattern* pPattern, const FX_FLOAT* pValue, int nValues) {
  if (CPDF_ColorStateData* pData = GetPrivateCopy())
    SetPattern(pData->m_StrokeColor, pData->m_StrokeRGB, pPattern, pValue, nValues);
}

// ---------------------------------------------------------------------------------------------
// Text state (the font's uses are counted where fonts are known: see the text object)

CPDF_TextStateData::CPDF_TextStateData()
    : m_pFont(nullptr), m_FontSize(1.0f), m_CharSpace(0), m_WordSpace(0), m_TextMode(0) {
  // Both 2×2 matrices start as identity. The content parser fills m_Matrix from the text matrix in
  // OnChangeTextMatrix, and fills m_CTM only for stroking text modes in AddTextObject.
  m_Matrix[0] = m_Matrix[3] = 1.0f;
  m_Matrix[1] = m_Matrix[2] = 0;
  m_CTM[0] = m_CTM[3] = 1.0f;
  m_CTM[1] = m_CTM[2] = 0;
}

// ---------------------------------------------------------------------------------------------
// Extended state

CPDF_ExtStateData::CPDF_ExtStateData()
    : m_BlendType(FXDIB_BLEND_NORMAL),
      m_pSoftMask(nullptr),
      m_StrokeAlpha(1.0f),
      m_FillAlpha(1.0f),
      m_pTR(nullptr),
      m_pTransferFunc(nullptr),
      m_pTransferDoc(nullptr),
      m_RenderIntent(0),
      m_StrokeAdjust(0),
      m_AlphaSource(0),
      m_TextKnockout(0),
      m_StrokeOP(0),
      m_FillOP(0),
      m_OPMode(0),
      m_pBG(nullptr),
      m_pUCR(nullptr),
      m_pHT(nullptr),
      m_Flatness(1.0f),
      m_Smoothness(0),
      m_nApplied(0) {
  // The name buffer is zeroed before the six bytes of "Normal" go in, so the zero fill terminates
  // the stored name; SetBlendMode repeats the same zero-then-copy steps.
  FXSYS_memset(m_BlendMode, 0, sizeof(m_BlendMode));
  FXSYS_memcpy(m_BlendMode, "Normal", 6);
  FXSYS_memset(m_SMaskMatrix, 0, sizeof(m_SMaskMatrix));
}

// Copies every field except the transfer function. That function is acquired again below rather
// than shared, so each instance's destructor releases exactly one acquisition.
CPDF_ExtStateData::CPDF_ExtStateData(const CPDF_ExtStateData& src) : CFX_Object() {
  FXSYS_memcpy(m_BlendMode, src.m_BlendMode, sizeof(m_BlendMode));
  m_BlendType = src.m_BlendType;
  m_pSoftMask = src.m_pSoftMask;
  FXSYS_memcpy(m_SMaskMatrix, src.m_SMaskMatrix, sizeof(m_SMaskMatrix));
  m_StrokeAlpha = src.m_StrokeAlpha;
  m_FillAlpha = src.m_FillAlpha;
  m_pTR = src.m_pTR;
  m_pTransferFunc = nullptr;
  m_pTransferDoc = src.m_pTransferDoc;
  m_Matrix = src.m_Matrix;
  m_RenderIntent = src.m_RenderIntent;
  m_StrokeAdjust = src.m_StrokeAdjust;
  m_AlphaSource = src.m_AlphaSource;
  m_TextKnockout = src.m_TextKnockout;
  m_StrokeOP = src.m_StrokeOP;
  m_FillOP = src.m_FillOP;
  m_OPMode = src.m_OPMode;
  m_pBG = src.m_pBG;
  m_pUCR = src.m_pUCR;
  m_pHT = src.m_pHT;
  m_Flatness = src.m_Flatness;
  m_Smoothness = src.m_Smoothness;
  m_nApplied = src.m_nApplied;
  for (int i = 0; i < m_nApplied; ++i)
    m_Applied[i] = src.m_Applied[i];
  // Only a source that holds a function along with its document and TR object gets one here; the
  // render data looks the function up by that same TR object.
  if (src.m_pTransferFunc && src.m_pTransferDoc && src.m_pTR) {
    CPDF_DocRenderData* pRender = src.m_pTransferDoc->GetRenderData();
    m_pTransferFunc = pRender ? pRender->GetTransferFunc(src.m_pTR) : nullptr;
  }
}

// Releases the acquisition keyed by m_pTR. This is the counterpart of the lookup in the copy
// constructor.
CPDF_ExtStateData::~CPDF_ExtStateData() {
  if (m_pTransferFunc && m_pTransferDoc && m_pTR) {
    if (CPDF_DocRenderData* pRender = m_pTransferDoc->GetRenderData())
      pRender->ReleaseTransferFunc(m_pTR);
  }
}

namespace {

// Whether every key of a graphics state dictionary (but "Type") is also one of another's.
bool KeysCoveredBy(CPDF_Dictionary* pEarlier, CPDF_Dictionary* pLater) {
  // The "Type" key is skipped because it sets no state; for example, {Type CA} counts as covered
  // by {CA ca}.
  FX_POSITION pos = pEarlier->GetStartPos();
  while (pos) {
    CFX_ByteString key;
    pEarlier->GetNextElement(pos, key);
    if (key != "Type" && !pLater->KeyExist(key.AsView()))
      return false;
  }
  return true;
}

}  // namespace

// Keeps a short history, at most kMaxApplied entries, of graphics state dictionaries together with
// the CTM each was applied under. An earlier entry is dropped when it is the same dictionary, or
// when every one of its keys is also in pGS, since pGS then sets all of them again. For example,
// [G1{CA}, G2{ca BM}] followed by G3{ca BM LW} leaves [G1, G3]. When the entries kept still fill
// the array, the oldest is shifted out.
void CPDF_ExtStateData::NoteApplied(CPDF_Dictionary* pGS, const CFX_Matrix& ctm) {
  if (!pGS)
    return;
  int kept = 0;
  for (int i = 0; i < m_nApplied; ++i) {
    if (m_Applied[i].m_pDict != pGS && !KeysCoveredBy(m_Applied[i].m_pDict, pGS))
      m_Applied[kept++] = m_Applied[i];
  }
  if (kept == kMaxApplied) {
    for (int i = 1; i < kept; ++i)
      m_Applied[i - 1] = m_Applied[i];
    --kept;
  }
  m_Applied[kept].m_pDict = pGS;
  m_Applied[kept].m_CTM = ctm;
  m_nApplied = kept + 1;
}

namespace {

// The standard blend modes by their exact names; Compatible is Normal.
const struct {
  const char* m_Name;
  int m_Type;
} kBlendModes[] = {
    {"Normal", FXDIB_BLEND_NORMAL},         {"Compatible", FXDIB_BLEND_NORMAL},
    {"Multiply", FXDIB_BLEND_MULTIPLY},     {"Screen", FXDIB_BLEND_SCREEN},
    {"Overlay", FXDIB_BLEND_OVERLAY},       {"Darken", FXDIB_BLEND_DARKEN},
    {"Lighten", FXDIB_BLEND_LIGHTEN},       {"ColorDodge", FXDIB_BLEND_COLORDODGE},
    {"ColorBurn", FXDIB_BLEND_COLORBURN},   {"HardLight", FXDIB_BLEND_HARDLIGHT},
    {"SoftLight", FXDIB_BLEND_SOFTLIGHT},   {"Difference", FXDIB_BLEND_DIFFERENCE},
    {"Exclusion", FXDIB_BLEND_EXCLUSION},   {"Hue", FXDIB_BLEND_HUE},
    {"Saturation", FXDIB_BLEND_SATURATION}, {"Color", FXDIB_BLEND_COLOR},
    {"Luminosity", FXDIB_BLEND_LUMINOSITY},
};

}  // namespace

int CPDF_ExtStateData::GetBlendType(const CFX_ByteStringView& mode) {
  // Exact, case-sensitive match against kBlendModes, so "multiply" is not found; -1 tells callers
  // the name is no blend mode.
  for (const auto& blend : kBlendModes) {
    if (mode == blend.m_Name)
      return blend.m_Type;
  }
  return -1;
}

int CPDF_ExtStateData::GetRenderIntent(const CFX_ByteStringView& name) {
  // Only the name's 32-bit tag from GetTag32 is compared against the three listed tags; any name
  // matching none of them yields 0.
  FX_DWORD tag = name.GetTag32();
  return tag == 0x4162736f ? 1 : tag == 0x53617475 ? 2 : tag == 0x50657263 ? 3 : 0;  // Abso, Satu, Perc
}

// Validates before writing: an unknown mode returns false and leaves the stored name and type as
// they were.
bool CPDF_ExtStateData::SetBlendMode(const CFX_ByteStringView& mode) {
  int type = GetBlendType(mode);
  if (type < 0)
    return false;
  FXSYS_memset(m_BlendMode, 0, sizeof(m_BlendMode));
  FXSYS_memcpy(m_BlendMode, mode.raw_str(), mode.GetLength());
  m_BlendType = type;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Content marks

CPDF_ContentMarkItem::CPDF_ContentMarkItem(const CPDF_ContentMarkItem& src)
    : m_MarkName(src.m_MarkName), m_ParamType(src.m_ParamType), m_pParam(src.m_pParam) {
  // A direct dictionary belongs to its item, so the copy clones it. A PropertiesDict pointer comes
  // from the resources and is kept as copied.
  if (m_ParamType == DirectDict && m_pParam) {
    CPDF_Object* pClone = m_pParam->Clone();
    m_pParam = pClone ? pClone->AsDictionary() : nullptr;
  }
}

// Only owned (DirectDict) parameters are released, matching what the copy constructor cloned.
CPDF_ContentMarkItem::~CPDF_ContentMarkItem() {
  if (m_ParamType == DirectDict && m_pParam)
    m_pParam->Release();
}

// Each item goes through the item copy constructor. An item the array refuses is deleted, so the
// copy can hold fewer marks than the source.
CPDF_ContentMarkData::CPDF_ContentMarkData(const CPDF_ContentMarkData& src) : CFX_Object() {
  for (int i = 0; i < src.m_Marks.GetSize(); i++) {
    CPDF_ContentMarkItem* pItem = FX_New<CPDF_ContentMarkItem>(src.GetItem(i));
    if (pItem && !m_Marks.Add(pItem))
      FX_Delete(pItem);
  }
}

CPDF_ContentMarkData::~CPDF_ContentMarkData() {
  for (int i = 0; i < m_Marks.GetSize(); i++)
    FX_Delete(static_cast<CPDF_ContentMarkItem*>(m_Marks[i]));
}

// Pushes a mark. With bDirect the dictionary is cloned and owned by the item; otherwise the
// pointer is kept as a properties reference. A null pDict leaves the item's parameter fields as
// the item's default constructor set them.
void CPDF_ContentMarkData::AddMark(const CFX_ByteString& name, CPDF_Dictionary* pDict, FX_BOOL bDirect) {
  CPDF_ContentMarkItem* pItem = FX_New<CPDF_ContentMarkItem>();
  if (!pItem)
    return;
  pItem->m_MarkName = name;
  if (pDict) {
    if (bDirect) {
      CPDF_Object* pClone = pDict->Clone();
      pItem->m_pParam = pClone ? pClone->AsDictionary() : nullptr;
      pItem->m_ParamType = CPDF_ContentMarkItem::DirectDict;
    } else {
      pItem->m_pParam = pDict;
      pItem->m_ParamType = CPDF_ContentMarkItem::PropertiesDict;
    }
  }
  if (!m_Marks.Add(pItem))
    FX_Delete(pItem);
}

// Pops the innermost mark; on an empty stack it does nothing.
void CPDF_ContentMarkData::DeleteLastMark() {
  int size = m_Marks.GetSize();
  if (size == 0)
    return;
  FX_Delete(static_cast<CPDF_ContentMarkItem*>(m_Marks[size - 1]));
  m_Marks.RemoveAt(size - 1);
}

// ---------------------------------------------------------------------------------------------
// Object and parser states

void CPDF_ObjectStates::CopyStates(const CPDF_ObjectStates& src) {
  // Assigns the five state handles from src. The parser-only fields are copied by
  // CPDF_ParserState::Copy, which calls this first.
  m_ClipPath = src.m_ClipPath;
  m_GraphState = src.m_GraphState;
  m_ColorState = src.m_ColorState;
  m_TextState = src.m_TextState;
  m_GeneralState = src.m_GeneralState;
}

// Only colour gets fresh data here, set to the DeviceGray defaults; the other states keep what
// they held.
void CPDF_ObjectStates::DefaultStates() {
  m_ColorState.New();
  if (CPDF_ColorStateData* pData = m_ColorState.GetPrivateCopy())
    pData->Default();
}

// Horizontal scale and the double font size start at 1, and both double matrices start at
// identity. m_TextLastObject of -1 means no chained text object has just been placed.
CPDF_ParserState::CPDF_ParserState()
    : m_TextCurX(0), m_TextCurY(0), m_TextLineX(0), m_TextLineY(0), m_TextLeading(0), m_TextRise(0),
      m_TextHorzScale(1.0), m_FontSizeD(1.0), m_CharSpaceD(0), m_WordSpaceD(0), m_TextMoves(0),
      m_bTextAtLineStart(false), m_TextLastObject(-1), m_TextMatrixD{1, 0, 0, 1, 0, 0}, m_CTMD{1, 0, 0, 1, 0, 0} {}

// Stores a matrix as a, b, c, d, e, f in six doubles, the layout ConcatD works on.
void CPDF_ParserState::SetD(double* d, const CFX_Matrix& m) {
  d[0] = m.a;
  d[1] = m.b;
  d[2] = m.c;
  d[3] = m.d;
  d[4] = m.e;
  d[5] = m.f;
}

// Replaces d with m1 followed by d, so points go through m1 first. With d a translation by (10, 0)
// and m1 a scale by 2, the result is [2 0 0 2 10 0], and (1, 0) lands at (12, 0). Results go to a
// temporary first because each output reads several inputs.
void CPDF_ParserState::ConcatD(double* d, const double* m1) {
  double r[6] = {m1[0] * d[0] + m1[1] * d[2],        m1[0] * d[1] + m1[1] * d[3],
                 m1[2] * d[0] + m1[3] * d[2],        m1[2] * d[1] + m1[3] * d[3],
                 m1[4] * d[0] + m1[5] * d[2] + d[4], m1[4] * d[1] + m1[5] * d[3] + d[5]};
  for (int i = 0; i < 6; ++i)
    d[i] = r[i];
}

// Copies the whole parser state. m_TextChain is a shared pointer, so both states point at one
// chain. MoveLine later detects that they diverged by comparing the chain's length with
// m_TextMoves.
void CPDF_ParserState::Copy(const CPDF_ParserState& src) {
  CopyStates(src);
  m_TextMatrix = src.m_TextMatrix;
  m_ParentMatrix = src.m_ParentMatrix;
  m_CTM = src.m_CTM;
  for (int i = 0; i < 6; ++i) {
    m_TextMatrixD[i] = src.m_TextMatrixD[i];
    m_CTMD[i] = src.m_CTMD[i];
  }
  m_TextCurX = src.m_TextCurX;
  m_TextCurY = src.m_TextCurY;
  m_TextLineX = src.m_TextLineX;
  m_TextLineY = src.m_TextLineY;
  m_TextLeading = src.m_TextLeading;
  m_TextRise = src.m_TextRise;
  m_TextHorzScale = src.m_TextHorzScale;
  m_FontSizeD = src.m_FontSizeD;
  m_CharSpaceD = src.m_CharSpaceD;
  m_WordSpaceD = src.m_WordSpaceD;
  m_TextChain = src.m_TextChain;
  m_TextMoves = src.m_TextMoves;
  m_bTextAtLineStart = src.m_bTextAtLineStart;
  m_TextLastObject = src.m_TextLastObject;
}

// Sets the dash pattern with the phase and every dash length multiplied by scale. A null array
// gives no dashes, and a failed SetDashCount leaves m_DashCount at 0.
void CPDF_ParserState::SetLineDash(CPDF_Array* pArray, FX_FLOAT phase, FX_FLOAT scale) {
  CFX_StrokeState* pGraph = m_GraphState.GetPrivateCopy();
  if (!pGraph)
    return;
  pGraph->m_DashPhase = phase * scale;
  int count = pArray ? pArray->GetCount() : 0;
  if (!pGraph->SetDashCount(count)) {
    pGraph->m_DashCount = 0;
    return;
  }
  pGraph->m_DashCount = count;
  for (int i = 0; i < count; i++)
    pGraph->m_DashArray[i] = pArray->GetNumberAt(i) * scale;
}

namespace {

// An entry's value of the wrong type changes nothing, as in other readers: numbers where a number
// is asked, whole numbers for the line cap and join.
bool ReadNumber(const CPDF_Object* pObject, FX_FLOAT* pValue) {
  if (!pObject->IsNumber())
    return false;
  *pValue = pObject->GetNumber();
  return true;
}

// Only a number stored as an integer qualifies, so a line cap written 1.0 is ignored while 1 is
// taken.
bool ReadInteger(const CPDF_Object* pObject, int* pValue) {
  const CPDF_Number* pNumber = pObject->IsNumber() ? static_cast<const CPDF_Number*>(pObject) : nullptr;
  if (!pNumber || !pNumber->IsInteger())
    return false;
  *pValue = pNumber->GetInteger();
  return true;
}

// "D": [dash-array phase], the array holding numbers only.
bool IsDashPattern(CPDF_Array* pDash) {
  // Checks the shape [dash-array phase]: exactly two elements, the first an array whose elements
  // all resolve to numbers, the second a number. An empty dash array passes.
  CPDF_Array* pArray = pDash->GetCount() == 2 ? pDash->GetArrayAt(0) : nullptr;
  CPDF_Object* pPhase = pArray ? pDash->GetElementValue(1) : nullptr;
  if (!pPhase || !pPhase->IsNumber())
    return false;
  for (int i = 0; i < pArray->GetCount(); i++) {
    CPDF_Object* pValue = pArray->GetElementValue(i);
    if (!pValue || !pValue->IsNumber())
      return false;
  }
  return true;
}

// "BM": a standard name, or the first standard name of an array; an array that holds none before
// its end or before an element that is no name means Normal. *pFound is false when the entry
// changes nothing (a name that is no blend mode, a value of another type).
CFX_ByteString BlendModeOf(CPDF_Object* pObject, bool* pFound) {
  *pFound = false;
  if (pObject->IsName()) {
    *pFound = CPDF_ExtStateData::GetBlendType(pObject->GetConstString()) >= 0;
    return pObject->GetString();
  }
  CPDF_Array* pArray = pObject->AsArray();
  if (!pArray)
    return CFX_ByteString();
  *pFound = true;
  // For example, [/Foo /Multiply] yields Multiply, while [/Foo 3 /Multiply] stops at 3 and yields
  // Normal; an empty array also yields Normal.
  for (int i = 0; i < pArray->GetCount(); i++) {
    CPDF_Object* pName = pArray->GetElementValue(i);
    if (!pName || !pName->IsName())
      break;
    if (CPDF_ExtStateData::GetBlendType(pName->GetConstString()) >= 0)
      return pName->GetString();
  }
  return "Normal";
}

}  // namespace

// Applies a graphics state dictionary entry by entry in the dictionary's own order, with indirect
// values resolved; entries that resolve to nothing are skipped. The general state is made private
// once up front, but stroke and text state are made private only when an entry for them is valid.
// pParser may be null; the entries that need the CTM, the font loader or the object holder then do
// nothing, and no history is recorded.
void CPDF_ParserState::ProcessExtGS(CPDF_Dictionary* pGS, CPDF_StreamContentParser* pParser) {
  CPDF_ExtStateData* pGeneral = m_GeneralState.GetPrivateCopy();
  if (!pGeneral || !pGS)
    return;
  FX_POSITION pos = pGS->GetStartPos();
  while (pos) {
    CFX_ByteString key;
    CPDF_Object* pElement = pGS->GetNextElement(pos, key);
    CPDF_Object* pObject = pElement ? pElement->GetDirect() : nullptr;
    if (!pObject)
      continue;
    FX_FLOAT number = 0;
    int integer = 0;
    switch (key.GetTag32()) {
      // Each case label is the key's 32-bit tag as GetTag32 builds it, named in the trailing
      // comment.
      case 0x4c570000: {  // LW
        CFX_StrokeState* pGraph = ReadNumber(pObject, &number) ? m_GraphState.GetPrivateCopy() : nullptr;
        if (pGraph)
          pGraph->m_LineWidth = number;
        break;
      }
      case 0x4c430000: {  // LC
        CFX_StrokeState* pGraph = ReadInteger(pObject, &integer) ? m_GraphState.GetPrivateCopy() : nullptr;
        if (pGraph)
          pGraph->m_LineCap = integer;
        break;
      }
      case 0x4c4a0000: {  // LJ
        CFX_StrokeState* pGraph = ReadInteger(pObject, &integer) ? m_GraphState.GetPrivateCopy() : nullptr;
        if (pGraph)
          pGraph->m_LineJoin = integer;
        break;
      }
      case 0x4d4c0000: {  // ML
        CFX_StrokeState* pGraph = ReadNumber(pObject, &number) ? m_GraphState.GetPrivateCopy() : nullptr;
        if (pGraph)
          pGraph->m_MiterLimit = number;
        break;
      }
      case 0x44000000: {  // D
        CPDF_Array* pDash = pObject->AsArray();
        if (pDash && IsDashPattern(pDash))
          SetLineDash(pDash->GetArrayAt(0), pDash->GetNumberAt(1), 1.0f);
        break;
      }
      case 0x52490000: {  // RI
        pGeneral->m_RenderIntent = CPDF_ExtStateData::GetRenderIntent(pObject->GetConstString());
        break;
      }
      // OP sets both overprint flags unless the same dictionary also has op. This way the result
      // does not depend on which of the two keys the loop meets first.
      case 0x4f500000:  // OP
        pGeneral->m_StrokeOP = pObject->GetInteger();
        if (!pGS->KeyExist("op"))
          pGeneral->m_FillOP = pObject->GetInteger();
        break;
      case 0x6f700000:  // op
        pGeneral->m_FillOP = pObject->GetInteger();
        break;
      case 0x4f504d00:  // OPM
        pGeneral->m_OPMode = pObject->GetInteger();
        break;
      // BG, UCR and TR give way to their "2" forms in the same dictionary, whatever the key order.
      case 0x42470000:  // BG
        if (!pGS->KeyExist("BG2"))
          pGeneral->m_pBG = pObject;
        break;
      case 0x42473200:  // BG2
        pGeneral->m_pBG = pObject;
        break;
      case 0x55435200:  // UCR
        if (!pGS->KeyExist("UCR2"))
          pGeneral->m_pUCR = pObject;
        break;
      case 0x55435232:  // UCR2
        pGeneral->m_pUCR = pObject;
        break;
      case 0x54520000:  // TR
        // A name value clears the transfer object instead of storing it.
        if (!pGS->KeyExist("TR2"))
          pGeneral->m_pTR = pObject->IsName() ? nullptr : pObject;
        break;
      case 0x54523200:  // TR2
        pGeneral->m_pTR = pObject->IsName() ? nullptr : pObject;
        break;
      case 0x48540000:  // HT
        pGeneral->m_pHT = pObject;
        break;
      case 0x464c0000:  // FL
        if (ReadNumber(pObject, &number))
          pGeneral->m_Flatness = number;
        break;
      case 0x534d0000:  // SM
        if (ReadNumber(pObject, &number))
          pGeneral->m_Smoothness = number;
        break;
      case 0x53410000:  // SA
        pGeneral->m_StrokeAdjust = pObject->GetInteger();
        break;
      case 0x41495300:  // AIS
        pGeneral->m_AlphaSource = pObject->GetInteger();
        break;
      case 0x544b0000:  // TK
        pGeneral->m_TextKnockout = pObject->GetInteger();
        break;
      case 0x43410000:  // CA
        if (ReadNumber(pObject, &number))
          pGeneral->m_StrokeAlpha = FX_ClampUnit(number);
        break;
      case 0x63610000:  // ca
        if (ReadNumber(pObject, &number))
          pGeneral->m_FillAlpha = FX_ClampUnit(number);
        break;
      // The holder's background-alpha flag is tested against the blend type now in force. An entry
      // that is no blend mode leaves that type unchanged, so it can still set the flag. Any type
      // ordered after FXDIB_BLEND_MULTIPLY sets it.
      case 0x424d0000: {  // BM
        bool bFound = false;
        CFX_ByteString mode = BlendModeOf(pObject, &bFound);
        if (bFound)
          pGeneral->SetBlendMode(mode.AsView());
        if (pGeneral->m_BlendType > FXDIB_BLEND_MULTIPLY && pParser)
          pParser->GetHolder()->m_bBackgroundAlphaNeeded = TRUE;
        break;
      }
      case 0x534d6173: {  // SMas(k)
        if (CPDF_Dictionary* pMask = pObject->AsDictionary()) {
          pGeneral->m_pSoftMask = pMask;
          if (pParser) {
            // The soft mask keeps, as six floats, the CTM in force when the dictionary is applied.
            const CFX_Matrix& ctm = pParser->GetCurState()->m_CTM;
            FX_FLOAT m[6] = {ctm.a, ctm.b, ctm.c, ctm.d, ctm.e, ctm.f};
            FXSYS_memcpy(pGeneral->m_SMaskMatrix, m, sizeof(m));
          }
        } else if (pObject->IsName() && pObject->GetConstString() == "None") {
          pGeneral->m_pSoftMask = nullptr;
        }
        break;
      }
      case 0x466f6e74: {  // Font
        // [font size]: the font is a reference to its dictionary, not a resource name; any other
        // shape changes neither the font nor the size.
        CPDF_Array* pFont = pObject->AsArray();
        if (!pFont || !pParser || pFont->GetCount() != 2)
          break;
        // GetElement rather than GetElementValue, so the first element is seen as written and has
        // to be a reference.
        CPDF_Object* pRef = pFont->GetElement(0);
        CPDF_Object* pFontObj = pRef && pRef->IsReference() ? pRef->GetDirect() : nullptr;
        CPDF_Dictionary* pFontDict = pFontObj ? pFontObj->AsDictionary() : nullptr;
        CPDF_Object* pSize = pFont->GetElementValue(1);
        if (!pFontDict || !pSize || !ReadNumber(pSize, &number))
          break;
        // Size and font change only once the font has loaded, so an entry that fails anywhere
        // leaves both unchanged.
        CPDF_Font* pLoaded = pParser->LoadFont(pFontDict);
        if (!pLoaded)
          break;
        if (CPDF_TextStateData* pText = m_TextState.GetPrivateCopy())
          pText->m_FontSize = number;
        m_FontSizeD = number;
        m_TextState.SetFont(pLoaded);
        break;
      }
    }
  }
  if (pParser) {
    // The general state records the CTM this dictionary was applied under, and the same matrix
    // goes into the applied history.
    pGeneral->m_Matrix = pParser->GetCurState()->m_CTM;
    pGeneral->NoteApplied(pGS, pGeneral->m_Matrix);
  }
}
