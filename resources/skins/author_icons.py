#!/usr/bin/env python3
"""Writes the skin icon sources (<name>.icon, see make_skins.py) of every icon the program loads.

    author_icons.py [<Adwaita scalable folder>]      (default /usr/share/icons/Adwaita/scalable)

Run it by hand after changing an icon here; the .icon files it writes are committed, so builds
need neither this script nor the icon theme. Each icon is drawn on a 16 x 16 grid (y downwards, as
SVG) and scaled to its page size; it gets the four state pages a widget reads: normal, hover,
checked (white on the checked blue) and disabled.

Shapes come from two sources:
- GNOME's Adwaita symbolic icons (Debian package adwaita-icon-theme), converted from their SVG
  paths; licence in ADWAITA-LICENSE beside this script (CC-BY-SA-3.0 or LGPL-3, "GNOME Project");
- shapes drawn here as SVG path data, for what the theme has no picture of (annotation tools,
  page design, conversions, the program's own tools).

Pictures that are not widget icons (the logos, the lock of protected files) are written by hand
and are not touched.
"""
import math
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

HERE = Path(__file__).resolve().parent
THEME = Path(sys.argv[1]) if len(sys.argv) > 1 else Path("/usr/share/icons/Adwaita/scalable")

# State colours (RGB 0..1).
FG = {"normal": (0.20, 0.24, 0.29), "hover": (0.05, 0.42, 0.82), "checked": (1, 1, 1), "disabled": (0.74, 0.75, 0.77)}
CHECKED_BACKGROUND = (41 / 255, 165 / 255, 1.0)
STATES = ("normal", "hover", "checked", "disabled")

BLUE = (0.16, 0.55, 0.93)
RED = (0.86, 0.20, 0.20)
GREEN = (0.20, 0.62, 0.28)
ORANGE = (0.95, 0.55, 0.10)
YELLOW = (1.0, 0.85, 0.10)
WORD = (0.17, 0.34, 0.65)
EXCEL = (0.13, 0.50, 0.28)
PPT = (0.82, 0.29, 0.15)
TEAL = (0.10, 0.60, 0.62)
PURPLE = (0.50, 0.30, 0.75)


# ---- SVG path data to PDF path operators --------------------------------------------------------

TOKEN = re.compile(r"[A-Za-z]|[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?")


def arc_to_curves(x0, y0, rx, ry, phi, large, sweep, x, y):
    """Cubic Bezier segments [(c1, c2, end)] for an SVG elliptical arc."""
    if rx == 0 or ry == 0:
        return [((x0, y0), (x, y), (x, y))]
    rx, ry = abs(rx), abs(ry)
    cp, sp = math.cos(math.radians(phi)), math.sin(math.radians(phi))
    dx, dy = (x0 - x) / 2, (y0 - y) / 2
    x1, y1 = cp * dx + sp * dy, -sp * dx + cp * dy
    lam = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry)
    if lam > 1:
        rx, ry = rx * math.sqrt(lam), ry * math.sqrt(lam)
    num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1
    den = rx * rx * y1 * y1 + ry * ry * x1 * x1
    coef = math.sqrt(max(num / den, 0)) if den else 0
    if large == sweep:
        coef = -coef
    cx1, cy1 = coef * rx * y1 / ry, -coef * ry * x1 / rx
    cx, cy = cp * cx1 - sp * cy1 + (x0 + x) / 2, sp * cx1 + cp * cy1 + (y0 + y) / 2

    def angle(ux, uy, vx, vy):
        a = math.atan2(ux * vy - uy * vx, ux * vx + uy * vy)
        return a

    t1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry)
    dt = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry)
    if not sweep and dt > 0:
        dt -= 2 * math.pi
    elif sweep and dt < 0:
        dt += 2 * math.pi
    n = max(1, int(math.ceil(abs(dt) / (math.pi / 2) - 1e-9)))
    step = dt / n
    k = 4 / 3 * math.tan(step / 4)
    out = []
    for i in range(n):
        a1, a2 = t1 + i * step, t1 + (i + 1) * step

        def pt(a, d=0.0):
            ex, ey = rx * math.cos(a), ry * math.sin(a)
            tx, ty = -rx * math.sin(a), ry * math.cos(a)
            ex, ey = ex + d * tx, ey + d * ty
            return (cp * ex - sp * ey + cx, sp * ex + cp * ey + cy)

        out.append((pt(a1, k), pt(a2, -k), pt(a2)))
    return out


def path_ops(d, m=(1, 0, 0, 1, 0, 0)):
    """PDF path construction operators for SVG path data d under the affine matrix m."""
    a, b, c, dd, e, f = m

    def tr(x, y):
        return (a * x + c * y + e, b * x + dd * y + f)

    def fmt(*pts):
        return " ".join("%g %g" % (round(px, 3), round(py, 3)) for px, py in (tr(*p) for p in pts))

    toks = TOKEN.findall(d)
    i = 0
    ops = []
    cx = cy = sx = sy = 0.0
    last_c = None  # last cubic control point, for S
    last_q = None  # last quadratic control point, for T
    cmd = None
    while i < len(toks):
        if re.match(r"[A-Za-z]", toks[i]):
            cmd = toks[i]
            i += 1
            if cmd in "Zz":
                ops.append("h")
                cx, cy = sx, sy
                last_c = last_q = None
                continue
        nums = []

        def take(n):
            nonlocal i
            vals = [float(v) for v in toks[i:i + n]]
            i += n
            return vals

        rel = cmd.islower()
        C = cmd.upper()
        ox, oy = (cx, cy) if rel else (0.0, 0.0)
        if C == "M":
            x, y = take(2)
            cx, cy = x + ox, y + oy
            sx, sy = cx, cy
            ops.append(fmt((cx, cy)) + " m")
            cmd = "l" if rel else "L"
            last_c = last_q = None
        elif C == "L":
            x, y = take(2)
            cx, cy = x + ox, y + oy
            ops.append(fmt((cx, cy)) + " l")
            last_c = last_q = None
        elif C == "H":
            (x,) = take(1)
            cx = x + (cx if rel else 0)
            ops.append(fmt((cx, cy)) + " l")
            last_c = last_q = None
        elif C == "V":
            (y,) = take(1)
            cy = y + (cy if rel else 0)
            ops.append(fmt((cx, cy)) + " l")
            last_c = last_q = None
        elif C == "C":
            x1, y1, x2, y2, x, y = take(6)
            p1, p2, p = (x1 + ox, y1 + oy), (x2 + ox, y2 + oy), (x + ox, y + oy)
            ops.append(fmt(p1, p2, p) + " c")
            last_c, last_q = p2, None
            cx, cy = p
        elif C == "S":
            x2, y2, x, y = take(4)
            p1 = (2 * cx - last_c[0], 2 * cy - last_c[1]) if last_c else (cx, cy)
            p2, p = (x2 + ox, y2 + oy), (x + ox, y + oy)
            ops.append(fmt(p1, p2, p) + " c")
            last_c, last_q = p2, None
            cx, cy = p
        elif C in "QT":
            if C == "Q":
                qx, qy, x, y = take(4)
                q = (qx + ox, qy + oy)
            else:
                x, y = take(2)
                q = (2 * cx - last_q[0], 2 * cy - last_q[1]) if last_q else (cx, cy)
            p = (x + ox, y + oy)
            p1 = (cx + 2 / 3 * (q[0] - cx), cy + 2 / 3 * (q[1] - cy))
            p2 = (p[0] + 2 / 3 * (q[0] - p[0]), p[1] + 2 / 3 * (q[1] - p[1]))
            ops.append(fmt(p1, p2, p) + " c")
            last_q, last_c = q, None
            cx, cy = p
        elif C == "A":
            rx, ry, phi, large, sweep, x, y = take(7)
            p = (x + ox, y + oy)
            for p1, p2, p3 in arc_to_curves(cx, cy, rx, ry, phi, int(large), int(sweep), *p):
                ops.append(fmt(p1, p2, p3) + " c")
            cx, cy = p
            last_c = last_q = None
        else:
            raise ValueError("unknown path command " + cmd)
    return " ".join(ops)


# ---- shapes -----------------------------------------------------------------------------------------

class Shape:
    """One painted path: fill (nonzero or even-odd) or stroke, in a colour role."""

    def __init__(self, d, paint="f", colour=None, width=1.5, opacity=1.0):
        self.d, self.paint, self.colour, self.width, self.opacity = d, paint, colour, width, opacity


def fill(d, colour=None, opacity=1.0):
    return Shape(d, "f", colour, opacity=opacity)


def stroke(d, colour=None, width=1.5):
    return Shape(d, "S", colour, width)


def parse_matrix(text):
    m = (1, 0, 0, 1, 0, 0)
    for kind, args in re.findall(r"(\w+)\s*\(([^)]*)\)", text or ""):
        v = [float(x) for x in re.split(r"[\s,]+", args.strip()) if x]
        if kind == "translate":
            t = (1, 0, 0, 1, v[0], v[1] if len(v) > 1 else 0)
        elif kind == "scale":
            t = (v[0], 0, 0, v[1] if len(v) > 1 else v[0], 0, 0)
        elif kind == "matrix":
            t = tuple(v)
        else:
            raise ValueError("transform " + kind)
        m = multiply(t, m)
    return m


def multiply(t, m):
    """t applied first, then m (both SVG-style a b c d e f)."""
    a1, b1, c1, d1, e1, f1 = t
    a2, b2, c2, d2, e2, f2 = m
    return (a1 * a2 + b1 * c2, a1 * b2 + b1 * d2, c1 * a2 + d1 * c2, c1 * b2 + d1 * d2,
            e1 * a2 + f1 * c2 + e2, e1 * b2 + f1 * d2 + f2)


def adwaita(name, colour=None, scale=1.0, dx=0.0, dy=0.0):
    """The filled paths of an Adwaita symbolic icon, optionally scaled about (0, 0) and moved."""
    hits = sorted(THEME.glob("*/%s-symbolic.svg" % name))
    if not hits:
        raise SystemExit("missing Adwaita icon " + name)
    root = ET.parse(hits[0]).getroot()
    ns = "{http://www.w3.org/2000/svg}"
    shapes = []
    base = (scale, 0, 0, scale, dx, dy)

    def walk(node, m, opacity, inherited_fill):
        tag = node.tag.replace(ns, "")
        if tag in ("defs", "clipPath", "mask", "metadata", "title", "filter"):
            return
        if node.get("display") == "none" or "display:none" in (node.get("style") or ""):
            return
        m = multiply(parse_matrix(node.get("transform")), m)
        op = opacity * float(node.get("opacity", 1)) * float(node.get("fill-opacity", 1))
        fill_attr = node.get("fill", inherited_fill)
        if tag == "path" and fill_attr != "none":
            d = node.get("d")
            if d:
                s = fill(d, colour, opacity=op)
                s.matrix = m
                s.evenodd = node.get("fill-rule") == "evenodd"
                shapes.append(s)
        elif tag == "rect" and fill_attr != "none":
            x, y = float(node.get("x", 0)), float(node.get("y", 0))
            w, h = float(node.get("width")), float(node.get("height"))
            d = "M %g %g h %g v %g h %g z" % (x, y, w, h, -w)
            s = fill(d, colour, opacity=op)
            s.matrix = m
            shapes.append(s)
        elif tag == "circle" and fill_attr != "none":
            cx, cy, r = float(node.get("cx", 0)), float(node.get("cy", 0)), float(node.get("r"))
            d = "M %g %g a %g %g 0 1 0 %g 0 a %g %g 0 1 0 %g 0 z" % (cx - r, cy, r, r, 2 * r, r, r, -2 * r)
            s = fill(d, colour, opacity=op)
            s.matrix = m
            shapes.append(s)
        for child in node:
            walk(child, m, op, fill_attr)

    walk(root, base, 1.0, None)
    return shapes


# Small shape makers on the 16 grid.
def rect(x, y, w, h):
    return "M %g %g h %g v %g h %g z" % (x, y, w, h, -w)


def rrect(x, y, w, h, r):
    return ("M %g %g h %g a %g %g 0 0 1 %g %g v %g a %g %g 0 0 1 %g %g h %g a %g %g 0 0 1 %g %g v %g "
            "a %g %g 0 0 1 %g %g z" % (x + r, y, w - 2 * r, r, r, r, r, h - 2 * r, r, r, -r, r, -(w - 2 * r),
                                        r, r, -r, -r, -(h - 2 * r), r, r, r, -r))


def circle(cx, cy, r):
    return "M %g %g a %g %g 0 1 0 %g 0 a %g %g 0 1 0 %g 0 z" % (cx - r, cy, r, r, 2 * r, r, r, -2 * r)


def page(x=3, y=1, w=10, h=14, fold=3):
    """A sheet outline with a folded corner, as a stroke path."""
    return ("M %g %g h %g l %g %g v %g h %g z M %g %g v %g h %g"
            % (x, y, w - fold, fold, fold, h - fold, -w, x + w - fold, y, fold, fold))


def sheet(x=3, y=1, w=10, h=14, colour=None, width=1.2):
    return [stroke(page(x, y, w, h), colour, width)]


def lines(x, y, w, n, gap=2.0, colour=None, width=1.0):
    return [stroke(" ".join("M %g %g h %g" % (x, y + i * gap, w) for i in range(n)), colour, width)]


def arrow(x1, y1, x2, y2, colour=None, width=1.4, head=2.2):
    ang = math.atan2(y2 - y1, x2 - x1)
    hx1 = x2 - head * math.cos(ang - 0.6)
    hy1 = y2 - head * math.sin(ang - 0.6)
    hx2 = x2 - head * math.cos(ang + 0.6)
    hy2 = y2 - head * math.sin(ang + 0.6)
    return [stroke("M %g %g L %g %g M %g %g L %g %g L %g %g" % (x1, y1, x2, y2, hx1, hy1, x2, y2, hx2, hy2),
                   colour, width)]


def letter(ch, x, y, size, colour=None, width=1.3):
    """A capital letter as strokes in a size x size box at (x, y)."""
    s = size
    paths = {
        "W": "M 0 0 L 0.25 1 L 0.5 0.35 L 0.75 1 L 1 0",
        "P": "M 0.15 1 V 0 H 0.6 A 0.28 0.26 0 0 1 0.6 0.52 H 0.15",
        "X": "M 0.1 0 L 0.9 1 M 0.9 0 L 0.1 1",
        "T": "M 0 0 H 1 M 0.5 0 V 1",
        "A": "M 0 1 L 0.5 0 L 1 1 M 0.22 0.62 H 0.78",
        "B": "M 0.15 1 V 0 H 0.55 A 0.25 0.24 0 0 1 0.55 0.48 H 0.15 M 0.55 0.48 A 0.27 0.26 0 0 1 0.55 1 H 0.15",
        "H": "M 0.1 0 V 1 M 0.9 0 V 1 M 0.1 0.5 H 0.9",
        "F": "M 0.85 0 H 0.15 V 1 M 0.15 0.48 H 0.7",
        "N": "M 0.12 1 V 0 L 0.88 1 V 0",
        "O": "M 0.5 0 A 0.42 0.5 0 1 0 0.5 1 A 0.42 0.5 0 1 0 0.5 0 z",
        "C": "M 0.9 0.2 A 0.45 0.5 0 1 0 0.9 0.8",
        "R": "M 0.15 1 V 0 H 0.55 A 0.27 0.25 0 0 1 0.55 0.5 H 0.15 M 0.5 0.5 L 0.9 1",
        "1": "M 0.3 0.2 L 0.55 0 V 1 M 0.3 1 H 0.8",
        "2": "M 0.15 0.25 A 0.35 0.25 0 1 1 0.7 0.5 L 0.15 1 H 0.88",
        "3": "M 0.15 0.1 A 0.38 0.24 0 1 1 0.45 0.48 A 0.4 0.26 0 1 1 0.15 0.9",
        "#": "M 0.35 0 L 0.25 1 M 0.75 0 L 0.65 1 M 0.05 0.33 H 0.95 M 0.05 0.67 H 0.95",
    }
    d = paths[ch]
    m = (s, 0, 0, s, x, y)
    sh = stroke(d, colour, width)
    sh.matrix = m
    return [sh]


def pdf_badge(x=7, y=8, w=8, colour=RED):
    """A small red label with the word PDF drawn in white strokes."""
    out = [fill(rrect(x, y, w, 5, 0.8), colour)]
    out += letter("P", x + 0.6, y + 1, 3, (1, 1, 1), 0.8)
    return out


# ---- the catalogue -------------------------------------------------------------------------------------

def icon(size, shapes, pages=None, caption=None):
    """caption: (top, bottom), the caption rows the icon covers when it sits on the caption strip."""
    return {"size": size, "shapes": shapes, "pages": pages, "caption": caption}


# The caption strip's background (TitleBar/FrameBackground.raster): a gradient over 40 rows. Icons
# that sit on it carry the same gradient behind a light glyph, since icons have no transparency.
CAPTION_TOP = (0x2B / 255, 0x57 / 255, 0x9A / 255)
CAPTION_BOTTOM = (0x1E / 255, 0x3F / 255, 0x73 / 255)
CAPTION_FG = {"normal": (1, 1, 1), "hover": (0.72, 0.86, 1.0), "checked": (1, 1, 1), "disabled": (0.55, 0.62, 0.74)}


def theme(name, size, colour=None, fit=0.85):
    """An Adwaita icon alone, shrunk to the fit and centred."""
    return icon(size, adwaita(name, colour, scale=fit, dx=(1 - fit) * 8, dy=(1 - fit) * 8))


def catalogue():
    A = adwaita
    c = {}
    # Caption and tabs.
    # The caption's buttons sit on its gradient: rows 5 to 37 (32-pixel icons centred in 42).
    on_caption = (5, 37)
    c["TitleBar/settings"] = icon(32, A("emblem-system", scale=0.6, dx=3.2, dy=3.2), caption=on_caption)
    c["TitleBar/help"] = icon(32, A("help-about", scale=0.6, dx=3.2, dy=3.2), caption=on_caption)
    c["TitleBar/min"] = icon(32, [stroke("M 5 8.5 H 11", None, 1.0)], caption=on_caption)
    c["TitleBar/max"] = icon(32, [stroke(rect(5.2, 5.2, 5.6, 5.6), None, 0.9)], caption=on_caption)
    c["TitleBar/close"] = icon(32, [stroke("M 5.2 5.2 L 10.8 10.8 M 10.8 5.2 L 5.2 10.8", None, 1.0)],
                               caption=on_caption)
    c["TitleBar/Tabbar/Tab_Close"] = icon(12, [stroke("M 4 4 L 12 12 M 12 4 L 4 12", None, 2.2)])
    c["TitleBar/Tabbar/Tab_AddBtn"] = icon(28, [stroke("M 8 3.5 V 12.5 M 3.5 8 H 12.5", None, 1.6)], caption=(9, 37))

    # File group.
    c["MainToolPane/File/Open"] = theme("document-open", 32)
    c["MainToolPane/File/Save"] = theme("document-save", 32)
    c["MainToolPane/File/SaveAs"] = icon(32, A("document-save", scale=0.75, dx=0, dy=0) +
                                         [stroke("M 9 15 L 15 9 L 16 10 L 10 16 L 8.6 16.4 Z", ORANGE, 1.0)])
    c["MainToolPane/File/Print"] = theme("document-print", 32)
    c["MainToolPane/File/Email"] = theme("mail-unread", 32)

    # Command-pane tabs (40 x 40).
    c["MainToolPane/MainEdit/Edit"] = theme("document-edit", 40, fit=0.8)
    c["MainToolPane/MainEdit/Annotation"] = theme("chat-message-new", 40, fit=0.8)
    c["MainToolPane/MainEdit/Pages"] = theme("view-paged", 40, fit=0.8)
    c["MainToolPane/MainEdit/Protection"] = theme("changes-prevent", 40, fit=0.8)
    c["MainToolPane/MainEdit/Cnvert"] = theme("media-playlist-repeat", 40, fit=0.8)
    c["MainToolPane/MainEdit/Tools"] = theme("applications-engineering", 40, fit=0.8)

    # Edit page.
    c["MainToolPane/Edit/Edit Text&Images"] = icon(32, sheet() + lines(5, 5, 5, 2) +
                                                   [stroke(rect(5, 9, 4, 3.5), BLUE, 1.0)] +
                                                   [stroke("M 9.5 14.5 L 15 9", ORANGE, 1.6)])
    c["MainToolPane/Edit/Add Text"] = icon(32, [stroke("M 3 3 H 11 M 7 3 V 13 M 5 13 H 9", None, 1.5),
                                                 stroke("M 12.5 9 V 15 M 9.5 12 H 15.5", GREEN, 1.4)])
    c["MainToolPane/Edit/Add Image"] = icon(32, A("insert-image", scale=0.85, dx=0, dy=0) +
                                            [stroke("M 12.5 10 V 15.5 M 9.8 12.8 H 15.2", GREEN, 1.4)])
    c["MainToolPane/Edit/Insert Rectangle Link"] = icon(32, [stroke(rect(1.5, 3, 13, 10), None, 1.0)] +
                                                        A("insert-link", BLUE, scale=0.6, dx=3.2, dy=3.2))
    c["MainToolPane/Edit/Watermark"] = icon(32, sheet() + [stroke("M 5 12 L 11 5", BLUE, 1.6),
                                                            stroke("M 5.5 8 L 8 5.2", BLUE, 0.9)])
    c["MainToolPane/Edit/Backgroud"] = icon(32, [fill(rect(3, 1, 10, 14), (0.78, 0.88, 0.98))] + sheet() +
                                             lines(5, 5, 6, 4, 2.2))
    c["MainToolPane/Edit/Hander&Footer"] = icon(32, sheet() + [fill(rect(4.5, 2.6, 5.5, 1.6), BLUE),
                                                                fill(rect(4.5, 11.8, 7, 1.6), BLUE)] +
                                                lines(5, 6.5, 6, 2, 2))
    c["MainToolPane/Edit/Bates Numbering"] = icon(32, sheet() + letter("#", 4.5, 4.5, 4.2, BLUE, 0.9) +
                                                   letter("1", 9, 9.5, 3.2, None, 0.9))
    c["MainToolPane/Pages/Crop"] = icon(32, [stroke("M 4 1 V 12 H 15 M 1 4 H 12 V 15", None, 1.5),
                                             stroke(rect(6, 6, 4, 4), BLUE, 0.8)])

    # Comment page.
    c["MainToolPane/Annot/Highlight"] = icon(32, [fill(rect(1, 6, 14, 5), YELLOW)] +
                                             [stroke("M 3 8.5 H 13", None, 1.3)] + lines(3, 3.5, 8, 1) +
                                             lines(3, 13.5, 10, 1))
    c["MainToolPane/Annot/Underline"] = icon(32, A("format-text-underline", scale=0.9, dx=0.8, dy=0.2) +
                                             [stroke("M 2 15.2 H 14", BLUE, 1.2)])
    c["MainToolPane/Annot/Strikeout"] = icon(32, A("format-text-strikethrough", scale=0.9, dx=0.8, dy=0.8) +
                                             [stroke("M 1.5 8.5 H 14.5", RED, 1.2)])
    c["MainToolPane/Annot/Pencil"] = icon(32, [stroke("M 3 13 L 12 4 L 14 6 L 5 15 L 2.5 15.5 Z", None, 1.1),
                                               stroke("M 10.5 5.5 L 12.5 7.5", None, 1.0),
                                               stroke("M 1 12 C 3 9 5 11 7 8", BLUE, 1.0)])
    c["MainToolPane/Annot/Eraser"] = icon(32, [fill("M 7 3 L 14 10 L 9.5 14.5 L 2.5 7.5 Z", (0.95, 0.55, 0.65)),
                                               stroke("M 7 3 L 14 10 L 9.5 14.5 H 5.5 L 1.5 10.5 Z M 4.6 5.9 L 11.6 12.9",
                                                      None, 1.1),
                                               stroke("M 9.5 15 H 15", None, 1.0)])
    c["MainToolPane/Annot/Line"] = icon(32, [stroke("M 2.5 13.5 L 13.5 2.5", None, 1.6),
                                             fill(circle(2.5, 13.5, 1.4), BLUE), fill(circle(13.5, 2.5, 1.4), BLUE)])
    c["MainToolPane/Annot/Ractangle"] = icon(32, [stroke(rect(2, 3.5, 12, 9), None, 1.5)])
    c["MainToolPane/Annot/Oval"] = icon(32, [stroke("M 8 3.5 A 6 4.5 0 1 0 8 12.5 A 6 4.5 0 1 0 8 3.5 Z", None, 1.5)])
    c["MainToolPane/Annot/Polyline"] = icon(32, [stroke("M 1.5 12 L 5.5 4 L 10 11 L 14.5 3", None, 1.5)] +
                                            [fill(circle(x, y, 1.1), BLUE) for x, y in ((1.5, 12), (5.5, 4), (10, 11),
                                                                                       (14.5, 3))])
    c["MainToolPane/Annot/Polygon"] = icon(32, [stroke("M 8 1.8 L 14.5 6.5 L 12 14 H 4 L 1.5 6.5 Z", None, 1.5)])
    c["MainToolPane/Annot/Note"] = icon(32, [fill("M 2 2 H 14 V 11 L 10 15 H 2 Z", YELLOW),
                                             stroke("M 2 2 H 14 V 11 L 10 15 H 2 Z M 10 15 V 11 H 14", None, 1.1)] +
                                     lines(4.5, 5, 7, 2, 2.4, None, 1.0))

    # Page page.
    c["MainToolPane/Pages/Insert from File"] = icon(32, sheet(1, 1, 9, 12) + arrow(15, 9, 9, 9, GREEN, 1.5) +
                                                    [stroke(rect(11.5, 11, 3.5, 4), None, 1.0)])
    c["MainToolPane/Pages/Insert Blank Page"] = icon(32, sheet(2, 1, 10, 14) +
                                                     [stroke("M 12.5 9.5 V 15.5 M 9.5 12.5 H 15.5", GREEN, 1.5)])
    c["MainToolPane/Pages/Extract"] = icon(32, sheet(1, 1, 9, 13) + arrow(6, 8, 14.5, 8, BLUE, 1.5))
    c["MainToolPane/Pages/Replace"] = icon(32, sheet(1, 2, 7, 10, None, 1.0) + sheet(8.5, 4, 7, 10, BLUE, 1.0) +
                                           arrow(4, 14.5, 9, 14.5, None, 1.0, 1.6))
    c["MainToolPane/Pages/Split"] = icon(32, [stroke(rect(3, 1, 10, 5.5), None, 1.2), stroke(rect(3, 9.5, 10, 5.5), None, 1.2),
                                              stroke("M 1 8 H 4 M 6 8 H 10 M 12 8 H 15", RED, 1.0)])
    c["MainToolPane/Pages/delete"] = theme("user-trash", 32, RED)
    c["MainToolPane/Pages/Turn left"] = theme("object-rotate-left", 32)
    c["MainToolPane/Pages/Turn right"] = theme("object-rotate-right", 32)

    # Protect page.
    c["MainToolPane/Protected/AddPwd"] = icon(32, A("changes-prevent", scale=0.8, dx=0, dy=1.6) +
                                              [stroke("M 12.5 1 V 6 M 10 3.5 H 15", GREEN, 1.4)])
    c["MainToolPane/Protected/RemovePwd"] = icon(32, A("changes-allow", scale=0.8, dx=0, dy=1.6) +
                                                 [stroke("M 10 3.5 H 15", RED, 1.5)])
    c["MainToolPane/Sign/PlaceSign"] = icon(32, [stroke("M 1.5 11 C 3 4 5 4 4.5 9 C 4 13 7 7 8 9 C 9 11 10 9 11 9",
                                                        BLUE, 1.2),
                                                 stroke("M 1 14 H 15", None, 1.2),
                                                 stroke("M 11 7 L 14.5 3.5 L 15.5 4.5 L 12 8 L 10.5 8.5 Z", None, 0.9)])

    # Convert page.
    def office(letter_ch, colour):
        return sheet(5, 1, 10, 14) + [fill(rect(1, 4, 9, 8), colour)] + letter(letter_ch, 2.7, 5.6, 4.8, (1, 1, 1), 1.1)

    c["MainToolPane/Convert/ToWord"] = icon(32, office("W", WORD))
    c["MainToolPane/Convert/ToPPT"] = icon(32, office("P", PPT))
    c["MainToolPane/Convert/ToExcel"] = icon(32, office("X", EXCEL))
    c["MainToolPane/Convert/ToImage"] = theme("image-x-generic", 32, TEAL, fit=0.9)

    # Tool page and home-page tiles (72 x 72 for the tiles; the pane shows some at 32).
    c["MainToolPane/Tools/ocr"] = icon(32, [stroke("M 1 4.5 V 1 H 4.5 M 11.5 1 H 15 V 4.5 M 15 11.5 V 15 H 11.5 M 4.5 15 "
                                                   "H 1 V 11.5", BLUE, 1.2)] + letter("T", 4, 4, 8, None, 1.5))
    c["MainToolPane/Tools/CmprsBig"] = icon(72, sheet(4, 1, 8, 14) + arrow(1, 8, 5.5, 8, ORANGE, 1.4, 1.8) +
                                            arrow(15, 8, 10.5, 8, ORANGE, 1.4, 1.8))
    c["MainToolPane/Tools/CreatePDF"] = icon(72, sheet(3, 1, 10, 14) + [stroke("M 8 5 V 11 M 5 8 H 11", GREEN, 1.8)])
    c["MainToolPane/Tools/CombinPDF"] = icon(72, sheet(1, 1, 7, 10, None, 1.0) + sheet(8, 5, 7, 10, None, 1.0) +
                                             arrow(4.5, 13, 8, 13, BLUE, 1.2, 1.6))
    c["MainToolPane/Tools/Edit"] = icon(72, sheet(2, 1, 10, 14) + lines(4, 5, 5, 3) +
                                        [stroke("M 8.5 14 L 15 7.5", ORANGE, 2.0)])
    c["MainToolPane/Tools/SplitPDF"] = icon(72, [stroke(rect(3, 1, 10, 5.5), None, 1.1),
                                                 stroke(rect(3, 9.5, 10, 5.5), None, 1.1),
                                                 stroke("M 1 8 H 15", BLUE, 0.8)] +
                                            arrow(8, 6.5, 8, 9.2, BLUE, 0.9, 1.2))
    c["MainToolPane/Tools/CovertWord"] = icon(72, office("W", WORD))

    # Find group (24 x 24) and the navigation toggle.
    c["MainToolPane/Find/Search"] = theme("edit-find", 24)
    c["MainToolPane/Find/X"] = icon(24, [stroke("M 4.5 4.5 L 11.5 11.5 M 11.5 4.5 L 4.5 11.5", None, 1.4)])
    c["Navagation/NavExpandBtn"] = theme("sidebar-show", 32)

    # Undo and redo.
    c["MainToolPane/Undo/undo"] = theme("edit-undo", 32, fit=0.8)
    c["MainToolPane/Undo/redo"] = theme("edit-redo", 32, fit=0.8)

    # Page and zoom bar.
    c["MainToolPane/Zoom/TwoPages"] = theme("view-dual", 32)
    c["MainToolPane/Zoom/Actual"] = theme("zoom-fit-best", 32)
    c["MainToolPane/Zoom/ZoomIn"] = theme("zoom-in", 32)
    c["MainToolPane/Zoom/ZoomOut"] = theme("zoom-out", 32)
    c["MainToolPane/Basic/prevpage"] = theme("go-previous", 32, fit=0.8)
    c["MainToolPane/Basic/nextpage"] = theme("go-next", 32, fit=0.8)
    c["MainToolPane/Basic/handtool"] = icon(32, [stroke(
        "M 5 9 V 3.5 A 1 1 0 0 1 7 3.5 V 8 V 2.5 A 1 1 0 0 1 9 2.5 V 8 V 3.5 A 1 1 0 0 1 11 3.5 V 8.5 V 5.5 "
        "A 1 1 0 0 1 13 5.5 V 10 C 13 13 11 15 8.5 15 C 6.5 15 5.5 14 4.5 12.5 L 2.2 9 A 1 1 0 0 1 3.8 7.9 Z",
        None, 1.1)])
    c["MainToolPane/Basic/selecttext"] = icon(32, [stroke("M 5 2 H 7 Q 8 2 8 3 V 13 Q 8 14 9 14 H 11 M 11 2 H 9 Q 8 2 8 3 "
                                                          "M 8 13 Q 8 14 7 14 H 5 M 6 8 H 10", None, 1.2)])
    c["MainToolPane/Nail"] = theme("view-pin", 32)
    c["MainToolPane/DropArrow"] = icon(8, [fill("M 3 6 H 13 L 8 11 Z")])

    # Navigation panel: switch buttons (20 x 20), the bookmark tree's icons and the annotation list's.
    c["Navagation/Thumbnails"] = theme("view-grid", 20, fit=0.9)
    c["Navagation/Outline"] = theme("user-bookmarks", 20, fit=0.9)
    c["Navagation/AnnotList"] = theme("chat-message-new", 20, fit=0.9)
    c["Navagation/Layer"] = icon(20, [stroke("M 8 2 L 15 5.5 L 8 9 L 1 5.5 Z", None, 1.1),
                                      stroke("M 1 8.5 L 8 12 L 15 8.5 M 1 11.5 L 8 15 L 15 11.5", None, 1.1)])
    # TreeBtn: page 1 the expanded button, page 2 the collapsed one (not states).
    c["Navagation/TreeBtn"] = icon(20, None, pages=[[stroke("M 4 6 L 8 10 L 12 6", None, 1.6)],
                                                    [stroke("M 6 4 L 10 8 L 6 12", None, 1.6)]])
    c["Navagation/ExpandBtn"] = icon(24, [stroke("M 4 6 L 8 10 L 12 6", None, 1.5)])
    c["Navagation/Collage"] = icon(24, [stroke("M 4 10 L 8 6 L 12 10", None, 1.5)])
    c["Navagation/more"] = theme("view-more-horizontal", 24)
    c["Navagation/NoComments"] = icon(96, None, pages=[[
        fill(rrect(2, 3, 12, 9, 1.5), (0.93, 0.94, 0.95)),
        stroke("M 3.5 3 H 12.5 A 1.5 1.5 0 0 1 14 4.5 V 10.5 A 1.5 1.5 0 0 1 12.5 12 H 7 L 4 14.5 V 12 H 3.5 "
               "A 1.5 1.5 0 0 1 2 10.5 V 4.5 A 1.5 1.5 0 0 1 3.5 3 Z", (0.62, 0.64, 0.67), 0.6),
        stroke("M 4.5 6 H 11.5 M 4.5 8.5 H 9.5", (0.75, 0.76, 0.78), 0.6)]])

    # Progress window, pop-up notes, image and text property views, task panel, translation.
    c["ProgressCtrl/CancelBtn"] = icon(32, [stroke(circle(8, 8, 6.5), None, 1.2),
                                            stroke("M 5.5 5.5 L 10.5 10.5 M 10.5 5.5 L 5.5 10.5", RED, 1.3)])
    c["AnnotEdit/Popup_close"] = icon(24, [stroke("M 4.5 4.5 L 11.5 11.5 M 11.5 4.5 L 4.5 11.5", None, 1.4)])
    c["ImgEdit/CropImg"] = icon(32, [stroke("M 4 1 V 12 H 15 M 1 4 H 12 V 15", None, 1.4),
                                     fill(rect(6, 6, 4, 4), TEAL)])
    c["ImgEdit/DeleteImg"] = icon(32, A("image-x-generic", scale=0.75, dx=0, dy=0) +
                                  [stroke("M 10.5 10.5 L 15 15 M 15 10.5 L 10.5 15", RED, 1.4)])
    c["ImgEdit/ExportImg"] = icon(32, A("image-x-generic", scale=0.75, dx=0, dy=0) + arrow(10, 12.5, 15.5, 12.5, BLUE, 1.3, 1.8))
    c["ImgEdit/ReplaceImg"] = icon(32, A("image-x-generic", scale=0.75, dx=0, dy=0) +
                                   [stroke("M 10 12 A 2.6 2.6 0 0 1 15 12", BLUE, 1.1)] +
                                   arrow(15, 12, 15, 14.5, BLUE, 1.1, 1.3))
    c["ImgEdit/RotateImgLeft"] = theme("object-rotate-left", 32)
    c["ImgEdit/RotateImgRight"] = theme("object-rotate-right", 32)
    c["Panel/right_collage"] = theme("pan-end", 24)
    c["Panel/right_expand"] = theme("pan-start", 24)
    c["TextFormat/AlignLeft"] = icon(20, A("format-justify-left"))
    c["TextFormat/AlignCenter"] = icon(20, A("format-justify-center"))
    c["TextFormat/AlignRight"] = icon(20, A("format-justify-right"))
    c["TextFormat/AlignJusty"] = icon(20, A("format-justify-fill"))
    c["TextFormat/Bold"] = icon(20, A("format-text-bold"))
    c["TextFormat/Italic"] = icon(20, A("format-text-italic"))
    c["TextFormat/Underline"] = icon(20, A("format-text-underline"))
    c["TextFormat/Strikeout"] = icon(20, A("format-text-strikethrough"))
    c["TextFormat/SubScript"] = icon(20, letter("X", 1.5, 2, 8, None, 1.4) + letter("2", 10.5, 9.5, 5, BLUE, 1.1))
    c["TextFormat/SupperScript"] = icon(20, letter("X", 1.5, 6, 8, None, 1.4) + letter("2", 10.5, 1.5, 5, BLUE, 1.1))
    c["TextFormat/ThumbAlign"] = icon(20, A("format-justify-left"))
    c["TextFormat/ThumbFont"] = icon(20, A("font-select"))
    c["TextFormat/ThumbFontsize"] = icon(20, letter("A", 1, 5, 8, None, 1.3) + letter("A", 9, 2, 6, BLUE, 1.1))
    c["Translate/Trans_arrow"] = icon(48, arrow(1, 8, 15, 8, BLUE, 1.2, 2.0))
    c["Translate/Trans_close"] = icon(24, [stroke("M 4.5 4.5 L 11.5 11.5 M 11.5 4.5 L 4.5 11.5", None, 1.4)])
    c["Translate/Trans_copy"] = theme("edit-copy", 24)
    c["Translate/Trans_insert"] = theme("insert-text", 24)
    c["Translate/Trans_nail"] = theme("view-pin", 24)
    c["Translate/Trans_rightpanel_copyall"] = theme("edit-select-all", 24)
    c["Translate/Trans_rightpanel_copyresult"] = theme("edit-copy", 24, BLUE)
    c["Translate/Trans_rightpanel_copysrc"] = theme("edit-paste", 24)
    c["Translate/Trans_rightpanel_lock"] = theme("changes-prevent", 24)
    return c


# ---- writing -------------------------------------------------------------------------------------------

def blend(colour, opacity, background):
    return tuple(c * opacity + b * (1 - opacity) for c, b in zip(colour, background))


def content(shapes, size, state, caption=None):
    """The content stream of one page; state None draws the shapes in their own colours."""
    s = size / 16.0
    out = ["q"]
    background = (1, 1, 1)
    if caption is not None:
        top, bottom = caption
        rows = int(size)
        for i in range(rows):  # one stripe per pixel row, top first
            y = top + (bottom - top) * (i + 0.5) / rows
            t = min(max(y / 39.0, 0.0), 1.0)
            colour = tuple(a + (b - a) * t for a, b in zip(CAPTION_TOP, CAPTION_BOTTOM))
            out.append("%.4g %.4g %.4g rg 0 %g %g %g re f" % (colour + (size - (i + 1) * size / rows, size, size / rows)))
        background = tuple(a + (b - a) * 0.5 for a, b in zip(CAPTION_TOP, CAPTION_BOTTOM))
    elif state == "checked":
        background = CHECKED_BACKGROUND
        out.append("%.4g %.4g %.4g rg 0 0 %g %g re f" % (background + (size, size)))
    out.append("%g 0 0 %g 0 %g cm" % (s, -s, size))  # the 16 grid, y downwards
    out.append("1 J 1 j")
    for sh in shapes:
        colour = sh.colour
        if state is None:
            colour = colour or FG["normal"]
        elif caption is not None:
            colour = CAPTION_FG[state]
        elif state in ("checked", "disabled"):
            colour = FG[state]
        else:
            colour = colour or FG[state]
        colour = blend(colour, sh.opacity, background)
        ops = path_ops(sh.d, getattr(sh, "matrix", (1, 0, 0, 1, 0, 0)))
        if sh.paint == "S":
            out.append("%.4g %.4g %.4g RG %g w %s S" % (colour + (sh.width, ops)))
        else:
            out.append("%.4g %.4g %.4g rg %s %s" % (colour + (ops, "f*" if getattr(sh, "evenodd", False) else "f")))
    out.append("Q")
    return "\n".join(out)


def write_icon(rel, spec):
    size = spec["size"]
    lines_out = ["# Written by author_icons.py (normal, hover, checked, disabled); edit there, not here.",
                 "size %g %g" % (size, size)]
    if spec["pages"] is not None:
        lines_out[0] = "# Written by author_icons.py (one picture per page); edit there, not here."
        for shapes in spec["pages"]:
            lines_out += ["page", content(shapes, size, None)]
    else:
        for state in STATES:
            lines_out += ["page", content(spec["shapes"], size, state, spec["caption"])]
    path = HERE / (rel.replace("/", "/") + ".icon")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text("\n".join(lines_out) + "\n")


def main():
    icons = catalogue()
    for rel, spec in sorted(icons.items()):
        write_icon(rel, spec)
    print("wrote %d icon sources" % len(icons))


if __name__ == "__main__":
    main()
