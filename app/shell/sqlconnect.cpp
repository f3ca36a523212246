/*
 * Opens the connection the program works on, writes one start record into historiem, and brings
 * the tables of an older database up to date. connectToServer checks the forbidden port first,
 * then logs in, then writes the record; when the record fails it closes the connection again and
 * hands back the reason. upkeepSchema needs that open connection and walks kUpkeepColumns through
 * Doplnstruk, with Uprav filling cidokrok the one time that column is added. Connection trouble
 * comes back as false with a text, while the upkeep functions let db::Error pass to their caller.
 */
#include "sqlconnect.h"

#include "appcommon/ownaddress.h"
#include "appcommon/sqlvalues.h"
#include "appcommon/version.h"
#include "db/transaction.h"

#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

#include <cstring>

namespace shell {

using sqlvalues::tableName;
using sqlvalues::text;
using sqlvalues::timestamp;

namespace {

// Callers may pass a null pointer when they do not want the reason, so the text is then dropped.
void setReason(QString *reason, const QString &message)
{
    if (reason)
        *reason = message;
}

}  // namespace

// upkeepSchema adds the columns in this order and recognises cidokrok and the eet table by these
// very strings, so a renamed entry needs the same change there. The array size must grow with the
// list: a slot left over would hold null pointers, which strcmp cannot take. The width becomes the
// number in brackets after the type, and an empty default leaves the default clause out. The char
// defaults stand in double quotes, which MySQL reads as strings only while ANSI_QUOTES is off.
const std::array<UpkeepColumn, 12> kUpkeepColumns = {{
    {"pokladna", "cidokrok", "int", 5, "not null", "0"},
    {"pokladna", "koddp", "char", 4, "not null", "\"\""},
    {"pokl_typd", "koddp", "char", 4, "not null", "\"\""},
    {"pokl_typd", "vs", "char", 1, "not null", "\"N\""},
    {"pokl_typd", "eet", "char", 1, "not null", "\"N\""},
    {"pokladna", "kasa", "varchar", 10, "", "null"},
    {"pokladna", "provoz", "varchar", 10, "", "null"},
    {"pokladna", "fik", "varchar", 100, "", "null"},
    {"pokladna", "pkp", "varchar", 350, "", "null"},
    {"pokladna", "bkp", "varchar", 64, "", "null"},
    {"pokladna", "rezim", "varchar", 15, "", "null"},
    // The service's signed answer, kept byte for byte as the firm's proof
    // (blob of up to 16 MB: the server makes it a mediumblob).
    {"eet", "odpoved_xml", "blob", 16777215, "", "null"},
}};

StartRecord gatherStartRecord(const QString &programFile)
{
    StartRecord r;
    r.computerName = appcommon::ownHostName();
    r.address = appcommon::addressOf(r.computerName);
    // The account is the effective one; without an entry in the user database the name stays empty
    // and the start goes on.
    if (const passwd *pw = getpwuid(geteuid()))
        r.userName = QString::fromLocal8Bit(pw->pw_name);
    // A file that does not exist gives an invalid time here, which connectToServer stores as NULL.
    r.programTime = QFileInfo(programFile).lastModified();
    r.version = appcommon::version();
    r.now = QDateTime::currentDateTime();
    return r;
}

// The record is gathered before the first connection attempt, so its time is that of the start and
// not of the finished login.
bool connectToServer(db::Connection &connection, const ConnectRequest &request, QString *reason)
{
    return connectToServer(connection, request, gatherStartRecord(request.programFile), reason);
}

bool connectToServer(db::Connection &connection, const ConnectRequest &request, const StartRecord &record,
                     QString *reason)
{
    // Works on a copy, so the request stays as the caller made it; the database name and the port
    // are taken from the request's own fields and override those in its options.
    db::ConnectOptions options = request.options;
    options.database = request.database.toStdString();

    // A server that answers on the open port must not be worked with.
    if (!request.openPort.isEmpty()) {
        bool ok = false;
        const uint openPort = request.openPort.trimmed().toUInt(&ok);
        if (ok && openPort > 0 && openPort <= 65535) {
            db::Connection probe;
            // The probe uses the same host and login as the real connection. The socket and the
            // fallback servers are emptied, so that an answer can only come from this host on this
            // port.
            db::ConnectOptions probeOptions = options;
            probeOptions.port = openPort;
            probeOptions.unixSocket.clear();
            probeOptions.fallbacks.clear();
            bool answered = false;
            try {
                probe.connect(probeOptions);
            } catch (const db::Error &e) {
                // Nothing answers there, the expected case; a server whose
                // TLS did not satisfy answered all the same.
                answered = e.isTlsRefused();
            }
            if (answered || probe.isOpen()) {
                setReason(reason, QStringLiteral("database server answers on the open port %1").arg(openPort));
                return false;
            }
        }
    }

    // Surrounding blanks are allowed, as in " 3306 ", but an empty text, a word, 0 or 70000 ends
    // the attempt before anything is sent to the SQL port.
    bool ok = false;
    const uint port = request.sqlPort.trimmed().toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        setReason(reason, QStringLiteral("invalid SQL port '%1'").arg(request.sqlPort));
        return false;
    }
    options.port = port;
    try {
        connection.connect(options);
    } catch (const db::Error &e) {
        setReason(reason, QString::fromStdString(e.what()));
        return false;
    }

    try {
        const db::ResultSet columns = connection.query("SHOW COLUMNS FROM historiem");
        // The column count tells two layouts of the table apart. With nine columns the insert goes
        // by position, one NULL and eight parameters, so their order must follow the table. The
        // other layout is filled by column name and also takes the program's file time and
        // version.
        if (columns.rowCount() == 9) {
            connection.execute("insert into historiem values (NULL, ?, ?, ?, ?, ?, ?, ?, ?)",
                               {text(request.module), text(request.workstation), text(request.centre), db::text(""),
                                timestamp(record.now), text(record.address), text(record.userName),
                                text(record.computerName)});
        } else {
            connection.execute(
                "insert into historiem set modul = ?, pc = ?, stredisko = ?, datumcas = ?, "
                "ipadr = ?, computeruser = ?, computername = ?, mdatumcas = ?, mverze = ?",
                {text(request.module), text(request.workstation), text(request.centre), timestamp(record.now),
                 text(record.address), text(record.userName), text(record.computerName),
                 record.programTime.isValid() ? timestamp(record.programTime) : db::null(), text(record.version)});
        }
        // Again on every new session after a lost connection.
        connection.setSessionSetup({"set sql_mode=\"\""});
    } catch (const db::Error &e) {
        setReason(reason, QString::fromStdString(e.what()));
        // The login had already succeeded, so the connection is closed here; a false result must
        // not leave the caller with an open one.
        connection.close();
        return false;
    }
    return true;
}

// Looks the column up in the table itself before altering it, so a repeated call changes nothing
// and returns false. For the first entry of the list the statement amounts to: alter table
// pokladna add column cidokrok int(5) not null default 0.
bool Doplnstruk(db::Connection &connection, const QString &table, const QString &column, const QString &type, int width,
                const QString &nullClause, const QString &defaultValue)
{
    const std::string quotedTable = tableName(table);
    db::ResultSet columns = connection.query("show columns from " + quotedTable);
    while (columns.next())
        if (text(columns, "Field").compare(column, Qt::CaseInsensitive) == 0)
            return false;

    // Column, type and default come from the fixed upkeep list, never from input.
    QString statement = QStringLiteral("alter table %1\r\nadd column %2 %3(%4) %5")
                            .arg(QString::fromStdString(quotedTable), column, type)
                            .arg(width)
                            .arg(nullClause);
    if (!defaultValue.isEmpty())
        statement += QStringLiteral("\r\ndefault ") + defaultValue;
    connection.execute(statement.toStdString());
    return true;
}

void Uprav(db::Connection &connection)
{
    // One transaction: a renumbering cut short would never be done again.
    db::Transaction transaction(connection);
    // Starts from the plain copy for all years; the loop below then moves only the rows of 2009.
    connection.execute("update pokladna set cidokrok = cidok");
    db::ResultSet centres = connection.query(
        "select stredisko from pokladna where year(datum) = 2009 group by stredisko order by stredisko");
    while (centres.next()) {
        const std::string centre = centres.text("stredisko");
        db::ResultSet first = connection.query(
            "select min(cidok) as mini from pokladna where year(datum) = 2009 and stredisko = ?", {db::text(centre)});
        // An aggregate without group by returns exactly one row, so the result of next() needs no
        // test.
        first.next();
        // The lowest number of the centre becomes 1 and gaps stay: with cidok 41, 42 and 45 the
        // shift is 40 and cidokrok becomes 1, 2 and 5.
        const std::int64_t shift = first.toInt("mini") - 1;
        connection.execute("update pokladna set cidokrok = cidokrok - ? where year(datum) = 2009 and stredisko = ?",
                           {db::integer(shift), db::text(centre)});
    }
    transaction.commit();
}

void ensureNumberingTable(db::Connection &connection)
{
    // As in db/schema.sql; a database older than it gets it at the start.
    connection.execute("create table if not exists pokl_cislovani (\r\n"
                       "stredisko varchar(3) not null,\r\n"
                       "zmeny bigint not null default 0,\r\n"
                       "primary key (stredisko)\r\n"
                       ") engine=InnoDB default charset=cp1250 collate=cp1250_general_ci");
}

void ensureListIndexes(db::Connection &connection)
{
    // As in db/schema.sql: the lists of all centres read in their order
    // from the index, not sorted whole at every start.
    const db::ResultSet found = connection.query("show index from pokladna where key_name = 'ix_pokladna_seznam_vse'");
    // The server lists one row for each column of an index, three for this one, so only zero rows
    // mean that it is lacking.
    if (found.rowCount() == 0)
        connection.execute("alter table pokladna add key ix_pokladna_seznam_vse (pohyb, datum, pokdoklad)");
}

int upkeepSchema(db::Connection &connection)
{
    ensureNumberingTable(connection);
    ensureListIndexes(connection);
    int added = 0;
    // Asked once before the loop, as the answer holds for every eet entry in the list.
    const bool hasQueue = connection.query("show tables like 'eet'").rowCount() > 0;
    for (const UpkeepColumn &c : kUpkeepColumns) {
        // The sender's queue comes with the EET installation; a firm without
        // it has no table to bring up to date.
        if (std::strcmp(c.table, "eet") == 0 && !hasQueue)
            continue;
        const bool wasAdded = Doplnstruk(connection, QString::fromLatin1(c.table), QString::fromLatin1(c.column),
                                         QString::fromLatin1(c.type), c.width, QString::fromLatin1(c.nullClause),
                                         QString::fromLatin1(c.defaultValue));
        if (wasAdded) {
            // Uprav hangs on the column having been added just now. On later starts Doplnstruk
            // returns false, so cidokrok values given out since then are not overwritten.
            ++added;
            if (std::strcmp(c.column, "cidokrok") == 0 && std::strcmp(c.table, "pokladna") == 0)
                Uprav(connection);
        }
    }
    return added;
}

}  // namespace shell
