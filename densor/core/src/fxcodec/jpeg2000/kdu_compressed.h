// The abstract source of compressed bytes that a code-stream or a JP2 box reader sits on.
#pragma once

#include "fxcodec/jpeg2000/kdu_base.h"

enum { KDU_SOURCE_CAP_SEQUENTIAL = 1, KDU_SOURCE_CAP_SEEKABLE = 2, KDU_SOURCE_CAP_CACHED = 4 };

class kdu_compressed_source {
 public:
  virtual ~kdu_compressed_source();
  virtual bool close() { return true; }
  virtual int capabilities() { return KDU_SOURCE_CAP_SEQUENTIAL; }
  virtual int read_bytes(kdu_byte* buf, int num_bytes) = 0;
  virtual bool seek_to(kdu_long offset) { return false; }
  virtual kdu_long current_pos() { return -1; }
  virtual bool select_tile_header(int tnum, int num_tiles) { return false; }
  virtual bool select_precinct(kdu_long unique_id) { return false; }
};
