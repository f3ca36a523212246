// The centre of the main window, "VYBRANÉ DOKLADY": the period bar, the
// selection list with its pop-up menu, and a navigator under it.
#pragma once

#include <QWidget>

class QAction;
class QMenu;

namespace shell {

class CashBookView;
class Dialogs;
class PeriodBar;

class SelectionPanel : public QWidget {
    Q_OBJECT
public:
    explicit SelectionPanel(QWidget *parent = nullptr);

    PeriodBar *periodBar() const { return periodBar_; }
    CashBookView *list() const { return list_; }  // over msvyber

    // Items of the pop-up menu: every type, only the type of the current
    // line (the two exclude each other), the DIČ filter, no sort.
    QAction *allTypes() const { return allTypes_; }
    QAction *oneType() const { return oneType_; }
    QAction *dicFilter() const { return taxIdFilter_; }
    QAction *noSort() const { return noSort_; }

    // The DIČ filter off when it is on; otherwise on for the DIČ the user
    // types, or left off when the user cancels.
    void toggleDicFilter(Dialogs &dialogs);
    // Sorts by the column, staying on the same line, then goes to the first
    // line whose text in the column begins with what the user types.
    void sortAndSearch(int column, Dialogs &dialogs);

signals:
    void menuOpening();
    void titleClicked(int column);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    PeriodBar *periodBar_;
    CashBookView *list_;
    QMenu *menu_;
    QAction *allTypes_, *oneType_, *taxIdFilter_, *noSort_;
};

}  // namespace shell
