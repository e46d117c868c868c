# Sourced: Wine's desktop for a whole test run.
#
#   tuner_desktop_hold   starts the desktop holder (build/cmake/bin, built
#                        with the tests), which brings the desktop up and
#                        keeps it until the run ends. Wine otherwise starts
#                        the desktop with each test program that makes a
#                        window, and on a loaded machine such a start can
#                        outlast Wine's wait for it: every window of that
#                        program then fails. A holder that finds no desktop
#                        is started again, up to three times.
#   tuner_desktop_release ends the holder, by its process id.
#
# Every wait is bounded; on failure the function says why and returns
# non-zero (the tests may still run).

TUNER_DESKTOP_PID=""

tuner_desktop_hold() {
  local root holder out attempt
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  holder="$root/build/cmake/bin/desktop_holder.exe"
  if [ ! -f "$holder" ]; then
    echo "desktop.sh: $holder is not built" >&2
    return 1
  fi
  out="$(mktemp "${TMPDIR:-/tmp}/tuner-desktop.XXXXXX")"
  for attempt in 1 2 3; do
    wine "$holder" >"$out" 2>/dev/null </dev/null &
    TUNER_DESKTOP_PID=$!
    # It says "ready" once its window stands, or ends without a desktop.
    for _ in $(seq 600); do
      grep -q '^ready' "$out" 2>/dev/null && break 2
      kill -0 "$TUNER_DESKTOP_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill "$TUNER_DESKTOP_PID" 2>/dev/null || true
    wait "$TUNER_DESKTOP_PID" 2>/dev/null || true
    TUNER_DESKTOP_PID=""
    echo "desktop.sh: no desktop on attempt $attempt" >&2
  done
  rm -f "$out"
  [ -n "$TUNER_DESKTOP_PID" ] || { echo "desktop.sh: the tests run without a held desktop" >&2; return 1; }
}

tuner_desktop_release() {
  if [ -n "$TUNER_DESKTOP_PID" ]; then
    kill "$TUNER_DESKTOP_PID" 2>/dev/null || true
    wait "$TUNER_DESKTOP_PID" 2>/dev/null || true
    TUNER_DESKTOP_PID=""
  fi
}
