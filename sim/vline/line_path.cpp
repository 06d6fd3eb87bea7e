/*
 * Keeps one direction in two queues. pending_ holds each byte with the time it is due at the
 * receiver and the index of its frame. frames_ holds the frames that are not finished yet. Accept
 * times the bytes and opens frames, Deliver hands due bytes to the sink, and TakeFinished releases
 * a frame once all of its bytes have left pending_. A frame's Unsent field counts its bytes still
 * in pending_, and that count decides when the frame is done.
 */
#include "line_path.h"

#include <algorithm>
#include <utility>

namespace trelon {

// The fault is only stored here; BeginFrame moves it into the next frame.
void TLinePath::ArmCorrupt(std::size_t offset, std::uint8_t mask) {
    armed_.CorruptAt = offset;
    armed_.CorruptMask = mask;
}

void TLinePath::Accept(TLineTime now, std::span<const std::uint8_t> bytes,
                       const TCharFormat& format) {
    auto charTime = CharTime(format);
    for (std::uint8_t value : bytes) {
        // A character cannot start before the previous one has left the sender. With a 1 ms
        // character, three bytes accepted at t start at t, t+1 ms and t+2 ms.
        TLineTime start = std::max(now, senderFree_);
        // A new frame begins when none is open, or when the silence since the last character has
        // reached the frame gap.
        if (!frameOpen_ || start >= closeAt_) BeginFrame();
        senderFree_ = start + charTime;
        closeAt_ = senderFree_ + FrameGap(format);
        TFrame& frame = frames_.back();
        lineFree_ = DueTime(frame, now, start, charTime);
        pending_.push_back({{Record(frame, value), format}, lineFree_, frame.Record.Index});
        ++counters_.SentBytes;
    }
}

void TLinePath::BeginFrame() {
    frameOpen_ = true;
    TFrame frame;
    frame.Record.Direction = direction_;
    frame.Record.Index = ++frameCount_;
    // std::exchange hands the armed faults to this frame and clears them, so each fault hits only
    // one frame.
    frame.Faults = std::exchange(armed_, TFaults{});
    frame.Record.Dropped = frame.Faults.Drop;
    frame.Record.Delay = frame.Faults.Delay;
    frames_.push_back(std::move(frame));
}

// Notes the byte in the frame and returns it as it goes onto the line.
std::uint8_t TLinePath::Record(TFrame& frame, std::uint8_t value) {
    TFrameRecord& record = frame.Record;
    // Length is this byte's offset within the frame, so CorruptAt 0 changes the first byte. An
    // unset CorruptAt never compares equal.
    if (frame.Faults.CorruptAt == record.Length) {
        value ^= frame.Faults.CorruptMask;
        record.Corrupted = true;
    }
    // Only the first kRecordedBytes bytes are kept, but Length counts every byte.
    if (record.Bytes.size() < kRecordedBytes) record.Bytes.push_back(value);
    ++record.Length;
    ++frame.Unsent;
    return value;
}

// A character reaches the receiver when its last stop bit is over; characters follow each
// other and never overtake, so a delayed frame holds back what comes after it.
TLineTime TLinePath::DueTime(const TFrame& frame, TLineTime now, TLineTime start,
                             std::chrono::nanoseconds charTime) const {
    auto delay = frame.Faults.Delay;
    if (!paced_) return std::max(now + delay, lineFree_);
    // A paced byte is due when its character ends. Starting at t, with a 1 ms character, a 5 ms
    // delay and a line already free, it is due at t+6 ms. The max with lineFree_ keeps the bytes
    // in order.
    return std::max(start + delay, lineFree_) + charTime;
}

void TLinePath::Deliver(TLineTime now, const TLineSink& sink) {
    std::vector<TPending> batch;
    while (!held_ && !pending_.empty() && pending_.front().Due <= now) {
        TPending byte = pending_.front();
        pending_.pop_front();
        TFrame& frame = FrameOf(byte.Frame);
        --frame.Unsent;
        // A dropped frame's bytes still pass through the queue, so that Unsent reaches zero, but
        // they are not counted as lost.
        if (frame.Record.Dropped) continue;
        if (cut_) {
            Lose(frame);
            continue;
        }
        batch.push_back(byte);
    }
    if (batch.empty()) return;
    std::vector<TLineByte> bytes;
    for (const TPending& byte : batch) bytes.push_back(byte.Byte);
    TTaken taken = sink(bytes);
    // The count is clamped, so a sink that reports more than it was given cannot overrun the
    // batch.
    std::size_t count = std::min(taken.Count, batch.size());
    counters_.DeliveredBytes += count;
    auto rest = std::span(batch).subspan(count);
    // When the sink is full, the rest go back to the front and the path holds until Release.
    // Otherwise they are lost.
    if (taken.Full) {
        PutBack(rest);
        held_ = !rest.empty();
        return;
    }
    for (const TPending& byte : rest) Lose(FrameOf(byte.Frame));
}

void TLinePath::PutBack(std::span<const TPending> bytes) {
    // Walking backwards with push_front restores the original order. Unsent is raised again
    // because Deliver lowered it.
    for (auto byte = bytes.rbegin(); byte != bytes.rend(); ++byte) {
        ++FrameOf(byte->Frame).Unsent;
        pending_.push_front(*byte);
    }
}

TLinePath::TFrame& TLinePath::FrameOf(std::uint64_t index) {
    // Frame indices run consecutively and frames_ loses only its front, so the offset from the
    // oldest index is the position.
    return frames_[index - frames_.front().Record.Index];
}

const TLinePath::TFrame& TLinePath::FrameOf(std::uint64_t index) const {
    return frames_[index - frames_.front().Record.Index];
}

void TLinePath::Lose(TFrame& frame) {
    ++frame.Record.LostBytes;
    ++counters_.LostBytes;
}

std::vector<TFrameRecord> TLinePath::TakeFinished(TLineTime now) {
    if (frameOpen_ && now >= closeAt_) frameOpen_ = false;
    std::vector<TFrameRecord> finished;
    // The last frame stays while it is open, because more bytes may still join it.
    while (!frames_.empty() && frames_.front().Unsent == 0 && (frames_.size() > 1 || !frameOpen_)) {
        Count(frames_.front().Record);
        finished.push_back(std::move(frames_.front().Record));
        frames_.pop_front();
    }
    return finished;
}

void TLinePath::Count(const TFrameRecord& record) {
    ++counters_.Frames;
    if (record.Dropped) ++counters_.DroppedFrames;
    if (record.Corrupted) ++counters_.CorruptedFrames;
    if (record.Delay.count() > 0) ++counters_.DelayedFrames;
}

std::optional<TLineTime> TLinePath::NextDeadline() const {
    std::optional<TLineTime> deadline;
    // A held path has no delivery deadline; only Release ends the hold.
    if (!pending_.empty() && !held_) deadline = pending_.front().Due;
    if (frameOpen_ && (!deadline || closeAt_ < *deadline)) deadline = closeAt_;
    return deadline;
}

std::optional<TLineTime> TLinePath::NextArrival() const {
    if (cut_) return std::nullopt;
    // pending_ is in due order, so the first byte that is not dropped arrives earliest.
    for (const TPending& byte : pending_)
        if (!FrameOf(byte.Frame).Record.Dropped) return byte.Due;
    return std::nullopt;
}

}  // namespace trelon
