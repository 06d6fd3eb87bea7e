/*
 * Drives the modem's behaviour byte by byte. Receive sends each byte from the computer to
 * CommandByte, which edits the line and calls Execute, or, when on line, to DataByte, which
 * gathers data frames and escape pluses. Anything that depends on elapsed time is left to Tick.
 * NextDue reports the earliest of the same four waits that Tick checks, so a caller can sleep
 * until then. Every reply passes through Result, which adds the banner and line breaks and can
 * hold back part of a word. held_, pendingDial_, pluses_ and frame_ are the state shared by the
 * immediate and timed paths.
 */
#include "hayes_engine.h"

#include <algorithm>
#include <cctype>

namespace trelon::modem {

namespace {

// Works on a copy; the cast to unsigned char keeps toupper defined for bytes above 127.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// rfind from position 0 is a prefix test, so "connect 9600" matches as well as "CONNECT 115200".
bool StartsOnLine(const std::string& result) {
    std::string upper = Upper(result);
    return upper.rfind("CONNECT", 0) == 0 || upper.rfind("CARRIER", 0) == 0;
}

void Append(TBytes& out, const TBytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

}  // namespace

TBytes THayesEngine::Result(const std::string& text, TClock::time_point now) {
    // With a word pause the text splits at half its length: "OK" gives "\r\nO" now and "K\r\n"
    // once the pause has passed.
    const size_t cut = wordPause_.count() > 0 ? text.size() / 2 : text.size();
    std::string head = banner_ + "\r\n" + text.substr(0, cut);
    std::string tail = text.substr(cut) + "\r\n";
    // The banner goes out in front of one result only.
    banner_.clear();
    // Behind a result still held back, the whole of this one waits too.
    if (!held_.empty() || cut < text.size()) {
        // The first held result arms heldDue_ and sends its head at once.
        if (held_.empty()) {
            heldDue_ = now + wordPause_;
            held_.assign(tail.begin(), tail.end());
            return TBytes(head.begin(), head.end());
        }
        // A later result, head included, joins the queue behind the earlier one and goes out at
        // the same heldDue_, so the order is kept.
        head += tail;
        held_.insert(held_.end(), head.begin(), head.end());
        return {};
    }
    head += tail;
    return TBytes(head.begin(), head.end());
}

TBytes THayesEngine::Receive(std::span<const uint8_t> bytes, TClock::time_point now) {
    TBytes out;
    for (uint8_t b : bytes) {
        if (online_)
            DataByte(b, now);
        else
            CommandByte(b, out, now);
        // Updated in both modes, because the escape's guard times are measured from this moment.
        lastByte_ = now;
    }
    return out;
}

void THayesEngine::DataByte(uint8_t b, TClock::time_point now) {
    // The escape begins only after a guard time of silence; the pluses wait until the
    // trailing silence tells whether they were the escape or data.
    if (b == '+' && pluses_ == 0 && now - lastByte_ >= kGuardTime && frame_.empty()) {
        pluses_ = 1;
        return;
    }
    // The second and third pluses count however closely they follow. A fourth '+' falls through:
    // the three held pluses become data, followed by the fourth.
    if (b == '+' && pluses_ > 0 && pluses_ < 3) {
        ++pluses_;
        return;
    }
    // Any other byte first turns held pluses into data, so they keep their place in front of it.
    FlushPluses(now);
    frame_.push_back(b);
    data_.push_back(b);
    frameAt_ = now;
}

void THayesEngine::FlushPluses(TClock::time_point now) {
    for (; pluses_ > 0; --pluses_) {
        frame_.push_back('+');
        data_.push_back('+');
    }
    // Restarts the frame-gap timer even when no pluses were held.
    frameAt_ = now;
}

void THayesEngine::CommandByte(uint8_t b, TBytes& out, TClock::time_point now) {
    if (pendingDial_) {
        // Any key aborts a dial in progress.
        pendingDial_.reset();
        Append(out, Result("NO CARRIER", now));
        return;
    }
    // The echo comes before any line handling, so CR and bytes thrown away in the hunt are echoed
    // as well.
    if (echo_) out.push_back(b);
    char c = char(std::toupper(b));
    if (b == '\r') {
        std::string line = line_;
        line_.clear();
        // Shorter lines, such as a lone "A" then CR, get no answer.
        if (line.size() >= 2) Execute(line, out, now);
        return;
    }
    // Hunting for "AT": anything before it is thrown away.
    if (line_.empty() && c != 'A') return;
    // A second 'A' restarts the hunt, so "AAT" still yields "AT". The byte is kept in its original
    // case.
    if (line_.size() == 1 && c != 'T') {
        line_.clear();
        if (c == 'A') line_.push_back(char(b));
        return;
    }
    // Past 256 characters further bytes are dropped, but the line still runs on CR.
    if (line_.size() < 256) line_.push_back(char(b));
}

void THayesEngine::Execute(const std::string& line, TBytes& out, TClock::time_point now) {
    // Recorded before the silent, ignored and refused checks, so those lines show up in Commands
    // too.
    commands_.push_back(line);
    std::string upper = Upper(line);
    if (silent_ || (!ignored_.empty() && upper.rfind(Upper(ignored_), 0) == 0)) return;
    if (!refused_.empty() && upper.rfind(Upper(refused_), 0) == 0) {
        Append(out, Result("ERROR", now));
        return;
    }
    // Parsing starts after "AT". Each letter takes at most one following digit through digit(),
    // which advances i: "ATE0V1" turns echo off, consumes the 1 after V, and answers OK.
    for (size_t i = 2; i < upper.size(); ++i) {
        char c = upper[i];
        auto digit = [&] {
            return i + 1 < upper.size() && std::isdigit((unsigned char)upper[i + 1])
                       ? upper[++i] - '0'
                       : 0;
        };
        switch (c) {
            case ' ':
                break;
            case 'E':
                echo_ = digit() != 0;
                break;
            case 'H':
                digit();
                online_ = false;
                break;
            case 'D': {
                std::string result = kDefaultDialResult;
                if (!dialResults_.empty()) {
                    result = dialResults_.front();
                    dialResults_.pop_front();
                }
                // An empty scripted result leaves no dial pending and sends no reply, not even OK.
                if (result.empty()) return;  // never answers
                pendingDial_ = result;
                dialDue_ = now + dialDelay_;
                // The rest of the line is the number and is not parsed: "ATDT123" gets no OK, and
                // its result comes later from Tick.
                return;
            }
            case '&':
                // Skips the character after '&', then takes an optional digit, as in "&C1".
                if (i + 1 < upper.size()) ++i;
                digit();
                break;
            default:
                if (!std::isalpha((unsigned char)c)) {
                    Append(out, Result("ERROR", now));
                    return;
                }
                digit();
        }
    }
    Append(out, Result("OK", now));
}

TBytes THayesEngine::Tick(TClock::time_point now) {
    TBytes out;
    // Held text is flushed first, so half a word goes out ahead of a dial result that falls due in
    // the same tick.
    if (!held_.empty() && now >= heldDue_) {
        Append(out, held_);
        held_.clear();
    }
    if (pendingDial_ && now >= dialDue_) {
        std::string result = *pendingDial_;
        pendingDial_.reset();
        Append(out, Result(result, now));
        // Going on line starts from a clean escape count and an empty frame.
        if (StartsOnLine(result)) {
            online_ = true;
            pluses_ = 0;
            frame_.clear();
        }
    }
    // Three pluses become the escape only after the trailing guard time of silence since the last
    // byte.
    if (online_ && pluses_ == 3 && now - lastByte_ >= kGuardTime) {
        pluses_ = 0;
        online_ = false;
        commands_.push_back("+++");
        Append(out, Result("OK", now));
    }
    // A frame ends after kDataFrameGap of silence. Without a handler the frame is dropped and
    // nothing is answered.
    if (online_ && !frame_.empty() && now - frameAt_ >= kDataFrameGap) {
        TBytes frame;
        frame.swap(frame_);
        if (handler_) Append(out, handler_(frame));
    }
    return out;
}

// Each consider call matches one of the conditions in Tick.
std::optional<TClock::time_point> THayesEngine::NextDue() const {
    std::optional<TClock::time_point> due;
    auto consider = [&](TClock::time_point t) {
        if (!due || t < *due) due = t;
    };
    if (!held_.empty()) consider(heldDue_);
    if (pendingDial_) consider(dialDue_);
    if (online_ && pluses_ == 3) consider(lastByte_ + kGuardTime);
    if (online_ && !frame_.empty()) consider(frameAt_ + kDataFrameGap);
    return due;
}

TBytes THayesEngine::DropCarrier() {
    if (!online_) return {};
    online_ = false;
    pluses_ = 0;
    frame_.clear();
    // No moment is passed in, so any held-back part is timed from the current clock.
    return Result("NO CARRIER", TClock::now());
}

}  // namespace trelon::modem
