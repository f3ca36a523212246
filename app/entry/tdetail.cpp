/*
 * Runs the dialog in which a cash voucher is entered line by line, or shown in view mode. Showing
 * it loads the last line of the working table into the edits; an event filter then turns Enter and
 * focus changes into the leave handlers, which check the fields and recompute base, VAT and total.
 * Writing a line gathers the edits, posts and completes the row, and either prepares the next line
 * or goes on to the commit with its EET handoff. The flag loading mutes handlers while code fills
 * the widgets, and working bars a second run while a line or voucher is being written.
 */
#include "tdetail.h"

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

// buildControls() reads the last rate text under this section and key and saveRateText() writes it
// there, so a change of either name loses the stored text.
const char *kSettingsSection = "Tdetail";
const char *kRateKey = "suinumberedit1_Text";

// An amount edit's value; what is not a number is refused before it counts.
double number(const QLineEdit *e)
{
    return parseAmount(e->text()).value_or(0);
}

}  // namespace

// oznam borrows the dialogs that ownDialogs owns, so ownDialogs has to be initialised first. C++
// follows the order of declaration in the class here, not the order of this list.
VoucherEntryWindow::VoucherEntryWindow(EntryContext &context, QWidget *parent)
    : QDialog(parent), ctx(context), ownDialogs(std::make_unique<shell::WidgetDialogs>(this)), oznam(ownDialogs.get())
{
    setWindowTitle(QStringLiteral("Detail dokladu"));
    buildControls();
}

VoucherEntryWindow::~VoucherEntryWindow() = default;

// Runs once, from the constructor. The order matters: the widgets must exist before they are
// named, laid out, connected and put into inputs, and the rate texts come last because they go
// into finished combo boxes.
void VoucherEntryWindow::buildControls()
{
    // A length of 0 leaves Qt's own limit in place; the lengths given bound what can be typed into
    // a field.
    auto edit = [this](int maxLength = 0) {
        auto *e = new QLineEdit(this);
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        return e;
    };
    suiDBEdit1 = edit(10);
    suiDBEdit2 = edit();
    for (QLineEdit *e : {suiDBEdit1, suiDBEdit2}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    suiDBEdit11 = edit(3);
    suiDBComboBox2 = new QComboBox(this);
    // loadLine() selects the movement by position, P as 0 and V as 1, so these two must keep their
    // order.
    suiDBComboBox2->addItems({QStringLiteral("P"), QStringLiteral("V")});
    suiDBComboBox1 = new QComboBox(this);
    DateEdit1 = new shell::DateEntry(this);
    DateEdit1->calendarWidget()->setWindowTitle(QStringLiteral("Datum dokladu"));
    QTextCharFormat weekend;
    weekend.setForeground(Qt::red);
    DateEdit1->calendarWidget()->setWeekdayTextFormat(Qt::Saturday, weekend);
    DateEdit1->calendarWidget()->setWeekdayTextFormat(Qt::Sunday, weekend);
    suiDBEdit5 = edit(12);
    suiButton5 = new QPushButton(QStringLiteral("←"), this);
    suiButton5->setToolTip(QStringLiteral("z předchozí řádky"));
    suiDBEdit10 = edit(15);
    suiButton6 = new QPushButton(QStringLiteral("←"), this);
    suiButton6->setToolTip(QStringLiteral("z předchozí řádky"));
    suiDBEdit6 = edit();
    suiDBEdit9 = edit(60);
    suiDBEdit8 = edit(60);
    suiDBEdit3 = edit();
    suinumberedit1 = new QComboBox(this);
    suinumberedit1->setEditable(true);
    suiDBEdit4 = edit();
    zaok = new QLabel(QStringLiteral(".00"), this);
    suiDBEdit15 = edit();
    QFont bold = suiDBEdit15->font();
    bold.setBold(true);
    suiDBEdit15->setFont(bold);
    suiButton7 = new QPushButton(QStringLiteral("?"), this);
    suiButton7->setToolTip(QStringLiteral("hledat ve kdysi vyplněných"));
    suiButton2 = new QPushButton(QStringLiteral("Kalkulačka"), this);
    commitButton = new QPushButton(QStringLiteral("Přenést"), this);
    saveLineButton = new QPushButton(QStringLiteral("Zapsat"), this);
    saveLineButton->setDefault(true);
    cancelEntryButton = new QPushButton(QStringLiteral("Storno"), this);
    // Enter on a button presses that button, never the default one.
    for (QPushButton *b :
         {suiButton5, suiButton6, suiButton7, suiButton2, commitButton, saveLineButton, cancelEntryButton})
        b->setAutoDefault(true);
    suiDBEdit7 = edit(3);
    suiComboBox1 = new QComboBox(this);
    suiComboBox1->setEditable(true);

    // The components by their names, for whoever looks them up.
    const std::pair<QWidget *, const char *> named[] = {{suiDBEdit1, "suiDBEdit1"},
                                                        {suiDBEdit2, "suiDBEdit2"},
                                                        {suiDBEdit11, "suiDBEdit11"},
                                                        {suiDBComboBox2, "suiDBComboBox2"},
                                                        {suiDBComboBox1, "suiDBComboBox1"},
                                                        {DateEdit1, "DateEdit1"},
                                                        {suiDBEdit5, "suiDBEdit5"},
                                                        {suiButton5, "suiButton5"},
                                                        {suiDBEdit10, "suiDBEdit10"},
                                                        {suiButton6, "suiButton6"},
                                                        {suiDBEdit6, "suiDBEdit6"},
                                                        {suiDBEdit9, "suiDBEdit9"},
                                                        {suiDBEdit8, "suiDBEdit8"},
                                                        {suiDBEdit3, "suiDBEdit3"},
                                                        {suinumberedit1, "suinumberedit1"},
                                                        {suiDBEdit4, "suiDBEdit4"},
                                                        {zaok, "zaok"},
                                                        {suiDBEdit15, "suiDBEdit15"},
                                                        {suiButton7, "suiButton7"},
                                                        {suiButton2, "suiButton2"},
                                                        {commitButton, "suiButton4"},
                                                        {saveLineButton, "suiButton1"},
                                                        {cancelEntryButton, "suiButton3"},
                                                        {suiDBEdit7, "suiDBEdit7"},
                                                        {suiComboBox1, "suiComboBox1"}};
    // Three names differ from their members: saveLineButton is found as suiButton1,
    // cancelEntryButton as suiButton3 and commitButton as suiButton4, in line with the click
    // handlers they are connected to.
    for (const auto &[widget, name] : named)
        widget->setObjectName(QLatin1String(name));

    // These captions are members because later code hides or disables them together with their
    // fields; the other captions of the panel are made by add() and stay as they are.
    labelPohyb = new QLabel(QStringLiteral("Pohyb"), this);
    labelZeDne = new QLabel(QStringLiteral("Ze dne"), this);
    labelDic = new QLabel(QStringLiteral("DIČ"), this);
    labelPhm = new QLabel(QStringLiteral("Litrů PHM"), this);
    labelIdentifikace = new QLabel(QStringLiteral("Identifikace příjemce, plátce"), this);

    // The panel "Doklad" and, uncovered when it folds, the second group.
    suiPanel1 = new QWidget(this);
    // Adding a widget to this grid makes suiPanel1 its parent, although it was created with the
    // window as parent. Hiding the panel therefore hides its fields too, and nextInput() then
    // passes them by.
    auto *grid = new QGridLayout(suiPanel1);
    int row = 0;
    // Lays out one row: label, field and an optional button. A ready label takes the place of the
    // caption, which is why the calls that pass one leave the caption empty.
    auto add = [&](const QString &caption, QWidget *w, QWidget *extra = nullptr, QLabel *label = nullptr) {
        if (!label)
            label = new QLabel(caption, suiPanel1);
        label->setBuddy(w);
        grid->addWidget(label, row, 0);
        grid->addWidget(w, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    add(QStringLiteral("Číslo dokladu"), suiDBEdit1);
    add(QStringLiteral("Řádek"), suiDBEdit2);
    add(QStringLiteral("Nákl.stř.:"), suiDBEdit11);
    add({}, suiDBComboBox2, nullptr, labelPohyb);
    add(QStringLiteral("Typ"), suiDBComboBox1);
    add({}, DateEdit1, nullptr, labelZeDne);
    add({}, suiDBEdit5, suiButton5, labelDic);
    add(QStringLiteral("Číslo (var.symbol)"), suiDBEdit10, suiButton6);
    add({}, suiDBEdit6, nullptr, labelPhm);
    add(QStringLiteral("Popis platby"), suiDBEdit9);
    add({}, suiDBEdit8, suiButton7, labelIdentifikace);
    add(QStringLiteral("Celkem základ DPH"), suiDBEdit3);
    add(QStringLiteral("Sazba DPH"), suinumberedit1);
    add(QStringLiteral("DPH"), suiDBEdit4);
    add(QStringLiteral("Zaokrouhlení"), zaok);
    add(QStringLiteral("Celkem Kč"), suiDBEdit15);

    panelToggle = new QToolButton(this);
    panelToggle->setText(QStringLiteral("Doklad"));
    panelToggle->setCheckable(true);
    panelToggle->setArrowType(Qt::DownArrow);
    panelToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    panelToggle->setFocusPolicy(Qt::NoFocus);
    // Checked means folded: the voucher panel gives way to changesGroup, and unchecking brings it
    // back with the changed values.
    connect(panelToggle, &QToolButton::toggled, this, [this](bool folded) {
        if (folded)
            suiPanel1Push();
        else
            suiPanel1Pop();
    });

    changesGroup = new QGroupBox(QStringLiteral("Změny standardních hodnot"), this);
    auto *changes = new QGridLayout(changesGroup);
    auto *l7 = new QLabel(QStringLiteral("Nákladové středisko záznamu"), changesGroup);
    l7->setBuddy(suiDBEdit7);
    auto *l1 = new QLabel(QStringLiteral("DPH v záznamu"), changesGroup);
    l1->setBuddy(suiComboBox1);
    changes->addWidget(l7, 0, 0);
    changes->addWidget(suiDBEdit7, 0, 1);
    changes->addWidget(l1, 1, 0);
    changes->addWidget(suiComboBox1, 1, 1);
    changesGroup->hide();

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {suiButton2, commitButton, saveLineButton, cancelEntryButton})
        buttons->addWidget(b);
    auto *main = new QVBoxLayout(this);
    main->addWidget(panelToggle);
    main->addWidget(suiPanel1);
    main->addWidget(changesGroup);
    main->addLayout(buttons);

    // The signal also comes when code sets the index, so the handler is held back while loading is
    // set. Without that, filling the window would refill the type list and change the line.
    connect(suiDBComboBox2, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading)
            suiDBComboBox2Change();
    });
    connect(suiDBComboBox1, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading)
            suiDBComboBox1Change();
    });
    connect(suinumberedit1, &QComboBox::currentTextChanged, this, &VoucherEntryWindow::rateChanged);
    // textEdited comes from the user's typing and not from setText(). So setAmounts() can rewrite
    // these edits without making a split total look like a typed base.
    connect(suiDBEdit3, &QLineEdit::textEdited, this, [this] { amountSource = AmountSource::Base; });
    connect(suiDBEdit4, &QLineEdit::textEdited, this, [this] { amountSource = AmountSource::Base; });
    connect(suiButton5, &QPushButton::clicked, this, &VoucherEntryWindow::suiButton5Click);
    connect(suiButton6, &QPushButton::clicked, this, &VoucherEntryWindow::suiButton6Click);
    connect(suiButton7, &QPushButton::clicked, this, &VoucherEntryWindow::suiButton7Click);
    connect(suiButton2, &QPushButton::clicked, this, &VoucherEntryWindow::suiButton2Click);
    connect(saveLineButton, &QPushButton::clicked, this, &VoucherEntryWindow::suiButton1Click);
    connect(commitButton, &QPushButton::clicked, this, &VoucherEntryWindow::suiButton4Click);
    connect(cancelEntryButton, &QPushButton::clicked, this, &VoucherEntryWindow::suiButton3Click);

    // The rows a type shows or hides keep their room, so that nothing moves
    // under the cashier's eyes and the window needs one size only.
    for (QWidget *w :
         std::initializer_list<QWidget *>{labelDic, suiDBEdit5, suiButton5, labelPhm, suiDBEdit6, suiButton7}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }

    // The order is the path of the Enter key, which nextInput() walks. The copy and search buttons
    // are left out on purpose: Enter passes them by, while Tab stops at them through
    // setTabOrder().
    inputs = {suiDBEdit11,    suiDBComboBox2, suiDBComboBox1, DateEdit1,  suiDBEdit5,
              suiDBEdit10,    suiDBEdit6,     suiDBEdit9,     suiDBEdit8, suiDBEdit3,
              suinumberedit1, suiDBEdit4,     suiDBEdit15,    suiDBEdit7, suiComboBox1};
    for (QWidget *w : inputs)
        w->installEventFilter(this);
    setTabOrder();

    // The last rate text survives the program.
    QString stored = QStringLiteral("0");
    if (!ctx.settingsFile.isEmpty()) {
        // The text stays "0" when the key is missing or the file cannot be read; a lost setting
        // must not keep the window from opening.
        try {
            const auto file = ini::IniFile::load(ctx.settingsFile.toStdString());
            if (const auto v = file.value(kSettingsSection, kRateKey))
                stored = QString::fromStdString(*v);
        } catch (const std::exception &) {
        }
    }
    rates = ratesForDate(QDate::currentDate());
    suinumberedit1->addItems(rates.rateItems);
    // Set after the items, because filling an empty combo box selects its first item and would put
    // that over the stored text.
    suinumberedit1->setEditText(stored);
    suiComboBox1->addItems(rates.recordItems);
    // Empty means that no rate has been chosen for the record; suiPanel1Push() and suiPanel1Pop()
    // both test for it.
    suiComboBox1->setEditText(QString());
}

void VoucherEntryWindow::setTabOrder()
{
    // The window's order, top to bottom; each copy button after its edit.
    const QList<QWidget *> order{suiDBEdit11,    suiDBComboBox2,   suiDBComboBox1, DateEdit1,      suiDBEdit5,
                                 suiButton5,     suiDBEdit10,      suiButton6,     suiDBEdit6,     suiDBEdit9,
                                 suiDBEdit8,     suiButton7,       suiDBEdit3,     suinumberedit1, suiDBEdit4,
                                 suiDBEdit15,    suiDBEdit7,       suiComboBox1,   suiButton2,     commitButton,
                                 saveLineButton, cancelEntryButton};
    // Each call links one pair, so the chain has to be built from the first widget to the last.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

// Serves the widgets listed in inputs. A handled key returns true and goes no further, while focus
// events are acted on and then still passed to Qt, which the widgets need in order to draw and
// edit properly.
bool VoucherEntryWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter is swallowed here, or the dialog would press its default button "Zapsat" from the
        // middle of the form. With Alt held it is left to Qt.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::AltModifier)) {
            enterPressed(static_cast<QWidget *>(watched));
            return true;
        }
        // The keypad's decimal key types "." whatever the layout says.
        if ((key->modifiers() & Qt::KeypadModifier) &&
            (key->key() == Qt::Key_Comma || key->key() == Qt::Key_Period || key->key() == Qt::Key_Delete ||
             key->nativeVirtualKey() == 110) &&
            (watched == suiDBEdit3 || watched == suiDBEdit4 || watched == suiDBEdit15) &&
            key->key() != Qt::Key_Delete) {
            // The point goes in at the cursor and replaces a selection, as typing would.
            // Swallowing the key keeps the layout's own separator from being added after it.
            static_cast<QLineEdit *>(watched)->insert(QStringLiteral("."));
            return true;
        }
    } else if (event->type() == QEvent::FocusIn) {
        // Opening a drop-down list or switching windows also moves the focus, but the user has not
        // changed fields then. Without this test, coming back from a message would reset the rate
        // or the type.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !loading) {
            if (watched == suiDBComboBox1)
                suiDBComboBox1Enter();
            else if (watched == suinumberedit1)
                suinumberedit1Enter();
        }
    } else if (event->type() == QEvent::FocusOut) {
        // The same two reasons are left out, so a message box opened by a leave handler does not
        // start that handler again. The test of exitDone skips a field that enterPressed() has
        // already left, and isVisible() keeps a closing window from checking its fields.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !loading && isVisible() &&
            watched != exitDone)
            leaveField(static_cast<QWidget *>(watched));
    }
    return QDialog::eventFilter(watched, event);
}

// Runs the leave handler of one field and returns false when the cursor has to stay.
// enterPressed() obeys the result; on a plain loss of focus it is not used, so the checks that
// refuse a value put the focus back themselves.
bool VoucherEntryWindow::leaveField(QWidget *field)
{
    // Leaving either rate box recomputes from the base, as leaving the base does. The limit is
    // tested before the amount handlers, so an amount out of range does not spread into the other
    // two. A field without a branch here has nothing to check.
    if (field == suiDBComboBox2)
        suiDBComboBox2Exit();
    else if (field == suiDBComboBox1)
        suiDBComboBox1Exit();
    else if (field == DateEdit1)
        return DateEdit1Exit();
    else if (field == suiDBEdit3 || field == suinumberedit1 || field == suiComboBox1)
        return (field != suiDBEdit3 || withinLimit(suiDBEdit3)) && suiDBEdit3Exit();
    else if (field == suiDBEdit4)
        return withinLimit(suiDBEdit4) && suiDBEdit4Exit();
    else if (field == suiDBEdit15)
        return withinLimit(suiDBEdit15) && suiDBEdit15Exit();
    else if (field == suiDBEdit5)
        suiDBEdit5Exit();
    else if (field == suiDBEdit6)
        return readable(suiDBEdit6) && withinLimit(suiDBEdit6);
    return true;
}

void VoucherEntryWindow::enterPressed(QWidget *field)
{
    // The field is left first: leaving the date or the type may show the
    // DIČ edit, which must then be the next stop rather than skipped.
    if (!leaveField(field))
        return;
    // Looked up after the field has been left, since that may have changed which fields are
    // visible or enabled. Null means that nothing can take the focus, and the cursor stays.
    QWidget *next = nextInput(field);
    if (!next)
        return;
    // setFocus() sends the old field its FocusOut before it returns. The mark tells eventFilter()
    // that the handler has already run; otherwise amounts would be computed twice and a message
    // could appear twice.
    exitDone = field;
    next->setFocus(Qt::TabFocusReason);
    exitDone = nullptr;
}

QWidget *VoucherEntryWindow::nextInput(QWidget *field) const
{
    // A field on a hidden panel is not visible either. With the panel folded, Enter in suiDBEdit7
    // goes to suiComboBox1, and from there, as "Zapsat" is disabled, round to suiDBEdit7 again.
    auto canTake = [](const QWidget *w) { return w->isVisible() && w->isEnabled(); };
    // A widget that is not in inputs gives -1, so the search then starts at the first field.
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

// The gate before number(), which would silently count unreadable text as 0. Callers stop on
// false; by then the user has been told and the text is selected for retyping.
bool VoucherEntryWindow::readable(QLineEdit *edit)
{
    if (parseAmount(edit->text()))
        return true;
    oznam->error(kCaption, kNotAnAmount.arg(edit->text().trimmed()));
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    return false;
}

bool VoucherEntryWindow::withinLimit(QLineEdit *edit)
{
    // A stored line shown is what it is; what cannot be read is told by readable().
    const auto value = parseAmount(edit->text());
    if (ctx.viewMode || !value || withinAmountLimit(*value))
        return true;
    const bool litres = edit == suiDBEdit6;
    // The total is the fallback name, so a further amount edit checked here needs a branch of its
    // own, or the message would speak of the wrong field.
    QString caption = QStringLiteral("Celkem Kč");
    if (edit == suiDBEdit3)
        caption = QStringLiteral("Celkem základ DPH");
    else if (edit == suiDBEdit4)
        caption = QStringLiteral("DPH");
    else if (litres)
        caption = QStringLiteral("Litrů PHM");
    oznam->error(kCaption, amountOutOfRange(caption, *value, litres ? QStringLiteral("l") : QStringLiteral("Kč")));
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    return false;
}

// Runs on each change of the rate text, typed or set by code, and so also on half-typed rates. It
// therefore gives no messages: when an amount cannot be read it leaves everything as it is.
void VoucherEntryWindow::rateChanged()
{
    if (loading || ctx.viewMode || !saveLineButton->isEnabled())
        return;
    if (!parseAmount(suiDBEdit3->text()) || !parseAmount(suiDBEdit4->text()) || !parseAmount(suiDBEdit15->text()))
        return;  // told when the field is left or the line written
    const bool noSplit = suiDBComboBox2->currentText() == QLatin1String("V") && !selectedType().koddp.isEmpty();
    // amountSource tells which figure the user gave, the base or the total, and so which one the
    // new rate is applied to. No result means that the edits keep their amounts.
    if (const auto a = afterRateChange(amounts(), suinumberedit1->currentText(), amountSource, noSplit)) {
        setAmounts(*a);
        refreshLabel();
    }
}

// Returns a reference into ctx, chosen by the movement shown in the box and not by line.pohyb,
// which may lag behind the box until the line is gathered.
const QStringList &VoucherEntryWindow::typeList() const
{
    return suiDBComboBox2->currentText() == QLatin1String("P") ? ctx.typyP : ctx.typyV;
}

// Relies on the box and the list having the same order, as fillTypes() sets them up. No selection,
// or an index past the list, gives an empty TypeEntry rather than an error.
TypeEntry VoucherEntryWindow::selectedType() const
{
    const int i = suiDBComboBox1->currentIndex();
    const QStringList &list = typeList();
    return i >= 0 && i < list.size() ? TypeEntry::parse(list.at(i)) : TypeEntry{};
}

// Selects the first type, or none for an empty list, without running the change handler. A caller
// that wants the type's rate and field locks must call applyType() afterwards.
void VoucherEntryWindow::fillTypes(const QStringList &entries)
{
    loading = true;
    suiDBComboBox1->clear();
    suiDBComboBox1->addItems(typeItems(entries));
    suiDBComboBox1->setCurrentIndex(entries.isEmpty() ? -1 : 0);
    loading = false;
    setDropDownRows();
}

void VoucherEntryWindow::setDropDownRows()
{
    // Up to 10 types show 8 rows at a time, more show 15. So 10 types have to be scrolled, 11 are
    // all in sight and 20 have to be scrolled again.
    suiDBComboBox1->setMaxVisibleItems(suiDBComboBox1->count() <= 10 ? 8 : 15);
}

void VoucherEntryWindow::loadLine()
{
    const auto current = lastLine(*ctx.connection, ctx.pracovnitab);
    // An empty working table gives a default line, so the window opens with blank fields. The row
    // is kept in line because gatherLine() builds on it.
    line = current.value_or(LineValues{});
    loading = true;
    suiDBEdit1->setText(line.pokdoklad);
    suiDBEdit2->setText(QString::number(line.cislo));
    suiDBEdit11->setText(line.nstredisko);
    suiDBEdit7->setText(line.nstredisko);
    // A new voucher's line has no movement yet; it is offered the
    // expenditure types, so it starts as an expenditure.
    suiDBComboBox2->setCurrentIndex(line.pohyb == QLatin1String("P") ? 0 : 1);
    suiDBEdit5->setText(line.dic);
    suiDBEdit10->setText(line.poradovec);
    suiDBEdit6->setText(appcommon::formatAmount(line.phm));
    suiDBEdit9->setText(line.text);
    suiDBEdit8->setText(line.identifik);
    suiDBEdit3->setText(appcommon::formatAmount(line.zakl));
    suiDBEdit4->setText(appcommon::formatAmount(line.dan));
    suiDBEdit15->setText(appcommon::formatAmount(line.kc));
    // A loaded line starts from its base; the mark left by a total typed on the previous line must
    // not steer this one.
    amountSource = AmountSource::Base;
    loading = false;
}

LineValues VoucherEntryWindow::gatherLine() const
{
    // Starts from a copy of the loaded row, so that values without an edit of their own, such as
    // cislo, eet and predko, travel on to the stored line.
    LineValues l = line;
    l.pohyb = suiDBComboBox2->currentText();
    l.nstredisko = changesGroup->isVisible() ? suiDBEdit7->text() : suiDBEdit11->text();
    l.dic = suiDBEdit5->text();
    l.poradovec = suiDBEdit10->text();
    // Litres belong to a fuel line only; the edit of another type is hidden.
    l.phm = suiDBEdit6->isHidden() ? 0 : number(suiDBEdit6);
    l.text = suiDBEdit9->text();
    l.identifik = suiDBEdit8->text();
    l.zakl = number(suiDBEdit3);
    l.dan = number(suiDBEdit4);
    l.kc = number(suiDBEdit15);
    return l;
}

// The edits themselves hold the current amounts. Calculations go from here through one of the
// after... functions to setAmounts(), so the next one starts from the figures as formatted there.
// Unreadable text counts as 0, so callers test the edits first.
Amounts VoucherEntryWindow::amounts() const
{
    return {number(suiDBEdit3), number(suiDBEdit4), number(suiDBEdit15)};
}

void VoucherEntryWindow::setAmounts(const Amounts &a)
{
    suiDBEdit3->setText(appcommon::formatAmount(a.zakl));
    suiDBEdit4->setText(appcommon::formatAmount(a.dan));
    suiDBEdit15->setText(appcommon::formatAmount(a.kc));
}

void VoucherEntryWindow::refreshLabel()
{
    // A line being viewed shows its stored rounding, an entered one the rounding of the amounts on
    // screen. suiButton1Click() reads this label back as a number, so it has to be refreshed after
    // each change of the amounts.
    zaok->setText(formatRounding(ctx.viewMode ? line.zaok : amounts().rounding()));
}

void VoucherEntryWindow::setDicGroupVisible(bool visible)
{
    labelDic->setVisible(visible);
    suiDBEdit5->setVisible(visible);
    suiButton5->setVisible(visible);
}

// The search is offered for an expenditure whose type asks for a DIČ, once the file exists.
// isHidden() asks whether the edit itself was hidden; isVisible() would also be false while its
// panel is folded.
void VoucherEntryWindow::updateSearchButton()
{
    suiButton7->setVisible(suiDBComboBox2->currentText() == QLatin1String("V") &&
                           QFile::exists(QDir(ctx.programDir).filePath(QStringLiteral("seznamic.txt"))) &&
                           !suiDBEdit5->isHidden());
}

void VoucherEntryWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for instance when the window is restored
    // after being minimised. Running FormShow() then would throw away what has been typed.
    if (!event->spontaneous())
        FormShow();
}

// Sets the window up on each opening and not in the constructor, because the same object can be
// shown again after done(). What an earlier voucher disabled, showed or remembered for the "←"
// buttons has to be undone here.
void VoucherEntryWindow::FormShow()
{
    loadLine();
    suiButton7->hide();
    setDicGroupVisible(false);
    labelPhm->hide();
    suiDBEdit6->hide();
    pamatujDic.clear();
    pamatujVs.clear();

    for (QWidget *w : std::initializer_list<QWidget *>{suiDBComboBox2, labelPohyb, labelZeDne, suiDBEdit8,
                                                       labelIdentifikace, suiDBEdit4, suiDBEdit3, DateEdit1})
        w->setEnabled(true);
    // There is nothing to commit yet; suiButton1Click() enables the button once a line has been
    // written and a further one prepared.
    commitButton->setEnabled(false);
    DateEdit1->setDate(QDate::currentDate());
    for (QWidget *w :
         std::initializer_list<QWidget *>{suiDBComboBox1, suinumberedit1, suiDBEdit10, suiDBEdit15, suiDBEdit9})
        w->setEnabled(true);
    loading = true;
    suiDBComboBox1->setCurrentIndex(suiDBComboBox1->count() > 0 ? 0 : -1);
    loading = false;

    if (ctx.viewMode) {
        fillTypes(line.pohyb == QLatin1String("P") ? ctx.typyP : ctx.typyV);
        // rateChanged(), suiDBComboBox1Change(), suiDBComboBox1Exit(), suiDBEdit3Exit() and
        // suiDBEdit15Exit() take a disabled save button as the sign not to recompute.
        saveLineButton->setEnabled(false);
        cancelEntryButton->setFocus();
        int found = 0;
        for (int i = 0; i < suiDBComboBox1->count(); ++i)
            if (typeCode(suiDBComboBox1->itemText(i)) == line.typ) {
                found = i;
                break;
            }
        loading = true;
        suiDBComboBox1->setCurrentIndex(suiDBComboBox1->count() > 0 ? found : -1);
        loading = false;
        suiDBComboBox1->setEnabled(false);
        suiDBComboBox2->setEnabled(false);
        suinumberedit1->setEnabled(false);
        // The new text reaches rateChanged(), which returns at once in view mode, so showing the
        // stored rate does not recompute the stored amounts.
        suinumberedit1->setEditText(QString::number(line.dph));
        if (line.zedne.isValid())
            DateEdit1->setDate(line.zedne);
    }
    setDropDownRows();
    if (ctx.viewMode) {
        refreshLabel();
        setDicGroupVisible(line.pohyb == QLatin1String("V") && line.dph != 0);
        // The first word of the entry decides, so an entry such as "PH1 nafta" counts as fuel and
        // gets its litres shown.
        const bool fuel = field(suiDBComboBox1->currentText(), 0, QLatin1Char(' ')).startsWith(QLatin1String("PH"));
        labelPhm->setVisible(fuel);
        suiDBEdit6->setVisible(fuel);
    } else {
        // The type chosen at the start counts as applied, so that the line
        // carries its EET mark and rate even when the box is never touched.
        rates = ratesForDate(DateEdit1->date());
        // applyType() looks the type's rate up in rates.rateItems, so the rates for the date have
        // to be loaded before it runs.
        applyType();
        refreshLabel();
        suiDBComboBox2->setFocus();
    }
}

// View mode and a folded panel leave the save button disabled and FormShow() does not enable it,
// so without this the next opening could not write a line.
void VoucherEntryWindow::FormClose()
{
    saveLineButton->setEnabled(true);
    saveRateText();
}

// Places the window before it appears, so that it does not jump on screen. A second call with true
// on a visible window leaves it where the user has moved it.
void VoucherEntryWindow::setVisible(bool visible)
{
    if (visible && !isVisible())
        placeWindow();
    QDialog::setVisible(visible);
}

void VoucherEntryWindow::placeWindow()
{
    // Measured at the first opening and then kept, so each later opening gets the same size
    // whatever the user did to the window in between.
    if (!openingSize.isValid())
        openingSize = sizeHint().expandedTo(minimumSizeHint());
    resize(openingSize);
    QRect area;
    if (QWidget *owner = parentWidget())
        area = owner->window()->geometry();
    else if (QScreen *s = screen())
        area = s->availableGeometry();
    QRect placed(QPoint(), openingSize);
    // An owner at (100, 100) of 1000 by 800 has its centre at (599, 499) in whole pixels; a window
    // of 400 by 600 is then moved to (400, 200).
    placed.moveCenter(area.center());
    // An explicit place: the dialog does not centre itself again by its
    // size of the moment.
    move(placed.topLeft());
}

// The closing paths of this class come through here, with 1 for a stored voucher and 7 for
// "Storno" or a failed commit that closes the window. The rate text is therefore saved after a
// cancelled entry as well.
void VoucherEntryWindow::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void VoucherEntryWindow::saveRateText()
{
    if (ctx.settingsFile.isEmpty())
        return;
    try {
        // Loaded afresh rather than kept since the start, so that settings written meanwhile by
        // others are carried over and one value changes.
        auto file = ini::IniFile::load(ctx.settingsFile.toStdString());
        file.setValue(kSettingsSection, kRateKey, suinumberedit1->currentText().toStdString());
        file.save(ctx.settingsFile.toStdString(), 0600);
    } catch (const std::exception &) {
        // The rate text is a convenience; an unwritable file costs nothing else.
    }
}

// The list has to be refilled first: applyType() reads the selected entry, which until then still
// belongs to the other movement.
void VoucherEntryWindow::suiDBComboBox2Change()
{
    fillTypes(typeList());
    applyType();
}

// Leaving the movement goes back to the first type, even when the movement has not changed. Just
// the code and the text of the type go into line here; its EET mark, rate and locks come with
// applyType().
void VoucherEntryWindow::suiDBComboBox2Exit()
{
    if (suiDBComboBox1->count() == 0)
        return;
    loading = true;
    suiDBComboBox1->setCurrentIndex(0);
    loading = false;
    line.typ = typeCode(suiDBComboBox1->currentText());
    line.predko = suiDBComboBox1->currentText();
}

// Brings the box back to the type held in line, without running the change handler. A code that is
// not in the list falls back to the first entry, and an empty list to no selection.
void VoucherEntryWindow::suiDBComboBox1Enter()
{
    int found = -1;
    for (int i = 0; i < suiDBComboBox1->count(); ++i)
        if (typeCode(suiDBComboBox1->itemText(i)) == line.typ) {
            found = i;
            break;
        }
    loading = true;
    suiDBComboBox1->setCurrentIndex(found >= 0 ? found : (suiDBComboBox1->count() > 0 ? 0 : -1));
    loading = false;
}

void VoucherEntryWindow::suiDBComboBox1Change()
{
    if (saveLineButton->isEnabled())
        applyType();
}

// Applies the type even when the box was merely passed through, since no change signal comes in
// that case. A box with entries but no selection gets the first one.
void VoucherEntryWindow::suiDBComboBox1Exit()
{
    if (!saveLineButton->isEnabled())
        return;
    if (suiDBComboBox1->currentIndex() < 0 && suiDBComboBox1->count() > 0) {
        loading = true;
        suiDBComboBox1->setCurrentIndex(0);
        loading = false;
    }
    applyType();
}

// Carries the selected type into line and decides which fields are open. All three amount fields
// are enabled first, so that the locks of the previously selected type fall away; the branches
// below then lock what the new one fixes. Nothing happens when no type is selected.
void VoucherEntryWindow::applyType()
{
    if (suiDBComboBox1->currentIndex() < 0)
        return;
    const TypeEntry e = selectedType();
    line.typ = typeCode(suiDBComboBox1->currentText());
    line.eet = e.eet;
    line.predko = suiDBComboBox1->currentText();
    suinumberedit1->setEnabled(true);
    suiDBEdit4->setEnabled(true);
    suiDBEdit3->setEnabled(true);

    // Setting the text runs rateChanged(), so amounts already typed are recomputed for the type's
    // rate. When the date's list has no rate for the code, the text stays and the box is locked
    // all the same.
    auto lockRate = [this](const QString &code) {
        if (const auto r = rateForCode(rates.rateItems, code))
            suinumberedit1->setEditText(*r);
        suinumberedit1->setEnabled(false);
    };
    const bool receipt = suiDBComboBox2->currentText() == QLatin1String("P");
    if (receipt && (e.sazba == "N" || e.sazba == "0" || e.sazba == "V" || e.sazba == "S"))
        lockRate(e.sazba);
    // The groups are set once to what the type asks: hiding a shown "←"
    // for a moment would swallow the click that took the focus here.
    // Litres go with every fuel type, whatever its rate class or movement,
    // as a stored fuel line shows them.
    bool dic = false;
    const bool fuel = e.isFuel();
    // For an expenditure, N, V and S lock the rate and ask for the DIČ, while 0 locks the rate
    // without it. A koddp is tested before V and S: such a type closes base, VAT and rate
    // together, leaves the rate text alone and does not ask for the DIČ.
    if (suiDBComboBox2->currentText() == QLatin1String("V")) {
        if (e.sazba == "N") {
            lockRate(e.sazba);
            dic = true;
        } else if (e.sazba == "0") {
            lockRate(e.sazba);
        } else if (!e.koddp.isEmpty()) {
            suiDBEdit4->setEnabled(false);
            suiDBEdit3->setEnabled(false);
            suinumberedit1->setEnabled(false);
        } else if (e.sazba == "V" || e.sazba == "S") {
            lockRate(e.sazba);
            dic = true;
        }
    }
    setDicGroupVisible(dic);
    labelPhm->setVisible(fuel);
    suiDBEdit6->setVisible(fuel);
    // Has to follow setDicGroupVisible(), because it asks whether the DIČ edit is hidden.
    updateSearchButton();
}

// An invalid date keeps the cursor in the field. A date that is neither invalid nor valid, as an
// empty one may be, is not written back but still lets the user go on.
bool VoucherEntryWindow::DateEdit1Exit()
{
    const TypedDate typed = DateEdit1->typed();
    if (typed.state == TypedDate::Invalid) {
        oznam->error(kCaption, kBadDate.arg(DateEdit1->text().trimmed()));
        DateEdit1->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (typed.state == TypedDate::Valid)
        DateEdit1->setDate(typed.date);
    // The date may bring other rates. The lists are reloaded first, which also resets the rate
    // text; leaving the type then applies it again and so puts its fixed rate back. In the other
    // order the reset would win.
    suinumberedit1Enter();
    suiDBComboBox1Exit();
    return true;
}

// Each entry puts the date's own rateText into the box, so a rate typed earlier does not outlast a
// return to the field.
void VoucherEntryWindow::suinumberedit1Enter()
{
    rates = ratesForDate(DateEdit1->date());
    suinumberedit1->clear();
    suinumberedit1->addItems(rates.rateItems);
    suinumberedit1->setEditText(rates.rateText);
    // Kept aside because clear() empties the text and addItems() selects the first item. Unlike
    // the rate above, the user's choice for the record survives the reload.
    const QString record = suiComboBox1->currentText();
    suiComboBox1->clear();
    suiComboBox1->addItems(rates.recordItems);
    suiComboBox1->setEditText(record);
}

// Also serves both rate boxes and suiPanel1Pop(). It returns false only for text that cannot be
// read; having nothing to compute counts as success.
bool VoucherEntryWindow::suiDBEdit3Exit()
{
    if (!saveLineButton->isEnabled())
        return true;
    if (!readable(suiDBEdit3))
        return false;
    // A base of 0 ends here, so a total typed on its own is not replaced by figures computed from
    // an empty base.
    if (number(suiDBEdit3) == 0)
        return true;
    if (!readable(suiDBEdit4) || !readable(suiDBEdit15))
        return false;
    setAmounts(afterBase(amounts(), suinumberedit1->currentText()));
    refreshLabel();
    return true;
}

bool VoucherEntryWindow::suiDBEdit4Exit()
{
    // The field just left is tested first, so its own error is told before one in the other two.
    for (QLineEdit *e : {suiDBEdit4, suiDBEdit3, suiDBEdit15})
        if (!readable(e))
            return false;
    // Unlike the handlers of base and total, this one passes no rate: the VAT is taken as typed
    // and not worked out again.
    setAmounts(afterVat(amounts()));
    refreshLabel();
    return true;
}

bool VoucherEntryWindow::suiDBEdit15Exit()
{
    if (!saveLineButton->isEnabled())
        return true;
    for (QLineEdit *e : {suiDBEdit15, suiDBEdit3, suiDBEdit4})
        if (!readable(e))
            return false;
    const bool noSplit = suiDBComboBox2->currentText() == QLatin1String("V") && !selectedType().koddp.isEmpty();
    // Taken before setAmounts() overwrites the edits, since the test below needs what the user
    // had. Base 0, VAT 0 and total 121 mark the total as the source; base 100, VAT 21 and total
    // 121 leave the mark as it was.
    const Amounts before = amounts();
    const auto a = afterAmount(before, suinumberedit1->currentText(), noSplit);
    // The rate text is what could not be used, not the total, so the field may be left and the
    // amounts stay unchanged.
    if (!a) {
        oznam->error(kCaption, QStringLiteral("'%1' není platné celé číslo").arg(suinumberedit1->currentText()));
        return true;
    }
    // A split amount is what the customer pays: a new rate splits it again.
    if (before.zakl == 0 && before.dan == 0 && before.kc != 0)
        amountSource = AmountSource::Amount;
    setAmounts(*a);
    refreshLabel();
    return true;
}

void VoucherEntryWindow::suiDBEdit5Exit()
{
    QString dic = suiDBEdit5->text();
    if (dic.isEmpty())
        return;
    // Raises a to z by their distance of 32, so "cz123" becomes "CZ123", and leaves other
    // characters alone. rememberTaxId() compares case, so without this the two spellings would be
    // remembered as two entries.
    for (QChar &ch : dic)
        if (ch >= 'a' && ch <= 'z')
            ch = QChar(ch.unicode() - 32);
    suiDBEdit5->setText(dic);
}

// Takes the DIČ of the line written before in this opening. FormShow() clears it, so on the first
// line the click empties the field.
void VoucherEntryWindow::suiButton5Click()
{
    suiDBEdit5->setText(pamatujDic);
}

// Works like suiButton5Click(), with the variable symbol of the line written before.
void VoucherEntryWindow::suiButton6Click()
{
    suiDBEdit10->setText(pamatujVs);
}

// The picking is done by a function set from outside; without one the button does nothing. When
// nothing is chosen, both fields keep their text, otherwise the DIČ and the identification are
// replaced together.
void VoucherEntryWindow::suiButton7Click()
{
    if (!pickTaxId)
        return;
    const auto chosen = pickTaxId(QDir(ctx.programDir).filePath(QStringLiteral("seznamic.txt")));
    if (chosen) {
        suiDBEdit5->setText(chosen->first);
        suiDBEdit8->setText(chosen->second);
    }
}

void VoucherEntryWindow::suiButton2Click()
{
    shell::CalculatorDialog calculator(this);
    calculator.exec();
}

// Opens the group with the record's own values, starting from those of the voucher panel. A rate
// for the record that is already there is kept, so folding a second time does not undo an earlier
// choice.
void VoucherEntryWindow::suiPanel1Push()
{
    if (suiComboBox1->currentText().isEmpty())
        suiComboBox1->setEditText(suinumberedit1->currentText());
    suiDBEdit7->setText(suiDBEdit11->text());
    // No line can be written while folded; the values get back into the voucher fields in
    // suiPanel1Pop().
    saveLineButton->setEnabled(false);
    suiPanel1->hide();
    changesGroup->show();
    panelToggle->setArrowType(Qt::RightArrow);
}

// Carries the centre and the rate back into the voucher panel. An empty rate for the record leaves
// the voucher's rate alone.
void VoucherEntryWindow::suiPanel1Pop()
{
    changesGroup->hide();
    suiPanel1->show();
    panelToggle->setArrowType(Qt::DownArrow);
    suiDBEdit11->setText(suiDBEdit7->text());
    // Has to come before the rate is set: rateChanged() and suiDBEdit3Exit() do nothing while the
    // button is disabled, and the amounts would stay at the old rate.
    if (!ctx.viewMode)
        saveLineButton->setEnabled(true);
    if (!suiComboBox1->currentText().isEmpty()) {
        suinumberedit1->setEditText(suiComboBox1->currentText());
        suiDBEdit3Exit();
    }
}

// Writes the line in a fixed order: check the fields, ask the user, post the row, remember the
// DIČ, complete the row with its number, and then either commit or prepare the next row. A refusal
// or "Storno" before postLine() leaves the table and the edits alone.
void VoucherEntryWindow::suiButton1Click()
{
    if (working || !saveLineButton->isEnabled())
        return;
    // Restores the flag on each way out, returns and exceptions alike. It stands outside the try
    // block, so the window cannot be cancelled with Esc while the message of a database error is
    // still shown.
    const QScopedValueRollback<bool> guard(working, true);

    try {
        // What is typed must be read as typed: no field counts as 0 or as
        // another date because it could not be read.
        for (QLineEdit *e : {suiDBEdit3, suiDBEdit4, suiDBEdit15, suiDBEdit6})
            if (!readable(e))
                return;
        if (DateEdit1->typed().state == TypedDate::Invalid) {
            oznam->error(kCaption, kBadDate.arg(DateEdit1->text().trimmed()));
            DateEdit1->setFocus(Qt::OtherFocusReason);
            return;
        }
        LineInput input;
        input.roundingLabel = zaok->text();
        const Amounts a = amounts();
        input.kc = a.kc;
        input.zakl = a.zakl;
        input.dan = a.dan;
        input.dateEmpty = !DateEdit1->date().isValid();
        input.text = suiDBEdit9->text();
        input.rateText = suinumberedit1->currentText();
        input.variableSymbol = suiDBEdit10->text();
        // Taken through gatherLine(), which gives 0 for a hidden litres edit, so the check sees
        // the same litres as will be stored.
        input.phm = gatherLine().phm;
        const QString code = typeCode(suiDBComboBox1->currentText());
        // The flag for the variable symbol is passed as a function, so the database is asked only
        // if checkLine() gets as far as needing it. A refusal names a field, and the cursor goes
        // there.
        if (const auto refusal =
                checkLine(input, [&] { return variableSymbolFlag(*ctx.connection, code, ctx.aktstredisko); })) {
            oznam->error(kCaption, refusal->message);
            if (refusal->focus == Focus::Text)
                suiDBEdit9->setFocus();
            else if (refusal->focus == Focus::Amount)
                suiDBEdit15->setFocus();
            else if (refusal->focus == Focus::VariableSymbol)
                suiDBEdit10->setFocus();
            else if (refusal->focus == Focus::Rate)
                suinumberedit1->setFocus();
            else if (refusal->focus == Focus::Base)
                suiDBEdit3->setFocus();
            else if (refusal->focus == Focus::Vat)
                suiDBEdit4->setFocus();
            else if (refusal->focus == Focus::Litres)
                suiDBEdit6->setFocus();
            return;
        }
        if (!oznam->ask(kCaption, kSaveLineQuestion, shell::kOkStorno))
            return;

        // Kept for the two uses below: finding the full entry in the type list, and selecting the
        // same type again for the next line.
        const int typeIndex = suiDBComboBox1->currentIndex();
        LineValues l = gatherLine();
        // Amounts go to the table with two decimals, so 100.456 is stored as 100.46.
        l.kc = RoundDecimals(l.kc, 2);
        l.zakl = RoundDecimals(l.zakl, 2);
        l.dan = RoundDecimals(l.dan, 2);
        l.castka = RoundDecimals(l.castka, 2);
        l.typ = code;
        l.zaok = zaok->text().toDouble();
        postLine(*ctx.connection, ctx.pracovnitab, l);
        // Set after postLine() has returned, so a database error leaves line as it was loaded.
        line = l;

        const bool eetLine = l.eet == QLatin1String("A");
        const QDate voucherDate = DateEdit1->date();
        const QString movement = l.pohyb;
        const QString identification = l.identifik;

        // The row is already posted here, so a failure to update seznamic.txt is shown to the user
        // but does not stop the rest.
        if (!l.dic.isEmpty()) {
            try {
                rememberTaxId(QDir(ctx.programDir).filePath(QStringLiteral("seznamic.txt")), l.dic, l.identifik);
            } catch (const std::exception &e) {
                oznam->error(kCaption, QString::fromStdString(e.what()));
            }
        }
        pamatujDic = l.dic;
        pamatujVs = l.poradovec;

        // Numbering and the values the user does not type.
        const QStringList &types = movement == QLatin1String("P") ? ctx.typyP : ctx.typyV;
        LineCompletion c;
        // Text that is not a whole number gives 0, so "21" is completed as 21 but "21,5" as 0.
        c.rate = suinumberedit1->currentText().trimmed().toInt();
        c.number = nextVoucherNumber(*ctx.connection, ctx.cst, ctx.idnt, voucherDate);
        c.now = QDateTime::currentDateTime();
        c.voucherDate = voucherDate;
        c.vystavil = ctx.vys;
        c.centre = ctx.cst;
        c.type = typeIndex >= 0 && typeIndex < types.size() ? TypeEntry::parse(types.at(typeIndex)) : TypeEntry{};
        completeLine(*ctx.connection, ctx.pracovnitab, ctx.aktradek, c);

        // An EET line or the third line ends the voucher and leads straight to the commit. The
        // flag is cleared first because suiButton4Click() returns at once while working is set;
        // the guard above still leaves it false at the end.
        if (eetLine || ctx.aktradek == 3) {
            working = false;
            suiButton4Click();
            return;
        }

        ++ctx.aktradek;
        // The new row has to be in the table before loadLine(), which reads the last one.
        // Movement, voucher date, identification and number are passed on, so that all lines
        // belong to the same voucher.
        prepareNextLine(*ctx.connection, ctx.pracovnitab,
                        {ctx.aktradek, movement, QDate::currentDate(), voucherDate, identification, ctx.cst, c.number});
        loadLine();
        // The rate chosen for the last record must not pass to the next one when the panel is
        // unfolded.
        suiComboBox1->setEditText(QString());
        commitButton->setEnabled(true);
        // From the second line on, the movement, the date and the identification are fixed,
        // because the rows already written carry them.
        for (QWidget *w : std::initializer_list<QWidget *>{suiDBComboBox2, suiDBEdit8, labelIdentifikace, DateEdit1,
                                                           labelPohyb, labelZeDne})
            w->setEnabled(false);
        for (QWidget *w : std::initializer_list<QWidget *>{suinumberedit1, suiDBEdit4, suiDBEdit3})
            w->setEnabled(true);
        suiButton7->hide();
        loading = true;
        suiDBComboBox1->setCurrentIndex(typeIndex);
        loading = false;
        suiDBComboBox1->setFocus();
        // loadLine() has put a fresh row into line, so the type, its EET mark, rate and locks have
        // to be applied to it again.
        applyType();
        refreshLabel();
    } catch (const db::Error &e) {
        oznam->error(kCaption, QString::fromStdString(e.what()));
    }
}

// Gives the sending functions one common setup. The centre comes from ctx.aktstredisko, as in the
// check of the variable symbol, while numbering and the commit use ctx.cst.
HandoffSetup VoucherEntryWindow::handoffSetup()
{
    HandoffSetup s;
    s.connection = ctx.connection;
    s.workingTable = ctx.pracovnitab;
    s.centre = ctx.aktstredisko;
    s.programDir = ctx.programDir;
    s.makeBusy = ctx.makeBusy;
    return s;
}

// Shows the error text whenever there is one, whatever the result, and leaves it to the caller to
// act on the result.
HandoffResult VoucherEntryWindow::odesli_na_eet(bool selectionHasRows)
{
    const HandoffOutcome outcome = EetHandoff(handoffSetup()).odesli_na_eet(selectionHasRows);
    if (!outcome.error.isEmpty())
        oznam->error(kCaption, outcome.error);
    return outcome.result;
}

void VoucherEntryWindow::odesli_neodeslane_na_eet()
{
    EetHandoff handoff(handoffSetup());
    handoff.odesli_neodeslane_na_eet();
}

// Reached from the button and from suiButton1Click() after the last line. While it runs, working
// makes reject() ignore Esc, so the window stays until the sender and the commit are done.
void VoucherEntryWindow::suiButton4Click()
{
    if (working)
        return;
    const QScopedValueRollback<bool> guard(working, true);
    if (!oznam->ask(kCaption, kCommitQuestion, shell::kOkStorno))
        return;
    try {
        CommitSettings s;
        s.centre = ctx.cst;
        s.identifier = ctx.idnt;
        s.stavkasy = stavkasy;
        s.aktivniEet = ctx.aktivniEet;
        // A sender that cannot take the sale stops the commit, which shows
        // why; a centre without identification is told here and the voucher
        // is stored all the same.
        s.handoff = [this](QString *message) {
            // Just SenderFailed returns false and passes its text on through message, without a
            // dialog of its own. Other outcomes return true, and any error text they carry is
            // shown here, as the commit does not get it.
            const HandoffOutcome outcome = EetHandoff(handoffSetup()).odesli_na_eet(true);
            if (outcome.result == HandoffResult::SenderFailed) {
                *message = outcome.error;
                return false;
            }
            if (!outcome.error.isEmpty())
                oznam->error(kCaption, outcome.error);
            return true;
        };
        const CommitResult result = commitVoucher(*ctx.connection, ctx.pracovnitab, s);
        if (result.status == CommitStatus::Stored) {
            if (!result.message.isEmpty())  // stored, though the connection broke
                oznam->show(kCaption, shell::DialogIcon::Information, result.message);
            done(1);
            return;
        }
        // Whether the window closes depends on the result: closesWindow() ends with the same code
        // 7 as "Storno", otherwise it stays open and the commit can be tried again.
        oznam->error(kCaption, result.message);
        if (result.closesWindow())
            done(7);
    } catch (const db::Error &e) {
        oznam->error(kCaption, QString::fromStdString(e.what()));
    }
}

// Qt calls this for Esc and also for the window's close button, so both end like "Storno", warning
// included.
void VoucherEntryWindow::reject()
{
    // While a line or the voucher is being written (the sender may be
    // running) the window stays; afterwards Esc is "Storno" again.
    if (working)
        return;
    suiButton3Click();
}

// Warns that no new voucher is made, except in view mode, where none was being entered. It deletes
// nothing itself; the caller learns of the cancelled entry from the code 7.
void VoucherEntryWindow::suiButton3Click()
{
    if (!ctx.viewMode)
        oznam->show(kCaption, shell::DialogIcon::Warning, kNoNewVoucher);
    done(7);
}
