/*
 * Works out the log paths from the program folder and writes UTF-8 lines to them; rewriting and
 * appending share one helper and differ only in the open mode.
 */
#include "logs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace update {

// cleanPath() resolves ".." in the text alone: "/opt/app" gives "/opt/ftplog/varnel.log".
UpdateLogs::UpdateLogs(const QString &programDir)
    : varnel(QDir::cleanPath(programDir + QStringLiteral("/../ftplog/varnel.log"))),
      vvarnel(QDir::cleanPath(programDir + QStringLiteral("/../ftplog/vvarnel.log"))),
      verze(QDir(programDir).filePath(QStringLiteral("verze.log"))),
      pokladna(QDir::cleanPath(programDir + QStringLiteral("/../updlog/pokladna.log")))
{
}

namespace {

void write(const QString &path, const QStringList &lines, QIODevice::OpenMode mode)
{
    // Opening a file does not create its folder, so a missing one is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(mode | QIODevice::WriteOnly))
        return;
    for (const QString &line : lines)
        f.write(line.toUtf8() + '\n');
}

}  // namespace

void writeLog(const QString &path, const QStringList &lines)
{
    write(path, lines, QIODevice::Truncate);
}

void appendLog(const QString &path, const QString &line)
{
    write(path, {line}, QIODevice::Append);
}

QString announcementLine(const QDateTime &now)
{
    return now.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + QStringLiteral(" - NOVÁ VERZE programu");
}

}  // namespace update
