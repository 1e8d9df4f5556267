#!/usr/bin/env bash
# The CI run's wiring, with stand-ins for the test scripts and the Debian 13
# root: a failure on either release (or under the sanitizers) fails the run and
# the summary names it, and the root is removed whatever happens, a stop by a
# signal included.
#   bash tests/scripts/ci_run_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A checkout of its own: .ci/run as it is, the scripts it calls as stand-ins
# that log what they were asked and answer with the status they are given.
make_checkout() {
  local tree=$1
  mkdir -p "$tree/.ci" "$tree/scripts" "$tree/tmp"
  cp "$source_dir/.ci/run" "$tree/.ci/run"
  cat > "$tree/scripts/test.sh" <<'EOF'
echo "test.sh on this machine" >> "$STAND_IN_LOG"
exit "${STAND_IN_DEBIAN12:-0}"
EOF
  cat > "$tree/scripts/test-sanitizers.sh" <<'EOF'
echo "sanitizers" >> "$STAND_IN_LOG"
exit "${STAND_IN_SANITIZERS:-0}"
EOF
  cat > "$tree/scripts/debian13.sh" <<'EOF'
verb=$1 root=$2
shift 2
case $verb in
  make)
    echo "make" >> "$STAND_IN_LOG"
    mkdir -p "$root/etc"
    echo 'PRETTY_NAME="Debian GNU/Linux 13 (trixie)"' > "$root/etc/os-release"
    exit "${STAND_IN_MAKE:-0}"
    ;;
  run)
    [ -d "$root/src/.git" ] || { echo "run without a clone" >> "$STAND_IN_LOG"; exit 1; }
    echo "run: $*" >> "$STAND_IN_LOG"
    [ -z "${STAND_IN_RUN_SECONDS:-}" ] || { touch "$STAND_IN_LOG.running"; sleep "$STAND_IN_RUN_SECONDS"; }
    exit "${STAND_IN_DEBIAN13:-0}"
    ;;
  remove)
    echo "remove" >> "$STAND_IN_LOG"
    rm -rf "$root"
    ;;
esac
EOF
  printf '/tmp/\n' > "$tree/.gitignore"
  git -C "$tree" init -q
  git -C "$tree" add -A
  git -C "$tree" -c user.name=ci -c user.email=ci@example.org commit -qm checkout
}

status=0
fail() {
  echo "$case_name: $*" >&2
  echo "--- its output:" >&2
  cat "$work/$case_name.out" >&2
  echo "--- what the stand-ins were asked:" >&2
  cat "$work/$case_name.log" >&2
  status=1
}

# name | Debian 12 | make the root | Debian 13 | sanitizers | exit | line the summary must hold
cases="
all-pass       |0|0|0|0|0|passed  Debian 13 (fresh root)
debian12-fails |8|0|0|0|1|FAILED  $(. /etc/os-release && echo "$PRETTY_NAME")
debian13-fails |0|0|8|0|1|FAILED  Debian 13 (fresh root): bash scripts/test.sh (status 8
root-not-made  |0|1|0|0|1|FAILED  Debian 13 (fresh root)
sanitizers-fail|0|0|0|1|1|FAILED  sanitizers (status 1)
"
while IFS='|' read -r case_name debian12 make debian13 sanitizers wanted_exit wanted_line; do
  case_name=${case_name%% *}
  [ -n "$case_name" ] || continue
  tree=$work/$case_name
  make_checkout "$tree"
  STAND_IN_LOG=$work/$case_name.log STAND_IN_DEBIAN12=$debian12 STAND_IN_MAKE=$make STAND_IN_DEBIAN13=$debian13 \
    STAND_IN_SANITIZERS=$sanitizers TMPDIR=$tree/tmp CI=true \
    bash "$tree/.ci/run" > "$work/$case_name.out" 2>&1 < /dev/null
  code=$?
  [ "$code" -eq "$wanted_exit" ] || fail "exit status $code, wanted $wanted_exit"
  summary=$(sed -n '/=== CI summary/,$p' "$work/$case_name.out")
  grep -qF "$wanted_line" <<< "$summary" || fail "the summary holds no line with: $wanted_line"
  [ "$(grep -c '^remove$' "$work/$case_name.log")" -eq 1 ] || fail "the root was not removed exactly once"
  [ -z "$(ls -A "$tree/tmp")" ] || fail "left behind: $(ls -A "$tree/tmp")"
  if [ "$make" -eq 0 ]; then
    grep -qx "run: bash -c cd /src && bash scripts/test.sh" "$work/$case_name.log" ||
      fail "the Debian 13 root did not run the README's test command on its clone"
  fi
done <<< "$cases"

# Stopped by a signal while the Debian 13 suite runs: the root still goes.
case_name=stopped
tree=$work/$case_name
make_checkout "$tree"
STAND_IN_LOG=$work/$case_name.log STAND_IN_RUN_SECONDS=2 TMPDIR=$tree/tmp CI=true \
  bash "$tree/.ci/run" > "$work/$case_name.out" 2>&1 < /dev/null &
ci=$!
for _ in $(seq 100); do
  [ -e "$work/$case_name.log.running" ] && break
  sleep 0.1
done
kill -TERM "$ci"
wait "$ci"
code=$?
[ "$code" -eq 143 ] || fail "exit status $code after TERM, wanted 143"
grep -qx remove "$work/$case_name.log" || fail "the root was not removed after TERM"
[ -z "$(ls -A "$tree/tmp")" ] || fail "left behind after TERM: $(ls -A "$tree/tmp")"
exit $status
