// Proves the test pipeline itself: the program runs (natively or under Wine) and finds the
// checkout through the paths the build hands it.
#include <gtest/gtest.h>

#include "test_paths.h"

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
