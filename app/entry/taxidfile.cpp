#include "taxidfile.h"

#include "common/textcodec.h"
#include "lineentry.h"

#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace entry {

QStringList loadTaxIds(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    const std::string utf8 = textcodec::toUtf8(std::string_view(bytes.constData(), bytes.size()));
    QString text = QString::fromStdString(utf8);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void saveTaxIds(const QString &path, const QStringList &lines)
{
    QSaveFile f(path);
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(QStringLiteral("%1: %2").arg(path, f.errorString()).toStdString());
}

void rememberTaxId(const QString &path, const QString &taxId, const QString &identification)
{
    QStringList lines = loadTaxIds(path);
    const QString entry = taxId + QLatin1Char(';') + identification;
    bool replaced = false;
    for (QString &line : lines) {
        if (field(line, 0) == taxId) {
            line = entry;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        lines << entry;
    saveTaxIds(path, lines);
}

}  // namespace entry
