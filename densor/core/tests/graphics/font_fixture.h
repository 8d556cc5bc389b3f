// Installs the generated test fonts where the platform's system font source finds them.
#pragma once

class CFX_FontFaceManager;

// Before the graphics module is created (Windows: the fonts are added to the process).
void InstallTestFontsForProcess();
// After it is created (natively: the face manager's source is replaced by one over the test
// fonts only, so that the machine's own fonts do not change the results).
void UseTestFontSource(CFX_FontFaceManager* pManager);
