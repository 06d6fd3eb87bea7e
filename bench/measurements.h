// The measurements of the benchmark; each adds its rows to the table.
#pragma once

#include "bench_context.h"
#include "report.h"

namespace trelon::bench {

// Reads of two holding registers through server and paced line against the line's ceiling
// and a libmodbus master, at three speeds and two multipliers; server CPU per exchange.
void MeasureLineEfficiency(TBenchContext& context, TResultTable& table);
// Echo round trip; request to OnExchange with an instant device; events per second of
// eight clients.
void MeasureBusOverhead(TBenchContext& context, TResultTable& table);
// Wake-ups and CPU time of a server with four open ports and nothing to do.
void MeasureIdleCost(TBenchContext& context, TResultTable& table);
// From writing Connected = true to the first port open, on fresh servers.
void MeasureConnectTime(TBenchContext& context, TResultTable& table);

}  // namespace trelon::bench
