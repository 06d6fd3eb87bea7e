/*
 * Runs a transport's task queue on its worker thread. AddTask queues under tasksLock_ and wakes
 * the thread; ProcessOne takes one task at a time, runs ExchangeTask, and either hands the task
 * back to its master or requeues it behind later tasks until its tries run out. Abort sets
 * closing_ and closed_, which stop the queue and end abortable waits; Shutdown then stops the
 * thread, hands leftover tasks back as dropped and closes the link. WaitAbortable is the wait a
 * concrete exchange uses, ending on its own handle, the time-out or an abort.
 */
#include "core/model/base_transport.h"

#include <algorithm>

#include "core/model/server_factory.h"
#include "log/logging.h"

namespace trelon {

TBaseTransport::TBaseTransport(uint8_t kind)
    : TWorkerThread(TThreadPriority::TimeCritical, TStopMode::Immediate),
      id_(NewObjectID()),
      kind_(kind) {}

TBaseTransport::~TBaseTransport() {
    // A transport that was never launched (a failed Connect) has no thread to stop.
    Stop();
}

void TBaseTransport::Launch() {
    Announce();
    StartThread();
}

void TBaseTransport::Announce() {
    LogMessage("Создание транспорта " + TransportDisplayName(kind_) +
               " (ID = " + std::to_string(id_) + ")");
}

void TBaseTransport::StartThread() {
    Start("transport " + std::to_string(id_));
}

// closing_ is set under tasksLock_ so AddTask and ProcessOne see it at once; closed_ resets
// manually, so once set it ends every later abortable wait that has no abort handle.
void TBaseTransport::Abort() {
    {
        std::lock_guard lock(tasksLock_);
        closing_ = true;
    }
    // The exchange in progress ends now rather than after its answer time-out.
    closed_.Set();
    InterruptWaits();
}

// Abort comes first so the running exchange returns, then Stop ends the thread; only after that
// are leftovers taken, so no ProcessOne can pop a task at the same time. Each leftover is marked
// Dropped with no data and handed back.
void TBaseTransport::Shutdown() {
    LogMessage("Удаление транспорта " + TransportDisplayName(kind_) +
               " (ID = " + std::to_string(id_) + ")");
    Abort();
    Stop();
    std::deque<TTransportTaskPtr> left;
    {
        std::lock_guard lock(tasksLock_);
        left.swap(tasks_);
    }
    for (TTransportTaskPtr& t : left) {
        t->Dropped = true;
        t->DataLen = 0;
        HandBack(std::move(t));
    }
    Disconnect();
}

TTransportTaskPtr TBaseTransport::NewTask() {
    return std::make_unique<TBaseTransportTask>();
}

// The task is taken by reference: when refused it stays with the caller, when queued it is moved
// out.
bool TBaseTransport::AddTask(TTransportTaskPtr& task) {
    {
        std::lock_guard lock(tasksLock_);
        if (closing_) return false;
        tasks_.push_back(std::move(task));
    }
    Wake();
    return true;
}

void TBaseTransport::PushTask(TTransportTaskPtr task) {
    std::lock_guard lock(tasksLock_);
    tasks_.push_back(std::move(task));
}

bool TBaseTransport::HasTasks() {
    std::lock_guard lock(tasksLock_);
    return !tasks_.empty();
}

bool TBaseTransport::Closing() {
    std::lock_guard lock(tasksLock_);
    return closing_;
}

void TBaseTransport::CancelMasterTasks(int32_t masterID) {
    std::lock_guard lock(tasksLock_);
    for (TTransportTaskPtr& t : tasks_)
        if (t->MasterID == masterID) t->Cancelled = true;
}

void TBaseTransport::CancelMasterTask(int32_t masterID, int32_t qid) {
    std::lock_guard lock(tasksLock_);
    for (TTransportTaskPtr& t : tasks_)
        if (t->MasterID == masterID && t->QID == qid) t->Cancelled = true;
}

void TBaseTransport::LogError(const std::string& text) {
    LogMessage("Ошибка в транспорте " + std::to_string(id_) + ": " + text);
}

bool TBaseTransport::HasWork() {
    std::lock_guard lock(tasksLock_);
    return !tasks_.empty() && !closing_;
}

// Cancelled tasks go back with no data and no exchange. TriesLeft drops before each attempt: with
// 3 tries, failures one and two are logged and requeued, and the third reaches 0 and finishes
// failed.
void TBaseTransport::ProcessOne() {
    TTransportTaskPtr task;
    {
        std::lock_guard lock(tasksLock_);
        if (tasks_.empty() || closing_) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
        if (task->Cancelled) {
            // Given back unperformed: the master frees it without a result.
            task->DataLen = 0;
        }
    }
    if (task->Cancelled) {
        HandBack(std::move(task));
        return;
    }
    --task->TriesLeft;
    LogData(*task, kDirectionOut, true);
    bool ok = false;
    try {
        ok = ExchangeTask(*task);
    } catch (const TSilentAbort&) {
        // An aborted exchange is a failed one; the task still gets its answer.
    } catch (const std::exception& e) {
        LogDebug("Транспорт " + std::to_string(id_) + ": " + e.what());
    }
    if (task->IsService) return;  // the transport's own task: freed here, not logged
    if (ok || task->TriesLeft <= 0) {
        Finish(std::move(task), ok);
        return;
    }
    LogData(*task, kDirectionIn, false);
    PushTask(std::move(task));  // behind whatever was queued meanwhile
}

// Data is copied only when the exchange succeeded and an answer is wanted; RxLen is clamped, so -1
// copies nothing and a length above kTaskDataCapacity is cut to it.
void TBaseTransport::Finish(TTransportTaskPtr task, bool ok) {
    if (ok && task->NeedAnswer) {
        task->DataLen = std::clamp(RxLen, 0, kTaskDataCapacity);
        std::copy_n(RxData.begin(), task->DataLen, task->Data.begin());
    } else {
        task->DataLen = 0;
    }
    if (task->NeedAnswer) LogData(*task, kDirectionIn, ok);
    HandBack(std::move(task));
}

void TBaseTransport::HandBack(TTransportTaskPtr task) {
    // The master may be gone (freed while its exchange was queued): the task is then freed.
    if (std::shared_ptr<TBaseMaster> master = ServerFactory().FindMaster(task->MasterID))
        master->AcceptAnswer(std::move(task));
}

// A negative DataLen is logged as an empty span.
void TBaseTransport::LogData(const TBaseTransportTask& task, int32_t direction, bool success) {
    if (task.IsService) return;
    LogTransportData(id_, direction, success,
                     std::span<const uint8_t>(task.Data.data(), size_t(std::max(task.DataLen, 0))));
}

void TBaseTransport::OnException(const std::string& message) {
    LogDebug("Транспорт " + std::to_string(id_) + ": Exception (" + message +
             ") caught in Execute");
}

void TBaseTransport::SetAbortHandle(TEvent* abort) {
    std::lock_guard lock(tasksLock_);
    abortHandle_ = abort;
}

// A non-abortable wait without a handle returns true at once. Otherwise the abort handle is read
// under the lock, with closed_ used when none is set. WaitForEither giving 0 means handle was set,
// a negative value the time-out; any other outcome resets the abort handle for the next exchange,
// while closed_ stays set, and throws TSilentAbort, which ProcessOne counts as a failed exchange.
bool TBaseTransport::WaitAbortable(TEvent* handle, int64_t milliseconds, bool abortable) {
    if (!abortable) return handle ? !handle->Wait(milliseconds) : true;
    TEvent* abort = nullptr;
    {
        std::lock_guard lock(tasksLock_);
        abort = abortHandle_;
    }
    // Without an abort handle of its own the wait still ends when the transport closes.
    TEvent& ender = abort ? *abort : closed_;
    if (!handle) {
        if (!ender.Wait(milliseconds)) return true;
    } else {
        int which = WaitForEither(*handle, ender, milliseconds);
        if (which == 0) return false;
        if (which < 0) return true;
    }
    if (abort) abort->Reset();
    throw TSilentAbort();
}

}  // namespace trelon
