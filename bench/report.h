// The results of a run as one table (printed, and written as Markdown), the machine they
// were taken on, and the file section they go into.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace trelon::bench {

struct TResultRow {
    std::string Measure;
    std::string Value;
    std::string Reference;  // ceiling or comparison; may be empty
    std::string Target;     // may be empty
    std::optional<bool> Met;
};

class TResultTable {
  public:
    void Add(TResultRow row) { rows_.push_back(std::move(row)); }
    // Aligned columns for a terminal.
    std::string Text() const;
    std::string Markdown() const;

  private:
    std::vector<TResultRow> rows_;
};

// "model name, N cores, Linux <release>, <date UTC>, commit <commit>, load average L at
// the start": call it before measuring.
std::string MachineLine(const std::string& commit);

// Replaces the text between the markers "<!-- name:begin -->" and "<!-- name:end -->" of the
// file with body; appends the marked section when the file has none (or does not exist).
void ReplaceSection(const std::filesystem::path& file, const std::string& name,
                    const std::string& body);

// printf-style formatting of one number.
std::string Fixed(double value, int decimals);

}  // namespace trelon::bench
