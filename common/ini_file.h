// Settings files in the classic INI form: sections and keys kept as written and compared
// without regard to letter case, everything not touched kept as it was (comments too).
// Each line is read as UTF-8 when it is valid UTF-8, else as Windows-1251 (the old program's);
// lines written go in the file's own code page, line ending and byte order mark, and lines
// not touched are written back byte for byte.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trelon {

class TIniFile {
  public:
    TIniFile() = default;
    // Reads the file if it exists; a missing file gives an empty set of settings.
    explicit TIniFile(std::string path);

    const std::string& Path() const { return path_; }
    bool Loaded() const { return loaded_; }

    // The same as the bytes of a file.
    void LoadFromText(const std::string& text);
    // The bytes of a settings file as read from disk: a UTF-8 byte order mark is kept
    // aside, and a line that is not valid UTF-8 is read as Windows-1251.
    void LoadFromFileBytes(std::string bytes);
    // The bytes of the file as it would be saved.
    std::string ToText() const;

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    // Decimal or "0x" hexadecimal; anything unreadable gives def.
    long long ReadInteger(const std::string& section, const std::string& key, long long def) const;
    // Any non-zero integer reads as true; anything unreadable gives def.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;
    double ReadFloat(const std::string& section, const std::string& key, double def) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, long long value);
    void WriteBool(const std::string& section, const std::string& key, bool value);
    void WriteFloat(const std::string& section, const std::string& key, double value);

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(const std::string& section) const;  // its keys
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);

    // Writes the file atomically (a temporary file renamed over it). False on failure,
    // with the reason in LastError(); the old file then stays as it was.
    bool UpdateFile();
    bool SaveAs(const std::string& path);
    const std::string& LastError() const { return error_; }

    // The bytes of a settings file with the keys of a section added where the reader would
    // not find them: each missing key (letter case ignored, as the reader does) goes after
    // the last line of the section's first occurrence, or into a new section at the end,
    // in the file's own line ending and code page. Every byte already there stays as it
    // was; nothing missing gives the bytes back unchanged.
    using TKeyValues = std::vector<std::pair<std::string, std::string>>;
    static std::string WithMissingKeys(std::string_view bytes, const std::string& section,
                                       const TKeyValues& keys);

  private:
    struct TLine {
        bool IsEntry = false;
        std::string Key;    // as written
        std::string Value;  // entries only
        std::string Raw;    // the line's bytes as read; empty for an entry written since
        std::string End;    // its line ending as read ("" for a last line without one)
    };
    struct TSection {
        std::string Name;  // as written; "" for lines before the first header
        std::vector<TLine> Lines;
        std::string Raw;  // the header line as read; empty for a section added since
        std::string End;
    };

    const TSection* Find(const std::string& section) const;
    TSection& FindOrAdd(const std::string& section);
    const TLine* FindKey(const std::string& section, const std::string& key) const;

    std::string path_;
    bool loaded_ = false;
    std::string error_;
    std::vector<TSection> sections_;
    bool bom_ = false;     // the file began with a UTF-8 byte order mark
    bool cp1251_ = false;  // new lines go in Windows-1251
    std::string eol_ = "\n";
};

// Reads a whole file; false with the reason in *error when it exists and cannot be read.
// A missing file gives empty bytes and *exists false.
bool ReadFileBytes(const std::string& path, std::string& bytes, bool& exists, std::string* error);
// Replaces a file's content atomically (a temporary file beside it, synced and renamed
// over it), keeping the permissions of the file it replaces. False with the reason in
// *error; the old file then stays as it was.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace trelon
