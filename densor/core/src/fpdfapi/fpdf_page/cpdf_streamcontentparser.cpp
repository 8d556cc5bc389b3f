// The content interpreter: operands, the element loop, resources, and the operator handlers.
#include "fpdfapi/fpdf_page/cpdf_streamcontentparser.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "fpdfapi/fonts/cpdf_cidfont.h"
#include "fpdfapi/fonts/cpdf_font.h"
#include "fpdfapi/fonts/cpdf_type3font.h"
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/fpdf_page/cpdf_image.h"
#include "fpdfapi/fpdf_page/cpdf_pattern.h"
#include "fpdfapi/fpdf_page/fpdf_page_limits.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_serial.h"

using namespace fpdf_page_limits;

namespace {

// The number a file wrote that single precision holds as the value: the shortest decimal that
// reads back as it, in double precision (277.8 rather than 277.7999878). Widths and kerning
// amounts reach here through the object model's floats; other readers add up the written numbers.
double AsWritten(FX_FLOAT value) {
  // Whole numbers (every float beyond 2^23 is one) and NaN stay as they are.
  if (std::trunc(value) == value || !(value == value))
    return value;
  // 64 bytes hold any shortest float form. to_chars with no format gives the shortest text that
  // reads back as the same float, and from_chars reads that text as a double. For example, 0.1f
  // gives "0.1" and then the double 0.1, rather than 0.100000001490116.
  char text[64];
  std::to_chars_result written = std::to_chars(text, text + sizeof(text), value);
  double exact = value;
  // On any conversion error the float is returned widened, unchanged.
  if (written.ec != std::errc() || std::from_chars(text, written.ptr, exact).ec != std::errc())
    return value;
  return exact;
}

// A value as written while the single-precision copy still holds it (something else, a graphics
// state dictionary, may have set the copy since).
double AsHeld(double written, FX_FLOAT held) {
  // For example, written 12.3 and held 12.3f agree, so 12.3 is returned; once a gs dictionary has
  // set the held size to 14, 14 is returned.
  return static_cast<FX_FLOAT>(written) == held ? written : held;
}

constexpr FX_DWORD Tag(const char* op) {
  // Packs up to four bytes of an operator, first byte highest and missing bytes as zero: "cm"
  // gives 0x636D0000. Each byte is read only if all earlier ones are non-zero, so shorter strings
  // stop at their terminator.
  return (static_cast<FX_DWORD>(static_cast<FX_BYTE>(op[0])) << 24) |
         (op[0] && op[1] ? static_cast<FX_DWORD>(static_cast<FX_BYTE>(op[1])) << 16 : 0) |
         (op[0] && op[1] && op[2] ? static_cast<FX_DWORD>(static_cast<FX_BYTE>(op[2])) << 8 : 0) |
         (op[0] && op[1] && op[2] && op[3] ? static_cast<FX_DWORD>(static_cast<FX_BYTE>(op[3])) : 0);
}

// The only bytes an operator the table does not know may consist of without ending the parse.
bool IsOperatorChar(FX_BYTE ch) {
  static const char kChars[] = "\"'*01BCDEFGIJKLMNPQRSTWXbcdefghijklmnoqrsvwyz";
  // The zero byte is excluded explicitly, because memchr over the literal's length would not reach
  // its terminator anyway. An unknown keyword made only of these characters is skipped, and any
  // other byte makes Parse abort.
  return ch && FXSYS_memchr(kChars, ch, sizeof(kChars) - 1) != nullptr;
}

// The context shared on this thread by a parser and every parser it creates for forms, so the
// operator and form budgets count across all nesting levels.
thread_local CPDF_ContentParseContext* t_pParseContext = nullptr;

// Makes a context active for the duration of a parse call when none is.
class ScopedParseContext {
 public:
  // Installs pOwn only when no context is active, and remembers doing so, so that only the
  // installing scope clears it; a nested parse finds the outer context and leaves it in place.
  explicit ScopedParseContext(CPDF_ContentParseContext* pOwn) : m_bSet(false) {
    if (!t_pParseContext && pOwn) {
      t_pParseContext = pOwn;
      m_bSet = true;
    }
  }
  ~ScopedParseContext() {
    if (m_bSet)
      t_pParseContext = nullptr;
  }

 private:
  bool m_bSet;
};

}  // namespace

// Sorted by ascending Tag value, which OnOperator's binary search depends on. A new operator must
// go in its sorted place, and kOpCount must be raised to match.
const CPDF_StreamContentParser::OpCode CPDF_StreamContentParser::s_OpCodes[] = {
    {Tag("\""), &CPDF_StreamContentParser::Handle_NextLineShowText_Space},
    {Tag("'"), &CPDF_StreamContentParser::Handle_NextLineShowText},
    {Tag("B"), &CPDF_StreamContentParser::Handle_FillStrokePath},
    {Tag("B*"), &CPDF_StreamContentParser::Handle_EOFillStrokePath},
    {Tag("BDC"), &CPDF_StreamContentParser::Handle_BeginMarkedContent_Dictionary},
    {Tag("BI"), &CPDF_StreamContentParser::Handle_BeginImage},
    {Tag("BMC"), &CPDF_StreamContentParser::Handle_BeginMarkedContent},
    {Tag("BT"), &CPDF_StreamContentParser::Handle_BeginText},
    {Tag("BX"), &CPDF_StreamContentParser::Handle_BeginSectionUndefined},
    {Tag("CS"), &CPDF_StreamContentParser::Handle_SetColorSpace_Stroke},
    {Tag("DP"), &CPDF_StreamContentParser::Handle_MarkPlace_Dictionary},
    {Tag("Do"), &CPDF_StreamContentParser::Handle_ExecuteXObject},
    {Tag("EI"), &CPDF_StreamContentParser::Handle_EndImage},
    {Tag("EMC"), &CPDF_StreamContentParser::Handle_EndMarkedContent},
    {Tag("ET"), &CPDF_StreamContentParser::Handle_EndText},
    {Tag("EX"), &CPDF_StreamContentParser::Handle_EndSectionUndefined},
    {Tag("F"), &CPDF_StreamContentParser::Handle_FillPathOld},
    {Tag("G"), &CPDF_StreamContentParser::Handle_SetGray_Stroke},
    {Tag("ID"), &CPDF_StreamContentParser::Handle_BeginImageData},
    {Tag("J"), &CPDF_StreamContentParser::Handle_SetLineCap},
    {Tag("K"), &CPDF_StreamContentParser::Handle_SetCMYKColor_Stroke},
    {Tag("M"), &CPDF_StreamContentParser::Handle_SetMiterLimit},
    {Tag("MP"), &CPDF_StreamContentParser::Handle_MarkPlace},
    {Tag("Q"), &CPDF_StreamContentParser::Handle_RestoreGraphState},
    {Tag("RG"), &CPDF_StreamContentParser::Handle_SetRGBColor_Stroke},
    {Tag("S"), &CPDF_StreamContentParser::Handle_StrokePath},
    {Tag("SC"), &CPDF_StreamContentParser::Handle_SetColor_Stroke},
    {Tag("SCN"), &CPDF_StreamContentParser::Handle_SetColorPS_Stroke},
    {Tag("T*"), &CPDF_StreamContentParser::Handle_MoveToNextLine},
    {Tag("TD"), &CPDF_StreamContentParser::Handle_MoveTextPoint_SetLeading},
    {Tag("TJ"), &CPDF_StreamContentParser::Handle_ShowText_Positioning},
    {Tag("TL"), &CPDF_StreamContentParser::Handle_SetTextLeading},
    {Tag("Tc"), &CPDF_StreamContentParser::Handle_SetCharSpace},
    {Tag("Td"), &CPDF_StreamContentParser::Handle_MoveTextPoint},
    {Tag("Tf"), &CPDF_StreamContentParser::Handle_SetFont},
    {Tag("Tj"), &CPDF_StreamContentParser::Handle_ShowText},
    {Tag("Tm"), &CPDF_StreamContentParser::Handle_SetTextMatrix},
    {Tag("Tr"), &CPDF_StreamContentParser::Handle_SetTextRenderMode},
    {Tag("Ts"), &CPDF_StreamContentParser::Handle_SetTextRise},
    {Tag("Tw"), &CPDF_StreamContentParser::Handle_SetWordSpace},
    {Tag("Tz"), &CPDF_StreamContentParser::Handle_SetHorzScale},
    {Tag("W"), &CPDF_StreamContentParser::Handle_Clip},
    {Tag("W*"), &CPDF_StreamContentParser::Handle_EOClip},
    {Tag("b"), &CPDF_StreamContentParser::Handle_CloseFillStrokePath},
    {Tag("b*"), &CPDF_StreamContentParser::Handle_CloseEOFillStrokePath},
    {Tag("c"), &CPDF_StreamContentParser::Handle_CurveTo_123},
    {Tag("cm"), &CPDF_StreamContentParser::Handle_ConcatMatrix},
    {Tag("cs"), &CPDF_StreamContentParser::Handle_SetColorSpace_Fill},
    {Tag("d"), &CPDF_StreamContentParser::Handle_SetDash},
    {Tag("d0"), &CPDF_StreamContentParser::Handle_SetCharWidth},
    {Tag("d1"), &CPDF_StreamContentParser::Handle_SetCachedDevice},
    {Tag("f"), &CPDF_StreamContentParser::Handle_FillPath},
    {Tag("f*"), &CPDF_StreamContentParser::Handle_EOFillPath},
    {Tag("g"), &CPDF_StreamContentParser::Handle_SetGray_Fill},
    {Tag("gs"), &CPDF_StreamContentParser::Handle_SetExtendGraphState},
    {Tag("h"), &CPDF_StreamContentParser::Handle_ClosePath},
    {Tag("i"), &CPDF_StreamContentParser::Handle_SetFlat},
    {Tag("j"), &CPDF_StreamContentParser::Handle_SetLineJoin},
    {Tag("k"), &CPDF_StreamContentParser::Handle_SetCMYKColor_Fill},
    {Tag("l"), &CPDF_StreamContentParser::Handle_LineTo},
    {Tag("m"), &CPDF_StreamContentParser::Handle_MoveTo},
    {Tag("n"), &CPDF_StreamContentParser::Handle_EndPath},
    {Tag("q"), &CPDF_StreamContentParser::Handle_SaveGraphState},
    {Tag("re"), &CPDF_StreamContentParser::Handle_Rectangle},
    {Tag("rg"), &CPDF_StreamContentParser::Handle_SetRGBColor_Fill},
    {Tag("ri"), &CPDF_StreamContentParser::Handle_SetRenderIntent},
    {Tag("s"), &CPDF_StreamContentParser::Handle_CloseStrokePath},
    {Tag("sc"), &CPDF_StreamContentParser::Handle_SetColor_Fill},
    {Tag("scn"), &CPDF_StreamContentParser::Handle_SetColorPS_Fill},
    {Tag("sh"), &CPDF_StreamContentParser::Handle_ShadeFill},
    {Tag("v"), &CPDF_StreamContentParser::Handle_CurveTo_23},
    {Tag("w"), &CPDF_StreamContentParser::Handle_SetLineWidth},
    {Tag("y"), &CPDF_StreamContentParser::Handle_CurveTo_13},
};

namespace {
// Must equal the number of entries in s_OpCodes; the binary search reads only this many.
constexpr int kOpCount = 73;
}

CPDF_ContentParseContext* CPDF_StreamContentParser::GetParseContext() {
  return t_pParseContext;
}

CPDF_StreamContentParser::CPDF_StreamContentParser(CPDF_Document* pDocument, CPDF_Dictionary* pPageResources,
                                                   CPDF_Dictionary* pParentResources,
                                                   const CFX_Matrix* pmtContentToUser,
                                                   CPDF_PageObjectHolder* pObjHolder, CPDF_Dictionary* pResources,
                                                   const CFX_FloatRect* pBBox, CPDF_ParseOptions* pOptions,
                                                   CPDF_ParserState* pStates, int level)
    : m_pDocument(pDocument),
      m_pPageResources(pPageResources),
      m_pParentResources(pParentResources),
      m_pObjectHolder(pObjHolder),
      m_pResources(pResources),
      m_Level(level),
      m_ParamStartPos(0),
      m_ParamCount(0),
      m_bAbort(FALSE),
      m_pSyntax(nullptr),
      m_pCurStates(new CPDF_ParserState),
      m_CompatCount(0),
      m_pPathPoints(nullptr),
      m_PathPointCount(0),
      m_PathAllocSize(0),
      m_PathStartX(0),
      m_PathStartY(0),
      m_PathCurrentX(0),
      m_PathCurrentY(0),
      m_PathClipType(0),
      m_pLastImage(nullptr),
      m_bColored(FALSE),
      m_bResourceMissing(FALSE),
      m_pStreamEnds(nullptr),
      m_nStreamEnds(0),
      m_pOwnContext(nullptr) {
  // Resources fall back from the form's own, to the parent's, to the page's. A parser created
  // while another parse runs finds that parse's context and shares it. Otherwise it creates its
  // own with the per-page operator and form budgets, which Parse installs through
  // ScopedParseContext.
  if (pmtContentToUser)
    m_mtContentToUser = *pmtContentToUser;
  if (!m_pResources)
    m_pResources = m_pParentResources;
  if (!m_pResources)
    m_pResources = m_pPageResources;
  if (pBBox)
    m_BBox = *pBBox;
  if (pOptions)
    m_Options = *pOptions;
  FXSYS_memset(m_Type3Data, 0, sizeof(m_Type3Data));
  FXSYS_memset(m_ParamBuf, 0, sizeof(m_ParamBuf));
  // A failed state allocation leaves the parser aborted, so Parse's loop never runs.
  if (!m_pCurStates) {
    m_bAbort = TRUE;
    return;
  }
  // A form's parser starts from the drawing content's state; top-level content starts with a fresh
  // general state.
  if (pStates)
    m_pCurStates->Copy(*pStates);
  else
    m_pCurStates->m_GeneralState.New();
  if (!GetParseContext()) {
    m_pOwnContext = FX_New<CPDF_ContentParseContext>();
    if (m_pOwnContext) {
      m_pOwnContext->m_OperatorsLeft = kMaxOperatorsPerPage;
      m_pOwnContext->m_FormsLeft = kMaxFormsPerPage;
    }
  }
}

// Releases operands still buffered, saved states left by unbalanced q, clip texts of a text object
// never closed, the path buffer, and the context only when this parser created it.
CPDF_StreamContentParser::~CPDF_StreamContentParser() {
  ClearAllParams();
  for (int i = 0; i < m_StateStack.GetSize(); i++)
    delete static_cast<CPDF_ParserState*>(m_StateStack[i]);
  for (int i = 0; i < m_ClipTextList.GetSize(); i++)
    delete static_cast<CPDF_TextObject*>(m_ClipTextList[i]);
  FX_Free(m_pPathPoints);
  delete m_pCurStates;
  FX_Delete(m_pOwnContext);
}

// ---------------------------------------------------------------------------------------------
// Operands

int CPDF_StreamContentParser::GetNextParamPos() {
  // Operands live in a ring of 16 slots starting at m_ParamStartPos. When all 16 are used, the
  // oldest is dropped: the start advances one slot, and the slot just left, (start + 15) % 16, has
  // its object released and is handed out as the newest. An operator therefore sees at most its
  // last 16 operands.
  if (m_ParamCount == 16) {
    m_ParamStartPos++;
    if (m_ParamStartPos == 16)
      m_ParamStartPos = 0;
    CPDF_ContentOperand& old = m_ParamBuf[(m_ParamStartPos + 15) % 16];
    if (old.m_Type == CPDF_ContentOperand::OBJECT && old.m_pObject) {
      old.m_pObject->Release();
      old.m_pObject = nullptr;
    }
    return static_cast<int>((m_ParamStartPos + 15) % 16);
  }
  int index = static_cast<int>((m_ParamStartPos + m_ParamCount) % 16);
  m_ParamCount++;
  return index;
}

// #xx escapes are decoded only when a '#' is present. Names longer than 32 bytes after decoding
// become CPDF_Name objects; shorter ones are copied into the slot's inline buffer.
void CPDF_StreamContentParser::AddNameParam(FX_LPCBYTE name, FX_DWORD len) {
  CFX_ByteStringView view(name, static_cast<FX_STRSIZE>(len));
  CFX_ByteString decoded;
  bool bHash = FXSYS_memchr(name, '#', len) != nullptr;
  if (bHash) {
    decoded = PDF_NameDecode(view);
    view = decoded.AsView();
  }
  if (view.GetLength() > 32) {
    AddObjectParam(new CPDF_Name(CFX_ByteString(view)));
    return;
  }
  int index = GetNextParamPos();
  CPDF_ContentOperand& param = m_ParamBuf[index];
  param.m_Type = CPDF_ContentOperand::NAME;
  param.m_Name.m_Len = view.GetLength();
  if (view.GetLength())
    FXSYS_memcpy(param.m_Name.m_Buffer, view.raw_str(), view.GetLength());
}

// Stores the number as FX_StringToNumber returns it: an integer, or for other numbers the float's
// bits in the integer slot, read back as m_Float. It also keeps a double, which for non-integers
// is parsed again below from the digits.
void CPDF_StreamContentParser::AddNumberParam(FX_LPCBYTE str, FX_DWORD len) {
  int index = GetNextParamPos();
  CPDF_ContentOperand& param = m_ParamBuf[index];
  param.m_Type = CPDF_ContentOperand::NUMBER;
  bool bInteger = false;
  FX_StringToNumber(CFX_ByteStringView(str, static_cast<FX_STRSIZE>(len)), &bInteger, &param.m_Number.m_Integer);
  param.m_Number.m_bInteger = bInteger;
  param.m_Number.m_Double = bInteger ? param.m_Number.m_Integer : param.m_Number.m_Float;
  if (!bInteger) {
    // Digits and a point, read in double precision (the float above rounds at the fifth digit of
    // a page's coordinates).
    FX_DWORD i = 0;
    bool negative = false;
    // Only an optional sign, digits and one point count as plain; anything else, such as a second
    // point or an exponent, leaves the double at the float's value.
    if (i < len && (str[i] == '-' || str[i] == '+'))
      negative = str[i++] == '-';
    long long mantissa = 0;
    int digits = 0, scale = 0;
    bool point = false, plain = i < len;
    for (; i < len && plain; ++i) {
      if (str[i] == '.' && !point) {
        point = true;
      } else if (str[i] >= '0' && str[i] <= '9') {
        // Up to 17 significant digits go into the mantissa. Leading zeros do not count as digits,
        // but after the point they still raise scale. Further digits before the point make the
        // number not plain; further ones after it are dropped. Example: "-12.50" gives mantissa
        // 1250 and scale 2, hence -12.5.
        if (digits < 17) {
          mantissa = mantissa * 10 + (str[i] - '0');
          if (mantissa)
            ++digits;
          if (point)
            ++scale;
        } else if (!point) {
          plain = false;
        }
      } else {
        plain = false;
      }
    }
    // scale passes 17 only with many zeros after the point, such as a point followed by 18 digits
    // of which the first 17 are zeros; such numbers keep the float's value.
    if (plain && scale <= 17) {
      static const double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                       1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
      double value = static_cast<double>(mantissa) / kPowers[scale];
      param.m_Number.m_Double = negative ? -value : value;
    }
  }
}

// Same indexing as GetNumber, where 0 is the last operand. A number operand gives its double;
// anything else falls back to the float value.
double CPDF_StreamContentParser::GetNumberD(FX_DWORD index) {
  if (index >= m_ParamCount)
    return 0;
  const CPDF_ContentOperand& param = m_ParamBuf[(m_ParamStartPos + m_ParamCount - index - 1) % 16];
  if (param.m_Type == CPDF_ContentOperand::NUMBER)
    return param.m_Number.m_Double;
  return GetNumber(index);
}

// The ring takes ownership of pObj and releases it in ClearAllParams or when the slot is
// overwritten. A null object adds no operand, so the operator sees one fewer.
void CPDF_StreamContentParser::AddObjectParam(CPDF_Object* pObj) {
  if (!pObj)
    return;
  int index = GetNextParamPos();
  m_ParamBuf[index].m_Type = CPDF_ContentOperand::OBJECT;
  m_ParamBuf[index].m_pObject = pObj;
}

// Releases owned objects in the live slots only, walking the ring from its start, then empties it.
void CPDF_StreamContentParser::ClearAllParams() {
  FX_DWORD index = m_ParamStartPos;
  for (FX_DWORD i = 0; i < m_ParamCount; i++) {
    CPDF_ContentOperand& param = m_ParamBuf[index];
    if (param.m_Type == CPDF_ContentOperand::OBJECT && param.m_pObject) {
      param.m_pObject->Release();
      param.m_pObject = nullptr;
    }
    index = (index + 1) % 16;
  }
  m_ParamStartPos = 0;
  m_ParamCount = 0;
}

// index counts back from the operator: for "1 2 3 4 5 6 cm", GetNumber(0) is 6 and GetNumber(5) is
// 1. Missing operands read as 0, and so do names.
FX_FLOAT CPDF_StreamContentParser::GetNumber(FX_DWORD index) {
  if (index >= m_ParamCount)
    return 0;
  const CPDF_ContentOperand& param = m_ParamBuf[(m_ParamStartPos + m_ParamCount - index - 1) % 16];
  if (param.m_Type == CPDF_ContentOperand::NUMBER)
    return param.m_Number.m_bInteger ? static_cast<FX_FLOAT>(param.m_Number.m_Integer) : param.m_Number.m_Float;
  if (param.m_Type == CPDF_ContentOperand::OBJECT && param.m_pObject)
    return param.m_pObject->GetNumber();
  return 0;
}

// Names stored inline are rebuilt from the slot's buffer; object operands give the object's
// GetString.
CFX_ByteString CPDF_StreamContentParser::GetString(FX_DWORD index) {
  if (index >= m_ParamCount)
    return CFX_ByteString();
  const CPDF_ContentOperand& param = m_ParamBuf[(m_ParamStartPos + m_ParamCount - index - 1) % 16];
  if (param.m_Type == CPDF_ContentOperand::NAME)
    return CFX_ByteString(param.m_Name.m_Buffer, param.m_Name.m_Len);
  if (param.m_Type == CPDF_ContentOperand::OBJECT && param.m_pObject)
    return param.m_pObject->GetString();
  return CFX_ByteString();
}

// Promotes an inline number or name to an object kept in the slot, so the pointer stays valid
// until ClearAllParams releases it; callers do not release it themselves.
CPDF_Object* CPDF_StreamContentParser::GetObject(FX_DWORD index) {
  if (index >= m_ParamCount)
    return nullptr;
  CPDF_ContentOperand& param = m_ParamBuf[(m_ParamStartPos + m_ParamCount - index - 1) % 16];
  if (param.m_Type == CPDF_ContentOperand::NUMBER) {
    CPDF_Number* pNumber = param.m_Number.m_bInteger ? new CPDF_Number(param.m_Number.m_Integer)
                                                     : new CPDF_Number(param.m_Number.m_Float);
    param.m_Type = CPDF_ContentOperand::OBJECT;
    param.m_pObject = pNumber;
    return pNumber;
  }
  if (param.m_Type == CPDF_ContentOperand::NAME) {
    CPDF_Name* pName = new CPDF_Name(CFX_ByteString(param.m_Name.m_Buffer, param.m_Name.m_Len));
    param.m_Type = CPDF_ContentOperand::OBJECT;
    param.m_pObject = pName;
    return pName;
  }
  return param.m_pObject;
}

// ---------------------------------------------------------------------------------------------
// The element loop

FX_DWORD CPDF_StreamContentParser::Parse(FX_LPCBYTE pData, FX_DWORD dwSize, FX_DWORD maxCost,
                                         FX_DWORD dataOffset) {
  // Content nested deeper than kMaxFormLevel is not read, and returning dwSize reports all of it
  // as consumed.
  if (m_Level > kMaxFormLevel)
    return dwSize;
  ScopedParseContext scope(m_pOwnContext);
  CPDF_ContentParseContext* pContext = GetParseContext();
  // maxCost counts objects added to the holder by this call; 0 means no limit.
  FX_DWORD InitObjCount = static_cast<FX_DWORD>(m_pObjectHolder->CountObjects());
  CPDF_ContentSyntax syntax(pData, dwSize);
  syntax.SetStreamEnds(m_pStreamEnds, m_nStreamEnds, dataOffset);
  // Handlers such as ParsePathObject and ParseInlineImage read ahead through m_pSyntax, so it
  // points at this call's reader during the loop and is put back on return.
  CPDF_ContentSyntax* pOldSyntax = m_pSyntax;
  m_pSyntax = &syntax;
  m_pChunk = pData;
  m_CompatCount = 0;
  FX_DWORD opStart = 0;
  while (!m_bAbort) {
    if (maxCost && static_cast<FX_DWORD>(m_pObjectHolder->CountObjects()) - InitObjCount >= maxCost)
      break;
    // m_OpStart marks where the current operator's first operand began, as an offset from
    // m_pRecordBase; it is taken only when no operands are buffered.
    if (m_ParamCount == 0) {
      opStart = syntax.GetPos();
      if (m_pRecord)
        m_OpStart = static_cast<FX_DWORD>(pData - m_pRecordBase) + opStart;
    }
    CPDF_ContentSyntax::ElementType type = syntax.ParseNextElement();
    if (type == CPDF_ContentSyntax::EndOfData)
      break;
    switch (type) {
      case CPDF_ContentSyntax::Number:
        AddNumberParam(syntax.GetWordBuf(), syntax.GetWordSize());
        break;
      case CPDF_ContentSyntax::Name:
        AddNameParam(syntax.GetWordBuf() + 1, syntax.GetWordSize() - 1);
        break;
      case CPDF_ContentSyntax::Keyword: {
        // Every keyword, known or not, spends one operator from the shared budget; an empty budget
        // aborts the parse.
        if (pContext) {
          if (pContext->m_OperatorsLeft == 0) {
            m_bAbort = TRUE;
            break;
          }
          pContext->m_OperatorsLeft--;
        }
        CFX_ByteString op(syntax.GetWord());
        int objectsBefore = 0;
        if (m_pRecord) {
          objectsBefore = m_pObjectHolder->CountObjects();
          RecordBefore(op.AsView());
        }
        FX_BOOL bKnown = OnOperator(op.AsView());
        if (m_pRecord)
          RecordAfter(op.AsView(), objectsBefore, static_cast<FX_DWORD>(pData - m_pRecordBase) + syntax.GetPos());
        // An unknown keyword made only of operator characters is skipped along with its operands.
        // A keyword with any other byte aborts: "endstream", for example, holds 'a' and 't', which
        // are not in the list.
        if (!bKnown) {
          bool bBad = false;
          for (FX_STRSIZE i = 0; i < op.GetLength(); i++) {
            if (!IsOperatorChar(op[i])) {
              bBad = true;
              break;
            }
          }
          if (bBad)
            m_bAbort = TRUE;
        }
        // Operands never outlive their operator, whether or not it was handled.
        ClearAllParams();
        break;
      }
      default:
        // A dictionary or array never closed: what it took in is not read as others read it.
        if (syntax.IsBroken())
          MarkUnread(m_OpStart);
        // Strings, arrays and dictionaries arrive as whole objects taken from the syntax reader
        // and become object operands.
        AddObjectParam(syntax.TakeObject());
        break;
    }
  }
  // The returned position is where reading stopped; it is short of dwSize when maxCost or an abort
  // ended the loop.
  FX_DWORD pos = syntax.GetPos();
  m_pSyntax = pOldSyntax;
  return pos;
}

FX_BOOL CPDF_StreamContentParser::OnOperator(const CFX_ByteStringView& op) {
  // Dispatches by binary search over the sorted tag table, comparing op's GetTag32 with each
  // entry's Tag.
  FX_DWORD tag = op.GetTag32();
  int low = 0, high = kOpCount - 1;
  while (low <= high) {
    int middle = (low + high) / 2;
    if (s_OpCodes[middle].m_OpId == tag) {
      (this->*s_OpCodes[middle].m_Handler)();
      return TRUE;
    }
    if (s_OpCodes[middle].m_OpId < tag)
      low = middle + 1;
    else
      high = middle - 1;
  }
  // An unknown operator counts as known while inside a BX/EX section, so Parse skips it without
  // the character check.
  return m_CompatCount != 0;
}

// ---------------------------------------------------------------------------------------------
// Recording where the objects stand

namespace {

// Path construction operators; RecordBefore treats them as opening or extending a pending path.
bool IsPathOperator(const CFX_ByteStringView& op) {
  return op == "m" || op == "l" || op == "c" || op == "v" || op == "y" || op == "h" || op == "re";
}

// Operators that paint or end a path, which RecordAfter treats as closing the pending path.
bool IsPaintOperator(const CFX_ByteStringView& op) {
  return op == "S" || op == "s" || op == "f" || op == "F" || op == "f*" || op == "B" || op == "B*" || op == "b" ||
         op == "b*" || op == "n";
}

}  // namespace

void CPDF_StreamContentParser::StartRecord(CPDF_ContentRecord* pRecord, FX_LPCBYTE pBase) {
  // Recording happens only for top-level content (m_Level 0); forms parsed into the same holder
  // leave it off. m_UnreadAt of 0xFFFFFFFF means nothing is marked unread yet. The first seam, at
  // offset 0, holds the starting state.
  m_pRecord = m_Level == 0 ? pRecord : nullptr;
  m_pRecordBase = pBase;
  m_UnreadAt = 0xFFFFFFFF;
  if (m_pRecord)
    m_pRecord->m_Seams.push_back(SeamHere(0));
}

void CPDF_StreamContentParser::EndRecord(FX_DWORD size) {
  if (!m_pRecord)
    return;
  // Where the parse stopped following the content: at the operator that ended it (broken, or past
  // a limit), or at operands no operator took (an object left open swallows the rest); or before,
  // where it read on past content it could not close.
  if ((m_bAbort || m_ParamCount > 0) && m_OpStart < size)
    MarkUnread(m_OpStart);
  // from is the first offset not read as other readers read it, capped at size. With nothing
  // marked, it is size, and the end seam is built from the state at the end.
  FX_DWORD from = std::min(m_UnreadAt, size);
  CPDF_ContentRecord::Seam end;
  if (from < size) {
    // A part left unread uses the seam saved when it was marked, so the state recorded is the one
    // in force there, not at the end.
    end = m_UnreadSeam;
  } else {
    end = SeamHere(from);
    end.inText = m_bRecordInText;
  }
  end.offset = from;
  // Seams past from describe content that is not kept and are dropped. The end seam is then added
  // and the list sorted by offset; the sort is stable, so seams at the same offset keep their
  // order.
  std::vector<CPDF_ContentRecord::Seam>& seams = m_pRecord->m_Seams;
  seams.erase(std::remove_if(seams.begin(), seams.end(),
                             [from](const CPDF_ContentRecord::Seam& s) { return s.offset > from; }),
              seams.end());
  seams.push_back(end);
  std::stable_sort(seams.begin(), seams.end(),
                   [](const CPDF_ContentRecord::Seam& a, const CPDF_ContentRecord::Seam& b) { return a.offset < b.offset; });
  // A text object that runs into the part not read is not one to take out whole.
  std::vector<CPDF_ContentRecord::TextBlock>& blocks = m_pRecord->m_TextBlocks;
  blocks.erase(std::remove_if(blocks.begin(), blocks.end(),
                              [from](const CPDF_ContentRecord::TextBlock& b) { return b.end > from; }),
               blocks.end());
  m_pRecord->m_Unread = from;
  m_pRecord = nullptr;
}

// Keeps only the earliest unread offset, since a later mark returns early. Marks at 500 and then
// 300 leave 300; a mark at 400 after that changes nothing.
void CPDF_StreamContentParser::MarkUnread(FX_DWORD offset) {
  if (!m_pRecord)
    return;
  // A path begun before and never painted stays with what follows it: the place is before the
  // path, in the state in force there (inside a text object when it began in one).
  bool bPath = m_bPathPending && m_PathBegin <= offset;
  FX_DWORD from = bPath ? m_PathBegin : offset;
  if (from >= m_UnreadAt)
    return;
  if (bPath) {
    m_UnreadSeam = m_PathSeam;
  } else {
    m_UnreadSeam = SeamHere(from);
    m_UnreadSeam.inText = m_bRecordInText;
    // Inside a text object the place can still be one where it is closed and opened again.
    if (m_bRecordInText && TextPlaceAt(m_UnreadSeam))
      m_UnreadSeam.inText = false;
  }
  m_UnreadSeam.offset = from;
  m_UnreadAt = from;
}

// Snapshot at offset: a copy of the parser state, the current marks, and the save depth as the
// number of saved states.
CPDF_ContentRecord::Seam CPDF_StreamContentParser::SeamHere(FX_DWORD offset) const {
  CPDF_ContentRecord::Seam seam;
  seam.offset = offset;
  seam.state.Copy(*m_pCurStates);
  seam.marks = m_CurContentMark;
  seam.depth = m_StateStack.GetSize();
  return seam;
}

// Expresses the current point's move from (x0, y0) in text space by inverting the text matrix,
// then in thousandths of the text size along the writing direction, negated like TJ amounts. It
// returns true when the move lies along the line, with the cross component within 1e-9 relative.
// Example: identity matrix, size 10, scale 1, point moved 5 right gives tx 5, unit 0.01 and
// advance -500. ShiftTextByKerning turns -500 back into a shift of 5.
bool CPDF_StreamContentParser::TextAdvanceFrom(double x0, double y0, double& advance) const {
  const CPDF_ParserState* s = m_pCurStates;
  const double* m = s->m_TextMatrixD;
  advance = 0;
  double dx = s->m_TextCurX - x0, dy = s->m_TextCurY - y0;
  double det = m[0] * m[3] - m[1] * m[2];
  // A singular matrix cannot be inverted, so only no move at all counts as on the line.
  if (det == 0)
    return dx == 0 && dy == 0;
  double tx = (dx * m[3] - dy * m[2]) / det;
  double ty = (dy * m[0] - dx * m[1]) / det;
  CPDF_Font* pFont = s->m_TextState.GetFont();
  bool bVert = pFont && pFont->GetFontType() == PDFFONT_CIDFONT && static_cast<CPDF_CIDFont*>(pFont)->IsVertWriting();
  double unit = TextSizeD() * 0.001 * (bVert ? 1.0 : s->m_TextHorzScale);
  double along = bVert ? ty : tx;
  double across = bVert ? tx : ty;
  if (unit == 0)
    return along == 0 && across == 0;
  advance = -along / unit;
  return std::fabs(across) <= 1e-9 * std::max(1.0, std::fabs(along));
}

bool CPDF_StreamContentParser::TextPlaceAt(CPDF_ContentRecord::Seam& seam) const {
  // There is no such place inside a text object that holds q/Q or marked content, or while clip
  // texts are pending, since an ET there would commit those clip texts early.
  if (!m_bRecordInText || m_bTextBlockNested || m_ClipTextList.GetSize() != 0)
    return false;
  // The text object can be closed here and opened again at the same line and position.
  const CPDF_ParserState* s = m_pCurStates;
  const double* m = s->m_TextMatrixD;
  // The line start in text space, mapped through the text matrix, is where a fresh BT with the
  // same matrix and line moves would stand.
  double x0 = m[0] * s->m_TextLineX + m[2] * s->m_TextLineY + m[4];
  double y0 = m[1] * s->m_TextLineX + m[3] * s->m_TextLineY + m[5];
  if (!TextAdvanceFrom(x0, y0, seam.advance))
    return false;
  seam.withinText = true;
  // Moves count as known only while the chain holds exactly this state's moves, the same test
  // MoveLine applies.
  seam.movesKnown = s->m_TextChain && s->m_TextChain->m_Moves.size() == 2 * s->m_TextMoves;
  return true;
}

// Runs before each operator while recording. A path operator with no path pending opens one at
// m_OpStart and saves the seam before it. A non-paint operator that follows marks the pending path
// as clipping (W, W*) or as not pure. The method also counts Q with nothing saved, notes q/Q and
// marked content inside text, and adds seams at text-showing operators and at BT outside text. The
// text point is saved last for RecordAfter's advance.
void CPDF_StreamContentParser::RecordBefore(const CFX_ByteStringView& op) {
  if (IsPathOperator(op)) {
    if (!m_bPathPending) {
      m_bPathPending = true;
      m_PathBegin = m_OpStart;
      m_bPathPure = true;
      m_bPathClips = false;
      // A path begun inside text gets no seam of its own in RecordAfter; its unread seam may still
      // be placed by TextPlaceAt.
      m_bPathSeam = !m_bRecordInText;
      m_PathSeam = SeamHere(m_OpStart);
      m_PathSeam.inText = m_bRecordInText;
      if (m_bRecordInText && TextPlaceAt(m_PathSeam))
        m_PathSeam.inText = false;
    }
  } else if (m_bPathPending && !IsPaintOperator(op)) {
    if (op == "W" || op == "W*")
      m_bPathClips = true;
    else
      m_bPathPure = false;
  } else if (m_bPathPending && m_PathClipType) {
    // A clip that waited for this path (one a form left open) is painted with it too.
    m_bPathClips = true;
  }
  if (op == "Q" && m_StateStack.GetSize() == 0)
    m_pRecord->m_Underflow++;
  if (m_bRecordInText && (op == "q" || op == "Q" || op == "BMC" || op == "BDC" || op == "EMC"))
    m_bTextBlockNested = true;
  if (m_bRecordInText && (op == "Tj" || op == "TJ" || op == "'" || op == "\"")) {
    CPDF_ContentRecord::Seam seam = SeamHere(m_OpStart);
    if (TextPlaceAt(seam))
      m_pRecord->m_Seams.push_back(seam);
  }
  if (op == "BT") {
    m_TextBlockBegin = m_OpStart;
    m_bTextBlockNested = false;
    if (!m_bRecordInText) {
      CPDF_ContentRecord::Seam seam = SeamHere(m_OpStart);
      seam.atText = true;
      m_pRecord->m_Seams.push_back(seam);
    }
  }
  m_TextStartX = m_pCurStates->m_TextCurX;
  m_TextStartY = m_pCurStates->m_TextCurY;
}

// Runs after each operator while recording, with end the offset just past it. When the operator
// made exactly one object, a Drawn entry is added. A painted path spans from its first
// construction operator to end; a text object records which showing operator made it and its
// advance from the start point. More than one new object, as from a form drawn inline, marks the
// record incomplete.
void CPDF_StreamContentParser::RecordAfter(const CFX_ByteStringView& op, int objectsBefore, FX_DWORD end) {
  std::vector<CPDF_ContentRecord::Seam>& seams = m_pRecord->m_Seams;
  bool bPaint = IsPaintOperator(op);
  int made = m_pObjectHolder->CountObjects() - objectsBefore;
  if (made > 1)
    m_pRecord->m_bIncomplete = true;
  if (made == 1) {
    FX_POSITION pos = m_pObjectHolder->m_ObjectList.GetTailPosition();
    CPDF_PageObject* pObj = pos ? m_pObjectHolder->GetObjectAt(pos) : nullptr;
    CPDF_ContentRecord::Drawn drawn;
    drawn.begin = m_OpStart;
    drawn.end = end;
    if (pObj && pObj->m_Type == PDFPAGE_PATH && bPaint && m_bPathPending) {
      drawn.op = CPDF_ContentRecord::kPath;
      drawn.begin = m_PathBegin;
      drawn.paint = m_OpStart;
      drawn.pure = m_bPathPure;
      drawn.clips = m_bPathClips;
      if (m_bPathSeam)
        seams.push_back(m_PathSeam);
    } else if (pObj && pObj->m_Type == PDFPAGE_TEXT) {
      drawn.op = op == "'" ? CPDF_ContentRecord::kNextLineShowText
                 : op == "\"" ? CPDF_ContentRecord::kNextLineShowTextSpaced
                               : CPDF_ContentRecord::kShowText;
      CPDF_ParserState* s = m_pCurStates;
      const double* m = s->m_TextMatrixD;
      double x0 = m_TextStartX, y0 = m_TextStartY;
      if (drawn.op != CPDF_ContentRecord::kShowText) {
        // The move to the next line is the operator's own: the text starts at the line's start.
        x0 = m[0] * s->m_TextLineX + m[2] * s->m_TextLineY + m[4];
        y0 = m[1] * s->m_TextLineX + m[3] * s->m_TextLineY + m[5];
        drawn.wordSpace = s->m_WordSpaceD;
        drawn.charSpace = s->m_CharSpaceD;
      }
      drawn.advanceKnown = TextAdvanceFrom(x0, y0, drawn.advance);
    } else if (pObj && pObj->m_Type != PDFPAGE_PATH && !m_bRecordInText) {
      seams.push_back(SeamHere(m_OpStart));
    }
    m_pRecord->m_Objects.push_back(drawn);
  }
  if (bPaint)
    m_bPathPending = false;
  // ET closes a text block running from its BT to just past the ET, and adds a seam there with the
  // state after it.
  if (op == "BT") {
    m_bRecordInText = true;
  } else if (op == "ET") {
    if (m_bRecordInText)
      m_pRecord->m_TextBlocks.push_back({m_TextBlockBegin, end});
    m_bRecordInText = false;
    seams.push_back(SeamHere(end));
  }
}

// ---------------------------------------------------------------------------------------------
// Resources

CPDF_Object* CPDF_StreamContentParser::FindResourceEntry(const CFX_ByteStringView& type, const CFX_ByteString& name) {
  // As other readers do: a form that lacks a resource finds it in the content that drew it, then
  // further out, and last in the page's resources.
  if (!m_pResources)
    return nullptr;
  // Lookup order is i = -1 for this content's own resources, 0 to outer-1 for the chain of drawing
  // contents, then outer for the page's. Repeats of the own dictionary are skipped. An entry must
  // resolve to an object to count, so a dangling reference falls through to the next level.
  int outer = m_OuterResources.GetSize();
  for (int i = -1; i <= outer; i++) {
    CPDF_Dictionary* pResources = i < 0 ? m_pResources : i < outer ? m_OuterResources[i] : m_pPageResources;
    if (!pResources || (i >= 0 && pResources == m_pResources))
      continue;
    CPDF_Dictionary* pList = pResources->GetDict(type);
    CPDF_Object* pEntry = pList ? pList->GetElement(name.AsView()) : nullptr;
    if (pEntry && pEntry->GetDirect())
      return pEntry;
  }
  return nullptr;
}

CPDF_Object* CPDF_StreamContentParser::FindResourceObj(const CFX_ByteStringView& type, const CFX_ByteString& name) {
  CPDF_Object* pEntry = FindResourceEntry(type, name);
  return pEntry ? pEntry->GetDirect() : nullptr;
}

CPDF_Font* CPDF_StreamContentParser::FindFont(const CFX_ByteString& name) {
  CPDF_Object* pObj = FindResourceObj("Font", name);
  CPDF_Dictionary* pFontDict = pObj ? pObj->AsDictionary() : nullptr;
  // A missing or non-dictionary font flags m_bResourceMissing and falls back to the stock
  // Helvetica font, so the text still gets a font.
  if (!pFontDict) {
    m_bResourceMissing = TRUE;
    return CPDF_Font::GetStockFont(m_pDocument, "Helvetica");
  }
  return LoadFont(pFontDict);
}

CPDF_Font* CPDF_StreamContentParser::LoadFont(CPDF_Dictionary* pFontDict) {
  CPDF_Font* pFont = m_pDocument->LoadFont(pFontDict);
  // Type 3 fonts are handed this content's resources and checked with CheckFontMetrics right after
  // loading.
  if (pFont && pFont->GetFontType() == PDFFONT_TYPE3) {
    static_cast<CPDF_Type3Font*>(pFont)->SetPageResources(m_pResources);
    pFont->CheckFontMetrics();
  }
  return pFont;
}

CPDF_ColorSpace* CPDF_StreamContentParser::FindColorSpace(const CFX_ByteString& name) {
  if (name == "Pattern")
    return CPDF_ColorSpace::GetStockCS(PDFCS_PATTERN);
  // Device spaces are looked up as Default overrides first: Mid(6) drops "Device", so DeviceRGB
  // looks for DefaultRGB. Without one, the stock space is used and nothing counts as missing.
  if (name == "DeviceGray" || name == "DeviceCMYK" || name == "DeviceRGB") {
    CFX_ByteString defname = "Default";
    defname += name.Mid(6);
    CPDF_Object* pDefObj = FindResourceObj("ColorSpace", defname);
    if (!pDefObj) {
      if (name == "DeviceGray")
        return CPDF_ColorSpace::GetStockCS(PDFCS_DEVICEGRAY);
      if (name == "DeviceRGB")
        return CPDF_ColorSpace::GetStockCS(PDFCS_DEVICERGB);
      return CPDF_ColorSpace::GetStockCS(PDFCS_DEVICECMYK);
    }
    return m_pDocument->LoadColorSpace(pDefObj);
  }
  CPDF_Object* pCSObj = FindResourceObj("ColorSpace", name);
  if (!pCSObj) {
    m_bResourceMissing = TRUE;
    return nullptr;
  }
  return m_pDocument->LoadColorSpace(pCSObj);
}

CPDF_Pattern* CPDF_StreamContentParser::FindPattern(const CFX_ByteString& name, FX_BOOL bShading) {
  CPDF_Object* pPattern = FindResourceObj(bShading ? "Shading" : "Pattern", name);
  // Only dictionaries and streams are accepted; anything else counts as missing. Patterns are
  // loaded with the parent matrix of the current state.
  if (!pPattern || (!pPattern->IsDictionary() && !pPattern->IsStream())) {
    m_bResourceMissing = TRUE;
    return nullptr;
  }
  return m_pDocument->LoadPattern(pPattern, bShading, &m_pCurStates->m_ParentMatrix);
}

// ---------------------------------------------------------------------------------------------
// Objects

void CPDF_StreamContentParser::SetGraphicStates(CPDF_PageObject* pObj, FX_BOOL bColor, FX_BOOL bText,
                                                FX_BOOL bGraph) {
  // General state, clip and marks go on every object; colour, text and stroke state go on only
  // where the caller asks for them.
  pObj->m_GeneralState = m_pCurStates->m_GeneralState;
  pObj->m_ClipPath = m_pCurStates->m_ClipPath;
  pObj->m_ContentMark = m_CurContentMark;
  if (bColor)
    pObj->m_ColorState = m_pCurStates->m_ColorState;
  if (bGraph)
    pObj->m_GraphState = m_pCurStates->m_GraphState;
  if (bText)
    pObj->m_TextState = m_pCurStates->m_TextState;
}

// Appends a point to the path being built. A move replaces a move just before it, so "0 0 m 5 5 m"
// leaves one move to (5, 5). Any other point arriving before a move is dropped. Points past
// kMaxPathPoints are dropped, and the buffer grows 256 points at a time; a failed realloc keeps
// the old buffer and drops the point. The current point is updated even when the point is dropped.
void CPDF_StreamContentParser::AddPathPoint(FX_FLOAT x, FX_FLOAT y, int flag) {
  m_PathCurrentX = x;
  m_PathCurrentY = y;
  if (flag == FXPT_MOVETO) {
    m_PathStartX = x;
    m_PathStartY = y;
    if (m_PathPointCount && m_pPathPoints[m_PathPointCount - 1].m_Flag == FXPT_MOVETO) {
      m_pPathPoints[m_PathPointCount - 1].m_PointX = x;
      m_pPathPoints[m_PathPointCount - 1].m_PointY = y;
      return;
    }
  } else if (m_PathPointCount == 0) {
    return;
  }
  if (m_PathPointCount >= kMaxPathPoints)
    return;
  if (m_PathPointCount == m_PathAllocSize) {
    int newsize = m_PathPointCount + 256;
    CFX_PathPoint* pNew = FX_ReallocN(m_pPathPoints, newsize);
    if (!pNew)
      return;
    m_pPathPoints = pNew;
    m_PathAllocSize = newsize;
  }
  m_pPathPoints[m_PathPointCount].m_Flag = flag;
  m_pPathPoints[m_PathPointCount].m_PointX = x;
  m_pPathPoints[m_PathPointCount].m_PointY = y;
  m_PathPointCount++;
}

void CPDF_StreamContentParser::AddPathRect(FX_FLOAT x, FX_FLOAT y, FX_FLOAT w, FX_FLOAT h) {
  // A rectangle becomes a closed subpath of five points: the move, three corners, and the line
  // back to the start flagged as closing.
  AddPathPoint(x, y, FXPT_MOVETO);
  AddPathPoint(x + w, y, FXPT_LINETO);
  AddPathPoint(x + w, y + h, FXPT_LINETO);
  AddPathPoint(x, y + h, FXPT_LINETO);
  AddPathPoint(x, y, FXPT_LINETO | FXPT_CLOSEFIGURE);
}

// Turns the points gathered so far into a path object, a clip, or both. The point count and the
// pending clip are taken and reset first, so every paint or n operator consumes them even when
// nothing is drawn.
void CPDF_StreamContentParser::AddPathObject(int FillType, FX_BOOL bStroke) {
  int PathPointCount = m_PathPointCount;
  int PathClipType = m_PathClipType;
  m_PathPointCount = 0;
  m_PathClipType = 0;
  // A single point with a clip pending clips to an empty rectangle, so nothing after it shows;
  // with no clip it draws nothing.
  if (PathPointCount <= 1) {
    if (PathPointCount && PathClipType) {
      CPDF_Path path;
      if (CFX_PathPoints* pPoints = path.New()) {
        pPoints->AppendRect(0, 0, 0, 0);
        m_pCurStates->m_ClipPath.AppendPath(path, FXFILL_WINDING, TRUE);
      }
    }
    return;
  }
  // A trailing move starts no segment and is dropped: "m l m" keeps two points.
  if (m_pPathPoints[PathPointCount - 1].m_Flag == FXPT_MOVETO)
    PathPointCount--;
  CPDF_Path Path;
  CFX_PathPoints* pPathData = Path.New();
  if (!pPathData || !pPathData->SetPointCount(PathPointCount))
    return;
  FXSYS_memcpy(pPathData->GetPoints(), m_pPathPoints, sizeof(CFX_PathPoint) * PathPointCount);
  CFX_Matrix matrix = m_pCurStates->m_CTM;
  matrix.Concat(m_mtContentToUser);
  // FXFILL_NONE with no stroke, which is what n passes, creates no object but may still clip.
  if (bStroke || FillType) {
    CPDF_PathObject* pPathObj = new CPDF_PathObject;
    if (pPathObj) {
      pPathObj->m_bStroke = bStroke;
      pPathObj->m_FillType = FillType;
      pPathObj->m_Path = Path;
      pPathObj->m_Matrix = matrix;
      double drawn[6];
      CPDF_ParserState::SetD(drawn, m_mtContentToUser);
      CPDF_ParserState::ConcatD(drawn, m_pCurStates->m_CTMD);
      // Only where it is the matrix the path was taken through, to single precision, so that a
      // double matrix gone astray can never move what it draws.
      const FX_FLOAT values[6] = {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f};
      // The tolerance is 1e-4 relative to each entry, or absolute below 1; an entry of 500 may
      // differ by 0.05.
      bool same = true;
      for (int i = 0; i < 6 && same; ++i)
        same = std::fabs(drawn[i] - values[i]) <= 1e-4 * std::max(1.0, std::fabs(drawn[i]));
      if (same)
        pPathObj->SetDrawnMatrix(drawn);
      SetGraphicStates(pPathObj, TRUE, FALSE, TRUE);
      pPathObj->CalcBoundingBox();
      if (!m_pObjectHolder->AppendObject(pPathObj))
        delete pPathObj;
    }
  }
  if (PathClipType) {
    // Clip paths are stored already in user space, while path objects keep their matrix
    // separately.
    if (!matrix.IsIdentity()) {
      if (CFX_PathPoints* pPoints = Path.GetPrivateCopy())
        pPoints->Transform(&matrix);
    }
    m_pCurStates->m_ClipPath.AppendPath(Path, PathClipType, TRUE);
  }
}

// The image comes from one of three sources: a cached image through the page data, a stream with
// an object number loaded through the document, or an inline stream held by a new CPDF_Image.
// Colour state is attached only for image masks, which PDF paints in the fill colour.
CPDF_ImageObject* CPDF_StreamContentParser::AddImage(CPDF_Stream* pStream, CPDF_Image* pImage, FX_BOOL bInline) {
  if (!pStream && !pImage)
    return nullptr;
  CFX_Matrix ImageMatrix = m_pCurStates->m_CTM;
  ImageMatrix.Concat(m_mtContentToUser);
  CPDF_ImageObject* pImageObj = new CPDF_ImageObject;
  if (!pImageObj)
    return nullptr;
  if (pImage) {
    pImageObj->m_pImage = m_pDocument->GetPageData()->GetImage(pImage->GetStream());
  } else if (pStream->GetObjNum()) {
    pImageObj->m_pImage = m_pDocument->LoadImage(pStream);
  } else {
    pImageObj->m_pImage = new CPDF_Image(m_pDocument);
    if (pImageObj->m_pImage)
      pImageObj->m_pImage->LoadImageStream(pStream, bInline);
  }
  if (!pImageObj->m_pImage) {
    delete pImageObj;
    return nullptr;
  }
  SetGraphicStates(pImageObj, pImageObj->m_pImage->IsMask(), FALSE, FALSE);
  pImageObj->m_Matrix = ImageMatrix;
  pImageObj->CalcBoundingBox();
  if (!m_pObjectHolder->AppendObject(pImageObj)) {
    delete pImageObj;
    return nullptr;
  }
  return pImageObj;
}

// Draws a form XObject. Normally its content is parsed inline into the same holder; with
// m_bSeparateForm it becomes one CPDF_FormObject. While it is drawn, the stream stays on the
// context's form chain, so a form that reaches itself again is skipped. Each form spends one unit
// of the page's form budget, and an empty budget aborts.
void CPDF_StreamContentParser::AddForm(CPDF_Stream* pStream) {
  CPDF_ContentParseContext* pContext = GetParseContext();
  // A form that draws itself through any chain of forms is drawn once.
  if (pContext && pContext->m_FormChain.Find(pStream) >= 0)
    return;
  if (pContext) {
    if (pContext->m_FormsLeft == 0) {
      m_bAbort = TRUE;
      return;
    }
    pContext->m_FormsLeft--;
  }
  // If the chain cannot grow, the form is skipped; its budget unit is already spent.
  if (pContext && !pContext->m_FormChain.Add(pStream))
    return;
  if (!m_Options.m_bSeparateForm) {
    CPDF_Dictionary* pFormDict = pStream->GetDict();
    // The inline parser starts with the form's Matrix followed by the current CTM, in floats here
    // and in doubles below, with the form's BBox as a clip.
    CFX_Matrix form_matrix = pFormDict->GetMatrix("Matrix");
    form_matrix.Concat(m_pCurStates->m_CTM);
    CFX_FloatRect form_bbox;
    CPDF_Path ClipPath;
    PDF_FormBBoxClip(pFormDict, form_matrix, nullptr, form_bbox, ClipPath);
    CPDF_StreamContentParser* pParser = new CPDF_StreamContentParser(
        m_pDocument, m_pPageResources, m_pResources, &m_mtContentToUser, m_pObjectHolder,
        pFormDict->GetDict("Resources"), &form_bbox, &m_Options, m_pCurStates, m_Level + 1);
    if (pParser) {
      // Resources are chained so that a name missing from the form's own resources is found in
      // this content's, then further out, then in the page's.
      PDF_ChainResources(&pParser->m_OuterResources, pParser->m_pResources, m_pResources, &m_OuterResources,
                         m_pPageResources);
      pParser->m_pCurStates->m_CTM = form_matrix;
      double formD[6];
      CPDF_ParserState::SetD(formD, pFormDict->GetMatrix("Matrix"));
      for (int i = 0; i < 6; ++i)
        pParser->m_pCurStates->m_CTMD[i] = m_pCurStates->m_CTMD[i];
      CPDF_ParserState::ConcatD(pParser->m_pCurStates->m_CTMD, formD);
      if (ClipPath.NotNull())
        pParser->m_pCurStates->m_ClipPath.AppendPath(ClipPath, FXFILL_WINDING, TRUE);
      // A clip waiting for its path goes into the form and comes out of it, as in other readers.
      pParser->m_PathClipType = m_PathClipType;
      CPDF_StreamAccessor stream;
      stream.LoadAllData(pStream, FALSE);
      if (stream.GetSize())
        pParser->Parse(stream.GetData(), stream.GetSize(), 0);
      // A clip still waiting after the form comes back out, so a W inside a form can apply to a
      // path painted after it.
      m_PathClipType = pParser->m_PathClipType;
      delete pParser;
    }
  } else {
    CPDF_FormObject* pFormObj = new CPDF_FormObject;
    if (pFormObj) {
      pFormObj->m_pForm = new CPDF_Form(m_pDocument, m_pPageResources, pStream, m_pResources, &m_OuterResources);
      pFormObj->m_FormMatrix = m_pCurStates->m_CTM;
      pFormObj->m_FormMatrix.Concat(m_mtContentToUser);
      // The separate form starts from the current states but with a fresh clip and text matrix;
      // SetGraphicStates attaches the clip to the form object itself.
      CPDF_ParserState status;
      status.m_GeneralState = m_pCurStates->m_GeneralState;
      status.m_GraphState = m_pCurStates->m_GraphState;
      status.m_ColorState = m_pCurStates->m_ColorState;
      status.m_TextState = m_pCurStates->m_TextState;
      if (pFormObj->m_pForm) {
        pFormObj->m_pForm->m_PendingClipIn = m_PathClipType;
        pFormObj->m_pForm->ParseContent(&status, nullptr, nullptr, &m_Options, m_Level + 1);
        m_PathClipType = pFormObj->m_pForm->m_PendingClipOut;
        if (pFormObj->m_pForm->m_bBackgroundAlphaNeeded)
          m_pObjectHolder->m_bBackgroundAlphaNeeded = TRUE;
      }
      pFormObj->CalcBoundingBox();
      SetGraphicStates(pFormObj, TRUE, TRUE, TRUE);
      if (!m_pObjectHolder->AppendObject(pFormObj))
        delete pFormObj;
    }
  }
  // The chain entry is popped whichever branch was taken; an operator budget drained inside the
  // form also stops this level.
  if (pContext)
    pContext->m_FormChain.RemoveAt(pContext->m_FormChain.GetSize() - 1);
  if (pContext && pContext->m_OperatorsLeft == 0)
    m_bAbort = TRUE;
}

// ---------------------------------------------------------------------------------------------
// Text

void CPDF_StreamContentParser::OnChangeTextMatrix() {
  // The text state keeps the 2×2 part of horizontal scale, then text matrix, CTM and
  // content-to-user, stored as a, c, b, d. A scale of 50% under identity matrices gives 0.5, 0, 0,
  // 1.
  CFX_Matrix text_matrix(m_pCurStates->m_TextHorzScale, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
  text_matrix.Concat(m_pCurStates->m_TextMatrix);
  text_matrix.Concat(m_pCurStates->m_CTM);
  text_matrix.Concat(m_mtContentToUser);
  CPDF_TextStateData* pData = m_pCurStates->m_TextState.GetPrivateCopy();
  if (!pData)
    return;
  pData->m_Matrix[0] = text_matrix.a;
  pData->m_Matrix[1] = text_matrix.c;
  pData->m_Matrix[2] = text_matrix.b;
  pData->m_Matrix[3] = text_matrix.d;
}

// Sets the line start in text space and the current point in the space the text matrix maps into.
void CPDF_StreamContentParser::MoveText(double lineX, double lineY) {
  CPDF_ParserState* s = m_pCurStates;
  s->m_TextLineX = lineX;
  s->m_TextLineY = lineY;
  const double* m = s->m_TextMatrixD;
  s->m_TextCurX = m[0] * lineX + m[2] * lineY + m[4];
  s->m_TextCurY = m[1] * lineX + m[3] * lineY + m[5];
}

// Starts a new chain anchored at the current text matrix with no moves, at the line origin; BT and
// Tm call it.
void CPDF_StreamContentParser::StartTextChain() {
  auto chain = std::make_shared<CPDF_TextChain>();
  for (int i = 0; i < 6; ++i)
    chain->m_Anchor[i] = m_pCurStates->m_TextMatrixD[i];
  m_pCurStates->m_TextChain = chain;
  m_pCurStates->m_TextMoves = 0;
  m_pCurStates->m_bTextAtLineStart = true;
  m_pCurStates->m_TextLastObject = -1;
  MoveText(0, 0);
}

// Adds (tx, ty) to the line start, as Td does. While the chain still matches this state, the move
// is also appended to it as two numbers.
void CPDF_StreamContentParser::MoveLine(double tx, double ty) {
  CPDF_ParserState* s = m_pCurStates;
  std::shared_ptr<CPDF_TextChain>& chain = s->m_TextChain;
  // A state that Q restored (text objects hold no q and Q) may go on from an earlier part of the
  // chain: its steps are not kept (copying them each time could cost the square of their number).
  if (chain && chain->m_Moves.size() != 2 * s->m_TextMoves)
    chain.reset();
  if (chain) {
    chain->m_Moves.push_back(tx);
    chain->m_Moves.push_back(ty);
    s->m_TextMoves++;
  }
  s->m_bTextAtLineStart = true;
  s->m_TextLastObject = -1;
  MoveText(s->m_TextLineX + tx, s->m_TextLineY + ty);
}

void CPDF_StreamContentParser::ShiftText(double tx, double ty) {
  // Shifts the current point by a text-space amount taken through the text matrix's linear part;
  // the line start stays where it is.
  const double* m = m_pCurStates->m_TextMatrixD;
  m_pCurStates->m_TextCurX += m[0] * tx + m[2] * ty;
  m_pCurStates->m_TextCurY += m[1] * tx + m[3] * ty;
}

// Positive amounts move back: with size 12 and scale 1, an amount of 100 shifts by -1.2 along the
// line.
void CPDF_StreamContentParser::ShiftTextByKerning(double amount, FX_BOOL bVert) {
  m_pCurStates->m_bTextAtLineStart = false;
  m_pCurStates->m_TextLastObject = -1;
  // Horizontal amounts are scaled as the glyphs are.
  double size = TextSizeD();
  if (bVert)
    ShiftText(0, -amount * 0.001 * size);
  else
    ShiftText(-amount * 0.001 * size * m_pCurStates->m_TextHorzScale, 0);
}

double CPDF_StreamContentParser::TextSizeD() const {
  // The written double size is used while the float text state still holds the same value.
  return AsHeld(m_pCurStates->m_FontSizeD, m_pCurStates->m_TextState.GetFontSize());
}

// Builds one text object from nSegs strings with kerning between them. The initial kerning shifts
// the point before the object is placed. The kerning after the last string shifts it afterwards,
// so it moves the next text rather than this one. With no segments, only the initial shift
// happens.
void CPDF_StreamContentParser::AddTextObject(CFX_ByteString* pStrs, FX_FLOAT fInitKerning, FX_FLOAT* pKerning,
                                             int nSegs) {
  CPDF_Font* pFont = m_pCurStates->m_TextState.GetFont();
  if (!pFont)
    return;
  FX_BOOL bVert = pFont->GetFontType() == PDFFONT_CIDFONT && static_cast<CPDF_CIDFont*>(pFont)->IsVertWriting();
  if (fInitKerning != 0)
    ShiftTextByKerning(AsWritten(fInitKerning), bVert);
  if (nSegs == 0)
    return;
  // Text drawn with a Type 3 font is treated as mode 0 whatever mode is set.
  int textmode = pFont->GetFontType() == PDFFONT_TYPE3 ? 0 : m_pCurStates->m_TextState.GetTextMode();
  CPDF_TextObject* pText = new CPDF_TextObject;
  if (!pText)
    return;
  SetGraphicStates(pText, TRUE, TRUE, TRUE);
  // Modes 1, 2, 5 and 6, the stroking ones, carry the CTM's 2×2 part, stored as a, c, b, d like
  // m_Matrix.
  if (textmode && textmode != 3 && textmode != 4 && textmode != 7) {
    if (CPDF_TextStateData* pData = pText->m_TextState.GetPrivateCopy()) {
      const CFX_Matrix& ctm = m_pCurStates->m_CTM;
      pData->m_CTM[0] = ctm.a;
      pData->m_CTM[1] = ctm.c;
      pData->m_CTM[2] = ctm.b;
      pData->m_CTM[3] = ctm.d;
    }
  }
  pText->SetSegments(pStrs, pKerning, nSegs);
  // The first glyph stands at the current point raised by the rise (taken through the text matrix).
  const double* tm = m_pCurStates->m_TextMatrixD;
  double rise = m_pCurStates->m_TextRise;
  CPDF_TextObject::Placement placement;
  // With no x offset, only the rise term remains, and it moves the start along the text matrix's
  // second column.
  placement.tm[4] = m_pCurStates->m_TextCurX + (tm[0] * 0 + tm[2] * rise);
  placement.tm[5] = m_pCurStates->m_TextCurY + (tm[1] * 0 + tm[3] * rise);
  // Horizontal scale multiplies only the first column, so it widens glyphs along the line without
  // changing their height.
  double hs = m_pCurStates->m_TextHorzScale;
  placement.tm[0] = hs * tm[0];
  placement.tm[1] = hs * tm[1];
  placement.tm[2] = tm[2];
  placement.tm[3] = tm[3];
  double toUser[6];
  CPDF_ParserState::SetD(toUser, m_mtContentToUser);
  for (int i = 0; i < 6; ++i)
    placement.ctm[i] = m_pCurStates->m_CTMD[i];
  // placement.ctm ends up as the CTM followed by content-to-user, in doubles.
  CPDF_ParserState::ConcatD(toUser, placement.ctm);
  for (int i = 0; i < 6; ++i)
    placement.ctm[i] = toUser[i];
  const double* m = placement.ctm;
  double x = placement.tm[4], y = placement.tm[5];
  // The object's position is the start point mapped to user space, rounded to float.
  pText->SetPosition(static_cast<FX_FLOAT>(m[0] * x + m[2] * y + m[4]), static_cast<FX_FLOAT>(m[1] * x + m[3] * y + m[5]));
  FX_FLOAT x_advance = 0, y_advance = 0;
  pText->CalcPositionData(&x_advance, &y_advance, static_cast<FX_FLOAT>(hs), m_Level);
  CPDF_ParserState* s = m_pCurStates;
  int index = -1;
  // Only horizontal text without rise or scaling joins the chain. index is its order in the chain,
  // and continues says it directly follows the chain's previous object with no move or kerning
  // between them.
  if (s->m_TextChain && !bVert && rise == 0 && hs == 1) {
    index = s->m_TextChain->m_Objects++;
    placement.chain = s->m_TextChain;
    placement.moves = s->m_TextMoves;
    placement.index = index;
    placement.atLineStart = s->m_bTextAtLineStart;
    placement.continues = s->m_TextLastObject >= 0 && s->m_TextLastObject == index - 1;
  }
  pText->SetPlacement(placement);
  // Vertical text moves by the advance the object computed; horizontal text is moved glyph by
  // glyph in doubles by AdvanceAlong.
  if (bVert)
    ShiftText(0, y_advance);
  else
    AdvanceAlong(pText, pFont);
  s->m_bTextAtLineStart = false;
  s->m_TextLastObject = index;
  // Modes 4 to 7 add the text to the clip: a copy waits in m_ClipTextList until ET.
  if (textmode > 3) {
    CPDF_TextObject* pCopy = new CPDF_TextObject;
    if (pCopy) {
      pCopy->Copy(pText);
      if (!m_ClipTextList.Add(pCopy))
        delete pCopy;
    }
  }
  if (!m_pObjectHolder->AppendObject(pText))
    delete pText;
  if (pKerning && pKerning[nSegs - 1] != 0)
    ShiftTextByKerning(AsWritten(pKerning[nSegs - 1]), bVert);
}

void CPDF_StreamContentParser::AdvanceAlong(const CPDF_TextObject* pText, CPDF_Font* pFont) {
  // Glyph by glyph, each advance taken through the text matrix, the kerning between strings too.
  CPDF_CIDFont* pCIDFont = pFont->GetFontType() == PDFFONT_CIDFONT ? static_cast<CPDF_CIDFont*>(pFont) : nullptr;
  // Word spacing applies to code 32 only when that is a single-byte code.
  bool singleSpace = !pCIDFont || pCIDFont->GetCharSize(32) == 1;
  const CPDF_TextState& state = m_pCurStates->m_TextState;
  double size = TextSizeD();
  double charSpace = AsHeld(m_pCurStates->m_CharSpaceD, state.GetCharSpace());
  double wordSpace = AsHeld(m_pCurStates->m_WordSpaceD, state.GetWordSpace());
  double hs = m_pCurStates->m_TextHorzScale;
  const FX_FLOAT* pPos = pText->GetCharPositions();
  for (int i = 0; i < pText->CountItems(); ++i) {
    FX_DWORD code = pText->GetCharCode(i);
    if (code == PDF_KERNING_MARKER) {
      if (pPos && i > 0)
        ShiftTextByKerning(AsWritten(pPos[i - 1]), FALSE);
      continue;
    }
    // Widths are in thousandths of text space: width 500, size 12 and char space 0.5 give 6.5,
    // which is then multiplied by hs.
    double advance = AsWritten(pFont->GetCharWidthF(code, m_Level)) * 0.001 * size + charSpace;
    if (code == ' ' && singleSpace)
      advance += wordSpace;
    ShiftText(advance * hs, 0);
  }
}

// ---------------------------------------------------------------------------------------------
// Colour helpers

void CPDF_StreamContentParser::SetColorValues(FX_BOOL bFill) {
  FX_FLOAT values[4];
  // Takes up to four operands in written order and keeps the current colour space.
  int nargs = static_cast<int>(m_ParamCount > 4 ? 4 : m_ParamCount);
  for (int i = 0; i < nargs; i++)
    values[i] = GetNumber(static_cast<FX_DWORD>(nargs - i - 1));
  if (bFill)
    m_pCurStates->m_ColorState.SetFillColor(nullptr, values, nargs);
  else
    m_pCurStates->m_ColorState.SetStrokeColor(nullptr, values, nargs);
}

// scn and SCN: a name as the last operand selects a pattern, and the numbers before it are its
// components. Without a name, the numbers set a colour in the current space.
void CPDF_StreamContentParser::SetPatternColor(FX_BOOL bFill) {
  if (m_ParamCount == 0)
    return;
  FX_DWORD nargs = m_ParamCount;
  const CPDF_ContentOperand& last = m_ParamBuf[(m_ParamStartPos + m_ParamCount - 1) % 16];
  bool bLastIsName = last.m_Type == CPDF_ContentOperand::NAME ||
                     (last.m_Type == CPDF_ContentOperand::OBJECT && last.m_pObject && last.m_pObject->IsName());
  FX_DWORD nvalues = bLastIsName ? nargs - 1 : nargs;
  FX_FLOAT local[16];
  FX_FLOAT* values = nvalues <= 16 ? local : FX_AllocN<FX_FLOAT>(nvalues);
  if (!values)
    return;
  // values[0] is the first operand: "0.2 0.4 /P1 scn" gives values 0.2 and 0.4 with pattern P1.
  for (FX_DWORD i = 0; i < nvalues; i++)
    values[i] = GetNumber(nargs - i - 1);
  if (bLastIsName) {
    CPDF_Pattern* pPattern = FindPattern(GetString(0), FALSE);
    if (pPattern) {
      if (bFill)
        m_pCurStates->m_ColorState.SetFillPattern(pPattern, values, static_cast<int>(nvalues));
      else
        m_pCurStates->m_ColorState.SetStrokePattern(pPattern, values, static_cast<int>(nvalues));
    }
  } else if (bFill) {
    m_pCurStates->m_ColorState.SetFillColor(nullptr, values, static_cast<int>(nvalues));
  } else {
    m_pCurStates->m_ColorState.SetStrokeColor(nullptr, values, static_cast<int>(nvalues));
  }
  if (values != local)
    FX_Free(values);
}

// ---------------------------------------------------------------------------------------------
// Path painting

void CPDF_StreamContentParser::Handle_CloseFillStrokePath() {
  if (m_Options.m_bTextOnly)
    return;
  Handle_ClosePath();
  AddPathObject(FXFILL_WINDING, TRUE);
}

void CPDF_StreamContentParser::Handle_FillStrokePath() {
  if (m_Options.m_bTextOnly)
    return;
  AddPathObject(FXFILL_WINDING, TRUE);
}

void CPDF_StreamContentParser::Handle_CloseEOFillStrokePath() {
  if (m_Options.m_bTextOnly)
    return;
  // Adds a closing line to the start unconditionally. b instead goes through Handle_ClosePath,
  // which only flags the last point when the path is already at the start.
  AddPathPoint(m_PathStartX, m_PathStartY, FXPT_LINETO | FXPT_CLOSEFIGURE);
  AddPathObject(FXFILL_ALTERNATE, TRUE);
}

void CPDF_StreamContentParser::Handle_EOFillStrokePath() {
  if (m_Options.m_bTextOnly)
    return;
  AddPathObject(FXFILL_ALTERNATE, TRUE);
}

void CPDF_StreamContentParser::Handle_FillPath() {
  if (m_Options.m_bTextOnly)
    return;
  AddPathObject(FXFILL_WINDING, FALSE);
}

void CPDF_StreamContentParser::Handle_FillPathOld() {
  // F is the older spelling of f in PDF and behaves the same.
  Handle_FillPath();
}

void CPDF_StreamContentParser::Handle_EOFillPath() {
  if (m_Options.m_bTextOnly)
    return;
  AddPathObject(FXFILL_ALTERNATE, FALSE);
}

void CPDF_StreamContentParser::Handle_StrokePath() {
  if (m_Options.m_bTextOnly)
    return;
  AddPathObject(FXFILL_NONE, TRUE);
}

void CPDF_StreamContentParser::Handle_CloseStrokePath() {
  if (m_Options.m_bTextOnly)
    return;
  Handle_ClosePath();
  AddPathObject(FXFILL_NONE, TRUE);
}

void CPDF_StreamContentParser::Handle_EndPath() {
  if (m_Options.m_bTextOnly)
    return;
  AddPathObject(FXFILL_NONE, FALSE);
}

void CPDF_StreamContentParser::Handle_Clip() {
  // W and W* only note the rule; the next painting operator applies the clip through
  // AddPathObject.
  m_PathClipType = FXFILL_WINDING;
}

void CPDF_StreamContentParser::Handle_EOClip() {
  m_PathClipType = FXFILL_ALTERNATE;
}

// ---------------------------------------------------------------------------------------------
// Path construction

void CPDF_StreamContentParser::Handle_ClosePath() {
  // At the start point, closing only flags the last segment as closing; elsewhere a closing line
  // is added. Nothing happens with no points, or when the last point is a move.
  if (m_Options.m_bTextOnly || m_PathPointCount == 0)
    return;
  if (m_PathStartX != m_PathCurrentX || m_PathStartY != m_PathCurrentY)
    AddPathPoint(m_PathStartX, m_PathStartY, FXPT_LINETO | FXPT_CLOSEFIGURE);
  else if (m_pPathPoints[m_PathPointCount - 1].m_Flag != FXPT_MOVETO)
    m_pPathPoints[m_PathPointCount - 1].m_Flag |= FXPT_CLOSEFIGURE;
}

void CPDF_StreamContentParser::Handle_CurveTo_123() {
  if (m_Options.m_bTextOnly)
    return;
  // c x1 y1 x2 y2 x3 y3: operand 5 is x1, so the points go in written order.
  AddPathPoint(GetNumber(5), GetNumber(4), FXPT_BEZIERTO);
  AddPathPoint(GetNumber(3), GetNumber(2), FXPT_BEZIERTO);
  AddPathPoint(GetNumber(1), GetNumber(0), FXPT_BEZIERTO);
}

void CPDF_StreamContentParser::Handle_CurveTo_23() {
  if (m_Options.m_bTextOnly)
    return;
  // v: the first control point is the current point.
  AddPathPoint(m_PathCurrentX, m_PathCurrentY, FXPT_BEZIERTO);
  AddPathPoint(GetNumber(3), GetNumber(2), FXPT_BEZIERTO);
  AddPathPoint(GetNumber(1), GetNumber(0), FXPT_BEZIERTO);
}

void CPDF_StreamContentParser::Handle_CurveTo_13() {
  if (m_Options.m_bTextOnly)
    return;
  // y: the second control point equals the end point.
  AddPathPoint(GetNumber(3), GetNumber(2), FXPT_BEZIERTO);
  AddPathPoint(GetNumber(1), GetNumber(0), FXPT_BEZIERTO);
  AddPathPoint(GetNumber(1), GetNumber(0), FXPT_BEZIERTO);
}

void CPDF_StreamContentParser::Handle_LineTo() {
  // l and m need exactly two operands; any other count aborts the whole parse.
  if (m_ParamCount != 2) {
    m_bAbort = TRUE;
    return;
  }
  if (m_Options.m_bTextOnly)
    return;
  AddPathPoint(GetNumber(1), GetNumber(0), FXPT_LINETO);
}

void CPDF_StreamContentParser::Handle_MoveTo() {
  if (m_ParamCount != 2) {
    m_bAbort = TRUE;
    return;
  }
  if (m_Options.m_bTextOnly) {
    // In text-only mode, the syntax reader skips the whole run of path operators.
    m_pSyntax->SkipPathObject();
    return;
  }
  AddPathPoint(GetNumber(1), GetNumber(0), FXPT_MOVETO);
  // After m, the path operators that follow are read directly by ParsePathObject, without going
  // through the operand ring.
  ParsePathObject();
}

void CPDF_StreamContentParser::Handle_Rectangle() {
  if (m_Options.m_bTextOnly)
    return;
  AddPathRect(GetNumber(3), GetNumber(2), GetNumber(1), GetNumber(0));
}

// Fast path for runs of path construction. Numbers go into a local array of six, and m, l, c, v,
// y, h and re are applied directly, each spending one operator from the budget. At any other
// element, the reader goes back to just after the last applied operator, so the main loop rereads
// what follows together with its operands.
void CPDF_StreamContentParser::ParsePathObject() {
  FX_FLOAT params[6] = {0};
  int nParams = 0;
  FX_DWORD last_pos = m_pSyntax->GetPos();
  while (true) {
    CPDF_ContentSyntax::ElementType type = m_pSyntax->ParseNextElement();
    FX_BOOL bProcessed = TRUE;
    switch (type) {
      case CPDF_ContentSyntax::EndOfData:
        return;
      case CPDF_ContentSyntax::Keyword: {
        FX_DWORD len = m_pSyntax->GetWordSize();
        FX_LPCBYTE word = m_pSyntax->GetWordBuf();
        if (len == 1) {
          switch (word[0]) {
            case 'm':
              AddPathPoint(params[0], params[1], FXPT_MOVETO);
              nParams = 0;
              break;
            case 'l':
              AddPathPoint(params[0], params[1], FXPT_LINETO);
              nParams = 0;
              break;
            case 'c':
              AddPathPoint(params[0], params[1], FXPT_BEZIERTO);
              AddPathPoint(params[2], params[3], FXPT_BEZIERTO);
              AddPathPoint(params[4], params[5], FXPT_BEZIERTO);
              nParams = 0;
              break;
            case 'v':
              AddPathPoint(m_PathCurrentX, m_PathCurrentY, FXPT_BEZIERTO);
              AddPathPoint(params[0], params[1], FXPT_BEZIERTO);
              AddPathPoint(params[2], params[3], FXPT_BEZIERTO);
              nParams = 0;
              break;
            case 'y':
              AddPathPoint(params[0], params[1], FXPT_BEZIERTO);
              AddPathPoint(params[2], params[3], FXPT_BEZIERTO);
              AddPathPoint(params[2], params[3], FXPT_BEZIERTO);
              nParams = 0;
              break;
            case 'h':
              Handle_ClosePath();
              nParams = 0;
              break;
            default:
              bProcessed = FALSE;
              break;
          }
        } else if (len == 2 && word[0] == 'r' && word[1] == 'e') {
          AddPathRect(params[0], params[1], params[2], params[3]);
          nParams = 0;
        } else {
          bProcessed = FALSE;
        }
        if (bProcessed) {
          last_pos = m_pSyntax->GetPos();
          if (CPDF_ContentParseContext* pContext = GetParseContext()) {
            if (pContext->m_OperatorsLeft == 0) {
              m_bAbort = TRUE;
              return;
            }
            pContext->m_OperatorsLeft--;
          }
        }
        break;
      }
      case CPDF_ContentSyntax::Number: {
        // Numbers beyond six are ignored until an operator resets the count.
        if (nParams == 6)
          break;
        bool bInteger = false;
        int value = 0;
        FX_StringToNumber(m_pSyntax->GetWord(), &bInteger, &value);
        // A non-integer comes back as float bits in the int, hence the byte copy into f.
        if (bInteger) {
          params[nParams++] = static_cast<FX_FLOAT>(value);
        } else {
          FX_FLOAT f;
          FXSYS_memcpy(&f, &value, sizeof(f));
          params[nParams++] = f;
        }
        break;
      }
      default:
        bProcessed = FALSE;
    }
    if (!bProcessed) {
      m_pSyntax->SetPos(last_pos);
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Marked content and compatibility sections

void CPDF_StreamContentParser::Handle_BeginMarkedContent_Dictionary() {
  // BDC tag props: a name is looked up in Properties and kept by reference, while a direct
  // dictionary is cloned into the mark. Any other operand adds no mark.
  if (!m_Options.m_bMarkedContent)
    return;
  CFX_ByteString tag = GetString(1);
  CPDF_Object* pProperty = GetObject(0);
  if (!pProperty)
    return;
  FX_BOOL bDirect = TRUE;
  if (pProperty->IsName()) {
    pProperty = FindResourceObj("Properties", pProperty->GetString());
    if (!pProperty)
      return;
    bDirect = FALSE;
  }
  CPDF_Dictionary* pDict = pProperty->AsDictionary();
  if (!pDict)
    return;
  if (CPDF_ContentMarkData* pData = m_CurContentMark.GetPrivateCopy())
    pData->AddMark(tag, pDict, bDirect);
}

void CPDF_StreamContentParser::Handle_BeginMarkedContent() {
  if (!m_Options.m_bMarkedContent)
    return;
  CFX_ByteString tag = GetString(0);
  if (CPDF_ContentMarkData* pData = m_CurContentMark.GetPrivateCopy())
    pData->AddMark(tag, nullptr, FALSE);
}

void CPDF_StreamContentParser::Handle_EndMarkedContent() {
  // When one mark is left, the whole mark is set null rather than holding an empty list, so
  // objects after it carry no mark data.
  if (!m_Options.m_bMarkedContent || m_CurContentMark.IsNull())
    return;
  int count = m_CurContentMark.CountItems();
  if (count == 1) {
    m_CurContentMark.SetNull();
    return;
  }
  if (CPDF_ContentMarkData* pData = m_CurContentMark.GetPrivateCopy())
    pData->DeleteLastMark();
}

// ParseInlineImage consumes the image data and its EI, so ID and EI reaching the table do nothing;
// MP and DP add nothing either.
void CPDF_StreamContentParser::Handle_MarkPlace_Dictionary() {}
void CPDF_StreamContentParser::Handle_MarkPlace() {}
void CPDF_StreamContentParser::Handle_EndImage() {}
void CPDF_StreamContentParser::Handle_BeginImageData() {}
void CPDF_StreamContentParser::Handle_SetRenderIntent() {
  // As "RI" of a graphics state dictionary: content written back sets the same intent again.
  CPDF_Object* pName = GetObject(0);
  // Only a name operand changes the intent.
  if (!pName || !pName->IsName())
    return;
  if (CPDF_ExtStateData* pData = m_pCurStates->m_GeneralState.GetPrivateCopy())
    pData->m_RenderIntent = CPDF_ExtStateData::GetRenderIntent(pName->GetConstString());
}

void CPDF_StreamContentParser::Handle_BeginSectionUndefined() {
  // Counts nested BX sections; EX never takes the count below zero.
  m_CompatCount++;
}

void CPDF_StreamContentParser::Handle_EndSectionUndefined() {
  if (m_CompatCount)
    m_CompatCount--;
}

// ---------------------------------------------------------------------------------------------
// Inline images

void CPDF_StreamContentParser::Handle_BeginImage() {
  ParseInlineImage();
}

// Reads an inline image: key/value pairs up to ID, then the data through ReadInlineStream, then a
// search for EI. Abbreviated keys are expanded, and a named colour space other than the three
// device spaces is resolved through resources. Any doubt about where the image ends marks the
// content unread from the BI.
void CPDF_StreamContentParser::ParseInlineImage() {
  FX_DWORD savePos = m_pSyntax->GetPos();
  // An image that cannot be closed for certain (its dictionary or data broken off, no "EI" right
  // after its data) is where the content stops being read as others read it.
  FX_DWORD imageStart = m_OpStart;
  bool bClosed = false;
  CPDF_Dictionary* pDict = new CPDF_Dictionary;
  if (!pDict)
    return;
  while (true) {
    CPDF_ContentSyntax::ElementType type = m_pSyntax->ParseNextElement();
    if (type == CPDF_ContentSyntax::Keyword) {
      // A keyword other than ID ends the dictionary: the reader goes back, and the main loop reads
      // the keyword again.
      if (m_pSyntax->GetWord() != "ID") {
        MarkUnread(imageStart);
        m_pSyntax->SetPos(savePos);
        pDict->Release();
        return;
      }
      bClosed = true;
      break;
    }
    // A value that is not a key name ends the dictionary without ID; the data is read anyway, but
    // the image counts as not closed.
    if (type != CPDF_ContentSyntax::Name)
      break;
    CFX_ByteString key(CFX_ByteStringView(m_pSyntax->GetWordBuf() + 1, static_cast<FX_STRSIZE>(m_pSyntax->GetWordSize() - 1)));
    CPDF_Object* pObj = m_pSyntax->ReadNextObject(FALSE, FALSE);
    if (m_pSyntax->IsBroken() || !pObj)
      MarkUnread(imageStart);
    // Empty keys are read together with their values, which are then dropped.
    if (key.IsEmpty()) {
      if (pObj)
        pObj->Release();
      continue;
    }
    if (pObj)
      pDict->SetAt(key.AsView(), pObj);
  }
  PDF_ExpandInlineAbbreviations(pDict);
  CPDF_Object* pCSObj = nullptr;
  if (pDict->KeyExist("ColorSpace")) {
    pCSObj = pDict->GetElementValue("ColorSpace");
    if (pCSObj && pCSObj->IsName()) {
      CFX_ByteString name = pCSObj->GetString();
      if (name != "DeviceRGB" && name != "DeviceGray" && name != "DeviceCMYK") {
        pCSObj = FindResourceObj("ColorSpace", name);
        // A direct colour space is cloned into the image dictionary; an indirect one is left in
        // the dictionary as the name.
        if (pCSObj && !pCSObj->GetObjNum()) {
          CPDF_Object* pClone = pCSObj->Clone();
          if (pClone)
            pDict->SetAt("ColorSpace", pClone);
        }
      }
    }
  }
  CPDF_Stream* pStream = m_pSyntax->ReadInlineStream(m_pDocument, pDict, pCSObj, m_Options.m_bDecodeInlineImage);
  bool bEnded = false;
  while (true) {
    CPDF_ContentSyntax::ElementType type = m_pSyntax->ParseNextElement();
    if (type == CPDF_ContentSyntax::EndOfData)
      break;
    if (type == CPDF_ContentSyntax::Keyword && m_pSyntax->GetWord() == "EI") {
      // EI counts as the end only where the syntax reader confirms the data ends, with the keyword
      // taking the two bytes before the position.
      bEnded = pStream && m_pSyntax->InlineImageEndsAt(m_pSyntax->GetPos() - 2);
      break;
    }
  }
  if (!bClosed || !bEnded)
    MarkUnread(imageStart);
  CPDF_ImageObject* pImgObj = nullptr;
  if (!m_Options.m_bTextOnly && pStream) {
    pDict->SetAtName("Subtype", "Image");
    pImgObj = AddImage(pStream, nullptr, TRUE);
  }
  // When no image object was made, the stream is released, or the dictionary when no stream was
  // read.
  if (!pImgObj) {
    if (pStream)
      pStream->Release();
    else
      pDict->Release();
  }
}

// ---------------------------------------------------------------------------------------------
// XObjects and shadings

void CPDF_StreamContentParser::Handle_ExecuteXObject() {
  CFX_ByteString name = GetString(0);
  // A repeated Do of the last image reuses that image when it has an object number, skipping the
  // resource lookup.
  if (name == m_LastImageName && m_pLastImage && m_pLastImage->GetStream() &&
      m_pLastImage->GetStream()->GetObjNum()) {
    AddImage(nullptr, m_pLastImage, FALSE);
    return;
  }
  // Text-only parsing checks an indirect XObject's type without loading it and skips images; a
  // direct entry is skipped as well.
  if (m_Options.m_bTextOnly) {
    CPDF_Object* pEntry = FindResourceEntry("XObject", name);
    CPDF_Reference* pRes = pEntry ? pEntry->AsReference() : nullptr;
    if (!pRes)
      return;
    FX_BOOL bForm = FALSE;
    if (m_pDocument->IsFormStream(pRes->GetRefObjNum(), bForm) && !bForm)
      return;
  }
  CPDF_Object* pObj = FindResourceObj("XObject", name);
  CPDF_Stream* pXObject = pObj ? pObj->AsStream() : nullptr;
  if (!pXObject) {
    m_bResourceMissing = TRUE;
    return;
  }
  // Subtypes other than Image and Form draw nothing.
  CFX_ByteString type = pXObject->GetDict()->GetString("Subtype");
  if (type == "Image") {
    if (m_Options.m_bTextOnly)
      return;
    CPDF_ImageObject* pImageObj = AddImage(pXObject, nullptr, FALSE);
    m_LastImageName = name;
    m_pLastImage = pImageObj ? pImageObj->m_pImage : nullptr;
  } else if (type == "Form") {
    AddForm(pXObject);
  }
}

void CPDF_StreamContentParser::Handle_ShadeFill() {
  // sh paints its shading over the current clip, or over the content's bbox when there is no clip.
  // Every failure hands the pattern back through the page data's ReleasePattern.
  if (m_Options.m_bTextOnly)
    return;
  CPDF_Pattern* pPattern = FindPattern(GetString(0), TRUE);
  if (!pPattern)
    return;
  if (pPattern->m_PatternType != PATTERN_SHADING) {
    m_pDocument->GetPageData()->ReleasePattern(pPattern->m_pPatternObj);
    return;
  }
  CPDF_ShadingPattern* pShading = static_cast<CPDF_ShadingPattern*>(pPattern);
  if (!pShading->m_bShadingObj || !pShading->Load()) {
    m_pDocument->GetPageData()->ReleasePattern(pShading->m_bShadingObj ? pShading->m_pShadingObj
                                                                       : pShading->m_pPatternObj);
    return;
  }
  CPDF_ShadingObject* pObj = new CPDF_ShadingObject;
  if (!pObj) {
    m_pDocument->GetPageData()->ReleasePattern(pShading->m_pShadingObj);
    return;
  }
  pObj->m_pShading = pShading;
  SetGraphicStates(pObj, FALSE, FALSE, FALSE);
  pObj->m_Matrix = m_pCurStates->m_CTM;
  pObj->m_Matrix.Concat(m_mtContentToUser);
  CFX_FloatRect bbox = pObj->m_ClipPath.NotNull() ? pObj->m_ClipPath.GetClipBox() : m_BBox;
  // Shading types above 3 are the PDF mesh types; their extent, computed from the stream through
  // the object matrix, further limits the box.
  if (pShading->m_ShadingType > 3) {
    CPDF_Stream* pStream = pShading->m_pShadingObj ? pShading->m_pShadingObj->AsStream() : nullptr;
    CFX_FloatRect mesh = GetShadingBBox(pStream, pShading->m_ShadingType, &pObj->m_Matrix, pShading->m_pFunctions,
                                        pShading->m_nFuncs, pShading->m_pCS);
    bbox.Intersect(mesh);
  }
  pObj->m_Left = bbox.left;
  pObj->m_Right = bbox.right;
  pObj->m_Top = bbox.top;
  pObj->m_Bottom = bbox.bottom;
  if (!m_pObjectHolder->AppendObject(pObj))
    delete pObj;
}

// ---------------------------------------------------------------------------------------------
// Graphics state

void CPDF_StreamContentParser::Handle_ConcatMatrix() {
  // cm a b c d e f: the new matrix goes before the current CTM, both in floats and in doubles from
  // the written operands; the text state's matrix is then recomputed.
  CFX_Matrix new_matrix(GetNumber(5), GetNumber(4), GetNumber(3), GetNumber(2), GetNumber(1), GetNumber(0));
  new_matrix.Concat(m_pCurStates->m_CTM);
  m_pCurStates->m_CTM = new_matrix;
  double cm[6] = {GetNumberD(5), GetNumberD(4), GetNumberD(3), GetNumberD(2), GetNumberD(1), GetNumberD(0)};
  CPDF_ParserState::ConcatD(m_pCurStates->m_CTMD, cm);
  OnChangeTextMatrix();
}

void CPDF_StreamContentParser::Handle_SetDash() {
  if (m_Options.m_bTextOnly)
    return;
  // d array phase: operand 1 must be an array, otherwise nothing changes.
  CPDF_Object* pArray = GetObject(1);
  if (!pArray || !pArray->AsArray())
    return;
  m_pCurStates->SetLineDash(pArray->AsArray(), GetNumber(0), 1.0f);
}

void CPDF_StreamContentParser::Handle_SetExtendGraphState() {
  CFX_ByteString name = GetString(0);
  CPDF_Object* pObj = FindResourceObj("ExtGState", name);
  CPDF_Dictionary* pGS = pObj ? pObj->AsDictionary() : nullptr;
  // A name not found under ExtGState, or not a dictionary, flags the resource as missing and
  // changes nothing.
  if (!pGS) {
    m_bResourceMissing = TRUE;
    return;
  }
  m_pCurStates->ProcessExtGS(pGS, this);
}

void CPDF_StreamContentParser::Handle_SetFlat() {
  if (CPDF_ExtStateData* pData = m_pCurStates->m_GeneralState.GetPrivateCopy())
    pData->m_Flatness = GetNumber(0);
}

void CPDF_StreamContentParser::Handle_SetLineJoin() {
  if (CFX_StrokeState* pGraph = m_pCurStates->m_GraphState.GetPrivateCopy())
    pGraph->m_LineJoin = GetInteger(0);
}

void CPDF_StreamContentParser::Handle_SetLineCap() {
  if (CFX_StrokeState* pGraph = m_pCurStates->m_GraphState.GetPrivateCopy())
    pGraph->m_LineCap = GetInteger(0);
}

void CPDF_StreamContentParser::Handle_SetMiterLimit() {
  if (CFX_StrokeState* pGraph = m_pCurStates->m_GraphState.GetPrivateCopy())
    pGraph->m_MiterLimit = GetNumber(0);
}

void CPDF_StreamContentParser::Handle_SetLineWidth() {
  if (CFX_StrokeState* pGraph = m_pCurStates->m_GraphState.GetPrivateCopy())
    pGraph->m_LineWidth = GetNumber(0);
}

void CPDF_StreamContentParser::Handle_SaveGraphState() {
  // Saves beyond the cap are ignored; their "Q" then restores an older state.
  if (m_StateStack.GetSize() >= kMaxStateStackDepth)
    return;
  CPDF_ParserState* pStates = new CPDF_ParserState;
  if (!pStates)
    return;
  // The saved copy is taken from the current state, which stays in use.
  pStates->Copy(*m_pCurStates);
  if (!m_StateStack.Add(pStates))
    delete pStates;
}

// Q with nothing saved does nothing. Otherwise the newest saved state is copied back, then freed.
void CPDF_StreamContentParser::Handle_RestoreGraphState() {
  int size = m_StateStack.GetSize();
  if (size == 0)
    return;
  CPDF_ParserState* pStates = static_cast<CPDF_ParserState*>(m_StateStack[size - 1]);
  m_pCurStates->Copy(*pStates);
  delete pStates;
  m_StateStack.RemoveAt(size - 1);
}

// d0 wx wy sets the glyph width and marks the glyph as colour-setting. d1 below takes the width
// and bounding box and clears that mark, as the PDF Type 3 rules for these two operators differ.
void CPDF_StreamContentParser::Handle_SetCharWidth() {
  m_Type3Data[0] = GetNumber(1);
  m_Type3Data[1] = GetNumber(0);
  m_bColored = TRUE;
}

void CPDF_StreamContentParser::Handle_SetCachedDevice() {
  // d1 wx wy llx lly urx ury, stored in written order.
  for (int i = 0; i < 6; i++)
    m_Type3Data[i] = GetNumber(static_cast<FX_DWORD>(5 - i));
  m_bColored = FALSE;
}

// ---------------------------------------------------------------------------------------------
// Colours

void CPDF_StreamContentParser::SetColorSpace(FX_BOOL bFill) {
  // cs and CS set the colour space only; an unknown name changes nothing.
  if (m_Options.m_bTextOnly)
    return;
  CPDF_ColorSpace* pCS = FindColorSpace(GetString(0));
  if (!pCS)
    return;
  if (CPDF_ColorStateData* pData = m_pCurStates->m_ColorState.GetPrivateCopy())
    (bFill ? pData->m_FillColor : pData->m_StrokeColor).SetColorSpace(pCS);
}

void CPDF_StreamContentParser::SetDeviceColor(int family, FX_DWORD nComps, FX_BOOL bFill) {
  // Gray takes whatever operand there is; RGB and CMYK insist on their count.
  if (family != PDFCS_DEVICEGRAY && m_ParamCount != nComps) {
    m_bAbort = TRUE;
    return;
  }
  FX_FLOAT values[4];
  for (FX_DWORD i = 0; i < nComps; i++)
    values[i] = GetNumber(nComps - 1 - i);
  CPDF_ColorSpace* pCS = CPDF_ColorSpace::GetStockCS(family);
  if (bFill)
    m_pCurStates->m_ColorState.SetFillColor(pCS, values, static_cast<int>(nComps));
  else
    m_pCurStates->m_ColorState.SetStrokeColor(pCS, values, static_cast<int>(nComps));
}

void CPDF_StreamContentParser::Handle_SetColorSpace_Fill() {
  SetColorSpace(TRUE);
}

void CPDF_StreamContentParser::Handle_SetColorSpace_Stroke() {
  SetColorSpace(FALSE);
}

void CPDF_StreamContentParser::Handle_SetGray_Fill() {
  SetDeviceColor(PDFCS_DEVICEGRAY, 1, TRUE);
}

void CPDF_StreamContentParser::Handle_SetGray_Stroke() {
  SetDeviceColor(PDFCS_DEVICEGRAY, 1, FALSE);
}

void CPDF_StreamContentParser::Handle_SetCMYKColor_Fill() {
  SetDeviceColor(PDFCS_DEVICECMYK, 4, TRUE);
}

void CPDF_StreamContentParser::Handle_SetCMYKColor_Stroke() {
  SetDeviceColor(PDFCS_DEVICECMYK, 4, FALSE);
}

void CPDF_StreamContentParser::Handle_SetRGBColor_Fill() {
  SetDeviceColor(PDFCS_DEVICERGB, 3, TRUE);
}

void CPDF_StreamContentParser::Handle_SetRGBColor_Stroke() {
  SetDeviceColor(PDFCS_DEVICERGB, 3, FALSE);
}

void CPDF_StreamContentParser::Handle_SetColor_Fill() {
  if (!m_Options.m_bTextOnly)
    SetColorValues(TRUE);
}

void CPDF_StreamContentParser::Handle_SetColor_Stroke() {
  if (!m_Options.m_bTextOnly)
    SetColorValues(FALSE);
}

void CPDF_StreamContentParser::Handle_SetColorPS_Fill() {
  if (!m_Options.m_bTextOnly)
    SetPatternColor(TRUE);
}

void CPDF_StreamContentParser::Handle_SetColorPS_Stroke() {
  if (!m_Options.m_bTextOnly)
    SetPatternColor(FALSE);
}

// ---------------------------------------------------------------------------------------------
// Text operators

void CPDF_StreamContentParser::Handle_BeginText() {
  // BT resets both the float and double text matrix to identity and starts a new chain there.
  m_pCurStates->m_TextMatrix.Set(1.0f, 0, 0, 1.0f, 0, 0);
  CPDF_ParserState::SetD(m_pCurStates->m_TextMatrixD, m_pCurStates->m_TextMatrix);
  OnChangeTextMatrix();
  StartTextChain();
}

// Clip texts gathered in this object join the clip only if the mode in force at ET clips (4 or
// more); otherwise they are freed. AppendTexts takes ownership in every case, so the list is only
// emptied here.
void CPDF_StreamContentParser::Handle_EndText() {
  int count = m_ClipTextList.GetSize();
  if (count == 0)
    return;
  if (m_pCurStates->m_TextState.GetTextMode() < 4) {
    for (int i = 0; i < count; i++)
      delete static_cast<CPDF_TextObject*>(m_ClipTextList[i]);
  } else {
    m_pCurStates->m_ClipPath.AppendTexts(reinterpret_cast<CPDF_TextObject**>(m_ClipTextList.GetData()), count);
  }
  m_ClipTextList.RemoveAll();
}

void CPDF_StreamContentParser::Handle_SetCharSpace() {
  // Tc and Tw keep the float in the text state and the written double in the parser state; AsHeld
  // chooses between them when glyphs advance.
  if (CPDF_TextStateData* pData = m_pCurStates->m_TextState.GetPrivateCopy())
    pData->m_CharSpace = GetNumber(0);
  m_pCurStates->m_CharSpaceD = GetNumberD(0);
}

void CPDF_StreamContentParser::Handle_SetWordSpace() {
  if (CPDF_TextStateData* pData = m_pCurStates->m_TextState.GetPrivateCopy())
    pData->m_WordSpace = GetNumber(0);
  m_pCurStates->m_WordSpaceD = GetNumberD(0);
}

void CPDF_StreamContentParser::Handle_MoveTextPoint() {
  MoveLine(GetNumberD(1), GetNumberD(0));
}

void CPDF_StreamContentParser::Handle_MoveTextPoint_SetLeading() {
  // TD tx ty moves as Td does, then sets the leading to -ty.
  Handle_MoveTextPoint();
  m_pCurStates->m_TextLeading = -GetNumberD(0);
}

void CPDF_StreamContentParser::Handle_SetTextLeading() {
  m_pCurStates->m_TextLeading = GetNumberD(0);
}

void CPDF_StreamContentParser::Handle_MoveToNextLine() {
  // As a move by the leading: subtracting it and adding its negation give the same bits.
  MoveLine(0, -m_pCurStates->m_TextLeading);
}

void CPDF_StreamContentParser::Handle_SetFont() {
  // Tf name size: the size is set even when the font is not found, in which case FindFont supplies
  // a stock font.
  FX_FLOAT fs = GetNumber(0);
  if (CPDF_TextStateData* pData = m_pCurStates->m_TextState.GetPrivateCopy())
    pData->m_FontSize = fs;
  m_pCurStates->m_FontSizeD = GetNumberD(0);
  CPDF_Font* pFont = FindFont(GetString(1));
  if (pFont)
    m_pCurStates->m_TextState.SetFont(pFont);
}

void CPDF_StreamContentParser::Handle_SetTextMatrix() {
  // Tm sets both text matrices from the operands as written and starts a new chain there, with the
  // line start back at the origin.
  m_pCurStates->m_TextMatrix.Set(GetNumber(5), GetNumber(4), GetNumber(3), GetNumber(2), GetNumber(1), GetNumber(0));
  double* d = m_pCurStates->m_TextMatrixD;
  for (int i = 0; i < 6; ++i)
    d[i] = GetNumberD(static_cast<FX_DWORD>(5 - i));
  OnChangeTextMatrix();
  StartTextChain();
}

void CPDF_StreamContentParser::Handle_SetTextRenderMode() {
  int mode = GetInteger(0);
  // Modes outside 0 to 7 are ignored.
  if (mode < 0 || mode > 7)
    return;
  if (CPDF_TextStateData* pData = m_pCurStates->m_TextState.GetPrivateCopy())
    pData->m_TextMode = mode;
}

void CPDF_StreamContentParser::Handle_SetTextRise() {
  m_pCurStates->m_TextRise = GetNumberD(0);
}

void CPDF_StreamContentParser::Handle_SetHorzScale() {
  // Tz takes a percentage, so 50 gives 0.5; any other operand count leaves the scale unchanged.
  if (m_ParamCount != 1)
    return;
  m_pCurStates->m_TextHorzScale = GetNumberD(0) / 100;
  OnChangeTextMatrix();
}

void CPDF_StreamContentParser::Handle_ShowText() {
  CFX_ByteString str = GetString(0);
  // An empty string adds no object.
  if (str.IsEmpty())
    return;
  AddTextObject(&str, 0, nullptr, 1);
}

// TJ array: strings become segments, and numbers become the kerning after them. For [(A) -120 (B)
// 30], the segments are A and B with kerning -120 and 30. Numbers before the first string add up
// into the initial kerning. An array with no strings just shifts the point by each number in turn.
void CPDF_StreamContentParser::Handle_ShowText_Positioning() {
  CPDF_Object* pObj = GetObject(0);
  CPDF_Array* pArray = pObj ? pObj->AsArray() : nullptr;
  if (!pArray)
    return;
  int n = pArray->GetCount();
  int nsegs = 0;
  for (int i = 0; i < n; i++) {
    CPDF_Object* pElement = pArray->GetElementValue(i);
    if (pElement && pElement->IsString())
      nsegs++;
  }
  if (nsegs == 0) {
    CPDF_Font* pFont = m_pCurStates->m_TextState.GetFont();
    FX_BOOL bVert = pFont && pFont->GetFontType() == PDFFONT_CIDFONT && static_cast<CPDF_CIDFont*>(pFont)->IsVertWriting();
    for (int i = 0; i < n; i++)
      ShiftTextByKerning(AsWritten(pArray->GetNumberAt(i)), bVert);
    return;
  }
  // nsegs also counts empty strings, so the arrays can be larger than the segments filled; only
  // iSegment of them are passed on.
  CFX_ByteString* pStrs = static_cast<CFX_ByteString*>(FX_AllocArray(nsegs, sizeof(CFX_ByteString)));
  FX_FLOAT* pKerning = FX_AllocN<FX_FLOAT>(nsegs);
  if (!pStrs || !pKerning) {
    FX_Free(pStrs);
    FX_Free(pKerning);
    return;
  }
  for (int i = 0; i < nsegs; i++)
    new (&pStrs[i]) CFX_ByteString;
  int iSegment = 0;
  FX_FLOAT fInitKerning = 0;
  for (int i = 0; i < n; i++) {
    CPDF_Object* pElement = pArray->GetElementValue(i);
    if (!pElement)
      continue;
    if (pElement->IsString()) {
      CFX_ByteString str = pElement->GetString();
      if (str.IsEmpty())
        continue;
      pStrs[iSegment] = str;
      pKerning[iSegment++] = 0;
    } else {
      FX_FLOAT num = pElement->GetNumber();
      if (iSegment == 0)
        fInitKerning += num;
      else
        pKerning[iSegment - 1] += num;
    }
  }
  AddTextObject(pStrs, fInitKerning, pKerning, iSegment);
  for (int i = 0; i < nsegs; i++)
    pStrs[i].~CFX_ByteString();
  FX_Free(pStrs);
  FX_Free(pKerning);
}

void CPDF_StreamContentParser::Handle_NextLineShowText() {
  // ' string: move to the next line, then show the string.
  Handle_MoveToNextLine();
  Handle_ShowText();
}

void CPDF_StreamContentParser::Handle_NextLineShowText_Space() {
  // " aw ac string: aw is operand 2 and ac operand 1; both spacings are set before the line move
  // and the text.
  if (CPDF_TextStateData* pData = m_pCurStates->m_TextState.GetPrivateCopy()) {
    pData->m_WordSpace = GetNumber(2);
    pData->m_CharSpace = GetNumber(1);
  }
  m_pCurStates->m_WordSpaceD = GetNumberD(2);
  m_pCurStates->m_CharSpaceD = GetNumberD(1);
  Handle_NextLineShowText();
}
