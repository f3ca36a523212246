/*
 * Copies the rows of the cash book model into plain values and writes their time stamps by a mask.
 * selectionRows finds its columns by name once, then follows the model's row order and reads each
 * cell from the result set beneath it. formatStamp is independent of the model and works through
 * the mask in runs of equal characters.
 */
#include "selection.h"

#include "register/listmodel.h"

namespace printing {

std::vector<SelectionRow> selectionRows(const registry::CashBookModel &model)
{
    const db::ResultSet &rows = model.rows();
    const auto column = [&](const char *name) { return rows.findColumn(name); };
    // Each lookup may come back empty. A column not in the result set then gives empty text, no
    // stamp or an amount of 0 in every row.
    const auto pokdoklad = column("pokdoklad"), datum = column("datum"), zedne = column("zedne"), text = column("text"),
               poradovec = column("poradovec"), pohyb = column("pohyb"), predko = column("predko"), kc = column("kc");
    const auto textOf = [&](std::size_t row, const std::optional<std::size_t> &c) {
        if (!c)
            return QString();
        const std::string_view v = rows.view(row, *c);
        return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
    };
    const auto stampOf = [&](std::size_t row, const std::optional<std::size_t> &c) -> std::optional<db::DateTime> {
        if (!c || rows.isNull(row, *c))
            return std::nullopt;
        return db::DateTime::parse(rows.view(row, *c));
    };

    std::vector<SelectionRow> out;
    const int count = model.rowCount();
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The model's row number and the result set's differ once the list is sorted or filtered,
        // so cells must be read with r, not i.
        const std::size_t r = model.sourceRow(i);
        SelectionRow row;
        row.pokdoklad = textOf(r, pokdoklad);
        row.datum = stampOf(r, datum);
        row.zedne = stampOf(r, zedne);
        row.text = textOf(r, text);
        row.poradovec = textOf(r, poradovec);
        row.pohyb = textOf(r, pohyb);
        row.predko = textOf(r, predko);
        row.kc = kc ? rows.toDouble(r, *kc) : 0;
        out.push_back(std::move(row));
    }
    return out;
}

QString formatStamp(const std::optional<db::DateTime> &stamp, const QString &mask)
{
    if (!stamp)
        return {};
    const db::DateTime &t = *stamp;
    QString out;
    out.reserve(mask.size() + 4);
    // Writes exactly two digits: 7 becomes "07", and hundreds are dropped.
    const auto two = [&](int v) {
        out += QLatin1Char(static_cast<char>('0' + (v / 10) % 10));
        out += QLatin1Char(static_cast<char>('0' + v % 10));
    };
    for (qsizetype i = 0; i < mask.size();) {
        const QChar c = mask.at(i);
        qsizetype n = 1;
        while (i + n < mask.size() && mask.at(i + n) == c)
            ++n;
        // The run length n matters for d, M and y only: 5 March 2024 gives "5.3.24" with "d.M.yy"
        // and "05.03.2024" with "dd.MM.yyyy". Hours, minutes and seconds take two digits even for
        // a single letter.
        switch (c.unicode()) {
        case 'd': n == 1 ? void(out += QString::number(t.day)) : two(t.day); break;
        case 'M': n == 1 ? void(out += QString::number(t.month)) : two(t.month); break;
        case 'y': n == 2 ? two(t.year % 100) : void(out += QString::number(t.year)); break;
        case 'h': two(t.hour); break;
        case 'm': two(t.minute); break;
        case 's': two(t.second); break;
        // Separators and other characters are copied as often as they occur.
        default: out += QString(n, c); break;
        }
        i += n;
    }
    return out;
}

}  // namespace printing
