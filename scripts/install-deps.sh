#!/bin/sh
# Installs, on Debian 12 as root, the packages a job needs that are missing.
#   scripts/install-deps.sh demo|test|bench|install|release|web
set -eu

build="g++ cmake make pkg-config libpng-dev libjpeg-dev libtiff-dev libvips-dev"
case "${1:-}" in
  demo) packages="$build" ;;
  test)
    packages="$build googletest libgtest-dev libtiff-tools libexif-dev clang libclang-rt-14-dev g++-mingw-w64-i686"
    packages="$packages g++-mingw-w64-x86-64 wine wine64 xvfb xauth gimp libgimp2.0-dev libx11-dev"
    packages="$packages emscripten chromium"
    packages="$packages python3-dev python3-pybind11 python3-numpy python3-pytest python3-pil python3-distributed"
    packages="$packages dpkg-dev lintian"
    # wine32 only where 32-bit programs can execute: elsewhere its tests are skipped.
    if "$(dirname "$0")/runs-32bit.sh" --quiet; then packages="$packages wine32:i386"; fi ;;
  bench)
    packages="$build libbenchmark-dev imagemagick gegl python3-opencv libvips-tools bc time"
    packages="$packages python3-dev python3-pybind11 python3-numpy python3-pil python3-distributed" ;;
  install) packages="$build gimp libgimp2.0-dev python3-dev python3-pybind11 python3-numpy" ;;
  web) packages="g++ cmake make emscripten chromium" ;;
  release)
    packages="$build g++-mingw-w64-i686 zip emscripten gimp libgimp2.0-dev"
    packages="$packages python3-dev python3-pybind11 python3-numpy dpkg-dev lintian" ;;
  *) echo "usage: $0 demo|test|bench|install|release|web" >&2; exit 2 ;;
esac

missing=""
for package in $packages; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing="$missing $package"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" != 0 ]; then
  echo "Missing packages:$missing; run this as root to install them." >&2
  exit 1
fi
case "$missing" in
  *:i386*) dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386 ;;
esac
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q $missing
