// Where a stamp goes on a page: the page as it shows (its visible box turned by its rotation) and
// the matrix that puts a stamp's form there.
#pragma once

#include "fxcrt/fx_coordinates.h"

namespace qndcore::design {

// A page as it shows: width and height of its visible area after its own rotation, and the map
// from page space to that picture (origin lower left, y upwards).
struct ShownPage {
  float width = 0;
  float height = 0;
  CFX_Matrix pageToShown;
  CFX_Matrix shownToPage;
};

// box: the visible area (crop box within media box) in page space; rotation in quarter turns
// clockwise.
ShownPage MakeShownPage(const CFX_FloatRect& box, int rotation);

struct Placement {
  float scale = 1;     // > 0 absolute, < 0 relative to the page
  float rotation = 0;  // degrees, counterclockwise
  int unit = 5;        // 1 percent: values are fractions of the page
  int hAlign = 1, vAlign = 1;
  float hValue = 0, vValue = 0;
};

// The matrix from the space of a form of width formW and height formH (its box at the origin) to
// the shown page; the factor the form is scaled by goes to *factor when given.
CFX_Matrix PlaceForm(const Placement& p, float formW, float formH, const ShownPage& page, float* factor = nullptr);

}  // namespace qndcore::design
