# Sourced: sound for the project's Wine runs, which play and record through
# Wine's pulse driver.
#
#   tuner_sound_private   starts a PulseAudio daemon of this run's own: user
#                         mode, its own runtime folder, its socket and one
#                         null sink (whose monitor is the default source, so
#                         what is played can be recorded), no other module.
#                         Exports PULSE_SERVER for the Wine processes started
#                         later.
#   tuner_sound_reachable true when the user's own sound server answers.
#   tuner_sound_stop      ends the private daemon, by its process id.
#
# A null sink that no client asks for a short latency works ahead in blocks
# of two seconds: a stream that starts then is heard up to two seconds late,
# and one that starts while another records can lose its sound to a rewind.
# So the sink does not rewind, and a listener of the run's own asks its
# monitor for 20 ms for as long as the server runs.
#
# Every wait is bounded; on failure the functions say why and return non-zero.

TUNER_PULSE_PID=""
TUNER_PULSE_LISTENER_PID=""
TUNER_PULSE_DIR=""

tuner_sound_reachable() {
  local conf rc
  conf="$(mktemp "${TMPDIR:-/tmp}/tuner-pulse-client.XXXXXX")"
  # Asking must not start a server of its own.
  echo "autospawn = no" >"$conf"
  PULSE_CLIENTCONFIG="$conf" timeout 5 pactl info >/dev/null 2>&1
  rc=$?
  rm -f "$conf"
  return $rc
}

tuner_sound_private() {
  if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null; then
    echo "sound.sh: pulseaudio and pactl are needed (scripts/setup.sh installs them)" >&2
    return 1
  fi
  TUNER_PULSE_DIR="$(mktemp -d "${TMPDIR:-/tmp}/tuner-pulse.XXXXXX")"
  # The daemon keeps everything in its folder: no display (so no session bus
  # is launched for it), no user configuration, no cookie in the home folder.
  env -u DISPLAY HOME="$TUNER_PULSE_DIR" XDG_RUNTIME_DIR="$TUNER_PULSE_DIR" \
      XDG_CONFIG_HOME="$TUNER_PULSE_DIR" PULSE_RUNTIME_PATH="$TUNER_PULSE_DIR" \
      PULSE_STATE_PATH="$TUNER_PULSE_DIR" DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent" \
    pulseaudio --daemonize=no -n --use-pid-file=no --exit-idle-time=-1 \
      --realtime=no --high-priority=no --log-target=stderr \
      -L "module-native-protocol-unix socket=$TUNER_PULSE_DIR/native auth-anonymous=1" \
      -L "module-null-sink sink_name=tuner sink_properties=device.description=tuner norewinds=1" \
      </dev/null >"$TUNER_PULSE_DIR/log" 2>&1 &
  TUNER_PULSE_PID=$!
  export PULSE_SERVER="unix:$TUNER_PULSE_DIR/native"
  # Clients keep their cookie here too, not in the home folder.
  export PULSE_COOKIE="$TUNER_PULSE_DIR/cookie"
  local end=$((SECONDS + 10))
  while [ "$SECONDS" -lt "$end" ]; do
    if timeout 2 pactl info >/dev/null 2>&1; then
      parec --device=tuner.monitor --latency-msec=20 --raw </dev/null >/dev/null 2>>"$TUNER_PULSE_DIR/log" &
      TUNER_PULSE_LISTENER_PID=$!
      return 0
    fi
    kill -0 "$TUNER_PULSE_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "sound.sh: the private sound server did not start (waited at most 10 seconds):" >&2
  cat "$TUNER_PULSE_DIR/log" >&2
  tuner_sound_stop
  return 1
}

# Ends one process of ours: politely, then after five seconds for good.
tuner_sound_end() {
  local pid="$1" _
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

tuner_sound_stop() {
  if [ -n "$TUNER_PULSE_LISTENER_PID" ]; then
    tuner_sound_end "$TUNER_PULSE_LISTENER_PID"
    TUNER_PULSE_LISTENER_PID=""
  fi
  if [ -n "$TUNER_PULSE_PID" ]; then
    tuner_sound_end "$TUNER_PULSE_PID"
    TUNER_PULSE_PID=""
  fi
  if [ -n "$TUNER_PULSE_DIR" ]; then
    rm -rf "$TUNER_PULSE_DIR"
    TUNER_PULSE_DIR=""
  fi
}
