// The voucher types of a centre (pokl_typd) edited on a copy, _pokl_typd:
// the copy made, its rows read, inserted, posted and deleted one at a time,
// and the copy written back whole or not at all.
#pragma once

#include "db/db.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace reference {

inline const QString kAllCentres = QStringLiteral("00");
inline const QString kRateRefused = QStringLiteral("Sazba jen 0, N nebo V!");

// The fields of a type as the grid edits them, by column name.
inline const QStringList kTypeFields{QStringLiteral("stredisko"), QStringLiteral("typ"),   QStringLiteral("zkratka"),
                                     QStringLiteral("sazba"),     QStringLiteral("popis"), QStringLiteral("pokladna"),
                                     QStringLiteral("zaklad"),    QStringLiteral("dph"),   QStringLiteral("zaok"),
                                     QStringLiteral("koddp"),     QStringLiteral("vs"),    QStringLiteral("eet")};

struct TypeRow {
    qint64 key = 0;  // the copy's own row key; never written back
    qint64 id = 0;
    QStringList values;  // in the order of kTypeFields

    QString value(const QString &field) const;
    void setValue(const QString &field, const QString &v);
    friend bool operator==(const TypeRow &, const TypeRow &) = default;
};

// What a column of the copy holds: its length in characters (0 when the
// schema gives none) and whether it keeps its text in windows-1250.
struct ColumnLimit {
    int length = 0;
    bool windows1250 = false;
};

// The rate class as stored: one of "0", "S", "N", "V", lower case accepted;
// nothing for anything else, the empty text and runs like "0S" included.
std::optional<QString> rateClass(const QString &typed);

class WorkingCopy {
public:
    // centre: the workstation's centre, "00" for all of them.
    WorkingCopy(db::Connection &connection, const QString &centre);

    bool allCentres() const { return centre_ == kAllCentres; }
    const QString &centre() const { return centre_; }

    // Makes the copy afresh from pokl_typd, reads it and the widths of its
    // columns. Throws db::Error.
    void open();
    const std::vector<TypeRow> &rows() const { return rows_; }
    // The column's limit as the schema of the copy gives it.
    ColumnLimit limit(const QString &field) const;

    // A new row with its defaults, stored in the copy at once; its index.
    int insertRow();
    // The rules of a post applied to a changed row (centre, id 0, rate class
    // upper-cased) and the row stored; the refusal's text when the rate
    // class is not one of ours or a value does not fit its column (the
    // server would cut it), and then nothing is stored.
    std::optional<QString> post(int index, TypeRow row);
    void remove(int index);
    // Orders the rows read by stredisko, typ, popis, for the export.
    void sortForExport();

    // pokl_typd of the centre (or all of it) replaced by the copy in one
    // transaction. Throws db::Error and leaves pokl_typd as it was.
    void writeBack();

private:
    void read();
    void readLimits();
    void replace();

    db::Connection &connection_;
    QString centre_;
    std::vector<TypeRow> rows_;
    std::map<QString, ColumnLimit> limits_;
};

// The refusal's text when the value does not fit the column; nothing when it does.
std::optional<QString> refusedByLimit(const QString &title, const QString &value, const ColumnLimit &limit);

// Type entries of the centre for the voucher entry in the order the
// database returns them: receipts ('P') or expenditures ('V').
QStringList storedTypeEntries(db::Connection &connection, char typ, const QString &centre);

}  // namespace reference
