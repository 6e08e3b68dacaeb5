#!/usr/bin/env python3
"""Draws the Valdrenne emblem and writes it as the launcher's icon (res/microclient.ico).

The emblem is a heraldic shield: a bevelled gold rim around a royal-blue field that carries a
chiselled silver V with Roman serifs, a soft gloss and a small glint, over a drop shadow.
Everything is drawn here with our own anti-aliased shape code (4 x 4 samples per pixel) so the
art can be reproduced anywhere with nothing but Python; the .ico is committed as well, so the
build never needs this script.

The file holds one 64 x 64 image of 32 bits per pixel: a DIB with straight (not premultiplied)
alpha, followed by the 1-bit AND mask that older code paths still read.

    python3 res/make_icon.py [--output res/microclient.ico] [--preview /tmp/icon-preview.png]
"""

import argparse
import math
import os
import struct
import zlib

SIZE = 64
SAMPLES = 4  # per pixel along each axis


# ---------------------------------------------------------------------------------------------
# Geometry: closed polygons, flattened from lines and Bézier curves, measured by signed distance.
# ---------------------------------------------------------------------------------------------

def cubic(p0, p1, p2, p3, steps):
    """Points of a cubic Bézier curve, the start point left out so curves chain cleanly."""
    points = []
    for i in range(1, steps + 1):
        t = i / steps
        u = 1 - t
        points.append((u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t * t * t * p3[0],
                       u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t * t * t * p3[1]))
    return points


class Polygon:
    """A closed, simple polygon with a signed distance: negative inside, positive outside."""

    def __init__(self, points):
        self.points = points
        self.edges = [(points[i], points[(i + 1) % len(points)]) for i in range(len(points))]
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.bounds = (min(xs), min(ys), max(xs), max(ys))

    def contains(self, x, y):
        inside = False
        for (ax, ay), (bx, by) in self.edges:
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
        return inside

    def distance(self, x, y):
        """Signed distance to the outline and the outward unit normal there."""
        best = float("inf")
        best_dx = best_dy = 0.0
        for (ax, ay), (bx, by) in self.edges:
            ex, ey = bx - ax, by - ay
            length2 = ex * ex + ey * ey
            t = ((x - ax) * ex + (y - ay) * ey) / length2 if length2 else 0.0
            t = 0.0 if t < 0 else 1.0 if t > 1 else t
            dx, dy = x - (ax + t * ex), y - (ay + t * ey)
            d2 = dx * dx + dy * dy
            if d2 < best:
                best, best_dx, best_dy = d2, dx, dy
        d = math.sqrt(best)
        nx, ny = (best_dx / d, best_dy / d) if d > 1e-9 else (0.0, -1.0)
        if self.contains(x, y):
            return -d, (-nx, -ny)
        return d, (nx, ny)


def shield_outline():
    """A heater shield with a gently dipped top edge and a pointed foot, symmetric about x = 32."""
    left, right, top, shoulder, foot = 7.0, 57.0, 4.5, 29.0, 60.0
    dip = 2.5
    points = []
    # Top edge, left to right: a shallow curve lowered in the middle, like a crest's head.
    for i in range(17):
        x = left + (right - left) * i / 16
        u = (x - 32.0) / (32.0 - left)
        points.append((x, top + dip * (1 - u * u)))
    # Right side down to the shoulder, then the curve into the foot.
    points.append((right, shoulder))
    points += cubic((right, shoulder), (right, 45.0), (45.0, 53.5), (32.0, foot), 20)
    points += cubic((32.0, foot), (19.0, 53.5), (left, 45.0), (left, shoulder), 20)
    return Polygon(points)


def v_parts():
    """The chiselled V: each arm split into a lit and a shaded facet, plus two serifs."""
    top = 16.0
    a, b = (15.0, top), (26.5, top)      # left arm, outer and inner top corner (the thick stroke)
    d, e = (38.5, top), (48.0, top)      # right arm, inner and outer top corner (the thin stroke)
    notch = (33.2, 38.0)                 # where the two inner edges meet
    foot = (32.0, 50.5)                  # the point of the V
    m1 = ((a[0] + b[0]) / 2, top)        # ridge of the left arm
    m2 = ((d[0] + e[0]) / 2, top)        # ridge of the right arm
    facets = [
        # (polygon, colour at the top, colour at the foot): light comes from the upper left.
        (Polygon([a, m1, foot]), (255, 255, 255), (214, 224, 242)),
        (Polygon([m1, b, notch, foot]), (184, 200, 228), (120, 140, 186)),
        (Polygon([d, m2, foot, notch]), (236, 241, 250), (176, 192, 224)),
        (Polygon([m2, e, foot]), (140, 158, 200), (84, 100, 150)),
    ]
    serifs = [
        Polygon([(12.0, 13.6), (29.5, 13.6), (28.0, 16.6), (13.5, 16.6)]),
        Polygon([(36.0, 13.6), (51.0, 13.6), (49.5, 16.6), (37.5, 16.6)]),
    ]
    return facets, serifs


def star(cx, cy, long_arm, short_arm):
    """A four-pointed glint."""
    w = short_arm
    return Polygon([(cx, cy - long_arm), (cx + w, cy - w), (cx + long_arm, cy), (cx + w, cy + w),
                    (cx, cy + long_arm), (cx - w, cy + w), (cx - long_arm, cy), (cx - w, cy - w)])


# ---------------------------------------------------------------------------------------------
# Colour helpers. Colours are (r, g, b) in 0..255; compositing runs on premultiplied floats.
# ---------------------------------------------------------------------------------------------

def mix(c0, c1, t):
    t = 0.0 if t < 0 else 1.0 if t > 1 else t
    return tuple(c0[i] + (c1[i] - c0[i]) * t for i in range(3))


def smoothstep(edge0, edge1, x):
    t = (x - edge0) / (edge1 - edge0)
    t = 0.0 if t < 0 else 1.0 if t > 1 else t
    return t * t * (3 - 2 * t)


def over(dst, colour, alpha):
    """Paints `colour` with `alpha` over the premultiplied sample `dst`."""
    if alpha <= 0:
        return dst
    k = 1 - alpha
    return (colour[0] * alpha + dst[0] * k, colour[1] * alpha + dst[1] * k,
            colour[2] * alpha + dst[2] * k, alpha + dst[3] * k)


# ---------------------------------------------------------------------------------------------
# The emblem, one sample at a time.
# ---------------------------------------------------------------------------------------------

LIGHT = (-0.6, -0.8)          # direction the light comes from (upper left), unit length
RIM_WIDTH = 4.2
SHADOW_OFFSET = (0.8, 1.6)

GOLD_HIGH = (255, 236, 160)
GOLD_MID = (222, 168, 58)
GOLD_LOW = (128, 78, 22)
GOLD_EDGE = (74, 42, 8)
FIELD_TOP = (58, 98, 206)
FIELD_BOTTOM = (12, 22, 78)
FIELD_GLOW = (110, 160, 255)
V_OUTLINE = (8, 14, 44)


class Emblem:
    def __init__(self):
        self.shield = shield_outline()
        self.facets, self.serifs = v_parts()
        self.glint = star(13.8, 9.2, 5.2, 0.9)
        self.gem = star(32.6, 23.5, 4.6, 1.7)

    def shadow(self, x, y):
        d, _ = self.shield.distance(x - SHADOW_OFFSET[0], y - SHADOW_OFFSET[1])
        return 0.5 * (1 - smoothstep(-1.5, 2.2, d))

    def rim(self, x, y, d, normal):
        # A metal band: brighter where its outer slope faces the light, darker where it turns away.
        depth = min(1.0, -d / RIM_WIDTH)             # 0 at the outer edge, 1 at the field
        facing = normal[0] * LIGHT[0] + normal[1] * LIGHT[1]
        slope = 1 - 2 * depth                        # outer half slopes out, inner half slopes in
        shade = 0.5 + 0.5 * facing * slope
        # Polished metal reflects its surroundings in broad bands rather than one smooth ramp.
        along = (x * 0.6 + y * 0.8) / SIZE
        bands = 0.5 + 0.5 * math.cos(along * 2 * math.pi * 1.4 + 0.6)
        metal = mix(GOLD_LOW, GOLD_HIGH, 0.25 + 0.6 * bands)
        colour = mix(metal, mix(GOLD_LOW, GOLD_HIGH, shade), 0.55)
        if -d < 0.9:                                 # a dark hairline keeps the edge crisp on light
            colour = mix(colour, GOLD_EDGE, 0.6)
        elif -d > RIM_WIDTH - 0.8:                   # and a groove where the rim meets the field
            colour = mix(colour, GOLD_EDGE, 0.7)
        return colour

    def field(self, x, y, d):
        colour = mix(FIELD_TOP, FIELD_BOTTOM, (y - 8) / 48)
        # A soft glow behind the letter, as if lit from within.
        glow = math.exp(-(((x - 32) / 16) ** 2 + ((y - 27) / 15) ** 2))
        colour = mix(colour, FIELD_GLOW, 0.35 * glow)
        # The field sits a little below the rim: shade its border.
        depth = -(d + RIM_WIDTH)
        colour = mix(colour, (4, 8, 30), 0.55 * (1 - smoothstep(0.0, 3.0, depth)))
        return colour

    def letter(self, x, y):
        """Colour of the V at this sample, or None where the V is not."""
        for poly, top, bottom in self.facets:
            if poly.contains(x, y):
                return mix(top, bottom, (y - 16) / 35)
        for poly in self.serifs:
            if poly.contains(x, y):
                return mix((255, 255, 255), (170, 186, 220), (y - 13.6) / 3.0)
        return None

    def letter_outline(self, x, y):
        """True within a pixel of the V's edge: a dark rim that lifts it off the field."""
        for poly in [p for p, _, _ in self.facets] + self.serifs:
            bx0, by0, bx1, by1 = poly.bounds
            if bx0 - 1.2 <= x <= bx1 + 1.2 and by0 - 1.2 <= y <= by1 + 1.2:
                if poly.distance(x, y)[0] <= 1.1:
                    return True
        return False

    def gloss(self, x, y):
        # A broad sheen over the upper part of the shield, fading downwards.
        inside = ((x - 32) / 30) ** 2 + ((y + 6) / 27) ** 2
        return 0.22 * (1 - smoothstep(0.85, 1.0, inside)) * (1 - smoothstep(4, 20, y))

    def sample(self, x, y):
        px = (0.0, 0.0, 0.0, 0.0)
        px = over(px, (6, 4, 18), self.shadow(x, y))
        d, normal = self.shield.distance(x, y)
        if d > 0:
            return px
        if d > -RIM_WIDTH:
            px = over(px, self.rim(x, y, d, normal), 1.0)
        else:
            px = over(px, self.field(x, y, d), 1.0)
            colour = self.letter(x, y)
            if colour is not None:
                px = over(px, colour, 1.0)
            elif self.letter_outline(x, y):
                px = over(px, V_OUTLINE, 0.75)
            elif self.gem.contains(x, y):
                # A gold star between the arms: lit facets up and left, shaded ones down and right.
                lit = (x - 32.6) + (y - 23.5) < 0
                px = over(px, GOLD_HIGH if lit else GOLD_MID, 1.0)
        px = over(px, (255, 255, 255), self.gloss(x, y))
        if self.glint.contains(x, y):
            px = over(px, (255, 255, 240), 0.9)
        return px


def render():
    """Straight-alpha RGBA rows, top row first, each value 0..255."""
    emblem = Emblem()
    rows = []
    n = SAMPLES * SAMPLES
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    s = emblem.sample(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
                    for i in range(4):
                        acc[i] += s[i]
            alpha = acc[3] / n
            if alpha < 0.5 / 255:
                row.append((0, 0, 0, 0))
                continue
            # Icons carry straight alpha: undo the premultiplication.
            rgb = [min(255, round(acc[i] / n / alpha)) for i in range(3)]
            row.append((rgb[0], rgb[1], rgb[2], min(255, round(alpha * 255))))
        rows.append(row)
    return rows


# ---------------------------------------------------------------------------------------------
# Files: the .ico and a PNG preview.
# ---------------------------------------------------------------------------------------------

def ico_bytes(rows):
    height = len(rows)
    width = len(rows[0])
    pixels = bytearray()
    for row in reversed(rows):                       # DIBs run bottom-up
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_stride = ((width + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:                               # set bits are the transparent surround
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    # BITMAPINFOHEADER: the height counts the colour image and the mask together.
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, len(pixels) + len(mask),
                         0, 0, 0, 0)
    image = header + pixels + mask
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(image), 6 + 16)
    return icondir + entry + image


def png_bytes(width, height, rgba_rows):
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rgba_rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def preview_rows(rows):
    """The icon at 6x on a checkerboard, then at 1x and shrunk to 32 and 16 on dark and light."""
    scale = 6
    big = SIZE * scale
    margin = 12
    width = big + margin * 3 + SIZE * 2
    height = big + margin * 2
    canvas = [[(255, 255, 255, 255)] * width for _ in range(height)]

    def blend(bg, fg):
        a = fg[3] / 255
        return tuple(round(fg[i] * a + bg[i] * (1 - a)) for i in range(3)) + (255,)

    for y in range(big):
        for x in range(big):
            check = (200, 200, 200, 255) if ((x // 12) + (y // 12)) % 2 else (245, 245, 245, 255)
            canvas[margin + y][margin + x] = blend(check, rows[y // scale][x // scale])

    def shrink(size):
        f = SIZE // size
        out = []
        for y in range(size):
            line = []
            for x in range(size):
                acc = [0.0] * 4
                for yy in range(f):
                    for xx in range(f):
                        r, g, b, a = rows[y * f + yy][x * f + xx]
                        acc[0] += r * a
                        acc[1] += g * a
                        acc[2] += b * a
                        acc[3] += a
                if acc[3] == 0:
                    line.append((0, 0, 0, 0))
                else:
                    line.append(tuple(round(acc[i] / acc[3]) for i in range(3)) + (round(acc[3] / (f * f)),))
            out.append(line)
        return out

    column = big + margin * 2
    for i, bg in enumerate(((32, 34, 40, 255), (236, 236, 236, 255))):
        x0 = column + i * SIZE
        for y in range(margin, margin + big):
            for x in range(x0, x0 + SIZE):
                canvas[y][x] = bg
        top = margin + 8
        for image in (rows, shrink(32), shrink(16)):
            for y, line in enumerate(image):
                for x, px in enumerate(line):
                    canvas[top + y][x0 + (SIZE - len(line)) // 2 + x] = blend(bg, px)
            top += len(image) + 16
    return width, height, canvas


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", default=os.path.join(here, "microclient.ico"))
    parser.add_argument("--preview", help="also write a PNG preview here")
    args = parser.parse_args()

    rows = render()
    with open(args.output, "wb") as f:
        f.write(ico_bytes(rows))
    if args.preview:
        width, height, canvas = preview_rows(rows)
        with open(args.preview, "wb") as f:
            f.write(png_bytes(width, height, canvas))


if __name__ == "__main__":
    main()
