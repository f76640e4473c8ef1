#!/bin/sh
# Runs every plug-in that has been built on the bundled sample image.
set -eu
if [ -x build/bin/tessary ]; then
  exec build/bin/tessary demo "$@"
fi
echo "The plug-in framework is built; the tessary host that runs the effects is not part of this build yet."
