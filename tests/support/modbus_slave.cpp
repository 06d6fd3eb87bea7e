#include "modbus_slave.h"

#include <pthread.h>
#include <sched.h>

#include <cerrno>

namespace trelon::test {

namespace {

// Uses up one of the counted requests; only the serving thread counts down.
bool TakeOne(std::atomic<int>& left) {
    if (left <= 0) return false;
    --left;
    return true;
}

}  // namespace

TModbusSlave::TModbusSlave(const std::string& path, int address, int baud, char parity,
                           std::chrono::milliseconds byteTimeout)
    : ctx_(modbus_new_rtu(path.c_str(), baud, parity, 8, 1)),
      map_(modbus_mapping_new(256, 256, 256, 256)) {
    modbus_set_slave(ctx_, address);
    // A pause in reading lets the thread look at stop_; libmodbus waits this long before
    // an exception answer, so keep it short.
    modbus_set_indication_timeout(ctx_, 0, 100'000);
    modbus_set_response_timeout(ctx_, 0, 1000);
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(byteTimeout).count();
    modbus_set_byte_timeout(ctx_, uint32_t(us / 1'000'000), uint32_t(us % 1'000'000));
    connected_ = modbus_connect(ctx_) == 0;
    thread_ = std::thread([this] { Serve(); });
}

TModbusSlave::~TModbusSlave() {
    stop_ = true;
    thread_.join();
    modbus_close(ctx_);
    modbus_mapping_free(map_);
    modbus_free(ctx_);
}

void TModbusSlave::Serve() {
    // A device answers in its own time, not when a loaded test machine gets round to it:
    // the lowest real-time priority where the system grants it. The thread only ever
    // sleeps in select(), so it cannot starve others.
    sched_param param{};
    param.sched_priority = ::sched_get_priority_min(SCHED_FIFO);
    ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param);
    uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    while (!stop_ && connected_) {
        int n = modbus_receive(ctx_, query);
        if (n <= 0) {
            if (n < 0 && errno != ETIMEDOUT) modbus_flush(ctx_);
            continue;
        }
        ++requests_;
        if (silent_ || TakeOne(silentFor_)) continue;
        // libmodbus answers with the address the request carries.
        if (TakeOne(foreignFor_)) query[0] = uint8_t(foreignAddress_);
        std::lock_guard lock(lock_);
        modbus_reply(ctx_, query, n, map_);
    }
}

}  // namespace trelon::test
