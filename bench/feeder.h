// Keeps a client's requests in flight: posts a number of QIDs and posts each again as soon
// as its OnExchange arrives, counting the events of a measuring window.
#pragma once

#include <chrono>

#include "bench_client.h"

namespace trelon::bench {

class TFeeder {
  public:
    using TClock = std::chrono::steady_clock;

    TFeeder(TBenchClient& client, int inFlight, TReadRequest request = {});
    ~TFeeder() { client_.OnEvent(nullptr); }
    TFeeder(const TFeeder&) = delete;
    TFeeder& operator=(const TFeeder&) = delete;
    // Posts the first requests.
    void Start();
    // No more requests are posted; those in flight still count.
    void Stop() { running_ = false; }
    // Counting starts afresh with the next event.
    void BeginWindow();

    long Events() const { return events_; }    // since Start
    long Counted() const { return counted_; }  // in the window
    long Failures() const { return failed_; }  // in the window, result other than 0
    // Events per second from the first to the last event of the window.
    double Rate() const;

  private:
    void OnEvent(int qid, int result);

    TBenchClient& client_;
    const int inFlight_;
    const TReadRequest request_;
    bool running_ = false;
    long events_ = 0, counted_ = 0, failed_ = 0;
    TClock::time_point first_, last_;
};

}  // namespace trelon::bench
