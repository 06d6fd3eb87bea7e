// trelon_line_stress: one client reads the rig simulator's four devices in turn through the
// server, one read at a time, and counts the result of each read: how often the line
// between them spoils or loses a frame. Loopback only: a private bus, the rig on virtual
// lines in a scratch folder.
//   trelon_line_stress [--reads N] [--baud B] [--time-scale K] [--retries R]
//                      [--inter-byte MS] [--seconds S] [--keep-log] [--server BINARY]
//                      [--rigsim BINARY]
// --keep-log: the server logs every frame and the scratch folder with its log is kept.
// Prints "result CODE: COUNT" per result code. Exit status 1 when a read did not succeed,
// 2 on bad arguments, 3 when the run could not be made.
#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>

#include "bench_client.h"
#include "bench_context.h"
#include "options.h"
#include "rig_process.h"
#include "server_process.h"

using namespace trelon::bench;
using TClock = std::chrono::steady_clock;

namespace {

// The result of a read whose event did not come at all (not a result code of the server).
constexpr int kNoEvent = -1;

struct TStressOptions {
    int Reads = 400;
    int Baud = 9600;  // the rig's and the wizard's default
    double TimeScale = 1;
    int Retries = 1;    // every attempt counted: the line's own rate
    int InterByte = 0;  // as a port page made on a first run
    int AnswerDelay = 1000;
    double Seconds = 300;  // the whole run at most
    bool KeepLog = false;
    QString Server = DefaultServerBinary();
    QString Rigsim = trelon::test::BinDir() + "/rigsim";
};

const char kUsage[] =
    "usage: trelon_line_stress [--reads N] [--baud B] [--time-scale K] [--retries R] "
    "[--inter-byte MS] [--seconds S] [--keep-log] [--server BINARY] [--rigsim BINARY]\n";

bool Read(int argc, char** argv, TStressOptions& o) {
    auto positive = [](int value) {
        if (value <= 0) throw std::invalid_argument("not positive");
        return value;
    };
    return ReadOptions(
        argc, argv,
        {{"--reads", [&](const std::string& v) { o.Reads = positive(std::stoi(v)); }},
         {"--baud", [&](const std::string& v) { o.Baud = positive(std::stoi(v)); }},
         {"--time-scale", [&](const std::string& v) { o.TimeScale = std::stod(v); }},
         {"--retries", [&](const std::string& v) { o.Retries = std::stoi(v); }},
         {"--inter-byte", [&](const std::string& v) { o.InterByte = std::stoi(v); }},
         {"--seconds", [&](const std::string& v) { o.Seconds = std::stod(v); }},
         {"--keep-log", [&](const std::string&) { o.KeepLog = true; }, false},
         {"--server", [&](const std::string& v) { o.Server = QString::fromStdString(v); }},
         {"--rigsim", [&](const std::string& v) { o.Rigsim = QString::fromStdString(v); }}},
        kUsage);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TStressOptions o;
    if (!Read(argc, argv, o)) return 2;
    try {
        trelon::test::TPrivateBus bus{QString()};
        auto dir = std::filesystem::temp_directory_path() /
                   ("trelon-line-stress-" + std::to_string(QCoreApplication::applicationPid()));
        std::filesystem::create_directories(dir);
        TBenchContext context(bus, dir, o.Server, false);
        std::map<int, long> results;  // result code: reads
        int done = 0;
        {
            TRigProcess rig(o.Rigsim, dir, QStringLiteral("rig"), o.Baud,
                            {"--time-scale", QString::number(o.TimeScale)});
            const std::string ini =
                o.KeepLog ? "[LogKeeper]\nKeepLog=1\n" : ServerIni(std::nullopt);
            TServerProcess server(bus, dir / "server", ini, o.Server);
            TBenchClient client(context.Connect());
            client.Set("AnswerDelay", o.AnswerDelay);
            client.Set("InterByte", o.InterByte);
            if (!client.Open(rig.Port(), o.Baud)) throw std::runtime_error("the port is not open");
            client.Set("Retries", o.Retries);
            const auto end = TClock::now() + std::chrono::milliseconds(long(o.Seconds * 1000));
            // Each attempt may take the answer time-out; a read whose event is that late
            // is counted apart.
            const int eventTimeoutMs = (std::max(o.Retries, 1) + 2) * o.AnswerDelay;
            for (; done < o.Reads && TClock::now() < end; ++done) {
                const TRigDevice& device = kRigDevices[size_t(done) % kRigDevices.size()];
                client.Set("DeviceAddres", device.Address);
                const int qid = done + 1;
                client.Post(qid, device.Read);
                std::optional<trelon::test::TExchange> e = client.Next(qid, eventTimeoutMs);
                ++results[e ? e->Result : kNoEvent];
                if (!server.Running()) throw std::runtime_error("the server ended");
            }
            server.Stop();
        }
        if (o.KeepLog)
            std::cout << "the server's log: " << (dir / "server" / "Logs").string() << "\n";
        else
            std::filesystem::remove_all(dir);
        std::cout << "reads: " << done << " of " << o.Reads << " at " << o.Baud
                  << " baud, time scale " << o.TimeScale << ", retries " << o.Retries
                  << ", inter-byte " << o.InterByte << " ms\n";
        for (auto [code, count] : results)
            std::cout << (code == kNoEvent ? std::string("no event")
                                           : "result " + std::to_string(code))
                      << ": " << count << "\n";
        return results.size() == 1 && results.count(0) ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "trelon_line_stress: " << e.what() << "\n";
        return 3;
    }
}
