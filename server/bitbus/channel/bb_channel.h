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
    // frees the queued tasks without events and closes the port. Dropped on its own thread
    // (a task it freed held its last reference), the channel is finished off by a helper
    // thread, since a thread cannot join itself.
    ~TBBComMasterChan();
    TBBComMasterChan(const TBBComMasterChan&) = delete;
    TBBComMasterChan& operator=(const TBBComMasterChan&) = delete;

    // Any thread. Queues one request: RetriesLeft = Retries, DueTime = now, Cancelled false,
    // then inserted in queue order and the thread woken. Raises EBBRequestError, queueing
    // nothing, when the request has no frame or its settings are out of range (Betweens not
    // 0 or 1), or the channel has been shut down; a negative Period is taken as 0, negative
    // Before/Between as 0.
    void AddRequest(TChanTask task);
    // Any thread: withdraw every queued task of the owner (the one on the line included), or
    // those with the QID. After the call returns no Report for them comes; the withdrawn
    // tasks are freed at once, the one on the line when its exchange ends.
    void CancelOwnerTasks(const TBBOwner* owner);
    void CancelOwnerQID(const TBBOwner* owner, int32_t qid);

    // Whoever holds it: interrupts the port, stops the thread and frees the queued tasks
    // without events; later requests are refused. For the factory going away while others
    // still hold the channel. Not on the channel's own thread.
    void Shutdown();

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
