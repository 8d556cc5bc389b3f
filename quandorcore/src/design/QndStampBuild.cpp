// What a stamp draws: forms made from text, a colour, a page of another PDF or an image, the fonts
// of stamp text, and the extended graphics states and optional content groups around stamps.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "QndLock.h"
#include "design/QndContentMarks.h"
#include "design/QndPageDesignImpl.h"
#include "document/QndDocumentImpl.h"
#include "document/QndPageImpl.h"
#include "edit/QndEditFont.h"
#include "edit/QndFontImpl.h"
#include "fpdfapi/fonts/cpdf_font.h"
#include "fpdfapi/fonts/cpdf_fontencoding.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "graphics/fx_font.h"
#include "render/QndBitmap.h"
#include "text/QndText.h"

namespace qndcore {

using namespace design;

namespace {

// Hands the whole string to the core's CodePoints, so the loops below walk characters by code
// point rather than by wchar_t unit.
std::vector<uint32_t> CodePoints(const std::wstring& text) { return qndcore::CodePoints(text.data(), text.size()); }

// Lines of a text: CR LF, CR and LF each end one; tabs show as blanks.
std::vector<std::wstring> Lines(const std::wstring& text) {
  // Starts with one empty line, so an empty text still gives one line and a trailing break gives a
  // final empty line: "A\r\nB\n" gives {"A", "B", ""}.
  std::vector<std::wstring> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c == L'\r' || c == L'\n') {
      // A CR directly followed by LF is taken as one break, so CR LF line ends do not add an empty
      // line.
      if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += c == L'\t' ? L' ' : c;
    }
  }
  return lines;
}

// Content-stream number with at most four decimals and no trailing zeros: 12.5 gives "12.5" and
// 3.0 gives "3" (from "3.0000" to "3." to "3"). Values under 1e-5 in magnitude give "0".
std::string Num(float v) {
  if (std::fabs(v) < 1e-5f) return "0";
  char text[32];
  std::snprintf(text, sizeof(text), "%.4f", v);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// String operand for Tj, written as two uppercase hex digits per byte, so codes of any byte value
// pass through unescaped: bytes 0x01 0xA3 give "<01A3>".
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out = "<";
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out + ">";
}

// A COLORREF as a fill colour; no colour (-1) is black.
std::string FillColor(int color) {
  // Red is the low byte, then green, then blue, each scaled to 0..1: 0x0000FF gives "1 0 0 rg".
  if (color < 0) color = 0;
  return Num((color & 0xFF) / 255.0f) + " " + Num(((color >> 8) & 0xFF) / 255.0f) + " " +
         Num(((color >> 16) & 0xFF) / 255.0f) + " rg\n";
}

// Four numbers in PDF rectangle order: left, bottom, right, top.
CPDF_Array* RectArray(float l, float b, float r, float t) {
  auto* a = CPDF_Array::Create();
  a->AddNumber(l);
  a->AddNumber(b);
  a->AddNumber(r);
  a->AddNumber(t);
  return a;
}

// Form XObject dictionary whose BBox clips what it draws; callers add Resources, and AddStream
// attaches the content.
CPDF_Dictionary* FormDict(float l, float b, float r, float t) {
  auto* dict = CPDF_Dictionary::Create();
  dict->SetAtName("Type", "XObject");
  dict->SetAtName("Subtype", "Form");
  dict->SetAt("BBox", RectArray(l, b, r, t));
  return dict;
}

// Callers set this only when opacity is below 1, so the form's contents are composited as one
// group under the graphics state's alpha.
void SetGroup(CPDF_Dictionary* form) {
  auto* group = CPDF_Dictionary::Create();
  group->SetAtName("S", "Transparency");
  form->SetAt("Group", group);
}

// Returns the named sub-dictionary, creating and attaching an empty one when it is absent, so
// callers can add Font or XObject entries without checking.
CPDF_Dictionary* SubDict(CPDF_Dictionary* dict, const char* key) {
  CPDF_Dictionary* sub = dict->GetDict(key);
  if (!sub) {
    sub = CPDF_Dictionary::Create();
    dict->SetAt(key, sub);
  }
  return sub;
}

// A null font gives null; otherwise the interface object is cast to the core's Font to reach its
// PDF font.
CPDF_Font* PdfFontOf(IQndCore_Font* font) { return font ? static_cast<Font*>(font)->GetPdfFont() : nullptr; }

// Only a non-embedded Type1 font whose base name normalises to a known standard name counts; a
// negative result from the normaliser means the name is unknown.
bool IsStandardFont(CPDF_Font* font) {
  if (!font || font->GetFontType() != PDFFONT_TYPE1 || font->IsEmbedded()) return false;
  CFX_ByteString name = font->GetBaseFont();
  return StandardFontName_Normalize(name) >= 0;
}

// Whether the simple font has a code for every character.
bool Encodes(CPDF_Font* font, const std::set<uint32_t>& chars) {
  // Characters above 0xFFFF fail at once because only 16-bit values are passed on; otherwise a
  // code of -1 means the font's encoding lacks the character.
  for (uint32_t c : chars) {
    if (c > 0xFFFF || font->CharCodeFromUnicode(static_cast<FX_WCHAR>(c)) == static_cast<FX_DWORD>(-1)) return false;
  }
  return true;
}

}  // namespace

// Walks the text by code point. With an edit face each character becomes its two-byte glyph
// number; with a simple font it becomes the font's code, falling back to '?' and dropped when even
// '?' has none. The advance sums the widths of what was written.
std::string StampFont::Encode(const std::wstring& text, int* advance) const {
  std::string codes;
  int width = 0;
  for (uint32_t c : CodePoints(text)) {
    if (edit) {
      // Composite font of the face: two-byte codes, the face's glyph numbers.
      uint32_t glyph = edit->GlyphOf(c);
      // High byte first: glyph 300 becomes bytes 0x01 0x2C.
      codes += static_cast<char>((glyph >> 8) & 0xFF);
      codes += static_cast<char>(glyph & 0xFF);
      width += font->GetFace()->GetGlyphWidth(glyph);
    } else if (font) {
      FX_DWORD code = c <= 0xFFFF ? font->CharCodeFromUnicode(static_cast<FX_WCHAR>(c)) : static_cast<FX_DWORD>(-1);
      if (code == static_cast<FX_DWORD>(-1)) code = font->CharCodeFromUnicode(L'?');
      if (code == static_cast<FX_DWORD>(-1)) continue;
      char bytes[4];
      // AppendChar writes the code in the font's own byte form and returns its length, so
      // multi-byte codes stay whole.
      int n = font->AppendChar(bytes, code);
      codes.append(bytes, static_cast<size_t>(n));
      width += font->GetCharWidth(code);
    }
  }
  // The advance is optional; a null pointer is skipped.
  if (advance) *advance = width;
  return codes;
}

// ---- fonts ---------------------------------------------------------------------------------------------

StampFont* PageDesign::FontFor(int kind, const std::set<uint32_t>& chars) {
  // Reuse needs an unchanged settings generation and a font already made for every character asked
  // for; std::includes works because both are sorted sets.
  FontCache& cache = m_fonts[kind];
  if (cache.font && cache.generation == m_generation[kind] &&
      std::includes(cache.font->chars.begin(), cache.font->chars.end(), chars.begin(), chars.end()))
    return cache.font.get();
  CPDF_Document* doc = CoreDoc();
  const KindSettings& s = m_kinds[kind];
  auto font = std::make_unique<StampFont>();
  font->chars = chars;
  // While the settings are unchanged, a rebuild also keeps the old font's characters, so within
  // one generation the set only grows.
  if (cache.font && cache.generation == m_generation[kind]) font->chars.insert(cache.font->chars.begin(), cache.font->chars.end());

  // An explicit font object wins; otherwise the face name is loaded through the document at normal
  // weight (400) in the kind's charset.
  CPDF_Font* chosen = PdfFontOf(s.font);
  if (!chosen && !s.faceName.empty()) {
    LOGFONTW logFont;
    std::memset(&logFont, 0, sizeof(logFont));
    logFont.lfWeight = 400;
    logFont.lfCharSet = static_cast<uint8_t>(s.charset);
    // lfFaceName holds 32 wide characters; copying at most 31 into the zeroed struct keeps a
    // terminator.
    for (size_t i = 0; i < 31 && i < s.faceName.size(); ++i) logFont.lfFaceName[i] = s.faceName[i];
    chosen = PdfFontOf(m_document->LoadFont(&logFont, 0, 0));
  }
  bool standard = IsStandardFont(chosen);
  // Standard fonts are never looked up as edit faces; any other chosen font becomes an embedded
  // face when EditFont finds one for it.
  EditFont* edit = chosen && !standard ? EditFont::Find(chosen) : nullptr;
  if (edit) {
    // An installed face: the document's font for typed text, which embeds the glyphs noted here
    // as a subset with a ToUnicode map when pages are written back and when the document is saved.
    font->font = chosen;
    font->edit = edit;
    for (uint32_t c : font->chars)
      if (uint32_t glyph = edit->GlyphOf(c)) edit->NoteUsed(glyph, c);
  } else if (chosen && Encodes(chosen, font->chars)) {
    // A standard font, or a face that cannot be embedded (CFF outlines): named, as it is.
    font->font = chosen;
  } else {
    // Reached when no font was chosen or it lacks a code for some character: Helvetica with
    // WinAnsi encoding is added, and Encode writes '?' for what it cannot encode.
    CPDF_FontEncoding winAnsi(PDFFONT_ENCODING_WINANSI);
    font->font = doc->AddStandardFont("Helvetica", &winAnsi);
  }
  CPDF_Dictionary* dict = font->font ? font->font->GetFontDict() : nullptr;
  // Without an indirect font dictionary the font cannot be referenced from a form's resources, so
  // null is returned and the caller makes no form.
  if (!dict || !dict->GetObjNum()) return nullptr;
  font->fontObj = dict->GetObjNum();
  // Zero metrics become 750 and -250, so the line height computed from them stays positive.
  font->ascent = font->font->GetAscent() ? font->font->GetAscent() : 750;
  font->descent = font->font->GetDescent() ? font->font->GetDescent() : -250;
  cache.generation = m_generation[kind];
  cache.font = std::move(font);
  return cache.font.get();
}

// ---- forms ---------------------------------------------------------------------------------------------

FX_DWORD PageDesign::TextForm(int kind, const std::vector<std::wstring>& lines, int align, float* width,
                              float* height) {
  const KindSettings& s = m_kinds[kind];
  std::set<uint32_t> chars;
  for (const std::wstring& line : lines)
    for (uint32_t c : CodePoints(line)) chars.insert(c);
  // One font serves every line, chosen for all the characters the lines contain.
  StampFont* font = FontFor(kind, chars);
  if (!font) return 0;
  float size = s.fontSize;
  // The line height spans ascent to descent: with ascent 750, descent -250 and size 20, lines are
  // 20 units apart.
  float lineHeight = (font->ascent - font->descent) * size / 1000.0f;
  std::vector<std::string> codes;
  std::vector<float> widths;
  float w = 0;
  for (const std::wstring& line : lines) {
    int advance = 0;
    codes.push_back(font->Encode(line, &advance));
    widths.push_back(advance * size / 1000.0f);
    w = std::max(w, widths.back());
  }
  float h = lineHeight * static_cast<float>(lines.size());
  // Empty or unencodable text gives zero width, and no form is made (0 is returned).
  if (w <= 0 || h <= 0) return 0;
  std::string content = "BT\n/F1 " + Num(size) + " Tf\n" + FillColor(s.color);
  for (size_t i = 0; i < lines.size(); ++i) {
    // align 0 sets lines at the left, 2 at the right, and anything else centres them within the
    // widest line. For widths 100 and 60 the short centred line starts at 20.
    float x = align == 0 ? 0 : align == 2 ? w - widths[i] : (w - widths[i]) / 2;
    // Line i's baseline sits one ascent below the top of its slot, counted from the form's top
    // edge.
    float y = h - lineHeight * static_cast<float>(i) - font->ascent * size / 1000.0f;
    content += "1 0 0 1 " + Num(x) + " " + Num(y) + " Tm\n" + Hex(codes[i]) + " Tj\n";
  }
  content += "ET\n";
  // The BBox is exactly the text block, so placement aligns and rotates the form by this width and
  // height.
  CPDF_Dictionary* dict = FormDict(0, 0, w, h);
  auto* resources = CPDF_Dictionary::Create();
  SubDict(resources, "Font")->SetAtReference("F1", CoreDoc(), font->fontObj);
  dict->SetAt("Resources", resources);
  if (s.opacity < 1) SetGroup(dict);
  *width = w;
  *height = h;
  return AddStream(content, dict);
}

const PageDesign::SourceForm* PageDesign::SourceFormOf(const KindSettings& s) {
  // A negative page index counts as the first page.
  int page = std::max(s.sourcePage, 0);
  bool pdf = s.sourceType == QNDCORE_DESIGN_PDF;
  for (const SourceForm& f : m_sources) {
    // Images match on file name alone; PDF sources also need the same password and page.
    if (f.file == s.fileName && (!pdf || (f.password == s.password && f.page == page))) return &f;
  }
  CPDF_Document* doc = CoreDoc();
  SourceForm made;
  made.file = s.fileName;
  made.password = s.password;
  made.page = page;
  if (pdf) {
    Document source;
    // The stored password is used only when one was set; otherwise an empty one is tried.
    source.SetPassword(s.hasPassword ? s.password.c_str() : "");
    // A file that fails to load, or a page past its end, gives null and nothing is cached.
    if (source.Load(s.fileName.c_str(), 0) != QNDCORE_LOAD_OK || page >= source.GetPageCount()) return nullptr;
    CPDF_Dictionary* pageDict = source.Pages()[static_cast<size_t>(page)];
    auto* boxes = static_cast<Page*>(source.GetPage(page));
    if (!boxes) return nullptr;
    // The shown geometry turns the page's box and rotation into upright width and height; its
    // matrix becomes the form's Matrix, so the form draws upright.
    ShownPage shown = MakeShownPage(boxes->GetBBox(), boxes->GetRotation());
    CFX_FloatRect box = boxes->GetBBox();
    boxes->Release();
    // The page's content, its streams joined, and its resources copied into this document.
    std::string content = JoinedPageContent(pageDict);
    CPDF_Dictionary* dict = FormDict(box.left, box.bottom, box.right, box.top);
    dict->SetAtMatrix("Matrix", shown.pageToShown);
    // Resources may be inherited from the page tree; the object graph is imported into this
    // document and referenced only when the copy has an object number.
    if (CPDF_Object* resources = GetInheritedAttr(pageDict, "Resources")) {
      CFX_MapPtrToPtr map;
      CPDF_Object* copy = doc->ImportIndirectObject(resources, &map);
      if (copy && copy->GetObjNum()) dict->SetAtReference("Resources", doc, copy->GetObjNum());
    }
    made.formObj = AddStream(content, dict);
    made.width = shown.width;
    made.height = shown.height;
  } else {
    Bitmap* picture = LoadImageFile(s.fileName.c_str());
    if (!picture) return nullptr;
    int w = picture->Width(), h = picture->Height();
    std::string rgb, alpha;
    rgb.reserve(static_cast<size_t>(w) * h * 3);
    alpha.reserve(static_cast<size_t>(w) * h);
    bool translucent = false;
    for (int y = 0; y < h; ++y) {
      const uint8_t* p = picture->Data() + static_cast<size_t>(y) * picture->Pitch();
      for (int x = 0; x < w; ++x, p += 4) {
        uint8_t a = p[3];
        // Premultiplied BGRA back to straight RGB.
        for (int k = 2; k >= 0; --k) rgb += static_cast<char>(a ? std::min(255, (p[k] * 255 + a / 2) / a) : 0);
        alpha += static_cast<char>(a);
        translucent = translucent || a != 255;
      }
    }
    picture->Release();
    auto* image = CPDF_Dictionary::Create();
    image->SetAtName("Type", "XObject");
    image->SetAtName("Subtype", "Image");
    image->SetAtInteger("Width", w);
    image->SetAtInteger("Height", h);
    image->SetAtName("ColorSpace", "DeviceRGB");
    image->SetAtInteger("BitsPerComponent", 8);
    // The alpha plane becomes a DeviceGray soft mask only when some pixel is not fully opaque.
    if (translucent) {
      auto* mask = CPDF_Dictionary::Create();
      mask->SetAtName("Type", "XObject");
      mask->SetAtName("Subtype", "Image");
      mask->SetAtInteger("Width", w);
      mask->SetAtInteger("Height", h);
      mask->SetAtName("ColorSpace", "DeviceGray");
      mask->SetAtInteger("BitsPerComponent", 8);
      image->SetAtReference("SMask", doc, AddStream(alpha, mask));
    }
    FX_DWORD imageObj = AddStream(rgb, image);
    CPDF_Dictionary* dict = FormDict(0, 0, static_cast<float>(w), static_cast<float>(h));
    auto* resources = CPDF_Dictionary::Create();
    SubDict(resources, "XObject")->SetAtReference("Im1", doc, imageObj);
    dict->SetAt("Resources", resources);
    // An image draws in the unit square, so the cm scales it to w by h units, matching the form's
    // BBox.
    made.formObj = AddStream("q\n" + std::to_string(w) + " 0 0 " + std::to_string(h) + " 0 0 cm\n/Im1 Do\nQ\n", dict);
    made.width = static_cast<float>(w);
    made.height = static_cast<float>(h);
  }
  // Only the last few sources are kept: a preview that tries many files does not fill memory.
  if (m_sources.size() >= 4) m_sources.erase(m_sources.begin());
  // The returned pointer points into the vector and stays valid only until the next source is
  // added or removed.
  m_sources.push_back(made);
  return &m_sources.back();
}

const PageDesign::KindForm* PageDesign::FormOfKind(int kind) {
  KindForm& form = m_kindForms[kind];
  // Reused while the generation matches; a failure is never cached, so it is tried again on the
  // next call.
  if (form.formObj && form.generation == m_generation[kind]) return &form;
  const KindSettings& s = m_kinds[kind];
  CPDF_Document* doc = CoreDoc();
  KindForm made;
  made.generation = m_generation[kind];
  bool file = (s.sourceType == QNDCORE_DESIGN_PDF || s.sourceType == QNDCORE_DESIGN_IMAGE) && !s.fileName.empty();
  // A background without a file fills the page with its colour; a negative colour means none, and
  // no form is made.
  if (kind == kBackground && !file) {
    if (s.color < 0) return nullptr;
    // A unit square that MakeStamps stretches over the whole page because fillsPage is set.
    CPDF_Dictionary* dict = FormDict(0, 0, 1, 1);
    if (s.opacity < 1) SetGroup(dict);
    made.formObj = AddStream(FillColor(s.color) + "0 0 1 1 re f\n", dict);
    made.width = made.height = 1;
    made.fillsPage = true;
  } else if (file) {
    const SourceForm* source = SourceFormOf(s);
    if (!source) return nullptr;
    CPDF_Dictionary* dict = FormDict(0, 0, source->width, source->height);
    auto* resources = CPDF_Dictionary::Create();
    SubDict(resources, "XObject")->SetAtReference("Src", doc, source->formObj);
    dict->SetAt("Resources", resources);
    if (s.opacity < 1) SetGroup(dict);
    made.formObj = AddStream("/Src Do\n", dict);
    made.width = source->width;
    made.height = source->height;
  } else if (kind == kWatermark && s.sourceType == QNDCORE_DESIGN_TEXT) {
    made.formObj = TextForm(kind, Lines(s.text), 1, &made.width, &made.height);
  }
  if (!made.formObj) return nullptr;
  // Only a form that was made replaces the cached one.
  form = made;
  return &form;
}

FX_DWORD PageDesign::HeaderFooterForm(int kind, const std::wstring texts[3], bool header, const ShownPage& shown) {
  const KindSettings& s = m_kinds[kind];
  std::set<uint32_t> chars;
  for (int i = 0; i < 3; ++i)
    for (uint32_t c : CodePoints(texts[i])) chars.insert(c);
  // A font made for the whole range serves every page of it; it is made once per settings.
  const FontCache& cache = m_fonts[kind];
  if (!cache.font || cache.generation != m_generation[kind] ||
      !std::includes(cache.font->chars.begin(), cache.font->chars.end(), chars.begin(), chars.end())) {
    // CharsOfRange is walked only when the cached font cannot serve this page, so one rebuild
    // covers every page of the range.
    std::set<uint32_t> range = CharsOfRange(kind);
    chars.insert(range.begin(), range.end());
  }
  StampFont* font = FontFor(kind, chars);
  if (!font) return 0;
  float size = s.fontSize;
  float lineHeight = (font->ascent - font->descent) * size / 1000.0f;
  float ascent = font->ascent * size / 1000.0f;
  std::string content = "BT\n/F1 " + Num(size) + " Tf\n" + FillColor(s.color);
  bool any = false;
  for (int position = 0; position < 3; ++position) {
    std::vector<std::wstring> lines = Lines(texts[position]);
    if (texts[position].empty()) continue;
    int n = static_cast<int>(lines.size());
    for (int k = 0; k < n; ++k) {
      int advance = 0;
      std::string codes = font->Encode(lines[k], &advance);
      float lw = advance * size / 1000.0f;
      float x = position == 0 ? s.left : position == 2 ? shown.width - s.right - lw
                                                       : s.left + (shown.width - s.left - s.right - lw) / 2;
      // A margin is the distance from the page's edge to the text: a header's first line hangs
      // from the top margin, a footer's last line stands on the bottom margin (0 puts the text
      // at the edge, inside the page).
      float y = header ? shown.height - s.top - ascent - lineHeight * static_cast<float>(k)
                       : s.bottom + (lineHeight - ascent) + lineHeight * static_cast<float>(n - 1 - k);
      // With size 10, ascent 750 and descent -250, a header on a page 792 high with top margin 36
      // has its first baseline at 792 - 36 - 7.5 = 748.5. A one-line footer with bottom margin 36
      // has its baseline at 36 + 2.5 = 38.5.
      content += "1 0 0 1 " + Num(x) + " " + Num(y) + " Tm\n" + Hex(codes) + " Tj\n";
      any = true;
    }
  }
  // When nothing was written, no form is made (0 is returned).
  if (!any) return 0;
  content += "ET\n";
  // The form covers the whole shown page, so MakeStamps maps it with shownToPage alone.
  CPDF_Dictionary* dict = FormDict(0, 0, shown.width, shown.height);
  auto* resources = CPDF_Dictionary::Create();
  SubDict(resources, "Font")->SetAtReference("F1", CoreDoc(), font->fontObj);
  dict->SetAt("Resources", resources);
  if (s.opacity < 1) SetGroup(dict);
  return AddStream(content, dict);
}

std::vector<PlacedStamp> PageDesign::MakeStamps(int kind, int pageIndex, const ShownPage& shown) {
  std::vector<PlacedStamp> stamps;
  const KindSettings& s = m_kinds[kind];
  // Background and watermark stamp one form shared across pages per settings; the other kinds
  // build header and footer forms per page, because their texts expand per page.
  if (kind == kBackground || kind == kWatermark) {
    const KindForm* form = FormOfKind(kind);
    if (!form) return stamps;
    PlacedStamp stamp;
    stamp.subtype = kind == kBackground ? "Background" : "Watermark";
    stamp.formObj = form->formObj;
    if (form->fillsPage) {
      // The unit-square form is scaled to the shown width and height.
      stamp.formToPage = CFX_Matrix(shown.width, 0, 0, shown.height, 0, 0);
    } else {
      Placement place;
      place.scale = s.scale;
      place.rotation = s.rotation;
      place.unit = s.unit;
      place.hAlign = s.hAlign;
      place.vAlign = s.vAlign;
      place.hValue = s.hValue;
      place.vValue = s.vValue;
      // Scale, rotation, alignment and offsets place the form's width and height within the shown
      // page.
      stamp.formToPage = PlaceForm(place, form->width, form->height, shown);
    }
    // Every stamp is laid out in upright shown space, then mapped into the page's own space to
    // undo its rotation.
    stamp.formToPage.Concat(shown.shownToPage);
    stamps.push_back(stamp);
    return stamps;
  }
  // Page facts feed the placeholder expansion of this page's texts.
  PageFacts facts = FactsOf(kind, pageIndex);
  for (int strip = 0; strip < 2; ++strip) {
    const std::wstring* texts = strip == 0 ? s.header : s.footer;
    std::wstring expanded[3];
    bool any = false;
    for (int i = 0; i < 3; ++i) {
      expanded[i] = ExpandPlaceholders(texts[i], facts);
      any = any || !expanded[i].empty();
    }
    // A strip whose three texts all expand to nothing gets no stamp.
    if (!any) continue;
    FX_DWORD form = HeaderFooterForm(kind, expanded, strip == 0, shown);
    if (!form) continue;
    PlacedStamp stamp;
    stamp.subtype = strip == 0 ? "Header" : "Footer";
    stamp.formObj = form;
    stamp.formToPage = shown.shownToPage;
    stamps.push_back(stamp);
  }
  return stamps;
}

// ---- graphics states and groups ------------------------------------------------------------------------

FX_DWORD PageDesign::ExtGStateFor(float opacity) {
  // Keyed by opacity in thousandths, so nearby values share one object: 0.5 and 0.5004 both give
  // key 500. Fill and stroke alpha are both set.
  int key = static_cast<int>(std::lround(opacity * 1000));
  FX_DWORD& obj = m_extGStates[key];
  if (!obj) {
    auto* gs = CPDF_Dictionary::Create();
    gs->SetAtName("Type", "ExtGState");
    gs->SetAtNumber("ca", key / 1000.0f);
    gs->SetAtNumber("CA", key / 1000.0f);
    obj = CoreDoc()->AddIndirectObject(gs);
  }
  return obj;
}

FX_DWORD PageDesign::OptionalContentFor(int kind) {
  const KindSettings& s = m_kinds[kind];
  // Content shown both on screen and in print needs no group; 0 tells the caller to add none.
  if (s.onScreen && s.onPrint) return 0;
  // The key joins kind and both flags: kind 1 shown on screen only gives 1*4 + 2 + 0 = 6.
  int key = kind * 4 + s.onScreen * 2 + s.onPrint;
  FX_DWORD& obj = m_optionalContent[key];
  if (obj) return obj;
  CPDF_Document* doc = CoreDoc();
  CPDF_Dictionary* root = doc->GetRoot();
  // Without a catalog there is nowhere to list the group, so none is made.
  if (!root) return 0;
  static const char* const kNames[] = {"Background", "Watermark", "Header/Footer", "Bates Numbering"};
  auto* group = CPDF_Dictionary::Create();
  group->SetAtName("Type", "OCG");
  // The group's name is taken from the kind, indexed by kind, which is expected to lie from 0 to
  // 3.
  group->SetAtString("Name", kNames[kind]);
  auto* usage = CPDF_Dictionary::Create();
  auto* view = CPDF_Dictionary::Create();
  view->SetAtName("ViewState", s.onScreen ? "ON" : "OFF");
  auto* print = CPDF_Dictionary::Create();
  print->SetAtName("PrintState", s.onPrint ? "ON" : "OFF");
  usage->SetAt("View", view);
  usage->SetAt("Print", print);
  group->SetAt("Usage", usage);
  obj = doc->AddIndirectObject(group);

  // Listed in the document's configuration: off for viewers when not shown on screen, and the
  // usage applied to viewing and printing.
  CPDF_Dictionary* properties = root->GetDict("OCProperties");
  if (!properties) {
    properties = CPDF_Dictionary::Create();
    root->SetAt("OCProperties", properties);
  }
  auto array = [](CPDF_Dictionary* dict, const char* key) {
    CPDF_Array* a = dict->GetArray(key);
    if (!a) {
      a = CPDF_Array::Create();
      dict->SetAt(key, a);
    }
    return a;
  };
  // Appended to OCGs, to the default configuration's ON or OFF list by the screen flag, and to
  // Order.
  array(properties, "OCGs")->AddReference(doc, obj);
  CPDF_Dictionary* config = SubDict(properties, "D");
  array(config, s.onScreen ? "ON" : "OFF")->AddReference(doc, obj);
  array(config, "Order")->AddReference(doc, obj);
  // AS entries apply the group's View and Print usage to their matching events.
  CPDF_Array* apply = array(config, "AS");
  for (const char* event : {"View", "Print"}) {
    auto* entry = CPDF_Dictionary::Create();
    entry->SetAtName("Event", event);
    auto* groups = CPDF_Array::Create();
    groups->AddReference(doc, obj);
    entry->SetAt("OCGs", groups);
    auto* category = CPDF_Array::Create();
    category->AddName(event);
    entry->SetAt("Category", category);
    apply->Add(entry);
  }
  return obj;
}

}  // namespace qndcore
