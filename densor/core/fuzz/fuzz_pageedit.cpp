// Contract: any input, never a crash, a hang or an unbounded allocation. The input is a page with
// its resources and further objects (fuzz_page_input.h), damaged as it may be. The editor's PDF
// core edits it as the editor does, through the page's object list: a small picture placed, one
// object taken off, another moved; the page's content is written back (GenerateContent), and what
// was written is parsed again and its objects asked what the renderer and the compression engine
// ask (fuzz_page_objects.h).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/QndPageImpl.h"
#include "edit/QndFontImpl.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fuzz_page_input.h"
#include "fuzz_page_objects.h"
#include "qndcore/QndCore.h"
#include "text/QndText.h"

namespace {

// A 2 x 2 picture (24-bit BMP, rows padded to 8 bytes) written to a file of its own (the page
// places pictures from files), which the caller removes as soon as it is placed; the file's name,
// or empty when it cannot be made.
std::string WritePicture() {
  static const unsigned char kBmp[] = {
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                             // file header
      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,  // info header
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                             // (no palette)
      0, 0, 255, 0, 255, 0, 0, 0,                                                  // bottom row
      255, 0, 0, 255, 255, 255, 0, 0};                                             // top row
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/fuzz-pageedit-XXXXXX.bmp";
  int fd = mkstemps(&name[0], 4);
  if (fd < 0)
    return std::string();
  bool ok = write(fd, kBmp, sizeof kBmp) == static_cast<ssize_t>(sizeof kBmp);
  close(fd);
  if (!ok) {
    std::remove(name.c_str());
    return std::string();
  }
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool loaded = PDF_LoadSDK() != 0;
  if (!loaded)
    return 0;
  fuzz_page::CorePage input(data, size);
  if (!input.dict)
    return 0;
  CPDF_Document* doc = input.doc;
  qndcore::Page* page = new qndcore::Page(doc, input.dict);
  unsigned seed = size ? data[size - 1] : 0;
  int count = page->GetObjectCount();
  std::string picture = WritePicture();
  if (!picture.empty()) {
    page->AddImageObject(qndcore::Utf8ToWide(picture.data(), picture.size()).c_str(), 20, 30, 12, 8, 200);
    std::remove(picture.c_str());
  }
  if (count > 0) {
    IQndCore_PageObject* moved = page->GetObject(static_cast<int>((seed / 7) % static_cast<unsigned>(count)));
    IQndCore_PageObject* removed = page->GetObject(static_cast<int>(seed % static_cast<unsigned>(count)));
    if (moved && moved != removed)
      moved->Translate(7, -5);
    if (removed)
      page->RemoveObject(removed);
  }
  page->GenerateContent();
  page->Release();
  {
    CPDF_Page written;
    written.Load(doc, input.dict, FALSE);
    written.ParseContent();
    fuzz_page::Exercise(&written, 0);
  }
  qndcore::ReleaseFontWrappers(doc);
  return 0;
}
