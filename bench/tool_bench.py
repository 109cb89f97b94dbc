#!/usr/bin/python3
"""The whole tool as a technician runs it, polling vantrel-sim over a pseudo-terminal.

For each line rate the tool is copied into a folder of its own with a vantrel-tool.ini that names
the simulator's device link, the rate and INTERVAL=75, and started under QT_QPA_PLATFORM=offscreen.
The simulator paces its reply bytes at the rate and logs each request it reads, with its time on
the monotonic clock (--log-requests). Reported, for a window of polling after a short settling:

  polls/s      requests the simulator read per second
  limit/s      what the poll period allows: PollInterval + the live block's wire time
               (request and reply bytes x 10 bits / baud); the tool restarts its timer once the
               reply is in. The simulated unit (type 10008) has the extended configuration, so
               the tool reads the live block's 86 registers: an 8-byte request, a 177-byte reply
  period_ms    mean time between requests, and its 95th percentile
  pty_ms       the period's own limit over a pseudo-terminal, which carries the request at once
               and only the reply at the line rate: PollInterval + the reply's line time
  cpu_s/min    the tool's CPU time (user + system, /proc/<pid>/stat) scaled to a minute of polling
  cpu_%        the same as a share of one core; window_% and link_% split it between the window's
               thread and the link's thread (/proc/<pid>/task/<tid>/stat)
  VmHWM        the tool's peak resident memory (/proc/<pid>/status)
  first_ms     launch to the first request on the wire; the first poll tick comes 500 ms after the
               window is created by design, so startup_ms = first_ms - 500 is the tool's own start

With --display :N the tool runs on that X display instead (Xvfb), and with --traffic it opens
View > Traffic (F7, sent with xdotool) once it polls, so the window measured includes the traffic
view's refresh. --name gives the copied executable a name of its own: only one copy runs per name.

Usage: tool_bench.py TOOL SIM [--seconds N] [--baud RATE ...] [--name NAME]
                     [--display :N [--traffic]]
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

POLL_INTERVAL_MS = 75
FIRST_TICK_MS = 500
REQUEST_BYTES = 8
LIVE_REPLY_BYTES = 3 + 2 * 86 + 2
BITS_PER_BYTE = 10
SETTLE_S = 2.0


def cpu_seconds(stat_path):
    with open(stat_path) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15 of the line; the split starts at field 3.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def thread_cpu_seconds(pid):
    """CPU seconds of the window's thread (the process's first) and of the link's thread."""
    times = {"window": cpu_seconds(f"/proc/{pid}/task/{pid}/stat"), "link": 0.0}
    for tid in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{tid}/comm") as comm:
            if comm.read().strip() == "link":
                times["link"] += cpu_seconds(f"/proc/{pid}/task/{tid}/stat")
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


def other_tools_running(name="vantrel-tool"):
    """Another tool of the same name would make ours show "already running" and never poll."""
    count = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/comm") as comm:
                count += comm.read().strip() == name[:15]  # comm keeps 15 characters
        except OSError:
            pass
    return count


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


def run_case(tool, sim, baud, seconds, name="vantrel-tool", display=None, traffic=False):
    folder = tempfile.mkdtemp(prefix="vantrel-tool-bench-")
    try:
        link = os.path.join(folder, "unit")
        log_path = os.path.join(folder, "requests.log")
        shutil.copy2(tool, os.path.join(folder, name))
        with open(os.path.join(folder, name + ".ini"), "w") as ini:
            ini.write(f"[COMMS]\nRTUPORT={link}\nRTUBAUD={baud}\nINTERVAL={POLL_INTERVAL_MS}\n")
        simulator = subprocess.Popen(
            [sim, "--baud", str(baud), "--pace", "--link", link, "--log-requests", log_path],
            stdout=subprocess.PIPE, text=True)
        try:
            simulator.stdout.readline()  # the device path: the link and the log are there
            env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
            if display:
                env.update(QT_QPA_PLATFORM="xcb", DISPLAY=display)
            launched = time.monotonic()
            app = subprocess.Popen([os.path.join(folder, name)], env=env, cwd=folder,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                if not wait_for(lambda: request_times(log_path), 10):
                    raise RuntimeError(f"no request from the tool at {baud} baud")
                first = request_times(log_path)[0]
                if traffic:
                    open_traffic_view(app.pid, display)
                time.sleep(max(0.0, first + SETTLE_S - time.monotonic()))
                cpu_start, threads_start = cpu_seconds(f"/proc/{app.pid}/stat"), \
                    thread_cpu_seconds(app.pid)
                window_start = time.monotonic()
                time.sleep(seconds)
                cpu_end, threads_end = cpu_seconds(f"/proc/{app.pid}/stat"), \
                    thread_cpu_seconds(app.pid)
                window_end = time.monotonic()
                peak_kib = status_kib(app.pid, "VmHWM")
            finally:
                stop(app)
        finally:
            stop(simulator)
        in_window = [t for t in request_times(log_path) if window_start <= t < window_end]
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    window = window_end - window_start
    periods = [(b - a) * 1000 for a, b in zip(in_window, in_window[1:])]
    wire_ms = (REQUEST_BYTES + LIVE_REPLY_BYTES) * BITS_PER_BYTE * 1000 / baud
    return {
        "baud": baud,
        "polls/s": len(in_window) / window,
        "limit/s": 1000 / (POLL_INTERVAL_MS + wire_ms),
        "period_ms": statistics.mean(periods) if periods else float("nan"),
        "p95_ms": statistics.quantiles(periods, n=20)[-1] if len(periods) > 1 else float("nan"),
        "limit_ms": POLL_INTERVAL_MS + wire_ms,
        "pty_ms": POLL_INTERVAL_MS + LIVE_REPLY_BYTES * BITS_PER_BYTE * 1000 / baud,
        "cpu_s/min": (cpu_end - cpu_start) * 60 / window,
        "cpu_%": (cpu_end - cpu_start) * 100 / window,
        "window_%": (threads_end["window"] - threads_start["window"]) * 100 / window,
        "link_%": (threads_end["link"] - threads_start["link"]) * 100 / window,
        "VmHWM_MiB": peak_kib / 1024,
        "first_ms": (first - launched) * 1000,
        "startup_ms": (first - launched) * 1000 - FIRST_TICK_MS,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("tool")
    parser.add_argument("sim")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--baud", type=int, action="append")
    parser.add_argument("--name", default="vantrel-tool")
    parser.add_argument("--display")
    parser.add_argument("--traffic", action="store_true")
    args = parser.parse_args()
    if args.traffic and not args.display:
        sys.exit("tool_bench: --traffic needs --display")
    if other_tools_running(args.name):
        sys.exit(f"tool_bench: another {args.name} is running; it would keep ours from polling")
    columns = ["baud", "polls/s", "limit/s", "period_ms", "p95_ms", "limit_ms", "pty_ms", "cpu_s/min",
               "cpu_%", "window_%", "link_%", "VmHWM_MiB", "first_ms", "startup_ms"]
    print(" ".join(f"{c:>10}" for c in columns))
    for baud in args.baud or [115200, 9600]:
        row = run_case(args.tool, args.sim, baud, args.seconds, args.name, args.display,
                       args.traffic)
        print(" ".join(f"{row[c]:>10.0f}" if c == "baud" else f"{row[c]:>10.2f}" for c in columns),
              flush=True)


if __name__ == "__main__":
    main()
