// libjpeg glue shared by the JPEG decoder, the progressive decoder and the encoder.
#pragma once

#include <setjmp.h>
#include <stddef.h>
#include <stdio.h>

extern "C" {
#include <jpeglib.h>
}

#include "fxcodec/fx_codec.h"

// Error manager whose error exit returns to the operation's jump point; messages are dropped.
// The jump buffer is a local of the operation in progress: blocks of the core allocator are only
// 8-byte aligned, and some targets (x86-64 Windows) need 16 for a jump buffer.
struct FXJPEG_ErrorMgr {
  jpeg_error_mgr pub;
  jmp_buf* m_pJump;
};

// Installs the routines into err and points its jump at jump; returns &err->pub for cinfo->err.
jpeg_error_mgr* FXJPEG_InitErrorMgr(FXJPEG_ErrorMgr* err, jmp_buf* jump);

// libjpeg never holds more than this much working memory for one image (a progressive image
// keeps all its coefficients); anything larger fails cleanly instead of exhausting the machine.
constexpr long FXJPEG_MAX_MEMORY = static_cast<long>(FXCODEC_MAX_DECODED_SIZE);

// True when the image's samples (width x height x components) stay within the decoding limit.
bool FXJPEG_SizeAcceptable(const jpeg_decompress_struct& cinfo);

// Start of the first SOI marker (0xFF 0xD8) in src, adjusting size; src itself when none.
const uint8_t* FXJPEG_SkipToSOI(const uint8_t* src, uint32_t* size);

// Fills an attribute from the header just read: JFIF densities, the Exif data of saved APP1
// markers and the author-and-time record of saved APP3 markers.
void FXJPEG_FillAttribute(const jpeg_decompress_struct& cinfo, CFX_ImageAttribute* pAttribute);

// Asks libjpeg to keep APP1 and APP3 markers (up to 65,535 bytes each).
void FXJPEG_SaveMarkers(j_decompress_ptr cinfo);

// Source-manager routines shared by both decoders: initialising and terminating do nothing, and
// resynchronising at a restart marker gives up (the data decoded so far is what there is).
void FXJPEG_SourceNoop(j_decompress_ptr cinfo);
boolean FXJPEG_NoResync(j_decompress_ptr cinfo, int desired);
