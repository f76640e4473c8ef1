#!/bin/sh
# Runs every plug-in that has been built on the bundled sample image and
# writes the results with an HTML contact sheet into demo-out/.
#   scripts/demo.sh [IMAGE] [OUTDIR]
set -eu
exec build/bin/tessary demo "$@"
