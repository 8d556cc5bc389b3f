// Functions evaluated on tables of inputs, and the function dictionaries that must be refused.
#include <cmath>

#include "fpdfapi/fpdf_page/cpdf_function.h"
#include "pages_test_support.h"

namespace {

::testing::Environment* const g_Env = ::testing::AddGlobalTestEnvironment(new pages_test::ModulesEnvironment);

// The function object of a small file whose object 1 is the catalog and 2 the function (a
// stream when data is given); objects 3 and on are extra.
class FunctionFile {
 public:
  FunctionFile(const std::string& dict, const std::string& data = "", const std::vector<std::string>& extra = {},
               bool bStream = false)
      : m_Pdf(Build(dict, data, extra, bStream)) {}
  CPDF_Function* Load() {
    return m_Pdf.doc() ? CPDF_Function::Load(m_Pdf.doc()->GetIndirectObject(2)) : nullptr;
  }

 private:
  static std::string Build(const std::string& dict, const std::string& data, const std::vector<std::string>& extra,
                           bool bStream) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages << /Type /Pages /Kids [] /Count 0 >> >>",
                                        bStream || !data.empty() ? pages_test::StreamObject(data, " " + dict)
                                                                 : "<< " + dict + " >>"};
    objects.insert(objects.end(), extra.begin(), extra.end());
    return tolmark::test::AssemblePdf(objects);
  }
  pages_test::LoadedPdf m_Pdf;
};

std::vector<float> Call(CPDF_Function* pFunc, std::vector<float> inputs) {
  std::vector<float> out(pFunc->CountOutputs() + 1, -999.0f);
  int n = 0;
  EXPECT_TRUE(pFunc->Call(inputs.data(), static_cast<int>(inputs.size()), out.data(), n));
  out.resize(n);
  return out;
}

struct Case {
  std::vector<float> in;
  std::vector<float> out;
};

void ExpectTable(CPDF_Function* pFunc, const std::vector<Case>& table, float tolerance = 1e-4f) {
  ASSERT_NE(pFunc, nullptr);
  for (const Case& c : table) {
    std::vector<float> got = Call(pFunc, c.in);
    ASSERT_EQ(got.size(), c.out.size());
    for (size_t i = 0; i < got.size(); i++)
      EXPECT_NEAR(got[i], c.out[i], tolerance) << "input " << c.in[0] << " output " << i;
  }
}

}  // namespace

TEST(Functions, SampledInterpolatesWithEncodeAndDecode) {
  // Two samples 0 and 255: linear from 0 to 1, inputs clipped to the domain.
  FunctionFile linear("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 /Decode [0 1]",
                      std::string("\x00\xff", 2));
  std::unique_ptr<CPDF_Function> f(linear.Load());
  ExpectTable(f.get(), {{{0.5f}, {0.5f}}, {{0}, {0}}, {{1}, {1}}, {{2}, {1}}, {{-1}, {0}}, {{0.25f}, {0.25f}}});

  // Three samples (0, 200, 100) with 2 outputs each, Encode mapping the domain onto samples 0..2
  // and Decode scaling the first output to 0..2 and flipping the second.
  FunctionFile two("/FunctionType 0 /Domain [0 2] /Range [0 2 0 1] /Size [3] /BitsPerSample 8 /Encode [0 2] "
                   "/Decode [0 2 1 0]",
                   std::string("\x00\xff\xc8\x00\x64\x80", 6));
  std::unique_ptr<CPDF_Function> g(two.Load());
  ExpectTable(g.get(), {{{0}, {0, 0}},
                        {{0.5f}, {200 / 255.0f, 1 - 127.5f / 255}},
                        {{1}, {400 / 255.0f, 1}},
                        {{1.5f}, {300 / 255.0f, 1 - 64 / 255.0f}},
                        {{2}, {200 / 255.0f, 1 - 128 / 255.0f}}});

  // Two inputs on a 2 x 2 grid of 4-bit samples (0, 15 / 15, 0): bilinear along each axis.
  FunctionFile grid("/FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 4",
                    std::string("\x0f\xf0", 2));
  std::unique_ptr<CPDF_Function> h(grid.Load());
  ExpectTable(h.get(), {{{0, 0}, {0}}, {{1, 0}, {1}}, {{0, 1}, {1}}, {{0.5f, 0}, {0.5f}}});
}

TEST(Functions, ExponentialStitchingAndCalculator) {
  FunctionFile exp("/FunctionType 2 /Domain [0 1] /C0 [0 1] /C1 [1 0] /N 2");
  std::unique_ptr<CPDF_Function> e(exp.Load());
  ExpectTable(e.get(), {{{0.5f}, {0.25f, 0.75f}}, {{1}, {1, 0}}, {{0}, {0, 1}}});

  // Two exponential halves: below 0.5 the first, from 0.5 on the second (0.5 itself included).
  FunctionFile stitch("/FunctionType 3 /Domain [0 1] /Functions [3 0 R 4 0 R] /Bounds [0.5] /Encode [0 1 0 1]", "",
                      {"<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>",
                       "<< /FunctionType 2 /Domain [0 1] /C0 [10] /C1 [20] /N 1 >>"});
  std::unique_ptr<CPDF_Function> s(stitch.Load());
  ExpectTable(s.get(), {{{0}, {0}}, {{0.25f}, {0.5f}}, {{0.5f}, {10}}, {{0.75f}, {15}}, {{1}, {20}}});

  // Minimum of two inputs, as a calculator program.
  FunctionFile min("/FunctionType 4 /Domain [0 10 0 10] /Range [0 10]", "{ 2 copy gt { exch } if pop }");
  std::unique_ptr<CPDF_Function> m(min.Load());
  ExpectTable(m.get(), {{{3, 7}, {3}}, {{7, 3}, {3}}, {{5, 5}, {5}}});
}

TEST(Functions, CalculatorOperators) {
  // Each program leaves its results on the stack; the domain is wide enough for every input.
  const struct {
    const char* program;
    std::vector<float> in;
    std::vector<float> out;
  } table[] = {
      {"{ add }", {2, 3}, {5}},
      {"{ sub }", {2, 3}, {-1}},
      {"{ mul }", {2, 3}, {6}},
      {"{ div }", {3, 2}, {1.5f}},
      {"{ idiv }", {7, 2}, {3}},
      {"{ mod }", {7, 3}, {1}},
      {"{ idiv }", {7, 0}, {0}},  // a zero divisor gives 0 instead of a trap
      {"{ mod }", {7, 0}, {0}},
      {"{ neg abs }", {2.5f}, {2.5f}},
      {"{ ceiling }", {1.2f}, {2}},
      {"{ floor }", {-1.2f}, {-2}},
      {"{ round }", {-2.5f}, {-3}},
      {"{ truncate }", {-2.7f}, {-2}},
      {"{ sqrt }", {9}, {3}},
      {"{ sin }", {90}, {1}},
      {"{ cos }", {180}, {-1}},
      {"{ atan }", {-1, 0}, {270}},
      {"{ exp }", {2, 3}, {8}},
      {"{ ln }", {1}, {0}},
      {"{ log }", {100}, {2}},
      {"{ eq }", {2, 2}, {1}},
      {"{ ne }", {2, 2}, {0}},
      {"{ ge }", {1, 2}, {0}},
      {"{ le }", {1, 2}, {1}},
      {"{ and }", {6, 3}, {2}},
      {"{ or }", {6, 3}, {7}},
      {"{ xor }", {6, 3}, {5}},
      {"{ not }", {0}, {1}},
      {"{ bitshift }", {1, 3}, {8}},
      {"{ bitshift }", {-16, -2}, {-4}},
      {"{ pop true false }", {5}, {1, 0}},
      {"{ exch }", {1, 2}, {2, 1}},
      {"{ dup }", {4}, {4, 4}},
      {"{ 2 index }", {1, 2, 3}, {1, 2, 3, 1}},
      {"{ 3 -1 roll }", {1, 2, 3}, {2, 3, 1}},
      {"{ 3 1 roll }", {1, 2, 3}, {3, 1, 2}},
      {"{ 3 3000001 roll }", {1, 2, 3}, {3, 1, 2}},  // large counts cost their remainder only
      {"{ 1 gt { 10 } { 20 } ifelse }", {2}, {10}},
      {"{ 1 gt { 10 } { 20 } ifelse }", {0}, {20}},
      {"{ foo }", {1}, {1, 0}},  // an unknown word is a constant (its numeric reading)
  };
  for (const auto& c : table) {
    std::string domain, range;
    for (size_t i = 0; i < c.in.size(); i++)
      domain += " -1000 1000";
    for (size_t i = 0; i < c.out.size(); i++)
      range += " -1000 1000";
    FunctionFile file("/FunctionType 4 /Domain [" + domain + "] /Range [" + range + "]", c.program);
    std::unique_ptr<CPDF_Function> f(file.Load());
    ASSERT_NE(f, nullptr) << c.program;
    std::vector<float> got = Call(f.get(), c.in);
    const std::vector<float>& want = c.out;
    ASSERT_EQ(got.size(), want.size()) << c.program;
    for (size_t i = 0; i < got.size(); i++)
      EXPECT_NEAR(got[i], want[i], 1e-3) << c.program << " result " << i;
  }
}

TEST(Functions, CalculatorStackIsBounded) {
  // The input and 150 pushes fill the stack of 100 with the input and 0 to 98; the count 60 finds
  // no room, so copy takes 98 as its count, which does not fit either: 97 stays on top.
  std::string program = "{";
  for (int i = 0; i < 150; i++)
    program += " " + std::to_string(i);
  program += " 60 copy }";
  FunctionFile file("/FunctionType 4 /Domain [0 1] /Range [-1000 1000]", program);
  std::unique_ptr<CPDF_Function> f(file.Load());
  ASSERT_NE(f, nullptr);
  EXPECT_NEAR(Call(f.get(), {0.5f})[0], 97, 1e-4);
}

TEST(Functions, BrokenDictionariesAreRefused) {
  const struct {
    const char* what;
    std::string dict;
    std::string data;
    std::vector<std::string> extra;
  } table[] = {
      {"no domain", "/FunctionType 2 /C0 [0] /C1 [1] /N 1", "", {}},
      {"unknown type", "/FunctionType 1 /Domain [0 1]", "", {}},
      {"sampled without stream", "/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8", "", {}},
      {"sampled sizes overflow",
       "/FunctionType 0 /Domain [0 1 0 1 0 1] /Range [0 1] /Size [65536 65536 65536] /BitsPerSample 8",
       "xx",
       {}},
      {"sampled data too short", "/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [100] /BitsPerSample 8", "xx", {}},
      {"sampled without decode or range", "/FunctionType 0 /Domain [0 1] /Size [2] /BitsPerSample 8", "xx", {}},
      {"stitching refers to itself", "/FunctionType 3 /Domain [0 1] /Functions [2 0 R] /Bounds [] /Encode [0 1]", "",
       {}},
      {"stitching loop through another",
       "/FunctionType 3 /Domain [0 1] /Functions [3 0 R] /Bounds [] /Encode [0 1]",
       "",
       {"<< /FunctionType 3 /Domain [0 1] /Functions [2 0 R] /Bounds [] /Encode [0 1] >>"}},
      {"stitching without bounds", "/FunctionType 3 /Domain [0 1] /Functions [3 0 R] /Encode [0 1]", "",
       {"<< /FunctionType 2 /Domain [0 1] /N 1 >>"}},
      {"calculator not a procedure", "/FunctionType 4 /Domain [0 1] /Range [0 1]", "1 add", {}},
      {"calculator unterminated", "/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ 1 add", {}},
  };
  for (const auto& c : table) {
    FunctionFile file(c.dict, c.data, c.extra);
    std::unique_ptr<CPDF_Function> f(file.Load());
    EXPECT_EQ(f, nullptr) << c.what;
  }
}
