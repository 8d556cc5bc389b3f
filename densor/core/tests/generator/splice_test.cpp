// Writing an edited page back into its content: what no edit touched keeps its bytes and the state
// in force around them; an edited object is written where its own state is in force; streams keep
// their boundaries, and a stream another page shares is left to it.
#include <cmath>

#include "fpdfapi/fpdf_edit/cpdf_contentsplicer.h"
#include "fpdfapi/fpdf_edit/cpdf_objectcompare.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "generator_support.h"

using namespace generator_test;

namespace {

::testing::Environment* const g_Env = ::testing::AddGlobalTestEnvironment(new GeneratorEnvironment);

const char kResources[] =
    "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>"
    " /ExtGState << /GS1 << /ca 0.5 /OP true >> >>"
    " /XObject << /Fm1 6 0 R >> >>";
// A form that strokes with whatever line width is in force at its "Do".
const char kForm[] = "<< /Type /XObject /Subtype /Form /BBox [0 0 50 50] /Length 17 >>\nstream\n5 5 m 45 45 l S\nendstream";

std::string StreamData(CPDF_Stream* pStream) {
  CPDF_StreamAccessor acc;
  acc.LoadAllData(pStream, FALSE);
  return std::string(reinterpret_cast<const char*>(acc.GetData()), acc.GetSize());
}

// A page parsed as the editor parses it, edited, and written back in place.
struct Edited {
  explicit Edited(const std::string& file) : pdf(file) {
    options.m_bKeepContainingClips = TRUE;
    page = pdf.Page(0, &options);
  }
  bool WriteBack() {
    CPDF_ContentSplicer splicer(page.get(), options);
    return splicer.Prepare() && splicer.Write();
  }
  // The page's streams, decoded, each as written.
  std::vector<std::string> Streams(int index = 0) const {
    std::vector<std::string> out;
    CPDF_Object* pContents = pdf.doc()->GetPage(index)->GetElementValue("Contents");
    if (CPDF_Stream* pStream = pContents ? pContents->AsStream() : nullptr)
      out.push_back(StreamData(pStream));
    if (CPDF_Array* pArray = pContents ? pContents->AsArray() : nullptr) {
      for (int i = 0; i < pArray->GetCount(); ++i)
        out.push_back(pArray->GetStreamAt(i) ? StreamData(pArray->GetStreamAt(i)) : std::string());
    }
    return out;
  }
  std::unique_ptr<CPDF_Page> Again(int index = 0) { return pdf.Page(index, &options); }
  CPDF_PageObject* At(size_t i) const { return Objects(page.get())[i]; }
  void Remove(size_t i) {
    FX_POSITION pos = page->GetFirstObjectPosition();
    for (size_t n = 0; n < i; ++n)
      page->GetNextObject(pos);
    CPDF_PageObject* pObj = page->GetObjectAt(pos);
    page->RemoveObject(pos);
    delete pObj;
  }

  LoadedPdf pdf;
  CPDF_ParseOptions options;
  std::unique_ptr<CPDF_Page> page;
};

// Every object of the page read again but those edited is one of the originals (by value), each
// once, and the page has as many objects as before; returns the objects read again that are none
// of them.
std::vector<CPDF_PageObject*> ExpectUntouched(CPDF_Page* pAgain, const std::vector<CPDF_PageObject*>& before,
                                              const std::vector<size_t>& edited) {
  std::vector<CPDF_PageObject*> after = Objects(pAgain);
  EXPECT_EQ(after.size(), before.size());
  std::vector<bool> used(after.size(), false);
  for (size_t i = 0; i < before.size(); ++i) {
    if (std::find(edited.begin(), edited.end(), i) != edited.end())
      continue;
    bool found = false;
    for (size_t j = 0; j < after.size() && !found; ++j) {
      if (!used[j] && PDF_SamePageObject(after[j], before[i]))
        used[j] = found = true;
    }
    EXPECT_TRUE(found) << "object " << i << " changed";
  }
  std::vector<CPDF_PageObject*> others;
  for (size_t j = 0; j < after.size(); ++j) {
    if (!used[j])
      others.push_back(after[j]);
  }
  return others;
}

// The first text object whose first code is the letter.
CPDF_TextObject* TextStarting(CPDF_Page* pPage, char letter) {
  for (CPDF_PageObject* pObj : Objects(pPage)) {
    if (pObj->m_Type == PDFPAGE_TEXT && static_cast<CPDF_TextObject*>(pObj)->GetCharCode(0) == static_cast<FX_DWORD>(letter))
      return static_cast<CPDF_TextObject*>(pObj);
  }
  return nullptr;
}

}  // namespace

// Taking back what was added leaves every stream as it was, filters included, and writes nothing.
TEST(ContentSplicer, TakingBackWhatWasAddedLeavesEveryStreamAsItWas) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources ") + kResources +
          " /Contents [4 0 R 5 0 R] >>",
      StreamObject("q 0.5 w 10 10 m 100 10 l S Q BT /F1 12 Tf 10 50 Td (Pot"),
      StreamObject("ato) Tj ET 0 0 1 rg 10 100 50 20 re f"), kForm};
  Edited e(tolmark::test::AssemblePdf(objects));
  ASSERT_TRUE(e.page);
  std::vector<std::string> before = e.Streams();
  CPDF_Stream* pFirst = e.pdf.doc()->GetPage(0)->GetArray("Contents")->GetStreamAt(0);
  CPDF_PathObject* pAdded = new CPDF_PathObject;
  pAdded->Copy(e.At(0));
  e.page->AppendObject(pAdded);
  e.Remove(Objects(e.page.get()).size() - 1);
  CPDF_ContentSplicer splicer(e.page.get(), e.options);
  ASSERT_TRUE(splicer.Prepare());
  EXPECT_FALSE(splicer.Changes());
  ASSERT_TRUE(splicer.Write());
  EXPECT_EQ(e.Streams(), before);
  EXPECT_EQ(e.pdf.doc()->GetPage(0)->GetArray("Contents")->GetStreamAt(0), pFirst);
}

// One object edited: the content keeps every other operator where it was, the edited object is
// written in place inside "q ... Q" with only what it needs beyond the state in force there, and
// every other object reads back as it was, a form stroking with the line width of its "Do" (not
// the rule's before it), text after a cut run on the same line where it stood.
TEST(ContentSplicer, AnEditedObjectIsWrittenAloneWhereItStood) {
  const std::string content =
      "q 0.3288 w 1 J 10 10 m 100 10 l S Q\n"
      "q 1 0 0 1 20 20 cm /Fm1 Do Q\n"
      "BT /F1 12 Tf 10 50 Td (Hello) Tj (Again) Tj 0 -14 Td (World) Tj ET\n"
      "/GS1 gs 0 0 1 rg 10 100 50 20 re f\n";
  struct Case {
    const char* name;
    size_t object;  // 0 rule, 1 form, 2 Hello, 3 Again, 4 World, 5 box
    bool remove;
  };
  const Case cases[] = {{"box moved", 5, false},  {"Hello moved", 2, false}, {"Hello taken away", 2, true},
                        {"rule taken away", 0, true}, {"form moved", 1, false}, {"World moved", 4, false},
                        {"Again moved", 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Edited e(OnePagePdf(content, kResources, {"<< >>", kForm}));
    ASSERT_TRUE(e.page);
    ASSERT_EQ(Objects(e.page.get()).size(), 6u);
    // The objects as first read, from the same document (fonts and images are the document's).
    std::unique_ptr<CPDF_Page> original = e.Again();
    std::vector<CPDF_PageObject*> before = Objects(original.get());
    if (c.remove) {
      e.Remove(c.object);
      before.erase(before.begin() + static_cast<long>(c.object));
    } else {
      e.At(c.object)->Transform(CFX_Matrix(1, 0, 0, 1, 7, -3));
    }
    ASSERT_TRUE(e.WriteBack());
    std::string written = e.Streams()[0];
    // What stood before the edited object's operators is as it was, byte for byte.
    size_t firstEdited = content.find(c.object == 0   ? "10 10 m"
                                      : c.object == 1 ? "/Fm1"
                                      : c.object == 5 ? "10 100"
                                      : c.object == 4 ? "(World)"
                                      : c.object == 3 ? "(Again)"
                                                      : "(Hello)");
    EXPECT_EQ(written.substr(0, firstEdited - 1), content.substr(0, firstEdited - 1));
    std::unique_ptr<CPDF_Page> again = e.Again();
    std::vector<size_t> edited;
    if (!c.remove)
      edited.push_back(c.object);
    // "Again" follows "Hello" on its line: it stands where it stood, to a hair.
    if (c.object == 2) {
      CPDF_TextObject* pA = TextStarting(again.get(), 'A');
      CPDF_TextObject* pB = TextStarting(original.get(), 'A');
      ASSERT_TRUE(pA && pB);
      EXPECT_NEAR(pA->GetPosX(), pB->GetPosX(), 1e-3);
      EXPECT_NEAR(pA->GetPosY(), pB->GetPosY(), 1e-3);
      edited.push_back(c.remove ? 2 : 3);
    }
    std::vector<CPDF_PageObject*> others = ExpectUntouched(again.get(), before, edited);
    // Drawn in the order they were, the edited object among the same neighbours (text edited inside
    // a text object too).
    std::vector<CPDF_PageObject*> after = Objects(again.get());
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
      if (std::find(edited.begin(), edited.end(), i) == edited.end())
        EXPECT_TRUE(PDF_SamePageObject(after[i], before[i])) << "object " << i << " drawn in another order";
      else
        EXPECT_EQ(after[i]->m_Type, before[i]->m_Type) << "object " << i << " drawn in another order";
    }
    if (!c.remove) {
      const CPDF_PageObject* pWas = before[c.object];
      const CPDF_PageObject* pMoved = nullptr;
      for (const CPDF_PageObject* pObj : others) {
        if (pObj->m_Type == pWas->m_Type && std::fabs(pObj->m_Left - (pWas->m_Left + 7)) < 1e-3 &&
            std::fabs(pObj->m_Bottom - (pWas->m_Bottom - 3)) < 1e-3)
          pMoved = pObj;
      }
      ASSERT_TRUE(pMoved) << "the edited object is not where it was moved to";
      EXPECT_TRUE(PDF_SameGraphState(pMoved->m_GraphState, pWas->m_GraphState));
      EXPECT_TRUE(PDF_SameColorState(pMoved->m_ColorState, pWas->m_ColorState));
      EXPECT_TRUE(PDF_SameExtState(pMoved->m_GeneralState, pWas->m_GeneralState));
      EXPECT_TRUE(PDF_SameContentMark(pMoved->m_ContentMark, pWas->m_ContentMark));
    }
    // The form strokes with the default line width whatever was moved around it.
    for (CPDF_PageObject* pObj : Objects(again.get())) {
      if (pObj->m_Type != PDFPAGE_FORM)
        continue;
      const CFX_StrokeState* pStroke = pObj->m_GraphState.GetObject();
      EXPECT_TRUE(!pStroke || pStroke->m_LineWidth == 1);
    }
  }
}

// A painted path that also clips loses its paint and keeps its clip: what it clipped stays clipped.
TEST(ContentSplicer, ACutPathThatClipsKeepsClipping) {
  const std::string content =
      "q 10 10 100 100 re W 1 0 0 rg f 0 1 0 rg 0 0 200 200 re f Q\n"
      "0 0 1 rg 150 150 20 20 re f\n";
  Edited e(OnePagePdf(content));
  ASSERT_TRUE(e.page);
  std::unique_ptr<CPDF_Page> original = e.Again();
  std::vector<CPDF_PageObject*> before = Objects(original.get());
  e.Remove(0);
  before.erase(before.begin());
  ASSERT_TRUE(e.WriteBack());
  EXPECT_NE(e.Streams()[0].find("W 1 0 0 rg n"), std::string::npos) << e.Streams()[0];
  std::unique_ptr<CPDF_Page> again = e.Again();
  ExpectUntouched(again.get(), before, {});
  std::vector<CPDF_PageObject*> after = Objects(again.get());
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0]->m_ClipPath.GetPathCount(), 1);
}

// An object edited inside marked content and an extended state is written where they are in
// force: it keeps its marks and state; a new object with no marks goes where none is open: after
// the content, once what the content leaves open is closed, drawn from the page's own state.
TEST(ContentSplicer, ObjectsAreWrittenWhereTheirMarksAndStateAreInForce) {
  const std::string content =
      "/P <</MCID 0>> BDC q /GS1 gs 0.5 0 0 0.5 0 0 cm 0 0 1 rg 10 10 50 50 re f Q EMC\n"
      "/OC /L1 BDC q 2 0 0 2 0 0 cm 1 0 0 rg 20 20 10 10 re f\n";
  const std::string resources =
      "<< /ExtGState << /GS1 << /ca 0.5 >> >> /Properties << /L1 << /Type /OCG /Name (L) >> >> >>";
  Edited e(OnePagePdf(content, resources));
  ASSERT_TRUE(e.page);
  std::unique_ptr<CPDF_Page> original = e.Again();
  std::vector<CPDF_PageObject*> before = Objects(original.get());
  ASSERT_EQ(before.size(), 2u);
  e.At(0)->Transform(CFX_Matrix(1, 0, 0, 1, 0, 30));
  // A new shape with no marks of its own, as a placed picture comes.
  CPDF_PathObject* pNew = new CPDF_PathObject;
  pNew->Copy(e.At(1));
  pNew->m_ContentMark.SetNull();
  pNew->m_ContentGen = 0;
  pNew->Transform(CFX_Matrix(1, 0, 0, 1, 100, 100));
  e.page->AppendObject(pNew);
  ASSERT_TRUE(e.WriteBack());
  std::string written = e.Streams()[0];
  EXPECT_EQ(written.compare(0, 2, "q\n"), 0) << written;
  std::unique_ptr<CPDF_Page> again = e.Again();
  std::vector<CPDF_PageObject*> after = Objects(again.get());
  ASSERT_EQ(after.size(), 3u);
  EXPECT_TRUE(PDF_SameContentMark(after[0]->m_ContentMark, before[0]->m_ContentMark));
  EXPECT_TRUE(PDF_SameExtState(after[0]->m_GeneralState, before[0]->m_GeneralState));
  EXPECT_NEAR(after[0]->m_Bottom, before[0]->m_Bottom + 30, 1e-3);
  EXPECT_TRUE(PDF_SamePageObject(after[1], before[1]));
  EXPECT_EQ(after[2]->m_ContentMark.CountItems(), 0);
  EXPECT_TRUE(PDF_IsDefaultExtState(after[2]->m_GeneralState));
  EXPECT_NEAR(after[2]->m_Left, before[1]->m_Left + 100, 1e-3);
}

// A stream another page draws too stays the other page's: the edited page gets one of its own.
TEST(ContentSplicer, AStreamAnotherPageSharesIsLeftToIt) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents [4 0 R 5 0 R] >>",
      StreamObject("0 0 1 rg 10 10 20 20 re f"), StreamObject("1 0 0 rg 50 50 20 20 re f"),
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R >>"};
  Edited e(tolmark::test::AssemblePdf(objects));
  ASSERT_TRUE(e.page);
  e.At(1)->Transform(CFX_Matrix(1, 0, 0, 1, 5, 5));
  ASSERT_TRUE(e.WriteBack());
  CPDF_Array* pContents = e.pdf.doc()->GetPage(0)->GetArray("Contents");
  ASSERT_TRUE(pContents);
  EXPECT_EQ(pContents->GetStreamAt(0)->GetObjNum(), 4u);
  EXPECT_NE(pContents->GetStreamAt(1)->GetObjNum(), 5u);
  EXPECT_EQ(e.Streams(1), std::vector<std::string>{"1 0 0 rg 50 50 20 20 re f"});
}

// After a write the objects know their places in the new content: the next write copies what the
// last one wrote, and an edit taken back writes the content as it was before it.
TEST(ContentSplicer, TheNextWriteCopiesWhatTheLastOneWrote) {
  const std::string content = "0 0 1 rg 10 10 20 20 re f 1 0 0 rg 50 50 20 20 re f 0 1 0 rg 90 90 20 20 re f\n";
  Edited e(OnePagePdf(content));
  ASSERT_TRUE(e.page);
  e.At(0)->Transform(CFX_Matrix(1, 0, 0, 1, 5, 0));
  ASSERT_TRUE(e.WriteBack());
  std::string first = e.Streams()[0];
  e.At(2)->Transform(CFX_Matrix(1, 0, 0, 1, 0, 5));
  ASSERT_TRUE(e.WriteBack());
  std::string second = e.Streams()[0];
  // The first write's bytes for the first box are still there, once.
  size_t start = first.find("\nq\n"), stop = first.find("\nQ\n");
  ASSERT_NE(start, std::string::npos);
  std::string box = first.substr(start, stop - start);
  EXPECT_NE(second.find(box), std::string::npos) << second;
  CPDF_ContentSplicer unchanged(e.page.get(), e.options);
  ASSERT_TRUE(unchanged.Prepare());
  EXPECT_FALSE(unchanged.Changes());
}

// Text in a font whose code space has one-byte and two-byte codes written again keeps each code's
// bytes: the one-byte space stays one byte (read as two, it is another code to other readers).
TEST(ContentSplicer, MovedTextKeepsEachCodesBytes) {
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Mixed def "
      "2 begincodespacerange <20> <20> <0000> <19FF> endcodespacerange "
      "1 begincidrange <0000> <19FF> 0 endcidrange 1 begincidchar <20> 3 endcidchar endcmap end end";
  const std::string resources = "<< /Font << /F1 7 0 R >> >>";
  std::vector<std::string> extra = {
      "<< >>", "<< >>",
      "<< /Type /Font /Subtype /Type0 /BaseFont /Mixed /Encoding 8 0 R /DescendantFonts [9 0 R] >>",
      StreamObject(cmap),
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Mixed /CIDSystemInfo << /Registry (Adobe) /Ordering "
      "(Identity) /Supplement 0 >> /DW 500 >>"};
  Edited e(OnePagePdf("BT /F1 12 Tf 10 10 Td <0021200022> Tj ET", resources, extra));
  ASSERT_TRUE(e.page);
  ASSERT_EQ(Objects(e.page.get()).size(), 1u);
  auto* pText = static_cast<CPDF_TextObject*>(e.At(0));
  ASSERT_EQ(pText->CountItems(), 3);
  pText->Transform(CFX_Matrix(1, 0, 0, 1, 0, 20));
  ASSERT_TRUE(e.WriteBack());
  std::string written = e.Streams()[0];
  EXPECT_NE(written.find(std::string("(\x00! \x00\")Tj", 9)), std::string::npos) << written;
}

// A text object all of whose text was taken away goes whole, with the font it set, where nothing
// after it draws with that font; where something does, the font stays set.
TEST(ContentSplicer, ATextObjectEmptiedGoesWholeWhereNothingNeedsWhatItSet) {
  const std::string resources =
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >> "
      "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >> >> >>";
  struct Case {
    const char* content;
    bool fontStays;
  };
  const Case cases[] = {
      {"BT /F2 18 Tf 72 180 Td (Heading) Tj ET BT /F1 12 Tf 72 150 Td (Body) Tj ET", false},
      {"BT /F2 18 Tf 72 180 Td (Heading) Tj ET BT 72 150 Td (Body) Tj ET", true},
      {"BT /F2 18 Tf 1 0 0 rg 72 180 Td (Heading) Tj ET BT /F1 12 Tf 72 150 Td (Body) Tj ET", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    Edited e(OnePagePdf(c.content, resources));
    ASSERT_TRUE(e.page);
    std::unique_ptr<CPDF_Page> original = e.Again();
    std::vector<CPDF_PageObject*> before = Objects(original.get());
    e.Remove(0);
    before.erase(before.begin());
    ASSERT_TRUE(e.WriteBack());
    std::string written = e.Streams()[0];
    EXPECT_EQ(written.find("/F2") != std::string::npos, c.fontStays) << written;
    std::unique_ptr<CPDF_Page> again = e.Again();
    ExpectUntouched(again.get(), before, {});
  }
}

// Text edited inside a text object is written there, the text object closed around it and opened
// again with the moves that placed the line (readers add the numbers up as they read them, not
// always to the nearest value: their sum written as one number can land a hair apart), and on
// along the line as far as the text had gone.
TEST(ContentSplicer, TextEditedInsideATextObjectIsWrittenThereWithTheSameMoves) {
  const std::string content =
      "BT /F1 12 Tf 80.5159 700.6706 Td (Lead) Tj 183.1901 -19.9253 Td (Alpha) Tj (Beta) Tj "
      "-143.3836 -35.8655 Td (Gamma) Tj ET\n";
  Edited e(OnePagePdf(content, kResources, {"<< >>", kForm}));
  ASSERT_TRUE(e.page);
  std::unique_ptr<CPDF_Page> original = e.Again();
  std::vector<CPDF_PageObject*> before = Objects(original.get());
  ASSERT_EQ(before.size(), 4u);
  e.At(2)->Transform(CFX_Matrix(1, 0, 0, 1, 0, 5));
  ASSERT_TRUE(e.WriteBack());
  std::string written = e.Streams()[0];
  size_t reopened = written.find("BT\n80.5159 700.6706 Td\n183.1901 -19.9253 Td\n[");
  EXPECT_NE(reopened, std::string::npos) << written;
  EXPECT_LT(written.find("(Beta)"), written.find("(Gamma)")) << written;
  std::unique_ptr<CPDF_Page> again = e.Again();
  ExpectUntouched(again.get(), before, {2});
  std::vector<CPDF_PageObject*> after = Objects(again.get());
  ASSERT_EQ(after.size(), 4u);
  EXPECT_NEAR(after[2]->m_Bottom, before[2]->m_Bottom + 5, 1e-3);
  EXPECT_TRUE(PDF_SamePageObject(after[3], before[3])) << "Gamma, after the text object opened again";
}
