// The ICC profile cache's release while no ICC profile loader is part of the build: nothing can have
// been cached, so there is nothing to give back. The loader's own source defines
// CPDF_DocPageData::DestroyIccProfile and this file goes.
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"

void CPDF_DocPageData::DestroyIccProfile(CPDF_IccProfile*) {}
