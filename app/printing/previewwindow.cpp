/*
 * Shows a paged report in a dialog, from which it can be printed or saved as PDF. PageView sets
 * the pages in a grid whose geometry follows from zoom, mode and paper size, and paints the pages
 * in view from a pixmap cache or, when they are too large for it, directly. PreviewWindow sends
 * toolbar actions to the view; currentPageChanged and zoomChanged come back to refresh the
 * toolbar. A new zoom or mode must be followed by layoutContents, and cached pixmaps must go when
 * the page resolution changes. Printing and saving work from the report itself, not from the view.
 */
#include "previewwindow.h"

#include "render.h"
#include "shell/dialogs.h"

#include <QActionGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace printing {

namespace {

// Zoom is a factor of the view's logical resolution: 1 is 100%, so the limits are 5% and 1600%.
constexpr double kMinZoom = 0.05;
constexpr double kMaxZoom = 16;
constexpr double kZoomStep = 1.25;
// Pages in the cache, in KiB: a screenful of pages at any usual zoom.
constexpr int kCacheKiB = 160 * 1024;
// A page larger than this at a high zoom is painted straight into the view.
constexpr double kLargestPixmap = 24.0 * 1024 * 1024;
constexpr int kMostOverviewColumns = 8;

// The texts and icons of the desktop's own print preview, so that the window
// reads as it did and follows Qt's translations.
QString previewText(const char *text)
{
    // The context must be Qt's own class name for its translations to be found; without a
    // translation the English text comes back.
    return QCoreApplication::translate("QPrintPreviewDialog", text);
}

void setPreviewIcon(QAction *action, const char *name)
{
    const QString prefix = QStringLiteral(":/qt-project.org/dialogs/qprintpreviewdialog/images/") + QLatin1String(name);
    QIcon icon;
    for (const char *size : {"-24.png", "-32.png"})
        if (QFile::exists(prefix + QLatin1String(size)))
            icon.addFile(prefix + QLatin1String(size));
    // An action without icon files keeps its text on the toolbar.
    if (!icon.isNull())
        action->setIcon(icon);
}

QPageLayout paperLayout(QSizeF paper)
{
    // No margins, because the items are placed in millimetres from the paper's corner; portrait
    // leaves the width and height as given.
    return QPageLayout(QPageSize(paper, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

}  // namespace

PageView::PageView(PagedReport &report, QWidget *parent) : QAbstractScrollArea(parent), report_(report)
{
    // The unit is KiB, and pagePixmap must give its costs in the same unit.
    pixmaps_.setMaxCost(kCacheKiB);
    // A bar that came and went would change the viewport's width, and with it the fitted zoom,
    // which could bring the bar back again.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    layoutContents();
}

int PageView::pageDpi() const
{
    // Whole dots per inch: at 96 dpi a zoom of 1.25 gives 120. Close zooms can round to the same
    // value and then share the cached pixmaps.
    return std::max(2, static_cast<int>(std::lround(zoom_ * viewport()->logicalDpiY())));
}

int PageView::columns() const
{
    switch (mode_) {
    case Mode::Single: return 1;
    case Mode::Facing: return 2;
    case Mode::Overview:
        // A roughly square grid: 10 pages take 4 columns, while 100 pages would ask for 10 and get
        // 8.
        return std::clamp(static_cast<int>(std::ceil(std::sqrt(std::max(1, pageCount())))), 1, kMostOverviewColumns);
    }
    return 1;
}

int PageView::rows() const
{
    // Rounded up, so 5 facing pages take 3 rows.
    return (pageCount() + columns() - 1) / columns();
}

QSize PageView::pageSize() const
{
    // A4 at 96 dpi comes to 794 by 1123 pixels.
    const double dotsPerMm = pageDpi() / 25.4;
    return QSize(std::max(1, static_cast<int>(std::lround(report_.paper().width() * dotsPerMm))),
                 std::max(1, static_cast<int>(std::lround(report_.paper().height() * dotsPerMm))));
}

int PageView::gap() const
{
    return mode_ == Mode::Overview ? 6 : 12;
}

int PageView::rowTop(int row) const
{
    // A gap stands above the first row too. With pages 1123 high and gaps of 12, row 1 starts at
    // 1147.
    return gap() + row * (pageSize().height() + gap());
}

QRect PageView::pageRect(int index) const
{
    const QSize size = pageSize();
    // The index counts from 0, row by row: with two columns, index 3 is the right page of the
    // second row.
    const int column = index % columns();
    return QRect(QPoint(gap() + column * (size.width() + gap()), rowTop(index / columns())), size);
}

void PageView::layoutContents()
{
    const QSize size = pageSize();
    const int width = columns() * size.width() + (columns() + 1) * gap();
    const int height = rows() * size.height() + (rows() + 1) * gap();
    // The range is what does not fit in the viewport; 0 when the content fits.
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(20);
    viewport()->update();
}

int PageView::currentPage() const
{
    if (pageCount() == 0)
        return 0;
    // The page under the middle of the view counts as current. Half a gap is taken off so that the
    // change falls in the middle of the gap between two rows.
    const int middle = verticalScrollBar()->value() + viewport()->height() / 2 - gap() / 2;
    const int row = std::clamp(middle / (pageSize().height() + gap()), 0, rows() - 1);
    // Names the first page of the row, counted from 1: with facing pages, 3 stands for 3 and 4.
    return row * columns() + 1;
}

void PageView::scrollToRow(int row)
{
    // Leaves the gap visible above the row; the scroll bar itself limits the value to its range.
    verticalScrollBar()->setValue(rowTop(row) - gap());
    // Needed although scrolling notes the page too: an unchanged scroll value causes no scroll,
    // yet the current page may differ after a change of layout.
    noteCurrentPage();
}

void PageView::setCurrentPage(int page)
{
    if (pageCount() == 0)
        return;
    // Page numbers outside the report are clamped, so callers may pass the current page plus or
    // minus one. Page 4 with two columns leads to row 1.
    scrollToRow((std::clamp(page, 1, pageCount()) - 1) / columns());
}

void PageView::noteCurrentPage()
{
    const int page = currentPage();
    // Signals only a real change, so scrolling within a row does not keep refreshing the toolbar.
    if (page != shownPage_) {
        shownPage_ = page;
        emit currentPageChanged(page);
    }
}

void PageView::setZoom(double zoom)
{
    // Cleared before the early return below, so that even setting the present zoom ends the
    // fitting. applyFit relies on putting its own fit back afterwards.
    fit_ = Fit::None;
    const double clamped = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (clamped == zoom_)
        return;
    // The point in the middle of the view stays there.
    QScrollBar *bar = verticalScrollBar();
    // Range plus viewport height is the content's height once it exceeds the view. At value 750 in
    // a view of 500 and content of 2000 the middle is 0.5; if the content grows to 4000, the new
    // value is 1750.
    const double contentHeight = bar->maximum() + viewport()->height();
    const double middle = (bar->value() + viewport()->height() / 2.0) / std::max(1.0, contentHeight);
    // Must be read before zoom_ changes, as pageDpi depends on it.
    const int dpiBefore = pageDpi();
    zoom_ = clamped;
    // The cache is keyed by page index alone, so pixmaps of another resolution would be taken for
    // current ones.
    if (pageDpi() != dpiBefore)
        pixmaps_.clear();
    // The new range has to be set before the scroll value, which would otherwise be cut to the old
    // range.
    layoutContents();
    bar->setValue(
        static_cast<int>(std::lround(middle * (bar->maximum() + viewport()->height()) - viewport()->height() / 2.0)));
    noteCurrentPage();
    emit zoomChanged(zoom_);
}

void PageView::zoomIn()
{
    setZoom(zoom_ * kZoomStep);
}

void PageView::zoomOut()
{
    setZoom(zoom_ / kZoomStep);
}

void PageView::fitToWidth()
{
    fit_ = Fit::Width;
    applyFit();
}

void PageView::fitInView()
{
    fit_ = Fit::Page;
    applyFit();
}

void PageView::applyFit()
{
    if (fit_ == Fit::None)
        return;
    // Both are kept because setZoom clears fit_ and may move another page under the middle of the
    // view.
    const Fit fit = fit_;
    const int page = currentPage();
    const double pixelsPerMm = viewport()->logicalDpiY() / 25.4;
    const int c = columns();
    // The gaps are fixed pixels and are taken off first. One A4 column at 96 dpi in a view 818
    // wide leaves 794 pixels, a zoom just over 1, which the rounding below brings to exactly 1.
    double zoom = (viewport()->width() - (c + 1) * gap()) / (c * report_.paper().width() * pixelsPerMm);
    if (fit == Fit::Page)
        zoom = std::min(zoom, (viewport()->height() - 2 * gap()) / (report_.paper().height() * pixelsPerMm));
    // Rounded down to the dots per inch a page is painted at, so that it fits.
    zoom = std::floor(zoom * viewport()->logicalDpiY()) / viewport()->logicalDpiY();
    setZoom(std::max(kMinZoom, zoom));
    fit_ = fit;
    setCurrentPage(page);
}

void PageView::setMode(Mode mode)
{
    // Read before mode_ changes, since the number of columns decides which page counts as current.
    const int page = currentPage();
    mode_ = mode;
    pixmaps_.clear();
    // The overview starts fitted to the width. In the other modes a zoom set by hand gives way to
    // fitting the page, while an existing fit is kept.
    if (mode == Mode::Overview)
        fit_ = Fit::Width;
    else if (fit_ == Fit::None)
        fit_ = Fit::Page;
    layoutContents();
    applyFit();
    setCurrentPage(page);
}

void PageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The scroll ranges depend on the viewport, and applyFit does not reach layoutContents when no
    // fit is set or the zoom stays the same.
    layoutContents();
    applyFit();
}

void PageView::scrollContentsBy(int, int)
{
    // Repaints instead of shifting the old pixels.
    viewport()->update();
    noteCurrentPage();
}

void PageView::keyPressEvent(QKeyEvent *event)
{
    if (pageCount() == 0)
        return QAbstractScrollArea::keyPressEvent(event);
    QScrollBar *bar = verticalScrollBar();
    const int top = bar->value();
    const int height = viewport()->height();
    const int row = (currentPage() - 1) / columns();
    switch (event->key()) {
    case Qt::Key_PageDown: {
        // A screen further, but never past the top of the next page.
        const int bottom = rowTop(row) + pageSize().height();
        // The scroll value that brings the next row to the top; on the last row, the end of the
        // range.
        const int next = row + 1 < rows() ? rowTop(row + 1) - gap() : bar->maximum();
        // When the row's bottom edge is already in view, goes straight to the next row.
        bar->setValue(bottom > top + height ? std::min(top + height, next) : next);
        break;
    }
    case Qt::Key_PageUp: {
        const int start = rowTop(row) - gap();
        // Below the row's top, moves up a screen but stops at that top. Otherwise moves towards
        // the previous row and stops at its top, or at 0 on the first row.
        bar->setValue(top > start ? std::max(start, top - height)
                                  : std::max(row > 0 ? rowTop(row - 1) - gap() : 0, top - height));
        break;
    }
    case Qt::Key_Home: setCurrentPage(1); break;
    case Qt::Key_End: setCurrentPage(pageCount()); break;
    // Keys not handled here, such as the arrows, keep their usual scrolling.
    default: return QAbstractScrollArea::keyPressEvent(event);
    }
    noteCurrentPage();
    event->accept();
}

const QPixmap &PageView::pagePixmap(int index)
{
    // The reference leads into the cache, where a later insert may evict the pixmap, so it must be
    // used before the next page is asked for.
    if (const QPixmap *cached = pixmaps_.object(index))
        return *cached;
    const double ratio = devicePixelRatioF();
    // Painted in device pixels to stay sharp: 96 dpi at a ratio of 1.5 gives 144.
    const int dpi = static_cast<int>(std::lround(pageDpi() * ratio));
    const double dotsPerMm = dpi / 25.4;
    QImage image(static_cast<int>(std::lround(report_.paper().width() * dotsPerMm)),
                 static_cast<int>(std::lround(report_.paper().height() * dotsPerMm)), QImage::Format_RGB32);
    // Fonts are sized in points of the device: the image's resolution is the page's.
    image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is converted below.
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        paintPage(painter, report_.page(static_cast<std::size_t>(index)), dotsPerMm);
    }
    auto *pixmap = new QPixmap(QPixmap::fromImage(image));
    // Makes the pixmap draw at its logical size, matching pageRect.
    pixmap->setDevicePixelRatio(ratio);
    // An A4 page at 96 dpi and ratio 1 costs 3483 KiB, so about 47 of them fit.
    const int cost = static_cast<int>(image.sizeInBytes() / 1024);
    // The cache owns the pixmap from here on; the pointer must not be used again, which is why the
    // page is looked up anew.
    pixmaps_.insert(index, pixmap, cost);  // deleted at once when larger than the whole cache
    if (const QPixmap *cached = pixmaps_.object(index))
        return *cached;
    // A null pixmap tells paintEvent to paint the page directly.
    blank_ = QPixmap();
    return blank_;
}

void PageView::paintEvent(QPaintEvent *event)
{
    if (pageCount() == 0)
        return;
    QPainter painter(viewport());
    const QSize size = pageSize();
    const int contentWidth = columns() * size.width() + (columns() + 1) * gap();
    // Content narrower than the view is centred; wider content follows the scroll bar.
    const int left =
        contentWidth < viewport()->width() ? (viewport()->width() - contentWidth) / 2 : -horizontalScrollBar()->value();
    const int top = verticalScrollBar()->value();
    const QRect exposed = event->rect();
    const int rowHeight = size.height() + gap();
    // Limits the work to rows near the exposed part; the clamp covers exposed areas above the
    // first row or below the last.
    const int firstRow = std::clamp((top + exposed.top() - gap()) / rowHeight, 0, rows() - 1);
    const int lastRow = std::clamp((top + exposed.bottom()) / rowHeight, 0, rows() - 1);
    // Four bytes for each device pixel. At 96 dpi and ratio 1, A4 takes about 14 MiB at 200% and
    // is cached, but about 54 MiB at 400% and is painted directly.
    const double bytes = 4.0 * size.width() * size.height() * devicePixelRatioF() * devicePixelRatioF();
    const bool direct = bytes > kLargestPixmap;
    int first = 0, last = 0;
    for (int index = firstRow * columns(); index < std::min(pageCount(), (lastRow + 1) * columns()); ++index) {
        const QRect rect = pageRect(index).translated(left, -top);
        if (!rect.intersects(exposed))
            continue;
        painter.fillRect(rect.translated(3, 3), palette().color(QPalette::Shadow));
        const QPixmap &pixmap = direct ? blank_ : pagePixmap(index);
        if (!pixmap.isNull()) {
            painter.drawPixmap(rect.topLeft(), pixmap);
        } else {
            // Too large to keep: only the part in view is painted, at the view's resolution scaled up.
            painter.save();
            painter.setClipRect(rect.intersected(exposed));
            painter.fillRect(rect, Qt::white);
            painter.translate(rect.topLeft());
            const double viewDpi = viewport()->logicalDpiY();
            // Distances and point sizes are both laid out at the view's resolution and enlarged
            // together, here by 4 for a page at 384 dpi in a 96 dpi view.
            painter.scale(pageDpi() / viewDpi, pageDpi() / viewDpi);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            paintPage(painter, report_.page(static_cast<std::size_t>(index)), viewDpi / 25.4);
            painter.restore();
        }
        // Counted from 1, so that 0 can mean that no page was painted.
        first = first == 0 ? index + 1 : first;
        last = index + 1;
    }
    // Ended before the signal, so that its receivers do not run while the viewport is being
    // painted.
    painter.end();
    if (first > 0)
        emit pagesShown(first, last);
}

PreviewWindow::PreviewWindow(PagedReport &report, shell::Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), report_(report), dialogs_(dialogs), view_(new PageView(report, this))
{
    setWindowTitle(report.title());
    view_->setObjectName(QStringLiteral("pageView"));
    auto *bar = new QToolBar(this);

    auto *fit = new QActionGroup(this);
    fitWidth_ = fit->addAction(previewText("Fit width"));
    fitPage_ = fit->addAction(previewText("Fit page"));
    fitWidth_->setObjectName(QStringLiteral("fitWidthAction"));
    fitPage_->setObjectName(QStringLiteral("fitPageAction"));
    for (QAction *a : {fitWidth_, fitPage_})
        a->setCheckable(true);
    fitPage_->setChecked(true);
    setPreviewIcon(fitWidth_, "fit-width");
    setPreviewIcon(fitPage_, "fit-page");
    connect(fitWidth_, &QAction::triggered, view_, &PageView::fitToWidth);
    connect(fitPage_, &QAction::triggered, view_, &PageView::fitInView);
    bar->addAction(fitWidth_);
    bar->addAction(fitPage_);
    bar->addSeparator();

    zoomBox_ = new QComboBox(bar);
    zoomBox_->setObjectName(QStringLiteral("zoom"));
    zoomBox_->setEditable(true);
    // Typed zooms must not add themselves to the list of fixed ones.
    zoomBox_->setInsertPolicy(QComboBox::NoInsert);
    zoomBox_->setMinimumContentsLength(7);
    for (const char *factor : {"12.5%", "25%", "50%", "100%", "125%", "150%", "200%", "400%", "800%"})
        zoomBox_->addItem(QString::fromLatin1(factor));
    // A zoom set by hand ends the fitting.
    const auto byHand = [this, fit] {
        // An exclusive group does not let its checked action be unchecked, so the rule is lifted
        // while both are cleared.
        fit->setExclusive(false);
        fitWidth_->setChecked(false);
        fitPage_->setChecked(false);
        fit->setExclusive(true);
    };
    const auto zoomTyped = [this, byHand] {
        QString text = zoomBox_->currentText().trimmed();
        if (text.endsWith(QLatin1Char('%')))
            text.chop(1);
        bool ok = false;
        // A decimal comma is accepted: "62,5%" sets a zoom of 0.625. Text that is no positive
        // number changes nothing.
        const double percent = text.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (ok && percent > 0) {
            byHand();
            view_->setZoom(percent / 100);
        }
        // Puts the zoom really in force into the box, after a rejected entry as well as a clamped
        // one: 5000% turns into 1600.0%.
        showZoom(view_->zoom());
    };
    connect(zoomBox_, &QComboBox::activated, this, zoomTyped);
    connect(zoomBox_->lineEdit(), &QLineEdit::returnPressed, this, zoomTyped);
    bar->addWidget(zoomBox_);
    auto *zoomOut = bar->addAction(previewText("Zoom out"));
    auto *zoomIn = bar->addAction(previewText("Zoom in"));
    setPreviewIcon(zoomOut, "zoom-out");
    setPreviewIcon(zoomIn, "zoom-in");
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    connect(zoomIn, &QAction::triggered, this, [this, byHand] {
        byHand();
        view_->zoomIn();
    });
    connect(zoomOut, &QAction::triggered, this, [this, byHand] {
        byHand();
        view_->zoomOut();
    });
    bar->addSeparator();

    first_ = bar->addAction(previewText("First page"));
    previous_ = bar->addAction(previewText("Previous page"));
    setPreviewIcon(first_, "go-first");
    setPreviewIcon(previous_, "go-previous");
    pageNumber_ = new QLineEdit(bar);
    pageNumber_->setObjectName(QStringLiteral("pageNumber"));
    pageNumber_->setAlignment(Qt::AlignRight);
    // At least 1 as the upper bound keeps the range valid for a report without pages.
    pageNumber_->setValidator(new QIntValidator(1, std::max(1, view_->pageCount()), pageNumber_));
    pageNumber_->setMaximumWidth(pageNumber_->fontMetrics().horizontalAdvance(QStringLiteral("00000000")));
    pageTotal_ = new QLabel(QStringLiteral(" / %1 ").arg(view_->pageCount()), bar);
    bar->addWidget(pageNumber_);
    bar->addWidget(pageTotal_);
    next_ = bar->addAction(previewText("Next page"));
    last_ = bar->addAction(previewText("Last page"));
    setPreviewIcon(next_, "go-next");
    setPreviewIcon(last_, "go-last");
    connect(first_, &QAction::triggered, this, [this] { view_->setCurrentPage(1); });
    connect(previous_, &QAction::triggered, this, [this] { view_->setCurrentPage(view_->currentPage() - 1); });
    connect(next_, &QAction::triggered, this, [this] { view_->setCurrentPage(view_->currentPage() + 1); });
    connect(last_, &QAction::triggered, this, [this] { view_->setCurrentPage(view_->pageCount()); });
    connect(pageNumber_, &QLineEdit::returnPressed, this, [this] {
        // With the validator in place, Enter is reported only for an acceptable number, so toInt
        // needs no check.
        view_->setCurrentPage(pageNumber_->text().toInt());
        // Gives the paging keys back to the view.
        view_->setFocus();
    });
    bar->addSeparator();

    auto *modes = new QActionGroup(this);
    auto *single = modes->addAction(previewText("Show single page"));
    auto *facing = modes->addAction(previewText("Show facing pages"));
    auto *overview = modes->addAction(previewText("Show overview of all pages"));
    single->setObjectName(QStringLiteral("singleModeAction"));
    facing->setObjectName(QStringLiteral("facingModeAction"));
    overview->setObjectName(QStringLiteral("overviewModeAction"));
    setPreviewIcon(single, "view-page-one");
    setPreviewIcon(facing, "view-page-sided");
    setPreviewIcon(overview, "view-page-multi");
    for (QAction *a : {single, facing, overview}) {
        a->setCheckable(true);
        bar->addAction(a);
    }
    single->setChecked(true);
    connect(single, &QAction::triggered, this, [this] { view_->setMode(PageView::Mode::Single); });
    connect(facing, &QAction::triggered, this, [this] { view_->setMode(PageView::Mode::Facing); });
    connect(overview, &QAction::triggered, this, [this] { view_->setMode(PageView::Mode::Overview); });
    bar->addSeparator();

    auto *print = bar->addAction(previewText("Print"));
    print->setObjectName(QStringLiteral("printAction"));
    setPreviewIcon(print, "print");
    print->setShortcut(QKeySequence::Print);
    connect(print, &QAction::triggered, this, &PreviewWindow::print);
    // Added to the dialog as well, so that the shortcut does not depend on the toolbar alone.
    addAction(print);

    bar->addSeparator();
    auto *save = new QAction(kSavePdf, this);
    save->setObjectName(QStringLiteral("savePdf"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save->setShortcutContext(Qt::WindowShortcut);
    connect(save, &QAction::triggered, this, &PreviewWindow::savePdf);
    bar->addAction(save);
    addAction(save);
    for (QAction *a : {zoomIn, zoomOut})
        addAction(a);

    // Connected only now because both slots write to controls created above.
    connect(view_, &PageView::currentPageChanged, this, &PreviewWindow::showPage);
    connect(view_, &PageView::zoomChanged, this, &PreviewWindow::showZoom);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(view_, 1);
    resize(900, 1000);
    // Signals sent before the connections were lost, so the first state is filled in by hand.
    showPage(view_->currentPage());
    showZoom(view_->zoom());
    view_->setFocus();
}

void PreviewWindow::showPage(int page)
{
    pageNumber_->setText(QString::number(page));
    const bool any = view_->pageCount() > 0;
    first_->setEnabled(any && page > 1);
    previous_->setEnabled(any && page > 1);
    // With facing pages, page is the left one of the pair: at 3 of 4 both last pages are already
    // shown and there is no next.
    next_->setEnabled(any && page + (view_->mode() == PageView::Mode::Facing ? 1 : 0) < view_->pageCount());
    last_->setEnabled(any && page < view_->pageCount());
}

void PreviewWindow::showZoom(double zoom)
{
    // Written in the form zoomTyped reads back; setting the text does not trigger it.
    zoomBox_->setEditText(QString::asprintf("%.1f%%", zoom * 100));
}

void PreviewWindow::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(report_.title());
    // Set before the dialog opens, so that it starts from the report's paper size.
    printer.setPageLayout(paperLayout(report_.paper()));
    printer.setFullPage(true);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The print dialog may have changed the printer; the model is laid out from the paper's corner.
    printer.setFullPage(true);
    paintReport(report_.whole(), printer);
    if (printer.printerState() == QPrinter::Error) {
        dialogs_.error(previewText("Print"), QStringLiteral("Tisk se nezdařil."));
        return;
    }
    // Printing closes the preview; after a cancelled dialog or an error it stays open.
    accept();
}

void PreviewWindow::savePdf()
{
    QString path = QFileDialog::getSaveFileName(this, kSavePdf, report_.title() + QStringLiteral(".pdf"),
                                                QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    // The check ignores case, so "a.PDF" stays as it is and "a" becomes "a.pdf".
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    // An empty result means success; otherwise it is the reason shown to the user. The preview
    // stays open either way.
    const QString failure = writePdf(report_.whole(), path);
    if (!failure.isEmpty())
        dialogs_.error(kSavePdf, QStringLiteral("Soubor %1 nelze uložit: %2").arg(path, failure));
}

}  // namespace printing
