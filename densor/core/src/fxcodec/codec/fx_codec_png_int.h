// libpng glue shared by the PNG decoder, the progressive reader and the encoder.
#pragma once

#include <png.h>

#include "fxcodec/fx_codec.h"

#include <setjmp.h>

// Where errors of one libpng object go: the message into the module's last-error text, control to
// the jump point of the operation in progress. The jump buffer is a local of that operation (not
// libpng's own, which lives in a heap block of the core allocator: only 8-byte aligned, where some
// targets need 16).
struct FXPNG_ErrorTarget {
  char* m_pLastError;
  jmp_buf* m_pJump;
};

// Error routine of every libpng object of the module (its error pointer is an FXPNG_ErrorTarget).
void FXPNG_Error(png_structp png_ptr, png_const_charp message);
void FXPNG_Warning(png_structp png_ptr, png_const_charp message);

// libpng's memory comes from the core allocator.
png_voidp FXPNG_Malloc(png_structp png_ptr, png_alloc_size_t size);
void FXPNG_Free(png_structp png_ptr, png_voidp ptr);

png_structp FXPNG_CreateRead(FXPNG_ErrorTarget* target);
png_structp FXPNG_CreateWrite(FXPNG_ErrorTarget* target);

// The file gamma the glue assumes: 0.45455 with an sRGB chunk or without gAMA.
double FXPNG_FileGamma(png_structp png_ptr, png_infop info_ptr);

// Resolution, time and author from the header.
void FXPNG_FillAttribute(png_structp png_ptr, png_infop info_ptr, CFX_ImageAttribute* pAttribute);
