// The settings page "NASTAVENÍ" and the window placement as the program's
// settings file keeps them (section "TForm1"). Read once before the main
// window is first shown, written once when it closes.
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTime>

namespace shell {

struct Placement {
    int flags = 0;
    int showCmd = 1;  // 1 normal, 2 minimised, 3 maximised
    int pixelsPerInch = 96;
    QRect normal;  // left, top, right, bottom as stored
    bool valid = false;
};

struct Settings {
    QString vys;
    QString cst = QStringLiteral("00");
    QString cpc = QStringLiteral("00");
    bool centrum = false;  // "Centrum"
    int idnt = 9;
    QString ic = QStringLiteral("0");
    QString dic = QStringLiteral("0");
    QString fir, uli, pos;
    QStringList memo;                 // "Další popis", a section of its own
    bool typesButtonEnabled = false;  // "definice typů dokladů" enabled
    bool uctynadok = false;
    bool panelyon = false;
    bool eetActive = false;  // "aktivní EET"
    QTime timeFrom = QTime(7, 0, 0);
    QTime timeTo = QTime(17, 0, 0);
    Placement placement;
};

// What the memo "Další popis" holds.
inline constexpr int kMemoMaxChars = 250;

// Every key the file holds replaces the default; absent keys keep it. The
// memo takes no more than it holds, whatever "Count" says.
Settings loadSettings(const QString &path);

struct SaveResult {
    bool saved = false;
    QString reason;  // why not, for the user
};
// Rewrites section "TForm1" keys and the memo section (emptied first),
// keeping everything else of the file; mode 0600. A failed save leaves the
// file as it was.
[[nodiscard]] SaveResult saveSettings(const QString &path, const Settings &settings);

// The memo's text as lines; any line break ends a line.
QStringList memoLines(const QString &text);

// The saved window rectangle when its title bar can be reached on one of the
// screens (available areas, the primary first); otherwise moved, and made
// smaller where it does not fit, onto the screen it overlaps most, or the
// primary one.
QRect placeOnScreens(const QRect &saved, const QList<QRect> &screens);

// The chord of the administrator shortcut ("AdminHotKey" in "TForm1").
QString adminHotKey(const QString &path);
inline const QString kDefaultAdminHotKey = QStringLiteral("Ctrl+Shift+F12");

// The one form of a centre code that lists, balances, numbering and stored
// lines use: a number as the field "#00" shows it, at least two digits
// ("1" and "001" are "01"); empty is "00". At most three characters, as
// the field holds; text that is not a number stays as typed, trimmed.
QString centreText(const QString &typed);

}  // namespace shell
