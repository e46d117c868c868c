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
# The window programs show the report's dialog: beside each of them runs a
# watcher (DialogWatcher.cpp) under the same wineserver that waits for the
# dialog, checks its message and the main thread's state, presses OK and
# leaves what it saw in "<program>.dialog"; the row fails when it saw no
# dialog or a wrong one, and the checker finds the dialog's message in 2.5.
# A program with a copy in the unstripped folder ships stripped: it must
# carry no debug section, and addr2line reads the copy.
#   crash_suite.sh <emulator> <bin folder> <source folder> <addr2line> <objdump> <unstripped folder>
# CRASH_SUITE_ONLY, when set, is an extended pattern of program names: only
# their rows run (while a change is made; the whole suite runs otherwise).
set -uo pipefail
emulator=$1 bin=$2 src=$3 addr2line=$4 objdump=$5 unstripped=$6
python=/usr/bin/python3

# program | class | check: "line", "line:<name>", "inlined:[<Class>.]<Procedure>", "proc:<name>", "module:<file>" or "nowhere" (see
# check_report.py) | exit (the low byte of the code, as the runner's Unix
# status gives it) | report in: out+log, log, none for a program that
# cannot be reported (no log; the class and message as one line on the
# standard error), or handled for a program whose errors its own handlers
# take (no log, no report on the standard output) | seconds | "unwinds"
# when the fault must have become an exception at its line (the program's
# clean-up mark, CleanupMark.h), or "no-statics" when the program's
# static mark must leave no file (no static destructor runs after a fatal
# error) | the dialog's message, "*" for any run of characters (no dialog
# for a console program) | the main thread while the
# dialog shows: "running", or "suspended" for the frozen program | the
# report's message (2.5), "*" for any run of characters, where the marked
# line gives it no text of its own | how many reports the log holds (1
# when empty; the last is checked) | a folder beside the others that the
# program runs from, a copy of it, when its name matters (one that the
# code page cannot show). A program whose every fault its own
# handlers take reports nothing: report in "handled" (no log, nothing on
# the standard output), its exit code what its checks give.
rows=(
  "TimerAccessViolation|EAccessViolation|line|1|log|30|unwinds|Access violation at address * in module 'crash_TimerAccessViolation.exe'. Write of address 00000000.|running"
  "PaintAccessViolation|EAccessViolation|line|1|log|30|unwinds|Access violation at address * in module 'crash_PaintAccessViolation.exe'. Write of address 00000000.|running"
  "IntegerDivision|EDivByZero|line|1|out+log|30||||Division by zero."
  "FloatDivision|EZeroDivide|line|1|out+log|30|"
  "ThreadAccessViolation|EAccessViolation|line|0|out+log|30|unwinds"
  "FormMessageThrow|EConvertError|line|1|log|30||'4x0' is not a valid frequency.|running"
  "ThreadThrow|EReadError|line|0|out+log|30|"
  "RawThreadThrow|EInOutError|line|0|out+log|30|"
  "TerminateThrow|EInvalidOperation|line|1|out+log|30|"
  "FrozenWindow|EFrozenApplication|line|1|log|30||The application seems to be frozen.|suspended"
  "StackOverflow|EStackOverflow|proc:Recurse|1|out+log|30|"
  "ForeignFault|EAccessViolation|module:msvcrt.dll|1|out+log|30|"
  "StrippedDivision|EDivByZero|line|1|out+log|30||||Division by zero."
  "StandardThrow|std::runtime_error|line|1|out+log|30|"
  "DestructorThrow|EWriteError|line|1|out+log|30|"
  "LambdaFault|EAccessViolation|line:CheckStrings|1|out+log|30|"
  "TimerRangeThrow|std::out_of_range|inlined:Tick|1|log|30||vector::_M_range_check: __n (which is 6) >= this->size() (which is 6).|running"
  "HeapLockFault|EAccessViolation|line|5|none|12|"
  "StdThreadThrow|EFOpenError|line|1|out+log|15|no-statics"
  "PoolAccessViolation|EAccessViolation|line|1|out+log|15|"
  "AbortCall|EAbnormalTermination|line|3|out+log|15|"
  "PureVirtualCall|EAbnormalTermination|line|1|out+log|15|"
  "NullFunctionCall|EAccessViolation|nowhere|1|out+log|15|"
  "HandledThreadErrors|||0|handled|20|"
  "BeginThreadThrow|EInOutError|line|1|out+log|20|"
  "DestructorAlwaysThrows|EWriteError|line|1|out+log|20|"
  "InlinedRangeThrow|std::out_of_range|inlined:TTuning.Frequency|1|out+log|20|"
  "FaultClassesHandled|-|-|0|handled|15|"
  "PrivilegedInstruction|EPrivilege|line|1|out+log|15||||Privileged instruction."
  "FloatUnderflow|EUnderflow|line|1|out+log|15||||Floating point underflow."
  "NullWhatThrow|ETextlessError|line|1|out+log|15||||Unknown error message."
  "AssertFailure|EAbnormalTermination|line|3|out+log|15||||Assertion failed: strings > 0, file *AssertFailure.cpp, line 14."
  "TerminateCall|EAbnormalTermination|line|1|out+log|15||||Terminate called without an active exception."
  "JoinableThread|EAbnormalTermination|inlined:StartListener|1|out+log|15||||Terminate called without an active exception."
  "OwnTerminateHandler|EReadError|line|1|out+log|15|"
  "ForeignFaultHandled|-|-|0|handled|15|"
  "ThreadForeignFault|EAccessViolation|module:msvcrt.dll|0|out+log|15|"
  "TimerForeignFault|EAccessViolation|module:msvcrt.dll|0|log|30||Access violation at address * in module 'msvcrt.dll'. Write of address 00000000.|running"
  "OwnFilterRaise|EExternalException|module:kernelbase.dll|1|out+log|15||||External exception E0000001."
  "KilledReporter|EConvertError|line|1|out+log|20|||||2"
  "NotifyForeignFault|EConvertError|line|1|out+log|15|"
  "MemoryExhausted|std::bad_alloc|line|1|out+log|30||||std::bad_alloc."
  "TimerStackOverflow|EStackOverflow|proc:Recurse|1|log|30||Stack overflow.|running"
  "IntegerDivision|EDivByZero|line|1|out+log|30||||Division by zero.||Тюнер"
  "LocalCleanupThrow|std::out_of_range|inlined:TFretboard.Fret|1|out+log|20|"
  "HandlerThrow|EWriteError|line|1|out+log|15|"
  "WindowHandlerThrow|EWriteError|inlined:main|1|log|30||The tuning cannot be written back.|running"
  "TwoThreadsThrow|std::runtime_error|line|1|out+log|20|"
  "KeptRegistersFault|EAccessViolation|module:crash_KeptRegistersLibrary.dll|1|out+log|15||||Access violation at address * in module 'crash_KeptRegistersLibrary.dll'. Write of address 00000000."
  "AsyncGetThrow|std::runtime_error|inlined:main|1|out+log|20||||The input device cannot be opened."
  "RethrownPointer|EReadError|line|1|out+log|20||||The note table ends early."
  "TimerRethrow|EReadError|line|1|log|30||The note table ends early.|running"
)
# The rows take these zones in turn: whole hours both ways, half and
# three-quarter hours, and UTC.
zones=(Europe/Berlin America/New_York Asia/Kolkata America/St_Johns Asia/Kathmandu UTC)

# The watcher's bound for the dialog to come, well inside a row's limit.
dialog_limit=20
failures=0
report() { printf '%-22s %s\n' "$1" "$2"; }
# A value of the watcher's record of the row.
field() { sed -n "s/^$1: //p" <<< "$seen"; }
# The system's version values as Wine keeps them, for the report's section 5.
versions=$(timeout 60 "$emulator" reg query 'HKLM\Software\Microsoft\Windows NT\CurrentVersion' 2>/dev/null \
           < /dev/null | tr -d '\r')
value() { sed -nE "s/^ +$1 +REG_SZ +(.*)$/\1/p" <<< "$versions" | head -1; }
os="$(value CurrentVersion)|$(value CurrentBuildNumber)|$(value CSDVersion)"
echo "Wine's version values: $os"

index=0
for row in "${rows[@]}"; do
  IFS='|' read -r program class check code where limit unwinds dialog main message count folder <<< "$row"
  zone=${zones[$((index % ${#zones[@]}))]}
  index=$((index + 1))
  [ -n "${CRASH_SUITE_ONLY:-}" ] && ! [[ $program =~ ^(${CRASH_SUITE_ONLY})$ ]] && continue
  run="$bin"
  if [ -n "$folder" ]; then
    run="$bin/$folder"
    rm -rf "$run"
    mkdir -p "$run"
    cp "$bin/crash_$program.exe" "$run/"
  fi
  exe="$run/crash_$program.exe"
  log="$run/crash_$program.tlf"
  mark="$run/crash_$program.cleanup"
  record="$bin/crash_$program.dialog"
  errors="$bin/crash_$program.err"
  rm -f "$log" "$mark" "$record" "$errors"
  watcher=
  if [ -n "$dialog" ]; then
    (cd "$bin" && timeout $((dialog_limit + 20)) "$emulator" "$bin/crash_watcher.exe" "$dialog_limit" \
       "crash_$program.exe" "crash_$program.dialog" "$dialog" "$main" >/dev/null 2>&1 < /dev/null) &
    watcher=$!
  fi
  start=$(date +%s.%N)
  # Started by its name from its folder: the runner's command line passes
  # through the code page, the current folder does not.
  out=$(cd "$run" && TZ=$zone timeout $((limit + 15)) "$emulator" "$bin/crash_runner.exe" "$limit" \
        ".\\crash_$program.exe" one "two words" 2>"$errors" < /dev/null)
  rc=$?
  end=$(date +%s.%N)
  out=$(tr -d '\r' <<< "$out")
  elapsed=$("$python" -c "print(f'{$end - $start:.1f}')")
  problems=()
  debug_exe=$exe
  if [ -f "$unstripped/crash_$program.exe" ]; then
    debug_exe="$unstripped/crash_$program.exe"
    if ! sections=$("$objdump" -h "$exe" 2>&1); then
      problems+=("objdump cannot read the stripped program")
    elif grep -q ' \.debug_' <<< "$sections"; then
      problems+=("the stripped program carries debug sections")
    fi
  fi
  if [ "$where" = out+log ]; then
    grep -q 'TavrinLog 4.6.6' <<< "$out" || problems+=("no report on the standard output")
  fi
  [ "$rc" = "$code" ] || problems+=("exit code $rc, expected $code")
  case $unwinds in
    unwinds) [ -f "$mark" ] || problems+=("the faulting function did not unwind") ;;
    no-statics) [ ! -f "$mark" ] || problems+=("a static destructor ran after the fatal error") ;;
  esac
  seen=
  dialog_args=()
  [ -n "$message" ] && dialog_args+=(--message "$message")
  [ -n "$count" ] && dialog_args+=(--reports "$count")
  if [ -n "$watcher" ]; then
    wait "$watcher"
    watched=$?
    if [ -f "$record" ]; then
      seen=$(tr -d '\r' < "$record")
      dialog_args+=(--dialog "$record")
      grep -q '^problem: ' <<< "$seen" && problems+=("the dialog")
      [ $watched -eq 0 ] || grep -q '^problem: ' <<< "$seen" || problems+=("the watcher ended with $watched")
    else
      problems+=("the watcher left no record (exit $watched)")
    fi
  fi
  if [ "$where" = handled ]; then
    [ -f "$log" ] && problems+=("a log where every fault was handled")
    grep -q 'TavrinLog 4.6.6' <<< "$out" && problems+=("a report on the standard output")
    if [ ${#problems[@]} -eq 0 ]; then
      report "$program" "ok, exit $rc, ${elapsed}s, handled by the program: no report"
    else
      failures=$((failures + 1))
      report "$program" "FAILED: $(IFS=';'; echo "${problems[*]}") (${elapsed}s)"
      [ -f "$log" ] && tr -d '\r' < "$log" | sed 's/^/    log: /' | head -40
      [ -n "$out" ] && sed 's/^/    out: /' <<< "$out" | head -10
      sed 's/^/    err: /' "$errors" | head -10
    fi
    continue
  fi
  if [ "$where" = none ]; then
    [ -f "$log" ] && problems+=("a log where no report can be made")
    grep -q "^$class: " "$errors" || problems+=("no \"$class: \" line on the standard error")
    if [ ${#problems[@]} -eq 0 ]; then
      report "$program" "ok, exit $rc, ${elapsed}s, unreported: $(grep -m1 "^$class: " "$errors" | tr -d '\r')"
    else
      failures=$((failures + 1))
      report "$program" "FAILED: $(IFS=';'; echo "${problems[*]}") (${elapsed}s)"
      sed 's/^/    err: /' "$errors" | head -10
    fi
    continue
  fi
  checked=$("$python" "$src/check_report.py" --log "$log" --exe "$exe" --source "$src/$program.cpp" \
            --check "$check" --cls "$class" --params '"one" "two words"' --zone "$zone" --start "$start" \
            --end "$end" --addr2line "$addr2line" --debug-exe "$debug_exe" --objdump "$objdump" --os "$os" "${dialog_args[@]}")
  [ $? -eq 0 ] || problems+=("the report")
  if [ ${#problems[@]} -eq 0 ]; then
    report "$program" "ok, exit $rc, ${elapsed}s: $checked"
    if [ -n "$seen" ]; then
      printf '%-22s dialog "%s": main thread %s, %s\n' "" "$(field message)" "$(field 'main thread')" \
             "$(field pressed)"
    fi
  else
    failures=$((failures + 1))
    report "$program" "FAILED: $(IFS=';'; echo "${problems[*]}") (${elapsed}s)"
    sed 's/^/    /' <<< "$checked"
    [ -n "$seen" ] && sed 's/^/    dialog: /' <<< "$seen"
    [ -f "$log" ] && tr -d '\r' < "$log" | sed 's/^/    log: /' | head -40
    [ -n "$out" ] && sed 's/^/    out: /' <<< "$out" | head -10
  fi
done
[ $failures -eq 0 ]
