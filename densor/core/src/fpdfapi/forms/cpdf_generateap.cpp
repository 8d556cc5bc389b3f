// Normal appearances of text-field, combo-box and list-box widgets.
#include "fpdfapi/forms/cpdf_generateap.h"

#include "fpdfapi/fonts/cpdf_font.h"
#include "fpdfapi/forms/cpdf_formfont.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_simple_parser.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fpdfapi/parser/fpdf_parser_decode.h"
#include "fpdfapi/parser/fpdf_serial.h"

namespace {

// Tolerance for treating a font size as zero, meaning automatic, and for the list-box and arrow
// size checks.
constexpr FX_FLOAT kEpsilon = 0.0001f;
// Field attributes are inherited through at most this many "Parent" levels.
constexpr int kMaxFieldDepth = 32;
// Width of a combo box's drop-down button.
constexpr FX_FLOAT kComboButtonWidth = 13;

#define FIELDFLAG_MULTILINE 0x1000
#define FIELDFLAG_PASSWORD 0x2000
#define FIELDFLAG_PUSHBUTTON 0x10000
#define FIELDFLAG_COMBO 0x20000
#define FIELDFLAG_COMB 0x1000000

bool IsFloatZero(FX_FLOAT f) {
  return f < kEpsilon && f > -kEpsilon;
}

// Returns 0 when neither the field nor any ancestor has the key, so missing flags read as all
// clear.
int GetFieldInteger(const CPDF_Dictionary* pField, const CFX_ByteStringView& key) {
  CPDF_Object* pObj = CPDF_GetFieldAttr(pField, key);
  return pObj ? pObj->GetInteger() : 0;
}

CFX_WideString GetFieldText(const CPDF_Dictionary* pField, const CFX_ByteStringView& key) {
  CPDF_Object* pObj = CPDF_GetFieldAttr(pField, key);
  return pObj ? pObj->GetUnicodeText() : CFX_WideString();
}

// "x y w h" of a rectangle, then the operator text.
void AppendRect(CFX_ByteTextBuffer& buf, FX_FLOAT x, FX_FLOAT y, FX_FLOAT w, FX_FLOAT h, const FX_CHAR* op) {
  buf << x << " " << y << " " << w << " " << h << op;
}

void AppendRect(CFX_ByteTextBuffer& buf, const CFX_FloatRect& rc, const FX_CHAR* op) {
  AppendRect(buf, rc.left, rc.bottom, rc.Width(), rc.Height(), op);
}

// A path: its first point then " m\n", each further point then " l\n", the last point then the
// closing text.
void AppendPath(CFX_ByteTextBuffer& buf, const FX_FLOAT (*points)[2], int count, const FX_CHAR* close) {
  // With one point only " m\n" is written; with four points and close " l f\n", the fourth point
  // ends in " l f\n" instead of " l\n".
  for (int i = 0; i < count; i++) {
    buf << points[i][0] << " " << points[i][1];
    buf << (i == 0 ? " m\n" : i == count - 1 ? close : " l\n");
  }
}

CFX_ByteString BufferText(const CFX_ByteTextBuffer& buf) {
  return CFX_ByteString(buf.GetByteString());
}

// The text of one layout: the field's value laid out in a rectangle with the field's font map.
struct FieldLayout {
  FX_FLOAT fFontSize;       // 0: automatic
  int nAlignment;
  FX_BOOL bMultiLine;
  // Character drawn in place of every character of the value; 0 shows the text itself.
  FX_WORD wPassword;
  // Number of equal cells for a comb field; 0 leaves cells unset.
  int nCombCells;
  // Maximum number of characters; 0 leaves the limit unset.
  int nLimit;
};

// Applies the settings, then Initialize, SetText and RearrangeAll; every body builder relies on
// this order before reading GetContentRect or GetIterator.
void LayOut(CPDF_VariableText& vt, CPDF_FieldTextProvider* pProvider, const CFX_FloatRect& rect,
            const FieldLayout& layout, const CFX_WideString& text) {
  vt.SetProvider(pProvider);
  vt.SetLayoutRect(rect);
  vt.SetAlignment(layout.nAlignment);
  if (IsFloatZero(layout.fFontSize))
    vt.SetAutoFontSize(TRUE);
  else
    vt.SetFontSize(layout.fFontSize);
  // Multi-line always brings word wrap; single-line text is never wrapped here.
  if (layout.bMultiLine) {
    vt.SetMultiLine(TRUE);
    vt.SetWordWrap(TRUE);
  }
  if (layout.wPassword)
    vt.SetPasswordChar(layout.wPassword);
  if (layout.nCombCells)
    vt.SetCombCells(layout.nCombCells);
  if (layout.nLimit)
    vt.SetLimitChar(layout.nLimit);
  vt.Initialize();
  vt.SetText(text.c_str());
  vt.RearrangeAll();
}

// Adds the font under the key unless the dictionary has it: a reference to an indirect font
// dictionary, a copy of a direct one.
void AddFontResource(CPDF_Dictionary* pFonts, const CFX_ByteString& key, CPDF_Dictionary* pFontDict,
                     CPDF_Document* pDocument) {
  // Existing keys are never replaced, so a font the resources already name keeps its entry; a font
  // dictionary with an object number is shared by reference rather than copied.
  if (!pFonts || !pFontDict || key.IsEmpty() || pFonts->KeyExist(key.AsView()))
    return;
  if (pFontDict->GetObjNum())
    pFonts->SetAtReference(key.AsView(), pDocument, pFontDict->GetObjNum());
  else if (CPDF_Object* pCopy = pFontDict->Clone())
    pFonts->SetAt(key.AsView(), pCopy);
}

// "Matrix", "BBox" and the resources of the appearance stream's dictionary.
FX_BOOL SetStreamResources(CPDF_Document* pDocument, CPDF_Dictionary* pFormDict, CPDF_Dictionary* pStreamDict,
                           const CFX_Matrix& matrix, const CFX_FloatRect& bbox, const CFX_ByteString& fontKey,
                           CPDF_Dictionary* pFontDict) {
  pStreamDict->SetAtMatrix("Matrix", matrix);
  pStreamDict->SetAtRect("BBox", bbox);
  // With existing resources only the font entry is added. Without any, the form's "DR" is copied
  // whole, and that copy is then the resources the font map adds to.
  CPDF_Dictionary* pResources = pStreamDict->GetDict("Resources");
  if (pResources) {
    CPDF_Dictionary* pFonts = pResources->GetDict("Font");
    if (!pFonts) {
      pFonts = new CPDF_Dictionary;
      if (!pFonts)
        return FALSE;
      pResources->SetAt("Font", pFonts);
    }
    AddFontResource(pFonts, fontKey, pFontDict, pDocument);
  } else if (CPDF_Dictionary* pDR = pFormDict->GetDict("DR")) {
    if (CPDF_Object* pCopy = pDR->Clone())
      pStreamDict->SetAt("Resources", pCopy);
  }
  return TRUE;
}

// Builds a text field's content from its inherited value, quadding, flags and MaxLen: a comb field
// splits the body into MaxLen cells, otherwise MaxLen caps the character count, and a password
// field draws '*' for each character.
CFX_ByteString TextFieldBody(const CPDF_Dictionary* pAnnotDict, CPDF_FieldFontMap& map, const CFX_FloatRect& rcBody,
                             FX_FLOAT fFontSize, const CPDF_FieldColor& crText) {
  CFX_WideString value = GetFieldText(pAnnotDict, "V");
  int nAlign = GetFieldInteger(pAnnotDict, "Q");
  int nFlags = GetFieldInteger(pAnnotDict, "Ff");
  int nMaxLen = GetFieldInteger(pAnnotDict, "MaxLen");
  FieldLayout layout = {fFontSize, nAlign, (nFlags & FIELDFLAG_MULTILINE) != 0,
                        static_cast<FX_WORD>((nFlags & FIELDFLAG_PASSWORD) ? '*' : 0), 0, 0};
  FX_BOOL bComb = (nFlags & FIELDFLAG_COMB) != 0;
  if (bComb)
    layout.nCombCells = nMaxLen;
  else
    layout.nLimit = nMaxLen;
  CPDF_FieldTextProvider provider(&map);
  CPDF_VariableText vt;
  LayOut(vt, &provider, rcBody, layout, value);
  CFX_FloatRect rcContent = vt.GetContentRect();
  // Single-line text is centred vertically by half the height difference: content 12 high in a
  // body 20 high gives an offset of -4. Multi-line text keeps its laid-out position.
  FX_FLOAT fOffsetY = layout.bMultiLine ? 0 : (rcContent.Height() - rcBody.Height()) / 2;
  // Comb text is not continuous, so each character is written with its own move and lands in its
  // own cell.
  CFX_ByteString text = CPDF_BuildTextStream(&map, vt.GetIterator(), 0, fOffsetY, !bComb, layout.wPassword);
  CFX_ByteTextBuffer buf;
  if (!text.IsEmpty()) {
    buf << "/Tx BMC\n" << "q\n";
    // A clip to the body is emitted only when the laid-out text overflows it.
    if (rcContent.Width() > rcBody.Width() || rcContent.Height() > rcBody.Height())
      AppendRect(buf, rcBody, " re\nW\nn\n");
    buf << "BT\n" << CPDF_BuildColorOperator(crText, TRUE) << text << "ET\n" << "Q\nEMC\n";
  }
  // An empty value yields an empty string rather than an empty marked-content block.
  return BufferText(buf);
}

// Draws the value clipped to the edit part, then on the right a filled button with a beveled
// border 2 wide and a down arrow.
CFX_ByteString ComboBoxBody(const CPDF_Dictionary* pAnnotDict, CPDF_FieldFontMap& map, const CFX_FloatRect& rcBody,
                            FX_FLOAT fFontSize, const CPDF_FieldColor& crText) {
  CFX_WideString value = GetFieldText(pAnnotDict, "V");
  CFX_FloatRect rcButton = rcBody;
  // The button takes the rightmost kComboButtonWidth units: a body from 1 to 99 gives a button
  // from 86 to 99 and an edit part from 1 to 86. Normalize swaps edges that end up reversed, as
  // for the edit part of a body narrower than the button.
  rcButton.left = rcButton.right - kComboButtonWidth;
  rcButton.Normalize();
  CFX_FloatRect rcEdit = rcBody;
  rcEdit.right = rcButton.left;
  rcEdit.Normalize();
  FieldLayout layout = {fFontSize, 0, FALSE, 0, 0, 0};
  CPDF_FieldTextProvider provider(&map);
  CPDF_VariableText vt;
  LayOut(vt, &provider, rcEdit, layout, value);
  CFX_FloatRect rcContent = vt.GetContentRect();
  FX_FLOAT fOffsetY = (rcContent.Height() - rcEdit.Height()) / 2;
  CFX_ByteString text = CPDF_BuildTextStream(&map, vt.GetIterator(), 0, fOffsetY, TRUE, 0);
  CFX_ByteTextBuffer buf;
  if (!text.IsEmpty()) {
    buf << "/Tx BMC\n" << "q\n";
    AppendRect(buf, rcEdit, " re\nW\nn\n");
    buf << "BT\n" << CPDF_BuildColorOperator(crText, TRUE) << text << "ET\n" << "Q\nEMC\n";
  }
  CFX_ByteString button =
      CPDF_BuildColorOperator(CPDF_FieldColor(PDFFIELDCOLOR_RGB, 220.0f / 255, 220.0f / 255, 220.0f / 255), TRUE);
  // The button is drawn only when it has positive width and height.
  if (!button.IsEmpty() && rcButton.left < rcButton.right && rcButton.bottom < rcButton.top) {
    buf << "q\n" << button;
    AppendRect(buf, rcButton, " re f\n");
    buf << "Q\n";
    CPDF_BorderDash dash;
    CFX_ByteString border = CPDF_BuildBorderStream(
        rcButton, 2, CPDF_FieldColor(PDFFIELDCOLOR_GRAY, 0), CPDF_FieldColor(PDFFIELDCOLOR_GRAY, 1),
        CPDF_FieldColor(PDFFIELDCOLOR_GRAY, 0.5f), PDFBORDER_BEVELED, dash);
    if (!border.IsEmpty())
      buf << "q\n" << border << "Q\n";
    // The arrow is a triangle 6 wide and 3 high, centred on the button and closed at its first
    // point; it is drawn only when the button exceeds 6 in both directions.
    if (rcButton.Width() > 6 + kEpsilon && rcButton.Height() > 6 + kEpsilon) {
      FX_FLOAT cx = (rcButton.left + rcButton.right) / 2;
      FX_FLOAT cy = (rcButton.bottom + rcButton.top) / 2;
      const FX_FLOAT arrow[][2] = {{cx - 3, cy + 1.5f}, {cx + 3, cy + 1.5f}, {cx, cy - 1.5f}, {cx - 3, cy + 1.5f}};
      buf << "q\n" << " 0 g\n";
      AppendPath(buf, arrow, 4, " l f\n");
      buf << "Q\n";
    }
  }
  return BufferText(buf);
}

// Lists the options from the inherited "Opt", starting at the top index "TI", each on its own line
// from the top of the body down. Options whose index appears in "I" get a filled highlight and
// text at gray level 1.
CFX_ByteString ListBoxBody(const CPDF_Dictionary* pAnnotDict, CPDF_FieldFontMap& map, const CFX_FloatRect& rcBody,
                           FX_FLOAT fFontSize, const CPDF_FieldColor& crText) {
  CPDF_Object* pOptObj = CPDF_GetFieldAttr(pAnnotDict, "Opt");
  CPDF_Array* pOpts = pOptObj ? pOptObj->AsArray() : nullptr;
  CPDF_Object* pSelObj = CPDF_GetFieldAttr(pAnnotDict, "I");
  CPDF_Array* pSels = pSelObj ? pSelObj->AsArray() : nullptr;
  int nTop = GetFieldInteger(pAnnotDict, "TI");
  // A top index before the first option starts at the first: no option lies before it.
  if (nTop < 0)
    nTop = 0;
  CFX_ByteTextBuffer body;
  if (pOpts) {
    FX_FLOAT fy = rcBody.top;
    CPDF_FieldTextProvider provider(&map);
    // The loop ends at the last option or once the next line would start below the body, allowing
    // kEpsilon of slack.
    for (int i = nTop; i < pOpts->GetCount(); i++) {
      if (fy < rcBody.bottom - kEpsilon)
        break;
      CFX_WideString item;
      CPDF_Object* pOpt = pOpts->GetElementValue(i);
      // An option is either a string or a pair whose second element is the displayed text;
      // anything else shows as empty.
      if (pOpt && pOpt->IsString())
        item = pOpt->GetUnicodeText();
      else if (pOpt && pOpt->IsArray())
        item = pOpt->AsArray()->GetElementValue(1) ? pOpt->AsArray()->GetElementValue(1)->GetUnicodeText()
                                                    : CFX_WideString();
      FX_BOOL bSelected = FALSE;
      for (int s = 0; pSels && s < pSels->GetCount(); s++) {
        CPDF_Object* pSel = pSels->GetElementValue(s);
        // Indexes in "I" count from the first option, not from the top index, so they are compared
        // with i.
        if (pSel && pSel->IsNumber() && pSel->GetInteger() == i)
          bSelected = TRUE;
      }
      // List items get no automatic size; a DA size of 0 becomes 12.
      FieldLayout layout = {IsFloatZero(fFontSize) ? 12.0f : fFontSize, 0, FALSE, 0, 0, 0};
      CPDF_VariableText vt;
      // Each item is laid out in a zero-height rectangle as wide as the body. Its content height
      // sets how far the next item moves down, and its text is placed at fy.
      LayOut(vt, &provider, CFX_FloatRect(rcBody.left, 0, rcBody.right, 0), layout, item);
      FX_FLOAT fItemHeight = vt.GetContentRect().Height();
      CFX_ByteString text = CPDF_BuildTextStream(&map, vt.GetIterator(), 0, fy, TRUE, 0);
      if (bSelected) {
        body << "q\n"
             << CPDF_BuildColorOperator(CPDF_FieldColor(PDFFIELDCOLOR_RGB, 0, 51.0f / 255, 113.0f / 255), TRUE);
        AppendRect(body, rcBody.left, fy - fItemHeight, rcBody.Width(), fItemHeight, " re f\n");
        body << "Q\n"
             << "BT\n" << CPDF_BuildColorOperator(CPDF_FieldColor(PDFFIELDCOLOR_GRAY, 1), TRUE) << text << "ET\n";
      } else {
        body << "BT\n" << CPDF_BuildColorOperator(crText, TRUE) << text << "ET\n";
      }
      fy -= fItemHeight;
    }
  }
  CFX_ByteTextBuffer buf;
  // The clip and marked-content block are emitted only when at least one option produced output.
  if (body.GetSize() > 0) {
    buf << "/Tx BMC\n" << "q\n";
    AppendRect(buf, rcBody, " re\nW\nn\n");
    buf << body << "Q\nEMC\n";
  }
  return BufferText(buf);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Font map and provider

CPDF_FieldFontMap::CPDF_FieldFontMap(CPDF_Document* pDocument, CPDF_Dictionary* pResources, CPDF_Font* pDefFont,
                                     const CFX_ByteString& defAlias)
    : m_pDocument(pDocument),
      m_pResources(pResources),
      m_pDefFont(pDefFont),
      m_DefAlias(defAlias),
      m_pSysFont(nullptr),
      m_bSysFontTried(FALSE) {}

CPDF_FieldFontMap::~CPDF_FieldFontMap() = default;

// Index 0 is the DA font and index 1 the system font, built on first request; any other index has
// no font.
CPDF_Font* CPDF_FieldFontMap::GetFont(int nIndex) {
  if (nIndex == 0)
    return m_pDefFont;
  if (nIndex == 1) {
    if (!m_pSysFont)
      MakeSystemFont();
    return m_pSysFont;
  }
  return nullptr;
}

CFX_ByteString CPDF_FieldFontMap::GetFontAlias(int nIndex) {
  if (nIndex == 0)
    return m_DefAlias;
  if (nIndex == 1) {
    if (!m_pSysFont)
      MakeSystemFont();
    return m_SysAlias;
  }
  return CFX_ByteString();
}

// Runs at most once per map: m_bSysFontTried keeps a failed attempt from being repeated on every
// GetFont. A font that is found is also registered under its alias in the stream's font resources,
// so the content that selects it can resolve it.
void CPDF_FieldFontMap::MakeSystemFont() {
  if (m_bSysFontTried || !m_pDocument || !m_pResources || !m_pDocument->GetRoot())
    return;
  m_bSysFontTried = TRUE;
  CPDF_Dictionary* pFormDict = m_pDocument->GetRoot()->GetDict("AcroForm");
  m_pSysFont = CPDF_AddSystemFormFont(pFormDict, m_pDocument, m_SysAlias);
  if (m_pSysFont)
    AddFontResource(m_pResources->GetDict("Font"), m_SysAlias, m_pSysFont->GetFontDict(), m_pDocument);
}

CPDF_FieldTextProvider::~CPDF_FieldTextProvider() = default;

// Widths come from the font's own code for the character; a character the font cannot encode
// counts as zero width.
int CPDF_FieldTextProvider::GetCharWidth(int nFontIndex, FX_WCHAR word, int) {
  CPDF_Font* pFont = m_pFontMap->GetFont(nFontIndex);
  if (!pFont)
    return 0;
  FX_DWORD code = pFont->CharCodeFromUnicode(word);
  return code != static_cast<FX_DWORD>(-1) ? pFont->GetCharWidth(code) : 0;
}

int CPDF_FieldTextProvider::GetTypeAscent(int nFontIndex) {
  CPDF_Font* pFont = m_pFontMap->GetFont(nFontIndex);
  return pFont ? pFont->GetAscent() : 0;
}

int CPDF_FieldTextProvider::GetTypeDescent(int nFontIndex) {
  CPDF_Font* pFont = m_pFontMap->GetFont(nFontIndex);
  return pFont ? pFont->GetDescent() : 0;
}

// Prefers the DA font and falls back to the system font, so the system font is built only when the
// DA font lacks a character; -1 means neither font can encode it.
int CPDF_FieldTextProvider::GetWordFontIndex(FX_WCHAR word, int, int) {
  for (int nIndex = 0; nIndex < 2; nIndex++) {
    CPDF_Font* pFont = m_pFontMap->GetFont(nIndex);
    if (pFont && pFont->CharCodeFromUnicode(word) != static_cast<FX_DWORD>(-1))
      return nIndex;
  }
  return -1;
}

// Only ASCII letters, hyphen and apostrophe count as Latin.
FX_BOOL CPDF_FieldTextProvider::IsLatinWord(FX_WCHAR word) {
  return (word >= 'a' && word <= 'z') || (word >= 'A' && word <= 'Z') || word == '-' || word == '\'';
}

int CPDF_FieldTextProvider::GetDefaultFontIndex() {
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Pieces

CPDF_Object* CPDF_GetFieldAttr(const CPDF_Dictionary* pFieldDict, const CFX_ByteStringView& key, int depth) {
  // Looks in the dictionary and then up its "Parent" chain. The depth bound ends the search after
  // kMaxFieldDepth levels, so even a chain that loops back on itself returns.
  if (depth > kMaxFieldDepth || !pFieldDict)
    return nullptr;
  if (pFieldDict->KeyExist(key))
    return pFieldDict->GetElementValue(key);
  CPDF_Dictionary* pParent = pFieldDict->GetDict("Parent");
  return pParent ? CPDF_GetFieldAttr(pParent, key, depth + 1) : nullptr;
}

// Writes the operands, then the fill or stroke operator for the colour's kind: gray 0.5 filled
// gives "0.5 g". Any other kind gives an empty string, which callers take as no colour.
CFX_ByteString CPDF_BuildColorOperator(const CPDF_FieldColor& color, FX_BOOL bFill) {
  CFX_ByteTextBuffer buf;
  switch (color.nKind) {
    case PDFFIELDCOLOR_GRAY:
      buf << color.fColor1 << " " << (bFill ? "g" : "G") << "\n";
      break;
    case PDFFIELDCOLOR_RGB:
      buf << color.fColor1 << " " << color.fColor2 << " " << color.fColor3 << (bFill ? " rg" : " RG") << "\n";
      break;
    case PDFFIELDCOLOR_CMYK:
      buf << color.fColor1 << " " << color.fColor2 << " " << color.fColor3 << " " << color.fColor4
          << (bFill ? " k" : " K") << "\n";
      break;
    default:
      break;
  }
  return BufferText(buf);
}

// Returns nothing for a width that is not positive. Half the width, h, insets strokes so that they
// stay inside the rectangle.
CFX_ByteString CPDF_BuildBorderStream(const CFX_FloatRect& rect, FX_FLOAT fWidth, const CPDF_FieldColor& color,
                                      const CPDF_FieldColor& crLeftTop, const CPDF_FieldColor& crRightBottom,
                                      int nStyle, const CPDF_BorderDash& dash) {
  CFX_ByteTextBuffer buf;
  if (!(fWidth > 0))
    return CFX_ByteString();
  const FX_FLOAT w = fWidth;
  const FX_FLOAT h = fWidth / 2;
  const FX_FLOAT l = rect.left, r = rect.right, b = rect.bottom, t = rect.top;
  switch (nStyle) {
    case PDFBORDER_DASH: {
      CFX_ByteString colorText = CPDF_BuildColorOperator(color, FALSE);
      if (colorText.IsEmpty())
        break;
      buf << colorText << w << " w" << " [" << dash.nDash << " " << dash.nGap << "] " << dash.nPhase << " d\n";
      // The dashed outline runs along a rectangle inset by half the line width and closes back at
      // its first corner.
      const FX_FLOAT path[][2] = {{l + h, b + h}, {l + h, t - h}, {r - h, t - h}, {r - h, b + h}, {l + h, b + h}};
      AppendPath(buf, path, 5, " l S\n");
      break;
    }
    case PDFBORDER_BEVELED:
    case PDFBORDER_INSET: {
      CFX_ByteString colorText = CPDF_BuildColorOperator(crLeftTop, TRUE);
      if (!colorText.IsEmpty()) {
        buf << colorText;
        // For a 20 by 10 rectangle at the origin with width 2 (h is 1), the left-top band runs
        // (1,1), (1,9), (19,9), (18,8), (2,8), (2,2): an L-shaped strip between the edges inset by
        // h and by 2h. The right-bottom band mirrors it.
        const FX_FLOAT path[][2] = {{l + h, b + h},         {l + h, t - h},         {r - h, t - h},
                                    {r - 2 * h, t - 2 * h}, {l + 2 * h, t - 2 * h}, {l + 2 * h, b + 2 * h}};
        AppendPath(buf, path, 6, " l f\n");
      }
      colorText = CPDF_BuildColorOperator(crRightBottom, TRUE);
      if (!colorText.IsEmpty()) {
        buf << colorText;
        const FX_FLOAT path[][2] = {{r - h, t - h},         {r - h, b + h},         {l + h, b + h},
                                    {l + 2 * h, b + 2 * h}, {r - 2 * h, b + 2 * h}, {r - 2 * h, t - 2 * h}};
        AppendPath(buf, path, 6, " l f\n");
      }
      colorText = CPDF_BuildColorOperator(color, TRUE);
      if (!colorText.IsEmpty()) {
        // The frame is filled even-odd between the full rectangle and one inset by h, leaving the
        // inside unpainted.
        buf << colorText;
        AppendRect(buf, l, b, r - l, t - b, " re\n");
        AppendRect(buf, l + h, b + h, r - l - 2 * h, t - b - 2 * h, " re f*\n");
      }
      break;
    }
    case PDFBORDER_UNDERLINE: {
      CFX_ByteString colorText = CPDF_BuildColorOperator(color, FALSE);
      if (colorText.IsEmpty())
        break;
      buf << colorText << w << " w\n";
      // The underline is stroked half its width above the bottom, so the whole line stays inside.
      const FX_FLOAT path[][2] = {{l, b + h}, {r, b + h}};
      AppendPath(buf, path, 2, " l S\n");
      break;
    }
    default: {
      CFX_ByteString colorText = CPDF_BuildColorOperator(color, TRUE);
      if (colorText.IsEmpty())
        break;
      buf << colorText;
      // The even-odd fill between the rectangle and one inset by the full width draws a frame
      // fWidth thick.
      AppendRect(buf, l, b, r - l, t - b, " re\n");
      AppendRect(buf, l + w, b + w, r - l - 2 * w, t - b - 2 * w, " re\n");
      buf << "f*\n";
      break;
    }
  }
  return BufferText(buf);
}

CFX_ByteString CPDF_BuildFontSelect(CPDF_FieldFontMap* pFontMap, int nFontIndex, FX_FLOAT fFontSize) {
  CFX_ByteString alias = pFontMap->GetFontAlias(nFontIndex);
  // An empty alias or a size that is not positive, including NaN, gives no Tf at all.
  if (alias.IsEmpty() || !(fFontSize > 0))
    return CFX_ByteString();
  CFX_ByteTextBuffer buf;
  // Written as a name, so that a key with blanks or delimiters stays one name.
  buf << "/" << PDF_NameEncode(alias) << " " << fFontSize << " Tf\n";
  return BufferText(buf);
}

CFX_ByteString CPDF_EncodeFieldChar(CPDF_FieldFontMap* pFontMap, int nFontIndex, FX_WORD word, FX_WORD subWord) {
  // A password character replaces the real one and is written as that single byte, whatever the
  // font.
  if (subWord)
    return CFX_ByteString(static_cast<FX_CHAR>(subWord));
  CPDF_Font* pFont = pFontMap->GetFont(nFontIndex);
  if (!pFont)
    return CFX_ByteString();
  // For these two base fonts the low byte of the value is written directly, without mapping
  // through Unicode.
  if (pFont->GetBaseFont() == "Symbol" || pFont->GetBaseFont() == "ZapfDingbats")
    return CFX_ByteString(static_cast<FX_CHAR>(word & 0xFF));
  FX_DWORD code = pFont->CharCodeFromUnicode(static_cast<FX_WCHAR>(word));
  CFX_ByteString bytes;
  // A character the font cannot encode is dropped from the output.
  if (code != static_cast<FX_DWORD>(-1))
    pFont->AppendChar(bytes, code);
  return bytes;
}

CFX_ByteString CPDF_BuildShowText(const CFX_ByteString& bytes) {
  // Empty bytes produce no Tj at all.
  if (bytes.IsEmpty())
    return CFX_ByteString();
  return PDF_EncodeString(bytes) + " Tj\n";
}

// Turns the laid-out words into text-showing operators, with positions written as relative Td
// moves from the origin that BT sets. In continuous mode each line gets one move, and a run of
// characters in one font is collected into one string shown by a single Tj. Otherwise each
// character gets its own move, a font selection if the font changed, and its own Tj.
CFX_ByteString CPDF_BuildTextStream(CPDF_FieldFontMap* pFontMap, CPDF_TextIterator* pIterator, FX_FLOAT fOffsetX,
                                    FX_FLOAT fOffsetY, FX_BOOL bContinuous, FX_WORD subWord) {
  CFX_ByteTextBuffer edit, line;
  CFX_ByteString words;
  FX_FLOAT oldX = 0, oldY = 0;
  int nCurFontIndex = -1;
  CPDF_TextPlace oldplace;
  // Emits only the difference from the previous position: going from (10, 20) to (10, 8) writes "0
  // -12 Td", and a move to the same point writes nothing.
  auto moveTo = [&](CFX_ByteTextBuffer& buf, FX_FLOAT x, FX_FLOAT y) {
    if (x != oldX || y != oldY) {
      buf << x - oldX << " " << y - oldY << " Td\n";
      oldX = x;
      oldY = y;
    }
  };
  auto flushWords = [&]() {
    line << CPDF_BuildShowText(words);
    words.Empty();
  };
  pIterator->SetAtIndex(0);
  while (pIterator->NextWord()) {
    CPDF_TextPlace place = pIterator->GetAt();
    CPDF_TextWordRecord word;
    FX_BOOL bWord = pIterator->GetWord(word);
    if (bContinuous) {
      // On a new line, the pending words and the finished line are flushed before the move, so
      // each line's Td comes before its text.
      if (!place.IsSameLine(oldplace)) {
        flushWords();
        edit << line;
        line.Clear();
        if (bWord) {
          moveTo(line, word.ptWordX + fOffsetX, word.ptWordY + fOffsetY);
        } else {
          CPDF_TextLineRecord lineRecord;
          if (pIterator->GetLine(lineRecord))
            moveTo(line, lineRecord.ptLineX + fOffsetX, lineRecord.ptLineY + fOffsetY);
        }
      }
      if (bWord) {
        // A font change closes the current string first, because Tj shows it with the font in
        // effect.
        if (word.nFontIndex != nCurFontIndex) {
          flushWords();
          line << CPDF_BuildFontSelect(pFontMap, word.nFontIndex, word.fFontSize);
          nCurFontIndex = word.nFontIndex;
        }
        words += CPDF_EncodeFieldChar(pFontMap, nCurFontIndex, word.Word, subWord);
      }
      oldplace = place;
    } else if (bWord) {
      moveTo(edit, word.ptWordX + fOffsetX, word.ptWordY + fOffsetY);
      if (word.nFontIndex != nCurFontIndex) {
        edit << CPDF_BuildFontSelect(pFontMap, word.nFontIndex, word.fFontSize);
        nCurFontIndex = word.nFontIndex;
      }
      edit << CPDF_BuildShowText(CPDF_EncodeFieldChar(pFontMap, nCurFontIndex, word.Word, subWord));
    }
  }
  // Flushes whatever the last line collected.
  flushWords();
  edit << line;
  return BufferText(edit);
}

// Tries "g", "rg" and "k" in that order and uses the first that is found with enough operands,
// reading that many words after the match: "0 0 1 rg" gives RGB (0, 0, 1). With none found, the
// default colour is returned.
CPDF_FieldColor CPDF_ParseDAColor(const CFX_ByteString& da) {
  struct {
    const FX_CHAR* op;
    int nOperands;
    int nKind;
  } kinds[] = {{"g", 1, PDFFIELDCOLOR_GRAY}, {"rg", 3, PDFFIELDCOLOR_RGB}, {"k", 4, PDFFIELDCOLOR_CMYK}};
  for (const auto& kind : kinds) {
    CPDF_SimpleParser syntax(da.AsView());
    if (!syntax.FindTagParam(kind.op, kind.nOperands))
      continue;
    FX_FLOAT c[4] = {0, 0, 0, 0};
    for (int i = 0; i < kind.nOperands; i++)
      c[i] = FX_atof(syntax.GetWord());
    return CPDF_FieldColor(kind.nKind, c[0], c[1], c[2], c[3]);
  }
  return CPDF_FieldColor();
}

CPDF_FieldColor CPDF_ColorFromArray(const CPDF_Array* pArray) {
  if (!pArray)
    return CPDF_FieldColor();
  // The element count picks the kind: 1 is gray, 3 is RGB and 4 is CMYK; any other count gives the
  // default colour.
  switch (pArray->GetCount()) {
    case 1:
      return CPDF_FieldColor(PDFFIELDCOLOR_GRAY, pArray->GetNumberAt(0));
    case 3:
      return CPDF_FieldColor(PDFFIELDCOLOR_RGB, pArray->GetNumberAt(0), pArray->GetNumberAt(1), pArray->GetNumberAt(2));
    case 4:
      return CPDF_FieldColor(PDFFIELDCOLOR_CMYK, pArray->GetNumberAt(0), pArray->GetNumberAt(1), pArray->GetNumberAt(2),
                             pArray->GetNumberAt(3));
    default:
      return CPDF_FieldColor();
  }
}

// ---------------------------------------------------------------------------------------------
// Widgets

int CPDF_GenerateWidgetAP(CPDF_Document* pDocument, CPDF_Dictionary* pAnnotDict) {
  // Returns 1 only when a text or choice field's appearance was built; the combo flag in "Ff"
  // picks combo box over list box.
  if (!pAnnotDict || pAnnotDict->GetString("Subtype") != "Widget")
    return 0;
  CPDF_Object* pFieldType = CPDF_GetFieldAttr(pAnnotDict, "FT");
  CFX_ByteString fieldType = pFieldType ? pFieldType->GetString() : CFX_ByteString();
  int nFlags = GetFieldInteger(pAnnotDict, "Ff");
  if (fieldType == "Tx")
    return CPDF_GenerateFieldAP(pDocument, pAnnotDict, PDFFIELD_TEXT) ? 1 : 0;
  if (fieldType == "Ch") {
    int nKind = (nFlags & FIELDFLAG_COMBO) ? PDFFIELD_COMBOBOX : PDFFIELD_LISTBOX;
    return CPDF_GenerateFieldAP(pDocument, pAnnotDict, nKind) ? 1 : 0;
  }
  // A check box or radio button without its own "AS" takes the parent's, and the function still
  // returns 0.
  if (fieldType == "Btn" && !(nFlags & FIELDFLAG_PUSHBUTTON) && !pAnnotDict->KeyExist("AS")) {
    CPDF_Dictionary* pParent = pAnnotDict->GetDict("Parent");
    if (pParent && pParent->KeyExist("AS"))
      pAnnotDict->SetAtName("AS", pParent->GetString("AS"));
  }
  return 0;
}

// Builds the normal appearance in this order: the DA font and size, the font resource, rotation,
// background and border, then the field body, before it writes the stream and its resources.
FX_BOOL CPDF_GenerateFieldAP(CPDF_Document* pDocument, CPDF_Dictionary* pAnnotDict, int nFieldKind) {
  if (!pDocument || !pAnnotDict || !pDocument->GetRoot())
    return FALSE;
  CPDF_Dictionary* pFormDict = pDocument->GetRoot()->GetDict("AcroForm");
  if (!pFormDict)
    return FALSE;
  CPDF_Object* pDAObj = CPDF_GetFieldAttr(pAnnotDict, "DA");
  CFX_ByteString da = pDAObj ? pDAObj->GetString() : CFX_ByteString();
  // An empty or missing field DA falls back to the AcroForm's DA; with neither, nothing is built.
  if (da.IsEmpty())
    da = pFormDict->GetString("DA");
  if (da.IsEmpty())
    return FALSE;

  CPDF_SimpleParser syntax(da.AsView());
  // The font name and size are the two operands before "Tf"; a size of 0 selects automatic sizing
  // in the layout.
  if (!syntax.FindTagParam("Tf", 2))
    return FALSE;
  CFX_ByteString fontName = PDF_NameDecode(syntax.GetWord());
  if (fontName.IsEmpty())
    return FALSE;
  FX_FLOAT fFontSize = FX_atof(syntax.GetWord());
  CPDF_FieldColor crText = CPDF_ParseDAColor(da);
  // The name is used as a resource key, so a leading '/' is dropped.
  CFX_ByteString fontKey = fontName.GetAt(0) == '/' ? fontName.Mid(1) : fontName;

  FX_BOOL bFormResources = FALSE;
  CPDF_Dictionary* pDR = pAnnotDict->GetDict("DR");
  if (!pDR) {
    pDR = pFormDict->GetDict("DR");
    bFormResources = TRUE;
  }
  CPDF_Dictionary* pDRFonts = pDR ? pDR->GetDict("Font") : nullptr;
  if (!pDRFonts)
    return FALSE;
  CPDF_Dictionary* pFontDict = pDRFonts->GetDict(fontKey.AsView());
  // A font missing from the widget's own "DR" is looked up again in the form's.
  if (!pFontDict && !bFormResources) {
    pDR = pFormDict->GetDict("DR");
    pDRFonts = pDR ? pDR->GetDict("Font") : nullptr;
    if (!pDRFonts)
      return FALSE;
    pFontDict = pDRFonts->GetDict(fontKey.AsView());
  }
  if (!pFontDict) {
    // When no resource names the font, a Type1 Helvetica dictionary is created, made indirect and
    // registered under the key so that later widgets find it.
    pFontDict = new CPDF_Dictionary;
    if (!pFontDict)
      return FALSE;
    pFontDict->SetAtName("Type", "Font");
    pFontDict->SetAtName("Subtype", "Type1");
    pFontDict->SetAtName("BaseFont", "Helvetica");
    pFontDict->SetAtName("Encoding", "WinAnsiEncoding");
    pDocument->AddIndirectObject(pFontDict);
    pDRFonts->SetAtReference(fontKey.AsView(), pDocument, pFontDict->GetObjNum());
  }
  CPDF_Font* pDefFont = pDocument->LoadFont(pFontDict);
  if (!pDefFont)
    return FALSE;

  CFX_FloatRect rcAnnot = pAnnotDict->GetRect("Rect");
  CPDF_Dictionary* pMK = pAnnotDict->GetDict("MK");
  // Only 0, 90, 180 and 270 rotate. For 90 the box swaps to h by w and the matrix maps it back:
  // with w 100 and h 20, (0,0) goes to (100,0) and (20,100) goes to (0,20), covering the
  // annotation's 100 by 20 area.
  int nRotate = pMK ? pMK->GetInteger("R") % 360 : 0;
  FX_FLOAT w = rcAnnot.right - rcAnnot.left;
  FX_FLOAT h = rcAnnot.top - rcAnnot.bottom;
  CFX_FloatRect rcBBox;
  CFX_Matrix matrix;
  switch (nRotate) {
    case 0:
      rcBBox = CFX_FloatRect(0, 0, w, h);
      break;
    case 90:
      rcBBox = CFX_FloatRect(0, 0, h, w);
      matrix = CFX_Matrix(0, 1, -1, 0, w, 0);
      break;
    case 180:
      rcBBox = CFX_FloatRect(0, 0, w, h);
      matrix = CFX_Matrix(-1, 0, 0, -1, w, h);
      break;
    case 270:
      rcBBox = CFX_FloatRect(0, 0, h, w);
      matrix = CFX_Matrix(0, -1, 1, 0, 0, h);
      break;
    default:
      break;
  }

  // The border is 1 wide unless "BS" sets "W"; the beveled and inset styles double it to make room
  // for the shaded bands.
  FX_FLOAT fBorderWidth = 1;
  CPDF_BorderDash dash;
  int nBorderStyle = PDFBORDER_SOLID;
  CPDF_FieldColor crLeftTop, crRightBottom;
  if (CPDF_Dictionary* pBS = pAnnotDict->GetDict("BS")) {
    if (pBS->KeyExist("W"))
      fBorderWidth = pBS->GetNumber("W");
    if (CPDF_Array* pDash = pBS->GetArray("D")) {
      dash.nDash = pDash->GetIntegerAt(0);
      dash.nGap = pDash->GetIntegerAt(1);
      dash.nPhase = pDash->GetIntegerAt(2);
    }
    CFX_ByteString style = pBS->GetString("S");
    // Only the first letter of the style name counts; an unknown or empty style stays solid.
    switch (style.IsEmpty() ? 0 : style.GetAt(0)) {
      case 'D':
        nBorderStyle = PDFBORDER_DASH;
        break;
      case 'B':
        nBorderStyle = PDFBORDER_BEVELED;
        fBorderWidth *= 2;
        crLeftTop = CPDF_FieldColor(PDFFIELDCOLOR_GRAY, 1);
        crRightBottom = CPDF_FieldColor(PDFFIELDCOLOR_GRAY, 0.5f);
        break;
      case 'I':
        nBorderStyle = PDFBORDER_INSET;
        fBorderWidth *= 2;
        crLeftTop = CPDF_FieldColor(PDFFIELDCOLOR_GRAY, 0.5f);
        crRightBottom = CPDF_FieldColor(PDFFIELDCOLOR_GRAY, 0.75f);
        break;
      case 'U':
        nBorderStyle = PDFBORDER_UNDERLINE;
        break;
      default:
        break;
    }
  }
  CPDF_FieldColor crBorder, crBG;
  if (pMK) {
    crBorder = CPDF_ColorFromArray(pMK->GetArray("BC"));
    crBG = CPDF_ColorFromArray(pMK->GetArray("BG"));
  }

  CFX_ByteTextBuffer app;
  CFX_ByteString background = CPDF_BuildColorOperator(crBG, TRUE);
  if (!background.IsEmpty()) {
    app << "q\n" << background;
    AppendRect(app, rcBBox, " re f\n");
    app << "Q\n";
  }
  CFX_ByteString border =
      CPDF_BuildBorderStream(rcBBox, fBorderWidth, crBorder, crLeftTop, crRightBottom, nBorderStyle, dash);
  if (!border.IsEmpty())
    app << "q\n" << border << "Q\n";
  // The body lies inside the border on every side: a box from 0 to 100 by 0 to 20 with width 1
  // gives 1 to 99 by 1 to 19.
  CFX_FloatRect rcBody(rcBBox.left + fBorderWidth, rcBBox.bottom + fBorderWidth, rcBBox.right - fBorderWidth,
                       rcBBox.top - fBorderWidth);
  rcBody.Normalize();

  CPDF_Dictionary* pAPDict = pAnnotDict->GetDict("AP");
  if (!pAPDict) {
    pAPDict = new CPDF_Dictionary;
    if (!pAPDict)
      return FALSE;
    pAnnotDict->SetAt("AP", pAPDict);
  }
  // A missing normal appearance becomes a new indirect stream that "N" references.
  CPDF_Stream* pNormal = pAPDict->GetStream("N");
  if (!pNormal) {
    CPDF_Dictionary* pStreamDict = new CPDF_Dictionary;
    pNormal = pStreamDict ? new CPDF_Stream(nullptr, 0, pStreamDict) : nullptr;
    if (!pNormal) {
      if (pStreamDict)
        pStreamDict->Release();
      return FALSE;
    }
    pDocument->AddIndirectObject(pNormal);
    pAPDict->SetAtReference("N", pDocument, pNormal->GetObjNum());
  }
  CPDF_Dictionary* pStreamDict = pNormal->GetDict();
  // Resources must be in place before the font map is made, because the map registers a system
  // font in the stream's "Resources".
  if (!pStreamDict || !SetStreamResources(pDocument, pFormDict, pStreamDict, matrix, rcBBox, fontKey, pFontDict))
    return FALSE;

  CPDF_FieldFontMap map(pDocument, pStreamDict->GetDict("Resources"), pDefFont, fontKey);
  switch (nFieldKind) {
    case PDFFIELD_TEXT:
      app << TextFieldBody(pAnnotDict, map, rcBody, fFontSize, crText);
      break;
    case PDFFIELD_COMBOBOX:
      app << ComboBoxBody(pAnnotDict, map, rcBody, fFontSize, crText);
      break;
    case PDFFIELD_LISTBOX:
      app << ListBoxBody(pAnnotDict, map, rcBody, fFontSize, crText);
      break;
    default:
      break;
  }
  // The new content replaces any earlier stream data.
  pNormal->SetData(app.GetBuffer(), static_cast<FX_DWORD>(app.GetSize()), FALSE, FALSE);
  // Runs again after the body so that the DA font key is added to resources copied from "DR" if
  // they lack it; existing keys, including a system font added in the meantime, are kept.
  SetStreamResources(pDocument, pFormDict, pStreamDict, matrix, rcBBox, fontKey, pFontDict);
  return TRUE;
}
