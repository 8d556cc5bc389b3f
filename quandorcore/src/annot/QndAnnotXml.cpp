// Annotations as XML: one element "Annot" whose attributes carry what the annotation holds, read
// back into a new annotation of a document. The element read back comes from the clipboard and
// is untrusted: everything is checked before an annotation is made.
//
//   Type        type code (QNDCORE_ANNOT_*), only the types the editor makes are read back
//   Rect        "left bottom right top"
//   Points      "x y x y ..." (the geometry as IQndCore_Annot::GetPoints gives it), for every type
//               whose geometry is not its rectangle
//   Ink         strokes of an ink annotation, "x y x y ...;x y ..."
//   Color, FillColor   COLORREF numbers; absent for none
//   Width, Border, LineEnds ("start end"), Opacity, Flags, Icon, Highlight
//   Name, Author, Subject, Contents, CreationDate, ModDate, Uri, LaunchFile
//   Dest        "page left top zoom" of a link's go-to destination
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <new>
#include <vector>

#include "QndLock.h"
#include "QndSdk.h"
#include "annot/QndAnnotImpl.h"
#include "document/QndDocumentImpl.h"
#include "text/QndText.h"

namespace qndcore {

namespace {

// Page coordinates beyond this are not a place on any page.
constexpr float kMaxCoordinate = 1.0e6f;
// Attribute texts longer than this are not read at all.
constexpr size_t kMaxAttrChars = 8u << 20;

std::string Numbers(const std::vector<AnnotPoint>& points) {
  std::string text;
  char one[64];
  for (const AnnotPoint& p : points) {
    std::snprintf(one, sizeof(one), "%s%.8g %.8g", text.empty() ? "" : " ", p.x, p.y);
    text += one;
  }
  return text;
}

void SetUtf8(IQndCore_XmlElement* e, const char* name, const std::string& utf8) {
  if (utf8.empty()) return;
  e->SetAttrString(name, Utf8ToWide(utf8.c_str(), utf8.size()).c_str());
}

void SetWide(IQndCore_XmlElement* e, const char* name, const wchar_t* text) {
  if (text && *text) e->SetAttrString(name, text);
}

// The attribute's text as UTF-8; false when it is missing or absurdly long.
bool AttrUtf8(IQndCore_XmlElement* e, const char* name, std::string* out) {
  int size = e->GetAttrString(name, nullptr, 0);
  if (size <= 0 || static_cast<size_t>(size) > kMaxAttrChars) return false;
  std::vector<wchar_t> buffer(static_cast<size_t>(size));
  if (e->GetAttrString(name, buffer.data(), size) != size) return false;
  *out = WideToUtf8(buffer.data());
  return true;
}

bool AttrWide(IQndCore_XmlElement* e, const char* name, std::wstring* out) {
  std::string utf8;
  if (!AttrUtf8(e, name, &utf8)) return false;
  *out = Utf8ToWide(utf8.c_str(), utf8.size());
  if (out->size() > QNDCORE_MAX_ANNOT_TEXT) out->resize(QNDCORE_MAX_ANNOT_TEXT);
  return true;
}

bool Coordinate(float v) { return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate; }

// Numbers separated by blanks; false for anything else, a number out of bounds or more than
// limit numbers.
bool ParseNumbers(const std::string& text, size_t limit, std::vector<float>* out) {
  const char* p = text.c_str();
  while (true) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    if (!*p) return true;
    char* end = nullptr;
    double v = std::strtod(p, &end);
    if (end == p || !Coordinate(static_cast<float>(v)) || out->size() >= limit) return false;
    out->push_back(static_cast<float>(v));
    p = end;
  }
}

bool ParsePoints(const std::string& text, size_t limit, std::vector<QndCore_FloatPoint>* out) {
  std::vector<float> numbers;
  if (!ParseNumbers(text, limit * 2, &numbers) || numbers.size() % 2) return false;
  for (size_t i = 0; i < numbers.size(); i += 2) out->push_back({numbers[i], numbers[i + 1]});
  return true;
}


// Everything the element says, read and checked before anything is made.
struct Parsed {
  int type = 0;
  QndCore_FloatRect rect{0, 0, 0, 0};
  std::vector<std::vector<QndCore_FloatPoint>> strokes;  // the geometry (one path unless ink)
  bool hasColor = false, hasFill = false;
  uint32_t color = 0, fill = 0;
  float width = -1, opacity = -1;
  int border = -1, lineStart = -1, lineEnd = -1, flags = 0, highlight = -1;
  bool hasFlags = false;
  std::string icon, name, creation, modified, uri;
  std::wstring author, subject, contents, launch;
  bool hasDest = false;
  QndCore_Destination dest{-1, 1, 0, 0, 0, 0};
};

bool ReadElement(IQndCore_XmlElement* e, Parsed* p) {
  const char* tag = e->GetTagName();
  if (!tag || std::strcmp(tag, "Annot") != 0) return false;
  if (!e->GetAttrInt("Type", &p->type) || !IsCreatableType(p->type)) return false;
  std::string text;
  std::vector<float> numbers;
  if (!AttrUtf8(e, "Rect", &text) || !ParseNumbers(text, 4, &numbers) || numbers.size() != 4) return false;
  p->rect = {numbers[0], numbers[1], numbers[2], numbers[3]};
  GeomKind kind = GeomKindOf(p->type);
  if (kind == GeomKind::kInk) {
    if (AttrUtf8(e, "Ink", &text)) {
      size_t total = 0, start = 0;
      while (start <= text.size()) {
        size_t semi = text.find(';', start);
        std::string part = text.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        std::vector<QndCore_FloatPoint> stroke;
        if (!ParsePoints(part, QNDCORE_MAX_ANNOT_POINTS - total, &stroke)) return false;
        total += stroke.size();
        if (!stroke.empty()) p->strokes.push_back(std::move(stroke));
        if (semi == std::string::npos) break;
        start = semi + 1;
      }
    }
  } else if (kind != GeomKind::kRect) {
    std::vector<QndCore_FloatPoint> points;
    if (!AttrUtf8(e, "Points", &text) || !ParsePoints(text, QNDCORE_MAX_ANNOT_POINTS, &points)) return false;
    size_t needed = kind == GeomKind::kQuads ? 4 : 2;
    if (points.size() < needed || (kind == GeomKind::kQuads && points.size() % 4)) return false;
    p->strokes.push_back(std::move(points));
  }
  int value = 0;
  if (e->GetAttrInt("Color", &value)) {
    if (value < 0 || value > 0xFFFFFF) return false;
    p->hasColor = true;
    p->color = static_cast<uint32_t>(value);
  }
  if (e->GetAttrInt("FillColor", &value)) {
    if (value < 0 || value > 0xFFFFFF) return false;
    p->hasFill = true;
    p->fill = static_cast<uint32_t>(value);
  }
  float f = 0;
  if (e->GetAttrFloat("Width", &f)) {
    if (!std::isfinite(f) || f < 0 || f > 1000) return false;
    p->width = f;
  }
  if (e->GetAttrFloat("Opacity", &f)) {
    if (!std::isfinite(f) || f < 0 || f > 1) return false;
    p->opacity = f;
  }
  if (e->GetAttrInt("Border", &value)) {
    if (value < QNDCORE_BORDER_SOLID || value > QNDCORE_BORDER_CLOUDY) return false;
    p->border = value;
  }
  if (AttrUtf8(e, "LineEnds", &text)) {
    numbers.clear();
    if (!ParseNumbers(text, 2, &numbers) || numbers.size() != 2) return false;
    for (float n : numbers)
      if (n < QNDCORE_LINE_END_NONE || n > QNDCORE_LINE_END_SLASH || n != std::floor(n)) return false;
    p->lineStart = static_cast<int>(numbers[0]);
    p->lineEnd = static_cast<int>(numbers[1]);
  }
  p->hasFlags = e->GetAttrInt("Flags", &p->flags) != 0;
  if (e->GetAttrInt("Highlight", &value)) {
    if (value < 0 || value > 3) return false;
    p->highlight = value;
  }
  AttrUtf8(e, "Icon", &p->icon);
  AttrUtf8(e, "Name", &p->name);
  AttrUtf8(e, "CreationDate", &p->creation);
  AttrUtf8(e, "ModDate", &p->modified);
  AttrUtf8(e, "Uri", &p->uri);
  AttrWide(e, "Author", &p->author);
  AttrWide(e, "Subject", &p->subject);
  AttrWide(e, "Contents", &p->contents);
  AttrWide(e, "LaunchFile", &p->launch);
  for (std::string* s : {&p->icon, &p->name, &p->creation, &p->modified, &p->uri})
    if (s->size() > QNDCORE_MAX_ANNOT_TEXT) s->resize(QNDCORE_MAX_ANNOT_TEXT);
  if (AttrUtf8(e, "Dest", &text)) {
    numbers.clear();
    if (!ParseNumbers(text, 4, &numbers) || numbers.size() != 4 || numbers[0] < 0) return false;
    p->hasDest = true;
    p->dest = {static_cast<int32_t>(numbers[0]), 1, numbers[1], numbers[2], numbers[3], 0};
  }
  return true;
}

void Apply(Annot* a, const Parsed& p) {
  if (p.width >= 0) a->SetBorderWidth(p.width);
  if (p.border >= 0) a->SetBorderStyle(p.border);
  if (p.lineStart >= 0) a->SetLineEnds(p.lineStart, p.lineEnd);
  if (p.hasColor) a->SetColor(p.color);
  if (p.hasFill) a->SetFillColor(p.fill);
  if (p.opacity >= 0) a->SetOpacity(p.opacity);
  if (p.hasFlags) a->SetFlags(p.flags);
  if (!p.icon.empty()) a->SetIconName(p.icon.c_str());
  if (!p.name.empty()) a->SetName(p.name.c_str());
  a->SetAuthor(p.author.c_str());
  a->SetSubject(p.subject.c_str());
  a->SetContents(p.contents.c_str(), 0);
  if (!p.creation.empty()) a->SetDate(p.creation.c_str(), 0);
  if (!p.modified.empty()) a->SetDate(p.modified.c_str(), 1);
  if (!p.uri.empty()) a->SetUri(p.uri.c_str());
  if (!p.launch.empty()) a->SetLaunchFile(p.launch.c_str());
  if (p.highlight >= 0) a->SetHighlightMode(p.highlight);
  if (p.hasDest) a->SetGoToDestination(p.dest);
  // The geometry last: the rectangle it fits depends on the border and the line endings.
  if (GeomKindOf(p.type) == GeomKind::kRect) {
    a->SetRect(p.rect);
  } else {
    for (size_t i = 0; i < p.strokes.size(); ++i)
      a->SetPoints(p.strokes[i].data(), static_cast<int>(p.strokes[i].size()),
                   i ? QNDCORE_POINTS_ADD_STROKE : 0);
  }
  a->ApplyChanges();
}

}  // namespace

IQndCore_XmlElement* Annot::ExportXml() {
  CoreGuard guard;
  int type = GetType();
  IQndCore_XmlElement* e = DERIR_NewXmlElement("", "Annot");
  if (!e) return nullptr;
  e->SetAttrInt("Type", type);
  if (const char* subtype = SubtypeOfType(type)) SetUtf8(e, "Subtype", subtype);
  QndCore_FloatRect r;
  GetRect(&r);
  SetUtf8(e, "Rect", Numbers({{r.left, r.bottom}, {r.right, r.top}}));
  GeomKind kind = GeomKindOf(type);
  if (kind == GeomKind::kInk) {
    std::string ink;
    for (const Stroke& s : ReadInk()) ink += (ink.empty() ? "" : ";") + Numbers(s);
    SetUtf8(e, "Ink", ink);
  } else if (kind != GeomKind::kRect) {
    SetUtf8(e, "Points", Numbers(ReadPoints()));
  }
  uint32_t color = 0;
  if (GetColor(&color) > 0) e->SetAttrInt("Color", static_cast<int>(color));
  if (GetFillColor(&color) > 0) e->SetAttrInt("FillColor", static_cast<int>(color));
  e->SetAttrFloat("Width", GetBorderWidth());
  e->SetAttrInt("Border", GetBorderStyle());
  if (kind == GeomKind::kLine || type == QNDCORE_ANNOT_POLYLINE) {
    int start = 0, end = 0;
    GetLineEnds(&start, &end);
    SetUtf8(e, "LineEnds", std::to_string(start) + " " + std::to_string(end));
  }
  e->SetAttrFloat("Opacity", GetOpacity());
  e->SetAttrInt("Flags", GetFlags());
  SetUtf8(e, "Icon", GetIconName());
  SetUtf8(e, "Name", GetName());
  SetWide(e, "Author", GetAuthor());
  SetWide(e, "Subject", GetSubject());
  SetWide(e, "Contents", GetContents());
  SetUtf8(e, "CreationDate", GetDate(0));
  SetUtf8(e, "ModDate", GetDate(1));
  if (type == QNDCORE_ANNOT_LINK) {
    SetUtf8(e, "Uri", GetUri());
    SetWide(e, "LaunchFile", GetLaunchFile());
    if (m_dict->KeyExist("H")) e->SetAttrInt("Highlight", GetHighlightMode());
    QndCore_Destination dest;
    if (GetDestination(&dest)) {
      auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
      char text[96];
      std::snprintf(text, sizeof(text), "%d %.8g %.8g %.8g", dest.page, finite(dest.left), finite(dest.top),
                    finite(dest.zoom));
      SetUtf8(e, "Dest", text);
    }
  }
  return e;
}

}  // namespace qndcore

extern "C" QNDCORE_API IQndCore_Annot* DERIR_NewAnnotFromXML(IQndCore_XmlElement* element, IQndCore_Document* document) {
  if (!qndcore::IsLoaded() || !element || !document) return nullptr;
  qndcore::CoreGuard guard;
  auto* doc = static_cast<qndcore::Document*>(document);
  CPDF_Document* core = doc->GetCoreDoc();
  if (!core) return nullptr;
  qndcore::Parsed parsed;
  try {
    if (!qndcore::ReadElement(element, &parsed)) return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  qndcore::Annot* annot = qndcore::StoreOf(core)->Create(parsed.type);
  if (!annot) return nullptr;
  qndcore::Apply(annot, parsed);
  return annot;
}
