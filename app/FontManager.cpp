#include "app/FontManager.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "qndcore/QndCore.h"

namespace {

// The Chinese name of SimSun, the face many Chinese documents ask for.
const wchar_t kSimSun[] = L"\x5B8B\x4F53";  // 宋体

// Installed CJK faces by the names PDF files give them (ANSI form, compared whole and ignoring
// case); the first equal key wins.
struct CjkName {
  const char* key;
  const wchar_t* face;
};
const CjkName kCjkNames[] = {
    {"dengxian", L"\x7B49\x7EBF"},                                   // 等线
    {"dengxian-light", L"\x7B49\x7EBF Light"},                       // 等线 Light
    {"songti", L"\x5B8B\x4F53"},                                     // 宋体
    {"simsun", L"\x5B8B\x4F53"},                                     // 宋体
    {"microsoftyahei", L"\x5FAE\x8F6F\x96C5\x9ED1"},                 // 微软雅黑
    {"msyahei", L"\x5FAE\x8F6F\x96C5\x9ED1"},                        // 微软雅黑
    {"yahei", L"\x5FAE\x8F6F\x96C5\x9ED1"},                          // 微软雅黑
    {"microsoftyaheiui", L"\x5FAE\x8F6F\x96C5\x9ED1 UI"},            // 微软雅黑 UI
    {"msyaheiui", L"\x5FAE\x8F6F\x96C5\x9ED1 UI"},                   // 微软雅黑 UI
    {"yaheiui", L"\x5FAE\x8F6F\x96C5\x9ED1 UI"},                     // 微软雅黑 UI
    {"microsoftyaheilight", L"\x5FAE\x8F6F\x96C5\x9ED1 Light"},      // 微软雅黑 Light
    {"msyaheilight", L"\x5FAE\x8F6F\x96C5\x9ED1 Light"},             // 微软雅黑 Light
    {"yaheilight", L"\x5FAE\x8F6F\x96C5\x9ED1 Light"},               // 微软雅黑 Light
    {"fangsong", L"\x4EFF\x5B8B"},                                   // 仿宋
    {"simhei", L"\x9ED1\x4F53"},                                     // 黑体
    {"youyuan", L"\x5E7C\x5706"},                                    // 幼圆
    {"kaiti", L"\x6977\x4F53"},                                      // 楷体
    {"nsimsun", L"\x65B0\x5B8B\x4F53"},                              // 新宋体
    {"lisu", L"\x96B6\x4E66"},                                       // 隶书
    {"fzstk--gbk1-0", L"\x65B9\x6B63\x8212\x4F53"},                  // 方正舒体
    {"fzytk--gbk1-0", L"\x65B9\x6B63\x59DA\x4F53"},                  // 方正姚体
    {"stfontsong", L"\x534E\x6587\x4EFF\x5B8B"},                     // 华文仿宋
    {"sthupo", L"\x534E\x6587\x7425\x73C0"},                         // 华文琥珀
    {"stkaiti", L"\x534E\x6587\x6977\x4F53"},                        // 华文楷体
    {"stliti", L"\x534E\x6587\x96B6\x4E66"},                         // 华文隶书
    {"stsong", L"\x534E\x6587\x5B8B\x4F53"},                         // 华文宋体
    {"stxihei", L"\x534E\x6587\x7EC6\x9ED1"},                        // 华文细黑
    {"stxinwei", L"\x534E\x6587\x65B0\x9B4F"},                       // 华文新魏
    {"stxingkai", L"\x534E\x6587\x884C\x6977"},                      // 华文行楷
    {"stzhongsong", L"\x534E\x6587\x4E2D\x5B8B"},                    // 华文中宋
    {"microsoftjhengHeiregular", L"Microsoft JhengHei"},
    {"microsofthhengheilight", L"Microsoft JhengHei Light"},
    {"mircrosoftjhengheiuiregular", L"Microsoft JhengHei UI"},
    {"microsoftjhengheiuilight", L"Microsoft JhengHei UI Light"},
    {"malgungothic", L"Malgun Gothic"},
    {"malgungothic-semilight", L"Malgun Gothic semilight"},
    {"ms-gothic", L"MS Gothic"},
    {"gothic", L"MS Gothic"},
    {"ms-pggothic", L"MS PGothic"},
    {"pggothic", L"MS PGothic"},
    {"ms mincho", L"MingLiU-ExtB"},
    {"ms pmincho", L"PMingLiU-ExtB"},
    {"mincho", L"MS Mincho"},
    {"pmincho", L"MS PMincho"},
    {"gulim", L"Gulim"},
};

// The 14 standard PDF fonts by number, and the installed family that stands for each in the list.
const char* const kStandardNames[14] = {
    "Courier",     "Courier-Bold",     "Courier-BoldOblique",   "Courier-Oblique",
    "Helvetica",   "Helvetica-Bold",   "Helvetica-BoldOblique", "Helvetica-Oblique",
    "Times-Roman", "Times-Bold",       "Times-BoldItalic",      "Times-Italic",
    "Symbol",      "ZapfDingbats"};
const wchar_t* const kStandardStandIns[14] = {
    L"Courier New",     L"Courier New",     L"Courier New",     L"Courier New", L"Arial",  L"Arial",     L"Arial",
    L"Arial",           L"Times New Roman", L"Times New Roman", L"Times New Roman",        L"Times New Roman",
    L"Symbol",          L"Wingdings"};

// Names of PDF fonts that stand for a standard font, by standard-font number.
struct StandardAlias {
  int number;
  const char* name;
};
const StandardAlias kStandardAliases[] = {
    {0, "Courier"}, {0, "CourierNew"}, {0, "CourierNewPSMT"}, {0, "CourierStd"},
    {1, "Courier,Bold"}, {1, "Courier-Bold"}, {1, "CourierBold"}, {1, "CourierNew,Bold"}, {1, "CourierNew-Bold"},
    {1, "CourierNewBold"}, {1, "CourierNewPS-BoldMT"}, {1, "CourierStd-Bold"},
    {2, "Courier,BoldItalic"}, {2, "Courier-BoldOblique"}, {2, "CourierBoldItalic"}, {2, "CourierNew,BoldItalic"},
    {2, "CourierNew-BoldItalic"}, {2, "CourierNewBoldItalic"}, {2, "CourierNewPS-BoldItalicMT"},
    {2, "CourierStd-BoldOblique"},
    {3, "Courier,Italic"}, {3, "Courier-Oblique"}, {3, "CourierItalic"}, {3, "CourierNew,Italic"},
    {3, "CourierNew-Italic"}, {3, "CourierNewItalic"}, {3, "CourierNewPS-ItalicMT"}, {3, "CourierStd-Oblique"},
    {4, "Arial"}, {4, "ArialMT"}, {4, "Helvetica"},
    {5, "Arial,Bold"}, {5, "Arial-Bold"}, {5, "Arial-BoldMT"}, {5, "ArialBold"}, {5, "ArialMT,Bold"},
    {5, "ArialRoundedMTBold"}, {5, "Helvetica,Bold"}, {5, "Helvetica-Bold"}, {5, "HelveticaBold"},
    {6, "Arial,BoldItalic"}, {6, "Arial-BoldItalic"}, {6, "Arial-BoldItalicMT"}, {6, "ArialBoldItalic"},
    {6, "ArialMT,BoldItalic"}, {6, "Helvetica,BoldItalic"}, {6, "Helvetica-BoldItalic"},
    {6, "Helvetica-BoldOblique"}, {6, "HelveticaBoldItalic"},
    {7, "Arial,Italic"}, {7, "Arial-Italic"}, {7, "Arial-ItalicMT"}, {7, "ArialItalic"}, {7, "ArialMT,Italic"},
    {7, "Helvetica,Italic"}, {7, "Helvetica-Italic"}, {7, "Helvetica-Oblique"}, {7, "HelveticaItalic"},
    {8, "Times-Roman"}, {8, "TimesNewRoman"}, {8, "TimesNewRomanPS"}, {8, "TimesNewRomanPSMT"},
    {9, "Times-Bold"}, {9, "TimesBold"}, {9, "TimesNewRoman,Bold"}, {9, "TimesNewRoman-Bold"},
    {9, "TimesNewRomanBold"}, {9, "TimesNewRomanPS-Bold"}, {9, "TimesNewRomanPS-BoldMT"},
    {9, "TimesNewRomanPSMT,Bold"},
    {10, "Times-BoldItalic"}, {10, "TimesBoldItalic"}, {10, "TimesNewRoman,BoldItalic"},
    {10, "TimesNewRoman-BoldItalic"}, {10, "TimesNewRomanBoldItalic"}, {10, "TimesNewRomanPS-BoldItalic"},
    {10, "TimesNewRomanPS-BoldItalicMT"}, {10, "TimesNewRomanPSMT,BoldItalic"},
    {11, "Times-Italic"}, {11, "TimesItalic"}, {11, "TimesNewRoman,Italic"}, {11, "TimesNewRoman-Italic"},
    {11, "TimesNewRomanItalic"}, {11, "TimesNewRomanPS-Italic"}, {11, "TimesNewRomanPS-ItalicMT"},
    {11, "TimesNewRomanPSMT,Italic"},
    {12, "Symbol"}, {12, "SymbolMT"},
    {13, "ZapfDingbats"},
};

// The system charset of an ANSI code page; 0 for code pages not listed.
int CharsetOfCodePage(UINT codePage) {
  static const struct {
    UINT codePage;
    int charset;
  } kTable[] = {{1256, 178}, {1253, 161}, {1257, 186}, {855, 204}, {1254, 162}, {864, 178},
                {866, 204},  {874, 222},  {936, 134},  {950, 136}, {932, 128},  {949, 129}};
  for (const auto& row : kTable)
    if (row.codePage == codePage) return row.charset;
  return 0;
}

CStringA ToAnsi(const wchar_t* text) {
  CStringA out;
  if (text == nullptr || *text == 0) return out;
  int n = ::WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return out;
  std::vector<char> buffer(static_cast<size_t>(n));
  ::WideCharToMultiByte(CP_ACP, 0, text, -1, buffer.data(), n, nullptr, nullptr);
  return CStringA(buffer.data());
}

CString ToWide(const char* text) {
  CString out;
  if (text == nullptr || *text == 0) return out;
  int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 1) return out;
  std::vector<wchar_t> buffer(static_cast<size_t>(n));
  ::MultiByteToWideChar(CP_ACP, 0, text, -1, buffer.data(), n);
  return CString(buffer.data());
}

CString UpperCase(const wchar_t* text) {
  CString upper(text);
  upper.MakeUpper();
  return upper;
}

bool ContainsNoCase(const CStringA& text, const char* part) {
  CStringA upperText = text;
  CStringA upperPart(part);
  upperText.MakeUpper();
  upperPart.MakeUpper();
  return upperText.Find(upperPart) >= 0;
}

// The CJK face for an ANSI name, or empty.
CString LookUpCjkName(const CStringA& name) {
  for (const CjkName& row : kCjkNames)
    if (name.CompareNoCase(row.key) == 0) return row.face;
  return CString();
}

// A name of a subset font without its tag: the part after "+" when "+" is at position 6.
CStringA WithoutTag(IQndCore_Font* font, const CStringA& name, bool* removed = nullptr) {
  if (removed) *removed = false;
  if (!font->IsSubset() || name.GetLength() <= 6 || name[6] != '+') return name;
  if (removed) *removed = true;
  return name.Mid(7);
}

// Without the tag, and when a tag was removed, without what follows the first "-" after the
// start ("ABCDEF+SimSun-Identity-H" gives "SimSun").
CStringA CutAtDashAfterTag(IQndCore_Font* font, const CStringA& name) {
  bool removed = false;
  CStringA cut = WithoutTag(font, name, &removed);
  int dash = cut.Find('-');
  return removed && dash > 0 ? cut.Left(dash) : cut;
}

// The standard font number of the first alias equal to either styled name, or -1.
int FindStandardAlias(const CStringA& first, const CStringA& second) {
  for (const StandardAlias& alias : kStandardAliases) {
    if (first.CompareNoCase(alias.name) == 0 || second.CompareNoCase(alias.name) == 0) return alias.number;
  }
  return -1;
}

// Step one of matching: a bold or italic request tried against the standard fonts' aliases.
int MatchStyledStandardFont(IQndCore_Font* font, const wchar_t* const names[3], int italic, int bold) {
  for (int i = 0; i < 3; ++i) {
    if (names[i] == nullptr) continue;
    CStringA name = WithoutTag(font, ToAnsi(names[i]));
    const char* suffixes[2];
    if (bold && italic) {
      if (ContainsNoCase(name, "BoldItalic") && ContainsNoCase(name, "BoldOblique")) continue;
      suffixes[0] = "-BoldOblique";
      suffixes[1] = ",BoldItalic";
    } else if (italic) {
      if (ContainsNoCase(name, "Italic") && ContainsNoCase(name, "Oblique")) continue;
      suffixes[0] = "-Oblique";
      suffixes[1] = ",Italic";
    } else {
      if (ContainsNoCase(name, "Bold")) continue;
      suffixes[0] = "-Bold";
      suffixes[1] = ",Bold";
    }
    int number = FindStandardAlias(name + suffixes[0], name + suffixes[1]);
    if (number >= 0) return number;
  }
  return -1;
}

// The alternative family of a name: a name equal to or containing the key.
CString AlternativeFamily(const wchar_t* name) {
  if (name == nullptr) return CString();
  CString text(name);
  if (text.Find(L"MyriadPro") >= 0) return L"Calibri";
  if (text.Find(L"Minion") >= 0) return L"Times New Roman";
  return CString();
}

bool EqualNoCase(const wchar_t* a, const wchar_t* b) {
  return a != nullptr && b != nullptr && *b != 0 && CString(a).CompareNoCase(b) == 0;
}

uint16_t ReadU16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

bool IsCjkCharset(int charset) { return charset == 128 || charset == 129 || charset == 134 || charset == 136; }

// The kind of face that stands in for a PDF font no installed face is named after.
enum class Family { kNone, kSerif, kSans, kFixed };

// The installed faces that stand in for each kind, in the order tried: the faces with the metrics of
// Times, Helvetica (Arial) and Courier (Windows' own, then Liberation, the Croscore faces, URW's
// and TeX Gyre's, which other systems carry), then another face of the kind.
const wchar_t* const kSerifFaces[] = {L"Times New Roman", L"Liberation Serif", L"Tinos", L"Nimbus Roman",
                                      L"Nimbus Roman No9 L", L"TeX Gyre Termes", L"Times", L"DejaVu Serif", nullptr};
const wchar_t* const kSansFaces[] = {L"Arial", L"Liberation Sans", L"Arimo", L"Nimbus Sans", L"Nimbus Sans L",
                                     L"TeX Gyre Heros", L"Helvetica", L"DejaVu Sans", nullptr};
const wchar_t* const kFixedFaces[] = {L"Courier New", L"Liberation Mono", L"Cousine", L"Nimbus Mono PS",
                                      L"Nimbus Mono L", L"TeX Gyre Cursor", L"Courier", L"DejaVu Sans Mono", nullptr};

bool HasAny(const CStringA& names, std::initializer_list<const char*> parts) {
  for (const char* part : parts)
    if (names.Find(part) >= 0) return true;
  return false;
}

// The kind of a PDF font by its three names (without tag, in capitals, without blanks, dashes and
// commas, each after a bar) and its descriptor's flags (1 fixed pitch, 2 serif, 32 a font of text):
// Times, Helvetica or Arial, and Courier (and the faces with their metrics) by name first, as
// producers set flags loosely (a serif flag on Courier); then fixed pitch, sans serif or serif by
// the names' words (TeX's Computer Modern by its names' starts) or the flags, a font of text
// without the serif flag being sans serif. Nothing when neither tells.
Family FamilyOf(IQndCore_Font* font) {
  CStringA names = "|";
  for (const wchar_t* name : {font->GetName(), font->GetFontName(), font->GetDisplayName()}) {
    if (name == nullptr) continue;
    CStringA bare = WithoutTag(font, ToAnsi(name));
    bare.MakeUpper();
    for (char c : {' ', '-', ',', '_'}) bare.Remove(c);
    names += bare + "|";
  }
  // Monotype is a foundry, not a fixed pitch ("MonotypeCorsiva", "MonotypeSorts").
  names.Replace("MONOTYPE", "|");
  if (HasAny(names, {"TIMES", "NIMBUSROM", "TERMES", "TINOS", "LIBERATIONSERIF"})) return Family::kSerif;
  if (HasAny(names, {"HELVETICA", "ARIAL", "NIMBUSSAN", "HEROS", "ARIMO", "LIBERATIONSANS"})) return Family::kSans;
  if (HasAny(names, {"COURIER", "NIMBUSMON", "CURSOR", "COUSINE", "LIBERATIONMONO"})) return Family::kFixed;
  int flags = font->GetFlags();
  if ((flags & 1) || HasAny(names, {"MONO", "TYPEWRITER", "CONSOL", "MENLO", "MONACO", "|CMTT"})) return Family::kFixed;
  if (HasAny(names, {"SANS", "GOTHIC", "GROTESK", "VERDANA", "TAHOMA", "CALIBRI", "SEGOE", "TREBUCHET", "CANDARA",
                     "CORBEL", "FRUTIGER", "UNIVERS", "FUTURA", "OPTIMA", "ADVENTOR", "BIOLINUM", "|CMSS"}))
    return Family::kSans;
  if ((flags & 2) || HasAny(names, {"SERIF", "ROMAN", "GEORGIA", "GARAMOND", "PALATINO", "PALLADIO", "PAGELLA",
                                    "BOOKMAN", "BONUM", "CENTURY", "SCHOLA", "CAMBRIA", "CONSTANTIA", "ANTIQUA",
                                    "BASKERVILLE", "CASLON", "MINION", "UTOPIA", "CHARTER", "LIBERTINE", "|CMR",
                                    "|CMBX", "|CMTI", "|CMSL"}))
    return Family::kSerif;
  return (flags & 32) ? Family::kSans : Family::kNone;
}

}  // namespace

CFontManager::CFontManager() = default;

CFontManager::~CFontManager() {
  for (int i = 0; i < m_fonts.GetSize(); ++i) delete m_fonts[i];
  m_fonts.RemoveAll();
  delete m_pCharsetIndex;
}

// ---- enumeration ---------------------------------------------------------------------------------------

int CALLBACK CFontManager::EnumProc(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM self) {
  reinterpret_cast<CFontManager*>(self)->AddFont(*lf);
  return 1;
}

void CFontManager::EnumerateFonts() {
  LOGFONTW lf = {};
  lf.lfCharSet = DEFAULT_CHARSET;
  HDC dc = ::GetDC(nullptr);
  ::EnumFontFamiliesExW(dc, &lf, reinterpret_cast<FONTENUMPROCW>(&EnumProc), reinterpret_cast<LPARAM>(this), 0);
  ::ReleaseDC(nullptr, dc);
  if (m_pCharsetIndex != nullptr && m_fonts.GetSize() > 0) {
    // Display order: the system charset's group at the head, the others after it by charset,
    // each group by face name.
    int systemCharset = CharsetOfCodePage(::GetACP());
    m_fonts.RemoveAll();
    int head = 0;
    for (const auto& group : *m_pCharsetIndex) {
      for (const auto& entry : group.second) {
        if (group.first == systemCharset) {
          m_fonts.InsertAt(head++, entry.second);
        } else {
          m_fonts.Add(entry.second);
        }
      }
    }
  }
  delete m_pCharsetIndex;
  m_pCharsetIndex = nullptr;
  m_listedFaces.clear();
}

void CFontManager::AddFont(const LOGFONTW& logFont) {
  // Vertical forms of CJK faces are not listed; a face keeps the charset it was first met with.
  if (logFont.lfFaceName[0] == L'@') return;
  wchar_t face[LF_FACESIZE + 1] = {};
  std::memcpy(face, logFont.lfFaceName, sizeof(logFont.lfFaceName));
  if (!m_listedFaces.insert(UpperCase(face).Str()).second) return;
  CFontRecord* record = new CFontRecord;
  record->id = 14 + m_fonts.GetSize();
  record->postScriptName = ReadPostScriptName(logFont);
  record->logFont = logFont;
  m_fonts.Add(record);
  if (m_pCharsetIndex == nullptr) m_pCharsetIndex = new std::map<int, std::map<std::wstring, CFontRecord*>>;
  (*m_pCharsetIndex)[logFont.lfCharSet].emplace(face, record);
}

CString CFontManager::ReadPostScriptName(const LOGFONTW& logFont) {
  LOGFONTW lf = logFont;
  lf.lfHeight = -1000;
  lf.lfWidth = 0;
  CString name;
  HFONT font = ::CreateFontIndirectW(&lf);
  if (font == nullptr) return name;
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  ::ReleaseDC(nullptr, screen);
  HGDIOBJ old = ::SelectObject(dc, font);
  // Only TrueType and OpenType outline fonts carry a "name" table.
  if (::GetOutlineTextMetricsW(dc, 0, nullptr) != 0) {
    const DWORD kNameTag = 'n' | ('a' << 8) | ('m' << 16) | ('e' << 24);
    DWORD size = ::GetFontData(dc, kNameTag, 0, nullptr, 0);
    if (size != GDI_ERROR && size > 0) {
      std::vector<unsigned char> table(size);
      if (::GetFontData(dc, kNameTag, 0, table.data(), size) == size) {
        name = PostScriptNameFromTable(table.data(), table.size());
      }
    }
  }
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::DeleteObject(font);
  return name;
}

CString CFontManager::PostScriptNameFromTable(const unsigned char* table, size_t size) {
  if (table == nullptr || size < 6) return CString();
  size_t count = ReadU16(table + 2);
  size_t storage = ReadU16(table + 4);
  for (size_t i = 0; i < count && 6 + 12 * (i + 1) <= size; ++i) {
    const unsigned char* record = table + 6 + 12 * i;
    uint16_t encoding = ReadU16(record + 2), nameId = ReadU16(record + 6);
    size_t length = ReadU16(record + 8), offset = ReadU16(record + 10);
    if (nameId != 6 || (encoding != 0 && encoding != 1)) continue;
    // A string reaching past the table is cut where the table ends.
    size_t start = storage + offset;
    if (start > size) start = size;
    if (length > size - start) length = size - start;
    std::string bytes;
    const unsigned char* text = table + start;
    if (encoding == 0) {
      for (size_t k = 0; k < length && text[k] != 0; ++k) bytes += static_cast<char>(text[k]);
    } else {
      for (size_t k = 1; k < length; k += 2) bytes += static_cast<char>(text[k]);
    }
    return ToWide(bytes.c_str());
  }
  return CString();
}

// ---- lookups -------------------------------------------------------------------------------------------

int CFontManager::GetFontCount() { return m_fonts.GetSize(); }

const LOGFONTW* CFontManager::GetFontAt(int index) {
  return (index >= 0 && index < m_fonts.GetSize() && m_fonts[index]) ? &m_fonts[index]->logFont : nullptr;
}

int CFontManager::FindFont(const CString& name) {
  if (name.IsEmpty()) return -1;
  CString compact = name;
  compact.Remove(L' ');
  for (int i = 0; i < m_fonts.GetSize(); ++i) {
    const CFontRecord* record = m_fonts[i];
    if (name.CompareNoCase(record->logFont.lfFaceName) == 0) return i;
    if (record->postScriptName.IsEmpty()) continue;
    if (name.CompareNoCase(record->postScriptName) == 0 || compact.CompareNoCase(record->postScriptName) == 0) {
      return i;
    }
  }
  return -1;
}

int CFontManager::FindFontByCharset(int charset) {
  for (int i = 0; i < m_fonts.GetSize(); ++i) {
    if (m_fonts[i]->logFont.lfCharSet == charset) return i;
  }
  return -1;
}

CString CFontManager::NormalizeFontName(const CString& name) {
  CString face = LookUpCjkName(ToAnsi(name));
  return face.IsEmpty() ? name : face;
}

int CFontManager::FindStandIn(IQndCore_Font* font) {
  const wchar_t* const* faces = nullptr;
  switch (FamilyOf(font)) {
    case Family::kSerif: faces = kSerifFaces; break;
    case Family::kSans: faces = kSansFaces; break;
    case Family::kFixed: faces = kFixedFaces; break;
    case Family::kNone: return -1;
  }
  // By face name only: a PostScript name is one face's, not a family's.
  for (int k = 0; faces[k]; ++k)
    for (int i = 0; i < m_fonts.GetSize(); ++i)
      if (CString(faces[k]).CompareNoCase(m_fonts[i]->logFont.lfFaceName) == 0) return i;
  return -1;
}

int CFontManager::StandardFontIndex(int number) {
  if (number < 0 || number >= 14) return -1;
  return FindFont(kStandardStandIns[number]);
}

int CFontManager::MatchPdfFont(IQndCore_Font* font, int charset, int, int italic, int bold, int cjkFallback,
                               int alternativeFamily) {
  if (font == nullptr) return -1;
  const wchar_t* a = font->GetName();
  const wchar_t* b = font->GetFontName();
  const wchar_t* c = font->GetDisplayName();

  // 1. A bold or italic request that names a standard font: the installed face of its family.
  if (italic || bold) {
    const wchar_t* const names[3] = {a, b, c};
    int index = StandardFontIndex(MatchStyledStandardFont(font, names, italic, bold));
    if (index >= 0) return index;
  }

  // 2. The names against the list.
  CString alternative = alternativeFamily ? AlternativeFamily(b) : CString();
  int selected = -1;
  for (int i = 0; i < m_fonts.GetSize() && selected < 0; ++i) {
    const CFontRecord* record = m_fonts[i];
    int cs = record->logFont.lfCharSet;
    if ((cs == 128 || cs == 129 || cs == 134 || cs == 136) && !record->postScriptName.IsEmpty()) {
      if (EqualNoCase(b, record->postScriptName)) return i;
      if (EqualNoCase(c, record->postScriptName)) {
        selected = i;
        break;
      }
    }
    const wchar_t* face = record->logFont.lfFaceName;
    if (EqualNoCase(b, face)) return i;
    if (!alternative.IsEmpty() && alternative.CompareNoCase(face) == 0) return i;
    if (EqualNoCase(c, face)) selected = i;
  }
  if (selected >= 0) return selected;

  // 3. A face name derived from the names: each tried in turn until the CJK table names one.
  CString face;
  if (a != nullptr) {
    CStringA name = ToAnsi(a);
    name.Remove(' ');
    face = LookUpCjkName(CutAtDashAfterTag(font, name));
  }
  if (face.IsEmpty() && b != nullptr) face = LookUpCjkName(CutAtDashAfterTag(font, ToAnsi(b)));
  if (face.IsEmpty() && c != nullptr) face = LookUpCjkName(WithoutTag(font, ToAnsi(c)));
  if (face.IsEmpty() && cjkFallback) {
    switch (charset) {
      case 128: face = L"MS Gothic"; break;
      case 129: face = L"Gulim"; break;
      case 134: face = kSimSun; break;
      case 136: face = (c != nullptr && CString(c).Find(L"MSung") >= 0) ? L"MingLiu" : L"PMingLiU"; break;
      default: break;
    }
  }
  if (face.IsEmpty() && a != nullptr) face = ToWide(WithoutTag(font, ToAnsi(a)));

  // 4. That face; else, for a script the Latin faces show, an installed face of the font's family
  //    (the first font of the charset could be any face at all: a Century Schoolbook for Times);
  //    else the first font of the charset.
  int index = FindFont(face);
  if (index < 0 && !IsCjkCharset(charset)) index = FindStandIn(font);
  if (index < 0 && charset >= 0) index = FindFontByCharset(charset);
  // 5. Nothing found for a CJK fallback request: the face that stands for Helvetica.
  if (index < 0 && cjkFallback) index = StandardFontIndex(4);
  return index;
}

IQndCore_Font* CFontManager::LoadFontIntoCore(IQndCore_Document* document, int index) {
  if (document == nullptr || index < 0 || index >= m_fonts.GetSize()) return nullptr;
  CFontRecord* record = m_fonts[index];
  if (record->id >= 0 && record->id < 14) return document->LoadStandardFont(kStandardNames[record->id], 1);
  return document->LoadFont(&record->logFont, 0, 1);
}

// ---- default faces -------------------------------------------------------------------------------------

CString CFontManager::GetDefaultFontForCharset(unsigned int charset) {
  switch (charset) {
    case 128: return L"Meiryo";
    case 129: return L"Malgun Gothic";
    case 134: return L"SimSun";
    case 136: return L"Microsoft JhenHei";
    case 222: return L"Leelawadee";
    default: return L"Arial";
  }
}

CString CFontManager::GetDefaultFontForCodePage() {
  switch (::GetACP()) {
    case 874: return L"Leelawadee";
    case 932: return L"Meiryo";
    case 936: return L"Simsun";
    case 949: return L"Malgun Gothic";
    case 950: return L"Microsoft JhenHei";
    default: return kSimSun;
  }
}
