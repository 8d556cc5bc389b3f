// The content parser and its operators on small hand-made pages: paths, clipping, operands,
// inline images, forms, graphics-state dictionaries, colours, marked content, bad input.
#include "fpdfapi/fonts/cpdf_font.h"
#include "fpdfapi/fpdf_page/cpdf_contentparser.h"
#include "fpdfapi/fpdf_page/cpdf_image.h"
#include "fpdfapi/fpdf_page/cpdf_pattern.h"
#include "fpdfapi/fpdf_page/cpdf_streamcontentparser.h"
#include "fxcodec/fx_codec_icc.h"
#include "pages_test_support.h"

using pages_test::LoadedPdf;
using pages_test::Objects;
using pages_test::OnePagePdf;
using pages_test::StreamObject;

namespace {

::testing::Environment* const g_Env = ::testing::AddGlobalTestEnvironment(new pages_test::ModulesEnvironment);

struct Point {
  float x, y;
  int flag;
};

std::vector<Point> PathPoints(const CPDF_PageObject* pObj) {
  std::vector<Point> out;
  const CFX_PathPoints* pPoints = static_cast<const CPDF_PathObject*>(pObj)->m_Path.GetObject();
  for (int i = 0; pPoints && i < pPoints->GetPointCount(); i++)
    out.push_back({pPoints->GetPointX(i), pPoints->GetPointY(i), pPoints->GetFlag(i)});
  return out;
}

// The page's objects as kinds: "path", "image", ...
std::string Kinds(const CPDF_PageObjectHolder* pHolder) {
  static const char* const kNames[] = {"", "text", "path", "image", "shading", "form"};
  std::string out;
  for (CPDF_PageObject* pObj : Objects(pHolder))
    out += std::string(out.empty() ? "" : " ") + kNames[pObj->m_Type];
  return out;
}

}  // namespace

TEST(Content, PathsAreBuiltAsTheOperatorsSay) {
  const struct {
    const char* content;
    std::vector<Point> points;
  } table[] = {
      {"10 20 m 30 40 l 50 60 l h S", {{10, 20, 6}, {30, 40, 2}, {50, 60, 2}, {10, 20, 3}}},
      // A second move-to replaces the first; a line-to before any move-to is dropped.
      {"5 5 l 1 1 m 2 2 m 3 3 l S", {{2, 2, 6}, {3, 3, 2}}},
      // "h" at the start point closes the last point; b* closes with a line.
      {"0 0 m 10 0 l 0 0 l h S", {{0, 0, 6}, {10, 0, 2}, {0, 0, 3}}},
      {"0 0 m 10 0 l b*", {{0, 0, 6}, {10, 0, 2}, {0, 0, 3}}},
      {"1 2 3 4 re f", {{1, 2, 6}, {4, 2, 2}, {4, 6, 2}, {1, 6, 2}, {1, 2, 3}}},
      // Curves: v starts at the current point, y repeats its end point.
      {"0 0 m 1 1 2 2 3 3 c 4 4 5 5 v 6 6 7 7 y S",
       {{0, 0, 6}, {1, 1, 4}, {2, 2, 4}, {3, 3, 4}, {3, 3, 4}, {4, 4, 4}, {5, 5, 4}, {6, 6, 4}, {7, 7, 4},
        {7, 7, 4}}},
      // Seventeen numbers before re: the last four count.
      {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 re f", {{14, 15, 6}, {30, 15, 2}, {30, 32, 2}, {14, 32, 2}, {14, 15, 3}}},
      // A trailing move-to is dropped.
      {"0 0 m 5 5 l 9 9 m S", {{0, 0, 6}, {5, 5, 2}}},
  };
  for (const auto& c : table) {
    LoadedPdf pdf(OnePagePdf(c.content));
    std::unique_ptr<CPDF_Page> page = pdf.Page(0);
    ASSERT_EQ(Kinds(page.get()), "path") << c.content;
    std::vector<Point> got = PathPoints(Objects(page.get())[0]);
    ASSERT_EQ(got.size(), c.points.size()) << c.content;
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(got[i].x, c.points[i].x) << c.content << " point " << i;
      EXPECT_EQ(got[i].y, c.points[i].y) << c.content << " point " << i;
      EXPECT_EQ(got[i].flag, c.points[i].flag) << c.content << " point " << i;
    }
  }
}

TEST(Content, PaintingOperatorsSetFillAndStroke) {
  const struct {
    const char* op;
    int fill;
    bool stroke;
  } table[] = {{"f", 2, false}, {"F", 2, false}, {"f*", 1, false}, {"S", 0, true}, {"s", 0, true},
               {"B", 2, true},  {"B*", 1, true}, {"b", 2, true},   {"b*", 1, true}};
  for (const auto& c : table) {
    LoadedPdf pdf(OnePagePdf(std::string("2 w 0 0 m 10 0 l 10 10 l ") + c.op));
    std::unique_ptr<CPDF_Page> page = pdf.Page(0);
    ASSERT_EQ(Kinds(page.get()), "path") << c.op;
    CPDF_PathObject* pPath = static_cast<CPDF_PathObject*>(Objects(page.get())[0]);
    EXPECT_EQ(pPath->m_FillType, c.fill) << c.op;
    EXPECT_EQ(!!pPath->m_bStroke, c.stroke) << c.op;
    // The box of a stroke grows by half the line width (mitred joins may add more).
    if (c.stroke)
      EXPECT_LE(pPath->m_Left, -1.0f) << c.op;
    else
      EXPECT_EQ(pPath->m_Left, 0.0f) << c.op;
  }
  // A stroke of width 0 has a box 0.5 larger on each side than its points.
  LoadedPdf pdf(OnePagePdf("0 w 10 10 m 20 30 l S"));
  std::unique_ptr<CPDF_Page> page = pdf.Page(0);
  CPDF_PageObject* pObj = Objects(page.get())[0];
  EXPECT_EQ(pObj->m_Left, 9.5f);
  EXPECT_EQ(pObj->m_Bottom, 9.5f);
  EXPECT_EQ(pObj->m_Right, 20.5f);
  EXPECT_EQ(pObj->m_Top, 30.5f);
}

TEST(Content, ClipPaths) {
  // W n after a rectangle clips what follows and draws nothing itself.
  LoadedPdf cut(OnePagePdf("10 10 50 50 re W n 0 0 100 100 re f"));
  std::unique_ptr<CPDF_Page> page = cut.Page(0);
  ASSERT_EQ(Kinds(page.get()), "path");
  CPDF_PageObject* pObj = Objects(page.get())[0];
  ASSERT_EQ(pObj->m_ClipPath.GetPathCount(), 1);
  EXPECT_EQ(pObj->m_ClipPath.GetClipType(0), 2);
  CFX_FloatRect clip = pObj->m_ClipPath.GetClipBox();
  EXPECT_EQ(clip, CFX_FloatRect(10, 10, 60, 60));

  // A clip that contains the object is dropped after parsing; the even-odd type is kept.
  LoadedPdf inside(OnePagePdf("0 0 200 200 re W* n 10 10 5 5 re f 0 0 300 300 re f"));
  page = inside.Page(0);
  std::vector<CPDF_PageObject*> objs = Objects(page.get());
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_TRUE(objs[0]->m_ClipPath.IsNull());
  ASSERT_EQ(objs[1]->m_ClipPath.GetPathCount(), 1);
  EXPECT_EQ(objs[1]->m_ClipPath.GetClipType(0), 1);

  // A smaller rectangle inside the first replaces it; a larger one keeps both. A clip after a
  // single move-to is an empty rectangle.
  LoadedPdf merged(OnePagePdf("0 0 100 100 re W n 10 10 20 20 re W n 0 0 300 300 re f "
                              "q 0 0 5 5 re W n 0 0 300 300 re W n 0 0 300 300 re f Q "
                              "5 5 m W n 0 0 300 300 re f"));
  page = merged.Page(0);
  objs = Objects(page.get());
  ASSERT_EQ(objs.size(), 3u);
  EXPECT_EQ(objs[0]->m_ClipPath.GetPathCount(), 1);
  EXPECT_EQ(objs[0]->m_ClipPath.GetClipBox(), CFX_FloatRect(10, 10, 30, 30));
  EXPECT_EQ(objs[1]->m_ClipPath.GetPathCount(), 3);
  ASSERT_EQ(objs[2]->m_ClipPath.GetPathCount(), 2);
  EXPECT_EQ(objs[2]->m_ClipPath.GetClipBox(), CFX_FloatRect(0, 0, 0, 0));
}

TEST(Content, UnknownOperatorsAndOperandCounts) {
  const struct {
    const char* content;
    const char* kinds;
  } table[] = {
      {"foo 0 0 1 1 re f", "path"},         // only operator characters: skipped
      {"abc 0 0 1 1 re f", ""},             // "a" is none: the rest of the content is dropped
      {"BX abc EX 0 0 1 1 re f", "path"},   // inside BX ... EX nothing aborts
      {"1 0 rg 0 0 1 1 re f", ""},          // rg wants exactly three operands
      {"0 0 1 1 re f 1 0 0 0 0 k 0 0 1 1 re f", "path"},
      {"0 0 1 1 re f 1 RG 0 0 1 1 re f", "path"},
      {"1 m 5 5 l S", ""},                  // m wants exactly two
      {"Q Q Q 0 0 1 1 re f", "path"},       // Q without q is ignored
      {"0 0 1 1 re f % a comment 5 5 l\n0 0 2 2 re f", "path path"},
  };
  for (const auto& c : table) {
    LoadedPdf pdf(OnePagePdf(c.content));
    std::unique_ptr<CPDF_Page> page = pdf.Page(0);
    EXPECT_EQ(Kinds(page.get()), c.kinds) << c.content;
  }
}

TEST(Content, ScannerReadsStringsNamesAndNumbers) {
  const char kData[] = "(a\\101\\nb) <414> (x(y)z\\\r\nw) /Name#20X 12 -3.5 [1 [2]] << /K /V >> true null";
  CPDF_ContentSyntax syntax(reinterpret_cast<FX_LPCBYTE>(kData), sizeof(kData) - 1);
  ASSERT_EQ(syntax.ParseNextElement(), CPDF_ContentSyntax::Others);
  EXPECT_EQ(syntax.GetObject()->GetString(), "aA\nb");
  ASSERT_EQ(syntax.ParseNextElement(), CPDF_ContentSyntax::Others);
  EXPECT_EQ(syntax.GetObject()->GetString(), CFX_ByteString("\x41\x40", 2));
  ASSERT_EQ(syntax.ParseNextElement(), CPDF_ContentSyntax::Others);
  EXPECT_EQ(syntax.GetObject()->GetString(), "x(y)zw");
  ASSERT_EQ(syntax.ParseNextElement(), CPDF_ContentSyntax::Name);
  EXPECT_EQ(CFX_ByteString(syntax.GetWord()), "/Name#20X");
  ASSERT_EQ(syntax.ParseNextElement(), CPDF_ContentSyntax::Number);
  ASSERT_EQ(syntax.ParseNextElement(), CPDF_ContentSyntax::Number);
  // Arrays inside an operand array are not kept: their elements join the outer array.
  ASSERT_EQ(syntax.ParseNextElement(), CPDF_ContentSyntax::Others);
  ASSERT_EQ(syntax.GetObject()->GetType(), static_cast<FX_DWORD>(PDFOBJ_ARRAY));
  EXPECT_EQ(syntax.GetObject()->AsArray()->GetCount(), 2);
  while (syntax.ParseNextElement() != CPDF_ContentSyntax::EndOfData) {
  }

  // Name operands are decoded, long ones kept whole; they reach marked content as tags.
  std::string longName(40, 'L');
  LoadedPdf pdf(OnePagePdf("/Name#20X BMC /" + longName + " BMC 0 0 1 1 re f EMC EMC"));
  std::unique_ptr<CPDF_Page> page = pdf.Page(0);
  ASSERT_EQ(Kinds(page.get()), "path");
  const CPDF_ContentMarkData* pMark = Objects(page.get())[0]->m_ContentMark.GetObject();
  ASSERT_NE(pMark, nullptr);
  ASSERT_EQ(pMark->CountItems(), 2);
  EXPECT_EQ(pMark->GetItem(0).m_MarkName, "Name X");
  EXPECT_EQ(pMark->GetItem(1).m_MarkName, CFX_ByteString(longName.c_str()));
}

TEST(Content, DeeplyNestedOperandsAreBrokenContent) {
  std::string deep(5000, '[');
  LoadedPdf pdf(OnePagePdf("0 0 1 1 re f " + deep + " 0 0 2 2 re f"));
  std::unique_ptr<CPDF_Page> page = pdf.Page(0);
  EXPECT_EQ(Kinds(page.get()).substr(0, 4), "path");
}

TEST(Content, InlineImages) {
  // Abbreviated keys and values are expanded; the data runs up to "EI".
  LoadedPdf gray(OnePagePdf("q 40 0 0 20 10 10 cm BI /W 4 /H 2 /BPC 8 /CS /G ID 12345678 EI Q 0 0 1 1 re f"));
  std::unique_ptr<CPDF_Page> page = gray.Page(0);
  ASSERT_EQ(Kinds(page.get()), "image path");
  CPDF_ImageObject* pImage = static_cast<CPDF_ImageObject*>(Objects(page.get())[0]);
  ASSERT_NE(pImage->m_pImage, nullptr);
  EXPECT_TRUE(pImage->m_pImage->IsInline());
  CPDF_Stream* pStream = pImage->m_pImage->GetStream();
  CPDF_Dictionary* pDict = pStream->GetDict();
  EXPECT_EQ(pStream->GetRawSize(), 8u);
  EXPECT_EQ(pDict->GetInteger("Length"), 8);
  EXPECT_EQ(pDict->GetInteger("Width"), 4);
  EXPECT_EQ(pDict->GetInteger("Height"), 2);
  EXPECT_EQ(pDict->GetInteger("BitsPerComponent"), 8);
  EXPECT_EQ(pDict->GetString("ColorSpace"), "DeviceGray");
  EXPECT_EQ(pDict->GetString("Subtype"), "Image");
  EXPECT_EQ(pImage->GetRect(), CFX_FloatRect(10, 10, 50, 30));

  // Without a colour space one bit per pixel: 10 x 3 takes 6 bytes.
  LoadedPdf mask(OnePagePdf("BI /W 10 /H 3 /IM true ID ABCDEF EI"));
  page = mask.Page(0);
  ASSERT_EQ(Kinds(page.get()), "image");
  EXPECT_EQ(static_cast<CPDF_ImageObject*>(Objects(page.get())[0])->m_pImage->GetStream()->GetRawSize(), 6u);

  // Filtered data is decoded to find its end (the data itself is kept encoded).
  LoadedPdf hex(OnePagePdf("BI /W 2 /H 1 /BPC 8 /CS /RGB /F /AHx ID 010203040506> EI 0 0 1 1 re f"));
  page = hex.Page(0);
  ASSERT_EQ(Kinds(page.get()), "image path");
  EXPECT_EQ(static_cast<CPDF_ImageObject*>(Objects(page.get())[0])->m_pImage->GetDict()->GetString("Filter"),
            "ASCIIHexDecode");

  // Another keyword before "ID": the image is dropped and what follows "BI" is ordinary content.
  // Data that runs to the end makes a short image; an unknown filter or a size beyond 32 bits
  // makes none, and parsing goes on after "EI".
  const struct {
    const char* content;
    const char* kinds;
  } table[] = {
      {"BI /W 1 /H 1 Foo 0 0 1 1 re f", "path"},
      {"0 0 1 1 re f BI /W 100 /H 100 /BPC 8 /CS /G ID abc", "path image"},
      {"0 0 1 1 re f BI /W 1 /H 1 /BPC 8 /CS /G /F /Foo ID xyz EI 0 0 2 2 re f", "path path"},
      {"BI /W 2147483647 /H 2147483647 /BPC 32 /CS /CMYK ID x EI 0 0 1 1 re f", "path"},
  };
  for (const auto& c : table) {
    LoadedPdf pdf(OnePagePdf(c.content));
    page = pdf.Page(0);
    EXPECT_EQ(Kinds(page.get()), c.kinds) << c.content;
  }
}

// Where a recording parse stops following the content as other readers do: at an operator it
// cannot read, and where it reads on past what it cannot close for certain (an inline image
// without its EI right after its data, a dictionary broken off, an array the data ends in), or a
// path begun and not painted before that. The last place stands there, in the state in force there.
TEST(Content, RecordsWhereTheContentIsNoLongerRead) {
  const struct {
    const char* content;
    const char* unread;  // where the part not read begins; null: read to the end
  } table[] = {
      {"q 40 0 0 20 10 10 cm BI /W 4 /H 2 /BPC 8 /CS /G ID 12345678 EI Q 0 0 1 1 re f", nullptr},
      {"BI /W 4 /H 2 /BPC 8 /CS /G ID 12345678\nEI", nullptr},
      {"BI /W 2 /H 1 /BPC 8 /CS /RGB /F /AHx ID 010203040506> EI 0 0 1 1 re f", nullptr},
      {"BI /W 2 /H 1 /BPC 8 /CS /G /F /A85 ID J3X~> EI 0 0 1 1 re f", nullptr},
      {"0 0 1 1 re f BI /W 100 /H 100 /BPC 8 /CS /G ID abc", "BI"},
      {"BI /W 4 /H 4 /CS /G /BPC 8 ID 0123456789ab EI Q 0 0 1 1 re f BI /W 1 /H 1 /CS /G /BPC 8 ID x EI", "BI"},
      {"BI /W 2 /H 1 /BPC 8 /CS /G ID xyjunk EI 0 0 1 1 re f", "BI"},
      {"0 0 1 1 re f BI /W 1 /H 1 Foo 0 0 1 1 re f", "BI"},
      {"0 0 1 1 re f BI /W 1 /H 1 /BPC 8 /CS /G /F /Foo ID xyz EI 0 0 2 2 re f", "BI"},
      {"0 0 1 1 re f /Tag << /A 1 BT ET 0 0 2 2 re f", "/Tag"},
      {"0 0 1 1 re f /Tag << /A >> BDC 0 0 2 2 re f EMC", "/Tag"},
      {"0 0 1 1 re f [ 1 2", "[ 1"},
      {"[ 3 BT ET ] 0 d 0 0 1 1 re f", nullptr},
      {"BT /F1 12 Tf 20 150 Td (a) Tj 10 10 m 60 60 l ET potato 0 0 1 1 re f", "10 10 m"},
      {"0 0 m 5 5 l BI /W 1 /H 1 /CS /G /BPC 8 ID xy EI S", "0 0 m"},
  };
  const std::string fonts = "<< /Font << /F1 5 0 R >> >>";
  const std::vector<std::string> helvetica = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  for (const auto& c : table) {
    SCOPED_TRACE(c.content);
    LoadedPdf pdf(OnePagePdf(c.content, fonts, helvetica));
    CPDF_ContentRecord record;
    CPDF_ParseOptions options;
    options.m_pRecord = &record;
    std::unique_ptr<CPDF_Page> page = pdf.Page(0, &options);
    ASSERT_NE(page, nullptr);
    std::string content = c.content;
    size_t unread = c.unread ? content.find(c.unread) : content.size();
    // The operands or operator may be counted from the white space before them.
    EXPECT_LE(record.m_Unread, unread);
    EXPECT_GE(record.m_Unread + 1, unread);
    ASSERT_FALSE(record.m_Seams.empty());
    EXPECT_EQ(record.m_Seams.back().offset, record.m_Unread);
    for (const CPDF_ContentRecord::TextBlock& block : record.m_TextBlocks)
      EXPECT_LE(block.end, record.m_Unread);
  }
  // The path begun in the text object: the place is there, where the text object is closed for
  // what is written and opened again, not after it.
  LoadedPdf pdf(OnePagePdf("BT /F1 12 Tf 20 150 Td (a) Tj 10 10 m 60 60 l ET potato", fonts, helvetica));
  CPDF_ContentRecord record;
  CPDF_ParseOptions options;
  options.m_pRecord = &record;
  std::unique_ptr<CPDF_Page> page = pdf.Page(0, &options);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(record.m_Seams.back().withinText);
  EXPECT_FALSE(record.m_Seams.back().inText);
  EXPECT_EQ(record.m_Seams.back().state.m_TextLineY, 150);
}

TEST(Content, PagesGatherTheirContentStreams) {
  // A number or an operator ends with its stream.
  std::string two = tolmark::test::AssemblePdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents [4 0 R 5 0 R 6 0 R] >>",
       StreamObject("0 0 m"), StreamObject("10 10 l S"), "42"});
  LoadedPdf pdf(two);
  std::unique_ptr<CPDF_Page> page = pdf.Page(0);
  ASSERT_EQ(Kinds(page.get()), "path");
  EXPECT_EQ(PathPoints(Objects(page.get())[0]).size(), 2u);
  for (const char* contents : {"[]", "42", "null"}) {
    LoadedPdf none(tolmark::test::AssemblePdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         std::string("<< /Type /Page /Parent 2 0 R /Contents ") + contents + " >>"}));
    page = none.Page(0);
    EXPECT_EQ(page->CountObjects(), 0) << contents;
    EXPECT_TRUE(page->IsParsed());
  }
}

namespace {

// Hands control back after every step.
class AlwaysPause : public IFX_Pause {
 public:
  FX_BOOL NeedToPauseNow() override {
    m_Calls++;
    return TRUE;
  }
  int m_Calls = 0;
};

// A page whose content is the streams given (objects 4 on), with resources.
std::string StreamsPdf(const std::vector<std::string>& streams, const std::string& resources = "<< >>") {
  std::string refs;
  for (size_t i = 0; i < streams.size(); i++)
    refs += std::to_string(4 + i) + " 0 R ";
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + resources +
                                          " /Contents [" + refs + "] >>"};
  for (const std::string& data : streams)
    objects.push_back(StreamObject(data));
  return tolmark::test::AssemblePdf(objects);
}

std::string Codes(const CPDF_PageObject* pObj) {
  const CPDF_TextObject* pText = static_cast<const CPDF_TextObject*>(pObj);
  std::string out;
  for (int i = 0; i < pText->CountItems(); i++)
    out += static_cast<char>(pText->GetCharCode(i));
  return out;
}

}  // namespace

// Streams are joined as they are, as other readers join them: a string, or an escape in it, goes
// on into the next stream, and so does a comment, up to its line's end; a number still ends with
// its stream.
TEST(Content, StringsAndCommentsRunOnIntoTheNextStream) {
  const char* const kFont = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  LoadedPdf text(StreamsPdf({"BT /F1 10 Tf (Pot", "ato) Tj (a\\", "101b) Tj ET"}, kFont));
  std::unique_ptr<CPDF_Page> page = text.Page(0);
  ASSERT_EQ(Kinds(page.get()), "text text");
  EXPECT_EQ(Codes(Objects(page.get())[0]), "Potato");
  EXPECT_EQ(Codes(Objects(page.get())[1]), "aAb");

  // "3 1" | "0 5 5 re": the last four numbers are 1 0 5 5 (3 10 5 5 if the streams ran together).
  LoadedPdf paths(StreamsPdf({"3 1", "0 5 5 re f 0 0 m 4 4 l S % runs on", " 1 1 m 9 9 l S\n2 2 m 8 8 l S"}));
  page = paths.Page(0);
  ASSERT_EQ(Kinds(page.get()), "path path path");
  EXPECT_EQ(PathPoints(Objects(page.get())[0])[0].x, 1.0f);
  EXPECT_EQ(PathPoints(Objects(page.get())[2])[0].x, 2.0f);

  // Where streams end is kept through a parse in steps: each stream ends in "1" and the next
  // begins with "0 0 1 1 re f", so every rectangle starts at 0 (at 10 if "1" and "0" joined).
  std::vector<std::string> many(400, "0 0 1 1 re f 1");
  LoadedPdf stepped(StreamsPdf(many));
  CPDF_Page steps;
  steps.Load(stepped.doc(), stepped.doc()->GetPage(0), FALSE);
  steps.StartParse();
  AlwaysPause pause;
  while (!steps.IsParsed())
    steps.ContinueParse(&pause);
  ASSERT_EQ(steps.CountObjects(), 400);
  for (CPDF_PageObject* pObj : Objects(&steps))
    ASSERT_EQ(PathPoints(pObj)[0].x, 0.0f);
}

TEST(Content, ParsingIsProgressive) {
  std::string content;
  for (int i = 0; i < 1000; i++)
    content += std::to_string(i % 200) + " 0 1 1 re f\n";
  LoadedPdf pdf(OnePagePdf(content));
  CPDF_Page page;
  page.Load(pdf.doc(), pdf.doc()->GetPage(0), FALSE);
  page.StartParse();
  AlwaysPause pause;
  int steps = 0;
  while (!page.IsParsed()) {
    int before = page.CountObjects();
    page.ContinueParse(&pause);
    int added = page.CountObjects() - before;
    // Each step adds at least 100 objects, except the last ones.
    if (!page.IsParsed() && added) {
      EXPECT_GE(added, 100);
    }
    ASSERT_LT(++steps, 100);
  }
  EXPECT_EQ(page.CountObjects(), 1000);
  EXPECT_GE(pause.m_Calls, 10);
}

TEST(Content, FormsAreNestedAndBounded) {
  // Form k draws a rectangle and form k+1: 40 levels. Levels 1 to 30 add objects (the page is 0).
  std::vector<std::string> forms;
  const int kForms = 40;
  for (int k = 0; k < kForms; k++) {
    std::string next = k + 1 < kForms ? "/X" + std::to_string(k + 1) + " Do" : "";
    std::string res = k + 1 < kForms ? " /Resources << /XObject << /X" + std::to_string(k + 1) + " " +
                                           std::to_string(6 + k) + " 0 R >> >>"
                                     : "";
    forms.push_back(StreamObject("0 0 1 1 re f " + next, " /Type /XObject /Subtype /Form /BBox [0 0 100 100]" + res));
  }
  LoadedPdf pdf(OnePagePdf("/X0 Do", "<< /XObject << /X0 5 0 R >> >>", forms));
  std::unique_ptr<CPDF_Page> page = pdf.Page(0);
  int levels = 0;
  const CPDF_PageObjectHolder* pHolder = page.get();
  while (pHolder) {
    std::vector<CPDF_PageObject*> objs = Objects(pHolder);
    const CPDF_PageObjectHolder* pNext = nullptr;
    for (CPDF_PageObject* pObj : objs) {
      if (pObj->m_Type == PDFPAGE_FORM)
        pNext = static_cast<CPDF_FormObject*>(pObj)->m_pForm;
    }
    if (pNext && pNext->CountObjects())
      levels++;
    pHolder = pNext;
  }
  EXPECT_EQ(levels, 30);

  // A form that draws itself, directly or through another, is drawn once on each chain.
  LoadedPdf loop(OnePagePdf("/A Do", "<< /XObject << /A 5 0 R >> >>",
                            {StreamObject("0 0 1 1 re f /A Do /B Do", " /Subtype /Form /BBox [0 0 9 9] "
                                                                      "/Resources << /XObject << /A 5 0 R /B 6 0 R >> >>"),
                             StreamObject("0 0 2 2 re f /A Do", " /Subtype /Form /BBox [0 0 9 9] "
                                                                "/Resources << /XObject << /A 5 0 R >> >>")}));
  page = loop.Page(0);
  ASSERT_EQ(Kinds(page.get()), "form");
  CPDF_Form* pA = static_cast<CPDF_FormObject*>(Objects(page.get())[0])->m_pForm;
  EXPECT_EQ(Kinds(pA), "path form");
  CPDF_Form* pB = static_cast<CPDF_FormObject*>(Objects(pA)[1])->m_pForm;
  EXPECT_EQ(Kinds(pB), "path");

  // A form drawn by forms that are drawn many times stops at the page's work bound.
  std::vector<std::string> fan;
  std::string many;
  for (int i = 0; i < 64; i++)
    many += "/N Do ";
  for (int k = 0; k < 6; k++)
    fan.push_back(StreamObject("0 0 1 1 re f " + (k < 5 ? many : std::string()),
                               " /Subtype /Form /BBox [0 0 9 9] /Resources << /XObject << /N " +
                                   std::to_string(6 + k) + " 0 R >> >>"));
  LoadedPdf bomb(OnePagePdf("/N Do", "<< /XObject << /N 5 0 R >> >>", fan));
  page = bomb.Page(0);
  EXPECT_TRUE(page->IsParsed());
}

namespace {

// The objects of a holder in drawing order, those inside forms in their place.
void Drawn(const CPDF_PageObjectHolder* pHolder, std::vector<CPDF_PageObject*>* pOut) {
  for (CPDF_PageObject* pObj : Objects(pHolder)) {
    if (pObj->m_Type == PDFPAGE_FORM)
      Drawn(static_cast<CPDF_FormObject*>(pObj)->m_pForm, pOut);
    else
      pOut->push_back(pObj);
  }
}

}  // namespace

// A form that lacks a resource finds it in the content that drew it, then further out, then in
// the page's resources (even where its own dictionary of that type exists), as other readers do.
TEST(Content, FormsFindMissingResourcesInTheContentAroundThem) {
  std::string image = StreamObject("abcdef", " /Type /XObject /Subtype /Image /Width 2 /Height 1 "
                                             "/ColorSpace /DeviceRGB /BitsPerComponent 8");
  LoadedPdf pdf(OnePagePdf(
      "/A Do", "<< /XObject << /A 5 0 R /Im 7 0 R >> >>",
      {StreamObject("/Im Do /B Do", " /Subtype /Form /BBox [0 0 9 9] /Resources << /XObject << /B 6 0 R /ImA 8 0 R >> "
                                    "/Font << /FA 9 0 R >> >>"),
       StreamObject("/ImA Do /Im Do /Missing Do BT /FA 10 Tf (x) Tj ET",
                    " /Subtype /Form /BBox [0 0 9 9] /Resources << /XObject << /Other 7 0 R >> >>"),
       image, image, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"}));
  for (FX_BOOL separate : {TRUE, FALSE}) {
    CPDF_ParseOptions options;
    options.m_bSeparateForm = separate;
    std::unique_ptr<CPDF_Page> page = pdf.Page(0, &options);
    std::vector<CPDF_PageObject*> drawn;
    Drawn(page.get(), &drawn);
    ASSERT_EQ(drawn.size(), 4u) << separate;
    const CPDF_Object* const kStreams[] = {pdf.doc()->GetIndirectObject(7), pdf.doc()->GetIndirectObject(8),
                                           pdf.doc()->GetIndirectObject(7)};
    for (int i = 0; i < 3; i++) {
      ASSERT_EQ(drawn[i]->m_Type, PDFPAGE_IMAGE) << separate << " object " << i;
      EXPECT_EQ(static_cast<CPDF_ImageObject*>(drawn[i])->m_pImage->GetStream(), kStreams[i]) << separate;
    }
    ASSERT_EQ(drawn[3]->m_Type, PDFPAGE_TEXT) << separate;
    EXPECT_EQ(drawn[3]->m_TextState.GetFont()->GetBaseFont(), "Courier") << separate;
  }
}

// A clip ("W") waiting for its path is not bound to the content it was set in: it comes out of a
// form to the next path painted after the form, and goes into a form drawn while it waits.
TEST(Content, AClipWaitingForItsPathGoesIntoAndOutOfForms) {
  LoadedPdf pdf(OnePagePdf("/Out Do 0 0 50 50 re f 100 100 20 20 re f W /In Do 0 0 200 200 re f",
                           "<< /XObject << /Out 5 0 R /In 6 0 R >> >>",
                           {StreamObject("q Q W", " /Subtype /Form /BBox [0 0 0 0]"),
                            StreamObject("5 5 10 10 re f 50 50 10 10 re f", " /Subtype /Form /BBox [0 0 200 200]")}));
  for (FX_BOOL separate : {TRUE, FALSE}) {
    CPDF_ParseOptions options;
    options.m_bSeparateForm = separate;
    options.m_bKeepContainingClips = TRUE;
    std::unique_ptr<CPDF_Page> page = pdf.Page(0, &options);
    std::vector<CPDF_PageObject*> drawn;
    Drawn(page.get(), &drawn);
    ASSERT_EQ(drawn.size(), 5u) << separate;
    // The first rectangle after Out takes the clip: the next one is clipped by it.
    EXPECT_TRUE(drawn[0]->m_ClipPath.IsNull()) << separate;
    ASSERT_FALSE(drawn[1]->m_ClipPath.IsNull()) << separate;
    EXPECT_EQ(drawn[1]->m_ClipPath.GetPathCount(), 1) << separate;
    EXPECT_EQ(drawn[1]->m_ClipPath.GetClipBox(), CFX_FloatRect(0, 0, 50, 50)) << separate;
    // Inside In, its first rectangle takes the page's W.
    ASSERT_FALSE(drawn[3]->m_ClipPath.IsNull()) << separate;
    EXPECT_EQ(drawn[3]->m_ClipPath.GetClipBox(), CFX_FloatRect(5, 5, 15, 15)) << separate;
    // After In nothing waits: the last rectangle keeps the page's clip alone.
    ASSERT_FALSE(drawn[4]->m_ClipPath.IsNull()) << separate;
    EXPECT_EQ(drawn[4]->m_ClipPath.GetPathCount(), 1) << separate;
    EXPECT_EQ(drawn[4]->m_ClipPath.GetClipBox(), CFX_FloatRect(0, 0, 50, 50)) << separate;
  }
}

TEST(Content, ManySavedStatesAreBounded) {
  std::string content;
  for (int i = 0; i < 20000; i++)
    content += "q ";
  content += "1 0 0 rg 0 0 1 1 re f";
  for (int i = 0; i < 20000; i++)
    content += " Q";
  content += " 0 0 2 2 re f";
  LoadedPdf pdf(OnePagePdf(content));
  std::unique_ptr<CPDF_Page> page = pdf.Page(0);
  ASSERT_EQ(Kinds(page.get()), "path path");
  EXPECT_EQ(Objects(page.get())[0]->m_ColorState.GetFillRGB(), 0x0000FFu);
  EXPECT_EQ(Objects(page.get())[1]->m_ColorState.GetFillRGB(), 0u);
}

TEST(Content, StatesAreSharedUntilChanged) {
  LoadedPdf pdf(OnePagePdf("2 w 0 0 1 1 re f 0 0 2 2 re S 3 w 0 0 3 3 re S"));
  std::unique_ptr<CPDF_Page> page = pdf.Page(0);
  std::vector<CPDF_PageObject*> objs = Objects(page.get());
  ASSERT_EQ(objs.size(), 3u);
  EXPECT_TRUE(objs[0]->m_GraphState == objs[1]->m_GraphState);
  EXPECT_TRUE(objs[0]->m_ColorState == objs[1]->m_ColorState);
  EXPECT_FALSE(objs[1]->m_GraphState == objs[2]->m_GraphState);
  EXPECT_EQ(objs[1]->m_GraphState.GetObject()->m_LineWidth, 2.0f);
  EXPECT_EQ(objs[2]->m_GraphState.GetObject()->m_LineWidth, 3.0f);
}

TEST(Content, ExtendedGraphicsStates) {
  const struct {
    const char* gs;
    float fillAlpha, strokeAlpha;
    int blend, strokeOP, fillOP;
    bool background;
  } table[] = {
      {"/BM /Screen", 1, 1, 2, 0, 0, true},
      {"/BM /Multiply", 1, 1, 1, 0, 0, false},
      {"/BM [/ColorDodge /Normal]", 1, 1, 6, 0, 0, true},
      // Only the standard names count: others change nothing. A list gives its first standard
      // name, or Normal when something other than a name comes first.
      {"/BM /Colorful", 1, 1, 0, 0, 0, false},
      {"/BM /Hueish", 1, 1, 0, 0, 0, false},
      {"/BM /Mult", 1, 1, 0, 0, 0, false},
      {"/BM [/Foo /Screen]", 1, 1, 2, 0, 0, true},
      {"/BM [/Foo 5 /Screen]", 1, 1, 0, 0, 0, false},
      {"/BM (Screen)", 1, 1, 0, 0, 0, false},
      {"/CA 1.5 /ca -1", 0, 1, 0, 0, 0, false},
      {"/CA /Half /ca (0.5)", 1, 1, 0, 0, 0, false},
      {"/OP true", 1, 1, 0, 1, 1, false},
      {"/OP true /op false", 1, 1, 0, 1, 0, false},
  };
  for (const auto& c : table) {
    LoadedPdf pdf(OnePagePdf("/G gs 0 0 1 1 re f", std::string("<< /ExtGState << /G << ") + c.gs + " >> >> >>"));
    std::unique_ptr<CPDF_Page> page = pdf.Page(0);
    ASSERT_EQ(Kinds(page.get()), "path") << c.gs;
    const CPDF_ExtStateData* pGS = Objects(page.get())[0]->m_GeneralState.GetObject();
    EXPECT_EQ(pGS->m_FillAlpha, c.fillAlpha) << c.gs;
    EXPECT_EQ(pGS->m_StrokeAlpha, c.strokeAlpha) << c.gs;
    EXPECT_EQ(pGS->m_BlendType, c.blend) << c.gs;
    EXPECT_EQ(pGS->m_StrokeOP, c.strokeOP) << c.gs;
    EXPECT_EQ(pGS->m_FillOP, c.fillOP) << c.gs;
    EXPECT_EQ(!!page->m_bBackgroundAlphaNeeded, c.background) << c.gs;
  }
  // TR2 wins over TR; a TR name clears the function; SMask matches by its first four bytes;
  // line parameters and the dash come through; a missing state changes nothing.
  LoadedPdf pdf(OnePagePdf(
      "/G gs /H gs /Missing gs 0 0 1 1 re S",
      "<< /ExtGState << /G << /TR 5 0 R /TR2 6 0 R /SMaskX << /S /Luminosity >> /LW 4 /LC 1 /LJ 2 /ML 3 "
      "/D [[2 1] 1] /RI /Saturation >> /H << /TR /Identity >> >> >>",
      {"<< /FunctionType 2 /Domain [0 1] /N 1 >>", "<< /FunctionType 2 /Domain [0 1] /N 2 >>"}));
  std::unique_ptr<CPDF_Page> page = pdf.Page(0);
  const CPDF_PageObject* pObj = Objects(page.get())[0];
  const CPDF_ExtStateData* pGS = pObj->m_GeneralState.GetObject();
  EXPECT_EQ(pGS->m_pTR, nullptr);
  EXPECT_NE(pGS->m_pSoftMask, nullptr);
  EXPECT_EQ(pGS->m_RenderIntent, 2);
  const CFX_StrokeState* pStroke = pObj->m_GraphState.GetObject();
  EXPECT_EQ(pStroke->m_LineWidth, 4.0f);
  EXPECT_EQ(pStroke->m_LineCap, 1);
  EXPECT_EQ(pStroke->m_LineJoin, 2);
  EXPECT_EQ(pStroke->m_MiterLimit, 3.0f);
  ASSERT_EQ(pStroke->m_DashCount, 2);
  EXPECT_EQ(pStroke->m_DashPhase, 1.0f);
  LoadedPdf tr(OnePagePdf("/G gs 0 0 1 1 re S", "<< /ExtGState << /G << /TR 5 0 R /TR2 6 0 R >> >> >>",
                          {"<< /FunctionType 2 /Domain [0 1] /N 1 >>", "<< /FunctionType 2 /Domain [0 1] /N 2 >>"}));
  page = tr.Page(0);
  EXPECT_EQ(Objects(page.get())[0]->m_GeneralState.GetObject()->m_pTR, tr.doc()->GetIndirectObject(6));
  // Only /None takes a soft mask away: a value of any other type keeps it.
  for (const char* value : {"5", "/Foo", "(None)", "/None"}) {
    LoadedPdf masked(OnePagePdf("/M gs /N gs 0 0 1 1 re f",
                                std::string("<< /ExtGState << /M << /SMask << /S /Luminosity >> >> /N << /SMask ") +
                                    value + " >> >> >>"));
    page = masked.Page(0);
    const bool kept = std::string(value) != "/None";
    EXPECT_EQ(Objects(page.get())[0]->m_GeneralState.GetObject()->m_pSoftMask != nullptr, kept) << value;
  }
}

// Entries of the wrong type change nothing, as other readers have it: the line keeps the width,
// cap, join and dash it had.
TEST(Content, GraphicsStateEntriesOfTheWrongTypeChangeNothing) {
  const struct {
    const char* gs;
    float width;
    int cap, join, dashes;
    float phase;
  } table[] = {
      {"/LW 4.5 /LC 1 /LJ 2 /D [[3 1] 2]", 4.5f, 1, 2, 2, 2},
      {"/LW (4) /LC 1.0 /LJ true /D [[3 1]]", 2, 0, 0, 0, 0},
      {"/LW /X /LC (1) /D [[3 1] /X]", 2, 0, 0, 0, 0},
      {"/D [[3 /x] 2]", 2, 0, 0, 0, 0},
      {"/D [[3 1] 2 0]", 2, 0, 0, 0, 0},
      {"/D 5 0 R", 2, 0, 0, 2, 1},
  };
  for (const auto& c : table) {
    LoadedPdf pdf(OnePagePdf("2 w /G gs 0 0 m 10 0 l S", std::string("<< /ExtGState << /G << ") + c.gs + " >> >> >>",
                             {"[[4 2] 1]"}));
    std::unique_ptr<CPDF_Page> page = pdf.Page(0);
    ASSERT_EQ(Kinds(page.get()), "path") << c.gs;
    const CFX_StrokeState* pStroke = Objects(page.get())[0]->m_GraphState.GetObject();
    EXPECT_EQ(pStroke->m_LineWidth, c.width) << c.gs;
    EXPECT_EQ(pStroke->m_LineCap, c.cap) << c.gs;
    EXPECT_EQ(pStroke->m_LineJoin, c.join) << c.gs;
    EXPECT_EQ(pStroke->m_DashCount, c.dashes) << c.gs;
    EXPECT_EQ(pStroke->m_DashPhase, c.phase) << c.gs;
  }
  // Flatness and smoothness likewise; "ri" sets the intent as "RI" does, content written back
  // sets it again.
  LoadedPdf pdf(OnePagePdf("/G gs /Perceptual ri 0 0 1 1 re f /H gs /Saturation ri 0 0 2 2 re f 5 ri 0 0 3 3 re f",
                           "<< /ExtGState << /G << /FL 3 /SM 0.5 >> /H << /FL (4) /SM /X >> >> >>"));
  std::unique_ptr<CPDF_Page> page = pdf.Page(0);
  std::vector<CPDF_PageObject*> objs = Objects(page.get());
  ASSERT_EQ(objs.size(), 3u);
  const CPDF_ExtStateData* pFirst = objs[0]->m_GeneralState.GetObject();
  EXPECT_EQ(pFirst->m_RenderIntent, 3);
  EXPECT_EQ(pFirst->m_Flatness, 3.0f);
  const CPDF_ExtStateData* pSecond = objs[1]->m_GeneralState.GetObject();
  EXPECT_EQ(pSecond->m_RenderIntent, 2);
  EXPECT_EQ(pSecond->m_Flatness, 3.0f);
  EXPECT_EQ(pSecond->m_Smoothness, 0.5f);
  EXPECT_EQ(objs[2]->m_GeneralState.GetObject()->m_RenderIntent, 2);
}

// "Font" of a graphics state dictionary is [reference size]: the font dictionary itself, not a
// resource name. Any other shape changes neither the font nor the size.
TEST(Content, GraphicsStateSetsTheFont) {
  const struct {
    const char* font;
    const char* base;
    float size;
  } table[] = {
      {"[6 0 R 24]", "Courier", 24},
      {"[6 0 R 24.5]", "Courier", 24.5f},
      {"[/FC 24]", "Helvetica", 12},
      {"[6 0 R]", "Helvetica", 12},
      {"[6 0 R 24 1]", "Helvetica", 12},
      {"[6 0 R /X]", "Helvetica", 12},
      {"[99 0 R 24]", "Helvetica", 12},
      {"[<< /Type /Font /Subtype /Type1 /BaseFont /Courier >> 24]", "Helvetica", 12},
      {"6 0 R", "Helvetica", 12},
  };
  for (const auto& c : table) {
    LoadedPdf pdf(OnePagePdf("BT /FH 12 Tf /G gs (a) Tj ET",
                             std::string("<< /Font << /FH 5 0 R /FC 6 0 R >> /ExtGState << /G << /Font ") + c.font +
                                 " >> >> >>",
                             {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                              "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"}));
    std::unique_ptr<CPDF_Page> page = pdf.Page(0);
    ASSERT_EQ(Kinds(page.get()), "text") << c.font;
    const CPDF_TextState& state = Objects(page.get())[0]->m_TextState;
    ASSERT_TRUE(state.GetFont()) << c.font;
    EXPECT_EQ(state.GetFont()->GetBaseFont(), c.base) << c.font;
    EXPECT_EQ(state.GetFontSize(), c.size) << c.font;
  }
}

TEST(Content, Colours) {
  const struct {
    const char* content;
    int family;
    FX_DWORD rgb;
  } table[] = {
      {"0.5 g", PDFCS_DEVICEGRAY, 0x808080},
      {"0.5 g 1 0 0 rg", PDFCS_DEVICERGB, 0x0000FF},
      {"/DeviceRGB cs 0 1 0 sc", PDFCS_DEVICERGB, 0x00FF00},
      {"/DeviceRGB cs 0 1 0 sc 1 scn", PDFCS_DEVICERGB, 0x00FF00},  // too few values keep the old
      {"/DeviceRGB cs", PDFCS_DEVICERGB, 0x00FF00},  // a new space starts at its initial value: black
      {"/Missing cs 0.25 g", PDFCS_DEVICEGRAY, 0x404040},
  };
  for (const auto& c : table) {
    LoadedPdf pdf(OnePagePdf(std::string(c.content) + " 0 0 1 1 re f"));
    std::unique_ptr<CPDF_Page> page = pdf.Page(0);
    ASSERT_EQ(Kinds(page.get()), "path") << c.content;
    const CPDF_ColorState& color = Objects(page.get())[0]->m_ColorState;
    EXPECT_EQ(color.GetFillColor()->GetColorSpace()->GetFamily(), c.family) << c.content;
    if (std::string(c.content) != "/DeviceRGB cs") {
      EXPECT_EQ(color.GetFillRGB() & 0xFFFFFF, c.rgb & 0xFFFFFF) << c.content;
    }
  }
  // CMYK goes through the colour table.
  LoadedPdf cmyk(OnePagePdf("0 0 0 1 k 0 0 1 1 re f"));
  std::unique_ptr<CPDF_Page> cmykPage = cmyk.Page(0);
  uint8_t r, g, b;
  CmykToSrgbBytes(0, 0, 0, 255, r, g, b);
  EXPECT_EQ(Objects(cmykPage.get())[0]->m_ColorState.GetFillRGB(), FX_DWORD(r | g << 8 | b << 16));
  // A "DefaultRGB" colour space takes the place of DeviceRGB; a coloured tiling pattern that
  // cannot be converted reports light grey.
  LoadedPdf pdf(OnePagePdf("/DeviceRGB cs 0 0 1 sc 0 0 1 1 re f /Pattern cs /P scn 0 0 2 2 re f",
                           "<< /ColorSpace << /DefaultRGB [/CalRGB << /WhitePoint [0.95 1 1.09] >>] >> "
                           "/Pattern << /P 5 0 R >> >>",
                           {StreamObject("0 0 1 1 re f", " /PatternType 1 /PaintType 1 /TilingType 1 "
                                                         "/BBox [0 0 1 1] /XStep 1 /YStep 1 /Resources << >>")}));
  std::unique_ptr<CPDF_Page> page = pdf.Page(0);
  std::vector<CPDF_PageObject*> objs = Objects(page.get());
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_EQ(objs[0]->m_ColorState.GetFillColor()->GetColorSpace()->GetFamily(), PDFCS_CALRGB);
  EXPECT_NE(objs[1]->m_ColorState.GetFillColor()->GetPattern(), nullptr);
  EXPECT_EQ(objs[1]->m_ColorState.GetFillRGB(), 0xBFBFBFu);
}

TEST(Content, TextSpacingOperands) {
  const struct {
    const char* content;
    float charSpace, wordSpace;
  } table[] = {
      {"2 Tc 5 Tw (a b) Tj", 2, 5},
      {"5 2 (a b) \"", 2, 5},  // word spacing first, then character spacing
  };
  for (const auto& c : table) {
    LoadedPdf pdf(OnePagePdf(std::string("BT /F1 10 Tf ") + c.content + " ET",
                             "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"));
    std::unique_ptr<CPDF_Page> page = pdf.Page(0);
    ASSERT_EQ(Kinds(page.get()), "text") << c.content;
    const CPDF_TextState& state = static_cast<CPDF_TextObject*>(Objects(page.get())[0])->m_TextState;
    EXPECT_EQ(state.GetCharSpace(), c.charSpace) << c.content;
    EXPECT_EQ(state.GetWordSpace(), c.wordSpace) << c.content;
  }
}

TEST(Content, MarkedContent) {
  // BDC with a missing property list adds nothing, and the EMC that follows closes the entry
  // opened before it.
  LoadedPdf pdf(OnePagePdf("/A BMC /B /Missing BDC 0 0 1 1 re f EMC 0 0 2 2 re f EMC 0 0 3 3 re f "
                           "/C << /MCID 3 >> BDC 0 0 4 4 re f EMC /D /P BDC 0 0 5 5 re f EMC",
                           "<< /Properties << /P << /Title (t) >> >> >>"));
  std::unique_ptr<CPDF_Page> page = pdf.Page(0);
  std::vector<CPDF_PageObject*> objs = Objects(page.get());
  ASSERT_EQ(objs.size(), 5u);
  EXPECT_EQ(objs[0]->m_ContentMark.CountItems(), 1);
  EXPECT_EQ(objs[1]->m_ContentMark.CountItems(), 0);
  EXPECT_EQ(objs[2]->m_ContentMark.CountItems(), 0);
  ASSERT_EQ(objs[3]->m_ContentMark.CountItems(), 1);
  EXPECT_EQ(objs[3]->m_ContentMark.GetObject()->GetItem(0).m_ParamType, CPDF_ContentMarkItem::DirectDict);
  ASSERT_EQ(objs[4]->m_ContentMark.CountItems(), 1);
  EXPECT_EQ(objs[4]->m_ContentMark.GetObject()->GetItem(0).m_ParamType, CPDF_ContentMarkItem::PropertiesDict);
}

TEST(Content, ImagesAndShadings) {
  std::string image = StreamObject("abcdef", " /Type /XObject /Subtype /Image /Width 2 /Height 1 "
                                             "/ColorSpace /DeviceRGB /BitsPerComponent 8");
  std::string shading = "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] "
                        "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>";
  LoadedPdf pdf(OnePagePdf("q 10 0 0 10 5 5 cm /Im Do Q /Im Do 20 20 50 50 re W n /Sh sh /NoSuch sh",
                           "<< /XObject << /Im 5 0 R >> /Shading << /Sh 6 0 R >> >>", {image, shading}));
  std::unique_ptr<CPDF_Page> page = pdf.Page(0);
  ASSERT_EQ(Kinds(page.get()), "image image shading");
  std::vector<CPDF_PageObject*> objs = Objects(page.get());
  // The second Do of the same image shares the first one's cached image.
  CPDF_Image* pFirst = static_cast<CPDF_ImageObject*>(objs[0])->m_pImage;
  EXPECT_EQ(static_cast<CPDF_ImageObject*>(objs[1])->m_pImage, pFirst);
  EXPECT_EQ(objs[0]->GetRect(), CFX_FloatRect(5, 5, 15, 15));
  // The shading fills the clip's box.
  EXPECT_EQ(objs[2]->GetRect(), CFX_FloatRect(20, 20, 70, 70));
  // Copies of objects keep what they hold.
  std::unique_ptr<CPDF_PageObject> copy(CPDF_PageObject::Create(PDFPAGE_SHADING));
  copy->Copy(objs[2]);
  EXPECT_EQ(static_cast<CPDF_ShadingObject*>(copy.get())->m_pShading, static_cast<CPDF_ShadingObject*>(objs[2])->m_pShading);
  std::unique_ptr<CPDF_PageObject> imageCopy(CPDF_PageObject::Create(PDFPAGE_IMAGE));
  imageCopy->Copy(objs[0]);
  EXPECT_EQ(static_cast<CPDF_ImageObject*>(imageCopy.get())->m_pImage, pFirst);
  EXPECT_EQ(CPDF_PageObject::Create(6), nullptr);
}

// A long run's glyphs stand where their advances add up to, and the text after it where the run
// ends: summed in single precision, 4,000 glyphs of width 500 at 9.3 points end 0.75 points off.
TEST(Content, LongRunsAddTheirAdvancesExactly) {
  std::string content = "BT /F1 9.3 Tf 0 100 Td (" + std::string(4000, 'x') + ") Tj (y) Tj ET";
  LoadedPdf pdf(OnePagePdf(content, "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                    "/FirstChar 120 /LastChar 121 /Widths [500 500] >> >> >>"));
  std::unique_ptr<CPDF_Page> page = pdf.Page(0);
  ASSERT_EQ(Kinds(page.get()), "text text");
  auto* run = static_cast<CPDF_TextObject*>(Objects(page.get())[0]);
  auto* next = static_cast<CPDF_TextObject*>(Objects(page.get())[1]);
  ASSERT_EQ(run->CountItems(), 4000);
  const FX_FLOAT* pos = run->GetCharPositions();
  for (int i : {1, 1000, 2999, 3999})
    EXPECT_NEAR(pos[i - 1], i * 4.65, 0.01) << "glyph " << i;
  EXPECT_NEAR(next->GetPosX(), 18600, 0.01);
}
