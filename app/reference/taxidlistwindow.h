// "Seznam DIČ": the remembered tax IDs, to take one into the voucher line,
// delete the ones no longer wanted and sort them. The file is read and
// written by pickTaxId; the window only shows the entries.
#pragma once

#include "shell/dialogs.h"
#include "taxidlist.h"

#include <QDialog>

#include <optional>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QPushButton;
class QTreeWidget;

class TaxIdListWindow : public QDialog {
    Q_OBJECT
public:
    explicit TaxIdListWindow(QWidget *parent = nullptr);

    QTreeWidget *taxIdList;
    QPushButton *takeButton, *cancelButton;  // "převzít", "storno"
    QMenu *listMenu;
    QAction *takeAction, *byNumberAction, *byDescriptionAction, *deleteAction;

    // The rows as shown, and putting them in.
    std::vector<reference::TaxIdEntry> entries() const;
    void setEntries(const std::vector<reference::TaxIdEntry> &entries);
    void clearList();
    std::optional<reference::TaxIdEntry> selected() const;
    // "podle čísla" in force: rows put in later take their place by number.
    bool numberSort() const { return numberSort_; }
    // The mode of "podle popisu", as at each opening.
    void selectDescriptionMode();

    // Handlers.
    void take();
    void cancel();
    void entryDoubleClicked();
    void takeFromMenu();
    void showByNumber();
    void showByDescription();
    void deleteSelected();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void takeOver();
    bool numberSort_ = false;
};

namespace reference {

// The "?" button of the entry window: the file read, the window shown, the
// chosen entry given back (number, description) and the file written back
// in the shown order in every case. Nothing happens for a missing or empty
// file; a failed write is told through the dialogs and the choice stands.
std::optional<std::pair<QString, QString>> pickTaxId(TaxIdListWindow &window, shell::Dialogs &dialogs,
                                                     const QString &file);

}  // namespace reference
