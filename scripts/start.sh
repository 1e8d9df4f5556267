#!/usr/bin/env bash
# Builds the guides alone and starts one of them (the row guide unless told
# which). With no display, shows it on a private virtual screen and saves a
# screenshot.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-rowguide}
read -ra programs <<< "$(sed -n 's/^set(GUIDE_PROGRAMS \(.*\))$/\1/p' "$here/CMakeLists.txt")"
known=false
for name in "${programs[@]}"; do
  [ "$program" = "$name" ] && known=true
done
if ! $known; then
  echo "No such program: $program (the guides are ${programs[*]})" >&2
  exit 2
fi

binary="$here/build/$program/$program"
if [ -n "${DISPLAY:-}" ]; then
  bash "$here/scripts/setup.sh" --guides
  exec "$binary"
fi

bash "$here/scripts/setup.sh" --guides --headless
echo "No display: showing $program on a private virtual screen." >&2
exec "$here/build/tests/desktop/show_headless" "$binary" "$here/out/$program.png"
