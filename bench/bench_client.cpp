/*
 * Drives the base client's object for the benchmarks. Open writes port, speed, address and one
 * retry, then sets Connected and reads it back. Post turns a read request into an input- or
 * holding-register read.
 */
#include "bench_client.h"

namespace trelon::bench {

bool TBenchClient::Open(const std::string& port, int baud, int address) {
    Set("ComPort", QString::fromStdString(port));
    Set("ComSpeed", baud);
    Set("DeviceAddres", address);
    Set("Retries", 1);
    Set("Connected", true);
    return Get("Connected").toBool();
}

void TBenchClient::Post(int qid, const TReadRequest& r, int period) {
    TMBClient::Post(r.Input ? "ReadInputRegs" : "ReadHoldRegs",
                    {qid, period, r.Register, ToArg(TVariant::OfInt(vtByte, r.DataType)), r.Count});
}

}  // namespace trelon::bench
