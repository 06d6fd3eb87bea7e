/*
 * Wraps a TServerObject for the MBComMaster object. The constructor creates it and connects its
 * OnExchange and OnChangeConnected signals to slots that queue them. Next runs the event loop
 * through WaitUntil, so those slots can fill Exchanges while it looks for a QID.
 */
#include "mb_client.h"

#include <QDBusMessage>

#include "private_bus.h"

namespace trelon::test {

namespace {
const QString kIface = QStringLiteral("TrelonSrv.IMBComMaster");
const QString kEvents = QStringLiteral("TrelonSrv.IMBComMasterEvents");
}  // namespace

TMBClient::TMBClient(QDBusConnection bus) : obj_(bus) {
    obj_.Create(QStringLiteral("TrelonSrv.MBComMaster"));
    obj_.ConnectEvent(kEvents, QStringLiteral("OnExchange"), this,
                      SLOT(OnExchange(int, int, int, trelon::TVariant, int)));
    obj_.ConnectEvent(kEvents, QStringLiteral("OnChangeConnected"), this,
                      SLOT(OnChangeConnected(bool)));
}

void TMBClient::Set(const char* property, const QVariant& value) {
    obj_.SetProperty(kIface, property, value);
}

QVariant TMBClient::Get(const char* property) {
    return obj_.Property(kIface, property);
}

void TMBClient::Call(const char* method, const QVariantList& args) {
    obj_.Call(kIface, method, args);
}

void TMBClient::Post(const char* method, const QVariantList& args) {
    QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(kServerName), obj_.Path(), kIface,
                                                    QLatin1String(method));
    m.setArguments(args);
    // send only queues the message and no reply is awaited, so an error reply from the server goes
    // unseen here.
    obj_.Bus().send(m);
}

std::optional<TExchange> TMBClient::Next(int qid, int timeoutMs) {
    std::optional<TExchange> found;
    WaitUntil(
        [&] {
            for (auto it = Exchanges.begin(); it != Exchanges.end(); ++it)
                if (it->QID == qid) {
                    found = *it;
                    // Returning right after erase keeps the invalidated iterator from being used.
                    // Only the first event of the QID is taken, and the others stay in order.
                    Exchanges.erase(it);
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

void TMBClient::OnExchange(int qid, int address, int function, trelon::TVariant value, int result) {
    TExchange exchange{qid, address, function, std::move(value), result};
    // While a handler is set, events bypass Exchanges, so Next finds nothing for them.
    if (handler_)
        handler_(exchange);
    else
        Exchanges.push_back(std::move(exchange));
}

void TMBClient::OnChangeConnected(bool connected) {
    ConnectedEvents.push_back(connected);
}

}  // namespace trelon::test
