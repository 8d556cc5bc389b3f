// Flattening: a page's own content becomes one form XObject ("F"), the appearance streams of its
// visible annotations are gathered into a second one ("FFT0"), and the page's new content draws
// both. The compression run burns form fields into their pages this way, in place; the same
// classes flatten a page range into a new document and write it.
#pragma once

#include "fxcrt/fx_basic.h"

class CPDF_Dictionary;
class CPDF_Document;
class CPDF_Object;
class CPDF_Stream;

#ifdef _WIN32
#define PDE_STDCALL __stdcall
#else
#define PDE_STDCALL
#endif

// Progress of a flattening run: (user value, percent).
typedef void(PDE_STDCALL* PDE_FlattenProgressProc)(void* pUserData, int percent);

// One page to flatten: its index in the source document, a copy of its dictionary's entries and
// the annotations whose appearances are drawn.
class CPE_FlatPage {
 public:
  CPE_FlatPage(int index, int value, CPDF_Document* pSrcDoc, CPDF_Dictionary* pPageDict);
  ~CPE_FlatPage();
  FX_NONCOPYABLE(CPE_FlatPage);

  // Boxes and rotation of the page on the target page dictionary, and the annotations to draw.
  CPDF_Dictionary* PreparePageDictionary(CPDF_Dictionary* pTarget);
  // Flattens into pTargetDoc (a new page appended), or in place when it is null.
  void Flatten(CPDF_Document* pTargetDoc);

  int GetPageIndex() const { return m_PageIndex; }

 private:
  int m_PageIndex;
  int m_Value;
  CPDF_Document* m_pSrcDoc;
  CPDF_Dictionary* m_pPageDict;  // the copy, owned
  CFX_PtrArray m_Annots;         // CPDF_Dictionary* inside the copy
};

class CPE_FlatBasic {
 public:
  CPE_FlatBasic();
  // Out of line: the vtable belongs to this library.
  virtual ~CPE_FlatBasic();
  FX_NONCOPYABLE(CPE_FlatBasic);

  // Pages first to last (1-based; 0 for either means every page) into pTargetDoc, or in place
  // when it is null. 0 for a range outside the document.
  virtual int FlattenPageRange(CPDF_Document* pSrcDoc, CPDF_Document* pTargetDoc, int value, int first, int last);
  // The range flattened into a new document written to path. 0 for a bad range.
  virtual int FlattenToNewDocument(CPDF_Document* pSrcDoc, const CFX_WideString& path, int value, int first,
                                   int last);
  // One page (0-based).
  virtual int FlattenPage(int index, CPDF_Document* pSrcDoc, CPDF_Document* pTargetDoc);
  virtual void SetProgressCallback(PDE_FlattenProgressProc callback, void* pUserData);

  // Pages first to last (0-based) that exist; the pages collected before are dropped.
  void CollectPages(CPDF_Document* pSrcDoc, int value, int first, int last);
  int FlattenCollectedPages(CPDF_Document* pTargetDoc, int first, int last);

 private:
  void ClearPages();

  CFX_PtrArray m_Pages;  // CPE_FlatPage*, owned
  PDE_FlattenProgressProc m_Callback;
  void* m_pUserData;
};

class CPE_PagesFlatter {
 public:
  CPE_PagesFlatter() = default;
  // Out of line: the vtable belongs to this library.
  virtual ~CPE_PagesFlatter();

  // Draws the widgets into the page; the page's other annotations (pop-ups aside) are kept.
  void FlattenWidgets(CPDF_Document* pDoc, CPDF_Dictionary* pPageDict, const CFX_PtrArray& widgets);
  // The same for the page at the index (looked up as above when it is not that page).
  void FlattenWidgetsOfPage(CPDF_Document* pDoc, CPDF_Dictionary* pPageDict, const CFX_PtrArray& widgets, int index);
};

// The compression run's step: the page's widget annotations burnt into its content.
void CompressPipeline_FlattenPageWidgets(CPDF_Document* pDoc, int index);

// A copy of the object (and of what it refers to) in pTarget, or null. Numbers already copied are
// found in the flattener's object map.
CPDF_Object* CopyObjectToDocument(CPDF_Object* pObj, CPDF_Document* pTarget);
// The page's content, decoded, as the stream's data.
void CopyPageContent(CPDF_Dictionary* pPageDict, CPDF_Stream* pStream);
