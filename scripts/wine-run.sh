#!/bin/bash
# Runs a Windows executable under the project's Wine prefix. Used by ctest as
# the cross-compiling emulator and by run.sh. Needs DISPLAY for windows;
# test.sh and run.sh start Xvfb when there is none.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$ROOT/scripts/env.sh"
exec wine "$@"
