// The font list of the page-design dialogs with text (watermark, header and footer, Bates):
// filled from the program's font manager, and matched with the font the page-design object holds.
#pragma once
#include <windows.h>

#include "classlib/CString.h"

class CComboBox;

class IQndCore_PageDesign;
class IQndEdt_FontManager;

IQndEdt_FontManager* PageDesignFontManager();

// One entry per font of the font manager (item data: the font's index), the default face of the
// system's code page selected.
void FillPageDesignFontList(CComboBox* pList);

// Gives the kind's settings a font when the core has none (the list's choice, the named face, or
// the face Windows substitutes for the name) and selects the core's font in the list. window is
// the dialog, whose device context resolves substituted faces. size/charset/extra are the core's
// values (updated by this call).
void LoadPageDesignFont(IQndCore_PageDesign* pDesign, int kind, CComboBox* pList, HWND window, float* size,
                        int* charset, int* extra);

// The font-manager record of the list's selected entry, or null; index receives the font's index.
const LOGFONTW* SelectedPageDesignFont(CComboBox* pList, int* index = nullptr);

// The first entry, from the second on and ending with the first, that begins with the face
// (ignoring case); -1 when none does.
int FindFontEntry(CComboBox& list, const CString& face);
