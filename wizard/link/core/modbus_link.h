// TModbusLink: a Modbus link to the devices of one port, as the wizard's requests use it.
// Every request carries the caller's QID and returns at once; its answer comes later as
// OnExchange with the same QID. The server's MBComMaster client is one implementation;
// tests put an in-process link in its place.
#pragma once

#include <QObject>

#include "variant.h"

namespace trelon::wizard {

class TModbusLink : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // Whether the link is connected to its port, as the other side knows it now.
    virtual bool Connected() = 0;
    virtual bool SetConnected(bool on) = 0;
    // The device the following requests go to.
    virtual bool SetDeviceAddres(int address) = 0;

    // Requests; true when the link took the request. Period 0 asks once; a positive period
    // repeats it until FreeTask.
    virtual bool ReadInputRegs(int qid, int period, int regAddres, int dataType, int dataCount) = 0;
    virtual bool ReadHoldRegs(int qid, int period, int regAddres, int dataType, int dataCount) = 0;
    virtual bool WriteHoldRegs(int qid, int period, int regAddres, const TVariant& value) = 0;
    virtual bool ReadHoldBins(int qid, int period, int binAddres, int dataCount) = 0;
    virtual bool WriteHoldBins(int qid, int period, int binAddres, const TVariant& value) = 0;
    virtual bool GetDeviceName(int qid) = 0;
    virtual bool FreeTask(int qid) = 0;

    // What bounds a wait for an answer: attempts per request, the answer time-out (ms), and
    // the single requests taken whose answer has not come yet.
    virtual int Retries() const = 0;
    virtual int AnswerDelay() const = 0;
    virtual int Outstanding() const = 0;

  signals:
    // On the GUI thread, in the order they happened. Losing the other side is a change to
    // not connected.
    void OnChangeConnected(bool connected);
    void OnExchange(int qid, int mbAddr, int funNumber, const trelon::TVariant& value, int result);
};

}  // namespace trelon::wizard
