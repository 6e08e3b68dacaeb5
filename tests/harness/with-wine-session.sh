#!/usr/bin/env bash
# with-wine-session.sh [--dir DIR] CMD [ARGS...]
#
# Starts a Wine session (a fresh prefix on a private Xvfb display), runs CMD in it and ends
# the session when CMD ends, fails or is interrupted (Ctrl+C, SIGTERM, a closed terminal),
# so that no Xvfb, wineserver or Windows program outlives the run. A signal sent to this
# script alone takes effect once CMD has returned. CMD sees the session's variables
# (WINEPREFIX, DISPLAY, ...) and MC_WINE_SESSION, so `wine prog.exe` and ctest both run in
# it. The exit status is CMD's.
#
# DIR defaults to $MC_WINE_SESSION, else build/win32/wine-session of this source tree:
# the directory that the win32 tree's CTest fixture uses, which then finds the session
# running and leaves it to this wrapper to end.
set -uo pipefail

harness=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
session_tool=("${PYTHON:-python3}" "$harness/wine_session.py")

dir=${MC_WINE_SESSION:-$harness/../../build/win32/wine-session}
case $dir in *.env) dir=$(dirname "$dir") ;; esac
if [ "${1:-}" = --dir ]; then
    [ $# -ge 2 ] || { echo "with-wine-session: --dir needs a directory" >&2; exit 2; }
    dir=$2
    shift 2
fi
[ $# -ge 1 ] || { echo "usage: with-wine-session.sh [--dir DIR] CMD [ARGS...]" >&2; exit 2; }
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

stopped=0
stop_session() {
    [ "$stopped" = 1 ] && return
    stopped=1
    "${session_tool[@]}" stop --dir "$dir" --owner wrapper
}
on_signal() {
    trap '' INT TERM HUP  # a second Ctrl+C must not cut the clean-up short
    echo "with-wine-session: interrupted; ending the session" >&2
    stop_session
    exit "$1"
}
trap stop_session EXIT
trap 'on_signal 130' INT
trap 'on_signal 143' TERM
trap 'on_signal 129' HUP

"${session_tool[@]}" start --dir "$dir" --owner wrapper || exit 1

set -a
# shellcheck source=/dev/null
. "$dir/session.env"
set +a
export MC_WINE_SESSION=$dir

# In the foreground, so that Ctrl+C reaches CMD as it would without the wrapper. The shell
# runs the traps once CMD has ended: CMD cleans up its own first (CTest ends its tests),
# then the session goes.
"$@"
