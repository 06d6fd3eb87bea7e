#!/usr/bin/python3
"""While a modem dials for long, the server goes on answering others: one client dials
through AnyTransport and lets a serial port go (an MBComMaster disconnected) behind the
dial; another client, on a bus connection of its own, calls Echo and connects an
MBComMaster to the same port again. Prints the times of both, then aborts the dial.
Needs python3-dbus and python3-gi.

busy_dial_client.py MODEM_PORT SERIAL_PORT"""
import os
import sys
import time

import dbus
from gi.repository import GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from any_session import SERVER, TRANSPORT, AnySession, array, boolean, i32, text  # noqa: E402

MB = "TrelonSrv.IMBComMaster"


def run_until(condition, seconds):
    """Runs the main loop until condition() holds or the time is up; condition()."""
    loop = GLib.MainLoop()
    deadline = time.monotonic() + seconds

    def check():
        if condition() or time.monotonic() > deadline:
            loop.quit()
            return False
        return True

    GLib.timeout_add(10, check)
    loop.run()
    return condition()


def serial_master(bus, port):
    """An MBComMaster on the port at 19200 baud, not connected yet: its properties."""
    factory = dbus.Interface(bus.get_object(SERVER, "/TrelonSrv"), "TrelonSrv.Factory")
    obj = bus.get_object(SERVER, factory.CreateObject("TrelonSrv.MBComMaster"))
    props = dbus.Interface(obj, "org.freedesktop.DBus.Properties")
    props.Set(MB, "ComPort", dbus.String(port))
    props.Set(MB, "ComSpeed", dbus.Int32(19200))
    return props


def main():
    modem_port, serial_port = sys.argv[1], sys.argv[2]
    dialler = AnySession(wait_s=30)
    let_go = serial_master(dialler.bus, serial_port)
    let_go.Set(MB, "Connected", dbus.Boolean(True))
    if not let_go.Get(MB, "Connected"):
        print("the serial port did not open")
        return 1

    # Modem: no init string, tone dialling, dial time-out 60 s, one attempt.
    dialler.transport.SetProps(array([
        i32(2), text(modem_port), i32(7), i32(0), i32(2000), i32(3), i32(0), text(""),
        boolean(False), text("555"), i32(60), i32(1), i32(0)]))
    dialler.tprops.Set(TRANSPORT, "Connected", dbus.Boolean(True))
    if not run_until(lambda: any(s[1] == 6 for s in dialler.states), 30):
        print("no dial:", dialler.states)
        return 1
    let_go.Set(MB, "Connected", dbus.Boolean(False))  # a release behind the dial

    other = dbus.bus.BusConnection(os.environ["DBUS_SESSION_BUS_ADDRESS"])
    factory = dbus.Interface(other.get_object(SERVER, "/TrelonSrv"), "TrelonSrv.Factory")
    start = time.monotonic()
    echoed = factory.Echo(i32(77))
    echo_ms = (time.monotonic() - start) * 1000
    again = serial_master(other, serial_port)
    start = time.monotonic()
    again.Set(MB, "Connected", dbus.Boolean(True))
    connect_ms = (time.monotonic() - start) * 1000
    connected = bool(again.Get(MB, "Connected"))
    print("echo %d ms (value %d), serial connect %d ms (connected %s) during the dial"
          % (echo_ms, int(echoed[1]), connect_ms, connected))
    print("still dialling:", dialler.states[-1][1] == 6)

    dialler.transport.AddTask(i32(2))  # the abort
    run_until(lambda: dialler.states[-1][1] == 0, 30)
    print("dial states:", dialler.states)
    return 0 if connected else 1


if __name__ == "__main__":
    sys.exit(main())
