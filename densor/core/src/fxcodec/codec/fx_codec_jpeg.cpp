// The JPEG module: the scanline decoder over a whole buffer, header facts, and the glue shared
// with the progressive decoder and the encoder.
#include "fxcodec/fx_codec_jpeg.h"

#include <string.h>

#include "fx_codec_jpeg_int.h"
#include "fxcodec/fx_codec_linedecoder.h"
#include "fxcrt/fx_basic.h"

namespace {

// error_exit must not return, so this jumps to the buffer last stored in m_pJump. Each entry point
// sets m_pJump and calls setjmp before it calls into libjpeg.
void ErrorExit(j_common_ptr cinfo) {
  FXJPEG_ErrorMgr* err = reinterpret_cast<FXJPEG_ErrorMgr*>(cinfo->err);
  longjmp(*err->m_pJump, -1);
}

// Warnings and trace messages are dropped.
void EmitMessage(j_common_ptr, int) {}
void OutputMessage(j_common_ptr) {}

// In-memory source of the scanline decoder and the header reader. When the data runs out the
// source supplies an EOI marker of its own, so data that lacks its final EOI still decodes and the
// caller's buffer is never touched.
struct MemorySource {
  jpeg_source_mgr pub;
  bool m_bFakeEOI;
};

const JOCTET kEOI[2] = {0xFF, JPEG_EOI};

// Called only when the buffer is used up. Each call hands over the two-byte EOI again and records
// that the real data has ended.
boolean FillWithEOI(j_decompress_ptr cinfo) {
  MemorySource* src = reinterpret_cast<MemorySource*>(cinfo->src);
  src->pub.next_input_byte = kEOI;
  src->pub.bytes_in_buffer = 2;
  src->m_bFakeEOI = true;
  return TRUE;
}

// Skipping past the end of the data is fatal: error_exit jumps out instead of returning, so the
// advance below runs only when the bytes are there.
void SkipOrFail(j_decompress_ptr cinfo, long num_bytes) {
  if (num_bytes <= 0)
    return;
  if (static_cast<size_t>(num_bytes) > cinfo->src->bytes_in_buffer)
    cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
  cinfo->src->next_input_byte += num_bytes;
  cinfo->src->bytes_in_buffer -= static_cast<size_t>(num_bytes);
}

// Points the source at data without copying, so data must stay alive while the decompressor reads
// it.
void InitMemorySource(MemorySource* src, const uint8_t* data, uint32_t size) {
  src->pub.init_source = FXJPEG_SourceNoop;
  src->pub.term_source = FXJPEG_SourceNoop;
  src->pub.fill_input_buffer = FillWithEOI;
  src->pub.skip_input_data = SkipOrFail;
  src->pub.resync_to_restart = FXJPEG_NoResync;
  src->pub.next_input_byte = data;
  src->pub.bytes_in_buffer = size;
  src->m_bFakeEOI = false;
}

}  // namespace

// ErrorExit casts cinfo->err back to FXJPEG_ErrorMgr, so the returned pointer must be the one
// cinfo->err holds. jump is only stored, so setjmp must be called on it before libjpeg runs.
jpeg_error_mgr* FXJPEG_InitErrorMgr(FXJPEG_ErrorMgr* err, jmp_buf* jump) {
  jpeg_std_error(&err->pub);
  err->pub.error_exit = ErrorExit;
  err->pub.emit_message = EmitMessage;
  err->pub.output_message = OutputMessage;
  err->m_pJump = jump;
  return &err->pub;
}

bool FXJPEG_SizeAcceptable(const jpeg_decompress_struct& cinfo) {
  // Computed in 64 bits so large dimensions cannot wrap. For example 10000 x 10000 x 3 is
  // 300,000,000 samples, checked against FXCODEC_MAX_DECODED_SIZE. A component count of zero or
  // less counts as 1, and a zero width or height is refused.
  uint64_t samples = static_cast<uint64_t>(cinfo.image_width) * cinfo.image_height *
                     static_cast<uint64_t>(cinfo.num_components > 0 ? cinfo.num_components : 1);
  return cinfo.image_width > 0 && cinfo.image_height > 0 && samples <= FXCODEC_MAX_DECODED_SIZE;
}

// Drops any bytes before the first 0xFF 0xD8 pair and shrinks *size to match; without such a pair
// the input comes back unchanged.
const uint8_t* FXJPEG_SkipToSOI(const uint8_t* src, uint32_t* size) {
  for (uint32_t i = 0; i + 1 < *size; ++i) {
    if (src[i] == 0xFF && src[i + 1] == 0xD8) {
      *size -= i;
      return src + i;
    }
  }
  return src;
}

void FXJPEG_SourceNoop(j_decompress_ptr) {}

boolean FXJPEG_NoResync(j_decompress_ptr, int) {
  return FALSE;
}

// Keeps APP1 and APP3 markers whole for FXJPEG_FillAttribute; this must run before
// jpeg_read_header to take effect.
void FXJPEG_SaveMarkers(j_decompress_ptr cinfo) {
  jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_save_markers(cinfo, JPEG_APP0 + 3, 0xFFFF);
}

namespace {

// The APP3 author-and-time record: author length L, L bytes, the byte 20, 20 bytes of time.
void ReadAuthorAndTime(const uint8_t* data, uint32_t length, CFX_ImageAttribute* pAttribute) {
  // Example: length 30 with author length 5. The author is bytes 1..5 and byte 6 is skipped
  // unchecked. The 20 time bytes at 7..26 fit because 27 <= 30; a time that does not fully fit is
  // left as it was.
  uint32_t author_len = data[0];
  if (1 + author_len > length)
    return;
  if (author_len)
    pAttribute->m_strAuthor = CFX_ByteString(data + 1, static_cast<FX_STRSIZE>(author_len));
  if (1 + author_len + 1 + 20 <= length)
    memcpy(pAttribute->m_strTime, data + 1 + author_len + 1, 20);
}

}  // namespace

void FXJPEG_FillAttribute(const jpeg_decompress_struct& cinfo, CFX_ImageAttribute* pAttribute) {
  pAttribute->m_nXDPI = cinfo.X_density;
  pAttribute->m_nYDPI = cinfo.Y_density;
  pAttribute->m_wDPIUnit = cinfo.density_unit;

  CFX_BinaryBuffer exif;
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
    // Exif payloads from every APP1 marker with the Exif header are concatenated, without that
    // 6-byte header.
    if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 && memcmp(m->data, "Exif\0\0", 6) == 0)
      exif.AppendBlock(m->data + 6, static_cast<FX_STRSIZE>(m->data_length - 6));
  }
  pAttribute->m_Exif.Clear();
  // Only more than 6 bytes of payload are stored as data; otherwise just the size is recorded.
  if (exif.GetSize() > 6)
    pAttribute->m_Exif.SetRawData(exif.GetBuffer(), static_cast<uint32_t>(exif.GetSize()));
  else
    pAttribute->m_Exif.SetRawSize(static_cast<uint32_t>(exif.GetSize()));

  // Each APP3 marker longer than 21 bytes is read in turn, so a later one can overwrite what an
  // earlier one set.
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
    if (m->marker == JPEG_APP0 + 3 && m->data_length > 21)
      ReadAuthorAndTime(m->data, m->data_length, pAttribute);
  }
}

IFX_JpegProvider::~IFX_JpegProvider() = default;

namespace {

// A line decoder with two modes. With a provider, each call is forwarded with the provider's
// context. Otherwise libjpeg decodes the whole in-memory buffer one scanline at a time into a
// reused row buffer.
class CFX_JpegLineDecoder final : public CFX_LineDecoder {
 public:
  CFX_JpegLineDecoder() { memset(&m_Info, 0, sizeof(m_Info)); }

  // Provider mode has no libjpeg object or scanline buffer, so only the provider context is
  // released.
  ~CFX_JpegLineDecoder() override {
    if (m_pProvider) {
      if (m_pContext)
        m_pProvider->DestroyDecoder(m_pContext);
      return;
    }
    if (m_bInited)
      jpeg_destroy_decompress(&m_Info);
    FX_Free(m_pScanlineBuf);
  }

  bool CreateWithProvider(IFX_JpegProvider* provider, const uint8_t* src, uint32_t size, int width, int height,
                          int nComps, int ColorTransform) {
    m_pProvider = provider;
    m_pContext = provider->CreateDecoder(src, size, width, height, nComps, ColorTransform);
    if (!m_pContext)
      return false;
    m_SrcWidth = m_OutputWidth = width;
    m_SrcHeight = m_OutputHeight = height;
    m_nComps = nComps;
    m_bpc = 8;
    // Rows are padded to a multiple of 4 bytes, e.g. width 10 with 3 components is 30 bytes,
    // padded to 32.
    m_Pitch = static_cast<int>((static_cast<uint32_t>(width) * nComps + 3) / 4 * 4);
    return true;
  }

  // width and height only seed InitDecode, which replaces them with the header's values. The call
  // fails when the image has fewer components than nComps or is narrower than width.
  bool Create(const uint8_t* src, uint32_t size, int width, int height, int nComps, int ColorTransform) {
    m_pSrcBuf = FXJPEG_SkipToSOI(src, &size);
    m_SrcSize = size;
    m_bJpegTransform = ColorTransform;
    m_SrcWidth = width;
    m_SrcHeight = height;
    if (!InitDecode())
      return false;
    if (m_Info.num_components < nComps || static_cast<int>(m_Info.image_width) < width)
      return false;
    m_nComps = m_Info.num_components;
    m_Pitch = static_cast<int>((m_Info.image_width * static_cast<uint32_t>(m_nComps) + 3) / 4 * 4);
    // The buffer holds one full-size row, which also covers every downscaled row.
    m_pScanlineBuf = static_cast<uint8_t*>(FX_Alloc(static_cast<size_t>(m_Pitch)));
    if (!m_pScanlineBuf)
      return false;
    m_bpc = 8;
    m_bColorTransformed = 0;
    m_bStarted = false;
    return true;
  }

  int GetSourceOffset() override {
    if (m_pProvider)
      return m_pProvider->GetSourceOffset(m_pContext);
    // With no decoder, or once the fake EOI has been supplied, the whole input counts as consumed;
    // otherwise the offset is the bytes libjpeg has taken.
    if (!m_bInited || m_Source.m_bFakeEOI)
      return static_cast<int>(m_SrcSize);
    return static_cast<int>(m_SrcSize - m_Source.pub.bytes_in_buffer);
  }

 protected:
  void SelectOutputSize(int dest_width, int dest_height) override {
    if (m_pProvider) {
      int old_width = m_OutputWidth, old_height = m_OutputHeight;
      m_pProvider->ChooseOutputSize(m_pContext, dest_width, dest_height, &m_OutputWidth, &m_OutputHeight, &m_Pitch);
      if (old_width != m_OutputWidth || old_height != m_OutputHeight)
        m_NextLine = -1;
      return;
    }
    // Takes the largest of 8, 4, 2 and 1 that is not above the smaller integer ratio. For example,
    // 1000 x 800 to 200 x 300 gives ratios 5 and 2, so scale 2 and output 500 x 400. A
    // non-positive destination keeps scale 1.
    int old_scale = m_DownScale;
    int ratio = 1;
    if (dest_width > 0 && dest_height > 0) {
      int rh = m_SrcHeight / dest_height;
      int rw = m_SrcWidth / dest_width;
      ratio = rh < rw ? rh : rw;
    }
    m_DownScale = ratio >= 8 ? 8 : ratio >= 4 ? 4 : ratio >= 2 ? 2 : 1;
    ComputeOutputSize();
    if (old_scale != m_DownScale)
      m_NextLine = -1;
  }

  // libjpeg cannot restart a decompression once it has started, so a used or missing object is
  // rebuilt and the header read again before starting at the current scale.
  int RewindSource() override {
    if (m_pProvider)
      return m_pProvider->Rewind(m_pContext);
    if (m_bStarted || !m_bInited) {
      if (m_bInited)
        jpeg_destroy_decompress(&m_Info);
      m_bInited = false;
      m_bStarted = false;
      if (!InitDecode())
        return 0;
    }
    jmp_buf jump;
    m_Error.m_pJump = &jump;
    if (setjmp(jump)) {
      jpeg_destroy_decompress(&m_Info);
      m_bInited = false;
      return 0;
    }
    m_Info.scale_num = 1;
    // Example: a header denominator of 1 and downscale 2 give scale 1/2.
    m_Info.scale_denom = m_nDefaultScaleDenom * static_cast<unsigned>(m_DownScale);
    ComputeOutputSize();
    if (!jpeg_start_decompress(&m_Info)) {
      jpeg_destroy_decompress(&m_Info);
      m_bInited = false;
      return 0;
    }
    // Returns 0 if libjpeg's row would be wider than the source or overflow the pitch; 1 means
    // rows can be read.
    if (static_cast<int>(m_Info.output_width) > m_SrcWidth ||
        static_cast<int64_t>(m_Info.output_width) * m_Info.output_components > m_Pitch)
      return 0;
    m_bStarted = true;
    return 1;
  }

  // Each call overwrites the same buffer, so the returned row is valid only until the next call. A
  // libjpeg error gives null.
  uint8_t* ReadNextLine() override {
    if (m_pProvider)
      return m_pProvider->NextLine(m_pContext);
    if (!m_bStarted)
      return nullptr;
    jmp_buf jump;
    m_Error.m_pJump = &jump;
    if (setjmp(jump))
      return nullptr;
    JSAMPROW row = m_pScanlineBuf;
    return jpeg_read_scanlines(&m_Info, &row, 1) == 1 ? m_pScanlineBuf : nullptr;
  }

 private:
  // Creates libjpeg's object over the whole source and reads the header; false on failure.
  bool InitDecode() {
    jmp_buf jump;
    // The error manager and jump point are set before jpeg_create_decompress, because creation can
    // fail through error_exit too.
    m_Info.err = FXJPEG_InitErrorMgr(&m_Error, &jump);
    if (setjmp(jump)) {
      jpeg_destroy_decompress(&m_Info);
      m_bInited = false;
      return false;
    }
    jpeg_create_decompress(&m_Info);
    m_bInited = true;
    m_Info.mem->max_memory_to_use = FXJPEG_MAX_MEMORY;
    InitMemorySource(&m_Source, m_pSrcBuf, m_SrcSize);
    m_Info.src = &m_Source.pub;
    // Seeded with the caller's size; jpeg_read_header replaces them with the size from the image.
    m_Info.image_width = static_cast<JDIMENSION>(m_SrcWidth);
    m_Info.image_height = static_cast<JDIMENSION>(m_SrcHeight);
    if (jpeg_read_header(&m_Info, TRUE) != JPEG_HEADER_OK || !FXJPEG_SizeAcceptable(m_Info)) {
      jpeg_destroy_decompress(&m_Info);
      m_bInited = false;
      return false;
    }
    // An Adobe marker forces colour transform on. With three components and no transform, the
    // output keeps the JPEG colour space, so libjpeg does no colour conversion.
    if (m_Info.saw_Adobe_marker)
      m_bJpegTransform = 1;
    if (m_Info.num_components == 3 && !m_bJpegTransform)
      m_Info.out_color_space = m_Info.jpeg_color_space;
    m_OutputWidth = m_SrcWidth = static_cast<int>(m_Info.image_width);
    m_OutputHeight = m_SrcHeight = static_cast<int>(m_Info.image_height);
    // The header's scale denominator is kept as the base that RewindSource multiplies by the
    // downscale.
    m_nDefaultScaleDenom = m_Info.scale_denom;
    return true;
  }

  void ComputeOutputSize() {
    // Rounds up, e.g. width 1001 at downscale 2 gives 501; the pitch is then recomputed with
    // 4-byte padding.
    m_OutputWidth = (m_SrcWidth + m_DownScale - 1) / m_DownScale;
    m_OutputHeight = (m_SrcHeight + m_DownScale - 1) / m_DownScale;
    m_Pitch = static_cast<int>((static_cast<uint32_t>(m_OutputWidth) * m_nComps + 3) / 4 * 4);
  }

  jpeg_decompress_struct m_Info;
  FXJPEG_ErrorMgr m_Error;
  MemorySource m_Source;
  const uint8_t* m_pSrcBuf = nullptr;
  uint32_t m_SrcSize = 0;
  uint8_t* m_pScanlineBuf = nullptr;
  bool m_bInited = false;
  bool m_bStarted = false;
  int m_bJpegTransform = 0;
  unsigned m_nDefaultScaleDenom = 1;
  IFX_JpegProvider* m_pProvider = nullptr;
  void* m_pContext = nullptr;
};

// Reads the header of src with a fresh object; fills the outputs on success. Kept apart from
// LoadInfo so that nothing with a destructor lives across the jump point.
int ReadInfo(const uint8_t* src, uint32_t size, int* width, int* height, int* nComps, int* bpc,
             int* ColorTransform, CFX_ImageAttribute* pAttribute) {
  jmp_buf jump;
  jpeg_decompress_struct cinfo;
  FXJPEG_ErrorMgr err;
  MemorySource source;
  memset(&cinfo, 0, sizeof(cinfo));
  cinfo.err = FXJPEG_InitErrorMgr(&err, &jump);
  if (setjmp(jump)) {
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = FXJPEG_MAX_MEMORY;
  InitMemorySource(&source, src, size);
  cinfo.src = &source.pub;
  // Markers are saved only when attributes are wanted.
  if (pAttribute)
    FXJPEG_SaveMarkers(&cinfo);
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  *width = static_cast<int>(cinfo.image_width);
  *height = static_cast<int>(cinfo.image_height);
  *nComps = cinfo.num_components;
  *bpc = cinfo.data_precision;
  *ColorTransform = (cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_YCCK) ? 1 : 0;
  if (pAttribute)
    FXJPEG_FillAttribute(cinfo, pAttribute);
  jpeg_destroy_decompress(&cinfo);
  return 1;
}

}  // namespace

CFX_JpegCodec::~CFX_JpegCodec() = default;

// Affects decoders and LoadInfo calls made after this; each existing decoder keeps the provider it
// was created with.
void CFX_JpegCodec::SetExternalProvider(IFX_JpegProvider* pProvider) {
  m_pProvider = pProvider;
}

CFX_LineDecoder* CFX_JpegCodec::CreateDecoder(const uint8_t* src, uint32_t size, int width, int height,
                                              int nComps, int ColorTransform) {
  // Null or empty input yields no decoder in either mode.
  if (!src || !size)
    return nullptr;
  CFX_JpegLineDecoder* decoder = new CFX_JpegLineDecoder;
  if (!decoder)
    return nullptr;
  // A provider, when set, takes over decoding; if setup fails, the partly built decoder is
  // deleted.
  bool ok = m_pProvider ? decoder->CreateWithProvider(m_pProvider, src, size, width, height, nComps, ColorTransform)
                        : decoder->Create(src, size, width, height, nComps, ColorTransform);
  if (!ok) {
    delete decoder;
    return nullptr;
  }
  return decoder;
}

int CFX_JpegCodec::LoadInfo(const uint8_t* src, uint32_t size, int* width, int* height, int* nComps, int* bpc,
                            int* ColorTransform, uint8_t** icc_buf, uint32_t* icc_size,
                            CFX_ImageAttribute* pAttribute) {
  // With a provider, it answers for everything, including ICC data; the built-in path never writes
  // icc_buf or icc_size.
  if (m_pProvider)
    return m_pProvider->LoadInfo(src, size, width, height, nComps, bpc, ColorTransform, icc_buf, icc_size,
                                 pAttribute);
  if (!src || !size)
    return 0;
  src = FXJPEG_SkipToSOI(src, &size);
  return ReadInfo(src, size, width, height, nComps, bpc, ColorTransform, pAttribute);
}

CFX_CodecModule* CFX_CodecRegistry::NewJpegModule() {
  return new CFX_JpegCodec;
}

CFX_JpegCodec* CFX_CodecRegistry::GetJpegModule() const {
  return static_cast<CFX_JpegCodec*>(m_Modules[FXCODEC_SLOT_JPEG]);
}
