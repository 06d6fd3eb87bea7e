#include "report_data.h"

#include "procedures.h"

namespace trelon::wizard {

namespace {

TReportDevice DeviceOf(const QString& role, const TDevice& device) {
    return {role, device.Address(), device.IsConnected()};
}

template <typename TRun, std::size_t N>
std::optional<TRun> RunOf(const std::array<std::optional<TRun>, N>& runs, int channel) {
    if (channel < 0 || channel >= int(N)) return std::nullopt;
    return runs[std::size_t(channel)];
}

}  // namespace

TChannelReport TakeSnapshot(TVerificationContext& context, const TVerificationRecords& records,
                            const TProcedures& procedures, const TSnapshotOptions& options) {
    TChannelReport report;
    report.Made = options.Made.isValid() ? options.Made : QDateTime::currentDateTime();
    report.ProgramVersion = options.ProgramVersion;
    report.Project = context.Project();
    report.Current = context.Current();
    const QStringList sources = CurrentSourceNames();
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
    report.TimeScale = options.TimeScale;
    report.Flow = RunOf(records.Flow, fz.CurrentChannel);
    report.Volume = RunOf(records.Volume, fz.CurrentChannel);
    return report;
}

}  // namespace trelon::wizard
