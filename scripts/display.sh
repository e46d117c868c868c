# Sourced: makes sure windows have a display. Without DISPLAY it starts an
# Xvfb of its own and stops it on exit (the caller's trap kills
# TUNER_XVFB_PID). Xvfb picks the display number itself: it takes one only
# when it can own both its lock file and its sockets, abstract ones included,
# which a container can share with the machine around it; a number chosen
# from lock files alone could be another run's display. Returns non-zero
# when no display came up in time.
if [ -z "${DISPLAY:-}" ]; then
  TUNER_XVFB_NUMBER="$(mktemp "${TMPDIR:-/tmp}/tuner-display.XXXXXX")"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$TUNER_XVFB_NUMBER" >/dev/null 2>&1 </dev/null &
  TUNER_XVFB_PID=$!
  TUNER_DISPLAY=""
  # Xvfb writes the number once it accepts connections.
  for _ in $(seq 150); do
    TUNER_DISPLAY="$(grep -E '^[0-9]+$' "$TUNER_XVFB_NUMBER" 2>/dev/null || true)"
    [ -n "$TUNER_DISPLAY" ] && break
    kill -0 "$TUNER_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$TUNER_XVFB_NUMBER"
  unset TUNER_XVFB_NUMBER
  if [ -z "$TUNER_DISPLAY" ]; then
    echo "display.sh: Xvfb started no display (waited at most 15 seconds)" >&2
    kill "$TUNER_XVFB_PID" 2>/dev/null || true
    unset TUNER_XVFB_PID
    return 1
  fi
  export DISPLAY=":$TUNER_DISPLAY"
fi
