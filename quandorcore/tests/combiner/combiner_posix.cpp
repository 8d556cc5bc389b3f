// The combiner on files made by Ghostscript, qpdf and ImageMagick (make-fixtures.sh): every
// result is written through the creator and checked by qpdf; its pages are read back by
// testing/pdf_pages.py (qpdf and pdftotext), its bookmarks by qpdf --json, and image pages are
// drawn by pdftoppm and compared with the picture ImageMagick made, or JPEG pages with img2pdf's
// page of the same file. Native only: the outside tools run beside the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "qndcore/QndCore.h"
#include "run_tool.h"
#include "test_paths.h"

namespace {

std::string Data(const std::string& name) { return tolmark::test::DataPath("quandorcore_combiner", name); }
std::string Quote(const std::string& s) { return "'" + s + "'"; }
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::string Shell(const std::string& command, int* status = nullptr) {
  int ignored;
  return tolmark::test::RunTool(command, status ? status : &ignored, true);
}

std::vector<std::string> PageLines(const std::string& path) {
  std::istringstream in(Shell("python3 " + Quote(tolmark::test::SourcePath("testing/pdf_pages.py")) + " " + Quote(path)));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// RGB pixels of a binary PPM, rows top-down.
struct Picture {
  int width = 0, height = 0;
  std::string rgb;
  const unsigned char* At(int x, int y) const {
    return reinterpret_cast<const unsigned char*>(rgb.data()) + (static_cast<size_t>(y) * width + x) * 3;
  }
};

bool ReadPpm(const std::string& data, Picture* out) {
  std::istringstream in(data);
  std::string magic;
  int max = 0;
  in >> magic >> out->width >> out->height >> max;
  in.get();
  size_t bytes = static_cast<size_t>(out->width) * out->height * 3;
  if (magic != "P6" || max != 255 || data.size() < bytes) return false;
  out->rgb = data.substr(data.size() - bytes);
  return true;
}

// The largest difference of one channel between the picture and pdftoppm's drawing of it at four
// times its size, taken at the centre of each picture pixel's 4 x 4 square: pdftoppm places and
// smooths a picture's edges by a fraction of a pixel, which the centres stay clear of, while a
// wrong colour, swapped channels or a shifted picture still show.
int WorstChannel(const Picture& drawn, const Picture& picture) {
  if (drawn.width != picture.width * 4 || drawn.height != picture.height * 4) return 255;
  int worst = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      for (int k = 0; k < 3; ++k)
        worst = std::max(worst, std::abs(drawn.At(4 * x + 2, 4 * y + 2)[k] - picture.At(x, y)[k]));
  return worst;
}

class Combine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(PDF_LoadSDK(), 0);
    combiner_ = DERIR_NewPDFCombinner();
    ASSERT_NE(combiner_, nullptr);
  }
  void TearDown() override {
    if (combiner_) combiner_->Release();
    PDF_UnLoadSDK();
  }
  int Add(const std::string& file, const wchar_t* name = nullptr, const char* password = nullptr) {
    return combiner_->AddFile(Wide(file.empty() || file[0] == '/' ? file : Data(file)).c_str(), name, password);
  }
  // Writes the combined document; the path written, checked by qpdf.
  std::string Save(IQndCore_Document* doc, const std::string& name) {
    std::string path = Data("out-" + name);
    std::remove(path.c_str());
    IQndCore_Creator* creator = DERIR_NewCreator();
    EXPECT_EQ(creator->Attach(doc, 12), 1);
    EXPECT_EQ(creator->SaveAs(Wide(path).c_str(), nullptr, nullptr), 1);
    creator->Release();
    int status;
    std::string report = Shell("qpdf --check " + Quote(path), &status);
    EXPECT_EQ(status, 0) << report;
    return path;
  }
  // The PDF that the picture alone makes, written by Save; empty when no page came of it.
  std::string OnePicturePdf(const std::string& file) {
    IQndCore_Combiner* one = DERIR_NewPDFCombinner();
    std::string out;
    if (one->AddFile(Wide(Data(file)).c_str(), L"", nullptr) == 1 && one->Combine(0) == 1)
      out = Save(one->GetDocument(), file + ".pdf");
    one->Release();
    return out;
  }
  Picture Pdftoppm(const std::string& pdf, int page, int width, int height) {
    Picture p;
    std::string ppm = Shell("pdftoppm -q -f " + std::to_string(page) + " -l " + std::to_string(page) +
                          " -singlefile -scale-to-x " + std::to_string(width) + " -scale-to-y " +
                          std::to_string(height) + " " + Quote(pdf) + " 2>/dev/null");
    EXPECT_TRUE(ReadPpm(ppm, &p)) << pdf << " page " << page;
    return p;
  }
  Picture Reference(const std::string& image) {
    Picture p;
    EXPECT_TRUE(ReadPpm(Shell("convert " + Quote(Data(image)) + " -background white -flatten -depth 8 ppm:- 2>/dev/null"), &p));
    return p;
  }

  IQndCore_Combiner* combiner_ = nullptr;
};

}  // namespace

TEST_F(Combine, TwoPdfsAndAPictureInOrderWithABookmarkPerFile) {
  ASSERT_EQ(Add("first.pdf", L"first"), 1);
  ASSERT_EQ(Add("picture.png", L"picture \x00e9t\x00e9"), 1);
  ASSERT_EQ(Add("second.pdf", L"second"), 1);
  ASSERT_EQ(combiner_->Combine(1), 1);
  IQndCore_Document* doc = combiner_->TakeDocument();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(combiner_->TakeDocument(), nullptr);  // handed over once
  EXPECT_EQ(doc->GetPageCount(), 4);
  std::string out = Save(doc, "three.pdf");
  DERIR_ReleaseDocument(doc);

  // The picture's page: 120 x 80 pixels at 96 dpi is 90 x 60 points.
  EXPECT_EQ(PageLines(out), (std::vector<std::string>{"First 1 | 0 | 0 0 612 792 | -", "First 2 | 0 | 0 0 612 792 | -",
                                                      " | 0 | 0 0 90 60 | -", "Second 1 | 0 | 0 0 420 595 | -"}));
  EXPECT_LE(WorstChannel(Pdftoppm(out, 3, 480, 320), Reference("picture.png")), 8);

  // One bookmark per file, in order, each leading to the file's first page.
  std::string outline = Shell("qpdf --json=2 --json-key=outlines " + Quote(out));
  size_t a = outline.find("\"first\""), b = outline.find("picture \xc3\xa9t\xc3\xa9"), c = outline.find("\"second\"");
  ASSERT_NE(a, std::string::npos) << outline;
  ASSERT_NE(b, std::string::npos) << outline;
  ASSERT_NE(c, std::string::npos) << outline;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  for (int page : {0, 2, 3})
    EXPECT_NE(outline.find("\"destpageposfrom1\": " + std::to_string(page + 1)), std::string::npos) << outline;
}

TEST_F(Combine, EachImageFormatBecomesOnePageShowingThePicture) {
  const char* formats[] = {"picture.png", "picture.jpg", "picture.bmp", "picture.gif", "picture.tiff"};
  for (const char* file : formats) {
    SCOPED_TRACE(file);
    IQndCore_Combiner* one = DERIR_NewPDFCombinner();
    ASSERT_EQ(one->AddFile(Wide(Data(file)).c_str(), L"", nullptr), 1);
    ASSERT_EQ(one->Combine(0), 1);
    IQndCore_Document* doc = one->GetDocument();  // stays the combiner's
    ASSERT_NE(doc, nullptr);
    std::string out = Save(doc, std::string(file) + ".pdf");
    one->Release();
    EXPECT_EQ(PageLines(out), std::vector<std::string>{" | 0 | 0 0 90 60 | -"});
    // JPEG is lossy: its edges may differ by more than the others.
    int tolerance = std::string(file).find(".jpg") != std::string::npos ? 48 : 8;
    EXPECT_LE(WorstChannel(Pdftoppm(out, 1, 480, 320), Reference(file)), tolerance);
    EXPECT_EQ(Shell("qpdf --json=2 --json-key=outlines " + Quote(out)).find("\"title\""), std::string::npos);
  }
}

// A document made from pictures, taken over as the editor takes it, closes while pages are still
// held (the view's, a print session's): their pictures stay until the pages go, and then are
// freed into the document's caches, not after them.
TEST_F(Combine, PagesOfPicturesOutliveTheirClosedDocument) {
  ASSERT_EQ(Add("photo.jpg"), 1);
  ASSERT_EQ(Add("picture.png"), 1);
  ASSERT_EQ(combiner_->Combine(0), 1);
  IQndCore_Document* doc = combiner_->TakeDocument();
  ASSERT_NE(doc, nullptr);
  std::vector<IQndCore_Page*> pages;
  for (int i = 0; i < doc->GetPageCount(); ++i) {
    pages.push_back(doc->GetPage(i));
    ASSERT_TRUE(pages.back()->Parse());
    EXPECT_EQ(pages.back()->GetObjectCount(), 1) << "page " << i << ": the picture";
  }
  ASSERT_EQ(pages.size(), 2u);
  doc->Close(0);
  DERIR_ReleaseDocument(doc);
  for (IQndCore_Page* page : pages) {
    EXPECT_EQ(page->GetObjectCount(), 1);
    page->Release();
  }
}

TEST_F(Combine, ResolutionSetsThePageSizeOfLaterImages) {
  ASSERT_EQ(Add("picture.png"), 1);
  combiner_->SetImageResolution(72, 144);
  ASSERT_EQ(Add("picture.gif"), 1);
  combiner_->SetImageResolution(0, -5);  // ignored
  ASSERT_EQ(Add("picture.bmp"), 1);
  ASSERT_EQ(combiner_->Combine(1), 1);
  std::string out = Save(combiner_->GetDocument(), "resolution.pdf");
  EXPECT_EQ(PageLines(out),
            (std::vector<std::string>{" | 0 | 0 0 90 60 | -", " | 0 | 0 0 120 40 | -", " | 0 | 0 0 120 40 | -"}));
  // Without names there are no bookmarks, even when asked for.
  EXPECT_EQ(Shell("qpdf --json=2 --json-key=outlines " + Quote(out)).find("\"title\""), std::string::npos);
}

TEST_F(Combine, TransparentPixelsShowThePaper) {
  ASSERT_EQ(Add("clear.png"), 1);
  ASSERT_EQ(combiner_->Combine(0), 1);
  std::string out = Save(combiner_->GetDocument(), "clear.pdf");
  EXPECT_LE(WorstChannel(Pdftoppm(out, 1, 240, 160), Reference("clear.png")), 8);
}

TEST_F(Combine, FilesThatCannotBeReadAreLeftOutAndTheOthersKept) {
  struct Case {
    const char* file;
    const char* password;
    int added;
  };
  const Case cases[] = {
      {"first.pdf", nullptr, 1},
      {"broken.pdf", nullptr, 0},
      {"notes.txt", nullptr, 0},
      {"photo-cut.jpg", nullptr, 0},
      {"missing.pdf", nullptr, 0},
      {"second-locked.pdf", nullptr, 0},
      {"second-locked.pdf", "wrong", 0},
      {"second-locked.pdf", "user", 1},
      {"picture.png", nullptr, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Add(c.file, L"x", c.password), c.added) << c.file;
  EXPECT_EQ(combiner_->AddFile(L"", nullptr, nullptr), 0);
  EXPECT_EQ(combiner_->AddFile(nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(combiner_->Combine(1), 1);
  IQndCore_Document* doc = combiner_->TakeDocument();
  ASSERT_NE(doc, nullptr);
  std::string out = Save(doc, "partial.pdf");
  DERIR_ReleaseDocument(doc);
  // The encrypted file's page comes in readable: the result has no security of its own.
  EXPECT_EQ(PageLines(out), (std::vector<std::string>{"First 1 | 0 | 0 0 612 792 | -", "First 2 | 0 | 0 0 612 792 | -",
                                                      "Second 1 | 0 | 0 0 420 595 | -", " | 0 | 0 0 90 60 | -"}));
  EXPECT_EQ(Shell("qpdf --show-encryption " + Quote(out)).find("R = "), std::string::npos);
}

TEST_F(Combine, NothingAddedGivesNoDocument) {
  EXPECT_EQ(Add("broken.pdf"), 0);
  EXPECT_EQ(combiner_->Combine(1), 0);
  EXPECT_EQ(combiner_->GetDocument(), nullptr);
  EXPECT_EQ(combiner_->TakeDocument(), nullptr);
  // A result is had only after Combine, and a file added later needs Combine again.
  ASSERT_EQ(Add("first.pdf"), 1);
  EXPECT_EQ(combiner_->GetDocument(), nullptr);
  ASSERT_EQ(combiner_->Combine(0), 1);
  EXPECT_NE(combiner_->GetDocument(), nullptr);
}

// The first image XObject of a file as qpdf reads it: its dictionary and its data as stored.
struct StoredImage {
  std::string dict;
  std::string data;
};

StoredImage FirstImage(const std::string& pdf) {
  std::string find =
      "import json, sys\n"
      "for key, value in json.load(sys.stdin)[\"qpdf\"][1].items():\n"
      "    if value.get(\"stream\", {}).get(\"dict\", {}).get(\"/Subtype\") == \"/Image\":\n"
      "        print(key.split(\":\")[1].split()[0]); break\n";
  std::string id = Shell("qpdf --json=2 --json-stream-data=none " + Quote(pdf) + " | python3 -c " + Quote(find));
  while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
  StoredImage image;
  if (id.empty()) return image;
  int status;
  image.dict = tolmark::test::RunTool("qpdf --show-object=" + id + " " + Quote(pdf), &status);
  image.data = tolmark::test::RunTool("qpdf --show-object=" + id + " --raw-stream-data " + Quote(pdf), &status);
  return image;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A JPEG that readers draw as it stands goes in as its own data, as img2pdf puts it (a 400 x 300
// photo of about 20 KB came out at over 300 KB when it was decoded and stored anew).
TEST_F(Combine, AJpegKeepsItsOwnDataUnlessItMustBeDecoded) {
  struct Case {
    const char* file;
    bool ownData;
    const char* colourSpace;
    bool decodeArray;  // inverted CMYK, turned back
  };
  const Case cases[] = {
      {"photo.jpg", true, "/DeviceRGB", false},
      {"photo-progressive.jpg", true, "/DeviceRGB", false},
      {"photo-gray.jpg", true, "/DeviceGray", false},
      {"photo-cmyk.jpg", true, "/DeviceCMYK", true},
      {"photo-upright.jpg", true, "/DeviceRGB", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string out = OnePicturePdf(c.file);
    ASSERT_FALSE(out.empty()) << "no page from the picture";
    // 400 x 300 pixels at 96 dpi.
    EXPECT_EQ(PageLines(out), std::vector<std::string>{" | 0 | 0 0 300 225 | -"});
    StoredImage image = FirstImage(out);
    std::string jpeg = FileBytes(Data(c.file));
    ASSERT_GT(jpeg.size(), 10000u);
    EXPECT_NE(image.dict.find("/ColorSpace " + std::string(c.colourSpace)), std::string::npos) << image.dict;
    EXPECT_EQ(image.dict.find("/Decode ") != std::string::npos, c.decodeArray) << image.dict;
    if (!c.ownData) {
      EXPECT_EQ(image.dict.find("/DCTDecode"), std::string::npos) << image.dict;
      EXPECT_LE(WorstChannel(Pdftoppm(out, 1, 1600, 1200), Reference(c.file)), 48);
      continue;
    }
    EXPECT_NE(image.dict.find("/Filter /DCTDecode"), std::string::npos) << image.dict;
    EXPECT_TRUE(image.data == jpeg) << "stored " << image.data.size() << " bytes, the file has " << jpeg.size();
    size_t written = FileBytes(out).size();
    EXPECT_LE(written, jpeg.size() + 2048) << "the file grew from " << jpeg.size() << " to " << written << " bytes";
    // Drawn as img2pdf's page of the same file is.
    std::string reference = Data(std::string(c.file).substr(0, std::string(c.file).size() - 4) + "-img2pdf.pdf");
    Picture ours = Pdftoppm(out, 1, 400, 300), theirs = Pdftoppm(reference, 1, 400, 300);
    ASSERT_EQ(ours.rgb.size(), theirs.rgb.size());
    int worst = 0;
    for (size_t i = 0; i < ours.rgb.size(); ++i)
      worst = std::max(worst, std::abs(static_cast<int>(static_cast<unsigned char>(ours.rgb[i])) -
                                       static_cast<unsigned char>(theirs.rgb[i])));
    EXPECT_LE(worst, 2);
  }
}

// A phone photo's EXIF orientation turns or mirrors it on the page as image viewers show it
// (ImageMagick's -auto-orient, made beside it as <name>-upright.ppm), and the photo keeps its own
// data all the same; one that must be decoded (arithmetic coding) is turned alike. Quarter turns
// (5 to 8) give an upright page: drawn at 4 x 96 dpi, the page is four times the upright photo.
TEST_F(Combine, AnExifOrientationShowsThePhotoAsViewersDoAndKeepsItsData) {
  struct Case {
    const char* name;
    bool ownData;
  };
  const Case cases[] = {
      {"photo-upright", true}, {"photo-o2", true}, {"photo-o3", true}, {"photo-o4", true},
      {"photo-o5", true},      {"photo-o6", true}, {"photo-o7", true}, {"photo-o8", true},
      {"photo-arithmetic-o6", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = std::string(c.name) + ".jpg";
    std::string out = OnePicturePdf(file);
    ASSERT_FALSE(out.empty()) << "no page from the picture";
    Picture upright, drawn;
    ASSERT_TRUE(ReadPpm(FileBytes(Data(std::string(c.name) + "-upright.ppm")), &upright));
    ASSERT_TRUE(ReadPpm(Shell("pdftoppm -q -r 384 -singlefile " + Quote(out) + " 2>/dev/null"), &drawn));
    EXPECT_EQ(drawn.width, upright.width * 4);
    EXPECT_EQ(drawn.height, upright.height * 4);
    EXPECT_LE(WorstChannel(drawn, upright), 16);
    std::string jpeg = FileBytes(Data(file)), pdf = FileBytes(out);
    ASSERT_GT(jpeg.size(), 10000u);
    EXPECT_EQ(pdf.find(jpeg) != std::string::npos, c.ownData) << "the JPEG's data as it is in the PDF";
    if (c.ownData) {
      EXPECT_LE(pdf.size(), jpeg.size() + 2048) << "a " << jpeg.size() << " byte photo";
    }
  }
}
