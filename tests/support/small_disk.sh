#!/bin/bash
# Runs a Wine test program with a small disk of its own: a tmpfs of
# SMALL_DISK_SIZE mounted in a mount namespace of its own, given to the
# program as TUNER_SMALL_DISK (its Unix path, which Wine's Z: drive reaches),
# with a Wine server of its own on an overlay of the prefix
# (private_wine_server.sh): the server opens the program's files, so it must
# see the mount too. Nothing is mounted outside the namespace. Where the
# machine refuses the namespace or a mount, the program runs as usual with
# TUNER_SMALL_DISK_REFUSED set to the reason, and its small-disk tests report
# themselves skipped.
#
#   small_disk.sh PROGRAM [ARGS...]
set -uo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
. "$ROOT/scripts/env.sh"
. "$HERE/private_wine_server.sh"
readonly RUN_LIMIT=300
readonly SMALL_DISK_SIZE=8m

say() { echo "small disk: $*" >&2; }

refused() {
  say "$1: the small-disk tests are skipped"
  export TUNER_SMALL_DISK_REFUSED="$1"
  shift
  exec timeout --kill-after=30 "$RUN_LIMIT" wine "$@"
}

# ---------------------------------------------------------------------------
# Inside the mount namespace.
# ---------------------------------------------------------------------------
inside() {
  local temp="$1"; shift
  mkdir -p "$temp/disk"
  mount -t tmpfs -o size="$SMALL_DISK_SIZE" tmpfs "$temp/disk" 2>"$temp/mount.err" ||
    refused "a tmpfs cannot be mounted ($(cat "$temp/mount.err"))" "$@"
  trap tuner_wine_server_stop EXIT
  tuner_wine_server_start "$temp" || return 1
  TUNER_SMALL_DISK="$temp/disk" timeout --kill-after=30 "$RUN_LIMIT" wine "$@" </dev/null
}

if [ "${1:-}" = --inside ]; then
  shift
  inside "$@"
  exit $?
fi

# ---------------------------------------------------------------------------
# Outside: the checks, the temporary folder and the namespace.
# ---------------------------------------------------------------------------
[ "$(id -u)" -eq 0 ] || refused "mounting needs root" "$@"
command -v unshare >/dev/null || refused "no unshare on this machine" "$@"
# Mounts made inside must not reach the machine: a namespace whose mounts
# cannot be made private (a chroot's root is no mount point) is not used.
probe="$(unshare -m --propagation private true 2>&1)" ||
  refused "this machine refuses a private mount namespace ($probe)" "$@"

temp="$(mktemp -d "${TMPDIR:-/tmp}/tuner-small-disk.XXXXXX")" || exit 1
trap 'rm -rf "$temp"' EXIT
timeout --kill-after=30 $((RUN_LIMIT + 120)) unshare -m --propagation private -- \
  bash "${BASH_SOURCE[0]}" --inside "$temp" "$@"
