/*
 * Converts lengths between the three length-list units, and between points and the position-panel
 * units. ConvertPageDesignUnit uses direct ratios between inches, centimetres and millimetres.
 * PointsToPositionUnit and PositionUnitToPoints undo each other unit by unit. They divide or
 * multiply by the user-unit factor for inches, centimetres and millimetres, but not for percent,
 * picas or points.
 */
#include "pages/PageDesignUnits.h"

namespace {

// 72 / 2.54, as a single-precision float.
const float kPointsPerCm = 28.346457f;

}  // namespace

// Example: 5 centimetres to inches gives 5 / 2.54, about 1.9685. An unknown id on either side
// returns the value unchanged.
float ConvertPageDesignUnit(float value, int targetUnit, int sourceUnit) {
  if (targetUnit == sourceUnit) return value;
  switch (targetUnit) {
    case kUnitInches:
      if (sourceUnit == kUnitCentimeters) return value / 2.54f;
      if (sourceUnit == kUnitMillimeters) return value / 25.4f;
      break;
    case kUnitCentimeters:
      if (sourceUnit == kUnitInches) return value * 2.54f;
      if (sourceUnit == kUnitMillimeters) return value / 10.0f;
      break;
    case kUnitMillimeters:
      if (sourceUnit == kUnitInches) return value * 25.4f;
      if (sourceUnit == kUnitCentimeters) return value * 10.0f;
      break;
    default:
      break;
  }
  return value;
}

float PointsToPositionUnit(float value, float factor, int unit) {
  switch (unit) {
    // Example with factor 1: 144 points give 2 inches, 28.346457 points give 1 centimetre (case 2)
    // or 10 millimetres (case 3), and 24 points give 2 picas.
    case 0: return value * factor / 72.0f;
    case 1: return value * 100.0f;
    case 2: return value * factor / kPointsPerCm;
    case 3: return value * factor * 10.0f / kPointsPerCm;
    case 4: return value / 12.0f;
    default: return value;
  }
}

float PositionUnitToPoints(float value, float factor, int unit) {
  switch (unit) {
    case 0: return value * 72.0f / factor;
    case 1: return value / 100.0f;
    case 2: return kPointsPerCm * value / factor;
    case 3: return kPointsPerCm * value / (factor * 10.0f);
    case 4: return value * 12.0f;
    default: return value;
  }
}
