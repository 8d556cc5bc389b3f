/*
 * Builds at compile time the constant UTF-16 XML profile documents that ImprocProfileTable
 * exposes: seven per level, six levels per group, three groups. The macros nest. A level macro
 * expands seven document macros, and each of those wraps element macros inside PX_DOC, so every
 * document is one string literal. Callers take a LevelRecord from kGroups and then a document
 * through GetProfileForDpi.
 */
#include "pde_profiles.h"

// The documents are put together at compile time from the pieces below. Elements and attributes
// are separated by runs of tabs and blanks: wide runs in the one-element documents, narrow ones
// in the four-element scan documents.
#define PX_NAMESPACE u"urn:densor:improc:profiles"
#define PX_AW u" \t\t\t\t\t\t "
#define PX_EW u"\t\t\t\t\t\t\t\t\t\t\t\t"
#define PX_AN u" \t "
#define PX_EN u"\t\t\t\t"
// PX_S yields a narrow literal, and beside u"" literals concatenation makes the whole text UTF-16,
// so u"photo" PX_S(150) gives "photo150". Only plain tokens work here: PX_S(100+50) would give
// "100+50".
#define PX_S(x) #x

// A goes between attributes and E between elements. The profile name is kind followed by dpi. The
// description closes the parenthesis opened in desc: u"For photo conversion (" with dpi 150 gives
// "For photo conversion (150-dpi).". children sits right before the closing profile tag, and each
// child brings its own leading E.
#define PX_DOC(A, E, kind, dpi, desc, mode, children)                                                           \
  u"<?xml" A u"version=\"1.0\"" A u"encoding=\"UTF-8\"" A u"standalone=\"yes\"?>" E u"<repository" A            \
  u"xmlns=\"" PX_NAMESPACE u"\"" A u"version=\"1.0\">" E u"<!-- " kind PX_S(dpi) u" -->" E u"<profile" A          \
  u"name=\"" kind PX_S(dpi) u"\"" A u"version=\"28543\"" A u"description=\"" desc PX_S(dpi) u"-dpi).\"" A        \
  u"dict-freq=\"20\"" A mode A u"gamma=\"2.5\"" A u"read-only=\"yes\">" children E u"</profile>" E               \
  u"</repository>"

// Only m and c change between documents; the refine threshold and palette count are the same in
// all.
#define PX_JB2(A, E, m, c)                                                                                      \
  E u"<jb2" A u"match-threshold=\"" PX_S(m) u"\"" A u"refine-threshold=\"32\"" A u"center-diff-threshold=\""     \
  PX_S(c) u"\"" A u"max-palettes=\"256\"" A u"sort-shapes=\"yes\"/>"

#define PX_IW44(A, E, id, intent, sub, q)                                                                      \
  E u"<iw44" A u"id=\"" id u"\"" A u"intent=\"" intent u"\"" A u"cbcr-mode=\"normal\"" A u"cbcr-delay=\"auto\"" \
  A u"subsample=\"" PX_S(sub) u"\"" A u"quality=\"" PX_S(q) u"\"/>"

#define PX_SEG(A, E, up)                                                                                        \
  E u"<segmenter" A u"block-size=\"16\"" A u"max-size-of-noise-obj=\"4\"" A u"noise-hue-threshold=\"8\"" A      \
  u"upsample=\"" PX_S(up) u"\"" A u"blur-radius=\"1\"" A u"detect-edge=\"no\"" A u"thicken-shapes=\"no\"" A      \
  u"use-fg-if-empty=\"no\"/>"

#define PX_PHOTO(dpi, q)                                                                                        \
  PX_DOC(PX_AW, PX_EW, u"photo", dpi, u"For photo conversion (", u"encode-mode=\"picture\"",                    \
         PX_IW44(PX_AW, PX_EW, u"background", u"BG44", 1, q))
#define PX_BITONAL(dpi, m, c)                                                                                   \
  PX_DOC(PX_AW, PX_EW, u"bitonal", dpi, u"For bitonal conversion (", u"encode-mode=\"bitonal\"",                \
         PX_JB2(PX_AW, PX_EW, m, c))
// Elements come in a fixed order: jb2, foreground iw44, background iw44, segmenter. Both pictures
// share quality q.
#define PX_SCAN(dpi, m, c, fg, bg, up, q)                                                                       \
  PX_DOC(PX_AN, PX_EN, u"scan", dpi, u"For scan image conversion (", u"flex-encode=\"yes\"",                    \
         PX_JB2(PX_AN, PX_EN, m, c) PX_IW44(PX_AN, PX_EN, u"foreground", u"FG44", fg, q)                        \
             PX_IW44(PX_AN, PX_EN, u"background", u"BG44", bg, q) PX_SEG(PX_AN, PX_EN, up))

// Picture quality q; symbol matching m / c below 200 dpi, mh / ch from 200 dpi (m6 / c6 at 600).
#define PX_PHOTO_LEVEL(L, q)                                                                                    \
  {                                                                                                             \
    L, {                                                                                                        \
      PX_PHOTO(100, q), PX_PHOTO(150, q), PX_PHOTO(200, q), PX_PHOTO(300, q), PX_PHOTO(400, q),                 \
          PX_PHOTO(500, q), PX_PHOTO(600, q)                                                                    \
    }                                                                                                           \
  }
// Level 0 therefore matches at 8 / 2 at 100 dpi and at 18 / 4 at 200 dpi.
#define PX_BITONAL_LEVEL(L, m, c, mh, ch)                                                                       \
  {                                                                                                             \
    L, {                                                                                                        \
      PX_BITONAL(100, m, c), PX_BITONAL(150, m, c), PX_BITONAL(200, mh, ch), PX_BITONAL(300, mh, ch),           \
          PX_BITONAL(400, mh, ch), PX_BITONAL(500, mh, ch), PX_BITONAL(600, mh, ch)                             \
    }                                                                                                           \
  }
// Across the resolutions the foreground subsample runs 3, 6, 8 and then 12, the background one
// runs 1, 1, 2, 3, 4, 5, 6, and upsample runs 3, 2, 2 and then 1. Only 600 dpi uses m6 / c6, so
// level 2 matches there at 16 / 4 instead of 12 / 4.
#define PX_SCAN_LEVEL(L, q, m, c, mh, ch, m6, c6)                                                               \
  {                                                                                                             \
    L, {                                                                                                        \
      PX_SCAN(100, m, c, 3, 1, 3, q), PX_SCAN(150, m, c, 6, 1, 2, q), PX_SCAN(200, mh, ch, 8, 2, 2, q),         \
          PX_SCAN(300, mh, ch, 12, 3, 1, q), PX_SCAN(400, mh, ch, 12, 4, 1, q),                                 \
          PX_SCAN(500, mh, ch, 12, 5, 1, q), PX_SCAN(600, m6, c6, 12, 6, 1, q)                                  \
    }                                                                                                           \
  }

// This order matches m_Documents and the positions the level macros fill; GetProfileForDpi
// hard-codes it rather than searching this array.
const int ImprocProfileTable::kResolutions[kResolutionCount] = {100, 150, 200, 300, 400, 500, 600};

// Positions match the enum and the level numbers: kGroups[kBitonal].m_Levels[3] holds m_Group 1
// and m_Level 3, so lookups can index directly.
const ImprocProfileTable::GroupRecord ImprocProfileTable::kGroups[kGroupCount] = {
    {kPhoto,
     {PX_PHOTO_LEVEL(0, 62), PX_PHOTO_LEVEL(1, 67), PX_PHOTO_LEVEL(2, 70), PX_PHOTO_LEVEL(3, 72),
      PX_PHOTO_LEVEL(4, 75), PX_PHOTO_LEVEL(5, 83)}},
    {kBitonal,
     {PX_BITONAL_LEVEL(0, 8, 2, 18, 4), PX_BITONAL_LEVEL(1, 7, 2, 16, 4), PX_BITONAL_LEVEL(2, 5, 2, 12, 4),
      PX_BITONAL_LEVEL(3, 3, 2, 8, 4), PX_BITONAL_LEVEL(4, 1, 1, 4, 2), PX_BITONAL_LEVEL(5, 0, 1, 0, 2)}},
    {kScan,
     {PX_SCAN_LEVEL(0, 62, 8, 2, 18, 4, 18, 4), PX_SCAN_LEVEL(1, 67, 7, 2, 16, 4, 16, 4),
      PX_SCAN_LEVEL(2, 70, 5, 2, 12, 4, 16, 4), PX_SCAN_LEVEL(3, 72, 3, 2, 8, 4, 8, 4),
      PX_SCAN_LEVEL(4, 75, 1, 1, 4, 2, 4, 2), PX_SCAN_LEVEL(5, 83, 0, 1, 0, 2, 0, 2)}},
};

// There is no nearest match: 250 dpi or 0 dpi gets the 300-dpi document at position 3, not the
// 200-dpi one.
const char16_t* ImprocProfileTable::GetProfileForDpi(const LevelRecord& level, int dpi) {
  switch (dpi) {
    case 100:
      return level.m_Documents[0];
    case 150:
      return level.m_Documents[1];
    case 200:
      return level.m_Documents[2];
    case 400:
      return level.m_Documents[4];
    case 500:
      return level.m_Documents[5];
    case 600:
      return level.m_Documents[6];
    default:
      return level.m_Documents[3];
  }
}
