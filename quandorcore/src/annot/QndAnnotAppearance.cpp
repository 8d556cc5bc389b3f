/*
 * Builds normal appearance streams for annotations from their dictionary keys. StyleOf gathers
 * colours, border, opacity and line endings into a Style. Build then picks a drawing routine by
 * annotation type; each routine writes PDF operators through a Content writer, and the resulting
 * text, box and transparency are collected in a Built. FillFormDict and NewStream turn a Built
 * into a form XObject whose /GS0 graphics state matches the gs operator that Build emits.
 * WriteAppearance stores the form as /AP /N, reusing a stream the store marks as its own, while
 * NewTransientAppearance returns one without changing the dictionary, its box widened by
 * AppearanceMargin.
 */
#include "annot/QndAnnotAppearance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "annot/QndAnnotImpl.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fxcrt/fx_memory.h"

namespace qndcore {

namespace {

// The usual fraction of a radius at which cubic Bezier control points are placed to approximate a
// quarter circle; Ellipse and RoundedRect both rely on it.
constexpr float kBezierCircle = 0.5523f;
// Line endings: arrow arms are this many border widths long (at least a width of 1), at this
// angle to the line.
constexpr float kArrowLength = 6.5f;
constexpr float kArrowAngle = 0.5236f;  // 30 degrees
// A sticky note's icon is drawn in a box of this many units a side, stretched onto /Rect.
constexpr float kIconUnits = 20;

// A 2D vector used for the geometry of line endings and markup; the helpers below are plain
// component-wise arithmetic.
struct Vec {
  float x, y;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, float k) { return {a.x * k, a.y * k}; }
float Length(Vec a) { return std::sqrt(a.x * a.x + a.y * a.y); }
// Normalises to length 1; a vector shorter than 1e-6 (two coincident points) has no direction, so
// the caller's fallback is returned instead of dividing by almost zero.
Vec Unit(Vec a, Vec fallback) {
  float l = Length(a);
  return l > 1e-6f ? Vec{a.x / l, a.y / l} : fallback;
}
// Counterclockwise rotation by an angle in radians, used to swing arrow arms and the slash off the
// line's direction.
Vec Rotate(Vec a, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  return {a.x * c - a.y * s, a.x * s + a.y * c};
}
Vec V(const AnnotPoint& p) { return {p.x, p.y}; }

// A content stream being written.
class Content {
 public:
  // Writes a number with at most three decimals and no trailing zeros or point, followed by a
  // space; for example 1.5 prints as "1.500" and is trimmed to "1.5 ", and 100 prints as "100.000"
  // and is trimmed to "100 ". A non-finite value is written as 0.
  Content& Num(float v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.3f", std::isfinite(v) ? v : 0.0f);
    // Trailing zeros and a trailing point add nothing.
    char* end = text + std::strlen(text);
    while (end > text && end[-1] == '0') --end;
    if (end > text && end[-1] == '.') --end;
    // Values that round to zero come out as "-0.000" and are trimmed to "-0"; this check and the
    // next one write that case as a plain "0 ".
    if (end == text || (end == text + 1 && text[0] == '-')) {
      m_text += "0 ";
      return *this;
    }
    if (std::strncmp(text, "-0", 2) == 0 && end == text + 2) {
      m_text += "0 ";
      return *this;
    }
    m_text.append(text, static_cast<size_t>(end - text));
    m_text += ' ';
    return *this;
  }
  Content& Pt(Vec p) { return Num(p.x).Num(p.y); }
  // Operators end with a newline, so each operator and its operands form one line of the stream.
  Content& Op(const char* op) {
    m_text += op;
    m_text += '\n';
    return *this;
  }
  Content& MoveTo(Vec p) { return Pt(p).Op("m"); }
  Content& LineTo(Vec p) { return Pt(p).Op("l"); }
  Content& CurveTo(Vec a, Vec b, Vec c) { return Pt(a).Pt(b).Pt(c).Op("c"); }
  Content& Color(const float rgb[3], bool stroke) { return Num(rgb[0]).Num(rgb[1]).Num(rgb[2]).Op(stroke ? "RG" : "rg"); }
  // An ellipse filling the box.
  Content& Ellipse(float l, float b, float r, float t) {
    float cx = (l + r) / 2, cy = (b + t) / 2, rx = (r - l) / 2, ry = (t - b) / 2;
    float kx = rx * kBezierCircle, ky = ry * kBezierCircle;
    MoveTo({cx + rx, cy});
    CurveTo({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
    CurveTo({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
    CurveTo({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
    CurveTo({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
    return Op("h");
  }
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
};

// Drawing settings read once from the annotation so the routines below need not query it again;
// hasStroke and hasFill are true only when the annotation actually has that colour.
struct Style {
  int type = 0;
  bool hasStroke = false, hasFill = false;
  float stroke[3] = {0, 0, 0}, fill[3] = {0, 0, 0};
  float width = 1;
  int border = QNDCORE_BORDER_SOLID;
  float opacity = 1;
  int startEnd = 0, endEnd = 0;
};

// A colour is taken only when its getter returns more than zero, so an annotation without /C or
// /IC leaves the matching has flag false and its components at zero.
Style StyleOf(Annot& a) {
  Style s;
  s.type = a.GetType();
  uint32_t c = 0;
  if (a.GetColor(&c) > 0) {
    s.hasStroke = true;
    ColorComponents(c, s.stroke);
  }
  if (a.GetFillColor(&c) > 0) {
    s.hasFill = true;
    ColorComponents(c, s.fill);
  }
  s.width = a.GetBorderWidth();
  s.border = a.GetBorderStyle();
  s.opacity = a.GetOpacity();
  a.GetLineEnds(&s.startEnd, &s.endEnd);
  return s;
}

// Arrow arms scale with the border but never drop below the length for width 1; width 2 gives 13,
// and width 0.5 gives 6.5.
float ArrowLength(float width) { return kArrowLength * std::max(width, 1.0f); }

bool HasEnding(int e) { return e != QNDCORE_LINE_END_NONE; }

// The dash of a dashed border, or nothing.
void Dash(Content& out, Annot& a, const Style& s) {
  // Only a dashed border writes a dash. The defaults are 3 on and 3 off; a single /D entry is used
  // for both. An on length that is not positive and finite becomes 3, and an off length that is
  // negative or not finite copies on, so /D [4] writes "[ 4 4 ] 0 d".
  if (s.border != QNDCORE_BORDER_DASHED) return;
  CPDF_Dictionary* bs = a.Dict()->GetDict("BS");
  CPDF_Array* dash = bs ? bs->GetArray("D") : nullptr;
  float on = 3, off = 3;
  if (dash && dash->GetCount() >= 1) {
    on = dash->GetNumberAt(0);
    off = dash->GetCount() >= 2 ? dash->GetNumberAt(1) : on;
  }
  if (!(on > 0 && std::isfinite(on))) on = 3;
  if (!(off >= 0 && std::isfinite(off))) off = on;
  out.Op("[").Num(on).Num(off).Op("] 0 d");
}

// A line ending at tip; out points from the line outwards through tip.
void Ending(Content& out, int style, Vec tip, Vec outward, const Style& s) {
  // The ending's size scales with the border width, which is kept at 1 or more so that thin lines
  // still get visible endings; across is outward turned a quarter counterclockwise.
  float w = std::max(s.width, 1.0f);
  Vec across = {-outward.y, outward.x};
  // Closed endings use b (close, fill, stroke) when there is an interior colour and s (close,
  // stroke) otherwise. Setting the fill colour here leaves it in force for the rest of the stream.
  auto closeShape = [&] {
    if (s.hasFill) {
      out.Color(s.fill, false).Op("b");
    } else {
      out.Op("s");
    }
  };
  switch (style) {
    case QNDCORE_LINE_END_OPEN_ARROW:
    case QNDCORE_LINE_END_CLOSED_ARROW:
    case QNDCORE_LINE_END_ROPEN_ARROW:
    case QNDCORE_LINE_END_RCLOSED_ARROW: {
      bool reverse = style == QNDCORE_LINE_END_ROPEN_ARROW || style == QNDCORE_LINE_END_RCLOSED_ARROW;
      // A normal arrow's arms point back along the line; the reversed styles point them outward,
      // so the head faces the line.
      Vec back = reverse ? outward : outward * -1.0f;
      float len = ArrowLength(s.width);
      Vec a = tip + Rotate(back, kArrowAngle) * len, b = tip + Rotate(back, -kArrowAngle) * len;
      out.MoveTo(a).LineTo(tip).LineTo(b);
      if (style == QNDCORE_LINE_END_OPEN_ARROW || style == QNDCORE_LINE_END_ROPEN_ARROW) {
        out.Op("S");
      } else {
        closeShape();
      }
      break;
    }
    // A square of half side 3w centred on the tip and turned with the line, its corners taken by
    // stepping both along and across.
    case QNDCORE_LINE_END_SQUARE: {
      float h = 3 * w;
      Vec a = tip + outward * h + across * h, b = tip - outward * h + across * h;
      Vec c = tip - outward * h - across * h, d = tip + outward * h - across * h;
      out.MoveTo(a).LineTo(b).LineTo(c).LineTo(d);
      closeShape();
      break;
    }
    case QNDCORE_LINE_END_DIAMOND: {
      float h = 3 * w;
      out.MoveTo(tip + outward * h).LineTo(tip + across * h).LineTo(tip - outward * h).LineTo(tip - across * h);
      closeShape();
      break;
    }
    // Ellipse already closes its path, so B and S are used rather than b and s.
    case QNDCORE_LINE_END_CIRCLE: {
      float r = 3 * w;
      out.Ellipse(tip.x - r, tip.y - r, tip.x + r, tip.y + r);
      if (s.hasFill) {
        out.Color(s.fill, false).Op("B");
      } else {
        out.Op("S");
      }
      break;
    }
    // A bar of length 6w across the line at the tip.
    case QNDCORE_LINE_END_BUTT: {
      float h = 3 * w;
      out.MoveTo(tip + across * h).LineTo(tip - across * h).Op("S");
      break;
    }
    // The slash is the perpendicular turned a further 30 degrees, 4.5w either side of the tip.
    case QNDCORE_LINE_END_SLASH: {
      Vec slash = Rotate(across, -kArrowAngle) * (4.5f * w);
      out.MoveTo(tip + slash).LineTo(tip - slash).Op("S");
      break;
    }
    // Any style with no case here, such as none, draws nothing.
    default:
      break;
  }
}

// Colour, width and dash have to be set before the path is painted for them to apply to it.
void StrokeSetup(Content& out, Annot& a, const Style& s) {
  out.Color(s.stroke, true).Num(s.width).Op("w");
  Dash(out, a, s);
}

// Rectangle and ellipse: the border inside /Rect, filled with the interior colour.
void Shape(Content& out, Annot& a, const Style& s, const CFX_FloatRect& r) {
  // A border of zero width is not drawn. With neither border nor interior there is nothing to
  // paint.
  bool stroke = s.hasStroke && s.width > 0;
  if (!stroke && !s.hasFill) return;
  // Insetting by half the width keeps the stroke inside /Rect, since a stroke is centred on its
  // path.
  float inset = stroke ? s.width / 2 : 0;
  float l = r.left + inset, b = r.bottom + inset, rt = r.right - inset, t = r.top - inset;
  // When the border is wider than the box, the inset edges cross; for a box 10 wide with width 12,
  // rt ends 2 left of l, so both collapse to their middle instead of drawing an inverted shape.
  if (rt < l) l = rt = (l + rt) / 2;
  if (t < b) b = t = (b + t) / 2;
  if (stroke) StrokeSetup(out, a, s);
  if (s.hasFill) out.Color(s.fill, false);
  if (s.type == QNDCORE_ANNOT_CIRCLE) {
    out.Ellipse(l, b, rt, t);
  } else {
    out.Num(l).Num(b).Num(rt - l).Num(t - b).Op("re");
  }
  // B fills and strokes, S only strokes, f only fills, matching which of the two is present.
  out.Op(stroke && s.hasFill ? "B" : stroke ? "S" : "f");
}

// Requires at least one point, as points[0] is read unconditionally; every caller checks the size
// first.
void Path(Content& out, const std::vector<AnnotPoint>& points, bool closed) {
  out.MoveTo(V(points[0]));
  for (size_t i = 1; i < points.size(); ++i) out.LineTo(V(points[i]));
  if (closed) out.Op("h");
}

// The two ends of an open path with their outward directions.
void PathEndings(Content& out, const std::vector<AnnotPoint>& points, const Style& s) {
  // The outward direction at each end runs from its neighbour through the end point; if the two
  // coincide, the fallbacks point left at the start and right at the end.
  if (points.size() < 2 || (!HasEnding(s.startEnd) && !HasEnding(s.endEnd))) return;
  Vec first = V(points[0]), second = V(points[1]);
  Vec last = V(points.back()), beforeLast = V(points[points.size() - 2]);
  Ending(out, s.startEnd, first, Unit(first - second, {-1, 0}), s);
  Ending(out, s.endEnd, last, Unit(last - beforeLast, {1, 0}), s);
}

// The corners of a quadrilateral in the order the file gives them (upper left, upper right,
// lower left, lower right), with its height and its directions along and up.
struct Quad {
  Vec ul, ur, ll, lr;
  Vec along, up;
  float height;
};

// along runs from the lower left to the lower right corner; up is the mean of the two side
// vectors. For ul (0,10), ur (50,10), ll (0,0), lr (50,0), along is (1,0), up is (0,1) and height
// is 10.
Quad QuadAt(const std::vector<AnnotPoint>& p, size_t i) {
  Quad q;
  q.ul = V(p[i]), q.ur = V(p[i + 1]), q.ll = V(p[i + 2]), q.lr = V(p[i + 3]);
  q.along = Unit(q.lr - q.ll, {1, 0});
  Vec up = (q.ul - q.ll + (q.ur - q.lr)) * 0.5f;
  q.height = Length(up);
  q.up = Unit(up, {0, 1});
  return q;
}

// Each markup is drawn per quadrilateral in the stroke colour, and nothing is drawn without one.
// Line width is a 28th of the height but at least 0.5: height 14 gives 0.5, height 28 gives 1.
void TextMarkup(Content& out, Annot& a, const Style& s) {
  if (!s.hasStroke) return;
  std::vector<AnnotPoint> points = a.ReadPoints();
  for (size_t i = 0; i + 3 < points.size(); i += 4) {
    Quad q = QuadAt(points, i);
    float h = q.height, lw = std::max(h / 28, 0.5f);
    switch (s.type) {
      case QNDCORE_ANNOT_HIGHLIGHT: {
        // Rounded ends, as readers draw a highlight.
        Vec out4 = q.along * (h / 4), up4 = q.up * (h / 4);
        out.Color(s.stroke, false).MoveTo(q.ll);
        // Both short sides become curves bulging outward by a quarter of the height, which is why
        // AppearanceMargin widens a highlight's box by that amount.
        out.CurveTo(q.ll - out4 + up4, q.ul - out4 - up4, q.ul).LineTo(q.ur);
        out.CurveTo(q.ur + out4 - up4, q.lr + out4 + up4, q.lr).Op("h").Op("f");
        break;
      }
      case QNDCORE_ANNOT_UNDERLINE:
        out.Color(s.stroke, true).Num(lw).Op("w");
        // The underline is raised by its own width so that it sits just above the quadrilateral's
        // bottom edge.
        out.MoveTo(q.ll + q.up * lw).LineTo(q.lr + q.up * lw).Op("S");
        break;
      case QNDCORE_ANNOT_STRIKEOUT:
        out.Color(s.stroke, true).Num(lw).Op("w");
        out.MoveTo((q.ll + q.ul) * 0.5f).LineTo((q.lr + q.ur) * 0.5f).Op("S");
        break;
      case QNDCORE_ANNOT_SQUIGGLY: {
        // A zigzag with steps of half along the base, alternating between the base and amplitude
        // above it. For height 14 and length 50, half is 1, amplitude is 2.8 and there are 50
        // steps. The step count is capped at 100000.
        float half = std::max(h / 14, 0.5f), amplitude = h / 5;
        float length = Length(q.lr - q.ll);
        Vec base = q.ll + q.up * (lw / 2);
        out.Color(s.stroke, true).Num(lw).Op("w").MoveTo(base);
        int steps = static_cast<int>(std::min(length / half, 100000.0f));
        for (int k = 1; k <= steps; ++k)
          out.LineTo(base + q.along * (half * static_cast<float>(k)) + q.up * (k % 2 ? amplitude : 0));
        out.Op("S");
        break;
      }
      default:
        break;
    }
  }
}

// A filled caret shape curving from the lower left corner up to the top middle and back down to
// the lower right; an empty /Rect or a missing colour draws nothing.
void Caret(Content& out, const Style& s, const CFX_FloatRect& r) {
  if (!s.hasStroke || r.Width() <= 0 || r.Height() <= 0) return;
  float mid = (r.left + r.right) / 2, w = r.Width(), h = r.Height();
  out.Color(s.stroke, false).MoveTo({r.left, r.bottom});
  out.CurveTo({r.left + w * 0.3f, r.bottom + h * 0.3f}, {mid - w * 0.05f, r.top - h * 0.2f}, {mid, r.top});
  out.CurveTo({mid + w * 0.05f, r.top - h * 0.2f}, {r.right - w * 0.3f, r.bottom + h * 0.3f}, {r.right, r.bottom});
  out.Op("h").Op("f");
}

// A rounded rectangle in icon units.
void RoundedRect(Content& out, float l, float b, float r, float t, float radius) {
  float k = radius * (1 - kBezierCircle);
  out.MoveTo({l + radius, b}).LineTo({r - radius, b});
  out.CurveTo({r - k, b}, {r, b + k}, {r, b + radius}).LineTo({r, t - radius});
  out.CurveTo({r, t - k}, {r - k, t}, {r - radius, t}).LineTo({l + radius, t});
  out.CurveTo({l + k, t}, {l, t - k}, {l, t - radius}).LineTo({l, b + radius});
  out.CurveTo({l, b + k}, {l + k, b}, {l + radius, b}).Op("h");
}

// The icon is drawn in a 20 by 20 box that cm stretches onto /Rect; a 24 by 24 rectangle gives a
// scale of 1.2. q and Q keep that scaling and the colours from reaching the rest of the stream.
void NoteIcon(Content& out, Annot& a, const Style& s, const CFX_FloatRect& r) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  static const float kYellow[3] = {1, 1, 0};
  out.Op("q");
  out.Num(r.Width() / kIconUnits).Num(0).Num(0).Num(r.Height() / kIconUnits).Num(r.left).Num(r.bottom).Op("cm");
  // The body is filled with the annotation's colour, or yellow without one; outlines are dark
  // grey, 0.8 icon units wide, with round joins.
  out.Color(s.hasStroke ? s.stroke : kYellow, false).Num(0.25f).Num(0.25f).Num(0.25f).Op("RG").Num(0.8f).Op("w");
  out.Op("1 j");
  // Only the icon name Comment draws a speech bubble; any other name draws the sheet.
  if (std::strcmp(a.GetIconName(), "Comment") == 0) {
    // A speech bubble.
    RoundedRect(out, 1.5f, 5.5f, 18.5f, 18.5f, 3);
    out.Op("B");
    out.MoveTo({5, 5.9f}).LineTo({3.5f, 1.5f}).LineTo({9.5f, 5.9f}).Op("B");
    out.Num(0.25f).Num(0.25f).Num(0.25f).Op("rg");
    for (float y : {14.5f, 11.5f, 8.5f}) out.Num(4.5f).Num(y).Num(11).Num(0.9f).Op("re");
    out.Op("f");
  } else {
    // A sheet with a folded corner.
    out.MoveTo({3, 1}).LineTo({17, 1}).LineTo({17, 14.5f}).LineTo({12.5f, 19}).LineTo({3, 19}).Op("h").Op("B");
    out.MoveTo({12.5f, 19}).LineTo({12.5f, 14.5f}).LineTo({17, 14.5f}).Op("S");
    out.Num(0.25f).Num(0.25f).Num(0.25f).Op("rg");
    for (float y : {11.5f, 8.5f, 5.5f}) out.Num(5.5f).Num(y).Num(9).Num(0.9f).Op("re");
    out.Num(5.5f).Num(14.5f).Num(5).Num(0.9f).Op("re").Op("f");
  }
  out.Op("Q");
}

// An underline border is one line along the bottom, raised by half the width to stay inside /Rect.
// Every other style strokes a rectangle inset by half the width, using the dash from StrokeSetup
// when the border is dashed.
void LinkBorder(Content& out, Annot& a, const Style& s, const CFX_FloatRect& r) {
  if (!s.hasStroke || s.width <= 0) return;
  StrokeSetup(out, a, s);
  float inset = s.width / 2;
  if (s.border == QNDCORE_BORDER_UNDERLINE) {
    out.MoveTo({r.left, r.bottom + inset}).LineTo({r.right, r.bottom + inset}).Op("S");
    return;
  }
  out.Num(r.left + inset).Num(r.bottom + inset).Num(r.Width() - s.width).Num(r.Height() - s.width).Op("re").Op("S");
}

// The result of Build, consumed by FillFormDict and NewStream: content in page space, the box
// (/Rect), and whether a /GS0 graphics state is needed.
struct Built {
  std::string content;
  CFX_FloatRect bbox;
  float opacity = 1;
  bool multiply = false;
};

// Returns false only for types DrawsAppearance rejects or that have no case below. A type that
// draws nothing (a pop-up, a markup without colour) still returns true with empty content, so it
// gets an empty appearance.
bool Build(Annot& a, Built* built) {
  Style s = StyleOf(a);
  if (!DrawsAppearance(s.type)) return false;
  CFX_FloatRect r = a.Dict()->GetRect("Rect");
  r.Normalize();
  built->bbox = r;
  built->opacity = s.opacity;
  built->multiply = s.type == QNDCORE_ANNOT_HIGHLIGHT;
  Content out;
  // This condition must stay the same as the one in FillFormDict, or the stream would name a /GS0
  // its resources do not have.
  if (built->opacity < 1 || built->multiply) out.Op("/GS0 gs");
  switch (s.type) {
    case QNDCORE_ANNOT_SQUARE:
    case QNDCORE_ANNOT_CIRCLE:
      Shape(out, a, s, r);
      break;
    case QNDCORE_ANNOT_LINE:
    case QNDCORE_ANNOT_POLYLINE: {
      std::vector<AnnotPoint> points = a.ReadPoints();
      if (points.size() < 2 || !s.hasStroke) break;
      StrokeSetup(out, a, s);
      Path(out, points, false);
      out.Op("S");
      // Clears the dash so that the line endings are drawn solid even on a dashed line.
      out.Op("[] 0 d");
      PathEndings(out, points, s);
      break;
    }
    case QNDCORE_ANNOT_POLYGON: {
      std::vector<AnnotPoint> points = a.ReadPoints();
      bool stroke = s.hasStroke && s.width > 0;
      if (points.size() < 2 || (!stroke && !s.hasFill)) break;
      if (stroke) StrokeSetup(out, a, s);
      if (s.hasFill) out.Color(s.fill, false);
      Path(out, points, true);
      out.Op(stroke && s.hasFill ? "B" : stroke ? "S" : "f");
      break;
    }
    case QNDCORE_ANNOT_INK: {
      if (!s.hasStroke || s.width <= 0) break;
      // Round caps and joins are used so that a one-point stroke, drawn as a zero-length line,
      // shows as a dot.
      out.Color(s.stroke, true).Num(s.width).Op("w").Op("1 J 1 j");
      for (const Stroke& stroke : a.ReadInk()) {
        if (stroke.size() == 1) {
          out.MoveTo(V(stroke[0])).LineTo(V(stroke[0]));
        } else {
          Path(out, stroke, false);
        }
        out.Op("S");
      }
      break;
    }
    case QNDCORE_ANNOT_HIGHLIGHT:
    case QNDCORE_ANNOT_UNDERLINE:
    case QNDCORE_ANNOT_SQUIGGLY:
    case QNDCORE_ANNOT_STRIKEOUT:
      TextMarkup(out, a, s);
      break;
    case QNDCORE_ANNOT_CARET:
      Caret(out, s, r);
      break;
    case QNDCORE_ANNOT_TEXT:
      NoteIcon(out, a, s, r);
      break;
    case QNDCORE_ANNOT_LINK:
      LinkBorder(out, a, s, r);
      break;
    case QNDCORE_ANNOT_POPUP:
      // A pop-up shows as the reader's own window, never on the page.
      break;
    default:
      return false;
  }
  built->content = out.Text();
  return true;
}

// The form dictionary of an appearance: its box and the graphics state it names.
void FillFormDict(CPDF_Dictionary* dict, const Built& built) {
  // Removing /Matrix leaves the form mapped one to one onto page space, since the content is
  // written in page coordinates and /BBox equals /Rect.
  dict->SetAtName("Type", "XObject");
  dict->SetAtName("Subtype", "Form");
  dict->SetAtRect("BBox", built.bbox);
  dict->RemoveAt("Matrix");
  // Resources are replaced whole, so a reused stream keeps no graphics state from an earlier
  // build.
  CPDF_Dictionary* resources = CPDF_Dictionary::Create();
  if (built.opacity < 1 || built.multiply) {
    CPDF_Dictionary* state = CPDF_Dictionary::Create();
    state->SetAtName("Type", "ExtGState");
    state->SetAtNumber("CA", built.opacity);
    state->SetAtNumber("ca", built.opacity);
    if (built.multiply) state->SetAtName("BM", "Multiply");
    CPDF_Dictionary* states = CPDF_Dictionary::Create();
    states->SetAt("GS0", state);
    resources->SetAt("ExtGState", states);
  }
  dict->SetAt("Resources", resources);
}

CPDF_Stream* NewStream(const Built& built) {
  CPDF_Dictionary* dict = CPDF_Dictionary::Create();
  FillFormDict(dict, built);
  FX_DWORD size = static_cast<FX_DWORD>(built.content.size());
  // The buffer is one byte longer than the content, so a build with empty content still makes a
  // non-zero allocation; it is handed to the new stream along with its dictionary.
  FX_LPBYTE data = static_cast<FX_LPBYTE>(FX_Alloc(size + 1));
  if (size) std::memcpy(data, built.content.data(), size);
  return new CPDF_Stream(data, size, dict);
}

}  // namespace

// The border's half width, or for a line or polyline with endings the arrow length plus a width
// (width 1 gives 7.5). A highlight instead takes a quarter of its tallest quadrilateral's height,
// and other markup takes 0, since markup covers only its quadrilaterals.
float AppearanceMargin(Annot* annot) {
  Style s = StyleOf(*annot);
  float margin = s.width / 2;
  bool endings = (s.type == QNDCORE_ANNOT_LINE || s.type == QNDCORE_ANNOT_POLYLINE) &&
                 (HasEnding(s.startEnd) || HasEnding(s.endEnd));
  if (endings) margin = std::max(margin, ArrowLength(s.width) + s.width);
  if (s.type == QNDCORE_ANNOT_HIGHLIGHT) {
    // The rounded ends reach out by a quarter of the height.
    std::vector<AnnotPoint> points = annot->ReadPoints();
    float h = 0;
    for (size_t i = 0; i + 3 < points.size(); i += 4) h = std::max(h, QuadAt(points, i).height);
    margin = h / 4;
  } else if (GeomKindOf(s.type) == GeomKind::kQuads) {
    margin = 0;
  }
  return margin;
}

// Fails without a document. When /AP /N is a stream the store records as its own, its dictionary
// and data are rewritten in place; otherwise a new indirect stream is added and recorded, so the
// next call reuses it.
bool WriteAppearance(Annot* annot) {
  Built built;
  if (!Build(*annot, &built)) return false;
  CPDF_Dictionary* dict = annot->Dict();
  CPDF_Document* doc = annot->Store() ? annot->Store()->Doc() : nullptr;
  if (!doc) return false;
  CPDF_Dictionary* ap = dict->GetDict("AP");
  CPDF_Object* normal = ap ? ap->GetElementValue("N") : nullptr;
  CPDF_Stream* own = normal && normal->IsStream() && annot->Store()->IsOwnAppearance(normal) ? normal->AsStream() : nullptr;
  if (own) {
    FillFormDict(own->GetDict(), built);
    own->SetData(built.content.data(), static_cast<FX_DWORD>(built.content.size()), FALSE, FALSE);
  } else {
    own = NewStream(built);
    doc->AddIndirectObject(own);
    annot->Store()->NoteOwnAppearance(own);
  }
  // Other states and the down and rollover appearances would show what was there before.
  CPDF_Dictionary* newAp = CPDF_Dictionary::Create();
  // /AP is replaced by a dictionary holding only /N, and /AS is removed, so no state name points
  // into a dictionary that no longer exists.
  newAp->SetAtReference("N", doc, own->GetObjNum());
  dict->SetAt("AP", newAp);
  dict->RemoveAt("AS");
  return true;
}

// Returns null for a null dictionary, for one AnnotTypeOf does not recognise, and for a type Build
// does not draw.
CPDF_Stream* NewTransientAppearance(CPDF_Dictionary* dict) {
  if (!dict || AnnotTypeOf(dict) < 0) return nullptr;
  Annot view(nullptr, dict);
  Built built;
  if (!Build(view, &built)) return nullptr;
  // The file's /Rect may be tighter than what is drawn (a highlight's rounded ends): the box holds
  // both, and the caller draws the form in page space as it is.
  float margin = AppearanceMargin(&view);
  built.bbox.left -= margin;
  built.bbox.bottom -= margin;
  built.bbox.right += margin;
  built.bbox.top += margin;
  return NewStream(built);
}

}  // namespace qndcore
