// The busy window "Strpení - pracuji" with its back-and-forth progress bar.
#pragma once

#include "busy.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QTimer;

class Tpracuji : public QDialog {
    Q_OBJECT
public:
    explicit Tpracuji(QWidget *parent = nullptr);

    QLabel *Label1;
    QProgressBar *suiProgressBar1;
    QTimer *Timer1;

    void Timer1Timer();
    // Shared by every busy window, as the bar continues where the last stopped.
    static int step;

protected:
    void showEvent(QShowEvent *) override;  // FormShow
    void hideEvent(QHideEvent *) override;  // FormHide
};

namespace shell {

// The factory of busy windows over `parent` for a BusyScope.
BusyFactory busyWindow(QWidget *parent);

}  // namespace shell
