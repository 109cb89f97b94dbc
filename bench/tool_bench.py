#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The whole tool as a technician runs it, polling vantrel-sim over a pseudo-terminal, beside
mbpoll polling the same line and the plain-Qt floor of its window thread (label_floor).

The tool is copied into a folder of its own under a name of its own (vantrel-tool-bench-<pid>),
so that it runs beside any other copy of vantrel-tool on the machine (one copy runs per name),
with a <name>.ini that names the simulator's device link, the rate and INTERVAL=75, and started
under QT_QPA_PLATFORM=offscreen. The simulator paces its reply bytes at the rate and logs each
request it reads, with its time on the monotonic clock (--log-requests).

For each rate and round, one after the other on the same machine: the tool, mbpoll reading the
same live block from a simulator of its own with a poll delay of 75 ms, then label_floor doing
the window's label updates at the tool's own period as many times as the tool polled, once in a
plain window and once inside the widgets the tool's window puts around its panels. CPU times
come from /proc/<pid>/task/<tid>/schedstat (nanoseconds run). Reported per rate, as the median
over the rounds:

  polls/s         requests the simulator read per second
  period_ms       mean time between the tool's requests
  cpu_ms/poll     the whole tool's CPU per poll; window and link: its window's and link's threads
  mbpoll_ms/poll  mbpoll's CPU per poll
  tool/mbpoll     the whole tool's CPU per poll over mbpoll's (in the same round)
  floor_ms/upd    label_floor's CPU per update
  window/floor    the tool's window thread per poll over the floor's per update (same round)
  tree_ms/upd     label_floor --as-in-the-tool: the same panels and updates inside the widgets
                  the tool's window puts around them (main window, tabs, scroll area)
  window/tree     the tool's window thread per poll over that (same round)
  VmHWM_MiB       the tool's peak resident memory (/proc/<pid>/status)
  first_ms        the tool's launch to its first request; 500 ms of it are the first poll tick's
                  designed delay after the window is created

Then --report at each rate, once per round: the launch of a copy with --report to its exit
(report_ms), the span from its first request to the end of its last reply on the line (span_ms,
from the simulator's log and the replies' line time), and the line time of its five requests and
replies (line_ms); span/line is the figure to hold.

With --display :N the tool runs on that X display (Xvfb) instead of offscreen, and with --traffic
it opens View > Traffic (F7, sent with xdotool) once it polls, so the window thread measured
includes the traffic view's refresh.

Usage: tool_bench.py TOOL SIM FLOOR [--seconds N] [--rounds N] [--baud RATE ...]
                     [--display :N [--traffic]]
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import tempfile
import time

POLL_INTERVAL_MS = 75
LIVE_COUNT = 86  # the live block as far as the pressure correction, on a unit of type 10008
REQUEST_BYTES = 8
BITS_PER_BYTE = 10
SETTLE_S = 2.0
LIVE_BLOCK = 1100
SIM_ADDRESS = 7
# What --report reads from a unit of type 10008, in order: the info block, the live block, the
# forward/reverse time-out, the debounce (two registers each) and the pressure range.
REPORT_READ_COUNTS = [18, LIVE_COUNT, 2, 2, 36]


def reply_bytes(count):
    return 3 + 2 * count + 2


def line_ms(byte_count, baud):
    return byte_count * BITS_PER_BYTE * 1000 / baud


def run_ns(pid, tid):
    with open(f"/proc/{pid}/task/{tid}/schedstat") as stat:
        return int(stat.read().split()[0])


def thread_cpu_ms(pid):
    """CPU ms of the whole process (its live threads), its first thread and its link thread."""
    times = {"all": 0.0, "window": 0.0, "link": 0.0}
    for tid in os.listdir(f"/proc/{pid}/task"):
        ms = run_ns(pid, tid) / 1e6
        times["all"] += ms
        if tid == str(pid):
            times["window"] += ms
        with open(f"/proc/{pid}/task/{tid}/comm") as comm:
            if comm.read().strip() == "link":
                times["link"] += ms
    return times


def status_kib(pid, key):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def request_times(log_path):
    times = []
    with open(log_path) as log:
        for line in log:
            parts = line.split()
            if len(parts) == 2:
                times.append(float(parts[0]))
    return times


def wait_for(condition, timeout_s):
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.01)
    return False


def stop(process):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Simulator:
    """vantrel-sim pacing its replies at `baud`, behind the link `link`, logging requests."""

    def __init__(self, sim, baud, folder, name):
        self.link = os.path.join(folder, name)
        self.log = os.path.join(folder, name + ".log")
        self.process = subprocess.Popen(
            [sim, "--address", str(SIM_ADDRESS), "--baud", str(baud), "--pace", "--link",
             self.link, "--log-requests", self.log], stdout=subprocess.PIPE, text=True)
        self.process.stdout.readline()  # the device path: the link and the log are there

    def requests(self):
        return request_times(self.log)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        stop(self.process)


class Measured:
    """CPU of a running process over a window that starts two seconds after its first request."""

    def __init__(self, process, simulator, seconds, what, polling=None):
        if not wait_for(simulator.requests, 10):
            raise RuntimeError(f"no request from {what}")
        if polling:
            polling()
        first = simulator.requests()[0]
        self.first_s = first
        time.sleep(max(0.0, first + SETTLE_S - time.monotonic()))
        start = thread_cpu_ms(process.pid)
        self.start_s = time.monotonic()
        time.sleep(seconds)
        end = thread_cpu_ms(process.pid)
        self.end_s = time.monotonic()
        self.cpu_ms = {k: end[k] - start[k] for k in end}
        self.peak_kib = status_kib(process.pid, "VmHWM")
        in_window = [t for t in simulator.requests() if self.start_s <= t < self.end_s]
        self.polls = len(in_window)
        self.period_ms = (in_window[-1] - in_window[0]) * 1000 / (len(in_window) - 1)
        self.seconds = self.end_s - self.start_s


def copy_tool(tool, folder, baud, link):
    name = f"vantrel-tool-bench-{os.getpid()}"
    exe = os.path.join(folder, name)
    shutil.copy2(tool, exe)
    with open(os.path.join(folder, name + ".ini"), "w") as ini:
        ini.write(f"[COMMS]\nRTUPORT={link}\nRTUBAUD={baud}\nINTERVAL={POLL_INTERVAL_MS}\n")
    return exe


OFFSCREEN = dict(os.environ, QT_QPA_PLATFORM="offscreen")


def open_traffic_view(pid, display):
    """Presses F7 in the tool's main window, once it has one."""
    env = dict(os.environ, DISPLAY=display)
    found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid)],
                           env=env, capture_output=True, text=True, timeout=10)
    for window in found.stdout.split():
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, timeout=5)
        subprocess.run(["xdotool", "key", "--window", window, "F7"], env=env, timeout=5)
    shown = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name",
                            "^Traffic$"], env=env, capture_output=True, text=True, timeout=10)
    if not shown.stdout.strip():
        raise RuntimeError("the traffic view did not open")


def run_tool(tool, sim, baud, seconds, folder, display=None, traffic=False):
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", DISPLAY=display) if display else OFFSCREEN
    with Simulator(sim, baud, folder, "tool-unit") as simulator:
        exe = copy_tool(tool, folder, baud, simulator.link)
        launched = time.monotonic()
        app = subprocess.Popen([exe], env=env, cwd=folder, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        try:
            measured = Measured(app, simulator, seconds, f"the tool at {baud} baud",
                                (lambda: open_traffic_view(app.pid, display)) if traffic else None)
            measured.first_ms = (measured.first_s - launched) * 1000
            return measured
        finally:
            stop(app)


def run_mbpoll(sim, baud, seconds, folder):
    with Simulator(sim, baud, folder, "mbpoll-unit") as simulator:
        master = subprocess.Popen(
            ["mbpoll", "-m", "rtu", "-a", str(SIM_ADDRESS), "-b", str(baud), "-P", "none",
             "-t", "4", "-0", "-r", str(LIVE_BLOCK), "-c", str(LIVE_COUNT),
             "-l", str(POLL_INTERVAL_MS), simulator.link],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            return Measured(master, simulator, seconds, f"mbpoll at {baud} baud")
        finally:
            stop(master)


def run_floor(floor, period_ms, updates, *options):
    out = subprocess.run([floor, "--period-ms", str(round(period_ms)), "--updates", str(updates),
                          *options], env=OFFSCREEN, capture_output=True, text=True,
                         check=True).stdout
    return float(out.split()[3])


def run_report(tool, sim, baud, folder):
    with Simulator(sim, baud, folder, "report-unit") as simulator:
        exe = copy_tool(tool, folder, baud, simulator.link)
        launched = time.monotonic()
        subprocess.run([exe, "--report", os.path.join(folder, "report")], env=OFFSCREEN,
                       cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
        ended = time.monotonic()
        requests = simulator.requests()
    if len(requests) != len(REPORT_READ_COUNTS):
        raise RuntimeError(f"--report sent {len(requests)} requests")
    line = sum(line_ms(REQUEST_BYTES + reply_bytes(c), baud) for c in REPORT_READ_COUNTS)
    # The first request is logged once it has arrived, the last reply ends its line time later.
    span = (requests[-1] - requests[0]) * 1000 + line_ms(REQUEST_BYTES, baud) + \
        line_ms(reply_bytes(REPORT_READ_COUNTS[-1]), baud)
    return {"report_ms": (ended - launched) * 1000, "span_ms": span, "line_ms": line}


def run_round(args, baud):
    folder = tempfile.mkdtemp(prefix="vantrel-tool-bench-")
    try:
        tool = run_tool(args.tool, args.sim, baud, args.seconds, folder, args.display,
                        args.traffic)
        mbpoll = run_mbpoll(args.sim, baud, args.seconds, folder)
        floor_ms = run_floor(args.floor, tool.period_ms, tool.polls)
        tree_ms = run_floor(args.floor, tool.period_ms, tool.polls, "--as-in-the-tool")
        report = run_report(args.tool, args.sim, baud, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    per_poll = {k: v / tool.polls for k, v in tool.cpu_ms.items()}
    mbpoll_ms = mbpoll.cpu_ms["all"] / mbpoll.polls
    return {
        "baud": baud,
        "polls/s": tool.polls / tool.seconds,
        "period_ms": tool.period_ms,
        "cpu_ms/poll": per_poll["all"],
        "window_ms": per_poll["window"],
        "link_ms": per_poll["link"],
        "mbpoll_ms/poll": mbpoll_ms,
        "tool/mbpoll": per_poll["all"] / mbpoll_ms,
        "floor_ms/upd": floor_ms,
        "window/floor": per_poll["window"] / floor_ms,
        "tree_ms/upd": tree_ms,
        "window/tree": per_poll["window"] / tree_ms,
        "VmHWM_MiB": tool.peak_kib / 1024,
        "first_ms": tool.first_ms,
        "report_ms": report["report_ms"],
        "span_ms": report["span_ms"],
        "line_ms": report["line_ms"],
        "span/line": report["span_ms"] / report["line_ms"],
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("tool")
    parser.add_argument("sim")
    parser.add_argument("floor")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--baud", type=int, action="append")
    parser.add_argument("--display")
    parser.add_argument("--traffic", action="store_true")
    args = parser.parse_args()
    if args.traffic and not args.display:
        parser.error("--traffic needs --display")
    with open("/proc/loadavg") as load:
        print("load average at start:", " ".join(load.read().split()[:3]))
    columns = ["baud", "polls/s", "period_ms", "cpu_ms/poll", "window_ms", "link_ms",
               "mbpoll_ms/poll", "tool/mbpoll", "floor_ms/upd", "window/floor", "tree_ms/upd",
               "window/tree", "VmHWM_MiB",
               "first_ms", "report_ms", "span_ms", "line_ms", "span/line"]
    print(" ".join(f"{c:>14}" for c in columns))
    for baud in args.baud or [115200, 9600]:
        rounds = [run_round(args, baud) for _ in range(args.rounds)]
        for row in rounds:
            print(" ".join(f"{row[c]:>14.0f}" if c == "baud" else f"{row[c]:>14.3f}"
                           for c in columns), flush=True)
        median = {c: statistics.median(r[c] for r in rounds) for c in columns}
        print(" ".join(f"{'median':>14}" if c == "baud" else f"{median[c]:>14.3f}"
                       for c in columns), flush=True)
    with open("/proc/loadavg") as load:
        print("load average at end:", " ".join(load.read().split()[:3]))


if __name__ == "__main__":
    main()
