// Fonts built from font dictionaries: the factory's choice of kind, widths and their bounds,
// descriptors, encodings, substitution for programs FreeType rejects, CID font metrics, the
// document's font cache and the stock fonts, and the widths written for codes that text adds.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "font_env.h"
#include "fpdfapi/fonts/cpdf_cidfont.h"
#include "fpdfapi/fonts/cpdf_fontglobals.h"
#include "fpdfapi/fonts/cpdf_simplefont.h"
#include "fpdfapi/fonts/cpdf_type3font.h"
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fpdfapi/parser/cpdf_syntax_parser.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "test_paths.h"

namespace {

// Adds an empty document, made for each test after the environment is up, to hold the parsed
// dictionaries, streams and the fonts loaded from them.
class Fonts : public FontEnvironment {
 protected:
  void SetUp() override {
    FontEnvironment::SetUp();
    m_pDoc.reset(new CPDF_Document(nullptr));
  }
  // The document is released before the environment's modules are destroyed, so its fonts are gone
  // before the modules they were made under.
  void TearDown() override {
    m_pDoc.reset();
    FontEnvironment::TearDown();
  }

  // A direct object from PDF text ("<< ... >>"), kept by the document as an indirect object.
  CPDF_Dictionary* Dict(const std::string& text) {
    // Text that does not parse gives null, and so does an object other than a dictionary.
    CPDF_Object* pObj = ParseObject(text);
    CPDF_Dictionary* pDict = pObj ? pObj->AsDictionary() : nullptr;
    // AddIndirectObject gives the document the dictionary as an indirect object.
    if (pDict)
      m_pDoc->AddIndirectObject(pDict);
    return pDict;
  }
  // Parses one object from text. The parser is detached and the memory stream released before
  // returning, so only the parsed object outlives the call.
  CPDF_Object* ParseObject(const std::string& text) {
    IFX_MemoryStream* pFile = FX_CreateMemoryStreamOverBuffer(
        reinterpret_cast<FX_LPBYTE>(const_cast<char*>(text.data())), text.size(), FALSE);
    CPDF_SyntaxParser syntax;
    syntax.Attach(pFile, 0);
    CPDF_Object* pObj = syntax.ParseObject(m_pDoc.get(), 0, 0, 0);
    syntax.Detach();
    pFile->Release();
    return pObj;
  }
  // A stream with the given data, kept by the document; its object number.
  FX_DWORD Stream(const std::string& data, const std::string& dict = "<< >>") {
    // One byte more than the data is allocated, but the stream is given data.size() as its length,
    // so the extra byte is never part of its data.
    FX_LPBYTE pData = static_cast<FX_LPBYTE>(FX_Alloc(data.size() + 1));
    std::memcpy(pData, data.data(), data.size());
    // The stream's dictionary is parsed from dict, "<< >>" by default.
    CPDF_Object* pDict = ParseObject(dict);
    CPDF_Stream* pStream = new CPDF_Stream(pData, static_cast<FX_DWORD>(data.size()), pDict->AsDictionary());
    // Returns the new object number, which the tests write into their font text as "N 0 R".
    return m_pDoc->AddIndirectObject(pStream);
  }
  // Gives null when the text is not a dictionary or when the document's LoadFont refuses it.
  CPDF_Font* Load(const std::string& text) { return m_pDoc->LoadFont(Dict(text)); }

  std::unique_ptr<CPDF_Document> m_pDoc;
};

// Reads DejaVu Sans from a fixed system path, so the tests that embed a program need that font
// installed.
std::string ReadTestFont() {
  return tolmark::test::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}

TEST_F(Fonts, FactoryChoosesTheKind) {
  std::string gbkName = "\xCB\xCE\xCC\xE5";  // 宋体 in GBK
  // A TrueType font with no program and a GBK name is loaded as a CID font, while the same name
  // with an embedded program below stays TrueType.
  EXPECT_EQ(Load("<< /Type /Font /Subtype /TrueType /BaseFont /" + gbkName + " >>")->GetFontType(), PDFFONT_CIDFONT);
  FX_DWORD program = Stream(ReadTestFont());
  CPDF_Font* pEmbedded = Load("<< /Type /Font /Subtype /TrueType /BaseFont /" + gbkName +
                              " /FontDescriptor << /Flags 32 /FontFile2 " + std::to_string(program) + " 0 R >> >>");
  EXPECT_EQ(pEmbedded->GetFontType(), PDFFONT_TRUETYPE);
  EXPECT_TRUE(pEmbedded->IsEmbedded());
  EXPECT_EQ(Load("<< /Subtype /Type3 >>")->GetFontType(), PDFFONT_TYPE3);
  // MMType1 is loaded as Type1, and a dictionary with no Subtype defaults to Type1.
  EXPECT_EQ(Load("<< /Subtype /MMType1 /BaseFont /Helvetica >>")->GetFontType(), PDFFONT_TYPE1);
  EXPECT_EQ(Load("<< /BaseFont /Helvetica >>")->GetFontType(), PDFFONT_TYPE1);
  // Type0 fonts need exactly one descendant and an encoding that is a name or a stream.
  for (const char* bad : {"<< /Subtype /Type0 /Encoding /Identity-H >>",
                          "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [<< >> << >>] >>",
                          "<< /Subtype /Type0 /DescendantFonts [<< /Subtype /CIDFontType2 >>] >>",
                          "<< /Subtype /Type0 /Encoding 5 /DescendantFonts [<< >>] >>",
                          "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [7] >>"}) {
    EXPECT_EQ(Load(bad), nullptr) << bad;
  }
}

TEST_F(Fonts, WidthsAndTheirBounds) {
  // FirstChar 250 with ten widths gives code 255 the sixth width (index 5), which is 6, while 249
  // comes before FirstChar and gives 0. A LastChar of 0, below FirstChar, is ignored, so 67 takes
  // index 2, which is 300. A LastChar of 66 cuts 67 off.
  const struct {
    const char* keys;
    int code;
    int width;
  } cases[] = {
      {"/FirstChar 250 /Widths [1 2 3 4 5 6 7 8 9 10]", 255, 6},
      {"/FirstChar 250 /Widths [1 2 3 4 5 6 7 8 9 10]", 249, 0},
      {"/FirstChar 65 /LastChar 0 /Widths [100 200 300]", 67, 300},
      {"/FirstChar 65 /LastChar 66 /Widths [100 200 300]", 67, 0},
      // Inside FirstChar..LastChar but past the end of Widths: the missing width, not 0.
      {"/FirstChar 65 /LastChar 68 /Widths [100 200 300] /FontDescriptor << /MissingWidth 321 >>", 68, 321},
      {"/FirstChar -5 /Widths [100 200]", 0, 0},
      {"/FirstChar 2147483647 /LastChar -2147483648 /Widths [100]", 0, 0},
      {"/FirstChar 32 /Widths [] /FontDescriptor << /MissingWidth 321 >>", 40, 321},
      // Widths are kept in 16 bits: one beyond them is clamped, not wrapped (70000 read as 4464).
      {"/FirstChar 65 /Widths [70000]", 65, 32767},
      {"/FirstChar 65 /Widths [-70000]", 65, -32767},
      {"/FirstChar 65 /Widths [1000000000000000000000000000000]", 65, 32767},
      {"/FirstChar 65 /LastChar 66 /Widths [100] /FontDescriptor << /MissingWidth 1000000000000000000000000000000 >>",
       66, 32767},
  };
  // Every case also checks that code 300 reads the same width as code 0.
  for (const auto& c : cases) {
    CPDF_Font* pFont = Load(std::string("<< /Subtype /Type1 /BaseFont /Foo ") + c.keys + " >>");
    ASSERT_NE(pFont, nullptr) << c.keys;
    EXPECT_EQ(pFont->GetCharWidth(c.code), c.width) << c.keys;
    EXPECT_EQ(pFont->GetCharWidth(300), pFont->GetCharWidth(0)) << "codes above 255 count as 0";
  }
  // A standard Courier without "Widths" is 600 wide everywhere.
  CPDF_Font* pCourier = Load("<< /Subtype /Type1 /BaseFont /Courier-Bold >>");
  for (int code : {0, 32, 65, 200, 255})
    EXPECT_EQ(pCourier->GetCharWidth(code), 600) << code;
  // A standard Helvetica takes its widths from the built-in face.
  CPDF_Font* pHelvetica = Load("<< /Subtype /Type1 /BaseFont /Arial,Bold >>");
  // Arial,Bold is loaded as the standard Helvetica-Bold, with that standard name.
  EXPECT_EQ(pHelvetica->GetBaseFont(), "Helvetica-Bold");
  EXPECT_EQ(pHelvetica->GetCharWidth('A'), 722);
  EXPECT_EQ(pHelvetica->UnicodeFromCharCode(0x27), u"\x2019") << "standard encoding without one given";
}

TEST_F(Fonts, DescriptorAndNames) {
  CPDF_Font* pFont = Load(
      "<< /Subtype /Type1 /BaseFont /ABCDEF+Foo /FontDescriptor << /Flags 34 /ItalicAngle -12 /StemV 80 "
      "/Ascent 700 /Descent 200 /CapHeight 650 /FontBBox [-50 -250 1000 900] >> >>");
  // A positive Descent of 200 is read as -200.
  EXPECT_EQ(pFont->GetDescent(), -200);
  EXPECT_EQ(pFont->GetAscent(), 700);
  EXPECT_EQ(pFont->GetItalicAngle(), -12);
  // The nonzero ItalicAngle adds PDFFONT_ITALIC to the given flags 34, and PDFFONT_USEEXTERNATTR
  // is set as well.
  EXPECT_EQ(pFont->GetFlags(), 34u | PDFFONT_ITALIC | PDFFONT_USEEXTERNATTR);
  CFX_IntRect box;
  pFont->GetFontBBox(box);
  EXPECT_EQ(box.left, -50);
  EXPECT_EQ(box.top, 900);
  EXPECT_EQ(pFont->GetBaseFont(), "ABCDEF+Foo") << "no program, so the subset tag stays";

  // Numbers no font has: a stem width, ascent, descent or box beyond the 16 bits of metrics is
  // passed over, flags beyond 32 bits take the default, a lean of a quarter turn or more keeps
  // the italic flag without its angle.
  const std::string e30 = "1000000000000000000000000000000";
  CPDF_Font* pHostile = Load("<< /Subtype /Type1 /BaseFont /Foo /FontDescriptor << /Flags 1" + e30 +
                             " /ItalicAngle -" + e30 + " /StemV 600000000 /Ascent " + e30 + " /Descent -" + e30 +
                             " /CapHeight 700 /FontBBox [0 0 " + e30 + " 1000] >> >>");
  ASSERT_NE(pHostile, nullptr);
  // A StemV of 600000000 is beyond 16 bits and reads as 0. An ItalicAngle of -1e30 reads as 0,
  // while the flags below still carry PDFFONT_ITALIC.
  EXPECT_EQ(pHostile->GetStemV(), 0);
  EXPECT_EQ(pHostile->GetItalicAngle(), 0);
  EXPECT_EQ(pHostile->GetFlags(), 32u | PDFFONT_ITALIC | PDFFONT_USEEXTERNATTR);
  EXPECT_LE(std::abs(pHostile->GetAscent()), 32767);
  EXPECT_LE(std::abs(pHostile->GetDescent()), 32767);
  pHostile->GetFontBBox(box);
  EXPECT_LE(std::abs(box.right), 32767) << "the box is the face's, not the descriptor's";
  // A negative StemV reads as 0. Flags of 4294967295 fit in 32 bits, so every bit, 0xFFFFFFFF, is
  // kept.
  CPDF_Font* pNegative = Load("<< /Subtype /Type1 /BaseFont /Foo /FontDescriptor << /StemV -80 /Flags 4294967295 >> >>");
  EXPECT_EQ(pNegative->GetStemV(), 0);
  EXPECT_EQ(pNegative->GetFlags(), 0xFFFFFFFFu) << "an integer keeps its 32 bits";

  FX_DWORD program = Stream(ReadTestFont());
  std::string desc = " /FontDescriptor << /Flags 32 /FontFile2 " + std::to_string(program) + " 0 R >> >>";
  EXPECT_EQ(Load("<< /Subtype /TrueType /BaseFont /ABCDEFG+DejaVu" + desc)->GetBaseFont(), "DejaVu");
  EXPECT_EQ(Load("<< /Subtype /TrueType /BaseFont /ABCDEF+DejaVu" + desc)->GetBaseFont(), "ABCDEF+DejaVu");
}

TEST_F(Fonts, ProgramsFreeTypeRejectsFallBackToSubstitution) {
  // There are three programs: an empty one, 13 bytes ending in "garbage", and a real font cut to
  // 300 bytes. The middle literal gives its length because it contains zero bytes, which would
  // otherwise end the string.
  for (const std::string& data : {std::string(), std::string("\0\1\0\0\0\x10garbage", 13), ReadTestFont().substr(0, 300)}) {
    FX_DWORD program = Stream(data);
    CPDF_Font* pFont = Load("<< /Subtype /TrueType /BaseFont /Helvetica /FirstChar 65 /Widths [640] "
                            "/FontDescriptor << /Flags 32 /FontFile2 " + std::to_string(program) + " 0 R >> >>");
    ASSERT_NE(pFont, nullptr);
    // For each program the font reports itself not embedded, still gets a substitute face and a
    // glyph for 'A', and keeps the width 640 from Widths.
    EXPECT_FALSE(pFont->IsEmbedded());
    EXPECT_NE(pFont->GetFace()->GetFace(), nullptr) << "a substitute face";
    EXPECT_GE(pFont->GlyphFromCharCode('A'), 0);
    EXPECT_EQ(pFont->GetCharWidth('A'), 640);
  }
}

TEST_F(Fonts, EncodingsAndToUnicode) {
  // Differences gives 65 /Alpha and 66 /B. The positions 300 and -7 are out of range, and 97
  // /eacute still applies after them.
  CPDF_Font* pFont = Load(
      "<< /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /BaseEncoding /WinAnsiEncoding "
      "/Differences [65 /Alpha /B 300 /C -7 /D 97 /eacute] >> >>");
  EXPECT_EQ(pFont->UnicodeFromCharCode(65), u"\x0391");
  EXPECT_EQ(pFont->UnicodeFromCharCode(66), u"B");
  EXPECT_EQ(pFont->UnicodeFromCharCode(97), u"\xE9");
  // Code 0x93 is not in Differences, so it comes from the WinAnsi base encoding.
  EXPECT_EQ(pFont->UnicodeFromCharCode(0x93), u"\x201C");
  EXPECT_EQ(pFont->CharCodeFromUnicode(0xE9), 97u);
  EXPECT_TRUE(pFont->IsUnicodeCompatible());

  FX_DWORD cmap = Stream("1 beginbfchar <41> <005A> endbfchar");
  CPDF_Font* pMapped = Load("<< /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /ToUnicode " +
                            std::to_string(cmap) + " 0 R >>");
  // ToUnicode wins for 'A', which it lists. 'B', which it does not list, falls back to the WinAnsi
  // encoding. The reverse direction goes through ToUnicode too.
  EXPECT_EQ(pMapped->UnicodeFromCharCode('A'), u"Z");
  EXPECT_EQ(pMapped->UnicodeFromCharCode('B'), u"B");
  EXPECT_EQ(pMapped->CharCodeFromUnicode('Z'), static_cast<FX_DWORD>('A'));
  CFX_CharMap* pCharMap = pMapped->GetCharMap();
  // The char map's callbacks take the map itself as their first argument and convert whole strings
  // in both directions.
  EXPECT_EQ(pCharMap->m_GetByteString(pCharMap, u"ZB"), "AB");
  EXPECT_EQ(pCharMap->m_GetWideString(pCharMap, "AB"), u"ZB");

  CPDF_Font* pSymbol = Load("<< /Subtype /Type1 /BaseFont /Symbol >>");
  // Symbol with no Encoding reads 'a' through its own built-in encoding.
  EXPECT_EQ(pSymbol->UnicodeFromCharCode('a'), u"\x03B1");
}

TEST_F(Fonts, EncodingTables) {
  // The standard encoding gives null from Realize, a predefined one gives a name object, and a
  // changed one gives a dictionary whose Differences holds only the changed code and its glyph
  // name. The caller releases what Realize returns.
  EXPECT_EQ(CPDF_FontEncoding(PDFFONT_ENCODING_STANDARD).Realize(), nullptr);
  CPDF_Object* pName = CPDF_FontEncoding(PDFFONT_ENCODING_MACROMAN).Realize();
  ASSERT_TRUE(pName && pName->IsName());
  EXPECT_EQ(pName->GetString(), "MacRomanEncoding");
  pName->Release();
  CPDF_FontEncoding custom(PDFFONT_ENCODING_WINANSI);
  custom.SetUnicode('A', 0x0391);
  CPDF_Object* pDict = custom.Realize();
  ASSERT_TRUE(pDict && pDict->IsDictionary());
  CPDF_Array* pDiffs = pDict->AsDictionary()->GetArray("Differences");
  ASSERT_TRUE(pDiffs && pDiffs->GetCount() == 2);
  EXPECT_EQ(pDiffs->GetIntegerAt(0), 'A');
  EXPECT_EQ(pDiffs->GetStringAt(1), "Alpha");
  pDict->Release();

  // Each table is indexed by byte code and gives a UTF-16 value. A code with no character, such as
  // MS Symbol's 192, gives 0.
  const FX_WORD* winAnsi = UnicodesForPredefinedCharSet(PDFFONT_ENCODING_WINANSI);
  EXPECT_EQ(winAnsi[127], 0x2022);
  EXPECT_EQ(winAnsi[160], 0x20);
  EXPECT_EQ(winAnsi[173], 0x2D);
  EXPECT_EQ(UnicodesForPredefinedCharSet(PDFFONT_ENCODING_MACROMAN)[202], 0x20);
  EXPECT_EQ(UnicodesForPredefinedCharSet(PDFFONT_ENCODING_PDFDOC)[5], 5);
  EXPECT_EQ(UnicodesForPredefinedCharSet(PDFFONT_ENCODING_ZAPFDINGBATS)[0x21], 0x2701);
  const FX_WORD* msSymbol = UnicodesForPredefinedCharSet(PDFFONT_ENCODING_MS_SYMBOL);
  EXPECT_EQ(msSymbol[96], 0x203E);
  EXPECT_EQ(msSymbol[192], 0);
  EXPECT_EQ(msSymbol['a'], 0x03B1);
  // FTCharCodeFromUnicode reverses the MS Symbol table, taking the value stored at 'a' back to
  // 'a'.
  EXPECT_EQ(FTCharCodeFromUnicode(FXFT_ENCODING_MS_SYMBOL, 0x03B1), static_cast<FX_DWORD>('a'));
  EXPECT_EQ(UnicodeFromFTCharCode(FXFT_ENCODING_APPLE_ROMAN, 0x8E), 0xE9);
  EXPECT_STREQ(CharNameFromPredefinedCharSet(PDFFONT_ENCODING_PDFDOC, 24), "breve");
  // Character names come back as null both for a code with no name in the table and for a code
  // above 255.
  EXPECT_EQ(CharNameFromPredefinedCharSet(PDFFONT_ENCODING_WINANSI, 31), nullptr);
  EXPECT_EQ(GetAdobeCharName(PDFFONT_ENCODING_STANDARD, nullptr, 300), nullptr);
  EXPECT_STREQ(GetAdobeCharName(PDFFONT_ENCODING_STANDARD, nullptr, 0x27), "quoteright");
}

TEST_F(Fonts, CIDFontMetrics) {
  // In W, "1 [500 600]" sets CIDs 1 and 2, "10 12 700" sets CIDs 10 to 12 and "20 [800]" sets CID
  // 20. The trailing "[5]" has no starting CID and is ignored. Every other CID takes DW 900. In
  // W2, "1 [...]" sets CID 1 and "30 31 -1000 400 880" sets CIDs 30 and 31.
  CPDF_Font* pFont = Load(
      "<< /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-V /DescendantFonts [<< /Subtype /CIDFontType2 "
      "/BaseFont /Foo /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >> "
      "/DW 900 /W [1 [500 600] 10 12 700 20 [800] [5]] /W2 [1 [-900 250 800] 30 31 -1000 400 880] >> ] >>");
  ASSERT_NE(pFont, nullptr);
  CPDF_CIDFont* pCID = static_cast<CPDF_CIDFont*>(pFont);
  EXPECT_TRUE(pFont->IsVertWriting());
  const struct {
    FX_WORD cid;
    int width;
  } widths[] = {{1, 500}, {2, 600}, {3, 900}, {10, 700}, {12, 700}, {13, 900}, {20, 800}, {21, 900}};
  for (const auto& w : widths)
    EXPECT_EQ(pFont->GetCharWidth(w.cid), w.width) << w.cid;
  EXPECT_EQ(pCID->GetVertWidth(1), -900);
  // CID 31 lies in the W2 range (-1000). CID 40 is in no W2 entry and takes the default vertical
  // width, also -1000.
  EXPECT_EQ(pCID->GetVertWidth(31), -1000);
  EXPECT_EQ(pCID->GetVertWidth(40), -1000);
  short vx = 0;
  short vy = 0;
  // CID 30 takes its origin (400, 880) from the W2 range.
  pCID->GetVertOrigin(30, vx, vy);
  EXPECT_EQ(vx, 400);
  EXPECT_EQ(vy, 880);
  // CID 2 has no W2 entry: vx is half its width, 600 / 2 = 300, and vy is the default 880.
  pCID->GetVertOrigin(2, vx, vy);
  EXPECT_EQ(vx, 300);
  EXPECT_EQ(vy, 880);
  // Widths and vertical metrics beyond the 16 bits of metrics are clamped.
  const std::string e30 = "1000000000000000000000000000000";
  CPDF_Font* pHostile = Load(
      "<< /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-V /DescendantFonts [<< /Subtype /CIDFontType2 "
      "/BaseFont /Foo /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW " + e30 +
      " /W [1 [" + e30 + "] 2 3 -" + e30 + "] /DW2 [" + e30 + " -" + e30 + "] /W2 [5 [" + e30 + " " + e30 + " -" + e30 +
      "]] >> ] >>");
  ASSERT_NE(pHostile, nullptr);
  CPDF_CIDFont* pHostileCID = static_cast<CPDF_CIDFont*>(pHostile);
  // Each width is clamped to ±32767: CID 1 from its list, CID 3 from the range 2 to 3, and CID 4
  // from DW.
  EXPECT_EQ(pHostile->GetCharWidth(1), 32767);
  EXPECT_EQ(pHostile->GetCharWidth(3), -32767);
  EXPECT_EQ(pHostile->GetCharWidth(4), 32767);
  // CID 5's W2 entry is clamped. CID 6 takes DW2, whose two values, clamped, give the origin's y
  // (32767) and the vertical width (-32767). Its x is half the clamped DW width: 32767 / 2 =
  // 16383.
  EXPECT_EQ(pHostileCID->GetVertWidth(5), 32767);
  EXPECT_EQ(pHostileCID->GetVertWidth(6), -32767);
  pHostileCID->GetVertOrigin(5, vx, vy);
  EXPECT_EQ(vx, 32767);
  EXPECT_EQ(vy, -32767);
  pHostileCID->GetVertOrigin(6, vx, vy);
  EXPECT_EQ(vx, 16383);
  EXPECT_EQ(vy, 32767);
  // Identity CMap, Japan1 text through the collection's table.
  EXPECT_EQ(pFont->GetCharSize(0x1234), 2);
  EXPECT_EQ(pFont->UnicodeFromCharCode(0x22), CFX_WideString(static_cast<FX_WCHAR>(
      CPDF_FontGlobals::Get()->GetCMapManager().GetCID2UnicodeMap(CIDSET_JAPAN1)->UnicodeFromCID(0x22))));
}

TEST_F(Fonts, CIDFontsWithoutProgramsUseSubstitutes) {
  // A Japan1 font without a program draws U+005C with the substitute's '/'.
  CPDF_Font* pFont = Load(
      "<< /Subtype /Type0 /BaseFont /Ryumin-Light /Encoding /UniJIS-UCS2-H /DescendantFonts [<< "
      "/Subtype /CIDFontType0 /BaseFont /Ryumin-Light /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) "
      "/Supplement 2 >> /FontDescriptor << /Flags 4 /StemV 80 >> >>] >>");
  ASSERT_NE(pFont, nullptr);
  // Under UniJIS-UCS2-H a code is its Unicode value, so the font reads 0x65E5 to U+65E5 and maps
  // U+65E5 back to 0x65E5.
  EXPECT_EQ(pFont->UnicodeFromCharCode(0x65E5), u"\x65E5");
  EXPECT_EQ(pFont->CharCodeFromUnicode(0x65E5), 0x65E5u);
  FXFT_Face face = pFont->GetFace()->GetFace();
  // When the machine has no suitable substitute, the face is null and the glyph check is skipped.
  if (face) {
    // The Unicode charmap is selected on the font's own face so that FT_Get_Char_Index reads '/'
    // as a Unicode character.
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    EXPECT_EQ(pFont->GlyphFromCharCode('\\'), static_cast<int>(FT_Get_Char_Index(face, '/')));
  }
  // An embedded TrueType program with Identity-H and no CIDToGIDMap: the CID is the glyph.
  FX_DWORD program = Stream(ReadTestFont());
  CPDF_Font* pEmbedded = Load(
      "<< /Subtype /Type0 /BaseFont /DejaVu /Encoding /Identity-H /DescendantFonts [<< /Subtype /CIDFontType2 "
      "/BaseFont /DejaVu /FontDescriptor << /Flags 32 /FontFile2 " + std::to_string(program) + " 0 R >> >>] >>");
  ASSERT_NE(pEmbedded, nullptr);
  // With Identity-H and no CIDToGIDMap, code 0x0123 selects glyph 0x0123.
  EXPECT_EQ(pEmbedded->GlyphFromCharCode(0x0123), 0x0123);
  // The map gives two bytes per CID, so its six bytes cover CIDs 0 to 2, and CID 3 lies past the
  // end.
  FX_DWORD gidMap = Stream(std::string("\0\0\0\x07\0\x09", 6));
  CPDF_Font* pMapped = Load(
      "<< /Subtype /Type0 /BaseFont /DejaVu /Encoding /Identity-H /DescendantFonts [<< /Subtype /CIDFontType2 "
      "/BaseFont /DejaVu /CIDToGIDMap " + std::to_string(gidMap) + " 0 R /FontDescriptor << /Flags 32 /FontFile2 " +
      std::to_string(program) + " 0 R >> >>] >>");
  EXPECT_EQ(pMapped->GlyphFromCharCode(1), 7);
  EXPECT_EQ(pMapped->GlyphFromCharCode(2), 9);
  EXPECT_EQ(pMapped->GlyphFromCharCode(3), -1) << "past the map";
}

// An Identity font without "ToUnicode" (as producers write Arabic, or any subset, without one) is
// read through its embedded program's own Unicode charmap, backwards, both ways: the glyph a code
// selects (the CID itself, or through "CIDToGIDMap") gives the smallest character mapped to it.
// The page's own map, where it has one, still wins; a program without a Unicode charmap tells
// nothing.
TEST_F(Fonts, IdentityFontsWithoutToUnicodeReadTheProgramsCharmap) {
  // Glyph indices are read from the program with a separate FreeType instance, which is closed
  // again before the PDF font is built from the same bytes.
  std::string data = ReadTestFont();
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data.data()),
                               static_cast<FT_Long>(data.size()), 0, &face), 0);
  FX_DWORD a = FT_Get_Char_Index(face, 'A'), space = FT_Get_Char_Index(face, ' '),
           beh = FT_Get_Char_Index(face, 0x0628), hyphen = FT_Get_Char_Index(face, '-');
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  // All four characters must have glyphs in the program, or the checks below would test nothing.
  ASSERT_TRUE(a && space && beh && hyphen);
  FX_DWORD program = Stream(data);
  // more goes into the Type0 dictionary, for example a ToUnicode reference. The descendant
  // declares the Identity ordering and embeds the program.
  auto font = [&](const std::string& more) {
    return Load("<< /Subtype /Type0 /BaseFont /DejaVu /Encoding /Identity-H " + more +
                " /DescendantFonts [<< /Subtype /CIDFontType2 /BaseFont /DejaVu /CIDSystemInfo << /Registry (Adobe) "
                "/Ordering (Identity) /Supplement 0 >> /FontDescriptor << /Flags 4 /FontFile2 " +
                std::to_string(program) + " 0 R >> >>] >>");
  };
  CPDF_Font* pPlain = font("");
  ASSERT_NE(pPlain, nullptr);
  EXPECT_EQ(pPlain->UnicodeFromCharCode(a), u"A");
  EXPECT_EQ(pPlain->UnicodeFromCharCode(space), u" ") << "not the no-break space of the same glyph";
  EXPECT_EQ(pPlain->UnicodeFromCharCode(hyphen), u"-") << "not the soft hyphen of the same glyph";
  EXPECT_EQ(pPlain->UnicodeFromCharCode(beh), u"\x0628");
  EXPECT_EQ(pPlain->UnicodeFromCharCode(0), u"") << ".notdef";
  EXPECT_EQ(pPlain->CharCodeFromUnicode('A'), a);
  EXPECT_EQ(pPlain->CharCodeFromUnicode(0x0628), beh);
  EXPECT_EQ(pPlain->GlyphFromCharCode(a), static_cast<int>(a)) << "glyphs are chosen as before";

  // Six bytes give CIDs 0 to 2: CID 0 maps to glyph 0, CID 1 to glyph a and CID 2 to glyph beh,
  // high byte first. If a were 36, bytes 2 and 3 would be 00 24.
  std::string map(6, '\0');
  map[2] = static_cast<char>(a >> 8), map[3] = static_cast<char>(a);
  map[4] = static_cast<char>(beh >> 8), map[5] = static_cast<char>(beh);
  CPDF_Font* pMapped = Load(
      "<< /Subtype /Type0 /BaseFont /DejaVu /Encoding /Identity-H /DescendantFonts [<< /Subtype /CIDFontType2 "
      "/BaseFont /DejaVu /CIDToGIDMap " + std::to_string(Stream(map)) + " 0 R /FontDescriptor << /Flags 4 "
      "/FontFile2 " + std::to_string(program) + " 0 R >> >>] >>");
  ASSERT_NE(pMapped, nullptr);
  EXPECT_EQ(pMapped->UnicodeFromCharCode(1), u"A");
  EXPECT_EQ(pMapped->UnicodeFromCharCode(2), u"\x0628");
  EXPECT_EQ(pMapped->UnicodeFromCharCode(3), u"") << "past the map";
  // A character maps back to a code through the charmap and the map: 'A' gives glyph a, which CID
  // 1 selects.
  EXPECT_EQ(pMapped->CharCodeFromUnicode('A'), 1u);
  EXPECT_EQ(pMapped->CharCodeFromUnicode(0x0628), 2u);
  EXPECT_EQ(pMapped->CharCodeFromUnicode('B'), 0u) << "its glyph has no CID";

  // The page's map says the glyph of A is a Q: the page is believed, and A has no code.
  char line[64];
  // The code of glyph a is written as four hex digits, so the page's map lists exactly the code
  // that selects that glyph.
  std::snprintf(line, sizeof(line), "1 beginbfchar <%04X> <0051> endbfchar", static_cast<unsigned>(a));
  CPDF_Font* pToUnicode = font("/ToUnicode " + std::to_string(Stream(line)) + " 0 R");
  ASSERT_NE(pToUnicode, nullptr);
  EXPECT_EQ(pToUnicode->UnicodeFromCharCode(a), u"Q");
  EXPECT_EQ(pToUnicode->UnicodeFromCharCode(space), u" ") << "codes the page's map leaves out";
  EXPECT_EQ(pToUnicode->CharCodeFromUnicode('Q'), a);
  EXPECT_EQ(pToUnicode->CharCodeFromUnicode('A'), 0u);

  // Without a program the substitute's glyphs are found through Unicode: nothing to read back.
  CPDF_Font* pNamed = Load(
      "<< /Subtype /Type0 /BaseFont /DejaVu /Encoding /Identity-H /DescendantFonts [<< /Subtype /CIDFontType2 "
      "/BaseFont /DejaVu /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
      "/FontDescriptor << /Flags 4 >> >>] >>");
  ASSERT_NE(pNamed, nullptr);
  // Without a program, code a, which the page's map does not list, gives no text.
  EXPECT_EQ(pNamed->UnicodeFromCharCode(a), u"");
}

TEST_F(Fonts, DocumentCacheAndStockFonts) {
  CPDF_Dictionary* pDict = Dict("<< /Subtype /Type1 /BaseFont /Helvetica >>");
  CPDF_DocPageData* pData = m_pDoc->GetPageData();
  // The second GetFont returns the cached font. Two ReleaseFont calls then match the two GetFont
  // calls before Clear(FALSE), after which the same dictionary can be loaded again.
  CPDF_Font* pFont = pData->GetFont(pDict);
  EXPECT_EQ(pData->GetFont(pDict), pFont);
  pData->ReleaseFont(pDict);
  pData->ReleaseFont(pDict);
  pData->Clear(FALSE);
  CPDF_Font* pAgain = pData->GetFont(pDict);
  ASSERT_NE(pAgain, nullptr);
  pData->ReleaseFont(pDict);

  CPDF_FontEncoding winAnsi(PDFFONT_ENCODING_WINANSI);
  // A standard font is cached by name and encoding, and the dictionary built for it names
  // WinAnsiEncoding.
  CPDF_Font* pStandard = pData->GetStandardFont("Times-Bold", &winAnsi);
  ASSERT_NE(pStandard, nullptr);
  EXPECT_EQ(pData->GetStandardFont("Times-Bold", &winAnsi), pStandard);
  EXPECT_EQ(pStandard->GetFontDict()->GetString("Encoding"), "WinAnsiEncoding");
  EXPECT_EQ(pData->GetStandardFont("", nullptr), nullptr);

  // Stock fonts belong to the document: "Arial" gives the Helvetica stock font, and asking for
  // "Helvetica" returns that same object.
  CPDF_Font* pStock = CPDF_Font::GetStockFont(m_pDoc.get(), "Arial");
  ASSERT_NE(pStock, nullptr);
  EXPECT_EQ(pStock->GetBaseFont(), "Helvetica");
  EXPECT_EQ(CPDF_Font::GetStockFont(m_pDoc.get(), "Helvetica"), pStock);
  EXPECT_EQ(CPDF_Font::GetStockFont(m_pDoc.get(), "NoSuchFont"), nullptr);
  // The document's stock fonts are cleared through the page module before the fixture releases the
  // document.
  CPDF_ModuleManager::Get()->GetPageModule()->ClearStockFonts(m_pDoc.get());
}

}  // namespace

namespace {

// This fixture has no document of its own; the font comes from a parsed file.
class Type3Fonts : public FontEnvironment {};

TEST_F(Type3Fonts, GlyphProceduresNestAndStop) {
  std::string path = tolmark::test::DataPath("densor_fonts", "type3.pdf");
  CPDF_Parser parser;
  ASSERT_EQ(parser.StartParse(FX_CreateFileRead(path.c_str()), FALSE, TRUE), PDFPARSE_ERROR_SUCCESS);
  CPDF_Document* pDoc = parser.GetDocument();
  // The test relies on type3.pdf keeping its font dictionary as object 5.
  CPDF_Dictionary* pFontDict = pDoc->GetIndirectObject(5)->AsDictionary();
  CPDF_Font* pFont = pDoc->LoadFont(pFontDict);
  ASSERT_TRUE(pFont && pFont->GetFontType() == PDFFONT_TYPE3);
  CPDF_Type3Font* pType3 = static_cast<CPDF_Type3Font*>(pFont);
  const struct {
    char code;
    int width;
    CFX_IntRect box;  // left, top, right, bottom
  } glyphs[] = {
      {'a', 600, CFX_IntRect(0, 500, 500, 0)},
      {'b', 700, CFX_IntRect(0, 602, 602, -2)},  // "d0": the box is what the stroke covers
      {'c', 800, CFX_IntRect(0, 700, 700, 0)},
      {'d', 500, CFX_IntRect(0, 400, 400, 0)},
  };
  // For each glyph: the width must match exactly, the box must match within 2 units, a form must
  // be present, and a second LoadChar must return the same object.
  for (const auto& g : glyphs) {
    CPDF_Type3Char* pChar = pType3->LoadChar(g.code);
    ASSERT_NE(pChar, nullptr) << g.code;
    EXPECT_EQ(pChar->m_Width, g.width) << g.code;
    EXPECT_NEAR(pChar->m_BBox.left, g.box.left, 2) << g.code;
    EXPECT_NEAR(pChar->m_BBox.top, g.box.top, 2) << g.code;
    EXPECT_NEAR(pChar->m_BBox.right, g.box.right, 2) << g.code;
    EXPECT_NEAR(pChar->m_BBox.bottom, g.box.bottom, 2) << g.code;
    EXPECT_NE(pChar->m_pForm, nullptr) << g.code;
    EXPECT_EQ(pType3->LoadChar(g.code), pChar) << "parsed once";
  }
  // Glyph 'b' draws with its own colours (it is the "d0" glyph above) and 'a' does not.
  EXPECT_TRUE(pType3->LoadChar('b')->m_bColored);
  EXPECT_FALSE(pType3->LoadChar('a')->m_bColored);
  // The second argument is the nesting level. LoadChar returns null at level 4.
  EXPECT_EQ(pType3->LoadChar('a', 4), nullptr) << "four levels at most";
  EXPECT_EQ(pType3->LoadChar('z'), nullptr) << "no procedure";
  EXPECT_EQ(pFont->UnicodeFromCharCode('b'), u"\x25A1");
  // The font the document's LoadFont returned is released through the document's page data before
  // the parser and document go out of scope.
  pDoc->GetPageData()->ReleaseFont(pFontDict);
}

}  // namespace

namespace {

// The numbers of an array as text, groups in brackets: "30 35 0 36 [684]".
std::string Numbers(CPDF_Array* pArray) {
  // Nested arrays are printed recursively inside brackets. A plain element is printed through
  // GetInteger, and a null element as -1.
  std::string out;
  for (int i = 0; i < pArray->GetCount(); i++) {
    if (!out.empty())
      out += " ";
    // GetElementValue resolves a reference to the object it points to, so indirect elements print
    // as their values.
    CPDF_Object* pObj = pArray->GetElementValue(i);
    if (CPDF_Array* pGroup = pObj ? pObj->AsArray() : nullptr)
      out += "[" + Numbers(pGroup) + "]";
    else
      out += std::to_string(pObj ? pObj->GetInteger() : -1);
  }
  return out;
}

// A code that text newly shows and that its font lists no width for takes its glyph's advance,
// written into the dictionary: what the dictionary then says is what the font uses (a font loaded
// from it anew reads every code alike), and no other code's width changes. "%" in the expected
// text stands for the glyph's advance.
TEST_F(Fonts, WritingTheWidthOfACodeTextAdds) {
  FX_DWORD program = Stream(ReadTestFont());
  std::string descriptor = "/FontDescriptor << /Flags 32 /FontFile2 " + std::to_string(program) + " 0 R ";
  // The descriptor is left open so that a case can add /MissingWidth before closing it with ">>".
  std::string simple = "<< /Subtype /TrueType /BaseFont /DejaVu /Encoding /WinAnsiEncoding " + descriptor;
  // DejaVu Sans draws 'A' (Identity code 36) 684 thousandths wide.
  std::string composite = "<< /Subtype /Type0 /BaseFont /DejaVu /Encoding /Identity-H /DescendantFonts [<< "
                          "/Subtype /CIDFontType2 /BaseFont /DejaVu /CIDToGIDMap /Identity " + descriptor + ">> ";
  // "Past LastChar, the array longer": 999 lies beyond LastChar, so it is not a width. Writing
  // code 68 raises LastChar to 68, gives 67 the width 0 and puts the advance at 68. "Before
  // FirstChar": FirstChar drops to 64, and 65, which had no entry, is written with its
  // MissingWidth 250, so its width does not change.
  const struct {
    const char* name;
    std::string font;
    FX_DWORD code;
    bool writes;
    const char* widths;  // "FirstChar LastChar: Widths", or the W array
  } cases[] = {
      {"a width of 0", simple + ">> /FirstChar 65 /LastChar 67 /Widths [600 0 700] >>", 66, true, "65 67: 600 % 700"},
      {"a width of its own", simple + ">> /FirstChar 65 /LastChar 67 /Widths [600 0 700] >>", 65, false,
       "65 67: 600 0 700"},
      {"past LastChar, the array longer", simple + ">> /FirstChar 65 /LastChar 66 /Widths [600 0 999] >>", 68, true,
       "65 68: 600 0 0 %"},
      {"before FirstChar, with a missing width", simple + "/MissingWidth 250 >> /FirstChar 66 /Widths [600] >>", 64,
       true, "64 66: % 250 600"},
      {"no Widths: the face's widths", simple + ">> >>", 65, false, ""},
      {"W of 0 in a list", composite + "/W [36 [0]] >>] >>", 36, true, "36 [%]"},
      {"W of 0 in a range", composite + "/W [30 40 0] >>] >>", 36, true, "30 35 0 36 [%] 37 40 0"},
      {"a range's first", composite + "/W [36 40 0 50 [1]] >>] >>", 36, true, "36 [%] 37 40 0 50 [1]"},
      {"a range's last", composite + "/W [30 36 0] >>] >>", 36, true, "30 35 0 36 [%]"},
      {"W of its own", composite + "/W [30 40 500] >>] >>", 36, false, "30 40 500"},
      {"not in W", composite + "/W [1 [2]] >>] >>", 36, true, "36 [%] 1 [2]"},
      {"not in W, W damaged further on", composite + "/W [1 [2] [3]] >>] >>", 36, true, "36 [%] 1 [2] [3]"},
      {"no W", composite + ">>] >>", 36, true, "36 [%]"},
      {"not in W, DW fits it", composite + "/DW 684 /W [1 [2]] >>] >>", 36, false, "1 [2]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CPDF_Font* pFont = Load(c.font);
    ASSERT_NE(pFont, nullptr);
    // The widths of codes 0 to 255 are saved first, so the test can show afterwards that only the
    // code being written changed.
    int before[256];
    for (int code = 0; code < 256; code++)
      before[code] = pFont->GetCharWidth(code);
    // The program's advance, rounded to thousandths.
    FXFT_Face face = pFont->GetFace()->GetFace();
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(FT_Load_Glyph(face, pFont->GlyphFromCharCode(c.code), FT_LOAD_NO_SCALE), 0);
    // The advance is scaled from font units to thousandths of an em and rounded. For example, 1401
    // units at 2048 units per em gives 684.08, which rounds to 684.
    int advance = static_cast<int>(std::lround(face->glyph->metrics.horiAdvance * 1000.0 / face->units_per_EM));
    // WriteMissingCharWidth returns nonzero only when it wrote a width into the dictionary.
    EXPECT_EQ(pFont->WriteMissingCharWidth(c.code) != 0, c.writes);
    CPDF_Dictionary* pDict = pFont->GetFontDict();
    std::string widths;
    if (pFont->GetFontType() == PDFFONT_CIDFONT) {
      // A W range whose width is 0 is split around the code: "30 40 0" becomes 30 to 35, then 36
      // alone, then 37 to 40. A code that no entry covers gets a new entry at the front. When DW
      // already equals the advance, nothing is written.
      CPDF_Array* pW = pDict->GetArray("DescendantFonts")->GetDictAt(0)->GetArray("W");
      widths = pW ? Numbers(pW) : "";
    } else if (CPDF_Array* pWidths = pDict->GetArray("Widths")) {
      widths = std::to_string(pDict->GetInteger("FirstChar")) + " " + std::to_string(pDict->GetInteger("LastChar")) +
               ": " + Numbers(pWidths);
    }
    std::string expected = c.widths;
    // Every "%" in the expected text is replaced by the advance measured above.
    for (size_t at; (at = expected.find('%')) != std::string::npos;)
      expected.replace(at, 1, std::to_string(advance));
    EXPECT_EQ(widths, expected);
    // The width reported afterwards is the advance when a width was written, and otherwise the
    // saved one.
    EXPECT_EQ(pFont->GetCharWidth(c.code), c.writes ? advance : before[c.code]);
    // A font built afresh from the same dictionary, outside the document's cache, must read all
    // 256 codes exactly as the written font does. This shows the dictionary alone now holds the
    // widths.
    std::unique_ptr<CPDF_Font> pAgain(CPDF_Font::CreateFontF(m_pDoc.get(), pDict));
    ASSERT_NE(pAgain, nullptr);
    for (int code = 0; code < 256; code++) {
      EXPECT_EQ(pAgain->GetCharWidth(code), pFont->GetCharWidth(code)) << code;
      if (static_cast<FX_DWORD>(code) != c.code) {
        EXPECT_EQ(pFont->GetCharWidth(code), before[code]) << code;
      }
    }
  }
  // A vertical font's advance is not its width: nothing is written.
  CPDF_Font* pVertical = Load("<< /Subtype /Type0 /BaseFont /DejaVu /Encoding /Identity-V /DescendantFonts [<< "
                              "/Subtype /CIDFontType2 /BaseFont /DejaVu /CIDToGIDMap /Identity " + descriptor +
                              ">> /W [36 [0]] >>] >>");
  ASSERT_NE(pVertical, nullptr);
  EXPECT_FALSE(pVertical->WriteMissingCharWidth(36));
}

}  // namespace
