// Lengths of the page-design dialogs: the three units of the "Units:" lists (named by their text
// ids) and the six position units of the watermark's position panel.
#pragma once

// Unit ids of the length lists: their text ids.
enum : int { kUnitInches = 34064, kUnitCentimeters = 34062, kUnitMillimeters = 34063 };

// Whether the id is one of the three units of the length lists.
inline bool IsPageDesignUnit(int unit) {
  return unit == kUnitInches || unit == kUnitCentimeters || unit == kUnitMillimeters;
}

// The value, given in the source unit, in the target unit (target first). Only inches,
// centimetres and millimetres convert; any other pair gives the value unchanged.
float ConvertPageDesignUnit(float value, int targetUnit, int sourceUnit);

// Position units in list order: 0 inches, 1 percent, 2 centimetres, 3 millimetres, 4 picas,
// 5 points. factor is the page's user unit (1 for points). Percent shows 100 times the stored
// fraction.
float PointsToPositionUnit(float value, float factor, int unit);
float PositionUnitToPoints(float value, float factor, int unit);
