#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""An independent Modbus RTU slave for end-to-end tests: Debian's pymodbus (3.0) serving holding
registers on a serial device.

    /usr/bin/python3 pymodbus_server.py DEVICE START VALUE...

loads VALUE... into the holding registers numbered START, START+1, ... exactly as the register
numbers travel on the wire, prints "ready" once the device is open, and serves until killed.

What this pymodbus does with addresses:
- One slave context with single=True answers every slave address, 0 included; with
  broadcast_enable=False, 0 is not a broadcast, so a request to 0 gets a reply. The reply echoes
  the address of the request (0 for 0): pymodbus has no address of its own.
- Without zero_mode it adds 1 to the register number of the request; zero_mode=True keeps the
  number as it travels.
"""

import argparse
import asyncio
import sys

from pymodbus.datastore import (
    ModbusSequentialDataBlock,
    ModbusServerContext,
    ModbusSlaveContext,
)
from pymodbus.server import StartAsyncSerialServer
from pymodbus.transaction import ModbusRtuFramer


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("device")
    parser.add_argument("start", type=int)
    parser.add_argument("values", type=int, nargs="+")
    return parser.parse_args()


async def serve(arguments):
    registers = ModbusSequentialDataBlock(arguments.start, arguments.values)
    slave = ModbusSlaveContext(hr=registers, zero_mode=True)
    server = await StartAsyncSerialServer(
        context=ModbusServerContext(slaves=slave, single=True),
        framer=ModbusRtuFramer,
        port=arguments.device,
        baudrate=57600,
        broadcast_enable=False,
        defer_start=True,
    )
    await server.start()
    if server.transport is None:
        sys.exit(f"cannot open {arguments.device}")
    print("ready", flush=True)
    await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(serve(parse_arguments()))
