// The busy window "Strpení - pracuji" with its back-and-forth progress bar.
#pragma once

#include "busy.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QTimer;

class BusyWindow : public QDialog {
    Q_OBJECT
public:
    explicit BusyWindow(QWidget *parent = nullptr);

    QLabel *messageLabel;
    QProgressBar *progressBar;
    QTimer *stepTimer;

    void nextStep();
    // Shared by every busy window, as the bar continues where the last stopped.
    static int step;

protected:
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
};

namespace shell {

// The factory of busy windows over `parent` for a BusyScope.
BusyFactory busyWindow(QWidget *parent);

}  // namespace shell
