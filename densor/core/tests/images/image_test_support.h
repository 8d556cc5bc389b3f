// Helpers of the image tests: the environment (codec registry, page and render modules), images
// taken from PDF files and from documents built in memory, pixels of a bitmap source as RGB, and
// the PPM/PGM references the fixture script makes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fpdfapi/fpdf_page/cpdf_bitmapsource.h"
#include "fpdfapi/fpdf_page/cpdf_image.h"
#include "fpdfapi/fpdf_page/cpdf_pagemodule.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fxcodec/fx_codec.h"
#include "densor_modules.h"
#include "test_paths.h"

namespace imagetest {

using tolmark::test::ModulesEnvironment;

inline std::string Fixture(const std::string& file) {
  return tolmark::test::DataPath("densor_images", file);
}

// An 8-bit picture with 1 (grey) or 3 (RGB) channels.
struct Picture {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<uint8_t> pixels;

  bool Empty() const { return width <= 0 || height <= 0; }
  const uint8_t* At(int x, int y) const { return &pixels[((size_t)y * width + x) * channels]; }
};

// A binary PPM (P6) or PGM (P5) file with maximum 255; empty on any other content.
inline Picture ReadPnm(const std::string& path) {
  Picture pic;
  std::string data = tolmark::test::ReadFile(path);
  if (data.size() < 3 || data[0] != 'P' || (data[1] != '5' && data[1] != '6'))
    return pic;
  size_t pos = 2;
  int values[3] = {0, 0, 0};
  for (int& v : values) {
    while (pos < data.size() && (isspace((unsigned char)data[pos]) || data[pos] == '#')) {
      if (data[pos] == '#')
        while (pos < data.size() && data[pos] != '\n') pos++;
      else
        pos++;
    }
    while (pos < data.size() && isdigit((unsigned char)data[pos])) v = v * 10 + (data[pos++] - '0');
  }
  pos++;
  int channels = data[1] == '6' ? 3 : 1;
  size_t size = (size_t)values[0] * values[1] * channels;
  if (values[2] != 255 || data.size() < pos + size)
    return pic;
  pic.width = values[0];
  pic.height = values[1];
  pic.channels = channels;
  pic.pixels.assign(data.begin() + pos, data.begin() + pos + size);
  return pic;
}

// The pixels of a loaded image as RGB (alpha dropped), read line by line through GetScanline.
// 1-bit and 8-bit lines go through the palette (or black and white, or a grey ramp).
inline Picture ToRgb(const CFX_BitmapSource* pSource) {
  Picture pic;
  pic.width = pSource->GetWidth();
  pic.height = pSource->GetHeight();
  pic.channels = 3;
  pic.pixels.resize((size_t)pic.width * pic.height * 3);
  const int bpp = pSource->GetBPP();
  for (int y = 0; y < pic.height; y++) {
    const uint8_t* line = pSource->GetScanline(y);
    uint8_t* out = &pic.pixels[(size_t)y * pic.width * 3];
    for (int x = 0; x < pic.width; x++, out += 3) {
      uint32_t argb;
      if (bpp == 1)
        argb = pSource->GetPaletteArgb((line[x / 8] >> (7 - x % 8)) & 1);
      else if (bpp == 8)
        argb = pSource->GetPaletteArgb(line[x]);
      else
        argb = line[x * (bpp / 8)] | line[x * (bpp / 8) + 1] << 8 | line[x * (bpp / 8) + 2] << 16;
      out[0] = (uint8_t)(argb >> 16);
      out[1] = (uint8_t)(argb >> 8);
      out[2] = (uint8_t)argb;
    }
  }
  return pic;
}

// One grey level per pixel, picked from each line by pick(line, x).
template <class Pick>
Picture GreyLevels(const CFX_BitmapSource* pSource, Pick pick) {
  Picture pic;
  pic.width = pSource->GetWidth();
  pic.height = pSource->GetHeight();
  pic.channels = 1;
  for (int y = 0; y < pic.height; y++) {
    const uint8_t* line = pSource->GetScanline(y);
    for (int x = 0; x < pic.width; x++) pic.pixels.push_back(pick(line, x));
  }
  return pic;
}

// Pixels whose channels differ from the reference by more than tol; the largest difference
// goes to *maxDiff. Different sizes count every pixel.
inline int64_t CountDifferences(const Picture& ours, const Picture& ref, int tol, int* maxDiff) {
  *maxDiff = 0;
  if (ours.width != ref.width || ours.height != ref.height)
    return (int64_t)ref.width * ref.height + 1;
  int64_t count = 0;
  for (int y = 0; y < ref.height; y++) {
    for (int x = 0; x < ref.width; x++) {
      bool bad = false;
      for (int c = 0; c < ref.channels; c++) {
        int a = ours.channels == 1 ? ours.At(x, y)[0] : ours.At(x, y)[ours.channels == ref.channels ? c : c % 3];
        int d = std::abs(a - (int)ref.At(x, y)[c]);
        if (d > *maxDiff) *maxDiff = d;
        if (d > tol) bad = true;
      }
      if (bad) count++;
    }
  }
  return count;
}

// The mean difference of all channels of two pictures of the same size (255 otherwise).
inline double MeanDifference(const Picture& ours, const Picture& ref) {
  if (ours.pixels.size() != ref.pixels.size() || ref.pixels.empty())
    return 255;
  double sum = 0;
  for (size_t i = 0; i < ref.pixels.size(); i++) sum += std::abs((int)ours.pixels[i] - (int)ref.pixels[i]);
  return sum / ref.pixels.size();
}

// A parsed PDF file and its page's image /Im0.
class PdfImage {
 public:
  explicit PdfImage(const std::string& path) {
    std::wstring wide(path.begin(), path.end());
    if (m_Parser.StartParse(wide.c_str()) != 0)
      return;
    CPDF_Document* pDoc = m_Parser.GetDocument();
    CPDF_Dictionary* pPage = pDoc ? pDoc->GetPage(0) : nullptr;
    m_pResources = pPage ? pPage->GetDict("Resources") : nullptr;
    CPDF_Dictionary* pXObjects = m_pResources ? m_pResources->GetDict("XObject") : nullptr;
    if (!pXObjects)
      return;
    // img2pdf names its image /Im0 as we do.
    FX_POSITION pos = pXObjects->GetStartPos();
    while (pos && !m_pStream) {
      CFX_ByteString key;
      CPDF_Object* pObj = pXObjects->GetNextElement(pos, key);
      CPDF_Stream* pStream = pObj ? pObj->GetDirect()->AsStream() : nullptr;
      if (pStream && pStream->GetDict()->GetString("Subtype") == "Image")
        m_pStream = pStream;
    }
    if (m_pStream)
      m_pImage = pDoc->LoadImage(m_pStream);
  }
  ~PdfImage() {
    if (m_pImage)
      m_Parser.GetDocument()->GetPageData()->ReleaseImage(m_pStream);
  }
  CPDF_Image* Image() const { return m_pImage; }
  CPDF_Stream* Stream() const { return m_pStream; }
  CPDF_Dictionary* Resources() const { return m_pResources; }

 private:
  CPDF_Parser m_Parser;
  CPDF_Dictionary* m_pResources = nullptr;
  CPDF_Stream* m_pStream = nullptr;
  CPDF_Image* m_pImage = nullptr;
};

// Asks to pause at every question.
class AlwaysPause : public IFX_PauseQuery {
 public:
  int ShouldPause() override {
    ++m_Asked;
    return 1;
  }
  int m_Asked = 0;
};

// A progressive load of the image and its mask, continued to the end with a pause object that
// always asks to pause. Null on failure. *rounds counts the continuations.
struct LoadResult {
  CPDF_BitmapSource* pBitmap = nullptr;
  CPDF_BitmapSource* pMask = nullptr;
  FX_DWORD matte = 0;
  int rounds = 0;
  ~LoadResult() {
    delete pBitmap;
    delete pMask;
  }
};

inline void LoadProgressively(CPDF_Image* pImage, CPDF_Dictionary* pResources, LoadResult* pResult) {
  AlwaysPause pause;
  int ret = pImage->StartLoadBitmapSource(nullptr, pResources);
  while (ret && pResult->rounds < 1000000) {
    ++pResult->rounds;
    ret = pImage->Continue(&pause);
  }
  pResult->pBitmap = pImage->DetachBitmap();
  pResult->pMask = pImage->DetachMask();
  pResult->matte = pImage->GetMatteColor();
}

// A document built in memory: a catalog and an empty page tree, and image streams added to it.
class MemoryDocument : public CPDF_Document {
 public:
  MemoryDocument() : CPDF_Document(nullptr) {
    m_pRootDict = new CPDF_Dictionary;
    m_pRootDict->SetAtName("Type", "Catalog");
    AddIndirectObject(m_pRootDict);
  }
  // A new indirect stream of the bytes with pDict as its dictionary.
  CPDF_Stream* AddStream(const std::string& data, CPDF_Dictionary* pDict) {
    FX_LPBYTE pData = static_cast<FX_LPBYTE>(FX_Alloc(data.size() + 1));
    memcpy(pData, data.data(), data.size());
    pDict->SetAtInteger("Length", (int)data.size());
    CPDF_Stream* pStream = new CPDF_Stream(pData, (FX_DWORD)data.size(), pDict);
    AddIndirectObject(pStream);
    return pStream;
  }
  CPDF_Dictionary* Root() { return m_pRootDict; }
};

// An image dictionary with the common keys.
inline CPDF_Dictionary* ImageDict(int width, int height, const char* colorSpace, int bpc) {
  CPDF_Dictionary* pDict = new CPDF_Dictionary;
  pDict->SetAtName("Type", "XObject");
  pDict->SetAtName("Subtype", "Image");
  pDict->SetAtInteger("Width", width);
  pDict->SetAtInteger("Height", height);
  if (colorSpace)
    pDict->SetAtName("ColorSpace", colorSpace);
  if (bpc)
    pDict->SetAtInteger("BitsPerComponent", bpc);
  return pDict;
}

inline CPDF_Array* Numbers(std::initializer_list<float> values) {
  CPDF_Array* pArray = new CPDF_Array;
  for (float v : values) {
    if (v == (int)v)
      pArray->AddInteger((int)v);
    else
      pArray->AddNumber(v);
  }
  return pArray;
}

}  // namespace imagetest
