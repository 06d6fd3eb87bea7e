/*
 * Turns one line of simulator command text into calls on a TBBInstrument and returns printable
 * text with error and quit flags. RunCommand splits the line into blank-separated words, ignores
 * empty lines and lines starting with '#', passes set, mem and clock to their helpers, and treats
 * the other verbs as two-word knob settings, except corrupt, which takes two or three words. The
 * silent, refuse and corrupt counts live in the instrument's knobs, where kAlways keeps a knob on
 * for good and zero turns it off; show prints them back in the same words.
 */
#include "bb_command.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "bb_text.h"
#include "number_text.h"

namespace trelon::bbsim {

namespace {

const char* const kHelp =
    "Commands:\n"
    "  show                          address, knobs, clock and parameters\n"
    "  set int|float|text CODE[/INDEX] VALUE   a parameter (made when it is new)\n"
    "  mem ADDRESS BYTE...           memory bytes (addresses above 0xFFFF: second bank)\n"
    "  clock DD.MM.YY HH:MM:SS       the instrument's clock\n"
    "  address N                     the instrument's address (RS-485)\n"
    "  slow MS                       every answer MS milliseconds late\n"
    "  init-delay MS                 \"Инициализация закончена\" MS after the command\n"
    "  silent|refuse on|off|N        no answer / answer \"Недопустимо\": always, never,\n"
    "                                or for the next N requests\n"
    "  corrupt checksum|byte [on|N]  damage answers: the checksum (RS-232: the leading 0)\n"
    "                                or the first payload byte; corrupt off ends it\n"
    "  quit\n"
    "Numbers may be written in hexadecimal with 0x.\n";

TCommandResult Fail(const std::string& text) {
    // Marks the result as an error; Quit stays false.
    return {"error: " + text + "\n", true};
}

std::vector<std::string> Words(const std::string& line) {
    // Splitting on whitespace means repeated blanks make no empty words.
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

bool Number(const std::string& text, std::int64_t low, std::int64_t high, std::int64_t& out) {
    // Both bounds are inclusive; a parse failure and an out-of-range value both give false.
    return ParseInteger(text, out) && out >= low && out <= high;
}

// "on", "off" or a count of requests.
bool CountKnob(const std::string& text, int& out) {
    // Examples: "on" gives kAlways, "off" gives 0, "25" gives 25; negative counts and counts over
    // 1000000 are refused, and out is left unchanged.
    std::int64_t count = 0;
    if (text == "on")
        out = kAlways;
    else if (text == "off")
        out = 0;
    else if (Number(text, 0, 1000000, count))
        out = static_cast<int>(count);
    else
        return false;
    return true;
}

std::string CountText(int count) {
    // The reverse of CountKnob, used by show.
    return count == kAlways ? "on" : count == 0 ? "off" : std::to_string(count);
}

// The rest of the line after the first `skip` words: a text value keeps its blanks.
std::string Rest(const std::string& line, std::size_t skip) {
    // Example: for "set text 0x30 Not ok" and skip 3, pos ends on the blank after "0x30" and the
    // result is "Not ok"; only one blank is dropped after the last skipped word, so further blanks
    // stay in the value.
    std::size_t pos = 0;
    for (std::size_t i = 0; i < skip; ++i) {
        pos = line.find_first_not_of(' ', pos);
        pos = line.find(' ', pos);
        if (pos == std::string::npos) return {};
    }
    return line.substr(pos + 1);
}

TCommandResult Set(const std::vector<std::string>& words, const std::string& line,
                   TBBInstrument& instrument) {
    if (words.size() < 4) return Fail("set KIND CODE[/INDEX] VALUE");
    std::string where = words[2];
    // index stays kNoIndex without a slash; "0x21/2" gives code 0x21 and index 2, and with no
    // slash substr(0, npos) takes the whole word.
    std::int64_t code = 0, index = kNoIndex;
    auto slash = where.find('/');
    if (!Number(where.substr(0, slash), 0, 255, code) ||
        (slash != std::string::npos && !Number(where.substr(slash + 1), 0, 255, index)))
        return Fail("a code and an index are 0..255");
    auto c = static_cast<std::uint8_t>(code);
    auto i = static_cast<std::uint8_t>(index);
    if (words[1] == "int") {
        std::int64_t value = 0;
        if (!ParseInteger(words[3], value)) return Fail("not an integer: " + words[3]);
        // Each Set call replaces whatever was stored, so a set may change a parameter's kind.
        instrument.SetInt(c, i, value);
    } else if (words[1] == "float") {
        auto value = ReadFloatText(words[3]);
        if (!value) return Fail("not a number: " + words[3]);
        instrument.SetFloat(c, i, *value);
    } else if (words[1] == "text") {
        // A text takes the rest of the raw line rather than words[3], so it keeps its inner
        // blanks.
        instrument.SetText(c, i, Rest(line, 3));
    } else {
        return Fail("a parameter is int, float or text");
    }
    return {"ok\n"};
}

TCommandResult Memory(const std::vector<std::string>& words, TBBInstrument& instrument) {
    std::int64_t address = 0;
    // Addresses go up to 0x1FFFF: above 0xFFFF the instrument picks its second bank and writes at
    // the low 16 bits, so 0x10010 is offset 0x10 of that bank.
    if (words.size() < 3 || !Number(words[1], 0, 0x1FFFF, address))
        return Fail("mem ADDRESS BYTE...");
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 2; i < words.size(); ++i) {
        std::int64_t b = 0;
        if (!Number(words[i], 0, 255, b)) return Fail("a byte is 0..255: " + words[i]);
        bytes.push_back(static_cast<std::uint8_t>(b));
    }
    // WriteMemory refuses bytes that would run past the bank's end and writes none of them.
    if (!instrument.WriteMemory(static_cast<std::uint32_t>(address), bytes))
        return Fail("past the end of the bank");
    return {"ok\n"};
}

TCommandResult Clock(const std::vector<std::string>& words, TBBInstrument& instrument) {
    TClockFace c;
    // Exactly two words must follow the verb; each field takes at most two digits, and the values
    // are stored as read.
    if (words.size() != 3 ||
        std::sscanf(words[1].c_str(), "%2d.%2d.%2d", &c.Day, &c.Month, &c.Year) != 3 ||
        std::sscanf(words[2].c_str(), "%2d:%2d:%2d", &c.Hour, &c.Minute, &c.Second) != 3)
        return Fail("clock DD.MM.YY HH:MM:SS");
    instrument.SetClock(c);
    return {"ok\n"};
}

std::string Show(TBBInstrument& instrument) {
    // Show reads the knobs, clock and parameters and changes none of them.
    const TKnobs& k = instrument.Knobs();
    std::string text = "address " + std::to_string(instrument.Address()) + "; slow " +
                       std::to_string(k.Slow.count()) + " ms; init-delay " +
                       std::to_string(k.InitDelay.count()) + " ms; silent " + CountText(k.Silent) +
                       "; refuse " + CountText(k.Refuse) + "; corrupt " +
                       (k.CorruptKind == TCorruption::Checksum ? "checksum " : "byte ") +
                       CountText(k.Corrupt) + "\n";
    const TClockFace& c = instrument.Clock();
    char clock[48];
    std::snprintf(clock, sizeof clock, "clock %02d.%02d.%02d %02d:%02d:%02d\n", c.Day, c.Month,
                  c.Year, c.Hour, c.Minute, c.Second);
    text += clock;
    // Each key is code << 8 | index; a low byte equal to kNoIndex prints the code alone, otherwise
    // code/index, in the order Params() yields them.
    for (const auto& [key, param] : instrument.Params()) {
        char where[16];
        std::snprintf(where, sizeof where, (key & 0xFF) == kNoIndex ? "0x%02X" : "0x%02X/%d",
                      key >> 8, key & 0xFF);
        switch (param.Kind) {
            case TParamKind::Int:
                text += std::string("  int   ") + where + " " + std::to_string(param.Int) + "\n";
                break;
            case TParamKind::Float:
                text += std::string("  float ") + where + " " + FloatText(param.Float) + "\n";
                break;
            case TParamKind::Text:
                text += std::string("  text  ") + where + " " + param.Text + "\n";
                break;
        }
    }
    return text;
}

}  // namespace

std::string CommandHelp() {
    return kHelp;
}

TCommandResult RunCommand(const std::string& line, TBBInstrument& instrument) {
    std::vector<std::string> words = Words(line);
    // An empty line or a '#' line gives an empty result that is neither an error nor a quit.
    if (words.empty() || words[0][0] == '#') return {};
    const std::string& verb = words[0];
    TKnobs& knobs = instrument.Knobs();
    std::int64_t n = 0;
    // quit prints nothing and only sets Quit.
    if (verb == "quit") return {"", false, true};
    if (verb == "help") return {kHelp};
    if (verb == "show") return {Show(instrument)};
    if (verb == "set") return Set(words, line, instrument);
    if (verb == "mem") return Memory(words, instrument);
    if (verb == "clock") return Clock(words, instrument);
    // Every remaining verb except corrupt needs exactly two words; this check comes before the
    // verb is known, so "foo" alone gets "see help: foo" while "foo bar" gets "unknown command".
    if (words.size() != 2 && verb != "corrupt") return Fail("see help: " + verb);
    if (verb == "address") {
        if (!Number(words[1], 0, 255, n)) return Fail("an address is 0..255");
        instrument.SetAddress(static_cast<std::uint8_t>(n));
    } else if (verb == "slow" || verb == "init-delay") {
        if (!Number(words[1], 0, 600000, n)) return Fail("milliseconds 0..600000");
        (verb == "slow" ? knobs.Slow : knobs.InitDelay) = std::chrono::milliseconds(n);
    } else if (verb == "silent" || verb == "refuse") {
        if (!CountKnob(words[1], verb == "silent" ? knobs.Silent : knobs.Refuse))
            return Fail("on, off or a count");
    } else if (verb == "corrupt") {
        // "corrupt off" clears only the count; the kind chosen earlier stays.
        if (words.size() == 2 && words[1] == "off") {
            knobs.Corrupt = 0;
            return {"ok\n"};
        }
        if (words.size() < 2 || words.size() > 3 || (words[1] != "checksum" && words[1] != "byte"))
            return Fail("corrupt checksum|byte [on|N], or corrupt off");
        // Without a count, the damage stays on; "corrupt byte 3" sets a count of 3, and "corrupt
        // byte off" gives a count of zero.
        int count = kAlways;
        if (words.size() == 3 && !CountKnob(words[2], count)) return Fail("on, off or a count");
        // Kind and count change only after every word has passed its check.
        knobs.CorruptKind = words[1] == "checksum" ? TCorruption::Checksum : TCorruption::Byte;
        knobs.Corrupt = count;
    } else {
        return Fail("unknown command " + verb + "; see help");
    }
    return {"ok\n"};
}

}  // namespace trelon::bbsim
