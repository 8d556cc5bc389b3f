// One piece of the core's work as a process of its own, for the benchmarks that time it next to an
// outside tool's process doing the same: it reads what the peer reads and writes what the peer
// writes, so that both times hold start-up, the work, every thread's processor time and the
// writing of the output alike.
//
//   densor_run images [-threads n] file.pdf prefix   every image of every page, and its mask, as
//                                          prefix-NNN.pbm or .ppm (what `pdfimages` writes);
//                                          JPEG 2000 pictures decoded on n threads (0, the
//                                          default: one per processor)
//   densor_run jbig2 file.jb2 out.pbm      the decoded page (what `jbig2dec -t pbm` writes)
//   densor_run jpx [-threads n] file out.ppm   (what opj_decompress and grk_decompress write)
//   densor_run stretch WxH in.bgr WxH method out.bgr   raw 8-bit blue, green, red rows in and out
//                                          (ImageMagick's `bgr:`); method: area, bilinear,
//                                          bicubic or nearest
//   densor_run shrink [-p password] [-m image-module] in.pdf out.pdf   the compression run
//   densor_run watermark pages.pdf stamp.pdf out.pdf   stamps the one-page stamp.pdf on every page
//                                          as the editor's watermark command does, and saves
//                                          (what `qpdf --overlay` does)
//   densor_run content file.pdf            parses every page's content into its objects (what
//                                          `mutool draw -F bbox` interprets)
//   densor_run rewrite [-load-all] in.pdf out.pdf   opens the file and writes it again with object
//                                          streams, its objects copied as stored or, with
//                                          -load-all, every one loaded and serialised again (what
//                                          `qpdf --object-streams=generate` does)
//
// Exit status 0 when everything was read, done and written.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "densor.h"
#include "fpdfapi/fpdf_edit/cpdf_creator.h"
#include "fpdfapi/fpdf_page/cpdf_bitmapsource.h"
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/fpdf_page/cpdf_image.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/fpdf_page/cpdf_pagemodule.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fxcodec/fx_codec.h"
#include "fxcodec/fx_codec_jpx.h"
#include "fxcodec/fx_jbig2.h"
#include "fxcrt/fx_memory.h"
#include "graphics/fx_dib.h"
#include "qndcore/QndCore.h"

namespace {

// The whole file, read at once into a string of its size.
bool ReadAll(const char* path, std::string& out) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(f) : -1;
  ok = size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    out.resize(static_cast<size_t>(size));
    ok = std::fread(&out[0], 1, out.size(), f) == out.size();
  }
  std::fclose(f);
  return ok;
}

// A PNM file written row by row through a buffer of 64 KB.
class PnmWriter {
 public:
  // kind: '4' bitmap (PBM), '5' grey (PGM), '6' colour (PPM).
  PnmWriter(const std::string& path, char kind, int width, int height) : m_File(std::fopen(path.c_str(), "wb")) {
    if (!m_File) return;
    std::setvbuf(m_File, nullptr, _IOFBF, 1 << 16);
    std::fprintf(m_File, "P%c\n%d %d\n%s", kind, width, height, kind == '4' ? "" : "255\n");
  }
  void Row(const uint8_t* data, size_t size) {
    if (m_File) std::fwrite(data, 1, size, m_File);
  }
  // True when every byte reached the file.
  bool Close() {
    if (!m_File) return false;
    bool ok = !std::ferror(m_File);
    ok = std::fclose(m_File) == 0 && ok;
    m_File = nullptr;
    return ok;
  }
  ~PnmWriter() {
    if (m_File) std::fclose(m_File);
  }

 private:
  FILE* m_File;
};

// Writes one decoded picture as PBM (one bit a pixel) or PPM (all others, grey ones and masks too,
// as pdfimages writes them).
bool WriteSource(const CFX_BitmapSource& src, const std::string& base) {
  const int w = src.GetWidth(), h = src.GetHeight(), bpp = src.GetBPP();
  const FX_DWORD* palette = src.GetPalette();
  const char kind = bpp == 1 ? '4' : '6';
  PnmWriter out(base + (kind == '4' ? ".pbm" : ".ppm"), kind, w, h);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3 + 8);
  // PBM's one bits are black: a bitmap whose first palette entry (or, without a palette, whose
  // zero bit) is dark is turned over.
  const bool invert = bpp == 1 && !src.IsAlphaMask() && (!palette || (palette[0] & 0xFF) < 128);
  for (int y = 0; y < h; y++) {
    const uint8_t* s = src.GetScanline(y);
    if (!s) return false;
    size_t size = 0;
    if (bpp == 1) {
      size = (static_cast<size_t>(w) + 7) / 8;
      for (size_t i = 0; i < size; i++) row[i] = invert ? static_cast<uint8_t>(~s[i]) : s[i];
    } else {
      size = static_cast<size_t>(w) * 3;
      const int step = bpp / 8;
      for (int x = 0; x < w; x++) {
        uint8_t* d = &row[static_cast<size_t>(x) * 3];
        const uint8_t* p = s + x * step;
        if (step == 1) {
          const FX_DWORD c = palette ? palette[p[0]] : p[0] * 0x010101u;
          d[0] = static_cast<uint8_t>(c >> 16), d[1] = static_cast<uint8_t>(c >> 8), d[2] = static_cast<uint8_t>(c);
        } else if (src.IsCmyk()) {
          const int k = 255 - p[3];
          d[0] = static_cast<uint8_t>((255 - p[0]) * k / 255);
          d[1] = static_cast<uint8_t>((255 - p[1]) * k / 255);
          d[2] = static_cast<uint8_t>((255 - p[2]) * k / 255);
        } else {
          d[0] = p[2], d[1] = p[1], d[2] = p[0];
        }
      }
    }
    out.Row(row.data(), size);
  }
  return out.Close();
}

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The core's modules for the work on a parsed document, from construction to the end.
class CoreModules {
 public:
  CoreModules() : m_pRegistry(CFX_CodecRegistry::Create()) {
    CPDF_ModuleManager* pManager = CPDF_ModuleManager::Create();
    pManager->SetCodecRegistry(m_pRegistry);
    pManager->InitPageModule(new CPDF_PageModule);
    pManager->InitRenderModule(new CPDF_RenderModule);
  }
  ~CoreModules() {
    CPDF_ModuleManager::Destroy();
    CFX_CodecRegistry::Destroy(m_pRegistry);
  }

 private:
  CFX_CodecRegistry* m_pRegistry;
};

bool Open(CPDF_Parser& parser, const char* path) {
  if (parser.StartParse(Wide(path).c_str()) == PDFPARSE_ERROR_SUCCESS) return true;
  std::fprintf(stderr, "densor_run: cannot open %s\n", path);
  return false;
}

int Images(int threads, const char* path, const std::string& prefix) {
  CoreModules modules;
  CPDF_ModuleManager::Get()->GetJpxCodec()->SetThreadCount(threads);
  int written = 0, failed = 0;
  {
    CPDF_Parser parser;
    if (!Open(parser, path)) return 1;
    CPDF_Document* pDoc = parser.GetDocument();
    for (int i = 0; i < pDoc->GetPageCount(); i++) {
      CPDF_Dictionary* pPage = pDoc->GetPage(i);
      CPDF_Dictionary* pResources = pPage ? pPage->GetDict("Resources") : nullptr;
      CPDF_Dictionary* pXObjects = pResources ? pResources->GetDict("XObject") : nullptr;
      FX_POSITION pos = pXObjects ? pXObjects->GetStartPos() : nullptr;
      while (pos) {
        CFX_ByteString key;
        CPDF_Object* pObj = pXObjects->GetNextElement(pos, key);
        CPDF_Stream* pStream = pObj ? pObj->GetDirect()->AsStream() : nullptr;
        if (!pStream || pStream->GetDict()->GetString("Subtype") != "Image" || !pStream->GetObjNum()) continue;
        CPDF_Image* pImage = pDoc->LoadImage(pStream);
        int more = pImage->StartLoadBitmapSource(nullptr, pResources);
        while (more) more = pImage->Continue(nullptr);
        CPDF_BitmapSource* pSources[2] = {pImage->DetachBitmap(), pImage->DetachMask()};
        if (!pSources[0]) failed++;
        for (CPDF_BitmapSource* pSource : pSources) {
          if (!pSource) continue;
          char number[16];
          std::snprintf(number, sizeof number, "-%03d", written++);
          if (!WriteSource(*pSource, prefix + number)) failed++;
          delete pSource;
        }
        pDoc->GetPageData()->ReleaseImage(pStream);
      }
    }
  }
  if (failed) std::fprintf(stderr, "densor_run: %d pictures not decoded or written\n", failed);
  return failed || !written ? 1 : 0;
}

int Jbig2(const char* in, const char* out) {
  std::string file;
  if (!ReadAll(in, file)) return 1;
  CFX_Jbig2Codec codec;
  int width = 0, height = 0, pitch = 0;
  uint8_t* buffer = nullptr;
  if (!codec.LoadFileData(reinterpret_cast<const uint8_t*>(file.data()), static_cast<uint32_t>(file.size()), &width,
                          &height, &pitch, &buffer))
    return 1;
  // The decoder's one bits are black, as PBM's.
  PnmWriter pbm(out, '4', width, height);
  for (int y = 0; y < height; y++) pbm.Row(buffer + static_cast<size_t>(y) * pitch, (static_cast<size_t>(width) + 7) / 8);
  FX_Free(buffer);
  return pbm.Close() ? 0 : 1;
}

int Jpx(int threads, const char* in, const char* out) {
  std::string file;
  if (!ReadAll(in, file)) return 1;
  uint32_t w = 0, h = 0, channels = 0;
  uint8_t* pixels = nullptr;
  if (!FX_JpxDecodeToBuffer(reinterpret_cast<const uint8_t*>(file.data()), file.size(), false, &w, &h, &channels,
                            &pixels, threads))
    return 1;
  bool ok = channels == 1 || channels == 3;
  if (ok) {
    PnmWriter pnm(out, channels == 1 ? '5' : '6', static_cast<int>(w), static_cast<int>(h));
    const size_t stride = static_cast<size_t>(w) * channels;
    for (uint32_t y = 0; y < h; y++) pnm.Row(pixels + y * stride, stride);
    ok = pnm.Close();
  }
  FX_JpxFreeBuffer(pixels);
  return ok ? 0 : 1;
}

bool ParseSize(const char* text, int& w, int& h) { return std::sscanf(text, "%dx%d", &w, &h) == 2 && w > 0 && h > 0; }

int Stretch(const char* size, const char* in, const char* destSize, const std::string& method, const char* out) {
  int w, h, dw, dh;
  if (!ParseSize(size, w, h) || !ParseSize(destSize, dw, dh)) return 2;
  const int flags = method == "area"       ? 0
                    : method == "bilinear" ? FXDIB_INTERPOL
                    : method == "bicubic"  ? FXDIB_BICUBIC_INTERPOL
                    : method == "nearest"  ? FXDIB_NOSMOOTH
                                           : -1;
  if (flags < 0) return 2;
  CFX_Bitmap src;
  if (!src.Create(w, h, FXDIB_Rgb)) return 1;
  // Read straight into the bitmap's rows.
  FILE* raw = std::fopen(in, "rb");
  if (!raw) return 1;
  const size_t row = static_cast<size_t>(w) * 3;
  bool read = true;
  for (int y = 0; y < h && read; y++) read = std::fread(src.GetWritableScanline(y), 1, row, raw) == row;
  std::fclose(raw);
  if (!read) return 1;
  CFX_Bitmap* dest = src.StretchTo(dw, dh, flags);
  if (!dest) return 1;
  FILE* f = std::fopen(out, "wb");
  bool ok = f != nullptr;
  for (int y = 0; ok && y < dh; y++) ok = std::fwrite(dest->GetScanline(y), 1, static_cast<size_t>(dw) * 3, f) == static_cast<size_t>(dw) * 3;
  if (f) ok = std::fclose(f) == 0 && ok;
  delete dest;
  return ok ? 0 : 1;
}

int Content(const char* path) {
  CoreModules modules;
  CPDF_Parser parser;
  if (!Open(parser, path)) return 1;
  CPDF_Document* pDoc = parser.GetDocument();
  long objects = 0;
  for (int i = 0; i < pDoc->GetPageCount(); i++) {
    CPDF_Page page;
    page.Load(pDoc, pDoc->GetPage(i), FALSE);
    page.ParseContent();
    objects += page.CountObjects();
  }
  return pDoc->GetPageCount() > 0 && objects > 0 ? 0 : 1;
}

int Rewrite(bool loadAll, const char* in, const char* out) {
  CoreModules modules;
  CPDF_Parser parser;
  if (!Open(parser, in)) return 1;
  if (loadAll) {
    for (FX_DWORD n = 1; n < parser.GetXRefSize(); n++) parser.GetDocument()->GetIndirectObject(n);
  }
  CPDF_Creator creator(parser.GetDocument());
  return creator.Create(Wide(out).c_str(), FPDFCREATE_OBJECTSTREAM) ? 0 : 1;
}

// The watermark as the editor's page-design command places it: across the middle of each page,
// turned by 45 degrees, at half opacity.
int Watermark(const char* pages, const char* stamp, const char* out) {
  if (!PDF_LoadSDK()) return 1;
  IQndCore_Document* doc = DERIR_NewDocument();
  int stamped = -1, count = 0, saved = 0;
  if (doc->Load(Wide(pages).c_str(), 0) == QNDCORE_LOAD_OK) {
    IQndCore_PageDesign* design = doc->GetPageDesign();
    design->SetSource(1, QNDCORE_DESIGN_PDF, nullptr, Wide(stamp).c_str(), nullptr, 0);
    design->SetAppearance(1, -0.8f, 45, 0.5f);
    design->SetPosition(1, 1, QNDCORE_UNIT_POINTS, 1, 0, 1, 0);
    stamped = 0;
    count = doc->GetPageCount();
    for (int i = 0; i < count; ++i) {
      IQndCore_Page* page = doc->GetPage(i);
      if (!page->IsParsed()) page->Parse();
      stamped += design->ApplyToPage(page, i, 1);
      page->GenerateContent();
      page->Release();
    }
    IQndCore_Creator* creator = DERIR_NewCreator();
    creator->Attach(doc, 0);
    saved = creator->SaveAs(Wide(out).c_str(), nullptr, nullptr);
    creator->Release();
    design->Release();
  }
  DERIR_ReleaseDocument(doc);
  PDF_UnLoadSDK();
  if (stamped != count || !saved) std::fprintf(stderr, "densor_run: %d of %d pages stamped, saved %d\n", stamped, count, saved);
  return count > 0 && stamped == count && saved ? 0 : 1;
}

// libdensor.so, loaded from this program's folder as its callers load it; null when it cannot be.
void* LoadDensor() {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return nullptr;
  const std::string path(self, static_cast<size_t>(n));
  return dlopen((path.substr(0, path.find_last_of('/') + 1) + "libdensor.so").c_str(), RTLD_NOW | RTLD_LOCAL);
}

template <typename F>
bool Find(void* library, const char* name, F*& function) {
  function = reinterpret_cast<F*>(dlsym(library, name));
  return function != nullptr;
}

int Shrink(const char* password, const std::string& module, const char* in, const char* out) {
  void* library = LoadDensor();
  decltype(ZQSHRINK_InitEnv)* init;
  decltype(ZQSHRINK_FreeEnv)* freeEnv;
  decltype(ZQSHRINK_OpenDocument)* open;
  decltype(ZQSHRINK_DoOptimze)* optimise;
  decltype(QSHRINK_CloseDocument)* close;
  if (!library || !Find(library, "ZQSHRINK_InitEnv", init) || !Find(library, "ZQSHRINK_FreeEnv", freeEnv) ||
      !Find(library, "ZQSHRINK_OpenDocument", open) || !Find(library, "ZQSHRINK_DoOptimze", optimise) ||
      !Find(library, "QSHRINK_CloseDocument", close)) {
    std::fprintf(stderr, "densor_run: cannot load libdensor.so beside this program\n");
    return 1;
  }
  init();
  void* doc = open(Wide(in).c_str(), password);
  int ok = doc ? optimise(doc, Wide(module).c_str(), Wide(out).c_str(), nullptr) : 0;
  if (doc) close(doc);
  freeEnv();
  return ok ? 0 : 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: densor_run images [-threads n] file.pdf prefix\n"
               "       densor_run jbig2 file.jb2 out.pbm\n"
               "       densor_run jpx [-threads n] file out.ppm\n"
               "       densor_run stretch WxH in.bgr WxH area|bilinear|bicubic|nearest out.bgr\n"
               "       densor_run shrink [-p password] [-m image-module] in.pdf out.pdf\n"
               "       densor_run watermark pages.pdf stamp.pdf out.pdf\n"
               "       densor_run content file.pdf\n"
               "       densor_run rewrite [-load-all] in.pdf out.pdf\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  const std::string what = args[0];
  if (what == "images" && args.size() == 3) return Images(0, argv[2], args[2]);
  if (what == "images" && args.size() == 5 && args[1] == "-threads") return Images(std::atoi(argv[3]), argv[4], args[4]);
  if (what == "jbig2" && args.size() == 3) return Jbig2(argv[2], argv[3]);
  if (what == "jpx" && args.size() == 3) return Jpx(0, argv[2], argv[3]);
  if (what == "jpx" && args.size() == 5 && args[1] == "-threads") return Jpx(std::atoi(argv[3]), argv[4], argv[5]);
  if (what == "stretch" && args.size() == 6) return Stretch(argv[2], argv[3], argv[4], args[4], argv[6]);
  if (what == "watermark" && args.size() == 4) return Watermark(argv[2], argv[3], argv[4]);
  if (what == "content" && args.size() == 2) return Content(argv[2]);
  if (what == "rewrite" && args.size() == 3) return Rewrite(false, argv[2], argv[3]);
  if (what == "rewrite" && args.size() == 4 && args[1] == "-load-all") return Rewrite(true, argv[3], argv[4]);
  if (what == "shrink") {
    const char* password = nullptr;
    std::string module;
    size_t i = 1;
    for (; i + 1 < args.size() && args[i][0] == '-'; i += 2) {
      if (args[i] == "-p") password = argv[i + 2];
      else if (args[i] == "-m") module = args[i + 1];
      else return Usage();
    }
    if (i + 2 == args.size()) return Shrink(password, module, argv[i + 1], argv[i + 2]);
  }
  return Usage();
}
