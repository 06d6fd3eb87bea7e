// A Hayes-style modem as a pure state machine: bytes from the computer go in with the moment
// they arrived, bytes to the computer come out. Command mode echoes (until E0), hunts for
// "AT" and answers each command line; a dial answers with the next scripted result after the
// dial delay; a CONNECT (or CARRIER) result puts it on line, where bytes go to the data
// handler (the remote device) frame by frame and its answers come back; "+++" with a second
// of silence before and after it returns to command mode with OK, and "+++" without the
// silence is data like any other bytes.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace trelon::modem {

using TClock = std::chrono::steady_clock;
using TBytes = std::vector<uint8_t>;
// The remote device: an answer (possibly empty) to each frame it receives.
using TDataHandler = std::function<TBytes(std::span<const uint8_t> frame)>;

// Silence around "+++" for the escape, and the silence that ends a data frame.
inline constexpr std::chrono::milliseconds kGuardTime{1000};
inline constexpr std::chrono::milliseconds kDataFrameGap{20};
// The result of a dial when the script has none left.
inline constexpr const char* kDefaultDialResult = "CONNECT 115200";

class THayesEngine {
  public:
    // Takes bytes from the computer; returns what the modem sends back at once.
    TBytes Receive(std::span<const uint8_t> bytes, TClock::time_point now);
    // Lets time pass: a dial result falls due, an escape's trailing silence ends, a data
    // frame's gap ends.
    TBytes Tick(TClock::time_point now);
    // The next moment Tick has something to do; none when nothing waits.
    std::optional<TClock::time_point> NextDue() const;
    // The remote end hangs up: "NO CARRIER" and back to command mode. Nothing when off line.
    TBytes DropCarrier();

    // Knobs. Results of the coming dials, in order ("" for no reply at all).
    void SetDialResults(std::deque<std::string> results) { dialResults_ = std::move(results); }
    void AddDialResult(std::string result) { dialResults_.push_back(std::move(result)); }
    void SetDialDelay(std::chrono::milliseconds delay) { dialDelay_ = delay; }
    void SetDataHandler(TDataHandler handler) { handler_ = std::move(handler); }
    // Command lines starting with this text (any case) are answered "ERROR".
    void SetRefused(std::string prefix) { refused_ = std::move(prefix); }
    // Text sent once, in front of the next result (a long banner, garbage).
    void SetBanner(std::string text) { banner_ = std::move(text); }
    // Answers no command at all (a modem switched off behind a live port).
    void SetSilent(bool silent) { silent_ = silent; }
    // Command lines starting with this text (any case) are not answered.
    void SetIgnored(std::string prefix) { ignored_ = std::move(prefix); }
    // Pauses this long in the middle of each result word (a modem busy with something else).
    void SetWordPause(std::chrono::milliseconds pause) { wordPause_ = pause; }

    bool Online() const { return online_; }
    bool Echo() const { return echo_; }
    // Command lines as received ("ATDT123"), with "+++" for each escape taken.
    const std::vector<std::string>& Commands() const { return commands_; }
    // Every byte passed on to the remote device.
    const TBytes& Data() const { return data_; }

  private:
    TBytes Result(const std::string& text, TClock::time_point now);
    void CommandByte(uint8_t b, TBytes& out, TClock::time_point now);
    void Execute(const std::string& line, TBytes& out, TClock::time_point now);
    void DataByte(uint8_t b, TClock::time_point now);
    void FlushPluses(TClock::time_point now);

    std::deque<std::string> dialResults_;
    std::chrono::milliseconds dialDelay_{0};
    TDataHandler handler_;
    std::string refused_;
    std::string banner_;
    bool silent_ = false;
    std::string ignored_;
    std::chrono::milliseconds wordPause_{0};
    TBytes held_;  // the rest of a result after the word pause
    TClock::time_point heldDue_{};

    bool echo_ = true;
    bool online_ = false;
    std::string line_;
    std::optional<std::string> pendingDial_;  // the result the dial in progress will give
    TClock::time_point dialDue_{};
    int pluses_ = 0;
    TClock::time_point lastByte_{};  // the last byte from the computer
    TBytes frame_;
    TClock::time_point frameAt_{};
    std::vector<std::string> commands_;
    TBytes data_;
};

}  // namespace trelon::modem
