#!/bin/bash
# Runs the start benchmark under the project's Wine prefix, on the display
# there is or on an Xvfb of its own: tools/start_bench/start_bench.sh [--runs N] [--trace]
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$ROOT/scripts/env.sh"
trap '[ -n "${TUNER_XVFB_PID:-}" ] && kill "$TUNER_XVFB_PID" 2>/dev/null' EXIT
. "$ROOT/scripts/display.sh" || exit 1
python3 "$ROOT/tools/start_bench/start_bench.py" --bin "$ROOT/build/bin" "$@"
