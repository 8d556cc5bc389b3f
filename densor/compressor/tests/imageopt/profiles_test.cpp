// The encoder profiles: names, comments, lengths and the values that vary by level and
// resolution, and the lookup by dpi. (Well-formedness is checked with xmllint in the native
// build.)
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "pde_profiles.h"

namespace {

// Keeps only the low byte of each unit, so the result is exact only for ASCII text.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; *text; ++text)
    out.push_back(static_cast<char>(*text));
  return out;
}

// The value of the n-th attr="..." (from 0).
std::string Attr(const std::string& xml, const std::string& attr, int n = 0) {
  size_t at = 0;
  for (int i = 0; i <= n; ++i) {
    at = xml.find(" " + attr + "=\"", at);
    if (at == std::string::npos)
      at = xml.find("\t" + attr + "=\"", at);
    if (at == std::string::npos)
      return "?";
    // Skips the leading space, the name, '=' and the opening quote (attr.size() + 3), so the value
    // starts here and the next search resumes after this match.
    at += attr.size() + 3;
  }
  return xml.substr(at, xml.find('"', at) - at);
}

}  // namespace

TEST(Profiles, EveryDocumentCarriesItsNameAndValues) {
  const char* kinds[] = {"photo", "bitonal", "scan"};
  // Level-indexed tables have six entries and resolution-indexed ones seven; 3 groups × 6 levels ×
  // 7 resolutions gives the 126 documents counted at the end.
  const int quality[] = {62, 67, 70, 72, 75, 83};
  const int matchLow[] = {8, 7, 5, 3, 1, 0}, centerLow[] = {2, 2, 2, 2, 1, 1};
  const int matchHigh[] = {18, 16, 12, 8, 4, 0}, centerHigh[] = {4, 4, 4, 4, 2, 2};
  const int fg[] = {3, 6, 8, 12, 12, 12, 12}, bg[] = {1, 1, 2, 3, 4, 5, 6}, up[] = {3, 2, 2, 1, 1, 1, 1};
  std::set<const char16_t*> seen;
  for (int g = 0; g < ImprocProfileTable::kGroupCount; ++g) {
    const ImprocProfileTable::GroupRecord& group = ImprocProfileTable::kGroups[g];
    EXPECT_EQ(group.m_Group, g);
    for (int l = 0; l < ImprocProfileTable::kLevelCount; ++l) {
      EXPECT_EQ(group.m_Levels[l].m_Level, l);
      for (int r = 0; r < ImprocProfileTable::kResolutionCount; ++r) {
        const int dpi = ImprocProfileTable::kResolutions[r];
        const std::string name = kinds[g] + std::to_string(dpi);
        SCOPED_TRACE(name + " level " + std::to_string(l));
        const char16_t* doc = group.m_Levels[l].m_Documents[r];
        // Each slot must hold a pointer not seen before, so no two levels or resolutions share one
        // document.
        EXPECT_TRUE(seen.insert(doc).second);
        const std::string xml = Narrow(doc);
        EXPECT_GE(xml.size(), 575u);
        EXPECT_LE(xml.size(), 992u);
        EXPECT_EQ(xml.find("<?xml"), 0u);
        EXPECT_NE(xml.find("<!-- " + name + " -->"), std::string::npos);
        EXPECT_EQ(Attr(xml, "name"), name);
        EXPECT_EQ(Attr(xml, "version", 2), "28543");
        EXPECT_NE(xml.find("(" + std::to_string(dpi) + "-dpi).\""), std::string::npos);
        if (g != ImprocProfileTable::kBitonal) {
          EXPECT_EQ(Attr(xml, "quality"), std::to_string(quality[l]));
        }
        if (g != ImprocProfileTable::kPhoto) {
          // Resolutions of 200 dpi and above take the high thresholds: level 0 at 300 dpi expects
          // match 18 and center 4, and at 150 dpi 8 and 2.
          const bool high = dpi >= 200;
          // The one exception: scan level 2 at 600 dpi expects a match threshold of 16 rather than
          // the high row's 12.
          const bool scan600l2 = g == ImprocProfileTable::kScan && l == 2 && dpi == 600;
          EXPECT_EQ(Attr(xml, "match-threshold"), std::to_string(scan600l2 ? 16 : high ? matchHigh[l] : matchLow[l]));
          EXPECT_EQ(Attr(xml, "center-diff-threshold"), std::to_string(high ? centerHigh[l] : centerLow[l]));
        }
        if (g == ImprocProfileTable::kScan) {
          EXPECT_EQ(Attr(xml, "flex-encode"), "yes");
          // Scan documents hold foreground then background subsample by resolution index, so 150
          // dpi (index 1) expects 6 and 1, and their second quality attribute repeats the level's
          // quality.
          EXPECT_EQ(Attr(xml, "subsample", 0), std::to_string(fg[r]));
          EXPECT_EQ(Attr(xml, "subsample", 1), std::to_string(bg[r]));
          EXPECT_EQ(Attr(xml, "upsample"), std::to_string(up[r]));
          EXPECT_EQ(Attr(xml, "quality", 1), std::to_string(quality[l]));
        } else {
          EXPECT_EQ(Attr(xml, "encode-mode"), g == ImprocProfileTable::kPhoto ? "picture" : "bitonal");
        }
        if (g == ImprocProfileTable::kPhoto) {
          EXPECT_EQ(Attr(xml, "subsample"), "1");
        }
      }
    }
  }
  EXPECT_EQ(seen.size(), 126u);
}

TEST(Profiles, LookupByDpi) {
  // The expected index is the position of the dpi in the resolution table; dpis not in it (250, 0,
  // 601) fall back to index 3, the 300-dpi document.
  const ImprocProfileTable::LevelRecord& level = ImprocProfileTable::kGroups[ImprocProfileTable::kScan].m_Levels[3];
  const struct {
    int dpi, index;
  } cases[] = {{100, 0}, {150, 1}, {200, 2}, {300, 3}, {400, 4}, {500, 5}, {600, 6}, {250, 3}, {0, 3}, {601, 3}};
  for (const auto& c : cases)
    EXPECT_EQ(ImprocProfileTable::GetProfileForDpi(level, c.dpi), level.m_Documents[c.index]) << c.dpi;
}
