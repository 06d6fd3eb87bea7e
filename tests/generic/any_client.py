#!/usr/bin/python3
"""Reads a Modbus device through AnyTransport and AnyMaster: opens the link (a serial port, or
a TFTP gateway on loopback, optionally through a SOCKS relay with a user name login), binds
a master to the transport by its identifier, reads the device name in place and one input
register through OnExchange, then disconnects. Prints the link states and the results.
Needs python3-dbus and python3-gi.

any_client.py PORT [--speed-code N] [--address A] [--register R]
any_client.py --tftp GATEWAY_PORT [--socks PROXY_PORT --user U --password P] [...]"""
import argparse
import os
import sys

import dbus

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from any_session import AnySession, array, boolean, i32, text, unwrap, value  # noqa: E402


def main():
    args = argparse.ArgumentParser(description=__doc__)
    args.add_argument("port", nargs="?", help="serial port")
    args.add_argument("--tftp", type=int, help="UDP port of a TFTP gateway on 127.0.0.1")
    args.add_argument("--socks", type=int, default=0, help="TCP port of a SOCKS v5 relay")
    args.add_argument("--user", default="")
    args.add_argument("--password", default="")
    args.add_argument("--speed-code", type=int, default=3, help="3 is 9600 baud")
    args.add_argument("--address", type=int, default=1)
    args.add_argument("--register", type=int, default=26)
    opts = args.parse_args()

    session = AnySession(wait_s=30)
    if opts.tftp:
        # TFTP: kind 3, gateway host and port, read time-out 2000 ms, then the relay.
        tid = session.connect([i32(3), text("127.0.0.1"), i32(opts.tftp), i32(2000),
                               boolean(opts.socks != 0), text("127.0.0.1"), i32(opts.socks),
                               text(opts.user), text(opts.password)])
    else:
        # RS-232: kind 0, port, speed code, no flow control, answer time-out 1000 ms, gap
        # unit 3 ms.
        tid = session.connect([i32(0), text(opts.port), i32(opts.speed_code), i32(0),
                               i32(1000), i32(3)])
    if tid is None:
        print("not connected; states:", session.states)
        return 1
    print("transport", tid)

    # Modbus master: kind 0, address, RTU, no parity, 3 attempts, AdjustToWord, Optimal...
    session.bind([i32(0), i32(opts.address), i32(0), i32(0), i32(3), boolean(True),
                  boolean(True)], tid)
    name = unwrap(session.master.AddInplaceTask(array([i32(1), i32(1)]), 5000, timeout=30))
    print("name:", name[4], "(result %d)" % name[5])

    # ReadInputRegs of one unsigned word (data type 18), its result through OnExchange.
    session.master.AddTask(array([i32(4), i32(2), i32(0), i32(opts.register),
                                  value(17, dbus.Byte(18)), i32(1)]))
    session.wait()
    if session.results:
        r = session.results[0]
        print("register %d: %s (result %d, QID %d, %d elements)" %
              (opts.register, r[4], r[5], r[1], len(r)))

    session.close()
    print("states:", session.states)
    return 0


if __name__ == "__main__":
    sys.exit(main())
