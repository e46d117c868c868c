#!/bin/bash
# Runs ctest on the existing build under Wine with a display and a private
# sound server, passing its arguments on: scripts/ctest.sh -R core --output-on-failure
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$ROOT/scripts/env.sh"
. "$ROOT/scripts/sound.sh"
. "$ROOT/scripts/desktop.sh"
cleanup() {
  tuner_desktop_release
  tuner_sound_stop
  [ -n "${TUNER_XVFB_PID:-}" ] && kill "$TUNER_XVFB_PID" 2>/dev/null
}
trap cleanup EXIT
. "$ROOT/scripts/display.sh" || exit 1
tuner_sound_private || exit 1
# Wine's background services must not start inside a test: they would hold
# the test's output pipes open until its timeout.
wine wineboot >/dev/null 2>&1 </dev/null
tuner_desktop_hold
cd "$ROOT/build/cmake" && ctest "$@"
