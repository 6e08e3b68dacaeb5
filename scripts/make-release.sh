#!/usr/bin/env bash
# The release step of `make release`: assembles dist/ from the built trees (HOST_BUILD,
# WIN32_BUILD name other ones; DIST another folder to write):
#
#   microclient-unstamped.exe   the launcher as linked: no addresses yet (docs/operator.md)
#   microclient-kit             the kit for Linux (x86-64), without its debugging symbols
#   microclient-kit.exe         the kit for Windows, the fonts of its pictures inside it
#   operator.md, images/        the operator's guide and its pictures
#   licenses/                   the licences of the fonts the kits draw with
#   SHA256SUMS                  every file above; `sha256sum -c SHA256SUMS` checks them
#
# dist/ is made anew each time, so nothing of an older release stays in it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
host=${HOST_BUILD:-$root/build/host}
win32=${WIN32_BUILD:-$root/build/win32}
dist=${DIST:-$root/dist}

fail() {
    printf 'make-release: %s\n' "$*" >&2
    exit 1
}

launcher=$win32/bin/microclient-unstamped.exe
linux_kit=$host/bin/microclient-kit
windows_kit=$win32/bin/microclient-kit.exe
for built in "$launcher" "$linux_kit" "$windows_kit"; do
    [ -f "$built" ] || fail "$built is missing: build both trees first (make release does)"
done

rm -rf "$dist"
mkdir -p "$dist/images" "$dist/licenses"
cp "$launcher" "$dist/microclient-unstamped.exe"
strip --strip-debug -o "$dist/microclient-kit" "$linux_kit"
cp "$windows_kit" "$dist/microclient-kit.exe"

# The guide and exactly the pictures it shows.
cp "$root/docs/operator.md" "$dist/operator.md"
grep -o '](images/[^)]*)' "$root/docs/operator.md" | sed 's/^](images\///; s/)$//' | sort -u |
    while read -r picture; do
        [ -f "$root/docs/images/$picture" ] || fail "docs/operator.md shows images/$picture, which is missing"
        cp "$root/docs/images/$picture" "$dist/images/$picture"
    done

# The kits draw text with DejaVu Sans and WenQuanYi Micro Hei; the Windows kit carries them.
cp /usr/share/doc/fonts-dejavu-core/copyright "$dist/licenses/DejaVu-fonts.txt"
cp /usr/share/doc/fonts-wqy-microhei/copyright "$dist/licenses/WenQuanYi-Micro-Hei.txt"

(cd "$dist" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort | xargs -d '\n' sha256sum >SHA256SUMS)
printf 'make-release: wrote %s\n' "$dist"
(cd "$dist" && ls -l --time-style=+ . images licenses | sed 's/^/  /')
