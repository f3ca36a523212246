// The tools panel of the main window, an accordion of four pages:
// "KALENDÁŘ", three months with a button back to today; "KALKULAČKA";
// "NASTAVENÍ", the settings page; "O PROGRAMU", the program, the server and
// the system.
#pragma once

#include <QTabWidget>
#include <QToolBox>
#include <QWidget>

#include <array>

class QAction;
class QCalendarWidget;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace shell {

class Calculator;
class SettingsPage;

class CalendarPage : public QWidget {
    Q_OBJECT
public:
    explicit CalendarPage(QWidget *parent = nullptr);

    std::array<QDate, 3> selectedDates() const;
    // Each calendar on the month of its date, the date selected, the captions set.
    void setDates(const std::array<QDate, 3> &dates);
    // Saturdays and Sundays in red, Sundays on the side-bar colour.
    void setWeekendColours(const QColor &sundayBackground);

signals:
    void todayClicked();  // "D", "Na dnešní den"

private:
    QLabel *firstMonthLabel, *secondMonthLabel, *thirdMonthLabel;
    QPushButton *todayButton;
    QCalendarWidget *firstMonth, *secondMonth, *thirdMonth;
};

class AboutPage : public QTabWidget {
    Q_OBJECT
public:
    explicit AboutPage(QWidget *parent = nullptr);

    void setVersionText(const QString &text);
    void showDatabase(const QStringList &lines);  // "MySql"
    void showSystem(const QStringList &lines);    // "System"
    void setBase(const QColor &colour);

private:
    QLabel *moduleName, *suiteName, *moduleCaption, *description, *version;
    QPlainTextEdit *databaseInfo, *systemInfo;
};

class ToolsPanel : public QToolBox {
    Q_OBJECT
public:
    // typeDefinitions: what the settings page's "definice typů dokladů" runs.
    explicit ToolsPanel(QAction *typeDefinitions, QWidget *parent = nullptr);

    CalendarPage *calendar() const { return calendar_; }
    SettingsPage *settingsPage() const { return settings_; }
    AboutPage *about() const { return about_; }

    // The accordion's background behind the pages.
    void setBackground(const QColor &colour);
    // The pages on the side bar's colour, the fields on the lists'
    // background, the calculator's display in the fixed-cell colour.
    void applyColours(const QColor &sideBar, const QColor &lists, const QColor &fixedCell);

private:
    CalendarPage *calendar_;
    Calculator *calculator_;
    SettingsPage *settings_;
    AboutPage *about_;
};

}  // namespace shell
