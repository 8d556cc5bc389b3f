// The last step of a compression run: the copy is written beside the output, read back, and put in
// place only when it opens with the source's page count.
#pragma once

#include "fxcrt/fx_basic.h"

class CPDF_Document;

// Writes the document (object streams and a cross-reference stream) to a new file beside output,
// opens it with the password the source was opened with, and replaces output with it only when it
// holds pageCount pages (at least one). A copy that cannot be written, read or counted is removed:
// false, and nothing is left at output that was not there before.
FX_BOOL CompressPipeline_WriteCheckedCopy(CPDF_Document* pDoc, const CFX_WideString& output, int pageCount);
