// The lists' grid over three million rows, as the cashier moves in it: keys,
// a row brought into view and found again under the mouse, a click selecting
// the whole row and a double click naming it.
#include "shell/linesview.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

namespace {

class ManyRows : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3000000; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(QString::number(index.row())) : QVariant();
    }
};

struct Grid {
    Grid()
    {
        view.setModel(&model);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::SingleSelection);
        for (int c = 0; c < 3; ++c)
            view.setColumnWidth(c, 60);
        view.resize(220, 16 * 10 + 60);
        view.show();
    }
    ManyRows model;
    shell::LinesView view;
};

}  // namespace

class LinesViewTest : public QObject {
    Q_OBJECT

private slots:
    void keysMoveTheCurrentRow_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("to");  // -1: the last row; -2: a page below from
        QTest::newRow("down") << 5 << int(Qt::Key_Down) << 0 << 6;
        QTest::newRow("up") << 5 << int(Qt::Key_Up) << 0 << 4;
        QTest::newRow("up at the first row") << 0 << int(Qt::Key_Up) << 0 << 0;
        QTest::newRow("down at the last row") << -1 << int(Qt::Key_Down) << 0 << -1;
        QTest::newRow("page down") << 100 << int(Qt::Key_PageDown) << 0 << -2;
        QTest::newRow("ctrl+end") << 7 << int(Qt::Key_End) << int(Qt::ControlModifier) << -1;
        QTest::newRow("ctrl+home") << 2999990 << int(Qt::Key_Home) << int(Qt::ControlModifier) << 0;
        QTest::newRow("end stays in the row") << 42 << int(Qt::Key_End) << 0 << 42;
    }

    void keysMoveTheCurrentRow()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, to);
        Grid g;
        QVERIFY(QTest::qWaitForWindowExposed(&g.view));
        const int last = g.model.rowCount() - 1;
        const int start = from < 0 ? last : from;
        g.view.setCurrentIndex(g.model.index(start, 0));
        const int pageRows = std::max(1, g.view.viewport()->height() / g.view.rowHeight());
        QTest::keyClick(&g.view, static_cast<Qt::Key>(key), static_cast<Qt::KeyboardModifiers>(modifiers));
        const int expected = to == -1 ? last : to == -2 ? start + pageRows : to;
        QCOMPARE(g.view.currentIndex().row(), expected);
        // The current row is in view and selected whole.
        QVERIFY(g.view.viewport()->rect().contains(g.view.visualRect(g.view.currentIndex()).center()));
        QCOMPARE(g.view.selectionModel()->selectedRows().size(), 1);
        QCOMPARE(g.view.selectionModel()->selectedRows().first().row(), expected);
    }

    void aRowBroughtIntoViewIsFoundUnderTheMouse()
    {
        Grid g;
        QVERIFY(QTest::qWaitForWindowExposed(&g.view));
        for (const int row : {0, 1, 1499999, 2999998, 2999999}) {
            for (const int column : {0, 2}) {
                const QModelIndex index = g.model.index(row, column);
                g.view.scrollTo(index);
                const QRect cell = g.view.visualRect(index);
                QVERIFY2(g.view.viewport()->rect().contains(cell), qPrintable(QString::number(row)));
                QCOMPARE(g.view.indexAt(cell.center()), index);
            }
        }
    }

    void aClickSelectsTheRowAndADoubleClickNamesIt()
    {
        Grid g;
        QVERIFY(QTest::qWaitForWindowExposed(&g.view));
        g.view.scrollTo(g.model.index(2000000, 0), QAbstractItemView::PositionAtTop);
        QSignalSpy doubled(&g.view, &QAbstractItemView::doubleClicked);
        const QModelIndex target = g.model.index(2000003, 1);
        const QPoint at = g.view.visualRect(target).center();
        QTest::mouseClick(g.view.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(g.view.currentIndex().row(), 2000003);
        QCOMPARE(g.view.selectionModel()->selectedIndexes().size(), 3);
        QTest::mouseDClick(g.view.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(doubled.size(), 1);
        QCOMPARE(doubled.first().first().toModelIndex(), target);
        // The header shows every column over the rows.
        QCOMPARE(g.view.horizontalHeader()->count(), 3);
        QCOMPARE(g.view.horizontalHeader()->geometry().bottom() + 1, g.view.viewport()->geometry().top());
    }
};

QTEST_MAIN(LinesViewTest)
#include "linesview_test.moc"
