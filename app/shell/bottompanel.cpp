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

BottomPanel::BottomPanel(RegisterActions &actions, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LMDPanelFill4"));
    setFixedHeight(75);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#LMDPanelFill4 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                 "stop:0 #e9eff4, stop:1 #c9d6e0); border-top: 1px solid #9fb0bf; }"));
    auto *title = new QLabel(QStringLiteral("Celková částka v pokladně"), this);
    title->setGeometry(12, 4, 260, 16);
    title->setStyleSheet(QStringLiteral("color: #1f3f5f;"));
    LMDLabelFill1 = named(new QLabel(QStringLiteral("0.00 Kč"), this), "LMDLabelFill1");
    LMDLabelFill1->setGeometry(12, 20, 330, 30);
    LMDLabelFill1->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold; color: #102030;"));
    LMDLabelFill2 = named(new QLabel(QStringLiteral("(kartou 0.00 Kč)"), this), "LMDLabelFill2");
    LMDLabelFill2->setGeometry(12, 51, 330, 18);
    LMDLabelFill2->setStyleSheet(QStringLiteral("font-weight: bold; color: #304050;"));
    VrLed1 = named(new QLabel(this), "VrLed1");
    VrLed1->setFixedSize(10, 10);
    VrLed1->setStyleSheet(QStringLiteral("background: #30c030; border: 1px solid #206020; border-radius: 5px;"));

    const auto button = [&](const QString &text, int width, const char *name) {
        auto *b = named(new QPushButton(text, this), name);
        b->resize(width, 40);
        return b;
    };
    suiButton2 = button(QStringLiteral("?"), 32, "suiButton2");
    suiButton3 = button(QStringLiteral("Tisk výběru"), 84, "suiButton3");
    suiArrowButton1 = named(new QToolButton(this), "suiArrowButton1");
    suiArrowButton1->setArrowType(Qt::UpArrow);
    suiArrowButton1->resize(18, 40);
    LMDButton2 = button(QStringLiteral("Nový doklad"), 80, "LMDButton2");
    LMDButton1 = button(QStringLiteral("Tisk dokladu"), 80, "LMDButton1");
    LMDButton1->setToolTip(QStringLiteral("Pravé tlačítko - další tisk"));
    quitButton = button(QStringLiteral("Konec"), 80, "LMDButton3");
    // Pressed, it leaves the focus where it is: leaving the centre field
    // reloads the lists, which with the server gone would only put error
    // boxes in the way of the end.
    quitButton->setFocusPolicy(Qt::NoFocus);
    connect(quitButton, &QPushButton::clicked, this, &BottomPanel::endClicked);
    connect(suiButton2, &QPushButton::clicked, this, &BottomPanel::manualClicked);
    connect(suiArrowButton1, &QToolButton::clicked, this, &BottomPanel::printMenuClicked);
    connect(LMDButton2, &QPushButton::clicked, actions.newVoucher, &QAction::trigger);
    connect(LMDButton1, &QPushButton::clicked, actions.printVoucher, &QAction::trigger);
    connect(suiButton3, &QPushButton::clicked, actions.printSelection, &QAction::trigger);

    suiPopupMenu2 = named(new QMenu(this), "suiPopupMenu2");
    QAction *asList =
        named(suiPopupMenu2->addAction(QStringLiteral("tisk výběru jako Seznam dokladů")), "tiskvbrujakoseznamdoklad1");
    connect(asList, &QAction::triggered, suiButton3, &QPushButton::click);
    suiPopupMenu2->addAction(actions.printCashBook);
    connect(suiPopupMenu2, &QMenu::aboutToShow, this, &BottomPanel::printMenuOpening);
}

void BottomPanel::setBalances(const std::optional<double> &cash, const std::optional<double> &card)
{
    LMDLabelFill1->setText(cash ? appcommon::formatAmount(*cash, appcommon::kBalancePattern) + QStringLiteral(" Kč")
                                : QStringLiteral("0,00 Kč"));
    LMDLabelFill2->setText(card ? QStringLiteral("(kartou ") +
                                      appcommon::formatAmount(*card, appcommon::kTotalPattern) + QStringLiteral(" Kč)")
                                : QStringLiteral("(kartou 0,00 Kč)"));
}

void BottomPanel::popUpPrintMenu()
{
    // Just right of the button, opening upwards as its arrow shows, so the
    // menu never lies under the arrow that was clicked.
    const QPoint topRight = suiButton3->mapToGlobal(QPoint(suiButton3->width(), 0));
    suiPopupMenu2->popup(topRight - QPoint(0, suiPopupMenu2->sizeHint().height()));
}

void BottomPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The window's layout gives the panel its width only as it is shown,
    // after the window's own resize: the panel follows its own.
    arrange();
}

void BottomPanel::arrange()
{
    const int w = width();
    quitButton->move(w - 89, 18);
    LMDButton1->move(quitButton->x() - 85, 18);
    LMDButton2->move(LMDButton1->x() - 85, 18);
    suiArrowButton1->move(LMDButton2->x() - 12 - suiArrowButton1->width(), 18);
    suiButton3->move(suiArrowButton1->x() - suiButton3->width(), 18);
    suiButton2->move(suiButton3->x() - 8 - suiButton2->width(), 18);
    VrLed1->move(w - 12, 32);
}

}  // namespace shell
