// Files saved incrementally by programs that write their cross-reference each their own way: a
// table, a cross-reference stream, or a hybrid table whose "XRefStm" stream places the objects
// kept in object streams. In the mixed files every later revision changes the page's font (object
// 5); the newest names Helvetica, the older ones Courier or Times-Roman, so a reader that loses an
// update shows another font. In the others revisions add fonts and leave older ones alone, or an
// update deletes what an older revision holds.
#pragma once
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace tolmark::test {

enum class XRefKind { kTable, kStream, kHybrid };

struct RevisedFile {
  std::string name;  // the kinds, oldest first: "table+stream+hybrid"
  std::string bytes;
  std::vector<std::string> fonts;  // the page's fonts as qpdf and MuPDF read the file, sorted
  std::vector<int> freed;          // numbers an update freed that no newer revision took again
};

namespace revisions_detail {

struct Entry {
  int num;
  int type;       // 0 free, 1 in the file, 2 in an object stream
  size_t field2;  // offset, or the object stream's number (0 for a free entry)
  int field3;     // generation, or the index in the object stream
};

inline std::string Fields(unsigned long long value, int width) {
  std::string out;
  for (int i = width - 1; i >= 0; i--)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

inline std::string Obj(int num, const std::string& body, int gen = 0) {
  return std::to_string(num) + " " + std::to_string(gen) + " obj\n" + body + "\nendobj\n";
}

inline std::string StreamObj(int num, const std::string& dict, const std::string& data) {
  return Obj(num, "<<" + dict + "/Length " + std::to_string(data.size()) + ">>\nstream\n" + data + "\nendstream");
}

inline const char* KindName(XRefKind kind) {
  return kind == XRefKind::kTable ? "table" : kind == XRefKind::kStream ? "stream" : "hybrid";
}

// A cross-reference stream numbered num at the end of file over entries (itself added), with the
// trailer's entries in dict.
inline void AppendXRefStream(std::string& file, int num, std::vector<Entry> entries, const std::string& dict,
                             bool withZero) {
  entries.push_back({num, 1, file.size(), 0});
  std::string index;
  std::string data;
  if (withZero) {
    index += "0 1 ";
    data += Fields(0, 1) + Fields(0, 4) + Fields(65535, 2);
  }
  for (const Entry& e : entries) {
    index += std::to_string(e.num) + " 1 ";
    data += Fields(static_cast<unsigned>(e.type), 1) + Fields(e.field2, 4) + Fields(static_cast<unsigned>(e.field3), 2);
  }
  file += StreamObj(num, "/Type/XRef/W[1 4 2]/Index[" + index + "]" + dict, data);
}

inline std::string TableEntry(size_t offset, int gen, char kind) {
  char line[32];
  std::snprintf(line, sizeof(line), "%010zu %05d %c \n", offset, gen, kind);
  return line;
}

}  // namespace revisions_detail

// Writes a file revision by revision, each revision's cross-reference of its own kind and chained
// by "Prev" to the one before.
class RevisionWriter {
 public:
  // Object streams and cross-reference streams are numbered from firstFree on.
  explicit RevisionWriter(int firstFree) : next_(firstFree) {}

  // What the next revision writes: an object at top level; a small object, in an object stream
  // where the revision's cross-reference is a stream or hybrid (at top level under a table); a
  // number it frees, giving the generation its next use takes (a hybrid revision says so in its
  // table, or with inStream in its stream).
  void Direct(int num, const std::string& body, int gen = 0) { direct_.push_back({num, body, gen, false}); }
  void Packed(int num, const std::string& body) { packed_.push_back({num, body, 0, false}); }
  void Free(int num, int nextGen, bool inStream = false) { freed_.push_back({num, "", nextGen, inStream}); }

  // Writes the revision's objects and cross-reference; the trailer holds "Size", "Prev" and extra.
  void End(XRefKind kind, const std::string& extra = "/Root 1 0 R") {
    using namespace revisions_detail;
    std::vector<Entry> inTable;   // a table's entries (a stream's, for a stream revision)
    std::vector<Entry> inStream;  // a stream's entries that no table could hold
    for (const Pending& o : direct_) {
      Note(o.num);
      inTable.push_back({o.num, 1, bytes.size(), o.gen});
      bytes += Obj(o.num, o.body, o.gen);
    }
    if (kind == XRefKind::kTable) {
      for (const Pending& o : packed_) {
        Note(o.num);
        inTable.push_back({o.num, 1, bytes.size(), 0});
        bytes += Obj(o.num, o.body);
      }
    } else if (!packed_.empty()) {
      const int stm = next_++;
      std::string header, text;
      for (size_t i = 0; i < packed_.size(); i++) {
        Note(packed_[i].num);
        header += std::to_string(packed_[i].num) + " " + std::to_string(text.size()) + " ";
        text += packed_[i].body + "\n";
        inStream.push_back({packed_[i].num, 2, static_cast<size_t>(stm), static_cast<int>(i)});
      }
      inTable.push_back({stm, 1, bytes.size(), 0});
      bytes += StreamObj(stm, "/Type/ObjStm/N " + std::to_string(packed_.size()) + "/First " +
                                  std::to_string(header.size()),
                         header + text);
    }
    for (const Pending& f : freed_)
      (kind == XRefKind::kHybrid && f.inStream ? inStream : inTable).push_back({f.num, 0, 0, f.gen});
    const int xrefStm = kind == XRefKind::kTable ? 0 : next_++;
    Note(next_ - 1);  // "Size" covers the numbers given to object and cross-reference streams
    std::string dict = "/Size " + std::to_string(size_) + extra;
    if (prev_)
      dict += "/Prev " + std::to_string(prev_);
    const size_t at = bytes.size();
    if (kind == XRefKind::kStream) {
      inTable.insert(inTable.end(), inStream.begin(), inStream.end());
      AppendXRefStream(bytes, xrefStm, inTable, dict, prev_ == 0);
      bytes += "startxref\n" + std::to_string(at) + "\n%%EOF\n";
      prev_ = at;
    } else {
      std::string hybrid;
      if (kind == XRefKind::kHybrid) {
        // The stream places what the table cannot: objects in object streams (and what it frees).
        hybrid = "/XRefStm " + std::to_string(at);
        AppendXRefStream(bytes, xrefStm, inStream, "/Size " + std::to_string(size_), false);
        inTable.push_back({xrefStm, 1, at, 0});
      }
      const size_t xref = bytes.size();
      bytes += "xref\n0 1\n" + TableEntry(0, 65535, 'f');
      for (const Entry& e : inTable)
        bytes += std::to_string(e.num) + " 1\n" + TableEntry(e.field2, e.field3, e.type ? 'n' : 'f');
      bytes += "trailer\n<<" + dict + hybrid + ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
      prev_ = xref;
    }
    direct_.clear();
    packed_.clear();
    freed_.clear();
  }

  std::string bytes = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";

 private:
  struct Pending {
    int num;
    std::string body;
    int gen;
    bool inStream;
  };
  void Note(int num) { size_ = num + 1 > size_ ? num + 1 : size_; }

  int next_;
  int size_ = 1;
  size_t prev_ = 0;
  std::vector<Pending> direct_, packed_, freed_;
};

namespace revisions_detail {

inline std::string Font(const std::string& name) { return "<</Type/Font/Subtype/Type1/BaseFont/" + name + ">>"; }

inline std::string Page(const std::string& fonts) {
  return "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R/Resources<</Font<<" + fonts + ">>>>>>";
}

// Contents that show a word in each of the fonts F1 to Fcount.
inline std::string Contents(int count) {
  std::string text = "BT 20 100 Td";
  for (int f = 1; f <= count; f++)
    text += " /F" + std::to_string(f) + " 24 Tf (Hello) Tj";
  text += " ET";
  return "<</Length " + std::to_string(text.size()) + ">>\nstream\n" + text + "\nendstream";
}

// Catalog 1, pages 2, page 3 with the fonts given, contents 4 that use the first.
inline void OnePage(RevisionWriter& w, const std::string& fonts) {
  w.Direct(1, "<</Type/Catalog/Pages 2 0 R>>");
  w.Direct(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
  w.Direct(3, Page(fonts));
  w.Direct(4, Contents(1));
}

}  // namespace revisions_detail

// The one-page file whose revisions' cross-references are of the kinds given, oldest first.
inline RevisedFile RevisedFontFile(const std::vector<XRefKind>& kinds) {
  using namespace revisions_detail;
  static const char* const kFonts[] = {"Courier", "Times-Roman"};
  RevisedFile out;
  RevisionWriter w(6);
  for (size_t r = 0; r < kinds.size(); r++) {
    out.name += std::string(r ? "+" : "") + KindName(kinds[r]);
    if (r == 0)
      OnePage(w, "/F1 5 0 R");
    w.Packed(5, Font(r + 1 == kinds.size() ? "Helvetica" : kFonts[r % 2]));
    if (r == 0 && kinds[r] == XRefKind::kHybrid)
      w.Free(5, 0);  // where the object stream holds it, a free entry in the table
    w.End(kinds[r]);
  }
  out.bytes = w.bytes;
  out.fonts = {"Helvetica"};
  return out;
}

// The file of make for every pair of kinds, and chains of three that change kind at each step.
template <typename Make>
std::vector<RevisedFile> EveryMix(Make make) {
  const XRefKind kinds[] = {XRefKind::kTable, XRefKind::kStream, XRefKind::kHybrid};
  std::vector<RevisedFile> files;
  for (XRefKind a : kinds)
    for (XRefKind b : kinds)
      files.push_back(make({a, b}));
  for (XRefKind a : kinds)
    for (XRefKind b : kinds)
      for (XRefKind c : kinds)
        if (a != b && b != c)
          files.push_back(make({a, b, c}));
  return files;
}

inline std::vector<RevisedFile> MixedRevisionFiles() { return EveryMix(RevisedFontFile); }

// The one-page file whose revisions each add a font of their own (5, 6, ...) to the page and leave
// the older ones alone, kept where their kind keeps small objects: a reader that skips an older
// section (an older hybrid table's stream, say) loses that revision's font.
inline RevisedFile KeptFontsFile(const std::vector<XRefKind>& kinds) {
  using namespace revisions_detail;
  static const char* const kFonts[] = {"Courier", "Times-Roman", "Helvetica"};
  RevisedFile out;
  RevisionWriter w(5 + static_cast<int>(kinds.size()));
  std::string fonts;
  for (size_t r = 0; r < kinds.size() && r < 3; r++) {
    out.name += std::string(r ? "+" : "") + KindName(kinds[r]);
    const std::string num = std::to_string(5 + r);
    fonts += "/F" + std::to_string(r + 1) + " " + num + " 0 R";
    if (r == 0) {
      OnePage(w, fonts);
    } else {
      w.Direct(3, Page(fonts));
      w.Direct(4, Contents(static_cast<int>(r) + 1));
    }
    w.Packed(5 + static_cast<int>(r), Font(kFonts[r]));
    out.fonts.push_back(kFonts[r]);
    w.End(kinds[r]);
  }
  out.bytes = w.bytes;
  std::sort(out.fonts.begin(), out.fonts.end());
  return out;
}

inline std::vector<RevisedFile> KeptFontFiles() { return EveryMix(KeptFontsFile); }

// Files whose update frees the page's font (5) and an object that nothing refers to any more (6,
// text another program deleted), both held by the revision before: every kind of update over every
// kind of revision, a hybrid update freeing them in its table or in its stream. Each also with a
// newest revision, of the first one's kind, that takes number 5 again with the generation the
// update gave it.
inline std::vector<RevisedFile> DeletionFiles() {
  using namespace revisions_detail;
  struct Update {
    XRefKind kind;
    bool inStream;
    const char* name;
  };
  const XRefKind kinds[] = {XRefKind::kTable, XRefKind::kStream, XRefKind::kHybrid};
  const Update updates[] = {{XRefKind::kTable, false, "table"},
                            {XRefKind::kStream, true, "stream"},
                            {XRefKind::kHybrid, false, "hybrid-table-frees"},
                            {XRefKind::kHybrid, true, "hybrid-stream-frees"}};
  std::vector<RevisedFile> files;
  for (XRefKind base : kinds) {
    for (const Update& update : updates) {
      for (bool reuse : {false, true}) {
        RevisedFile out;
        out.name = std::string(KindName(base)) + "+" + update.name + (reuse ? "+" + std::string(KindName(base)) : "");
        RevisionWriter w(7);
        OnePage(w, "/F1 5 0 R");
        w.Packed(5, Font("Courier"));
        w.Packed(6, "(text another program deleted)");
        w.End(base);
        w.Free(5, 1, update.inStream);
        w.Free(6, 1, update.inStream);
        w.End(update.kind);
        if (reuse) {
          w.Direct(5, Font("Helvetica"), 1);
          w.Direct(3, Page("/F1 5 1 R"));
          w.End(base);
          out.fonts = {"Helvetica"};
        }
        out.freed = reuse ? std::vector<int>{6} : std::vector<int>{5, 6};
        out.bytes = w.bytes;
        files.push_back(out);
      }
    }
  }
  return files;
}

// A one-page file whose update frees objects in a subsection whose first entry is the head of the
// free list ("0000000000 65535 f"), as some programs write a deletion: the update's "5 1" deletes
// object 5. Only a first table written "1 N" for objects 0 to N-1 (a known writer fault) is read
// shifted down. Catalog 1, pages 2, page 3, contents 4 showing "Hello" in font F2 (6), font F1 (5),
// text 7 that nothing refers to.
struct FreeHeadFile : RevisedFile {
  std::string text;   // the page's text as pdftotext reads it
  std::string meant;  // the file as its writer meant it ("0 N" for "1 N"), which qpdf reads
};

inline std::vector<FreeHeadFile> FreeHeadFiles() {
  using namespace revisions_detail;
  const std::string show = "BT /F2 24 Tf 20 100 Td (Hello) Tj ET";
  const std::string bodies[] = {
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R/Resources<</Font<</F1 5 0 R/F2 6 0 R>>>>>>",
      "<</Length " + std::to_string(show.size()) + ">>\nstream\n" + show + "\nendstream",
      Font("Courier"),
      Font("Times-Roman"),
      "(text another program deleted)"};
  struct Case {
    const char* name;
    int firstStart;      // the first table's single subsection starts here (0, or the fault's 1)
    int freedFrom;       // the update's subsection (0: no update)
    int freedCount;      // each entry "0000000000 65535 f"
    const char* text;    // the page's text when read right
    std::vector<std::string> fonts;
  };
  const Case cases[] = {
      {"update-5-1-frees-the-font", 0, 5, 1, "Hello", {"Times-Roman"}},
      {"update-7-1-frees-unused-text", 0, 7, 1, "Hello", {"Courier", "Times-Roman"}},
      {"update-4-2-frees-contents-and-font", 0, 4, 2, "", {"Times-Roman"}},
      {"first-table-1-8", 1, 0, 0, "Hello", {"Courier", "Times-Roman"}},
      {"first-table-1-8+update-5-1", 1, 5, 1, "Hello", {"Times-Roman"}},
  };
  std::vector<FreeHeadFile> files;
  for (const Case& c : cases) {
    std::string bytes = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> at;
    for (int n = 1; n <= 7; n++) {
      at.push_back(bytes.size());
      bytes += Obj(n, bodies[n - 1]);
    }
    const size_t xref = bytes.size();
    std::string entries = TableEntry(0, 65535, 'f');
    for (size_t offset : at)
      entries += TableEntry(offset, 0, 'n');
    std::string meant = bytes + "xref\n0 8\n" + entries;
    bytes += "xref\n" + std::to_string(c.firstStart) + " 8\n" + entries;
    std::string tail = "trailer\n<</Size 8/Root 1 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    if (c.freedFrom) {
      std::string update = "xref\n" + std::to_string(c.freedFrom) + " " + std::to_string(c.freedCount) + "\n";
      for (int i = 0; i < c.freedCount; i++)
        update += TableEntry(0, 65535, 'f');
      update += "trailer\n<</Size 8/Root 1 0 R/Prev " + std::to_string(xref) + ">>\nstartxref\n";
      // The update starts at the same offset in both forms: "1 8" and "0 8" are as long.
      const size_t updateAt = bytes.size() + tail.size();
      tail += update + std::to_string(updateAt) + "\n%%EOF\n";
    }
    FreeHeadFile file;
    file.name = c.name;
    file.bytes = bytes + tail;
    file.meant = meant + tail;
    file.fonts = c.fonts;
    for (int i = 0; i < c.freedCount; i++)
      file.freed.push_back(c.freedFrom + i);
    file.text = c.text;
    files.push_back(file);
  }
  return files;
}

}  // namespace tolmark::test
