// A bus client of one BBComMaster object, collecting every event it sends in order.
#pragma once

#include <QDBusMessage>
#include <QObject>
#include <deque>
#include <optional>

#include "bus/server_proxy.h"
#include "variant.h"

namespace trelon::test {

// One event as it arrived: its name and arguments, automation values decoded.
struct TBBEvent {
    QString Name;
    QVariantList Args;
    int QID() const { return Args.value(0).toInt(); }
    // The last argument of a result event.
    int Result() const { return Args.value(Args.size() - 1).toInt(); }
    // The Value argument of OnExchange and of the ReadX/WriteX events.
    QVariant Value() const { return Args.value(Name == QLatin1String("OnExchange") ? 1 : 3); }
    TVariant Bytes() const { return Value().value<TVariant>(); }
};

class TBBClient : public QObject {
    Q_OBJECT
  public:
    explicit TBBClient(QDBusConnection bus);
    TServerObject& Object() { return obj_; }
    void Set(const char* property, const QVariant& value);
    QVariant Get(const char* property);
    // A call; throws TBusError for an error reply.
    void Call(const char* method, const QVariantList& args);
    // Sets Connected and waits for OnChangeConnected; returns what it said.
    std::optional<bool> Connect(bool on, int timeoutMs = 20000);
    // The next result event of a QID (others stay queued); nothing when none came in time.
    std::optional<TBBEvent> Next(int qid, int timeoutMs = 20000);
    std::optional<bool> NextConnected(int timeoutMs = 20000);
    std::deque<TBBEvent> Events;  // result events not yet taken
    std::deque<bool> ConnectedEvents;

  public slots:
    void OnSignal(const QDBusMessage& message);

  private:
    TServerObject obj_;
};

}  // namespace trelon::test
