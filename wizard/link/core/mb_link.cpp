/*
 * Drives one server object over D-Bus through TServerObject. EnsureObject creates the object on
 * demand and connects its two event signals. SetProp writes properties and keeps every one but
 * Connected in written_. Invoke makes method calls and counts single requests in outstanding_, and
 * the server's events count them down before being sent on as the TModbusLink signals. ServerLost
 * and ServerBack, driven by the proxy and a name watcher, drop the old object's state and replay
 * written_, then Connected, while reopen_ is still set.
 */
#include "mb_link.h"

#include <QDBusServiceWatcher>
#include <QPointer>
#include <algorithm>

#include "mbcommaster_proxy.h"
#include "operator_log.h"
#include "wait_tracker.h"

namespace trelon::wizard {

namespace {

// The interface names of the generated proxies, used as strings for property access and signal
// connection.
QString Iface() {
    return QString::fromLatin1(TrelonSrvIMBComMasterInterface::staticInterfaceName());
}
QString EventsIface() {
    return QString::fromLatin1(TrelonSrvIMBComMasterEventsInterface::staticInterfaceName());
}

// These signatures must match the private slots exactly, the qualified trelon::TVariant included;
// a mismatch is not caught at compile time.
const char* const kChangeConnectedSlot = SLOT(ChangeConnectedEvent(bool));
const char* const kExchangeSlot = SLOT(ExchangeEvent(int, int, int, trelon::TVariant, int));

}  // namespace

TMBComMaster::TMBComMaster(TOperatorLog& log, QDBusConnection bus, QObject* parent)
    : TModbusLink(parent), log_(log), server_(std::move(bus)) {
    connect(&server_, &TServerObject::ServerLost, this, &TMBComMaster::ServerLost);
    // Watches registration only; losing the server is reported by server_'s ServerLost.
    auto* watcher = new QDBusServiceWatcher(QLatin1String(kServerName), server_.Bus(),
                                            QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &TMBComMaster::ServerBack);
}

TMBComMaster::~TMBComMaster() = default;

bool TMBComMaster::EnsureObject() {
    // Once the object exists, nothing more is created or connected.
    if (server_.IsCreated()) return true;
    try {
        server_.Create(QStringLiteral("TrelonSrv.MBComMaster"));
    } catch (const TBusError& e) {
        Failed(e);
        return false;
    }
    // Events are connected only after creation succeeded, at the new object's path.
    ConnectEvents(true);
    return true;
}

void TMBComMaster::ConnectEvents(bool on) {
    QDBusConnection bus = server_.Bus();
    const QString service = QLatin1String(kServerName);
    // The path is kept when connecting, so disconnecting after the server has gone uses the path
    // the signals were connected at.
    if (on) eventsPath_ = server_.Path();
    const QString path = eventsPath_;
    if (on) {
        bus.connect(service, path, EventsIface(), QStringLiteral("OnChangeConnected"), this,
                    kChangeConnectedSlot);
        bus.connect(service, path, EventsIface(), QStringLiteral("OnExchange"), this,
                    kExchangeSlot);
    } else {
        bus.disconnect(service, path, EventsIface(), QStringLiteral("OnChangeConnected"), this,
                       kChangeConnectedSlot);
        bus.disconnect(service, path, EventsIface(), QStringLiteral("OnExchange"), this,
                       kExchangeSlot);
    }
}

void TMBComMaster::Failed(const TBusError& e) {
    log_.AddLog(QStringLiteral("Сервер связи: %1").arg(e.Text()));
}

void TMBComMaster::ServerLost() {
    // The object went with its server; a later access creates a new one, maybe at the
    // same path in a new server.
    ConnectEvents(false);
    // Answers from the lost server will never come, so no single request stays counted.
    outstanding_.clear();
    // Remembers whether the port was meant to be open, for ServerBack.
    reopen_ = wantConnected_;
    emit OnChangeConnected(false);
    // When the port was closed, losing the server needs no message.
    if (!reopen_) return;
    // After the port's own "closed" status, so that this is what the operator reads.
    log_.AddLog(QStringLiteral("Нет связи с сервером"));
    log_.ShowStatus(QStringLiteral("Нет связи с сервером"));
}

void TMBComMaster::ServerBack() {
    if (!reopen_) return;
    // Not from under a wait: the new connection is reported to the pages from the event loop.
    if (TWaitTracker* tracker = TWaitTracker::Main())
        tracker->RunWhenIdle([self = QPointer<TMBComMaster>(this)] {
            if (self) self->Reopen();
        });
    else
        Reopen();
}

void TMBComMaster::Reopen() {
    if (!reopen_) return;  // the operator opened or closed the port meanwhile
    reopen_ = false;
    // Iterates over a copy, since each SetProp writes back into written_.
    const auto written = written_;
    for (const auto& [name, value] : written)
        if (!SetProp(name.toLatin1().constData(), value)) return;
    // Connected goes last, so the port opens with every replayed setting already in place;
    // SetConnected also clears reopen_.
    SetConnected(true);
}

bool TMBComMaster::Connected() {
    if (!server_.IsCreated()) return false;
    try {
        // A bus error reads as not connected, after it is logged.
        return server_.Property(Iface(), QStringLiteral("Connected")).toBool();
    } catch (const TBusError& e) {
        Failed(e);
        return false;
    }
}

bool TMBComMaster::SetProp(const char* name, const QVariant& value) {
    if (!EnsureObject()) return false;
    const QString key = QString::fromLatin1(name);
    try {
        server_.SetProperty(Iface(), key, value);
        // Connected is left out of written_, so Reopen replays settings without opening the port
        // early; wantConnected_ tracks it instead.
        if (key == QLatin1String("Connected")) {
            wantConnected_ = value.toBool();
            return true;
        }
        // One entry per key, in first-write order. A rewrite changes the value in place: ComPort
        // written twice keeps its first position with the newer value.
        auto it = std::find_if(written_.begin(), written_.end(),
                               [&key](const auto& entry) { return entry.first == key; });
        if (it == written_.end())
            written_.emplace_back(key, value);
        else
            it->second = value;
        return true;
    } catch (const TBusError& e) {
        Failed(e);
        return false;
    }
}

bool TMBComMaster::SetConnected(bool on) {
    reopen_ = false;  // the operator's choice from now on, also when the call fails
    wantConnected_ = on;
    // Closing a link with no object would otherwise create one just to close it.
    if (!on && !server_.IsCreated()) return true;  // nothing to close
    if (!on) outstanding_.clear();                 // the server drops what was queued
    return SetProp("Connected", on);
}
bool TMBComMaster::SetComPort(const QString& port) {
    return SetProp("ComPort", port);
}
bool TMBComMaster::SetComSpeed(int speed) {
    return SetProp("ComSpeed", speed);
}
bool TMBComMaster::SetLinkType(int type) {
    return SetProp("LinkType", type);
}
bool TMBComMaster::SetMode(int mode) {
    return SetProp("Mode", mode);
}
bool TMBComMaster::SetParity(int parity) {
    return SetProp("Parity", parity);
}
bool TMBComMaster::SetDeviceAddres(int address) {
    return SetProp("DeviceAddres", address);
}
bool TMBComMaster::SetRetries(int retries) {
    if (!SetProp("Retries", retries)) return false;
    // Stored only after the server took it, so Retries() matches the object's value.
    retries_ = retries;
    return true;
}
bool TMBComMaster::SetAnswerDelay(int ms) {
    if (!SetProp("AnswerDelay", ms)) return false;
    answerDelay_ = ms;
    return true;
}
bool TMBComMaster::SetOptimalUseFunction(bool on) {
    return SetProp("OptimalUseFunction", on);
}
bool TMBComMaster::SetInterByte(int ms) {
    return SetProp("InterByte", ms);
}

// singleQid -1 means the call expects no counted answer, as with periodic requests and FreeTask.
bool TMBComMaster::Invoke(const char* member, const QVariantList& args, int singleQid) {
    if (!EnsureObject()) return false;
    try {
        server_.Call(Iface(), QString::fromLatin1(member), args);
    } catch (const TBusError& e) {
        Failed(e);
        return false;
    }
    // Counted per QID, so two single requests with one QID wait for two answers before the entry
    // goes.
    if (singleQid >= 0) ++outstanding_[singleQid];
    return true;
}

bool TMBComMaster::Read(int qid, int period, const char* member, int address, int dataType,
                        int count) {
    // The data type crosses as an unsigned byte value.
    const TVariant type = TVariant::OfUInt(vtByte, uint64_t(dataType));
    // Only period 0 is a single request with one answer. Periodic ones answer again and again and
    // are not counted.
    return Invoke(member, {qid, period, address, ToArg(type), count}, period == 0 ? qid : -1);
}

bool TMBComMaster::ReadInputRegs(int qid, int period, int regAddres, int dataType, int dataCount) {
    return Read(qid, period, "ReadInputRegs", regAddres, dataType, dataCount);
}

bool TMBComMaster::ReadHoldRegs(int qid, int period, int regAddres, int dataType, int dataCount) {
    return Read(qid, period, "ReadHoldRegs", regAddres, dataType, dataCount);
}

bool TMBComMaster::WriteHoldRegs(int qid, int period, int regAddres, const TVariant& value) {
    return Invoke("WriteHoldRegs", {qid, period, regAddres, ToArg(value)}, period == 0 ? qid : -1);
}

bool TMBComMaster::GetDeviceName(int qid) {
    // Always a single request, so its QID is always counted.
    return Invoke("GetDeviceName", {qid}, qid);
}

bool TMBComMaster::ReadHoldBins(int qid, int period, int binAddres, int dataCount) {
    return Invoke("ReadHoldBins", {qid, period, binAddres, dataCount}, period == 0 ? qid : -1);
}

bool TMBComMaster::WriteHoldBins(int qid, int period, int binAddres, const TVariant& value) {
    return Invoke("WriteHoldBins", {qid, period, binAddres, ToArg(value)}, period == 0 ? qid : -1);
}

bool TMBComMaster::FreeTask(int qid) {
    // Without an object there is no task to free, and the call would otherwise create one.
    if (!server_.IsCreated()) return true;  // no object, no task
    // Answers still counted for this QID will not be waited for. The FreeTask call itself is not
    // counted.
    outstanding_.erase(qid);
    return Invoke("FreeTask", {qid});
}

int TMBComMaster::Outstanding() const {
    int n = 0;
    for (const auto& [qid, count] : outstanding_) n += count;
    return n;
}

void TMBComMaster::ChangeConnectedEvent(bool connected) {
    // A closed port drops what was queued, so those answers will not come.
    if (!connected) outstanding_.clear();
    emit OnChangeConnected(connected);
}

void TMBComMaster::ExchangeEvent(int qid, int mbAddr, int funNumber, const TVariant& value,
                                 int result) {
    auto it = outstanding_.find(qid);
    // QIDs that are not counted, such as periodic ones, pass straight through. A counted QID
    // leaves the map with its last awaited answer.
    if (it != outstanding_.end() && --it->second <= 0) outstanding_.erase(it);
    emit OnExchange(qid, mbAddr, funNumber, value, result);
}

}  // namespace trelon::wizard
