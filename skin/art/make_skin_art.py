#!/usr/bin/env python3
"""Draws every picture of the launcher's skin and writes them as PNG files.

Plain python3, nothing outside the standard library: shapes are signed distance functions, a
pixel's coverage is read from the distance at its centre (a one-pixel box filter, which gives
clean anti-aliased edges), layers are composited in premultiplied floating point, and the PNG
writer (plain and Adam7) is our own. The same run always gives the same pixels.

    python3 skin/art/make_skin_art.py            # writes into skin/
    python3 skin/art/make_skin_art.py OUT_DIR    # writes somewhere else, e.g. to compare
    python3 skin/art/make_skin_art.py OUT_DIR kefubtn.png ...   # only those pictures

The window code relies on facts about these pictures (sizes, frame strips, where they are
transparent); the checks run before each picture is written stop the run rather than write
one that breaks them. The login face takes about half a minute.
"""

import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------------------------------------
# PNG output


def _filter_rows(rows, bpp):
    """Filters each scanline with the type that makes it smallest (sum of absolute values)."""
    out = bytearray()
    prev = bytes(len(rows[0])) if rows else b""
    for row in rows:
        n = len(row)
        candidates = []
        candidates.append((0, row))
        sub = bytearray(n)
        up = bytearray(n)
        avg = bytearray(n)
        paeth = bytearray(n)
        for i in range(n):
            a = row[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            x = row[i]
            sub[i] = (x - a) & 0xFF
            up[i] = (x - b) & 0xFF
            avg[i] = (x - ((a + b) >> 1)) & 0xFF
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            pred = a if (pa <= pb and pa <= pc) else (b if pb <= pc else c)
            paeth[i] = (x - pred) & 0xFF
        candidates += [(1, sub), (2, up), (3, avg), (4, paeth)]

        def cost(data):
            return sum(v if v < 128 else 256 - v for v in data)

        kind, data = min(candidates, key=lambda item: cost(item[1]))
        out.append(kind)
        out += data
        prev = row
    return bytes(out)


# Adam7: (first column, first row, column step, row step) of each pass.
_ADAM7 = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2))


def png_bytes(width, height, rgba, interlace=False):
    """RGBA bytes (rows top-down) -> a PNG of colour type 6, bit depth 8."""
    assert len(rgba) == width * height * 4
    stride = width * 4
    if not interlace:
        rows = [rgba[y * stride:(y + 1) * stride] for y in range(height)]
        raw = _filter_rows(rows, 4)
    else:
        raw = bytearray()
        for x0, y0, dx, dy in _ADAM7:
            columns = range(x0, width, dx)
            if not columns:
                continue
            rows = []
            for y in range(y0, height, dy):
                row = bytearray()
                base = y * stride
                for x in columns:
                    row += rgba[base + x * 4:base + x * 4 + 4]
                rows.append(bytes(row))
            if rows:
                raw += _filter_rows(rows, 4)
        raw = bytes(raw)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 1 if interlace else 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


# ---------------------------------------------------------------------------------------------
# Colour helpers (components are floats 0..1)


def rgb(hex_text):
    hex_text = hex_text.lstrip("#")
    return tuple(int(hex_text[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def mix(c1, c2, t):
    return tuple(a + (b - a) * t for a, b in zip(c1, c2))


def scale(c, k):
    return tuple(min(1.0, max(0.0, v * k)) for v in c)


def lift(c, amount):
    """Moves a colour towards white (amount > 0) or black (amount < 0)."""
    if amount >= 0:
        return mix(c, (1.0, 1.0, 1.0), amount)
    return mix(c, (0.0, 0.0, 0.0), -amount)


def ramp(stops, t):
    """Piecewise linear colour ramp; stops are (position, colour) in increasing position."""
    if t <= stops[0][0]:
        return stops[0][1]
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return mix(c0, c1, (t - p0) / (p1 - p0) if p1 > p0 else 0.0)
    return stops[-1][1]


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def smoothstep(e0, e1, x):
    t = clamp((x - e0) / (e1 - e0))
    return t * t * (3 - 2 * t)


# ---------------------------------------------------------------------------------------------
# Shapes: signed distance in pixels (negative inside) plus a bounding box (x0, y0, x1, y1).


class Shape:
    def __init__(self, dist, bbox):
        self.d = dist
        self.bbox = bbox

    def grow(self, r):
        """The shape made larger (r > 0) or smaller (r < 0) by r pixels."""
        d = self.d
        x0, y0, x1, y1 = self.bbox
        return Shape(lambda x, y: d(x, y) - r, (x0 - r, y0 - r, x1 + r, y1 + r))

    def moved(self, dx, dy):
        d = self.d
        x0, y0, x1, y1 = self.bbox
        return Shape(lambda x, y: d(x - dx, y - dy), (x0 + dx, y0 + dy, x1 + dx, y1 + dy))

    def ring(self, inner, outer):
        """The band of the shape between `inner` and `outer` pixels inside its edge."""
        d = self.d
        mid, half = -(inner + outer) / 2.0, (outer - inner) / 2.0
        return Shape(lambda x, y: abs(d(x, y) - mid) - half, self.bbox)


def circle(cx, cy, r):
    return Shape(lambda x, y: math.hypot(x - cx, y - cy) - r, (cx - r, cy - r, cx + r, cy + r))


def box(x0, y0, x1, y1, radius=0.0):
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hx, hy = (x1 - x0) / 2.0 - radius, (y1 - y0) / 2.0 - radius

    def dist(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius

    return Shape(dist, (x0, y0, x1, y1))


def capsule(ax, ay, bx, by, r):
    ex, ey = bx - ax, by - ay
    ll = ex * ex + ey * ey or 1e-9

    def dist(x, y):
        wx, wy = x - ax, y - ay
        t = clamp((wx * ex + wy * ey) / ll)
        return math.hypot(wx - ex * t, wy - ey * t) - r

    return Shape(dist, (min(ax, bx) - r, min(ay, by) - r, max(ax, bx) + r, max(ay, by) + r))


def bar(ax, ay, bx, by, half_width):
    """A stroke from a to b with square ends at a and b."""
    ex, ey = bx - ax, by - ay
    length = math.hypot(ex, ey)
    ux, uy = ex / length, ey / length
    hl = length / 2.0
    mx, my = (ax + bx) / 2.0, (ay + by) / 2.0

    def dist(x, y):
        px, py = x - mx, y - my
        qx = abs(px * ux + py * uy) - hl
        qy = abs(-px * uy + py * ux) - half_width
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0)

    w = half_width
    return Shape(dist, (min(ax, bx) - w, min(ay, by) - w, max(ax, bx) + w, max(ay, by) + w))


def ellipse(cx, cy, rx, ry):
    def dist(x, y):
        px, py = (x - cx) / rx, (y - cy) / ry
        f = math.hypot(px, py)
        g = math.hypot(px / rx, py / ry)
        if g < 1e-9:
            return -min(rx, ry)
        return (f - 1.0) * f / g

    return Shape(dist, (cx - rx, cy - ry, cx + rx, cy + ry))


def polygon(points):
    pts = list(points)
    n = len(pts)

    def dist(x, y):
        best = (x - pts[0][0]) ** 2 + (y - pts[0][1]) ** 2
        sign = 1.0
        jx, jy = pts[-1]
        for ix, iy in pts:
            ex, ey = jx - ix, jy - iy
            wx, wy = x - ix, y - iy
            ll = ex * ex + ey * ey
            t = clamp((wx * ex + wy * ey) / ll) if ll else 0.0
            bx, by = wx - ex * t, wy - ey * t
            dd = bx * bx + by * by
            if dd < best:
                best = dd
            c1, c2, c3 = y >= iy, y < jy, ex * wy > ey * wx
            if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
                sign = -sign
            jx, jy = ix, iy
        return sign * math.sqrt(best)

    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return Shape(dist, (min(xs), min(ys), max(xs), max(ys)))


def halfplane(nx, ny, c):
    """Inside where nx*x + ny*y <= c (n a unit vector)."""
    return Shape(lambda x, y: nx * x + ny * y - c, (-1e6, -1e6, 1e6, 1e6))


def union(*shapes):
    ds = [s.d for s in shapes]
    bb = (min(s.bbox[0] for s in shapes), min(s.bbox[1] for s in shapes),
          max(s.bbox[2] for s in shapes), max(s.bbox[3] for s in shapes))
    if len(ds) == 2:
        a, b = ds
        return Shape(lambda x, y: min(a(x, y), b(x, y)), bb)
    return Shape(lambda x, y: min(d(x, y) for d in ds), bb)


def intersect(*shapes):
    ds = [s.d for s in shapes]
    bb = (max(s.bbox[0] for s in shapes), max(s.bbox[1] for s in shapes),
          min(s.bbox[2] for s in shapes), min(s.bbox[3] for s in shapes))
    return Shape(lambda x, y: max(d(x, y) for d in ds), bb)


def subtract(a, *holes):
    da = a.d
    hs = [h.d for h in holes]
    return Shape(lambda x, y: max(da(x, y), -min(h(x, y) for h in hs)), a.bbox)


def star(cx, cy, r_out, r_in, points, rotation=-math.pi / 2):
    pts = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = rotation + i * math.pi / points
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(pts)


def arc(cx, cy, r, half_width, start, end):
    """A round-ended stroke along a circle, clockwise (y down) from angle `start` to `end`."""
    span = (end - start) % (2 * math.pi)
    mid = start + span / 2.0
    half_span = span / 2.0
    ax, ay = cx + r * math.cos(start), cy + r * math.sin(start)
    bx, by = cx + r * math.cos(end), cy + r * math.sin(end)

    def dist(x, y):
        px, py = x - cx, y - cy
        angle = math.atan2(py, px)
        off = (angle - mid + math.pi) % (2 * math.pi) - math.pi
        if abs(off) <= half_span:
            return abs(math.hypot(px, py) - r) - half_width
        return min(math.hypot(x - ax, y - ay), math.hypot(x - bx, y - by)) - half_width

    w = r + half_width
    return Shape(dist, (cx - w, cy - w, cx + w, cy + w))


# ---------------------------------------------------------------------------------------------
# Canvas: premultiplied RGBA floats


class Canvas:
    def __init__(self, width, height):
        self.w = width
        self.h = height
        self.px = [0.0] * (width * height * 4)

    def _span(self, bbox, pad):
        x0, y0, x1, y1 = bbox
        return (max(0, int(math.floor(x0 - pad))), max(0, int(math.floor(y0 - pad))),
                min(self.w, int(math.ceil(x1 + pad)) + 1), min(self.h, int(math.ceil(y1 + pad)) + 1))

    def fill(self, shape, paint, opacity=1.0, atop=False, soft=0.0):
        """Composites `paint` over the canvas wherever `shape` covers a pixel.

        paint is a colour or a function (x, y, d) -> colour or (colour, alpha), called with the
        pixel centre and the shape's distance there. atop keeps the canvas's own alpha (the
        layer shows only where something is drawn already: shadows, engraving). soft > 0 widens
        the edge to a blur of that many pixels.
        """
        px = self.px
        w = self.w
        dist = shape.d
        call = callable(paint)
        x0, y0, x1, y1 = self._span(shape.bbox, 1 + soft)
        for y in range(y0, y1):
            cy = y + 0.5
            row = y * w
            for x in range(x0, x1):
                cx = x + 0.5
                d = dist(cx, cy)
                if soft > 0:
                    cov = 1.0 - smoothstep(-soft, soft, d)
                else:
                    cov = 0.5 - d
                    if cov <= 0.0:
                        continue
                    if cov > 1.0:
                        cov = 1.0
                if cov <= 0.0:
                    continue
                if call:
                    c = paint(cx, cy, d)
                    if len(c) == 2:
                        c, a = c
                    else:
                        a = 1.0
                else:
                    c, a = paint, 1.0
                a *= cov * opacity
                if a <= 0.0:
                    continue
                i = (row + x) * 4
                if atop:
                    da = px[i + 3]
                    k = 1.0 - a
                    px[i] = c[0] * a * da + px[i] * k
                    px[i + 1] = c[1] * a * da + px[i + 1] * k
                    px[i + 2] = c[2] * a * da + px[i + 2] * k
                else:
                    k = 1.0 - a
                    px[i] = c[0] * a + px[i] * k
                    px[i + 1] = c[1] * a + px[i + 1] * k
                    px[i + 2] = c[2] * a + px[i + 2] * k
                    px[i + 3] = a + px[i + 3] * k

    def set(self, x, y, colour, alpha=1.0):
        i = (y * self.w + x) * 4
        self.px[i:i + 4] = [colour[0] * alpha, colour[1] * alpha, colour[2] * alpha, alpha]

    def bytes(self):
        out = bytearray(self.w * self.h * 4)
        px = self.px
        for i in range(0, len(px), 4):
            a = px[i + 3]
            a8 = int(round(clamp(a) * 255))
            if a8 == 0:
                continue
            out[i] = int(round(clamp(px[i] / a) * 255))
            out[i + 1] = int(round(clamp(px[i + 1] / a) * 255))
            out[i + 2] = int(round(clamp(px[i + 2] / a) * 255))
            out[i + 3] = a8
        return out


# ---------------------------------------------------------------------------------------------
# Procedural texture: value noise from a hashed lattice


def _hash(ix, iy, seed):
    n = (ix * 374761393 + iy * 668265263 + seed * 144269504) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFF) / 65535.0


def value_noise(x, y, seed):
    ix, iy = int(math.floor(x)), int(math.floor(y))
    fx, fy = x - ix, y - iy
    sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    a = _hash(ix, iy, seed)
    b = _hash(ix + 1, iy, seed)
    c = _hash(ix, iy + 1, seed)
    d = _hash(ix + 1, iy + 1, seed)
    return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy


def stone(x, y, seed=7):
    """Soft mottled stone, 0..1, mean about 0.5."""
    return (0.4 * value_noise(x / 46.0, y / 34.0, seed) + 0.35 * value_noise(x / 9.0, y / 7.0, seed + 1) +
            0.25 * _hash(int(x), int(y), seed + 2))


# ---------------------------------------------------------------------------------------------
# Palette

ROYAL = rgb("#234a94")
SKY = rgb("#8fbdf0")
GOLD_LIGHT = rgb("#fbe7a6")
GOLD = rgb("#d9ad4c")
GOLD_DARK = rgb("#8a6222")
BRONZE = rgb("#3a2709")
PARCHMENT = rgb("#efe3c4")
PARCHMENT_DARK = rgb("#bca67a")
CREAM = rgb("#fff6dd")
CRIMSON = rgb("#c23a2c")


def gold_at(t):
    """Polished gold across a band, t from 0 (lit edge) to 1 (shaded edge)."""
    return ramp([(0.0, GOLD_LIGHT), (0.35, GOLD), (0.7, GOLD_DARK), (1.0, rgb("#c99a3c"))], t)


def gold_vertical(y, top, bottom):
    """Gold with the banding of polished metal, from top to bottom of an object."""
    t = clamp((y - top) / max(1e-6, bottom - top))
    return ramp([(0.0, rgb("#fff3c4")), (0.3, rgb("#eec46a")), (0.52, rgb("#a9772a")), (0.62, rgb("#c8963e")),
                 (0.8, rgb("#f2d07e")), (1.0, rgb("#b8883a"))], t)


# ---------------------------------------------------------------------------------------------
# Our title lettering: serifed capitals built from strokes, in em units (cap height 1).

THICK = 0.075  # half widths
THIN = 0.03
SERIF = 0.026


def _letter_parts(ch):
    if ch == "V":
        return 0.78, [bar(0.10, -0.05, 0.40, 1.06, THICK), bar(0.69, -0.05, 0.40, 1.06, THIN),
                      bar(-0.04, SERIF, 0.26, SERIF, SERIF), bar(0.56, SERIF, 0.82, SERIF, SERIF)]
    if ch == "A":
        return 0.80, [bar(0.40, -0.06, 0.07, 1.05, THIN), bar(0.40, -0.06, 0.73, 1.05, THICK),
                      bar(0.20, 0.66, 0.60, 0.66, SERIF), bar(-0.04, 1 - SERIF, 0.19, 1 - SERIF, SERIF),
                      bar(0.58, 1 - SERIF, 0.86, 1 - SERIF, SERIF)]
    if ch == "L":
        return 0.62, [bar(0.14, 0.0, 0.14, 1.0, THICK), bar(0.0, SERIF, 0.30, SERIF, SERIF),
                      bar(0.0, 1 - SERIF, 0.62, 1 - SERIF, SERIF), bar(0.60, 0.76, 0.60, 1.0, 0.024)]
    if ch == "D":
        bowl = intersect(subtract(ellipse(0.40, 0.5, 0.38, 0.5), ellipse(0.37, 0.5, 0.245, 0.445)),
                         halfplane(-1.0, 0.0, -0.40))
        return 0.80, [bar(0.14, 0.0, 0.14, 1.0, THICK), bar(0.0, SERIF, 0.42, SERIF, SERIF),
                      bar(0.0, 1 - SERIF, 0.42, 1 - SERIF, SERIF), bowl]
    if ch == "R":
        bowl = intersect(subtract(ellipse(0.40, 0.27, 0.30, 0.27), ellipse(0.38, 0.27, 0.18, 0.212)),
                         halfplane(-1.0, 0.0, -0.40))
        return 0.78, [bar(0.14, 0.0, 0.14, 1.0, THICK), bar(0.0, SERIF, 0.42, SERIF, SERIF),
                      bar(0.14, 0.515, 0.42, 0.515, SERIF), bowl, bar(0.37, 0.50, 0.70, 1.0, 0.066),
                      bar(0.0, 1 - SERIF, 0.30, 1 - SERIF, SERIF), bar(0.58, 1 - SERIF, 0.84, 1 - SERIF, SERIF)]
    if ch == "E":
        return 0.66, [bar(0.14, 0.0, 0.14, 1.0, THICK), bar(0.0, SERIF, 0.62, SERIF, SERIF),
                      bar(0.14, 0.5, 0.52, 0.5, SERIF * 0.9), bar(0.0, 1 - SERIF, 0.66, 1 - SERIF, SERIF),
                      bar(0.60, 0.0, 0.60, 0.2, 0.024), bar(0.64, 0.8, 0.64, 1.0, 0.024),
                      bar(0.51, 0.41, 0.51, 0.59, 0.02)]
    if ch == "N":
        return 0.82, [bar(0.10, 0.0, 0.10, 1.0, THIN), bar(0.70, 0.0, 0.70, 1.0, THIN),
                      bar(0.09, -0.02, 0.71, 1.04, THICK), bar(-0.04, SERIF, 0.17, SERIF, SERIF),
                      bar(0.56, SERIF, 0.84, SERIF, SERIF), bar(-0.04, 1 - SERIF, 0.24, 1 - SERIF, SERIF)]
    raise ValueError(ch)


def lettering(text, cx, top, cap, tracking=0.2):
    """Shapes (one per letter, in pixels) of `text` set centred on cx with its caps from `top`."""
    widths = [_letter_parts(ch)[0] for ch in text]
    total = sum(widths) + tracking * (len(text) - 1)
    x = cx - total * cap / 2.0
    shapes = []
    for ch, wdt in zip(text, widths):
        _, parts = _letter_parts(ch)
        glyph = intersect(union(*parts), box(-0.2, 0.0, wdt + 0.2, 1.0))
        shapes.append(_placed(glyph, x, top, cap))
        x += (wdt + tracking) * cap
    return shapes


def _placed(shape, ox, oy, s):
    d = shape.d
    x0, y0, x1, y1 = shape.bbox
    return Shape(lambda x, y: d((x - ox) / s, (y - oy) / s) * s, (ox + x0 * s, oy + y0 * s, ox + x1 * s, oy + y1 * s))


# ---------------------------------------------------------------------------------------------
# Login window face: 1080 x 623, shaped by its alpha channel

LOGIN_W, LOGIN_H = 1080, 623
WEB = (308, 180, 991, 598)  # where the login web frame lies (settings: loginWebRect)
MINI = (955, 139, 987, 170)  # settings: miniRect
CLOSE = (986, 139, 1017, 170)  # settings: closeRect
VISIBLE = (36, 11, 1043, 611)  # the face's outermost visible pixels, inclusive
HALO = 3.0  # width of the soft dark rim around the whole face

# Where the solid shapes must end so that the halo's last visible pixels are those of VISIBLE:
# the halo's alpha reaches zero HALO pixels out, and a pixel counts by its centre.
EDGE_LEFT, EDGE_TOP = VISIBLE[0] - 0.5 + HALO, VISIBLE[1] - 0.5 + HALO
EDGE_RIGHT, EDGE_BOTTOM = VISIBLE[2] + 1.5 - HALO, VISIBLE[3] + 1.5 - HALO


def draw_login_face():
    cv = Canvas(LOGIN_W, LOGIN_H)

    # The silhouette: a stone hall with scalloped corners, a name plate with a medallion on top,
    # and a standard hanging from its rod on the left.
    px0, py0, px1, py1 = 232.0, 80.0, EDGE_RIGHT, EDGE_BOTTOM
    notch = 15.0
    panel = subtract(box(px0, py0, px1, py1),
                     circle(px0, py0, notch), circle(px1, py0, notch),
                     circle(px0, py1, notch), circle(px1, py1, notch))
    plate_pts = [(420.0, 100.0), (454.0, 53.0), (828.0, 53.0), (862.0, 100.0), (828.0, 147.0), (454.0, 147.0)]
    plate = polygon(plate_pts)
    medal_r = 34.0
    medal_cx, medal_cy = 641.0, EDGE_TOP + medal_r
    medal = circle(medal_cx, medal_cy, medal_r)
    bx0, bx1, btop, bbot, bnotch = 50.0, 244.0, 30.0, 592.0, 534.0
    bmid = (bx0 + bx1) / 2.0
    banner = polygon([(bx0, btop), (bx1, btop), (bx1, bbot), (bmid, bnotch), (bx0, bbot)])
    rod_y, finial_r = btop, 7.6
    finials = (EDGE_LEFT + finial_r, 256.0)
    rod = union(capsule(finials[0], rod_y, finials[1], rod_y, 5.6),
                circle(finials[0], rod_y, finial_r), circle(finials[1], rod_y, finial_r))
    silhouette = union(panel, plate, medal, banner, rod)

    # A soft dark rim all round, so the shaped window sits on any desktop without a hard cut.
    def halo(x, y, d):
        outside = d + HALO - 0.5  # distance from the silhouette itself
        return rgb("#02040a"), 0.6 * (1.0 - clamp(outside / HALO)) ** 2

    cv.fill(silhouette.grow(HALO - 0.5), halo)

    def panel_body(x, y, d):
        depth = -d
        if depth < 1.6:
            return BRONZE
        if depth < 7.0:
            t = (depth - 1.6) / 5.4
            shade = 0.5 + 0.5 * (1.0 - (y - py0) / (py1 - py0))
            return lift(gold_at(t), 0.12 * shade - 0.05)
        if depth < 8.4:
            return rgb("#1b1204")
        n = stone(x, y)
        base = ramp([(0.0, rgb("#26375e")), (0.35, rgb("#1a2846")), (1.0, rgb("#0f1a30"))],
                    (y - py0) / (py1 - py0))
        c = lift(base, (n - 0.5) * 0.14)
        # A faint glow of the rim into the stone.
        glow = 1.0 - smoothstep(8.4, 22.0, depth)
        return mix(c, rgb("#33507f"), 0.25 * glow)

    cv.fill(panel, panel_body)

    # Faint engraved courses in the stone, like dressed blocks.
    def course(x, y, d):
        return rgb("#050a16"), 0.35

    stone_field = panel.grow(-9.0)
    for yy in range(124, 600, 44):
        cv.fill(intersect(box(px0, yy, px1, yy + 1.0), stone_field), course, atop=True)
    for row, yy in enumerate(range(80, 600, 44)):
        offset = 0 if row % 2 else 60
        for xx in range(250 + offset, 1040, 120):
            cv.fill(intersect(box(xx, yy, xx + 1.0, yy + 44), stone_field), course, atop=True)

    # The dark well where the login page shows, in a gold frame.
    wx0, wy0, wx1, wy1 = WEB
    cv.fill(box(wx0 - 10, wy0 - 10, wx1 + 10, wy1 + 7, 6), rgb("#02050c"), opacity=0.55, soft=4.0, atop=True)
    frame = box(wx0 - 4, wy0 - 4, wx1 + 4, wy1 + 4, 2.0)
    cv.fill(frame, lambda x, y, d: gold_at(clamp(-d / 4.0)))
    cv.fill(box(wx0 - 1, wy0 - 1, wx1 + 1, wy1 + 1), rgb("#1b1204"))

    def well(x, y, d):
        t = (y - wy0) / (wy1 - wy0)
        c = mix(rgb("#0c1630"), rgb("#050a17"), t)
        # Inner shadow under the top rim.
        c = scale(c, 0.55 + 0.45 * smoothstep(0.0, 26.0, y - wy0))
        # A soft light in the middle, so the well reads as space, not a hole.
        glow = math.exp(-(((x - (wx0 + wx1) / 2) / 300.0) ** 2 + ((y - (wy0 + wy1) / 2) / 180.0) ** 2))
        return mix(c, rgb("#1a2f5c"), 0.35 * glow)

    cv.fill(box(wx0, wy0, wx1, wy1), well)
    # The star of Valdrenne, faint in the dark while the page loads.
    wcx, wcy = (wx0 + wx1) / 2.0, (wy0 + wy1) / 2.0
    cv.fill(star(wcx, wcy, 120.0, 34.0, 4), rgb("#2b4a86"), opacity=0.16)
    cv.fill(star(wcx, wcy, 78.0, 26.0, 4, rotation=-math.pi / 4), rgb("#2b4a86"), opacity=0.12)
    cv.fill(circle(wcx, wcy, 150.0).ring(0.0, 2.0), rgb("#2b4a86"), opacity=0.12)
    for (fx, fy) in ((wx0, wy0), (wx1, wy0), (wx0, wy1), (wx1, wy1)):
        gem = polygon([(fx, fy - 7.5), (fx + 7.5, fy), (fx, fy + 7.5), (fx - 7.5, fy)])
        cv.fill(gem.grow(1.2), BRONZE)
        cv.fill(gem, lambda x, y, d, fy=fy: gold_vertical(y, fy - 7.5, fy + 7.5))
        cv.fill(circle(fx, fy, 2.4), rgb("#2d5cb0"))
        cv.fill(circle(fx - 0.7, fy - 0.8, 0.9), SKY, opacity=0.8)

    # Header rules running out from the name plate.
    for ax, bx in ((262.0, 412.0), (870.0, 932.0)):
        rule = union(box(ax, 99.0, bx, 100.4), box(ax, 103.0, bx, 103.8))
        cv.fill(rule, lambda x, y, d: mix(GOLD, GOLD_DARK, 0.3), opacity=0.9)
        for ex in (ax, bx):
            gem = polygon([(ex, 96.0), (ex + 5.0, 101.5), (ex, 107.0), (ex - 5.0, 101.5)])
            cv.fill(gem.grow(1.0), BRONZE)
            cv.fill(gem, lambda x, y, d: gold_vertical(y, 96.0, 107.0))

    # A recessed seat for the two round buttons (their rectangles come from the settings).
    seat_cy = (MINI[1] + CLOSE[3]) / 2.0 + 0.5
    seat = capsule(MINI[0] + 15.0, seat_cy, CLOSE[2] - 15.0, seat_cy, 18.5)
    cv.fill(seat.grow(2.0), rgb("#02050c"), opacity=0.6, soft=3.0, atop=True)
    cv.fill(seat, BRONZE)
    cv.fill(seat.ring(0.8, 2.8), lambda x, y, d: gold_vertical(y, seat_cy - 18.5, seat_cy + 18.5))
    cv.fill(seat.grow(-2.8), lambda x, y, d: mix(rgb("#03060d"), rgb("#16233f"), clamp((y - seat_cy + 16) / 34.0)))

    # The name plate, with its shadow on the stone.
    cv.fill(union(plate, medal).moved(0, 5), rgb("#000000"), opacity=0.6, soft=6.0, atop=True)

    def plate_body(x, y, d):
        depth = -d
        if depth < 1.5:
            return BRONZE
        if depth < 6.0:
            return gold_vertical(y, 53.0, 147.0)
        if depth < 7.2:
            return rgb("#1b1204")
        if depth < 9.0:
            return lift(ROYAL, 0.25)
        t = (y - 53.0) / 94.0
        base = ramp([(0.0, rgb("#2c5aa8")), (0.45, rgb("#17336e")), (1.0, rgb("#0c1c42"))], t)
        n = value_noise(x / 5.0, y / 5.0, 11)
        return lift(base, (n - 0.5) * 0.06)

    cv.fill(plate, plate_body)

    # The name, in gold, on the plate.
    cap = 33.0
    top = 100.0 - cap / 2.0 + 2.0
    letters = lettering("VALDRENNE", 641.0, top, cap)
    for g in letters:
        cv.fill(g.moved(0, 2.5), rgb("#000000"), opacity=0.75, soft=2.2)
    for g in letters:
        cv.fill(g.grow(1.3), rgb("#2a1a05"))
        cv.fill(g, lambda x, y, d: lift(gold_vertical(y, top, top + cap), 0.25 * smoothstep(-1.5, 0.0, d)))

    # The medallion at the crest: the star of Valdrenne.
    cv.fill(medal, BRONZE)
    cv.fill(medal.ring(1.4, 7.5), lambda x, y, d: gold_vertical(y, medal_cy - medal_r, medal_cy + medal_r))
    cv.fill(circle(medal_cx, medal_cy, medal_r - 7.5), rgb("#1b1204"))

    def enamel(x, y, d):
        r = math.hypot(x - medal_cx, y - (medal_cy - 8))
        return ramp([(0.0, rgb("#4a7fd0")), (14.0, rgb("#1f438c")), (30.0, rgb("#0b1a3c"))], r)

    cv.fill(circle(medal_cx, medal_cy, medal_r - 8.7), enamel)
    spark = star(medal_cx, medal_cy, 19.0, 6.0, 4)
    spark_small = star(medal_cx, medal_cy, 12.5, 4.5, 4, rotation=-math.pi / 2 + math.pi / 4)
    cv.fill(union(spark, spark_small).grow(1.2), rgb("#120c02"), opacity=0.8)
    cv.fill(spark_small, lambda x, y, d: gold_vertical(y, medal_cy - 12.5, medal_cy + 12.5))
    cv.fill(spark, lambda x, y, d: lift(gold_vertical(y, medal_cy - 19, medal_cy + 19), 0.15))
    cv.fill(circle(medal_cx, medal_cy, 2.2), CREAM)

    # The standard of Valdrenne hanging on the left, with its shadow on the hall.
    cv.fill(banner.moved(7, 5), rgb("#000000"), opacity=0.55, soft=8.0, atop=True)

    def cloth(x, y, d):
        depth = -d
        fold = math.cos((x - bx0) / (bx1 - bx0) * 2 * math.pi * 3.0)
        fold2 = math.cos((x - bx0) / (bx1 - bx0) * 2 * math.pi * 7.0 + 1.3)
        weave = (_hash(int(x), int(y), 5) - 0.5) * 0.05
        if depth < 1.5:
            return rgb("#0a1430")
        if depth < 3.0:
            return rgb("#1b1204")
        if depth < 9.0:
            return lift(gold_at((depth - 3.0) / 6.0), 0.08 * fold)
        if depth < 10.5:
            return rgb("#1b1204")
        t = (y - btop) / (bbot - btop)
        base = ramp([(0.0, rgb("#2b56a6")), (0.5, rgb("#1e4187")), (1.0, rgb("#13295c"))], t)
        return lift(base, 0.13 * fold + 0.05 * fold2 + weave)

    cv.fill(banner, cloth)
    # An inner gold hem, echoing the trim.
    cv.fill(banner.ring(16.0, 17.6), lambda x, y, d: gold_at(0.45), opacity=0.85)

    # The rod it hangs from.
    cv.fill(capsule(finials[0], rod_y, finials[1], rod_y, 5.6), BRONZE)
    cv.fill(capsule(finials[0], rod_y, finials[1], rod_y, 4.4),
            lambda x, y, d: gold_vertical(y, rod_y - 4.4, rod_y + 4.4))
    for fx in finials:
        cv.fill(circle(fx, rod_y, finial_r), BRONZE)
        cv.fill(circle(fx, rod_y, 6.4), lambda x, y, d, fx=fx: ramp(
            [(0.0, GOLD_LIGHT), (3.5, GOLD), (7.0, GOLD_DARK)], math.hypot(x - fx + 2, y - rod_y + 2)))

    # Crown.
    crown = union(polygon([(116.0, 134.0), (116.0, 104.0), (132.0, 120.0), (147.0, 97.0), (162.0, 120.0),
                           (178.0, 104.0), (178.0, 134.0)]),
                  box(112.0, 130.0, 182.0, 142.0, 2.0))
    for tx, ty in ((116.0, 101.0), (147.0, 93.5), (178.0, 101.0)):
        crown = union(crown, circle(tx, ty, 4.2))
    cv.fill(crown.moved(2, 3), rgb("#000000"), opacity=0.5, soft=2.5, atop=True)
    cv.fill(crown.grow(1.3), rgb("#1b1204"))
    cv.fill(crown, lambda x, y, d: lift(gold_vertical(y, 90.0, 142.0), 0.2 * smoothstep(-2.0, 0.0, d)))
    for gx in (128.0, 147.0, 166.0):
        cv.fill(circle(gx, 136.0, 2.4), rgb("#2d5cb0") if gx != 147.0 else CRIMSON)

    # Shield with the tower of the old keep.
    sx0, sx1, stop, sbot = 94.0, 200.0, 156.0, 344.0
    scx = (sx0 + sx1) / 2.0
    pts = [(sx0, stop), (sx1, stop)]
    for i in range(0, 21):  # the curved flanks meeting at the point
        t = i / 20.0
        pts.append((sx1 - (sx1 - scx) * (t ** 1.6), 250.0 + (sbot - 250.0) * math.sin(t * math.pi / 2)))
    for i in range(20, -1, -1):
        t = i / 20.0
        pts.append((sx0 + (scx - sx0) * (t ** 1.6), 250.0 + (sbot - 250.0) * math.sin(t * math.pi / 2)))
    shield = polygon(pts)
    cv.fill(shield.moved(3, 4), rgb("#000000"), opacity=0.55, soft=4.0, atop=True)

    def shield_body(x, y, d):
        depth = -d
        if depth < 1.5:
            return rgb("#1b1204")
        if depth < 7.0:
            return gold_vertical(y, stop, sbot)
        if depth < 8.3:
            return rgb("#1b1204")
        r = math.hypot(x - scx + 18, y - stop - 36)
        return ramp([(0.0, rgb("#2a4f93")), (60.0, rgb("#142c5e")), (160.0, rgb("#070f26"))], r)

    cv.fill(shield, shield_body)
    tower = union(box(127.0, 214.0, 167.0, 300.0),
                  box(122.0, 206.0, 172.0, 216.0),
                  box(122.0, 194.0, 131.0, 208.0), box(137.5, 194.0, 146.5, 208.0),
                  box(153.0, 194.0, 162.0, 208.0), box(163.0, 194.0, 172.0, 208.0),
                  box(118.0, 296.0, 176.0, 306.0))
    tower = subtract(tower, union(box(139.5, 276.0, 154.5, 306.0), circle(147.0, 276.0, 7.5)),
                     box(145.2, 232.0, 148.8, 250.0))
    cv.fill(tower.moved(2, 3), rgb("#000000"), opacity=0.55, soft=2.0)

    def masonry(x, y, d):
        c = ramp([(194.0, PARCHMENT), (306.0, PARCHMENT_DARK)], y)
        c = lift(c, 0.18 * smoothstep(-3.0, 0.0, d) * (1 if x < 147 else 0.3))
        joint = (int(y - 214.0) % 12 == 0 and y > 214.0) or \
            (int(x - 127.0 + (6 if int((y - 214) // 12) % 2 else 0)) % 13 == 0 and 214.0 < y < 296.0)
        return scale(c, 0.82) if joint else c

    cv.fill(tower.grow(1.2), rgb("#2a1d08"))
    cv.fill(tower, masonry)

    # Pendant ornament below the shield.
    for i, gy in enumerate((378.0, 408.0, 438.0)):
        r = 9.0 - i * 2.0
        gem = polygon([(bmid, gy - r), (bmid + r * 0.8, gy), (bmid, gy + r), (bmid - r * 0.8, gy)])
        cv.fill(gem.grow(1.2), rgb("#1b1204"))
        cv.fill(gem, lambda x, y, d, gy=gy, r=r: gold_vertical(y, gy - r, gy + r))
    cv.fill(bar(bmid, 350.0, bmid, 370.0, 0.9), GOLD)
    cv.fill(bar(bmid, 386.0, bmid, 400.0, 0.9), GOLD)
    cv.fill(bar(bmid, 416.0, bmid, 432.0, 0.9), GOLD)
    cv.fill(bar(bmid, 446.0, bmid, 462.0, 0.9), GOLD)
    low_star = star(bmid, 482.0, 15.0, 4.2, 4)
    cv.fill(low_star.moved(2, 3), rgb("#000000"), opacity=0.45, soft=2.0, atop=True)
    cv.fill(low_star.grow(1.2), rgb("#1b1204"))
    cv.fill(low_star, lambda x, y, d: gold_vertical(y, 467.0, 497.0))

    return cv


# ---------------------------------------------------------------------------------------------
# Round buttons of the login window


def draw_round_button(size_w, size_h, glyph, state):
    """A gold-rimmed enamel button; `glyph` builds the symbol's shape for a centre and a size."""
    cv = Canvas(size_w, size_h)
    r = size_w / 2.0 - 0.25
    cx = size_w / 2.0
    cy = r + 0.25 + (1.0 if state == "p" else 0.0)
    rim = max(2.6, r * 0.17)
    outer = circle(cx, cy, r)
    cv.fill(outer, BRONZE)
    light = {"n": 0.0, "h": 0.18, "p": -0.2}[state]
    cv.fill(circle(cx, cy, r - 1.0),
            lambda x, y, d: lift(gold_vertical(y, cy - r, cy + r), light * 0.6))
    cv.fill(circle(cx, cy, r - rim), rgb("#1b1204"))
    face_r = r - rim - 1.0
    red = glyph == "x" and state == "h"
    if red:
        stops = [(0.0, rgb("#f0735c")), (0.5, CRIMSON), (1.0, rgb("#5e1209"))]
    elif state == "h":
        stops = [(0.0, rgb("#6fa4ea")), (0.5, rgb("#2f62b8")), (1.0, rgb("#10295e"))]
    elif state == "p":
        stops = [(0.0, rgb("#1c3c7c")), (0.5, rgb("#11275a")), (1.0, rgb("#060f28"))]
    else:
        stops = [(0.0, rgb("#4677c6")), (0.5, rgb("#1d3f86")), (1.0, rgb("#0b1b42"))]

    def face(x, y, d):
        t = math.hypot(x - cx, y - (cy - face_r * 0.55)) / (face_r * 1.55)
        c = ramp(stops, t)
        if state == "p":  # pressed in: the upper rim throws a shadow
            c = scale(c, 0.6 + 0.4 * smoothstep(cy - face_r, cy - face_r * 0.2, y))
        return c

    cv.fill(circle(cx, cy, face_r), face)
    if state != "p":  # glassy sheen on the upper half
        sheen = intersect(ellipse(cx, cy - face_r * 0.45, face_r * 0.78, face_r * 0.5),
                          circle(cx, cy, face_r - 0.8))
        cv.fill(sheen, lambda x, y, d: (CREAM, 0.22 * (1 - smoothstep(cy - face_r, cy, y)) + 0.05))

    k = face_r / 10.0
    if glyph == "-":
        mark = box(cx - 5.6 * k, cy - 1.25 * k, cx + 5.6 * k, cy + 1.25 * k, 0.8 * k)
    else:
        a = 4.6 * k
        mark = union(capsule(cx - a, cy - a, cx + a, cy + a, 1.3 * k), capsule(cx + a, cy - a, cx - a, cy + a, 1.3 * k))
    glyph_colour = {"n": rgb("#f6e7bf"), "h": rgb("#ffffff"), "p": rgb("#cdbf9a")}[state]
    cv.fill(mark.moved(0, 0.9 * k), rgb("#000000"), opacity=0.55, soft=0.9)
    cv.fill(mark, glyph_colour)
    return cv


# ---------------------------------------------------------------------------------------------
# Game window: the frame (nine-grid) and the title band buttons

GAME_W, GAME_H = 126, 101
BAND = 32


def band_colours():
    """The title band's colour on each of its 32 rows, as 8-bit RGB. The band is the same on
    every column between its rounded ends, and the title bar buttons use these rows as their
    own background so that they vanish into it."""
    rows = []
    for y in range(BAND):
        if y == 0:
            c = rgb("#7fa9e6")
        elif y == BAND - 1:
            c = rgb("#b48c3e")  # a gold hairline under the band
        elif y == BAND - 2:
            c = rgb("#0d1f4a")
        else:
            t = (y - 1) / (BAND - 3.0)
            c = ramp([(0.0, rgb("#4c80cf")), (0.45, rgb("#2d5fae")), (0.5, rgb("#26549f")), (1.0, rgb("#173a7c"))], t)
        rows.append(tuple(int(round(v * 255)) for v in c))
    return rows


def draw_game_frame():
    cv = Canvas(GAME_W, GAME_H)
    band = band_colours()
    edge_outer = (128, 135, 148)  # grey
    edge_inner = (150, 190, 236)  # light blue
    for y in range(GAME_H):
        for x in range(GAME_W):
            if y < BAND:
                c = band[y]
                if x in (0, GAME_W - 1) and y > 0:
                    c = tuple(int(v * 0.55) for v in c)
            else:
                c = (0, 0, 0)
                if x in (0, GAME_W - 1) or y == GAME_H - 1:
                    c = edge_outer
                elif x in (1, GAME_W - 2) or y == GAME_H - 2:
                    c = edge_inner
            cv.set(x, y, tuple(v / 255.0 for v in c))

    # Rounded corners: the outline steps in along the curve.
    def put(x, y, c):
        cv.set(x, y, tuple(v / 255.0 for v in c))
        cv.set(GAME_W - 1 - x, y, tuple(v / 255.0 for v in c))

    for y, n in ((0, 3), (1, 2), (2, 1)):
        for x in range(n):
            cv.set(x, y, (0, 0, 0), 0.0)
            cv.set(GAME_W - 1 - x, y, (0, 0, 0), 0.0)
        if y > 0:
            put(n, y, tuple(int(v * 0.55) for v in band[y]))
    for y, n in ((GAME_H - 2, 1), (GAME_H - 1, 2)):
        for x in range(n):
            cv.set(x, y, (0, 0, 0), 0.0)
            cv.set(GAME_W - 1 - x, y, (0, 0, 0), 0.0)
    put(1, GAME_H - 2, edge_outer)
    put(2, GAME_H - 2, edge_inner)
    put(2, GAME_H - 1, edge_outer)
    return cv


STRIP_FRAME = 27


def _title_glyph(kind, cx, cy):
    if kind == "kefu":  # a headset
        cy -= 1.0
        head = arc(cx, cy, 6.4, 1.0, math.pi, 2 * math.pi)
        cups = union(box(cx - 9.0, cy - 1.0, cx - 4.6, cy + 5.5, 1.6), box(cx + 4.6, cy - 1.0, cx + 9.0, cy + 5.5, 1.6))
        boom = arc(cx + 1.2, cy + 3.6, 5.0, 0.75, math.pi * 0.08, math.pi * 0.62)
        mic = box(cx - 2.6, cy + 7.3, cx + 0.8, cy + 10.0, 1.3)
        return union(head, cups, boom, mic)
    if kind == "refresh":  # a circular arrow
        end = math.pi * 1.62
        ring = arc(cx, cy, 5.8, 0.95, math.pi * 1.95, end)
        tip_a = end
        tx, ty = cx + 5.8 * math.cos(tip_a), cy + 5.8 * math.sin(tip_a)
        # arrowhead pointing along the clockwise direction at the end of the stroke
        dx, dy = -math.sin(tip_a), math.cos(tip_a)
        nx, ny = math.cos(tip_a), math.sin(tip_a)
        head = polygon([(tx + dx * 4.2, ty + dy * 4.2), (tx + nx * 3.6 - dx * 0.8, ty + ny * 3.6 - dy * 0.8),
                        (tx - nx * 3.6 - dx * 0.8, ty - ny * 3.6 - dy * 0.8)])
        return union(ring, head)
    if kind == "min":  # a bar
        return box(cx - 5.5, cy + 2.5, cx + 5.5, cy + 4.5)
    if kind == "max":  # two overlapping windows
        back = subtract(box(cx - 2.5, cy - 6.5, cx + 6.5, cy + 2.5), box(cx - 1.0, cy - 4.5, cx + 5.0, cy + 1.0))
        front_box = box(cx - 6.5, cy - 2.5, cx + 2.5, cy + 6.5)
        front = subtract(front_box, box(cx - 5.0, cy - 0.5, cx + 1.0, cy + 5.0))
        return union(subtract(back, front_box.grow(1.0)), front)
    if kind == "close":  # an X
        a = 4.6
        return union(capsule(cx - a, cy - a, cx + a, cy + a, 1.05), capsule(cx + a, cy - a, cx - a, cy + a, 1.05))
    raise ValueError(kind)


def draw_title_strip(kind):
    cv = Canvas(STRIP_FRAME * 3, STRIP_FRAME)
    band = band_colours()
    for y in range(STRIP_FRAME):
        for x in range(STRIP_FRAME * 3):
            cv.set(x, y, tuple(v / 255.0 for v in band[y]))
    for i, state in enumerate(("n", "h", "p")):
        ox = i * STRIP_FRAME
        plate = box(ox + 2.0, 2.0, ox + 25.0, 25.0, 4.0)
        if state == "h":
            tint = CRIMSON if kind == "close" else rgb("#6e9fe6")
            cv.fill(plate, lambda x, y, d: (lift(tint, 0.12 * (1 - (y - 2) / 23.0)), 0.62 if kind != "close" else 0.9))
            cv.fill(plate.ring(0.0, 1.0), rgb("#dceaff"), opacity=0.35)
        elif state == "p":
            tint = rgb("#7d1a10") if kind == "close" else rgb("#0a1c45")
            cv.fill(plate, lambda x, y, d: (scale(tint, 0.7 + 0.3 * smoothstep(2.0, 9.0, y)), 0.72))
            cv.fill(plate.ring(0.0, 1.0), rgb("#04102c"), opacity=0.5)
        cx, cy = ox + 13.5, 13.5 + (1.0 if state == "p" else 0.0)
        g = _title_glyph(kind, cx, cy)
        colour = {"n": rgb("#e3ebf8"), "h": rgb("#ffffff"), "p": rgb("#c3d0e6")}[state]
        cv.fill(g.moved(0, 1.0), rgb("#050f2a"), opacity=0.5)
        cv.fill(g, colour)
    return cv


# ---------------------------------------------------------------------------------------------
# Checks of the facts the window code relies on


def check_login_face(data):
    xs, ys = [], []
    for y in range(LOGIN_H):
        for x in range(LOGIN_W):
            i = (y * LOGIN_W + x) * 4
            if data[i + 3]:
                xs.append(x)
                ys.append(y)
            assert tuple(data[i:i + 4]) != (255, 0, 255, 255), "opaque magenta at %d,%d" % (x, y)
    bounds = (min(xs), min(ys), max(xs), max(ys))
    assert bounds == VISIBLE, bounds
    for rect in (WEB, MINI, CLOSE):  # what lies over the face must lie on solid ground
        for y in range(rect[1], rect[3]):
            for x in range(rect[0], rect[2]):
                assert data[(y * LOGIN_W + x) * 4 + 3] == 255, "not solid at %d,%d" % (x, y)


def check_game_frame(data):
    clear = set()
    for y in range(GAME_H):
        for x in range(GAME_W):
            a = data[(y * GAME_W + x) * 4 + 3]
            assert a in (0, 255)
            if a == 0:
                clear.add((x, y))
    assert len(clear) == 18, len(clear)


def check_strip(data, band):
    width = STRIP_FRAME * 3
    for y in range(STRIP_FRAME):
        for x in range(width):
            i = (y * width + x) * 4
            assert data[i + 3] == 255
            if x % STRIP_FRAME in (0, STRIP_FRAME - 1) or y in (0, STRIP_FRAME - 1):
                assert tuple(data[i:i + 3]) == band[y], (x, y)


# ---------------------------------------------------------------------------------------------


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    os.makedirs(out_dir, exist_ok=True)
    only = set(sys.argv[2:])

    def save(name, cv, interlace=False, check=None):
        data = cv.bytes()
        if check:
            check(data)
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(png_bytes(cv.w, cv.h, bytes(data), interlace))
        print("wrote", name)

    def wanted(name):
        return not only or name in only

    band = band_colours()
    if wanted("PlayGameBg.png"):
        save("PlayGameBg.png", draw_game_frame(), check=check_game_frame)
    strips = {"kefubtn.png": "kefu", "refreshbtn.png": "refresh", "minibtn.png": "min", "maxbtn.png": "max",
              "closebtn.png": "close"}
    for name, kind in strips.items():
        if wanted(name):
            save(name, draw_title_strip(kind), check=lambda data: check_strip(data, band))
    for state in "nhp":
        if wanted("minimize_%s.png" % state):
            save("minimize_%s.png" % state, draw_round_button(31, 32, "-", state))
        if wanted("close_%s.png" % state):
            save("close_%s.png" % state, draw_round_button(41, 42, "x", state))
    if wanted("loginBg.png"):
        save("loginBg.png", draw_login_face(), interlace=True, check=check_login_face)


if __name__ == "__main__":
    main()
