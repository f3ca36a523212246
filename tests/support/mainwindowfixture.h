// A program folder with varnel05.ini pointing at a fresh test database, a
// cash book filled line by line, and dialogs answered from a script.
#pragma once

#include "shell/mainwindow.h"
#include "support/scripteddialogs.h"
#include "support/testdb.h"

#include <QDate>
#include <QTemporaryDir>

#include <memory>

using testsupport::ScriptedDialogs;

// One row for addLine(). The defaults make a usable row, so a test sets just the fields it is
// about, for example only kc. pokdoklad and dic have no default and reach the insert as empty
// texts.
struct Line {
    QString pokdoklad;
    int cidok = 1;
    int cislo = 1;
    QString pohyb = QStringLiteral("P");
    QString typ = QStringLiteral("PT");
    double kc = 100;
    QString platba = QStringLiteral("HOTOVĚ");
    QString centre = QStringLiteral("01");
    QDateTime datum = QDateTime(QDate::currentDate(), QTime(10, 0, 0));
    QDate zedne = QDate::currentDate();
    int rada2 = 0;
    QString dic;
    QString text = QStringLiteral("tržba");
};

class ProgramFolder {
public:
    explicit ProgramFolder(const db::ConnectOptions &options, const QString &password = {})
    {
        // QFile::open makes no folders, so pokladna must exist before the program file can be
        // created in it.
        QDir(dir.path()).mkpath(QStringLiteral("pokladna"));
        programFile = dir.filePath(QStringLiteral("pokladna/tilo05"));
        QFile exe(programFile);
        exe.open(QIODevice::WriteOnly);
        QFile ini(dir.filePath(QStringLiteral("varnel05.ini")));
        ini.open(QIODevice::WriteOnly);
        // A null password takes the one from options; an empty but non-null one is kept as it is
        // and gives a blank Password line.
        ini.write(
            QStringLiteral("[LogOn]\r\nIP=%1\r\nSQLport=%2\r\nUser=%3\r\nPassword=%4\r\nDatabase=%5\r\nCisloPC=03\r\n")
                .arg(QString::fromStdString(options.host))
                .arg(options.port)
                .arg(QString::fromStdString(options.user))
                .arg(password.isNull() ? QString::fromStdString(options.password) : password)
                .arg(QString::fromStdString(options.database))
                .toUtf8());
    }
    // More keys of section "LogOn" (the last of the file), "key=value\r\n" each.
    void addLogOnKeys(const QString &lines) const
    {
        // Append mode keeps the connection keys. The constructor's text ends in CR LF, so the
        // first added key starts on a line of its own.
        QFile ini(dir.filePath(QStringLiteral("varnel05.ini")));
        ini.open(QIODevice::Append);
        ini.write(lines.toUtf8());
    }
    QString settingsFile() const { return dir.filePath(QStringLiteral("pokladna/tilo05.INI")); }
    void writeSettings(const QByteArray &text) const
    {
        QFile f(settingsFile());
        // WriteOnly truncates, so a second call replaces the earlier settings.
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }

    // Deletes the folder and its files when the object goes, so a ProgramFolder has to outlive the
    // windows made from it.
    QTemporaryDir dir;
    QString programFile;
};

// The thirteen values are bound by position and must keep the order of the column list; a new
// column needs a name, a placeholder and a value.
inline void addLine(db::Connection &c, const Line &l)
{
    const auto dt = [](const QDateTime &t) {
        return db::DateTime{t.date().year(),   t.date().month(),  t.date().day(), t.time().hour(),
                            t.time().minute(), t.time().second(), false};
    };
    const auto s = [](const QString &q) { return db::text(q.toStdString()); };
    c.execute("insert into pokladna (pokdoklad, cidok, cislo, pohyb, typ, kc, platba, stredisko, datum, zedne, "
              "rada2, dic, text) values (?,?,?,?,?,?,?,?,?,?,?,?,?)",
              {s(l.pokdoklad), db::integer(l.cidok), db::integer(l.cislo), s(l.pohyb), s(l.typ), db::number(l.kc),
               s(l.platba), s(l.centre), dt(l.datum),
               db::DateTime{l.zedne.year(), l.zedne.month(), l.zedne.day(), 0, 0, 0, true}, db::integer(l.rada2),
               s(l.dic), s(l.text)});
}

// The window gets a plain pointer to dialogs, which stay the caller's and should outlive it.
inline std::unique_ptr<MainWindow> makeWindow(const ProgramFolder &folder, ScriptedDialogs &dialogs)
{
    StartOptions o;
    o.programFile = folder.programFile;
    o.showSplash = false;
    o.splashMinimumSeconds = 0;
    o.connectTimeoutSeconds = 3;
    return std::make_unique<MainWindow>(o, &dialogs);
}
