#!/usr/bin/env bash
# Installs what is missing (Debian 12 or 13), then configures and builds into build/.
#   setup.sh                       everything: the guides, every test, the bench
#                                  and the package
#   setup.sh --guides [--headless] the four guides alone, and with --headless
#                                  their view on a private screen (show_headless)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

guides_only=false
headless=false
for arg in "$@"; do
  case "$arg" in
    --guides) guides_only=true ;;
    --headless) headless=true ;;
    *) echo "setup.sh: no option $arg (--guides, --headless)" >&2; exit 2 ;;
  esac
done

if $guides_only; then
  lists=(scripts/deps-guides.txt)
  read -ra targets <<< "$(sed -n 's/^set(GUIDE_PROGRAMS \(.*\))$/\1/p' CMakeLists.txt)"
  if $headless; then
    lists+=(scripts/deps-headless.txt)
    targets+=(show_headless)
  fi
  # What the guides need comes as dependencies; nothing merely recommended.
  install_options=(--no-install-recommends)
  # A tree configured with the tests keeps them; a new one is made without.
  configure=()
  [ -f build/CMakeCache.txt ] || configure=(-DGUIDES_TESTS=OFF)
else
  lists=(scripts/deps-guides.txt scripts/deps-headless.txt scripts/deps.txt)
  [ -f bench/deps.txt ] && lists+=(bench/deps.txt)
  targets=()
  install_options=()
  configure=(-DGUIDES_TESTS=ON)
fi

wanted=$(grep -hv '^\s*#' "${lists[@]}" | sort -u)
missing=()
for pkg in $wanted; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${install_options[@]}" "${missing[@]}" >&2
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${configure[@]}" >/dev/null
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build build -j"$(nproc)" --target "${targets[@]}" >&2
else
  cmake --build build -j"$(nproc)" >&2
fi
