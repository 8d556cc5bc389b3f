#include "pde_image_optimizer.h"

#include <math.h>

#include <vector>

#include "fpdfapi/fpdf_page/cpdf_bitmapsource.h"
#include "fpdfapi/fpdf_page/cpdf_image.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/fpdf_page/cpdf_pageobject.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fpdfapi/parser/fpdf_parser_decode.h"
#include "graphics/fx_dib.h"
#include "pde_environment.h"
#include "pde_profiles.h"

const CPDE_ResolutionRow kPDE_ResolutionTable[7] = {
    {100, 4, 1}, {150, 6, 1}, {200, 8, 2}, {300, 12, 3}, {400, 12, 4}, {500, 12, 5}, {600, 12, 6},
};

const char* const ImprocResultFilterTable[5] = {
    "ErrorDueToHighCompression", "DCTDecode", "JBIG2Decode", "CCITTFaxDecode", "JPXDecode",
};

namespace {

// Forms nested deeper than this are not searched for images (the content parser bounds nesting
// well below it).
const int kMaxFormDepth = 64;

// Downsampling: images finer than the threshold (in both directions) go to the target.
const FX_FLOAT kColorThresholdDpi = 255;
const int kColorTargetDpi = 150;
const FX_FLOAT kBitonalThresholdDpi = 100;
const int kBitonalTargetDpi = 60;
// The scan profile is for colour images finer than this, at least this many pixels each way.
// Images that fine are downsampled to the colour target first, so only one whose scaling gave
// nothing (no memory for the scaled copy) is still this fine when it is encoded.
const int kScanMinDpi = 300;
const int kScanMinPixels = 300;
// The profile level the optimiser hands to the module.
const int kProfileLevel = 3;

uint64_t BitmapBytes(const CFX_Bitmap* pBitmap) {
  return static_cast<uint64_t>(pBitmap->GetHeight()) * pBitmap->GetPitch();
}

// The byte size a copy of the source takes (its rows at a bitmap's pitch).
uint64_t UnscaledBytes(const CFX_BitmapSource* pSource) {
  const uint64_t pitch = (static_cast<uint64_t>(pSource->GetWidth()) * pSource->GetBPP() + 31) / 32 * 4;
  return static_cast<uint64_t>(pSource->GetHeight()) * pitch;
}

int DictBitsPerComponent(const CPDF_Dictionary* pDict) {
  CPDF_Object* pBpc = pDict ? pDict->GetElementValue("BitsPerComponent") : nullptr;
  return pBpc && pBpc->IsNumber() ? pBpc->GetInteger() : 0;
}

void CollectImages(CPDF_PageObjectHolder* pHolder, CPDF_FormObject* pForm, const CFX_Matrix& toPage, int depth,
                   std::vector<CPDE_ImagePlacement>* pQueue) {
  FX_POSITION pos = pHolder->GetFirstObjectPosition();
  while (pos) {
    CPDF_PageObject* pObj = pHolder->GetNextObject(pos);
    if (!pObj)
      continue;
    if (pObj->m_Type == PDFPAGE_IMAGE) {
      pQueue->push_back({static_cast<CPDF_ImageObject*>(pObj), pForm, toPage});
    } else if (pObj->m_Type == PDFPAGE_FORM && depth < kMaxFormDepth) {
      CPDF_FormObject* pFormObj = static_cast<CPDF_FormObject*>(pObj);
      if (!pFormObj->m_pForm)
        continue;
      CFX_Matrix inner = pFormObj->m_FormMatrix;
      inner.Concat(toPage);
      CollectImages(pFormObj->m_pForm, pFormObj, inner, depth + 1, pQueue);
    }
  }
}

// Every key of the dictionary removed.
void ClearDictionary(CPDF_Dictionary* pDict) {
  std::vector<CFX_ByteString> keys;
  FX_POSITION pos = pDict->GetStartPos();
  while (pos) {
    CFX_ByteString key;
    pDict->GetNextElement(pos, key);
    keys.push_back(key);
  }
  for (const CFX_ByteString& key : keys)
    pDict->RemoveAt(key.AsView());
}

// An 8-bit mask of the bitmap's alpha (the fourth bytes of 0x220, else its mask), or null.
CFX_Bitmap* CloneAlpha(const CFX_Bitmap* pBitmap) {
  if (pBitmap->GetFormat() == FXDIB_Argb)
    return pBitmap->CloneAlphaMask();
  return pBitmap->GetAlphaMask() ? pBitmap->GetAlphaMask()->Clone() : nullptr;
}

// A Flate-coded 8-bit soft mask stream (direct, not yet in the document) of an alpha bitmap.
CPDF_Stream* MakeSoftMask(const CFX_Bitmap* pAlpha) {
  const int width = pAlpha->GetWidth();
  const int height = pAlpha->GetHeight();
  FX_LPBYTE packed = FX_AllocN<FX_BYTE>(static_cast<size_t>(width) * height);
  if (!packed)
    return nullptr;
  for (int y = 0; y < height; ++y)
    FXSYS_memcpy(packed + static_cast<size_t>(y) * width, pAlpha->GetScanline(y), width);
  FX_LPBYTE coded = nullptr;
  FX_DWORD codedSize = 0;
  FX_BOOL ok = FPDFAPI_FlateEncode(packed, static_cast<FX_DWORD>(width) * height, coded, codedSize);
  FX_Free(packed);
  if (!ok || !coded || codedSize == 0) {
    FX_Free(coded);
    return nullptr;
  }
  CPDF_Dictionary* pDict = CPDF_Dictionary::Create();
  if (!pDict) {
    FX_Free(coded);
    return nullptr;
  }
  pDict->SetAtName("Type", "XObject");
  pDict->SetAtName("Subtype", "Image");
  pDict->SetAtInteger("Width", width);
  pDict->SetAtInteger("Height", height);
  pDict->SetAtName("ColorSpace", "DeviceGray");
  pDict->SetAtInteger("BitsPerComponent", 8);
  pDict->SetAtName("Filter", "FlateDecode");
  CPDF_Stream* pStream = new CPDF_Stream(coded, codedSize, pDict);
  if (!pStream) {
    FX_Free(coded);
    pDict->Release();
    return nullptr;
  }
  pDict->SetAtInteger("Length", static_cast<int>(codedSize));
  return pStream;
}

// Names of the stream's "Filter" (a name or an array of names).
std::vector<CFX_ByteString> FilterNames(const CPDF_Dictionary* pDict) {
  std::vector<CFX_ByteString> names;
  CPDF_Object* pFilter = pDict->GetElementValue("Filter");
  if (!pFilter)
    return names;
  if (pFilter->IsName() || pFilter->IsString()) {
    if (!pFilter->GetString().IsEmpty())
      names.push_back(pFilter->GetString());
  } else if (CPDF_Array* pArray = pFilter->AsArray()) {
    for (int i = 0; i < pArray->GetCount(); ++i) {
      CPDF_Object* pName = pArray->GetElementValue(i);
      if (pName && (pName->IsName() || pName->IsString()) && !pName->GetString().IsEmpty())
        names.push_back(pName->GetString());
    }
  }
  return names;
}

// A matte colour means something only on a soft mask stored at the image's own size (the mask
// comes here already fitted to the image); readers take any other as a plain mask, and so does
// this.
bool MatteApplies(const CPDF_Dictionary* pImageDict) {
  const CPDF_Stream* pMask = pImageDict->GetStream("SMask");
  const CPDF_Dictionary* pMaskDict = pMask ? pMask->GetDict() : nullptr;
  return pMaskDict && pMaskDict->GetInteger("Width") == pImageDict->GetInteger("Width") &&
         pMaskDict->GetInteger("Height") == pImageDict->GetInteger("Height");
}

bool IsImageFilter(const CFX_ByteString& name) {
  static const char* const kImageFilters[] = {"DCTDecode", "DCT", "JPXDecode", "JBIG2Decode", "CCITTFaxDecode", "CCF"};
  for (const char* f : kImageFilters) {
    if (name == f)
      return true;
  }
  return false;
}

}  // namespace

const CPDE_ResolutionRow& PDE_NearestResolutionRow(int dpi) {
  int best = 0;
  for (int i = 1; i < 7; ++i) {
    if (abs(kPDE_ResolutionTable[i].m_Dpi - dpi) < abs(kPDE_ResolutionTable[best].m_Dpi - dpi))
      best = i;
  }
  return kPDE_ResolutionTable[best];
}

CPDE_ImageSources::~CPDE_ImageSources() {
  delete m_pSource;
  delete m_pMask;
}

bool CPDE_ImageSources::Load(CPDF_ImageObject* pImageObj, CPDF_Dictionary* pPageResources) {
  CPDF_Image* pImage = pImageObj ? pImageObj->m_pImage : nullptr;
  if (!pImage || !pImage->GetStream() || !pImage->GetDict())
    return false;
  if (pImage->StartLoadBitmapSource(nullptr, pPageResources)) {
    while (pImage->Continue(nullptr)) {
    }
  }
  m_pSource = pImage->DetachBitmap();
  m_pMask = pImage->DetachMask();
  m_Matte = pImage->GetMatteColor();
  m_pImageDict = pImage->GetDict();
  return m_pSource != nullptr;
}

const CFX_BitmapSource* CPDE_ImageSources::GetSource() const {
  return m_pSource;
}

bool CPDE_ImageSources::IsPlain() const {
  return m_pSource && !m_pMask && m_pSource->GetFormat() != FXDIB_1bppMask;
}

CFX_Bitmap* CPDE_ImageSources::ToBitmap() const {
  if (!m_pSource)
    return nullptr;
  CFX_Bitmap* pBitmap = new CFX_Bitmap;
  if (pBitmap && !pBitmap->Copy(m_pSource)) {
    delete pBitmap;
    pBitmap = nullptr;
  }
  if (pBitmap && pBitmap->GetFormat() == FXDIB_1bppMask) {
    FX_LPBYTE buf = pBitmap->GetBuffer();
    for (uint64_t i = 0, n = BitmapBytes(pBitmap); i < n; ++i)
      buf[i] = static_cast<FX_BYTE>(~buf[i]);
  }
  if (pBitmap && m_pMask) {
    CFX_Bitmap* pMaskCopy = new CFX_Bitmap;
    bool ok = pMaskCopy && pMaskCopy->Copy(m_pMask) && pBitmap->ConvertFormat(FXDIB_Rgb32);
    if (ok && m_Matte != 0xFFFFFFFF && MatteApplies(m_pImageDict) && pMaskCopy->ConvertFormat(FXDIB_8bppRgb)) {
      const int mb = m_Matte & 0xff, mg = (m_Matte >> 8) & 0xff, mr = (m_Matte >> 16) & 0xff;
      const int m[3] = {mb, mg, mr};
      // Bounded by both all the same: nothing past the smaller of the two is read.
      const int rows = FX_MIN(pBitmap->GetHeight(), pMaskCopy->GetHeight());
      const int cols = FX_MIN(pBitmap->GetWidth(), pMaskCopy->GetWidth());
      for (int y = 0; y < rows; ++y) {
        FX_LPBYTE px = pBitmap->GetWritableScanline(y);
        FX_LPCBYTE alpha = pMaskCopy->GetScanline(y);
        for (int x = 0; x < cols; ++x, px += 4) {
          int a = alpha[x];
          if (a == 0)
            continue;
          for (int c = 0; c < 3; ++c) {
            int v = m[c] + (px[c] - m[c]) * 255 / a;
            px[c] = static_cast<FX_BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v));
          }
        }
      }
    }
    if (ok && pMaskCopy->ConvertFormat(FXDIB_8bppMask))
      pBitmap->MultiplyAlpha(pMaskCopy);
    delete pMaskCopy;
  }
  return pBitmap;
}

CFX_Bitmap* LoadImageBitmap(CPDF_ImageObject* pImageObj, CPDF_Dictionary* pPageResources) {
  CPDE_ImageSources sources;
  return sources.Load(pImageObj, pPageResources) ? sources.ToBitmap() : nullptr;
}

bool GetImageResolution(const CPDE_ImagePlacement& place, const CFX_BitmapSource* pBitmap, FX_FLOAT* pHorz,
                        FX_FLOAT* pVert) {
  // The image's own box, taken through the matrices of the forms around it to the page.
  CFX_FloatRect rect = place.m_pImageObj->GetRect();
  if (place.m_pForm)
    place.m_ToPage.TransformRect(rect);
  CFX_IntRect box = rect.GetOuterRect();
  const FX_FLOAT w = static_cast<FX_FLOAT>(abs(box.Width()));
  const FX_FLOAT h = static_cast<FX_FLOAT>(abs(box.Height()));
  if (w <= 0 || h <= 0)
    return false;
  *pHorz = static_cast<FX_FLOAT>(pBitmap->GetWidth()) / (w / 72.0f);
  *pVert = static_cast<FX_FLOAT>(pBitmap->GetHeight()) / (h / 72.0f);
  return true;
}

bool IsGrayPaletteBitmap(const CFX_Bitmap* pBitmap) {
  if (pBitmap->GetFormat() == FXDIB_8bppMask)
    return true;
  if (pBitmap->GetFormat() != FXDIB_8bppRgb)
    return false;
  const FX_DWORD* pPalette = pBitmap->GetPalette();
  if (!pPalette)
    return true;
  for (int pass = 0; pass < 2; ++pass) {
    bool all = true;
    for (int i = 0; i <= 250 && all; i += 10) {
      int a, r, g, b;
      SplitArgb(pPalette[i], a, r, g, b);
      const int want = pass == 0 ? i : 255 - i;
      all = r == want && g == want && b == want;
    }
    if (all)
      return true;
  }
  return false;
}

void WriteLayerImageDictionary(CPDF_Dictionary* pDict, const ImprocPartInfo& info, const char* filter) {
  pDict->SetAtBoolean("ImageMask", FALSE);
  pDict->SetAtName("Type", "XObject");
  pDict->SetAtName("Subtype", "Image");
  pDict->SetAtInteger("BitsPerComponent", info.m_BitsPerComponent);
  pDict->SetAtName("Filter", filter);
  pDict->SetAtInteger("Width", info.m_Width);
  pDict->SetAtInteger("Height", info.m_Height);
  pDict->SetAtBoolean("Interpolate", TRUE);
  pDict->SetAtName("ColorSpace", info.m_Components == 3 ? "DeviceRGB" : "DeviceGray");
}

CPDE_ImageOptimizer::CPDE_ImageOptimizer() : m_bModified(0), m_pDocument(nullptr) {
  m_Module.Load(PDE_ImageModulePath());
}

// Out of line: the class has a virtual destructor (MinGW emits the vtable here).
CPDE_ImageOptimizer::~CPDE_ImageOptimizer() {
  if (m_PendingMask.m_pStream)
    m_PendingMask.m_pStream->Release();
}

void CPDE_ImageOptimizer::OptimizePage(CPDF_Document* pDoc, CPDF_Page* pPage) {
  if (!m_Module.IsLoaded() || !pDoc || !pPage)
    return;
  m_pDocument = pDoc;
  // In drawing order, first in first out.
  std::vector<CPDE_ImagePlacement> queue;
  CollectImages(pPage, nullptr, CFX_Matrix(), 0, &queue);
  for (const CPDE_ImagePlacement& place : queue) {
    CPDF_Image* pImage = place.m_pImageObj->m_pImage;
    if (!pImage || pImage->IsInline() || !pImage->GetStream() || !pImage->GetStream()->GetDict())
      continue;
    // A stream drawn many times is re-encoded once: a second pass would code lossy data again.
    if (!m_Tried.insert(pImage->GetStream()).second)
      continue;
    CPDF_BitmapSource* pSource = pImage->LoadBitmapSource();
    if (!pSource)
      continue;
    const int bpp = pSource->GetBPP();
    delete pSource;
    if (bpp == 1 || DictBitsPerComponent(pImage->GetDict()) == 1)
      OptimizeBitonalImage(pPage, place);
    else
      OptimizeColorImage(pPage, place);
  }
}

bool CPDE_ImageOptimizer::OptimizeColorImage(CPDF_Page* pPage, const CPDE_ImagePlacement& place) {
  return OptimizeImage(pPage, place, false);
}

bool CPDE_ImageOptimizer::OptimizeBitonalImage(CPDF_Page* pPage, const CPDE_ImagePlacement& place) {
  return OptimizeImage(pPage, place, true);
}

bool CPDE_ImageOptimizer::OptimizeImage(CPDF_Page* pPage, const CPDE_ImagePlacement& place, bool bBitonal) {
  CPDF_Image* pImage = place.m_pImageObj->m_pImage;
  CPDF_Dictionary* pDict = pImage->GetDict();
  if (!pImage->GetDocument() || !pDict)
    return false;
  CPDF_Object* pLength = pDict->GetElementValue("Length");
  if (!pLength || !pLength->IsNumber() || pLength->GetNumber() < static_cast<FX_FLOAT>(kPDE_MinImageLength))
    return false;
  const uint64_t refLength = static_cast<uint64_t>(pLength->GetNumber());
  CPDE_ImageSources sources;
  if (!sources.Load(place.m_pImageObj, pPage->GetResources()))
    return false;
  const CFX_BitmapSource* pSource = sources.GetSource();
  FX_FLOAT horz = 0, vert = 0;
  if (!GetImageResolution(place, pSource, &horz, &vert))
    return false;
  // A plain image is scaled straight from its decoder: a 600-dpi page scan is never held whole.
  CFX_Bitmap* pBitmap = sources.IsPlain() ? nullptr : sources.ToBitmap();
  if (!sources.IsPlain() && !pBitmap)
    return false;
  const CFX_BitmapSource* pUnscaled = pBitmap ? static_cast<const CFX_BitmapSource*>(pBitmap) : pSource;
  const FX_FLOAT threshold = bBitonal ? kBitonalThresholdDpi : kColorThresholdDpi;
  const int target = bBitonal ? kBitonalTargetDpi : kColorTargetDpi;
  if (horz >= threshold && vert >= threshold) {
    const int width = static_cast<int>(static_cast<FX_FLOAT>(pUnscaled->GetWidth() * target) / horz);
    const int height = static_cast<int>(static_cast<FX_FLOAT>(pUnscaled->GetHeight() * target) / vert);
    CFX_Bitmap* pScaled =
        width > 0 && height > 0 ? pUnscaled->StretchTo(width, height, FXDIB_BICUBIC_INTERPOL, nullptr) : nullptr;
    if (pScaled) {
      if (BitmapBytes(pScaled) < UnscaledBytes(pUnscaled)) {
        delete pBitmap;
        pBitmap = pScaled;
      } else {
        delete pScaled;
        if (!bBitonal) {
          delete pBitmap;
          return false;
        }
      }
    }
  }
  if (!pBitmap)
    pBitmap = sources.ToBitmap();
  if (!pBitmap)
    return false;
  const bool replaced = EncodeImage(pPage, pBitmap, place, refLength);
  delete pBitmap;
  if (replaced)
    m_bModified = 1;
  return replaced;
}

bool CPDE_ImageOptimizer::EncodeImage(CPDF_Page* pPage, CFX_Bitmap* pBitmap, const CPDE_ImagePlacement& place,
                                      uint64_t refLength) {
  FX_FLOAT horz = 0, vert = 0;
  if (!GetImageResolution(place, pBitmap, &horz, &vert))
    return false;
  const FX_FLOAT finest = FX_MIN(horz, vert);
  if (!(finest < 1e6f))
    return false;
  const int resolution = static_cast<int>(finest);
  CPDF_Dictionary* pDict = place.m_pImageObj->m_pImage->GetDict();
  int imageClass;
  if (pBitmap->GetBPP() == 1 || DictBitsPerComponent(pDict) == 1)
    imageClass = 0;
  else if ((pBitmap->GetBPP() == 8 && !pBitmap->GetPalette()) || IsGrayPaletteBitmap(pBitmap))
    imageClass = 2;
  else
    imageClass = 1;

  // A colour key names sample values of the old data; it travels on as a soft mask.
  CPDF_Object* pMaskValue = pDict->GetElementValue("Mask");
  if (pMaskValue && pMaskValue->IsArray()) {
    CFX_Bitmap* pAlpha = CloneAlpha(pBitmap);
    m_PendingMask.m_pStream = pAlpha ? MakeSoftMask(pAlpha) : nullptr;
    delete pAlpha;
    if (!m_PendingMask.m_pStream)
      return false;
    m_PendingMask.m_Size = m_PendingMask.m_pStream->GetRawSize();
  }

  bool replaced = false;
  const CPDE_ResolutionRow& row = PDE_NearestResolutionRow(resolution);
  ImprocHandle context = m_Module.ImprocCreateContext(0);
  int status = 0;
  ImprocHandle encoder = context ? m_Module.ImprocCreateEncoder(&status) : 0;
  if (encoder && pBitmap->ConvertFormat(FXDIB_Rgb)) {
    if (imageClass == 0) {
      m_Module.ImprocSetProfile(encoder, ImprocProfileTable::GetProfileForDpi(
                                             ImprocProfileTable::kGroups[ImprocProfileTable::kBitonal].m_Levels[kProfileLevel],
                                             row.m_Dpi));
    } else if (imageClass == 1 && resolution > kScanMinDpi && pBitmap->GetWidth() >= kScanMinPixels &&
               pBitmap->GetHeight() >= kScanMinPixels) {
      m_Module.ImprocSetProfile(encoder, ImprocProfileTable::GetProfileForDpi(
                                             ImprocProfileTable::kGroups[ImprocProfileTable::kScan].m_Levels[kProfileLevel],
                                             row.m_Dpi));
    } else {
      ImprocParams params;
      FXSYS_memset(&params, 0, sizeof(params));
      m_Module.ImprocDefaultParams(&params);
      params.m_Mode = 2;
      params.m_ColorMode = 2;
      params.m_FgSubsample = row.m_A;
      params.m_BgSubsample = row.m_B;
      params.m_Reserved[0] = params.m_Reserved[1] = params.m_Reserved[2] = 0;
      params.m_NoiseThreshold = 0.016f;
      m_Module.ImprocSetParams(encoder, &params);
    }
    const int width = pBitmap->GetWidth();
    const int stride = (width * 3 + 3) / 4 * 4;
    m_Module.ImprocSetImage(encoder, pBitmap->GetBuffer(), stride, 1, width, pBitmap->GetHeight(), resolution);
    m_Module.ImprocEncode(encoder);
    const int layers = m_Module.ImprocLayerCount(encoder, &status);
    for (int i = 0; i < layers; ++i) {
      ImprocHandle layer = m_Module.ImprocGetLayer(encoder, i, &status);
      if (!layer || !ReplaceImageWithLayers(pPage, place.m_pImageObj, layer, refLength))
        break;
      replaced = true;
    }
  }
  if (encoder)
    m_Module.ImprocReleaseEncoder(encoder);
  if (context)
    m_Module.ImprocReleaseContext(context);
  if (m_PendingMask.m_pStream) {
    m_PendingMask.m_pStream->Release();
    m_PendingMask = PendingMask();
  }
  return replaced;
}

FX_DWORD CPDE_ImageOptimizer::DataSize(ImprocHandle data) {
  int status = 0;
  return data ? m_Module.ImprocDataSize(data, &status) : 0;
}

bool CPDE_ImageOptimizer::ReplaceImageWithLayers(CPDF_Page* pPage, CPDF_ImageObject* pImageObj, ImprocHandle layer,
                                                 uint64_t refLength) {
  int status = 0;
  const int parts = m_Module.ImprocPartCount(layer, &status);
  // Sizes of every part; the one written is the last that needs neither a mask part nor shared
  // globals (this optimiser writes no mask layers or globals streams).
  uint64_t total = m_PendingMask.m_Size;
  ImprocPartInfo written = {};
  bool found = false;
  for (int i = 0; i < parts; ++i) {
    ImprocHandle part = m_Module.ImprocGetPart(layer, i, &status);
    if (!part)
      return false;
    ImprocPartInfo info = {};
    m_Module.ImprocGetPartInfo(part, &info);
    if (info.m_MaskPart) {
      total += DataSize(info.m_Data);
      ImprocPartInfo mask = {};
      m_Module.ImprocGetPartInfo(info.m_MaskPart, &mask);
      total += DataSize(mask.m_Data);
      if (mask.m_Globals)
        total += DataSize(mask.m_Globals);
    } else if (!info.m_Globals) {
      total += DataSize(info.m_Data);
      written = info;
      found = true;
    }
  }
  if (!found || total >= refLength)
    return false;
  if (written.m_ResultType < 1 || written.m_ResultType > 4 || written.m_Width <= 0 || written.m_Height <= 0 ||
      (written.m_Components != 1 && written.m_Components != 3) ||
      (written.m_BitsPerComponent != 1 && written.m_BitsPerComponent != 8)) {
    return false;
  }
  CPDF_Image* pImage = pImageObj->m_pImage;
  CPDF_Stream* pStream = pImage->GetStream();
  CPDF_Dictionary* pDict = pStream->GetDict();
  // A stencil stays a stencil, which only 1-bit data can be.
  const bool bStencil = pDict->GetBoolean("ImageMask");
  if (bStencil && (written.m_BitsPerComponent != 1 || written.m_Components != 1))
    return false;

  // The bytes first: nothing of the image changes until they are here.
  const FX_DWORD size = DataSize(written.m_Data);
  const uint8_t* bytes = size ? m_Module.ImprocLockData(written.m_Data, &status) : nullptr;
  if (!bytes)
    return false;
  FX_LPBYTE copy = FX_AllocN<FX_BYTE>(size);
  if (copy)
    FXSYS_memcpy(copy, bytes, size);
  m_Module.ImprocFreeData(bytes);
  if (!copy)
    return false;

  CFX_ByteString maskKey = pDict->KeyExist("Mask") ? "Mask" : "SMask";
  CPDF_Object* pMaskEntry = pDict->GetElement(maskKey.AsView());
  FX_DWORD maskObjNum = 0;
  if (pMaskEntry && pMaskEntry->IsReference() && pMaskEntry->GetDirect() && pMaskEntry->GetDirect()->IsStream())
    maskObjNum = pMaskEntry->GetDirect()->GetObjNum();
  // The new samples are plain (taken out of the matte where readers applied it), and their size
  // may now match the mask's: the soft mask they go with must not name a matte, or readers would
  // take it out of them. A copy without it, since other images may share the mask.
  CPDF_Stream* pPlainMask = nullptr;
  if (maskObjNum && maskKey == "SMask") {
    const CPDF_Stream* pMask = pMaskEntry->GetDirect()->AsStream();
    if (pMask->GetDict() && pMask->GetDict()->KeyExist("Matte")) {
      pPlainMask = pMask->Clone(FALSE, nullptr, nullptr);
      if (!pPlainMask || !pPlainMask->GetDict()) {
        if (pPlainMask)
          pPlainMask->Release();
        FX_Free(copy);
        return false;
      }
      pPlainMask->GetDict()->RemoveAt("Matte");
    }
  }

  ClearDictionary(pDict);
  pStream->SetData(copy, size, TRUE, TRUE);
  WriteLayerImageDictionary(pDict, written, ImprocResultFilterTable[written.m_ResultType]);
  pDict->RemoveAt("DecodeParms");
  if (written.m_ResultType == IMPROC_RESULT_CCITT) {
    // Group 4 data of this size; without these a reader takes one-dimensional 1728-pixel lines.
    CPDF_Dictionary* pParms = CPDF_Dictionary::Create();
    if (pParms) {
      pParms->SetAtInteger("K", -1);
      pParms->SetAtInteger("Columns", written.m_Width);
      pParms->SetAtInteger("Rows", written.m_Height);
      pDict->SetAt("DecodeParms", pParms);
    }
  }
  if (bStencil) {
    pDict->SetAtBoolean("ImageMask", TRUE);
    pDict->RemoveAt("ColorSpace");
  }
  if (m_PendingMask.m_pStream) {
    FX_DWORD objnum = m_pDocument->AddIndirectObject(m_PendingMask.m_pStream);
    m_PendingMask = PendingMask();
    pDict->SetAtReference("SMask", m_pDocument, objnum);
  } else if (pPlainMask) {
    pDict->SetAtReference("SMask", m_pDocument, m_pDocument->AddIndirectObject(pPlainMask));
  } else if (maskObjNum) {
    pDict->SetAtReference(maskKey.AsView(), m_pDocument, maskObjNum);
  }
  // The image's cached facts (size, colour space) follow the new dictionary.
  pImage->LoadImageStream(pStream, FALSE);
  return true;
}

void CPDE_ImageOptimizer::RecompressFlateImage(CPDF_Document* pDoc, CPDF_Stream* pStream) {
  CPDF_Dictionary* pDict = pStream ? pStream->GetDict() : nullptr;
  if (!pDict || pDict->GetString("Subtype") != "Image")
    return;
  const int length = pDict->GetInteger("Length");
  std::vector<CFX_ByteString> filters = FilterNames(pDict);
  bool lzw = false;
  for (const CFX_ByteString& name : filters) {
    if (IsImageFilter(name))
      return;
    lzw = lzw || name == "LZWDecode" || name == "LZW";
  }
  if (!lzw)
    return;
  // The samples as stored, in the image's own colour space and depth: everything else in the
  // dictionary (colour space, decode array, colour key) keeps its meaning.
  CPDF_StreamAccessor acc;
  if (!acc.LoadAllData(pStream, FALSE, 0, FALSE) || !acc.GetImageDecoder().IsEmpty())
    return;
  FX_LPBYTE coded = nullptr;
  FX_DWORD codedSize = 0;
  if (!acc.GetSize() || !FPDFAPI_FlateEncode(acc.GetData(), acc.GetSize(), coded, codedSize) || !coded ||
      codedSize == 0) {
    FXSYS_DebugOutput("Flate encode failed");
    FX_Free(coded);
    return;
  }
  if (length < 0 || codedSize > static_cast<FX_DWORD>(length)) {
    FX_Free(coded);
    return;
  }
  // A parameters object shared with other streams stays; the object pass drops it when unused.
  pDict->RemoveAt("DecodeParms");
  pDict->SetAtName("Filter", "FlateDecode");
  pStream->SetData(coded, codedSize, TRUE, TRUE);
}
