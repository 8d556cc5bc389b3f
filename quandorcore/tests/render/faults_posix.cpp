// Faults found on unusual real-world files, one small document each (make-faults.py): images with
// odd decode arrays, colour spaces or masks (one mask far larger than its picture), JPEG 2000
// tiling, masks and opacity channels, fonts, blend modes, shadings, patterns,
// encryption, damage and page trees, nested Type 3 fonts, and content read as other readers read
// it (graphics state dictionaries, forms' resources, clips, content streams, numbers beyond every
// range). Each document is opened through the core's document interface, as the editor opens it,
// and every page is drawn and compared with the outside reader that draws it right (pdftoppm, or
// mutool where pdftoppm itself fails on the file); the number of pages must be the one other
// readers find.
#include <cstdlib>
#include <fstream>

#include "content_beyond_range.h"
#include "cpu_time.h"
#include "render_support.h"
#include "run_tool.h"

namespace render_test {
namespace {

enum class Peer { kPdftoppm, kMutool };

struct Fault {
  const char* file;
  Peer peer;
  int pages;
  const char* what;
  double dpi = 72;
};

const Fault kFaults[] = {
    {"indexed_decode.pdf", Peer::kPdftoppm, 1, "an Indexed image with /Decode [255 0] (1 bit: solid black)"},
    {"smask_decode.pdf", Peer::kPdftoppm, 1, "soft masks with /Decode [1 0] (inverted charts)"},
    {"icc_smask.pdf", Peer::kPdftoppm, 1, "an ICC-based image with a soft mask"},
    // pdftoppm draws the SMaskInData image as noise.
    {"jpx_smask.pdf", Peer::kMutool, 1, "JPEG 2000 images with a soft mask, one inside the code stream"},
    {"jpx_alpha_smask.pdf", Peer::kPdftoppm, 1,
     "JPEG 2000 photos (ICC-based and DeviceRGB) with an opacity channel and a soft mask of their own"},
    // pdftoppm draws these as noise.
    {"jpx_alpha_indata.pdf", Peer::kMutool, 1, "SMaskInData in DeviceRGB, ICC-based RGB and DeviceGray"},
    {"lab_images.pdf", Peer::kPdftoppm, 1, "an Indexed image over Lab with /Decode [255 0], and a Lab image"},
    {"big_mask.pdf", Peer::kPdftoppm, 1, "a 2 x 2 picture under a soft mask of 34,862 x 4,332 samples"},
    {"jpx_tiles.pdf", Peer::kPdftoppm, 1, "JPEG 2000 photos tiled at odd origins, drawn small and at size"},
    // pdftoppm draws these as stripes or not at all.
    {"jpx_dims.pdf", Peer::kMutool, 1, "JPEG 2000 photos whose dictionary names another size"},
    {"blend_group.pdf", Peer::kPdftoppm, 1, "Difference and Exclusion inside a non-isolated group"},
    {"blend_page.pdf", Peer::kPdftoppm, 1, "Difference on the page and in an isolated group, over nothing"},
    {"axial_stitched.pdf", Peer::kPdftoppm, 1, "an axial shading stitched from 1500 functions"},
    {"tiling_sparse.pdf", Peer::kPdftoppm, 1, "a tiling pattern whose step is far larger than its cell"},
    {"cjk_rksj.pdf", Peer::kPdftoppm, 1, "a non-embedded Japanese font on 90ms-RKSJ-H"},
    {"type3_invisible.pdf", Peer::kPdftoppm, 1, "invisible Type 3 text"},
    {"cid_cff_matrix.pdf", Peer::kPdftoppm, 1, "an embedded CID-keyed CFF font scaled by its font dicts"},
    {"cid_truetype_subst.pdf", Peer::kPdftoppm, 1, "a non-embedded TrueType CIDFont on Identity-H, CIDToGIDMap Identity"},
    // pdftoppm stands a different family in; mutool's stand-in is the core's own face.
    {"subst_bold.pdf", Peer::kMutool, 1, "non-embedded bold TrueType names"},
    {"truetype_symbolic.pdf", Peer::kPdftoppm, 1, "symbolic TrueType subsets with a Unicode charmap"},
    // pdftoppm places nested Type 3 glyphs to whole pixels at each level: compared finer.
    {"type3_nested.pdf", Peer::kPdftoppm, 1, "Type 3 fonts drawing with others, three deep", 150},
    // pdftoppm does not read a "StrF" other than "StmF"; mutool and qpdf do.
    {"open_strf_identity.pdf", Peer::kMutool, 1, "strings in the clear, streams encrypted"},
    {"open_owner_padded.pdf", Peer::kPdftoppm, 1, "an owner entry padded to 48 bytes"},
    {"open_no_header.pdf", Peer::kPdftoppm, 2, "a file without its header"},
    {"open_preamble.pdf", Peer::kPdftoppm, 2, "a file behind a preamble of several kilobytes"},
    {"open_page_with_kids.pdf", Peer::kPdftoppm, 2, "a page carrying an empty Kids array"},
    {"gs_font.pdf", Peer::kPdftoppm, 1, "the font set by a graphics state dictionary"},
    {"gs_values.pdf", Peer::kPdftoppm, 1, "graphics state entries of the wrong type; blend-mode lists"},
    {"form_outer_resources.pdf", Peer::kPdftoppm, 1, "forms drawing resources of the content around them"},
    {"form_pending_clip.pdf", Peer::kPdftoppm, 1, "a form ending in W, whose clip takes the next path painted"},
    {"split_streams.pdf", Peer::kPdftoppm, 1, "strings and comments running on into the next content stream"},
};

// mutool's picture of page index at the resolution; its size may differ from ours by a pixel.
bool Mutool(const std::string& pdf, int index, double dpi, Picture* out) {
  std::string file = ::testing::TempDir() + "mutool-" + std::to_string(getpid()) + ".ppm";
  char cmd[2048];
  std::snprintf(cmd, sizeof cmd, "mutool draw -q -r %g -o '%s' '%s' %d 2>/dev/null", dpi, file.c_str(), pdf.c_str(),
                index + 1);
  bool ok = std::system(cmd) == 0 && ReadPpm(file, out);
  std::remove(file.c_str());
  return ok;
}

// The part of a picture both sizes share, top left.
Picture Crop(const Picture& p, int w, int h) {
  Picture out;
  out.width = w;
  out.height = h;
  out.rgb.resize(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) out.At(x, y)[k] = p.At(x, y)[k];
  return out;
}

struct DocumentReleaser {
  void operator()(IQndCore_Document* doc) const { DERIR_ReleaseDocument(doc); }
};

class Faults : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(PDF_LoadSDK(), 0); }
  void TearDown() override { PDF_UnLoadSDK(); }
};

// One document: opened, counted and each page compared (a failure ends this document only).
void CheckDocument(const std::string& path, const Fault& fault) {
  std::unique_ptr<IQndCore_Document, DocumentReleaser> doc(DERIR_NewDocument());
  std::wstring wide(path.begin(), path.end());
  ASSERT_EQ(doc->Load(wide.c_str(), 0), QNDCORE_LOAD_OK);
  ASSERT_EQ(doc->GetPageCount(), fault.pages);
  for (int i = 0; i < fault.pages; ++i) {
    Owned<IQndCore_Page> page(doc->GetPage(i));
    ASSERT_TRUE(page);
    auto* core = static_cast<qndcore::Page*>(page.get());
    const double dpi = fault.dpi;
    int w = 0, h = 0;
    PixelSize(core, dpi, &w, &h);
    Picture ours = Render(core, w, h), ref;
    if (fault.peer == Peer::kPdftoppm) {
      ASSERT_TRUE(Pdftoppm(path, i, w, h, false, &ref));
    } else {
      ASSERT_TRUE(Mutool(path, i, dpi, &ref));
      ASSERT_LE(std::abs(ref.width - w) + std::abs(ref.height - h), 2);
      int cw = std::min(w, ref.width), ch = std::min(h, ref.height);
      ours = Crop(ours, cw, ch);
      ref = Crop(ref, cw, ch);
    }
    Difference d = Compare(ours, ref, BlockFor(dpi));
    EXPECT_TRUE(WithinBounds(d)) << "page " << i + 1 << ": worst block " << d.worst << " at " << d.worstX << ","
                                 << d.worstY << ", " << d.over << " of " << d.blocks << " blocks over 32";
  }
  doc->Close(0);
}

// The page drawn by the core and by pdftoppm at the resolution, at the same size.
void DrawnBoth(qndcore::Page* page, const std::string& path, double dpi, Picture* ours, Picture* ref) {
  int w = 0, h = 0;
  PixelSize(page, dpi, &w, &h);
  *ours = Render(page, w, h);
  ASSERT_TRUE(Pdftoppm(path, 0, w, h, false, ref));
}

void CheckFault(const Fault& fault) { CheckDocument(tolmark::test::DataPath("quandorcore_render", fault.file), fault); }

TEST_F(Faults, EachDocumentOpensAndLooksAsTheOutsideReaderDrawsIt) {
  for (const Fault& fault : kFaults) {
    SCOPED_TRACE(std::string(fault.file) + ": " + fault.what);
    CheckFault(fault);
  }
}

// Content with numbers beyond every range (content_beyond_range.h): the page opens and draws as
// the outside reader named draws it, and its text page reads what other readers read; the
// sanitizer build finds no undefined conversion on the way.
TEST_F(Faults, NumbersBeyondEveryRangeAreReadAsOtherReadersReadThem) {
  for (const tolmark::test::BeyondRangePage& made : tolmark::test::kBeyondRangePages) {
    SCOPED_TRACE(made.name);
    const std::string path = tolmark::test::OutputPath("quandorcore_render", std::string(made.name) + ".pdf");
    std::ofstream(path, std::ios::binary) << tolmark::test::BeyondRangePdf(made);
    CheckDocument(path, {made.name, std::string(made.drawnLike) == "mutool" ? Peer::kMutool : Peer::kPdftoppm, 1,
                         made.content});
    Document doc(path);
    ASSERT_TRUE(doc.Ok());
    Owned<qndcore::Page> page = doc.Page(0);
    Owned<IQndCore_TextPage> text(page->GetTextPage());
    ASSERT_TRUE(text);
    ASSERT_NE(text->Load(), 0);
    const wchar_t* chars = text->GetText(0, text->CountChars());
    const std::string expected = made.text;
    EXPECT_NE(std::wstring(chars ? chars : L"").find(std::wstring(expected.begin(), expected.end())), std::wstring::npos);
  }
}

// Chevrons stroked 10 points wide with mitered joins, under miter limits from the default to far
// beyond what any join needs: cairo reckons how far a stroke reaches from the limit, in fixed
// point, and with a limit of 1e9 or 1e25 that reckoning wrapped and the stroke was lost. Each
// draws as pdftoppm draws it, the red ink of the strokes within a hundredth of its: the sharp
// chevron's join is bevelled under the default limit and mitered, its tip off the page, under
// the larger ones.
TEST_F(Faults, StrokesUnderAnyMiterLimitAreDrawn) {
  const std::string huge(38, '0'), beyond(45, '0');
  for (const std::string& limit : {std::string("10"), std::string("100000"), std::string("1000000000"),
                                   "1" + huge.substr(0, 25), "1" + huge, "1" + beyond + ".5"}) {
    SCOPED_TRACE(limit);
    const std::string content = limit + " M 10 w 1 0 0 RG 60 60 m 100 140 l 140 60 l 165 20 m 175 120 l 176 20 l S";
    const std::string path =
        tolmark::test::OutputPath("quandorcore_render", "miter-" + std::to_string(limit.size()) + ".pdf");
    std::ofstream(path, std::ios::binary) << tolmark::test::AssemblePdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"});
    Document doc(path);
    ASSERT_TRUE(doc.Ok());
    Owned<qndcore::Page> page = doc.Page(0);
    for (double dpi : {72.0, 150.0}) {
      Picture ours, ref;
      ASSERT_NO_FATAL_FAILURE(DrawnBoth(page.get(), path, dpi, &ours, &ref));
      // The red ink: how far green falls from white, over the page (edges count by their share).
      auto red = [](const Picture& p) {
        double ink = 0;
        for (int y = 0; y < p.height; ++y)
          for (int x = 0; x < p.width; ++x) ink += (255 - p.At(x, y)[1]) / 255.0;
        return ink;
      };
      double theirs = red(ref);
      ASSERT_GT(theirs, 0);
      EXPECT_NEAR(red(ours), theirs, theirs / 100) << dpi << " dpi";
      Difference d = Compare(ours, ref, BlockFor(dpi));
      EXPECT_TRUE(WithinBounds(d)) << dpi << " dpi: worst block " << d.worst << " at " << d.worstX << "," << d.worstY;
    }
  }
}

// The picture under a soft mask of 34,862 x 4,332 samples costs about what mutool takes for the
// page (a fifth of a second; expanding the mask to full size took three seconds and more).
TEST_F(Faults, AMaskFarLargerThanItsPictureIsSampledDownAsItIsRead) {
  std::string path = tolmark::test::DataPath("quandorcore_render", "big_mask.pdf");
  Document doc(path);
  ASSERT_TRUE(doc.Ok());
  Owned<qndcore::Page> page = doc.Page(0);
  int w = 0, h = 0;
  PixelSize(page.get(), 72, &w, &h);
  tolmark::test::CpuTimer timer;
  Render(page.get(), w, h);
  double seconds = timer.Seconds();
  EXPECT_LT(seconds, tolmark::test::CpuLimit(1.0));
  std::printf("big mask at 72 dpi: %.3f s of CPU\n", seconds);
}

// Groups drawn with opacity inside a clip that contains them (a clip the page keeps for typing)
// show no frame along the clip: every pixel is within a few steps of pdftoppm's (a frame of the
// clip's faded edge, drawn as a frame, set 371 pixels apart at 72 dpi).
TEST_F(Faults, GroupsInsideAClipDrawNoFrameAlongIt) {
  const std::string path = tolmark::test::DataPath("quandorcore_render", "clip_groups.pdf");
  Document doc(path);
  ASSERT_TRUE(doc.Ok());
  Owned<qndcore::Page> page = doc.Page(0);
  for (double dpi : {72.0, 150.0}) {
    Picture ours, ref;
    ASSERT_NO_FATAL_FAILURE(DrawnBoth(page.get(), path, dpi, &ours, &ref));
    int apart = 0;
    for (int y = 0; y < ours.height; ++y)
      for (int x = 0; x < ours.width; ++x)
        for (int k = 0; k < 3; ++k)
          if (std::abs(ours.At(x, y)[k] - ref.At(x, y)[k]) > 48) {
            ++apart;
            break;
          }
    EXPECT_LE(apart, 8) << dpi << " dpi";
  }
}

// A document whose strings are in the clear beside encrypted streams: its strings read as they
// are, and a copy that keeps the encryption keeps them in the clear (qpdf reads the copy).
TEST_F(Faults, StringsInTheClearBesideEncryptedStreamsStayReadable) {
  std::string path = tolmark::test::DataPath("quandorcore_render", "open_strf_identity.pdf");
  std::string copy = ::testing::TempDir() + "strf-" + std::to_string(getpid()) + ".pdf";
  {
    std::unique_ptr<IQndCore_Document, DocumentReleaser> doc(DERIR_NewDocument());
    std::wstring wide(path.begin(), path.end());
    ASSERT_EQ(doc->Load(wide.c_str(), 0), QNDCORE_LOAD_OK);
    EXPECT_STREQ(doc->GetTitle(), "Title in the clear");
    Owned<IQndCore_Creator> creator(DERIR_NewCreator());
    ASSERT_NE(creator->Attach(doc.get(), 0), 0);
    std::wstring out(copy.begin(), copy.end());
    ASSERT_NE(creator->SaveAs(out.c_str(), nullptr, nullptr), 0);
  }
  // The title is written as it was read, unencrypted; qpdf reads the copy with it.
  EXPECT_NE(tolmark::test::ReadFile(copy).find("(Title in the clear)"), std::string::npos);
  int status = 0;
  std::string info = tolmark::test::RunTool("qpdf --show-encryption '" + copy + "'", &status);
  EXPECT_EQ(status, 0) << info;
  std::string title = tolmark::test::RunTool("pdfinfo '" + copy + "'", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(title.find("Title in the clear"), std::string::npos) << title;
  std::unique_ptr<IQndCore_Document, DocumentReleaser> again(DERIR_NewDocument());
  std::wstring wide(copy.begin(), copy.end());
  ASSERT_EQ(again->Load(wide.c_str(), 0), QNDCORE_LOAD_OK);
  EXPECT_TRUE(again->IsEncrypted());
  EXPECT_STREQ(again->GetTitle(), "Title in the clear");
  std::remove(copy.c_str());
}

}  // namespace
}  // namespace render_test
