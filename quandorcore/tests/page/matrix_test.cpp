// The core's matrices: the order in which operations combine, inversion, rectangle matching and
// the transforms of points, rectangles and quadrilaterals.
#include <gtest/gtest.h>

#include "qndcore/QndCore.h"

namespace {

class MatrixTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(PDF_LoadSDK(), 0); }
  void TearDown() override { PDF_UnLoadSDK(); }
  static void ExpectPoint(IQndCore_Matrix* m, float x, float y, float ex, float ey) {
    m->TransformPoint(x, y);
    EXPECT_NEAR(x, ex, 1e-3) << "x";
    EXPECT_NEAR(y, ey, 1e-3) << "y";
  }
};

TEST_F(MatrixTest, OperationsAppendInCallOrder) {
  // The crop preview's recipe for a quarter-turned page: scale with a flip, move down, turn, move.
  const float s = 2, H = 100;
  IQndCore_Matrix* m = DERIR_NewMatrix(7, 7, 7, 7, 7, 7);
  ASSERT_NE(m, nullptr);
  m->Set(1, 0, 0, 1, 0, 0);
  m->Scale(s, -s);
  m->Translate(0, H * s);
  IQndCore_Matrix* turn = DERIR_NewMatrix(0, 1, -1, 0, 0, 0);
  m->Concat(turn);
  turn->Release();
  m->Translate(H * s, 0);
  // (x, y) -> (2x, 200 - 2y) -> (2y - 200, 2x) -> (2y, 2x)
  ExpectPoint(m, 10, 30, 60, 20);
  ExpectPoint(m, 0, 0, 0, 0);
  m->Concat(nullptr);
  ExpectPoint(m, 10, 30, 60, 20);
  m->Release();
}

TEST_F(MatrixTest, ReverseUndoesAndRefusesSingularMatrices) {
  IQndCore_Matrix* m = DERIR_NewMatrix(0, -1.5f, 2, 0, 30, 40);
  IQndCore_Matrix* inv = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  ASSERT_NE(inv->SetReverse(m), 0);
  float x = 12, y = -7;
  m->TransformPoint(x, y);
  inv->TransformPoint(x, y);
  EXPECT_NEAR(x, 12, 1e-4);
  EXPECT_NEAR(y, -7, 1e-4);
  // In place, and twice gives the original back.
  ASSERT_NE(inv->SetReverse(inv), 0);
  ExpectPoint(inv, 1, 1, 32, 38.5f);

  IQndCore_Matrix* singular = DERIR_NewMatrix(1, 2, 2, 4, 0, 0);
  EXPECT_EQ(m->SetReverse(singular), 0);
  ExpectPoint(m, 1, 1, 32, 38.5f);  // unchanged
  singular->Release();
  inv->Release();
  m->Release();
}

TEST_F(MatrixTest, MatchRectMapsOneRectangleOntoAnother) {
  IQndCore_Matrix* m = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  // Given with swapped edges: both are normalised first.
  QndCore_FloatRect dest{110, 220, 10, 20}, src{0, 0, 50, 100};
  ASSERT_NE(m->MatchRect(dest, src), 0);
  ExpectPoint(m, 0, 0, 10, 20);
  ExpectPoint(m, 50, 100, 110, 220);
  ExpectPoint(m, 25, 50, 60, 120);
  QndCore_FloatRect flat{0, 5, 50, 5};
  EXPECT_EQ(m->MatchRect(dest, flat), 0);
  ExpectPoint(m, 50, 100, 110, 220);
  m->Release();
}

TEST_F(MatrixTest, RectanglesComeOutNormalisedAndQuadsPointByPoint) {
  // Page to device: y flips, so the transformed top lies below the bottom until normalised.
  IQndCore_Matrix* m = DERIR_NewMatrix(2, 0, 0, -2, 5, 500);
  float l = 10, b = 20, r = 30, t = 60;
  m->TransformRect(l, b, r, t);
  EXPECT_FLOAT_EQ(l, 25);
  EXPECT_FLOAT_EQ(r, 65);
  EXPECT_FLOAT_EQ(b, 380);
  EXPECT_FLOAT_EQ(t, 460);
  float quad[8] = {0, 0, 10, 0, 10, 10, 0, 10};
  m->TransformQuad(quad);
  const float expected[8] = {5, 500, 25, 500, 25, 480, 5, 480};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(quad[i], expected[i]) << i;
  m->TransformQuad(nullptr);
  m->Release();
}

TEST(MatrixUnloaded, FactoryNeedsTheLoadedCore) { EXPECT_EQ(DERIR_NewMatrix(1, 0, 0, 1, 0, 0), nullptr); }

}  // namespace
