#!/usr/bin/env bash
# Builds and starts one of the guides (the row guide unless told which). With
# no display, shows it on a private virtual screen and saves a screenshot.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-rowguide}
bash "$here/scripts/setup.sh"
binary="$here/build/$program/$program"
[ -x "$binary" ] || { echo "No such program: $program" >&2; exit 2; }

if [ -n "${DISPLAY:-}" ]; then
  exec "$binary"
fi

echo "No display: showing $program on a private virtual screen." >&2
exec "$here/build/tests/desktop/show_headless" "$binary" "$here/out/$program.png"
