#include "document/QndDocumentImpl.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "design/QndPageDesignImpl.h"
#include "edit/QndFontImpl.h"
#include "QndLock.h"
#include "document/QndPageImpl.h"
#include "annot/QndAnnotImpl.h"
#include "QndSdk.h"
#include "fpdfapi/parser/cpdf_security_handler.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fxcrt/fx_stream.h"

namespace qndcore {

namespace {

constexpr int kMaxInheritDepth = 999;
const char* const kInheritedKeys[] = {"Resources", "MediaBox", "CropBox", "Rotate"};
// A file is read whole; files beyond this size are refused (the core's offsets are 32-bit).
constexpr FX_FILESIZE kMaxFileSize = 0x7FFFFFFF;

// The whole file in a block from FX_Alloc; null when it cannot be opened or read.
FX_LPBYTE ReadWholeFile(const wchar_t* path, size_t* size) {
  IFX_FileRead* file = path ? FX_CreateFileReadW(path) : nullptr;
  if (!file) return nullptr;
  FX_FILESIZE length = file->GetSize();
  FX_LPBYTE data = nullptr;
  if (length >= 0 && length < kMaxFileSize) {
    data = static_cast<FX_LPBYTE>(FX_Alloc(static_cast<size_t>(length) + 1));
    if (data && length > 0 && !file->ReadBlock(data, 0, static_cast<size_t>(length))) {
      FX_Free(data);
      data = nullptr;
    }
  }
  file->Release();
  *size = data ? static_cast<size_t>(length) : 0;
  return data;
}

// A document of empty pages as PDF text.
std::string BlankDocumentText(float width, float height, int pageCount) {
  std::vector<std::string> objects;
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < pageCount; ++i) kids += std::to_string(i + 3) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) + " >>");
  char box[96];
  std::snprintf(box, sizeof(box), "[0 0 %.4f %.4f]", width, height);
  for (int i = 0; i < pageCount; ++i)
    objects.push_back(std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") + box + " /Resources << >> >>");
  std::string text = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(text.size());
    text += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = text.size();
  text += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char line[24];
    std::snprintf(line, sizeof(line), "%010u 00000 n \n", static_cast<unsigned>(off));
    text += line;
  }
  text += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  return text;
}

// UTF-8 to the single bytes of PDFDocEncoding, as far as the characters fit (Latin-1 range);
// empty when a character does not fit or the text is plain ASCII already.
CFX_ByteString Utf8ToLatin1(const CFX_ByteString& utf8) {
  CFX_WideString wide = CFX_WideString::FromUTF8(utf8.AsView());
  bool changed = false;
  CFX_ByteString out;
  for (int i = 0; i < wide.GetLength(); ++i) {
    FX_WCHAR c = wide.GetAt(i);
    if (c > 0xFF) return CFX_ByteString();
    if (c > 0x7F) changed = true;
    out += static_cast<FX_CHAR>(c);
  }
  return changed ? out : CFX_ByteString();
}

// Live documents, so that a page given new content through its handler alone can reach the page
// objects handed out for it. Interface thread only, like every document.
std::set<Document*>& LiveDocuments() {
  static std::set<Document*> documents;
  return documents;
}

// The shared parsers by the PDF-core document each made, while they live.
std::map<const CPDF_IndirectObjectTable*, std::weak_ptr<CPDF_Parser>>& SharedParsers() {
  static std::map<const CPDF_IndirectObjectTable*, std::weak_ptr<CPDF_Parser>> parsers;
  return parsers;
}

}  // namespace

void ReloadPageObjects(CPDF_Dictionary* pageDict) {
  for (Document* doc : LiveDocuments()) doc->ReloadPageObject(pageDict);
}

Document* DocumentOf(CPDF_Document* core) {
  if (!core) return nullptr;
  for (Document* doc : LiveDocuments())
    if (doc->GetCoreDoc() == core) return doc;
  return nullptr;
}

SharedParser ShareParser(CPDF_Parser* parser) {
  SharedParser shared(parser, [](CPDF_Parser* p) {
    CoreGuard guard;
    CPDF_Document* doc = p->GetDocument();
    SharedParsers().erase(doc);
    ReleaseFontWrappers(doc);
    DropAnnotStore(doc);
    delete p;
  });
  SharedParsers()[parser->GetDocument()] = shared;
  return shared;
}

SharedParser ParserOf(const CPDF_IndirectObjectTable* table) {
  auto it = table ? SharedParsers().find(table) : SharedParsers().end();
  return it != SharedParsers().end() ? it->second.lock() : nullptr;
}

void Document::ReloadPageObject(CPDF_Dictionary* pageDict) {
  auto it = m_pageObjects.find(pageDict);
  if (it != m_pageObjects.end()) it->second->Reload();
}

CPDF_Object* FindInheritedEntry(CPDF_Dictionary* pageDict, const CFX_ByteStringView& key) {
  CPDF_Dictionary* node = pageDict;
  for (int depth = 0; node && depth < kMaxInheritDepth; ++depth) {
    if (CPDF_Object* value = node->GetElement(key)) return value;
    CPDF_Dictionary* parent = node->GetDict("Parent");
    if (parent == node) break;
    node = parent;
  }
  return nullptr;
}

void MaterialiseInheritedAttrs(CPDF_Dictionary* pageDict) {
  for (const char* key : kInheritedKeys) {
    if (pageDict->GetElement(key)) continue;
    CPDF_Object* value = FindInheritedEntry(pageDict, key);
    if (value) pageDict->SetAt(key, value->Clone());
  }
}

Document::Document() : m_link(std::make_shared<Document*>(this)) { LiveDocuments().insert(this); }

Document::~Document() {
  Close(0);
  if (m_pageDesign) {
    m_pageDesign->Detach();
    m_pageDesign->Release();
  }
  LiveDocuments().erase(this);
}

IQndCore_PageDesign* Document::GetPageDesign() {
  CoreGuard guard;
  if (!m_pageDesign) m_pageDesign = new PageDesign(this);
  m_pageDesign->AddRef();
  return m_pageDesign;
}

void Document::ReleasePages() {
  for (auto& entry : m_pageObjects) entry.second->Release();
  m_pageObjects.clear();
  m_pages.clear();
}

void Document::Close(int mode) {
  CoreGuard guard;
  // The file was read whole at load time: nothing on disk is held, so mode 1 keeps everything.
  if (mode == 1) return;
  // Page editors and creators handed out for what the document held end here: after a load of
  // another file they must not change or write that one.
  *m_link = nullptr;
  m_link = std::make_shared<Document*>(this);
  if (m_pageDesign) m_pageDesign->OnDocumentReset();
  ReleasePages();
  // The parser goes now, with the fonts and annotation objects handed out, unless something taken
  // from the document still holds it (a page, an annotation list, a copy of an object): then with
  // the last of those.
  m_parser.reset();
  m_encrypted = false;
  m_fullAccess = true;
  m_permissions = -4;
  m_security = SecurityChoice();
  m_savedSecurityNoted = false;
}

void Document::CollectPages(CPDF_Document* doc) {
  // The core's reading of the tree, so that the editor, the compressor and a saved copy agree.
  for (int i = 0; i < doc->GetPageCount(); ++i) {
    if (CPDF_Dictionary* page = doc->GetPage(i)) m_pages.push_back(page);
  }
}

void Document::SetPassword(const char* password) { m_password = password ? password : ""; }

int Document::Parse(FX_LPBYTE data, size_t size) {
  IFX_MemoryStream* stream = FX_CreateMemoryStreamOverBuffer(data, size, TRUE);
  if (!stream) {
    FX_Free(data);
    return QNDCORE_LOAD_FILE_ERROR;
  }
  auto* parser = new CPDF_Parser;
  parser->SetPassword(m_password.AsView());
  FX_DWORD result = parser->StartParse(stream, FALSE, TRUE);
  // "Identity" crypt filters open with any password; the document is still protected when the one
  // set does not give its key, and the editor asks for the right one as for any protected file.
  CPDF_SecurityHandler* handler = result == PDFPARSE_ERROR_SUCCESS ? parser->GetSecurityHandler() : nullptr;
  CPDF_StandardSecurityHandler* standard = handler ? handler->AsStandardHandler() : nullptr;
  if (standard && !standard->PasswordGivesKey()) result = PDFPARSE_ERROR_PASSWORD;
  if (result != PDFPARSE_ERROR_SUCCESS || !parser->GetDocument()) {
    delete parser;
    return result == PDFPARSE_ERROR_SUCCESS ? QNDCORE_LOAD_FORMAT_ERROR : static_cast<int>(result);
  }
  Close(0);
  m_parser = ShareParser(parser);
  CollectPages(parser->GetDocument());
  m_encrypted = parser->GetEncryptDict() != nullptr;
  m_fullAccess = parser->IsOwner() != 0;
  m_permissions = m_encrypted ? static_cast<int>(parser->GetPermissions()) : -4;
  return QNDCORE_LOAD_OK;
}

int Document::Load(const wchar_t* path, int mode) {
  CoreGuard guard;
  if (mode == 1 && m_parser) {
    size_t size = 0;
    FX_LPBYTE data = ReadWholeFile(path, &size);
    if (!data) return QNDCORE_LOAD_FILE_ERROR;
    FX_Free(data);
    if (m_savedSecurityNoted) {
      m_security = m_savedSecurity;
      m_savedSecurityNoted = false;
      switch (m_security.kind) {
        case SecurityChoice::kSourceSecurity:
          m_encrypted = m_parser->GetEncryptDict() != nullptr;
          m_fullAccess = m_parser->IsOwner() != 0;
          m_permissions = m_encrypted ? static_cast<int>(m_parser->GetPermissions()) : -4;
          break;
        case SecurityChoice::kNoSecurity:
          m_encrypted = false;
          m_fullAccess = true;
          m_permissions = -4;
          break;
        case SecurityChoice::kNewSecurity:
          // Whoever chose the passwords has every right to the file.
          m_encrypted = true;
          m_fullAccess = true;
          m_permissions = m_security.permissions;
          break;
      }
    }
    return QNDCORE_LOAD_OK;
  }
  size_t size = 0;
  FX_LPBYTE data = ReadWholeFile(path, &size);
  if (!data) return QNDCORE_LOAD_FILE_ERROR;
  return Parse(data, size);
}

int Document::CheckPassword(const char* password, int length, int asOwner) {
  CoreGuard guard;
  if (!m_parser) return 0;
  CFX_ByteString given = length < 0 ? CFX_ByteString(password ? password : "")
                                    : CFX_ByteString(reinterpret_cast<FX_LPCBYTE>(password), length);
  CPDF_SecurityHandler* handler = m_parser->GetSecurityHandler();
  CPDF_StandardSecurityHandler* standard = handler ? handler->AsStandardHandler() : nullptr;
  if (!standard) return m_encrypted ? 0 : 1;
  int cipher = 0, keylen = 0;
  FX_LPCBYTE currentKey = nullptr;
  standard->GetCipher(cipher, currentKey, keylen);
  FX_BYTE key[32];
  std::vector<CFX_ByteString> forms = {given};
  if (standard->GetRevision() <= 4) {
    CFX_ByteString latin = Utf8ToLatin1(given);
    if (!latin.IsEmpty()) forms.push_back(latin);
  }
  for (const CFX_ByteString& form : forms) {
    FX_LPCBYTE bytes = form.raw_str();
    FX_DWORD n = form.GetLength();
    if (standard->VerifyPassword(bytes, n, TRUE, key, keylen)) {
      // An empty owner password counts only when it opens the document as user password too.
      if (n > 0 || standard->VerifyPassword(bytes, n, FALSE, key, keylen)) return 1;
    }
    if (!asOwner && standard->VerifyPassword(bytes, n, FALSE, key, keylen)) return 1;
  }
  return 0;
}

int Document::CreateNew(float width, float height, int pageCount) {
  CoreGuard guard;
  if (pageCount < 0 || !(width > 0) || !(height > 0)) return 0;
  std::string text = BlankDocumentText(width, height, pageCount);
  auto* data = static_cast<FX_LPBYTE>(FX_Alloc(text.size()));
  if (!data) return 0;
  std::memcpy(data, text.data(), text.size());
  CFX_ByteString password = m_password;
  m_password.Empty();
  int result = Parse(data, text.size());
  m_password = password;
  return result == QNDCORE_LOAD_OK ? 1 : 0;
}

int Document::GetPageCount() {
  CoreGuard guard;
  return static_cast<int>(m_pages.size());
}

IQndCore_Page* Document::GetPage(int index) {
  CoreGuard guard;
  if (index < 0 || index >= GetPageCount()) return nullptr;
  CPDF_Dictionary* dict = m_pages[static_cast<size_t>(index)];
  Page*& page = m_pageObjects[dict];
  if (!page) page = new Page(m_parser, dict);
  page->AddRef();
  return page;
}

void Document::GetPageSizes(int count, float* widths, float* heights) {
  CoreGuard guard;
  int n = count < GetPageCount() ? count : GetPageCount();
  for (int i = 0; i < n; ++i) {
    IQndCore_Page* page = GetPage(i);
    if (widths) widths[i] = page->GetWidth();
    if (heights) heights[i] = page->GetHeight();
    page->Release();
  }
}

int Document::GetPermissions() { return m_permissions; }
int Document::HasFullAccess() { return m_fullAccess ? 1 : 0; }
int Document::IsEncrypted() { return m_encrypted ? 1 : 0; }

CPDF_Dictionary* Document::InfoDict() {
  CPDF_Dictionary* trailer = m_parser ? m_parser->GetTrailer() : nullptr;
  return trailer ? trailer->GetDict("Info") : nullptr;
}

const char* Document::InfoText(const char* key) {
  CoreGuard guard;
  CPDF_Dictionary* info = InfoDict();
  CPDF_Object* value = info ? info->GetElementValue(key) : nullptr;
  m_infoText.clear();
  if (value && value->IsString()) {
    CFX_ByteString utf8 = value->GetUnicodeText().UTF8Encode();
    m_infoText.assign(utf8.c_str(), static_cast<size_t>(utf8.GetLength()));
  }
  return m_infoText.c_str();
}

int Document::SetModDate(const char* date) {
  CoreGuard guard;
  CPDF_Document* doc = GetCoreDoc();
  CPDF_Dictionary* trailer = m_parser ? m_parser->GetTrailer() : nullptr;
  if (!doc || !trailer || !date) return 0;
  CPDF_Dictionary* info = InfoDict();
  if (!info) {
    info = CPDF_Dictionary::Create();
    if (!info) return 0;
    FX_DWORD objnum = doc->AddIndirectObject(info);
    trailer->SetAtReference("Info", doc, objnum);
  }
  info->SetAtString("ModDate", date);
  return 1;
}

void Document::NoteSavedSecurity(const SecurityChoice& written) {
  m_savedSecurityNoted = true;
  m_savedSecurity = written;
}

void Document::RebuildPageTree() {
  CPDF_Document* doc = GetCoreDoc();
  CPDF_Dictionary* root = doc ? doc->GetRoot() : nullptr;
  if (!root) return;
  CPDF_Dictionary* tree = root->GetDict("Pages");
  if (!tree || tree->GetObjNum() == 0) {
    tree = CPDF_Dictionary::Create();
    tree->SetAtName("Type", "Pages");
    root->SetAtReference("Pages", doc, doc->AddIndirectObject(tree));
  }
  FX_DWORD treeNum = tree->GetObjNum();
  // The pages first take what they inherit, while their old ancestors are still theirs.
  for (CPDF_Dictionary*& page : m_pages) {
    MaterialiseInheritedAttrs(page);
    if (page->GetObjNum() == 0) {
      // A page written straight into a "Kids" array: it becomes an object of its own.
      CPDF_Dictionary* copy = static_cast<CPDF_Dictionary*>(page->Clone());
      doc->AddIndirectObject(copy);
      page = copy;
    }
  }
  CPDF_Array* kids = CPDF_Array::Create();
  for (CPDF_Dictionary* page : m_pages) {
    kids->AddReference(doc, page->GetObjNum());
    page->SetAtReference("Parent", doc, treeNum);
  }
  tree->SetAt("Kids", kids);
  tree->SetAtInteger("Count", static_cast<int>(m_pages.size()));
  doc->ReloadPageList();
}

}  // namespace qndcore

extern "C" QNDCORE_API IQndCore_Document* DERIR_NewDocument(void) {
  if (!qndcore::IsLoaded()) return nullptr;
  return new qndcore::Document;
}

extern "C" QNDCORE_API void DERIR_ReleaseDocument(IQndCore_Document* document) {
  qndcore::CoreGuard guard;
  delete static_cast<qndcore::Document*>(document);
}
