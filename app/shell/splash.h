// The start-up splash (StartDialogSem1): a borderless picture with two text
// lines and the version line, on top while the main window is prepared.
#pragma once

#include "appcommon/version.h"

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace shell {

struct SplashText {
    QString text;
    QPoint anchor;
    int pointSize = 8;
    QColor color;
    bool alignRight = false;
};

class StartSplash : public QWidget {
    Q_OBJECT
public:
    explicit StartSplash(QWidget *parent = nullptr);

    bool bevelled = true;  // single bevel
    SplashText line1{QStringLiteral("pokladna"), {80, 205}, 20, Qt::black, false};
    SplashText line2{QStringLiteral("pokladní doklady, EET"), {420, 237}, 11, QColor(0, 128, 0), true};
    SplashText line3{QString(), {490, 285}, 8, QColor(0, 128, 0), true};
    bool Vypisverze = true;
    QString version = appcommon::version();

    void setBitmap(const QPixmap &picture) { bitmap_ = picture; }
    void showSplash();
    void closeSplash();
    bool isShowing() const { return showing_; }

    // The version line: product text, year, " - ver. ", version.
    QString versionLine() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void drawLine(class QPainter &p, const SplashText &line) const;
    QPixmap bitmap_;
    bool showing_ = false;
};

// The picture drawn when no other is set.
QPixmap defaultSplashPicture();

}  // namespace shell
