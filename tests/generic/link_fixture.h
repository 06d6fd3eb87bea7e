// A factory and a log keeper for one test, with two transport kinds whose links the test
// scripts: kind 0 opens at once (a serial port), kind 2 dials (a modem announcing its
// states as it goes), and an AnyTransport link whose state changes are collected.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "any_transport_link.h"
#include "core/model/server_factory.h"
#include "logged_factory.h"
#include "test_dir.h"

namespace trelon::test {

inline constexpr int kOpensAtOnce = 0;
inline constexpr int kDials = 2;

// Props [0, port]: port "bad" cannot be opened. Its device never answers: an exchange
// ends unanswered after 2 s (at once when the transport is shut down).
class TInstantTransport : public TBaseTransport {
  public:
    TInstantTransport() : TBaseTransport(0) {}
    void SetProps(const TVariant& props) override;
    bool Connect(TEvent*) override { return port_ != "bad"; }
    void Disconnect() override {}
    bool SameProps(const TVariant& props) const override;

  protected:
    bool ExchangeTask(TBaseTransportTask&) override;

  private:
    std::string port_;
};

// Props [2, script]: one word per dial attempt. "BUSY" (10) and any other word (11, no
// answer) end an attempt, "CONNECT" connects, "HOLD" waits for the test's Answer gate
// (connects) or for the abort, "THROW" fails with an exception. Announces 16, 5, then per
// attempt 6 and its result, and 15 at the end.
class TDiallingTransport : public TBaseTransport {
  public:
    TDiallingTransport() : TBaseTransport(2) {}
    void SetProps(const TVariant& props) override;
    bool Connect(TEvent* abort) override;
    void Disconnect() override {}
    bool SameProps(const TVariant& props) const override;
    static TEvent& Answer();
    static TEvent& Dialling();  // set while a HOLD attempt waits

  protected:
    bool ExchangeTask(TBaseTransportTask&) override { return false; }

  private:
    void Announce(int32_t state);
    std::vector<std::string> attempts_;
    std::string script_;
};

struct TChange {
    int32_t Old, New, ID;
    bool operator==(const TChange&) const = default;
};
std::ostream& operator<<(std::ostream& os, const TChange& c);

// A link with its reported changes.
class TWatchedLink {
  public:
    TWatchedLink();
    TAnyTransportLink& operator*() { return *link_; }
    TAnyTransportLink* operator->() { return link_.get(); }
    // Waits until n changes came; all of them so far.
    std::vector<TChange> WaitChanges(size_t n);
    std::vector<TChange> Changes();
    void Destroy() { link_.reset(); }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<TChange> changes_;
    std::unique_ptr<TAnyTransportLink> link_;
};

class LinkTest : public ::testing::Test {
  protected:
    LinkTest();

    TServerFactory& Factory() { return factory_.Factory(); }
    static TVariant Props(int kind, const char* what);

    TTestDir dir_{"generic"};
    TLoggedFactory factory_{dir_};
};

}  // namespace trelon::test
