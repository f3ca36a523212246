// The main window of the cash register: the document register of one
// workstation with its lists, balances, tools and settings page.
#pragma once

#include "db/db.h"
#include "dialogs.h"
#include "register/listmodel.h"
#include "register/liststatements.h"
#include "settings.h"

#include <QMainWindow>
#include <QTime>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QActionGroup;
class QCalendarWidget;
class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QShortcut;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTableView;
class QTimeEdit;
class QToolBox;
class QToolButton;

namespace shell {
class SidePanel;
class Calculator;
class TStartDialogSem;
}  // namespace shell

// How this run starts; tests shorten the splash and fix the clock.
struct StartOptions {
    QString programFile;  // the executable: settings file, shared file and manual are found beside it
    QStringList arguments;
    std::function<QTime()> timeOfDay = [] { return QTime::currentTime(); };
    int splashMinimumSeconds = 5;
    bool showSplash = true;
    unsigned connectTimeoutSeconds = 10;
    QString instanceDir;  // the single-instance rule's private folder; the user's own when empty
};

// True once at least minimumSeconds lie between the two times of day; the
// difference is taken without regard to sign, so a start before midnight
// and a show after it do not wait.
bool splashWaitOver(const QTime &start, const QTime &now, int minimumSeconds);

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(StartOptions options, shell::Dialogs *dialogs = nullptr, QWidget *parent = nullptr);
    ~TForm1() override;

    // FormCreate, the other windows, the stored settings, the first show and
    // FormShow. False when the program has to end without its message loop:
    // it could not start, or the user ended it during the start (ended()).
    bool start();
    // The main window has been closed; the program is ending.
    bool ended() const { return closed_; }

    bool FormCreate();
    void loadStoredSettings();
    void FormShow();
    void FormClose();
    void FormDestroy();

    // Start-up and shutdown steps that later parts of the program fill in.
    std::function<void(TForm1 &)> createWindows;     // the windows after the main window, in their order
    std::function<bool(TForm1 &)> checkForUpdate;    // true: an update asks the program to end
    std::function<void(TForm1 &)> sendPendingEet;    // "aktivní EET" at close
    std::function<void(TForm1 &)> startInstaller;    // aktualizace "A" at the end
    std::function<void(TForm1 &)> showStoredLine;    // the entry window over the working table
    std::function<void(TForm1 &)> newVoucher;        // "Nový doklad"
    std::function<void(TForm1 &)> printVoucher;      // "Tisk dokladu"
    std::function<void(TForm1 &)> printSelection;    // "Tisk výběru" and its menu
    std::function<void(TForm1 &)> printCashBook;
    std::function<void(TForm1 &)> createReversal;    // "vytvořit storno k dokladu"
    std::function<void(TForm1 &)> cancelLastVoucher; // "zrušit poslední doklad"
    std::function<void(TForm1 &)> openTypeDefinitions;

    // Handlers.
    void LMDButton3Click();
    void suiButton2Click();
    void LMDGlobalHotKey1KeyDown();
    void suiArrowButton1Click();
    void FormCanResize();
    void cstExit();
    void suiCheckBox1Click();
    void Soucetp();
    void naplntptv();
    void DateEdit1Exit(int tag);
    void ExRxDBGrid3DblClick(QTableView *sender);
    void Vybratdoklad1Click();
    void suiPopupMenu1Popup(QTableView *sender);
    void suiPopupMenu3Popup();
    void MenuItem1Click();
    void MenuItem2Click();
    void FiltrovatpodleDI1Click();
    void Zruitsetdn1Click();
    void ExRxDBGrid3TitleClick(int column);
    void suiImagePanel4Resize();
    void aboutTabClick(int index);
    void NaplnKal(const QDate &date);
    void suiButton10Click();
    void suiSideChannel1Pop();
    void suiSideChannel1Push();

    // State of the window.
    QStringList typyP, typyV;
    int podledata = 0;
    QString filtrtypu;
    QString aktualizace = QStringLiteral("N");
    QString aktstredisko;
    QString pracovnitab;
    QString menupohyb;
    int aktradek = 0;
    int Tag = 0;
    QTime casstartu;
    double balance = 0;  // cash balance of the last Soucetp

    db::Connection zmysqldatabase1;
    registry::CashBookModel *msprijem, *msvydej, *msvyber;

    // Regions and controls.
    shell::SidePanel *suiSideChannel1, *suiSideChannel2;
    QFrame *Splitter1;
    QSplitter *Splitter2;
    QWidget *LMDPanelFill1, *LMDPanelFill2, *LMDPanelFill3, *LMDPanelFill4;
    QTableView *ExrxDBGrid1, *ExrxDBGrid2, *ExRxDBGrid3;
    QWidget *suiImagePanel4;
    QDateEdit *DateEdit1, *DateEdit2;
    QTimeEdit *casod, *casdo;
    QPushButton *suiButton1, *suiButton5;
    QLabel *Label18, *LMDLabelFill1, *LMDLabelFill2, *LMDLabelFill3, *LMDLabelFill4;
    QLabel *VrLed1;
    QToolButton *navFirst, *navPrior, *navNext, *navLast;
    QPushButton *suiButton2, *suiButton3, *LMDButton2, *LMDButton1, *LMDButton3;
    QToolButton *suiArrowButton1;
    QMenu *suiPopupMenu1, *suiPopupMenu2, *suiPopupMenu3;
    QAction *Vybratdoklad1, *stornoItem, *cancelLastItem;
    QAction *tiskvbrujakoseznamdoklad1, *tiskvbrujakoPokladnkniha1;
    QAction *MenuItem1, *MenuItem2, *FiltrovatpodleDI1, *Zruitsetdn1;
    QToolBox *rmOutlookControl1;
    QWidget *rmOutlookPage1, *rmOutlookPage2, *rmOutlookPage3, *rmOutlookPage4;
    // settings page
    QWidget *Panel1;
    QLineEdit *vys, *cst, *cpc, *ic, *dic, *fir, *uli, *pos;
    QCheckBox *suiCheckBox1, *uctynadok, *panelyon, *suiCheckBox2;
    QSpinBox *idnt;
    QPlainTextEdit *suiMemo3;
    QPushButton *suiButton4;
    // calendar page
    QLabel *Label2, *Label3, *Label4;
    QPushButton *suiButton10;
    QCalendarWidget *mxcalendar1, *mxcalendar2, *mxcalendar3;
    shell::Calculator *calculator;
    // about page
    QTabWidget *about;
    QLabel *OvcLabel1, *OvcLabel2, *OvcLabel3, *OvcLabel4, *OvcLabel5;
    QPlainTextEdit *suiMemo1, *suiMemo2;
    QShortcut *LMDGlobalHotKey1 = nullptr;
    shell::TStartDialogSem *StartDialogSem1;

    QString settingsFile() const { return settingsFile_; }
    QString programDir() const;
    bool splashShowing() const { return starting_; }
    registry::Period period() const;
    // The side list or selection model of a grid.
    registry::CashBookModel *modelOf(QTableView *grid) const;
    int currentRow(QTableView *grid) const;
    void setCurrentRow(QTableView *grid, int row);
    void moveToLast(QTableView *grid);
    // Runs again the statements the three lists show, each list on its last row.
    void refreshLists();
    shell::Dialogs &dialogs() { return *dialogs_; }
    // Settings page and placement as they stand.
    shell::Settings currentSettings() const;
    // Writes the settings file; a failure is shown to the user. With
    // offerToStay the user may keep the window open instead (false).
    bool saveStoredSettings(bool offerToStay);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    QWidget *buildLeftPanel();
    QWidget *buildCentrePanel();
    QWidget *buildRightPanel();
    QWidget *buildBottomPanel();
    QWidget *buildSettingsPage();
    QWidget *buildCalendarPage();
    QWidget *buildAboutPage();
    QTableView *makeGrid(registry::CashBookModel *model, const QString &hint, bool selection);
    void applyColours();
    bool openList(QTableView *grid, const registry::Statement &statement);
    void openSideLists(bool allCentresAtStart);
    void showDatabaseError(const std::exception &e);
    void setCalendars(const std::array<QDate, 3> &dates);

    StartOptions options_;
    std::unique_ptr<shell::WidgetDialogs> ownDialogs_;
    shell::Dialogs *dialogs_;
    QString settingsFile_;
    bool created_ = false;
    bool settingsSaved_ = false;
    bool closed_ = false;
    bool starting_ = false;
    std::map<const registry::CashBookModel *, registry::Statement> lastStatement_;
    QActionGroup *typeGroup_;
};
