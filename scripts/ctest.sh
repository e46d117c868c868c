#!/bin/bash
# Runs ctest on the existing build under Wine with a display, passing its
# arguments on: scripts/ctest.sh -R core --output-on-failure
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$ROOT/scripts/env.sh"
. "$ROOT/scripts/display.sh"
trap '[ -n "${TUNER_XVFB_PID:-}" ] && kill "$TUNER_XVFB_PID" 2>/dev/null' EXIT
# Wine's background services must not start inside a test: they would hold
# the test's output pipes open until its timeout.
wine wineboot >/dev/null 2>&1 </dev/null
cd "$ROOT/build/cmake" && ctest "$@"
