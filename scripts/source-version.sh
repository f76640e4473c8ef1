# Sourced by the packaging scripts from the top of the sources: sets
# `version` (the project's, from CMakeLists.txt) and `stamp` (the last
# commit's time, or the sources' newest file's), the time every packaged
# file carries so the same sources give the same packages.
version=$(sed -n 's/^project(Tessary VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "$0: no version in CMakeLists.txt" >&2; exit 1; }
stamp=$(git log -1 --format=%ct 2>/dev/null || find . -path ./build -prune -o -type f -printf '%T@\n' | sort -n | tail -1 | cut -d. -f1)
