/*
 * Serves the bus class MBComMaster, a Modbus master over a serial link. Properties live under
 * lock_ and, while connected, are pushed as prop arrays to the factory's master or transport.
 * Connecting gets a transport from the factory, creates a master bound to it, and routes the
 * master's results through a TConnection to OnExchange. Each request method builds an array whose
 * element 0 is the request kind and queues it on the master; when not connected, it replies and
 * fires OnExchange with kNoTransport at once. Disconnecting and destruction end the connection
 * first, then cancel and free the master before releasing the transport.
 */
#include "mbcommaster.h"

#include <climits>

#include "bus_server.h"
#include "core/model/server_factory.h"
#include "mb_enums.h"
#include "transports/com_props.h"

namespace trelon {

namespace {

const QString kIface = QStringLiteral("TrelonSrv.IMBComMaster");
const QString kEvents = QStringLiteral("TrelonSrv.IMBComMasterEvents");
constexpr int kNoTransport = 18;        // result of a request that no transport can carry
constexpr int kMaxDeviceAddress = 247;  // 0 is broadcast; 248-255 are reserved

// Inclusive bounds checked by intProp's setter; kAnyInt lets any int through.
struct TRange {
    int Min, Max;
};
constexpr TRange kAnyInt{INT_MIN, INT_MAX};

TVariant Byte(int v) {
    return TVariant::OfInt(vtByte, v);
}

// Function numbers by request kind, for results made without an exchange.
int FunctionOf(int kind, int exchangeFunction) {
    // Indexed by request kind 0-12, so kind must stay in that range; kind 0 takes the client's own
    // function. For example, kind 4 (ReadInputRegs) gives 4 and kind 10 (ReadStatus) gives 7.
    static const int kFunctions[] = {0, 17, 3, 16, 4, 1, 15, 2, 65, 65, 7, 8, 65};
    return kind == 0 ? exchangeFunction : kFunctions[kind];
}

}  // namespace

// The result handler of one connection: fires OnExchange until the connection ends.
struct TMBComMaster::TConnection {
    // Live is cleared by End under the same lock that OnResult takes. A result being fired
    // therefore finishes before End returns, and none fires after it.
    std::shared_ptr<TBusEventSink> Sink;
    bool Live = true;  // guarded by the sink's event lock

    // Called with each of the master's results; elements 1 to 5 become the five event arguments,
    // and element 0 is not used.
    void OnResult(const TVariant& r) {
        std::lock_guard lock(Sink->Lock());
        if (!Live) return;
        Sink->Fire(QStringLiteral("OnExchange"),
                   {r[1].ToInt(), r[2].ToInt(), r[3].ToInt(), Wire(r[4]), r[5].ToInt()});
    }
    void End() {
        std::lock_guard lock(Sink->Lock());
        Live = false;
    }
};

// Any speed not listed gets code 4; for example, 9600 gives 3 and 38400 gives 5.
int TMBComMaster::SpeedCode(int comSpeed) {
    switch (comSpeed) {
        case 1200:
            return 0;
        case 2400:
            return 1;
        case 4800:
            return 2;
        case 9600:
            return 3;
        case 38400:
            return 5;
        case 57600:
            return 6;
        case 115200:
            return 7;
        default:
            return 4;
    }
}

// Gives the TMasterParity coding: mbcEven gives 2, mbcOdd gives 1, and anything else gives 0.
int TMBComMaster::MasterParity(int parity) {
    switch (parity) {
        case mbcEven:
            return 2;
        case mbcOdd:
            return 1;
        default:
            return 0;
    }
}

TMBComMaster::TMBComMaster(const TBusObjectInit& init) : TBusObject(init, {kIface, kEvents}) {
    AddProperties();
    AddRequests();
}

TMBComMaster::~TMBComMaster() {
    // No event after this point: the connection ends under the event lock, the master's
    // requests are cancelled, then the master goes before its transport.
    std::lock_guard lock(lock_);
    if (connection_) connection_->End();
    Events()->Detach();
    if (masterID_ != -1) {
        if (auto m = ServerFactory().FindMaster(masterID_)) {
            m->CancelAll();
            m->SetExchangeHandler({});
        }
        ServerFactory().FreeMaster(masterID_);
    }
    if (transportID_ != -1) ServerFactory().ReleaseTransport(transportID_);
}

// The setter checks the range before taking lock_. On success it stores the value and runs the
// after hook under that lock. For example, setting DeviceAddres to 248 throws "DeviceAddres: 248
// is outside 0-247".
void TMBComMaster::AddProperties() {
    // A value outside its range is refused and changes nothing.
    auto intProp = [this](const char* name, int TMBComMaster::*field, void (TMBComMaster::*after)(),
                          TRange range = kAnyInt) {
        AddProperty(
            kIface, name,
            [this, field] {
                std::lock_guard lock(lock_);
                return QVariant(this->*field);
            },
            [this, name, field, after, range](const QVariant& v) {
                // QVariant::toInt yields 0 for a value that is not a number, so such a value
                // stores 0 whenever 0 is in range.
                int value = v.toInt();
                if (value < range.Min || value > range.Max)
                    throw EBusInvalidArgs(std::string(name) + ": " + std::to_string(value) +
                                          " is outside " + std::to_string(range.Min) + "-" +
                                          std::to_string(range.Max));
                std::lock_guard lock(lock_);
                this->*field = value;
                if (after) (this->*after)();
            });
    };
    // There is no range check, and each set resends the master props.
    auto boolProp = [this](const char* name, bool TMBComMaster::*field) {
        AddProperty(
            kIface, name,
            [this, field] {
                std::lock_guard lock(lock_);
                return QVariant(this->*field);
            },
            [this, field](const QVariant& v) {
                std::lock_guard lock(lock_);
                this->*field = v.toBool();
                SendMasterProps();
            });
    };
    // The port is only stored; TransportProps reads it at the next connection.
    AddProperty(
        kIface, "ComPort",
        [this] {
            std::lock_guard lock(lock_);
            return QVariant(QString::fromStdString(comPort_));
        },
        [this](const QVariant& v) {
            std::lock_guard lock(lock_);
            comPort_ = v.toString().toStdString();
        });
    // With no hook, a new speed also takes effect only at the next connection.
    intProp("ComSpeed", &TMBComMaster::comSpeed_, nullptr);
    AddProperty(
        kIface, "LinkType",
        [this] {
            std::lock_guard lock(lock_);
            return QVariant(linkType_);
        },
        [this](const QVariant& v) {
            std::lock_guard lock(lock_);
            if (transportID_ == -1) linkType_ = v.toInt();  // kept while connected
        });
    intProp("Mode", &TMBComMaster::mode_, &TMBComMaster::SendMasterProps);
    intProp("Parity", &TMBComMaster::parity_, &TMBComMaster::SendMasterProps);
    intProp("DeviceAddres", &TMBComMaster::deviceAddres_, &TMBComMaster::SendMasterProps,
            {0, kMaxDeviceAddress});
    intProp("Retries", &TMBComMaster::retries_, &TMBComMaster::SendMasterProps);
    // AnswerDelay and InterByte go to the transport; the other int properties go to the master.
    intProp("AnswerDelay", &TMBComMaster::answerDelay_, &TMBComMaster::SendTransportProps,
            {0, kMaxAnswerTimeout});
    intProp("InterByte", &TMBComMaster::interByte_, &TMBComMaster::SendTransportProps,
            {0, kMaxMinGapUnit});
    boolProp("OptimalUseFunction", &TMBComMaster::optimalUseFunction_);
    boolProp("AdjustToWord", &TMBComMaster::adjustToWord_);
    AddProperty(
        kIface, "Connected",
        [this] {
            std::lock_guard lock(lock_);
            return QVariant(transportID_ != -1);
        },
        [this](const QVariant& v) { SetConnected(v.toBool()); });
}

void TMBComMaster::AddRequests() {
    // Reads the address under lock_ at call time; it becomes the address reported when no
    // transport carries the request.
    auto addr = [this] {
        std::lock_guard lock(lock_);
        return deviceAddres_;
    };
    auto i = [](int v) { return TVariant(v); };
    // Call arguments 0, 1, 2, 4 and 6 fill the request. Arguments 1 and 2 also serve as the
    // address and function reported when not connected.
    AddMethod(kIface, "Exchange", [=, this](TBusCall& c) {
        Request(c,
                {Byte(0), i(c.Int(0)), i(c.Int(1)), i(c.Int(2)), i(c.Int(4)),
                 ToRequestValue(c.Value(6))},
                c.Int(1), c.Int(2));
    });
    AddMethod(kIface, "GetDeviceName", [=, this](TBusCall& c) {
        Request(c, {Byte(1), i(c.Int(0))}, addr(), 17);
    });
    // Each of regs, write and bins returns one handler per kind; they differ only in which call
    // arguments fill the array.
    auto regs = [=, this](int kind) {
        return [=, this](TBusCall& c) {
            Request(c,
                    {Byte(kind), i(c.Int(0)), i(c.Int(1)), i(c.Int(2)), ToRequestValue(c.Value(3)),
                     i(c.Int(4))},
                    addr(), FunctionOf(kind, 0));
        };
    };
    AddMethod(kIface, "ReadHoldRegs", regs(2));
    AddMethod(kIface, "ReadInputRegs", regs(4));
    auto write = [=, this](int kind) {
        return [=, this](TBusCall& c) {
            Request(c,
                    {Byte(kind), i(c.Int(0)), i(c.Int(1)), i(c.Int(2)), ToRequestValue(c.Value(3))},
                    addr(), FunctionOf(kind, 0));
        };
    };
    AddMethod(kIface, "WriteHoldRegs", write(3));
    AddMethod(kIface, "WriteHoldBins", write(6));
    auto bins = [=, this](int kind) {
        return [=, this](TBusCall& c) {
            Request(c, {Byte(kind), i(c.Int(0)), i(c.Int(1)), i(c.Int(2)), i(c.Int(3))}, addr(),
                    FunctionOf(kind, 0));
        };
    };
    AddMethod(kIface, "ReadHoldBins", bins(5));
    AddMethod(kIface, "ReadInputBins", bins(7));
    AddMethod(kIface, "ReadTimeArch", [=, this](TBusCall& c) {
        std::vector<TVariant> r{Byte(8)};
        // Nine integer arguments, then the value at argument 9, give an array of 11 elements.
        for (int k = 0; k < 9; ++k) r.push_back(i(c.Int(k)));
        r.push_back(ToRequestValue(c.Value(9)));
        Request(c, std::move(r), addr(), 65);
    });
    AddMethod(kIface, "ReadIndexArch", [=, this](TBusCall& c) {
        Request(c,
                {Byte(9), i(c.Int(0)), i(c.Int(1)), i(c.Int(2)), i(c.Int(3)),
                 ToRequestValue(c.Value(4))},
                addr(), 65);
    });
    AddMethod(kIface, "ReadStatus", [=, this](TBusCall& c) {
        Request(c, {Byte(10), i(c.Int(0)), i(c.Int(1))}, addr(), 7);
    });
    AddMethod(kIface, "TestDevice", [=, this](TBusCall& c) {
        // TestDevice and ResetDeviceCOMOption are both kind 11. They differ only in their fixed
        // trailing elements: 0 and 0xAAAA, against 1 and 0xFF00.
        Request(c, {Byte(11), i(c.Int(0)), i(0), i(0), i(0xAAAA)}, addr(), 8);
    });
    AddMethod(kIface, "ResetDeviceCOMOption", [=, this](TBusCall& c) {
        Request(c, {Byte(11), i(c.Int(0)), i(0), i(1), i(0xFF00)}, addr(), 8);
    });
    // Both do nothing when the factory finds no master.
    AddMethod(kIface, "FreeTask", [this](TBusCall& c) {
        std::lock_guard lock(lock_);
        if (auto m = ServerFactory().FindMaster(masterID_)) m->CancelQID(c.Int(0));
    });
    AddMethod(kIface, "FreeAllTasks", [this](TBusCall&) {
        std::lock_guard lock(lock_);
        if (auto m = ServerFactory().FindMaster(masterID_)) m->CancelAll();
    });
}

void TMBComMaster::Request(TBusCall& call, std::vector<TVariant> request, int address,
                           int function) {
    // lock_ stays held until AddTask, so a disconnect, which runs under lock_, cannot free the
    // master between the lookup and the queuing.
    std::unique_lock lock(lock_);
    if (masterID_ == -1) {
        lock.unlock();
        // Not connected: the request cannot be carried; the client learns it at once.
        call.Reply();
        Events()->Fire(QStringLiteral("OnExchange"), {request[1].ToInt(), address, function,
                                                      Wire(TVariant::Null()), kNoTransport});
        return;
    }
    std::shared_ptr<TBaseMaster> m = ServerFactory().FindMaster(masterID_);
    if (!m) throw std::runtime_error("mi in TMBComMaster.SetMasterProps is nil");
    m->AddTask(TVariant::Array(vtVariant, std::move(request)));
}

// Seven elements either way. Element 0 is 1 for linkType_ 1 (RS-485) and 0 otherwise, followed by
// the port and the speed code. RS-485 continues with delay, inter-byte, retries, 0; the other link
// types continue with byte 0, delay, inter-byte, retries.
TVariant TMBComMaster::TransportProps() const {
    const bool rs485 = linkType_ == 1;
    std::vector<TVariant> p{Byte(rs485 ? 1 : 0), TVariant(comPort_), Byte(SpeedCode(comSpeed_))};
    if (rs485) {
        p.insert(p.end(),
                 {TVariant(answerDelay_), TVariant(interByte_), TVariant(retries_), TVariant(0)});
    } else {
        p.insert(p.end(),
                 {Byte(0), TVariant(answerDelay_), TVariant(interByte_), TVariant(retries_)});
    }
    return TVariant::Array(vtVariant, std::move(p));
}

TVariant TMBComMaster::MasterProps() const {
    // Only mode_ 1 maps to 1 and every other mode maps to 0; parity goes through MasterParity.
    return TVariant::Array(vtVariant, {Byte(0), Byte(deviceAddres_), Byte(mode_ == 1 ? 1 : 0),
                                       Byte(MasterParity(parity_)), TVariant(retries_),
                                       TVariant(adjustToWord_), TVariant(optimalUseFunction_)});
}

void TMBComMaster::SendMasterProps() {
    // When not connected, the stored value reaches the master through MasterProps at the next
    // Connect.
    if (masterID_ == -1) return;
    std::shared_ptr<TBaseMaster> m = ServerFactory().FindMaster(masterID_);
    if (!m) throw std::runtime_error("mi in TMBComMaster.SetMasterProps is nil");
    m->SetProps(MasterProps());
}

void TMBComMaster::SendTransportProps() {
    // When not connected, TransportProps picks up the stored value at the next Connect.
    if (transportID_ == -1) return;
    std::shared_ptr<TBaseTransport> t = ServerFactory().FindTransport(transportID_);
    if (!t) throw std::runtime_error("mi in TMBComMaster.SetMasterProps is nil");
    t->SetProps(TransportProps());
}

void TMBComMaster::SetConnected(bool on) {
    {
        std::lock_guard lock(lock_);
        if (on == (transportID_ != -1)) return;  // no change, no event
        if (on)
            Connect();
        else
            Disconnect();
    }
    // The state is read again because Connect can fail and leave transportID_ at -1; the event
    // then reports false. The event fires outside lock_.
    bool connected;
    {
        std::lock_guard lock(lock_);
        connected = transportID_ != -1;
    }
    FireChangeConnected(connected);
}

void TMBComMaster::Connect() {
    TServerFactory& factory = ServerFactory();
    transportID_ = factory.GetTransport(TransportProps());
    // A -1 from the factory leaves the object disconnected, with no master created.
    if (transportID_ == -1) return;
    // The connection exists before CreateMaster so the handler already holds it; connection_ is
    // set last.
    auto connection = std::make_shared<TConnection>();
    connection->Sink = Events();
    masterID_ = factory.CreateMaster(MasterProps(),
                                     [connection](const TVariant& r) { connection->OnResult(r); });
    if (auto m = factory.FindMaster(masterID_)) m->SetTransportID(transportID_);
    connection_ = std::move(connection);
}

void TMBComMaster::Disconnect() {
    TServerFactory& factory = ServerFactory();
    if (connection_) connection_->End();  // results still on their way are dropped
    connection_.reset();
    // The master is cancelled and freed before its transport is released.
    if (auto m = factory.FindMaster(masterID_)) m->CancelAll();
    factory.FreeMaster(masterID_);
    factory.ReleaseTransport(transportID_);
    // With both reset, Connected reads false and requests reply at once with kNoTransport.
    masterID_ = transportID_ = -1;
}

void TMBComMaster::FireChangeConnected(bool connected) {
    Events()->Fire(QStringLiteral("OnChangeConnected"), {connected});
}

void RegisterMBComMaster(TBusServer& server) {
    // Each object the server creates under the class name MBComMaster is a new TMBComMaster.
    server.RegisterClass(QStringLiteral("MBComMaster"), [](const TBusObjectInit& init) {
        return std::make_unique<TMBComMaster>(init);
    });
}

}  // namespace trelon
