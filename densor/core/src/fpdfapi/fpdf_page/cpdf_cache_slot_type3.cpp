// The Type 3 glyph cache's release while no Type 3 font is part of the build: nothing can have
// been cached, so there is nothing to give back. The Type 3 font's own source defines
// CPDF_DocRenderData::DestroyType3Cache and this file goes.
#include "fpdfapi/fpdf_page/cpdf_docrenderdata.h"

void CPDF_DocRenderData::DestroyType3Cache(CPDF_Type3Cache*) {}
