#!/bin/bash
# Writes the crash reporter's data of a freshly linked module: runs the MinGW
# binutils on it for its source lines and procedure names, then
# reporterdata.exe under Wine.
#   reporterdata.sh <objdump> <nm> <emulator> <reporterdata.exe> append <module>
#   reporterdata.sh <objdump> <nm> <emulator> <reporterdata.exe> resource <module> <out.bin>
# When "append" fails the module is deleted, so that the next build links it
# again rather than keeping it without its data; a failed "resource" leaves
# no output.
set -uo pipefail
objdump=$1 nm=$2 emulator=$3 tool=$4 mode=$5
module=$(realpath "$6")
out=${7:+$(realpath -m "$7")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "reporterdata.sh: $module: $*" >&2
  if [ "$mode" = append ]; then rm -f "$module"; else rm -f "$out"; fi
  exit 1
}
"$objdump" --dwarf=decodedline --wide "$module" > "$work/lines.txt" || fail "objdump failed"
"$nm" -C --defined-only "$module" > "$work/symbols.txt" || fail "nm failed"
# Wine reaches the Linux file system through drive Z:.
args=("$mode" "Z:$module" "Z:$work/lines.txt" "Z:$work/symbols.txt")
[ "$mode" = resource ] && args+=("Z:$out")
# The output goes through a file: Wine's background processes may outlive
# the tool and would hold a pipe of the build open.
"$emulator" "$tool" "${args[@]}" > "$work/log" 2>&1 < /dev/null
rc=$?
tr -d '\r' < "$work/log"
[ $rc -eq 0 ] || fail "reporterdata.exe failed (exit code $rc)"
