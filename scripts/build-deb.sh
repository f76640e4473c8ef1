#!/bin/sh
# Packs a native build as the Debian package OUTDIR/tessary_VERSION_amd64.deb:
# what `cmake --install` puts under /usr (tessary, the effect libraries and
# help files, the man page, bash completion, the GIMP plug-in, the Python
# package), stripped, with the copyright and changelog Debian asks for and
# dependencies on the packages the binaries' libraries come from. Files
# carry the last commit's time and belong to root, so the same sources give
# the same package.
#   scripts/build-deb.sh BUILD OUTDIR
set -eu
[ $# -eq 2 ] || { echo "usage: $0 BUILD OUTDIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
mkdir -p "$2"
outdir=$(cd "$2" && pwd)
cd "$(dirname "$0")/.."
. scripts/source-version.sh

stage=$(mktemp -d "$outdir/deb-stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
root=$stage/root
DESTDIR=$root cmake --install "$build" --prefix /usr --strip >/dev/null
doc=$root/usr/share/doc/tessary
mkdir -p "$doc" "$root/DEBIAN"

# Debian keeps manual pages and changelogs compressed, without a time in them.
gzip -9n "$root/usr/share/man/man1/tessary.1"
changelog_date=$(LC_ALL=C date -u -d "@$stamp" '+%a, %d %b %Y %H:%M:%S +0000')
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$changelog_date/" packaging/changelog | gzip -9n >"$doc/changelog.gz"

# The copyright file in Debian's machine-readable form, around LICENSE's text.
{
  printf 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n'
  printf 'Upstream-Name: Tessary\n\nFiles: *\n'
  sed -n 's/^Copyright (c) /Copyright: /p' LICENSE
  printf 'License: Expat\n'
  awk 'body { print ($0 == "" ? " ." : " " $0) } /^Copyright/ { body = 1 }' LICENSE | sed '1{/^ \.$/d}'
} >"$doc/copyright"

# Ordinary permissions whatever the umask: programs 755, everything else 644.
find "$root" -type d -exec chmod 755 {} +
find "$root" -type f -exec chmod 644 {} +
chmod 755 "$root/usr/bin/tessary"
find "$root/usr/lib" -type f -name tessary-gimp -exec chmod 755 {} +

# Dependencies: the libraries every binary links, as Debian's packages name
# them, except the GIMP plug-in's, which only GIMP (suggested) runs; and the
# Python the module was built for, with numpy.
elves=$(find "$root" -type f \( -name '*.so' -o -path '*/usr/bin/*' \) | LC_ALL=C sort)
mkdir -p "$stage/debian"
printf 'Source: tessary\n\nPackage: tessary\nArchitecture: amd64\n' >"$stage/debian/control"
shlibs=$(cd "$stage" && dpkg-shlibdeps -O --warnings=0 $elves | sed -n 's/^shlibs:Depends=//p')
module=$(find "$root/usr/lib" -name '_tessary.cpython-*.so' | head -1)
[ -n "$module" ] || { echo "$0: the Python module was not built in $build" >&2; exit 1; }
abi=$(basename "$module" | sed 's/^_tessary\.cpython-\([0-9]\)\([0-9]*\)-.*/\1.\2/')
next_abi=${abi%.*}.$((${abi#*.} + 1))
depends="$shlibs, python3 (>= $abi), python3 (<< $next_abi), python3-numpy"

installed_size=$(du -s --apparent-size --block-size=1024 "$root/usr" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@INSTALLED_SIZE@/$installed_size/" -e "s/@DEPENDS@/$depends/" \
  packaging/control >"$root/DEBIAN/control"
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

find "$root" -exec touch -h -d "@$stamp" {} +
package=$outdir/tessary_${version}_amd64.deb
SOURCE_DATE_EPOCH=$stamp dpkg-deb --root-owner-group -Zxz --build "$root" "$package" >/dev/null
echo "$package"
