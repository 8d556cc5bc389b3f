// Every option of one print session, the printer metrics the layout measures with, and the list of
// page placements the layout arranges on sheets. The session embeds one record; the print job, the
// direct print and the Print dialog read and write its fields directly. Nothing of it is kept
// between sessions: each session starts from the defaults below. The few operations here keep
// related fields consistent (layout type, rotation steps, pages per sheet, sheet count) and own the
// placement list.
//
// Lengths: page sizes in points, printer lengths in printer pixels, option lengths in inches.
// Layout type codes (LayoutType, PageScaleType): 0 actual size, 1 fit, 2 shrink oversized pages,
// 3 multiple pages per sheet, 4 custom scale, 5 poster, 6 booklet.
#pragma once
#include <windows.h>

#include <vector>

#include "classlib/CString.h"

// One page slot on the sheets.
struct PagePlacement {
  explicit PagePlacement(int page = -1) : PageIndex(page) {}

  int PageIndex;         // document page; -1 is a blank slot
  int Sheet = 0;         // sheet the slot belongs to
  int Selected = 0;      // slot belongs to the previewed sheet
  int Included = 0;      // slot is printed
  float Height = 0;      // page size in points after rotation
  float Width = 0;
  double PreviewScale = 1.0;
  double PreviewViewScale = 0;
  double Scale = 1.0;    // scale of the page on the sheet
  int Rotation = 0;      // quarter turns 0-3
  int TilesAcross = 0;   // poster tiles of this page
  int TilesDown = 0;
  int FirstTile = 0;     // number of this page's first tile sheet
  int Tiled = 1;         // 0: a poster page that fits on one sheet, printed untiled
};

class CPrintSettings {
 public:
  CPrintSettings() = default;
  ~CPrintSettings();
  CPrintSettings(const CPrintSettings&) = delete;
  CPrintSettings& operator=(const CPrintSettings&) = delete;

  int CopiesGiven = 0;
  int CollateGiven = 0;
  int Copies = 1;
  int Collate = 0;
  std::vector<PagePlacement*> Placements;  // in sheet order; owned
  int Monochrome = 0;
  int ReversePages = 0;
  int AutoCenter = 1;
  int AutoRotate = 1;
  int PrintBorder = 0;
  int Gray = 0;
  int PaperSizeByPage = 0;
  int PrintToFile = 0;
  int SpareFlag = 0;
  int FromFile = 0;
  int CutMarks = 0;
  int Labels = 0;
  int PrintAsImage = 0;
  int Duplex = 1;
  int RotateCommand = 0;  // 0 reset, 1 a quarter turn forward, 2 a quarter turn back
  int Rotation = 0;       // extra rotation of every page, quarter turns 0-3
  int MultiPage = 0;
  int OddEven = 0;        // 0 all pages, 1 odd pages only, 2 even pages only
  int PageScaleType = 1;
  int LastLayoutType = 1;
  int PageOrder = 0;      // 0 Horizontal, 1 Horizontal Reversed, 2 Vertical, 3 Vertical Reversed
  int Orientation = 1;    // 1 portrait, 2 landscape
  int PrintWhat = 1;      // 0 Document, 1 and Markups, 2 and Stamps, 3 Form field only
  int PageRange = 0;      // 0 all, 1 current view, 2 current page, 3 range text, 4 all
  int BookletSubset = 0;  // 0 both sides, 1 front side only, 2 back side only
  int Binding = 1;        // 1 left, 0 right
  int PaperSize = 9;      // printer paper code (A4)
  int SheetCount = 0;
  int PreviewSheet = 0;
  int PageCount = 0;
  int PreviewFirst = 0;
  int HorzFacingCount = 2;
  int VertFacingCount = 2;
  int PagesPerSheetMode = 5;  // 0: 2 pages, 1: 4, 2: 6, 3: 9, 4: 16, 5: custom
  int TilesAcross = 1;
  int TilesDown = 1;
  int OffsetX = 0;
  int OffsetY = 0;
  int ShowProgress = 1;
  int TwoUpFlip = 0;
  int DpiX = 0;
  int DpiY = 0;
  int PreviewDpiX = 0;
  int PreviewDpiY = 0;
  int PaperHeight = 0;
  int PaperWidth = 0;
  float SheetGap = 0.2f;   // in
  float MarginX = 0.02f;   // in
  float MarginY = 0.02f;
  double Overlap = 0.005;  // in
  double PreviewZoom = 1.0;
  double CustomScale = 1.0;
  int PrintWhatEnabled = 1;
  int LayoutType = 1;
  int SizeOption = 1;  // 0 actual size, 1 fit, 2 shrink oversized, 4 custom scale
  int PrintMode = -1;  // 1 Size, 2 Poster, 3 Multiple, 4 Booklet; -1 before the dialog chose one
  int ShownSheet = -1;
  HFONT LabelFont = nullptr;
  // The poster preview.
  int TileGridAcross = 0;
  int TileGridDown = 0;
  int TileOnlyLarge = 0;
  int HoverTileX = -1;
  int HoverTileY = -1;
  int SelectedTileX = -1;
  int SelectedTileY = -1;

  // Type 3 also sets PageScaleType 1 and MultiPage 1; any other type sets PageScaleType = type.
  void SetLayoutType(int type);
  // Command 0 gives 0, 1 a quarter turn forward, 2 a quarter turn back; any other command, and
  // rotations of 4 and above under commands 1 and 2, leave the rotation as it is.
  static int StepRotation(int rotation, int command);
  // which 0: pages across, 1: pages down, 2: pages per sheet; 1 without MultiPage.
  int GetFacingCount(int which) const;
  void GetGridForMode(int enabled, int mode, int* across, int* down) const;
  void UpdateSheetCount(int pages);
  // PaperSizeByPage for actual size, fit and shrink; 0 for every other layout.
  int GetPaperSizeByPage() const;

  int GetPlacementCount() const { return static_cast<int>(Placements.size()); }
  PagePlacement* GetPlacement(int i) const {
    return i >= 0 && i < GetPlacementCount() ? Placements[static_cast<size_t>(i)] : nullptr;
  }
  PagePlacement* AppendPlacement(int pageIndex);
  PagePlacement* InsertBlankPlacement(int position);
  // Deletes the placement at i.
  void RemovePlacement(int i);
  void ClearPlacements();
};

// 2.500000 gives "2.5", 3.000000 gives "3".
CString FormatNumber(double value);
// One decimal, rounded half up on the second: 8.26 gives "8.3", 8 gives "8.0".
CString FormatOneDecimal(double value);
