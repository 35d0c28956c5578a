#!/usr/bin/env bash
# The wall product's last step at 1920x1080 to PNG as whole processes, side by side: zorv-tool
# render (content built, pipeline on the GL backend, PNG written) against a general 3D viewer
# (Debian's f3d, on an Xvfb display started once here) drawing the same wall from its glTF file.
# Prints each run's wall-clock seconds and peak resident memory (GNU time), the medians and their
# ratio. Needs: apt-get install f3d xvfb time.
#   bench/wall_vs_viewer.sh BUILD_DIR [BRICKS] [RUNS]
set -euo pipefail
build=${1:?usage: wall_vs_viewer.sh BUILD_DIR [BRICKS] [RUNS]}
bricks=${2:-2000}
runs=${3:-5}
tool="$build/apps/zorv-tool/zorv-tool"
[ -x "$tool" ] || tool="$build/zorv-tool"
work=$(mktemp -d)
trap 'kill "${xvfb:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT

"$tool" samples write --out "$work/content" --wall "$bricks" >/dev/null
Xvfb :97 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1

ours=("$tool" render --product 79998 --sub-model WALL1 --content "$work/content" --size 1920x1080 --out "$work/ours.png")
viewer=(env DISPLAY=:97 f3d "$work/content/products/79998/wall.glb" --output="$work/viewer.png" --resolution=1920,1080)

measure() {  # prints "seconds kilobytes"
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1
    cat "$work/time"
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

measure "${ours[@]}" >/dev/null    # warm: page cache, shader caches
measure "${viewer[@]}" >/dev/null
: >"$work/ours.txt"
: >"$work/viewer.txt"
for _ in $(seq "$runs"); do
    measure "${ours[@]}" >>"$work/ours.txt"
    measure "${viewer[@]}" >>"$work/viewer.txt"
done
ours_s=$(cut -d' ' -f1 "$work/ours.txt" | median)
viewer_s=$(cut -d' ' -f1 "$work/viewer.txt" | median)
ours_kb=$(cut -d' ' -f2 "$work/ours.txt" | median)
viewer_kb=$(cut -d' ' -f2 "$work/viewer.txt" | median)
echo "wall of $bricks bricks, 1920x1080, $runs runs each (medians)"
echo "zorv-tool render: ${ours_s} s, $((ours_kb / 1024)) MB peak"
echo "f3d:              ${viewer_s} s, $((viewer_kb / 1024)) MB peak"
awk -v a="$ours_s" -v b="$viewer_s" -v c="$ours_kb" -v d="$viewer_kb" \
    'BEGIN {printf "ratio zorv-tool / f3d: time %.2f, peak memory %.2f\n", a / b, c / d}'
if [ -n "${KEEP_PNG:-}" ]; then
    cp "$work/ours.png" "$KEEP_PNG.zorv.png"
    cp "$work/viewer.png" "$KEEP_PNG.f3d.png"
fi
