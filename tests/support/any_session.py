"""AnyTransport and AnyMaster from Python: automation values on the wire and one session of
a transport and a master on the server, with the link states and exchange results they
announce. Used by the example clients in tests/generic and tests/modem.
Needs python3-dbus and python3-gi."""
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


def text(s):
    return value(8, dbus.String(s))


def boolean(b):
    return value(11, dbus.Boolean(b))


def unwrap(v):
    """An automation value as Python: arrays become lists."""
    code, payload = int(v[0]), v[1]
    if code & 0x2000:
        _, elements = payload
        if code & 0xFFF == 12:
            return [unwrap(e) for e in elements]
        return [e for e in elements]
    return payload


class AnySession:
    """A transport and a master created on the server's session bus. Collects the link
    states (old, new, transport id) and the unwrapped OnExchange results; wait() runs the
    main loop until the link settles (state 0 or 1), a result arrives or wait_s passes."""

    def __init__(self, wait_s):
        dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
        self.bus = dbus.SessionBus()
        factory = dbus.Interface(self.bus.get_object(SERVER, "/TrelonSrv"), "TrelonSrv.Factory")
        self.tpath = factory.CreateObject("TrelonSrv.AnyTransport")
        self.mpath = factory.CreateObject("TrelonSrv.AnyMaster")
        self.transport = dbus.Interface(self.bus.get_object(SERVER, self.tpath), TRANSPORT)
        self.tprops = dbus.Interface(self.bus.get_object(SERVER, self.tpath),
                                     "org.freedesktop.DBus.Properties")
        self.master = dbus.Interface(self.bus.get_object(SERVER, self.mpath), MASTER)
        self.states, self.results = [], []
        self._wait_s = wait_s
        self._loop = GLib.MainLoop()
        self.bus.add_signal_receiver(self._on_state, signal_name="OnStateChanged",
                                     dbus_interface=TRANSPORT + "Events", path=self.tpath)
        self.bus.add_signal_receiver(self._on_exchange, signal_name="OnExchange",
                                     dbus_interface=MASTER + "Events", path=self.mpath)

    def _on_state(self, old, new, tid):
        self.states.append((int(old), int(new), int(tid)))
        if int(new) in (0, 1):
            self._loop.quit()

    def _on_exchange(self, result):
        self.results.append(unwrap(result))
        self._loop.quit()

    def wait(self):
        timer = GLib.timeout_add_seconds(self._wait_s, self._loop.quit)
        self._loop.run()
        GLib.source_remove(timer)

    def connect(self, transport_props):
        """Sets the transport's properties and connects; its identifier, None when the link
        did not come up."""
        self.transport.SetProps(array(transport_props))
        self.tprops.Set(TRANSPORT, "Connected", dbus.Boolean(True))
        self.wait()
        if not self.tprops.Get(TRANSPORT, "Connected"):
            return None
        return int(self.transport.GetID(-1))

    def bind(self, master_props, tid):
        self.master.SetProps(array(master_props))
        self.master.SetTransportID(tid)

    def close(self):
        """Disconnects, waits for the link to settle and releases both objects."""
        self.tprops.Set(TRANSPORT, "Connected", dbus.Boolean(False))
        self.wait()
        for path in (self.mpath, self.tpath):
            dbus.Interface(self.bus.get_object(SERVER, path), "TrelonSrv.Object").Release()
