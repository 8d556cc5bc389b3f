// Regenerated appearances as outside readers see them: ReportLab's AcroForm fields and small
// hand-made forms (comb cells, rotated widgets, border styles) get new values, their appearances
// are rebuilt through the page annotation list, the document is written by our writer, and then
// `qpdf --check` accepts the file, `pdftotext -bbox` finds each value inside its field, and
// `pdftoppm` shows the list box highlight and the borders where they belong. Native only: the
// reference tools run beside the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "forms_test_support.h"
#include "fpdfapi/forms/cpdf_annotlist.h"
#include "fpdfapi/fpdf_edit/cpdf_creator.h"
#include "test_paths.h"

namespace {

using forms_test::LoadedPdf;
using forms_test::LoadPage;
using forms_test::Object;

std::string Data(const std::string& name) {
  return tolmark::test::DataPath("densor_forms", name);
}

std::string RunTool(const std::string& command, int* pStatus) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    *pStatus = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0)
    out.append(buf, n);
  *pStatus = pclose(pipe);
  return out;
}

struct Word {
  int page;
  double xMin, yMin, xMax, yMax;  // pdftotext's: y down from the page's top
  std::string text;
};

double Attribute(const std::string& line, const std::string& name) {
  size_t pos = line.find(name + "=\"");
  return pos == std::string::npos ? 0 : std::atof(line.c_str() + pos + name.size() + 2);
}

std::vector<Word> Words(const std::string& pdf, std::vector<double>* pPageHeights) {
  int status;
  std::string out = RunTool("pdftotext -bbox '" + pdf + "' - 2>/dev/null", &status);
  EXPECT_EQ(status, 0);
  std::vector<Word> words;
  std::istringstream in(out);
  std::string line;
  int page = -1;
  while (std::getline(in, line)) {
    if (line.find("<page ") != std::string::npos) {
      page++;
      pPageHeights->push_back(Attribute(line, "height"));
    } else if (line.find("<word ") != std::string::npos) {
      size_t open = line.find('>');
      size_t close = line.find("</word>");
      words.push_back({page, Attribute(line, "xMin"), Attribute(line, "yMin"), Attribute(line, "xMax"),
                       Attribute(line, "yMax"), line.substr(open + 1, close - open - 1)});
    }
  }
  return words;
}

// The words whose boxes lie inside the rectangle (PDF space, with a tolerance), in reading order.
std::string WordsInside(const std::vector<Word>& words, const std::vector<double>& heights, int page,
                        const CFX_FloatRect& rect, double tolerance = 1) {
  std::string text;
  for (const Word& w : words) {
    if (w.page != page)
      continue;
    double h = heights[page];
    if (w.xMin >= rect.left - tolerance && w.xMax <= rect.right + tolerance && h - w.yMax >= rect.bottom - tolerance &&
        h - w.yMin <= rect.top + tolerance)
      text += (text.empty() ? "" : " ") + w.text;
  }
  return text;
}

// A page rendered by pdftoppm at 72 dpi: one pixel per point.
struct Raster {
  int width = 0, height = 0;
  std::string pixels;  // RGB rows, top first
  // The colour at a point of PDF space (y up).
  std::vector<int> At(double x, double y) const {
    int col = static_cast<int>(std::floor(x));
    int row = static_cast<int>(std::floor(height - y));
    if (col < 0 || row < 0 || col >= width || row >= height)
      return {-1, -1, -1};
    size_t i = (static_cast<size_t>(row) * width + col) * 3;
    return {static_cast<unsigned char>(pixels[i]), static_cast<unsigned char>(pixels[i + 1]),
            static_cast<unsigned char>(pixels[i + 2])};
  }
};

Raster Render(const std::string& pdf, int page) {
  std::string prefix = pdf + "-render";
  int status;
  RunTool("pdftoppm -r 72 -f " + std::to_string(page + 1) + " -l " + std::to_string(page + 1) + " -singlefile '" +
              pdf + "' '" + prefix + "' 2>&1",
          &status);
  EXPECT_EQ(status, 0);
  Raster raster;
  std::ifstream in(prefix + ".ppm", std::ios::binary);
  std::string magic;
  int maxval;
  in >> magic >> raster.width >> raster.height >> maxval;
  in.get();
  raster.pixels.resize(static_cast<size_t>(raster.width) * raster.height * 3);
  in.read(&raster.pixels[0], raster.pixels.size());
  EXPECT_EQ(magic, "P6");
  return raster;
}

std::string Colour(const std::vector<int>& c) {
  return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

class Rendered : public forms_test::FormTest {
 protected:
  // Rebuilds every widget of every page through the annotation list, then writes the document
  // with the form no longer asking readers to rebuild anything, and checks it with qpdf.
  std::string RegenerateAndWrite(LoadedPdf& pdf, const std::string& name) {
    CPDF_Dictionary* pForm = pdf.doc()->GetRoot()->GetDict("AcroForm");
    pForm->SetAtBoolean("NeedAppearances", TRUE);
    for (int p = 0; p < pdf.doc()->GetPageCount(); p++) {
      std::unique_ptr<CPDF_Page> page = LoadPage(pdf, p);
      CPDF_AnnotationList list(page.get());
    }
    pForm->SetAtBoolean("NeedAppearances", FALSE);
    std::string out = Data(name);
    std::remove(out.c_str());
    CPDF_Creator creator(pdf.doc());
    EXPECT_TRUE(creator.Create(CFX_WideString::FromUTF8(out.c_str()).c_str()));
    int status;
    std::string report = RunTool("qpdf --check '" + out + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << report;
    return out;
  }
};

CPDF_Dictionary* FieldNamed(const LoadedPdf& pdf, const char* name) {
  CPDF_Array* pFields = pdf.doc()->GetRoot()->GetDict("AcroForm")->GetArray("Fields");
  for (int i = 0; pFields && i < pFields->GetCount(); i++) {
    CPDF_Dictionary* pField = pFields->GetDictAt(i);
    if (pField && pField->GetString("T") == name)
      return pField;
  }
  return nullptr;
}

TEST_F(Rendered, ReportLabFields) {
  LoadedPdf pdf(tolmark::test::ReadFile(Data("form.pdf")));
  ASSERT_TRUE(pdf.doc());
  struct {
    const char* field;
    const char* value;   // null: keep
    int page;
    const char* shown;   // what pdftotext finds inside the field
  } fields[] = {
      {"name", "Regenerated Name", 0, "Regenerated Name"},
      {"multi", "alpha bravo charlie delta echo foxtrot golf hotel india juliet", 0,
       "alpha bravo charlie delta echo foxtrot golf hotel india juliet"},
      {"pw", "hunter2", 0, "*******"},
      {"auto", "Automatic Size", 0, "Automatic Size"},
      {"combo", "Cherry", 0, "Cherry"},
      {"list", nullptr, 0, "Apple Banana Cherry Damson"},
      {"page2", "Second Page", 1, "Second Page"},
  };
  for (const auto& f : fields) {
    CPDF_Dictionary* pField = FieldNamed(pdf, f.field);
    ASSERT_TRUE(pField) << f.field;
    if (f.value)
      pField->SetAtString("V", f.value);
  }
  FieldNamed(pdf, "name")->SetAtInteger("Q", 1);
  FieldNamed(pdf, "list")->SetAt("I", forms_test::ParseObject(pdf.doc(), "[1]"));
  FieldNamed(pdf, "comb")->SetAtString("V", "98765");
  std::string out = RegenerateAndWrite(pdf, "form-out.pdf");

  std::vector<double> heights;
  std::vector<Word> words = Words(out, &heights);
  for (const auto& f : fields) {
    CFX_FloatRect rect = FieldNamed(pdf, f.field)->GetRect("Rect");
    EXPECT_EQ(WordsInside(words, heights, f.page, rect), f.shown) << f.field;
  }
  // The multi-line value wraps onto several lines.
  CFX_FloatRect multi = FieldNamed(pdf, "multi")->GetRect("Rect");
  std::vector<double> lines;
  for (const Word& w : words) {
    if (w.page == 0 && WordsInside({w}, heights, 0, multi) == w.text &&
        std::find(lines.begin(), lines.end(), w.yMin) == lines.end())
      lines.push_back(w.yMin);
  }
  EXPECT_GE(lines.size(), 3u);
  // Centred: the name stands as far from the left edge as from the right.
  CFX_FloatRect name = FieldNamed(pdf, "name")->GetRect("Rect");
  double left = 1e9, right = -1e9;
  for (const Word& w : words) {
    if (w.page == 0 && (w.text == "Regenerated" || w.text == "Name")) {
      left = std::min(left, w.xMin);
      right = std::max(right, w.xMax);
    }
  }
  EXPECT_NEAR(left - name.left, name.right - right, 2);
  // The comb's digits stand one in each cell, from the first cell.
  CFX_FloatRect comb = FieldNamed(pdf, "comb")->GetRect("Rect");
  double cell = (comb.Width() - 2) / 8;
  const std::string digits = "98765";
  for (size_t i = 0; i < digits.size(); i++) {
    CFX_FloatRect rc(comb.left + 1 + cell * i, comb.bottom, comb.left + 1 + cell * (i + 1), comb.top);
    EXPECT_EQ(WordsInside(words, heights, 0, rc, 0), digits.substr(i, 1)) << i;
  }
  // The selected list item is drawn in white on the highlight colour (0, 51, 113); the others
  // on the field's light background.
  Raster page = Render(out, 0);
  CFX_FloatRect list = FieldNamed(pdf, "list")->GetRect("Rect");
  for (const Word& w : words) {
    if (w.page != 0 || (w.text != "Banana" && w.text != "Apple"))
      continue;
    std::vector<int> c = page.At(list.right - 4, heights[0] - (w.yMin + w.yMax) / 2);
    if (w.text == "Banana")
      EXPECT_TRUE(c[0] < 30 && std::abs(c[1] - 51) < 30 && std::abs(c[2] - 113) < 30) << Colour(c);
    else
      EXPECT_TRUE(c[0] > 150 && c[1] > 150 && c[2] > 200) << Colour(c);
  }
}

TEST_F(Rendered, CombRotationAndBorders) {
  // Widgets 5 to 14 on a 300 by 300 page; every border blue.
  const std::vector<std::string> widgets = {
      "/Rect [20 150 50 280] /MK << /R 90 /BC [0 0 1] >> /V (Rotated)",
      "/Rect [60 20 200 50] /MK << /R 180 /BC [0 0 1] >> /V (Upside)",
      "/Rect [240 150 270 280] /MK << /R 270 /BC [0 0 1] >> /V (Down)",
      "/Rect [60 250 220 280] /MK << /BC [0 0 1] >> /V (ABCDEF) /Ff 16777216 /MaxLen 8",
      "/Rect [60 200 120 230] /MK << /BC [0 0 1] >> /BS << /W 2 >>",
      "/Rect [130 200 190 230] /MK << /BC [0 0 1] >> /BS << /W 2 /S /U >>",
      "/Rect [60 150 120 180] /MK << /BC [0 0 1] >> /BS << /W 2 /S /D /D [3 3] >>",
      "/Rect [130 150 190 180] /MK << /BC [0 0 1] >> /BS << /W 2 /S /B >>",
      "/Rect [60 100 120 130] /MK << /BC [0 0 1] >> /BS << /W 2 /S /I >>",
      "/Rect [130 100 190 130] /MK << /BC [0 0 1] /BG [1 1 0] >> /BS << /W 0 >>",
  };
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>",
      "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
      "<< /Fields [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R 13 0 R 14 0 R] /DR << /Font << /Helv 15 0 R >> >> "
      "/DA (/Helv 12 Tf 0 g) >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R "
      "12 0 R 13 0 R 14 0 R] >>",
  };
  for (const std::string& w : widgets)
    objects.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /F 4 " + w + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  LoadedPdf pdf(tolmark::test::AssemblePdf(objects));
  ASSERT_TRUE(pdf.doc());
  std::string out = RegenerateAndWrite(pdf, "handmade-out.pdf");

  std::vector<double> heights;
  std::vector<Word> words = Words(out, &heights);
  // Rotated values stay inside their widgets.
  EXPECT_EQ(WordsInside(words, heights, 0, CFX_FloatRect(20, 150, 50, 280)), "Rotated");
  EXPECT_EQ(WordsInside(words, heights, 0, CFX_FloatRect(60, 20, 200, 50)), "Upside");
  EXPECT_EQ(WordsInside(words, heights, 0, CFX_FloatRect(240, 150, 270, 280)), "Down");
  // Comb: eight cells of 19.75 from x 61.
  for (int i = 0; i < 6; i++) {
    CFX_FloatRect rc(61 + 19.75f * i, 250, 61 + 19.75f * (i + 1), 280);
    EXPECT_EQ(WordsInside(words, heights, 0, rc, 0), std::string(1, static_cast<char>('A' + i))) << i;
  }

  Raster page = Render(out, 0);
  auto blue = [&](double x, double y) {
    std::vector<int> c = page.At(x, y);
    return c[0] < 60 && c[1] < 60 && c[2] > 200;
  };
  auto grey = [&](double x, double y, int level) {
    std::vector<int> c = page.At(x, y);
    return std::abs(c[0] - level) < 25 && std::abs(c[1] - level) < 25 && std::abs(c[2] - level) < 25;
  };
  // Solid: the whole ring; underline: only the bottom.
  EXPECT_TRUE(blue(61, 215) && blue(90, 229) && blue(90, 201)) << Colour(page.At(61, 215));
  EXPECT_TRUE(grey(65, 215, 255));
  EXPECT_TRUE(blue(160, 201)) << Colour(page.At(160, 201));
  EXPECT_TRUE(grey(131, 215, 255) && grey(160, 229, 255));
  // Dashed: blue and gaps along the top edge.
  int dashes = 0, gaps = 0;
  for (int x = 64; x < 116; x++)
    blue(x + 0.5, 179) ? dashes++ : gaps++;
  EXPECT_GT(dashes, 10);
  EXPECT_GT(gaps, 10);
  // Beveled (width doubled to 4): the blue outer ring, then white above and left, grey 0.5
  // below and right. Inset: grey 0.5 above and left, grey 0.75 below and right.
  EXPECT_TRUE(blue(131, 165) && grey(133, 165, 255) && grey(187, 165, 128)) << Colour(page.At(187, 165));
  EXPECT_TRUE(blue(61, 115) && grey(63, 115, 128) && grey(117, 115, 191)) << Colour(page.At(63, 115));
  // No border width: the background alone.
  std::vector<int> yellow = page.At(131, 115);
  EXPECT_TRUE(yellow[0] > 220 && yellow[1] > 220 && yellow[2] < 40) << Colour(yellow);
}

}  // namespace
