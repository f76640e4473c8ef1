#!/bin/sh
# Runs the benchmark program, then times on the same picture the operations a
# user would pick instead (ImageMagick's -statistic, OpenCV's blur and
# medianBlur) and prints each pair as a ratio in one table; those run
# on one thread. Results land in bench-out/.
set -eu
cd "$(dirname "$0")/.."
out=bench-out
mkdir -p "$out"
build/bin/tessary_bench --write-image "$out/picture.ppm"
build/bin/tessary_bench --benchmark_repetitions=3 --benchmark_out="$out/tessary.json" --benchmark_out_format=json
# Debian's OpenCV module belongs to the system interpreter.
/usr/bin/python3 bench/compare.py "$out/tessary.json" "$out/picture.ppm" | tee "$out/table.txt"
# The Python package against the command line, on the same picture.
PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py "$out/picture.ppm" "$out" | tee "$out/python.txt"
bench/cli_memory.sh | tee "$out/cli_memory.txt"
# The largest picture a run takes; its temporary files need about 9 GB of disk.
bench/cli_memory.sh dovrak 30000 30000 | tee -a "$out/cli_memory.txt"
# One picture filtered on every processor against one thread, for every effect
# (TESSARY_BASELINE=an-older-tessary adds its time and memory); fails if the
# pixels differ.
/usr/bin/python3 bench/threads_bench.py "$out/threads.txt"
# The effects in the web page's Worker, SIMD and plain builds, against the
# native times above (make web builds the page).
node bench/web/worker_times.mjs build/web "$out"
