/*
 * Keeps related print options consistent, owns the page-placement list and formats numbers for
 * display. The layout, rotation, grid and sheet-count helpers all read or write fields of the one
 * settings record. Placements are heap objects held by pointer in sheet order, and each removal
 * path deletes what it drops. The two formatters turn doubles into short text with trailing zeros
 * stripped.
 */
#include "print/PrintSettings.h"

#include <cmath>
#include <cstdio>

CPrintSettings::~CPrintSettings() { ClearPlacements(); }

void CPrintSettings::SetLayoutType(int type) {
  LayoutType = type;
  if (type == 3) {
    PageScaleType = 1;
    MultiPage = 1;
  } else {
    PageScaleType = type;
  }
}

int CPrintSettings::StepRotation(int rotation, int command) {
  switch (command) {
    case 0:
      return 0;
    case 1:
      // Wraps within 0 to 3: rotation 3 with command 1 gives 0, and rotation 0 with command 2
      // gives 3, since adding 3 modulo 4 is one quarter turn back.
      return rotation >= 4 ? rotation : (rotation + 1) % 4;
    case 2:
      return rotation >= 4 ? rotation : (rotation + 3) % 4;
    default:
      return rotation;
  }
}

int CPrintSettings::GetFacingCount(int which) const {
  if (MultiPage == 0) return 1;
  // Any MultiPage other than 0 or 1 yields 0 pages per sheet, which UpdateSheetCount turns into 0
  // sheets.
  if (MultiPage != 1) return 0;
  switch (which) {
    case 0:
      return HorzFacingCount;
    case 1:
      return VertFacingCount;
    case 2:
      return HorzFacingCount * VertFacingCount;
    default:
      return 0;
  }
}

void CPrintSettings::GetGridForMode(int enabled, int mode, int* across, int* down) const {
  if (!enabled) {
    *across = *down = 1;
    return;
  }
  switch (mode) {
    // TwoUpFlip 1 stacks the two pages as 1 across by 2 down; otherwise they sit 2 across by 1
    // down.
    case 0:
      *across = TwoUpFlip == 1 ? 1 : 2;
      *down = TwoUpFlip == 1 ? 2 : 1;
      break;
    case 1:
      *across = *down = 2;
      break;
    case 2:
      *across = Orientation == 1 ? 2 : 3;
      *down = Orientation == 1 ? 3 : 2;
      break;
    case 3:
      *across = *down = 3;
      break;
    case 4:
      *across = *down = 4;
      break;
    case 5:
      *across = HorzFacingCount;
      *down = VertFacingCount;
      break;
    // An unknown mode leaves both outputs as the caller set them.
    default:
      break;
  }
}

void CPrintSettings::UpdateSheetCount(int pages) {
  int per = GetFacingCount(2);
  // Rounds up: 7 pages at 2 by 2 per sheet gives (7 + 3) / 4 = 2 sheets.
  SheetCount = per > 0 ? (pages + per - 1) / per : 0;
}

int CPrintSettings::GetPaperSizeByPage() const {
  return LayoutType == 0 || LayoutType == 1 || LayoutType == 2 ? PaperSizeByPage : 0;
}

PagePlacement* CPrintSettings::AppendPlacement(int pageIndex) {
  Placements.push_back(new PagePlacement(pageIndex));
  return Placements.back();
}

PagePlacement* CPrintSettings::InsertBlankPlacement(int position) {
  if (position < 0) position = 0;
  // Out-of-range positions are clamped, so position 10 with 3 placements appends the blank at
  // index 3.
  if (position > GetPlacementCount()) position = GetPlacementCount();
  PagePlacement* blank = new PagePlacement(-1);
  Placements.insert(Placements.begin() + position, blank);
  return blank;
}

void CPrintSettings::RemovePlacement(int i) {
  // An out-of-range index is ignored.
  if (i < 0 || i >= GetPlacementCount()) return;
  delete Placements[static_cast<size_t>(i)];
  Placements.erase(Placements.begin() + i);
}

void CPrintSettings::ClearPlacements() {
  for (PagePlacement* p : Placements) delete p;
  Placements.clear();
}

CString FormatNumber(double value) {
  CString text;
  text.Format(L"%lf", value);
  int n = text.GetLength();
  // The dot check keeps the zeros of text without a decimal point; 0.125 formats as "0.125000" and
  // comes back as "0.125".
  if (text.Find(L'.') >= 0) {
    while (n > 0 && text[n - 1] == L'0') --n;
    if (n > 0 && text[n - 1] == L'.') --n;
  }
  text.Truncate(n);
  return text;
}

CString FormatOneDecimal(double value) {
  long long a = static_cast<long long>(value * 100);
  long long b = static_cast<long long>(value * 10);
  // The hundredths digit decides: 8.26 gives a = 826 and b = 82, and 6 > 4 makes b 83, so "8.3".
  if (a % 10 > 4) ++b;
  CString text = FormatNumber(static_cast<double>(b) / 10);
  if (text.Find(L'.') < 0) text += L".0";
  return text;
}
