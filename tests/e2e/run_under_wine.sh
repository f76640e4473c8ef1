#!/bin/sh
# Runs a test program that starts Windows programs: inside a private X server
# (Xvfb), with a wine prefix of its own that is created quietly on first use
# (no mono or gecko installers, no messages), and with the wine server ended
# afterwards whatever happens.
#   run_under_wine.sh WINEPREFIX PROGRAM [ARGUMENTS...]
set -eu
mkdir -p "$1"
WINEPREFIX=$(cd "$1" && pwd)
shift
export WINEPREFIX WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
exec xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  trap "wineserver -k 2>/dev/null || true" EXIT
  [ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
  wineserver -p
  "$@"
' sh "$@"
