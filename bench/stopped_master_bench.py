#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The tool's link and libmodbus polling vantrel-sim while each is stopped (SIGSTOP) for a while
after every request it sends: a busy machine, whose master looks at a reply long after the reply
came in time.

For each rate and round, one master after the other, each against a simulator of its own that
paces its replies at the rate: link_loop (the tool's ModbusLink over ComPort and the system
clock) and modbus_loop (libmodbus, its reply and byte time-outs set to the link's 100 ms). Both
read 18 registers from 1000 (an 8-byte request, a 41-byte reply: whole on the line 3.6 ms after
the request at 115200 baud, 43 ms at 9600) and pause 75 ms between reads. A watcher reads the
simulator's request log; for each request it stops the master (SIGSTOP) as soon as it sees it,
and lets it go on (SIGCONT) after a time drawn evenly from --stop-ms MIN MAX.

Reported per rate and master, summed over the rounds:

  reads, failed     reads that got a good reply, and reads that did not
  attempts          requests on the line (libmodbus makes one a read)
  no_reply, damaged attempts the link took for silence, or for a damaged reply (the link only)
  late              replies the link told as the late answer to the request before
  stops             requests the watcher stopped the master after
  stop_ms           the median time from the request's arrival at the simulator to the stop

Usage: stopped_master_bench.py LINK_LOOP MODBUS_LOOP SIM [--seconds N] [--rounds N]
                               [--baud RATE ...] [--stop-ms MIN MAX]
"""

import argparse
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # no __pycache__ left in bench/ for tool_bench's import
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tool_bench import POLL_INTERVAL_MS, SIM_ADDRESS, Simulator, stop  # noqa: E402

START, COUNT = 1000, 18
TIMEOUT_MS = 100
LOOK_S = 0.0002  # how often the watcher looks at the request log


class Stopper:
    """Stops `process` after each request the simulator logs, for a random while."""

    def __init__(self, process, log, stop_ms):
        self.process, self.log, self.stop_ms = process, log, stop_ms
        self.delays_ms = []
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        seen = 0
        while not self.done.is_set():
            try:
                with open(self.log) as log:
                    lines = log.read().splitlines()
            except FileNotFoundError:
                lines = []
            # A line is whole once its newline is there; the last may be half written.
            fresh = [line for line in lines[seen:] if len(line.split()) == 2]
            if not fresh:
                time.sleep(LOOK_S)
                continue
            seen += len(fresh)
            os.kill(self.process.pid, signal.SIGSTOP)
            self.delays_ms.append((time.monotonic() - float(fresh[-1].split()[0])) * 1000)
            time.sleep(random.uniform(*self.stop_ms) / 1000)
            os.kill(self.process.pid, signal.SIGCONT)

    def finish(self):
        self.done.set()
        self.thread.join()
        os.kill(self.process.pid, signal.SIGCONT)


def run_master(command, sim, baud, seconds, stop_ms, folder, name):
    with Simulator(sim, baud, folder, name) as simulator:
        master = subprocess.Popen(command(simulator.link), stdout=subprocess.PIPE, text=True)
        stopper = Stopper(master, simulator.log, stop_ms)
        time.sleep(seconds)
        stopper.finish()
        stop(master)
        words = master.stdout.read().split()
    figures = {words[i]: int(words[i + 1]) for i in range(0, len(words) - 1, 2)}
    figures["stops"] = len(stopper.delays_ms)
    figures["stop_ms"] = stopper.delays_ms
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("link_loop")
    parser.add_argument("modbus_loop")
    parser.add_argument("sim")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--baud", type=int, nargs="+", default=[115200, 9600])
    parser.add_argument("--stop-ms", type=float, nargs=2, default=[48, 108])
    args = parser.parse_args()

    masters = {
        "link": lambda baud: lambda link: [args.link_loop, link, str(baud), str(START),
                                           str(COUNT), str(POLL_INTERVAL_MS)],
        "libmodbus": lambda baud: lambda link: [args.modbus_loop, link, str(baud),
                                                str(SIM_ADDRESS), str(START), str(COUNT),
                                                str(POLL_INTERVAL_MS), str(TIMEOUT_MS)],
    }
    print(f"load average {os.getloadavg()[0]:.1f}, stops {args.stop_ms[0]:g}-"
          f"{args.stop_ms[1]:g} ms after each request")
    header = ("baud", "master", "reads", "failed", "attempts", "no_reply", "damaged", "late",
              "stops", "stop_ms")
    print(" ".join(f"{h:>9}" for h in header))
    for baud in args.baud:
        totals = {name: {} for name in masters}
        for _ in range(args.rounds):
            folder = tempfile.mkdtemp(prefix="vantrel-stopped-bench-")
            try:
                for name, command in masters.items():
                    figures = run_master(command(baud), args.sim, baud, args.seconds,
                                         args.stop_ms, folder, name)
                    for key, value in figures.items():
                        totals[name][key] = totals[name].get(key, 0 if key != "stop_ms" else [])
                        totals[name][key] += value
            finally:
                shutil.rmtree(folder, ignore_errors=True)
        for name, t in totals.items():
            attempts = t.get("attempts", t.get("reads", 0) + t.get("errors", 0))
            row = (baud, name, t.get("reads", 0), t.get("errors", 0), attempts,
                   t.get("no_reply", "-"), t.get("damaged", "-"), t.get("late_replies", "-"),
                   t["stops"], f"{statistics.median(t['stop_ms']):.1f}" if t["stop_ms"] else "-")
            print(" ".join(f"{str(v):>9}" for v in row))
    print(f"load average {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
