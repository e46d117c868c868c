# Sourced: makes sure windows have a display. Without DISPLAY it starts an
# Xvfb of its own on a free display number and stops it on exit.
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { TUNER_DISPLAY=":$n"; break; }
  done
  Xvfb "$TUNER_DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  TUNER_XVFB_PID=$!
  export DISPLAY="$TUNER_DISPLAY"
  for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
fi
