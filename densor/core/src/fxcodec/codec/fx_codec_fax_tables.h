// Run-length code tables of ITU-T T.4: terminating codes (runs 0 to 63), make-up codes (64 to
// 1728) and the extended make-up codes that both colours share (1792 to 2560).
#pragma once

#include <stdint.h>

struct FaxRunCode {
  uint16_t run;
  uint8_t length;  // bits
  uint16_t code;   // the code's bits read as a binary number
};

// 104 entries each: 64 terminating, 27 make-up, 13 extended make-up, in run order.
extern const FaxRunCode kFaxWhiteCodes[104];
extern const FaxRunCode kFaxBlackCodes[104];

// Lookup for decoding: index (1 << length) | code, for lengths 1 to 13; the run length, or -1.
// Built once from the tables above.
const int16_t* FaxWhiteDecodeTable();
const int16_t* FaxBlackDecodeTable();
constexpr int kFaxMaxCodeLength = 13;
