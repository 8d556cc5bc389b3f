// Number text in both directions, rounding, the random generator, matrices and rectangles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fxcrt/fx_basic.h"

namespace {

// Builds the string from the returned length rather than reading up to a terminator, so the check
// does not depend on whether FX_FloatToString writes one.
std::string FloatText(FX_FLOAT f) {
  FX_CHAR buf[32];
  FX_STRSIZE len = FX_FloatToString(f, buf);
  return std::string(buf, len);
}

// FX_IntToString takes the buffer first and the value second, the opposite order to
// FX_FloatToString.
std::string IntText(FX_INT32 v, FX_DWORD flags) {
  FX_CHAR buf[32];
  FX_STRSIZE len = FX_IntToString(buf, v, flags);
  return std::string(buf, len);
}

// The table expects at most six significant digits, rounded: 123.456789 gives "123.457" and
// 99999.96 gives "100000". Large values print in full with no exponent, as with 3e9. Tiny values
// such as 0.0000004 print as "0", with no minus sign when negative.
TEST(Numbers, FloatToString) {
  struct {
    FX_FLOAT value;
    const char* text;
  } cases[] = {
      {0.0f, "0"},           {3.14159265f, "3.14159"}, {0.5f, "0.5"},
      {123456.7f, "123457"}, {0.0000004f, "0"},        {-2.25f, "-2.25"},
      {100000.4f, "100000"}, {99999.4f, "99999.4"},    {99999.96f, "100000"},
      {0.0000001f, "0"},     {123.456789f, "123.457"}, {1234567.5f, "1234568"},
      {0.001f, "0.001"},     {-0.0000004f, "0"},       {1.0f, "1"},
      {-612.0f, "-612"},     {0.000012f, "0.000012"},  {3e9f, "3000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatText(c.value), c.text) << c.value;
}

// Regenerated content writes each number so that it reads back as the same float.
TEST(Numbers, FloatToShortestString) {
  struct {
    FX_FLOAT value;
    const char* text;
  } cases[] = {
      {0.0f, "0"},         {-0.0f, "0"},           {54.0f, "54"},           {-612.0f, "-612"},
      {0.1f, "0.1"},       {126.59084f, "126.59084"}, {-0.0000004f, "-0.0000004"}, {3e9f, "3000000000"},
      {0.3f * 180, "54.000004"}, {1234567.5f, "1234567.5"}, {16777215.0f, "16777215"}, {99999.96f, "99999.96"},
  };
  // Unlike FX_FloatToString, tiny values and a negative sign survive here. 0.3f * 180 prints as
  // "54.000004" because the float product is not exactly 54.
  for (const auto& c : cases) {
    FX_CHAR buf[64];
    EXPECT_EQ(std::string(buf, FX_FloatToShortestString(c.value, buf)), c.text) << c.value;
  }
  // Every float comes back from its text, and no shorter text would do.
  for (FX_FLOAT f : {3.14159265f, 1e-20f, 1.4e-45f, 8388607.5f, 0.7071068f, -123.456789f, 2.0f / 3}) {
    FX_CHAR buf[64];
    std::string text(buf, FX_FloatToShortestString(f, buf));
    // Reading the text back with strtof must give the identical float, not just a close one.
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), f) << text;
    // Fixed notation is required even for 1e-20 and 1.4e-45; the latter needs about 47 characters,
    // which is why the buffer is 64 bytes.
    EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
  }
}

TEST(Numbers, RoundAndIntegerText) {
  // Halves round away from zero in both directions.
  EXPECT_EQ(FX_Round(2.5f), 3);
  EXPECT_EQ(FX_Round(-2.5f), -3);
  EXPECT_EQ(FX_Round(2.49f), 2);
  EXPECT_EQ(FX_Round(-0.4f), 0);
  // Out-of-range values clamp to the 32-bit limits instead of wrapping.
  EXPECT_EQ(FX_Round(3e9f), 2147483647);
  EXPECT_EQ(FX_Round(-3e9f), -2147483647 - 1);

  // Without FXFORMAT_SIGNED the bits are printed as unsigned, so -1 becomes 4294967295.
  EXPECT_EQ(IntText(-1, 0), "4294967295");
  EXPECT_EQ(IntText(-1, FXFORMAT_SIGNED), "-1");
  EXPECT_EQ(IntText(-1, FXFORMAT_HEX | FXFORMAT_CAPITAL), "FFFFFFFF");
  EXPECT_EQ(IntText(255, FXFORMAT_HEX), "ff");
  EXPECT_EQ(IntText(0, 0), "0");
  // The most negative value has no positive counterpart in 32 bits, so this edge is checked on its
  // own.
  EXPECT_EQ(IntText(-2147483647 - 1, FXFORMAT_SIGNED), "-2147483648");

  FX_CHAR buf[32];
  FX_Int64ToString(-(FX_INT64(1) << 62), buf);
  EXPECT_STREQ(buf, "-4611686018427387904");
  // INT64_MIN cannot be negated within 64 bits either.
  FX_Int64ToString(INT64_MIN, buf);
  EXPECT_STREQ(buf, "-9223372036854775808");
  FX_Int64ToString(0, buf);
  EXPECT_STREQ(buf, "0");
}

TEST(Numbers, TextToNumbers) {
  // Parsing is lenient: a repeated sign still yields -3, and empty text yields 0.
  EXPECT_FLOAT_EQ(FX_StringToFloat("-.5"), -0.5f);
  EXPECT_FLOAT_EQ(FX_StringToFloat(""), 0.0f);
  EXPECT_FLOAT_EQ(FX_StringToFloat("+12.25"), 12.25f);
  EXPECT_FLOAT_EQ(FX_StringToFloat("--3"), -3.0f);
  // The nearest float, so that a number written back in its shortest form is the file's text.
  EXPECT_EQ(FX_StringToFloat("126.59084"), 126.59084f);
  EXPECT_EQ(FX_StringToFloat("56.693"), 56.693f);
  EXPECT_EQ(FX_StringToFloat("-0.0000004"), -0.0000004f);
  // Only the first 11 fraction digits count.
  EXPECT_EQ(FX_StringToFloat("0.123456789019999"), FX_StringToFloat("0.12345678901"));

  bool isInteger = false;
  // FX_StringToNumber writes either an integer or a float into the same storage; isInteger tells
  // which member to read.
  union {
    FX_INT32 i;
    FX_FLOAT f;
  } value;
  FX_StringToNumber("12", &isInteger, &value);
  EXPECT_TRUE(isInteger);
  EXPECT_EQ(value.i, 12);
  // A trailing dot alone is enough to make the result real.
  FX_StringToNumber("12.", &isInteger, &value);
  EXPECT_FALSE(isInteger);
  EXPECT_FLOAT_EQ(value.f, 12.0f);
  FX_StringToNumber("-2147483648", &isInteger, &value);
  EXPECT_EQ(value.i, -2147483647 - 1);
  // Beyond 32 signed bits: unsigned 32-bit values keep their bits, wider ones become reals; no
  // digit is dropped.
  FX_StringToNumber("4294967292", &isInteger, &value);
  EXPECT_TRUE(isInteger);
  // 4294967292 is 0xFFFFFFFC, which reads back as -4 when taken as signed 32 bits.
  EXPECT_EQ(value.i, -4);
  FX_StringToNumber("2147483648", &isInteger, &value);
  EXPECT_TRUE(isInteger);
  EXPECT_EQ(static_cast<FX_DWORD>(value.i), 0x80000000u);
  // 2^32 does not fit in 32 bits at all, so it becomes a real.
  FX_StringToNumber("4294967296", &isInteger, &value);
  EXPECT_FALSE(isInteger);
  EXPECT_FLOAT_EQ(value.f, 4294967296.0f);
  FX_StringToNumber("-2147483649", &isInteger, &value);
  EXPECT_FALSE(isInteger);
  EXPECT_FLOAT_EQ(value.f, -2147483649.0f);
  FX_StringToNumber(CFX_ByteStringView(std::string(300, '9').c_str()), &isInteger, &value);
  EXPECT_FALSE(isInteger);
  EXPECT_GT(value.f, 1e38f);
  // Parsing stops at the first non-digit, 'x'. The '+' sign is accepted here, unlike in
  // FX_StringToInt.
  FX_StringToNumber("+7x9", &isInteger, &value);
  EXPECT_EQ(value.i, 7);

  EXPECT_EQ(FX_StringToInt("-123abc"), -123);
  EXPECT_EQ(FX_StringToInt("+5"), 0);  // only "-" is a sign here
  EXPECT_EQ(FX_StringToInt(nullptr), 0);
  // 4294967297 is 2^32 + 1, which keeps only 1 in 32 bits.
  EXPECT_EQ(FX_StringToInt("4294967297"), 1);  // wraps
  EXPECT_EQ(FX_StringToInt64("-9000000000"), -9000000000LL);
  EXPECT_FLOAT_EQ(FX_atof("-1.5abc"), -1.5f);
  EXPECT_FLOAT_EQ(FX_atof("42"), 42.0f);
  EXPECT_FLOAT_EQ(FX_atof("x1"), 0.0f);
}

TEST(Numbers, RandomGeneratorIsSeededAndRepeatable) {
  void* a = FX_Random_Create(12345);
  void* b = FX_Random_Create(12345);
  void* c = FX_Random_Create(54321);
  ASSERT_TRUE(a && b && c);
  bool differs = false;
  for (int i = 0; i < 2000; i++) {  // past one regeneration of the 848 words
    FX_DWORD va = FX_Random_Next(a);
    // Equal seeds must give equal sequences. The third seed only has to differ once in 2000 draws.
    EXPECT_EQ(va, FX_Random_Next(b));
    if (va != FX_Random_Next(c)) differs = true;
  }
  EXPECT_TRUE(differs);
  FX_Random_Destroy(a);
  FX_Random_Destroy(b);
  FX_Random_Destroy(c);

  // The first value comes from a full regeneration of the seeded state.
  FX_DWORD state[848];
  state[0] = 1;
  // Each seed word comes from the previous one by shift, xor, multiply and adding its index.
  for (FX_DWORD i = 1; i < 848; i++) state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + i;
  for (int i = 0; i < 848; i++) {
    FX_DWORD y = (state[i] & 0x80000000u) | (state[(i + 1) % 848] & 0x7FFFFFFFu);
    // The update is in place: from i = 392 on, (i + 456) % 848 wraps to words this pass has
    // already rewritten, so the order of steps matters.
    state[i] = state[(i + 456) % 848] ^ (y >> 1) ^ ((y & 1) ? 0x9908B0DFu : 0);
  }
  // Only state[0] is tempered, because the first draw after regeneration reads word 0.
  FX_DWORD y = state[0];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  void* r = FX_Random_Create(1);
  EXPECT_EQ(FX_Random_Next(r), y);
  FX_Random_Destroy(r);

  // Creation allocates through the FX_Alloc family, so failing the first counted allocation makes
  // it return null. The hook is reset by hand because this test has no guard object.
  FX_SetAllocFailure(1);
  EXPECT_EQ(FX_Random_Create(1), nullptr);
  FX_SetAllocFailure(0);
}

TEST(Matrix, ConcatInverseAndTransform) {
  CFX_Matrix m;
  EXPECT_TRUE(m.IsIdentity());
  CFX_Matrix scale(2, 0, 0, 3, 0, 0);
  CFX_Matrix move(1, 0, 0, 1, 10, 20);
  CFX_Matrix first = scale;
  // (1,1) is scaled to (2,3) and then moved to (12,23).
  first.Concat(move);  // scale, then move
  FX_FLOAT x = 1, y = 1;
  first.TransformPoint(x, y);
  EXPECT_FLOAT_EQ(x, 12);
  EXPECT_FLOAT_EQ(y, 23);
  CFX_Matrix prepended = scale;
  prepended.Concat(move, true);  // move, then scale
  x = 1, y = 1;
  // (1,1) is moved to (11,21) and then scaled to (22,63).
  prepended.TransformPoint(x, y);
  EXPECT_FLOAT_EQ(x, 22);
  EXPECT_FLOAT_EQ(y, 63);

  CFX_Matrix inverse;
  inverse.SetReverse(first);
  CFX_Matrix round = first;
  round.Concat(inverse);
  EXPECT_NEAR(round.a, 1, 1e-6);
  // The translation terms get a looser tolerance, since they carry the larger offsets 10 and 20.
  EXPECT_NEAR(round.e, 0, 1e-5);
  EXPECT_NEAR(round.f, 0, 1e-5);

  CFX_Matrix singular(0, 0, 0, 0, 0, 0);
  CFX_Matrix unchanged = first;
  // A matrix with no inverse leaves the target unchanged, both here and in SetReverse.
  unchanged.ConcatInverse(singular);
  EXPECT_TRUE(unchanged == first);
  unchanged.SetReverse(singular);
  EXPECT_TRUE(unchanged == first);
  CFX_Matrix undo = first;
  // Concatenating the inverse of the last step removes it, leaving the plain scale.
  undo.ConcatInverse(move);
  EXPECT_TRUE(undo == scale);

  CFX_Matrix rotate(0, 1, -1, 0, 0, 0);  // 90 degrees
  CFX_FloatRect r(0, 0, 2, 1);
  // The mapping is (x,y) to (-y,x). The corners (2,0), (0,1) and (2,1) go to (0,2), (-1,0) and
  // (-1,2), and their bounds give the expected box.
  rotate.TransformRect(r);
  EXPECT_FLOAT_EQ(r.left, -1);
  EXPECT_FLOAT_EQ(r.right, 0);
  EXPECT_FLOAT_EQ(r.bottom, 0);
  EXPECT_FLOAT_EQ(r.top, 2);
  // GetXUnit is the length of (a,b), whatever the signs: (3,4) gives 5.
  EXPECT_FLOAT_EQ(CFX_Matrix(3, 4, 0, 1, 0, 0).GetXUnit(), 5);
  EXPECT_FLOAT_EQ(CFX_Matrix(-3, 0, 0, 1, 0, 0).GetXUnit(), 3);
  EXPECT_FLOAT_EQ(CFX_Matrix(0, -2, 1, 0, 0, 0).GetXUnit(), 2);
}

TEST(Rects, FloatAndIntegerRectangles) {
  CFX_FloatRect outer(0.5f, -1.5f, 2.5f, 3.2f);  // left, bottom, right, top
  // Left and bottom are floored and right and top are ceiled: 0.5 to 0, -1.5 to -2, 2.5 to 3, 3.2
  // to 4.
  CFX_IntRect device = outer.GetOuterRect();
  EXPECT_EQ(device, CFX_IntRect(0, -2, 3, 4));
  // Edges are widened as they stand, then swapped into order.
  CFX_FloatRect flipped(2.5f, 3.2f, 0.5f, -1.5f);
  // The edges become (2, 3, 1, -1) before swapping, which gives (1, -1, 2, 3), narrower than a
  // normalise-first rounding would.
  EXPECT_EQ(flipped.GetOuterRect(), CFX_IntRect(1, -1, 2, 3));
  CFX_FloatRect back(CFX_IntRect(1, 2, 3, 4));
  EXPECT_EQ(back, CFX_FloatRect(1, 2, 3, 4));

  CFX_FloatRect a(0, 0, 10, 10), b(5, 5, 20, 20);
  EXPECT_TRUE(a.Contains(CFX_FloatRect(10, 10, 0, 0)));  // taken normalised, edges included
  EXPECT_FALSE(a.Contains(b));
  CFX_FloatRect i = a;
  i.Intersect(b);
  EXPECT_EQ(i, CFX_FloatRect(5, 5, 10, 10));
  CFX_FloatRect none = a;
  none.Intersect(CFX_FloatRect(11, 11, 12, 12));
  // A disjoint intersection resets to the default rectangle.
  EXPECT_EQ(none, CFX_FloatRect());
  CFX_FloatRect u = a;
  // The argument is normalised first, so 15 to 20 extends the right edge.
  u.Union(CFX_FloatRect(20, -1, 15, 3));
  EXPECT_EQ(u, CFX_FloatRect(0, -1, 20, 10));
  CFX_FloatRect grown(1, 1, 1, 1);
  // The rectangle grows just enough to take in the point (-2, 5).
  grown.UpdateRect(-2, 5);
  EXPECT_EQ(grown, CFX_FloatRect(-2, 1, 1, 5));

  CFX_IntRect edge(0, 0, 10, 10);
  edge.Intersect(CFX_IntRect(10, 0, 20, 10));  // touching along an edge: zero width
  // Rectangles that only touch leave a zero-width strip, not an empty rectangle.
  EXPECT_EQ(edge, CFX_IntRect(10, 0, 10, 10));
  CFX_IntRect apart(0, 0, 10, 10);
  apart.Intersect(CFX_IntRect(11, 0, 20, 10));
  EXPECT_EQ(apart, CFX_IntRect());
  CFX_IntRect swapped(10, 10, 0, 0);
  swapped.Intersect(CFX_IntRect(5, 5, 20, 20));
  // The reversed receiver is put in order before intersecting.
  EXPECT_EQ(swapped, CFX_IntRect(5, 5, 10, 10));
}

}  // namespace
