// The side lists read a page at a time: over several pages, for one centre
// and for all, they show every line in the order the whole statement gives,
// the newest at the end; rows not read yet come after the drawing; a line
// is found on a page not read yet; an older book gets the list index.
#include "support/controls.h"
#include "support/mainwindowfixture.h"

#include "shell/cashbookview.h"
#include "shell/sqlconnect.h"

#include <QSignalSpy>
#include <QTest>

#include <vector>

namespace {

// 1500 lines, receipts and expenditures, centres 01 and 02; two lines a
// voucher and four every eleven hours, so entry times and vouchers repeat
// and their order rests on the id, and the pages run over six months; two
// lines without an entry time.
void fillBook(db::Connection &c)
{
    c.execute("insert into pokladna (pokdoklad, cidok, cislo, pohyb, typ, kc, platba, stredisko, datum, zedne, text) "
              "select lpad(seq div 2, 6, '0'), seq div 2, seq mod 2 + 1, if(seq mod 5 = 0, 'V', 'P'), 'PT', seq, "
              "'HOTOVĚ', if(seq mod 3 = 0, '02', '01'), '2024-01-01' + interval (seq div 4) * 11 hour, "
              "'2024-01-01', 't' from seq_1_to_1500");
    c.execute("update pokladna set datum = null where id in (700, 701)");
}

// A book whose summary cannot be made: the lists count their lines themselves.
void withoutSummary(db::Connection &c)
{
    for (const char *name : {"pokladna_souhrn_ai", "pokladna_souhrn_ad", "pokladna_souhrn_au"})
        c.execute(std::string("drop trigger ") + name);
    c.execute("drop table pokl_souhrn");
    c.execute("create table pokl_souhrn (id int primary key)");
}

// The ids of a list's lines as the whole statement orders them, ties by id.
std::vector<qint64> expectedIds(db::Connection &c, const std::string &centre)
{
    std::string sql = "select id from pokladna where pohyb = 'P'";
    std::vector<db::Param> params;
    if (centre != "00") {
        sql += " and stredisko = ?";
        params.push_back(db::text(centre));
    }
    db::ResultSet r = c.query(sql + " order by datum, pokdoklad, id", params);
    std::vector<qint64> ids;
    while (r.next())
        ids.push_back(r.toInt("id"));
    return ids;
}

}  // namespace

class SideListPagesTest : public QObject {
    Q_OBJECT

private slots:
    void everyLineInOrderOverSeveralPages_data()
    {
        QTest::addColumn<QString>("centre");
        QTest::addColumn<bool>("summary");
        QTest::newRow("one centre") << QStringLiteral("01") << true;
        QTest::newRow("all centres") << QStringLiteral("00") << true;
        QTest::newRow("one centre, counted") << QStringLiteral("01") << false;
        QTest::newRow("all centres, counted") << QStringLiteral("00") << false;
    }

    void everyLineInOrderOverSeveralPages()
    {
        QFETCH(QString, centre);
        QFETCH(bool, summary);
        testsupport::TestDatabase t;
        fillBook(t.connection());
        if (!summary)
            withoutSummary(t.connection());
        const std::vector<qint64> ids = expectedIds(t.connection(), centre.toStdString());
        QVERIFY(ids.size() > 3 * registry::CashBookModel::kPageSize);
        ProgramFolder folder(t.options());
        folder.writeSettings("[TForm1]\r\ncst_Text=" + centre.toUtf8() + "\r\n");
        ScriptedDialogs dialogs;
        auto w = makeWindow(folder, dialogs);
        QVERIFY(w->start());
        QCOMPARE(w->bookSource() == registry::BookSource::Summary, summary);
        const registry::CashBookModel &receipts = w->rows(shell::List::Receipts);
        QVERIFY(receipts.isPaged());
        QCOMPARE(receipts.rowCount(), static_cast<int>(ids.size()));
        QCOMPARE(w->currentRow(shell::List::Receipts), receipts.rowCount() - 1);
        // Read from the end back, so pages are counted from both ends.
        for (int r = receipts.rowCount() - 1; r >= 0; --r)
            QCOMPARE(receipts.fieldInt(r, QStringLiteral("id")), ids[static_cast<std::size_t>(r)]);
        // The lines are those of the statement, amounts and dates as shown.
        db::ResultSet whole =
            t.connection().query("select kc, datum from pokladna where id = ?", {db::integer(ids[5])});
        QVERIFY(whole.next());
        QCOMPARE(receipts.data(receipts.index(5, 1)).toString(), QString::number(whole.toDouble("kc"), 'f', 2));
        QVERIFY(dialogs.messages.empty());
        w->close();
    }

    void rowsNotReadYetComeAfterTheDrawing()
    {
        testsupport::TestDatabase t;
        fillBook(t.connection());
        const std::vector<qint64> ids = expectedIds(t.connection(), "01");
        ProgramFolder folder(t.options());
        folder.writeSettings("[TForm1]\r\ncst_Text=01\r\n");
        ScriptedDialogs dialogs;
        auto w = makeWindow(folder, dialogs);
        QVERIFY(w->start());
        const registry::CashBookModel &receipts = w->rows(shell::List::Receipts);
        // The newest lines are there at once, with their bands.
        const int last = receipts.rowCount() - 1;
        QVERIFY(!receipts.data(receipts.index(last, 0)).toString().isEmpty());
        // A row in the middle is asked for while drawing: read afterwards.
        QSignalSpy changed(&receipts, &QAbstractItemModel::dataChanged);
        const QModelIndex middle = receipts.index(300, 0);
        QVERIFY(receipts.data(middle).toString().isEmpty());
        QTRY_VERIFY(!changed.isEmpty());
        db::ResultSet line =
            t.connection().query("select pokdoklad from pokladna where id = ?", {db::integer(ids[300])});
        QVERIFY(line.next());
        QCOMPARE(receipts.data(middle).toString(), QString::fromStdString(line.text("pokdoklad")));
        w->close();
    }

    void aLineIsFoundOnAPageNotReadYet_data()
    {
        QTest::addColumn<bool>("summary");
        QTest::newRow("by the summary") << true;
        QTest::newRow("counted") << false;
    }

    void aLineIsFoundOnAPageNotReadYet()
    {
        QFETCH(bool, summary);
        testsupport::TestDatabase t;
        fillBook(t.connection());
        if (!summary)
            withoutSummary(t.connection());
        const std::vector<qint64> ids = expectedIds(t.connection(), "00");
        ProgramFolder folder(t.options());
        folder.writeSettings("[TForm1]\r\ncst_Text=00\r\n");
        ScriptedDialogs dialogs;
        auto w = makeWindow(folder, dialogs);
        QVERIFY(w->start());
        auto *receipts = control<shell::CashBookView>(*w, "receiptList");
        // Without an entry time (first), repeated times and vouchers, the
        // middle, each from a list that has read only its newest lines.
        // The first line of a month and the last of the month before it too.
        db::ResultSet boundary = t.connection().query(
            "select count(*) from pokladna where pohyb = 'P' and (datum is null or datum < '2024-03-01')");
        const int firstOfMarch = static_cast<int>(boundary.toInt(0, 0));
        for (const int row : {0, 1, 2, 3, 301, 302, firstOfMarch - 1, firstOfMarch, static_cast<int>(ids.size()) - 2}) {
            receipts->reopen(w->connection());
            receipts->moveToLine(ids[static_cast<std::size_t>(row)]);
            QCOMPARE(receipts->currentRow(), row);
        }
        // An expenditure is not in the receipt list: the row stays.
        db::ResultSet v = t.connection().query("select min(id) from pokladna where pohyb = 'V'");
        receipts->moveToLine(v.toInt(0, 0));
        QCOMPARE(receipts->currentRow(), static_cast<int>(ids.size()) - 2);
        // A sort reads the list whole and keeps every line.
        receipts->rows()->sortByColumn(1);
        QVERIFY(!receipts->rows()->isPaged());
        QCOMPARE(receipts->rows()->rowCount(), static_cast<int>(ids.size()));
        QCOMPARE(receipts->rows()->fieldInt(0, QStringLiteral("kc")), 1);
        QVERIFY(dialogs.messages.empty());
        w->close();
    }

    void anOlderBookGetsTheListIndex()
    {
        testsupport::TestDatabase t;
        t.connection().execute("alter table pokladna drop key ix_pokladna_seznam_vse");
        const auto hasIndex = [&] {
            return t.connection()
                       .query("show index from pokladna where key_name = 'ix_pokladna_seznam_vse'")
                       .rowCount() == 3;
        };
        QVERIFY(!hasIndex());
        shell::upkeepSchema(t.connection());
        QVERIFY(hasIndex());
        // Once there, it is left alone.
        shell::upkeepSchema(t.connection());
        QVERIFY(hasIndex());
    }
};

QTEST_MAIN(SideListPagesTest)
#include "sidelistpages_test.moc"
