// Pages and form XObjects as holders of page objects.
//
// A holder keeps its dictionary, its resources, a bounding box and the list of page objects in
// painting order, which the content parser fills (ParseContent). It owns its objects. Resources
// realised into it (RealizeResource) get names in its "Resources" dictionary.
#pragma once

#include "fpdfapi/fpdf_page/cpdf_pageobject.h"

class CPDF_ContentParser;
class CPDF_Document;
class CPDF_PageRenderCache;
class CPDF_Type3Char;

struct CPDF_ParseOptions {
  FX_BOOL m_bTextOnly = FALSE;
  FX_BOOL m_bMarkedContent = TRUE;
  FX_BOOL m_bSeparateForm = TRUE;
  FX_BOOL m_bDecodeInlineImage = FALSE;
  // Keeps a clip rectangle that contains the object it clips: an editor that moves or writes the
  // objects back needs every clip the content set, which then no longer contains all it clipped.
  FX_BOOL m_bKeepContainingClips = FALSE;
  // Where the page's objects stand in its content, filled by the page's own parse (not its forms').
  struct CPDF_ContentRecord* m_pRecord = nullptr;
  // A form whose stream is a page's content streams written one after another: where each after
  // the first begins (sorted), so that it reads as the page does. Taken by that form alone.
  const FX_DWORD* m_pJoinedStarts = nullptr;
  int m_nJoinedStarts = 0;
};

// Resource dictionaries to look in, nearest first.
typedef CFX_ArrayTemplate<CPDF_Dictionary*> CPDF_ResourceChain;

// The chain of a content stream whose own resources are pOwn, drawn by content whose resources
// are pParent with pAround around those: pParent, then pAround, each once; pOwn and the page's
// resources (looked in first and last anyway) are left out.
void PDF_ChainResources(CPDF_ResourceChain* pOut, CPDF_Dictionary* pOwn, CPDF_Dictionary* pParent,
                        const CPDF_ResourceChain* pAround, CPDF_Dictionary* pPageResources);

#define PDFTRANS_GROUP 0x0100
#define PDFTRANS_ISOLATED 0x0200
#define PDFTRANS_KNOCKOUT 0x0400

#define CONTENT_NOT_PARSED 0
#define CONTENT_PARSING 1
#define CONTENT_PARSED 2

class CPDF_PageObjectHolder : public CFX_Object {
 public:
  // Destroys a parser still present and every object.
  virtual ~CPDF_PageObjectHolder();
  FX_NONCOPYABLE(CPDF_PageObjectHolder);

  // After the position, or at the head for null; the holder owns the object from then on.
  FX_POSITION InsertObject(FX_POSITION posInsertAfter, CPDF_PageObject* pNewObject);
  FX_POSITION AppendObject(CPDF_PageObject* pObject) { return m_ObjectList.AddTail(pObject); }
  int CountObjects() const { return m_ObjectList.GetCount(); }
  FX_POSITION GetFirstObjectPosition() const { return m_ObjectList.GetHeadPosition(); }
  CPDF_PageObject* GetNextObject(FX_POSITION& pos) const {
    return static_cast<CPDF_PageObject*>(m_ObjectList.GetNext(pos));
  }
  CPDF_PageObject* GetObjectAt(FX_POSITION pos) const { return static_cast<CPDF_PageObject*>(m_ObjectList.GetAt(pos)); }
  void RemoveObject(FX_POSITION pos) { m_ObjectList.RemoveAt(pos); }
  // Destroys every object and empties the list.
  void ClearObjects();

  void LoadTransparencyInfo();
  // The union of the objects' boxes; zero without objects.
  CFX_FloatRect CalcBoundingBox() const;

  // The name under which pObj is reachable from the holder's resources of that type ("Font",
  // "XObject", "ExtGState", "ColorSpace", "Pattern", "Shading"). pSrcDoc: the document pObj
  // comes from when it is not this one. *ppRealized receives the object the name refers to.
  CFX_ByteString RealizeResource(CPDF_Object* pObj, CPDF_Document* pSrcDoc, const CFX_ByteStringView& type,
                                 CPDF_Object** ppRealized);
  CFX_ByteString RealizeColorSpace(CPDF_ColorSpace* pCS);
  CFX_ByteString RealizeFont(CPDF_Font* pFont);
  CFX_ByteString GenerateResourceName(CPDF_Dictionary* pResList, const CFX_ByteStringView& type);

  int GetParseState() const { return m_ParseState; }
  FX_BOOL IsParsed() const { return m_ParseState == CONTENT_PARSED; }
  CPDF_Document* GetDocument() const { return m_pDocument; }
  CPDF_Dictionary* GetFormDict() const { return m_pFormDict; }
  CPDF_Stream* GetFormStream() const { return m_pFormStream; }
  CPDF_Dictionary* GetResources() const { return m_pResources; }
  CPDF_Dictionary* GetPageResources() const { return m_pPageResources; }
  const CFX_FloatRect& GetBBox() const { return m_BBox; }

  CFX_MapByteStringToPtr* m_pResNameMap;
  CPDF_Dictionary* m_pFormDict;
  CPDF_Stream* m_pFormStream;
  CPDF_Document* m_pDocument;
  CPDF_Dictionary* m_pPageResources;
  CPDF_Dictionary* m_pResources;
  // A form's: the resources of the content that drew it and of the content around that, which
  // names missing from its own are looked up in before the page's.
  CPDF_ResourceChain m_OuterResources;
  CFX_FloatRect m_BBox;
  int m_Transparency;
  CFX_PtrList m_ObjectList;
  FX_BOOL m_bBackgroundAlphaNeeded;
  FX_BOOL m_bReleaseMembers;
  CPDF_ContentParser* m_pParser;
  int m_ParseState;
  // What the objects were read from: a number no other parse had (0: none), and the content's
  // length and hash, so that a writer can tell whether the content is still what they came from.
  FX_DWORD m_ContentGen = 0;
  FX_DWORD m_ContentSize = 0;
  FX_UINT64 m_ContentHash = 0;

 protected:
  CPDF_PageObjectHolder();
  void ContinueParse(IFX_Pause* pPause);
};

class CPDF_Page final : public CPDF_PageObjectHolder {
 public:
  CPDF_Page();
  ~CPDF_Page() override;

  void Load(CPDF_Document* pDocument, CPDF_Dictionary* pPageDict, FX_BOOL bPageCache = TRUE);
  // Parses the whole content (again with bReParse).
  void ParseContent(CPDF_ParseOptions* pOptions = nullptr, FX_BOOL bReParse = FALSE);
  // The progressive form: start, then Continue until it reports the page parsed.
  void StartParse(CPDF_ParseOptions* pOptions = nullptr, FX_BOOL bReParse = FALSE);
  void ContinueParse(IFX_Pause* pPause) { CPDF_PageObjectHolder::ContinueParse(pPause); }

  FX_FLOAT GetPageWidth() const { return m_PageWidth; }
  FX_FLOAT GetPageHeight() const { return m_PageHeight; }
  const CFX_Matrix& GetDisplayMatrix() const { return m_PageMatrix; }
  // The inherited attribute: the page, then its parents (at most 999 of them).
  CPDF_Object* GetPageAttr(const CFX_ByteStringView& name) const;
  CPDF_PageRenderCache* GetRenderCache() const { return m_pPageRender; }
  CFX_AttachedDataList& GetPrivateDataList() { return m_PrivateData; }

 private:
  CFX_AttachedDataList m_PrivateData;
  FX_FLOAT m_PageWidth;
  FX_FLOAT m_PageHeight;
  CFX_Matrix m_PageMatrix;
  CPDF_PageRenderCache* m_pPageRender;
};

class CPDF_Form final : public CPDF_PageObjectHolder {
 public:
  // pParentResources: the resources of the content that draws the form; pAround, the chain
  // around those.
  CPDF_Form(CPDF_Document* pDocument, CPDF_Dictionary* pPageResources, CPDF_Stream* pFormStream,
            CPDF_Dictionary* pParentResources = nullptr, const CPDF_ResourceChain* pAround = nullptr);
  ~CPDF_Form() override;

  void StartParse(CPDF_ParserState* pGraphicStates, const CFX_Matrix* pParentMatrix, CPDF_Type3Char* pType3Char,
                  CPDF_ParseOptions* pOptions, int level = 0);
  void ParseContent(CPDF_ParserState* pGraphicStates, const CFX_Matrix* pParentMatrix, CPDF_Type3Char* pType3Char,
                    CPDF_ParseOptions* pOptions, int level = 0);
  // The same form over the same stream and resources with copies of every object.
  CPDF_Form* Clone() const;

  // A clip ("W", "W*") waiting for its path: as the form was drawn, and as its content ended.
  // Other readers apply it to the next path that is painted or ended, inside the form or after it.
  int m_PendingClipIn = 0;
  int m_PendingClipOut = 0;
};
