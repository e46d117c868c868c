#!/bin/bash
# The crash suite: runs each crash program under Wine through the runner
# that gives its Windows exit code (a time limit per row) and checks its
# report. A row passes when the program ends with its exit code, the
# report's Type line names the class, and a call-stack row names the
# program's source file and the line marked "CRASH-LINE" (or the procedure,
# or the module, where the row says so). Rows are matched by
# caption and cells with blanks allowed around them, so that a report with
# aligned columns and more sections passes as well.
#   crash_suite.sh <emulator> <bin folder> <source folder>
set -uo pipefail
emulator=$1 bin=$2 src=$3

# program | class | check: "line", "proc:<name>" or "module:<file>" | exit |
# report in: out+log or log | seconds | "unwinds" when the fault must have
# become an exception at its line (the program's clean-up mark, CleanupMark.h)
rows=(
  "TimerAccessViolation|EAccessViolation|line|1|log|30|unwinds"
  "PaintAccessViolation|EAccessViolation|line|1|log|30|unwinds"
  "IntegerDivision|EZeroDivide|line|1|out+log|30|"
  "FloatDivision|EZeroDivide|line|1|out+log|30|"
  "ThreadAccessViolation|EAccessViolation|line|0|out+log|30|unwinds"
  "FormMessageThrow|EConvertError|line|1|log|30|"
  "ThreadThrow|EReadError|line|0|out+log|30|"
  "RawThreadThrow|EInOutError|line|0|out+log|30|"
  "TerminateThrow|EInvalidOperation|line|1|out+log|30|"
  "FrozenWindow|EFrozenApplication|line|1|log|30|"
  "StackOverflow|EStackOverflow|proc:Recurse|1|out+log|30|"
  "ForeignFault|EAccessViolation|module:msvcrt.dll|1|out+log|30|"
)

failures=0
report() { printf '%-22s %s\n' "$1" "$2"; }
for row in "${rows[@]}"; do
  IFS='|' read -r program class check code where limit unwinds <<< "$row"
  exe="$bin/crash_$program.exe"
  log="$bin/crash_$program.tlf"
  mark="$bin/crash_$program.cleanup"
  rm -f "$log" "$mark"
  start=$(date +%s%N)
  out=$(cd "$bin" && timeout $((limit + 15)) "$emulator" "$bin/crash_runner.exe" "$limit" "$exe" 2>/dev/null \
        < /dev/null)
  rc=$?
  out=$(tr -d '\r' <<< "$out")
  elapsed=$(( ($(date +%s%N) - start) / 100000000 ))
  elapsed="$((elapsed / 10)).$((elapsed % 10))"
  text=""
  problems=()
  [ -f "$log" ] && text=$(tr -d '\r' < "$log") || problems+=("no log")
  if [ "$where" = out+log ]; then
    grep -q 'TavrinLog 4.6.6' <<< "$out" || problems+=("no report on the standard output")
  fi
  [ "$rc" = "$code" ] || problems+=("exit code $rc, expected $code")
  [ -z "$unwinds" ] || [ -f "$mark" ] || problems+=("the faulting function did not unwind")
  type=$(grep -E '^ *2\.4 +Type *: ' <<< "$text" | head -1 | sed -E 's/^[^:]*: *//; s/ *$//')
  [ "$type" = "$class" ] || problems+=("Type '$type', expected $class")
  rows_text=$(grep -E '^\|' <<< "$text")
  case $check in
    line)
      line=$(grep -n 'CRASH-LINE' "$src/$program.cpp" | head -1 | cut -d: -f1)
      grep -qE "^\|[^|]*\|[^|]*\| *$program\.cpp *\|[^|]*\|[^|]*\| *$line *\|" <<< "$rows_text" ||
        problems+=("no call-stack row $program.cpp line $line")
      found="$program.cpp:$line" ;;
    proc:*)
      proc=${check#proc:}
      grep -qE "^\|[^|]*\|[^|]*\| *$program\.cpp *\|[^|]*\| *$proc *\|" <<< "$rows_text" ||
        problems+=("no call-stack row $program.cpp $proc")
      found="$program.cpp $proc" ;;
    module:*)
      module=${check#module:}
      got=$(grep -E '^ *2\.3 +Module *: ' <<< "$text" | head -1 | sed -E 's/^[^:]*: *//; s/ *$//')
      [ "${got,,}" = "${module,,}" ] || problems+=("Module '$got', expected $module")
      found="module $got" ;;
  esac
  if [ ${#problems[@]} -eq 0 ]; then
    report "$program" "ok: $type at $found, exit $rc, ${elapsed}s"
  else
    failures=$((failures + 1))
    report "$program" "FAILED: $(IFS=';'; echo "${problems[*]}") (${elapsed}s)"
    [ -n "$text" ] && sed 's/^/    log: /' <<< "$text" | head -30
    [ -n "$out" ] && sed 's/^/    out: /' <<< "$out" | head -30
  fi
done
[ $failures -eq 0 ]
