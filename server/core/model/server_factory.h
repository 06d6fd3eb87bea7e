// The one place where transports and masters are created, found and destroyed: a worker
// thread with a queue of slow requests (release, free, state notices), a connector thread
// with a queue of connections of its own (a modem dials for minutes: nothing else waits
// behind it), and synchronous lookups and creations for the automation objects.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/model/base_master.h"
#include "core/model/base_transport.h"

namespace trelon {

// A generic transport object that follows its transport's link state. The factory calls
// it under its AnyTransports lock, from its own threads or a transport's: implementations
// take only leaf locks here, never their object's operation lock.
class ITransportStateListener {
  public:
    virtual ~ITransportStateListener() = default;
    virtual int32_t ListenedTransportID() const = 0;
    virtual void SetListenedTransportID(int32_t id) = 0;
    // A state announced by transport id; ignored when the listener no longer follows that
    // transport (the notice was on its way while the listener let it go or moved on).
    virtual void TransportStateChanged(int32_t id, int32_t state) = 0;
    // The connection request is over: takes the transport's identifier (-1 when it failed),
    // announces state 1 (or 0) and clears its connection-in-progress flag, all as one step.
    virtual void ConnectEnded(int32_t id) = 0;
};

enum TFactoryTaskKind : uint8_t {
    ftConnectTransport = 0,
    ftReleaseTransport = 1,
    ftFreeMaster = 2,
    ftTransportState = 3,
};

struct TFactoryTask {
    TFactoryTaskKind TaskKind = ftReleaseTransport;
    TVariant Props;
    int TransportKind = 0;  // checked against the registered kinds, never cut to a byte
    // ftConnectTransport: cleared when the requester goes away or withdraws the request.
    ITransportStateListener* Requester = nullptr;
    int32_t TargetID = kNoID;
    int32_t State = 0;
    std::shared_ptr<TBaseTransport> Transport;  // ftReleaseTransport: the one to close, if any
    uint64_t ReleasesBefore = 0;                // ftConnectTransport: releases queued before it
};

class TServerFactory : public TWorkerThread {
  public:
    using TTransportCreator = std::function<std::shared_ptr<TBaseTransport>()>;
    using TMasterCreator = std::function<std::shared_ptr<TBaseMaster>()>;

    TServerFactory();
    ~TServerFactory() override;

    // The classes behind the kinds; registered by the server's start-up.
    void RegisterTransportKind(int kind, TTransportCreator create);
    void RegisterMasterKind(int kind, TMasterCreator create);

    // A new transport or master of a kind, constructed, not yet started.
    std::shared_ptr<TBaseTransport> NewTransport(int kind);
    std::shared_ptr<TBaseMaster> NewMaster(int kind);

    // A transport for the props: a shared one that matches, or a new connected one; -1
    // when the link cannot be opened. Released transports on the same port are closed
    // first (bounded: a released transport stops its exchange at once), so a client that
    // closes a port and opens it again, at any speed, finds it free; other releases are not
    // waited for.
    int32_t GetTransport(const TVariant& props);
    // A new running master with the props and handler; its identifier.
    int32_t CreateMaster(const TVariant& props, TExchangeHandler handler);
    // The live object, kept alive for as long as the caller holds it; null when none.
    std::shared_ptr<TBaseTransport> FindTransport(int32_t id);
    std::shared_ptr<TBaseMaster> FindMaster(int32_t id);

    void RegisterAnyTransport(ITransportStateListener* object);
    void UnregisterAnyTransport(ITransportStateListener* object);
    bool IsAnyTransportRegistered(ITransportStateListener* object);
    void NotifyTransportStateNow(int32_t id, int32_t state);
    // Aborts the connection in progress, whoever asked for it.
    void AbortConnect();
    // Aborts only the requester's own connection: the one in progress, or one still
    // queued (which then ends as failed without opening anything). Nothing otherwise.
    void AbortConnectOf(ITransportStateListener* requester);

    // Queued for the connector thread, one connection at a time; returns at once. The
    // connection waits until the releases queued before it have closed their ports. The
    // requester is told the outcome while it is registered; a transport opened for one that
    // went away meanwhile is released. Props that are no array fail the call; any other
    // failure (an unknown kind, props the transport refuses) ends as a failed connection.
    void ConnectTransport(ITransportStateListener* requester, const TVariant& props);
    // Drops one use; a transport no longer used leaves the list and stops its exchange at
    // once, and is closed on the factory's thread (never queued behind a connection).
    void ReleaseTransport(int32_t id);
    void FreeMaster(int32_t id);
    void NotifyTransportState(int32_t id, int32_t state);

    // Waits until every request queued before the call has been performed, connections
    // included.
    void WaitIdle();
    size_t TransportCount();
    size_t MasterCount();

    // Starts the factory's thread and its connector thread. Once.
    void Launch();
    // Aborts the connection in progress and withdraws the queued ones (they open nothing
    // and end as failed), ends the connector, then the factory's own thread (which first
    // performs what is queued), then every master and every transport. Call once, holding
    // no ordered lock.
    void Shutdown();

  private:
    // Serves the connection queue on a thread of its own.
    class TConnector : public TWorkerThread {
      public:
        explicit TConnector(TServerFactory& factory);
        ~TConnector() override;

      private:
        bool HasWork() override;
        void ProcessOne() override;
        void OnException(const std::string& message) override;
        TServerFactory& factory_;
    };

    bool HasWork() override;
    void ProcessOne() override;
    void OnException(const std::string& message) override;
    void Queue(TFactoryTask task);
    bool HasConnectWork();
    void ProcessConnect();
    // Waits (bounded) until no released transport holding what the props need (the same
    // port) is still closing.
    void WaitReleasesOfPort(const TVariant& props);
    // Waits (bounded) until the first count releases have been performed.
    void WaitReleasesBefore(uint64_t count);
    // Sets the abort event and wakes a connection waiting for earlier releases; under the
    // queue's lock.
    void AbortLocked();
    void DoConnect(TFactoryTask& task);
    std::shared_ptr<TBaseTransport> OpenTransport(TFactoryTask& task);
    bool RequesterStillWaiting(ITransportStateListener* requester);
    void DoReleaseTransport(TFactoryTask& task);
    void DoFreeMaster(int32_t id);
    void DoTransportState(int32_t id, int32_t state);

    TOrderedMutex mastersLock_{TLockLevel::FactoryMasters};
    TOrderedMutex transportsLock_{TLockLevel::FactoryTransports};
    std::vector<std::shared_ptr<TBaseMaster>> masters_;
    std::vector<std::shared_ptr<TBaseTransport>> transports_;
    std::map<int, TTransportCreator> transportKinds_;
    std::map<int, TMasterCreator> masterKinds_;

    std::mutex queueMutex_;  // leaf lock of both request queues and the fields below
    std::deque<TFactoryTask> queue_;
    std::deque<TFactoryTask> connects_;
    std::condition_variable idle_;
    bool busy_ = false;
    bool connectBusy_ = false;
    bool shuttingDown_ = false;
    uint64_t releasesQueued_ = 0;
    uint64_t releasesDone_ = 0;  // releases are performed in the order they were queued
    // Transports out of the list whose release has not closed them yet.
    std::vector<std::shared_ptr<TBaseTransport>> releasing_;

    // Taken before any lock of a generic transport object, never inside one.
    std::recursive_mutex anyTransportsMutex_;
    std::vector<ITransportStateListener*> anyTransports_;
    TEvent abort_{TEventReset::Manual};
    // The requester of the connection in progress (under queueMutex_); null when none, or
    // when it went away or withdrew.
    ITransportStateListener* connecting_ = nullptr;

    TConnector connector_{*this};  // last: stopped and gone before the rest
};

// The process's one factory. Set by TServerFactoryScope; using it without one is a fault.
TServerFactory& ServerFactory();

class TServerFactoryScope {
  public:
    TServerFactoryScope();
    ~TServerFactoryScope();
    TServerFactoryScope(const TServerFactoryScope&) = delete;
    TServerFactoryScope& operator=(const TServerFactoryScope&) = delete;
    TServerFactory& Factory() { return *factory_; }

  private:
    std::unique_ptr<TServerFactory> factory_;
};

}  // namespace trelon
