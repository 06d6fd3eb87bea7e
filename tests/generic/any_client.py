#!/usr/bin/python3
"""Reads a Modbus device through AnyTransport and AnyMaster: opens the port, binds a master
to the transport by its identifier, reads the device name in place and one input register
through OnExchange, then disconnects. Prints the link states and the results.
Needs python3-dbus and python3-gi.

any_client.py PORT [--speed-code N] [--address A] [--register R]"""
import argparse
import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

SERVER = "TrelonSrv.Server"
TRANSPORT = "TrelonSrv.IAnyTransport"
MASTER = "TrelonSrv.IAnyMaster"


def value(code, payload):
    """An automation value on the wire: (type code, payload in a variant). The payload is
    marked as a variant itself, so that the value keeps its signature (qv) also where it
    travels inside another variant (an element of an array of values)."""
    if isinstance(payload, dbus.Struct):
        payload = dbus.Struct(payload, signature=payload.signature, variant_level=1)
    else:
        payload = type(payload)(payload, variant_level=1)
    return dbus.Struct((dbus.UInt16(code), payload), signature="qv")


def array(items):
    """A one-dimensional array of automation values (element code 12), indexed from 0."""
    bounds = dbus.Array([dbus.Struct((0, len(items)), signature="ii")], signature="(ii)")
    return value(0x2000 | 12, dbus.Struct((bounds, dbus.Array(items, signature="v")),
                                          signature="a(ii)av"))


def i32(v):
    return value(3, dbus.Int32(v))


def unwrap(v):
    """An automation value as Python: arrays become lists."""
    code, payload = int(v[0]), v[1]
    if code & 0x2000:
        _, elements = payload
        if code & 0xFFF == 12:
            return [unwrap(e) for e in elements]
        return [e for e in elements]
    return payload


def main():
    args = argparse.ArgumentParser(description=__doc__)
    args.add_argument("port")
    args.add_argument("--speed-code", type=int, default=3, help="3 is 9600 baud")
    args.add_argument("--address", type=int, default=1)
    args.add_argument("--register", type=int, default=26)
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
        timer = GLib.timeout_add_seconds(30, loop.quit)
        loop.run()
        GLib.source_remove(timer)

    bus.add_signal_receiver(on_state, signal_name="OnStateChanged",
                            dbus_interface=TRANSPORT + "Events", path=tpath)
    bus.add_signal_receiver(on_exchange, signal_name="OnExchange",
                            dbus_interface=MASTER + "Events", path=mpath)

    # RS-232: kind 0, port, speed code, no flow control, answer time-out 1000 ms, gap unit 3 ms.
    transport.SetProps(array([i32(0), value(8, dbus.String(opts.port)), i32(opts.speed_code),
                              i32(0), i32(1000), i32(3)]))
    tprops.Set(TRANSPORT, "Connected", dbus.Boolean(True))
    run_loop()
    if not tprops.Get(TRANSPORT, "Connected"):
        print("not connected; states:", states)
        return 1
    tid = int(transport.GetID(-1))
    print("transport", tid)

    # Modbus master: kind 0, address, RTU, no parity, 3 attempts, AdjustToWord, Optimal...
    master.SetProps(array([i32(0), i32(opts.address), i32(0), i32(0), i32(3),
                           value(11, dbus.Boolean(True)), value(11, dbus.Boolean(True))]))
    master.SetTransportID(tid)
    name = unwrap(master.AddInplaceTask(array([i32(1), i32(1)]), 5000, timeout=30))
    print("name:", name[4], "(result %d)" % name[5])

    # ReadInputRegs of one unsigned word (data type 18), its result through OnExchange.
    master.AddTask(array([i32(4), i32(2), i32(0), i32(opts.register), value(17, dbus.Byte(18)),
                          i32(1)]))
    run_loop()
    if results:
        r = results[0]
        print("register %d: %d (result %d, QID %d, %d elements)" %
              (opts.register, r[4], r[5], r[1], len(r)))

    tprops.Set(TRANSPORT, "Connected", dbus.Boolean(False))
    run_loop()
    print("states:", states)
    for path in (mpath, tpath):
        dbus.Interface(bus.get_object(SERVER, path), "TrelonSrv.Object").Release()
    return 0


if __name__ == "__main__":
    sys.exit(main())
