// Writing a page back through the core and measuring what changed: the edit (a picture placed and
// taken off again, a picture placed, an image moved, a letter typed), GenerateContent and the save;
// the page drawn before and after by poppler (pdftoppm), MuPDF (mutool draw) and the core, and the
// pixels that differ outside what the edit touched; qpdf's check of the saved file; and the state
// at every painting operator before and after (testing/pdf_state_trace.py).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../render/render_support.h"
#include "qndcore/QndCore.h"
#include "run_tool.h"
#include "test_paths.h"
#include "text/QndText.h"

namespace writeback_test {

using render_test::Picture;

inline std::wstring Wide(const std::string& s) { return qndcore::Utf8ToWide(s.data(), s.size()); }

inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::string Shell(const std::string& command, int* status = nullptr) {
  int ignored;
  return tolmark::test::RunTool(command, status ? status : &ignored, true);
}

// A rectangle in page space (points, y upwards).
struct Rect {
  float left = 0, bottom = 0, right = 0, top = 0;
};

inline Rect Grown(Rect r, float by) { return {r.left - by, r.bottom - by, r.right + by, r.top + by}; }

inline Rect Joined(const Rect& a, const Rect& b) {
  return {std::min(a.left, b.left), std::min(a.bottom, b.bottom), std::max(a.right, b.right), std::max(a.top, b.top)};
}

// The edits that write a page back, as the editor's commands make them.
enum class Edit {
  kNone,   // a small picture placed and taken off again: no net change
  kPlace,  // a small picture placed and kept
  kMove,   // the page's first image moved by (18, -12) points
  kType,   // one letter typed at the end of the page's first paragraph of two or more characters
};

inline const char* EditName(Edit e) {
  switch (e) {
    case Edit::kNone: return "none";
    case Edit::kPlace: return "place";
    case Edit::kMove: return "move";
    case Edit::kType: return "type";
  }
  return "?";
}

// What an edit did: whether it could be made and saved, what it touched (page space: left out of
// the pixel comparison and of the state comparison) and, for a move, the translation.
struct Written {
  bool ok = false;
  std::string failure;
  std::vector<Rect> touched;
  bool moved = false;
  Rect movedFrom;
  float dx = 0, dy = 0;
  // The touched rectangles as fractions of the page as shown (x right, y down), for pictures of any size.
  std::vector<Rect> shown;
  // A picture placed and kept: its box on the page, and as fractions of the page as shown.
  std::vector<Rect> placed;
  std::vector<Rect> placedShown;
};

// An edit made on a page that the core has parsed: it fills in what it touched and returns what
// went wrong ("" when it was made). doc: the page's document.
using PageEdit = std::function<std::string(IQndCore_Document* doc, IQndCore_Page* page, Written& w)>;

// The page (1-based) of src edited, written back (GenerateContent) and saved to out. release, when
// given, runs once the page is saved (or the edit failed), before the page and document go.
inline Written EditAndSave(const std::string& src, int page, const PageEdit& edit, const std::string& out,
                           const std::function<void()>& release = nullptr) {
  Written w;
  IQndCore_Document* doc = DERIR_NewDocument();
  IQndCore_Page* p = nullptr;
  auto done = [&](const std::string& failure) {
    w.failure = failure;
    w.ok = failure.empty();
    if (release) release();
    if (p) p->Release();
    doc->Close(0);
    DERIR_ReleaseDocument(doc);
    return w;
  };
  if (doc->Load(Wide(src).c_str(), 0) != QNDCORE_LOAD_OK) return done("load");
  if (page < 1 || page > doc->GetPageCount()) return done("no such page");
  p = doc->GetPage(page - 1);
  if (!p) return done("page");
  if (!p->Parse()) return done("parse");
  std::string failed = edit(doc, p, w);
  if (!failed.empty()) return done(failed);
  // Where the touched rectangles are shown, as fractions of the page as drawn.
  int pw = std::max(1, static_cast<int>(std::lround(p->GetWidth())));
  int ph = std::max(1, static_cast<int>(std::lround(p->GetHeight())));
  IQndCore_Matrix* m = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  p->GetDisplayMatrix(m, 0, 0, pw, ph, 0);
  auto shownOf = [&](const Rect& r) {
    float q[8] = {r.left, r.bottom, r.right, r.bottom, r.right, r.top, r.left, r.top};
    m->TransformQuad(q);
    Rect s{q[0], q[1], q[0], q[1]};
    for (int k = 1; k < 4; ++k) s = Joined(s, Rect{q[2 * k], q[2 * k + 1], q[2 * k], q[2 * k + 1]});
    return Rect{s.left / pw, s.bottom / ph, s.right / pw, s.top / ph};
  };
  for (const Rect& r : w.touched) w.shown.push_back(shownOf(r));
  for (const Rect& r : w.placed) w.placedShown.push_back(shownOf(r));
  m->Release();
  if (!p->GenerateContent()) return done("GenerateContent");
  IQndCore_Creator* creator = DERIR_NewCreator();
  creator->Attach(doc, 0);
  int saved = creator->SaveAs(Wide(out).c_str(), nullptr, nullptr);
  creator->Release();
  return done(saved ? "" : "save");
}

inline Rect BoxOf(IQndCore_PageObject* o) {
  QndCore_FloatRect b;
  o->GetBBox(&b);
  return Rect{b.left, b.bottom, b.right, b.top};
}

// The page (1-based) of src edited as the editor's command does and written back to out. picture:
// the file placed.
inline Written WriteBack(const std::string& src, int page, Edit edit, const std::string& picture,
                         const std::string& out) {
  IQndCore_StructAnalyser* analyser = nullptr;
  auto edited = [&](IQndCore_Document* doc, IQndCore_Page* p, Written& w) -> std::string {
    QndCore_FloatRect media;
    p->GetMediaBox(&media);
    auto box = BoxOf;
    switch (edit) {
      case Edit::kNone:
      case Edit::kPlace: {
        IQndCore_PageObject* placed =
            p->AddImageObject(Wide(picture).c_str(), media.left + 36, media.bottom + 36, 36, 24, 255);
        if (!placed) return "AddImageObject";
        if (edit == Edit::kNone) {
          if (!p->RemoveObject(placed)) return "RemoveObject";
        } else {
          w.touched.push_back(Grown(box(placed), 2));
          w.placed.push_back(box(placed));
        }
        break;
      }
      case Edit::kMove: {
        IQndCore_PageObject* image = nullptr;
        for (int i = 0; i < p->GetObjectCount() && !image; ++i)
          if (p->GetObject(i)->GetType() == QNDCORE_PAGEOBJ_IMAGE) image = p->GetObject(i);
        if (!image) return "no image to move";
        w.moved = true;
        w.movedFrom = box(image);
        w.dx = 18;
        w.dy = -12;
        image->Translate(w.dx, w.dy);
        w.touched.push_back(Grown(w.movedFrom, 2));
        w.touched.push_back(Grown(box(image), 2));
        break;
      }
      case Edit::kType: {
        analyser = DERIR_CreateLogicalStructAnalyser();
        analyser->Analyse(p);
        IQndCore_Paragraph* para = nullptr;
        for (int i = 0; i < analyser->GetParagraphCount() && !para; ++i) {
          IQndCore_Paragraph* q = analyser->GetParagraph(i);
          if (q->CountChars() >= 2 && !q->IsTextFixed()) para = q;
        }
        if (!para) return "no paragraph to type into";
        auto paraBox = [&] {
          float q[8];
          para->GetBBox(q);
          Rect r{q[0], q[1], q[0], q[1]};
          for (int k = 1; k < 4; ++k) r = Joined(r, Rect{q[2 * k], q[2 * k + 1], q[2 * k], q[2 * k + 1]});
          return r;
        };
        Rect before = paraBox();
        int at = para->CountChars();
        IQndCore_Font* font = para->GetFontAt(at);
        if (!font || !font->HasGlyph(L'x')) {
          LOGFONTW lf = {};
          lf.lfWeight = 400;
          const wchar_t face[] = L"DejaVu Sans";
          for (int i = 0; face[i]; ++i) lf.lfFaceName[i] = face[i];
          font = doc->LoadFont(&lf, 0, 1);
        }
        if (!font) return "no font to type with";
        IQndCore_ParaUndoItem* item = DERIR_CreateParaUndoItem(1);
        int typed = para->InsertText(at, font, para->GetFontSizeAt(at), para->GetTextColorAt(at), L"x",
                                     (para->IsBoldAt(at) ? 1 : 0) + (para->IsItalicAt(at) ? 2 : 0),
                                     (para->IsUnderlineAt(at) ? 1 : 0) + (para->IsStrikeoutAt(at) ? 2 : 0),
                                     para->IsSuperscriptAt(at) ? 1 : para->IsSubscriptAt(at) ? 2 : 0, item);
        item->Release();
        para->EndEdit();
        if (!typed) return "InsertText";
        w.touched.push_back(Grown(Joined(before, paraBox()), 2));
        break;
      }
    }
    return "";
  };
  return EditAndSave(src, page, edited, out, [&] {
    if (analyser) analyser->Release();
  });
}

// --- drawing -------------------------------------------------------------------------------------

// A page drawn by pdftoppm or mutool at a resolution, its crop box as the core shows it; empty when
// it could not be drawn.
inline Picture DrawBy(const std::string& reader, const std::string& path, int page, int dpi, const std::string& scratch) {
  std::string file = scratch + "." + reader + ".ppm";
  std::remove(file.c_str());
  std::string p = std::to_string(page), r = std::to_string(dpi);
  if (reader == "poppler")
    Shell("timeout 120 pdftoppm -q -cropbox -r " + r + " -f " + p + " -l " + p + " -singlefile " + Quote(path) + " " +
          Quote(scratch + ".poppler"));
  else
    Shell("timeout 120 mutool draw -q -r " + r + " -c rgb -F pnm -o " + Quote(file) + " " + Quote(path) + " " + p);
  Picture pic;
  if (!render_test::ReadPpm(file, &pic)) pic = Picture();
  std::remove(file.c_str());
  return pic;
}

// The page drawn by the core, as the editor shows it (with its annotations); empty when the core
// cannot open the file or the page.
inline Picture DrawByCore(const std::string& path, int page, int dpi) {
  render_test::Document doc(path);
  if (!doc.Ok() || page < 1 || page > doc.PageCount()) return Picture();
  core_test::Owned<qndcore::Page> p = doc.Page(page - 1);
  if (!p) return Picture();
  int w, h;
  render_test::PixelSize(p.get(), dpi, &w, &h);
  if (w < 1 || h < 1 || static_cast<double>(w) * h > 64e6) return Picture();
  return render_test::Render(p.get(), w, h);
}

// Pixels that differ by more than 8 % in a channel (ImageMagick's fuzz of 8 %), outside the shown
// rectangles (fractions of the page, grown by a pixel); -1 when the sizes differ.
inline int PixelsApart(const Picture& a, const Picture& b, const std::vector<Rect>& shown) {
  if (a.width != b.width || a.height != b.height) return -1;
  int count = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      bool masked = false;
      for (const Rect& r : shown)
        masked = masked || (x >= r.left * a.width - 1 && x <= r.right * a.width + 1 && y >= r.bottom * a.height - 1 &&
                            y <= r.top * a.height + 1);
      if (masked) continue;
      const uint8_t *p = a.At(x, y), *q = b.At(x, y);
      for (int k = 0; k < 3; ++k)
        if (std::abs(p[k] - q[k]) > 20) {
          ++count;
          break;
        }
    }
  return count;
}

// The part of a rectangle (fractions of the page as shown) that lies on the page.
inline Rect OnPagePart(const Rect& shown) {
  return {std::max(shown.left, 0.f), std::max(shown.bottom, 0.f), std::min(shown.right, 1.f), std::min(shown.top, 1.f)};
}

// Whether enough of the rectangle lies on the page as shown to see what is drawn there: 40 % of its
// width and of its height (pages smaller than the spot, or cropped, show less).
inline bool OnThePage(const Rect& shown) {
  Rect v = OnPagePart(shown);
  return v.right - v.left >= 0.4f * (shown.right - shown.left) && v.top - v.bottom >= 0.4f * (shown.top - shown.bottom) &&
         shown.left < shown.right && shown.bottom < shown.top;
}

// Whether a picture placed by WriteBack (a gradient from red at its top to blue at its bottom, as
// tools/writeback-survey.sh and make-fixtures.sh make it) shows inside its rectangle (fractions of
// the page as shown): most pixels a pixel in from its edges, on the page, lie between red and blue
// (whichever way the page turns it), and both ends show where it lies on the page whole.
inline bool PictureShown(const Picture& pic, const Rect& shown) {
  Rect v = OnPagePart(shown);
  bool whole = v.left == shown.left && v.bottom == shown.bottom && v.right == shown.right && v.top == shown.top;
  int x0 = static_cast<int>(std::ceil(v.left * pic.width)) + 1;
  int x1 = static_cast<int>(std::floor(v.right * pic.width)) - 2;
  int y0 = static_cast<int>(std::ceil(v.bottom * pic.height)) + 1;
  int y1 = static_cast<int>(std::floor(v.top * pic.height)) - 2;
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, pic.width - 1);
  y1 = std::min(y1, pic.height - 1);
  if (x1 < x0 || y1 < y0) return false;
  int all = 0, between = 0;
  bool red = false, blue = false;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const uint8_t* c = pic.At(x, y);
      ++all;
      if (c[1] < 80 && std::abs(c[0] + c[2] - 255) < 80) ++between;
      red = red || (c[0] > 170 && c[2] < 90 && c[1] < 80);
      blue = blue || (c[2] > 170 && c[0] < 90 && c[1] < 80);
    }
  return between * 10 >= all * 8 && (!whole || (red && blue));
}

// One reader's comparison of the page before and after.
struct Drawn {
  bool measured = false;  // the reader drew the page before
  bool drawnAfter = false;
  int apart = 0;          // pixels apart (the page's whole area when the sizes differ)
  bool pictureShown = false;  // every picture placed shows in its rectangle in the saved page
};

inline Drawn Compare(const Picture& before, const Picture& after, const std::vector<Rect>& shown) {
  Drawn d;
  d.measured = before.width > 0;
  d.drawnAfter = after.width > 0;
  if (!d.measured) return d;
  if (!d.drawnAfter) {
    d.apart = before.width * before.height;
    return d;
  }
  int n = PixelsApart(before, after, shown);
  d.apart = n < 0 ? std::max(before.width * before.height, after.width * after.height) : n;
  return d;
}

inline constexpr const char* kReaders[] = {"poppler", "mupdf", "core"};

// The page before and after, drawn by the three readers: poppler, MuPDF, the core.
inline std::vector<Drawn> CompareReaders(const std::string& before, int pageBefore, const std::string& after,
                                         int pageAfter, const Written& w, int dpi, const std::string& scratch) {
  std::vector<Drawn> out;
  for (const char* reader : kReaders) {
    std::string r = reader;
    Picture a = r == "core" ? DrawByCore(before, pageBefore, dpi) : DrawBy(r, before, pageBefore, dpi, scratch);
    Picture b = r == "core" ? DrawByCore(after, pageAfter, dpi) : DrawBy(r, after, pageAfter, dpi, scratch);
    out.push_back(Compare(a, b, w.shown));
    out.back().pictureShown = b.width > 0;
    for (const Rect& placed : w.placedShown) out.back().pictureShown = out.back().pictureShown && PictureShown(b, placed);
  }
  return out;
}

// qpdf --check: 0 clean, 1 warnings, 2 errors (its exit codes 0, 3 and 2), 3 no answer.
inline int QpdfCheck(const std::string& path, std::string* said = nullptr) {
  int status;
  std::string out = Shell("timeout 120 qpdf --check " + Quote(path), &status);
  if (said) *said = out;
  return status == 0 ? 0 : status == 3 ? 1 : status == 2 ? 2 : 3;
}

// The state comparison of the page before and after (pdf_state_trace.py compare): its status (0 the
// same at every painting operator, 1 some differ, else it failed) and what it printed. The edit's
// touched rectangles are left out; a moved image may have moved by the edit's translation.
inline int CompareStates(const std::string& before, int pageBefore, const std::string& after, int pageAfter,
                         const Written& w, std::string* said, int limit = 40) {
  std::string cmd = "timeout 600 /usr/bin/python3 " + Quote(tolmark::test::SourcePath("testing/pdf_state_trace.py")) +
                    " compare " + Quote(before) + " " + std::to_string(pageBefore) + " " + Quote(after) + " " +
                    std::to_string(pageAfter) + " --summary --limit " + std::to_string(limit);
  auto rect = [](const Rect& r) {
    char buf[128];
    std::snprintf(buf, sizeof buf, " %g %g %g %g", r.left, r.bottom, r.right, r.top);
    return std::string(buf);
  };
  if (w.moved) {
    // The image moved is compared as moved, not left out.
    char buf[64];
    std::snprintf(buf, sizeof buf, " --translate %g %g", w.dx, w.dy);
    cmd += " --moved-box" + rect(Grown(w.movedFrom, 1)) + buf;
  } else {
    for (const Rect& r : w.touched) cmd += " --ignore-box" + rect(r);
  }
  int status;
  std::string out = Shell(cmd, &status);
  if (said) *said = out;
  return status;
}

// The page's content as another reader takes it: its streams decoded and joined, by pikepdf
// (qpdf's library); "?" when it could not be read.
inline std::string PageContent(const std::string& path, int page) {
  int status;
  std::string out = tolmark::test::RunTool(
      "timeout 120 /usr/bin/python3 -c " +
          Quote("import pikepdf, sys\n"
                "pdf = pikepdf.open(sys.argv[1])\n"
                "p = pdf.pages[int(sys.argv[2]) - 1].obj.get('/Contents')\n"
                "s = [] if p is None else list(p) if isinstance(p, pikepdf.Array) else [p]\n"
                "sys.stdout.buffer.write(b''.join(x.read_bytes() for x in s if isinstance(x, pikepdf.Stream)))\n") +
          " " + Quote(path) + " " + std::to_string(page),
      &status);
  return status == 0 ? out : "?";
}

// Whether every byte of part stands in whole, in its order (other bytes may stand between).
inline bool HoldsInOrder(const std::string& whole, const std::string& part) {
  size_t at = 0;
  for (char c : part) {
    at = whole.find(c, at);
    if (at == std::string::npos) return false;
    ++at;
  }
  return true;
}

// The operators of content in order, each with whether it stands inside a text object (BT ... ET).
// Strings, names, numbers, arrays, dictionaries and inline image data are passed over.
inline std::vector<std::pair<std::string, bool>> Operators(const std::string& c) {
  auto white = [](char ch) { return ch == 0 || ch == '\t' || ch == '\n' || ch == '\f' || ch == '\r' || ch == ' '; };
  auto delimiter = [](char ch) { return std::string("()<>[]{}/%").find(ch) != std::string::npos; };
  std::vector<std::pair<std::string, bool>> ops;
  bool inText = false;
  size_t i = 0, n = c.size();
  while (i < n) {
    char ch = c[i];
    if (white(ch)) {
      ++i;
    } else if (ch == '%') {
      while (i < n && c[i] != '\r' && c[i] != '\n') ++i;
    } else if (ch == '(') {
      int depth = 0;
      for (++i; i < n; ++i) {
        if (c[i] == '\\') ++i;
        else if (c[i] == '(') ++depth;
        else if (c[i] == ')' && depth-- == 0) break;
      }
      ++i;
    } else if (ch == '<' && i + 1 < n && c[i + 1] != '<') {
      i = c.find('>', i);
      i = i == std::string::npos ? n : i + 1;
    } else if (ch == '/') {
      for (++i; i < n && !white(c[i]) && !delimiter(c[i]);) ++i;
    } else if (delimiter(ch)) {
      ++i;
    } else {
      size_t start = i;
      while (i < n && !white(c[i]) && !delimiter(c[i])) ++i;
      std::string word = c.substr(start, i - start);
      if (word.find_first_not_of("0123456789.+-") == std::string::npos || word == "true" || word == "false" ||
          word == "null")
        continue;
      if (word == "BT") inText = true;
      ops.push_back({word, inText});
      if (word == "ET") inText = false;
      if (word == "ID") {
        // The image's data runs to an "EI" standing as a word.
        size_t at = i + 1;
        while (at + 2 <= n && !(c.compare(at, 2, "EI") == 0 && white(c[at - 1]) && (at + 2 == n || white(c[at + 2])))) ++at;
        i = at + 2 <= n ? at : n;
      }
    }
  }
  return ops;
}

// How many of the operators a text object does not allow (q, Q, cm, Do, BI, sh) stand inside text objects.
inline int GraphicsOperatorsInText(const std::string& content) {
  int count = 0;
  for (const auto& op : Operators(content))
    if (op.second && (op.first == "q" || op.first == "Q" || op.first == "cm" || op.first == "Do" || op.first == "BI" ||
                      op.first == "sh"))
      ++count;
  return count;
}

// Whether an annotation shown on the page of the file (not hidden) overlaps the rectangle (page space).
inline bool AnnotationOver(const std::string& path, int page, const Rect& r) {
  char rect[160];
  std::snprintf(rect, sizeof rect, "%g %g %g %g", r.left, r.bottom, r.right, r.top);
  int status;
  std::string out = tolmark::test::RunTool(
      "timeout 120 /usr/bin/python3 -c " +
          Quote("import pikepdf, sys\n"
                "pdf = pikepdf.open(sys.argv[1])\n"
                "l, b, r, t = map(float, sys.argv[3].split())\n"
                "hit = 0\n"
                "for a in pdf.pages[int(sys.argv[2]) - 1].obj.get('/Annots') or []:\n"
                "    try:\n"
                "        if int(a.get('/F', 0)) & 34 or a.get('/Subtype') == '/Popup': continue\n"
                "        x = sorted(float(v) for v in list(a.Rect)[0:4:2]); y = sorted(float(v) for v in list(a.Rect)[1:4:2])\n"
                "        hit |= x[0] < r and x[1] > l and y[0] < t and y[1] > b\n"
                "    except Exception: pass\n"
                "print(int(hit))\n") +
          " " + Quote(path) + " " + std::to_string(page) + " " + Quote(rect),
      &status);
  return status == 0 && out.compare(0, 1, "1") == 0;
}

// The objects of each type the core reads on a page of a file (index: the type), with their boxes.
struct ReadObjects {
  int count[6] = {0, 0, 0, 0, 0, 0};
  std::vector<Rect> boxes[6];
};

inline ReadObjects ObjectsReadByCore(const std::string& path, int page) {
  ReadObjects read;
  IQndCore_Document* doc = DERIR_NewDocument();
  if (doc->Load(Wide(path).c_str(), 0) == QNDCORE_LOAD_OK && page >= 1 && page <= doc->GetPageCount()) {
    if (IQndCore_Page* p = doc->GetPage(page - 1)) {
      if (p->Parse()) {
        for (int i = 0; i < p->GetObjectCount(); ++i) {
          IQndCore_PageObject* o = p->GetObject(i);
          int type = o->GetType();
          if (type < 0 || type > 5) continue;
          read.count[type]++;
          read.boxes[type].push_back(BoxOf(o));
        }
      }
      p->Release();
    }
  }
  doc->Close(0);
  DERIR_ReleaseDocument(doc);
  return read;
}

}  // namespace writeback_test
