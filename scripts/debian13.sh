#!/usr/bin/env bash
# A fresh Debian 13 (trixie) root beside this machine's own release, made with
# mmdebstrap from the archive this machine's apt uses, to build and test in:
#   debian13.sh make ROOT        a bare root in ROOT (as root; needs mmdebstrap)
#   debian13.sh run ROOT CMD...  CMD inside ROOT, with /proc, /dev, /sys, this
#                                machine's /tmp and a private /dev/shm mounted
#                                for it
#   debian13.sh remove ROOT      unmounts and deletes ROOT
set -euo pipefail

usage() { echo "usage: debian13.sh make|run|remove ROOT [CMD...]" >&2; exit 2; }
[ $# -ge 2 ] || usage
verb=$1 root=$2
shift 2

# The archive's address as this machine's apt has it (deb822 or one-line form).
mirror() {
  local uri
  uri=$(grep -hoE '^URIs: *[^ ]+/debian/?$' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1 | sed 's/^URIs: *//')
  [ -n "$uri" ] || uri=$(grep -hoE '^deb +(\[[^]]*\] +)?[^ ]+/debian/? ' /etc/apt/sources.list 2>/dev/null |
    head -1 | awk '{print $NF}')
  echo "${uri:-http://deb.debian.org/debian}"
}

mounted() { grep -q " $(realpath -m "$1") " /proc/mounts; }

unmount_all() {
  local target
  # Deepest first.
  for target in $(awk -v r="$(realpath -m "$root")" '$2 == r || index($2, r "/") == 1 {print $2}' /proc/mounts | sort -r); do
    umount -l "$target" 2>/dev/null || true
  done
}

case "$verb" in
  make)
    command -v mmdebstrap >/dev/null || { apt-get update -qq && apt-get install -y -qq mmdebstrap >/dev/null; }
    base=$(mirror)
    security=${base%/debian*}/debian-security
    mkdir -p "$root"
    mmdebstrap --quiet --variant=apt --components=main trixie "$root" \
      "deb $base trixie main" "deb $base trixie-updates main" "deb $security trixie-security main"
    ;;
  run)
    [ -f "$root/etc/debian_version" ] || { echo "debian13.sh: no root in $root" >&2; exit 1; }
    mounted "$root/proc" || mount -t proc proc "$root/proc"
    mounted "$root/sys" || mount --rbind /sys "$root/sys"
    mounted "$root/dev" || mount --rbind /dev "$root/dev"
    mounted "$root/dev/shm" || mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
    # This machine's /tmp, not a private one: an X server takes a free display
    # by the lock files there, and its socket's abstract name is this
    # machine's, so behind a private /tmp two servers can take one display.
    mounted "$root/tmp" || mount --bind /tmp "$root/tmp"
    [ -s "$root/etc/resolv.conf" ] || cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
    exec chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      LANG=C.UTF-8 TERM="${TERM:-dumb}" ${CI:+CI="$CI"} "$@"
    ;;
  remove)
    unmount_all
    # /tmp is bound from this machine's own file system, which
    # --one-file-system does not keep the removal out of.
    if awk -v r="$(realpath -m "$root")" '$2 == r || index($2, r "/") == 1 {found = 1} END {exit !found}' /proc/mounts; then
      echo "debian13.sh: still mounted below $root; not removed" >&2
      exit 1
    fi
    rm -rf --one-file-system "$root"
    ;;
  *) usage ;;
esac
