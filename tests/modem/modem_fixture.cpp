/*
 * Records the link states a factory announces and builds a fixture that connects a modem transport
 * to the Hayes substitute through that factory. TStateRecorder keeps the states, the connect's end
 * and the transport identifier under one mutex, and each change wakes the waiting test thread
 * through the condition variable. The fixture writes the port settings, registers the modem
 * transport kind and the recorder, then opens the substitute. Connect clears the recorder, queues
 * the connect and waits for its end. The destructor stops the factory before the modem goes, and
 * prints the log on failure.
 */
#include "modem_fixture.h"

#include <fstream>

#include "log_text.h"
#include "tolerant_settings.h"
#include "transports/modem_transports.h"

namespace trelon::test {

namespace {

// This bound applies only to WaitState; WaitFinished takes its own timeout.
constexpr auto kGuard = std::chrono::seconds(40);

}  // namespace

int32_t TStateRecorder::ListenedTransportID() const {
    std::lock_guard lock(mutex_);
    return id_;
}

void TStateRecorder::SetListenedTransportID(int32_t id) {
    std::lock_guard lock(mutex_);
    id_ = id;
}

void TStateRecorder::TransportStateChanged(int32_t, int32_t state) {
    std::lock_guard lock(mutex_);
    // The identifier is ignored, and every state is appended in order of arrival, repeats
    // included, so CountOf can count them.
    states_.push_back(state);
    cv_.notify_all();
}

void TStateRecorder::ConnectFinished() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    cv_.notify_all();
}

void TStateRecorder::ConnectEnded(int32_t id) {
    SetListenedTransportID(id);
    // The single end call is turned into the two-call form: state 1 when an identifier came, state
    // 0 for kNoID, then the finish.
    TransportStateChanged(id, id != kNoID ? 1 : 0);
    ConnectFinished();
}

std::vector<int32_t> TStateRecorder::States() {
    std::lock_guard lock(mutex_);
    // A copy, so the caller can read it without holding the lock.
    return states_;
}

int TStateRecorder::CountOf(int32_t state) {
    std::lock_guard lock(mutex_);
    return int(std::count(states_.begin(), states_.end(), state));
}

void TStateRecorder::Clear() {
    std::lock_guard lock(mutex_);
    states_.clear();
    finished_ = false;
    // The identifier is reset too, so a connect that fails after Clear reads kNoID rather than an
    // earlier transport's id.
    id_ = kNoID;
}

bool TStateRecorder::WaitFinished(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // Returns false on timeout; the predicate also catches a finish that came before the wait
    // began.
    return cv_.wait_for(lock, timeout, [&] { return finished_; });
}

bool TStateRecorder::WaitState(int32_t state) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, kGuard, [&] {
        // The state is searched for anywhere in the list, so one recorded earlier returns at once.
        return std::find(states_.begin(), states_.end(), state) != states_.end();
    });
}

ModemTest::ModemTest() : comSettings_{(dir_.Path() / "com.ini").string()} {
    // The settings file exists before the transport kind is registered with these settings.
    std::ofstream(comSettings_.SettingsPath) << kWideGapSettings;
    RegisterModemTransport(Factory(), comSettings_);
    Factory().RegisterAnyTransport(&states_);
    NewModem();
}

ModemTest::~ModemTest() {
    // The factory goes first: its transports hang up while the modem still listens.
    Factory().UnregisterAnyTransport(&states_);
    master_.reset();
    factory_.StopFactory();
    modem_.reset();
    WaitLogWritten();
    // Printed after WaitLogWritten, so the log on disk is complete.
    PrintLogOnFailure(factory_.LogDir());
}

TVariant ModemTest::ModemProps(const TDialSettings& dial, const std::string& phone) const {
    // Element 0 is the modem kind and element 1 port A; the dial settings go to elements 7 to 12,
    // with the phone at 9.
    return TVariant::Array(
        vtVariant,
        {TVariant(int32_t(tkModem)), TVariant(PortA()), TVariant(7), TVariant(0), TVariant(2000),
         TVariant(kTolerantInterByteMs), TVariant(0), TVariant(dial.Init), TVariant(dial.Pulse),
         TVariant(phone), TVariant(dial.DialTimeoutSeconds), TVariant(dial.Attempts),
         TVariant(dial.PauseSeconds), TVariant(false), TVariant(0), TVariant(false)});
}

void ModemTest::NewModem() {
    // The old substitute is destroyed before a new one is made on the same end B.
    modem_.reset();
    modem_ = std::make_unique<modem::THayesModem>(PortB(), 115200);
}

int32_t ModemTest::Connect(const TDialSettings& dial) {
    states_.Clear();
    Factory().ConnectTransport(&states_, ModemProps(dial));
    // EXPECT rather than ASSERT: on a timeout the test goes on, and the identifier read is kNoID
    // unless one was recorded.
    EXPECT_TRUE(states_.WaitFinished()) << "the connect did not end";
    return states_.ListenedTransportID();
}

std::vector<std::string> ModemTest::Commands() {
    return modem_->With([](const modem::THayesEngine& e) { return e.Commands(); });
}

bool ModemTest::WaitLastCommand(const std::string& command) {
    return modem_->WaitUntil(
        [&](const modem::THayesEngine& e) {
            // The empty check comes first, because back() on an empty list is undefined.
            return !e.Commands().empty() && e.Commands().back() == command;
        },
        std::chrono::seconds(20));
}

void ModemTest::Release(int32_t id) {
    Factory().ReleaseTransport(id);
    // Waiting for the factory to go idle means the hang-up has finished before the caller goes on.
    Factory().WaitIdle();
}

}  // namespace trelon::test
