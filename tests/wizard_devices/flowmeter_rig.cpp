/*
 * Helpers for the flowmeter rig fixture: they open or close the in-process link and wait for the
 * port link to agree, read and write the model's holding registers, filter the log, and look up
 * QIDs by description.
 */
#include "flowmeter_rig.h"

#include "private_bus.h"

namespace trelon::wizard::test {

bool TFlowmeterRig::SetOpen(bool open) {
    modbus_->SetConnected(open);
    // Returns false if the port link never reports the requested state before WaitUntil gives up.
    return trelon::test::WaitUntil([&] { return port_.IsOpen() == open; });
}

double TFlowmeterRig::HoldingValue(int address) {
    return rig_.Flowmeter().Bank().Get(rig::TArea::Holding, address);
}

void TFlowmeterRig::SetHolding(int address, double value) {
    rig_.Flowmeter().Bank().Set(rig::TArea::Holding, address, value);
}

QStringList TFlowmeterRig::OperationLines() const {
    QStringList lines;
    for (const QString& line : log_.Lines)
        if (!line.startsWith(QStringLiteral("1:"))) lines << line;
    return lines;
}

std::vector<int> TFlowmeterRig::QidsNamed(const QString& description) const {
    std::vector<int> qids;
    // QIDs run from 1 up to Registered() exclusive, and any number for which Find yields null is
    // skipped.
    for (int qid = 1; qid < port_.Queries().Registered(); ++qid)
        if (const TQueryInfo* q = port_.Queries().Find(qid); q && q->Description == description)
            qids.push_back(qid);
    return qids;
}

}  // namespace trelon::wizard::test
