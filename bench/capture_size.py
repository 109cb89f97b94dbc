#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The size of a capture of the line: the whole tool polling vantrel-sim at a rate, recording
from start-up (--capture), for some minutes; the capture's bytes scaled to an hour.

The tool is copied into a folder of its own under a name of its own (vantrel-tool-capture-<pid>),
so that it runs beside any other copy on the machine, with a <name>.ini that names the
simulator's device link, the rate and INTERVAL=75, and runs under QT_QPA_PLATFORM=offscreen.
The simulator paces its reply bytes at the rate, and answers every request: a clean line makes
the most frames, and so the largest capture (a silence or a reply cut short writes fewer bytes
than a whole reply of the live block).

Reported: seconds captured (from the first record's time to the last), records, bytes, bytes a
poll, and the bytes an hour would take at the same pace.

Usage: capture_size.py TOOL SIM [--seconds N] [--baud RATE]
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
from datetime import datetime


def run(tool, sim, seconds, baud):
    folder = tempfile.mkdtemp(prefix="capture-size-")
    name = "vantrel-tool-capture-%d" % os.getpid()
    copy = os.path.join(folder, name)
    shutil.copy(tool, copy)
    device = os.path.join(folder, "ttyUNIT")
    capture = os.path.join(folder, "line.jsonl")
    with open(copy + ".ini", "w") as ini:
        ini.write("[COMMS]\nRTUPORT=%s\nRTUBAUD=%d\nINTERVAL=75\n" % (device, baud))
    unit = subprocess.Popen([sim, "--pace", "--baud", str(baud), "--link", device],
                            stdout=subprocess.PIPE)
    unit.stdout.readline()  # the device is there
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    program = subprocess.Popen([copy, "--capture", capture], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(seconds)
    finally:
        program.send_signal(signal.SIGTERM)
        program.wait(10)
        unit.send_signal(signal.SIGTERM)
        unit.wait(10)
    with open(capture, "rb") as f:
        lines = f.read().splitlines()
    size = os.path.getsize(capture)
    shutil.rmtree(folder)
    records = [json.loads(line) for line in lines[1:]]
    first = datetime.fromisoformat(records[0]["time"])
    last = datetime.fromisoformat(records[-1]["time"])
    span = (last - first).total_seconds()
    polls = sum(1 for r in records if r["dir"] == "tx")
    print("rate           %d baud" % baud)
    print("captured       %.1f s" % span)
    print("records        %d (%d requests, %.2f a second)" % (len(records), polls, polls / span))
    print("bytes          %d (%.0f a request with its reply)" % (size, size / polls))
    print("an hour        %.1f MB (%.1f MiB)" % (size / span * 3600 / 1e6,
                                                 size / span * 3600 / 2**20))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("sim")
    parser.add_argument("--seconds", type=float, default=300)
    parser.add_argument("--baud", type=int, default=115200)
    args = parser.parse_args()
    run(args.tool, args.sim, args.seconds, args.baud)


if __name__ == "__main__":
    main()
