// The whole rig's model with the wizard's four devices bound to it, as the program has them
// after its device search: one port, the verification context owning the devices, the test
// clock and a recorded log.
#pragma once

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <ostream>

#include "context.h"
#include "port_link.h"
#include "private_bus.h"
#include "recording_log.h"
#include "rig_modbus_link.h"
#include "test_clock.h"

QT_BEGIN_NAMESPACE
// Texts as the operator reads them in a failed expectation.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace trelon::wizard::test {

// The rig's addresses.
inline constexpr int kFlowmeterAddress = 1, kSimulatorAddress = 3, kCurrentMeterAddress = 4,
                     kPulseCounterAddress = 5;

class RigDevices : public ::testing::Test {
  protected:
    void SetUp() override {
        modbus_->SetConnected(true);
        ASSERT_TRUE(trelon::test::WaitUntil([&] { return port_.IsOpen(); }));
        fz_.Bind(&port_, kFlowmeterAddress);
        imr_.Bind(&port_, kSimulatorAddress);
        ipt_.Bind(&port_, kCurrentMeterAddress);
        usi_.Bind(&port_, kPulseCounterAddress);
    }

    void Command(const std::string& line) { ASSERT_EQ(modbus_->Command(line), "") << line; }

    // The lines the operations add, without the answers' own ("3:Статус ИМР: Ок"), and a
    // line repeated by a poll only once.
    QStringList OperationLines() const {
        static const QRegularExpression answer(QStringLiteral("^\\d+:"));
        QStringList lines;
        for (const QString& line : log_.Lines)
            if (!answer.match(line).hasMatch() && (lines.isEmpty() || lines.back() != line))
                lines << line;
        return lines;
    }

    // The QIDs registered on the port under a description.
    std::vector<int> QidsNamed(const QString& description) const {
        std::vector<int> qids;
        for (int qid = 1; qid < port_.Queries().Registered(); ++qid)
            if (const TQueryInfo* q = port_.Queries().Find(qid); q && q->Description == description)
                qids.push_back(qid);
        return qids;
    }

    rig::TRig rig_{0};
    TTestClock clock_;
    TRecordingLog log_;
    TRigModbusLink* modbus_ = new TRigModbusLink(rig_, clock_);
    TPortLink port_{modbus_, log_};
    TVerificationContext context_{log_, clock_};
    TFlowmeter& fz_ = context_.Flowmeter();
    TFlowSimulator& imr_ = context_.Simulator();
    TCurrentMeter& ipt_ = context_.CurrentMeter();
    TPulseCounter& usi_ = context_.PulseCounter();
};

}  // namespace trelon::wizard::test
