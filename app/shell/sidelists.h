// The left panel's two lists: receipts over expenditures with a splitter
// between them, and their pop-up menu.
#pragma once

#include <QList>
#include <QSplitter>

class QAction;
class QMenu;

namespace shell {

class CashBookView;

class SideLists : public QSplitter {
    Q_OBJECT
public:
    // menuItems: the items of the pop-up menu in their order; a null one is a separator.
    explicit SideLists(const QList<QAction *> &menuItems, QWidget *parent = nullptr);

    CashBookView *receipts() const { return receipts_; }          // over msprijem
    CashBookView *expenditures() const { return expenditures_; }  // over msvydej
    // The rows of both follow the panel's colour.
    static QColor band();

signals:
    // Before the pop-up menu shows over one of the lists.
    void menuOpening(shell::CashBookView *list);

private:
    CashBookView *receipts_, *expenditures_;
    QMenu *menu_;
};

}  // namespace shell
