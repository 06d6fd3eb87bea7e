/*
 * Posts QIDs 1 to inFlight at Start and reposts each QID from its own event while running, so that
 * many requests stay in flight. Events since BeginWindow are counted, with the times of the first
 * and last kept for Rate.
 */
#include "feeder.h"

namespace trelon::bench {

TFeeder::TFeeder(TBenchClient& client, int inFlight, TReadRequest request)
    : client_(client), inFlight_(inFlight), request_(request) {
    client_.OnEvent([this](const test::TExchange& e) { OnEvent(e.QID, e.Result); });
}

void TFeeder::Start() {
    running_ = true;
    for (int qid = 1; qid <= inFlight_; ++qid) client_.Post(qid, request_);
}

void TFeeder::BeginWindow() {
    counted_ = failed_ = 0;
}

void TFeeder::OnEvent(int qid, int result) {
    auto now = TClock::now();
    ++events_;
    if (counted_++ == 0) first_ = now;
    last_ = now;
    if (result != 0) ++failed_;
    if (running_) client_.Post(qid, request_);
}

double TFeeder::Rate() const {
    double seconds = std::chrono::duration<double>(last_ - first_).count();
    // E.g. 101 events spread over 2 s give 50/s; with fewer than two events, or no time between
    // them, the rate is 0.
    return counted_ > 1 && seconds > 0 ? double(counted_ - 1) / seconds : 0;
}

}  // namespace trelon::bench
