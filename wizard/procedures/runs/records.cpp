/*
 * Keeps the archive's session bookkeeping. A run start opens a new session when the flowmeter
 * differs from the session's. A lookup returns a channel's record only when it was made for the
 * given meter in the current session. TooFewSamples words a shortfall of flow samples.
 */
#include "records.h"

namespace trelon::wizard {

namespace {

template <typename TRun>
const TRun* Matching(const std::array<std::optional<TRun>, kRecordChannels>& runs,
                     const TRunIdentity& wanted, int channel) {
    // An out-of-range channel gives null instead of indexing outside the array.
    if (channel < 0 || channel >= kRecordChannels) return nullptr;
    const std::optional<TRun>& run = runs[std::size_t(channel)];
    return run && run->Identity == wanted ? &*run : nullptr;
}

}  // namespace

QString TooFewSamples(int count) {
    // No message is given once the count reaches kFewestJudgedSamples; zero or negative counts get
    // the "none received" wording.
    if (count >= kFewestJudgedSamples) return {};
    if (count <= 0) return QStringLiteral("не получено ни одного значения расхода");
    return QStringLiteral("получено только %1 значения расхода, для оценки нужно не меньше %2")
        .arg(count)
        .arg(kFewestJudgedSamples);
}

void TVerificationRecords::NewSession() {
    ++Session;
    SessionMeter.reset();
}

TRunIdentity TVerificationRecords::RunStarting(const TMeterIdentity& meter) {
    // The first run of a session just adopts the meter. A different meter increments Session,
    // which hides all earlier records from FlowOf and VolumeOf without erasing them.
    if (SessionMeter && *SessionMeter != meter) NewSession();
    SessionMeter = meter;
    return {meter, Session};
}

const TFlowRun* TVerificationRecords::FlowOf(const TMeterIdentity& meter, int channel) const {
    return Matching(Flow, {meter, Session}, channel);
}

const TVolumeRun* TVerificationRecords::VolumeOf(const TMeterIdentity& meter, int channel) const {
    return Matching(Volume, {meter, Session}, channel);
}

}  // namespace trelon::wizard
