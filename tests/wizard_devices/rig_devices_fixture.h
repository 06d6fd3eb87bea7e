// The whole rig's model with the wizard's four devices bound to it, as the program has them
// after its device search: one port, the verification context owning the devices, the test
// clock and a recorded log.
#pragma once

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <ostream>

#include "flowmeter_rig.h"
#include "private_bus.h"

QT_BEGIN_NAMESPACE
// Texts as the operator reads them in a failed expectation.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace trelon::wizard::test {

class RigDevices : public ::testing::Test, protected TFlowmeterRig {
  protected:
    void SetUp() override {
        ASSERT_TRUE(SetOpen(true));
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

    TFlowSimulator& imr_ = context_.Simulator();
    TCurrentMeter& ipt_ = context_.CurrentMeter();
    TPulseCounter& usi_ = context_.PulseCounter();
};

}  // namespace trelon::wizard::test
