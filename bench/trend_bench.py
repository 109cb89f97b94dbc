#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What View > Trend costs: the tool polling vantrel-sim with the trend open against closed.

The tool is copied into a folder of its own under a name of its own (vantrel-tool-trend-<pid>),
so that it runs beside any other copy of vantrel-tool on the machine (one copy runs per name),
with a <name>.ini that names the simulator's device link, the rate, INTERVAL=75 and, under
[TREND], the values to draw (eight by default) and the span. It runs on an X display (Xvfb) so that the trend is drawn as on a desktop. For the
"open" case the trend is opened the way a technician opens it, with Ctrl+T on the main window
(xdotool); the "closed" case never opens it. After a settling time, for a window of polling:

  polls/s      requests the simulator read per second
  cpu_%        the tool's CPU time (all its threads) as a share of one core
  x_%          the X server's CPU time over the same window (what the drawing costs it)

CPU times come from /proc/<pid>/task/<tid>/schedstat (nanoseconds run), as in tool_bench.py.
  VmHWM        the tool's peak resident memory
  VmRSS        its resident memory at the end

Usage: trend_bench.py TOOL SIM --display :76 [--seconds N] [--baud RATE] [--rounds N]
       [--values KEY,KEY,...] [--span MINUTES]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tool_bench import request_times, status_kib, stop, thread_cpu_ms, wait_for  # noqa: E402

POLL_INTERVAL_MS = 75
SETTLE_S = 3.0
EIGHT_VALUES = "ANALOG1,ANALOG2,ANALOG3,ANALOG4,FREQUENCYA,COUNTA,DIGIN1,DIGOUT1"


def cpu_seconds(pid):
    """CPU seconds of the process's live threads."""
    return thread_cpu_ms(pid)["all"] / 1000


def x_server_pid(display):
    number = display.lstrip(":").split(".")[0]
    with open(f"/tmp/.X{number}-lock") as lock:
        return int(lock.read().strip())


def open_trend(display, pid):
    """Ctrl+T on the tool's main window, focused without a window manager."""
    env = dict(os.environ, DISPLAY=display)
    found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid)],
                           env=env, capture_output=True, text=True, timeout=20)
    window = found.stdout.split()[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "--clearmodifiers",
                    "ctrl+t"], env=env, check=True, timeout=20)
    return subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Trend$"],
                          env=env, capture_output=True, timeout=20).returncode == 0


def run_case(tool, sim, display, baud, seconds, values, span, trend_open):
    folder = tempfile.mkdtemp(prefix="vantrel-trend-bench-")
    exe_name = f"vantrel-tool-trend-{os.getpid()}"
    try:
        link = os.path.join(folder, "unit")
        log_path = os.path.join(folder, "requests.log")
        shutil.copy2(tool, os.path.join(folder, exe_name))
        with open(os.path.join(folder, exe_name + ".ini"), "w") as ini:
            ini.write(f"[COMMS]\nRTUPORT={link}\nRTUBAUD={baud}\nINTERVAL={POLL_INTERVAL_MS}\n"
                      f"[TREND]\nVALUES={values}\nSPAN={span}\n")
        simulator = subprocess.Popen(
            [sim, "--baud", str(baud), "--pace", "--link", link, "--log-requests", log_path],
            stdout=subprocess.PIPE, text=True)
        try:
            simulator.stdout.readline()
            env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
            app = subprocess.Popen([os.path.join(folder, exe_name)], env=env, cwd=folder,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                if not wait_for(lambda: request_times(log_path), 15):
                    raise RuntimeError("no request from the tool")
                opened = open_trend(display, app.pid) if trend_open else False
                if trend_open and not opened:
                    raise RuntimeError("the trend window did not open")
                time.sleep(SETTLE_S)
                x_pid = x_server_pid(display)
                cpu_start = cpu_seconds(app.pid)
                x_start = cpu_seconds(x_pid)
                window_start = time.monotonic()
                time.sleep(seconds)
                cpu_end = cpu_seconds(app.pid)
                x_end = cpu_seconds(x_pid)
                window_end = time.monotonic()
                peak_kib = status_kib(app.pid, "VmHWM")
                rss_kib = status_kib(app.pid, "VmRSS")
            finally:
                stop(app)
        finally:
            stop(simulator)
        in_window = [t for t in request_times(log_path) if window_start <= t < window_end]
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    window = window_end - window_start
    return {
        "polls/s": len(in_window) / window,
        "cpu_%": (cpu_end - cpu_start) * 100 / window,
        "x_%": (x_end - x_start) * 100 / window,
        "VmHWM_MiB": peak_kib / 1024,
        "VmRSS_MiB": rss_kib / 1024,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("tool")
    parser.add_argument("sim")
    parser.add_argument("--display", required=True)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--baud", type=int, default=115200)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--values", default=EIGHT_VALUES)
    parser.add_argument("--span", type=int, default=60)
    args = parser.parse_args()
    columns = ["polls/s", "cpu_%", "x_%", "VmHWM_MiB", "VmRSS_MiB"]
    print(f"{'trend':>8} {'round':>6} " + " ".join(f"{c:>10}" for c in columns))
    results = {"closed": [], "open": []}
    # Closed and open alternate, so that a neighbour's load falls on both alike.
    for round_number in range(1, args.rounds + 1):
        for case in ("closed", "open"):
            row = run_case(args.tool, args.sim, args.display, args.baud, args.seconds,
                           args.values, args.span, case == "open")
            results[case].append(row)
            print(f"{case:>8} {round_number:>6} " + " ".join(f"{row[c]:>10.2f}" for c in columns),
                  flush=True)
    for case, rows in results.items():
        print(f"{case:>8} {'median':>6} " +
              " ".join(f"{statistics.median(r[c] for r in rows):>10.2f}" for c in columns))


if __name__ == "__main__":
    main()
