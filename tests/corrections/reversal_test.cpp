// Reversal vouchers against the real database: the lines, the refusals and
// the question, and numbers that never repeat another voucher's.

#include "corrections/reversal.h"
#include "entry/numbering.h"
#include "entry/voucher.h"
#include "support/scripteddialogs.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace corrections;

namespace {

// Stores source vouchers, reverses them with createReversal and checks the new lines, the dialogs
// and the numbering. voucher writes a source straight into pokladna, request describes that source
// to createReversal, and expectNumbersUnique then searches the whole table for numbers shared by
// different vouchers. Three numbers are followed throughout: cidok runs on within a centre,
// cidokrok starts again with each year of zedne, and pokdoklad is built from the year, identifier,
// centre and cidokrok. The last test runs reversals and ordinary commits at the same time on
// separate connections.
const QString kW = QStringLiteral("_pokl03");

class Reversal : public ::testing::Test {
protected:
    // Applies to this session alone, so the threads of the racing test have to repeat it on their
    // own connections.
    void SetUp() override { c().execute("set sql_mode=\"\""); }
    db::Connection &c() { return database.connection(); }

    // Defaults describe an unposted receipt without EET, 121 = 100 + 21. Tests override single
    // fields with designated initializers, which must be given in the order declared here.
    struct Line {
        const char *centre = "01";
        int cidok = 1, cidokrok = 1;
        const char *zedne = "2024-03-01";
        const char *datum = "2024-03-01 10:00:00";
        const char *pohyb = "P";
        double kc = 121, zakl = 100, zaok = 0.4, dan = 21;
        const char *datumzauct = "1900-01-01 00:00:00";
        const char *eet = "N";
    };
    // A stored voucher of `lines` lines numbered as voucher entry numbers it.
    QString voucher(const Line &l) { return voucher(l, 1); }
    QString voucher(const Line &l, int lines)
    {
        // The year comes from zedne and not from datum. The defaults give 2024, "9", "01" and 1,
        // thus 2024901001.
        const QString number = entry::pokdoklad(QString(l.zedne).left(4).toInt(), "9", l.centre, l.cidokrok);
        for (int i = 1; i <= lines; ++i)
            c().execute("insert into pokladna (cislo, pokdoklad, cidok, cidokrok, stredisko, zedne, datum, pohyb, kc, "
                        "zakl, zaok, dan, text, datumzauct, eet, typ, fik, pkp, bkp, rezim, provoz, kasa, platba) "
                        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'P1', 'fik-1', 'pkp-1', 'bkp-1', 0, "
                        "'11', 'K1', 'HOTOVĚ')",
                        {db::integer(i), db::text(number.toStdString()), db::integer(l.cidok), db::integer(l.cidokrok),
                         db::text(l.centre), db::text(l.zedne), db::text(l.datum), db::text(l.pohyb),
                         db::number(l.kc * i), db::number(l.zakl * i), db::number(l.zaok), db::number(l.dan * i),
                         db::text("Tržba " + std::to_string(i)), db::text(l.datumzauct), db::text(l.eet)});
        return number;
    }
    ReversalRequest request(const QString &number) { return request(number, Line()); }
    // Takes the centre, direction and amount from the line but leaves datumzauct and the type
    // filter at their defaults; tests that need them set them afterwards.
    ReversalRequest request(const QString &number, const Line &l)
    {
        ReversalRequest r;
        r.centre = l.centre;
        r.identifier = "9";
        r.workingTable = kW;
        r.receipt = QString(l.pohyb) == "P";
        r.pokdoklad = number;
        r.kc = l.kc;
        // A fixed time, later than the default dates of the source, so that values taken from now
        // can be told from copied ones.
        r.now = QDateTime(QDate(2024, 5, 2), QTime(9, 30));
        return r;
    }
    std::int64_t count(const std::string &sql)
    {
        auto r = c().query(sql);
        return r.next() ? r.toInt(0, 0) : -1;
    }
    // Vouchers sharing a number they must not share.
    void expectNumbersUnique()
    {
        // cidok must not repeat within a centre, whatever the year. Counting distinct pokdoklad
        // lets the lines of one voucher share it.
        EXPECT_EQ(count("select count(*) from (select cidok from pokladna group by cidok, stredisko "
                        "having count(distinct pokdoklad) > 1) d"),
                  0);
        // cidokrok may repeat in another year. The year is that of zedne, so a reversal made in
        // January counts with the voucher it reverses.
        EXPECT_EQ(count("select count(*) from (select cidokrok from pokladna group by cidokrok, stredisko, year(zedne) "
                        "having count(distinct pokdoklad) > 1) d"),
                  0);
        // The opposite direction: two vouchers that got the same pokdoklad would show up as two
        // cidok or two centres under one number.
        EXPECT_EQ(count("select count(*) from (select pokdoklad from pokladna group by pokdoklad "
                        "having count(distinct cidok) > 1 or count(distinct stredisko) > 1) d"),
                  0);
    }

    testsupport::TestDatabase database;
    testsupport::ScriptedDialogs dialogs;
};

TEST_F(Reversal, ThreeLineReceiptReversedLineByLine)
{
    const Line source{.cidok = 4, .cidokrok = 4};
    // An earlier voucher, so that the source is not the first of its centre and the next free
    // number is 5.
    voucher({.cidok = 3, .cidokrok = 3});
    const QString number = voucher(source, 3);

    const ReversalResult result = createReversal(c(), dialogs, request(number, source));
    ASSERT_EQ(result.status, ReversalStatus::Stored);
    EXPECT_EQ(dialogs.texts(), QStringList{kReversalQuestion});
    EXPECT_EQ(dialogs.messages.at(0).caption, kReversalCaption);
    EXPECT_EQ(dialogs.messages.at(0).buttons, shell::kOkZpet);
    // Number 5 follows the source's 4, which makes 2024901005.
    EXPECT_EQ(result.pokdoklad, entry::pokdoklad(2024, "9", "01", 5));

    // Sorted by cislo because the loop below expects line i in the i-th row.
    auto r =
        c().query("select cislo, kc, zakl, zaok, dan, text, zedne, datum, datumzauct, cidok, cidokrok, id, "
                  "fik, pkp, bkp, rezim, provoz, kasa, typ, pohyb from pokladna where pokdoklad = ? order by cislo",
                  {db::text(result.pokdoklad.toStdString())});
    ASSERT_EQ(r.rowCount(), 3u);
    for (int i = 1; r.next(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.toInt("cislo"), i);
        // Each line is negated by itself: -121, -242 and -363. zaok is -0.4 in all three, as the
        // source does not scale it.
        EXPECT_DOUBLE_EQ(r.toDouble("kc"), -121.0 * i);
        EXPECT_DOUBLE_EQ(r.toDouble("zakl"), -100.0 * i);
        EXPECT_DOUBLE_EQ(r.toDouble("zaok"), -0.4);
        EXPECT_DOUBLE_EQ(r.toDouble("dan"), -21.0 * i);
        EXPECT_EQ(r.text("text"), "STORNO - Tržba " + std::to_string(i));
        // The voucher date is the source's, while datum on the next line is the time of the
        // reversal.
        EXPECT_EQ(r.text("zedne").substr(0, 10), "2024-03-01");
        EXPECT_EQ(r.text("datum"), "2024-05-02 09:30:00");
        EXPECT_EQ(r.text("datumzauct"), "1900-01-01 00:00:00");
        EXPECT_EQ(r.toInt("cidok"), 5);
        EXPECT_EQ(r.toInt("cidokrok"), 5);
        EXPECT_GT(r.toInt("id"), 0);
        EXPECT_EQ(r.text("typ"), "P1");
        EXPECT_EQ(r.text("pohyb"), "P");
        // The source has values in these columns, so NULL shows that a receipt's reversal does not
        // inherit them.
        for (const char *code : {"fik", "pkp", "bkp", "rezim", "provoz", "kasa"})
            EXPECT_TRUE(r.isNull(code)) << code << " of a receipt's reversal";
    }
    // Positive amounts, the old text, fik and cidok still match all three lines, so nothing was
    // written back to the source.
    EXPECT_EQ(count("select count(*) from pokladna where pokdoklad = '" + number.toStdString() +
                    "' and kc > 0 and text like 'Tržba %' and fik = 'fik-1' and cidok = 4"),
              3)
        << "the source voucher is unchanged";
    // The working table is emptied once the reversal is stored, yet still exists, or this query
    // would fail.
    EXPECT_EQ(count("select count(*) from _pokl03"), 0);
    expectNumbersUnique();
}

TEST_F(Reversal, AnExpenditureKeepsTheEetCodesOfItsSource)
{
    // pohyb "V" makes request set receipt to false, and here the codes are copied instead of left
    // NULL.
    const Line source{.pohyb = "V"};
    const QString number = voucher(source);
    ASSERT_EQ(createReversal(c(), dialogs, request(number, source)).status, ReversalStatus::Stored);
    EXPECT_EQ(count("select count(*) from pokladna where kc < 0 and fik = 'fik-1' and pkp = 'pkp-1' and "
                    "bkp = 'bkp-1' and rezim = 0 and provoz = '11' and kasa = 'K1'"),
              1);
}

TEST_F(Reversal, TheQuestionWarnsOfAPostedVoucher)
{
    // The stored voucher is the same in every case. What varies is the date in the request, and
    // that is what decides whether the warning precedes the question.
    struct Case {
        const char *datumzauct;  // nullptr: NULL
        QString question;
    };
    // 30 June 2017 counts as posted and puts the warning line in front. 1 January 1900 means not
    // posted, just as no date does.
    const std::vector<Case> cases = {
        {"2017-06-30 00:00:00", kReversalPosted + "\n" + kReversalQuestion},
        {"1900-01-01 00:00:00", kReversalQuestion},
        {nullptr, kReversalQuestion},
    };
    const QString number = voucher({});
    for (const Case &k : cases) {
        // A null pointer cannot be printed as a name, so that case gets one.
        SCOPED_TRACE(k.datumzauct ? k.datumzauct : "NULL");
        dialogs.messages.clear();
        // Set again for each case: with no button scripted the question would be answered OK and
        // the reversal stored, spoiling the count for the next case.
        dialogs.buttons = {2};  // Zpět
        ReversalRequest r = request(number);
        // For the NULL case the field of the request stays as it was created, without a date.
        if (k.datumzauct)
            r.datumzauct = QDate::fromString(QString(k.datumzauct).left(10), "yyyy-MM-dd");
        EXPECT_EQ(createReversal(c(), dialogs, r).status, ReversalStatus::Refused);
        EXPECT_EQ(dialogs.texts(), QStringList{k.question});
        EXPECT_EQ(dialogs.messages.at(0).icon, shell::DialogIcon::Question);
        EXPECT_EQ(count("select count(*) from pokladna"), 1);
    }
}

TEST_F(Reversal, RefusalsStoreNothing)
{
    struct Case {
        const char *name;
        QString centre, filter;
        double kc;
        QString text;
    };
    // In each case the refusal is the only message, so the question is not reached. In the last
    // one the stored line is still +121; the negative amount in the request is enough to refuse.
    const std::vector<Case> cases = {
        {"centre 00", "00", "", 121, QStringLiteral("V režimu střediska 00 nelze vytvářet doklady!")},
        {"type filter", "01", "P1", 121, QStringLiteral("Vyfiltrovaný typ dokladu P1! Nelze vytvářet doklady")},
        {"a reversal line", "01", "", -121, kReversalOfReversal},
    };
    const QString number = voucher({});
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        dialogs.messages.clear();
        // Starts from a request that would be accepted, so the refusal can come only from the
        // three fields set below.
        ReversalRequest r = request(number);
        r.centre = k.centre;
        r.typeFilter = k.filter;
        r.kc = k.kc;
        EXPECT_EQ(createReversal(c(), dialogs, r).status, ReversalStatus::Refused);
        EXPECT_EQ(dialogs.texts(), QStringList{k.text});
        EXPECT_EQ(dialogs.messages.at(0).caption, kReversalCaption);
        EXPECT_EQ(count("select count(*) from pokladna"), 1);
    }
}

TEST_F(Reversal, AZeroAmountPasses)
{
    // Zero is the edge of the rule that refuses negative amounts: it is not taken for a reversal
    // line.
    const Line source{.kc = 0, .zakl = 0, .zaok = 0, .dan = 0};
    const QString number = voucher(source);
    EXPECT_EQ(createReversal(c(), dialogs, request(number, source)).status, ReversalStatus::Stored);
    EXPECT_EQ(count("select count(*) from pokladna where text like 'STORNO - %'"), 1);
}

TEST_F(Reversal, TheThousandthVoucherOfAYearDoesNotTakeTheNextCentresNumber)
{
    // Occupies the number that plain addition would reach: 2024901000 + 1000 = 2024902000, which
    // belongs to centre 02.
    voucher({.centre = "02", .cidok = 1, .cidokrok = 0});  // 2024902000
    voucher({.cidok = 998, .cidokrok = 998});
    // The highest cidokrok that fits into three digits; the reversal needs 1000.
    const Line source{.cidok = 999, .cidokrok = 999};
    const QString number = voucher(source);
    const ReversalResult result = createReversal(c(), dialogs, request(number, source));
    ASSERT_EQ(result.status, ReversalStatus::Stored);
    // The last three digits go back to 000 and the thousand is carried into the first digit, 2
    // becoming 3, so the centre's digits stay 01.
    EXPECT_EQ(result.pokdoklad, "3024901000");
    expectNumbersUnique();
}

TEST_F(Reversal, AJanuaryReversalOfADecemberVoucherAsTheFirstActionOfTheYear)
{
    // 2017's vouchers of the centre, the last of them dated 28 December.
    for (int n = 1; n <= 4; ++n)
        voucher({.cidok = n, .cidokrok = n, .zedne = "2017-12-01", .datum = "2017-12-01 10:00:00"});
    const Line source{.cidok = 5, .cidokrok = 5, .zedne = "2017-12-28", .datum = "2017-12-28 10:00:00"};
    const QString number = voucher(source);
    ReversalRequest r = request(number, source);
    // The reversal is made in 2018, where the centre has no voucher yet.
    r.now = QDateTime(QDate(2018, 1, 2), QTime(8, 0));

    const ReversalResult result = createReversal(c(), dialogs, r);
    ASSERT_EQ(result.status, ReversalStatus::Stored);
    // zedne is copied from the source, so the count goes on in 2017: after 5 comes 6, not 1 of the
    // new year.
    EXPECT_EQ(result.pokdoklad, "2017901006") << "counted in the year the number carries";
    EXPECT_EQ(count("select cidok from pokladna where text like 'STORNO%'"), 6) << "cidok runs on over the years";
    // datum does take the day of the reversal, so the two dates of this voucher lie in different
    // years.
    EXPECT_EQ(count("select year(datum) from pokladna where text like 'STORNO%'"), 2018);
    expectNumbersUnique();
}

// Two workstations reversing vouchers of one centre while a third commits
// new ones: no number is ever shared.
TEST_F(Reversal, RacingReversalsAndCommitsNeverShareANumber)
{
    constexpr int kPerStation = 200;
    std::vector<QString> sources;
    // Five vouchers in each of two years, so two yearly counters run at once. cidok covers 1 to 10
    // without a gap, which the final counts depend on.
    for (int n = 1; n <= 5; ++n) {
        sources.push_back(voucher({.cidok = n, .cidokrok = n, .zedne = "2023-12-20", .datum = "2023-12-20 10:00:00"}));
        sources.push_back(
            voucher({.cidok = 5 + n, .cidokrok = n, .zedne = "2024-01-10", .datum = "2024-01-10 10:00:00"}));
    }
    // Atomic because three threads add to it.
    std::atomic<int> failures{0};
    // Runs as one workstation, with its own connection, dialogs and working table. The fixture's
    // connection is left alone while the threads run; from the fixture they use just request and
    // the database options.
    const auto reversing = [&](QString w) {
        db::Connection conn;
        conn.connect(database.options());
        conn.execute("set sql_mode=\"\"");
        testsupport::ScriptedDialogs answers;  // every question answered "OK"
        for (int i = 0; i < kPerStation; ++i) {
            // Goes round the ten sources, so each is reversed 20 times per station. Reversing the
            // same voucher again is accepted.
            ReversalRequest r = request(sources[static_cast<std::size_t>(i) % sources.size()]);
            // Must differ between the stations, or they would overwrite each other's lines.
            r.workingTable = w;
            // Long enough for a station to wait its turn; giving up on a busy lock would count as
            // a failure.
            r.lockWaitSeconds = 60;
            if (createReversal(conn, answers, r).status != ReversalStatus::Stored)
                ++failures;
        }
    };
    const auto committing = [&] {
        db::Connection conn;
        conn.connect(database.options());
        conn.execute("set sql_mode=\"\"");
        const QString w = QStringLiteral("_pokl09");
        for (int i = 0; i < kPerStation; ++i) {
            // Made anew for each voucher, dated 2024, so the commits compete with the reversals of
            // the 2024 sources for the same yearly counter.
            entry::createWorkingTableForNewVoucher(conn, w, "01", QDate(2024, 1, 15));
            // cidok and cidokrok are 0 here; the numbers are given when the voucher is committed.
            conn.execute("update _pokl09 set pohyb = 'P', typ = 'P1', text = 'Tržba', kc = 100, zakl = 100, "
                         "stredisko = '01', cidok = 0, cidokrok = 0");
            entry::CommitSettings s;
            s.centre = "01";
            s.identifier = "9";
            s.lockWaitSeconds = 60;
            if (entry::commitVoucher(conn, w, s).status != entry::CommitStatus::Stored)
                ++failures;
        }
    };
    std::thread a(reversing, QString("_pokl01"));
    std::thread b(reversing, QString("_pokl02"));
    std::thread committer(committing);
    // All three must have finished before the counts, and the lambdas refer to local variables of
    // this test.
    a.join();
    b.join();
    committer.join();
    EXPECT_EQ(failures.load(), 0);
    // 10 sources and 3 times 200 new vouchers, 610 together. By year that is 5 + 200 = 205 for
    // 2023 and 5 + 200 + 200 = 405 for 2024, so neither counter reaches 1000.
    constexpr int kVouchers = 10 + 3 * kPerStation;
    EXPECT_EQ(count("select count(distinct pokdoklad) from pokladna"), kVouchers);
    EXPECT_EQ(count("select count(distinct cidok) from pokladna"), kVouchers);
    // 610 different values with 610 as the highest: the numbers run from 1 without a gap, so none
    // was lost either.
    EXPECT_EQ(count("select max(cidok) from pokladna"), kVouchers);
    expectNumbersUnique();
}

}  // namespace
