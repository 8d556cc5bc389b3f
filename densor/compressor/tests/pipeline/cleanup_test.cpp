// The clean-up steps on hand-built documents: action chains, page ranges, annotation classes,
// outline entries and links that lead nowhere, the stream pass, information and metadata.
#include <zlib.h>

#include <functional>
#include <set>
#include <string>

#include "pde_cleanup.h"
#include "pipeline_support.h"

using namespace pipeline_test;

namespace {

::testing::Environment* const g_Env = ::testing::AddGlobalTestEnvironment(new PipelineEnvironment);

// Catalog 1, page tree 2, page 3 whose "Annots" holds the annotation 4; further objects from 5.
std::string AnnotatedPage(const std::string& annot, const std::vector<std::string>& extra) {
  // AssemblePdf numbers objects from 1 in list order, so annot becomes object 4 and the extra
  // objects 5 onwards, as the page's Annots and the cases' references assume.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Annots [4 0 R] >>", annot};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return AssemblePdf(objects);
}

}  // namespace

TEST(Cleanup, ActionChains) {
  struct Case {
    const char* name;
    std::string annotA;  // the annotation's "A" value
    std::vector<std::string> actions;  // objects 5, 6, ...
    // Comma-separated action types to remove; check then inspects the document after the removal.
    const char* types;
    std::function<void(CPDF_Document*, CPDF_Dictionary*)> check;
  } cases[] = {
      {"an indirect head is replaced by its successor", "5 0 R",
       {"<< /S /JavaScript /JS (x) /Next 6 0 R >>", "<< /S /URI /URI (http://a) >>"}, "JavaScript",
       [](CPDF_Document* pDoc, CPDF_Dictionary* pAnnot) {
         // Removing the JavaScript head 5 points A straight at its successor 6 and deletes 5.
         EXPECT_EQ(RefAt(pAnnot, "A"), 6u);
         EXPECT_FALSE(Exists(pDoc, 5));
       }},
      {"a middle action is linked past", "5 0 R",
       {"<< /S /URI /URI (u) /Next 6 0 R >>", "<< /S /JavaScript /JS (x) /Next 7 0 R >>",
        "<< /S /GoTo /D [3 0 R /Fit] >>"},
       "JavaScript",
       [](CPDF_Document* pDoc, CPDF_Dictionary* pAnnot) {
         // The URI head stays while its Next skips the removed 6 and points at 7.
         EXPECT_EQ(RefAt(pAnnot, "A"), 5u);
         EXPECT_EQ(RefAt(Dict(pDoc, 5), "Next"), 7u);
         EXPECT_FALSE(Exists(pDoc, 6));
       }},
      {"the last action goes and its predecessor ends the chain", "5 0 R",
       {"<< /S /URI /URI (u) /Next 6 0 R >>", "<< /S /Launch /F (x.exe) >>"}, "GoToR,Launch",
       [](CPDF_Document* pDoc, CPDF_Dictionary*) {
         // With the removed Launch at the end, 5 loses its Next key instead of referring to a
         // deleted object.
         EXPECT_FALSE(Dict(pDoc, 5)->KeyExist("Next"));
         EXPECT_FALSE(Exists(pDoc, 6));
       }},
      {"a direct action without successor stays, without S and Type",
       "<< /Type /Action /S /JavaScript /JS (x) >>", {}, "JavaScript",
       [](CPDF_Document*, CPDF_Dictionary* pAnnot) {
         // A direct action is no object that could be deleted, so with no successor it stays in
         // place with S and Type stripped, keeping keys such as JS.
         CPDF_Dictionary* pA = pAnnot->GetDict("A");
         ASSERT_TRUE(pA);
         EXPECT_FALSE(pA->KeyExist("S"));
         EXPECT_FALSE(pA->KeyExist("Type"));
         EXPECT_TRUE(pA->KeyExist("JS"));
       }},
      {"a direct successor takes a direct action's place", "<< /S /JavaScript /Next << /S /URI /URI (u) >> >>", {},
       "JavaScript",
       [](CPDF_Document*, CPDF_Dictionary* pAnnot) {
         ASSERT_TRUE(pAnnot->GetDict("A"));
         // The direct Next dictionary replaces A, so A's S is now URI.
         EXPECT_EQ(pAnnot->GetDict("A")->GetString("S"), "URI");
       }},
      {"types match exactly", "5 0 R", {"<< /S /gotor /Next 6 0 R >>", "<< /S /GoToR#20 /F (a) >>"}, "GoToR,Launch",
       [](CPDF_Document* pDoc, CPDF_Dictionary* pAnnot) {
         // Lower-case gotor and GoToR#20 (the name with a space appended) do not equal GoToR, so
         // nothing is removed.
         EXPECT_EQ(RefAt(pAnnot, "A"), 5u);
         EXPECT_TRUE(Exists(pDoc, 5));
         EXPECT_TRUE(Exists(pDoc, 6));
       }},
      {"an array of further actions stays", "5 0 R", {"<< /S /URI /URI (u) /Next [6 0 R] >>", "<< /S /URI >>"},
       "JavaScript",
       [](CPDF_Document* pDoc, CPDF_Dictionary*) { EXPECT_TRUE(Dict(pDoc, 5)->GetArray("Next")); }},
      {"a chain that loops ends", "5 0 R", {"<< /S /JavaScript /Next 6 0 R >>", "<< /S /URI /Next 5 0 R >>"},
       "JavaScript",
       [](CPDF_Document* pDoc, CPDF_Dictionary* pAnnot) {
         // In the loop 5 → 6 → 5, removing 5 makes 6 the head, and the walk stops rather than
         // following the loop.
         EXPECT_EQ(RefAt(pAnnot, "A"), 6u);
         EXPECT_FALSE(Exists(pDoc, 5));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets a freshly parsed document, so no removal carries over.
    LoadedPdf pdf(AnnotatedPage("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A " + c.annotA + " >>", c.actions));
    ASSERT_TRUE(pdf.doc());
    CPDF_Dictionary* pAnnot = Dict(pdf.doc(), 4);
    RemoveActionsOfTypes(pdf.doc(), pAnnot->GetDict("A"), pAnnot, c.types, "");
    c.check(pdf.doc(), pAnnot);
  }
}

TEST(Cleanup, AdditionalActionsAndDocumentScripts) {
  LoadedPdf pdf(AssemblePdf(
      {"<< /Type /Catalog /Pages 2 0 R /Names << /JavaScript 4 0 R >> /AA << /WC 5 0 R /WP << /S /URI >> >> "
       "/ViewerPreferences << /PrintScaling /None /Duplex /Simplex /NumCopies 2 /HideToolbar true >> >>",
       "<< /Type /Pages /Kids [] /Count 0 >>", "<< /Names [(a) 6 0 R] >>", "<< /S /JavaScript /JS (close) >>",
       "<< /S /JavaScript /JS (x) >>"}));
  ASSERT_TRUE(pdf.doc());
  RemoveDocumentJavaScript(pdf.doc());
  RemovePrintPreferences(pdf.doc());
  CPDF_Dictionary* pRoot = pdf.doc()->GetRoot();
  EXPECT_FALSE(pRoot->GetDict("Names")->KeyExist("JavaScript"));
  // The name tree object 4 goes with the Names entry, and so does 5, the JavaScript action under
  // WC, while the direct URI action under WP stays.
  EXPECT_FALSE(Exists(pdf.doc(), 4));
  EXPECT_FALSE(Exists(pdf.doc(), 5));
  EXPECT_EQ(pRoot->GetDict("AA")->GetDict("WP")->GetString("S"), "URI");
  CPDF_Dictionary* pPrefs = pRoot->GetDict("ViewerPreferences");
  // PrintScaling, Duplex and NumCopies are removed, leaving HideToolbar as the only entry.
  EXPECT_EQ(pPrefs->GetCount(), 1);
  EXPECT_TRUE(pPrefs->KeyExist("HideToolbar"));
}

TEST(Cleanup, PageRangesAndAnnotationClasses) {
  // Two pages, each with a note (class 4) and a widget without "FT" anywhere up its parents.
  std::string pdfText = AssemblePdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Annots [5 0 R 7 0 R] >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Annots [6 0 R 8 0 R] >>",
       "<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] >>", "<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] >>",
       "<< /Type /Annot /Subtype /Widget /Rect [0 0 9 9] /Parent 9 0 R >>",
       "<< /Type /Annot /Subtype /Widget /Rect [0 0 9 9] /Parent 10 0 R >>", "<< /T (a) /Parent 9 0 R >>",
       "<< /T (b) /FT /Tx >>"});
  struct Case {
    int first, last;
    std::set<FX_DWORD> deleted;
  } cases[] = {{-1, -1, {5, 6}}, {-1, 1, {}}, {0, 2, {}}, {1, 0, {}}, {1, 1, {6}}, {0, 1, {5, 6}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ", " + std::to_string(c.last));
    LoadedPdf pdf(pdfText);
    // Only the Text notes 5 and 6 are checked; the widgets 7 and 8 are not.
    DeleteAnnotationsOfClass(pdf.doc(), PDE_ANNOT_COMMENT, c.first, c.last);
    for (FX_DWORD n : {5u, 6u})
      EXPECT_EQ(Exists(pdf.doc(), n), c.deleted.count(n) == 0) << n;
    // The array keeps its (now dangling) reference.
    EXPECT_EQ(pdf.doc()->GetPage(0)->GetArray("Annots")->GetCount(), 2);
  }
  LoadedPdf pdf(pdfText);
  // A parent chain that loops and never names a field type; one that does.
  EXPECT_FALSE(AnnotSubtypeClass(Dict(pdf.doc(), 7), PDE_ANNOT_FORMFIELD));
  EXPECT_TRUE(AnnotSubtypeClass(Dict(pdf.doc(), 8), PDE_ANNOT_FORMFIELD));
  const int kClasses[] = {PDE_ANNOT_FORMFIELD};
  // Deleting form-field annotations over all pages removes 8 and keeps 7, which the class test
  // above rejected.
  DeleteAnnotationsWithAppearances(pdf.doc(), kClasses, 1, -1, -1);
  EXPECT_TRUE(Exists(pdf.doc(), 7));
  EXPECT_FALSE(Exists(pdf.doc(), 8));
}

TEST(Cleanup, OutlineEntriesThatLeadNowhere) {
  // Outline root 3 with the leaves 4 (live), 5 (no destination), 6 ([non-page /Fit]), 7 (a name the
  // catalog does not know), 8 (a name it knows).
  LoadedPdf pdf(AssemblePdf({
      "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R /Dests << /Known [10 0 R /Fit] >> >>",
      "<< /Type /Pages /Kids [10 0 R] /Count 1 >>",
      "<< /Type /Outlines /First 4 0 R /Last 8 0 R /Count 5 >>",
      "<< /Title (live) /Parent 3 0 R /Next 5 0 R /Dest [10 0 R /Fit] >>",
      "<< /Title (none) /Parent 3 0 R /Prev 4 0 R /Next 6 0 R >>",
      "<< /Title (not a page) /Parent 3 0 R /Prev 5 0 R /Next 7 0 R /Dest [9 0 R /Fit] >>",
      "<< /Title (unknown name) /Parent 3 0 R /Prev 6 0 R /Next 8 0 R /Dest /Nowhere >>",
      "<< /Title (known name) /Parent 3 0 R /Prev 7 0 R /Dest /Known >>",
      "<< /Type /Annot /Subtype /Text >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
  }));
  ASSERT_TRUE(pdf.doc());
  // Taken before the pass so the removed entry's destination can be inspected afterwards.
  CPDF_Dictionary* pDeadDest = Dict(pdf.doc(), 6);
  CPDE_Destinations dests(pdf.doc());
  dests.Collect();
  // Entry 5 (no destination) and entry 6 (pointing at object 9, an annotation, not a page) go; an
  // unknown name such as /Nowhere is kept like the known /Known.
  RemoveDeadOutlineItems(pdf.doc(), dests);
  EXPECT_TRUE(Exists(pdf.doc(), 4));
  EXPECT_FALSE(Exists(pdf.doc(), 5));
  EXPECT_FALSE(Exists(pdf.doc(), 6));
  EXPECT_TRUE(Exists(pdf.doc(), 7));
  EXPECT_TRUE(Exists(pdf.doc(), 8));
  // The siblings around the gap are relinked both ways, and Count drops from 5 to 3.
  EXPECT_EQ(RefAt(Dict(pdf.doc(), 4), "Next"), 7u);
  EXPECT_EQ(RefAt(Dict(pdf.doc(), 7), "Prev"), 4u);
  EXPECT_EQ(Dict(pdf.doc(), 3)->GetInteger("Count"), 3);
  // The removed entry's page reference has been set to null in its Dest array.
  EXPECT_TRUE(pDeadDest->GetArray("Dest")->GetElement(0)->IsNull());
}

TEST(Cleanup, LinksThatLeadNowhere) {
  // Page 3 with links: 4 live, 5 to a non-page, 6 a go-to action to a non-page, 7 a URI, 8 nothing.
  LoadedPdf pdf(AssemblePdf({
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] >>",
      "<< /Subtype /Link /Rect [0 0 9 9] /Dest [3 0 R /Fit] >>", "<< /Subtype /Link /Rect [0 0 9 9] /Dest [9 0 R /Fit] >>",
      "<< /Subtype /Link /Rect [0 0 9 9] /A 10 0 R >>", "<< /Subtype /Link /Rect [0 0 9 9] /A << /S /URI /URI (u) >> >>",
      "<< /Subtype /Link /Rect [0 0 9 9] >>", "<< /Title (no page) >>", "<< /S /GoTo /D [9 0 R /Fit] >>",
  }));
  ASSERT_TRUE(pdf.doc());
  CPDE_Destinations dests(pdf.doc());
  dests.Collect();
  // Link 4 (to page 3) and link 7 (a URI) stay, while 5 and 6 go, 6 together with its GoTo action
  // object 10; link 8, with neither Dest nor A, goes too.
  RemoveDeadLinkActions(pdf.doc(), dests, 0, 0);
  EXPECT_TRUE(Exists(pdf.doc(), 4));
  EXPECT_FALSE(Exists(pdf.doc(), 5));
  EXPECT_FALSE(Exists(pdf.doc(), 6));
  EXPECT_FALSE(Exists(pdf.doc(), 10));
  EXPECT_TRUE(Exists(pdf.doc(), 7));
  EXPECT_FALSE(Exists(pdf.doc(), 8));
}

namespace {
// Object numbers handed to the callback in call order, showing which streams reach image
// recompression; the test clears it before each use.
std::vector<FX_DWORD> g_recompressed;
void Record(CPDF_Document*, CPDF_Stream* pStream) {
  g_recompressed.push_back(pStream->GetObjNum());
}
}  // namespace

TEST(Cleanup, StreamPass) {
  // 400 identical bytes compress well, so Flate coding must shrink this stream.
  const std::string text(400, 'a');
  LoadedPdf pdf(AssemblePdf({
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
      StreamObject(text),                                          // 3: compressible
      StreamObject("616161>", " /Filter [/ASCIIHexDecode]"),       // 4: filtered
      StreamObject("ab"),                                          // 5: not smaller compressed
      StreamObject("<x/>", " /Type /Metadata /Subtype /XML"),       // 6: metadata
      StreamObject("jp2", " /Filter /JPXDecode"),                   // 7
      StreamObject("ab", " /Subtype /Image /Width 1 /Height 1 /SMask 9 0 R"),  // 8: an image with a mask
      StreamObject("c", " /Subtype /Image /Width 1 /Height 1"),     // 9: the mask
      StreamObject("q Q", " /Subtype /Form /PieceInfo 11 0 R"),     // 10
      "<< /App << >> >>",                                            // 11
  }));
  ASSERT_TRUE(pdf.doc());
  g_recompressed.clear();
  OptimizeStreams(pdf.doc(), Record);
  CPDF_Stream* p3 = pdf.doc()->GetIndirectObject(3)->AsStream();
  // Object 3 is now Flate coded, shorter than 400 bytes, and decodes back to the same text.
  EXPECT_EQ(p3->GetDict()->GetString("Filter"), "FlateDecode");
  EXPECT_LT(p3->GetRawSize(), 400u);
  EXPECT_EQ(Data(p3), text);
  // The filtered stream 4 keeps its 7 raw bytes.
  EXPECT_EQ(pdf.doc()->GetIndirectObject(4)->AsStream()->GetRawSize(), 7u);
  // Two bytes would not get shorter when compressed, so 5 stays unfiltered at 2 bytes.
  EXPECT_FALSE(pdf.doc()->GetIndirectObject(5)->GetDict()->KeyExist("Filter"));
  EXPECT_EQ(pdf.doc()->GetIndirectObject(5)->AsStream()->GetRawSize(), 2u);
  EXPECT_FALSE(Exists(pdf.doc(), 6));
  EXPECT_EQ(pdf.doc()->GetIndirectObject(7)->AsStream()->GetRawSize(), 3u);
  // PieceInfo leaves the form, and its dictionary 11 is deleted with it.
  EXPECT_FALSE(Dict(pdf.doc(), 10)->KeyExist("PieceInfo"));
  EXPECT_FALSE(Exists(pdf.doc(), 11));
  // Every stream but the metadata and the mask goes to the image recompression, in order.
  EXPECT_EQ(g_recompressed, (std::vector<FX_DWORD>{3, 4, 5, 7, 8, 10}));
}

namespace {
std::string Hex(const std::string& data) {
  // Upper-case hex, two digits per byte, high nibble first; callers append '>' as the ASCIIHex
  // end-of-data mark.
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : data) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

// data deflated by zlib at the given level.
std::string Deflated(const std::string& data, int level) {
  // compressBound gives the worst-case size, so a single compress2 call fits, and size comes back
  // as the bytes written to trim the buffer.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), level);
  out.resize(size);
  return out;
}
}  // namespace

TEST(Cleanup, FlateStreamsAreCodedAgainOnlyWhenThatIsShorter) {
  std::string text;
  // 300 varied content-stream lines, so levels 1 and 9 give different sizes, which the assert
  // below requires.
  for (int i = 0; i < 300; ++i)
    text += "BT /F1 11 Tf 72 " + std::to_string(700 - i % 50 * 13) + " Td (Line " + std::to_string(i * 7919 % 1000) +
            " of the report) Tj ET\n";
  const std::string fast = Deflated(text, 1), best = Deflated(text, 9);
  ASSERT_LT(best.size(), fast.size());
  LoadedPdf pdf(AssemblePdf({
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
      StreamObject(fast, " /Filter /FlateDecode /DecodeParms << /Predictor 1 >>"),  // 3: coded fast
      StreamObject(best, " /Filter [/FlateDecode]"),                                 // 4: coded at the best level
      StreamObject(fast.substr(0, fast.size() / 2), " /Filter /FlateDecode"),        // 5: broken off
      StreamObject(Hex(fast) + ">", " /Filter [/AHx /Fl] /DecodeParms [null << /Predictor 1 >>]"),  // 6: armoured
      StreamObject(Hex(fast) + ">", " /Filter [/ASCIIHexDecode]"),                                    // 7: no Flate
  }));
  ASSERT_TRUE(pdf.doc());
  OptimizeStreams(pdf.doc(), nullptr);
  CPDF_Stream* p3 = pdf.doc()->GetIndirectObject(3)->AsStream();
  // Stream 3 is recoded shorter, keeping its filter name and its DecodeParms.
  EXPECT_LT(p3->GetRawSize(), fast.size());
  EXPECT_EQ(Data(p3), text);
  EXPECT_EQ(p3->GetDict()->GetString("Filter"), "FlateDecode");
  EXPECT_TRUE(p3->GetDict()->KeyExist("DecodeParms"));
  // Nothing shorter to be had, data that does not inflate to its end, and no Flate data at all:
  // the bytes stay as they were.
  EXPECT_EQ(pdf.doc()->GetIndirectObject(4)->AsStream()->GetRawSize(), best.size());
  EXPECT_EQ(pdf.doc()->GetIndirectObject(5)->AsStream()->GetRawSize(), fast.size() / 2);
  // Stream 7 keeps its hex text: two digits per byte plus the '>' give fast.size() * 2 + 1.
  EXPECT_EQ(pdf.doc()->GetIndirectObject(7)->AsStream()->GetRawSize(), fast.size() * 2 + 1);
  // ASCII armour comes off Flate data; the Flate entry of the parameters stays with it.
  CPDF_Stream* p6 = pdf.doc()->GetIndirectObject(6)->AsStream();
  // ASCIIHex plus Flate (abbreviated /AHx /Fl) becomes a single FlateDecode, and the Flate stage's
  // Predictor 1 becomes the whole DecodeParms.
  EXPECT_LT(p6->GetRawSize(), fast.size());
  EXPECT_EQ(p6->GetDict()->GetString("Filter"), "FlateDecode");
  ASSERT_TRUE(p6->GetDict()->GetDict("DecodeParms"));
  EXPECT_EQ(p6->GetDict()->GetDict("DecodeParms")->GetInteger("Predictor"), 1);
  EXPECT_EQ(Data(p6), text);
}

// Data deflated at zlib's strongest levels (level field 3 in its header) is not coded again, even
// where the library's own setting would save a few bytes: the gain is that small and recoding every
// such stream took half the run on large manuals. Data of the default level is, and keeps its
// saving.
TEST(Cleanup, DataAlreadyDeflatedAtTheStrongestLevelsStays) {
  std::string text;
  // 4000 lines of varied numbers, so the compression levels differ in size, which the asserts
  // below require.
  for (int i = 0; i < 4000; ++i)
    text += std::to_string(i * 7919 % 100003) + " " + std::to_string(i % 613) + " l " + (i % 7 ? "S\n" : "f\n");
  // Deflated as the library codes: strongest level, largest memory.
  auto strongest = [](const std::string& data) {
    z_stream zs = {};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY);
    // deflateBound sizes the output so one Z_FINISH call completes; total_out then trims it to the
    // bytes written.
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
  };
  const std::string seven = Deflated(text, 7), normal = Deflated(text, 6);
  // The top two bits of the second zlib header byte are its level field: 3 for level 7 and 2 for
  // level 6.
  ASSERT_EQ(static_cast<unsigned char>(seven[1]) >> 6, 3);
  ASSERT_EQ(static_cast<unsigned char>(normal[1]) >> 6, 2);
  // Coding again would make both shorter.
  ASSERT_LT(strongest(text).size(), seven.size());
  ASSERT_LT(strongest(text).size(), normal.size());
  LoadedPdf pdf(AssemblePdf({
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
      StreamObject(seven, " /Filter /FlateDecode"),   // 3
      StreamObject(normal, " /Filter /FlateDecode"),  // 4
  }));
  ASSERT_TRUE(pdf.doc());
  OptimizeStreams(pdf.doc(), nullptr);
  // Stream 3 keeps its level-7 bytes although stronger coding would be shorter, while stream 4,
  // coded at level 6, is recoded to exactly the strongest coding's size.
  EXPECT_EQ(pdf.doc()->GetIndirectObject(3)->AsStream()->GetRawSize(), seven.size());
  CPDF_Stream* p4 = pdf.doc()->GetIndirectObject(4)->AsStream();
  EXPECT_EQ(p4->GetRawSize(), strongest(text).size());
  EXPECT_EQ(Data(p4), text);
}

TEST(Cleanup, InformationAndMetadata) {
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
      "<< /Title (t) >>", StreamObject("<x/>", " /Type /Metadata /Subtype /XML")};
  {
    // The second argument adds an Info entry to the trailer; the second case below leaves it out.
    LoadedPdf pdf(AssemblePdf(objects, " /Info 3 0 R"));
    ASSERT_TRUE(pdf.doc());
    // The trailer that holds Info is read through the parser, so the parser is passed to the step
    // as well.
    CPDF_Parser* pParser = static_cast<CPDF_Parser*>(pdf.doc()->GetParser());
    EXPECT_TRUE(HasInfoDictionary(pdf.doc()));
    RemoveInfoAndMetadata(pdf.doc(), pParser);
    EXPECT_FALSE(HasInfoDictionary(pdf.doc()));
    // Info leaves the trailer and its object 3 is deleted; Metadata leaves the catalog and its
    // stream 4 goes too.
    EXPECT_FALSE(pParser->GetTrailer()->KeyExist("Info"));
    EXPECT_FALSE(Exists(pdf.doc(), 3));
    EXPECT_FALSE(pdf.doc()->GetRoot()->KeyExist("Metadata"));
    EXPECT_FALSE(Exists(pdf.doc(), 4));
  }
  // Without an information dictionary the step leaves the metadata too.
  LoadedPdf pdf(AssemblePdf(objects));
  RemoveInfoAndMetadata(pdf.doc(), static_cast<CPDF_Parser*>(pdf.doc()->GetParser()));
  EXPECT_TRUE(pdf.doc()->GetRoot()->KeyExist("Metadata"));
}
