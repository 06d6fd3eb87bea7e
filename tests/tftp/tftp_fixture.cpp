/*
 * Builds the TFTP transport's property array from a set of options and drives exchanges on it. The
 * constructor registers the transport with the factory and creates a recording master there. Queue
 * hands a request to a transport as a task of that master, and NextAnswer waits for the master to
 * get a task back. Teardown drops the master, stops the factory and then hands its log directory
 * to PrintLogOnFailure.
 */
#include "tftp_fixture.h"

#include <algorithm>

#include "log_text.h"
#include "transports/tftp/tftp_transports.h"

namespace trelon::test {

namespace {

// How long NextAnswer waits for a task to come back before it throws.
constexpr auto kGuard = std::chrono::seconds(30);

}  // namespace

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
    master_ = TRecordingMaster::CreateIn(Factory());
}

TftpTest::~TftpTest() {
    master_.reset();
    factory_.Stop();
    PrintLogOnFailure(factory_.LogDir());
}

void TftpTest::Queue(int32_t transportID, const TBytes& request) {
    std::shared_ptr<TBaseTransport> t = Factory().FindTransport(transportID);
    ASSERT_TRUE(t) << "no transport " << transportID;
    TTransportTaskPtr task = master_->Request(*t, request);
    ASSERT_TRUE(t->AddTask(task));
}

std::optional<TBytes> TftpTest::NextAnswer() {
    std::optional<TRecordingMaster::TAnswer> a = master_->Next(kGuard);
    if (!a) throw std::runtime_error("the transport gave no task back");
    // A task given back with no data counts as a failed exchange, so the caller gets nullopt
    // rather than an empty answer.
    if (a->Task->DataLen == 0) return std::nullopt;
    return a->Bytes();
}

std::optional<TBytes> TftpTest::Exchange(int32_t transportID, const TBytes& request) {
    Queue(transportID, request);
    return NextAnswer();
}

}  // namespace trelon::test
