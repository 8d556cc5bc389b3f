// Paragraphs of the core and their edits, checked with outside readers on pages that reportlab,
// Ghostscript's pdfwrite and pdftocairo wrote (make-fixtures.sh) and on pages made here: paragraphs
// against `pdftotext -bbox-layout` blocks, and lines that are not running text kept apart; each edit
// saved and read back by pdftotext, checked by qpdf and drawn by pdftoppm, then undone and redone;
// the caret and positions; text written top to bottom left as drawn, and text written right to left
// not typed in.
#include "edit_support.h"
#include "typing_check.h"

namespace edit_test {

namespace {

// --- paragraphs against pdftotext's blocks ------------------------------------------------------

Box ParaBox(IQndCore_Paragraph* p, double pageHeight) {
  float q[8];
  p->GetBBox(q);
  double l = 1e9, r = -1e9, b = 1e9, t = -1e9;
  for (int i = 0; i < 4; ++i) {
    l = std::min<double>(l, q[2 * i]);
    r = std::max<double>(r, q[2 * i]);
    b = std::min<double>(b, q[2 * i + 1]);
    t = std::max<double>(t, q[2 * i + 1]);
  }
  return {l, pageHeight - t, r, pageHeight - b};
}

std::vector<Box> Blocks(const std::string& path, int page) {
  std::string html = Shell("pdftotext -bbox-layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                         path + "' -");
  std::vector<Box> out;
  std::regex block(R"re(<block xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">)re");
  for (std::sregex_iterator it(html.begin(), html.end(), block), end; it != end; ++it)
    out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  return out;
}

// Edges of a paragraph's box lie within this many points of pdftotext's block: both take the
// glyphs' extent from the font's metrics, pdftotext its ascent and descent, the core fixed shares
// of the size (0.8 above and 0.22 below the baseline).
constexpr double kBoxTolerance = 4.0;

TEST(Paragraphs, MatchPdftotextBlocks) {
  struct Case {
    const char* file;
    int page;
  } cases[] = {{"reportlab.pdf", 1}, {"reportlab.pdf", 2}, {"gs.pdf", 1},    {"gs.pdf", 2},
               {"cairo.pdf", 1},     {"cairo.pdf", 2},     {"dense.pdf", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " page " + std::to_string(c.page));
    Doc doc(Data(c.file));
    ASSERT_TRUE(doc.ok);
    IQndCore_Page* page = doc.Page(c.page - 1);
    IQndCore_StructAnalyser* a = doc.Analyse(page);
    std::vector<Box> blocks = Blocks(Data(c.file), c.page);
    EXPECT_EQ(a->GetParagraphCount(), static_cast<int>(blocks.size()));
    for (const Box& block : blocks) {
      bool found = false;
      for (int i = 0; i < a->GetParagraphCount() && !found; ++i) {
        Box p = ParaBox(a->GetParagraph(i), page->GetHeight());
        found = std::fabs(p.xMin - block.xMin) <= kBoxTolerance && std::fabs(p.xMax - block.xMax) <= kBoxTolerance &&
                std::fabs(p.yMin - block.yMin) <= kBoxTolerance && std::fabs(p.yMax - block.yMax) <= kBoxTolerance;
      }
      EXPECT_TRUE(found) << "block " << block.xMin << " " << block.yMin << " " << block.xMax << " " << block.yMax;
    }
  }
}

// --- edits -------------------------------------------------------------------------------------

struct Edit {
  const char* name;
  const char* paragraph;  // the text it starts with
  int code;               // undo item code
  std::function<bool(IQndCore_Document*, IQndCore_Paragraph*, IQndCore_ParaUndoItem*)> apply;
  // What the edit must give besides its text, seen on the edited page as pdftoppm draws it.
  std::function<void(const Picture&, IQndCore_Page*, IQndCore_Paragraph*)> check = nullptr;
};

// The pixels of a picture of the page (72 dpi) inside a page-space rectangle.
template <class Fn>
void ForPixels(const Picture& pic, IQndCore_Page* page, QndCore_FloatPoint a, QndCore_FloatPoint b, Fn fn) {
  double h = page->GetHeight();
  for (int y = static_cast<int>(h - std::max(a.y, b.y)); y <= static_cast<int>(h - std::min(a.y, b.y)); ++y)
    for (int x = static_cast<int>(std::min(a.x, b.x)); x <= static_cast<int>(std::max(a.x, b.x)); ++x) {
      if (x < 0 || y < 0 || x >= pic.w || y >= pic.h) continue;
      size_t i = (static_cast<size_t>(y) * pic.w + x) * 3;
      fn(pic.rgb[i], pic.rgb[i + 1], pic.rgb[i + 2]);
    }
}

const Edit kEdits[] = {
    {"insert a word mid-line", "The quick", 1,
     [](IQndCore_Document*, IQndCore_Paragraph* p, IQndCore_ParaUndoItem* item) {
       int at = Find(p, "brown");
       return p->InsertText(at, p->GetFontAt(at), p->GetFontSizeAt(at), 0xFF000000, L"very ", 0, 0, 0, item) != 0;
     }},
    {"delete across lines", "The quick", 2,
     [](IQndCore_Document*, IQndCore_Paragraph* p, IQndCore_ParaUndoItem* item) {
       return p->DeleteRange(Find(p, "lazy dog"), Find(p, "window"), item) > 0;
     }},
    {"break a line", "Second paragraph", 17,
     [](IQndCore_Document*, IQndCore_Paragraph* p, IQndCore_ParaUndoItem* item) {
       return p->InsertLineBreak(Find(p, "with"), item) != 0;
     }},
    {"change face", "Second paragraph", 3,
     [](IQndCore_Document* d, IQndCore_Paragraph* p, IQndCore_ParaUndoItem* item) {
       IQndCore_Font* serif = LoadInstalled(d, L"DejaVu Serif");
       return serif && p->SetFont(0, Find(p, " starts"), serif, item) != 0;
     }},
    {"change size", "The quick", 4,
     [](IQndCore_Document*, IQndCore_Paragraph* p, IQndCore_ParaUndoItem* item) {
       return p->SetFontSize(Find(p, "quick"), Find(p, "quick") + 5, 18, item) != 0;
     }},
    {"change colour", "Second paragraph", 5,
     [](IQndCore_Document*, IQndCore_Paragraph* p, IQndCore_ParaUndoItem* item) {
       return p->SetTextColor(0, 6, 0xFFCC0000, item) != 0;
     },
     // The recoloured glyphs themselves are red, not blue.
     [](const Picture& pic, IQndCore_Page* page, IQndCore_Paragraph* p) {
       QndCore_FloatPoint a, b, unused;
       ASSERT_TRUE(p->GetCharBox(0, &a, &unused) && p->GetCharBox(5, &unused, &b));
       int red = 0, blue = 0;
       ForPixels(pic, page, a, b, [&](int r, int g, int bl) {
         red += r > 150 && g < 100 && bl < 100;
         blue += bl > 150 && r < 100;
       });
       EXPECT_GT(red, 20);
       EXPECT_EQ(blue, 0);
     }},
    {"bold", "The quick", 6,
     [](IQndCore_Document*, IQndCore_Paragraph* p, IQndCore_ParaUndoItem* item) {
       return p->SetBold(Find(p, "fox"), Find(p, "fox") + 3, 1, item) != 0;
     }},
    {"underline", "Second paragraph", 8,
     [](IQndCore_Document*, IQndCore_Paragraph* p, IQndCore_ParaUndoItem* item) {
       return p->SetUnderline(Find(p, "several"), Find(p, "several") + 7, 1, item) != 0;
     }},
    {"alignment", "The quick", 16,
     [](IQndCore_Document*, IQndCore_Paragraph* p, IQndCore_ParaUndoItem* item) {
       return p->SetAlignment(0, 0, 1, item) != 0;
     }},
    {"justify", "The quick", 16,
     [](IQndCore_Document*, IQndCore_Paragraph* p, IQndCore_ParaUndoItem* item) {
       return p->SetAlignment(0, 0, 3, item) != 0;
     },
     // Every line but the last ends at the paragraph's right edge.
     [](const Picture&, IQndCore_Page*, IQndCore_Paragraph* p) {
       std::vector<float> ends;
       int n = p->GetCharCount() - 1;
       for (int pos = 0; pos < n;) {
         int first = 0, last = 0;
         ASSERT_TRUE(p->GetLineRange(pos, &first, &last));
         int end = p->GetLineEnd(first + 1);  // the line's start is also the end of the line before
         QndCore_FloatPoint lo, hi;
         ASSERT_TRUE(end > first && p->GetCharBox(end - 1, &lo, &hi));
         ends.push_back(hi.x);
         pos = last + 1;
       }
       ASSERT_GE(ends.size(), 3u);
       for (size_t i = 1; i + 1 < ends.size(); ++i) EXPECT_NEAR(ends[i], ends[0], 0.05) << "line " << i;
     }},
    {"type CJK into a Latin paragraph", "Second paragraph", 1,
     [](IQndCore_Document* d, IQndCore_Paragraph* p, IQndCore_ParaUndoItem* item) {
       IQndCore_Font* cjk = LoadInstalled(d, L"Droid Sans Fallback", 134);
       if (!cjk || !cjk->HasGlyph(0x4E2D)) return false;
       int at = Find(p, "several");
       return p->InsertText(at, cjk, 11, 0xFF000000, L"\x4E2D\x6587 ", 0, 0, 0, item) != 0;
     }},
};

TEST(ParagraphEdits, SaveReopenAndUndo) {
  for (const char* file : {"reportlab.pdf", "gs.pdf", "cairo.pdf"}) {
    std::string source = Data(file);
    std::string before = PageText(source, 1);
    Picture original = Draw(source, 1);
    for (const Edit& e : kEdits) {
      SCOPED_TRACE(std::string(file) + ": " + e.name);
      Doc doc(source);
      ASSERT_TRUE(doc.ok);
      IQndCore_Page* page = doc.Page(0);
      IQndCore_StructAnalyser* a = doc.Analyse(page);
      IQndCore_Paragraph* p = FindParagraph(a, e.paragraph);
      ASSERT_NE(p, nullptr);
      std::string oldText = Collapse(ParaText(p));
      Box oldBox = ParaBox(p, page->GetHeight());
      IQndCore_ParaUndoItem* item = DERIR_CreateParaUndoItem(e.code);
      ASSERT_TRUE(e.apply(doc.doc, p, item));
      std::string newText = Collapse(ParaText(p));
      Box newBox = ParaBox(p, page->GetHeight());
      ASSERT_TRUE(page->GenerateContent());
      std::string edited = Temp("edited-" + std::to_string(&e - kEdits) + "-" + file);
      ASSERT_TRUE(doc.Save(edited));
      ExpectQpdfClean(edited);
      std::string expected = before;
      size_t at = expected.find(oldText);
      ASSERT_NE(at, std::string::npos) << oldText;
      expected.replace(at, oldText.size(), newText);
      EXPECT_EQ(PageText(edited, 1), expected);
      Picture drawn = Draw(edited, 1);
      EXPECT_LE(DiffOutside(original, drawn, Union(oldBox, newBox, 3)), kSnapPixels);
      if (e.check) e.check(drawn, page, p);
      // The other page, which may share resources with this one, keeps its text.
      EXPECT_EQ(PageText(edited, 2), PageText(source, 2));
      // Undo gives back the page: its text and its picture.
      ASSERT_TRUE(item->Undo(a));
      ASSERT_TRUE(page->GenerateContent());
      std::string undone = Temp("undone-" + std::to_string(&e - kEdits) + "-" + file);
      ASSERT_TRUE(doc.Save(undone));
      ExpectQpdfClean(undone);
      EXPECT_EQ(PageText(undone, 1), before);
      EXPECT_LE(DiffOutside(original, Draw(undone, 1), Box{-1, -1, -1, -1}), kSnapPixels);
      // Redo makes the edit again.
      ASSERT_TRUE(item->Redo(a));
      EXPECT_EQ(Collapse(ParaText(p)), newText);
      item->Release();
    }
  }
}

TEST(ParagraphEdits, CaretAndPositions) {
  Doc doc(Data("reportlab.pdf"));
  IQndCore_Page* page = doc.Page(0);
  IQndCore_StructAnalyser* a = doc.Analyse(page);
  IQndCore_Paragraph* p = FindParagraph(a, "The quick");
  ASSERT_NE(p, nullptr);
  int n = p->GetCharCount() - 1;
  EXPECT_EQ(p->CountChars(), n);
  EXPECT_EQ(p->MoveCaret(0, -1), 0);
  EXPECT_EQ(p->MoveCaret(n, 1), n);
  EXPECT_EQ(p->MoveCaret(n + 1, 1), -1);
  // Down from the first line lands on the second; a line's start and end bound its text.
  int down = p->MoveCaret(4, 2);
  EXPECT_GT(down, p->GetLineEnd(4));
  EXPECT_EQ(p->GetLineStart(4), 0);
  EXPECT_EQ(Utf8(p->GetText(p->GetLineStart(down), p->GetLineEnd(down))), "cat watches from the warm window sill of the old house");
  // The position at a character's box is that character's.
  QndCore_FloatPoint lo, hi;
  ASSERT_TRUE(p->GetCharBox(10, &lo, &hi));
  EXPECT_EQ(p->GetCharIndexAt((lo.x + hi.x) / 2, (lo.y + hi.y) / 2), 10);
  EXPECT_EQ(p->GetPosAtPoint(lo.x + 0.1f, (lo.y + hi.y) / 2), 10);
  // The first and the last glyph of each line, whose lines wrap after a space: a point on a glyph's
  // left half is the position before it, on its right half the one after it, and the caret of the
  // position before a line's first glyph shows there (not at the end of the line above it).
  int lineStarts = 0;
  for (int pos = 1; pos < n; ++pos) {
    int lineFirst = -1, lineLast = -1;
    ASSERT_TRUE(p->GetLineRange(pos, &lineFirst, &lineLast));
    if (lineFirst != pos) continue;
    ++lineStarts;
    SCOPED_TRACE("line from " + std::to_string(pos));
    EXPECT_EQ(p->GetLineStart(pos), pos);
    int lastGlyph = p->GetLineEnd(pos) - 1;
    for (int glyph : {pos, lastGlyph}) {
      ASSERT_TRUE(p->GetCharBox(glyph, &lo, &hi));
      float w = hi.x - lo.x, y = (lo.y + hi.y) / 2;
      EXPECT_EQ(p->GetPosAtPoint(lo.x + w / 4, y), glyph) << "left half of " << glyph;
      EXPECT_EQ(p->GetPosAtPoint(hi.x - w / 4, y), glyph + 1) << "right half of " << glyph;
    }
    ASSERT_TRUE(p->GetCharBox(pos, &lo, &hi));
    QndCore_FloatPoint bottom, top;
    ASSERT_TRUE(p->GetCaretLine(pos, &bottom, &top));
    EXPECT_NEAR(bottom.x, lo.x, 0.01);
    EXPECT_LT(bottom.y, hi.y);
    EXPECT_GT(top.y, lo.y);
  }
  EXPECT_EQ(lineStarts, 2);
  EXPECT_EQ(p->GetRangeQuadCount(0, n), 3);
  int first = -1, last = -1;
  ASSERT_TRUE(p->GetLineRange(5, &first, &last));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(a->GetParagraphAt((lo.x + hi.x) / 2, (lo.y + hi.y) / 2), p);
  EXPECT_FALSE(p->IsRotated());
  EXPECT_TRUE(FindParagraph(a, "Rotated words")->IsRotated());
  // Deleting the paragraph takes its objects off the page; undo brings them back.
  int objects = page->GetObjectCount();
  IQndCore_ParaUndoItem* item = DERIR_CreateParaUndoItem(0);
  int count = a->GetParagraphCount();
  ASSERT_TRUE(a->DeleteParagraph(p, item));
  EXPECT_EQ(a->GetParagraphCount(), count - 1);
  EXPECT_LT(page->GetObjectCount(), objects);
  ASSERT_TRUE(item->Undo(a));
  EXPECT_EQ(a->GetParagraphCount(), count);
  EXPECT_EQ(page->GetObjectCount(), objects);
  item->Release();
}

// A CID-keyed face of Adobe-Japan1 (not embedded: the fixtures' CJK face stands in for it) with the
// CMap given, as F3 (objects 7 to 9).
std::vector<std::string> MinchoObjects(const std::string& cmap) {
  return {"<< /Type /Font /Subtype /Type0 /BaseFont /MS-Mincho /Encoding /" + cmap + " /DescendantFonts [8 0 R] >>",
          "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /MS-Mincho /CIDSystemInfo << /Registry (Adobe) /Ordering "
          "(Japan1) /Supplement 4 >> /FontDescriptor 9 0 R /DW 1000 >>",
          "<< /Type /FontDescriptor /FontName /MS-Mincho /Flags 4 /FontBBox [0 -141 1000 859] /ItalicAngle 0 "
          "/Ascent 859 /Descent -141 /CapHeight 700 /StemV 80 >>"};
}

// A table's header row (bold) and two rows under it, each drawn as one string whose cells kerns set
// apart at 72, 200 and 300, as TeX draws a table's rows; thin filled rules about the table and between
// its columns.
std::string OneRunRows() {
  const double columns[] = {72, 200, 300};
  auto row = [&](bool bold, double y, const std::vector<std::string>& cells) {
    std::string out = std::string("BT /F") + (bold ? "2" : "1") + " 10 Tf 1 0 0 1 72 " + Num(y) + " Tm [";
    double x = columns[0];
    for (size_t k = 0; k < cells.size(); ++k) {
      if (k > 0) out += " " + Num(-(columns[k] - x) * 100) + " ";
      out += "(" + cells[k] + ")";
      x = columns[k] + TextWidth(cells[k], bold ? kHelveticaBold : kHelvetica, 10);
    }
    return out + "] TJ ET\n";
  };
  return row(true, 700, {"Name", "Type", "Size"}) + row(false, 684, {"foo.txt", "text", "1024"}) +
         row(false, 670, {"bar.pdf", "binary", "20480"}) +
         "66 712 300 0.4 re f 66 695 300 0.4 re f 66 664 300 0.4 re f 194 664 0.4 48.4 re f 294 664 0.4 48.4 re f\n";
}

// A table's header row: its labels drawn one by one, one over each column, 12 pt apart (far wider
// than a space, close enough to read as one line), with no rule between them.
std::string HeaderRow() {
  const char* labels[] = {"Name", "Quantity", "Unit price"};
  std::string out;
  double x = 72;
  for (const char* label : labels) {
    out += "BT /F2 10 Tf 1 0 0 1 " + Num(x) + " 700 Tm (" + label + ") Tj ET\n";
    x += TextWidth(label, kHelveticaBold, 10) + 12;
  }
  return out;
}

// Text written top to bottom (Identity-V), or right to left (Arabic, and an English line with a
// Hebrew word in it), is not typed into or laid out anew: the layout writes lines sideways, and
// the typed word stood across the column over its characters; it runs lines left to right, and
// Arabic words that no longer fit on the first line went to the start of the second, ahead of the
// words they came after. Every edit of its text is refused, the paragraph says why its text is fixed
// (the footer's is not) and the page keeps what it showed. So is a table's row drawn as one string
// across the rules between its cells, and a header row of labels, one over each column, read as one
// line with no rule between them: typing into its first cell moved every cell after it off its
// column.
TEST(ParagraphEdits, FixedTextRefusesEditsAndStaysAsDrawn) {
  // A composite font that is not embedded, its codes mapped to the characters from the first given.
  auto font = [](const std::string& base, const char* ordering, const char* encoding, const char* first) {
    std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /" + base +
                      " def 1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfrange <0001> <0020> <" +
                      first + "> endbfrange endcmap CMapName currentdict /CMap defineresource pop end end";
    return std::vector<std::string>{
        "<< /Type /Font /Subtype /Type0 /BaseFont /" + base + " /Encoding /" + encoding +
            " /DescendantFonts [8 0 R] /ToUnicode 10 0 R >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + base + " /CIDSystemInfo << /Registry (Adobe) " +
            "/Ordering (" + ordering + ") /Supplement 0 >> /FontDescriptor 9 0 R /DW 500 >>",
        "<< /Type /FontDescriptor /FontName /" + base + " /Flags 4 /FontBBox [0 -141 1000 859] /ItalicAngle 0 " +
            "/Ascent 859 /Descent -141 /CapHeight 700 /StemV 80 >>",
        "<< /Length " + std::to_string(map.size()) + " >>\nstream\n" + map + "\nendstream"};
  };
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> objects;
    int fixed;  // what the paragraphs but the footer say
    const wchar_t* own;  // a character of their own to type
  } cases[] = {
      {"top to bottom",
       "BT /F3 14 Tf 1 0 0 1 300 700 Tm <0282028402860288028A028C028E0290> Tj 1 0 0 1 280 700 Tm "
       "<0292029402960298029A029C029E02A0> Tj ET\n",
       MinchoObjects("Identity-V"), 1, L"\x3042"},
      {"right to left",
       "BT /F3 14 Tf 1 0 0 1 400 700 Tm <0008000700060005> Tj 1 0 0 1 450 700 Tm <0004000300020001> Tj "
       "1 0 0 1 430 683 Tm <000C000B000A0009> Tj ET\n",
       font("Amiri", "Identity", "Identity-H", "0627"), 2, L"\x0628"},
      {"a Hebrew word in an English line",
       "BT /F1 12 Tf 1 0 0 1 72 700 Tm (The word ) Tj /F3 12 Tf <0005000400030002> Tj /F1 12 Tf "
       "( is read from its right.) Tj ET\n",
       font("DavidLibre", "Identity", "Identity-H", "05D0"), 2, L"a"},
      {"table rows, each drawn as one string across its column rules", OneRunRows(),
       {"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"}, 1, L"a"},
      {"a table header, a label over each column", HeaderRow(),
       {"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"}, 1, L"a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = Temp(std::string("fixed-") + c.name + ".pdf");
    std::ofstream(source, std::ios::binary) << OnePage(c.content + kFooter, "", "", c.objects, "/F3 7 0 R");
    std::string edited = Temp(std::string("fixed-edited-") + c.name + ".pdf");
    {
      Doc doc(source);
      ASSERT_TRUE(doc.ok);
      IQndCore_Page* page = doc.Page(0);
      IQndCore_StructAnalyser* a = doc.Analyse(page);
      ASSERT_GT(a->GetParagraphCount(), 0);
      IQndCore_Font* latin = LoadInstalled(doc.doc, L"DejaVu Sans");
      ASSERT_NE(latin, nullptr);
      int fixed = 0;
      for (int i = 0; i < a->GetParagraphCount(); ++i) {
        IQndCore_Paragraph* p = a->GetParagraph(i);
        SCOPED_TRACE(ParaText(p));
        bool footer = ParaText(p) == "Page footer stays put";
        EXPECT_EQ(p->IsTextFixed(), footer ? 0 : c.fixed);
        if (footer) continue;
        ++fixed;
        EXPECT_EQ(p->InsertText(1, p->GetFontAt(1), 14, 0xFF000000, c.own, 0, 0, 0, nullptr), 0);
        EXPECT_EQ(p->InsertText(0, latin, 14, 0xFF000000, L"Zebra ", 0, 0, 0, nullptr), 0);
        EXPECT_EQ(p->InsertLineBreak(2, nullptr), 0);
        EXPECT_EQ(p->DeleteRange(0, 2, nullptr), 0);
        EXPECT_EQ(p->SetBold(0, 3, 1, nullptr), 0);
        EXPECT_EQ(p->SetAlignment(0, 3, 3, nullptr), 0);
      }
      EXPECT_GT(fixed, 0);
      ASSERT_TRUE(page->GenerateContent());
      ASSERT_TRUE(doc.Save(edited));
    }
    ExpectQpdfClean(edited);
    EXPECT_EQ(PageText(edited, 1), PageText(source, 1));
    EXPECT_LE(DiffOutside(Draw(source, 1), Draw(edited, 1), Box{-1, -1, -1, -1}), kSnapPixels);
  }
}

// Text holding letters written right to left is not typed or pasted into a paragraph, as a
// paragraph holding them is not edited: laid out left to right, an Arabic word went in with its
// letters in the wrong order, and the paragraph, holding them now, refused every edit after it.
// Into a line of Latin text and a new empty paragraph, in a face that shows them, nothing of such a
// text goes in, of a mixed one not even its Latin words: the call answers 0 and records nothing,
// the paragraph is not made fixed and takes Latin text after, and the saved page is as it was.
TEST(ParagraphEdits, RightToLeftTextIsNotInserted) {
  std::string source = PageFile("typed-rtl", TextAt("Plain words to type into", 12, 72, 700));
  std::string edited = Temp("typed-rtl-edited.pdf");
  const wchar_t* const refused[] = {
      L"\x0628",                      // Arabic
      L"\x05D0\x05D1",                // Hebrew
      L"\xFEF5",                      // an Arabic presentation form (a ligature)
      L"see \x0628\x064A\x062A now",  // a word among Latin ones
      L"\U00010900",                  // Phoenician, beyond the first plane
  };
  {
    Doc doc(source);
    ASSERT_TRUE(doc.ok);
    IQndCore_Page* page = doc.Page(0);
    IQndCore_StructAnalyser* a = doc.Analyse(page);
    IQndCore_Paragraph* words = FindParagraph(a, "Plain words");
    ASSERT_NE(words, nullptr);
    IQndCore_Paragraph* fresh = a->AddParagraph(300, 400, 20, 14);
    ASSERT_NE(fresh, nullptr);
    IQndCore_Font* face = LoadInstalled(doc.doc, L"DejaVu Sans");
    ASSERT_TRUE(face && face->HasGlyph(0x0628) && face->HasGlyph(0x05D0) && face->HasGlyph(0xFEF5));
    for (IQndCore_Paragraph* p : {words, fresh}) {
      SCOPED_TRACE(p == words ? "a line of Latin text" : "a new paragraph");
      std::string text = ParaText(p);
      int at = p == words ? Find(p, "words") : 0;
      for (const wchar_t* t : refused) {
        SCOPED_TRACE(Utf8(t));
        EXPECT_EQ(p->IsTextRefused(t), 2);
        IQndCore_ParaUndoItem* item = DERIR_CreateParaUndoItem(1);
        EXPECT_EQ(p->InsertText(at, face, 12, 0xFF000000, t, 0, 0, 0, item), 0);
        EXPECT_FALSE(item->Undo(a)) << "nothing recorded";
        item->Release();
        EXPECT_EQ(ParaText(p), text);
        EXPECT_EQ(p->IsTextFixed(), 0);
      }
      EXPECT_EQ(p->IsTextRefused(L"left to right: \x00E9\x0416\x4E2D\x3042"), 0);
    }
    ASSERT_TRUE(page->GenerateContent());
    ASSERT_TRUE(doc.Save(edited));
    EXPECT_NE(words->InsertText(Find(words, "words"), face, 12, 0xFF000000, L"Latin ", 0, 0, 0, nullptr), 0);
    EXPECT_EQ(ParaText(words), "Plain Latin words to type into");
  }
  ExpectQpdfClean(edited);
  EXPECT_EQ(PageText(edited, 1), PageText(source, 1));
  EXPECT_LE(DiffOutside(Draw(source, 1), Draw(edited, 1), Box{-1, -1, -1, -1}), kSnapPixels);
}

// A grid of single glyphs placed cell by cell (Identity-H, a glyph to a text object, drawn a column
// at a time as a chart of a script's letters is) is no running text: each row reads as a line of its
// own, and its text is fixed as text written top to bottom is (a layout in lines would move the
// glyphs out of their cells; read as columns, a typed word stood over a row and a column dropped a
// row). The caption above it is running text and takes typing; a line of spaced single glyphs alone
// (a formula) is no grid.
TEST(ParagraphEdits, GlyphGridsReadByRowsAndStayAsDrawn) {
  constexpr int kRows = 10, kColumns = 4;
  std::string grid = "BT /F3 14 Tf\n";
  std::vector<std::wstring> rows(kRows);
  for (int c = 0; c < kColumns; ++c)
    for (int r = 0; r < kRows; ++r) {
      int cid = 842 + r * kColumns + c;  // hiragana from U+3041, in Adobe-Japan1's order
      char hex[8];
      std::snprintf(hex, sizeof(hex), "%04X", cid);
      grid += "1 0 0 1 " + std::to_string(100 + 20 * c) + " " + std::to_string(700 - 25 * r) + " Tm <" + hex + "> Tj\n";
      rows[static_cast<size_t>(r)] += (c ? L" " : L"") + std::wstring(1, static_cast<wchar_t>(0x3041 + r * kColumns + c));
    }
  grid += "ET\n" + TextAt("Hiragana set out in a grid, one letter to a cell, as a chart", 10, 100, 740) +
          TextAt("of the script shows them to readers who learn it.", 10, 100, 728);
  // x = y + z, each glyph drawn by itself with room around it.
  for (int k = 0; k < 5; ++k) grid += TextAt(std::string(1, "x=y+z"[k]), 10, 100 + 12 * k, 420);
  std::string source = Temp("glyph-grid.pdf");
  std::ofstream(source, std::ios::binary) << OnePage(
      grid + kFooter, "", "",
      MinchoObjects("Identity-H"), "/F3 7 0 R");
  std::string edited = Temp("glyph-grid-edited.pdf");
  {
    Doc doc(source);
    ASSERT_TRUE(doc.ok);
    IQndCore_Page* page = doc.Page(0);
    IQndCore_StructAnalyser* a = doc.Analyse(page);
    std::vector<std::wstring> lines;
    for (int i = 0; i < a->GetParagraphCount(); ++i) {
      IQndCore_Paragraph* p = a->GetParagraph(i);
      SCOPED_TRACE(ParaText(p));
      bool hiragana = Wide(ParaText(p))[0] >= 0x3041;
      EXPECT_EQ(p->IsTextFixed() != 0, hiragana);
      if (!hiragana) continue;
      for (int pos = 0, first, last; pos < p->CountChars() && p->GetLineRange(pos, &first, &last); pos = last + 1) {
        std::wstring text = p->GetText(first, last + 1);
        while (!text.empty() && (text.back() == L' ' || text.back() == L'\n')) text.pop_back();
        lines.push_back(text);
      }
      EXPECT_EQ(p->InsertText(0, LoadInstalled(doc.doc, L"DejaVu Sans"), 14, 0xFF000000, L"Zebra ", 0, 0, 0, nullptr), 0);
      EXPECT_EQ(p->DeleteRange(0, 2, nullptr), 0);
      EXPECT_EQ(p->InsertLineBreak(2, nullptr), 0);
    }
    EXPECT_EQ(lines, rows);
    ASSERT_TRUE(page->GenerateContent());
    ASSERT_TRUE(doc.Save(edited));
  }
  ExpectQpdfClean(edited);
  EXPECT_EQ(PageText(edited, 1), PageText(source, 1));
  EXPECT_LE(DiffOutside(Draw(source, 1), Draw(edited, 1), Box{-1, -1, -1, -1}), kSnapPixels);
  TypeAtStartAndCheck(source, 1, "Hiragana", L"Zebra ");
}

// Composite fonts without a ToUnicode map (make-unread.py): the page gives no characters, and the
// core read none, so typing took a line of Latin, of Arabic or a row of pictures for unknown
// glyphs and laid them out again as words of unknown letters (Arabic lines dropped a line and went
// sideways, the pictures left their places). Where the embedded program's cmap names the glyphs,
// the text page, its search and the paragraph read the characters, Latin text takes typing (in its
// own glyphs where it has them) and reads back after saving, and Arabic is text written right to
// left, fixed as such. Where nothing names them, the paragraph's text is fixed: every edit is
// refused, and the saved page draws and reads as it did.
TEST(ParagraphEdits, CharactersOnlyTheFontProgramGivesAreRead) {
  const std::string latin = "Words of a subset whose page gives no map of its codes to the characters they show.";
  std::string source = Data("unread.pdf");
  std::string edited = Temp("unread-edited.pdf");
  {
    Doc doc(source);
    ASSERT_TRUE(doc.ok);
    IQndCore_Page* page = doc.Page(0);
    IQndCore_TextPage* text = page->GetTextPage();
    ASSERT_TRUE(text->Load());
    EXPECT_NE(Collapse(Utf8(text->GetText(0, text->CountChars()))).find(latin), std::string::npos);
    EXPECT_EQ(text->FindFirst(L"the characters they show", 0, 0), 1);
    text->Release();
    IQndCore_StructAnalyser* a = doc.Analyse(page);
    IQndCore_Paragraph* p = FindParagraph(a, "Words of a subset");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Collapse(ParaText(p)), latin);
    EXPECT_EQ(p->IsTextFixed(), 0);
    IQndCore_Font* own = p->GetFontAt(1);
    int at = Find(p, "map");
    ASSERT_TRUE(TypeLikeTheEditor(doc.doc, p, at, L"new ", L"DejaVu Sans"));
    EXPECT_EQ(p->GetFontAt(at + 1), own) << "the subset's own glyphs, by the codes its cmap gives";
    ASSERT_TRUE(TypeLikeTheEditor(doc.doc, p, 0, L"Zebra ", L"DejaVu Sans"));
    ASSERT_TRUE(page->GenerateContent());

    struct Fixed {
      int page, why;
      int arabic;  // Arabic letters the text page reads there
    } fixed[] = {{2, 2, 20}, {3, 3, 0}};
    for (const Fixed& f : fixed) {
      SCOPED_TRACE("page " + std::to_string(f.page));
      IQndCore_Page* other = doc.Page(f.page - 1);
      IQndCore_TextPage* t = other->GetTextPage();
      ASSERT_TRUE(t->Load());
      int letters = 0;
      for (int i = 0; i < t->CountChars(); ++i) letters += t->GetUnicode(i) >= 0x0600 && t->GetUnicode(i) <= 0x06FF;
      EXPECT_EQ(letters, f.arabic);
      t->Release();
      IQndCore_StructAnalyser* b = doc.Analyse(other);
      int seen = 0;
      for (int i = 0; i < b->GetParagraphCount(); ++i) {
        IQndCore_Paragraph* q = b->GetParagraph(i);
        if (ParaText(q) == "Page footer stays put") continue;
        ++seen;
        EXPECT_EQ(q->IsTextFixed(), f.why) << ParaText(q);
        EXPECT_EQ(q->InsertText(0, LoadInstalled(doc.doc, L"DejaVu Sans"), 14, 0xFF000000, L"Zebra ", 0, 0, 0, nullptr),
                  0);
        EXPECT_EQ(q->DeleteRange(0, 1, nullptr), 0);
        EXPECT_EQ(q->InsertLineBreak(1, nullptr), 0);
      }
      EXPECT_GT(seen, 0);
      ASSERT_TRUE(other->GenerateContent());
    }
    ASSERT_TRUE(doc.Save(edited));
  }
  ExpectQpdfClean(edited);
  {
    Doc back(edited);
    ASSERT_TRUE(back.ok);
    IQndCore_Paragraph* p = FindParagraph(back.Analyse(back.Page(0)), "Zebra");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Collapse(ParaText(p)),
              "Zebra Words of a subset whose page gives no new map of its codes to the characters they show.");
  }
  for (int n : {2, 3}) {
    SCOPED_TRACE("page " + std::to_string(n));
    EXPECT_EQ(PageText(edited, n), PageText(source, n));
    EXPECT_LE(DiffOutside(Draw(source, n), Draw(edited, n), Box{-1, -1, -1, -1}), kSnapPixels);
  }
}

// --- lines that are not running text: a table of contents, a table's rows -------------------------

// The paragraph that begins with the text, collapsed ("" when none does).
std::string ParagraphFrom(IQndCore_StructAnalyser* a, const std::string& prefix) {
  IQndCore_Paragraph* p = FindParagraph(a, prefix);
  return p ? Collapse(ParaText(p)) : "";
}

// Every paragraph of the page, collapsed, each in brackets (for messages).
std::string AllParagraphs(IQndCore_StructAnalyser* a) {
  std::string all;
  for (int i = 0; i < a->GetParagraphCount(); ++i) all += "[" + Collapse(ParaText(a->GetParagraph(i))) + "] ";
  return all;
}

// A line of a table of contents is a paragraph of its own, whether a leader of dots (drawn as one
// string, or a dot at a time as FOP does) or a wide gap leads to its page number; typing into one
// leaves the others where they are. Cells of a table's rows stay apart: rows whose cells end short
// of one another, rows ruled off from each other, cells drawn in bordered boxes (as a word
// processor draws them), cells on filled bars with white text, and cells parted by no more than a
// column's gap, wider than the gaps between words, in rows read as one line across their cells
// (their cells begin at the same places), alone or under a row of separate cells, and cells with a
// column's rule between them, however close the next cell's text (in a lone row too); a heading
// stays apart from a table whose top border is drawn a cell at a time. A cell's lines are one
// paragraph, and typing into it leaves the other cells, the rows' borders and the bars where they
// are. Columns of running text, lines with a rule under one of them, and a line with a word framed
// by rules of its own stay paragraphs. Each item of a numbered list is a paragraph of its own (they
// were one), and so is the line after a line of blanks, but a line a number begins that runs on
// from a full line ending inside a sentence stays in its paragraph. A heading and a paragraph of one
// line, one under the other, are not one paragraph (words typing carried on went onto the other's
// line).
TEST(Paragraphs, ContentsLinesAndTableRowsStayApart) {
  std::string dots = TextAt("1 Getting started", 10, 72, 700);
  for (double x = 72 + TextWidth("1 Getting started", kHelvetica, 10) + 4; x < 525; x += 3)
    dots += TextAt(".", 10, x, 700);
  dots += TextAt("1", 10, 540, 700, true);
  const char* entries[] = {"1.1 Installing the program on a computer shared by several users", "1.2 First steps",
                           "2 Writing your own scripts"};
  const char* numbers[] = {"3", "12", "iv"};
  for (int k = 0; k < 3; ++k) {
    double x = k < 2 ? 96 : 72, y = 686 - 14 * k;
    std::string title = entries[k];
    double end = x + TextWidth(title, kHelvetica, 10) + 4;
    std::string leader;
    while (end + (leader.size() + 1) * TextWidth(".", kHelvetica, 10) < 525) leader += '.';
    dots += TextAt(title + " " + leader, 10, x, y) + TextAt(numbers[k], 10, 540, y, true);
  }
  std::string gaps;
  const char* titles[] = {"Preface to the second edition of this book", "Introduction", "The long history of the work",
                          "Index"};
  for (int k = 0; k < 4; ++k)
    gaps += TextAt(titles[k], 10, 72, 700 - 14 * k) + TextAt(std::to_string(5 + 7 * k), 10, 540, 700 - 14 * k, true);
  // Two rows of two cells: the first row's left cell short.
  std::string shortCells = TextAt("Name", 10, 72, 700) + TextAt("The name the program shows", 10, 250, 700) +
                           TextAt("Alexander of Macedon", 10, 72, 686) + TextAt("A name from history", 10, 250, 686);
  // Rows read as one line each: their right cells begin at the same place, less than a space and
  // a half past the left cells (but twice as far as a space).
  double column = 72 + TextWidth("get_glyph_from_name (name)", kHelvetica, 10) + 6;
  std::string oneLineRows = TextAt("get_glyph_from_name (name)", 10, 72, 700) +
                            TextAt("Wraps the call that gets a glyph from its name.", 10, column, 700) +
                            TextAt("get_glyph_h_advance (glyph)", 10, 72, 686) +
                            TextAt("Wraps the advance.", 10, column, 686);
  // A row of separate cells over a row read as one line.
  std::string mixedRows = TextAt("get_name (glyph)", 10, 72, 700) + TextAt("Wraps the name call.", 10, column, 700) +
                          TextAt("get_glyph_from_name (name)", 10, 72, 686) +
                          TextAt("Wraps the call that gets a glyph from its name.", 10, column, 686);
  // Rows of cells alike in length, each row ruled off from the next (the rules thin filled
  // rectangles, as a browser draws cell borders).
  std::string ruledRows;
  const char* ruledCells[][2] = {{"Buffer:set_direction (dir)", "Wraps set_direction."},
                                 {"Buffer:get_direction ()", "Wraps get_direction."},
                                 {"Buffer:set_script (script)", "Wraps set_script."}};
  for (int k = 0; k < 3; ++k) {
    double y = 700 - 16 * k;
    ruledRows += TextAt(ruledCells[k][0], 10, 72, y) + TextAt(ruledCells[k][1], 10, 300, y) + "0.8 g 70 " + Num(y - 4.6) +
                 " 400 0.6 re f 0 g\n";
  }
  // Three rows of two cells, each cell a bordered box (drawn as a closed path and stroked); the
  // second row's right cell holds two lines.
  const char* boxedCells[][2] = {{"Name", "The name the program shows"},
                                 {"Identifier", "A number the program gives each"},
                                 {"Age", "Years since the user was born"}};
  const char* kSecondLine = "user, once.";
  std::string boxedRows;
  {
    auto box = [](double x0, double y0, double x1, double y1) {
      return Num(x0) + " " + Num(y1) + " m " + Num(x1) + " " + Num(y1) + " l " + Num(x1) + " " + Num(y0) + " l " +
             Num(x0) + " " + Num(y0) + " l " + Num(x0) + " " + Num(y1) + " l h S\n";
    };
    const double tops[] = {712, 698, 672, 658}, baselines[] = {702, 688, 662};
    boxedRows = "0 G 0.5 w\n";
    for (int k = 0; k < 3; ++k)
      boxedRows += box(72, tops[k + 1], 200, tops[k]) + box(200, tops[k + 1], 420, tops[k]) +
                   TextAt(boxedCells[k][0], 10, 77, baselines[k]) + TextAt(boxedCells[k][1], 10, 205, baselines[k]);
    boxedRows += TextAt(kSecondLine, 10, 205, 676);
  }
  // Two bars of one dark fill, a point of paper between them, white text on each: the first bar's
  // text of two lines, the second's of one.
  const char* barLines[] = {"Colors, styles and shadows that a", "theme sets", "Attributes"};
  std::string bars = "0.15 0.3 0.55 rg 70 682 260 30 re f 70 663 260 18 re f 1 g\n" +
                     TextAt(barLines[0], 10, 76, 700) + TextAt(barLines[1], 10, 76, 686) +
                     TextAt(barLines[2], 10, 76, 668) + "0 g\n";
  // The cells of boxedRows without borders, each drawn by itself: the left cells' widest text and the
  // right cells' starts a column's gap apart, less than a run may be from the line it continues.
  double gapColumn = 72 + TextWidth("Identifier", kHelvetica, 10) + 8;
  std::string gapRows = TextAt(boxedCells[0][0], 10, 72, 700) + TextAt(boxedCells[0][1], 10, gapColumn, 700) +
                        TextAt(boxedCells[1][0], 10, 72, 686) + TextAt(boxedCells[1][1], 10, gapColumn, 686) +
                        TextAt(kSecondLine, 10, gapColumn, 674) + TextAt(boxedCells[2][0], 10, 72, 660) +
                        TextAt(boxedCells[2][1], 10, gapColumn, 660);
  // Two rows of a table whose column rule stands between a cell and the next one's text close after
  // it (nearer than a run may be to the line it continues): the rules stroked lines the table's
  // height and width (as LibreOffice draws a grid), or thin filled rectangles a cell's edge long (as
  // Word's printer driver does); the first row's left cell of two lines.
  const char* ruledOff[][2] = {{"Shadda and kasra placed over", "G,O,T"}, {"Damma filled", "O,T"}};
  const char* kRaised = "the letter, raised";
  double ruleAt = 72 + TextWidth(ruledOff[0][0], kHelvetica, 10) + 3, noteAt = ruleAt + 3;
  std::string ruledText = TextAt(ruledOff[0][0], 10, 72, 700) + TextAt(ruledOff[0][1], 10, noteAt, 700) +
                          TextAt(kRaised, 10, 72, 688) + TextAt(ruledOff[1][0], 10, 72, 670) +
                          TextAt(ruledOff[1][1], 10, noteAt, 670);
  auto stroked = [](double x0, double y0, double x1, double y1) {
    return Num(x0) + " " + Num(y0) + " m " + Num(x1) + " " + Num(y1) + " l S\n";
  };
  auto filled = [](double x0, double y0, double x1, double y1) {
    return Num(x0 - 0.25) + " " + Num(y0 - 0.25) + " " + Num(x1 - x0 + 0.5) + " " + Num(y1 - y0 + 0.5) + " re f\n";
  };
  std::string strokedGrid = "0 G 0.5 w\n", filledGrid = "0 g\n";
  for (double y : {712.0, 683.0, 665.0}) {
    strokedGrid += stroked(68, y, ruleAt + 60, y);
    filledGrid += filled(68, y, ruleAt, y) + filled(ruleAt, y, ruleAt + 60, y);
  }
  strokedGrid += stroked(ruleAt, 665, ruleAt, 712);
  filledGrid += filled(ruleAt, 683, ruleAt, 712) + filled(ruleAt, 665, ruleAt, 683);
  // A lone row (no other row lines up with it) of two cells, a rule between them, the right cell's
  // text close after it and of two lines, in a box.
  const char* loneCells[] = {"Note", "Fonts go to the folder that the", "system reads them from."};
  double loneRule = 72 + TextWidth(loneCells[0], kHelvetica, 10) + 4;
  std::string loneRow = TextAt(loneCells[0], 10, 72, 700) + TextAt(loneCells[1], 10, loneRule + 4, 700) +
                        TextAt(loneCells[2], 10, loneRule + 4, 688) + "0 G 0.5 w 68 682 300 30 re S\n" +
                        stroked(loneRule, 682, loneRule, 712);
  // A heading over a table whose borders are drawn a cell's edge at a time, the first row's first two
  // cells drawn as one string, kerned apart (as Word's printer driver draws them): the heading reaches
  // past the first cell's border, not to the next string.
  const char* headed[] = {"List of features", "Feature Name", "ID", "Effect", "Vowel", "vowp", "Combining"};
  const double cellEdges[] = {66.5, 148.5, 250, 464};
  std::string headedTable =
      TextAt(headed[0], 14, 72, 636) + "BT /F1 11 Tf 1 0 0 1 72 621 Tm [(" + headed[1] + ") " +
      Num(-(cellEdges[1] + 5.5 - 72 - TextWidth(headed[1], kHelvetica, 11)) / 11 * 1000) + " (" + headed[2] +
      ")] TJ ET\n" + TextAt(headed[3], 11, cellEdges[2] + 5.5, 621) + "0 g\n";
  for (int k = 0; k < 3; ++k) {
    headedTable += TextAt(headed[4 + k], 11, cellEdges[k] + 5.5, 600);
    for (double y : {631.8, 612.0, 590.0}) headedTable += filled(cellEdges[k], y, cellEdges[k + 1], y);
  }
  for (double x : cellEdges) headedTable += filled(x, 612, x, 631.8) + filled(x, 590, x, 612);
  // A word in running text framed by four rules of its own, close about it (a key's cap): its sides
  // part no line.
  const char* framedLines[] = {"Press the", "Enter", "key to go on, and the program asks for the", "name of the file."};
  double enterAt = 72 + TextWidth(std::string(framedLines[0]) + " ", kHelvetica, 10),
         enterEnd = enterAt + TextWidth(framedLines[1], kHelvetica, 10);
  std::string framed = TextAt(framedLines[0], 10, 72, 700) + TextAt(framedLines[1], 10, enterAt, 700) +
                       TextAt(framedLines[2], 10, enterEnd + TextWidth(" ", kHelvetica, 10), 700) +
                       TextAt(framedLines[3], 10, 72, 688) + "0 G 0.4 w\n" + stroked(enterAt - 1, 697.5, enterEnd + 1, 697.5) +
                       stroked(enterAt - 1, 708, enterEnd + 1, 708) + stroked(enterAt - 1, 697.5, enterAt - 1, 708) +
                       stroked(enterEnd + 1, 697.5, enterEnd + 1, 708);
  // A paragraph whose first line is underlined low, under its descenders, as TeX does: the rule
  // ends with the words, and parts no lines.
  const char* underlinedLines[] = {"A whole line of this paragraph is underlined, as a",
                                   "heading set in running text may be, and it goes on."};
  std::string underlined = TextAt(underlinedLines[0], 10, 72, 700) + TextAt(underlinedLines[1], 10, 72, 688) + "72 696 " +
                           Num(TextWidth(underlinedLines[0], kHelvetica, 10)) + " -0.5 re f\n";
  // Two columns of running text, their lines side by side.
  const char* left[] = {"The left column runs on over", "several lines of running text", "which fill the column's width."};
  const char* right[] = {"The right column runs on as", "well, over lines that reach", "the very end of its width."};
  std::string columns;
  for (int k = 0; k < 3; ++k) columns += TextAt(left[k], 10, 72, 700 - 12 * k) + TextAt(right[k], 10, 320, 700 - 12 * k);
  // A browser's list: each item's label a small square drawn before it, the items' lines a line
  // apart at one left edge.
  std::string labelled;
  const char* items[] = {"Full-featured SQL", "All source code in one file", "Small footprint"};
  for (int k = 0; k < 3; ++k)
    labelled += "82 " + Num(702.5 - 14 * k) + " 3.5 3.5 re f\n" + TextAt(items[k], 10, 90, 700 - 14 * k);
  // A numbered list: each item a paragraph, and a line of blanks between the list and the line
  // after it at the same pitch; a number running on from a full line that ends inside a sentence.
  std::string list = TextAt("Do these steps in turn:", 10, 72, 700);
  const char* steps[] = {"1. Take the first thing from the shelf and put", "it on the table by the door.",
                         "2. Take the second thing from the shelf", "and put it beside the first one.",
                         "3. Close the door.", "   ", "(from the manual)"};
  for (int k = 0; k < 7; ++k) list += TextAt(steps[k], 10, 72, 688 - 12 * k);
  const char* runOn[] = {"The list above has its steps, and the manual counts them to",
                         "12. None of them is hard, and none of them takes long."};
  list += TextAt(runOn[0], 10, 72, 580) + TextAt(runOn[1], 10, 72, 568);
  // A paragraph of one line ending short of the page's text, and a larger heading right under it in
  // the same font; a bold heading longer than the line of smaller text under it.
  const char* oneLine[] = {"The server interface is implemented by module mod_esi.", "Erl Scheme",
                           "2.5 Some other programs worth a look in the distribution", "Here are some others:"};
  std::string underHeading = TextAt(oneLine[0], 9, 72, 700) + TextAt(oneLine[1], 12, 72, 688) +
                             TextAt("The erl scheme is designed to mimic plain CGI, but without the extra", 9, 72, 672) +
                             "BT /F2 12 Tf 1 0 0 1 72 600 Tm (" + oneLine[2] + ") Tj ET\n" + TextAt(oneLine[3], 10, 72, 586);
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> alone;  // paragraphs that hold only the text they begin with
    std::vector<std::string> whole;  // paragraphs as they must read
    const char* typeInto;            // typing into the paragraph that begins so leaves the rest in place
  };
  Case cases[] = {
      {"dot leaders", dots, {}, {}, "1.1 Installing"},
      {"wide gaps", gaps, {titles[0], titles[1], titles[2], titles[3]}, {}, titles[0]},
      {"short cells",
       shortCells,
       {"Name", "Alexander of Macedon", "The name the program shows", "A name from history"},
       {},
       nullptr},
      {"rows read as one line",
       oneLineRows,
       {"get_glyph_from_name (name)", "Wraps the call that gets a glyph from its name.", "get_glyph_h_advance (glyph)",
        "Wraps the advance."},
       {},
       nullptr},
      {"a row over a row read as one line",
       mixedRows,
       {"get_name (glyph)", "Wraps the name call.", "get_glyph_from_name (name)",
        "Wraps the call that gets a glyph from its name."},
       {},
       nullptr},
      {"ruled rows", ruledRows, {ruledCells[0][0], ruledCells[1][0], ruledCells[2][0], ruledCells[0][1],
                                 ruledCells[1][1], ruledCells[2][1]}, {}, nullptr},
      {"cells in bordered boxes", boxedRows, {}, {}, boxedCells[1][1]},
      {"cells on filled bars", bars, {barLines[2]}, {std::string(barLines[0]) + " " + barLines[1]}, barLines[0]},
      {"cells parted by a column gap", gapRows, {}, {}, boxedCells[1][1]},
      {"cells parted by stroked column rules", ruledText + strokedGrid, {ruledOff[0][1], ruledOff[1][0], ruledOff[1][1]},
       {std::string(ruledOff[0][0]) + " " + kRaised}, ruledOff[0][0]},
      {"cells parted by filled column rules", ruledText + filledGrid, {ruledOff[0][1], ruledOff[1][0], ruledOff[1][1]},
       {std::string(ruledOff[0][0]) + " " + kRaised}, ruledOff[0][0]},
      {"a lone row ruled between its cells", loneRow, {loneCells[0]},
       {std::string(loneCells[1]) + " " + loneCells[2]}, loneCells[1]},
      {"a heading over borders drawn a cell at a time", headedTable, {headed[0], headed[3], headed[4], headed[5]}, {},
       nullptr},
      {"a word framed by rules", framed, {},
       {std::string(framedLines[0]) + " " + framedLines[1] + " " + framedLines[2] + " " + framedLines[3]}, nullptr},
      {"an underlined line", underlined, {}, {std::string(underlinedLines[0]) + " " + underlinedLines[1]}, nullptr},
      {"columns of running text", columns, {}, {Collapse(std::string(left[0]) + " " + left[1] + " " + left[2]),
        Collapse(std::string(right[0]) + " " + right[1] + " " + right[2])}, nullptr},
      {"a numbered list", list, {"Do these steps in turn:", steps[4]},
       {std::string(steps[0]) + " " + steps[1], std::string(steps[2]) + " " + steps[3],
        std::string(runOn[0]) + " " + runOn[1]},
       steps[2]},
      {"headings and paragraphs of one line", underHeading, {oneLine[0], oneLine[1], oneLine[2], oneLine[3]}, {},
       oneLine[2]},
  };
  cases[0].alone = {"1 Getting started", entries[0], entries[1], entries[2]};
  for (Case& c : cases) {
    if (c.content != boxedRows && c.content != gapRows) continue;
    c.alone = {boxedCells[0][0], boxedCells[0][1], boxedCells[1][0], boxedCells[2][0], boxedCells[2][1]};
    c.whole = {std::string(boxedCells[1][1]) + " " + kSecondLine};
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = PageFile(std::string("rows-") + c.name, c.content);
    {
      Doc doc(source);
      ASSERT_TRUE(doc.ok);
      IQndCore_StructAnalyser* a = doc.Analyse(doc.Page(0));
      std::string all = AllParagraphs(a);
      for (const std::string& line : c.alone) {
        std::string text = ParagraphFrom(a, line);
        if (std::string(c.name) != "dot leaders") {
          EXPECT_EQ(text, line) << all;
          continue;
        }
        // A line of a table of contents reads as drawn: its title, leader and page number.
        EXPECT_TRUE(std::regex_match(text, std::regex(std::regex_replace(line, std::regex(R"([.()])"), R"(\$&)") +
                                                      R"( \.{10,} [0-9ivx]+)")))
            << all;
      }
      for (const std::string& para : c.whole) EXPECT_EQ(ParagraphFrom(a, para.substr(0, 10)), para) << all;
    }
    if (c.typeInto) TypeAtStartAndCheck(source, 1, c.typeInto, L"Zebra ");
  }
}

// A chart of keys (as a drawing program draws a keyboard's map): each key a box, a label over a
// line across it and one under, the labels of a row closer than a run may be to the line it
// continues. Each label is a paragraph of its own, whether the keys' boxes have rounded corners and
// the lines across them are drawn in a group of their own (a form with a transparency), or the
// boxes are plain rectangles and the lines drawn on the page; typing a letter into one label (it
// grows into the gap before the next key) leaves the others where they are.
TEST(Paragraphs, LabelsInTheBoxesOfAChartStayApart) {
  const char* tops[] = {"rate -", "rate +", "temp -"};
  const char* bottoms[] = {"small", "fine", "tiny"};
  auto keys = [&](bool rounded, std::string* dividers) {
    std::string out = "1 g 0.4 G 0.75 w\n";
    for (int k = 0; k < 3; ++k) {
      double x = 72 + 26.5 * k;
      if (rounded)
        out += Num(x + 2) + " 648 m " + Num(x + 22) + " 648 l " + Num(x + 23.1) + " 648 " + Num(x + 24) + " 648.9 " +
               Num(x + 24) + " 650 c " + Num(x + 24) + " 672 l " + Num(x + 24) + " 673.1 " + Num(x + 23.1) + " 674 " +
               Num(x + 22) + " 674 c " + Num(x + 2) + " 674 l " + Num(x + 0.9) + " 674 " + Num(x) + " 673.1 " + Num(x) +
               " 672 c " + Num(x) + " 650 l " + Num(x) + " 648.9 " + Num(x + 0.9) + " 648 " + Num(x + 2) + " 648 c h B\n";
      else
        out += Num(x) + " 648 24 26 re B\n";
      *dividers += "0.4 G 0.75 w " + Num(x + 0.3) + " 660 m " + Num(x + 23.7) + " 660 l S\n";
    }
    out += "0 g\n";
    for (int k = 0; k < 3; ++k) {
      double x = 72 + 26.5 * k;
      out += TextAt(tops[k], 7, x + (24 - TextWidth(tops[k], kHelvetica, 7)) / 2, 664) +
             TextAt(bottoms[k], 7, x + (24 - TextWidth(bottoms[k], kHelvetica, 7)) / 2, 652);
    }
    return out;
  };
  struct Case {
    const char* name;
    bool rounded, grouped;  // rounded boxes; the lines across them drawn in a form
  } cases[] = {{"rounded boxes, lines in a group", true, true}, {"rectangles, lines on the page", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dividers, content = keys(c.rounded, &dividers);
    std::string source = Temp(std::string("chart-") + c.name + ".pdf");
    if (c.grouped) {
      std::string form = "<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency >> /Length " +
                         std::to_string(dividers.size()) + " >>\nstream\n" + dividers + "\nendstream";
      std::ofstream(source, std::ios::binary) << OnePage(content + "/K1 Do\n" + kFooter, "", "/XObject << /K1 7 0 R >>", {form});
    } else {
      std::ofstream(source, std::ios::binary) << OnePage(content + dividers + kFooter, "", "");
    }
    {
      Doc doc(source);
      ASSERT_TRUE(doc.ok);
      IQndCore_StructAnalyser* a = doc.Analyse(doc.Page(0));
      for (const char* const* labels : {tops, bottoms})
        for (int k = 0; k < 3; ++k) EXPECT_EQ(ParagraphFrom(a, labels[k]), labels[k]) << AllParagraphs(a);
    }
    TypeAtStartAndCheck(source, 1, tops[1], L"Z");
  }
}

const std::vector<std::string> kJustified = {"Lines of running text set justified, as books and", "papers set them, reach one right edge, all but the",
                                             "last line of the paragraph."};

// Spaces a page makes with character spacing, as Ghostscript writes groff's justified lines: a wide
// Tc kerned away between the letters of a word ("[(oo) 300 (rt)]" is "o or t"), or a run of two
// glyphs with it ("YE" is "Y E"), reads as spaces, so that the words stay apart when typing moves
// them; a letter-spaced heading with no such kerns stays one word.
TEST(Paragraphs, SpacesMadeByCharacterSpacing) {
  auto w = [](const std::string& text) { return TextWidth(text, kHelvetica, 10); };
  double o = 72 + w("The tw"), r = o + 2 * w("o") + 3, t = r + w("r") + 3;
  std::string content = "BT /F1 10 Tf 1 0 0 1 72 700 Tm (The tw) Tj 3 Tc 1 0 0 1 " + Num(o) +
                        " 700 Tm [(oo) 300 (rt)] TJ 0 Tc 1 0 0 1 " + Num(t + w("t")) +
                        " 700 Tm (hree characters which control the history of the) Tj 3 Tc 1 0 0 1 72 688 Tm (YE) Tj "
                        "0 Tc 1 0 0 1 " + Num(72 + w("YE") + 3) +
                        " 688 Tm (X-pansion are the ones that the shell reads first.) Tj ET\n"
                        "BT /F1 14 Tf 2 Tc 1 0 0 1 72 740 Tm (CONTENTS) Tj ET\n";
  std::string source = PageFile("character-spacing", content);
  {
    Doc doc(source);
    ASSERT_TRUE(doc.ok);
    IQndCore_StructAnalyser* a = doc.Analyse(doc.Page(0));
    EXPECT_EQ(ParagraphFrom(a, "The"),
              "The two or three characters which control the history of the Y EX-pansion are the ones that the shell "
              "reads first.")
        << AllParagraphs(a);
    EXPECT_EQ(ParagraphFrom(a, "CONTENTS"), "CONTENTS") << AllParagraphs(a);
  }
  TypeAtStartAndCheck(source, 1, "The", L"Zebra ");
}

// What the page set apart is not one paragraph: lines of other sizes (a title, its author and an
// e-mail line, centred), text of far different sizes over one another (body lines over a large word
// behind them), a table's rows that the page draws row by row (a label's answer beside it drawn
// before the next label), rows each led by a sign set off by a wide gap, their text at one place,
// rows each drawn as one string across the table's column rules, a
// table's header cell over the rule that begins where its text does and
// the column under it, a sentence and the display formula under it (another font, another left
// edge), and another block's lines drawn between a paragraph's own. A word the page drew into a
// gap of its line long after it belongs to that line. What is one paragraph stays one: an indented
// first line, a list item's lines hanging after its label, centred lines of one size, justified
// lines. List items whose labels are shapes drawn before them are paragraphs of their own.
TEST(Paragraphs, WhatThePageSetApartIsNotOneParagraph) {
  auto centred = [](const std::string& text, double size, double y) {
    return TextAt(text, size, 306 - TextWidth(text, kHelvetica, size) / 2, y);
  };
  std::string title = centred("Support for the Open Sans faces", 17, 700) + centred("Mohamed El Morabity", 12, 672) +
                      centred("melmorabity@fedoraproject.org", 9, 656) + centred("November 1, 2019", 12, 634);
  std::string header = "BT /F2 10 Tf 1 0 0 1 72 700 Tm (Object) Tj ET\n0 G 1 w 72 697.9 m 300 697.9 l S\n" +
                       TextAt("Set of the model", 10, 72, 686) + TextAt("Parameter of it", 10, 72, 674) +
                       TextAt("Variable of it", 10, 72, 662);
  std::string formula = TextAt("Here is a simple formula to compute the square of pi:", 10, 72, 700) +
                        "BT /F2 10 Tf 1 0 0 1 280 684 Tm (6 S 1/n2 = p2) Tj ET\n" +
                        TextAt("which converges slowly, as the sum of any such series does.", 10, 72, 668);
  // Two blocks whose lines the content draws in turn, the second's between the first's.
  std::string interleaved;
  for (int k = 0; k < 3; ++k)
    interleaved += TextAt("First block line " + std::to_string(k) + " of the paragraph", 10, 72, 700 - 14 * k) +
                   TextAt("second block line " + std::to_string(k), 10, 72, 693 - 14 * k);
  // "is" drawn into the gap of its line after a dozen lines elsewhere (as a form's filler does).
  std::string late = TextAt("The quick brown fox jumps over the lazy dog while", 10, 72, 700) +
                     TextAt("the cat", 10, 72, 686) +
                     TextAt("at the window.", 10, 72 + TextWidth("the cat is ", kHelvetica, 10), 686);
  for (int k = 0; k < 12; ++k) late += TextAt("Other line " + std::to_string(k), 10, 72, 560 - 14 * k);
  late += TextAt("is", 10, 72 + TextWidth("the cat ", kHelvetica, 10), 686);
  std::string indented = TextAt("An indented first line begins this paragraph of", 10, 90, 700) +
                         TextAt("running text, and the lines after it start at the", 10, 72, 686) +
                         TextAt("margin as they always do.", 10, 72, 672);
  std::string hanging = TextAt("1.", 10, 72, 700) + TextAt("A list item whose text runs on over", 10, 90, 700) +
                        TextAt("a second line hanging after its label.", 10, 90, 686);
  std::string lines = centred("Creating a Radio Check Box", 14, 700) + centred("AcroForm Sample", 14, 683);
  std::string justified = JustifiedText(kJustified, 10, 72, 700, 320, 12);
  // TeX's: a paragraph of one line that happens to reach the right edge, then one whose indented
  // first line and the others reach it too.
  const std::string kFirst = "This manual corresponds to version 6.3.4 of the Kpathsea library.";
  const double edge = 72 + TextWidth(kFirst, kHelvetica, 10);
  auto full = [&](const std::string& text, double x, double y) {
    double spaces = static_cast<double>(std::count(text.begin(), text.end(), ' '));
    return "BT /F1 10 Tf " + Num((edge - x - TextWidth(text, kHelvetica, 10)) / spaces) + " Tw 1 0 0 1 " + Num(x) +
           " " + Num(y) + " Tm (" + Escape(text) + ") Tj 0 Tw ET\n";
  };
  std::string newParagraph = full(kFirst, 72, 700) + full("Its purpose is to return a filename from a list", 87, 687) +
                             full("of folders, as shells do when they run programs.", 72, 674);
  // A browser's list: each item's label a small square drawn before it, the items' lines a line
  // apart at one left edge.
  std::string labelled;
  const char* items[] = {"Full-featured SQL", "All source code in one file", "Small footprint"};
  for (int k = 0; k < 3; ++k)
    labelled += "82 " + Num(702.5 - 14 * k) + " 3.5 3.5 re f\n" + TextAt(items[k], 10, 90, 700 - 14 * k);
  // A large grey word behind the text (180 pt), and body lines drawn over it after it.
  std::string behind = "0.85 g\n" + TextAt("QALAM", 180, 40, 560) + "0 g\n" +
                       TextAt("Body lines of running text are drawn over", 18, 72, 640) +
                       TextAt("the large word that the page sets behind", 18, 72, 618) +
                       TextAt("them, in grey, as a background.", 18, 72, 596);
  // A table drawn row by row, a label and its answer beside it; one label runs on to a second line.
  // The page's running foot reaches its right margin.
  std::string rows = TextAt("Printed on 9/10/21 7:12 AM", 10, 36, 40) + TextAt("Page 51", 10, 576, 40, true);
  const char* labels[][2] = {
      {"Gets together:", ""}, {"Attends religious service:", ""}, {"Active member of club or", "organization:"}};
  for (int k = 0, y = 700; k < 3; ++k, y -= 11) {
    rows += TextAt(labels[k][0], 10, 50, y);
    if (*labels[k][1]) rows += TextAt(labels[k][1], 10, 50, y -= 11);
    rows += TextAt("Not on file", 10, 186, y + (*labels[k][1] ? 11 : 0));
  }
  // Rows of a list of names, each led by a sign set off by a wide gap, the names one width.
  std::string signs;
  const char* names[] = {"a159 [x2793]", "a160 [x2794]", "a161 [x2192]", "a163 [x2194]"};
  for (int k = 0; k < 4; ++k)
    signs += TextAt("*", 10, 64, 700 - 13.2 * k) + TextAt(names[k], 10, 86.65, 700 - 13.2 * k);
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> alone;  // paragraphs that hold only the text they begin with
    std::vector<std::string> whole;  // paragraphs as they must read
  };
  const Case cases[] = {
      {"body lines over a large word behind them", behind, {"QALAM"},
       {"Body lines of running text are drawn over the large word that the page sets behind them, in grey, as a "
        "background."}},
      {"a table's rows drawn row by row", rows, {"Gets together:", "Attends religious service:"},
       {"Active member of club or organization:"}},
      {"rows each led by a sign", signs, {"* a159 [x2793]", "* a160 [x2794]", "* a161 [x2192]", "* a163 [x2194]"}, {}},
      {"a table's rows, each drawn as one string across its column rules", OneRunRows(),
       {"Name Type Size", "foo.txt text 1024", "bar.pdf binary 20480"}, {}},
      {"title, author and e-mail", title,
       {"Support for the Open Sans faces", "Mohamed El Morabity", "melmorabity@fedoraproject.org", "November 1, 2019"},
       {}},
      {"header cell over its column", header, {"Object"}, {"Set of the model Parameter of it Variable of it"}},
      {"sentence and display formula", formula,
       {"Here is a simple formula to compute the square of pi:", "6 S 1/n2 = p2",
        "which converges slowly, as the sum of any such series does."},
       {}},
      {"lines drawn between another block's", interleaved, {},
       {"First block line 0 of the paragraph First block line 1 of the paragraph First block line 2 of the paragraph",
        "second block line 0 second block line 1 second block line 2"}},
      {"a word drawn into its line later", late, {},
       {"The quick brown fox jumps over the lazy dog while the cat is at the window."}},
      {"indented first line", indented, {},
       {"An indented first line begins this paragraph of running text, and the lines after it start at the margin as "
        "they always do."}},
      {"hanging lines", hanging, {}, {"1. A list item whose text runs on over a second line hanging after its label."}},
      {"centred lines", lines, {}, {"Creating a Radio Check Box AcroForm Sample"}},
      {"justified lines", justified, {}, {kJustified[0] + " " + kJustified[1] + " " + kJustified[2]}},
      {"list items with labels drawn as shapes", labelled, {items[0], items[1], items[2]}, {}},
      {"a new paragraph's indented first line", newParagraph, {kFirst},
       {"Its purpose is to return a filename from a list of folders, as shells do when they run programs."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc doc(PageFile(std::string("apart-") + c.name, c.content));
    ASSERT_TRUE(doc.ok);
    IQndCore_StructAnalyser* a = doc.Analyse(doc.Page(0));
    std::string all = AllParagraphs(a);
    for (const std::string& line : c.alone) EXPECT_EQ(ParagraphFrom(a, line), line) << all;
    for (const std::string& para : c.whole) EXPECT_EQ(ParagraphFrom(a, para.substr(0, 10)), para) << all;
  }
  // Typed into, the paragraph after the indent stays as it was, and its lines keep their left edge.
  TypeAtStartAndCheck(PageFile("apart-typed-indent", newParagraph), 1, "This manual", L"Zebra ");
}

}  // namespace

}  // namespace edit_test
