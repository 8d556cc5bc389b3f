// Files saved incrementally by programs that write their cross-reference each their own way: a
// table, a cross-reference stream, or a hybrid table whose "XRefStm" stream places the objects
// kept in object streams. Every later revision changes the page's font (object 5); the newest
// names Helvetica, the older ones Courier or Times-Roman, so a reader that loses an update shows
// another font.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace tolmark::test {

enum class XRefKind { kTable, kStream, kHybrid };

struct RevisedFile {
  std::string name;  // the kinds, oldest first: "table+stream+hybrid"
  std::string bytes;
};

namespace revisions_detail {

struct Entry {
  int num;
  int type;       // 1 in the file, 2 in an object stream
  size_t field2;  // offset, or the object stream's number
  int field3;     // index in the object stream
};

inline std::string Fields(unsigned long long value, int width) {
  std::string out;
  for (int i = width - 1; i >= 0; i--)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

inline std::string Obj(int num, const std::string& body) {
  return std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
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

// The one-page file whose revisions' cross-references are of the kinds given, oldest first.
inline RevisedFile RevisedFontFile(const std::vector<XRefKind>& kinds) {
  using namespace revisions_detail;
  static const char* const kFonts[] = {"Courier", "Times-Roman"};
  RevisedFile out;
  std::string& file = out.bytes;
  file = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  size_t prev = 0;
  int next = 6;
  for (size_t r = 0; r < kinds.size(); r++) {
    const XRefKind kind = kinds[r];
    out.name += std::string(r ? "+" : "") + KindName(kind);
    const std::string font = std::string("<</Type/Font/Subtype/Type1/BaseFont/") +
                             (r + 1 == kinds.size() ? "Helvetica" : kFonts[r % 2]) + ">>";
    std::vector<Entry> direct;
    std::vector<Entry> compressed;
    if (r == 0) {
      const std::string content = "BT /F1 24 Tf 20 100 Td (Hello) Tj ET";
      const std::string bodies[] = {
          "<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
          "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R/Resources<</Font<</F1 5 0 R>>>>>>",
          "<</Length " + std::to_string(content.size()) + ">>\nstream\n" + content + "\nendstream"};
      for (int n = 1; n <= 4; n++) {
        direct.push_back({n, 1, file.size(), 0});
        file += Obj(n, bodies[n - 1]);
      }
    }
    if (kind == XRefKind::kTable) {
      direct.push_back({5, 1, file.size(), 0});
      file += Obj(5, font);
    } else {
      const int stm = next++;
      const std::string header = "5 0 ";
      direct.push_back({stm, 1, file.size(), 0});
      file += StreamObj(stm, "/Type/ObjStm/N 1/First " + std::to_string(header.size()), header + font);
      compressed.push_back({5, 2, static_cast<size_t>(stm), 0});
    }
    const int xrefStm = kind == XRefKind::kTable ? 0 : next++;
    const int size = next;
    std::string dict = "/Size " + std::to_string(size) + "/Root 1 0 R";
    if (prev)
      dict += "/Prev " + std::to_string(prev);
    const size_t at = file.size();
    if (kind == XRefKind::kStream) {
      std::vector<Entry> all = direct;
      all.insert(all.end(), compressed.begin(), compressed.end());
      AppendXRefStream(file, xrefStm, all, dict, r == 0);
      file += "startxref\n" + std::to_string(at) + "\n%%EOF\n";
      prev = at;
      continue;
    }
    std::string hybrid;
    if (kind == XRefKind::kHybrid) {
      // The stream places only what the table cannot: the object in the object stream.
      hybrid = "/XRefStm " + std::to_string(file.size());
      AppendXRefStream(file, xrefStm, compressed, "/Size " + std::to_string(size), false);
      direct.push_back({xrefStm, 1, at, 0});
    }
    const size_t xref = file.size();
    file += "xref\n0 1\n" + TableEntry(0, 65535, 'f');
    if (r == 0 && kind == XRefKind::kHybrid)
      file += "5 1\n" + TableEntry(0, 0, 'f');  // where the object stream holds it, a free entry
    for (const Entry& e : direct)
      file += std::to_string(e.num) + " 1\n" + TableEntry(e.field2, 0, 'n');
    file += "trailer\n<<" + dict + hybrid + ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    prev = xref;
  }
  return out;
}

// Every pair of kinds, and chains of three that change kind at each step.
inline std::vector<RevisedFile> MixedRevisionFiles() {
  const XRefKind kinds[] = {XRefKind::kTable, XRefKind::kStream, XRefKind::kHybrid};
  std::vector<RevisedFile> files;
  for (XRefKind a : kinds)
    for (XRefKind b : kinds)
      files.push_back(RevisedFontFile({a, b}));
  for (XRefKind a : kinds)
    for (XRefKind b : kinds)
      for (XRefKind c : kinds)
        if (a != b && b != c)
          files.push_back(RevisedFontFile({a, b, c}));
  return files;
}

}  // namespace tolmark::test
