// One BitBus request as a channel queues it, the results it can end with, and what a channel
// and the factory need of the automation object that owns requests.
#pragma once

#include <cstdint>
#include <memory>

#include "bb_exchange.h"
#include "variant.h"

namespace trelon {

// Results of a request run, as clients see them.
enum TBBResult : int {
    bbcOK = 0,   // the answer was received and read
    bbcNO = 1,   // the instrument refused the request
    bbcERL = 2,  // no usable answer after all attempts (link error)
    bbcERD = 3,  // answers came but could not be read, after all attempts (data error)
    bbcERC = 4,  // the request could not be sent; the port was reopened (channel error)
};

// Line types.
enum TBBLinkType : int { bbcRS232 = 0, bbcRS422 = 1, bbcRS485 = 2 };

// Byte spacing of a request: none beyond the port's own, or 1 ms more between bytes.
enum TBBBetweens : int { bbcSmallBetween = 0, bbcBigBetween = 1 };

class TBBComMasterChan;
class TBBOwner;

// One request in a channel's queue. The queue owns it from AddChanTask until it is freed.
struct TChanTask {
    std::shared_ptr<TBBOwner> Owner;  // receives the results
    TBBKind Kind = bkReadInt;
    int32_t QID = 0;
    int32_t BBAddr = 0;   // its low byte addresses the instrument on RS-422/485
    int32_t ParAddr = 0;  // parameter, memory or command address; Exchange 0, Init 0x4500
    int32_t Retries = 1;  // attempts per run (0 is taken as 1)
    int32_t RetriesLeft = 1;
    int32_t Period = 0;    // ms; 0 for a one-shot request
    double DueTime = 0;    // days (TDateTime); the next run of a periodic request
    int32_t Before = 500;  // ms to the first answer byte
    int32_t Between = 70;  // ms of silence allowed between answer bytes
    int32_t Betweens = bbcBigBetween;
    bool Cancelled = false;
    int32_t MemLength = 0;  // bytes to read (ReadMem)
    TVariant Value;         // the value to write, or the Exchange body
};

// What a channel and the factory call on the automation object that owns requests. The object
// and everything that refers to it share it, so a request or a factory order never refers to
// an object gone; after Cancel (CancelOwnerTasks) no Report comes for it.
class TBBOwner {
  public:
    virtual ~TBBOwner() = default;

    // Channel thread, with the channel's queue lock held: one run of task ended with result.
    // value is the value read (or written, as the instrument echoed it) for bbcOK, a neutral
    // value of the kind's type otherwise. The owner fires its event under its event lock.
    virtual void Report(const TChanTask& task, const TVariant& value, TBBResult result) = 0;

    // Factory thread: an open or close order of this owner was handled. channel is what the
    // owner is attached to now (none after a close or a failed open). The owner, under its
    // property lock, clears Busy and stores the channel and, still holding it, fires
    // OnChangeConnected(channel != nullptr) under its event lock, so no result of a request
    // queued after the attachment can overtake the event.
    virtual void Settle(std::shared_ptr<TBBComMasterChan> channel) = 0;

    // Factory thread, for a release order: hands over the channel the owner is attached to
    // (none when it is not) and forgets it.
    virtual std::shared_ptr<TBBComMasterChan> TakeChannel() = 0;
};

}  // namespace trelon
