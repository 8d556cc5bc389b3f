// The core's page over a page dictionary of a PDF-core document.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fpdfapi/parser/cpdf_document.h"
#include "fxcrt/fx_coordinates.h"
#include "qndcore/QndCore.h"

struct CPDF_ParseOptions;

class CPDF_Page;
class CPDF_Parser;

namespace qndcore {

class RenderCache;
class ObjectTable;

// Boxes, rotation and size are read from the dictionary when the page is made (and again by
// Reload after the dictionary changed). Pages count their takers: the maker holds the first
// reference, AddRef adds one, Release drops one and the last one frees the page. A page shares
// its document's parser, so that it can be used and released after the document closed.
class Page : public IQndCore_Page {
 public:
  Page(std::shared_ptr<CPDF_Parser> parser, CPDF_Dictionary* pageDict);
  // Over a PDF-core document that its maker keeps for as long as the page lives.
  Page(CPDF_Document* doc, CPDF_Dictionary* pageDict);

  void AddRef() { ++m_refs; }
  void Release() override;

  int Parse() override;
  int IsParsed() override;
  float GetWidth() override { return m_width; }
  float GetHeight() override { return m_height; }
  int GetRotation() override { return m_rotation; }
  float GetUnitFactor() override { return m_userUnit; }
  int GetMediaBox(QndCore_FloatRect* rect) override;
  int GetCropBox(QndCore_FloatRect* rect) override;
  void GetDisplayMatrix(IQndCore_Matrix* matrix, int x, int y, int width, int height, int rotate) override;
  int HasTransparency() override;
  int PrepareRender() override;
  void FinishRender() override;
  IQndCore_PageHandler* GetHandler() override { return reinterpret_cast<IQndCore_PageHandler*>(m_dict); }
  IQndCore_TextPage* GetTextPage() override;
  IQndCore_AnnotList* GetAnnotList() override;
  // The object list and content regeneration (edit/QndPageObjects.cpp, edit/QndContent.cpp).
  int GetObjectCount() override;
  IQndCore_PageObject* GetObject(int index) override;
  int GetObjectIndex(IQndCore_PageObject* object) override;
  IQndCore_PageObject* GetObjectAt(float x, float y) override;
  int InsertObject(int index, IQndCore_PageObject* object) override;
  int RemoveObject(IQndCore_PageObject* object) override;
  int MoveObjectTo(IQndCore_PageObject* object, int index) override;
  int BringToFront(IQndCore_PageObject* object) override;
  int SendToBack(IQndCore_PageObject* object) override;
  IQndCore_PageObject* AddImageObject(const wchar_t* path, float x, float y, float width, float height,
                                      float opacity) override;
  IQndCore_PageObject* ReplaceImage(IQndCore_PageObject* object, const wchar_t* path) override;
  int GenerateContent() override;
  // Placed signatures (edit/QndSigner.cpp).
  IQndCore_SignatureObject* GetSignatureAt(float x, float y) override;
  int RemoveSignature(IQndCore_SignatureObject* signature) override;
  // The signature wrapper of a form object of this page (made on first request).
  IQndCore_SignatureObject* SignatureOf(IQndCore_PageObject* object);
  void FreeSignatures();

  // The page's object table (parsing the page when needed).
  ObjectTable* Objects();
  // The objects changed: the next GenerateContent writes them.
  void MarkContentChanged() { m_contentDirty = true; }
  bool IsContentChanged() const { return m_contentDirty; }
  // Counts the times the page's objects were made anew from its content (Reload); whoever keeps
  // pointers to them checks it.
  int Generation() const { return m_generation; }

  CPDF_Document* GetDocument() const { return m_doc; }
  // The parser the page shares with its document; what is handed out for the page holds it too.
  const std::shared_ptr<CPDF_Parser>& Parser() const { return m_parser; }
  CPDF_Dictionary* GetPageDict() const { return m_dict; }
  // The PDF core's page holding the objects (parsed by Parse); null when it cannot be made.
  CPDF_Page* GetPdfPage();
  // Reads boxes, rotation and user unit again from the dictionary; what was parsed goes as with
  // ContentChanged.
  void Reload();
  // The dictionary's content changed: what was parsed is dropped (kept alive until a render that
  // started on it has finished) and the page is parsed anew on its next use.
  void ContentReplaced();
  // The visible area (the effective crop box) in page space.
  const CFX_FloatRect& GetBBox() const { return m_bbox; }
  const CFX_FloatRect& GetMediaRect() const { return m_mediaBox; }
  // Page space to the device rectangle (x, y, width, height), rotated as GetDisplayMatrix says.
  CFX_Matrix DisplayMatrix(int x, int y, int width, int height, int rotate) const;
  // Nonzero between PrepareRender and its FinishRender.
  int RenderDepth() const { return m_renderDepth; }
  // What renders keep for one another while a render bracket is open; null outside one.
  RenderCache* GetRenderCache() const { return m_renderCache.get(); }

 protected:
  virtual ~Page();

 private:
  // First, so that it goes last: everything below may free into the document's caches.
  std::shared_ptr<CPDF_Parser> m_parser;
  CPDF_Document* m_doc;
  CPDF_Dictionary* m_dict;
  std::unique_ptr<CPDF_Page> m_pdfPage;
  // Parsed content replaced while a render bracket was open, freed when the bracket closes.
  std::vector<std::unique_ptr<CPDF_Page>> m_retired;
  std::unique_ptr<RenderCache> m_renderCache;
  std::unique_ptr<ObjectTable> m_objects;
  std::map<IQndCore_PageObject*, class SignatureObject*> m_signatures;  // owned
  bool m_contentDirty = false;
  int m_generation = 0;
  std::atomic<int> m_refs{1};
  int m_renderDepth = 0;
  int m_transparency = -1;  // not computed yet
  CFX_FloatRect m_mediaBox;
  CFX_FloatRect m_bbox;
  bool m_hasCropBox = false;
  int m_rotation = 0;
  float m_width = 0;
  float m_height = 0;
  float m_userUnit = 1;
};

// How the editor's pages are parsed: every clip stays with what it clips, as objects are moved
// and written back.
CPDF_ParseOptions EditParseOptions();

// The page's content streams decoded and joined (each followed by a line break).
std::string JoinedPageContent(CPDF_Dictionary* pageDict);

// An inherited page attribute: the page's own value, else its nearest ancestor's (at most 999
// ancestors are asked; a loop of parents ends the walk). References are followed.
CPDF_Object* GetInheritedAttr(CPDF_Dictionary* pageDict, const CFX_ByteStringView& key);

}  // namespace qndcore
