// Cancelling the newest line of a centre against the real database: what
// is refused, and that only that one line goes.

#include "corrections/cancellation.h"
#include "entry/numbering.h"
#include "entry/voucher.h"
#include "support/scripteddialogs.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

using namespace corrections;

namespace {

// Runs cancelLastVoucher against rows stored in pokladna and judges it by two results: the texts
// shown in the scripted dialogs and the ids left in the table. The fixture gives the tests and the
// cancel one shared connection, so a line stored through it is visible to the cancel at once. With
// no buttons scripted, the question counts as answered with OK. The later tests change the data
// while the question is open, or hold the numbering lock on a second connection, to show that the
// conditions are also enforced after the answer.
class Cancellation : public ::testing::Test {
protected:
    // Turns strict mode off for this session, because the inserts below name just a few of the
    // columns.
    void SetUp() override { c().execute("set sql_mode=\"\""); }
    db::Connection &c() { return database.connection(); }

    // A stored line; its id.
    qint64 stored(const char *centre, const char *pokdoklad, const char *pohyb = "P", const char *eet = "N")
    {
        c().execute("insert into pokladna (pokdoklad, stredisko, pohyb, eet, kc, zedne, platba) "
                    "values (?, ?, ?, ?, 100, '2024-03-01', 'HOTOVĚ')",
                    {db::text(pokdoklad), db::text(centre), db::text(pohyb), db::text(eet)});
        // The highest id is the line just inserted, as ids ascend and nothing else inserts between
        // the two statements.
        auto r = c().query("select max(id) from pokladna");
        r.next();
        return r.toInt(0, 0);
    }
    std::vector<qint64> ids()
    {
        std::vector<qint64> v;
        // Sorted by id, so the result can be compared as a whole vector in order of storing.
        auto r = c().query("select id from pokladna order by id");
        while (r.next())
            v.push_back(r.toInt("id"));
        return v;
    }
    bool cancel(const CancelRequest &request) { return cancelLastVoucher(c(), dialogs, request); }
    CancelRequest request(std::optional<qint64> selected, const char *centre = "01")
    {
        // Fields not set here keep their defaults; an empty selectedId stands for no row selected.
        CancelRequest r;
        r.centre = centre;
        r.selectedId = selected;
        return r;
    }

    testsupport::TestDatabase database;
    testsupport::ScriptedDialogs dialogs;
};

TEST_F(Cancellation, OnlyTheLastLineOfTheNewestVoucherGoes)
{
    const qint64 other = stored("02", "2024902001");
    const qint64 a = stored("01", "2024901001");
    const qint64 b = stored("01", "2024901001");
    const qint64 last = stored("01", "2024901001");
    // A newer line of centre 02 lies above the one cancelled, so "newest" has to be judged within
    // the centre and not over the whole table.
    const qint64 otherNewer = stored("02", "2024902002");

    ASSERT_TRUE(cancel(request(last)));
    EXPECT_EQ(dialogs.texts(), QStringList{kCancelQuestion});
    EXPECT_EQ(dialogs.messages.at(0).caption, kCancelCaption);
    EXPECT_EQ(dialogs.messages.at(0).buttons, shell::kOkZpet);
    EXPECT_EQ(dialogs.messages.at(0).icon, shell::DialogIcon::Question);
    EXPECT_EQ(ids(), (std::vector<qint64>{other, a, b, otherNewer}));

    // Repeated, the voucher's lines go one by one.
    EXPECT_TRUE(cancel(request(b)));
    // With its last line gone, b became the newest of centre 01, which is why selecting it is
    // accepted now.
    EXPECT_EQ(ids(), (std::vector<qint64>{other, a, otherNewer}));
}

TEST_F(Cancellation, CentreComparedAsANumber)
{
    // Stored as "1" and requested as "01": compared as text the two would differ and the cancel
    // would be refused.
    const qint64 id = stored("1", "2024901001");
    EXPECT_TRUE(cancel(request(id, "01")));
    EXPECT_TRUE(ids().empty());
}

TEST_F(Cancellation, RefusalsDeleteNothing)
{
    struct Case {
        const char *name;
        // A function rather than a finished request, since the ids exist only once the two lines
        // are stored below the table.
        std::function<CancelRequest(qint64 receipt, qint64 newest)> make;
        std::deque<int> buttons;
        QString text;  // empty: no refusal, only the question answered "Zpět"
    };
    const std::vector<Case> cases = {
        {"Centrum on",
         [&](qint64, qint64 n) {
             auto r = request(n);
             r.centrum = true;
             return r;
         },
         {},
         kCancelCentrum},
        {"type filter",
         [&](qint64, qint64 n) {
             auto r = request(n);
             r.typeFilter = "P1";
             return r;
         },
         {},
         QStringLiteral("Vyfiltrovaný typ dokladu P1! Nelze rušit doklady")},
        {"receipt selected, newest an expenditure",
         [&](qint64 rc, qint64) { return request(rc); },
         {},
         kCancelNotNewest},
        {"no row selected", [&](qint64, qint64) { return request(std::nullopt); }, {}, kCancelNotNewest},
        {"centre without rows", [&](qint64 rc, qint64) { return request(rc, "05"); }, {}, kCancelNotNewest},
        {"centre code not a number",
         [&](qint64, qint64 n) { return request(n, "A1"); },
         {},
         QStringLiteral("Středisko \"A1\" není číslo, doklad nelze zrušit!")},
        {"Zpět", [&](qint64, qint64 n) { return request(n); }, {2}, QString()},
    };
    const qint64 receipt = stored("01", "2024901001", "P");
    // The newest line is an expenditure, so selecting the older receipt has to be refused even
    // though it is the newest receipt.
    const qint64 newest = stored("01", "2024901002", "V");
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // One dialogs object serves the whole loop; without clearing, texts() would still hold the
        // messages of the case before.
        dialogs.messages.clear();
        dialogs.buttons = k.buttons;
        EXPECT_FALSE(cancel(k.make(receipt, newest)));
        if (k.text.isEmpty()) {
            EXPECT_EQ(dialogs.texts(), QStringList{kCancelQuestion});
        } else {
            EXPECT_EQ(dialogs.texts(), QStringList{k.text});
            EXPECT_EQ(dialogs.messages.at(0).caption, kCancelCaption);
        }
        EXPECT_EQ(ids(), (std::vector<qint64>{receipt, newest}));
    }
}

TEST_F(Cancellation, AnEetLineIsNeverDeleted)
{
    const qint64 id = stored("01", "2024901001", "P", "A");
    EXPECT_FALSE(cancel(request(id)));
    // The question comes first and the EET refusal after it, so OK alone does not delete a
    // registered line.
    EXPECT_EQ(dialogs.texts(), QStringList({kCancelQuestion, kCancelEet}));
    EXPECT_EQ(ids(), std::vector<qint64>{id});
}

TEST_F(Cancellation, ALineStoredWhileTheQuestionIsOpenIsNotDeletedInstead)
{
    const qint64 selected = stored("01", "2024901001");
    qint64 newer = 0;
    // Runs while the question is open, as if another workstation stored a line at that moment.
    dialogs.onMessage = [&](const shell::MessageRequest &m) {
        // Limits the insert to the question, so the refusal that follows cannot store a further
        // line.
        if (m.text == kCancelQuestion)
            newer = stored("01", "2024901002");
    };
    EXPECT_FALSE(cancel(request(selected)));
    // In the refusal table this text appears without a question. Here it follows one, so the
    // newest line is looked up again after the answer.
    EXPECT_EQ(dialogs.texts(), QStringList({kCancelQuestion, kCancelNotNewest}));
    EXPECT_EQ(ids(), (std::vector<qint64>{selected, newer}));
}

TEST_F(Cancellation, ALineRegisteredWhileTheQuestionIsOpenIsKept)
{
    const qint64 selected = stored("01", "2024901001");
    // The selected line stays the newest but turns into an EET line, so the eet value must be read
    // after the answer too.
    dialogs.onMessage = [&](const shell::MessageRequest &m) {
        if (m.text == kCancelQuestion)
            c().execute("update pokladna set eet = 'A' where id = ?", {db::integer(selected)});
    };
    EXPECT_FALSE(cancel(request(selected)));
    EXPECT_EQ(dialogs.texts(), QStringList({kCancelQuestion, kCancelEet}));
    EXPECT_EQ(ids(), std::vector<qint64>{selected});
}

// A workstation numbering a voucher of the centre holds the cancel off: the
// line it is storing would be the newest.
TEST_F(Cancellation, WaitsForAVoucherBeingNumberedInTheCentre)
{
    const qint64 id = stored("01", "2024901001");
    db::Connection other;
    other.connect(database.options());
    // Stays in scope to the end of the test, so the lock is still held while cancel runs.
    entry::NumberingLock numbering(other, "01", 5);
    ASSERT_TRUE(numbering.held());
    CancelRequest r = request(id);
    // Keeps the test short: the cancel gives up after this wait instead of the default one.
    r.lockWaitSeconds = 1;
    EXPECT_FALSE(cancel(r));
    EXPECT_EQ(dialogs.texts(), QStringList({kCancelQuestion, entry::kNumberingBusy}));
    EXPECT_EQ(ids(), std::vector<qint64>{id});
}

}  // namespace
