// What every measurement of the benchmark shares: the private bus, a scratch folder, the
// server binary, the run's length, and a device on a line of its own.
#pragma once

#include <QString>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "modbus_slave.h"
#include "private_bus.h"
#include "report.h"
#include "switch_cost.h"
#include "virtual_line.h"

namespace trelon::bench {

struct TBenchContext {
    TBenchContext(test::TPrivateBus& bus, std::filesystem::path dir, QString serverBinary,
                  bool quick)
        : Bus(bus), Dir(std::move(dir)), ServerBinary(std::move(serverBinary)), Quick(quick) {}

    test::TPrivateBus& Bus;
    std::filesystem::path Dir;
    QString ServerBinary;
    bool Quick;

    // The length of a measuring window: full or quick.
    std::chrono::seconds Window(int fullSeconds, int quickSeconds) const {
        return std::chrono::seconds(Quick ? quickSeconds : fullSeconds);
    }
    int Samples(int full, int quick) const { return Quick ? quick : full; }
    // A bus connection of its own, with a fresh unique name.
    QDBusConnection Connect();
    // The CPU cost in us of one context switch that wakes a thread on the other CPU, as most
    // of the server's hand-overs do. Measured on the first call, which adds the
    // measurement's row to the table (beside the first CPU row).
    double SwitchCpuUs(TResultTable& table);
    // The same with both CPUs idle between hand-overs, as on a paced line where the
    // transport sleeps between the bytes of an answer (measured once, with its own row).
    double IdleSwitchCpuUs(TResultTable& table);
    // The test host built beside the server: the same start-up and bus server, with a test
    // class of its own.
    QString TestHostBinary() const;

  private:
    int connections_ = 0;
    std::optional<TSwitchCost> switchCost_, idleSwitchCost_;
};

// The server's settings file: the log off (its default) and, when given, the multiplier.
std::string ServerIni(std::optional<int> byteTimeoutMultiplier);

// A virtual line with a libmodbus slave (address 1) on its far end.
class TDeviceLine {
  public:
    TDeviceLine(const std::filesystem::path& dir, const std::string& name, int baud, bool paced);
    // The end the server (or a master) opens.
    std::string MasterEnd() const { return line_.Path(TEnd::A).string(); }
    TVirtualLine& Line() { return line_; }

  private:
    TVirtualLine line_;
    test::TModbusSlave slave_;
};

// Runs the event loop for the time given.
void RunFor(std::chrono::milliseconds time);
// Waits until no process holds the port's lock (the server has closed it).
bool WaitPortFree(const std::string& path, int timeoutMs = 20000);

}  // namespace trelon::bench
