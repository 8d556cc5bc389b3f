// The typing check (typing_check.h), and tests of the check itself: a word's look is its own ink, a
// line hidden under what the page draws later is a collision, lines are read as they are drawn.
#include <gtest/gtest-spi.h>

#include "typing_check.h"

namespace edit_test {

namespace {

// Where the page's glyphs begin (pixels at 72 dpi, y downwards, as the page is shown), as mutool
// trace lists them: those the page does not paint (render mode 3, a scan's text layer) apart; and
// where its space glyphs begin, painted or not, each with its kern: how far it stands along the line
// from where the glyph before it in its run ends.
struct Space {
  double x, y, kern;
};
struct Glyphs {
  std::vector<std::pair<double, double>> hidden, shown;
  std::vector<Space> spaces;
  // The filled paths, each as the boxes of its subpaths.
  std::vector<std::vector<Box>> fills;
};

Glyphs TraceGlyphs(const std::string& path, int page) {
  std::string xml = Shell("mutool trace '" + path + "' " + std::to_string(page) + " 2>/dev/null");
  Glyphs out;
  std::regex tag(
      R"re(<(fill_text|stroke_text|clip_text|clip_stroke_text|ignore_text|fill_path) [^>]*transform="([^"]+)")re");
  std::regex glyph(R"re(<g unicode="([^"]*)"[^>]* x="([-0-9.e]+)" y="([-0-9.e]+)"(?: adv="([-0-9.e]+)")?)re");
  std::regex span(R"re(<span [^>]*trm="([-0-9.e]+) ([-0-9.e]+))re");
  std::regex point(R"re(\bx[123]?="([-0-9.e]+)" y[123]?="([-0-9.e]+)")re");
  std::istringstream lines(xml);
  bool hidden = false, filling = false;
  double m[6] = {1, 0, 0, 1, 0, 0}, trm[2] = {1, 0};
  // The glyph before in the run: where it ends (its origin and advance, in the run's space), or none.
  bool before = false;
  double endX = 0, endY = 0;
  for (std::string line; std::getline(lines, line);) {
    std::smatch t;
    if (std::regex_search(line, t, tag)) {
      hidden = t[1] == "ignore_text";
      filling = t[1] == "fill_path";
      if (filling) out.fills.emplace_back();
      std::istringstream numbers(t[2]);
      for (double& v : m) numbers >> v;
      before = false;
      continue;
    }
    if (filling) {
      if (line.find("</fill_path>") != std::string::npos) filling = false;
      if (line.find("<moveto ") != std::string::npos) out.fills.back().push_back({1e9, 1e9, -1e9, -1e9});
      if (out.fills.back().empty()) continue;
      for (std::sregex_iterator it(line.begin(), line.end(), point), end; it != end; ++it) {
        double x = std::stod((*it)[1]), y = std::stod((*it)[2]);
        double px = m[0] * x + m[2] * y + m[4], py = m[1] * x + m[3] * y + m[5];
        out.fills.back().back() = Union(out.fills.back().back(), {px, py, px, py}, 0);
      }
      continue;
    }
    if (std::regex_search(line, t, span)) {
      trm[0] = std::stod(t[1]);
      trm[1] = std::stod(t[2]);
      before = false;
      continue;
    }
    std::smatch g;
    if (!std::regex_search(line, g, glyph)) continue;
    double x = std::stod(g[2]), y = std::stod(g[3]), adv = g[4].matched ? std::stod(g[4]) : 0;
    std::pair<double, double> at{m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
    (hidden ? out.hidden : out.shown).push_back(at);
    if (g[1] == " " && before) {
      // The kern along the run's direction, on the page.
      double along[2] = {m[0] * trm[0] + m[2] * trm[1], m[1] * trm[0] + m[3] * trm[1]};
      double apart[2] = {m[0] * (x - endX) + m[2] * (y - endY), m[1] * (x - endX) + m[3] * (y - endY)};
      double length = std::hypot(along[0], along[1]);
      out.spaces.push_back({at.first, at.second, length > 0 ? (apart[0] * along[0] + apart[1] * along[1]) / length : 0});
    }
    before = g[1] != " ";
    endX = x + adv * trm[0];
    endY = y + adv * trm[1];
  }
  return out;
}

// A content stream whose text paints nothing: render mode 3 from every BT on, and each mode the
// stream sets kept only as whether the text clips (7) or not (3); q and Q keep it as the page does.
// Strings, comments and inline images pass as they are.
std::string WithoutText(const std::string& s) {
  auto white = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; };
  auto delimiter = [&](char c) { return white(c) || std::strchr("()<>[]{}/%", c) != nullptr; };
  std::string out;
  std::vector<int> modes{0};
  double number = 0;
  size_t i = 0, n = s.size();
  while (i < n) {
    char c = s[i];
    size_t start = i;
    if (white(c) || c == '[' || c == ']' || c == '{' || c == '}') {
      ++i;
    } else if (c == '%') {
      while (i < n && s[i] != '\n' && s[i] != '\r') ++i;
    } else if (c == '(') {
      for (int depth = 0; i < n; ++i) {
        if (s[i] == '\\') ++i;
        else if (s[i] == '(') ++depth;
        else if (s[i] == ')' && --depth == 0) break;
      }
      i = std::min(n, i + 1);
    } else if (c == '<' || c == '>') {
      if (i + 1 < n && s[i + 1] == c) i += 2;
      else if (c == '<') i = s.find('>', i) == std::string::npos ? n : s.find('>', i) + 1;
      else ++i;
    } else {
      ++i;
      while (i < n && !delimiter(s[i])) ++i;
    }
    std::string token = s.substr(start, i - start);
    out += token;
    if (start == i || !(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' || c == '\'' ||
                        c == '"'))
      continue;
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') {
      number = std::atof(token.c_str());
    } else if (token == "q") {
      modes.push_back(modes.back());
    } else if (token == "Q") {
      if (modes.size() > 1) modes.pop_back();
    } else if (token == "Tr") {
      modes.back() = static_cast<int>(number);
      out += modes.back() >= 4 ? " 7 Tr" : " 3 Tr";
    } else if (token == "BT") {
      out += modes.back() >= 4 ? " 7 Tr" : " 3 Tr";
    } else if (token == "ID") {
      // An inline image's data runs to EI between white space.
      size_t end = i + 1;
      while (end + 2 < n && !(white(s[end]) && s[end + 1] == 'E' && s[end + 2] == 'I' && (end + 3 == n || white(s[end + 3]))))
        ++end;
      end = std::min(n, end + 3);
      out.append(s, i, end - i);
      i = end;
    }
  }
  return out;
}

// A copy of the file whose pages and forms draw no text, all else as they draw it: what the page's
// words stand on (fills, pictures, rules).
std::string TextHidden(const std::string& path, const std::string& name) {
  std::string qdf = Temp("bare-" + name + ".qdf"), bare = Temp("bare-" + name + ".pdf");
  Shell("qpdf --qdf --object-streams=disable --decode-level=generalized '" + path + "' '" + qdf + "'");
  std::ifstream in(qdf, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), out;
  size_t pos = 0;
  for (size_t at; (at = s.find(">>\nstream\n", pos)) != std::string::npos;) {
    size_t data = at + 10, end = s.find("endstream", data), obj = s.rfind(" obj\n", at);
    if (end == std::string::npos || obj == std::string::npos) break;
    // qpdf names each page's content streams in a comment before the object.
    size_t before = s.rfind("endobj", obj);
    before = before == std::string::npos ? 0 : before;
    bool content = s.substr(obj, at - obj).find("/Subtype /Form") != std::string::npos ||
                   s.substr(before, obj - before).find("%% Contents for page") != std::string::npos;
    out.append(s, pos, data - pos);
    out += content ? WithoutText(s.substr(data, end - data)) : s.substr(data, end - data);
    pos = end;
  }
  out.append(s, pos, std::string::npos);
  std::ofstream(qdf + ".edited", std::ios::binary) << out;
  Shell("fix-qdf '" + qdf + ".edited' > '" + bare + "'");
  return bare;
}

// DiffOutside of the edited page's drawings against the source's first, the least of them, passing
// over the pixels in which pdftoppm's own drawings of the source disagree (and one pixel around
// them): it draws some files differently from run to run (a font the file does not hold, which it
// must find for itself), and no edit made those pixels. What the edit changed elsewhere still counts,
// and so does whatever it moved out of them.
int DiffOutsideNoise(const std::vector<Picture>& ins, const std::vector<Picture>& outs, const Box& box, double pushed) {
  const Picture& in = ins.front();
  std::vector<bool> noise(static_cast<size_t>(in.w) * in.h, false);
  for (size_t k = 1; k < ins.size(); ++k) {
    if (ins[k].w != in.w || ins[k].h != in.h) continue;
    for (int y = 0; y < in.h; ++y)
      for (int x = 0; x < in.w; ++x) {
        size_t i = (static_cast<size_t>(y) * in.w + x) * 3;
        if (std::abs(in.rgb[i] - ins[k].rgb[i]) <= 24 && std::abs(in.rgb[i + 1] - ins[k].rgb[i + 1]) <= 24 &&
            std::abs(in.rgb[i + 2] - ins[k].rgb[i + 2]) <= 24)
          continue;
        for (int ny = std::max(0, y - 1); ny <= std::min(in.h - 1, y + 1); ++ny)
          for (int nx = std::max(0, x - 1); nx <= std::min(in.w - 1, x + 1); ++nx) noise[static_cast<size_t>(ny) * in.w + nx] = true;
      }
  }
  int least = -1;
  for (const Picture& out : outs) {
    int diff = DiffOutside(in, out, box, pushed, &noise);
    if (least < 0 || (diff >= 0 && diff < least)) least = diff;
  }
  return least;
}

// Whether a word's glyphs are all ones the page does not paint.
bool Unpainted(const Glyphs& glyphs, const Box& box) {
  auto inside = [&](const std::pair<double, double>& at) {
    return at.first >= box.xMin - 0.5 && at.first <= box.xMax + 0.5 && at.second >= box.yMin - 0.5 &&
           at.second <= box.yMax + 0.5;
  };
  return std::any_of(glyphs.hidden.begin(), glyphs.hidden.end(), inside) &&
         std::none_of(glyphs.shown.begin(), glyphs.shown.end(), inside);
}

// The marks filled under words of the paragraph's lines (highlights): filled paths each of whose
// subpaths lies about words of one line, from no higher than a third of their height over them to
// no lower than a third under them and at least half as tall, ending within a third of their height
// of the first and last words whose middles it takes in; the boxes of their subpaths. What lies
// under every word of the paragraph is its background, not a mark.
std::vector<Box> MarksOfWords(const Glyphs& glyphs, const std::vector<std::vector<Word>>& lines) {
  size_t words = 0;
  for (const std::vector<Word>& l : lines) words += l.size();
  std::vector<Box> out;
  for (const std::vector<Box>& fill : glyphs.fills) {
    size_t covered = 0, fitting = 0;
    for (const Box& part : fill) {
      for (const std::vector<Word>& l : lines) {
        double top = 1e9, bottom = -1e9, height = 0;
        for (const Word& w : l) {
          top = std::min(top, w.box.yMin);
          bottom = std::max(bottom, w.box.yMax);
          height = std::max(height, w.box.yMax - w.box.yMin);
        }
        if (part.yMin < top - height / 3 || part.yMax > bottom + height / 3 || part.yMax - part.yMin < height / 2)
          continue;
        const Word *first = nullptr, *last = nullptr;
        size_t count = 0;
        for (const Word& w : l) {
          double middle = (w.box.xMin + w.box.xMax) / 2;
          if (middle < part.xMin || middle > part.xMax) continue;
          if (!first) first = &w;
          last = &w;
          ++count;
        }
        if (!first || part.xMin < first->box.xMin - height / 3 || part.xMax > last->box.xMax + height / 3) continue;
        covered += count;
        ++fitting;
        break;
      }
    }
    if (fitting == 0 || fitting < fill.size() || covered >= words) continue;
    out.insert(out.end(), fill.begin(), fill.end());
  }
  return out;
}

// Where a line's words as tall as the given height end (pdftotext ends a word at its font's
// descent: words of one font and size end alike on one line), or a negative value.
double LineBottom(const std::vector<Word>& line, double height) {
  for (const Word& w : line)
    if (std::fabs(w.box.yMax - w.box.yMin - height) < 0.005) return w.box.yMax;
  return -1;
}

// A picture smoothed over 3 by 3 pixels: a word drawn a fraction of a pixel apart smooths to
// nearly the same pixels, a word drawn mirrored, in another colour or not at all does not.
Picture Smoothed(const Picture& p) {
  Picture s = p;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x)
      for (int ch = 0; ch < 3; ++ch) {
        int sum = 0, n = 0;
        for (int ey = -1; ey <= 1; ++ey)
          for (int ex = -1; ex <= 1; ++ex) {
            int qx = x + ex, qy = y + ey;
            if (qx < 0 || qy < 0 || qx >= p.w || qy >= p.h) continue;
            sum += p.rgb[(static_cast<size_t>(qy) * p.w + qx) * 3 + ch];
            ++n;
          }
        s.rgb[(static_cast<size_t>(y) * p.w + x) * 3 + ch] = static_cast<unsigned char>(sum / n);
      }
  return s;
}

// The baseline of a word (the lowest origin of the glyphs in its box, points down the page), or -1
// where no glyph stands in it.
double Baseline(const Box& word, const Glyphs& glyphs) {
  double baseline = -1;
  for (const std::pair<double, double>& g : glyphs.shown)
    if (g.first >= word.xMin - 0.5 && g.first <= word.xMax && g.second >= word.yMin && g.second <= word.yMax + 0.5)
      baseline = std::max(baseline, g.second);
  return baseline;
}

// The word's box with its top brought down to the top of the word's own ink: the rows above the
// baseline (the lowest glyph origin in the box) up to the first row that the picture, drawn at scale
// pixels per point, shows as one colour across the word. pdftotext's box takes the font's whole
// height, which for Type 3 and CJK fonts reaches into the line above, so that a rule or the words
// of the line above would be taken for the word's look. The box as it is where no glyph stands in it.
Box InkTop(const Picture& p, const Box& word, const Glyphs& glyphs, double scale) {
  double baseline = Baseline(word, glyphs);
  if (baseline < 0) return word;
  int x0 = std::max(0, static_cast<int>(std::ceil(word.xMin * scale)));
  int x1 = std::min(p.w - 1, static_cast<int>(std::floor(word.xMax * scale)));
  auto blank = [&](int y) {
    if (y < 0 || y >= p.h) return true;
    int lo = 255, hi = 0;
    for (int x = x0; x <= x1; ++x)
      for (int ch = 0; ch < 3; ++ch) {
        int v = p.rgb[(static_cast<size_t>(y) * p.w + x) * 3 + ch];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    return hi - lo <= 40;
  };
  int y = static_cast<int>(std::floor(baseline * scale)) - 1;
  int top = static_cast<int>(std::floor(word.yMin * scale));
  while (y > top && !blank(y - 1)) --y;
  Box inked = word;
  // Where the ink runs up to the box's top, the box stays.
  if (y > top) inked.yMin = std::max(word.yMin, (y - 1) / scale + 1);
  return inked;
}

// The bytes of the hyphen or dash a word ends with (UTF-8), or 0.
size_t TrailingDash(const std::string& word) {
  for (const char* dash : {"-", "\u00AD", "\u2010", "\u2011", "\u2012", "\u2013", "\u2014"}) {
    size_t n = std::strlen(dash);
    if (word.size() >= n && word.compare(word.size() - n, n, dash) == 0) return n;
  }
  return 0;
}

// The right edge that the paragraph's lines are justified to (edge, or -1 when they are not), and
// how far short of it a line may end and still reach it (apart). Most lines but the last reach it and
// some end short of it: within half a point where some line that reaches it has its narrowest gap
// between words other than the last line's (a ragged paragraph's lines end so close by chance, every
// gap alike), and to a twentieth of a point where it differs by more than a sixth of a point, or a
// hundredth of the words' height (TeX's lines near their natural width are stretched by a few tenths
// of a point; fixed-pitch lines of one length end together, and so do lines of the same words, their
// gaps rounded a sixth of a point apart), or within a producer's rounding (up to 0.065 of the words' height) where a line that
// reaches it has its spaces widened (its narrowest gap wider than the last line's). Of two lines,
// the first, its spaces widened, reaches the right edge of the column that two words outside the
// paragraph (others) end at, and the last ends short. Lines that end short where the next line's
// first word would not have fitted, their gaps the last line's, are ragged: where as many of them
// as lines reaching the edge, those reach it by chance. Words a font change parts, closer than a
// tenth of their height, have no gap between them.
struct Justified {
  double edge = -1, apart = 0.5;
};

Justified JustifiedEdge(const std::vector<std::vector<Word>>& lines, const std::vector<Word>& others) {
  Justified out;
  if (lines.size() < 2) return out;
  double right = -1, shortest = 1e300;
  for (const std::vector<Word>& l : lines) {
    right = std::max(right, l.back().box.xMax);
    shortest = std::min(shortest, l.back().box.xMax);
  }
  double height = lines[0][0].box.yMax - lines[0][0].box.yMin;
  auto narrowest = [&](const std::vector<Word>& l) {
    double gap = -1;
    for (size_t k = 1; k < l.size(); ++k) {
      double g = l[k].box.xMin - l[k - 1].box.xMax;
      if (g < 0.1 * height) continue;
      gap = gap < 0 ? g : std::min(gap, g);
    }
    return gap;
  };
  double natural = narrowest(lines.back());
  auto widened = [&](size_t k) { return natural > 0 && narrowest(lines[k]) > natural + 0.04 * height; };
  double reach = std::max(0.5, 0.065 * height);
  size_t full = 0, reaching = 0;
  bool reachingWidened = false, gapsSeen = false;
  double fullEnd = right, off = 0;  // the furthest a full line's narrowest gap lies from the last line's
  for (size_t k = 0; k + 1 < lines.size(); ++k) {
    if (lines[k].back().box.xMax >= right - 0.5) {
      ++full;
      fullEnd = std::min(fullEnd, lines[k].back().box.xMax);
      double gap = narrowest(lines[k]);
      if (gap >= 0) {
        gapsSeen = true;
        off = std::max(off, natural > 0 ? std::fabs(gap - natural) : 1e300);
      }
    }
    if (lines[k].back().box.xMax < right - reach) continue;
    ++reaching;
    reachingWidened = reachingWidened || widened(k);
  }
  if (right - shortest <= 1) return out;
  bool spacedAsLast = gapsSeen && off <= (right - fullEnd <= 0.05 ? std::max(0.15, 0.01 * height) : 0.04 * height);
  // Ragged lines: short of the edge, though the next line's first word would not have fitted after
  // them, their gaps the last line's. As many of them as full lines tell that those end together by
  // chance.
  size_t ragged = 0;
  for (size_t k = 0; k + 1 < lines.size(); ++k) {
    const std::vector<Word>& l = lines[k];
    const Box& next = lines[k + 1].front().box;
    double gap = narrowest(l);
    if (l.back().box.xMax >= right - 0.5 || l.back().box.xMax + natural + (next.xMax - next.xMin) < right) continue;
    if (gap >= 0 && natural > 0 && std::fabs(gap - natural) <= std::max(0.15, 0.01 * height)) ++ragged;
  }
  if (full >= 2 && 2 * full >= lines.size() - 1 && gapsSeen && !spacedAsLast && ragged < full) {
    out.edge = right;
  } else if (reachingWidened && reaching >= 2 && 2 * reaching >= lines.size() - 1) {
    out.edge = right;
    out.apart = reach;
  } else if (lines.size() == 2 && lines[1].back().box.xMax < right - reach && widened(0)) {
    size_t column = 0;
    for (const Word& w : others) column += std::fabs(w.box.xMax - right) <= reach ? 1 : 0;
    if (column >= 2) {
      out.edge = right;
      out.apart = reach;
    }
  }
  return out;
}

// Whether a line of justified words ends a block: it is the last, or ends short of the edge.
bool EndsBlock(const std::vector<std::vector<Word>>& lines, size_t k, const Justified& justified) {
  return k + 1 >= lines.size() || lines[k].back().box.xMax < justified.edge - justified.apart;
}

// The kern the page set between a word and the space glyph after it (Word kerns each word toward
// its space, by the pair's kern of the font); 0 where no space glyph follows it closely on its
// baseline in the same run, or where the space stands further off (LibreOffice widens a justified
// line there: a line laid anew spreads the room over its spaces again).
double EndKern(const Glyphs& glyphs, const Box& word) {
  double baseline = Baseline(word, glyphs), height = word.yMax - word.yMin, kern = 0, nearest = 0.1 * height;
  if (baseline < 0) return 0;
  for (const Space& g : glyphs.spaces)
    if (std::fabs(g.y - baseline) <= 0.5 && std::fabs(g.x - word.xMax) < nearest) {
      nearest = std::fabs(g.x - word.xMax);
      kern = g.kern;
    }
  return std::min(kern, 0.0);
}

// A line of justified text laid anew: its spaces between words are all alike, but for the kerns the
// page set at the ends of its words (kerns: one for each word, 0 for the typed one), which the words
// keep (what stands closer than a tenth of the words' height is no space: the parts of a logo), and
// but where it ends a block it reaches the edge.
void ExpectJustifiedLine(const std::vector<Box>& words, const std::vector<double>& kerns, double edge, bool endsBlock,
                         size_t line) {
  SCOPED_TRACE("justified line " + std::to_string(line));
  double space = -1;
  for (size_t k = 1; k < words.size(); ++k) {
    double gap = words[k].xMin - words[k - 1].xMax - kerns[k - 1];
    if (gap < 0.1 * (words[k].yMax - words[k].yMin)) continue;
    if (space < 0) space = gap;
    EXPECT_NEAR(gap, space, 0.25) << "spaces unlike, before word " << k;
  }
  if (!endsBlock && words.size() > 1) {
    EXPECT_NEAR(words.back().xMax, edge, kPlace) << "short of the edge";
  }
}

// The words outside a paragraph, down the page and each line from the left: those that do not
// touch its box as it was, nor have their middles in its box as it is (a grown line may come close
// to a word beside it without taking it in).
std::vector<Word> WordsOutside(const std::vector<Word>& words, const Box& box, const Box& grown) {
  std::vector<Word> rest;
  for (const Word& w : words) {
    double x = (w.box.xMin + w.box.xMax) / 2, y = (w.box.yMin + w.box.yMax) / 2;
    if ((w.box.xMax < box.xMin || w.box.xMin > box.xMax || w.box.yMax < box.yMin || w.box.yMin > box.yMax) &&
        !(x >= grown.xMin && x <= grown.xMax && y >= grown.yMin && y <= grown.yMax))
      rest.push_back(w);
  }
  std::stable_sort(rest.begin(), rest.end(), [](const Word& a, const Word& b) {
    return std::make_pair(std::lround(a.box.yMax * 4), a.box.xMin) < std::make_pair(std::lround(b.box.yMax * 4), b.box.xMin);
  });
  return rest;
}

// A link, text markup or annotation drawn over words of a page, as the page is shown (pdftotext's
// frame): what tells it from the page's others of its kind (its subtype, colour, contents and
// target, so that the copies of a link parted over lines are one with it), its rectangle, and where
// it lies: each quadrilateral's box, or its rectangle where it has none. One drawn over words lies
// where readers draw it: a shape or a note over its box (less its /RD), a polygon over the box of
// its corners, a line, polyline or ink along its strokes (areas then holds their box), a caret
// about its mark (its box as strokes: near).
struct Annot {
  std::string subtype, key;
  Box rect;
  std::vector<Box> areas;
  bool drawn = false, near = false;
  // Of a kind that goes with no words (a form field, a sound, a watermark): it stays where it is,
  // or goes down with what lies below a paragraph that grew.
  bool loose = false;
  std::vector<std::vector<std::pair<double, double>>> strokes;
  double halfWidth = 0;
};

// What a user draws over words, as the core moves it with them.
const std::set<std::string>& DrawnKinds() {
  static const std::set<std::string> kinds = {"/Square", "/Circle", "/Polygon", "/Line", "/PolyLine", "/Ink",
                                              "/Caret", "/FreeText", "/Text", "/Stamp", "/FileAttachment", "/Sound"};
  return kinds;
}

// Those of the page, in its order; read false where pdf_annots.py could not read the file.
std::vector<Annot> WordAnnots(const std::string& path, int page, bool* read) {
  std::string n = std::to_string(page);
  // pdftotext places the page from its media box, turned by its /Rotate.
  std::string info = Shell("pdfinfo -box -f " + n + " -l " + n + " '" + path + "'");
  std::smatch m;
  int rotate = std::regex_search(info, m, std::regex("Page +" + n + " rot: +([0-9]+)")) ? std::stoi(m[1]) % 360 : 0;
  double media[4] = {0, 0, 612, 792};
  if (std::regex_search(info, m, std::regex("Page +" + n + " MediaBox: +([-0-9.]+) +([-0-9.]+) +([-0-9.]+) +([-0-9.]+)")))
    for (int k = 0; k < 4; ++k) media[k] = std::stod(m[k + 1]);
  auto shown = [&](double x, double y) {
    switch (rotate) {
      case 90: return std::make_pair(y - media[1], x - media[0]);
      case 180: return std::make_pair(media[2] - x, y - media[1]);
      case 270: return std::make_pair(media[3] - y, media[2] - x);
      default: return std::make_pair(x - media[0], media[3] - y);
    }
  };
  auto boxOf = [&](const std::vector<double>& v, size_t from, size_t corners) {
    Box b{1e300, 1e300, -1e300, -1e300};
    for (size_t k = 0; k < corners; ++k) {
      auto p = shown(v[from + 2 * k], v[from + 2 * k + 1]);
      b = Union(b, Box{p.first, p.second, p.first, p.second}, 0);
    }
    return b;
  };
  auto numbers = [](const std::string& text) {
    std::vector<double> v;
    std::istringstream in(text);
    for (double d; in >> d;) v.push_back(d);
    return v;
  };
  // pdf_annots.py's lines of the page: "<page>.<index>./<Key> <value>", taken apart by hand (a
  // regular expression would recurse over each character of a long value: an ink's points).
  std::map<int, std::map<std::string, std::string>> byIndex;
  std::istringstream lines(Shell("/usr/bin/python3 '" + tolmark::test::SourcePath("testing/pdf_annots.py") + "' '" + path + "'"));
  const std::string ofPage = std::to_string(page - 1) + ".";
  *read = false;
  for (std::string line; std::getline(lines, line);) {
    *read = *read || line.rfind(ofPage + "count ", 0) == 0;
    if (line.rfind(ofPage, 0) != 0) continue;
    size_t dot = line.find('.', ofPage.size()), space = line.find(' ', ofPage.size());
    if (dot == std::string::npos || space == std::string::npos || dot == ofPage.size() || dot > space ||
        line.find_first_not_of("0123456789", ofPage.size()) != dot || dot + 1 >= line.size() || line[dot + 1] != '/')
      continue;
    byIndex[std::stoi(line.substr(ofPage.size(), dot - ofPage.size()))][line.substr(dot + 1, space - dot - 1)] =
        line.substr(space + 1);
  }
  std::vector<Annot> out;
  const std::set<std::string> kinds = {"/Link", "/Highlight", "/Underline", "/StrikeOut", "/Squiggly"};
  for (auto& a : byIndex) {
    std::map<std::string, std::string>& keys = a.second;
    std::vector<double> rect = numbers(keys["/Rect"]), quads = numbers(keys["/QuadPoints"]);
    const std::string& subtype = keys["/Subtype"];
    bool drawn = DrawnKinds().count(subtype) > 0;
    // A pop-up goes with the annotation it belongs to, whatever that does.
    if (subtype.size() < 2 || subtype == "/Popup" || rect.size() != 4) continue;
    Annot annot;
    annot.subtype = subtype.substr(1);
    annot.loose = !kinds.count(subtype) && !drawn;
    // Object numbers aside: a copy may point to its own copy of what the original points to.
    for (const char* k : {"/C", "/A", "/Dest", "/Contents", "/T"})
      if (!keys[k].empty()) annot.key += std::string(annot.key.empty() ? "" : " ") + k + " " + keys[k];
    annot.key = annot.subtype + " " + std::regex_replace(annot.key, std::regex("ref [0-9]+"), "ref");
    annot.rect = boxOf(rect, 0, 2);
    if (annot.loose) {
      annot.areas.push_back(annot.rect);
      out.push_back(annot);
      continue;
    }
    if (drawn) {
      annot.drawn = true;
      std::smatch w;
      double width = 1;
      if (std::regex_search(keys["/BS"], w, std::regex(R"re(/W ([-0-9.]+))re")))
        width = std::stod(w[1]);
      else if (numbers(keys["/Border"]).size() >= 3)
        width = numbers(keys["/Border"])[2];
      annot.halfWidth = width / 2;
      auto stroke = [&](const std::vector<double>& v) {
        std::vector<std::pair<double, double>> points;
        for (size_t k = 0; k + 1 < v.size(); k += 2) points.push_back(shown(v[k], v[k + 1]));
        if (!points.empty()) annot.strokes.push_back(points);
      };
      if (subtype == "/Ink") {
        // Each stroke in brackets.
        const std::string& list = keys["/InkList"];
        for (size_t open = list.find('['); open != std::string::npos; open = list.find('[', open + 1)) {
          size_t close = list.find(']', open);
          if (close == std::string::npos) break;
          stroke(numbers(list.substr(open + 1, close - open - 1)));
          open = close;
        }
      } else if (subtype == "/Line" || subtype == "/PolyLine" || subtype == "/Polygon") {
        std::vector<double> v = numbers(keys[subtype == "/Line" ? "/L" : "/Vertices"]);
        if (subtype == "/Line" && v.size() > 4) v.resize(4);
        stroke(v);
      }
      Box box = annot.rect;
      if (!annot.strokes.empty()) {
        box = Box{1e300, 1e300, -1e300, -1e300};
        for (const auto& s : annot.strokes)
          for (const auto& p : s) box = Union(box, Box{p.first, p.second, p.first, p.second}, annot.halfWidth);
        if (subtype == "/Polygon") annot.strokes.clear();  // over what its corners hold
      } else {
        std::vector<double> rd = numbers(keys["/RD"]);
        bool framed = subtype == "/Square" || subtype == "/Circle" || subtype == "/Caret" || subtype == "/FreeText";
        if (framed && rd.size() == 4 && *std::min_element(rd.begin(), rd.end()) >= 0) {
          // The box less /RD, turned as the page is shown.
          std::vector<double> r = {std::min(rect[0], rect[2]) + rd[0], std::min(rect[1], rect[3]) + rd[3],
                                   std::max(rect[0], rect[2]) - rd[2], std::max(rect[1], rect[3]) - rd[1]};
          if (r[0] <= r[2] && r[1] <= r[3]) box = boxOf(r, 0, 2);
        }
        if (subtype == "/Caret") {
          annot.near = true;
          annot.halfWidth = 0;
        }
      }
      annot.areas.push_back(box);
      out.push_back(annot);
      continue;
    }
    for (size_t k = 0; k + 8 <= quads.size(); k += 8) annot.areas.push_back(boxOf(quads, k, 4));
    if (annot.areas.empty()) annot.areas.push_back(annot.rect);
    out.push_back(annot);
  }
  return out;
}

// The parts of a page's words that the check knows again on the other page: each character, its
// share of its word's box along it, its word's text, and which it is (the same number on both
// pages, -1 where it is not known again).
struct Parts {
  std::vector<Box> boxes;
  std::vector<int> ids;
  std::vector<size_t> wordOf;
  std::vector<std::string> words;
  void Add(const Word& w, const std::vector<int>& ids) {
    size_t n = ids.size();
    for (size_t k = 0; k < n; ++k) {
      Box b = w.box;
      b.xMin = w.box.xMin + (w.box.xMax - w.box.xMin) * static_cast<double>(k) / static_cast<double>(n);
      b.xMax = w.box.xMin + (w.box.xMax - w.box.xMin) * static_cast<double>(k + 1) / static_cast<double>(n);
      boxes.push_back(b);
      this->ids.push_back(ids[k]);
      wordOf.push_back(words.size());
    }
    words.push_back(w.text);
  }
};

// What of a page, as it is shown, lies past its edges by more than half a point: glyphs (their
// origins, as mutool traces them, and words, as pdftotext boxes them) past its crop box, and
// annotations (their rectangles, as WordAnnots reads them) past its media box. A line laid out
// longer than its room runs off the page so, and the links over its words with it.
struct PastEdges {
  int glyphs = 0, annots = 0;
  std::string first;  // the first of them, said
};

PastEdges PastTheEdges(const std::string& path, int page, const std::vector<Word>& words) {
  std::string n = std::to_string(page);
  std::string info = Shell("pdfinfo -box -f " + n + " -l " + n + " '" + path + "'");
  auto size = [&](const std::string& key, double* w, double* h) {
    std::smatch m;
    *w = 612;
    *h = 792;
    if (std::regex_search(info, m, std::regex("Page +" + n + " " + key + ": +([-0-9.]+) +([-0-9.]+) +([-0-9.]+) +([-0-9.]+)"))) {
      *w = std::stod(m[3]) - std::stod(m[1]);
      *h = std::stod(m[4]) - std::stod(m[2]);
    }
    std::smatch r;
    if (std::regex_search(info, r, std::regex("Page +" + n + " rot: +([0-9]+)")) && std::stoi(r[1]) % 180 == 90)
      std::swap(*w, *h);
  };
  double cropW, cropH, mediaW, mediaH;
  size("CropBox", &cropW, &cropH);
  size("MediaBox", &mediaW, &mediaH);
  constexpr double kOver = 0.5;
  auto past = [&](const Box& b, double w, double h) {
    return b.xMin < -kOver || b.yMin < -kOver || b.xMax > w + kOver || b.yMax > h + kOver;
  };
  auto said = [](const Box& b) {
    std::ostringstream s;
    s << "[" << b.xMin << " " << b.yMin << " " << b.xMax << " " << b.yMax << "]";
    return s.str();
  };
  PastEdges out;
  Glyphs glyphs = TraceGlyphs(path, page);
  for (const auto* list : {&glyphs.shown, &glyphs.hidden})
    for (const auto& at : *list) {
      Box b{at.first, at.second, at.first, at.second};
      if (!past(b, cropW, cropH)) continue;
      if (out.first.empty()) out.first = "a glyph at " + said(b);
      ++out.glyphs;
    }
  for (const Word& w : words) {
    if (!past(w.box, cropW, cropH)) continue;
    if (out.first.empty()) out.first = "the word '" + w.text + "' at " + said(w.box);
    ++out.glyphs;
  }
  bool read;
  for (const Annot& a : WordAnnots(path, page, &read)) {
    if (!past(a.rect, mediaW, mediaH)) continue;
    if (out.first.empty()) out.first = "a " + a.subtype + " at " + said(a.rect);
    ++out.annots;
  }
  return out;
}

// How many pairs of a page's words overlap: by more than a point along and half the lower one's
// height across (a line grown into the text beside it). The words are sorted by their tops once, and
// each is met only with those that begin above its bottom.
int OverlappingWords(std::vector<Word> words) {
  std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) { return a.box.yMin < b.box.yMin; });
  int count = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    const Box& a = words[i].box;
    for (size_t j = i + 1; j < words.size() && words[j].box.yMin < a.yMax; ++j) {
      const Box& b = words[j].box;
      double along = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
      double across = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
      if (along > 1 && across > 0.5 * std::min(a.yMax - a.yMin, b.yMax - b.yMin)) ++count;
    }
  }
  return count;
}

// How much of a part lies under an area: the share of its width, where the two overlap by over half
// the height of the shorter of them (a highlight over the line above or below reaches a little into
// a word's box).
double Under(const Box& part, const Box& area) {
  double h = std::min(part.yMax - part.yMin, area.yMax - area.yMin), w = part.xMax - part.xMin;
  if (h <= 0 || w <= 0 || std::min(part.yMax, area.yMax) - std::max(part.yMin, area.yMin) < 0.5 * h) return 0;
  return std::max(0.0, std::min(1.0, (std::min(part.xMax, area.xMax) - std::max(part.xMin, area.xMin)) / w));
}

// How much of a part an annotation drawn over words lies over: its area's share of the part, or for
// one that lies along strokes (or about a caret's mark), by how near they pass the part's middle (a
// third of the font's size over the baseline, about 0.55 of the part's height over its bottom): within
// half the part's height (and half the strokes' width) over all of it, 0.6 of it away clear of it,
// half over it between the two (the core takes what lies within half the font's size); a stroke of
// three points or more, closed from its end to its start (a circle drawn by hand about words), lies
// over all of a part whose middle it goes round.
double DrawnUnder(const Box& part, const Annot& a) {
  if (a.strokes.empty() && !a.near) return Under(part, a.areas.front());
  double h = part.yMax - part.yMin, x = (part.xMin + part.xMax) / 2, y = part.yMax - 0.55 * h, d = 1e300;
  const Box& all = a.areas.front();  // the strokes' box
  if (x < all.xMin - h || x > all.xMax + h || y < all.yMin - h || y > all.yMax + h) return 0;
  for (const auto& s : a.strokes) {
    bool in = false;
    for (size_t i = 0, j = s.size() - 1; s.size() >= 3 && i < s.size(); j = i++)
      if ((s[i].second > y) != (s[j].second > y) &&
          x < s[i].first + (y - s[i].second) * (s[j].first - s[i].first) / (s[j].second - s[i].second))
        in = !in;
    if (in) return 1;
  }
  if (a.near) {
    const Box& b = a.areas.front();
    d = std::hypot(std::max({b.xMin - x, 0.0, x - b.xMax}), std::max({b.yMin - y, 0.0, y - b.yMax}));
  }
  for (const auto& s : a.strokes)
    for (size_t k = 0; k < s.size(); ++k) {
      auto p = s[k], q = k + 1 < s.size() ? s[k + 1] : s[k];
      double vx = q.first - p.first, vy = q.second - p.second, wx = x - p.first, wy = y - p.second;
      double len = vx * vx + vy * vy, t = len > 0 ? std::max(0.0, std::min(1.0, (wx * vx + wy * vy) / len)) : 0;
      d = std::min(d, std::hypot(wx - t * vx, wy - t * vy));
    }
  d -= a.halfWidth;
  return d <= 0.5 * h ? 1 : d >= 0.6 * h ? 0 : 0.5;
}

// Whether a character is a hyphen or dash that typing may take away where its word joined its rest.
bool IsDash(wchar_t c) { return c == L'-' || c == 0xAD || (c >= 0x2010 && c <= 0x2014); }

// Whether a character is passed over where the text before a spot is sought: white space (the core
// and pdftotext part words and lines their own ways) and soft hyphens (pdftotext keeps them, the
// core may not).
bool PassedOver(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\f' || c == 0xA0 || c == 0xAD; }

// A text's characters but those passed over, each with its index in the text.
std::pair<std::wstring, std::vector<size_t>> Kept(const std::wstring& text) {
  std::pair<std::wstring, std::vector<size_t>> kept;
  for (size_t k = 0; k < text.size(); ++k)
    if (!PassedOver(text[k])) {
      kept.first += text[k];
      kept.second.push_back(k);
    }
  return kept;
}

// Where a spot falls among a paragraph's words (in reading order): the word it stands in or after,
// and how many of that word's characters come before it. The core's text before the spot is found
// among the words' characters by its end: the longest of its last characters (up to 24) that the
// words hold too, where their end lies nearest to the count of the text's characters. Not found
// where the words hold not even its last character.
struct WordSpot {
  size_t word = 0, chars = 0;
  bool found = false;
};

WordSpot SpotAmongWords(const std::vector<std::string>& words, const std::wstring& before) {
  WordSpot spot;
  std::wstring all;
  std::vector<std::pair<size_t, size_t>> owner;  // each kept character's word and index in it
  for (size_t w = 0; w < words.size(); ++w) {
    std::wstring text = Wide(words[w]);
    for (size_t c = 0; c < text.size(); ++c)
      if (!PassedOver(text[c])) {
        all += text[c];
        owner.push_back({w, c});
      }
  }
  std::wstring key = Kept(before).first;
  spot.found = key.empty();
  for (size_t length : {24u, 12u, 6u, 3u, 1u}) {
    if (spot.found) break;
    size_t n = std::min<size_t>(length, key.size());
    std::wstring tail = key.substr(key.size() - n);
    size_t best = std::string::npos, nearest = std::string::npos;
    for (size_t f = all.find(tail); f != std::string::npos; f = all.find(tail, f + 1)) {
      size_t end = f + n, distance = end > key.size() ? end - key.size() : key.size() - end;
      if (distance < nearest) {
        nearest = distance;
        best = end;
      }
    }
    if (best == std::string::npos) continue;
    spot = {owner[best - 1].first, owner[best - 1].second + 1, true};
  }
  return spot;
}

// The words a text makes, parted at white space (UTF-8).
std::vector<std::string> WordsOfText(const std::wstring& text) {
  std::vector<std::string> words;
  std::wstring word;
  for (wchar_t c : text + L" ") {
    if (c == L' ' || c == L'\t' || c == L'\n' || c == L'\r') {
      if (!word.empty()) words.push_back(Utf8(word));
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

}  // namespace

// --- the check, and the readings of saved pages it shares (typing_check.h) ----------------------

std::vector<std::vector<Word>> LinesOfWords(const std::vector<Word>& words, const Box& box) {
  std::vector<Word> inside;
  for (const Word& w : words) {
    double cx = (w.box.xMin + w.box.xMax) / 2, cy = (w.box.yMin + w.box.yMax) / 2;
    if (cx >= box.xMin && cx <= box.xMax && cy >= box.yMin && cy <= box.yMax) inside.push_back(w);
  }
  // The tallest words first make the lines' bands.
  std::stable_sort(inside.begin(), inside.end(), [](const Word& a, const Word& b) {
    return a.box.yMax - a.box.yMin > b.box.yMax - b.box.yMin + 0.5;
  });
  std::vector<std::vector<Word>> lines;
  std::vector<Box> bands;
  for (const Word& w : inside) {
    size_t k = 0;
    for (; k < bands.size(); ++k) {
      double overlap = std::min(bands[k].yMax, w.box.yMax) - std::max(bands[k].yMin, w.box.yMin);
      if (overlap > 0.5 * (w.box.yMax - w.box.yMin)) break;
    }
    if (k == bands.size()) {
      bands.push_back(w.box);
      lines.emplace_back();
    }
    lines[k].push_back(w);
  }
  // A word alone on its band whose bottom lies within another line's band, raised above that
  // line's bottom by less than most of its height (a label read as raised within the line, like a
  // superscript), is part of that line; but not where it stands as far above it as two of the
  // other lines, one after the other, stand apart: that is a line's last word on a line of its
  // own (fonts whose boxes reach far beyond their glyphs, as Type 3 fonts' do, make bands that
  // lines a pitch apart reach into).
  auto aLineApart = [&](size_t k, double rise) {
    std::vector<double> bottoms;
    for (size_t m = 0; m < lines.size(); ++m)
      if (m != k && !lines[m].empty()) bottoms.push_back(bands[m].yMax);
    std::sort(bottoms.begin(), bottoms.end());
    for (size_t m = 1; m < bottoms.size(); ++m)
      if (std::fabs(bottoms[m] - bottoms[m - 1] - rise) <= 0.05) return true;
    return false;
  };
  for (size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].size() != 1) continue;
    const Box& w = lines[k][0].box;
    for (size_t m = 0; m < lines.size(); ++m) {
      double rise = bands[m].yMax - w.yMax;
      if (m == k || lines[m].size() < 2 || w.yMax <= bands[m].yMin || rise <= 0 || rise >= 0.75 * (w.yMax - w.yMin) ||
          aLineApart(k, rise))
        continue;
      lines[m].push_back(lines[k][0]);
      lines[k].clear();
      break;
    }
  }
  for (size_t k = lines.size(); k-- > 0;)
    if (lines[k].empty()) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(k));
      bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(k));
    }
  std::vector<size_t> order(lines.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return bands[a].yMax < bands[b].yMax; });
  std::vector<std::vector<Word>> sorted;
  for (size_t k : order) {
    // A zero-width mark before the word it stands at.
    std::sort(lines[k].begin(), lines[k].end(), [](const Word& a, const Word& b) {
      return std::make_pair(a.box.xMin, a.box.xMax) < std::make_pair(b.box.xMin, b.box.xMax);
    });
    sorted.push_back(lines[k]);
  }
  return sorted;
}

int PatchDiff(const Picture& a, const Picture& b, const Box& word, double dx, double dy, double scale,
              double baseline, double* hidden, const Picture* groundA, const Picture* groundB,
              const std::vector<Box>* marks) {
  int x0 = static_cast<int>(std::ceil(word.xMin * scale)), x1 = static_cast<int>(std::floor(word.xMax * scale));
  int y0 = static_cast<int>(std::floor((word.yMin - 1) * scale));
  int y1 = static_cast<int>(std::ceil((word.yMax + 0.1 * (word.yMax - word.yMin)) * scale));
  // The value of a picture at a point between pixels.
  auto at = [](const Picture& p, double x, double y, int ch) {
    int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    double fx = x - ix, fy = y - iy;
    auto px = [&](int qx, int qy) {
      qx = std::max(0, std::min(qx, p.w - 1));
      qy = std::max(0, std::min(qy, p.h - 1));
      return static_cast<double>(p.rgb[(static_cast<size_t>(qy) * p.w + qx) * 3 + ch]);
    };
    return (px(ix, iy) * (1 - fx) + px(ix + 1, iy) * fx) * (1 - fy) + (px(ix, iy + 1) * (1 - fx) + px(ix + 1, iy + 1) * fx) * fy;
  };
  auto reaching = [&](const Picture& p, double x, double y, const Picture& q, double qx, double qy) {
    for (int ey = -1; ey <= 1; ++ey)
      for (int ex = -1; ex <= 1; ++ex) {
        bool same = true;
        for (int ch = 0; ch < 3 && same; ++ch) same = std::fabs(at(p, x, y, ch) - at(q, qx + ex, qy + ey, ch)) <= 40;
        if (same) return true;
      }
    return false;
  };
  auto pixel = [](const Picture& p, int x, int y) {
    x = std::max(0, std::min(x, p.w - 1));
    y = std::max(0, std::min(y, p.h - 1));
    return &p.rgb[(static_cast<size_t>(y) * p.w + x) * 3];
  };
  std::map<int, int> colours;  // by 16 levels a channel
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const unsigned char* c = pixel(a, x, y);
      ++colours[(c[0] / 16) * 256 + (c[1] / 16) * 16 + c[2] / 16];
    }
  int paperKey = -1, most = 0;
  for (const auto& c : colours)
    if (c.second > most) {
      most = c.second;
      paperKey = c.first;
    }
  // How far a pixel of a picture stands from the paper's colour (the most of its channels).
  auto fromPaper = [&](const Picture& p, double x, double y) {
    const unsigned char* c = pixel(p, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    int key[3] = {paperKey / 256, paperKey / 16 % 16, paperKey % 16}, most = 0;
    for (int ch = 0; ch < 3; ++ch) most = std::max(most, std::abs(c[ch] - (key[ch] * 16 + 8)));
    return most;
  };
  auto paper = [&](double x, double y) { return fromPaper(a, x, y) <= 40; };
  double ox = dx * scale, oy = dy * scale;
  auto still = [&](double x, double y) { return reaching(b, x, y, a, x, y) && reaching(a, x, y, b, x, y); };
  // How the grounds differ between the word's places, at a's point (x, y).
  auto groundChange = [&](double x, double y, double* g) {
    for (int ch = 0; ch < 3; ++ch) g[ch] = at(*groundA, x, y, ch) - at(*groundB, x + ox, y + oy, ch);
  };
  auto alike = [](const double* g, const double* h) {
    return std::fabs(g[0] - h[0]) <= 24 && std::fabs(g[1] - h[1]) <= 24 && std::fabs(g[2] - h[2]) <= 24;
  };
  // Whether what sample gives at (x, y) is a line thinner than 3 pt there, across or along: the same
  // on both sides of it, and unlike it.
  int reach = static_cast<int>(std::lround(3 * scale));
  auto thin = [&](const std::function<void(double, double, double*)>& sample, double x, double y) {
    double here[3], before[3], after[3];
    sample(x, y, here);
    for (int dir = 0; dir < 2; ++dir) {
      sample(x - (dir ? reach : 0), y - (dir ? 0 : reach), before);
      sample(x + (dir ? reach : 0), y + (dir ? 0 : reach), after);
      if (alike(before, after) && !alike(here, before)) return true;
    }
    return false;
  };
  // Whether the grounds differ there by a surface the word stands on (a fill, a picture, the edge
  // between two): not by a line that one of them draws there (a rule left under the place the word
  // went to, or the word's own rule left behind), nor by a mark of words (the word's own, left
  // behind, or another word's it went onto), which is no paper either.
  auto marked = [&](double x, double y) {
    if (!marks) return false;
    for (const Box& m : *marks)
      if (x >= m.xMin * scale && x <= m.xMax * scale && y >= m.yMin * scale && y <= m.yMax * scale) return true;
    return false;
  };
  auto surface = [&](double x, double y) {
    const double none[3] = {0, 0, 0};
    double g[3];
    groundChange(x, y, g);
    return !alike(g, none) && !thin(groundChange, x, y) && !marked(x, y) && !marked(x + ox, y + oy);
  };
  auto groundThere = [&](double x, double y, double* g) {
    for (int ch = 0; ch < 3; ++ch) g[ch] = at(*groundB, x, y, ch);
  };
  // The grounds tell only where the word stands on them. Where its solid ink does not show at the
  // place it went, the ground showing instead, and that ground is a surface, not a line across it
  // (a box drawn over the word, or the word not drawn there), they are no excuse for the rest.
  bool grounds = groundA && groundB;
  if (grounds) {
    int solid = 0, gone = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        if (baseline >= 0 && y > baseline * scale) continue;
        double inkFrom = 0, fromGround = 0;
        for (int ch = 0; ch < 3; ++ch) inkFrom = std::max(inkFrom, std::fabs(at(a, x, y, ch) - at(*groundA, x, y, ch)));
        if (inkFrom <= 120) continue;
        ++solid;
        bool shown = false;
        for (int ey = -1; ey <= 1 && !shown; ++ey)
          for (int ex = -1; ex <= 1 && !shown; ++ex)
            for (int ch = 0; ch < 3; ++ch)
              shown = shown || std::fabs(at(b, x + ox + ex, y + oy + ey, ch) - at(*groundB, x + ox + ex, y + oy + ey, ch)) > 40;
        for (int ch = 0; ch < 3; ++ch)
          fromGround = std::max(fromGround, std::fabs(at(*groundB, x + ox, y + oy, ch) - at(a, x, y, ch)));
        if (!shown && fromGround > 40 && !thin(groundThere, x + ox, y + oy)) ++gone;
      }
    grounds = gone * 20 <= solid;
  }
  // Whether a's pixel at (x, y) and b's at (qx, qy) show the same ink, each over its own ground:
  // they may differ by the grounds' difference as far as the ink lets it show (a share of it from
  // none where the ink covers the pixel to all where no ink does).
  auto sameInk = [&](double x, double y, double qx, double qy) {
    double d[3], g[3], dg = 0, gg = 0;
    for (int ch = 0; ch < 3; ++ch) {
      d[ch] = at(a, x, y, ch) - at(b, qx, qy, ch);
      g[ch] = at(*groundA, x, y, ch) - at(*groundB, qx, qy, ch);
      dg += d[ch] * g[ch];
      gg += g[ch] * g[ch];
    }
    double share = gg > 0 ? std::max(0.0, std::min(1.0, dg / gg)) : 0;
    for (int ch = 0; ch < 3; ++ch)
      if (std::fabs(d[ch] - share * g[ch]) > 40) return false;
    return true;
  };
  auto inkShows = [&](double x, double y) {
    bool there = false, back = false;
    for (int ey = -1; ey <= 1; ++ey)
      for (int ex = -1; ex <= 1; ++ex) {
        there = there || sameInk(x, y, x + ox + ex, y + oy + ey);
        back = back || sameInk(x + ex, y + ey, x + ox, y + oy);
      }
    return there && back;
  };
  int count = 0, ink = 0, covered = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      bool shows = reaching(a, x, y, b, x + ox, y + oy) && reaching(b, x + ox, y + oy, a, x, y);
      if (!shows && grounds && surface(x, y)) shows = inkShows(x, y);
      bool above = y <= baseline * scale;
      // The word's ink well inside its strokes (their edges blend with what lies under them): hidden
      // where the page shows there what it showed before, which was not like it.
      if (above && fromPaper(a, x, y) > 120) {
        ++ink;
        covered += !shows && still(x + ox, y + oy) && !reaching(a, x, y, a, x + ox, y + oy) &&
                           fromPaper(b, x + ox, y + oy) > 16
                       ? 1
                       : 0;
      }
      bool unmarked = !marked(x, y) && !marked(x + ox, y + oy);
      if (!shows && !(above && (paper(x, y) || !paper(x + ox, y + oy)) && still(x + ox, y + oy) && unmarked)) ++count;
    }
  if (hidden) *hidden = ink ? static_cast<double>(covered) / ink : 0;
  return count;
}

namespace {

// What of the words a reader sees on a page: where the page drawn without its text (TextHidden)
// shows just what it shows with it, nothing of a word is drawn (a render mode that paints nothing,
// as a scan's text layer; text clipped away; text a box painted after it covers).
struct Sight {
  static constexpr int kDpi = 100;
  Picture with, without;
  Sight(const std::string& path, int page)
      : with(Draw(path, page, kDpi)), without(Draw(TextHidden(path, "unseen"), page, kDpi)) {}
  bool Sees(const Box& b) const {
    const double s = kDpi / 72.0;
    int w = std::min(with.w, without.w), h = std::min(with.h, without.h);
    for (int y = std::max(0, static_cast<int>(b.yMin * s)); y <= std::min(h - 1, static_cast<int>(b.yMax * s)); ++y)
      for (int x = std::max(0, static_cast<int>(b.xMin * s)); x <= std::min(w - 1, static_cast<int>(b.xMax * s)); ++x) {
        size_t i = (static_cast<size_t>(y) * static_cast<size_t>(with.w) + static_cast<size_t>(x)) * 3,
               j = (static_cast<size_t>(y) * static_cast<size_t>(without.w) + static_cast<size_t>(x)) * 3;
        for (int c = 0; c < 3; ++c)
          if (std::abs(with.rgb[i + c] - without.rgb[j + c]) > 40) return true;
      }
    return false;
  }
};

}  // namespace

std::string AnnotFaults(const std::string& in, const std::string& out, int page, const std::vector<Word>& wordsIn,
                        const std::vector<Word>& wordsOut, const Box& before, const Box& para, const TypedWords& typed,
                        int* over) {
  if (over) *over = 0;
  bool readIn, readOut;
  std::vector<Annot> annotsIn = WordAnnots(in, page, &readIn), annotsOut = WordAnnots(out, page, &readOut);
  if (!readIn || !readOut) return "the annotations of " + (readIn ? out : in) + " could not be read\n";
  if (annotsIn.empty() && annotsOut.empty()) return "";
  const Box box = Union(before, before, 1);
  const Sight sight(in, page);
  Parts partsIn, partsOut;
  int next = 0;
  // The paragraph's words in reading order, with the lines they stand on; their characters paired
  // one by one: a hyphen or dash that ends a word is passed over where the other side has none
  // there (its word joined its rest), a word on one side only is passed over.
  auto inOrder = [](const std::vector<std::vector<Word>>& lines, std::vector<size_t>& lineOf) {
    std::vector<Word> words;
    for (const std::vector<Word>& l : lines) {
      lineOf.insert(lineOf.end(), l.size(), lineOf.empty() ? 0 : lineOf.back() + 1);
      words.insert(words.end(), l.begin(), l.end());
    }
    return words;
  };
  std::vector<size_t> lineIn, lineOut;
  std::vector<Word> paraIn = inOrder(LinesOfWords(wordsIn, box), lineIn), paraOut = inOrder(LinesOfWords(wordsOut, para), lineOut);
  auto from = [](auto& words, size_t k) { return words.begin() + static_cast<std::ptrdiff_t>(std::min(k, words.size())); };
  paraOut.erase(from(paraOut, typed.at), from(paraOut, typed.at + typed.count));
  lineOut.erase(from(lineOut, typed.at), from(lineOut, typed.at + typed.count));
  paraIn.erase(from(paraIn, typed.at), from(paraIn, typed.at + typed.joined));
  lineIn.erase(from(lineIn, typed.at), from(lineIn, typed.at + typed.joined));
  std::vector<std::wstring> textIn, textOut;
  std::vector<std::vector<int>> idsIn, idsOut;
  for (const Word& w : paraIn) {
    textIn.push_back(Wide(w.text));
    idsIn.emplace_back(textIn.back().size(), -1);
  }
  for (const Word& w : paraOut) {
    textOut.push_back(Wide(w.text));
    idsOut.emplace_back(textOut.back().size(), -1);
  }
  for (size_t i = 0, j = 0, a = 0, b = 0; i < textIn.size() && j < textOut.size();) {
    const std::wstring &x = textIn[i], &y = textOut[j];
    if (a == x.size() || b == y.size()) {
      // A word ended: the next goes on with the other side's word where that has not ended.
      if (a == x.size()) ++i, a = 0;
      if (b == y.size()) ++j, b = 0;
    } else if (x[a] == y[b]) {
      idsIn[i][a++] = idsOut[j][b++] = next++;
    } else if (a > 0 && a + 1 == x.size() && IsDash(x[a])) {
      ++a;
    } else if (b > 0 && b + 1 == y.size() && IsDash(y[b])) {
      ++b;
    } else if (a > 0 || b > 0) {
      a = x.size();
      b = y.size();
    } else if (j + 1 < textOut.size() && textOut[j + 1] == x) {
      ++j;
    } else if (i + 1 < textIn.size() && textIn[i + 1] == y) {
      ++i;
    } else {
      ++i;
      ++j;
    }
  }
  // The parts of words nobody sees, by number: they move no link, markup or annotation over them.
  std::vector<char> unseen(static_cast<size_t>(next));
  for (size_t i = 0; i < paraIn.size(); ++i) {
    partsIn.Add(paraIn[i], idsIn[i]);
    if (!sight.Sees(paraIn[i].box))
      for (int id : idsIn[i])
        if (id >= 0) unseen[static_cast<size_t>(id)] = 1;
  }
  for (size_t j = 0; j < paraOut.size(); ++j) partsOut.Add(paraOut[j], idsOut[j]);
  const int inParagraph = next;  // the paragraph's parts are numbered first
  // The words outside the paragraph, each the same word as the one of its text that comes as often
  // before it down the page; how far those below went down, if they did (each one's move, by its
  // place among them).
  std::map<std::pair<std::string, int>, std::pair<int, size_t>> known;  // by text and count: first id, place
  std::map<std::string, int> seen;
  const std::vector<Word> outsideIn = WordsOutside(wordsIn, box, box);
  std::vector<double> outsideDown(outsideIn.size(), std::nan(""));
  for (size_t k = 0; k < outsideIn.size(); ++k) {
    const Word& w = outsideIn[k];
    size_t n = Wide(w.text).size();
    known[{w.text, seen[w.text]++}] = {next, k};
    std::vector<int> ids(n);
    for (size_t c = 0; c < n; ++c) ids[c] = next++;
    partsIn.Add(w, ids);
    unseen.resize(static_cast<size_t>(next), sight.Sees(w.box) ? 0 : 1);
  }
  seen.clear();
  std::map<long, int> downs;  // by hundredths of a point
  for (const Word& w : WordsOutside(wordsOut, box, para)) {
    auto it = known.find({w.text, seen[w.text]++});
    std::vector<int> ids(Wide(w.text).size(), -1);
    if (it != known.end()) {
      for (size_t k = 0; k < ids.size(); ++k) ids[k] = it->second.first + static_cast<int>(k);
      double dy = w.box.yMax - outsideIn[it->second.second].box.yMax;
      outsideDown[it->second.second] = dy;
      if (std::fabs(dy) > kPlace) ++downs[std::lround(dy * 100)];
    }
    partsOut.Add(w, ids);
  }
  double pushed = 0;
  int most = 0;
  for (const auto& d : downs)
    if (d.second > most) {
      most = d.second;
      pushed = d.first / 100.0;
    }
  // How far each kind of annotation lies over each part, the most of any of that kind; and the
  // part's word, by the part's number.
  struct Cover {
    std::map<std::string, std::vector<double>> byKey;
    std::vector<const std::string*> word;
  };
  auto cover = [&](const std::vector<Annot>& annots, const Parts& parts) {
    Cover c;
    c.word.assign(static_cast<size_t>(next), nullptr);
    for (size_t k = 0; k < parts.ids.size(); ++k)
      if (parts.ids[k] >= 0) c.word[static_cast<size_t>(parts.ids[k])] = &parts.words[parts.wordOf[k]];
    for (const Annot& a : annots) {
      if (a.drawn || a.loose) continue;  // below
      std::vector<double>& under = c.byKey[a.key];
      under.resize(static_cast<size_t>(next), 0);
      for (const Box& area : a.areas)
        for (size_t k = 0; k < parts.ids.size(); ++k)
          if (parts.ids[k] >= 0 && !unseen[static_cast<size_t>(parts.ids[k])]) {
            double& u = under[static_cast<size_t>(parts.ids[k])];
            u = std::max(u, Under(parts.boxes[k], area));
          }
    }
    return c;
  };
  Cover was = cover(annotsIn, partsIn), is = cover(annotsOut, partsOut);
  std::set<std::string> keys;
  for (const Cover* c : {&was, &is})
    for (const auto& k : c->byKey) keys.insert(k.first);
  std::string faults;
  for (const std::string& key : keys) {
    const std::vector<double> none(static_cast<size_t>(next), 0);
    const std::vector<double> &a = was.byKey.count(key) ? was.byKey[key] : none, &b = is.byKey.count(key) ? is.byKey[key] : none;
    std::string lost, gained;
    const std::string *lastLost = nullptr, *lastGained = nullptr;
    for (size_t id = 0; id < static_cast<size_t>(next); ++id) {
      if (!was.word[id] || !is.word[id]) continue;
      if (a[id] >= 0.7 && b[id] <= 0.3 && was.word[id] != lastLost) lost += " '" + *(lastLost = was.word[id]) + "'";
      if (a[id] <= 0.3 && b[id] >= 0.7 && is.word[id] != lastGained) gained += " '" + *(lastGained = is.word[id]) + "'";
    }
    if (!lost.empty() || !gained.empty())
      faults += key.substr(0, 100) + ": no longer over" + (lost.empty() ? " -" : lost) + "; newly over" +
                (gained.empty() ? " -" : gained) + "\n";
  }
  // An annotation drawn over words goes with them where all it lies near (its parts more than a
  // little under it) moved by one amount, and is as it was, or moved with all it lies over, where
  // they did not: each is paired with the one of its kind as often before it on the other page.
  std::vector<const Box*> boxIn(static_cast<size_t>(next)), boxOut(static_cast<size_t>(next));
  std::vector<const std::string*> wordIn(static_cast<size_t>(next));
  for (size_t k = 0; k < partsIn.ids.size(); ++k)
    if (partsIn.ids[k] >= 0) {
      boxIn[static_cast<size_t>(partsIn.ids[k])] = &partsIn.boxes[k];
      wordIn[static_cast<size_t>(partsIn.ids[k])] = &partsIn.words[partsIn.wordOf[k]];
    }
  for (size_t k = 0; k < partsOut.ids.size(); ++k)
    if (partsOut.ids[k] >= 0) boxOut[static_cast<size_t>(partsOut.ids[k])] = &partsOut.boxes[k];
  std::map<std::pair<std::string, int>, const Annot*> drawnOut;
  std::map<std::string, int> countIn, countOut;
  for (const Annot& b : annotsOut)
    if (b.drawn) drawnOut[{b.key, countOut[b.key]++}] = &b;
  // Whether b is a moved by (dx, dy): its rectangle and its strokes.
  auto movedBy = [](const Annot& a, const Annot& b, double dx, double dy) {
    auto near = [](double u, double v) { return std::fabs(u - v) <= 0.05; };
    if (!near(b.rect.xMin, a.rect.xMin + dx) || !near(b.rect.xMax, a.rect.xMax + dx) || !near(b.rect.yMin, a.rect.yMin + dy) ||
        !near(b.rect.yMax, a.rect.yMax + dy) || a.strokes.size() != b.strokes.size())
      return false;
    for (size_t s = 0; s < a.strokes.size(); ++s) {
      if (a.strokes[s].size() != b.strokes[s].size()) return false;
      for (size_t k = 0; k < a.strokes[s].size(); ++k)
        if (!near(b.strokes[s][k].first, a.strokes[s][k].first + dx) || !near(b.strokes[s][k].second, a.strokes[s][k].second + dy))
          return false;
    }
    return true;
  };
  // Which of the paragraph's words, and so which line, a part is of, on either page (-1: none).
  std::vector<long> wordNoIn(static_cast<size_t>(next), -1), wordNoOut(static_cast<size_t>(next), -1);
  for (size_t k = 0; k < partsIn.ids.size(); ++k)
    if (partsIn.ids[k] >= 0 && partsIn.ids[k] < inParagraph && partsIn.wordOf[k] < paraIn.size())
      wordNoIn[static_cast<size_t>(partsIn.ids[k])] = static_cast<long>(partsIn.wordOf[k]);
  for (size_t k = 0; k < partsOut.ids.size(); ++k)
    if (partsOut.ids[k] >= 0 && partsOut.ids[k] < inParagraph && partsOut.wordOf[k] < paraOut.size())
      wordNoOut[static_cast<size_t>(partsOut.ids[k])] = static_cast<long>(partsOut.wordOf[k]);
  // Whether b is a spread along a line: each of its points moved across by dy, and along by no
  // less than x0 and no more than x1.
  auto spreadBy = [](const Annot& a, const Annot& b, double x0, double x1, double dy) {
    auto fits = [&](std::pair<double, double> p, std::pair<double, double> q) {
      return q.first - p.first >= x0 - 0.05 && q.first - p.first <= x1 + 0.05 && std::fabs(q.second - p.second - dy) <= 0.05;
    };
    if (!fits({a.rect.xMin, a.rect.yMin}, {b.rect.xMin, b.rect.yMin}) || !fits({a.rect.xMax, a.rect.yMax}, {b.rect.xMax, b.rect.yMax}) ||
        a.strokes.size() != b.strokes.size())
      return false;
    for (size_t s = 0; s < a.strokes.size(); ++s) {
      if (a.strokes[s].size() != b.strokes[s].size()) return false;
      for (size_t k = 0; k < a.strokes[s].size(); ++k)
        if (!fits(a.strokes[s][k], b.strokes[s][k])) return false;
    }
    return true;
  };
  std::set<const Annot*> overWords;
  for (const Annot& a : annotsIn) {
    if (!a.drawn) continue;
    auto paired = drawnOut.find({a.key, countIn[a.key]++});
    bool apart = false, seen = false;
    double dx = 0, dy = 0, least = 1e300, most = -1e300;
    // Along one line: the paragraph's words all, on one line before and after, none typed between.
    bool oneLine = true;
    long lineWas = -1, lineNow = -1, firstNow = -1, lastNow = -1;
    std::string words;
    const std::string* last = nullptr;
    for (size_t id = 0; id < static_cast<size_t>(next); ++id) {
      if (!boxIn[id] || !boxOut[id] || unseen[id]) continue;
      double under = DrawnUnder(*boxIn[id], a);
      if (under <= 0.3) continue;
      double mx = boxOut[id]->xMin - boxIn[id]->xMin, my = boxOut[id]->yMin - boxIn[id]->yMin;
      if (!seen) dx = mx, dy = my;
      apart = apart || (seen && (std::fabs(mx - dx) > 0.05 || std::fabs(my - dy) > 0.05));
      least = std::min(least, mx);
      most = std::max(most, mx);
      long was = wordNoIn[id] < 0 ? -1 : static_cast<long>(lineIn[static_cast<size_t>(wordNoIn[id])]),
           now = wordNoOut[id] < 0 ? -1 : static_cast<long>(lineOut[static_cast<size_t>(wordNoOut[id])]);
      oneLine = oneLine && was >= 0 && now >= 0 && (!seen || (was == lineWas && now == lineNow)) && std::fabs(my - dy) <= 0.05;
      lineWas = was;
      lineNow = now;
      if (wordNoOut[id] >= 0) {
        firstNow = firstNow < 0 ? wordNoOut[id] : std::min(firstNow, wordNoOut[id]);
        lastNow = std::max(lastNow, wordNoOut[id]);
      }
      seen = true;
      if (under >= 0.7 && wordIn[id] != last) words += " '" + *(last = wordIn[id]) + "'";
    }
    if (words.empty()) continue;  // over no words: as those away from the paragraph
    overWords.insert(&a);
    std::string what = a.subtype + " at " + Num(a.rect.xMin) + ", " + Num(a.rect.yMin) + " over" + words.substr(0, 100);
    if (paired == drawnOut.end()) {
      faults += what + ": gone\n";
      continue;
    }
    const Annot& b = *paired->second;
    double ex = b.rect.xMin - a.rect.xMin, ey = b.rect.yMin - a.rect.yMin;
    bool typedBetween = firstNow >= 0 && static_cast<long>(typed.at) > firstNow && static_cast<long>(typed.at) <= lastNow;
    if (apart && oneLine && !typedBetween) {
      // Its words only shifted along their line, each by its own move (the line's spaces stretched
      // anew): it goes with them, spread as they spread or moved as one within their moves.
      if (!spreadBy(a, b, least, most, dy))
        faults += what + ", which shifted along their line by " + Num(least) + " to " + Num(most) + ": moved by " + Num(ex) +
                  ", " + Num(ey) + (movedBy(a, b, ex, ey) ? "" : ", not as one") + "\n";
      continue;
    }
    if (!apart) {
      if (!movedBy(a, b, dx, dy))
        faults += what + ", which moved by " + Num(dx) + ", " + Num(dy) + ": moved by " + Num(ex) + ", " + Num(ey) +
                  (movedBy(a, b, ex, ey) ? "" : ", not as one") + "\n";
      continue;
    }
    if (!movedBy(a, b, ex, ey)) {
      faults += what + ": moved, not as one\n";
      continue;
    }
    if (std::fabs(ex) <= 0.05 && std::fabs(ey) <= 0.05) continue;
    for (size_t id = 0; id < static_cast<size_t>(next); ++id)
      if (boxIn[id] && boxOut[id] && DrawnUnder(*boxIn[id], a) >= 0.7 &&
          (std::fabs(boxOut[id]->xMin - boxIn[id]->xMin - ex) > 0.05 || std::fabs(boxOut[id]->yMin - boxIn[id]->yMin - ey) > 0.05)) {
        faults += what + ", which moved apart: moved by " + Num(ex) + ", " + Num(ey) + " all the same\n";
        break;
      }
  }
  // Where the paragraph's words stood, and which annotations lay over them.
  Box extent{1e300, 1e300, -1e300, -1e300};
  for (const Word& w : paraIn) extent = Union(extent, w.box, 0);
  auto meets = [](const Box& p, const Box& q) {
    return p.xMin < q.xMax && q.xMin < p.xMax && p.yMin < q.yMax && q.yMin < p.yMax;
  };
  auto same = [](const Box& p, const Box& q, double down) {
    return std::fabs(p.xMin - q.xMin) <= 0.05 && std::fabs(p.xMax - q.xMax) <= 0.05 &&
           std::fabs(p.yMin + down - q.yMin) <= 0.05 && std::fabs(p.yMax + down - q.yMax) <= 0.05;
  };
  for (const Annot& a : annotsIn) {
    // Over the paragraph's words a reader sees, or over those nobody sees alone.
    bool overParagraph = false, overUnseen = false, nearParagraph = false;
    for (const Box& area : a.areas) {
      nearParagraph = nearParagraph || meets(area, extent);
      for (size_t k = 0; k < partsIn.ids.size() && !overParagraph && !a.loose; ++k) {
        int id = partsIn.ids[k];
        if (id < 0 || id >= inParagraph ||
            (a.drawn ? DrawnUnder(partsIn.boxes[k], a) : Under(partsIn.boxes[k], area)) < 0.5)
          continue;
        if (unseen[static_cast<size_t>(id)]) overUnseen = true;
        else overParagraph = true;
      }
    }
    if (overParagraph && over) ++*over;
    if ((nearParagraph && !a.loose && !(overUnseen && !overParagraph)) || overWords.count(&a)) continue;
    // Below the paragraph, the word nearest beside it along its row, of those a reader sees, says
    // whether it lies in what went down: it goes down with that word, or stays with it. Without
    // one, it stays or goes down with what lies below. A field's own words (a button's caption,
    // which its appearance draws) are not beside it.
    bool below = a.rect.yMin >= extent.yMax;
    int leader = -1;
    double nearest = 1e300;
    for (size_t k = 0; below && k < outsideIn.size(); ++k) {
      const Box& w = outsideIn[k].box;
      double across = std::min(w.yMax, a.rect.yMax) - std::max(w.yMin, a.rect.yMin);
      bool own = a.loose && w.xMin >= a.rect.xMin && w.xMax <= a.rect.xMax && w.yMin >= a.rect.yMin && w.yMax <= a.rect.yMax;
      if (own || across <= 0 || across < 0.5 * std::min(w.yMax - w.yMin, a.rect.yMax - a.rect.yMin) ||
          !sight.Sees(w) || std::isnan(outsideDown[k]))
        continue;
      double gap = std::max({0.0, w.xMin - a.rect.xMax, a.rect.xMin - w.xMax});
      if (gap < nearest) {
        nearest = gap;
        leader = static_cast<int>(k);
      }
    }
    bool wentDown = leader >= 0 && pushed != 0 && std::fabs(outsideDown[static_cast<size_t>(leader)] - pushed) <= 0.05;
    bool stayed = leader >= 0 && std::fabs(outsideDown[static_cast<size_t>(leader)]) <= 0.05;
    auto somewhere = [&](double down) {
      return std::any_of(annotsOut.begin(), annotsOut.end(),
                         [&](const Annot& b) { return b.key == a.key && same(a.rect, b.rect, down); });
    };
    std::string what = a.subtype + " at " + Num(a.rect.xMin) + ", " + Num(a.rect.yMin) + " - " + Num(a.rect.xMax) + ", " +
                       Num(a.rect.yMax);
    if (wentDown) {
      if (!somewhere(pushed))
        faults += what + ", below the paragraph beside '" + outsideIn[static_cast<size_t>(leader)].text +
                  "', which went down, did not go with it\n";
    } else if (!somewhere(0) && (stayed || !below || pushed == 0 || !somewhere(pushed))) {
      faults += what + (overUnseen && !overParagraph ? ", over words nobody sees," : ", away from the paragraph,") + " moved\n";
    }
  }
  return faults;
}

std::string Turned(const std::string& path, int page, int turns, const std::string& name) {
  if (turns == 0) return path;
  std::string out = Temp("turned-" + name + ".pdf");
  Shell("qpdf '" + path + "' --rotate=+" + std::to_string(90 * turns) + ":" + std::to_string(page) + " '" + out + "'");
  return out;
}

IQndCore_Paragraph* ParagraphHolding(IQndCore_StructAnalyser* a, const std::string& text, int* after) {
  std::wstring key = Kept(Wide(text)).first;
  for (int i = 0; !key.empty() && i < a->GetParagraphCount(); ++i) {
    IQndCore_Paragraph* p = a->GetParagraph(i);
    std::pair<std::wstring, std::vector<size_t>> kept = Kept(p->GetText(0, p->GetCharCount() - 1));
    size_t found = kept.first.find(key);
    if (found == std::wstring::npos) continue;
    *after = static_cast<int>(kept.second[found + key.size() - 1]) + 1;
    return p;
  }
  return nullptr;
}

namespace {

// The typing and the check of TypeAtStartAndCheck and TypeAtSpotAndCheck: at the spot where it names
// a text, else at the start of the paragraph that begins with prefix.
void TypeAndCheck(const std::string& source, int pageNo, const std::string& prefix, const std::wstring& typed,
                  Spot* spot, std::string* editedPath, const TypeFn& type, const TypeAtFn& typeAt, int* annotsOver) {
  Doc doc(source);
  ASSERT_TRUE(doc.ok);
  IQndCore_Page* page = doc.Page(pageNo - 1);
  IQndCore_StructAnalyser* a = doc.Analyse(page);
  bool atText = spot && !spot->at.empty();
  IQndCore_Paragraph* p = nullptr;
  int at = 0;
  if (atText) {
    p = ParagraphHolding(a, spot->at, &at);
    bool spotFound = p != nullptr;
    ASSERT_TRUE(spotFound) << "no paragraph holds " << spot->at;
    if (spot->where == Spot::kLineEnd) at = p->GetLineEnd(at);
    if (spot->where == Spot::kStart) at = 0;
  } else {
    p = prefix.empty() ? a->GetParagraph(0) : FindParagraph(a, prefix);
  }
  ASSERT_NE(p, nullptr) << prefix;
  std::wstring textBefore = at > 0 ? p->GetText(0, at) : L"", textAfter = p->GetText(at, p->GetCharCount() - 1);
  int turns = UprightTurns(page, p);
  Box before = ShownBox(page, p, turns);
  if (type) {
    type(doc.doc, p, typed);
    if (::testing::Test::HasFatalFailure()) return;
  } else if (atText && typeAt) {
    typeAt(doc.doc, p, at, typed);
    if (::testing::Test::HasFatalFailure()) return;
  } else if (atText) {
    if (!TypeLikeTheEditor(doc.doc, p, at, typed, L"DejaVu Sans")) return;
  } else {
    IQndCore_Font* font = FontFor(doc.doc, p, typed);
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(p->InsertText(0, font, p->GetFontSizeAt(0), p->GetTextColorAt(0), typed.c_str(), 0, 0, 0, nullptr));
  }
  Box after = ShownBox(page, p, turns);
  ASSERT_TRUE(page->GenerateContent());
  std::string name = source + prefix + (atText ? spot->at + " " + std::to_string(spot->where) : "");
  std::string edited = Temp("kept-" + std::to_string(std::hash<std::string>()(name)) + ".pdf");
  ASSERT_TRUE(doc.Save(edited));
  ExpectQpdfClean(edited);
  if (editedPath) *editedPath = edited;
  Box para = Union(before, after, 1);
  std::string shownIn = Turned(source, pageNo, turns, "in"), shownOut = Turned(edited, pageNo, turns, "out");
  std::vector<Word> in = Words(shownIn, pageNo), out = Words(shownOut, pageNo);
  std::vector<std::vector<Word>> linesIn = LinesOfWords(in, Union(before, before, 1)), linesOut = LinesOfWords(out, para);
  // The typed text's words stand where it was typed: after the paragraph's words before the spot,
  // in place of the words it joined, if it did.
  std::vector<std::string> textsIn, textsOut;
  for (const std::vector<Word>& line : linesIn)
    for (const Word& w : line) textsIn.push_back(w.text);
  for (const std::vector<Word>& line : linesOut)
    for (const Word& w : line) textsOut.push_back(w.text);
  WordSpot ws = SpotAmongWords(textsIn, textBefore);
  bool spotFound = ws.found;
  ASSERT_TRUE(spotFound) << "the paragraph's words do not hold the text before the spot: " << Utf8(textBefore);
  auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; };
  auto wordAt = [&](size_t k) { return k < textsIn.size() ? Wide(textsIn[k]) : std::wstring(); };
  std::wstring word = wordAt(ws.word);
  size_t chars = std::min(ws.chars, word.size());
  bool atWordEnd = chars > 0 && std::all_of(word.begin() + static_cast<std::ptrdiff_t>(chars), word.end(), PassedOver);
  // The page's words just before and just after the spot (the same one where it falls inside it).
  // The typed text joins the one before where neither the text before the spot nor the typed text
  // has a blank between them, and the one after likewise (a word hyphenated at a line's end goes on
  // in the next).
  const size_t none = std::string::npos;
  bool inside = chars > 0 && !atWordEnd;
  size_t left = chars > 0 ? ws.word : ws.word > 0 ? ws.word - 1 : none;
  size_t right = inside || chars == 0 ? ws.word : ws.word + 1;
  bool blankBefore = textBefore.empty() || blank(textBefore.back()), blankAfter = textAfter.empty() || blank(textAfter.front());
  bool joinLeft = left != none && !blankBefore && !typed.empty() && !blank(typed.front());
  bool joinRight = right < textsIn.size() && !blankAfter && !typed.empty() && !blank(typed.back());
  std::wstring made = typed;
  TypedWords placed;
  if (inside) {
    made = word.substr(0, chars) + typed + word.substr(chars);
    placed.at = ws.word;
    placed.joined = 1;
  } else {
    if (joinLeft) made = wordAt(left) + made;
    if (joinRight) made += wordAt(right);
    placed.at = joinLeft ? left : right;
    placed.joined = (joinLeft ? 1 : 0) + (joinRight ? 1 : 0);
  }
  // Each of its words one of the page's after typing, or some in a row (pdftotext parts a word where
  // its font changes: the typed letters and those of the word they joined).
  std::vector<std::string> typedWords = WordsOfText(made), there;
  bool typedWhereTyped = true;
  placed.count = 0;
  for (const std::string& w : typedWords) {
    std::string parts;
    while (typedWhereTyped && parts.size() < w.size() && placed.at + placed.count < textsOut.size()) {
      there.push_back(textsOut[placed.at + placed.count++]);
      parts += there.back();
      typedWhereTyped = w.compare(0, parts.size(), parts) == 0;
    }
    typedWhereTyped = typedWhereTyped && parts == w;
  }
  auto listed = [](const std::vector<std::string>& words) {
    std::string s;
    for (const std::string& w : words) s += "'" + w + "' ";
    return s;
  };
  std::string whereTyped = "typed " + listed(typedWords) + "after " + std::to_string(placed.at) +
                           " words of the paragraph; there: " + listed(there);
  if (spot) {
    spot->typedWords = typedWords;
    spot->typedInto.assign(textsIn.begin() + static_cast<std::ptrdiff_t>(placed.at),
                           textsIn.begin() + static_cast<std::ptrdiff_t>(placed.at + placed.joined));
  }
  std::string annotFaults = AnnotFaults(shownIn, shownOut, pageNo, in, out, before, para, placed, annotsOver);
  bool annotsKept = annotFaults.empty();
  EXPECT_TRUE(annotsKept) << annotFaults;
  std::string stateFaults = StateFaultsOutside(source, edited, pageNo, page, p, turns, before, after);
  bool stateKept = stateFaults.empty();
  EXPECT_TRUE(stateKept) << stateFaults;
  // Nothing goes past the page's edges that was not there before.
  PastEdges edgesIn = PastTheEdges(shownIn, pageNo, in), edgesOut = PastTheEdges(shownOut, pageNo, out);
  bool onThePage = edgesOut.glyphs <= edgesIn.glyphs && edgesOut.annots <= edgesIn.annots;
  EXPECT_TRUE(onThePage) << "past the page's edges: " << edgesOut.glyphs << " glyphs and words (" << edgesIn.glyphs
                         << " before), " << edgesOut.annots << " annotations (" << edgesIn.annots
                         << " before); the first: " << edgesOut.first;
  // No word goes over another that it was clear of (a line grown into the text beside it).
  int overlapsIn = OverlappingWords(in), overlapsOut = OverlappingWords(out);
  bool apartFromOthers = overlapsOut <= overlapsIn;
  EXPECT_TRUE(apartFromOthers) << overlapsOut << " pairs of words overlap, " << overlapsIn << " before";
  // Outside the paragraph nothing moves (words touching its box aside), but what a paragraph grown
  // by a line pushed down below it, all by one amount. Compared line by line, with the words of a
  // line joined: pdftotext may read the lines in another order, and group the characters of CJK
  // text into words differently once a line break moved.
  struct TextLine {
    std::string text;
    double xMin, xMax, yMax;
  };
  auto outside = [&](const std::vector<Word>& words, const Box& box, const Box& grown) {
    std::vector<Word> rest = WordsOutside(words, box, grown);
    std::vector<TextLine> lines;
    for (const Word& w : rest) {
      // Words on one baseline make a line unless a column's gap parts them.
      if (lines.empty() || std::lround(lines.back().yMax * 4) != std::lround(w.box.yMax * 4) ||
          w.box.xMin > lines.back().xMax + 2 * (w.box.yMax - w.box.yMin))
        lines.push_back({"", w.box.xMin, w.box.xMax, w.box.yMax});
      lines.back().text += w.text;
      lines.back().xMax = w.box.xMax;
    }
    // Lines alike in text and place pair up from the top: a push keeps their order down the page.
    std::sort(lines.begin(), lines.end(), [](const TextLine& a, const TextLine& b) {
      return std::make_tuple(a.text, std::lround(a.xMin), a.yMax) < std::make_tuple(b.text, std::lround(b.xMin), b.yMax);
    });
    return lines;
  };
  std::vector<TextLine> restIn = outside(in, Union(before, before, 1), Union(before, before, 1)),
                        restOut = outside(out, Union(before, before, 1), para);
  ASSERT_EQ(restIn.size(), restOut.size());
  double pushed = 0;  // how far what lies below was pushed (points, downwards)
  for (size_t i = 0; i < restIn.size(); ++i) {
    EXPECT_EQ(restIn[i].text, restOut[i].text);
    EXPECT_NEAR(restIn[i].xMin, restOut[i].xMin, kPlace) << restIn[i].text;
    EXPECT_NEAR(restIn[i].xMax, restOut[i].xMax, kPlace) << restIn[i].text;
    double dy = restOut[i].yMax - restIn[i].yMax;
    if (std::fabs(dy) <= kPlace) continue;
    EXPECT_GT(restIn[i].yMax, before.yMax) << restIn[i].text << " moved but is not below the paragraph";
    if (pushed == 0) pushed = dy;
    EXPECT_NEAR(dy, pushed, kPlace) << restIn[i].text << " pushed unlike the rest";
  }
  // What was pushed makes room for the paragraph's new lines, and no more than that.
  if (pushed != 0) {
    EXPECT_NEAR(pushed, after.yMax - before.yMax, 1.0);
  }
  ASSERT_FALSE(linesIn.empty());
  ASSERT_FALSE(linesOut.empty());
  ASSERT_TRUE(typedWhereTyped) << whereTyped;
  Glyphs glyphsIn = TraceGlyphs(shownIn, pageNo);
  std::vector<Box> marks = MarksOfWords(glyphsIn, linesIn);
  // The typed words set apart, by the line they stand on. A line of typed words alone is taken out
  // (the words then keep their lines): only where it was typed at the paragraph's start and its
  // first line held no words, only blanks the page drew (an empty paragraph of Word's above the
  // words), and the typed word begins where they began; or where it was typed at the end of a line,
  // and went on to a line of its own.
  std::map<size_t, std::vector<Box>> typedOn;
  {
    std::vector<std::vector<Word>> kept;
    size_t n = 0;
    for (const std::vector<Word>& line : linesOut) {
      std::vector<Word> words, typedHere;
      for (const Word& w : line) {
        bool typedWord = n >= placed.at && n < placed.at + placed.count;
        (typedWord ? typedHere : words).push_back(w);
        ++n;
      }
      if (!words.empty()) {
        if (!typedHere.empty())
          for (const Word& w : typedHere) typedOn[kept.size()].push_back(w.box);
        kept.push_back(words);
        continue;
      }
      const Box& typedBox = typedHere.front().box;
      if (placed.at == 0 && placed.joined == 0) {
        bool blankLine = typedBox.yMax < linesIn[0].front().box.yMin + 0.5 * (typedBox.yMax - typedBox.yMin);
        for (const std::vector<Word>& l : linesIn)
          for (const Word& w : l)
            blankLine = blankLine && !(w.box.yMin < typedBox.yMax && w.box.yMax > typedBox.yMin);
        bool drawnThere = false;
        for (const auto* glyphs : {&glyphsIn.shown, &glyphsIn.hidden})
          for (const auto& g : *glyphs)
            drawnThere = drawnThere || (std::fabs(g.first - typedBox.xMin) <= kPlace && g.second > typedBox.yMin &&
                                        g.second < typedBox.yMax);
        ASSERT_TRUE(blankLine && drawnThere) << "the typed word stands on a line of its own";
      } else {
        // The word before the spot (or the one typed into) ends its line.
        size_t last = placed.joined > 0 ? placed.at : placed.at - 1, k = 0, line = 0;
        for (; line < linesIn.size() && k + linesIn[line].size() <= last; ++line) k += linesIn[line].size();
        bool endOfLine = placed.at > 0 && line < linesIn.size() && last + 1 == k + linesIn[line].size();
        ASSERT_TRUE(endOfLine) << "the typed words stand on a line of their own";
      }
    }
    linesOut = kept;
  }
  ASSERT_FALSE(linesOut.empty());
  // Words in reading order, each with its line; a word part whose box was cut from pdftotext's
  // word (below) has an estimated left edge.
  struct Placed {
    Word w;
    size_t line;
    bool cut;
  };
  std::vector<Placed> seqIn, seqOut;
  for (size_t k = 0; k < linesIn.size(); ++k)
    for (const Word& w : linesIn[k]) seqIn.push_back({w, k, false});
  for (size_t k = 0; k < linesOut.size(); ++k)
    for (const Word& w : linesOut[k]) seqOut.push_back({w, k, false});
  // The words the typed text joined are its own now; those from the first after the spot on follow
  // them.
  seqIn.erase(seqIn.begin() + static_cast<std::ptrdiff_t>(placed.at),
              seqIn.begin() + static_cast<std::ptrdiff_t>(placed.at + placed.joined));
  const size_t firstAfter = placed.at;
  // pdftotext's words of CJK text are runs of characters up to a line's end: where a line break
  // moved, a run comes as two words on one side and one on the other. The longer one is cut where
  // the other ends, its parts' widths shared out by characters.
  auto cjk = [](const std::string& s) {
    std::wstring w = Wide(s);
    for (wchar_t c : w)
      if (c >= 0x2E80) return true;
    return false;
  };
  auto cutAt = [&](std::vector<Placed>& seq, size_t i, size_t bytes) {
    Placed whole = seq[i];
    size_t all = Wide(whole.w.text).size(), first = Wide(whole.w.text.substr(0, bytes)).size();
    double mid = whole.w.box.xMin + (whole.w.box.xMax - whole.w.box.xMin) * first / all;
    Placed head = whole, tail = whole;
    head.w.text = whole.w.text.substr(0, bytes);
    head.w.box.xMax = mid;
    tail.w.text = whole.w.text.substr(bytes);
    tail.w.box.xMin = mid;
    tail.cut = true;
    seq[i] = head;
    seq.insert(seq.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
  };
  for (size_t i = 0; i < seqIn.size() && i < seqOut.size(); ++i) {
    const std::string &x = seqIn[i].w.text, &y = seqOut[i].w.text;
    if (x == y || !cjk(x) || !cjk(y)) continue;
    if (x.size() > y.size() && x.compare(0, y.size(), y) == 0) cutAt(seqIn, i, y.size());
    else if (y.size() > x.size() && y.compare(0, x.size(), x) == 0) cutAt(seqOut, i, x.size());
  }
  // Justified text: lines laid anew are justified again, each space taking its share of the room.
  Justified justified = JustifiedEdge(linesIn, WordsOutside(in, Union(before, before, 1), Union(before, before, 1)));
  double edge = justified.edge;
  std::vector<bool> relaid(linesOut.size(), false), endsBlock(linesOut.size(), false);
  endsBlock.back() = true;
  for (const auto& t : typedOn) relaid[t.first] = true;
  Picture hiIn = Smoothed(Draw(shownIn, pageNo, 144)), hiOut = Smoothed(Draw(shownOut, pageNo, 144)), groundIn, groundOut;
  bool allUnpainted = true;
  // Shifts along and across of each group of words that went from one line to one line, those
  // before the spot apart from those after it.
  std::map<std::tuple<size_t, size_t, bool>, std::pair<double, double>> shifts;
  std::set<size_t> takesWords;  // output lines that took words from the line before
  std::map<std::pair<size_t, double>, double> endKerns;  // by output line and left edge: the kern a word keeps
  double pushedIn = 0;  // how far the paragraph's lines after a line break were pushed down
  size_t j = 0;
  for (size_t i = 0; i < seqIn.size(); ++i, ++j) {
    const Placed& from = seqIn[i];
    ASSERT_LT(j, seqOut.size()) << "words lost from " << from.w.text;
    const Placed& to = seqOut[j];
    SCOPED_TRACE(from.w.text + " on line " + std::to_string(from.line));
    // A word ending a line with a hyphen or a dash, whose next part came to the same line, is one
    // word again at the start of the line its next part began: without the hyphen where the page
    // hyphenated the word with a soft hyphen, with it where the hyphen or dash is the text's own
    // ("well-known", "[-m]", "February-March", "10–20").
    const std::string& text = from.w.text;
    size_t dash = TrailingDash(text);
    if (text != to.w.text && dash > 0 && dash < text.size() && i + 1 < seqIn.size() &&
        seqIn[i + 1].line == from.line + 1) {
      const std::string& next = seqIn[i + 1].w.text;
      std::string stem = text.substr(0, text.size() - dash);
      bool soft = text.compare(stem.size(), dash, "\u00AD") == 0;
      if (to.w.text == (soft ? stem : text) + next) {
        EXPECT_EQ(to.line, from.line + 1);
        takesWords.insert(to.line);
        ++i;
        continue;
      }
      EXPECT_NE(to.w.text, (soft ? text : stem) + next)
          << (soft ? "the hyphen of a hyphenated word stayed" : "a hyphen or dash of the text went");
    }
    // A word the layout broke at a line's end, its rest beginning the next line: after a
    // hyphen-minus inside it, or anywhere where it is wider than the paragraph.
    if (text != to.w.text && j + 1 < seqOut.size() && seqOut[j + 1].line == to.line + 1 &&
        text == to.w.text + seqOut[j + 1].w.text) {
      bool afterHyphen = to.w.text.back() == '-';
      bool wider = from.w.box.xMax - from.w.box.xMin > para.xMax - para.xMin - 1;
      EXPECT_TRUE(afterHyphen || wider) << "a word broken inside: " << to.w.text << " | " << seqOut[j + 1].w.text;
      ASSERT_TRUE(to.line == from.line || to.line == from.line + 1) << "went to line " << to.line;
      takesWords.insert(to.line + 1);
      ++j;
      continue;
    }
    ASSERT_EQ(from.w.text, to.w.text);
    ASSERT_TRUE(to.line == from.line || to.line == from.line + 1) << "went to line " << to.line;
    if (edge > 0) endKerns[{to.line, to.w.box.xMin}] = EndKern(glyphsIn, from.w.box);
    ASSERT_LT(to.line, linesIn.size() + 1);
    if (to.line > from.line) takesWords.insert(to.line);
    if (to.line < linesOut.size()) {
      bool lastOfLine = i + 1 >= seqIn.size() || seqIn[i + 1].line != from.line;
      if (lastOfLine && EndsBlock(linesIn, from.line, justified)) endsBlock[to.line] = true;
    }
    // The word keeps its place on its line's band: it moves across as the baseline of the line
    // it went to stands from its own (measured by words of its font and size on both).
    double height = from.w.box.yMax - from.w.box.yMin;
    double bandIn = LineBottom(linesIn[from.line], height);
    double bandTo = to.line < linesIn.size() ? LineBottom(linesIn[to.line], height) : -1;
    double dy = to.w.box.yMax - from.w.box.yMax;
    double dx = to.w.box.xMin - from.w.box.xMin;
    // Or the line came after a line break that words carried before it pushed down: then it moves
    // straight down, by the one amount all that is pushed moves.
    bool down = to.line == from.line + 1 && !from.cut && !to.cut && std::fabs(dx) <= kPlace && dy > kPlace &&
                !(bandIn > 0 && bandTo > 0 && std::fabs(dy - (bandTo - bandIn)) <= kPlace);
    if (down) {
      if (pushedIn == 0) pushedIn = dy;
      EXPECT_NEAR(dy, pushedIn, kPlace) << "pushed down unlike the lines before it";
    } else if (bandIn > 0 && bandTo > 0) {
      EXPECT_NEAR(dy, bandTo - bandIn, kPlace);
    }
    auto key = std::make_tuple(from.line, to.line, i >= firstAfter);
    auto it = shifts.find(key);
    if (from.cut || to.cut) {
      // An estimated edge: the word moves as the others of its group did.
      if (it == shifts.end()) continue;
      dx = it->second.first;
    } else if (it == shifts.end()) {
      shifts[key] = {dx, dy};
    } else {
      if (edge < 0) {
        EXPECT_NEAR(dx, it->second.first, kPlace) << "moved unlike the words beside it";
      }
      EXPECT_NEAR(dy, it->second.second, kPlace);
    }
    if (to.line < linesOut.size() && (to.line != from.line || std::fabs(dx) > kPlace)) relaid[to.line] = true;
    // Its look.
    // A fraction of a pixel apart, glyph edges come out a little differently; a word turned round,
    // shown where it was hidden or in another colour differs in most of its ink, a fifth of its
    // patch and more.
    int area = static_cast<int>((from.w.box.xMax - from.w.box.xMin) * (from.w.box.yMax - from.w.box.yMin) * 1.1 * 4);
    if (!Unpainted(glyphsIn, from.w.box)) {
      allUnpainted = false;
      double hidden = 0;
      Box inked = InkTop(hiIn, from.w.box, glyphsIn, 2);
      double baseline = Baseline(from.w.box, glyphsIn);
      int lookPatchDiff = PatchDiff(hiIn, hiOut, inked, dx, dy, 2, baseline, &hidden, nullptr, nullptr, &marks);
      // Where the word looks unlike itself, the grounds it stood and stands on may differ (it went
      // onto a filled box, or off it): then its own ink tells. Drawn once, where a word needs them.
      if (lookPatchDiff > std::max(8, area / 15) || hidden > 0.5) {
        if (groundIn.w == 0) {
          groundIn = Smoothed(Draw(TextHidden(shownIn, "in"), pageNo, 144));
          groundOut = Smoothed(Draw(TextHidden(shownOut, "out"), pageNo, 144));
        }
        lookPatchDiff = PatchDiff(hiIn, hiOut, inked, dx, dy, 2, baseline, &hidden, &groundIn, &groundOut, &marks);
      }
      // Where a grown paragraph's line went under what the page draws later, the layout may allow
      // it, but the word no longer shows: a collision, said as such.
      bool inkShows = hidden <= 0.5;
      EXPECT_TRUE(inkShows) << "collision: " << std::lround(hidden * 100) << "% of its ink hidden where it went, moved by "
                            << dx << ", " << dy << " from " << from.w.box.xMin << ", " << from.w.box.yMin;
      if (inkShows) {
        EXPECT_LE(lookPatchDiff, std::max(8, area / 15)) << "drawn differently, moved by " << dx << ", " << dy << " from "
                                                << from.w.box.xMin << ", " << from.w.box.yMin << " (to line " << to.line
                                                << ")";
      }
      continue;
    }
    // Unpainted: the page shows as it did where the word was and where it went.
    EXPECT_LE(PatchDiff(hiIn, hiOut, from.w.box, 0, 0, 2), std::max(8, area / 15)) << "shows where it was";
    EXPECT_LE(PatchDiff(hiIn, hiOut, to.w.box, 0, 0, 2), std::max(8, area / 15)) << "shows where it went";
  }
  EXPECT_EQ(j, seqOut.size()) << "words the page did not have";
  for (size_t k = 0; edge > 0 && k < linesOut.size(); ++k) {
    if (!relaid[k]) continue;
    // The line's words with the typed ones (which keep no kern), from the left.
    std::vector<std::pair<Box, double>> words;
    if (typedOn.count(k))
      for (const Box& b : typedOn[k]) words.push_back({b, 0});
    for (const Word& w : linesOut[k]) {
      auto kern = endKerns.find({k, w.box.xMin});
      words.push_back({w.box, kern == endKerns.end() ? 0 : kern->second});
    }
    std::stable_sort(words.begin(), words.end(), [](const std::pair<Box, double>& a, const std::pair<Box, double>& b) {
      return a.first.xMin < b.first.xMin;
    });
    std::vector<Box> boxes;
    std::vector<double> kerns;
    for (const auto& w : words) {
      boxes.push_back(w.first);
      kerns.push_back(w.second);
    }
    ExpectJustifiedLine(boxes, kerns, edge, endsBlock[k], k);
  }
  if (pushedIn != 0 && pushed != 0) {
    EXPECT_NEAR(pushedIn, pushed, kPlace) << "the lines after a break pushed unlike what lies below";
  }
  // Right-aligned lines: all but the last end together (within half a point), and where the lines
  // after the first begin lies further apart (not only the first line's indent: justified text whose
  // lines all reach the edge).
  bool rightAligned = linesIn.size() >= 2 && edge < 0;
  double lo = 1e300, hi = -1e300, starts[2] = {1e300, -1e300};
  for (size_t k = 0; rightAligned && k < linesIn.size(); ++k) {
    if (k + 1 < linesIn.size()) {
      lo = std::min(lo, linesIn[k].back().box.xMax);
      hi = std::max(hi, linesIn[k].back().box.xMax);
    }
    if (k == 0) continue;
    starts[0] = std::min(starts[0], linesIn[k].front().box.xMin);
    starts[1] = std::max(starts[1], linesIn[k].front().box.xMin);
  }
  rightAligned = rightAligned && hi - lo <= 0.5 && starts[1] - starts[0] > 2 * (hi - lo) + 1;
  // Their lines, laid anew or not, keep ending at that edge (a last line that ended short may still):
  // growing to the left is no licence to lay them from the left.
  bool lastAtEdge = rightAligned && std::fabs(linesIn.back().back().box.xMax - (lo + hi) / 2) <= (hi - lo) / 2 + 0.5;
  for (size_t k = 0; rightAligned && k < linesOut.size(); ++k) {
    if (k + 1 == linesOut.size() && !lastAtEdge) break;
    EXPECT_NEAR(linesOut[k].back().box.xMax, (lo + hi) / 2, (hi - lo) / 2 + 0.5)
        << "the right-aligned line " << k << " ends off the paragraph's edge";
  }
  for (const auto& s : shifts) {
    size_t fromLine = std::get<0>(s.first), toLine = std::get<1>(s.first);
    bool afterSpot = std::get<2>(s.first), typedThere = typedOn.count(toLine) > 0;
    if (fromLine != toLine) continue;
    if (typedThere && afterSpot && rightAligned) {
      // Right-aligned lines grow to the left: the words after the typed ones stay, or go on to the
      // right edge where the line's last words went to the next line.
      EXPECT_GE(s.second.first, -kPlace) << "the right-aligned line's words moved back";
    } else if (typedThere && afterSpot) {
      EXPECT_GT(s.second.first, 1.0) << "the typed line's words make room";
    } else if (typedThere && edge < 0) {
      // Before the typed words on their line: where they are, or back where the line is centred or
      // set to the right.
      EXPECT_LE(s.second.first, kPlace) << "the words before the typed ones moved on";
    } else if (!typedThere && !takesWords.count(toLine)) {
      EXPECT_NEAR(s.second.first, 0, kPlace) << "line " << toLine << " took no words yet moved";
      EXPECT_NEAR(s.second.second, 0, kPlace) << "line " << toLine;
    }
  }
  // Outside the paragraph the page draws as before, or as before pushed down; where none of the
  // paragraph's words were painted, the whole page does, typed word and all.
  Box skip = allUnpainted ? Box{-1, -1, -1, -1} : Union(before, after, 3);
  std::vector<Picture> ins{Draw(shownIn, pageNo)}, outs{Draw(shownOut, pageNo)};
  int diffOutside = DiffOutsideNoise(ins, outs, skip, pushed);
  // Where they differ, both pages are drawn again (up to eight times) until pdftoppm's drawings of the
  // source show where it draws unlike itself, or one of the edited page's matches.
  while (diffOutside > kSnapPixels && ins.size() < 8) {
    ins.push_back(Draw(shownIn, pageNo));
    outs.push_back(Draw(shownOut, pageNo));
    diffOutside = DiffOutsideNoise(ins, outs, skip, pushed);
  }
  EXPECT_LE(diffOutside, kSnapPixels);
}

}  // namespace

void TypeAtStartAndCheck(const std::string& source, int pageNo, const std::string& prefix, const std::wstring& typed,
                         std::string* editedPath, const TypeFn& type, int* annotsOver) {
  TypeAndCheck(source, pageNo, prefix, typed, nullptr, editedPath, type, nullptr, annotsOver);
}

void TypeAtSpotAndCheck(const std::string& source, int pageNo, const std::string& prefix, const std::wstring& typed,
                        Spot* spot, std::string* editedPath, int* annotsOver, const TypeAtFn& type) {
  TypeAndCheck(source, pageNo, prefix, typed, spot, editedPath, nullptr, type, annotsOver);
}

Traced TracePage(const std::string& path, int page) {
  std::string xml = Shell("mutool trace '" + path + "' " + std::to_string(page) + " 2>/dev/null");
  Traced out;
  std::regex tag(
      R"re(^\s*<(fill_text|stroke_text|clip_text|clip_stroke_text|ignore_text|fill_path|stroke_path|clip_path|clip_stroke_path|clip_image_mask|pop_clip)\b)re");
  std::regex transform(R"re(transform="([^"]+)")re"), lineWidth(R"re(linewidth="([-0-9.e]+)")re");
  std::regex glyph(R"re(<g unicode="([^"]*)" glyph="([^"]*)" x="([-0-9.e]+)" y="([-0-9.e]+)")re");
  std::regex point(R"re(\bx[123]?="([-0-9.e]+)" y[123]?="([-0-9.e]+)")re");
  std::istringstream lines(xml);
  std::string kind;
  double m[6] = {1, 0, 0, 1, 0, 0}, width = 0;
  Box extent{1e9, 1e9, -1e9, -1e9};
  // What the clips in force let show: the boxes of the paths that clip, each within the one before
  // (a clip by text or an image's mask is taken as cutting nothing).
  std::vector<Box> clips{{-1e9, -1e9, 1e9, 1e9}};
  auto cut = [](const Box& a, const Box& b) {
    return Box{std::max(a.xMin, b.xMin), std::max(a.yMin, b.yMin), std::min(a.xMax, b.xMax), std::min(a.yMax, b.yMax)};
  };
  auto apply = [&](double x, double y) { return std::make_pair(m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]); };
  for (std::string line; std::getline(lines, line);) {
    std::smatch t;
    if (std::regex_search(line, t, tag)) {
      kind = t[1];
      if (kind == "pop_clip") {
        if (clips.size() > 1) clips.pop_back();
        kind.clear();
        continue;
      }
      if (kind == "clip_text" || kind == "clip_stroke_text" || kind == "clip_image_mask") clips.push_back(clips.back());
      std::smatch tm;
      if (std::regex_search(line, tm, transform)) {
        std::istringstream numbers(tm[1]);
        for (double& v : m) numbers >> v;
      }
      std::smatch lw;
      width = std::regex_search(line, lw, lineWidth) ? std::stod(lw[1]) * std::sqrt(std::fabs(m[0] * m[3] - m[1] * m[2])) : 0;
      extent = {1e9, 1e9, -1e9, -1e9};
      continue;
    }
    if (kind == "fill_path" || kind == "stroke_path" || kind == "clip_path" || kind == "clip_stroke_path") {
      if (line.find("</" + kind) != std::string::npos) {
        bool stroked = kind == "stroke_path" || kind == "clip_stroke_path";
        Box r = cut(Union(extent, extent, stroked ? width / 2 : 0), clips.back());
        if (kind == "clip_path" || kind == "clip_stroke_path") {
          clips.push_back(r);
        } else if (r.yMax - r.yMin <= 2.5 && r.yMax >= r.yMin && r.xMax - r.xMin >= 3) {
          // The rule as drawn: its path as far as the clips let it show.
          out.rules.push_back(r);
        }
        kind.clear();
        continue;
      }
      for (std::sregex_iterator it(line.begin(), line.end(), point), end; it != end; ++it) {
        auto at = apply(std::stod((*it)[1]), std::stod((*it)[2]));
        extent = Union(extent, {at.first, at.second, at.first, at.second}, 0);
      }
      continue;
    }
    std::smatch g;
    if (kind.empty() || !std::regex_search(line, g, glyph)) continue;
    auto at = apply(std::stod(g[3]), std::stod(g[4]));
    out.glyphs.push_back({g[1], g[2], at.first, at.second, kind == "fill_text" || kind == "stroke_text"});
  }
  return out;
}

namespace {

// The words the page's rules underline: those whose middles a rule spans, lying on it (the rule
// within the lower part of their boxes, or just below), the rule not reaching more than a word's
// height past them; the words passed over aside (a rule across a whole line, a running head's,
// takes the typed word in). A rule typing parted over lines is drawn in parts, each under its
// words: the words are told apart, not the rules. Each word by its text and how many of that text
// come before it on the page.
std::set<std::pair<std::string, int>> Underlined(const Traced& t, const std::vector<Word>& words,
                                                 const std::set<std::string>& passOver) {
  std::map<std::string, int> seen;
  std::vector<int> nth;
  for (const Word& w : words) nth.push_back(seen[w.text]++);
  std::set<std::pair<std::string, int>> out;
  for (const Box& r : t.rules) {
    std::vector<size_t> on;
    double y = (r.yMin + r.yMax) / 2;
    for (size_t k = 0; k < words.size(); ++k) {
      const Box& b = words[k].box;
      double h = b.yMax - b.yMin, x = (b.xMin + b.xMax) / 2;
      if (!passOver.count(words[k].text) && x >= r.xMin && x <= r.xMax && y >= b.yMax - 0.4 * h && y <= b.yMax + 0.2 * h)
        on.push_back(k);
    }
    if (on.empty()) continue;
    auto left = std::min_element(on.begin(), on.end(), [&](size_t a, size_t b) { return words[a].box.xMin < words[b].box.xMin; });
    auto right = std::max_element(on.begin(), on.end(), [&](size_t a, size_t b) { return words[a].box.xMax < words[b].box.xMax; });
    double h = words[*left].box.yMax - words[*left].box.yMin;
    if (r.xMin < words[*left].box.xMin - h || r.xMax > words[*right].box.xMax + h) continue;
    for (size_t k : on) out.insert({words[k].text, nth[k]});
  }
  return out;
}

}  // namespace

std::string UnderlineFaults(const Traced& in, const Traced& out, const std::vector<Word>& wordsIn,
                            const std::vector<Word>& wordsOut, const std::set<std::string>& passOver) {
  std::set<std::pair<std::string, int>> underIn = Underlined(in, wordsIn, passOver), underOut = Underlined(out, wordsOut, passOver);
  if (underIn == underOut) return "";
  auto only = [](const std::set<std::pair<std::string, int>>& a, const std::set<std::pair<std::string, int>>& b) {
    std::string s;
    for (const auto& w : a)
      if (!b.count(w)) s += "'" + w.first + "'" + (w.second ? "(" + std::to_string(w.second + 1) + ")" : "") + " ";
    return s;
  };
  return "underlined before only: " + only(underIn, underOut) + "\nafter only: " + only(underOut, underIn);
}

std::string TypedGlyphFaults(const Traced& t, const std::string& word, bool* found) {
  *found = false;
  for (size_t i = 0; i + word.size() <= t.glyphs.size(); ++i) {
    size_t k = 0;
    while (k < word.size() && t.glyphs[i + k].text == std::string(1, word[k])) ++k;
    if (k < word.size()) continue;
    *found = true;
    std::string faults;
    for (k = 0; k < word.size() && i + k + 1 < t.glyphs.size(); ++k) {
      const GlyphDrawn &a = t.glyphs[i + k], &b = t.glyphs[i + k + 1];
      if (k + 1 == word.size() && std::fabs(b.y - a.y) > 1) break;  // the word ends its line
      if (b.x - a.x <= kPlace)
        faults += "'" + b.text + "' at " + Num(b.x) + ", " + Num(b.y) + " after '" + a.text + "' at " + Num(a.x) + ", " +
                  Num(a.y) + "; ";
    }
    return faults;
  }
  return "";
}

int PaintedNotdefs(const Traced& t) {
  return static_cast<int>(std::count_if(t.glyphs.begin(), t.glyphs.end(), [](const GlyphDrawn& g) {
    return g.painted && (g.name == ".notdef" || g.name == "0");
  }));
}

namespace {

// --- the check's own tests ----------------------------------------------------------------------

// The messages of the failures that what runs reports, kept from the test's own.
std::vector<std::string> FailuresOf(const std::function<void()>& run) {
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    run();
  }
  std::vector<std::string> messages;
  for (int k = 0; k < failures.size(); ++k) messages.push_back(failures.GetTestPartResult(k).message());
  return messages;
}

// A page of two lines of Helvetica, the paragraph the check types into, over what the page draws
// before them and under what it draws after them, with the footer.
std::string TwoLines(const std::string& name, const std::string& before, const std::string& after) {
  std::string path = Temp(name + ".pdf");
  std::ofstream(path, std::ios::binary)
      << OnePage(before + "BT /F1 12 Tf 1 0 0 1 72 700 Tm (Guidance for editors: the quick brown fox jumps over the lazy "
                          "old dog) Tj 1 0 0 1 72 686 Tm (while the grey cat watches from the warm window sill of a "
                          "house and all) Tj ET\n" +
                     after + kFooter,
                 "", "");
  return path;
}

// Two lines of a paragraph as read, and as typing "Zebra " at its start lays them out: "old dog"
// goes on to the second line, and "and all" to a third.
const std::vector<std::string> kTwoLinesWas = {"Guidance for editors: the quick brown fox jumps over the lazy old dog",
                                               "while the grey cat watches from the warm window sill of a house and all"},
                               kTwoLinesNow = {"Zebra Guidance for editors: the quick brown fox jumps over the lazy",
                                               "old dog while the grey cat watches from the warm window sill of a house",
                                               "and all"};

// A page of the content with the annotations (objects from 7 on, listed in that order) and the
// objects they refer to after them, written to a file of the name.
std::string AnnotatedPage(const std::string& name, const std::string& content, const std::vector<std::string>& annots,
                          const std::vector<std::string>& more = {}) {
  std::string refs;
  for (size_t k = 0; k < annots.size(); ++k) refs += std::to_string(7 + k) + " 0 R ";
  std::vector<std::string> objects = annots;
  objects.insert(objects.end(), more.begin(), more.end());
  std::string path = Temp(name + ".pdf");
  std::ofstream(path, std::ios::binary) << OnePage(content, "/Annots [" + refs + "]", "", objects);
  return path;
}

// A case of the annotation check on pages written here: the annotations of the typed page, and what
// the check says of it (null: nothing).
struct AnnotCase {
  const char* name;
  std::vector<std::string> annots;
  const char* fault;
};

// The annotation check of each case's typed page (made by typed) against the source, where
// "Zebra" was typed at the start of the paragraph whose box was before and is para: what it says
// (in one line, where alone is set: nothing of the other annotations); and how many annotations
// lay over the paragraph (lying, what they are).
void ExpectAnnotCases(const std::string& source, const std::vector<AnnotCase>& cases,
                      const std::function<std::string(const AnnotCase&)>& typed, const Box& before, const Box& para,
                      int lying, const char* what, bool alone) {
  for (const AnnotCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string edited = typed(c);
    int over = 0;
    std::string faults = AnnotFaults(source, edited, 1, Words(source, 1), Words(edited, 1), before, para, TypedWords{}, &over);
    EXPECT_EQ(over, lying) << what;
    if (c.fault) {
      EXPECT_NE(faults.find(c.fault), std::string::npos) << faults;
      if (alone) {
        EXPECT_EQ(std::count(faults.begin(), faults.end(), '\n'), 1) << faults;
      }
    } else {
      EXPECT_EQ(faults, "");
    }
  }
}

// The look check on drawn pictures (2 pixels a point): a word of three black strokes, its box
// (as pdftotext gives it) reaching 4 pt above its ink, moved 40 pt along, with the pages' grounds
// (the same pictures without the words). What stands still on the page where it went, or above its
// ink within its box, is not its look; its colour and its ink are. Gone onto a filled box (or off
// one), it is the same word over another ground; but recoloured there, drawn with other strokes, a
// rule left under it, or a part of it hidden, it is not. Nor is it where the box is a mark close
// about words (a highlight): gone off its own, or onto another word's. A box the page draws over
// the place it went hides it: the look cannot tell, but its hidden ink says so.
TEST(TypingCheck, AWordsLookIsItsOwnInk) {
  const int black[3] = {0, 0, 0}, red[3] = {220, 0, 0}, grey[3] = {120, 120, 120}, green[3] = {70, 255, 210},
            pale[3] = {200, 220, 255};
  auto blank = [] {
    Picture p;
    p.w = 200;
    p.h = 100;
    p.rgb.assign(static_cast<size_t>(p.w) * p.h * 3, 255);
    return p;
  };
  auto fill = [](Picture& p, double x0, double y0, double x1, double y1, const int* c) {
    for (int y = static_cast<int>(y0 * 2); y < static_cast<int>(y1 * 2); ++y)
      for (int x = static_cast<int>(x0 * 2); x < static_cast<int>(x1 * 2); ++x)
        for (int ch = 0; ch < 3; ++ch) p.rgb[(static_cast<size_t>(y) * p.w + x) * 3 + ch] = static_cast<unsigned char>(c[ch]);
  };
  const double strokes[] = {2, 8, 14}, otherStrokes[] = {2, 5, 14};
  auto word = [&](Picture& p, double x, const int* c, const double* at) {
    for (int k = 0; k < 3; ++k) fill(p, x + at[k], 14, x + at[k] + 1.5, 22, c);
  };
  const Box box{10, 10, 30, 22};
  Glyphs glyphs;
  for (double x : {12.0, 18.0, 24.0}) glyphs.shown.push_back({x, 22});
  // A filled box the page draws under the words: about where it went, or where it was; or a mark
  // close about the word where it was (its own, left behind), or where it went (another's).
  enum Fill { kNone, kUnderWent, kUnderWas, kMarkWas, kMarkWent };
  struct Case {
    const char* name;
    const int* colour;  // the moved word's, null: not drawn
    bool otherGlyphs;   // drawn with other strokes
    Fill filled;
    bool lineAcross;  // a line drawn across where it went, on both pictures
    bool ruleAbove;   // a rule above its ink, within its box, that went away with the line above
    bool ruleUnder;   // a rule left under where it went, on both pictures
    bool boxOver;     // a box drawn over where it went down to its baseline, on both pictures
    bool partOver;    // a box drawn over its last stroke where it went, on both pictures
    bool same, hidden;
  };
  const Case cases[] = {
      {"a line across where it went", black, false, kNone, true, false, false, false, false, true, false},
      {"a rule above its ink went away", black, false, kNone, false, true, false, false, false, true, false},
      {"recoloured", red, false, kNone, true, false, false, false, false, false, false},
      {"not drawn", nullptr, false, kNone, true, false, false, false, false, false, false},
      {"recoloured, a rule above", red, false, kNone, false, true, false, false, false, false, false},
      {"a rule left under where it went", black, false, kNone, false, false, true, false, false, false, false},
      {"a box drawn over where it went", black, false, kNone, false, false, false, true, false, true, true},
      {"onto a filled box", black, false, kUnderWent, false, false, false, false, false, true, false},
      {"off a filled box", black, false, kUnderWas, false, false, false, false, false, true, false},
      {"onto a filled box, a line across", black, false, kUnderWent, true, false, false, false, false, true, false},
      {"onto a filled box, recoloured", red, false, kUnderWent, false, false, false, false, false, false, false},
      {"off a filled box, recoloured", red, false, kUnderWas, false, false, false, false, false, false, false},
      {"onto a filled box, other strokes", black, true, kUnderWent, false, false, false, false, false, false, false},
      {"onto a filled box, not drawn", nullptr, false, kUnderWent, false, false, false, false, false, false, true},
      {"onto a filled box, a rule left under", black, false, kUnderWent, false, false, true, false, false, false, false},
      {"onto a filled box, a part hidden", black, false, kUnderWent, false, false, false, false, true, false, false},
      {"its mark left behind", black, false, kMarkWas, false, false, false, false, false, false, false},
      {"onto another word's mark", black, false, kMarkWent, false, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The page as drawn with its words or without them (its ground).
    auto page = [&](bool edited, bool words) {
      Picture p = blank();
      if (c.filled == kUnderWent) fill(p, 45, 4, 80, 30, pale);
      if (c.filled == kUnderWas) fill(p, 5, 4, 40, 30, pale);
      if (c.filled == kMarkWas) fill(p, 9, 11, 31, 23, pale);
      if (c.filled == kMarkWent) fill(p, 49, 11, 71, 23, pale);
      if (words && !edited) word(p, 10, black, strokes);
      if (words && edited && c.colour) word(p, 50, c.colour, c.otherGlyphs ? otherStrokes : strokes);
      if (c.boxOver) fill(p, 45, 8, 80, 22, green);
      if (c.partOver) fill(p, 63, 8, 80, 30, green);
      if (c.lineAcross) fill(p, 45, 20, 80, 21, grey);
      if (c.ruleAbove && !edited) fill(p, 5, 11, 35, 11.5, black);
      if (c.ruleUnder) fill(p, 45, 23, 80, 23.5, black);
      return Smoothed(p);
    };
    Picture in = page(false, true), out = page(true, true), groundIn = page(false, false), groundOut = page(true, false);
    double hidden = 0;
    std::vector<Box> marks;
    if (c.filled == kMarkWas) marks.push_back({9, 11, 31, 23});
    if (c.filled == kMarkWent) marks.push_back({49, 11, 71, 23});
    int diff = PatchDiff(in, out, InkTop(in, box, glyphs, 2), 40, 0, 2, Baseline(box, glyphs), &hidden, &groundIn,
                         &groundOut, &marks);
    if (c.same) {
      EXPECT_LE(diff, 8);
    } else {
      EXPECT_GT(diff, 60);
    }
    EXPECT_EQ(hidden > 0.5, c.hidden) << hidden;
  }
}

// A paragraph that grows a line under a grey box the page draws after it (a box that reaches up
// beside the paragraph, so that the push leaves it where it is): what stands under the box looks
// as the page drew it there, yet the new line's words no longer show. The check says so, as a
// collision, for each of them.
TEST(TypingCheck, ALineHiddenUnderLaterContentIsACollision) {
  std::string source = TwoLines("hidden-source", "", "0.85 g 72 600 490 80 re 545 600 17 115 re f\n");
  int collisions = 0;
  for (const std::string& message : FailuresOf([&] { TypeAtStartAndCheck(source, 1, "Guidance", L"Zebra "); })) {
    if (message.find("collision") != std::string::npos) ++collisions;
    else ADD_FAILURE() << "not a collision: " << message;
  }
  EXPECT_GE(collisions, 2);
}

// A paragraph partly over a pale box the page fills before it: typing moves words onto the box and
// off it, and each is the same word over another ground, as the check says. But a word that went onto
// the box recoloured, or with a rule under it, is drawn differently, and the check says so.
TEST(TypingCheck, WordsMovedOntoAFilledBoxKeepTheirLook) {
  std::string source = TwoLines("filled-source", "0.8 0.9 1 rg 200 640 160 90 re f 0 g\n", "");
  struct Case {
    const char* name;
    int fault;  // 0 none; 1 "quick" recoloured; 2 "quick" underlined
  } cases[] = {{"as typed", 0}, {"a word recoloured on the box", 1}, {"a word underlined on the box", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int fault = c.fault;
    auto type = [fault](IQndCore_Document* doc, IQndCore_Paragraph* p, const std::wstring& typed) {
      IQndCore_Font* font = FontFor(doc, p, typed);
      ASSERT_NE(font, nullptr);
      ASSERT_TRUE(p->InsertText(0, font, p->GetFontSizeAt(0), p->GetTextColorAt(0), typed.c_str(), 0, 0, 0, nullptr));
      int at = static_cast<int>(std::wstring(p->GetText(0, p->GetCharCount())).find(L"quick"));
      ASSERT_GT(at, 0);
      if (fault == 1) {
        ASSERT_TRUE(p->SetTextColor(at, at + 5, 0xFFCC0000, nullptr));
      } else if (fault == 2) {
        ASSERT_TRUE(p->SetUnderline(at, at + 5, 1, nullptr));
      }
    };
    std::string looks;
    for (const std::string& message : FailuresOf([&] { TypeAtStartAndCheck(source, 1, "Guidance", L"Zebra ", nullptr, type); })) {
      if (fault && message.find("drawn differently") != std::string::npos && message.find("quick") != std::string::npos)
        looks += message;
      else
        ADD_FAILURE() << message;
    }
    EXPECT_EQ(!looks.empty(), fault != 0);
  }
}

// Links and text markups over the words of a paragraph that typing laid out anew ("Zebra" typed at
// its start: "old dog" went on to the second line), on pages written here. Moved with their words
// (a highlight parted over the two lines in two quadrilaterals), or drawn tighter about them than
// before, they lie over the same words. A highlight left where its words were, or left whole on
// its line while some of its words went on, lies over others; and a link away from the paragraph
// must stay where it was.
TEST(TypingCheck, LinksAndMarkupsLieOverTheirWords) {
  const std::vector<std::string> &was = kTwoLinesWas, &now = kTwoLinesNow;
  const double baselines[] = {700, 686, 672};
  // Where words of a line stand (points, y upwards), as far about them as a viewer marks them; inset
  // by the points given.
  auto over = [&](const std::vector<std::string>& lines, size_t line, const std::string& words, double inset = 0) {
    double x = 72 + TextWidth(lines[line].substr(0, lines[line].find(words)), kHelvetica, 12);
    return Box{x + inset, baselines[line] - 3 + inset, x + TextWidth(words, kHelvetica, 12) - inset, baselines[line] + 10 - inset};
  };
  const double footer = 72 + TextWidth("Page footer ", kHelvetica, 9);
  const Box stays{footer, 58, footer + TextWidth("stays", kHelvetica, 9), 68};
  auto numbers = [](const Box& r) { return Num(r.xMin) + " " + Num(r.yMin) + " " + Num(r.xMax) + " " + Num(r.yMax); };
  auto markup = [&](const std::vector<Box>& quads) {
    std::string q;
    Box rect = quads.front();
    for (const Box& b : quads) {
      q += Num(b.xMin) + " " + Num(b.yMax) + " " + Num(b.xMax) + " " + Num(b.yMax) + " " + Num(b.xMin) + " " + Num(b.yMin) +
           " " + Num(b.xMax) + " " + Num(b.yMin) + " ";
      rect = Union(rect, b, 0);
    }
    return "<< /Type /Annot /Subtype /Highlight /Rect [" + numbers(rect) + "] /QuadPoints [" + q + "] /C [1 1 0] >>";
  };
  auto link = [&](const Box& r) {
    return "<< /Type /Annot /Subtype /Link /Rect [" + numbers(r) + "] /Border [0 0 1] /A << /S /URI /URI (https://example.org/) >> >>";
  };
  auto page = [&](const std::string& name, const std::vector<std::string>& lines, const std::vector<std::string>& annots) {
    std::string content;
    for (size_t k = 0; k < lines.size(); ++k) content += TextAt(lines[k], 12, 72, baselines[k]);
    return AnnotatedPage("annots-" + name, content + kFooter, annots);
  };
  std::string source = page("source", was,
                            {markup({over(was, 1, "grey cat")}), markup({over(was, 0, "lazy old dog")}),
                             link(over(was, 0, "brown fox")), link(stays)});
  // The paragraph's box as it was and as it is, as pdftotext shows the page (y downwards).
  const Box before{70, 78, 560, 110}, para{70, 78, 560, 124};
  const std::vector<AnnotCase> cases = {
      {"moved with their words",
       {markup({over(now, 1, "grey cat")}), markup({over(now, 0, "lazy"), over(now, 1, "old dog")}),
        link(over(now, 0, "brown fox")), link(stays)},
       nullptr},
      {"drawn tighter about their words",
       {markup({over(now, 1, "grey cat", 0.8)}), markup({over(now, 0, "lazy", 0.8), over(now, 1, "old dog", 0.8)}),
        link(over(now, 0, "brown fox", 0.8)), link(stays)},
       nullptr},
      {"a highlight left where its words were",
       {markup({over(was, 1, "grey cat")}), markup({over(now, 0, "lazy"), over(now, 1, "old dog")}),
        link(over(now, 0, "brown fox")), link(stays)},
       "no longer over 'grey' 'cat'; newly over 'while' 'the'"},
      {"a highlight left whole on its line",
       {markup({over(now, 1, "grey cat")}), markup({Box{over(now, 0, "lazy").xMin, 697, over(was, 0, "lazy old dog").xMax, 710}}),
        link(over(now, 0, "brown fox")), link(stays)},
       "no longer over 'old' 'dog'; newly over -"},
      {"a link away from the paragraph moved",
       {markup({over(now, 1, "grey cat")}), markup({over(now, 0, "lazy"), over(now, 1, "old dog")}),
        link(over(now, 0, "brown fox")), link(Box{stays.xMin + 5, stays.yMin, stays.xMax + 5, stays.yMax})},
       "away from the paragraph, moved"},
  };
  ExpectAnnotCases(source, cases, [&](const AnnotCase& c) { return page(c.name, now, c.annots); }, before, para, 3,
                   "two highlights and a link over the paragraph", false);
}

// Annotations drawn over words, on pages written here: typing "Zebra" at the start of a paragraph
// moved its first line's words along it and took "old dog" on to the next line, which took a line
// more, and the paragraph below went down that line. An ink stroke under "quick brown" (of many
// points), a caret after "fox" and a square about "habitant" below moved with their words; a square
// about "lazy old", whose words went apart, stayed. Each left where it was, moved twice as far, moved with some
// of the words it lay over, or moved with its strokes left behind, is a fault of that annotation.
TEST(TypingCheck, DrawnAnnotationsGoWithTheirWords) {
  const std::vector<std::string> was = {"Guidance for editors: the quick brown fox jumps over the lazy old dog",
                                        "while the grey cat watches from the warm window sill of a house and all",
                                        "Pellentesque habitant morbi tristique senectus et netus"},
                                 now = {"Zebra Guidance for editors: the quick brown fox jumps over the lazy",
                                        "old dog while the grey cat watches from the warm window sill of a house", "and all",
                                        "Pellentesque habitant morbi tristique senectus et netus"};
  const double baselinesWas[] = {700, 686, 664}, baselinesNow[] = {700, 686, 672, 650};
  // Where words of a line stand (points, y upwards), with a point about them.
  auto over = [&](bool typed, size_t line, const std::string& words) {
    const std::string& l = (typed ? now : was)[line];
    double x = 72 + TextWidth(l.substr(0, l.find(words)), kHelvetica, 12), y = (typed ? baselinesNow : baselinesWas)[line];
    return Box{x - 1, y - 4, x + TextWidth(words, kHelvetica, 12) + 1, y + 11};
  };
  auto numbers = [](const Box& r) { return Num(r.xMin) + " " + Num(r.yMin) + " " + Num(r.xMax) + " " + Num(r.yMax); };
  auto moved = [](Box b, double dx, double dy) { return Box{b.xMin + dx, b.yMin + dy, b.xMax + dx, b.yMax + dy}; };
  auto square = [&](const Box& r) { return "<< /Type /Annot /Subtype /Square /Rect [" + numbers(r) + "] /C [0 0 1] >>"; };
  // A stroke under the box's words, two points under their baseline, of as many points as a pen
  // gives (pdf_annots.py writes them on one long line); its box moved by dx, itself by sx.
  auto ink = [&](const Box& r, double dx, double sx) {
    std::string points;
    const int n = 30000;
    for (int k = 0; k < n; ++k)
      points += Num(r.xMin + 1 + sx + (r.xMax - r.xMin - 2) * k / (n - 1)) + " " + Num(r.yMin + 2) + " ";
    return "<< /Type /Annot /Subtype /Ink /Rect [" + numbers(moved(r, dx, 0)) + "] /InkList [[" + points +
           "]] /C [1 0 0] >>";
  };
  auto caret = [&](const Box& r) {
    return "<< /Type /Annot /Subtype /Caret /Rect [" + numbers(Box{r.xMax - 3, r.yMin + 1, r.xMax + 3, r.yMin + 10}) + "] >>";
  };
  // A circle drawn by hand about the box's words, moved by dx: its stroke passes near the first
  // letter only, and goes round the rest.
  auto circle = [&](const Box& r, double dx) {
    double cx = (r.xMin - 1 + r.xMax + 11) / 2 + dx, rx = (r.xMax - r.xMin + 12) / 2, cy = r.yMin + 8;
    std::string points;
    for (int k = 0; k < 24; ++k)
      points += Num(cx - rx * std::cos(k * M_PI / 12)) + " " + Num(cy + 10 * std::sin(k * M_PI / 12)) + " ";
    return "<< /Type /Annot /Subtype /Ink /Rect [" + numbers(Box{cx - rx - 1, cy - 11, cx + rx + 1, cy + 11}) +
           "] /InkList [[" + points + "]] /C [0 0.6 0] >>";
  };
  auto page = [&](const std::string& name, bool typed, const std::vector<std::string>& annots) {
    const std::vector<std::string>& lines = typed ? now : was;
    std::string content;
    for (size_t k = 0; k < lines.size(); ++k) content += TextAt(lines[k], 12, 72, (typed ? baselinesNow : baselinesWas)[k]);
    return AnnotatedPage("drawn-" + name, content + kFooter, annots);
  };
  const double along = TextWidth("Zebra ", kHelvetica, 12);
  const Box quick = over(false, 0, "quick brown"), fox = over(false, 0, "fox"), habitant = over(false, 2, "habitant"),
            lazy = over(false, 0, "lazy old");
  std::string source = page("source", false, {square(habitant), ink(quick, 0, 0), caret(fox), square(lazy), circle(lazy, 0)});
  // The paragraph's box as it was and as it is, as pdftotext shows the page (y downwards).
  const Box before{70, 78, 560, 110}, para{70, 78, 560, 124};
  const std::vector<AnnotCase> cases = {
      {"moved with their words",
       {square(moved(habitant, 0, -14)), ink(quick, along, along), caret(moved(fox, along, 0)), square(lazy), circle(lazy, 0)},
       nullptr},
      {"a square left where its words were",
       {square(habitant), ink(quick, along, along), caret(moved(fox, along, 0)), square(lazy), circle(lazy, 0)},
       "over 'habitant', which moved by 0, 14: moved by 0, 0"},
      {"a stroke moved twice as far",
       {square(moved(habitant, 0, -14)), ink(quick, 2 * along, 2 * along), caret(moved(fox, along, 0)), square(lazy), circle(lazy, 0)},
       "over 'quick' 'brown', which moved by 34.7"},
      {"a stroke moved without its strokes",
       {square(moved(habitant, 0, -14)), ink(quick, along, 0), caret(moved(fox, along, 0)), square(lazy), circle(lazy, 0)},
       ", not as one"},
      {"a caret left behind",
       {square(moved(habitant, 0, -14)), ink(quick, along, along), caret(fox), square(lazy), circle(lazy, 0)},
       "Caret at"},
      {"a square over words gone apart moved with some of them",
       {square(moved(habitant, 0, -14)), ink(quick, along, along), caret(moved(fox, along, 0)), square(moved(lazy, along, 0)), circle(lazy, 0)},
       "over 'lazy' 'old', which moved apart"},
      {"a circle about words gone apart moved with the one its stroke passes",
       {square(moved(habitant, 0, -14)), ink(quick, along, along), caret(moved(fox, along, 0)), square(lazy),
        circle(lazy, along)},
       "'lazy' 'old' 'dog' 'house', which moved apart: moved by 34.7"},
  };
  ExpectAnnotCases(source, cases, [&](const AnnotCase& c) { return page(c.name, true, c.annots); }, before, para, 4,
                   "the stroke, the caret, the square and the circle about \"lazy old\" over the paragraph", true);
}

// Annotations drawn over a justified line that typing laid out anew, on pages written here: the
// line's words stayed on it, in their order, each moved along by its own amount (its spaces
// stretched afresh). An ink stroke under "grey cat" goes with them, spread as they spread or moved
// within their moves; left where it was, or moved past them, it lies over other words.
TEST(TypingCheck, AStrokeOverALineLaidAnewGoesWithItsWords) {
  const std::vector<std::string> was = {"Guidance for editors: the quick brown fox jumps over the lazy old dog",
                                        "while the grey cat watches from the warm window sill of a house, and",
                                        "nobody says a word about the weather or the garden at the end of it,",
                                        "so the road goes on."},
                                 now = {"Zebra Guidance for editors: the quick brown fox jumps over the lazy",
                                        "old dog while the grey cat watches from the warm window sill of a",
                                        "house, and nobody says a word about the weather or the garden at the",
                                        "end of it, so the road goes on."};
  auto page = [&](const std::string& name, const std::vector<std::string>& lines, const std::vector<std::string>& annots) {
    return AnnotatedPage("along-" + name, JustifiedText(lines, 12, 72, 700, 445, 14) + kFooter, annots);
  };
  // Where "grey" began and "cat" ended, and how far each went (pdftotext's boxes, y downwards).
  std::vector<Word> wordsWas = Words(page("bare-was", was, {}), 1), wordsNow = Words(page("bare-now", now, {}), 1);
  const Word *greyWas = WordOf(wordsWas, "grey"), *catWas = WordOf(wordsWas, "cat"), *greyNow = WordOf(wordsNow, "grey"),
             *catNow = WordOf(wordsNow, "cat");
  ASSERT_TRUE(greyWas && catWas && greyNow && catNow);
  const double x0 = greyWas->box.xMin, x1 = catWas->box.xMax, y = 792 - catWas->box.yMax + 1;
  const double g = greyNow->box.xMin - x0, c = catNow->box.xMax - x1;
  ASSERT_GT(std::fabs(c - g), 0.2) << "the words move apart";
  // A stroke under the words from a to b, of a few points; its box about it.
  auto ink = [&](double a, double b) {
    return "<< /Type /Annot /Subtype /Ink /Rect [" + Num(a - 1) + " " + Num(y - 3) + " " + Num(b + 1) + " " + Num(y + 1) +
           "] /InkList [[" + Num(a) + " " + Num(y) + " " + Num((a + b) / 2) + " " + Num(y - 1) + " " + Num(b) + " " + Num(y) +
           "]] /C [1 0 0] >>";
  };
  std::string source = page("source", was, {ink(x0, x1)});
  const Box before{70, 85, 450, 140}, para{70, 85, 450, 140};
  const std::vector<AnnotCase> cases = {
      {"spread with its words", {ink(x0 + g, x1 + c)}, nullptr},
      {"moved by their mean move", {ink(x0 + (g + c) / 2, x1 + (g + c) / 2)}, nullptr},
      {"left where it was", {ink(x0, x1)}, "which shifted along their line by"},
      {"moved past them", {ink(x0 + c + 3, x1 + c + 3)}, "which shifted along their line by"},
  };
  ExpectAnnotCases(source, cases, [&](const AnnotCase& k) { return page(k.name, now, k.annots); }, before, para, 1,
                   "the stroke under \"grey cat\" over the paragraph", true);
}

// Annotations over no words below a paragraph that grew a line, on pages written here: the form
// below it went down a line. A check box beside its option and a button at the end of the option's
// row go down with them; one by the footer, which stayed, stays. Left where they were beside the
// row (the button with its caption, which its appearance draws), or gone down with it by the
// footer, they are faults.
TEST(TypingCheck, FieldsBelowAParagraphGoWithWhatWentDown) {
  const std::vector<std::string> &was = kTwoLinesWas, &now = kTwoLinesNow;
  auto page = [&](const std::string& name, bool typed, const std::vector<std::string>& annots) {
    const std::vector<std::string>& lines = typed ? now : was;
    double row = typed ? 636 : 650;
    std::string content;
    for (size_t k = 0; k < lines.size(); ++k) content += TextAt(lines[k], 12, 72, 700 - 14 * static_cast<double>(k));
    content += TextAt("Option 1", 10, 90, row) + TextAt("Option 2", 10, 200, row);
    // The button's caption, drawn by its appearance (object 10).
    const std::string caption = "BT /F1 10 Tf 20 5 Td (Clear) Tj ET";
    return AnnotatedPage("fields-" + name, content + kFooter, annots,
                         {"<< /Type /XObject /Subtype /Form /BBox [0 0 70 16] /Resources << /Font << /F1 5 0 R >> >> "
                          "/Length " + std::to_string(caption.size()) + " >>\nstream\n" + caption + "\nendstream"});
  };
  auto field = [](const std::string& name, double x0, double y0, double x1, double y1) {
    return "<< /Type /Annot /Subtype /Widget /FT /Btn /T (" + name + ") /Rect [" + Num(x0) + " " + Num(y0) + " " + Num(x1) +
           " " + Num(y1) + "] /F 4" + (name == "clear" ? " /AP << /N 10 0 R >>" : "") + " >>";
  };
  // The check box, the button and the field by the footer, gone down by what.
  auto fields = [&](double box, double button, double footer) {
    return std::vector<std::string>{field("box", 76, 647 - box, 86, 657 - box), field("clear", 330, 645 - button, 400, 661 - button),
                                    field("footer", 300, 55 - footer, 360, 67 - footer)};
  };
  std::string source = page("source", false, fields(0, 0, 0));
  const Box before{70, 78, 560, 110}, para{70, 78, 560, 124};
  const std::vector<AnnotCase> cases = {
      {"down with the row", fields(14, 14, 0), nullptr},
      {"a check box left where it was", fields(0, 14, 0), "beside 'Option', which went down, did not go with it"},
      {"a button left where it was", fields(14, 0, 0), "beside '2', which went down, did not go with it"},
      {"the field by the footer gone down", fields(14, 14, 14), "away from the paragraph, moved"},
  };
  ExpectAnnotCases(source, cases, [&](const AnnotCase& c) { return page(c.name, true, c.annots); }, before, para, 0,
                   "no field over the paragraph", true);
}

// Links over words nobody sees, on pages written here: a paragraph painted over by a white box
// drawn after it (a menu a web page hides under its header) was typed into, and its hidden words
// moved. Links over them stay where they were: over what the page shows there. Moved with the
// hidden words, one is a fault, though it lies over the same words as before; a link over the
// words a reader sees beside them goes with those.
TEST(TypingCheck, LinksOverWordsNobodySeesStay) {
  const std::string hidden = "Determination de la qualite des avis", shown = "Utiliser le verificateur";
  auto page = [&](const std::string& name, bool typed, const std::vector<std::string>& annots) {
    return AnnotatedPage("unseen-" + name,
                         TextAt((typed ? "Zebra " : "") + hidden, 10, 90, 700) + "1 g 36 690 540 30 re f 0 g\n" +
                             TextAt(shown, 10, 90, 660) + kFooter,
                         annots);
  };
  auto link = [](double x0, double y0, double x1, double y1) {
    return "<< /Type /Annot /Subtype /Link /Rect [" + Num(x0) + " " + Num(y0) + " " + Num(x1) + " " + Num(y1) +
           "] /Border [0 0 1] /A << /S /URI /URI (https://example.org/) >> >>";
  };
  const double zebra = TextWidth("Zebra ", kHelvetica, 10), item = 90 + TextWidth("Determination", kHelvetica, 10);
  std::string source = page("source", false, {link(90, 697, item, 710), link(90, 657, 130, 670)});
  const Box before{85, 85, 300, 98}, para{85, 85, 340, 98};
  const std::vector<AnnotCase> cases = {
      {"staying over what the page shows", {link(90, 697, item, 710), link(90, 657, 130, 670)}, nullptr},
      {"moved with the words nobody sees", {link(90 + zebra, 697, item + zebra, 710), link(90, 657, 130, 670)},
       "over words nobody sees, moved"},
  };
  ExpectAnnotCases(source, cases, [&](const AnnotCase& c) { return page(c.name, true, c.annots); }, before, para, 0,
                   "no link over words a reader sees of the paragraph", true);
}

// An underline under "lazy old dog" at the end of a paragraph's first line, on pages written here
// as typing "Zebra" at its start lays them out ("old dog" goes on to the second line). Split with
// its words over the two lines, drawn twice each under a clip that keeps its part under its words,
// the rule underlines the same words. Left where it was, it underlines others; its two parts drawn
// whole reach past their words into the margins, and underline none.
TEST(TypingCheck, AnUnderlineGoesWithItsWordsOverLines) {
  const std::vector<std::string> &was = kTwoLinesWas, &now = kTwoLinesNow;
  const double baselines[] = {700, 686, 672};
  auto at = [](const std::string& line, const std::string& words) {
    return 72 + TextWidth(line.substr(0, line.find(words)), kHelvetica, 12);
  };
  const double length = TextWidth("lazy old dog", kHelvetica, 12);
  // The rule drawn from x on the line's baseline, where clipped only between from and to.
  auto rule = [&](double x, size_t line, double from = -1, double to = -1) {
    std::string clip = from < 0 ? "" : Num(from) + " " + Num(baselines[line] - 4) + " " + Num(to - from) + " 16 re W n ";
    return "q " + clip + "1 0 0 1 " + Num(x) + " " + Num(baselines[line] - 1.8) + " cm 0 0 " + Num(length) + " 0.6 re f Q\n";
  };
  auto page = [&](const std::string& name, const std::vector<std::string>& lines, const std::string& rules) {
    std::string content;
    for (size_t k = 0; k < lines.size(); ++k) content += TextAt(lines[k], 12, 72, baselines[k]);
    return PageFile("underline-" + name, content + rules);
  };
  std::string source = page("source", was, rule(at(was[0], "lazy"), 0));
  const double lazy = at(now[0], "lazy"), old = at(now[1], "old");
  const double parted = TextWidth("lazy ", kHelvetica, 12);
  struct Case {
    const char* name;
    std::string rules;
    bool right;
  } cases[] = {
      {"split with its words",
       rule(lazy, 0, lazy, lazy + TextWidth("lazy", kHelvetica, 12)) +
           rule(old - parted, 1, old, old + TextWidth("old dog", kHelvetica, 12)),
       true},
      {"left where it was", rule(at(was[0], "lazy"), 0), false},
      {"split, its parts drawn whole", rule(lazy, 0) + rule(old - parted, 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string edited = page(c.name, now, c.rules);
    std::string faults = UnderlineFaults(TracePage(source, 1), TracePage(edited, 1), Words(source, 1), Words(edited, 1), {"Zebra"});
    EXPECT_EQ(faults.empty(), c.right) << faults;
  }
}

// Typing at spots of a two-line paragraph, as a user clicks and types: after a word, joined to it,
// inside one, where the End key takes the caret on the first line (the typed words go on to the
// second) and on the last, and at the start of the paragraph holding a word. The check finds the
// typed words where they were typed and holds the words before and after to their places. But
// typed at the paragraph's start instead of the spot, or with the words before the spot moved on
// (a space typed before them too), it says so.
TEST(TypingCheck, TypingAtASpotIsCheckedAroundIt) {
  std::string source = TwoLines("spots", "", "");
  auto elsewhere = [](IQndCore_Document* doc, IQndCore_Paragraph* p, int, const std::wstring& typed) {
    TypeLikeTheEditor(doc, p, 0, typed, L"DejaVu Sans");
  };
  auto indented = [](IQndCore_Document* doc, IQndCore_Paragraph* p, int at, const std::wstring& typed) {
    TypeLikeTheEditor(doc, p, at, typed, L"DejaVu Sans");
    TypeLikeTheEditor(doc, p, 0, L" ", L"DejaVu Sans");
  };
  struct Case {
    const char* name;
    Spot::Where where;
    const char* at;
    std::wstring typed;
    TypeAtFn type;
    const char* fault;  // in what the check says; null: nothing
  } cases[] = {
      {"after a word", Spot::kAfter, "quick", L" Zebra", nullptr, nullptr},
      {"joined to the word before", Spot::kAfter, "quick", L"Zebra", nullptr, nullptr},
      {"inside a word", Spot::kAfter, "qui", L"ZEBRA", nullptr, nullptr},
      {"End on the first line", Spot::kLineEnd, "quick", L" ZEBRA gnu", nullptr, nullptr},
      {"End on the last line", Spot::kLineEnd, "grey", L" ZEBRA gnu", nullptr, nullptr},
      {"at the start of the paragraph", Spot::kStart, "grey", L"Zebra ", nullptr, nullptr},
      {"typed at the start instead", Spot::kAfter, "quick", L" Zebra", elsewhere, "typedWhereTyped"},
      {"the words before moved on", Spot::kAfter, "quick", L" Zebra", indented, "the words before the typed ones moved on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spot spot;
    spot.at = c.at;
    spot.where = c.where;
    std::string said;
    for (const std::string& message : FailuresOf([&] { TypeAtSpotAndCheck(source, 1, "", c.typed, &spot, nullptr, nullptr, c.type); }))
      said += message + "\n";
    if (c.fault) {
      EXPECT_NE(said.find(c.fault), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "");
    }
  }
}

// A paragraph with a mark filled under "quick brown" (a highlight drawn before the words): typed
// into, the mark goes with its words and the check finds nothing. But with the mark put back where
// it was (as it once stayed), the marked words that left it and the words that went onto it are
// drawn differently, each of them, and nothing else is said; with a filled box about the two lines
// put back as well (no mark), the words that went onto it or off it are the same words over another
// ground.
TEST(TypingCheck, AMarkLeftBehindIsAFault) {
  struct Case {
    const char* name;
    const char* box;  // filled before the words
    bool putBack;     // the box put back where it was after typing
    std::vector<std::string> faulty;
  } cases[] = {
      {"as typed", "1 0.75 0.6 rg 205.86 697 66.07 12 re f 0 g\n", false, {}},
      {"its mark put back", "1 0.75 0.6 rg 205.86 697 66.07 12 re f 0 g\n", true, {"editors:", "the", "brown"}},
      {"a box about two lines put back", "1 0.75 0.6 rg 205.86 683 66.07 26 re f 0 g\n", true, {}},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = TwoLines("mark-source-" + std::to_string(made++), c.box, "");
    bool putBack = c.putBack;
    auto type = [putBack](IQndCore_Document* doc, IQndCore_Paragraph* p, const std::wstring& typed) {
      IQndCore_Font* font = FontFor(doc, p, typed);
      ASSERT_NE(font, nullptr);
      ASSERT_TRUE(p->InsertText(0, font, p->GetFontSizeAt(0), p->GetTextColorAt(0), typed.c_str(), 0, 0, 0, nullptr));
      if (!putBack) return;
      IQndCore_Page* page = doc->GetPage(0);
      int paths = 0;
      for (int i = 0; i < page->GetObjectCount(); ++i) {
        IQndCore_PageObject* o = page->GetObject(i);
        if (o->GetType() != QNDCORE_PAGEOBJ_PATH) continue;
        QndCore_FloatRect box;
        o->GetBBox(&box);
        o->Translate(205.86f - box.left, 0);
        ++paths;
      }
      page->Release();
      ASSERT_EQ(paths, 1);
    };
    std::set<std::string> faulty;
    auto typing = [&] { TypeAtStartAndCheck(source, 1, "Guidance", L"Zebra ", nullptr, type); };
    for (const std::string& message : FailuresOf(typing)) {
      std::smatch word;
      if (message.find("drawn differently") != std::string::npos &&
          std::regex_search(message, word, std::regex(R"re(: (\S+) on line \d+)re")))
        faulty.insert(word[1]);
      else
        ADD_FAILURE() << message;
    }
    EXPECT_EQ(faulty, std::set<std::string>(c.faulty.begin(), c.faulty.end()));
  }
}

// What the check lets pass since lines may break after a hyphen inside a word, right-aligned lines
// grow to the left and lines ending together among ragged ones are no justified text, each made into
// a fault of that shape by an edit after the typing: the check still fails it.
TEST(TypingCheck, WhatALayoutMayDoIsNoLicenceForItsFaults) {
  auto lines = [](const std::vector<std::string>& texts, int align, double size, double step) {
    std::string out;
    for (size_t k = 0; k < texts.size(); ++k) {
      double w = TextWidth(texts[k], kHelvetica, size);
      out += TextAt(texts[k], size, align == 2 ? 540 - w : 72, 700 - step * static_cast<double>(k));
    }
    return out;
  };
  // The typing as the check types, then the fault.
  auto typeThen = [](const std::function<void(IQndCore_Paragraph*)>& fault) {
    return [fault](IQndCore_Document* doc, IQndCore_Paragraph* p, const std::wstring& typed) {
      IQndCore_Font* font = FontFor(doc, p, typed);
      ASSERT_NE(font, nullptr);
      ASSERT_TRUE(p->InsertText(0, font, p->GetFontSizeAt(0), p->GetTextColorAt(0), typed.c_str(), 0, 0, 0, nullptr));
      fault(p);
    };
  };
  auto indexOf = [](IQndCore_Paragraph* p, const std::wstring& what) {
    std::wstring text = p->GetText(0, p->GetCharCount() - 1);
    size_t at = text.find(what);
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
  };
  const std::string hyphened = lines({"Guidance for editors: the quick brown fox jumps over a long-established",
                                      "fence while the grey cat watches from the warm sill and all"},
                                     0, 12, 14);
  const std::string rightAligned =
      lines({"Creating a Radio Check Box for a Form", "AcroForm Sample of the Year", "Second Edition"}, 2, 12, 16);
  const std::string ragged = RaggedEndingTogether();
  struct Case {
    const char* name;
    const std::string* content;
    std::function<void(IQndCore_Paragraph*)> fault;
    const char* said;  // a failure that says so, or null: any failure
  } cases[] = {
      {"the hyphen a line broke after dropped", &hyphened,
       [&](IQndCore_Paragraph* p) {
         int at = indexOf(p, L"long-");
         ASSERT_GE(at, 0);
         ASSERT_EQ(p->DeleteRange(at + 4, at + 5, nullptr), 1);
         IQndCore_Font* font = p->GetFontAt(at);
         ASSERT_TRUE(p->InsertText(at + 4, font, p->GetFontSizeAt(at), p->GetTextColorAt(at), L" ", 0, 0, 0, nullptr));
       },
       nullptr},
      {"a word broken where it would have fitted", &hyphened,
       [&](IQndCore_Paragraph* p) {
         int at = indexOf(p, L"quick");
         ASSERT_GE(at, 0);
         ASSERT_TRUE(p->InsertLineBreak(at + 2, nullptr));
       },
       "a word broken inside"},
      {"right-aligned lines laid from the left", &rightAligned,
       [](IQndCore_Paragraph* p) { ASSERT_TRUE(p->SetAlignment(0, p->GetCharCount() - 1, 0, nullptr)); },
       "ends off the paragraph's edge"},
      {"ragged lines justified", &ragged,
       [](IQndCore_Paragraph* p) { ASSERT_TRUE(p->SetAlignment(0, p->GetCharCount() - 1, 3, nullptr)); }, nullptr},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = Temp("licence-" + std::to_string(made++) + ".pdf");
    std::ofstream(source, std::ios::binary) << OnePage(*c.content + kFooter, "", "");
    std::vector<std::string> failures =
        FailuresOf([&] { TypeAtStartAndCheck(source, 1, "", L"Zebra ", nullptr, typeThen(c.fault)); });
    EXPECT_FALSE(failures.empty()) << "the check lets the fault pass";
    if (c.said) {
      bool found = false;
      for (const std::string& f : failures) found = found || f.find(c.said) != std::string::npos;
      EXPECT_TRUE(found) << "no failure says \"" << c.said << "\"";
    }
  }
}

// A justified line laid anew: its spaces are alike but for the kerns its words keep toward the spaces
// after them (one of 0.36 pt here). A space narrower or wider than the kern makes it, or a kern the
// page did not set, is a fault.
TEST(TypingCheck, JustifiedSpacesDifferByTheWordsKernsAlone) {
  // Lines of words 20 pt wide from 72, each gap given; the last ends at the edge.
  struct Case {
    const char* name;
    double gaps[3];
    std::vector<double> kerns;
    bool right;
  } cases[] = {
      {"alike but for a kern", {5, 4.64, 5}, {0, -0.36, 0, 0}, true},
      {"alike", {5, 5, 5}, {0, 0, 0, 0}, true},
      {"a kern the page did not set", {5, 4.64, 5}, {0, 0, 0, 0}, false},
      {"wider where the kern narrows it", {5, 5.36, 5}, {0, -0.36, 0, 0}, false},
      {"unlike by more than the kern", {5, 4.2, 5}, {0, -0.36, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Box> line;
    double x = 72;
    for (int k = 0; k < 4; ++k) {
      line.push_back({x, 100, x + 20, 112});
      if (k < 3) x += 20 + c.gaps[k];
    }
    EXPECT_EQ(FailuresOf([&] { ExpectJustifiedLine(line, c.kerns, x + 20, false, 0); }).empty(), c.right);
  }
}

// Lines that end within half a point of each other are justified where some full line has its gaps
// between words set otherwise than the last line's, wider or narrower (as TeX sets them), but not
// where every gap is alike (a browser's ragged paragraph, two of whose lines end 0.45 pt apart by
// chance; fixed-pitch lines of one length, ending together), nor where lines ending together have
// gaps a producer rounded apart; words a font change parts, closer than a space, have no gap between
// them.
TEST(TypingCheck, LinesEndingTogetherAreJustifiedByTheirGaps) {
  struct Case {
    const char* name;
    std::vector<std::vector<double>> gaps;  // each line's, from the first
    double edge;                            // the edge the lines are justified to, or -1
    double third = 359.55;                  // where the third line ends
  } cases[] = {
      {"ragged, every gap alike", {{3.3, 3.3, 3.3}, {3.3, 3.3}, {3.3, 3.3, 3.3}, {3.3}}, -1},
      {"ragged, a word a font change parts", {{3.3, 0, 3.3}, {3.3, 3.3}, {3.3, 3.3, 3.3}, {3.3}}, -1},
      {"justified, a line's gaps widened", {{3.3, 3.3, 3.3}, {3.3, 3.3}, {4.4, 4.4, 4.4}, {3.3}}, 360},
      {"justified, a line's gaps narrowed", {{2.6, 2.6, 2.6}, {3.3, 3.3}, {3.3, 3.3, 3.3}, {3.3}}, 360},
      {"justified, lines ending together, gaps a hair wider", {{3.5, 3.5, 3.5}, {3.3, 3.3}, {3.3, 3.3, 3.3}, {3.3}}, 360,
       359.995},
      {"ragged, lines ending together, every gap alike", {{3.3, 3.3, 3.3}, {3.3, 3.3}, {3.3, 3.3, 3.3}, {3.3}}, -1, 359.995},
      {"ragged, lines ending together, gaps rounded apart", {{3.3, 3.17, 3.3}, {3.3, 3.3}, {3.25, 3.3, 3.3}, {3.3}}, -1,
       359.995},
  };
  // Words 20 pt wide from 72, the last of a line reaching its end: the first and third lines end
  // 0.45 pt apart (or as the case says), the second and last short.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double ends[] = {360, 300, c.third, 150};
    std::vector<std::vector<Word>> lines;
    for (size_t k = 0; k < c.gaps.size(); ++k) {
      double y = 100 + 14 * static_cast<double>(k), x = 72;
      lines.emplace_back();
      for (double gap : c.gaps[k]) {
        lines.back().push_back({"word", {x, y, x + 20, y + 12}});
        x += 20 + gap;
      }
      lines.back().push_back({"word", {x, y, ends[k], y + 12}});
    }
    EXPECT_EQ(JustifiedEdge(lines, {}).edge, c.edge);
  }
}

// The page outside the paragraph, drawn by pdftoppm, which draws a line of some files one way or
// another from run to run (a font the file does not hold): pictures of a word, and of a line drawn
// either way. The edited page drawn the other way is not the edit's doing once the source's own
// drawings show both ways, or once a drawing of the edited page shows the source's way; a word lost
// elsewhere, or the line moved off its place, still is.
TEST(TypingCheck, PixelsPdftoppmDrawsUnlikeItselfAreNotTheEdits) {
  auto page = [](bool word, int way, int lineAt) {
    Picture p;
    p.w = 140;
    p.h = 80;
    p.rgb.assign(static_cast<size_t>(p.w) * p.h * 3, 255);
    auto dark = [&](int x, int y) {
      for (int ch = 0; ch < 3; ++ch) p.rgb[(static_cast<size_t>(y) * p.w + x) * 3 + ch] = 0;
    };
    if (word)
      for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 30; ++x) dark(x, y);
    // The line: upright strokes one way, a solid bar the other.
    for (int y = lineAt; y < lineAt + 12; ++y)
      for (int x = 60; x < 120; ++x)
        if (way == 2 ? y < lineAt + 6 : x % 4 < 2) dark(x, y);
    return p;
  };
  const Box none{-1, -1, -1, -1};
  Picture one = page(true, 1, 40), other = page(true, 2, 40);
  struct Case {
    const char* name;
    std::vector<Picture> ins, outs;
    bool right;
  } cases[] = {
      {"drawn the other way, the source drawn once", {one}, {other}, false},
      {"drawn the other way, the source drawn both ways", {one, other}, {other}, true},
      {"a drawing of the edited page as the source's", {one, one}, {other, one}, true},
      {"a word lost elsewhere", {one, other}, {page(false, 2, 40)}, false},
      {"the line moved off its place", {one, other}, {page(true, 2, 60)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DiffOutsideNoise(c.ins, c.outs, none, 0) <= kSnapPixels, c.right);
  }
}

// Words in lines as pdftotext boxes them: a line's last word on a line of its own, in a font whose
// boxes reach well into the lines beside it (Distiller's Type 3 fonts: 19.76 pt boxes, lines 13.56
// pt apart), is a line of its own; a smaller word raised within a line stays with it.
TEST(ParagraphEdits, TypingCheckReadsLinesAsDrawn) {
  auto word = [](const char* text, double x, double bottom, double height) {
    return Word{text, Box{x, bottom - height, x + 6.0 * std::strlen(text), bottom}};
  };
  std::vector<Word> words;
  for (int k = 0; k < 5; ++k)
    if (k != 3) {
      words.push_back(word("the", 72, 121.78 + 13.56 * k, 19.76));
      words.push_back(word("picture", 100, 121.78 + 13.56 * k, 19.76));
    }
  words.push_back(word("principles.", 72, 121.78 + 13.56 * 3, 19.76));
  words.push_back(word("3", 150, 121.78 + 13.56 * 4 - 4, 12));  // raised within the last line
  std::vector<std::vector<Word>> lines = LinesOfWords(words, Box{0, 0, 612, 792});
  ASSERT_EQ(lines.size(), 5u);
  ASSERT_EQ(lines[3].size(), 1u);
  EXPECT_EQ(lines[3][0].text, "principles.");
  ASSERT_EQ(lines[4].size(), 3u);
  EXPECT_EQ(lines[4][2].text, "3");
}

}  // namespace

}  // namespace edit_test
