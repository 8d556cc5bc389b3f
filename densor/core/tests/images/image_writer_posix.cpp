// Images written by SetImage and saved by our writer, read by outside tools: the file passes
// `qpdf --check`, and `pdfimages -png` extracts each image (and its soft mask) with the bitmap's
// pixels. Native only: the tools run beside the test.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "fpdfapi/fpdf_edit/cpdf_creator.h"
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "image_writer_support.h"

using namespace imagetest;

namespace {

// Runs the command through the shell with stderr merged into stdout, so the returned text carries
// error messages too. *status gets the exit code, or -1 when popen fails or the child did not exit
// normally, for example when a signal ended it.
std::string RunTool(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  // pclose returns the child's wait status, not its exit code; WIFEXITED and WEXITSTATUS decode
  // it.
  int raw = pclose(pipe);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

// The pixels the bitmap shows, as pdfimages writes them: colours for colour images, the stored
// bits inverted (a stored 1 is black) for stencil masks, grey levels for 8-bit masks.
Picture Expected(const CFX_Bitmap* pBitmap, BitmapKind kind) {
  Picture pic;
  pic.width = pBitmap->GetWidth();
  pic.height = pBitmap->GetHeight();
  pic.channels = 3;
  for (int y = 0; y < pic.height; y++) {
    const uint8_t* src = pBitmap->GetScanline(y);
    for (int x = 0; x < pic.width; x++) {
      uint32_t rgb;
      // A 1-bit bitmap's row packs eight pixels per byte, most significant bit first: x = 10 reads
      // bit 5 of byte 1.
      if (pBitmap->GetBPP() == 1) {
        int bit = (src[x / 8] >> (7 - x % 8)) & 1;
        // Every 1-bit kind except kBlackWhite is compared as a stencil, whatever its palette
        // holds; only kBlackWhite goes through its palette colours.
        bool stencil = kind != BitmapKind::kBlackWhite;
        rgb = stencil ? (bit ? 0 : 0xFFFFFF) : pBitmap->GetPaletteArgb(bit) & 0xFFFFFF;
      } else if (kind == BitmapKind::kMask8) {
        // A mask has no palette, so its byte is spread to all three channels: 0x80 * 0x010101
        // gives 0x808080.
        rgb = src[x] * 0x010101u;
      } else if (pBitmap->GetBPP() == 8) {
        rgb = pBitmap->GetPaletteArgb(src[x]) & 0xFFFFFF;
      } else {
        // 24- and 32-bit pixels step by 3 or 4 bytes and are stored blue, green, red, so p[2] is
        // red; a fourth byte, alpha or padding, is skipped.
        const uint8_t* p = src + x * (pBitmap->GetBPP() / 8);
        rgb = p[2] << 16 | p[1] << 8 | p[0];
      }
      pic.pixels.push_back((uint8_t)(rgb >> 16));
      pic.pixels.push_back((uint8_t)(rgb >> 8));
      pic.pixels.push_back((uint8_t)rgb);
    }
  }
  return pic;
}

// Saves one page per bitmap kind, each showing its image as /Im0. The test then checks the file,
// extracts every image and compares each with the bitmap, allowing no difference.
TEST(WrittenImages, OutsideToolsReadTheBitmapsBack) {
  const std::vector<BitmapKind> kinds = AllBitmapKinds();
  // The bitmaps are held outside the document's block so Expected can still read them after the
  // document is destroyed.
  std::vector<std::unique_ptr<CFX_Bitmap>> bitmaps;
  // mkdtemp fills in the XXXXXX in place, so dir then names the created folder.
  char dir[] = "/tmp/densor_images_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string folder = dir;
  {
    MemoryDocument doc;
    // The document brings only a catalog, so the page tree is built here and linked from /Pages.
    CPDF_Dictionary* pPages = new CPDF_Dictionary;
    pPages->SetAtName("Type", "Pages");
    doc.AddIndirectObject(pPages);
    doc.Root()->SetAtReference("Pages", &doc, pPages->GetObjNum());
    CPDF_Array* pKids = new CPDF_Array;
    pPages->SetAt("Kids", pKids);
    for (BitmapKind kind : kinds) {
      // A width of 37 leaves 1-bit rows with padding: 5 bytes hold 40 bits, and the last 3 are
      // unused.
      bitmaps.emplace_back(MakeBitmap(kind, 37, 11));
      // An image stream with some other content first, as the optimiser finds them.
      CPDF_Stream* pStream = doc.AddStream(std::string(20, 'x'), ImageDict(4, 5, "DeviceGray", 8));
      CPDF_Image* pImage = doc.LoadImage(pStream);
      pImage->SetImage(bitmaps.back().get());
      // Drops the image that LoadImage handed out; the stream stays an indirect object of the
      // document and is referenced below by its number.
      doc.GetPageData()->ReleaseImage(pStream);

      CPDF_Dictionary* pXObjects = new CPDF_Dictionary;
      pXObjects->SetAtReference("Im0", &doc, pStream->GetObjNum());
      CPDF_Dictionary* pResources = new CPDF_Dictionary;
      pResources->SetAt("XObject", pXObjects);
      CPDF_Dictionary* pPage = new CPDF_Dictionary;
      pPage->SetAtName("Type", "Page");
      pPage->SetAtReference("Parent", &doc, pPages->GetObjNum());
      // The MediaBox has the bitmap's size, and the content stream scales the unit image square to
      // 37 by 11, so each image fills its page.
      pPage->SetAtRect("MediaBox", CFX_FloatRect(0, 0, 37, 11));
      pPage->SetAt("Resources", pResources);
      CPDF_Dictionary* pContentDict = new CPDF_Dictionary;
      pPage->SetAtReference("Contents", &doc, doc.AddStream("q 37 0 0 11 0 0 cm /Im0 Do Q", pContentDict)->GetObjNum());
      doc.AddIndirectObject(pPage);
      pKids->AddReference(&doc, pPage->GetObjNum());
    }
    // Count must match the number of Kids added in the loop.
    pPages->SetAtInteger("Count", (int)kinds.size());
    CPDF_Creator creator(&doc);
    std::wstring path(folder.begin(), folder.end());
    path += L"/written.pdf";
    ASSERT_TRUE(creator.Create(path.c_str()));
  }
  const std::string pdf = folder + "/written.pdf";
  int status = 0;
  std::string out = RunTool("qpdf --check '" + pdf + "'", &status);
  EXPECT_EQ(status, 0) << out;

  out = RunTool("pdfimages -png '" + pdf + "' '" + folder + "/img'", &status);
  ASSERT_EQ(status, 0) << out;
  // index is kept apart from i because an ARGB page yields two extracted files, the image and then
  // its soft mask.
  int index = 0;
  for (size_t i = 0; i < kinds.size(); i++) {
    char name[64];
    snprintf(name, sizeof name, "/img-%03d", index++);
    std::string ppm = folder + name + ".ppm";
    // The conversion makes an 8-bit binary file, the only kind ReadPnm accepts. If it fails, got
    // is empty, and CountDifferences reports width*height+1 differences.
    RunTool("convert '" + folder + name + ".png' -depth 8 'ppm:" + ppm + "'", &status);
    Picture got = ReadPnm(ppm);
    int maxDiff = 0;
    EXPECT_EQ(CountDifferences(got, Expected(bitmaps[i].get(), kinds[i]), 0, &maxDiff), 0)
        << KindName(kinds[i]) << ", largest difference " << maxDiff;
    if (kinds[i] == BitmapKind::kArgb) {
      // The soft mask follows its image.
      snprintf(name, sizeof name, "/img-%03d", index++);
      ppm = folder + name + ".ppm";
      RunTool("convert '" + folder + name + ".png' -depth 8 'pgm:" + ppm + "'", &status);
      Picture alpha = ReadPnm(ppm);
      ASSERT_EQ(alpha.width, 37);
      int worst = 0;
      for (int y = 0; y < alpha.height; y++)
        for (int x = 0; x < alpha.width; x++)
          worst = std::max(worst, std::abs((int)alpha.At(x, y)[0] - (int)bitmaps[i]->GetScanline(y)[x * 4 + 3]));
      EXPECT_EQ(worst, 0);
    }
  }
  // Removes the temporary folder and everything the tools wrote into it.
  RunTool("rm -rf '" + folder + "'", &status);
}

}  // namespace
