#include "core/model/server_factory.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "log/logging.h"

namespace trelon {

namespace {

std::atomic<TServerFactory*> gFactory{nullptr};

// How long opening a port on the calling (bus) thread waits for released ones to close.
constexpr auto kReleaseWait = std::chrono::seconds(2);
// How long a connection waits for the releases queued before it (a modem's hang-up takes
// some seconds; the factory's thread never waits for a connection).
constexpr auto kConnectReleaseWait = std::chrono::seconds(30);

int KindOf(const TVariant& props) {
    if (!props.IsArray() || props.Dims() != 1 || props.Size() == 0)
        throw std::invalid_argument("props: not a one-dimensional array");
    return props.Items()[0].ToInt();
}

}  // namespace

TServerFactory& ServerFactory() {
    TServerFactory* f = gFactory.load();
    if (!f) throw std::logic_error("no server factory");
    return *f;
}

TServerFactoryScope::TServerFactoryScope() : factory_(std::make_unique<TServerFactory>()) {
    TServerFactory* expected = nullptr;
    if (!gFactory.compare_exchange_strong(expected, factory_.get()))
        throw std::logic_error("a server factory exists already");
    factory_->Launch();
}

TServerFactoryScope::~TServerFactoryScope() {
    factory_->Shutdown();
    gFactory.store(nullptr);
}

TServerFactory::TServerFactory() : TWorkerThread(TThreadPriority::Normal, TStopMode::Drain) {}

TServerFactory::~TServerFactory() {
    connector_.Stop();  // it queues releases for the factory's thread
    Stop();
}

void TServerFactory::Launch() {
    Start("factory");
    connector_.Start("connector");
}

TServerFactory::TConnector::TConnector(TServerFactory& factory)
    : TWorkerThread(TThreadPriority::Normal, TStopMode::Drain), factory_(factory) {}

TServerFactory::TConnector::~TConnector() {
    Stop();
}

bool TServerFactory::TConnector::HasWork() {
    return factory_.HasConnectWork();
}

void TServerFactory::TConnector::ProcessOne() {
    factory_.ProcessConnect();
}

void TServerFactory::TConnector::OnException(const std::string& message) {
    factory_.OnException(message);
}

void TServerFactory::RegisterTransportKind(int kind, TTransportCreator create) {
    std::lock_guard lock(transportsLock_);
    transportKinds_[kind] = std::move(create);
}

void TServerFactory::RegisterMasterKind(int kind, TMasterCreator create) {
    std::lock_guard lock(mastersLock_);
    masterKinds_[kind] = std::move(create);
}

std::shared_ptr<TBaseTransport> TServerFactory::NewTransport(int kind) {
    auto it = transportKinds_.find(kind);
    std::shared_ptr<TBaseTransport> t = it == transportKinds_.end() ? nullptr : it->second();
    if (!t) throw std::runtime_error("TServerFactory.NewTransport: Result = nil");
    return t;
}

std::shared_ptr<TBaseMaster> TServerFactory::NewMaster(int kind) {
    auto it = masterKinds_.find(kind);
    std::shared_ptr<TBaseMaster> m = it == masterKinds_.end() ? nullptr : it->second();
    if (!m) throw std::runtime_error("TServerFactory.NewMaster: Result = nil");
    return m;
}

void TServerFactory::WaitReleasesOfPort(const TVariant& props) {
    std::vector<std::shared_ptr<TBaseTransport>> pending;
    {
        std::lock_guard lock(queueMutex_);
        pending = releasing_;
    }
    // SamePort takes the transport's lock: never under the queue's leaf lock.
    std::erase_if(pending, [&](const auto& t) { return !t->SamePort(props); });
    if (pending.empty()) return;
    // Released transports were told to stop at once: closing them takes milliseconds.
    // Bounded all the same, so no transport can hold the calling (bus) thread.
    std::unique_lock lock(queueMutex_);
    if (!idle_.wait_for(lock, kReleaseWait, [&] {
            return std::none_of(pending.begin(), pending.end(), [&](const auto& t) {
                return std::find(releasing_.begin(), releasing_.end(), t) != releasing_.end();
            });
        }))
        LogDebug("ServerFactory: released ports still closing; opening anyway");
}

void TServerFactory::WaitReleasesBefore(uint64_t count) {
    std::unique_lock lock(queueMutex_);
    if (releasesDone_ >= count) return;
    LogDebug("ServerFactory: a connection waits for released ports to close");
    // An abort (the requester's, its going, the shutdown) ends the wait at once.
    if (!idle_.wait_for(lock, kConnectReleaseWait,
                        [&] { return releasesDone_ >= count || abort_.IsSet(); }))
        LogDebug("ServerFactory: released ports still closing; connecting anyway");
}

void TServerFactory::AbortLocked() {
    abort_.Set();
    idle_.notify_all();
}

void TServerFactory::AbortConnect() {
    std::lock_guard lock(queueMutex_);
    AbortLocked();
}

int32_t TServerFactory::GetTransport(const TVariant& props) {
    WaitReleasesOfPort(props);
    std::shared_ptr<TBaseTransport> failed;
    {
        std::lock_guard lock(transportsLock_);
        for (const auto& t : transports_)
            if (t->SameProps(props)) {
                t->AddUsage();
                return t->ID();
            }
        std::shared_ptr<TBaseTransport> t = NewTransport(KindOf(props));
        t->SetProps(props);
        t->Announce();
        if (t->Connect(nullptr)) {
            t->StartThread();
            transports_.push_back(t);
            return t->ID();
        }
        failed = std::move(t);
    }
    failed->Shutdown();  // it has no thread yet: nothing to join
    return kNoID;
}

int32_t TServerFactory::CreateMaster(const TVariant& props, TExchangeHandler handler) {
    std::lock_guard lock(mastersLock_);
    std::shared_ptr<TBaseMaster> m = NewMaster(KindOf(props));
    m->SetProps(props);
    m->SetExchangeHandler(std::move(handler));
    m->Launch();  // started only now that it is fully set up
    masters_.push_back(m);
    return m->ID();
}

std::shared_ptr<TBaseTransport> TServerFactory::FindTransport(int32_t id) {
    if (id == kNoID) return nullptr;
    std::lock_guard lock(transportsLock_);
    for (const auto& t : transports_)
        if (t->ID() == id) return t;
    return nullptr;
}

std::shared_ptr<TBaseMaster> TServerFactory::FindMaster(int32_t id) {
    if (id == kNoID) return nullptr;
    std::lock_guard lock(mastersLock_);
    for (const auto& m : masters_)
        if (m->ID() == id) return m;
    return nullptr;
}

void TServerFactory::RegisterAnyTransport(ITransportStateListener* object) {
    std::lock_guard lock(anyTransportsMutex_);
    anyTransports_.push_back(object);
}

void TServerFactory::UnregisterAnyTransport(ITransportStateListener* object) {
    std::lock_guard lock(anyTransportsMutex_);
    std::erase(anyTransports_, object);
    // Its requests are nobody's now: a queued one opens nothing, one in progress stops
    // dialling and whatever it opened is released.
    std::lock_guard queueLock(queueMutex_);
    for (TFactoryTask& t : connects_)
        if (t.Requester == object) t.Requester = nullptr;
    if (connecting_ == object) {
        connecting_ = nullptr;
        AbortLocked();
    }
}

void TServerFactory::AbortConnectOf(ITransportStateListener* requester) {
    if (!requester) return;
    std::lock_guard lock(anyTransportsMutex_);
    std::lock_guard queueLock(queueMutex_);
    for (TFactoryTask& t : connects_)
        if (t.Requester == requester) t.Props = TVariant();
    if (connecting_ == requester) AbortLocked();
}

bool TServerFactory::IsAnyTransportRegistered(ITransportStateListener* object) {
    std::lock_guard lock(anyTransportsMutex_);
    return std::find(anyTransports_.begin(), anyTransports_.end(), object) != anyTransports_.end();
}

void TServerFactory::NotifyTransportStateNow(int32_t id, int32_t state) {
    DoTransportState(id, state);
}

void TServerFactory::Queue(TFactoryTask task) {
    const bool connect = task.TaskKind == ftConnectTransport;
    {
        std::lock_guard lock(queueMutex_);
        if (task.TaskKind == ftReleaseTransport) ++releasesQueued_;
        if (connect) {
            task.ReleasesBefore = releasesQueued_;
            if (shuttingDown_) task.Props = TVariant();  // withdrawn: opens nothing
            connects_.push_back(std::move(task));
        } else {
            queue_.push_back(std::move(task));
        }
    }
    if (connect)
        connector_.Wake();
    else
        Wake();
}

void TServerFactory::ConnectTransport(ITransportStateListener* requester, const TVariant& props) {
    TFactoryTask t;
    t.TaskKind = ftConnectTransport;
    t.Props = props;
    t.TransportKind = KindOf(props);
    t.Requester = requester;
    Queue(std::move(t));
}

void TServerFactory::ReleaseTransport(int32_t id) {
    TFactoryTask task{ftReleaseTransport, {}, 0, nullptr, id, 0, nullptr};
    {
        std::lock_guard lock(transportsLock_);
        for (auto it = transports_.rbegin(); it != transports_.rend(); ++it) {
            if ((*it)->ID() != id) continue;
            (*it)->DropUsage();
            if (!(*it)->InUse()) {
                task.Transport = *it;
                transports_.erase(std::next(it).base());
                // Still in one list or the other: an opener of its port always finds it.
                std::lock_guard queueLock(queueMutex_);
                releasing_.push_back(task.Transport);
            }
            break;
        }
    }
    // Its exchange ends now; joining its thread and closing the port are the factory's.
    if (task.Transport) task.Transport->Abort();
    Queue(std::move(task));
}

void TServerFactory::FreeMaster(int32_t id) {
    Queue({ftFreeMaster, {}, 0, nullptr, id, 0, nullptr});
}

void TServerFactory::NotifyTransportState(int32_t id, int32_t state) {
    Queue({ftTransportState, {}, 0, nullptr, id, state, nullptr});
}

void TServerFactory::WaitIdle() {
    // A connection that ends may queue a release: both queues are looked at together.
    std::unique_lock lock(queueMutex_);
    idle_.wait(lock,
               [this] { return queue_.empty() && !busy_ && connects_.empty() && !connectBusy_; });
}

size_t TServerFactory::TransportCount() {
    std::lock_guard lock(transportsLock_);
    return transports_.size();
}

size_t TServerFactory::MasterCount() {
    std::lock_guard lock(mastersLock_);
    return masters_.size();
}

bool TServerFactory::HasWork() {
    std::lock_guard lock(queueMutex_);
    return !queue_.empty();
}

void TServerFactory::ProcessOne() {
    TFactoryTask task;
    {
        std::lock_guard lock(queueMutex_);
        if (queue_.empty()) return;
        task = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
    }
    // Whatever happens to the request, waiters learn that it is done.
    struct TIdleOnExit {
        TServerFactory* f;
        bool release;
        std::shared_ptr<TBaseTransport> closed;
        ~TIdleOnExit() {
            std::lock_guard lock(f->queueMutex_);
            f->busy_ = false;
            if (release) ++f->releasesDone_;
            if (closed) std::erase(f->releasing_, closed);
            f->idle_.notify_all();
        }
    } idleOnExit{this, task.TaskKind == ftReleaseTransport, task.Transport};
    switch (task.TaskKind) {
        case ftConnectTransport:  // queued for the connector, never here
            break;
        case ftReleaseTransport:
            DoReleaseTransport(task);
            break;
        case ftFreeMaster:
            DoFreeMaster(task.TargetID);
            break;
        case ftTransportState:
            DoTransportState(task.TargetID, task.State);
            break;
    }
}

bool TServerFactory::HasConnectWork() {
    std::lock_guard lock(queueMutex_);
    return !connects_.empty();
}

void TServerFactory::ProcessConnect() {
    TFactoryTask task;
    {
        // Taken, made the one in progress and given a fresh abort in one step, so neither
        // a withdrawal nor the shutdown's abort can fall between.
        std::lock_guard lock(queueMutex_);
        if (connects_.empty()) return;
        task = std::move(connects_.front());
        connects_.pop_front();
        connectBusy_ = true;
        connecting_ = task.Requester;
        if (shuttingDown_)
            task.Props = TVariant();
        else
            abort_.Reset();  // an abort meant for an earlier connection stays with it
    }
    struct TIdleOnExit {
        TServerFactory* f;
        ~TIdleOnExit() {
            std::lock_guard lock(f->queueMutex_);
            f->connectBusy_ = false;
            f->idle_.notify_all();
        }
    } idleOnExit{this};
    DoConnect(task);
}

void TServerFactory::OnException(const std::string&) {
    LogMessage("ServerFactory: Неожиданная ошибка");
}

void TServerFactory::DoConnect(TFactoryTask& task) {
    int32_t id = kNoID;
    // A withdrawn request (the requester gone, or aborted while queued) opens nothing.
    const bool withdrawn = !task.Requester || task.Props.IsEmpty();
    // A port let go just before is closed first (a modem hangs up), so it is free.
    if (!withdrawn) WaitReleasesBefore(task.ReleasesBefore);
    // Aborted while it waited: nothing opens (a serial link would, whatever the abort).
    if (!withdrawn && !abort_.IsSet()) {
        try {
            if (std::shared_ptr<TBaseTransport> t = OpenTransport(task)) id = t->ID();
        } catch (const std::exception&) {
            // An unknown kind or props the transport refuses: a failed connection, never
            // a requester left waiting for an outcome.
            OnException({});
        }
    }
    {
        std::lock_guard lock(anyTransportsMutex_);
        if (RequesterStillWaiting(task.Requester)) {
            task.Requester->ConnectEnded(id);
            return;
        }
    }
    // Opened for an object that went away meanwhile: nobody will release it but us.
    if (id != kNoID) ReleaseTransport(id);
}

bool TServerFactory::RequesterStillWaiting(ITransportStateListener* requester) {
    std::lock_guard lock(queueMutex_);
    const bool waiting = requester && connecting_ == requester;
    connecting_ = nullptr;
    return waiting && IsAnyTransportRegistered(requester);
}

std::shared_ptr<TBaseTransport> TServerFactory::OpenTransport(TFactoryTask& task) {
    {
        std::lock_guard lock(transportsLock_);
        for (const auto& t : transports_)
            if (t->SameProps(task.Props)) {
                t->AddUsage();
                return t;
            }
    }
    std::shared_ptr<TBaseTransport> t;
    {
        std::lock_guard lock(transportsLock_);
        t = NewTransport(task.TransportKind);
    }
    t->SetProps(task.Props);
    {
        // Under the AnyTransports lock, so the requester cannot go between the check and
        // the call.
        std::lock_guard lock(anyTransportsMutex_);
        std::unique_lock queueLock(queueMutex_);
        const bool waiting = connecting_ == task.Requester;
        queueLock.unlock();
        if (waiting && IsAnyTransportRegistered(task.Requester))
            task.Requester->SetListenedTransportID(t->ID());
    }
    t->Announce();
    // No factory lock while the link opens (a modem dials for minutes): lookups and the
    // bus thread go on meanwhile.
    bool connected = false;
    try {
        connected = t->Connect(&abort_);
    } catch (...) {
        t->Shutdown();  // logs its removal like any transport that could not connect
        throw;
    }
    if (!connected) {
        t->Shutdown();  // it has no thread yet: nothing to join
        return nullptr;
    }
    t->StartThread();
    std::lock_guard lock(transportsLock_);
    transports_.push_back(t);
    return t;
}

void TServerFactory::DoReleaseTransport(TFactoryTask& task) {
    LogDebug("ServerFactory ftReleaseTransport enter");
    // Out of the list, no lock held: its thread can be joined safely.
    if (std::shared_ptr<TBaseTransport> gone = std::move(task.Transport)) gone->Shutdown();
    LogDebug("ServerFactory ftReleaseTransport leave");
}

void TServerFactory::DoFreeMaster(int32_t id) {
    LogDebug("ServerFactory ftFreeMaster enter");
    std::shared_ptr<TBaseMaster> gone;
    {
        std::lock_guard lock(mastersLock_);
        for (auto it = masters_.rbegin(); it != masters_.rend(); ++it)
            if ((*it)->ID() == id) {
                gone = *it;
                masters_.erase(std::next(it).base());
                break;
            }
    }
    if (gone) {
        gone->CancelAll();
        gone->SetExchangeHandler({});
        gone->Shutdown();
    }
    LogDebug("ServerFactory ftFreeMaster leave");
}

void TServerFactory::DoTransportState(int32_t id, int32_t state) {
    std::lock_guard lock(anyTransportsMutex_);
    for (ITransportStateListener* l : anyTransports_)
        if (l->ListenedTransportID() == id) l->TransportStateChanged(id, state);
}

void TServerFactory::Shutdown() {
    {
        // The dial in progress stops; queued connections end failed without opening.
        std::lock_guard lock(queueMutex_);
        shuttingDown_ = true;
        for (TFactoryTask& t : connects_) t.Props = TVariant();
        AbortLocked();
    }
    connector_.Stop();  // first: an ending connection may queue a release
    Stop();             // performs what is queued first
    std::vector<std::shared_ptr<TBaseMaster>> masters;
    std::vector<std::shared_ptr<TBaseTransport>> transports;
    {
        std::lock_guard lock(mastersLock_);
        masters.swap(masters_);
    }
    for (auto& m : masters) {
        m->CancelAll();
        m->SetExchangeHandler({});
        m->Shutdown();
    }
    {
        std::lock_guard lock(transportsLock_);
        transports.swap(transports_);
    }
    for (auto& t : transports) t->Shutdown();
}

}  // namespace trelon
