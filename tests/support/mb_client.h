// A bus client of one MBComMaster object, collecting its events in order (or handing each
// to a handler the moment it arrives).
#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <optional>

#include "bus/server_proxy.h"
#include "bus/wire_value.h"

namespace trelon::test {

struct TExchange {
    int QID, Address, Function;
    TVariant Value;
    int Result;
};

class TMBClient : public QObject {
    Q_OBJECT
  public:
    explicit TMBClient(QDBusConnection bus);
    TServerObject& Object() { return obj_; }
    void Set(const char* property, const QVariant& value);
    QVariant Get(const char* property);
    void Call(const char* method, const QVariantList& args);
    // Sends a call without waiting for its reply, so that several can be in flight.
    void Post(const char* method, const QVariantList& args);
    // While a handler is set, events go to it instead of Exchanges.
    using THandler = std::function<void(const TExchange&)>;
    void OnEvent(THandler handler) { handler_ = std::move(handler); }
    // The next event of a QID (others stay queued); nothing when none came in time.
    std::optional<TExchange> Next(int qid, int timeoutMs = 20000);
    std::deque<TExchange> Exchanges;
    std::deque<bool> ConnectedEvents;

  public slots:
    void OnExchange(int qid, int address, int function, trelon::TVariant value, int result);
    void OnChangeConnected(bool connected);

  private:
    TServerObject obj_;
    THandler handler_;
};

}  // namespace trelon::test
