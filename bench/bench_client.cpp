#include "bench_client.h"

#include <QDBusMessage>

#include "bus/wire_value.h"

namespace trelon::bench {

namespace {
const QString kIface = QStringLiteral("TrelonSrv.IMBComMaster");
const QString kEvents = QStringLiteral("TrelonSrv.IMBComMasterEvents");
}  // namespace

TBenchClient::TBenchClient(QDBusConnection bus) : obj_(bus) {
    obj_.Create(QStringLiteral("TrelonSrv.MBComMaster"));
    obj_.ConnectEvent(kEvents, QStringLiteral("OnExchange"), this,
                      SLOT(OnExchange(int, int, int, trelon::TVariant, int)));
}

void TBenchClient::Set(const char* property, const QVariant& value) {
    obj_.SetProperty(kIface, property, value);
}

QVariant TBenchClient::Get(const char* property) {
    return obj_.Property(kIface, property);
}

bool TBenchClient::Open(const std::string& port, int baud, int address) {
    Set("ComPort", QString::fromStdString(port));
    Set("ComSpeed", baud);
    Set("DeviceAddres", address);
    Set("Retries", 1);
    Set("Connected", true);
    return Get("Connected").toBool();
}

void TBenchClient::Post(int qid, const TReadRequest& r, int period) {
    QDBusMessage m = QDBusMessage::createMethodCall(
        QLatin1String(kServerName), obj_.Path(), kIface,
        r.Input ? QStringLiteral("ReadInputRegs") : QStringLiteral("ReadHoldRegs"));
    m << qid << period << r.Register << ToArg(TVariant::OfInt(vtByte, r.DataType)) << r.Count;
    obj_.Bus().send(m);
}

void TBenchClient::OnExchange(int qid, int, int, trelon::TVariant, int result) {
    ++events_;
    if (handler_) handler_(qid, result);
}

}  // namespace trelon::bench
