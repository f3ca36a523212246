/*
 * Gets version times from three places, the second line of the internet version text, the third
 * line of an installer's head and the program file's modification time, and compares them as text.
 * internetVersion() returns its field as found, while installerBuildTime() returns only what
 * isVersionTime() accepts.
 */
#include "versionfile.h"

#include "common/textcodec.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace update {

namespace {

// Lines end with CR LF, LF or CR; a break at the very end opens no new line.
QStringList lines(const QString &text)
{
    QStringList result;
    QString current;
    // Tells whether a last line without a break is still to be added: "a\r\nb" and "a\r\nb\n" both
    // give two lines.
    bool open = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            result << current;
            current.clear();
            open = false;
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            current += c;
            open = true;
        }
    }
    if (open)
        result << current;
    return result;
}

}  // namespace

std::optional<QString> internetVersion(const QByteArray &content)
{
    const std::string utf8 = textcodec::toUtf8(std::string_view(content.constData(), size_t(content.size())));
    const QStringList all = lines(QString::fromStdString(utf8));
    if (all.size() < 2)
        return std::nullopt;
    const QStringList fields = all.at(1).split(u'\t');
    // A second line without a third field gives an empty string, kept apart from nullopt for too
    // few lines.
    if (fields.size() < 3)
        return QString();
    return fields.at(2).left(19);
}

bool isVersionTime(const QString &version)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$"));
    if (!form.match(version).hasMatch())
        return false;
    // Date and time apart: a time the local clock skips is still a time.
    return QDate::fromString(version.left(10), QStringLiteral("yyyy-MM-dd")).isValid() &&
           QTime::fromString(version.mid(11), QStringLiteral("HH:mm:ss")).isValid();
}

std::optional<QString> installerBuildTime(const QByteArray &head)
{
    static const QByteArray prefix("# build-time: ");
    const QList<QByteArray> lines = head.split('\n');
    // The third line must end inside the head, or it could be cut short.
    if (lines.size() < 4)
        return std::nullopt;
    const QByteArray &line = lines.at(2);
    // The exact length also refuses a line ending in CR, which split('\n') leaves in place.
    if (!line.startsWith(prefix) || line.size() != prefix.size() + 19)
        return std::nullopt;
    const QString time = QString::fromLatin1(line.mid(prefix.size()));
    if (!isVersionTime(time))
        return std::nullopt;
    return time;
}

QString programVersion(const QString &programFile)
{
    // A missing file has no valid time and gives an empty string, which any non-empty key exceeds
    // in isNewer().
    return QFileInfo(programFile).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString versionKey(const QString &version)
{
    QString key = version;
    key.remove(u' ');
    key.remove(u'-');
    key.remove(u':');
    return key;
}

bool isNewer(const QString &internet, const QString &program)
{
    // Digits of fixed width sort as text in time order: "20240305100000" is above
    // "20240229235959". Equal times are not newer.
    return versionKey(internet) > versionKey(program);
}

}  // namespace update
