#!/bin/bash
# The reporter's screenshot PNG on displays of their own, next to the run's
# display (whose DISPLAY stays as it is), under the same Wine server: a
# 1366 x 768 x 24 screen (a width that is no multiple of four) with a
# one-pixel line that must stay in its column in every row, the same screen
# full of noise whose zlib stream fills several IDAT chunks, all but the last
# exactly 262,143 bytes, and an 8-bit screen, a palette display. Each file is
# checked by pngcheck (chunks, CRCs) and by a Python check: the zlib stream
# ends exactly at height x (width + 1) bytes, every filter byte is 0, and
# Pillow decodes it to the screen's size. Every X server started here is
# ended on every path.
# The screen's size that Wine reports is shared by the server's processes
# and set by the process that makes a desktop: each screen gets a desktop
# of its own of the X screen's size, and a desktop of the run's screen size
# on the run's display sets it back at the end.
#   screen_png.sh <emulator> <bin folder>
set -uo pipefail
emulator=$1 bin=$2
work=$(mktemp -d)
servers=()
runSize=""
restore() {
  [ -n "$runSize" ] || return 0
  (cd "$bin" && timeout 60 "$emulator" explorer "/desktop=TavrinScreenRestore,$runSize" cmd /c exit \
     >/dev/null 2>&1 </dev/null)
  runSize=""
}
cleanup() {
  restore
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${servers[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
python=/usr/bin/python3  # the system's, with Pillow

# start_display <width>x<height>x<depth>: an Xvfb of its own; sets display.
start_display() {
  local numberFile="$work/display.$RANDOM"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$numberFile" >/dev/null 2>&1 </dev/null &
  local pid=$!
  servers+=("$pid")
  display=""
  for _ in $(seq 150); do
    display=$(grep -E '^[0-9]+$' "$numberFile" 2>/dev/null)
    [ -n "$display" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$display" ] && display=":$display"
}

# shoot <display> <desktop size> <pattern> <file>: the program's output
# line, or "". Run in a desktop of its own of the given size.
shoot() {
  rm -f "$4"
  (cd "$bin" && DISPLAY="$1" timeout 60 "$emulator" explorer "/desktop=TavrinScreen$2,$2" \
     "$bin/crash_runner.exe" 45 "$bin/crash_ScreenPattern.exe" "$3" "Z:$4" 2>/dev/null </dev/null) | tr -d '\r'
}

# check <file> <label> <pattern> <width> <height>: pngcheck, then the
# stream, Pillow and the pattern.
check() {
  local file=$1 label=$2
  if ! pngcheck -v "$file" > "$work/pngcheck.txt" 2>&1; then
    fail "$label: pngcheck: $(tail -3 "$work/pngcheck.txt")"
    return
  fi
  "$python" - "$@" <<'PY' || failures=$((failures + 1))
import struct, sys, zlib
from PIL import Image
path, label, pattern, width, height = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
data = open(path, 'rb').read()
at, chunks, stream = 8, [], b''
while at < len(data):
    size, kind = struct.unpack('>I4s', data[at:at + 8])
    chunks.append((kind.decode(), size))
    if kind == b'IDAT':
        stream += data[at + 8:at + 8 + size]
    at += 12 + size
def fail(text):
    sys.exit(f'FAILED: {label}: {text}')
w, h = struct.unpack('>II', data[16:24])
if (w, h) != (width, height):
    fail(f'{w} x {h}, the screen is {width} x {height}')
z = zlib.decompressobj()
rows = z.decompress(stream)
if not z.eof or z.unused_data:
    fail('the zlib stream does not end with the last IDAT byte')
if len(rows) != h * (w + 1):
    fail(f'{len(rows)} bytes of image data, expected {h * (w + 1)}')
if any(rows[y * (w + 1)] != 0 for y in range(h)):
    fail('a filter byte is not 0')
idat = [size for kind, size in chunks if kind == 'IDAT']
if any(size != 262143 for size in idat[:-1]) or not 0 < idat[-1] <= 262143:
    fail(f'IDAT sizes {idat}')
image = Image.open(path)
image.load()
if image.size != (w, h) or image.mode != 'P':
    fail(f'Pillow reads {image.size} {image.mode}')
rgb = image.convert('RGB')
px = rgb.load()
if pattern == 'line':
    lines = [w // 2, w - 1]
    for y in range(h):
        dark = [x for x in range(w) if px[x, y] != (255, 255, 255)]
        if dark != lines:
            fail(f'row {y}: dark pixels at {dark[:8]}, expected {lines}')
elif pattern == 'noise':
    if len(idat) < 2:
        fail(f'a screen of noise gave only {len(idat)} IDAT chunk')
elif pattern == 'blocks':
    colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (0, 0, 0), (255, 255, 255), (255, 255, 0)]
    for i, colour in enumerate(colours):
        for y in (1, h // 2, h - 2):
            got = px[w * (2 * i + 1) // 12, y]
            if got != colour:
                fail(f'block {i} row {y}: {got}, expected {colour}')
print(f'{label}: ok, {w} x {h}, {len(data)} bytes, {len(idat)} IDAT {idat}')
PY
}

# run_case <geometry> <pattern> <label> <bits per pixel that Wine reports>
# <palette expected: 0 or 1>
run_case() {
  local geometry=$1 pattern=$2 label=$3 bits=$4 palette=$5
  start_display "$geometry"
  if [ -z "$display" ]; then
    fail "$label: no X server of $geometry came up within 15 seconds"
    return
  fi
  local file="$work/$label.png"
  local line
  IFS='x' read -r width height _ <<< "$geometry"
  [ -n "$runSize" ] || runSize=$originalSize
  line=$(shoot "$display" "${width}x$height" "$pattern" "$file")
  kill "${servers[-1]}" 2>/dev/null
  if [ "$line" != "screen $width $height bits $bits palette $palette" ]; then
    fail "$label: the program saw '$line', expected a $geometry screen with palette $palette"
    return
  fi
  [ -f "$file" ] || { fail "$label: no file written"; return; }
  check "$file" "$label" "$pattern" "$width" "$height"
}

# The run's own screen first: its size is the one to set back.
line=$(cd "$bin" && timeout 60 "$emulator" "$bin/crash_runner.exe" 45 "$bin/crash_ScreenPattern.exe" blocks \
       "Z:$work/run.png" 2>/dev/null </dev/null | tr -d '\r')
read -r _ runWidth runHeight _ <<< "$line"
if [[ "$line" =~ ^screen\ [0-9]+\ [0-9]+\  ]] && [ -f "$work/run.png" ]; then
  originalSize="${runWidth}x$runHeight"
  check "$work/run.png" "run-screen-blocks" blocks "$runWidth" "$runHeight"
else
  echo "FAILED: the run's screen: '$line'"
  exit 1
fi

# Wine shows a 24-bit X screen as 32 bits per pixel.
run_case 1366x768x24 line "1366x768-line" 32 0
run_case 1366x768x24 noise "1366x768-noise" 32 0
run_case 1024x768x8 blocks "1024x768x8-blocks" 8 1
restore
[ $failures -eq 0 ]
