// The corrections on the main window's pop-up menu, against a stand-in for
// the main window: what each command reads of the selected row, what it
// refreshes, and a database error shown with the server's text.

#include "corrections/cancellation.h"
#include "corrections/reversal.h"
#include "corrections/wiring.h"
#include "shell/registercontext.h"
#include "support/scripteddialogs.h"
#include "support/testdb.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The main window of centre 01, workstation 03, its side lists read from
// the database with one row selected in each.
class FakeRegister : public shell::RegisterContext {
public:
    // Keeps only a reference to the connection, so whatever owns the connection has to outlive
    // this object.
    explicit FakeRegister(db::Connection &connection) : connection_(connection) { settings_.idnt = 9; }

    QWidget *owner() override { return &window; }
    shell::RegisterActions &actions() override { return actions_; }
    shell::Dialogs &dialogs() override { return scripted; }
    db::Connection &connection() override { return connection_; }
    QString currentCentre() const override { return QStringLiteral("01"); }
    QString workingTable() const override { return QStringLiteral("_pokl03"); }
    QString programDir() const override { return folder.path(); }
    QString settingsFile() const override { return folder.filePath(QStringLiteral("tilo05.INI")); }
    shell::Settings settings() const override { return settings_; }
    QStringList receiptTypes() const override { return {}; }
    QStringList expenditureTypes() const override { return {}; }
    const registry::CashBookModel &rows(shell::List list) const override
    {
        // Anything other than Receipts is answered from the expenditures, and currentRow() divides
        // the lists the same way, so a row number and the list it indexes stay together.
        return list == shell::List::Receipts ? receipts_ : expenditures_;
    }
    int currentRow(shell::List list) const override
    {
        return list == shell::List::Receipts ? receiptRow : expenditureRow;
    }
    QString menuMovement() const override { return pohyb; }
    QString typeFilter() const override { return {}; }
    registry::Period period() const override { return {}; }
    int periodColumn() const override { return 0; }
    int viewState() const override { return 0; }
    int currentLine() const override { return 0; }
    void setCurrentLine(int) override {}
    QString updateResult() const override { return QStringLiteral("N"); }
    void setUpdateResult(const QString &) override {}
    void refreshLists() override { refreshed << "all"; }
    void refreshList(shell::List list) override
    {
        refreshed << (list == shell::List::Receipts ? "receipts" : "expenditures");
    }
    void refreshBalance() override { refreshed << "balance"; }
    void loadVoucherTypes() override {}

    // The side lists as the main window reads them.
    void readLists()
    {
        // A selected row is an index into this order. Sorted by id, row 0 is the line stored
        // first, which is what lets the tests pick a voucher by number.
        const char *sql = "select pokdoklad, kc, datum, typ, cidok, id, datumzauct from pokladna where pohyb = ? "
                          "order by id";
        // The lists are a snapshot. The refresh methods only record that they were called, so a
        // line deleted or added afterwards shows up here only when readLists() runs again.
        receipts_.setRows(connection_.query(sql, {db::text("P")}));
        expenditures_.setRows(connection_.query(sql, {db::text("V")}));
    }

    QWidget window;
    testsupport::ScriptedDialogs scripted;
    QString pohyb = QStringLiteral("P");
    // -1 means that no row is selected. A command that looked at the wrong list would therefore
    // find nothing to work on.
    int receiptRow = -1, expenditureRow = -1;
    // Refresh calls in the order they arrive. The tests compare the whole list, so an extra,
    // missing or swapped refresh fails them.
    QStringList refreshed;

private:
    db::Connection &connection_;
    shell::RegisterActions actions_;
    shell::Settings settings_;
    registry::CashBookModel receipts_{{}, QColor()};
    registry::CashBookModel expenditures_{{}, QColor()};
    QTemporaryDir folder;
};

class CorrectionsMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without strict mode the server fills in a required column the insert leaves out.
        // stored() names only some of the columns.
        c().execute("set sql_mode=\"\"");
        corrections::attachCorrections(main);
    }
    db::Connection &c() { return database.connection(); }

    // The wording is the same for each line, so a negative kc is all that marks a reversal line
    // here. A voucher counts as posted when the test passes a later datumzauct than the default.
    void stored(const char *pokdoklad, const char *pohyb, double kc, const char *datumzauct = "1900-01-01")
    {
        c().execute("insert into pokladna (cislo, pokdoklad, cidok, cidokrok, stredisko, zedne, datum, pohyb, kc, "
                    "zakl, text, datumzauct, eet, platba) values (1, ?, 1, 1, '01', '2024-03-01', "
                    "'2024-03-01 10:00:00', ?, ?, ?, 'Tržba', ?, 'N', 'HOTOVĚ')",
                    {db::text(pokdoklad), db::text(pohyb), db::number(kc), db::number(kc), db::text(datumzauct)});
    }
    std::int64_t count(const std::string &sql)
    {
        auto r = c().query(sql);
        // -1 cannot be mistaken for a real count if the query yields no row.
        return r.next() ? r.toInt(0, 0) : -1;
    }

    // Must stay above main, which takes a reference to this connection when it is constructed and
    // is destroyed first.
    testsupport::TestDatabase database;
    FakeRegister main{c()};
};

TEST_F(CorrectionsMenu, CancellingRefreshesTheListTheMenuWasOpenedOnAndTheBalance)
{
    stored("2024901001", "P", 100);
    stored("2024901002", "V", 40);
    main.readLists();
    // The movement chooses the list: with "V" the command has to use expenditureRow, while
    // receiptRow is still -1.
    main.pohyb = "V";
    main.expenditureRow = 0;
    main.actions().cancelLastVoucher->trigger();
    // The question is the only dialog, and the deletion checked below shows that its scripted
    // answer let the command go on.
    EXPECT_EQ(main.scripted.texts(), QStringList{corrections::kCancelQuestion});
    EXPECT_EQ(main.refreshed, (QStringList{"expenditures", "balance"}));
    EXPECT_EQ(count("select count(*) from pokladna where pohyb = 'V'"), 0);

    // The receipt list's selected row is now the newest: it goes from there.
    main.refreshed.clear();
    main.pohyb = "P";
    // Row 0 of the receipts is still 2024901001 from the first readLists(), as only the
    // expenditure was deleted.
    main.receiptRow = 0;
    main.actions().cancelLastVoucher->trigger();
    EXPECT_EQ(main.refreshed, (QStringList{"receipts", "balance"}));
    EXPECT_EQ(count("select count(*) from pokladna"), 0);
}

TEST_F(CorrectionsMenu, ReversalOfTheSelectedRowRefreshesTheListsAndTheBalance)
{
    stored("2024901001", "P", 100, "2017-06-30");
    stored("2024901002", "P", -50);
    main.readLists();

    main.receiptRow = 1;  // a reversal line
    main.actions().createReversal->trigger();
    // The refusal is the only message. No question follows it and no refresh is made.
    EXPECT_EQ(main.scripted.texts(), QStringList{corrections::kReversalOfReversal});
    EXPECT_TRUE(main.refreshed.isEmpty());

    main.scripted.messages.clear();
    main.receiptRow = 0;  // posted in 2017
    main.actions().createReversal->trigger();
    // The remark about posting and the question come as one dialog, joined by a line break, not as
    // two.
    EXPECT_EQ(main.scripted.texts(), QStringList{corrections::kReversalPosted + "\n" + corrections::kReversalQuestion});
    // Cancelling refreshes just the list it worked on; a reversal refreshes both through
    // refreshLists().
    EXPECT_EQ(main.refreshed, QStringList({"all", "balance"}));
    // The 100 comes back as -100 with the movement still 'P' and the text prefixed. The stored -50
    // line does not match, so exactly one row is new.
    EXPECT_EQ(count("select count(*) from pokladna where kc = -100 and text = 'STORNO - Tržba' and pohyb = 'P'"), 1);
}

TEST_F(CorrectionsMenu, ADatabaseErrorIsShownAndNothingReachesTheBook)
{
    stored("2024901001", "P", 100);
    main.readLists();
    main.receiptRow = 0;
    // The trigger guards pokladna alone, so the insert into the working table still succeeds and
    // the failure comes at the later step into the book.
    c().execute("create trigger zadny_zapis before insert on pokladna for each row "
                "signal sqlstate '45000' set message_text = 'Zápis odmítnut'");
    main.actions().createReversal->trigger();
    // Message 0 is the question and message 1 the error. The assertion stops the test before at(1)
    // could reach past the end.
    ASSERT_EQ(main.scripted.messages.size(), 2u);
    EXPECT_EQ(main.scripted.messages.at(1).caption, corrections::kReversalCaption);
    EXPECT_TRUE(main.scripted.messages.at(1).text.contains("Zápis odmítnut"))
        << main.scripted.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from pokladna"), 1);
    EXPECT_EQ(count("select count(*) from _pokl03 where kc = -100"), 1) << "the working table keeps the reversal";
    EXPECT_TRUE(main.refreshed.isEmpty());

    main.scripted.messages.clear();
    c().execute("drop trigger zadny_zapis");
    // Now statements on pokladna fail because the table is missing, while the selected row can
    // still be read from the lists in memory.
    c().execute("rename table pokladna to pokladna_jinde");
    main.actions().cancelLastVoucher->trigger();
    // A single message: the error came before any question was put.
    ASSERT_EQ(main.scripted.messages.size(), 1u);
    EXPECT_EQ(main.scripted.messages.at(0).caption, corrections::kCancelCaption);
    EXPECT_TRUE(main.scripted.messages.at(0).text.contains("pokladna"))
        << main.scripted.texts().join('|').toStdString();
    c().execute("rename table pokladna_jinde to pokladna");
    EXPECT_EQ(count("select count(*) from pokladna"), 1);
}

}  // namespace

int main(int argc, char **argv)
{
    // Widgets need a QApplication, and each test constructs one inside FakeRegister, so it has to
    // exist before the tests run.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
