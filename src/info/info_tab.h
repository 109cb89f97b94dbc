// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMenu>
#include <QObject>
#include <functional>
#include <vector>

#include "info/info_tab_layout.h"
#include "session/unit_session.h"
#include "widgets/dialogs.h"
#include "widgets/panel_look.h"

class QAction;
class QLabel;
class QPoint;

// The information tab at work over the session: the copy pop-up and the Copy
// key of every value panel, "Cycle Outputs" and "Open Outputs" with the
// banner that names what the output test drives, and the grey look of values
// that have aged. The panels' texts come from the unit state through the
// window's StatusView; this keeps no state of the unit.
class InfoTab final : public QObject {
public:
    // `showNotice` puts words where the operator sees them without a click.
    InfoTab(const InfoTabControls& controls, UnitSession& session, Dialogs& dialogs,
            std::function<void(const QString&)> showNotice, QWidget* page);

    QMenu* PMcopy() const { return pmCopy_; }
    QAction* Copy1() const { return copy1_; }

    // Greys the value panels when the live block has not been read for three
    // poll periods, and the serial number and version also while the unit's
    // identity is not confirmed; the session's quiet timer runs it, and every
    // change of the unit state.
    void RefreshStaleLook();
    const StaleLook& Staleness() const { return staleLook_; }
    const StaleLook& IdentityStaleness() const { return identityLook_; }

    // Leaving the tab during an output test: the box is unticked and the
    // restore goes out before whatever is asked for next; then `done`.
    void EndOutputTest(std::function<void()> done);

private:
    void BuildCopyPopup(QWidget* page);
    void OpenCopyPopup(QLabel* panel, const QPoint& position);
    // The live values; the identity's two panels have a look of their own.
    std::vector<QLabel*> ValuePanels() const;

    // Handlers, named after control and event.
    void Copy1Click();
    void CBcycleClick();
    void BclroutputsClick();
    // The test drives the unit the panels name; a restore still owed to
    // another unit is given up only when the operator says so.
    bool MayStartOutputTest();
    void OutputTestStopped(const std::string& why);
    void ShowOutputTest();

    const InfoTabControls& c_;
    UnitSession& session_;
    Dialogs& dialogs_;
    std::function<void(const QString&)> showNotice_;
    QMenu* pmCopy_ = nullptr;
    QAction* copy1_ = nullptr;
    QLabel* popupPanel_ = nullptr;  // the panel on which PMcopy was last opened
    StaleLook staleLook_;
    StaleLook identityLook_;  // Psno and Pversion
};
