#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A relay that hands the unit's replies over as a USB serial adapter does.

It sits between a master and vantrel-sim: it opens the simulator's device at the line's rate,
makes a pseudo-terminal of its own for the master (a symlink LINK names it), passes each request
on at once at the rate the master has set (so the unit hears a master at another rate as noise,
and AutoBaud can be measured through it), and holds the unit's reply bytes back as an FTDI
adapter's driver does: a 62-byte packet (64 bytes of USB, less 2 status bytes) goes as soon as it
is full, and whatever has gathered goes when the latency timer runs out, TIMER ms after the last
packet.

It counts, for the benchmark, the requests that came before the whole reply to the request
before had been handed over (by the length its first bytes frame), or less than the poll pause
after its last byte (a master drains the line after an attempt it gave up on): the master's
repeats after an attempt it took for no reply or for a reply cut short. On SIGTERM it prints
"requests N repeats N packets N" and ends.

Usage: usb_relay.py SIM_DEVICE LINK --baud RATE --timer-ms MS [--pause-ms MS]
"""

import argparse
import os
import select
import signal
import termios
import time
import tty

PACKET = 62
EXCEPTION_FLAG = 0x80
READS = (3, 4)  # a read reply: address, function, byte count, the bytes, CRC
READ_REPLY_OVERHEAD = 5
SHORT_REPLY = 8  # a write's reply, and an exception's (5) fits in it
EXCEPTION_REPLY = 5
HOLD_AT_LEAST_S = 0.0005  # never spin on a timer that has just run out


def set_speed(fd, speed):
    attributes = termios.tcgetattr(fd)
    attributes[4] = attributes[5] = speed
    termios.tcsetattr(fd, termios.TCSANOW, attributes)


def raw_at(fd, baud):
    tty.setraw(fd)
    set_speed(fd, getattr(termios, f"B{baud}"))


class Relay:
    def __init__(self, sim_device, link, baud, timer_ms, pause_ms):
        self.sim = os.open(sim_device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        raw_at(self.sim, baud)
        self.master, slave = os.openpty()
        raw_at(slave, baud)
        # Held open, so that the master end never reads a hang-up between the peers' opens.
        self.slave = slave
        os.set_blocking(self.master, False)
        if os.path.lexists(link):
            os.unlink(link)
        os.symlink(os.ttyname(slave), link)
        self.link = link
        self.timer_s = timer_ms / 1000
        self.pause_s = pause_ms / 1000
        self.pending = bytearray()
        self.last_packet = time.monotonic()
        self.last_delivery = None  # when the last reply byte went to the master
        self.reply = bytearray()  # what went to the master since its last request
        self.requests = self.repeats = self.packets = 0

    def send_packet(self, data):
        os.write(self.master, bytes(data))
        self.packets += 1
        self.last_packet = time.monotonic()
        self.last_delivery = self.last_packet
        self.reply += data

    def reply_whole(self):
        if len(self.reply) < 3:
            return False
        function = self.reply[1]
        if function & EXCEPTION_FLAG:
            length = EXCEPTION_REPLY
        elif function in READS:
            length = READ_REPLY_OVERHEAD + self.reply[2]
        else:
            length = SHORT_REPLY
        return len(self.reply) >= length

    def take_request(self):
        data = os.read(self.master, 4096)
        now = time.monotonic()
        if self.requests > 0 and (not self.reply_whole() or
                                  now - self.last_delivery < self.pause_s):
            self.repeats += 1
        self.requests += 1
        self.reply.clear()
        # Both ends of a pseudo-terminal share its settings: the master's rate is the slave's.
        speed = termios.tcgetattr(self.slave)[4]
        if speed != termios.tcgetattr(self.sim)[4]:
            set_speed(self.sim, speed)
        os.write(self.sim, data)

    def take_reply(self):
        self.pending += os.read(self.sim, 4096)
        while len(self.pending) >= PACKET:
            self.send_packet(self.pending[:PACKET])
            del self.pending[:PACKET]

    def run(self, stop):
        while not stop():
            due = self.last_packet + self.timer_s
            wait = max(due - time.monotonic(), HOLD_AT_LEAST_S)
            try:
                ready, _, _ = select.select([self.master, self.sim], [], [], wait)
            except InterruptedError:
                continue
            if self.master in ready:
                self.take_request()
            if self.sim in ready:
                self.take_reply()
            if time.monotonic() >= due:
                # The timer runs out: what has gathered goes, and the timer starts again.
                if self.pending:
                    self.send_packet(self.pending)
                    self.pending.clear()
                else:
                    self.last_packet = time.monotonic()

    def close(self):
        os.unlink(self.link)
        for fd in (self.master, self.slave, self.sim):
            os.close(fd)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("sim_device")
    parser.add_argument("link")
    parser.add_argument("--baud", type=int, required=True)
    parser.add_argument("--timer-ms", type=float, required=True)
    parser.add_argument("--pause-ms", type=float, default=70)
    args = parser.parse_args()
    stopped = []
    signal.signal(signal.SIGTERM, lambda *_: stopped.append(True))
    relay = Relay(args.sim_device, args.link, args.baud, args.timer_ms, args.pause_ms)
    print(args.link, flush=True)
    try:
        relay.run(lambda: bool(stopped))
    finally:
        relay.close()
        print(f"requests {relay.requests} repeats {relay.repeats} packets {relay.packets}",
              flush=True)


if __name__ == "__main__":
    main()
