// CMaps (predefined, built-in and embedded), CID-to-Unicode maps and ToUnicode maps.
#include <cstdio>
#include <map>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>

#include "font_env.h"
#include "fpdfapi/fonts/cpdf_cmap.h"
#include "fpdfapi/fonts/cpdf_fontglobals.h"
#include "fpdfapi/fonts/cpdf_tounicodemap.h"
#include "cpu_time.h"
#include "test_paths.h"

namespace {

// Each test in this fixture runs after FontEnvironment::SetUp, so the built-in CMap records of the
// GB1, CNS1, Japan1 and Korea1 collections are already loaded before any lookup.
class CMaps : public FontEnvironment {
 protected:
  // Fetches the global manager again on every call, so when two lookups by one name return the
  // same pointer, that sameness comes from the manager's own cache and not from anything the
  // fixture holds.
  CPDF_CMapManager& Manager() { return CPDF_FontGlobals::Get()->GetCMapManager(); }
};

// Turns a collection name read from a data file, such as "Japan1", into the charset index that
// FindEmbeddedCMap and GetCID2UnicodeMap take.
int CollectionIndex(const std::string& name) {
  return CharsetFromOrdering(CFX_ByteStringView(name.c_str()));
}

// Each row gives a name and what the manager must report for it. GetPredefinedCMap returns a map
// even for a name it does not know ("Bogus-H"); that map is unloaded and has unknown coding. A
// leading slash, as in "/90ms-RKSJ-H", is accepted.
TEST_F(CMaps, PredefinedNames) {
  const struct {
    const char* name;
    bool loaded;
    bool vertical;
    int coding;
    int scheme;
  } cases[] = {
      {"Identity-V", true, true, CIDCODING_CID, CPDF_CMap::TwoBytes},
      {"UniJIS-UCS2-V", true, true, CIDCODING_UCS2, CPDF_CMap::TwoBytes},
      {"/90ms-RKSJ-H", true, false, CIDCODING_JIS, CPDF_CMap::MixedTwoBytes},
      {"H", true, false, CIDCODING_JIS, CPDF_CMap::TwoBytes},
      // A built-in record exists, but the name is not in the predefined table.
      {"CNS-EUC-H", false, false, CIDCODING_UNKNOWN, CPDF_CMap::TwoBytes},
      {"Bogus-H", false, false, CIDCODING_UNKNOWN, CPDF_CMap::TwoBytes},
  };
  // For every row the map must exist, its flags must match, and asking again by the same string
  // must return the very same object.
  for (const auto& c : cases) {
    CPDF_CMap* pCMap = Manager().GetPredefinedCMap(c.name);
    ASSERT_NE(pCMap, nullptr) << c.name;
    // The double negation turns the integer-like flag into a bool before it is compared with the
    // row's bool.
    EXPECT_EQ(!!pCMap->IsLoaded(), c.loaded) << c.name;
    EXPECT_EQ(!!pCMap->IsVertWriting(), c.vertical) << c.name;
    EXPECT_EQ(pCMap->GetCoding(), c.coding) << c.name;
    EXPECT_EQ(pCMap->GetCodingScheme(), c.scheme) << c.name;
    EXPECT_EQ(Manager().GetPredefinedCMap(c.name), pCMap) << "cached by the name asked for";
  }
  // An unloaded map passes codes through unchanged: code 0x1234 comes back as CID 0x1234.
  EXPECT_EQ(Manager().GetPredefinedCMap("Bogus-H")->CIDFromCharCode(0x1234), 0x1234);
  // "CNS-EUC-H" is refused as a predefined name above, yet its built-in record is still found in
  // CNS1. The name table and the built-in records are therefore looked up separately.
  EXPECT_NE(FindEmbeddedCMap("CNS-EUC-H", CIDSET_CNS1), nullptr);
  // "UniJIS-UCS2-V" uses its own built-in record (vertical forms over the horizontal parent).
  CPDF_CMap* pVertical = Manager().GetPredefinedCMap("UniJIS-UCS2-V");
  // The horizontal parent is fetched on its own. The two checks below show that the vertical map
  // gives another CID for some codes and the parent's CID for others.
  CPDF_CMap* pHorizontal = Manager().GetPredefinedCMap("UniJIS-UCS2-H");
  EXPECT_NE(pVertical->CIDFromCharCode(0x3001), pHorizontal->CIDFromCharCode(0x3001));
  EXPECT_EQ(pVertical->CIDFromCharCode(0x65E5), pHorizontal->CIDFromCharCode(0x65E5));
}

// Each record of the sample file holds a collection, a CMap name, a code in hex and the CID
// expected for it. Every record is checked against the raw built-in record and, where the name is
// predefined, against the predefined map too.
TEST_F(CMaps, BuiltinLookupsAgreeWithPopplerData) {
  std::ifstream in(tolmark::test::DataPath("densor_fonts", "cmap_samples.txt"));
  std::string collection, name, code;
  int cid = 0;
  int checked = 0;
  // The loop ends at end of file or at the first record that does not parse. A missing file gives
  // no records, and the count check at the end catches that.
  while (in >> collection >> name >> code >> cid) {
    // The code is hex text: "8140" gives 0x8140. std::stoul throws on text that is not hex, which
    // fails the test.
    FX_DWORD value = static_cast<FX_DWORD>(std::stoul(code, nullptr, 16));
    const FXCMAP_CMap* pMap = FindEmbeddedCMap(name.c_str(), CollectionIndex(collection));
    ASSERT_NE(pMap, nullptr) << name;
    EXPECT_EQ(CIDFromBuiltinCMap(pMap, value), cid) << name << " " << code;
    // CNS-EUC names have built-in records but are not predefined, so GetPredefinedCMap would
    // return an unloaded map that echoes the code. Only the built-in lookup above is checked for
    // them.
    if (name.compare(0, 7, "CNS-EUC") != 0) {
      EXPECT_EQ(Manager().GetPredefinedCMap(name.c_str())->CIDFromCharCode(value), cid) << name << " " << code;
    }
    checked++;
  }
  // Without this floor, a truncated or empty sample file would pass having checked nothing.
  EXPECT_GT(checked, 3000);
}

// Records hold a collection, a CID and the hex Unicode value the collection's table must give for
// that CID.
TEST_F(CMaps, CIDToUnicodeTablesInvertAdobesUnicodeCMaps) {
  std::ifstream in(tolmark::test::DataPath("densor_fonts", "cid2unicode_samples.txt"));
  std::string collection, unicode;
  int cid = 0;
  int mapped = 0;
  while (in >> collection >> cid >> unicode) {
    CPDF_CID2UnicodeMap* pMap = Manager().GetCID2UnicodeMap(CollectionIndex(collection));
    // The test stops at the first collection whose table is absent or not loaded, rather than
    // reporting every one of its records.
    ASSERT_TRUE(pMap && pMap->IsLoaded()) << collection;
    // UnicodeFromCID takes a 16-bit CID, so the CID read from the file is narrowed before the
    // call.
    EXPECT_EQ(pMap->UnicodeFromCID(static_cast<FX_WORD>(cid)), std::stoul(unicode, nullptr, 16))
        << collection << " " << cid;
    mapped++;
  }
  EXPECT_GT(mapped, 1000);
  // These are edge cases: CID 0 of GB1 gives U+FFFD, a CID past the end of the Japan1 table gives
  // 0, and the Unicode collection returns each CID as its own value.
  EXPECT_EQ(Manager().GetCID2UnicodeMap(CIDSET_GB1)->UnicodeFromCID(0), 0xFFFD);
  EXPECT_EQ(Manager().GetCID2UnicodeMap(CIDSET_JAPAN1)->UnicodeFromCID(15444), 0) << "past the table";
  EXPECT_EQ(Manager().GetCID2UnicodeMap(CIDSET_UNICODE)->UnicodeFromCID(0x4E00), 0x4E00);
}

// poppler-data's cidToUnicode files (not built in) as an outside reference: the tables agree on
// the great majority of the CIDs those files map within 16 bits. The rest are mostly CIDs where
// Adobe's CMaps give another form of the same character (vertical or half-width forms, private
// use, compatibility ideographs).
TEST_F(CMaps, CIDToUnicodeTablesAgreeWithCidToUnicodeFiles) {
  // These are the agreement floors per collection, in per cent, that the reference comparison
  // below must reach.
  const struct {
    const char* collection;
    double least;  // per cent
  } cases[] = {{"GB1", 99.5}, {"CNS1", 98.5}, {"Japan1", 98.0}, {"Korea1", 99.8}};
  std::ifstream in(tolmark::test::DataPath("densor_fonts", "cid2unicode_reference.txt"));
  std::string collection, unicode;
  int cid = 0;
  // Keyed by collection name. operator[] creates a zero pair the first time a collection appears,
  // and again for a collection from the cases that the file lacks.
  std::map<std::string, std::pair<int, int>> counts;  // agreeing, compared
  while (in >> collection >> cid >> unicode) {
    CPDF_CID2UnicodeMap* pMap = Manager().GetCID2UnicodeMap(CollectionIndex(collection));
    ASSERT_TRUE(pMap && pMap->IsLoaded()) << collection;
    auto& count = counts[collection];
    // The comparison yields a bool, which adds 1 when the two tables agree and 0 when they do not.
    count.first += pMap->UnicodeFromCID(static_cast<FX_WORD>(cid)) == std::stoul(unicode, nullptr, 16);
    count.second++;
  }
  for (const auto& c : cases) {
    const auto& count = counts[c.collection];
    // A collection with 10,000 or fewer compared CIDs fails here, including one missing from the
    // file whose pair is still zero. This also keeps the division below from dividing by zero.
    ASSERT_GT(count.second, 10000) << c.collection;
    // For example, 9,960 agreeing out of 10,000 compared gives 99.6, which passes GB1's floor of
    // 99.5.
    double agreement = 100.0 * count.first / count.second;
    // The figure is printed even when the test passes, so a drift toward a floor shows up before
    // it fails.
    std::printf("%s: %d of %d CIDs agree (%.2f%%)\n", c.collection, count.first, count.second, agreement);
    EXPECT_GE(agreement, c.least) << c.collection;
  }
}

TEST_F(CMaps, SplittingStrings) {
  // The code spaces of this map mix one-byte and two-byte codes: 0x82 starts a two-byte code,
  // while 0x41 stands alone.
  CPDF_CMap* pSJIS = Manager().GetPredefinedCMap("90ms-RKSJ-H");
  // The literal is split in two because a hex escape takes every hex digit that follows, and
  // "\xa0A" would be read as one escape. The resulting bytes are 82 A0 41 82.
  const char text[] = "\x82\xa0" "A\x82";
  int offset = 0;
  // GetNextChar reads at offset and moves it past the code. The first call gives 0x82A0 and moves
  // offset from 0 to 2; the second gives 0x41 and moves it from 2 to 3.
  EXPECT_EQ(pSJIS->GetNextChar(text, 4, offset), 0x82A0u);
  EXPECT_EQ(pSJIS->GetNextChar(text, 4, offset), 0x41u);
  // A lone lead byte at offset 3 gives 0, but offset still reaches the end (4). A caller looping
  // until offset reaches the length therefore stops.
  EXPECT_EQ(pSJIS->GetNextChar(text, 4, offset), 0u) << "a lead byte at the end";
  EXPECT_EQ(offset, 4);
  // Over the first three bytes, 82 A0 and 41 count as 2 characters.
  EXPECT_EQ(pSJIS->CountChar(text, 3), 2);
  char buf[4];
  // AppendChar returns how many bytes it wrote: 2 for a two-byte code and 1 for a single byte. The
  // four-byte buffer has room for either.
  EXPECT_EQ(pSJIS->AppendChar(buf, 0x82A0), 2);
  EXPECT_EQ(pSJIS->AppendChar(buf, 0x41), 1);
  // A two-byte map given three bytes, 4E 2D 65, yields one whole code followed by half of a code.
  CPDF_CMap* pUCS2 = Manager().GetPredefinedCMap("UniGB-UCS2-H");
  offset = 0;
  EXPECT_EQ(pUCS2->GetNextChar("\x4e\x2d\x65", 3, offset), 0x4E2Du);
  EXPECT_EQ(pUCS2->GetNextChar("\x4e\x2d\x65", 3, offset), 0u) << "half a code at the end";
  // CountChar still counts the trailing half code, giving 2, although GetNextChar returned 0 for
  // it.
  EXPECT_EQ(pUCS2->CountChar("\x4e\x2d\x65", 3), 2);
}

// Loads CMap program text into a new heap map that the caller owns; the tests hand it straight to
// std::unique_ptr.
CPDF_CMap* Embedded(const std::string& text) {
  CPDF_CMap* pCMap = new CPDF_CMap;
  pCMap->LoadEmbedded(reinterpret_cast<FX_LPCBYTE>(text.data()), static_cast<FX_DWORD>(text.size()));
  return pCMap;
}

TEST_F(CMaps, EmbeddedPrograms) {
  // One two-byte code space: two-byte codes; later entries win over earlier ones.
  std::unique_ptr<CPDF_CMap> pTwo(Embedded(
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >> def /WMode 1 def "
      "/Parent usecmap 1 begincodespacerange <0000> <FFFF> endcodespacerange "
      "2 begincidrange <0000> <00FF> 10 <0010> <0020> 500 endcidrange 1 begincidchar <0011> 7 endcidchar"));
  // A single code space from <0000> to <FFFF> gives the two-byte scheme. CIDSystemInfo sets the
  // charset and /WMode 1 makes the map vertical.
  EXPECT_EQ(pTwo->GetCodingScheme(), CPDF_CMap::TwoBytes);
  EXPECT_EQ(pTwo->GetCharset(), CIDSET_JAPAN1);
  EXPECT_TRUE(pTwo->IsVertWriting());
  // A map loaded from an embedded program reports IsLoaded false, unlike a predefined map found by
  // name.
  EXPECT_FALSE(pTwo->IsLoaded());
  // The range <0000>-<00FF> starts at CID 10, so code 0x0001 maps to 10 + 1 = 11.
  EXPECT_EQ(pTwo->CIDFromCharCode(0x0001), 11);
  // The later range <0010>-<0020> 500 overrides the first, so 0x0010 maps to 500 and 0x0012 to
  // 502. The cidchar entry for <0011>, later still, maps it to 7.
  EXPECT_EQ(pTwo->CIDFromCharCode(0x0010), 500);
  EXPECT_EQ(pTwo->CIDFromCharCode(0x0011), 7);
  EXPECT_EQ(pTwo->CIDFromCharCode(0x0012), 502);
  // Code 0x0300 lies in the code space but in no range, so it maps to 0.
  EXPECT_EQ(pTwo->CIDFromCharCode(0x0300), 0);

  // Mixed code spaces: 81 40 is one code, 41 another; ranges above 0xFFFF are kept here only.
  std::unique_ptr<CPDF_CMap> pMixed(Embedded(
      "2 begincodespacerange <00> <80> <8140> <FEFE> endcodespacerange "
      "1 begincidrange <41> <42> 3 endcidrange 1 begincidrange <8140> <8141> 633 endcidrange "
      "1 begincidrange <00010000> <00010010> 900 endcidrange"));
  // Code spaces of one and two bytes, with a four-byte range given as well, are expected to give
  // the MixedFourBytes scheme.
  EXPECT_EQ(pMixed->GetCodingScheme(), CPDF_CMap::MixedFourBytes);
  int offset = 0;
  // 81 40 falls in <8140>-<FEFE> and 41 falls in <00>-<80>. FF falls in neither space, so the
  // third call gives 0.
  EXPECT_EQ(pMixed->GetNextChar("\x81\x40\x41\xff", 4, offset), 0x8140u);
  EXPECT_EQ(pMixed->GetNextChar("\x81\x40\x41\xff", 4, offset), 0x41u);
  EXPECT_EQ(pMixed->GetNextChar("\x81\x40\x41\xff", 4, offset), 0u) << "outside every code space";
  EXPECT_EQ(pMixed->CountChar("\x81\x40\x41", 3), 2);
  // 0x8141 maps to 633 + 1 = 634, and 0x42 maps to 3 + 1 = 4.
  EXPECT_EQ(pMixed->CIDFromCharCode(0x8141), 634);
  EXPECT_EQ(pMixed->CIDFromCharCode(0x42), 4);
  // Codes above 0xFFFF map by offset within their range: 0x10005 maps to 900 + 5, and the range's
  // last code 0x10010 maps to 900 + 16 = 916.
  EXPECT_EQ(pMixed->CIDFromCharCode(0x10005), 905);
  EXPECT_EQ(pMixed->CIDFromCharCode(0x10010), 916) << "the range's last code";
  // One code past the range, and a code with no range at all, both map to 0.
  EXPECT_EQ(pMixed->CIDFromCharCode(0x10011), 0);
  EXPECT_EQ(pMixed->CIDFromCharCode(0x20000), 0);
  char buf[4];
  EXPECT_EQ(pMixed->AppendChar(buf, 0x41), 1);
  EXPECT_EQ(pMixed->AppendChar(buf, 0x8140), 2);

  std::unique_ptr<CPDF_CMap> pOneSpace(Embedded(
      "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 begincidrange <00010000> <00010010> 900 endcidrange"));
  // The same four-byte range under a single two-byte code space is not applied, so the code maps
  // to 0.
  EXPECT_EQ(pOneSpace->CIDFromCharCode(0x10005), 0) << "additions need mixed code spaces";

  std::unique_ptr<CPDF_CMap> pOneByte(Embedded("1 begincodespacerange <00> <FF> endcodespacerange"));
  // One code space from <00> to <FF> gives the one-byte scheme.
  EXPECT_EQ(pOneByte->GetCodingScheme(), CPDF_CMap::OneByte);
}

TEST_F(CMaps, DamagedEmbeddedProgramsStayBounded) {
  // Broken syntax, bounds of more than four bytes, and many full-size overlapping ranges.
  std::string text = "begincodespacerange <0102030405> <FFFFFFFFFF> <00 endcodespacerange begincidrange <";
  // Stray tokens ('>>', ')', a count with no section) sit between the sections, and the loader
  // must step over them.
  text += " 2 begincidchar >> ) begincidrange ";
  // This appends 20,000 ranges, each covering every two-byte code, with range i starting at CID i.
  for (int i = 0; i < 20000; i++)
    text += "<0000> <FFFF> " + std::to_string(i) + " ";
  text += "endcidrange";
  // Writing every range out in full (20,000 x 65,536 codes) would take about 100 times longer.
  tolmark::test::CpuTimer timer;
  // Only the load itself is timed. It must come in under the scaled limit for 0.1 seconds of CPU.
  std::unique_ptr<CPDF_CMap> pCMap(Embedded(text));
  EXPECT_LT(timer.Seconds(), tolmark::test::CpuLimit(0.1));
  // The last range wins: it starts at CID 19999, so code 5 maps to 19999 + 5 = 20004.
  EXPECT_EQ(pCMap->CIDFromCharCode(0x0005), 19999 + 5);
  // Each fragment, including empty input, stops partway through a keyword or section. Loading must
  // return a map that leaves code 1 unmapped.
  for (const char* bad : {"", "begincidrange", "begincodespacerange <", "/WMode", "/Ordering", "usecmap"}) {
    std::unique_ptr<CPDF_CMap> p(Embedded(bad));
    EXPECT_EQ(p->CIDFromCharCode(1), 0) << bad;
  }
}

// Calls Lookup through a const reference, so every check that uses this helper also requires
// Lookup to work on a const map.
CFX_WideString Lookup(const CPDF_ToUnicodeMap& map, FX_DWORD code) {
  return map.Lookup(code);
}

TEST_F(CMaps, ToUnicodeMaps) {
  // The map is wrapped in std::unique_ptr as soon as LoadData returns, so each loaded map is freed
  // at the end of the test.
  auto load = [](const std::string& text) {
    CPDF_ToUnicodeMap* pMap = new CPDF_ToUnicodeMap;
    pMap->LoadData(reinterpret_cast<FX_LPCBYTE>(text.data()), static_cast<FX_DWORD>(text.size()));
    return std::unique_ptr<CPDF_ToUnicodeMap>(pMap);
  };
  // The map has two single entries, including one that maps to two UTF-16 units. It also has five
  // ranges: a plain one, one whose destination is a surrogate pair, one that ends below its start,
  // one with a destination array, and one whose destination is empty.
  auto map = load(
      "2 beginbfchar <0003> <0041> <0004> <00660069> endbfchar "
      "5 beginbfrange <0100> <01FF> <0041> <20> <25> <D800DC00> <0035> <0031> <0061> "
      "<0040> <0042> [<0061> <> <00630063>] <0050> <0052> <> endbfrange");
  EXPECT_EQ(Lookup(*map, 3), u"A");
  EXPECT_EQ(Lookup(*map, 4), u"fi");
  // The range <0100>-<01FF> starts at 0x0041, so 0x0101 maps to 0x41 + 1, which is 'B'.
  EXPECT_EQ(Lookup(*map, 0x0101), u"B") << "the range covers 0x0100..0x01FF";
  // Only the last UTF-16 unit is advanced: code 0x21 is one past the start 0x20, so DC00 becomes
  // DC01, and 0x25 gives DC05.
  EXPECT_EQ(Lookup(*map, 0x21), CFX_WideString(u"\xD800\xDC01"));
  EXPECT_EQ(Lookup(*map, 0x25), CFX_WideString(u"\xD800\xDC05"));
  EXPECT_EQ(Lookup(*map, 0x0035), u"") << "a range whose end lies below its start maps nothing";
  // In the array form each code takes its own element: 0x40 takes "a", 0x41 takes the empty
  // string, and 0x42 takes two units.
  EXPECT_EQ(Lookup(*map, 0x40), u"a");
  EXPECT_EQ(Lookup(*map, 0x41), u"");
  EXPECT_EQ(Lookup(*map, 0x42), u"cc");
  // The range whose destination is empty gives nothing for its first code, 0x50. For 0x51 the test
  // expects the single unit 0x0001, its offset from the range's start.
  EXPECT_EQ(Lookup(*map, 0x50), u"");
  EXPECT_EQ(Lookup(*map, 0x51), CFX_WideString(static_cast<FX_WCHAR>(1)));
  // ReverseLookup finds the code whose mapping is 'B', which is 0x101. It returns 0 for a
  // character that no code maps to.
  EXPECT_EQ(map->ReverseLookup(u'B'), 0x101u);
  EXPECT_EQ(map->ReverseLookup(u'\x4E00'), 0u);

  auto whole = load("1 beginbfrange <0000> <00FF> <0041> endbfrange");
  // A range starting at code 0 still advances by the code's offset: code 1 maps to 0x41 + 1, which
  // is 'B'.
  EXPECT_EQ(Lookup(*whole, 1), u"B");
  auto carry = load("1 beginbfrange <01> <02> <0041FFFF> endbfrange");
  // Code 2 is one past the start, so the last unit FFFF wraps to 0000 and the carry turns 0041
  // into 0042.
  EXPECT_EQ(Lookup(*carry, 2), CFX_WideString(u"\x0042\x0000", 2));
  auto top = load("1 beginbfrange <01> <02> <FFFFFFFF> endbfrange");
  // When every unit wraps, the carry adds a new leading unit: FFFFFFFF plus 1 gives the three
  // units 0001 0000 0000.
  EXPECT_EQ(Lookup(*top, 2), CFX_WideString(u"\x0001\x0000\x0000", 3));

  auto japan = load("/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS2) >> /Adobe-Japan1-UCS2 "
                    "1 beginbfchar <0022> <0058> endbfchar");
  // Codes that the bfchar lists use its value. Any other code, such as 0x21, is expected to read
  // through the Japan1 CID-to-Unicode table as a CID.
  EXPECT_EQ(Lookup(*japan, 0x22), u"X");
  EXPECT_EQ(Lookup(*japan, 0x21), CFX_WideString(static_cast<FX_WCHAR>(
                                       Manager().GetCID2UnicodeMap(CIDSET_JAPAN1)->UnicodeFromCID(0x21))));

  // Damaged input: no crash, bounded work.
  std::string big = "beginbfrange ";
  // 5,000 ranges of 256 codes, each below the one before: more entries than a map keeps, and
  // every insertion in front of the others.
  for (int i = 0; i < 5000; i++)
    big += "<" + std::to_string(10000000 - i * 256) + "00> <FF> <0041> ";
  // Under a tenth of the limit here; inserting even the first 60,000 entries one by one in
  // front of the others takes ten times the limit.
  tolmark::test::CpuTimer timer;
  // The unfinished "beginbfchar <41" at the end also requires the loader to stop cleanly at end of
  // input after the long range section.
  auto many = load(big + "beginbfchar <41");
  EXPECT_LT(timer.Seconds(), tolmark::test::CpuLimit(1.0));
  // Each of these inputs is cut off or has a malformed range. Each must load without a crash and
  // leave code 0 unmapped.
  for (const char* bad : {"beginbfchar", "beginbfrange <00>", "beginbfrange <00> <01> [", "beginbfrange <FFFFFF00> <FF> <41>"}) {
    auto p = load(bad);
    EXPECT_EQ(Lookup(*p, 0), u"") << bad;
  }
}

}  // namespace
