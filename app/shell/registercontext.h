// What the modules of the cash register (voucher entry, corrections,
// printing, reference data, update) may ask of the main window, and the
// commands of its buttons and menus they carry out. The main window
// implements it; tests put a fake in its place.
#pragma once

#include "db/db.h"
#include "dialogs.h"
#include "register/booksummary.h"
#include "register/listmodel.h"
#include "register/liststatements.h"
#include "settings.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QWidget;

namespace shell {

// The three lists of the main window.
enum class List {
    Receipts,      // msprijem, the left panel's upper list
    Expenditures,  // msvydej, the left panel's lower list
    Selection,     // msvyber, the lines of the period bar's range
};

// The buttons and menu items of the main window that other modules carry
// out, and the steps of its start and end they fill in. A module connects
// to them; what nobody connects to does nothing.
class RegisterActions : public QObject {
    Q_OBJECT
public:
    explicit RegisterActions(QObject *parent = nullptr);

    QAction *const newVoucher;           // "Nový doklad"
    QAction *const printVoucher;         // "Tisk dokladu"
    QAction *const printSelection;       // "Tisk výběru" and "tisk výběru jako Seznam dokladů"
    QAction *const printCashBook;        // "tisk výběru jako Pokladní kniha"
    QAction *const createReversal;       // "vytvořit storno k dokladu"
    QAction *const cancelLastVoucher;    // "zrušit poslední doklad"
    QAction *const openTypeDefinitions;  // "definice typů dokladů"

signals:
    // The start has connected: the windows after the main window, in their order.
    void createWindows();
    // The start, before the connection: the update check sets updateResult;
    // "A" ends the start.
    void checkForUpdate();
    // A line of the lists is alone in the working table; viewState is 2 meanwhile.
    void showStoredLine();
    // The end, with "aktivní EET" checked.
    void sendPendingEet();
    // After the end, with updateResult "A".
    void startInstaller();
};

class RegisterContext {
public:
    virtual ~RegisterContext() = default;

    // The main window: the parent of a module's windows.
    virtual QWidget *owner() = 0;
    virtual RegisterActions &actions() = 0;
    virtual Dialogs &dialogs() = 0;
    // The process's one database connection.
    virtual db::Connection &connection() = 0;
    // Where the counts and totals of the whole book are read (the summary
    // when the database keeps one).
    virtual registry::BookSource bookSource() const { return registry::BookSource::Lines; }

    // The centre in force in its two-digit form; "00" stands for all centres.
    virtual QString currentCentre() const = 0;
    // The workstation's working table.
    virtual QString workingTable() const = 0;
    // The folder of the executable and the program's own settings file.
    virtual QString programDir() const = 0;
    // The executable itself: its time is the program version of the update.
    virtual QString programFile() const { return QCoreApplication::applicationFilePath(); }
    virtual QString settingsFile() const = 0;
    // The settings page as it stands (vys, cst, idnt, "aktivní EET",
    // uctynadok, the firm's header, …).
    virtual Settings settings() const = 0;
    // Type entries of the centre, receipts and expenditures.
    virtual QStringList receiptTypes() const = 0;
    virtual QStringList expenditureTypes() const = 0;

    virtual const registry::CashBookModel &rows(List list) const = 0;
    // The current row of a list; -1 when it has none.
    virtual int currentRow(List list) const = 0;
    // The side list the last pop-up menu was opened on: "P" receipts, "V" expenditures.
    virtual QString menuMovement() const = 0;
    // The type the selection is filtered to; empty for every type.
    virtual QString typeFilter() const = 0;
    // The range of the period bar, and how the selection last read it:
    // 0 by entry time (with the times), 1 by voucher date.
    virtual registry::Period period() const = 0;
    virtual int periodColumn() const = 0;
    // 2 while a stored line of the lists is shown, 0 otherwise.
    virtual int viewState() const = 0;
    // The working-table line being edited.
    virtual int currentLine() const = 0;
    virtual void setCurrentLine(int line) = 0;
    // The result of the update check: "N", "A" (downloaded) or "E".
    virtual QString updateResult() const = 0;
    virtual void setUpdateResult(const QString &result) = 0;

    // The three lists run their statements again, each on its last row; the
    // selection list takes the focus.
    virtual void refreshLists() = 0;
    // One list runs its statement again and moves to its last row.
    virtual void refreshList(List list) = 0;
    // The balances of the bottom panel and the period bar again.
    virtual void refreshBalance() = 0;
    // The type lists of the centre again.
    virtual void loadVoucherTypes() = 0;
    // The type lists as given, in their order, until they are next filled
    // (after the types were edited). A stand-in without lists of its own
    // fills them again as usual.
    virtual void setTypeLists(const QStringList &receipts, const QStringList &expenditures)
    {
        (void)receipts;
        (void)expenditures;
        loadVoucherTypes();
    }
};

}  // namespace shell
