// SPDX-License-Identifier: GPL-3.0-or-later
#include "info/info_tab.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QSignalBlocker>

namespace {

// A QLabel that takes the keyboard focus lays its text out through a whole
// text document at every change, and a panel changes with every poll: that
// alone made the window thread several times dearer. The focus goes to a
// child of the panel instead, the panel's focus proxy. The child has no size:
// one over the panel would be painted again with each new value. A click on
// the panel gives it the focus, which Qt does only for a widget that takes
// the focus itself; the panel with the focus has a frame two pixels wide.
class PanelFocus final : public QObject {
public:
    explicit PanelFocus(QLabel* panel) : QObject(panel), panel_(panel), proxy_(new QWidget(panel)) {
        proxy_->setObjectName(panel->objectName() + QStringLiteral("Focus"));
        proxy_->setFocusPolicy(Qt::StrongFocus);
        proxy_->setGeometry(0, 0, 0, 0);
        panel->setFocusProxy(proxy_);
        panel->installEventFilter(this);
        proxy_->installEventFilter(this);
    }

    QWidget* Proxy() const { return proxy_; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == panel_ && event->type() == QEvent::MouseButtonPress)
            panel_->setFocus(Qt::MouseFocusReason);
        if (watched == proxy_ && event->type() == QEvent::FocusIn) panel_->setLineWidth(2);
        if (watched == proxy_ && event->type() == QEvent::FocusOut) panel_->setLineWidth(1);
        return false;
    }

private:
    QLabel* panel_;
    QWidget* proxy_;
};

}  // namespace

InfoTab::InfoTab(const InfoTabControls& controls, UnitSession& session, Dialogs& dialogs,
                 std::function<void(const QString&)> showNotice, QWidget* page)
    : QObject(page),
      c_(controls),
      session_(session),
      dialogs_(dialogs),
      showNotice_(std::move(showNotice)) {
    BuildCopyPopup(page);
    // A click and a change made by the program alike: the program unticks
    // the box only with its signals blocked.
    connect(c_.CBcycle, &QCheckBox::toggled, this, &InfoTab::CBcycleClick);
    connect(c_.Bclroutputs, &QPushButton::clicked, this, &InfoTab::BclroutputsClick);
    connect(&session_, &UnitSession::unitChanged, this, &InfoTab::RefreshStaleLook);
    connect(&session_, &UnitSession::quiet, this, &InfoTab::RefreshStaleLook);
    connect(&session_, &UnitSession::outputTestStopped, this, &InfoTab::OutputTestStopped);
    connect(&session_, &UnitSession::transactionEnded, this, &InfoTab::ShowOutputTest);
    connect(&session_, &UnitSession::outputsRestored, this,
            [this] { showNotice_(QCoreApplication::translate("InfoTab", "Outputs restored")); });
}

void InfoTab::BuildCopyPopup(QWidget* page) {
    pmCopy_ = new QMenu(page);
    pmCopy_->setObjectName(QStringLiteral("PMcopy"));
    copy1_ = pmCopy_->addAction(QCoreApplication::translate("InfoTab", "&Copy"));
    copy1_->setObjectName(QStringLiteral("Copy1"));
    connect(copy1_, &QAction::triggered, this, &InfoTab::Copy1Click);
    // Every value panel takes the keyboard focus (a click or Tab) and copies
    // its text from the pop-up or with the standard Copy key.
    std::vector<QLabel*> panels = ValuePanels();
    panels.insert(panels.begin(), {c_.Psno, c_.Pversion});
    for (QLabel* panel : panels) {
        QWidget* focus = (new PanelFocus(panel))->Proxy();
        panel->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(panel, &QWidget::customContextMenuRequested, this,
                [this, panel](const QPoint& position) { OpenCopyPopup(panel, position); });
        auto* copyKey = new QAction(focus);
        copyKey->setShortcut(QKeySequence::Copy);
        copyKey->setShortcutContext(Qt::WidgetShortcut);
        focus->addAction(copyKey);
        connect(copyKey, &QAction::triggered, this, [this, panel] {
            popupPanel_ = panel;
            Copy1Click();
        });
    }
}

void InfoTab::OpenCopyPopup(QLabel* panel, const QPoint& position) {
    popupPanel_ = panel;
    panel->setFocus(Qt::MouseFocusReason);  // Ctrl+C then copies it too
    pmCopy_->popup(panel->mapToGlobal(position));
}

void InfoTab::Copy1Click() {
    RunHandler(dialogs_, [this] {
        if (popupPanel_ == nullptr) return;
        QGuiApplication::clipboard()->setText(popupPanel_->text(), QClipboard::Clipboard);
    });
}

std::vector<QLabel*> InfoTab::ValuePanels() const {
    std::vector<QLabel*> panels = {c_.Ptick, c_.Ppollcnt, c_.Panalcnt, c_.Ptemp, c_.Pcor};
    const auto addRow = [&panels](const auto& row) {
        for (int n = 1; n <= row.Count; ++n) panels.push_back(row(n));
    };
    addRow(c_.Pfreq);
    addRow(c_.Pcnt);
    addRow(c_.Pdigin);
    addRow(c_.Pdigout);
    addRow(c_.Panal);
    return panels;
}

void InfoTab::RefreshStaleLook() {
    staleLook_.Apply(ValuePanels(), session_.LiveValuesStale());
    identityLook_.Apply({c_.Psno, c_.Pversion}, session_.IdentityStale());
}

// --- the output test ------------------------------------------------------------

void InfoTab::CBcycleClick() {
    const bool ticked = c_.CBcycle->isChecked();
    if (ticked && !MayStartOutputTest()) {
        const QSignalBlocker quiet(c_.CBcycle);
        c_.CBcycle->setChecked(false);
        return;
    }
    session_.SetOutputTestWanted(ticked);
    ShowOutputTest();
}

bool InfoTab::MayStartOutputTest() {
    const std::optional<UnitKey> named = NamedUnit(session_.Unit().identity);
    const std::optional<UnitKey> owed = session_.RestoreOwedTo();
    if (!owed || !named || *owed == *named) return true;
    if (!dialogs_.ConfirmWarning(RestoreOwedToAnotherQuestion(owed->serial, named->serial)))
        return false;
    session_.ForgetOwedRestore();
    return true;
}

void InfoTab::OutputTestStopped(const std::string& why) {
    {
        const QSignalBlocker quiet(c_.CBcycle);  // the unticking is the program's
        c_.CBcycle->setChecked(false);
    }
    ShowOutputTest();
    showNotice_(QString::fromStdString(why));
}

void InfoTab::BclroutputsClick() {
    session_.OpenOutputs();
}

void InfoTab::EndOutputTest(std::function<void()> done) {
    {
        const QSignalBlocker quiet(c_.CBcycle);  // the unticking is the program's
        c_.CBcycle->setChecked(false);
    }
    session_.EndOutputTest(std::move(done));
}

// While the output test runs, the banner names what it drives, or what its
// restore waits for. "Outputs restored" comes only from the unit confirming
// the restore.
void InfoTab::ShowOutputTest() {
    if (session_.OutputTestRunning()) {
        const std::optional<UnitKey> owedTo = session_.RestoreOwedTo();
        c_.LoutputTest->setText(
            session_.OutputTestWanted()
                ? QCoreApplication::translate("InfoTab",
                                              "Output test: driving DigOut 1–5 of the unit "
                                              "one after another. Untick Cycle Outputs to end it.")
            : owedTo
                ? QCoreApplication::translate("InfoTab",
                                              "Output test ended: the outputs of %1 are restored "
                                              "as soon as it answers on this port again.")
                      .arg(QString::fromStdString(owedTo->serial))
                : QCoreApplication::translate("InfoTab",
                                              "Output test ending: restoring the outputs..."));
        c_.LoutputTest->show();
        return;
    }
    c_.LoutputTest->hide();
}
