// The remembered tax IDs of seznamic.txt as the list window shows them:
// number and description per entry, sorted, deleted, written back.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace reference {

struct TaxIdEntry {
    QString number;
    QString description;
    friend bool operator==(const TaxIdEntry &, const TaxIdEntry &) = default;
};

// Number and description of each line: the text before the first ";" and
// between the first and the second; further fields are dropped.
std::vector<TaxIdEntry> parseTaxIds(const QStringList &lines);
QStringList taxIdLines(const std::vector<TaxIdEntry> &entries);

// Locale-aware (Czech) orders, ascending.
void sortByNumber(std::vector<TaxIdEntry> &entries);
void sortByDescription(std::vector<TaxIdEntry> &entries);

// The file read (UTF-8, or windows-1250 from the Windows program); no file
// gives no entries, empty lines none either.
std::vector<TaxIdEntry> loadTaxIdFile(const QString &path);
// The file written in the given order, lines ended CR LF, in the encoding
// it was read in. Throws std::runtime_error with the reason.
void saveTaxIdFile(const QString &path, const std::vector<TaxIdEntry> &entries);

}  // namespace reference
