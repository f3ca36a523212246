/*
 * Lets rows of pokl_typd be edited in a working table, _pokl_typd, and then replaces the originals
 * with it. open() builds the table and fills rows_ and limits_, so it must run before the other
 * database steps. insertRow(), post() and remove() change the table first and rows_ after, so a
 * failing statement leaves the memory as it was. writeBack() takes its data from the table, not
 * from rows_. Indexes passed in are positions in rows_, whereas radek names the row in SQL.
 */
#include "typedefinitions.h"

#include "appcommon/sqlvalues.h"
#include "common/textcodec.h"
#include "db/transaction.h"
#include "register/liststatements.h"
#include "typecolumns.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace reference {

namespace {

using sqlvalues::text;

// The columns the copy shares with pokl_typd.
const std::string kColumns = "id, stredisko, typ, zkratka, popis, pokladna, zaklad, dph, zaok, sazba, koddp, vs, eet";

// kTypeFields in their order, each followed by suffix.
std::string fieldList(const std::string &suffix)
{
    std::string s;
    for (const QString &f : kTypeFields)
        s += (s.empty() ? "" : ", ") + f.toStdString() + suffix;
    return s;
}

}  // namespace

QString TypeRow::value(const QString &field) const
{
    const qsizetype i = kTypeFields.indexOf(field);
    return i >= 0 && i < values.size() ? values.at(i) : QString();
}

void TypeRow::setValue(const QString &field, const QString &v)
{
    const qsizetype i = kTypeFields.indexOf(field);
    if (i < 0)
        return;
    // Pads a short row to full length, so that the index is valid and the SQL gets a value for
    // each field.
    while (values.size() < kTypeFields.size())
        values << QString();
    values[i] = v;
}

std::optional<QString> refusedByLimit(const QString &title, const QString &value, const ColumnLimit &limit)
{
    // Counts code points, not UTF-16 units, so a character stored as a surrogate pair counts once,
    // as it does in the schema's length.
    const qsizetype length = value.toUcs4().size();
    if (limit.length > 0 && length > limit.length) {
        // Czech plural forms: 1 znak, 2 to 4 znaky, 5 and more znaků.
        const QString chars = limit.length == 1  ? QStringLiteral("znak")
                              : limit.length < 5 ? QStringLiteral("znaky")
                                                 : QStringLiteral("znaků");
        return QStringLiteral("Sloupec „%1“ pojme nejvýš %2 %3, zadáno je %4.")
            .arg(title)
            .arg(limit.length)
            .arg(chars)
            .arg(length);
    }
    if (limit.windows1250) {
        if (const auto c = textcodec::firstOutsideWindows1250(value.toStdString()))
            return QStringLiteral("Sloupec „%1“ nepojme znak „%2“ (ukládá se v kódování windows-1250).")
                .arg(title, QString::fromUcs4(&*c, 1));
    }
    return std::nullopt;
}

std::optional<QString> rateClass(const QString &typed)
{
    const QString upper = typed.toUpper();
    // contains() looks for a substring, so without the size test "0S" and the empty text would
    // pass.
    if (upper.size() == 1 && QStringLiteral("0SNV").contains(upper))
        return upper;
    return std::nullopt;
}

WorkingCopy::WorkingCopy(db::Connection &connection, const QString &centre) : connection_(connection), centre_(centre)
{
}

void WorkingCopy::open()
{
    // A key of the copy's own: posted rows all carry id 0, and a table
    // without a primary key cannot be written on a cluster.
    connection_.execute("drop table if exists _pokl_typd");
    connection_.execute("create table _pokl_typd like pokl_typd");
    // MySQL allows one auto_increment column and wants it to be a key, so id is redefined as a
    // plain column in the same statement that gives radek the numbering and the primary key.
    connection_.execute("alter table _pokl_typd modify id int not null default 0, drop primary key, "
                        "add column radek int not null auto_increment primary key first");
    const std::string copy = "insert into _pokl_typd (" + kColumns + ") select " + kColumns + " from pokl_typd";
    // The select's order decides the radek numbers, and with them the order of rows_ and of the
    // write-back.
    if (allCentres())
        connection_.execute(copy + " order by stredisko, typ, zkratka");
    else
        connection_.execute(copy + " where stredisko = ? order by typ, zkratka", {text(centre_)});
    readLimits();
    read();
}

ColumnLimit WorkingCopy::limit(const QString &field) const
{
    const auto it = limits_.find(field);
    // An unknown column yields length 0 and no encoding rule, with which refusedByLimit() refuses
    // nothing.
    return it != limits_.end() ? it->second : ColumnLimit{};
}

// The copy is made like pokl_typd, so its columns are those the write-back fills.
void WorkingCopy::readLimits()
{
    limits_.clear();
    db::ResultSet r = connection_.query(
        "select column_name as name, character_maximum_length as length, character_set_name as charset "
        "from information_schema.columns where table_schema = database() and table_name = ?",
        {text(QStringLiteral("_pokl_typd"))});
    while (r.next()) {
        // Lower case matches the spelling in kTypeFields, by which post() asks for the limits.
        const QString name = text(r, "name").toLower();
        limits_[name] = ColumnLimit{static_cast<int>(r.toInt("length")),
                                    text(r, "charset").compare(QLatin1String("cp1250"), Qt::CaseInsensitive) == 0};
    }
}

void WorkingCopy::read()
{
    rows_.clear();
    db::ResultSet r = connection_.query("select radek, " + kColumns + " from _pokl_typd order by radek");
    while (r.next()) {
        TypeRow row;
        row.key = r.toInt("radek");
        row.id = r.toInt("id");
        // Read by name, since kColumns lists the fields in another order than kTypeFields.
        for (const QString &f : kTypeFields)
            row.values << text(r, f.toStdString());
        rows_.push_back(row);
    }
}

int WorkingCopy::insertRow()
{
    TypeRow row;
    for (qsizetype i = 0; i < kTypeFields.size(); ++i)
        row.values << QString();
    row.setValue(QStringLiteral("vs"), QStringLiteral("N"));
    row.setValue(QStringLiteral("sazba"), QStringLiteral("0"));
    row.setValue(QStringLiteral("typ"), QStringLiteral("V"));
    row.setValue(QStringLiteral("eet"), QStringLiteral("N"));
    if (!allCentres())
        row.setValue(QStringLiteral("stredisko"), centre_);
    std::vector<db::Param> params;
    for (const QString &v : row.values)
        params.push_back(text(v));
    std::string placeholders;
    for (qsizetype i = 0; i < kTypeFields.size(); ++i)
        placeholders += ", ?";
    connection_.execute("insert into _pokl_typd (id, " + fieldList("") + ") values (0" + placeholders + ")", params);
    // The key the server gave lets post() and remove() address this row later; rows_ grows only
    // after the insert has succeeded.
    row.key = static_cast<qint64>(connection_.lastInsertId());
    rows_.push_back(row);
    return static_cast<int>(rows_.size()) - 1;
}

std::optional<QString> WorkingCopy::post(int index, TypeRow row)
{
    if (!allCentres())
        row.setValue(QStringLiteral("stredisko"), centre_);
    // A posted row gives up its old id even if no value changed; replace() turns the 0 into a new
    // number.
    row.id = 0;
    const auto rate = rateClass(row.value(QStringLiteral("sazba")));
    if (!rate)
        return kRateRefused;
    row.setValue(QStringLiteral("sazba"), *rate);
    for (const QString &field : kTypeFields)
        if (auto refused = refusedByLimit(columnTitle(field), row.value(field), limit(field)))
            return refused;
    TypeRow &stored = rows_.at(static_cast<std::size_t>(index));
    std::vector<db::Param> params;
    for (const QString &v : row.values)
        params.push_back(text(v));
    // The twelve field values fill the set list in kTypeFields order; the key goes last, for the
    // where clause.
    params.push_back(db::integer(stored.key));
    connection_.execute("update _pokl_typd set id = 0, " + fieldList(" = ?") + " where radek = ?", params);
    row.key = stored.key;
    stored = row;
    return std::nullopt;
}

void WorkingCopy::remove(int index)
{
    const auto at = rows_.begin() + index;
    connection_.execute("delete from _pokl_typd where radek = ?", {db::integer(at->key)});
    rows_.erase(at);
}

// Sorts rows_ alone and not the table, so the write-back keeps the radek order. An index taken
// before the sort may point to another row after it. Rows equal in all three fields keep their
// order.
void WorkingCopy::sortForExport()
{
    QCollator collator(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    const int stredisko = static_cast<int>(kTypeFields.indexOf(QStringLiteral("stredisko")));
    const int typ = static_cast<int>(kTypeFields.indexOf(QStringLiteral("typ")));
    const int popis = static_cast<int>(kTypeFields.indexOf(QStringLiteral("popis")));
    std::stable_sort(rows_.begin(), rows_.end(), [&](const TypeRow &a, const TypeRow &b) {
        for (const int f : {stredisko, typ, popis}) {
            const int c = collator.compare(a.values.at(f), b.values.at(f));
            if (c != 0)
                return c < 0;
        }
        return false;
    });
}

void WorkingCopy::writeBack()
{
    // A deadlock or a certification conflict on a cluster (1213) rolled the
    // whole back; it is tried again as a whole.
    for (int attempt = 1;; ++attempt) {
        try {
            replace();
            return;
        } catch (const db::Error &e) {
            // A conflict on attempt 1 or 2 starts over, a third one is thrown, and other errors
            // are thrown at once. Repeating works because replace() does not alter _pokl_typd.
            if (!e.isConflict() || attempt == 3)
                throw;
        }
    }
}

// Rows not posted go back under their old id, while nullif() turns 0 into NULL for the server to
// number: ids 7, 0, 9 return as 7, a new number and 9.
void WorkingCopy::replace()
{
    db::Transaction transaction(connection_);
    if (allCentres())
        connection_.execute("delete from pokl_typd");
    else
        connection_.execute("delete from pokl_typd where stredisko = ?", {text(centre_)});
    // Rows changed here carry id 0 and take new numbers, in the copy's order.
    connection_.execute("insert into pokl_typd (" + kColumns +
                        ") select nullif(id, 0), stredisko, typ, zkratka, popis, pokladna, zaklad, dph, zaok, "
                        "sazba, koddp, vs, eet from _pokl_typd order by radek");
    transaction.commit();
}

QStringList storedTypeEntries(db::Connection &connection, char typ, const QString &centre)
{
    return registry::typeEntries(connection, typ, centre, registry::TypeOrder::AsStored);
}

}  // namespace reference
