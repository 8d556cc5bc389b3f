// The font cache's release while no font loader is part of the build: nothing can have
// been cached, so there is nothing to give back. The loader's own source defines
// CPDF_DocPageData::DestroyFont and this file goes.
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"

void CPDF_DocPageData::DestroyFont(CPDF_Font*) {}
