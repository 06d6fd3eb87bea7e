#!/usr/bin/python3
"""A client that opens ports through the server, queues reads on each and waits to be
killed (a client that dies with requests queued).

queued_client.py [--speed BAUD] [--answer-delay MS] [--one-shot N] [--periodic N]
                 [--period MS] PORT...

Per port: one MBComMaster object, N one-shot reads of one holding register (QIDs from 1)
and N periodic reads (QIDs after them). Prints "ready" once everything is queued."""
import argparse
import time

import dbus

parser = argparse.ArgumentParser()
parser.add_argument("--speed", type=int)
parser.add_argument("--answer-delay", type=int)
parser.add_argument("--one-shot", type=int, default=0)
parser.add_argument("--periodic", type=int, default=1)
parser.add_argument("--period", type=int, default=200)
parser.add_argument("ports", nargs="+")
args = parser.parse_args()

IFACE = "TrelonSrv.IMBComMaster"
bus = dbus.SessionBus()
factory = bus.get_object("TrelonSrv.Server", "/TrelonSrv")
data_type = dbus.Struct((dbus.UInt16(17), dbus.Byte(18)), signature="qv")  # dtUnsignedWord
for port in args.ports:
    path = factory.CreateObject("TrelonSrv.MBComMaster", dbus_interface="TrelonSrv.Factory")
    obj = bus.get_object("TrelonSrv.Server", path)
    props = dbus.Interface(obj, "org.freedesktop.DBus.Properties")
    props.Set(IFACE, "ComPort", dbus.String(port))
    if args.speed is not None:
        props.Set(IFACE, "ComSpeed", dbus.Int32(args.speed))
    if args.answer_delay is not None:
        props.Set(IFACE, "AnswerDelay", dbus.Int32(args.answer_delay))
    props.Set(IFACE, "Connected", dbus.Boolean(True))
    if not props.Get(IFACE, "Connected"):
        raise SystemExit("not connected: " + port)
    master = dbus.Interface(obj, IFACE)
    qid = 0
    for _ in range(args.one_shot):
        qid += 1
        master.ReadHoldRegs(qid, 0, qid % 100, data_type, 1)
    for _ in range(args.periodic):
        qid += 1
        master.ReadHoldRegs(qid, args.period, qid % 100, data_type, 1)
print("ready", flush=True)
while True:
    time.sleep(60)
