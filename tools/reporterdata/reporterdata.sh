#!/bin/bash
# Writes the crash reporter's data of a freshly linked module: runs the MinGW
# binutils on it for its source lines, its procedure names and the
# program's own calls of library code that the compiler put in place in its
# functions, then reporterdata.exe under Wine.
#   reporterdata.sh <objdump> <nm> <strip> <addr2line> <library folders> <emulator> <reporterdata.exe>
#                   embed <module> [<unstripped copy>]
#   reporterdata.sh <objdump> <nm> <strip> <addr2line> <library folders> <emulator> <reporterdata.exe>
#                   resource <module> <out.bin>
# The library folders (separated by ":") hold the headers of the C++
# library and the system: code whose line lies in one of them, put in
# place in a function of the program, is described by the innermost call
# of it in the program's own sources (addr2line -i gives the chain of
# calls; its function names are demangled with the toolchain's c++filt).
# "embed" puts the compressed TLDATA resource into the module. With an
# unstripped copy named, the module as linked is first copied there (for the
# tools that read its debug information) and then stripped: the tables are
# made from the debug information before it goes, and the code they describe
# stays where it is. When "embed" fails the module is deleted, so that the
# next build links it again rather than keeping it without its data; a
# failed "resource" leaves no output.
set -uo pipefail
objdump=$1 nm=$2 strip=$3 addr2line=$4 folders=$5 emulator=$6 tool=$7 mode=$8
module=$(realpath "$9")
out=${10:+$(realpath -m "${10}")}
cxxfilt=${addr2line%addr2line}c++filt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "reporterdata.sh: $module: $*" >&2
  if [ "$mode" = embed ]; then rm -f "$module"; else rm -f "$out"; fi
  exit 1
}
"$objdump" --dwarf=decodedline --wide "$module" > "$work/lines.txt" || fail "objdump failed"
"$nm" -C --defined-only "$module" > "$work/symbols.txt" || fail "nm failed"
# The addresses whose last row (the one that describes their code) names
# a file in a library folder (the line table names each file's path in a
# heading before its rows).
library='function library(path,   i) {
           for (i = 1; i <= n; i++) if (f[i] != "" && index(path, f[i] "/") == 1) return 1
           return 0
         }
         BEGIN { n = split(folders, f, ":") }'
awk -v folders="$folders" "$library"'
  /^CU: [^ ]+:$/ { path = substr($0, 5, length($0) - 5); lib = library(path); next }
  /^[^ ]+:$/ { path = substr($0, 1, length($0) - 1); lib = library(path); next }
  NF >= 3 && $2 ~ /^[0-9]+$/ && $3 ~ /^0x[0-9a-f]+$/ {
    base = path
    sub(/^.*\//, "", base)
    last[$3] = lib && base == $1
  }
  END { for (a in last) if (last[a]) print a }
' "$work/lines.txt" | sort > "$work/addresses.txt" || fail "the library rows could not be read"
# For each, the first call in the chain that lies outside the library
# folders: "<address> <file> <line> <function>".
"$addr2line" -f -i -a -e "$module" < "$work/addresses.txt" | sed 's/^Z/_Z/' | "$cxxfilt" -n |
  awk -v folders="$folders" "$library"'
  function flush(   i, at, place, line) {
    for (i = 1; i < k; i++) {
      place = loc[i]
      sub(/ \(discriminator [0-9]+\)$/, "", place)
      at = match(place, /:[0-9]+$/)
      if (!at || substr(place, 1, 2) == "??") return
      if (library(substr(place, 1, at - 1))) continue
      line = substr(place, at + 1)
      print address, substr(place, 1, at - 1), line, fn[i]
      return
    }
  }
  /^0x[0-9a-f]+$/ { if (address != "") flush(); address = $0; k = 0; half = 0; next }
  { if (half == 0) { fn[k] = $0; half = 1 } else { loc[k] = $0; half = 0; k++ } }
  END { if (address != "") flush() }
' > "$work/inlined.txt" || fail "addr2line failed"
if [ "$mode" = embed ] && [ -n "$out" ]; then
  mkdir -p "$(dirname "$out")" && cp -f "$module" "$out" || fail "cannot keep the unstripped copy $out"
  "$strip" --strip-all "$module" || fail "strip failed"
fi
# Wine reaches the Linux file system through drive Z:.
args=("$mode" "Z:$module" "Z:$work/lines.txt" "Z:$work/symbols.txt" "Z:$work/inlined.txt")
[ "$mode" = resource ] && args+=("Z:$out")
# The output goes through a file: Wine's background processes may outlive
# the tool and would hold a pipe of the build open.
"$emulator" "$tool" "${args[@]}" > "$work/log" 2>&1 < /dev/null
rc=$?
tr -d '\r' < "$work/log"
[ $rc -eq 0 ] || fail "reporterdata.exe failed (exit code $rc)"
