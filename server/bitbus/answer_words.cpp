/*
 * Maps the fixed answer texts of some instrument parameters and commands to numbers, or to whether
 * a command's answer fits. Each table is written in UTF-8, run through Win once into a
 * function-local static on first use, and then compared with the incoming text as it is. A text
 * matches only when it equals the Russian or the English form exactly, leading spaces included.
 */
#include "answer_words.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "bus_text.h"

namespace trelon {

namespace {

// A value and the texts in Russian and English that give it.
struct TWord {
    int32_t Value;
    std::string Russian, English;
};

// Each entry's two texts pass through Win; the value is kept as it is.
std::vector<TWord> Words(std::initializer_list<TWord> utf8) {
    std::vector<TWord> out;
    for (const TWord& w : utf8) out.push_back({w.Value, Win(w.Russian), Win(w.English)});
    return out;
}

// Linear search in table order; on failure out is left untouched.
bool Lookup(const std::vector<TWord>& words, std::string_view text, int32_t& out) {
    for (const TWord& w : words) {
        if (text == w.Russian || text == w.English) {
            out = w.Value;
            return true;
        }
    }
    return false;
}

// Unlike the tables, these texts are converted again on every call.
bool EitherOf(std::string_view text, std::string_view russian, std::string_view english) {
    return text == Win(russian) || text == Win(english);
}

}  // namespace

// The index is the table value: " 9600 бод" or " 9600 Bd" gives 4. Without its leading space,
// "9600 Bd" matches nothing.
bool BaudRateIndex(std::string_view text, int32_t& out) {
    static const std::vector<TWord> kRates = Words({
        {0, "  600 бод", "  600 Bd"},
        {1, " 1200 бод", " 1200 Bd"},
        {2, " 2400 бод", " 2400 Bd"},
        {3, " 4800 бод", " 4800 Bd"},
        {4, " 9600 бод", " 9600 Bd"},
        {5, "19200 бод", "19200 Bd"},
        {6, "62500 бод", "62500 Bd"},
    });
    return Lookup(kRates, text, out);
}

bool SensorPlacement(std::string_view text, int32_t& out) {
    static const std::vector<TWord> kPlaces = Words({
        {0, "ПР на выходе", "Output sensor"},
        {1, "ПР на входе", "Input sensor"},
        {2, "Оба ПР", "Both sensors"},
    });
    return Lookup(kPlaces, text, out);
}

bool ModeBits(std::string_view text, int32_t& out) {
    static const std::vector<TWord> kModes = Words({
        {3, "Реж.А-", "Closed"},
        {1, "Реж.Б-", "Winter"},
        {2, "Реж.В-", "Summer"},
        {4, "Расх.1", " Flow1"},
        {5, "Расх.2", " Flow2"},
        {6, "Расход", " Flow "},
    });
    int32_t low = 0;
    // Only the first six characters pick the low bits; the English forms are padded to six, as in
    // " Flow1". Characters between the sixth and the last are not examined.
    if (text.size() < 6 || !Lookup(kModes, text.substr(0, 6), low)) return false;
    char last = text.back();
    if (last < '0' || last > '9') return false;
    // Worked example: "Реж.Б-7" gives low 1 and digit 7, so out = 1 | 7 << 4 = 0x71.
    out = low | ((last - '0') & 0x0F) << 4;
    return true;
}

// Codes not listed, and indexes other than 0 and 1 of 0x45 and 0x54, accept any text; 0xC5 and
// 0xC6 accept only the Russian text.
bool RunAnswerFits(uint8_t code, uint8_t index, std::string_view text) {
    switch (code) {
        case 0x00:
            return EitherOf(text, "Сброс Watch Dog", "Reset Watch Dog");
        case 0x45:  // 'E'
        case 0x54:  // 'T'
            if (index == 0) return EitherOf(text, "Инициализация...", "Initializing...");
            if (index == 1)
                return EitherOf(text, "Инициализация закончена", "Initialization finished");
            return true;
        case 0xC5:
        case 0xC6:
            return text == Win("Калибровка канала 1...");
        default:
            return true;
    }
}

}  // namespace trelon
