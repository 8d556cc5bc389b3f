// The TIFF module over libtiff's client-procedure interface.
#include "fxcodec/fx_codec_tiff.h"

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <tiffio.h>

#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"
#include "fxcodec/fx_codec_icc.h"
#include "fxcrt/fx_basic.h"
#include "graphics/fx_dib.h"

namespace {

// libtiff never allocates one block larger than this for a file of ours, whatever its tags say.
constexpr tmsize_t kMaxSingleAlloc = static_cast<tmsize_t>(FXCODEC_MAX_DECODED_SIZE);

}  // namespace

// One context per decoder or encoder, handed to libtiff as the client handle that every I/O
// procedure below receives.
struct FXTIFF_Context {
  IFX_FileRead* m_pFileRead = nullptr;
  IFX_FileWrite* m_pFileWrite = nullptr;
  // Writing: libtiff reads back directories it wrote. A stream with a reading face serves that
  // itself; for any other the context keeps a copy of what was written.
  IFX_FileRead* m_pWrittenFile = nullptr;
  CFX_BinaryBuffer* m_pWritten = nullptr;
  // Single cursor shared by ReadProc and WriteProc and moved by SeekProc.
  uint64_t m_Offset = 0;
  TIFF* m_pTif = nullptr;
  // Built by LoadFrameInfo for 4-sample frames with an ICC profile, read by PutCmykContig, and
  // released when the next frame loads or the context closes.
  CFX_IccTransform* m_pIccTransform = nullptr;
  int m_nFrames = 0;  // reading: frames; writing: pages
  // Pages written so far when m_nFrames is not 1; it gives each page its 1-based number.
  int m_nPageCounter = 0;
  bool m_bReading = false;
};

namespace {

// Null when either the module manager or its ICC codec is absent, which turns every ICC step into
// a no-op.
CFX_IccCodec* IccModule() {
  CPDF_ModuleManager* manager = CPDF_ModuleManager::Get();
  return manager ? manager->GetIccCodec() : nullptr;
}

// The transform can only be destroyed through the codec, but the pointer is cleared in every case.
void FreeIccTransform(FXTIFF_Context* ctx) {
  if (ctx->m_pIccTransform && IccModule())
    IccModule()->DestroyTransform(ctx->m_pIccTransform);
  ctx->m_pIccTransform = nullptr;
}

// Reads at the context's position; the last block of a stream may be shorter than asked.
tmsize_t ReadFrom(FXTIFF_Context* ctx, IFX_FileRead* file, const uint8_t* memory, uint64_t total, void* buf,
                  tmsize_t size) {
  // The read is clamped to what remains. For example, total 100, offset 90 and size 32 read 10
  // bytes and leave the offset at 100. A failed ReadBlock returns 0 and leaves the offset
  // unchanged.
  if (ctx->m_Offset >= total)
    return 0;
  uint64_t n = static_cast<uint64_t>(size);
  if (n > total - ctx->m_Offset)
    n = total - ctx->m_Offset;
  if (file) {
    if (!file->ReadBlock(buf, static_cast<FX_FILESIZE>(ctx->m_Offset), static_cast<size_t>(n)))
      return 0;
  } else {
    memcpy(buf, memory + ctx->m_Offset, static_cast<size_t>(n));
  }
  ctx->m_Offset += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t ReadProc(thandle_t handle, void* buf, tmsize_t size) {
  FXTIFF_Context* ctx = static_cast<FXTIFF_Context*>(handle);
  if (size <= 0)
    return 0;
  // Reads go to the input file, else the written stream's reading face, else the copy buffer, so a
  // writing context reads back what it wrote.
  IFX_FileRead* file = ctx->m_pFileRead ? ctx->m_pFileRead : ctx->m_pWrittenFile;
  if (file)
    return ReadFrom(ctx, file, nullptr, static_cast<uint64_t>(file->GetSize()), buf, size);
  if (ctx->m_pWritten)
    return ReadFrom(ctx, nullptr, ctx->m_pWritten->GetBuffer(), static_cast<uint64_t>(ctx->m_pWritten->GetSize()), buf,
                    size);
  return 0;
}

tmsize_t WriteProc(thandle_t handle, void* buf, tmsize_t size) {
  FXTIFF_Context* ctx = static_cast<FXTIFF_Context*>(handle);
  // Offsets past 0x7FFFFFFF are refused. The copy buffer is grown to cover offset+size before the
  // bytes are placed at offset, so rewrites of earlier regions stay mirrored.
  if (!ctx->m_pFileWrite || size <= 0 || ctx->m_Offset > 0x7FFFFFFF)
    return 0;
  if (!ctx->m_pFileWrite->WriteBlock(buf, static_cast<FX_FILESIZE>(ctx->m_Offset), static_cast<size_t>(size)))
    return 0;
  if (ctx->m_pWritten) {
    const uint64_t end = ctx->m_Offset + static_cast<uint64_t>(size);
    const FX_STRSIZE have = ctx->m_pWritten->GetSize();
    if (end > static_cast<uint64_t>(have) && !ctx->m_pWritten->AppendBlock(nullptr, static_cast<FX_STRSIZE>(end - have)))
      return 0;
    memcpy(ctx->m_pWritten->GetBuffer() + ctx->m_Offset, buf, static_cast<size_t>(size));
  }
  ctx->m_Offset += static_cast<uint64_t>(size);
  return size;
}

toff_t SizeProc(thandle_t handle) {
  FXTIFF_Context* ctx = static_cast<FXTIFF_Context*>(handle);
  if (ctx->m_pFileRead)
    return static_cast<toff_t>(ctx->m_pFileRead->GetSize());
  return ctx->m_pFileWrite ? static_cast<toff_t>(ctx->m_pFileWrite->GetSize()) : 0;
}

// SEEK_END counts back from the end: size 100 and offset 10 give 90. An offset past the size, or
// an unknown whence, returns -1 without moving.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  FXTIFF_Context* ctx = static_cast<FXTIFF_Context*>(handle);
  switch (whence) {
    case SEEK_SET:
      ctx->m_Offset = offset;
      break;
    case SEEK_CUR:
      ctx->m_Offset += offset;
      break;
    case SEEK_END: {
      toff_t size = SizeProc(handle);
      if (offset > size)
        return static_cast<toff_t>(-1);
      ctx->m_Offset = size - offset;
      break;
    }
    default:
      return static_cast<toff_t>(-1);
  }
  return ctx->m_Offset;
}

// Frees nothing; CloseContext releases the context, and the streams are never freed in this file.
int CloseProc(thandle_t) {
  return 0;
}

// Reporting no mapping keeps libtiff reading through ReadProc.
int MapProc(thandle_t, void**, toff_t*) {
  return 0;
}

void UnmapProc(thandle_t, void*, toff_t) {}

// libtiff's messages stay quiet: results tell the caller what failed.
int QuietHandler(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

// The options cap any single libtiff allocation and silence its messages. They are freed once the
// open call returns, whether or not it succeeded.
TIFF* OpenTiff(FXTIFF_Context* ctx, const char* mode) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options)
    return nullptr;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxSingleAlloc);
  TIFFOpenOptionsSetErrorHandlerExtR(options, QuietHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, QuietHandler, nullptr);
  TIFF* tif = TIFFClientOpenExt("Tiff Image", mode, ctx, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                MapProc, UnmapProc, options);
  TIFFOpenOptionsFree(options);
  return tif;
}

// Accepts null. TIFFClose runs first, while the I/O procedures still have their context and copy
// buffer.
void CloseContext(FXTIFF_Context* ctx) {
  if (!ctx)
    return;
  if (ctx->m_pTif)
    TIFFClose(ctx->m_pTif);
  FreeIccTransform(ctx);
  FX_Delete(ctx->m_pWritten);
  FX_Delete(ctx);
}

// Yields fallback when the tag is absent; only suited to tags that fill a single value of type T.
template <typename T>
T GetField(TIFF* tif, ttag_t tag, T fallback = 0) {
  T value = fallback;
  if (!TIFFGetField(tif, tag, &value))
    return fallback;
  return value;
}

// The value stored includes the terminating NUL, so size is strlen+1.
void StoreString(TIFF* tif, ttag_t tag, CFX_ExifBlock& exif) {
  char* text = nullptr;
  if (TIFFGetField(tif, tag, &text) && text)
    exif.SetTagValue(tag, text, static_cast<uint32_t>(strlen(text) + 1));
}

// Red in the low byte, then green, blue and alpha 0xFF on top, the packing of libtiff's RGBA
// raster.
uint32_t PackRGB(int r, int g, int b) {
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16) |
         0xFF000000u;
}

// libtiff's RGBA reader calls this for 8-bit CMYK data: the frame's ICC transform converts, else
// the built-in table.
void PutCmykContig(TIFFRGBAImage* img, uint32_t* cp, uint32_t, uint32_t, uint32_t w, uint32_t h, int32_t fromskew,
                   int32_t toskew, unsigned char* pp) {
  // Writes h rows of w pixels. pp steps by the sample count so extra samples are skipped, and
  // fromskew and toskew, supplied by libtiff, skip to the next row on each side. With a transform,
  // each pixel goes through the ICC codec one at a time into BGR order.
  FXTIFF_Context* ctx = static_cast<FXTIFF_Context*>(TIFFClientdata(img->tif));
  CFX_IccCodec* icc = ctx->m_pIccTransform ? IccModule() : nullptr;
  const int spp = img->samplesperpixel;
  for (; h > 0; --h) {
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t r, g, b;
      if (icc) {
        uint8_t bgr[3];
        icc->TranslateScanline(ctx->m_pIccTransform, bgr, pp, 1);
        r = bgr[2];
        g = bgr[1];
        b = bgr[0];
      } else {
        CmykToSrgbBytes(pp[0], pp[1], pp[2], pp[3], r, g, b);
      }
      *cp++ = PackRGB(r, g, b);
      pp += spp;
    }
    cp += toskew;
    pp += fromskew * spp;
  }
}

// The whole frame as RGBA into a 32-bit bitmap's buffer (then BGRA); false when libtiff cannot.
bool DecodeRGBA(FXTIFF_Context* ctx, CFX_Bitmap* bitmap) {
  TIFF* tif = ctx->m_pTif;
  const uint32_t width = static_cast<uint32_t>(bitmap->GetWidth());
  const uint32_t height = static_cast<uint32_t>(bitmap->GetHeight());
  // TIFFRGBAImageGet fills width*height contiguous words, so any padded pitch is refused.
  if (bitmap->GetPitch() != width * 4)
    return false;
  char message[1024];
  TIFFRGBAImage img;
  if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&img, tif, 1, message))
    return false;
  // Requesting the file's own orientation means libtiff flips nothing. A missing or zero tag falls
  // back to top-left.
  img.req_orientation = GetField<uint16_t>(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  if (!img.req_orientation)
    img.req_orientation = ORIENTATION_TOPLEFT;
  // The CMYK routine replaces libtiff's only for contiguous 8-bit separated data with at least
  // four samples.
  if (img.photometric == PHOTOMETRIC_SEPARATED && img.isContig && img.bitspersample == 8 &&
      img.samplesperpixel >= 4)
    img.put.contig = PutCmykContig;
  uint32_t* raster = reinterpret_cast<uint32_t*>(bitmap->GetBuffer());
  const int ok = TIFFRGBAImageGet(&img, raster, width, height);
  TIFFRGBAImageEnd(&img);
  if (!ok)
    return false;
  // Swaps bytes 0 and 2 of every pixel, turning the raster's RGBA byte order into BGRA. The pixel
  // count is taken in 64 bits.
  uint8_t* p = bitmap->GetBuffer();
  for (uint64_t i = 0; i < static_cast<uint64_t>(width) * height; ++i, p += 4) {
    uint8_t t = p[0];
    p[0] = p[2];
    p[2] = t;
  }
  return true;
}

// Striped palette and RGB frames, line by line.
bool DecodeLines(FXTIFF_Context* ctx, CFX_Bitmap* bitmap) {
  TIFF* tif = ctx->m_pTif;
  const uint16_t spp = GetField<uint16_t>(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  const uint16_t bps = GetField<uint16_t>(tif, TIFFTAG_BITSPERSAMPLE, 1);
  const uint16_t photometric = GetField<uint16_t>(tif, TIFFTAG_PHOTOMETRIC);
  const uint16_t planar = GetField<uint16_t>(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  const int bits = spp * bps;
  const int bpp = bitmap->GetBPP();
  // Accepted pairs are 1 bit total into 1bpp, a single 4- or 8-bit sample into 8bpp, and 9 to 24
  // bits into 24bpp. For example, 3 samples × 8 bits = 24 selects the RGB path.
  if (bits == 1) {
    if (bpp != 1)
      return false;
  } else if (bits <= 8) {
    if (bpp != 8 || spp != 1 || (bps != 4 && bps != 8))
      return false;
  } else if (bits <= 24) {
    if (bpp != 24)
      return false;
  } else {
    return false;
  }
  if (TIFFIsTiled(tif) || planar != PLANARCONFIG_CONTIG)
    return false;
  // 1bpp and 8bpp need a colormap, and 24bpp needs RGB.
  if (bpp <= 8 ? photometric != PHOTOMETRIC_PALETTE : photometric != PHOTOMETRIC_RGB)
    return false;
  if (bpp <= 8) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue))
      return false;
    // entries is 2, 16 or 256. Each 16-bit colormap value keeps its high byte (0xFFFF becomes
    // 0xFF), packed as 0xAARRGGBB with full alpha.
    const int entries = 1 << bps;
    FX_DWORD palette[256];
    for (int i = 0; i < entries; ++i)
      palette[i] = 0xFF000000u | ((red[i] >> 8) << 16) | ((green[i] >> 8) << 8) | (blue[i] >> 8);
    bitmap->SetPalette(palette, entries);
  }
  const tmsize_t line_size = TIFFScanlineSize(tif);
  if (line_size <= 0)
    return false;
  // One scanline buffer serves every row.
  uint8_t* line = static_cast<uint8_t*>(FX_Alloc(static_cast<size_t>(line_size)));
  if (!line) {
    TIFFErrorExtR(tif, "Tiff Image", "No space for scanline buffer");
    return false;
  }
  const int width = bitmap->GetWidth();
  const size_t pitch = bitmap->GetPitch();
  bool ok = true;
  for (int y = 0; y < bitmap->GetHeight(); ++y) {
    if (TIFFReadScanline(tif, line, static_cast<uint32_t>(y), 0) < 0) {
      ok = false;
      break;
    }
    uint8_t* dest = bitmap->GetWritableScanline(y);
    // Two pixels per byte, high nibble first: 0xA3 gives 0x0A then 0x03.
    if (bps == 4 && bpp == 8) {
      for (int x = 0; x < width; ++x)
        dest[x] = (x & 1) ? (line[x / 2] & 0x0F) : (line[x / 2] >> 4);
    } else if (bpp == 24) {
      for (int x = 0; x < width; ++x) {
        dest[x * 3] = line[x * 3 + 2];
        dest[x * 3 + 1] = line[x * 3 + 1];
        dest[x * 3 + 2] = line[x * 3];
      }
    } else {
      // Copies the shorter of the bitmap pitch and libtiff's scanline size.
      memcpy(dest, line, pitch < static_cast<size_t>(line_size) ? pitch : static_cast<size_t>(line_size));
    }
  }
  FX_Free(line);
  return ok;
}

}  // namespace

CFX_TiffCodec::~CFX_TiffCodec() = default;

// Returns null for a null file, allocation failure or a header libtiff rejects, freeing the
// context in the last case. The frame count is the number of directories.
FXTIFF_Context* CFX_TiffCodec::CreateDecoder(IFX_FileRead* pFile) {
  if (!pFile)
    return nullptr;
  FXTIFF_Context* ctx = FX_New<FXTIFF_Context>();
  if (!ctx)
    return nullptr;
  ctx->m_pFileRead = pFile;
  ctx->m_bReading = true;
  ctx->m_pTif = OpenTiff(ctx, "r");
  if (!ctx->m_pTif) {
    CloseContext(ctx);
    return nullptr;
  }
  ctx->m_nFrames = TIFFNumberOfDirectories(ctx->m_pTif);
  return ctx;
}

// Writes *count and returns 1 only for an open context.
int CFX_TiffCodec::GetFrameCount(FXTIFF_Context* ctx, int* count) {
  if (!ctx || !ctx->m_pTif)
    return 0;
  *count = ctx->m_nFrames;
  return 1;
}

// Selects directory frame, which must happen before Decode reads it. A bad context or frame
// returns 0 with the outputs untouched. Otherwise the outputs are zeroed, the previous frame's
// transform is dropped, and the values are refilled.
int CFX_TiffCodec::LoadFrameInfo(FXTIFF_Context* ctx, int frame, int* width, int* height, int* comps, int* bpc,
                                 CFX_ImageAttribute* pAttribute) {
  if (!ctx || !ctx->m_pTif || frame < 0 || !TIFFSetDirectory(ctx->m_pTif, static_cast<tdir_t>(frame)))
    return 0;
  TIFF* tif = ctx->m_pTif;
  *width = *height = *comps = *bpc = 0;
  FreeIccTransform(ctx);
  const uint32_t tif_width = GetField<uint32_t>(tif, TIFFTAG_IMAGEWIDTH);
  const uint32_t tif_height = GetField<uint32_t>(tif, TIFFTAG_IMAGELENGTH);
  const uint16_t spp = GetField<uint16_t>(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  const uint16_t bps = GetField<uint16_t>(tif, TIFFTAG_BITSPERSAMPLE, 1);
  // All ones when the tag is absent, so the comparison below treats the frame as a single strip.
  const uint32_t rows_per_strip = GetField<uint32_t>(tif, TIFFTAG_ROWSPERSTRIP, 0xFFFFFFFF);
  uint32_t icc_size = 0;
  void* icc = nullptr;
  TIFFGetField(tif, TIFFTAG_ICCPROFILE, &icc_size, &icc);
  if (pAttribute) {
    // TIFF's unit minus one, defaulting to inch: none 1→0, inch 2→1, centimetre 3→2. SetResolution
    // maps these back.
    pAttribute->m_wDPIUnit = static_cast<uint16_t>(GetField<uint16_t>(tif, TIFFTAG_RESOLUTIONUNIT, 2) - 1);
    // The EXIF block is rebuilt per frame: orientation, nonzero resolutions as raw float bytes,
    // and three text tags.
    pAttribute->m_Exif.Clear();
    const uint16_t orientation = GetField<uint16_t>(tif, TIFFTAG_ORIENTATION);
    if (orientation)
      pAttribute->m_Exif.SetTagValue(TIFFTAG_ORIENTATION, &orientation, sizeof(orientation));
    const float xres = GetField<float>(tif, TIFFTAG_XRESOLUTION);
    const float yres = GetField<float>(tif, TIFFTAG_YRESOLUTION);
    if (xres != 0)
      pAttribute->m_Exif.SetTagValue(TIFFTAG_XRESOLUTION, &xres, sizeof(xres));
    if (yres != 0)
      pAttribute->m_Exif.SetTagValue(TIFFTAG_YRESOLUTION, &yres, sizeof(yres));
    StoreString(tif, TIFFTAG_IMAGEDESCRIPTION, pAttribute->m_Exif);
    StoreString(tif, TIFFTAG_MAKE, pAttribute->m_Exif);
    StoreString(tif, TIFFTAG_MODEL, pAttribute->m_Exif);
    // The resolution is rounded as stored, whatever its unit: 299.6 gives 300, and an absent tag
    // gives 0.
    pAttribute->m_nXDPI = static_cast<int32_t>(lroundf(xres));
    pAttribute->m_nYDPI = static_cast<int32_t>(lroundf(yres));
  }
  // Only 4-sample frames with an embedded profile get a transform toward sRGB.
  if (icc && icc_size && spp == 4 && IccModule())
    ctx->m_pIccTransform =
        IccModule()->CreateTransformToSrgb(static_cast<const uint8_t*>(icc), icc_size, 4, 0, 0);
  // Rows per strip above the height, such as the all-ones default, are lowered to the height in
  // libtiff's in-memory directory.
  if (tif_height < rows_per_strip)
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, tif_height);
  *width = static_cast<int>(tif_width);
  *height = static_cast<int>(tif_height);
  *comps = spp;
  *bpc = bps;
  return 1;
}

// The bitmap must match the current frame's size exactly. A 32bpp bitmap the RGBA path cannot fill
// still fails, because DecodeLines takes only 1, 8 and 24bpp.
int CFX_TiffCodec::Decode(FXTIFF_Context* ctx, CFX_Bitmap* pBitmap) {
  if (!ctx || !ctx->m_pTif || !pBitmap || !pBitmap->GetBuffer())
    return 0;
  TIFF* tif = ctx->m_pTif;
  if (GetField<uint32_t>(tif, TIFFTAG_IMAGEWIDTH) != static_cast<uint32_t>(pBitmap->GetWidth()) ||
      GetField<uint32_t>(tif, TIFFTAG_IMAGELENGTH) != static_cast<uint32_t>(pBitmap->GetHeight()))
    return 0;
  if (pBitmap->GetBPP() == 32 && DecodeRGBA(ctx, pBitmap))
    return 1;
  return DecodeLines(ctx, pBitmap) ? 1 : 0;
}

void CFX_TiffCodec::DestroyDecoder(FXTIFF_Context* ctx) {
  CloseContext(ctx);
}

// When the stream can also be read (dynamic_cast succeeds), libtiff reads back through it;
// otherwise a copy buffer mirrors every write. page_count decides how pages are tagged.
FXTIFF_Context* CFX_TiffCodec::CreateEncoder(IFX_FileWrite* pFile, int page_count) {
  if (!pFile)
    return nullptr;
  FXTIFF_Context* ctx = FX_New<FXTIFF_Context>();
  if (!ctx)
    return nullptr;
  ctx->m_pFileWrite = pFile;
  ctx->m_pWrittenFile = dynamic_cast<IFX_FileRead*>(pFile);
  if (!ctx->m_pWrittenFile) {
    ctx->m_pWritten = FX_New<CFX_BinaryBuffer>();
    if (!ctx->m_pWritten) {
      CloseContext(ctx);
      return nullptr;
    }
  }
  ctx->m_nFrames = page_count;
  ctx->m_pTif = OpenTiff(ctx, "w");
  if (!ctx->m_pTif) {
    CloseContext(ctx);
    return nullptr;
  }
  return ctx;
}

namespace {

// The resolution tags of a page.
void SetResolution(TIFF* tif, const CFX_ImageAttribute* attr) {
  // A DPI of -1 on either axis takes the unit and both resolutions from the EXIF block; otherwise
  // the DPI fields and m_wDPIUnit are used.
  uint16_t unit;
  float xres, yres;
  if (attr->m_nXDPI == -1 || attr->m_nYDPI == -1) {
    uint32_t size = 0;
    const uint8_t* stored_unit = attr->m_Exif.GetTagValue(TIFFTAG_RESOLUTIONUNIT, &size);
    // Two little-endian bytes plus one, reversing the zero-based unit numbering, with inch as the
    // default. The resolutions stay 72 unless a stored value is exactly one float.
    unit = stored_unit && size >= 2 ? static_cast<uint16_t>((stored_unit[0] | (stored_unit[1] << 8)) + 1) : 2;
    const uint8_t* x = attr->m_Exif.GetTagValue(TIFFTAG_XRESOLUTION, &size);
    xres = 72;
    if (x && size == sizeof(float))
      memcpy(&xres, x, sizeof(float));
    const uint8_t* y = attr->m_Exif.GetTagValue(TIFFTAG_YRESOLUTION, &size);
    yres = 72;
    if (y && size == sizeof(float))
      memcpy(&yres, y, sizeof(float));
  } else {
    xres = static_cast<float>(attr->m_nXDPI);
    yres = static_cast<float>(attr->m_nYDPI);
    // TIFF knows no unit, inch and centimetre; metres are written per centimetre.
    switch (attr->m_wDPIUnit) {
      case 1:
        unit = RESUNIT_INCH;
        break;
      case 2:
        unit = RESUNIT_CENTIMETER;
        break;
      case 3:
        unit = RESUNIT_CENTIMETER;
        // Per metre becomes per centimetre: 3937 becomes 39.37.
        xres /= 100;
        yres /= 100;
        break;
      default:
        unit = RESUNIT_NONE;
        break;
    }
  }
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, unit);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, xres);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, yres);
}

bool WritePage(FXTIFF_Context* ctx, const CFX_Bitmap* bitmap, const CFX_ImageAttribute* attr) {
  TIFF* tif = ctx->m_pTif;
  const int format = bitmap->GetFormat();
  // Mask formats and bitmaps without a buffer are refused.
  if (format == FXDIB_1bppMask || format == FXDIB_8bppMask || !bitmap->GetBuffer())
    return false;
  const int bpp = bitmap->GetBPP();
  // One bit per sample for 1bpp, else 8, so spp is 1, 3 or 4 for 8, 24 or 32bpp.
  const uint16_t bps = bpp == 1 ? 1 : 8;
  const uint16_t spp = static_cast<uint16_t>(bpp / bps);
  const bool cmyk = bpp == 32 && bitmap->IsCmyk();
  const FX_DWORD* palette = bitmap->GetPalette();
  uint16_t photometric;
  // A paletted bitmap of up to 8bpp is written as palette, an unpaletted one as min-is-black;
  // deeper bitmaps are separated when CMYK and RGB otherwise.
  if (bpp <= 8)
    photometric = palette ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_MINISBLACK;
  else
    photometric = cmyk ? PHOTOMETRIC_SEPARATED : PHOTOMETRIC_RGB;
  const uint32_t width = static_cast<uint32_t>(bitmap->GetWidth());
  const uint32_t height = static_cast<uint32_t>(bitmap->GetHeight());
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  // ARGB's fourth sample is declared as associated alpha.
  if (format == FXDIB_Argb) {
    const uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  } else if (format == FXDIB_Rgb32) {
    // The spare fourth byte goes out as a sample of no meaning, so that readers skip it.
    const uint16_t extra = EXTRASAMPLE_UNSPECIFIED;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  if (attr) {
    SetResolution(tif, attr);
    if (!attr->m_strAuthor.IsEmpty())
      TIFFSetField(tif, TIFFTAG_ARTIST, attr->m_strAuthor.c_str());
    // At most 20 bytes are copied and then terminated, so an unterminated field still forms a
    // string. An empty first byte means no DATETIME tag is written.
    char time[21];
    memcpy(time, attr->m_strTime, 20);
    time[20] = 0;
    if (time[0])
      TIFFSetField(tif, TIFFTAG_DATETIME, time);
  }
  if (photometric == PHOTOMETRIC_PALETTE) {
    uint16_t red[256], green[256], blue[256];
    const int entries = 1 << bps;
    for (int i = 0; i < entries; ++i) {
      // Each 8-bit palette channel is widened into the high byte: 0xFF becomes 0xFF00. entries is
      // 2 for 1bpp and 256 for 8bpp.
      red[i] = static_cast<uint16_t>(((palette[i] >> 16) & 0xFF) << 8);
      green[i] = static_cast<uint16_t>(((palette[i] >> 8) & 0xFF) << 8);
      blue[i] = static_cast<uint16_t>((palette[i] & 0xFF) << 8);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, red, green, blue);
  }
  // A single page gets subfile type 0. Pages numbered up to the count get the page type plus page
  // n of count, and any beyond the count get neither tag.
  if (ctx->m_nFrames == 1) {
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
  } else if (++ctx->m_nPageCounter <= ctx->m_nFrames) {
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(ctx->m_nPageCounter),
                 static_cast<uint16_t>(ctx->m_nFrames));
  }
  // 1bpp uses PackBits; deeper images use LZW with horizontal differencing.
  if (bpp == 1) {
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
  } else {
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  }
  // A zero request lets libtiff choose its default rows per strip.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));

  const size_t pitch = bitmap->GetPitch();
  // Rows are copied into scratch so the swap below leaves the const bitmap unchanged.
  uint8_t* line = static_cast<uint8_t*>(FX_Alloc(pitch));
  if (!line)
    return false;
  const int bytes_pp = bpp / 8;
  bool ok = true;
  for (uint32_t y = 0; y < height && ok; ++y) {
    memcpy(line, bitmap->GetScanline(static_cast<int>(y)), pitch);
    // Swaps bytes 0 and 2 of each pixel, from the bitmap's BGR order to the file's RGB; CMYK rows
    // pass as they are.
    if (bpp > 8 && !cmyk) {
      for (uint32_t x = 0; x < width; ++x) {
        uint8_t t = line[x * bytes_pp];
        line[x * bytes_pp] = line[x * bytes_pp + 2];
        line[x * bytes_pp + 2] = t;
      }
    }
    ok = TIFFWriteScanline(tif, line, y, 0) >= 0;
  }
  FX_Free(line);
  // The directory is written only when every row succeeded, which finishes this page in the file.
  return ok && TIFFWriteDirectory(tif);
}

}  // namespace

// Any failure closes the context, so after a 0 the caller must neither reuse nor destroy it. A
// null context returns 0 and frees nothing.
int CFX_TiffCodec::EncodeFrame(FXTIFF_Context* ctx, const CFX_Bitmap* pBitmap, const CFX_ImageAttribute* pAttribute) {
  if (!ctx)
    return 0;
  if (!ctx->m_pTif || !pBitmap || !WritePage(ctx, pBitmap, pAttribute)) {
    CloseContext(ctx);
    return 0;
  }
  return 1;
}

// Writes count pages through one context. On failure EncodeFrame has already closed the context,
// so it returns without closing again. bitmaps must hold count entries, as must attributes when
// non-null.
int CFX_TiffCodec::EncodeFrames(IFX_FileWrite* pFile, const CFX_Bitmap* const* bitmaps, int count,
                                const CFX_ImageAttribute* const* attributes) {
  FXTIFF_Context* ctx = CreateEncoder(pFile, count);
  if (!ctx)
    return 0;
  for (int i = 0; i < count; ++i) {
    if (!EncodeFrame(ctx, bitmaps[i], attributes ? attributes[i] : nullptr))
      return 0;
  }
  CloseContext(ctx);
  return 1;
}

void CFX_TiffCodec::DestroyEncoder(FXTIFF_Context* ctx) {
  CloseContext(ctx);
}

// The registry slot holds the result, and Destroy deletes it.
CFX_CodecModule* CFX_CodecRegistry::NewTiffModule() {
  return new CFX_TiffCodec;
}

// The cast relies on the TIFF slot holding only what NewTiffModule returned, possibly null.
CFX_TiffCodec* CFX_CodecRegistry::GetTiffModule() const {
  return static_cast<CFX_TiffCodec*>(m_Modules[FXCODEC_SLOT_TIFF]);
}
