#!/bin/bash
# Runs a Wine test program inside a network of its own, so that nothing it
# sends can leave the machine: a network namespace with only the loopback
# (which also carries 1.1.1.1, the public DNS server's stand-in), a real SMTP
# server on 127.0.0.1:25 and 127.0.0.2:25, dnsmasq on 127.0.0.1:53, a Wine
# server of its own on an overlay of the project's prefix, and each run of
# the program in a mount namespace of its own with that run's resolv.conf
# and hosts file.
#
#   bed.sh [--limit SECONDS] [--or-loopback] [--run PRESET[:FILTER]]... PROGRAM [ARGS...]
#
# SECONDS bounds all runs together (600 by default); setting up and ending
# the bed take at most 210 s more (ctest's limit must allow for them).
# PRESET names the run's resolv.conf: "local" (dnsmasq on 127.0.0.1) or
# "ipv6only" (one IPv6 server, which Wine drops); FILTER is the run's gtest
# filter. Without --run there is one run, "local", with no filter.
# Exit status: the first failing run's, 1 when the bed cannot be built, and
# BED_SKIP (77) when this machine does not allow the namespaces at all.
# --or-loopback: a program whose servers are all its own, on 127.0.0.x, and
# whose DNS server list is set by the test, runs on the machine's own
# loopback instead of being skipped when the namespaces are refused.
set -uo pipefail

readonly BED_SKIP=77
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../../.." && pwd)"
. "$ROOT/tests/support/private_wine_server.sh"
if [ "${1:-}" = --limit ]; then
  export BED_RUN_LIMIT="$2"
  shift 2
fi
or_loopback=""
if [ "${1:-}" = --or-loopback ]; then
  or_loopback=1
  shift
fi
# The limits of the waits, in seconds.
readonly RUN_LIMIT="${BED_RUN_LIMIT:-600}"
readonly SETUP_LIMIT=20
readonly CONTROL=127.0.0.1:2525
# Debian's interpreter, which has the packages setup.sh installs.
readonly PYTHON=/usr/bin/python3

say() { echo "bed: $*" >&2; }

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local limit="$1"; shift
  local end=$((SECONDS + limit))
  until "$@"; do
    [ $SECONDS -ge $end ] && return 1
    sleep 0.1
  done
}

# Ends a process by id: TERM, then KILL when it is still there after $2
# seconds (5 by default).
end_process() {
  local pid="$1"
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  wait_for "${2:-5}" bash -c "! kill -0 $pid 2>/dev/null" || kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 0
}

# ---------------------------------------------------------------------------
# Inside the namespaces.
# ---------------------------------------------------------------------------
inside() {
  local temp="$1" propagation="$2"; shift 2
  # Globals: the trap runs after this function has returned.
  servers_pid="" dnsmasq_pid="" run_pid=""
  cleanup_inside() {
    end_process "$run_pid"
    tuner_wine_server_stop
    end_process "$servers_pid"
    end_process "$dnsmasq_pid"
  }
  trap cleanup_inside EXIT
  trap 'exit 143' TERM INT

  # The network: the loopback alone, with the public server's address on it.
  ip link set lo up || { say "cannot bring up the loopback"; return 1; }
  ip addr add 1.1.1.1/32 dev lo || { say "cannot add 1.1.1.1 to the loopback"; return 1; }
  # A new namespace may hold the kernel's tunnel devices (sit0, tunl0, gre0
  # when their modules are loaded): down and without an address they carry
  # nothing. Any other interface that is up or has an address fails the run.
  local links
  links="$(ip -o link show | awk -F': ' '$2 !~ /^lo(@|$)/ && $3 ~ /[<,]UP[,>]/ {print $2}' | tr '\n' ' ')"
  links+="$(ip -o addr show | awk '$2 != "lo" {print $2}' | sort -u | tr '\n' ' ')"
  if [ -n "${links// /}" ]; then
    say "the namespace has interfaces besides the loopback: $links"
    return 1
  fi

  # Mounts made here must not reach the machine. A chroot cannot make its
  # root private, so there every mount of the machine must already be.
  if [ -n "$propagation" ]; then
    if ! [ -r /proc/1/mountinfo ] || grep -q ' shared:' /proc/1/mountinfo; then
      say "inside a chroot whose mounts are shared with the machine: mounts made here would leak"
      return $BED_SKIP
    fi
  fi

  # resolv.conf and hosts must exist as files to be bound over; where they
  # do not, /etc is overlaid in this namespace only.
  if ! [ -f /etc/resolv.conf ] || ! [ -f /etc/hosts ]; then
    mkdir -p "$temp/etc.upper" "$temp/etc.work"
    mount -t overlay overlay -o "lowerdir=/etc,upperdir=$temp/etc.upper,workdir=$temp/etc.work" /etc ||
      { say "no /etc/resolv.conf or /etc/hosts, and /etc cannot be overlaid"; return 1; }
    for f in /etc/resolv.conf /etc/hosts; do
      [ -f "$f" ] || { rm -f "$f"; : > "$f"; }
    done
  fi

  # A Wine server of our own, which sees this namespace's mounts.
  tuner_wine_server_start "$temp" || return 1

  # The servers.
  dnsmasq --keep-in-foreground --conf-file=/dev/null --no-resolv --no-hosts --no-poll \
    --user=root --group=root --listen-address=127.0.0.1 --bind-interfaces --port=53 \
    --pid-file="$temp/dnsmasq.pid" --log-queries --log-facility="$temp/dnsmasq.log" \
    --mx-host=tuner.test,mx.tuner.test,10 --mx-host=bed.test,mx.bed.test,20 \
    </dev/null >"$temp/dnsmasq.out" 2>&1 &
  dnsmasq_pid=$!
  "$PYTHON" "$HERE/bed_servers.py" --smtp 127.0.0.1 --smtp 127.0.0.2 --public-dns 1.1.1.1 \
    --control "$CONTROL" --dnsmasq-log "$temp/dnsmasq.log" --ready "$temp/servers.ready" \
    </dev/null >"$temp/servers.log" 2>&1 &
  servers_pid=$!
  if ! wait_for $SETUP_LIMIT test -f "$temp/servers.ready"; then
    say "the SMTP and DNS servers did not start within $SETUP_LIMIT s:"; cat "$temp/servers.log" >&2
    return 1
  fi
  if ! wait_for $SETUP_LIMIT bash -c "ss -Hlun src 127.0.0.1:53 | grep -q ."; then
    say "dnsmasq did not start within $SETUP_LIMIT s:"; cat "$temp/dnsmasq.out" >&2
    return 1
  fi

  # The runs.
  local runs=() program
  while [ "${1:-}" = --run ]; do runs+=("$2"); shift 2; done
  [ ${#runs[@]} -gt 0 ] || runs=(local)
  program="$1"; shift
  local rc=0 n=0 run preset filter deadline=$((SECONDS + RUN_LIMIT))
  for run in "${runs[@]}"; do
    n=$((n + 1))
    preset="${run%%:*}"; filter=""
    [ "$run" != "$preset" ] && filter="${run#*:}"
    local dir="$temp/run$n"
    mkdir -p "$dir"
    case "$preset" in
      local) printf 'nameserver 127.0.0.1\n' >"$dir/resolv.conf" ;;
      ipv6only) printf 'nameserver ::1\n' >"$dir/resolv.conf" ;;
      *) say "unknown run preset: $preset"; return 1 ;;
    esac
    printf '127.0.0.1 localhost\n127.0.0.2 mx.tuner.test\n127.0.0.1 mx.bed.test\n::1 localhost\n' >"$dir/hosts"
    local args=("$@")
    [ -n "$filter" ] && args+=("--gtest_filter=$filter")
    say "run $n ($preset${filter:+, $filter})"
    TUNER_BED="$preset" \
      timeout --kill-after=10 "$(( deadline > SECONDS ? deadline - SECONDS : 1 ))" unshare -m $propagation -- bash -c \
      'mount --bind "$1" /etc/resolv.conf && mount --bind "$2" /etc/hosts && shift 2 && exec wine "$@"' \
      _ "$dir/resolv.conf" "$dir/hosts" "$program" "${args[@]}" </dev/null &
    # Waited for in the background, so that a TERM is acted on at once.
    run_pid=$!
    wait "$run_pid"
    local status=$?
    run_pid=""
    if [ $status -ne 0 ]; then
      say "run $n ended with $status"
      [ $rc -eq 0 ] && rc=$status
    fi
  done
  return $rc
}

if [ "${1:-}" = --inside ]; then
  shift
  inside "$@"
  exit $?
fi

# ---------------------------------------------------------------------------
# Outside: checks, the temporary folder, and the namespaces.
# ---------------------------------------------------------------------------
# The bed cannot be built here: skip, or run on the loopback when allowed.
refused() {
  local why="$1"
  shift
  if [ -z "$or_loopback" ]; then
    say "skipped: $why"
    exit $BED_SKIP
  fi
  say "$why: running on this machine's loopback instead"
  . "$ROOT/scripts/env.sh"
  timeout --kill-after=30 "$RUN_LIMIT" wine "$@"
  exit $?
}
if [ "$(id -u)" -ne 0 ]; then
  refused "the network namespace needs root" "$@"
fi
for tool in unshare ip ss dnsmasq wine wineserver "$PYTHON"; do
  command -v "$tool" >/dev/null || { say "missing $tool: run scripts/setup.sh"; exit 1; }
done
"$PYTHON" -c 'import aiosmtpd, dnslib' 2>/dev/null ||
  { say "missing python3-aiosmtpd or python3-dnslib: run scripts/setup.sh"; exit 1; }
. "$ROOT/scripts/env.sh"
[ -d "$WINEPREFIX" ] || { say "no Wine prefix $WINEPREFIX: run scripts/setup.sh"; exit 1; }

# A chroot's root is no mount point, so its namespaces cannot make it
# private: there the propagation stays as it is and the inside checks it.
propagation=""
if ! probe="$(unshare -n -m true 2>&1)"; then
  if unshare -n -m --propagation unchanged true 2>/dev/null; then
    propagation="--propagation unchanged"
    say "the root is no mount point (a chroot): the mounts keep the machine's propagation"
  else
    refused "this machine refuses network and mount namespaces ($probe)" "$@"
  fi
fi

temp="$(mktemp -d "${TMPDIR:-/tmp}/tuner-bed.XXXXXX")" || exit 1
inner=""
cleanup() {
  # The inside ends its servers and its Wine server first.
  end_process "$inner" 60
  rm -rf "$temp"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

timeout --kill-after=60 $((RUN_LIMIT + 150)) unshare -n -m $propagation -- \
  bash "${BASH_SOURCE[0]}" --inside "$temp" "$propagation" "$@" &
inner=$!
wait "$inner"
status=$?
inner=""
if [ $status -eq $BED_SKIP ] && [ -n "$or_loopback" ]; then
  trap - EXIT
  cleanup
  refused "the bed could not be built" "$@"
fi
exit $status
