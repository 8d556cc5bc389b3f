// The fax codec's row decoders, shared with the streaming CCITT filter of the stream reader.
// Bits are read most significant first from src; *bitpos advances; bitsize is the number of bits
// available. Lines hold 1 bits for white; the caller fills them white (0xFF) before a row.
#pragma once

#include <stdint.h>

// A two-dimensional (and Group 4) row against the reference line.
void FaxDecodeLine2D(uint8_t* line, const uint8_t* ref, int columns, const uint8_t* src, int* bitpos, int bitsize);
// A one-dimensional (modified Huffman) row; last_one_bit is LastOneBit of the source.
void FaxDecodeLine1D(uint8_t* line, int columns, const uint8_t* src, int* bitpos, int bitsize, int last_one_bit);
// Consumes an end-of-line code at the position, if there is one; 0 when no 1 bit is left.
int FaxSkipEndOfLine(const uint8_t* src, int* bitpos, int bitsize, int last_one_bit);
// Position of the last 1 bit of the source, or -1.
int LastOneBit(const uint8_t* src, uint32_t size, int bitsize);
