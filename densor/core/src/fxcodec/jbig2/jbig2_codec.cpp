// The JBIG2 module of the codec registry: one-call and progressive decoding of embedded streams
// and of JBIG2 files.
#include <string.h>

#include "fxcodec/fx_jbig2.h"
#include "fxcodec/jbig2/jbig2_decoder.h"
#include "fxcrt/fx_stream.h"

CFX_CodecModule* CFX_CodecRegistry::NewJbig2Module() { return new CFX_Jbig2Codec; }

CFX_Jbig2Codec* CFX_CodecRegistry::GetJbig2Module() const {
  // The registry slot holds the module from NewJbig2Module, which is what this downcast relies on.
  return static_cast<CFX_Jbig2Codec*>(m_Modules[FXCODEC_SLOT_JBIG2]);
}

namespace {

// JBIG2 pages use 1 for black, PDF samples 1 for white.
void InvertBuffer(uint8_t* buffer, size_t size) {
  // Inverts whole 32-bit words first, then the 0 to 3 trailing bytes one at a time.
  size_t words = size / 4;
  uint32_t* w = reinterpret_cast<uint32_t*>(buffer);
  for (size_t i = 0; i < words; ++i) w[i] = ~w[i];
  for (size_t i = words * 4; i < size; ++i) buffer[i] = (uint8_t)~buffer[i];
}

// The destination must hold height rows of at least the row's bytes.
bool EmbeddedGeometryOk(int width, int height, const uint8_t* dest, int pitch) {
  // The product limit keeps pitch·height within the range of a positive int.
  return dest && width > 0 && height > 0 && pitch >= ((width + 7) >> 3) &&
         (uint64_t)pitch * (uint64_t)height <= 0x7fffffff;
}

// Reads the whole file into a new block (freed with FX_Free); 5 when memory is short, -1 when the
// file cannot be read, else 0.
int ReadWholeFile(IFX_FileRead* file, uint8_t** data, uint32_t* size) {
  if (!file) return FXCODEC_JBIG2_FAILED;
  FX_FILESIZE length = file->GetSize();
  if (length < 0 || (uint64_t)length > CFX_Jbig2Stream::kMaxSize) return FXCODEC_JBIG2_FAILED;
  *data = static_cast<uint8_t*>(FX_Alloc(length ? (size_t)length : 1));
  if (!*data) return FXCODEC_JBIG2_OUTOFMEMORY;
  if (length && !file->ReadBlock(*data, 0, (size_t)length)) {
    FX_Free(*data);
    *data = nullptr;
    return FXCODEC_JBIG2_FAILED;
  }
  *size = (uint32_t)length;
  return 0;
}

}  // namespace

CFX_Jbig2Codec::CFX_Jbig2Codec() : m_pAllocator(CFX_Jbig2Allocator::Get()) {}

CFX_Jbig2Codec::~CFX_Jbig2Codec() = default;

int CFX_Jbig2Codec::Decode(int width, int height, const uint8_t* data, uint32_t size,
                           const uint8_t* globalData, uint32_t globalSize, uint8_t* dest,
                           int pitch) {
  if (!EmbeddedGeometryOk(width, height, dest, pitch)) return 0;
  size_t bytes = (size_t)pitch * height;
  // Clearing first makes any area the decoder never writes end up white after the inversion.
  memset(dest, 0, bytes);
  CFX_Jbig2Decoder* decoder = CFX_Jbig2Decoder::Create(m_pAllocator, globalData, globalSize, data,
                                                       size, JBIG2_EMBED_STREAM, nullptr);
  if (!decoder) return 0;
  int result = decoder->DecodeEmbeddedPage(dest, width, height, pitch, nullptr);
  CFX_Jbig2Decoder::Destroy(decoder);
  if (result != JBIG2_SUCCESS) return 0;
  // The inversion happens only on success. On failure dest keeps the JBIG2 polarity and 0 is
  // returned.
  InvertBuffer(dest, bytes);
  return 1;
}

CFX_Jbig2ProgressiveState* CFX_Jbig2Codec::CreateContext() {
  CFX_Jbig2ProgressiveState* state =
      static_cast<CFX_Jbig2ProgressiveState*>(FX_Alloc(sizeof(CFX_Jbig2ProgressiveState)));
  // Zeroing leaves no decoder, no file data and no page reported, which DestroyContext and
  // FinishFile rely on.
  if (state) memset(state, 0, sizeof(*state));
  return state;
}

void CFX_Jbig2Codec::DestroyContext(CFX_Jbig2ProgressiveState* state) {
  if (!state) return;
  // FinishFile destroys the decoder, clears m_pDecoder and frees the file data. The two calls
  // after it then see null.
  if (state->m_bFileDecode && state->m_pDecoder) {
    // Abandoned while paused: the page already reported stays the caller's.
    FinishFile(state);
  }
  CFX_Jbig2Decoder::Destroy(state->m_pDecoder);
  FX_Free(state->m_pFileData);
  FX_Free(state);
}

int CFX_Jbig2Codec::StartDecode(CFX_Jbig2ProgressiveState* state, int width, int height,
                                const uint8_t* data, uint32_t size, const uint8_t* globalData,
                                uint32_t globalSize, uint8_t* dest, int pitch,
                                IFX_PauseQuery* pause) {
  // The parameters are stored even when the geometry check below fails.
  if (!state) return FXCODEC_JBIG2_NOSTATE;
  state->m_Width = width;
  state->m_Height = height;
  state->m_pSrcData = data;
  state->m_SrcSize = size;
  state->m_pGlobalData = globalData;
  state->m_GlobalSize = globalSize;
  state->m_pDestBuf = dest;
  state->m_DestPitch = pitch;
  state->m_bFileDecode = 0;
  state->m_pPause = pause;
  if (!EmbeddedGeometryOk(width, height, dest, pitch)) return FXCODEC_JBIG2_FAILED;
  memset(dest, 0, (size_t)pitch * height);
  state->m_pDecoder = CFX_Jbig2Decoder::Create(m_pAllocator, globalData, globalSize, data, size,
                                               JBIG2_EMBED_STREAM, pause);
  if (!state->m_pDecoder) return FXCODEC_JBIG2_FAILED;
  // The result is taken from GetStatus rather than the return value, because a pause leaves the
  // decoder running.
  state->m_pDecoder->DecodeEmbeddedPage(dest, width, height, pitch, pause);
  int status = state->m_pDecoder->GetStatus();
  // The decoder stays in the state for ContinueDecode, and dest is inverted only once decoding
  // finishes.
  if (status == JBIG2_STATUS_TOBECONTINUE) return FXCODEC_JBIG2_TOBECONTINUE;
  CFX_Jbig2Decoder::Destroy(state->m_pDecoder);
  state->m_pDecoder = nullptr;
  if (status != JBIG2_STATUS_FINISHED) return FXCODEC_JBIG2_FAILED;
  InvertBuffer(dest, (size_t)pitch * height);
  return FXCODEC_JBIG2_FINISHED;
}

int CFX_Jbig2Codec::ContinueDecode(CFX_Jbig2ProgressiveState* state, IFX_PauseQuery* pause) {
  if (!state) return FXCODEC_JBIG2_NOSTATE;
  if (!state->m_pDecoder) return FXCODEC_JBIG2_FAILED;
  state->m_pDecoder->Continue(pause);
  int status = state->m_pDecoder->GetStatus();
  if (status == JBIG2_STATUS_TOBECONTINUE) {
    // A file page's block may have moved while it grew, so it is reported again at every pause.
    if (state->m_bFileDecode) ReportFilePage(state);
    return FXCODEC_JBIG2_TOBECONTINUE;
  }
  if (state->m_bFileDecode) return FinishFile(state);
  CFX_Jbig2Decoder::Destroy(state->m_pDecoder);
  state->m_pDecoder = nullptr;
  if (status != JBIG2_STATUS_FINISHED) return FXCODEC_JBIG2_FAILED;
  InvertBuffer(state->m_pDestBuf, (size_t)state->m_DestPitch * state->m_Height);
  return FXCODEC_JBIG2_FINISHED;
}

int CFX_Jbig2Codec::LoadFile(IFX_FileRead* file, int* width, int* height, int* pitch,
                             uint8_t** buffer) {
  // LoadFileData destroys the decoder before returning, so the file block can be freed right after
  // it.
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (ReadWholeFile(file, &data, &size) != 0) return 0;
  int ok = LoadFileData(data, size, width, height, pitch, buffer);
  FX_Free(data);
  return ok;
}

int CFX_Jbig2Codec::LoadFileData(const uint8_t* data, uint32_t size, int* width, int* height,
                                 int* pitch, uint8_t** buffer) {
  CFX_Jbig2Decoder* decoder = CFX_Jbig2Decoder::Create(m_pAllocator, nullptr, 0, data, size,
                                                       JBIG2_FILE_STREAM, nullptr);
  if (!decoder) return 0;
  CFX_Jbig2Bitmap* page = nullptr;
  int result = decoder->DecodeFile(&page, nullptr);
  CFX_Jbig2Decoder::Destroy(decoder);
  // A file without a page, or whose page got no memory, has failed.
  if (result != JBIG2_SUCCESS || !page || !page->HasData()) {
    CFX_Jbig2Object::Delete(page);
    return 0;
  }
  *width = page->m_nWidth;
  *height = page->m_nHeight;
  *pitch = page->m_nStride;
  *buffer = page->DetachData();
  CFX_Jbig2Object::Delete(page);
  return 1;
}

int CFX_Jbig2Codec::StartLoadFile(CFX_Jbig2ProgressiveState* state, IFX_FileRead* file,
                                  int* width, int* height, int* pitch, uint8_t** buffer,
                                  IFX_PauseQuery* pause) {
  if (!state) return FXCODEC_JBIG2_NOSTATE;
  uint8_t* data = nullptr;
  uint32_t size = 0;
  int rc = ReadWholeFile(file, &data, &size);
  if (rc != 0) return rc;
  // The state owns the file block until FinishFile, DestroyContext or a failed Create below frees
  // it.
  state->m_pFileData = data;
  return StartLoadFileData(state, data, size, width, height, pitch, buffer, pause);
}

int CFX_Jbig2Codec::StartLoadFileData(CFX_Jbig2ProgressiveState* state, const uint8_t* data,
                                      uint32_t size, int* width, int* height, int* pitch,
                                      uint8_t** buffer, IFX_PauseQuery* pause) {
  if (!state) return FXCODEC_JBIG2_NOSTATE;
  state->m_bFileDecode = 1;
  state->m_pSrcData = data;
  state->m_SrcSize = size;
  state->m_pPause = pause;
  // The output pointers are kept so that each ReportFilePage can refresh them. Any of them may be
  // null.
  state->m_pOutWidth = width;
  state->m_pOutHeight = height;
  state->m_pOutPitch = pitch;
  state->m_ppOutBuffer = buffer;
  state->m_pDecoder = CFX_Jbig2Decoder::Create(m_pAllocator, nullptr, 0, data, size,
                                               JBIG2_FILE_STREAM, pause);
  if (!state->m_pDecoder) {
    FX_Free(state->m_pFileData);
    state->m_pFileData = nullptr;
    return FXCODEC_JBIG2_FAILED;
  }
  CFX_Jbig2Bitmap* page = nullptr;
  state->m_pDecoder->DecodeFile(&page, pause);
  // Only a pause keeps the decoder. Every other status ends the decode through FinishFile.
  if (state->m_pDecoder->GetStatus() == JBIG2_STATUS_TOBECONTINUE) {
    ReportFilePage(state);
    return FXCODEC_JBIG2_TOBECONTINUE;
  }
  return FinishFile(state);
}

void CFX_Jbig2Codec::ReportFilePage(CFX_Jbig2ProgressiveState* state) {
  CFX_Jbig2Bitmap* page = state->m_pDecoder->GetPage();
  if (!page) return;
  // From the first report on the page's block is the caller's; the decoder only writes into it
  // (and moves it when a page of unknown height grows, so every return reports it again).
  state->m_pDecoder->m_bPageHandedOut = true;
  state->m_pPageImage = page;
  // m_Reserved marks that the caller has already been given the page's block. FinishFile reads it.
  state->m_Reserved = 1;
  if (state->m_pOutWidth) *state->m_pOutWidth = page->m_nWidth;
  if (state->m_pOutHeight) *state->m_pOutHeight = page->m_nHeight;
  if (state->m_pOutPitch) *state->m_pOutPitch = page->m_nStride;
  if (state->m_ppOutBuffer) *state->m_ppOutBuffer = page->m_pData;
}

int CFX_Jbig2Codec::FinishFile(CFX_Jbig2ProgressiveState* state) {
  CFX_Jbig2Decoder* decoder = state->m_pDecoder;
  CFX_Jbig2Bitmap* page = decoder->GetPage();
  // Success needs a finished decode and a page with data. An error after a pause still leaves the
  // reported block with the caller.
  bool ok = decoder->GetStatus() == JBIG2_STATUS_FINISHED && page && page->HasData();
  bool reported = state->m_Reserved != 0;
  // The page object is ours from here on; its block goes to the caller on success, or stays
  // with the caller when it was already reported at a pause.
  if (ok || reported) ReportFilePage(state);
  decoder->m_bPageHandedOut = true;
  CFX_Jbig2Decoder::Destroy(decoder);
  state->m_pDecoder = nullptr;
  if (page) {
    // Without success or an earlier report, the page still owns its block, and Delete frees it.
    if (ok || reported) page->DetachData();
    CFX_Jbig2Object::Delete(page);
  }
  state->m_pPageImage = nullptr;
  // Freed only after the decoder is destroyed, since the decoder reads from this block.
  FX_Free(state->m_pFileData);
  state->m_pFileData = nullptr;
  // The state keeps no decoder or page afterward, so a later DestroyContext does not call
  // FinishFile again.
  return ok ? FXCODEC_JBIG2_FINISHED : FXCODEC_JBIG2_FAILED;
}
