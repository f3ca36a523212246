// The preview window of a report. A cash book runs to hundreds of pages, so
// the view paints only the pages in sight, each once per zoom, through the
// one renderer; printing and "Uložit PDF" paint every page as before.
#pragma once

#include "bands.h"
#include "pagemodel.h"

#include <QAbstractScrollArea>
#include <QCache>
#include <QDialog>
#include <QPixmap>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;

namespace shell {
class Dialogs;
}

namespace printing {

inline const QString kSavePdf = QStringLiteral("Uložit PDF");

// The pages one below the other (or side by side), scrolled and zoomed.
class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Mode { Single, Facing, Overview };

    explicit PageView(PagedReport &report, QWidget *parent = nullptr);

    int pageCount() const { return static_cast<int>(report_.pageCount()); }
    // From 1: the page in the middle of the view.
    int currentPage() const;
    void setCurrentPage(int page);

    // 1 is the paper's own size on this screen.
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();
    // Follows the window's size until the zoom is set by hand.
    void fitToWidth();
    void fitInView();

    Mode mode() const { return mode_; }
    void setMode(Mode mode);

    // The screen resolution a page is painted at, in dots per inch.
    int pageDpi() const;

signals:
    void currentPageChanged(int page);
    void zoomChanged(double zoom);
    // After a paint that showed these pages, from 1.
    void pagesShown(int first, int last);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class Fit { None, Width, Page };

    int columns() const;
    int rows() const;
    QSize pageSize() const;  // logical pixels
    int gap() const;
    QRect pageRect(int index) const;  // content coordinates
    int rowTop(int row) const;
    void layoutContents();
    void applyFit();
    void scrollToRow(int row);
    const QPixmap &pagePixmap(int index);
    void noteCurrentPage();

    PagedReport &report_;
    Mode mode_ = Mode::Single;
    Fit fit_ = Fit::Page;
    double zoom_ = 1;
    int shownPage_ = 0;
    QCache<int, QPixmap> pixmaps_;  // by page index, of the present zoom
    QPixmap blank_;
};

// Modal, with page navigation, zoom, the page layouts, printing through the
// desktop's print dialog and "Uložit PDF" (Ctrl+S).
class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    PreviewWindow(PagedReport &report, shell::Dialogs &dialogs, QWidget *parent = nullptr);

    PageView *view() const { return view_; }

    void print();
    void savePdf();

private:
    void showPage(int page);
    void showZoom(double zoom);

    PagedReport &report_;
    shell::Dialogs &dialogs_;
    PageView *view_;
    QLineEdit *pageNumber_;
    QLabel *pageTotal_;
    QComboBox *zoomBox_;
    QAction *first_, *previous_, *next_, *last_;
    QAction *fitWidth_, *fitPage_;
};

}  // namespace printing
