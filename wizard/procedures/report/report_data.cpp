/*
 * Builds a TChannelReport snapshot from the live verification context, the stored run records and
 * the procedure settings, and says whether that snapshot holds both runs of its channel.
 * TakeSnapshot copies every value it needs, so the snapshot stays valid after the context or the
 * records change. TReportMaker takes the snapshot first and then asks MissingRuns about the
 * finished snapshot before it names or writes any file.
 */
#include "report_data.h"

#include "procedures.h"

namespace trelon::wizard {

namespace {

// The role is a fixed label for each rig slot; the address and connection state are read at the
// moment of the snapshot.
TReportDevice DeviceOf(const QString& role, const TDevice& device) {
    return {role, device.Address(), device.IsConnected()};
}

template <typename TRun>
std::optional<TRun> Copied(const TRun* run) {
    // A null pointer (no matching run) becomes an empty optional; otherwise the run is copied, so
    // the snapshot never points into the records.
    return run ? std::optional<TRun>(*run) : std::nullopt;
}

}  // namespace

QString MissingRuns(const TChannelReport& report) {
    // With both runs present the result is an empty string, which callers read as nothing missing.
    if (report.Flow && report.Volume) return {};
    const QString what = !report.Flow && !report.Volume ? QStringLiteral("по расходу и по объему")
                         : !report.Flow                 ? QStringLiteral("по расходу")
                                                        : QStringLiteral("по объему");
    // The channel is 0-based inside and shown from 1. The first arg fills %1 and the second fills
    // both %2 places, so channel 0 with only Volume present names channel 1 and the flow wording
    // twice.
    return QStringLiteral(
               "Поверка канала %1 этого прибора не доведена до конца: нет "
               "результатов поверки %2.\rПовторите поверку %2.")
        .arg(report.Identity.Channel + 1)
        .arg(what);
}

TChannelReport TakeSnapshot(TVerificationContext& context, const TVerificationRecords& records,
                            const TProcedures& procedures, const TSnapshotOptions& options) {
    TChannelReport report;
    // An invalid Made in the options means the current moment.
    report.Made = options.Made.isValid() ? options.Made : QDateTime::currentDateTime();
    report.ProgramVersion = options.ProgramVersion;
    report.Project = context.Project();
    report.Current = context.Current();
    const QStringList sources = CurrentSourceNames();
    // A source index outside the list leaves CurrentSourceName empty rather than failing.
    if (report.Current.Source >= 0 && report.Current.Source < sources.size())
        report.CurrentSourceName = sources[report.Current.Source];

    const TFlowmeterValues& fz = context.Flowmeter().Values();
    report.Identity = {fz.SecondarySerial, fz.PrimarySerial,  fz.ModelSuffix, fz.FactoryNumber,
                       fz.RequestNumber,   fz.CurrentChannel, fz.ChannelCount};
    report.Devices = {DeviceOf(QStringLiteral("flowmeter"), context.Flowmeter()),
                      DeviceOf(QStringLiteral("simulator"), context.Simulator()),
                      DeviceOf(QStringLiteral("current meter"), context.CurrentMeter()),
                      DeviceOf(QStringLiteral("pulse counter"), context.PulseCounter())};

    report.FlowSettings = procedures.Flow().Settings();
    report.VolumeSettings = procedures.Volume().Settings();
    report.PlaceMetrolog = procedures.Volume().Options().PlaceMetrolog;
    // FlowTolerance is not set here and keeps its default kFlowTolerance.
    report.TimeScale = options.TimeScale;
    // Only runs that measured this flowmeter's channel in this session count.
    const TMeterIdentity meter = MeterIdentityOf(context);
    report.Flow = Copied(records.FlowOf(meter, fz.CurrentChannel));
    report.Volume = Copied(records.VolumeOf(meter, fz.CurrentChannel));
    return report;
}

}  // namespace trelon::wizard
