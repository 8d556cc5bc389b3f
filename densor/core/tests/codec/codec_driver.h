// One decode entry for the table-driven codec tests: a fixture case's parameter line names the
// decoder and its parameters (see make-fixtures.py).
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"
#include "fpdfapi/parser/fpdf_parser_decode.h"
#include "fxcodec/fx_codec.h"
#include "fxcodec/fx_codec_fax.h"
#include "fxcodec/fx_codec_flate.h"
#include "fxcodec/fx_codec_linedecoder.h"

namespace codec_test {

// The process-wide registry and module manager, set up once as the library's set-up does.
inline CFX_CodecRegistry* Registry() {
  static CFX_CodecRegistry* registry = [] {
    CFX_CodecRegistry* r = CFX_CodecRegistry::Create();
    CPDF_ModuleManager* manager = CPDF_ModuleManager::Create();
    manager->SetCodecRegistry(r);
    return r;
  }();
  return registry;
}

struct Params {
  std::string kind;  // "", "LZW", "Fax"
  int predictor = 0, colors = 1, bpc = 8, columns = 1, k = 0, rows = 0;
};

inline Params ParseParams(const std::string& line) {
  Params p;
  std::istringstream in(line);
  std::string word;
  while (in >> word) {
    if (word == "LZW" || word == "Fax") {
      p.kind = word;
      continue;
    }
    int value = 0;
    in >> value;
    if (word == "Predictor") p.predictor = value;
    else if (word == "Colors") p.colors = value;
    else if (word == "BitsPerComponent") p.bpc = value;
    else if (word == "Columns") p.columns = value;
    else if (word == "K") p.k = value;
    else if (word == "Rows") p.rows = value;
  }
  return p;
}

struct Result {
  bool ok = false;
  std::vector<uint8_t> data;
};

// Whole-buffer decoding: flate (with predictor), LZW, ASCII85 and RunLength by case name;
// fax through the scanline decoder, packed to (columns + 7) / 8 bytes per row.
inline Result Decode(const std::string& name, const Params& p, const uint8_t* src, uint32_t size) {
  Result r;
  Registry();
  FX_LPBYTE out = nullptr;
  FX_DWORD out_size = 0;
  FX_DWORD consumed = 0xFFFFFFFF;
  if (p.kind == "Fax") {
    CFX_LineDecoder* d = Registry()->GetFaxModule()->CreateDecoder(src, size, p.columns, p.rows, p.k, 0, 0, 1,
                                                                    p.columns, p.rows);
    if (!d)
      return r;
    int row_bytes = (p.columns + 7) / 8;
    for (int y = 0; y < d->GetHeight(); ++y) {
      const uint8_t* line = d->GetScanline(y);
      if (!line)
        break;
      r.data.insert(r.data.end(), line, line + row_bytes);
      if (p.columns % 8)
        r.data.back() &= static_cast<uint8_t>(0xFF << (8 - p.columns % 8));
    }
    delete d;
    r.ok = true;
    return r;
  }
  if (name.rfind("a85", 0) == 0) {
    consumed = A85Decode(src, size, out, out_size);
  } else if (name.rfind("runlength", 0) == 0) {
    consumed = RunLengthDecode(src, size, out, out_size);
  } else {
    consumed = Registry()->GetFlateModule()->FlateOrLZWDecode(p.kind == "LZW", src, size, 1, p.predictor, p.colors,
                                                              p.bpc, p.columns, 0, &out, &out_size);
  }
  if (consumed != 0xFFFFFFFF) {
    r.ok = true;
    if (out)
      r.data.assign(out, out + out_size);
  }
  FX_Free(out);
  return r;
}

}  // namespace codec_test
