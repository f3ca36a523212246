/*
 * Converts the lines of the tax ID file to entries and back, and sorts entries by either field.
 * Loading and saving join these conversions to the entry functions that handle the file itself.
 */
#include "taxidlist.h"

#include "entry/taxidfile.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace reference {

namespace {

void sortBy(std::vector<TaxIdEntry> &entries, QString TaxIdEntry::*field)
{
    QCollator collator(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    // Stable, so entries that compare equal keep their order: sorting by description and then by
    // number leaves equal numbers ordered by description.
    std::stable_sort(entries.begin(), entries.end(), [&](const TaxIdEntry &a, const TaxIdEntry &b) {
        return collator.compare(a.*field, b.*field) < 0;
    });
}

}  // namespace

std::vector<TaxIdEntry> parseTaxIds(const QStringList &lines)
{
    std::vector<TaxIdEntry> entries;
    for (const QString &line : lines) {
        const QStringList f = line.split(QLatin1Char(';'));
        // value gives an empty string for a missing field, so a line without a semicolon becomes a
        // number with an empty description; taxIdLines writes it back with the semicolon added.
        entries.push_back({f.value(0), f.value(1)});
    }
    return entries;
}

QStringList taxIdLines(const std::vector<TaxIdEntry> &entries)
{
    QStringList lines;
    for (const TaxIdEntry &e : entries)
        lines << e.number + QLatin1Char(';') + e.description;
    return lines;
}

void sortByNumber(std::vector<TaxIdEntry> &entries)
{
    sortBy(entries, &TaxIdEntry::number);
}

void sortByDescription(std::vector<TaxIdEntry> &entries)
{
    sortBy(entries, &TaxIdEntry::description);
}

std::vector<TaxIdEntry> loadTaxIdFile(const QString &path)
{
    return parseTaxIds(entry::loadTaxIds(path));
}

void saveTaxIdFile(const QString &path, const std::vector<TaxIdEntry> &entries)
{
    entry::saveTaxIds(path, taxIdLines(entries));
}

}  // namespace reference
