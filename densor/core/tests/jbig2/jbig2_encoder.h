// A small JBIG2 encoder for tests: the MQ coder of T.88 Annex E and the generic and refinement
// region models, written plainly pixel by pixel, so that the decoder's fast paths can be checked
// against it and against jbig2dec on the same streams.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "jbig2_test_support.h"

namespace jbig2test {

class MqEncoder {
 public:
  MqEncoder();
  // context: an index into one large context space; callers keep their sets apart by offsets.
  void Encode(int bit, uint32_t context);
  // Ends the code with the 0xFF 0xAC marker and returns the bytes.
  std::string Finish();

 private:
  void Renormalize();
  void ByteOut();

  struct Context {
    uint8_t index = 0;
    uint8_t mps = 0;
  };
  std::vector<Context> m_Contexts;
  uint32_t m_A = 0x8000;
  uint32_t m_C = 0;
  int m_CT = 12;
  std::vector<uint8_t> m_Out;  // m_Out.back() is the byte B being formed
};

struct GenericParams {
  int gbTemplate = 0;
  int8_t at[8] = {3, -1, -3, -1, 2, -2, -2, -2};
  bool tpgdon = false;
};

// Arithmetic data of a generic region coding `image`.
std::string EncodeGeneric(const Page& image, const GenericParams& params);
void EncodeGenericInto(MqEncoder* mq, uint32_t base, const Page& image, const GenericParams& params);

struct RefinementParams {
  int grTemplate = 0;
  int8_t grat[4] = {-1, -1, -1, -1};
  bool tpgron = false;
  int dx = 0;
  int dy = 0;
};

// Arithmetic data of a refinement coding `image` against `reference`.
std::string EncodeRefinement(const Page& image, const Page& reference,
                             const RefinementParams& params);
void EncodeRefinementInto(MqEncoder* mq, uint32_t base, const Page& image, const Page& reference,
                          const RefinementParams& params);

// The integer (T.88 A.2) and symbol-ID (A.3) procedures over 512 (or 2^codeLen) contexts.
void EncodeInteger(MqEncoder* mq, uint32_t base, int value, bool oob = false);
void EncodeSymbolId(MqEncoder* mq, uint32_t base, int codeLen, uint32_t id);

// A page-sized crop of the conformance page 042, and a pseudo-random page.
Page CropOf042(int x, int y, int width, int height);
Page NoisePage(int width, int height, uint32_t seed, int blackPercent);

}  // namespace jbig2test
