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
class TStartDialogSem;
class ToolsPanel;
}  // namespace shell

class MainWindow : public QMainWindow, public shell::RegisterContext {
    Q_OBJECT
public:
    explicit MainWindow(StartOptions options, shell::Dialogs *dialogs = nullptr, QWidget *parent = nullptr);
    ~MainWindow() override;

    // FormCreate, the other windows, the stored settings, the first show and
    // FormShow. False when the program has to end without its message loop:
    // it could not start, or the user ended it during the start (ended()).
    bool start();
    // The main window has been closed; the program is ending.
    bool ended() const { return closed_; }
    bool splashShowing() const { return starting_; }

    bool FormCreate();
    void loadStoredSettings();
    void FormShow();
    void FormClose();
    void FormDestroy();

    // Handlers.
    void LMDButton3Click();
    void suiButton2Click();
    void LMDGlobalHotKey1KeyDown();
    void suiArrowButton1Click();
    void suiPopupMenu2Popup();
    void FormCanResize();
    void cstExit();
    void suiCheckBox1Click();
    void DateEdit1Exit(int tag);
    void ExRxDBGrid3DblClick(shell::CashBookView *sender);
    void Vybratdoklad1Click();
    void suiPopupMenu1Popup(shell::CashBookView *sender);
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

    // What the modules may ask of the main window.
    QWidget *owner() override { return this; }
    shell::RegisterActions &actions() override { return *actions_; }
    shell::Dialogs &dialogs() override { return *dialogs_; }
    db::Connection &connection() override { return zmysqldatabase1; }
    QString aktstredisko() const override { return aktstredisko_; }
    QString pracovnitab() const override { return pracovnitab_; }
    QString programDir() const override;
    QString programFile() const override { return options_.programFile; }
    QString settingsFile() const override { return settingsFile_; }
    // The settings page, the times of the period bar and the placement as they stand.
    shell::Settings settings() const override;
    QStringList typyP() const override { return typyP_; }
    QStringList typyV() const override { return typyV_; }
    const registry::CashBookModel &rows(shell::List list) const override;
    int currentRow(shell::List list) const override;
    QString menupohyb() const override { return menupohyb_; }
    QString filtrtypu() const override { return filtrtypu_; }
    registry::Period period() const override;
    int podledata() const override { return podledata_; }
    int Tag() const override { return Tag_; }
    int aktradek() const override { return aktradek_; }
    void setAktradek(int line) override { aktradek_ = line; }
    QString aktualizace() const override { return aktualizace_; }
    void setAktualizace(const QString &result) override { aktualizace_ = result; }
    void refreshLists() override;
    void refreshList(shell::List list) override;
    void Soucetp() override;
    void naplntptv() override;
    void setTypeLists(const QStringList &receipts, const QStringList &expenditures) override
    {
        typyP_ = receipts;
        typyV_ = expenditures;
    }

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildWindow();
    void applyColours();
    shell::CashBookView *view(shell::List list) const;
    bool openList(shell::CashBookView *list, const registry::Statement &statement);
    void openSideLists(bool allCentresAtStart);
    void showDatabaseError(const std::exception &e);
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
    QStringList typyP_, typyV_;
    int podledata_ = 0;
    QString filtrtypu_;
    QString aktualizace_ = QStringLiteral("N");
    QString aktstredisko_;
    QString pracovnitab_;
    QString menupohyb_;
    int aktradek_ = 0;
    int Tag_ = 0;
    QTime casstartu;
    // Goes after the connection, whose calls it runs.
    std::unique_ptr<shell::DatabaseWait> databaseWait_;
    db::Connection zmysqldatabase1;

    // Regions.
    shell::SidePanel *suiSideChannel1, *suiSideChannel2;
    QWidget *Splitter1;
    shell::SideLists *sideLists_;
    shell::SelectionPanel *LMDPanelFill3;
    shell::BottomPanel *LMDPanelFill4;
    shell::ToolsPanel *rmOutlookControl1;
    shell::SettingsPage *settingsPage_;
    QShortcut *LMDGlobalHotKey1 = nullptr;
    shell::TStartDialogSem *StartDialogSem1;
};
