// libpng glue shared by the PNG decoder, the progressive reader and the encoder.
#pragma once

#include <png.h>

#include "fxcodec/fx_codec.h"

// Error routine of every libpng object of the module: the message goes into the module's
// last-error text (the error pointer) and control returns to the operation's jump point.
void FXPNG_Error(png_structp png_ptr, png_const_charp message);
void FXPNG_Warning(png_structp png_ptr, png_const_charp message);

// libpng's memory comes from the core allocator.
png_voidp FXPNG_Malloc(png_structp png_ptr, png_alloc_size_t size);
void FXPNG_Free(png_structp png_ptr, png_voidp ptr);

png_structp FXPNG_CreateRead(char* last_error);
png_structp FXPNG_CreateWrite(char* last_error);

// The file gamma the glue assumes: 0.45455 with an sRGB chunk or without gAMA.
double FXPNG_FileGamma(png_structp png_ptr, png_infop info_ptr);

// Resolution, time and author from the header.
void FXPNG_FillAttribute(png_structp png_ptr, png_infop info_ptr, CFX_ImageAttribute* pAttribute);
