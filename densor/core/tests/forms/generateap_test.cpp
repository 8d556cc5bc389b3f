// Widget appearances of small hand-made forms: the default appearance's font and the fallback
// Helvetica, rotation, border styles, clipping, password, comb, alignment and multi-line text,
// combo boxes and list boxes, buttons, characters the font lacks, and damaged fields.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "forms_test_support.h"
#include "fpdfapi/fonts/cpdf_font.h"
#include "fpdfapi/forms/cpdf_formfont.h"
#include "fpdfapi/forms/cpdf_generateap.h"

namespace {

using forms_test::CountOf;
using forms_test::LoadedPdf;
using forms_test::NormalAppearance;
using forms_test::Object;
using forms_test::StreamText;

// One page with one widget (object 5) and the form (object 3) whose "DR" holds /Helv (object 6).
std::string FormPdf(const std::string& widget, const std::string& formExtra = "",
                    const std::string& da = "(/Helv 12 Tf 0 g)", const std::string& drFonts = "/Helv 6 0 R") {
  // The strings become objects 1 to 7 in list order, which the "n 0 R" references inside them rely
  // on. Object 7, a Courier font, is reachable only when a test passes it through drFonts. The
  // widget gets "/Subtype /Widget" unless its own text already names a subtype, so a test can make
  // object 5 something else. formExtra lands inside the form dictionary, right after /DA.
  return tolmark::test::AssemblePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>",
      "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
      "<< /Fields [5 0 R] /DR << /Font << " + drFonts + " >> >> /DA " + da + formExtra + " >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [5 0 R] >>",
      std::string("<< /Type /Annot /T (f) ") + (widget.find("/Subtype") == std::string::npos ? "/Subtype /Widget " : "") +
          widget + " >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>",
  });
}

// One run of the generator. result is what CPDF_GenerateWidgetAP returned, and stream holds the
// raw bytes of the widget's normal appearance, or is empty when it has none. Both pointers point
// into the fixture's current document, so they stay valid only until the next Generate or
// TearDown.
struct Generated {
  int result = 0;
  std::string stream;
  CPDF_Dictionary* pWidget = nullptr;
  CPDF_Dictionary* pStreamDict = nullptr;
};

class Appearance : public forms_test::FormTest {
 protected:
  // The document goes before the modules it was made with.
  void TearDown() override {
    m_pdf.reset();
    forms_test::FormTest::TearDown();
  }
  // Replaces the previous document, so a Generated from an earlier call must not be used after
  // this one. When the bytes don't load, the result is 0 with null pointers and an empty stream.
  Generated Generate(const std::string& pdf) {
    m_pdf.reset(new LoadedPdf(pdf));
    Generated g;
    if (!m_pdf->doc())
      return g;
    // Every form these tests build puts the widget at object 5.
    g.pWidget = Object(*m_pdf, 5);
    g.result = CPDF_GenerateWidgetAP(m_pdf->doc(), g.pWidget);
    // Read back after generation, so a widget without "AP" yields an empty stream and a null
    // dictionary rather than a failure here.
    CPDF_Stream* pStream = NormalAppearance(g.pWidget);
    g.stream = StreamText(pStream);
    g.pStreamDict = pStream ? pStream->GetDict() : nullptr;
    return g;
  }
  // Metrics of the Helvetica of the last form, in thousandths.
  CPDF_Font* Helvetica() { return m_pdf->doc()->LoadFont(Object(*m_pdf, 6)); }
  double Ascent() { return Helvetica()->GetAscent(); }
  double Descent() { return Helvetica()->GetDescent(); }
  // Adds the width of each byte's glyph, mapping the byte as if it were a Unicode code point. The
  // sum is in thousandths of the font size, so at size 12 a width of 500 is 6 units.
  double Width(const std::string& text) {
    double w = 0;
    for (char ch : text)
      w += Helvetica()->GetCharWidth(Helvetica()->CharCodeFromUnicode(static_cast<FX_WCHAR>(ch)));
    return w;
  }

  std::unique_ptr<LoadedPdf> m_pdf;
};

// The numbers of every "x y Td" in order.
std::vector<std::pair<double, double>> Moves(const std::string& stream) {
  std::vector<std::pair<double, double>> moves;
  std::istringstream in(stream);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() > 3 && line.compare(line.size() - 3, 3, " Td") == 0) {
      std::istringstream nums(line);
      double x, y;
      nums >> x >> y;
      moves.push_back({x, y});
    }
  }
  return moves;
}

// Prints each number with %g and joins them with spaces, e.g. [0 0 100 30.0] gives "0 0 100 30". A
// null array gives an empty string, so a missing entry compares equal to "".
std::string ArrayText(const CPDF_Array* pArray) {
  std::string out;
  for (int i = 0; pArray && i < pArray->GetCount(); i++) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%g", pArray->GetNumberAt(i));
    out += (i ? " " : "") + std::string(buf);
  }
  return out;
}

TEST_F(Appearance, MissingDefaultFontBecomesHelveticaWithAutomaticSize) {
  // The default appearance names /Helv at size 0, but the resources hold only /F1 (the Courier of
  // object 7), so the generator has to add a Helvetica of its own.
  Generated g = Generate(FormPdf("/FT /Tx /Rect [10 10 210 40] /V (Hello)", "", "(/Helv 0 Tf 0 g)", "/F1 7 0 R"));
  ASSERT_EQ(g.result, 1);
  CPDF_Dictionary* pFonts = Object(*m_pdf, 3)->GetDict("DR")->GetDict("Font");
  CPDF_Dictionary* pHelv = pFonts->GetDict("Helv");
  ASSERT_TRUE(pHelv);
  // A nonzero number shows the added font was registered as an indirect object.
  EXPECT_NE(pHelv->GetObjNum(), 0u);
  EXPECT_EQ(pHelv->GetString("Subtype"), "Type1");
  EXPECT_EQ(pHelv->GetString("BaseFont"), "Helvetica");
  EXPECT_EQ(pHelv->GetString("Encoding"), "WinAnsiEncoding");
  // The body is 28 high: the largest step whose line fits is 25.
  EXPECT_NE(g.stream.find("/Helv 25 Tf\n(Hello) Tj\n"), std::string::npos) << g.stream;
  // The stream's resources copy the form's and name the font.
  EXPECT_TRUE(g.pStreamDict->GetDict("Resources")->GetDict("Font")->GetDict("Helv"));
}

// The field is 100 by 30. For 90 the box turns to 30 by 100, and the matrix maps a point (x, y) to
// (100 - y, x), so the box corner (30, 0) lands on (100, 30). 450 behaves as 90, while 45 and -90
// give an empty box and the identity matrix.
TEST_F(Appearance, RotationSetsBoxAndMatrix) {
  struct {
    int rotate;
    const char* bbox;
    const char* matrix;
  } cases[] = {
      {0, "0 0 100 30", "1 0 0 1 0 0"},     {90, "0 0 30 100", "0 1 -1 0 100 0"},
      {180, "0 0 100 30", "-1 0 0 -1 100 30"}, {270, "0 0 30 100", "0 -1 1 0 0 30"},
      {450, "0 0 30 100", "0 1 -1 0 100 0"},  {45, "0 0 0 0", "1 0 0 1 0 0"},
      {-90, "0 0 0 0", "1 0 0 1 0 0"},
  };
  for (const auto& c : cases) {
    Generated g = Generate(FormPdf("/FT /Tx /Rect [10 10 110 40] /V (R) /MK << /R " + std::to_string(c.rotate) + " >>"));
    ASSERT_EQ(g.result, 1) << c.rotate;
    EXPECT_EQ(ArrayText(g.pStreamDict->GetArray("BBox")), c.bbox) << c.rotate;
    EXPECT_EQ(ArrayText(g.pStreamDict->GetArray("Matrix")), c.matrix) << c.rotate;
  }
}

// The border colour comes from /MK /BC (blue). firstX follows the inset: solid defaults to 1,
// beveled and inset double a width of 1 to 2, underline uses its 3, and width 0 leaves 0.
TEST_F(Appearance, BorderStyles) {
  struct {
    const char* name;
    const char* bs;
    std::vector<const char*> present;
    std::vector<const char*> absent;
    double firstX;  // the body's left edge
  } cases[] = {
      {"solid", "", {"q\n0 0 1 rg\n0 0 100 30 re\n1 1 98 28 re\nf*\nQ\n"}, {}, 1},
      {"dashed", "/BS << /S /D /W 2 /D [4 2 1] >>", {"0 0 1 RG\n2 w [4 2] 1 d\n1 1 m\n1 29 l\n99 29 l\n99 1 l\n1 1 l S\n"},
       {"f*"}, 2},
      {"beveled",
       "/BS << /S /B /W 1 >>",
       {"1 g\n1 1 m\n1 29 l\n99 29 l\n98 28 l\n2 28 l\n2 2 l f\n", "0.5 g\n99 29 m\n99 1 l\n1 1 l\n2 2 l\n98 2 l\n98 28 l f\n",
        "0 0 1 rg\n0 0 100 30 re\n1 1 98 28 re f*\n"},
       {},
       2},
      {"inset", "/BS << /S /I >>", {"0.5 g\n", "0.75 g\n"}, {}, 2},
      {"underline", "/BS << /S /U /W 3 >>", {"0 0 1 RG\n3 w\n0 1.5 m\n100 1.5 l S\n"}, {"f*"}, 3},
      {"unknown style is solid", "/BS << /S /X >>", {"1 1 98 28 re\nf*\n"}, {}, 1},
      {"no width", "/BS << /W 0 >>", {}, {"f*", " w"}, 0},
  };
  // In the dashed case the 2-wide stroke runs along the middle of the border, 1 in from each side,
  // so its path goes round 1..99 by 1..29. The underline is a 3-wide line at y 1.5 across the full
  // width of 100.
  for (const auto& c : cases) {
    Generated g = Generate(FormPdf(std::string("/FT /Tx /Rect [10 10 110 40] /V (B) /MK << /BC [0 0 1] >> ") + c.bs));
    ASSERT_EQ(g.result, 1) << c.name;
    for (const char* text : c.present)
      EXPECT_NE(g.stream.find(text), std::string::npos) << c.name << " lacks " << text << "\n" << g.stream;
    for (const char* text : c.absent)
      EXPECT_EQ(g.stream.find(text), std::string::npos) << c.name << " has " << text << "\n" << g.stream;
    auto moves = Moves(g.stream);
    ASSERT_FALSE(moves.empty()) << c.name;
    EXPECT_DOUBLE_EQ(moves[0].first, c.firstX) << c.name;
  }
  // Without a border colour a solid border draws nothing, and only the text is saved and restored.
  Generated g = Generate(FormPdf("/FT /Tx /Rect [10 10 110 40] /V (B)"));
  // Counting "q\n" finds only the save around the text, since no border group is written.
  EXPECT_EQ(CountOf(g.stream, "q\n"), 1) << g.stream;
  EXPECT_EQ(g.stream.find("f*"), std::string::npos);
  // A background colour fills the box first.
  g = Generate(FormPdf("/FT /Tx /Rect [10 10 110 40] /V (B) /MK << /BG [1 1 0] >>"));
  // Position 0: the background fill is the very first thing in the stream.
  EXPECT_EQ(g.stream.find("q\n1 1 0 rg\n0 0 100 30 re f\nQ\n"), 0u) << g.stream;
}

// The field is 100 by 30 with a border of 1, so the body is 98 by 28 from (1, 1). Flag 8192 marks
// a password field, and /MaxLen cuts the value. The UTF-16 value's middle character has no glyph
// in Helvetica; it drops out and splits the text into two runs, each repeating Tf.
TEST_F(Appearance, TextFieldLayout) {
  struct {
    const char* name;
    const char* widget;
    std::vector<const char*> present;
    std::vector<const char*> absent;
  } cases[] = {
      {"fits: no clip", "/V (Hi)", {"/Tx BMC\nq\nBT\n0 g\n", "/Helv 12 Tf\n(Hi) Tj\nET\nQ\nEMC\n"}, {" re\nW\nn\n"}},
      {"too wide: clipped", "/V (A very long value that does not fit the field at all)", {"1 1 98 28 re\nW\nn\n"}, {}},
      {"password: one star per character", "/V (abc) /Ff 8192", {"(***) Tj\n"}, {"abc"}},
      {"limit", "/V (abcdef) /MaxLen 3", {"(abc) Tj\n"}, {"abcd"}},
      {"colour from the default appearance", "/V (c) /DA (1 0 0 rg /Helv 10 Tf)", {"BT\n1 0 0 rg\n", "/Helv 10 Tf\n(c) Tj\n"}, {}},
      {"characters outside the font vanish", "/V <FEFF0041 4E00 0042>",
       {"/Helv 12 Tf\n(A) Tj\n/Helv 12 Tf\n(B) Tj\n"}, {}},
      {"literal escapes", "/V (a\\(b\\)c)", {"(a\\(b\\)c) Tj\n"}, {}},
  };
  for (const auto& c : cases) {
    Generated g = Generate(FormPdf(std::string("/FT /Tx /Rect [10 10 110 40] ") + c.widget));
    if (std::string(c.name) == "characters outside the font vanish" && CPDF_GetSystemCharset() != 0)
      continue;  // another charset brings in a font that has the character
    ASSERT_EQ(g.result, 1) << c.name;
    for (const char* text : c.present)
      EXPECT_NE(g.stream.find(text), std::string::npos) << c.name << " lacks " << text << "\n" << g.stream;
    for (const char* text : c.absent)
      EXPECT_EQ(g.stream.find(text), std::string::npos) << c.name << " has " << text << "\n" << g.stream;
  }
}

// /Q 1 centres and 2 right-aligns; 7, like 0, leaves the text at the left edge. Centring "Hi" of
// width w at size 12 puts x at 1 + (98 - w) / 2.
TEST_F(Appearance, AlignmentAndVerticalCentring) {
  // The body runs from 1 to 99 across and from 1 to 29 up.
  for (int q : {0, 1, 2, 7}) {
    Generated g = Generate(FormPdf("/FT /Tx /Rect [10 10 110 40] /V (Hi) /Q " + std::to_string(q)));
    double width = Width("Hi") * 12 / 1000;
    double expected = q == 1 ? 1 + (98 - width) / 2 : q == 2 ? 99 - width : 1;
    auto moves = Moves(g.stream);
    ASSERT_EQ(moves.size(), 1u) << g.stream;
    EXPECT_NEAR(moves[0].first, expected, 0.001) << q;
    // Centred vertically: the line's box (ascent to descent) halfway up the body.
    double height = (Ascent() - Descent()) * 12 / 1000;
    // Descent is negative, so subtracting it lifts the baseline above the bottom of the centred
    // line box.
    EXPECT_NEAR(moves[0].second, 1 + (28 - height) / 2 - Descent() * 12 / 1000, 0.001);
  }
  // Multi-line text starts at the top, one line below the other.
  Generated g = Generate(FormPdf("/FT /Tx /Rect [10 10 110 80] /V (one\\rtwo) /Ff 4096"));
  // The field is 70 high, so the body's top is 69. Flag 4096 makes it multi-line, and "\r" splits
  // the value into two lines.
  auto moves = Moves(g.stream);
  ASSERT_EQ(moves.size(), 2u) << g.stream;
  EXPECT_NEAR(moves[0].first, 1, 0.001);
  // The first baseline sits one ascent below the body's top.
  EXPECT_NEAR(moves[0].second, 69 - Ascent() * 12 / 1000, 0.001);
  // The second move is relative: one line height, ascent to descent, straight down.
  EXPECT_NEAR(moves[1].second, -(Ascent() - Descent()) * 12 / 1000, 0.001);
  // Both lines fit, so no clip is written.
  EXPECT_EQ(g.stream.find(" re\nW\nn\n"), std::string::npos);
}

TEST_F(Appearance, CombWritesEveryCharacterInItsCell) {
  // Flag 16777216 marks a comb, and /MaxLen 5 splits the 100-wide body into five cells of 20,
  // though only three characters are written.
  Generated g = Generate(FormPdf("/FT /Tx /Rect [0 0 102 30] /V (abc) /Ff 16777216 /MaxLen 5"));
  ASSERT_EQ(g.result, 1);
  EXPECT_EQ(CountOf(g.stream, " Td\n"), 3) << g.stream;
  EXPECT_EQ(CountOf(g.stream, " Tj\n"), 3);
  // The font is set once for all cells.
  EXPECT_EQ(CountOf(g.stream, " Tf\n"), 1);
  // Cells of 20 from x 1: each character centred in its own.
  auto moves = Moves(g.stream);
  ASSERT_EQ(moves.size(), 3u);
  double x = 0;
  for (int i = 0; i < 3; i++) {
    x += moves[i].first;
    // For character i the absolute x is 1 + 20 i + 10 minus half its width; for "a" (i = 0) that
    // is 11 - w / 2.
    EXPECT_NEAR(x, 1 + 20 * i + 10 - Width(std::string(1, "abc"[i])) * 12 / 1000 / 2, 0.001) << i;
  }
}

TEST_F(Appearance, ComboBox) {
  // Flag 131072 makes the choice field a combo box; its body is 98 by 18 from (1, 1).
  Generated g = Generate(FormPdf("/FT /Ch /Ff 131072 /Rect [0 0 100 20] /V (Pear) /Opt [(Apple) (Pear)]"));
  ASSERT_EQ(g.result, 1);
  // The edit part is clipped left of the 13-wide button at the body's right edge.
  EXPECT_NE(g.stream.find("/Tx BMC\nq\n1 1 85 18 re\nW\nn\nBT\n0 g\n"), std::string::npos) << g.stream;
  EXPECT_NE(g.stream.find("(Pear) Tj\n"), std::string::npos);
  // The 13-wide button runs from x 86 to 99, leaving 85 for the edit part.
  EXPECT_NE(g.stream.find("q\n0.862745 0.862745 0.862745 rg\n86 1 13 18 re f\nQ\n"), std::string::npos);
  EXPECT_NE(g.stream.find("q\n1 g\n87 2 m\n"), std::string::npos);
  // The arrow is 6 wide and 3 tall, centred on the button. Its middle x is 86 + 13 / 2 = 92.5, and
  // its top edge at 11.5 sits 1.5 above the body's middle at 10. Its colour operator carries a
  // leading space, which the later search for " 0 g" relies on.
  EXPECT_NE(g.stream.find("q\n 0 g\n89.5 11.5 m\n95.5 11.5 l\n92.5 8.5 l\n89.5 11.5 l f\nQ\n"), std::string::npos);
  // Six units tall or less: the button and its border but no arrow.
  g = Generate(FormPdf("/FT /Ch /Ff 131072 /Rect [0 0 100 8] /V (Pear)"));
  ASSERT_EQ(g.result, 1);
  EXPECT_NE(g.stream.find("86 1 13 6 re f\n"), std::string::npos) << g.stream;
  EXPECT_NE(g.stream.find("0.5 g\n"), std::string::npos);
  EXPECT_EQ(g.stream.find(" 0 g\n"), std::string::npos);
}

TEST_F(Appearance, ListBox) {
  // Options in three forms: a plain string, an [export display] pair shown by its second string,
  // and a number.
  const std::string opts = "/Opt [(Apple) [(b) (Banana)] (Cherry) 7]";
  // /I [1] selects the second option, Banana.
  Generated g = Generate(FormPdf("/FT /Ch /Rect [0 0 100 60] /I [1] " + opts));
  ASSERT_EQ(g.result, 1);
  EXPECT_EQ(g.stream.find("/Tx BMC\nq\n1 1 98 58 re\nW\nn\n"), 0u) << g.stream;
  // The selected option (display text of an array option) in white on the highlight.
  size_t highlight = g.stream.find("q\n0 0.2 0.443137 rg\n1 ");
  ASSERT_NE(highlight, std::string::npos) << g.stream;
  EXPECT_LT(highlight, g.stream.find("1 g\n"));
  EXPECT_LT(g.stream.find("1 g\n"), g.stream.find("(Banana) Tj"));
  EXPECT_LT(g.stream.find("(Apple) Tj"), g.stream.find("(Banana) Tj"));
  EXPECT_LT(g.stream.find("(Banana) Tj"), g.stream.find("(Cherry) Tj"));
  // Four text objects, one for each written entry.
  EXPECT_EQ(CountOf(g.stream, "BT\n"), 4);
  // Items below the body are left out; the top index skips the first ones.
  g = Generate(FormPdf("/FT /Ch /Rect [0 0 100 30] /TI 1 " + opts));
  EXPECT_EQ(g.stream.find("Apple"), std::string::npos) << g.stream;
  EXPECT_NE(g.stream.find("(Banana) Tj"), std::string::npos);
  EXPECT_NE(g.stream.find("(Cherry) Tj"), std::string::npos);
  EXPECT_EQ(CountOf(g.stream, "BT\n"), 3);
  // A top index past the options, or a negative one, writes no item twice and nothing beyond.
  g = Generate(FormPdf("/FT /Ch /Rect [0 0 100 30] /TI 9 " + opts));
  EXPECT_EQ(g.result, 1);
  EXPECT_EQ(g.stream, "");
  // A large negative top index makes the list start at the first option.
  g = Generate(FormPdf("/FT /Ch /Rect [0 0 100 30] /TI -2000000000 " + opts));
  EXPECT_NE(g.stream.find("(Apple) Tj"), std::string::npos) << g.stream;
}

// The check box (object 5) has no "AS", and its parent (object 6) has /AS /On. Object 7 carries
// flag 65536, a push button. The form has no "DR".
TEST_F(Appearance, Buttons) {
  // A check box without "AS" takes its parent's.
  std::string pdf = tolmark::test::AssemblePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>",
      "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
      "<< /Fields [6 0 R] /DA (/Helv 0 Tf 0 g) >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [5 0 R 7 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /Rect [0 0 10 10] >>",
      "<< /FT /Btn /AS /On /Kids [5 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /Parent 6 0 R /Rect [0 0 10 10] >>",
  });
  LoadedPdf doc(pdf);
  CPDF_Dictionary* pCheck = Object(doc, 5);
  // Buttons report 0 even though the check box's state gets filled in.
  EXPECT_EQ(CPDF_GenerateWidgetAP(doc.doc(), pCheck), 0);
  EXPECT_EQ(pCheck->GetString("AS"), "On");
  // The copied state stays a name, not a string.
  EXPECT_TRUE(pCheck->GetElement("AS")->IsName());
  CPDF_Dictionary* pPush = Object(doc, 7);
  EXPECT_EQ(CPDF_GenerateWidgetAP(doc.doc(), pPush), 0);
  EXPECT_FALSE(pPush->KeyExist("AS"));
  EXPECT_FALSE(pPush->KeyExist("AP"));
}

// Object 7 is an existing flate-compressed appearance with its own font /F9.
TEST_F(Appearance, ExistingStreamIsRewritten) {
  std::string pdf = tolmark::test::AssemblePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>",
      "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
      "<< /DR << /Font << /Helv 6 0 R >> >> /DA (/Helv 9 Tf 0 g) >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [5 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /Rect [0 0 50 20] /V (new) /AP << /N 7 0 R >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Length 8 /Filter /FlateDecode /Resources << /Font << /F9 6 0 R >> >> >>\nstream\nold text\nendstream",
  });
  LoadedPdf doc(pdf);
  ASSERT_EQ(CPDF_GenerateWidgetAP(doc.doc(), Object(doc, 5)), 1);
  CPDF_Stream* pStream = NormalAppearance(Object(doc, 5));
  // The stream keeps its object number: it is rewritten in place, not replaced.
  ASSERT_EQ(pStream->GetObjNum(), 7u);
  EXPECT_NE(StreamText(pStream).find("(new) Tj"), std::string::npos);
  // The new data is written unencoded, so the old filter goes.
  EXPECT_FALSE(pStream->GetDict()->KeyExist("Filter"));
  CPDF_Dictionary* pFonts = pStream->GetDict()->GetDict("Resources")->GetDict("Font");
  // Existing resources survive, and the form's /Helv is added as a reference to object 6.
  EXPECT_TRUE(pFonts->GetDict("F9"));
  EXPECT_EQ(pFonts->GetDict("Helv")->GetObjNum(), 6u);
}

// Cases with result 0 must leave the widget without "AP". The cases with 1 use extreme sizes,
// lengths, rectangles and border widths that the generator must still report as done.
TEST_F(Appearance, DamagedFieldsFailCleanly) {
  struct {
    const char* name;
    std::string pdf;
    int result;
  } cases[] = {
      {"no Tf in the default appearance", FormPdf("/FT /Tx /Rect [0 0 50 20] /V (x)", "", "(0 g)"), 0},
      {"Tf with one operand", FormPdf("/FT /Tx /Rect [0 0 50 20] /V (x)", "", "(/Helv Tf)"), 0},
      {"empty default appearance", FormPdf("/FT /Tx /Rect [0 0 50 20] /V (x)", "", "()"), 0},
      {"no font dictionary in the resources",
       tolmark::test::AssemblePdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /DA (/Helv 0 Tf) >> >>",
                                   "<< /Type /Pages /Kids [] /Count 0 >>", "<< >>", "<< >>",
                                   "<< /Subtype /Widget /FT /Tx /Rect [0 0 9 9] >>"}),
       0},
      {"no form", tolmark::test::AssemblePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
                                              "<< >>", "<< >>", "<< /Subtype /Widget /FT /Tx /Rect [0 0 9 9] >>"}),
       0},
      {"a field tree that loops", FormPdf("/Parent 5 0 R /Rect [0 0 50 20]"), 0},
      {"not a widget", FormPdf("/Subtype /Text /FT /Tx /Rect [0 0 50 20]"), 0},
      {"huge font size", FormPdf("/FT /Tx /Rect [0 0 50 20] /V (abc)", "", "(/Helv 99999999999999999999 Tf)"), 1},
      {"negative font size", FormPdf("/FT /Tx /Rect [0 0 50 20] /V (abc) /Ff 4096", "", "(/Helv -5 Tf)"), 1},
      {"huge comb", FormPdf("/FT /Tx /Rect [0 0 50 20] /V (abc) /Ff 16777216 /MaxLen 2147483647"), 1},
      {"negative comb", FormPdf("/FT /Tx /Rect [0 0 50 20] /V (abc) /Ff 16777216 /MaxLen -4"), 1},
      {"huge rectangle", FormPdf("/FT /Tx /Rect [-1e30 -1e30 1e30 1e30] /V (abc) /Ff 4096", "", "(/Helv 0 Tf)"), 1},
      {"inverted rectangle", FormPdf("/FT /Ch /Ff 131072 /Rect [100 50 0 0] /V (abc)"), 1},
      {"thick border", FormPdf("/FT /Ch /Rect [0 0 10 10] /Opt [(a)] /BS << /W 1e20 >>"), 1},
  };
  for (const auto& c : cases) {
    // In "no font dictionary" and "no form", objects 3 and 4 are empty dictionaries, so object 5
    // is still the widget the fixture reads.
    Generated g = Generate(c.pdf);
    EXPECT_EQ(g.result, c.result) << c.name;
    if (c.result == 0) {
      // The widget pointer is null when the document didn't load, which also counts as having no
      // "AP".
      EXPECT_FALSE(g.pWidget && g.pWidget->KeyExist("AP")) << c.name;
    }
  }
}

// CPDF_ParseDAColor takes the colour from a default appearance string. When there are two colours
// the first wins, and when there are none the operator is empty.
TEST_F(Appearance, Colours) {
  struct {
    const char* da;
    const char* op;
  } cases[] = {{"0.5 g", "0.5 g\n"},           {"1 0 0 rg", "1 0 0 rg\n"}, {"0 0 0 1 k", "0 0 0 1 k\n"},
               {"/Helv 9 Tf", ""},             {"1 g 0 1 0 rg", "1 g\n"}};
  for (const auto& c : cases)
    EXPECT_EQ(CPDF_BuildColorOperator(CPDF_ParseDAColor(c.da), TRUE), c.op) << c.da;
  EXPECT_EQ(CPDF_BuildColorOperator(CPDF_FieldColor(PDFFIELDCOLOR_CMYK, 0.1f, 0.2f, 0.3f, 0.4f), FALSE),
            "0.1 0.2 0.3 0.4 K\n");
  EXPECT_EQ(CPDF_BuildColorOperator(CPDF_FieldColor(PDFFIELDCOLOR_GRAY, 0.25f), FALSE), "0.25 G\n");
  // A default-constructed colour writes nothing.
  EXPECT_EQ(CPDF_BuildColorOperator(CPDF_FieldColor(), TRUE), "");
}

}  // namespace
