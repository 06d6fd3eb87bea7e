// trelon_bench: measures the Modbus main path of the server on a private bus and virtual
// lines, prints one table and writes it into the performance document.
//   trelon_bench [--quick] [--only line|bus|idle|connect] [--doc FILE] [--commit TEXT]
//                [--server BINARY]
#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "bench_context.h"
#include "measurements.h"
#include "report.h"
#include "server_process.h"

using namespace trelon::bench;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool quick = false;
    std::string only, commit;
    std::filesystem::path doc;
    QString server = DefaultServerBinary();
    for (int k = 1; k < argc; ++k) {
        std::string arg = argv[k];
        auto value = [&] { return k + 1 < argc ? std::string(argv[++k]) : std::string(); };
        if (arg == "--quick") {
            quick = true;
        } else if (arg == "--only") {
            only = value();
        } else if (arg == "--doc") {
            doc = value();
        } else if (arg == "--commit") {
            commit = value();
        } else if (arg == "--server") {
            server = QString::fromStdString(value());
        } else {
            std::cerr << "usage: trelon_bench [--quick] [--only line|bus|idle|connect] "
                         "[--doc FILE] [--commit TEXT] [--server BINARY]\n";
            return 2;
        }
    }
    try {
        trelon::test::TPrivateBus bus{QString()};
        auto scratch = std::filesystem::temp_directory_path() /
                       ("trelon-bench-" + std::to_string(QCoreApplication::applicationPid()));
        std::filesystem::create_directories(scratch);
        TBenchContext context{bus, scratch, server, quick};
        const std::string machine = MachineLine(commit);
        TResultTable table;
        struct {
            const char* Name;
            void (*Measure)(TBenchContext&, TResultTable&);
        } const measurements[] = {{"connect", MeasureConnectTime},
                                  {"idle", MeasureIdleCost},
                                  {"bus", MeasureBusOverhead},
                                  {"line", MeasureLineEfficiency}};
        for (const auto& m : measurements) {
            if (!only.empty() && only != m.Name) continue;
            std::cerr << "measuring: " << m.Name << std::endl;
            m.Measure(context, table);
        }
        std::filesystem::remove_all(scratch);
        std::cout << machine << (quick ? " (quick run)" : "") << "\n\n" << table.Text();
        if (!doc.empty()) {
            ReplaceSection(
                doc, "bench",
                "Machine: " + machine + (quick ? " (quick run)" : "") + ".\n\n" + table.Markdown());
            std::cout << "\nwritten to " << doc.string() << "\n";
        }
    } catch (const std::exception& e) {
        std::cerr << "trelon_bench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
