// The core's annotations over the annotation dictionaries of a PDF-core document.
//
// Every annotation object is a thin wrapper of one annotation dictionary and reads and writes
// that dictionary directly, so several lists of one page, the file and the editor always agree.
// The wrappers of one document live in its store (one per document, made on first use), keyed
// by dictionary, and go with the document's parser: a wrapper's address is the annotation's
// identity.
//
// Split by concern: QndAnnotStore.cpp (store, type table, page lists), QndAnnot.cpp (style,
// texts, pop-ups, links), QndAnnotGeometry.cpp (points, rectangle, moves, hit tests, erasing),
// QndAnnotAppearance.cpp (the appearance streams the core writes and draws), QndAnnotXml.cpp
// (the XML form) and QndAnnotRender*.cpp (drawing).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fpdfapi/parser/cpdf_document.h"
#include "fxcrt/fx_coordinates.h"
#include "qndcore/QndCore.h"

class CPDF_Parser;

namespace qndcore {

class Document;
class AnnotStore;

// How a type keeps its geometry.
enum class GeomKind { kRect, kQuads, kLine, kVertices, kInk };
GeomKind GeomKindOf(int type);

// The type code of an annotation dictionary (QNDCORE_ANNOT_*), or -1 when the dictionary is not
// one: no /Subtype name, or no /Rect of four finite numbers.
int AnnotTypeOf(CPDF_Dictionary* dict);
// The /Subtype name of a type code; null for a code no subtype has.
const char* SubtypeOfType(int type);
// Whether the type is one the editor makes (IQndCore_AnnotList::AddAnnot, the XML form).
bool IsCreatableType(int type);
// Whether the core writes and draws the appearance of the type itself.
bool DrawsAppearance(int type);

struct AnnotPoint {
  float x;
  float y;
};
using Stroke = std::vector<AnnotPoint>;

class Annot final : public IQndCore_Annot {
 public:
  Annot(AnnotStore* store, CPDF_Dictionary* dict);
  ~Annot();

  IQndCore_Annot* GetId() override { return this; }
  int GetType() override;
  int GetSubtype() override;

  int GetRect(QndCore_FloatRect* rect) override;
  void SetRect(const QndCore_FloatRect& rect) override;
  int GetPointCount() override;
  int GetPoints(QndCore_FloatPoint* points, int count) override;
  int SetPoints(const QndCore_FloatPoint* points, int count, int flags) override;
  int CountStrokes() override;
  int GetStroke(int index, QndCore_FloatPoint* points, int count) override;
  void Move(float dx, float dy) override;
  int ScaleToRect(const QndCore_FloatRect& rect) override;
  int HitTest(float x, float y) override;
  int IntersectsRect(const QndCore_FloatRect& rect) override;
  int EraseInRect(const QndCore_FloatRect& rect) override;

  int GetColor(uint32_t* color) override;
  void SetColor(uint32_t color) override;
  int GetFillColor(uint32_t* color) override;
  void SetFillColor(uint32_t color) override;
  float GetBorderWidth() override;
  void SetBorderWidth(float width) override;
  int GetBorderStyle() override;
  void SetBorderStyle(int style) override;
  void GetLineEnds(int* start, int* end) override;
  void SetLineEnds(int start, int end) override;
  float GetOpacity() override;
  void SetOpacity(float opacity) override;
  int GetFlags() override;
  void SetFlags(int flags) override;
  const char* GetIconName() override;
  void SetIconName(const char* name) override;

  const char* GetName() override;
  void SetName(const char* name) override;
  const wchar_t* GetAuthor() override;
  void SetAuthor(const wchar_t* author) override;
  const wchar_t* GetSubject() override;
  void SetSubject(const wchar_t* subject) override;
  const wchar_t* GetContents() override;
  void SetContents(const wchar_t* contents, int flags) override;
  const char* GetDate(int kind) override;
  void SetDate(const char* date, int kind) override;

  IQndCore_Annot* GetPopup() override;
  void SetPopup(IQndCore_Annot* popup) override;
  IQndCore_Annot* GetParent() override;
  void SetParent(IQndCore_Annot* parent) override;

  int GetDestination(QndCore_Destination* destination) override;
  int SetGoToDestination(const QndCore_Destination& destination) override;
  const char* GetUri() override;
  void SetUri(const char* uri) override;
  const wchar_t* GetLaunchFile() override;
  void SetLaunchFile(const wchar_t* path) override;
  int GetHighlightMode() override;
  void SetHighlightMode(int mode) override;

  int ApplyChanges() override;
  int RenderToBitmap(IQndCore_Page* page, IQndCore_Bitmap* bitmap, IQndCore_Matrix* matrix, int flags) override;
  int AppendToRenderContext(IQndCore_Page* page, IQndCore_RenderContext* context, IQndCore_Matrix* matrix,
                            int flags) override;
#if defined(_WIN32)
  int Render(IQndCore_Page* page, IQndCore_WindowsDevice* device, IQndCore_Matrix* matrix, int flags,
             const QndCore_RenderOptions* options) override;
#endif

  IQndCore_XmlElement* ExportXml() override;

  CPDF_Dictionary* Dict() const { return m_dict; }
  AnnotStore* Store() const { return m_store; }
  // The page whose list the annotation was last put in or found in (its /Annots may have changed
  // since); null after RemoveAnnot.
  CPDF_Dictionary* PageDict() const { return m_page; }
  void SetPageDict(CPDF_Dictionary* page) { m_page = page; }

  // The geometry of the type (QndAnnotGeometry.cpp). Points read from the file are bounded by
  // QNDCORE_MAX_ANNOT_POINTS and skip what is not a finite number.
  std::vector<AnnotPoint> ReadPoints();
  std::vector<Stroke> ReadInk();
  void WriteInk(const std::vector<Stroke>& strokes);
  // Makes /Rect hold the geometry (and what the appearance draws around it).
  void FitRectToGeometry();
  // After a change of geometry or style: the rectangle follows the geometry and the appearance
  // is written anew (types the core draws).
  void Changed(bool geometry);

 private:
  // Sets or removes (null or empty) a text string entry, capped at QNDCORE_MAX_ANNOT_TEXT.
  void SetText(const char* key, const wchar_t* text);
  const wchar_t* Text(const char* key, std::wstring& buffer);

  AnnotStore* m_store;
  CPDF_Dictionary* m_dict;
  CPDF_Dictionary* m_page = nullptr;
  std::string m_name, m_date, m_uri, m_icon;
  std::wstring m_author, m_subject, m_contents, m_launch;
};

// The annotations of one document.
class AnnotStore {
 public:
  explicit AnnotStore(CPDF_Document* doc) : m_doc(doc) {}
  AnnotStore(const AnnotStore&) = delete;
  AnnotStore& operator=(const AnnotStore&) = delete;

  CPDF_Document* Doc() const { return m_doc; }
  // The core document that holds the PDF-core document, when there is one (destinations need its
  // page list).
  Document* Owner() const;
  // The wrapper of an annotation dictionary (made on first use), or null when the dictionary is
  // not an annotation. The dictionary must be an indirect object of the document.
  Annot* Wrap(CPDF_Dictionary* dict);
  // A new annotation dictionary of the type (an indirect object), wrapped; null for a type the
  // editor does not make.
  Annot* Create(int type);
  // Whether the wrapper belongs to this store.
  bool Owns(IQndCore_Annot* annot) const;
  // Appearance streams this store wrote: they are rewritten in place on the next change.
  bool IsOwnAppearance(CPDF_Object* stream) const { return stream && m_ownAppearances.count(stream->GetObjNum()); }
  void NoteOwnAppearance(CPDF_Object* stream) { m_ownAppearances.insert(stream->GetObjNum()); }
  // Counts changes of page lists made through the core, so that lists know their snapshot is old.
  uint64_t Generation() const { return m_generation; }
  void Bump() { ++m_generation; }

 private:
  CPDF_Document* m_doc;
  std::map<CPDF_Dictionary*, std::unique_ptr<Annot>> m_annots;
  std::set<FX_DWORD> m_ownAppearances;
  uint64_t m_generation = 0;
};

// The store of a PDF-core document (made on first use), and its end with the document's parser.
AnnotStore* StoreOf(CPDF_Document* doc);
void DropAnnotStore(CPDF_Document* doc);

// The list of one page (QndAnnotStore.cpp); it holds the parser of the page's document.
IQndCore_AnnotList* NewAnnotList(std::shared_ptr<CPDF_Parser> parser, CPDF_Document* doc, CPDF_Dictionary* page);

// Colours (QndAnnot.cpp): a PDF colour array as a COLORREF; false for none.
bool ColorOfArray(CPDF_Array* array, uint32_t* color);
// Components of a COLORREF, 0 to 1.
void ColorComponents(uint32_t color, float rgb[3]);

}  // namespace qndcore
