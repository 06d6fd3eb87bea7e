// The flow simulator against the rig's model: the calibration finds the delay the rig has
// and counts its autocirculations, a simulated flow is what the flowmeter measures, a timed
// simulation lasts for its volume, each activity is stopped by its own command, and each
// fault of the simulator ends its operation with the operator's line.
#include <functional>

#include "flow_simulator_map.h"
#include "imr_state_text.h"
#include "rig_devices_fixture.h"

namespace trelon::wizard::test {
namespace {

constexpr double kTrueDelay = 620;        // the rig's
constexpr int kTrueCirculations = 780;    // the rig's
constexpr double kFlowTolerance = 0.008;  // of the flow verification

TEST_F(RigDevices, CalibrationFindsTheRigsDelayAndCountsItsCirculations) {
    log_.Full = true;
    QStringList shown;
    QObject::connect(&imr_, &TFlowSimulator::CirculationsText,
                     [&](const QString& t) { shown << t; });
    ASSERT_TRUE(imr_.CalibrateImr());

    const TFlowSimulatorValues& v = imr_.Values();
    EXPECT_NEAR(v.Delay, kTrueDelay, v.Step / 10);
    EXPECT_EQ(v.Circulations, kTrueCirculations);
    EXPECT_EQ(shown, QStringList({QStringLiteral("???"), QStringLiteral("779")}));
    EXPECT_TRUE(rig_.Simulator().Bank().Bit(rig::TArea::Coils, rig::imr::kControlBit));
    EXPECT_FALSE(v.Calibrated);  // only a simulation marks it calibrated

    QStringList lines = OperationLines();
    const qsizetype sums =
        lines.indexOf(QRegularExpression(QStringLiteral("Результаты калибровки:.*")));
    ASSERT_GE(sums, 0);
    EXPECT_EQ(lines.takeAt(sums).split(u',').size(), 10);
    EXPECT_EQ(lines, QStringList({
                         QStringLiteral("Число конверсий 10"),
                         ImrStateText(0, 0, 0),
                         ImrStateText(0, 0, 8),
                         QStringLiteral("Значение кварца:50000000"),
                         QStringLiteral("Времена:0,2550"),
                         QStringLiteral("DelayLine 620"),
                         ImrStateText(0, 0, 8),
                         ImrStateText(4, 0, 10),
                         ImrStateText(0, 0, 11),
                     }));
}

TEST_F(RigDevices, ASimulatedFlowIsWhatTheFlowmeterMeasures) {
    std::vector<double> readings;
    QStringList delays;
    QObject::connect(&imr_, &TFlowSimulator::SimulatedFlowReading,
                     [&](double q) { readings.push_back(q); });
    QObject::connect(&imr_, &TFlowSimulator::DelayText, [&](const QString& t) { delays << t; });
    ASSERT_TRUE(imr_.SimulateFlow(13));
    const double simulated = imr_.Values().SimulatedFlow;
    EXPECT_EQ(readings, std::vector<double>{simulated});
    EXPECT_EQ(delays, QStringList{QStringLiteral("dT=620")});
    EXPECT_TRUE(imr_.Values().Calibrated);
    EXPECT_NEAR(simulated, 13, 13 * 0.05);  // the pulses' steps are that coarse

    ASSERT_TRUE(fz_.ReadFlow(0));
    EXPECT_NEAR(fz_.Values().Flow, simulated, simulated * kFlowTolerance);

    bool stopped = false;
    QObject::connect(&imr_, &TFlowSimulator::SimulationStopped, [&] { stopped = true; });
    ASSERT_TRUE(imr_.StopSimulation());
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(imr_.Values().Calibrated);
    ASSERT_TRUE(fz_.ReadFlow(0));
    EXPECT_LT(std::abs(fz_.Values().Flow), 0.1);  // the channel's own zero offset only
}

TEST_F(RigDevices, AVolumeIsSimulatedForTheTimeItTakes) {
    constexpr double kVolume = 0.1;  // m3
    ASSERT_TRUE(imr_.SimulateVolume(kVolume, 13));
    const double flow = imr_.Values().SimulatedFlow;
    const QStringList lines = OperationLines();
    EXPECT_EQ(lines.mid(lines.size() - 2),
              QStringList({QStringLiteral("Начало имитации расхода 13"),
                           QStringLiteral("Начало имитации объема 0.1")}));
    clock_.Sleep(60 * 1000);
    ASSERT_TRUE(imr_.ReadSimulationTime());
    // The whole seconds of the volume and one more.
    const double hours = imr_.Values().SimulationTimeMs / 3.6e6;
    EXPECT_GE(flow * hours, kVolume);
    EXPECT_LT(flow * hours, kVolume + flow * 1.5 / 3600);
    ASSERT_TRUE(imr_.ReadImrStatus());
    EXPECT_EQ(imr_.Values().State, imr::kIdle);
}

TEST_F(RigDevices, EachActivityIsStoppedByItsCommand) {
    struct TCase {
        std::function<void()> Start;
        const char* Name;
        int Stopped;  // the last command then
    };
    const TCase cases[] = {
        {[&] { ASSERT_TRUE(imr_.SimulateFlow(13)); }, "IAC_STOP_IMIT", 5},
        {[&] { Command("set imr state 5"); }, "IAC_STOP_TUNING", 18},
        {[&] { Command("set imr state 6"); }, "IAC_STOP_TUNING", 18},
        {[&] { Command("set imr state 7"); }, "IAC_STOP_POVERKA_DELAY_LINE", 25},
        {[&] { Command("set imr state 8"); }, "IAC_STOP_CONTINIOUS_POVERKA_DPN", 22},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Start();
        log_.Lines.clear();
        ASSERT_TRUE(imr_.StopImrActivity());
        EXPECT_EQ(OperationLines().value(1), QString::fromLatin1(c.Name));
        EXPECT_EQ(imr_.Values().State, imr::kIdle);
        EXPECT_EQ(imr_.Values().Command, c.Stopped);
    }
}

// A fault of the simulator's model, the operation it spoils and how that ends.
struct TFaultCase {
    const char* Fault;
    std::function<bool(TFlowSimulator&)> Operation;
    bool Ok;
    const char* Line;  // a line of the log
    bool Calibrated;
    friend void PrintTo(const TFaultCase& c, std::ostream* os) { *os << c.Fault; }
};

class SimulatorFaults : public RigDevices, public ::testing::WithParamInterface<TFaultCase> {};

TEST_P(SimulatorFaults, EndTheOperationWithItsLine) {
    const TFaultCase& c = GetParam();
    Command(c.Fault);
    EXPECT_EQ(c.Operation(imr_), c.Ok);
    EXPECT_TRUE(OperationLines().contains(QString::fromUtf8(c.Line)))
        << OperationLines().join('\n').toStdString();
    EXPECT_EQ(imr_.Values().Calibrated, c.Calibrated);
    // Pulses were written only for a simulation that started; waits ended within seconds.
    EXPECT_EQ(rig_.Simulator().Bank().Word(rig::TArea::Holding, rig::imr::kDelayedPulses) > 0,
              c.Ok);
    EXPECT_LT(clock_.NowMs(), 10 * 1000);
}

const auto simulateFlow = [](TFlowSimulator& imr) { return imr.SimulateFlow(13); };

INSTANTIATE_TEST_SUITE_P(
    Rig, SimulatorFaults,
    ::testing::Values(
        TFaultCase{"fault imr stuck 5", [](TFlowSimulator& imr) { return imr.CalibrateImr(); },
                   false, "Ошибка чтения статуса ИМР", false},
        // Counting: no command ends it.
        TFaultCase{"fault imr stuck 4", simulateFlow, false, "Ошибка чтения статуса ИМР", false},
        // "Подсчитать" alone.
        TFaultCase{"fault imr stuck 2",
                   [](TFlowSimulator& imr) { return imr.CountAutoCirculations(); }, false,
                   "Ошибка чтения статуса ИМР", false},
        TFaultCase{"fault imr quartz-zero", simulateFlow, false, "Калибровка ИМР: частота кварца 0",
                   false},
        TFaultCase{"fault imr circulations 699", simulateFlow, false,
                   "Число автоциркуляций какое-то не такое (700..850):699", true},
        TFaultCase{"fault imr circulations 851",
                   [](TFlowSimulator& imr) { return imr.SimulateFlow(0); }, false,
                   "Число автоциркуляций какое-то не такое (700..850):851", true},
        TFaultCase{"fault imr circulations 700", simulateFlow, true, "Начало имитации расхода 13",
                   true},
        TFaultCase{"fault imr circulations 850", simulateFlow, true, "Начало имитации расхода 13",
                   true}));

}  // namespace
}  // namespace trelon::wizard::test
