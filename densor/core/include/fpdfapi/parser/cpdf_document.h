// The document: its indirect objects, catalog, information dictionary, file identifiers and page
// tree, and the caches that the page and render layers keep for it.
#pragma once

#include "fpdfapi/parser/cpdf_indirect_objects.h"
#include "fxcrt/fx_basic.h"

class CPDF_DocPageData;
class CPDF_DocRenderData;
class CPDF_StreamAccessor;

class CPDF_Document : public CPDF_IndirectObjectTable {
 public:
  // pSource is the parser; null for a document built in memory.
  explicit CPDF_Document(IPDF_ObjectSource* pSource);
  ~CPDF_Document();

  // Reads the catalog, information dictionary and identifiers from the source and sizes the page
  // list. False when there is no catalog.
  FX_BOOL LoadDoc();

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
  // After the caller changed the page tree: sizes the page list anew from the tree and forgets
  // the pages it had found.
  void ReloadPageList();
  // Whether a page other than pSkipPage lists the stream in its "Contents".
  FX_BOOL IsContentUsedElsewhere(FX_DWORD objnum, CPDF_Dictionary* pSkipPage);
  // True when it can tell (the answer in bForm).
  FX_BOOL IsFormStream(FX_DWORD objnum, FX_BOOL& bForm);

  CPDF_DocPageData* GetPageData();
  CPDF_DocRenderData* GetRenderData();
  // The decoded data of an embedded font file, shared through the page data (one more use).
  CPDF_StreamAccessor* LoadFontFile(CPDF_Stream* pStream);

 private:
  int CountPages(CPDF_Dictionary* pPages, int level, CFX_MapPtrToPtr* pCounted);
  CPDF_Dictionary* FindPage(CPDF_Dictionary* pPages, int index, int& to_go, int level);
  int FindPageIndex(CPDF_Dictionary* pNode, FX_DWORD& skip_count, FX_DWORD objnum, int& found, int level,
                    CFX_MapPtrToPtr* pVisited);
  int RetrievePageCount();

 protected:
  // The document built in memory (pages layer) sets its catalog directly.
  CFX_AttachedDataList m_ModuleData;
  CPDF_Dictionary* m_pRootDict;
  CPDF_Dictionary* m_pInfoDict;
  CFX_ByteString m_ID1;
  CFX_ByteString m_ID2;
  CFX_DWordArray m_PageList;
  CPDF_DocPageData* m_pDocPage;
  CPDF_DocRenderData* m_pDocRender;
};
