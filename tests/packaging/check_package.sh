#!/usr/bin/env bash
# The package as a distribution would look at it. The first step makes the
# Debian package and unpacks it; the others run the validators over it.
#   check_package.sh build DIR BUILD_DIR
#   check_package.sh lintian DIR
#   check_package.sh desktop-entries DIR PROGRAM...
#   check_package.sh metainfo DIR
set -euo pipefail
step=$1 dir=$2
shift 2

case $step in
  build)
    rm -rf "$dir"
    mkdir -p "$dir"
    cpack --config "$1/CPackConfig.cmake" -G DEB -B "$dir/cpack"
    debs=("$dir"/cpack/*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one package, found: ${debs[*]}" >&2; exit 1; }
    ln -s "${debs[0]}" "$dir/package.deb"
    dpkg-deb -x "$dir/package.deb" "$dir/root"
    ;;
  lintian)
    lintian --fail-on error,warning "$dir/package.deb"
    ;;
  desktop-entries)
    entries=()
    for program in "$@"; do entries+=("$dir/root/usr/share/applications/$program.desktop"); done
    # Silence is acceptance: hints and warnings fail as well as errors.
    report=$(desktop-file-validate "${entries[@]}" 2>&1) || { echo "$report"; exit 1; }
    [ -z "$report" ] || { echo "$report"; exit 1; }
    echo "${#entries[@]} desktop entries accepted"
    ;;
  metainfo)
    options=(--no-net)
    # The project has no homepage yet, and AppStream 1.0 warns of one missing
    # (0.16 neither warns nor knows the tag): that one is taken as a note
    # until the metainfo can name a homepage.
    if ! appstreamcli --version | grep -qE 'version: 0\.'; then
      options+=(--override=url-homepage-missing=info)
    fi
    appstreamcli validate "${options[@]}" "$dir"/root/usr/share/metainfo/*.metainfo.xml
    # The tree as a whole: each component's desktop entry and icon are there.
    appstreamcli validate-tree "${options[@]}" "$dir/root"
    ;;
  *)
    echo "unknown step: $step" >&2
    exit 2
    ;;
esac
