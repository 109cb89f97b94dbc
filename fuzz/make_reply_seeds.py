#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the seed inputs of fuzz_reply: real replies of the simulated unit,
laid out as FuzzedDataProvider reads them (bytes from the front, the numbers
that steer the run from the back)."""
import pathlib
import sys

# Replies of vantrel-sim (unit type 10008, serial 00123456789A) to the poll requests.
INFO = "01032400000000000000000000000003e800123456789a271886e60001000000000001000100066bfa"
RANGE = ("0103480000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000041c8000000000000b14e")
LIVE = ("0103640000277900000004000000020001e240000009a5076c5c9002f7f715005ae19600000000000253"
        "560000f13e00001cef003ee462006657f4007a3aff00a682de00c641c600e4aa5800fbeea80113598800"
        "0009170000002c0000000000000000000000003fff")
WRITE = "011003eb000171b9"
EXCEPTION = "018302c0f1"


def seed(ticks, start_tick=1000):
    """ticks: (phase, extended, bursts) with bursts a list of (pause ms, hex bytes, add CRC)."""
    front = bytearray()
    tail = [*start_tick.to_bytes(4, "big"), 0]  # start tick, temperature unit 'F'
    for phase, extended, bursts in ticks:
        tail += [phase, 0, 0, int(extended)]  # phase, cycle ticked, click, extended
        tail += [len(bursts)]
        for pause, hex_bytes, add_crc in bursts:
            data = bytes.fromhex(hex_bytes)
            front += data
            tail += [pause, len(data) >> 8, len(data) & 0xFF, int(add_crc)]
    return bytes(front) + bytes(reversed(tail))


SEEDS = {
    "info_twice": seed([(0, False, [(5, INFO, False)]), (0, False, [(5, INFO, False)])]),
    "range": seed([(1, False, [(3, RANGE, False)])]),
    "live_extended": seed([(2, True, [(1, LIVE, False)])]),
    "output_write": seed([(3, False, [(2, WRITE, False)])]),
    "exception_then_silence": seed([(0, False, [(0, EXCEPTION, False)])]),
    "gap_before_last_byte": seed([(0, False, [(0, INFO[:-2], False), (99, INFO[-2:], False)])]),
    "stray_then_reply": seed([(2, False, [(0, "ff00", False), (0, LIVE, False)])], 0xFFFFFFF0),
}

folder = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "fuzz/corpus/reply")
folder.mkdir(parents=True, exist_ok=True)
for name, data in SEEDS.items():
    (folder / name).write_bytes(data)
