#!/bin/bash
# The crash suite: runs each crash program under Wine through the runner
# that gives its Windows exit code (a time limit per row), with two
# parameters (the second holding a blank) and under a time zone of its own
# (TZ, which Wine takes per process), and checks its report with
# check_report.py: section by section, against the program file, the
# toolchain's addr2line and objdump, the parameters, and the host's zone
# data for the run's time. A row passes when the program ends with its exit
# code, the report is on the standard output where the row says so, the
# faulting function unwound where the row says so, and the checker finds
# nothing wrong (also against the host's memory and Wine's version values).
#   crash_suite.sh <emulator> <bin folder> <source folder> <addr2line> <objdump>
set -uo pipefail
emulator=$1 bin=$2 src=$3 addr2line=$4 objdump=$5
python=/usr/bin/python3

# program | class | check: "line", "proc:<name>" or "module:<file>" (see
# check_report.py) | exit | report in: out+log or log | seconds | "unwinds"
# when the fault must have become an exception at its line (the program's
# clean-up mark, CleanupMark.h)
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
# The rows take these zones in turn: whole hours both ways, half and
# three-quarter hours, and UTC.
zones=(Europe/Berlin America/New_York Asia/Kolkata America/St_Johns Asia/Kathmandu UTC)

failures=0
report() { printf '%-22s %s\n' "$1" "$2"; }
# The system's version values as Wine keeps them, for the report's section 5.
versions=$(timeout 60 "$emulator" reg query 'HKLM\Software\Microsoft\Windows NT\CurrentVersion' 2>/dev/null \
           < /dev/null | tr -d '\r')
value() { sed -nE "s/^ +$1 +REG_SZ +(.*)$/\1/p" <<< "$versions" | head -1; }
os="$(value CurrentVersion)|$(value CurrentBuildNumber)|$(value CSDVersion)"
echo "Wine's version values: $os"

index=0
for row in "${rows[@]}"; do
  IFS='|' read -r program class check code where limit unwinds <<< "$row"
  zone=${zones[$((index % ${#zones[@]}))]}
  index=$((index + 1))
  exe="$bin/crash_$program.exe"
  log="$bin/crash_$program.tlf"
  mark="$bin/crash_$program.cleanup"
  rm -f "$log" "$mark"
  start=$(date +%s.%N)
  out=$(cd "$bin" && TZ=$zone timeout $((limit + 15)) "$emulator" "$bin/crash_runner.exe" "$limit" "$exe" \
        one "two words" 2>/dev/null < /dev/null)
  rc=$?
  end=$(date +%s.%N)
  out=$(tr -d '\r' <<< "$out")
  elapsed=$("$python" -c "print(f'{$end - $start:.1f}')")
  problems=()
  if [ "$where" = out+log ]; then
    grep -q 'TavrinLog 4.6.6' <<< "$out" || problems+=("no report on the standard output")
  fi
  [ "$rc" = "$code" ] || problems+=("exit code $rc, expected $code")
  [ -z "$unwinds" ] || [ -f "$mark" ] || problems+=("the faulting function did not unwind")
  checked=$("$python" "$src/check_report.py" --log "$log" --exe "$exe" --source "$src/$program.cpp" \
            --check "$check" --cls "$class" --params '"one" "two words"' --zone "$zone" --start "$start" \
            --end "$end" --addr2line "$addr2line" --objdump "$objdump" --os "$os")
  [ $? -eq 0 ] || problems+=("the report")
  if [ ${#problems[@]} -eq 0 ]; then
    report "$program" "ok, exit $rc, ${elapsed}s: $checked"
  else
    failures=$((failures + 1))
    report "$program" "FAILED: $(IFS=';'; echo "${problems[*]}") (${elapsed}s)"
    sed 's/^/    /' <<< "$checked"
    [ -f "$log" ] && tr -d '\r' < "$log" | sed 's/^/    log: /' | head -40
    [ -n "$out" ] && sed 's/^/    out: /' <<< "$out" | head -10
  fi
done
[ $failures -eq 0 ]
