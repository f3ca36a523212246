/*
 * Builds the accordion of tools and hands dates, texts and colours down to its pages. ToolsPanel
 * creates the pages as its children, and applyColours reaches them by palette, by style sheet or
 * through a page's own setter. The calendar and about pages keep no data beyond their widgets:
 * setters write into the widgets, and selectedDates reads the dates back from them. The today
 * button only emits a signal, so the dates move once a listener calls setDates.
 */
#include "toolpages.h"

#include "calendar.h"
#include "named.h"
#include "settingspage.h"
#include "widgets.h"

#include <QAction>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace shell {

CalendarPage::CalendarPage(QWidget *parent) : QWidget(parent)
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(2, 2, 2, 2);
    l->setSpacing(2);
    auto *bar = named(new QWidget(this), "calendarBar");
    // The selector goes by object name, so the colour stays off the label and the button inside
    // the bar; it has to match the name given above.
    bar->setStyleSheet(QStringLiteral("#calendarBar { background: #dfe7ef; }"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *bl = new QHBoxLayout(bar);
    bl->setContentsMargins(4, 1, 1, 1);
    firstMonthLabel = named(new QLabel(bar), "firstMonthLabel");
    firstMonthLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));
    todayButton = named(new QPushButton(QStringLiteral("D"), bar), "todayButton");
    todayButton->setToolTip(QStringLiteral("Na dnešní den"));
    todayButton->setFixedSize(22, 20);
    connect(todayButton, &QPushButton::clicked, this, &CalendarPage::todayClicked);
    bl->addWidget(firstMonthLabel, 1);
    bl->addWidget(todayButton);
    l->addWidget(bar);
    const auto makeCalendar = [&](const char *name) {
        auto *c = named(new QCalendarWidget(this), name);
        // With the navigation bar hidden, the month is named by the label above each calendar, and
        // that text changes only in setDates.
        c->setNavigationBarVisible(false);
        c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        c->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
        c->setFirstDayOfWeek(Qt::Monday);
        c->setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        c->setFixedHeight(120);
        c->setStyleSheet(QStringLiteral("QCalendarWidget QAbstractItemView { font-size: 7pt; }"));
        // A click on a day does nothing.
        return c;
    };
    const auto centred = [&](const char *name) {
        auto *label = named(new QLabel(this), name);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    firstMonth = makeCalendar("firstMonth");
    l->addWidget(firstMonth);
    secondMonthLabel = centred("secondMonthLabel");
    l->addWidget(secondMonthLabel);
    secondMonth = makeCalendar("secondMonth");
    l->addWidget(secondMonth);
    thirdMonthLabel = centred("thirdMonthLabel");
    l->addWidget(thirdMonthLabel);
    thirdMonth = makeCalendar("thirdMonth");
    l->addWidget(thirdMonth);
    // Takes up the spare height, so the fixed-height calendars stay together at the top.
    l->addStretch(1);
}

std::array<QDate, 3> CalendarPage::selectedDates() const
{
    // Read from the widgets themselves, so a day selected since the last setDates is what comes
    // back.
    return {firstMonth->selectedDate(), secondMonth->selectedDate(), thirdMonth->selectedDate()};
}

void CalendarPage::setDates(const std::array<QDate, 3> &dates)
{
    // Both arrays follow the order of selectedDates, so index 1 pairs the second date with
    // secondMonth and secondMonthLabel.
    QCalendarWidget *calendars[] = {firstMonth, secondMonth, thirdMonth};
    QLabel *captions[] = {firstMonthLabel, secondMonthLabel, thirdMonthLabel};
    for (std::size_t i = 0; i < dates.size(); ++i) {
        // The page is turned explicitly, so the month on view fits the date whatever month was
        // shown before.
        calendars[i]->setCurrentPage(dates[i].year(), dates[i].month());
        calendars[i]->setSelectedDate(dates[i]);
        captions[i]->setText(monthCaption(dates[i]));
    }
}

void CalendarPage::setWeekendColours(const QColor &sundayBackground)
{
    QTextCharFormat sunday;
    sunday.setBackground(sundayBackground);
    sunday.setForeground(QColor(200, 0, 0));
    QTextCharFormat saturday;
    saturday.setForeground(QColor(200, 0, 0));
    // A weekday's format is replaced as a whole, so a later call with another colour leaves
    // nothing of the earlier one.
    for (QCalendarWidget *c : {firstMonth, secondMonth, thirdMonth}) {
        c->setWeekdayTextFormat(Qt::Saturday, saturday);
        c->setWeekdayTextFormat(Qt::Sunday, sunday);
    }
}

AboutPage::AboutPage(QWidget *parent) : QTabWidget(parent)
{
    setObjectName(QStringLiteral("about"));
    setTabPosition(QTabWidget::East);
    auto *program = new QWidget(this);
    auto *pl = new QVBoxLayout(program);
    // Each label joins the layout as it is made, so the order of the calls below is the order on
    // the page, top to bottom.
    const auto centred = [&](const char *name, const QString &text, const QString &style) {
        auto *lab = named(new QLabel(text, program), name);
        lab->setAlignment(Qt::AlignCenter);
        lab->setWordWrap(true);
        lab->setStyleSheet(style);
        pl->addWidget(lab);
        return lab;
    };
    pl->addSpacing(8);
    suiteName = centred("suiteNameLabel", QStringLiteral("Varnel05"),
                        QStringLiteral("font-size: 24px; color: black; font-weight: bold;"));
    moduleCaption = centred("moduleLabel", QStringLiteral("modul"), QStringLiteral("color: grey;"));
    moduleName = centred("moduleNameLabel", QStringLiteral("pokladna"),
                         QStringLiteral("font-size: 16px; color: navy; font-weight: bold;"));
    description =
        centred("descriptionLabel",
                QStringLiteral("Pokladní doklady, pokladní kniha a evidence tržeb pro středisko i celou firmu."),
                QStringLiteral("color: #404040; font-size: 8pt;"));
    // Pushes the version line to the bottom edge; it stays blank until setVersionText is called.
    pl->addStretch(1);
    version = centred("versionLabel", QString(), QStringLiteral("font-size: 8pt;"));
    addTab(program, QStringLiteral("Program"));
    databaseInfo = named(new QPlainTextEdit(this), "databaseInfo");
    systemInfo = named(new QPlainTextEdit(this), "systemInfo");
    for (QPlainTextEdit *m : {databaseInfo, systemInfo}) {
        m->setReadOnly(true);
        m->setStyleSheet(QStringLiteral("color: navy; font-size: 8pt;"));
        // Long lines scroll sideways, so one entry of the list stays one line on screen.
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    addTab(databaseInfo, QStringLiteral("MySql"));
    addTab(systemInfo, QStringLiteral("System"));
}

void AboutPage::setVersionText(const QString &text)
{
    version->setText(text);
}

void AboutPage::showDatabase(const QStringList &lines)
{
    // Replaces the whole text, so an empty list clears the page.
    databaseInfo->setPlainText(lines.join(QLatin1Char('\n')));
}

void AboutPage::showSystem(const QStringList &lines)
{
    systemInfo->setPlainText(lines.join(QLatin1Char('\n')));
}

void AboutPage::setBase(const QColor &colour)
{
    // Base is the role that text fields paint their background with. Each palette is copied and
    // changed in that one role, so the other colours stay as they were. The list type is spelled
    // out because the pointers differ in type.
    for (QWidget *w : std::initializer_list<QWidget *>{this, databaseInfo, systemInfo}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, colour);
        w->setPalette(p);
    }
}

namespace {

QString rgb(const QColor &c)
{
    // Gives the form a style sheet accepts: QColor(31, 103, 148) becomes "rgb(31,103,148)". Alpha
    // is dropped.
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

}  // namespace

ToolsPanel::ToolsPanel(QAction *typeDefinitions, QWidget *parent) : QToolBox(parent)
{
    setObjectName(QStringLiteral("toolsPanel"));
    calendar_ = named(new CalendarPage(this), "calendarPage");
    calculator_ = named(new Calculator(this), "calculatorPage");
    settings_ = named(new SettingsPage(typeDefinitions, this), "settingsPage");
    about_ = new AboutPage(this);
    addItem(calendar_, QStringLiteral("KALENDÁŘ"));
    addItem(calculator_, QStringLiteral("KALKULAČKA"));
    addItem(settings_, QStringLiteral("NASTAVENÍ"));
    addItem(about_, QStringLiteral("O PROGRAMU"));
    // The settings page is open at first; it can be made current only after addItem has added it.
    setCurrentWidget(settings_);
    setStyleSheet(QStringLiteral("QToolBox::tab { background: #dfe7ef; color: #1f3f5f; font-weight: bold; "
                                 "border: 1px solid #b8c4cc; }"
                                 "QToolBox::tab:selected { background: #1f6794; color: white; }"));
}

void ToolsPanel::setBackground(const QColor &colour)
{
    // Appended to the existing sheet so that the tab rules set in the constructor survive. Among
    // equal QToolBox rules the last one wins, so a repeated call shows the newest colour.
    setStyleSheet(styleSheet() + QStringLiteral("QToolBox { background: %1; }").arg(rgb(colour)));
}

void ToolsPanel::applyColours(const QColor &sideBar, const QColor &lists, const QColor &fixedCell)
{
    setBackground(sideBar);
    for (QWidget *page : std::initializer_list<QWidget *>{calendar_, calculator_}) {
        // Without this a child page would not paint the Window colour set below.
        page->setAutoFillBackground(true);
        QPalette p = page->palette();
        p.setColor(QPalette::Window, sideBar);
        page->setPalette(p);
    }
    settings_->setBackground(sideBar);
    about_->setBase(lists);
    calendar_->setWeekendColours(sideBar);
    // The display's text is fixed to white here, so fixedCell needs to be dark enough to read it
    // on.
    calculator_->display()->setStyleSheet(
        QStringLiteral("background: %1; color: white; font-weight: bold;").arg(rgb(fixedCell)));
}

}  // namespace shell
