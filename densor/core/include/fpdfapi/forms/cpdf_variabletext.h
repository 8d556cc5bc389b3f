// CPDF_VariableText: the text of a form field laid out inside a rectangle.
//
// The text is a list of sections (paragraphs); each section holds its characters ("words": one
// 16-bit code unit each) and, after a layout pass, its lines. Widths, ascents, descents and the
// font of each character come from a CPDF_TextProvider; without one every measure is 0 and every
// font index -1. Layout (Rearrange...) breaks sections into lines, aligns them, positions every
// character and may choose the font size; the editing operations change sections and characters
// only, so the caller lays the text out again after them.
//
// Places name a position: (section, line, word), where word -1 is the head of a line, before its
// first character. The layout works in internal coordinates (x to the right from the layout
// rectangle's left edge, y downwards from its top edge); everything handed out (content
// rectangle, iterator records) is in page coordinates.
#pragma once

#include "fxcrt/fx_basic.h"

class CPDF_TextSection;
class CPDF_VariableText;

struct CPDF_TextPlace {
  CPDF_TextPlace() : nSecIndex(-1), nLineIndex(-1), nWordIndex(-1) {}
  CPDF_TextPlace(int sec, int line, int word) : nSecIndex(sec), nLineIndex(line), nWordIndex(word) {}

  // Ordered by section, then line, then word: -1, 0 or 1.
  int Compare(const CPDF_TextPlace& other) const;
  bool operator==(const CPDF_TextPlace& o) const { return Compare(o) == 0; }
  bool operator!=(const CPDF_TextPlace& o) const { return Compare(o) != 0; }
  bool operator<(const CPDF_TextPlace& o) const { return Compare(o) < 0; }
  bool operator>(const CPDF_TextPlace& o) const { return Compare(o) > 0; }
  bool operator<=(const CPDF_TextPlace& o) const { return Compare(o) <= 0; }
  bool operator>=(const CPDF_TextPlace& o) const { return Compare(o) >= 0; }
  bool IsSameLine(const CPDF_TextPlace& o) const {
    return nSecIndex == o.nSecIndex && nLineIndex == o.nLineIndex;
  }

  int nSecIndex;
  int nLineIndex;
  int nWordIndex;
};

// Begin and end, swapped on construction when begin orders after end.
struct CPDF_TextRange {
  CPDF_TextRange() {}
  CPDF_TextRange(const CPDF_TextPlace& begin, const CPDF_TextPlace& end);

  CPDF_TextPlace BeginPos;
  CPDF_TextPlace EndPos;
};

// Properties of rich text only (no caller turns rich text on; kept for the layout's rules).
struct CPDF_TextSectionProps {
  FX_FLOAT fLineLeading = 0;
  FX_FLOAT fLineIndent = 0;
  int nAlignment = 0;
};

#define PDFVT_SCRIPT_NORMAL 0
#define PDFVT_SCRIPT_SUPER 1
#define PDFVT_SCRIPT_SUB 2

struct CPDF_TextWordProps {
  int nFontIndex = -1;
  FX_FLOAT fFontSize = 0;
  FX_DWORD dwWordColor = 0;
  int nScriptType = PDFVT_SCRIPT_NORMAL;
  int nWordStyle = 0;
  FX_FLOAT fCharSpace = 0;
  int nHorzScale = 0;
};

// A rectangle in internal coordinates: top <= bottom (top is the smaller y).
struct CPDF_TextRect {
  CPDF_TextRect() : left(0), top(0), right(0), bottom(0) {}
  CPDF_TextRect(FX_FLOAT l, FX_FLOAT t, FX_FLOAT r, FX_FLOAT b) : left(l), top(t), right(r), bottom(b) {}
  FX_FLOAT Width() const { return right - left; }
  FX_FLOAT Height() const { return bottom - top; }
  void Union(const CPDF_TextRect& o);

  FX_FLOAT left;
  FX_FLOAT top;
  FX_FLOAT right;
  FX_FLOAT bottom;
};

// One character.
struct CPDF_TextWord : public CFX_Object {
  CPDF_TextWord() {}
  CPDF_TextWord(const CPDF_TextWord& other);
  CPDF_TextWord& operator=(const CPDF_TextWord& other) = delete;
  ~CPDF_TextWord();

  FX_WCHAR Word = 0;
  int nCharset = 0;
  FX_FLOAT fWordX = 0;  // internal; y is the baseline
  FX_FLOAT fWordY = 0;
  FX_FLOAT fWordTail = 0;  // extra advance after the character (comb cells)
  int nFontIndex = -1;
  CPDF_TextWordProps* pWordProps = nullptr;  // owned, rich text only
};

struct CPDF_TextLineInfo {
  int nTotalWord = 0;
  int nBeginWordIndex = -1;
  int nEndWordIndex = -1;
  FX_FLOAT fLineX = 0;  // internal; y is the baseline
  FX_FLOAT fLineY = 0;
  FX_FLOAT fLineWidth = 0;
  FX_FLOAT fLineAscent = 0;   // >= 0
  FX_FLOAT fLineDescent = 0;  // <= 0
};

struct CPDF_TextLine : public CFX_Object {
  CPDF_TextPlace LinePlace;
  CPDF_TextLineInfo m_LineInfo;
};

// A section's line objects; they stay allocated between layout passes.
class CPDF_TextLineList {
 public:
  CPDF_TextLineList() {}
  ~CPDF_TextLineList() { RemoveAll(); }
  FX_NONCOPYABLE(CPDF_TextLineList);

  // Count 0; the objects are kept.
  void Clear() { m_nTotal = 0; }
  // The line at the count (reused or new), filled from info; -1 when none can be had.
  int Add(const CPDF_TextLineInfo& info);
  // Deletes the objects beyond the count.
  void RemoveExcess();
  void RemoveAll();
  int GetSize() const { return m_nTotal; }
  CPDF_TextLine* GetAt(int index) const {
    return index >= 0 && index < m_nTotal ? static_cast<CPDF_TextLine*>(m_Lines[index]) : nullptr;
  }

 private:
  CFX_PtrArray m_Lines;  // CPDF_TextLine*
  int m_nTotal = 0;
};

struct CPDF_TextSectionInfo {
  CPDF_TextSectionInfo() {}
  CPDF_TextSectionInfo(const CPDF_TextSectionInfo& other);
  CPDF_TextSectionInfo& operator=(const CPDF_TextSectionInfo& other);
  ~CPDF_TextSectionInfo();

  CPDF_TextRect rcSection;  // internal coordinates of the whole text
  int nTotalLine = 0;
  CPDF_TextSectionProps* pSecProps = nullptr;   // owned, rich text only
  CPDF_TextWordProps* pWordProps = nullptr;     // owned, rich text only
};

// What the layout asks of fonts. Widths, ascents and descents in thousandths of the font size.
class CPDF_TextProvider {
 public:
  virtual int GetCharWidth(int nFontIndex, FX_WCHAR word, int nWordStyle) = 0;
  virtual int GetTypeAscent(int nFontIndex) = 0;
  virtual int GetTypeDescent(int nFontIndex) = 0;  // negative below the baseline
  // The font for the character, or -1 when none has it.
  virtual int GetWordFontIndex(FX_WCHAR word, int nCharset, int nFontIndex) = 0;
  virtual FX_BOOL IsLatinWord(FX_WCHAR word) = 0;
  virtual int GetDefaultFontIndex() = 0;
  virtual ~CPDF_TextProvider();
};

struct CPDF_TextWordRecord {
  FX_WCHAR Word = 0;
  int nCharset = 0;
  CPDF_TextPlace WordPlace;
  FX_FLOAT ptWordX = 0;  // page coordinates of the baseline start
  FX_FLOAT ptWordY = 0;
  FX_FLOAT fAscent = 0;
  FX_FLOAT fDescent = 0;
  FX_FLOAT fWidth = 0;
  int nFontIndex = -1;
  FX_FLOAT fFontSize = 0;
  CPDF_TextWordProps WordProps;
};

struct CPDF_TextLineRecord {
  CPDF_TextPlace lineplace;
  CPDF_TextPlace lineEnd;
  FX_FLOAT ptLineX = 0;  // page coordinates of the baseline start
  FX_FLOAT ptLineY = 0;
  FX_FLOAT fLineWidth = 0;
  FX_FLOAT fLineAscent = 0;
  FX_FLOAT fLineDescent = 0;
};

struct CPDF_TextSectionRecord {
  CPDF_TextPlace secplace;
  CFX_FloatRect rcSection;  // page coordinates
  CPDF_TextSectionProps SecProps;
  CPDF_TextWordProps WordProps;
};

// Walks the places of one text; owned by the text.
class CPDF_TextIterator : public CFX_Object {
 public:
  explicit CPDF_TextIterator(CPDF_VariableText* pVT) : m_pVT(pVT) {}

  virtual FX_BOOL NextWord();
  virtual FX_BOOL PrevWord();
  virtual FX_BOOL NextLine();
  virtual FX_BOOL PrevLine();
  virtual FX_BOOL NextSection();
  virtual FX_BOOL PrevSection();
  virtual FX_BOOL GetWord(CPDF_TextWordRecord& word) const;
  virtual FX_BOOL SetWord(const CPDF_TextWordRecord& word);
  virtual FX_BOOL GetLine(CPDF_TextLineRecord& line) const;
  virtual FX_BOOL GetSection(CPDF_TextSectionRecord& section) const;
  virtual FX_BOOL SetSection(const CPDF_TextSectionRecord& section);
  virtual void SetAt(const CPDF_TextPlace& place) { m_CurPos = place; }
  virtual void SetAtIndex(int nIndex);
  virtual const CPDF_TextPlace& GetAt() const { return m_CurPos; }
  virtual ~CPDF_TextIterator();

 private:
  // One place forwards or backwards; false at the end (or at a place the walk cannot leave).
  FX_BOOL Step(FX_BOOL bNext);

  CPDF_TextPlace m_CurPos;
  CPDF_VariableText* m_pVT;
};

// The layout rectangle (page coordinates) and the content rectangle of the last layout.
class CPDF_TextContainer : public CFX_Object {
 public:
  CPDF_TextContainer() {}
  virtual ~CPDF_TextContainer();
  FX_NONCOPYABLE(CPDF_TextContainer);

  virtual void SetLayoutRect(const CFX_FloatRect& rect) { m_rcLayout = rect; }
  virtual const CFX_FloatRect& GetLayoutRect() const { return m_rcLayout; }
  virtual void SetContentRect(const CPDF_TextRect& rect) { m_rcContent = rect; }
  // The internal content rectangle as it is stored.
  virtual CFX_FloatRect GetContentRect() const {
    return CFX_FloatRect(m_rcContent.left, m_rcContent.bottom, m_rcContent.right, m_rcContent.top);
  }

  FX_FLOAT GetLayoutWidth() const { return m_rcLayout.right - m_rcLayout.left; }
  FX_FLOAT GetLayoutHeight() const { return m_rcLayout.top - m_rcLayout.bottom; }

 protected:
  // Internal <-> page coordinates.
  FX_FLOAT InToPageX(FX_FLOAT x) const { return m_rcLayout.left + x; }
  FX_FLOAT InToPageY(FX_FLOAT y) const { return m_rcLayout.top - y; }
  FX_FLOAT PageToInX(FX_FLOAT x) const { return x - m_rcLayout.left; }
  FX_FLOAT PageToInY(FX_FLOAT y) const { return m_rcLayout.top - y; }

  CFX_FloatRect m_rcLayout;
  CPDF_TextRect m_rcContent;
};

class CPDF_VariableText : public CPDF_TextContainer {
 public:
  CPDF_VariableText();
  ~CPDF_VariableText() override;

  virtual CPDF_TextProvider* SetProvider(CPDF_TextProvider* pProvider);
  virtual CPDF_TextIterator* GetIterator();

  virtual void SetAlignment(int nFormat) { m_nAlignment = nFormat; }
  virtual void SetPasswordChar(FX_WORD wSubWord) { m_wSubWord = wSubWord; }
  virtual void SetLimitChar(int nLimitChar) { m_nLimitChar = nLimitChar; }
  virtual void SetCombCells(int nCharArray) { m_nCharArray = nCharArray; }
  virtual void SetCharSpace(FX_FLOAT fCharSpace) { m_fCharSpace = fCharSpace; }
  virtual void SetHorzScale(int nHorzScale) { m_nHorzScale = nHorzScale; }
  virtual void SetMultiLine(FX_BOOL bMultiLine) { m_bMultiLine = bMultiLine; }
  virtual void SetWordWrap(FX_BOOL bAuto) { m_bLimitWidth = bAuto; }
  virtual void SetAutoFontSize(FX_BOOL bAuto) { m_bAutoFontSize = bAuto; }
  virtual void SetFontSize(FX_FLOAT fFontSize) { m_fFontSize = fFontSize; }
  virtual void SetLineLeading(FX_FLOAT fLineLeading) { m_fLineLeading = fLineLeading; }
  virtual void SetRichText(FX_BOOL bRichText) { m_bRichText = bRichText; }

  // Creates section 0 with its empty line (once).
  virtual void Initialize();
  virtual FX_BOOL IsValid() const { return m_bInitial; }
  virtual FX_BOOL IsRichText() const { return m_bRichText; }
  virtual void RearrangeAll();
  virtual void RearrangePart(const CPDF_TextRange& range);
  virtual void ResetAll();
  virtual void SetText(const FX_WCHAR* text, int charset = 1, const CPDF_TextSectionProps* pSecProps = nullptr,
                       const CPDF_TextWordProps* pWordProps = nullptr);
  virtual CPDF_TextPlace InsertWord(const CPDF_TextPlace& place, FX_WORD word, int charset = 1,
                                    const CPDF_TextWordProps* pWordProps = nullptr);
  virtual CPDF_TextPlace InsertSection(const CPDF_TextPlace& place, const CPDF_TextSectionProps* pSecProps = nullptr,
                                       const CPDF_TextWordProps* pWordProps = nullptr);
  virtual CPDF_TextPlace InsertText(const CPDF_TextPlace& place, const FX_WCHAR* text, int charset = 1,
                                    const CPDF_TextSectionProps* pSecProps = nullptr,
                                    const CPDF_TextWordProps* pWordProps = nullptr);
  virtual CPDF_TextPlace DeleteWords(const CPDF_TextRange& range);
  virtual CPDF_TextPlace DeleteWord(const CPDF_TextPlace& place);
  virtual CPDF_TextPlace BackspaceWord(const CPDF_TextPlace& place);

  // The content rectangle of the last layout in page coordinates.
  CFX_FloatRect GetContentRect() const override;
  // Characters of all sections plus one per section break.
  virtual int GetTotalWords() const;
  virtual FX_FLOAT GetFontSize() const { return m_fFontSize; }
  virtual int GetAlignment() const { return m_nAlignment; }
  virtual FX_WORD GetPasswordChar() const { return m_wSubWord; }
  virtual int GetCombCells() const { return m_nCharArray; }
  virtual int GetLimitChar() const { return m_nLimitChar; }
  virtual FX_BOOL IsMultiLine() const { return m_bMultiLine; }
  virtual int GetHorzScale() const { return m_nHorzScale; }
  virtual FX_FLOAT GetCharSpace() const { return m_fCharSpace; }

  virtual CPDF_TextPlace GetBeginPlace() const;
  virtual CPDF_TextPlace GetEndPlace() const;
  virtual CPDF_TextPlace GetPrevPlace(const CPDF_TextPlace& place) const;
  virtual CPDF_TextPlace GetNextPlace(const CPDF_TextPlace& place) const;
  // The place nearest a point (page coordinates).
  virtual CPDF_TextPlace SearchPlace(FX_FLOAT x, FX_FLOAT y) const;
  // The place on the line above / below nearest the x of the point (page coordinates).
  virtual CPDF_TextPlace GetUpPlace(const CPDF_TextPlace& place, FX_FLOAT x, FX_FLOAT y) const;
  virtual CPDF_TextPlace GetDownPlace(const CPDF_TextPlace& place, FX_FLOAT x, FX_FLOAT y) const;
  virtual CPDF_TextPlace GetLineBeginPlace(const CPDF_TextPlace& place) const;
  virtual CPDF_TextPlace GetLineEndPlace(const CPDF_TextPlace& place) const;
  virtual CPDF_TextPlace GetSectionBeginPlace(const CPDF_TextPlace& place) const;
  virtual CPDF_TextPlace GetSectionEndPlace(const CPDF_TextPlace& place) const;
  // Section index clamped to the sections, a line head moved back, the line index recomputed.
  virtual void UpdatePlace(CPDF_TextPlace& place) const;
  // A line head (word -1) after the first line becomes the previous place (bPrevOrNext) or the
  // next one; any other place is unchanged.
  virtual CPDF_TextPlace AdjustLineHead(const CPDF_TextPlace& place, FX_BOOL bPrevOrNext) const;
  // Characters before the place, counting a section break as one: (0, 0, -1) is 0.
  virtual int PlaceToIndex(const CPDF_TextPlace& place) const;
  virtual CPDF_TextPlace IndexToPlace(int index) const;

  // Measures used by the layout, the iterator and the appearance generator.
  FX_FLOAT GetWordWidth(const CPDF_TextWord& word) const;
  FX_FLOAT GetWordAscent(const CPDF_TextWord& word, FX_BOOL bFactFontSize = FALSE) const;
  FX_FLOAT GetWordDescent(const CPDF_TextWord& word, FX_BOOL bFactFontSize = FALSE) const;
  FX_FLOAT GetWordFontSize(const CPDF_TextWord& word, FX_BOOL bFactFontSize = FALSE) const;
  int GetWordFontIndex(const CPDF_TextWord& word) const;
  FX_FLOAT GetFontAscent(int nFontIndex, FX_FLOAT fFontSize) const;
  FX_FLOAT GetFontDescent(int nFontIndex, FX_FLOAT fFontSize) const;
  int GetDefaultFontIndex() const;
  FX_FLOAT GetLineLeading(const CPDF_TextSectionInfo& info) const;
  FX_FLOAT GetLineIndent(const CPDF_TextSectionInfo& info) const;
  int GetSectionAlignment(const CPDF_TextSectionInfo& info) const;

  int GetSectionCount() const { return m_Sections.GetSize(); }
  CPDF_TextSection* GetSection(int index) const {
    return index >= 0 && index < m_Sections.GetSize() ? static_cast<CPDF_TextSection*>(m_Sections[index]) : nullptr;
  }

  // The automatic font size sizes: the largest that fits is chosen.
  static const int kFontSizeStepCount = 25;
  static const int kMultiLineFontSizeStepCount = 6;
  static const FX_FLOAT kFontSizeSteps[kFontSizeStepCount];

 private:
  friend class CPDF_TextIterator;
  friend class CPDF_TextSection;
  friend class CPDF_TextLayouter;

  // Inserts a section at the place's section index (clamped); single-line texts take none once
  // initialised.
  CPDF_TextPlace AddSection(const CPDF_TextPlace& place, const CPDF_TextSectionInfo& info);
  // The section at the index clamped to the sections; null without sections.
  CPDF_TextSection* ClampedSection(int nSecIndex) const;
  CPDF_TextPlace AddLine(const CPDF_TextPlace& place, const CPDF_TextLineInfo& info);
  CPDF_TextPlace AddWord(const CPDF_TextPlace& place, const CPDF_TextWord& word);
  FX_FLOAT GetAutoFontSize();
  // Whether every section fits the layout rectangle at that size.
  FX_BOOL IsBigger(FX_FLOAT fFontSize);
  CPDF_TextRect Rearrange(const CPDF_TextRange& range);
  CPDF_TextRect RearrangeSections(const CPDF_TextRange& range);
  void LinkNextSection(const CPDF_TextPlace& place);
  FX_BOOL ClearEmptySection(const CPDF_TextPlace& place);
  void ClearWords(const CPDF_TextRange& range);
  void ClearWord(const CPDF_TextPlace& place);
  void ClearSectionRightWords(const CPDF_TextPlace& place);
  void RenumberSections(int from);
  CPDF_TextSectionInfo NewSectionInfo(const CPDF_TextSectionProps* pSecProps,
                                      const CPDF_TextWordProps* pWordProps) const;
  FX_BOOL LimitReached() const;
  // InsertWord without the limit test.
  CPDF_TextPlace AddChar(const CPDF_TextPlace& place, FX_WORD word, int charset, const CPDF_TextWordProps* pWordProps);
  // 0 when text[i] is no line break, else the characters it takes: 2 for a carriage return and
  // line feed pair (either order).
  static int LineBreakLength(const FX_WCHAR* text, int i);
  // The place on that line nearest the page x.
  CPDF_TextPlace SearchLinePlace(int nSecIndex, int nLineIndex, FX_FLOAT x) const;

  CFX_PtrArray m_Sections;  // CPDF_TextSection*
  int m_nLimitChar;
  int m_nCharArray;
  FX_BOOL m_bMultiLine;
  FX_BOOL m_bLimitWidth;
  FX_BOOL m_bAutoFontSize;
  int m_nAlignment;
  FX_FLOAT m_fLineLeading;
  FX_FLOAT m_fCharSpace;
  int m_nHorzScale;
  FX_WORD m_wSubWord;
  FX_FLOAT m_fFontSize;
  FX_BOOL m_bInitial;
  FX_BOOL m_bRichText;
  CPDF_TextProvider* m_pProvider;
  CPDF_TextIterator* m_pIterator;
};

// One paragraph: its characters and, after a layout, its lines.
class CPDF_TextSection : public CFX_Object {
 public:
  explicit CPDF_TextSection(CPDF_VariableText* pVT) : m_pVT(pVT) {}
  ~CPDF_TextSection();
  FX_NONCOPYABLE(CPDF_TextSection);

  int GetWordCount() const { return m_Words.GetSize(); }
  CPDF_TextWord* GetWord(int index) const {
    return index >= 0 && index < m_Words.GetSize() ? static_cast<CPDF_TextWord*>(m_Words[index]) : nullptr;
  }
  // Inserts a copy at the place's word index (clamped to 0..count).
  CPDF_TextPlace AddWord(const CPDF_TextPlace& place, const CPDF_TextWord& word);
  CPDF_TextPlace AddLine(const CPDF_TextLineInfo& info);
  void ResetAll();
  void ResetWordArray();
  void ResetLinePlace();
  // Lays the section out; the section's rectangle (internal, relative to its own top).
  CPDF_TextRect Rearrange();
  // Splits lines at a trial size without storing them: the text's extent.
  CPDF_TextRect GetTextSize(FX_FLOAT fFontSize);
  CPDF_TextPlace GetBeginWordPlace() const;
  CPDF_TextPlace GetEndWordPlace() const;
  CPDF_TextPlace GetPrevWordPlace(const CPDF_TextPlace& place) const;
  CPDF_TextPlace GetNextWordPlace(const CPDF_TextPlace& place) const;
  void UpdatePlace(CPDF_TextPlace& place) const;
  // Nearest place to a point relative to the section's left and top.
  CPDF_TextPlace SearchPlace(FX_FLOAT x, FX_FLOAT y) const;
  // Nearest place on the line for an x relative to the section's left.
  CPDF_TextPlace SearchPlace(FX_FLOAT fx, const CPDF_TextPlace& lineplace) const;
  CPDF_TextPlace SearchPlace(FX_FLOAT fx, const CPDF_TextRange& range) const;
  void ClearWords(const CPDF_TextRange& range);
  void ClearWord(const CPDF_TextPlace& place);
  void ClearLeftWords(int nWordIndex);
  void ClearRightWords(int nWordIndex);
  void ClearMidWords(int nBeginIndex, int nEndIndex);

  CPDF_TextPlace SecPlace;
  CPDF_TextSectionInfo m_SecInfo;
  CPDF_TextLineList m_LineArray;
  CFX_PtrArray m_Words;  // CPDF_TextWord*

 private:
  friend class CPDF_TextLayouter;
  CPDF_VariableText* m_pVT;
};

#define PDFVT_CHARCLASS_LETTER 0x01
#define PDFVT_CHARCLASS_DIGIT 0x02
#define PDFVT_CHARCLASS_OPENING 0x04
#define PDFVT_CHARCLASS_PUNCTUATION 0x08
#define PDFVT_CHARCLASS_PREFIX 0x10
#define PDFVT_CHARCLASS_CONNECTIVE 0x20

// Classes of the code points 0x00 to 0x7F.
extern const FX_BYTE g_TextCharClasses[128];

// The line-breaking rules of the layout.
FX_BOOL PDFVT_IsLatinChar(FX_DWORD ch);
FX_BOOL PDFVT_IsCJKChar(FX_DWORD ch);
FX_BOOL PDFVT_IsOpeningPunctuation(FX_DWORD ch);
FX_BOOL PDFVT_IsPunctuationChar(FX_DWORD ch);
FX_BOOL PDFVT_IsPrefixSymbol(FX_DWORD ch);
FX_BOOL PDFVT_IsSpace(FX_DWORD ch);
FX_BOOL PDFVT_IsConnective(FX_DWORD ch);
// Whether a line may break between the two characters.
FX_BOOL PDFVT_CanBreakBetween(FX_DWORD prev, FX_DWORD curr);
