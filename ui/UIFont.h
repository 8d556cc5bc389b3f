// The program's interface font on windows that the dialog templates made with their own font.
#pragma once

class CWnd;

// Sets the application's interface font on the window and then on each of its direct children
// (with redraw); does nothing while the application has no interface font.
void ApplyUIFontToWindowTree(CWnd* pWnd);

// The interface face for an ANSI code page: Thai, Japanese, Simplified Chinese, Korean and
// Traditional Chinese systems get their own faces, every other "Segoe UI".
const wchar_t* InterfaceFaceForCodePage(unsigned int codePage);
// Clears the 504-byte buffer and fills it with the system's non-client metrics (size field 500),
// the caption font's face replaced by the interface face of the system's ANSI code page.
void FillUIFontLogFont(void* buffer);
