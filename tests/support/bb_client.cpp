/*
 * Drives a TrelonSrv.BBComMaster object on the bus for tests. The constructor creates the object
 * and routes eleven of its event signals to OnSignal, which files each one into a queue. Set, Get
 * and Call pass through to the object's interface, while Next and NextConnected wait on those
 * queues and take from them.
 */
#include "bb_client.h"

#include <QDBusArgument>

#include "private_bus.h"

namespace trelon::test {

namespace {
const QString kIface = QStringLiteral("TrelonSrv.IBBComMaster");
const QString kEvents = QStringLiteral("TrelonSrv.IBBComMasterEvents");
}  // namespace

TBBClient::TBBClient(QDBusConnection bus) : obj_(bus) {
    obj_.Create(QStringLiteral("TrelonSrv.BBComMaster"));
    for (const char* name :
         {"OnChangeConnected", "OnExchange", "OnReadInt", "OnReadFloat", "OnReadStr", "OnReadMem",
          "OnWriteInt", "OnWriteFloat", "OnWriteStr", "OnWriteMem", "OnRun"})
        obj_.ConnectEvent(kEvents, QLatin1String(name), this, SLOT(OnSignal(QDBusMessage)));
}

void TBBClient::Set(const char* property, const QVariant& value) {
    obj_.SetProperty(kIface, property, value);
}

QVariant TBBClient::Get(const char* property) {
    return obj_.Property(kIface, property);
}

void TBBClient::Call(const char* method, const QVariantList& args) {
    obj_.Call(kIface, method, args);
}

// Returns the state reported by the next queued OnChangeConnected event, or nullopt if none comes
// in time. An event left over from earlier is taken first.
std::optional<bool> TBBClient::Connect(bool on, int timeoutMs) {
    Set("Connected", on);
    return NextConnected(timeoutMs);
}

// Takes the oldest queued event whose QID matches and leaves the others for later calls. Returns
// nullopt on timeout.
std::optional<TBBEvent> TBBClient::Next(int qid, int timeoutMs) {
    std::optional<TBBEvent> found;
    WaitUntil(
        [&] {
            for (auto it = Events.begin(); it != Events.end(); ++it)
                if (it->QID() == qid) {
                    found = *it;
                    Events.erase(it);
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

std::optional<bool> TBBClient::NextConnected(int timeoutMs) {
    if (!WaitUntil([&] { return !ConnectedEvents.empty(); }, timeoutMs)) return std::nullopt;
    bool on = ConnectedEvents.front();
    ConnectedEvents.pop_front();
    return on;
}

void TBBClient::OnSignal(const QDBusMessage& message) {
    QVariantList args = message.arguments();
    // Struct arguments arrive as QDBusArgument and are unpacked through FromArg before they are
    // queued.
    for (QVariant& a : args)
        if (a.metaType() == QMetaType::fromType<QDBusArgument>())
            a = QVariant::fromValue(FromArg(a));
    // Connection changes go to their own queue as a bool, so Next never returns them.
    if (message.member() == QLatin1String("OnChangeConnected"))
        ConnectedEvents.push_back(args.value(0).toBool());
    else
        Events.push_back({message.member(), args});
}

}  // namespace trelon::test
