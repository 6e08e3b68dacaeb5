#!/usr/bin/env bash
# End-to-end check of `microclient-kit settings`: the JSON for the shipped settings, the exit
# codes for a file the reader rejects or the launcher takes no setting from (1) and a file that
# cannot be read or a wrong command line (2), and text from the file made safe for a terminal.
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
printf 'rejected: Unmatched closing tag at: microClient>\\r\\n\nnote: the launcher would run with every default, taking nothing from '\''%s'\''\n' "$fixtures/unclosed.xml" >"$work/expected-err"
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

# 5. Documents the reader accepts but the launcher takes no setting from: it reads the children
#    of the first element only. Exit 1, nothing on stdout, the reason on stderr.
#    name | bytes (printf format) | what stderr says
while IFS='|' read -r name bytes reason; do
  printf "$bytes" >"$work/$name.xml"
  "$kit" settings "$work/$name.xml" >"$work/out" 2>"$work/err"
  code=$?
  [ "$code" -eq 1 ] || fail "$name: exit $code, expected 1 ($(cat "$work/out"))"
  [ -s "$work/out" ] && fail "$name: printed on stdout: $(cat "$work/out")"
  grep -qF -- "$reason" "$work/err" || fail "$name: stderr does not say '$reason': $(cat "$work/err")"
  grep -qF "take no setting" "$work/err" || fail "$name: stderr does not say no setting is taken: $(cat "$work/err")"
done <<'CASES'
zero-bytes|\0\0\0\0\0\0\0\0|holds no element
declaration-only|<?xml?>|holds no element
settings-under-a-second-root|<a/><microClient><clientName value="x"/></microClient>|<microClient> and any other element after the first is never read
value-not-first|<microClient><clientName name="n" value="x"/><sub><playGamekeyWord value="k"/></sub></microClient>|first element, <microClient>, and none of them
unknown-keys-only|<microClient><clientname value="x"/><title value="y"/></microClient>|holds no setting
CASES

# One known key is enough, even with an empty value: the launcher takes it.
printf '<microClient><clientName value=""/></microClient>' >"$work/one-empty-setting.xml"
"$kit" settings "$work/one-empty-setting.xml" >"$work/out" 2>"$work/err"
code=$?
[ "$code" -eq 0 ] || fail "one-empty-setting.xml: exit $code, expected 0 ($(cat "$work/err"))"

# 6. Text from the file never reaches the terminal as control characters: not the text at a
#    failure point, not a value in the JSON (DEL and C1 controls, which the JSON writer leaves).
printf '<microClient>\r\n</x\033[2J\302\233>' >"$work/controls-rejected.xml"
"$kit" settings "$work/controls-rejected.xml" >"$work/out" 2>"$work/err"
printf 'rejected: Unmatched closing tag at: x\\x1b[2J\\u009b>\n' >"$work/expected-err"
head -n 1 "$work/err" | cmp -s - "$work/expected-err" || fail "controls-rejected.xml: stderr was: $(cat -A "$work/err")"

printf '<microClient><clientName value="a\177b\302\233c\033d"/></microClient>' >"$work/controls-json.xml"
"$kit" settings "$work/controls-json.xml" >"$work/out" 2>"$work/err"
grep -qF '"clientName": "a\u007fb\u009bc\u001bd"' "$work/out" || fail "controls-json.xml: stdout was: $(cat -A "$work/out")"
LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]\\|\xc2[\x80-\x9f]' "$work/out" "$work/err" &&
  fail "controls-json.xml: control characters printed: $(cat -A "$work/out" "$work/err")"

# 7. A wrong command line: exit 2 with the parser's message, not its own codes (104 to 109).
while IFS='|' read -r args says; do
  # shellcheck disable=SC2086 # the arguments are meant to be split
  "$kit" $args >"$work/out" 2>"$work/err"
  code=$?
  [ "$code" -eq 2 ] || fail "'$args': exit $code, expected 2"
  grep -qF -- "$says" "$work/err" || fail "'$args': stderr does not say '$says': $(cat "$work/err")"
done <<CASES
settings|FILE is required
settings $fixtures/shipped.xml surplus|not expected: surplus
settings --bogus $fixtures/shipped.xml|--bogus
CASES

[ "$failures" -eq 0 ] && echo "kit settings: all checks passed"
exit $((failures > 0))
