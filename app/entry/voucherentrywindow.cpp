/*
 * Lets a cashier enter a cash voucher line by line, or look at a stored one in view mode. Showing
 * the window copies the last row of the working table into the edits. Leaving a field checks it
 * and recomputes the amounts that depend on it, and writing a line posts, numbers and completes
 * the row before the next one is prepared. An EET line or the third line goes straight on to the
 * commit into pokladna. Two flags tie the handlers together: loading is set while code rather than
 * the user changes the boxes, working while a line or the voucher is being written.
 */
#include "voucherentrywindow.h"

#include "appcommon/amount.h"
#include "common/inifile.h"
#include "eethandoff.h"
#include "shell/widgets.h"
#include "taxidfile.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

using namespace entry;

namespace {

// The constructor reads the rate text under this section and key and saveRateText() writes it
// there, so a change of either name loses the remembered rate.
const char *kSettingsSection = "Tdetail";
const char *kRateKey = "suinumberedit1_Text";

// An amount edit's value; what is not a number is refused before it counts.
double number(const QLineEdit *e)
{
    // Unreadable text yields 0 here, so a method that computes from the edits or stores them has
    // to run readable() or parseAmount() over them first.
    return parseAmount(e->text()).value_or(0);
}

}  // namespace

// Only the controls are built here. No row of the working table is read before the window is
// shown, when prepareForShow() fills the edits.
VoucherEntryWindow::VoucherEntryWindow(EntryContext &context, QWidget *parent)
    : QDialog(parent), ctx(context), ownDialogs(std::make_unique<shell::WidgetDialogs>(this)),
      dialogs_(ownDialogs.get())
{
    setWindowTitle(QStringLiteral("Detail dokladu"));
    buildControls();
}

VoucherEntryWindow::~VoucherEntryWindow() = default;

// The widgets start as children of the window, and the layouts then move them into voucherPanel or
// changesGroup. Hiding one of these panels therefore hides its fields too, which nextInput()
// relies on. The signals are connected after the movement items are in, so that filling that box
// starts no handler.
void VoucherEntryWindow::buildControls()
{
    // A maxLength of 0 leaves Qt's own length limit in place.
    auto edit = [this](int maxLength = 0) {
        auto *e = new QLineEdit(this);
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        return e;
    };
    voucherNumberEdit = edit(10);
    lineNumberEdit = edit();
    for (QLineEdit *e : {voucherNumberEdit, lineNumberEdit}) {
        // Both numbers come from the working table and are never typed, so neither the mouse nor
        // Tab may stop on them.
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    centreEdit = edit(3);
    movementBox = new QComboBox(this);
    // The order matters: loadLine() selects by index, 0 for "P" and 1 for "V", while the other
    // methods compare the text.
    movementBox->addItems({QStringLiteral("P"), QStringLiteral("V")});
    typeBox = new QComboBox(this);
    voucherDate = new shell::DateEntry(this);
    voucherDate->calendarWidget()->setWindowTitle(QStringLiteral("Datum dokladu"));
    QTextCharFormat weekend;
    weekend.setForeground(Qt::red);
    voucherDate->calendarWidget()->setWeekdayTextFormat(Qt::Saturday, weekend);
    voucherDate->calendarWidget()->setWeekdayTextFormat(Qt::Sunday, weekend);
    taxIdEdit = edit(12);
    copyTaxIdButton = new QPushButton(QStringLiteral("←"), this);
    copyTaxIdButton->setToolTip(QStringLiteral("z předchozí řádky"));
    variableSymbolEdit = edit(15);
    copyVariableSymbolButton = new QPushButton(QStringLiteral("←"), this);
    copyVariableSymbolButton->setToolTip(QStringLiteral("z předchozí řádky"));
    litresEdit = edit();
    descriptionEdit = edit(60);
    partyEdit = edit(60);
    baseEdit = edit();
    rateBox = new QComboBox(this);
    rateBox->setEditable(true);
    vatEdit = edit();
    roundingLabel = new QLabel(QStringLiteral(".00"), this);
    totalEdit = edit();
    QFont bold = totalEdit->font();
    bold.setBold(true);
    totalEdit->setFont(bold);
    findTaxIdButton = new QPushButton(QStringLiteral("?"), this);
    findTaxIdButton->setToolTip(QStringLiteral("hledat ve kdysi vyplněných"));
    calculatorButton = new QPushButton(QStringLiteral("Kalkulačka"), this);
    commitButton = new QPushButton(QStringLiteral("Přenést"), this);
    saveLineButton = new QPushButton(QStringLiteral("Zapsat"), this);
    saveLineButton->setDefault(true);
    cancelEntryButton = new QPushButton(QStringLiteral("Storno"), this);
    // Enter on a button presses that button, never the default one.
    for (QPushButton *b : {copyTaxIdButton, copyVariableSymbolButton, findTaxIdButton, calculatorButton, commitButton,
                           saveLineButton, cancelEntryButton})
        b->setAutoDefault(true);
    lineCentreEdit = edit(3);
    lineRateBox = new QComboBox(this);
    lineRateBox->setEditable(true);

    // The components by their names, for whoever looks them up.
    const std::pair<QWidget *, const char *> named[] = {{voucherNumberEdit, "voucherNumberEdit"},
                                                        {lineNumberEdit, "lineNumberEdit"},
                                                        {centreEdit, "centreEdit"},
                                                        {movementBox, "movementBox"},
                                                        {typeBox, "typeBox"},
                                                        {voucherDate, "voucherDate"},
                                                        {taxIdEdit, "taxIdEdit"},
                                                        {copyTaxIdButton, "copyTaxIdButton"},
                                                        {variableSymbolEdit, "variableSymbolEdit"},
                                                        {copyVariableSymbolButton, "copyVariableSymbolButton"},
                                                        {litresEdit, "litresEdit"},
                                                        {descriptionEdit, "descriptionEdit"},
                                                        {partyEdit, "partyEdit"},
                                                        {baseEdit, "baseEdit"},
                                                        {rateBox, "rateBox"},
                                                        {vatEdit, "vatEdit"},
                                                        {roundingLabel, "roundingLabel"},
                                                        {totalEdit, "totalEdit"},
                                                        {findTaxIdButton, "findTaxIdButton"},
                                                        {calculatorButton, "calculatorButton"},
                                                        {commitButton, "commitButton"},
                                                        {saveLineButton, "saveLineButton"},
                                                        {cancelEntryButton, "cancelEntryButton"},
                                                        {lineCentreEdit, "lineCentreEdit"},
                                                        {lineRateBox, "lineRateBox"}};
    for (const auto &[widget, name] : named)
        widget->setObjectName(QLatin1String(name));

    movementLabel = new QLabel(QStringLiteral("Pohyb"), this);
    dateLabel = new QLabel(QStringLiteral("Ze dne"), this);
    taxIdLabel = new QLabel(QStringLiteral("DIČ"), this);
    litresLabel = new QLabel(QStringLiteral("Litrů PHM"), this);
    partyLabel = new QLabel(QStringLiteral("Identifikace příjemce, plátce"), this);

    // The panel "Doklad" and, uncovered when it folds, the second group.
    voucherPanel = new QWidget(this);
    auto *grid = new QGridLayout(voucherPanel);
    int row = 0;
    // Appends one grid row; row is captured by reference and moves on with each call. A label is
    // passed in only when other code has to hide or disable it later, and the caption is then
    // unused.
    auto add = [&](const QString &caption, QWidget *w, QWidget *extra = nullptr, QLabel *label = nullptr) {
        if (!label)
            label = new QLabel(caption, voucherPanel);
        label->setBuddy(w);
        grid->addWidget(label, row, 0);
        grid->addWidget(w, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    add(QStringLiteral("Číslo dokladu"), voucherNumberEdit);
    add(QStringLiteral("Řádek"), lineNumberEdit);
    add(QStringLiteral("Nákl.stř.:"), centreEdit);
    add({}, movementBox, nullptr, movementLabel);
    add(QStringLiteral("Typ"), typeBox);
    add({}, voucherDate, nullptr, dateLabel);
    add({}, taxIdEdit, copyTaxIdButton, taxIdLabel);
    add(QStringLiteral("Číslo (var.symbol)"), variableSymbolEdit, copyVariableSymbolButton);
    add({}, litresEdit, nullptr, litresLabel);
    add(QStringLiteral("Popis platby"), descriptionEdit);
    add({}, partyEdit, findTaxIdButton, partyLabel);
    add(QStringLiteral("Celkem základ DPH"), baseEdit);
    add(QStringLiteral("Sazba DPH"), rateBox);
    add(QStringLiteral("DPH"), vatEdit);
    add(QStringLiteral("Zaokrouhlení"), roundingLabel);
    add(QStringLiteral("Celkem Kč"), totalEdit);

    panelToggle = new QToolButton(this);
    panelToggle->setText(QStringLiteral("Doklad"));
    panelToggle->setCheckable(true);
    panelToggle->setArrowType(Qt::DownArrow);
    panelToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    panelToggle->setFocusPolicy(Qt::NoFocus);
    // Checked means folded: the voucher panel is away and the group with the line's own cost
    // centre and rate is shown in its place.
    connect(panelToggle, &QToolButton::toggled, this, [this](bool folded) {
        if (folded)
            foldVoucherPanel();
        else
            unfoldVoucherPanel();
    });

    changesGroup = new QGroupBox(QStringLiteral("Změny standardních hodnot"), this);
    auto *changes = new QGridLayout(changesGroup);
    auto *l7 = new QLabel(QStringLiteral("Nákladové středisko záznamu"), changesGroup);
    l7->setBuddy(lineCentreEdit);
    auto *l1 = new QLabel(QStringLiteral("DPH v záznamu"), changesGroup);
    l1->setBuddy(lineRateBox);
    changes->addWidget(l7, 0, 0);
    changes->addWidget(lineCentreEdit, 0, 1);
    changes->addWidget(l1, 1, 0);
    changes->addWidget(lineRateBox, 1, 1);
    changesGroup->hide();

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {calculatorButton, commitButton, saveLineButton, cancelEntryButton})
        buttons->addWidget(b);
    auto *main = new QVBoxLayout(this);
    main->addWidget(panelToggle);
    main->addWidget(voucherPanel);
    main->addWidget(changesGroup);
    main->addLayout(buttons);

    // Without the test of loading, an index set by code would refill the types and overwrite the
    // line that was just read.
    connect(movementBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading)
            movementChanged();
    });
    connect(typeBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading)
            typeChanged();
    });
    // rateChanged() tests loading itself, so it can be connected directly.
    connect(rateBox, &QComboBox::currentTextChanged, this, &VoucherEntryWindow::rateChanged);
    // textEdited is not sent for setText(), so the amounts that setAmounts() writes do not count
    // as typed and leave amountSource as it was.
    connect(baseEdit, &QLineEdit::textEdited, this, [this] { amountSource = AmountSource::Base; });
    connect(vatEdit, &QLineEdit::textEdited, this, [this] { amountSource = AmountSource::Base; });
    connect(copyTaxIdButton, &QPushButton::clicked, this, &VoucherEntryWindow::copyTaxId);
    connect(copyVariableSymbolButton, &QPushButton::clicked, this, &VoucherEntryWindow::copyVariableSymbol);
    connect(findTaxIdButton, &QPushButton::clicked, this, &VoucherEntryWindow::findTaxId);
    connect(calculatorButton, &QPushButton::clicked, this, &VoucherEntryWindow::openCalculator);
    connect(saveLineButton, &QPushButton::clicked, this, &VoucherEntryWindow::saveLine);
    connect(commitButton, &QPushButton::clicked, this, &VoucherEntryWindow::commitEntry);
    connect(cancelEntryButton, &QPushButton::clicked, this, &VoucherEntryWindow::cancelEntry);

    // The rows a type shows or hides keep their room, so that nothing moves
    // under the cashier's eyes and the window needs one size only.
    for (QWidget *w : std::initializer_list<QWidget *>{taxIdLabel, taxIdEdit, copyTaxIdButton, litresLabel, litresEdit,
                                                       findTaxIdButton}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }

    // This is the path Enter takes in nextInput(), and only these fields get the event filter. The
    // buttons are left out on purpose of that filter's Enter handling, since Enter has to press
    // them.
    inputs = {centreEdit, movementBox, typeBox, voucherDate, taxIdEdit, variableSymbolEdit, litresEdit, descriptionEdit,
              partyEdit,  baseEdit,    rateBox, vatEdit,     totalEdit, lineCentreEdit,     lineRateBox};
    for (QWidget *w : inputs)
        w->installEventFilter(this);
    setTabOrder();

    // The last rate text survives the program.
    QString stored = QStringLiteral("0");
    // No settings file, an unreadable one or a missing key all leave the rate text at "0"; none of
    // them keeps the window from opening.
    if (!ctx.settingsFile.isEmpty()) {
        try {
            const auto file = ini::IniFile::load(ctx.settingsFile.toStdString());
            if (const auto v = file.value(kSettingsSection, kRateKey))
                stored = QString::fromStdString(*v);
        } catch (const std::exception &) {
        }
    }
    rates = ratesForDate(QDate::currentDate());
    rateBox->addItems(rates.rateItems);
    // The text has to follow addItems(), because filling an empty box selects its first item and
    // would replace the text.
    rateBox->setEditText(stored);
    lineRateBox->addItems(rates.recordItems);
    // Empty means that the line has no rate of its own; unfoldVoucherPanel() takes the rate over
    // only when there is a text here.
    lineRateBox->setEditText(QString());
}

void VoucherEntryWindow::setTabOrder()
{
    // The window's order, top to bottom; each copy button after its edit.
    const QList<QWidget *> order{centreEdit,
                                 movementBox,
                                 typeBox,
                                 voucherDate,
                                 taxIdEdit,
                                 copyTaxIdButton,
                                 variableSymbolEdit,
                                 copyVariableSymbolButton,
                                 litresEdit,
                                 descriptionEdit,
                                 partyEdit,
                                 findTaxIdButton,
                                 baseEdit,
                                 rateBox,
                                 vatEdit,
                                 totalEdit,
                                 lineCentreEdit,
                                 lineRateBox,
                                 calculatorButton,
                                 commitButton,
                                 saveLineButton,
                                 cancelEntryButton};
    // The class's own setTabOrder() hides the static one of QWidget, hence the qualified call. It
    // links two neighbours at a time, so the 22 widgets need 21 calls, made from front to back.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

// Sees the events of the input fields before the fields do. True swallows an event, while focus
// events are passed on after the handlers ran, because the field needs them itself.
bool VoucherEntryWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter must be swallowed here; passed on, it could reach the dialog and press the default
        // button in the middle of the entry. Alt+Enter is left alone.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::AltModifier)) {
            enterPressed(static_cast<QWidget *>(watched));
            return true;
        }
        // The keypad's decimal key types "." whatever the layout says.
        if ((key->modifiers() & Qt::KeypadModifier) &&
            (key->key() == Qt::Key_Comma || key->key() == Qt::Key_Period || key->key() == Qt::Key_Delete ||
             key->nativeVirtualKey() == 110) &&
            (watched == baseEdit || watched == vatEdit || watched == totalEdit) && key->key() != Qt::Key_Delete) {
            // insert() replaces a selection, as typing would, and returning true keeps the key's
            // own character from being added as well.
            static_cast<QLineEdit *>(watched)->insert(QStringLiteral("."));
            return true;
        }
    } else if (event->type() == QEvent::FocusIn) {
        // Focus that comes back from a drop-down list or from another window is no entry into the
        // field. Counting it would make rateEntered() refill the box and discard the rate just
        // chosen.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !loading) {
            if (watched == typeBox)
                typeEntered();
            else if (watched == rateBox)
                rateEntered();
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Nothing is checked while the window is hidden, or for the field that enterPressed() has
        // already left. The result of leaveField() is not needed here: a check that fails puts the
        // focus back into the field itself.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !loading && isVisible() &&
            watched != exitDone)
            leaveField(static_cast<QWidget *>(watched));
    }
    return QDialog::eventFilter(watched, event);
}

// Runs what leaving the field demands and returns false when the user has to stay in it. Movement,
// type and DIČ never refuse. The two rate boxes share baseLeft() with the base, because a new rate
// changes the same amounts.
bool VoucherEntryWindow::leaveField(QWidget *field)
{
    if (field == movementBox)
        movementLeft();
    else if (field == typeBox)
        typeLeft();
    else if (field == voucherDate)
        return dateLeft();
    else if (field == baseEdit || field == rateBox || field == lineRateBox)
        return (field != baseEdit || withinLimit(baseEdit)) && baseLeft();
    else if (field == vatEdit)
        return withinLimit(vatEdit) && vatLeft();
    else if (field == totalEdit)
        return withinLimit(totalEdit) && totalLeft();
    else if (field == taxIdEdit)
        taxIdLeft();
    else if (field == litresEdit)
        return readable(litresEdit) && withinLimit(litresEdit);
    return true;
}

void VoucherEntryWindow::enterPressed(QWidget *field)
{
    // The field is left first: leaving the date or the type may show the
    // DIČ edit, which must then be the next stop rather than skipped.
    if (!leaveField(field))
        return;
    // Looked up only now, after leaveField() may have shown, hidden, enabled or disabled fields.
    QWidget *next = nextInput(field);
    if (!next)
        return;
    // setFocus() sends FocusOut to this field at once. The mark keeps the event filter from
    // leaving it a second time, which would repeat its calculation and messages.
    exitDone = field;
    next->setFocus(Qt::TabFocusReason);
    exitDone = nullptr;
}

// Takes the first visible and enabled field after the given one. On the second line of a voucher,
// Enter in typeBox passes over the disabled date and, for a type without DIČ, the hidden DIČ edit,
// and lands in variableSymbolEdit. With the panel folded "Zapsat" is disabled, so Enter in
// lineRateBox goes round to lineCentreEdit.
QWidget *VoucherEntryWindow::nextInput(QWidget *field) const
{
    auto canTake = [](const QWidget *w) { return w->isVisible() && w->isEnabled(); };
    const qsizetype at = inputs.indexOf(field);
    for (qsizetype i = at + 1; i < inputs.size(); ++i)
        if (canTake(inputs.at(i)))
            return inputs.at(i);
    // Past the last field the line is ready to be written; Enter on
    // "Zapsat" then writes it. Without "Zapsat" the round starts again.
    if (canTake(saveLineButton))
        return saveLineButton;
    for (QWidget *w : inputs)
        if (canTake(w))
            return w;
    return nullptr;
}

// Shows the message, returns the focus and selects the text so that typing replaces it. False
// tells the caller to stop before number() turns the text into 0.
bool VoucherEntryWindow::readable(QLineEdit *edit)
{
    if (parseAmount(edit->text()))
        return true;
    dialogs_->error(kCaption, kNotAnAmount.arg(edit->text().trimmed()));
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    return false;
}

bool VoucherEntryWindow::withinLimit(QLineEdit *edit)
{
    // A stored line shown is what it is; what cannot be read is told by readable().
    const auto value = parseAmount(edit->text());
    // Text that cannot be read passes here, so that the user gets one message and not two.
    if (ctx.viewMode || !value || withinAmountLimit(*value))
        return true;
    const bool litres = edit == litresEdit;
    QString caption = QStringLiteral("Celkem Kč");
    if (edit == baseEdit)
        caption = QStringLiteral("Celkem základ DPH");
    else if (edit == vatEdit)
        caption = QStringLiteral("DPH");
    else if (litres)
        caption = QStringLiteral("Litrů PHM");
    // The captions repeat those beside the edits, so the message names the field as the user sees
    // it; only litres have a unit other than Kč.
    dialogs_->error(kCaption, amountOutOfRange(caption, *value, litres ? QStringLiteral("l") : QStringLiteral("Kč")));
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    return false;
}

// Runs on each change of the rate text, typed or set by code. With "Zapsat" disabled, in view mode
// or while the panel is folded, the amounts stay as they are.
void VoucherEntryWindow::rateChanged()
{
    if (loading || ctx.viewMode || !saveLineButton->isEnabled())
        return;
    if (!parseAmount(baseEdit->text()) || !parseAmount(vatEdit->text()) || !parseAmount(totalEdit->text()))
        return;  // told when the field is left or the line written
    // The same condition as in totalLeft(): an expenditure type with a koddp has no split into
    // base and VAT.
    const bool noSplit = movementBox->currentText() == QLatin1String("V") && !selectedType().koddp.isEmpty();
    // amountSource says which amount the user gave and the others are worked out from. Without a
    // result the amounts stay unchanged.
    if (const auto a = afterRateChange(amounts(), rateBox->currentText(), amountSource, noSplit)) {
        setAmounts(*a);
        refreshLabel();
    }
}

// selectedType() uses the index in typeBox as an index into this list, so the box has to be filled
// from the same list in the same order.
const QStringList &VoucherEntryWindow::typeList() const
{
    return movementBox->currentText() == QLatin1String("P") ? ctx.receiptTypes : ctx.expenditureTypes;
}

TypeEntry VoucherEntryWindow::selectedType() const
{
    const int i = typeBox->currentIndex();
    const QStringList &list = typeList();
    // An empty box has index -1 and gives an empty entry instead of a read outside the list.
    return i >= 0 && i < list.size() ? TypeEntry::parse(list.at(i)) : TypeEntry{};
}

// Leaves the first type selected without applying it; the caller then applies it or selects
// another.
void VoucherEntryWindow::fillTypes(const QStringList &entries)
{
    // Clearing and filling move the index, which would otherwise apply a type halfway through. The
    // flag ends as false whatever it was before, so do not call this while loading has to stay
    // set.
    loading = true;
    typeBox->clear();
    typeBox->addItems(typeItems(entries));
    typeBox->setCurrentIndex(entries.isEmpty() ? -1 : 0);
    loading = false;
    setDropDownRows();
}

void VoucherEntryWindow::setDropDownRows()
{
    // Up to 10 types show 8 rows and scroll; from 11 types on, 15 rows are shown.
    typeBox->setMaxVisibleItems(typeBox->count() <= 10 ? 8 : 15);
}

// Reads the row with the highest cislo, which is the one being entered, and makes line and the
// edits agree with it.
void VoucherEntryWindow::loadLine()
{
    const auto current = lastLine(*ctx.connection, ctx.workingTable);
    // An empty working table gives default values: line number 0, empty texts and zero amounts.
    line = current.value_or(LineValues{});
    // Setting the movement below must not start movementChanged(), which would refill the types
    // and write a type into the line just read.
    loading = true;
    voucherNumberEdit->setText(line.pokdoklad);
    lineNumberEdit->setText(QString::number(line.cislo));
    centreEdit->setText(line.nstredisko);
    lineCentreEdit->setText(line.nstredisko);
    // A new voucher's line has no movement yet; it is offered the
    // expenditure types, so it starts as an expenditure.
    movementBox->setCurrentIndex(line.pohyb == QLatin1String("P") ? 0 : 1);
    taxIdEdit->setText(line.dic);
    variableSymbolEdit->setText(line.poradovec);
    litresEdit->setText(appcommon::formatAmount(line.phm));
    descriptionEdit->setText(line.text);
    partyEdit->setText(line.identifik);
    baseEdit->setText(appcommon::formatAmount(line.zakl));
    vatEdit->setText(appcommon::formatAmount(line.dan));
    totalEdit->setText(appcommon::formatAmount(line.kc));
    amountSource = AmountSource::Base;
    loading = false;
}

LineValues VoucherEntryWindow::gatherLine() const
{
    // Starts from line, because cislo, typ, eet, predko and castka have no edit of their own;
    // applyType() keeps the type's part of them up to date.
    LineValues l = line;
    l.pohyb = movementBox->currentText();
    // The cost centre is taken from the group that is open, since folding and unfolding copy it
    // across only at that moment.
    l.nstredisko = changesGroup->isVisible() ? lineCentreEdit->text() : centreEdit->text();
    l.dic = taxIdEdit->text();
    l.poradovec = variableSymbolEdit->text();
    // Litres belong to a fuel line only; the edit of another type is hidden.
    l.phm = litresEdit->isHidden() ? 0 : number(litresEdit);
    l.text = descriptionEdit->text();
    l.identifik = partyEdit->text();
    l.zakl = number(baseEdit);
    l.dan = number(vatEdit);
    l.kc = number(totalEdit);
    return l;
}

Amounts VoucherEntryWindow::amounts() const
{
    return {number(baseEdit), number(vatEdit), number(totalEdit)};
}

void VoucherEntryWindow::setAmounts(const Amounts &a)
{
    baseEdit->setText(appcommon::formatAmount(a.zakl));
    vatEdit->setText(appcommon::formatAmount(a.dan));
    totalEdit->setText(appcommon::formatAmount(a.kc));
}

// Has to run after each change of the amounts: saveLine() reads the rounding back from this
// label's text, so an old label would go into the check and the row. View mode shows the stored
// zaok instead of computing it.
void VoucherEntryWindow::refreshLabel()
{
    roundingLabel->setText(formatRounding(ctx.viewMode ? line.zaok : amounts().rounding()));
}

void VoucherEntryWindow::setDicGroupVisible(bool visible)
{
    taxIdLabel->setVisible(visible);
    taxIdEdit->setVisible(visible);
    copyTaxIdButton->setVisible(visible);
}

// The search is offered only for an expenditure whose DIČ edit is shown and when the list file
// exists. It has to run after setDicGroupVisible(). isHidden() asks about the edit itself, so the
// answer also holds while the panel or the window is not visible.
void VoucherEntryWindow::updateSearchButton()
{
    findTaxIdButton->setVisible(movementBox->currentText() == QLatin1String("V") &&
                                QFile::exists(QDir(ctx.programDir).filePath(QStringLiteral("seznamic.txt"))) &&
                                !taxIdEdit->isHidden());
}

// A spontaneous show comes from the window system, as when a minimised window is restored.
// Preparing again then would throw away what has been typed.
void VoucherEntryWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        prepareForShow();
}

// Brings the window back to its starting state, since the same object may be shown more than once.
// The line is loaded first because the view mode branch below depends on it.
void VoucherEntryWindow::prepareForShow()
{
    loadLine();
    findTaxIdButton->hide();
    setDicGroupVisible(false);
    litresLabel->hide();
    litresEdit->hide();
    // The "←" buttons must not offer values from the voucher entered before this one.
    lastTaxId.clear();
    lastVariableSymbol.clear();

    for (QWidget *w : std::initializer_list<QWidget *>{movementBox, movementLabel, dateLabel, partyEdit, partyLabel,
                                                       vatEdit, baseEdit, voucherDate})
        w->setEnabled(true);
    // Nothing can be committed until saveLine() has stored a line and enabled the button.
    commitButton->setEnabled(false);
    voucherDate->setDate(QDate::currentDate());
    for (QWidget *w :
         std::initializer_list<QWidget *>{typeBox, rateBox, variableSymbolEdit, totalEdit, descriptionEdit})
        w->setEnabled(true);
    loading = true;
    typeBox->setCurrentIndex(typeBox->count() > 0 ? 0 : -1);
    loading = false;

    if (ctx.viewMode) {
        fillTypes(line.pohyb == QLatin1String("P") ? ctx.receiptTypes : ctx.expenditureTypes);
        // With "Zapsat" disabled, typeChanged(), rateChanged() and baseLeft() do nothing, so
        // showing a stored line changes none of its values.
        saveLineButton->setEnabled(false);
        cancelEntryButton->setFocus();
        // The stored type is looked up by its code; one that is no longer in the list falls back
        // to the first item.
        int found = 0;
        for (int i = 0; i < typeBox->count(); ++i)
            if (typeCode(typeBox->itemText(i)) == line.typ) {
                found = i;
                break;
            }
        loading = true;
        typeBox->setCurrentIndex(typeBox->count() > 0 ? found : -1);
        loading = false;
        typeBox->setEnabled(false);
        movementBox->setEnabled(false);
        rateBox->setEnabled(false);
        rateBox->setEditText(QString::number(line.dph));
        if (line.zedne.isValid())
            voucherDate->setDate(line.zedne);
    }
    setDropDownRows();
    if (ctx.viewMode) {
        refreshLabel();
        setDicGroupVisible(line.pohyb == QLatin1String("V") && line.dph != 0);
        // applyType() does not run in view mode, so a fuel line is recognised by the first word of
        // the type shown, which starts with "PH".
        const bool fuel = field(typeBox->currentText(), 0, QLatin1Char(' ')).startsWith(QLatin1String("PH"));
        litresLabel->setVisible(fuel);
        litresEdit->setVisible(fuel);
    } else {
        // The type chosen at the start counts as applied, so that the line
        // carries its EET mark and rate even when the box is never touched.
        rates = ratesForDate(voucherDate->date());
        applyType();
        refreshLabel();
        movementBox->setFocus();
    }
}

// View mode and a folded panel disable "Zapsat", and prepareForShow() does not enable it, so it is
// done here for the next showing.
void VoucherEntryWindow::saveOnClose()
{
    saveLineButton->setEnabled(true);
    saveRateText();
}

// The place is set before the window appears, so that it does not jump, and only on the way from
// hidden to shown, so that a window the user has moved stays put.
void VoucherEntryWindow::setVisible(bool visible)
{
    if (visible && !isVisible())
        placeWindow();
    QDialog::setVisible(visible);
}

void VoucherEntryWindow::placeWindow()
{
    // Measured once and kept, so that later openings get the same size whatever rows are hidden by
    // then.
    if (!openingSize.isValid())
        openingSize = sizeHint().expandedTo(minimumSizeHint());
    resize(openingSize);
    // Centred over the window of the parent or, without a parent, on the free area of the screen.
    QRect area;
    if (QWidget *owner = parentWidget())
        area = owner->window()->geometry();
    else if (QScreen *s = screen())
        area = s->availableGeometry();
    QRect placed(QPoint(), openingSize);
    placed.moveCenter(area.center());
    // An explicit place: the dialog does not centre itself again by its
    // size of the moment.
    move(placed.topLeft());
}

// The ways out in this class end here: 1 after the voucher was stored, 7 for "Storno" and for an
// empty voucher. Clean-up placed here covers them both.
void VoucherEntryWindow::done(int result)
{
    saveOnClose();
    QDialog::done(result);
}

void VoucherEntryWindow::saveRateText()
{
    if (ctx.settingsFile.isEmpty())
        return;
    try {
        // The file is loaded before it is saved so that its other settings survive.
        auto file = ini::IniFile::load(ctx.settingsFile.toStdString());
        file.setValue(kSettingsSection, kRateKey, rateBox->currentText().toStdString());
        file.save(ctx.settingsFile.toStdString(), 0600);
    } catch (const std::exception &) {
        // The rate text is a convenience; an unwritable file costs nothing else.
    }
}

// A different movement has a different list of types, so its first type is selected and applied at
// once, with its rate and visible fields.
void VoucherEntryWindow::movementChanged()
{
    fillTypes(typeList());
    applyType();
}

// Goes back to the first type and notes its code in line.typ, where typeEntered() looks for it.
// The rate, the EET mark and the visible fields follow in applyType().
void VoucherEntryWindow::movementLeft()
{
    if (typeBox->count() == 0)
        return;
    loading = true;
    typeBox->setCurrentIndex(0);
    loading = false;
    line.typ = typeCode(typeBox->currentText());
    line.predko = typeBox->currentText();
}

// line.typ decides and the box follows it: the item with that code is selected, else the first
// one, or none in an empty box. loading is set because entering the field must not apply a type.
void VoucherEntryWindow::typeEntered()
{
    int found = -1;
    for (int i = 0; i < typeBox->count(); ++i)
        if (typeCode(typeBox->itemText(i)) == line.typ) {
            found = i;
            break;
        }
    loading = true;
    typeBox->setCurrentIndex(found >= 0 ? found : (typeBox->count() > 0 ? 0 : -1));
    loading = false;
}

void VoucherEntryWindow::typeChanged()
{
    if (saveLineButton->isEnabled())
        applyType();
}

// Applies the type even when it did not change, because dateLeft() calls this after refilling the
// rates and needs the type's fixed rate put back. An empty selection becomes the first type.
void VoucherEntryWindow::typeLeft()
{
    if (!saveLineButton->isEnabled())
        return;
    if (typeBox->currentIndex() < 0 && typeBox->count() > 0) {
        loading = true;
        typeBox->setCurrentIndex(0);
        loading = false;
    }
    applyType();
}

// Carries the selected type into line and into the state of the fields. Without a selection line
// and the fields keep what they had.
void VoucherEntryWindow::applyType()
{
    if (typeBox->currentIndex() < 0)
        return;
    const TypeEntry e = selectedType();
    line.typ = typeCode(typeBox->currentText());
    line.eet = e.eet;
    line.predko = typeBox->currentText();
    // Whatever the previous type locked is opened first; the branches below then lock only what
    // the new type asks for.
    rateBox->setEnabled(true);
    vatEdit->setEnabled(true);
    baseEdit->setEnabled(true);

    // Setting the text starts rateChanged(), which recomputes the amounts. When the code has no
    // rate among those of the date, the text stays, but the box is locked all the same.
    auto lockRate = [this](const QString &code) {
        if (const auto r = rateForCode(rates.rateItems, code))
            rateBox->setEditText(*r);
        rateBox->setEnabled(false);
    };
    const bool receipt = movementBox->currentText() == QLatin1String("P");
    if (receipt && (e.sazba == "N" || e.sazba == "0" || e.sazba == "V" || e.sazba == "S"))
        lockRate(e.sazba);
    // The groups are set once to what the type asks: hiding a shown "←"
    // for a moment would swallow the click that took the focus here.
    // Litres go with every fuel type, whatever its rate class or movement,
    // as a stored fuel line shows them.
    bool dic = false;
    const bool fuel = e.isFuel();
    // The order of the branches counts. Rate classes "N" and "0" come before koddp, and koddp
    // before "V" and "S". An expenditure type of class "V" with a koddp closes base, VAT and rate
    // and shows no DIČ, while one of class "V" without a koddp gets a locked rate and the DIČ
    // edit.
    if (movementBox->currentText() == QLatin1String("V")) {
        if (e.sazba == "N") {
            lockRate(e.sazba);
            dic = true;
        } else if (e.sazba == "0") {
            lockRate(e.sazba);
        } else if (!e.koddp.isEmpty()) {
            vatEdit->setEnabled(false);
            baseEdit->setEnabled(false);
            rateBox->setEnabled(false);
        } else if (e.sazba == "V" || e.sazba == "S") {
            lockRate(e.sazba);
            dic = true;
        }
    }
    setDicGroupVisible(dic);
    litresLabel->setVisible(fuel);
    litresEdit->setVisible(fuel);
    // Comes last because it depends on whether the DIČ edit has just been shown or hidden.
    updateSearchButton();
}

// The date decides which rates apply, so leaving it reloads them. An invalid text keeps the user
// in the field and leaves the rates alone.
bool VoucherEntryWindow::dateLeft()
{
    const TypedDate typed = voucherDate->typed();
    if (typed.state == TypedDate::Invalid) {
        dialogs_->error(kCaption, kBadDate.arg(voucherDate->text().trimmed()));
        voucherDate->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (typed.state == TypedDate::Valid)
        voucherDate->setDate(typed.date);
    // rateEntered() replaces the rate text, so typeLeft() has to follow it to set the rate that
    // the type prescribes.
    rateEntered();
    typeLeft();
    return true;
}

// Loads the rates valid on the voucher's date and puts their rateText into the box, replacing what
// stood there. It runs when the rate box gets the focus and when the date is left.
void VoucherEntryWindow::rateEntered()
{
    rates = ratesForDate(voucherDate->date());
    rateBox->clear();
    rateBox->addItems(rates.rateItems);
    rateBox->setEditText(rates.rateText);
    // The line's own rate is put back after the refill, since clear() and addItems() would replace
    // it; an empty text has to stay empty.
    const QString record = lineRateBox->currentText();
    lineRateBox->clear();
    lineRateBox->addItems(rates.recordItems);
    lineRateBox->setEditText(record);
}

bool VoucherEntryWindow::baseLeft()
{
    if (!saveLineButton->isEnabled())
        return true;
    if (!readable(baseEdit))
        return false;
    // A base of 0 means there is nothing to compute from it. VAT and total stay as they are, so a
    // total typed alone is left for totalLeft() to split.
    if (number(baseEdit) == 0)
        return true;
    if (!readable(vatEdit) || !readable(totalEdit))
        return false;
    setAmounts(afterBase(amounts(), rateBox->currentText()));
    refreshLabel();
    return true;
}

bool VoucherEntryWindow::vatLeft()
{
    // The field being left is checked first, so that the message is about that one and the focus
    // returns to it. All three are needed, because each goes into the calculation.
    for (QLineEdit *e : {vatEdit, baseEdit, totalEdit})
        if (!readable(e))
            return false;
    setAmounts(afterVat(amounts()));
    refreshLabel();
    return true;
}

// Splits the total into base and VAT by the rate, except for an expenditure type with a koddp. A
// refused rate is reported but does not hold the user in the total.
bool VoucherEntryWindow::totalLeft()
{
    if (!saveLineButton->isEnabled())
        return true;
    for (QLineEdit *e : {totalEdit, baseEdit, vatEdit})
        if (!readable(e))
            return false;
    const bool noSplit = movementBox->currentText() == QLatin1String("V") && !selectedType().koddp.isEmpty();
    // Kept because the split overwrites the edits, while amountSource depends on what stood there
    // before. With base 0, VAT 0 and total 121 only the total was typed, so it becomes the source.
    // Coming back later with a base filled in changes nothing.
    const Amounts before = amounts();
    const auto a = afterAmount(before, rateBox->currentText(), noSplit);
    if (!a) {
        dialogs_->error(kCaption, QStringLiteral("'%1' není platné celé číslo").arg(rateBox->currentText()));
        return true;
    }
    // A split amount is what the customer pays: a new rate splits it again.
    if (before.zakl == 0 && before.dan == 0 && before.kc != 0)
        amountSource = AmountSource::Amount;
    setAmounts(*a);
    refreshLabel();
    return true;
}

// Only the letters a to z are raised, by 32 code points, so "cz123" becomes "CZ123" while digits
// and accented letters stay.
void VoucherEntryWindow::taxIdLeft()
{
    QString dic = taxIdEdit->text();
    if (dic.isEmpty())
        return;
    for (QChar &ch : dic)
        if (ch >= 'a' && ch <= 'z')
            ch = QChar(ch.unicode() - 32);
    taxIdEdit->setText(dic);
}

void VoucherEntryWindow::copyTaxId()
{
    // Before the first line of a voucher is stored lastTaxId is empty, so the button then clears
    // the edit.
    taxIdEdit->setText(lastTaxId);
}

void VoucherEntryWindow::copyVariableSymbol()
{
    variableSymbolEdit->setText(lastVariableSymbol);
}

// Does nothing unless a picker has been set. A choice fills both the DIČ and the party, and a
// cancelled one leaves both alone.
void VoucherEntryWindow::findTaxId()
{
    if (!pickTaxId)
        return;
    const auto chosen = pickTaxId(QDir(ctx.programDir).filePath(QStringLiteral("seznamic.txt")));
    if (chosen) {
        taxIdEdit->setText(chosen->first);
        partyEdit->setText(chosen->second);
    }
}

void VoucherEntryWindow::openCalculator()
{
    shell::CalculatorDialog calculator(this);
    calculator.exec();
}

// Swaps the voucher panel for the group with the line's own values and hands those values over.
void VoucherEntryWindow::foldVoucherPanel()
{
    // A rate entered here earlier is kept; only an empty box takes over the voucher's rate.
    if (lineRateBox->currentText().isEmpty())
        lineRateBox->setEditText(rateBox->currentText());
    lineCentreEdit->setText(centreEdit->text());
    // The line cannot be written while its main fields are out of sight. unfoldVoucherPanel()
    // allows it again.
    saveLineButton->setEnabled(false);
    voucherPanel->hide();
    changesGroup->show();
    panelToggle->setArrowType(Qt::RightArrow);
}

void VoucherEntryWindow::unfoldVoucherPanel()
{
    changesGroup->hide();
    voucherPanel->show();
    panelToggle->setArrowType(Qt::DownArrow);
    centreEdit->setText(lineCentreEdit->text());
    // Has to come before the rate is taken over: rateChanged() and baseLeft() both return at once
    // while this button is disabled.
    if (!ctx.viewMode)
        saveLineButton->setEnabled(true);
    if (!lineRateBox->currentText().isEmpty()) {
        rateBox->setEditText(lineRateBox->currentText());
        baseLeft();
    }
}

// Checks the line, asks, posts it, numbers and completes it, and then either commits the voucher
// or opens the next row. Nothing is written before the user agrees.
void VoucherEntryWindow::saveLine()
{
    // The questions and messages run their own event loop, so a second click could arrive here
    // while the first call is still busy.
    if (working || !saveLineButton->isEnabled())
        return;
    const QScopedValueRollback<bool> guard(working, true);

    try {
        // What is typed must be read as typed: no field counts as 0 or as
        // another date because it could not be read.
        for (QLineEdit *e : {baseEdit, vatEdit, totalEdit, litresEdit})
            if (!readable(e))
                return;
        if (voucherDate->typed().state == TypedDate::Invalid) {
            dialogs_->error(kCaption, kBadDate.arg(voucherDate->text().trimmed()));
            voucherDate->setFocus(Qt::OtherFocusReason);
            return;
        }
        LineInput input;
        input.roundingLabel = roundingLabel->text();
        const Amounts a = amounts();
        input.kc = a.kc;
        input.zakl = a.zakl;
        input.dan = a.dan;
        input.dateEmpty = !voucherDate->date().isValid();
        input.text = descriptionEdit->text();
        input.rateText = rateBox->currentText();
        input.variableSymbol = variableSymbolEdit->text();
        // Taken through gatherLine() so that the litres of a type other than fuel count as 0,
        // whatever the hidden edit still holds.
        input.phm = gatherLine().phm;
        const QString code = typeCode(typeBox->currentText());
        // The flag is passed as a function, so the database is asked only if checkLine() gets as
        // far as needing it.
        if (const auto refusal =
                checkLine(input, [&] { return variableSymbolFlag(*ctx.connection, code, ctx.currentCentre); })) {
            dialogs_->error(kCaption, refusal->message);
            if (refusal->focus == Focus::Text)
                descriptionEdit->setFocus();
            else if (refusal->focus == Focus::Amount)
                totalEdit->setFocus();
            else if (refusal->focus == Focus::VariableSymbol)
                variableSymbolEdit->setFocus();
            else if (refusal->focus == Focus::Rate)
                rateBox->setFocus();
            else if (refusal->focus == Focus::Base)
                baseEdit->setFocus();
            else if (refusal->focus == Focus::Vat)
                vatEdit->setFocus();
            else if (refusal->focus == Focus::Litres)
                litresEdit->setFocus();
            return;
        }
        if (!dialogs_->ask(kCaption, kSaveLineQuestion, shell::kOkStorno))
            return;

        const int typeIndex = typeBox->currentIndex();
        LineValues l = gatherLine();
        // postLine() rounds a copy of its own. Rounding here as well keeps line, which is taken
        // from l below, equal to the stored row.
        l.kc = RoundDecimals(l.kc, 2);
        l.zakl = RoundDecimals(l.zakl, 2);
        l.dan = RoundDecimals(l.dan, 2);
        l.castka = RoundDecimals(l.castka, 2);
        l.typ = code;
        // Only a first value: completeLine() computes zaok again from the stored amounts, so 100
        // with a base of 82.60 and VAT of 17.35 gives 0.05.
        l.zaok = roundingLabel->text().toDouble();
        postLine(*ctx.connection, ctx.workingTable, l);
        line = l;

        const bool eetLine = l.eet == QLatin1String("A");
        const QDate dated = voucherDate->date();
        const QString movement = l.pohyb;
        const QString identification = l.identifik;

        if (!l.dic.isEmpty()) {
            try {
                rememberTaxId(QDir(ctx.programDir).filePath(QStringLiteral("seznamic.txt")), l.dic, l.identifik);
            } catch (const std::exception &e) {
                // The row is already posted by now, so a list file that cannot be written is
                // reported and the entry goes on.
                dialogs_->error(kCaption, QString::fromStdString(e.what()));
            }
        }
        lastTaxId = l.dic;
        lastVariableSymbol = l.poradovec;

        // Numbering and the values the user does not type.
        const QStringList &types = movement == QLatin1String("P") ? ctx.receiptTypes : ctx.expenditureTypes;
        LineCompletion c;
        c.rate = rateBox->currentText().trimmed().toInt();
        // This number is provisional. commitVoucher() takes it again under the centre's numbering
        // lock and renumbers the rows when another workstation was faster.
        c.number = nextVoucherNumber(*ctx.connection, ctx.cst, ctx.idnt, dated);
        c.now = QDateTime::currentDateTime();
        c.voucherDate = dated;
        c.vystavil = ctx.vys;
        c.centre = ctx.cst;
        c.type = typeIndex >= 0 && typeIndex < types.size() ? TypeEntry::parse(types.at(typeIndex)) : TypeEntry{};
        // The row is addressed by ctx.currentLine, while postLine() went by l.cislo. Both have to
        // name the same row, the last one of the working table.
        completeLine(*ctx.connection, ctx.workingTable, ctx.currentLine, c);

        // A voucher has at most three lines, and an EET line closes it at once. When the user
        // declines the commit, line and ctx.currentLine still name this row, so "Zapsat" writes it
        // again.
        if (eetLine || ctx.currentLine == 3) {
            // commitEntry() returns at once while working is set, so it is released first;
            // commitEntry() then sets its own guard.
            working = false;
            commitEntry();
            return;
        }

        // Raised before the insert because it is the cislo of the new row: after the first line it
        // becomes 2, row 2 is inserted and loadLine() finds it as the highest.
        ++ctx.currentLine;
        prepareNextLine(*ctx.connection, ctx.workingTable,
                        {ctx.currentLine, movement, QDate::currentDate(), dated, identification, ctx.cst, c.number});
        loadLine();
        lineRateBox->setEditText(QString());
        // The row just prepared need not be filled in. Its kc is 0, and commitVoucher() deletes
        // such rows before it copies the rest.
        commitButton->setEnabled(true);
        // Movement, party and date belong to the whole voucher. prepareNextLine() has copied them
        // into the new row, so they can be changed only on the first line.
        for (QWidget *w : std::initializer_list<QWidget *>{movementBox, partyEdit, partyLabel, voucherDate,
                                                           movementLabel, dateLabel})
            w->setEnabled(false);
        for (QWidget *w : std::initializer_list<QWidget *>{rateBox, vatEdit, baseEdit})
            w->setEnabled(true);
        findTaxIdButton->hide();
        loading = true;
        typeBox->setCurrentIndex(typeIndex);
        loading = false;
        typeBox->setFocus();
        // The new row has no type or EET mark and an empty predko, so they are set in line from
        // the box again.
        applyType();
        refreshLabel();
    } catch (const db::Error &e) {
        dialogs_->error(kCaption, QString::fromStdString(e.what()));
    }
}

HandoffSetup VoucherEntryWindow::handoffSetup()
{
    HandoffSetup s;
    s.connection = ctx.connection;
    s.workingTable = ctx.workingTable;
    // The hand-off works with ctx.currentCentre, as the variable symbol check does, whereas
    // numbering and the commit go by ctx.cst.
    s.centre = ctx.currentCentre;
    s.programDir = ctx.programDir;
    s.makeBusy = ctx.makeBusy;
    return s;
}

// Shows the error of any outcome itself. The function given to commitVoucher() differs in passing
// the sender's failure on for the commit to report.
HandoffResult VoucherEntryWindow::handOffToEet(bool selectionHasRows)
{
    const HandoffOutcome outcome = EetHandoff(handoffSetup()).handOffToEet(selectionHasRows);
    if (!outcome.error.isEmpty())
        dialogs_->error(kCaption, outcome.error);
    return outcome.result;
}

void VoucherEntryWindow::resendPendingSales()
{
    EetHandoff handoff(handoffSetup());
    handoff.resendPendingSales();
}

void VoucherEntryWindow::commitEntry()
{
    if (working)
        return;
    // Also keeps reject() from closing the window while the commit or the sender is running; each
    // return and exception releases it.
    const QScopedValueRollback<bool> guard(working, true);
    if (!dialogs_->ask(kCaption, kCommitQuestion, shell::kOkStorno))
        return;
    try {
        CommitSettings s;
        s.centre = ctx.cst;
        s.identifier = ctx.idnt;
        // commitVoucher() adds the voucher to this balance and refuses a result below zero: with
        // 500 in the till an expenditure of 500 passes and one of 600 does not.
        s.balanceBefore = balanceBefore;
        s.eetActive = ctx.eetActive;
        // A sender that cannot take the sale stops the commit, which shows
        // why; a centre without identification is told here and the voucher
        // is stored all the same.
        s.handoff = [this](QString *message) {
            // True is right here because commitVoucher() calls this only after it has found EET
            // lines in the working table.
            const HandoffOutcome outcome = EetHandoff(handoffSetup()).handOffToEet(true);
            if (outcome.result == HandoffResult::SenderFailed) {
                *message = outcome.error;
                // The commit then ends as HandoffFailed with this text and shows it below, so no
                // message is shown at this point.
                return false;
            }
            if (!outcome.error.isEmpty())
                dialogs_->error(kCaption, outcome.error);
            return true;
        };
        const CommitResult result = commitVoucher(*ctx.connection, ctx.workingTable, s);
        if (result.status == CommitStatus::Stored) {
            if (!result.message.isEmpty())  // stored, though the connection broke
                dialogs_->show(kCaption, shell::DialogIcon::Information, result.message);
            done(1);
            return;
        }
        dialogs_->error(kCaption, result.message);
        // Of the results left here only an empty voucher closes the window. After the others it
        // stays open, so the user can correct the voucher or try again.
        if (result.closesWindow())
            done(7);
    } catch (const db::Error &e) {
        dialogs_->error(kCaption, QString::fromStdString(e.what()));
    }
}

void VoucherEntryWindow::reject()
{
    // While a line or the voucher is being written (the sender may be
    // running) the window stays; afterwards Esc is "Storno" again.
    if (working)
        return;
    // QDialog sends both Esc and the close button of the title bar here, so they end with the same
    // message and result as "Storno".
    cancelEntry();
}

// The working table is not touched. Rows written so far stay in it until
// createWorkingTableForNewVoucher() drops it for the next voucher.
void VoucherEntryWindow::cancelEntry()
{
    if (!ctx.viewMode)
        dialogs_->show(kCaption, shell::DialogIcon::Warning, kNoNewVoucher);
    done(7);
}
