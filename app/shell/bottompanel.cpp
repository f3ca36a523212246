/*
 * Lays out the bottom bar: balances on the left, buttons on the right, and passes clicks on
 * without doing the work itself. Some buttons trigger the shared actions, the others emit signals
 * for the owner to answer. The arrow button only emits printMenuClicked; the menu opens when
 * popUpPrintMenu() is called. The constructor gives the labels on the left their places, while the
 * buttons and the status light get theirs in arrange(), on each resize.
 */
#include "bottompanel.h"

#include "named.h"
#include "registercontext.h"

#include "appcommon/amount.h"
#include "register/liststatements.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace shell {

// The actions must exist before the panel is built, since they are connected and put into the menu
// here.
BottomPanel::BottomPanel(RegisterActions &actions, QWidget *parent) : QWidget(parent)
{
    // The style sheet below selects by this name, so the two must change together.
    setObjectName(QStringLiteral("bottomPanel"));
    setFixedHeight(75);
    // Without this attribute a plain QWidget subclass does not paint the background its style
    // sheet gives it.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#bottomPanel { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                 "stop:0 #e9eff4, stop:1 #c9d6e0); border-top: 1px solid #9fb0bf; }"));
    auto *title = new QLabel(QStringLiteral("Celková částka v pokladně"), this);
    title->setGeometry(12, 4, 260, 16);
    title->setStyleSheet(QStringLiteral("color: #1f3f5f;"));
    balanceLabel = named(new QLabel(QStringLiteral("0.00 Kč"), this), "balanceLabel");
    balanceLabel->setGeometry(12, 20, 330, 30);
    balanceLabel->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold; color: #102030;"));
    cardBalanceLabel = named(new QLabel(QStringLiteral("(kartou 0.00 Kč)"), this), "cardBalanceLabel");
    cardBalanceLabel->setGeometry(12, 51, 330, 18);
    cardBalanceLabel->setStyleSheet(QStringLiteral("font-weight: bold; color: #304050;"));
    statusLight = named(new QLabel(this), "statusLight");
    // A radius of half the side makes the square a round light.
    statusLight->setFixedSize(10, 10);
    statusLight->setStyleSheet(QStringLiteral("background: #30c030; border: 1px solid #206020; border-radius: 5px;"));

    // Sets only the size; the position comes from arrange(), which relies on these widths.
    const auto button = [&](const QString &text, int width, const char *name) {
        auto *b = named(new QPushButton(text, this), name);
        b->resize(width, 40);
        return b;
    };
    manualButton = button(QStringLiteral("?"), 32, "manualButton");
    printSelectionButton = button(QStringLiteral("Tisk výběru"), 84, "printSelectionButton");
    printMenuButton = named(new QToolButton(this), "printMenuButton");
    printMenuButton->setArrowType(Qt::UpArrow);
    printMenuButton->resize(18, 40);
    newVoucherButton = button(QStringLiteral("Nový doklad"), 80, "newVoucherButton");
    printVoucherButton = button(QStringLiteral("Tisk dokladu"), 80, "printVoucherButton");
    printVoucherButton->setToolTip(QStringLiteral("Pravé tlačítko - další tisk"));
    quitButton = button(QStringLiteral("Konec"), 80, "quitButton");
    // Pressed, it leaves the focus where it is: leaving the centre field
    // reloads the lists, which with the server gone would only put error
    // boxes in the way of the end.
    quitButton->setFocusPolicy(Qt::NoFocus);
    connect(quitButton, &QPushButton::clicked, this, &BottomPanel::endClicked);
    connect(manualButton, &QPushButton::clicked, this, &BottomPanel::manualClicked);
    connect(printMenuButton, &QToolButton::clicked, this, &BottomPanel::printMenuClicked);
    connect(newVoucherButton, &QPushButton::clicked, actions.newVoucher, &QAction::trigger);
    connect(printVoucherButton, &QPushButton::clicked, actions.printVoucher, &QAction::trigger);
    connect(printSelectionButton, &QPushButton::clicked, actions.printSelection, &QAction::trigger);

    printMenu = named(new QMenu(this), "printMenu");
    QAction *asList =
        named(printMenu->addAction(QStringLiteral("tisk výběru jako Seznam dokladů")), "printAsListAction");
    // Goes through the button, so the menu entry takes the same path as a click on it and does
    // nothing while the button is disabled.
    connect(asList, &QAction::triggered, printSelectionButton, &QPushButton::click);
    // The menu shows the action but does not own it.
    printMenu->addAction(actions.printCashBook);
    // Emitted just before the menu appears, the last chance for a listener to adjust its entries.
    connect(printMenu, &QMenu::aboutToShow, this, &BottomPanel::printMenuOpening);
}

// A missing amount shows the fixed zero text instead of keeping the previous figure. Cash and card
// use different patterns.
void BottomPanel::setBalances(const std::optional<double> &cash, const std::optional<double> &card)
{
    balanceLabel->setText(cash ? appcommon::formatAmount(*cash, appcommon::kBalancePattern) + QStringLiteral(" Kč")
                               : QStringLiteral("0,00 Kč"));
    cardBalanceLabel->setText(card ? QStringLiteral("(kartou ") +
                                         appcommon::formatAmount(*card, appcommon::kTotalPattern) +
                                         QStringLiteral(" Kč)")
                                   : QStringLiteral("(kartou 0,00 Kč)"));
}

void BottomPanel::popUpPrintMenu()
{
    // Just right of the button, opening upwards as its arrow shows, so the
    // menu never lies under the arrow that was clicked.
    const QPoint topRight = printSelectionButton->mapToGlobal(QPoint(printSelectionButton->width(), 0));
    // popup() takes the top left corner, so the menu's height is subtracted: with the button's top
    // at y 900 and a menu 60 high it opens at 840 and ends at 900. The size hint is used because a
    // menu not yet shown has no final height.
    printMenu->popup(topRight - QPoint(0, printMenu->sizeHint().height()));
}

void BottomPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The window's layout gives the panel its width only as it is shown,
    // after the window's own resize: the panel follows its own.
    arrange();
}

// Works from the right edge leftwards, each button placed from the one before, so the order of the
// moves matters. At width 1000 the x positions are 911, 826, 741, then 711 for the arrow, 627 for
// the selection button and 587 for the "?" button. The arrow touches the selection button without
// a gap, so the two look like one split button.
void BottomPanel::arrange()
{
    const int w = width();
    quitButton->move(w - 89, 18);
    printVoucherButton->move(quitButton->x() - 85, 18);
    newVoucherButton->move(printVoucherButton->x() - 85, 18);
    printMenuButton->move(newVoucherButton->x() - 12 - printMenuButton->width(), 18);
    printSelectionButton->move(printMenuButton->x() - printSelectionButton->width(), 18);
    manualButton->move(printSelectionButton->x() - 8 - manualButton->width(), 18);
    statusLight->move(w - 12, 32);
}

}  // namespace shell
