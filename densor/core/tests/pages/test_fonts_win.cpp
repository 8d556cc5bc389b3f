/*
 * Registers the four test font files with the process as private fonts, only on the first call,
 * then creates the graphics module if none exists yet.
 */
#include "test_fonts.h"

#include <windows.h>

#include <string>

#include "graphics/fx_ge.h"
#include "test_paths.h"

void InstallTestFonts() {
  static bool done = false;
  if (!done) {
    done = true;
    for (const char* file : {"dtsans.ttf", "dtsansb.ttf", "dtserif.ttf", "dmincho.ttf"}) {
      std::string path = tolmark::test::DataPath("densor_pages", std::string("fonts/") + file);
      AddFontResourceExA(path.c_str(), FR_PRIVATE, nullptr);
    }
  }
  if (!CFX_GraphicsModule::Get())
    CFX_GraphicsModule::Create();
}
