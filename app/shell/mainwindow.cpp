#include "mainwindow.h"

#include "bottompanel.h"
#include "busywindow.h"
#include "calendar.h"
#include "cashbookview.h"
#include "databasewait.h"
#include "named.h"
#include "periodbar.h"
#include "selectionpanel.h"
#include "settingspage.h"
#include "sidelists.h"
#include "splash.h"
#include "systeminfo.h"
#include "toolpages.h"
#include "totals.h"
#include "widgets.h"

#include "appcommon/version.h"
#include "register/booksummary.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A side panel that holds one widget.
shell::SidePanel *holding(shell::SidePanel *panel, QWidget *content)
{
    auto *l = new QVBoxLayout(panel->content());
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(content);
    return panel;
}

const QString kTitle = QStringLiteral("Varnel05 - pokladna");
const QColor kSideBar(232, 232, 232);
const QColor kFixedCell(31, 103, 148);
const QColor kGridBackground(Qt::white);

}  // namespace

MainWindow::MainWindow(StartOptions options, shell::Dialogs *dialogs, QWidget *parent)
    : QMainWindow(parent), options_(std::move(options)), actions_(new shell::RegisterActions(this))
{
    if (!dialogs) {
        ownDialogs_ = std::make_unique<shell::WidgetDialogs>(this);
        dialogs = ownDialogs_.get();
    }
    dialogs_ = dialogs;
    settingsFile_ = shell::settingsFilePath(options_.programFile);
    setWindowTitle(kTitle);
    setMinimumSize(840, 650);
    resize(1320, 712);
    buildWindow();
    // Every statement waits for the server off this thread, the windows painted.
    databaseWait_ = std::make_unique<shell::DatabaseWait>(shell::busyWindow(this));
    connection_.setWaiter([wait = databaseWait_.get()](const std::function<void()> &call) { wait->run(call); });
    // The node changed under a statement: told once the action is over.
    connection_.setServerChanged([this](const db::ServerAddress &away, const db::ServerAddress &inUse) {
        const QString text =
            QStringLiteral("Databázový server %1 není dostupný. Program nyní pracuje se serverem %2.")
                .arg(QString::fromStdString(away.toString()), QString::fromStdString(inUse.toString()));
        QTimer::singleShot(0, this, [this, text] { tellServerInUse(text); });
    });
    splash_ = new shell::StartSplash(nullptr);
    splash_->version = appcommon::version();
}

MainWindow::~MainWindow()
{
    // A close that did not save (the window destroyed without closing) saves now.
    if (created_ && !settingsSaved_)
        saveStoredSettings(false);
    startPendingInstaller();
    delete splash_;
}

QString MainWindow::programDir() const
{
    return QFileInfo(options_.programFile).absolutePath();
}

// ---------------------------------------------------------------- layout

void MainWindow::buildWindow()
{
    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);

    listsSidePanel_ = shell::named(new shell::SidePanel(QStringLiteral("POKLADNÍ DOKLADY "), 228, Qt::LeftEdge, this),
                                   "listsSidePanel");
    auto *chooseVoucherAction = shell::named(new QAction(QStringLiteral("Vybrat doklad"), this), "chooseVoucherAction");
    connect(chooseVoucherAction, &QAction::triggered, this, &MainWindow::chooseVoucher);
    sideLists_ =
        new shell::SideLists({chooseVoucherAction, nullptr, actions_->createReversal, actions_->cancelLastVoucher},
                             listsSidePanel_->content());
    connect(sideLists_, &shell::SideLists::menuOpening, this, &MainWindow::sideMenuOpening);
    connect(sideLists_, &QSplitter::splitterMoved, listsSidePanel_, qOverload<>(&QWidget::update));
    row->addWidget(holding(listsSidePanel_, sideLists_));
    connect(listsSidePanel_, &shell::SidePanel::opened, this, &MainWindow::listsPanelOpened);
    connect(listsSidePanel_, &shell::SidePanel::folded, this, &MainWindow::listsPanelFolded);

    listsHolder_ = shell::named(new QWidget(central), "listsHolder");
    listsHolder_->setFixedWidth(3);
    listsHolder_->setStyleSheet(QStringLiteral("background: #b8c4cc;"));
    listsHolder_->setAttribute(Qt::WA_StyledBackground);
    row->addWidget(listsHolder_);

    selectionPanel_ = new shell::SelectionPanel(this);
    shell::PeriodBar *bar = selectionPanel_->periodBar();
    connect(bar, &shell::PeriodBar::byEntryTime, this, [this] { periodChosen(0); });
    connect(bar, &shell::PeriodBar::byVoucherDate, this, [this] { periodChosen(1); });
    connect(selectionPanel_, &shell::SelectionPanel::titleClicked, this, &MainWindow::columnTitleClicked);
    connect(selectionPanel_, &shell::SelectionPanel::menuOpening, this, &MainWindow::selectionMenuOpening);
    connect(selectionPanel_->allTypes(), &QAction::triggered, this, &MainWindow::showAllTypes);
    connect(selectionPanel_->oneType(), &QAction::triggered, this, &MainWindow::showOneType);
    connect(selectionPanel_->dicFilter(), &QAction::triggered, this, &MainWindow::toggleTaxIdFilter);
    connect(selectionPanel_->noSort(), &QAction::triggered, this, &MainWindow::clearSort);
    row->addWidget(selectionPanel_, 1);

    for (shell::CashBookView *list :
         {view(shell::List::Receipts), view(shell::List::Expenditures), view(shell::List::Selection)}) {
        connect(list, &QAbstractItemView::doubleClicked, this, [this, list] { showStoredLine(list); });
        connect(list->rows(), &registry::CashBookModel::fetchFailed, this,
                [this](const QString &message) { dialogs_->error(QStringLiteral("Varnel05"), message); });
    }

    toolsSidePanel_ =
        shell::named(new shell::SidePanel(QStringLiteral("NÁSTROJE"), 180, Qt::RightEdge, this), "toolsSidePanel");
    toolsPanel_ = new shell::ToolsPanel(actions_->openTypeDefinitions, toolsSidePanel_->content());
    settingsPage_ = toolsPanel_->settingsPage();
    connect(toolsPanel_->calendar(), &shell::CalendarPage::todayClicked, this, &MainWindow::calendarToToday);
    connect(settingsPage_, &shell::SettingsPage::centreLeft, this, &MainWindow::centreEdited);
    connect(toolsPanel_->about(), &QTabWidget::tabBarClicked, this, &MainWindow::aboutTabClick);
    row->addWidget(holding(toolsSidePanel_, toolsPanel_));
    outer->addLayout(row, 1);

    bottomPanel_ = new shell::BottomPanel(*actions_, this);
    connect(bottomPanel_, &shell::BottomPanel::endClicked, this, &MainWindow::quit);
    connect(bottomPanel_, &shell::BottomPanel::manualClicked, this, &MainWindow::openManual);
    connect(bottomPanel_, &shell::BottomPanel::printMenuClicked, this, &MainWindow::popUpPrintMenu);
    connect(bottomPanel_, &shell::BottomPanel::printMenuOpening, this, &MainWindow::printMenuOpening);
    outer->addWidget(bottomPanel_);
    setCentralWidget(central);
}

// ---------------------------------------------------------------- start-up

bool MainWindow::start()
{
    if (!createAndConnect())
        return false;
    emit actions_->createWindows();
    loadStoredSettings();
    show();
    finishStart();
    // "Konec" during the start-up wait ends the program there.
    return !closed_;
}

bool MainWindow::createAndConnect()
{
    // 1
    receiptTypes_.clear();
    expenditureTypes_.clear();
    periodColumn_ = 0;
    typeFilter_.clear();
    updateResult_ = QStringLiteral("N");
    // 2: numbers with ".", dates as dd.mm.yyyy
    QLocale::setDefault(QLocale::c());
    // 3, 4
    starting_ = true;
    if (options_.showSplash)
        splash_->showSplash();
    startedAt_ = options_.timeOfDay();
    // The start ends here: the splash goes, the reason is shown.
    const auto fail = [this](const QString &text) {
        splash_->closeSplash();
        starting_ = false;
        dialogs_->error(QStringLiteral("Varnel05"), text);
        return false;
    };
    try {
        // 5, 6
        const shell::LogOn logOn = shell::readLogOn(shell::sharedConfigPath(programDir()));
        // 7
        currentCentre_ = shell::centreText(shell::storedCentre(settingsFile_));
        selectionPanel_->periodBar()->setCentre(currentCentre_);
        workingTable_ = shell::workingTableName(logOn.cisloPC);
        // 9, 10
        const shell::ConnectRequest request = shell::connectRequest(logOn, options_);
        // 11
        emit actions_->checkForUpdate();
        if (updateResult_ == QLatin1String("A")) {
            // The update ends the program as a normal end; the installer
            // starts as the window is destroyed.
            splash_->closeSplash();
            starting_ = false;
            closed_ = true;
            return false;
        }
        // 12
        QString reason;
        if (!shell::connectToServer(connection_, request, &reason)) {
            // A refused certificate is the admin's to mend: say which.
            const QString why = request.options.tls ? QStringLiteral("\n\n") + reason : QString();
            return fail(QStringLiteral("Chyba přístupu k SQL! Aplikace ukončena.") + why);
        }
    } catch (const shell::ConfigError &e) {
        return fail(QString::fromStdString(e.what()));
    }
    created_ = true;
    try {
        // 13
        shell::upkeepSchema(connection_);
        bookSource_ =
            registry::ensureBookSummary(connection_) ? registry::BookSource::Summary : registry::BookSource::Lines;
        // 8, 14: the lists for the centre, the newest lines in view
        openSideLists(currentCentre_ == registry::kAllCentres);
    } catch (const std::exception &e) {
        showDatabaseError(e);
    }
    // 15
    selectionPanel_->periodBar()->setDates(QDate::currentDate(), QDate::currentDate());
    // 16
    toolsPanel_->setBackground(kGridBackground);

    adminHotKey_ = new QShortcut(QKeySequence(shell::adminHotKey(settingsFile_)), this);
    adminHotKey_->setContext(Qt::WindowShortcut);
    connect(adminHotKey_, &QShortcut::activated, this, &MainWindow::adminHotKeyPressed);
    return true;
}

void MainWindow::loadStoredSettings()
{
    const shell::Settings s = shell::loadSettings(settingsFile_);
    settingsPage_->load(s);
    selectionPanel_->periodBar()->setTimes(s.timeFrom, s.timeTo);
    if (s.placement.valid)
        setGeometry(shell::restoredGeometry(s.placement, minimumSize()));
    if (s.placement.showCmd == 3)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::finishStart()
{
    applyColours();  // 1
    // 2; the build is the program file's time, the version the update compares.
    toolsPanel_->about()->setVersionText(
        QStringLiteral("interní název: tilo05\nverze: ") + appcommon::version() + QStringLiteral("\nsestavení: ") +
        QFileInfo(options_.programFile).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    refreshBalance();  // 3 (no warning: the splash is still up)
    // 4
    openList(view(shell::List::Selection), registry::selectionAtStart(currentCentre_, period()));
    // 5
    fillCalendars(QDate::currentDate());
    loadVoucherTypes();
    // 6 (the main window has just been mapped over the splash; bring the
    // splash back on top where the window system does not keep it there)
    if (splash_->isVisible())
        splash_->raise();
    // A close request meanwhile ends the wait and the start.
    while (!closed_ && !splashWaitOver(startedAt_, options_.timeOfDay(), options_.splashMinimumSeconds)) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // 7
    splash_->closeSplash();
    starting_ = false;
    if (closed_)
        return;
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        raise();
        activateWindow();
    }
    view(shell::List::Selection)->setFocus();
    layOutPeriodBar();
    // 8
    const bool pinned = settingsPage_->panelyon();
    for (shell::SidePanel *p : {listsSidePanel_, toolsSidePanel_}) {
        if (pinned) {
            p->setOpen(true);
            p->setPinned(true);
            p->setPinVisible(false);
        } else {
            p->setPinned(false);
            p->setOpen(false);
        }
    }
    fitToWidth();
}

void MainWindow::applyColours()
{
    toolsPanel_->applyColours(kSideBar, kGridBackground, kFixedCell);
    listsSidePanel_->setBarColor(kGridBackground);
    toolsSidePanel_->setBarColor(kSideBar);
    selectionPanel_->periodBar()->setBase(kGridBackground);
}

// ---------------------------------------------------------------- shutdown

bool MainWindow::saveStoredSettings(bool offerToStay)
{
    const shell::SaveResult result = shell::saveSettings(settingsFile_, settings());
    settingsSaved_ = true;
    if (result.saved)
        return true;
    const QString text = QStringLiteral("Nastavení programu se nepodařilo uložit:\n") + result.reason;
    if (!offerToStay) {
        dialogs_->error(QStringLiteral("Varnel05"), text);
        return true;
    }
    // The user may keep the window open, mend the folder and close again.
    if (dialogs_->ask(QStringLiteral("Varnel05"), text + QStringLiteral("\n\nUkončit program bez uložení nastavení?"),
                      shell::kOkZpet, shell::DialogIcon::Warning))
        return true;
    settingsSaved_ = false;
    return false;
}

shell::Settings MainWindow::settings() const
{
    shell::Settings s;
    settingsPage_->fill(s);
    const registry::Period p = period();
    s.timeFrom = p.timeFrom;
    s.timeTo = p.timeTo;
    s.placement = shell::currentPlacement(*this);
    return s;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (closed_) {
        event->accept();
        return;
    }
    // A close asked for while a statement waits for the server comes when it is over.
    if (shell::DatabaseWait::waiting()) {
        event->ignore();
        QTimer::singleShot(50, this, [this] { close(); });
        return;
    }
    if (created_ && !saveStoredSettings(true)) {
        event->ignore();
        return;
    }
    closeDown();
    event->accept();
}

void MainWindow::closeDown()
{
    closed_ = true;
    // 1
    if (settingsPage_->eetActive())
        emit actions_->sendPendingEet();
    // 2
    view(shell::List::Expenditures)->clear();
    view(shell::List::Receipts)->clear();
    // 3
    connection_.close();
    // 4
    hide();
}

void MainWindow::startPendingInstaller()
{
    if (updateResult_ == QLatin1String("A"))
        emit actions_->startInstaller();
}

// ---------------------------------------------------------------- frame handlers

void MainWindow::quit()
{
    close();
}

void MainWindow::openManual()
{
    const QString manual = QDir(programDir()).filePath(QStringLiteral("tilo05.pdf"));
    if (QFileInfo::exists(manual))
        QDesktopServices::openUrl(QUrl::fromLocalFile(manual));
}

void MainWindow::adminHotKeyPressed()
{
    if (isActiveWindow())
        settingsPage_->toggleLocked();
}

void MainWindow::popUpPrintMenu()
{
    bottomPanel_->popUpPrintMenu();
}

void MainWindow::printMenuOpening()
{
    actions_->printCashBook->setEnabled(typeFilter_.isEmpty());
}

void MainWindow::fitToWidth()
{
    view(shell::List::Selection)->fitDescription();
    bottomPanel_->arrange();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    fitToWidth();
}

void MainWindow::listsPanelOpened()
{
    listsHolder_->show();
    view(shell::List::Receipts)->setFocus();
}

void MainWindow::listsPanelFolded()
{
    listsHolder_->hide();
}

// ---------------------------------------------------------------- settings page

void MainWindow::centreEdited()
{
    // The field loses the focus also as the window goes.
    if (closed_)
        return;
    // 1
    view(shell::List::Receipts)->clear();
    view(shell::List::Expenditures)->clear();
    // 2
    settingsPage_->setCentre(shell::centreText(settingsPage_->centre()));
    currentCentre_ = settingsPage_->centre();
    selectionPanel_->periodBar()->setCentre(currentCentre_);
    // 3
    loadVoucherTypes();
    // 4, 5
    openSideLists(false);
    // 6
    periodChosen(0);
}

void MainWindow::centralToggled()
{
    settingsPage_->coupleTypesButton();
}

// ---------------------------------------------------------------- lists

shell::CashBookView *MainWindow::view(shell::List list) const
{
    switch (list) {
    case shell::List::Receipts: return sideLists_->receipts();
    case shell::List::Expenditures: return sideLists_->expenditures();
    case shell::List::Selection: break;
    }
    return selectionPanel_->list();
}

const registry::CashBookModel &MainWindow::rows(shell::List list) const
{
    return *view(list)->rows();
}

int MainWindow::currentRow(shell::List list) const
{
    return view(list)->currentRow();
}

registry::Period MainWindow::period() const
{
    return selectionPanel_->periodBar()->period();
}

void MainWindow::tellServerInUse(const QString &text)
{
    if (closed_)
        return;
    // Not inside another statement's wait: after it.
    if (shell::DatabaseWait::waiting()) {
        QTimer::singleShot(100, this, [this, text] { tellServerInUse(text); });
        return;
    }
    dialogs_->show(QStringLiteral("Varnel05"), shell::DialogIcon::Information, text);
}

void MainWindow::showDatabaseError(const std::exception &e)
{
    dialogs_->error(QStringLiteral("Varnel05"), QString::fromUtf8(e.what()));
}

bool MainWindow::openList(shell::CashBookView *list, const registry::Statement &statement)
{
    try {
        list->open(connection_, statement);
        return true;
    } catch (const db::Error &e) {
        showDatabaseError(e);
        return false;
    }
}

bool MainWindow::reopenList(shell::CashBookView *list)
{
    try {
        return list->reopen(connection_);
    } catch (const db::Error &e) {
        showDatabaseError(e);
        return false;
    }
}

void MainWindow::refreshLists()
{
    for (shell::List list : {shell::List::Selection, shell::List::Receipts, shell::List::Expenditures})
        reopenList(view(list));
    view(shell::List::Selection)->moveToLast();
    view(shell::List::Selection)->setFocus();
}

void MainWindow::refreshList(shell::List list)
{
    shell::CashBookView *v = view(list);
    reopenList(v);
    v->moveToLast();
}

void MainWindow::openSideLists(bool allCentresAtStart)
{
    for (const char pohyb : {'P', 'V'}) {
        shell::CashBookView *list = view(pohyb == 'P' ? shell::List::Receipts : shell::List::Expenditures);
        try {
            list->open(connection_, registry::SideListPages{pohyb, currentCentre_, allCentresAtStart, bookSource_});
        } catch (const db::Error &e) {
            showDatabaseError(e);
        }
    }
}

void MainWindow::loadVoucherTypes()
{
    receiptTypes_.clear();
    expenditureTypes_.clear();
    try {
        receiptTypes_ = registry::typeEntries(connection_, 'P', currentCentre_);
        expenditureTypes_ = registry::typeEntries(connection_, 'V', currentCentre_);
    } catch (const db::Error &e) {
        showDatabaseError(e);
    }
}

void MainWindow::periodChosen(int tag)
{
    periodColumn_ = tag;
    const registry::Period p = period();
    shell::CashBookView *selection = view(shell::List::Selection);
    if (!p.isEmpty()) {
        selection->clear();
        openList(selection, registry::selectionForPeriod(
                                currentCentre_, p, static_cast<registry::PeriodColumn>(periodColumn_), typeFilter_));
    }
    refreshBalance();
    selection->setFocus();
}

void MainWindow::refreshBalance()
{
    shell::Totals totals;
    try {
        totals = shell::readTotals(connection_, currentCentre_, period(), bookSource_);
    } catch (const db::Error &e) {
        showDatabaseError(e);
        return;
    }
    bottomPanel_->setBalances(totals.cash, totals.card);
    selectionPanel_->periodBar()->setTotals(totals.periodCash, totals.periodCard);
    if (totals.cash.value_or(0.0) < 0 && !starting_)
        dialogs_->message({QStringLiteral("Stav pokladny"), shell::DialogIcon::Information, shell::kOkZpet,
                           QStringLiteral("POZOR - záporný zůstatek v pokladně!")});
}

void MainWindow::layOutPeriodBar()
{
    selectionPanel_->periodBar()->layOut(selectionPanel_->width());
}

void MainWindow::showStoredLine(shell::CashBookView *sender)
{
    const registry::CashBookModel *model = sender->rows();
    const int row = sender->currentRow();
    if (row < 0)
        return;
    shell::CashBookView *selection = view(shell::List::Selection);
    try {
        if (sender != selection) {
            registry::createEmptyWorkingTable(connection_, workingTable_);
            selection->clear();
            openList(selection, registry::selectionOfVoucher(model->fieldText(row, QStringLiteral("pokdoklad"))));
        }
        const qint64 id = model->fieldInt(row, QStringLiteral("id"));
        registry::copyLineToWorkingTable(connection_, workingTable_, id);
        viewState_ = 2;
        emit actions_->showStoredLine();
        viewState_ = 0;
        // Refresh the clicked list and come back to the same line.
        if (reopenList(sender))
            sender->moveToLine(id);
    } catch (const db::Error &e) {
        viewState_ = 0;
        showDatabaseError(e);
    }
}

void MainWindow::sideMenuOpening(shell::CashBookView *sender)
{
    menuMovement_ = sender == view(shell::List::Receipts) ? QStringLiteral("P") : QStringLiteral("V");
}

void MainWindow::chooseVoucher()
{
    showStoredLine(view(menuMovement_ == QLatin1String("P") ? shell::List::Receipts : shell::List::Expenditures));
}

void MainWindow::selectionMenuOpening()
{
    const registry::CashBookModel &selection = rows(shell::List::Selection);
    selectionPanel_->oneType()->setText(QStringLiteral("jen typ dokladu: ") +
                                        selection.fieldText(currentRow(shell::List::Selection), QStringLiteral("typ")));
    selectionPanel_->noSort()->setEnabled(selection.isSorted());
}

void MainWindow::showAllTypes()
{
    selectionPanel_->allTypes()->setChecked(true);
    typeFilter_.clear();
    periodChosen(0);
}

void MainWindow::showOneType()
{
    selectionPanel_->oneType()->setChecked(true);
    typeFilter_ = rows(shell::List::Selection).fieldText(currentRow(shell::List::Selection), QStringLiteral("typ"));
    periodChosen(0);
}

void MainWindow::toggleTaxIdFilter()
{
    selectionPanel_->toggleDicFilter(*dialogs_);
}

void MainWindow::clearSort()
{
    view(shell::List::Selection)->clearSortKeepingLine();
}

void MainWindow::columnTitleClicked(int column)
{
    selectionPanel_->sortAndSearch(column, *dialogs_);
}

// ---------------------------------------------------------------- about and calendar

void MainWindow::aboutTabClick(int index)
{
    if (index == 1) {
        try {
            toolsPanel_->about()->showDatabase(shell::databaseLines(connection_));
        } catch (const db::Error &e) {
            showDatabaseError(e);
        }
    } else if (index == 2) {
        toolsPanel_->about()->showSystem(shell::systemLines(shell::gatherSystemInfo()));
    }
}

void MainWindow::fillCalendars(const QDate &date)
{
    toolsPanel_->calendar()->setDates(shell::calendarMonths(date));
}

void MainWindow::calendarToToday()
{
    shell::CalendarPage *calendar = toolsPanel_->calendar();
    calendar->setDates(shell::calendarToday(QDate::currentDate(), calendar->selectedDates()));
    view(shell::List::Receipts)->moveToLast();
    view(shell::List::Expenditures)->moveToLast();
}
