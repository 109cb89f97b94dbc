#include "app/main_window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

#include "modbus/baud_rate.h"

TFmain::TFmain(const ExePaths& paths, const StartupSettings& settings,
               std::unique_ptr<SerialPort> rtuPort, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent),
      paths_(paths),
      rtuPort_(std::move(rtuPort)),
      dialogs_(dialogs),
      tmodbus_(this) {
    BuildWindow();
    // The I/O name labels are created without text; the decoding writes them.
    pageControl1_->setCurrentWidget(tsInfo_);
    ApplyStartupSettings(settings);
    tmodbus_.setInterval(InitialPollIntervalMs);
    tmodbus_.start();
}

TFmain::~TFmain() = default;

void TFmain::BuildWindow() {
    setObjectName(QStringLiteral("TFmain"));
    setWindowTitle(QStringLiteral("Vantrel"));
    setFont(FormFont());
    QPalette background = palette();
    background.setColor(QPalette::Window, background.color(QPalette::Button));
    setPalette(background);
    BuildPages();
    BuildMenus();
    BuildCopyPopup();
    tmodbus_.setObjectName(QStringLiteral("Tmodbus"));
    resize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
}

void TFmain::BuildPages() {
    pageControl1_ = new PageControl(this);
    pageControl1_->setObjectName(QStringLiteral("PageControl1"));
    setCentralWidget(pageControl1_);

    tsInfo_ = new QWidget;
    tsInfo_->setObjectName(QStringLiteral("TSinfo"));
    pageControl1_->addTab(tsInfo_, QStringLiteral("Vantrel Info"));
    info_ = BuildInfoTab(tsInfo_);

    tsConfig_ = new QWidget;
    tsConfig_->setObjectName(QStringLiteral("TSconfig"));
    pageControl1_->addTab(tsConfig_, QStringLiteral("Vantrel Config"));
    config_ = BuildConfigTab(tsConfig_);

    // A page's own show work connects to PageShown; it runs before this.
    connect(pageControl1_, &PageControl::OperatorChangedPage, this, &TFmain::PageControl1Change);
}

void TFmain::BuildMenus() {
    QMenuBar* mainMenu = menuBar();
    mainMenu->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* file = mainMenu->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("File1"));
    exit1_ = file->addAction(QStringLiteral("Exit"));
    exit1_->setObjectName(QStringLiteral("Exit1"));
    connect(exit1_, &QAction::triggered, this, &TFmain::Exit1Click);

    // The port setup and baud-rate detection connect their own handlers.
    QMenu* comms = mainMenu->addMenu(QStringLiteral("Comms"));
    comms->setObjectName(QStringLiteral("Comms1"));
    setup1_ = comms->addAction(QStringLiteral("Setup"));
    setup1_->setObjectName(QStringLiteral("Setup1"));
    autoBaud1_ = comms->addAction(QStringLiteral("AutoBaud"));
    autoBaud1_->setObjectName(QStringLiteral("AutoBaud1"));
}

void TFmain::BuildCopyPopup() {
    pmCopy_ = new QMenu(this);
    pmCopy_->setObjectName(QStringLiteral("PMcopy"));
    copy1_ = pmCopy_->addAction(QStringLiteral("Copy"));
    copy1_->setObjectName(QStringLiteral("Copy1"));
    connect(copy1_, &QAction::triggered, this, &TFmain::Copy1Click);
    for (QLabel* panel : {info_.Psno, info_.Pversion}) {
        panel->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(panel, &QWidget::customContextMenuRequested, this,
                [this, panel](const QPoint& position) { OpenCopyPopup(panel, position); });
    }
}

void TFmain::ApplyStartupSettings(const StartupSettings& settings) {
    tempUnit_ = settings.tempUnit;
    info_.CBcycle->setVisible(settings.outputCycleShown);
    info_.Bclroutputs->setVisible(!info_.CBcycle->isHidden());
    pollInterval_ = settings.pollInterval;
    config_.CBpcorchan->setEnabled(settings.pcorChanEnabled);
    config_.Epcorslave->setEnabled(settings.pcorSlaveEnabled);
    config_.Epcorreg->setEnabled(settings.pcorRegEnabled);
    config_.Epcorma4->setEnabled(settings.pcorMa4Enabled);
    config_.Epcorma20->setEnabled(settings.pcorMa20Enabled);
    // The port is not opened here; the poll cycle opens it once it is present.
    rtuPort_->SetPort(settings.rtuPort);
    rtuPort_->SetBaudRate(BaudRateFromNumber(settings.rtuBaud));
}

void TFmain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (centred_) return;
    centred_ = true;
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TFmain::OpenCopyPopup(QLabel* panel, const QPoint& position) {
    popupPanel_ = panel;
    pmCopy_->popup(panel->mapToGlobal(position));
}

// Runs after the shown page's own show work, and only when the operator
// changed the page.
void TFmain::PageControl1Change() {
    RunHandler(dialogs_, [this] {
        // Enabling a running timer leaves it as it is.
        if (pageControl1_->currentWidget() == tsInfo_ && !tmodbus_.isActive()) tmodbus_.start();
        config_.LEslave_addr->setText(QString::number(replyAddress_));
        config_.Bapply->hide();
    });
}

void TFmain::Copy1Click() {
    RunHandler(dialogs_, [this] {
        if (popupPanel_ == nullptr) return;
        QGuiApplication::clipboard()->setText(popupPanel_->text(), QClipboard::Clipboard);
    });
}

void TFmain::Exit1Click() {
    close();
}
