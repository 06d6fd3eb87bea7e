// TMBComMaster: the wizard's link to one MBComMaster object of the communication server,
// one per serial port. The server object is created on the first access that needs it
// (attaching to a running server or having one started). Calls block the GUI thread
// without processing its events, so no handler runs between two calls of one operation.
// Failed calls are logged and reported as false; the link never raises. When the server
// goes away with the port open, the operator is told once, and the port is opened again
// with the settings last written as soon as a server owns the name again.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariant>
#include <map>
#include <utility>
#include <vector>

#include "bus/server_proxy.h"
#include "modbus_link.h"

namespace trelon::wizard {

class TOperatorLog;

class TMBComMaster : public TModbusLink {
    Q_OBJECT
  public:
    // Failed calls are logged to log.
    explicit TMBComMaster(TOperatorLog& log, QDBusConnection bus = QDBusConnection::sessionBus(),
                          QObject* parent = nullptr);
    ~TMBComMaster() override;

    // Whether the server's object is connected to its port. A link whose object does not
    // exist (never used, or its server went away) is not connected; reading this never
    // starts a server.
    bool Connected() override;
    bool SetConnected(bool on) override;
    bool SetComPort(const QString& port);
    bool SetComSpeed(int speed);
    bool SetLinkType(int type);
    bool SetMode(int mode);
    bool SetParity(int parity);
    bool SetDeviceAddres(int address) override;
    bool SetRetries(int retries);
    bool SetAnswerDelay(int ms);
    bool SetOptimalUseFunction(bool on);
    bool SetInterByte(int ms);
    // Values last written (the object's defaults until then).
    int Retries() const override { return retries_; }
    int AnswerDelay() const override { return answerDelay_; }

    // Requests; true when the server took the request.
    bool ReadInputRegs(int qid, int period, int regAddres, int dataType, int dataCount) override;
    bool ReadHoldRegs(int qid, int period, int regAddres, int dataType, int dataCount) override;
    bool WriteHoldRegs(int qid, int period, int regAddres, const TVariant& value) override;
    bool GetDeviceName(int qid) override;
    bool ReadHoldBins(int qid, int period, int binAddres, int dataCount) override;
    bool WriteHoldBins(int qid, int period, int binAddres, const TVariant& value) override;
    bool FreeTask(int qid) override;

    // Single requests taken by the server whose answer has not come yet.
    int Outstanding() const override;

  private slots:
    void ChangeConnectedEvent(bool connected);
    void ExchangeEvent(int qid, int mbAddr, int funNumber, const trelon::TVariant& value,
                       int result);

  private:
    bool EnsureObject();
    void ConnectEvents(bool on);
    bool Invoke(const char* member, const QVariantList& args, int singleQid = -1);
    bool SetProp(const char* name, const QVariant& value);
    bool Read(int qid, int period, const char* member, int address, int dataType, int count);
    void Failed(const TBusError& e);
    void ServerLost();
    // A server owns the name again: the port lost with the old one is opened anew.
    void ServerBack();
    void Reopen();

    TOperatorLog& log_;
    TServerObject server_;
    QString eventsPath_;  // the object whose events are connected
    int retries_ = 10;
    int answerDelay_ = 500;
    std::map<int, int> outstanding_;  // QID -> single requests without an answer
    // The properties written but Connected, in order, for a new object of a new server.
    std::vector<std::pair<QString, QVariant>> written_;
    bool wantConnected_ = false;  // the last Connected written
    bool reopen_ = false;         // the server went while the port was to be open
};

}  // namespace trelon::wizard
