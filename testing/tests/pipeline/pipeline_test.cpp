// Proves the test pipeline itself: the program runs (natively or under Wine) and finds the
// checkout through the paths the build hands it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "cpu_time.h"
#include "test_paths.h"

// For the check of the test entries (testing/entry_check.py): TOLMARK_PIPELINE_STOP makes the
// program end with code 0 at its start, as a Windows program stopped from outside does, whose
// entry must fail all the same. "start": before Google Test begins, as while Wine starts the
// program; "cases": once Google Test has begun, before its first case.
namespace {

bool StopsAt(const char* point) {
  const char* stop = std::getenv("TOLMARK_PIPELINE_STOP");
  return stop != nullptr && std::strcmp(stop, point) == 0;
}

void EndWithSuccessCode() {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}

class StopAtTheCases : public ::testing::Environment {
 public:
  void SetUp() override {
    if (StopsAt("cases")) EndWithSuccessCode();
  }
};

const bool g_stoppedAtStart = [] {
  if (StopsAt("start")) EndWithSuccessCode();
  ::testing::AddGlobalTestEnvironment(new StopAtTheCases);
  return false;
}();

}  // namespace

TEST(Pipeline, FindsTheCheckout) {
  EXPECT_TRUE(tolmark::test::FileExists(tolmark::test::SourcePath("CMakeLists.txt")));
  EXPECT_FALSE(tolmark::test::FileExists(tolmark::test::SourcePath("no-such-file")));
}

TEST(Pipeline, PointerSizeMatchesTheTarget) {
#if defined(_WIN32) && !defined(_WIN64)
  EXPECT_EQ(sizeof(void*), 4u);
#else
  EXPECT_EQ(sizeof(void*), 8u);
#endif
}

// The CPU-time limits of other tests rest on this: the thread's CPU time grows with work done and
// not with time spent waiting.
TEST(Pipeline, ThreadCpuTimeCountsWorkNotWaiting) {
  tolmark::test::CpuTimer waiting;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LT(waiting.Seconds(), 0.1);
  tolmark::test::CpuTimer working;
  auto start = std::chrono::steady_clock::now();
  volatile unsigned sink = 0;
  while (working.Seconds() < 0.2 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
    for (int i = 0; i < 100000; i++) sink = sink + i;
  EXPECT_GE(working.Seconds(), 0.2);
}
