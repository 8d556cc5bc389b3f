// Wide text to and from UTF-8 (code page 65001), as the web requests and the core want it.
#pragma once
#include "classlib/CString.h"

CStringA WideToUtf8(const CString& text);
CString Utf8ToWide(const CStringA& text);  // an empty input gives an empty text
