// TChannelReport: one snapshot of everything the report of a channel and its record hold:
// when and by which program it was made, who verified where, the flowmeter's identity, the
// current setup, the rig's devices, the procedure settings and the channel's two runs with
// every sample. The report is written from the snapshot alone, so a record read back gives
// the same workbook.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "context.h"
#include "flow_point.h"
#include "records.h"
#include "run_note.h"
#include "volume_verification.h"

namespace trelon::wizard {

class TProcedures;

// A rig device as it was bound when the report was made.
struct TReportDevice {
    QString Role;  // "flowmeter", "simulator", "current meter", "pulse counter"
    int Address = 0;
    bool Connected = false;
};

struct TReportIdentity {
    quint32 SecondarySerial = 0;  // of the electronic unit
    quint32 PrimarySerial = 0;
    QString ModelSuffix;  // after "ОДКС-"
    int FactoryNumber = 0;
    QString RequestNumber;
    int Channel = 0;  // 0-based
    int ChannelCount = 0;
};

struct TChannelReport {
    QDateTime Made;
    QString ProgramVersion;
    TProject Project;
    TCurrentSetup Current;
    QString CurrentSourceName;
    TReportIdentity Identity;
    std::vector<TReportDevice> Devices;
    TFlowSettings FlowSettings;
    TVolumeSettings VolumeSettings;
    double FlowTolerance = kFlowTolerance;
    double TimeScale = 1.0;
    bool PlaceMetrolog = true;
    std::optional<TFlowRun> Flow;
    std::optional<TVolumeRun> Volume;

    bool WithCurrent() const { return Current.CurrentOutputUsed; }
};

struct TSnapshotOptions {
    QDateTime Made;
    QString ProgramVersion;
    double TimeScale = 1.0;
};

// Empty when the snapshot holds both runs of its channel; else what the operator is told:
// which verification of the channel to repeat.
QString MissingRuns(const TChannelReport& report);

// The snapshot of the flowmeter's current channel.
TChannelReport TakeSnapshot(TVerificationContext& context, const TVerificationRecords& records,
                            const TProcedures& procedures, const TSnapshotOptions& options);

}  // namespace trelon::wizard
