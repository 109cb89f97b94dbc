// SPDX-License-Identifier: GPL-3.0-or-later
#include "comms/comms_menu.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenuBar>

#include "comms/port_setup_dialog.h"
#include "modbus/baud_detection.h"
#include "modbus/present_ports.h"
#include "widgets/errors.h"

// Builds the Comms menu and ties it to the session. The menu bar is the parent and so owns this
// object. The connections to the session and the status line name `this` as receiver, so Qt drops
// them when the object goes.
CommsMenu::CommsMenu(CommsMenuDeps deps, const PortSetupChoice& startup, QMenuBar* menuBar)
    : QObject(menuBar), deps_(deps), portSetup_(startup) {
    QMenu* comms = menuBar->addMenu(QCoreApplication::translate("CommsMenu", "&Comms"));
    comms->setObjectName(QStringLiteral("Comms1"));
    setup1_ = comms->addAction(QCoreApplication::translate("CommsMenu", "&Setup"));
    setup1_->setObjectName(QStringLiteral("Setup1"));
    autoBaud1_ = comms->addAction(QCoreApplication::translate("CommsMenu", "&AutoBaud"));
    autoBaud1_->setObjectName(QStringLiteral("AutoBaud1"));
    autoBaud1_->setShortcut(Qt::Key_F6);
    connect(setup1_, &QAction::triggered, this, &CommsMenu::Setup1Click);
    connect(autoBaud1_, &QAction::triggered, this, &CommsMenu::AutoBaud1Click);
    // The status line's button and the menu item share one handler, so both ways into the setup
    // behave alike.
    connect(deps_.statusLine.SetupButton(), &QPushButton::clicked, this, &CommsMenu::Setup1Click);
    connect(&deps_.session, &UnitSession::linkChanged, this, [this](bool stateChanged) {
        // The signal also comes without a change of state; the notice and the adapter lookup are
        // wanted only with one.
        if (!stateChanged) return;
        SayLowLatencyRefused();
        NameAdapter();
    });
    connect(&deps_.session, &UnitSession::adapterBack, this, &CommsMenu::FollowAdapter);
    // The whole advice, with its udev rule, is the state's tooltip.
    connect(&deps_.session, &UnitSession::lineProbed, this, [this] {
        deps_.statusLine.ShowNotice(QCoreApplication::translate(
            "CommsMenu",
            "ModemManager probes the new port and replies are lost; the fix is in the "
            "state's tooltip"));
    });
}

// The link uses the adapter's new name for this run; the settings keep the
// name chosen until the operator picks one in Setup.
void CommsMenu::FollowAdapter(const std::string& port) {
    // Only the first move is recorded: an adapter going from A to B to C leaves A here and C in
    // portSetup_. Empty means that no move has been followed since the last choice.
    if (adapterFollowedFrom_.empty()) adapterFollowedFrom_ = portSetup_.port;
    portSetup_.port = port;
    deps_.statusLine.ShowNotice(QCoreApplication::translate("CommsMenu", "Adapter back as %1")
                                    .arg(QString::fromStdString(port)));
}

// The port's tooltip names the adapter in use, looked up again whenever the
// port opens or closes, or the link moves to another name.
void CommsMenu::NameAdapter() {
    const PortFacts facts = deps_.session.Port().Facts();
    const std::pair<std::string, bool> port{facts.port, facts.open};
    // The open flag is part of the key, so closing and reopening the same port looks the adapter
    // up again, while repeated signals for an unchanged port stop here.
    if (port == adapterNamedFor_) return;
    adapterNamedFor_ = port;
    const std::string adapter = AdapterLineOf(facts.port);
    const QString text =
        adapter.empty() ? QCoreApplication::translate("CommsMenu",
                                                      "No adapter the system names (a "
                                                      "pseudo-terminal or a built-in port)")
                        : QCoreApplication::translate("CommsMenu", "Adapter: %1")
                              .arg(QString::fromStdString(adapter));
    deps_.statusLine.PortLabel()->setToolTip(text);
    if (onAdapterNamed) onAdapterNamed(text);
}

// Once a run, where an open found the adapter's driver refusing low latency.
void CommsMenu::SayLowLatencyRefused() {
    if (const auto text = lowLatencyNotice_.Take(deps_.session.Port().Facts()))
        deps_.statusLine.ShowNotice(QString::fromStdString(*text));
}

// The dialog opens at once; its choices reach the port as a job, after
// whatever needs the link before it.
void CommsMenu::Setup1Click() {
    RunHandler(deps_.dialogs, [this] {
        // Without a choice the job below still runs; it applies nothing, but reads back the port's
        // present setup.
        const std::optional<PortSetupChoice> choice = AskPortSetup(portSetup_, deps_.window);
        // Written by the job and read by the completion, both of which outlive this method's
        // locals.
        auto applied = std::make_shared<PortSetupChoice>();
        auto startPolling = std::make_shared<bool>(false);
        // adapterFollowedFrom_ is copied when the job is made, so the link's side does not read a
        // member that the window may change. That name is handed on only when the dialog brought
        // no choice; otherwise an empty string goes.
        deps_.session.Cycle().RunOnLink(
            [this, choice, applied, startPolling,
             chosenPort = adapterFollowedFrom_](LinkAccess& access) {
                *startPolling = RunPortSetup(
                    access.port, access.link, deps_.settingsFile,
                    [&](SerialPort& port) {
                        if (choice) ApplyPortSetup(port, access.link, *choice);
                    },
                    choice ? std::string() : chosenPort);
                *applied = CurrentPortSetup(access.port, access.link);
            },
            [this, applied, startPolling, chose = choice.has_value()](std::exception_ptr error) {
                if (error) {
                    // The RunHandler around this method has returned by the time the completion
                    // runs, so the error needs one of its own. portSetup_ and the followed name
                    // stay as they were.
                    RunHandler(deps_.dialogs, [error] { std::rethrow_exception(error); });
                    return;
                }
                // Takes the setup read back from the port and link, not the dialog's wishes.
                portSetup_ = *applied;
                // A cancelled dialog chose no port, so the name from before the move is kept.
                if (chose) adapterFollowedFrom_.clear();
                ShowPortInStatus();
                if (*startPolling) deps_.session.Cycle().StartPolling();
            });
    });
}

void CommsMenu::AutoBaud1Click() {
    RunHandler(deps_.dialogs, [this] { DetectBaudRate(); });
}

// The progress box says which rate is being tried; its Cancel stops the
// search before the next attempt.
QProgressDialog* CommsMenu::ShowDetectionProgress(std::shared_ptr<std::atomic<bool>> cancelled) {
    auto* progress = new QProgressDialog(
        QCoreApplication::translate("CommsMenu", "AutoBaud: looking for the unit..."),
        QCoreApplication::translate("CommsMenu", "&Cancel"), 0, kDetectionAttempts, deps_.window);
    progress->setObjectName(QStringLiteral("AutoBaudProgress"));
    progress->setWindowTitle(QCoreApplication::translate("CommsMenu", "AutoBaud"));
    // The box deletes itself on closing, which is why DetectBaudRate holds it in a QPointer.
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    // By default QProgressDialog waits some seconds before it appears; a duration of 0 followed by
    // setValue shows it at once.
    progress->setMinimumDuration(0);
    progress->setValue(0);
    // The flag is atomic and shared because the window sets it while the search on the link reads
    // it, and it must outlast the box.
    connect(progress, &QProgressDialog::canceled, this, [cancelled] { *cancelled = true; });
    autoBaudProgress_ = progress;
    return progress;
}

void CommsMenu::DetectBaudRate(std::function<void()> then) {
    const int startRate =
        StrToInt(deps_.settingsFile.IniReadString("COMMS", "RTUBAUD", "57600"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    deps_.session.AutoBaudTrying(0);
    // An optional inside a shared pointer: *found tells whether a rate was found, **found is the
    // rate.
    auto found = std::make_shared<std::optional<BaudRate>>();
    auto lastRate = std::make_shared<BaudRate>(portSetup_.baudRate);
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    QPointer<QProgressDialog> progress = ShowDetectionProgress(cancelled);
    DetectionProgress told;
    told.cancelled = [cancelled] { return cancelled->load(); };
    told.trying = [this, progress](int rate, int attempt) {
        // Called from the search on the link, so everything that touches the session's display or
        // the box is passed to the window first.
        deps_.session.Cycle().ToWindow([this, progress, rate, attempt] {
            deps_.session.AutoBaudTrying(rate);
            // The operator may have closed the box between the attempt and this call.
            if (progress.isNull()) return;
            progress->setLabelText(QCoreApplication::translate(
                                       "CommsMenu", "AutoBaud: trying %1 baud (attempt %2 of %3)")
                                       .arg(rate)
                                       .arg(attempt)
                                       .arg(kDetectionAttempts));
            // The bar counts finished attempts: during attempt 1 it stands at 0.
            progress->setValue(attempt - 1);
        });
    };
    deps_.session.Cycle().RunOnLink(
        [startRate, found, lastRate, told](LinkAccess& access) {
            *found = AutoBaud(access.port, access.link, access.transactor, startRate, told);
            *lastRate = access.port.GetBaudRate();
        },
        [this, found, lastRate, cancelled, progress,
         then = std::move(then)](std::exception_ptr error) {
            // Restored before any error box appears.
            QApplication::restoreOverrideCursor();
            // Has to be read before close() below, which emits canceled and would make every
            // search look stopped.
            const bool stopped = *cancelled;  // closing the box counts as a cancel
            if (!progress.isNull()) progress->close();
            autoBaudProgress_ = nullptr;
            // After an error nothing is stored, portSetup_ keeps its old rate and `then` does not
            // run.
            if (error) {
                deps_.session.AutoBaudFailed();
                RunHandler(deps_.dialogs, [error] { std::rethrow_exception(error); });
                return;
            }
            // The rate the search left the port at, found or not. It must be set before
            // ReportDetection, which shows it.
            portSetup_.baudRate = *lastRate;
            deps_.session.Cycle().StartFromIdentity();
            ReportDetection(*found, stopped);
            // Storing has a handler of its own, so that trouble with the settings file is dealt
            // with apart from the steps around it.
            if (*found) RunHandler(deps_.dialogs, [this, found] { StoreFoundRate(**found); });
            // Runs after a search that found nothing or was cancelled too, so the callback must
            // not assume a unit.
            if (then) then();
        });
}

void CommsMenu::ReportDetection(const std::optional<BaudRate>& found, bool cancelled) {
    deps_.session.AutoBaudEnded(
        found ? std::optional<int>(static_cast<int>(BaudRateValue(*found))) : std::nullopt);
    ShowPortInStatus();
    // Tested before `found`, so a search the operator stopped does not end in the advice to check
    // the cable.
    if (cancelled) {
        deps_.statusLine.ShowNotice(
            QCoreApplication::translate("CommsMenu",
                                        "AutoBaud cancelled; the port is left at %1 baud")
                .arg(BaudRateValue(portSetup_.baudRate)));
        return;
    }
    // Not modal: the poll goes on behind it.
    if (!found)
        deps_.dialogs.ShowWarningBeside(
            QCoreApplication::translate("CommsMenu",
                                        "%1. Check the cable, and that the port chosen under "
                                        "Comms > Setup is the one the unit is connected to.")
                .arg(QString::fromStdString(deps_.session.Link().DetectionText()))
                .toStdString());
}

void CommsMenu::StoreFoundRate(BaudRate found) {
    // The same key gives DetectBaudRate its start rate, so the next search begins at the rate
    // found now.
    deps_.settingsFile.IniWriteString("COMMS", "RTUBAUD", BaudRateToStr(found));
    deps_.statusLine.ShowNotice(
        QCoreApplication::translate("CommsMenu",
                                    "AutoBaud found the unit at %1 baud; stored as RTUBAUD in %2")
            .arg(BaudRateValue(found))
            .arg(QString::fromLocal8Bit(deps_.iniPath)));
}

void CommsMenu::ShowPortInStatus() {
    // Reads portSetup_, so callers update that first; otherwise the status would show the former
    // port or rate.
    deps_.session.PortSetUp(portSetup_.port, static_cast<int>(BaudRateValue(portSetup_.baudRate)));
}
