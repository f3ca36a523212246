/*
 * Builds the settings form and carries its values to and from a Settings struct. The constructor
 * makes the controls with their defaults, load overwrites them, and fill reads them back; nothing
 * here touches the settings file, so the caller reads before load and writes after fill. The
 * centre goes through centreText in both directions, while centre() and setCentre() pass the raw
 * text. Setting controls from code does not count as a click, so load can restore the type
 * button's state apart from the check box that drives it for the user. An event filter on the
 * centre field turns a real loss of focus into centreLeft.
 */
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

// The order of the calls below is the order of the rows on the page, because each one appends to a
// single vertical layout. The action must exist by now, as it is connected directly to the button.
SettingsPage::SettingsPage(QAction *typeDefinitions, QWidget *parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    form_ = named(new QWidget(this), "form");
    auto *form = new QVBoxLayout(form_);
    form->setContentsMargins(6, 4, 6, 4);
    form->setSpacing(1);
    const auto labelled = [&](const QString &label, QWidget *w) {
        form->addWidget(new QLabel(label, form_));
        form->addWidget(w);
        form->addSpacing(3);
    };
    // The validator lets the user type only digits or nothing, but setText from code is not
    // refused by it. The length limit does apply to setText as well: a stored centre "1234" would
    // show as "123".
    const auto digits = [&](int max, const char *name) {
        auto *e = named(new QLineEdit(form_), name);
        e->setMaxLength(max);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), e));
        return e;
    };
    issuedBy = named(new QLineEdit(form_), "issuedByEdit");
    labelled(QStringLiteral("Vystavuje"), issuedBy);
    centre_ = digits(3, "centreEdit");
    centre_->setText(QStringLiteral("00"));
    // The filter lets the page see the field's focus events without a QLineEdit subclass of its
    // own.
    centre_->installEventFilter(this);
    labelled(QStringLiteral("Středisko"), centre_);
    workstation = digits(2, "workstationEdit");
    workstation->setText(QStringLiteral("00"));
    workstation->setEnabled(false);
    labelled(QStringLiteral("Číslo PC"), workstation);
    {
        auto *row = new QHBoxLayout;
        central = named(new QCheckBox(form_), "centralBox");
        central->setEnabled(false);
        row->addWidget(central);
        row->addWidget(new QLabel(QStringLiteral("Centrum"), form_), 1);
        form->addLayout(row);
        // Uses clicked, not toggled: setChecked in load would emit toggled and start the coupling.
        // With centrum true and typesButtonEnabled false, the button therefore stays disabled
        // until the user clicks the box.
        connect(central, &QCheckBox::clicked, this, &SettingsPage::coupleTypesButton);
    }
    registerId = named(new QSpinBox(form_), "registerIdBox");
    // setValue clamps to this range, so a stored 0 shows as 1 and 12 as 9, and fill then returns
    // the clamped number.
    registerId->setRange(1, 9);
    registerId->setValue(9);
    registerId->setEnabled(false);
    labelled(QStringLiteral("Identifikátor pokladny"), registerId);
    companyId = digits(10, "companyIdEdit");
    companyId->setText(QStringLiteral("0"));
    labelled(QStringLiteral("IČ"), companyId);
    {
        form->addWidget(new QLabel(QStringLiteral("DIČ"), form_));
        auto *row = new QHBoxLayout;
        // "CZ" is only a label. The field and Settings::dic hold what follows it.
        row->addWidget(new QLabel(QStringLiteral("CZ"), form_));
        taxId = digits(10, "taxIdEdit");
        taxId->setText(QStringLiteral("0"));
        row->addWidget(taxId, 1);
        form->addLayout(row);
        form->addSpacing(3);
    }
    const auto text = [&](const char *name, const QString &label) {
        auto *e = named(new QLineEdit(form_), name);
        // A longer stored text is cut to 50 characters on load, and fill returns the cut text.
        e->setMaxLength(50);
        labelled(label, e);
        return e;
    };
    firm = text("firmEdit", QStringLiteral("Firma"));
    street = text("streetEdit", QStringLiteral("Ulice a číslo"));
    town = text("townEdit", QStringLiteral("Pošta"));
    for (QLineEdit *e : {issuedBy, firm, street, town})
        e->setValidator(new SingleLineValidator(e));
    moreText = named(new QPlainTextEdit(form_), "moreTextEdit");
    moreText->setFixedHeight(54);
    connect(moreText, &QPlainTextEdit::textChanged, this, [this] {
        // No more than the voucher header has room for.
        const QString t = moreText->toPlainText();
        // setPlainText emits textChanged again, but the second pass finds exactly kMemoMaxChars
        // and stops. With 260 characters the last 10 go, even if the new ones were typed in the
        // middle. Line breaks count as characters.
        if (t.size() > kMemoMaxChars) {
            moreText->setPlainText(t.left(kMemoMaxChars));
            // setPlainText puts the cursor at the start, so typing would go on there without this
            // move.
            moreText->moveCursor(QTextCursor::End);
        }
    });
    labelled(QStringLiteral("Další popis"), moreText);
    typeDefinitionsButton =
        named(new QPushButton(QStringLiteral("definice typů dokladů"), form_), "typeDefinitionsButton");
    typeDefinitionsButton->setEnabled(false);
    connect(typeDefinitionsButton, &QPushButton::clicked, typeDefinitions, &QAction::trigger);
    form->addWidget(typeDefinitionsButton);
    accountsOnVoucher = named(new QCheckBox(QStringLiteral(" účty, stř. na doklad"), form_), "accountsOnVoucherBox");
    showPanels_ = named(new QCheckBox(QStringLiteral(" zobrazovat panely"), form_), "showPanelsBox");
    eetActive_ = named(new QCheckBox(QStringLiteral("aktivní EET"), form_), "eetActiveBox");
    form->addWidget(accountsOnVoucher);
    form->addWidget(showPanels_);
    form->addWidget(eetActive_);
    // Takes the spare height, so the rows stay together at the top of a tall panel.
    form->addStretch(1);
    setWidget(form_);
}

// Works on locked controls too, since disabling stops only the user. A memo above the limit is cut
// by the textChanged handler while it is being set.
void SettingsPage::load(const Settings &s)
{
    issuedBy->setText(s.vys);
    // The field shows the centre the lists were opened for.
    centre_->setText(centreText(s.cst));
    workstation->setText(s.cpc);
    central->setChecked(s.centrum);
    registerId->setValue(s.idnt);
    companyId->setText(s.ic);
    taxId->setText(s.dic);
    firm->setText(s.fir);
    street->setText(s.uli);
    town->setText(s.pos);
    moreText->setPlainText(s.memo.join(QLatin1Char('\n')));
    // Comes from its own stored value and not from the check box set above, so both survive a save
    // and load unchanged.
    typeDefinitionsButton->setEnabled(s.typesButtonEnabled);
    accountsOnVoucher->setChecked(s.uctynadok);
    showPanels_->setChecked(s.panelyon);
    eetActive_->setChecked(s.eetActive);
}

// Leaves timeFrom, timeTo and placement as they are, so pass a Settings that already holds them.
void SettingsPage::fill(Settings &s) const
{
    s.vys = issuedBy->text();
    // Normalises what was typed: "1" is saved as "01" and an empty field as "00". The field itself
    // keeps its text.
    s.cst = centreText(centre_->text());
    s.cpc = workstation->text();
    s.centrum = central->isChecked();
    s.idnt = registerId->value();
    s.ic = companyId->text();
    s.dic = taxId->text();
    s.fir = firm->text();
    s.uli = street->text();
    s.pos = town->text();
    s.memo = memoLines(moreText->toPlainText());
    // isEnabled is also false while a parent widget is disabled, so call this while the page is
    // enabled.
    s.typesButtonEnabled = typeDefinitionsButton->isEnabled();
    s.uctynadok = accountsOnVoucher->isChecked();
    s.panelyon = showPanels_->isChecked();
    s.eetActive = eetActive_->isChecked();
}

// Not normalised: "1" comes back as "1", so pass it through centreText before comparing it with
// stored codes.
QString SettingsPage::centre() const
{
    return centre_->text();
}

void SettingsPage::setCentre(const QString &centre)
{
    centre_->setText(centre);
}

bool SettingsPage::eetActive() const
{
    return eetActive_->isChecked();
}

bool SettingsPage::panelyon() const
{
    return showPanels_->isChecked();
}

// Flips each control by its own state. They start out disabled together and are enabled or
// disabled nowhere else here, so they stay in step. The list type is spelled out because the three
// pointers have different classes.
void SettingsPage::toggleLocked()
{
    for (QWidget *w : std::initializer_list<QWidget *>{workstation, central, registerId})
        w->setEnabled(!w->isEnabled());
}

void SettingsPage::coupleTypesButton()
{
    typeDefinitionsButton->setEnabled(central->isChecked());
}

// Changes only the Window role of a copied palette, so text and input field colours stay as they
// were.
void SettingsPage::setBackground(const QColor &colour)
{
    form_->setAutoFillBackground(true);
    QPalette p = form_->palette();
    p.setColor(QPalette::Window, colour);
    form_->setPalette(p);
}

// Only watches: the event goes on to the base class, which also uses this filter to follow size
// changes of the form, and then to the field. Tab or a click on another control emits centreLeft;
// the two reasons tested below do not.
bool SettingsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == centre_ && event->type() == QEvent::FocusOut) {
        // Only a move to another control of this window leaves the field; not
        // another program or window in front, nor the field's own menu.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            emit centreLeft();
    }
    return QScrollArea::eventFilter(watched, event);
}

}  // namespace shell
