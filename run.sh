#!/bin/bash
# Sets up the machine (idempotent), builds, and starts the tuner under Wine
# (under Xvfb when there is no display). Sound goes through the user's own
# sound server; only when none answers does the run get a private one.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh"
. "$ROOT/scripts/env.sh"
. "$ROOT/scripts/sound.sh"
cleanup() {
  tuner_sound_stop
  [ -n "${TUNER_XVFB_PID:-}" ] && kill "$TUNER_XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT
. "$ROOT/scripts/display.sh"
tuner_sound_reachable || tuner_sound_private
"$ROOT/scripts/wine-run.sh" "$ROOT/build/bin/tuner.exe" "$@"
