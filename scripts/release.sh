#!/bin/sh
# Builds the release packages from the sources, each build in a folder of its
# own (no tests), and leaves them in build/release/:
#   tessary-VERSION-windows.zip        the nineteen 32-bit plug-in DLLs, the two
#                                      help files, INSTALL.txt, README.md, LICENSE
#   tessary-VERSION-linux-x86_64.tar.gz  bin/tessary, lib/ with the plug-in
#                                      libraries and help files, share/, README.md, LICENSE
#   tessary_VERSION_amd64.deb          the native build installed under /usr
#                                      (scripts/build-deb.sh)
#   tessary-web-VERSION.zip            the web page and its modules, in
#                                      tessary-web-VERSION/
# File times are the last commit's (or the sources' newest file's), so the same
# sources give the same packages.
#   scripts/release.sh
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
out=$top/build/release
jobs=${JOBS:-$(nproc)}
. scripts/source-version.sh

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
# Configured for /usr, where the Debian package installs it.
cmake -S . -B "$out/native-build" -DCMAKE_BUILD_TYPE=Release -DTESSARY_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DTESSARY_OUTPUT_DIR="$out/native-out"
cmake --build "$out/native-build" -j "$jobs"
# Debian's emscripten finds its JavaScript helpers only through NODE_PATH.
# The page's modules in two builds, SIMD and plain.
for simd in ON OFF; do
  NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B "$out/web-build-$simd" -DCMAKE_BUILD_TYPE=Release \
    -DTESSARY_WEB_SIMD=$simd -DTESSARY_OUTPUT_DIR="$out/web-out"
  NODE_PATH=/usr/share/nodejs cmake --build "$out/web-build-$simd" -j "$jobs"
done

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

web=$out/stage/tessary-web-$version
[ -f "$out/web-out/index.html" ] || { echo "release: the web page was not built" >&2; exit 1; }
mkdir -p "$web"
cp -R "$out/web-out/." "$web/"

# Zips FOLDER of the stage as FOLDER.zip, its files in a fixed order.
pack_zip() {
  (cd "$out/stage" && find "$1" | LC_ALL=C sort | zip -X -q "$out/$1.zip" -@)
}

find "$out/stage" -exec touch -h -d "@$stamp" {} +
pack_zip "tessary-$version-windows"
pack_zip "tessary-web-$version"
tar -C "$out/stage" --sort=name --mtime="@$stamp" --owner=0 --group=0 --numeric-owner \
  -czf "$out/tessary-$version-linux-x86_64.tar.gz" "tessary-$version-linux-x86_64"
scripts/build-deb.sh "$out/native-build" "$out" >/dev/null
echo "release: $out/tessary-$version-windows.zip"
echo "release: $out/tessary-$version-linux-x86_64.tar.gz"
echo "release: $out/tessary_${version}_amd64.deb"
echo "release: $out/tessary-web-$version.zip"
