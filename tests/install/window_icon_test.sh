#!/usr/bin/env bash
# The window program's icon as an X desktop reads it: _NET_WM_ICON of the open
# window under a virtual display of its own, pixel for pixel the generated table
# (which the icon tests hold equal to the 64 px icon).
#   window_icon_test.sh WINDOW_PROGRAM WINDOW_ICON_TABLE.cpp LIBRARY_FOLDER
set -euo pipefail

[ $# -eq 3 ] || {
    echo "usage: window_icon_test.sh WINDOW_PROGRAM WINDOW_ICON_TABLE.cpp LIBRARY_FOLDER" >&2
    exit 2
}
program=$1 table=$2 library=$3

scratch=$(mktemp -d)
pids=()
stop() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    rm -rf "$scratch"
}
trap stop EXIT

# An X server of the test's own on the first free display, which it names
# itself, so that tests started together never pick the same one.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$scratch/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 200); do
    [ -s "$scratch/display" ] && break
    sleep 0.05
done
[ -s "$scratch/display" ] || {
    echo "FAIL: Xvfb did not start" >&2
    exit 1
}
export DISPLAY=":$(head -1 "$scratch/display")"

cd "$library"
SDL_AUDIODRIVER=dummy "$program" 2>"$scratch/errors" &
pids=($! "${pids[@]}")

window=$(timeout 20 xdotool search --sync --name '^Vextrel$' | head -1) || {
    echo "FAIL: no window appeared: $(cat "$scratch/errors")" >&2
    exit 1
}
# Width, height, then one 0xAARRGGBB number per pixel.
xprop -id "$window" -notype -f _NET_WM_ICON 32c '$0+' _NET_WM_ICON |
    sed 's/^_NET_WM_ICON//' | tr ',' '\n' | awk '{ gsub(/ /, ""); print }' >"$scratch/shown"
grep -o '0x[0-9a-fA-F]*' "$table" | while read -r pixel; do echo $((pixel)); done >"$scratch/pixels"
side=$(awk 'END { print int(sqrt(NR) + 0.5) }' "$scratch/pixels")
{
    echo "$side"
    echo "$side"
    cat "$scratch/pixels"
} >"$scratch/expected"

if ! cmp -s "$scratch/shown" "$scratch/expected"; then
    echo "FAIL: the window's icon differs from the generated table" >&2
    diff "$scratch/expected" "$scratch/shown" | head -5 >&2
    exit 1
fi
echo "the window shows the generated $side x $side icon"
