#include "tftp_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>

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
    // A parameterised test's name holds a '/': one folder all the same.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = std::filesystem::temp_directory_path() /
           ("tftp_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "TrelonSrv.ini") << "[LogKeeper]\nKeepLog=1\n";
    log_ = std::make_unique<TLogKeeperScope>(
        TLogKeeperOptions{(dir_ / "TrelonSrv.ini").string(), (dir_ / "Logs").string(), {}});
    scope_ = std::make_unique<TServerFactoryScope>();
    RegisterTftpTransport(Factory());
    Factory().RegisterMasterKind(kRecorderKind, [] { return std::make_shared<TTaskRecorder>(); });
    int32_t id = Factory().CreateMaster(TVariant::Array(vtVariant, {TVariant(kRecorderKind)}), {});
    master_ = std::dynamic_pointer_cast<TTaskRecorder>(Factory().FindMaster(id));
}

TftpTest::~TftpTest() {
    master_.reset();
    scope_.reset();
    log_.reset();
    PrintLogOnFailure(dir_ / "Logs");
    std::filesystem::remove_all(dir_);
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

std::string TftpTest::Log() {
    WaitLogWritten();
    return ReadLogFolder(dir_ / "Logs");
}

}  // namespace trelon::test
