// The calls of one bus object, served one after another without ever holding up the bus
// thread: a call that has to wait (an in-place request) is answered later from a thread of
// its own, and the calls that arrive meanwhile queue behind it and are answered in order.
#pragma once

#include <QVariantList>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "bus_call.h"

namespace trelon {

class TCallLine {
  public:
    // What a call does; returns the reply's out-arguments or throws to fail the call.
    using TOp = std::function<QVariantList()>;

    TCallLine();
    // Closes the line, then waits for the thread of a call being served to end: bounded by
    // that call's own time-out (end its wait first to return at once).
    ~TCallLine();
    TCallLine(const TCallLine&) = delete;
    TCallLine& operator=(const TCallLine&) = delete;

    // Serves the call now on the bus thread when the line is free, else queues it.
    void Run(TBusCall& call, TOp op);
    // Serves the call on a thread of its own and answers it when done; the line stays
    // busy (later calls queue) until it and the calls queued behind it are done.
    void RunAside(TBusCall& call, TOp op);
    // Answers every call still waiting, and the one being served, with an error; the call
    // being served keeps running on its thread but its answer is no longer sent. Later calls
    // are refused with the same error.
    void Close();

  private:
    struct TState;
    struct TJob {
        std::shared_ptr<TBusReply> Reply;
        TOp Op;
    };
    static void Serve(const std::shared_ptr<TState>& state, TJob job);
    static void Answer(TBusReply& reply, const TOp& op);

    std::shared_ptr<TState> state_;
    std::thread worker_;  // serves the calls aside; the bus thread alone starts and joins it
};

}  // namespace trelon
