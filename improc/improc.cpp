// Our image-processing module "improc.api": the functions of improc_api.h over one simple coder.
//
// Each encode gives one layer with one part covering the whole image:
//   - bitonal coding (a "bitonal" profile, or direct parameters on an image that is only black and
//     white): the image thresholded at mid grey and coded as CCITT Group 4 (densorcore's fax
//     encoder), one component, 1 bit;
//   - picture coding (everything else): JPEG baseline through libjpeg at the profile's picture
//     quality (the background "iw44" quality of a split profile) or the parameters' quality, one
//     component when every pixel is grey, else three.
// Not done: JBIG2 and JPEG 2000 coding, foreground/background segmentation (a split profile is
// coded as one picture), subsampling, mask parts and shared globals.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <csetjmp>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "fxcodec/fx_codec_fax.h"
#include "fxcrt/fx_memory.h"
#include "improc_api.h"

#ifdef _WIN32
#define IMPROC_EXPORT
#else
#define IMPROC_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// The quality a picture gets when nothing asks for another.
const int kDefaultQuality = 72;

struct ImprocPart {
  ImprocPartInfo m_Info = {};
  std::vector<uint8_t> m_Bytes;
};

struct ImprocLayer {
  std::vector<std::unique_ptr<ImprocPart>> m_Parts;
};

struct ImprocContext {
  int m_Reserved = 0;
};

enum class Coding { kAuto, kPicture, kBitonal };

// A byte buffer left uncleared when it grows: the image is copied in whole right after.
class PixelBuffer {
 public:
  const uint8_t* data() const { return m_pBytes.get(); }
  uint8_t* data() { return m_pBytes.get(); }
  size_t size() const { return m_Size; }
  bool empty() const { return m_Size == 0; }
  const uint8_t* begin() const { return data(); }
  const uint8_t* end() const { return data() + m_Size; }
  void clear() {
    m_pBytes.reset();
    m_Size = 0;
  }
  // Throws std::bad_alloc as a vector would.
  void resize_uninitialised(size_t size) {
    m_pBytes.reset(new uint8_t[size]);
    m_Size = size;
  }

 private:
  std::unique_ptr<uint8_t[]> m_pBytes;
  size_t m_Size = 0;
};

struct ImprocEncoder {
  Coding m_Coding = Coding::kAuto;
  int m_Quality = kDefaultQuality;
  PixelBuffer m_Pixels;  // 24-bit, blue green red, rows packed width * 3 apart
  int m_Width = 0;
  int m_Height = 0;
  int m_Dpi = 0;
  std::vector<std::unique_ptr<ImprocLayer>> m_Layers;
};

template <typename T>
T* FromHandle(ImprocHandle h) {
  return reinterpret_cast<T*>(h);
}
template <typename T>
ImprocHandle ToHandle(T* p) {
  return reinterpret_cast<ImprocHandle>(p);
}
void SetStatus(int* status, int value) {
  if (status)
    *status = value;
}

// The fax encoder allocates through the core's memory manager. This module keeps a pool of its
// own, without heap fall-back, so that the one block is all there is to give back when the module
// is unloaded (it is loaded once per compression run).
const size_t kPoolSize = 24 << 20;

struct PoolHolder {
  CFX_MemoryManager* m_pManager = nullptr;
  ~PoolHolder() {
    if (m_pManager)
      free(m_pManager->m_pBlock);
  }
};
PoolHolder g_Pool;

void EnsureMemoryManager() {
#if !defined(DENSOR_SYSTEM_ALLOCATOR)
  if (!g_Pool.m_pManager)
    g_Pool.m_pManager = FX_CreateFixedMemoryManager(kPoolSize, FALSE);
#endif
}

// A profile's text as ASCII (the vocabulary is ASCII; anything else becomes '?').
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text)
    out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

// The value of attr="..." in the first element at or after from, or empty.
std::string AttributeAfter(const std::string& xml, size_t from, const char* attr) {
  std::string key = std::string(attr) + "=\"";
  size_t at = xml.find(key, from);
  if (at == std::string::npos)
    return std::string();
  at += key.size();
  size_t end = xml.find('"', at);
  return end == std::string::npos ? std::string() : xml.substr(at, end - at);
}

int ClampQuality(int q) {
  return q < 1 ? 1 : (q > 100 ? 100 : q);
}

bool IsGrey(const ImprocEncoder& enc) {
  const uint8_t* p = enc.m_Pixels.data();
  for (size_t i = 0, n = enc.m_Pixels.size(); i < n; i += 3) {
    if (p[i] != p[i + 1] || p[i] != p[i + 2])
      return false;
  }
  return true;
}

bool IsBlackAndWhite(const ImprocEncoder& enc) {
  for (uint8_t v : enc.m_Pixels) {
    if (v != 0 && v != 0xFF)
      return false;
  }
  return IsGrey(enc);
}

struct JpegError {
  jpeg_error_mgr m_Mgr;
  std::jmp_buf m_Jump;
};

void OnJpegError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->m_Jump, 1);
}
void OnJpegMessage(j_common_ptr) {}

bool EncodeJpeg(const ImprocEncoder& enc, bool grey, std::vector<uint8_t>* out) {
  jpeg_compress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.m_Mgr);
  err.m_Mgr.error_exit = OnJpegError;
  err.m_Mgr.output_message = OnJpegMessage;
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  std::vector<uint8_t> row(static_cast<size_t>(enc.m_Width) * 3);
  if (setjmp(err.m_Jump)) {
    jpeg_destroy_compress(&cinfo);
    free(mem);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &mem, &memSize);
  cinfo.image_width = static_cast<JDIMENSION>(enc.m_Width);
  cinfo.image_height = static_cast<JDIMENSION>(enc.m_Height);
  cinfo.input_components = grey ? 1 : 3;
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, ClampQuality(enc.m_Quality), TRUE);
  // Huffman tables fitted to this image (still baseline): the standard tables cost several percent.
  cinfo.optimize_coding = TRUE;
  // No JFIF marker: the PDF dictionary carries size and colour space, and readers need no more.
  cinfo.write_JFIF_header = FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  const size_t srcPitch = static_cast<size_t>(enc.m_Width) * 3;
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t* src = enc.m_Pixels.data() + cinfo.next_scanline * srcPitch;
    for (int x = 0; x < enc.m_Width; ++x) {
      if (grey) {
        row[x] = src[x * 3];
      } else {
        row[x * 3] = src[x * 3 + 2];
        row[x * 3 + 1] = src[x * 3 + 1];
        row[x * 3 + 2] = src[x * 3];
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  out->assign(mem, mem + memSize);
  jpeg_destroy_compress(&cinfo);
  free(mem);
  return true;
}

bool EncodeG4(const ImprocEncoder& enc, std::vector<uint8_t>* out) {
  const int pitch = (enc.m_Width + 7) / 8;
  std::vector<uint8_t> bits(static_cast<size_t>(pitch) * enc.m_Height, 0);
  for (int y = 0; y < enc.m_Height; ++y) {
    const uint8_t* src = enc.m_Pixels.data() + static_cast<size_t>(y) * enc.m_Width * 3;
    uint8_t* dest = bits.data() + static_cast<size_t>(y) * pitch;
    for (int x = 0; x < enc.m_Width; ++x) {
      int luma = (src[x * 3] * 114 + src[x * 3 + 1] * 587 + src[x * 3 + 2] * 299) / 1000;
      if (luma >= 128)
        dest[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));  // 1 is white
    }
  }
  EnsureMemoryManager();
  CFX_FaxCodec codec;
  uint8_t* coded = nullptr;
  uint32_t size = 0;
  if (!codec.Encode(bits.data(), enc.m_Width, enc.m_Height, pitch, &coded, &size))
    return false;
  out->assign(coded, coded + size);
  FX_Free(coded);
  return true;
}

}  // namespace

extern "C" {

IMPROC_EXPORT ImprocHandle IMPROC_CALL ImprocCreateContext(int) {
  return ToHandle(new (std::nothrow) ImprocContext);
}

IMPROC_EXPORT int IMPROC_CALL ImprocReleaseContext(ImprocHandle context) {
  delete FromHandle<ImprocContext>(context);
  return 1;
}

IMPROC_EXPORT ImprocHandle IMPROC_CALL ImprocCreateEncoder(int* status) {
  ImprocEncoder* enc = new (std::nothrow) ImprocEncoder;
  SetStatus(status, enc ? 0 : -1);
  return ToHandle(enc);
}

IMPROC_EXPORT int IMPROC_CALL ImprocReleaseEncoder(ImprocHandle encoder) {
  delete FromHandle<ImprocEncoder>(encoder);
  return 1;
}

IMPROC_EXPORT void IMPROC_CALL ImprocDefaultParams(ImprocParams* params) {
  if (!params)
    return;
  memset(params, 0, sizeof(*params));
  params->m_Mode = 2;
  params->m_Quality = kDefaultQuality;
  params->m_ColorMode = 2;
  params->m_FgSubsample = 12;
  params->m_BgSubsample = 3;
  params->m_NoiseThreshold = 0.016f;
}

IMPROC_EXPORT int IMPROC_CALL ImprocSetParams(ImprocHandle encoder, const ImprocParams* params) {
  ImprocEncoder* enc = FromHandle<ImprocEncoder>(encoder);
  if (!enc || !params)
    return 0;
  enc->m_Coding = Coding::kAuto;
  enc->m_Quality = ClampQuality(params->m_Quality);
  return 1;
}

IMPROC_EXPORT int IMPROC_CALL ImprocSetProfile(ImprocHandle encoder, const char16_t* profile) {
  ImprocEncoder* enc = FromHandle<ImprocEncoder>(encoder);
  if (!enc || !profile)
    return 0;
  std::string xml = Narrow(profile);
  size_t at = xml.find("<profile");
  if (at == std::string::npos)
    return 0;
  if (AttributeAfter(xml, at, "encode-mode") == "bitonal") {
    enc->m_Coding = Coding::kBitonal;
    return 1;
  }
  enc->m_Coding = Coding::kPicture;
  size_t bg = xml.find("id=\"background\"", at);
  std::string quality = AttributeAfter(xml, bg == std::string::npos ? at : bg, "quality");
  enc->m_Quality = quality.empty() ? kDefaultQuality : ClampQuality(atoi(quality.c_str()));
  return 1;
}

IMPROC_EXPORT int IMPROC_CALL ImprocSetImage(ImprocHandle encoder, const uint8_t* pixels, int stride, int,
                                             int width, int height, int dpi) {
  ImprocEncoder* enc = FromHandle<ImprocEncoder>(encoder);
  if (!enc || !pixels || width <= 0 || height <= 0 || width > 0x1FFFF || height > 0x1FFFF || stride < width * 3)
    return 0;
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  enc->m_Pixels.clear();
  enc->m_Layers.clear();
  try {
    enc->m_Pixels.resize_uninitialised(rowBytes * height);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  for (int y = 0; y < height; ++y)
    memcpy(enc->m_Pixels.data() + rowBytes * y, pixels + static_cast<size_t>(stride) * y, rowBytes);
  enc->m_Width = width;
  enc->m_Height = height;
  enc->m_Dpi = dpi;
  return 1;
}

IMPROC_EXPORT int IMPROC_CALL ImprocEncode(ImprocHandle encoder) {
  ImprocEncoder* enc = FromHandle<ImprocEncoder>(encoder);
  if (!enc || enc->m_Pixels.empty())
    return 0;
  enc->m_Layers.clear();
  try {
    std::unique_ptr<ImprocPart> part(new ImprocPart);
    ImprocPartInfo& info = part->m_Info;
    info.m_Width = enc->m_Width;
    info.m_Height = enc->m_Height;
    info.m_XResolution = info.m_YResolution = enc->m_Dpi;
    bool bitonal = enc->m_Coding == Coding::kBitonal || (enc->m_Coding == Coding::kAuto && IsBlackAndWhite(*enc));
    bool ok;
    if (bitonal) {
      info.m_ResultType = IMPROC_RESULT_CCITT;
      info.m_Components = 1;
      info.m_BitsPerComponent = 1;
      ok = EncodeG4(*enc, &part->m_Bytes);
    } else {
      bool grey = IsGrey(*enc);
      info.m_ResultType = IMPROC_RESULT_DCT;
      info.m_Components = grey ? 1 : 3;
      info.m_BitsPerComponent = 8;
      ok = EncodeJpeg(*enc, grey, &part->m_Bytes);
    }
    if (!ok)
      return 0;
    info.m_Data = ToHandle(part.get());
    std::unique_ptr<ImprocLayer> layer(new ImprocLayer);
    layer->m_Parts.push_back(std::move(part));
    enc->m_Layers.push_back(std::move(layer));
  } catch (const std::bad_alloc&) {
    enc->m_Layers.clear();
    return 0;
  }
  return 1;
}

IMPROC_EXPORT int IMPROC_CALL ImprocLayerCount(ImprocHandle encoder, int* status) {
  ImprocEncoder* enc = FromHandle<ImprocEncoder>(encoder);
  SetStatus(status, enc ? 0 : -1);
  return enc ? static_cast<int>(enc->m_Layers.size()) : 0;
}

IMPROC_EXPORT ImprocHandle IMPROC_CALL ImprocGetLayer(ImprocHandle encoder, int index, int* status) {
  ImprocEncoder* enc = FromHandle<ImprocEncoder>(encoder);
  if (!enc || index < 0 || static_cast<size_t>(index) >= enc->m_Layers.size()) {
    SetStatus(status, -1);
    return 0;
  }
  SetStatus(status, 0);
  return ToHandle(enc->m_Layers[index].get());
}

IMPROC_EXPORT int IMPROC_CALL ImprocPartCount(ImprocHandle layer, int* status) {
  ImprocLayer* l = FromHandle<ImprocLayer>(layer);
  SetStatus(status, l ? 0 : -1);
  return l ? static_cast<int>(l->m_Parts.size()) : 0;
}

IMPROC_EXPORT ImprocHandle IMPROC_CALL ImprocGetPart(ImprocHandle layer, int index, int* status) {
  ImprocLayer* l = FromHandle<ImprocLayer>(layer);
  if (!l || index < 0 || static_cast<size_t>(index) >= l->m_Parts.size()) {
    SetStatus(status, -1);
    return 0;
  }
  SetStatus(status, 0);
  return ToHandle(l->m_Parts[index].get());
}

IMPROC_EXPORT int IMPROC_CALL ImprocGetPartInfo(ImprocHandle part, ImprocPartInfo* info) {
  ImprocPart* p = FromHandle<ImprocPart>(part);
  if (!p || !info)
    return 0;
  *info = p->m_Info;
  return 1;
}

// A data handle is the part that holds the bytes.
IMPROC_EXPORT uint32_t IMPROC_CALL ImprocDataSize(ImprocHandle data, int* status) {
  ImprocPart* p = FromHandle<ImprocPart>(data);
  SetStatus(status, p ? 0 : -1);
  return p ? static_cast<uint32_t>(p->m_Bytes.size()) : 0;
}

IMPROC_EXPORT const uint8_t* IMPROC_CALL ImprocLockData(ImprocHandle data, int* status) {
  ImprocPart* p = FromHandle<ImprocPart>(data);
  if (!p || p->m_Bytes.empty()) {
    SetStatus(status, -1);
    return nullptr;
  }
  uint8_t* copy = static_cast<uint8_t*>(malloc(p->m_Bytes.size()));
  if (copy)
    memcpy(copy, p->m_Bytes.data(), p->m_Bytes.size());
  SetStatus(status, copy ? 0 : -1);
  return copy;
}

IMPROC_EXPORT int IMPROC_CALL ImprocFreeData(const uint8_t* bytes) {
  free(const_cast<uint8_t*>(bytes));
  return 1;
}

}  // extern "C"
