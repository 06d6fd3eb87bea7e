// The modem substitute's state machine, bytes in and out with the time given.
#include <gtest/gtest.h>

#include "hayes_engine.h"

namespace trelon::modem::test {
namespace {

using namespace std::chrono_literals;

// Each test drives one engine on a simulated clock: now_ moves only through After(), so every
// delay in the engine is checked to the millisecond without real waiting.
class HayesEngine : public ::testing::Test {
  protected:
    // Sends text at the current moment; what came back at once.
    std::string In(const std::string& text) {
        // The bytes go in stamped with the current now_; only what the engine gives back at once
        // is returned, and anything it holds for later shows up through After().
        TBytes out = engine_.Receive(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
            now_);
        return std::string(out.begin(), out.end());
    }
    std::string After(std::chrono::milliseconds pause) {
        // The clock moves first and Tick() comes second, so output due by the new moment, such as
        // a dial result or a held rest of a word, is released by this call.
        now_ += pause;
        TBytes out = engine_.Tick(now_);
        return std::string(out.begin(), out.end());
    }
    std::string Online() {
        // The handler answers each data frame with its bytes reversed, so the data tests can tell
        // "cba" as the device's answer to "abc".
        engine_.SetDataHandler([](std::span<const uint8_t> frame) {
            TBytes answer(frame.rbegin(), frame.rend());
            return answer;
        });
        // E0 first, so the dial's result below arrives without an echo in front of it.
        In("ATE0\r");
        In("ATDT1\r");
        // With no script and no delay set, the dial gives CONNECT within 1 ms.
        EXPECT_EQ(After(1ms), "\r\nCONNECT 115200\r\n");
        return "";
    }

    THayesEngine engine_;
    // The clock starts at the real moment but never moves on its own.
    TClock::time_point now_ = TClock::now();
};

TEST_F(HayesEngine, EchoesUntilE0AndHuntsForAT) {
    // The "xy" before "AT" is echoed but skipped by the hunt for "AT", and echo is on because E0
    // has not been sent yet.
    EXPECT_EQ(In("xyAT\r"), "xyAT\r\r\nOK\r\n");
    EXPECT_EQ(In("&D2\r"), "&D2\r");  // no "AT": no answer
    // E0 takes effect only after its own line, so this line is still echoed in front of its OK.
    EXPECT_EQ(In("AT E0 V1\r"), "AT E0 V1\r\r\nOK\r\n");
    EXPECT_EQ(In("AT&K0\r"), "\r\nOK\r\n");
    // Offline, "+++" is no escape: it is skipped like the "xy" above, and only "ATH0" is recorded.
    EXPECT_EQ(In("+++ATH0\r"), "\r\nOK\r\n");
    // Only lines that held "AT" are recorded, from "AT" up to the CR, so "&D2" is missing.
    EXPECT_EQ(engine_.Commands(), (std::vector<std::string>{"AT", "AT E0 V1", "AT&K0", "ATH0"}));
}

TEST_F(HayesEngine, DialsWithScriptedResultsAfterTheDelay) {
    // One result is used per dial; the empty one means no answer at all, and once the list runs
    // out a dial connects.
    engine_.SetDialResults({"BUSY", "NO DIALTONE", ""});
    engine_.SetDialDelay(500ms);
    In("ATE0\r");
    for (const char* result : {"BUSY", "NO DIALTONE"}) {
        SCOPED_TRACE(result);
        EXPECT_EQ(In("ATDT5\r"), "");
        EXPECT_EQ(After(499ms), "");
        // The result is due exactly at the 500 ms delay: nothing at 499 ms, the word at 500 ms.
        EXPECT_EQ(After(1ms), std::string("\r\n") + result + "\r\n");
        EXPECT_FALSE(engine_.Online());
    }
    // A pulse dial takes the next scripted result just as a tone dial does.
    EXPECT_EQ(In("ATDP5\r"), "");  // scripted silence
    EXPECT_EQ(After(10s), "");
    EXPECT_EQ(In("ATDT5\r"), "");
    EXPECT_EQ(After(500ms), "\r\nCONNECT 115200\r\n");
    EXPECT_TRUE(engine_.Online());
}

TEST_F(HayesEngine, AKeyDuringADialAbortsIt) {
    engine_.SetDialDelay(5s);
    In("ATE0\r");
    In("ATDT5\r");
    // Any byte during the dial aborts it at once, and no late result follows even past the delay.
    EXPECT_EQ(In("+"), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(After(10s), "");
    EXPECT_FALSE(engine_.Online());
}

TEST_F(HayesEngine, RefusedAndSilentCommandsAndABanner) {
    engine_.SetBanner("Hello");
    engine_.SetRefused("ATZ");
    // The refusal matches "atz" against "ATZ" regardless of case, and the banner goes out before
    // ERROR without a CR LF of its own.
    EXPECT_EQ(In("atz\r"), "atz\rHello\r\nERROR\r\n");
    EXPECT_EQ(In("AT\r"), "AT\r\r\nOK\r\n");
    engine_.SetSilent(true);
    // Silent mode keeps the echo but drops the result.
    EXPECT_EQ(In("AT\r"), "AT\r");
}

TEST_F(HayesEngine, IgnoredCommandsAndAPauseInsideEachWord) {
    engine_.SetIgnored("AT&K");
    engine_.SetWordPause(100ms);
    // An ignored command is echoed and gets no answer, yet it is still recorded (see Commands
    // below).
    EXPECT_EQ(In("at&k0\r"), "at&k0\r");
    // With a word pause, a result goes out only up to its first letter, and the rest "K\r\n" is
    // held for 100 ms.
    EXPECT_EQ(In("AT\r"), "AT\r\r\nO");
    EXPECT_EQ(In("AT\r"), "AT\r");  // behind the held rest
    EXPECT_EQ(After(99ms), "");
    // At 100 ms the held rest of the first OK goes out, followed by the second OK in full.
    EXPECT_EQ(After(1ms), "K\r\n\r\nOK\r\n");
    EXPECT_EQ(engine_.Commands(), (std::vector<std::string>{"at&k0", "AT", "AT"}));
}

TEST_F(HayesEngine, OnLineFramesGoToTheDeviceAndBack) {
    Online();
    EXPECT_EQ(In("abc"), "");
    // The device's answer comes 20 ms after the frame, not at 19 ms.
    EXPECT_EQ(After(19ms), "");
    EXPECT_EQ(After(1ms), "cba");
}

// "+++" is the escape only inside a guard time of silence on both sides.
TEST_F(HayesEngine, EscapeNeedsTheGuardTimeOnBothSides) {
    Online();
    After(2s);
    In("x+++ATH0\r");  // no silence before: data
    After(2s);
    EXPECT_TRUE(engine_.Online());
    In("+++");
    EXPECT_EQ(After(500ms), "");
    In("A");  // no silence after: data
    After(2s);
    EXPECT_TRUE(engine_.Online());
    In("+++");
    EXPECT_EQ(After(999ms), "");
    EXPECT_EQ(After(1ms), "\r\nOK\r\n");
    EXPECT_FALSE(engine_.Online());
    EXPECT_EQ(std::string(engine_.Data().begin(), engine_.Data().end()), "x+++ATH0\r+++A");
    EXPECT_EQ(engine_.Commands().back(), "+++");
}

TEST_F(HayesEngine, CarrierDropReportsNoCarrierOnce) {
    EXPECT_TRUE(engine_.DropCarrier().empty());
    Online();
    TBytes out = engine_.DropCarrier();
    EXPECT_EQ(std::string(out.begin(), out.end()), "\r\nNO CARRIER\r\n");
    EXPECT_FALSE(engine_.Online());
    EXPECT_TRUE(engine_.DropCarrier().empty());
}

}  // namespace
}  // namespace trelon::modem::test
