/*
 * Builds and drives one output row of the pulse-outputs dialog. The constructor creates the row's
 * eight controls, names them with the output's number and puts them in columns 0 to 7 of the given
 * grid row; AddOutputHeader captions columns 0 to 6 of row 0. SetChannelCount fills the channel
 * list, Show puts a TOutputRow into the controls, and Choice reads back the channel and direction
 * the operator picked, with unpicked ones marked as unknown.
 */
#include "output_row_view.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls.h"
#include "pulse_outputs.h"

namespace trelon::wizard {

namespace {

// Fixed widths keep the columns of all rows aligned.
constexpr int kColumnWidth = 70;

// Example: ("ChbOut", 3) gives "ChbOut3".
QByteArray Numbered(const char* name, int output) {
    return QByteArray(name) + QByteArray::number(output);
}

QLineEdit* ReadOnlyEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setFixedWidth(kColumnWidth);
    return edit;
}

// No choice, shown as "???" in red; or the normal colour again.
void ShowUnknown(QComboBox* box, bool unknown) {
    // Index -1 makes the combo box show its placeholder text.
    if (unknown) box->setCurrentIndex(-1);
    SetTextColor(box, unknown ? QColor(Qt::red) : QColor());
}

}  // namespace

TOutputRowView::TOutputRowView(int output, QGridLayout& grid, int row, QWidget* parent) {
    auto name = [output](const char* base) { return Numbered(base, output); };
    const QString number = QStringLiteral("№%1").arg(output);
    Pulse = Named(new QCheckBox(number, parent), name("ChbOut").constData());
    Channel = Named(new QComboBox(parent), name("CbxChannel").constData(),
                    QStringLiteral("Канал ") + number);
    Direction = Named(new QComboBox(parent), name("CbxDirection").constData(),
                      QStringLiteral("Направление ") + number);
    Direction->addItems({QStringLiteral("Q+"), QStringLiteral("Q-"), QStringLiteral("|Q|")});
    for (QComboBox* box : {Channel, Direction}) {
        box->setPlaceholderText(QStringLiteral("???"));
        box->setFixedWidth(kColumnWidth);
        // activated is emitted only for the operator's choice, so picking an item clears the red
        // unknown look; Show sets the colour itself.
        QObject::connect(box, &QComboBox::activated, box, [box] { ShowUnknown(box, false); });
    }
    Frequency = Named(ReadOnlyEdit(parent), name("EdtFreq").constData(),
                      QStringLiteral("Максимальная частота ") + number);
    Level = Named(ReadOnlyEdit(parent), name("EdtLevel").constData(),
                  QStringLiteral("Уровень ") + number);
    Limits = Named(ReadOnlyEdit(parent), name("EdtCurrents").constData(),
                   QStringLiteral("Токи ") + number);
    Constant =
        Named(ReadOnlyEdit(parent), name("EdtKr").constData(), QStringLiteral("Кр ") + number);
    Constant->setText(ConversionConstantText());
    Write = Named(new QPushButton(QStringLiteral("<-"), parent), name("BtnWrite").constData(),
                  QStringLiteral("Записать ") + number);
    Write->setToolTip(QStringLiteral("Записать"));
    // The Write button takes column 7, which the header leaves without a caption.
    QWidget* const cells[] = {Pulse, Channel, Direction, Frequency, Level, Limits, Constant, Write};
    int column = 0;
    for (QWidget* cell : cells) grid.addWidget(cell, row, column++);
}

void TOutputRowView::SetChannelCount(int count) {
    const int chosen = Channel->currentIndex();
    Channel->clear();
    Channel->addItem(QStringLiteral("Нет"));
    for (int ch = 1; ch <= count; ++ch) Channel->addItem(QString::number(ch));
    Channel->setCurrentIndex(chosen < Channel->count() ? chosen : -1);
}

void TOutputRowView::Show(const TOutputRow& row) {
    Pulse->setChecked(row.Pulse);
    ShowUnknown(Channel, !row.Channel);
    ShowUnknown(Direction, !row.Channel);
    // The channel code's numbers are used directly as indices: channel 0 selects "Нет", and
    // direction 2 selects "|Q|".
    if (row.Channel) {
        Channel->setCurrentIndex(row.Channel->Channel);
        Direction->setCurrentIndex(row.Channel->Direction);
    }
    Frequency->setText(row.MaxFrequency);
    Level->setText(row.Level);
    Limits->setText(row.Limits);
}

std::optional<TOutputChannel> TOutputRowView::Choice() const {
    if (Channel->currentIndex() < 0) return std::nullopt;
    // "Нет" gives a default TOutputChannel, whatever the direction shows.
    if (Channel->currentIndex() == 0) return TOutputChannel{};
    if (Direction->currentIndex() < 0) return std::nullopt;
    // Example: channel "2" and direction "Q-" give {2, 1}.
    return TOutputChannel{Channel->currentIndex(), Direction->currentIndex()};
}

void AddOutputHeader(QGridLayout& grid, QWidget* parent) {
    // Column 0, above the check boxes, has an empty caption.
    const QString captions[] = {QString(),
                                QStringLiteral("Канал"),
                                QStringLiteral("Направление"),
                                QStringLiteral("Fmax, Гц"),
                                QStringLiteral("Уровень"),
                                QStringLiteral("Ток"),
                                QStringLiteral("Кр")};
    for (int column = 0; column < int(std::size(captions)); ++column) {
        auto* label = new QLabel(captions[column], parent);
        NameControl(label, Numbered("LblColumn", column).constData(), captions[column]);
        grid.addWidget(label, 0, column);
    }
}

}  // namespace trelon::wizard
