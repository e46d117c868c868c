#!/bin/bash
# Sets up the machine (idempotent), builds, and starts the tuner under Wine
# (under Xvfb when there is no display).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh"
. "$ROOT/scripts/env.sh"
. "$ROOT/scripts/display.sh"
trap '[ -n "${TUNER_XVFB_PID:-}" ] && kill "$TUNER_XVFB_PID" 2>/dev/null || true' EXIT
"$ROOT/scripts/wine-run.sh" "$ROOT/build/bin/tuner.exe" "$@"
