// Colour spaces: tables of colours converted to RGB, checked against lcms2's transicc (ICC-based
// spaces, Lab) and the PDF formulas (device, calibrated, indexed, separation, DeviceN spaces);
// colour values; the document's colour-space cache.
#include <cmath>
#include <fstream>
#include <sstream>

#include "fpdfapi/fpdf_page/cpdf_colorspace.h"
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fxcodec/fx_codec_icc.h"
#include "pages_test_support.h"
#include "test_paths.h"

using pages_test::LoadedPdf;
using pages_test::StreamObject;

namespace {

::testing::Environment* const g_Env = ::testing::AddGlobalTestEnvironment(new pages_test::ModulesEnvironment);

// A document whose object 2 is the colour space (objects 3 and on are extra).
class SpaceFile {
 public:
  SpaceFile(const std::string& space, const std::vector<std::string>& extra = {}) : m_Pdf(Build(space, extra)) {}
  CPDF_ColorSpace* Load() { return m_Pdf.doc()->LoadColorSpace(m_Pdf.doc()->GetIndirectObject(2)); }
  CPDF_Document* doc() { return m_Pdf.doc(); }

 private:
  static std::string Build(const std::string& space, const std::vector<std::string>& extra) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages << /Type /Pages /Kids [] /Count 0 >> >>", space};
    objects.insert(objects.end(), extra.begin(), extra.end());
    return tolmark::test::AssemblePdf(objects);
  }
  LoadedPdf m_Pdf;
};

struct Rgb {
  float r, g, b;
  bool ok;
};

Rgb Convert(CPDF_ColorSpace* pCS, std::vector<float> comps) {
  comps.resize(20, 0);
  Rgb out{0, 0, 0, false};
  out.ok = pCS->GetRGB(comps.data(), out.r, out.g, out.b);
  return out;
}

void ExpectRgb(const Rgb& got, float r, float g, float b, float tolerance, const std::string& where) {
  EXPECT_NEAR(got.r, r, tolerance) << where;
  EXPECT_NEAR(got.g, g, tolerance) << where;
  EXPECT_NEAR(got.b, b, tolerance) << where;
}

float Clamp255(double v) {
  return static_cast<float>(std::min(255.0, std::max(0.0, v)));
}

}  // namespace

TEST(ColorSpaces, DeviceSpaces) {
  CPDF_ColorSpace* pGray = CPDF_ColorSpace::GetStockCS(PDFCS_DEVICEGRAY);
  CPDF_ColorSpace* pRGB = CPDF_ColorSpace::GetStockCS(PDFCS_DEVICERGB);
  CPDF_ColorSpace* pCMYK = CPDF_ColorSpace::GetStockCS(PDFCS_DEVICECMYK);
  ExpectRgb(Convert(pGray, {0.25f}), 0.25f, 0.25f, 0.25f, 0, "gray");
  ExpectRgb(Convert(pGray, {1.5f}), 1, 1, 1, 0, "gray clamped");
  ExpectRgb(Convert(pRGB, {0.1f, -1, 0.9f}), 0.1f, 0, 0.9f, 1e-6f, "rgb");
  // CMYK through the colour table, or arithmetically with standard conversion.
  for (auto cmyk : {std::vector<float>{0, 0, 0, 1}, {1, 0, 0, 0}, {0.2f, 0.4f, 0.6f, 0.1f}}) {
    float R, G, B;
    CmykToSrgbFloats(cmyk[0], cmyk[1], cmyk[2], cmyk[3], R, G, B);
    ExpectRgb(Convert(pCMYK, cmyk), R, G, B, 1e-6f, "cmyk table");
  }
  pCMYK->EnableStdConversion(TRUE);
  ExpectRgb(Convert(pCMYK, {0, 0, 0, 1}), 0, 0, 0, 1e-6f, "cmyk black");
  ExpectRgb(Convert(pCMYK, {0.2f, 0.4f, 0.6f, 0.1f}), 0.7f, 0.5f, 0.3f, 1e-6f, "cmyk arithmetic");
  pCMYK->EnableStdConversion(FALSE);
  // RGB to colour.
  float buf[4];
  EXPECT_TRUE(pCMYK->SetRGB(buf, 0.2f, 0.5f, 0.9f));
  EXPECT_NEAR(buf[0], 0.8f, 1e-6);
  EXPECT_NEAR(buf[3], 0.1f, 1e-6);
  EXPECT_FALSE(pGray->SetRGB(buf, 0.2f, 0.5f, 0.9f));
  // CMYK to colour: an RGB space takes the CMYK colour's RGB, by table or arithmetically.
  float R, G, B;
  CmykToSrgbFloats(0.2f, 0.4f, 0.6f, 0.1f, R, G, B);
  EXPECT_TRUE(pRGB->SetCMYK(buf, 0.2f, 0.4f, 0.6f, 0.1f));
  ExpectRgb({buf[0], buf[1], buf[2]}, R, G, B, 1e-6f, "rgb from cmyk table");
  pRGB->EnableStdConversion(TRUE);
  EXPECT_TRUE(pRGB->SetCMYK(buf, 0.2f, 0.4f, 0.6f, 0.1f));
  pRGB->EnableStdConversion(FALSE);
  ExpectRgb({buf[0], buf[1], buf[2]}, 0.7f, 0.5f, 0.3f, 1e-6f, "rgb from cmyk arithmetic");
  EXPECT_TRUE(pCMYK->SetCMYK(buf, 0.2f, 0.4f, 0.6f, 0.1f));
  EXPECT_EQ(buf[3], 0.1f);
  EXPECT_FALSE(pGray->SetCMYK(buf, 0.2f, 0.4f, 0.6f, 0.1f));
  // Image lines: RGB bytes reversed, CMYK as a transparency mask.
  FX_BYTE src[4] = {10, 20, 30, 40}, dest[3];
  pRGB->TranslateImageLine(dest, src, 1, 1, 1);
  EXPECT_EQ(dest[0], 30);
  EXPECT_EQ(dest[2], 10);
  pCMYK->TranslateImageLine(dest, src, 1, 1, 1, TRUE);
  EXPECT_EQ(dest[0], (255 - 10) * (255 - 40) / 255);
}

TEST(ColorSpaces, IccBasedAndLabAgainstTransicc) {
  // Each line: "icc <profile> <n> <n bytes> <R G B>" or "lab 3 <L a b> <R G B>", RGB from transicc
  // (0 to 255, out-of-gamut values clamped here as the conversion does).
  std::ifstream table(tolmark::test::DataPath("densor_pages", "colors.txt"));
  std::string line;
  int rows = 0;
  while (std::getline(table, line)) {
    std::istringstream in(line);
    std::string kind, profile;
    int n = 0;
    in >> kind;
    if (kind == "icc")
      in >> profile;
    in >> n;
    std::vector<float> comps(n);
    for (float& c : comps)
      in >> c;
    double R, G, B;
    in >> R >> G >> B;
    std::unique_ptr<SpaceFile> file;
    if (kind == "icc") {
      std::string data = tolmark::test::ReadFile(tolmark::test::DataPath("densor_pages", profile));
      ASSERT_FALSE(data.empty()) << profile;
      file.reset(new SpaceFile("[/ICCBased 3 0 R]", {StreamObject(data, " /N " + std::to_string(n))}));
      for (float& c : comps)
        c /= 255;
    } else {
      file.reset(new SpaceFile("[/Lab << /WhitePoint [0.9505 1 1.089] >>]"));
    }
    CPDF_ColorSpace* pCS = file->Load();
    ASSERT_NE(pCS, nullptr) << line;
    Rgb got = Convert(pCS, comps);
    EXPECT_TRUE(got.ok) << line;
    // ICC: the same engine, so within rounding; Lab: the PDF formulas (a D65 approximation and
    // the sRGB output tables) against lcms2's D50 conversion, within 6 of 255.
    float tolerance = kind == "icc" ? 1.5f : 6.0f;
    ExpectRgb({got.r * 255, got.g * 255, got.b * 255, true}, Clamp255(R), Clamp255(G), Clamp255(B), tolerance, line);
    if (kind == "icc" && n <= 3) {
      // Whole image lines give the same colours, directly or through the 52-level table.
      FX_BYTE src[3], dest[3];
      for (int i = 0; i < n; i++)
        src[i] = static_cast<FX_BYTE>(comps[i] * 255 + 0.5f);
      pCS->TranslateImageLine(dest, src, 1, 1, 1);
      EXPECT_NEAR(dest[2], Clamp255(R), 1.5) << line;
      EXPECT_NEAR(dest[0], Clamp255(B), 1.5) << line;
      if (n == 1) {
        // The table has one level per 5 input values: within that step's change of output.
        pCS->TranslateImageLine(dest, src, 1, 1000, 1000);
        EXPECT_NEAR(dest[1], Clamp255(G), 8.0) << line << " through the table";
      }
    }
    file->doc()->ReleaseColorSpace(pCS->GetArray());
    rows++;
  }
  EXPECT_GE(rows, 20);
}

TEST(ColorSpaces, CalibratedSpacesFollowTheFormulas) {
  // CalGray passes the value through; CalRGB with the identity matrix and gamma 1 gives sRGB of
  // X = A, Y = B, Z = C.
  SpaceFile gray("[/CalGray << /WhitePoint [0.95 1 1.09] /Gamma 2.2 >>]");
  ExpectRgb(Convert(gray.Load(), {0.3f}), 0.3f, 0.3f, 0.3f, 1e-6f, "calgray");
  SpaceFile rgb("[/CalRGB << /WhitePoint [0.95 1 1.09] /Gamma [1 1 1] /Matrix [1 0 0 0 1 0 0 0 1] >>]");
  float R, G, B;
  XYZToSrgb(0.2f, 0.3f, 0.4f, R, G, B);
  ExpectRgb(Convert(rgb.Load(), {0.2f, 0.3f, 0.4f}), R, G, B, 1e-6f, "calrgb");
  // The sRGB output of white: 1 1 1; of mid grey Lab 50 0 0 equal channels.
  XYZToSrgb(0.9505f, 1, 1.089f, R, G, B);
  EXPECT_NEAR(R, 1, 0.01);
  SpaceFile lab("[/Lab << /WhitePoint [0.95 1 1.09] >>]");
  Rgb grey = Convert(lab.Load(), {50, 0, 0});
  EXPECT_NEAR(grey.r, grey.b, 0.02);
  EXPECT_NEAR(grey.r, 119 / 255.0f, 0.02);
}

TEST(ColorSpaces, IndexedSeparationDeviceNAndPattern) {
  SpaceFile indexed("[/I /DeviceRGB 1 <FF000000FF00>]");
  CPDF_ColorSpace* pIndexed = indexed.Load();
  ASSERT_NE(pIndexed, nullptr);
  Rgb one = Convert(pIndexed, {1});
  EXPECT_TRUE(one.ok);
  ExpectRgb(one, 0, 1, 0, 0, "index 1");
  // An index past either end takes the nearest entry (as other readers draw a decode array such
  // as [255 0] on a small table).
  ExpectRgb(Convert(pIndexed, {2}), 0, 1, 0, 0, "index 2");
  ExpectRgb(Convert(pIndexed, {-1}), 1, 0, 0, 0, "index -1");
  // A table shorter than the highest index gives failure, not a read past it.
  SpaceFile shortTable("[/Indexed /DeviceRGB 200 <FF0000>]");
  EXPECT_FALSE(Convert(shortTable.Load(), {100}).ok);

  const char* tint = "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1 >>";
  SpaceFile separation(std::string("[/Separation /Spot /DeviceRGB ") + tint + "]");
  ExpectRgb(Convert(separation.Load(), {0.5f}), 1, 0.5f, 0.5f, 1e-6f, "separation");
  SpaceFile none("[/Separation /None /DeviceRGB 3 0 R]", {tint});
  EXPECT_FALSE(Convert(none.Load(), {0.5f}).ok);
  // Without a function every alternate component takes the tint.
  SpaceFile noFunc("[/Separation /Spot /DeviceCMYK /Identity]");
  float R, G, B;
  CmykToSrgbFloats(0.5f, 0.5f, 0.5f, 0.5f, R, G, B);
  ExpectRgb(Convert(noFunc.Load(), {0.5f}), R, G, B, 1e-6f, "separation without function");
  SpaceFile devicen("[/DeviceN [/A /B] /DeviceGray 3 0 R]",
                    {StreamObject("{ add 2 div }", " /FunctionType 4 /Domain [0 1 0 1] /Range [0 1]")});
  ExpectRgb(Convert(devicen.Load(), {0.2f, 0.6f}), 0.4f, 0.4f, 0.4f, 1e-6f, "devicen");
  // An alternate or base that is the space's own array fails the load; so does a chain of
  // indexed spaces that leads back to itself.
  SpaceFile self("[/Separation /Spot 2 0 R 3 0 R]", {tint});
  EXPECT_EQ(self.Load(), nullptr);
  SpaceFile loop("[/Indexed 3 0 R 1 <00>]", {"[/Indexed 2 0 R 1 <00>]"});
  EXPECT_EQ(loop.Load(), nullptr);
  // ["DeviceRGB" x] is not the stock RGB space.
  SpaceFile two("[/DeviceRGB /x]");
  EXPECT_NE(two.Load(), CPDF_ColorSpace::GetStockCS(PDFCS_DEVICERGB));
  SpaceFile single("[/DeviceRGB]");
  EXPECT_EQ(single.Load(), CPDF_ColorSpace::GetStockCS(PDFCS_DEVICERGB));
  // Pattern spaces: with a base the underlying colour converts; without one, 0.75 grey and failure.
  SpaceFile pattern("[/Pattern /DeviceGray]");
  CPDF_ColorSpace* pPattern = pattern.Load();
  ASSERT_NE(pPattern, nullptr);
  EXPECT_EQ(pPattern->CountComponents(), 2);
  PatternValue value = {};
  value.m_Comps[0] = 0.3f;
  float r, g, b;
  EXPECT_TRUE(pPattern->GetRGB(reinterpret_cast<FX_FLOAT*>(&value), r, g, b));
  EXPECT_NEAR(r, 0.3f, 1e-6);
  Rgb plain = Convert(CPDF_ColorSpace::GetStockCS(PDFCS_PATTERN), {});
  EXPECT_FALSE(plain.ok);
  EXPECT_EQ(plain.r, 0.75f);
}

TEST(ColorSpaces, TheCacheSharesSpacesAndProfiles) {
  std::string profile = tolmark::test::ReadFile(tolmark::test::DataPath("densor_pages", "a98.icc"));
  SpaceFile file("[/ICCBased 3 0 R]",
                 {StreamObject(profile, " /N 3"), "[/ICCBased 5 0 R]", StreamObject(profile, " /N 3"),
                  "<< /ColorSpace << /DefaultRGB 2 0 R /CS1 4 0 R >> >>"});
  CPDF_Document* pDoc = file.doc();
  CPDF_DocPageData* pData = pDoc->GetPageData();
  CPDF_ColorSpace* pA = file.Load();
  CPDF_ColorSpace* pB = pDoc->LoadColorSpace(pDoc->GetIndirectObject(4));
  ASSERT_NE(pA, nullptr);
  ASSERT_NE(pB, nullptr);
  EXPECT_NE(pA, pB);
  // Identical profile data is parsed once.
  EXPECT_EQ(pData->GetIccProfile(pDoc->GetIndirectObject(3)->AsStream(), 3),
            pData->GetIccProfile(pDoc->GetIndirectObject(5)->AsStream(), 3));
  // A name with resources: "DefaultRGB" takes the place of DeviceRGB; other names are looked up.
  CPDF_Dictionary* pRes = pDoc->GetIndirectObject(6)->AsDictionary();
  CPDF_Name* pRGB = CPDF_Name::Create("DeviceRGB");
  CPDF_Name* pCS1 = CPDF_Name::Create("CS1");
  CPDF_Name* pGray = CPDF_Name::Create("G");
  EXPECT_EQ(pData->GetColorSpace(pRGB, pRes), pA);
  EXPECT_EQ(pData->GetColorSpace(pCS1, pRes), pB);
  EXPECT_EQ(pData->GetColorSpace(pGray, pRes), CPDF_ColorSpace::GetStockCS(PDFCS_DEVICEGRAY));
  pRGB->Release();
  pCS1->Release();
  pGray->Release();
  EXPECT_EQ(pData->FindColorSpace(pDoc->GetIndirectObject(2)), pA);
  // Colour values hold their space: a copy counts a use, releases give them back.
  {
    CPDF_Color color;
    color.SetColorSpace(pDoc->LoadColorSpace(pDoc->GetIndirectObject(2)));
    float comps[3] = {1, 0, 0};
    color.SetValue(comps);
    int R, G, B;
    EXPECT_TRUE(color.GetRGB(R, G, B));
    CPDF_Color copy;
    copy.Copy(&color);
    EXPECT_TRUE(copy.IsEqual(color));
  }
  pData->Clear(TRUE);
}
