// Annotations: style, texts, pop-ups and links.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "QndLock.h"
#include "annot/QndAnnotAppearance.h"
#include "annot/QndAnnotImpl.h"
#include "document/QndDestination.h"
#include "text/QndText.h"
#include "fpdfapi/parser/fpdf_objects.h"

namespace qndcore {

namespace {

// Indexed by the QNDCORE_BORDER style codes: GetBorderStyle returns the index of the matching /S
// name and SetBorderStyle writes the name at the code's index.
const char* const kBorderStyles[] = {"S", "D", "B", "I", "U"};

// Line-ending names in the order of the QNDCORE_LINE_END codes, so a name's index is its code.
const char* const kLineEnds[] = {"None",         "Square",     "Circle",         "Diamond",        "OpenArrow",
                                 "ClosedArrow",  "Butt",       "ROpenArrow",     "RClosedArrow",   "Slash"};
constexpr int kLineEndCount = static_cast<int>(sizeof(kLineEnds) / sizeof(kLineEnds[0]));

// /H names indexed by the highlight mode codes 0 to 3.
const char* const kHighlightModes[] = {"N", "I", "O", "P"};

// The only icon names SetIconName accepts.
const char* const kIcons[] = {"Note", "Comment", "Key", "Help", "Insert", "Paragraph", "NewParagraph"};

// Unknown or missing names count as no ending.
int LineEndCode(const CFX_ByteString& name) {
  for (int i = 0; i < kLineEndCount; ++i)
    if (name == kLineEnds[i]) return i;
  return QNDCORE_LINE_END_NONE;
}

// Wide text of the platform as PDF text.
CFX_ByteString PdfText(const wchar_t* text) {
  // The text goes through UTF-8 so that EncodePdfText chooses how it is stored in the PDF.
  std::string utf8 = WideToUtf8(text);
  return EncodePdfText(utf8.c_str());
}

// A PDF date: "D:" (optional), four to fourteen digits, and an optional time zone.
bool IsPdfDate(const char* text) {
  if (!text) return false;
  size_t n = std::strlen(text);
  if (n > 64) return false;
  const char* p = text;
  if (p[0] == 'D' && p[1] == ':') p += 2;
  int digits = 0;
  while (*p >= '0' && *p <= '9') ++p, ++digits;
  // Only whole pairs of digits pass, from the year alone (4) up to seconds (14); 5 or 7 digits
  // fail.
  if (digits < 4 || digits > 14 || digits % 2) return false;
  if (*p == 0) return true;
  if (*p != 'Z' && *p != '+' && *p != '-') return false;
  // A lone Z ends the date. Otherwise a sign, or a Z with more after it, must be followed by two
  // hour digits, then optionally an apostrophe, two minute digits and an optional closing
  // apostrophe.
  if (*p++ == 'Z' && *p == 0) return true;
  for (int i = 0; i < 2; ++i, ++p)
    if (*p < '0' || *p > '9') return false;
  if (*p == 0) return true;
  if (*p++ != '\'') return false;
  for (int i = 0; i < 2; ++i, ++p)
    if (*p < '0' || *p > '9') return false;
  return *p == 0 || (*p == '\'' && p[1] == 0);
}

// Gives the /A action only when its /S equals the given kind; otherwise null.
CPDF_Dictionary* ActionOf(CPDF_Dictionary* dict, const char* kind) {
  CPDF_Dictionary* action = dict->GetDict("A");
  return action && action->GetString("S") == kind ? action : nullptr;
}

}  // namespace

// Reads a grey (1), RGB (3) or CMYK (4) colour as 0x00BBGGRR. Components are clamped to 0..1 and
// non-finite ones become 0; any other count, including an empty array, gives false. For CMYK, C=1
// and K=0 give r=0 and g=b=255.
bool ColorOfArray(CPDF_Array* array, uint32_t* color) {
  if (!array) return false;
  float c[4] = {0, 0, 0, 0};
  int n = array->GetCount();
  if (n != 1 && n != 3 && n != 4) return false;
  for (int i = 0; i < n; ++i) {
    float v = array->GetNumberAt(i);
    c[i] = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
  }
  float r, g, b;
  if (n == 1) {
    r = g = b = c[0];
  } else if (n == 3) {
    r = c[0], g = c[1], b = c[2];
  } else {
    r = (1 - c[0]) * (1 - c[3]);
    g = (1 - c[1]) * (1 - c[3]);
    b = (1 - c[2]) * (1 - c[3]);
  }
  // Rounds to the nearest byte: 0.5 gives 128.
  auto byte = [](float v) { return static_cast<uint32_t>(std::lround(v * 255)); };
  *color = byte(r) | (byte(g) << 8) | (byte(b) << 16);
  return true;
}

// Unpacks the byte layout ColorOfArray writes: 0x0000FF gives {1, 0, 0}.
void ColorComponents(uint32_t color, float rgb[3]) {
  rgb[0] = static_cast<float>(color & 0xFF) / 255.0f;
  rgb[1] = static_cast<float>((color >> 8) & 0xFF) / 255.0f;
  rgb[2] = static_cast<float>((color >> 16) & 0xFF) / 255.0f;
}

Annot::Annot(AnnotStore* store, CPDF_Dictionary* dict) : m_store(store), m_dict(dict) {}

// Defined here so that the vtable lives in the DLL (MinGW).
Annot::~Annot() = default;

// A negative code from AnnotTypeOf becomes QNDCORE_ANNOT_UNKNOWN.
int Annot::GetType() {
  CoreGuard guard;
  int type = AnnotTypeOf(m_dict);
  return type < 0 ? QNDCORE_ANNOT_UNKNOWN : type;
}

// 1 marks a line with an arrow at either end, or a polygon with a cloudy border; anything else
// gives 0.
int Annot::GetSubtype() {
  CoreGuard guard;
  int type = GetType();
  if (type == QNDCORE_ANNOT_LINE) {
    int start = 0, end = 0;
    GetLineEnds(&start, &end);
    auto arrow = [](int e) {
      return e == QNDCORE_LINE_END_OPEN_ARROW || e == QNDCORE_LINE_END_CLOSED_ARROW ||
             e == QNDCORE_LINE_END_ROPEN_ARROW || e == QNDCORE_LINE_END_RCLOSED_ARROW;
    };
    return arrow(start) || arrow(end) ? 1 : 0;
  }
  if (type == QNDCORE_ANNOT_POLYGON) return GetBorderStyle() == QNDCORE_BORDER_CLOUDY ? 1 : 0;
  return 0;
}

// Setters that change the drawing end here. A geometric change first refits /Rect to the new
// shape, and then the appearance stream is rewritten.
void Annot::Changed(bool geometry) {
  if (geometry) FitRectToGeometry();
  WriteAppearance(this);
}

// Rewrites the appearance on request, returning 1 on success; the text, link, date and flag
// setters do not do this themselves.
int Annot::ApplyChanges() {
  CoreGuard guard;
  return WriteAppearance(this) ? 1 : 0;
}

// ---- style ----

int Annot::GetColor(uint32_t* color) {
  // Returns -1 when /C is missing or is not a 1-, 3- or 4-number colour; color may be null to test
  // only for presence.
  CoreGuard guard;
  uint32_t c = 0;
  if (!ColorOfArray(m_dict->GetArray("C"), &c)) return -1;
  if (color) *color = c;
  return 1;
}

// QNDCORE_NO_COLOR removes /C; any other value is written as an RGB triple, whatever form the
// array had before.
void Annot::SetColor(uint32_t color) {
  CoreGuard guard;
  if (color == QNDCORE_NO_COLOR) {
    m_dict->RemoveAt("C");
  } else {
    float rgb[3];
    ColorComponents(color, rgb);
    CPDF_Array* array = CPDF_Array::Create();
    for (float v : rgb) array->AddNumber(v);
    m_dict->SetAt("C", array);
  }
  Changed(false);
}

int Annot::GetFillColor(uint32_t* color) {
  CoreGuard guard;
  uint32_t c = 0;
  if (!ColorOfArray(m_dict->GetArray("IC"), &c)) return -1;
  if (color) *color = c;
  return 1;
}

// Works like SetColor, but for the interior colour /IC.
void Annot::SetFillColor(uint32_t color) {
  CoreGuard guard;
  if (color == QNDCORE_NO_COLOR) {
    m_dict->RemoveAt("IC");
  } else {
    float rgb[3];
    ColorComponents(color, rgb);
    CPDF_Array* array = CPDF_Array::Create();
    for (float v : rgb) array->AddNumber(v);
    m_dict->SetAt("IC", array);
  }
  Changed(false);
}

// Reads /BS /W first and then the third entry of the /Border array, with negatives raised to 0.
// With neither, links default to 0 and other annotations to 1.
float Annot::GetBorderWidth() {
  CoreGuard guard;
  if (CPDF_Dictionary* bs = m_dict->GetDict("BS")) {
    CPDF_Object* w = bs->GetElementValue("W");
    if (w && w->IsNumber() && std::isfinite(w->GetNumber())) return std::max(0.0f, w->GetNumber());
  }
  if (CPDF_Array* border = m_dict->GetArray("Border")) {
    if (border->GetCount() >= 3) {
      float w = border->GetNumberAt(2);
      return std::isfinite(w) ? std::max(0.0f, w) : 0.0f;
    }
  }
  return GetType() == QNDCORE_ANNOT_LINK ? 0.0f : 1.0f;
}

void Annot::SetBorderWidth(float width) {
  CoreGuard guard;
  if (!std::isfinite(width)) return;
  width = std::clamp(width, 0.0f, 1000.0f);
  CPDF_Dictionary* bs = m_dict->GetDict("BS");
  // A new /BS gets the solid style so that the border style dictionary is complete.
  if (!bs) {
    bs = CPDF_Dictionary::Create();
    bs->SetAtName("Type", "Border");
    bs->SetAtName("S", "S");
    m_dict->SetAt("BS", bs);
  }
  bs->SetAtNumber("W", width);
  // A /Border array is kept in step when one already exists, and links always get one, as {0, 0,
  // width}.
  if (m_dict->KeyExist("Border") || GetType() == QNDCORE_ANNOT_LINK) {
    CPDF_Array* border = CPDF_Array::Create();
    border->AddInteger(0);
    border->AddInteger(0);
    border->AddNumber(width);
    m_dict->SetAt("Border", border);
  }
  Changed(true);
}

// A /BE effect with /S C takes priority over /BS; otherwise the /BS /S name maps to its index, and
// an unknown or missing name reads as solid.
int Annot::GetBorderStyle() {
  CoreGuard guard;
  CPDF_Dictionary* be = m_dict->GetDict("BE");
  if (be && be->GetString("S") == "C") return QNDCORE_BORDER_CLOUDY;
  CPDF_Dictionary* bs = m_dict->GetDict("BS");
  CFX_ByteString s = bs ? bs->GetString("S") : CFX_ByteString();
  for (int i = 0; i < 5; ++i)
    if (s == kBorderStyles[i]) return i;
  return QNDCORE_BORDER_SOLID;
}

void Annot::SetBorderStyle(int style) {
  CoreGuard guard;
  // Codes out of range fall back to solid.
  if (style < QNDCORE_BORDER_SOLID || style > QNDCORE_BORDER_CLOUDY) style = QNDCORE_BORDER_SOLID;
  CPDF_Dictionary* bs = m_dict->GetDict("BS");
  if (!bs) {
    bs = CPDF_Dictionary::Create();
    bs->SetAtName("Type", "Border");
    // A new /BS takes over the current width, from /Border or the type's default, so the width
    // does not change.
    bs->SetAtNumber("W", GetBorderWidth());
    m_dict->SetAt("BS", bs);
  }
  // Cloudy is a solid /BS plus a /BE cloud effect of intensity 1; every other style drops /BE,
  // because GetBorderStyle would otherwise keep reading cloudy.
  if (style == QNDCORE_BORDER_CLOUDY) {
    bs->SetAtName("S", "S");
    CPDF_Dictionary* be = CPDF_Dictionary::Create();
    be->SetAtName("S", "C");
    be->SetAtInteger("I", 1);
    m_dict->SetAt("BE", be);
  } else {
    bs->SetAtName("S", kBorderStyles[style]);
    // Dashed gets a dash pattern of 3 on and 3 off; other styles lose any earlier /D.
    if (style == QNDCORE_BORDER_DASHED) {
      CPDF_Array* dash = CPDF_Array::Create();
      dash->AddInteger(3);
      dash->AddInteger(3);
      bs->SetAt("D", dash);
    } else {
      bs->RemoveAt("D");
    }
    m_dict->RemoveAt("BE");
  }
  Changed(true);
}

void Annot::GetLineEnds(int* start, int* end) {
  CoreGuard guard;
  int s = QNDCORE_LINE_END_NONE, e = QNDCORE_LINE_END_NONE;
  // Missing entries, and names outside kLineEnds, read as no ending.
  if (CPDF_Array* le = m_dict->GetArray("LE")) {
    if (le->GetCount() >= 1) s = LineEndCode(le->GetStringAt(0));
    if (le->GetCount() >= 2) e = LineEndCode(le->GetStringAt(1));
  }
  if (start) *start = s;
  if (end) *end = e;
}

void Annot::SetLineEnds(int start, int end) {
  CoreGuard guard;
  // Codes outside the table are written as None, so kLineEnds is never indexed out of range.
  auto valid = [](int v) { return v >= 0 && v < kLineEndCount ? v : QNDCORE_LINE_END_NONE; };
  CPDF_Array* le = CPDF_Array::Create();
  le->AddName(kLineEnds[valid(start)]);
  le->AddName(kLineEnds[valid(end)]);
  m_dict->SetAt("LE", le);
  Changed(true);
}

float Annot::GetOpacity() {
  CoreGuard guard;
  CPDF_Object* ca = m_dict->GetElementValue("CA");
  // A missing, non-number or non-finite /CA reads as fully opaque; other values are clamped to
  // 0..1.
  if (!ca || !ca->IsNumber() || !std::isfinite(ca->GetNumber())) return 1.0f;
  return std::clamp(ca->GetNumber(), 0.0f, 1.0f);
}

void Annot::SetOpacity(float opacity) {
  CoreGuard guard;
  if (!std::isfinite(opacity)) return;
  m_dict->SetAtNumber("CA", std::clamp(opacity, 0.0f, 1.0f));
  Changed(false);
}

int Annot::GetFlags() {
  CoreGuard guard;
  return m_dict->GetInteger("F");
}

// Flags are stored as given and do not trigger a redraw.
void Annot::SetFlags(int flags) {
  CoreGuard guard;
  m_dict->SetAtInteger("F", flags);
}

const char* Annot::GetIconName() {
  CoreGuard guard;
  CFX_ByteString name = m_dict->GetString("Name");
  // The returned pointer refers to m_icon, so it stays valid only until the next GetIconName on
  // this annotation.
  m_icon.assign(name.c_str(), static_cast<size_t>(name.GetLength()));
  return m_icon.c_str();
}

// Names not in kIcons are ignored, and the comparison is case-sensitive.
void Annot::SetIconName(const char* name) {
  CoreGuard guard;
  if (!name) return;
  for (const char* icon : kIcons) {
    if (std::strcmp(icon, name) == 0) {
      m_dict->SetAtName("Name", name);
      Changed(false);
      return;
    }
  }
}

// ---- texts ----

void Annot::SetText(const char* key, const wchar_t* text) {
  // Callers hold the CoreGuard. Null or empty text removes the key; longer text is cut to
  // QNDCORE_MAX_ANNOT_TEXT wide characters before it is encoded.
  if (!text || !*text) {
    m_dict->RemoveAt(key);
    return;
  }
  std::wstring capped(text);
  if (capped.size() > QNDCORE_MAX_ANNOT_TEXT) capped.resize(QNDCORE_MAX_ANNOT_TEXT);
  m_dict->SetAtString(key, PdfText(capped.c_str()));
}

// Decodes the PDF text string to UTF-8 and then to wide text in the given member buffer; the
// pointer stays valid until that field is read again.
const wchar_t* Annot::Text(const char* key, std::wstring& buffer) {
  CFX_ByteString utf8 = m_dict->GetUnicodeText(key).UTF8Encode();
  buffer = Utf8ToWide(utf8.c_str(), static_cast<size_t>(utf8.GetLength()));
  return buffer.c_str();
}

const char* Annot::GetName() {
  CoreGuard guard;
  // The name is returned as UTF-8 in m_name and is valid until the next GetName.
  CFX_ByteString utf8 = m_dict->GetUnicodeText("NM").UTF8Encode();
  m_name.assign(utf8.c_str(), static_cast<size_t>(utf8.GetLength()));
  return m_name.c_str();
}

void Annot::SetName(const char* name) {
  CoreGuard guard;
  if (!name || !*name) {
    m_dict->RemoveAt("NM");
    return;
  }
  std::string capped(name);
  if (capped.size() > QNDCORE_MAX_ANNOT_TEXT) capped.resize(QNDCORE_MAX_ANNOT_TEXT);
  m_dict->SetAtString("NM", EncodePdfText(capped.c_str()));
}

const wchar_t* Annot::GetAuthor() {
  CoreGuard guard;
  return Text("T", m_author);
}

void Annot::SetAuthor(const wchar_t* author) {
  CoreGuard guard;
  SetText("T", author);
}

const wchar_t* Annot::GetSubject() {
  CoreGuard guard;
  return Text("Subj", m_subject);
}

void Annot::SetSubject(const wchar_t* subject) {
  CoreGuard guard;
  SetText("Subj", subject);
}

const wchar_t* Annot::GetContents() {
  CoreGuard guard;
  return Text("Contents", m_contents);
}

// The second argument is not used.
void Annot::SetContents(const wchar_t* contents, int) {
  CoreGuard guard;
  SetText("Contents", contents);
}

const char* Annot::GetDate(int kind) {
  CoreGuard guard;
  // kind 0 reads /CreationDate and any other value reads /M; the stored string is returned as it
  // is, without checking its form.
  CFX_ByteString date = m_dict->GetString(kind == 0 ? "CreationDate" : "M");
  m_date.assign(date.c_str(), static_cast<size_t>(date.GetLength()));
  return m_date.c_str();
}

void Annot::SetDate(const char* date, int kind) {
  CoreGuard guard;
  // Text that is not a PDF date is ignored, and the old value stays.
  if (!IsPdfDate(date)) return;
  m_dict->SetAtString(kind == 0 ? "CreationDate" : "M", CFX_ByteString(date));
}

// ---- pop-ups ----

IQndCore_Annot* Annot::GetPopup() {
  CoreGuard guard;
  CPDF_Dictionary* popup = m_dict->GetDict("Popup");
  // Only a /Popup that is not this annotation itself and has the pop-up type is passed to the
  // store to be wrapped.
  if (!popup || popup == m_dict || AnnotTypeOf(popup) != QNDCORE_ANNOT_POPUP) return nullptr;
  return m_store->Wrap(popup);
}

void Annot::SetPopup(IQndCore_Annot* ipopup) {
  CoreGuard guard;
  if (!ipopup) {
    m_dict->RemoveAt("Popup");
    return;
  }
  // A pop-up must belong to the same store and be of the pop-up type. Both links are written as
  // references, /Popup here and /Parent on the pop-up, so each one can find the other.
  if (ipopup == this || !m_store->Owns(ipopup) || ipopup->GetType() != QNDCORE_ANNOT_POPUP) return;
  auto* popup = static_cast<Annot*>(ipopup);
  m_dict->SetAtReference("Popup", m_store->Doc(), popup->Dict()->GetObjNum());
  popup->Dict()->SetAtReference("Parent", m_store->Doc(), m_dict->GetObjNum());
}

IQndCore_Annot* Annot::GetParent() {
  CoreGuard guard;
  CPDF_Dictionary* parent = m_dict->GetDict("Parent");
  // A /Parent that points back at this annotation reads as none.
  if (!parent || parent == m_dict) return nullptr;
  return m_store->Wrap(parent);
}

void Annot::SetParent(IQndCore_Annot* iparent) {
  CoreGuard guard;
  if (!iparent) {
    m_dict->RemoveAt("Parent");
    return;
  }
  // Unlike SetPopup, any annotation of the same store can be a parent, and the parent itself is
  // not changed.
  if (iparent == this || !m_store->Owns(iparent)) return;
  m_dict->SetAtReference("Parent", m_store->Doc(), static_cast<Annot*>(iparent)->Dict()->GetObjNum());
}

// ---- links ----

int Annot::GetDestination(QndCore_Destination* destination) {
  // Checked before the guard is taken, so a null out-parameter returns 0 at once.
  if (!destination) return 0;
  CoreGuard guard;
  return ReadDestination(m_dict, m_store->Owner(), destination);
}

int Annot::SetGoToDestination(const QndCore_Destination& destination) {
  CoreGuard guard;
  return WriteDestination(m_dict, m_store->Owner(), destination);
}

const char* Annot::GetUri() {
  CoreGuard guard;
  CPDF_Dictionary* action = ActionOf(m_dict, "URI");
  CFX_ByteString uri = action ? action->GetString("URI") : CFX_ByteString();
  m_uri.assign(uri.c_str(), static_cast<size_t>(uri.GetLength()));
  return m_uri.c_str();
}

void Annot::SetUri(const char* uri) {
  CoreGuard guard;
  // A link holds either a destination or an action, so a URI action replaces any /Dest. Null or
  // empty text also removes the action.
  m_dict->RemoveAt("Dest");
  if (!uri || !*uri) {
    m_dict->RemoveAt("A");
    return;
  }
  std::string capped(uri);
  if (capped.size() > QNDCORE_MAX_ANNOT_TEXT) capped.resize(QNDCORE_MAX_ANNOT_TEXT);
  CPDF_Dictionary* action = CPDF_Dictionary::Create();
  action->SetAtName("S", "URI");
  action->SetAtString("URI", CFX_ByteString(capped.c_str()));
  m_dict->SetAt("A", action);
}

// Reads the file of a Launch action. A file specification dictionary gives /UF, or /F when /UF is
// missing, and a plain string is read directly; anything else, or another action kind, gives an
// empty string.
const wchar_t* Annot::GetLaunchFile() {
  CoreGuard guard;
  m_launch.clear();
  CPDF_Dictionary* action = ActionOf(m_dict, "Launch");
  if (!action) return m_launch.c_str();
  CPDF_Object* file = action->GetElementValue("F");
  if (CPDF_Dictionary* spec = file ? file->AsDictionary() : nullptr) {
    file = spec->GetElementValue("UF");
    if (!file) file = spec->GetElementValue("F");
  }
  if (file && file->IsString()) {
    CFX_ByteString utf8 = file->GetUnicodeText().UTF8Encode();
    m_launch = Utf8ToWide(utf8.c_str(), static_cast<size_t>(utf8.GetLength()));
  }
  return m_launch.c_str();
}

void Annot::SetLaunchFile(const wchar_t* path) {
  CoreGuard guard;
  // Like SetUri, this replaces any /Dest; null or empty paths remove the action.
  m_dict->RemoveAt("Dest");
  if (!path || !*path) {
    m_dict->RemoveAt("A");
    return;
  }
  CPDF_Dictionary* spec = CPDF_Dictionary::Create();
  spec->SetAtName("Type", "Filespec");
  CFX_ByteString text = PdfText(path);
  // The same encoded path is stored in both /F and /UF.
  spec->SetAtString("F", text);
  spec->SetAtString("UF", text);
  CPDF_Dictionary* action = CPDF_Dictionary::Create();
  action->SetAtName("S", "Launch");
  action->SetAt("F", spec);
  m_dict->SetAt("A", action);
}

int Annot::GetHighlightMode() {
  CoreGuard guard;
  // Maps the /H name to its index in kHighlightModes.
  CFX_ByteString h = m_dict->GetString("H");
  for (int i = 0; i < 4; ++i)
    if (h == kHighlightModes[i]) return i;
  return 1;  // invert, the default of links
}

void Annot::SetHighlightMode(int mode) {
  CoreGuard guard;
  // Modes outside 0..3 are ignored and /H is left as it was.
  if (mode < 0 || mode > 3) return;
  m_dict->SetAtName("H", kHighlightModes[mode]);
}

}  // namespace qndcore
