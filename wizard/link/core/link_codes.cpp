/*
 * Turns the link's Modbus result codes into the Russian texts the operator reads. Each code in the
 * switch has its own text; any other value, negative ones included, gets the generic unknown-error
 * text.
 */
#include "link_codes.h"

namespace trelon::wizard {

// Never returns an empty string, so callers can join the text into status and log lines without
// checking it.
QString ResultText(int result) {
    switch (result) {
        case mbcOK:
            return QStringLiteral("Ок");
        case mbcNoAnswer:
            return QStringLiteral("Прибор не отвечает");
        case mbcCheckSumError:
            return QStringLiteral("Ошибка контрольной суммы");
        case mbcERC:
            return QStringLiteral("Не удается отправить запрос");
        case mbcIFN:
            return QStringLiteral("Недопустимая функция");
        case mbcIDV:
            return QStringLiteral("Недопустимые данные");
        case mbcSDF:
            return QStringLiteral("Прибор неисправен");
        case mbcACK:
            return QStringLiteral("Начало долговременной операции");
        case mbcSDB:
            return QStringLiteral("Прибор занят");
        case mbcNACK:
            return QStringLiteral("Выполнение функции невозможно");
        case mbcMPE:
            return QStringLiteral("Ошибка четности");
        case mbcIDA:
            return QStringLiteral("Недопустимый адрес данных");
        case mbcWrongAddr:
            return QStringLiteral("Не совпадает адрес ModBus");
        case mbcWrongFunNumber:
            return QStringLiteral("Не совпадает номер функции");
        case mbcWrongType:
            return QStringLiteral("Неверный тип данных");
        case mbcNotEnoughData:
            return QStringLiteral("Недостаточно данных");
        // Covers codes outside the list, so a new code shows as unknown instead of as nothing.
        default:
            return QStringLiteral("Неизвестная ошибка");
    }
}

}  // namespace trelon::wizard
