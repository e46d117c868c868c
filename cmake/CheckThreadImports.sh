#!/bin/bash
# Fails when a program linked with the crash reporter still imports
# CreateThread, ResumeThread or ExitThread from kernel32, or the C
# run-time's _beginthreadex or _endthreadex: its calls would then bypass
# the reporter's thread hooks.
#   CheckThreadImports.sh [--remove | --control <program>] <objdump> <program>...
# Prints the offending imports; exit code 1 when there is one. With
# --remove (a build step) an offending program is deleted, so that the next
# build links it again. --control names a program without the reporter,
# which must be found out: proof that the check still sees imports.
set -uo pipefail
remove=false
control=""
[ "$1" = --remove ] && { remove=true; shift; }
[ "$1" = --control ] && { control=$2; shift 2; }
objdump=$1
shift
status=0
imports() {
  "$objdump" -p "$1" | awk '
    /DLL Name:/ { dll = tolower($3) }
    dll == "kernel32.dll" && ($NF == "CreateThread" || $NF == "ResumeThread" || $NF == "ExitThread") { print $NF }
    dll != "kernel32.dll" && ($NF == "_beginthreadex" || $NF == "_endthreadex") { print $NF }'
}
for program in "$@"; do
  if ! "$objdump" -p "$program" > /dev/null 2>&1; then
    echo "$program: cannot be read"
    status=1
    continue
  fi
  found=$(imports "$program")
  if [ -n "$found" ]; then
    echo "$program imports the thread functions: $(echo $found)"
    status=1
    $remove && rm -f "$program"
  fi
done
if [ -n "$control" ] && [ -z "$(imports "$control")" ]; then
  echo "the control program $control imports none of them: the check sees nothing"
  status=1
fi
exit $status
