/*
 * Keeps a list of text lines keyed by their first field, converting between the file's bytes and
 * QString. Saving looks at the file still on disk to learn its encoding, then replaces it whole;
 * remembering an ID is a load, one changed line and a save.
 */
#include "taxidfile.h"

#include "common/textcodec.h"
#include "lineentry.h"

#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace entry {

namespace {

// Empty bytes stand for a file that is missing as well as for one that is empty.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::string_view view(const QByteArray &bytes)
{
    // The view only borrows the bytes; a temporary passed in lasts until the caller's full
    // expression ends, which covers the codec call.
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

QStringList loadTaxIds(const QString &path)
{
    QString text = QString::fromStdString(textcodec::linesToUtf8(view(fileBytes(path))));
    // Turned to LF first, or each line would keep its CR: "a\r\nb\r\n" splits into "a", "b" and an
    // empty rest that is dropped.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines << line;
    return lines;
}

void saveTaxIds(const QString &path, const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        if (!line.trimmed().isEmpty())
            text += line + QLatin1String("\r\n");
    const std::string utf8 = text.toStdString();
    QByteArray bytes;
    switch (textcodec::linesEncoding(view(fileBytes(path)))) {
    case textcodec::Encoding::Windows1250:
        if (const auto encoded = textcodec::toWindows1250(utf8)) {
            bytes = QByteArray::fromStdString(*encoded);
        } else {
            const char32_t c = textcodec::firstOutsideWindows1250(utf8).value_or(U'?');
            throw std::runtime_error(QStringLiteral("%1: znak „%2“ nelze zapsat v kódování souboru (windows-1250).")
                                         .arg(path, QString::fromUcs4(&c, 1))
                                         .toStdString());
        }
        break;
    case textcodec::Encoding::Utf8WithBom: bytes = "\xEF\xBB\xBF" + QByteArray::fromStdString(utf8); break;
    case textcodec::Encoding::Utf8: bytes = QByteArray::fromStdString(utf8); break;
    }
    // The new content takes the old one's place at commit(); a failure before that leaves the old
    // file.
    QSaveFile f(path);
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
