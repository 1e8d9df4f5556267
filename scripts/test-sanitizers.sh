#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ and runs every test there. A sanitizer report fails the run,
# whether it came from a test or from a program a desktop test started.
# Arguments go to CTest, as with test.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
# The mutter run tests what the desktop decides, on the same code the openbox
# and xfwm4 runs reach: it is left out here.
cmake -S "$here" -B "$here/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGUIDES_SANITIZE=ON \
  -DGUIDES_TESTS_UNDER_MUTTER=OFF >/dev/null
cmake --build "$here/build-sanitize" -j"$(nproc)" >&2

reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
export ASAN_OPTIONS="log_path=$reports/asan${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="log_path=$reports/ubsan${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
status=0
cd "$here/build-sanitize"
# Left out: the check that an installed program names neither tree, since the
# sanitizers keep source file names in every binary they build. An
# instrumented build is never installed.
ctest --output-on-failure -j"$(nproc)" -E '^InstalledTree\.' "$@" || status=$?
if compgen -G "$reports/*" >/dev/null; then
  echo "Sanitizer reports:" >&2
  cat "$reports"/* >&2
  status=1
fi
exit "$status"
