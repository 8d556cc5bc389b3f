// Our encoders' output read back by outside decoders: libtiff (CCITT Group 4, PackBits) and
// python3 (zlib, ASCII85). Native only: the tools run beside the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "codec_driver.h"
#include "fxcodec/fx_codec_basic.h"
#include "test_paths.h"

using codec_test::Registry;
using tolmark::test::DataPath;
using tolmark::test::ReadFile;
using tolmark::test::SourcePath;

namespace {

std::string WorkFile(const std::string& name) {
  return tolmark::test::OutputPath("densor_codec", "ours_" + name);
}

// Because ASSERT_NE sits in a void helper, a failed fopen only returns from Write; the calling
// test goes on and fails later when the shell step cannot find the file.
void Write(const std::string& path, const uint8_t* data, uint32_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(data, 1, size, f);
  fclose(f);
}

// Returns the raw std::system status, and the tests compare it with 0; since each command joins
// its steps with &&, a failure at any step yields a nonzero status.
int Shell(const std::string& command) {
  return std::system(command.c_str());
}

// Command prefix for the helper script, which the tests call with the subcommands "wrap" (raw
// stream into a TIFF) and "strip" (strip bytes out of a TIFF).
std::string FaxTiff() {
  return "python3 " + SourcePath("densor/core/tests/codec/faxtiff.py");
}

}  // namespace

TEST(OutsideDecoders, LibtiffReadsOurGroup4AndRunLength) {
  std::string raw = ReadFile(DataPath("densor_codec", "fax_1728_g4.out"));
  ASSERT_FALSE(raw.empty());
  // One bit per pixel, so pitch is 1728 / 8 = 216 bytes a row, and 60 rows make 12960 bytes of
  // bitmap.
  const int w = 1728, h = 60, pitch = w / 8;
  std::string inverted = raw;  // the fixture holds 1 = black; the encoder takes 1 = white
  for (char& c : inverted)
    c = static_cast<char>(~c);
  uint8_t* enc = nullptr;
  uint32_t size = 0;
  // Encode returns 1 on success and hands back a buffer in enc and size; that buffer is released
  // with FX_Free once it is written out.
  ASSERT_EQ(1, Registry()->GetFaxModule()->Encode(reinterpret_cast<const uint8_t*>(inverted.data()), w, h, pitch,
                                                 &enc, &size));
  Write(WorkFile("g4.bin"), enc, size);
  FX_Free(enc);
  // The raw Group 4 stream is wrapped into a 1728x60 TIFF, tiffcp -c none makes libtiff decode it
  // into an uncompressed copy, and strip extracts those bytes. The result is compared with raw,
  // not with inverted, so the decoded strip must come back in the fixture's polarity.
  ASSERT_EQ(0, Shell(FaxTiff() + " wrap " + WorkFile("g4.bin") + " " + WorkFile("g4.tif") + " 1728 60 4 && tiffcp -c none " +
                   WorkFile("g4.tif") + " " + WorkFile("g4_none.tif") + " && " + FaxTiff() + " strip " +
                   WorkFile("g4_none.tif") + " " + WorkFile("g4.raw")));
  EXPECT_TRUE(ReadFile(WorkFile("g4.raw")) == raw);

  // RunLength output is PackBits plus the end byte 128, which PackBits reads as a no-op.
  std::string gray = ReadFile(DataPath("densor_codec", "runlength_packbits.out"));
  // 150 x 40 pixels at one byte each is 6000 bytes, the same width and length that the TIFF tags
  // below declare.
  ASSERT_EQ(gray.size(), 150u * 40u);
  ASSERT_EQ(1, Registry()->GetBasicModule()->RunLengthEncode(reinterpret_cast<const uint8_t*>(gray.data()),
                                                            static_cast<uint32_t>(gray.size()), &enc, &size));
  Write(WorkFile("rl.bin"), enc, size);
  FX_Free(enc);
  // An 8-bit grey TIFF of one strip: compression 32773 is PackBits.
  ASSERT_EQ(0, Shell("python3 -c \"import sys,struct; sys.path.insert(0,'" + SourcePath("densor/core/tests/codec") +
                   "'); import faxtiff; d=open('" + WorkFile("rl.bin") + "','rb').read(); "
                   "e=[(256,4,1,150),(257,4,1,40),(258,3,1,8),(259,3,1,32773),(262,3,1,1),(273,4,1,8+2+12*9+4),"
                   "(277,3,1,1),(278,4,1,40),(279,4,1,len(d))]; "
                   "b=bytearray(b'II*\\x00'+struct.pack('<IH',8,9)); "
                   "[b.extend(struct.pack('<HHIHH',t,y,c,v,0) if y==3 else struct.pack('<HHII',t,y,c,v)) for t,y,c,v in e]; "
                   "b+=struct.pack('<I',0)+d; open('" + WorkFile("rl.tif") + "','wb').write(b)\" && tiffcp -c none " +
                   WorkFile("rl.tif") + " " + WorkFile("rl_none.tif") + " && " + FaxTiff() + " strip " +
                   WorkFile("rl_none.tif") + " " + WorkFile("rl.raw")));
  // tiffcp decoded the PackBits strip, so an exact match means every run, and the trailing 128,
  // was read as intended.
  EXPECT_TRUE(ReadFile(WorkFile("rl.raw")) == gray);
}

TEST(OutsideDecoders, PythonReadsOurFlateAndASCII85) {
  std::string data = ReadFile(DataPath("densor_codec", "flate_4.out"));
  ASSERT_FALSE(data.empty());
  // The unencoded input is written out so that python can compare both decodings with it byte for
  // byte.
  Write(WorkFile("plain.bin"), reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()));
  uint8_t* enc = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(1, Registry()->GetFlateModule()->Encode(reinterpret_cast<const uint8_t*>(data.data()),
                                                   static_cast<uint32_t>(data.size()), &enc, &size));
  Write(WorkFile("flate.bin"), enc, size);
  FX_Free(enc);
  // The same input goes to the ASCII85 encoder and overwrites enc and size, which is why the Flate
  // buffer was freed first.
  ASSERT_EQ(1, Registry()->GetBasicModule()->A85Encode(reinterpret_cast<const uint8_t*>(data.data()),
                                                      static_cast<uint32_t>(data.size()), &enc, &size));
  Write(WorkFile("a85.txt"), enc, size);
  FX_Free(enc);
  // The script exits with 0 only when zlib.decompress and base64.a85decode both reproduce
  // plain.bin; a corrupt zlib stream raises, and that also exits nonzero. Only the opening "<~" is
  // prepended before the adobe=True decode, so the encoder's output must carry the closing "~>"
  // itself.
  EXPECT_EQ(0, Shell("python3 -c \"import zlib,base64,sys; p=open('" + WorkFile("plain.bin") +
                   "','rb').read(); "
                   "sys.exit(0 if zlib.decompress(open('" + WorkFile("flate.bin") + "','rb').read())==p and "
                   "base64.a85decode(b'<~'+open('" + WorkFile("a85.txt") + "','rb').read(), adobe=True)==p else 1)\""));
}
