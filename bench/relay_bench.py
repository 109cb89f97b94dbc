#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The tool, mbpoll and a plain libmodbus loop polling vantrel-sim through usb_relay.py, a relay
that hands replies over as a USB adapter does: in 62-byte packets, the rest when its latency
timer runs out (16 ms, an FTDI adapter as it comes; 1 ms, the one the tool asks for).

For each timer, rate and round, one after the other on the same machine, each master against a
simulator and a relay of its own: the tool (a copy under a name of its own, INTERVAL=75), mbpoll
with a poll delay of 75 ms, and modbus_loop (libmodbus, 75 ms between reads), all reading the
live block (86 registers from 1100, a 177-byte reply). Reported per timer, rate and master, as
the median over the rounds:

  polls/s     requests the simulator read per second
  of_limit    polls/s over the line's limit: 1000 / (line time of request and reply + 75 ms)
  cpu_ms/poll the master's CPU per poll (/proc/<pid>/task/<tid>/schedstat)
  /mbpoll     cpu_ms/poll over mbpoll's in the same round
  link_ms/poll the tool's link thread alone (0 for the peers, which have no such thread)
  repeats     requests that came with no reply handed over since the one before, or less than
              70 ms after its last byte: an attempt the master took for no reply or for a
              reply cut short

Then, once per timer, rate and round, autobaud_bench (the tool's own AutoBaud on its port and
link) through a relay that passes the master's rate on to the unit, started at the rate below
the unit's: autobaud_ms from the start of the detection to the rate found, first_read_ms the
first read of the live block after it, and whether that read was good.

Usage: relay_bench.py TOOL SIM MODBUS_LOOP AUTOBAUD [--seconds N] [--rounds N] [--baud RATE ...]
                      [--timer-ms MS ...]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ left in bench/ for tool_bench's import
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tool_bench import (LIVE_BLOCK, LIVE_COUNT, OFFSCREEN, POLL_INTERVAL_MS,  # noqa: E402
                        REQUEST_BYTES, SIM_ADDRESS, Measured, Simulator, copy_tool, line_ms,
                        reply_bytes, stop)

RELAY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "usb_relay.py")


class Relay:
    """usb_relay.py between the simulator's device and a link of its own for the master."""

    def __init__(self, simulator, baud, timer_ms, folder, name):
        self.link = os.path.join(folder, name + "-relay")
        self.process = subprocess.Popen(
            [sys.executable, RELAY, simulator.link, self.link, "--baud", str(baud),
             "--timer-ms", str(timer_ms)], stdout=subprocess.PIPE, text=True)
        self.process.stdout.readline()  # the link: the master may open it
        self.counts = {}

    def __enter__(self):
        return self

    def __exit__(self, *_):
        stop(self.process)
        words = self.process.stdout.read().split()
        self.counts = {words[i]: int(words[i + 1]) for i in range(0, len(words) - 1, 2)}


def measure(sim, baud, timer_ms, seconds, folder, name, start_master):
    with Simulator(sim, baud, folder, name) as simulator:
        with Relay(simulator, baud, timer_ms, folder, name) as relay:
            master = start_master(relay.link)
            try:
                measured = Measured(master, simulator, seconds, f"{name} at {baud} baud")
            finally:
                stop(master)
    measured.repeats = relay.counts.get("repeats", -1)
    return measured


def start_tool(tool, folder, baud):
    def start(link):
        exe = copy_tool(tool, folder, baud, link)
        return subprocess.Popen([exe], env=OFFSCREEN, cwd=folder, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
    return start


def start_mbpoll(baud):
    def start(link):
        return subprocess.Popen(
            ["mbpoll", "-m", "rtu", "-a", str(SIM_ADDRESS), "-b", str(baud), "-P", "none",
             "-t", "4", "-0", "-r", str(LIVE_BLOCK), "-c", str(LIVE_COUNT),
             "-l", str(POLL_INTERVAL_MS), link],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return start


def start_modbus_loop(loop, baud):
    def start(link):
        return subprocess.Popen(
            [loop, link, str(baud), str(SIM_ADDRESS), str(LIVE_BLOCK), str(LIVE_COUNT),
             str(POLL_INTERVAL_MS)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return start


def run_autobaud(args, baud, timer_ms):
    start_rate = {115200: 57600, 57600: 38400, 38400: 19200, 19200: 9600}.get(baud, 57600)
    folder = tempfile.mkdtemp(prefix="vantrel-relay-autobaud-")
    try:
        with Simulator(args.sim, baud, folder, "autobaud") as simulator:
            with Relay(simulator, baud, timer_ms, folder, "autobaud") as relay:
                out = subprocess.run([args.autobaud, relay.link, str(start_rate)],
                                     capture_output=True, text=True, timeout=60).stdout.split()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    figures = dict(zip(out[0::2], out[1::2]))
    return {"from": start_rate, "found": int(figures.get("found", 0)),
            "autobaud_ms": float(figures.get("autobaud_ms", "nan")),
            "first_read_ms": float(figures.get("first_read_ms", "nan")),
            "outcome": figures.get("outcome", "?")}


def run_round(args, baud, timer_ms):
    folder = tempfile.mkdtemp(prefix="vantrel-relay-bench-")
    masters = [("tool", start_tool(args.tool, folder, baud)),
               ("mbpoll", start_mbpoll(baud)),
               ("libmodbus", start_modbus_loop(args.loop, baud))]
    try:
        measured = {name: measure(args.sim, baud, timer_ms, args.seconds, folder, name, start)
                    for name, start in masters}
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    limit = 1000 / (line_ms(REQUEST_BYTES + reply_bytes(LIVE_COUNT), baud) + POLL_INTERVAL_MS)
    mbpoll_cpu = measured["mbpoll"].cpu_ms["all"] / measured["mbpoll"].polls
    rows = {}
    for name, m in measured.items():
        cpu = m.cpu_ms["all"] / m.polls
        polls = m.polls / m.seconds
        rows[name] = {"polls/s": polls, "of_limit": polls / limit, "cpu_ms/poll": cpu,
                      "/mbpoll": cpu / mbpoll_cpu, "link_ms/poll": m.cpu_ms["link"] / m.polls,
                      "repeats": m.repeats}
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("tool")
    parser.add_argument("sim")
    parser.add_argument("loop")
    parser.add_argument("autobaud")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--baud", type=int, action="append")
    parser.add_argument("--timer-ms", type=float, action="append")
    args = parser.parse_args()
    with open("/proc/loadavg") as load:
        print("load average at start:", " ".join(load.read().split()[:3]))
    columns = ["polls/s", "of_limit", "cpu_ms/poll", "/mbpoll", "link_ms/poll", "repeats"]
    print(f"{'timer_ms':>9} {'baud':>7} {'master':>10} " + " ".join(f"{c:>12}" for c in columns))
    for timer_ms in args.timer_ms or [16, 1]:
        for baud in args.baud or [115200, 19200]:
            rounds = [run_round(args, baud, timer_ms) for _ in range(args.rounds)]
            for name in rounds[0]:
                median = {c: statistics.median(r[name][c] for r in rounds) for c in columns}
                print(f"{timer_ms:>9g} {baud:>7} {name:>10} " +
                      " ".join(f"{median[c]:>12.3f}" for c in columns), flush=True)
            for _ in range(args.rounds):
                a = run_autobaud(args, baud, timer_ms)
                print(f"{timer_ms:>9g} {baud:>7} {'AutoBaud':>10} from {a['from']}: found "
                      f"{a['found']} in {a['autobaud_ms']:.0f} ms, first read "
                      f"{a['first_read_ms']:.1f} ms, {a['outcome']}", flush=True)
    with open("/proc/loadavg") as load:
        print("load average at end:", " ".join(load.read().split()[:3]))


if __name__ == "__main__":
    main()
