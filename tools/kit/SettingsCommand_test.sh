#!/usr/bin/env bash
# End-to-end check of `microclient-kit settings`: the JSON for the shipped settings, and the
# exit codes for a file the reader rejects (1) and a file that cannot be read (2).
# Usage: SettingsCommand_test.sh KIT FIXTURES_DIR
set -u
kit=$1
fixtures=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  printf 'FAIL: %s\n' "$*"
  failures=$((failures + 1))
}

# 1. The shipped settings, exactly as the launcher would take them.
"$kit" settings "$fixtures/shipped.xml" >"$work/out" 2>"$work/err"
code=$?
[ "$code" -eq 0 ] || fail "shipped.xml: exit $code, expected 0 ($(cat "$work/err"))"
cmp -s "$work/out" "$fixtures/shipped.json" || fail "shipped.xml: output differs from shipped.json:"$'\n'"$(cat "$work/out")"

# 2. A document the reader rejects: exit 1, the reason and the text at the failure point.
"$kit" settings "$fixtures/unclosed.xml" >"$work/out" 2>"$work/err"
code=$?
[ "$code" -eq 1 ] || fail "unclosed.xml: exit $code, expected 1"
[ -s "$work/out" ] && fail "unclosed.xml: printed on stdout: $(cat "$work/out")"
printf 'rejected: Unmatched closing tag at: microClient>\r\n\nnote: the launcher would run with every default, taking nothing from '\''%s'\''\n' "$fixtures/unclosed.xml" >"$work/expected-err"
cmp -s "$work/err" "$work/expected-err" || fail "unclosed.xml: stderr was: $(cat -A "$work/err")"

"$kit" settings "$fixtures/utf16le.xml" >"$work/out" 2>"$work/err"
code=$?
[ "$code" -eq 1 ] || fail "utf16le.xml: exit $code, expected 1"
grep -q '^rejected: Expected start tag at: ' "$work/err" || fail "utf16le.xml: stderr was: $(cat "$work/err")"

# 3. A file that cannot be read: exit 2, naming the file.
"$kit" settings "$work/missing.xml" >"$work/out" 2>"$work/err"
code=$?
[ "$code" -eq 2 ] || fail "missing file: exit $code, expected 2"
grep -q "missing.xml" "$work/err" || fail "missing file: message does not name it: $(cat "$work/err")"

"$kit" settings "$work" >"$work/out" 2>"$work/err"
code=$?
[ "$code" -eq 2 ] || fail "a directory: exit $code, expected 2 ($(cat "$work/err"))"

# 4. Help on the subcommand.
"$kit" settings --help >"$work/out" 2>&1 || fail "settings --help: exit $?"
grep -q "FILE" "$work/out" || fail "settings --help does not mention FILE"

[ "$failures" -eq 0 ] && echo "kit settings: all checks passed"
exit $((failures > 0))
