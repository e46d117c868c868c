#!/bin/bash
# Writes the crash reporter's data of a freshly linked module: runs the MinGW
# binutils on it for its source lines and procedure names, then
# reporterdata.exe under Wine.
#   reporterdata.sh <objdump> <nm> <strip> <emulator> <reporterdata.exe> embed <module> [<unstripped copy>]
#   reporterdata.sh <objdump> <nm> <strip> <emulator> <reporterdata.exe> resource <module> <out.bin>
# "embed" puts the compressed TLDATA resource into the module. With an
# unstripped copy named, the module as linked is first copied there (for the
# tools that read its debug information) and then stripped: the tables are
# made from the debug information before it goes, and the code they describe
# stays where it is. When "embed" fails the module is deleted, so that the
# next build links it again rather than keeping it without its data; a
# failed "resource" leaves no output.
set -uo pipefail
objdump=$1 nm=$2 strip=$3 emulator=$4 tool=$5 mode=$6
module=$(realpath "$7")
out=${8:+$(realpath -m "$8")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "reporterdata.sh: $module: $*" >&2
  if [ "$mode" = embed ]; then rm -f "$module"; else rm -f "$out"; fi
  exit 1
}
"$objdump" --dwarf=decodedline --wide "$module" > "$work/lines.txt" || fail "objdump failed"
"$nm" -C --defined-only "$module" > "$work/symbols.txt" || fail "nm failed"
if [ "$mode" = embed ] && [ -n "$out" ]; then
  mkdir -p "$(dirname "$out")" && cp -f "$module" "$out" || fail "cannot keep the unstripped copy $out"
  "$strip" --strip-all "$module" || fail "strip failed"
fi
# Wine reaches the Linux file system through drive Z:.
args=("$mode" "Z:$module" "Z:$work/lines.txt" "Z:$work/symbols.txt")
[ "$mode" = resource ] && args+=("Z:$out")
# The output goes through a file: Wine's background processes may outlive
# the tool and would hold a pipe of the build open.
"$emulator" "$tool" "${args[@]}" > "$work/log" 2>&1 < /dev/null
rc=$?
tr -d '\r' < "$work/log"
[ $rc -eq 0 ] || fail "reporterdata.exe failed (exit code $rc)"
