#!/bin/sh
# Peak memory (maximum resident set size) of one tessary run on a large
# photograph, as /usr/bin/time -v measures it.
#   bench/cli_memory.sh [EFFECT] [WIDTH] [HEIGHT]     (default dovrak 8000 6000)
# The photograph is the bundled sample enlarged to WIDTH x HEIGHT, written as
# JPEG with libvips' command-line tool.
set -eu
effect=${1:-dovrak}
width=${2:-8000}
height=${3:-6000}
root=$(cd "$(dirname "$0")/.." && pwd)
tessary=${TESSARY:-$root/build/bin/tessary}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sample=$root/hosts/tessary/sample.png
vips resize "$sample" "$work/wide.v" "$(echo "$width / $(vipsheader -f width "$sample")" | bc -l)" \
  --vscale "$(echo "$height / $(vipsheader -f height "$sample")" | bc -l)"
vips crop "$work/wide.v" "$work/photo.jpg[Q=90]" 0 0 "$width" "$height"
/usr/bin/time -v "$tessary" apply "$effect" "$work/photo.jpg" "$work/out.jpg" 2> "$work/time.txt"
kilobytes=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
seconds=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
echo "tessary apply $effect on a ${width} x ${height} JPEG: peak $((kilobytes / 1024)) MB, $seconds"
