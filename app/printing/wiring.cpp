/*
 * Turns the register's three print actions into previews. Each handler collects rows, settings and
 * database values into a report while the selection grid is kept from repainting, and calls the
 * preview step only after that block has ended. A failure is reported in a dialog where it occurs
 * and leaves no report behind, so no preview follows. The preview step is passed in, which lets
 * another caller replace the real window.
 */
#include "wiring.h"

#include "cashbook.h"
#include "documentlist.h"
#include "preview.h"
#include "shell/registercontext.h"
#include "voucher.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QWidget>

namespace printing {

namespace {

// The selection's grid does not repaint while a report reads its rows.
class FrozenGrid {
public:
    // The grid is looked up by object name; without an owner or a match the pointer stays null and
    // the guard does nothing.
    explicit FrozenGrid(shell::RegisterContext &main)
        : grid_(main.owner() ? main.owner()->findChild<QWidget *>(QStringLiteral("selectionList")) : nullptr)
    {
        if (grid_)
            grid_->setUpdatesEnabled(false);
    }
    ~FrozenGrid()
    {
        if (grid_)
            grid_->setUpdatesEnabled(true);
    }
    // A copy would turn repainting on again when destroyed, while the first guard is still in use.
    FrozenGrid(const FrozenGrid &) = delete;
    FrozenGrid &operator=(const FrozenGrid &) = delete;
    QWidget *grid() const { return grid_; }

private:
    QWidget *grid_;
};

// One object serves all three actions and keeps the loaded logo between prints.
class Printing : public QObject {
public:
    Printing(shell::RegisterContext &main, PreviewStep preview)
        : QObject(&main.actions()), main_(main), preview_(std::move(preview))
    {
    }

    // "Tisk dokladu": the voucher of the selection's current line.
    void printVoucher()
    {
        // Declared outside the inner block so that the report outlives the guard and repainting is
        // back on before the preview opens.
        std::optional<Report> report;
        QWidget *grid = nullptr;
        {
            FrozenGrid frozen(main_);
            grid = frozen.grid();
            report = voucher();
        }
        // Empty means voucher() has already shown its message.
        if (report) {
            // The pages live in this block only, so the reference given to the preview step is
            // good until that call returns.
            PagedReport pages(std::move(*report));
            preview_(pages);
        }
        // Runs after a failed print too, so the focus goes to the grid either way.
        if (grid)
            grid->setFocus();
    }

    // "Tisk výběru" and "tisk výběru jako Seznam dokladů".
    void printSelection()
    {
        std::optional<PagedReport> report;
        {
            FrozenGrid frozen(main_);
            report = documentListPages(documentListTitle(selectionPeriod()),
                                       selectionRows(main_.rows(shell::List::Selection)));
        }
        // A list without pages opens no preview.
        if (report->pageCount() > 0)
            preview_(*report);
    }

    // "tisk výběru jako Pokladní kniha".
    void printCashBook()
    {
        std::optional<PagedReport> report;
        {
            FrozenGrid frozen(main_);
            const SelectionPeriod period = selectionPeriod();
            CashBookBalances balances;
            try {
                balances = cashBookBalances(main_.connection(), main_.currentCentre(), period);
            } catch (const db::Error &e) {
                main_.dialogs().error(kPrintCaption, QString::fromUtf8(e.what()));
                // Leaves before the report is dereferenced below; the guard's destructor still
                // turns repainting on.
                return;
            }
            report = cashBookPages(cashBookHeading(period, main_.settings().cst), balances,
                                   selectionRows(main_.rows(shell::List::Selection)));
        }
        preview_(*report);
    }

private:
    SelectionPeriod selectionPeriod() const { return SelectionPeriod{main_.period(), main_.periodColumn() == 1}; }

    // No current row, a database error and a voucher without lines each show their own message and
    // return nothing, so the caller must not report again.
    std::optional<Report> voucher()
    {
        const int row = main_.currentRow(shell::List::Selection);
        if (row < 0) {
            main_.dialogs().error(kPrintCaption, kNoVoucherSelected);
            return std::nullopt;
        }
        const QString pokdoklad = main_.rows(shell::List::Selection).fieldText(row, QStringLiteral("pokdoklad"));
        const shell::Settings settings = main_.settings();
        VoucherPrint v;
        v.accountsOnVoucher = settings.uctynadok;
        v.firm = readFirmHeader(main_.settingsFile());
        v.memo = memoText(settings.memo);
        try {
            v.lines = readVoucher(main_.connection(), pokdoklad);
        } catch (const db::Error &e) {
            main_.dialogs().error(kPrintCaption, QString::fromUtf8(e.what()));
            return std::nullopt;
        }
        if (v.lines.empty()) {
            main_.dialogs().error(kPrintCaption, kVoucherNotFound.arg(pokdoklad));
            return std::nullopt;
        }
        // Once loaded, the logo stays for the rest of the run.
        if (logo_.isNull()) {
            // The path is relative to the process's working directory. If the file is absent or
            // fails to load, the image stays null and the next print tries again.
            const QString path = QDir::current().filePath(QStringLiteral("logo.bmp"));
            if (QFile::exists(path))
                logo_.load(path);
        }
        v.logo = logo_;
        v.signatures = readSignatures(main_.settingsFile());
        v.year = QDate::currentDate().year();
        return voucherReport(v);
    }

    shell::RegisterContext &main_;
    PreviewStep preview_;
    QImage logo_;
};

}  // namespace

void attachPrinting(shell::RegisterContext &main)
{
    // The lambda keeps a reference to main, so main must outlive the connection.
    attachPrinting(main, [&main](PagedReport &report) { showPreview(report, main.owner(), main.dialogs()); });
}

void attachPrinting(shell::RegisterContext &main, PreviewStep preview)
{
    // Not deleted here: the constructor makes it a child of the register's actions. It is also the
    // context object of the connections, which end with it.
    auto *printing = new Printing(main, std::move(preview));
    shell::RegisterActions &actions = main.actions();
    QObject::connect(actions.printVoucher, &QAction::triggered, printing, [printing] { printing->printVoucher(); });
    QObject::connect(actions.printSelection, &QAction::triggered, printing, [printing] { printing->printSelection(); });
    QObject::connect(actions.printCashBook, &QAction::triggered, printing, [printing] { printing->printCashBook(); });
}

}  // namespace printing
