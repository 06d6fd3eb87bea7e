// Line efficiency: the server keeps the line busy with reads of two holding registers
// (four QIDs in flight, each posted again on its event), then a libmodbus master does the
// same reads on the same line end and slave. Both against the ceiling of the line.
#include <modbus/modbus.h>

#include <ctime>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "bench_client.h"
#include "feeder.h"
#include "line_ceiling.h"
#include "measurements.h"
#include "percentiles.h"
#include "proc_stats.h"
#include "server_process.h"

namespace trelon::bench {

namespace {

using TClock = std::chrono::steady_clock;

constexpr int kInFlight = 4;
constexpr double kTargetShare = 0.95;

// When each frame has passed the line (seen on the line's thread, a fixed silence after its
// end), to split an exchange into what the server and what the device took.
class TFrameTimes {
  public:
    explicit TFrameTimes(TVirtualLine& line) : line_(line) {
        line_.OnFrame([this](const TFrameRecord& frame) {
            std::lock_guard lock(lock_);
            if (on_) frames_.push_back({frame.Direction, TClock::now()});
        });
    }
    ~TFrameTimes() { line_.OnFrame(nullptr); }
    void On(bool on) {
        std::lock_guard lock(lock_);
        on_ = on;
    }
    // Medians in ms, beyond the line time and the transport's own waits: from the end of an
    // answer to the end of the next request (the server), and from the end of a request to
    // the end of its answer (the device).
    std::pair<double, double> ExtraTurns(const TExchangeShape& shape) {
        std::lock_guard lock(lock_);
        const double charMs = 1000.0 * shape.BitsPerChar / shape.Baud;
        const double waits =
            CeilingExchangeMs(shape) - charMs * (shape.RequestBytes + shape.AnswerBytes);
        std::vector<double> server, device;
        for (size_t k = 1; k < frames_.size(); ++k) {
            double ms =
                std::chrono::duration<double, std::milli>(frames_[k].second - frames_[k - 1].second)
                    .count();
            if (frames_[k - 1].first == TDirection::BtoA && frames_[k].first == TDirection::AtoB)
                server.push_back(ms - waits - charMs * shape.RequestBytes);
            if (frames_[k - 1].first == TDirection::AtoB && frames_[k].first == TDirection::BtoA)
                device.push_back(ms - charMs * shape.AnswerBytes);
        }
        return {PercentilesOf(server).P50, PercentilesOf(device).P50};
    }

  private:
    TVirtualLine& line_;
    std::mutex lock_;
    bool on_ = false;
    std::vector<std::pair<TDirection, TClock::time_point>> frames_;
};

struct TServerRun {
    double Rate = 0;
    long Failures = 0;
    TCpuShare Cpu;
    double ServerExtraMs = 0, DeviceExtraMs = 0;
};

TServerRun RunServer(TBenchContext& context, const TServerProcess& server, TDeviceLine& device,
                     const TExchangeShape& shape, std::chrono::seconds window) {
    const std::string port = device.MasterEnd();
    const int baud = shape.Baud;
    TFrameTimes frames(device.Line());
    TBenchClient client(context.Connect());
    if (!client.Open(port, baud)) throw std::runtime_error("the server did not open " + port);
    TFeeder feeder(client, kInFlight);
    feeder.Start();
    test::WaitUntil([&] { return feeder.Events() >= 2 * kInFlight; });  // warmed up
    TProcSample before = SampleProcess(server.Pid());
    feeder.BeginWindow();
    frames.On(true);
    RunFor(window);
    frames.On(false);
    feeder.Stop();
    TProcSample after = SampleProcess(server.Pid());
    client.Set("Connected", false);
    auto [serverExtra, deviceExtra] = frames.ExtraTurns(shape);
    return {feeder.Rate(), feeder.Failures(), CpuPer(before, after, feeder.Counted()), serverExtra,
            deviceExtra};
}

struct TLibmodbusRun {
    double Rate = 0;      // reads per second
    double CpuMsPer = 0;  // CPU time of the master's thread per read
};

double ThreadCpuMs() {
    timespec cpu{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    return double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6;
}

// Reads per second of a libmodbus master on the port, and what they cost it in CPU time;
// its frames end by their length.
TLibmodbusRun RunLibmodbus(const std::string& port, int baud, std::chrono::seconds window) {
    modbus_t* ctx = modbus_new_rtu(port.c_str(), baud, 'N', 8, 1);
    if (!ctx || modbus_connect(ctx) != 0) {
        if (ctx) modbus_free(ctx);
        throw std::runtime_error("libmodbus cannot open " + port);
    }
    modbus_set_slave(ctx, 1);
    modbus_set_response_timeout(ctx, 1, 0);
    uint16_t regs[2];
    for (int k = 0; k < 3; ++k) modbus_read_registers(ctx, 0, 2, regs);  // warm up
    long done = 0;
    const double cpuStart = ThreadCpuMs();
    auto start = TClock::now(), end = start + window, now = start;
    while (now < end) {
        if (modbus_read_registers(ctx, 0, 2, regs) == 2) ++done;
        now = TClock::now();
    }
    const double cpu = ThreadCpuMs() - cpuStart;
    modbus_close(ctx);
    modbus_free(ctx);
    return {double(done) / std::chrono::duration<double>(now - start).count(),
            done > 0 ? cpu / double(done) : 0};
}

}  // namespace

void MeasureLineEfficiency(TBenchContext& context, TResultTable& table) {
    const auto window = context.Window(8, 2);
    TCpuShare worstCpu;
    double worstLibCpu = 0;
    std::string worstAt;
    for (int multiplier : {5, 1}) {
        TServerProcess server(context.Bus, context.Dir / ("line-x" + std::to_string(multiplier)),
                              ServerIni(multiplier), context.ServerBinary);
        for (int baud : {9600, 19200, 115200}) {
            const std::string name =
                "eff" + std::to_string(baud) + "x" + std::to_string(multiplier);
            TDeviceLine device(context.Dir, name, baud, true);
            TExchangeShape shape;
            shape.Baud = baud;
            shape.Multiplier = multiplier;
            TServerRun run = RunServer(context, server, device, shape, window);
            if (!WaitPortFree(device.MasterEnd()))
                throw std::runtime_error("the server did not release " + device.MasterEnd());
            TLibmodbusRun libRun = RunLibmodbus(device.MasterEnd(), baud, window);
            const double lib = libRun.Rate;
            double ceiling = CeilingPerSecond(shape);
            double share = run.Rate / ceiling;
            if (run.Cpu.MsPer >= worstCpu.MsPer) {
                worstCpu = run.Cpu;
                worstLibCpu = libRun.CpuMsPer;
                worstAt = std::to_string(baud) + " x" + std::to_string(multiplier);
            }
            std::string failures =
                run.Failures ? ", " + std::to_string(run.Failures) + " results not 0" : "";
            table.Add(
                {"Line " + std::to_string(baud) + " baud, multiplier " + std::to_string(multiplier),
                 Fixed(run.Rate, 1) + " tx/s = " + Fixed(100 * share, 1) + " % of ceiling" +
                     failures,
                 "ceiling " + Fixed(ceiling, 1) + " tx/s (" + Fixed(CeilingExchangeMs(shape), 2) +
                     " ms); libmodbus " + Fixed(lib, 1) + " tx/s, server/libmodbus " +
                     Fixed(run.Rate / lib, 2) + "; beyond the ceiling (median): server " +
                     Fixed(run.ServerExtraMs, 2) + " ms, device " + Fixed(run.DeviceExtraMs, 2) +
                     " ms",
                 ">= 95 % of ceiling", share >= kTargetShare && run.Failures == 0});
        }
    }
    context.SwitchCpuUs(table);
    const double switchUs = context.IdleSwitchCpuUs(table);
    table.Add({"Server CPU per exchange, paced line (worst: " + worstAt + ")",
               Fixed(worstCpu.MsPer, 3) + " ms",
               worstCpu.Text(switchUs) +
                   "; the libmodbus master on the same line, one thread "
                   "waking for each byte as well: " +
                   Fixed(worstLibCpu, 3) + " ms per read",
               "<= 0.3 ms", worstCpu.MsPer <= 0.3});
}

}  // namespace trelon::bench
