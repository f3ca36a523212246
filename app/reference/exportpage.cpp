#include "exportpage.h"

#include <algorithm>
#include <numeric>

namespace reference {

namespace {

// Advance widths of Arial (Helvetica metrics), 1/1000 em, characters 32 to 126.
constexpr short kRegular[95] = {278,  278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,
                                556,  556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,
                                1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,
                                667,  778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,
                                333,  556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
                                556,  556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};
constexpr short kBold[95] = {278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278,
                             556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611,
                             975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833, 722, 778,
                             667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556,
                             333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611,
                             611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};

int advance(QChar c, bool bold)
{
    // A letter with a diacritic is as wide as its base letter.
    if (c.unicode() > 126 && c.decompositionTag() == QChar::Canonical)
        c = c.decomposition().at(0);
    if (c.unicode() >= 32 && c.unicode() <= 126)
        return (bold ? kBold : kRegular)[c.unicode() - 32];
    return 1000;  // anything else: an em, to be safe
}

int twips(int thousandths)
{
    // em/1000 at 9 pt: 9 * 20 twips per em.
    return (thousandths * ExportPage::kFontHalfPoints * 10 + 999) / 1000;
}

// What the widest text of a column needs, and its longest word.
struct Need {
    int whole = 0;
    int word = 0;
};

void measure(Need &need, const QString &text, bool bold)
{
    need.whole = std::max(need.whole, arialTextWidth(text, bold));
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        need.word = std::max(need.word, arialTextWidth(word, bold));
}

}  // namespace

int arialTextWidth(const QString &text, bool bold)
{
    int sum = 0;
    for (const QChar c : text)
        sum += advance(c, bold);
    return twips(sum);
}

QList<int> pageColumnWidths(const ExportTable &table)
{
    // Room around the text: the padding, and a little for a reader's rounding.
    const int room = 2 * ExportPage::kCellPadding + 60;
    QList<int> widths, floors;
    for (qsizetype i = 0; i < table.columns.size(); ++i) {
        Need need;
        measure(need, table.columns.at(i).title, true);
        need.word = std::max(need.word, need.whole);  // a title is never wrapped
        for (const QStringList &row : table.rows)
            measure(need, row.value(i), false);
        const int exportWidth = table.columns.at(i).width * 15;  // pixels at 96 an inch
        widths << std::max(exportWidth, need.whole + room);
        floors << std::max(exportWidth, need.word + room);
    }
    int excess = std::accumulate(widths.begin(), widths.end(), 0) - ExportPage::textWidth();
    while (excess > 0) {
        qsizetype widest = -1;
        for (qsizetype i = 0; i < widths.size(); ++i)
            if (widths.at(i) > floors.at(i) &&
                (widest < 0 || widths.at(i) - floors.at(i) > widths.at(widest) - floors.at(widest)))
                widest = i;
        if (widest < 0)
            break;  // nothing can give back more; the table is wider than the page
        const int give = std::min(excess, widths.at(widest) - floors.at(widest));
        widths[widest] -= give;
        excess -= give;
    }
    return widths;
}

}  // namespace reference
