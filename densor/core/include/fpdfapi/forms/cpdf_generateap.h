// Normal appearance streams of form-field widgets: text fields, combo boxes and list boxes get
// their background, border and text (laid out by CPDF_VariableText) written into "AP" / "N"; the
// font named in the default appearance is made sure of in the default resources, and a font of
// the system's charset is brought in for characters that font cannot encode.
//
// Everything works on the document's objects in place and adds indirect objects to it.
#pragma once

#include "fpdfapi/forms/cpdf_variabletext.h"
#include "fxcrt/fx_basic.h"

class CPDF_Array;
class CPDF_Dictionary;
class CPDF_Document;
class CPDF_Font;
class CPDF_Object;

#define PDFFIELDCOLOR_TRANSPARENT 0
#define PDFFIELDCOLOR_GRAY 1
#define PDFFIELDCOLOR_RGB 2
#define PDFFIELDCOLOR_CMYK 3

struct CPDF_FieldColor {
  CPDF_FieldColor() {}
  CPDF_FieldColor(int kind, FX_FLOAT c1 = 0, FX_FLOAT c2 = 0, FX_FLOAT c3 = 0, FX_FLOAT c4 = 0)
      : nKind(kind), fColor1(c1), fColor2(c2), fColor3(c3), fColor4(c4) {}

  int nKind = PDFFIELDCOLOR_TRANSPARENT;
  FX_FLOAT fColor1 = 0;
  FX_FLOAT fColor2 = 0;
  FX_FLOAT fColor3 = 0;
  FX_FLOAT fColor4 = 0;
};

#define PDFBORDER_SOLID 0
#define PDFBORDER_DASH 1
#define PDFBORDER_BEVELED 2
#define PDFBORDER_INSET 3
#define PDFBORDER_UNDERLINE 4

struct CPDF_BorderDash {
  int nDash = 3;
  int nGap = 0;
  int nPhase = 0;
};

// Field kinds of CPDF_GenerateFieldAP.
#define PDFFIELD_TEXT 0
#define PDFFIELD_COMBOBOX 1
#define PDFFIELD_LISTBOX 2

// The two fonts of one appearance: 0 the default appearance's font, 1 the system charset's font,
// made on first use and added to the form's and the stream's resources.
class CPDF_FieldFontMap {
 public:
  CPDF_FieldFontMap(CPDF_Document* pDocument, CPDF_Dictionary* pResources, CPDF_Font* pDefFont,
                    const CFX_ByteString& defAlias);
  ~CPDF_FieldFontMap();
  FX_NONCOPYABLE(CPDF_FieldFontMap);

  CPDF_Font* GetFont(int nIndex);
  CFX_ByteString GetFontAlias(int nIndex);

 private:
  void MakeSystemFont();

  CPDF_Document* m_pDocument;
  CPDF_Dictionary* m_pResources;
  CPDF_Font* m_pDefFont;
  CFX_ByteString m_DefAlias;
  CPDF_Font* m_pSysFont;
  CFX_ByteString m_SysAlias;
  // The system font is looked for once per appearance, however many characters ask for it.
  FX_BOOL m_bSysFontTried;
};

// The layout's fonts and metrics from a field font map.
class CPDF_FieldTextProvider : public CPDF_TextProvider {
 public:
  explicit CPDF_FieldTextProvider(CPDF_FieldFontMap* pFontMap) : m_pFontMap(pFontMap) {}
  int GetCharWidth(int nFontIndex, FX_WCHAR word, int nWordStyle) override;
  int GetTypeAscent(int nFontIndex) override;
  int GetTypeDescent(int nFontIndex) override;
  int GetWordFontIndex(FX_WCHAR word, int nCharset, int nFontIndex) override;
  FX_BOOL IsLatinWord(FX_WCHAR word) override;
  int GetDefaultFontIndex() override;
  ~CPDF_FieldTextProvider() override;

 private:
  CPDF_FieldFontMap* m_pFontMap;
};

// 1 when a text or choice appearance was written, else 0. A check box or radio button without
// "AS" takes its parent's.
int CPDF_GenerateWidgetAP(CPDF_Document* pDocument, CPDF_Dictionary* pAnnotDict);
// Writes the normal appearance of a text field, combo box or list box widget (PDFFIELD_*);
// false, leaving the document as it was, when the form, its default appearance or font is missing.
FX_BOOL CPDF_GenerateFieldAP(CPDF_Document* pDocument, CPDF_Dictionary* pAnnotDict, int nFieldKind);

// A field attribute, inherited through "Parent" (at most 32 levels up); null when absent.
CPDF_Object* CPDF_GetFieldAttr(const CPDF_Dictionary* pFieldDict, const CFX_ByteStringView& key, int depth = 0);

// Content-stream pieces of an appearance.
CFX_ByteString CPDF_BuildColorOperator(const CPDF_FieldColor& color, FX_BOOL bFill);
CFX_ByteString CPDF_BuildBorderStream(const CFX_FloatRect& rect, FX_FLOAT fWidth, const CPDF_FieldColor& color,
                                      const CPDF_FieldColor& crLeftTop, const CPDF_FieldColor& crRightBottom,
                                      int nStyle, const CPDF_BorderDash& dash);
CFX_ByteString CPDF_BuildTextStream(CPDF_FieldFontMap* pFontMap, CPDF_TextIterator* pIterator, FX_FLOAT fOffsetX,
                                    FX_FLOAT fOffsetY, FX_BOOL bContinuous, FX_WORD subWord);
CFX_ByteString CPDF_BuildFontSelect(CPDF_FieldFontMap* pFontMap, int nFontIndex, FX_FLOAT fFontSize);
CFX_ByteString CPDF_EncodeFieldChar(CPDF_FieldFontMap* pFontMap, int nFontIndex, FX_WORD word, FX_WORD subWord);
CFX_ByteString CPDF_BuildShowText(const CFX_ByteString& bytes);

// The text colour of a default appearance ("g", "rg" or "k"), transparent when it has none.
CPDF_FieldColor CPDF_ParseDAColor(const CFX_ByteString& da);
// One number gray, three RGB, four CMYK, anything else transparent.
CPDF_FieldColor CPDF_ColorFromArray(const CPDF_Array* pArray);
