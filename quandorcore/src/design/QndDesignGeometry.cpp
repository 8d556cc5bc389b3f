/*
 * Builds the shown page from a visible box and a rotation, then the matrix that scales, turns and
 * places a form on it by alignment and offset.
 */
#include "design/QndDesignGeometry.h"

#include <algorithm>
#include <cmath>

namespace qndcore::design {

ShownPage MakeShownPage(const CFX_FloatRect& box, int rotation) {
  ShownPage page;
  const CFX_FloatRect& b = box;
  // The rotation is brought into 0 to 3 first, so -1 acts as 3. With rotation 1, a box 0 0 612 792
  // shows 792 wide and 612 high, with page point (0, 0) at the shown top left (0, 612).
  switch (((rotation % 4) + 4) % 4) {
    case 1: page.pageToShown.Set(0, -1, 1, 0, -b.bottom, b.right); break;
    case 2: page.pageToShown.Set(-1, 0, 0, -1, b.right, b.top); break;
    case 3: page.pageToShown.Set(0, 1, -1, 0, b.top, -b.left); break;
    default: page.pageToShown.Set(1, 0, 0, 1, -b.left, -b.bottom); break;
  }
  bool turned = rotation % 2 != 0;
  page.width = turned ? b.top - b.bottom : b.right - b.left;
  page.height = turned ? b.right - b.left : b.top - b.bottom;
  page.shownToPage.SetReverse(page.pageToShown);
  return page;
}

CFX_Matrix PlaceForm(const Placement& p, float formW, float formH, const ShownPage& page, float* factor) {
  // Sizes are kept at least 0.001, so the fit below never divides by zero.
  float w = std::max(formW, 1e-3f), h = std::max(formH, 1e-3f);
  float s = p.scale;
  // Scale -0.5 with a form 200 by 100 on a page 600 by 800 gives 0.5 times min(3, 8), so 1.5; zero
  // or NaN becomes 1.
  if (s < 0) s = -s * std::min(page.width / w, page.height / h);
  if (!(s > 0)) s = 1;
  if (factor) *factor = s;
  double radians = p.rotation * 3.14159265358979323846 / 180.0;
  float c = static_cast<float>(std::cos(radians)), sn = static_cast<float>(std::sin(radians));
  // The turned box's size.
  float bw = s * (w * std::fabs(c) + h * std::fabs(sn));
  float bh = s * (w * std::fabs(sn) + h * std::fabs(c));
  bool percent = p.unit == 1;
  float dx = percent ? p.hValue * page.width : p.hValue;
  float dy = percent ? p.vValue * page.height : p.vValue;
  // Align 0 is left or top, 2 is right or bottom, and any other value is the centre, where the
  // offset moves the centre.
  float cx = p.hAlign == 0 ? dx + bw / 2 : p.hAlign == 2 ? page.width - dx - bw / 2 : page.width / 2 + dx;
  float cy = p.vAlign == 0 ? page.height - dy - bh / 2 : p.vAlign == 2 ? dy + bh / 2 : page.height / 2 + dy;
  // Centre at the origin, scale, turn, then to the centre's place.
  CFX_Matrix m(1, 0, 0, 1, -w / 2, -h / 2);
  m.Concat(CFX_Matrix(s, 0, 0, s, 0, 0));
  m.Concat(CFX_Matrix(c, sn, -sn, c, 0, 0));
  m.Concat(CFX_Matrix(1, 0, 0, 1, cx, cy));
  return m;
}

}  // namespace qndcore::design
