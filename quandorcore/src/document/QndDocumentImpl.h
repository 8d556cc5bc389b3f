// The core's document over a parser of the PDF core, its page editor and its creator.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "qndcore/QndCore.h"

namespace qndcore {

class Document;
class Font;
class Page;
class PageDesign;

// The parser and the PDF-core document it made, shared by the document and by everything handed
// out that reads its objects: pages, annotation lists, copies of page objects, bookmark trees (text
// pages and structure analysers through their page). One still held when its document closes (a
// print session's page and annotation list, the clipboard's copy) reads what it read before and
// frees its objects into caches that are still there. The last owner also drops what the core
// keeps beside that document (font wrappers, fonts for typed text, annotation objects), so that
// nothing names it once it is freed.
using SharedParser = std::shared_ptr<CPDF_Parser>;
SharedParser ShareParser(CPDF_Parser* parser);
// The shared parser whose document is the table, while it lives; null otherwise.
SharedParser ParserOf(const CPDF_IndirectObjectTable* table);

// What a page editor or a creator keeps of its document: the document while it holds the file it
// held when they were made, null once it was closed, loaded another file or was freed (they then
// change and write nothing).
using DocumentLink = std::shared_ptr<Document*>;

// The security a save writes: the source file's own, none, or new passwords.
struct SecurityChoice {
  enum Kind { kSourceSecurity, kNoSecurity, kNewSecurity };
  Kind kind = kSourceSecurity;
  int permissions = -4;
  CFX_ByteString ownerPassword;
  CFX_ByteString userPassword;
  int cipher = 0;
  int keyLength = 0;
  int encryptMetadata = 1;
};

// A file is read whole into memory and parsed from there, so nothing holds the file open and a
// save may replace it; the document then goes on from the objects it holds. The page list is the
// document's own list of page dictionaries in order: page operations change the list and write
// the page tree anew, flat (every page a kid of the root, with the inherited attributes it used
// copied into it), so a page's dictionary, its handler, stays one object for the document's life.
class Document final : public IQndCore_Document {
 public:
  Document();
  ~Document();

  int Load(const wchar_t* path, int mode) override;
  void SetPassword(const char* password) override;
  int CheckPassword(const char* password, int length, int asOwner) override;
  void Close(int mode) override;
  int CreateNew(float width, float height, int pageCount) override;
  int GetPageCount() override;
  IQndCore_Page* GetPage(int index) override;
  void GetPageSizes(int count, float* widths, float* heights) override;
  int GetPermissions() override;
  int HasFullAccess() override;
  int IsEncrypted() override;
  const char* GetTitle() override { return InfoText("Title"); }
  const char* GetAuthor() override { return InfoText("Author"); }
  const char* GetSubject() override { return InfoText("Subject"); }
  const char* GetCreationDate() override { return InfoText("CreationDate"); }
  const char* GetModDate() override { return InfoText("ModDate"); }
  const char* GetProducer() override { return InfoText("Producer"); }
  int SetModDate(const char* date) override;
  IQndCore_PageEditor* GetPageEditor() override;
  IQndCore_Font* LoadFont(const LOGFONTW* logFont, int vertical, int translateName) override;
  IQndCore_Font* LoadStandardFont(const char* name, int encoding) override;
  IQndCore_BookmarkTree* GetBookmarkRoot() override;
  IQndCore_PageDesign* GetPageDesign() override;

  // The PDF core's document, or null before a load.
  CPDF_Document* GetCoreDoc() const { return m_parser ? m_parser->GetDocument() : nullptr; }
  CPDF_Parser* GetParser() const { return m_parser.get(); }
  const DocumentLink& Link() const { return m_link; }

  // The page list, which the page editor changes; RebuildPageTree writes it into the file's tree.
  std::vector<CPDF_Dictionary*>& Pages() { return m_pages; }
  void RebuildPageTree();
  // Copies of the source's listed pages, as new objects of this document (not yet in the list).
  std::vector<CPDF_Dictionary*> ImportPages(Document* source, const int* pages, int count);

  // The security the document has now: what its file had, or what the last save that it went on
  // from (Load with mode 1) wrote. A creator writes it unless told otherwise.
  const SecurityChoice& GetSecurity() const { return m_security; }
  // What a successful save wrote, taken over by Load (path, 1).
  void NoteSavedSecurity(const SecurityChoice& written);
  // The page handed out for the dictionary reads it anew; nothing when none was handed out.
  void ReloadPageObject(CPDF_Dictionary* pageDict);

 private:
  // Parses the bytes (taken over) into a new parser; a QNDCORE_LOAD_* result.
  int Parse(FX_LPBYTE data, size_t size);
  // The pages of the document's page tree in order.
  void CollectPages(CPDF_Document* doc);
  const char* InfoText(const char* key);
  CPDF_Dictionary* InfoDict();
  void ReleasePages();
  // The one wrapper of a font of the PDF core (null for null); fonts live with the parser.
  IQndCore_Font* WrapFont(CPDF_Font* font);

  SharedParser m_parser;
  DocumentLink m_link;  // cleared, and made anew, by each Close (0)
  CFX_ByteString m_password;
  std::vector<CPDF_Dictionary*> m_pages;
  // Pages handed out, one reference each held by the document.
  std::map<CPDF_Dictionary*, Page*> m_pageObjects;
  PageDesign* m_pageDesign = nullptr;  // made on first request, one reference held here
  bool m_encrypted = false;
  bool m_fullAccess = true;
  int m_permissions = -4;
  SecurityChoice m_security;
  bool m_savedSecurityNoted = false;
  SecurityChoice m_savedSecurity;
  std::string m_infoText;
};

// The page's own value of an inherited attribute, else the nearest ancestor's entry as stored
// (a reference stays a reference); null when none has it.
CPDF_Object* FindInheritedEntry(CPDF_Dictionary* pageDict, const CFX_ByteStringView& key);
// Gives the page its own copy of every inherited attribute it uses (Resources, MediaBox, CropBox,
// Rotate), so it no longer depends on its ancestors.
void MaterialiseInheritedAttrs(CPDF_Dictionary* pageDict);

// Pages handed out for that dictionary, by any live document, read their boxes and rotation anew.
void ReloadPageObjects(CPDF_Dictionary* pageDict);

// The live document that holds the PDF-core document, or null.
Document* DocumentOf(CPDF_Document* core);

}  // namespace qndcore
