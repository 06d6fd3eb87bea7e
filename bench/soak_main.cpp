// trelon_soak: eight clients, each with eight periodic reads of one rig device, on the two
// ports of two rig simulators, for a number of minutes. Counts the events of each QID
// against what its period allows, the results other than 0 and the server's resident
// memory, and writes a section of the performance document.
//   trelon_soak [--minutes M] [--server BINARY] [--rigsim BINARY] [--doc FILE]
//               [--section NAME] [--title TEXT] [--commit TEXT]
// Exit status 1 when a count falls short, a result is not 0 or the server ended.
#include <QCoreApplication>
#include <array>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "bench_client.h"
#include "bench_context.h"
#include "line_ceiling.h"
#include "options.h"
#include "proc_stats.h"
#include "report.h"
#include "rig_process.h"
#include "server_process.h"

using namespace trelon::bench;
using TClock = std::chrono::steady_clock;

namespace {

constexpr int kBaud = 115200;
constexpr int kPorts = 2;
// Periods of the eight QIDs of each client, ms. Per port four clients ask for
// 4 x (1/0.2 + 1/0.3 + ... + 1/3) = 57 exchanges per second, about half of what a
// 115200 baud line carries with the default multiplier (118/s).
constexpr std::array<int, 8> kPeriods = {200, 300, 500, 700, 1000, 1500, 2000, 3000};
// A count may fall short of the expected by this share (waits behind the other QIDs).
constexpr double kShortfall = 0.10;

struct TQid {
    int Period;
    long Events = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    double minutes = 10;
    QString server = DefaultServerBinary();
    QString rigsim = trelon::test::BinDir() + "/rigsim";
    std::string section = "soak", title = "Soak", commit;
    std::filesystem::path doc;
    const bool read = ReadOptions(
        argc, argv,
        {{"--minutes", [&](const std::string& v) { minutes = std::stod(v); }},
         {"--server", [&](const std::string& v) { server = QString::fromStdString(v); }},
         {"--rigsim", [&](const std::string& v) { rigsim = QString::fromStdString(v); }},
         {"--doc", [&](const std::string& v) { doc = v; }},
         {"--section", [&](const std::string& v) { section = v; }},
         {"--title", [&](const std::string& v) { title = v; }},
         {"--commit", [&](const std::string& v) { commit = v; }}},
        "usage: trelon_soak [--minutes M] [--server BINARY] [--rigsim BINARY] [--doc FILE] "
        "[--section NAME] [--title TEXT] [--commit TEXT]\n");
    if (!read) return 2;
    try {
        trelon::test::TPrivateBus bus{QString()};
        auto dir = std::filesystem::temp_directory_path() /
                   ("trelon-soak-" + std::to_string(QCoreApplication::applicationPid()));
        std::filesystem::create_directories(dir);
        TBenchContext context(bus, dir, server, false);
        const std::string machine = MachineLine(commit);
        std::vector<std::unique_ptr<TRigProcess>> rigs;
        for (int p = 0; p < kPorts; ++p)
            rigs.push_back(
                std::make_unique<TRigProcess>(rigsim, dir, QStringLiteral("rig%1").arg(p), kBaud));
        TServerProcess srv(bus, dir / "server", ServerIni(std::nullopt), server);

        // Client c: port c % 2, device c / 2.
        std::vector<std::unique_ptr<TBenchClient>> clients;
        std::vector<std::map<int, TQid>> qids(8);
        std::map<int, long> results;  // result code: count, all but 0
        for (int c = 0; c < 8; ++c) {
            const TRigDevice& device = kRigDevices[size_t(c / 2)];
            clients.push_back(std::make_unique<TBenchClient>(context.Connect()));
            if (!clients[c]->Open(rigs[size_t(c % kPorts)]->Port(), kBaud, device.Address))
                throw std::runtime_error("no port");
            clients[c]->OnEvent([&, c](const trelon::test::TExchange& e) {
                ++qids[size_t(c)][e.QID].Events;
                if (e.Result != 0) ++results[e.Result];
            });
        }
        TProcSample start = SampleProcess(srv.Pid());
        auto begin = TClock::now();
        for (int c = 0; c < 8; ++c)
            for (int q = 0; q < int(kPeriods.size()); ++q) {
                qids[size_t(c)][q + 1].Period = kPeriods[size_t(q)];
                clients[c]->Post(q + 1, kRigDevices[size_t(c / 2)].Read, kPeriods[size_t(q)]);
            }
        const auto length = std::chrono::milliseconds(long(minutes * 60000));
        const auto end = begin + length;
        trelon::test::WaitUntil([&] { return TClock::now() >= end || !srv.Running(); },
                                int(length.count()) + 60000);
        TProcSample last = SampleProcess(srv.Pid());
        const double seconds = std::chrono::duration<double>(TClock::now() - begin).count();
        bool serverAlive = srv.Running();
        for (auto& c : clients) c->OnEvent(nullptr);

        // Each cycle takes the period plus the exchange (the period runs from the answer).
        TExchangeShape shape;
        shape.Baud = kBaud;
        const double exchangeMs = CeilingExchangeMs(shape);
        std::ostringstream table;
        bool ok = serverAlive;
        table << "| Period, ms | QIDs | Expected events | Fewest | Most |\n|---|---|---|---|---|\n";
        for (int q = 0; q < int(kPeriods.size()); ++q) {
            const int period = kPeriods[size_t(q)];
            const double expected = seconds * 1000 / (period + exchangeMs);
            const long upper = long(seconds * 1000 / period) + 1;
            long fewest = -1, most = 0;
            for (auto& client : qids) {
                long n = client[q + 1].Events;
                fewest = fewest < 0 ? n : std::min(fewest, n);
                most = std::max(most, n);
            }
            if (fewest < long((1 - kShortfall) * expected) || most > upper) ok = false;
            table << "| " << period << " | 8 | " << Fixed(expected, 0) << " | " << fewest << " | "
                  << most << " |\n";
        }
        long failures = 0;
        std::string failureText;
        for (auto& [code, n] : results) {
            failures += n;
            failureText += " result " + std::to_string(code) + ": " + std::to_string(n) + ";";
        }
        if (failures) ok = false;
        int exitCode = srv.Stop();
        if (exitCode != 0) ok = false;

        std::ostringstream body;
        body << "### " << title << "\n\nMachine: " << machine << ".\n\n"
             << Fixed(seconds / 60, 1) << " minutes; 8 clients x 8 periodic QIDs (reads of two "
             << "registers) on 2 rig simulator ports at " << kBaud << " baud, four devices "
             << "per port; expected = time / (period + " << Fixed(exchangeMs, 2)
             << " ms exchange); a count may fall short by " << int(kShortfall * 100)
             << " % (waits behind the other QIDs of the port).\n\n"
             << table.str() << "\nResults other than 0: " << failures
             << (failureText.empty() ? "" : " (" + failureText + ")") << ". Server resident "
             << "memory: " << start.RssKiB << " KiB at the start, " << last.RssKiB
             << " KiB at the end. Server " << (serverAlive ? "ran to the end" : "ENDED EARLY")
             << ", exit status " << exitCode << ". Verdict: " << (ok ? "passed" : "FAILED")
             << ".\n";
        std::cout << body.str();
        if (!doc.empty()) ReplaceSection(doc, section, body.str());
        clients.clear();
        rigs.clear();
        std::filesystem::remove_all(dir);
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "trelon_soak: " << e.what() << "\n";
        return 1;
    }
}
