# Sourced: a Wine server of a run's own, for a run in a mount namespace of
# its own whose mounts the server must see (it opens the programs' files).
# WINEPREFIX names the project's prefix (scripts/env.sh).
#
#   tuner_wine_server_start TEMP  overlays the prefix in this namespace, its
#                                 changes kept in TEMP (or, where the overlay
#                                 is refused, exports WINEPREFIX as a copy in
#                                 TEMP), starts a Wine server on it, waits for
#                                 it to listen and starts Wine's background
#                                 services. TUNER_WINE_SERVER_PID is its id.
#   tuner_wine_server_stop        ends the server and its programs; safe to
#                                 call when none was started.
#
# The overlay keeps the server's writes out of the project's prefix, and its
# socket, named for the folder it serves, apart from the shared server's.
# Every wait is bounded; on failure the functions say why and return non-zero.

# shellcheck shell=bash
TUNER_WINE_SERVER_PID=""

tuner_wine_server_start() {
  local temp="$1" limit=20
  mkdir -p "$temp/prefix.upper" "$temp/prefix.work"
  if mount -t overlay overlay -o "lowerdir=$WINEPREFIX,upperdir=$temp/prefix.upper,workdir=$temp/prefix.work" \
       "$WINEPREFIX" 2>"$temp/overlay.err"; then
    echo "private_wine_server.sh: Wine prefix: $WINEPREFIX, overlaid" >&2
  else
    echo "private_wine_server.sh: overlay refused ($(cat "$temp/overlay.err")): a private copy of the prefix" >&2
    cp -a "$WINEPREFIX" "$temp/prefix" || { echo "private_wine_server.sh: cannot copy the prefix" >&2; return 1; }
    export WINEPREFIX="$temp/prefix"
  fi
  wineserver -f -p </dev/null >"$temp/wineserver.log" 2>&1 &
  TUNER_WINE_SERVER_PID=$!
  # The server listens once the socket in its working folder is there.
  local end=$((SECONDS + limit))
  until [ -S "$(readlink "/proc/$TUNER_WINE_SERVER_PID/cwd")/socket" ]; do
    if [ $SECONDS -ge $end ] || ! kill -0 "$TUNER_WINE_SERVER_PID" 2>/dev/null; then
      echo "private_wine_server.sh: the Wine server did not start within $limit s:" >&2
      cat "$temp/wineserver.log" >&2
      return 1
    fi
    sleep 0.1
  done
  # Wine's background services start with the first program: they must not
  # hold a test's output open.
  timeout 60 wine wineboot </dev/null >/dev/null 2>&1
  return 0
}

tuner_wine_server_stop() {
  [ -n "$TUNER_WINE_SERVER_PID" ] || return 0
  timeout 10 wineserver -k >/dev/null 2>&1
  # A server that outlives its own ending for five seconds is killed.
  local end=$((SECONDS + 5))
  while kill -0 "$TUNER_WINE_SERVER_PID" 2>/dev/null && [ $SECONDS -lt $end ]; do
    sleep 0.1
  done
  kill -KILL "$TUNER_WINE_SERVER_PID" 2>/dev/null
  wait "$TUNER_WINE_SERVER_PID" 2>/dev/null
  TUNER_WINE_SERVER_PID=""
  return 0
}
