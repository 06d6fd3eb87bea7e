// A Modbus link to the rig's model inside the test process. Each request is framed with the
// server's own frame code, answered by the rig library at the test clock's time and checked
// and decoded with the server's answer code; the answer arrives from the event loop, as the
// server's event does, so waits for it really run. No bus, no line, no window.
#pragma once

#include <string>
#include <vector>

#include "modbus_link.h"
#include "rig_model.h"
#include "rig_service.h"

namespace trelon::wizard::test {

class TTestClock;

class TRigModbusLink : public TModbusLink {
    Q_OBJECT
  public:
    TRigModbusLink(rig::TRig& rig, TTestClock& clock, QObject* parent = nullptr);

    // A connection change is reported from the event loop.
    bool Connected() override { return connected_; }
    bool SetConnected(bool on) override;
    bool SetDeviceAddres(int address) override;

    bool ReadInputRegs(int qid, int period, int regAddres, int dataType, int dataCount) override;
    bool ReadHoldRegs(int qid, int period, int regAddres, int dataType, int dataCount) override;
    bool WriteHoldRegs(int qid, int period, int regAddres, const TVariant& value) override;
    bool ReadHoldBins(int qid, int period, int binAddres, int dataCount) override;
    bool WriteHoldBins(int qid, int period, int binAddres, const TVariant& value) override;
    bool GetDeviceName(int qid) override;
    // Requests are answered once, whatever their period: freeing only records the QID.
    bool FreeTask(int qid) override {
        freed_.push_back(qid);
        return true;
    }

    // Answers are on their way at once; the long time-out only bounds a wait so widely that
    // a stalled machine never ends one early.
    int Retries() const override { return 1; }
    int AnswerDelay() const override { return 30000; }
    int Outstanding() const override { return outstanding_; }

    // Requests made since the link was made (also any made while it was closed).
    int Sent() const { return sent_; }
    // The QIDs freed, in order.
    const std::vector<int>& Freed() const { return freed_; }
    // The answer to a write of that register of that device comes ms after the device acted
    // on it, as on a stalled machine; 0 ends it.
    void DelayWriteAnswers(int address, int regAddres, int ms) {
        delayedAddress_ = address;
        delayedRegister_ = regAddres;
        delayMs_ = ms;
    }
    // A console command to the rig at the clock's time; its error text, empty when done.
    std::string Command(const std::string& line);

  private:
    bool Exchange(std::vector<TVariant> request);
    double Now() const;

    rig::TRig& rig_;
    rig::TRigService service_;
    TTestClock& clock_;
    bool connected_ = false;
    int address_ = 1;
    int sent_ = 0;
    int outstanding_ = 0;
    int delayedAddress_ = -1, delayedRegister_ = -1, delayMs_ = 0;
    std::vector<int> freed_;
};

}  // namespace trelon::wizard::test
