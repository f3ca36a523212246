// "Detail dokladu": entry of a cash voucher line by line, and a stored line
// shown read-only. The handlers read the controls and call the logic of
// lineentry.h, voucher.h and eethandoff.h.
#pragma once

#include "context.h"
#include "eethandoff.h"
#include "lineentry.h"
#include "shell/dateentry.h"
#include "shell/dialogs.h"
#include "voucher.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

class VoucherEntryWindow : public QDialog {
    Q_OBJECT
public:
    explicit VoucherEntryWindow(entry::EntryContext &context, QWidget *parent = nullptr);
    ~VoucherEntryWindow() override;

    // Tests put a scripted seam in; the window keeps its own otherwise.
    void setDialogs(shell::Dialogs *dialogs) { dialogs_ = dialogs; }
    // The "?" button's list (the tax-ID list window, "Seznam DIČ"); returns
    // DIČ and identification of the chosen entry. Empty: the button does nothing.
    std::function<std::optional<std::pair<QString, QString>>(const QString &file)> pickTaxId;

    int enteringNew = 0;       // 1 while a new voucher is entered
    double balanceBefore = 0;  // balance of the centre before the voucher

    // Fills the type box with field 0 of the entries, item 0 selected.
    void fillTypes(const QStringList &entries);
    // The EET hand-off of the working table, its error shown, and the re-send
    // of pending sales.
    entry::HandoffResult handOffToEet(bool selectionHasRows = true);
    void resendPendingSales();

    // Controls, by the names the handlers use.
    QLineEdit *voucherNumberEdit, *lineNumberEdit, *centreEdit, *taxIdEdit, *variableSymbolEdit, *litresEdit,
        *descriptionEdit, *partyEdit, *baseEdit, *vatEdit, *totalEdit, *lineCentreEdit;
    QComboBox *movementBox, *typeBox, *rateBox, *lineRateBox;
    shell::DateEntry *voucherDate;
    QLabel *roundingLabel, *movementLabel, *dateLabel, *taxIdLabel, *litresLabel, *partyLabel;
    QPushButton *copyTaxIdButton, *copyVariableSymbolButton, *findTaxIdButton, *calculatorButton, *commitButton,
        *saveLineButton, *cancelEntryButton;
    QWidget *voucherPanel;     // the collapsible panel "Doklad"
    QToolButton *panelToggle;  // its header
    QGroupBox *changesGroup;   // "Změny standardních hodnot"

    // Handlers.
    void prepareForShow();
    void saveOnClose();
    void movementChanged();
    void movementLeft();
    void typeEntered();
    void typeChanged();
    void typeLeft();
    // Exit handlers that read a typed value answer false when they refused
    // it (the cashier was told and the focus is back on the field).
    bool dateLeft();
    void rateEntered();
    bool baseLeft();
    bool vatLeft();
    bool totalLeft();
    void taxIdLeft();
    void copyTaxId();
    void copyVariableSymbol();
    void findTaxId();
    void openCalculator();
    void foldVoucherPanel();
    void unfoldVoucherPanel();
    void saveLine();     // "Zapsat"
    void commitEntry();  // "Přenést"
    void cancelEntry();  // "Storno"

    void done(int result) override;
    // Every opening has the same size and comes up centred on the main
    // window, whatever rows the last voucher showed.
    void setVisible(bool visible) override;
    // Esc and the window's close button leave as "Storno" does.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void setTabOrder();
    // Enter as Tab: the field's exit handler, then the next input field.
    void enterPressed(QWidget *field);
    bool leaveField(QWidget *field);
    QWidget *nextInput(QWidget *field) const;
    void rateChanged();
    // The typed amount of an edit; refused with a message and the focus on
    // the edit when it is not a number.
    bool readable(QLineEdit *edit);
    // Refuses, the same way, a typed amount beyond what a line can carry.
    bool withinLimit(QLineEdit *edit);
    void loadLine();  // prac: the current line of W into the controls
    entry::LineValues gatherLine() const;
    const QStringList &typeList() const;
    entry::TypeEntry selectedType() const;
    void applyType();
    void setDropDownRows();
    void setAmounts(const entry::Amounts &a);
    entry::Amounts amounts() const;
    void refreshLabel();
    void setDicGroupVisible(bool visible);
    void updateSearchButton();
    void saveRateText();
    entry::HandoffSetup handoffSetup();
    void placeWindow();

    entry::EntryContext &ctx;
    std::unique_ptr<shell::Dialogs> ownDialogs;
    shell::Dialogs *dialogs_;
    entry::LineValues line;
    entry::RateLists rates;
    QString lastTaxId, lastVariableSymbol;  // the tax ID and variable symbol of the line saved last
    QList<QWidget *> inputs;                // the input fields in the window's order
    QWidget *exitDone = nullptr;            // its exit handler already ran for this focus change
    entry::AmountSource amountSource = entry::AmountSource::Base;
    bool loading = false;
    bool working = false;  // "Zapsat" or "Přenést" running
    QSize openingSize;     // taken at the first opening
};
