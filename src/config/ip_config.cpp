// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/ip_config.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProxyStyle>
#include <QRegularExpressionValidator>

#include "config/masked_edit.h"
#include "widgets/form_controls.h"
#include "widgets/window_fit.h"

namespace {

// Shows every character of a password edit as '*'.
class StarPasswordStyle : public QProxyStyle {
public:
    // Only the password character is answered here; every other hint goes on to the proxied style,
    // so the field otherwise looks like the rest of the form.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QFont AddressFont() {
    QFont font(QStringLiteral("Courier"));
    // A size in pixels keeps the text in step with the fixed pixel boxes it sits in.
    font.setPixelSize(13);
    // If Courier is not installed, the hint steers Qt to another typewriter face.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

// Enter and Esc belong to the fields; neither button acts on them.
QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption,
                        const QRect& box) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a field would then
    // click one.
    button->setAutoDefault(false);
    button->setGeometry(box);
    return button;
}

}  // namespace

// The window flags leave a title and a close button only. The groups and buttons are built before
// the tab order, which links their stored pointers.
TFconfig::TFconfig(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      dialogs_(dialogs) {
    setObjectName(QStringLiteral("TFconfig"));
    setWindowTitle(QStringLiteral("Configure Machine"));
    setFont(FormFont());
    UseButtonFaceBackground(this);
    resize(ClientWidth, ClientHeight);
    BuildInterface1Group();
    BuildInterface2Group();
    BuildUnitGroup();
    BuildButtons();
    SetTabOrder();
}

// Two filters act on an address: the mask fixes the layout of digits and dots, and the validator
// narrows which characters count as digits.
MaskedEdit* TFconfig::MakeAddressEdit(QGroupBox* group, const QString& name, const QString& caption,
                                      const QRect& box, int labelTop) {
    MakeLabel(group, caption, 14, labelTop);
    auto* edit = new MaskedEdit(group, name, QString::fromLatin1(AddressMask), dialogs_);
    // The mask's digit positions take any character of the number category,
    // full-width and other scripts' digits too; an address has only 0 to 9.
    static const QRegularExpression asciiAddress(QStringLiteral("[0-9 .]*"));
    // The blank and the dot are in the allowed set because unfilled positions and separators are
    // part of the text being checked. Without them a partly filled address would be refused.
    edit->setValidator(new QRegularExpressionValidator(asciiAddress, edit));
    edit->setFont(AddressFont());
    edit->setGeometry(box);
    return edit;
}

void TFconfig::BuildInterface1Group() {
    GBif1_ = MakeGroupBox(this, QStringLiteral("GBif1"), QStringLiteral("Ethernet Interface 1"),
                          {8, 8, 238, 169});
    CBdhcp_ = new QCheckBox(QStringLiteral("&DHCP"), GBif1_);
    CBdhcp_->setObjectName(QStringLiteral("CBdhcp"));
    CBdhcp_->setGeometry(14, 28, 66, 17);
    // The handler uses the three address fields created below, so the box must not be ticked
    // before they exist. The signal also comes when the program ticks the box, not just on a
    // click.
    connect(CBdhcp_, &QCheckBox::toggled, this, &TFconfig::CBdhcpClick);
    MEip1_ = MakeAddressEdit(GBif1_, QStringLiteral("MEip1"), QStringLiteral("IP Address:"),
                             {92, 57, 133, 21}, 60);
    MEnetmask1_ = MakeAddressEdit(GBif1_, QStringLiteral("MEnetmask1"), QStringLiteral("Netmask:"),
                                  {92, 95, 133, 21}, 98);
    MEgateway1_ = MakeAddressEdit(GBif1_, QStringLiteral("MEgateway1"), QStringLiteral("Gateway:"),
                                  {92, 133, 133, 21}, 136);
}

// The second interface has neither DHCP nor a gateway.
void TFconfig::BuildInterface2Group() {
    GBif2_ = MakeGroupBox(this, QStringLiteral("GBif2"), QStringLiteral("Ethernet Interface 2"),
                          {252, 8, 239, 169});
    MEip2_ = MakeAddressEdit(GBif2_, QStringLiteral("MEip2"), QStringLiteral("IP Address:"),
                             {92, 57, 135, 21}, 60);
    MEnetmask2_ = MakeAddressEdit(GBif2_, QStringLiteral("MEnetmask2"), QStringLiteral("Netmask:"),
                                  {92, 95, 134, 21}, 98);
}

void TFconfig::BuildUnitGroup() {
    GroupBox3_ =
        MakeGroupBox(this, QStringLiteral("GroupBox3"), QStringLiteral("Unit"), {8, 188, 483, 89});
    MakeLabel(GroupBox3_, QStringLiteral("Comment:"), 14, 26);
    Ecomment_ = MakeEdit(GroupBox3_, QStringLiteral("Ecomment"), {92, 22, 381, 24});
    MakeLabel(GroupBox3_, QStringLiteral("Enter Admin Password to Allow Changes to be Made:"), 14,
              60);
    Epwd_ = MakeEdit(GroupBox3_, QStringLiteral("Epwd"), {327, 57, 146, 24});
    auto* stars = new StarPasswordStyle;
    // A widget does not take ownership of a style set on it, so the dialog is made its parent and
    // deletes it.
    stars->setParent(this);
    Epwd_->setStyle(stars);
    Epwd_->setEchoMode(QLineEdit::Password);
    Epwd_->setAutoFillBackground(true);
    // Needs the field to exist already, since the colour is written into that field's own palette.
    SetPasswordColour(PasswordInitialColour);
    connect(Epwd_, &QLineEdit::textChanged, this, &TFconfig::EpwdChange);
}

void TFconfig::BuildButtons() {
    // Ok has no action.
    Bok_ = MakeButton(this, QStringLiteral("Bok"), QStringLiteral("&Ok"), {333, 290, 75, 25});
    Bcancel_ =
        MakeButton(this, QStringLiteral("Bcancel"), QStringLiteral("&Cancel"), {416, 288, 75, 25});
    connect(Bcancel_, &QPushButton::clicked, this, &TFconfig::BcancelClick);
}

// The second interface's fields come last, after the buttons, although they stand at the top right
// of the dialog.
void TFconfig::SetTabOrder() {
    const QList<QWidget*> order = {MEip1_, MEnetmask1_, MEgateway1_, CBdhcp_, Ecomment_,
                                   Epwd_,  Bok_,        Bcancel_,    MEip2_,  MEnetmask2_};
    for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

// Changes a copy of the current palette and sets it back, so only the background role differs and
// the text colours stay.
void TFconfig::SetPasswordColour(const QColor& colour) {
    QPalette palette = Epwd_->palette();
    palette.setColor(QPalette::Base, colour);
    Epwd_->setPalette(palette);
}

// Runs at each showing, so the dialog is centred again and the focus returns to the first
// interface.
void TFconfig::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(this);
    FormShow();
}

// Esc is the fields' key for abandoning a change; it does not close the
// dialog.
void TFconfig::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Accepting the key ends its handling here; passed on, QDialog would reject the dialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFconfig::FormShow() {
    // Replaces the colour given at construction, which therefore lasts only until the dialog is
    // first shown.
    SetPasswordColour(PasswordEmptyColour);
    // The group box hands the focus on to its first field.
    GBif1_->setFocus(Qt::OtherFocusReason);
}

// Follows the text on every change, so deleting the last character brings back the empty colour.
void TFconfig::EpwdChange(const QString& text) {
    SetPasswordColour(text.isEmpty() ? PasswordEmptyColour : PasswordTypedColour);
}

// Ticking DHCP disables the first interface's address, netmask and gateway but leaves their text,
// so unticking brings the same entries back. The second interface is not affected.
void TFconfig::CBdhcpClick(bool ticked) {
    for (QLineEdit* field : {MEip1_, MEnetmask1_, MEgateway1_}) field->setEnabled(!ticked);
}

void TFconfig::BcancelClick() {
    // Takes the same path as the title bar's close button.
    close();
}
