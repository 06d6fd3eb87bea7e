// TDevice: what the device classes share. A device is bound to one found on a port: the
// port's link and the device's Modbus address. It follows the link's connection changes,
// keeps one QID per operation of its register map (0 until first use) and runs each
// operation through the port link's request pattern. Values are stored from mbcOK answers
// only, element by element, by the handlers the operations give with their requests.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <map>
#include <set>

#include "port_link.h"
#include "register_row.h"

namespace trelon::wizard {

class TOperatorLog;

// How a device operation's request is made.
struct TDeviceCall {
    int Index = 0;              // the value after the row's first (a channel, an output)
    TVariant Value{};           // the value a write sends
    TAnswerHandler OnAnswer{};  // every answer of the operation, as it arrives
    QString SentLog{};          // a log line once the request is sent, before the wait
    bool Wait = true;           // wait for the answer
    int Period = 0;             // ms; a positive period repeats it until Cancel
};

class TDevice : public QObject {
    Q_OBJECT
  public:
    explicit TDevice(TOperatorLog& log, QObject* parent = nullptr);
    ~TDevice() override;

    // Binds the device to the one at the address on the port link (nullptr: to none); the
    // periodic requests of an earlier binding are freed in the server and its QIDs are
    // forgotten, so no reading goes on for a device the page no longer shows.
    void Bind(TPortLink* link, int address);
    // Forgets the binding and every QID: the device left the device table.
    void Unbind() { Bind(nullptr, 0); }
    TPortLink* Link() const { return link_; }
    int Address() const { return address_; }
    // Whether the link is connected, as its last connection change said.
    bool IsConnected() const { return link_ && connected_; }

  signals:
    void ConnectedChanged(bool connected);

  protected:
    using TCall = TDeviceCall;

    // One request of the operation that the row describes, with the row's description and
    // logged flag: mbcERC and no request when the device is not bound or its link is not
    // connected.
    TAnswer Call(const TRegisterRow& row, TCall call = {});
    // The same for a write of a number as the row's data type (a coil's as a boolean);
    // mbcIDV and no request when the value does not fit the type.
    TAnswer Write(const TRegisterRow& row, double value, TCall call = {});
    // Waits for the answer to the operation's request made without waiting.
    TAnswer Await(const TRegisterRow& row);
    // Stops the operation's periodic request.
    void Cancel(const TRegisterRow& row);
    TOperatorLog& Log() const { return log_; }

  private:
    TOperatorLog& log_;
    QPointer<TPortLink> link_;
    int address_ = 0;
    bool connected_ = false;
    QMetaObject::Connection linkConnection_;
    std::map<const TRegisterRow*, int> qids_;  // the QID of each operation used
    std::set<const TRegisterRow*> periodic_;   // operations whose periodic request may run
};

}  // namespace trelon::wizard
