// A BitBus channel: one serial port at one speed for one line type, with one worker thread
// that performs the requests of every object attached to it, one at a time, in queue order.
// Only the factory creates and frees channels: it holds the last reference, so a channel's
// thread is never joined on the bus thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bb_task.h"

namespace trelon {

class TBBComMasterChan {
  public:
    // Opens the port (a device path or "COMn") at speed for the line type and starts the
    // thread. Nothing on failure (port missing or taken, a speed the port cannot be set
    // to, a bad line type), with the reason in *error.
    static std::shared_ptr<TBBComMasterChan> Create(const std::string& portName, int speed,
                                                    int lineType, std::string* error);
    // Stops the thread (an exchange in progress is interrupted at once and never reported),
    // frees the queued tasks without events and closes the port.
    ~TBBComMasterChan();
    TBBComMasterChan(const TBBComMasterChan&) = delete;
    TBBComMasterChan& operator=(const TBBComMasterChan&) = delete;

    // Any thread. Queues one request: RetriesLeft = Retries, DueTime = now, Cancelled false,
    // then inserted in queue order and the thread woken. Raises EBBRequestError, queueing
    // nothing, when the request has no frame or its settings are out of range (Betweens not
    // 0 or 1); a negative Period is taken as 0, negative Before/Between as 0.
    void AddRequest(TChanTask task);
    // Any thread: withdraw every queued task of the owner (the one on the line included), or
    // those with the QID. After the call returns no Report for them comes.
    void CancelOwnerTasks(const TBBOwner* owner);
    void CancelOwnerQID(const TBBOwner* owner, int32_t qid);

    const std::string& PortName() const;  // as asked for
    int Speed() const;
    int LineType() const;
    // Factory bookkeeping: objects attached.
    int RefCount = 1;

    // The next run of a periodic task: on the grid that started at its first due time, the
    // first grid point after now (runs missed while the channel was busy are skipped).
    // Times in days.
    static double NextDueTime(double dueTime, int32_t periodMs, double now);

  private:
    TBBComMasterChan();
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

}  // namespace trelon
