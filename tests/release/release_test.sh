#!/usr/bin/env bash
# `make release` from a clean clone: a clone of the source tree's last commit (what CI checks
# out) builds its own trees from nothing and writes dist/ with the files the operator's guide
# names; `sha256sum -c SHA256SUMS` passes and SHA256SUMS lists every file; the launcher there
# carries no addresses; the Windows kit is a console program that needs no DLL beyond the
# system's; the Linux kit runs where it was built.
#
# Usage: release_test.sh SOURCE_TREE. Nothing of the source tree's own build is used (a build
# tree cannot be moved, and one from uncommitted sources would prove nothing about the
# commit). RELEASE_JOBS sets make's JOBS for the clone's build (default: the Makefile's).
set -uo pipefail
source_tree=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    printf 'FAIL: %s\n' "$*"
    failures=$((failures + 1))
}

commit=$(git -C "$source_tree" rev-parse HEAD) || { echo "FAIL: $source_tree is no git checkout"; exit 1; }
git clone --quiet --no-checkout "$source_tree" "$work/clone" && git -C "$work/clone" checkout --quiet "$commit" ||
    { echo "FAIL: cannot clone $source_tree"; exit 1; }

started=$(date +%s)
jobs=()
[ -n "${RELEASE_JOBS:-}" ] && jobs=("JOBS=$RELEASE_JOBS")
if ! make -C "$work/clone" release "${jobs[@]}" >"$work/release.log" 2>&1; then
    tail -n 40 "$work/release.log"
    echo "FAIL: make release exited with an error (log above)"
    exit 1
fi
echo "make release from a clean clone of $commit took $(($(date +%s) - started)) s"

dist=$work/clone/dist
expected=(microclient-unstamped.exe microclient-kit microclient-kit.exe operator.md SHA256SUMS
          licenses/DejaVu-fonts.txt licenses/WenQuanYi-Micro-Hei.txt)
while read -r picture; do expected+=("images/$picture"); done < <(
    grep -o '](images/[^)]*)' "$work/clone/docs/operator.md" | sed 's/^](images\///; s/)$//' | sort -u)
for file in "${expected[@]}"; do
    [ -s "$dist/$file" ] || fail "dist/$file is missing or empty"
done
# Nothing else: an operator gets what the guide says, no leftovers of a build.
actual=$(cd "$dist" && find . -type f -printf '%P\n' | LC_ALL=C sort)
wanted=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
[ "$actual" = "$wanted" ] || fail "dist/ holds other files than listed:"$'\n'"$(diff <(echo "$wanted") <(echo "$actual"))"

(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS does not pass"
listed=$(awk '{print $2}' "$dist/SHA256SUMS" | LC_ALL=C sort)
[ "$listed" = "$(grep -vx SHA256SUMS <<<"$wanted")" ] || fail "SHA256SUMS does not list every file: $listed"

# The launcher as linked: the kit finds no addresses behind its last section.
show=$("$dist/microclient-kit" trailer show "$dist/microclient-unstamped.exe") || fail "the Linux kit cannot read the launcher"
grep -q '"login": null, "service": null' <<<"$show" || fail "the released launcher carries addresses: $show"
[ "$(cmp -s "$dist/microclient-unstamped.exe" "$work/clone/build/win32/bin/microclient-unstamped.exe"; echo $?)" = 0 ] ||
    fail "dist/microclient-unstamped.exe is not the launcher the clone built"

# The Windows kit: a 32-bit console program that imports only the system's DLLs.
headers=$(i686-w64-mingw32-objdump -p "$dist/microclient-kit.exe") || fail "microclient-kit.exe is no PE image"
grep -q 'Subsystem.*(Windows CUI)' <<<"$headers" || fail "microclient-kit.exe is not a console program"
imports=$(grep 'DLL Name:' <<<"$headers" | awk '{print tolower($3)}' | sort -u | tr '\n' ' ')
for dll in $imports; do
    case $dll in
        kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | shell32.dll | ole32.dll) ;;
        *) fail "microclient-kit.exe needs $dll, which is no system DLL" ;;
    esac
done

"$dist/microclient-kit" --help >/dev/null || fail "the Linux kit does not run"

[ "$failures" -eq 0 ] && echo "release: all checks passed"
exit $((failures > 0))
