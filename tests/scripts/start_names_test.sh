#!/usr/bin/env bash
# The start's answer to a name that is no guide's: status 2 and one line that
# names the four, before anything is installed, configured or built (apt-get,
# dpkg-query, cmake and sudo are stand-ins here that say they were run).
#   bash tests/scripts/start_names_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
stand_ins=$(mktemp -d)
trap 'rm -rf "$stand_ins"' EXIT
for tool in apt-get dpkg-query cmake sudo; do
  printf '#!/bin/sh\necho "%s was run" >> "%s/runs"\nexit 1\n' "$tool" "$stand_ins" > "$stand_ins/$tool"
  chmod +x "$stand_ins/$tool"
done

status=0
for name in rulerguide RowGuide ../rowguide "rowguide colguide"; do
  answer=$(PATH="$stand_ins:$PATH" DISPLAY= bash "$source_dir/scripts/start.sh" "$name" 2>&1)
  code=$?
  wanted="No such program: $name (the guides are rowguide colguide lineguide centregrid)"
  if [ "$code" -ne 2 ] || [ "$answer" != "$wanted" ]; then
    echo "start.sh '$name': status $code, answered:" >&2
    echo "$answer" >&2
    status=1
  fi
done
if [ -f "$stand_ins/runs" ]; then
  echo "an unknown name got as far as:" >&2
  sort "$stand_ins/runs" | uniq -c >&2
  status=1
fi
exit $status
