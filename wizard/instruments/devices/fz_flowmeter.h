// TFlowmeter: the flowmeter under verification (ОДКС-5xx, up to four channels and nine
// outputs) as every part of the wizard drives it: each operation of its register map, the
// values last read, and the readings it passes on as they arrive. Operations return false
// on failure (at once, without a request, while the link is not connected) and leave the
// map's log lines; values are stored only from mbcOK answers, and codes outside their range
// are stored as kInvalidCode.
#pragma once

#include <array>

#include "answer_values.h"
#include "device.h"
#include "fz_map.h"
#include "fz_rules.h"

namespace trelon::wizard {

class TDeviceClock;

struct TFlowmeterValues {
    quint32 SecondarySerial = 0;
    quint32 PrimarySerial = 0;
    QString ModelSuffix = fz::kUnknownModel;  // after "ОДКС-"
    int FactoryNumber = 0;
    QString RequestNumber;
    quint32 DeviceClock = 0;          // as last read
    int ChannelCount = kInvalidCode;  // 1..4
    int BeamCount = 0;
    int CurrentChannel = kInvalidCode;  // 0-based
    int ModeState = kInvalidCode;       // the two registers of the mode
    int ModeRequest = kInvalidCode;
    int Mode = fz::fmUnknown;
    double Flow = 0;
    double Volume = 0;
    std::array<double, fz::kChannels> ZeroOffsets{};
    std::array<double, fz::kCalibCurrents> CalibCurrents{};
    std::array<int, fz::kSlots> SlotTypes{};
    std::array<quint16, fz::kChannels> AutoCirculations{};
    std::array<int, fz::kChannels> Amplitudes{}, Sensitivities{}, Inversions{};
    std::array<double, fz::kChannels> ComparatorVoltages{};
    std::array<int, fz::kOutputs> OutputTypes{}, UniversalChannels{}, UniversalLevels{};
    std::array<double, fz::kOutputs> MaxFrequencies{}, CurrentHighs{}, CurrentLows{};
    // The channel that the return to verification mode sets again: the one last read when
    // working mode was commanded; -1 for none.
    int RestoreChannel = -1;
};

class TFlowmeter : public TDevice {
    Q_OBJECT
  public:
    // The clock paces WaitForMode.
    TFlowmeter(TOperatorLog& log, TDeviceClock& clock, QObject* parent = nullptr);

    const TFlowmeterValues& Values() const { return values_; }
    // Both serial numbers are known and the model too.
    bool IdentityKnown() const;
    void SetModelSuffix(const QString& suffix);
    void SetFactoryNumber(int number);
    // Stores the request number; false when it has characters a request number may not.
    bool SetRequestNumber(const QString& text);

    // Identity and clock. ReadDeviceInfo asks for the clock, reads both serial numbers and,
    // when both counts are read, sets the model from them; true when IdentityKnown.
    bool ReadDeviceInfo();
    bool ReadSecondarySerial();
    bool ReadPrimarySerial();
    // Asks for the device clock without waiting: DeviceClockRead when the answer comes.
    bool RequestDateTime();
    // Sets the device clock to the computer's local time, then asks for it.
    bool WriteSystemTime();
    // Writes a serial number and reads it back. SerialWritten tells when the write has its
    // answer, or at once when it could not be sent (with a log line).
    bool WriteSecondarySerial(quint32 serial);
    bool WritePrimarySerial(quint32 serial);
    bool ReadChannelCount();
    bool ReadBeamCount();
    bool ReadSlots();

    // Channel, mode, measurement.
    bool ReadCurrentChannel();
    bool SetChannel(int channel);
    bool WriteMode(bool verification);
    bool ReadMode();
    // Reads the mode once a second until it is verification (or working), the link
    // changes, or the countdown of the given seconds has run out; then, on the way to
    // verification, sets the restore channel again. True when the mode was reached.
    bool WaitForMode(bool verification, int seconds = 20);
    bool ReadFlow(int channel);
    bool ReadVolume(int channel);
    bool StartVolume(int channel);
    bool ReadAutoCirculations();
    bool ReadZeroOffsets();
    bool WriteZeroOffset(int channel, double value);
    bool WriteCutoff(int channel, double value);
    bool ReadCalibCurrents();

    // Transducer parameters of the four channels.
    bool ReadAmplitudes();
    bool WriteAmplitude(int value, int channel);
    bool ReadSensitivities();
    bool WriteSensitivity(int value, int channel);
    bool ReadInversions();
    bool WriteInversion(int value, int channel);
    bool ReadComparatorVoltages();
    bool WriteComparatorVoltage(int value, int channel);

    // The nine outputs.
    bool ReadOutputTypes();
    bool WriteOutputType(int type, int output);
    bool ReadUniversalChannels();
    bool WriteUniversalChannel(int value, int output);
    bool ReadUniversalLevels();
    bool WriteUniversalLevel(int value, int output);
    bool ReadMaxFrequencies();
    bool WriteMaxFrequency(int value, int output);
    bool ReadCurrentHighs();
    bool WriteCurrentHigh(int value, int output);
    bool ReadCurrentLows();
    bool WriteCurrentLow(int value, int output);
    bool WriteFrequencyConstant(int value, int output);

  signals:
    // Readings as their answers arrive, before the operation returns.
    void ShowChannel(int channel);
    void ShowMode(int mode);
    void FlowReading(double flow);
    void FlowFailed();  // a flow answer with an error
    void VolumeReading(double volume);
    void IdentityChanged();  // a serial number or the model
    void DeviceClockRead(const QString& text);
    void SerialWritten(bool secondary, int result);

  private:
    // A read whose answers store is given; failLog is added when it fails.
    bool Read(const TRegisterRow& row, TAnswerHandler store, const QString& failLog = {},
              int index = 0);
    template <class T, std::size_t N, class F = TAsIs<T>>
    bool ReadArray(const TRegisterRow& row, std::array<T, N>& values, const QString& failLog = {},
                   F convert = {}) {
        return Read(
            row, [&values, convert](const TAnswer& a) { StoreNumbers(a, values, convert); },
            failLog);
    }
    bool WriteParam(const fz::TParamWrite& write, double value, int index);
    bool ReadSerial(const TRegisterRow& row, quint32& serial, const QString& failLog);
    bool WriteSerial(const TRegisterRow& row, bool secondary, quint32 serial);

    TDeviceClock& clock_;
    TFlowmeterValues values_;
    int linkChanges_ = 0;  // connection changes of the link, which end WaitForMode
};

}  // namespace trelon::wizard
