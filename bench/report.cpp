/*
 * Lays out five-column result rows as padded terminal text or as a Markdown table, describes the
 * machine from /proc and uname, and splices marked sections into a text file.
 */
#include "report.h"

#include <sys/utsname.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

namespace trelon::bench {

namespace {

std::string MetText(const std::optional<bool>& met) {
    // A row with no verdict leaves the last cell empty.
    if (!met) return "";
    return *met ? "met" : "MISSED";
}

std::array<std::string, 5> Cells(const TResultRow& r) {
    return {r.Measure, r.Value, r.Reference, r.Target, MetText(r.Met)};
}

const std::array<std::string, 5> kHeader = {"Measurement", "Result", "Ceiling / reference",
                                            "Target", ""};

// Width on a terminal: UTF-8 continuation bytes take no column.
size_t Columns(const std::string& s) {
    // Only bytes that are not 10xxxxxx continuation bytes are counted, so a two-byte "µ" is one
    // column.
    return size_t(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

std::string TResultTable::Text() const {
    std::array<size_t, 5> width{};
    // The first pass takes, for each column, the widest of the header and every row.
    auto widen = [&](const std::array<std::string, 5>& cells) {
        for (size_t k = 0; k < cells.size(); ++k) width[k] = std::max(width[k], Columns(cells[k]));
    };
    widen(kHeader);
    for (const auto& r : rows_) widen(Cells(r));
    std::ostringstream out;
    auto line = [&](const std::array<std::string, 5>& cells) {
        for (size_t k = 0; k < cells.size(); ++k)
            out << cells[k] << std::string(width[k] - Columns(cells[k]) + 2, ' ');
        out << '\n';
    };
    line(kHeader);
    for (const auto& r : rows_) line(Cells(r));
    return out.str();
}

std::string TResultTable::Markdown() const {
    std::ostringstream out;
    auto line = [&](const std::array<std::string, 5>& cells) {
        out << '|';
        // Cells are written as they are, each framed by " |".
        for (const auto& c : cells) out << ' ' << c << " |";
        out << '\n';
    };
    line(kHeader);
    out << "|---|---|---|---|---|\n";
    for (const auto& r : rows_) line(Cells(r));
    return out.str();
}

std::string MachineLine(const std::string& commit) {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string model = "unknown CPU", line;
    while (std::getline(cpuinfo, line))
        if (line.rfind("model name", 0) == 0) {
            // This takes the text after ": " on the first "model name" line. Without one, the
            // model stays "unknown CPU".
            model = line.substr(line.find(':') + 2);
            break;
        }
    utsname u{};
    ::uname(&u);
    std::time_t now = std::time(nullptr);
    char date[32];
    // gmtime gives the time in UTC, matching the suffix in the format.
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    std::string load;
    // Reading stops at the first blank, so only the first average of loadavg is kept.
    std::getline(std::ifstream("/proc/loadavg"), load, ' ');
    std::ostringstream out;
    out << model << ", " << std::thread::hardware_concurrency() << " cores, Linux " << u.release
        << ", " << date << ", commit " << (commit.empty() ? "unknown" : commit) << ", load average "
        << load << " at the start";
    return out.str();
}

void ReplaceSection(const std::filesystem::path& file, const std::string& name,
                    const std::string& body) {
    const std::string begin = "<!-- " + name + ":begin -->\n", end = "<!-- " + name + ":end -->";
    std::string text = ReadFile(file);
    // Only the first occurrence of each marker is used. A missing file reads as empty text.
    size_t from = text.find(begin), to = text.find(end);
    std::string section = begin + body + end;
    if (from == std::string::npos || to == std::string::npos || to < from) {
        // When the section is appended, a line break ends the old text and a blank line precedes
        // the section.
        if (!text.empty() && text.back() != '\n') text += '\n';
        text += (text.empty() ? "" : "\n") + section + "\n";
    } else {
        // The span replaced runs from the begin marker through the end of the end marker, so both
        // markers are written anew.
        text.replace(from, to + end.size() - from, section);
    }
    // The whole file is rewritten, and it is created when it did not exist.
    std::ofstream(file) << text;
}

std::string Fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

}  // namespace trelon::bench
