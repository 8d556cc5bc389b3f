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

// The survey's driver: each line of the list WRITEBACK_LIST ("<file> <page>") is edited as
// WRITEBACK_EDIT says (none, place, move, type), written back into WRITEBACK_OUT/<line number>.pdf
// and measured at WRITEBACK_DPI (50 unless said); WRITEBACK_TRACE=1 also compares the states. One
// line of results a page, which tools/writeback-survey.sh reads:
//   [ writeback ] <file> <page>
//   [ writeback result ] edit=ok|<failure> poppler=<pixels>|- mupdf=... core=... qpdf=<before>/<after>
//                        trace=<status>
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
