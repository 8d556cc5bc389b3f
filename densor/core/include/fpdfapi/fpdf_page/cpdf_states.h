// The graphics state that page objects carry, in five shared records (clip path, stroke
// parameters, colours, text state, extended state) plus the marked-content entries, and the
// content parser's full state (records, matrices and text positions).
//
// Records are shared by count between objects with equal values; every change goes through the
// reference's private access (copy on write), so objects made earlier keep their values.
#pragma once

#include <memory>
#include <vector>

#include "fpdfapi/fpdf_page/cpdf_colorspace.h"
#include "fpdfapi/fpdf_page/cpdf_countref.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "graphics/fx_path.h"

class CPDF_Font;
class CPDF_Pattern;
class CPDF_StreamContentParser;
class CPDF_TextObject;
struct CPDF_TransferFunc;

// A path shared by count.
class CPDF_Path : public CFX_CountRef<CFX_PathPoints> {
 public:
  int GetPointCount() const { return m_pObject ? m_pObject->GetPointCount() : 0; }
  CFX_FloatRect GetBoundingBox() const { return m_pObject ? m_pObject->GetBoundingBox() : CFX_FloatRect(); }
  FX_BOOL IsRect() const { return m_pObject && m_pObject->IsRect(); }
};

// The stroke parameters shared by count.
class CPDF_GraphState : public CFX_CountRef<CFX_StrokeState> {};

class CPDF_ClipPathData : public CFX_Object {
 public:
  CPDF_ClipPathData();
  CPDF_ClipPathData(const CPDF_ClipPathData& src);
  ~CPDF_ClipPathData();
  CPDF_ClipPathData& operator=(const CPDF_ClipPathData&) = delete;

  int m_PathCount;
  CPDF_Path* m_pPathList;  // capacity a multiple of 8
  FX_BYTE* m_pTypeList;    // 1 even-odd, 2 non-zero winding
  int m_TextCount;         // null separators included
  CPDF_TextObject** m_pTextList;  // owned, in layers each ended by a null entry
};

class CPDF_ClipPath : public CFX_CountRef<CPDF_ClipPathData> {
 public:
  int GetPathCount() const { return m_pObject ? m_pObject->m_PathCount : 0; }
  CPDF_Path GetPath(int i) const { return m_pObject->m_pPathList[i]; }
  int GetClipType(int i) const { return m_pObject->m_pTypeList[i]; }
  int GetTextCount() const { return m_pObject ? m_pObject->m_TextCount : 0; }
  CPDF_TextObject* GetText(int i) const { return m_pObject->m_pTextList[i]; }
  CFX_FloatRect GetClipBox() const;
  // With bAutoMerge, a last rectangle that contains the new path's box is replaced by it.
  void AppendPath(const CPDF_Path& path, int type, FX_BOOL bAutoMerge);
  // Takes ownership of the objects; above the clip-text cap they are destroyed instead.
  void AppendTexts(CPDF_TextObject** pTexts, int count);
  void Transform(const CFX_Matrix& matrix);
};

class CPDF_ColorStateData : public CFX_Object {
 public:
  CPDF_ColorStateData() : m_FillRGB(0), m_StrokeRGB(0) {}
  CPDF_ColorStateData(const CPDF_ColorStateData& src);
  CPDF_ColorStateData& operator=(const CPDF_ColorStateData&) = delete;
  // Both colours DeviceGray black.
  void Default();

  CPDF_Color m_FillColor;
  FX_DWORD m_FillRGB;  // red bits 0-7, green 8-15, blue 16-23; 0xFFFFFFFF: not convertible
  CPDF_Color m_StrokeColor;
  FX_DWORD m_StrokeRGB;
};

class CPDF_ColorState : public CFX_CountRef<CPDF_ColorStateData> {
 public:
  // pCS (one use handed over) or null keeps the space; fewer values than it needs keep the old.
  void SetFillColor(CPDF_ColorSpace* pCS, const FX_FLOAT* pValue, int nValues);
  void SetStrokeColor(CPDF_ColorSpace* pCS, const FX_FLOAT* pValue, int nValues);
  // One use of the pattern handed over.
  void SetFillPattern(CPDF_Pattern* pPattern, const FX_FLOAT* pValue, int nValues);
  void SetStrokePattern(CPDF_Pattern* pPattern, const FX_FLOAT* pValue, int nValues);

  const CPDF_Color* GetFillColor() const { return m_pObject ? &m_pObject->m_FillColor : nullptr; }
  const CPDF_Color* GetStrokeColor() const { return m_pObject ? &m_pObject->m_StrokeColor : nullptr; }
  FX_DWORD GetFillRGB() const { return m_pObject ? m_pObject->m_FillRGB : 0; }
  FX_DWORD GetStrokeRGB() const { return m_pObject ? m_pObject->m_StrokeRGB : 0; }

 private:
  static void SetColor(CPDF_Color& color, FX_DWORD& rgb, CPDF_ColorSpace* pCS, const FX_FLOAT* pValue, int nValues);
  static void SetPattern(CPDF_Color& color, FX_DWORD& rgb, CPDF_Pattern* pPattern, const FX_FLOAT* pValue,
                         int nValues);
};

class CPDF_TextStateData : public CFX_Object {
 public:
  CPDF_TextStateData();
  // Takes a use of the font from its document's cache.
  CPDF_TextStateData(const CPDF_TextStateData& src);
  // Gives the font's use back.
  ~CPDF_TextStateData();
  CPDF_TextStateData& operator=(const CPDF_TextStateData&) = delete;

  CPDF_Font* m_pFont;
  FX_FLOAT m_FontSize;
  FX_FLOAT m_CharSpace;
  FX_FLOAT m_WordSpace;
  FX_FLOAT m_Matrix[4];  // a, c, b, d of the text rendering matrix
  int m_TextMode;
  FX_FLOAT m_CTM[4];  // a, c, b, d of the CTM, for stroked text
};

class CPDF_TextState : public CFX_CountRef<CPDF_TextStateData> {
 public:
  CPDF_Font* GetFont() const { return m_pObject ? m_pObject->m_pFont : nullptr; }
  // The caller hands over one use of pFont; the old font's use is given back.
  void SetFont(CPDF_Font* pFont);
  FX_FLOAT GetFontSize() const { return m_pObject ? m_pObject->m_FontSize : 1.0f; }
  const FX_FLOAT* GetMatrix() const { return m_pObject->m_Matrix; }
  FX_FLOAT GetCharSpace() const { return m_pObject ? m_pObject->m_CharSpace : 0; }
  FX_FLOAT GetWordSpace() const { return m_pObject ? m_pObject->m_WordSpace : 0; }
  int GetTextMode() const { return m_pObject ? m_pObject->m_TextMode : 0; }
};

// One "gs" of the content: the graphics state dictionary it applied and the CTM in force then.
struct CPDF_AppliedExtGS {
  CPDF_Dictionary* m_pDict;
  CFX_Matrix m_CTM;
};

class CPDF_ExtStateData : public CFX_Object {
 public:
  CPDF_ExtStateData();
  // Takes a use of the transfer function from the document's render data.
  CPDF_ExtStateData(const CPDF_ExtStateData& src);
  ~CPDF_ExtStateData();
  CPDF_ExtStateData& operator=(const CPDF_ExtStateData&) = delete;

  // The blend type of a standard blend mode's name (Normal 0 ... Luminosity 24), -1 for any other.
  static int GetBlendType(const CFX_ByteStringView& name);
  // A standard blend mode's name is stored with its type; any other name changes nothing (false).
  bool SetBlendMode(const CFX_ByteStringView& name);
  // The rendering intent of a name: AbsoluteColorimetric 1, Saturation 2, Perceptual 3, any other
  // (RelativeColorimetric among them) 0.
  static int GetRenderIntent(const CFX_ByteStringView& name);
  // Records a "gs" of the content, so that content written back applies the same dictionaries
  // again (transfer functions, overprint and the other keys the state does not hold as values).
  // A dictionary whose keys a later one sets again is dropped; at most kMaxApplied are kept.
  void NoteApplied(CPDF_Dictionary* pGS, const CFX_Matrix& ctm);
  int CountApplied() const { return m_nApplied; }
  const CPDF_AppliedExtGS& GetApplied(int i) const { return m_Applied[i]; }
  static constexpr int kMaxApplied = 16;

  char m_BlendMode[16];
  int m_BlendType;
  CPDF_Dictionary* m_pSoftMask;
  FX_FLOAT m_SMaskMatrix[6];
  FX_FLOAT m_StrokeAlpha;
  FX_FLOAT m_FillAlpha;
  CPDF_Object* m_pTR;
  CPDF_TransferFunc* m_pTransferFunc;
  CPDF_Document* m_pTransferDoc;  // the document whose render data holds the transfer function
  CFX_Matrix m_Matrix;
  int m_RenderIntent;
  int m_StrokeAdjust;
  int m_AlphaSource;
  int m_TextKnockout;
  int m_StrokeOP;
  int m_FillOP;
  int m_OPMode;
  CPDF_Object* m_pBG;
  CPDF_Object* m_pUCR;
  CPDF_Object* m_pHT;
  FX_FLOAT m_Flatness;
  FX_FLOAT m_Smoothness;

 private:
  CPDF_AppliedExtGS m_Applied[kMaxApplied];
  int m_nApplied;
};

class CPDF_ExtState : public CFX_CountRef<CPDF_ExtStateData> {};

#define FXDIB_BLEND_NORMAL 0
#define FXDIB_BLEND_MULTIPLY 1
#define FXDIB_BLEND_SCREEN 2
#define FXDIB_BLEND_OVERLAY 3
#define FXDIB_BLEND_DARKEN 4
#define FXDIB_BLEND_LIGHTEN 5
#define FXDIB_BLEND_COLORDODGE 6
#define FXDIB_BLEND_COLORBURN 7
#define FXDIB_BLEND_HARDLIGHT 8
#define FXDIB_BLEND_SOFTLIGHT 9
#define FXDIB_BLEND_DIFFERENCE 10
#define FXDIB_BLEND_EXCLUSION 11
#define FXDIB_BLEND_HUE 21
#define FXDIB_BLEND_SATURATION 22
#define FXDIB_BLEND_COLOR 23
#define FXDIB_BLEND_LUMINOSITY 24

class CPDF_ContentMarkItem {
 public:
  enum ParamType { None = 0, PropertiesDict = 1, DirectDict = 2 };
  CPDF_ContentMarkItem() : m_ParamType(None), m_pParam(nullptr) {}
  CPDF_ContentMarkItem(const CPDF_ContentMarkItem& src);
  ~CPDF_ContentMarkItem();
  CPDF_ContentMarkItem& operator=(const CPDF_ContentMarkItem&) = delete;

  CFX_ByteString m_MarkName;
  int m_ParamType;
  CPDF_Dictionary* m_pParam;
};

class CPDF_ContentMarkData : public CFX_Object {
 public:
  CPDF_ContentMarkData() = default;
  CPDF_ContentMarkData(const CPDF_ContentMarkData& src);
  ~CPDF_ContentMarkData();
  CPDF_ContentMarkData& operator=(const CPDF_ContentMarkData&) = delete;

  int CountItems() const { return m_Marks.GetSize(); }
  const CPDF_ContentMarkItem& GetItem(int i) const { return *static_cast<CPDF_ContentMarkItem*>(m_Marks[i]); }
  // A direct dictionary is cloned (owned by the item); another is referenced.
  void AddMark(const CFX_ByteString& name, CPDF_Dictionary* pDict, FX_BOOL bDirect);
  void DeleteLastMark();

  CFX_PtrArray m_Marks;  // CPDF_ContentMarkItem*
};

class CPDF_ContentMark : public CFX_CountRef<CPDF_ContentMarkData> {
 public:
  int CountItems() const { return m_pObject ? m_pObject->CountItems() : 0; }
};

class CPDF_ObjectStates {
 public:
  // Shares the five records of another instance.
  void CopyStates(const CPDF_ObjectStates& src);
  void DefaultStates();

  CPDF_ClipPath m_ClipPath;
  CPDF_GraphState m_GraphState;
  CPDF_ColorState m_ColorState;
  CPDF_TextState m_TextState;
  CPDF_ExtState m_GeneralState;
};

// The steps by which content placed text since its last Tm (or BT), as written: the text matrix
// that set, and the moves of the line's start after it (Td, TD, T* as a move by the leading).
// Other readers add up the written numbers in ways of their own; only the same steps land on the
// same bits. Shared by the text objects placed along it.
struct CPDF_TextChain {
  double m_Anchor[6];
  std::vector<double> m_Moves;  // x, y of each move
  int m_Objects = 0;            // text objects placed along the chain so far
};

class CPDF_ParserState : public CPDF_ObjectStates, public CFX_Object {
 public:
  CPDF_ParserState();
  // Shares the records and copies every other field.
  void Copy(const CPDF_ParserState& src);
  // Applies an "ExtGState" dictionary.
  void ProcessExtGS(CPDF_Dictionary* pGS, CPDF_StreamContentParser* pParser);
  void SetLineDash(CPDF_Array* pArray, FX_FLOAT phase, FX_FLOAT scale);

  CFX_Matrix m_TextMatrix;
  CFX_Matrix m_CTM;
  CFX_Matrix m_ParentMatrix;
  // The text position in double precision: a page's lines are often each placed by a move from the
  // line before, and single-precision sums drift by some hundred-thousandths. The current point is
  // kept with the text matrix applied (in the CTM's space) and moved by each glyph's advance taken
  // through the text matrix, the start of the line in text space; sums made in this order come out
  // as other readers make them, to the last bit.
  double m_TextCurX;
  double m_TextCurY;
  double m_TextLineX;
  double m_TextLineY;
  double m_TextLeading;
  double m_TextRise;
  double m_TextHorzScale;
  // Size, character and word spacing as written, in double precision (the text state keeps them
  // in single precision); used while the text state still holds the same values.
  double m_FontSizeD;
  double m_CharSpaceD;
  double m_WordSpaceD;
  // The steps that placed the current point: the chain, how many of its moves, whether nothing has
  // advanced since the last of them, and the object along the chain at whose end the current point
  // stands with nothing moved since (-1: none).
  std::shared_ptr<CPDF_TextChain> m_TextChain;
  size_t m_TextMoves;
  bool m_bTextAtLineStart;
  int m_TextLastObject;
  // The text matrix and the CTM in double precision (a b c d e f), from the numbers as written, for
  // the text position: the float matrices round a page's coordinates at their fifth digit.
  double m_TextMatrixD[6];
  double m_CTMD[6];

  // Sets a double matrix from a float one.
  static void SetD(double* d, const CFX_Matrix& m);
  // d becomes m1 × d (m1 applied first).
  static void ConcatD(double* d, const double* m1);
};
