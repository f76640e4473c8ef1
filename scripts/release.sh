#!/bin/sh
# Builds the two release packages from the sources, each in a build folder of
# its own (no tests), and leaves them in build/release/:
#   tessary-VERSION-windows.zip        the nineteen 32-bit plug-in DLLs, the two
#                                      help files, INSTALL.txt, README.md, LICENSE
#   tessary-VERSION-linux-x86_64.tar.gz  bin/tessary, lib/ with the plug-in
#                                      libraries and help files, share/, README.md, LICENSE
# File times are the last commit's (or the sources' newest file's), so the same
# sources give the same packages.
#   scripts/release.sh
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
out=$top/build/release
jobs=${JOBS:-$(nproc)}
version=$(sed -n 's/^project(Tessary VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "release: no version in CMakeLists.txt" >&2; exit 1; }
stamp=$(git log -1 --format=%ct 2>/dev/null || find . -path ./build -prune -o -type f -printf '%T@\n' | sort -n | tail -1 | cut -d. -f1)

# The plug-ins: one folder each under effects/, beside the shared engines.
plugins=$(cd effects && for dir in */; do
  name=${dir%/}
  [ -f "$name/$name.rc" ] && echo "$name"
done)
count=$(echo "$plugins" | wc -w)
[ "$count" -eq 19 ] || { echo "release: expected 19 plug-ins, found $count" >&2; exit 1; }

rm -rf "$out"
mkdir -p "$out"
cmake -S . -B "$out/win32-build" -DCMAKE_BUILD_TYPE=Release -DTESSARY_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DTESSARY_OUTPUT_DIR="$out/win32-out"
cmake --build "$out/win32-build" -j "$jobs"
cmake -S . -B "$out/native-build" -DCMAKE_BUILD_TYPE=Release -DTESSARY_TESTS=OFF \
  -DTESSARY_OUTPUT_DIR="$out/native-out"
cmake --build "$out/native-build" -j "$jobs"

# Copies FILES... into DIR, failing on a missing one.
put() {
  dir=$1
  shift
  mkdir -p "$dir"
  for file in "$@"; do
    [ -f "$file" ] || { echo "release: $file was not built" >&2; exit 1; }
    cp "$file" "$dir/"
  done
}

windows=$out/stage/tessary-$version-windows
put "$windows" README.md LICENSE scripts/INSTALL.txt \
  "$out/win32-out/win32/bin/Tomex2.hlp" "$out/win32-out/win32/bin/Tomex3.hlp"
for name in $plugins; do put "$windows" "$out/win32-out/win32/bin/$name.dll"; done

linux=$out/stage/tessary-$version-linux-x86_64
put "$linux" README.md LICENSE
put "$linux/bin" "$out/native-out/bin/tessary"
put "$linux/lib" "$out/native-out/lib/Tomex2.hlp" "$out/native-out/lib/Tomex3.hlp"
for name in $plugins; do put "$linux/lib" "$out/native-out/lib/lib$name.so"; done
if [ -d "$out/native-out/share" ]; then cp -R "$out/native-out/share" "$linux/"; fi

find "$out/stage" -exec touch -h -d "@$stamp" {} +
(cd "$out/stage" && find "tessary-$version-windows" | LC_ALL=C sort | zip -X -q "$out/tessary-$version-windows.zip" -@)
tar -C "$out/stage" --sort=name --mtime="@$stamp" --owner=0 --group=0 --numeric-owner \
  -czf "$out/tessary-$version-linux-x86_64.tar.gz" "tessary-$version-linux-x86_64"
echo "release: $out/tessary-$version-windows.zip"
echo "release: $out/tessary-$version-linux-x86_64.tar.gz"
