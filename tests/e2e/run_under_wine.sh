#!/bin/sh
# Runs a test program that starts Windows programs of one architecture: inside
# a private X server (Xvfb), with a wine prefix of its own that is created
# quietly on first use (no mono or gecko installers, no messages), and with the
# wine server ended afterwards whatever happens. The program finds the wine
# loader in TESSARY_WINE. Where 32-bit programs cannot execute, the 32-bit run
# is skipped (exit status 77) with the reason.
#   run_under_wine.sh 32|64 WINEPREFIX PROGRAM [ARGUMENTS...]
set -eu
here=$(dirname "$0")
case "$1" in
  32)
    "$here/../../scripts/runs-32bit.sh" || exit 77
    WINEARCH=win32 TESSARY_WINE=/usr/lib/wine/wine WINESERVER=/usr/lib/wine/wineserver32 ;;
  64) WINEARCH=win64 TESSARY_WINE=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64 ;;
  *) echo "usage: $0 32|64 WINEPREFIX PROGRAM [ARGUMENTS...]" >&2; exit 2 ;;
esac
mkdir -p "$2"
WINEPREFIX=$(cd "$2" && pwd)
shift 2
export WINEPREFIX WINEARCH WINESERVER TESSARY_WINE WINELOADER="$TESSARY_WINE" WINEDEBUG=-all \
  WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
exec xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  trap "\"\$WINESERVER\" -k 2>/dev/null || true" EXIT
  [ -f "$WINEPREFIX/system.reg" ] || "$TESSARY_WINE" wineboot -i >/dev/null 2>&1
  "$WINESERVER" -p
  "$@"
' sh "$@"
