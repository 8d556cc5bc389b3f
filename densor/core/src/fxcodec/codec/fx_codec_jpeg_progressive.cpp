// The JPEG module's progressive decoder: libjpeg in suspending mode over pieces of input.
#include <string.h>

#include "fx_codec_input.h"
#include "fx_codec_jpeg_int.h"
#include "fxcodec/fx_codec_jpeg.h"
#include "fxcrt/fx_basic.h"

// State of one progressive decode, allocated by StartProgressive and released by
// FinishProgressive. m_Source is embedded so that the source callbacks can find the whole struct
// again.
struct FXJPEG_Progressive {
  jpeg_decompress_struct m_Info;
  FXJPEG_ErrorMgr m_Error;
  jpeg_source_mgr m_Source;
  // Bytes libjpeg asked to skip beyond the current piece; InputData takes them from the next one.
  size_t m_SkipSize;
  // Marker saving is requested only once, however many times the header read is resumed.
  bool m_bMarkersSaved;
  // The allocator pair is recorded so that FinishProgressive frees with the function that
  // allocated.
  void* (*m_AllocFunc)(size_t);
  void (*m_FreeFunc)(void*);
};

namespace {

// No more data now: libjpeg suspends and the caller supplies the next piece.
boolean FillSuspend(j_decompress_ptr) {
  return FALSE;
}

// The context is found by stepping back from cinfo->src to the start of the struct. Example: with
// 100 bytes left and a skip of 300, the piece is emptied and m_SkipSize becomes 200.
void SkipAcrossPieces(j_decompress_ptr cinfo, long num_bytes) {
  if (num_bytes <= 0)
    return;
  FXJPEG_Progressive* ctx = reinterpret_cast<FXJPEG_Progressive*>(reinterpret_cast<char*>(cinfo->src) -
                                                                  offsetof(FXJPEG_Progressive, m_Source));
  size_t n = static_cast<size_t>(num_bytes);
  if (n > cinfo->src->bytes_in_buffer) {
    ctx->m_SkipSize = n - cinfo->src->bytes_in_buffer;
    cinfo->src->next_input_byte += cinfo->src->bytes_in_buffer;
    cinfo->src->bytes_in_buffer = 0;
    return;
  }
  cinfo->src->next_input_byte += n;
  cinfo->src->bytes_in_buffer -= n;
}

// libjpeg's calls, each behind its own jump point (the functions hold nothing with a destructor).
// Jump buffers live on the stack: heap blocks need not have the alignment some targets ask of them.
bool CreateObject(FXJPEG_Progressive* ctx) {
  jmp_buf jump;
  ctx->m_Info.err = FXJPEG_InitErrorMgr(&ctx->m_Error, &jump);
  if (setjmp(jump))
    return false;
  jpeg_create_decompress(&ctx->m_Info);
  // This caps libjpeg's working memory, so that oversized images fail through the error exit.
  ctx->m_Info.mem->max_memory_to_use = FXJPEG_MAX_MEMORY;
  ctx->m_Source.init_source = FXJPEG_SourceNoop;
  ctx->m_Source.term_source = FXJPEG_SourceNoop;
  ctx->m_Source.fill_input_buffer = FillSuspend;
  ctx->m_Source.skip_input_data = SkipAcrossPieces;
  ctx->m_Source.resync_to_restart = FXJPEG_NoResync;
  ctx->m_Source.next_input_byte = nullptr;
  ctx->m_Source.bytes_in_buffer = 0;
  ctx->m_Info.src = &ctx->m_Source;
  return true;
}

int ReadHeaderStep(FXJPEG_Progressive* ctx, bool keep_markers) {
  jmp_buf jump;
  ctx->m_Error.m_pJump = &jump;
  if (setjmp(jump))
    return FXJPEG_HEADER_ERROR;
  // APP1 and APP3 must be marked for saving before jpeg_read_header reaches them, so this happens
  // ahead of the first read.
  if (keep_markers && !ctx->m_bMarkersSaved) {
    FXJPEG_SaveMarkers(&ctx->m_Info);
    ctx->m_bMarkersSaved = true;
  }
  int ret = jpeg_read_header(&ctx->m_Info, TRUE);
  // Suspended means the current piece ran out; the caller feeds more through InputData and calls
  // again.
  if (ret == JPEG_SUSPENDED)
    return FXJPEG_HEADER_NEED_MORE;
  // A header that parsed is still rejected when the image's sample count exceeds the decoding
  // limit.
  if (ret != JPEG_HEADER_OK || !FXJPEG_SizeAcceptable(ctx->m_Info))
    return FXJPEG_HEADER_ERROR;
  return FXJPEG_HEADER_OK;
}

int StartStep(FXJPEG_Progressive* ctx, int down_scale) {
  jmp_buf jump;
  ctx->m_Error.m_pJump = &jump;
  if (setjmp(jump))
    return FXJPEG_START_ERROR;
  ctx->m_Info.scale_num = 1;
  // The output is scaled by 1/down_scale, and a down_scale of zero or less means full size.
  ctx->m_Info.scale_denom = static_cast<unsigned>(down_scale > 0 ? down_scale : 1);
  // jpeg_start_decompress returns FALSE when it suspends for more input.
  return jpeg_start_decompress(&ctx->m_Info) ? FXJPEG_START_OK : FXJPEG_START_NEED_MORE;
}

int ReadStep(FXJPEG_Progressive* ctx, uint8_t* dest) {
  jmp_buf jump;
  ctx->m_Error.m_pJump = &jump;
  if (setjmp(jump))
    return 0;
  JSAMPROW row = dest;
  // 0 covers both suspension and a libjpeg error, and the caller cannot tell them apart.
  return jpeg_read_scanlines(&ctx->m_Info, &row, 1) == 1 ? 1 : 0;
}

}  // namespace

FXJPEG_Progressive* CFX_JpegCodec::StartProgressive() {
  // When a provider is set, every public call of the progressive decoder forwards to it.
  if (m_pProvider)
    return m_pProvider->StartProgressive();
  FXJPEG_Progressive* ctx = static_cast<FXJPEG_Progressive*>(FXCODEC_ContextAlloc(sizeof(FXJPEG_Progressive)));
  if (!ctx)
    return nullptr;
  memset(ctx, 0, sizeof(*ctx));
  ctx->m_AllocFunc = FXCODEC_ContextAlloc;
  ctx->m_FreeFunc = FXCODEC_ContextFree;
  // The object is destroyed even after a failed creation; the earlier memset leaves its fields
  // zeroed.
  if (!CreateObject(ctx)) {
    jpeg_destroy_decompress(&ctx->m_Info);
    ctx->m_FreeFunc(ctx);
    return nullptr;
  }
  return ctx;
}

void CFX_JpegCodec::FinishProgressive(FXJPEG_Progressive* ctx) {
  if (m_pProvider) {
    m_pProvider->FinishProgressive(ctx);
    return;
  }
  if (!ctx)
    return;
  jpeg_destroy_decompress(&ctx->m_Info);
  ctx->m_FreeFunc(ctx);
}

// A skip still pending is taken from the front of the new piece first. Example: with 200 pending,
// a 150-byte piece leaves 50 pending, returns 50 and gives libjpeg no data; a 500-byte piece
// returns 200 and exposes the last 300 bytes.
int CFX_JpegCodec::InputData(FXJPEG_Progressive* ctx, const uint8_t* data, uint32_t size) {
  if (m_pProvider)
    return m_pProvider->InputData(ctx, data, size);
  size_t consumed = 0;
  if (ctx->m_SkipSize) {
    if (ctx->m_SkipSize > size) {
      ctx->m_SkipSize -= size;
      ctx->m_Source.next_input_byte = nullptr;
      ctx->m_Source.bytes_in_buffer = 0;
      return static_cast<int>(ctx->m_SkipSize);
    }
    consumed = ctx->m_SkipSize;
    data += consumed;
    size -= static_cast<uint32_t>(consumed);
    ctx->m_SkipSize = 0;
  }
  // The new piece replaces whatever libjpeg had not consumed of the old one; GetAvailableInput
  // reports that remainder beforehand.
  ctx->m_Source.next_input_byte = data;
  ctx->m_Source.bytes_in_buffer = size;
  return static_cast<int>(consumed);
}

int CFX_JpegCodec::ReadHeader(FXJPEG_Progressive* ctx, int* width, int* height, int* nComps,
                              CFX_ImageAttribute* pAttribute) {
  if (m_pProvider)
    return m_pProvider->ReadHeader(ctx, width, height, nComps, pAttribute);
  // Markers are saved only when there is an attribute to fill.
  int ret = ReadHeaderStep(ctx, pAttribute != nullptr);
  if (ret != FXJPEG_HEADER_OK)
    return ret;
  *width = static_cast<int>(ctx->m_Info.image_width);
  *height = static_cast<int>(ctx->m_Info.image_height);
  *nComps = ctx->m_Info.num_components;
  if (pAttribute)
    FXJPEG_FillAttribute(ctx->m_Info, pAttribute);
  return FXJPEG_HEADER_OK;
}

int CFX_JpegCodec::StartScanline(FXJPEG_Progressive* ctx, int down_scale) {
  if (m_pProvider)
    return m_pProvider->StartScanline(ctx, down_scale);
  return StartStep(ctx, down_scale);
}

int CFX_JpegCodec::ReadScanline(FXJPEG_Progressive* ctx, uint8_t* dest) {
  if (m_pProvider)
    return m_pProvider->ReadScanline(ctx, dest);
  return ReadStep(ctx, dest);
}

uint32_t CFX_JpegCodec::GetAvailableInput(FXJPEG_Progressive* ctx, const uint8_t** avail_buf) {
  if (m_pProvider)
    return m_pProvider->GetAvailableInput(ctx, avail_buf);
  if (avail_buf)
    *avail_buf = ctx->m_Source.bytes_in_buffer ? ctx->m_Source.next_input_byte : nullptr;
  return static_cast<uint32_t>(ctx->m_Source.bytes_in_buffer);
}
