// The simulator's status in the device's own words, an unknown code as "???".
#include <gtest/gtest.h>

#include "imr_state_text.h"

namespace trelon::wizard {
namespace {

TEST(ImrStateText, ThreeLinesJoinedByCarriageReturns) {
    struct TCase {
        int State, Error, Command;
        const char* Text;
    };
    const TCase cases[] = {
        {0, 0, 0, "0\rOk\rкоманды не было"},
        {1, 1, 1,
         "состояние \"ВХОД В ИМИТАЦИЮ: ОЖИДАНИЕ СПАДА TEXT'a\"\r"
         "не дождались спада TEXT в течение uc_TEXT_TimeOut (ошибка режима имитации)\r"
         "КОМАНДА \"НАЧАТЬ ИМИТАЦИЮ\" ВЫПОЛНЯЕТСЯ\""},
        {4, 0, 10,
         "состояние \"ПОДСЧЁТ ЧИСЛА АВТОЦИРКУЛЯЦИЙ\"\rOk\r"
         "КОМАНДА \"ПОДСЧИТАТЬ ЧИСЛО АВТОЦИРКУЛЯЦИЙ\" ВЫПОЛНЯЕТСЯ\""},
        {8, 2, 25,
         "состояние \"НЕПРЕРЫВНАЯ ПОВЕРКА ЧИСЛА ЗАДЕРЖАННЫХ ИМПУЛЬСОВ\"\r"
         "не дождались EOC в течение EOC_TIMEOUT_MKS (ошибка режима калибровки)\r"
         "КОМАНДА \"ПРЕКРАТИТЬ ПОВЕРКУ ЛИНИИ ЗАДЕРЖКИ\" ВЫПОЛНЕНА УСПЕШНО\""},
        {255, 0, 8,
         "???\rOk\rКОМАНДА \"ПРОВЕСТИ КАЛИБРОВКУ\" ВЫПОЛНЕНА УСПЕШНО\""},  // a failed read
        {9, 3, 26, "???\r???\r???"},
        {-1, -1, -1, "???\r???\r???"},
    };
    // The expected texts are decoded from UTF-8, so the Cyrillic, the quotes and the carriage
    // returns must match exactly.
    for (const TCase& c : cases)
        EXPECT_EQ(ImrStateText(c.State, c.Error, c.Command), QString::fromUtf8(c.Text))
            << c.State << " " << c.Error << " " << c.Command;
}

}  // namespace
}  // namespace trelon::wizard
