#include "typeddate.h"

#include <QRegularExpression>

namespace shell {

TypedDate parseTypedDate(const QString &text)
{
    // Blanks may follow each dot, as Czech typography writes "1. 1. 2027".
    static const QRegularExpression dotted(QStringLiteral(
        "^(\\d{1,2})\\.[ \\x{00A0}\\x{2009}\\x{202F}]*(\\d{1,2})\\.[ \\x{00A0}\\x{2009}\\x{202F}]*(\\d{4})$"));
    static const QRegularExpression plain(QStringLiteral("^(\\d{2})(\\d{2})(\\d{4})$"));
    const QString s = text.trimmed();
    if (QString(s).remove(QLatin1Char('.')).trimmed().isEmpty())
        return {};
    QRegularExpressionMatch m = dotted.match(s);
    if (!m.hasMatch())
        m = plain.match(s);
    if (!m.hasMatch())
        return {TypedDate::Invalid, {}};
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    // Years the voucher numbers can carry; anything else is a typing slip.
    if (!d.isValid() || d.year() < 1900 || d.year() > 2999)
        return {TypedDate::Invalid, {}};
    return {TypedDate::Valid, d};
}

}  // namespace shell
