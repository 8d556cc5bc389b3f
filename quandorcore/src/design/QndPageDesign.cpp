// The page-design object: its settings, the scan, and stamps put into and taken out of page
// content. The forms and fonts the stamps draw are made in QndStampBuild.cpp.
#include "design/QndPageDesignImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "QndLock.h"
#include "design/QndContentMarks.h"
#include "document/QndDocumentImpl.h"
#include "document/QndPageImpl.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "text/QndText.h"

namespace qndcore {

using namespace design;

namespace {

// Bound for margin and position lengths: the setters clamp them to -1e6..1e6 after replacing
// non-finite values.
constexpr float kMaxLength = 1e6f;
// A page's content read whole for the scan is bounded; larger content is not searched further.
constexpr size_t kMaxContentBytes = 256u << 20;

// Setters pass the current setting as the fallback, so a NaN or infinite argument leaves that
// setting as it was; SetPosition passes 0 instead.
float Finite(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

// The name written after /QndDesign in each stamp's artifact properties, indexed by the kind
// number; the array has four entries, so kind must be 0..3.
const char* DesignName(int kind) {
  static const char* const kNames[] = {"Background", "Watermark", "HeaderFooter", "Bates"};
  return kNames[kind];
}

// A page's content, the streams joined with a line break between them.
struct PageContent {
  // Every stream's data in Contents order, each followed by one '\n' so the last operator of one
  // stream cannot run into the first of the next.
  std::string bytes;
  struct Segment {
    CPDF_Object* entry;  // the reference (or stream) in the page's Contents
    // Offset of the stream's data in bytes and its length, not counting the trailing '\n'; a
    // stream left out for the size bound has size 0.
    size_t begin, size;
  };
  // One entry per entry of Contents that resolves to a stream, in order; entries that are not
  // streams get none.
  std::vector<Segment> segments;
};

// Contents may be one stream or an array of them, and both are read the same way. Example: streams
// of 10 and 5 bytes give segments {0,10} and {11,5} and 17 bytes in all.
PageContent ReadContent(CPDF_Dictionary* pageDict) {
  PageContent content;
  CPDF_Object* entry = pageDict->GetElement("Contents");
  CPDF_Object* direct = entry ? entry->GetDirect() : nullptr;
  std::vector<CPDF_Object*> entries;
  if (direct && direct->IsArray()) {
    CPDF_Array* array = direct->AsArray();
    for (int i = 0; i < array->GetCount(); ++i) entries.push_back(array->GetElement(i));
  } else if (direct && direct->IsStream()) {
    // The entry itself is kept, not its direct object, so that a reference stays a reference for
    // RemoveFromPage to reuse.
    entries.push_back(entry);
  }
  for (CPDF_Object* e : entries) {
    CPDF_Object* target = e ? e->GetDirect() : nullptr;
    CPDF_Stream* stream = target ? target->AsStream() : nullptr;
    if (!stream) continue;
    CPDF_StreamAccessor acc;
    acc.LoadAllData(stream);
    size_t begin = content.bytes.size();
    // A stream that would take the total past kMaxContentBytes adds no data; its segment still
    // exists with size 0, and later streams that fit are still appended.
    if (acc.GetData() && content.bytes.size() + acc.GetSize() <= kMaxContentBytes)
      content.bytes.append(reinterpret_cast<const char*>(acc.GetData()), acc.GetSize());
    content.segments.push_back({e, begin, content.bytes.size() - begin});
    content.bytes += '\n';
  }
  return content;
}

// Resources as the page sees them, its own or inherited; used only for reading, since OwnResources
// is called before any change.
CPDF_Dictionary* ResourcesOf(CPDF_Dictionary* pageDict) {
  CPDF_Object* res = GetInheritedAttr(pageDict, "Resources");
  return res ? res->GetDict() : nullptr;
}

// The property list a name of the page's resources stands for.
bool NamedProperties(CPDF_Dictionary* resources, const std::string& name, MarkProperties* props) {
  // Serves ScanContent as the lookup of a name in the page's Properties: it copies the list's
  // Type, Subtype and QndDesign, and returns false when there is no Properties dictionary or no
  // entry of that name.
  CPDF_Dictionary* all = resources ? resources->GetDict("Properties") : nullptr;
  CPDF_Dictionary* list = all ? all->GetDict(CFX_ByteStringView(name.c_str())) : nullptr;
  if (!list) return false;
  props->type = list->GetString("Type").c_str();
  props->subtype = list->GetString("Subtype").c_str();
  props->design = list->GetString("QndDesign").c_str();
  return true;
}

ContentFacts Scan(CPDF_Dictionary* pageDict, const PageContent& content) {
  CPDF_Dictionary* resources = ResourcesOf(pageDict);
  std::vector<size_t> ends;
  // Offsets just past each stream's trailing '\n': segments {0,10} and {11,5} give 11 and 17, the
  // last being bytes.size().
  for (const PageContent::Segment& seg : content.segments) ends.push_back(seg.begin + seg.size + 1);
  return ScanContent(
      content.bytes.data(), content.bytes.size(),
      [resources](const std::string& name, MarkProperties* props) { return NamedProperties(resources, name, props); },
      ends);
}

bool MarkOfKind(const StampMark& mark, int kind) { return mark.kind == kind; }

// A sub-dictionary of resources that this page may change alone: a direct one is changed in
// place, a shared (indirect) one is copied first.
CPDF_Dictionary* OwnSubDict(CPDF_Dictionary* resources, const char* key) {
  CPDF_Object* entry = resources->GetElement(key);
  CPDF_Dictionary* dict = entry ? entry->GetDict() : nullptr;
  if (entry && entry->IsDictionary()) return entry->AsDictionary();
  // A missing entry, or one that is not a dictionary, gets a new empty dictionary; either way the
  // entry is replaced, so later lookups in resources find this copy.
  auto* own = dict ? static_cast<CPDF_Dictionary*>(dict->Clone()) : CPDF_Dictionary::Create();
  resources->SetAt(key, own);
  return own;
}

// The page's own resource dictionary (inherited or shared resources are copied onto the page).
CPDF_Dictionary* OwnResources(CPDF_Dictionary* pageDict) {
  // A direct dictionary on the page is already its own. Otherwise the referenced dictionary, or
  // the nearest inherited one when the key is absent, is cloned and set on the page, so other
  // pages sharing it keep theirs unchanged; when none is found an empty one is made.
  CPDF_Object* entry = pageDict->GetElement("Resources");
  if (entry && entry->IsDictionary()) return entry->AsDictionary();
  CPDF_Object* found = entry ? entry : GetInheritedAttr(pageDict, "Resources");
  CPDF_Dictionary* shared = found ? found->GetDict() : nullptr;
  auto* own = shared ? static_cast<CPDF_Dictionary*>(shared->Clone()) : CPDF_Dictionary::Create();
  pageDict->SetAt("Resources", own);
  return own;
}

// A name for obj in the resource category: one that already stands for it, else a new one.
CFX_ByteString NameFor(CPDF_Document* doc, CPDF_Dictionary* resources, const char* category, const char* prefix,
                       FX_DWORD objnum) {
  // Names are tried as prefix1, prefix2, and so on. The first free one is bound to a reference to
  // objnum, unless an earlier name already refers to objnum, in which case that name is reused.
  // Example: with QndWm1 pointing elsewhere and QndWm2 free, QndWm2 is taken. The category is made
  // the page's own first.
  CPDF_Dictionary* dict = OwnSubDict(resources, category);
  for (int n = 1;; ++n) {
    CFX_ByteString name = CFX_ByteString(prefix) + CFX_ByteString(std::to_string(n).c_str());
    CPDF_Object* there = dict->GetElement(name.AsView());
    if (!there) {
      dict->SetAtReference(name.AsView(), doc, objnum);
      return name;
    }
    if (there->IsReference() && there->AsReference()->GetRefObjNum() == objnum) return name;
  }
}

// Operand text for the content stream: five decimals with trailing zeros and the dot dropped, so
// 1.5 gives "1.5" and 2 gives "2"; magnitudes below 1e-5 give "0" rather than "-0" or a run of
// zeros.
std::string Number(float v) {
  if (std::fabs(v) < 1e-5f) return "0";
  char text[32];
  std::snprintf(text, sizeof(text), "%.5f", v);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// The six numbers in the a b c d e f order that the cm operator takes.
std::string MatrixText(const CFX_Matrix& m) {
  return Number(m.a) + " " + Number(m.b) + " " + Number(m.c) + " " + Number(m.d) + " " + Number(m.e) + " " +
         Number(m.f);
}

// Also true for an empty string; RemoveFromPage uses it to drop a stream that holds nothing but
// whitespace or NUL bytes after its stamps are cut.
bool IsBlank(const std::string& s) {
  for (char c : s)
    if (!(c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0')) return false;
  return true;
}

}  // namespace

// ---- life ----------------------------------------------------------------------------------------------

PageDesign::PageDesign(Document* document) : m_document(document) {
  // Defaults per kind: a background starts as a colour source with color -1, scale -1 and
  // placement under the content; a watermark gets font size 16 and scale -0.5; the other kinds
  // keep the member defaults.
  for (int k = 0; k < kKinds; ++k) {
    KindSettings& s = m_kinds[k];
    switch (k) {
      case kBackground:
        s.sourceType = QNDCORE_DESIGN_COLOR;
        s.color = -1;
        s.scale = -1;
        s.onTop = 0;
        break;
      case kWatermark:
        s.fontSize = 16;
        s.scale = -0.5f;
        break;
      default:
        break;
    }
  }
  // The date placeholders show today's local date by default; if localtime fails, the member
  // defaults stay.
  std::time_t now = std::time(nullptr);
  if (std::tm* local = std::localtime(&now)) SetDate(local->tm_year + 1900, local->tm_mon + 1, local->tm_mday);
}

PageDesign::~PageDesign() = default;

void PageDesign::Release() {
  // Drops one reference; once none are left, the object is deleted under the core lock.
  if (--m_refs > 0) return;
  CoreGuard guard;
  delete this;
}

IQndCore_Document* PageDesign::GetDocument() { return m_document; }

CPDF_Document* PageDesign::CoreDoc() const { return m_document ? m_document->GetCoreDoc() : nullptr; }

void PageDesign::OnDocumentReset() {
  CoreGuard guard;
  // The objects kept or made belonged to the document's old content.
  m_preview.clear();
  m_sources.clear();
  for (KindForm& f : m_kindForms) f = KindForm();
  for (FontCache& f : m_fonts) f = FontCache();
  for (KindSettings& s : m_kinds) s.font = nullptr;  // fonts go with the document
  m_extGStates.clear();
  m_optionalContent.clear();
  // Zero makes the next on-top stamp create a new shared "q" stream in the current document.
  m_wrapperQ = 0;
}

void PageDesign::Detach() {
  // Caches are dropped first; with m_document null afterwards, PageHas, ApplyToPage and
  // RemoveFromPage all return 0.
  OnDocumentReset();
  m_document = nullptr;
}

// ---- settings ------------------------------------------------------------------------------------------

void PageDesign::SetSource(int kind, int type, const wchar_t* text, const wchar_t* fileName, const char* password,
                           int pageIndex) {
  CoreGuard guard;
  if (!ValidKind(kind)) return;
  KindSettings& s = m_kinds[kind];
  // Callers hand back what the getters gave them: copied before anything is replaced.
  std::wstring newText = text ? text : L"", newFile = fileName ? fileName : L"";
  std::string newPassword = password ? password : "";
  // Any type outside QNDCORE_DESIGN_TEXT..QNDCORE_DESIGN_IMAGE is stored as text.
  s.sourceType = type >= QNDCORE_DESIGN_TEXT && type <= QNDCORE_DESIGN_IMAGE ? type : QNDCORE_DESIGN_TEXT;
  s.text = newText;
  s.fileName = newFile;
  // Kept apart from the string so that GetFilePassword returns null, not an empty string, when no
  // password was given.
  s.hasPassword = !newPassword.empty();
  s.password = newPassword;
  // Every index below -1 is stored as -1.
  s.sourcePage = std::max(pageIndex, -1);
  Changed(kind);
}

int PageDesign::GetSourceType(int kind) { return ValidKind(kind) ? m_kinds[kind].sourceType : 0; }

const wchar_t* PageDesign::GetWatermarkText() {
  const std::wstring& text = m_kinds[kWatermark].text;
  // Null rather than an empty string when no text is set; the pointer stays valid until the text
  // is next set.
  return text.empty() ? nullptr : text.c_str();
}

const wchar_t* PageDesign::GetFileName(int kind) {
  // Null for an invalid kind or when no file name is set.
  if (!ValidKind(kind) || m_kinds[kind].fileName.empty()) return nullptr;
  return m_kinds[kind].fileName.c_str();
}

const char* PageDesign::GetFilePassword(int kind) {
  if (!ValidKind(kind) || !m_kinds[kind].hasPassword) return nullptr;
  return m_kinds[kind].password.c_str();
}

int PageDesign::GetSourcePageIndex(int kind) { return ValidKind(kind) ? m_kinds[kind].sourcePage : 0; }

void PageDesign::SetSourcePageIndex(int kind, int pageIndex) {
  CoreGuard guard;
  if (!ValidKind(kind)) return;
  m_kinds[kind].sourcePage = std::max(pageIndex, -1);
  Changed(kind);
}

// A null face name keeps the old face, and a size that is not finite or not positive keeps the old
// size; other sizes are clamped to 0.5..1296, so 2000 becomes 1296. Charset and extra are always
// replaced.
void PageDesign::SetFont(int kind, IQndCore_Font* font, const wchar_t* faceName, float size, int charset, int extra) {
  CoreGuard guard;
  if (!ValidKind(kind)) return;
  KindSettings& s = m_kinds[kind];
  s.font = font;
  if (faceName) s.faceName = std::wstring(faceName);
  if (std::isfinite(size) && size > 0) s.fontSize = std::clamp(size, 0.5f, 1296.0f);
  s.charset = charset;
  s.extra = extra;
  Changed(kind);
}

// The out values are written only when a font object or a face name is set, and are left untouched
// otherwise; the return may be null even with a face name set.
IQndCore_Font* PageDesign::GetFont(int kind, float* size, int* charset, int* extra) {
  if (!ValidKind(kind)) return nullptr;
  KindSettings& s = m_kinds[kind];
  if (s.font || !s.faceName.empty()) {
    if (size) *size = s.fontSize;
    if (charset) *charset = s.charset;
    if (extra) *extra = s.extra;
  }
  return s.font;
}

// An empty string, never null, for an invalid kind.
const wchar_t* PageDesign::GetFontName(int kind) { return ValidKind(kind) ? m_kinds[kind].faceName.c_str() : L""; }

void PageDesign::SetColor(int kind, int color) {
  CoreGuard guard;
  if (!ValidKind(kind)) return;
  // Every negative value means no colour and is stored as -1; other values keep only their low 24
  // bits, so 0x12FF8800 becomes 0xFF8800.
  m_kinds[kind].color = color < 0 ? -1 : (color & 0xFFFFFF);
  Changed(kind);
}

int PageDesign::GetColor(int kind) { return ValidKind(kind) ? m_kinds[kind].color : -1; }

void PageDesign::SetAppearance(int kind, float scale, float rotation, float opacity) {
  CoreGuard guard;
  if (!ValidKind(kind)) return;
  KindSettings& s = m_kinds[kind];
  scale = Finite(scale, s.scale);
  // The sign of scale is kept and its magnitude clamped to 0.001..100: -250 gives -100, and 0
  // gives 0.001.
  float magnitude = std::clamp(std::fabs(scale), 0.001f, 100.0f);
  s.scale = scale < 0 ? -magnitude : magnitude;
  // fmod keeps the sign: -450 gives -90, and 720 gives 0.
  s.rotation = std::fmod(Finite(rotation, s.rotation), 360.0f);
  s.opacity = std::clamp(Finite(opacity, s.opacity), 0.0f, 1.0f);
  Changed(kind);
}

void PageDesign::GetAppearance(int kind, float* scale, float* rotation, float* opacity) {
  if (!ValidKind(kind)) return;
  const KindSettings& s = m_kinds[kind];
  if (scale) *scale = s.scale;
  if (rotation) *rotation = s.rotation;
  if (opacity) *opacity = s.opacity;
}

void PageDesign::SetPosition(int kind, int onTop, int unit, int hAlign, float hValue, int vAlign, float vValue) {
  CoreGuard guard;
  if (!ValidKind(kind)) return;
  KindSettings& s = m_kinds[kind];
  s.onTop = onTop ? 1 : 0;
  s.unit = std::clamp(unit, 0, 5);
  s.hAlign = std::clamp(hAlign, 0, 2);
  s.vAlign = std::clamp(vAlign, 0, 2);
  // Non-finite offsets become 0 here, not the old value as in SetMargins.
  s.hValue = std::clamp(Finite(hValue, 0), -kMaxLength, kMaxLength);
  s.vValue = std::clamp(Finite(vValue, 0), -kMaxLength, kMaxLength);
  Changed(kind);
}

void PageDesign::GetPosition(int kind, int* onTop, int* unit, int* hAlign, float* hValue, int* vAlign, float* vValue) {
  if (!ValidKind(kind)) return;
  const KindSettings& s = m_kinds[kind];
  if (onTop) *onTop = s.onTop;
  if (unit) *unit = s.unit;
  if (hAlign) *hAlign = s.hAlign;
  if (hValue) *hValue = s.hValue;
  if (vAlign) *vAlign = s.vAlign;
  if (vValue) *vValue = s.vValue;
}

void PageDesign::SetVisibility(int kind, int onScreen, int onPrint) {
  CoreGuard guard;
  if (!ValidKind(kind)) return;
  m_kinds[kind].onScreen = onScreen ? 1 : 0;
  m_kinds[kind].onPrint = onPrint ? 1 : 0;
  Changed(kind);
}

void PageDesign::GetVisibility(int kind, int* onScreen, int* onPrint) {
  if (!ValidKind(kind)) return;
  if (onScreen) *onScreen = m_kinds[kind].onScreen;
  if (onPrint) *onPrint = m_kinds[kind].onPrint;
}

void PageDesign::SetFixedPrint(int kind, int fixed) {
  CoreGuard guard;
  if (!ValidKind(kind)) return;
  m_kinds[kind].fixedPrint = fixed ? 1 : 0;
  Changed(kind);
}

int PageDesign::IsFixedPrint(int kind) { return ValidKind(kind) ? m_kinds[kind].fixedPrint : 0; }

void PageDesign::SetPageRange(int kind, int first, int last, int odd, int even) {
  CoreGuard guard;
  if (!ValidKind(kind)) return;
  KindSettings& s = m_kinds[kind];
  // Values below -1 become -1; FactsOf treats a negative first or last as the whole document.
  s.first = std::max(first, -1);
  s.last = std::max(last, -1);
  s.odd = odd ? 1 : 0;
  s.even = even ? 1 : 0;
  Changed(kind);
}

void PageDesign::GetPageRange(int kind, int* first, int* last, int* odd, int* even) {
  if (!ValidKind(kind)) return;
  const KindSettings& s = m_kinds[kind];
  if (first) *first = s.first;
  if (last) *last = s.last;
  if (odd) *odd = s.odd;
  if (even) *even = s.even;
}

void PageDesign::SetMargins(int kind, float left, float right, float top, float bottom) {
  CoreGuard guard;
  if (!ValidKind(kind)) return;
  KindSettings& s = m_kinds[kind];
  s.left = std::clamp(Finite(left, s.left), -kMaxLength, kMaxLength);
  s.right = std::clamp(Finite(right, s.right), -kMaxLength, kMaxLength);
  s.top = std::clamp(Finite(top, s.top), -kMaxLength, kMaxLength);
  s.bottom = std::clamp(Finite(bottom, s.bottom), -kMaxLength, kMaxLength);
  Changed(kind);
}

void PageDesign::GetMargins(int kind, float* left, float* right, float* top, float* bottom) {
  if (!ValidKind(kind)) return;
  const KindSettings& s = m_kinds[kind];
  if (left) *left = s.left;
  if (right) *right = s.right;
  if (top) *top = s.top;
  if (bottom) *bottom = s.bottom;
}

void PageDesign::SetHeaderTexts(int kind, const wchar_t* left, const wchar_t* center, const wchar_t* right) {
  CoreGuard guard;
  if (!ValidKind(kind)) return;
  const wchar_t* texts[3] = {left, center, right};
  for (int i = 0; i < 3; ++i) m_kinds[kind].header[i] = texts[i] ? texts[i] : L"";
  Changed(kind);
}

void PageDesign::SetFooterTexts(int kind, const wchar_t* left, const wchar_t* center, const wchar_t* right) {
  CoreGuard guard;
  if (!ValidKind(kind)) return;
  const wchar_t* texts[3] = {left, center, right};
  for (int i = 0; i < 3; ++i) m_kinds[kind].footer[i] = texts[i] ? texts[i] : L"";
  Changed(kind);
}

const wchar_t* PageDesign::PositionText(int kind, int position) {
  if (!ValidKind(kind)) return L"";
  const KindSettings& s = m_kinds[kind];
  // Positions 0..2 are the header's left, center and right, and 3..5 the footer's; 4 gives the
  // footer's center.
  return position < 3 ? s.header[position].c_str() : s.footer[position - 3].c_str();
}

void PageDesign::SetBatesFormat(int digits, int64_t start, const wchar_t* prefix, const wchar_t* suffix) {
  CoreGuard guard;
  // Digits are clamped to 0..64; the start is kept as given, and FormatBates returns an empty text
  // when start plus ordinal overflows.
  m_batesDigits = std::clamp(digits, 0, 64);
  m_batesStart = start;
  m_batesPrefix = prefix ? prefix : L"";
  m_batesSuffix = suffix ? suffix : L"";
  // Header and footer texts can show the Bates number, so both kinds are marked changed.
  Changed(kBates);
  Changed(kHeaderFooter);
}

int PageDesign::GetBatesDigits() { return m_batesDigits; }
int64_t PageDesign::GetBatesStart() { return m_batesStart; }
const wchar_t* PageDesign::GetBatesPrefix() { return m_batesPrefix.c_str(); }
const wchar_t* PageDesign::GetBatesSuffix() { return m_batesSuffix.c_str(); }

void PageDesign::SetDate(int year, int month, int day) {
  CoreGuard guard;
  // An out-of-range date is ignored and nothing changes; the day is checked against 1..31 only,
  // whatever the month.
  if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return;
  m_year = year;
  m_month = month;
  m_day = day;
  Changed(kHeaderFooter);
  Changed(kBates);
}

// Clamped to 0..20; unlike the other setters, this marks no kind changed.
void PageDesign::SetDateFormat(int format) { m_dateFormat = std::clamp(format, 0, 20); }

void PageDesign::SetPageNumberFormat(int startPage, int format) {
  CoreGuard guard;
  // The start page is an offset added to every page number and total in FactsOf: with 10, the
  // first kept page shows 11.
  m_startPage = std::clamp(startPage, 0, 1 << 30);
  m_pageNumberFormat = std::clamp(format, 0, 5);
  Changed(kHeaderFooter);
  Changed(kBates);
}

// ---- pages in a range ----------------------------------------------------------------------------------

namespace {

// Pages from a to b (0-based, inclusive) that a range's parity keeps: every page, or only those
// with odd page numbers (even indices), or only those with even page numbers.
int64_t CountKept(int64_t a, int64_t b, bool oddNumbers, bool evenNumbers) {
  if (b < a) return 0;
  // Both flags set, or neither, keep every page.
  if (oddNumbers == evenNumbers) return b - a + 1;
  int64_t parity = oddNumbers ? 0 : 1;  // index parity kept
  // upTo(x) counts kept indices in 0..x. Example a=2, b=7 with odd numbers (parity 0): upTo(7)=4
  // for 0,2,4,6 and upTo(1)=1, so 3 pages: 2, 4, 6. With even numbers (parity 1): upTo(7)=4 and
  // upTo(1)=1, again 3 pages: 3, 5, 7.
  auto upTo = [parity](int64_t x) { return x < parity ? 0 : (x - parity) / 2 + 1; };  // kept in [0, x]
  return upTo(b) - (a > 0 ? upTo(a - 1) : 0);
}

}  // namespace

// The placeholder facts of a page for the kind's range. The ordinal counts kept pages of the range
// before pageIndex, whether or not the page itself is kept. Example: range 2..9, every page kept,
// page 5: ordinal CountKept(2,4)=3, number 4 and total 8, each plus the start page. A page before
// the range gets ordinal 0.
PageFacts PageDesign::FactsOf(int kind, int pageIndex) {
  const KindSettings& s = m_kinds[kind];
  int64_t count = m_document ? m_document->GetPageCount() : 0;
  // Either bound negative means the whole document.
  bool all = s.first < 0 || s.last < 0;
  int64_t first = all ? 0 : s.first;
  int64_t last = all ? count - 1 : s.last;
  PageFacts f;
  f.ordinal = CountKept(first, std::min<int64_t>(last, int64_t(pageIndex) - 1), s.odd, s.even);
  int64_t total = CountKept(first, last, s.odd, s.even);
  f.number = f.ordinal + 1 + m_startPage;
  f.total = total + m_startPage;
  f.year = m_year;
  f.month = m_month;
  f.day = m_day;
  f.batesDigits = m_batesDigits;
  f.batesStart = m_batesStart;
  f.batesPrefix = m_batesPrefix;
  f.batesSuffix = m_batesSuffix;
  return f;
}

// Every character the six header and footer texts show, expanded with the facts of each page that
// needs it.
std::set<uint32_t> PageDesign::CharsOfRange(int kind) {
  std::set<uint32_t> chars;
  const KindSettings& s = m_kinds[kind];
  int count = m_document ? m_document->GetPageCount() : 0;
  std::vector<std::wstring> texts(s.header, s.header + 3);
  texts.insert(texts.end(), s.footer, s.footer + 3);
  bool varies = false;
  for (const std::wstring& t : texts) varies = varies || HasPagePlaceholder(t);
  // The numbers a run shows: every page's, but a text that does not change needs one page only.
  int pages = varies ? count : std::min(count, 1);
  // At least one pass runs, so an empty document still gets its texts expanded once.
  for (int i = 0; i < std::max(pages, 1); ++i) {
    PageFacts f = FactsOf(kind, i);
    for (const std::wstring& t : texts)
      for (wchar_t c : ExpandPlaceholders(t, f)) chars.insert(static_cast<uint32_t>(c));
  }
  // Digits are always there, so that a page outside the range needs no new font.
  for (wchar_t c = L'0'; c <= L'9'; ++c) chars.insert(c);
  return chars;
}

// ---- scan ----------------------------------------------------------------------------------------------

int PageDesign::PageHas(int pageIndex, int kind, int anyProgram) {
  CoreGuard guard;
  // 0 when detached or when the index is out of range.
  if (!m_document || pageIndex < 0 || pageIndex >= m_document->GetPageCount()) return 0;
  CPDF_Dictionary* pageDict = m_document->Pages()[static_cast<size_t>(pageIndex)];
  // The raw bytes are read first so that a plain substring search can rule out pages whose content
  // never names an Artifact, the tag every stamp is written with.
  PageContent content = ReadContent(pageDict);
  // Most pages carry no stamp at all.
  if (content.bytes.find("Artifact") == std::string::npos) return 0;
  ContentFacts facts = Scan(pageDict, content);
  for (const StampMark& m : facts.marks)
    if (MarkOfKind(m, kind) && (anyProgram || m.ours)) return 1;
  return 0;
}

// ---- preview -------------------------------------------------------------------------------------------

void PageDesign::SetDialogOpen(int open) {
  CoreGuard guard;
  // While the dialog is open, each page a stamp changes is snapshotted first; closing restores
  // every snapshot.
  if (open) {
    m_dialogOpen = true;
    return;
  }
  m_dialogOpen = false;
  RestorePreviewPages();
}

void PageDesign::KeepForPreview(CPDF_Dictionary* pageDict) {
  // Only the first change to a page while the dialog is open is kept, so a restore returns the
  // page to its state before the dialog's first change. An absent Contents or Resources is kept as
  // null, which a restore turns into removing the key.
  if (!m_dialogOpen || m_preview.count(pageDict)) return;
  PreviewSnapshot kept;
  if (CPDF_Object* contents = pageDict->GetElement("Contents")) kept.contents = contents->Clone();
  if (CPDF_Object* resources = pageDict->GetElement("Resources")) kept.resources = resources->Clone();
  m_preview[pageDict] = kept;
}

void PageDesign::RestorePreviewPages() {
  // Each page dictionary gets its kept keys back, and the snapshots are forgotten afterwards.
  for (auto& [pageDict, kept] : m_preview) {
    if (kept.contents) {
      pageDict->SetAt("Contents", kept.contents);
    } else {
      pageDict->RemoveAt("Contents");
    }
    if (kept.resources) {
      pageDict->SetAt("Resources", kept.resources);
    } else {
      pageDict->RemoveAt("Resources");
    }
    ReloadPageObjects(pageDict);
  }
  m_preview.clear();
}

// ---- stamping ------------------------------------------------------------------------------------------

bool PageDesign::Complete(int kind) {
  // Whether the kind has something to draw: a background needs a file or a colour; a watermark
  // needs text or a file, as its source type asks; the header-footer and Bates kinds need at least
  // one of their six texts.
  const KindSettings& s = m_kinds[kind];
  switch (kind) {
    case kBackground:
      return !s.fileName.empty() || s.color >= 0;
    case kWatermark:
      return s.sourceType == QNDCORE_DESIGN_TEXT ? !s.text.empty() : !s.fileName.empty();
    default:
      for (int i = 0; i < 3; ++i)
        if (!s.header[i].empty() || !s.footer[i].empty()) return true;
      return false;
  }
}

// Makes a new indirect stream of data with dict, or with an empty dictionary when dict is null,
// and returns its object number.
FX_DWORD PageDesign::AddStream(const std::string& data, CPDF_Dictionary* dict) {
  CPDF_Document* doc = CoreDoc();
  auto* stream = new CPDF_Stream(nullptr, 0, nullptr);
  stream->InitStream(data.data(), static_cast<FX_DWORD>(data.size()), dict ? dict : CPDF_Dictionary::Create());
  return doc->AddIndirectObject(stream);
}

int PageDesign::ApplyToPage(IQndCore_Page* page, int pageIndex, int kind) {
  CoreGuard guard;
  CPDF_Document* doc = CoreDoc();
  auto* corePage = static_cast<Page*>(page);
  // The page must belong to this design's document, and an incomplete kind stamps nothing.
  if (!doc || !corePage || !ValidKind(kind) || corePage->GetDocument() != doc || !Complete(kind)) return 0;
  CPDF_Dictionary* pageDict = corePage->GetPageDict();
  if (!pageDict) return 0;
  ShownPage shown = MakeShownPage(corePage->GetBBox(), corePage->GetRotation());
  // The comparison is also false for NaN, so only a positive size goes on.
  if (!(shown.width > 0 && shown.height > 0)) return 0;
  // Objects edited on the page are written first: the stamp goes into the content as it is.
  if (corePage->IsContentChanged()) corePage->GenerateContent();
  std::vector<PlacedStamp> stamps = MakeStamps(kind, pageIndex, shown);
  // When there are no stamps, the page is left as it was.
  if (stamps.empty()) return 0;

  const KindSettings& s = m_kinds[kind];
  // Taken before OwnResources, which may put a copied Resources on the page, so the snapshot holds
  // the page's keys as they were.
  KeepForPreview(pageDict);
  CPDF_Dictionary* resources = OwnResources(pageDict);
  // Per-kind prefixes of the XObject names, in the same kind order as DesignName.
  static const char* const kPrefixes[] = {"QndBg", "QndWm", "QndHf", "QndBt"};
  std::string body;
  // A dialog's preview shows the stamp whatever its visibility: the group is for the document.
  FX_DWORD group = m_dialogOpen ? 0 : OptionalContentFor(kind);
  // A graphics state is needed only for opacity below 1.
  FX_DWORD gs = s.opacity < 1 ? ExtGStateFor(s.opacity) : 0;
  for (const PlacedStamp& stamp : stamps) {
    // Each stamp is an /Artifact marked sequence of type Pagination whose QndDesign entry names
    // the kind; NamedProperties reads that entry back during a scan.
    body += std::string("/Artifact <</Type /Pagination /Subtype /") + stamp.subtype + " /QndDesign /" + DesignName(kind);
    if (s.fixedPrint) body += " /QndFixedPrint true";
    body += ">> BDC\n";
    // The group sits inside the artifact, so that taking the artifact out takes it too.
    if (group) body += "/OC /" + std::string(NameFor(doc, resources, "Properties", "QndOC", group).c_str()) + " BDC\n";
    // q and Q keep the stamp's matrix and graphics state from reaching whatever follows.
    body += "q\n" + MatrixText(stamp.formToPage) + " cm\n";
    if (gs) body += "/" + std::string(NameFor(doc, resources, "ExtGState", "QndGS", gs).c_str()) + " gs\n";
    body += "/" + std::string(NameFor(doc, resources, "XObject", kPrefixes[kind], stamp.formObj).c_str()) + " Do\nQ\n";
    if (group) body += "EMC\n";
    body += "EMC\n";
  }

  // The new Contents: the page's streams with the stamp before or after them.
  CPDF_Object* entry = pageDict->GetElement("Contents");
  CPDF_Object* direct = entry ? entry->GetDirect() : nullptr;
  auto* contents = CPDF_Array::Create();
  // Only the references of the old Contents are carried over, in their order, so the old streams
  // are shared, not copied.
  auto addOld = [&]() {
    if (direct && direct->IsArray()) {
      CPDF_Array* old = direct->AsArray();
      for (int i = 0; i < old->GetCount(); ++i) {
        CPDF_Object* e = old->GetElement(i);
        if (e && e->IsReference()) contents->AddReference(doc, e->AsReference()->GetRefObjNum());
      }
    } else if (entry && entry->IsReference()) {
      contents->AddReference(doc, entry->AsReference()->GetRefObjNum());
    }
  };
  if (s.onTop) {
    // The page's content may leave the graphics state changed (or restore more than it saved):
    // it is wrapped so that the stamp starts from the page's own state.
    PageContent content = ReadContent(pageDict);
    ContentFacts facts = Scan(pageDict, content);
    // The page is preceded by opens q and followed by closes Q: minDepth -1 and endDepth -1 give 2
    // and 1; minDepth 0 and endDepth 2 give 1 and 3.
    int opens = 1 - facts.minDepth;
    int closes = opens + facts.endDepth;
    if (opens == 1) {
      // The one-q case uses a single stream, made once per document and shared by every page;
      // other counts get a stream of their own.
      if (!m_wrapperQ) m_wrapperQ = AddStream("q\n", nullptr);
      contents->AddReference(doc, m_wrapperQ);
    } else {
      std::string qs;
      for (int i = 0; i < opens; ++i) qs += "q\n";
      contents->AddReference(doc, AddStream(qs, nullptr));
    }
    addOld();
    // A text object or marked sequences the page leaves open are closed first, so that the stamp
    // stands on its own.
    std::string tail = facts.inText ? "ET\n" : "";
    for (int i = 0; i < facts.openMarks; ++i) tail += "EMC\n";
    for (int i = 0; i < closes; ++i) tail += "Q\n";
    // The closing operators and the stamp share one stream, placed after the page's streams so
    // that the stamp draws on top.
    contents->AddReference(doc, AddStream(tail + body, nullptr));
  } else {
    // Under the content, the stamp's stream comes first; its q and Q are balanced, so the page's
    // content starts from the same state as before.
    contents->AddReference(doc, AddStream(body, nullptr));
    addOld();
  }
  pageDict->SetAt("Contents", contents);
  corePage->ContentReplaced();
  return 1;
}

// Cuts out every marked sequence of the kind, from this program or any other, and rebuilds
// Contents from what is left. Streams with no cut keep their references; each cut stream becomes a
// new stream of what remains, dropped if it is only whitespace. Returns 0 when the page holds no
// mark of the kind.
int PageDesign::RemoveFromPage(IQndCore_Page* page, int kind) {
  CoreGuard guard;
  CPDF_Document* doc = CoreDoc();
  auto* corePage = static_cast<Page*>(page);
  if (!doc || !corePage || !ValidKind(kind) || corePage->GetDocument() != doc) return 0;
  CPDF_Dictionary* pageDict = corePage->GetPageDict();
  if (!pageDict) return 0;
  // Pending object edits are written first so that the scan sees the current content.
  if (corePage->IsContentChanged()) corePage->GenerateContent();
  PageContent content = ReadContent(pageDict);
  ContentFacts facts = Scan(pageDict, content);
  std::vector<std::pair<size_t, size_t>> cuts;
  for (const StampMark& m : facts.marks)
    if (MarkOfKind(m, kind)) cuts.push_back({m.begin, m.end});
  // With nothing of the kind, no snapshot is taken and Contents is not replaced.
  if (cuts.empty()) return 0;
  KeepForPreview(pageDict);

  auto* contents = CPDF_Array::Create();
  std::string kept;
  std::vector<size_t> keptEnds;
  for (const PageContent::Segment& seg : content.segments) {
    size_t segEnd = seg.begin + seg.size;
    std::string rest;
    size_t at = seg.begin;
    bool cut = false;
    for (const auto& [b, e] : cuts) {
      // Cuts that miss the segment are skipped, and one crossing a stream boundary is clipped to
      // it. Example: segment 11..60 with a cut 20..40 keeps bytes 11..20 and 40..60.
      if (e <= seg.begin || b >= segEnd) continue;
      size_t from = std::max(b, seg.begin), to = std::min(e, segEnd);
      if (from > at) rest.append(content.bytes, at, from - at);
      // max keeps overlapping cuts from appending the same bytes twice.
      at = std::max(at, to);
      cut = true;
    }
    if (!cut) {
      // kept rebuilds the remaining content with the same '\n' separators, so keptEnds are offsets
      // of the same kind as those Scan passes.
      kept += content.bytes.substr(seg.begin, seg.size) + "\n";
      keptEnds.push_back(kept.size());
      if (seg.entry && seg.entry->IsReference()) contents->AddReference(doc, seg.entry->AsReference()->GetRefObjNum());
      continue;
    }
    if (at < segEnd) rest.append(content.bytes, at, segEnd - at);
    kept += rest + "\n";
    keptEnds.push_back(kept.size());
    if (!IsBlank(rest)) contents->AddReference(doc, AddStream(rest, nullptr));
  }
  pageDict->SetAt("Contents", contents);

  // Resources only the removed stamps used go with them.
  ContentFacts after = ScanContent(kept.data(), kept.size(), nullptr, keptEnds);
  CPDF_Dictionary* resources = nullptr;
  for (const char* category : {"XObject", "ExtGState", "Properties"}) {
    auto inside = facts.usedInside.find(category);
    if (inside == facts.usedInside.end()) continue;
    for (const std::string& name : inside->second) {
      if (after.usedInside[category].count(name) || after.usedOutside[category].count(name)) continue;
      // The page's own resources are made only when something is to be removed, so a page that
      // loses nothing keeps sharing them.
      if (!resources) resources = OwnResources(pageDict);
      CPDF_Dictionary* dict = resources->GetDict(category);
      // A name the resources do not hold is skipped; the removal is made in the page's own copy of
      // the category.
      if (!dict || !dict->KeyExist(CFX_ByteStringView(name.c_str()))) continue;
      OwnSubDict(resources, category)->RemoveAt(CFX_ByteStringView(name.c_str()));
    }
  }
  corePage->ContentReplaced();
  return 1;
}

}  // namespace qndcore
