#!/usr/bin/env python3
"""start_bench: what one start of tuner.exe costs under Wine, against a
program that only shows one window (start_bench_window.exe, built beside it).

    start_bench.py [--runs N] [--trace] [--bin DIR] [--program NAME]

Each run starts the program (Wine already running, no sound server) and
waits, on the X server, for the program's first window to be mapped: the time
from the start to that map, and the process's resident and anonymous memory
and the processor time it has used by that moment (from /proc), are taken;
then the process is killed. The two
programs take turns, so that a change in the machine's load meets both. The
medians are reported, and the tuner's own share (its median minus the
one-window program's).

With --trace each program is started once more in a copy of the prefix whose
Wine server traces every request (wineserver -f -d2): the requests made from
the start to the window's map are counted by kind, for the whole Wine session
and for the program's own threads.

It is a benchmark, not a test: nothing is asserted. Run it through
start_bench.sh, which sets up Wine's environment and a display.
"""
import argparse
import ctypes
import ctypes.util
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

# --- The X server: the first window a process maps ---------------------------

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", XMapEvent), ("pad", ctypes.c_long * 24)]


class MapWatch:
    """Watches the root window for maps of top-level windows; Wine marks each
    of its windows with the process id that made it (_NET_WM_PID)."""

    def __init__(self):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x = self.x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
            ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XSetErrorHandler.restype = ctypes.c_void_p
        # A window gone before its property is read must not end the run.
        self._ignore = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        x.XSetErrorHandler(self._ignore)
        self.display = x.XOpenDisplay(None)
        if not self.display:
            sys.exit("start_bench: no X display (DISPLAY=%s)" % os.environ.get("DISPLAY", ""))
        self.root = x.XDefaultRootWindow(self.display)
        self.pid_atom = x.XInternAtom(self.display, b"_NET_WM_PID", 0)
        x.XSelectInput(self.display, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        x.XFlush(self.display)
        self.fd = x.XConnectionNumber(self.display)

    def window_pid(self, window):
        x = self.x
        kind, form = ctypes.c_ulong(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        if x.XGetWindowProperty(self.display, window, self.pid_atom, 0, 1, 0, 0, ctypes.byref(kind),
                                ctypes.byref(form), ctypes.byref(count), ctypes.byref(after),
                                ctypes.byref(data)) != 0 or not data.value:
            return None
        pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if count.value else None
        x.XFree(data)
        return pid

    def drain(self):
        event = XEvent()
        while self.x.XPending(self.display):
            self.x.XNextEvent(self.display, ctypes.byref(event))

    def wait_map(self, pids, deadline):
        """The time of the first map of a window whose process is in pids,
        or None at the deadline."""
        event = XEvent()
        while time.monotonic() < deadline:
            while self.x.XPending(self.display):
                self.x.XNextEvent(self.display, ctypes.byref(event))
                if event.type != MAP_NOTIFY:
                    continue
                now = time.monotonic()
                if self.window_pid(event.xmap.window) in pids:
                    return now
            select.select([self.fd], [], [], 0.05)
        return None


# --- Processes --------------------------------------------------------------------


def descendants(pid):
    """pid and every process below it (the wine launcher may exec or fork)."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, todo = set(), [pid]
    while todo:
        p = todo.pop()
        if p not in found:
            found.add(p)
            todo.extend(children.get(p, []))
    return found


def cpu_ms(pid):
    """User and system time the process has used, in milliseconds (the
    kernel counts in clock ticks); None when it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except (OSError, IndexError):
        return None
    return 1000.0 * (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def memory_kb(pid):
    """VmRSS and RssAnon of the process, in kB."""
    values = {}
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                key, _, rest = line.partition(":")
                if key in ("VmRSS", "RssAnon"):
                    values[key] = int(rest.split()[0])
    except OSError:
        pass
    return values.get("VmRSS"), values.get("RssAnon")


def wait_gone(process, pid_set, limit=10.0):
    deadline = time.monotonic() + limit
    for p in pid_set:
        try:
            os.kill(p, signal.SIGKILL)
        except OSError:
            pass
    try:
        process.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        pass
    while time.monotonic() < deadline and any(os.path.exists("/proc/%d" % p) for p in pid_set):
        time.sleep(0.02)


def launch(watch, bin_dir, program, environment, limit):
    """Starts the program: (process, seconds to its window's map or None,
    the unix pid that mapped it)."""
    watch.drain()
    started = time.monotonic()
    process = subprocess.Popen(["wine", os.path.join(bin_dir, program)], cwd=bin_dir, env=environment,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shown_pid = {}

    class Matcher:
        def __contains__(self, pid):
            if pid is not None and pid in descendants(process.pid):
                shown_pid["pid"] = pid
                return True
            return False

    shown = watch.wait_map(Matcher(), started + limit)
    return process, (None if shown is None else shown - started), shown_pid.get("pid")


def start_once(watch, bin_dir, program, environment, limit=30.0):
    """One start: (seconds to the map, RSS kB, anonymous kB, CPU ms)."""
    process, seconds, pid = launch(watch, bin_dir, program, environment, limit)
    rss, anon = memory_kb(pid) if pid else (None, None)
    cpu = cpu_ms(pid) if pid else None
    wait_gone(process, descendants(process.pid))
    return seconds, rss, anon, cpu


# --- The request trace ------------------------------------------------------------

REQUEST = re.compile(r"^([0-9a-f]{4,8}): (\w+)\((.*)$")
TIME_ZONE_LOOKUP = "time-zone lookups (open_key of Time Zones)"
KINDS = ["redraw_window", "get_process_winstation", "set_user_object_info", "enum_key", "create_file",
         "open_file_object", "create_mapping", "open_key", "get_key_value"]


def count_requests(lines, unix_pid):
    """Requests by kind, over all the session and over the program's own
    threads (the one that announced unix_pid and those that it and they
    created), with the time-zone lookups counted apart."""
    total, own = {}, {}
    own_threads = set()
    for line in lines:
        m = REQUEST.match(line)
        if not m:
            continue
        thread, name, rest = m.groups()
        if rest.startswith(") = "):
            # A reply: new_thread names the thread just made.
            if name == "new_thread" and thread in own_threads:
                t = re.search(r"tid=([0-9a-f]+)", rest)
                if t:
                    own_threads.add(t.group(1).rjust(len(thread), "0"))
            continue
        if name == "init_first_thread" and re.search(r"unix_pid=%d\b" % unix_pid, rest):
            own_threads.add(thread)
        kinds = [name]
        if name == "open_key" and "Time Zones" in rest:
            kinds.append(TIME_ZONE_LOOKUP)
        for kind in kinds:
            total[kind] = total.get(kind, 0) + 1
            if thread in own_threads:
                own[kind] = own.get(kind, 0) + 1
        total["(all requests)"] = total.get("(all requests)", 0) + 1
        if thread in own_threads:
            own["(all requests)"] = own.get("(all requests)", 0) + 1
    return total, own


def traced_start(watch, bin_dir, program, environment, trace_path):
    """One start with the trace running: the trace's lines from the start to
    the map, and the program's unix pid."""
    with open(trace_path, "rb") as f:
        begin = f.seek(0, os.SEEK_END)
    process, seconds, pid = launch(watch, bin_dir, program, environment, 60.0)
    with open(trace_path, "rb") as f:
        end = f.seek(0, os.SEEK_END)
        f.seek(begin)
        text = f.read(end - begin).decode("utf-8", "replace")
    wait_gone(process, descendants(process.pid))
    if seconds is None:
        return None, None
    return text.splitlines(), pid


def trace_both(watch, bin_dir, programs, environment, save_dir):
    prefix = environment["WINEPREFIX"]
    work = tempfile.mkdtemp(prefix="start-bench-")
    results = {}
    try:
        copy = os.path.join(work, "prefix")
        print("copying the prefix for the traced server...", flush=True)
        shutil.copytree(prefix, copy, symlinks=True)
        env = dict(environment, WINEPREFIX=copy)
        trace_path = os.path.join(work, "trace.txt")
        with open(trace_path, "wb") as trace:
            server = subprocess.Popen(["wineserver", "-f", "-d2"], env=env, stdin=subprocess.DEVNULL,
                                      stdout=subprocess.DEVNULL, stderr=trace)
        keeper = None
        try:
            # Wine running before the start: the server and its services.
            keeper = subprocess.Popen(["wine", "cmd.exe"], env=env, stdin=subprocess.PIPE,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(3)
            for program in programs:
                # One start to warm the file cache, one counted.
                traced_start(watch, bin_dir, program, env, trace_path)
                lines, pid = traced_start(watch, bin_dir, program, env, trace_path)
                if lines is None:
                    print("%s: no window in the traced run" % program)
                    continue
                results[program] = count_requests(lines, pid)
                if save_dir:
                    with open(os.path.join(save_dir, program + ".trace.txt"), "w") as saved:
                        saved.write("\n".join(lines) + "\n")
        finally:
            if keeper:
                keeper.stdin.close()
                try:
                    keeper.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    keeper.kill()
            subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                server.kill()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return results


# --- Report ----------------------------------------------------------------------------


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def main():
    parser = argparse.ArgumentParser(description="start time and memory of tuner.exe under Wine")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--bin", default=os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin"))
    parser.add_argument("--program", default="tuner.exe")
    parser.add_argument("--trace", action="store_true", help="count the Wine server's requests as well")
    parser.add_argument("--save-trace", metavar="DIR", help="keep each counted trace in DIR")
    args = parser.parse_args()
    bin_dir = os.path.abspath(args.bin)
    programs = [args.program, "start_bench_window.exe"]
    for program in programs:
        if not os.path.exists(os.path.join(bin_dir, program)):
            sys.exit("start_bench: %s is not in %s" % (program, bin_dir))
    environment = dict(os.environ)
    # No sound server answers.
    environment["PULSE_SERVER"] = "unix:" + os.path.join(tempfile.gettempdir(), "start-bench-no-sound-server")
    watch = MapWatch()

    load = os.getloadavg()
    print("load average at the start: %.2f %.2f %.2f on %d processors" % (load + (os.cpu_count(),)))
    keeper = subprocess.Popen(["wine", "cmd.exe"], env=environment, stdin=subprocess.PIPE,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(2)
        for program in programs:  # warms the file cache
            start_once(watch, bin_dir, program, environment)
        samples = {p: [] for p in programs}
        for _ in range(args.runs):
            for program in programs:
                samples[program].append(start_once(watch, bin_dir, program, environment))
    finally:
        keeper.stdin.close()
        try:
            keeper.wait(timeout=10)
        except subprocess.TimeoutExpired:
            keeper.kill()
    load = os.getloadavg()
    print("load average at the end:   %.2f %.2f %.2f" % load)

    if args.runs > 0:
        report_times(programs, samples, args.runs)
    if args.trace:
        report_trace(watch, bin_dir, programs, environment, args.save_trace)


def report_times(programs, samples, runs):
    medians = {}
    print("\n%-24s %8s %8s %8s %10s %10s %8s  (%d runs)" %
          ("program", "median", "min", "max", "RSS MB", "anon MB", "CPU", runs))
    for program in programs:
        times = [s[0] for s in samples[program] if s[0] is not None]
        missed = len(samples[program]) - len(times)
        medians[program] = median(times)
        rss, anon = median([s[1] for s in samples[program]]), median([s[2] for s in samples[program]])
        cpu = median([s[3] for s in samples[program]])
        if not times:
            print("%-24s no window shown" % program)
            continue
        print("%-24s %6.0fms %6.0fms %6.0fms %10.1f %10.1f %6.0fms%s" %
              (program, 1000 * medians[program], 1000 * min(times), 1000 * max(times), (rss or 0) / 1024.0,
               (anon or 0) / 1024.0, cpu or 0, "  (%d without a window)" % missed if missed else ""))
    if medians[programs[0]] is not None and medians[programs[1]] is not None:
        print("%s's own share: %.0f ms" % (programs[0], 1000 * (medians[programs[0]] - medians[programs[1]])))
        # A loaded machine delays some starts by more than the whole share:
        # the fastest starts of each tell the share with less of that noise.
        fastest = [min(s[0] for s in samples[p] if s[0] is not None) for p in programs]
        print("%s's own share by the fastest starts: %.0f ms" % (programs[0], 1000 * (fastest[0] - fastest[1])))


def report_trace(watch, bin_dir, programs, environment, save_dir):
    if not shutil.which("wineserver"):
        print("\nno wineserver on PATH: no request trace")
        return
    counts = trace_both(watch, bin_dir, programs, environment, save_dir)
    if not counts:
        return
    print("\nrequests from the start to the window (all processes / the program's own threads)")
    print("%-44s" % "kind" + "".join("%24s" % p for p in programs))
    for kind in ["(all requests)"] + KINDS + [TIME_ZONE_LOOKUP]:
        row = "%-44s" % kind
        for program in programs:
            total, own = counts.get(program, ({}, {}))
            row += "%24s" % ("%d / %d" % (total.get(kind, 0), own.get(kind, 0)))
        print(row)


if __name__ == "__main__":
    main()
