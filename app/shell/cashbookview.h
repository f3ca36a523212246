// One list of the main window: a grid over its cash-book model that keeps
// the statement it shows, so that it can run it again.
#pragma once

#include "db/db.h"
#include "register/listmodel.h"
#include "register/liststatements.h"

#include "linesview.h"

#include <optional>
#include <vector>

namespace shell {

class CashBookView : public LinesView {
    Q_OBJECT
public:
    // band: background of every other voucher. A selection list has yellow
    // selected text and its description column fills the width.
    CashBookView(std::vector<registry::ListColumn> columns, const QColor &band, const QString &hint, bool selection,
                 QWidget *parent = nullptr);

    registry::CashBookModel *rows() const { return rows_; }
    // -1 when the list has no current row.
    int currentRow() const;
    // Out of range leaves the current row as it is.
    void setCurrentRow(int row);
    void moveToLast();
    // To the row of the line with this id; nowhere else when it is not shown.
    void moveToLine(qint64 id);

    // Shows the rows of the statement and moves to the last one. A statement
    // the server refuses leaves the list as it was and throws db::Error.
    void open(db::Connection &connection, const registry::Statement &statement);
    // The same for a side list read in pages: the last page is read now.
    void open(db::Connection &connection, const registry::SideListPages &pages);
    // Opens what was shown last again; false before the first open.
    bool reopen(db::Connection &connection);
    // The statement shown last (of a list read in pages: all its lines);
    // none before the first open.
    const std::optional<registry::Statement> &statement() const { return statement_; }
    void clear();
    // Sorts by a column, or drops the sort, staying on the same line.
    void sortKeepingLine(int column);
    void clearSortKeepingLine();
    // "Popis" takes what the other columns leave of the width.
    void fitDescription();
    // Widens a column so that each number of the texts, with any digits in
    // place of its own, is drawn whole in this list's font; never narrower
    // than its designed width.
    void fitColumnToNumbers(int column, const QStringList &texts);

private:
    // Rows the list shows at its present height.
    int verticalPageRows() const;
    // Runs a change of the order and comes back to the line that was current.
    template <class Change>
    void keepingCurrentLine(Change change);

    registry::CashBookModel *rows_;
    std::optional<registry::Statement> statement_;
    std::optional<registry::SideListPages> pages_;
    bool selection_;
};

}  // namespace shell
