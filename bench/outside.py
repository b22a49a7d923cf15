#!/usr/bin/env python3
"""The list's actions timed from outside the program, against the statements
the program ran replayed bare.

    Xvfb :53 -noreset -screen 0 1600x1200x24 &
    DISPLAY=:53 python3 bench/outside.py run build/kartovex ARCHIVE OUT [ROUNDS]
    python3 bench/outside.py table OUT [OUT ...]
    python3 bench/outside.py timeline OUT [ACTION]

`run` starts the real program on a home of its own (made by a first start,
then pointed at ARCHIVE, a copy the program may write to) with
build/bench/liboutside_capture.so preloaded, watches the screen with
build/bench/outside_watch, and drives it with synthetic X input: the start,
then ROUNDS rounds (3 by default) of a click on the folders Bons de
garantie, Documents and Factures, on the list of every record, "electro"
typed at five keys a second into the search field, and the field cleared.
With OUTSIDE_PASS set, the settings forget the day of the last maintenance
pass, so the measured start runs it as a first start does; OUTSIDE_START_S
(6 by default) is how long the start is left to itself before its replay.
A few seconds after each action, while the program is idle, the statements
it ran for that action are replayed with build/bench/outside_replay: through
the map and plainly (two warm-up runs, then the median of five), and
through the map again after a pause of 2.5 s before each run (the pause
that comes before a user's action).

`timeline` lists, for each action (or those named ACTION), what happened
from its input on, in ms: each statement's start and end, its time, its
thread's processor time and its mapped replay, and each change on screen.

An action is drawn when the list's first rows last changed on screen before
the next input, and complete when its totals line last did. `table` gives,
for each action, the medians over its rounds: both times, the mapped replay
of the statements ended by then, and the ratios to it (r_d, r_c), to the
plain replay and to the replay after a pause (with their ranges), and the
reads of the whole list's IDs the program made before the next input
(reads: one per ID list, whole or in its two halves).

The regions and clicks are those of the program's first window on a
1600 x 1200 screen, over an archive the benchmarks made (KARTOVEX_BENCH_DIR).
The program runs on processors 6-7 (OUTSIDE_CORES); the watcher, the X
server and this script on others (OUTSIDE_TOOL_CORES, 4-5).
"""

import ctypes
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import time
from collections import defaultdict

HERE = os.path.dirname(os.path.abspath(__file__))
# The built tools: build/bench/ unless OUTSIDE_BUILD names another folder.
TOOLS = os.path.abspath(os.environ.get("OUTSIDE_BUILD", os.path.join(HERE, "..", "build", "bench")))
PROGRAM_CORES = os.environ.get("OUTSIDE_CORES", "6,7")
TOOL_CORES = os.environ.get("OUTSIDE_TOOL_CORES", "4,5")
REPLAY_CORE = PROGRAM_CORES.split(",")[0]
GAP = 3.0
ROWS = "320,150,1100,100"      # the list's first rows, left of its scroll bar
TOTALS = "320,1128,1220,22"    # the totals line
# Sidebar rows of the benchmarks' generated archives (their folders as BenchData makes them).
CLICKS = {"Bons de garantie": (149, 199), "Documents": (130, 219), "Factures": (121, 239), "Toutes": (152, 159)}
SEARCH_FIELD = (1411, 107)


class Input:
    """Synthetic X input through XTEST; each call returns when the server has taken it."""

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.t = ctypes.CDLL("libXtst.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.t.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
        self.t.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.t.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.dpy = self.x.XOpenDisplay(display.encode())
        if not self.dpy:
            sys.exit("no X display " + display)
        self.times = []  # every input, so that an action ends at the next one

    def _sync(self):
        self.x.XSync(self.dpy, 0)
        now = time.time()
        self.times.append(now)
        return now

    def move(self, x, y):
        self.t.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        return self._sync()

    def click(self):
        self.t.XTestFakeButtonEvent(self.dpy, 1, 1, 0)
        pressed = self._sync()
        time.sleep(0.05)
        self.t.XTestFakeButtonEvent(self.dpy, 1, 0, 0)
        self.x.XSync(self.dpy, 0)
        return pressed

    def key(self, combo):
        codes = [self.x.XKeysymToKeycode(self.dpy, self.x.XStringToKeysym({"ctrl": "Control_L"}.get(k, k).encode()))
                 for k in combo.split("+")]
        for c in codes:
            self.t.XTestFakeKeyEvent(self.dpy, c, 1, 0)
        pressed = self._sync()
        for c in reversed(codes):
            self.t.XTestFakeKeyEvent(self.dpy, c, 0, 0)
        self.x.XSync(self.dpy, 0)
        return pressed


class Failed(Exception):
    """A session that cannot give figures: what went wrong."""


def make_home(program, home, archive, env):
    """A home the program made at its first start, then pointed at `archive`."""
    data = os.path.join(home, "data")
    penv = dict(env, HOME=home, XDG_DATA_HOME=data)
    p = subprocess.Popen(["taskset", "-c", PROGRAM_CORES, program], env=penv,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    plist = os.path.join(data, "BrovikSoftware", "Kartovex", "Configurations.plist")
    time.sleep(5)
    p.terminate()
    p.wait(30)
    if not os.path.exists(plist):
        raise Failed("the program's first start wrote no settings (%s)" % plist)
    text = open(plist).read()
    folder, name = os.path.split(os.path.abspath(archive))
    pointed = text.replace("<key>DBPath</key>\n  <string></string>", "<key>DBPath</key>\n  <string>%s</string>" % folder)
    pointed = pointed.replace("<string>KartovexDB.kartovexdb</string>", "<string>%s</string>" % name)
    if pointed.count(folder) == text.count(folder) or pointed.count(name) == text.count(name):
        # the program would open its own archive, and the figures be of that one
        raise Failed("the settings of the first start are not as expected: %s not pointed at %s" % (plist, archive))
    if os.environ.get("OUTSIDE_PASS"):
        # the day of the last maintenance pass forgotten: the start runs it, as a first start does
        pointed = re.sub(r"(<key>LastIndexUpdate</key>\s*<string>)[^<]*(</string>)", r"\1\2", pointed)
    open(plist, "w").write(pointed)
    shutil.rmtree(os.path.join(data, "BrovikSoftware", "Kartovex", "DB"), ignore_errors=True)
    return penv


def replay_statements(out, archive, since, replays):
    """Replays, at once, the statements ended since `since`."""
    time.sleep(GAP)
    ends, lines = [], []
    if not os.path.exists(os.path.join(out, "sql.log")):
        raise Failed("the program's statements were not captured (is %s built?)"
                     % os.path.join(TOOLS, "liboutside_capture.so"))
    with open(os.path.join(out, "sql.log"), errors="replace") as log:
        for line in log:
            f = line.rstrip("\n").split("\t", 5)
            if len(f) == 6 and float(f[0]) > since and not f[5].lstrip().upper().startswith("PRAGMA"):
                ends.append(float(f[0]))
                lines.append(f[5])
    path = os.path.join(out, "statements.sql")
    with open(path, "w") as f:
        f.write("".join(s + "\n" for s in lines))
    tool = os.path.join(TOOLS, "outside_replay")
    kinds = {}
    for kind, args in (("mapped", ["5", "mapped"]), ("plain", ["5", "plain"]), ("paused", ["3", "mapped", "2500"])):
        r = subprocess.run(["taskset", "-c", REPLAY_CORE, tool, archive, path] + args, capture_output=True, text=True)
        times = r.stdout.split()
        if r.returncode != 0 or len(times) != len(lines):
            # a statement that did not run is no bare time: the session ends here
            raise Failed("outside_replay (%s) failed: %s" % (kind, r.stderr.strip() or "%d times for %d statements"
                                                             % (len(times), len(lines))))
        kinds[kind] = [float(x) for x in times]
    replays.append(dict(t0=since, ends=ends, **kinds))


def run(program, archive, out, rounds, lang):
    build_bench = TOOLS
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    display = os.environ.get("DISPLAY", ":0")
    env = dict(os.environ, LANG=lang, LC_ALL=lang)
    penv = make_home(program, os.path.join(out, "home"), archive, env)
    penv["LD_PRELOAD"] = os.path.join(build_bench, "liboutside_capture.so")
    penv["OUTSIDE_CAPTURE"] = os.path.join(out, "sql.log")
    watch = subprocess.Popen(["taskset", "-c", TOOL_CORES, os.path.join(build_bench, "outside_watch"),
                              os.path.join(out, "screen.log"), ROWS, TOTALS])
    p = None
    try:
        x = Input(display)
        time.sleep(0.5)
        actions, replays = [], []
        started = time.time()
        p = subprocess.Popen(["taskset", "-c", PROGRAM_CORES, program], env=penv,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        actions.append(("start", started))
        time.sleep(float(os.environ.get("OUTSIDE_START_S", "6")) - GAP)
        replay_statements(out, archive, started, replays)
        for _ in range(rounds):
            for name in CLICKS:
                x.move(*CLICKS[name])
                time.sleep(0.3)
                t = x.click()
                actions.append((name, t))
                replay_statements(out, archive, t, replays)
            x.move(*SEARCH_FIELD)
            x.click()
            time.sleep(0.5)
            for ch in "electro":
                t = x.key(ch)
                time.sleep(0.2)
            actions.append(("electro", t))
            replay_statements(out, archive, t, replays)
            x.key("ctrl+a")
            time.sleep(0.3)
            t = x.key("BackSpace")
            actions.append(("clear", t))
            replay_statements(out, archive, t, replays)
            time.sleep(0.7)
        x.key("ctrl+q")
        try:
            p.wait(30)
        except subprocess.TimeoutExpired:
            print("outside.py: the program had not ended 30 s after its quit; it is killed", file=sys.stderr)
    finally:
        # whatever ended the session, no program of it is left running
        if p is not None and p.poll() is None:
            p.kill()
            p.wait()
        watch.terminate()
        watch.wait()
    with open(os.path.join(out, "session.json"), "w") as f:
        json.dump(dict(actions=actions, inputs=x.times, replays=replays), f)


# The list's ID statement: the whole list ("... FROM Item where ..." with no
# list of IDs bound), or one of its two halves, each half a read's half.
ID_LIST = re.compile(r"^SELECT ID\b[^;]* FROM Item (LEFT OUTER JOIN DocIndex ON [^ ]+ )?where ", re.IGNORECASE)


def id_lists(out):
    """Each read of the whole list's IDs as (its end, 1), a half as (its end, 0.5)."""
    found = []
    for line in open(os.path.join(out, "sql.log"), errors="replace"):
        f = line.rstrip("\n").split("\t", 5)
        # (a statement that binds IDs, or reads a slice of them, reads no whole list)
        if len(f) == 6 and ID_LIST.match(f[5]) and "json_each" not in f[5] and " LIMIT " not in f[5].upper():
            half = re.search(r"Item\.ID (<=|>) -?\d+", f[5]) is not None
            found.append((float(f[0]), 0.5 if half else 1.0))
    return found


def table(outs):
    rows = defaultdict(list)

    def ratio(a, b):
        return a / b if b else float("nan")

    for out in outs:
        if not os.path.exists(os.path.join(out, "session.json")):
            sys.exit("outside.py: %s holds no finished session" % out)
        s = json.load(open(os.path.join(out, "session.json")))
        screen = [(float(t), int(k)) for t, k, _ in (line.split() for line in open(os.path.join(out, "screen.log")))]
        ids = id_lists(out)
        for (name, t0), rp in zip(s["actions"], s["replays"]):
            t1 = min([t for t in s["inputs"] if t > t0 + 0.1] + [float("inf")])
            reads = sum(weight for end, weight in ids if t0 < end < t1)
            first = [t for t, k in screen if k == 0 and t0 < t < t1]
            totals = [t for t, k in screen if k == 1 and t0 < t < t1]
            if not first and not totals:
                print("outside.py: %s at %.3f in %s: nothing changed on screen" % (name, t0, out), file=sys.stderr)
                continue
            drawn = max(first or totals)
            complete = max([drawn] + totals)
            upto = lambda moment: [i for i, e in enumerate(rp["ends"]) if e <= moment + 0.0005]
            d, c = upto(drawn), upto(complete)
            total = lambda kind, which: sum(rp[kind][i] for i in which)
            ms_d, ms_c = (drawn - t0) * 1e3, (complete - t0) * 1e3
            rows[name].append(dict(drawn=ms_d, complete=ms_c, bare_d=total("mapped", d), bare_c=total("mapped", c),
                                   r_d=ratio(ms_d, total("mapped", d)), r_c=ratio(ms_c, total("mapped", c)),
                                   plain_d=ratio(ms_d, total("plain", d)), plain_c=ratio(ms_c, total("plain", c)),
                                   paused_d=ratio(ms_d, total("paused", d)), paused_c=ratio(ms_c, total("paused", c)),
                                   reads=reads))
    keys = ["drawn", "complete", "bare_d", "bare_c", "r_d", "r_c", "plain_d", "plain_c", "paused_d", "paused_c", "reads"]
    print("%-16s %3s " % ("action", "n") + " ".join("%18s" % k for k in keys))
    for name, found in rows.items():
        cells = []
        for k in keys:
            values = [r[k] for r in found]
            med = statistics.median(values)
            cells.append("%18.1f" % med if k in ("drawn", "complete", "bare_d", "bare_c", "reads")
                         else "%18s" % ("%.2f [%.2f-%.2f]" % (med, min(values), max(values))))
        print("%-16s %3d " % (name, len(found)) + " ".join(cells))


def timeline(out, only):
    s = json.load(open(os.path.join(out, "session.json")))
    screen = [(float(t), int(k)) for t, k, _ in (line.split() for line in open(os.path.join(out, "screen.log")))]
    statements = []
    for line in open(os.path.join(out, "sql.log"), errors="replace"):
        f = line.rstrip("\n").split("\t", 5)
        if len(f) == 6:
            statements.append((float(f[0]), int(f[1]) / 1e6, int(f[2]) / 1e6, f[3], f[5]))
    for (name, t0), rp in zip(s["actions"], s["replays"]):
        if only and name != only:
            continue
        t1 = min([t for t in s["inputs"] if t > t0 + 0.1] + [float("inf")])
        events, replayed = [], 0
        for end, wall, cpu, thread, sql in statements:
            if not t0 < end < t1:
                continue
            bare = ""
            if not sql.lstrip().upper().startswith("PRAGMA") and replayed < len(rp["mapped"]):
                bare = "%.1f" % rp["mapped"][replayed]
                replayed += 1
            start = (end - t0) * 1e3 - wall
            events.append((start, "%8.1f %8.1f %7.1f %7.1f %6s %7s  %s" % (start, start + wall, wall, cpu, bare, thread, sql[:60])))
        for t, k in screen:
            if t0 < t < t1:
                events.append(((t - t0) * 1e3, "%8.1f %s" % ((t - t0) * 1e3, "rows drawn" if k == 0 else "totals drawn")))
        print("== %s at %.3f\n%8s %8s %7s %7s %6s %7s  %s" % (name, t0, "start", "end", "time", "cpu", "bare", "thread", "statement"))
        for _, text in sorted(events):
            print(text)


def main():
    if len(sys.argv) >= 5 and sys.argv[1] == "run":
        try:
            run(os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3]), sys.argv[4],
                int(sys.argv[5]) if len(sys.argv) > 5 else 3, os.environ.get("LANG", "C.UTF-8"))
        except Failed as e:
            sys.exit("outside.py: %s" % e)
    elif len(sys.argv) >= 3 and sys.argv[1] == "table":
        table(sys.argv[2:])
    elif len(sys.argv) in (3, 4) and sys.argv[1] == "timeline":
        timeline(sys.argv[2], sys.argv[3] if len(sys.argv) == 4 else None)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
