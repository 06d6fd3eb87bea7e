#include "tftp_fixture.h"

#include <algorithm>

#include "log_text.h"
#include "transports/tftp/tftp_transports.h"

namespace trelon::test {

namespace {

constexpr int kRecorderKind = 93;
constexpr auto kGuard = std::chrono::seconds(30);

}  // namespace

void TTaskRecorder::AcceptAnswer(TTransportTaskPtr task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    cv_.notify_all();
}

TTransportTaskPtr TTaskRecorder::Next() {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, kGuard, [&] { return !tasks_.empty(); })) return nullptr;
    TTransportTaskPtr t = std::move(tasks_.front());
    tasks_.pop_front();
    return t;
}

TVariant TftpProps(const TTftpOptions& o) {
    return TVariant::Array(
        vtVariant, {TVariant(int32_t(tkTrivialFTP)), TVariant(o.Host), TVariant(o.Port),
                    TVariant(o.ReadTimeout), TVariant(o.UseSocks), TVariant(o.ProxyHost),
                    TVariant(o.ProxyPort), TVariant(o.ProxyUser), TVariant(o.ProxyPassword)});
}

TTftpOptions Direct(int32_t port, int32_t readTimeout) {
    TTftpOptions o;
    o.Port = port;
    o.ReadTimeout = readTimeout;
    return o;
}

TftpTest::TftpTest() {
    RegisterTftpTransport(Factory());
    Factory().RegisterMasterKind(kRecorderKind, [] { return std::make_shared<TTaskRecorder>(); });
    int32_t id = Factory().CreateMaster(TVariant::Array(vtVariant, {TVariant(kRecorderKind)}), {});
    master_ = std::dynamic_pointer_cast<TTaskRecorder>(Factory().FindMaster(id));
}

TftpTest::~TftpTest() {
    master_.reset();
    factory_.Stop();
    PrintLogOnFailure(factory_.LogDir());
}

void TftpTest::Queue(int32_t transportID, const TBytes& request) {
    std::shared_ptr<TBaseTransport> t = Factory().FindTransport(transportID);
    ASSERT_TRUE(t) << "no transport " << transportID;
    TTransportTaskPtr task = t->NewTask();
    task->MasterID = master_->ID();
    task->QID = 1;
    task->DataLen = int32_t(request.size());
    std::copy(request.begin(), request.end(), task->Data.begin());
    ASSERT_TRUE(t->AddTask(task));
}

std::optional<TBytes> TftpTest::NextAnswer() {
    TTransportTaskPtr task = master_->Next();
    if (!task) throw std::runtime_error("the transport gave no task back");
    if (task->DataLen == 0) return std::nullopt;
    return TBytes(task->Data.begin(), task->Data.begin() + task->DataLen);
}

std::optional<TBytes> TftpTest::Exchange(int32_t transportID, const TBytes& request) {
    Queue(transportID, request);
    return NextAnswer();
}

}  // namespace trelon::test
