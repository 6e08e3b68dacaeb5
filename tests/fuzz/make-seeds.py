#!/usr/bin/env python3
"""Makes the fuzzers' seed corpora from the project's fixtures and skin.

Usage: make-seeds.py ROOT OUT

OUT/<fuzzer>/ is made afresh each time, one seed a file:
  fuzz_markup      markup and layout fixtures (the kit's too), the skin's layouts, the settings
  fuzz_settings    the settings fixtures (the kit's too) and the launcher's own settings
  fuzz_archive     the ZIP fixtures and skin packages packed here, stored and deflated
  fuzz_image       the PNG fixtures and the skin's smaller pictures, and the test pattern
                   in the other formats the decoder reads (when ImageMagick is at hand)
  fuzz_png_routes  the PNG fixtures and the skin's smaller pictures
  fuzz_descriptor  every image descriptor the layouts hold, alone and with a second one
  fuzz_trailer     the tiny PE32 fixture as it is and with trailers of several kinds
  fuzz_brand       the tiny launcher fixture as it is, stamped, without its checksum, without
                   its relocation directory, signed, and cut short
"""
import html
import io
import re
import struct
import shutil
import subprocess
import sys
import zipfile
from pathlib import Path

# Seeds above this size only slow the fuzzer down (it mutates whole inputs); the big login
# background shows nothing a small picture does not.
LARGEST_SEED = 64 * 1024


def main(root: Path, out: Path) -> None:
    fixtures = root / "tests" / "fixtures"
    skin = root / "skin"
    seeds = {}

    def add(fuzzer: str, name: str, data: bytes) -> None:
        if len(data) <= LARGEST_SEED:
            seeds.setdefault(fuzzer, {})[name] = data

    def add_files(fuzzer: str, paths) -> None:
        for path in sorted(paths):
            add(fuzzer, f"{path.parent.name}-{path.name}", path.read_bytes())

    layouts = sorted((fixtures / "layouts").glob("*.xml")) + sorted(skin.glob("*.xml"))
    settings = (list((fixtures / "settings").glob("*.xml")) + list((fixtures / "kit").glob("settings*.xml")) +
                list((root / "res").glob("settings*.xml")))
    add_files("fuzz_markup", list((fixtures / "markup").iterdir()) + layouts + list((fixtures / "skins").rglob("*.xml")) +
              list((fixtures / "kit").rglob("*.xml")) + settings)
    add_files("fuzz_settings", settings)

    add_files("fuzz_archive", (fixtures / "zip").glob("*.zip"))
    pictures = [p for p in sorted(skin.glob("*.png")) if p.stat().st_size <= 4096]
    for method, label in ((zipfile.ZIP_STORED, "stored"), (zipfile.ZIP_DEFLATED, "deflated")):
        package = io.BytesIO()
        with zipfile.ZipFile(package, "w", method) as archive:
            for path in sorted(skin.glob("*.xml")) + pictures[:3]:
                archive.writestr(path.name, path.read_bytes())
        add("fuzz_archive", f"skin-{label}.zip", package.getvalue())

    images = list((fixtures / "images").glob("*.png")) + list(skin.glob("*.png"))
    add_files("fuzz_image", images)
    add_files("fuzz_png_routes", images)
    pattern = fixtures / "images" / "pattern-13x11.png"
    if shutil.which("convert"):
        for suffix, extra in ((".jpg", []), (".jpg", ["-interlace", "JPEG"]), (".bmp", []), (".gif", []),
                              (".psd", [])):
            label = "progressive" if extra else "plain"
            converted = subprocess.run(["convert", str(pattern), *extra, suffix[1:] + ":-"],
                                       capture_output=True, check=False)
            if converted.returncode == 0:
                add("fuzz_image", f"pattern-{label}{suffix}", converted.stdout)

    descriptors = set()
    for path in layouts:
        text = path.read_text(encoding="utf-8-sig")
        for value in re.findall(r'(?:bkimage|normalimage|hotimage|pushedimage)\s*=\s*"([^"]*)"', text):
            descriptors.add(html.unescape(value))
    for index, descriptor in enumerate(sorted(descriptors)):
        add("fuzz_descriptor", f"descriptor-{index}", descriptor.encode())
        add("fuzz_descriptor", f"descriptor-{index}-modified",
            (descriptor + "\nsource='1,1,9,9' corner='2,2,2,2' fade='128' xtiled='true'").encode())

    image = (fixtures / "trailer" / "tiny-pe32.exe").read_bytes()
    trailers = {
        "none": b"",
        "stamped": b"http://game.example/Client/login|http://game.example/\0\0\0\0\0",
        "one-address": b"http://game.example/Client/login\0",
        "no-zero-byte": b"x" * 300,
        "separators-only": b"||\0",
    }
    for label, trailer in trailers.items():
        add("fuzz_trailer", f"tiny-pe32-{label}.exe", image + trailer)

    launcher = (fixtures / "brand" / "tiny-launcher.exe").read_bytes()
    optional_header = struct.unpack_from("<I", launcher, 0x3C)[0] + 24

    def with_field(offset: int, value: int) -> bytes:
        changed = bytearray(launcher)
        struct.pack_into("<I", changed, offset, value)
        return bytes(changed)

    add("fuzz_brand", "tiny-launcher.exe", launcher)
    add("fuzz_brand", "tiny-launcher-stamped.exe", launcher + trailers["stamped"])
    add("fuzz_brand", "tiny-launcher-no-checksum.exe", with_field(optional_header + 64, 0))
    add("fuzz_brand", "tiny-launcher-no-relocations.exe", with_field(optional_header + 96 + 5 * 8, 0))
    add("fuzz_brand", "tiny-launcher-signed.exe", with_field(optional_header + 96 + 4 * 8 + 4, 8))
    add("fuzz_brand", "tiny-launcher-cut.exe", launcher[: len(launcher) // 2])

    for fuzzer, files in seeds.items():
        folder = out / fuzzer
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        for name, data in files.items():
            (folder / name).write_bytes(data)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(Path(sys.argv[1]), Path(sys.argv[2]))
