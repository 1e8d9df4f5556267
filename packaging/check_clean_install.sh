#!/usr/bin/env bash
# The Debian package on a clean Debian 12, in a throwaway root: installed with
# apt-get and only what it depends on, each installed program started on a
# private X server and its screen compared with the built program's, then
# purged, leaving no file behind. Needs root, mmdebstrap and the Debian mirror.
#   bash packaging/check_clean_install.sh [BUILD_DIR]
set -euo pipefail
build=$(realpath "${1:-build}")
[ "$(id -u)" -eq 0 ] || { echo "run it as root: it builds a root file system" >&2; exit 2; }
command -v mmdebstrap > /dev/null || { echo "needs mmdebstrap (apt-get install mmdebstrap)" >&2; exit 2; }
programs=$(sed -n 's/^set(GUIDE_PROGRAMS \(.*\))$/\1/p' "$(dirname "$0")/../CMakeLists.txt")

# Outside /tmp, so nothing of the host's /tmp is ever below it.
work=$(mktemp -d /var/tmp/guides-clean-root.XXXXXX)
trap 'rm -rf --one-file-system "$work"' EXIT
root=$work/root

(cd "$build" && cpack -G DEB -B "$work/cpack" > /dev/null)
debs=("$work"/cpack/*.deb)
echo "package: $(basename "${debs[0]}")"
mmdebstrap --quiet --variant=apt --mode=root bookworm "$root" \
  "deb http://deb.debian.org/debian bookworm main" \
  "deb http://deb.debian.org/debian bookworm-updates main" \
  "deb http://deb.debian.org/debian-security bookworm-security main"
cp "${debs[0]}" "$root/root/package.deb"
cp /etc/resolv.conf "$root/etc/resolv.conf"

# A command in the root, with its own mounts that end with it.
in_root() {
  unshare --mount --fork sh -c 'mount -t proc proc "$0/proc" && mount --rbind /dev "$0/dev" && exec chroot "$0" "$@"' \
    "$root" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 "$@"
}

in_root apt-get update -qq  # the new root keeps no package lists
in_root apt-get install -y -qq --no-install-recommends /root/package.deb > "$work/install.log" 2>&1 ||
  { tail -30 "$work/install.log"; exit 1; }
echo "installed with $(grep -c '^Setting up' "$work/install.log") packages set up"

# Started from the harness as the built program is, inside the root: the
# session's files live below the root, so their paths are taken relative to it.
mkdir -p "$root/tmp/sessions" "$work/shots"
status=0
for program in $programs; do
  launcher=$work/$program-in-root
  cat > "$launcher" <<EOF
#!/bin/sh
for name in HOME XAUTHORITY XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_RUNTIME_DIR; do
  eval "value=\\\${\$name:-}"; [ -n "\$value" ] && export "\$name=\${value#$root}"
done
export DBUS_SESSION_BUS_ADDRESS="\$(echo "\${DBUS_SESSION_BUS_ADDRESS:-}" | sed "s|$root||g")"
exec unshare --mount sh -c 'mount -t proc proc "$root/proc" && mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" && exec chroot "$root" /usr/bin/$program'
EOF
  chmod +x "$launcher"
  mkdir -p "$root/tmp/.X11-unix"
  TMPDIR=$root/tmp/sessions "$build/tests/desktop/show_headless" "$launcher" "$work/shots/$program-installed.png" > /dev/null
  "$build/tests/desktop/show_headless" "$build/$program/$program" "$work/shots/$program-built.png" > /dev/null
  if cmp -s "$work/shots/$program-installed.png" "$work/shots/$program-built.png"; then
    echo "$program: the installed program's screen is the built one's, pixel for pixel"
  else
    echo "$program: the installed program's screen differs from the built one's" >&2
    status=1
  fi
done

in_root sh -c 'dpkg -L screenguides > /root/paths && apt-get purge -y -qq screenguides > /dev/null &&
  left=0; while read -r p; do
    if [ -f "$p" ] || { [ -d "$p" ] && ! dpkg -S "$p" > /dev/null 2>&1; }; then echo "left behind: $p"; left=1; fi
  done < /root/paths; dpkg -s screenguides > /dev/null 2>&1 && { echo "dpkg still knows it"; left=1; }
  [ $left -eq 0 ] && echo "purged: none of its $(wc -l < /root/paths) paths left"; exit $left' || status=1
exit $status
