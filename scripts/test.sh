#!/usr/bin/env bash
# Builds and runs every test, headless: unit tests on Qt's offscreen platform,
# desktop tests each on their own Xvfb with openbox.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
cd "$here/build"
# Twice as many tests as cores: most of a desktop test's time is spent waiting
# on its X server and window manager, and the suite must hold under that load.
ctest --output-on-failure -j"$((2 * $(nproc)))" "$@"
