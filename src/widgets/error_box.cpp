// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/error_box.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <algorithm>

std::string ApplicationTitle(const std::string& exeFileName) {
    const QString name = QString::fromLocal8Bit(exeFileName.substr(0, exeFileName.find('.')));
    return (name.left(1) + name.mid(1).toLower()).toLocal8Bit().toStdString();
}

std::string ErrorBoxText(const std::string& message) {
    // Any character above the full stop, a letter, a digit or any non-ASCII
    // character (its UTF-8 bytes are above 0x7F), gets one; '!' and ')' do not.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        return message + ".";
    }
    return message;
}

QString BoxText(const std::string& message) {
    return QString::fromStdString(message)
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

QtDialogs::QtDialogs(std::string applicationTitle) : title_(std::move(applicationTitle)) {}

void QtDialogs::ShowError(const std::string& message) {
    QMessageBox box(QMessageBox::Critical, QString::fromLocal8Bit(title_),
                    BoxText(ErrorBoxText(message)), QMessageBox::Ok);
    // A box opened while this one waits lies on top of it; once that has
    // closed, this one is the open one again.
    const QPointer<QMessageBox> outer = openErrorBox_;
    openErrorBox_ = &box;
    box.exec();
    openErrorBox_ = outer;
}

void QtDialogs::CloseErrorBox() {
    if (openErrorBox_) openErrorBox_->accept();
}

void QtDialogs::ShowWarningBeside(const std::string& message) {
    auto* box = new QMessageBox(QMessageBox::Warning, "Warning", BoxText(message), QMessageBox::Ok);
    box->setObjectName(QStringLiteral("WarningBeside"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

bool QtDialogs::ConfirmWarning(const std::string& message) {
    QMessageBox box(QMessageBox::Warning, "Warning", BoxText(message),
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    // Yes before No on every desktop; some desktops would put No first.
    box.setStyleSheet("QDialogButtonBox { button-layout: 0; }");
    return box.exec() == QMessageBox::Yes;
}

void QtDialogs::ShowWarning(const std::string& message) {
    QMessageBox box(QMessageBox::Warning, "Warning", BoxText(message),
                    QMessageBox::Ok);
    box.exec();
}

size_t QtDialogs::Choose(const std::string& message, const std::vector<std::string>& buttons) {
    QMessageBox box(QMessageBox::Warning, "Warning", BoxText(message));
    std::vector<QPushButton*> pushed;
    for (const std::string& text : buttons)
        pushed.push_back(box.addButton(QString::fromStdString(text), QMessageBox::ActionRole));
    if (!pushed.empty()) {
        box.setDefaultButton(pushed.back());
        box.setEscapeButton(pushed.back());
    }
    box.setStyleSheet("QDialogButtonBox { button-layout: 0; }");
    box.exec();
    const auto found = std::find(pushed.begin(), pushed.end(), box.clickedButton());
    return found == pushed.end() ? buttons.size() - 1 : static_cast<size_t>(found - pushed.begin());
}
