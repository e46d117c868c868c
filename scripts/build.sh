#!/bin/bash
# Configures (once) and builds everything into build/cmake; executables land
# in build/cmake/bin and are linked to build/bin.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
B="$ROOT/build/cmake"
if [ ! -f "$B/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$B" -G "Unix Makefiles" \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" >/dev/null
fi
cmake --build "$B" -j"$(nproc)" -- --no-print-directory "$@"
ln -sfn "$B/bin" "$ROOT/build/bin"
