#!/usr/bin/env bash
# The `make demo` runner: serves the demo site on 127.0.0.1:8080 (demo/serve.py: each page
# at its own path, no redirects, every request logged), starts the launcher under Wine
# against it, takes pictures of its windows into build/demo/ and ends cleanly.
#
# With DISPLAY set the launcher appears on that display and runs until you close it; with
# no DISPLAY it runs on a private Xvfb screen and, once its login screen has settled, is
# closed through the login window's close button. HANDOFF=1 (headless only) shows the
# hand-off instead: with the tests' stand-in browser in place of the system's (Wine has no
# HTML engine, so no page could hand off otherwise) it follows the login page's PLAY link
# into the game window and leaves through the exit question. Either way nothing is left
# running afterwards, Ctrl+C included.
#
# Headless, Wine runs in its virtual desktop `shell` (tests/harness/shell_desktop.py), which
# sizes and places windows as Windows does; on your display, your window manager does. Where Wine's HTML engine is installed in its usual folder
# (/usr/share/wine/gecko, where Wine looks for it), the prefix uses it and the pages render;
# otherwise they stay blank.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
win32_build=${WIN32_BUILD:-$root/build/win32}  # another win32 build tree, if given
launcher=$win32_build/bin/microclient.exe
probe=$win32_build/bin/win-probe.exe
standin_driver=$win32_build/bin/standin_driver.exe
site=$root/demo/site
out=$root/build/demo
session_dir=$out/wine-session
port=8080
python=${PYTHON:-python3}

say() { printf 'demo: %s\n' "$*"; }
fail() { say "error: $*"; exit 1; }

for file in "$launcher" "$probe"; do
    [ -f "$file" ] || fail "${file#"$root"/} is missing; build the win32 tree first (make build)"
done
mkdir -p "$out"
rm -f "$out"/*.png  # pictures of an earlier run would pass for this one's

server_pid=
stopped=0
clean_up() {
    [ "$stopped" = 1 ] && return
    stopped=1
    trap '' INT TERM HUP
    "$python" "$root/tests/harness/wine_session.py" stop --dir "$session_dir" --owner demo >/dev/null
    if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
        kill "$server_pid" 2>/dev/null
        wait "$server_pid" 2>/dev/null
    fi
    say "stopped the web server and the Wine session; nothing of the demo is running"
}
trap clean_up EXIT
trap 'echo; say "interrupted"; clean_up; exit 130' INT
trap 'clean_up; exit 143' TERM HUP

# The launcher's stamped addresses point at this port; a server already there would answer
# in our place, so that is an error rather than something to work around.
# SO_REUSEADDR as the server sets it: connections of an earlier run lingering in TIME_WAIT
# do not stop a new listener.
if ! "$python" -c "import socket; s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1); s.bind(('127.0.0.1', $port)); s.listen()" 2>/dev/null; then
    fail "port $port on 127.0.0.1 is in use; stop whatever listens there and try again"
fi

say "serving ${site#"$root"/} on http://127.0.0.1:$port/ (login page /Client/login, game page /Client/play)"
: >"$out/requests.log"
"$python" "$root/demo/serve.py" --port "$port" --root "$site" --log "$out/requests.log" >"$out/http.log" 2>&1 &
server_pid=$!
# The server says "serving http://..." once it listens; a request of ours would show up in
# the request log as if the launcher had made it.
for _ in $(seq 1 150); do
    grep -q '^serving http://' "$out/http.log" 2>/dev/null && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
grep -q '^serving http://' "$out/http.log" || fail "the web server did not come up; see ${out#"$root"/}/http.log"

headless=--headless
# HANDOFF=1: the headless run goes on from the login screen into the game window.
hand_off=
[ "${HANDOFF:-0}" = 1 ] && hand_off=--hand-off
display_args=()
if [ -n "${DISPLAY:-}" ]; then
    headless=
    display_args=(--display "$DISPLAY")
    say "showing the launcher on your display $DISPLAY"
else
    say "no DISPLAY: the launcher runs on a private Xvfb screen"
fi
gecko_folder=/usr/share/wine/gecko
gecko_args=()
if compgen -G "$gecko_folder/wine-gecko-*.msi" >/dev/null; then
    gecko_args=(--gecko)
    say "Wine's HTML engine (Gecko) is installed in $gecko_folder: the prefix uses it, the pages render"
else
    say "no Wine HTML engine (Gecko) in $gecko_folder: the embedded pages stay blank under this Wine"
fi
say "preparing a fresh Wine prefix (about 10 s)"
"$python" "$root/tests/harness/wine_session.py" start --dir "$session_dir" --owner demo \
    "${display_args[@]}" "${gecko_args[@]}" ||
    fail "could not start Wine; see the logs in ${session_dir#"$root"/}"

MC_WINE_SESSION=$session_dir "$python" "$root/scripts/demo_driver.py" \
    --launcher "$launcher" --probe "$probe" --pictures "$out" --server-log "$out/requests.log" \
    --standin-driver "$standin_driver" $headless $hand_off
status=$?

echo
say "pictures of the launcher's windows are in ${out#"$root"/}/"
if [ ${#gecko_args[@]} = 0 ]; then
    say "under Wine the embedded web pages stay blank: this Wine has no HTML engine (no Gecko);"
    say "on Windows the same launcher shows the login page and the game inside its windows"
fi
if [ -n "$headless" ] && [ -n "$hand_off" ]; then
    say "what the headless pictures show inside the windows is the tests' stand-in browser"
    say "(each page's title and address), not a real browser and not the pages themselves"
fi
[ "$status" = 0 ] || fail "the launcher run did not end as it should (see above)"
say "done: the launcher ended with exit code 0"
