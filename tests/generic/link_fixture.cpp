/*
 * Implements the scripted transports and the watched link declared in the header. The instant
 * transport keeps its port text, and the dialling transport splits its script into words in
 * SetProps and replays them in Connect, reporting each state to the factory at once. Both compare
 * props by kind and text under the tasks lock. The watched link records every reported (old, new,
 * id) change under its mutex and wakes waiters. LinkTest registers both kinds and the Modbus
 * master in its factory and closes the shared Answer gate.
 */
#include "link_fixture.h"

#include <sstream>

#include "modbus_master.h"

namespace trelon::test {

namespace {
// Bounds both the HOLD wait in Connect and WaitChanges at 30 s.
constexpr int64_t kGenerousMs = 30'000;
}

void TInstantTransport::SetProps(const TVariant& props) {
    std::lock_guard lock(TasksLock());
    port_ = props[1].ToText();
}

bool TInstantTransport::ExchangeTask(TBaseTransportTask&) {
    // Returns false whatever ended the up-to-2000 ms wait, so no exchange ever gets an answer.
    WaitAbortable(nullptr, 2000, true);
    return false;
}

bool TInstantTransport::SameProps(const TVariant& props) const {
    std::lock_guard lock(TasksLock());
    // props[0] is the kind and props[1] the text, the layout LinkTest::Props builds.
    return props[0].ToInt() == Kind() && props[1].ToText() == port_;
}

void TDiallingTransport::SetProps(const TVariant& props) {
    std::lock_guard lock(TasksLock());
    script_ = props[1].ToText();
    std::istringstream words(script_);
    // Clearing first makes a repeated SetProps replace the words: "BUSY HOLD" gives exactly
    // {"BUSY", "HOLD"}.
    attempts_.clear();
    for (std::string w; words >> w;) attempts_.push_back(w);
}

bool TDiallingTransport::SameProps(const TVariant& props) const {
    std::lock_guard lock(TasksLock());
    return props[0].ToInt() == Kind() && props[1].ToText() == script_;
}

TEvent& TDiallingTransport::Answer() {
    // Function-local statics are shared by every dialling transport, and manual reset keeps Answer
    // open until LinkTest resets it.
    static TEvent e(TEventReset::Manual);
    return e;
}

TEvent& TDiallingTransport::Dialling() {
    static TEvent e(TEventReset::Manual);
    return e;
}

void TDiallingTransport::Announce(int32_t state) {
    ServerFactory().NotifyTransportStateNow(ID(), state);
}

bool TDiallingTransport::Connect(TEvent* abort) {
    Announce(16);
    Announce(5);
    bool connected = false;
    // A failing word continues to the next attempt, and CONNECT or HOLD reaches the final break.
    // For example, "BUSY X CONNECT" announces 16, 5, 6, 10, 6, 11, 6, 15 and returns true.
    for (const std::string& a : attempts_) {
        Announce(6);
        // A throw skips Announce(15).
        if (a == "THROW") throw std::runtime_error("the port went away");
        if (a == "CONNECT") {
            connected = true;
        } else if (a == "HOLD") {
            Dialling().Set();
            // Only 0, meaning Answer was set first, counts as connected.
            const int which = WaitForEither(Answer(), *abort, kGenerousMs);
            Dialling().Reset();
            connected = which == 0;
            if (!connected) break;  // aborted: the sequence ends here
        } else {
            Announce(a == "BUSY" ? 10 : 11);
            continue;
        }
        break;
    }
    // Also reached when attempts_ is empty, giving 16, 5, 15 and false.
    Announce(15);
    return connected;
}

std::ostream& operator<<(std::ostream& os, const TChange& c) {
    return os << "(" << c.Old << "," << c.New << "," << c.ID << ")";
}

TWatchedLink::TWatchedLink()
    : link_(std::make_unique<TAnyTransportLink>([this](int32_t o, int32_t n, int32_t id) {
          std::lock_guard lock(mutex_);
          changes_.push_back({o, n, id});
          cv_.notify_all();
      })) {}

std::vector<TChange> TWatchedLink::WaitChanges(size_t n) {
    std::unique_lock lock(mutex_);
    // May return after the 30 s timeout with fewer than n changes, or with more than n.
    cv_.wait_for(lock, std::chrono::milliseconds(kGenerousMs),
                 [&] { return changes_.size() >= n; });
    return changes_;
}

std::vector<TChange> TWatchedLink::Changes() {
    std::lock_guard lock(mutex_);
    return changes_;
}

LinkTest::LinkTest() {
    Factory().RegisterTransportKind(kOpensAtOnce,
                                    [] { return std::make_shared<TInstantTransport>(); });
    Factory().RegisterTransportKind(kDials, [] { return std::make_shared<TDiallingTransport>(); });
    RegisterModbusMaster(Factory());
    // Without this, a Set left by an earlier test would connect the first HOLD at once.
    TDiallingTransport::Answer().Reset();
}

TVariant LinkTest::Props(int kind, const char* what) {
    return TVariant::Array(vtVariant, {TVariant(kind), TVariant(what)});
}

}  // namespace trelon::test
