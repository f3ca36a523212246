// The settings page "NASTAVENÍ" and the window placement as the program's
// settings file keeps them (section "TForm1"). Read once before the main
// window is first shown, written once when it closes.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <QTime>

namespace shell {

struct Placement {
    int flags = 0;
    int showCmd = 1;  // 1 normal, 2 minimised, 3 maximised
    int pixelsPerInch = 96;
    QRect normal;     // left, top, right, bottom as stored
    bool valid = false;
};

struct Settings {
    QString vys;
    QString cst = QStringLiteral("00");
    QString cpc = QStringLiteral("00");
    bool centrum = false;             // suiCheckBox1
    int idnt = 9;
    QString ic = QStringLiteral("0");
    QString dic = QStringLiteral("0");
    QString fir, uli, pos;
    QStringList memo;                 // suiMemo3
    bool typesButtonEnabled = false;  // suiButton4
    bool uctynadok = false;
    bool panelyon = false;
    bool aktivniEet = false;          // suiCheckBox2
    QTime casod = QTime(7, 0, 0);
    QTime casdo = QTime(17, 0, 0);
    Placement placement;
};

// Every key the file holds replaces the default; absent keys keep it.
Settings loadSettings(const QString &path);
// Rewrites section "TForm1" keys and the memo section (emptied first),
// keeping everything else of the file; mode 0600. Throws std::runtime_error.
void saveSettings(const QString &path, const Settings &settings);

// The chord of the administrator shortcut ("AdminHotKey" in "TForm1").
QString adminHotKey(const QString &path);
inline const QString kDefaultAdminHotKey = QStringLiteral("Ctrl+Shift+F12");

// The centre as the field "#00" shows it: at least two digits.
QString centreText(const QString &typed);

}  // namespace shell
