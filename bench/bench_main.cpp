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
#include "options.h"
#include "report.h"
#include "server_process.h"

using namespace trelon::bench;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool quick = false;
    std::string only, commit;
    std::filesystem::path doc;
    QString server = DefaultServerBinary();
    // The third field is false only for --quick, the one option whose handler ignores its value; a
    // false return means the arguments could not be read.
    const bool read = ReadOptions(
        argc, argv,
        {{"--quick", [&](const std::string&) { quick = true; }, false},
         {"--only", [&](const std::string& v) { only = v; }},
         {"--doc", [&](const std::string& v) { doc = v; }},
         {"--commit", [&](const std::string& v) { commit = v; }},
         {"--server", [&](const std::string& v) { server = QString::fromStdString(v); }}},
        "usage: trelon_bench [--quick] [--only line|bus|idle|connect] [--doc FILE] "
        "[--commit TEXT] [--server BINARY]\n");
    // Exit codes: 2 for unreadable arguments, 1 for an exception while measuring, 0 otherwise.
    if (!read) return 2;
    try {
        trelon::test::TPrivateBus bus{QString()};
        // The process id in the folder name keeps concurrent runs from sharing scratch files.
        auto scratch = std::filesystem::temp_directory_path() /
                       ("trelon-bench-" + std::to_string(QCoreApplication::applicationPid()));
        std::filesystem::create_directories(scratch);
        TBenchContext context{bus, scratch, server, quick};
        const std::string machine = MachineLine(commit);
        TResultTable table;
        // Measurements run in this fixed order. --only keeps just the entry whose name matches,
        // and a name matching none runs nothing.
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
        // Reached only when every measurement succeeded; an exception jumps to the catch and
        // leaves the folder behind.
        std::filesystem::remove_all(scratch);
        std::cout << machine << (quick ? " (quick run)" : "") << "\n\n" << table.Text();
        if (!doc.empty()) {
            // The document's section named bench receives the Markdown form of the same table that
            // was printed as text above.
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
