/*
 * Implements the owner side of a channel. Report turns one task run into the client event named
 * after the task's kind, with arguments shaped by the kind. Values are coerced, so an empty or
 * unconvertible answer becomes 0, 0.0, an empty text or an empty byte array. Settle and
 * TakeChannel change the attachment under PropsLock. The channel is held only as a weak reference,
 * so Channel() yields none once the factory drops it.
 */
#include "bb_object_core.h"

#include <QString>
#include <cstdio>

#include "bus_call.h"

namespace trelon {

namespace {

// Values of the kind's type; a value that does not convert (no answer) is the neutral one.
int32_t IntOf(const TVariant& v) {
    try {
        return v.IsEmpty() ? 0 : v.ToInt();
    } catch (const EVariantError&) {
        return 0;
    }
}

double RealOf(const TVariant& v) {
    try {
        return v.IsEmpty() ? 0.0 : v.ToDouble();
    } catch (const EVariantError&) {
        return 0.0;
    }
}

// A text cut at its first NUL, which a bus string cannot carry.
QString TextOf(const TVariant& v) {
    std::string text;
    try {
        text = v.IsEmpty() ? std::string() : v.ToText();
    } catch (const EVariantError&) {
    }
    // fromUtf8 on c_str() stops at the first NUL, and that is what cuts the text.
    return QString::fromUtf8(text.c_str());
}

QVariant BytesOf(const TVariant& v) {
    // A non-array answer becomes an empty byte array, so the event still carries an array.
    return Wire(v.IsArray() ? v : TVariant::Array(vtByte, std::vector<TVariant>{}));
}

const char* EventOf(TBBKind kind) {
    static const char* const kEvents[] = {"OnReadInt",  "OnReadFloat",  "OnReadStr",  "OnReadMem",
                                          "OnWriteInt", "OnWriteFloat", "OnWriteStr", "OnWriteMem",
                                          "OnRun",      "OnExchange"};
    // The table is indexed directly by kind, so its order must follow TBBKind's order; Report's
    // range check keeps the index inside it.
    return kEvents[kind];
}

}  // namespace

void TBBObjectCore::Report(const TChanTask& task, const TVariant& value, TBBResult result) {
    // Kinds outside the table are dropped without any event.
    if (task.Kind < bkReadInt || task.Kind > bkExchange) return;
    const int r = result;
    QVariantList args;
    switch (task.Kind) {
        case bkReadInt:
        case bkWriteInt:
            args = {task.QID, task.BBAddr, task.ParAddr, IntOf(value), r};
            break;
        case bkReadFloat:
        case bkWriteFloat:
            args = {task.QID, task.BBAddr, task.ParAddr, RealOf(value), r};
            break;
        case bkReadStr:
        case bkWriteStr:
            args = {task.QID, task.BBAddr, task.ParAddr, TextOf(value), r};
            break;
        case bkReadMem:
        case bkWriteMem:
            args = {task.QID, task.BBAddr, task.ParAddr, BytesOf(value), r};
            break;
        case bkRun:
            // Run reports no value, only the result.
            args = {task.QID, task.BBAddr, task.ParAddr, r};
            break;
        case bkExchange:
            // Exchange carries no addresses; the answer body goes out as bytes.
            args = {task.QID, BytesOf(value), r};
            break;
    }
    // The channel thread must live on whatever happens to one event.
    try {
        events_->Fire(QLatin1String(EventOf(task.Kind)), args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "trelonsrv: BitBus event lost: %s\n", e.what());
    }
}

void TBBObjectCore::Settle(std::shared_ptr<TBBComMasterChan> channel) {
    std::lock_guard lock(PropsLock);
    Busy = false;
    channel_ = channel;
    events_->Fire(QStringLiteral("OnChangeConnected"), {channel != nullptr});
}

std::shared_ptr<TBBComMasterChan> TBBObjectCore::TakeChannel() {
    std::lock_guard lock(PropsLock);
    // std::exchange empties channel_ before lock(), so a second call returns none; an expired
    // reference also returns none.
    return std::exchange(channel_, {}).lock();
}

}  // namespace trelon
