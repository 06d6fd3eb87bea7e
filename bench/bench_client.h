// A bus client of one MBComMaster object for the benchmarks: sets it up, posts requests
// without waiting for the call's reply (so several can be in flight), and hands every
// OnExchange to a handler the moment it arrives.
#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "bus/server_proxy.h"

namespace trelon::bench {

inline constexpr int kDtUnsignedWord = 18;
inline constexpr int kDtUnsignedDoubleWord = 19;
inline constexpr int kDtSingle = 4;

struct TReadRequest {
    bool Input = false;  // ReadInputRegs, else ReadHoldRegs
    int Register = 0;
    int DataType = kDtUnsignedWord;
    int Count = 2;  // two words: 8 bytes out, 9 bytes back
};

class TBenchClient : public QObject {
    Q_OBJECT
  public:
    using THandler = std::function<void(int qid, int result)>;

    explicit TBenchClient(QDBusConnection bus);
    TServerObject& Object() { return obj_; }
    void Set(const char* property, const QVariant& value);
    QVariant Get(const char* property);
    // Sets the port, speed and device and opens the port; true when it is open.
    bool Open(const std::string& port, int baud, int address = 1);
    void Post(int qid, const TReadRequest& request, int period = 0);
    void OnEvent(THandler handler) { handler_ = std::move(handler); }
    long Events() const { return events_; }

  public slots:
    void OnExchange(int qid, int address, int function, trelon::TVariant value, int result);

  private:
    TServerObject obj_;
    THandler handler_;
    long events_ = 0;
};

}  // namespace trelon::bench
