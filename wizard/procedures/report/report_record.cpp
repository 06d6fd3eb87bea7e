/*
 * Serializes a TChannelReport to an indented JSON record and reads such a record back into a
 * TChannelReport. Overloaded Json functions write each level (values, samples, statistics,
 * identities, runs), and matching readers rebuild it. The optional results of flow points and
 * volume columns go through name-to-member tables, so one table drives both writing and reading.
 * RecordJson adds the workbook's file name and SHA-256 hash, and ReadRecord rejects any document
 * whose format name or version differ. RecordPathOf puts the record beside the workbook under a
 * .json name.
 */
#include "report_record.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace trelon::wizard {

namespace {

// Written as "Format" and required unchanged by ReadRecord; raising kFormatVersion makes
// ReadRecord refuse every record written before.
const QString kFormat = QStringLiteral("metrovik channel report");
constexpr int kFormatVersion = 1;

// Values.
QJsonValue Json(const std::optional<double>& value) {
    // JSON has no NaN or infinity, so a non-finite value is written as null, the same as an absent
    // one; both read back as empty.
    return value && std::isfinite(*value) ? QJsonValue(*value) : QJsonValue();
}
QJsonValue Json(const std::optional<qint64>& value) {
    return value ? QJsonValue(*value) : QJsonValue();
}
// Only a JSON number gives a value; null, a missing key or a string give empty.
std::optional<double> Real(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return value.isDouble() ? std::optional(value.toDouble()) : std::nullopt;
}
std::optional<qint64> Integer(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    // Counts come back through toInteger as whole numbers.
    return value.isDouble() ? std::optional(value.toInteger()) : std::nullopt;
}

// Samples.
const QStringList kKinds{QStringLiteral("flow"), QStringLiteral("current"),
                         QStringLiteral("pulses"), QStringLiteral("volume")};

// A sample's kind is written by name, using its enum value as an index into kKinds. The list order
// must therefore follow TSample::TKind's values, and reordering it would change what old records
// mean.
QJsonArray Json(const std::vector<TSample>& samples) {
    QJsonArray array;
    for (const TSample& s : samples)
        array.append(QJsonObject{{QStringLiteral("TimeMs"), s.TimeMs},
                                 {QStringLiteral("Kind"), kKinds[int(s.Kind)]},
                                 {QStringLiteral("Value"), s.Value}});
    return array;
}
std::vector<TSample> Samples(const QJsonArray& array) {
    std::vector<TSample> samples;
    for (const QJsonValue& v : array) {
        const QJsonObject o = v.toObject();
        // An unknown or missing kind name falls back to kind 0 instead of failing the read; a
        // missing time or value reads as 0.
        const int kind = int(kKinds.indexOf(o.value(QStringLiteral("Kind")).toString()));
        samples.push_back({o.value(QStringLiteral("TimeMs")).toInteger(),
                           TSample::TKind(kind < 0 ? 0 : kind),
                           o.value(QStringLiteral("Value")).toDouble()});
    }
    return samples;
}

// An empty minimum, maximum or mean becomes null. Mean is written for readers of the file only;
// Stats rebuilds the statistics without it.
QJsonObject Json(const TSampleStats& stats) {
    return {{QStringLiteral("Count"), stats.Count()},
            {QStringLiteral("Sum"), stats.Sum()},
            {QStringLiteral("Minimum"), Json(stats.Minimum())},
            {QStringLiteral("Maximum"), Json(stats.Maximum())},
            {QStringLiteral("Mean"), Json(stats.Mean())}};
}
TSampleStats Stats(const QJsonObject& o) {
    // A null or missing Minimum or Maximum reads as 0.0 here, and Mean is not read.
    return TSampleStats::Restored(o.value(QStringLiteral("Count")).toInt(),
                                  o.value(QStringLiteral("Sum")).toDouble(),
                                  o.value(QStringLiteral("Minimum")).toDouble(),
                                  o.value(QStringLiteral("Maximum")).toDouble());
}

// The optional values of a record, by name, for both directions.
template <typename TRecord>
struct TField {
    // The JSON key, as ASCII text.
    const char* Name;
    // The optional member this key stands for, so Put and Take reach the same field under the same
    // key.
    std::optional<double> TRecord::*Member;
};

// Renaming a key here changes both the written and the read key, so records written under the old
// name would read as empty for that field.
const TField<TFlowPoint> kPointFields[] = {
    {"Simulated", &TFlowPoint::Simulated},
    {"MeanError", &TFlowPoint::MeanError},
    {"MaximumError", &TFlowPoint::MaximumError},
    {"MinimumError", &TFlowPoint::MinimumError},
    {"ExpectedCurrent", &TFlowPoint::ExpectedCurrent},
    {"MeasuredCurrent", &TFlowPoint::MeasuredCurrent},
    {"MinimumCurrent", &TFlowPoint::MinimumCurrent},
    {"MaximumCurrent", &TFlowPoint::MaximumCurrent},
    {"CurrentError", &TFlowPoint::CurrentError},
    {"MinimumCurrentError", &TFlowPoint::MinimumCurrentError},
    {"MaximumCurrentError", &TFlowPoint::MaximumCurrentError},
};
const TField<TVolumeColumn> kColumnFields[] = {
    {"Simulated", &TVolumeColumn::Simulated},
    {"FlowError", &TVolumeColumn::FlowError},
    {"SimulatedVolume", &TVolumeColumn::SimulatedVolume},
    {"MeasuredVolume", &TVolumeColumn::MeasuredVolume},
    {"VolumeError", &TVolumeColumn::VolumeError},
    {"ExpectedCurrent", &TVolumeColumn::ExpectedCurrent},
    {"MeasuredCurrent", &TVolumeColumn::MeasuredCurrent},
    {"MinimumCurrent", &TVolumeColumn::MinimumCurrent},
    {"MaximumCurrent", &TVolumeColumn::MaximumCurrent},
    {"CurrentError", &TVolumeColumn::CurrentError},
    {"PulseError", &TVolumeColumn::PulseError},
};
// Pulse counts are whole numbers, so they need their own table type with an optional<qint64>
// member.
struct TCountField {
    const char* Name;
    std::optional<qint64> TVolumeColumn::*Member;
};
const TCountField kCountFields[] = {
    {"ExpectedPulses", &TVolumeColumn::ExpectedPulses},
    {"CountedPulses", &TVolumeColumn::CountedPulses},
    {"MinimumPulses", &TVolumeColumn::MinimumPulses},
    {"MaximumPulses", &TVolumeColumn::MaximumPulses},
};

template <typename TRecord, typename TFields>
void Put(QJsonObject& o, const TRecord& record, const TFields& fields) {
    // Each field is inserted even when empty, as null.
    for (const auto& f : fields) o.insert(QString::fromLatin1(f.Name), Json(record.*f.Member));
}
template <typename TRecord, typename TFields>
void Take(TRecord& record, const QJsonObject& o, const TFields& fields) {
    for (const auto& f : fields) {
        const QString key = QString::fromLatin1(f.Name);
        // For an lvalue record, decltype of record.*member is a reference to the member's type.
        // This picks the integer reader for the pulse counts and the real reader for every other
        // field at compile time.
        if constexpr (std::is_same_v<decltype(record.*f.Member), std::optional<qint64>&>)
            record.*f.Member = Integer(o, key);
        else
            record.*f.Member = Real(o, key);
    }
}

// The runs.
QJsonValue Json(const std::optional<TCurrentScale>& scale) {
    // No scale writes null, which Scale reads back as empty.
    if (!scale) return {};
    return QJsonObject{{QStringLiteral("Low"), scale->Low},
                       {QStringLiteral("High"), scale->High},
                       {QStringLiteral("SpanLow"), scale->SpanLow},
                       {QStringLiteral("SpanHigh"), scale->SpanHigh},
                       {QStringLiteral("Adapter"), scale->Adapter}};
}
std::optional<TCurrentScale> Scale(const QJsonValue& value) {
    // Anything but an object, null included, means no scale. Inside an object, missing numbers
    // read as 0 and a missing Adapter as false.
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    return TCurrentScale{o.value(QStringLiteral("Low")).toDouble(),
                         o.value(QStringLiteral("High")).toDouble(),
                         o.value(QStringLiteral("SpanLow")).toDouble(),
                         o.value(QStringLiteral("SpanHigh")).toDouble(),
                         o.value(QStringLiteral("Adapter")).toBool()};
}

// Whom a run measured, and in which of the program's sessions.
QJsonObject Json(const TRunIdentity& identity) {
    // The unsigned values are stored as qint64, so every quint32 serial keeps its exact value as a
    // JSON number.
    return {{QStringLiteral("SecondarySerial"), qint64(identity.Meter.SecondarySerial)},
            {QStringLiteral("PrimarySerial"), qint64(identity.Meter.PrimarySerial)},
            {QStringLiteral("ModelSuffix"), identity.Meter.ModelSuffix},
            {QStringLiteral("Session"), qint64(identity.Session)}};
}
TRunIdentity Identity(const QJsonValue& value) {
    // A missing or malformed identity reads as zero serials, an empty model and session 0, not as
    // an error.
    const QJsonObject o = value.toObject();
    return {{quint32(o.value(QStringLiteral("SecondarySerial")).toInteger()),
             quint32(o.value(QStringLiteral("PrimarySerial")).toInteger()),
             o.value(QStringLiteral("ModelSuffix")).toString()},
            quint64(o.value(QStringLiteral("Session")).toInteger())};
}

QJsonValue Json(const std::optional<TFlowRun>& run) {
    if (!run) return {};
    QJsonArray points;
    for (const TFlowPoint& p : run->Points) {
        // Each point stores its flow statistics and raw samples next to the optional results from
        // kPointFields.
        QJsonObject o{{QStringLiteral("Point"), p.Point},
                      {QStringLiteral("Flow"), Json(p.Flow)},
                      {QStringLiteral("Samples"), Json(p.Samples)}};
        Put(o, p, kPointFields);
        points.append(o);
    }
    // Scale is null when the run had none, and ZeroOffsetRead is null when the offset was not
    // read.
    return QJsonObject{{QStringLiteral("Channel"), run->Channel},
                       {QStringLiteral("Measured"), Json(run->Identity)},
                       {QStringLiteral("CurrentUsed"), run->CurrentUsed},
                       {QStringLiteral("CurrentTolerance"), run->CurrentTolerance},
                       {QStringLiteral("Scale"), Json(run->Scale)},
                       {QStringLiteral("ZeroOffset"), run->ZeroOffset},
                       {QStringLiteral("ZeroOffsetRead"), Json(run->ZeroOffsetRead)},
                       {QStringLiteral("Points"), points},
                       {QStringLiteral("Passed"), run->Passed}};
}
std::optional<TFlowRun> FlowRun(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    TFlowRun run;
    // A missing channel reads as -1 rather than as channel 0; a missing tolerance falls back to
    // kCurrentTolerance.
    run.Channel = o.value(QStringLiteral("Channel")).toInt(-1);
    run.Identity = Identity(o.value(QStringLiteral("Measured")));
    run.CurrentUsed = o.value(QStringLiteral("CurrentUsed")).toBool();
    run.CurrentTolerance = o.value(QStringLiteral("CurrentTolerance")).toDouble(kCurrentTolerance);
    run.Scale = Scale(o.value(QStringLiteral("Scale")));
    run.ZeroOffset = o.value(QStringLiteral("ZeroOffset")).toDouble();
    run.ZeroOffsetRead = Real(o, QStringLiteral("ZeroOffsetRead"));
    run.Passed = o.value(QStringLiteral("Passed")).toBool();
    const QJsonArray points = o.value(QStringLiteral("Points")).toArray();
    // Points are filled by position, and only as many as a default TFlowRun already holds. Extra
    // JSON points are skipped, and missing ones keep their defaults.
    for (qsizetype i = 0; i < points.size() && i < qsizetype(run.Points.size()); ++i) {
        const QJsonObject p = points[i].toObject();
        TFlowPoint& point = run.Points[std::size_t(i)];
        point.Point = p.value(QStringLiteral("Point")).toDouble();
        point.Flow = Stats(p.value(QStringLiteral("Flow")).toObject());
        point.Samples = Samples(p.value(QStringLiteral("Samples")).toArray());
        // Take sets every table field, so a key absent from the JSON leaves that field empty.
        Take(point, p, kPointFields);
    }
    return run;
}

QJsonValue Json(const std::optional<TVolumeRun>& run) {
    if (!run) return {};
    QJsonArray columns;
    for (const TVolumeColumn& c : run->Columns) {
        // Each column stores flow statistics, its duration in seconds, Dropped and the raw
        // samples, then the optional results from both tables.
        QJsonObject o{{QStringLiteral("Flow"), Json(c.Flow)},
                      {QStringLiteral("DurationS"), c.DurationS},
                      {QStringLiteral("Dropped"), c.Dropped},
                      {QStringLiteral("Samples"), Json(c.Samples)}};
        Put(o, c, kColumnFields);
        Put(o, c, kCountFields);
        columns.append(o);
    }
    // Unlike a flow run, a volume run has no scale or zero offset; Accumulations is written as it
    // is.
    return QJsonObject{{QStringLiteral("Channel"), run->Channel},
                       {QStringLiteral("Measured"), Json(run->Identity)},
                       {QStringLiteral("CurrentUsed"), run->CurrentUsed},
                       {QStringLiteral("CurrentTolerance"), run->CurrentTolerance},
                       {QStringLiteral("Accumulations"), run->Accumulations},
                       {QStringLiteral("Columns"), columns},
                       {QStringLiteral("Passed"), run->Passed}};
}
std::optional<TVolumeRun> VolumeRun(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    TVolumeRun run;
    // The defaults are the same as in FlowRun: channel -1, tolerance kCurrentTolerance, and 0 or
    // false for the other fields.
    run.Channel = o.value(QStringLiteral("Channel")).toInt(-1);
    run.Identity = Identity(o.value(QStringLiteral("Measured")));
    run.CurrentUsed = o.value(QStringLiteral("CurrentUsed")).toBool();
    run.CurrentTolerance = o.value(QStringLiteral("CurrentTolerance")).toDouble(kCurrentTolerance);
    run.Accumulations = o.value(QStringLiteral("Accumulations")).toInt();
    run.Passed = o.value(QStringLiteral("Passed")).toBool();
    const QJsonArray columns = o.value(QStringLiteral("Columns")).toArray();
    // Columns are filled by position up to the count a default TVolumeRun holds, and extra JSON
    // columns are skipped.
    for (qsizetype i = 0; i < columns.size() && i < qsizetype(run.Columns.size()); ++i) {
        const QJsonObject c = columns[i].toObject();
        TVolumeColumn& column = run.Columns[std::size_t(i)];
        column.Flow = Stats(c.value(QStringLiteral("Flow")).toObject());
        column.DurationS = c.value(QStringLiteral("DurationS")).toInt();
        column.Dropped = c.value(QStringLiteral("Dropped")).toInt();
        column.Samples = Samples(c.value(QStringLiteral("Samples")).toArray());
        Take(column, c, kColumnFields);
        // Pulse counts are read through their own table, with the integer reader.
        Take(column, c, kCountFields);
    }
    return run;
}

}  // namespace

// "r/a.XLSX" with ".xlsx" to ".json" gives "r/a.json", because the match ignores case. A path
// without the old extension keeps it and gains the new one: "r/a.txt" becomes "r/a.txt.json".
QString ChangedExtension(const QString& path, const QString& from, const QString& to) {
    QString base = path;
    if (base.endsWith(from, Qt::CaseInsensitive)) base.chop(from.size());
    return base + to;
}

QString RecordPathOf(const QString& reportPath) {
    // The record's name differs from the workbook's only in the extension, so the two lie side by
    // side in the report folder.
    return ChangedExtension(reportPath, QStringLiteral(".xlsx"), QStringLiteral(".json"));
}

QString Sha256Hex(const QByteArray& bytes) {
    // Lower-case hex of the SHA-256 digest, 64 characters.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray RecordJson(const TChannelReport& report, const QString& reportName,
                      const QString& workbookSha256) {
    const TReportIdentity& id = report.Identity;
    QJsonArray devices;
    // Devices are written in snapshot order, each with role, address and connection state.
    for (const TReportDevice& d : report.Devices)
        devices.append(QJsonObject{{QStringLiteral("Role"), d.Role},
                                   {QStringLiteral("Address"), d.Address},
                                   {QStringLiteral("Connected"), d.Connected}});
    const TFlowSettings& fs = report.FlowSettings;
    const TVolumeSettings& vs = report.VolumeSettings;
    // ReadRecord reads these keys back by the same names, except Report, WorkbookSha256 and
    // RunNote, which are only written.
    QJsonObject root{
        {QStringLiteral("Format"), kFormat},
        {QStringLiteral("FormatVersion"), kFormatVersion},
        {QStringLiteral("Program"), report.ProgramVersion},
        {QStringLiteral("Made"), report.Made.toString(Qt::ISODateWithMs)},
        {QStringLiteral("Report"), reportName},
        {QStringLiteral("WorkbookSha256"), workbookSha256},
        {QStringLiteral("Verifier"), report.Project.Verifier},
        {QStringLiteral("Workplace"), report.Project.Workplace},
        {QStringLiteral("Current"),
         QJsonObject{{QStringLiteral("Source"), report.Current.Source},
                     {QStringLiteral("SourceName"), report.CurrentSourceName},
                     {QStringLiteral("RangeLow"), report.Current.RangeLow},
                     {QStringLiteral("RangeHigh"), report.Current.RangeHigh},
                     {QStringLiteral("Used"), report.Current.CurrentOutputUsed},
                     {QStringLiteral("Adapter"), report.Current.AdapterMode}}},
        {QStringLiteral("Flowmeter"),
         QJsonObject{{QStringLiteral("SecondarySerial"), qint64(id.SecondarySerial)},
                     {QStringLiteral("PrimarySerial"), qint64(id.PrimarySerial)},
                     {QStringLiteral("ModelSuffix"), id.ModelSuffix},
                     {QStringLiteral("FactoryNumber"), id.FactoryNumber},
                     {QStringLiteral("RequestNumber"), id.RequestNumber},
                     {QStringLiteral("Channel"), id.Channel},
                     {QStringLiteral("ChannelCount"), id.ChannelCount}}},
        {QStringLiteral("Devices"), devices},
        {QStringLiteral("FlowSettings"),
         QJsonObject{{QStringLiteral("Point1"), fs.Point1},
                     {QStringLiteral("Point2"), fs.Point2},
                     {QStringLiteral("Point3"), fs.Point3},
                     {QStringLiteral("CountStepSZ"), fs.CountStepSZ},
                     {QStringLiteral("CountStepAvgRashod"), fs.CountStepAvgRashod}}},
        {QStringLiteral("VolumeSettings"),
         QJsonObject{{QStringLiteral("Rashod"), vs.Rashod},
                     {QStringLiteral("Objem"), vs.Objem},
                     {QStringLiteral("CountStepSZ"), vs.CountStepSZ}}},
        {QStringLiteral("FlowTolerance"), report.FlowTolerance},
        {QStringLiteral("TimeScale"), report.TimeScale},
        {QStringLiteral("RunNote"), RunNote(report.TimeScale)},
        {QStringLiteral("PlaceMetrolog"), report.PlaceMetrolog},
        {QStringLiteral("Flow"), Json(report.Flow)},
        {QStringLiteral("Volume"), Json(report.Volume)},
    };
    // Indented output keeps the record readable in a text editor.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<TChannelReport> ReadRecord(const QByteArray& json, QString& error) {
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    // Invalid JSON gives a document that is not an object, and the parser's message is passed on;
    // valid JSON that is not an object is refused here as well.
    if (!document.isObject()) {
        error = QStringLiteral("not a JSON object: ") + parse.errorString();
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    // Both the format name and the exact version must match; a missing version reads as 0 and is
    // refused.
    if (root.value(QStringLiteral("Format")).toString() != kFormat ||
        root.value(QStringLiteral("FormatVersion")).toInt() != kFormatVersion) {
        error =
            QStringLiteral("not a channel report record of format version %1").arg(kFormatVersion);
        return std::nullopt;
    }
    TChannelReport report;
    report.ProgramVersion = root.value(QStringLiteral("Program")).toString();
    // The time is read with the same ISO format it was written in; an unparsable string gives an
    // invalid QDateTime, not an error.
    report.Made =
        QDateTime::fromString(root.value(QStringLiteral("Made")).toString(), Qt::ISODateWithMs);
    // Verifier and Workplace fill TProject by brace initialization, in its member order.
    report.Project = {root.value(QStringLiteral("Verifier")).toString(),
                      root.value(QStringLiteral("Workplace")).toString()};
    const QJsonObject current = root.value(QStringLiteral("Current")).toObject();
    // A missing source reads as -1, while the other current fields fall back to 0 or false.
    report.Current.Source = current.value(QStringLiteral("Source")).toInt(-1);
    report.CurrentSourceName = current.value(QStringLiteral("SourceName")).toString();
    report.Current.RangeLow = current.value(QStringLiteral("RangeLow")).toInt();
    report.Current.RangeHigh = current.value(QStringLiteral("RangeHigh")).toInt();
    report.Current.CurrentOutputUsed = current.value(QStringLiteral("Used")).toBool();
    report.Current.AdapterMode = current.value(QStringLiteral("Adapter")).toBool();
    const QJsonObject fz = root.value(QStringLiteral("Flowmeter")).toObject();
    TReportIdentity& id = report.Identity;
    // The serials come back through quint32, the type they were written from.
    id.SecondarySerial = quint32(fz.value(QStringLiteral("SecondarySerial")).toInteger());
    id.PrimarySerial = quint32(fz.value(QStringLiteral("PrimarySerial")).toInteger());
    id.ModelSuffix = fz.value(QStringLiteral("ModelSuffix")).toString();
    id.FactoryNumber = fz.value(QStringLiteral("FactoryNumber")).toInt();
    id.RequestNumber = fz.value(QStringLiteral("RequestNumber")).toString();
    id.Channel = fz.value(QStringLiteral("Channel")).toInt(-1);
    id.ChannelCount = fz.value(QStringLiteral("ChannelCount")).toInt();
    // A channel outside 0..kRecordChannels-1, including a missing one read as -1, rejects the
    // whole record; the message counts channels from 1.
    if (id.Channel < 0 || id.Channel >= kRecordChannels) {
        error = QStringLiteral("a record of no channel 1..%1").arg(kRecordChannels);
        return std::nullopt;
    }
    for (const QJsonValue& v : root.value(QStringLiteral("Devices")).toArray()) {
        const QJsonObject d = v.toObject();
        report.Devices.push_back({d.value(QStringLiteral("Role")).toString(),
                                  d.value(QStringLiteral("Address")).toInt(),
                                  d.value(QStringLiteral("Connected")).toBool()});
    }
    const QJsonObject fs = root.value(QStringLiteral("FlowSettings")).toObject();
    // The settings are rebuilt by brace initialization, so the value order here must follow the
    // members of TFlowSettings and TVolumeSettings.
    report.FlowSettings = {fs.value(QStringLiteral("Point1")).toDouble(),
                           fs.value(QStringLiteral("Point2")).toDouble(),
                           fs.value(QStringLiteral("Point3")).toDouble(),
                           fs.value(QStringLiteral("CountStepSZ")).toInt(),
                           fs.value(QStringLiteral("CountStepAvgRashod")).toInt()};
    const QJsonObject vs = root.value(QStringLiteral("VolumeSettings")).toObject();
    report.VolumeSettings = {vs.value(QStringLiteral("Rashod")).toDouble(),
                             vs.value(QStringLiteral("Objem")).toDouble(),
                             vs.value(QStringLiteral("CountStepSZ")).toInt()};
    // Missing values take the same defaults as a new TChannelReport: kFlowTolerance, a time scale
    // of 1.0 and PlaceMetrolog true.
    report.FlowTolerance = root.value(QStringLiteral("FlowTolerance")).toDouble(kFlowTolerance);
    report.TimeScale = root.value(QStringLiteral("TimeScale")).toDouble(1.0);
    report.PlaceMetrolog = root.value(QStringLiteral("PlaceMetrolog")).toBool(true);
    // A null or missing run reads as empty, which MissingRuns then reports for that channel.
    report.Flow = FlowRun(root.value(QStringLiteral("Flow")));
    report.Volume = VolumeRun(root.value(QStringLiteral("Volume")));
    return report;
}

}  // namespace trelon::wizard
