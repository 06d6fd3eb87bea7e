// The labels the procedure pages share: the channel they verify and the flowmeter's mode.
#pragma once

#include <QString>
#include <optional>

namespace trelon::wizard {

// "Первый", "Второй", "Третий", "Четвертый" for channels 0 to 3, "???" otherwise.
QString ChannelLabelText(int channel);
// The mode's text for modes 0 to 4 ("???", "Рабочий", "Поверка", "Переход в рабочий...",
// "Переход в поверку..."); none for any other, which leaves the label as it was.
std::optional<QString> ModeLabelText(int mode);

}  // namespace trelon::wizard
