#!/usr/bin/python3
"""Reads a BitBus instrument through the Trelon server: creates a BBComMaster, connects it
to a port, reads a text parameter and an integer parameter, and prints both. Needs
python3-dbus and python3-gi (Debian packages).

bbcommaster_example.py --port PATH [--line rs232|rs422|rs485] [--speed BAUD]
                       [--address N] [--text 0x11FF] [--int 0xA2FF]"""
import argparse
import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

SERVER = "TrelonSrv.Server"
IFACE = "TrelonSrv.IBBComMaster"
EVENTS = "TrelonSrv.IBBComMasterEvents"
LINES = {"rs232": 0, "rs422": 1, "rs485": 2}
RESULTS = ["bbcOK", "bbcNO", "bbcERL", "bbcERD", "bbcERC"]


def main():
    args = argparse.ArgumentParser(description=__doc__,
                                   formatter_class=argparse.RawDescriptionHelpFormatter)
    args.add_argument("--port", required=True, help="device path, or COMn")
    args.add_argument("--line", choices=LINES, default="rs232")
    args.add_argument("--speed", type=int, default=19200)
    args.add_argument("--address", type=int, default=1, help="instrument address (RS-485)")
    args.add_argument("--text", type=lambda s: int(s, 0), default=0x11FF,
                      help="text parameter: code and index (0xFF: none)")
    args.add_argument("--int", dest="integer", type=lambda s: int(s, 0), default=0xA2FF,
                      help="integer parameter: code and index")
    opts = args.parse_args()

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    factory = dbus.Interface(bus.get_object(SERVER, "/TrelonSrv"), "TrelonSrv.Factory")
    path = factory.CreateObject("TrelonSrv.BBComMaster")
    obj = bus.get_object(SERVER, path)
    props = dbus.Interface(obj, "org.freedesktop.DBus.Properties")
    master = dbus.Interface(obj, IFACE)
    loop = GLib.MainLoop()
    state = {"connected": None, "answers": {}}

    def on_connected(connected):
        state["connected"] = bool(connected)
        loop.quit()

    def on_answer(qid, bb_addr, par_addr, value, result):
        state["answers"][int(qid)] = (value, int(result))
        if len(state["answers"]) == 2:
            loop.quit()

    for name, handler in (("OnChangeConnected", on_connected), ("OnReadStr", on_answer),
                          ("OnReadInt", on_answer)):
        bus.add_signal_receiver(handler, signal_name=name, dbus_interface=EVENTS, path=path)
    GLib.timeout_add_seconds(30, loop.quit)  # give up rather than wait for ever

    props.Set(IFACE, "ComPort", dbus.String(opts.port))
    props.Set(IFACE, "ComSpeed", dbus.Int32(opts.speed))
    props.Set(IFACE, "LinkType", dbus.Int32(LINES[opts.line]))
    props.Set(IFACE, "Connected", dbus.Boolean(True))
    loop.run()  # until OnChangeConnected
    if not state["connected"]:
        print("cannot open", opts.port)
        return 1

    # QID, BBAddr, ParAddr, Retries, Period (0: once), Before, Between (ms), Betweens.
    master.ReadStr(1, opts.address, opts.text, 3, 0, 1000, 70, 1)
    master.ReadInt(2, opts.address, opts.integer, 3, 0, 1000, 70, 1)
    loop.run()  # until both answers
    status = 0
    for qid, what in ((1, "text"), (2, "integer")):
        value, result = state["answers"].get(qid, (None, 2))
        if result != 0:
            status = 1
            print("%s: %s" % (what, RESULTS[result]))
        else:
            print("%s: %s" % (what, value))
    dbus.Interface(obj, "TrelonSrv.Object").Release()
    return status


if __name__ == "__main__":
    sys.exit(main())
