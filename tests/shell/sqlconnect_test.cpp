/*
 * Runs the program's start against real test databases: connecting to the server, writing the
 * start record into historiem, and bringing an older schema up to date. Requests and records come
 * from fixed helpers, and each test changes only the part it is about. Results are read back
 * through the test database's own connection, not the one under test. The Upkeep tests connect
 * first and then call upkeepSchema themselves, since connecting alone does not add the columns.
 */
#include "shell/sqlconnect.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using testsupport::TestDatabase;

namespace {

const std::string kOldSchema = std::string(POKLADNA_SOURCE_DIR) + "/tests/fixtures/old_schema.sql";

// The port in the address is left at zero, so the system picks a free one. The socket never
// listens and is closed before the number is returned, so a connection to that port is refused.
unsigned closedPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

// The database name is moved out of the options and travels only in r.database, and the port is
// also given as text in sqlPort. Tests that want a wrong database or port change those two fields,
// not the options.
shell::ConnectRequest requestFor(const TestDatabase &t)
{
    shell::ConnectRequest r;
    r.options = t.options();
    r.options.database.clear();
    r.sqlPort = QString::number(r.options.port);
    r.workstation = QStringLiteral("05");
    r.database = QString::fromStdString(t.name());
    return r;
}

// Times and names are constants so that the stored row can be compared as literal text.
// programTime and now differ, which shows up if the two are swapped on the way to their columns.
shell::StartRecord fixedRecord()
{
    shell::StartRecord r;
    r.address = QStringLiteral("192.168.1.20");
    r.userName = QStringLiteral("pokladni");
    r.computerName = QStringLiteral("KASA-1");
    r.programTime = QDateTime(QDate(2017, 1, 2), QTime(8, 30, 0));
    r.version = QStringLiteral("0.9.0.0");
    r.now = QDateTime(QDate(2017, 1, 10), QTime(7, 59, 58));
    return r;
}

TEST(Pripojsql, OpenPortProbeDecidesTheStart)
{
    TestDatabase t;
    auto request = requestFor(t);

    // The meaning is reversed from an ordinary port check: an answer on openPort stops the start,
    // silence lets it go on. The database's own port is simply one that is sure to answer.
    request.openPort = request.sqlPort;  // the server answers there
    db::Connection refused;
    QString reason;
    EXPECT_FALSE(shell::connectToServer(refused, request, fixedRecord(), &reason));
    EXPECT_FALSE(refused.isOpen());
    EXPECT_TRUE(reason.contains("open port"));
    // A refused start must leave no trace in the log; the accepted one below then makes the count
    // exactly 1.
    EXPECT_EQ(t.connection().query("select * from historiem").rowCount(), 0u);

    request.openPort = QString::number(closedPort());
    db::Connection started;
    EXPECT_TRUE(shell::connectToServer(started, request, fixedRecord(), &reason)) << reason.toStdString();
    EXPECT_TRUE(started.isOpen());
    EXPECT_EQ(t.connection().query("select * from historiem").rowCount(), 1u);
}

TEST(Pripojsql, FailuresReturnFalseWithTheReason)
{
    TestDatabase t;
    const auto good = requestFor(t);
    struct Case {
        const char *what;
        shell::ConnectRequest request;
    };
    // Every case is a copy of the good request with one thing spoiled, so a failure can only come
    // from that thing.
    std::vector<Case> cases;
    cases.push_back({"wrong password", good});
    cases.back().request.options.password += "x";
    cases.push_back({"unknown database", good});
    cases.back().request.database = "no_such_db";
    cases.push_back({"nothing listens", good});
    cases.back().request.sqlPort = QString::number(closedPort());
    for (auto &c : cases) {
        db::Connection conn;
        QString reason;
        EXPECT_FALSE(shell::connectToServer(conn, c.request, fixedRecord(), &reason)) << c.what;
        EXPECT_FALSE(reason.isEmpty()) << c.what;
        // The reason may be shown to the user, so it must not carry the password. contains() is
        // true for an empty string, so this check needs a test database with a password that is
        // not empty.
        EXPECT_FALSE(reason.contains(QString::fromStdString(c.request.options.password))) << c.what;
    }

    // No start log: the start record cannot be written.
    t.connection().execute("drop table historiem");
    db::Connection conn;
    QString reason;
    EXPECT_FALSE(shell::connectToServer(conn, good, fixedRecord(), &reason));
    EXPECT_TRUE(reason.contains("historiem"));
}

TEST(Pripojsql, StartRecordInTheNewerLayoutByName)
{
    TestDatabase t;
    auto record = fixedRecord();
    // Both kinds of quote and a whole statement in the user name: the text must come back from
    // computeruser unchanged, and pokladna must not be touched.
    record.userName = QStringLiteral("O'Neil\"; drop table pokladna; --");
    db::Connection c;
    QString reason;
    ASSERT_TRUE(shell::connectToServer(c, requestFor(t), record, &reason)) << reason.toStdString();

    auto r = t.connection().query("select * from historiem");
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.text("modul"), "Pokladna");
    EXPECT_EQ(r.text("pc"), "05");
    EXPECT_EQ(r.text("stredisko"), "00");
    EXPECT_EQ(r.text("poznamka"), "");
    // datumcas takes the record's now, while mdatumcas below takes programTime.
    EXPECT_EQ(r.text("datumcas"), "2017-01-10 07:59:58");
    EXPECT_EQ(r.text("ipadr"), "192.168.1.20");
    EXPECT_EQ(r.text("computeruser"), "O'Neil\"; drop table pokladna; --");
    EXPECT_EQ(r.text("computername"), "KASA-1");
    EXPECT_EQ(r.text("mdatumcas"), "2017-01-02 08:30:00");
    EXPECT_EQ(r.text("mverze"), "0.9.0.0");

    // The connection runs with an empty SQL mode from now on.
    auto mode = c.query("select @@session.sql_mode as m");
    ASSERT_TRUE(mode.next());
    EXPECT_EQ(mode.text("m"), "");
}

TEST(Pripojsql, StartRecordInTheNineColumnLayoutByPosition)
{
    TestDatabase t(kOldSchema);
    db::Connection c;
    ASSERT_TRUE(shell::connectToServer(c, requestFor(t), fixedRecord()));
    auto r = t.connection().query("select * from historiem");
    // This layout ends at the computer name, so programTime and version of the record have no
    // column here and are left out.
    ASSERT_EQ(r.columnCount(), 9u);
    ASSERT_TRUE(r.next());
    const std::vector<std::string> expected = {
        "1", "Pokladna", "05", "00", "", "2017-01-10 07:59:58", "192.168.1.20", "pokladni", "KASA-1"};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(r.text(0, i), expected[i]) << "column " << i;
}

TEST(StartRecord, GathersTheSystemValues)
{
    // On Linux this link leads to the running test program, so there is always a real file to read
    // the program's values from.
    const auto r = shell::gatherStartRecord(QStringLiteral("/proc/self/exe"));
    EXPECT_FALSE(r.computerName.isEmpty());
    EXPECT_FALSE(r.userName.isEmpty());
    EXPECT_EQ(r.address.count('.'), 3);
    EXPECT_EQ(r.version.count('.'), 3);
}

// An older database brought up to date at start.
class Upkeep : public ::testing::Test {
protected:
    // Starts from the old schema and makes one normal start on it. EXPECT is used because ASSERT
    // returns from the function, which a constructor does not allow. The SQL mode belongs to a
    // session, so what connectToServer set on c does not reach t.connection(), and it is emptied
    // there separately before upkeepSchema uses it.
    Upkeep() : t(kOldSchema)
    {
        db::Connection c;
        EXPECT_TRUE(shell::connectToServer(c, requestFor(t), fixedRecord()));
        t.connection().execute("set sql_mode=\"\"");
    }
    // Ids are not passed in: the tests count on the first line getting id 1, the next 2, and so
    // on. zedne gets the same date as datum.
    void addLine(int cidok, const char *centre, const char *datum)
    {
        t.connection().execute("insert into pokladna (cidok, stredisko, datum, zedne) values (?, ?, ?, ?)",
                               {db::integer(cidok), db::text(centre), db::text(datum), db::text(datum)});
    }
    // Maps line id to cidokrok. The column is missing in the old schema, so call this only after
    // it has been added.
    std::map<int, std::int64_t> cidokrokById()
    {
        std::map<int, std::int64_t> out;
        auto r = t.connection().query("select id, cidokrok from pokladna");
        while (r.next())
            out[static_cast<int>(r.toInt("id"))] = r.toInt("cidokrok");
        return out;
    }
    TestDatabase t;
};

TEST_F(Upkeep, AddsTheMissingColumnsOnceWithTheirTypes)
{
    // Eight columns in pokladna, three in pokl_typd and one in eet make 12.
    EXPECT_EQ(shell::upkeepSchema(t.connection()), 12);
    // Keyed by table.column, with type, nullability and default as the value. A NULL default is
    // stored as the word NULL to keep it apart from an empty one: koddp has "", kasa has NULL.
    std::map<std::string, std::tuple<std::string, std::string, std::string>> columns;
    for (const char *table : {"pokladna", "pokl_typd", "eet"}) {
        auto r = t.connection().query(std::string("show columns from ") + table);
        while (r.next())
            columns[std::string(table) + "." + r.text("Field")] = {r.text("Type"), r.text("Null"),
                                                                   r.isNull("Default") ? "NULL" : r.text("Default")};
    }
    using T = std::tuple<std::string, std::string, std::string>;
    EXPECT_EQ(columns["pokladna.cidokrok"], (T{"int(5)", "NO", "0"}));
    EXPECT_EQ(columns["pokladna.koddp"], (T{"char(4)", "NO", ""}));
    EXPECT_EQ(columns["pokl_typd.koddp"], (T{"char(4)", "NO", ""}));
    EXPECT_EQ(columns["pokl_typd.vs"], (T{"char(1)", "NO", "N"}));
    EXPECT_EQ(columns["pokl_typd.eet"], (T{"char(1)", "NO", "N"}));
    EXPECT_EQ(columns["pokladna.kasa"], (T{"varchar(10)", "YES", "NULL"}));
    EXPECT_EQ(columns["pokladna.provoz"], (T{"varchar(10)", "YES", "NULL"}));
    EXPECT_EQ(columns["pokladna.fik"], (T{"varchar(100)", "YES", "NULL"}));
    EXPECT_EQ(columns["pokladna.pkp"], (T{"varchar(350)", "YES", "NULL"}));
    EXPECT_EQ(columns["pokladna.bkp"], (T{"varchar(64)", "YES", "NULL"}));
    EXPECT_EQ(columns["pokladna.rezim"], (T{"varchar(15)", "YES", "NULL"}));
    EXPECT_EQ(columns["eet.odpoved_xml"], (T{"mediumblob", "YES", "NULL"}));

    // Added at the end, in the order of the list.
    auto r = t.connection().query("select * from pokladna limit 0");
    // limit 0 returns no rows but still the column names in table order; the last eight must be
    // the new ones.
    const auto &names = r.columnNames();
    const std::vector<std::string> tail(names.end() - 8, names.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"cidokrok", "koddp", "kasa", "provoz", "fik", "pkp", "bkp", "rezim"}));

    // A second start finds every column.
    EXPECT_EQ(shell::upkeepSchema(t.connection()), 0);
}

// The row per centre that serialises numbering: made with its key for a
// database older than it, left as it is at the next start.
TEST_F(Upkeep, AnOlderDatabaseGetsTheNumberingTableOnce)
{
    // show keys gives one row per column of each key, so a single entry means one key over one
    // column.
    const auto keys = [&] {
        std::vector<std::string> out;
        auto r = t.connection().query("show keys from pokl_cislovani");
        while (r.next())
            out.push_back(r.text("Key_name") + "." + r.text("Column_name"));
        return out;
    };
    shell::upkeepSchema(t.connection());
    EXPECT_EQ(keys(), std::vector<std::string>{"PRIMARY.stredisko"});
    // This row is the witness for the second run: if the table were dropped and made again, the 7
    // would be gone.
    t.connection().execute("insert into pokl_cislovani (stredisko, zmeny) values ('01', 7)");
    shell::upkeepSchema(t.connection());
    auto r = t.connection().query("select zmeny from pokl_cislovani where stredisko = '01'");
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.toInt("zmeny"), 7);
}

TEST_F(Upkeep, ColumnNamedInUpperCaseIsRecognised)
{
    t.connection().execute("alter table pokladna add column CIDOKROK int(5) not null default 7");
    // False means nothing was added: the name is matched without regard to case, as MySQL itself
    // treats column names. upkeepSchema then counts 11, one less than the full 12.
    EXPECT_FALSE(shell::Doplnstruk(t.connection(), "pokladna", "cidokrok", "int", 5, "not null", "0"));
    EXPECT_EQ(shell::upkeepSchema(t.connection()), 11);
    addLine(3, "01", "2009-05-01 10:00:00");
    EXPECT_EQ(cidokrokById()[1], 7);  // Uprav did not run
}

// A firm without EET has no queue table: the start goes on without it.
TEST_F(Upkeep, ADatabaseWithoutTheQueueTableStillStarts)
{
    t.connection().execute("drop table eet");
    // The one column meant for eet is skipped without an error and is not counted, so 11 remain
    // and the next run has nothing to do.
    EXPECT_EQ(shell::upkeepSchema(t.connection()), 11);
    EXPECT_EQ(shell::upkeepSchema(t.connection()), 0);
}

TEST_F(Upkeep, WithoutLinesOf2009CidokrokIsCidok)
{
    // The dates stand just outside 2009 on both sides, one second before it begins and the first
    // second after it ends.
    addLine(40, "01", "2008-12-31 23:59:59");
    addLine(41, "01", "2010-01-01 00:00:00");
    addLine(5, "02", "2016-03-01 12:00:00");
    shell::upkeepSchema(t.connection());
    EXPECT_EQ(cidokrokById(), (std::map<int, std::int64_t>{{1, 40}, {2, 41}, {3, 5}}));
}

TEST_F(Upkeep, LinesOf2009AreNumberedFromOnePerCentre)
{
    // Centre 01 keeps 100 and 103 for its lines of 2008 and 2010. Its vouchers of 2009 count from
    // one: both lines of 101 get 1 and 102 gets 2. Centre 02 counts on its own, so 17 becomes 1
    // and 18 becomes 2.
    addLine(100, "01", "2008-12-30 10:00:00");
    addLine(101, "01", "2009-01-02 10:00:00");
    addLine(101, "01", "2009-01-02 10:00:00");  // second line of the same voucher
    addLine(102, "01", "2009-06-02 10:00:00");
    addLine(17, "02", "2009-02-02 10:00:00");
    addLine(18, "02", "2009-12-31 18:00:00");
    addLine(103, "01", "2010-01-04 10:00:00");
    shell::upkeepSchema(t.connection());
    EXPECT_EQ(cidokrokById(),
              (std::map<int, std::int64_t>{{1, 100}, {2, 1}, {3, 1}, {4, 2}, {5, 1}, {6, 2}, {7, 103}}));

    // Nothing changes at the next start.
    t.connection().execute("update pokladna set cidokrok = 555 where id = 7");
    // Numbering again would turn the 555 back into 103, so the value surviving shows that numbers
    // are not recomputed once the column exists.
    EXPECT_EQ(shell::upkeepSchema(t.connection()), 0);
    EXPECT_EQ(cidokrokById()[7], 555);
}

}  // namespace
