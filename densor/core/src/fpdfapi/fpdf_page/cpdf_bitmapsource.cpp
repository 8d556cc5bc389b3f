// Loading an image stream: geometry, colour information, data, decoder, line buffers, palette and
// masks. The lines themselves are made in cpdf_bitmapsource_lines.cpp.
#include "fpdfapi/fpdf_page/cpdf_bitmapsource.h"

#include <algorithm>

#include "fpdfapi/fpdf_page/cpdf_colorspace.h"
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fpdfapi/parser/fpdf_parser_decode.h"
#include "fxcodec/fx_codec.h"
#include "fxcodec/fx_codec_basic.h"
#include "fxcodec/fx_codec_jpeg.h"
#include "fxcodec/fx_codec_jpx.h"
#include "fxcodec/fx_codec_linedecoder.h"
#include "fxcodec/fx_jbig2.h"

using namespace fpdf_image_limits;

namespace {

// The module manager's codec registry, or null when there is no manager; callers then treat the
// codec as absent.
CFX_CodecRegistry* Registry() {
  CPDF_ModuleManager* pManager = CPDF_ModuleManager::Get();
  return pManager ? pManager->GetCodecRegistry() : nullptr;
}

// Bytes of a row of width samples of bits each, or 0 when the row or the whole image would be
// larger than the work cap allows.
FX_DWORD RowBytes(FX_UINT64 bitsPerPixel, int width, int height) {
  // Example: 3 components of 8 bits are 24 bits a pixel. At width 100 that is 2400 bits, so 300
  // bytes a row, accepted when 300 times the height stays within kMaxImageBytes. The bit cap keeps
  // the result within a DWORD.
  FX_UINT64 bits = bitsPerPixel * static_cast<FX_UINT64>(width);
  if (bitsPerPixel == 0 || bits > 0x7FFFFFFF)
    return 0;
  FX_UINT64 bytes = (bits + 7) / 8;
  if (bytes * static_cast<FX_UINT64>(height) > kMaxImageBytes)
    return 0;
  return static_cast<FX_DWORD>(bytes);
}

}  // namespace

// m_MatteColor starts at 0xFFFFFFFF, the value FindMask also uses for no matte; a real matte has
// its top byte cleared, so the two never meet. m_bDefaultDecode starts TRUE and is cleared only
// when a Decode array differs from the defaults.
CPDF_BitmapSource::CPDF_BitmapSource()
    : m_pMask(nullptr),
      m_MatteColor(0xFFFFFFFF),
      m_pJbig2Context(nullptr),
      m_pGlobalAcc(nullptr),
      m_bStdCS(FALSE),
      m_Status(kStatusIdle),
      m_pMaskStream(nullptr),
      m_bHasMask(FALSE),
      m_pDocument(nullptr),
      m_pStream(nullptr),
      m_pStreamAcc(nullptr),
      m_pDict(nullptr),
      m_pColorSpace(nullptr),
      m_Family(0),
      m_bpc(0),
      m_nComponents(0),
      m_GroupFamily(0),
      m_bLoadMask(FALSE),
      m_bDefaultDecode(TRUE),
      m_bImageMask(FALSE),
      m_bColorKey(FALSE),
      m_pCompData(nullptr),
      m_nCompData(0),
      m_pLineBuf(nullptr),
      m_pMaskedLine(nullptr),
      m_pCachedBitmap(nullptr),
      m_pDecoder(nullptr),
      m_SrcPitch(0),
      m_bStdCSOn(FALSE),
      m_bFinalCache(FALSE),
      m_bKeepLargerMask(FALSE),
      m_pDecodeLut(nullptr) {}

CPDF_BitmapSource::~CPDF_BitmapSource() {
  // Standard conversion is switched off on the colour space before the source's hold on it is
  // released further down.
  SwitchStdConversion(FALSE);
  // Nobody else holds a mask that was never detached (a load that failed after its mask loaded).
  delete m_pMask;
  FX_Delete(m_pStreamAcc);
  FX_Free(m_pLineBuf);
  FX_Free(m_pMaskedLine);
  delete m_pCachedBitmap;
  delete m_pDecoder;
  FX_Free(m_pCompData);
  FX_Free(m_pDecodeLut);
  // Only a colour space with an array behind it is handed back to the document's page data.
  if (m_pColorSpace && m_pColorSpace->GetArray() && m_pDocument && m_pDocument->GetPageData())
    m_pDocument->GetPageData()->ReleaseColorSpace(m_pColorSpace->GetArray());
  // A JBIG2 context left from an unfinished decode is destroyed through the codec module that
  // creates such contexts.
  if (m_pJbig2Context) {
    CFX_CodecRegistry* pRegistry = Registry();
    if (CFX_Jbig2Codec* pJbig2 = pRegistry ? pRegistry->GetJbig2Module() : nullptr)
      pJbig2->DestroyContext(m_pJbig2Context);
  }
  FX_Delete(m_pGlobalAcc);
}

// Without a stream accessor a function-local empty string is returned, so the reference stays
// valid after the call.
const CFX_ByteString& CPDF_BitmapSource::GetImageDecoder() const {
  static const CFX_ByteString kNone;
  return m_pStreamAcc ? m_pStreamAcc->GetImageDecoder() : kNone;
}

// Ownership of the mask passes to the caller, and this source no longer deletes it.
CPDF_BitmapSource* CPDF_BitmapSource::DetachMask() {
  CPDF_BitmapSource* pMask = m_pMask;
  m_pMask = nullptr;
  return pMask;
}

void CPDF_BitmapSource::SwitchStdConversion(FX_BOOL bOn) {
  // Only a change of state reaches the colour space, so calling twice with the same flag, or with
  // no colour space, does nothing.
  if (!m_pColorSpace || (bOn ? m_bStdCSOn : !m_bStdCSOn))
    return;
  m_pColorSpace->EnableStdConversion(bOn);
  m_bStdCSOn = bOn;
}

// ---------------------------------------------------------------------------------------------
// Loading

FX_BOOL CPDF_BitmapSource::Load(CPDF_Document* pDoc, const CPDF_Stream* pStream, CPDF_BitmapSource** ppMask,
                                FX_DWORD* pMatteColor, CPDF_Dictionary* pFormResources,
                                CPDF_Dictionary* pPageResources, FX_BOOL bStdCS, FX_DWORD GroupFamily,
                                FX_BOOL bLoadMask) {
  // Loads in one call: colour information and data, then the mask when ppMask is given, whose
  // matte colour goes to pMatteColor.
  m_bStdCS = bStdCS;
  m_bHasMask = ppMask != nullptr;
  // Any nonzero result of LoadCommon passes here, including 2 for JBIG2 data.
  if (!LoadCommon(pDoc, pStream, pFormResources, pPageResources, GroupFamily, bLoadMask))
    return FALSE;
  if (!FinishLoad())
    return FALSE;
  if (ppMask) {
    // A mask inside the image's own data came with it.
    *ppMask = m_pMask ? DetachMask() : LoadMaskOneCall();
    if (pMatteColor)
      *pMatteColor = m_MatteColor;
  }
  // FinishLoad switched standard conversion on for the palette and lookup table; it is switched
  // off once they are built.
  SwitchStdConversion(FALSE);
  return TRUE;
}

// The progressive load returns 0 on failure and 1 when the image and any mask are ready. It
// returns 2 when ContinueLoad must be called, for JBIG2 pixels or a mask still decoding.
int CPDF_BitmapSource::StartLoad(CPDF_Document* pDoc, const CPDF_Stream* pStream, FX_BOOL bHasMask,
                                 CPDF_Dictionary* pFormResources, CPDF_Dictionary* pPageResources, FX_BOOL bStdCS,
                                 FX_DWORD GroupFamily, FX_BOOL bLoadMask) {
  m_bStdCS = bStdCS;
  m_bHasMask = bHasMask;
  int ret = LoadCommon(pDoc, pStream, pFormResources, pPageResources, GroupFamily, bLoadMask);
  if (ret == 0 || !FinishLoad())
    return 0;
  if (ret == 2) {
    // JBIG2: the pixels come in ContinueLoad; a mask starts beside them.
    if (m_bHasMask)
      StartLoadMask();
    // Standard conversion stays on here; ContinueLoad switches it off when the JBIG2 decode
    // finishes.
    return 2;
  }
  // A mask that itself returns 2 leaves this load at 2, with m_Status set to kStatusMask by
  // StartLoadMask.
  int result = m_bHasMask ? StartLoadMask() : 1;
  SwitchStdConversion(FALSE);
  return result;
}

// Shared first half of Load and StartLoad. It returns 0 when refused, 1 when the samples can be
// read directly, through a decoder or from the JPEG 2000 bitmap, and 2 when JBIG2 data must still
// be decoded by ContinueLoad.
int CPDF_BitmapSource::LoadCommon(CPDF_Document* pDoc, const CPDF_Stream* pStream, CPDF_Dictionary* pFormResources,
                                  CPDF_Dictionary* pPageResources, FX_DWORD GroupFamily, FX_BOOL bLoadMask) {
  if (!pStream || !pStream->GetDict())
    return 0;
  m_pDocument = pDoc;
  m_pStream = pStream;
  m_pDict = pStream->GetDict();
  m_Width = m_pDict->GetInteger("Width");
  m_Height = m_pDict->GetInteger("Height");
  // Both sides must be positive and within kMaxImageSize before anything is sized by them.
  if (m_Width <= 0 || m_Height <= 0 || m_Width > kMaxImageSize || m_Height > kMaxImageSize)
    return 0;
  m_GroupFamily = GroupFamily;
  m_bLoadMask = bLoadMask;
  // pFormResources counts only for a stream with object number 0; any other image is looked up in
  // the page resources alone.
  if (!LoadColorInfo(pStream->GetObjNum() ? nullptr : pFormResources, pPageResources))
    return 0;
  FX_DWORD srcSize = 0;
  // m_bpc and m_nComponents stay 0 when no bits per component are given, or for JPEG 2000 data
  // without a colour space; srcSize then stays 0. Otherwise, for example, an 8-bit RGB image 100
  // by 50 has a 300-byte pitch and srcSize 15000.
  if (m_bpc && m_nComponents) {
    m_SrcPitch = RowBytes(static_cast<FX_UINT64>(m_bpc) * m_nComponents, m_Width, m_Height);
    if (!m_SrcPitch)
      return 0;
    srcSize = m_SrcPitch * static_cast<FX_DWORD>(m_Height);
  }
  m_pStreamAcc = FX_New<CPDF_StreamAccessor>();
  if (!m_pStreamAcc || !m_pStreamAcc->LoadAllData(pStream, FALSE, srcSize, TRUE) || !m_pStreamAcc->GetData() ||
      m_pStreamAcc->GetSize() == 0) {
    return 0;
  }
  if (!CheckDecodedSize())
    return 0;
  // CCITT fax data always decodes to 1 bit per component, whatever the dictionary says, so the
  // pitch is recomputed at that depth.
  if (GetImageDecoder() == "CCITTFaxDecode") {
    m_bpc = 1;
    m_SrcPitch = RowBytes(m_nComponents, m_Width, m_Height);
  }
  return CreateDecoder();
}

// Only Flate and RunLength data have an expansion ratio. For them, pitch times height must not
// exceed (data size + kExpansionSlack) times the ratio. An image whose pitch is still unknown
// passes unchecked.
FX_BOOL CPDF_BitmapSource::CheckDecodedSize() const {
  // An image that needs more decoded bytes than its data could ever give is refused here,
  // before the image's users size their bitmaps by it.
  FX_UINT64 ratio = 0;
  const CFX_ByteString& decoder = GetImageDecoder();
  if (decoder == "FlateDecode")
    ratio = kFlateMaxRatio;
  else if (decoder == "RunLengthDecode")
    ratio = kRunLengthMaxRatio;
  if (!ratio || !m_SrcPitch)
    return TRUE;
  FX_UINT64 most = (static_cast<FX_UINT64>(m_pStreamAcc->GetSize()) + kExpansionSlack) * ratio;
  return static_cast<FX_UINT64>(m_SrcPitch) * static_cast<FX_UINT64>(m_Height) <= most;
}

// Fills the colour space, bits per component, component count, per-component decode ranges and
// colour-key ranges. An image with a colour space takes the first branch. JPEG 2000 data without
// one keeps these at 0 until the code stream is read, and anything else is read as a 1-bit image
// mask.
FX_BOOL CPDF_BitmapSource::LoadColorInfo(CPDF_Dictionary* pFormResources, CPDF_Dictionary* pPageResources) {
  if (m_pDict->GetInteger("ImageMask"))
    m_bImageMask = TRUE;
  if (!m_bImageMask && m_pDict->KeyExist("ColorSpace")) {
    CPDF_Object* pCSObj = m_pDict->GetElementValue("ColorSpace");
    if (!pCSObj || !m_pDocument || !m_pDocument->GetPageData())
      return FALSE;
    m_pColorSpace = m_pDocument->GetPageData()->GetColorSpace(pCSObj, pFormResources ? pFormResources : pPageResources);
    if (!m_pColorSpace)
      return FALSE;
    // A missing value gives 0, accepted here. It leaves the decode entries empty; UseJpxSamples
    // fills them for JPEG 2000 data, and CreateLineBuffers refuses other images without it.
    int bpc = m_pDict->GetInteger("BitsPerComponent");
    // Samples are read at most 16 bits wide; anything wider only overflows the arithmetic.
    if (bpc < 0 || bpc > 16)
      return FALSE;
    m_bpc = static_cast<FX_DWORD>(bpc);
    m_Family = m_pColorSpace->GetFamily();
    m_nComponents = static_cast<FX_DWORD>(m_pColorSpace->CountComponents());
    // When a device colour name resolved to an ICC-based space, the component count follows the
    // name: 1 for grey, 3 for RGB, 4 for CMYK.
    if (m_Family == PDFCS_ICCBASED && pCSObj->IsName()) {
      CFX_ByteString name = pCSObj->GetString();
      if (name == "DeviceGray")
        m_nComponents = 1;
      else if (name == "DeviceRGB")
        m_nComponents = 3;
      else if (name == "DeviceCMYK")
        m_nComponents = 4;
    }
    // m_bpc is already set, so a nonzero value gives every entry its colour-space default here,
    // and a Decode array then overwrites them.
    if (!GrowDecodeTable(m_nComponents))
      return FALSE;
    if (m_bpc == 0)
      return TRUE;
    // Largest sample value: 255 at 8 bits. Decode [0 1] then gives a step of 1/255, and [1 0] a
    // step of -1/255, which inverts the samples and clears m_bDefaultDecode.
    const FX_FLOAT max = static_cast<FX_FLOAT>((1 << m_bpc) - 1);
    CPDF_Array* pDecode = m_pDict->GetArray("Decode");
    if (pDecode) {
      for (FX_DWORD i = 0; i < m_nComponents; i++) {
        FX_FLOAT decodeMin = pDecode->GetNumberAt(static_cast<int>(i * 2));
        FX_FLOAT decodeMax = pDecode->GetNumberAt(static_cast<int>(i * 2 + 1));
        m_pCompData[i].m_DecodeMin = decodeMin;
        m_pCompData[i].m_DecodeStep = (decodeMax - decodeMin) / max;
        FX_FLOAT value, defMin, defMax;
        m_pColorSpace->GetDefaultValue(static_cast<int>(i), value, defMin, defMax);
        // An Indexed space's default range runs to the largest sample, so [0 255] at 8 bits still
        // counts as the default.
        if (m_Family == PDFCS_INDEXED)
          defMax = max;
        if (defMin != decodeMin || defMax != decodeMax)
          m_bDefaultDecode = FALSE;
      }
    } else {
      FillDefaultDecode(0);
    }
    // A colour key is read only when there is no SMask, and only from a Mask array with two
    // entries per component; each pair is a sample range, kept as integers.
    if (!m_pDict->KeyExist("SMask")) {
      CPDF_Object* pMask = m_pDict->GetElementValue("Mask");
      CPDF_Array* pKey = pMask ? pMask->AsArray() : nullptr;
      if (pKey && m_nComponents > 0 && static_cast<FX_DWORD>(pKey->GetCount()) >= m_nComponents * 2) {
        for (FX_DWORD i = 0; i < m_nComponents; i++) {
          m_pCompData[i].m_ColorKeyMin = pKey->GetIntegerAt(static_cast<int>(i * 2));
          m_pCompData[i].m_ColorKeyMax = pKey->GetIntegerAt(static_cast<int>(i * 2 + 1));
        }
        m_bColorKey = TRUE;
      }
    }
    return TRUE;
  }
  // Without a colour space, JPEG 2000 data is the one exception to being read as a 1-bit mask;
  // only the last filter of a list counts.
  if (!m_bImageMask) {
    CPDF_Object* pFilter = m_pDict->GetElementValue("Filter");
    CFX_ByteString last;
    if (pFilter && pFilter->IsName())
      last = pFilter->GetString();
    else if (pFilter && pFilter->IsArray() && pFilter->AsArray()->GetCount() > 0)
      last = pFilter->AsArray()->GetStringAt(pFilter->AsArray()->GetCount() - 1);
    if (last == "JPXDecode")
      return TRUE;  // the JPEG 2000 data says how many components and bits it has
  }
  m_bImageMask = TRUE;
  m_nComponents = 1;
  m_bpc = 1;
  CPDF_Array* pDecode = m_pDict->GetArray("Decode");
  // The decode is the default unless Decode's first entry is nonzero, as in [1 0], which inverts
  // the mask.
  m_bDefaultDecode = !(pDecode && pDecode->GetIntegerAt(0) != 0);
  return TRUE;
}

// Grows the per-component decode table but never shrinks it: a count no larger than the current
// one returns TRUE at once. New entries are zeroed and old ones copied across. When bits per
// component are known, the new entries get their colour-space defaults.
FX_BOOL CPDF_BitmapSource::GrowDecodeTable(FX_DWORD count) {
  if (count <= m_nCompData)
    return TRUE;
  CPDF_ComponentDecode* pTable = FX_AllocN<CPDF_ComponentDecode>(count);
  if (!pTable)
    return FALSE;
  FXSYS_memset(pTable, 0, sizeof(CPDF_ComponentDecode) * count);
  if (m_pCompData)
    FXSYS_memcpy(pTable, m_pCompData, sizeof(CPDF_ComponentDecode) * m_nCompData);
  FX_Free(m_pCompData);
  m_pCompData = pTable;
  FX_DWORD from = m_nCompData;
  m_nCompData = count;
  if (m_bpc)
    FillDefaultDecode(from);
  return TRUE;
}

// Gives each entry from index from onward the colour space's default range spread over the sample
// range, with 0 to 1 for components beyond the space's count. Example: DeviceGray at 8 bits gives
// minimum 0 and step 1/255. An Indexed space at 4 bits ranges to 15, so with a minimum of 0 the
// step is 1 and a sample decodes to its own index.
void CPDF_BitmapSource::FillDefaultDecode(FX_DWORD from) {
  if (!m_pColorSpace || !m_bpc)
    return;
  const FX_FLOAT max = static_cast<FX_FLOAT>((1 << m_bpc) - 1);
  const int csComps = m_pColorSpace->CountComponents();
  for (FX_DWORD i = from; i < m_nCompData; i++) {
    FX_FLOAT value = 0, defMin = 0, defMax = 1;
    if (static_cast<int>(i) < csComps)
      m_pColorSpace->GetDefaultValue(static_cast<int>(i), value, defMin, defMax);
    if (m_Family == PDFCS_INDEXED)
      defMax = max;
    m_pCompData[i].m_DecodeMin = defMin;
    m_pCompData[i].m_DecodeStep = (defMax - defMin) / max;
  }
}

// Picks the decoder by the stream's image filter. No filter means raw samples and returns 1. JPEG
// 2000 is decoded whole at once, JBIG2 only gets a cleared 1-bit bitmap and returns 2, and an
// unknown filter returns 0.
int CPDF_BitmapSource::CreateDecoder() {
  const CFX_ByteString& decoder = GetImageDecoder();
  if (decoder.IsEmpty())
    return 1;
  FX_LPCBYTE src = m_pStreamAcc->GetData();
  FX_DWORD srcSize = m_pStreamAcc->GetSize();
  const CPDF_Dictionary* pParams = m_pStreamAcc->GetImageParam();
  CFX_CodecRegistry* pRegistry = Registry();
  if (decoder == "CCITTFaxDecode") {
    m_pDecoder = FPDFAPI_CreateFaxDecoder(src, srcSize, m_Width, m_Height, pParams);
  } else if (decoder == "DCTDecode") {
    if (!CreateDctDecoder())
      return 0;
  } else if (decoder == "FlateDecode") {
    m_pDecoder = FPDFAPI_CreateFlateDecoder(src, srcSize, m_Width, m_Height, static_cast<int>(m_nComponents),
                                            static_cast<int>(m_bpc), pParams);
  } else if (decoder == "JPXDecode") {
    return LoadJpxBitmap() ? 1 : 0;
  } else if (decoder == "JBIG2Decode") {
    // The JBIG2 bitmap has 1 bit per pixel, so its size is checked at that depth before
    // allocation.
    if (!RowBytes(1, m_Width, m_Height))
      return 0;
    m_pCachedBitmap = new CFX_Bitmap;
    if (!m_pCachedBitmap || !m_pCachedBitmap->Create(m_Width, m_Height, m_bImageMask ? FXDIB_1bppMask : FXDIB_1bppRgb)) {
      delete m_pCachedBitmap;
      m_pCachedBitmap = nullptr;
      return 0;
    }
    // Lines read before the decoding has run must not show stale memory.
    FXSYS_memset(m_pCachedBitmap->GetBuffer(), 0, static_cast<size_t>(m_pCachedBitmap->GetPitch()) * m_Height);
    m_Status = kStatusJbig2;
    return 2;
  } else if (decoder == "RunLengthDecode") {
    // Without the basic codec module no RunLength decoder is made, and the check below returns 0.
    CFX_BasicCodec* pBasic = pRegistry ? pRegistry->GetBasicModule() : nullptr;
    if (pBasic) {
      m_pDecoder = pBasic->CreateRunLengthDecoder(src, srcSize, m_Width, m_Height, static_cast<int>(m_nComponents),
                                                  static_cast<int>(m_bpc));
    }
  } else {
    return 0;
  }
  if (!m_pDecoder)
    return 0;
  // The decoder's row must hold at least one image row. A decoder reporting 100 pixels of 3
  // components at 8 bits gives 300 bytes, enough for a 100-pixel 8-bit RGB image; a narrower or
  // shallower one is refused.
  FX_UINT64 decoderRow = (static_cast<FX_UINT64>(m_pDecoder->GetWidth()) * m_pDecoder->GetComponentCount() *
                              m_pDecoder->GetBitsPerComponent() + 7) / 8;
  FX_UINT64 imageRow = (static_cast<FX_UINT64>(m_nComponents) * m_bpc * m_Width + 7) / 8;
  return decoderRow < imageRow ? 0 : 1;
}

// Creates the JPEG decoder with the dictionary's geometry and ColorTransform (1 by default). When
// that fails, the header's width, height, components and bits replace the dictionary's. The pitch
// and decode table are then rebuilt before a second try with the header's own transform.
FX_BOOL CPDF_BitmapSource::CreateDctDecoder() {
  CFX_CodecRegistry* pRegistry = Registry();
  CFX_JpegCodec* pJpeg = pRegistry ? pRegistry->GetJpegModule() : nullptr;
  if (!pJpeg)
    return FALSE;
  FX_LPCBYTE src = m_pStreamAcc->GetData();
  FX_DWORD srcSize = m_pStreamAcc->GetSize();
  const CPDF_Dictionary* pParams = m_pStreamAcc->GetImageParam();
  int transform = pParams ? pParams->GetInteger("ColorTransform", 1) : 1;
  m_pDecoder = pJpeg->CreateDecoder(src, srcSize, m_Width, m_Height, static_cast<int>(m_nComponents), transform);
  if (m_pDecoder)
    return TRUE;
  // The dictionary may be wrong about the JPEG: read it with the header's own geometry.
  int width = 0, height = 0, comps = 0, bpc = 0, headerTransform = 0;
  if (!pJpeg->LoadInfo(src, srcSize, &width, &height, &comps, &bpc, &headerTransform, nullptr, nullptr, nullptr))
    return FALSE;
  // The header's values must meet the same limits the dictionary's met in LoadCommon and
  // LoadColorInfo.
  if (width <= 0 || height <= 0 || width > kMaxImageSize || height > kMaxImageSize || comps <= 0 || bpc <= 0 ||
      bpc > 16) {
    return FALSE;
  }
  m_Width = width;
  m_Height = height;
  m_nComponents = static_cast<FX_DWORD>(comps);
  m_bpc = static_cast<FX_DWORD>(bpc);
  m_SrcPitch = RowBytes(static_cast<FX_UINT64>(m_bpc) * m_nComponents, m_Width, m_Height);
  // The decode table follows the header's component count.
  if (!m_SrcPitch || !GrowDecodeTable(m_nComponents))
    return FALSE;
  m_pDecoder = pJpeg->CreateDecoder(src, srcSize, m_Width, m_Height, comps, headerTransform);
  return m_pDecoder != nullptr;
}

// Decodes the whole JPEG 2000 image into m_pCachedBitmap at load time. With a colour space, the
// code stream's component count must match it. Without one, the file's colour count picks the
// layout: 3 as RGB, 4 as CMYK. Afterwards the samples count as 8 bits each.
FX_BOOL CPDF_BitmapSource::LoadJpxBitmap() {
  CPDF_ModuleManager* pManager = CPDF_ModuleManager::Get();
  CFX_JpxCodec* pJpx = pManager ? pManager->GetJpxCodec() : nullptr;
  if (!pJpx || m_pStreamAcc->GetSize() > 0x7FFFFFFF)
    return FALSE;
  CFX_JpxDecoder* pDecoder = pJpx->CreateDecoder(m_pStreamAcc->GetData(), static_cast<int32_t>(m_pStreamAcc->GetSize()),
                                                 m_pColorSpace != nullptr);
  if (!pDecoder)
    return FALSE;
  uint32_t width = 0, height = 0, codestreamComps = 0, colours = 0;
  pJpx->GetImageInfo(pDecoder, width, height, codestreamComps, colours, nullptr);
  // The code stream's size is the image's, whatever the dictionary says (other readers go by the
  // code stream too): a dictionary that names half the size would show a corner of the picture,
  // one that names more would show nothing.
  bool bOk = width >= 1 && height >= 1 && width <= static_cast<uint32_t>(fpdf_image_limits::kMaxImageSize) &&
             height <= static_cast<uint32_t>(fpdf_image_limits::kMaxImageSize);
  if (bOk) {
    m_Width = static_cast<int>(width);
    m_Height = static_cast<int>(height);
  }
  // A code stream with one component more than the colours (those of the colour space, or the
  // file's own) carries an opacity channel after them. With "SMaskInData" (and no mask in the
  // dictionary) it is the image's soft mask; otherwise it is ignored, as other readers do. Either
  // way the colours alone make the picture (a count that does not match would draw nothing).
  const FX_DWORD colourComps = m_pColorSpace ? static_cast<FX_DWORD>(m_pColorSpace->CountComponents()) : colours;
  // Example: an RGB colour space with a four-component code stream goes to LoadJpxWithAlpha; with
  // five components it stays here and fails the match below.
  if (bOk && (colourComps == 1 || colourComps == 3 || colourComps == 4) && codestreamComps == colourComps + 1) {
    const bool bInData = m_pDict->GetInteger("SMaskInData") > 0 && !m_pDict->KeyExist("SMask") &&
                         !m_pDict->KeyExist("Mask");
    // With a colour space the alpha path is always taken, dropping the opacity unless it becomes
    // the mask; without one it is taken only when the opacity becomes the mask.
    if (m_pColorSpace || (bInData && m_bHasMask)) {
      pJpx->DestroyDecoder(pDecoder);
      return LoadJpxWithAlpha(pJpx, width, height, colourComps, bInData && m_bHasMask);
    }
  }
  bool bSwapRB = false;
  bool bTranslate = false;
  FX_DWORD outComps = 0;
  if (bOk && m_pColorSpace) {
    outComps = static_cast<FX_DWORD>(m_pColorSpace->CountComponents());
    bOk = codestreamComps == outComps;
    // Samples in the stock RGB space are written blue first, as device lines are, and then need no
    // colour space.
    if (bOk && m_pColorSpace == CPDF_ColorSpace::GetStockCS(PDFCS_DEVICERGB)) {
      bSwapRB = true;
      m_pColorSpace = nullptr;
    }
  } else if (bOk) {
    // bTranslate goes to the decoder for the file's own colours. The exception is 4 channels, kept
    // as CMYK in the stock CMYK space; 3 channels are written blue first.
    bTranslate = true;
    outComps = colours ? colours : codestreamComps;
    if (outComps == 3) {
      bSwapRB = true;
    } else if (outComps == 4) {
      m_pColorSpace = CPDF_ColorSpace::GetStockCS(PDFCS_DEVICECMYK);
      m_Family = PDFCS_DEVICECMYK;
      bTranslate = false;
    }
  }
  // Offsets are bytes within a pixel: more channels than a byte can address are not images.
  if (!bOk || outComps == 0 || outComps > 255) {
    pJpx->DestroyDecoder(pDecoder);
    return FALSE;
  }
  m_nComponents = outComps;
  int format = FXDIB_Rgb;
  int bitmapWidth = static_cast<int>(width);
  // One channel fills an 8-bit bitmap, 4 a 32-bit one, and 2 or 3 a 24-bit one. More than 4 are
  // packed into a wider 24-bit bitmap: 5 channels 10 pixels wide need 50 bytes, so (50 + 2) / 3 =
  // 17 pixels of 3 bytes are made.
  if (outComps == 1) {
    format = FXDIB_8bppRgb;
  } else if (outComps == 4) {
    format = FXDIB_Rgb32;
  } else if (outComps > 4) {
    bitmapWidth = static_cast<int>((static_cast<FX_UINT64>(width) * outComps + 2) / 3);
  }
  // The low byte of the format is taken as bits per pixel for the size check.
  bOk = bitmapWidth > 0 && RowBytes(format & 0xff, bitmapWidth, static_cast<int>(height)) != 0;
  m_pCachedBitmap = bOk ? new CFX_Bitmap : nullptr;
  if (!m_pCachedBitmap || !m_pCachedBitmap->Create(bitmapWidth, static_cast<int>(height), format)) {
    delete m_pCachedBitmap;
    m_pCachedBitmap = nullptr;
    pJpx->DestroyDecoder(pDecoder);
    return FALSE;
  }
  // Bytes the decode does not write read as 0xFF.
  FXSYS_memset(m_pCachedBitmap->GetBuffer(), 0xFF, static_cast<size_t>(m_pCachedBitmap->GetPitch()) * height);
  FX_BYTE offsets[256];
  for (FX_DWORD i = 0; i < outComps; i++)
    offsets[i] = static_cast<FX_BYTE>(i);
  // offsets[i] is the byte within a pixel that channel i goes to, so swapping 0 and 2 writes RGB
  // blue first.
  if (bSwapRB) {
    offsets[0] = 2;
    offsets[2] = 0;
  }
  // A decode that fails, or that writes another number of channels than the pixels were laid
  // out for, is no image.
  if (!pJpx->Decode(pDecoder, m_pCachedBitmap->GetBuffer(), static_cast<int32_t>(m_pCachedBitmap->GetPitch()),
                    bTranslate, offsets) ||
      static_cast<FX_DWORD>(FX_JpxDecoderChannelCount(pDecoder)) != outComps) {
    delete m_pCachedBitmap;
    m_pCachedBitmap = nullptr;
    pJpx->DestroyDecoder(pDecoder);
    return FALSE;
  }
  pJpx->DestroyDecoder(pDecoder);
  if (m_Family == PDFCS_INDEXED && m_bpc > 0 && m_bpc < 8) {
    // The decoder scales samples to 8 bits; an index needs its own bits back.
    const int shift = 8 - static_cast<int>(m_bpc);
    // Example at 4 bits: a decoded 255 shifts back by 4 to index 15. The bitmap is 8-bit here, so
    // each byte of the row is one pixel.
    for (uint32_t row = 0; row < height; row++) {
      FX_LPBYTE p = m_pCachedBitmap->GetWritableScanline(static_cast<int>(row));
      for (int col = 0; col < bitmapWidth; col++)
        p[col] = static_cast<FX_BYTE>(p[col] >> shift);
    }
  }
  return UseJpxSamples();
}

// Records the cached bitmap's samples as 8 bits per component with the bitmap's pitch. It grows
// the decode table when the decoded component count exceeds it.
FX_BOOL CPDF_BitmapSource::UseJpxSamples() {
  // A dictionary without "BitsPerComponent" left the decode entries empty: fill them for the
  // decoder's 8-bit samples.
  FX_BOOL bFillDecode = m_bpc == 0;
  m_bpc = 8;
  if (bFillDecode || m_nCompData < m_nComponents) {
    FX_DWORD from = bFillDecode ? 0 : m_nCompData;
    if (!GrowDecodeTable(m_nComponents))
      return FALSE;
    FillDefaultDecode(from);
  }
  m_SrcPitch = static_cast<FX_DWORD>(m_pCachedBitmap->GetPitch());
  return TRUE;
}

// Decodes every channel at 8 bits, interleaved, into a scratch buffer. It then splits that into a
// colour bitmap of 8, 24 or 32 bits a pixel for 1, 3 or 4 colours and, with bKeepAlpha, an 8-bit
// mask that becomes m_pMask. Example: RGB with opacity 100 pixels wide gives a 400-byte raw row.
FX_BOOL CPDF_BitmapSource::LoadJpxWithAlpha(CFX_JpxCodec* pJpx, uint32_t width, uint32_t height, uint32_t colours,
                                            bool bKeepAlpha) {
  const FX_DWORD comps = colours + 1;
  const FX_DWORD rawPitch = RowBytes(8ull * comps, static_cast<int>(width), static_cast<int>(height));
  if (!rawPitch)
    return FALSE;
  // Every component as it is (no colour conversion), the opacity last.
  CFX_JpxDecoder* pDecoder =
      pJpx->CreateDecoder(m_pStreamAcc->GetData(), static_cast<int32_t>(m_pStreamAcc->GetSize()), TRUE);
  if (!pDecoder)
    return FALSE;
  FX_LPBYTE raw = FX_AllocN<FX_BYTE>(static_cast<size_t>(rawPitch) * height);
  FX_BYTE offsets[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  // The decode must write exactly colours + 1 channels, or nothing is built.
  bool bOk = raw && pJpx->Decode(pDecoder, raw, static_cast<int32_t>(rawPitch), false, offsets) &&
             static_cast<FX_DWORD>(FX_JpxDecoderChannelCount(pDecoder)) == comps;
  pJpx->DestroyDecoder(pDecoder);
  // RGB samples without a colour space of their own (or in the stock RGB space) are kept blue
  // first, as device lines are; others keep their order for the colour space to convert.
  const bool bDeviceRgb =
      colours == 3 && (!m_pColorSpace || m_pColorSpace == CPDF_ColorSpace::GetStockCS(PDFCS_DEVICERGB));
  const int format = colours == 1 ? FXDIB_8bppRgb : (colours == 3 ? FXDIB_Rgb : FXDIB_Rgb32);
  CFX_Bitmap* pColour = bOk ? new CFX_Bitmap : nullptr;
  CFX_Bitmap* pAlpha = bOk && bKeepAlpha ? new CFX_Bitmap : nullptr;
  bOk = pColour && pColour->Create(static_cast<int>(width), static_cast<int>(height), format) &&
        (!bKeepAlpha || (pAlpha && pAlpha->Create(static_cast<int>(width), static_cast<int>(height), FXDIB_8bppMask)));
  CPDF_BitmapSource* pMask = bOk && bKeepAlpha ? new CPDF_BitmapSource : nullptr;
  if (!bOk || (bKeepAlpha && !pMask)) {
    delete pColour;
    delete pAlpha;
    FX_Free(raw);
    return FALSE;
  }
  // 4 colours fill the 4 bytes of an Rgb32 pixel; 1 or 3 colours fill an 8- or 24-bit pixel
  // exactly.
  const int bytes = format == FXDIB_Rgb32 ? 4 : static_cast<int>(colours);
  for (uint32_t row = 0; row < height; row++) {
    FX_LPCBYTE src = raw + static_cast<size_t>(row) * rawPitch;
    FX_LPBYTE colour = pColour->GetWritableScanline(static_cast<int>(row));
    FX_LPBYTE alpha = pAlpha ? pAlpha->GetWritableScanline(static_cast<int>(row)) : nullptr;
    for (uint32_t col = 0; col < width; col++, src += comps) {
      FX_LPBYTE out = colour + static_cast<size_t>(col) * bytes;
      // Device RGB is reversed into blue-first order: source bytes 2, 1, 0 go to output bytes 0,
      // 1, 2.
      for (uint32_t c = 0; c < colours; c++)
        out[c] = src[bDeviceRgb ? 2 - c : c];
      if (alpha)
        alpha[col] = src[colours];
    }
  }
  FX_Free(raw);
  if (pMask) {
    // The mask is a source over its bitmap, as a resampled mask is.
    pMask->m_pCachedBitmap = pAlpha;
    pMask->m_bFinalCache = TRUE;
    pMask->m_Width = static_cast<int>(width);
    pMask->m_Height = static_cast<int>(height);
    pMask->m_bpp = 8;
    pMask->m_AlphaFlag = FXDIB_FLAG_MASK;
    pMask->m_Pitch = pAlpha->GetPitch();
    m_pMask = pMask;
  }
  // The lines now have device RGB order and need no colour space; four colours without one are
  // CMYK.
  if (bDeviceRgb) {
    m_pColorSpace = nullptr;
  } else if (!m_pColorSpace && colours == 4) {
    m_pColorSpace = CPDF_ColorSpace::GetStockCS(PDFCS_DEVICECMYK);
    m_Family = PDFCS_DEVICECMYK;
  }
  m_pCachedBitmap = pColour;
  m_nComponents = colours;
  return UseJpxSamples();
}

// Sets the bits per pixel of the lines and allocates one line. An image mask or a single 1-bit
// component is 1 bit, up to 8 bits per pixel gives 8, and anything more 24. The pitch is rounded
// up to 4 bytes, so 101 pixels at 24 bits give 303 bytes and a pitch of 304.
FX_BOOL CPDF_BitmapSource::CreateLineBuffers() {
  if (m_bImageMask) {
    m_bpp = 1;
    m_bpc = 1;
    m_nComponents = 1;
    m_AlphaFlag = FXDIB_FLAG_MASK;
  } else {
    // Image data with no bits or no components, such as a dictionary without BitsPerComponent for
    // data other than JPEG 2000, cannot be read.
    if (!m_bpc || !m_nComponents)
      return FALSE;
    FX_UINT64 bits = static_cast<FX_UINT64>(m_bpc) * m_nComponents;
    m_bpp = bits == 1 ? 1 : (bits <= 8 ? 8 : 24);
  }
  FX_DWORD rowBytes = RowBytes(static_cast<FX_UINT64>(m_bpp), m_Width, m_Height);
  if (!rowBytes)
    return FALSE;
  m_Pitch = (rowBytes + 3) / 4 * 4;
  m_pLineBuf = static_cast<FX_LPBYTE>(FX_Alloc(m_Pitch));
  if (!m_pLineBuf)
    return FALSE;
  FXSYS_memset(m_pLineBuf, 0, m_Pitch);
  return TRUE;
}

// Runs after LoadCommon. Line buffers come first, since they fix m_bpp. Standard conversion is
// then on while the palette and decode table are built. Last, a colour key turns the output into
// 32-bit ARGB lines, width times 4 bytes, in a separate buffer.
FX_BOOL CPDF_BitmapSource::FinishLoad() {
  if (!CreateLineBuffers())
    return FALSE;
  if (m_pColorSpace && m_bStdCS)
    SwitchStdConversion(TRUE);
  LoadPalette();
  BuildDecodeLut();
  if (m_bColorKey && !m_bImageMask) {
    if (!RowBytes(32, m_Width, m_Height))
      return FALSE;
    m_bpp = 32;
    m_AlphaFlag = FXDIB_FLAG_ALPHA;
    m_Pitch = static_cast<FX_DWORD>(m_Width) * 4;
    m_pMaskedLine = static_cast<FX_LPBYTE>(FX_Alloc(m_Pitch));
    if (!m_pMaskedLine)
      return FALSE;
    FXSYS_memset(m_pMaskedLine, 0, m_Pitch);
  }
  return TRUE;
}

namespace {

// Converts one colour to an opaque ARGB value.
FX_DWORD ColourToArgb(const CPDF_ColorSpace* pCS, const FX_FLOAT* pValues) {
  FX_FLOAT R = 0, G = 0, B = 0;
  pCS->GetRGB(pValues, R, G, B);
  auto channel = [](FX_FLOAT v) { return static_cast<FX_DWORD>(std::min(255, std::max(0, FX_Round(v * 255)))); };
  return 0xFF000000 | channel(R) << 16 | channel(G) << 8 | channel(B);
}

// Colour values with room for every component of the image and of its colour space; up to 16
// live on the stack.
class ColourBuffer {
 public:
  // At least 16 values are zeroed, on the stack up to 16 and on the heap beyond. Get returns null
  // when the heap allocation failed, which callers check.
  explicit ColourBuffer(size_t count) : m_pValues(count > 16 ? FX_AllocN<FX_FLOAT>(count) : m_Local) {
    if (m_pValues)
      std::fill(m_pValues, m_pValues + (count > 16 ? count : 16), 0.0f);
  }
  ~ColourBuffer() {
    if (m_pValues != m_Local)
      FX_Free(m_pValues);
  }
  FX_NONCOPYABLE(ColourBuffer);
  FX_FLOAT* Get() { return m_pValues; }

 private:
  FX_FLOAT m_Local[16];
  FX_FLOAT* m_pValues;
};

}  // namespace

// Builds a palette only for lines of at most 8 bits per pixel with a colour space and a decode
// table. A 1-bit image gets two entries, left unset when they come out black and white. Wider ones
// get one entry per possible pixel value.
void CPDF_BitmapSource::LoadPalette() {
  if (!m_pColorSpace || m_bpc * m_nComponents > 8 || m_nCompData == 0)
    return;
  const int csComps = m_pColorSpace->CountComponents();
  ColourBuffer values(std::max<size_t>(m_nComponents, csComps > 0 ? csComps : 1));
  FX_FLOAT* pValues = values.Get();
  if (!pValues)
    return;
  if (m_bpc * m_nComponents == 1) {
    // Default-decoded 1-bit grey or RGB already reads as black and white, so no palette is set;
    // spaces of more than 3 components get none here either.
    if (m_bDefaultDecode && (m_Family == PDFCS_DEVICEGRAY || m_Family == PDFCS_DEVICERGB))
      return;
    if (csComps > 3)
      return;
    FX_FLOAT first = m_pCompData[0].m_DecodeMin;
    // The first three values are set together, so one decoded value stands for every component of
    // a grey or RGB space.
    pValues[0] = pValues[1] = pValues[2] = first;
    FX_DWORD argb0 = ColourToArgb(m_pColorSpace, pValues);
    pValues[0] = pValues[1] = pValues[2] = first + m_pCompData[0].m_DecodeStep;
    FX_DWORD argb1 = ColourToArgb(m_pColorSpace, pValues);
    if (argb0 != 0xFF000000 || argb1 != 0xFFFFFFFF) {
      SetPaletteEntry(0, argb0);
      SetPaletteEntry(1, argb1);
    }
    return;
  }
  // 8-bit grey with the default decode is its own palette, so none is set.
  if (m_pColorSpace == CPDF_ColorSpace::GetStockCS(PDFCS_DEVICEGRAY) && m_bpc == 8 && m_bDefaultDecode)
    return;
  // Example: 2 components of 2 bits give 16 entries. Index 6 (binary 0110) splits, low bits first,
  // into sample 2 for the first component and 1 for the second.
  const int count = 1 << (m_bpc * m_nComponents);
  const int mask = (1 << m_bpc) - 1;
  for (int index = 0; index < count; index++) {
    int rest = index;
    for (FX_DWORD j = 0; j < m_nComponents; j++) {
      pValues[j] = m_pCompData[j].m_DecodeMin + m_pCompData[j].m_DecodeStep * static_cast<FX_FLOAT>(rest & mask);
      rest >>= m_bpc;
    }
    // One component read where the colour space has more (a single-channel ICC image, or a grey
    // JPEG whose dictionary says RGB): the value stands for every component, so it shows grey.
    if (m_nComponents == 1 && csComps > 1 && m_Family != PDFCS_INDEXED) {
      for (int j = 1; j < csComps; j++)
        pValues[j] = pValues[0];
    }
    SetPaletteEntry(index, ColourToArgb(m_pColorSpace, pValues));
  }
}

// Builds per-component byte tables for 8-bit device images with a non-default Decode. For
// DeviceGray with Decode [1 0], entry s is (1 - s/255) times 255, that is 255 - s.
void CPDF_BitmapSource::BuildDecodeLut() {
  if (m_bDefaultDecode || m_bpc != 8 || m_nComponents > 4 || !m_pColorSpace ||
      static_cast<int>(m_nComponents) != m_pColorSpace->CountComponents() ||
      (m_Family != PDFCS_DEVICEGRAY && m_Family != PDFCS_DEVICERGB && m_Family != PDFCS_DEVICECMYK)) {
    return;
  }
  // Device components run from 0 to 1, so a decoded value is again a byte. The tables are
  // followed by room for one decoded line.
  m_pDecodeLut = static_cast<FX_LPBYTE>(FX_Alloc(256 * m_nComponents + static_cast<size_t>(m_Width) * m_nComponents));
  if (!m_pDecodeLut)
    return;
  for (FX_DWORD j = 0; j < m_nComponents; j++) {
    for (int s = 0; s < 256; s++) {
      FX_FLOAT v = (m_pCompData[j].m_DecodeMin + m_pCompData[j].m_DecodeStep * static_cast<FX_FLOAT>(s)) * 255.0f;
      m_pDecodeLut[j * 256 + s] = static_cast<FX_BYTE>(std::min(255, std::max(0, FX_Round(v))));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Progressive JBIG2 decoding and masks

int CPDF_BitmapSource::ContinueLoad(IFX_PauseQuery* pPause) {
  if (m_Status == kStatusMask)
    return ContinueLoadMask(pPause);
  if (m_Status != kStatusJbig2)
    return 0;
  CFX_CodecRegistry* pRegistry = Registry();
  CFX_Jbig2Codec* pJbig2 = pRegistry ? pRegistry->GetJbig2Module() : nullptr;
  if (GetImageDecoder() == "JPXDecode" || !pJbig2 || !m_pCachedBitmap)
    return 0;
  int status;
  if (!m_pJbig2Context) {
    m_pJbig2Context = pJbig2->CreateContext();
    if (!m_pJbig2Context)
      return 0;
    // Global segments are optional: when they cannot be read, the decode runs without them.
    const CPDF_Dictionary* pParams = m_pStreamAcc->GetImageParam();
    CPDF_Stream* pGlobals = pParams ? pParams->GetStream("JBIG2Globals") : nullptr;
    if (pGlobals) {
      m_pGlobalAcc = FX_New<CPDF_StreamAccessor>();
      if (m_pGlobalAcc && !m_pGlobalAcc->LoadAllData(pGlobals, FALSE)) {
        FX_Delete(m_pGlobalAcc);
        m_pGlobalAcc = nullptr;
      }
    }
    status = pJbig2->StartDecode(m_pJbig2Context, m_Width, m_Height, m_pStreamAcc->GetData(), m_pStreamAcc->GetSize(),
                                 m_pGlobalAcc ? m_pGlobalAcc->GetData() : nullptr,
                                 m_pGlobalAcc ? m_pGlobalAcc->GetSize() : 0, m_pCachedBitmap->GetBuffer(),
                                 static_cast<int>(m_pCachedBitmap->GetPitch()), pPause);
  } else {
    status = pJbig2->ContinueDecode(m_pJbig2Context, pPause);
  }
  if (status == FXCODEC_JBIG2_TOBECONTINUE)
    return 2;
  if (status != FXCODEC_JBIG2_FINISHED) {
    // An error, or memory that ran out, leaves no image behind.
    delete m_pCachedBitmap;
    m_pCachedBitmap = nullptr;
    FX_Delete(m_pGlobalAcc);
    m_pGlobalAcc = nullptr;
    pJbig2->DestroyContext(m_pJbig2Context);
    m_pJbig2Context = nullptr;
    m_Status = kStatusIdle;
    return 0;
  }
  // The image is done; a mask started beside it that is still working takes over the rest of the
  // load.
  m_Status = kStatusIdle;
  int result = 1;
  if (m_bHasMask && m_pMask && m_pMask->m_Status != kStatusIdle) {
    // The mask started beside the image and still has work to do.
    m_Status = kStatusMask;
    result = ContinueLoadMask(pPause);
  }
  SwitchStdConversion(FALSE);
  return result;
}

// A soft mask wins over a Mask stream; a Mask array is a colour key read in LoadColorInfo and
// yields no stream here. A Matte array, when the image has at least as many components as its
// colour space, becomes m_MatteColor as RGB with the top byte cleared.
const CPDF_Stream* CPDF_BitmapSource::FindMask() {
  m_MatteColor = 0xFFFFFFFF;
  CPDF_Stream* pSMask = m_pDict->GetStream("SMask");
  if (pSMask) {
    CPDF_Dictionary* pMaskDict = pSMask->GetDict();
    CPDF_Array* pMatte = pMaskDict ? pMaskDict->GetArray("Matte") : nullptr;
    if (pMatte && m_pColorSpace && m_nComponents >= static_cast<FX_DWORD>(m_pColorSpace->CountComponents())) {
      ColourBuffer values(m_nComponents);
      if (FX_FLOAT* pValues = values.Get()) {
        for (FX_DWORD i = 0; i < m_nComponents; i++)
          pValues[i] = pMatte->GetNumberAt(static_cast<int>(i));
        m_MatteColor = ColourToArgb(m_pColorSpace, pValues) & 0xFFFFFF;
      }
    }
    return pSMask;
  }
  CPDF_Object* pMask = m_pDict->GetElementValue("Mask");
  return pMask && pMask->IsStream() ? pMask->AsStream() : nullptr;
}

// The mask is loaded with no mask of its own, no resources and standard conversion. While the
// image is idle, a pending mask puts it in kStatusMask. During a JBIG2 decode the image keeps
// kStatusJbig2, and ContinueLoad hands over to the mask afterwards.
int CPDF_BitmapSource::StartLoadMask() {
  m_pMaskStream = FindMask();
  if (!m_pMaskStream)
    return 1;
  m_pMask = new CPDF_BitmapSource;
  if (!m_pMask)
    return 1;
  int ret = m_pMask->StartLoad(m_pDocument, m_pMaskStream, FALSE, nullptr, nullptr, TRUE);
  if (ret == 2 && m_Status == kStatusIdle)
    m_Status = kStatusMask;
  return EndMaskStep(ret);
}

// Ends a mask step: 2 keeps waiting, 0 drops the mask, and a finished mask is fitted to the image.
// The image's own result is 1 in both of the latter cases.
int CPDF_BitmapSource::EndMaskStep(int ret) {
  if (ret == 2)
    return 2;
  if (ret == 0) {
    // A mask that cannot be had is absent; the image itself stands.
    delete m_pMask;
    m_pMask = nullptr;
  } else {
    FitMaskToImage();
  }
  return 1;
}

// A mask already gone or finished ends the mask state at once. Otherwise it is advanced, and the
// image leaves kStatusMask as soon as the mask stops asking for more.
int CPDF_BitmapSource::ContinueLoadMask(IFX_PauseQuery* pPause) {
  if (!m_pMask || m_pMask->m_Status == kStatusIdle) {
    m_Status = kStatusIdle;
    return 1;
  }
  int ret = m_pMask->ContinueLoad(pPause);
  if (ret != 2) {
    SwitchStdConversion(FALSE);
    m_Status = kStatusIdle;
  }
  return EndMaskStep(ret);
}

// Loads the mask synchronously with standard conversion, then resamples it to the image size.
// Returns null when either step fails. Unlike FitMaskToImage, it never keeps a larger mask.
CPDF_BitmapSource* CPDF_BitmapSource::LoadMaskOneCall() {
  const CPDF_Stream* pMaskStream = FindMask();
  if (!pMaskStream)
    return nullptr;
  CPDF_BitmapSource* pMask = new CPDF_BitmapSource;
  if (!pMask)
    return nullptr;
  if (!pMask->Load(m_pDocument, pMaskStream, nullptr, nullptr, nullptr, nullptr, TRUE)) {
    delete pMask;
    return nullptr;
  }
  if ((pMask->GetWidth() != m_Width || pMask->GetHeight() != m_Height) && !pMask->ResampleTo(m_Width, m_Height)) {
    delete pMask;
    return nullptr;
  }
  return pMask;
}

// A mask of the image's size stays. With m_bKeepLargerMask, one larger in either direction stays
// too, so for a 100 by 100 image a 200 by 50 mask is kept. Otherwise it is resampled, and dropped
// when that fails.
void CPDF_BitmapSource::FitMaskToImage() {
  if (!m_pMask || (m_pMask->GetWidth() == m_Width && m_pMask->GetHeight() == m_Height))
    return;
  if (m_bKeepLargerMask && (m_pMask->GetWidth() > m_Width || m_pMask->GetHeight() > m_Height))
    return;
  if (!m_pMask->ResampleTo(m_Width, m_Height)) {
    delete m_pMask;
    m_pMask = nullptr;
  }
}

// Turns this source into an 8-bit mask of the given size. The whole source is converted to 8-bit
// mask form, stretched, and kept as the final cached bitmap, with the decoder and palette dropped.
FX_BOOL CPDF_BitmapSource::ResampleTo(int width, int height) {
  if (!RowBytes(8, width, height))
    return FALSE;
  CFX_Bitmap* pWhole = CloneConvert(FXDIB_8bppMask);
  if (!pWhole)
    return FALSE;
  CFX_Bitmap* pResampled = pWhole->StretchTo(width, height);
  delete pWhole;
  if (!pResampled)
    return FALSE;
  if (pResampled->GetFormat() != FXDIB_8bppMask && !pResampled->ConvertFormat(FXDIB_8bppMask)) {
    delete pResampled;
    return FALSE;
  }
  delete m_pCachedBitmap;
  m_pCachedBitmap = pResampled;
  delete m_pDecoder;
  m_pDecoder = nullptr;
  m_bFinalCache = TRUE;
  m_Width = width;
  m_Height = height;
  m_bpp = 8;
  m_AlphaFlag = FXDIB_FLAG_MASK;
  m_Pitch = pResampled->GetPitch();
  SetPalette(nullptr, 0);
  return TRUE;
}
