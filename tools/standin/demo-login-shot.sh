#!/usr/bin/env bash
# Runs the demo (scripts/run) on a virtual screen, logs in with the demo account by typing
# into the login dialog, and writes screenshots of each step as PNG files:
#   tools/standin/demo-login-shot.sh [OUT_DIR]     (default /tmp/pravlen-demo-shots)
# Needs xvfb, xdotool and xwd (scripts/setup installs them).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:-/tmp/pravlen-demo-shots}
mkdir -p "$out"
work=$(mktemp -d)
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
export PRAVLEN_HOME="$work/home"
run_pid=
finish() {
  if [ -n "$run_pid" ]; then
    pkill -TERM -P "$run_pid" 2>/dev/null || true
    wait "$run_pid" 2>/dev/null || true
  fi
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

shot() {
  xwd -root -silent >"$work/shot.xwd"
  python3 - "$work/shot.xwd" "$out/$1.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
h = struct.unpack('>25I', data[:100])
size, width, height, order, bpp, bpl, ncolors = h[0], h[4], h[5], h[7], h[11], h[12], h[19]
off, n = size + ncolors * 12, bpp // 8
rows = []
for y in range(height):
    row = data[off + y * bpl: off + (y + 1) * bpl]
    line = bytearray(b'\0')
    for x in range(width):
        p = row[x * n: x * n + n]
        line += bytes((p[2], p[1], p[0])) if order == 0 else bytes((p[-3], p[-2], p[-1]))
    rows.append(bytes(line))
def chunk(t, d):
    return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
open(sys.argv[2], 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
                              + chunk(b'IDAT', zlib.compress(b''.join(rows), 6)) + chunk(b'IEND', b''))
PY
  echo "$out/$1.png"
}

wait_window() {
  for _ in $(seq 1 300); do
    if xdotool search --name "$1" >/dev/null 2>&1; then return 0; fi
    sleep 0.2
  done
  echo "no window \"$1\"" >&2
  return 1
}

scripts/run >"$work/run.log" 2>&1 &
run_pid=$!
wait_window "登录到Ostrel短信平台"
sleep 1
shot 1-login
dialog=$(xdotool search --name "登录到Ostrel短信平台" | head -1)
# The password field has the focus; type the demo password and press Enter.
xdotool type --window "$dialog" --delay 40 "demo123"
xdotool key --window "$dialog" Return
wait_window "Selvary V6.88"
for _ in $(seq 1 50); do
  xdotool search --name "登录到Ostrel短信平台" >/dev/null 2>&1 || break
  sleep 0.2
done
sleep 1
shot 2-logged-in
if xdotool search --name "登录到Ostrel短信平台" >/dev/null 2>&1; then
  echo "the login dialog is still open" >&2
  cat "$work/run.log" >&2
  exit 1
fi
echo "logged in"
