// Numbering, the working table and the commit against a real database.

#include "entrydb.h"

#include <QDate>

#include <atomic>
#include <set>
#include <thread>

using namespace entry;
using namespace entry_test;

// Two sequences are checked together: cidok runs on through the years of a centre, while cidokrok
// starts again at 1 each year.
TEST_F(EntryDb, NumbersOfTheCentreAndYear)
{
    EXPECT_EQ(nextVoucherNumber(c(), kCentre, kIdnt, QDate(2017, 5, 1)).cidok, 1) << "first voucher of a centre";
    EXPECT_EQ(nextVoucherNumber(c(), kCentre, kIdnt, QDate(2017, 5, 1)).pokdoklad, "2017901001");

    // The arguments are centre, cidok, cidokrok and date: number 7 of the centre, and the 999th
    // voucher of 2017.
    stored(kCentre, 7, 999, "2017-12-30");
    stored(kCentre, 99999, 5000, "2018-01-02");  // at or above 99999: ignored
    stored(kCentre, 123456, 6000, "2017-12-31");
    stored("02", 500, 700, "2018-01-05");  // another centre

    const VoucherNumber y2018 = nextVoucherNumber(c(), kCentre, kIdnt, QDate(2018, 1, 3));
    // 7 is the highest cidok of this centre below 99999, so the next is 8 although the year has
    // changed. The 500 of centre 02 does not count.
    EXPECT_EQ(y2018.cidok, 8);
    // The only 2018 row of this centre has cidok 99999 and is passed over with its 5000, so the
    // year begins at 1.
    EXPECT_EQ(y2018.cidokrok, 1);
    EXPECT_EQ(y2018.pokdoklad, "2018901001") << "first of a new year ends in 001";

    const VoucherNumber th = nextVoucherNumber(c(), kCentre, kIdnt, QDate(2017, 12, 31));
    // 999 + 1; the 6000 is ignored because its cidok is 123456.
    EXPECT_EQ(th.cidokrok, 1000);
    // The sequence has three digits at the end, so 1000 leaves 000 there and the thousand is
    // carried to the first digit of the year: 2017 becomes 3017.
    EXPECT_EQ(th.pokdoklad, "3017901000") << "the 1000th of 2017";
}

TEST_F(EntryDb, NewVoucherRecreatesTheWorkingTableWithItsFirstLine)
{
    EXPECT_EQ(newVoucherRefusal("00", ""), QString("V režimu střediska 00 nelze vytvářet doklady!"));
    EXPECT_EQ(newVoucherRefusal("01", "P1"), QString("Vyfiltrovaný typ dokladu P1! Nelze vytvářet doklady"));
    EXPECT_FALSE(newVoucherRefusal("01", ""));

    // A leftover table of the same name with quite different columns must be replaced, not reused.
    c().execute("create table _pokl03 (x int)");
    createWorkingTableForNewVoucher(c(), kW, "01", QDate(2017, 3, 5));
    // Called again over the table just made: the row count below is still one, so the first line
    // is not added twice.
    createWorkingTableForNewVoucher(c(), kW, "01", QDate(2017, 3, 5));
    auto r = c().query("select * from _pokl03");
    ASSERT_EQ(r.rowCount(), 1u);
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.toInt("cislo"), 1);
    EXPECT_EQ(r.text("nstredisko"), "01");
    EXPECT_EQ(r.text("platba"), "HOTOVĚ");
    EXPECT_EQ(r.text("eet"), "N");
    EXPECT_EQ(r.text("pohyb"), "");
    EXPECT_EQ(r.text("datum"), "2017-03-05 00:00:00");
    EXPECT_EQ(r.text("zedne"), "2017-03-05");
    // The name becomes part of the SQL text, as a table name cannot be a bound parameter. Anything
    // beyond a plain name must throw before a statement runs.
    EXPECT_THROW(createWorkingTableForNewVoucher(c(), "_pokl03; drop table pokladna", "01", QDate(2017, 3, 5)),
                 db::Error);
}

TEST_F(EntryDb, CompletedLineCarriesNumbersAccountsAndIssuer)
{
    // The last voucher has 6 in both sequences, so the new line must get 7 in both.
    stored(kCentre, 6, 6, "2017-03-01");
    createWorkingTableForNewVoucher(c(), kW, "01", QDate(2017, 3, 5));
    Typed t;
    // One crown above base and tax: 122 less 121 leaves the rounding of 1 checked below.
    t.kc = 122;
    // The first date is the day of the voucher and the last argument the moment of entry. They
    // fall on one day here, so datum is that day with the time 10:15.
    saveLine(c(), kW, 1, t, QDate(2017, 3, 5), QDateTime(QDate(2017, 3, 5), QTime(10, 15)));
    auto r = c().query("select * from _pokl03");
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.toInt("dph"), 21);
    EXPECT_EQ(r.toInt("cidok"), 7);
    EXPECT_EQ(r.toInt("cidokrok"), 7);
    EXPECT_EQ(r.text("pokdoklad"), "2017901007");
    EXPECT_EQ(r.text("datum"), "2017-03-05 10:15:00");
    EXPECT_DOUBLE_EQ(r.toDouble("zaok"), 1);
    EXPECT_EQ(r.text("vystavil"), "Novák");
    EXPECT_EQ(r.text("stredisko"), "01");
    // The four accounts joined in order, so one comparison also catches two of them being swapped.
    EXPECT_EQ(r.text("ucet1") + r.text("ucet2") + r.text("ucet3") + r.text("ucet4"), "211601343548");
    EXPECT_EQ(r.text("typ"), "P1");
    EXPECT_EQ(r.text("predko"), "P1 Tržba");
}

// Each case saves its lines the way the window does, commits, and then checks both the book and
// the working table, since a refusal must change neither.
TEST_F(EntryDb, CommitChecksTheVoucher)
{
    struct Case {
        const char *name;
        std::vector<Typed> lines;
        double balance;
        CommitStatus status;
    };
    Typed eetReceipt;
    eetReceipt.typeEntry = "E1 Tržba EET;211;601;343;548;V;;A";
    Typed expense500;
    expense500.pohyb = "V";
    expense500.typeEntry = "V1 Nákup;211;501;343;548;V;DP1;N";
    expense500.kc = 500;
    expense500.zakl = 500;
    expense500.dan = 0;
    // Both sides of the balance limit are covered: 400 less 500 is refused, 500 less 500 leaves 0
    // and is stored. The ban on mixing concerns receipts only, so an expenditure may stand beside
    // an EET receipt.
    const Case cases[] = {
        {"expenditure 500 with 400", {expense500}, 400, CommitStatus::NegativeBalance},
        {"expenditure 500 with 500", {expense500}, 500, CommitStatus::Stored},
        {"EET and other receipts", {Typed{}, eetReceipt}, 0, CommitStatus::Mixed},
        {"expenditure beside EET receipt", {eetReceipt, expense500}, 1000, CommitStatus::Stored},
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.name);
        c().execute("delete from pokladna");
        // Recreated for each case, because a refused voucher leaves its lines behind.
        createWorkingTableForNewVoucher(c(), kW, "01", QDate(2017, 3, 5));
        int line = 1;
        for (const auto &t : cs.lines) {
            const auto n = saveLine(c(), kW, line, t, QDate(2017, 3, 5), QDateTime::currentDateTime());
            // As after a save in the window, an empty line follows the last one. It carries the
            // number n on, so that the lines of a voucher agree.
            prepareNextLine(c(), kW, {line + 1, t.pohyb, QDate(2017, 3, 5), QDate(2017, 3, 5), "", kCentre, n});
            ++line;
        }
        const auto result = commitVoucher(c(), kW, settings(cs.balance));
        EXPECT_EQ(result.status, cs.status);
        const auto stored = count("select count(*) from pokladna");
        if (cs.status == CommitStatus::Stored) {
            EXPECT_EQ(stored, static_cast<std::int64_t>(cs.lines.size())) << "the empty prepared line is dropped";
            EXPECT_TRUE(result.message.isEmpty());
        } else {
            EXPECT_EQ(stored, 0);
            // The lines of the case plus the prepared empty one, which is dropped only when the
            // voucher is stored.
            EXPECT_EQ(count("select count(*) from _pokl03"), static_cast<std::int64_t>(cs.lines.size() + 1))
                << "a refused voucher stays as it was";
            EXPECT_EQ(result.message,
                      cs.status == CommitStatus::Mixed
                          ? QString("Doklad nelze uložit, nelze kombinovat příjmy v režimu EET s jinými!")
                          : QString("Doklad nelze uložit, minusový stav!"));
        }
    }
}

// Amounts reach the book in hellers, not with the noise of the arithmetic
// of doubles that produced them.
TEST_F(EntryDb, StoredAmountsAreWholeHellers)
{
    // In the fourth row 82.644999999 and 17.355000001 become 82.64 and 17.36, which still add up
    // to 100 and leave no rounding. In the last, -100.004 and -20.996 become -100 and -21, so
    // negative amounts round to the nearest heller too.
    const struct {
        double kc, zakl, dan;
        const char *storedZakl, *storedDan, *storedZaok;
    } cases[] = {
        {116, 99.99, 15.02, "99.99", "15.02", "0.99"},  // 116 - 115.01 is 0.99000000000000909
        {13, 10.74, 1.27, "10.74", "1.27", "0.99"},
        {115, 99.99, 15.0, "99.99", "15", "0.01"},
        {100, 100 - 17.355000001, 17.355000001, "82.64", "17.36", "0"},
        {-121, -100.004, -20.996, "-100", "-21", "0"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.kc);
        createWorkingTableForNewVoucher(c(), kW, "01", QDate(2017, 3, 5));
        Typed t;
        t.kc = k.kc;
        t.zakl = k.zakl;
        t.dan = k.dan;
        saveLine(c(), kW, 1, t, QDate(2017, 3, 5), QDateTime(QDate(2017, 3, 5), QTime(10, 15)));
        // The balance of 1000 keeps the check for a negative balance out of the way of the case
        // with -121.
        ASSERT_EQ(commitVoucher(c(), kW, settings(1000)).status, CommitStatus::Stored);
        // Rows of the earlier cases stay in the book, so the newest id picks the one just
        // committed.
        auto r = c().query("select kc, zakl, dan, zaok from pokladna order by id desc limit 1");
        ASSERT_TRUE(r.next());
        // Compared as text, so that digits beyond the hellers would show.
        EXPECT_EQ(r.text("zakl"), k.storedZakl);
        EXPECT_EQ(r.text("dan"), k.storedDan);
        EXPECT_EQ(r.text("zaok"), k.storedZaok);
    }
}

// Lines saved minutes apart enter the book at one moment, so no period
// boundary can fall between the lines of a voucher.
TEST_F(EntryDb, LinesOfOneVoucherShareTheEntryTime)
{
    createWorkingTableForNewVoucher(c(), kW, "01", QDate(2017, 3, 5));
    const QDate day(2017, 3, 5);
    const auto n = saveLine(c(), kW, 1, Typed{}, day, QDateTime(day, QTime(23, 58, 10)));
    prepareNextLine(c(), kW, {2, "P", day, day, "", kCentre, n});
    // The lines are saved at 23:58:10, 23:59:50 and 00:00:20, so the third already falls on the
    // next day.
    saveLine(c(), kW, 2, Typed{}, day, QDateTime(day, QTime(23, 59, 50)));
    prepareNextLine(c(), kW, {3, "P", day, day, "", kCentre, n});
    saveLine(c(), kW, 3, Typed{}, day, QDateTime(day.addDays(1), QTime(0, 0, 20)));
    auto s = settings();
    // The clock of the commit is given by the test. All three lines must take this moment,
    // 00:00:30 on 6 March, in place of their own times.
    s.now = QDateTime(day.addDays(1), QTime(0, 0, 30));
    ASSERT_EQ(commitVoucher(c(), kW, s).status, CommitStatus::Stored);
    auto r = c().query("select distinct datum from pokladna");
    ASSERT_EQ(r.rowCount(), 1u);
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.text("datum"), "2017-03-06 00:00:30");
    EXPECT_EQ(count("select count(*) from pokladna"), 3);
}

// The date of the voucher decides the year of its number and its entry time, not the day on which
// it is typed in.
TEST_F(EntryDb, VoucherOfLastYearEnteredNowGetsEntryTimeOfItsYearEnd)
{
    stored(kCentre, 40, 40, "2016-12-20");
    // Number 41 already belongs to 2017, so cidok goes on to 42, while the 2016 sequence goes from
    // 40 to 41.
    stored(kCentre, 41, 1, "2017-01-02");
    createWorkingTableForNewVoucher(c(), kW, "01", QDate(2017, 1, 3));
    saveLine(c(), kW, 1, Typed{}, QDate(2016, 12, 31), QDateTime(QDate(2017, 1, 3), QTime(9, 0)));
    ASSERT_EQ(commitVoucher(c(), kW, settings()).status, CommitStatus::Stored);
    auto r = c().query("select * from pokladna where cidok = 42");
    ASSERT_TRUE(r.next());
    // Entered on 3 January at 9:00, the voucher still gets a time on the last day of its own year,
    // so it does not slip into 2017.
    EXPECT_EQ(r.text("datum"), "2016-12-31 18:00:00");
    EXPECT_EQ(r.text("zedne"), "2016-12-31");
    EXPECT_EQ(r.toInt("cidokrok"), 41) << "numbered in the sequence of 2016";
    EXPECT_EQ(r.text("pokdoklad"), "2016901041");
}

// The working table holds just the line made at its creation, which counts as no line at all. The
// window may close, as there is nothing left to keep.
TEST_F(EntryDb, EmptyVoucherIsNotStored)
{
    createWorkingTableForNewVoucher(c(), kW, "01", QDate(2017, 3, 5));
    const auto result = commitVoucher(c(), kW, settings());
    EXPECT_EQ(result.status, CommitStatus::Empty);
    EXPECT_EQ(result.message, QString("Prázdný doklad, doklad nelze uložit!"));
    EXPECT_TRUE(result.closesWindow());
    EXPECT_EQ(count("select count(*) from pokladna"), 0);
}

TEST_F(EntryDb, NumberTakenMeanwhileIsTakenAgainAtTheCommit)
{
    createWorkingTableForNewVoucher(c(), kW, "01", QDate(2017, 3, 5));
    // The number given here is provisional: n holds 1 and 1, and nothing reserves them until the
    // commit.
    const auto n = saveLine(c(), kW, 1, Typed{}, QDate(2017, 3, 5), QDateTime::currentDateTime());
    prepareNextLine(c(), kW, {2, "P", QDate(2017, 3, 5), QDate(2017, 3, 5), "", kCentre, n});
    saveLine(c(), kW, 2, Typed{}, QDate(2017, 3, 5), QDateTime::currentDateTime());
    // Takes exactly the number that both saved lines carry, so the commit must find a new one and
    // write it to both.
    stored(kCentre, n.cidok, n.cidokrok, "2017-03-05");  // another workstation was quicker
    ASSERT_EQ(commitVoucher(c(), kW, settings()).status, CommitStatus::Stored);
    // The amount 121 picks out the lines of this voucher. Grouping by all three numbers gives a
    // single row only if the lines agree in each of them.
    auto r =
        c().query("select cidok, cidokrok, pokdoklad from pokladna where kc = 121 group by cidok, cidokrok, pokdoklad");
    ASSERT_EQ(r.rowCount(), 1u) << "both lines keep one number";
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.toInt("cidok"), 2);
    EXPECT_EQ(r.toInt("cidokrok"), 2);
    EXPECT_EQ(r.text("pokdoklad"), "2017901002");
}

TEST_F(EntryDb, NumberingLockHeldElsewhereLeavesTheVoucherOpen)
{
    // The lock is taken through a connection of its own, as another workstation would hold it.
    db::Connection other;
    other.connect(database.options());
    NumberingLock held(other, kCentre, 5);  // another workstation numbering a voucher
    ASSERT_TRUE(held.held());

    createWorkingTableForNewVoucher(c(), kW, "01", QDate(2017, 3, 5));
    const auto n = saveLine(c(), kW, 1, Typed{}, QDate(2017, 3, 5), QDateTime::currentDateTime());
    prepareNextLine(c(), kW, {2, "P", QDate(2017, 3, 5), QDate(2017, 3, 5), "", kCentre, n});
    auto s = settings();
    // The lock is not released during the test, so this is the time the commit waits before it
    // gives up.
    s.lockWaitSeconds = 1;
    const auto result = commitVoucher(c(), kW, s);
    EXPECT_EQ(result.status, CommitStatus::NumberingBusy);
    // The window stays open, unlike after an empty voucher, so that the user can try the commit
    // again.
    EXPECT_FALSE(result.closesWindow());
    EXPECT_EQ(count("select count(*) from pokladna"), 0);
    EXPECT_EQ(count("select count(*) from _pokl03"), 2) << "nothing of the voucher was changed";
}

// With EET on, the hand-off comes before the book is written. When it returns false, nothing is
// stored and its message is passed on unchanged.
TEST_F(EntryDb, HandoffThatFailsStopsTheCommit)
{
    createWorkingTableForNewVoucher(c(), kW, "01", QDate(2017, 3, 5));
    Typed t;
    t.typeEntry = "E1 Tržba EET;211;601;343;548;V;;A";
    saveLine(c(), kW, 1, t, QDate(2017, 3, 5), QDateTime::currentDateTime());
    auto s = settings();
    s.eetActive = true;
    s.handoff = [](QString *message) {
        *message = "no sender";
        return false;
    };
    const auto result = commitVoucher(c(), kW, s);
    EXPECT_EQ(result.status, CommitStatus::HandoffFailed);
    EXPECT_EQ(result.message, "no sender");
    EXPECT_EQ(count("select count(*) from pokladna"), 0);
    // The lock went with the refusal: the next commit gets it at once.
    s.handoff = [](QString *) { return true; };
    // The same working table is committed again without saving the line anew, so the refusal must
    // also have left the line in place.
    EXPECT_EQ(commitVoucher(c(), kW, s).status, CommitStatus::Stored);
}

// Two workstations of one centre committing side by side never store the
// same number and lose nothing.
TEST_F(EntryDb, RacingCommitsNeverShareANumber)
{
    constexpr int kPerStation = 200;
    // Both threads count in it, so it has to be atomic. The failures are judged after the joins,
    // in the main thread.
    std::atomic<int> failures{0};
    auto station = [&](QString w) {
        // Each thread opens its own connection, so the two stations have separate sessions, as two
        // workstations do.
        db::Connection conn;
        conn.connect(database.options());
        // sql_mode belongs to the session, so a new connection has to set it for itself.
        conn.execute("set sql_mode=\"\"");
        for (int i = 0; i < kPerStation; ++i) {
            createWorkingTableForNewVoucher(conn, w, kCentre, QDate(2017, 3, 5));
            // Both stations may be given the same number here; the commit has to settle which of
            // them keeps it.
            saveLine(conn, w, 1, Typed{}, QDate(2017, 3, 5), QDateTime::currentDateTime());
            CommitSettings s;
            s.centre = kCentre;
            s.identifier = kIdnt;
            // Waiting for the other station is normal in this race, so the limit is generous; a
            // timeout would count as a failure.
            s.lockWaitSeconds = 30;
            if (commitVoucher(conn, w, s).status != CommitStatus::Stored)
                ++failures;
        }
    };
    // Each station has a working table of its own, so the stations meet only in the numbering and
    // in the book.
    std::thread a(station, QString("_pokl01"));
    std::thread b(station, QString("_pokl02"));
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(count("select count(*) from pokladna"), 2 * kPerStation);
    EXPECT_EQ(count("select count(distinct cidok) from pokladna"), 2 * kPerStation);
    EXPECT_EQ(count("select count(distinct cidokrok) from pokladna"), 2 * kPerStation);
    EXPECT_EQ(count("select count(distinct pokdoklad) from pokladna"), 2 * kPerStation);
    // 400 different numbers with a highest of 400 also mean that the sequence from 1 has no gaps.
    EXPECT_EQ(count("select max(cidok) from pokladna"), 2 * kPerStation);
}
