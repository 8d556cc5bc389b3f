// The document parser on files built byte by byte: headers, cross-reference tables and streams,
// object streams, rebuilding, result codes, raw object bytes, and the bounds that keep damaged
// files cheap. Each case states whether the file opens from its cross-reference, opens only
// through rebuilding, or fails with a result code.
#include <map>

#include "cpu_time.h"
#include "parser_test_util.h"

using namespace parser_test;

namespace {

// Writes a PDF file object by object, noting each object's offset.
class Builder {
 public:
  explicit Builder(const std::string& header = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n") : data(header) {}

  void Obj(int num, const std::string& body) {
    offsets[num] = data.size();
    data += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
  }
  void Stream(int num, const std::string& dict, const std::string& payload) {
    Obj(num, "<<" + dict + "/Length " + std::to_string(payload.size()) + ">>\nstream\n" + payload + "\nendstream");
  }
  // The four objects of a one-page document: catalog 1, pages 2, page 3, contents 4.
  void OnePage() {
    Obj(1, "<</Type/Catalog/Pages 2 0 R>>");
    Obj(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    Obj(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R>>");
    Stream(4, "", "BT /F1 12 Tf (one page) Tj ET");
  }
  // A table section over objects 0 to size - 1 (those not written are free); its offset.
  size_t Table(int size) {
    size_t at = data.size();
    data += "xref\n0 " + std::to_string(size) + "\n";
    for (int n = 0; n < size; n++)
      data += Entry(offsets.count(n) ? offsets[n] : 0, n == 0 ? 65535 : 0, offsets.count(n) ? 'n' : 'f');
    return at;
  }
  static std::string Entry(size_t offset, int gen, char kind) {
    char buf[32];
    snprintf(buf, sizeof(buf), "%010zu %05d %c \n", offset, gen, kind);
    return buf;
  }
  void Trailer(const std::string& dict, size_t xref) {
    data += "trailer\n" + dict + "\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  }
  void StartXref(size_t xref) { data += "startxref\n" + std::to_string(xref) + "\n%%EOF\n"; }
  // Ends the file with a table over objects 0 to size - 1 and a trailer naming catalog 1 (and
  // the extra entries); the whole file.
  const std::string& Finish(int size, const std::string& extra = "") {
    size_t x = Table(size);
    Trailer("<</Size " + std::to_string(size) + "/Root 1 0 R" + extra + ">>", x);
    return data;
  }

  std::string data;
  std::map<int, size_t> offsets;
};

std::string Fields(std::initializer_list<std::pair<unsigned, int>> fields) {
  std::string out;
  for (const auto& [value, width] : fields)
    for (int i = width - 1; i >= 0; i--)
      out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

struct Opened {
  CPDF_Parser parser;
  FX_DWORD result = 0;
  explicit Opened(const std::string& bytes, const char* password = nullptr) {
    SetUpCodecs();
    if (password)
      parser.SetPassword(password);
    result = parser.StartParse(MemoryFile(bytes), FALSE, TRUE);
  }
  CPDF_Document* doc() { return parser.GetDocument(); }
  CPDF_Object* obj(FX_DWORD n) { return parser.GetDocument()->GetIndirectObject(n); }
  std::string text(FX_DWORD n) { return Canon(obj(n)); }
};

// The one-page file with a table section; tail(b, x) writes what follows the table at x.
template <typename Tail>
std::string OnePageThen(Tail tail) {
  Builder b;
  b.OnePage();
  size_t x = b.Table(5);
  tail(b, x);
  return b.data;
}

// The one-page file whose cross-reference section is section(b).
template <typename Section>
std::string OnePageWithSection(Section section) {
  Builder b;
  b.OnePage();
  size_t x = b.data.size();
  b.data += section(b);
  b.Trailer("<</Size 5/Root 1 0 R>>", x);
  return b.data;
}

std::string OnePageWithTable() {
  return OnePageThen([](Builder& b, size_t x) { b.Trailer("<</Size 5/Root 1 0 R>>", x); });
}

TEST(ParserHeader, FoundAfterAPreambleOrReadWithoutOne) {
  std::string file = OnePageWithTable();
  // Offsets count from the header, wherever it is (other readers open a file behind a mail or
  // print-job preamble, and one whose header is lost).
  for (size_t junk : {size_t(1024), size_t(1025), size_t(5000)}) {
    Opened behind(std::string(junk, 'x') + file);
    EXPECT_EQ(behind.result, PDFPARSE_ERROR_SUCCESS) << junk;
    EXPECT_FALSE(behind.parser.IsXRefRebuilt()) << junk;
    EXPECT_EQ(behind.parser.GetFileVersion(), 17) << junk;
  }
  Opened headless(file.substr(file.find('\n') + 1));
  ASSERT_EQ(headless.result, PDFPARSE_ERROR_SUCCESS);
  EXPECT_EQ(headless.doc()->GetPageCount(), 1);
  Opened noPdf(std::string(3000, 'x'));
  EXPECT_EQ(noPdf.result, PDFPARSE_ERROR_FORMAT);
  Opened empty("");
  EXPECT_EQ(empty.result, PDFPARSE_ERROR_FORMAT);
  CPDF_Parser parser;
  EXPECT_EQ(parser.StartParse(static_cast<IFX_FileRead*>(nullptr)), PDFPARSE_ERROR_FILE);
  EXPECT_EQ(parser.StartParse(L"/no/such/file.pdf"), PDFPARSE_ERROR_FILE);
}

TEST(ParserTables, SoundFileOpensWithoutRebuilding) {
  Opened o(OnePageWithTable());
  ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS);
  EXPECT_FALSE(o.parser.IsXRefRebuilt());
  EXPECT_EQ(o.doc()->GetPageCount(), 1);
  EXPECT_EQ(o.parser.GetRootObjNum(), 1u);
  EXPECT_EQ(o.parser.GetLastObjNum(), 4u);
  EXPECT_EQ(o.text(3), "<</Contents 4 R /MediaBox [0 0 612 792] /Parent 2 R /Type /Page>>");
  EXPECT_EQ(o.parser.GetObjectType(4), PDFXREF_FILE);
  EXPECT_EQ(o.parser.GetObjectType(0), PDFXREF_FREE);
  EXPECT_EQ(o.parser.GetWarnings().GetCount(), 0);
}

TEST(ParserTables, FreeHeadOfAListStartingAtOneShiftsTheSubsection) {
  Builder b;
  b.OnePage();
  size_t x = b.data.size();
  b.data += "xref\n1 5\n" + Builder::Entry(0, 65535, 'f');
  for (int n = 1; n <= 4; n++)
    b.data += Builder::Entry(b.offsets[n], 0, 'n');
  b.Trailer("<</Size 5/Root 1 0 R>>", x);
  Opened o(b.data);
  ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS);
  EXPECT_FALSE(o.parser.IsXRefRebuilt());
  EXPECT_EQ(o.parser.GetObjectOffset(1), b.offsets[1]);
  EXPECT_EQ(o.parser.GetObjectOffset(4), b.offsets[4]);
}

TEST(ParserTables, TrailerSizeLimits) {
  struct {
    int size;
    bool rebuilt;
  } cases[] = {{1048576, false}, {1048577, true}, {0, true}, {-3, true}};
  for (const auto& c : cases) {
    Opened o(OnePageThen([&](Builder& b, size_t x) {
      b.Trailer("<</Size " + std::to_string(c.size) + "/Root 1 0 R>>", x);
    }));
    EXPECT_EQ(o.result, PDFPARSE_ERROR_SUCCESS) << c.size;
    EXPECT_EQ(o.parser.IsXRefRebuilt() != 0, c.rebuilt) << c.size;
    EXPECT_EQ(o.parser.GetWarnings().Contains("kMaxXRefTableSize"), c.rebuilt) << c.size;
  }
}

TEST(ParserTables, DamagedTablesFallBackToRebuilding) {
  const std::string kTrailer = "<</Size 5/Root 1 0 R>>";
  struct {
    const char* label;
    std::string file;
  } cases[] = {
      {"startxref points nowhere", OnePageThen([&](Builder& b, size_t) { b.Trailer(kTrailer, 7); })},
      {"startxref without a number",
       OnePageThen([&](Builder& b, size_t) { b.data += "trailer\n" + kTrailer + "\nstartxref\n"; })},
      {"Prev is its own section", OnePageThen([](Builder& b, size_t x) {
         b.Trailer("<</Size 5/Root 1 0 R/Prev " + std::to_string(x) + ">>", x);
       })},
      {"Prev is not a number",
       OnePageThen([](Builder& b, size_t x) { b.Trailer("<</Size 5/Root 1 0 R/Prev /Name>>", x); })},
      {"Prev chain of two sections loops", OnePageThen([](Builder& b, size_t x) {
         // The newest section's Prev names an older one written after it, whose Prev leads back.
         char prev[16];
         snprintf(prev, sizeof(prev), "%010zu", b.data.size() + 47);
         std::string trailer = "trailer\n<</Size 5/Root 1 0 R/Prev " + std::string(prev) + ">>\n";
         ASSERT_EQ(trailer.size(), 47u);
         b.data += trailer + "xref\n0 1\n" + Builder::Entry(0, 65535, 'f') +
                   "trailer\n<</Size 5/Root 1 0 R/Prev " + std::to_string(x) + ">>\n";
         b.StartXref(x);
       })},
      {"entry that is not an entry", OnePageWithSection([](Builder& b) {
         std::string text = "xref\n0 5\n" + Builder::Entry(0, 65535, 'f') + "garbage here 0 n \n";
         for (int n = 2; n <= 4; n++)
           text += Builder::Entry(b.offsets[n], 0, 'n');
         return text;
       })},
      {"count far beyond the file",
       OnePageWithSection([](Builder&) { return "xref\n0 2000000000\n" + Builder::Entry(0, 65535, 'f'); })},
      // The stream read there is no object of the document's: it is freed (LeakSanitizer).
      {"startxref at an object numbered -1", OnePageThen([&](Builder& b, size_t x) {
         b.Trailer(kTrailer, x);
         const size_t at = b.data.size();
         b.data += "-1 0 obj\n<</Length 100000>>\nstream\n" + std::string(100000, 'x') + "\nendstream\nendobj\n";
         b.StartXref(at);
       })},
      {"offsets shifted", [] {
         std::string file = OnePageWithTable();
         return file.substr(0, 15) + "% inserted line\n" + file.substr(15);
       }()},
  };
  for (const auto& c : cases) {
    Opened o(c.file);
    ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS) << c.label;
    EXPECT_TRUE(o.parser.IsXRefRebuilt()) << c.label;
    EXPECT_EQ(o.doc()->GetPageCount(), 1) << c.label;
    EXPECT_TRUE(o.parser.GetWarnings().Contains("rebuilt")) << c.label;
  }
}

TEST(ParserTables, IncrementalUpdateWinsOverTheOlderSection) {
  Builder b;
  b.OnePage();
  size_t x1 = b.Table(5);
  b.Trailer("<</Size 5/Root 1 0 R>>", x1);
  b.Obj(3, "<</Type/Page/Parent 2 0 R/Rotate 90/Contents 4 0 R>>");
  size_t x2 = b.data.size();
  b.data += "xref\n0 1\n" + Builder::Entry(0, 65535, 'f') + "3 1\n" + Builder::Entry(b.offsets[3], 1, 'n');
  b.Trailer("<</Size 5/Root 1 0 R/Prev " + std::to_string(x1) + ">>", x2);
  Opened o(b.data);
  ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS);
  EXPECT_FALSE(o.parser.IsXRefRebuilt());
  EXPECT_EQ(o.obj(3)->GetDict()->GetInteger("Rotate"), 90);
  EXPECT_EQ(o.parser.GetEarlierTrailerCount(), 1);
  EXPECT_EQ(o.parser.GetObjectGenNum(3), 1);
  EXPECT_TRUE(o.parser.IsVersionUpdated());
  EXPECT_EQ(o.parser.GetLastXRefOffset(), static_cast<FX_FILESIZE>(x2));
}

// Objects 5 and 6 in object stream 7 (its dictionary given, or the sound one).
void AddObjectStream(Builder& b, const std::string& dict = "") {
  const std::string o5 = "<</Kind/Five>>";
  std::string header = "5 0 6 " + std::to_string(o5.size() + 1) + " ";  // 9 bytes
  std::string payload = header + o5 + "\n(six)";
  if (dict.find("/Length") != std::string::npos)
    b.Obj(7, "<<" + dict + ">>\nstream\n" + payload + "\nendstream");
  else
    b.Stream(7, dict.empty() ? "/Type/ObjStm/N 2/First " + std::to_string(header.size()) : dict, payload);
}

// A one-page file whose cross-reference stream 8 (widths w, optional Index) names objects 1 to 8,
// 5 and 6 inside object stream 7.
std::string StreamFile(const std::string& w = "[1 2 1]", const std::string& index = "",
                       const std::string& extraEntries = "", const std::string& objStmDict = "") {
  Builder b;
  b.OnePage();
  AddObjectStream(b, objStmDict);
  std::string entries = Fields({{0, 1}, {0, 2}, {0, 1}});
  for (int n = 1; n <= 4; n++)
    entries += Fields({{1, 1}, {static_cast<unsigned>(b.offsets[n]), 2}, {0, 1}});
  entries += Fields({{2, 1}, {7, 2}, {0, 1}}) + Fields({{2, 1}, {7, 2}, {1, 1}});
  entries += Fields({{1, 1}, {static_cast<unsigned>(b.offsets[7]), 2}, {0, 1}});
  size_t x = b.data.size();
  entries += Fields({{1, 1}, {static_cast<unsigned>(x), 2}, {0, 1}}) + extraEntries;
  b.Stream(8, "/Type/XRef/Size 9/Root 1 0 R/W" + w + index, entries);
  b.StartXref(x);
  return b.data;
}

TEST(ParserStreams, CrossReferenceStreamAndObjectStream) {
  Opened o(StreamFile());
  ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS);
  EXPECT_FALSE(o.parser.IsXRefRebuilt());
  EXPECT_TRUE(o.parser.IsXRefStream());
  EXPECT_EQ(o.parser.GetObjectType(5), PDFXREF_OBJSTREAM);
  EXPECT_EQ(o.parser.GetObjectType(7), PDFXREF_STREAMHOLDER);
  EXPECT_EQ(o.text(5), "<</Kind /Five>>");
  EXPECT_EQ(o.text(6), "(736978)");
  EXPECT_EQ(o.parser.GetTrailer()->GetString("Type"), "XRef");
  // The cross-reference stream itself joins the document's objects.
  ASSERT_NE(o.obj(8), nullptr);
  EXPECT_TRUE(o.obj(8)->IsStream());
  CPDF_ParseContext typeOnly;
  typeOnly.m_Flags = PDFPARSE_TYPEONLY;
  EXPECT_EQ(PDF_ParseResultType(o.parser.ParseIndirectObject(o.doc(), 6, &typeOnly)), PDFOBJ_STRING);
  // Told without building the object: a stream not loaded yet reads as its dictionary.
  EXPECT_EQ(o.doc()->GetIndirectType(4), PDFOBJ_DICTIONARY);
  o.obj(4);
  EXPECT_EQ(o.doc()->GetIndirectType(4), PDFOBJ_STREAM);
}

TEST(ParserStreams, WidthsAndIndex) {
  // Only two widths: the stream is unusable and the file opens through rebuilding (which still
  // finds the objects inside the object stream).
  Opened two(StreamFile("[1 2]"));
  ASSERT_EQ(two.result, PDFPARSE_ERROR_SUCCESS);
  EXPECT_TRUE(two.parser.IsXRefRebuilt());
  EXPECT_EQ(two.text(5), "<</Kind /Five>>");
  // An Index naming objects past Size is skipped: those objects are missing.
  Opened index(StreamFile("[1 2 1]", "/Index[0 9 100 2]", Fields({{1, 1}, {10, 2}, {0, 1}}) + Fields({{1, 1}, {10, 2}, {0, 1}})));
  ASSERT_EQ(index.result, PDFPARSE_ERROR_SUCCESS);
  EXPECT_FALSE(index.parser.IsXRefRebuilt());
  EXPECT_EQ(index.parser.GetXRefSize(), 9u);
  // A negative width is refused like a missing one.
  Opened negative(StreamFile("[1 -2 1]"));
  EXPECT_TRUE(negative.parser.IsXRefRebuilt());
}

TEST(ParserStreams, HybridFileStreamFillsOnlyFreeEntries) {
  Builder b;
  b.OnePage();
  AddObjectStream(b);
  b.Obj(5, "<</Kind/DirectFive>>");  // the table says in-use: it wins over the stream's entry
  std::string entries = Fields({{2, 1}, {7, 2}, {0, 1}}) + Fields({{2, 1}, {7, 2}, {1, 1}});
  b.Stream(8, "/Type/XRef/Size 9/Index[5 2]/W[1 2 1]", entries);
  size_t x = b.data.size();
  b.data += "xref\n0 9\n" + Builder::Entry(0, 65535, 'f');
  for (int n = 1; n <= 8; n++)
    b.data += n == 6 ? Builder::Entry(0, 0, 'f') : Builder::Entry(b.offsets[n], 0, 'n');
  b.Trailer("<</Size 9/Root 1 0 R/XRefStm " + std::to_string(b.offsets[8]) + ">>", x);
  Opened o(b.data);
  ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS);
  EXPECT_FALSE(o.parser.IsXRefRebuilt());
  EXPECT_FALSE(o.parser.IsXRefStream());
  EXPECT_EQ(o.text(5), "<</Kind /DirectFive>>");
  EXPECT_EQ(o.text(6), "(736978)");
  EXPECT_EQ(o.parser.GetEarlierTrailerCount(), 1);
}

TEST(ParserStreams, PrevLoopsAndHugeSizesEndQuickly) {
  // A stream chain whose Prev returns to itself: what was read stays and the file opens.
  std::string loop = StreamFile();
  size_t at = loop.find("/Type/XRef");
  size_t x = std::stoul(loop.substr(loop.rfind("startxref") + 10));
  loop.insert(at, "/Prev " + std::to_string(x));
  Opened o(loop);
  ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS);
  EXPECT_FALSE(o.parser.IsXRefRebuilt());
  EXPECT_TRUE(o.parser.GetWarnings().Contains("loops"));

  // Size far beyond the limit: refused without allocating, opened by rebuilding.
  std::string huge = StreamFile();
  huge.replace(huge.find("/Size 9"), 7, "/Size 2147483647");
  Opened h(huge);
  ASSERT_EQ(h.result, PDFPARSE_ERROR_SUCCESS);
  EXPECT_TRUE(h.parser.IsXRefRebuilt());
  EXPECT_TRUE(h.parser.GetWarnings().Contains("kMaxXRefStreamSize"));
}

TEST(ParserObjectStreams, BrokenAndHostileObjectStreams) {
  struct {
    const char* label;
    const char* dict;
  } cases[] = {
      {"N far beyond the data", "/Type/ObjStm/N 2147483647/First 10"},
      {"negative First", "/Type/ObjStm/N 2/First -4"},
      {"First beyond the data", "/Type/ObjStm/N 2/First 99999"},
      {"N negative", "/Type/ObjStm/N -2/First 10"},
      {"undecodable data", "/Type/ObjStm/N 2/First 9/Filter/FlateDecode"},
      // The object stream's length is stored inside the object stream itself.
      {"Length inside itself", "/Type/ObjStm/N 2/First 9/Length 5 0 R"},
  };
  for (const auto& c : cases) {
    Opened o(StreamFile("[1 2 1]", "", "", c.dict));
    ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS) << c.label;
    EXPECT_FALSE(o.parser.IsXRefRebuilt()) << c.label;
    o.obj(5);
    o.obj(6);
    FX_LPBYTE pBuf = nullptr;
    FX_DWORD size = 0;
    if (o.parser.GetIndirectBinary(5, pBuf, size))
      FX_Free(pBuf);
  }
  Opened self(StreamFile("[1 2 1]", "", "", "/Type/ObjStm/N 2/First 9/Length 5 0 R"));
  EXPECT_EQ(self.text(6), "(736978)");
}

TEST(ParserLengths, ReferencesAndCycles) {
  Builder b;
  b.Obj(1, "<</Type/Catalog/Pages 2 0 R>>");
  b.Obj(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
  b.Obj(3, "<</Type/Page/Parent 2 0 R/Contents[4 0 R 6 0 R 8 0 R]>>");
  b.Obj(4, "<</Length 5 0 R>>\nstream\nfour\nendstream");
  b.Obj(5, "4");
  // Streams 6 and 7 take their lengths from each other; 8 from itself.
  b.Obj(6, "<</Length 7 0 R>>\nstream\nsix\nendstream");
  b.Obj(7, "<</Length 6 0 R>>\nstream\nseven\nendstream");
  b.Obj(8, "<</Length 8 0 R>>\nstream\neight\nendstream");
  Opened o(b.Finish(9));
  ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS);
  EXPECT_EQ(o.obj(4)->AsStream()->GetRawSize(), 4u);
  ASSERT_NE(o.obj(6), nullptr);
  EXPECT_EQ(o.obj(6)->AsStream()->GetRawSize(), 3u);
  ASSERT_NE(o.obj(8), nullptr);
  EXPECT_EQ(o.obj(8)->AsStream()->GetRawSize(), 5u);
}

TEST(ParserRebuild, ScanFindsObjectsAndTrailers) {
  // No table at all: five objects and a trailer naming the catalog.
  Builder b;
  b.OnePage();
  b.Obj(5, "(3 0 obj inside a string) % 4 0 obj in a comment");
  b.data += "trailer\n<</Size 6/Root 1 0 R/Info 5 0 R>>\n%%EOF\n";
  Opened o(b.data);
  ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS);
  EXPECT_TRUE(o.parser.IsXRefRebuilt());
  EXPECT_EQ(o.parser.GetXRefSize(), 6u);
  for (FX_DWORD n = 1; n <= 5; n++)
    EXPECT_NE(o.obj(n), nullptr) << n;
  EXPECT_EQ(o.parser.GetObjectOffset(3), b.offsets[3]);
  EXPECT_EQ(o.parser.GetObjectOffset(4), b.offsets[4]);
}

TEST(ParserRebuild, LaterDefinitionsAndTrailers) {
  Builder b;
  b.OnePage();
  b.Obj(4, "<</Length 5>>\nstream\nlater\nendstream");
  b.data += "trailer\n<</Size 5/Root 1 0 R>>\n";
  // Root of an object never found: ignored. Without Root: merged into the first.
  b.data += "trailer\n<</Root 99 0 R/Marker 1>>\n";
  b.data += "trailer\n<</Info 3 0 R>>\n";
  b.data += "16777217 0 obj\n(too high)\nendobj\n16777216 0 obj\n(highest)\nendobj\n";
  Opened o(b.data);
  ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS);
  EXPECT_TRUE(o.parser.IsXRefRebuilt());
  ASSERT_NE(o.obj(4), nullptr);
  EXPECT_EQ(o.obj(4)->AsStream()->GetRawSize(), 5u);
  CPDF_Dictionary* pTrailer = o.parser.GetTrailer();
  EXPECT_EQ(o.parser.GetRootObjNum(), 1u);
  EXPECT_FALSE(pTrailer->KeyExist("Marker"));
  EXPECT_EQ(o.parser.GetInfoObjNum(), 3u);
  EXPECT_EQ(o.parser.GetXRefSize(), 16777217u);
  EXPECT_EQ(o.parser.GetObjectType(16777216), PDFXREF_FILE);
}

TEST(ParserRebuild, CrossReferenceStreamServesAsTrailer) {
  std::string file = StreamFile();
  // Damage the startxref offset: the scan finds the cross-reference stream and takes its
  // dictionary as trailer, its catalog having been found before it.
  file.replace(file.rfind("startxref"), std::string::npos, "startxref\n5\n%%EOF\n");
  Opened o(file);
  ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS);
  EXPECT_TRUE(o.parser.IsXRefRebuilt());
  EXPECT_EQ(o.parser.GetTrailer()->GetString("Type"), "XRef");
  EXPECT_EQ(o.text(6), "(736978)");
}

// "trailer" followed by a reference: the scan takes no object of the document's table for its
// trailer (found by fuzzing: the catalog was freed twice).
TEST(ParserRebuild, TrailerThatIsAReferenceIsIgnored) {
  Builder b;
  b.OnePage();
  b.data += "trailer 1 0 R\ntrailer\n<</Size 5/Root 1 0 R>>\n";
  Opened o(b.data);
  ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS);
  EXPECT_TRUE(o.parser.IsXRefRebuilt());
  EXPECT_NE(o.parser.GetTrailer(), o.obj(1));
  EXPECT_EQ(o.doc()->GetPageCount(), 1);
}

TEST(ParserRebuild, CatalogWithoutPagesOpensOnceRebuilt) {
  Opened o("%PDF-1.4\n1 0 obj\n<</Type/Catalog/Pages 2 0 R>>\nendobj\n2 0 obj\n<</Type/Pages/Kids[]/Count 0>>\n"
           "endobj\ntrailer\n<</Root 1 0 R>>\n");
  ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS);
  EXPECT_TRUE(o.parser.IsXRefRebuilt());
  EXPECT_EQ(o.doc()->GetPageCount(), 0);
}

TEST(ParserRebuild, NoCatalogAnywhereIsAFormatError) {
  Opened o("%PDF-1.4\n1 0 obj\n(not a dictionary)\nendobj\ntrailer\n<</Root 1 0 R>>\n");
  EXPECT_EQ(o.result, PDFPARSE_ERROR_FORMAT);
  EXPECT_TRUE(o.parser.IsXRefRebuilt());
  Opened nothing("%PDF-1.4\njust text, no objects\n");
  EXPECT_EQ(nothing.result, PDFPARSE_ERROR_FORMAT);
}

// New objects take numbers above every number the file holds or names. A page that the tree lists
// twice is read as a copy under a new number: when that number was an object that the table leaves
// out, both pages named the copy as their content.
TEST(ParserNumbers, NewObjectsAreNumberedAboveWhatTheFileHoldsOrNames) {
  auto file = [](const std::string& kids, const std::string& page, int tableSize) {
    Builder b;
    b.Obj(1, "<</Type/Catalog/Pages 2 0 R>>");
    b.Obj(2, "<</Type/Pages/Kids[" + kids + "]/Count 2>>");
    b.Obj(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]" + page + ">>");
    b.Stream(4, "", "0 0 1 rg 20 20 60 60 re f");
    return b.Finish(tableSize);
  };
  struct Case {
    const char* name;
    std::string file;
    std::vector<FX_DWORD> pages;
    bool rebuilt;
    FX_DWORD next;  // the number the next new object gets
  } cases[] = {
      {"a page listed twice whose content the table leaves out (Size 4)",
       file("3 0 R 3 0 R", "/Contents 4 0 R", 4), {3, 5}, true, 6},
      {"a page listed once whose content the table leaves out", file("3 0 R", "/Contents 4 0 R", 4), {3}, true, 5},
      {"a reference to a number that no object has", file("3 0 R 3 0 R", "/Contents 4 0 R/X 9 0 R", 5), {3, 10},
       true, 11},
      {"a reference beyond the largest table read", file("3 0 R", "/Contents 4 0 R/X 99999999 0 R", 5), {3}, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o(c.file);
    ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS);
    EXPECT_EQ(o.parser.IsXRefRebuilt(), c.rebuilt);
    std::vector<FX_DWORD> pages;
    for (int i = 0; i < o.doc()->GetPageCount(); ++i) {
      CPDF_Dictionary* pPage = o.doc()->GetPage(i);
      ASSERT_NE(pPage, nullptr) << i;
      pages.push_back(pPage->GetObjNum());
      // Every page draws the content stream, not a page.
      CPDF_Object* pContents = pPage->GetElementValue("Contents");
      EXPECT_TRUE(pContents && pContents->IsStream()) << "page " << i << ": " << Canon(pContents);
    }
    EXPECT_EQ(pages, c.pages);
    EXPECT_EQ(o.doc()->AddIndirectObject(CPDF_Dictionary::Create()), c.next);
  }
}

namespace {

// A parser that counts the objects asked of it; past the bound it answers "none" without looking,
// so that a walk over numbers the file does not hold ends at once and fails by its count.
class ProbeCountingParser : public CPDF_Parser {
 public:
  static constexpr int kBound = 1000;
  CPDF_Object* ParseIndirectObject(CPDF_IndirectObjectTable* pObjList, FX_DWORD objnum,
                                   CPDF_ParseContext* pContext = nullptr) override {
    if (++m_Probes > kBound)
      return nullptr;
    return CPDF_Parser::ParseIndirectObject(pObjList, objnum, pContext);
  }
  int m_Probes = 0;
};

// No usable "Root", a tree that claims 2,138,043,647 pages and holds none, and one object numbered
// high: the pages outside the tree are looked for among the three objects the file holds.
std::string HighNumberedFile(FX_DWORD objnum) {
  return "%PDF-1.7\n1 0 obj\n<</Type/Catalog/Pages 2 0 R>>\nendobj\n2 0 obj\n<</Type/Pages/Kids[]/Count 2138043647>>"
         "\nendobj\n" +
         std::to_string(objnum) + " 0 obj\n<<>>\nendobj\ntrailer\n<</Root 7 0 R>>\n%%EOF\n";
}

}  // namespace

// A file of a few hundred bytes with one object numbered in the millions once took a minute and a
// half to open: every number below it was probed, each probe noted in an array grown by a fixed
// step. Opening costs what the file holds, whatever its numbers.
TEST(ParserLimits, OneHighObjectNumberCostsNoMoreThanTheFile) {
  SetUpCodecs();
  {
    ProbeCountingParser parser;
    EXPECT_EQ(parser.StartParse(MemoryFile(HighNumberedFile(2332455)), FALSE, TRUE), PDFPARSE_ERROR_SUCCESS);
    EXPECT_EQ(parser.GetDocument()->GetPageCount(), 0);
    ASSERT_LT(parser.m_Probes, 100) << "opening probes object numbers that the file does not hold";
  }
  double seconds[2];
  const FX_DWORD numbers[2] = {583113, 2332455};
  for (int i = 0; i < 2; ++i) {
    CPDF_Parser parser;
    tolmark::test::CpuTimer timer;
    EXPECT_EQ(parser.StartParse(MemoryFile(HighNumberedFile(numbers[i])), FALSE, TRUE), PDFPARSE_ERROR_SUCCESS);
    seconds[i] = timer.Seconds();
  }
  EXPECT_LT(seconds[1], tolmark::test::CpuLimit(0.5)) << numbers[1] << ": " << seconds[1] << " s";
  EXPECT_LT(seconds[1], 8 * seconds[0] + tolmark::test::CpuLimit(0.05))
      << numbers[0] << ": " << seconds[0] << " s, " << numbers[1] << ": " << seconds[1] << " s";
}

// A tree that lists no page though its root counts one: the page objects outside it are found
// wherever they are, the file's last object among them.
TEST(ParserPages, PagesOutsideAnEmptyTreeAreFoundUpToTheLastObject) {
  for (int pageNum : {3, 5}) {
    Builder b;
    b.Obj(1, "<</Type/Catalog/Pages 2 0 R>>");
    b.Obj(2, "<</Type/Pages/Kids[]/Count 1>>");
    for (int n = 3; n <= 5; n++)
      b.Obj(n, n == pageNum ? "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>" : "<</Kind/Other>>");
    Opened o(b.Finish(6));
    ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS) << pageNum;
    ASSERT_EQ(o.doc()->GetPageCount(), 1) << "page " << pageNum;
    EXPECT_EQ(o.doc()->GetPage(0)->GetObjNum(), static_cast<FX_DWORD>(pageNum));
  }
}

// Catalog 1, pages 2 listing the kids given, cross-reference stream 3, and objects at the numbers
// given, one of them a page.
std::string SparseFile(const std::vector<FX_DWORD>& numbers, FX_DWORD page, const std::string& kids) {
  Builder b;
  b.Obj(1, "<</Type/Catalog/Pages 2 0 R>>");
  b.Obj(2, "<</Type/Pages/Kids[" + kids + "]/Count 1>>");
  for (FX_DWORD n : numbers)
    b.Obj(static_cast<int>(n), n == page ? "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>" : "<</Kind/Other>>");
  const size_t at = b.data.size();
  std::string entries = Fields({{0, 1}, {0, 4}, {0, 1}});
  std::string index = "0 4";
  for (int n : {1, 2})
    entries += Fields({{1, 1}, {static_cast<unsigned>(b.offsets[n]), 4}, {0, 1}});
  entries += Fields({{1, 1}, {static_cast<unsigned>(at), 4}, {0, 1}});
  for (FX_DWORD n : numbers) {
    entries += Fields({{1, 1}, {static_cast<unsigned>(b.offsets[static_cast<int>(n)]), 4}, {0, 1}});
    index += " " + std::to_string(n) + " 1";
  }
  b.Stream(3, "/Type/XRef/Size " + std::to_string(numbers.back() + 1) + "/Root 1 0 R/W[1 4 1]/Index[" + index + "]",
           entries);
  b.StartXref(at);
  return b.data;
}

// The cross-reference is kept in pages of CPDF_PagedArray<FX_BYTE>::kPageSize numbers, and walks
// skip the pages that hold nothing. Objects on either side of a page's edge, after pages that hold
// nothing, and far beyond are all found: as the numbers the file holds, through its cross-reference
// and through a scan of the file, and as the page outside a tree that lists none (which the scan
// reads), whichever of them the page is.
TEST(ParserPages, ObjectsAtTheEdgesOfTheCrossReferencesPagesAreFound) {
  constexpr FX_DWORD kPage = CPDF_PagedArray<FX_BYTE>::kPageSize;
  static_assert(kPage == 1024, "the edges below are those of pages of 1,024 numbers");
  const std::vector<std::vector<FX_DWORD>> cases = {
      {2 * kPage},                    // the first number after a page that holds nothing
      {3 * kPage},                    // after two
      {kPage - 1, kPage, kPage + 1},  // one page's end and the next one's start
      {kPage - 1, kPage, kPage + 1, 2 * kPage - 1, 2 * kPage, 2 * kPage + 1, 16000000},
      {2 * kPage + 1, 16000000},  // 16,000,000 starts a page, after thousands that hold nothing
  };
  for (const std::vector<FX_DWORD>& numbers : cases) {
    std::vector<FX_DWORD> held = {1, 2, 3};
    held.insert(held.end(), numbers.begin(), numbers.end());
    for (FX_DWORD page : numbers) {
      for (bool listed : {true, false}) {
        SCOPED_TRACE(::testing::PrintToString(numbers) + ", the page " + std::to_string(page) +
                     (listed ? " in the tree" : " outside it"));
        Opened o(SparseFile(numbers, page, listed ? std::to_string(page) + " 0 R" : ""));
        ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS);
        EXPECT_EQ(!!o.parser.IsXRefRebuilt(), !listed);
        std::vector<FX_DWORD> walked;
        for (FX_DWORD n = o.parser.GetNextObjNum(0); n && walked.size() <= held.size(); n = o.parser.GetNextObjNum(n))
          walked.push_back(n);
        EXPECT_EQ(walked, held);
        EXPECT_EQ(o.doc()->GetPageCount(), 1);
        if (o.doc()->GetPageCount() == 1) {
          EXPECT_EQ(o.doc()->GetPage(0)->GetObjNum(), page);
        }
        for (FX_DWORD n : numbers)
          EXPECT_EQ(o.text(n), n == page ? "<</MediaBox [0 0 200 200] /Parent 2 R /Type /Page>>" : "<</Kind /Other>>")
              << n;
      }
    }
  }
}

TEST(ParserSecurity, UnknownFilterAndMissingDictionary) {
  Builder b;
  b.OnePage();
  b.Obj(5, "<</Filter/NotStandard/V 1>>");
  Opened o(b.Finish(6, "/Encrypt 5 0 R/ID[<01><01>]"));
  EXPECT_EQ(o.result, PDFPARSE_ERROR_HANDLER);
  // An "Encrypt" that leads nowhere leaves the file unencrypted.
  std::string missing = b.data;
  missing.replace(missing.find("/Encrypt 5"), 10, "/Encrypt 9");
  Opened m(missing);
  EXPECT_EQ(m.result, PDFPARSE_ERROR_SUCCESS);
  EXPECT_EQ(m.parser.GetPermissions(FALSE), 0xFFFFFFFFu);
  EXPECT_TRUE(m.parser.IsOwner());
}

TEST(ParserObjects, RawBytesFormsAndDeletion) {
  Builder b;
  b.OnePage();
  b.Obj(5, "<</Type/XObject/Subtype/Form/Length 2>>\nstream\nq Q\nendstream");
  b.Obj(6, "<</Type/XObject/Subtype/Image/Length 2>>\nstream\n/Form\nendstream");
  Opened o(b.Finish(7));
  ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS);
  FX_LPBYTE pBuf = nullptr;
  FX_DWORD size = 0;
  ASSERT_TRUE(o.parser.GetIndirectBinary(3, pBuf, size));
  std::string raw(reinterpret_cast<char*>(pBuf), size);
  FX_Free(pBuf);
  // The object itself, up to its "endobj".
  EXPECT_EQ(raw, b.data.substr(b.offsets[3], b.offsets[4] - b.offsets[3] - 1));
  EXPECT_FALSE(o.parser.GetIndirectBinary(99, pBuf, size));
  EXPECT_EQ(pBuf, nullptr);
  FX_BOOL bForm = FALSE;
  EXPECT_TRUE(o.parser.IsFormStream(5, bForm));
  EXPECT_TRUE(bForm);
  EXPECT_TRUE(o.parser.IsFormStream(6, bForm));
  EXPECT_FALSE(bForm);
  EXPECT_TRUE(o.doc()->IsFormStream(5, bForm));
  EXPECT_TRUE(bForm);
  EXPECT_TRUE(o.parser.DeleteIndirectObject(4));
  EXPECT_EQ(o.parser.GetObjectType(4), PDFXREF_FREE);
  EXPECT_FALSE(o.parser.DeleteIndirectObject(100));

  // Objects of an object stream still load after the stream object itself was released.
  Opened released(StreamFile());
  ASSERT_NE(released.obj(5), nullptr);
  released.doc()->ReleaseIndirectObject(7);
  EXPECT_EQ(released.text(6), "(736978)");

  // An object inside an object stream: its text between its offset and the next one's.
  Opened s(StreamFile());
  ASSERT_TRUE(s.parser.GetIndirectBinary(5, pBuf, size));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(pBuf), size), "<</Kind/Five>>\n");
  FX_Free(pBuf);
  ASSERT_TRUE(s.parser.GetIndirectBinary(6, pBuf, size));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(pBuf), size), "(six)");
  FX_Free(pBuf);
}

TEST(ParserLimits, NestedArraysInAFile) {
  Builder b;
  b.OnePage();
  b.Obj(5, std::string(50000, '[') + std::string(50000, ']'));
  Opened o(b.Finish(6));
  ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS);
  EXPECT_NE(o.obj(5), nullptr);
  EXPECT_TRUE(o.parser.GetWarnings().Contains("kMaxParseLevel"));
}

// Counts the bytes read through it. Past `stop` bytes every read fails, so that a parser that
// reads without bound ends soon (with a count that shows it).
class CountingFile : public IFX_FileRead {
 public:
  CountingFile(IFX_FileRead* pInner, FX_FILESIZE* pCount, FX_FILESIZE stop)
      : m_pInner(pInner), m_pCount(pCount), m_Stop(stop) {}
  void Release() override {
    if (--m_nRefs == 0) {
      m_pInner->Release();
      delete this;
    }
  }
  IFX_FileRead* Retain() override {
    m_nRefs++;
    return this;
  }
  FX_BOOL IsEOF() override { return m_pInner->IsEOF(); }
  FX_FILESIZE GetPosition() override { return m_pInner->GetPosition(); }
  FX_FILESIZE GetSize() override { return m_pInner->GetSize(); }
  FX_BOOL SetRange(FX_FILESIZE offset, FX_FILESIZE size) override { return m_pInner->SetRange(offset, size); }
  void ClearRange() override { m_pInner->ClearRange(); }
  size_t ReadBlock(void* buffer, size_t size) override {
    if (*m_pCount > m_Stop)
      return 0;
    size_t got = m_pInner->ReadBlock(buffer, size);
    *m_pCount += got;
    return got;
  }
  FX_BOOL ReadBlock(void* buffer, FX_FILESIZE offset, size_t size) override {
    if (*m_pCount > m_Stop)
      return FALSE;
    *m_pCount += size;
    return m_pInner->ReadBlock(buffer, offset, size);
  }

 private:
  ~CountingFile() override = default;
  IFX_FileRead* m_pInner;
  FX_FILESIZE* m_pCount;
  FX_FILESIZE m_Stop;
  int m_nRefs = 1;
};

// Every object's offset points into one long unterminated dictionary: walking them all reads
// each one to the end of the file, until the overrun bound cuts such reads short. The work is
// measured as bytes read: unbounded, it is (objects x file length), here about 40 GB.
TEST(ParserLimits, OverlappingObjectsCostBoundedWork) {
  Builder b;
  b.OnePage();
  const int kCount = 60000;
  for (int n = 5; n < 5 + kCount; n++) {
    b.offsets[n] = b.data.size();
    b.data += std::to_string(n) + " 0 obj <</K" + std::to_string(n) + " ";
  }
  size_t x = b.Table(5 + kCount);
  b.Trailer("<</Size " + std::to_string(5 + kCount) + "/Root 1 0 R>>", x);
  const FX_FILESIZE length = static_cast<FX_FILESIZE>(b.data.size());
  // The overrun allowance, plus the file read about twice over (each object's own text, the
  // cross-reference table) and a third time as headroom.
  const FX_FILESIZE bound =
      length * (fpdf_limits::kOverrunFileFactor + 3) + fpdf_limits::kOverrunBase;
  FX_FILESIZE bytesRead = 0;
  CPDF_Parser parser;
  SetUpCodecs();
  ASSERT_EQ(parser.StartParse(new CountingFile(MemoryFile(b.data), &bytesRead, 2 * bound), FALSE, TRUE),
            PDFPARSE_ERROR_SUCCESS);
  for (FX_DWORD n = 5; n < 5 + kCount; n++)
    parser.GetDocument()->GetIndirectObject(n);
  EXPECT_TRUE(parser.GetWarnings().Contains("kOverrunFileFactor"));
  EXPECT_LE(bytesRead, bound) << "file of " << length << " bytes";
  // The sound objects still read after the bound is reached.
  EXPECT_EQ(Canon(parser.GetDocument()->GetIndirectObject(2)), "<</Count 1 /Kids [3 R] /Type /Pages>>");
}

// The same for the rebuilding scan: headers inside unterminated objects, no cross-reference.
TEST(ParserLimits, RebuildOfOverlappingObjectsIsBounded) {
  Builder b;
  b.OnePage();
  for (int n = 5; n < 60005; n++)
    b.data += std::to_string(n) + " 0 obj <</K ";
  Opened o(b.data);
  ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS);
  EXPECT_TRUE(o.parser.IsXRefRebuilt());
  EXPECT_TRUE(o.parser.GetWarnings().Contains("kRebuildFailedParseFactor"));
  EXPECT_EQ(o.doc()->GetPageCount(), 1);
}

// While scanning, a later trailer merges into the first key by key, each key found by a linear
// search: two trailers of 60,000 keys would cost billions of steps, so that merge is skipped.
TEST(ParserLimits, RebuildOfLargeTrailersIsBounded) {
  Builder b;
  b.OnePage();
  std::string keys;
  for (int i = 0; i < 60000; i++)
    keys += "/K" + std::to_string(i) + " 1";
  b.data += "trailer\n<</Size 5/Root 1 0 R" + keys + ">>\ntrailer\n<<" + keys + "/Late 1>>\n";
  b.data += "trailer\n<</Info 3 0 R>>\n";
  Opened o(b.data);
  ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS);
  EXPECT_TRUE(o.parser.IsXRefRebuilt());
  EXPECT_FALSE(o.parser.GetTrailer()->KeyExist("Late"));
  EXPECT_TRUE(o.parser.GetWarnings().Contains("too large to merge"));
}

// --- Each limit, just below and just above, seen through the warning that names it -----------

// The one-page table followed by a subsection of one free entry starting at object start.
std::string SubsectionAt(int start) {
  return OnePageThen([&](Builder& b, size_t x) {
    b.data += std::to_string(start) + " 1\n" + Builder::Entry(0, 0, 'f');
    b.Trailer("<</Size 5/Root 1 0 R>>", x);
  });
}

// count cross-reference tables chained through Prev: the oldest lists the one-page file, each
// newer one only the head of the free list.
std::string TableChain(int count) {
  Builder b;
  b.OnePage();
  size_t x = b.Table(5);
  b.data += "trailer\n<</Size 5/Root 1 0 R>>\n";
  for (int i = 1; i < count; i++) {
    size_t next = b.data.size();
    b.data += "xref\n0 1\n" + Builder::Entry(0, 65535, 'f') + "trailer\n<</Size 5/Root 1 0 R/Prev " +
              std::to_string(x) + ">>\n";
    x = next;
  }
  b.StartXref(x);
  return b.data;
}

// count cross-reference streams (objects 10 and up) chained through Prev: the newest lists the
// one-page file, the oldest alone lists object 5.
std::string StreamChain(int count) {
  Builder b;
  b.OnePage();
  b.Obj(5, "(oldest)");
  const std::string size = std::to_string(10 + count);
  size_t prev = 0;
  for (int i = 0; i < count; i++) {
    std::string dict = "/Type/XRef/Size " + size + "/W[1 4 1]";
    std::string entries;
    if (i == 0) {
      dict += "/Index[5 1]";
      entries = Fields({{1, 1}, {static_cast<unsigned>(b.offsets[5]), 4}, {0, 1}});
    } else if (i == count - 1) {
      dict += "/Index[1 4]/Root 1 0 R";
      for (int n = 1; n <= 4; n++)
        entries += Fields({{1, 1}, {static_cast<unsigned>(b.offsets[n]), 4}, {0, 1}});
    } else {
      dict += "/Index[0 1]";
      entries = Fields({{0, 1}, {0, 4}, {0, 1}});
    }
    if (i > 0)
      dict += "/Prev " + std::to_string(prev);
    prev = b.data.size();
    b.Stream(10 + i, dict, entries);
  }
  b.StartXref(prev);
  return b.data;
}

// Object 5 is a stream whose Length is stream 6, whose Length is stream 7, ... depth streams deep.
std::string LengthChain(int depth) {
  Builder b;
  b.OnePage();
  for (int n = 5; n < 5 + depth; n++)
    b.Obj(n, "<</Length " + std::to_string(n + 1) + " 0 R>>\nstream\nxxxx\nendstream");
  b.Obj(5 + depth, "4");
  return b.Finish(6 + depth);
}

std::string StreamWithLength(const std::string& length) {
  Builder b;
  b.OnePage();
  b.Obj(5, "<</Length " + length + ">>\nstream\nfive\nendstream");
  return b.Finish(6);
}

// The one-page file with pad bytes of comment after its end.
std::string PaddedAfterTheEnd(size_t pad) {
  return OnePageWithTable() + "%" + std::string(pad - 2, 'x') + "\n";
}

TEST(ParserLimits, EachLimitNamesItselfInAWarning) {
  struct {
    const char* limit;
    std::string file;
    bool over;       // the file runs into the limit
    bool rebuilds;   // ... and then opens only through rebuilding
  } cases[] = {
      {"kMaxXRefStartObjNum", SubsectionAt(1048575), false, false},
      {"kMaxXRefStartObjNum", SubsectionAt(1048576), true, true},
      {"kMaxXRefSections", TableChain(8192), false, false},
      {"kMaxXRefSections", TableChain(8193), true, true},
      // A stream chain ends at the cap, keeping what it read: object 5 of the oldest is lost.
      {"kMaxXRefSections", StreamChain(8192), false, false},
      {"kMaxXRefSections", StreamChain(8193), true, false},
      {"kMaxNestedLoads", LengthChain(8), false, false},
      {"kMaxNestedLoads", LengthChain(24), true, false},
      {"kMaxStreamLength", StreamWithLength("1073741824"), false, false},
      {"kMaxStreamLength", StreamWithLength("1073741825"), true, false},
      {"kStartxrefSearchSpan", PaddedAfterTheEnd(4000), false, false},
      {"kStartxrefSearchSpan", PaddedAfterTheEnd(4200), true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.limit) + (c.over ? ", over" : ", within"));
    Opened o(c.file);
    ASSERT_EQ(o.result, PDFPARSE_ERROR_SUCCESS);
    EXPECT_EQ(o.parser.IsXRefRebuilt() != 0, c.rebuilds);
    EXPECT_EQ(o.doc()->GetPageCount(), 1);
    // Objects past the first four are loaded, so that limits met while loading are reached.
    for (FX_DWORD n = 5; n < o.parser.GetXRefSize(); n++)
      o.obj(n);
    EXPECT_EQ(o.parser.GetWarnings().Contains(c.limit), c.over);
  }
  EXPECT_EQ(Opened(StreamChain(8192)).text(5), "(6f6c64657374)");  // "oldest"
  EXPECT_EQ(Opened(StreamChain(8193)).obj(5), nullptr);
}

TEST(ParserLife, ReparseKeepsTheDocumentAndCloseReleasesAll) {
  SetUpCodecs();
  CPDF_Parser parser;
  ASSERT_EQ(parser.StartParse(MemoryFile(OnePageWithTable()), FALSE, TRUE), PDFPARSE_ERROR_SUCCESS);
  CPDF_Document* pDoc = parser.GetDocument();
  CPDF_Object* pPage = pDoc->GetIndirectObject(3);
  ASSERT_EQ(parser.StartParse(MemoryFile(OnePageWithTable()), TRUE, TRUE), PDFPARSE_ERROR_SUCCESS);
  EXPECT_EQ(parser.GetDocument(), pDoc);
  EXPECT_EQ(pDoc->GetIndirectObject(3), pPage);
  parser.CloseParser(FALSE);
  EXPECT_EQ(parser.GetDocument(), nullptr);
  EXPECT_EQ(parser.GetTrailer(), nullptr);
  EXPECT_EQ(parser.GetXRefSize(), 0u);
  // As the library's exported functions use it: made on the heap, given a password, deleted.
  CPDF_Parser* pHandle = new CPDF_Parser;
  ASSERT_NE(pHandle, nullptr);
  pHandle->SetPassword("unused");
  EXPECT_EQ(pHandle->StartParse(MemoryFile(OnePageWithTable())), PDFPARSE_ERROR_SUCCESS);
  pHandle->CloseParser(FALSE);
  delete pHandle;
  // A file the parser does not own stays open for its owner.
  IFX_FileRead* pFile = MemoryFile(OnePageWithTable());
  ASSERT_EQ(parser.StartParse(pFile, FALSE, FALSE), PDFPARSE_ERROR_SUCCESS);
  parser.CloseParser(FALSE);
  EXPECT_GT(pFile->GetSize(), 0);
  pFile->Release();
}

}  // namespace
