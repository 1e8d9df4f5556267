#!/usr/bin/env bash
# Builds and runs every test, headless: unit tests on Qt's offscreen platform,
# desktop tests each on their own Xvfb with openbox.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
cd "$here/build"
ctest --output-on-failure -j"$(nproc)" "$@"
