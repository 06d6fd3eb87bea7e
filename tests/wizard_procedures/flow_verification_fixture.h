// The verification by flow rate on the rig's model: the four devices bound, a clock that
// each exchange moves by 50 ms so a point of seconds takes a few hundred exchanges, short
// points, and what the run shows recorded.
#pragma once

#include <QTemporaryDir>
#include <vector>

#include "flow_verification.h"
#include "rig_devices_fixture.h"
#include "scripted_dialogs.h"

namespace trelon::wizard::test {

class FlowVerificationRig : public RigDevices {
  protected:
    void SetUp() override {
        RigDevices::SetUp();
        clock_.SetExchangeMs(50);
        verification_.SetSettings(kShortPoints);
        verification_.Options().ReportFolder = dir_.path() + u'/';
        verification_.Options().SettingsFile = dir_.filePath(QStringLiteral("ZRT.ini"));
        QObject::connect(&verification_, &TProcedure::NavigationChanged,
                         [this](bool prev, bool next) {
                             navigation_.push_back({prev, next});
                         });
        QObject::connect(&verification_, &TProcedure::PageRequested,
                         [this](TNextPage) { ++pagesRequested_; });
        QObject::connect(&verification_, &TFlowVerification::FlowShown,
                         [this](qint64, double) { ++flowsShown_; });
        QObject::connect(&verification_, &TFlowVerification::PointStarted,
                         [this](int, qint64 start, int, int, double) { starts_.push_back(start); });
    }

    void UseSlotCurrent() {
        ASSERT_TRUE(fz_.ReadSlots());
        ASSERT_EQ(context_.SelectCurrentSource(kInternalSlots), QString());
    }
    // The zero offset and the cut-off in the rig's flowmeter registers.
    double RigZeroOffset(int channel) { return HoldingValue(0xC2D0 + 2 * channel); }
    // Runs fn once, at the first flow shown during point number.
    template <class F>
    void AtPoint(int number, F fn) {
        auto fired = std::make_shared<bool>(false);
        QObject::connect(&verification_, &TFlowVerification::FlowShown, [=, this](qint64, double) {
            if (*fired || verification_.CurrentPoint() != number) return;
            *fired = true;
            fn();
        });
    }

    static constexpr TFlowSettings kShortPoints{13.0, 30.0, 130.0, 2, 5};
    QTemporaryDir dir_;
    TScriptedDialogs dialogs_;
    TVerificationRecords records_;
    TFlowVerification verification_{context_, records_, dialogs_};
    std::vector<std::pair<bool, bool>> navigation_;
    std::vector<qint64> starts_;
    int pagesRequested_ = 0;
    int flowsShown_ = 0;
};

}  // namespace trelon::wizard::test
