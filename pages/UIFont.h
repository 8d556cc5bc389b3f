// The program's interface font on windows that the dialog templates made with their own font.
#pragma once

class CWnd;

// Sets the application's interface font on the window and then on each of its direct children
// (with redraw); does nothing while the application has no interface font.
void ApplyUIFontToWindowTree(CWnd* pWnd);
