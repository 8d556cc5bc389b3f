/*
 * Creates the graphics module when none exists, then sets the test font folder as the only folder
 * of the module's system font source.
 */
#include "test_fonts.h"

#include <string>

#include "graphics/fx_fontsource.h"
#include "graphics/fx_ge.h"
#include "test_paths.h"

void InstallTestFonts() {
  if (!CFX_GraphicsModule::Get())
    CFX_GraphicsModule::Create();
  static const std::string folder = tolmark::test::DataPath("densor_pages", "fonts");
  const char* folders[] = {folder.c_str(), nullptr};
  CFX_GraphicsModule::Get()->GetFontFaceManager()->SetSystemFontSource(CFX_FolderFontSource::Create(folders));
}
