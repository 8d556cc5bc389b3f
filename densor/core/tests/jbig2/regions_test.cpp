// Generic and refinement regions in every template, with moved AT pixels and typical prediction,
// decode back to the bitmaps a plain pixel-by-pixel encoder coded: the fast and general variants
// decode the same pixels.
#include <gtest/gtest.h>

#include "fxcodec/jbig2/jbig2_generic.h"
#include "jbig2_encoder.h"
#include "jbig2_regions.h"
#include "jbig2_segments.h"

using namespace jbig2test;

namespace {

TEST(Jbig2Regions, GenericRegionsDecodeToTheCodedBitmap) {
  const Page images[] = {CropOf042(120, 260, 333, 177), NoisePage(97, 61, 7, 30)};
  for (const GenericCase& c : GenericCases()) {
    for (const Page& image : images) {
      std::string stream = GenericPageStream(image, c.params);
      EXPECT_EQ(CountDifferences(DecodeEmbedded("", stream, image.width, image.height), image), 0)
          << c.name;
      // A pause after every row: the rows are composed piece by piece.
      CountingPause pause;
      Page paused = DecodeEmbeddedProgressive("", stream, image.width, image.height, &pause);
      EXPECT_EQ(CountDifferences(paused, image), 0) << c.name << " paused";
      EXPECT_GT(pause.m_Asked, image.height) << c.name;
    }
  }
}

TEST(Jbig2Regions, RefinementRegionsDecodeToTheCodedBitmap) {
  Page reference = CropOf042(400, 700, 301, 119);
  // The target: the reference with some pixels changed, as a refinement would code it.
  Page target = reference;
  for (size_t i = 0; i < target.bits.size(); i += 7) target.bits[i] ^= 0x24;
  for (int y = 0; y < target.height; ++y) target.bits[(size_t)y * target.Stride() + target.Stride() - 1] &= 0xE0;
  for (const RefinementCase& c : RefinementCases()) {
    std::string stream = RefinementPageStream(reference, target, c.params);
    EXPECT_EQ(CountDifferences(DecodeEmbedded("", stream, target.width, target.height), target), 0)
        << c.name;
  }
}

// Symbol refinement places the reference at an offset; any offset, even one putting the
// reference wholly outside, decodes the coded bitmap.
TEST(Jbig2Regions, RefinementAtAnyReferenceOffset) {
  CFX_Jbig2Allocator* al = CFX_Jbig2Allocator::Get();
  Page reference = CropOf042(600, 900, 45, 38);
  Page target = CropOf042(604, 897, 41, 40);
  CFX_Jbig2Bitmap* ref = CFX_Jbig2Object::New<CFX_Jbig2Bitmap>(al, reference.width, reference.height);
  ASSERT_TRUE(ref && ref->HasData());
  ref->Fill(0);
  for (int y = 0; y < reference.height; ++y)
    for (int x = 0; x < reference.width; ++x) ref->SetPixel(x, y, reference.Pixel(x, y));
  const int offsets[][2] = {{0, 0},  {3, -2}, {-5, 4}, {1, 38}, {0, -38},
                            {17, 0}, {-9, 0}, {60, 60}, {-2, 37}};
  for (int grTemplate = 0; grTemplate < 2; ++grTemplate) {
    for (const auto& o : offsets) {
      RefinementParams params;
      params.grTemplate = grTemplate;
      params.dx = o[0];
      params.dy = o[1];
      if (grTemplate == 0) {
        int8_t moved[4] = {-2, -1, 1, 1};
        for (int i = 0; i < 4; ++i) params.grat[i] = (o[0] & 1) ? moved[i] : -1;
      }
      std::string data = EncodeRefinement(target, reference, params);
      CFX_Jbig2Stream stream(al, (const uint8_t*)data.data(), (uint32_t)data.size());
      CFX_Jbig2ArithDecoder decoder(al, &stream);
      std::vector<CFX_Jbig2ArithContext> contexts(Jbig2RefinementContextCount(grTemplate));
      CFX_Jbig2RefinementRegionProc grd(al);
      grd.GRW = target.width;
      grd.GRH = target.height;
      grd.GRTEMPLATE = grTemplate;
      grd.GRREFERENCE = ref;
      grd.GRREFERENCEDX = o[0];
      grd.GRREFERENCEDY = o[1];
      for (int i = 0; i < 4; ++i) grd.GRAT[i] = params.grat[i];
      CFX_Jbig2Bitmap* image = grd.Decode(&decoder, contexts.data());
      ASSERT_TRUE(image && image->HasData());
      Page got = PageFromBuffer(image->m_nWidth, image->m_nHeight, image->m_nStride, image->m_pData, false);
      EXPECT_EQ(CountDifferences(got, target), 0)
          << "template " << grTemplate << " offset " << o[0] << "," << o[1];
      CFX_Jbig2Object::Delete(image);
    }
  }
  CFX_Jbig2Object::Delete(ref);
}

}  // namespace

namespace {

// A region whose data ends exactly at the end of the stream, without the closing marker, paused
// after every row: it still decodes whole (the row pauses do not wait for data that is not
// there).
TEST(Jbig2Regions, RegionEndingWithTheStreamDecodesWithPauses) {
  Page image = CropOf042(200, 500, 211, 97);
  GenericParams g;
  std::string data = EncodeGeneric(image, g);
  ASSERT_EQ(data.substr(data.size() - 2), std::string("\xFF\xAC", 2));
  data.resize(data.size() - 2);
  std::string d = RegionInfo(image.width, image.height, 0, 0);
  d.push_back(0);
  d.append((const char*)g.at, 8);
  std::string stream = Segment(0, 48, {}, PageInfo(image.width, image.height)) + Segment(1, 38, {}, d + data);
  EXPECT_EQ(CountDifferences(DecodeEmbedded("", stream, image.width, image.height), image), 0);
  CountingPause pause;
  int status = 0;
  Page paused = DecodeEmbeddedProgressive("", stream, image.width, image.height, &pause, &status);
  EXPECT_EQ(status, FXCODEC_JBIG2_FINISHED);
  EXPECT_EQ(CountDifferences(paused, image), 0);
}

// Random-access files: each data part starts where the previous one's declared length ends, so
// a segment whose handler reads less (a reserved type) does not shift the ones after it.
TEST(Jbig2Regions, RandomAccessDataFollowsDeclaredLengths) {
  std::vector<SegmentSpan> segments = ParseFileSegments(FixtureBytes("042_1.jb2"));
  std::string headers, data;
  for (const SegmentSpan& s : segments) {
    if (s.type == 38) {
      // A reserved segment with data just before the region.
      SegmentSpan reserved;
      std::string h = Segment(9, 33, {}, "");
      reserved.header = h.substr(0, h.size() - 4);
      PutBe32(&reserved.header, 12);
      headers += reserved.header;
      data += std::string(12, '\x5A');
    }
    headers += s.header;
    data += s.data;
  }
  std::string file("\x97\x4A\x42\x32\x0D\x0A\x1A\x0A\x00", 9);
  PutBe32(&file, 1);
  EXPECT_EQ(CountDifferences(DecodeFile(file + headers + data), PageFromBmp(FixtureBytes("042.bmp"))), 0);
}

}  // namespace
