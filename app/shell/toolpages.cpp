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
    auto *bar = named(new QWidget(this), "suiImagePanel6");
    bar->setStyleSheet(QStringLiteral("#suiImagePanel6 { background: #dfe7ef; }"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *bl = new QHBoxLayout(bar);
    bl->setContentsMargins(4, 1, 1, 1);
    Label2 = named(new QLabel(bar), "Label2");
    Label2->setStyleSheet(QStringLiteral("font-weight: bold;"));
    suiButton10 = named(new QPushButton(QStringLiteral("D"), bar), "suiButton10");
    suiButton10->setToolTip(QStringLiteral("Na dnešní den"));
    suiButton10->setFixedSize(22, 20);
    connect(suiButton10, &QPushButton::clicked, this, &CalendarPage::todayClicked);
    bl->addWidget(Label2, 1);
    bl->addWidget(suiButton10);
    l->addWidget(bar);
    const auto makeCalendar = [&](const char *name) {
        auto *c = named(new QCalendarWidget(this), name);
        c->setNavigationBarVisible(false);
        c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        c->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
        c->setFirstDayOfWeek(Qt::Monday);
        c->setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        c->setFixedHeight(120);
        c->setStyleSheet(QStringLiteral("QCalendarWidget QAbstractItemView { font-size: 7pt; }"));
        // A click on a day does nothing (mxcalendar1DateClick).
        return c;
    };
    const auto centred = [&](const char *name) {
        auto *label = named(new QLabel(this), name);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    mxcalendar1 = makeCalendar("mxcalendar1");
    l->addWidget(mxcalendar1);
    Label3 = centred("Label3");
    l->addWidget(Label3);
    mxcalendar2 = makeCalendar("mxcalendar2");
    l->addWidget(mxcalendar2);
    Label4 = centred("Label4");
    l->addWidget(Label4);
    mxcalendar3 = makeCalendar("mxcalendar3");
    l->addWidget(mxcalendar3);
    l->addStretch(1);
}

std::array<QDate, 3> CalendarPage::selectedDates() const
{
    return {mxcalendar1->selectedDate(), mxcalendar2->selectedDate(), mxcalendar3->selectedDate()};
}

void CalendarPage::setDates(const std::array<QDate, 3> &dates)
{
    QCalendarWidget *calendars[] = {mxcalendar1, mxcalendar2, mxcalendar3};
    QLabel *captions[] = {Label2, Label3, Label4};
    for (std::size_t i = 0; i < dates.size(); ++i) {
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
    for (QCalendarWidget *c : {mxcalendar1, mxcalendar2, mxcalendar3}) {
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
    const auto centred = [&](const char *name, const QString &text, const QString &style) {
        auto *lab = named(new QLabel(text, program), name);
        lab->setAlignment(Qt::AlignCenter);
        lab->setWordWrap(true);
        lab->setStyleSheet(style);
        pl->addWidget(lab);
        return lab;
    };
    pl->addSpacing(8);
    OvcLabel2 = centred("OvcLabel2", QStringLiteral("Varnel05"),
                        QStringLiteral("font-size: 24px; color: black; font-weight: bold;"));
    OvcLabel3 = centred("OvcLabel3", QStringLiteral("modul"), QStringLiteral("color: grey;"));
    OvcLabel1 = centred("OvcLabel1", QStringLiteral("pokladna"),
                        QStringLiteral("font-size: 16px; color: navy; font-weight: bold;"));
    OvcLabel4 = centred(
        "OvcLabel4", QStringLiteral("Pokladní doklady, pokladní kniha a evidence tržeb pro středisko i celou firmu."),
        QStringLiteral("color: #404040; font-size: 8pt;"));
    pl->addStretch(1);
    OvcLabel5 = centred("OvcLabel5", QString(), QStringLiteral("font-size: 8pt;"));
    addTab(program, QStringLiteral("Program"));
    suiMemo1 = named(new QPlainTextEdit(this), "suiMemo1");
    suiMemo2 = named(new QPlainTextEdit(this), "suiMemo2");
    for (QPlainTextEdit *m : {suiMemo1, suiMemo2}) {
        m->setReadOnly(true);
        m->setStyleSheet(QStringLiteral("color: navy; font-size: 8pt;"));
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    addTab(suiMemo1, QStringLiteral("MySql"));
    addTab(suiMemo2, QStringLiteral("System"));
}

void AboutPage::setVersionText(const QString &text)
{
    OvcLabel5->setText(text);
}

void AboutPage::showDatabase(const QStringList &lines)
{
    suiMemo1->setPlainText(lines.join(QLatin1Char('\n')));
}

void AboutPage::showSystem(const QStringList &lines)
{
    suiMemo2->setPlainText(lines.join(QLatin1Char('\n')));
}

void AboutPage::setBase(const QColor &colour)
{
    for (QWidget *w : std::initializer_list<QWidget *>{this, suiMemo1, suiMemo2}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, colour);
        w->setPalette(p);
    }
}

namespace {

QString rgb(const QColor &c)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

}  // namespace

ToolsPanel::ToolsPanel(QAction *typeDefinitions, QWidget *parent) : QToolBox(parent)
{
    setObjectName(QStringLiteral("rmOutlookControl1"));
    rmOutlookPage1 = named(new CalendarPage(this), "rmOutlookPage1");
    rmOutlookPage2 = named(new Calculator(this), "rmOutlookPage2");
    rmOutlookPage3 = named(new SettingsPage(typeDefinitions, this), "rmOutlookPage3");
    rmOutlookPage4 = new AboutPage(this);
    addItem(rmOutlookPage1, QStringLiteral("KALENDÁŘ"));
    addItem(rmOutlookPage2, QStringLiteral("KALKULAČKA"));
    addItem(rmOutlookPage3, QStringLiteral("NASTAVENÍ"));
    addItem(rmOutlookPage4, QStringLiteral("O PROGRAMU"));
    setCurrentWidget(rmOutlookPage3);
    setStyleSheet(QStringLiteral("QToolBox::tab { background: #dfe7ef; color: #1f3f5f; font-weight: bold; "
                                 "border: 1px solid #b8c4cc; }"
                                 "QToolBox::tab:selected { background: #1f6794; color: white; }"));
}

void ToolsPanel::setBackground(const QColor &colour)
{
    setStyleSheet(styleSheet() + QStringLiteral("QToolBox { background: %1; }").arg(rgb(colour)));
}

void ToolsPanel::applyColours(const QColor &sideBar, const QColor &lists, const QColor &fixedCell)
{
    setBackground(sideBar);
    for (QWidget *page : std::initializer_list<QWidget *>{rmOutlookPage1, rmOutlookPage2}) {
        page->setAutoFillBackground(true);
        QPalette p = page->palette();
        p.setColor(QPalette::Window, sideBar);
        page->setPalette(p);
    }
    rmOutlookPage3->setBackground(sideBar);
    rmOutlookPage4->setBase(lists);
    rmOutlookPage1->setWeekendColours(sideBar);
    rmOutlookPage2->display()->setStyleSheet(
        QStringLiteral("background: %1; color: white; font-weight: bold;").arg(rgb(fixedCell)));
}

}  // namespace shell
