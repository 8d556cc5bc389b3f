// Page objects: the wrappers, the page's object list, images placed from files and written to
// files, and the XML form of objects for the clipboard.
#include "edit/QndPageObjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "QndLock.h"
#include "QndMatrixImpl.h"
#include "QndSdk.h"
#include "QndXmlElement.h"
#include "document/QndPageImpl.h"
#include "edit/QndImageIO.h"
#include "fpdfapi/fonts/cpdf_font.h"
#include "fpdfapi/fpdf_page/cpdf_colorspace.h"
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/fpdf_page/cpdf_image.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "graphics/fx_dib.h"
#include "text/QndText.h"

namespace qndcore {

namespace {

// Limits on what an XML element may bring in.
constexpr size_t kMaxXmlImageBytes = 64u * 1024 * 1024;
constexpr int kMaxXmlPoints = 100000;
constexpr int kMaxXmlChars = 100000;

// Only an object that sits on a page's list marks the page changed; a free copy or a removed
// object can be edited without touching the page.
void MarkChanged(PageObjectBase* base) {
  if (base->m_page && !base->m_owned) base->m_page->MarkContentChanged();
}

// Behaviour shared by every wrapper kind: Interface supplies the calls the caller sees,
// PageObjectBase the state. m_obj can be null after the table forgets its objects, so each call
// checks it and then does nothing or returns 0 or null.
template <class Interface>
class ObjectImpl : public Interface, public PageObjectBase {
 public:
  IQndCore_PageObject* Iface() override { return this; }
  void Release() override {}
  int GetType() override { return m_obj ? m_obj->m_Type : 0; }
  // The box is zeroed first, so a wrapper that has lost its object still hands back a defined
  // rectangle.
  void GetBBox(QndCore_FloatRect* box) override {
    if (!box) return;
    *box = {0, 0, 0, 0};
    if (m_obj) *box = {m_obj->m_Left, m_obj->m_Bottom, m_obj->m_Right, m_obj->m_Top};
  }
  int GetId() override { return m_id; }
  void SetId(int id) override { m_id = id; }
  // A pure shift: a translation matrix whose e and f are dx and dy.
  void Translate(float dx, float dy) override { Apply(CFX_Matrix(1, 0, 0, 1, dx, dy)); }
  void Transform(IQndCore_Matrix* matrix) override {
    if (matrix) Apply(static_cast<Matrix*>(matrix)->Get());
  }
  // Turns about the centre of the bounding box: shift the centre to the origin, rotate, shift
  // back. For 90 degrees c is 0 and s is 1, so the turn matrix is (0, 1, -1, 0) and the box's
  // centre stays where it was.
  void Rotate(float degrees) override {
    if (!m_obj) return;
    float cx = (m_obj->m_Left + m_obj->m_Right) / 2, cy = (m_obj->m_Bottom + m_obj->m_Top) / 2;
    double r = degrees * 3.14159265358979323846 / 180;
    float c = static_cast<float>(std::cos(r)), s = static_cast<float>(std::sin(r));
    // Quarter turns come out exact.
    if (std::fabs(c) < 1e-6f) c = 0;
    // sin of 180 degrees is about 1e-16 as a double; it becomes 0 here, so the half turn is
    // exactly (-1, 0, 0, -1).
    if (std::fabs(s) < 1e-6f) s = 0;
    CFX_Matrix m(1, 0, 0, 1, -cx, -cy);
    m.Concat(CFX_Matrix(c, s, -s, c, 0, 0));
    m.Concat(CFX_Matrix(1, 0, 0, 1, cx, cy));
    Apply(m);
  }
  // The copy shares the document and parser of this wrapper, so it keeps the fonts and images it
  // names alive. It belongs to no page and keeps this wrapper's id. The result is null when there
  // is no object or the core cannot create one of its type.
  IQndCore_PageObject* Clone() override {
    CoreGuard guard;
    CPDF_PageObject* copy = m_obj ? ClonePdfObject(m_obj) : nullptr;
    if (!copy) return nullptr;
    PageObjectBase* base = NewObjectWrapper(copy, m_doc, m_parser);
    // Owned with no page: Destroy frees this copy, and the destructor frees its object.
    base->m_owned = true;
    base->m_id = m_id;
    return base->Iface();
  }
  // Works only between two objects of the same type. It copies the states, the payload and the
  // content marks, and returns 0, changing nothing, otherwise.
  int CopyFrom(IQndCore_PageObject* other) override {
    CoreGuard guard;
    PageObjectBase* src = ObjectBaseOf(other);
    if (!m_obj || !src || !src->m_obj || src->m_obj->m_Type != m_obj->m_Type) return 0;
    m_obj->Copy(src->m_obj);
    m_obj->m_ContentMark = src->m_obj->m_ContentMark;
    MarkChanged(this);
    return 1;
  }
  // A wrapper that has m_page set, a parked one included, is left to its page's table, which holds
  // it.
  void Destroy() override {
    // Only a copy no page keeps is freed.
    if (!m_page && m_owned) delete this;
  }
  IQndCore_XmlElement* ExportXml(const wchar_t* tempPath) override;
  // Returns 1 only for an Artifact mark whose Subtype is one of the four listed. Other artifacts,
  // other marks and objects with no marks give 0.
  int IsSelectionExcluded() override {
    if (!m_obj) return 0;
    const CPDF_ContentMarkData* mark = m_obj->m_ContentMark.GetObject();
    for (int i = 0; mark && i < mark->CountItems(); ++i) {
      const CPDF_ContentMarkItem& item = mark->GetItem(i);
      if (item.m_MarkName != "Artifact") continue;
      // A mark with no parameter dictionary yields an empty subtype, which matches none of the
      // four.
      CFX_ByteString subtype = item.m_pParam ? item.m_pParam->GetString("Subtype") : CFX_ByteString();
      if (subtype == "Watermark" || subtype == "Background" || subtype == "Header" || subtype == "Footer") return 1;
    }
    return 0;
  }
  // The defaults for kinds that are neither image nor path; the subclasses below override them.
  IQndCore_ImageObject* AsImage() override { return nullptr; }
  IQndCore_PathObject* AsPath() override { return nullptr; }
  IQndCore_Image* GetImage() override { return nullptr; }

 protected:
  // Every geometric change ends here, under the core lock, and marks the page changed afterwards.
  void Apply(const CFX_Matrix& m) {
    CoreGuard guard;
    if (!m_obj) return;
    m_obj->Transform(m);
    // The clip it is drawn under goes with it (a shading's own Transform takes it already), so
    // that it shows as it did wherever it goes.
    if (m_obj->m_Type != PDFPAGE_SHADING && m_obj->m_ClipPath.NotNull()) m_obj->m_ClipPath.Transform(m);
    MarkChanged(this);
  }
};

// The wrapper for every type that is neither image nor path, such as text, shading and form
// objects.
class PlainObject final : public ObjectImpl<IQndCore_PageObject> {};

class PathObject final : public ObjectImpl<IQndCore_PathObject> {
 public:
  IQndCore_PathObject* AsPath() override { return this; }
};

// One wrapper serves as both the image object and its image, so GetImage returns this same
// pointer. Release does nothing because the table or the caller's Destroy decides its lifetime.
class ImageObject final : public ObjectImpl<IQndCore_ImageObject>, public IQndCore_Image {
 public:
  IQndCore_ImageObject* AsImage() override { return this; }
  IQndCore_Image* GetImage() override { return this; }
  void Release() override {}
  // The image's own pixel size, not the size it is drawn at on the page; 0 when there is no image.
  int GetWidth() override {
    CoreGuard guard;
    auto* image = m_obj ? static_cast<CPDF_ImageObject*>(m_obj)->m_pImage : nullptr;
    return image ? static_cast<int>(image->GetPixelWidth()) : 0;
  }
  int GetHeight() override {
    CoreGuard guard;
    auto* image = m_obj ? static_cast<CPDF_ImageObject*>(m_obj)->m_pImage : nullptr;
    return image ? static_cast<int>(image->GetPixelHeight()) : 0;
  }
  // Each call decodes the whole image with its mask as alpha and then resamples it to width x
  // height. The decoded picture is freed when the call returns.
  IQndCore_Bitmap* GetBitmap(int width, int height) override {
    CoreGuard guard;
    auto* image = m_obj ? static_cast<CPDF_ImageObject*>(m_obj)->m_pImage : nullptr;
    if (!image || width < 1 || height < 1) return nullptr;
    std::unique_ptr<CFX_Bitmap> picture(ImageToBitmap(image));
    return picture ? BitmapFromArgb(picture.get(), width, height) : nullptr;
  }
  // Corners may come in either order: (100, 50, 0, 0) gives the rectangle 0,0 to 100,50.
  void SetClipRect(float left, float bottom, float right, float top) override {
    CoreGuard guard;
    if (!m_obj) return;
    CPDF_Path path;
    CFX_PathPoints* points = path.New();
    if (!points) return;
    points->AppendRect(std::min(left, right), std::min(bottom, top), std::max(left, right), std::max(bottom, top));
    // Clearing first makes the rectangle the whole clip, instead of one more path laid over an
    // earlier clip.
    m_obj->m_ClipPath.SetNull();
    m_obj->m_ClipPath.New();
    m_obj->m_ClipPath.AppendPath(path, FXFILL_WINDING, FALSE);
    MarkChanged(this);
  }
  // Returns 1 only when both the decode and the write succeed; the file format follows the path's
  // extension.
  int SaveToFile(const wchar_t* path) override {
    CoreGuard guard;
    auto* image = m_obj ? static_cast<CPDF_ImageObject*>(m_obj)->m_pImage : nullptr;
    if (!image || !path) return 0;
    std::unique_ptr<CFX_Bitmap> bitmap(ImageToBitmap(image));
    return bitmap && SaveBitmapFile(bitmap.get(), path) ? 1 : 0;
  }
};

std::wstring ToWide(const std::string& utf8) { return Utf8ToWide(utf8.c_str(), utf8.size()); }

void SetAttrUtf8(IQndCore_XmlElement* e, const char* name, const std::string& value) {
  e->SetAttrString(name, ToWide(value).c_str());
}

// The first call, made without a buffer, returns the length including the terminator: "hello"
// gives 6. Absent or empty attributes, and any longer than cap wide characters, give an empty
// string. The resize drops the terminator before the text is converted to UTF-8.
std::string GetAttrUtf8(IQndCore_XmlElement* e, const char* name, size_t cap) {
  int need = e->GetAttrString(name, nullptr, 0);
  if (need <= 0 || static_cast<size_t>(need) > cap) return std::string();
  std::wstring buffer(static_cast<size_t>(need), L'\0');
  e->GetAttrString(name, &buffer[0], need);
  buffer.resize(static_cast<size_t>(need - 1));
  return WideToUtf8(buffer.c_str());
}

// Numbers are separated by spaces with four decimals: {1, 2.5} gives "1.0000 2.5000".
std::string Numbers(const float* values, int count) {
  std::string out;
  char piece[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(piece, sizeof(piece), "%s%.4f", i ? " " : "", values[i]);
    out += piece;
  }
  return out;
}

// Reads at most cap numbers. Any character that cannot start a number is skipped one at a time, so
// "a 3,x4" gives 3 and 4. Infinite or NaN results become 0, and the rest are clamped to plus or
// minus 1e7. So "1e400" gives 0, and "-2e8" gives -1e7.
std::vector<float> ParseNumbers(const std::string& text, size_t cap) {
  std::vector<float> out;
  const char* p = text.c_str();
  while (*p && out.size() < cap) {
    char* end = nullptr;
    double v = std::strtod(p, &end);
    if (end == p) {
      ++p;
      continue;
    }
    if (!std::isfinite(v)) v = 0;
    out.push_back(static_cast<float>(std::max(-1e7, std::min(1e7, v))));
    p = end;
  }
  return out;
}

// Fill and stroke colours as RGB words (0xRRGGBB), -1 when none.
long ColorWord(const CPDF_Color* color) {
  int r, g, b;
  if (!color || color->IsNull() || !color->GetRGB(r, g, b)) return -1;
  // r 255, g 128, b 0 gives 0xFF8000.
  return (static_cast<long>(r) << 16) | (g << 8) | b;
}

// A negative word leaves the state as it is. Otherwise it sets a DeviceRGB colour: 0xFF8000
// becomes 1, about 0.502, and 0.
void SetRgb(CPDF_ColorState& state, long word, bool stroke) {
  if (word < 0) return;
  float rgb[3] = {((word >> 16) & 255) / 255.f, ((word >> 8) & 255) / 255.f, (word & 255) / 255.f};
  CPDF_ColorSpace* cs = CPDF_ColorSpace::GetStockCS(PDFCS_DEVICERGB);
  if (stroke)
    state.SetStrokeColor(cs, rgb, 3);
  else
    state.SetFillColor(cs, rgb, 3);
}

// Only path, image and text objects are exported; other types give null. Every element carries
// type, id, box, fill and stroke, plus the attributes of its kind, which the XML import reads
// back.
template <class Interface>
IQndCore_XmlElement* ObjectImpl<Interface>::ExportXml(const wchar_t*) {
  CoreGuard guard;
  if (!m_obj) return nullptr;
  int type = m_obj->m_Type;
  if (type != PDFPAGE_PATH && type != PDFPAGE_IMAGE && type != PDFPAGE_TEXT) return nullptr;
  IQndCore_XmlElement* e = XmlElement::NewRoot("PageObject");
  if (!e) return nullptr;
  e->SetAttrInt("type", type);
  e->SetAttrInt("id", m_id);
  float box[4] = {m_obj->m_Left, m_obj->m_Bottom, m_obj->m_Right, m_obj->m_Top};
  SetAttrUtf8(e, "box", Numbers(box, 4));
  const CPDF_ColorState& colors = m_obj->m_ColorState;
  // -1 stands for no colour; a 24-bit word fits in an int unchanged.
  e->SetAttrInt("fill", static_cast<int>(ColorWord(colors.GetFillColor())));
  e->SetAttrInt("stroke", static_cast<int>(ColorWord(colors.GetStrokeColor())));
  // A path is stored as x y pairs, one flag per point, its matrix, fill type, stroke switch and
  // line width. The width is 1 when there is no graph state.
  if (type == PDFPAGE_PATH) {
    auto* path = static_cast<CPDF_PathObject*>(m_obj);
    const CFX_PathPoints* points = path->m_Path.GetObject();
    std::vector<float> coords;
    std::string flags;
    for (int i = 0; points && i < points->GetPointCount(); ++i) {
      coords.push_back(points->GetPointX(i));
      coords.push_back(points->GetPointY(i));
      // The trailing space is harmless, because the import skips anything that is not a number.
      flags += std::to_string(points->GetFlag(i)) + " ";
    }
    SetAttrUtf8(e, "points", Numbers(coords.data(), static_cast<int>(coords.size())));
    SetAttrUtf8(e, "flags", flags);
    float m[6] = {path->m_Matrix.a, path->m_Matrix.b, path->m_Matrix.c, path->m_Matrix.d, path->m_Matrix.e,
                  path->m_Matrix.f};
    SetAttrUtf8(e, "matrix", Numbers(m, 6));
    e->SetAttrInt("filltype", path->m_FillType);
    e->SetAttrInt("dostroke", path->m_bStroke ? 1 : 0);
    const CFX_StrokeState* stroke = path->m_GraphState.GetObject();
    e->SetAttrFloat("linewidth", stroke ? stroke->m_LineWidth : 1.0f);
  } else if (type == PDFPAGE_IMAGE) {
    auto* image = static_cast<CPDF_ImageObject*>(m_obj);
    std::unique_ptr<CFX_Bitmap> bitmap(image->m_pImage ? ImageToBitmap(image->m_pImage) : nullptr);
    std::string pixels;
    // An image that cannot be decoded or packed gives no element at all, so an exported image
    // element always carries pixels.
    if (!bitmap || !PackPixels(bitmap.get(), pixels)) {
      e->Release();
      return nullptr;
    }
    SetAttrUtf8(e, "pixels", Base64Encode(pixels));
    float m[6] = {image->m_Matrix.a, image->m_Matrix.b, image->m_Matrix.c, image->m_Matrix.d, image->m_Matrix.e,
                  image->m_Matrix.f};
    SetAttrUtf8(e, "matrix", Numbers(m, 6));
  } else {
    // The text goes out as Unicode through the font's mapping. Kerning entries are skipped, and
    // codes with no Unicode mapping add nothing. With no font the text is empty.
    auto* text = static_cast<CPDF_TextObject*>(m_obj);
    CPDF_Font* font = text->m_TextState.GetFont();
    std::wstring chars;
    for (int i = 0; font && i < text->CountItems(); ++i) {
      FX_DWORD code = text->GetCharCode(i);
      if (code == PDF_KERNING_MARKER) continue;
      CFX_WideString u = font->UnicodeFromCharCode(code);
      for (int k = 0; k < u.GetLength(); ++k) chars += static_cast<wchar_t>(u[k]);
    }
    e->SetAttrString("text", chars.c_str());
    SetAttrUtf8(e, "font", font ? std::string(font->GetBaseFont().c_str()) : std::string());
    e->SetAttrFloat("size", text->m_TextState.GetFontSize());
    const FX_FLOAT* tm = text->m_TextState.GetMatrix();
    // The middle two terms are swapped, and the import swaps them back. Translation takes the text
    // position, not the text matrix.
    float m[6] = {tm[0], tm[2], tm[1], tm[3], text->GetPosX(), text->GetPosY()};
    SetAttrUtf8(e, "matrix", Numbers(m, 6));
  }
  return e;
}

}  // namespace

// Only a wrapper that owns its object frees it; objects on a page belong to the page's holder.
PageObjectBase::~PageObjectBase() {
  if (m_owned && m_obj) {
    CoreGuard guard;
    delete m_obj;
  }
}

// dynamic_cast yields null for an interface object that is not one of this core's wrappers.
PageObjectBase* ObjectBaseOf(IQndCore_PageObject* object) { return object ? dynamic_cast<PageObjectBase*>(object) : nullptr; }

// The kind follows the object's type, and a null object gets a plain wrapper. The result is
// unowned, with no page and id 0, so the caller sets those fields.
PageObjectBase* NewObjectWrapper(CPDF_PageObject* obj, CPDF_Document* doc, std::shared_ptr<CPDF_Parser> parser) {
  PageObjectBase* base;
  if (obj && obj->m_Type == PDFPAGE_IMAGE)
    base = new ImageObject;
  else if (obj && obj->m_Type == PDFPAGE_PATH)
    base = new PathObject;
  else
    base = new PlainObject;
  base->m_parser = std::move(parser);
  base->m_obj = obj;
  base->m_doc = doc;
  return base;
}

// Null when the core cannot create an object of the source's type.
CPDF_PageObject* ClonePdfObject(const CPDF_PageObject* src) {
  if (!src) return nullptr;
  CPDF_PageObject* copy = CPDF_PageObject::Create(src->m_Type);
  if (!copy) return nullptr;
  copy->Copy(src);
  copy->m_ContentMark = src->m_ContentMark;
  return copy;
}

// --- the table --------------------------------------------------------------------------------

ObjectTable::~ObjectTable() = default;

// Parses the page on first use; null when the page still is not parsed afterwards.
CPDF_PageObjectHolder* ObjectTable::Holder() {
  if (!m_page->IsParsed()) m_page->Parse();
  CPDF_Page* page = m_page->GetPdfPage();
  return page && page->IsParsed() ? page : nullptr;
}

// The order is cached until Invalidate. Rebuilding walks the holder's whole list from the first
// object.
void ObjectTable::BuildOrder() {
  if (m_orderValid) return;
  m_order.clear();
  if (CPDF_PageObjectHolder* holder = Holder()) {
    FX_POSITION pos = holder->GetFirstObjectPosition();
    while (pos) m_order.push_back(holder->GetNextObject(pos));
  }
  m_orderValid = true;
}

int ObjectTable::Count() {
  BuildOrder();
  return static_cast<int>(m_order.size());
}

// Any index outside 0 to count - 1 gives null.
CPDF_PageObject* ObjectTable::At(int index) {
  BuildOrder();
  return index >= 0 && index < static_cast<int>(m_order.size()) ? m_order[static_cast<size_t>(index)] : nullptr;
}

// A linear search through the cached order; -1 for null or absent objects.
int ObjectTable::IndexOf(const CPDF_PageObject* obj) {
  BuildOrder();
  if (!obj) return -1;
  auto it = std::find(m_order.begin(), m_order.end(), obj);
  return it == m_order.end() ? -1 : static_cast<int>(it - m_order.begin());
}

// At most one wrapper exists per object. The first request creates it and ties it to this page,
// and later requests return the same pointer, so the caller's handles compare equal.
IQndCore_PageObject* ObjectTable::Wrap(CPDF_PageObject* obj) {
  if (!obj) return nullptr;
  auto& slot = m_wrappers[obj];
  if (!slot) {
    slot.reset(NewObjectWrapper(obj, m_page->GetDocument(), m_page->Parser()));
    slot->m_page = m_page;
  }
  return slot->Iface();
}

// The index is clamped to 0 to count. With 3 objects, index 7 appends and index -2 puts obj at the
// head.
bool ObjectTable::InsertRaw(int index, CPDF_PageObject* obj) {
  CPDF_PageObjectHolder* holder = Holder();
  if (!holder || !obj) return false;
  BuildOrder();
  int count = static_cast<int>(m_order.size());
  index = std::max(0, std::min(index, count));
  if (index == count) {
    // The order known stays right with the object at its end: pictures placed one after another
    // on a page of many objects then cost no walk of the page each.
    if (holder->AppendObject(obj)) {
      m_order.push_back(obj);
      m_page->MarkContentChanged();
      return true;
    }
  } else {
    // Insert after the object before index (at the head for index 0).
    FX_POSITION after = nullptr;
    // Walks to the position of object index - 1. For index 2 the walk stops at the second object,
    // and obj is inserted after it.
    if (index > 0) {
      FX_POSITION pos = holder->GetFirstObjectPosition();
      for (int i = 0; pos; ++i) {
        FX_POSITION here = pos;
        holder->GetNextObject(pos);
        if (i == index - 1) {
          after = here;
          break;
        }
      }
    }
    // After an insertion in the middle the cached order is stale, so it is invalidated below and
    // rebuilt on next use.
    holder->InsertObject(after, obj);
  }
  Invalidate();
  m_page->MarkContentChanged();
  return true;
}

// The wrapper map is not touched here; the caller decides what happens to obj and its wrapper.
bool ObjectTable::RemoveRaw(CPDF_PageObject* obj) {
  CPDF_PageObjectHolder* holder = Holder();
  if (!holder || !obj) return false;
  FX_POSITION pos = holder->GetFirstObjectPosition();
  while (pos) {
    // The position is saved before GetNextObject moves pos past this object, because RemoveObject
    // needs the object's own position.
    FX_POSITION here = pos;
    if (holder->GetNextObject(pos) == obj) {
      holder->RemoveObject(here);
      Invalidate();
      m_page->MarkContentChanged();
      return true;
    }
  }
  return false;
}

// An object nobody was handed is freed at once. A wrapped one is parked: its wrapper now owns it,
// and m_page stays set, so the handle stays valid and only this page can take it back.
void ObjectTable::Drop(CPDF_PageObject* obj) {
  if (!RemoveRaw(obj)) return;
  auto it = m_wrappers.find(obj);
  if (it == m_wrappers.end()) {
    delete obj;
    return;
  }
  it->second->m_owned = true;
  m_parked.push_back(std::move(it->second));
  m_wrappers.erase(it);
}

// Accepts only an owned wrapper of this page's document. That is either a free copy with no page,
// or one this page parked earlier; a wrapper parked by another page is refused.
bool ObjectTable::InsertWrapped(int index, PageObjectBase* base) {
  if (!base || !base->m_obj || !base->m_owned || base->m_doc != m_page->GetDocument()) return false;
  if (base->m_page && base->m_page != m_page) return false;
  if (!InsertRaw(index, base->m_obj)) return false;
  std::unique_ptr<PageObjectBase> holder;
  // A parked wrapper is already held by this table, so its unique_ptr is moved back rather than
  // wrapping the same pointer twice.
  auto parked = std::find_if(m_parked.begin(), m_parked.end(), [&](const auto& p) { return p.get() == base; });
  if (parked != m_parked.end()) {
    holder = std::move(*parked);
    m_parked.erase(parked);
  } else {
    holder.reset(base);  // a free copy: the page takes it
  }
  // Back on the list: the holder owns the object again.
  base->m_owned = false;
  base->m_page = m_page;
  m_wrappers[base->m_obj] = std::move(holder);
  return true;
}

// Only a wrapper this page keeps on its list qualifies. Afterwards it is parked, owns its object
// and stays tied to this page.
bool ObjectTable::RemoveWrapped(PageObjectBase* base) {
  if (!base || base->m_page != m_page || base->m_owned) return false;
  auto it = m_wrappers.find(base->m_obj);
  if (it == m_wrappers.end() || !RemoveRaw(base->m_obj)) return false;
  base->m_owned = true;
  m_parked.push_back(std::move(it->second));
  m_wrappers.erase(it);
  return true;
}

// Every wrapper gets a null m_obj, so no handle points at a destroyed object, and is parked so the
// handle itself stays valid. m_owned stays false, so nothing is freed twice.
void ObjectTable::Forget() {
  for (auto& entry : m_wrappers) {
    entry.second->m_obj = nullptr;
    m_parked.push_back(std::move(entry.second));
  }
  m_wrappers.clear();
  Invalidate();
}

// --- the page's list --------------------------------------------------------------------------

ObjectTable* Page::Objects() {
  // Created on first use and kept for the life of the page.
  if (!m_objects) m_objects.reset(new ObjectTable(this));
  return m_objects.get();
}

int Page::GetObjectCount() {
  CoreGuard guard;
  return Objects()->Count();
}

// An out-of-range index gives null, because Wrap returns null for a null object.
IQndCore_PageObject* Page::GetObject(int index) {
  CoreGuard guard;
  return Objects()->Wrap(Objects()->At(index));
}

// Copies, parked wrappers and objects of other pages give -1.
int Page::GetObjectIndex(IQndCore_PageObject* object) {
  CoreGuard guard;
  PageObjectBase* base = ObjectBaseOf(object);
  if (!base || base->m_page != this || base->m_owned) return -1;
  return Objects()->IndexOf(base->m_obj);
}

// Searches from the last object drawn backwards, so the topmost object whose box holds the point
// wins; box edges count as inside.
IQndCore_PageObject* Page::GetObjectAt(float x, float y) {
  CoreGuard guard;
  ObjectTable* table = Objects();
  for (int i = table->Count() - 1; i >= 0; --i) {
    CPDF_PageObject* obj = table->At(i);
    if (obj && obj->m_Left <= x && x <= obj->m_Right && obj->m_Bottom <= y && y <= obj->m_Top) return table->Wrap(obj);
  }
  return nullptr;
}

int Page::InsertObject(int index, IQndCore_PageObject* object) {
  CoreGuard guard;
  return Objects()->InsertWrapped(index, ObjectBaseOf(object)) ? 1 : 0;
}

int Page::RemoveObject(IQndCore_PageObject* object) {
  CoreGuard guard;
  return Objects()->RemoveWrapped(ObjectBaseOf(object)) ? 1 : 0;
}

// The index counts positions after the object is taken out. With 4 objects, moving the first to
// index 4 clamps to 3, so it ends up last.
int Page::MoveObjectTo(IQndCore_PageObject* object, int index) {
  CoreGuard guard;
  PageObjectBase* base = ObjectBaseOf(object);
  ObjectTable* table = Objects();
  if (!base || base->m_page != this || base->m_owned || table->IndexOf(base->m_obj) < 0) return 0;
  CPDF_PageObject* obj = base->m_obj;
  table->RemoveRaw(obj);
  return table->InsertRaw(index, obj) ? 1 : 0;
}

// The count before removal is one past the last position afterwards, so the index clamps to the
// end.
int Page::BringToFront(IQndCore_PageObject* object) { return MoveObjectTo(object, GetObjectCount()); }

int Page::SendToBack(IQndCore_PageObject* object) { return MoveObjectTo(object, 0); }

namespace {

// A new image object showing the bitmap in the rectangle; null when the image cannot be made.
CPDF_ImageObject* NewImageObject(CPDF_Document* doc, const CFX_Bitmap* bitmap, const CFX_Matrix& matrix, float opacity) {
  // The temporary image only encodes the bitmap into a stream. The stream is given an object
  // number in doc if it has none before the temporary image is deleted.
  CPDF_Image* image = new CPDF_Image(doc);
  image->SetImage(bitmap);
  CPDF_Stream* stream = image->GetStream();
  if (!stream) {
    delete image;
    return nullptr;
  }
  if (!stream->GetObjNum()) doc->AddIndirectObject(stream);
  delete image;
  // The document's shared image of the stream: the object gives its use back when it goes.
  CPDF_Image* shared = doc->GetPageData()->GetImage(stream);
  if (!shared) return nullptr;
  auto* obj = new CPDF_ImageObject;
  obj->DefaultStates();
  obj->m_pImage = shared;
  obj->m_Matrix = matrix;
  // Opacity runs from 0 to 255. Below 255 it sets the fill alpha, so 128 gives about 0.502 and
  // negative values give 0; 255 and above add nothing.
  if (opacity < 255) {
    CPDF_ExtStateData* ext = obj->m_GeneralState.GetPrivateCopy();
    if (ext) ext->m_FillAlpha = std::max(0.f, opacity) / 255.f;
  }
  // The box is the unit square carried through the matrix.
  obj->CalcBoundingBox();
  return obj;
}

}  // namespace

// The matrix maps the unit square to the rectangle. x 10, y 20, width 100, height 50 gives the box
// 10,20 to 110,70. The new object goes on top. NaN sizes fail the positive tests and give null.
IQndCore_PageObject* Page::AddImageObject(const wchar_t* path, float x, float y, float width, float height,
                                          float opacity) {
  CoreGuard guard;
  if (!path || !(width > 0) || !(height > 0)) return nullptr;
  std::unique_ptr<CFX_Bitmap> bitmap(LoadBitmapFile(path));
  if (!bitmap) return nullptr;
  CPDF_ImageObject* obj = NewImageObject(m_doc, bitmap.get(), CFX_Matrix(width, 0, 0, height, x, y), opacity);
  if (!obj) return nullptr;
  ObjectTable* table = Objects();
  if (!table->InsertRaw(table->Count(), obj)) {
    // The object never reached the list, so it is still this call's to free.
    delete obj;
    return nullptr;
  }
  return table->Wrap(obj);
}

// The new object takes the old one's place in the order, with its matrix, clip, opacity, marks and
// id. The old wrapper is parked, so the old handle stays valid but off the page, and the call
// returns a new handle.
IQndCore_PageObject* Page::ReplaceImage(IQndCore_PageObject* object, const wchar_t* path) {
  CoreGuard guard;
  PageObjectBase* base = ObjectBaseOf(object);
  ObjectTable* table = Objects();
  if (!base || !path || base->m_page != this || base->m_owned || !base->m_obj ||
      base->m_obj->m_Type != PDFPAGE_IMAGE)
    return nullptr;
  int index = table->IndexOf(base->m_obj);
  if (index < 0) return nullptr;
  std::unique_ptr<CFX_Bitmap> bitmap(LoadBitmapFile(path));
  if (!bitmap) return nullptr;
  auto* old = static_cast<CPDF_ImageObject*>(base->m_obj);
  CPDF_ImageObject* obj = NewImageObject(m_doc, bitmap.get(), old->m_Matrix, 255);
  if (!obj) return nullptr;
  // The new picture keeps the old one's clip, opacity and marks.
  CPDF_Image* image = obj->m_pImage;
  obj->CopyStates(*old);
  obj->m_ContentMark = old->m_ContentMark;
  // The image pointer is put back after CopyStates, so the new picture is the one drawn.
  obj->m_pImage = image;
  // The copied states include the clip, so the box is recomputed after them.
  obj->CalcBoundingBox();
  table->RemoveWrapped(base);
  table->InsertRaw(index, obj);
  IQndCore_PageObject* wrapped = table->Wrap(obj);
  ObjectBaseOf(wrapped)->m_id = base->m_id;
  return wrapped;
}

// --- objects from XML ---------------------------------------------------------------------------

extern "C" QNDCORE_API IQndCore_PageObject* DERIR_NewPageObjectFromXML(IQndCore_XmlElement* element,
                                                                       IQndCore_Page* page, float x, float y) {
  // The tag is checked before the lock is taken; only a PageObject element is read.
  if (!IsLoaded() || !element || !page || std::strcmp(element->GetTagName(), "PageObject") != 0) return nullptr;
  CoreGuard guard;
  auto* corePage = static_cast<Page*>(page);
  CPDF_Document* doc = corePage->GetDocument();
  int type = 0;
  if (!element->GetAttrInt("type", &type)) return nullptr;
  // The matrix must give exactly 6 numbers: parsing stops at 6, and fewer give null. fill and
  // stroke default to -1 (no colour), and id to 0.
  std::vector<float> m = ParseNumbers(GetAttrUtf8(element, "matrix", 4096), 6);
  if (m.size() != 6) return nullptr;
  CFX_Matrix matrix(m[0], m[1], m[2], m[3], m[4], m[5]);
  int fill = -1, stroke = -1, id = 0;
  element->GetAttrInt("fill", &fill);
  element->GetAttrInt("stroke", &stroke);
  element->GetAttrInt("id", &id);
  CPDF_PageObject* obj = nullptr;
  if (type == PDFPAGE_PATH) {
    // Up to 64 wide characters per point are read, with at most 2 * kMaxXmlPoints coordinates and
    // one flag per point. 7 coordinates with 3 flags pass, because 7 / 2 is 3, and the seventh
    // coordinate is unused.
    std::vector<float> coords = ParseNumbers(GetAttrUtf8(element, "points", 64u * kMaxXmlPoints), 2 * kMaxXmlPoints);
    std::vector<float> flags = ParseNumbers(GetAttrUtf8(element, "flags", 8u * kMaxXmlPoints), kMaxXmlPoints);
    if (coords.size() < 2 || coords.size() / 2 != flags.size()) return nullptr;
    auto* path = new CPDF_PathObject;
    path->DefaultStates();
    CFX_PathPoints* points = path->m_Path.New();
    if (!points || !points->SetPointCount(static_cast<int>(flags.size()))) {
      delete path;
      return nullptr;
    }
    for (size_t i = 0; i < flags.size(); ++i) {
      // Only the low byte of each flag is kept.
      int flag = static_cast<int>(flags[i]) & 0xFF;
      // A figure starts with a move.
      if (i == 0) flag = FXPT_MOVETO;
      points->SetPoint(static_cast<int>(i), coords[2 * i], coords[2 * i + 1], flag);
    }
    path->m_Matrix = matrix;
    int fillType = FXFILL_WINDING, doStroke = 0;
    element->GetAttrInt("filltype", &fillType);
    element->GetAttrInt("dostroke", &doStroke);
    // Any fill type other than the three known ones becomes winding.
    path->m_FillType = fillType == FXFILL_ALTERNATE || fillType == FXFILL_NONE ? fillType : FXFILL_WINDING;
    path->m_bStroke = doStroke ? TRUE : FALSE;
    float width = 1;
    // A width outside 0 to under 1000, or none at all, keeps the default state's width.
    if (element->GetAttrFloat("linewidth", &width) && std::isfinite(width) && width >= 0 && width < 1000)
      path->m_GraphState.GetPrivateCopy()->m_LineWidth = width;
    SetRgb(path->m_ColorState, fill, false);
    SetRgb(path->m_ColorState, stroke, true);
    path->CalcBoundingBox();
    obj = path;
  } else if (type == PDFPAGE_IMAGE) {
    // Allows base64 text for up to the byte limit, plus slack: 64 MiB / 3 * 4 + 8 = 89478492
    // characters. Unpacking then allows 16777216 pixels of 4 bytes each.
    std::string b64 = GetAttrUtf8(element, "pixels", kMaxXmlImageBytes / 3 * 4 + 8);
    std::string packed;
    if (b64.empty() || !Base64Decode(b64, packed)) return nullptr;
    std::unique_ptr<CFX_Bitmap> bitmap(UnpackPixels(packed, kMaxXmlImageBytes / 4));
    if (!bitmap) return nullptr;
    // May be null, which ends the call below.
    obj = NewImageObject(doc, bitmap.get(), matrix, 255);
  } else if (type == PDFPAGE_TEXT) {
    // The length includes the terminator, so 1 or less means empty or absent text.
    int need = element->GetAttrString("text", nullptr, 0);
    if (need <= 1 || need > kMaxXmlChars) return nullptr;
    std::wstring text(static_cast<size_t>(need), L'\0');
    element->GetAttrString("text", &text[0], need);
    text.resize(static_cast<size_t>(need - 1));
    float size = 12;
    if (!element->GetAttrFloat("size", &size) || !std::isfinite(size) || size <= 0 || size > 10000) size = 12;
    // The text goes in the standard font: a font of the source page may not exist here.
    CPDF_Font* font = doc->AddStandardFont("Helvetica", nullptr);
    if (!font) return nullptr;
    CFX_ByteString codes;
    for (wchar_t c : text) {
      FX_DWORD code = font->CharCodeFromUnicode(static_cast<FX_WCHAR>(c));
      // Characters the standard font cannot encode become '?'.
      if (code == static_cast<FX_DWORD>(-1)) code = '?';
      font->AppendChar(codes, code);
    }
    auto* textObj = new CPDF_TextObject;
    textObj->DefaultStates();
    // The state takes one use of the font from the document's cache.
    textObj->m_TextState.SetFont(doc->LoadFont(font->GetFontDict()));
    CPDF_TextStateData* state = textObj->m_TextState.GetPrivateCopy();
    state->m_FontSize = size;
    // This swap reverses the one in the export, so the text matrix round-trips.
    state->m_Matrix[0] = m[0];
    state->m_Matrix[1] = m[2];
    state->m_Matrix[2] = m[1];
    state->m_Matrix[3] = m[3];
    SetRgb(textObj->m_ColorState, fill, false);
    textObj->SetSegments(&codes, nullptr, 1);
    textObj->SetPosition(m[4], m[5]);
    textObj->CalcPositionData(nullptr, nullptr, 1);
    obj = textObj;
  }
  if (!obj) return nullptr;
  // The top-left corner of the box goes to (x, y).
  obj->Transform(CFX_Matrix(1, 0, 0, 1, x - obj->m_Left, y - obj->m_Top));
  // The result is a free copy that owns its object; InsertObject puts it on a page, or Destroy
  // frees it.
  PageObjectBase* base = NewObjectWrapper(obj, doc, corePage->Parser());
  base->m_owned = true;
  base->m_id = id;
  return base->Iface();
}

}  // namespace qndcore
