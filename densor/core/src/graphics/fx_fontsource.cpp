// What both system font sources share.
#include "graphics/fx_fontsource.h"

namespace {

// Maps each of the twelve standard Courier, Helvetica and Times names to an installed family with
// bold and italic flags. The lookup compares exactly, so case and spelling must match.
const FX_StandardFaceMapping kStandardFaces[] = {
    {"Courier", "Courier New", FALSE, FALSE},
    {"Courier-Bold", "Courier New", TRUE, FALSE},
    {"Courier-BoldOblique", "Courier New", TRUE, TRUE},
    {"Courier-Oblique", "Courier New", FALSE, TRUE},
    {"Helvetica", "Arial", FALSE, FALSE},
    {"Helvetica-Bold", "Arial", TRUE, FALSE},
    {"Helvetica-BoldOblique", "Arial", TRUE, TRUE},
    {"Helvetica-Oblique", "Arial", FALSE, TRUE},
    {"Times-Roman", "Times New Roman", FALSE, FALSE},
    {"Times-Bold", "Times New Roman", TRUE, FALSE},
    {"Times-BoldItalic", "Times New Roman", TRUE, TRUE},
    {"Times-Italic", "Times New Roman", FALSE, TRUE},
};

}  // namespace

// Returns the row whose name equals the given one, or null for a null or unknown name. For
// example, "Helvetica-Bold" gives Arial, bold, not italic.
const FX_StandardFaceMapping* FX_FindStandardFaceMapping(const FX_CHAR* name) {
  if (!name) return nullptr;
  for (const auto& row : kStandardFaces)
    if (FXSYS_strcmp(row.m_pName, name) == 0) return &row;
  return nullptr;
}
