// The content-stream interpreter and its scanner.
//
// CPDF_ContentSyntax splits content into numbers, names, keywords and objects (and reads inline
// image data); CPDF_StreamContentParser keeps the operands, the current graphics state and the
// path under construction, and runs each operator through its table, appending page objects to
// the holder. Content that breaks ends quietly: what was made so far stays.
#pragma once

#include "fpdfapi/fpdf_page/cpdf_contentrecord.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"

class CPDF_Image;
class CFX_LineDecoder;

// Scanner over content bytes it does not own.
class CPDF_ContentSyntax {
 public:
  enum ElementType { EndOfData = 0, Number = 1, Keyword = 2, Name = 3, Others = 4 };

  CPDF_ContentSyntax(FX_LPCBYTE pData, FX_DWORD dwSize);
  ~CPDF_ContentSyntax();
  FX_NONCOPYABLE(CPDF_ContentSyntax);

  ElementType ParseNextElement();
  FX_LPCBYTE GetWordBuf() const { return m_WordBuffer; }
  FX_DWORD GetWordSize() const { return m_WordSize; }
  CFX_ByteStringView GetWord() const { return CFX_ByteStringView(m_WordBuffer, static_cast<FX_STRSIZE>(m_WordSize)); }
  // The object of the last element; the scanner releases it at the next element unless taken.
  CPDF_Object* GetObject() { return m_pLastObj; }
  CPDF_Object* TakeObject() {
    CPDF_Object* p = m_pLastObj;
    m_pLastObj = nullptr;
    return p;
  }
  FX_DWORD GetPos() const { return m_Pos; }
  void SetPos(FX_DWORD pos) { m_Pos = pos > m_Size ? m_Size : pos; }
  // Where content streams joined into the data end (offsets counted from dataOffset bytes before
  // the data, sorted): a number, name or keyword ends there, as in other readers, while a string
  // or a comment goes on into the next stream.
  void SetStreamEnds(const FX_DWORD* pEnds, int count, FX_DWORD dataOffset) {
    m_pStreamEnds = pEnds;
    m_nStreamEnds = count;
    m_DataOffset = dataOffset;
  }

  CPDF_Object* ReadNextObject(FX_BOOL bAllowNestedArray = FALSE, FX_BOOL bInArray = FALSE);
  void GetNextWord(FX_BOOL& bIsNumber);
  CFX_ByteString ReadString();
  CFX_ByteString ReadHexString();
  CPDF_Stream* ReadInlineStream(CPDF_Document* pDoc, CPDF_Dictionary* pDict, CPDF_Object* pCSObj,
                                FX_BOOL bDecode);
  void SkipPathObject();
  // Whether the last element or object read was one the scanner could not close: a dictionary or
  // array that other content or the data's end broke off, or one nested too deep. What it took in
  // other readers may read otherwise.
  bool IsBroken() const { return m_bBroken; }
  // Whether the inline image whose data ReadInlineStream read last ends, for certain, with the
  // "EI" beginning at eiAt: nothing but white space comes between its data and that "EI" (where
  // its decoder tells only about where its data ends, the first "EI" standing as a word after it).
  bool InlineImageEndsAt(FX_DWORD eiAt) const;

 private:
  CPDF_Object* ReadObject(FX_BOOL bAllowNestedArray, FX_BOOL bInArray, int depth);
  FX_BOOL PositionIsInBounds() const { return m_Pos < m_Size; }
  // Where a word that starts at the current position must end.
  FX_DWORD WordLimit() const;

  FX_LPCBYTE m_pData;
  FX_DWORD m_Size;
  FX_DWORD m_Pos;
  FX_DWORD m_WordSize;
  FX_BYTE m_WordBuffer[257];
  CPDF_Object* m_pLastObj;
  const FX_DWORD* m_pStreamEnds;
  int m_nStreamEnds;
  FX_DWORD m_DataOffset;
  bool m_bBroken = false;
  // Where the last inline image's data ends as read, and whether that is only near its end.
  FX_DWORD m_InlineDataEnd = 0;
  bool m_bInlineEndNear = false;
};

// The clip path of a form's "BBox" (none without one) through the form matrix and then the
// parent matrix when given; bbox receives the box transformed the same way.
void PDF_FormBBoxClip(CPDF_Dictionary* pFormDict, const CFX_Matrix& formMatrix, const CFX_Matrix* pParentMatrix,
                      CFX_FloatRect& bbox, CPDF_Path& clipPath);

// Inline image helpers.
void PDF_ExpandInlineAbbreviations(CPDF_Object* pObj);
void PDF_AbbreviateInline(CPDF_Object* pObj);
FX_INT32 PDF_DecodeInlineStream(FX_LPCBYTE src_buf, FX_DWORD limit, int width, int height,
                                const CFX_ByteString& decoder, CPDF_Dictionary* pParam, FX_LPBYTE& dest_buf,
                                FX_DWORD& dest_size);
FX_INT32 PDF_DecodeAllScanlines(CFX_LineDecoder* pDecoder, FX_LPBYTE& dest_buf, FX_DWORD& dest_size);

struct CPDF_ContentOperand {
  enum { OBJECT = 0, NUMBER = 2, NAME = 4 };
  int m_Type;
  union {
    struct {
      FX_BOOL m_bInteger;
      union {
        int m_Integer;
        FX_FLOAT m_Float;
      };
      double m_Double;  // the value as written, for the text position
    } m_Number;
    CPDF_Object* m_pObject;
    struct {
      int m_Len;
      char m_Buffer[32];
    } m_Name;
  };
};

// Work shared by the nested parses of one page: the forms being parsed (a form met again on
// that chain is not drawn again) and what is left of the page's operator budget.
struct CPDF_ContentParseContext {
  CFX_PtrArray m_FormChain;
  FX_DWORD m_OperatorsLeft;
  FX_DWORD m_FormsLeft;
};

class CPDF_StreamContentParser {
 public:
  CPDF_StreamContentParser(CPDF_Document* pDocument, CPDF_Dictionary* pPageResources,
                           CPDF_Dictionary* pParentResources, const CFX_Matrix* pmtContentToUser,
                           CPDF_PageObjectHolder* pObjHolder, CPDF_Dictionary* pResources, const CFX_FloatRect* pBBox,
                           CPDF_ParseOptions* pOptions, CPDF_ParserState* pStates, int level);
  ~CPDF_StreamContentParser();
  FX_NONCOPYABLE(CPDF_StreamContentParser);

  // Runs the element loop; maxCost 0 means no limit on new objects. Bytes consumed. dataOffset:
  // where pData lies in the content whose stream ends were given.
  FX_DWORD Parse(FX_LPCBYTE pData, FX_DWORD dwSize, FX_DWORD maxCost, FX_DWORD dataOffset = 0);
  // Where each content stream after the first begins in a page's joined content (sorted; the
  // array stays the caller's and must outlive the parses).
  void SetStreamEnds(const FX_DWORD* pEnds, int count) {
    m_pStreamEnds = pEnds;
    m_nStreamEnds = count;
  }

  CPDF_PageObjectHolder* GetHolder() const { return m_pObjectHolder; }
  CPDF_ParserState* GetCurState() const { return m_pCurStates; }
  FX_BOOL IsColored() const { return m_bColored; }
  const FX_FLOAT* GetType3Data() const { return m_Type3Data; }
  int GetLevel() const { return m_Level; }
  FX_BOOL IsAborted() const { return m_bAbort; }
  FX_BOOL IsResourceMissing() const { return m_bResourceMissing; }
  // The clip type "W" or "W*" left waiting for the next path that is painted or ended (0 none).
  int GetPendingClip() const { return m_PathClipType; }
  void SetPendingClip(int type) { m_PathClipType = type; }

  // Operands: index 0 is the one written last.
  FX_DWORD GetNumParams() const { return m_ParamCount; }
  FX_FLOAT GetNumber(FX_DWORD index);
  // The number in double precision, as written (text moves add up from these).
  double GetNumberD(FX_DWORD index);
  // Truncated; out-of-range numbers keep the ends of int (integer-valued state).
  int GetInteger(FX_DWORD index) { return FX_Truncate(GetNumber(index)); }
  CFX_ByteString GetString(FX_DWORD index);
  CPDF_Object* GetObject(FX_DWORD index);

  // A form's resources around its own (PDF_ChainResources), looked in after them.
  void SetOuterResources(const CPDF_ResourceChain& chain) { m_OuterResources.Copy(chain); }
  // The named resource of a type: from this stream's resources, else those of the content that
  // drew it and further out, else the page's.
  CPDF_Object* FindResourceObj(const CFX_ByteStringView& type, const CFX_ByteString& name);
  // The entry of FindResourceObj as written in its dictionary (a reference stays one), or null.
  CPDF_Object* FindResourceEntry(const CFX_ByteStringView& type, const CFX_ByteString& name);
  CPDF_Font* FindFont(const CFX_ByteString& name);
  // The font of a font dictionary, from the document's cache (a use for the caller), or null.
  CPDF_Font* LoadFont(CPDF_Dictionary* pFontDict);
  CPDF_ColorSpace* FindColorSpace(const CFX_ByteString& name);
  CPDF_Pattern* FindPattern(const CFX_ByteString& name, FX_BOOL bShading);

  FX_BOOL OnOperator(const CFX_ByteStringView& op);

  // Records into pRecord where the objects of this parse stand in the content that begins at
  // pBase (the parse is then handed parts of it); EndRecord notes the content's end.
  void StartRecord(CPDF_ContentRecord* pRecord, FX_LPCBYTE pBase);
  void EndRecord(FX_DWORD size);

  // The parse context of the page being parsed on this thread (null when none).
  static CPDF_ContentParseContext* GetParseContext();

 private:
  typedef void (CPDF_StreamContentParser::*OpHandler)();
  struct OpCode {
    FX_DWORD m_OpId;
    OpHandler m_Handler;
  };
  static const OpCode s_OpCodes[];

  void AddNumberParam(FX_LPCBYTE str, FX_DWORD len);
  void AddNameParam(FX_LPCBYTE name, FX_DWORD len);
  void AddObjectParam(CPDF_Object* pObj);
  int GetNextParamPos();
  void ClearAllParams();

  void AddPathPoint(FX_FLOAT x, FX_FLOAT y, int flag);
  void AddPathRect(FX_FLOAT x, FX_FLOAT y, FX_FLOAT w, FX_FLOAT h);
  void AddPathObject(int FillType, FX_BOOL bStroke);
  void ParsePathObject();
  CPDF_ImageObject* AddImage(CPDF_Stream* pStream, CPDF_Image* pImage, FX_BOOL bInline);
  void AddForm(CPDF_Stream* pStream);
  void SetGraphicStates(CPDF_PageObject* pObj, FX_BOOL bColor, FX_BOOL bText, FX_BOOL bGraph);
  void AddTextObject(CFX_ByteString* pStrs, FX_FLOAT fInitKerning, FX_FLOAT* pKerning, int nSegs);
  void OnChangeTextMatrix();
  // The text size in double precision.
  double TextSizeD() const;
  // Sets the start of the line (text space) and moves the current point there.
  void MoveText(double lineX, double lineY);
  // A text matrix was set (Tm, BT): a new chain of steps begins, at the line start (0, 0).
  void StartTextChain();
  // Moves the line's start by a step of the chain (Td, TD, T*).
  void MoveLine(double tx, double ty);
  // Moves the current point by an amount in text space.
  void ShiftText(double tx, double ty);
  // Moves the current point by a kerning amount (thousandths of the size) of TJ.
  void ShiftTextByKerning(double amount, FX_BOOL bVert);
  // Moves the current point past the text of a horizontal object.
  void AdvanceAlong(const CPDF_TextObject* pText, CPDF_Font* pFont);
  // Around each operator while recording: what it begins and what it drew.
  void RecordBefore(const CFX_ByteStringView& op);
  void RecordAfter(const CFX_ByteStringView& op, int objectsBefore, FX_DWORD end);
  CPDF_ContentRecord::Seam SeamHere(FX_DWORD offset) const;
  // The parse no longer follows the content as other readers do from the operands or operator at
  // offset on (or from the path begun before it and not painted): the place there, with the state
  // in force then, unless an earlier one was noted.
  void MarkUnread(FX_DWORD offset);
  // Makes the seam, in the open text object, a place where it can be closed and opened again;
  // false where it cannot be (marked content, "q" or clipping text begun in it, no TJ move back).
  bool TextPlaceAt(CPDF_ContentRecord::Seam& seam) const;
  // How far the text position stands from a point (in the CTM's space) as a TJ number moves it;
  // false where no TJ number can (the move is not along the line, or the size or scaling is 0).
  bool TextAdvanceFrom(double x0, double y0, double& advance) const;
  void SetColorValues(FX_BOOL bFill);
  void SetColorSpace(FX_BOOL bFill);
  void SetDeviceColor(int family, FX_DWORD nComps, FX_BOOL bFill);
  void SetPatternColor(FX_BOOL bFill);
  void ParseInlineImage();

  void Handle_CloseFillStrokePath();
  void Handle_FillStrokePath();
  void Handle_CloseEOFillStrokePath();
  void Handle_EOFillStrokePath();
  void Handle_BeginMarkedContent_Dictionary();
  void Handle_BeginImage();
  void Handle_BeginMarkedContent();
  void Handle_BeginText();
  void Handle_BeginSectionUndefined();
  void Handle_CurveTo_123();
  void Handle_ConcatMatrix();
  void Handle_SetColorSpace_Fill();
  void Handle_SetColorSpace_Stroke();
  void Handle_SetDash();
  void Handle_SetCharWidth();
  void Handle_SetCachedDevice();
  void Handle_ExecuteXObject();
  void Handle_MarkPlace_Dictionary();
  void Handle_EndImage();
  void Handle_EndMarkedContent();
  void Handle_EndText();
  void Handle_EndSectionUndefined();
  void Handle_FillPath();
  void Handle_FillPathOld();
  void Handle_EOFillPath();
  void Handle_SetGray_Fill();
  void Handle_SetGray_Stroke();
  void Handle_SetExtendGraphState();
  void Handle_ClosePath();
  void Handle_SetFlat();
  void Handle_BeginImageData();
  void Handle_SetLineJoin();
  void Handle_SetLineCap();
  void Handle_SetCMYKColor_Fill();
  void Handle_SetCMYKColor_Stroke();
  void Handle_LineTo();
  void Handle_MoveTo();
  void Handle_SetMiterLimit();
  void Handle_MarkPlace();
  void Handle_EndPath();
  void Handle_SaveGraphState();
  void Handle_RestoreGraphState();
  void Handle_Rectangle();
  void Handle_SetRGBColor_Fill();
  void Handle_SetRGBColor_Stroke();
  void Handle_SetRenderIntent();
  void Handle_CloseStrokePath();
  void Handle_StrokePath();
  void Handle_SetColor_Fill();
  void Handle_SetColor_Stroke();
  void Handle_SetColorPS_Fill();
  void Handle_SetColorPS_Stroke();
  void Handle_ShadeFill();
  void Handle_SetCharSpace();
  void Handle_MoveTextPoint();
  void Handle_MoveTextPoint_SetLeading();
  void Handle_SetFont();
  void Handle_ShowText();
  void Handle_ShowText_Positioning();
  void Handle_SetTextLeading();
  void Handle_SetTextMatrix();
  void Handle_SetTextRenderMode();
  void Handle_SetTextRise();
  void Handle_SetWordSpace();
  void Handle_SetHorzScale();
  void Handle_MoveToNextLine();
  void Handle_CurveTo_23();
  void Handle_SetLineWidth();
  void Handle_Clip();
  void Handle_EOClip();
  void Handle_CurveTo_13();
  void Handle_NextLineShowText();
  void Handle_NextLineShowText_Space();

  CPDF_Document* m_pDocument;
  CPDF_Dictionary* m_pPageResources;
  CPDF_Dictionary* m_pParentResources;
  CPDF_PageObjectHolder* m_pObjectHolder;
  CPDF_Dictionary* m_pResources;
  CPDF_ResourceChain m_OuterResources;
  int m_Level;
  CFX_Matrix m_mtContentToUser;
  CFX_FloatRect m_BBox;
  CPDF_ParseOptions m_Options;
  CPDF_ContentOperand m_ParamBuf[16];
  FX_DWORD m_ParamStartPos;
  FX_DWORD m_ParamCount;
  FX_BOOL m_bAbort;
  CPDF_ContentSyntax* m_pSyntax;
  CPDF_ParserState* m_pCurStates;
  CPDF_ContentMark m_CurContentMark;
  CFX_PtrArray m_ClipTextList;
  int m_CompatCount;
  CFX_PathPoint* m_pPathPoints;
  int m_PathPointCount;
  int m_PathAllocSize;
  FX_FLOAT m_PathStartX;
  FX_FLOAT m_PathStartY;
  FX_FLOAT m_PathCurrentX;
  FX_FLOAT m_PathCurrentY;
  int m_PathClipType;
  CFX_ByteString m_LastImageName;
  CPDF_Image* m_pLastImage;
  FX_BOOL m_bColored;
  FX_FLOAT m_Type3Data[6];
  FX_BOOL m_bResourceMissing;
  CFX_PtrArray m_StateStack;
  const FX_DWORD* m_pStreamEnds;
  int m_nStreamEnds;
  // The page's shared context when this parser made it (the top level of a page or form).
  CPDF_ContentParseContext* m_pOwnContext;
  // Recording (null when not asked): the content's start, the start of the part being parsed, the
  // offset of the operator being run or of the operands pending (the first of them), whether a text object is open, and the
  // path being built: where it began, the state then, whether only path operators and a clip
  // came since.
  CPDF_ContentRecord* m_pRecord = nullptr;
  FX_LPCBYTE m_pRecordBase = nullptr;
  FX_LPCBYTE m_pChunk = nullptr;
  FX_DWORD m_OpStart = 0;
  bool m_bRecordInText = false;
  FX_DWORD m_TextBlockBegin = 0;
  // Marked content or "q" begun in the open text object: no place inside it from there on.
  bool m_bTextBlockNested = false;
  bool m_bPathPending = false;
  FX_DWORD m_PathBegin = 0;
  bool m_bPathPure = true;
  bool m_bPathClips = false;
  bool m_bPathSeam = false;  // the place before the path is one outside text
  CPDF_ContentRecord::Seam m_PathSeam;
  // The first place from which the content is not read as others read it, and the seam there.
  FX_DWORD m_UnreadAt = 0xFFFFFFFF;
  CPDF_ContentRecord::Seam m_UnreadSeam;
  double m_TextStartX = 0;
  double m_TextStartY = 0;
};
