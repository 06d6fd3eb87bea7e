#include "bb_channel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "bb_line.h"
#include "bb_queue.h"
#include "core/core_debug.h"
#include "core/ordered_mutex.h"
#include "core/worker_thread.h"
#include "datetime.h"
#include "transports/com_props.h"

namespace trelon {

namespace {

constexpr double kMsPerDay = 86'400'000.0;
// Initialisation commands, their second stage (index 1), and how long the instrument may
// take before it says it has finished.
constexpr int32_t kInitE = 0x4500;
constexpr int32_t kInitT = 0x5400;
constexpr int32_t kInitWaitMs = 40'000;

constexpr std::array kSpeeds = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                19200, 38400, 56000, 57600, 115200, 128000, 256000};

bool IsInitCommand(const TChanTask& task) {
    return task.Kind == bkRun && (task.ParAddr == kInitE || task.ParAddr == kInitT);
}

// The value a result other than bbcOK carries: nothing read, in the kind's type.
TVariant NeutralValue(TBBKind kind) {
    switch (kind) {
        case bkReadInt:
        case bkWriteInt:
            return TVariant(int32_t{0});
        case bkReadFloat:
        case bkWriteFloat:
            return TVariant(0.0);
        case bkReadStr:
        case bkWriteStr:
            return TVariant(std::string());
        case bkReadMem:
        case bkWriteMem:
        case bkExchange:
            return TVariant::Array(vtByte, std::vector<TVariant>{});
        case bkRun:
            break;
    }
    return TVariant();
}

enum class TRun { SendFailed, ReceiveFailed, Answered };

}  // namespace

struct TBBComMasterChan::TImpl final : TWorkerThread {
    TImpl(std::string portName, int speed, int lineType)
        : TWorkerThread(TThreadPriority::Lower, TStopMode::Immediate),
          PortName(std::move(portName)),
          Speed(speed),
          LineType(lineType),
          Line(PortDevicePath(PortName), speed, lineType == bbcRS485) {}
    ~TImpl() override { Stop(); }

    bool HasWork() override {
        std::lock_guard lock(QueueLock);
        return !Queue.Empty();
    }
    void ProcessOne() override;
    void OnException(const std::string& message) override {
        CoreDebug("BitBus channel " + PortName + ": " + message);
    }

    // Writes the request with the line's envelope into LineBuf; its length on the line.
    size_t BuildRequest(const TChanTask& task, uint32_t address);
    bool Receive(const TChanTask& task, uint32_t address, const TBBWaits& waits);
    TRun Perform(const TChanTask& task, uint32_t& address, uint8_t& firstSent);
    void Finish(TChanTask* task, TRun run, uint32_t address, uint8_t firstSent);

    const std::string PortName;
    const int Speed;
    const int LineType;
    TBBLine Line;
    TOrderedMutex QueueLock{TLockLevel::ChannelQueue};
    TBBQueue Queue;  // under QueueLock
    std::array<uint8_t, TBBLine::kLineBufSize> LineBuf{};
    std::vector<uint8_t> Payload;
};

void TBBComMasterChan::TImpl::ProcessOne() {
    TChanTaskPtr dropped;  // freed outside the lock: it may hold the last owner reference
    TChanTask* task = nullptr;
    double waitMs = 0;
    {
        std::lock_guard lock(QueueLock);
        task = Queue.Front();
        if (!task) return;
        if (task->Cancelled) {
            dropped = Queue.Take(task);
            return;
        }
        if (task->Period > 0) {
            double now = NowDateTime();
            waitMs = (task->DueTime - now) * kMsPerDay;
            // Further away than one period (a millisecond of rounding aside): the local
            // clock was set back. The grid starts again now instead of after the jump; the
            // task stays first, its due time only got earlier.
            if (waitMs > task->Period + 1.0) {
                task->DueTime = now;
                waitMs = 0;
            }
        }
    }
    if (std::llround(waitMs) > 0) {
        // Only the front is looked at; a request queued meanwhile wakes the loop early.
        WaitForWork(std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(std::llround(waitMs)));
        return;
    }
    // The task stays queued while it is performed; only this thread takes it out, and
    // other threads only mark it cancelled (under the lock).
    uint32_t address = uint32_t(task->ParAddr);
    uint8_t firstSent = 0;
    TRun run = Perform(*task, address, firstSent);
    Finish(task, run, address, firstSent);
}

size_t TBBComMasterChan::TImpl::BuildRequest(const TChanTask& task, uint32_t address) {
    // RS-232: 0, 0, frame; addressed lines: the address byte, frame.
    size_t position = LineType == bbcRS232 ? 2 : 1;
    LineBuf[0] = LineType == bbcRS232 ? 0 : uint8_t(task.BBAddr);
    LineBuf[1] = 0;
    return position + TBBExchange::MakeRequest(task.Kind, address, task.Value, task.MemLength,
                                               LineBuf, position);
}

bool TBBComMasterChan::TImpl::Receive(const TChanTask& task, uint32_t address,
                                      const TBBWaits& waits) {
    if (LineType == bbcRS232) return Line.ReceiveP2P(waits, Payload);
    // The end of an initialisation comes from address 0 (0x4501), or from the instrument.
    uint8_t from = task.Kind == bkRun && address == kInitE + 1 ? 0 : uint8_t(task.BBAddr);
    return Line.ReceiveAddressed(from, waits, Payload);
}

TRun TBBComMasterChan::TImpl::Perform(const TChanTask& task, uint32_t& address,
                                      uint8_t& firstSent) {
    size_t count = 0;
    try {
        count = BuildRequest(task, address);
    } catch (const EBBRequestError& e) {
        // Checked when queued; cannot fail here. Reported as a request not sent.
        OnException(e.what());
        return TRun::SendFailed;
    }
    size_t frameStart = LineType == bbcRS232 ? 2 : 1;
    firstSent = LineBuf[frameStart + 1];
    auto request = std::span(LineBuf).first(count);
    bool big = task.Betweens == bbcBigBetween;
    TBBWaits waits{task.Before, task.Between, task.Before};
    if (!Line.Send(request, big)) return TRun::SendFailed;
    if (IsInitCommand(task)) {
        // Sent twice, the first answer awaited; then the instrument reports its end.
        if (!Receive(task, address, waits)) {
            Line.Reopen();
            return TRun::SendFailed;
        }
        if (!Line.Send(request, big)) return TRun::SendFailed;
        Receive(task, address, waits);
        address |= 1;
    }
    if (task.Kind == bkRun && (address == kInitE + 1 || address == kInitT + 1))
        waits.First = kInitWaitMs;
    return Receive(task, address, waits) ? TRun::Answered : TRun::ReceiveFailed;
}

void TBBComMasterChan::TImpl::Finish(TChanTask* task, TRun run, uint32_t address,
                                     uint8_t firstSent) {
    TChanTaskPtr done;  // freed outside the lock
    std::lock_guard lock(QueueLock);
    TChanTaskPtr owned = Queue.Take(task);
    // Withdrawn while on the line, or the channel is going: no event at all.
    if (!owned || owned->Cancelled || Line.Interrupted()) {
        done = std::move(owned);
        return;
    }
    TBBResult result = bbcERC;
    TVariant value = NeutralValue(owned->Kind);
    bool retry = false;
    if (run == TRun::ReceiveFailed) {
        result = bbcERL;
        retry = true;
    } else if (run == TRun::Answered) {
        TBBAnswer answer = TBBExchange::ParseAnswer(owned->Kind, address, firstSent, Payload);
        result = answer.Code == bpGood ? bbcOK : answer.Code == bpRefused ? bbcNO : bbcERD;
        retry = answer.Code == bpBad;
        if (answer.Code == bpGood) value = std::move(answer.Value);
    }
    if (retry && --owned->RetriesLeft > 0) {
        Queue.Insert(std::move(owned));
        return;
    }
    try {
        owned->Owner->Report(*owned, value, result);
    } catch (const std::exception& e) {
        OnException(std::string("result not delivered: ") + e.what());
    }
    if (owned->Period > 0) {
        owned->DueTime = NextDueTime(owned->DueTime, owned->Period, NowDateTime());
        owned->RetriesLeft = owned->Retries;
        Queue.Insert(std::move(owned));
    } else {
        done = std::move(owned);
    }
}

TBBComMasterChan::TBBComMasterChan() = default;

std::shared_ptr<TBBComMasterChan> TBBComMasterChan::Create(const std::string& portName, int speed,
                                                           int lineType, std::string* error) {
    auto refuse = [&](const std::string& why) {
        if (error) *error = why;
        return std::shared_ptr<TBBComMasterChan>();
    };
    if (std::find(kSpeeds.begin(), kSpeeds.end(), speed) == kSpeeds.end())
        return refuse(std::to_string(speed) + " baud is not a BitBus speed");
    if (lineType < bbcRS232 || lineType > bbcRS485)
        return refuse("line type " + std::to_string(lineType) + " is not known");
    std::shared_ptr<TBBComMasterChan> channel(new TBBComMasterChan());
    channel->impl_ = std::make_unique<TImpl>(portName, speed, lineType);
    if (!channel->impl_->Line.Open(error)) return nullptr;
    channel->impl_->Start("BitBus " + portName.substr(portName.rfind('/') + 1));
    return channel;
}

TBBComMasterChan::~TBBComMasterChan() {
    if (!impl_) return;
    // A wait for an answer (up to 40 s) ends at once.
    impl_->Line.Interrupt();
    impl_->Stop();
    std::vector<TChanTaskPtr> left;
    {
        std::lock_guard lock(impl_->QueueLock);
        left = impl_->Queue.TakeAll();
    }
}

void TBBComMasterChan::AddRequest(TChanTask task) {
    if (!task.Owner) throw EBBRequestError("a request needs an owner");
    if (task.Kind < bkReadInt || task.Kind > bkExchange)
        throw EBBRequestError("request kind " + std::to_string(int(task.Kind)) + " is not known");
    if (task.Betweens != bbcSmallBetween && task.Betweens != bbcBigBetween)
        throw EBBRequestError("byte spacing " + std::to_string(task.Betweens) +
                              " is neither 0 nor 1");
    // Raises for a request that has no frame, before anything is queued.
    std::array<uint8_t, TBBLine::kLineBufSize> probe;
    TBBExchange::MakeRequest(task.Kind, uint32_t(task.ParAddr), task.Value, task.MemLength, probe,
                             2);
    task.Period = std::max(task.Period, 0);
    task.Before = std::max(task.Before, 0);
    task.Between = std::max(task.Between, 0);
    task.Retries = std::max(task.Retries, 1);
    task.RetriesLeft = task.Retries;
    task.DueTime = NowDateTime();
    task.Cancelled = false;
    {
        std::lock_guard lock(impl_->QueueLock);
        impl_->Queue.Insert(std::make_unique<TChanTask>(std::move(task)));
    }
    impl_->Wake();
}

void TBBComMasterChan::CancelOwnerTasks(const TBBOwner* owner) {
    std::lock_guard lock(impl_->QueueLock);
    impl_->Queue.Cancel(owner);
}

void TBBComMasterChan::CancelOwnerQID(const TBBOwner* owner, int32_t qid) {
    std::lock_guard lock(impl_->QueueLock);
    impl_->Queue.Cancel(owner, qid);
}

const std::string& TBBComMasterChan::PortName() const {
    return impl_->PortName;
}

int TBBComMasterChan::Speed() const {
    return impl_->Speed;
}

int TBBComMasterChan::LineType() const {
    return impl_->LineType;
}

double TBBComMasterChan::NextDueTime(double dueTime, int32_t periodMs, double now) {
    if (periodMs <= 0) return now;
    double period = periodMs / kMsPerDay;
    return dueTime + (std::trunc((now - dueTime) / period) + 1) * period;
}

}  // namespace trelon
