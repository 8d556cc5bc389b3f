// The document: its indirect objects, catalog, information dictionary, file identifiers and page
// tree, and the caches that the page and render layers keep for it.
#pragma once

#include "fpdfapi/parser/cpdf_indirect_objects.h"
#include "fxcrt/fx_basic.h"

class CPDF_ColorSpace;
class CPDF_DocPageData;
class CPDF_IccProfile;
class CPDF_Image;
class CPDF_Pattern;
class CPDF_DocRenderData;
class CPDF_Font;
class CPDF_FontEncoding;
// LOGFONTA: fpdf_edit/fpdf_logfont.h.
struct tagLOGFONTA;
class CPDF_StreamAccessor;

class CPDF_Document : public CPDF_IndirectObjectTable {
 public:
  // pSource is the parser; null for a document built in memory.
  explicit CPDF_Document(IPDF_ObjectSource* pSource);
  ~CPDF_Document();

  // Reads the catalog, information dictionary and identifiers from the source and the page list.
  // False when there is no catalog.
  FX_BOOL LoadDoc();
  // Forgets the catalog and information dictionary that LoadDoc found: the parser releases what it
  // read through a cross-reference that it then replaced, and calls LoadDoc again.
  void ForgetCatalog();
  // After the parser rebuilt its cross-reference while the document is open: numbers it now knows
  // are not given to new objects.
  void RaiseLastObjNum() {
    if (GetSource() && GetSource()->GetLastObjNum() > GetLastObjNum())
      SetLastObjNum(GetSource()->GetLastObjNum());
  }

  IPDF_ObjectSource* GetParser() const { return GetSource(); }
  CPDF_IndirectObjectTable* GetIndirectObjects() { return this; }
  CPDF_Dictionary* GetRoot() const { return m_pRootDict; }
  CPDF_Dictionary* GetInfo() const { return m_pInfoDict; }
  const CFX_ByteString& GetFileID1() const { return m_ID1; }
  const CFX_ByteString& GetFileID2() const { return m_ID2; }
  CFX_AttachedDataList& GetModuleData() { return m_ModuleData; }

  int GetPageCount() const { return m_PageList.GetSize(); }
  CPDF_Dictionary* GetPage(int index);
  int GetPageIndex(FX_DWORD objnum);
  // After the caller changed the page tree: reads the page list anew from the tree.
  void ReloadPageList();
  // For a tree that claims pages (a root "Count" of one or more) but yields none: the page
  // dictionaries of the file, in object order, become the root's kids. The parser asks for this
  // once its cross-reference has been rebuilt. False when none is found.
  FX_BOOL FindPagesOutsideTree();
  // Whether a page other than pSkipPage lists the stream in its "Contents".
  FX_BOOL IsContentUsedElsewhere(FX_DWORD objnum, CPDF_Dictionary* pSkipPage);
  // True when it can tell (the answer in bForm).
  FX_BOOL IsFormStream(FX_DWORD objnum, FX_BOOL& bForm);

  // Document editing: a catalog, page tree root and Info for a document made from nothing.
  void CreateNewDoc();
  // A new page inserted before the page at index (index == page count appends); null for a bad
  // index, a missing page tree or a cycle in it.
  CPDF_Dictionary* CreateNewPage(int index);
  // The stream that will hold the page's regenerated content (a new one when the page's
  // content is shared with another page).
  CPDF_Stream* GetPageContentStream(CPDF_Dictionary* pPageDict);
  // Turns direct streams (and with bDictionaries direct dictionaries) reachable from the object
  // into indirect objects. pPath: objects on the current path (cycle guard), or null.
  void MakeStreamsIndirect(CPDF_Object* pObj, FX_BOOL bStreams, FX_BOOL bDictionaries, CFX_PtrArray* pPath);
  // One use of the cached font of the dictionary back.
  void RemoveCachedResource(CPDF_Dictionary* pFontDict);
  // A standard font (aliases accepted) with the encoding or none; null for another name.
  CPDF_Font* AddStandardFont(const FX_CHAR* font, CPDF_FontEncoding* pEncoding);
  // A TrueType or (for CJK character sets) Type 0 font built from the installed font that the
  // description selects: its metrics, widths and names; null when it has no outline metrics. The
  // description's height and width are overwritten (-1000 and 0).
  CPDF_Font* AddWindowsFont(tagLOGFONTA* pLogFont, FX_BOOL bVert, FX_BOOL bTranslateName = FALSE);

  CPDF_DocPageData* GetPageData();
  CPDF_DocRenderData* GetRenderData();
  // The font of a font dictionary through the page data (one more use); null for null.
  CPDF_Font* LoadFont(CPDF_Dictionary* pFontDict);
  // Colour spaces, patterns and ICC profiles through the page data (one more use each).
  CPDF_ColorSpace* LoadColorSpace(CPDF_Object* pCSObj, CPDF_Dictionary* pResources = nullptr);
  CPDF_Pattern* LoadPattern(CPDF_Object* pPatternObj, FX_BOOL bShading, const CFX_Matrix* pMatrix = nullptr);
  CPDF_IccProfile* LoadIccProfile(CPDF_Stream* pStream, int nComponents);
  // The shared image of an indirect image stream (one more use).
  CPDF_Image* LoadImage(CPDF_Stream* pStream);
  // One use of the colour space cached under the object back.
  void ReleaseColorSpace(CPDF_Object* pCSObj);
  // The decoded data of an embedded font file, shared through the page data (one more use).
  CPDF_StreamAccessor* LoadFontFile(CPDF_Stream* pStream);

 private:
  // Fills the page list from the tree, in order, with the pages actually found. Every listing of
  // a page is a page: a page or node listed again is read as a copy of its own (a page dictionary
  // has one parent), within a budget that a tree listing its subtrees again and again cannot
  // exceed. Kids that are no dictionary, and nodes that list one of their ancestors (a cycle), are
  // dropped from their "Kids"; each node's "Count" is set to what was found below it.
  void LoadPageTree();
  // The copy that stands for a repeated listing of pKid in pNode's "Kids" (a new object).
  CPDF_Dictionary* CopyListing(CPDF_Dictionary* pKid, CPDF_Dictionary* pNode);
  void NoteWarning(FX_DWORD objnum, const CFX_ByteStringView& text);
  CPDF_Dictionary* FindPage(CPDF_Dictionary* pPages, int index, int& to_go, int level);
  int FindPageIndex(CPDF_Dictionary* pNode, FX_DWORD& skip_count, FX_DWORD objnum, int& found, int level,
                    CFX_MapPtrToPtr* pVisited);

 protected:
  // The document built in memory (pages layer) sets its catalog directly.
  CFX_AttachedDataList m_ModuleData;
  CPDF_Dictionary* m_pRootDict;
  CPDF_Dictionary* m_pInfoDict;
  CFX_ByteString m_ID1;
  CFX_ByteString m_ID2;
  CFX_DWordArray m_PageList;
  // The root's "Count" as the file gave it, before the walk set what it found.
  int m_TreeClaim = 0;
  // Numbers of the copies the walk made for repeated listings: a parse that reads the catalog
  // again drops them with it.
  CFX_DWordArray m_ListingCopies;
  CPDF_DocPageData* m_pDocPage;
  CPDF_DocRenderData* m_pDocRender;
};
