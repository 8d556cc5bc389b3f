// The JPEG encoder of bitmaps.
#include <string.h>

#include "fx_codec_jpeg_int.h"
#include "fxcodec/fx_codec_jpeg.h"
#include "fxcrt/fx_basic.h"
#include "graphics/fx_dib.h"

namespace {

// ICC bytes per APP2 marker: 65519 data bytes plus the 14-byte signature and sequence header plus
// the 2 length bytes make 65535, the largest marker length.
constexpr uint32_t kIccChunk = 65519;
// Exif bytes per APP1 marker: 65527 data bytes plus the 6-byte "Exif\0\0" signature plus the 2
// length bytes make 65535.
constexpr uint32_t kExifChunk = 65527;
// Grow adds 1 MiB each time the output runs short.
constexpr size_t kGrowStep = 1048576;

// Starting and ending the destination need no work: the buffer is in place before compression, and
// the written length is read from free_in_buffer afterwards.
void DestNoop(j_compress_ptr) {}

// The buffer is full: libjpeg suspends and the encoder grows the buffer.
boolean DestFull(j_compress_ptr) {
  return FALSE;
}

// Everything the encoder owns, so that a return through the jump point can free it.
struct EncodeState {
  jpeg_compress_struct m_Info;
  FXJPEG_ErrorMgr m_Error;
  jpeg_destination_mgr m_Dest;
  // Output block; on success it is handed to the caller, otherwise Encode frees it.
  uint8_t* m_pBuf;
  // Bytes allocated; the bytes written are m_BufSize minus m_Dest.free_in_buffer.
  size_t m_BufSize;
  // Scratch row of width * 4 bytes for reordered RGB or inverted CMYK samples.
  uint8_t* m_pLine;
  // Set once jpeg_create_compress has run, so Encode knows whether jpeg_destroy_compress is due.
  bool m_bCreated;
};

// Adds room behind the data written so far; false when it cannot be had.
bool Grow(EncodeState* st, size_t extra) {
  // The written count is taken before the realloc, because the block may move and the old
  // next_output_byte would then point into freed memory.
  size_t written = st->m_BufSize - st->m_Dest.free_in_buffer;
  uint8_t* grown = static_cast<uint8_t*>(FX_Realloc(st->m_pBuf, st->m_BufSize + extra));
  if (!grown)
    return false;
  memset(grown + st->m_BufSize, 0, extra);
  st->m_pBuf = grown;
  st->m_BufSize += extra;
  st->m_Dest.next_output_byte = grown + written;
  st->m_Dest.free_in_buffer = st->m_BufSize - written;
  return true;
}

void WriteIccProfile(j_compress_ptr cinfo, const uint8_t* icc, uint32_t size) {
  // The sequence byte counts to 255, so more than 254 full chunks drops the profile. Example:
  // 100000 bytes gives full 1, count 2, lengths 65519 and 34481.
  const uint32_t full = size / kIccChunk;
  if (full > 254)
    return;
  const uint32_t count = full + 1;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t len = i < full ? kIccChunk : size - full * kIccChunk;
    // 14 is the 12 bytes of "ICC_PROFILE" and its terminating zero, plus the sequence number and
    // the chunk count.
    jpeg_write_m_header(cinfo, JPEG_APP0 + 2, 14 + len);
    for (const char* p = "ICC_PROFILE"; *p; ++p)
      jpeg_write_m_byte(cinfo, *p);
    jpeg_write_m_byte(cinfo, 0);
    jpeg_write_m_byte(cinfo, static_cast<int>(i + 1));
    jpeg_write_m_byte(cinfo, static_cast<int>(count));
    const uint8_t* chunk = icc + i * kIccChunk;
    for (uint32_t k = 0; k < len; ++k)
      jpeg_write_m_byte(cinfo, chunk[k]);
  }
}

void WriteAttribute(j_compress_ptr cinfo, const CFX_ImageAttribute* attr) {
  const uint8_t* exif = attr->m_Exif.GetRawData();
  const uint32_t exif_size = exif ? attr->m_Exif.GetRawSize() : 0;
  // Example: 70000 bytes of Exif give two APP1 markers of 65527 and 4473 data bytes. The APP3
  // record below is written even when there is no Exif.
  for (uint32_t pos = 0; pos < exif_size; pos += kExifChunk) {
    const uint32_t len = exif_size - pos < kExifChunk ? exif_size - pos : kExifChunk;
    jpeg_write_m_header(cinfo, JPEG_APP0 + 1, 6 + len);
    for (int i = 0; i < 6; ++i)
      jpeg_write_m_byte(cinfo, "Exif\0\0"[i]);
    for (uint32_t k = 0; k < len; ++k)
      jpeg_write_m_byte(cinfo, exif[pos + k]);
  }
  // The author-and-time record; an author longer than 255 bytes is cut.
  FX_STRSIZE author_len = attr->m_strAuthor.GetLength();
  if (author_len > 255)
    author_len = 255;
  // 22 covers the author length byte, the time length byte and the 20 time bytes.
  jpeg_write_m_header(cinfo, JPEG_APP0 + 3, static_cast<unsigned>(author_len + 22));
  jpeg_write_m_byte(cinfo, author_len);
  const char* author = attr->m_strAuthor.c_str();
  for (FX_STRSIZE i = 0; i < author_len; ++i)
    jpeg_write_m_byte(cinfo, static_cast<uint8_t>(author[i]));
  jpeg_write_m_byte(cinfo, 20);
  for (int i = 0; i < 20; ++i)
    jpeg_write_m_byte(cinfo, attr->m_strTime[i]);
}

// libjpeg's part, behind the jump point; false after a libjpeg error or a failed growth.
bool Compress(EncodeState* st, const CFX_Bitmap* bitmap, int comps, int quality, const uint8_t* icc,
              uint32_t icc_size, const CFX_ImageAttribute* attr) {
  // The jump buffer lives on the stack: heap blocks need not have the alignment it may ask for.
  jmp_buf jump;
  st->m_Error.m_pJump = &jump;
  // A libjpeg error exit jumps back here with a nonzero value, and Compress reports failure so
  // that Encode can clean up.
  if (setjmp(jump))
    return false;
  jpeg_create_compress(&st->m_Info);
  // This is set right after creation, so a later jump still leads Encode to destroy the object.
  st->m_bCreated = true;
  j_compress_ptr cinfo = &st->m_Info;
  st->m_Dest.init_destination = DestNoop;
  st->m_Dest.term_destination = DestNoop;
  st->m_Dest.empty_output_buffer = DestFull;
  st->m_Dest.next_output_byte = st->m_pBuf;
  st->m_Dest.free_in_buffer = st->m_BufSize;
  cinfo->dest = &st->m_Dest;
  const int width = bitmap->GetWidth();
  const int height = bitmap->GetHeight();
  cinfo->image_width = static_cast<JDIMENSION>(width);
  cinfo->image_height = static_cast<JDIMENSION>(height);
  cinfo->input_components = comps;
  // 1 component is gray, 3 is RGB, and anything else (4) is CMYK.
  cinfo->in_color_space = comps == 1 ? JCS_GRAYSCALE : (comps == 3 ? JCS_RGB : JCS_CMYK);
  jpeg_set_defaults(cinfo);
  if (attr) {
    // The densities are set after jpeg_set_defaults, which would otherwise overwrite them.
    cinfo->X_density = static_cast<UINT16>(attr->m_nXDPI);
    cinfo->Y_density = static_cast<UINT16>(attr->m_nYDPI);
    cinfo->density_unit = static_cast<UINT8>(attr->m_wDPIUnit);
  }
  // 75 is the quality jpeg_set_defaults already applies, so the call is skipped for it.
  if (quality != 75)
    jpeg_set_quality(cinfo, quality, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  // Extra markers have to go between jpeg_start_compress and the first scanline.
  if (icc && icc_size)
    WriteIccProfile(cinfo, icc, icc_size);
  if (attr)
    WriteAttribute(cinfo, attr);

  const int bytes_pp = bitmap->GetBPP() / 8;
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = bitmap->GetScanline(y);
    JSAMPROW row = const_cast<uint8_t*>(src);
    // Each pixel's first three bytes are reversed into R,G,B order; with 32 bpp the fourth byte is
    // skipped. Example: the bytes 10,20,30 become 30,20,10. Gray rows are passed straight from the
    // bitmap.
    if (comps == 3) {
      for (int x = 0; x < width; ++x) {
        st->m_pLine[x * 3] = src[x * bytes_pp + 2];
        st->m_pLine[x * 3 + 1] = src[x * bytes_pp + 1];
        st->m_pLine[x * 3 + 2] = src[x * bytes_pp];
      }
      row = st->m_pLine;
    } else if (comps == 4) {
      // CMYK samples are inverted, so 0 becomes 255.
      for (int i = 0; i < width * 4; ++i)
        st->m_pLine[i] = static_cast<uint8_t>(255 - src[i]);
      row = st->m_pLine;
    }
    // A return of 0 rows means the destination suspended because it was full; the buffer is grown
    // and the same row is offered again.
    while (jpeg_write_scanlines(cinfo, &row, 1) != 1) {
      if (!Grow(st, kGrowStep))
        return false;
    }
  }
  // The trailer must fit without suspending.
  if (st->m_Dest.free_in_buffer < 65536 && !Grow(st, kGrowStep))
    return false;
  jpeg_finish_compress(cinfo);
  return true;
}

}  // namespace

// Returns 1 and hands over the JPEG block in dest_buf and its length in dest_size; returns 0 on
// any failure and leaves both outputs untouched.
int CFX_JpegCodec::Encode(const CFX_Bitmap* pSource, uint8_t** dest_buf, uint32_t* dest_size, int quality,
                          const uint8_t* icc_buf, uint32_t icc_size, const CFX_ImageAttribute* pAttribute) {
  if (m_pProvider)
    return m_pProvider->Encode(pSource, dest_buf, dest_size, quality, icc_buf, icc_size, pAttribute);
  if (!pSource || pSource->GetBPP() < 8 || pSource->GetPalette() || !pSource->GetBuffer())
    return 0;
  const int bpp = pSource->GetBPP();
  // bpp below 24 gives 1 component, 32-bit CMYK gives 4, and 24 bpp or 32-bit non-CMYK gives 3.
  const int comps = bpp < 24 ? 1 : ((bpp == 32 && pSource->IsCmyk()) ? 4 : 3);
  const int width = pSource->GetWidth();
  const int height = pSource->GetHeight();
  if (width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
    return 0;

  // Room for the whole image uncompressed and the markers; halved until it can be had.
  uint64_t want = static_cast<uint64_t>(width) * height * comps;
  // Example: a 100x50 RGB image without ICC wants 15000 + 1024 = 16024 bytes.
  want += icc_buf && icc_size ? static_cast<uint64_t>(icc_size) + 5614 : 1024;
  if (pAttribute && pAttribute->m_Exif.GetRawData())
    want += pAttribute->m_Exif.GetRawSize() + 6 * (pAttribute->m_Exif.GetRawSize() / kExifChunk + 1) + 300;
  if (want > FXCODEC_MAX_DECODED_SIZE)
    want = FXCODEC_MAX_DECODED_SIZE;
  EncodeState* st = FX_New<EncodeState>();
  if (!st)
    return 0;
  // Zeroing leaves m_bCreated false and the pointers null before anything can fail.
  memset(st, 0, sizeof(*st));
  st->m_BufSize = static_cast<size_t>(want);
  // Example: if 16024 bytes cannot be had, 8012 is tried next, and so on; reaching 0 leaves m_pBuf
  // null. Grow later makes up any shortfall.
  while (st->m_BufSize && !(st->m_pBuf = static_cast<uint8_t*>(FX_Alloc(st->m_BufSize))))
    st->m_BufSize /= 2;
  // width * 4 bytes holds a row of either 3 or 4 components.
  st->m_pLine = static_cast<uint8_t*>(FX_Alloc(static_cast<size_t>(width) * 4));
  if (!st->m_pBuf || !st->m_pLine) {
    FX_Free(st->m_pBuf);
    FX_Free(st->m_pLine);
    FX_Free(st);
    return 0;
  }
  memset(st->m_pBuf, 0, st->m_BufSize);
  // The jump pointer stays null here; Compress points it at its own stack buffer.
  st->m_Info.err = FXJPEG_InitErrorMgr(&st->m_Error, nullptr);
  bool ok = Compress(st, pSource, comps, quality, icc_buf, icc_size, pAttribute);
  if (st->m_bCreated)
    jpeg_destroy_compress(&st->m_Info);
  FX_Free(st->m_pLine);
  int result = 0;
  if (ok) {
    *dest_buf = st->m_pBuf;
    *dest_size = static_cast<uint32_t>(st->m_BufSize - st->m_Dest.free_in_buffer);
    result = 1;
  } else {
    FX_Free(st->m_pBuf);
  }
  FX_Free(st);
  return result;
}
