// Internals shared by the flate, LZW and predictor sources.
#pragma once

#include <stdint.h>

enum FlatePredictorKind { kPredictorNone = 0, kPredictorTiff = 1, kPredictorPng = 2 };

FlatePredictorKind FlatePredictorFromValue(int predictor);

// Row size in bytes of a predictor row, 0 when the parameters are unusable (not positive, or the
// row would not fit in 31 bits).
uint32_t FlatePredictorRowSize(int Colors, int BitsPerComponent, int Columns);

// Undoes the PNG filters of one raw row (filter byte first, row_size bytes after it) into dest,
// with prev as the row above (null for none).
void PNGPredictLine(uint8_t* dest, const uint8_t* raw, const uint8_t* prev, uint32_t row_size,
                    int bytes_per_pixel);

// Undoes the TIFF predictor of one row in place (row_size bytes, or fewer for a last partial row).
void TIFFPredictLine(uint8_t* row, uint32_t row_size, int Colors, int BitsPerComponent);

// Whole-buffer predictor decoding. The PNG form replaces *data with a new buffer; false (and *data
// unchanged) when that cannot be allocated. The TIFF form works in place.
bool PNGPredictorDecode(uint8_t** data, uint32_t* size, int Colors, int BitsPerComponent, int Columns);
void TIFFPredictorDecode(uint8_t* data, uint32_t size, int Colors, int BitsPerComponent, int Columns);

// Predictor encoding. The PNG form returns a new buffer (null when it cannot be allocated); the
// TIFF form works in place.
uint8_t* PNGPredictorEncode(const uint8_t* src, uint32_t size, int predictor, int Colors,
                            int BitsPerComponent, int Columns, uint32_t* out_size);
void TIFFPredictorEncode(uint8_t* data, uint32_t size, int Colors, int BitsPerComponent, int Columns);

// One LZW pass. With dest null it only counts. Returns false when the data is bad or the output
// does not fit in dest_limit bytes. *dest_size receives the bytes produced, *bits_read the bits used.
bool LZWDecodePass(const uint8_t* src, uint32_t src_size, bool early_change, uint8_t* dest,
                   uint32_t dest_limit, uint32_t* dest_size, uint32_t* bits_read);
