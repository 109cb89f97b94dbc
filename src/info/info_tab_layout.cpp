// SPDX-License-Identifier: GPL-3.0-or-later
#include "info/info_tab_layout.h"

#include <QCoreApplication>
#include <algorithm>

#include "widgets/accessible_names.h"

namespace {

// Rows of the input, output and analog columns.
constexpr int kRowLabelTop = 236;
// Each panel starts 4 pixels above its row's label and is 8 pixels taller, so both share one
// middle line: in row 1 the label spans 236 to 252 and the panel 232 to 256.
constexpr int kRowPanelTop = 232;
// With panels 24 high this leaves 6 pixels between rows. The eighth analog panel, the lowest,
// starts at 442 and ends at 466, just above the pressure correction heading at 476.
constexpr int kRowPitch = 30;
constexpr int kLabelHeight = 16;
constexpr int kPanelHeight = 24;
// Boxes of the name labels, which the decoding fills later.
constexpr int kInputNameRightEdge = 108;
// One pixel to the right of the output panels, which end at 265 + 121 = 386. With the width below,
// a name ends at 500 and leaves room for the analog numbers.
constexpr int kOutputNameLeft = 387;
constexpr int kOutputNameWidth = 113;
// Four pixels short of the analog panels, which start at 526.
constexpr int kAnalogNumberRightEdge = 522;

// Rows count from 1, as the control names do: row 3 gives 236 + 30 * 2 = 296.
int RowLabelTop(int number) {
    return kRowLabelTop + kRowPitch * (number - 1);
}
// Same counting as RowLabelTop: row 3 gives 292. The two must be called with the same number for a
// label and panel to line up.
int RowPanelTop(int number) {
    return kRowPanelTop + kRowPitch * (number - 1);
}

// What the panels of the input and output columns show, with their colours.
const char* const kInputHelp = QT_TRANSLATE_NOOP(
    "InfoTab",
    "Digital input %1, terminal Ch%1: on or off, and the level on the wire (HI or LO).\n"
    "Grey OFF-LO: off, low.  Green ON-HI: on, high.\n"
    "Yellow ON-LO: on while low (the input is inverted).\n"
    "Cyan OFF-HI: off while high (the input is inverted).\n"
    "Inversion is set on the Vantrel Config tab.");
// Marked for translation but kept as source text; Translated looks it up when the tooltip is made,
// and %1 is filled in after that.
const char* const kOutputHelp = QT_TRANSLATE_NOOP(
    "InfoTab",
    "Digital output %1: the contact as the unit drives it.\n"
    "Grey OPEN, red CLOSED (after the output's inversion, set on the Vantrel Config tab).");

// Looks up a text that QT_TRANSLATE_NOOP marked earlier. The context must be the same "InfoTab" as
// in the mark, or Qt finds no translation and returns the source text.
QString Translated(const char* text) {
    return QCoreApplication::translate("InfoTab", text);
}

// A bold heading centred in box; a face wider than the layout's font widens
// the box about its centre rather than cutting the text.
QLabel* MakeHeading(QWidget* page, const QString& text, const QRect& box) {
    QLabel* heading = MakeBoxLabel(page, text, box, Qt::AlignCenter);
    heading->setFont(BoldFont(page->font()));
    // Measured only now, because the bold font set above changes the width the text needs.
    const int needed = heading->sizeHint().width();
    if (needed > box.width()) {
        // QRect::center() of an even width lies one pixel left of the middle, hence the + 1. For
        // the box at 153 with width 40 the centre is 172, so a text needing 60 starts at 173 - 30
        // = 143 and ends at 203, still centred on 173.
        heading->setGeometry(box.center().x() + 1 - needed / 2, box.top(), needed, box.height());
    }
    return heading;
}

// The frequency and pulse count panels of channels A, B and C.
void BuildChannelBlock(QWidget* page, InfoTabControls& info) {
    MakeHeading(page, QCoreApplication::translate("InfoTab", "Frequency (Hz)"), {122, 5, 99, 16});
    MakeHeading(page, QCoreApplication::translate("InfoTab", "Pulse Count"), {286, 5, 76, 16});
    // These rows do not follow RowLabelTop and RowPanelTop: the labels are 30 pixels apart and the
    // panels 31, so both sets of positions are listed.
    const int labelTops[] = {28, 58, 88};
    const int panelTops[] = {23, 54, 85};
    const QString channelNames[] = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    // n is the number in the control's name, from 1, while items counts from 0. The item must be
    // stored before info.Pfreq(n) or info.Pcnt(n) is used to reach it.
    for (int n = 1; n <= 3; ++n) {
        // The finished channel name goes into the tooltips and spoken names below, so "Channel A"
        // becomes "Channel A frequency" there.
        const QString channel =
            QCoreApplication::translate("InfoTab", "Channel %1").arg(channelNames[n - 1]);
        QLabel* caption = MakeLabel(page, channel, 48, labelTops[n - 1]);
        info.Pfreq.items[n - 1] = MakeValuePanel(page, RowName(QStringLiteral("Pfreq"), n),
                                                 {110, panelTops[n - 1], 121, 24});
        info.Pfreq(n)->setToolTip(
            QCoreApplication::translate("InfoTab", "Pulse frequency on %1, in hertz").arg(channel));
        NameForReaders(info.Pfreq(n),
                       QCoreApplication::translate("InfoTab", "%1 frequency").arg(channel),
                       QCoreApplication::translate("InfoTab", "hertz (Hz)"));
        // The row has one visible caption and it is tied to the frequency panel; the count panel
        // in the same row relies on the spoken name it gets below.
        TieCaption(caption, info.Pfreq(n));
        info.Pcnt.items[n - 1] = MakeValuePanel(page, RowName(QStringLiteral("Pcnt"), n),
                                                {263, panelTops[n - 1], 121, 24});
        info.Pcnt(n)->setToolTip(
            QCoreApplication::translate("InfoTab", "Pulses counted on %1").arg(channel));
        NameForReaders(info.Pcnt(n),
                       QCoreApplication::translate("InfoTab", "%1 pulse count").arg(channel),
                       QCoreApplication::translate("InfoTab", "pulses"));
    }
}

// Serial number, version, counters and temperature, each label to the left
// of its panel.
void BuildUnitStatusColumn(QWidget* page, InfoTabControls& info) {
    // One row of the column as data. The member pointer says which field of InfoTabControls
    // receives the panel, so a new row needs a field there and an entry in the table, but no new
    // code.
    struct StatusRow {
        QLabel* InfoTabControls::*panel;
        const char* name;
        const char* caption;
        const char* spokenName;  // what a screen reader calls the panel
        const char* help;
        bool rightAligned;  // else the label's left edge is labelX
        int labelX;         // right edge or left edge
        int labelTop;
        int panelTop;
    };
    // The table is built once and holds source texts only; they are translated in the loop, on
    // each call.
    static const StatusRow rows[] = {
        {&InfoTabControls::Psno, "Psno", QT_TRANSLATE_NOOP("InfoTab", "S/No"),
         QT_TRANSLATE_NOOP("InfoTab", "Serial number"),
         QT_TRANSLATE_NOOP("InfoTab", "The unit's serial number"), true, 524, 27, 23},
        {&InfoTabControls::Pversion, "Pversion", QT_TRANSLATE_NOOP("InfoTab", "Version [CRC]"),
         QT_TRANSLATE_NOOP("InfoTab", "Firmware version and configuration checksum"),
         QT_TRANSLATE_NOOP(
             "InfoTab",
             "Firmware version, and in brackets the checksum of the unit's configuration"),
         true, 524, 60, 55},
        {&InfoTabControls::Ptick, "Ptick", QT_TRANSLATE_NOOP("InfoTab", "Tick ms"),
         QT_TRANSLATE_NOOP("InfoTab", "Tick"),
         QT_TRANSLATE_NOOP("InfoTab", "The unit's own clock, in milliseconds since it started"),
         false, 476, 90, 87},
        {&InfoTabControls::Ppollcnt, "Ppollcnt", QT_TRANSLATE_NOOP("InfoTab", "Pkt Count"),
         QT_TRANSLATE_NOOP("InfoTab", "Packet count"),
         QT_TRANSLATE_NOOP("InfoTab", "Modbus packets the unit has received"), false, 468, 120,
         117},
        {&InfoTabControls::Panalcnt, "Panalcnt", QT_TRANSLATE_NOOP("InfoTab", "Update Count"),
         QT_TRANSLATE_NOOP("InfoTab", "Update count"),
         QT_TRANSLATE_NOOP("InfoTab", "How often the unit has updated its analog readings"), false,
         447, 151, 147},
        {&InfoTabControls::Ptemp, "Ptemp", QT_TRANSLATE_NOOP("InfoTab", "Orvik Temperature"),
         QT_TRANSLATE_NOOP("InfoTab", "Orvik Temperature"),
         QT_TRANSLATE_NOOP("InfoTab", "Temperature measured inside the unit"), true, 524, 180, 177},
    };
    for (const StatusRow& row : rows) {
        const QString caption = Translated(row.caption);
        // labelX is read in two ways: "S/No" ends at 524, two pixels before the panel, while "Tick
        // ms" begins at 476 and runs as far as its text needs.
        QLabel* label = row.rightAligned
                            ? MakeRightAlignedLabel(page, caption, row.labelX, row.labelTop)
                            : MakeLabel(page, caption, row.labelX, row.labelTop);
        // The name is an identifier, the same in every language, so it does not go through
        // Translated.
        QLabel* panel = MakeValuePanel(page, QString::fromLatin1(row.name),
                                       {526, row.panelTop, 120, kPanelHeight});
        panel->setToolTip(Translated(row.help));
        NameForReaders(panel, Translated(row.spokenName));
        TieCaption(label, panel);
        // Member access binds tighter than .*, so this reads as info.*(row.panel) and fills the
        // field the row points to.
        info.*row.panel = panel;
    }
    // Has to follow the loop, since Ptemp is null until its row has been built.
    info.Ptemp->setAccessibleDescription(QCoreApplication::translate(
        "InfoTab", "Temperature measured inside the unit, in degrees (°F or °C)"));
}

void BuildInputColumns(QWidget* page, InfoTabControls& info) {
    for (int n = 1; n <= info.Pdigin.Count; ++n) {
        // The label is empty at this point, so it gets a fixed box instead of one sized to its
        // text: from the page's left edge to 108, two pixels before the panel. Right alignment
        // keeps a short name next to its panel.
        QLabel* name =
            MakeBoxLabel(page, QString(), {0, RowLabelTop(n), kInputNameRightEdge, kLabelHeight},
                         Qt::AlignRight | Qt::AlignTop);
        name->setObjectName(RowName(QStringLiteral("Ldin"), n));
        info.Ldin.items[n - 1] = name;
        info.Pdigin.items[n - 1] = MakeValuePanel(page, RowName(QStringLiteral("Pdigin"), n),
                                                  {110, RowPanelTop(n), 121, kPanelHeight});
        // arg() replaces every %1 in the text, so for n = 3 one call gives "Digital input 3,
        // terminal Ch3".
        const QString help = Translated(kInputHelp).arg(n);
        info.Pdigin(n)->setToolTip(help);
        NameForReaders(info.Pdigin(n),
                       QCoreApplication::translate("InfoTab", "Digital input %1").arg(n));
        // The input's own name, as the unit reports it, is its caption.
        TieCaption(name, info.Pdigin(n));
        // The terminal number never changes after this, so the label is not kept in
        // InfoTabControls.
        MakeLabel(page, QCoreApplication::translate("InfoTab", "Ch%1").arg(n), 237, RowLabelTop(n))
            ->setToolTip(help);
    }
}

// Mirrors the input columns, with the name to the right of the panel, and adds the output test's
// controls and banner below the five rows, the last of which ends at 376.
void BuildOutputColumns(QWidget* page, InfoTabControls& info) {
    for (int n = 1; n <= info.Pdigout.Count; ++n) {
        const int width = n == 1 ? 120 : 121;
        info.Pdigout.items[n - 1] = MakeValuePanel(page, RowName(QStringLiteral("Pdigout"), n),
                                                   {265, RowPanelTop(n), width, kPanelHeight});
        info.Pdigout(n)->setToolTip(Translated(kOutputHelp).arg(n));
        NameForReaders(info.Pdigout(n),
                       QCoreApplication::translate("InfoTab", "Digital output %1").arg(n));
        QLabel* name = MakeBoxLabel(
            page, QString(), {kOutputNameLeft, RowLabelTop(n), kOutputNameWidth, kLabelHeight},
            Qt::AlignLeft | Qt::AlignTop);
        name->setObjectName(RowName(QStringLiteral("Ldout"), n));
        info.Ldout.items[n - 1] = name;
        TieCaption(name, info.Pdigout(n));
    }
    // The ampersand makes Y the keyboard mnemonic; the button below uses O. Two captions with the
    // same letter on one page would make the shortcut ambiguous.
    info.CBcycle = new QCheckBox(QCoreApplication::translate("InfoTab", "C&ycle Outputs"), page);
    info.CBcycle->setToolTip(QCoreApplication::translate(
        "InfoTab",
        "Output test: drives outputs 1 to 5 of the unit one after another while ticked, "
        "then puts back the drive they had"));
    info.CBcycle->setObjectName(QStringLiteral("CBcycle"));
    // A face wider than the layout's font widens the box rather than cutting
    // its caption.
    info.CBcycle->setGeometry(282, 387, std::max(97, info.CBcycle->sizeHint().width()), 17);
    info.Bclroutputs =
        new QPushButton(QCoreApplication::translate("InfoTab", "&Open Outputs"), page);
    info.Bclroutputs->setToolTip(QCoreApplication::translate(
        "InfoTab",
        "Ends the output test with every contact open instead of the drive "
        "they had before it"));
    // Says what the output test drives while it runs.
    info.LoutputTest = MakeBoxLabel(page, QString(), {10, 442, 486, 32}, Qt::AlignCenter);
    info.LoutputTest->setObjectName(QStringLiteral("LoutputTest"));
    // The box is 32 pixels high, so a longer text can go on to a second line instead of being cut
    // at the right.
    info.LoutputTest->setWordWrap(true);
    info.LoutputTest->setFont(BoldFont(page->font()));
    // A label does not fill its background by default; without this the highlighted text colour
    // would stand on the page's own background.
    info.LoutputTest->setAutoFillBackground(true);
    info.LoutputTest->setBackgroundRole(QPalette::Highlight);
    info.LoutputTest->setForegroundRole(QPalette::HighlightedText);
    // An explicit hide() holds when the page itself is shown, so the banner stays away until
    // something shows it.
    info.LoutputTest->hide();
    info.Bclroutputs->setObjectName(QStringLiteral("Bclroutputs"));
    info.Bclroutputs->setGeometry(282, 410, 97, 25);
}

void BuildAnalogColumn(QWidget* page, InfoTabControls& info) {
    for (int n = 1; n <= info.Panal.Count; ++n) {
        const QString help = QCoreApplication::translate(
                                 "InfoTab", "Analog input %1, a 4-20 mA loop, in milliamperes")
                                 .arg(n);
        // Here the terminal number itself is the caption tied to the panel; the analog rows have
        // no label for a name from the unit.
        QLabel* caption =
            MakeRightAlignedLabel(page, QCoreApplication::translate("InfoTab", "Ch%1").arg(n),
                                  kAnalogNumberRightEdge, RowLabelTop(n));
        caption->setToolTip(help);
        info.Panal.items[n - 1] = MakeValuePanel(page, RowName(QStringLiteral("Panal"), n),
                                                 {526, RowPanelTop(n), 120, kPanelHeight});
        info.Panal(n)->setToolTip(help);
        NameForReaders(info.Panal(n),
                       QCoreApplication::translate("InfoTab", "Analog input %1").arg(n));
        TieCaption(caption, info.Panal(n));
    }
}

// The headings end at 230, two pixels above the first row of panels, which all three columns
// share.
void BuildInputOutputBlock(QWidget* page, InfoTabControls& info) {
    MakeHeading(page, QCoreApplication::translate("InfoTab", "DigIns"), {153, 214, 40, 16});
    MakeHeading(page, QCoreApplication::translate("InfoTab", "DigOuts"), {302, 214, 50, 16});
    MakeHeading(page, QCoreApplication::translate("InfoTab", "Analogs (mA)"), {545, 214, 89, 16});
    BuildInputColumns(page, info);
    BuildOutputColumns(page, info);
    BuildAnalogColumn(page, info);
}

// Heading and panel are built whether or not the unit uses the correction, so that
// WindowStatusView::SetPressureCorrectionShown has both to switch on and off.
void BuildPressureCorrection(QWidget* page, InfoTabControls& info) {
    // Kept in info, unlike the other headings, because it is shown and hidden with its panel. Both
    // are centred on x = 586.
    info.Lpcor = MakeHeading(page, QCoreApplication::translate("InfoTab", "Pressure Correction"),
                             {521, 476, 130, 16});
    info.Lpcor->setObjectName(QStringLiteral("Lpcor"));
    info.Pcor = MakeValuePanel(page, QStringLiteral("Pcor"), {526, 494, 120, kPanelHeight});
    info.Pcor->setToolTip(QCoreApplication::translate(
        "InfoTab",
        "The factor the unit applies to the densitometer reading for the line pressure "
        "(1.000: no correction). The channel and range are set on the Vantrel Config tab."));
    NameForReaders(info.Pcor, QCoreApplication::translate("InfoTab", "Pressure correction"),
                   QCoreApplication::translate("InfoTab", "a factor, 1.000: no correction"));
    TieCaption(info.Lpcor, info.Pcor);
    info.Lpcor->hide();
    info.Pcor->hide();
}

}  // namespace

// Each builder fills its own fields and reads none that another one fills, so their order is free.
// The result is a set of pointers; code that holds InfoTabControls by reference sees the controls
// once this is assigned to that object.
InfoTabControls BuildInfoTab(QWidget* page) {
    InfoTabControls info;
    BuildChannelBlock(page, info);
    BuildUnitStatusColumn(page, info);
    BuildInputOutputBlock(page, info);
    BuildPressureCorrection(page, info);
    return info;
}
