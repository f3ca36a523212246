// Voucher types edited on their working copy against the real database: what
// the copy holds, what a new row and a post store, and that the write-back
// replaces only what it should, whole or not at all.
#include "reference/typedefinitions.h"
#include "register/liststatements.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Drives a WorkingCopy of the voucher types against a real server and checks the outcome with
// plain SQL. The fixture lends its one connection to the copy and to the checking queries, so both
// see the same tables and the same transaction state. A test seeds pokl_typd, opens the copy,
// edits it by remove, insertRow and post, and then calls writeBack. Edits are compared in two
// places, the rows in memory and the table _pokl_typd behind them; pokl_typd is expected to change
// at writeBack. The failure tests damage the tables between open and writeBack.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
// GoogleTest finds PrintTo through the namespace of its argument, so the overload has to stand
// where QString is declared, also in a Qt built inside a namespace of its own.
QT_END_NAMESPACE

using namespace reference;

namespace {

// GoogleTest constructs the fixture anew for each test, so a test starts with its own TestDatabase
// and calls seed() itself when it needs types.
class TypeDefinitions : public ::testing::Test {
protected:
    db::Connection &c() { return database.connection(); }

    // id, koddp, vs and eet are not given, so the table fills them in; the expected entries
    // further down count on the resulting empty code and "N".
    void type(const char *centre, const char *typ, const char *zkratka, const char *popis, const char *sazba = "0")
    {
        c().execute("insert into pokl_typd (stredisko, typ, zkratka, popis, pokladna, zaklad, dph, zaok, sazba) "
                    "values (?, ?, ?, ?, '211', '602', '343', '648', ?)",
                    {db::text(centre), db::text(typ), db::text(zkratka), db::text(popis), db::text(sazba)});
    }
    void seed()
    {
        // Inserted in an order that matches no sorting: centre 01 gets PHM, TH, AB, while the copy
        // must show AB, TH, PHM (by centre, typ, zkratka). The numbers still follow this order,
        // which the test of the database's order needs.
        type("02", "V", "NAK", "Nákup");
        type("01", "V", "PHM", "Výdej – PHM", "V");
        type("01", "P", "TH", "Tržba hotově");
        type("02", "P", "TR", "Tržba");
        type("01", "P", "AB", "Zálohy");
    }
    // The whole table, every column, in the order of its key.
    std::vector<std::string> dump()
    {
        // With id among the columns, a delete followed by an insert of equal types under new
        // numbers still shows as a difference.
        return lines("select id, stredisko, typ, zkratka, popis, pokladna, zaklad, dph, zaok, sazba, koddp, vs, eet "
                     "from pokl_typd order by id");
    }
    // One string per record with "|" between the columns; an empty value leaves nothing between
    // its bars, so a type NEW without description reads "NEW|".
    std::vector<std::string> lines(const char *sql)
    {
        std::vector<std::string> out;
        auto r = c().query(sql);
        for (std::size_t row = 0; row < r.rowCount(); ++row) {
            std::string line;
            for (std::size_t i = 0; i < r.columnCount(); ++i)
                line += (i ? "|" : "") + r.text(row, i);
            out.push_back(line);
        }
        return out;
    }
    // Reads the rows in memory, not the table, so that a test can hold the two against each other.
    static QStringList column(const WorkingCopy &copy, const char *field)
    {
        QStringList v;
        for (const TypeRow &row : copy.rows())
            v << row.value(QLatin1String(field));
        return v;
    }

    testsupport::TestDatabase database;
};

TEST_F(TypeDefinitions, TheCopyHoldsTheCentresTypesOrAllOfThemInTheirOrder)
{
    seed();
    struct Case {
        QString centre;
        QStringList zkratky;
    };
    // "00" stands for all centres: its five types are the three of 01 followed by the two of 02.
    for (const Case &k :
         {Case{"01", {"AB", "TH", "PHM"}}, Case{"02", {"TR", "NAK"}}, Case{"00", {"AB", "TH", "PHM", "TR", "NAK"}}}) {
        WorkingCopy copy(c(), k.centre);
        copy.open();
        EXPECT_EQ(column(copy, "zkratka"), k.zkratky) << k.centre.toStdString();
        // The table outlives the copy that filled it, so each open has to start it afresh: the
        // counts are 3, 2 and 5, not a growing sum.
        EXPECT_EQ(lines("select count(*) from _pokl_typd").front(), std::to_string(k.zkratky.size()));
    }
    // The copy has a key of its own, as every table written on a cluster must.
    EXPECT_EQ(lines("select column_name from information_schema.key_column_usage where table_schema = database() "
                    "and table_name = '_pokl_typd' and constraint_name = 'PRIMARY'"),
              std::vector<std::string>{"radek"});
}

TEST_F(TypeDefinitions, ANewRowIsStoredAtOnceWithItsDefaults)
{
    seed();
    struct Case {
        QString centre;
        std::string stredisko;
    };
    // A row added under "00" has no single centre to take over, so its centre stays empty until
    // the user fills it in.
    for (const Case &k : {Case{"01", "01"}, Case{"00", ""}}) {
        WorkingCopy copy(c(), k.centre);
        copy.open();
        const int index = copy.insertRow();
        EXPECT_EQ(index, static_cast<int>(copy.rows().size()) - 1);
        // The highest radek is the row added last. The expected text reads: centre, typ V, no
        // zkratka, rate 0, six empty fields from popis to koddp, N, N, and id 0 for a type that
        // has no number in pokl_typd yet.
        EXPECT_EQ(lines("select stredisko, typ, zkratka, sazba, popis, pokladna, zaklad, dph, zaok, koddp, vs, eet, id "
                        "from _pokl_typd order by radek desc limit 1"),
                  std::vector<std::string>{k.stredisko + "|V||0|||||||N|N|0"});
    }
}

TEST(RateClass, ExactlyOneOfTheFourClassesLowerCaseUpperCased)
{
    // An empty optional means refused. "NV", "SNV" and the empty text are pieces of "0SNV", so
    // looking the input up in that string would wrongly accept them; " S" shows that blanks are
    // not trimmed.
    const std::vector<std::pair<QString, std::optional<QString>>> cases{
        {"0", "0"},  {"S", "S"},   {"s", "S"}, {"n", "N"}, {"V", "V"}, {"v", "V"}, {"", {}},  {"0S", {}},
        {"SNV", {}}, {"0SNV", {}}, {"NV", {}}, {"00", {}}, {"X", {}},  {" S", {}}, {"1", {}},
    };
    for (const auto &[typed, stored] : cases)
        EXPECT_EQ(rateClass(typed), stored) << typed.toStdString();
}

TEST_F(TypeDefinitions, APostSetsTheCentreAndIdAndRefusesAWrongRateClassStoringNothing)
{
    seed();
    WorkingCopy copy(c(), "01");
    copy.open();
    const std::string before = lines("select * from _pokl_typd where radek = 1").front();

    // Each round takes a fresh copy of the row, so nothing of a refused attempt is carried into
    // the next.
    for (const QString &refused : {QStringLiteral("0S"), QString(), QStringLiteral("x")}) {
        TypeRow row = copy.rows().front();
        row.setValue("popis", "Změněno");
        row.setValue("sazba", refused);
        EXPECT_EQ(copy.post(0, row), std::optional<QString>(QStringLiteral("Sazba jen 0, N nebo V!")));
    }
    // A refusal must leave both sides alone, the stored record and the row in memory.
    EXPECT_EQ(lines("select * from _pokl_typd where radek = 1").front(), before);
    EXPECT_EQ(copy.rows().front().value("popis"), "Zálohy");

    TypeRow row = copy.rows().front();
    row.setValue("popis", "Změněno");
    row.setValue("sazba", "s");
    // In a copy of one centre the post puts the copy's own centre over whatever the row says, so
    // "99" ends as "01". The id becomes 0, which gives the changed type a new number at the
    // write-back.
    row.setValue("stredisko", "99");
    EXPECT_EQ(copy.post(0, row), std::nullopt);
    EXPECT_EQ(lines("select id, stredisko, sazba, popis from _pokl_typd where radek = 1"),
              std::vector<std::string>{"0|01|S|Změněno"});
    EXPECT_EQ(copy.rows().front().value("sazba"), "S");
}

TEST_F(TypeDefinitions, WritingBackReplacesOnlyTheCentreOrTheWholeTable)
{
    seed();
    {
        WorkingCopy copy(c(), "01");
        copy.open();
        copy.remove(0);  // AB
        TypeRow row = copy.rows().front();
        row.setValue("popis", "Tržba v hotovosti");
        ASSERT_EQ(copy.post(0, row), std::nullopt);
        // After the removal TH and PHM are left at 0 and 1, so the new row gets index 2.
        const int added = copy.insertRow();
        row = copy.rows().at(added);
        row.setValue("zkratka", "NEW");
        ASSERT_EQ(copy.post(added, row), std::nullopt);
        const std::vector<std::string> centre02 = lines("select * from pokl_typd where stredisko = '02' order by id");
        copy.writeBack();
        EXPECT_EQ(lines("select * from pokl_typd where stredisko = '02' order by id"), centre02);
        EXPECT_EQ(lines("select zkratka, popis from pokl_typd where stredisko = '01' order by zkratka"),
                  (std::vector<std::string>{"NEW|", "PHM|Výdej – PHM", "TH|Tržba v hotovosti"}));
    }
    {
        WorkingCopy copy(c(), "00");
        copy.open();
        // The row that remains is the last in order, NAK of centre 02. Under "00" its centre may
        // be changed, unlike in the copy of one centre.
        while (copy.rows().size() > 1)
            copy.remove(0);
        TypeRow row = copy.rows().front();
        row.setValue("stredisko", "03");
        ASSERT_EQ(copy.post(0, row), std::nullopt);
        copy.writeBack();
        EXPECT_EQ(lines("select stredisko from pokl_typd"), std::vector<std::string>{"03"});
    }
}

TEST_F(TypeDefinitions, AWriteBackWhoseInsertFailsLeavesTheTypesAsTheyWere)
{
    struct Case {
        const char *name;
        QString centre;
        const char *sabotage;
        unsigned code;
    };
    // 1062 is the server's code for a duplicate key, 1644 the one for an unhandled SIGNAL with
    // state 45000.
    const std::vector<Case> cases{
        // A row of the copy takes the number of another centre's type.
        {"duplicate key", "01",
         "update _pokl_typd set id = (select min(id) from pokl_typd where stredisko = '02') "
         "order by radek limit 1",
         1062},
        // The server refuses every new type.
        {"refused insert", "00",
         "create trigger no_types before insert on pokl_typd for each row "
         "signal sqlstate '45000' set message_text = 'typy jen pro čtení'",
         1644},
    };
    for (const Case &k : cases) {
        // The trigger has to go before seed(), whose inserts it would refuse too.
        c().execute("drop trigger if exists no_types");
        c().execute("delete from pokl_typd");
        seed();
        WorkingCopy copy(c(), k.centre);
        copy.open();
        // One type fewer and one more in the copy, so that a half-done write-back could not look
        // like the old table.
        copy.remove(0);
        copy.insertRow();
        const std::vector<std::string> before = dump();
        // Only after open, because the first sabotage changes the table that open fills.
        c().execute(k.sabotage);
        try {
            copy.writeBack();
            ADD_FAILURE() << k.name << ": no error";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.code(), k.code) << k.name << ": " << e.what();
        }
        EXPECT_EQ(dump(), before) << k.name;
        // An open transaction would hold its locks and swallow the statements that follow on this
        // connection.
        EXPECT_FALSE(c().inTransaction()) << k.name;
    }
    c().execute("drop trigger if exists no_types");
}

TEST_F(TypeDefinitions, ADeadlockIsTriedAgainAsAWholeAndAtLastReported)
{
    // The server reports a deadlock for the first `failures` inserts; the
    // count survives the rollbacks in a table outside transactions.
    const auto conflicts = [&](int failures) {
        c().execute("drop trigger if exists conflict");
        c().execute("create or replace table tries (n int) engine=MyISAM");
        c().execute("insert into tries values (0)");
        // The first insert of an attempt ends it, so while the trigger refuses, n counts attempts.
        c().execute("create trigger conflict before insert on pokl_typd for each row begin "
                    "update tries set n = n + 1; "
                    "if (select n from tries) <= " +
                    std::to_string(failures) +
                    " then signal sqlstate '40001' set mysql_errno = 1213, message_text = 'Deadlock found'; "
                    "end if; end");
    };
    seed();
    WorkingCopy copy(c(), "01");
    copy.open();
    copy.remove(0);
    const std::vector<std::string> before = dump();

    // Three attempts are the limit: n stops at 3 and the error comes out. With two conflicts the
    // third attempt succeeds, on the same copy that failed before.
    conflicts(3);
    try {
        copy.writeBack();
        ADD_FAILURE() << "no error";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.code(), 1213u);
    }
    EXPECT_EQ(lines("select n from tries"), std::vector<std::string>{"3"});
    EXPECT_EQ(dump(), before);

    conflicts(2);
    copy.writeBack();
    EXPECT_EQ(lines("select zkratka from pokl_typd where stredisko = '01' order by zkratka"),
              (std::vector<std::string>{"PHM", "TH"}));
    c().execute("drop trigger conflict");
}

TEST_F(TypeDefinitions, AfterAWriteBackTheEntriesComeInTheDatabasesOrder)
{
    seed();
    WorkingCopy copy(c(), "01");
    copy.open();
    // TH changed: it takes a new number and comes after AB.
    const int th = 1;
    ASSERT_EQ(copy.rows().at(th).value("zkratka"), "TH");
    TypeRow row = copy.rows().at(th);
    // The new description starts with A, so that order by description puts TH first and order by
    // number puts AB first; the two fills cannot be mistaken for each other.
    row.setValue("popis", "A tržba");
    ASSERT_EQ(copy.post(th, row), std::nullopt);
    copy.writeBack();
    EXPECT_EQ(storedTypeEntries(c(), 'P', "01"),
              QStringList({"AB Zálohy;211;602;343;648;0;;N", "TH A tržba;211;602;343;648;0;;N"}));
    // The usual fill orders by description.
    EXPECT_EQ(registry::typeEntries(c(), 'P', "01").first(), "TH A tržba;211;602;343;648;0;;N");
    // NAK was seeded before PHM, so it leads although centre 01 would come first by centre.
    EXPECT_EQ(storedTypeEntries(c(), 'V', "00"),
              QStringList({"NAK Nákup;211;602;343;648;0;;N", "PHM Výdej – PHM;211;602;343;648;V;;N"}));
}

}  // namespace
