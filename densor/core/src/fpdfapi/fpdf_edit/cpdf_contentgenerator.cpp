#include "fpdfapi/fpdf_edit/cpdf_contentgenerator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "fpdfapi/fonts/cpdf_font.h"
#include "fpdfapi/fpdf_edit/cpdf_objectcompare.h"
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/fpdf_page/cpdf_image.h"
#include "fpdfapi/fpdf_page/cpdf_pattern.h"
#include "fpdfapi/fpdf_page/cpdf_streamcontentparser.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/fpdf_parser_decode.h"
#include "fpdfapi/parser/fpdf_serial.h"
#include "fxcrt/fx_ext.h"

namespace {

// Above this many page objects the existing "ExtGState" entries are not searched.
constexpr int kMaxExtStateSearchObjects = 4096;
constexpr FX_STRSIZE kBufferStep = 10240;

const char* const kIntents[] = {"RelativeColorimetric", "AbsoluteColorimetric", "Saturation", "Perceptual"};

// A number as written into content: the shortest text that reads back as the same value, so that
// what was not edited stays exactly where it was.
struct Num {
  FX_FLOAT value;
};

CFX_ByteTextBuffer& operator<<(CFX_ByteTextBuffer& buf, Num n) {
  FX_CHAR text[64];
  buf.AppendBlock(text, FX_FloatToShortestString(n.value, text));
  return buf;
}

void WriteMatrix(CFX_ByteTextBuffer& buf, const CFX_Matrix& m) {
  buf << Num{m.a} << " " << Num{m.b} << " " << Num{m.c} << " " << Num{m.d} << " " << Num{m.e} << " " << Num{m.f};
}

// A number kept in double precision, written with the fewest digits that read back as it (in
// plain notation; values too large for that take the single-precision form).
struct NumD {
  double value;
};

CFX_ByteTextBuffer& operator<<(CFX_ByteTextBuffer& buf, NumD n) {
  FX_CHAR text[64];
  std::to_chars_result r{text, std::errc::value_too_large};
  if (n.value > -1e15 && n.value < 1e15)
    r = std::to_chars(text, text + sizeof(text), n.value == 0 ? 0.0 : n.value, std::chars_format::fixed);
  if (r.ec != std::errc())
    return buf << Num{static_cast<FX_FLOAT>(n.value)};
  buf.AppendBlock(text, static_cast<FX_STRSIZE>(r.ptr - text));
  return buf;
}

void WriteMatrixD(CFX_ByteTextBuffer& buf, const double* m) {
  buf << NumD{m[0]} << " " << NumD{m[1]} << " " << NumD{m[2]} << " " << NumD{m[3]} << " " << NumD{m[4]} << " "
      << NumD{m[5]};
}

bool SameMatrixD(const double* a, const double* b) {
  for (int i = 0; i < 6; ++i) {
    if (a[i] != b[i])
      return false;
  }
  return true;
}

const double kIdentityD[6] = {1, 0, 0, 1, 0, 0};

// The 2×2 part of the CTM that stroked text keeps (stored a, c, b, d), in operand order.
CFX_Matrix TextCTM(const CPDF_TextState& state) {
  const CPDF_TextStateData* pData = state.GetObject();
  if (!pData)
    return CFX_Matrix();
  return CFX_Matrix(pData->m_CTM[0], pData->m_CTM[2], pData->m_CTM[1], pData->m_CTM[3], 0, 0);
}

// The text matrix's 2×2 part (the state keeps a, c, b, d), in operand order.
CFX_Matrix TextMatrix2x2(const CPDF_TextState& state) {
  const FX_FLOAT* m = state.GetMatrix();
  return CFX_Matrix(m[0], m[2], m[1], m[3], 0, 0);
}

// The CTM a text object is written under: the one content drew it under while it stands where it
// was drawn (so that its numbers are the content's own), else that of stroked text's line width
// (the 2×2 part its state keeps), else none.
void BlockCTMFor(const CPDF_TextObject* pText, double ctm[6]) {
  if (const CPDF_TextObject::Placement* placement = pText->GetPlacement()) {
    for (int i = 0; i < 6; ++i)
      ctm[i] = placement->ctm[i];
    return;
  }
  CFX_Matrix m = TextCTM(pText->m_TextState);
  const double values[6] = {m.a, m.b, m.c, m.d, 0, 0};
  for (int i = 0; i < 6; ++i)
    ctm[i] = values[i];
}

// A number's shortest text (as Num writes it) read as a double: digits with an optional sign and
// point, no exponent.
double ShortestAsDouble(FX_FLOAT value) {
  FX_CHAR text[64];
  FX_STRSIZE n = FX_FloatToShortestString(value, text);
  double mantissa = 0, scale = 1;
  bool negative = false, fraction = false;
  for (FX_STRSIZE i = 0; i < n; ++i) {
    if (text[i] == '-') {
      negative = true;
    } else if (text[i] == '.') {
      fraction = true;
    } else if (text[i] >= '0' && text[i] <= '9') {
      mantissa = mantissa * 10 + (text[i] - '0');
      if (fraction)
        scale *= 10;
    }
  }
  return (negative ? -mantissa : mantissa) / scale;
}

// The size of a rectangle along one axis, from the corner at from to the one at to: the shortest
// decimal of the difference of the two corners' written numbers that, added to the first as this
// core's reader adds it, gives the second. A reader that adds in double precision then finds the
// far edge where the written numbers put it; the float difference (16.350006 for 269.5 - 253.15)
// puts it a few millionths off, across a pixel's boundary for a rule or a cell's fill ending on one.
void WriteSpan(CFX_ByteTextBuffer& buf, FX_FLOAT from, FX_FLOAT to) {
  double span = ShortestAsDouble(to) - ShortestAsDouble(from);
  double power = 1;
  for (int digits = 0; digits <= 9; ++digits, power *= 10) {
    double scaled = std::floor(std::fabs(span) * power + 0.5);
    if (!(scaled < 9e15))  // NaN too: a corner at infinity
      break;
    // Digits, then the point put in and trailing zeros taken off.
    FX_CHAR text[64];
    FX_Int64ToString(static_cast<FX_INT64>(scaled), text);
    std::string s(text);
    if (digits > 0) {
      if (s.size() <= static_cast<size_t>(digits))
        s.insert(0, static_cast<size_t>(digits) + 1 - s.size(), '0');
      s.insert(s.size() - static_cast<size_t>(digits), ".");
      while (s.back() == '0')
        s.pop_back();
      if (s.back() == '.')
        s.pop_back();
    }
    if (span < 0 && s != "0")
      s.insert(0, "-");
    FX_FLOAT read = FX_StringToFloat(CFX_ByteStringView(s.c_str(), static_cast<FX_STRSIZE>(s.size())));
    if (static_cast<FX_FLOAT>(from + read) == to) {
      buf << s.c_str();
      return;
    }
  }
  buf << Num{to - from};
}

void WritePath(CFX_ByteTextBuffer& buf, const CPDF_Path& path) {
  const CFX_PathPoints* pPoints = path.GetObject();
  int count = pPoints ? pPoints->GetPointCount() : 0;
  if (count == 0)
    return;
  if (path.IsRect()) {
    FX_FLOAT x = pPoints->GetPointX(0);
    FX_FLOAT y = pPoints->GetPointY(0);
    buf << Num{x} << " " << Num{y} << " ";
    WriteSpan(buf, x, pPoints->GetPointX(2));
    buf << " ";
    WriteSpan(buf, y, pPoints->GetPointY(2));
    buf << " re\n";
    return;
  }
  for (int i = 0; i < count; ++i) {
    int flag = pPoints->GetFlag(i);
    int type = flag & FXPT_TYPE;
    buf << Num{pPoints->GetPointX(i)} << " " << Num{pPoints->GetPointY(i)};
    if (type == FXPT_MOVETO) {
      buf << " m\n";
    } else if (type == FXPT_LINETO) {
      buf << ((flag & FXPT_CLOSEFIGURE) ? " l h\n" : " l\n");
    } else if (type == FXPT_BEZIERTO) {
      if (i + 2 >= count) {
        buf << " l\n";
        continue;
      }
      buf << " " << Num{pPoints->GetPointX(i + 1)} << " " << Num{pPoints->GetPointY(i + 1)} << " "
          << Num{pPoints->GetPointX(i + 2)} << " " << Num{pPoints->GetPointY(i + 2)};
      buf << ((pPoints->GetFlag(i + 2) & FXPT_CLOSEFIGURE) ? " c h\n" : " c\n");
      i += 2;
    } else {
      buf << " m\n";
    }
  }
}

bool SameSoftMask(const CPDF_Dictionary* a, const CPDF_Dictionary* b) {
  return a == b;
}

// Whether the entry value equals the state's value for an in-use key.
bool EntryMatches(const CFX_ByteString& key, CPDF_Object* pValue, const CPDF_ExtStateData* pState) {
  CPDF_Object* pDirect = pValue ? pValue->GetDirect() : nullptr;
  if (!pDirect)
    return false;
  if (key == "BM")
    return pDirect->GetString() == CFX_ByteStringView(pState->m_BlendMode);
  if (key == "SMask") {
    bool bNone = pDirect->IsName() && pDirect->GetString() == "None";
    if (!pState->m_pSoftMask)
      return bNone;
    return !bNone && (pDirect == pState->m_pSoftMask || CPDF_Object::IsIdentical(pDirect, pState->m_pSoftMask));
  }
  if (key == "CA")
    return pDirect->IsNumber() && pDirect->GetNumber() == pState->m_StrokeAlpha;
  if (key == "ca")
    return pDirect->IsNumber() && pDirect->GetNumber() == pState->m_FillAlpha;
  if (key == "AIS")
    return pDirect->GetInteger() == pState->m_AlphaSource;
  return true;
}

bool IsExtStateKey(const CFX_ByteString& key) {
  for (const char* name : {"BM", "SMask", "CA", "ca", "AIS", "SA", "TK", "OP"}) {
    if (key == name)
      return true;
  }
  return false;
}

bool IsInUseKey(const CFX_ByteString& key) {
  return key == "BM" || key == "SMask" || key == "CA" || key == "ca" || key == "AIS";
}

// The in-use keys on which the new state differs from the current one (null: from everything).
void DifferingKeys(const CPDF_ExtStateData* pNew, const CPDF_ExtStateData* pCur, bool differs[5]) {
  differs[0] = !pCur || FXSYS_strcmp(pNew->m_BlendMode, pCur->m_BlendMode) != 0;
  differs[1] = !pCur || !SameSoftMask(pNew->m_pSoftMask, pCur->m_pSoftMask);
  differs[2] = !pCur || pNew->m_StrokeAlpha != pCur->m_StrokeAlpha;
  differs[3] = !pCur || pNew->m_FillAlpha != pCur->m_FillAlpha;
  differs[4] = !pCur || pNew->m_AlphaSource != pCur->m_AlphaSource;
}

const char* const kInUseKeys[5] = {"BM", "SMask", "CA", "ca", "AIS"};

bool SameMatrix(const CFX_Matrix& a, const CFX_Matrix& b) {
  return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.e == b.e && a.f == b.f;
}

// Whether two states applied the same graphics state dictionaries under the same CTMs.
bool SameApplied(const CPDF_ExtStateData* a, const CPDF_ExtStateData* b) {
  int n = a ? a->CountApplied() : 0;
  if (n != (b ? b->CountApplied() : 0))
    return false;
  for (int i = 0; i < n; ++i) {
    if (a->GetApplied(i).m_pDict != b->GetApplied(i).m_pDict || !SameMatrix(a->GetApplied(i).m_CTM, b->GetApplied(i).m_CTM))
      return false;
  }
  return true;
}

// Whether an extended state is drawn inside a group: it applied dictionaries of the page, or one of
// the values the generator writes is not the default one.
bool NeedsGroup(const CPDF_ExtStateData* p) {
  if (!p)
    return false;
  return p->CountApplied() > 0 || FXSYS_strcmp(p->m_BlendMode, "Normal") != 0 || p->m_pSoftMask ||
         p->m_StrokeAlpha != 1 || p->m_FillAlpha != 1 || p->m_AlphaSource || p->m_RenderIntent != 0 ||
         p->m_Flatness != 1;
}

}  // namespace

CPDF_ContentGenerator::CPDF_ContentGenerator(CPDF_PageObjectHolder* pHolder)
    : m_pHolder(pHolder),
      m_TextX(0),
      m_TextY(0),
      m_BlockCTM{1, 0, 0, 1, 0, 0},
      m_pChain(nullptr),
      m_ChainShift{0, 0},
      m_ChainMoves(0),
      m_ChainLast(-1),
      m_bChainAtLineStart(true),
      m_CurMarkCount(0),
      m_BlockMarkCount(0),
      m_InText(0),
      m_bStatesReady(FALSE),
      m_bInGroup(FALSE),
      m_BaseMarkCount(0) {}

CPDF_ContentGenerator::~CPDF_ContentGenerator() = default;

std::vector<CPDF_PageObject*> PDF_ObjectsOf(CPDF_PageObjectHolder* pHolder) {
  std::vector<CPDF_PageObject*> objects;
  objects.reserve(static_cast<size_t>(pHolder->CountObjects()));
  FX_POSITION pos = pHolder->GetFirstObjectPosition();
  while (pos) {
    if (CPDF_PageObject* pObj = pHolder->GetNextObject(pos))
      objects.push_back(pObj);
  }
  return objects;
}

void CPDF_ContentGenerator::ForgetStates(FX_BOOL bClipPath) {
  if (bClipPath)
    m_CurClipPath.SetNull();
  m_CurGraphState.SetNull();
  m_CurColorState.SetNull();
  m_CurTextState.SetNull();
  m_CurExtState.SetNull();
}

void CPDF_ContentGenerator::GenerateContent() {
  if (!m_pHolder)
    return;
  CFX_ByteTextBuffer buf;
  buf.EstimateSize(kBufferStep, kBufferStep);
  WriteObjects(buf);
  CPDF_Document* pDoc = m_pHolder->GetDocument();
  CPDF_Stream* pContent = pDoc ? pDoc->GetPageContentStream(m_pHolder->GetFormDict()) : nullptr;
  if (pContent)
    pContent->SetData(buf.GetBuffer(), static_cast<FX_DWORD>(buf.GetSize()), FALSE, FALSE);
}

void CPDF_ContentGenerator::WriteObjects(CFX_ByteTextBuffer& buf) {
  if (!m_pHolder)
    return;
  if (!m_bStatesReady) {
    m_CurGraphState.New();
    m_CurTextState.New();
    m_BaseExt.New();
    m_CurExtState = m_BaseExt;
    m_CurColorState.New();
    m_bStatesReady = TRUE;
  }
  WriteList(buf, PDF_ObjectsOf(m_pHolder), nullptr);
}

void CPDF_ContentGenerator::WriteObjectsAt(CFX_ByteTextBuffer& buf, const std::vector<CPDF_PageObject*>& objects,
                                           const CPDF_ObjectStates& state, const CPDF_ContentMark& marks,
                                           std::vector<std::pair<FX_STRSIZE, FX_STRSIZE>>* ranges) {
  if (!m_pHolder)
    return;
  m_BaseClip = state.m_ClipPath;
  m_CurClipPath = m_BaseClip;
  m_BaseExt = state.m_GeneralState;
  if (m_BaseExt.IsNull())
    m_BaseExt.New();
  m_CurExtState = m_BaseExt;
  m_CurGraphState = state.m_GraphState;
  if (m_CurGraphState.IsNull())
    m_CurGraphState.New();
  m_CurColorState = state.m_ColorState;
  m_CurTextState = state.m_TextState;
  m_CurContentMark = marks;
  m_CurMarkCount = marks.CountItems();
  m_BaseMarkCount = m_CurMarkCount;
  m_bStatesReady = TRUE;
  WriteList(buf, objects, ranges);
}

const CPDF_ClipPath& CPDF_ContentGenerator::ClipOf(const CPDF_PageObject* pObj) const {
  if (m_BaseClip.NotNull() && (pObj->m_ClipPath.IsNull() || PDF_SameClipPath(pObj->m_ClipPath, m_BaseClip)))
    return m_BaseClip;
  return pObj->m_ClipPath;
}

const CPDF_ExtState& CPDF_ContentGenerator::ExtOf(const CPDF_PageObject* pObj) const {
  if (pObj->m_GeneralState.NotNull() && pObj->m_GeneralState != m_BaseExt &&
      PDF_SameExtState(pObj->m_GeneralState, m_BaseExt))
    return m_BaseExt;
  return pObj->m_GeneralState;
}

void CPDF_ContentGenerator::WriteList(CFX_ByteTextBuffer& buf, const std::vector<CPDF_PageObject*>& objects,
                                      std::vector<std::pair<FX_STRSIZE, FX_STRSIZE>>* ranges) {
  for (size_t index = 0; index < objects.size(); ++index) {
    CPDF_PageObject* pObj = objects[index];
    FX_STRSIZE begin = buf.GetSize();
    WriteClip(buf, ClipOf(pObj));
    WriteStateGroup(buf, ExtOf(pObj));
    bool bText = pObj->m_Type == PDFPAGE_TEXT;
    double ctm[6];
    if (bText)
      BlockCTMFor(static_cast<CPDF_TextObject*>(pObj), ctm);
    if (m_InText == 1 && (!bText || !SameMatrixD(ctm, m_BlockCTM)))
      EndText(buf);
    // Marked content and text objects nest: a sequence opened inside a text block closes inside it,
    // and one opened outside it is not closed inside it. A sequence that holds runs of one text
    // block (a tagged span, a ligature's actual text) is written inside it: readers take the font
    // and place of actual text at its EMC.
    const CPDF_ContentMark& mark = pObj->m_ContentMark;
    int nMark = mark.CountItems();
    bool bMarkChanges = mark != m_CurContentMark || m_CurMarkCount != nMark;
    if (bMarkChanges && m_InText == 1 && SharedMarks(m_CurContentMark, mark) < m_BlockMarkCount)
      EndText(buf);
    bool bBegins = m_InText != 1 && bText;
    if (bMarkChanges)
      WriteContentMark(buf, mark, bBegins ? MarksAroundBlock(objects, index + 1, pObj, ctm) : nMark);
    if (bBegins) {
      buf << "q\n";
      m_TextOuterState = m_CurExtState;
      // Text is written under the CTM it was drawn with, where it is known; stroked text keeps that
      // CTM in any case: its line width is measured there.
      if (!SameMatrixD(ctm, kIdentityD)) {
        WriteMatrixD(buf, ctm);
        buf << " cm\n";
      }
      for (int i = 0; i < 6; ++i)
        m_BlockCTM[i] = ctm[i];
      BeginText(buf);
      if (m_CurMarkCount != nMark)
        WriteContentMark(buf, mark, nMark);
    }
    m_InText = pObj->m_Type;
    WriteObject(buf, pObj, FALSE);
    if (ranges)
      ranges->push_back({begin, buf.GetSize()});
  }
  if (m_InText == 1)
    EndText(buf);
  for (int i = m_CurMarkCount; i > m_BaseMarkCount; --i)
    buf << "EMC ";
  m_CurMarkCount = m_BaseMarkCount;
  CloseStateGroup(buf);
  // The clip path in force was opened with its own "q".
  if (m_CurClipPath.NotNull() && m_CurClipPath != m_BaseClip) {
    buf << "Q ";
    ForgetStates(TRUE);
    m_CurClipPath = m_BaseClip;
  }
}

void CPDF_ContentGenerator::BeginText(CFX_ByteTextBuffer& buf) {
  buf << "BT\n";
  m_BlockMarkCount = m_CurMarkCount;
  m_TextX = 0;
  m_TextY = 0;
  m_pChain = nullptr;
  m_ChainMoves = 0;
  m_ChainLast = -1;
  m_bChainAtLineStart = true;
  m_CurTextState.SetFont(nullptr);
  if (CPDF_TextStateData* pData = m_CurTextState.GetPrivateCopy()) {
    pData->m_FontSize = 0;
    pData->m_Matrix[0] = 1;
    pData->m_Matrix[1] = 0;
    pData->m_Matrix[2] = 0;
    pData->m_Matrix[3] = 1;
  }
}

void CPDF_ContentGenerator::EndText(CFX_ByteTextBuffer& buf) {
  // What the block opened closes in it.
  for (; m_CurMarkCount > m_BlockMarkCount; --m_CurMarkCount)
    buf << "EMC ";
  m_BlockMarkCount = 0;
  buf << "ET\nQ\n";
  m_InText = 0;
  // The text block's "q" sits inside the clip path's: the clip stays in force, and open.
  ForgetStates(FALSE);
  // The extended state is the one before the block's "q" again.
  m_CurExtState = m_TextOuterState;
}

void CPDF_ContentGenerator::WriteStateGroup(CFX_ByteTextBuffer& buf, const CPDF_ExtState& state) {
  const CPDF_ExtStateData* pNew = state.GetObject();
  // The state the objects are written in is in force outside every group.
  bool bNeeds = state != m_BaseExt && NeedsGroup(pNew);
  if (m_bInGroup ? bNeeds && SameApplied(m_GroupState.GetObject(), pNew) : !bNeeds)
    return;
  if (m_InText == 1)
    EndText(buf);
  CloseStateGroup(buf);
  if (!bNeeds)
    return;
  buf << "q ";
  // What the dictionaries give, as the content parser reads them.
  CPDF_ParserState applied;
  for (int i = 0; i < pNew->CountApplied(); ++i) {
    const CPDF_AppliedExtGS& gs = pNew->GetApplied(i);
    CFX_ByteString name = ExtGStateName(gs.m_pDict);
    if (name.IsEmpty())
      continue;
    // A soft mask is placed by the CTM at its "gs".
    bool bMatrix = !gs.m_CTM.IsIdentity() && gs.m_pDict->GetDict("SMask");
    if (bMatrix) {
      WriteMatrix(buf, gs.m_CTM);
      buf << " cm ";
    }
    buf << "/" << PDF_NameEncode(name) << " gs ";
    if (bMatrix) {
      CFX_Matrix inverse;
      inverse.SetReverse(gs.m_CTM);
      WriteMatrix(buf, inverse);
      buf << " cm ";
    }
    applied.ProcessExtGS(gs.m_pDict, nullptr);
  }
  buf << "\n";
  m_bInGroup = TRUE;
  m_GroupState = state;
  // The dictionaries may have set line widths and dashes too.
  m_CurGraphState.SetNull();
  m_CurExtState = applied.m_GeneralState;
  if (m_CurExtState.IsNull())
    m_CurExtState.New();
}

void CPDF_ContentGenerator::CloseStateGroup(CFX_ByteTextBuffer& buf) {
  if (!m_bInGroup)
    return;
  buf << "Q\n";
  m_bInGroup = FALSE;
  m_GroupState.SetNull();
  ForgetStates(FALSE);
  // Outside every group the extended state is the one the objects are written in.
  m_CurExtState = m_BaseExt;
}

CPDF_Dictionary* CPDF_ContentGenerator::ExtGStateList() {
  CPDF_Dictionary* pResources = m_pHolder->GetResources();
  if (!pResources || !m_pHolder->GetDocument())
    return nullptr;
  CPDF_Dictionary* pList = pResources->GetDict("ExtGState");
  if (!pList) {
    pList = CPDF_Dictionary::Create();
    if (pList)
      pResources->SetAt("ExtGState", pList);
  }
  return pList;
}

CFX_ByteString CPDF_ContentGenerator::ExtGStateName(CPDF_Dictionary* pGS) {
  CPDF_Dictionary* pList = pGS ? ExtGStateList() : nullptr;
  if (!pList)
    return CFX_ByteString();
  CPDF_Document* pDoc = m_pHolder->GetDocument();
  // The entry holding the dictionary itself, else one holding a copy (resources copied for the
  // page alone hold copies of direct entries).
  for (int pass = 0; pass < 2; ++pass) {
    FX_POSITION pos = pList->GetStartPos();
    while (pos) {
      CFX_ByteString name;
      CPDF_Object* pValue = pList->GetNextElement(pos, name);
      CPDF_Object* pDirect = pValue ? pValue->GetDirect() : nullptr;
      if (pDirect && (pDirect == pGS || (pass == 1 && pDirect->IsDictionary() && CPDF_Object::IsIdentical(pDirect, pGS))))
        return name;
    }
  }
  CFX_ByteString name = NewExtStateName(pList);
  if (pGS->GetObjNum()) {
    pList->SetAtReference(name.AsView(), pDoc, pGS->GetObjNum());
  } else {
    CPDF_Object* pCopy = pGS->Clone();
    if (!pCopy)
      return CFX_ByteString();
    pList->SetAt(name.AsView(), pCopy);
  }
  return name;
}

CFX_ByteString CPDF_ContentGenerator::NewExtStateName(CPDF_Dictionary* pList) {
  if (m_pHolder->CountObjects() > kMaxExtStateSearchObjects)
    return m_pHolder->GenerateResourceName(pList, "ExtGState");
  CFX_ByteString name;
  for (int n = 1;; ++n) {
    name.Format("ZPDE_%c%d", 'E', n);
    if (!pList->KeyExist(name.AsView()))
      return name;
  }
}

void CPDF_ContentGenerator::WriteClip(CFX_ByteTextBuffer& buf, const CPDF_ClipPath& clip) {
  if (clip == m_CurClipPath)
    return;
  if (m_InText == 1)
    EndText(buf);
  // A group sits inside the clip path's "q".
  CloseStateGroup(buf);
  if (m_CurClipPath.NotNull() && m_CurClipPath != m_BaseClip) {
    buf << "Q ";
    ForgetStates(TRUE);
    m_CurExtState = m_BaseExt;
    m_CurClipPath = m_BaseClip;
  }
  if (clip.IsNull() || clip == m_CurClipPath)
    return;
  buf << "q ";
  for (int i = 0; i < clip.GetPathCount(); ++i) {
    CPDF_Path path = clip.GetPath(i);
    if (path.GetPointCount()) {
      WritePath(buf, path);
      buf << ((clip.GetClipType(i) & 3) == FXFILL_WINDING ? "W n\n" : "W* n\n");
    } else {
      buf << "0 0 m W n ";
    }
  }
  int nTexts = clip.GetTextCount();
  if (nTexts) {
    int savedInText = m_InText;
    for (int i = 0; i < 6; ++i)
      m_BlockCTM[i] = kIdentityD[i];
    BeginText(buf);
    buf << "7 Tr ";
    m_InText = 1;
    for (int i = 0; i < nTexts; ++i) {
      CPDF_TextObject* pText = clip.GetText(i);
      if (pText) {
        WriteObject(buf, pText, TRUE);
      } else {
        buf << "ET\n";
        if (i != nTexts - 1)
          BeginText(buf);
      }
    }
    m_InText = savedInText;
    if (CPDF_TextStateData* pData = m_CurTextState.GetPrivateCopy())
      pData->m_TextMode = 7;
  }
  m_CurClipPath = clip;
}

void CPDF_ContentGenerator::WriteObject(CFX_ByteTextBuffer& buf, CPDF_PageObject* pObj, FX_BOOL bSuppressTextMode) {
  if (pObj->m_ColorState.NotNull() && pObj->m_ColorState != m_CurColorState)
    WriteColorStates(buf, pObj->m_ColorState);
  // A path, text or form without stroke parameters of its own was drawn with the default ones
  // (a form's content strokes with what is in force at its "Do").
  if (pObj->m_GraphState.NotNull()) {
    if (pObj->m_GraphState != m_CurGraphState)
      WriteGraphState(buf, pObj->m_GraphState);
  } else if (pObj->m_Type != PDFPAGE_IMAGE && pObj->m_Type != PDFPAGE_SHADING &&
             !PDF_SameGraphState(pObj->m_GraphState, m_CurGraphState)) {
    CPDF_GraphState defaults;
    defaults.New();
    WriteGraphState(buf, defaults);
  }
  if (pObj->m_Type == PDFPAGE_TEXT && pObj->m_TextState.NotNull() && pObj->m_TextState != m_CurTextState)
    WriteTextState(buf, static_cast<CPDF_TextObject*>(pObj), bSuppressTextMode);
  const CPDF_ExtState& ext = ExtOf(pObj);
  if (ext.NotNull() && ext != m_CurExtState)
    WriteExtState(buf, ext);
  switch (pObj->m_Type) {
    case PDFPAGE_TEXT:
      WriteText(buf, static_cast<CPDF_TextObject*>(pObj));
      break;
    case PDFPAGE_PATH:
      WritePathObject(buf, static_cast<CPDF_PathObject*>(pObj));
      break;
    case PDFPAGE_IMAGE:
      WriteImage(buf, static_cast<CPDF_ImageObject*>(pObj));
      break;
    case PDFPAGE_SHADING: {
      CPDF_ShadingObject* pShading = static_cast<CPDF_ShadingObject*>(pObj);
      CPDF_Object* pShadingObj = pShading->m_pShading ? pShading->m_pShading->m_pShadingObj : nullptr;
      CFX_ByteString name = m_pHolder->RealizeResource(pShadingObj, nullptr, "Shading", nullptr);
      if (name.IsEmpty())
        break;
      buf << "q ";
      WriteMatrix(buf, pShading->m_Matrix);
      buf << " cm /" << PDF_NameEncode(name) << " sh Q\n";
      break;
    }
    case PDFPAGE_FORM: {
      CPDF_FormObject* pForm = static_cast<CPDF_FormObject*>(pObj);
      CPDF_Stream* pStream = pForm->m_pForm ? pForm->m_pForm->GetFormStream() : nullptr;
      CFX_ByteString name = m_pHolder->RealizeResource(pStream, nullptr, "XObject", nullptr);
      if (name.IsEmpty())
        break;
      buf << "q ";
      WriteMatrix(buf, pForm->m_FormMatrix);
      buf << " cm /" << PDF_NameEncode(name) << " Do Q\n";
      break;
    }
    default:
      break;
  }
}

void CPDF_ContentGenerator::WriteColor(CFX_ByteTextBuffer& buf, const CPDF_Color* pColor, FX_BOOL bStroke) {
  if (!pColor || !pColor->GetColorSpace() || !pColor->GetBuffer())
    return;
  CPDF_ColorSpace* pCS = pColor->GetColorSpace();
  CFX_ByteString csName = m_pHolder->RealizeColorSpace(pCS);
  if (csName.IsEmpty())
    return;
  buf << "/" << PDF_NameEncode(csName) << (bStroke ? " CS " : " cs ");
  if (pCS->GetFamily() == PDFCS_PATTERN) {
    CPDF_Pattern* pPattern = pColor->GetPattern();
    if (!pPattern)
      return;
    if (pCS->GetBaseCS()) {
      const FX_FLOAT* pComps = pColor->GetPatternColor();
      int n = pCS->GetBaseCS()->CountComponents();
      for (int i = 0; pComps && i < n; ++i)
        buf << Num{pComps[i]} << " ";
    }
    CFX_ByteString patternName = m_pHolder->RealizeResource(pPattern->m_pPatternObj, nullptr, "Pattern", nullptr);
    buf << "/" << PDF_NameEncode(patternName) << (bStroke ? " SCN " : " scn ");
    return;
  }
  const FX_FLOAT* pValues = pColor->GetBuffer();
  for (int i = 0; i < pCS->CountComponents(); ++i)
    buf << Num{pValues[i]} << " ";
  buf << (bStroke ? "SCN " : "scn ");
}

void CPDF_ContentGenerator::WriteColorStates(CFX_ByteTextBuffer& buf, const CPDF_ColorState& state) {
  const CPDF_ColorStateData* pCur = m_CurColorState.GetObject();
  const CPDF_ColorStateData* pNew = state.GetObject();
  if (!pCur || !pCur->m_FillColor.IsEqual(pNew->m_FillColor))
    WriteColor(buf, &pNew->m_FillColor, FALSE);
  if (!pCur || !pCur->m_StrokeColor.IsEqual(pNew->m_StrokeColor))
    WriteColor(buf, &pNew->m_StrokeColor, TRUE);
  m_CurColorState = state;
}

void CPDF_ContentGenerator::WriteGraphState(CFX_ByteTextBuffer& buf, const CPDF_GraphState& state) {
  const CFX_StrokeState* pCur = m_CurGraphState.GetObject();
  const CFX_StrokeState* pNew = state.GetObject();
  if (!pCur || pCur->m_LineCap != pNew->m_LineCap)
    buf << pNew->m_LineCap << " J ";
  bool bSameDash = pCur && pCur->m_DashCount == pNew->m_DashCount && pCur->m_DashPhase == pNew->m_DashPhase &&
                   (pNew->m_DashCount == 0 ||
                    FXSYS_memcmp(pCur->m_DashArray, pNew->m_DashArray, sizeof(FX_FLOAT) * pNew->m_DashCount) == 0);
  if (!bSameDash) {
    buf << "[";
    for (int i = 0; i < pNew->m_DashCount && pNew->m_DashArray; ++i)
      buf << Num{pNew->m_DashArray[i]} << " ";
    buf << "] " << Num{pNew->m_DashPhase} << " d ";
  }
  if (!pCur || pCur->m_LineJoin != pNew->m_LineJoin)
    buf << pNew->m_LineJoin << " j ";
  if (!pCur || pCur->m_LineWidth != pNew->m_LineWidth)
    buf << Num{pNew->m_LineWidth} << " w ";
  if (!pCur || pCur->m_MiterLimit != pNew->m_MiterLimit)
    buf << Num{pNew->m_MiterLimit} << " M ";
  m_CurGraphState = state;
}

void CPDF_ContentGenerator::WriteTextState(CFX_ByteTextBuffer& buf, CPDF_TextObject* pText, FX_BOOL bSuppressTextMode) {
  const CPDF_TextState& state = pText->m_TextState;
  const CPDF_TextStateData* pCur = m_CurTextState.GetObject();
  const CPDF_TextStateData* pNew = state.GetObject();
  if (pNew->m_pFont && (!pCur || pCur->m_pFont != pNew->m_pFont || pCur->m_FontSize != pNew->m_FontSize)) {
    CFX_ByteString fontName = m_pHolder->RealizeFont(pNew->m_pFont);
    buf << "/" << PDF_NameEncode(fontName) << " " << Num{pNew->m_FontSize} << " Tf ";
  }
  if (!pCur || pCur->m_CharSpace != pNew->m_CharSpace)
    buf << Num{pNew->m_CharSpace} << " Tc ";
  if (!pCur || pCur->m_WordSpace != pNew->m_WordSpace)
    buf << Num{pNew->m_WordSpace} << " Tw ";
  if (!bSuppressTextMode && (!pCur || pCur->m_TextMode != pNew->m_TextMode)) {
    int mode = pNew->m_TextMode;
    buf << (mode >= 4 ? mode - 4 : mode) << " Tr ";
  }
  m_CurTextState = state;
}

void CPDF_ContentGenerator::WriteExtState(CFX_ByteTextBuffer& buf, const CPDF_ExtState& state) {
  const CPDF_ExtStateData* pCur = m_CurExtState.GetObject();
  const CPDF_ExtStateData* pNew = state.GetObject();
  if (!pCur || pCur->m_RenderIntent != pNew->m_RenderIntent) {
    int intent = pNew->m_RenderIntent >= 0 && pNew->m_RenderIntent < 4 ? pNew->m_RenderIntent : 0;
    buf << "/" << kIntents[intent] << " ri ";
  }
  if (!pCur || pCur->m_Flatness != pNew->m_Flatness)
    buf << Num{pNew->m_Flatness} << " i ";
  CFX_ByteString name = RealizeExtState(pNew);
  if (!name.IsEmpty()) {
    bool bMatrix = !pNew->m_Matrix.IsIdentity();
    if (bMatrix) {
      buf << " ";
      WriteMatrix(buf, pNew->m_Matrix);
      buf << " cm ";
    }
    buf << "/" << PDF_NameEncode(name) << " gs ";
    if (bMatrix) {
      CFX_Matrix inverse;
      inverse.SetReverse(pNew->m_Matrix);
      buf << " ";
      WriteMatrix(buf, inverse);
      buf << " cm ";
    }
  }
  m_CurExtState = state;
}

CFX_ByteString CPDF_ContentGenerator::RealizeExtState(const CPDF_ExtStateData* pNew) {
  bool differs[5];
  DifferingKeys(pNew, m_CurExtState.GetObject(), differs);
  bool bAny = false;
  for (bool d : differs)
    bAny = bAny || d;
  CPDF_Dictionary* pList = bAny ? ExtGStateList() : nullptr;
  if (!pList)
    return CFX_ByteString();
  CPDF_Document* pDoc = m_pHolder->GetDocument();
  int nObjects = m_pHolder->CountObjects();
  if (nObjects <= kMaxExtStateSearchObjects) {
    FX_POSITION pos = pList->GetStartPos();
    while (pos) {
      CFX_ByteString name;
      CPDF_Object* pValue = pList->GetNextElement(pos, name);
      CPDF_Dictionary* pGS = pValue ? pValue->GetDict() : nullptr;
      if (!pGS || pValue->GetDirect()->IsStream())
        continue;
      bool bMatch = true;
      FX_POSITION gsPos = pGS->GetStartPos();
      while (gsPos && bMatch) {
        CFX_ByteString key;
        CPDF_Object* pEntry = pGS->GetNextElement(gsPos, key);
        if (key == "Type")
          continue;
        if (!IsExtStateKey(key))
          bMatch = false;
        else if (IsInUseKey(key))
          bMatch = EntryMatches(key, pEntry, pNew);
      }
      for (int k = 0; k < 5 && bMatch; ++k) {
        if (differs[k] && !pGS->KeyExist(kInUseKeys[k]))
          bMatch = false;
      }
      if (bMatch)
        return name;
    }
  }
  CFX_ByteString name = NewExtStateName(pList);
  CPDF_Dictionary* pGS = CPDF_Dictionary::Create();
  if (!pGS)
    return CFX_ByteString();
  if (differs[0])
    pGS->SetAtName("BM", pNew->m_BlendMode);
  if (differs[1]) {
    CPDF_Object* pMask = pNew->m_pSoftMask ? pNew->m_pSoftMask->Clone() : nullptr;
    if (pMask)
      pGS->SetAt("SMask", pMask);
    else
      pGS->SetAtName("SMask", "None");
  }
  if (differs[2])
    pGS->SetAtNumber("CA", pNew->m_StrokeAlpha);
  if (differs[3])
    pGS->SetAtNumber("ca", pNew->m_FillAlpha);
  if (differs[4])
    pGS->SetAtBoolean("AIS", pNew->m_AlphaSource);
  if (!pDoc->AddIndirectObject(pGS)) {
    pGS->Release();
    return CFX_ByteString();
  }
  pDoc->MakeStreamsIndirect(pGS, TRUE, FALSE, nullptr);
  pList->SetAtReference(name.AsView(), pDoc, pGS->GetObjNum());
  return name;
}

namespace {

// Whether two marks are one sequence's. A direct dictionary is copied with the marks that hold it
// (each nested sequence copies those around it): copies with one marked-content identifier are
// the page's one sequence of that identifier, which must not be closed and opened again.
bool SameMarkItem(const CPDF_ContentMarkItem& a, const CPDF_ContentMarkItem& b) {
  if (a.m_MarkName != b.m_MarkName || a.m_ParamType != b.m_ParamType)
    return false;
  if (a.m_pParam == b.m_pParam)
    return true;
  if (a.m_ParamType != CPDF_ContentMarkItem::DirectDict || !a.m_pParam || !b.m_pParam)
    return false;
  CPDF_Object* pA = a.m_pParam->GetElementValue("MCID");
  CPDF_Object* pB = b.m_pParam->GetElementValue("MCID");
  return pA && pB && pA->IsNumber() && pB->IsNumber() && static_cast<CPDF_Number*>(pA)->IsInteger() &&
         static_cast<CPDF_Number*>(pB)->IsInteger() && pA->GetInteger() == pB->GetInteger();
}

}  // namespace

int CPDF_ContentGenerator::SharedMarks(const CPDF_ContentMark& a, const CPDF_ContentMark& b) {
  const CPDF_ContentMarkData* pA = a.GetObject();
  const CPDF_ContentMarkData* pB = b.GetObject();
  int nA = pA ? pA->CountItems() : 0;
  int nB = pB ? pB->CountItems() : 0;
  int shared = 0;
  while (shared < nA && shared < nB && SameMarkItem(pA->GetItem(shared), pB->GetItem(shared)))
    ++shared;
  return shared;
}

int CPDF_ContentGenerator::MarksAroundBlock(const std::vector<CPDF_PageObject*>& objects, size_t next,
                                            CPDF_PageObject* pObj, const double ctm[6]) const {
  const CPDF_ContentMark& mark = pObj->m_ContentMark;
  int shared = std::min(SharedMarks(m_CurContentMark, mark), m_CurMarkCount);
  // The least of the object's sequences that the objects after it, while the block surely goes on
  // (text under the same CTM, clip and state), keep open; the end of the objects closes them all.
  int kept = mark.CountItems();
  while (kept > shared) {
    if (next >= objects.size()) {
      kept = shared;
      break;
    }
    CPDF_PageObject* pNext = objects[next++];
    if (pNext->m_Type != PDFPAGE_TEXT || ClipOf(pNext) != ClipOf(pObj) || ExtOf(pNext) != ExtOf(pObj))
      break;
    double nextCTM[6];
    BlockCTMFor(static_cast<CPDF_TextObject*>(pNext), nextCTM);
    if (!SameMatrixD(nextCTM, ctm))
      break;
    kept = std::min(kept, SharedMarks(mark, pNext->m_ContentMark));
  }
  return std::max(shared, kept);
}

void CPDF_ContentGenerator::WriteContentMark(CFX_ByteTextBuffer& buf, const CPDF_ContentMark& mark, int count) {
  const CPDF_ContentMarkData* pNew = mark.GetObject();
  int nCur = m_CurMarkCount;
  int nNew = count;
  int shared = std::min(std::min(SharedMarks(m_CurContentMark, mark), nCur), nNew);
  for (int i = shared; i < nCur; ++i)
    buf << "EMC ";
  for (int i = shared; i < nNew; ++i) {
    const CPDF_ContentMarkItem& item = pNew->GetItem(i);
    buf << "/" << PDF_NameEncode(item.m_MarkName) << " ";
    if (item.m_ParamType == CPDF_ContentMarkItem::PropertiesDict && item.m_pParam) {
      CFX_ByteString name = m_pHolder->RealizeResource(item.m_pParam, nullptr, "Properties", nullptr);
      buf << "/" << PDF_NameEncode(name) << " BDC ";
    } else if (item.m_ParamType == CPDF_ContentMarkItem::DirectDict && item.m_pParam) {
      buf << item.m_pParam << " BDC ";
    } else {
      buf << "BMC ";
    }
  }
  m_CurContentMark = mark;
  m_CurMarkCount = count;
}

void CPDF_ContentGenerator::WriteText(CFX_ByteTextBuffer& buf, CPDF_TextObject* pText) {
  int nChars = pText->CountItems();
  CPDF_Font* pFont = pText->m_TextState.GetFont();
  if (nChars == 0 || pText->m_TextState.IsNull() || !pFont)
    return;
  // Each text object gets its whole text matrix, position included: positions written relative to
  // the one before would add up their rounding, and a line ending a hair off a pixel boundary draws
  // a pixel apart.
  const CPDF_TextObject::Placement* placement = pText->GetPlacement();
  if (placement && SameMatrixD(placement->ctm, m_BlockCTM)) {
    WritePlace(buf, *placement);
  } else {
    CFX_Matrix tm = TextMatrix2x2(pText->m_TextState);
    tm.e = pText->GetPosX();
    tm.f = pText->GetPosY();
    if (!SameMatrixD(m_BlockCTM, kIdentityD)) {
      // The CTM is in force through "cm" already: the text matrix written is the one that, times
      // the CTM, gives the recorded text matrix.
      CFX_Matrix ctm(static_cast<FX_FLOAT>(m_BlockCTM[0]), static_cast<FX_FLOAT>(m_BlockCTM[1]),
                     static_cast<FX_FLOAT>(m_BlockCTM[2]), static_cast<FX_FLOAT>(m_BlockCTM[3]),
                     static_cast<FX_FLOAT>(m_BlockCTM[4]), static_cast<FX_FLOAT>(m_BlockCTM[5]));
      CFX_Matrix inverse;
      inverse.SetReverse(ctm);
      tm.Concat(inverse);
    }
    WriteMatrix(buf, tm);
    buf << " Tm\n";
    m_pChain = nullptr;
    m_ChainLast = -1;
  }
  m_bChainAtLineStart = false;
  m_TextX = 0;
  m_TextY = 0;
  bool bArray = false;
  for (int i = 0; i < nChars && !bArray; ++i)
    bArray = pText->GetCharCode(i) == PDF_KERNING_MARKER;
  if (bArray)
    buf << "[";
  CFX_ByteString run;
  const FX_FLOAT* pPos = pText->GetCharPositions();
  for (int i = 0; i < nChars; ++i) {
    FX_DWORD code = pText->GetCharCode(i);
    if (code == PDF_KERNING_MARKER) {
      if (!run.IsEmpty())
        buf << PDF_EncodeString(run, FALSE);
      buf << Num{pPos && i > 0 ? pPos[i - 1] : 0.0f};
      run = CFX_ByteString();
      continue;
    }
    pFont->AppendChar(run, code);
  }
  if (!run.IsEmpty())
    buf << PDF_EncodeString(run, FALSE);
  buf << (bArray ? "]TJ\n" : "Tj\n");
}

void CPDF_ContentGenerator::WritePlace(CFX_ByteTextBuffer& buf, const CPDF_TextObject::Placement& placement) {
  // The object's move since it was drawn, taken into the space of the CTM it is written under.
  const double* m = placement.ctm;
  double det = m[0] * m[3] - m[1] * m[2];
  double shift[2] = {0, 0};
  if (det != 0) {
    shift[0] = (placement.offset[0] * m[3] - placement.offset[1] * m[2]) / det;
    shift[1] = (placement.offset[1] * m[0] - placement.offset[0] * m[1]) / det;
  }
  const CPDF_TextChain* chain = placement.chain.get();
  bool sameChain = chain && chain == m_pChain && shift[0] == m_ChainShift[0] && shift[1] == m_ChainShift[1];
  if (chain && placement.continues && sameChain && placement.moves == m_ChainMoves &&
      m_ChainLast == placement.index - 1) {
    // Where the object before it ended: the reader's own advance takes it there.
  } else if (chain && placement.atLineStart) {
    // The chain's own steps from its text matrix: a line placed by moves from the one before comes
    // out as the reader added them up in the page.
    if (!sameChain || placement.moves < m_ChainMoves) {
      double anchor[6];
      for (int i = 0; i < 6; ++i)
        anchor[i] = chain->m_Anchor[i];
      anchor[4] += shift[0];
      anchor[5] += shift[1];
      WriteMatrixD(buf, anchor);
      buf << " Tm\n";
      m_pChain = chain;
      m_ChainShift[0] = shift[0];
      m_ChainShift[1] = shift[1];
      m_ChainMoves = 0;
      m_bChainAtLineStart = true;
      // Back on a chain whose moves were written before (a line between was moved, or this one
      // was): those moves are taken in one step, added up as the reader adds them, so that each
      // line's move is written once and a page alternating between moved and unmoved lines does
      // not cost the square of its lines.
      size_t taken = std::min(placement.moves, m_ChainWritten[chain]);
      if (taken > 0) {
        double x = 0, y = 0;
        for (size_t i = 0; i < taken; ++i) {
          x += chain->m_Moves[2 * i];
          y += chain->m_Moves[2 * i + 1];
        }
        buf << NumD{x} << " " << NumD{y} << " Td\n";
        m_ChainMoves = taken;
      }
    }
    if (placement.moves == m_ChainMoves && !m_bChainAtLineStart)
      buf << "0 0 Td\n";
    for (size_t i = m_ChainMoves; i < placement.moves; ++i)
      buf << NumD{chain->m_Moves[2 * i]} << " " << NumD{chain->m_Moves[2 * i + 1]} << " Td\n";
    m_ChainMoves = placement.moves;
    size_t& written = m_ChainWritten[chain];
    written = std::max(written, m_ChainMoves);
  } else {
    double tm[6];
    for (int i = 0; i < 6; ++i)
      tm[i] = placement.tm[i];
    tm[4] += shift[0];
    tm[5] += shift[1];
    WriteMatrixD(buf, tm);
    buf << " Tm\n";
    m_pChain = nullptr;
  }
  m_ChainLast = m_pChain ? placement.index : -1;
}

void CPDF_ContentGenerator::WritePathObject(CFX_ByteTextBuffer& buf, CPDF_PathObject* pPath) {
  // Under the matrix content drew it with, where it stands as drawn or carried along.
  const double* drawn = pPath->GetDrawnMatrix();
  bool bMatrix = drawn ? !SameMatrixD(drawn, kIdentityD) : !pPath->m_Matrix.IsIdentity();
  if (bMatrix) {
    buf << "q ";
    if (drawn)
      WriteMatrixD(buf, drawn);
    else
      WriteMatrix(buf, pPath->m_Matrix);
    buf << " cm ";
  }
  WritePath(buf, pPath->m_Path);
  if (pPath->m_bStroke) {
    if (pPath->m_FillType == FXFILL_ALTERNATE)
      buf << "B*\n";
    else if (pPath->m_FillType == FXFILL_WINDING)
      buf << "B\n";
    else
      buf << "S\n";
  } else if (pPath->m_FillType == FXFILL_ALTERNATE) {
    buf << "f*\n";
  } else if (pPath->m_FillType == FXFILL_WINDING) {
    buf << "f\n";
  } else {
    buf << "n\n";
  }
  if (bMatrix)
    buf << "Q ";
}

void CPDF_ContentGenerator::WriteImage(CFX_ByteTextBuffer& buf, CPDF_ImageObject* pImage) {
  const CFX_Matrix& m = pImage->m_Matrix;
  if ((m.a == 0 && m.b == 0) || (m.c == 0 && m.d == 0))
    return;
  CPDF_Image* pImg = pImage->m_pImage;
  CPDF_Stream* pStream = pImg ? pImg->GetStream() : nullptr;
  if (!pStream)
    return;
  if (pImage->m_ColorState.NotNull())
    WriteColor(buf, pImage->m_ColorState.GetFillColor(), FALSE);
  buf << "q ";
  WriteMatrix(buf, m);
  buf << " cm ";
  if (pImg->IsInline()) {
    buf << "\nBI";
    CPDF_Dictionary* pDict = pStream->GetDict();
    CPDF_Object* pCopyObj = pDict ? pDict->Clone() : nullptr;
    CPDF_Dictionary* pCopy = pCopyObj ? pCopyObj->AsDictionary() : nullptr;
    if (pCopy) {
      PDF_AbbreviateInline(pCopy);
      pCopy->RemoveAt("Type");
      pCopy->RemoveAt("Subtype");
      pCopy->RemoveAt("Length");
      FX_POSITION pos = pCopy->GetStartPos();
      while (pos) {
        CFX_ByteString key;
        CPDF_Object* pValue = pCopy->GetNextElement(pos, key);
        // Written as PDF syntax, strings escaped, so that no value can end the dictionary early.
        buf << " /" << PDF_NameEncode(key) << pValue;
      }
    }
    if (pCopyObj)
      pCopyObj->Release();
    buf << " ID\n";
    if (FX_LPBYTE pData = pStream->GetRawData())
      buf.AppendBlock(pData, static_cast<FX_STRSIZE>(pStream->GetRawSize()));
    buf << "\nEI  Q\n";
    return;
  }
  FX_BOOL bWasDirect = pStream->GetObjNum() == 0;
  CFX_ByteString name = m_pHolder->RealizeResource(pStream, nullptr, "XObject", nullptr);
  if (bWasDirect && pStream->GetObjNum() && m_pHolder->GetDocument()) {
    // The stream became an indirect object: the object now draws the document's cached image.
    // Its own image is given up here (Release would now take it for a cached one and keep it).
    delete pImg;
    pImage->m_pImage = m_pHolder->GetDocument()->GetPageData()->GetImage(pStream);
  }
  buf << "/" << PDF_NameEncode(name) << " Do Q\n";
}
