#!/usr/bin/env python3
"""Recompresses the skin's PNG files losslessly, as small as we know how, in place.

    python3 skin/art/recompress_skin_pngs.py                  # every PNG in skin/
    python3 skin/art/recompress_skin_pngs.py skin/loginBg.png # only those files
    python3 skin/art/recompress_skin_pngs.py --iterations 15  # quicker, a little larger

Each picture keeps what the launcher relies on: its size, 8-bit RGBA (colour type 6), its
interlacing (the login face stays Adam7) and every pixel, colours under fully transparent
pixels included. Only the row filters and the deflate stream change: every filter strategy
below is tried, the two best (judged by zlib at level 9) are compressed with Zopfli, and the
smallest result is written when it is smaller than the file as it is. The new file is decoded
again and compared pixel by pixel before it replaces the old one; metadata chunks are not
carried over (the skin has none).

Needs the `zopfli` command (Debian package zopfli); everything else is the standard library.
make_skin_art.py writes the pictures with zlib; run this after it.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

SKIN_DIR = Path(__file__).resolve().parent.parent
SIGNATURE = b"\x89PNG\r\n\x1a\n"
BPP = 4  # 8-bit RGBA
# Adam7: (first column, first row, column step, row step) of each pass.
ADAM7 = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2))


class NotOurPng(Exception):
    pass


def read_png(data):
    """(width, height, interlace, filtered scanlines) of an 8-bit RGBA PNG."""
    if not data.startswith(SIGNATURE):
        raise NotOurPng("not a PNG")
    at = len(SIGNATURE)
    header = None
    idat = bytearray()
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        elif kind[0] & 0x20 == 0:
            raise NotOurPng(f"critical chunk {kind!r} this script does not carry over")
        at += 12 + length
    if header is None:
        raise NotOurPng("no IHDR")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 6:
        raise NotOurPng(f"bit depth {depth}, colour type {colour}: only 8-bit RGBA is handled")
    return width, height, interlace, zlib.decompress(bytes(idat))


def passes(width, height, interlace):
    """(columns, rows) of each non-empty pass: the whole picture when not interlaced."""
    if not interlace:
        return [(width, height)]
    sizes = []
    for x0, y0, dx, dy in ADAM7:
        columns = (width - x0 + dx - 1) // dx if width > x0 else 0
        rows = (height - y0 + dy - 1) // dy if height > y0 else 0
        if columns and rows:
            sizes.append((columns, rows))
    return sizes


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def unfilter(kind, line, prev):
    out = bytearray(line)
    n = len(out)
    if kind == 1:
        for i in range(BPP, n):
            out[i] = (out[i] + out[i - BPP]) & 0xFF
    elif kind == 2:
        for i in range(n):
            out[i] = (out[i] + prev[i]) & 0xFF
    elif kind == 3:
        for i in range(n):
            left = out[i - BPP] if i >= BPP else 0
            out[i] = (out[i] + ((left + prev[i]) >> 1)) & 0xFF
    elif kind == 4:
        for i in range(n):
            left = out[i - BPP] if i >= BPP else 0
            upper_left = prev[i - BPP] if i >= BPP else 0
            out[i] = (out[i] + paeth(left, prev[i], upper_left)) & 0xFF
    elif kind != 0:
        raise NotOurPng(f"filter type {kind}")
    return bytes(out)


def filter_line(kind, row, prev):
    n = len(row)
    if kind == 0:
        return bytes(row)
    out = bytearray(n)
    for i in range(n):
        left = row[i - BPP] if i >= BPP else 0
        upper_left = prev[i - BPP] if i >= BPP else 0
        predictor = (0, left, prev[i], (left + prev[i]) >> 1, paeth(left, prev[i], upper_left))[kind]
        out[i] = (row[i] - predictor) & 0xFF
    return bytes(out)


def pass_rows(width, height, interlace, raw):
    """The unfiltered rows of each pass."""
    result = []
    at = 0
    for columns, rows in passes(width, height, interlace):
        stride = columns * BPP
        prev = bytes(stride)
        lines = []
        for _ in range(rows):
            kind = raw[at]
            prev = unfilter(kind, raw[at + 1:at + 1 + stride], prev)
            lines.append(prev)
            at += 1 + stride
        result.append(lines)
    return result


def cost(line):
    return sum(v if v < 128 else 256 - v for v in line)


def filtered(pass_lines, strategy):
    """The scanlines of every pass filtered by one strategy: a fixed type, or the type that
    gives each line the smallest sum of absolute values."""
    out = bytearray()
    for lines in pass_lines:
        prev = bytes(len(lines[0]))
        for row in lines:
            if strategy == "minsum":
                kind, data = min(((k, filter_line(k, row, prev)) for k in range(5)), key=lambda item: cost(item[1]))
            else:
                kind, data = strategy, filter_line(strategy, row, prev)
            out.append(kind)
            out += data
            prev = row
    return bytes(out)


def zopfli(data, iterations):
    with tempfile.TemporaryDirectory() as folder:
        raw = Path(folder) / "scanlines"
        raw.write_bytes(data)
        done = subprocess.run(["zopfli", "--zlib", f"--i{iterations}", "-c", str(raw)], capture_output=True,
                              check=True)
        return done.stdout


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png(width, height, interlace, stream):
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, interlace)
    return SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", stream) + chunk(b"IEND", b"")


def recompress(path, iterations):
    old = path.read_bytes()
    width, height, interlace, raw = read_png(old)
    pixels = pass_rows(width, height, interlace, raw)
    candidates = {"as it is": raw}
    for strategy in (0, 1, 2, 3, 4, "minsum"):
        candidates[f"filter {strategy}"] = filtered(pixels, strategy)
    ranked = sorted(candidates.items(), key=lambda item: len(zlib.compress(item[1], 9)))
    best = None
    for name, scanlines in ranked[:2]:
        stream = zopfli(scanlines, iterations)
        if best is None or len(stream) < len(best[1]):
            best = (name, stream)
    new = png(width, height, interlace, best[1])
    # Same size, same interlacing, same pixels, or nothing is written.
    check_width, check_height, check_interlace, check_raw = read_png(new)
    if (check_width, check_height, check_interlace) != (width, height, interlace) or \
            pass_rows(width, height, interlace, check_raw) != pixels:
        raise SystemExit(f"{path}: the recompressed picture differs; nothing written")
    if len(new) >= len(old):
        print(f"{path.name}: {len(old)} bytes, kept ({best[0]} gave {len(new)})")
        return
    temporary = path.with_name(path.name + ".recompressing")
    temporary.write_bytes(new)
    os.replace(temporary, path)
    print(f"{path.name}: {len(old)} -> {len(new)} bytes ({best[0]})")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("files", nargs="*", type=Path, help="PNG files (default: every PNG of the skin folder)")
    parser.add_argument("--iterations", type=int, default=100, help="Zopfli iterations (default 100)")
    arguments = parser.parse_args()
    if shutil.which("zopfli") is None:
        raise SystemExit("recompress_skin_pngs: the zopfli command is missing (apt-get install zopfli)")
    files = arguments.files or sorted(SKIN_DIR.glob("*.png"))
    for path in files:
        try:
            recompress(path, arguments.iterations)
        except NotOurPng as error:
            raise SystemExit(f"{path}: {error}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
