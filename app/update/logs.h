// The update's text logs, in folders beside the program folder (created
// when missing): what the last check configured and what the server said,
// the two versions compared, and each update announced.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace update {

struct UpdateLogs {
    explicit UpdateLogs(const QString &programDir);

    QString varnel;    // ../ftplog/varnel.log: the settings, then the connection attempt
    QString vvarnel;   // ../ftplog/vvarnel.log: the settings, then every step
    QString verze;     // verze.log: program and internet version
    QString pokladna;  // ../updlog/pokladna.log: one line per announced update
};

// Rewrites the file with these lines. A log that cannot be written is
// skipped: the check does not depend on it.
void writeLog(const QString &path, const QStringList &lines);
// Adds a line at the end.
void appendLog(const QString &path, const QString &line);

// "dd.mm.yyyy hh:mm:ss - NOVÁ VERZE programu"
QString announcementLine(const QDateTime &now);

}  // namespace update
