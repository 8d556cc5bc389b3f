// The encoder profiles handed to the image-processing module: XML documents held as constant
// UTF-16 text, indexed by kind (group), level (0 to 5) and resolution.
//
// A photo profile codes the page as one wavelet picture ("iw44"), a bitonal one as symbols
// ("jb2"), a scan profile splits it into a bitonal foreground and a picture background with a
// segmenter. The optimiser uses level 3 of the bitonal and scan groups; the rest is kept for the
// module's other users.
#pragma once

class ImprocProfileTable {
 public:
  enum Group { kPhoto = 0, kBitonal = 1, kScan = 2 };
  static const int kGroupCount = 3;
  static const int kLevelCount = 6;
  static const int kResolutionCount = 7;
  // The resolutions of the seven documents of a level, in dots per inch.
  static const int kResolutions[kResolutionCount];

  struct LevelRecord {
    int m_Level;
    // Zero-terminated UTF-16 XML for 100, 150, 200, 300, 400, 500 and 600 dpi.
    const char16_t* m_Documents[kResolutionCount];
  };
  struct GroupRecord {
    int m_Group;
    LevelRecord m_Levels[kLevelCount];
  };
  static const GroupRecord kGroups[kGroupCount];

  // The document for exactly 100, 150, 200, 400, 500 or 600 dpi; the 300-dpi one for any other.
  static const char16_t* GetProfileForDpi(const LevelRecord& level, int dpi);
};
