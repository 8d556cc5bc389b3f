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
// takes) while other readers read on, or reads on past something it cannot close for certain (an
// inline image without its EI, a dictionary broken off), or stops inside a text object with a path
// begun and not painted: writing the page back keeps every byte from where it stopped following the
// content. A picture placed goes before that part, where every reader draws it; and no text object
// gets an operator it does not allow.
struct UnreadPage {
  const char* file;
  const char* name;
  const char* from;  // where the part not read begins: the first bytes of the page's content there
};

void PrintTo(const UnreadPage& page, std::ostream* os) { *os << page.file; }

const UnreadPage kUnread[] = {
    // Real pages.
    {"shared/issue2391-1.pdf", "UnreadOperatorInText", "undefined"},
    {"shared/issue17554.pdf", "UnreadFromTheStart", "toString"},
    {"shared/terminate-parsing.pdf", "DictionaryNeverClosed", "/potato"},
    {"shared/test79.pdf", "UnreadStreamAlsoInTheTrailer", "something"},
    // Made for each cause.
    {"made/stop-in-text.pdf", "StopInText", "undefined"},
    {"made/stop-after-shapes.pdf", "StopAfterShapes", "abc"},
    {"made/stop-in-marks.pdf", "StopInMarkedContent", "abc"},
    {"made/open-dict.pdf", "DictionaryOverTwoStreams", "/Tag"},
    {"made/inline-no-end.pdf", "InlineImageWithoutEnd", "BI"},
    {"made/inline-short.pdf", "InlineImageShortOfItsSize", "BI"},
    {"made/dict-never-closed.pdf", "DictionaryBeforeText", "<<"},
    {"made/path-in-text.pdf", "PathBegunInText", "10 10 m"},
    {"made/path-in-text-drawn.pdf", "PathBegunInTextThenText", "10 10 m"},
};

class UnreadContent : public ::testing::TestWithParam<UnreadPage> {};

// The page as a save with no edit writes it (a stream's end of line, which a wrong length takes in,
// may go).
std::string SavedAsItIs(const UnreadPage& page) {
  std::string out = Out(std::string(page.name) + "-plain.pdf");
  Written w = EditAndSave(Data(page.file), 1, [](IQndCore_Document*, IQndCore_Page*, Written&) { return ""; }, out);
  EXPECT_TRUE(w.ok) << w.failure;
  return PageContent(out, 1);
}

// The bytes of content from where the core stopped following it, to the end.
std::string UnreadPart(const std::string& content, const UnreadPage& page) {
  size_t at = content.find(page.from);
  EXPECT_NE(at, std::string::npos) << page.from << " in\n" << content;
  return at == std::string::npos ? std::string() : content.substr(at);
}

std::string TrimmedEnd(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

TEST_P(UnreadContent, KeptWholeWhenAPictureIsPlacedAndTakenOff) {
  const UnreadPage& page = GetParam();
  std::string src = Data(page.file), out = Out(std::string(page.name) + "-none.pdf");
  std::string original = SavedAsItIs(page);
  ASSERT_NE(original, "?");
  ASSERT_FALSE(original.empty());
  Written w = WriteBack(src, 1, Edit::kNone, Data("picture.png"), out);
  ASSERT_TRUE(w.ok) << w.failure;
  EXPECT_EQ(PageContent(out, 1), original);
  std::vector<Drawn> drawn = CompareReaders(src, 1, out, 1, w, 72, Out(std::string(page.name) + "-none"));
  for (size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_TRUE(drawn[i].measured) << kReaders[i] << " does not draw the original";
    EXPECT_TRUE(drawn[i].drawnAfter) << kReaders[i] << " does not draw the saved page";
    EXPECT_EQ(drawn[i].apart, 0) << kReaders[i] << " draws the saved page otherwise";
  }
}

TEST_P(UnreadContent, KeptWholeAroundAPlacedPicture) {
  const UnreadPage& page = GetParam();
  std::string src = Data(page.file), out = Out(std::string(page.name) + "-place.pdf");
  std::string original = SavedAsItIs(page);
  ASSERT_NE(original, "?");
  Written w = WriteBack(src, 1, Edit::kPlace, Data("picture.png"), out);
  ASSERT_TRUE(w.ok) << w.failure;
  std::string saved = PageContent(out, 1);
  EXPECT_GT(saved.size(), original.size());
  EXPECT_TRUE(HoldsInOrder(saved, original)) << "saved:\n" << saved << "\noriginal:\n" << original;
  // The part not read stands whole after the picture, and nothing is written after it.
  std::string unread = UnreadPart(original, page);
  size_t at = saved.rfind(unread);
  ASSERT_NE(at, std::string::npos) << "the part not read:\n" << unread << "\nsaved:\n" << saved;
  EXPECT_EQ(TrimmedEnd(saved.substr(at)), TrimmedEnd(unread));
  std::string before = original.substr(0, original.size() - unread.size());
  int picturesBefore = 0, picturesAfter = 0;
  for (const auto& op : Operators(before)) picturesBefore += op.first == "Do";
  for (const auto& op : Operators(saved.substr(0, at))) picturesAfter += op.first == "Do";
  EXPECT_EQ(picturesAfter, picturesBefore + 1) << "the picture is not written before the part not read:\n" << saved;
  EXPECT_EQ(GraphicsOperatorsInText(saved), GraphicsOperatorsInText(original))
      << "an operator a text object does not allow is written inside one:\n" << saved;
  EXPECT_EQ(ObjectsReadByCore(out, 1).count[QNDCORE_PAGEOBJ_IMAGE], ObjectsReadByCore(src, 1).count[QNDCORE_PAGEOBJ_IMAGE] + 1)
      << "the core does not read the picture back";
  std::vector<Drawn> drawn = CompareReaders(src, 1, out, 1, w, 72, Out(std::string(page.name) + "-place"));
  for (size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_TRUE(drawn[i].measured) << kReaders[i] << " does not draw the original";
    EXPECT_TRUE(drawn[i].drawnAfter) << kReaders[i] << " does not draw the saved page";
    EXPECT_TRUE(drawn[i].pictureShown) << kReaders[i] << " does not draw the picture in its rectangle";
    EXPECT_EQ(drawn[i].apart, 0) << kReaders[i] << " draws the page otherwise outside the picture";
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, UnreadContent, ::testing::ValuesIn(kUnread),
                         [](const ::testing::TestParamInfo<UnreadPage>& info) { return std::string(info.param.name); });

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

// A path begun in a text object and never painted, then text drawn, then an operator the core
// cannot read: the part not read begins with the path. Text drawn before it is taken off like any;
// the text drawn after the path's start lies in the part not read: taking it off keeps every byte
// of that part (the change is refused, and the page keeps its content).
TEST(UnreadContentEdits, TextAfterAPathBegunInTextStaysWithThePartNotRead) {
  const UnreadPage page = {"made/path-in-text-drawn.pdf", "PathBegunInTextThenText", "10 10 m"};
  std::string src = Data(page.file);
  std::string original = PageContent(src, 1);
  std::string unread = UnreadPart(original, page);
  struct Case {
    const char* text;
    float baseline;
    bool removed;  // whether the page is written without it
  } cases[] = {{"Before", 150, true}, {"Drawn after the path", 130, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out = Out(std::string("path-in-text-remove-") + (c.removed ? "before" : "after") + ".pdf");
    int generated = -1;
    IQndCore_Document* doc = DERIR_NewDocument();
    ASSERT_EQ(doc->Load(Wide(src).c_str(), 0), QNDCORE_LOAD_OK);
    IQndCore_Page* p = doc->GetPage(0);
    ASSERT_TRUE(p && p->Parse());
    IQndCore_PageObject* text = nullptr;
    for (int i = 0; i < p->GetObjectCount() && !text; ++i) {
      IQndCore_PageObject* o = p->GetObject(i);
      if (o->GetType() == QNDCORE_PAGEOBJ_TEXT && BoxOf(o).bottom < c.baseline + 2 && BoxOf(o).top > c.baseline + 2)
        text = o;
    }
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(p->RemoveObject(text));
    generated = p->GenerateContent();
    IQndCore_Creator* creator = DERIR_NewCreator();
    creator->Attach(doc, 0);
    EXPECT_TRUE(creator->SaveAs(Wide(out).c_str(), nullptr, nullptr));
    creator->Release();
    p->Release();
    doc->Close(0);
    DERIR_ReleaseDocument(doc);
    std::string saved = PageContent(out, 1);
    EXPECT_EQ(generated, c.removed ? 1 : 0);
    size_t at = saved.rfind(unread);
    EXPECT_NE(at, std::string::npos) << "the part not read:\n" << unread << "\nsaved:\n" << saved;
    if (at != std::string::npos) EXPECT_EQ(TrimmedEnd(saved.substr(at)), TrimmedEnd(unread));
    if (!generated) EXPECT_EQ(saved, original);
    // Every reader reads the page as it was written.
    std::string words = Shell("pdftotext -q " + Quote(out) + " -");
    EXPECT_EQ(words.find(c.text) == std::string::npos, c.removed) << words;
    EXPECT_NE(words.find("After"), std::string::npos) << words;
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
//                        writes it, or not) picture=<poppler><mupdf><core> spot=page|annot|off (edit
//                        place: 1 where the reader draws the picture in its rectangle, 0 where not,
//                        - where it draws no saved page; whether enough of the rectangle lies on
//                        the page as shown, and whether an annotation shown lies over it)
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
      if (edit == Edit::kPlace) {
        std::string flags;
        for (const Drawn& d : drawn) flags += !d.drawnAfter ? "-" : d.pictureShown ? "1" : "0";
        bool on = !w.placedShown.empty() && OnThePage(w.placedShown[0]);
        bool covered = !w.placed.empty() && AnnotationOver(file, page, w.placed[0]);
        result += " picture=" + flags + " spot=" + (!on ? "off" : covered ? "annot" : "page");
      }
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
