#!/usr/bin/env bash
# The pictures of the operator's guide (docs/operator.md) and of the README, drawn by the kit
# itself from the shipped skin, settings and icon, with the commands the guide shows.
#
#   scripts/operator-pictures.sh [KIT]          draws them again into docs/images/
#   scripts/operator-pictures.sh --check [KIT]  fails when one differs from what KIT draws now
#
# KIT defaults to build/host/bin/microclient-kit. The check runs in the host tree's tests, so
# the guide never shows what the kit no longer draws.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
check=0
if [ "${1:-}" = "--check" ]; then
    check=1
    shift
fi
kit=${1:-$root/build/host/bin/microclient-kit}
[ -x "$kit" ] || { echo "operator-pictures: $kit is missing: build the host tree first" >&2; exit 1; }

# picture | the kit's arguments, run in the source tree (OUT: the picture)
pictures='
preview-login.png|skin preview login --skin skin --settings res/settings.xml -o OUT
preview-game.png|skin preview game --skin skin --icon res/microclient.ico -o OUT
operator-render-hot.png|skin render playGameWindow.xml --skin skin --size 640x48 --hot closebtn -o OUT
'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stale=0
while IFS='|' read -r picture arguments; do
    [ -n "$picture" ] || continue
    drawn=$work/$picture
    # shellcheck disable=SC2086 # the arguments are meant to be split
    (cd "$root" && "$kit" ${arguments//OUT/$drawn} >/dev/null)
    if [ "$check" = 1 ]; then
        if ! cmp -s "$drawn" "$root/docs/images/$picture"; then
            echo "operator-pictures: docs/images/$picture is not what 'microclient-kit $arguments' draws now;" \
                 "run scripts/operator-pictures.sh to draw it again" >&2
            stale=1
        fi
    else
        cp "$drawn" "$root/docs/images/$picture"
        echo "operator-pictures: drew docs/images/$picture"
    fi
done <<<"$pictures"
exit "$stale"
