// Page images: striped pages of unknown height grow with their regions; the page handed out at a
// pause stays valid and follows the page as it grows; failures are never reported as success.
#include <gtest/gtest.h>

#include "fxcodec/jbig2/jbig2_decoder.h"
#include "fxcrt/fx_memory.h"
#include "jbig2_segments.h"
#include "jbig2_test_support.h"

using namespace jbig2test;

namespace {

// The generic region of 042_1 (1728 x 2339 at 0,0), header and data as in the file.
std::string Region042() {
  for (const SegmentSpan& s : ParseFileSegments(FixtureBytes("042_1.jb2")))
    if (s.type == 38) return s.header + s.data;
  return "";
}

Page Top(const Page& page, int rows) {
  Page top = page;
  top.height = rows;
  top.bits.resize((size_t)top.Stride() * rows);
  return top;
}

TEST(Jbig2Pages, StripedPageOfUnknownHeightGrowsToItsRegions) {
  Page expected = PageFromBmp(FixtureBytes("042.bmp"));
  std::string file = SequentialFile(Segment(1, 48, {}, PageInfo(1728, 0xFFFFFFFF, 0, 0x8000 | 64)) +
                                    Region042() + Segment(3, 49, {}, ""));
  EXPECT_EQ(CountDifferences(DecodeFile(file), expected), 0);
  // Height 0xFFFFFFFF without the striped bit is read as striped.
  std::string unstriped = SequentialFile(Segment(1, 48, {}, PageInfo(1728, 0xFFFFFFFF, 0, 64)) +
                                         Region042() + Segment(3, 49, {}, ""));
  EXPECT_EQ(CountDifferences(DecodeFile(unstriped), expected), 0);
}

TEST(Jbig2Pages, RegionBelowAFixedPageIsClippedAndThePageKeepsItsSize) {
  Page expected = PageFromBmp(FixtureBytes("042.bmp"));
  std::string file = SequentialFile(Segment(1, 48, {}, PageInfo(1728, 1000)) + Region042() +
                                    Segment(3, 49, {}, ""));
  EXPECT_EQ(CountDifferences(DecodeFile(file), Top(expected, 1000)), 0);
}

// The page block reported at a pause belongs to the caller; when the page grows the block moves,
// and the next return reports where it went. A decoder that left the caller's variables naming
// the old block made the caller read and free memory the decoder had already released.
TEST(Jbig2Pages, PageReportedAtAPauseStaysValidAndFollowsGrowth) {
  Page expected = PageFromBmp(FixtureBytes("042.bmp"));
  std::string file = SequentialFile(Segment(1, 48, {}, PageInfo(1728, 0xFFFFFFFF, 0, 0x8000 | 64)) +
                                    Region042() + Segment(3, 49, {}, ""));
  CFX_Jbig2Codec codec;
  CountingPause pause;
  CFX_Jbig2ProgressiveState* state = codec.CreateContext();
  int width = 0, height = 0, pitch = 0;
  uint8_t* buffer = nullptr;
  int rc = codec.StartLoadFileData(state, (const uint8_t*)file.data(), (uint32_t)file.size(),
                                   &width, &height, &pitch, &buffer, &pause);
  ASSERT_EQ(rc, FXCODEC_JBIG2_TOBECONTINUE);
  // Paused after the page information: the page is there, 64 rows of white.
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(width, 1728);
  EXPECT_EQ(height, 64);
  EXPECT_EQ(CountDifferences(PageFromBuffer(width, height, pitch, buffer, false), Top(Page{1728, 64, std::vector<uint8_t>(216 * 64)}, 64)), 0);
  while (rc == FXCODEC_JBIG2_TOBECONTINUE) {
    rc = codec.ContinueDecode(state, &pause);
    // Whatever the caller's variables name after a return is readable (ASan checks this).
    if (buffer) {
      EXPECT_GE(CountDifferences(PageFromBuffer(width, height, pitch, buffer, false), Top(expected, height)), 0);
    }
  }
  codec.DestroyContext(state);
  EXPECT_EQ(rc, FXCODEC_JBIG2_FINISHED);
  EXPECT_EQ(height, 2339);
  EXPECT_EQ(CountDifferences(PageFromBuffer(width, height, pitch, buffer, false), expected), 0);
  FX_Free(buffer);
}

// Abandoning a paused decoding leaves the reported block with the caller, who frees it.
TEST(Jbig2Pages, AbandonedDecodingLeavesTheReportedPageWithTheCaller) {
  std::string file = SequentialFile(Segment(1, 48, {}, PageInfo(1728, 0xFFFFFFFF, 0, 0x8000 | 64)) +
                                    Region042() + Segment(3, 49, {}, ""));
  CFX_Jbig2Codec codec;
  CountingPause pause;
  CFX_Jbig2ProgressiveState* state = codec.CreateContext();
  int width = 0, height = 0, pitch = 0;
  uint8_t* buffer = nullptr;
  ASSERT_EQ(codec.StartLoadFileData(state, (const uint8_t*)file.data(), (uint32_t)file.size(),
                                    &width, &height, &pitch, &buffer, &pause),
            FXCODEC_JBIG2_TOBECONTINUE);
  codec.DestroyContext(state);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(height, 64);
  FX_Free(buffer);  // no leak, no double free
}

// Every allocation in turn fails: each decoding then fails or yields the right page, never a
// wrong page reported as success.
TEST(Jbig2Pages, OutOfMemoryIsAFailureNeverASuccess) {
  struct Case {
    const char* file;
    const char* bmp;
  } cases[] = {{"042_21.jb2", "042.bmp"}, {"amb_1.jb2", "amb.bmp"}, {"042_11.jb2", "042.bmp"}};
  for (const Case& c : cases) {
    std::string file = FixtureBytes(c.file);
    Page expected = PageFromBmp(FixtureBytes(c.bmp));
    Embedded e = FileToEmbedded(file);
    FX_SetAllocFailure(0);
    FX_DWORD before = FX_GetAllocationCount();
    ASSERT_EQ(CountDifferences(DecodeEmbedded(e.globals, e.page, e.width, e.height), expected), 0);
    FX_DWORD count = FX_GetAllocationCount() - before;
    ASSERT_GT(count, 3u);
    // The first allocations one by one (set-up, dictionaries), then a spread over the rest.
    FX_DWORD step = count > 200 ? count / 100 : 1;
    for (FX_DWORD nth = 1; nth <= count; nth += nth < 64 ? 1 : step) {
      FX_SetAllocFailure(nth);
      Page page = DecodeEmbedded(e.globals, e.page, e.width, e.height);
      FX_SetAllocFailure(0);
      if (!page.Empty()) {
        EXPECT_EQ(CountDifferences(page, expected), 0) << c.file << " failing allocation " << nth;
      }
      FX_SetAllocFailure(nth);
      page = DecodeFile(file);
      FX_SetAllocFailure(0);
      if (!page.Empty()) {
        EXPECT_EQ(CountDifferences(page, expected), 0) << c.file << " (file) failing allocation " << nth;
      }
    }
  }
}

}  // namespace
