#include "settingspage.h"

#include "named.h"
#include "widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace shell {

SettingsPage::SettingsPage(QAction *typeDefinitions, QWidget *parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Panel1 = named(new QWidget(this), "Panel1");
    auto *form = new QVBoxLayout(Panel1);
    form->setContentsMargins(6, 4, 6, 4);
    form->setSpacing(1);
    const auto labelled = [&](const QString &label, QWidget *w) {
        form->addWidget(new QLabel(label, Panel1));
        form->addWidget(w);
        form->addSpacing(3);
    };
    const auto digits = [&](int max, const char *name) {
        auto *e = named(new QLineEdit(Panel1), name);
        e->setMaxLength(max);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), e));
        return e;
    };
    vys = named(new QLineEdit(Panel1), "vys");
    labelled(QStringLiteral("Vystavuje"), vys);
    cst = digits(3, "cst");
    cst->setText(QStringLiteral("00"));
    cst->installEventFilter(this);
    labelled(QStringLiteral("Středisko"), cst);
    cpc = digits(2, "cpc");
    cpc->setText(QStringLiteral("00"));
    cpc->setEnabled(false);
    labelled(QStringLiteral("Číslo PC"), cpc);
    {
        auto *row = new QHBoxLayout;
        suiCheckBox1 = named(new QCheckBox(Panel1), "suiCheckBox1");
        suiCheckBox1->setEnabled(false);
        row->addWidget(suiCheckBox1);
        row->addWidget(new QLabel(QStringLiteral("Centrum"), Panel1), 1);
        form->addLayout(row);
        connect(suiCheckBox1, &QCheckBox::clicked, this, &SettingsPage::coupleTypesButton);
    }
    idnt = named(new QSpinBox(Panel1), "idnt");
    idnt->setRange(1, 9);
    idnt->setValue(9);
    idnt->setEnabled(false);
    labelled(QStringLiteral("Identifikátor pokladny"), idnt);
    ic = digits(10, "ic");
    ic->setText(QStringLiteral("0"));
    labelled(QStringLiteral("IČ"), ic);
    {
        form->addWidget(new QLabel(QStringLiteral("DIČ"), Panel1));
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("CZ"), Panel1));
        dic = digits(10, "dic");
        dic->setText(QStringLiteral("0"));
        row->addWidget(dic, 1);
        form->addLayout(row);
        form->addSpacing(3);
    }
    const auto text = [&](const char *name, const QString &label) {
        auto *e = named(new QLineEdit(Panel1), name);
        e->setMaxLength(50);
        labelled(label, e);
        return e;
    };
    fir = text("fir", QStringLiteral("Firma"));
    uli = text("uli", QStringLiteral("Ulice a číslo"));
    pos = text("pos", QStringLiteral("Pošta"));
    for (QLineEdit *e : {vys, fir, uli, pos})
        e->setValidator(new SingleLineValidator(e));
    suiMemo3 = named(new QPlainTextEdit(Panel1), "suiMemo3");
    suiMemo3->setFixedHeight(54);
    connect(suiMemo3, &QPlainTextEdit::textChanged, this, [this] {
        // No more than the voucher header has room for.
        const QString t = suiMemo3->toPlainText();
        if (t.size() > kMemoMaxChars) {
            suiMemo3->setPlainText(t.left(kMemoMaxChars));
            suiMemo3->moveCursor(QTextCursor::End);
        }
    });
    labelled(QStringLiteral("Další popis"), suiMemo3);
    suiButton4 = named(new QPushButton(QStringLiteral("definice typů dokladů"), Panel1), "suiButton4");
    suiButton4->setEnabled(false);
    connect(suiButton4, &QPushButton::clicked, typeDefinitions, &QAction::trigger);
    form->addWidget(suiButton4);
    uctynadok = named(new QCheckBox(QStringLiteral(" účty, stř. na doklad"), Panel1), "uctynadok");
    panelyon_ = named(new QCheckBox(QStringLiteral(" zobrazovat panely"), Panel1), "panelyon");
    suiCheckBox2 = named(new QCheckBox(QStringLiteral("aktivní EET"), Panel1), "suiCheckBox2");
    form->addWidget(uctynadok);
    form->addWidget(panelyon_);
    form->addWidget(suiCheckBox2);
    form->addStretch(1);
    setWidget(Panel1);
}

void SettingsPage::load(const Settings &s)
{
    vys->setText(s.vys);
    // The field shows the centre the lists were opened for.
    cst->setText(centreText(s.cst));
    cpc->setText(s.cpc);
    suiCheckBox1->setChecked(s.centrum);
    idnt->setValue(s.idnt);
    ic->setText(s.ic);
    dic->setText(s.dic);
    fir->setText(s.fir);
    uli->setText(s.uli);
    pos->setText(s.pos);
    suiMemo3->setPlainText(s.memo.join(QLatin1Char('\n')));
    suiButton4->setEnabled(s.typesButtonEnabled);
    uctynadok->setChecked(s.uctynadok);
    panelyon_->setChecked(s.panelyon);
    suiCheckBox2->setChecked(s.aktivniEet);
}

void SettingsPage::fill(Settings &s) const
{
    s.vys = vys->text();
    s.cst = centreText(cst->text());
    s.cpc = cpc->text();
    s.centrum = suiCheckBox1->isChecked();
    s.idnt = idnt->value();
    s.ic = ic->text();
    s.dic = dic->text();
    s.fir = fir->text();
    s.uli = uli->text();
    s.pos = pos->text();
    s.memo = memoLines(suiMemo3->toPlainText());
    s.typesButtonEnabled = suiButton4->isEnabled();
    s.uctynadok = uctynadok->isChecked();
    s.panelyon = panelyon_->isChecked();
    s.aktivniEet = suiCheckBox2->isChecked();
}

QString SettingsPage::centre() const
{
    return cst->text();
}

void SettingsPage::setCentre(const QString &centre)
{
    cst->setText(centre);
}

bool SettingsPage::aktivniEet() const
{
    return suiCheckBox2->isChecked();
}

bool SettingsPage::panelyon() const
{
    return panelyon_->isChecked();
}

void SettingsPage::toggleLocked()
{
    for (QWidget *w : std::initializer_list<QWidget *>{cpc, suiCheckBox1, idnt})
        w->setEnabled(!w->isEnabled());
}

void SettingsPage::coupleTypesButton()
{
    suiButton4->setEnabled(suiCheckBox1->isChecked());
}

void SettingsPage::setBackground(const QColor &colour)
{
    Panel1->setAutoFillBackground(true);
    QPalette p = Panel1->palette();
    p.setColor(QPalette::Window, colour);
    Panel1->setPalette(p);
}

bool SettingsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cst && event->type() == QEvent::FocusOut) {
        // Only a move to another control of this window leaves the field; not
        // another program or window in front, nor the field's own menu.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            emit centreLeft();
    }
    return QScrollArea::eventFilter(watched, event);
}

}  // namespace shell
