/*
 * Adds the five test font files to this process through GDI, at most once per process; the face
 * manager keeps its own font source unchanged.
 */
#include "font_fixture.h"

#include <windows.h>

#include <string>

#include "test_paths.h"

void InstallTestFontsForProcess() {
  // The static flag makes repeated calls from every test fixture a no-op after the first.
  static bool done = false;
  if (done) return;
  done = true;
  for (const char* file : {"dtsans.ttf", "dtsansb.ttf", "dtserif.ttf", "dmincho.ttf", "dpair.ttc"}) {
    std::string path = tolmark::test::DataPath("densor_graphics", std::string("fonts/") + file);
    // FR_PRIVATE keeps the fonts to this process and drops them when it ends, so nothing is left
    // installed on the machine.
    AddFontResourceExA(path.c_str(), FR_PRIVATE, nullptr);
  }
}

void UseTestFontSource(CFX_FontFaceManager*) {}
