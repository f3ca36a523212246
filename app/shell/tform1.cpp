/*
 * Runs the main window from start to end: it builds the panels, connects to the database, fills
 * the lists and totals, and saves the settings on closing. start() leads through FormCreate, the
 * stored settings and FormShow, and closeEvent leads through saving to FormClose. The handlers
 * share the current centre, the type filter and the date column, and most changes of the selection
 * end in DateEdit1Exit, which reloads it and the totals. The flags created_, starting_, closed_
 * and settingsSaved_ tell the handlers which stage the window is in, so the order in which they
 * are set matters. Work outside the window is asked for by emitting signals of actions_.
 */
#include "tform1.h"

#include "bottompanel.h"
#include "calendar.h"
#include "cashbookview.h"
#include "databasewait.h"
#include "named.h"
#include "periodbar.h"
#include "pracuji.h"
#include "selectionpanel.h"
#include "settingspage.h"
#include "sidelists.h"
#include "splash.h"
#include "systeminfo.h"
#include "toolpages.h"
#include "totals.h"
#include "widgets.h"

#include "appcommon/version.h"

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
    // The layout makes the content a child of the panel, and the panel is returned so that the
    // call can stand inside addWidget().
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

// Builds the window and its splash but reads no configuration and opens no connection; that is
// left to start(), which can fail and report it.
MainWindow::MainWindow(StartOptions options, shell::Dialogs *dialogs, QWidget *parent)
    : QMainWindow(parent), options_(std::move(options)), actions_(new shell::RegisterActions(this))
{
    // Dialogs passed in stay the caller's and must outlive the window; only the ones made here are
    // owned.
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
    // The lambda holds a plain pointer, so databaseWait_ must live as long as statements are sent
    // through zmysqldatabase1.
    zmysqldatabase1.setWaiter([wait = databaseWait_.get()](const std::function<void()> &call) { wait->run(call); });
    // Made without a parent so that it is a window of its own; the destructor therefore has to
    // delete it.
    StartDialogSem1 = new shell::TStartDialogSem(nullptr);
    StartDialogSem1->version = appcommon::version();
}

MainWindow::~MainWindow()
{
    // A close that did not save (the window destroyed without closing) saves now.
    if (created_ && !settingsSaved_)
        saveStoredSettings(false);
    // Runs while actions_ still exists, since child objects are deleted only after this body has
    // ended.
    FormDestroy();
    delete StartDialogSem1;
}

QString MainWindow::programDir() const
{
    return QFileInfo(options_.programFile).absolutePath();
}

// ---------------------------------------------------------------- layout

void MainWindow::buildWindow()
{
    // Two layers: a row with the left panel, the narrow strip, the selection panel and the tools
    // panel, and the bottom panel under it. Only the selection panel has a stretch factor, so it
    // takes the width the others leave.
    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);

    suiSideChannel1 = shell::named(new shell::SidePanel(QStringLiteral("POKLADNÍ DOKLADY "), 228, Qt::LeftEdge, this),
                                   "suiSideChannel1");
    auto *Vybratdoklad1 = shell::named(new QAction(QStringLiteral("Vybrat doklad"), this), "Vybratdoklad1");
    connect(Vybratdoklad1, &QAction::triggered, this, &MainWindow::Vybratdoklad1Click);
    sideLists_ = new shell::SideLists({Vybratdoklad1, nullptr, actions_->createReversal, actions_->cancelLastVoucher},
                                      suiSideChannel1->content());
    connect(sideLists_, &shell::SideLists::menuOpening, this, &MainWindow::suiPopupMenu1Popup);
    connect(sideLists_, &QSplitter::splitterMoved, suiSideChannel1, qOverload<>(&QWidget::update));
    row->addWidget(holding(suiSideChannel1, sideLists_));
    connect(suiSideChannel1, &shell::SidePanel::opened, this, &MainWindow::suiSideChannel1Pop);
    connect(suiSideChannel1, &shell::SidePanel::folded, this, &MainWindow::suiSideChannel1Push);

    Splitter1 = shell::named(new QWidget(central), "Splitter1");
    // The strip has a fixed width and is not there to be dragged; it is shown and hidden together
    // with the left panel's opening and folding.
    Splitter1->setFixedWidth(3);
    Splitter1->setStyleSheet(QStringLiteral("background: #b8c4cc;"));
    Splitter1->setAttribute(Qt::WA_StyledBackground);
    row->addWidget(Splitter1);

    LMDPanelFill3 = new shell::SelectionPanel(this);
    shell::PeriodBar *bar = LMDPanelFill3->periodBar();
    // The tag 0 or 1 is later cast to registry::PeriodColumn in DateEdit1Exit, so these numbers
    // must agree with that enumeration.
    connect(bar, &shell::PeriodBar::byEntryTime, this, [this] { DateEdit1Exit(0); });
    connect(bar, &shell::PeriodBar::byVoucherDate, this, [this] { DateEdit1Exit(1); });
    connect(LMDPanelFill3, &shell::SelectionPanel::titleClicked, this, &MainWindow::ExRxDBGrid3TitleClick);
    connect(LMDPanelFill3, &shell::SelectionPanel::menuOpening, this, &MainWindow::suiPopupMenu3Popup);
    connect(LMDPanelFill3->allTypes(), &QAction::triggered, this, &MainWindow::MenuItem1Click);
    connect(LMDPanelFill3->oneType(), &QAction::triggered, this, &MainWindow::MenuItem2Click);
    connect(LMDPanelFill3->dicFilter(), &QAction::triggered, this, &MainWindow::FiltrovatpodleDI1Click);
    connect(LMDPanelFill3->noSort(), &QAction::triggered, this, &MainWindow::Zruitsetdn1Click);
    row->addWidget(LMDPanelFill3, 1);

    // The three lists share one handler, and each lambda carries its own list along, so the
    // handler knows where the double click came from.
    for (shell::CashBookView *list :
         {view(shell::List::Receipts), view(shell::List::Expenditures), view(shell::List::Selection)})
        connect(list, &QTableView::doubleClicked, this, [this, list] { ExRxDBGrid3DblClick(list); });

    suiSideChannel2 =
        shell::named(new shell::SidePanel(QStringLiteral("NÁSTROJE"), 180, Qt::RightEdge, this), "suiSideChannel2");
    rmOutlookControl1 = new shell::ToolsPanel(actions_->openTypeDefinitions, suiSideChannel2->content());
    // A borrowed pointer for short access; the page belongs to the tools panel.
    settingsPage_ = rmOutlookControl1->settingsPage();
    connect(rmOutlookControl1->calendar(), &shell::CalendarPage::todayClicked, this, &MainWindow::suiButton10Click);
    connect(settingsPage_, &shell::SettingsPage::centreLeft, this, &MainWindow::cstExit);
    connect(rmOutlookControl1->about(), &QTabWidget::tabBarClicked, this, &MainWindow::aboutTabClick);
    row->addWidget(holding(suiSideChannel2, rmOutlookControl1));
    outer->addLayout(row, 1);

    LMDPanelFill4 = new shell::BottomPanel(*actions_, this);
    connect(LMDPanelFill4, &shell::BottomPanel::endClicked, this, &MainWindow::LMDButton3Click);
    connect(LMDPanelFill4, &shell::BottomPanel::manualClicked, this, &MainWindow::suiButton2Click);
    connect(LMDPanelFill4, &shell::BottomPanel::printMenuClicked, this, &MainWindow::suiArrowButton1Click);
    connect(LMDPanelFill4, &shell::BottomPanel::printMenuOpening, this, &MainWindow::suiPopupMenu2Popup);
    outer->addWidget(LMDPanelFill4);
    setCentralWidget(central);
}

// ---------------------------------------------------------------- start-up

bool MainWindow::start()
{
    // False means that the window is never shown: the configuration or connection failed, or an
    // update takes over.
    if (!FormCreate())
        return false;
    emit actions_->createWindows();
    // Loaded before show(), so that the window appears at its stored place and does not jump there
    // afterwards.
    loadStoredSettings();
    show();
    // Returns only when the splash has gone or the window was closed, because the wait runs inside
    // it.
    FormShow();
    // "Konec" during the start-up wait ends the program there.
    return !closed_;
}

// Prepares everything that must exist before the window is shown. Trouble up to the connection is
// final and returns false; trouble after it is only reported, and the start goes on. The numbers
// name the steps and do not all stand in order.
bool MainWindow::FormCreate()
{
    // 1
    typyP_.clear();
    typyV_.clear();
    podledata_ = 0;
    filtrtypu_.clear();
    aktualizace_ = QStringLiteral("N");
    // 2: numbers with ".", dates as dd.mm.yyyy
    QLocale::setDefault(QLocale::c());
    // 3, 4
    starting_ = true;
    if (options_.showSplash)
        StartDialogSem1->showSplash();
    // Taken after the splash is put up, so its minimum time counts from when it could be seen.
    // FormShow compares with it.
    casstartu = options_.timeOfDay();
    // The start ends here: the splash goes, the reason is shown.
    const auto fail = [this](const QString &text) {
        // The splash stays on top, so it has to go before the message is shown, or it could cover
        // it. The lambda returns false, so that callers can write return fail(...).
        StartDialogSem1->closeSplash();
        starting_ = false;
        dialogs_->error(QStringLiteral("Varnel05"), text);
        return false;
    };
    try {
        // 5, 6
        const shell::LogOn logOn = shell::readLogOn(shell::sharedConfigPath(programDir()));
        // 7
        aktstredisko_ = shell::centreText(shell::storedCentre(settingsFile_));
        LMDPanelFill3->periodBar()->setCentre(aktstredisko_);
        // The name is made from the workstation number; the double-click handler passes it on as
        // its working table.
        pracovnitab_ = shell::workingTableName(logOn.cisloPC);
        // 9, 10
        const shell::ConnectRequest request = shell::connectRequest(logOn, options_);
        // 11
        emit actions_->checkForUpdate();
        // Read straight after the signal, so whatever answers checkForUpdate must have set
        // aktualizace_ to "A" before the emit returns. A queued connection would come too late.
        if (aktualizace_ == QLatin1String("A")) {
            // The update ends the program as a normal end; the installer
            // starts as the window is destroyed.
            StartDialogSem1->closeSplash();
            starting_ = false;
            closed_ = true;
            return false;
        }
        // 12
        if (!shell::pripojsql(zmysqldatabase1, request))
            return fail(QStringLiteral("Chyba přístupu k SQL! Aplikace ukončena."));
    } catch (const shell::ConfigError &e) {
        return fail(QString::fromStdString(e.what()));
    }
    // From here on closing or destroying the window saves the settings. It is still false on the
    // failed paths above, so a start that never got through does not overwrite the stored settings
    // with untouched defaults.
    created_ = true;
    // An error in the upkeep also skips the side lists, which then stay empty, but the window
    // still opens.
    try {
        // 13
        shell::upkeepSchema(zmysqldatabase1);
        // 8, 14: the lists for the centre, the newest lines in view
        openSideLists(aktstredisko_ == registry::kAllCentres);
    } catch (const std::exception &e) {
        showDatabaseError(e);
    }
    // 15
    LMDPanelFill3->periodBar()->setDates(QDate::currentDate(), QDate::currentDate());
    // 16
    rmOutlookControl1->setBackground(kGridBackground);

    // The key comes from the settings file and works only while this window is the active one.
    LMDGlobalHotKey1 = new QShortcut(QKeySequence(shell::adminHotKey(settingsFile_)), this);
    LMDGlobalHotKey1->setContext(Qt::WindowShortcut);
    connect(LMDGlobalHotKey1, &QShortcut::activated, this, &MainWindow::LMDGlobalHotKey1KeyDown);
    return true;
}

void MainWindow::loadStoredSettings()
{
    const shell::Settings s = shell::loadSettings(settingsFile_);
    settingsPage_->load(s);
    LMDPanelFill3->periodBar()->setTimes(s.casod, s.casdo);
    // Set before the maximised state below, so that leaving that state brings back the stored
    // rectangle. Without a valid placement the size from the constructor stays.
    if (s.placement.valid)
        setGeometry(shell::restoredGeometry(s.placement, minimumSize()));
    // Only 3 is acted on; a window that was stored minimised comes up in its normal state.
    if (s.placement.showCmd == 3)
        setWindowState(windowState() | Qt::WindowMaximized);
}

// Fills the shown window behind the splash, waits out the splash time, then sets the focus and the
// side panels. It must run after show(), and the widths laid out at its end need the final window
// size.
void MainWindow::FormShow()
{
    applyColours();  // 1
    rmOutlookControl1->about()->setVersionText(QStringLiteral("interní název: tilo05\nverze: ") +
                                               appcommon::version());  // 2
    Soucetp();                                                         // 3 (no warning: the splash is still up)
    // 4
    openList(view(shell::List::Selection), registry::selectionAtStart(aktstredisko_, period()));
    // 5
    NaplnKal(QDate::currentDate());
    // Reads the voucher types of the centre for both directions, which FormCreate only emptied.
    naplntptv();
    // 6 (the main window has just been mapped over the splash; bring the
    // splash back on top where the window system does not keep it there)
    if (StartDialogSem1->isVisible())
        StartDialogSem1->raise();
    // A close request meanwhile ends the wait and the start.
    while (!closed_ && !splashWaitOver(casstartu, options_.timeOfDay(), options_.splashMinimumSeconds)) {
        // A short event loop in place of a sleep: the windows keep painting and a click on the end
        // button is handled, while the clock is looked at about every 20 ms.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // 7
    StartDialogSem1->closeSplash();
    // From now on Soucetp may warn of a negative balance, as no splash hides the message any more.
    starting_ = false;
    // The close has already cleared the lists and shut the connection, so nothing below may touch
    // the window again.
    if (closed_)
        return;
    // The offscreen platform has no window manager that could bring a window to the front.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        raise();
        activateWindow();
    }
    view(shell::List::Selection)->setFocus();
    suiImagePanel4Resize();
    // 8
    const bool pinned = settingsPage_->panelyon();
    for (shell::SidePanel *p : {suiSideChannel1, suiSideChannel2}) {
        // Pinned panels stay open and lose their pin button, so the setting alone decides;
        // otherwise both start folded.
        if (pinned) {
            p->setOpen(true);
            p->setPinned(true);
            p->setPinVisible(false);
        } else {
            p->setPinned(false);
            p->setOpen(false);
        }
    }
    FormCanResize();
}

void MainWindow::applyColours()
{
    rmOutlookControl1->applyColours(kSideBar, kGridBackground, kFixedCell);
    suiSideChannel1->setBarColor(kGridBackground);
    suiSideChannel2->setBarColor(kSideBar);
    LMDPanelFill3->periodBar()->setBase(kGridBackground);
}

// ---------------------------------------------------------------- shutdown

bool MainWindow::saveStoredSettings(bool offerToStay)
{
    // The result says whether the window may close, not whether the file was written: it is also
    // true when the user gives up the settings. With offerToStay false there is no choice, only
    // the message, which suits the destructor.
    const shell::SaveResult result = shell::saveSettings(settingsFile_, settings());
    // Set even when saving failed, so that the destructor does not try again and show the same
    // message twice.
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
    // The user stays, so the next close has to save anew.
    settingsSaved_ = false;
    return false;
}

// Gathers the values from the settings page, the period bar and the window itself, so it has to be
// called while these still exist.
shell::Settings MainWindow::settings() const
{
    shell::Settings s;
    settingsPage_->fill(s);
    const registry::Period p = period();
    s.casod = p.casod;
    s.casdo = p.casdo;
    s.placement = shell::currentPlacement(*this);
    return s;
}

// Every way out passes here. The order is fixed: a statement under way is waited for, then the
// settings are saved, and only then are the lists and the connection given up. An ignored event
// leaves the window working as before.
void MainWindow::closeEvent(QCloseEvent *event)
{
    // FormClose has already run, so a second close must not save or send anything again.
    if (closed_) {
        event->accept();
        return;
    }
    // A close asked for while a statement waits for the server comes when it is over.
    if (shell::DatabaseWait::waiting()) {
        event->ignore();
        // Tries again every 50 ms until the statement is over. The timer is tied to this window
        // and lapses if the window is destroyed first.
        QTimer::singleShot(50, this, [this] { close(); });
        return;
    }
    // Without created_ there is nothing worth saving, as the connection was never made.
    if (created_ && !saveStoredSettings(true)) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void MainWindow::FormClose()
{
    // Set before anything else: hiding the window takes the focus from the centre field, and
    // cstExit must then do nothing. It also ends the waiting loop in FormShow. The pending EET
    // records are asked for next, while the connection is still open.
    closed_ = true;
    // 1
    if (settingsPage_->aktivniEet())
        emit actions_->sendPendingEet();
    // 2
    view(shell::List::Expenditures)->clear();
    view(shell::List::Receipts)->clear();
    // 3
    zmysqldatabase1.close();
    // 4
    hide();
}

void MainWindow::FormDestroy()
{
    // The same flag that made FormCreate stop, so the installer is asked for only after a run that
    // chose the update.
    if (aktualizace_ == QLatin1String("A"))
        emit actions_->startInstaller();
}

// ---------------------------------------------------------------- frame handlers

void MainWindow::LMDButton3Click()
{
    // Goes through closeEvent, so the button saves and asks just as closing the window frame does.
    close();
}

void MainWindow::suiButton2Click()
{
    const QString manual = QDir(programDir()).filePath(QStringLiteral("tilo05.pdf"));
    // When the manual is not beside the program the click has no effect.
    if (QFileInfo::exists(manual))
        QDesktopServices::openUrl(QUrl::fromLocalFile(manual));
}

void MainWindow::LMDGlobalHotKey1KeyDown()
{
    if (isActiveWindow())
        settingsPage_->toggleLocked();
}

void MainWindow::suiArrowButton1Click()
{
    LMDPanelFill4->popUpPrintMenu();
}

void MainWindow::suiPopupMenu2Popup()
{
    // The cash book can be printed only while no type filter is set; checked each time the menu
    // opens, since the filter may have changed.
    actions_->printCashBook->setEnabled(filtrtypu_.isEmpty());
}

// Fits the parts that the layouts do not size by themselves; called on each resize and once at the
// end of the start.
void MainWindow::FormCanResize()
{
    view(shell::List::Selection)->fitDescription();
    LMDPanelFill4->arrange();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormCanResize();
}

void MainWindow::suiSideChannel1Pop()
{
    Splitter1->show();
    view(shell::List::Receipts)->setFocus();
}

void MainWindow::suiSideChannel1Push()
{
    Splitter1->hide();
}

// ---------------------------------------------------------------- settings page

void MainWindow::cstExit()
{
    // The field loses the focus also as the window goes.
    if (closed_)
        return;
    // 1
    view(shell::List::Receipts)->clear();
    // Both lists are emptied first, so that no line of the former centre stays in view while the
    // statements below run.
    view(shell::List::Expenditures)->clear();
    // 2
    settingsPage_->setCentre(shell::centreText(settingsPage_->centre()));
    // Read back from the page after it was given the normalised text, so that the field, the
    // period bar and the statements all use the same form of the centre.
    aktstredisko_ = settingsPage_->centre();
    LMDPanelFill3->periodBar()->setCentre(aktstredisko_);
    // 3
    naplntptv();
    // 4, 5
    openSideLists(false);
    // 6
    DateEdit1Exit(0);
}

void MainWindow::suiCheckBox1Click()
{
    settingsPage_->coupleTypesButton();
}

// ---------------------------------------------------------------- lists

shell::CashBookView *MainWindow::view(shell::List list) const
{
    // Selection leaves the switch and is answered by the last line, so every path returns a list.
    switch (list) {
    case shell::List::Receipts: return sideLists_->receipts();
    case shell::List::Expenditures: return sideLists_->expenditures();
    case shell::List::Selection: break;
    }
    return LMDPanelFill3->list();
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
    return LMDPanelFill3->periodBar()->period();
}

// Shows the text of the exception as it came; also used for errors of the start that are not
// db::Error.
void MainWindow::showDatabaseError(const std::exception &e)
{
    dialogs_->error(QStringLiteral("Varnel05"), QString::fromUtf8(e.what()));
}

// Reports the error itself, so callers may ignore the result. Only the double-click handler needs
// it, to know whether it can look for its line.
bool MainWindow::openList(shell::CashBookView *list, const registry::Statement &statement)
{
    try {
        list->open(zmysqldatabase1, statement);
        return true;
    } catch (const db::Error &e) {
        showDatabaseError(e);
        return false;
    }
}

// Runs each list's own last statement again, so filters and period stay as they were. A list that
// has no statement yet is skipped.
void MainWindow::refreshLists()
{
    for (shell::List list : {shell::List::Selection, shell::List::Receipts, shell::List::Expenditures}) {
        shell::CashBookView *v = view(list);
        // Kept in a local copy, so the reference passed on does not point into the view that is
        // being reopened.
        if (const std::optional<registry::Statement> statement = v->statement())
            openList(v, *statement);
    }
    view(shell::List::Selection)->moveToLast();
    view(shell::List::Selection)->setFocus();
}

// As refreshLists for one list, but the focus stays where it is.
void MainWindow::refreshList(shell::List list)
{
    shell::CashBookView *v = view(list);
    if (const std::optional<registry::Statement> statement = v->statement())
        openList(v, *statement);
    v->moveToLast();
}

// 'P' selects the receipts and 'V' the expenditures. The flag is true only at the start with all
// centres set; a later change of centre passes false.
void MainWindow::openSideLists(bool allCentresAtStart)
{
    openList(view(shell::List::Receipts), registry::sideListStatement('P', aktstredisko_, allCentresAtStart));
    openList(view(shell::List::Expenditures), registry::sideListStatement('V', aktstredisko_, allCentresAtStart));
}

void MainWindow::naplntptv()
{
    // Emptied before reading, so that after an error no types of the former centre remain. If only
    // the second query fails, the receipts keep their new types and the expenditures have none.
    typyP_.clear();
    typyV_.clear();
    try {
        typyP_ = registry::typeEntries(zmysqldatabase1, 'P', aktstredisko_);
        typyV_ = registry::typeEntries(zmysqldatabase1, 'V', aktstredisko_);
    } catch (const db::Error &e) {
        showDatabaseError(e);
    }
}

// The common way to reload the selection: callers set the centre or filtrtypu_ first and then come
// here. The tag picks the date column the period applies to and is remembered in podledata_.
void MainWindow::DateEdit1Exit(int tag)
{
    podledata_ = tag;
    const registry::Period p = period();
    shell::CashBookView *selection = view(shell::List::Selection);
    // With an empty period the selection keeps its lines, but the totals are still read and the
    // focus still moves.
    if (!p.isEmpty()) {
        selection->clear();
        openList(selection, registry::selectionForPeriod(aktstredisko_, p,
                                                         static_cast<registry::PeriodColumn>(podledata_), filtrtypu_));
    }
    Soucetp();
    selection->setFocus();
}

void MainWindow::Soucetp()
{
    shell::Totals totals;
    try {
        totals = shell::readTotals(zmysqldatabase1, aktstredisko_, period());
    } catch (const db::Error &e) {
        // The panels keep their former figures after an error, and no warning is derived from
        // them.
        showDatabaseError(e);
        return;
    }
    LMDPanelFill4->setBalances(totals.cash, totals.card);
    LMDPanelFill3->periodBar()->setTotals(totals.periodCash, totals.periodCard);
    // A missing balance counts as 0 and gives no warning; -150 does. While starting_ holds the
    // message is held back, because the splash would lie over it.
    if (totals.cash.value_or(0.0) < 0 && !starting_)
        dialogs_->message({QStringLiteral("Stav pokladny"), shell::DialogIcon::Information, shell::kOkZpet,
                           QStringLiteral("POZOR - záporný zůstatek v pokladně!")});
}

void MainWindow::suiImagePanel4Resize()
{
    LMDPanelFill3->periodBar()->layOut(LMDPanelFill3->width());
}

// Opens the clicked line for work: it is copied into the working table, handed to the window that
// answers showStoredLine, and the clicked list is then read again. From a side list the selection
// first changes to the whole voucher of that line.
void MainWindow::ExRxDBGrid3DblClick(shell::CashBookView *sender)
{
    // Stays usable down to the reading of the id: only the selection is cleared before that, and
    // only when it is not the sender.
    const registry::CashBookModel *model = sender->rows();
    const int row = sender->currentRow();
    // No current line, as in an empty list.
    if (row < 0)
        return;
    shell::CashBookView *selection = view(shell::List::Selection);
    try {
        if (sender != selection) {
            registry::createEmptyWorkingTable(zmysqldatabase1, pracovnitab_);
            selection->clear();
            openList(selection, registry::selectionOfVoucher(model->fieldText(row, QStringLiteral("pokdoklad"))));
        }
        // Taken before the signal, because the list is reopened afterwards and the row number may
        // then mean another line; the id still finds it.
        const qint64 id = model->fieldInt(row, QStringLiteral("id"));
        registry::copyLineToWorkingTable(zmysqldatabase1, pracovnitab_, id);
        // Holds only while the signal is being handled, so the handler has to finish its work
        // before the emit returns. It goes back to 0 on the error path too, or a later action
        // would find the old value.
        Tag_ = 2;
        emit actions_->showStoredLine();
        Tag_ = 0;
        // Refresh the clicked list and come back to the same line.
        if (const std::optional<registry::Statement> statement = sender->statement())
            if (openList(sender, *statement))
                sender->moveToLine(id);
    } catch (const db::Error &e) {
        Tag_ = 0;
        showDatabaseError(e);
    }
}

void MainWindow::suiPopupMenu1Popup(shell::CashBookView *sender)
{
    // Both side lists share one menu, and its actions do not say which list they were opened on,
    // so the direction is kept here for Vybratdoklad1Click.
    menupohyb_ = sender == view(shell::List::Receipts) ? QStringLiteral("P") : QStringLiteral("V");
}

void MainWindow::Vybratdoklad1Click()
{
    // Acts on the current line of the list whose menu was opened last, the same as a double click
    // there.
    ExRxDBGrid3DblClick(view(menupohyb_ == QLatin1String("P") ? shell::List::Receipts : shell::List::Expenditures));
}

void MainWindow::suiPopupMenu3Popup()
{
    const registry::CashBookModel &selection = rows(shell::List::Selection);
    // The entry names the type of the current line, so it is written anew at each opening;
    // MenuItem2Click filters by that same field.
    LMDPanelFill3->oneType()->setText(QStringLiteral("jen typ dokladu: ") +
                                      selection.fieldText(currentRow(shell::List::Selection), QStringLiteral("typ")));
    LMDPanelFill3->noSort()->setEnabled(selection.isSorted());
}

void MainWindow::MenuItem1Click()
{
    LMDPanelFill3->allTypes()->setChecked(true);
    // Cleared before the reload, which builds its statement from it.
    filtrtypu_.clear();
    DateEdit1Exit(0);
}

void MainWindow::MenuItem2Click()
{
    LMDPanelFill3->oneType()->setChecked(true);
    // Must be read before DateEdit1Exit, which clears the selection the type is taken from.
    filtrtypu_ = rows(shell::List::Selection).fieldText(currentRow(shell::List::Selection), QStringLiteral("typ"));
    DateEdit1Exit(0);
}

void MainWindow::FiltrovatpodleDI1Click()
{
    LMDPanelFill3->toggleDicFilter(*dialogs_);
}

void MainWindow::Zruitsetdn1Click()
{
    // Only the order is undone; the view stays on its line, and no statement is sent.
    view(shell::List::Selection)->clearSortKeepingLine();
}

void MainWindow::ExRxDBGrid3TitleClick(int column)
{
    LMDPanelFill3->sortAndSearch(column, *dialogs_);
}

// ---------------------------------------------------------------- about and calendar

void MainWindow::aboutTabClick(int index)
{
    // The two tabs are filled when clicked, not at the start, so each click shows fresh values and
    // a slow server does not hold up the start. Index 1 asks the server and may fail; index 2
    // reads only the computer. Other tabs need nothing.
    if (index == 1) {
        try {
            rmOutlookControl1->about()->showDatabase(shell::databaseLines(zmysqldatabase1));
        } catch (const db::Error &e) {
            showDatabaseError(e);
        }
    } else if (index == 2) {
        rmOutlookControl1->about()->showSystem(shell::systemLines(shell::gatherSystemInfo()));
    }
}

void MainWindow::NaplnKal(const QDate &date)
{
    rmOutlookControl1->calendar()->setDates(shell::calendarMonths(date));
}

void MainWindow::suiButton10Click()
{
    shell::CalendarPage *calendar = rmOutlookControl1->calendar();
    // Both today's date and the dates selected so far go into the new choice, unlike NaplnKal,
    // which starts from one date alone.
    calendar->setDates(shell::calendarToday(QDate::currentDate(), calendar->selectedDates()));
    // The button also brings the newest lines of both side lists back into view.
    view(shell::List::Receipts)->moveToLast();
    view(shell::List::Expenditures)->moveToLast();
}
