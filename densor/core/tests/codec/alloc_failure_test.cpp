// Every allocation of a decode failed in turn: the decoder ends cleanly, and what it reports as
// decoded is the right data, never data left half done.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "codec_driver.h"
#include "test_paths.h"

using codec_test::Decode;
using codec_test::ParseParams;
using codec_test::Registry;
using tolmark::test::DataPath;
using tolmark::test::ReadFile;

TEST(AllocationFailure, DecodersFailCleanly) {
  Registry();
  for (const char* name : {"flate_3", "png_rgb8", "tiff_16bit", "lzw_gray_pred", "a85_7", "runlength_packbits",
                           "fax_203_g4"}) {
    std::string coded = ReadFile(DataPath("densor_codec", std::string(name) + ".in"));
    std::string expected = ReadFile(DataPath("densor_codec", std::string(name) + ".out"));
    codec_test::Params p = ParseParams(ReadFile(DataPath("densor_codec", std::string(name) + ".txt")));
    ASSERT_FALSE(coded.empty()) << name;
    auto run = [&] {
      return Decode(name, p, reinterpret_cast<const uint8_t*>(coded.data()), static_cast<uint32_t>(coded.size()));
    };
    FX_DWORD before = FX_GetAllocationCount();
    codec_test::Result full = run();
    FX_DWORD count = FX_GetAllocationCount() - before;
    ASSERT_TRUE(full.ok && std::string(full.data.begin(), full.data.end()) == expected) << name;
    for (FX_DWORD nth = 1; nth <= count; ++nth) {
      FX_SetAllocFailure(nth);
      codec_test::Result r = run();
      FX_SetAllocFailure(0);
      std::string got(r.data.begin(), r.data.end());
      if (p.kind == "Fax") {
        // Line decoders report a failed line as missing: what came is a prefix of the image.
        EXPECT_EQ(0, expected.compare(0, got.size(), got)) << name << " failing allocation " << nth;
      } else if (r.ok) {
        EXPECT_TRUE(got == expected) << name << " failing allocation " << nth;
      }
    }
  }
}
