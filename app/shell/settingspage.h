// The settings page "NASTAVENÍ" of the tools panel: what the cashier sets
// once (who issues vouchers, the centre, the firm's header, EET) and the
// three settings only the administrator's shortcut unlocks.
#pragma once

#include "settings.h"

#include <QScrollArea>

class QAction;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace shell {

class SettingsPage : public QScrollArea {
    Q_OBJECT
public:
    // typeDefinitions: what "definice typů dokladů" runs.
    explicit SettingsPage(QAction *typeDefinitions, QWidget *parent = nullptr);

    // The stored values into the controls, and back; times and placement
    // are not on this page.
    void load(const Settings &settings);
    void fill(Settings &settings) const;

    // The text of "Středisko" as typed.
    QString centre() const;
    void setCentre(const QString &centre);
    bool eetActive() const;
    bool panelyon() const;
    // "Číslo PC", "Centrum" and "Identifikátor pokladny" unlocked, or locked again.
    void toggleLocked();
    // "definice typů dokladů" follows "Centrum".
    void coupleTypesButton();
    void setBackground(const QColor &colour);

signals:
    // The focus has moved from "Středisko" to another control of the window.
    void centreLeft();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *form_;
    QLineEdit *issuedBy, *centre_, *workstation, *companyId, *taxId, *firm, *street, *town;
    QCheckBox *central, *accountsOnVoucher, *showPanels_, *eetActive_;
    QSpinBox *registerId;
    QPlainTextEdit *moreText;
    QPushButton *typeDefinitionsButton;
};

}  // namespace shell
