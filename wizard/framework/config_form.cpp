/*
 * A dialog that edits two program parameters: the full-log flag and the report folder. Each time
 * it is shown, showEvent reloads both fields from the parameters. Save normalizes the path and
 * then accepts. done is the one place a close of the dialog passes through: it copies the fields
 * back only when the path names an existing folder. Otherwise it shows a message and keeps the
 * dialog open.
 */
#include "config_form.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls.h"
#include "message_box.h"
#include "select_folder.h"

namespace trelon::wizard {

TConfigForm::TConfigForm(TProgramParams& params, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), params_(params) {
    setObjectName(QStringLiteral("ConfigForm"));
    setWindowTitle(QStringLiteral("Параметры"));
    fullLog_ = Named(new QCheckBox(QStringLiteral("Вести полный лог"), this), "chbFullLog");
    auto* label =
        Named(new QLabel(QStringLiteral("Путь для сохранения отчетов"), this), "lblRepPath");
    path_ = Named(new QLineEdit(this), "Edit1", label->text());
    path_->setMinimumWidth(320);
    label->setBuddy(path_);
    auto* folder = Named(new QPushButton(QStringLiteral("..."), this), "btnFolder",
                         QStringLiteral("Выберите каталог..."));
    // Sizes the button to its text plus 24 pixels, so it stays narrow beside the path field.
    folder->setMaximumWidth(folder->fontMetrics().horizontalAdvance(folder->text()) + 24);
    auto* save = Named(new QPushButton(QStringLiteral("Сохранить"), this), "btnSave");
    auto* cancel = Named(new QPushButton(QStringLiteral("Отмена"), this), "btnCancel");
    save->setDefault(true);
    connect(folder, &QPushButton::clicked, this, &TConfigForm::ChooseFolder);
    connect(save, &QPushButton::clicked, this, &TConfigForm::Save);
    connect(cancel, &QPushButton::clicked, this, &TConfigForm::reject);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path_);
    pathRow->addWidget(folder);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fullLog_);
    layout->addWidget(label);
    layout->addLayout(pathRow);
    layout->addLayout(buttons);
}

// Reloading on every show drops edits left from a previous opening.
void TConfigForm::showEvent(QShowEvent* event) {
    path_->setText(params_.RepPath);
    fullLog_->setChecked(params_.FullLog);
    QDialog::showEvent(event);
}

void TConfigForm::ChooseFolder() {
    QString folder;
    if (SelectFolder(this, QStringLiteral("Выберите каталог..."), path_->text(), folder))
        path_->setText(folder);
}

void TConfigForm::Save() {
    QString text = path_->text().trimmed();
    // A non-empty trimmed path is given a trailing slash. A path of only spaces is left as typed
    // and is refused in done.
    if (!text.isEmpty()) path_->setText(WithTrailingSlash(text));
    accept();
}

void TConfigForm::done(int result) {
    QString text = path_->text();
    // isDir is false both for a missing path and for a path that names a file.
    if (!text.isEmpty() && QFileInfo(text).isDir()) {
        params_.FullLog = fullLog_->isChecked();
        params_.RepPath = text;
    } else {
        ShowMessage(this, QStringLiteral("Указанный путь \"") + text +
                              QStringLiteral("\" не существует.\nУкажите правильный каталог в "
                                             "\"настройках\""));
        // Returning without QDialog::done keeps the dialog open so the operator can correct the
        // path.
        return;
    }
    QDialog::done(result);
}

}  // namespace trelon::wizard
