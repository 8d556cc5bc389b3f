// The interface font on dialogs and their controls.
#pragma once

class CWnd;

// Sets the application's interface font on the window and then on each of its direct children,
// asking each to redraw; nothing while the application has no interface font yet.
void ApplyUIFontToWindowTree(CWnd* window);
