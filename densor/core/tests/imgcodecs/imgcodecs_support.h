// Shared by the image-codec tests: the registry, fixture files, pixel comparison and the clients
// that feed the progressive BMP and GIF decoders.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"
#include "fxcodec/fx_codec.h"
#include "fxcodec/fx_codec_bmp.h"
#include "fxcodec/fx_codec_gif.h"
#include "graphics/fx_dib.h"
#include "test_paths.h"

namespace imgtest {

using Bytes = std::vector<uint8_t>;

// The process-wide registry and module manager, set up once as the library's set-up does.
inline CFX_CodecRegistry* Registry() {
  static CFX_CodecRegistry* registry = [] {
    CFX_CodecRegistry* r = CFX_CodecRegistry::Create();
    CPDF_ModuleManager::Create()->SetCodecRegistry(r);
    return r;
  }();
  return registry;
}

inline std::string Fixture(const std::string& name) {
  return tolmark::test::DataPath("densor_imgcodecs", name);
}

// A missing fixture ends the test with a message (Google Test reports the exception), instead of
// handing an empty file to code that indexes into it.
inline Bytes ReadFixture(const std::string& name) {
  const std::string path = Fixture(name);
  if (!tolmark::test::FileExists(path))
    throw std::runtime_error("missing fixture " + path + " (made by the fixture_densor_imgcodecs step)");
  std::string data = tolmark::test::ReadFile(path);
  return Bytes(data.begin(), data.end());
}

// The samples of a binary PNM file (P5 or P6), with its size.
struct Pnm {
  int width = 0, height = 0, comps = 0;
  Bytes samples;
};

inline Pnm ReadPnm(const std::string& name) {
  Pnm pnm;
  Bytes data = ReadFixture(name);
  size_t pos = 0;
  auto token = [&]() {
    while (pos < data.size() && (isspace(data[pos]) || data[pos] == '#')) {
      if (data[pos] == '#')
        while (pos < data.size() && data[pos] != '\n')
          pos++;
      else
        pos++;
    }
    std::string t;
    while (pos < data.size() && !isspace(data[pos]))
      t += static_cast<char>(data[pos++]);
    return t;
  };
  std::string magic = token();
  pnm.comps = magic == "P6" ? 3 : (magic == "P5" ? 1 : 0);
  pnm.width = atoi(token().c_str());
  pnm.height = atoi(token().c_str());
  token();  // maximum value (255)
  pos++;
  if (pos <= data.size())
    pnm.samples.assign(data.begin() + static_cast<long>(pos), data.end());
  return pnm;
}

// Largest absolute difference of two sample runs (size mismatch reported as 256).
inline int MaxDiff(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size())
    return 256;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i)
    worst = std::max(worst, std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])));
  return worst;
}

// A bitmap of the given format filled from packed samples (RGB samples are stored blue first).
inline std::unique_ptr<CFX_Bitmap> MakeBitmap(int width, int height, int format, const Bytes& samples,
                                              int sample_comps) {
  auto bitmap = std::make_unique<CFX_Bitmap>();
  if (!bitmap->Create(width, height, format))
    return nullptr;
  const int bytes_pp = bitmap->GetBPP() / 8;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap->GetWritableScanline(y);
    for (int x = 0; x < width; ++x) {
      const uint8_t* s = &samples[static_cast<size_t>((y * width + x) * sample_comps)];
      if (bytes_pp == 1) {
        row[x] = s[0];
      } else if (bitmap->IsCmyk()) {
        memcpy(row + x * 4, s, 4);
      } else {
        row[x * bytes_pp] = s[2];
        row[x * bytes_pp + 1] = s[1];
        row[x * bytes_pp + 2] = s[0];
        if (bytes_pp == 4)
          row[x * 4 + 3] = sample_comps == 4 ? s[3] : 255;
      }
    }
  }
  return bitmap;
}

// Pixels of a bitmap packed as samples of `comps` bytes: grey, RGB (red first) or RGBA/CMYK.
inline Bytes BitmapSamples(const CFX_Bitmap& bitmap, int comps) {
  Bytes out;
  const int bytes_pp = bitmap.GetBPP() / 8;
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    const uint8_t* row = bitmap.GetScanline(y);
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      const uint8_t* p = row + x * bytes_pp;
      if (comps == 1) {
        out.push_back(p[0]);
      } else if (bitmap.IsCmyk()) {
        out.insert(out.end(), p, p + 4);
      } else {
        out.push_back(p[2]);
        out.push_back(p[1]);
        out.push_back(p[0]);
        if (comps == 4)
          out.push_back(p[3]);
      }
    }
  }
  return out;
}

// Feeds a file to a progressive decoder in pieces of `chunk` bytes; the unread rest of each piece
// comes again in front of the next one, as the decoders ask.
struct PieceFeeder {
  Bytes file;
  size_t chunk = 0;  // 0: the whole rest at once
  size_t pos = 0;    // file offset of the next byte not yet handed over
  size_t piece_start = 0;
  Bytes piece;

  bool AtEnd() const { return pos >= file.size(); }
  // Builds the next piece from the leftover and new bytes; false at the end of the file.
  bool Next(const uint8_t* leftover, uint32_t leftover_size) {
    if (AtEnd())
      return false;
    size_t n = chunk ? std::min(chunk, file.size() - pos) : file.size() - pos;
    Bytes next(leftover, leftover + leftover_size);
    next.insert(next.end(), file.begin() + static_cast<long>(pos), file.begin() + static_cast<long>(pos + n));
    piece_start = pos - leftover_size;
    pos += n;
    piece.swap(next);
    return true;
  }
  // Continues at a file offset; false beyond the end.
  bool Seek(size_t offset) {
    if (offset > file.size())
      return false;
    pos = offset;
    piece.clear();
    piece_start = offset;
    return true;
  }
};

// Hands the decoder its next piece (the unread rest of the last one first); false at the end.
template <typename Module, typename Context>
bool FeedNext(Module* module, Context* ctx, PieceFeeder& feeder) {
  const uint8_t* left = nullptr;
  uint32_t n = module->GetAvailableInput(ctx, &left);
  if (!feeder.Next(left, n))
    return false;
  module->InputData(ctx, feeder.piece.data(), static_cast<uint32_t>(feeder.piece.size()));
  return true;
}

// Continues the input at a file offset, as the decoders' position callbacks ask.
template <typename Module, typename Context>
bool SeekAndFeed(Module* module, Context* ctx, PieceFeeder& feeder, size_t offset) {
  if (!feeder.Seek(offset) || !feeder.Next(nullptr, 0))
    return false;
  module->InputData(ctx, feeder.piece.data(), static_cast<uint32_t>(feeder.piece.size()));
  return true;
}

// A decoded BMP: rows (top first) as the decoder handed them out.
struct BmpResult {
  int ret = 0;  // last result: 1 done, 0 error, 2 input ran out
  int width = 0, height = 0, top_down = 0, comps = 0, pal_num = 0;
  std::vector<uint32_t> palette;
  std::vector<Bytes> rows;
  std::vector<int> row_order;
  std::string error;
  std::shared_ptr<CFX_ImageAttribute> attr = std::make_shared<CFX_ImageAttribute>();
};

inline BmpResult DecodeBmp(const Bytes& file, size_t chunk) {
  struct Client {
    CFX_BmpCodec* module;
    FXBMP_Context* ctx;
    PieceFeeder feeder;
    BmpResult* result;
  };
  CFX_BmpCodec* module = Registry()->GetBmpModule();
  BmpResult result;
  Client client{module, nullptr, PieceFeeder(), &result};
  client.feeder.file = file;
  client.feeder.chunk = chunk;
  module->SetCallbacks(
      [](void* p, uint32_t offset) -> int {
        Client* c = static_cast<Client*>(p);
        return SeekAndFeed(c->module, c->ctx, c->feeder, offset) ? 1 : 0;
      },
      [](void* p, int row, const uint8_t* buf) {
        Client* c = static_cast<Client*>(p);
        BmpResult* r = c->result;
        if (row >= 0 && row < static_cast<int>(r->rows.size()))
          r->rows[static_cast<size_t>(row)].assign(buf, buf + r->rows[static_cast<size_t>(row)].size());
        r->row_order.push_back(row);
      });
  client.ctx = module->Start(&client);
  auto feed = [&]() { return FeedNext(module, client.ctx, client.feeder); };
  const uint32_t* palette = nullptr;
  int ret = 2;
  while ((ret = module->ReadHeader(client.ctx, &result.width, &result.height, &result.top_down, &result.comps,
                                   &result.pal_num, &palette, result.attr.get())) == 2) {
    if (!feed())
      break;
  }
  if (ret == 1) {
    result.palette.assign(palette, palette + result.pal_num);
    int row_bytes = result.comps == 4 ? result.width * 4 : result.width * result.comps;
    result.rows.assign(static_cast<size_t>(result.height), Bytes(static_cast<size_t>(row_bytes)));
    while ((ret = module->LoadImage(client.ctx)) == 2) {
      if (!feed())
        break;
    }
  }
  result.ret = ret;
  result.error = module->GetLastError();
  module->Finish(client.ctx);
  return result;
}

// One decoded GIF frame.
struct GifFrame {
  int rect[4] = {0, 0, 0, 0};
  int pal_num = 0;
  Bytes palette;  // local palette
  int trans_index = -1, delay = 0, disposal = 0, interlace = 0;
  std::vector<Bytes> rows;
  std::vector<int> row_order;
};

struct GifResult {
  int ret = 0;
  int width = 0, height = 0, pal_num = 0, bg_index = 0, frame_count = 0;
  Bytes palette;
  std::vector<GifFrame> frames;
  std::string error;
  std::shared_ptr<CFX_ImageAttribute> attr = std::make_shared<CFX_ImageAttribute>();
};

// Decodes every frame (or none when header or scan fail).
inline GifResult DecodeGif(const Bytes& file, size_t chunk) {
  struct Client {
    CFX_GifCodec* module;
    FXGIF_Context* ctx;
    PieceFeeder feeder;
    GifResult* result;
    std::vector<Bytes> local_palettes;
    GifFrame* current = nullptr;
  };
  CFX_GifCodec* module = Registry()->GetGifModule();
  GifResult result;
  Client client{module, nullptr, PieceFeeder(), &result, {}, nullptr};
  client.feeder.file = file;
  client.feeder.chunk = chunk;
  client.local_palettes.reserve(1024);
  module->SetCallbacks(
      [](void* p, uint32_t* position) {
        *position = static_cast<uint32_t>(static_cast<Client*>(p)->feeder.piece_start);
      },
      [](void* p, int frame, uint32_t size) -> uint8_t* {
        Client* c = static_cast<Client*>(p);
        if (c->local_palettes.size() <= static_cast<size_t>(frame))
          c->local_palettes.resize(static_cast<size_t>(frame) + 1);
        c->local_palettes[static_cast<size_t>(frame)].assign(size, 0);
        return c->local_palettes[static_cast<size_t>(frame)].data();
      },
      [](void* p, uint32_t data_pos, const int* rect, int pal_num, const uint8_t* pal, int delay, int,
         int trans_index, int disposal, int interlace) -> int {
        Client* c = static_cast<Client*>(p);
        GifFrame* f = c->current;
        for (int i = 0; i < 4; ++i)
          f->rect[i] = rect[i];
        f->pal_num = pal_num;
        if (pal)
          f->palette.assign(pal, pal + pal_num * 3);
        f->delay = delay;
        f->trans_index = trans_index;
        f->disposal = disposal;
        f->interlace = interlace;
        f->rows.assign(static_cast<size_t>(rect[3] - rect[1]), Bytes(static_cast<size_t>(rect[2] - rect[0])));
        return SeekAndFeed(c->module, c->ctx, c->feeder, data_pos) ? 1 : 0;
      },
      [](void* p, int row, const uint8_t* buf) {
        GifFrame* f = static_cast<Client*>(p)->current;
        if (row >= 0 && row < static_cast<int>(f->rows.size()))
          f->rows[static_cast<size_t>(row)].assign(buf, buf + f->rows[static_cast<size_t>(row)].size());
        f->row_order.push_back(row);
      });
  client.ctx = module->Start(&client);
  auto feed = [&]() { return FeedNext(module, client.ctx, client.feeder); };
  const uint8_t* palette = nullptr;
  int ret;
  while ((ret = module->ReadHeader(client.ctx, &result.width, &result.height, &result.pal_num, &palette,
                                   &result.bg_index, result.attr.get())) == 2) {
    if (!feed())
      break;
  }
  if (ret == 1) {
    if (palette)
      result.palette.assign(palette, palette + result.pal_num * 3);
    while ((ret = module->LoadFrameInfo(client.ctx, &result.frame_count)) == 2) {
      if (!feed())
        break;
    }
  }
  if (ret == 1) {
    result.frames.resize(static_cast<size_t>(result.frame_count));
    for (int i = 0; i < result.frame_count && ret == 1; ++i) {
      client.current = &result.frames[static_cast<size_t>(i)];
      while ((ret = module->LoadFrame(client.ctx, i, result.attr.get())) == 2) {
        if (!feed())
          break;
      }
    }
  }
  result.ret = ret;
  result.error = module->GetLastError();
  module->Finish(client.ctx);
  return result;
}

}  // namespace imgtest
