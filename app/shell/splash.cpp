/*
 * Paints the start-up window: a picture drawn in code with text lines over it. The constructor
 * prepares the picture once, and paintEvent combines it with the current texts each time.
 * showSplash fixes the size, centres and shows the window; closeSplash hides it but keeps the
 * object, so it can be shown again.
 */
#include "splash.h"

#include <QDate>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace shell {

// Later drawing covers earlier, so the order below matters. The wave's coordinates repeat the size
// 520 by 310 and must change with it.
QPixmap defaultSplashPicture()
{
    QPixmap pm(520, 310);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(250, 252, 248));
    g.setColorAt(1, QColor(214, 232, 214));
    p.fillRect(pm.rect(), g);
    // A stylised cash book: a stack of vouchers with a green band.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(31, 103, 148));
    p.drawRect(0, 22, pm.width(), 14);  // below the version line, which is drawn at the top
    for (int i = 0; i < 3; ++i) {
        // The sheets start at (330, 70), (348, 60) and (366, 50), each over the one before; the
        // last ends at x 496, inside the picture.
        const QRectF sheet(330 + i * 18, 70 - i * 10, 130, 100);
        p.setBrush(QColor(255, 255, 255, 235));
        p.setPen(QPen(QColor(150, 170, 150), 1));
        p.drawRoundedRect(sheet, 4, 4);
        p.setPen(QPen(QColor(211, 231, 211), 5));
        // Gives y 20, 36, 52, 68 and 84: five lines a sheet.
        for (int y = 20; y < 90; y += 16)
            p.drawLine(QPointF(sheet.left() + 12, sheet.top() + y), QPointF(sheet.right() - 12, sheet.top() + y));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 128, 0, 40));
    QPainterPath wave;
    wave.moveTo(0, 250);
    wave.cubicTo(160, 200, 330, 300, 520, 240);
    wave.lineTo(520, 310);
    wave.lineTo(0, 310);
    p.drawPath(wave);
    QFont title(QStringLiteral("Tahoma"), 30, QFont::Bold);
    p.setFont(title);
    p.setPen(QColor(31, 103, 148));
    p.drawText(QRect(40, 90, 300, 70), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Varnel05"));
    return pm;
}

StartSplash::StartSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    bitmap_ = defaultSplashPicture();
}

QString StartSplash::versionLine() const
{
    return QStringLiteral("Varnel05 - ekonomický systém © %1 - ver. %2").arg(QDate::currentDate().year()).arg(version);
}

void StartSplash::showSplash()
{
    const int border = bevelled ? 2 : 0;
    // With the bevel, a 520 by 310 picture gives a window of 524 by 314. The size must be set
    // before the move below, which centres by rect().
    setFixedSize(bitmap_.width() + 2 * border, bitmap_.height() + 2 * border);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    // Asks for painting at once, as the event loop may not be running yet during start-up.
    repaint();
    showing_ = true;
}

void StartSplash::closeSplash()
{
    showing_ = false;
    close();
}

// The anchor is the top left corner of the text, or the top right one with alignRight. drawText
// expects the baseline, hence the added ascent.
void StartSplash::drawLine(QPainter &p, const SplashText &line) const
{
    if (line.text.isEmpty())
        return;
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(line.pointSize);
    p.setFont(f);
    p.setPen(line.color);
    const QFontMetrics fm(f);
    int left = line.anchor.x();
    if (line.alignRight)
        left -= fm.horizontalAdvance(line.text);
    // Keeps the beginning readable: anchor x 500 and width 600 give -100, which becomes 0, so the
    // text overruns on the right instead.
    left = std::max(left, 0);
    p.drawText(QPoint(left, line.anchor.y() + fm.ascent()), line.text);
}

void StartSplash::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int border = bevelled ? 2 : 0;
    p.drawPixmap(border, border, bitmap_);
    if (bevelled) {
        p.setPen(QColor(120, 120, 120));
        // An outline is drawn one pixel beyond its rectangle's width and height, so without the -1
        // the right and bottom edges would fall outside the window.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    drawLine(p, line1);
    drawLine(p, line2);
    // Takes its colour from line2, so it changes along with that line. Its position counts from
    // the window's corner, bevel included.
    if (Vypisverze)
        drawLine(p, SplashText{versionLine(), {5, 5}, 7, line2.color, false});
    drawLine(p, line3);
}

}  // namespace shell
