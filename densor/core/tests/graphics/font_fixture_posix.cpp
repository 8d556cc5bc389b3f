/*
 * Points the face manager's system font source at the test data's font folder only, so no font of
 * the machine is scanned.
 */
#include "font_fixture.h"

#include <string>

#include "graphics/fx_fontsource.h"
#include "test_paths.h"

void InstallTestFontsForProcess() {}

void UseTestFontSource(CFX_FontFaceManager* pManager) {
  static const std::string folder = tolmark::test::DataPath("densor_graphics", "fonts");
  const char* folders[] = {folder.c_str(), nullptr};
  pManager->SetSystemFontSource(CFX_FolderFontSource::Create(folders));
}
