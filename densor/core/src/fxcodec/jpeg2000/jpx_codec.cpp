// The codec-layer adapter: detects JP2 files and raw code-streams, chooses the output channels and
// drives the region decompressor over the whole image. Every decoder exception ends here.
#include "fxcodec/fx_codec_jpx.h"

#include <thread>

#include "fxcodec/jpeg2000/block_jobs.h"
#include "fxcodec/jpeg2000/codestream.h"
#include "fxcodec/jpeg2000/region_decompressor.h"

namespace {

const kdu_byte kJp2Signature[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};

}  // namespace

class CFX_JpxMemorySource : public kdu_compressed_source {
 public:
  CFX_JpxMemorySource(const kdu_byte* d, int32_t n) : data(d), size(n) {}
  ~CFX_JpxMemorySource() override;
  bool close() override {
    data = nullptr;
    return true;
  }
  int capabilities() override { return KDU_SOURCE_CAP_SEQUENTIAL | KDU_SOURCE_CAP_SEEKABLE; }
  int read_bytes(kdu_byte* buf, int n) override {
    if (pos < 0 || pos > size) return 0;
    int count = size - pos;
    if (count > n) count = n;
    if (count <= 0) return 0;
    memcpy(buf, data + pos, count);
    pos += count;
    return count;
  }
  bool seek_to(kdu_long offset) override {
    pos = (offset < 0 || offset > 0x7FFFFFFF) ? size + 1 : (int32_t)offset;
    return true;
  }
  kdu_long current_pos() override { return data ? pos : -1; }
  bool select_tile_header(int, int) override { return false; }
  bool select_precinct(kdu_long) override { return false; }

 private:
  const kdu_byte* data;
  int32_t size;
  int32_t pos = 0;
};

CFX_JpxMemorySource::~CFX_JpxMemorySource() = default;

class CFX_JpxDecoder : public kdu_region_decompressor {
 public:
  explicit CFX_JpxDecoder(int32_t own) : own_colour(own) {}
  ~CFX_JpxDecoder() override;
  bool Init(const kdu_byte* data, int32_t size);
  // Chooses the output channels; their count, 0 when the data gives none it can convert.
  int32_t ConfigureChannels();
  bool StartDecode(kdu_byte* dest, int32_t pitch, const kdu_byte* offsets);
  int DecodeSteps(IFX_JpxPause* pause);
  // Records a strip the region decompressor wrote; AllWritten: every row was written to its end.
  void NoteStrip(const kdu_dims& strip);
  bool AllWritten() const;

  kdu_channel_mapping channels;
  kdu_byte* dest_buf = nullptr;
  kdu_byte** channel_bufs = nullptr;
  int32_t num_channels = 0;
  int32_t pitch = 0;
  kdu_dims decoded_region, incomplete_region;
  kdu_dims render_region;  // image_dims, all of which the region decompressor renders
  // Per row of render_region, the column up to which it has been written. Tiles deliver each row
  // from left to right, so every new strip must start where its rows stopped.
  kdu_int32* row_written = nullptr;
  bool strips_in_order = true;
  CFX_JpxMemorySource* source = nullptr;
  jp2_family_src family;
  jp2_source* jp2 = nullptr;
  kdu_codestream codestream;
  kdu_dims image_dims;
  int32_t own_colour;
};

CFX_JpxDecoder::~CFX_JpxDecoder() {
  kd_free(channel_bufs);
  kd_free(row_written);
  kd_delete(source);
  source = nullptr;
  if (codestream.exists()) codestream.release();
  if (jp2) {
    jp2->close_source();
    kd_delete(jp2);
    jp2 = nullptr;
  }
  family.close();
  channels.reset();
  // The region decompressor's destructor marks itself failed before releasing its engines, so the
  // code-stream released above is never touched again.
}

bool CFX_JpxDecoder::Init(const kdu_byte* data, int32_t size) {
  if (size < 12) return false;
  try {
    source = kd_new<CFX_JpxMemorySource>(data, size);
    kdu_compressed_source* reader = source;
    if (memcmp(data, kJp2Signature, 12) == 0) {
      family.open(source);
      jp2 = kd_new<jp2_source>();
      jp2_locator loc;
      if (!jp2->open(&family, loc)) return false;
      if (!jp2->read_header()) return false;
      reader = jp2;
    }
    codestream.open_input(reader);
    image_dims = codestream.component_dims(-1);
  } catch (...) {
    return false;
  }
  return true;
}

int32_t CFX_JpxDecoder::ConfigureChannels() {
  try {
    if (own_colour) {
      channels.reset();
      int n = codestream.num_components();
      channels.resize_channels(n);
      channels.colour_channel_count = n;
      for (int i = 0; i < n; i++) channels.channel_components[i] = i;
    } else if (jp2) {
      channels.configure(jp2, true);
    } else {
      channels.configure(codestream);
    }
  } catch (...) {
    return 0;
  }
  num_channels = channels.num_channels;
  return num_channels;
}

bool CFX_JpxDecoder::StartDecode(kdu_byte* dest, int32_t row_pitch, const kdu_byte* offsets) {
  if (ConfigureChannels() == 0) return false;
  // The image is rendered on the canvas, the size GetImageInfo reported, whatever the sub-sampling
  // of channel 0's component: each component's samples cover their own cells, so a component that
  // is not sub-sampled gives every column and row of the image as it is, also at odd origins.
  const kdu_dims region = image_dims;
  if (region.is_empty()) return false;
  set_canvas_rendering(true);
  // High precision: irreversible components are dequantised and synthesised in reals, which keeps
  // 9/7 decoding within the error the conformance tests allow (16-bit fixed point does not quite).
  if (!start(codestream, &channels, -1, 0, 2147483647, region, kdu_coords(1, 1), kdu_coords(1, 1), true))
    return false;
  incomplete_region = region;
  render_region = region;
  kd_free(row_written);
  row_written = static_cast<kdu_int32*>(kd_alloc_or_null(sizeof(kdu_int32) * (size_t)region.size.y));
  if (!row_written) return false;
  for (int y = 0; y < region.size.y; y++) row_written[y] = region.pos.x;
  strips_in_order = true;
  pitch = row_pitch;
  dest_buf = dest;
  kd_free(channel_bufs);
  channel_bufs = static_cast<kdu_byte**>(kd_alloc_or_null(sizeof(kdu_byte*) * ((size_t)num_channels + 2)));
  if (!channel_bufs) return false;
  for (int c = 0; c < num_channels; c++) channel_bufs[c] = dest_buf + offsets[c];
  return true;
}

void CFX_JpxDecoder::NoteStrip(const kdu_dims& strip) {
  if (strip.is_empty()) return;
  const kdu_dims inside = strip.intersection(render_region);
  if (inside.pos != strip.pos || inside.size != strip.size) {
    strips_in_order = false;
    return;
  }
  for (int y = strip.pos.y - render_region.pos.y, n = 0; n < strip.size.y; y++, n++) {
    if (row_written[y] != strip.pos.x) strips_in_order = false;
    row_written[y] = strip.pos.x + strip.size.x;
  }
}

bool CFX_JpxDecoder::AllWritten() const {
  if (!strips_in_order) return false;
  const int right = render_region.pos.x + render_region.size.x;
  for (int y = 0; y < render_region.size.y; y++)
    if (row_written[y] != right) return false;
  return true;
}

int CFX_JpxDecoder::DecodeSteps(IFX_JpxPause* pause) {
  for (;;) {
    bool ok = process(channel_bufs, false, num_channels, image_dims.pos, pitch, 100000, 0, incomplete_region,
                      decoded_region, 8, false);
    if (!ok) break;
    NoteStrip(decoded_region);
    if (incomplete_region.area() <= 0) {
      // Success means every sample of the region was written exactly once; a tile that rendered
      // nothing, or a strip written over another, is a failure, not a hole in the image.
      if (!AllWritten()) break;
      end_render();
      return 5;
    }
    if (pause && pause->NeedToPauseNow()) return 1;
  }
  if (dest_buf && pitch > 0 && image_dims.size.y > 0)
    memset(dest_buf, 0xFF, (size_t)image_dims.size.y * (size_t)pitch);
  end_render();
  return 4;
}

// ---------------------------------------------------------------------------------------------
// CFX_JpxCodec

namespace {

int DefaultThreadCount() {
  const unsigned n = std::thread::hardware_concurrency();
  return n < 1 ? 1 : n > (unsigned)block_workers::kMaxThreads ? block_workers::kMaxThreads : (int)n;
}

}  // namespace

CFX_JpxCodec::CFX_JpxCodec() : m_nThreads(DefaultThreadCount()) {}

void CFX_JpxCodec::SetThreadCount(int n) { m_nThreads = n < 1 ? DefaultThreadCount() : n; }
// Out-of-line so that the vtable is emitted in one unit.
CFX_JpxCodec::~CFX_JpxCodec() = default;

CFX_CodecModule* CFX_CodecRegistry::NewJpxModule() { return new CFX_JpxCodec; }

CFX_JpxCodec* CFX_CodecRegistry::GetJpxModule() const {
  return static_cast<CFX_JpxCodec*>(m_Modules[FXCODEC_SLOT_JPX]);
}

CFX_JpxDecoder* CFX_JpxCodec::CreateDecoder(const uint8_t* src_buf, int32_t src_size, int32_t own_colour) {
  void* mem = kd_alloc_or_null(sizeof(CFX_JpxDecoder));
  if (!mem) return nullptr;
  CFX_JpxDecoder* d = new (mem) CFX_JpxDecoder(own_colour);
  d->set_threads(m_nThreads);
  if (!src_buf || !d->Init(src_buf, src_size)) {
    DestroyDecoder(d);
    return nullptr;
  }
  return d;
}

void CFX_JpxCodec::GetImageInfo(CFX_JpxDecoder* d, uint32_t& width, uint32_t& height, uint32_t& num_components,
                                uint32_t& num_colours, CFX_JpxImageInfoRecord* record) {
  width = (uint32_t)d->image_dims.size.x;
  height = (uint32_t)d->image_dims.size.y;
  num_components = (uint32_t)d->codestream.num_components();
  num_colours = 0;
  if (d->jp2) {
    num_colours = (uint32_t)d->jp2->access_channels().get_colour_count();
    if (record) record->display_resolution = d->jp2->access_resolution().get_res(true);
  }
}

int CFX_JpxCodec::Decode(CFX_JpxDecoder* d, uint8_t* dest_buf, int32_t pitch, bool, const uint8_t* offsets) {
  if (!d->StartDecode(dest_buf, pitch, offsets)) return 0;
  return d->DecodeSteps(nullptr) == 5 ? 1 : 0;
}

void CFX_JpxCodec::DestroyDecoder(CFX_JpxDecoder* d) {
  if (!d) return;
  d->~CFX_JpxDecoder();
  kd_free(d);
}

int FX_JpxDecoderChannelCount(CFX_JpxDecoder* d) { return d ? d->num_channels : 0; }

bool FX_JpxDecodeToBuffer(const uint8_t* data, size_t size, bool own_colour, uint32_t* width, uint32_t* height,
                          uint32_t* channels, uint8_t** out, int threads) {
  *out = nullptr;
  if (size > 0x7FFFFFFF) return false;
  CFX_JpxCodec codec;
  codec.SetThreadCount(threads);
  CFX_JpxDecoder* d = codec.CreateDecoder(data, (int32_t)size, own_colour ? 1 : 0);
  if (!d) return false;
  uint32_t w, h, nc, ncol;
  codec.GetImageInfo(d, w, h, nc, ncol, nullptr);
  // The channels the decode writes per pixel: a palette makes three of one component.
  const uint32_t ch = (uint32_t)d->ConfigureChannels();
  uint64_t bytes = (uint64_t)w * h * ch;
  if (ch == 0 || ch > 64 || w == 0 || h == 0 || bytes > (1u << 30) || (uint64_t)w * ch > 0x7FFFFFFF) {
    codec.DestroyDecoder(d);
    return false;
  }
  uint8_t* buf = static_cast<uint8_t*>(kd_alloc_or_null((size_t)bytes));
  if (!buf) {
    codec.DestroyDecoder(d);
    return false;
  }
  uint8_t offsets[64];
  for (int i = 0; i < 64; i++) offsets[i] = (uint8_t)i;
  bool ok = codec.Decode(d, buf, (int32_t)(w * ch), false, offsets) == 1 && (uint32_t)d->num_channels == ch;
  *channels = ch;
  codec.DestroyDecoder(d);
  if (!ok) {
    kd_free(buf);
    return false;
  }
  *width = w;
  *height = h;
  *out = buf;
  return true;
}

void FX_JpxFreeBuffer(uint8_t* buffer) { kd_free(buffer); }
