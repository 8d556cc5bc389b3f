// The image pass checked by outside references: qpdf --check on the output, pdfimages -list for
// resolution and coding, pdftoppm renders of input and output compared by ImageMagick (mean
// absolute difference as a share of full scale); the LZW recompression renders identically; the
// profiles are well-formed XML for xmllint; content with numbers beyond every range reads the same.
#include <gtest/gtest.h>
#include <stdio.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "content_beyond_range.h"
#include "densor.h"
#include "fpdfapi/fpdf_edit/cpdf_creator.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "imageopt_support.h"
#include "pde_image_optimizer.h"
#include "pde_profiles.h"
#include "test_paths.h"

using namespace imageopt_test;
namespace T = tolmark::test;

namespace {

std::string Fixture(const std::string& name) {
  return T::DataPath("compressor_imageopt", name);
}

std::string RunTool(const std::string& command, int* status) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while (pipe && (n = fread(buf, 1, sizeof(buf), pipe)) > 0)
    out.append(buf, n);
  *status = pipe ? pclose(pipe) : -1;
  return out;
}

struct ListedImage {
  int page;
  std::string type, enc;
  int width, height, xppi, yppi;
};

std::vector<ListedImage> PdfImagesList(const std::string& pdf) {
  int status = 0;
  std::istringstream lines(RunTool("pdfimages -list '" + pdf + "'", &status));
  std::vector<ListedImage> out;
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    ListedImage li;
    std::string num, color, comp, bpc, interp, obj, gen;
    if (!(f >> li.page >> num >> li.type >> li.width >> li.height >> color >> comp >> bpc >> li.enc >> interp >> obj >>
          gen >> li.xppi >> li.yppi))
      continue;
    out.push_back(li);
  }
  return out;
}

// The largest over the pages of the mean absolute difference of two renders (0 to 1); -1 when
// nothing could be compared.
double RenderDifference(const std::string& a, const std::string& b, int dpi) {
  int status = 0;
  const std::string base = Fixture("render");
  double worst = -1;
  for (int page = 1;; ++page) {
    const std::string range = " -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                              std::to_string(page) + " -singlefile ";
    RunTool("pdftoppm" + range + "'" + a + "' '" + base + "-a'", &status);
    if (status != 0)
      break;
    RunTool("pdftoppm" + range + "'" + b + "' '" + base + "-b'", &status);
    std::string out = RunTool("compare -metric MAE '" + base + "-a.ppm' '" + base + "-b.ppm' null:", &status);
    size_t open = out.find('(');
    if (open == std::string::npos)
      return -1;
    worst = std::max(worst, atof(out.c_str() + open + 1));
  }
  return worst;
}

}  // namespace

TEST(ImagePassOutside, OutputPassesQpdfAndShowsTheProfileResolution) {
  const struct {
    const char* file;
    int dpi;          // render resolution for the comparison
    double maxDiff;   // mean absolute difference allowed
    std::vector<std::pair<const char*, int>> images;  // pdfimages enc and x-ppi of each image and stencil
  } cases[] = {
      {"photo300.pdf", 72, 0.02, {{"jpeg", 150}}},
      {"photo600.pdf", 72, 0.02, {{"jpeg", 150}}},
      // The scan goes to 60 dpi: compared where its strokes blur together.
      {"scan.pdf", 30, 0.06, {{"ccitt", 60}}},
      {"stencil.pdf", 36, 0.06, {{"ccitt", 60}}},
      {"mixed.pdf", 72, 0.01, {{"jpeg", 150}, {"jpeg", 150}, {"jpeg", 150}, {"jpeg", 100}, {"jpeg", 150}, {"jpeg", 75}}},
      // Pre-multiplied samples come out plain: rendered as before over the background.
      {"matte.pdf", 72, 0.01, {{"jpeg", 150}, {"jpeg", 150}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string in = Fixture(c.file), out = Fixture(std::string("outside_") + c.file);
    ASSERT_TRUE(Compress(in, out, InFolder(OwnFolder(), "improc.api")));
    EXPECT_LT(FileSize(out), FileSize(in));
    int status = 0;
    std::string check = RunTool("qpdf --check '" + out + "'", &status);
    EXPECT_EQ(status, 0) << check;
    std::vector<ListedImage> listed;
    for (const ListedImage& li : PdfImagesList(out)) {
      if (li.type != "smask")
        listed.push_back(li);
    }
    ASSERT_EQ(listed.size(), c.images.size());
    for (size_t i = 0; i < listed.size(); ++i) {
      EXPECT_EQ(listed[i].enc, c.images[i].first) << i;
      EXPECT_NEAR(listed[i].xppi, c.images[i].second, 1) << i;
      EXPECT_NEAR(listed[i].yppi, c.images[i].second, 1) << i;
    }
    const double diff = RenderDifference(in, out, c.dpi);
    EXPECT_GE(diff, 0);
    EXPECT_LE(diff, c.maxDiff);
  }
}

// Content with numbers beyond every range (content_beyond_range.h): the image pass parses the page
// without an undefined conversion (the sanitizer build aborts on one), and the copy reads as the
// page did.
TEST(ImagePassOutside, NumbersBeyondEveryRangeKeepTheTextAroundThem) {
  for (const T::BeyondRangePage& made : T::kBeyondRangePages) {
    SCOPED_TRACE(made.name);
    const std::string in = Fixture(std::string("beyond-range-") + made.name + ".pdf");
    const std::string out = Fixture(std::string("beyond-range-") + made.name + "-out.pdf");
    std::ofstream(in, std::ios::binary) << T::BeyondRangePdf(made);
    ASSERT_TRUE(Compress(in, out, InFolder(OwnFolder(), "improc.api")));
    int status = 0;
    const std::string text = RunTool("pdftotext '" + out + "' -", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(text.find(made.text), std::string::npos) << text;
  }
}

TEST(ImagePassOutside, LzwRecompressionRendersIdentically) {
  ZQSHRINK_InitEnv();
  const std::string in = Fixture("lzw_images.pdf"), out = Fixture("outside_lzw_images.pdf");
  {
    CPDF_Parser parser;
    ASSERT_EQ(parser.StartParse(Wide(in).c_str()), 0u);
    CPDF_Document* pDoc = parser.GetDocument();
    for (FX_DWORD objnum = 1; objnum <= pDoc->GetLastObjNum(); ++objnum) {
      CPDF_Object* pObj = pDoc->GetIndirectObject(objnum);
      if (pObj && pObj->IsStream())
        CPDE_ImageOptimizer::RecompressFlateImage(pDoc, pObj->AsStream());
    }
    CPDF_Creator creator(pDoc);
    ASSERT_TRUE(creator.Create(CFX_WideString::FromUTF8(out.c_str()).c_str(), FPDFCREATE_OBJECTSTREAM));
    parser.CloseParser(false);
  }
  int status = 0;
  std::string check = RunTool("qpdf --check '" + out + "'", &status);
  EXPECT_EQ(status, 0) << check;
  for (const ListedImage& li : PdfImagesList(out))
    EXPECT_EQ(li.enc, "image");
  EXPECT_EQ(RenderDifference(in, out, 72), 0.0);
}

TEST(ImagePassOutside, ProfilesAreWellFormedXml) {
  const std::string folder = Fixture("profiles");
  std::filesystem::create_directories(folder);
  std::string files;
  for (const auto& group : ImprocProfileTable::kGroups) {
    for (const auto& level : group.m_Levels) {
      for (int r = 0; r < ImprocProfileTable::kResolutionCount; ++r) {
        const std::string path = folder + "/g" + std::to_string(group.m_Group) + "l" + std::to_string(level.m_Level) +
                                 "r" + std::to_string(ImprocProfileTable::kResolutions[r]) + ".xml";
        std::ofstream f(path, std::ios::binary);
        for (const char16_t* p = level.m_Documents[r]; *p; ++p)
          f.put(static_cast<char>(*p));  // ASCII text: the declared UTF-8 as it stands
        files += " '" + path + "'";
      }
    }
  }
  int status = 0;
  std::string out = RunTool("xmllint --noout" + files, &status);
  EXPECT_EQ(status, 0) << out;
}
