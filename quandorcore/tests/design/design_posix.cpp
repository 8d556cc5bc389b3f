// Page-design stamping through the core's interface, on documents made by reportlab, qpdf and
// ImageMagick (make-fixtures.sh): a table of stamps (text, colour, a PDF page, an image; every
// position unit and alignment; rotation, opacity and scale relative to the page; on top and
// behind; rotated and cropped pages) saved and drawn by pdftoppm, where each stamp's box (the
// pixels that changed) must stand where its settings put it; pdftotext shows stamp text;
// qpdf --check passes; the scan finds exactly the stamped pages; removal gives back the original
// pixels. Also page ranges with parity, header, footer and Bates texts, the preview that leaves
// the document as it was, stamps of other programs, and sources that cannot be read.
// Native only: the outside tools run beside the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../core_objects.h"
#include "../../../pages/PageDesignRange.h"
#include "design/QndContentMarks.h"
#include "design/QndDesignText.h"
#include "qndcore/QndCore.h"
#include "run_tool.h"
#include "test_paths.h"

namespace {

using core_test::Owned;

// The fixtures and every file the tests write share one data directory.
std::string Data(const std::string& name) { return tolmark::test::DataPath("quandorcore_design", name); }
std::string Quote(const std::string& s) { return "'" + s + "'"; }
// Widens byte by byte, so only ASCII paths come through as they were.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Runs a shell command and returns its output. Without a status pointer, the exit code is dropped.
std::string Tool(const std::string& command, int* status = nullptr) {
  int ignored = 0;
  return tolmark::test::RunTool(command, status ? status : &ignored, true);
}

// ---- pictures ------------------------------------------------------------------------------------------

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // Rows run top-down with three bytes per pixel. The pointer is at red, with green and blue after
  // it.
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// pdftoppm's picture of a page (1-based) at 72 dpi: one pixel per point of the page as it shows
// (its crop box, turned).
Picture Render(const std::string& path, int page) {
  // With -singlefile, pdftoppm names its output base.ppm, beside the PDF. The file is removed only
  // once its header has parsed.
  std::string base = path + "-p" + std::to_string(page);
  Tool("pdftoppm -cropbox -r 72 -f " + std::to_string(page) + " -l " + std::to_string(page) + " -singlefile " + Quote(path) +
      " " + Quote(base));
  Picture p;
  std::string bytes = tolmark::test::ReadFile(base + ".ppm");
  int maxval = 0, consumed = 0;
  // A header that does not parse gives a picture with no pixels. Callers assert on that.
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &p.width, &p.height, &maxval, &consumed) != 3) return p;
  // %n stops right after maxval, and +1 skips the single whitespace byte that ends a binary PPM
  // header.
  size_t start = static_cast<size_t>(consumed) + 1;
  size_t size = static_cast<size_t>(p.width) * p.height * 3;
  // A file shorter than its header says leaves rgb empty, so MaxDifference answers 999.
  if (bytes.size() >= start + size) p.rgb.assign(bytes.begin() + start, bytes.begin() + start + size);
  std::remove((base + ".ppm").c_str());
  return p;
}

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;  // pixels, right and bottom exclusive
  // Stays true until a pixel differs. right and bottom are one past the last changed pixel, so a
  // single pixel at (5, 7) gives 5, 7, 6, 8.
  bool empty = true;
};

// The pixels that differ by more than a little between two pictures of one size.
Box Changed(const Picture& a, const Picture& b) {
  Box box;
  // Pictures of different sizes give an empty box, which fails the "stamp shows" assertion.
  if (a.width != b.width || a.height != b.height) return box;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const uint8_t *p = a.At(x, y), *q = b.At(x, y);
      // A summed difference of up to 24 over the three channels counts as unchanged, which absorbs
      // smoothing at edges. White turning red (0 + 255 + 255) is far above it.
      if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) <= 24) continue;
      if (box.empty) {
        box = Box{x, y, x + 1, y + 1, false};
      } else {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
    }
  }
  return box;
}

int MaxDifference(const Picture& a, const Picture& b) {
  // 999 is above any channel difference, which is at most 255. So a size mismatch or an empty
  // render fails every comparison with 0.
  if (a.width != b.width || a.height != b.height || a.rgb.empty()) return 999;
  int worst = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) worst = std::max(worst, std::abs(a.rgb[i] - b.rgb[i]));
  return worst;
}

void ExpectQpdfCheck(const std::string& path) {
  int status = 0;
  std::string report = Tool("qpdf --check " + Quote(path), &status);
  EXPECT_EQ(status, 0) << path << "\n" << report;
}

std::string PageText(const std::string& path, int page) {
  // -raw keeps the order of the content stream, and '-' sends the text to standard output.
  return Tool("pdftotext -q -raw -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + Quote(path) + " -");
}

// Text without its blanks and line breaks: pdftotext gives turned text letter by letter.
std::string Squeezed(std::string s) {
  // '\f' is removed too, since pdftotext ends each page with a form feed.
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\n' || c == '\f'; }), s.end());
  return s;
}

// ---- documents -----------------------------------------------------------------------------------------

class Design : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(PDF_LoadSDK(), 0); }
  // Designs are released first, then every opened document, then the SDK: the reverse of the order
  // they were made in.
  void TearDown() override {
    designs_.clear();
    for (IQndCore_Document* doc : docs_) DERIR_ReleaseDocument(doc);
    PDF_UnLoadSDK();
  }
  IQndCore_Document* Open(const std::string& name) {
    // The document goes into docs_ even when Load fails, so TearDown still releases it.
    IQndCore_Document* doc = DERIR_NewDocument();
    docs_.push_back(doc);
    EXPECT_EQ(doc->Load(Wide(Data(name)).c_str(), 0), QNDCORE_LOAD_OK) << name;
    return doc;
  }
  IQndCore_PageDesign* DesignOf(IQndCore_Document* doc) {
    // The design's reference is held in designs_ until TearDown. GetPageDesign hands out the same
    // object on each call, as DesignSettings checks.
    designs_.emplace_back(doc->GetPageDesign());
    return designs_.back().get();
  }
  static std::string Save(IQndCore_Document* doc, const std::string& name) {
    std::string path = Data("out-" + name + ".pdf");
    // The old output is removed first, so a failed SaveAs cannot leave an earlier file to be
    // rendered and checked. The creator is released when it leaves scope.
    std::remove(path.c_str());
    Owned<IQndCore_Creator> creator(DERIR_NewCreator());
    EXPECT_EQ(creator->Attach(doc, 0), 1);
    EXPECT_EQ(creator->SaveAs(Wide(path).c_str(), nullptr, nullptr), 1);
    return path;
  }
  // What the document view's apply command does for one page.
  static int Stamp(IQndCore_Document* doc, IQndCore_PageDesign* design, int index, int kind, bool replace = false) {
    // A missing page answers 0. With replace, the kind's current stamp comes off first, so
    // repeated stamping leaves one stamp and not a pile.
    Owned<IQndCore_Page> page(doc->GetPage(index));
    if (!page) return 0;
    if (!page->IsParsed()) page->Parse();
    if (replace) design->RemoveFromPage(page.get(), kind);
    int done = design->ApplyToPage(page.get(), index, kind);
    // Content is regenerated even when ApplyToPage did nothing, so the saved page always reflects
    // the page object.
    page->GenerateContent();
    return done;
  }
  static int Unstamp(IQndCore_Document* doc, IQndCore_PageDesign* design, int index, int kind) {
    Owned<IQndCore_Page> page(doc->GetPage(index));
    // Content is regenerated only when something came off. A second removal answers 0.
    int done = page ? design->RemoveFromPage(page.get(), kind) : 0;
    if (done) page->GenerateContent();
    return done;
  }
  // The whole stored range of the kind, walked as the document view walks it.
  static std::vector<int> StampRange(IQndCore_Document* doc, IQndCore_PageDesign* design, int kind) {
    int first = -1, last = -1, odd = 0, even = 0;
    // first and last are zero-based indices, with -1 for the whole document. PageDesignRunSteps
    // turns them and the parity flags into from, to and step for this page count. For example,
    // 1..5 with odd only visits 2 and 4.
    design->GetPageRange(kind, &first, &last, &odd, &even);
    PageDesignSteps steps = PageDesignRunSteps(first, last, odd, even, doc->GetPageCount());
    std::vector<int> visited;
    for (int i = steps.from; i <= steps.to; i += steps.step) {
      visited.push_back(i);
      Stamp(doc, design, i, kind);
    }
    return visited;
  }
  static std::vector<int> Scan(IQndCore_PageDesign* design, int kind, int count, int anyProgram = 1) {
    std::vector<int> found;
    for (int i = 0; i < count; ++i) {
      // Kind 0 is background, 1 watermark and 2 header and footer; any other kind is Bates.
      // anyProgram 1 also counts stamps that other programs wrote.
      int has = kind == 0   ? design->PageHasBackground(i, anyProgram)
                : kind == 1 ? design->PageHasWatermark(i, anyProgram)
                : kind == 2 ? design->PageHasHeaderFooter(i, anyProgram)
                            : design->PageHasBates(i, anyProgram);
      if (has) found.push_back(i);
    }
    return found;
  }

  // Raw documents, released in TearDown after the designs that belong to them.
  std::vector<IQndCore_Document*> docs_;
  std::vector<Owned<IQndCore_PageDesign>> designs_;
};

// ---- the table of stamps -------------------------------------------------------------------------------

// Units as the interface numbers them.
enum { kInches = 0, kPercent = 1, kCm = 2, kMm = 3, kPicas = 4, kPoints = 5 };
// Used for both axes: left or top, centre, right or bottom.
enum { kLeftTop = 0, kCentre = 1, kRightBottom = 2 };
// Points per centimetre, about 28.35.
const float kCmPt = 72 / 2.54f;

struct StampCase {
  const char* name;
  int page;  // 1-based page of pages.pdf
  // Puts a source, appearance and position on the fresh document's design, always for kind 1.
  std::function<void(IQndCore_Document*, IQndCore_PageDesign*)> setup;
  float left, top, right, bottom;  // where the changed pixels must be: the page as it shows, from its top left
  // Pixels allowed either way for each edge. 0 switches to the centred check instead.
  float tolerance;
  const char* text;  // shown by pdftotext on the page, or null
};

void PdfSource(IQndCore_PageDesign* d, int kind = 1) {
  // The last argument is the source page's index, and 0 takes the first page.
  d->SetSource(kind, QNDCORE_DESIGN_PDF, nullptr, Wide(Data("source.pdf")).c_str(), nullptr, 0);
}
void ImageSource(IQndCore_PageDesign* d, const char* file = "logo.png") {
  // Image sources always go to kind 1, the watermark.
  d->SetSource(1, QNDCORE_DESIGN_IMAGE, nullptr, Wide(Data(file)).c_str(), nullptr, 0);
}

const std::vector<StampCase>& Cases() {
  // Built once, on first use.
  static const std::vector<StampCase> cases = {
      {"pdf page, centred, absolute scale, on top", 1,
       [](IQndCore_Document*, IQndCore_PageDesign* d) {
         PdfSource(d);
         // At scale 1, the source keeps its own size: 200 x 100 points centred at (306, 396) gives
         // 206..406 by 346..446.
         d->SetAppearance(1, 1, 0, 1);
         d->SetPosition(1, 1, kPoints, kCentre, 0, kCentre, 0);
       },
       206, 346, 406, 446, 1.5f, "SOURCE"},
      {"pdf page behind the page's black square", 1,
       [](IQndCore_Document*, IQndCore_PageDesign* d) {
         PdfSource(d);
         d->SetAppearance(1, 1.5f, 0, 1);
         // Scale 1.5 makes the source 300 x 150 points: 306 ± 150 across and 396 ± 75 down. onTop
         // 0 puts it behind the page's content.
         d->SetPosition(1, 0, kPoints, kCentre, 0, kCentre, 0);
       },
       156, 321, 456, 471, 1.5f, nullptr},
      {"image, inches from left and top", 2,
       [](IQndCore_Document*, IQndCore_PageDesign* d) {
         ImageSource(d);
         d->SetAppearance(1, 1, 0, 1);
         // Even with kInches, the values are in points. 72 is one inch, so the 120 x 60 image
         // starts at (72, 72).
         d->SetPosition(1, 1, kInches, kLeftTop, 72, kLeftTop, 72);
       },
       72, 72, 192, 132, 1.5f, nullptr},
      {"image, percent from right and bottom", 6,
       [](IQndCore_Document*, IQndCore_PageDesign* d) {
         ImageSource(d);
         d->SetAppearance(1, 1, 0, 1);
         // With kPercent, 0.1 is a tenth of the page: 61.2 points of the 612 width and 79.2 of the
         // 792 height. So the image ends at 550.8 and 712.8.
         d->SetPosition(1, 1, kPercent, kRightBottom, 0.1f, kRightBottom, 0.1f);
       },
       430.8f, 652.8f, 550.8f, 712.8f, 1.5f, nullptr},
      {"pdf page, half the page, on a page turned a quarter", 3,
       [](IQndCore_Document*, IQndCore_PageDesign* d) {
         PdfSource(d);
         // A negative scale is relative to the shown page. -0.5 makes the 200 x 100 source 306
         // wide and 153 high, centred: 153..459 and 319.5..472.5.
         d->SetAppearance(1, -0.5f, 0, 1);
         d->SetPosition(1, 1, kPoints, kCentre, 0, kCentre, 0);
       },
       // The page's media box is 792 x 612, shown upright as 612 x 792.
       153, 319.5f, 459, 472.5f, 1.5f, "SOURCE"},
      {"image at half size, centimetres from left and top of a cropped page", 4,
       [](IQndCore_Document*, IQndCore_PageDesign* d) {
         ImageSource(d);
         // Half size makes the image 60 x 30, placed 2 cm and 3 cm from the crop box's top left.
         d->SetAppearance(1, 0.5f, 0, 1);
         d->SetPosition(1, 1, kCm, kLeftTop, 2 * kCmPt, kLeftTop, 3 * kCmPt);
       },
       2 * kCmPt, 3 * kCmPt, 2 * kCmPt + 60, 3 * kCmPt + 30, 1.5f, nullptr},
      {"image, millimetres from right and bottom of a cropped page", 4,
       [](IQndCore_Document*, IQndCore_PageDesign* d) {
         ImageSource(d);
         d->SetAppearance(1, 0.5f, 0, 1);
         // The cropped page shows as 400 x 500. The image's right edge is 1.5 cm from the right
         // and its bottom 2.5 cm from the bottom.
         d->SetPosition(1, 1, kMm, kRightBottom, 1.5f * kCmPt, kRightBottom, 2.5f * kCmPt);
       },
       400 - 1.5f * kCmPt - 60, 500 - 2.5f * kCmPt - 30, 400 - 1.5f * kCmPt, 500 - 2.5f * kCmPt, 1.5f, nullptr},
      {"image, picas from the centre", 4,
       [](IQndCore_Document*, IQndCore_PageDesign* d) {
         ImageSource(d);
         d->SetAppearance(1, 0.5f, 0, 1);
         // From the centre, a positive horizontal value moves right and a negative vertical one
         // moves down. The centre (200, 250) becomes (272, 274), with the 60 x 30 image around it.
         d->SetPosition(1, 1, kPicas, kCentre, 72, kCentre, -24);
       },
       242, 259, 302, 289, 1.5f, nullptr},
      {"pdf page turned 45 degrees on a page turned half", 5,
       [](IQndCore_Document*, IQndCore_PageDesign* d) {
         PdfSource(d);
         // Half scale gives 100 x 50 points. Turned 45 degrees, its box is (100 + 50) × 0.7071 =
         // 106.07 on each side, around the centre (200, 150) of the 400 x 300 shown page.
         d->SetAppearance(1, 0.5f, 45, 1);
         d->SetPosition(1, 1, kPoints, kCentre, 0, kCentre, 0);
       },
       146.97f, 96.97f, 253.03f, 203.03f, 2.5f, "SOURCE"},
      {"second page of the source at half opacity", 6,
       [](IQndCore_Document*, IQndCore_PageDesign* d) {
         // Page index 1 of the source is 100 x 100 points, so the box runs from (100, 100) to
         // (200, 200).
         d->SetSource(1, QNDCORE_DESIGN_PDF, nullptr, Wide(Data("source.pdf")).c_str(), nullptr, 1);
         d->SetAppearance(1, 1, 0, 0.5f);
         d->SetPosition(1, 1, kPoints, kLeftTop, 100, kLeftTop, 100);
       },
       100, 100, 200, 200, 1.5f, nullptr},
      {"text in a standard font", 6,
       [](IQndCore_Document* doc, IQndCore_PageDesign* d) {
         d->SetSource(1, QNDCORE_DESIGN_TEXT, L"DRAFT", nullptr, nullptr, -1);
         d->SetFont(1, doc->LoadStandardFont("Helvetica", 1), L"Helvetica", 72, 0, 0);
         // The low byte is red, as the yellow 0x00FFFF in SpecialCasesOfTheTable also shows.
         d->SetColor(1, 0xFF0000);  // blue
         d->SetAppearance(1, 1, 0, 1);
         // The line is (718 + 207) × 72 / 1000 = 66.6 points high, and half of that is 33.3. The
         // cap height 718 × 72 / 1000 = 51.7 then reaches the baseline. DRAFT is 240 points wide,
         // 306 ± 120.
         d->SetPosition(1, 1, kPoints, kCentre, 0, kCentre, 0);
       },
       // The letters' ink: the line (ascent 718, descent 207) centred, from D's left side bearing
       // to T's right one, from the cap height to the baseline (the drawn face's metrics differ a
       // little from the standard ones).
       306 - 120 + 5.5f, 396 - 33.3f, 306 + 120 - 1, 396 - 33.3f + 51.7f, 4, "DRAFT"},
      {"text in an installed font, embedded, turned -30 degrees at a third of the page", 2,
       [](IQndCore_Document* doc, IQndCore_PageDesign* d) {
         // The font is found by face name and weight, with every other LOGFONTW field zero.
         LOGFONTW font = {};
         font.lfWeight = 400;
         std::wcscpy(font.lfFaceName, L"DejaVu Sans");
         d->SetSource(1, QNDCORE_DESIGN_TEXT, L"Ωμέγα Привет", nullptr, nullptr, -1);
         d->SetFont(1, doc->LoadFont(&font, 0, 0), L"DejaVu Sans", 40, 0, 0);
         d->SetColor(1, 0x0000C0);
         // -0.333 makes the text a third of the page wide, turned by -30 degrees.
         d->SetAppearance(1, -0.333f, -30, 1);
         d->SetPosition(1, 1, kPoints, kCentre, 0, kCentre, 0);
       },
       // Only the centre is known exactly: the box is checked to be centred and inside the page.
       -1, -1, -1, -1, 0, "Ωμέγα Привет"},
  };
  return cases;
}

}  // namespace

// Each case opens its own copy of pages.pdf with its own design, so no stamp carries over to the
// next case.
TEST_F(Design, StampsStandWhereTheirSettingsPutThemAndComeOffAgain) {
  std::string original = Data("pages.pdf");
  for (size_t n = 0; n < Cases().size(); ++n) {
    const StampCase& c = Cases()[n];
    SCOPED_TRACE(c.name);
    IQndCore_Document* doc = Open("pages.pdf");
    IQndCore_PageDesign* design = DesignOf(doc);
    c.setup(doc, design);
    int index = c.page - 1;
    ASSERT_EQ(Stamp(doc, design, index, 1), 1);
    std::string path = Save(doc, "stamp-" + std::to_string(n));
    ExpectQpdfCheck(path);
    // before is drawn from the untouched file, so removal is compared against the original and not
    // against a saved copy.
    Picture before = Render(original, c.page), after = Render(path, c.page);
    ASSERT_FALSE(before.rgb.empty());
    Box box = Changed(before, after);
    ASSERT_FALSE(box.empty) << "the stamp shows";
    if (c.tolerance > 0) {
      EXPECT_NEAR(box.left, c.left, c.tolerance);
      EXPECT_NEAR(box.top, c.top, c.tolerance);
      EXPECT_NEAR(box.right, c.right, c.tolerance);
      EXPECT_NEAR(box.bottom, c.bottom, c.tolerance);
    } else {
      // The box's centre must lie within 3 pixels of the page's centre, and its width must be over
      // a fifth of the page.
      EXPECT_NEAR((box.left + box.right) / 2.0, before.width / 2.0, 3);
      EXPECT_NEAR((box.top + box.bottom) / 2.0, before.height / 2.0, 3);
      EXPECT_GT(box.right - box.left, before.width / 5);
    }
    if (c.text) {
      EXPECT_NE(Squeezed(PageText(path, c.page)).find(Squeezed(c.text)), std::string::npos) << PageText(path, c.page);
    }
    // Only the stamped page carries the stamp, and the other pages are as they were.
    EXPECT_EQ(Scan(design, 1, doc->GetPageCount()), std::vector<int>{index});
    // Pages 1 and 6 serve as the untouched neighbours, and the stamped one is skipped.
    for (int p : {1, 6}) {
      if (p == c.page) continue;
      EXPECT_EQ(MaxDifference(Render(original, p), Render(path, p)), 0) << "page " << p;
    }

    // Off again: the page shows as before.
    ASSERT_EQ(Unstamp(doc, design, index, 1), 1);
    EXPECT_EQ(Unstamp(doc, design, index, 1), 0) << "nothing left to take off";
    // With the stamp gone, the scan finds no page at all, not just not the stamped one.
    EXPECT_TRUE(Scan(design, 1, doc->GetPageCount()).empty());
    std::string removed = Save(doc, "unstamp-" + std::to_string(n));
    ExpectQpdfCheck(removed);
    // Pixel for pixel the same as the original, with text identical too: removal leaves nothing
    // behind.
    EXPECT_EQ(MaxDifference(before, Render(removed, c.page)), 0);
    EXPECT_EQ(PageText(removed, c.page), PageText(original, c.page));
  }
}

TEST_F(Design, SpecialCasesOfTheTable) {
  IQndCore_Document* doc = Open("pages.pdf");
  IQndCore_PageDesign* design = DesignOf(doc);
  // Behind the page, the black square hides the stamp; on top it shows.
  for (int onTop : {0, 1}) {
    // Settings are set again for each layer, and replace removes the previous layer's stamp, so
    // only one stands on page 1.
    PdfSource(design);
    design->SetAppearance(1, 1, 0, 1);
    design->SetPosition(1, onTop, kPoints, kCentre, 0, kCentre, 0);
    ASSERT_EQ(Stamp(doc, design, 0, 1, true), 1);
    Picture p = Render(Save(doc, "layer"), 1);
    // The red source is on top, so red is high and green low. Behind, the black square hides it
    // and all three channels stay near 0.
    const uint8_t* middle = p.At(230, 360);  // inside the square and the stamp, off the white letters
    if (onTop) {
      EXPECT_GT(middle[0], 200);
      EXPECT_LT(middle[1], 40);
    } else {
      EXPECT_LT(middle[0] + middle[1] + middle[2], 30);
    }
  }
  // Half opacity: the red source over white shows pink.
  design->SetSource(1, QNDCORE_DESIGN_PDF, nullptr, Wide(Data("source.pdf")).c_str(), nullptr, 0);
  design->SetAppearance(1, 1, 0, 0.5f);
  design->SetPosition(1, 1, kPoints, kLeftTop, 50, kLeftTop, 50);
  // Page index 5 gets its own stamp; page 1's stays, as the scan at the end shows with {0, 5}.
  ASSERT_EQ(Stamp(doc, design, 5, 1), 1);
  Picture pink = Render(Save(doc, "opacity"), 6);
  const uint8_t* px = pink.At(55, 55);
  // Half of red over white: red stays at 255, while green and blue drop from 255 to about 128.
  EXPECT_NEAR(px[0], 255, 4);
  EXPECT_NEAR(px[1], 128, 6);
  EXPECT_NEAR(px[2], 128, 6);
  // The transparent half of an image leaves the page as it was.
  ImageSource(design, "half.png");
  design->SetAppearance(1, 1, 0, 1);
  design->SetPosition(1, 1, kPoints, kLeftTop, 300, kLeftTop, 300);
  // A second watermark on page 6, placed at 300, clear of the pink one at 50..150.
  ASSERT_EQ(Stamp(doc, design, 5, 1), 1);
  Picture half = Render(Save(doc, "alpha"), 6);
  EXPECT_LT(half.At(330, 330)[0], 40) << "green half";
  EXPECT_GT(half.At(330, 330)[1], 200);
  // (400, 330) is in the image's right half, where the page's white shows through exactly.
  EXPECT_EQ(half.At(400, 330)[0], 255) << "transparent half";
  // A colour background tints the page behind its text.
  design->SetSource(0, QNDCORE_DESIGN_COLOR, nullptr, nullptr, nullptr, -1);
  // Kind 0 takes a plain colour, with no file or text.
  design->SetColor(0, 0x00FFFF);  // yellow
  ASSERT_EQ(Stamp(doc, design, 1, 0), 1);
  std::string path = Save(doc, "background");
  ExpectQpdfCheck(path);
  Picture tinted = Render(path, 2);
  // The corner is off the page's text, so it shows the background alone: red 255 and blue 0.
  EXPECT_EQ(tinted.At(5, 5)[0], 255);
  EXPECT_EQ(tinted.At(5, 5)[2], 0) << "yellow in the corner";
  // The tint lies behind the text, so the page's own words still come out.
  EXPECT_NE(PageText(path, 2).find("Page 2"), std::string::npos);
  // Backgrounds and watermarks are scanned apart: background only on index 1, watermarks on 0 and
  // 5 from the steps above.
  EXPECT_EQ(Scan(design, 0, doc->GetPageCount()), std::vector<int>{1});
  EXPECT_EQ(Scan(design, 1, doc->GetPageCount()), std::vector<int>({0, 5}));
}

TEST_F(Design, EmbeddedStampTextIsASubsetWithAUnicodeMap) {
  IQndCore_Document* doc = Open("pages.pdf");
  IQndCore_PageDesign* design = DesignOf(doc);
  // The last case of the table is the embedded DejaVu Sans text, turned -30 degrees.
  Cases().back().setup(doc, design);
  ASSERT_EQ(Stamp(doc, design, 0, 1), 1);
  std::string path = Save(doc, "embedded");
  std::string fonts = Tool("pdffonts " + Quote(path));
  // name, type "CID TrueType", encoding "Identity-H", emb yes, sub yes, uni yes
  EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("CID TrueType"), std::string::npos) << fonts;
  // pdffonts' emb, sub and uni columns, side by side.
  EXPECT_NE(fonts.find("yes yes yes"), std::string::npos) << fonts;
  // Only the glyphs used: far below the 700 kB of the whole face.
  EXPECT_LT(tolmark::test::ReadFile(path).size(), 60000u);
  EXPECT_NE(Squeezed(PageText(path, 1)).find(Squeezed("Ωμέγα Привет")), std::string::npos);
}

TEST_F(Design, PageRangesWithParityStampExactlyTheirPages) {
  // odd and even choose by 1-based page number, so odd only over indices 1..5 keeps 2 and 4, which
  // are pages 3 and 5. A last of 40 is cut to the six pages.
  struct Case {
    int first, last, odd, even;
    std::vector<int> pages;
  } cases[] = {
      {-1, -1, 1, 1, {0, 1, 2, 3, 4, 5}},
      {1, 4, 1, 1, {1, 2, 3, 4}},
      {1, 5, 1, 0, {2, 4}},
      {1, 5, 0, 1, {1, 3, 5}},
      {-1, -1, 0, 1, {1, 3, 5}},
      {2, 2, 1, 0, {2}},
      {0, 40, 1, 1, {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last) + " odd " + std::to_string(c.odd) +
                 " even " + std::to_string(c.even));
    IQndCore_Document* doc = Open("pages.pdf");
    IQndCore_PageDesign* design = DesignOf(doc);
    // No position or appearance is set, so the text stamps with the design's defaults.
    design->SetSource(1, QNDCORE_DESIGN_TEXT, L"RANGE", nullptr, nullptr, -1);
    design->SetPageRange(1, c.first, c.last, c.odd, c.even);
    EXPECT_EQ(StampRange(doc, design, 1), c.pages);
    EXPECT_EQ(Scan(design, 1, doc->GetPageCount()), c.pages);
    // The scan of a saved and reloaded copy says the same.
    IQndCore_Document* copy = DERIR_NewDocument();
    docs_.push_back(copy);
    // The copy gets a new design of its own, so the scan reads only what the saved file carries.
    ASSERT_EQ(copy->Load(Wide(Save(doc, "range")).c_str(), 0), QNDCORE_LOAD_OK);
    EXPECT_EQ(Scan(DesignOf(copy), 1, copy->GetPageCount()), c.pages);
  }
}

TEST_F(Design, HeaderFooterAndBatesTextsShowTheirNumbersAndDates) {
  IQndCore_Document* doc = Open("pages.pdf");
  IQndCore_PageDesign* design = DesignOf(doc);
  // A fixed date makes the date placeholders' output known.
  design->SetDate(2024, 3, 5);
  // Three texts per kind, one for each slot of the header. Only the middle one is filled here.
  design->SetHeaderTexts(2, L"", L"<<Page 1 of n>> ", L"");
  design->SetFooterTexts(2, L"<<yyyy-mm-dd>> ", L"", L"<<m/d/yy>> <<unknown>>");
  design->SetPageRange(2, -1, -1, 1, 1);
  StampRange(doc, design, 2);
  // Bates numbers from 12 on the even pages, in the token's format.
  design->SetFooterTexts(3, L"", L"", L"<<Bates Number#6#12#AB#CD>>");
  // odd 0 and even 1 limit the Bates numbers to pages 2, 4 and 6.
  design->SetPageRange(3, -1, -1, 0, 1);
  StampRange(doc, design, 3);
  std::string path = Save(doc, "texts");
  ExpectQpdfCheck(path);
  for (int p = 1; p <= 6; ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    std::string text = PageText(path, p);
    EXPECT_NE(text.find("Page " + std::to_string(p) + " of 6"), std::string::npos) << text;
    EXPECT_NE(text.find("2024-03-05"), std::string::npos);
    EXPECT_NE(text.find("3/5/24 <<unknown>>"), std::string::npos) << "unknown placeholders stay as typed";
    // (p - 2) / 2 counts the stamped pages before this one: page 2 gets 12, page 4 gets 13 and
    // page 6 gets 14. For odd pages the string must be absent, and the fixed "AB0000" fits
    // two-digit numbers only.
    std::string bates = "AB0000" + std::to_string(12 + (p - 2) / 2) + "CD";
    EXPECT_EQ(text.find(bates) != std::string::npos, p % 2 == 0) << bates << "\n" << text;
  }
  EXPECT_EQ(Scan(design, 2, 6), std::vector<int>({0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(Scan(design, 3, 6), std::vector<int>({1, 3, 5}));
  // Headers come off without the Bates numbers, and the other way round.
  EXPECT_EQ(Unstamp(doc, design, 1, 2), 1);
  EXPECT_EQ(Scan(design, 3, 6), std::vector<int>({1, 3, 5}));
  std::string text = PageText(Save(doc, "texts-removed"), 2);
  EXPECT_EQ(text.find("Page 2 of 6"), std::string::npos);
  EXPECT_NE(text.find("AB000012CD"), std::string::npos);
}

TEST_F(Design, ThePreviewLeavesTheDocumentAsItWas) {
  IQndCore_Document* doc = Open("pages.pdf");
  IQndCore_PageDesign* design = DesignOf(doc);
  design->SetSource(1, QNDCORE_DESIGN_TEXT, L"PREVIEW", nullptr, nullptr, -1);
  // With the dialog open, stamps count as a preview.
  design->SetDialogOpen(1);
  Owned<IQndCore_Page> page(doc->GetPage(0));
  // The preview's rebuilds: remove (even where nothing is), apply, again and again.
  for (int i = 0; i < 3; ++i) {
    // The first pass removes where there is nothing yet. Each later pass replaces the one before,
    // so a single preview stamp stands.
    design->RemoveFromPage(page.get(), 1);
    ASSERT_EQ(design->ApplyToPage(page.get(), 0, 1), 1);
  }
  // During the preview the scan sees the stamp. Once the dialog closes it does not, and the saved
  // page matches the original pixel for pixel.
  EXPECT_EQ(Scan(design, 1, 6), std::vector<int>{0});
  design->SetDialogOpen(0);
  EXPECT_TRUE(Scan(design, 1, 6).empty());
  std::string path = Save(doc, "preview");
  EXPECT_EQ(MaxDifference(Render(Data("pages.pdf"), 1), Render(path, 1)), 0);
  // Settings stay for the command that stamps afterwards.
  EXPECT_EQ(Stamp(doc, design, 0, 1), 1);
  EXPECT_NE(PageText(Save(doc, "after-preview"), 1).find("PREVIEW"), std::string::npos);
}

TEST_F(Design, StampsOfOtherProgramsAreFoundAndTakenOffAlone) {
  IQndCore_Document* doc = Open("foreign.pdf");
  IQndCore_PageDesign* design = DesignOf(doc);
  // anyProgram 1 also counts this core's own stamps. With 0 the foreign watermark is not reported.
  EXPECT_EQ(design->PageHasWatermark(0, 1), 1);
  EXPECT_EQ(design->PageHasWatermark(0, 0), 0) << "not written by this core";
  EXPECT_EQ(design->PageHasHeaderFooter(0, 1), 1) << "through the resources' properties";
  EXPECT_EQ(design->PageHasBackground(0, 1), 0);
  EXPECT_EQ(design->PageHasBates(0, 1), 0);
  Picture original = Render(Data("foreign.pdf"), 1);
  // Kind 1 comes off alone, and the header and footer stay for the next step.
  ASSERT_EQ(Unstamp(doc, design, 0, 1), 1);
  std::string path = Save(doc, "foreign-wm");
  ExpectQpdfCheck(path);
  Picture noWatermark = Render(path, 1);
  Box changed = Changed(original, noWatermark);
  // Pixel rows count from the top, so 792 - 150 is the row of PDF y 150 on the 792-point page.
  EXPECT_EQ(changed.left, 100);
  EXPECT_EQ(changed.top, 792 - 150);
  EXPECT_EQ(changed.right, 150);
  EXPECT_NE(PageText(path, 1).find("Hello"), std::string::npos);
  ASSERT_EQ(Unstamp(doc, design, 0, 2), 1);
  path = Save(doc, "foreign-hf");
  ExpectQpdfCheck(path);
  Box header = Changed(noWatermark, Render(path, 1));
  // Only the header's area changes after the watermark image: the top is 32 rows down, for PDF y
  // 760.
  EXPECT_EQ(header.top, 792 - 760);
  EXPECT_EQ(header.right, 300);
  // The page's own content is untouched, the named property gone with the artifact.
  std::string objects = Tool("qpdf --qdf --object-streams=disable " + Quote(path) + " -");
  EXPECT_NE(objects.find("(Hello) Tj"), std::string::npos);
  EXPECT_EQ(objects.find("/MC0"), std::string::npos);
}

TEST_F(Design, SourcesThatCannotBeReadStampNothing) {
  struct Case {
    const char* file;
    const char* password;
    int type;
    // The expected result of Stamp and the expected number of pages the scan finds, 0 or 1.
    int stamped;
  } cases[] = {
      {"damaged.pdf", nullptr, QNDCORE_DESIGN_PDF, 0},
      {"empty.pdf", nullptr, QNDCORE_DESIGN_PDF, 0},
      {"source-locked.pdf", nullptr, QNDCORE_DESIGN_PDF, 0},
      {"source-locked.pdf", "wrong", QNDCORE_DESIGN_PDF, 0},
      {"source-locked.pdf", "open", QNDCORE_DESIGN_PDF, 1},
      {"missing.pdf", nullptr, QNDCORE_DESIGN_PDF, 0},
      {"damaged.pdf", nullptr, QNDCORE_DESIGN_IMAGE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + (c.password ? c.password : "-"));
    IQndCore_Document* doc = Open("pages.pdf");
    IQndCore_PageDesign* design = DesignOf(doc);
    // Each case opens a fresh document and design, so a stamp from an earlier case is never
    // counted.
    design->SetSource(1, c.type, nullptr, Wide(Data(c.file)).c_str(), c.password, 0);
    EXPECT_EQ(Stamp(doc, design, 0, 1), c.stamped);
    EXPECT_EQ(Scan(design, 1, 6).size(), static_cast<size_t>(c.stamped));
  }
  // Settings that say nothing stamp nothing either.
  IQndCore_Document* doc = Open("pages.pdf");
  IQndCore_PageDesign* design = DesignOf(doc);
  design->SetSource(1, QNDCORE_DESIGN_TEXT, L"", nullptr, nullptr, -1);
  // An empty text stamps nothing.
  EXPECT_EQ(Stamp(doc, design, 0, 1), 0);
  design->SetSource(0, QNDCORE_DESIGN_COLOR, nullptr, nullptr, nullptr, -1);
  // Colour -1 is the empty colour, the same value GetColor answers for a kind out of range.
  design->SetColor(0, -1);
  EXPECT_EQ(Stamp(doc, design, 0, 0), 0);
  // No header or footer text was ever set, so kind 2 stamps nothing.
  EXPECT_EQ(Stamp(doc, design, 0, 2), 0);
}

TEST(DesignSettings, AbsurdValuesAreClampedAndKindsChecked) {
  ASSERT_NE(PDF_LoadSDK(), 0);
  IQndCore_Document* doc = DERIR_NewDocument();
  ASSERT_EQ(doc->CreateNew(612, 792, 1), 1);
  Owned<IQndCore_PageDesign> d(doc->GetPageDesign());
  // A scale that is not a number keeps the earlier -0.5. A rotation of 1e9 comes back within ±360,
  // and opacity 7 is held at 1.
  d->SetAppearance(1, NAN, 1e9f, 7);
  float scale = 0, rotation = 0, opacity = 0;
  d->GetAppearance(1, &scale, &rotation, &opacity);
  EXPECT_FLOAT_EQ(scale, -0.5f) << "a scale that is no number keeps the one before";
  EXPECT_GT(rotation, -360.0f);
  EXPECT_LT(rotation, 360.0f);
  EXPECT_FLOAT_EQ(opacity, 1);
  // The scale is held at -100 at the lowest, and the opacity at 0.
  d->SetAppearance(1, -500, 0, -1);
  d->GetAppearance(1, &scale, &rotation, &opacity);
  EXPECT_FLOAT_EQ(scale, -100);
  EXPECT_FLOAT_EQ(opacity, 0);
  // Each value is brought into range: onTop 5 becomes 1, unit 99 becomes 5, alignments -3 and 7
  // become 0 and 2, INFINITY becomes 0 and -1e30 becomes -1e6.
  d->SetPosition(1, 5, 99, -3, INFINITY, 7, -1e30f);
  int onTop = 0, unit = 0, h = 0, v = 0;
  float hv = 1, vv = 1;
  d->GetPosition(1, &onTop, &unit, &h, &hv, &v, &vv);
  EXPECT_EQ(onTop, 1);
  EXPECT_EQ(unit, 5);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(v, 2);
  EXPECT_FLOAT_EQ(hv, 0);
  EXPECT_FLOAT_EQ(vv, -1e6f);
  // Kinds out of range change nothing and answer empty values.
  d->SetColor(9, 0x123456);
  EXPECT_EQ(d->GetColor(9), -1);
  EXPECT_EQ(d->GetFileName(-1), nullptr);
  // The same object for every request; it outlives its document.
  Owned<IQndCore_PageDesign> again(doc->GetPageDesign());
  EXPECT_EQ(again.get(), d.get());
  DERIR_ReleaseDocument(doc);
  EXPECT_EQ(d->GetDocument(), nullptr);
  EXPECT_EQ(d->PageHasWatermark(0, 1), 0);
  PDF_UnLoadSDK();
}

TEST(DesignText, PlaceholdersExpandPerPage) {
  using qndcore::design::ExpandPlaceholders;
  using qndcore::design::FormatDate;
  // Bates values count from batesStart plus ordinal: 5 + 2 gives 7, so the default token gives
  // X0007 in four digits. #6#12 gives 14, and #4#1 gives 3.
  qndcore::design::PageFacts f;
  f.number = 3;
  f.total = 12;
  f.ordinal = 2;
  f.year = 2007;
  f.month = 4;
  f.day = 9;
  f.batesDigits = 4;
  f.batesStart = 5;
  f.batesPrefix = L"X";
  // A start too big to add to gives nothing, a non-numeric field is left as typed, and in <<<<1>>
  // only the innermost token is expanded.
  struct Case {
    const wchar_t* text;
    const wchar_t* expanded;
  } cases[] = {
      {L"<<1>>", L"3"},
      {L"<<1 of n>>", L"3 of 12"},
      {L"<<1/n>>", L"3/12"},
      {L"<<Page 1>>", L"Page 3"},
      {L"<<Page 1 of n>> ", L"Page 3 of 12 "},
      {L"<<m/d>>", L"4/9"},
      {L"<<mm/dd/yyyy>>", L"04/09/2007"},
      {L"<<dd.mm.yy>>", L"09.04.07"},
      {L"<<yyyy-mm-dd>>", L"2007-04-09"},
      {L"<<Bates Number>>", L"X0007"},
      {L"<<Bates Number#6#12#AB#CD>>", L"AB000014CD"},
      {L"<<Bates Number#4#1#A>>", L"A0003"},
      {L"<<Bates Number#4#1>>", L"0003"},
      {L"<<Bates Number#4#9223372036854775807>>", L""},
      {L"<<Bates Number#x#1>>", L"<<Bates Number#x#1>>"},
      {L"a <<nothing>> b <<1>", L"a <<nothing>> b <<1>"},
      {L"<<<<1>>", L"<<3"},
  };
  // On failure the text's length is printed, since wide text does not print plainly.
  for (const Case& c : cases) EXPECT_EQ(ExpandPlaceholders(c.text, f), c.expanded) << std::wstring(c.text).size();
  // The pattern sets the order and the widths: d and m without padding, yyyy in four digits.
  EXPECT_EQ(FormatDate(L"d/m/yyyy", 1999, 12, 31), L"31/12/1999");
}

TEST(DesignMarks, ContentLexerFindsMarksAndNesting) {
  using namespace qndcore::design;
  // A BDC or EMC inside a string or inside inline image data is not a mark. The third line nests a
  // /Span inside an artifact. The last BDC is never closed. "q ... Q Q" pops one level more than
  // it pushes.
  std::string content =
      "q (a (nested) \\) string BDC EMC) Tj Q Q\n"
      "BI /W 2 /H 1 /BPC 8 /CS /G ID \x01" "EMC" " EI\n"
      "/Artifact <</Type /Pagination /Subtype /Watermark /X [1 2 <</Y 3>>]>> BDC /Span <<>> BDC EMC /Fm1 Do EMC\n"
      "/Artifact <</Subtype /Footer /QndDesign /Bates>> BDC /GS1 gs EMC /Fm2 Do /Artifact /P0 BDC\n";
  // The callback resolves the named property P0 and tags it Background. Only the open, unclosed
  // sequence uses it, so it adds no mark.
  ContentFacts facts = ScanContent(content.data(), content.size(), [](const std::string& name, MarkProperties* p) {
    p->subtype = "Background";
    return name == "P0";
  });
  ASSERT_EQ(facts.marks.size(), 2u) << "a sequence left open at the end does not count";
  EXPECT_EQ(facts.marks[0].kind, kWatermark);
  // The watermark has no /QndDesign key, so it is another program's. The footer's /QndDesign makes
  // the Bates mark ours.
  EXPECT_FALSE(facts.marks[0].ours);
  // begin is at /Artifact, and end is one past the closing EMC of the same level, after the inner
  // /Span pair.
  EXPECT_EQ(content.substr(facts.marks[0].begin, 9), "/Artifact");
  EXPECT_EQ(content.substr(facts.marks[0].end - 3, 3), "EMC");
  EXPECT_EQ(facts.marks[1].kind, kBates);
  EXPECT_TRUE(facts.marks[1].ours);
  // One q and two Q leave the depth at -1, both at its lowest and at the end.
  EXPECT_EQ(facts.minDepth, -1);
  EXPECT_EQ(facts.endDepth, -1);
  // Fm1 and GS1 are used inside a mark, and Fm2 after the mark has ended.
  EXPECT_TRUE(facts.usedInside["XObject"].count("Fm1"));
  EXPECT_TRUE(facts.usedInside["ExtGState"].count("GS1"));
  EXPECT_TRUE(facts.usedOutside["XObject"].count("Fm2"));
  // A string left open at the end of one stream does not swallow the next stream's marks.
  std::string streams = "(open string\n/Artifact <</Subtype /Watermark>> BDC EMC\n";
  // The last argument lists where each stream starts. "(open string\n" is 13 bytes, so the second
  // stream starts at 13 and the open string ends at that boundary.
  ContentFacts split = ScanContent(streams.data(), streams.size(), nullptr, {13, streams.size()});
  ASSERT_EQ(split.marks.size(), 1u);
  EXPECT_EQ(split.marks[0].begin, 13u);
  EXPECT_TRUE(ScanContent(streams.data(), streams.size(), nullptr).marks.empty()) << "one stream: all in the string";
}

TEST_F(Design, APageDrawsItsNewContentAfterStampingAndRemoval) {
  IQndCore_Document* doc = Open("pages.pdf");
  IQndCore_PageDesign* design = DesignOf(doc);
  PdfSource(design);
  design->SetAppearance(1, 1, 0, 1);
  design->SetPosition(1, 1, kPoints, kLeftTop, 0, kLeftTop, 0);
  Owned<IQndCore_Page> page(doc->GetPage(5));
  // The red corner of the stamp at the page's top left, drawn by the core's renderer.
  auto corner = [&]() {
    // The identity matrix is replaced by the page's display matrix for a 61 x 79 bitmap, about a
    // tenth of the 612 x 792 page.
    Owned<IQndCore_Matrix> matrix(DERIR_NewMatrix(1, 0, 0, 1, 0, 0));
    page->GetDisplayMatrix(matrix.get(), 0, 0, 61, 79, 0);
    Owned<IQndCore_Bitmap> bitmap(DERIR_NewDIBitmap(2, 61, 79));
    bitmap->Clear(0xFFFFFFFF);
    Owned<IQndCore_RenderContext> context(DERIR_NewRenderContext());
    context->AppendPage(page.get(), matrix.get());
    QndCore_RenderOptions options{0, 0xFFFFFF, 0, 1};
    context->Render(bitmap.get(), matrix.get(), &options);
    // Rows are padded to four bytes, and 61 × 4 = 244 is already a multiple. Row 2 plus 2 × 4
    // bytes gives pixel (2, 2). The bytes are B, G, R, A, so they are read backwards into R, G, B.
    const uint8_t* px = bitmap->GetBuffer() + 2 * ((61 * 4 + 3) / 4 * 4) + 2 * 4;  // pixel (2, 2): BGRA
    return std::vector<int>{px[2], px[1], px[0]};
  };
  ASSERT_EQ(page->Parse(), 1);
  // Before stamping, the corner is the page's white.
  EXPECT_EQ(corner(), std::vector<int>({255, 255, 255}));
  // Stamp at (0, 0) with the 200 x 100 source, drawn about a tenth as big: about 20 x 10 pixels,
  // which covers (2, 2).
  ASSERT_EQ(design->ApplyToPage(page.get(), 5, 1), 1);
  EXPECT_EQ(page->IsParsed(), 0) << "the old content is not drawn any more";
  std::vector<int> red = corner();
  EXPECT_GT(red[0], 200);
  EXPECT_LT(red[1], 60);
  ASSERT_EQ(design->RemoveFromPage(page.get(), 1), 1);
  // After removal the renderer draws the page's own content again, without reparsing by hand.
  EXPECT_EQ(corner(), std::vector<int>({255, 255, 255}));
}
