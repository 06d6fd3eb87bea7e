// A bus client of one MBComMaster object for the benchmarks: sets it up and posts reads
// without waiting for the call's reply (so several can be in flight); events go to the
// handler set with OnEvent the moment they arrive.
#pragma once

#include <string>

#include "mb_client.h"
#include "modbus_codes.h"

namespace trelon::bench {

struct TReadRequest {
    bool Input = false;  // ReadInputRegs, else ReadHoldRegs
    int Register = 0;
    int DataType = dtUnsignedWord;
    int Count = 2;  // two words: 8 bytes out, 9 bytes back
};

class TBenchClient : public test::TMBClient {
  public:
    using TMBClient::TMBClient;
    // Sets the port, speed and device and opens the port; true when it is open.
    bool Open(const std::string& port, int baud, int address = 1);
    void Post(int qid, const TReadRequest& request, int period = 0);
};

}  // namespace trelon::bench
