// The bottom panel of the main window: the cash balance and the card total,
// the status lamp, and the buttons anchored to the right edge with the
// print menu of the selection.
#pragma once

#include <QWidget>

#include <optional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace shell {

class RegisterActions;

class BottomPanel : public QWidget {
    Q_OBJECT
public:
    BottomPanel(RegisterActions &actions, QWidget *parent = nullptr);

    // The cash balance and the card total; one that could not be read shows 0.
    void setBalances(const std::optional<double> &cash, const std::optional<double> &card);
    // The print menu just right of "Tisk výběru".
    void popUpPrintMenu();
    // "Konec" 89 px from the right edge, its neighbours 85 px apart; done
    // at every change of the panel's width, also before it is first shown.
    void arrange();

signals:
    void manualClicked();     // "?"
    void printMenuClicked();  // the arrow beside "Tisk výběru"
    void printMenuOpening();
    void endClicked();  // "Konec"

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *balanceLabel, *cardBalanceLabel, *statusLight;
    QPushButton *manualButton, *printSelectionButton, *newVoucherButton, *printVoucherButton, *quitButton;
    QToolButton *printMenuButton;
    QMenu *printMenu;
};

}  // namespace shell
