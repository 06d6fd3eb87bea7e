// The flow simulator's calibration of its delay and its count of autocirculations.
#include <QStringList>

#include "answer_values.h"
#include "device_clock.h"
#include "imr_simulator.h"
#include "operator_log.h"

namespace trelon::wizard {

using namespace imr;

namespace {

constexpr int kConversionMs = 3;  // the simulator's time per conversion
// At most 50 polls of 100 ms each, so a count is waited for for roughly 5 s.
constexpr int kCountPolls = 50;
constexpr int kCountPollMs = 100;

// Joins the values with commas, each formatted as LogNumber prints it.
template <class T, std::size_t N>
QString JoinedNumbers(const std::array<T, N>& values) {
    QStringList texts;
    for (T value : values) texts << LogNumber(double(value));
    return texts.join(u',');
}

}  // namespace

bool TFlowSimulator::BringToRest() {
    // Any failure of StopImrActivity is logged as a status read error.
    if (StopImrActivity()) return true;
    Log().AddLog(QStringLiteral("Ошибка чтения статуса ИМР"));
    return false;
}

// The steps run in order: write the conversions, bring to rest, send the calibrate command, wait,
// check the status, read inputs, evaluate, store, count circulations, then set the control bit.
// The first failure returns false.
bool TFlowSimulator::CalibrateImr() {
    Log().AddLog(QStringLiteral("Число конверсий ") + QString::number(kImrConversions));
    if (!Write(kWriteConversions, kImrConversions).Ok()) {
        Log().AddLog(QStringLiteral("Не прошла запись числа конверсий"));
        return false;
    }
    if (!BringToRest()) return false;
    if (!Write(kCalibrateCommand, kCalibrate).Ok()) {
        Log().AddLog(QStringLiteral("Калибровка ИМР: Не прошла команда калибровки"));
        return false;
    }
    // The wait is 3 ms per conversion, so it grows with kImrConversions.
    clock_.Sleep(kConversionMs * kImrConversions);
    if (!ReadImrStatus()) return false;
    // Success needs an idle state, no error, and kCalibrated (8) as the last command.
    if (values_.State != kIdle || values_.Error != kNoError || values_.Command != kCalibrated) {
        Log().AddLog(QStringLiteral("Автомат сработал некорректно"));
        return false;
    }
    if (!ReadCalibrationInput()) return false;
    // The offset of the previous calibration goes into the input before evaluation.
    read_.Offset = values_.Offset;
    const TImrCalibration calibration = EvaluateImrCalibration(read_);
    if (!calibration.Ok) {
        // Nothing of it is kept: the delay of the last good calibration stays.
        Log().AddLog(calibration.Failure);
        return false;
    }
    // Only a passing evaluation changes Step, Offset, SelectedSet and Delay.
    values_.Step = calibration.Step;
    values_.Offset = calibration.Offset;
    values_.SelectedSet = calibration.Selected;
    values_.Delay = calibration.Delay;
    Log().AddLog(QStringLiteral("DelayLine ") + LogNumber(values_.Delay));
    // The stored results stay even if counting or writing the control bit fails afterwards.
    return CountAutoCirculations() && WriteImrBit(true);
}

bool TFlowSimulator::ReadCalibrationInput() {
    // Each callback stores its values in read_ and returns the text that ReadForCalibration logs
    // in full-log mode.
    auto sums = [this](const TAnswer& a) {
        StoreNumbers(a, read_.Sums);
        return QStringLiteral("Результаты калибровки:") + JoinedNumbers(read_.Sums);
    };
    auto quartz = [this](const TAnswer& a) {
        // The quartz value goes into both read_ and values_.
        if (std::optional<double> fq = FirstNumber(a)) read_.Quartz = values_.Quartz = quint32(*fq);
        return QStringLiteral("Значение кварца:") + LogNumber(read_.Quartz);
    };
    auto times = [this](const TAnswer& a) {
        // T1 and T2 pass through a two-element array because StoreNumbers fills an array.
        std::array<double, 2> t{read_.T1, read_.T2};
        StoreNumbers(a, t);
        read_.T1 = t[0];
        read_.T2 = t[1];
        return QStringLiteral("Времена:") + JoinedNumbers(t);
    };
    // && stops at the first failed read, so later fields of read_ keep their earlier values.
    return ReadForCalibration(kReadSums, sums,
                              QStringLiteral("Калибровка ИМР: ошибка чтения результатов:")) &&
           ReadForCalibration(kReadQuartz, quartz,
                              QStringLiteral("Калибровка:Ошибка чтения частоты кварца")) &&
           ReadForCalibration(kReadTimes, times,
                              QStringLiteral("Калибровка: Ошибка чтения времен"));
}

bool TFlowSimulator::ReadForCalibration(const TRegisterRow& row, TCalibrationStore store,
                                        const QString& failLog) {
    // The full-log flag is taken once, when the handler is built. An answer that is not Ok stores
    // and logs nothing.
    auto handle = [this, full = Log().FullLog(), store](const TAnswer& a) {
        if (!a.Ok()) return;
        const QString read = store(a);
        if (full) Log().AddLog(read);
    };
    if (Call(row, {.OnAnswer = handle}).Ok()) return true;
    Log().AddLog(failLog);
    return false;
}

bool TFlowSimulator::CountAutoCirculations() {
    if (!IsConnected()) return false;
    emit CirculationsText(QStringLiteral("???"));
    // A simulator that cannot be brought to rest says so, also when the count is asked
    // for alone ("Подсчитать").
    if (!BringToRest()) return false;
    if (!Write(kCountCommand, kCount).Ok()) return false;
    auto counting = [this] {
        return values_.State == kCounting && values_.Command == kCountRunning &&
               values_.Error == kNoError;
    };
    // The count takes the simulator a moment: the polls are paced by the device clock.
    int polls = 0;
    // Polls at least once. The loop ends after 50 polls or as soon as the status no longer reads
    // counting.
    do {
        clock_.Sleep(kCountPollMs);
        ReadImrStatus();
    } while (++polls < kCountPolls && counting());
    // Success needs an idle state, no error, and kCountDone (11). A count still running after 50
    // polls fails here.
    if (values_.State != kIdle || values_.Error != kNoError || values_.Command != kCountDone) {
        Log().AddLog(QStringLiteral("Не удалось посчитать число автоциркуляций"));
        emit CirculationsText(QStringLiteral("ошибка выполнения"));
        return false;
    }
    auto store = [this](const TAnswer& a) {
        if (std::optional<double> n = FirstNumber(a)) values_.Circulations = int(*n);
    };
    if (!Call(kReadCirculations, {.OnAnswer = store}).Ok()) {
        emit CirculationsText(QStringLiteral("ошибка"));
        Log().AddLog(QStringLiteral("Не считать из ИМР посчитанное число автоциркуляций"));
        return false;
    }
    // Shown less one; the range check of a simulation takes the count as read.
    emit CirculationsText(QString::number(values_.Circulations - 1));
    return true;
}

}  // namespace trelon::wizard
