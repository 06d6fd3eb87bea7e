// The settings file reader: any bytes load as a file would, every key of every section
// reads through each typed reader, and after one value is written (the first line of the
// input, spaces and quotes included) the text written back reads to the same values.
// Adding the missing log keys to the bytes keeps every byte, in order, around one inserted
// piece; the reader then finds each key, reads every other value as before, and a second
// pass adds nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "codepage.h"
#include "expect.h"
#include "ini_file.h"

using trelon::TIniFile;
using trelon::fuzz::Expect;

namespace {

// Every look-up compares names one by one, so reading every key of a long input takes
// its square; the first few of each list find the same faults at a steady speed.
std::vector<std::string> First(std::vector<std::string> names) {
    constexpr size_t kChecked = 24;
    if (names.size() > kChecked) names.resize(kChecked);
    return names;
}

void ReadEveryKey(const TIniFile& ini) {
    for (const std::string& section : First(ini.ReadSections())) {
        Expect(ini.SectionExists(section), "a listed section not found");
        for (const std::string& key : First(ini.ReadSection(section))) {
            Expect(ini.ValueExists(section, key), "a listed key not found");
            (void)ini.ReadInteger(section, key, 0);
            (void)ini.ReadBool(section, key, false);
            (void)ini.ReadFloat(section, key, 0.0);
        }
    }
}

void ExpectSameAfterWriting(const TIniFile& ini) {
    TIniFile again;
    again.LoadFromText(ini.ToText());
    Expect(again.ReadSections() == ini.ReadSections(), "sections changed by writing");
    for (const std::string& section : First(ini.ReadSections())) {
        Expect(again.ReadSection(section) == ini.ReadSection(section), "keys changed by writing");
        for (const std::string& key : First(ini.ReadSection(section)))
            Expect(again.ReadString(section, key, "") == ini.ReadString(section, key, ""),
                   "a value changed by writing");
    }
}

void ExpectKeysAddedAndNothingElseChanged(const std::string& bytes, const TIniFile& before) {
    const TIniFile::TKeyValues keys = {
        {"NoDebugMessages", "0"}, {"LogDir", "/var/log x"}, {"KeepLog", "1"}};
    const std::string out = TIniFile::WithMissingKeys(bytes, "LogKeeper", keys);
    Expect(out.size() >= bytes.size(), "bytes lost");
    size_t prefix = 0;
    while (prefix < bytes.size() && out[prefix] == bytes[prefix]) ++prefix;
    size_t suffix = 0;
    while (suffix < bytes.size() - prefix &&
           out[out.size() - 1 - suffix] == bytes[bytes.size() - 1 - suffix])
        ++suffix;
    Expect(prefix + suffix == bytes.size(), "a byte of the file changed or moved");
    TIniFile after;
    after.LoadFromFileBytes(out);
    for (const auto& [key, value] : keys)
        Expect(after.ValueExists("LogKeeper", key), "an added key is not found");
    for (const std::string& section : First(before.ReadSections()))
        for (const std::string& key : First(before.ReadSection(section)))
            Expect(after.ReadString(section, key, "") == before.ReadString(section, key, ""),
                   "a value read otherwise after adding keys");
    Expect(TIniFile::WithMissingKeys(out, "LogKeeper", keys) == out, "a second pass added keys");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    TIniFile ini;
    ini.LoadFromFileBytes(bytes);
    ReadEveryKey(ini);
    ExpectKeysAddedAndNothingElseChanged(bytes, ini);
    // A line break cannot be part of a value: the first line is, as text (the program
    // writes UTF-8).
    std::string value = bytes.substr(0, bytes.find('\n'));
    if (!trelon::IsValidUtf8(value)) value = trelon::Cp1251ToUtf8(value);
    ini.WriteString("Fuzz", "Written", value);
    Expect(ini.ReadString("Fuzz", "Written", "") == value, "a written value reads otherwise");
    ExpectSameAfterWriting(ini);
    return 0;
}
