#include "call_line.h"

namespace trelon {

namespace {
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString kGone = QStringLiteral("the object was released before the call was served");
}  // namespace

struct TCallLine::TState {
    std::mutex Mutex;  // leaf
    bool Busy = false;
    bool Closed = false;
    std::deque<TJob> Queue;
    std::shared_ptr<TBusReply> Current;  // the call being served aside
};

TCallLine::TCallLine() : state_(std::make_shared<TState>()) {}

TCallLine::~TCallLine() {
    Close();
    if (worker_.joinable()) worker_.join();
}

void TCallLine::Close() {
    std::deque<TJob> left;
    std::shared_ptr<TBusReply> current;
    {
        std::lock_guard lock(state_->Mutex);
        if (state_->Closed) return;
        state_->Closed = true;
        left.swap(state_->Queue);
        current = std::move(state_->Current);
    }
    if (current) current->Fail(kGone);
    for (TJob& job : left) job.Reply->Fail(kGone);
}

void TCallLine::Answer(TBusReply& reply, const TOp& op) {
    try {
        reply.Reply(op());
    } catch (const EBusInvalidArgs& e) {
        reply.Error(kInvalidArgs, QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        reply.Fail(QString::fromUtf8(e.what()));
    }
}

void TCallLine::Run(TBusCall& call, TOp op) {
    {
        std::unique_lock lock(state_->Mutex);
        if (state_->Closed) {
            lock.unlock();
            call.Fail(kGone);
            return;
        }
        if (state_->Busy) {
            state_->Queue.push_back({call.Delay(), std::move(op)});
            return;
        }
    }
    call.Reply(op());  // a failure goes back to the dispatcher, which fails the call
}

void TCallLine::RunAside(TBusCall& call, TOp op) {
    TJob job{call.Delay(), std::move(op)};
    {
        std::unique_lock lock(state_->Mutex);
        if (state_->Closed) {
            lock.unlock();
            job.Reply->Fail(kGone);
            return;
        }
        if (state_->Busy) {
            state_->Queue.push_back(std::move(job));
            return;
        }
        state_->Busy = true;
        state_->Current = job.Reply;  // from now on closing the line answers it
    }
    // The previous thread left the line free: it has ended or is just returning.
    if (worker_.joinable()) worker_.join();
    worker_ = std::thread(Serve, state_, std::move(job));
}

// The line's thread: this job, then whatever queued behind it, then the line is free. It
// holds only shared state, so the line may close meanwhile; its answers are then dropped.
void TCallLine::Serve(const std::shared_ptr<TState>& state, TJob job) {
    for (;;) {
        {
            std::lock_guard lock(state->Mutex);
            if (state->Closed) return;  // answered by the closing
        }
        Answer(*job.Reply, job.Op);
        std::lock_guard lock(state->Mutex);
        state->Current.reset();
        if (state->Closed || state->Queue.empty()) {
            state->Busy = false;
            return;
        }
        job = std::move(state->Queue.front());
        state->Queue.pop_front();
        state->Current = job.Reply;
    }
}

}  // namespace trelon
