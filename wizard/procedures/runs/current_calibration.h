// TCurrentCalibrationRun: the calibration of the flowmeter's current slots. For a slot of
// the current type the flowmeter drives each of four nominal currents (0, 4, 5, 20 mA) for
// ten seconds of the device clock while the current meter measures what flows; when the
// 4, 5 and 20 mA points are within 0.8 % the four measured currents are written as the
// slot's calibration currents, each write awaited. The run also reads and changes the slot
// types and reads the calibration currents back. The page shows what it emits.
#pragma once

#include <QString>
#include <array>
#include <optional>

#include "procedure.h"
#include "slot_commands.h"

namespace trelon::wizard {

inline constexpr int kCalibrationPointSeconds = 10;

class TCurrentCalibrationRun : public TProcedure {
    Q_OBJECT
  public:
    TCurrentCalibrationRun(TVerificationContext& context, TVerificationRecords& records,
                           TOperatorDialogs& dialogs, QObject* parent = nullptr);

    // The slot types as last read (none, all 0, before the first good read), and the
    // current slot: 0 none, 1 or 2 the first slot of the current type.
    const std::array<int, 2>& SlotTypes() const { return slotTypes_; }
    int CurrentSlot() const;
    // The points of the calibration under way or last made; a point not measured is none.
    const std::array<std::optional<double>, 4>& Measured() const { return measured_; }

    // Reads the slot types; the page is done when there is no current slot. False when
    // the read failed (navigation and the type groups stay disabled then) or a run is busy.
    bool ReadSlotInfo();
    // Writes the slot's (0, 1) type, reads the slots again and calibrates the slot when it
    // is the current slot now.
    bool ChangeSlotType(int slot, int type);
    // Calibrates the current slots, slot 1 first; true when the page is done.
    bool RunAuto();
    // "Стоп": the slot's calibration ends at its next test, with its stop command.
    void Stop() override;
    // Reads the calibration currents and shows the current slot's four.
    bool ReadBack();
    // A link left the device table: the calibration's queries on it are forgotten.
    void ForgetQueries(const QObject* link) {
        if (link && commands_.Link() == link) commands_.Forget();
    }

    // The nominal current of a point as the operator reads it: "0", "4", "5", "20".
    static QString PointText(int point);

  signals:
    // The slot types read and the current slot (0 none).
    void SlotsShown(int type1, int type2, int currentSlot);
    // The type groups and the slot-information button.
    void ControlsEnabled(bool enabled);
    void PointsCleared();
    void PointMeasured(int point, double current);
    // What a point's status label shows: its write's result, or the value read back.
    void PointStatus(int point, const QString& text);

  private:
    bool ReadSlots();
    bool CalibrateSlot(int slot);
    bool MeasureAndWrite(int slot);
    bool MeasurePoint(int slot, int point);
    bool WriteCalibration(int slot);
    void StopCalibration(int slot);

    TSlotCommands commands_;
    std::array<int, 2> slotTypes_{};
    bool slotsKnown_ = false;
    bool stopped_ = false;  // by the operator: no further slot is calibrated
    std::array<std::optional<double>, 4> measured_{};
};

}  // namespace trelon::wizard
