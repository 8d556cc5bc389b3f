// Writing a page back with no net change: a small picture placed and taken off again, the page's
// content generated and the file saved. Nothing on the page changed, so at every painting operator
// the state (CTM, clip, line style, colours, every extended-state entry, text state, codes) must be
// what it was, and poppler, MuPDF and the core must draw the saved page as they drew the original.
// The pages: the real ones kept in real/ (its README says what went wrong on
// each) and one made for each cause (make-pages.py).
//
// WriteBackSurvey.DISABLED_ListedPages is the survey's driver (tools/writeback-survey.sh).
#include "writeback_support.h"

#include <fstream>

namespace {

using namespace writeback_test;

std::string Data(const std::string& name) { return tolmark::test::DataPath("quandorcore_writeback", name); }
std::string Out(const std::string& name) { return tolmark::test::OutputPath("quandorcore_writeback", name); }

class Env : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(PDF_LoadSDK()); }
  void TearDown() override { PDF_UnLoadSDK(); }
};

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new Env);

struct Page {
  const char* file;
  const char* name;  // the case's name
};

const Page kPages[] = {
    // Real pages.
    {"shared/tracemonkey-p2.pdf", "TracemonkeyFigure"},
    {"shared/name-pound-images.pdf", "NamePoundImages"},
    {"shared/issue7901.pdf", "MixedCodeLengths"},
    {"shared/extgstate.pdf", "ExtGStateFont"},
    {"shared/issue6413.pdf", "ClippedBar"},
    {"shared/form-xobjects-some-resources2.pdf", "FormsMissingResources"},
    {"shared/split-content-stream.pdf", "StringSplitOverStreams"},
    // Made for each cause.
    {"made/rule-state-form.pdf", "RuleStateBeforeForm"},
    {"made/pound-names.pdf", "ImagesNamedWithEscapes"},
    {"made/mixed-codes.pdf", "OneAndTwoByteCodes"},
    {"made/gs-font.pdf", "FontFromExtGState"},
    {"made/form-resources.pdf", "FormsWithoutResources"},
    {"made/split-streams.pdf", "ContentSplitOverStreams"},
};

void PrintTo(const Page& page, std::ostream* os) { *os << page.file; }

class NoNetChange : public ::testing::TestWithParam<Page> {};

TEST_P(NoNetChange, KeepsEveryStateAndEveryReadersDrawing) {
  const Page& page = GetParam();
  std::string src = Data(page.file), out = Out(std::string(page.name) + ".pdf");
  Written w = WriteBack(src, 1, Edit::kNone, Data("picture.png"), out);
  ASSERT_TRUE(w.ok) << w.failure;

  std::string said;
  EXPECT_EQ(CompareStates(src, 1, out, 1, w, &said), 0) << "the state at painting operators changed:\n" << said;

  std::vector<Drawn> drawn = CompareReaders(src, 1, out, 1, w, 72, Out(page.name));
  for (size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_TRUE(drawn[i].measured) << kReaders[i] << " does not draw the original";
    EXPECT_TRUE(drawn[i].drawnAfter) << kReaders[i] << " does not draw the saved page";
    EXPECT_EQ(drawn[i].apart, 0) << kReaders[i] << " draws the saved page otherwise (pixels apart at 72 dpi)";
  }

  std::string before, after;
  EXPECT_LE(QpdfCheck(out, &after), QpdfCheck(src, &before)) << "qpdf of the original:\n" << before << "\nsaved:\n" << after;
}

INSTANTIATE_TEST_SUITE_P(Pages, NoNetChange, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<Page>& info) { return std::string(info.param.name); });

// A picture placed and kept: forms whose own resources lack what they draw take it from the page's
// (as poppler reads them), so the page's resources written anew keep it.
TEST(PlacingAPicture, KeepsWhatFormsTakeFromThePage) {
  for (const char* file : {"shared/form-xobjects-some-resources2.pdf", "made/form-resources.pdf"}) {
    SCOPED_TRACE(file);
    std::string src = Data(file), name = std::string("placed-") + (file + std::string(file).rfind('/') + 1);
    std::string out = Out(name);
    Written w = WriteBack(src, 1, Edit::kPlace, Data("picture.png"), out);
    ASSERT_TRUE(w.ok) << w.failure;
    std::vector<Drawn> drawn = CompareReaders(src, 1, out, 1, w, 72, Out(name + "-drawn"));
    for (size_t i = 0; i < drawn.size(); ++i) {
      if (!drawn[i].measured) continue;
      EXPECT_TRUE(drawn[i].drawnAfter) << kReaders[i] << " does not draw the saved page";
      EXPECT_EQ(drawn[i].apart, 0) << kReaders[i] << " draws the page otherwise outside the picture";
    }
  }
}

// Content the core stops reading part way (an operator it cannot read, operands that no operator
// takes) while other readers read on: writing the page back keeps every byte of it. A picture placed
// goes before the part not read, where the core reads it back too.
const Page kUnread[] = {
    // Real pages.
    {"shared/issue2391-1.pdf", "UnreadOperatorInText"},
    {"shared/issue17554.pdf", "UnreadFromTheStart"},
    {"shared/terminate-parsing.pdf", "DictionaryNeverClosed"},
    {"shared/test79.pdf", "UnreadStreamAlsoInTheTrailer"},
    // Made for each cause.
    {"made/stop-in-text.pdf", "StopInText"},
    {"made/stop-after-shapes.pdf", "StopAfterShapes"},
    {"made/stop-in-marks.pdf", "StopInMarkedContent"},
    {"made/open-dict.pdf", "DictionaryOverTwoStreams"},
};

class UnreadContent : public ::testing::TestWithParam<Page> {};

// The page as a save with no edit writes it (a stream's end of line, which a wrong length takes in,
// may go).
std::string SavedAsItIs(const Page& page) {
  std::string out = Out(std::string(page.name) + "-plain.pdf");
  Written w = EditAndSave(Data(page.file), 1, [](IQndCore_Document*, IQndCore_Page*, Written&) { return ""; }, out);
  EXPECT_TRUE(w.ok) << w.failure;
  return PageContent(out, 1);
}

TEST_P(UnreadContent, KeptWholeWhenAPictureIsPlacedAndTakenOff) {
  const Page& page = GetParam();
  std::string src = Data(page.file), out = Out(std::string(page.name) + "-none.pdf");
  std::string original = SavedAsItIs(page);
  ASSERT_NE(original, "?");
  ASSERT_FALSE(original.empty());
  Written w = WriteBack(src, 1, Edit::kNone, Data("picture.png"), out);
  ASSERT_TRUE(w.ok) << w.failure;
  EXPECT_EQ(PageContent(out, 1), original);
  std::vector<Drawn> drawn = CompareReaders(src, 1, out, 1, w, 72, Out(std::string(page.name) + "-none"));
  for (size_t i = 0; i < drawn.size(); ++i) {
    if (!drawn[i].measured) continue;
    EXPECT_TRUE(drawn[i].drawnAfter) << kReaders[i] << " does not draw the saved page";
    EXPECT_EQ(drawn[i].apart, 0) << kReaders[i] << " draws the saved page otherwise";
  }
}

TEST_P(UnreadContent, KeptWholeAroundAPlacedPicture) {
  const Page& page = GetParam();
  std::string src = Data(page.file), out = Out(std::string(page.name) + "-place.pdf");
  std::string original = SavedAsItIs(page);
  ASSERT_NE(original, "?");
  Written w = WriteBack(src, 1, Edit::kPlace, Data("picture.png"), out);
  ASSERT_TRUE(w.ok) << w.failure;
  std::string saved = PageContent(out, 1);
  EXPECT_GT(saved.size(), original.size());
  EXPECT_TRUE(HoldsInOrder(saved, original)) << "saved:\n" << saved << "\noriginal:\n" << original;
  // The original's bytes from where the core stopped reading stand after the picture, whole.
  EXPECT_NE(saved.find(original.substr(original.size() / 2)), std::string::npos) << saved;
  EXPECT_EQ(ObjectsReadByCore(out, 1).count[QNDCORE_PAGEOBJ_IMAGE], ObjectsReadByCore(src, 1).count[QNDCORE_PAGEOBJ_IMAGE] + 1)
      << "the core does not read the picture back";
  std::vector<Drawn> drawn = CompareReaders(src, 1, out, 1, w, 72, Out(std::string(page.name) + "-place"));
  for (size_t i = 0; i < drawn.size(); ++i) {
    if (!drawn[i].measured) continue;
    EXPECT_TRUE(drawn[i].drawnAfter) << kReaders[i] << " does not draw the saved page";
    EXPECT_EQ(drawn[i].apart, 0) << kReaders[i] << " draws the page otherwise outside the picture";
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, UnreadContent, ::testing::ValuesIn(kUnread),
                         [](const ::testing::TestParamInfo<Page>& info) { return std::string(info.param.name); });

// On such a page what the core did read can still be taken off and moved; what it did not read
// stays as it was.
TEST(UnreadContentEdits, WhatWasReadIsRemovedAndMoved) {
  std::string src = Data("made/stop-after-shapes.pdf"), out = Out("stop-after-shapes-edited.pdf");
  std::string original = PageContent(src, 1);
  std::string unread = original.substr(original.find("abc"));
  Rect imageFrom, imageTo, box;
  Written w = EditAndSave(src, 1, [&](IQndCore_Document*, IQndCore_Page* p, Written& w) -> std::string {
    IQndCore_PageObject *path = nullptr, *image = nullptr;
    for (int i = 0; i < p->GetObjectCount(); ++i) {
      IQndCore_PageObject* o = p->GetObject(i);
      if (o->GetType() == QNDCORE_PAGEOBJ_PATH && !path) path = o;
      if (o->GetType() == QNDCORE_PAGEOBJ_IMAGE && !image) image = o;
    }
    if (!path || !image) return "the shapes read";
    box = BoxOf(path);
    imageFrom = BoxOf(image);
    image->Translate(0, -300);
    imageTo = BoxOf(image);
    if (!p->RemoveObject(path)) return "RemoveObject";
    w.touched = {Grown(box, 2), Grown(imageFrom, 2), Grown(imageTo, 2)};
    return "";
  }, out);
  ASSERT_TRUE(w.ok) << w.failure;
  std::string saved = PageContent(out, 1);
  EXPECT_EQ(saved.substr(saved.size() - std::min(saved.size(), unread.size())), unread) << saved;
  ReadObjects read = ObjectsReadByCore(out, 1);
  EXPECT_EQ(read.count[QNDCORE_PAGEOBJ_PATH], 0);
  ASSERT_EQ(read.count[QNDCORE_PAGEOBJ_IMAGE], 1);
  EXPECT_NEAR(read.boxes[QNDCORE_PAGEOBJ_IMAGE][0].bottom, imageTo.bottom, 0.01);
  // Every reader draws the rest as before: in poppler and MuPDF the box and caption after the
  // operator the core cannot read.
  std::vector<Drawn> drawn = CompareReaders(src, 1, out, 1, w, 72, Out("stop-after-shapes-edited"));
  for (size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_TRUE(drawn[i].measured && drawn[i].drawnAfter) << kReaders[i];
    EXPECT_EQ(drawn[i].apart, 0) << kReaders[i] << " draws the page otherwise outside the edited shapes";
  }
}

// Where nothing can go before the part the core did not read (the clip in force there would cut
// the picture), writing the page back is refused: the page keeps its content.
TEST(UnreadContentEdits, RefusedWhereNothingFitsBeforeIt) {
  std::string src = Data("made/stop-in-clip.pdf");
  IQndCore_Document* doc = DERIR_NewDocument();
  ASSERT_EQ(doc->Load(Wide(src).c_str(), 0), QNDCORE_LOAD_OK);
  IQndCore_Page* p = doc->GetPage(0);
  ASSERT_TRUE(p && p->Parse());
  ASSERT_NE(p->AddImageObject(Wide(Data("picture.png")).c_str(), 36, 36, 36, 24, 255), nullptr);
  EXPECT_EQ(p->GenerateContent(), 0);
  std::string out = Out("stop-in-clip-refused.pdf");
  IQndCore_Creator* creator = DERIR_NewCreator();
  creator->Attach(doc, 0);
  EXPECT_TRUE(creator->SaveAs(Wide(out).c_str(), nullptr, nullptr));
  creator->Release();
  p->Release();
  doc->Close(0);
  DERIR_ReleaseDocument(doc);
  EXPECT_EQ(PageContent(out, 1), PageContent(src, 1));
}

// The survey's driver: each line of the list WRITEBACK_LIST ("<file> <page>") is edited as
// WRITEBACK_EDIT says (none, place, move, type), written back into WRITEBACK_OUT/<line number>.pdf
// and measured at WRITEBACK_DPI (50 unless said); WRITEBACK_TRACE=1 also compares the states. One
// line of results a page, which tools/writeback-survey.sh reads:
//   [ writeback ] <file> <page>
//   [ writeback result ] edit=ok|<failure> poppler=<pixels>|- mupdf=... core=... qpdf=<before>/<after>
//                        bytes=kept|changed|- (edit none: the page's content as a save with no edit
//                        writes it, or not) trace=<status>
// ("-": the reader does not draw the original; "x": it draws the original, not the saved page.)
TEST(WriteBackSurvey, DISABLED_ListedPages) {
  const char* list = std::getenv("WRITEBACK_LIST");
  ASSERT_NE(list, nullptr);
  std::string editName = std::getenv("WRITEBACK_EDIT") ? std::getenv("WRITEBACK_EDIT") : "none";
  Edit edit = editName == "place" ? Edit::kPlace : editName == "move" ? Edit::kMove : editName == "type" ? Edit::kType : Edit::kNone;
  ASSERT_EQ(EditName(edit), editName) << "WRITEBACK_EDIT is none, place, move or type";
  const char* picture = std::getenv("WRITEBACK_PICTURE");
  ASSERT_NE(picture, nullptr);
  std::string outDir = std::getenv("WRITEBACK_OUT") ? std::getenv("WRITEBACK_OUT") : Out("survey");
  int dpi = std::getenv("WRITEBACK_DPI") ? std::atoi(std::getenv("WRITEBACK_DPI")) : 50;
  bool trace = std::getenv("WRITEBACK_TRACE") && std::string(std::getenv("WRITEBACK_TRACE")) == "1";
  std::ifstream in(list);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    size_t space = line.rfind(' ');
    if (line.empty() || line[0] == '#' || space == std::string::npos) continue;
    ++n;
    std::string file = line.substr(0, space);
    int page = std::atoi(line.c_str() + space + 1);
    std::printf("[ writeback ] %s %d\n", file.c_str(), page);
    std::fflush(stdout);
    std::string out = outDir + "/" + std::to_string(n) + ".pdf";
    Written w = WriteBack(file, page, edit, picture, out);
    std::string failure = w.failure;
    std::replace(failure.begin(), failure.end(), ' ', '-');
    std::string result = "edit=" + (w.ok ? std::string("ok") : failure);
    if (w.ok) {
      // The saved file holds every page: the page keeps its number.
      std::vector<Drawn> drawn = CompareReaders(file, page, out, page, w, dpi, out);
      for (size_t i = 0; i < drawn.size(); ++i)
        result += std::string(" ") + kReaders[i] + "=" +
                  (!drawn[i].measured ? "-" : !drawn[i].drawnAfter ? "x" : std::to_string(drawn[i].apart));
      // The original is checked only when the saved file is not clean: on a large file that takes long.
      int after = QpdfCheck(out);
      result += " qpdf=" + std::to_string(after ? QpdfCheck(file) : 0) + "/" + std::to_string(after);
      if (edit == Edit::kNone) {
        // With no net change every byte of the page's content stays (against a save with no edit,
        // which reads the streams the same way).
        std::string plain = out + ".plain.pdf";
        Written p = EditAndSave(file, page, [](IQndCore_Document*, IQndCore_Page*, Written&) { return ""; }, plain);
        std::string kept = p.ok ? PageContent(plain, page) : "?";
        std::string now = PageContent(out, page);
        result += std::string(" bytes=") + (kept == "?" || now == "?" ? "-" : kept == now ? "kept" : "changed");
        std::remove(plain.c_str());
      }
      if (trace) {
        std::string said;
        int status = CompareStates(file, page, out, page, w, &said, 12);
        result += " trace=" + std::to_string(status);
        std::printf("%s", said.c_str());
      }
    }
    std::printf("[ writeback result ] %s\n", result.c_str());
    std::fflush(stdout);
  }
}

}  // namespace
