// The main window of the cash register: the document register of one
// workstation. It is the frame: the lists, the balances, the tools and the
// settings page, the start and the end of the program. Other modules reach
// it through RegisterContext and carry out its RegisterActions.
#pragma once

#include "db/db.h"
#include "dialogs.h"
#include "registercontext.h"
#include "startup.h"

#include <QMainWindow>
#include <QTime>

#include <memory>

class QShortcut;

namespace shell {
class BottomPanel;
class CashBookView;
class DatabaseWait;
class SelectionPanel;
class SettingsPage;
class SideLists;
class SidePanel;
class StartSplash;
class ToolsPanel;
}  // namespace shell

class MainWindow : public QMainWindow, public shell::RegisterContext {
    Q_OBJECT
public:
    explicit MainWindow(StartOptions options, shell::Dialogs *dialogs = nullptr, QWidget *parent = nullptr);
    ~MainWindow() override;

    // createAndConnect, the other windows, the stored settings, the first show and
    // finishStart. False when the program has to end without its message loop:
    // it could not start, or the user ended it during the start (ended()).
    bool start();
    // The main window has been closed; the program is ending.
    bool ended() const { return closed_; }
    bool splashShowing() const { return starting_; }

    bool createAndConnect();
    void loadStoredSettings();
    void finishStart();
    void closeDown();
    void startPendingInstaller();

    // Handlers.
    void quit();
    void openManual();
    void adminHotKeyPressed();
    void popUpPrintMenu();
    void printMenuOpening();
    void fitToWidth();
    void centreEdited();
    void centralToggled();
    void periodChosen(int tag);
    void showStoredLine(shell::CashBookView *sender);
    void chooseVoucher();
    void sideMenuOpening(shell::CashBookView *sender);
    void selectionMenuOpening();
    void showAllTypes();
    void showOneType();
    void toggleTaxIdFilter();
    void clearSort();
    void columnTitleClicked(int column);
    void layOutPeriodBar();
    void aboutTabClick(int index);
    void fillCalendars(const QDate &date);
    void calendarToToday();
    void listsPanelOpened();
    void listsPanelFolded();

    // What the modules may ask of the main window.
    QWidget *owner() override { return this; }
    shell::RegisterActions &actions() override { return *actions_; }
    shell::Dialogs &dialogs() override { return *dialogs_; }
    db::Connection &connection() override { return connection_; }
    QString currentCentre() const override { return currentCentre_; }
    registry::BookSource bookSource() const override { return bookSource_; }
    QString workingTable() const override { return workingTable_; }
    QString programDir() const override;
    QString programFile() const override { return options_.programFile; }
    QString settingsFile() const override { return settingsFile_; }
    // The settings page, the times of the period bar and the placement as they stand.
    shell::Settings settings() const override;
    QStringList receiptTypes() const override { return receiptTypes_; }
    QStringList expenditureTypes() const override { return expenditureTypes_; }
    const registry::CashBookModel &rows(shell::List list) const override;
    int currentRow(shell::List list) const override;
    QString menuMovement() const override { return menuMovement_; }
    QString typeFilter() const override { return typeFilter_; }
    registry::Period period() const override;
    int periodColumn() const override { return periodColumn_; }
    int viewState() const override { return viewState_; }
    int currentLine() const override { return currentLine_; }
    void setCurrentLine(int line) override { currentLine_ = line; }
    QString updateResult() const override { return updateResult_; }
    void setUpdateResult(const QString &result) override { updateResult_ = result; }
    void refreshLists() override;
    void refreshList(shell::List list) override;
    void refreshBalance() override;
    void loadVoucherTypes() override;
    void setTypeLists(const QStringList &receipts, const QStringList &expenditures) override
    {
        receiptTypes_ = receipts;
        expenditureTypes_ = expenditures;
    }

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildWindow();
    void applyColours();
    shell::CashBookView *view(shell::List list) const;
    bool openList(shell::CashBookView *list, const registry::Statement &statement);
    // Opens the list's last statement again; a failure is shown.
    bool reopenList(shell::CashBookView *list);
    void openSideLists(bool allCentresAtStart);
    void showDatabaseError(const std::exception &e);
    void tellServerInUse(const QString &text);
    // Writes the settings file; a failure is shown to the user. With
    // offerToStay the user may keep the window open instead (false).
    bool saveStoredSettings(bool offerToStay);

    StartOptions options_;
    std::unique_ptr<shell::WidgetDialogs> ownDialogs_;
    shell::Dialogs *dialogs_;
    shell::RegisterActions *actions_;
    QString settingsFile_;
    bool created_ = false;
    bool settingsSaved_ = false;
    bool closed_ = false;
    bool starting_ = false;

    // State of the window.
    QStringList receiptTypes_, expenditureTypes_;
    int periodColumn_ = 0;
    QString typeFilter_;
    QString updateResult_ = QStringLiteral("N");
    QString currentCentre_;
    registry::BookSource bookSource_ = registry::BookSource::Lines;
    QString workingTable_;
    QString menuMovement_;
    int currentLine_ = 0;
    int viewState_ = 0;
    QTime startedAt_;
    // Goes after the connection, whose calls it runs.
    std::unique_ptr<shell::DatabaseWait> databaseWait_;
    db::Connection connection_;

    // Regions.
    shell::SidePanel *listsSidePanel_, *toolsSidePanel_;
    QWidget *listsHolder_;
    shell::SideLists *sideLists_;
    shell::SelectionPanel *selectionPanel_;
    shell::BottomPanel *bottomPanel_;
    shell::ToolsPanel *toolsPanel_;
    shell::SettingsPage *settingsPage_;
    QShortcut *adminHotKey_ = nullptr;
    shell::StartSplash *splash_;
};
