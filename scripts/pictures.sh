#!/usr/bin/env bash
# Makes the README's pictures again: each guide as it opens, cut to its window
# over a grey check (what shows the check is see-through), into docs/pictures/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
for program in rowguide colguide lineguide centregrid; do
  "$build/tests/desktop/show_headless" "$build/$program/$program" "$here/docs/pictures/$program.png" --window
done
# The shots are written with stored (uncompressed) image data: deflate them.
python3 - "$here"/docs/pictures/*.png <<'PY'
import struct, sys, zlib
for path in sys.argv[1:]:
    data = open(path, 'rb').read()
    chunks, at = [], 8
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        chunks.append((kind, data[at + 8:at + 8 + length]))
        at += 12 + length
    raw = zlib.decompress(b''.join(body for kind, body in chunks if kind == b'IDAT'))
    out = [data[:8]]
    for kind, body in chunks:
        if kind == b'IDAT':
            if raw is None:
                continue
            body, raw = zlib.compress(raw, 9), None
        out.append(struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body)))
    open(path, 'wb').write(b''.join(out))
PY
