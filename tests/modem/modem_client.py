#!/usr/bin/python3
"""Calls a Modbus device through a modem with AnyTransport and AnyMaster: dials, binds a
master to the transport, reads one holding register through OnExchange, then hangs up.
Prints the link states and the result. Needs python3-dbus and python3-gi.

modem_client.py PORT PHONE [--speed-code N] [--register R]"""
import argparse
import os
import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "generic"))
from any_client import MASTER, SERVER, TRANSPORT, array, i32, unwrap, value  # noqa: E402


def main():
    args = argparse.ArgumentParser(description=__doc__)
    args.add_argument("port")
    args.add_argument("phone")
    args.add_argument("--speed-code", type=int, default=7, help="7 is 115200 baud")
    args.add_argument("--register", type=int, default=7)
    opts = args.parse_args()

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    factory = dbus.Interface(bus.get_object(SERVER, "/TrelonSrv"), "TrelonSrv.Factory")
    tpath = factory.CreateObject("TrelonSrv.AnyTransport")
    mpath = factory.CreateObject("TrelonSrv.AnyMaster")
    transport = dbus.Interface(bus.get_object(SERVER, tpath), TRANSPORT)
    tprops = dbus.Interface(bus.get_object(SERVER, tpath), "org.freedesktop.DBus.Properties")
    master = dbus.Interface(bus.get_object(SERVER, mpath), MASTER)

    loop = GLib.MainLoop()
    states, results = [], []

    def on_state(old, new, tid):
        states.append((int(old), int(new), int(tid)))
        if int(new) in (0, 1):
            loop.quit()

    def on_exchange(result):
        results.append(unwrap(result))
        loop.quit()

    def run_loop():
        timer = GLib.timeout_add_seconds(60, loop.quit)
        loop.run()
        GLib.source_remove(timer)

    bus.add_signal_receiver(on_state, signal_name="OnStateChanged",
                            dbus_interface=TRANSPORT + "Events", path=tpath)
    bus.add_signal_receiver(on_exchange, signal_name="OnExchange",
                            dbus_interface=MASTER + "Events", path=mpath)

    # Modem: kind 2, port, speed, no flow control, answer time-out 2000 ms, gap unit 3 ms,
    # not used, no init string, tone dialling, phone, dial time-out 20 s, 2 attempts,
    # 1 s between them.
    def text(s):
        return value(8, dbus.String(s))

    def boolean(b):
        return value(11, dbus.Boolean(b))

    transport.SetProps(array([i32(2), text(opts.port), i32(opts.speed_code), i32(0), i32(2000),
                              i32(3), i32(0), text(""), boolean(False), text(opts.phone),
                              i32(20), i32(2), i32(1), boolean(False), i32(0),
                              boolean(False)]))
    tprops.Set(TRANSPORT, "Connected", dbus.Boolean(True))
    run_loop()
    if not tprops.Get(TRANSPORT, "Connected"):
        print("not connected; states:", states)
        return 1
    tid = int(transport.GetID(-1))
    print("transport", tid)

    # Modbus master: kind 0, address 1, RTU, no parity, 3 attempts.
    master.SetProps(array([i32(0), i32(1), i32(0), i32(0), i32(3), boolean(True),
                           boolean(True)]))
    master.SetTransportID(tid)
    # ReadHoldRegs of one unsigned word (data type 18), its result through OnExchange.
    master.AddTask(array([i32(2), i32(5), i32(0), i32(opts.register), value(17, dbus.Byte(18)),
                          i32(1)]))
    run_loop()
    if results:
        r = results[0]
        print("register %d: %d (result %d, QID %d)" % (opts.register, r[4], r[5], r[1]))

    tprops.Set(TRANSPORT, "Connected", dbus.Boolean(False))
    run_loop()
    print("states:", states)
    for path in (mpath, tpath):
        dbus.Interface(bus.get_object(SERVER, path), "TrelonSrv.Object").Release()
    return 0


if __name__ == "__main__":
    sys.exit(main())
