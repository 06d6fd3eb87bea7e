/*
 * Drives one serial port as a BitBus line. It sends a request byte by byte, with RTS raised during
 * sending on RS-485, and reads either point-to-point answers or addressed, checksummed frames.
 * Bytes pass from the port into ring_ through Pull, and GetByte, FirstByte and NextByte read them
 * against deadlines that are lengthened by the largest burst seen so far. Failed writes and port
 * errors reopen the port, as do repeated missing answers. Interrupt sets a flag after which Send
 * refuses and Reopen leaves the port closed.
 */
#include "bb_line.h"

#include <algorithm>
#include <array>

#include "bb_exchange.h"
#include "core/core_debug.h"
#include "core/waiter.h"

namespace trelon {

namespace {

// One character time in ms, at 10 bits per character, rounded up: 9600 baud gives 1000/960 + 1 = 2
// ms, and 110 baud gives 91 ms. std::max prevents division by zero below 10 baud.
int CharTimeOf(int speed) {
    return 1000 / std::max(speed / 10, 1) + 1;
}

}  // namespace

TBBLine::TBBLine(std::string devicePath, int speed, bool rs485)
    : path_(std::move(devicePath)), speed_(speed), rs485_(rs485), charTimeMs_(CharTimeOf(speed)) {}

bool TBBLine::Open(std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = path_ + ": " + what;
        // Also closes a port that opened but refused the speed.
        port_.Close();
        return false;
    };
    if (!port_.Open(path_)) return fail(port_.Error());
    if (port_.SetSpeed(speed_, false) != TPortStatus::Ok) return fail(port_.Error());
    // The system raises RTS when it opens a port: that would hold the bus.
    if (rs485_) SetRts(false);
    return true;
}

bool TBBLine::Reopen() {
    // Every attempt is counted, including one made after Interrupt, which leaves the port closed.
    port_.Close();
    ++reopens_;
    if (interrupted_) return false;
    std::string error;
    return Open(&error);
}

void TBBLine::Interrupt() {
    interrupted_ = true;
    port_.Interrupt();
}

void TBBLine::SetRts(bool on) {
    if (rtsRefused_ || !port_.IsOpen()) return;
    // Only a Failed status disables RTS. After that, SetRts does nothing for this line.
    if (port_.SetRts(on) == TPortStatus::Failed) {
        rtsRefused_ = true;
        CoreDebug(path_ + ": no RTS line (" + port_.Error() +
                  "); BitBus goes on without direction control");
    }
}

TSerialPort::TClock::time_point TBBLine::After(int64_t ms) const {
    return TSerialPort::TClock::now() + std::chrono::milliseconds(ms);
}

bool TBBLine::Send(std::span<const uint8_t> bytes, bool bigBetween) {
    if (interrupted_) return false;
    if (!port_.IsOpen() && !Reopen()) return false;
    // A late answer to an earlier request must not be read as this one's.
    port_.Purge(true, true);
    ring_.Clear();
    if (rs485_) SetRts(true);
    bool ok = true;
    for (size_t i = 0; i < bytes.size() && ok; ++i) {
        // Each byte must be written and drained within 16 character times (32 ms at 9600 baud).
        auto deadline = After(16 * charTimeMs_);
        ok = port_.WriteAll(bytes.subspan(i, 1), deadline) == TPortStatus::Ok &&
             port_.Drain(deadline) == TPortStatus::Ok;
        if (ok && bigBetween && i + 1 < bytes.size()) TWaiter().Wait(1);
    }
    if (rs485_) {
        if (ok) TWaiter().Wait(charTimeMs_);
        SetRts(false);
    }
    // After a failed write, the next request starts on a reopened port.
    if (!ok) Reopen();
    return ok;
}

bool TBBLine::Pull() {
    int waiting = port_.BytesWaiting();
    int burst = std::min(waiting, kMaxBurstCap);
    int seen = maxBurst_.load();
    // Raises the shared high-water mark atomically, capped at kMaxBurstCap.
    while (burst > seen && !maxBurst_.compare_exchange_weak(seen, burst)) {
    }
    // Only called with the ring empty, so it has room for everything read here.
    std::array<uint8_t, kChannelBufferCapacity> chunk;
    // Reads at least one byte even when nothing is reported waiting, and never more than the chunk
    // holds.
    size_t want = size_t(std::clamp(waiting, 1, int(chunk.size())));
    size_t got = 0;
    if (port_.Read(std::span(chunk).first(want), &got) != TPortStatus::Ok) return false;
    for (size_t i = 0; i < got; ++i) {
        // A full ring counts as a failure, which GetByte handles like a port error.
        if (!ring_.Put(chunk[i])) return false;
    }
    return true;
}

TBBLine::TGet TBBLine::GetByte(TSerialPort::TClock::time_point deadline, uint8_t* b) {
    for (;;) {
        if (auto next = ring_.Get()) {
            *b = *next;
            return TGet::Byte;
        }
        if (!port_.IsOpen()) return TGet::Failed;
        TPortStatus status = port_.WaitInput(deadline);
        if (status == TPortStatus::TimedOut) return TGet::Timeout;
        if (status == TPortStatus::Ok && Pull()) continue;
        // Gone (hang-up, unplugged) or refused: the next attempt starts on a fresh port.
        if (status != TPortStatus::Aborted) Reopen();
        return TGet::Failed;
    }
}

TBBLine::TGet TBBLine::FirstByte(int32_t waitMs, uint8_t* b) {
    // For example, waitMs 1000 and MaxBurst 8 at 9600 baud give a deadline 1016 ms away.
    TGet got = GetByte(After(waitMs + int64_t(MaxBurst()) * charTimeMs_), b);
    if (got == TGet::Byte) missedAnswers_ = 0;
    if (got == TGet::Timeout) CountMissedAnswer();
    return got;
}

void TBBLine::CountMissedAnswer() {
    // Nothing here resets the count. After the limit, every further miss reopens until a byte
    // arrives.
    if (missedAnswers_ < kMissesBeforeReopen)
        ++missedAnswers_;
    else
        Reopen();
}

TBBLine::TGet TBBLine::NextByte(int32_t betweenMs, uint8_t* b) {
    return GetByte(After(betweenMs + int64_t(MaxBurst()) * charTimeMs_), b);
}

void TBBLine::Drain(bool wait, const TBBWaits& waits) {
    // With wait, input is discarded until Between ms pass quietly or Before ms pass in total;
    // without wait, only the ring is emptied.
    auto end = After(waits.Before);
    while (wait && port_.IsOpen()) {
        ring_.Clear();
        auto deadline = std::min(end, After(waits.Between));
        if (port_.WaitInput(deadline) != TPortStatus::Ok || !Pull()) break;
    }
    ring_.Clear();
}

bool TBBLine::ReceiveP2P(const TBBWaits& waits, std::vector<uint8_t>& payload) {
    payload.clear();
    uint8_t b = 0;
    if (FirstByte(waits.First, &b) != TGet::Byte) return false;
    // A point-to-point answer must start with a 0 byte. Anything else is refused and the rest of
    // the burst is flushed.
    if (b != 0) {
        Drain(true, waits);
        return false;
    }
    for (;;) {
        TGet got = NextByte(waits.Between, &b);
        if (got == TGet::Failed) return false;
        // A pause longer than Between ends the answer.
        if (got == TGet::Timeout) break;
        if (payload.size() == kLineBufSize) {
            Drain(true, waits);
            return false;
        }
        payload.push_back(b);
    }
    Drain(false, waits);
    // A 0 byte with nothing after it counts as no answer.
    return !payload.empty();
}

bool TBBLine::ReceiveAddressed(uint8_t address, const TBBWaits& waits,
                               std::vector<uint8_t>& payload) {
    payload.clear();
    // The hunt for the address byte has one deadline, however many stray bytes come.
    auto huntEnd = After(waits.First + int64_t(MaxBurst()) * charTimeMs_);
    uint8_t b = 0;
    for (;;) {
        TGet got = GetByte(huntEnd, &b);
        if (got == TGet::Failed) return false;
        if (got == TGet::Timeout) {
            CountMissedAnswer();
            return false;
        }
        missedAnswers_ = 0;
        // Stray bytes are skipped, but any byte at all counts as the line answering.
        if (b == address) break;
    }
    auto next = [&](uint8_t* out) {
        TGet got = NextByte(waits.Between, out);
        // A gap inside a frame refuses it, and whatever is left in the ring is dropped without
        // waiting.
        if (got == TGet::Timeout) Drain(false, waits);
        return got == TGet::Byte;
    };
    uint8_t length = 0, zero = 0;
    if (!next(&length)) return false;
    // L counts itself, the 0 and the checksum: anything shorter has no payload to read.
    if (length < 3) {
        Drain(true, waits);
        return false;
    }
    if (!next(&zero)) return false;
    if (zero != 0) {
        Drain(true, waits);
        return false;
    }
    // Rebuilt with L and the 0 byte so that the checksum covers them. With L = 5, the checksum is
    // taken over 4 bytes and the payload is 2 bytes.
    std::vector<uint8_t> frame{length, 0};
    while (frame.size() < length) {
        if (!next(&b)) return false;
        frame.push_back(b);
    }
    if (TBBExchange::Checksum(std::span(frame).first(length - 1u)) != frame.back()) {
        Drain(true, waits);
        return false;
    }
    payload.assign(frame.begin() + 2, frame.end() - 1);
    return true;
}

}  // namespace trelon
