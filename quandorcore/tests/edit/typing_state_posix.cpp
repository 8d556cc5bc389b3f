// The typing check's comparison of states outside the typed paragraph (StateFaultsOutside), and its
// tests: typing leaves every other operator's state as it was; a page written back whole, whose
// rule's state reaches a form drawn later, does not.
#include <gtest/gtest-spi.h>

#include "fpdfapi/fpdf_edit/cpdf_contentgenerator.h"
#include "typing_check.h"

namespace edit_test {

namespace {

// The page space's rectangle (points, y upwards) of a box as the page is shown turned (ShownQuad's
// frame).
struct Mapping {
  Mapping(IQndCore_Page* page, int turns) : m(ShownMatrix(page, turns)) { m->SetReverse(m); }
  ~Mapping() { m->Release(); }
  std::string Rect(const Box& b) const {
    float left = static_cast<float>(b.xMin), bottom = static_cast<float>(b.yMin);
    float right = static_cast<float>(b.xMax), top = static_cast<float>(b.yMax);
    m->TransformRect(left, bottom, right, top);
    return " " + Num(left) + " " + Num(bottom) + " " + Num(right) + " " + Num(top);
  }
  IQndCore_Matrix* m;
};

}  // namespace

std::string StateFaultsOutside(const std::string& in, const std::string& out, int pageNo, IQndCore_Page* page,
                               IQndCore_Paragraph* p, int turns, const Box& before, const Box& after) {
  Mapping shown(page, turns);
  std::string command = "timeout 300 /usr/bin/python3 '" + tolmark::test::SourcePath("testing/pdf_state_trace.py") +
                        "' compare '" + in + "' " + std::to_string(pageNo) + " '" + out + "' " +
                        std::to_string(pageNo) + " --summary --limit 20 --max-records " +
                        std::to_string(kStateRecords) + " --text-state-where-drawn --ignore-box" +
                        shown.Rect(Union(before, before, 1)) + " --ignore-box" + shown.Rect(Union(after, after, 1));
  // What the paragraph's growth pushed down goes by whole points, down in the paragraph's frame
  // (across its baseline, as its box says), from below its old end on.
  double grown = after.yMax - before.yMax;
  if (grown > 0.01) {
    double by = std::ceil(grown - 0.01);
    float q[8];
    p->GetBBox(q);
    double ux = q[2] - q[0], uy = q[3] - q[1], length = std::hypot(ux, uy);
    if (length > 0) {
      command += " --moved-box" + shown.Rect({-1e5, before.yMax - 1, 1e5, 1e5}) + " --translate " +
                 Num(uy / length * by) + " " + Num(-ux / length * by);
    }
  }
  int status;
  std::string said = tolmark::test::RunTool(command, &status, true);
  // Said in the log for a survey: how many operators were compared and how many differ, and where
  // a page paints more than were traced, that the rest went uncompared (no failure).
  auto lineWith = [&said](const char* text) {
    size_t at = said.find(text);
    if (at == std::string::npos) return std::string();
    size_t from = said.rfind('\n', at), to = said.find('\n', at);
    from = from == std::string::npos ? 0 : from + 1;
    return said.substr(from, to == std::string::npos ? std::string::npos : to - from);
  };
  std::string counted = lineWith(" painting operators compared"), cut = lineWith("cut at ");
  if (!counted.empty()) std::printf("[ state compared ] %s\n", counted.c_str());
  if (!cut.empty()) std::printf("[ state compared in part ] %s\n", cut.c_str());
  if (status == 0) return "";
  if (status == 1)
    return "the state at painting operators outside the typed paragraph changed (before's and after's operator numbers, "
           "what differs, before -> after):\n" + said + "(compared by: " + command + ")\n";
  return "the state comparison failed (status " + std::to_string(status) + "): " + command + "\n" + said;
}

namespace {

// --- the check's own tests ----------------------------------------------------------------------

// A page where a rule above the paragraph is drawn with its own width, cap, join, dash and grey
// inside q ... Q, and a figure below it (a form) fills with the state it is given; typing "Zebra "
// grows the paragraph by a line and pushes the figure and its caption down.
std::string RuleAndFigure() {
  std::string figure = "0 0 100 118 re f 160 0 100 60 re f";
  std::string content = "q 1 J [6 3] 0 d 1 j 4 w 3 M /DeviceGray CS 0.6 SCN /DeviceGray cs 0.6 scn "
                        "72 730 m 540 730 l S Q\n" +
                        ParagraphContent(12, "") + "q 1 0 0 1 72 510 cm /Fig Do Q\n" +
                        TextAt("Figure 1: filled with the state it is given", 10, 72, 500) + kFooter;
  std::string path = Temp("state-rule-figure.pdf");
  std::ofstream(path, std::ios::binary)
      << OnePage(content, "", "/XObject << /Fig 7 0 R >>",
                 {"<< /Type /XObject /Subtype /Form /BBox [0 0 300 120] /Length " + std::to_string(figure.size()) +
                  " >>\nstream\n" + figure + "\nendstream"});
  return path;
}

// The state outside the typed paragraph. Written back in place, the rule keeps its state to itself
// and the figure, pushed down a line, draws as before (moved by whole points): every check passes.
// Written back whole from the page's objects (as the core once did), the rule's width, cap, join,
// miter and dash are set outside its q ... Q and reach the figure and the footer: nothing a reader
// draws differs yet (the figure only fills), so only this check says so, naming the operators and
// the fields with their values before and after.
TEST(TypingCheck, AStateLeakingOutsideTheParagraphIsAFault) {
  std::string source = RuleAndFigure();
  auto failuresOf = [&](const TypeFn& type) {
    ::testing::TestPartResultArray results;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      TypeAtStartAndCheck(source, 1, "Guidance", L"Zebra ", nullptr, type);
    }
    std::string said;
    for (int k = 0; k < results.size(); ++k) said += std::string(results.GetTestPartResult(k).message()) + "\n";
    return std::make_pair(results.size(), said);
  };
  auto inPlace = failuresOf([](IQndCore_Document* doc, IQndCore_Paragraph* p, const std::wstring& typed) {
    ASSERT_TRUE(p->InsertText(0, FontFor(doc, p, typed), p->GetFontSizeAt(0), p->GetTextColorAt(0), typed.c_str(), 0,
                              0, 0, nullptr));
    float q[8];
    p->GetBBox(q);
    EXPECT_LT(q[1], 630) << "the paragraph reaches the figure's top";
  });
  EXPECT_EQ(inPlace.first, 0) << inPlace.second;

  auto whole = failuresOf([](IQndCore_Document* doc, IQndCore_Paragraph* p, const std::wstring& typed) {
    ASSERT_TRUE(p->InsertText(0, FontFor(doc, p, typed), p->GetFontSizeAt(0), p->GetTextColorAt(0), typed.c_str(), 0,
                              0, 0, nullptr));
    // The page's one content stream takes its objects as the generator writes them all; writing
    // back in place then finds nothing more to change.
    IQndCore_Page* page = doc->GetPage(0);
    CPDF_ContentGenerator(static_cast<qndcore::Page*>(page)->GetPdfPage()).GenerateContent();
    page->Release();
  });
  EXPECT_EQ(whole.first, 1) << whole.second;
  for (const char* said : {"Value of: stateKept", "outside the typed paragraph changed", "form Do \"/Fig\" at 72.0,510.0",
                           "Tj \"Page footer stays put\"", "lw 1.0 -> 4.0; lc 0 -> 1; lj 0 -> 1; ml 10.0 -> 3.0; "
                           "dash [[], 0.0] -> [[6.0, 3.0], 0.0]"})
    EXPECT_NE(whole.second.find(said), std::string::npos) << said << " in:\n" << whole.second;
}

// One text object holds the page's heading, the paragraph, a line below it and the footer, each
// line placed by a move from the one before, all under the page's frame as a clip. Typing rewrites
// the paragraph inside that text object, where it stood: the footer, which stays, is still drawn
// after it (a reader that joins words in the order they are drawn reads them as before), and the
// line below, pushed down, keeps the frame the page sets (no second frame, moved with it).
TEST(TypingCheck, TextInOneTextObjectIsWrittenWhereItStood) {
  std::string content = "q 0 0 612 792 re W n\nBT /F1 16 Tf 72 740 Td (A heading above the paragraph) Tj 0 -40 Td ";
  for (size_t k = 0; k < kLines.size(); ++k) {
    for (const auto& r : kLines[k]) content += "/F" + std::to_string(r.font) + " 12 Tf (" + Escape(r.text) + ") Tj ";
    if (k + 1 < kLines.size()) content += "0 " + Num(kBaselines[k + 1] - kBaselines[k]) + " Td ";
  }
  content += "0 -24 Td /F1 12 Tf (A line below the paragraph goes down with it) Tj "
             "1 0 0 1 72 60 Tm /F1 9 Tf (Page footer stays put) Tj ET Q\n";
  std::string source = Temp("state-one-text-object.pdf"), edited;
  std::ofstream(source, std::ios::binary) << OnePage(content, "", "");
  TypeAtStartAndCheck(source, 1, "Guidance", L"Zebra ", &edited);
  ASSERT_FALSE(edited.empty());
  std::string written = ContentOf(edited, 1);
  size_t typed = written.find("(Zebra "), below = written.find("(A line below"), footer = written.find("(Page footer");
  ASSERT_NE(typed, std::string::npos) << written;
  ASSERT_NE(below, std::string::npos) << written;
  EXPECT_LT(typed, footer) << written;
  EXPECT_LT(below, footer) << written;
  size_t clips = 0;
  for (size_t at = written.find("W n"); at != std::string::npos; at = written.find("W n", at + 1)) ++clips;
  EXPECT_EQ(clips, 1u) << written;
}

}  // namespace

}  // namespace edit_test
