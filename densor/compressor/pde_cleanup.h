// The removal steps of a compression run: actions and scripts, comments and other annotations
// with their appearances, thumbnails, piece information, embedded files, renditions, document
// information and metadata, print preferences, outline entries and links that lead nowhere, and
// the stream pass. Every step works in place on the parsed document and never fails: a missing
// key, page or object of the wrong type makes the step skip that item.
//
// Deleted objects stay referenced where they were (a deleted annotation stays in its page's
// "Annots"); the object pass before saving removes what is left dangling.
#pragma once

#include "fxcrt/fx_basic.h"
#include "pde_objects.h"

class CPDF_Array;
class CPDF_Dictionary;
class CPDF_Document;
class CPDF_NameTree;
class CPDF_Object;
class CPDF_Parser;
class CPDF_Stream;

// Annotation classes of AnnotSubtypeClass.
#define PDE_ANNOT_FORMFIELD 1   // a Widget with "FT" on itself or an ancestor
#define PDE_ANNOT_MULTIMEDIA 2  // Screen, RichMedia, Movie, Sound
#define PDE_ANNOT_TEXTMARKUP 3  // Highlight, Caret, Text, Underline, Squiggly, StrikeOut
#define PDE_ANNOT_COMMENT 4     // markup annotations: Text, FreeText, Line, ... Ink, FileAttachment, Sound
#define PDE_ANNOT_POPUP 5
#define PDE_ANNOT_FILEATTACHMENT 6
#define PDE_ANNOT_LINK 7

bool AnnotSubtypeClass(const CPDF_Dictionary* pAnnot, int nClass);

// Byte strings owned by the list.
class CPDE_ByteStrings {
 public:
  CPDE_ByteStrings() = default;
  ~CPDE_ByteStrings() { RemoveAll(); }
  FX_NONCOPYABLE(CPDE_ByteStrings);

  int GetSize() const { return m_Items.GetSize(); }
  const CFX_ByteString& GetAt(int i) const { return *static_cast<CFX_ByteString*>(m_Items[i]); }
  bool Add(const CFX_ByteString& str);
  void RemoveAll();

 private:
  CFX_PtrArray m_Items;
};

// The stream dictionary's filter names in order (a reference followed; empty names skipped).
int GetFilterNames(const CPDF_Dictionary* pDict, CPDE_ByteStrings& names);
bool HasFilterName(const CPDE_ByteStrings& names, const CFX_ByteStringView& name);

// Type lists are action type names separated by "," ("GoToR,Launch"); an action matches when its
// "S" equals one of them exactly.
//
// Removes the matching actions from the chain that starts at pAction (linked by "Next"), which
// pHolder holds under key (empty: "A"). A removed action with an indirect successor is replaced
// by it; an indirect one is deleted, a direct one loses "S" and "Type".
void RemoveActionsOfTypes(CPDF_Document* pDoc, CPDF_Dictionary* pAction, CPDF_Dictionary* pHolder,
                          const CFX_ByteStringView& types, const CFX_ByteStringView& key);
// The same for each trigger of an additional-actions dictionary.
void RemoveAdditionalActionsOfTypes(CPDF_Document* pDoc, CPDF_Dictionary* pAA, const CFX_ByteStringView& types);

// Page ranges: first and last page index; (-1, -1) is every page; anything outside the document
// makes the step do nothing.
//
// Reset, submit and import actions of the range's widgets and links.
void DiscardSIRActions(CPDF_Document* pDoc, int first, int last);
// The page's additional actions, and those and the actions of its annotations.
void RemovePageActions(CPDF_Document* pDoc, const CFX_ByteStringView& types, int first, int last);
// Deletes the range's annotations of the class.
void DeleteAnnotationsOfClass(CPDF_Document* pDoc, int nClass, int first, int last);
// Deletes the range's annotations of any of the classes with their pop-ups and appearances.
void DeleteAnnotationsWithAppearances(CPDF_Document* pDoc, const int* pClasses, int nClasses, int first,
                                      int last);

// The actions of every outline item.
void RemoveOutlineActions(CPDF_Document* pDoc, const CFX_ByteStringView& types);
void RemoveOutlineItemActions(CPDF_Document* pDoc, CPDF_Dictionary* pOutline, const CFX_ByteStringView& types);

void RemoveDocumentJavaScript(CPDF_Document* pDoc);
void RemoveFormFieldJavaScript(CPDF_Document* pDoc);
void RemovePrintPreferences(CPDF_Document* pDoc);
// A document without outlines opens without the outline panel: page modes that show it go.
void RemoveOutlinePageModes(CPDF_Document* pDoc);
void RemoveAcroForm(CPDF_Document* pDoc);
// The information dictionary (from every trailer) and the catalog's metadata; nothing when the
// document has no information dictionary.
void RemoveInfoAndMetadata(CPDF_Document* pDoc, CPDF_Parser* pParser);
// Whether the document still has an information dictionary (the trailer names one).
bool HasInfoDictionary(CPDF_Document* pDoc);

// What destinations are checked against: the page dictionaries' numbers (last page first), the
// named-destination tree and the catalog's "Dests".
class CPDE_Destinations {
 public:
  explicit CPDE_Destinations(CPDF_Document* pDoc);
  ~CPDE_Destinations();
  FX_NONCOPYABLE(CPDE_Destinations);

  // Collects the three; what the document lacks stays empty.
  void Collect();
  const CFX_DWordArray& PageObjectNumbers() const { return m_PageNums; }
  bool IsPage(FX_DWORD objnum) const { return m_PageSet.Has(objnum); }
  CPDF_NameTree* NameTree() const { return m_pNameTree; }
  // The catalog destination of the name, or null.
  CPDF_Object* CatalogDest(const CFX_ByteStringView& name) const;

 private:
  CPDF_Document* m_pDoc;
  CFX_DWordArray m_PageNums;
  CPDE_NumberSet m_PageSet;
  CPDF_NameTree* m_pNameTree;
  CFX_CompactStringMap m_CatalogDests;
};

int CollectPageObjectNumbers(CPDF_Document* pDoc, CFX_DWordArray& pageNums);
// A new name tree over the catalog's "Names" "Dests" (the caller deletes it), or null.
CPDF_NameTree* GetDestsNameTree(CPDF_Document* pDoc);
void CollectCatalogDests(CPDF_Document* pDoc, CFX_CompactStringMap& dests);

// Results of ResolveDestination (the caller starts with PDE_DEST_DEAD).
#define PDE_DEST_PAGE 1
#define PDE_DEST_DEAD 0
#define PDE_DEST_UNKNOWN_NAME (-1)
#define PDE_DEST_UNUSABLE (-2)
void ResolveDestination(CPDF_Document* pDoc, CPDF_Object* pDest, int& result, const CPDE_Destinations& dests);
// Outline leaves whose destination leads nowhere are unlinked and deleted.
void RemoveDeadOutlineItems(CPDF_Document* pDoc, const CPDE_Destinations& dests);
// Dead go-to actions and destinations of the range's links; a link left with neither is deleted.
void RemoveDeadLinkActions(CPDF_Document* pDoc, const CPDE_Destinations& dests, int first, int last);

// Re-encodes an image stream of the document (CPDE_ImageOptimizer::RecompressFlateImage: an LZW
// image as a Flate image).
typedef void (*PDE_RecompressImageProc)(CPDF_Document* pDoc, CPDF_Stream* pStream);
// Deletes metadata streams, piece information of forms, Flate-compresses unfiltered streams when
// that is smaller, codes Flate streams again when that is smaller, and hands every stream that is not a mask to recompress (when given).
void OptimizeStreams(CPDF_Document* pDoc, PDE_RecompressImageProc recompress);
// True when the stream had no filter and its Flate encoding is shorter than its "Length".
bool FlateCompressUnfilteredStream(CPDF_Stream* pStream);
// True when the stream's outermost filter is Flate and coding its data again at the strongest
// setting made it shorter (the stream then holds the new data; filters and parameters stay), or
// when it was ASCII armour over Flate data: the armour is taken off and the Flate data kept,
// coded again when that is shorter. Flate data that its header says was deflated at the strongest
// levels already is not coded again.
bool RecompressFlateStream(CPDF_Stream* pStream);
