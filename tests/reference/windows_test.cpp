// "Definice dokladů" and "Seznam DIČ" inside the main window, on the real
// database: what the user sees and does, and what reaches pokl_typd, the type
// lists and seznamic.txt.
#include "entry/taxidfile.h"
#include "entry/voucherentrywindow.h"
#include "entry/wiring.h"
#include "reference/taxidlistwindow.h"
#include "reference/vouchertypeswindow.h"
#include "reference/wiring.h"
#include "shell/busywindow.h"
#include "support/controls.h"
#include "support/mainwindowfixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <functional>

// Operates the voucher types window and the tax id list as a user would, by clicks and keys, and
// then looks at the database, the file and the main window's lists. The windows are modal and
// block the call that opens them, so withWindow runs a test's step from a timer inside that call's
// event loop. TypeWindow starts a whole MainWindow on a test database; TaxIdWindow needs just a
// list window and a file in a temporary folder. Messages go to ScriptedDialogs, which keeps them
// for the checks and gives the answers set beforehand. An ASSERT inside a step leaves that step
// alone, and withWindow then closes the window so that the test can go on.
inline void PrintTo(const QString &s, std::ostream *out)
{
    *out << '"' << s.toStdString() << '"';
}

using namespace reference;

namespace {

// Runs `action`; when a window of type W under `owner` comes up modally
// meanwhile, `step` works in it (a window left open is closed with the
// cancel result). True when it came up.
template <class W>
bool withWindow(QObject &owner, const std::function<void()> &action, const std::function<void(W &)> &step)
{
    // The timer's handler refers to locals of this call. That holds because action() does not
    // return before the modal window is closed, and poll is destroyed on the way out.
    bool shown = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *w = owner.findChild<W *>();
        // A window object stays under its owner after it is closed, so finding it is not enough;
        // it has to be visible.
        if (shown || !w || !w->isVisible())
            return;
        shown = true;
        // Stopped before the step, because the step may run event loops of its own, in which the
        // timer would fire again.
        poll.stop();
        step(*w);
        // Without this a step that leaves the window open, or breaks off at an ASSERT, would block
        // action() for good.
        if (w->isVisible())
            w->reject();
    });
    poll.start();
    action();
    return shown;
}

// The current folder of the test for the while, for sloupce.ini.
class CurrentFolder {
public:
    CurrentFolder() : previous_(QDir::currentPath()) { QDir::setCurrent(dir.path()); }
    // The body runs before the members are destroyed, so the process has left the folder by the
    // time QTemporaryDir removes it.
    ~CurrentFolder() { QDir::setCurrent(previous_); }
    QTemporaryDir dir;

private:
    QString previous_;
};

// The texts of the busy windows shown while it lives.
class BusyWatch : public QObject {
public:
    // A filter on the application sees the events of every widget in this thread, so the busy
    // window need not be known in advance.
    BusyWatch() { qApp->installEventFilter(this); }
    ~BusyWatch() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The text is read at the moment of showing: one entry for each time a busy window comes
        // up, even if it is gone again at once.
        if (event->type() == QEvent::Show)
            if (auto *busy = qobject_cast<BusyWindow *>(watched))
                texts << busy->messageLabel->text();
        // The event goes on to its receiver; the watch only looks.
        return false;
    }
};

// Columns are looked up by field, as the centre's column is there only in the all-centres mode; -1
// when the grid has no such field.
int columnOf(const TypeGridModel &m, const char *field)
{
    for (int c = 0; c < m.columnCount(); ++c)
        if (m.columns().at(c).field == QLatin1String(field))
            return c;
    return -1;
}

// Goes through the model as a cell editor does, but past the editor's own limits, so that unfit
// values can be put in. The row is then in edit and not yet posted; saving, navPost or a move to
// another row tries to post it.
void edit(VoucherTypesWindow &w, int row, const char *field, const QString &value)
{
    TypeGridModel &m = *w.model();
    w.typesGrid->setCurrentIndex(m.index(row, columnOf(m, field)));
    ASSERT_TRUE(m.setData(m.index(row, columnOf(m, field)), value, Qt::EditRole));
}

// The text field of the cell editor open in the grid.
QLineEdit *openEditor(QTableView &grid)
{
    // A view places its cell editors directly on the viewport. The search stays at that level so
    // that the field inside a combo box is reached through its combo.
    for (QWidget *w : grid.viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible())
            continue;  // one closed before, not yet deleted
        if (auto *combo = qobject_cast<QComboBox *>(w))
            return combo->lineEdit();
        if (auto *line = qobject_cast<QLineEdit *>(w))
            return line;
    }
    // A cell that opened no editor ends here; the caller has to check for it before typing.
    return nullptr;
}

QStringList titles(const VoucherTypesWindow &w)
{
    QStringList t;
    for (int c = 0; c < w.model()->columnCount(); ++c)
        t << w.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return t;
}

// Takes the display text, which includes what is typed in a row still in edit, so it can differ
// from the stored value.
QStringList columnTexts(const VoucherTypesWindow &w, const char *field)
{
    QStringList t;
    for (int r = 0; r < w.model()->rowCount(); ++r)
        t << w.model()->index(r, columnOf(*w.model(), field)).data().toString();
    return t;
}

// The titles for one centre; the all-centres mode appends "stř." as a twelfth.
const QStringList kTitles{"typ", "zkratka",      "sazba",  "popis", "pokladna", "základ",
                          "DPH", "zaokrouhlení", "kod DP", "VS",    "EET"};

class TypeWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TH goes in before AB, so by number TH comes first, while the window, ordering by
        // zkratka, shows AB first. The tests use this to tell the two orders apart.
        c().execute("insert into pokl_typd (stredisko, typ, zkratka, popis, pokladna, zaklad, dph, zaok, sazba) values "
                    "('02','V','NAK','Nákup','211','501','343','548','V'),"
                    "('01','P','TH','Tržba hotově','211','602','343','548','0'),"
                    "('01','V','PHM','Výdej – PHM','211','501','343','548','V'),"
                    "('01','P','AB','Zálohy','211','324','343','548','0'),"
                    "('02','P','TR','Tržba','211','602','343','548','0')");
    }
    db::Connection &c() { return database.connection(); }
    // The window under test is not handed this connection, so what a query finds here has really
    // reached the server.
    std::vector<std::string> lines(const std::string &sql)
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
    // The numbers are compared along with the values, so a table written anew with the same types
    // would not pass as untouched.
    std::vector<std::string> table() { return lines("select * from pokl_typd order by id"); }

    // The centre comes from the settings file and decides the mode: "00" shows all centres, "01"
    // just its own.
    std::unique_ptr<MainWindow> start(const QByteArray &centre)
    {
        folder.writeSettings("[TForm1]\r\ncst_Text=" + centre + "\r\n");
        auto w = makeWindow(folder, dialogs);
        // Connected before start(), so that the windows are attached when the signal comes. The
        // form is the context object, so the connection ends with it.
        QObject::connect(&w->actions(), &shell::RegisterActions::createWindows, w.get(), [form = w.get()] {
            entry::attachEntryWindow(*form);
            attachReference(*form);
        });
        // EXPECT, since an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(w->start());
        return w;
    }
    // trigger() returns when the window has closed again, so the caller may check the database
    // right after. False means that the window never came up.
    bool withDefinitions(MainWindow &w, const std::function<void(VoucherTypesWindow &)> &step)
    {
        return withWindow<VoucherTypesWindow>(
            w, [&] { w.actions().openTypeDefinitions->trigger(); }, step);
    }

    // The order of the members matters: folder is initialised from the options of database, which
    // must therefore stand before it. A test's own window is a local and is gone before any of
    // these.
    CurrentFolder current;
    testsupport::TestDatabase database;
    ProgramFolder folder{database.options()};
    // Answers are set in buttons and count from 1 in the order the buttons are shown; messages
    // keeps what the program said until a test clears it.
    ScriptedDialogs dialogs;
};

TEST_F(TypeWindow, OneCentreShowsAndReplacesOnlyItsTypesAndTheListsFollowInTheDatabasesOrder)
{
    auto w = start("01");
    const std::vector<std::string> centre02 = lines("select * from pokl_typd where stredisko = '02' order by id");
    ASSERT_TRUE(withDefinitions(*w, [&](VoucherTypesWindow &d) {
        EXPECT_EQ(d.windowTitle(), "Definice dokladů");
        EXPECT_EQ(titles(d), kTitles);
        EXPECT_EQ(columnTexts(d, "zkratka"), QStringList({"AB", "TH", "PHM"}));
        // The layout file belongs to the all-centres mode; one centre must not create it.
        EXPECT_FALSE(QFile::exists(current.dir.filePath("sloupce.ini")));

        d.navInsert->click();  // stored at once, before anything is typed
        EXPECT_EQ(lines("select stredisko, typ, zkratka, sazba, popis, pokladna, zaklad, dph, zaok, koddp, vs, id "
                        "from _pokl_typd order by radek desc limit 1"),
                  std::vector<std::string>{"01|V||0|||||||N|0"});
        // The three types of the centre have the rows 0 to 2, so the added one is row 3.
        edit(d, 3, "typ", "P");
        edit(d, 3, "zkratka", "ZB");
        edit(d, 3, "popis", "Banka");
        // The rate class typed into the grid's editor, in lower case.
        const QModelIndex rate = d.model()->index(3, columnOf(*d.model(), "sazba"));
        d.typesGrid->setCurrentIndex(rate);
        QTest::keyClicks(d.typesGrid, "s");  // typing replaces the cell's "0"
        auto *editor = d.typesGrid->findChild<QComboBox *>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(QStringList({editor->itemText(0), editor->itemText(1), editor->itemText(2), editor->itemText(3)}),
                  QStringList({"0", "S", "N", "V"}));
        EXPECT_EQ(editor->currentText(), "s");
        // The editor is still open with a lower-case "s". Saving has to take the value over, post
        // the row and then write back; "ZB|S|Banka" below shows that it did.
        d.saveButton->click();
    }));
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(lines("select * from pokl_typd where stredisko = '02' order by id"), centre02);
    EXPECT_EQ(lines("select zkratka, sazba, popis from pokl_typd where stredisko = '01' order by zkratka"),
              (std::vector<std::string>{"AB|0|Zálohy", "PHM|V|Výdej – PHM", "TH|0|Tržba hotově", "ZB|S|Banka"}));
    // Unchanged types keep their numbers; the new one comes last, not by description.
    EXPECT_EQ(w->receiptTypes(), QStringList({"TH Tržba hotově;211;602;343;548;0;;N", "AB Zálohy;211;324;343;548;0;;N",
                                              "ZB Banka;;;;;S;;N"}));
    EXPECT_EQ(w->expenditureTypes(), QStringList({"PHM Výdej – PHM;211;501;343;548;V;;N"}));
    // The entry window offers them so.
    EXPECT_TRUE(withWindow<VoucherEntryWindow>(
        *w, [&] { control<QPushButton>(*w, "newVoucherButton")->click(); },
        [](VoucherEntryWindow &d) {
            // The movement decides which types are on offer: "P" brings in the receipts.
            d.movementBox->setCurrentText("P");
            QStringList offered;
            for (int i = 0; i < d.typeBox->count(); ++i)
                offered << d.typeBox->itemText(i);
            EXPECT_EQ(offered, QStringList({"TH Tržba hotově", "AB Zálohy", "ZB Banka"}));
        }));
}

TEST_F(TypeWindow, AllCentresShowTheCentreColumnAndReplaceTheWholeTable)
{
    auto w = start("00");
    ASSERT_TRUE(withDefinitions(*w, [&](VoucherTypesWindow &d) {
        EXPECT_EQ(titles(d), QStringList(kTitles) << "stř.");
        // Written while the window is open, to bring back the usual columns afterwards.
        EXPECT_TRUE(QFile::exists(current.dir.filePath("sloupce.ini")));
        EXPECT_EQ(columnTexts(d, "stredisko"), QStringList({"01", "01", "01", "02", "02"}));
        d.navInsert->click();
        // Row 5 follows the five existing types. The centre can be typed here because the copy
        // covers them all.
        edit(d, 5, "stredisko", "03");
        edit(d, 5, "zkratka", "NEW");
        d.saveButton->click();
    }));
    EXPECT_EQ(lines("select stredisko, zkratka from pokl_typd order by stredisko, zkratka"),
              (std::vector<std::string>{"01|AB", "01|PHM", "01|TH", "02|NAK", "02|TR", "03|NEW"}));
    // The extra column is gone again for the next use.
    auto *d = w->findChild<VoucherTypesWindow *>();
    // The window is kept under the main window after closing, so its grid can be inspected while
    // hidden.
    EXPECT_EQ(titles(*d), kTitles);
    // A layout file gone meanwhile leaves the column, and nothing is told.
    dialogs.messages.clear();
    ASSERT_TRUE(withDefinitions(*w, [&](VoucherTypesWindow &) { QFile::remove(current.dir.filePath("sloupce.ini")); }));
    EXPECT_EQ(titles(*d), QStringList(kTitles) << "stř.");
    // The column left over from the last use must not be added a second time: twelve titles, not
    // thirteen.
    ASSERT_TRUE(withDefinitions(
        *w, [&](VoucherTypesWindow &shown) { EXPECT_EQ(titles(shown), QStringList(kTitles) << "stř."); }));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TypeWindow, AWrongRateClassKeepsTheWindowOpenWithTheRowInEdit)
{
    auto w = start("01");
    const std::vector<std::string> before = table();
    ASSERT_TRUE(withDefinitions(*w, [&](VoucherTypesWindow &d) {
        // In the second round the row is still in edit from the first; the messages are cleared so
        // that each round sees just its own.
        for (const QString &wrong : {QStringLiteral("0S"), QString()}) {
            dialogs.messages.clear();
            edit(d, 0, "popis", "Zálohy přijaté");
            edit(d, 0, "sazba", wrong);
            d.saveButton->click();
            ASSERT_EQ(dialogs.texts(), QStringList{"Sazba jen 0, N nebo V!"});
            EXPECT_EQ(dialogs.messages.front().caption, "Pokladna");
            EXPECT_TRUE(d.isVisible());
            // The refused row stays the one in edit, with the good description and the bad rate
            // both kept, so the user has only the rate to correct.
            EXPECT_EQ(d.model()->editRow(), 0);
            EXPECT_EQ(columnTexts(d, "popis").front(), "Zálohy přijaté");
            EXPECT_EQ(columnTexts(d, "sazba").front(), wrong);
            // Moving to another row is refused as well.
            d.navNext->click();
            QCoreApplication::processEvents();  // the refusal moves back once the view is done
            EXPECT_EQ(d.typesGrid->currentIndex().row(), 0);
        }
        // One valid value is enough: the description typed before is still pending and is stored
        // along with it.
        edit(d, 0, "sazba", "n");
        d.saveButton->click();
        EXPECT_FALSE(d.isVisible());
    }));
    EXPECT_EQ(lines("select sazba, popis from pokl_typd where zkratka = 'AB'"),
              std::vector<std::string>{"N|Zálohy přijaté"});
}

// The server would cut a longer value without a word: the post refuses it
// with the column's limit as this database's schema gives it (a wider
// "popis" here), and an editor takes no more than its column holds; what
// is shown is what is stored.
TEST_F(TypeWindow, AValueLongerThanItsColumnIsRefusedAndTheEditorsTakeNoMore)
{
    // Altered before the program starts, so that it meets the wider column from the beginning and
    // a limit fixed at 60 would show.
    c().execute("alter table pokl_typd modify popis varchar(80) not null default ''");
    // All centres, because the column "středisko" can be edited only in this mode.
    auto w = start("00");
    const std::vector<std::string> before = table();
    ASSERT_TRUE(withDefinitions(*w, [&](VoucherTypesWindow &d) {
        struct Case {
            const char *field;
            QString value;
            QString refusal;
        };
        // The messages follow the Czech plural: 1 znak, 3 and 4 znaky, 15 and 80 znaků. The last
        // case is short enough for its column and fails on the character alone.
        const std::vector<Case> cases{
            {"stredisko", "0345", "Sloupec „stř.“ pojme nejvýš 3 znaky, zadáno je 4."},
            {"popis", QString(81, 'x'), "Sloupec „popis“ pojme nejvýš 80 znaků, zadáno je 81."},
            {"pokladna", "2111002111002111", "Sloupec „pokladna“ pojme nejvýš 15 znaků, zadáno je 16."},
            {"koddp", "A1234", "Sloupec „kod DP“ pojme nejvýš 4 znaky, zadáno je 5."},
            {"eet", "AN", "Sloupec „EET“ pojme nejvýš 1 znak, zadáno je 2."},
            {"popis", "Ωmega", "Sloupec „popis“ nepojme znak „Ω“ (ukládá se v kódování windows-1250)."},
        };
        for (const Case &k : cases) {
            SCOPED_TRACE(k.field);
            dialogs.messages.clear();
            // Set through the model, past the editor's limit, so it is the post itself that has to
            // refuse.
            edit(d, 0, k.field, k.value);
            d.saveButton->click();
            ASSERT_EQ(dialogs.texts(), QStringList{k.refusal});
            EXPECT_EQ(dialogs.messages.front().icon, shell::DialogIcon::Warning);
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.model()->editRow(), 0);
            EXPECT_EQ(columnTexts(d, k.field).front(), k.value);  // shown whole, as typed
            // Gives up the edit, so that the next case starts from the stored row and its message
            // names its own column.
            d.navCancel->click();
        }
        EXPECT_EQ(table(), before);
        dialogs.messages.clear();

        // Typed at the keyboard, the editors stop at the column's width.
        struct Typed {
            const char *field;
            QString keys, kept;
        };
        // One key too many or more for each column: four for three places, ninety for eighty,
        // sixteen for fifteen, two for the single rate class.
        const std::vector<Typed> typed{{"stredisko", "0345", "034"},
                                       {"popis", QString(90, 'y'), QString(80, 'y')},
                                       {"zaklad", "5010050100501005", "501005010050100"},
                                       {"sazba", "vn", "v"}};
        for (const Typed &k : typed) {
            SCOPED_TRACE(k.field);
            d.typesGrid->setCurrentIndex(d.model()->index(0, columnOf(*d.model(), k.field)));
            // The first key goes to the grid and replaces the old value; the others are sent to
            // the editor that has opened by then.
            QTest::keyClick(d.typesGrid, k.keys.at(0).toLatin1());  // opens the editor with the first key
            QLineEdit *editor = openEditor(*d.typesGrid);
            ASSERT_NE(editor, nullptr);
            QTest::keyClicks(editor, k.keys.mid(1));
            EXPECT_EQ(editor->text(), k.kept);
            // Posting with the editor open takes its text over first; the rate "v" comes back as
            // "V".
            d.navPost->click();
            EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();
            EXPECT_EQ(columnTexts(d, k.field).front(), k.field == QLatin1String("sazba") ? k.kept.toUpper() : k.kept);
        }
        // Row 1 is TH of centre 01, which is why the second line below carries its 602 and rate 0.
        edit(d, 1, "popis", QString(61, 'z'));  // more than pokl_typd's usual 60, within this one's 80
        d.saveButton->click();
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();
        EXPECT_FALSE(d.isVisible());
    }));
    EXPECT_EQ(lines("select stredisko, popis, zaklad, sazba from pokl_typd where length(popis) > 60 order by popis"),
              (std::vector<std::string>{"034|" + std::string(80, 'y') + "|501005010050100|V",
                                        "01|" + std::string(61, 'z') + "|602|0"}));
}

// Every title whole, the short columns as wide as their values can be, and
// every column within the window, in both modes.
TEST_F(TypeWindow, EveryColumnAndItsTitleFitTheWindow)
{
    // The mode is read at the start, so each one needs a main window of its own.
    for (const QByteArray centre : {"01", "00"}) {
        SCOPED_TRACE(centre.constData());
        auto w = start(centre);
        ASSERT_TRUE(withDefinitions(*w, [&](VoucherTypesWindow &d) {
            QCoreApplication::processEvents();  // the view lays out its scroll bars
            QHeaderView *header = d.typesGrid->horizontalHeader();
            ASSERT_EQ(header->count(), centre == "00" ? 12 : 11);
            for (int c = 0; c < header->count(); ++c) {
                const QString title = d.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
                // Four pixels beyond the bare text, so that the title does not touch the edges of
                // its section.
                EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(title) + 4)
                    << title.toStdString();
                // The hint also counts the margins the style puts around a title, which the plain
                // text width leaves out.
                EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << title.toStdString();
            }
            if (centre == "00") {
                const int centreColumn = columnOf(*d.model(), "stredisko");
                // "034" is a value of the full three characters a centre can have.
                EXPECT_GE(header->sectionSize(centreColumn), d.typesGrid->fontMetrics().horizontalAdvance("034") + 4);
            }
            // The sections together must fit the visible part of the grid; the scroll bar's
            // maximum of 0 says the same from the view's side.
            EXPECT_LE(header->length(), d.typesGrid->viewport()->width());
            EXPECT_EQ(d.typesGrid->horizontalScrollBar()->maximum(), 0);
            EXPECT_EQ(d.size(), QSize(806, 306));
        }));
        w.reset();
    }
}

TEST_F(TypeWindow, StornoAfterEditsLeavesTheTypesAndTheListsAsTheyWere)
{
    auto w = start("01");
    const std::vector<std::string> before = table();
    const QStringList receiptTypes = w->receiptTypes(), expenditureTypes = w->expenditureTypes();
    ASSERT_TRUE(withDefinitions(*w, [&](VoucherTypesWindow &d) {
        edit(d, 0, "popis", "Jinak");
        // The first edit is posted, so it is in the working copy and no longer pending when the
        // window is cancelled. Even that must not reach pokl_typd.
        d.navPost->click();
        d.navInsert->click();
        dialogs.buttons = {1};  // "smazat"
        d.typesGrid->setCurrentIndex(d.model()->index(1, 0));
        d.navDelete->click();
        // Three types, one added and one deleted.
        EXPECT_EQ(d.model()->rowCount(), 3);
        d.cancelButton->click();
    }));
    // Storno closes without a write-back, so even the numbers of the types are the same as before.
    EXPECT_EQ(table(), before);
    EXPECT_EQ(w->receiptTypes(), receiptTypes);
    EXPECT_EQ(w->expenditureTypes(), expenditureTypes);
}

TEST_F(TypeWindow, DeletingAsksOnceAndOnlySmazatDeletes)
{
    auto w = start("01");
    ASSERT_TRUE(withDefinitions(*w, [&](VoucherTypesWindow &d) {
        d.typesGrid->setCurrentIndex(d.model()->index(0, 0));
        // The answer is the button's position: 2 is "storno", and the row has to survive it.
        dialogs.buttons = {2};  // "storno"
        d.navDelete->click();
        EXPECT_EQ(d.model()->rowCount(), 3);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages.front().text, "Opravdu smazat vybranou předkontaci?");
        EXPECT_EQ(dialogs.messages.front().buttons, QStringList({"smazat", "storno"}));
        dialogs.buttons = {1};
        d.navDelete->click();
        // Two clicks and two questions in total, so neither deletion asked twice.
        EXPECT_EQ(dialogs.messages.size(), 2u);
        EXPECT_EQ(columnTexts(d, "zkratka"), QStringList({"TH", "PHM"}));
        d.saveButton->click();
    }));
    EXPECT_EQ(lines("select zkratka from pokl_typd where stredisko = '01' order by zkratka"),
              (std::vector<std::string>{"PHM", "TH"}));
}

// The server refuses the write-back (here a trigger, as a database kept
// read-only would): the window stays with the user's edits and the message;
// "Zapsat" again stores them once the server takes them, "Storno" leaves
// everything as it was.
TEST_F(TypeWindow, AFailedWriteBackKeepsTheWindowWithTheEditsToTryAgainOrCancel)
{
    auto w = start("01");
    const std::vector<std::string> before = table();
    const QStringList receiptTypes = w->receiptTypes();
    // Raised again for each round, as the step drops the trigger before it ends; creating one that
    // still exists would fail.
    const auto refuseTypes = [&] {
        c().execute("create trigger no_types before insert on pokl_typd for each row "
                    "signal sqlstate '45000' set message_text = 'typy jen pro čtení'");
    };
    // Storno goes first because it leaves the table unchanged, so the second round can be measured
    // against the same `before`.
    for (const bool tryAgain : {false, true}) {
        SCOPED_TRACE(tryAgain ? "Zapsat again" : "Storno");
        dialogs.messages.clear();
        refuseTypes();
        ASSERT_TRUE(withDefinitions(*w, [&](VoucherTypesWindow &d) {
            edit(d, 0, "popis", "Jinak");
            // Going to a new row posts the edit of row 0, so the working copy already holds
            // "Jinak" when the write-back fails.
            d.navInsert->click();
            edit(d, 3, "zkratka", "NEW");
            d.saveButton->click();
            ASSERT_EQ(dialogs.texts(), QStringList{"typy jen pro čtení"});
            EXPECT_EQ(dialogs.messages.front().icon, shell::DialogIcon::Stop);
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(columnTexts(d, "popis").front(), "Jinak");
            EXPECT_EQ(columnTexts(d, "zkratka"), QStringList({"AB", "TH", "PHM", "NEW"}));
            // The old types must be back in full, although a write-back replaces the centre's
            // types.
            EXPECT_EQ(table(), before);
            c().execute("drop trigger no_types");
            if (tryAgain) {
                // The same working copy is written once more, with nothing typed again in between.
                d.saveButton->click();
                EXPECT_FALSE(d.isVisible());
            } else {
                d.cancelButton->click();
            }
        }));
        // Still the one message of the failed attempt; neither the retry nor Storno adds another.
        EXPECT_EQ(dialogs.messages.size(), 1u);
        if (!tryAgain) {
            EXPECT_EQ(table(), before);
            EXPECT_EQ(w->receiptTypes(), receiptTypes);
        }
    }
    EXPECT_EQ(lines("select zkratka, popis from pokl_typd where stredisko = '01' order by zkratka"),
              (std::vector<std::string>{"AB|Jinak", "NEW|", "PHM|Výdej – PHM", "TH|Tržba hotově"}));
    // NEW is missing here because an added row has typ V, so it counts as an expenditure. AB was
    // changed and got a new number, which keeps it behind TH.
    EXPECT_EQ(w->receiptTypes(),
              QStringList({"TH Tržba hotově;211;602;343;548;0;;N", "AB Jinak;211;324;343;548;0;;N"}));
}

TEST_F(TypeWindow, ACopyThatCannotBeMadeEndsTheCommandWithTheServersMessage)
{
    auto w = start("01");
    c().execute("create view _pokl_typd as select 1 as x");  // no table can take its name
    // The command has to stop before the window is shown, hence false.
    EXPECT_FALSE(withDefinitions(*w, [](VoucherTypesWindow &) {}));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages.front().text.contains("_pokl_typd")) << dialogs.texts().join('\n').toStdString();
    c().execute("drop view _pokl_typd");
}

TEST_F(TypeWindow, OpsatSortsTheRowsAndExportsThemWhereTheUserChooses)
{
    auto w = start("01");
    QTemporaryDir out;
    ASSERT_TRUE(withDefinitions(*w, [&](VoucherTypesWindow &d) {
        BusyWatch busy;
        QStringList viewed;
        QString suggested;
        // One choice for each click on the export button, taken from the front.
        std::deque<ExportChoice> choices{{ExportFormat::Csv, ExportAction::Save},
                                         {ExportFormat::Html, ExportAction::View},
                                         {ExportFormat::Clipboard, ExportAction::Save}};
        // The function stands in for the export dialog. While it runs the button must be disabled,
        // so that a second export cannot start inside the first.
        d.chooseExport = [&]() -> std::optional<ExportChoice> {
            EXPECT_FALSE(d.exportButton->isEnabled());
            const ExportChoice c = choices.front();
            choices.pop_front();
            return c;
        };
        // Keeps the last name it was asked with. After three exports that is still the csv one, as
        // neither viewing nor the clipboard asks where to save.
        d.saveFileName = [&](const QString &name) {
            suggested = name;
            return out.filePath("typy.csv");
        };
        // Takes the place of the program that would show the file, and reports success.
        d.openFile = [&](const QString &path) {
            viewed << path;
            return true;
        };
        // The real busy window, so that BusyWatch has something to see: one for each of the three
        // exports.
        d.makeBusy = shell::busyWindow(&d);
        for (int i = 0; i < 3; ++i)
            d.exportButton->click();
        EXPECT_TRUE(d.exportButton->isEnabled());
        EXPECT_EQ(busy.texts, QStringList({"Zpracovávám...", "Zpracovávám...", "Zpracovávám..."}));
        // By stredisko, typ, popis; the grid keeps that order.
        EXPECT_EQ(columnTexts(d, "zkratka"), QStringList({"TH", "AB", "PHM"}));
        EXPECT_EQ(suggested, "typy_dokladu.csv");
        QFile csv(out.filePath("typy.csv"));
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        const QByteArray bytes = csv.readAll();
        // The byte order mark tells a spreadsheet that the text is UTF-8; its three bytes are
        // skipped before the records are split.
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList records = QString::fromUtf8(bytes.mid(3)).split("\r\n");
        // Record 0 is the header line, filled up with commas to the grid's eleven columns; record
        // 1 holds the titles and the types start at 2.
        EXPECT_EQ(records.at(0), "Typy pokladních dokladů,,,,,,,,,,");
        EXPECT_EQ(records.at(2), "P,TH,0,Tržba hotově,211,602,343,548,,N,N");
        EXPECT_EQ(records.at(4), "V,PHM,V,Výdej – PHM,211,501,343,548,,N,N");
        ASSERT_EQ(viewed.size(), 1);
        // A file made just for viewing goes to the window's own folder and not to a place the user
        // is asked for.
        EXPECT_TRUE(viewed.front().startsWith(d.viewFolder() + "/"));
        EXPECT_TRUE(QFile::exists(viewed.front()));
        EXPECT_TRUE(QApplication::clipboard()->text().contains("V\tPHM\tV\tVýdej – PHM\t211"));
        d.cancelButton->click();
    }));
}

TEST(ExportTabulky, WordIsPreselectedAndTheClipboardHasNothingToView)
{
    // The dialog is never shown; its buttons and the format are worked directly, so no event loop
    // is needed.
    ExportDialog d;
    EXPECT_EQ(d.windowTitle(), "Export tabulky");
    EXPECT_EQ(d.saveButton->text(), "Export &do souboru");
    EXPECT_EQ(d.viewButton->text(), "&Prohlížet");
    EXPECT_EQ(d.format(), ExportFormat::Word);
    EXPECT_EQ(d.formats->count(), 10);
    d.setFormat(ExportFormat::Clipboard);
    EXPECT_FALSE(d.viewButton->isEnabled());
    d.setFormat(ExportFormat::Sylk);
    d.saveButton->click();
    // Checked with ASSERT because the next lines read the optional, which would be undefined if it
    // were empty.
    ASSERT_TRUE(d.choice());
    EXPECT_EQ(d.choice()->format, ExportFormat::Sylk);
    EXPECT_EQ(d.choice()->action, ExportAction::Save);
}

// ---- Seznam DIČ ----

class TaxIdWindow : public ::testing::Test {
protected:
    QString file() const { return dir.filePath("seznamic.txt"); }
    // Replaces the whole file, so a test that wants to append a line passes read() plus the line.
    void write(const QByteArray &bytes)
    {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read()
    {
        QFile f(file());
        // "(none)" keeps a missing file apart from an empty one in the comparisons.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }
    // The entries in the order shown, one as "CZ1|A"; the order is part of what the tests compare.
    QStringList shown(const TaxIdListWindow &w)
    {
        QStringList rows;
        for (const TaxIdEntry &e : w.entries())
            rows << e.number + "|" + e.description;
        return rows;
    }
    // Runs the whole command, from reading the file to writing it back. The result is empty when
    // nothing was taken over, and `opened` tells whether the window came up at all.
    std::optional<std::pair<QString, QString>> pick(const std::function<void(TaxIdListWindow &)> &step)
    {
        std::optional<std::pair<QString, QString>> chosen;
        opened = withWindow<TaxIdListWindow>(
            owner, [&] { chosen = pickTaxId(window, dialogs, file()); }, step);
        return chosen;
    }
    static void select(TaxIdListWindow &w, int row) { w.taxIdList->setCurrentItem(w.taxIdList->topLevelItem(row)); }

    QTemporaryDir dir;
    QWidget owner;
    // Owned by `owner`, which deletes it. One window serves all the openings of a test, so its
    // order and scroll position carry over from one to the next.
    TaxIdListWindow &window = *new TaxIdListWindow(&owner);
    ScriptedDialogs dialogs;
    bool opened = false;
};

TEST_F(TaxIdWindow, TakingOverFillsNumberAndDescriptionAndLeavesTheFileAsItWas)
{
    write("CZ12345678;Stavebniny Žďár s.r.o.\r\n");
    const auto chosen = pick([&](TaxIdListWindow &w) {
        EXPECT_EQ(w.windowTitle(), "Seznam DIČ");
        EXPECT_EQ(w.taxIdList->headerItem()->text(0), "dič");
        EXPECT_EQ(w.taxIdList->headerItem()->text(1), "popis");
        // At least the layout's width, and the whole number visible.
        const int numberWidth = w.taxIdList->header()->sectionSize(0);
        EXPECT_GE(numberWidth, 70);
        EXPECT_GE(numberWidth, w.taxIdList->fontMetrics().horizontalAdvance("CZ12345678"));
        EXPECT_TRUE(w.byDescriptionAction->isChecked());
        select(w, 0);
        w.takeButton->click();
    });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, (std::pair<QString, QString>("CZ12345678", "Stavebniny Žďár s.r.o.")));
    // A file already in the written form must come back byte for byte.
    EXPECT_EQ(read(), QByteArray("CZ12345678;Stavebniny Žďár s.r.o.\r\n"));
    // Closing empties the list; the next opening reads the file again.
    EXPECT_EQ(window.taxIdList->topLevelItemCount(), 0);
}

// The numbers are what the cashier picks by: the list opens at its left
// edge, also when the descriptions are wider than the window and the list
// was scrolled to the right when it was last open.
TEST_F(TaxIdWindow, TheListOpensAtItsLeftEdge)
{
    write("CZ12345678;Stavebniny a velkoobchod se stavebním materiálem Žďár nad Sázavou s.r.o.\r\n"
          "CZ87654321;Kovo\r\n");
    // The first round leaves the list scrolled to the right, and the second has to undo that.
    for (int opening = 0; opening < 2; ++opening) {
        pick([&](TaxIdListWindow &w) {
            QCoreApplication::processEvents();
            // Makes sure there is something to scroll; otherwise the value 0 below would prove
            // nothing.
            EXPECT_GT(w.taxIdList->horizontalScrollBar()->maximum(), 0);  // wider than the window
            EXPECT_EQ(w.taxIdList->horizontalScrollBar()->value(), 0);
            EXPECT_EQ(w.taxIdList->header()->sectionViewportPosition(0), 0);
            w.taxIdList->horizontalScrollBar()->setValue(w.taxIdList->horizontalScrollBar()->maximum());
            w.cancelButton->click();
        });
        EXPECT_TRUE(opened);
    }
}

TEST_F(TaxIdWindow, WithoutASelectedRowNeitherWayOfTakingOverClosesTheWindow)
{
    write("CZ1;A\r\nCZ2;B\r\n");
    const auto chosen = pick([&](TaxIdListWindow &w) {
        // Nothing is selected when the list opens, so the button, the menu action and the double
        // click all have to do nothing.
        w.takeButton->click();
        EXPECT_TRUE(w.isVisible());
        w.takeAction->trigger();
        EXPECT_TRUE(w.isVisible());
        w.entryDoubleClicked();
        EXPECT_TRUE(w.isVisible());
        w.deleteAction->trigger();  // nothing selected: nothing deleted
        EXPECT_EQ(w.entries().size(), 2u);
        select(w, 1);
        w.entryDoubleClicked();
        EXPECT_FALSE(w.isVisible());
    });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->first, "CZ2");
}

TEST_F(TaxIdWindow, WhatTheWindowDidIsWrittenBackInTheShownOrderAlsoAfterStorno)
{
    struct Case {
        const char *name;
        QByteArray file;
        std::function<void(TaxIdWindow &, TaxIdListWindow &)> step;
        QByteArray written;
    };
    // The description order is checked at opening but sorts nothing by itself: the first case
    // keeps the order of its file, and only triggering the action sorts. A line with a third field
    // loses it, a line with just a number gains an empty description, and bare line feeds become
    // CR LF.
    const std::vector<Case> cases{
        {"deleted, then storno", "CZ1;A\r\nCZ2;B\r\nCZ3;C\r\n",
         [](TaxIdWindow &t, TaxIdListWindow &w) {
             t.select(w, 1);
             w.deleteAction->trigger();
             w.cancelButton->click();
         },
         "CZ1;A\r\nCZ3;C\r\n"},
        // Czech order: "ch" after "h".
        {"podle čísla", "D1;d\r\nCH1;ch\r\nH1;h\r\nC1;c\r\n",
         [](TaxIdWindow &, TaxIdListWindow &w) {
             w.byNumberAction->trigger();
             EXPECT_TRUE(w.byNumberAction->isChecked());
             w.cancelButton->click();
         },
         "C1;c\r\nD1;d\r\nH1;h\r\nCH1;ch\r\n"},
        {"podle popisu", "CZ1;Zeleň\r\nCZ2;Čistírna\r\nCZ3;Auto\r\n",
         [](TaxIdWindow &, TaxIdListWindow &w) {
             w.byDescriptionAction->trigger();
             w.cancelButton->click();
         },
         "CZ3;Auto\r\nCZ2;Čistírna\r\nCZ1;Zeleň\r\n"},
        {"three fields", "CZ1;A;navíc\nCZ2\n", [](TaxIdWindow &, TaxIdListWindow &w) { w.cancelButton->click(); },
         "CZ1;A\r\nCZ2;\r\n"},
        {"empty lines dropped", "\r\nCZ1;A\r\n\r\n  \r\nCZ2;B\r\n\r\n",
         [](TaxIdWindow &, TaxIdListWindow &w) {
             // The line of two blanks counts as empty too.
             EXPECT_EQ(w.entries().size(), 2u);
             w.cancelButton->click();
         },
         "CZ1;A\r\nCZ2;B\r\n"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        write(k.file);
        pick([&](TaxIdListWindow &w) { k.step(*this, w); });
        EXPECT_TRUE(opened);
        EXPECT_EQ(read(), k.written);
        // The window is shared by the cases, and a number order left in force would sort the list
        // of the next one.
        window.selectDescriptionMode();
    }
}

// The Windows programs of the suite share the file: it goes back in the
// encoding it came in, through the window and through the entry's writer
// alike; a new file is UTF-8.
TEST_F(TaxIdWindow, TheFileIsWrittenBackInTheEncodingItWasReadIn)
{
    struct Case {
        const char *name;
        QByteArray file;
        QByteArray written;
    };
    // "Škoda Plzeň", "Žďár" and "Nový dodavatel" in each encoding.
    const QByteArray bom = "\xEF\xBB\xBF";
    // In a literal a hex escape runs on for as long as hex digits follow. It ends properly here
    // because k, r, a blank or another escape comes next; a text going on with a to f would need
    // the literal split.
    const std::vector<Case> cases{
        {"windows-1250", "CZ2;\x8Akoda Plze\xF2\r\nCZ1;\x8E\xEF\xE1r\r\n",
         "CZ1;\x8E\xEF\xE1r\r\nCZ2;\x8Akoda Plze\xF2\r\nCZ3;Nov\xFD dodavatel\r\n"},
        {"UTF-8", "CZ2;Škoda Plzeň\r\nCZ1;Žďár\r\n", "CZ1;Žďár\r\nCZ2;Škoda Plzeň\r\nCZ3;Nový dodavatel\r\n"},
        {"UTF-8 with a byte order mark", bom + "CZ2;Škoda Plzeň\r\nCZ1;Žďár\r\n",
         bom + "CZ1;Žďár\r\nCZ2;Škoda Plzeň\r\nCZ3;Nový dodavatel\r\n"},
        // A UTF-8 file a Windows program added to: each line read as it is,
        // the whole written for the Windows programs.
        {"UTF-8 with a windows-1250 line", "CZ2;Škoda Plzeň\r\nCZ1;\x8E\xEF\xE1r\r\n",
         "CZ1;\x8E\xEF\xE1r\r\nCZ2;\x8Akoda Plze\xF2\r\nCZ3;Nov\xFD dodavatel\r\n"},
        {"no file", QByteArray(), "CZ3;Nový dodavatel\r\n"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        QFile::remove(file());
        // A null array means that there is no file at all, which is not the same as an empty one.
        if (!k.file.isNull())
            write(k.file);
        // The entry's writer goes first and appends CZ3. It has to recognise the encoding on its
        // own, before the window reads the result.
        entry::rememberTaxId(file(), "CZ3", "Nový dodavatel");
        if (!k.file.isNull()) {
            pick([&](TaxIdListWindow &w) {
                // Whatever the bytes, the window shows the same characters, and in the file's
                // order.
                EXPECT_EQ(shown(w), QStringList({"CZ2|Škoda Plzeň", "CZ1|Žďár", "CZ3|Nový dodavatel"}));
                // Sorting changes the order, so the bytes compared at the end come from the
                // window's own write and not from the writer's.
                w.byNumberAction->trigger();
                w.cancelButton->click();
            });
            EXPECT_TRUE(opened);
        }
        EXPECT_EQ(read(), k.written);
        window.selectDescriptionMode();
    }
}

// A character windows-1250 has not got cannot go into such a file: the
// user is told which, and the file stays as it was.
TEST_F(TaxIdWindow, ACharacterTheFilesEncodingCannotHoldIsToldAndTheFileStays)
{
    // The byte 0x8A cannot begin a character in UTF-8, so the file can only be taken for a
    // windows-1250 one.
    const QByteArray windows1250 = "CZ1;\x8Akoda\r\n";
    write(windows1250);
    try {
        entry::rememberTaxId(file(), "CZ2", "Ωmega s.r.o.");
        // Reached only when no exception came; the failure is recorded and the file is still
        // compared below.
        ADD_FAILURE() << "written";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), file() + ": znak „Ω“ nelze zapsat v kódování souboru (windows-1250).");
    }
    EXPECT_EQ(read(), windows1250);
}

TEST_F(TaxIdWindow, TheNumberOrderLastsIntoTheNextOpeningForLinesAddedMeanwhile)
{
    write("CZ2;B\r\nCZ1;A\r\n");
    pick([](TaxIdListWindow &w) {
        w.byNumberAction->trigger();
        w.cancelButton->click();
    });
    // Added as the last line, so that its place at the top of the list must come from sorting.
    write(read() + "CZ0;nový\r\n");  // the entry window remembers one more
    pick([&](TaxIdListWindow &w) {
        EXPECT_EQ(shown(w), QStringList({"CZ0|nový", "CZ1|A", "CZ2|B"}));
        // The number order holds for one more opening and then gives way to the description order.
        EXPECT_TRUE(w.byDescriptionAction->isChecked());
        w.cancelButton->click();
    });
    // "podle popisu" was in force at the close: the next opening keeps the file's order.
    write(read() + "CZ00;další\r\n");
    pick([&](TaxIdListWindow &w) {
        // By number CZ00 would stand before CZ1; being last, it shows that nothing was sorted this
        // time.
        EXPECT_EQ(shown(w).last(), "CZ00|další");
        w.cancelButton->click();
    });
}

TEST_F(TaxIdWindow, NoFileOrAnEmptyOneOpensNothing)
{
    EXPECT_FALSE(pick([](TaxIdListWindow &) {}));
    EXPECT_FALSE(opened);
    // A file with nothing but an empty line has no entries and counts as no list.
    write("\r\n");
    EXPECT_FALSE(pick([](TaxIdListWindow &) {}));
    EXPECT_FALSE(opened);
}

// A folder nobody may write in, root included (the immutable flag), for the
// life of the object.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString &path) : path_(path)
    {
        ::chmod(path.toLocal8Bit().constData(), 0555);
        // Root is not held back by the permission bits, so the folder is made immutable as well.
        // Not every file system allows that; the outcome is remembered for the destructor.
        if (::geteuid() == 0)
            immutable_ = QProcess::execute("chattr", {"+i", path}) == 0;
    }
    ~ReadOnlyFolder()
    {
        // The flag has to go first, since the mode of an immutable folder cannot be changed.
        if (immutable_)
            QProcess::execute("chattr", {"-i", path_});
        ::chmod(path_.toLocal8Bit().constData(), 0755);
    }
    // Tries a real write, because neither chmod nor chattr says for certain that writing is
    // stopped.
    bool holds() const
    {
        QFile probe(QDir(path_).filePath("probe"));
        if (!probe.open(QIODevice::WriteOnly))
            return true;
        probe.remove();
        return false;
    }

private:
    QString path_;
    bool immutable_ = false;
};

TEST_F(TaxIdWindow, AFailedWriteIsToldWithTheSystemsMessageAndTheChoiceStands)
{
    write("CZ1;A\r\nCZ2;B\r\n");
    // A local, so the folder is writable again before the fixture's QTemporaryDir removes it.
    const ReadOnlyFolder readOnly(dir.path());
    if (!readOnly.holds())
        GTEST_SKIP() << "this system lets the test write in a read-only folder";
    const auto chosen = pick([&](TaxIdListWindow &w) {
        select(w, 0);
        w.deleteAction->trigger();
        w.takeButton->click();  // nothing selected after the delete
        // CZ1 is gone, so row 0 is now CZ2.
        select(w, 0);
        w.takeButton->click();
    });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->first, "CZ2");
    // The failed write gives one message and does not take back the choice, which the caller still
    // receives.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages.front().icon, shell::DialogIcon::Stop);
    EXPECT_TRUE(dialogs.messages.front().text.contains(file())) << dialogs.messages.front().text.toStdString();
    // A read-only folder does not stop an existing file from being overwritten in place; the
    // failure expected here rests on the writer having to create a new file beside it.
    EXPECT_EQ(read(), QByteArray("CZ1;A\r\nCZ2;B\r\n"));
}

TEST_F(TypeWindow, TheEntryWindowsQuestionMarkButtonFillsDicAndIdentifikFromTheTaxIdList)
{
    auto w = start("01");
    QFile f(QDir(w->programDir()).filePath("seznamic.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CZ9;Devítka\r\n");
    // Closed so that the text is on the disk before the program reads it.
    f.close();
    bool listed = false;
    EXPECT_TRUE(withWindow<VoucherEntryWindow>(
        *w, [&] { control<QPushButton>(*w, "newVoucherButton")->click(); },
        [&](VoucherEntryWindow &d) {
            // The list opens from within the entry window, so a second withWindow runs inside the
            // step of the first, with its own timer. The main window is the owner for both, as the
            // search goes through all its descendants.
            listed = withWindow<TaxIdListWindow>(
                *w, [&] { d.findTaxIdButton->click(); },
                [](TaxIdListWindow &list) {
                    list.taxIdList->setCurrentItem(list.taxIdList->topLevelItem(0));
                    list.takeButton->click();
                });
            // The number goes into the tax id field, the description into the party's.
            EXPECT_EQ(d.taxIdEdit->text(), "CZ9");
            EXPECT_EQ(d.partyEdit->text(), "Devítka");
        }));
    // Checked outside the steps, so that a list that never came up is reported as such.
    EXPECT_TRUE(listed);
}

}  // namespace

// A main of its own, since widgets need a QApplication that lives throughout the tests.
int main(int argc, char **argv)
{
    // Has to come before the QApplication, which picks its platform when constructed; "offscreen"
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
