// BBComMaster: the automation class through which clients drive BitBus instruments on a
// serial port. It keeps the port settings and the defaults of Exchange, Init and ReadArchiv,
// attaches to a channel through the BitBus factory, queues every request on that channel
// and forwards each result as the event of its kind.
#pragma once

#include <memory>
#include <string>

#include "bb_object_core.h"
#include "bus_object.h"

namespace trelon {

class TBBComFactory;

class TBBComMaster : public TBusObject {
  public:
    TBBComMaster(const TBusObjectInit& init, std::shared_ptr<TBBComFactory> factory);
    // Never waits: the events stop at once, the object's tasks are withdrawn, and the
    // factory releases the channel behind any open or close still pending.
    ~TBBComMaster() override;

  private:
    void AddProperties();
    void AddRequests();
    void SetConnected(bool on);
    // Queues the task on the channel when attached and not busy; otherwise nothing.
    void Queue(TChanTask task);
    // A task of kind 9 with the object's address, retries and timing.
    TChanTask ObjectExchange(int32_t qid, int32_t period, TVariant body, int32_t parAddr = 0);

    std::shared_ptr<TBBComFactory> factory_;
    std::shared_ptr<TBBObjectCore> core_;
    // Guarded by core_->PropsLock.
    std::string comPort_ = "COM1";
    int comSpeed_ = 19200;
    int linkType_ = bbcRS232;
    int bbAddress_ = 1;
    int retries_ = 1;
    int before_ = 500;
    int between_ = 70;
    int betweens_ = bbcBigBetween;
};

// Registers the class with the bus server, with the BitBus factory it uses: the factory's
// thread starts now and ends when the server drops its classes, after every object.
class TBusServer;
void RegisterBBComMaster(TBusServer& server);

}  // namespace trelon
