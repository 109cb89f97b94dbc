// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "widgets/dialogs.h"

class MaskedEdit;

// The network settings dialog: addresses of two Ethernet interfaces (or
// DHCP for the first), a comment and an administrator password. Created
// hidden at start-up; nothing opens it and nothing reads its fields. Closing
// it, by Cancel or the title bar, only hides it.
class TFconfig : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 499;
    static constexpr int ClientHeight = 324;
    // Input mask of the address fields: four fields of one required digit and
    // up to two optional ones, fixed full stops, blanks where nothing is typed.
    static constexpr const char* AddressMask = "900.900.900.900; ";
    static constexpr const char* BlankAddress = "   .   .   .   ";
    // Colours of Epwd: before the first showing, while empty, once typed in.
    static inline const QColor PasswordInitialColour{192, 96, 96};
    static inline const QColor PasswordEmptyColour{224, 128, 128};
    static inline const QColor PasswordTypedColour{255, 255, 255};

    explicit TFconfig(Dialogs& dialogs, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildInterface1Group();
    void BuildInterface2Group();
    void BuildUnitGroup();
    void BuildButtons();
    void SetTabOrder();
    MaskedEdit* MakeAddressEdit(QGroupBox* group, const QString& name, const QString& caption,
                                const QRect& box, int labelTop);
    void SetPasswordColour(const QColor& colour);

    // Handlers, named after control and event.
    void FormShow();
    void EpwdChange(const QString& text);
    void CBdhcpClick(bool ticked);
    void BcancelClick();

    Dialogs& dialogs_;
    QGroupBox* GBif1_ = nullptr;
    QCheckBox* CBdhcp_ = nullptr;
    MaskedEdit* MEip1_ = nullptr;
    MaskedEdit* MEnetmask1_ = nullptr;
    MaskedEdit* MEgateway1_ = nullptr;
    QGroupBox* GBif2_ = nullptr;
    MaskedEdit* MEip2_ = nullptr;
    MaskedEdit* MEnetmask2_ = nullptr;
    QGroupBox* GroupBox3_ = nullptr;
    QLineEdit* Ecomment_ = nullptr;
    QLineEdit* Epwd_ = nullptr;
    QPushButton* Bok_ = nullptr;
    QPushButton* Bcancel_ = nullptr;
};
