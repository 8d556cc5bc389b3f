// Renders pages of a PDF file with the editor's PDF core, as the editor reaches it (load the
// core, open the document, render each page with its annotations over it into a bitmap), and
// optionally writes each page as a PPM picture: the counterpart of `mutool draw` and `pdftoppm`,
// which draw annotations too, for the render benchmark, which times it as a process of its own so
// that the first page's time includes everything a user waits for.
//
//   qnd_render [-r dpi] [-f first] [-l last] [-o prefix] [-p password] [-t] file.pdf
//
// Pages are 1-based; prefix gets "-<page>.ppm" appended; -t prints where the time went (loading
// the core, opening, each page) to the error output. Exit status 0 when every page was drawn.
#include <ctime>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#if defined(__has_include) && !defined(__clang__)
// (glibc 2.36's header names C's _Bool, which clang's C++ does not know: the sanitizer build asks
// the compiler instead.)
#if __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#endif
#endif
#endif

#include "qndcore/QndCore.h"

namespace {

// One row of a format 3 bitmap (blue, green, red, unused) as PPM's red, green, blue. d has room
// for 16 bytes more than the row.
void RgbRowPlain(const uint8_t* s, uint8_t* d, int w) {
  for (int x = 0; x < w; ++x, s += 4, d += 3) {
    d[0] = s[2];
    d[1] = s[1];
    d[2] = s[0];
  }
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels at a time with one byte shuffle, where the processor has it (SSSE3).
__attribute__((target("ssse3"))) void RgbRowShuffled(const uint8_t* s, uint8_t* d, int w) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  int x = 0;
  for (; x + 4 <= w; x += 4, s += 16, d += 12)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                     _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), order));
  RgbRowPlain(s, d, w - x);
}
#endif

bool WritePpm(const std::string& path, IQndCore_Bitmap* bitmap) {
  // A file of the name is replaced, as the peers replace theirs: truncated in place instead, it
  // would have its new data written out to the disk when it is closed (ext4 does so for files
  // rewritten that way), which the peers do not wait for.
  std::remove(path.c_str());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // Writes of 64 KB: a page is megabytes, and a larger buffer is memory the process touches
  // for the first time (a cost of its own).
  static char stdioBuffer[64 << 10];
  std::setvbuf(f, stdioBuffer, _IOFBF, sizeof stdioBuffer);
  int w = bitmap->GetWidth(), h = bitmap->GetHeight(), pitch = w * 4;
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  void (*convert)(const uint8_t*, uint8_t*, int) = RgbRowPlain;
#if defined(CPU_FEATURE_ACTIVE)
  // The C library has asked the processor already; the compiler's own check would ask it again
  // at start-up (several CPUID instructions, each about 7 microseconds on a virtual machine).
  if (CPU_FEATURE_ACTIVE(SSSE3)) convert = RgbRowShuffled;
#elif defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("ssse3")) convert = RgbRowShuffled;
#endif
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3 + 16);
  const uint8_t* buffer = bitmap->GetBuffer();
  for (int y = 0; y < h; ++y) {
    convert(buffer + static_cast<size_t>(y) * pitch, row.data(), w);
    std::fwrite(row.data(), 1, static_cast<size_t>(w) * 3, f);
  }
  return std::fclose(f) == 0;
}

int Usage() {
  std::fprintf(stderr, "usage: qnd_render [-r dpi] [-f first] [-l last] [-o prefix] [-p password] [-t] file.pdf\n");
  return 2;
}

// Processor milliseconds since the previous call (the first call: since the program's start;
// the machine's other work does not count).
double Lap() {
  static std::clock_t last = 0;
  std::clock_t now = std::clock();
  double ms = 1000.0 * static_cast<double>(now - last) / CLOCKS_PER_SEC;
  last = now;
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  Lap();
  double dpi = 72;
  int first = 1, last = -1;
  bool timing = false;
  std::string prefix, password, path;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "-r" && hasValue) dpi = std::atof(argv[++i]);
    else if (arg == "-f" && hasValue) first = std::atoi(argv[++i]);
    else if (arg == "-l" && hasValue) last = std::atoi(argv[++i]);
    else if (arg == "-o" && hasValue) prefix = argv[++i];
    else if (arg == "-p" && hasValue) password = argv[++i];
    else if (arg == "-t") timing = true;
    else if (!arg.empty() && arg[0] != '-' && path.empty()) path = arg;
    else return Usage();
  }
  if (path.empty() || dpi <= 0) return Usage();
  if (!PDF_LoadSDK()) return 1;
  if (timing) std::fprintf(stderr, "core loaded %.1f ms\n", Lap());
  IQndCore_Document* doc = DERIR_NewDocument();
  if (!password.empty()) doc->SetPassword(password.c_str());
  std::wstring wide(path.begin(), path.end());
  int status = doc->Load(wide.c_str(), 0);
  if (status != QNDCORE_LOAD_OK) {
    std::fprintf(stderr, "qnd_render: cannot open %s (%d)\n", path.c_str(), status);
    DERIR_ReleaseDocument(doc);
    PDF_UnLoadSDK();
    return 1;
  }
  int count = doc->GetPageCount();
  if (timing) std::fprintf(stderr, "opened %.1f ms\n", Lap());
  if (last < 0 || last > count) last = count;
  int failed = 0;
  for (int index = first - 1; index < last; ++index) {
    IQndCore_Page* page = doc->GetPage(index);
    if (!page) {
      ++failed;
      continue;
    }
    int w = std::max(1, static_cast<int>(std::lround(page->GetWidth() * dpi / 72)));
    int h = std::max(1, static_cast<int>(std::lround(page->GetHeight() * dpi / 72)));
    IQndCore_Matrix* matrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
    page->GetDisplayMatrix(matrix, 0, 0, w, h, 0);
    IQndCore_Bitmap* bitmap = DERIR_NewDIBitmap(3, w, h);
    IQndCore_RenderContext* context = DERIR_NewRenderContext();
    if (!bitmap || !context) {
      ++failed;
    } else {
      bitmap->Clear(0xFFFFFFFF);
      context->AppendPage(page, matrix);
      // Every annotation the screen shows, over the content in the page's order, as the editor's
      // view draws them (the core leaves out hidden ones).
      IQndCore_AnnotList* annots = page->GetAnnotList();
      for (int i = 0; annots && i < annots->GetCount(); ++i) {
        if (IQndCore_Annot* annot = annots->GetAnnot(i)) annot->AppendToRenderContext(page, context, matrix, 0);
      }
      QndCore_RenderOptions options{0, 0xFFFFFF, 0, 1};
      if (!context->Render(bitmap, matrix, &options)) ++failed;
      if (annots) annots->Release();
      if (!prefix.empty() && !WritePpm(prefix + "-" + std::to_string(index + 1) + ".ppm", bitmap)) ++failed;
    }
    if (context) context->Release();
    if (bitmap) bitmap->Release();
    matrix->Release();
    page->Release();
    if (timing) std::fprintf(stderr, "page %d %.1f ms\n", index + 1, Lap());
  }
  doc->Close(0);
  DERIR_ReleaseDocument(doc);
  PDF_UnLoadSDK();
  if (timing) std::fprintf(stderr, "closed %.1f ms\n", Lap());
  return failed ? 1 : 0;
}
