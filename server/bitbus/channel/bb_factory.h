// The BitBus factory: one thread per process that alone creates, shares and frees channels.
// Objects post orders; each is handled in arrival order and answered through the owner's
// Settle (and its OnChangeConnected).
#pragma once

#include <memory>
#include <string>

#include "bb_task.h"

namespace trelon {

class TBBComFactory {
  public:
    TBBComFactory();  // starts the thread
    // Stops the thread, drops the orders still queued without acting on them, frees every
    // channel left.
    ~TBBComFactory();
    TBBComFactory(const TBBComFactory&) = delete;
    TBBComFactory& operator=(const TBBComFactory&) = delete;

    // Any thread; none waits. Open: share the channel of the same port name, speed and line
    // type, or create one; then Settle(channel or none). Close: CancelOwnerTasks on
    // the channel at once, then (factory thread) Settle(none) and RefCount down,
    // freeing the channel with its last object. Release (the object is going; it has
    // cancelled its tasks on the channel it holds, if any): queued behind any order of the
    // owner still pending; then TakeChannel, CancelOwnerTasks on it, RefCount down, no
    // event.
    void OpenChannel(std::shared_ptr<TBBOwner> owner, const std::string& portName, int lineType,
                     int speed);
    void CloseChannel(std::shared_ptr<TBBOwner> owner, std::shared_ptr<TBBComMasterChan> channel);
    void ReleaseChannel(std::shared_ptr<TBBOwner> owner);

    // Waits until every order queued so far has been handled (tests and shutdown).
    void Flush();

  private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

}  // namespace trelon
