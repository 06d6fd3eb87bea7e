/*
 * Reads, edits and writes INI files while keeping every untouched line byte for byte. Loading
 * splits the bytes into sections of lines; each line keeps its raw bytes and line ending, and
 * entries also get a trimmed key and value. The byte order mark, the line ending and the code page
 * (UTF-8 or Windows-1251) are noted for writing new lines. A write changes the parsed entry and
 * clears its raw bytes, so ToText re-encodes only changed or added lines. Section and key names
 * compare case-folded. WithMissingKeys adds absent keys to one section by working on the bytes
 * directly, and saving writes a temporary file that is renamed over the target.
 */
#include "ini_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "codepage.h"
#include "number_text.h"

namespace trelon {

namespace {

std::string Trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

// The reader drops one pair of matching quotes around a value, and the spaces around it.
bool HasQuotes(std::string_view v) {
    // A lone quote character is not a quoted value, while "" is a quoted empty one.
    return v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
}

// A value as an entry line holds it, so that it reads back as it is.
std::string ValueText(const std::string& v) {
    // A value with surrounding spaces, or one that already looks quoted, is wrapped in quotes so
    // that the reader's trimming and unquoting give it back. For example, " a" is written as "\"
    // a\"".
    bool padded = !v.empty() && (Trim(v).size() != v.size());
    return padded || HasQuotes(v) ? '"' + v + '"' : v;
}

bool SameName(const std::string& a, const std::string& b) {
    return FoldCase(a) == FoldCase(b);
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// A line as text: UTF-8 when it is valid UTF-8, else Windows-1251 (the old program's). Each
// line on its own, so that one damaged line does not change how the others read.
std::string DecodeLine(std::string_view raw) {
    return IsValidUtf8(raw) ? std::string(raw) : Cp1251ToUtf8(raw);
}

// New lines go in Windows-1251 when more of the file's lines with letters beyond ASCII are
// Windows-1251 than UTF-8; lines of control bytes (binary junk) do not count.
bool IsCp1251File(std::string_view bytes) {
    int cp1251 = 0, utf8 = 0;
    for (size_t pos = 0; pos < bytes.size();) {
        // The last line has no newline; find returns npos and min clamps it to the end.
        size_t end = std::min(bytes.find('\n', pos), bytes.size());
        std::string_view line = bytes.substr(pos, end - pos);
        pos = end + 1;
        bool high = false, junk = false;
        for (unsigned char c : line) {
            high = high || c >= 0x80;
            junk = junk || (c < 0x20 && c != '\t' && c != '\r');
        }
        // A line of plain ASCII counts for neither side, and a tie keeps UTF-8.
        if (high && !junk) ++(IsValidUtf8(line) ? utf8 : cp1251);
    }
    return cp1251 > utf8;
}

// A line in the file's code page when it reads back as the same text, else in UTF-8.
std::string EncodeLine(const std::string& text, bool cp1251) {
    if (!cp1251) return text;
    std::string bytes = Utf8ToCp1251(text);
    // If the converted bytes do not decode back to the same text, the line stays UTF-8. This
    // happens, for example, when the Windows-1251 bytes also form valid UTF-8, which DecodeLine
    // would read as UTF-8.
    return DecodeLine(bytes) == text ? bytes : text;
}

// The file's line ending: that of its first line; "\n" for a file of one line or none.
std::string FileEol(std::string_view bytes) {
    size_t newline = bytes.find('\n');
    // For example, "a\r\nb\n" gives "\r\n".
    return newline != std::string_view::npos && newline > 0 && bytes[newline - 1] == '\r' ? "\r\n"
                                                                                          : "\n";
}

}  // namespace

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {
    std::string bytes;
    bool exists = false;
    // A file read only in part is not loaded, so that it is never saved over.
    if (!ReadFileBytes(path_, bytes, exists, &error_) || !exists) return;
    LoadFromFileBytes(std::move(bytes));
    loaded_ = true;
}

void TIniFile::LoadFromText(const std::string& text) {
    LoadFromFileBytes(text);
}

void TIniFile::LoadFromFileBytes(std::string bytes) {
    sections_.clear();
    // Section 0 is nameless and holds the lines that come before the first header.
    sections_.push_back({});
    std::string_view rest(bytes);
    bom_ = rest.substr(0, kBom.size()) == kBom;
    if (bom_) rest.remove_prefix(kBom.size());
    cp1251_ = IsCp1251File(rest);
    eol_ = FileEol(rest);
    for (size_t pos = 0; pos < rest.size();) {
        size_t newline = rest.find('\n', pos);
        // raw keeps the undecoded file bytes, so untouched lines are written back exactly as they
        // were.
        std::string raw(rest.substr(
            pos, newline == std::string_view::npos ? std::string_view::npos : newline - pos));
        std::string end;
        if (newline != std::string_view::npos) {
            end = "\n";
            // A carriage return is stripped only before a newline. A final line without a newline
            // keeps any trailing CR in raw and gets an empty ending.
            if (!raw.empty() && raw.back() == '\r') {
                raw.pop_back();
                end = "\r\n";
            }
        }
        pos = newline == std::string_view::npos ? rest.size() : newline + 1;
        std::string t = Trim(DecodeLine(raw));
        // A header is trimmed text that starts with '[' and holds a ']'. The name is what lies
        // between them, trimmed; anything after the ']' survives only in Raw.
        if (t.size() >= 2 && t.front() == '[' && t.find(']') != std::string::npos) {
            sections_.push_back({Trim(t.substr(1, t.find(']') - 1)), {}, raw, end});
            continue;
        }
        size_t eq = t.find('=');
        // Blank lines, comments, lines without '=' and lines starting with '=' are kept verbatim
        // as non-entries.
        if (t.empty() || t[0] == ';' || t[0] == '#' || eq == std::string::npos || eq == 0) {
            sections_.back().Lines.push_back({false, {}, {}, raw, end});
            continue;
        }
        std::string value = Trim(t.substr(eq + 1));
        // A value in matching quotes loses them, as the classic reader does.
        if (HasQuotes(value)) value = value.substr(1, value.size() - 2);
        // The key ends at the first '=', so "a=b=c" gives key a and value "b=c".
        sections_.back().Lines.push_back({true, Trim(t.substr(0, eq)), value, raw, end});
    }
}

std::string TIniFile::ToText() const {
    std::string out = bom_ ? std::string(kBom) : std::string();
    bool open = false;  // the last line put has no line ending yet
    auto put = [&](const std::string& bytes, const std::string& end) {
        // A line that had no ending, such as the file's old last line, gets the file's line ending
        // before anything is written after it.
        if (open) out += eol_;
        out += bytes;
        out += end;
        open = end.empty() || end.back() != '\n';
    };
    for (const TSection& s : sections_) {
        // The nameless front section has no header line of its own; a later section named by "[]"
        // still gets its header written.
        if (!s.Name.empty() || &s != &sections_.front()) {
            // Sections added by FindOrAdd have no raw bytes, so their header is built and encoded
            // in the file's code page.
            if (s.Raw.empty())
                put(EncodeLine("[" + s.Name + "]", cp1251_), eol_);
            else
                put(s.Raw, s.End);
        }
        for (const TLine& l : s.Lines) {
            if (l.IsEntry && l.Raw.empty())
                put(EncodeLine(l.Key + "=" + ValueText(l.Value), cp1251_), l.End);
            else
                put(l.Raw, l.End);
        }
    }
    return out;
}

// Starts at 1 to skip the nameless front section; when names repeat, the first match wins.
const TIniFile::TSection* TIniFile::Find(const std::string& section) const {
    for (size_t k = 1; k < sections_.size(); ++k)
        if (SameName(sections_[k].Name, section)) return &sections_[k];
    return nullptr;
}

TIniFile::TSection& TIniFile::FindOrAdd(const std::string& section) {
    // sections_ is empty only when nothing was loaded; the nameless section is added first so that
    // index 0 stays nameless.
    if (sections_.empty()) sections_.push_back({});
    if (const TSection* s = Find(section)) return const_cast<TSection&>(*s);
    sections_.push_back({section, {}, {}, eol_});
    return sections_.back();
}

const TIniFile::TLine* TIniFile::FindKey(const std::string& section, const std::string& key) const {
    const TSection* s = Find(section);
    if (!s) return nullptr;
    for (const TLine& l : s->Lines)
        if (l.IsEntry && SameName(l.Key, key)) return &l;
    return nullptr;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
    const TLine* l = FindKey(section, key);
    return l ? l->Value : def;
}

long long TIniFile::ReadInteger(const std::string& section, const std::string& key,
                                long long def) const {
    const TLine* l = FindKey(section, key);
    int64_t v = 0;
    // The default is returned both when the key is absent and when its value does not parse as an
    // integer.
    return l && ParseInteger(l->Value, v) ? v : def;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    const TLine* l = FindKey(section, key);
    int64_t v = 0;
    return l && ParseInteger(l->Value, v) ? v != 0 : def;
}

double TIniFile::ReadFloat(const std::string& section, const std::string& key, double def) const {
    const TLine* l = FindKey(section, key);
    if (!l) return def;
    // Commas become dots, so "3,5" reads as 3.5. The whole text must parse, and an empty value
    // gives the default.
    std::string s = Trim(l->Value);
    for (char& c : s)
        if (c == ',') c = '.';
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty() ? v : def;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    TSection& s = FindOrAdd(section);
    for (TLine& l : s.Lines)
        if (l.IsEntry && SameName(l.Key, key)) {
            l.Value = value;
            // Clearing Raw makes ToText rebuild this line from the key as spelled in the file and
            // the new value. An entry that ended the file without a line ending now gets one.
            l.Raw.clear();
            if (l.End.empty()) l.End = eol_;
            return;
        }
    // New keys go after the last entry, so trailing comments and blank lines stay last.
    auto pos = s.Lines.end();
    while (pos != s.Lines.begin() && !(pos - 1)->IsEntry) --pos;
    s.Lines.insert(pos, {true, key, value, {}, eol_});
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, long long value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
    char buf[64];
    // to_chars gives the shortest text that reads back to the same double, always with a '.' as
    // the decimal point.
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    WriteString(section, key, std::string(buf, r.ptr));
}

bool TIniFile::SectionExists(const std::string& section) const {
    return Find(section);
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
    return FindKey(section, key);
}

std::vector<std::string> TIniFile::ReadSections() const {
    std::vector<std::string> out;
    for (size_t k = 1; k < sections_.size(); ++k) out.push_back(sections_[k].Name);
    return out;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> out;
    if (const TSection* s = Find(section))
        for (const TLine& l : s->Lines)
            if (l.IsEntry) out.push_back(l.Key);
    return out;
}

void TIniFile::EraseSection(const std::string& section) {
    // Only the first matching section is removed, and the nameless one at index 0 never is.
    for (size_t k = 1; k < sections_.size(); ++k)
        if (SameName(sections_[k].Name, section)) {
            sections_.erase(sections_.begin() + long(k));
            return;
        }
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    if (const TSection* cs = Find(section)) {
        // Find points into this object's own sections_, which this non-const method may change.
        auto& lines = const_cast<TSection*>(cs)->Lines;
        for (auto it = lines.begin(); it != lines.end(); ++it)
            if (it->IsEntry && SameName(it->Key, key)) {
                lines.erase(it);
                return;
            }
    }
}

bool TIniFile::UpdateFile() {
    return SaveAs(path_);
}

bool TIniFile::SaveAs(const std::string& path) {
    // On success error_ is cleared, so it reflects only the last save or load.
    if (!WriteFileAtomically(path, ToText(), &error_)) return false;
    error_.clear();
    return true;
}

std::string TIniFile::WithMissingKeys(std::string_view bytes, const std::string& section,
                                      const TKeyValues& keys) {
    // Works on the bytes without loading them, and returns them unchanged when every key is
    // already present.
    const size_t bom = bytes.substr(0, kBom.size()) == kBom ? kBom.size() : 0;
    // Names are compared as the reader decodes them, line by line.
    const bool cp1251 = IsCp1251File(bytes.substr(bom));
    auto text = [](std::string_view raw) { return Trim(DecodeLine(raw)); };
    std::vector<bool> present(keys.size(), false);
    enum { Before, Inside, After } state = Before;
    size_t insertAt = std::string_view::npos;  // just past the section's last non-blank line
    for (size_t pos = bom; pos < bytes.size();) {
        size_t newline = bytes.find('\n', pos);
        size_t end = newline == std::string_view::npos ? bytes.size() : newline;
        size_t next = newline == std::string_view::npos ? end : newline + 1;
        std::string t = text(bytes.substr(pos, end - pos));
        pos = next;
        // Scanning stops after the header that follows the section, so only the first matching
        // section is examined.
        if (state == After) break;
        if (t.size() >= 2 && t.front() == '[' && t.find(']') != std::string::npos) {
            if (state == Inside) {
                state = After;
            } else if (SameName(Trim(t.substr(1, t.find(']') - 1)), section)) {
                state = Inside;
                // Starting just past the header puts keys straight under it when the section has
                // no entries.
                insertAt = next;
            }
            continue;
        }
        if (state != Inside || t.empty()) continue;
        // Any non-blank line in the section, comments included, moves the insert point past it, so
        // blank lines at the section's end stay after the new keys.
        insertAt = next;
        size_t eq = t.find('=');
        if (t[0] == ';' || t[0] == '#' || eq == std::string::npos || eq == 0) continue;
        for (size_t k = 0; k < keys.size(); ++k)
            if (SameName(Trim(t.substr(0, eq)), keys[k].first)) present[k] = true;
    }
    const std::string eol = FileEol(bytes.substr(bom));
    std::string added;
    for (size_t k = 0; k < keys.size(); ++k)
        if (!present[k])
            added += EncodeLine(keys[k].first + "=" + ValueText(keys[k].second), cp1251) + eol;
    if (added.empty()) return std::string(bytes);
    if (insertAt == std::string_view::npos) {
        // Without the section, its header and the keys are appended at the end of the file.
        added = EncodeLine("[" + section + "]", cp1251) + eol + added;
        insertAt = bytes.size();
    }
    // A last line without its line ending gets one before the keys.
    if (insertAt > bom && bytes[insertAt - 1] != '\n') added = eol + added;
    std::string out(bytes.substr(0, insertAt));
    out += added;
    out += bytes.substr(insertAt);
    return out;
}

// A missing file counts as success with exists false; any other open failure, or a read failure,
// is an error. Reads retry on EINTR until end of file.
bool ReadFileBytes(const std::string& path, std::string& bytes, bool& exists, std::string* error) {
    bytes.clear();
    exists = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    exists = true;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // errno is saved before close, which could change it.
            int err = errno;
            ::close(fd);
            if (n == 0) return true;
            if (error) *error = path + ": " + std::strerror(err);
            return false;
        }
        bytes.append(buffer, size_t(n));
    }
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    auto fail = [&](int err) {
        if (error) *error = path + ": " + std::strerror(err);
        return false;
    };
    if (path.empty()) {
        if (error) *error = "no file name";
        return false;
    }
    // The temporary file sits next to the target, so the rename stays within one file system and
    // replaces the target in one step.
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(errno);
    struct stat old {};
    // The target's permission bits are copied when it exists; a new file keeps 0644 as narrowed by
    // the umask.
    bool ok = ::stat(path.c_str(), &old) != 0 || ::fchmod(fd, old.st_mode & 07777) == 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    // fsync runs before the rename, so the name points only at contents already on disk.
    ok = ok && ::fsync(fd) == 0;
    int err = errno;
    ::close(fd);
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (ok) return true;
    ::unlink(tmp.c_str());
    return fail(err);
}

}  // namespace trelon
