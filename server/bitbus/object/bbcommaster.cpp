/*
 * Publishes BBComMaster's properties and methods on the bus and turns each request call into a
 * TChanTask for the attached channel. Every property, default and attachment check runs under the
 * core's PropsLock, so each call sees one consistent Busy, channel and set of settings. Writing
 * Connected starts an open or close order in the factory and sets Busy until the factory's Settle.
 * While Busy is set, requests are dropped and port settings are frozen. Exchange, Init and
 * ReadArchiv take the address, retries and timing from the object's defaults instead of call
 * arguments.
 */
#include "bbcommaster.h"

#include "bb_call_values.h"
#include "bb_channel.h"
#include "bb_factory.h"
#include "bus_server.h"

namespace trelon {

namespace {

const QString kIface = QStringLiteral("TrelonSrv.IBBComMaster");
const QString kEvents = QStringLiteral("TrelonSrv.IBBComMasterEvents");

// The bounds are inclusive; LinkType 5, for example, raises "LinkType: 5 is outside 0-2".
void RequireRange(const char* name, int value, int min, int max) {
    if (value < min || value > max)
        throw EBusInvalidArgs(std::string(name) + ": " + std::to_string(value) + " is outside " +
                              std::to_string(min) + "-" + std::to_string(max));
}

// The fields every request method takes: QID, BBAddr, address, Retries, Period, Before,
// Between, Betweens.
TChanTask CallTask(TBBKind kind, const TBusCall& c) {
    // Arguments are read by position 0-7, and kind-specific values start at 8; Retries, Period and
    // the timings go through unchecked.
    TChanTask t;
    t.Kind = kind;
    t.QID = c.Int(0);
    t.BBAddr = c.Int(1);
    t.ParAddr = c.Int(2);
    t.Retries = c.Int(3);
    t.Period = c.Int(4);
    t.Before = c.Int(5);
    t.Between = c.Int(6);
    t.Betweens = c.Int(7);
    return t;
}

}  // namespace

TBBComMaster::TBBComMaster(const TBusObjectInit& init, std::shared_ptr<TBBComFactory> factory)
    : TBusObject(init, {kIface, kEvents}),
      factory_(std::move(factory)),
      core_(std::make_shared<TBBObjectCore>(Events())) {
    AddProperties();
    AddRequests();
}

TBBComMaster::~TBBComMaster() {
    // Holding PropsLock keeps Settle from attaching a channel in the middle of the teardown.
    std::lock_guard lock(core_->PropsLock);
    Events()->Detach();  // waits for an event being fired; none after
    // Only an attached channel holds this object's tasks; when nothing is attached there is
    // nothing to cancel here.
    if (auto channel = core_->Channel()) channel->CancelOwnerTasks(core_.get());
    factory_->ReleaseChannel(core_);
}

void TBBComMaster::AddProperties() {
    // Port settings change only while detached with nothing pending.
    auto portProp = [this](const char* name, auto get, auto put) {
        // The getter and setter both take PropsLock, so a port setting is never read while being
        // written.
        AddProperty(
            kIface, name,
            [this, get] {
                std::lock_guard lock(core_->PropsLock);
                return get();
            },
            [this, put](const QVariant& v) {
                std::lock_guard lock(core_->PropsLock);
                // A write while attached or busy is ignored silently, with no error to the caller.
                if (!core_->Busy && !core_->Channel()) put(v);
            });
    };
    portProp(
        "ComPort", [this] { return QVariant(QString::fromStdString(comPort_)); },
        [this](const QVariant& v) { comPort_ = v.toString().toStdString(); });
    portProp(
        "ComSpeed", [this] { return QVariant(comSpeed_); },
        [this](const QVariant& v) { comSpeed_ = v.toInt(); });
    AddProperty(
        kIface, "LinkType",
        [this] {
            std::lock_guard lock(core_->PropsLock);
            return QVariant(linkType_);
        },
        [this](const QVariant& v) {
            // The range check comes before the lock, so an invalid value always raises, while a
            // valid one written while attached is dropped.
            RequireRange("LinkType", v.toInt(), bbcRS232, bbcRS485);
            std::lock_guard lock(core_->PropsLock);
            if (!core_->Busy && !core_->Channel()) linkType_ = v.toInt();
        });
    // Defaults of Exchange, Init and ReadArchiv: always taken, for requests queued after.
    auto defaultProp = [this](const char* name, int TBBComMaster::*field, int min, int max) {
        // field is a pointer to member, so one pair of accessors serves every int default; name is
        // captured for the range message.
        AddProperty(
            kIface, name,
            [this, field] {
                std::lock_guard lock(core_->PropsLock);
                return QVariant(this->*field);
            },
            [this, name, field, min, max](const QVariant& v) {
                RequireRange(name, v.toInt(), min, max);
                std::lock_guard lock(core_->PropsLock);
                this->*field = v.toInt();
            });
    };
    // BBAddress must fit one byte; Retries, Before and Between accept any int32.
    defaultProp("BBAddress", &TBBComMaster::bbAddress_, 0, 255);
    defaultProp("Retries", &TBBComMaster::retries_, INT32_MIN, INT32_MAX);
    defaultProp("Before", &TBBComMaster::before_, INT32_MIN, INT32_MAX);
    defaultProp("Between", &TBBComMaster::between_, INT32_MIN, INT32_MAX);
    defaultProp("Betweens", &TBBComMaster::betweens_, bbcSmallBetween, bbcBigBetween);
    AddProperty(
        kIface, "Connected",
        [this] {
            std::lock_guard lock(core_->PropsLock);
            // Connected reports attachment only, so it reads false while an open order is still
            // pending.
            return QVariant(core_->Channel() != nullptr);
        },
        [this](const QVariant& v) { SetConnected(v.toBool()); });
}

void TBBComMaster::AddRequests() {
    auto simple = [this](TBBKind kind) {
        // simple covers the kinds that need only the eight common arguments.
        return [this, kind](TBusCall& c) { Queue(CallTask(kind, c)); };
    };
    AddMethod(kIface, "ReadInt", simple(bkReadInt));
    AddMethod(kIface, "ReadFloat", simple(bkReadFloat));
    AddMethod(kIface, "ReadStr", simple(bkReadStr));
    AddMethod(kIface, "Run", simple(bkRun));
    AddMethod(kIface, "ReadMem", [this](TBusCall& c) {
        TChanTask t = CallTask(bkReadMem, c);
        // ReadMem's length is argument 8.
        t.MemLength = c.Int(8);
        Queue(std::move(t));
    });
    AddMethod(kIface, "WriteInt", [this](TBusCall& c) {
        TChanTask t = CallTask(bkWriteInt, c);
        t.Value = TVariant(c.Int(8));
        Queue(std::move(t));
    });
    AddMethod(kIface, "WriteFloat", [this](TBusCall& c) {
        TChanTask t = CallTask(bkWriteFloat, c);
        // value(8) yields an invalid QVariant when the argument is missing, and that converts to
        // 0.0.
        t.Value = TVariant(c.Args().value(8).toDouble());
        Queue(std::move(t));
    });
    AddMethod(kIface, "WriteStr", [this](TBusCall& c) {
        TChanTask t = CallTask(bkWriteStr, c);
        // LineText raises before anything is queued when the text cannot be carried in
        // Windows-1251.
        t.Value = TVariant(LineText(c.Str(8).toStdString()));
        Queue(std::move(t));
    });
    AddMethod(kIface, "WriteMem", [this](TBusCall& c) {
        TChanTask t = CallTask(bkWriteMem, c);
        // The array is checked and rebuilt as bytes before queueing; a bad element raises to the
        // caller.
        t.Value = ByteArrayValue(c.Value(8));
        Queue(std::move(t));
    });
    AddMethod(kIface, "Exchange", [this](TBusCall& c) {
        // Exchange takes only QID, Period and the body; ObjectExchange adds the rest from the
        // defaults.
        TVariant body = ByteArrayValue(c.Value(2));
        Queue(ObjectExchange(c.Int(0), c.Int(1), std::move(body)));
    });
    AddMethod(kIface, "Init", [this](TBusCall& c) {
        // Init is always one-shot: period 0.
        Queue(ObjectExchange(c.Int(0), 0, InitBody(), kInitParAddr));
    });
    AddMethod(kIface, "ReadArchiv", [this](TBusCall& c) {
        // The arguments are QID, Bank, the address read as unsigned, and DataType; ReadArchiv is
        // one-shot too.
        TVariant body = ArchiveBody(c.Int(1), c.Args().value(2).toUInt(), c.Value(3));
        Queue(ObjectExchange(c.Int(0), 0, std::move(body)));
    });
    AddMethod(kIface, "FreeTask", [this](TBusCall& c) {
        std::lock_guard lock(core_->PropsLock);
        // Cancels only this object's tasks with that QID; when nothing is attached, nothing
        // happens.
        if (auto channel = core_->Channel()) channel->CancelOwnerQID(core_.get(), c.Int(0));
    });
    AddMethod(kIface, "FreeAllTasks", [this](TBusCall&) {
        std::lock_guard lock(core_->PropsLock);
        if (auto channel = core_->Channel()) channel->CancelOwnerTasks(core_.get());
    });
}

TChanTask TBBComMaster::ObjectExchange(int32_t qid, int32_t period, TVariant body,
                                       int32_t parAddr) {
    // The defaults are read under the lock, so one request gets one consistent set even while a
    // client is changing them.
    std::lock_guard lock(core_->PropsLock);
    TChanTask t;
    t.Kind = bkExchange;
    t.QID = qid;
    t.BBAddr = bbAddress_;
    t.ParAddr = parAddr;
    t.Retries = retries_;
    t.Period = period;
    t.Before = before_;
    t.Between = between_;
    t.Betweens = betweens_;
    t.Value = std::move(body);
    return t;
}

void TBBComMaster::Queue(TChanTask task) {
    std::lock_guard lock(core_->PropsLock);
    std::shared_ptr<TBBComMasterChan> channel = core_->Channel();
    if (core_->Busy || !channel) return;  // not attached: ignored, no event
    // Setting the owner here keeps the core alive for as long as the task stays queued.
    task.Owner = core_;
    // A request the channel cannot frame is refused here, with the reason.
    channel->AddRequest(std::move(task));
}

void TBBComMaster::SetConnected(bool on) {
    std::lock_guard lock(core_->PropsLock);
    // A second Connected write while an order is pending is ignored.
    if (core_->Busy) return;
    std::shared_ptr<TBBComMasterChan> channel = core_->Channel();
    // Only a change starts an order; setting Connected to its current value does nothing.
    if (on && !channel) {
        // Busy is set before the order is handed over, so requests and port changes are refused
        // until Settle clears it.
        core_->Busy = true;
        factory_->OpenChannel(core_, comPort_, linkType_, comSpeed_);
    } else if (!on && channel) {
        core_->Busy = true;
        factory_->CloseChannel(core_, std::move(channel));
    }
}

void RegisterBBComMaster(TBusServer& server) {
    // One factory serves every BBComMaster object this server creates.
    auto factory = std::make_shared<TBBComFactory>();
    server.RegisterClass(QStringLiteral("BBComMaster"), [factory](const TBusObjectInit& init) {
        return std::make_unique<TBBComMaster>(init, factory);
    });
}

}  // namespace trelon
