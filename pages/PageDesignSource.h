// The PDF file a page-design dialog takes as its source (watermark, background).
#pragma once
#include "classlib/CString.h"

class CWnd;

// The page count of a PDF source after asking for its password when it needs one (the kept one
// is tried first, a wrong answer is told and asked again); -1 when it cannot be opened (the
// "Open Error" message shown) or the prompt was cancelled.
int OpenPageDesignPdfSource(CWnd* owner, const CString& path, CStringA* password);

// Whether the path's extension is "pdf" (any case).
bool IsPdfPath(const CString& path);
