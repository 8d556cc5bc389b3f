// MMR-coded regions are Group 4 fax data: decoded by the fax codec's Group 4 row decoder.
#pragma once

#include <stdint.h>

// Decodes `height` rows of Group 4 data from bit *bitpos of src into dest (1 is white), rows
// `pitch` bytes apart, and writes the bit position after the data back. False when nothing was
// decoded: every row takes at least one bit, so a position that did not move means the data was
// missing or the fax decoder could not get its memory.
bool Jbig2DecodeMmr(const uint8_t* src, uint32_t size, int* bitpos, uint8_t* dest, int width,
                    int height, int pitch);
