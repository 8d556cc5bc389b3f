// The annotation store of a document, the table of types and the page lists.
#include <cmath>
#include <cstring>
#include <cstdint>
#include <map>
#include <set>

#include "QndLock.h"
#include "annot/QndAnnotImpl.h"
#include "document/QndDocumentImpl.h"
#include "document/QndPageImpl.h"
#include "fpdfapi/parser/fpdf_objects.h"

namespace qndcore {

namespace {

// Subtypes by type code; the index is the code.
const char* const kSubtypes[] = {
    nullptr,          "Text",   "Link",      "FreeText",  "Line",   "Square",         "Circle",
    "Polygon",        "PolyLine", "Ink",     "Highlight", "Underline", "Squiggly",    "StrikeOut",
    "Caret",          "Stamp",  "Popup",     "FileAttachment", "Sound", "Movie",       "Widget",
    "Screen",         "TrapNet", "PrinterMark", "Watermark", "3D"};
// The number of table entries, index 0 included. Create and AnnotTypeOf index this table by
// QNDCORE_ANNOT_* code, so its order must follow those codes.
constexpr int kTypeCount = static_cast<int>(sizeof(kSubtypes) / sizeof(kSubtypes[0]));

}  // namespace

// DrawsAppearance returns this same set, so a type added here is also one whose appearance the
// core writes and draws.
bool IsCreatableType(int type) {
  switch (type) {
    case QNDCORE_ANNOT_TEXT: case QNDCORE_ANNOT_LINK: case QNDCORE_ANNOT_LINE: case QNDCORE_ANNOT_SQUARE:
    case QNDCORE_ANNOT_CIRCLE: case QNDCORE_ANNOT_POLYGON: case QNDCORE_ANNOT_POLYLINE: case QNDCORE_ANNOT_INK:
    case QNDCORE_ANNOT_HIGHLIGHT: case QNDCORE_ANNOT_UNDERLINE: case QNDCORE_ANNOT_SQUIGGLY:
    case QNDCORE_ANNOT_STRIKEOUT: case QNDCORE_ANNOT_CARET: case QNDCORE_ANNOT_POPUP:
      return true;
    default:
      return false;
  }
}

namespace {

// A function-local static, so the map is built on first use; a store stays in it until
// DropAnnotStore erases its document.
std::map<CPDF_Document*, std::unique_ptr<AnnotStore>>& Stores() {
  static std::map<CPDF_Document*, std::unique_ptr<AnnotStore>> stores;
  return stores;
}

}  // namespace

// Types not named here, such as Text, Square, Circle, Caret, Popup, Link and unknown subtypes,
// keep their geometry in /Rect alone.
GeomKind GeomKindOf(int type) {
  switch (type) {
    case QNDCORE_ANNOT_HIGHLIGHT: case QNDCORE_ANNOT_UNDERLINE: case QNDCORE_ANNOT_SQUIGGLY:
    case QNDCORE_ANNOT_STRIKEOUT:
      return GeomKind::kQuads;
    case QNDCORE_ANNOT_LINE:
      return GeomKind::kLine;
    case QNDCORE_ANNOT_POLYGON: case QNDCORE_ANNOT_POLYLINE:
      return GeomKind::kVertices;
    case QNDCORE_ANNOT_INK:
      return GeomKind::kInk;
    default:
      return GeomKind::kRect;
  }
}

// An unrecognised subtype name with a valid /Rect is still an annotation and gives
// QNDCORE_ANNOT_UNKNOWN, not -1.
int AnnotTypeOf(CPDF_Dictionary* dict) {
  if (!dict) return -1;
  CPDF_Object* subtype = dict->GetElementValue("Subtype");
  if (!subtype || !subtype->IsName()) return -1;
  CPDF_Array* rect = dict->GetArray("Rect");
  if (!rect || rect->GetCount() != 4) return -1;
  for (int i = 0; i < 4; ++i) {
    CPDF_Object* n = rect->GetElementValue(i);
    if (!n || !n->IsNumber() || !std::isfinite(n->GetNumber())) return -1;
  }
  CFX_ByteString name = subtype->GetString();
  // A linear search from 1 that passes over the null entry at index 0; for example, "Ink" matches
  // code 9.
  for (int code = 1; code < kTypeCount; ++code)
    if (name == kSubtypes[code]) return code;
  return QNDCORE_ANNOT_UNKNOWN;
}

// Code 0 and any out-of-range code give null; for example, 25 gives "3D" and 26 gives null.
const char* SubtypeOfType(int type) { return type > 0 && type < kTypeCount ? kSubtypes[type] : nullptr; }

bool DrawsAppearance(int type) { return IsCreatableType(type); }

// operator[] inserts an empty entry for a new document, which is then filled, so later calls for
// that document return the same store.
AnnotStore* StoreOf(CPDF_Document* doc) {
  if (!doc) return nullptr;
  std::unique_ptr<AnnotStore>& store = Stores()[doc];
  if (!store) store.reset(new AnnotStore(doc));
  return store.get();
}

// Erasing the entry destroys the store and every wrapper in it, so any Annot pointer of that
// document must not be used afterwards.
void DropAnnotStore(CPDF_Document* doc) {
  CoreGuard guard;
  Stores().erase(doc);
}

Document* AnnotStore::Owner() const { return DocumentOf(m_doc); }

// A direct dictionary (object number 0) is refused because /Annots refers to wrappers by object
// number. The cache is checked before the type test, so a wrapped dictionary stays wrapped even if
// its /Rect or /Subtype later turns invalid.
Annot* AnnotStore::Wrap(CPDF_Dictionary* dict) {
  if (!dict || dict->GetObjNum() == 0) return nullptr;
  auto it = m_annots.find(dict);
  if (it != m_annots.end()) return it->second.get();
  if (AnnotTypeOf(dict) < 0) return nullptr;
  Annot* annot = new Annot(this, dict);
  m_annots[dict].reset(annot);
  return annot;
}

// The stored pointer must equal annot, so a wrapper whose dictionary is only keyed here but which
// was made by another store gives false.
bool AnnotStore::Owns(IQndCore_Annot* annot) const {
  if (!annot) return false;
  auto it = m_annots.find(static_cast<Annot*>(annot)->Dict());
  return it != m_annots.end() && it->second.get() == annot;
}

// Writes only what AnnotTypeOf needs to accept the dictionary: /Subtype, a zero /Rect of four
// finite numbers, and an empty geometry entry of the type's kind.
Annot* AnnotStore::Create(int type) {
  if (!IsCreatableType(type)) return nullptr;
  CPDF_Dictionary* dict = CPDF_Dictionary::Create();
  dict->SetAtName("Type", "Annot");
  dict->SetAtName("Subtype", kSubtypes[type]);
  dict->SetAtRect("Rect", CFX_FloatRect(0, 0, 0, 0));
  switch (GeomKindOf(type)) {
    case GeomKind::kQuads: dict->SetAt("QuadPoints", CPDF_Array::Create()); break;
    // A line starts with /L [0 0 0 0], both ends at the origin.
    case GeomKind::kLine: {
      CPDF_Array* line = CPDF_Array::Create();
      for (int i = 0; i < 4; ++i) line->AddInteger(0);
      dict->SetAt("L", line);
      break;
    }
    case GeomKind::kVertices: dict->SetAt("Vertices", CPDF_Array::Create()); break;
    case GeomKind::kInk: dict->SetAt("InkList", CPDF_Array::Create()); break;
    case GeomKind::kRect: break;
  }
  // A new text note gets the Comment icon, and a new pop-up starts closed.
  if (type == QNDCORE_ANNOT_TEXT) dict->SetAtName("Name", "Comment");
  if (type == QNDCORE_ANNOT_POPUP) dict->SetAtBoolean("Open", FALSE);
  if (type == QNDCORE_ANNOT_LINK) {
    // Invisible until a border is given.
    CPDF_Array* border = CPDF_Array::Create();
    for (int i = 0; i < 3; ++i) border->AddInteger(0);
    dict->SetAt("Border", border);
  }
  // AddIndirectObject gives the dictionary the object number Wrap needs; without it, Wrap would
  // return null.
  m_doc->AddIndirectObject(dict);
  return Wrap(dict);
}

namespace {

// A cached snapshot of one page's /Annots as wrappers; each public call takes the core lock and
// refreshes before it answers.
class AnnotList final : public IQndCore_AnnotList {
 public:
  AnnotList(std::shared_ptr<CPDF_Parser> parser, CPDF_Document* doc, CPDF_Dictionary* page)
      : m_parser(std::move(parser)), m_doc(doc), m_page(page), m_store(StoreOf(doc)) {}

  // The destructor is private, so Release is the only way to free a list.
  void Release() override {
    CoreGuard guard;
    delete this;
  }
  int GetCount() override {
    CoreGuard guard;
    Refresh();
    return static_cast<int>(m_items.size());
  }
  IQndCore_Annot* GetAnnot(int index) override {
    CoreGuard guard;
    Refresh();
    return index >= 0 && index < static_cast<int>(m_items.size()) ? m_items[static_cast<size_t>(index)] : nullptr;
  }
  int GetIndex(IQndCore_Annot* annot) override {
    CoreGuard guard;
    Refresh();
    for (size_t i = 0; i < m_items.size(); ++i)
      if (m_items[i] == annot) return static_cast<int>(i);
    return -1;
  }
  IQndCore_Annot* AddAnnot(int type) override;
  // InsertAnnotAt clamps INT32_MAX to the array's count, so this appends.
  IQndCore_Annot* InsertAnnot(IQndCore_Annot* annot) override { return InsertAnnotAt(annot, INT32_MAX); }
  IQndCore_Annot* InsertAnnotAt(IQndCore_Annot* annot, int index) override;
  int RemoveAnnot(IQndCore_Annot* annot) override;
  IQndCore_Annot* Contains(IQndCore_Annot* annot) override { return GetIndex(annot) >= 0 ? annot : nullptr; }

 private:
  ~AnnotList() = default;
  // The page's /Annots, made when asked and missing (or not an array).
  CPDF_Array* AnnotsArray(bool make);
  // Reads the page's /Annots again when it may have changed.
  void Refresh();
  // Whether the page's /Annots holds the dictionary.
  bool InList(CPDF_Dictionary* page, CPDF_Dictionary* dict) const;

  // The page's dictionary and the document's store live as long as the parser.
  std::shared_ptr<CPDF_Parser> m_parser;
  CPDF_Document* m_doc;
  CPDF_Dictionary* m_page;
  AnnotStore* m_store;
  std::vector<Annot*> m_items;
  CPDF_Array* m_seenArray = nullptr;
  int m_seenCount = -1;
  uint64_t m_seenGeneration = 0;
};

// The new array is written directly into the page dictionary and replaces any /Annots that is not
// an array.
CPDF_Array* AnnotList::AnnotsArray(bool make) {
  CPDF_Array* array = m_page->GetArray("Annots");
  if (array || !make) return array;
  array = CPDF_Array::Create();
  m_page->SetAt("Annots", array);
  return array;
}

// The snapshot is reused only when the array, its count and the store's generation are unchanged;
// m_seenCount starts at -1, so the first call always reads. Replacing an entry in place without
// changing the count goes unseen until some list bumps the generation.
void AnnotList::Refresh() {
  CPDF_Array* array = AnnotsArray(false);
  int count = array ? array->GetCount() : 0;
  if (array == m_seenArray && count == m_seenCount && m_store->Generation() == m_seenGeneration && m_seenCount >= 0)
    return;
  m_items.clear();
  std::set<Annot*> met;
  // Entries past QNDCORE_MAX_PAGE_ANNOTS are ignored.
  for (int i = 0; i < count && i < QNDCORE_MAX_PAGE_ANNOTS; ++i) {
    CPDF_Object* entry = array->GetElement(i);
    if (!entry) continue;
    if (entry->IsDictionary()) {
      // A dictionary written in place has no identity of its own: it becomes an indirect object,
      // which changes nothing a reader sees.
      if (AnnotTypeOf(entry->AsDictionary()) < 0) continue;
      // The clone becomes an indirect object and the slot becomes a reference to it, giving the
      // entry the object number Wrap requires; entry is read again because the old object has left
      // the array. An inline dictionary that is not an annotation is left in place.
      CPDF_Object* copy = entry->Clone();
      FX_DWORD num = m_doc->AddIndirectObject(copy);
      array->SetAt(i, CPDF_Reference::Create(m_doc, num));
      entry = array->GetElement(i);
    }
    // References are resolved. Targets that are not dictionaries, and dictionaries Wrap refuses,
    // are skipped.
    CPDF_Object* target = entry->GetDirect();
    CPDF_Dictionary* dict = target ? target->AsDictionary() : nullptr;
    Annot* annot = dict ? m_store->Wrap(dict) : nullptr;
    // A dictionary referenced twice is listed once, at its first place; for example, [A B A] lists
    // A and B.
    if (!annot || !met.insert(annot).second) continue;
    // The last list to read an annotation records its page as the annotation's page.
    annot->SetPageDict(m_page);
    m_items.push_back(annot);
  }
  // The raw count is stored, skipped entries included, to compare with the array on the next call.
  m_seenArray = array;
  m_seenCount = count;
  m_seenGeneration = m_store->Generation();
}

// Bounded by the same cap as Refresh, so a dictionary beyond the cap counts as absent.
bool AnnotList::InList(CPDF_Dictionary* page, CPDF_Dictionary* dict) const {
  CPDF_Array* array = page ? page->GetArray("Annots") : nullptr;
  for (int i = 0; array && i < array->GetCount() && i < QNDCORE_MAX_PAGE_ANNOTS; ++i)
    if (array->GetDictAt(i) == dict) return true;
  return false;
}

IQndCore_Annot* AnnotList::AddAnnot(int type) {
  CoreGuard guard;
  Annot* annot = m_store->Create(type);
  if (!annot) return nullptr;
  return InsertAnnotAt(annot, INT32_MAX);
}

// Refuses wrappers of other stores and any annotation still listed by its recorded page or by this
// page, so it must be removed before it is inserted again.
IQndCore_Annot* AnnotList::InsertAnnotAt(IQndCore_Annot* iannot, int index) {
  CoreGuard guard;
  if (!m_store->Owns(iannot)) return nullptr;
  auto* annot = static_cast<Annot*>(iannot);
  if (InList(annot->PageDict(), annot->Dict()) || InList(m_page, annot->Dict())) return nullptr;
  CPDF_Array* array = AnnotsArray(true);
  // A negative index inserts at the front and one past the end appends; for example, with 3
  // entries, index 7 becomes 3.
  int at = index < 0 ? 0 : index;
  if (at > array->GetCount()) at = array->GetCount();
  array->InsertAt(at, CPDF_Reference::Create(m_doc, annot->Dict()->GetObjNum()));
  // /P is written only when the page is an indirect object, since a reference needs an object
  // number; otherwise /P is left as it was.
  if (m_page->GetObjNum() != 0) annot->Dict()->SetAtReference("P", m_doc, m_page->GetObjNum());
  annot->SetPageDict(m_page);
  // The bump makes every list of the document read again, the lists of other pages included.
  m_store->Bump();
  return annot;
}

int AnnotList::RemoveAnnot(IQndCore_Annot* iannot) {
  CoreGuard guard;
  if (!m_store->Owns(iannot)) return 0;
  auto* annot = static_cast<Annot*>(iannot);
  CPDF_Array* array = AnnotsArray(false);
  bool removed = false;
  // A backward scan keeps RemoveAt from shifting entries still to be visited, and it removes every
  // occurrence; for example, removing A from [A B A] leaves [B].
  for (int i = array ? array->GetCount() - 1 : -1; i >= 0; --i) {
    if (array->GetDictAt(i) != annot->Dict()) continue;
    array->RemoveAt(i);
    removed = true;
  }
  // Only this list's page is searched, so an annotation listed on another page gives 0 and nothing
  // changes.
  if (!removed) return 0;
  // The wrapper and its dictionary stay in the store and the document; only the page's references
  // go, and /P is not touched.
  annot->SetPageDict(nullptr);
  m_store->Bump();
  return 1;
}

}  // namespace

IQndCore_AnnotList* NewAnnotList(std::shared_ptr<CPDF_Parser> parser, CPDF_Document* doc, CPDF_Dictionary* page) {
  if (!doc || !page) return nullptr;
  return new AnnotList(std::move(parser), doc, page);
}

// Each call makes a new list that the caller must Release; lists of one document share wrappers
// through its store.
IQndCore_AnnotList* Page::GetAnnotList() {
  CoreGuard guard;
  return NewAnnotList(m_parser, m_doc, m_dict);
}

}  // namespace qndcore
