// The page editor of a document, page imports between documents, and page-handler clones.
#include <algorithm>
#include <set>

#include "document/QndDocumentImpl.h"
#include "QndLock.h"
#include "fpdfapi/parser/fpdf_objects.h"

namespace qndcore {

namespace {

inline void* NumKey(FX_DWORD objnum) { return reinterpret_cast<void*>(static_cast<FX_UINTPTR>(objnum)); }

constexpr int kMaxImportDepth = 512;
constexpr int kMaxTreeDepth = 999;

// Keys of a page dictionary that belong to its place in the page tree, not to its content.
bool IsPlacementKey(const CFX_ByteString& key) { return key == "Parent" || key == "Type"; }

// Copies a value of another document into dest: references through the shared number map (an
// object met for the first time is imported with everything it reaches), containers element by
// element, anything else as it is.
CPDF_Object* ImportValue(CPDF_Document* dest, CPDF_Object* value, CFX_MapPtrToPtr* map, int depth) {
  if (!value || depth > kMaxImportDepth) return CPDF_Null::Create();
  switch (value->GetType()) {
    case PDFOBJ_REFERENCE: {
      auto* ref = static_cast<CPDF_Reference*>(value);
      void* mapped = nullptr;
      if (map->Lookup(NumKey(ref->GetRefObjNum()), mapped))
        return CPDF_Reference::Create(dest, static_cast<FX_DWORD>(reinterpret_cast<FX_UINTPTR>(mapped)));
      CPDF_Object* copy = ref->GetDirect() ? dest->ImportIndirectObject(ref, map) : nullptr;
      return copy ? static_cast<CPDF_Object*>(CPDF_Reference::Create(dest, copy->GetObjNum()))
                  : static_cast<CPDF_Object*>(CPDF_Null::Create());
    }
    case PDFOBJ_ARRAY: {
      auto* src = static_cast<CPDF_Array*>(value);
      CPDF_Array* out = CPDF_Array::Create();
      for (int i = 0; i < src->GetCount(); ++i) out->Add(ImportValue(dest, src->GetElement(i), map, depth + 1));
      return out;
    }
    case PDFOBJ_DICTIONARY: {
      auto* src = static_cast<CPDF_Dictionary*>(value);
      CPDF_Dictionary* out = CPDF_Dictionary::Create();
      FX_POSITION pos = src->GetStartPos();
      while (pos) {
        CFX_ByteString key;
        CPDF_Object* element = src->GetNextElement(pos, key);
        out->SetAt(key.AsView(), ImportValue(dest, element, map, depth + 1));
      }
      return out;
    }
    case PDFOBJ_STREAM:
      // Streams are always indirect; one met directly is copied through the import of its own.
      return value->Clone();
    default:
      return value->Clone();
  }
}

// Replaces the content keys of page (everything but its place in the tree) by copies of those of
// content, and points the annotations it now lists back at it.
void GivePageContent(CPDF_Dictionary* page, CPDF_Dictionary* content, CPDF_IndirectObjectTable* table) {
  std::vector<CFX_ByteString> old;
  FX_POSITION pos = page->GetStartPos();
  while (pos) {
    CFX_ByteString key;
    page->GetNextElement(pos, key);
    if (!IsPlacementKey(key)) old.push_back(key);
  }
  for (const CFX_ByteString& key : old) page->RemoveAt(key.AsView());
  pos = content->GetStartPos();
  while (pos) {
    CFX_ByteString key;
    CPDF_Object* value = content->GetNextElement(pos, key);
    if (!IsPlacementKey(key) && value) page->SetAt(key.AsView(), value->Clone());
  }
  page->SetAtName("Type", "Page");
  CPDF_Array* annots = page->GetArray("Annots");
  if (!annots || page->GetObjNum() == 0 || !table) return;
  for (int i = 0; i < annots->GetCount(); ++i) {
    CPDF_Dictionary* annot = annots->GetDictAt(i);
    if (annot && annot->KeyExist("P")) annot->SetAtReference("P", table, page->GetObjNum());
  }
}

class PageEditor final : public IQndCore_PageEditor {
 public:
  explicit PageEditor(DocumentLink doc) : m_link(std::move(doc)) {}
  ~PageEditor() = default;

  void Release() override { delete this; }
  int InsertPages(int index, IQndCore_Document* source, const int* pages, int count) override;
  int DeletePages(int first, int count) override;
  int MovePages(int target, const int* pages, int count) override;
  int ExtractPages(const int* pages, int count, IQndCore_Document* target) override;
  int ReplacePages(int index, int count, IQndCore_Document* source, const int* pages, int pageCount) override;
  int SetPageRotation(int page, int quarterTurns) override;
  int SetPageBoxA(int page, const QndCore_FloatRect* box) override { return SetBox(page, box, "MediaBox"); }
  int SetPageBoxB(int page, const QndCore_FloatRect* box) override { return SetBox(page, box, "CropBox"); }
  int EditPagePair(int a, int b) override;

 private:
  // The document while it lives; each operation answers 0 once it was freed.
  Document* Doc() const { return *m_link; }
  static int PageCount(Document* doc) { return static_cast<int>(doc->Pages().size()); }
  static bool IsPage(Document* doc, int index) { return index >= 0 && index < PageCount(doc); }
  int SetBox(int page, const QndCore_FloatRect* box, const char* key);

  DocumentLink m_link;
};

int PageEditor::InsertPages(int index, IQndCore_Document* source, const int* pages, int count) {
  CoreGuard guard;
  Document* document = Doc();
  if (!document || !source || !pages || count <= 0 || index < 0 || index > PageCount(document)) return 0;
  std::vector<CPDF_Dictionary*> copies = document->ImportPages(static_cast<Document*>(source), pages, count);
  if (copies.empty()) return 0;
  std::vector<CPDF_Dictionary*>& list = document->Pages();
  list.insert(list.begin() + index, copies.begin(), copies.end());
  document->RebuildPageTree();
  return 1;
}

int PageEditor::DeletePages(int first, int count) {
  CoreGuard guard;
  Document* document = Doc();
  if (!document || count <= 0 || !IsPage(document, first) || count > PageCount(document) - first) return 0;
  std::vector<CPDF_Dictionary*>& list = document->Pages();
  // The dictionaries stay objects of the document: handlers and clones of them remain valid.
  list.erase(list.begin() + first, list.begin() + first + count);
  document->RebuildPageTree();
  return 1;
}

int PageEditor::MovePages(int target, const int* pages, int count) {
  CoreGuard guard;
  Document* document = Doc();
  if (!document || !pages || count <= 0 || target < 0 || target > PageCount(document)) return 0;
  std::vector<CPDF_Dictionary*>& list = document->Pages();
  std::vector<CPDF_Dictionary*> moved;
  std::set<int> taken;
  for (int i = 0; i < count; ++i) {
    if (!IsPage(document, pages[i])) return 0;
    if (taken.insert(pages[i]).second) moved.push_back(list[static_cast<size_t>(pages[i])]);
  }
  int before = 0;
  std::vector<CPDF_Dictionary*> rest;
  for (int i = 0; i < PageCount(document); ++i) {
    if (taken.count(i)) {
      if (i < target) ++before;
    } else {
      rest.push_back(list[static_cast<size_t>(i)]);
    }
  }
  int at = target - before;
  rest.insert(rest.begin() + at, moved.begin(), moved.end());
  list.swap(rest);
  document->RebuildPageTree();
  return 1;
}

int PageEditor::ExtractPages(const int* pages, int count, IQndCore_Document* target) {
  CoreGuard guard;
  Document* document = Doc();
  if (!document) return 0;
  auto* dest = static_cast<Document*>(target);
  if (!dest || !dest->GetCoreDoc() || !pages || count <= 0) return 0;
  std::vector<CPDF_Dictionary*> copies = dest->ImportPages(document, pages, count);
  if (copies.empty()) return 0;
  dest->Pages().insert(dest->Pages().end(), copies.begin(), copies.end());
  dest->RebuildPageTree();
  return 1;
}

int PageEditor::ReplacePages(int index, int count, IQndCore_Document* source, const int* pages, int pageCount) {
  CoreGuard guard;
  Document* document = Doc();
  if (!document || !source || !pages || pageCount <= 0 || count <= 0 || !IsPage(document, index) ||
      count > PageCount(document) - index)
    return 0;
  std::vector<CPDF_Dictionary*> copies = document->ImportPages(static_cast<Document*>(source), pages, pageCount);
  if (copies.empty()) return 0;
  std::vector<CPDF_Dictionary*>& list = document->Pages();
  int same = std::min(count, static_cast<int>(copies.size()));
  CPDF_Document* doc = document->GetCoreDoc();
  for (int i = 0; i < same; ++i) {
    // The replaced page keeps its dictionary, so it stays the same page to handlers; the copy
    // only carried the content over and is dropped.
    CPDF_Dictionary* page = list[static_cast<size_t>(index + i)];
    CPDF_Dictionary* copy = copies[static_cast<size_t>(i)];
    GivePageContent(page, copy, doc);
    doc->DeleteIndirectObject(copy->GetObjNum());
    document->ReloadPageObject(page);
  }
  if (static_cast<int>(copies.size()) > same) {
    list.insert(list.begin() + index + same, copies.begin() + same, copies.end());
  } else if (count > same) {
    list.erase(list.begin() + index + same, list.begin() + index + count);
  }
  document->RebuildPageTree();
  return 1;
}

int PageEditor::SetPageRotation(int page, int quarterTurns) {
  CoreGuard guard;
  Document* document = Doc();
  if (!document || !IsPage(document, page)) return 0;
  CPDF_Dictionary* dict = document->Pages()[static_cast<size_t>(page)];
  dict->SetAtInteger("Rotate", ((quarterTurns % 4) + 4) % 4 * 90);
  document->RebuildPageTree();
  document->ReloadPageObject(dict);
  return 1;
}

int PageEditor::SetBox(int page, const QndCore_FloatRect* box, const char* key) {
  CoreGuard guard;
  Document* document = Doc();
  if (!document || !IsPage(document, page) || !box) return 0;
  CFX_FloatRect rect(std::min(box->left, box->right), std::min(box->bottom, box->top), std::max(box->left, box->right),
                     std::max(box->bottom, box->top));
  CPDF_Dictionary* dict = document->Pages()[static_cast<size_t>(page)];
  dict->SetAtRect(key, rect);
  document->RebuildPageTree();
  document->ReloadPageObject(dict);
  return 1;
}

int PageEditor::EditPagePair(int a, int b) {
  CoreGuard guard;
  Document* document = Doc();
  if (!document || !IsPage(document, a) || !IsPage(document, b)) return 0;
  std::vector<CPDF_Dictionary*>& list = document->Pages();
  std::swap(list[static_cast<size_t>(a)], list[static_cast<size_t>(b)]);
  document->RebuildPageTree();
  return 1;
}

// A page's content and attributes, held apart from its document: a direct copy of the page
// dictionary (references still point into the document) with what it inherited copied in.
struct PageClone {
  CPDF_Dictionary* content = nullptr;
  // The parser of the document whose objects the content names (when it names any): only a page of
  // that document, while it lives, may take the content, since the numbers mean nothing elsewhere.
  bool namesObjects = false;
  std::weak_ptr<CPDF_Parser> source;
  ~PageClone() {
    if (content) content->Release();
  }
};

// The table the references of a page lead into: its parent's, else that of the first reference
// among its values; null when it names no object.
CPDF_IndirectObjectTable* TableOf(CPDF_Object* value, int depth = 0) {
  if (!value || depth > kMaxImportDepth) return nullptr;
  switch (value->GetType()) {
    case PDFOBJ_REFERENCE:
      return static_cast<CPDF_Reference*>(value)->GetObjList();
    case PDFOBJ_ARRAY: {
      auto* array = static_cast<CPDF_Array*>(value);
      for (int i = 0; i < array->GetCount(); ++i)
        if (CPDF_IndirectObjectTable* table = TableOf(array->GetElement(i), depth + 1)) return table;
      return nullptr;
    }
    case PDFOBJ_DICTIONARY: {
      auto* dict = static_cast<CPDF_Dictionary*>(value);
      if (depth == 0)
        if (CPDF_IndirectObjectTable* table = TableOf(dict->GetElement("Parent"), depth + 1)) return table;
      FX_POSITION pos = dict->GetStartPos();
      while (pos) {
        CFX_ByteString key;
        if (CPDF_IndirectObjectTable* table = TableOf(dict->GetNextElement(pos, key), depth + 1)) return table;
      }
      return nullptr;
    }
    case PDFOBJ_STREAM:
      return TableOf(static_cast<CPDF_Stream*>(value)->GetDict(), depth + 1);
    default:
      return nullptr;
  }
}

}  // namespace

IQndCore_PageEditor* Document::GetPageEditor() { return m_parser ? new PageEditor(m_link) : nullptr; }

std::vector<CPDF_Dictionary*> Document::ImportPages(Document* source, const int* pages, int count) {
  std::vector<CPDF_Dictionary*> copies;
  CPDF_Document* dest = GetCoreDoc();
  CPDF_Document* src = source ? source->GetCoreDoc() : nullptr;
  if (!dest || !src || !pages) return copies;
  std::vector<CPDF_Dictionary*>& srcPages = source->Pages();
  std::vector<CPDF_Dictionary*> chosen;
  for (int i = 0; i < count; ++i) {
    if (pages[i] >= 0 && pages[i] < static_cast<int>(srcPages.size()))
      chosen.push_back(srcPages[static_cast<size_t>(pages[i])]);
  }
  if (chosen.empty()) return copies;

  if (src == dest) {
    // Copies inside one document share the resources; each copy gets its own annotations.
    for (CPDF_Dictionary* page : chosen) {
      auto* copy = static_cast<CPDF_Dictionary*>(page->Clone());
      MaterialiseInheritedAttrs(copy);
      FX_DWORD num = dest->AddIndirectObject(copy);
      if (CPDF_Array* annots = copy->GetArray("Annots")) {
        for (int i = 0; i < annots->GetCount(); ++i) {
          CPDF_Dictionary* annot = annots->GetDictAt(i);
          if (!annot) continue;
          auto* annotCopy = static_cast<CPDF_Dictionary*>(annot->Clone());
          if (annotCopy->KeyExist("P")) annotCopy->SetAtReference("P", dest, num);
          annots->SetAt(i, CPDF_Reference::Create(dest, dest->AddIndirectObject(annotCopy)));
        }
      }
      copies.push_back(copy);
    }
    return copies;
  }

  // References from the copied pages to the other document's catalog, page tree or pages that
  // are not copied must not pull that document in: they lead to this document's own catalog and
  // page tree instead (a link to a page left behind then leads nowhere).
  CFX_MapPtrToPtr map;
  CPDF_Dictionary* destRoot = dest->GetRoot();
  CPDF_Dictionary* destTree = destRoot ? destRoot->GetDict("Pages") : nullptr;
  FX_DWORD treeNum = destTree ? destTree->GetObjNum() : 0;
  if (src->GetRoot() && destRoot && src->GetRoot()->GetObjNum())
    map.SetAt(NumKey(src->GetRoot()->GetObjNum()), NumKey(destRoot->GetObjNum()));
  for (CPDF_Dictionary* page : srcPages) {
    if (page->GetObjNum()) map.SetAt(NumKey(page->GetObjNum()), NumKey(treeNum));
    CPDF_Dictionary* node = page->GetDict("Parent");
    for (int depth = 0; node && depth < kMaxTreeDepth; ++depth) {
      void* seen = nullptr;
      if (node->GetObjNum() == 0 || map.Lookup(NumKey(node->GetObjNum()), seen)) break;
      map.SetAt(NumKey(node->GetObjNum()), NumKey(treeNum));
      node = node->GetDict("Parent");
    }
  }
  for (CPDF_Dictionary* page : chosen) {
    CPDF_Dictionary* copy = CPDF_Dictionary::Create();
    FX_DWORD num = dest->AddIndirectObject(copy);
    if (page->GetObjNum()) map.SetAt(NumKey(page->GetObjNum()), NumKey(num));
    copies.push_back(copy);
  }
  for (size_t i = 0; i < chosen.size(); ++i) {
    CPDF_Dictionary* page = chosen[i];
    CPDF_Dictionary* copy = copies[i];
    FX_POSITION pos = page->GetStartPos();
    while (pos) {
      CFX_ByteString key;
      CPDF_Object* value = page->GetNextElement(pos, key);
      if (key != "Parent") copy->SetAt(key.AsView(), ImportValue(dest, value, &map, 0));
    }
    for (const char* key : {"Resources", "MediaBox", "CropBox", "Rotate"}) {
      if (copy->GetElement(key)) continue;
      if (CPDF_Object* inherited = FindInheritedEntry(page, key))
        copy->SetAt(key, ImportValue(dest, inherited, &map, 0));
    }
    copy->SetAtName("Type", "Page");
  }
  return copies;
}

}  // namespace qndcore

extern "C" QNDCORE_API IQndCore_PageHandlerClone* DERIR_ClonePageHandler(IQndCore_PageHandler* handler) {
  qndcore::CoreGuard guard;
  auto* page = reinterpret_cast<CPDF_Dictionary*>(handler);
  if (!page) return nullptr;
  auto* clone = new qndcore::PageClone;
  clone->content = static_cast<CPDF_Dictionary*>(page->Clone());
  if (!clone->content) {
    delete clone;
    return nullptr;
  }
  // Inherited values as the page sees them now; where it sits in the tree is not content.
  for (const char* key : {"Resources", "MediaBox", "CropBox", "Rotate"}) {
    if (clone->content->GetElement(key)) continue;
    if (CPDF_Object* inherited = qndcore::FindInheritedEntry(page, key)) clone->content->SetAt(key, inherited->Clone());
  }
  clone->content->RemoveAt("Parent");
  if (CPDF_IndirectObjectTable* table = qndcore::TableOf(page)) {
    clone->namesObjects = true;
    clone->source = qndcore::ParserOf(table);
  }
  return reinterpret_cast<IQndCore_PageHandlerClone*>(clone);
}

extern "C" QNDCORE_API int DERIR_CopyPageHandler(IQndCore_PageHandler* handler, IQndCore_PageHandlerClone* clone) {
  qndcore::CoreGuard guard;
  auto* page = reinterpret_cast<CPDF_Dictionary*>(handler);
  auto* held = reinterpret_cast<qndcore::PageClone*>(clone);
  if (!page || !held || !held->content) return 0;
  // The page's own references lead to its document's table; the annotations' back links use it.
  CPDF_IndirectObjectTable* table = qndcore::TableOf(page);
  if (held->namesObjects) {
    // The content names objects of another PDF-core document (another file, or the one a document
    // held before it loaded this one), or of one freed since: its numbers mean nothing here.
    qndcore::SharedParser source = held->source.lock();
    if (!source || !table || source->GetDocument() != table) return 0;
  }
  qndcore::GivePageContent(page, held->content, table);
  qndcore::ReloadPageObjects(page);
  return 1;
}

extern "C" QNDCORE_API void DERIR_DestroyPageHandlerClone(IQndCore_PageHandlerClone* clone) {
  qndcore::CoreGuard guard;
  delete reinterpret_cast<qndcore::PageClone*>(clone);
}
