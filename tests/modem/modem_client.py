#!/usr/bin/python3
"""Calls a Modbus device through a modem with AnyTransport and AnyMaster: dials, binds a
master to the transport, reads one holding register through OnExchange, then hangs up.
Prints the link states and the result. Needs python3-dbus and python3-gi.

modem_client.py PORT PHONE [--speed-code N] [--register R]"""
import argparse
import os
import sys

import dbus

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from any_session import AnySession, array, boolean, i32, text, value  # noqa: E402


def main():
    args = argparse.ArgumentParser(description=__doc__)
    args.add_argument("port")
    args.add_argument("phone")
    args.add_argument("--speed-code", type=int, default=7, help="7 is 115200 baud")
    args.add_argument("--register", type=int, default=7)
    opts = args.parse_args()

    session = AnySession(wait_s=60)
    # Modem: kind 2, port, speed, no flow control, answer time-out 2000 ms, gap unit 3 ms,
    # not used, no init string, tone dialling, phone, dial time-out 20 s, 2 attempts,
    # 1 s between them.
    tid = session.connect([i32(2), text(opts.port), i32(opts.speed_code), i32(0), i32(2000),
                           i32(3), i32(0), text(""), boolean(False), text(opts.phone),
                           i32(20), i32(2), i32(1), boolean(False), i32(0), boolean(False)])
    if tid is None:
        print("not connected; states:", session.states)
        return 1
    print("transport", tid)

    # Modbus master: kind 0, address 1, RTU, no parity, 3 attempts.
    session.bind([i32(0), i32(1), i32(0), i32(0), i32(3), boolean(True), boolean(True)], tid)
    # ReadHoldRegs of one unsigned word (data type 18), its result through OnExchange.
    session.master.AddTask(array([i32(2), i32(5), i32(0), i32(opts.register),
                                  value(17, dbus.Byte(18)), i32(1)]))
    session.wait()
    if session.results:
        r = session.results[0]
        print("register %d: %d (result %d, QID %d)" % (opts.register, r[4], r[5], r[1]))

    session.close()
    print("states:", session.states)
    return 0


if __name__ == "__main__":
    sys.exit(main())
