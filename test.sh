#!/bin/bash
# Sets up the machine (idempotent), builds, and runs every test under Wine with
# one persistent wineserver, one display and one private sound server for the
# whole run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh"

. "$ROOT/scripts/env.sh"
. "$ROOT/scripts/sound.sh"
. "$ROOT/scripts/desktop.sh"
# The build runs Wine tools without a display; a Wine desktop started then
# would refuse windows later. Start the test run with a fresh server.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
cleanup() {
  tuner_desktop_release
  wineserver -k >/dev/null 2>&1 || true
  tuner_sound_stop
  [ -n "${TUNER_XVFB_PID:-}" ] && kill "$TUNER_XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT
. "$ROOT/scripts/display.sh"
# The tests that play and record sound use this server; the others are
# pointed at none by their test properties.
tuner_sound_private
wineserver -p
# Start Wine's background services now, detached from ctest's output pipes:
# started by a test, they would hold its pipes open until the timeout.
wine wineboot >/dev/null 2>&1 </dev/null
tuner_desktop_hold || true
cd "$ROOT/build/cmake"
ctest --output-on-failure -j6 --timeout 600 </dev/null
