/*
 * Wraps one page dictionary of a PDF-core document. Reload reads the boxes, rotation and user
 * unit, taking inherited values from ancestors. The PDF-core page is built lazily and parsed with
 * the edit options. Renders run between PrepareRender and FinishRender, which count nesting and
 * hold a render cache. While any render is open, content replaced by ContentReplaced is kept aside
 * rather than freed, and it is dropped at the last FinishRender. Whether drawing needs
 * transparency is scanned once and cached until the content is replaced.
 */
#include "document/QndPageImpl.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "QndEnvironment.h"
#include "QndLock.h"
#include "QndMatrixImpl.h"
#include "edit/QndPageObjects.h"
#include "render/QndRenderCache.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_objects.h"

namespace qndcore {

namespace {

// Bounds the walk up "Parent", so an ancestor loop longer than a self-reference still ends after
// 1000 levels.
constexpr int kMaxInheritDepth = 999;
// Forms, patterns and fonts inside one another are looked into to this depth for transparency.
constexpr int kMaxResourceDepth = 32;

CPDF_Stream* StreamOf(CPDF_Object* obj) {
  CPDF_Object* direct = obj ? obj->GetDirect() : nullptr;
  return direct ? direct->AsStream() : nullptr;
}

// Rejects NaN or infinite edges and rectangles with no area. Callers normalise first, so inverted
// boxes are not lost.
bool IsUsable(const CFX_FloatRect& r) {
  return std::isfinite(r.left) && std::isfinite(r.right) && std::isfinite(r.bottom) && std::isfinite(r.top) &&
         r.left < r.right && r.bottom < r.top;
}

// Looks for what makes drawing need transparency, through resources and what they reach.
class TransparencyScan {
 public:
  // Answers true at the first finding. Each dictionary and stream is visited only once per scan,
  // so a resource shared by many forms is examined once and a revisit answers false. Fonts and
  // patterns go one level deeper for their own resources; forms get one level deeper through
  // Stream.
  bool Resources(CPDF_Dictionary* res, int depth) {
    if (!res || depth > kMaxResourceDepth || !Visit(res)) return false;
    if (CPDF_Dictionary* states = res->GetDict("ExtGState")) {
      FX_POSITION pos = states->GetStartPos();
      CFX_ByteString key;
      while (pos) {
        CPDF_Object* obj = states->GetNextElement(pos, key);
        if (obj && GraphicsState(obj->GetDict())) return true;
      }
    }
    if (CPDF_Dictionary* xobjects = res->GetDict("XObject")) {
      FX_POSITION pos = xobjects->GetStartPos();
      CFX_ByteString key;
      while (pos) {
        CPDF_Object* obj = xobjects->GetNextElement(pos, key);
        CPDF_Stream* stream = StreamOf(obj);
        if (stream && XObject(stream, depth)) return true;
      }
    }
    for (const char* kind : {"Pattern", "Font"}) {
      CPDF_Dictionary* list = res->GetDict(kind);
      if (!list) continue;
      FX_POSITION pos = list->GetStartPos();
      CFX_ByteString key;
      while (pos) {
        CPDF_Object* obj = list->GetNextElement(pos, key);
        CPDF_Dictionary* dict = obj ? obj->GetDict() : nullptr;
        if (!dict) continue;
        if (CPDF_Dictionary* gs = dict->GetDict("ExtGState"); gs && GraphicsState(gs)) return true;
        if (Resources(dict->GetDict("Resources"), depth + 1)) return true;
      }
    }
    return false;
  }

  bool Stream(CPDF_Stream* stream, int depth) {
    if (!stream || !stream->GetDict()) return false;
    return Group(stream->GetDict()) || Resources(stream->GetDict()->GetDict("Resources"), depth + 1);
  }

  static bool Group(CPDF_Dictionary* dict) {
    CPDF_Dictionary* group = dict ? dict->GetDict("Group") : nullptr;
    return group && group->GetString("S") == "Transparency";
  }

  // Any of these counts as transparency: CA or ca below 1, an SMask other than the name None, or a
  // blend mode other than Normal or Compatible. For an array blend mode only its first entry
  // counts, so [/Multiply /Normal] counts.
  static bool GraphicsState(CPDF_Dictionary* gs) {
    if (!gs) return false;
    for (const char* key : {"CA", "ca"}) {
      CPDF_Object* v = gs->GetElementValue(key);
      if (v && v->IsNumber() && v->GetNumber() < 1) return true;
    }
    CPDF_Object* mask = gs->GetElementValue("SMask");
    if (mask && !(mask->IsName() && mask->GetString() == "None")) return true;
    CPDF_Object* bm = gs->GetElementValue("BM");
    if (bm && bm->IsArray()) bm = bm->AsArray()->GetElementValue(0);
    if (bm && bm->IsName()) {
      CFX_ByteString mode = bm->GetString();
      if (mode != "Normal" && mode != "Compatible") return true;
    }
    return false;
  }

 private:
  bool Visit(CPDF_Object* obj) { return m_seen.insert(obj).second; }

  // Images count only with a soft-mask stream or a nonzero SMaskInData. Forms are scanned like any
  // stream, and other subtypes never count.
  bool XObject(CPDF_Stream* stream, int depth) {
    CPDF_Dictionary* dict = stream->GetDict();
    if (!dict || !Visit(stream)) return false;
    CFX_ByteString subtype = dict->GetString("Subtype");
    if (subtype == "Image") return dict->GetStream("SMask") || dict->GetInteger("SMaskInData") != 0;
    if (subtype == "Form") return Stream(stream, depth);
    return false;
  }

  std::set<CPDF_Object*> m_seen;
};

}  // namespace

// Returns the value, resolved, from the page or its nearest ancestor that has the key. A
// dictionary that names itself as parent ends the walk.
CPDF_Object* GetInheritedAttr(CPDF_Dictionary* pageDict, const CFX_ByteStringView& key) {
  CPDF_Dictionary* dict = pageDict;
  for (int level = 0; dict && level <= kMaxInheritDepth; ++level) {
    if (CPDF_Object* value = dict->GetElementValue(key)) return value;
    CPDF_Dictionary* parent = dict->GetDict("Parent");
    if (parent == dict) break;
    dict = parent;
  }
  return nullptr;
}

Page::Page(std::shared_ptr<CPDF_Parser> parser, CPDF_Dictionary* pageDict)
    : m_parser(std::move(parser)), m_doc(m_parser ? m_parser->GetDocument() : nullptr), m_dict(pageDict) {
  Reload();
}

// This page holds no share of a parser, so it relies on doc staying alive on its own.
Page::Page(CPDF_Document* doc, CPDF_Dictionary* pageDict) : m_doc(doc), m_dict(pageDict) { Reload(); }

// Defined here so that the vtable lives in the DLL (MinGW).
Page::~Page() { FreeSignatures(); }

// The guard is taken before the delete, so the page's objects are freed under the core lock.
void Page::Release() {
  if (--m_refs > 0) return;
  // The page's objects go back to the document's shared caches.
  CoreGuard guard;
  delete this;
}

CPDF_Page* Page::GetPdfPage() {
  if (!m_pdfPage && EnsurePdfCore()) {
    m_pdfPage.reset(new CPDF_Page);
    m_pdfPage->Load(m_doc, m_dict, FALSE);
  }
  return m_pdfPage.get();
}

// Pending edits are dropped here unless a caller wrote them out first, as Reload does. The
// generation number grows with every replacement.
void Page::ContentReplaced() {
  CoreGuard guard;
  // Wrappers handed out lose their objects, and what was parsed goes: kept alive while a render
  // that started on it still runs, freed with its bracket.
  if (m_objects) m_objects->Forget();
  ++m_generation;
  m_contentDirty = false;
  if (m_pdfPage) {
    if (m_renderDepth > 0) {
      m_retired.push_back(std::move(m_pdfPage));
    } else {
      m_pdfPage.reset();
    }
  }
  m_transparency = -1;
}

// The content is generated before ContentReplaced, because that call discards the parsed page the
// edits live in. Without a usable MediaBox the page is 612 by 792; without a dictionary it is 100
// by 100.
void Page::Reload() {
  // Edited objects are written first: the page's objects are then made anew from its content.
  if (m_pdfPage && m_contentDirty) GenerateContent();
  ContentReplaced();
  m_mediaBox = CFX_FloatRect(0, 0, 612, 792);
  m_hasCropBox = false;
  m_rotation = 0;
  m_userUnit = 1;
  m_transparency = -1;
  if (!m_dict) {
    m_bbox = CFX_FloatRect(0, 0, 100, 100);
    m_width = m_height = 100;
    return;
  }
  if (CPDF_Object* box = GetInheritedAttr(m_dict, "MediaBox"); box && box->IsArray()) {
    CFX_FloatRect r = box->AsArray()->GetRect();
    r.Normalize();
    if (IsUsable(r)) m_mediaBox = r;
  }
  m_bbox = m_mediaBox;
  if (CPDF_Object* box = GetInheritedAttr(m_dict, "CropBox"); box && box->IsArray()) {
    CFX_FloatRect r = box->AsArray()->GetRect();
    r.Normalize();
    if (IsUsable(r)) {
      // The crop box is clipped to the media box. If they do not overlap, the crop box is ignored
      // and the media box stays visible.
      r.Intersect(m_mediaBox);
      if (IsUsable(r)) {
        m_bbox = r;
        m_hasCropBox = true;
      }
    }
  }
  if (CPDF_Object* rotate = GetInheritedAttr(m_dict, "Rotate"); rotate && rotate->IsNumber()) {
    // Counts in quarter turns, truncating toward zero. For example, -90 gives -1 and so 3, 450
    // gives 1, and 45 gives 0.
    int r = (rotate->GetInteger() / 90) % 4;
    m_rotation = r < 0 ? r + 4 : r;
  }
  // UserUnit is read from the page itself only, never from an ancestor.
  if (CPDF_Object* unit = m_dict->GetElementValue("UserUnit"); unit && unit->IsNumber()) {
    float u = unit->GetNumber();
    if (std::isfinite(u) && u > 0) m_userUnit = u;
  }
  // Odd quarter turns swap the sides: a 612 by 792 box with Rotate 90 gives a width of 792 and a
  // height of 612.
  bool odd = m_rotation % 2 != 0;
  m_width = odd ? m_bbox.Height() : m_bbox.Width();
  m_height = odd ? m_bbox.Width() : m_bbox.Height();
}

// Answers 1 only when parsing finished. It answers 0 when no PDF-core page could be made.
int Page::Parse() {
  CoreGuard guard;
  CPDF_Page* page = GetPdfPage();
  if (!page) return 0;
  CPDF_ParseOptions options = EditParseOptions();
  page->ParseContent(&options);
  return page->IsParsed() ? 1 : 0;
}

int Page::IsParsed() {
  CoreGuard guard;
  return m_pdfPage && m_pdfPage->IsParsed() ? 1 : 0;
}

int Page::GetMediaBox(QndCore_FloatRect* rect) {
  if (!rect) return 0;
  *rect = {m_mediaBox.left, m_mediaBox.bottom, m_mediaBox.right, m_mediaBox.top};
  return 1;
}

int Page::GetCropBox(QndCore_FloatRect* rect) {
  if (!rect) return 0;
  if (!m_hasCropBox) {
    *rect = {0, 0, 0, 0};
    return 0;
  }
  *rect = {m_bbox.left, m_bbox.bottom, m_bbox.right, m_bbox.top};
  return 1;
}

// Maps the visible box first onto (0, 0, w, h) through the page's rotation, then through the extra
// turns, then onto the device rectangle. For example, with no rotation, a box of (0, 0, 612, 792)
// and a device rectangle of (0, 0, 306, 396), the scale is 0.5 and -0.5: the page's top-left (0,
// 792) lands at (0, 0) and its bottom-left at (0, 396). A negative rotate wraps, so -1 becomes 3
// turns.
CFX_Matrix Page::DisplayMatrix(int x, int y, int width, int height, int rotate) const {
  const CFX_FloatRect& b = m_bbox;
  // The page's own rotation: the visible area onto (0, 0, w, h), y upwards.
  CFX_Matrix m;
  switch (m_rotation) {
    case 1: m.Set(0, -1, 1, 0, -b.bottom, b.right); break;
    case 2: m.Set(-1, 0, 0, -1, b.right, b.top); break;
    case 3: m.Set(0, 1, -1, 0, b.top, -b.left); break;
    default: m.Set(1, 0, 0, 1, -b.left, -b.bottom); break;
  }
  float w = m_width, h = m_height;
  // Further quarter turns clockwise, each keeping the picture inside (0, 0, w, h).
  int turns = ((rotate % 4) + 4) % 4;
  for (int i = 0; i < turns; ++i) {
    m.Concat(CFX_Matrix(0, -1, 1, 0, 0, w));
    std::swap(w, h);
  }
  // A page with no area gets no device scaling, so the matrix returned is only the rotation.
  if (w <= 0 || h <= 0) return m;
  // Into the device rectangle, y downwards.
  m.Concat(CFX_Matrix(width / w, 0, 0, -height / h, static_cast<float>(x), static_cast<float>(y) + height));
  return m;
}

void Page::GetDisplayMatrix(IQndCore_Matrix* matrix, int x, int y, int width, int height, int rotate) {
  if (matrix) static_cast<Matrix*>(matrix)->Assign(DisplayMatrix(x, y, width, height, rotate));
}

// -1 means not yet scanned. The checks are the page's own group, its inherited resources, and each
// annotation's CA and normal appearance, whether that is one stream or one stream per state. One
// scan object serves them all, so resources they share are examined once.
int Page::HasTransparency() {
  CoreGuard guard;
  if (m_transparency < 0) {
    TransparencyScan scan;
    CPDF_Object* res = m_dict ? GetInheritedAttr(m_dict, "Resources") : nullptr;
    bool found = m_dict && (TransparencyScan::Group(m_dict) || scan.Resources(res ? res->GetDict() : nullptr, 0));
    if (!found && m_dict) {
      if (CPDF_Array* annots = m_dict->GetArray("Annots")) {
        for (int i = 0; i < annots->GetCount() && !found; ++i) {
          CPDF_Dictionary* annot = annots->GetDictAt(i);
          if (!annot) continue;
          CPDF_Object* ca = annot->GetElementValue("CA");
          if (ca && ca->IsNumber() && ca->GetNumber() < 1) found = true;
          CPDF_Dictionary* ap = annot->GetDict("AP");
          CPDF_Object* normal = ap ? ap->GetElementValue("N") : nullptr;
          if (!normal || found) continue;
          if (CPDF_Stream* s = normal->AsStream()) {
            found = scan.Stream(s, 0);
          } else if (CPDF_Dictionary* states = normal->AsDictionary()) {
            FX_POSITION pos = states->GetStartPos();
            CFX_ByteString key;
            while (pos && !found) {
              CPDF_Object* obj = states->GetNextElement(pos, key);
              CPDF_Stream* s = StreamOf(obj);
              if (s) found = scan.Stream(s, 0);
            }
          }
        }
      }
    }
    m_transparency = found ? 1 : 0;
  }
  return m_transparency;
}

// Parsing is attempted on every call, and 1 is answered even when it fails. Only the outermost
// bracket makes a new render cache.
int Page::PrepareRender() {
  CoreGuard guard;
  Parse();
  if (++m_renderDepth == 1) m_renderCache.reset(new RenderCache);
  return 1;
}

// Extra calls at depth zero do nothing. The last close frees the cache and any parsed pages
// retired while renders ran.
void Page::FinishRender() {
  CoreGuard guard;
  if (m_renderDepth > 0 && --m_renderDepth == 0) {
    m_renderCache.reset();
    m_retired.clear();
  }
}

}  // namespace qndcore

namespace qndcore {

CPDF_ParseOptions EditParseOptions() {
  CPDF_ParseOptions options;
  options.m_bKeepContainingClips = TRUE;
  return options;
}

// Joins the page's content streams in order, with a newline after each, so operators at the
// boundaries of streams do not run together. Array entries that are not streams are skipped, and a
// page with no Contents gives an empty string.
std::string JoinedPageContent(CPDF_Dictionary* pageDict) {
  std::string content;
  CPDF_Object* entry = pageDict ? pageDict->GetElement("Contents") : nullptr;
  CPDF_Object* direct = entry ? entry->GetDirect() : nullptr;
  std::vector<CPDF_Stream*> streams;
  if (direct && direct->IsStream()) streams.push_back(direct->AsStream());
  if (direct && direct->IsArray())
    for (int i = 0; i < direct->AsArray()->GetCount(); ++i)
      if (CPDF_Stream* st = direct->AsArray()->GetStreamAt(i)) streams.push_back(st);
  for (CPDF_Stream* st : streams) {
    CPDF_StreamAccessor acc;
    acc.LoadAllData(st);
    if (acc.GetData()) content.append(reinterpret_cast<const char*>(acc.GetData()), acc.GetSize());
    content += '\n';
  }
  return content;
}

}  // namespace qndcore
