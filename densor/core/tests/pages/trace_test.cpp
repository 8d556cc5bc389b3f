// Pages made by reportlab, Ghostscript's pdfwrite, pdftocairo and an edited qpdf QDF copy, parsed
// here and compared with what `mutool trace` reports for the same pages (see make-fixtures.py):
// the order and kind of every path, image and shading drawn, the box of each path's points and
// of the unit square of each image in user space, the part of it left by the clip paths in
// force, the colour space, colour values and alpha of each path, and the glyph count per page.
// Tolerance: coordinates within 0.01 + 0.0001 × |value| (the trace prints about seven digits),
// colour values and alphas within 0.001.
#include <cmath>
#include <fstream>
#include <sstream>

#include "fpdfapi/fpdf_page/cpdf_pattern.h"
#include "pages_test_support.h"
#include "test_paths.h"

namespace {

::testing::Environment* const g_Env = ::testing::AddGlobalTestEnvironment(new pages_test::ModulesEnvironment);

// Axis-aligned rectangle in user space; its coordinates mean something only when empty is false,
// and a default Box is empty.
struct Box {
  bool empty = true;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The overlap of two boxes is empty when either box is empty or when the two do not meet. Touching
// boxes are not empty: [0 0 10 10] and [10 0 20 10] give [10 0 10 10].
Box Intersect(const Box& a, const Box& b) {
  Box r;
  if (a.empty || b.empty)
    return r;
  r.x0 = std::max(a.x0, b.x0);
  r.y0 = std::max(a.y0, b.y0);
  r.x1 = std::min(a.x1, b.x1);
  r.y1 = std::min(a.y1, b.y1);
  r.empty = r.x0 > r.x1 || r.y0 > r.y1;
  return r;
}

// One drawing operation as the trace summary lists it.
struct Op {
  char kind = 0;  // F, S, I, H
  // box is the full extent of the operation, and vis is the part of it inside the clip in force.
  Box box, vis;
  std::string cs;
  std::vector<double> color;
  double alpha = 1;
};

// Operations of one page in drawing order, and the number of glyphs shown on that page.
struct PageOps {
  std::vector<Op> ops;
  int glyphs = 0;
};

// Reads either the word empty or four numbers in the order x0 y0 x1 y1.
Box ReadBox(std::istringstream& in) {
  Box b;
  std::string first;
  in >> first;
  if (first == "empty")
    return b;
  b.empty = false;
  b.x0 = std::stod(first);
  in >> b.y0 >> b.x1 >> b.y1;
  return b;
}

// Parses the reference one line at a time. P opens a new page, and T n adds n glyphs to the
// current page. Any other letter is an operation, appended to the last page, whose fields follow
// in the order that Op holds them.
std::vector<PageOps> ReadReference(const std::string& path) {
  std::vector<PageOps> pages;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream in(line);
    char kind;
    in >> kind;
    if (kind == 'P') {
      pages.emplace_back();
      continue;
    }
    if (kind == 'T') {
      int n = 0;
      in >> n;
      pages.back().glyphs += n;
      continue;
    }
    Op op;
    op.kind = kind;
    if (kind != 'H') {
      op.box = ReadBox(in);
      op.vis = ReadBox(in);
    }
    // Fields are the colour space name, the component count, that many values, then the alpha.
    if (kind == 'F' || kind == 'S') {
      int n = 0;
      in >> op.cs >> n;
      for (int i = 0; i < n; i++) {
        double v;
        in >> v;
        op.color.push_back(v);
      }
      in >> op.alpha;
    }
    pages.back().ops.push_back(op);
  }
  return pages;
}

// Our side: the page's objects expanded into the same operations, forms drawn in place.
class Expander {
 public:
  // Walks the holder's objects in order and maps each one to user space with matrix. It narrows
  // outerClip by each object's own clip paths. Forms recurse with their matrix concatenated and
  // with the narrowed clip, so nested content inherits both.
  void Run(const CPDF_PageObjectHolder* pHolder, const CFX_Matrix& matrix, const Box& outerClip) {
    FX_POSITION pos = pHolder->GetFirstObjectPosition();
    while (pos) {
      CPDF_PageObject* pObj = pHolder->GetNextObject(pos);
      Box clip = Intersect(outerClip, ClipBox(pObj, matrix));
      switch (pObj->m_Type) {
        case PDFPAGE_PATH: {
          CPDF_PathObject* pPath = static_cast<CPDF_PathObject*>(pObj);
          CFX_Matrix m = pPath->m_Matrix;
          // The object's matrix comes first, then the holder's transform, so points go from object
          // space to user space.
          m.Concat(matrix);
          Box b = PointsBox(pPath->m_Path.GetObject(), m);
          // A path that is both filled and stroked yields two operations, F before S.
          if (pPath->m_FillType)
            m_Page.ops.push_back(PathOp('F', pPath, b, clip));
          if (pPath->m_bStroke)
            m_Page.ops.push_back(PathOp('S', pPath, b, clip));
          break;
        }
        case PDFPAGE_IMAGE: {
          CFX_Matrix m = static_cast<CPDF_ImageObject*>(pObj)->m_Matrix;
          m.Concat(matrix);
          // An image occupies the unit square of its own space, so its transformed corners give
          // the image's box.
          CFX_PathPoints square;
          square.AppendRect(0, 0, 1, 1);
          Op op;
          op.kind = 'I';
          op.box = PointsBox(&square, m);
          op.vis = Intersect(op.box, clip);
          m_Page.ops.push_back(op);
          break;
        }
        case PDFPAGE_SHADING: {
          Op op;
          op.kind = 'H';
          m_Page.ops.push_back(op);
          break;
        }
        case PDFPAGE_TEXT: {
          CPDF_TextObject* pText = static_cast<CPDF_TextObject*>(pObj);
          for (int i = 0; i < pText->CountItems(); i++)
            m_Page.glyphs += pText->GetCharCode(i) != PDF_KERNING_MARKER;
          break;
        }
        case PDFPAGE_FORM: {
          CPDF_FormObject* pForm = static_cast<CPDF_FormObject*>(pObj);
          CFX_Matrix m = pForm->m_FormMatrix;
          m.Concat(matrix);
          if (pForm->m_pForm)
            Run(pForm->m_pForm, m, clip);
          break;
        }
      }
    }
  }
  PageOps m_Page;

 private:
  // Bounding box of every stored point after transformation, curve control points included. It is
  // empty for a null path or a path with no points.
  static Box PointsBox(const CFX_PathPoints* pPoints, const CFX_Matrix& m) {
    Box b;
    for (int i = 0; pPoints && i < pPoints->GetPointCount(); i++) {
      FX_FLOAT x = pPoints->GetPointX(i), y = pPoints->GetPointY(i);
      m.TransformPoint(x, y);
      if (b.empty) {
        b.empty = false;
        b.x0 = b.x1 = x;
        b.y0 = b.y1 = y;
      }
      b.x0 = std::min<double>(b.x0, x);
      b.x1 = std::max<double>(b.x1, x);
      b.y0 = std::min<double>(b.y0, y);
      b.y1 = std::max<double>(b.y1, y);
    }
    return b;
  }
  // A box so large that it stands for no clipping at all.
  static Box Everything() {
    Box b;
    b.empty = false;
    b.x0 = b.y0 = -1e9;
    b.x1 = b.y1 = 1e9;
    return b;
  }
  // Clip paths are held in the holder's space already.
  static Box ClipBox(const CPDF_PageObject* pObj, const CFX_Matrix& matrix) {
    Box clip = Everything();
    for (int i = 0; i < pObj->m_ClipPath.GetPathCount(); i++)
      clip = Intersect(clip, PointsBox(pObj->m_ClipPath.GetPath(i).GetObject(), matrix));
    return clip;
  }
  // Builds a fill or a stroke operation, taking the colour and the alpha from the matching side of
  // the states.
  static Op PathOp(char kind, const CPDF_PathObject* pPath, const Box& b, const Box& clip) {
    Op op;
    op.kind = kind;
    op.box = b;
    op.vis = Intersect(b, clip);
    const CPDF_Color* pColor =
        kind == 'F' ? pPath->m_ColorState.GetFillColor() : pPath->m_ColorState.GetStrokeColor();
    if (pColor && pColor->GetColorSpace()) {
      int family = pColor->GetColorSpace()->GetFamily();
      op.cs = family == PDFCS_DEVICEGRAY  ? "DeviceGray"
              : family == PDFCS_DEVICERGB ? "DeviceRGB"
              : family == PDFCS_DEVICECMYK ? "DeviceCMYK"
                                           : "other";
      // Components are copied for every colour family, including the ones reported as other.
      for (int i = 0; i < pColor->GetColorSpace()->CountComponents(); i++)
        op.color.push_back(pColor->GetBuffer()[i]);
    }
    const CPDF_ExtStateData* pGeneral = pPath->m_GeneralState.GetObject();
    // Without a general state, the alpha counts as 1.
    op.alpha = pGeneral ? (kind == 'F' ? pGeneral->m_FillAlpha : pGeneral->m_StrokeAlpha) : 1.0;
    return op;
  }
};

// The tolerance grows with the reference value b: for b = 500 it is 0.01 + 0.05 = 0.06.
bool Near(double a, double b) {
  return std::fabs(a - b) <= 0.01 + 1e-4 * std::fabs(b);
}

void ExpectBox(const Box& ours, const Box& ref, const std::string& where) {
  // An emptiness mismatch ends only this helper, so the caller goes on to its next check.
  ASSERT_EQ(ours.empty, ref.empty) << where;
  if (ref.empty)
    return;
  EXPECT_TRUE(Near(ours.x0, ref.x0) && Near(ours.y0, ref.y0) && Near(ours.x1, ref.x1) && Near(ours.y1, ref.y1))
      << where << ": ours " << ours.x0 << " " << ours.y0 << " " << ours.x1 << " " << ours.y1 << ", trace " << ref.x0
      << " " << ref.y0 << " " << ref.x1 << " " << ref.y1;
}

// The parameter is the base name of a fixture pair, name.pdf and name.ref, in the test data
// folder.
class TracedPages : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(TracedPages, ObjectsMatchTheTrace) {
  std::string name = GetParam();
  std::vector<PageOps> ref = ReadReference(tolmark::test::DataPath("densor_pages", name + ".ref"));
  ASSERT_FALSE(ref.empty());
  pages_test::LoadedPdf pdf(tolmark::test::ReadFile(tolmark::test::DataPath("densor_pages", name + ".pdf")));
  ASSERT_NE(pdf.doc(), nullptr);
  ASSERT_EQ(pdf.doc()->GetPageCount(), static_cast<int>(ref.size()));
  for (size_t p = 0; p < ref.size(); p++) {
    std::unique_ptr<CPDF_Page> page = pdf.Page(static_cast<int>(p));
    ASSERT_NE(page, nullptr);
    Expander ours;
    // This is the same unbounded box as Expander::Everything, which is private.
    Box everything;
    everything.empty = false;
    everything.x0 = everything.y0 = -1e9;
    everything.x1 = everything.y1 = 1e9;
    ours.Run(page.get(), CFX_Matrix(), everything);
    const std::vector<Op>& want = ref[p].ops;
    const std::vector<Op>& got = ours.m_Page.ops;
    // The counts must match before indexing, because a missing or extra operation would shift
    // every later comparison.
    ASSERT_EQ(got.size(), want.size()) << name << " page " << p + 1;
    for (size_t i = 0; i < want.size(); i++) {
      std::string where = name + " page " + std::to_string(p + 1) + " op " + std::to_string(i) + " " + want[i].kind;
      ASSERT_EQ(got[i].kind, want[i].kind) << where;
      // Shadings are compared only by kind and by position in the sequence.
      if (want[i].kind == 'H')
        continue;
      ExpectBox(got[i].box, want[i].box, where + " box");
      ExpectBox(got[i].vis, want[i].vis, where + " visible part");
      if (want[i].kind == 'I')
        continue;
      // Colours are checked only when the reference names a Device space. Alpha is checked for
      // every fill and stroke.
      if (want[i].cs.rfind("Device", 0) == 0) {
        EXPECT_EQ(got[i].cs, want[i].cs) << where;
        ASSERT_EQ(got[i].color.size(), want[i].color.size()) << where;
        for (size_t c = 0; c < want[i].color.size(); c++)
          EXPECT_NEAR(got[i].color[c], want[i].color[c], 1e-3) << where << " colour " << c;
      }
      EXPECT_NEAR(got[i].alpha, want[i].alpha, 1e-3) << where << " alpha";
    }
    EXPECT_EQ(ours.m_Page.glyphs, ref[p].glyphs) << name << " page " << p + 1 << " glyphs";
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, TracedPages, ::testing::Values("rl", "gs", "cairo", "qdf_edit"));
