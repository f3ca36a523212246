#include "booksummary.h"

#include "appcommon/sqlvalues.h"
#include "db/transaction.h"

#include <cstdio>

namespace registry {

namespace {

constexpr unsigned kNoSuchTable = 1146;

// As in db/schema.sql. Each trigger is one statement, so that the install
// script runs as it is through the mariadb client and through a script.
const char *const kSummaryTable = "create table if not exists pokl_souhrn (\r\n"
                                  "stredisko varchar(3) not null,\r\n"
                                  "pohyb char(1) not null,\r\n"
                                  "mesic int not null,\r\n"
                                  "rada2 smallint not null,\r\n"
                                  "platba char(1) not null,\r\n"
                                  "radku bigint not null default 0,\r\n"
                                  "kc decimal(26,6) not null default 0,\r\n"
                                  "primary key (stredisko, pohyb, mesic, rada2, platba)\r\n"
                                  ") engine=InnoDB default charset=cp1250 collate=cp1250_general_ci";
const char *const kStateTable = "create table if not exists pokl_souhrn_stav (\r\n"
                                "id tinyint not null,\r\n"
                                "naplneno datetime not null,\r\n"
                                "primary key (id)\r\n"
                                ") engine=InnoDB default charset=cp1250 collate=cp1250_general_ci";

// The month and the payment kind of a line (H cash, K card, N none), as
// the balances compare platba: in the column's collation.
std::string monthOf(const char *row)
{
    return std::string("ifnull(extract(year_month from ") + row + ".datum), 0)";
}
std::string kindOf(const char *row)
{
    const std::string p = std::string(row) + ".platba";
    return "case when " + p + " is null then 'N' when " + p + " = 'HOTOVĚ' then 'H' else 'K' end";
}
std::string keyOf(const char *row)
{
    return std::string(row) + ".stredisko, " + row + ".pohyb, " + monthOf(row) + ", " + row + ".rada2, " + kindOf(row);
}

const char *const kTriggerNames[] = {"pokladna_souhrn_ai", "pokladna_souhrn_ad", "pokladna_souhrn_au"};

const char *const kAdd = " on duplicate key update radku = radku + values(radku), kc = kc + values(kc)";
const char *const kColumns = "insert into pokl_souhrn (stredisko, pohyb, mesic, rada2, platba, radku, kc)\r\n";

std::vector<std::string> triggerStatements()
{
    // A change that leaves a line in its row and its amount as it was (the
    // EET codes, the posting date) does not touch the summary, so that it
    // never waits for, or conflicts with, a voucher of the same centre.
    const std::string unchanged = "old.stredisko = new.stredisko and old.pohyb = new.pohyb and " + monthOf("old") +
                                  " = " + monthOf("new") + " and old.rada2 = new.rada2 and " + kindOf("old") + " = " +
                                  kindOf("new") + " and old.kc = new.kc";
    return {
        std::string("create trigger if not exists pokladna_souhrn_ai after insert on pokladna for each row\r\n") +
            kColumns + "values (" + keyOf("new") + ", 1, new.kc)\r\n" + kAdd,
        std::string("create trigger if not exists pokladna_souhrn_ad after delete on pokladna for each row\r\n") +
            kColumns + "values (" + keyOf("old") + ", -1, -old.kc)\r\n" + kAdd,
        std::string("create trigger if not exists pokladna_souhrn_au after update on pokladna for each row\r\n") +
            kColumns + "select * from (select " + keyOf("old") + ", -1, -old.kc from dual where not (" + unchanged +
            ")\r\nunion all select " + keyOf("new") + ", 1, new.kc from dual where not (" + unchanged + ")) as d\r\n" +
            kAdd,
    };
}

int triggersInPlace(db::Connection &connection)
{
    std::vector<db::Param> names;
    for (const char *name : kTriggerNames)
        names.push_back(db::text(name));
    db::ResultSet r = connection.query("select count(*) from information_schema.triggers where trigger_schema = "
                                       "database() and event_object_table = 'pokladna' and trigger_name in (?, ?, ?)",
                                       names);
    return r.next() ? static_cast<int>(r.toInt(0, 0)) : 0;
}

bool isFilled(db::Connection &connection)
{
    try {
        return connection.query("select id from pokl_souhrn_stav where id = 1").rowCount() == 1;
    } catch (const db::Error &e) {
        // An older database has no such table yet.
        if (e.code() == kNoSuchTable)
            return false;
        throw;
    }
}

}  // namespace

void refillBookSummary(db::Connection &connection)
{
    // A cluster node that wrote a line meanwhile wins; the fill is repeated.
    for (int attempt = 1;; ++attempt) {
        try {
            db::Transaction transaction(connection);
            // The delete locks every row, so a line written meanwhile waits
            // and then counts once, on top of the lines read here.
            connection.execute("delete from pokl_souhrn");
            connection.execute(std::string(kColumns) + "select " + keyOf("p") +
                               ", count(*), sum(p.kc) from pokladna p group by 1, 2, 3, 4, 5");
            connection.execute("replace into pokl_souhrn_stav (id, naplneno) values (1, now())");
            transaction.commit();
            return;
        } catch (const db::Error &e) {
            if (!e.isConflict() || attempt == 3)
                throw;
        }
    }
}

bool ensureBookSummary(db::Connection &connection)
{
    bool made = false;  // the summary was found wanting and is being made
    try {
        // Only reads while the summary is whole: a change of structure at
        // every start would halt a Galera cluster for each workstation.
        const int found = triggersInPlace(connection);
        if (found == 3 && isFilled(connection))
            return true;
        connection.execute(kSummaryTable);
        connection.execute(kStateTable);
        // A summary that missed lines is refilled with every trigger in place.
        connection.execute("delete from pokl_souhrn_stav");
        made = true;
        if (found != 3) {
            for (const std::string &statement : triggerStatements())
                connection.execute(statement);
        }
        refillBookSummary(connection);
        return true;
    } catch (const db::Error &e) {
        if (e.isConnectionLost())
            throw;
        // No right to create the triggers, or a summary table that cannot
        // take the lines: the book is read whole, and no trigger of ours is
        // left that could make a write of a line fail.
        if (made)
            for (const char *name : kTriggerNames) {
                try {
                    connection.execute(std::string("drop trigger if exists ") + name);
                } catch (const db::Error &) {
                }
            }
        return false;
    }
}

std::vector<MonthCount> listMonths(db::Connection &connection, char pohyb, const QString &centre)
{
    std::string sql = "select mesic, sum(radku) from pokl_souhrn where pohyb = \"" + std::string(1, pohyb) + "\"";
    std::vector<db::Param> params;
    if (centre != QLatin1String("00")) {  // "00": every centre
        sql += " and stredisko = ?";
        params.push_back(sqlvalues::text(centre));
    }
    sql += " group by mesic having sum(radku) <> 0 order by mesic";
    db::ResultSet r = connection.query(sql, params);
    std::vector<MonthCount> months;
    months.reserve(r.rowCount());
    for (std::size_t i = 0; i < r.rowCount(); ++i)
        months.push_back({static_cast<int>(r.toInt(i, 0)), r.toInt(i, 1)});
    return months;
}

std::string monthStart(int month)
{
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-00 00:00:00", month / 100, month % 100);
    return text;
}

}  // namespace registry
