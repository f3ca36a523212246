#include "tform1.h"

#include "calendar.h"
#include "configuration.h"
#include "splash.h"
#include "sqlconnect.h"
#include "systeminfo.h"
#include "widgets.h"

#include "register/balance.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTextCharFormat>
#include <QThread>
#include <QTimer>
#include <QDir>
#include <QTimeEdit>
#include <QToolBox>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#ifndef POKLADNA_VERSION
#define POKLADNA_VERSION "0.9.0.0"
#endif

namespace {

const QString kTitle = QStringLiteral("Varnel05 - pokladna");
const QColor kSideBar(232, 232, 232);
const QColor kSelectionBand(211, 231, 211);
const QColor kFixedCell(31, 103, 148);
const QColor kGridBackground(Qt::white);

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("background: #1f6794; color: white; font-weight: bold; padding: 3px 6px;"));
    return l;
}

QString rgb(const QColor &c)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

}  // namespace

bool splashWaitOver(const QTime &start, const QTime &now, int minimumSeconds)
{
    return std::abs(start.msecsTo(now)) >= minimumSeconds * 1000;
}

TForm1::TForm1(StartOptions options, shell::Dialogs *dialogs, QWidget *parent)
    : QMainWindow(parent), options_(std::move(options))
{
    if (!dialogs) {
        ownDialogs_ = std::make_unique<shell::WidgetDialogs>(this);
        dialogs = ownDialogs_.get();
    }
    dialogs_ = dialogs;
    settingsFile_ = shell::settingsFilePath(options_.programFile);
    setWindowTitle(kTitle);
    setMinimumSize(840, 650);
    resize(1320, 712);
    buildWindow();
    StartDialogSem1 = new shell::TStartDialogSem(nullptr);
    StartDialogSem1->version = QStringLiteral(POKLADNA_VERSION);
}

TForm1::~TForm1()
{
    // A close that did not save (the window destroyed without closing) saves now.
    if (created_ && !settingsSaved_)
        saveStoredSettings(false);
    FormDestroy();
    delete StartDialogSem1;
}

QString TForm1::programDir() const
{
    return QFileInfo(options_.programFile).absolutePath();
}

// ---------------------------------------------------------------- layout

void TForm1::buildWindow()
{
    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(buildLeftPanel());
    Splitter1 = new QFrame(central);
    Splitter1->setFixedWidth(3);
    Splitter1->setStyleSheet(QStringLiteral("background: #b8c4cc;"));
    row->addWidget(Splitter1);
    row->addWidget(buildCentrePanel(), 1);
    row->addWidget(buildRightPanel());
    outer->addLayout(row, 1);
    outer->addWidget(buildBottomPanel());
    setCentralWidget(central);

    connect(suiSideChannel1, &shell::SidePanel::opened, this, &TForm1::suiSideChannel1Pop);
    connect(suiSideChannel1, &shell::SidePanel::folded, this, &TForm1::suiSideChannel1Push);
}

QTableView *TForm1::makeGrid(registry::CashBookModel *model, const QString &hint, bool selection)
{
    auto *grid = new QTableView(this);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setToolTip(hint);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setStretchLastSection(!selection);
    grid->setWordWrap(false);
    // Small grid type: the column widths are fixed and a voucher number has ten digits.
    QFont small = grid->font();
    small.setPixelSize(10);
    small.setStretch(QFont::SemiCondensed);
    grid->setFont(small);
    grid->horizontalHeader()->setFont(small);
    grid->verticalHeader()->setDefaultSectionSize(16);
    grid->setAlternatingRowColors(false);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->setStyleSheet(QStringLiteral("QTableView { gridline-color: #d0d8d0; selection-background-color: %1; "
                                       "selection-color: %2; } QTableView::item { padding: 0px 1px; }")
                            .arg(rgb(kFixedCell), selection ? QStringLiteral("yellow") : QStringLiteral("white")));
    for (int c = 0; c < static_cast<int>(model->columns().size()); ++c)
        if (model->columns()[static_cast<std::size_t>(c)].width > 0)
            grid->setColumnWidth(c, model->columns()[static_cast<std::size_t>(c)].width);
    connect(grid, &QTableView::doubleClicked, this, [this, grid] { ExRxDBGrid3DblClick(grid); });
    return grid;
}

QWidget *TForm1::buildLeftPanel()
{
    suiSideChannel1 = new shell::SidePanel(QStringLiteral("POKLADNÍ DOKLADY "), 228, Qt::LeftEdge, this);
    const std::vector<registry::ListColumn> sideColumns{
        {QStringLiteral("pokdoklad"), QStringLiteral("Doklad"), 65, false},
        {QStringLiteral("kc"), QStringLiteral("Kč"), 45, false},
        {QStringLiteral("datum"), QStringLiteral("Pořízeno"), 60, true}};
    msprijem = new registry::CashBookModel(sideColumns, kSideBar, this);
    msvydej = new registry::CashBookModel(sideColumns, kSideBar, this);
    const QString hint = QStringLiteral("Dvojklik - zobrazení dokladu");
    ExrxDBGrid1 = makeGrid(msprijem, hint, false);
    ExrxDBGrid2 = makeGrid(msvydej, hint, false);

    suiPopupMenu1 = new QMenu(this);
    Vybratdoklad1 = suiPopupMenu1->addAction(QStringLiteral("Vybrat doklad"), this, &TForm1::Vybratdoklad1Click);
    suiPopupMenu1->addSeparator();
    stornoItem = suiPopupMenu1->addAction(QStringLiteral("vytvořit storno k dokladu"), this, [this] {
        if (createReversal)
            createReversal(*this);
    });
    cancelLastItem = suiPopupMenu1->addAction(QStringLiteral("zrušit poslední doklad"), this, [this] {
        if (cancelLastVoucher)
            cancelLastVoucher(*this);
    });
    for (QTableView *grid : {ExrxDBGrid1, ExrxDBGrid2})
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &at) {
            suiPopupMenu1Popup(grid);
            suiPopupMenu1->popup(grid->viewport()->mapToGlobal(at));
        });

    auto makeFill = [&](const QString &title, QTableView *grid) {
        auto *w = new QWidget(this);
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        auto *t = new QLabel(title, w);
        t->setStyleSheet(QStringLiteral("background: #dfe7ef; color: #1f3f5f; font-weight: bold; padding: 3px 4px;"));
        l->addWidget(t);
        l->addWidget(grid, 1);
        return w;
    };
    LMDPanelFill1 = makeFill(QStringLiteral("Seznam příjmových dokladů"), ExrxDBGrid1);
    LMDPanelFill2 = makeFill(QStringLiteral("Seznam výdajových dokladů"), ExrxDBGrid2);
    Splitter2 = new QSplitter(Qt::Vertical, suiSideChannel1->content());
    Splitter2->addWidget(LMDPanelFill1);
    Splitter2->addWidget(LMDPanelFill2);
    Splitter2->setHandleWidth(3);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    Splitter2->setSizes({300, 300});
    connect(Splitter2, &QSplitter::splitterMoved, suiSideChannel1, qOverload<>(&QWidget::update));
    auto *l = new QVBoxLayout(suiSideChannel1->content());
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(Splitter2);
    return suiSideChannel1;
}

QWidget *TForm1::buildCentrePanel()
{
    LMDPanelFill3 = new QWidget(this);
    auto *l = new QVBoxLayout(LMDPanelFill3);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(caption(QStringLiteral("VYBRANÉ DOKLADY"), LMDPanelFill3));

    suiImagePanel4 = new QWidget(LMDPanelFill3);
    suiImagePanel4->setFixedHeight(32);
    suiImagePanel4->setObjectName(QStringLiteral("suiImagePanel4"));
    suiImagePanel4->setStyleSheet(QStringLiteral("#suiImagePanel4 { background: qlineargradient(x1:0, y1:0, x2:0, "
                                                 "y2:1, stop:0 #f4f8fb, stop:1 #d9e4ec); }"));
    suiImagePanel4->setAttribute(Qt::WA_StyledBackground);
    DateEdit1 = new QDateEdit(suiImagePanel4);
    DateEdit2 = new QDateEdit(suiImagePanel4);
    casod = new QTimeEdit(QTime(7, 0, 0), suiImagePanel4);
    casdo = new QTimeEdit(QTime(17, 0, 0), suiImagePanel4);
    for (QDateEdit *d : {DateEdit1, DateEdit2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setFixedWidth(98);
        QTextCharFormat weekend;
        weekend.setForeground(QColor(200, 0, 0));
        d->calendarWidget()->setWeekdayTextFormat(Qt::Saturday, weekend);
        d->calendarWidget()->setWeekdayTextFormat(Qt::Sunday, weekend);
        d->calendarWidget()->setFirstDayOfWeek(Qt::Monday);
        d->calendarWidget()->setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    }
    DateEdit1->setToolTip(QStringLiteral("Datum od"));
    DateEdit2->setToolTip(QStringLiteral("Datum do"));
    for (QTimeEdit *t : {casod, casdo}) {
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        t->setTimeRange(QTime(0, 0, 0), QTime(23, 59, 59));
        t->setFixedWidth(76);
    }
    suiButton1 = new QPushButton(QStringLiteral("Podle data\npořízení"), suiImagePanel4);
    suiButton5 = new QPushButton(QStringLiteral("Podle data\ndokladu"), suiImagePanel4);
    for (QPushButton *b : {suiButton1, suiButton5}) {
        b->setFixedSize(80, 28);
        b->setStyleSheet(QStringLiteral("font-size: 8pt; padding: 0px;"));
    }
    connect(suiButton1, &QPushButton::clicked, this, [this] { DateEdit1Exit(0); });
    connect(suiButton5, &QPushButton::clicked, this, [this] { DateEdit1Exit(1); });
    Label18 = new QLabel(suiImagePanel4);
    Label18->setStyleSheet(QStringLiteral("color: #1f3f5f; font-weight: bold;"));
    LMDLabelFill3 = new QLabel(QStringLiteral("0.00"), suiImagePanel4);
    LMDLabelFill3->setStyleSheet(QStringLiteral("font-weight: bold;"));
    LMDLabelFill4 = new QLabel(QStringLiteral("(0.00)"), suiImagePanel4);
    for (QLabel *lab : {LMDLabelFill3, LMDLabelFill4}) {
        lab->setFixedWidth(170);
        lab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    suiImagePanel4->installEventFilter(this);
    LMDPanelFill3->installEventFilter(this);
    l->addWidget(suiImagePanel4);

    msvyber = new registry::CashBookModel(
        {{QStringLiteral("pokdoklad"), QStringLiteral("Doklad"), 67, false},
         {QStringLiteral("zedne"), QStringLiteral("Ze dne"), 60, false},
         {QStringLiteral("text"), QStringLiteral("Popis"), 188, false},
         {QStringLiteral("pohyb"), QStringLiteral("Pohyb"), 42, false},
         {QStringLiteral("typ"), QStringLiteral("Typ"), 34, false},
         {QStringLiteral("kc"), QStringLiteral("Kč"), 70, false},
         {QStringLiteral("datum"), QStringLiteral("Datum pořízení"), 109, false}},
        kSelectionBand, this);
    ExRxDBGrid3 = makeGrid(msvyber, QStringLiteral("Dvojklik - detail řádku dokladu"), true);
    ExRxDBGrid3->horizontalHeader()->setCursor(Qt::PointingHandCursor);  // titles sort and search
    ExRxDBGrid3->horizontalHeader()->setSectionsClickable(true);
    connect(ExRxDBGrid3->horizontalHeader(), &QHeaderView::sectionClicked, this, &TForm1::ExRxDBGrid3TitleClick);
    l->addWidget(ExRxDBGrid3, 1);

    suiPopupMenu3 = new QMenu(this);
    typeGroup_ = new QActionGroup(this);
    MenuItem1 = suiPopupMenu3->addAction(QStringLiteral("všechny typy dokladů"), this, &TForm1::MenuItem1Click);
    MenuItem2 = suiPopupMenu3->addAction(QStringLiteral("jen typ dokladu"), this, &TForm1::MenuItem2Click);
    for (QAction *a : {MenuItem1, MenuItem2}) {
        a->setCheckable(true);
        typeGroup_->addAction(a);
    }
    MenuItem1->setChecked(true);
    suiPopupMenu3->addSeparator();
    FiltrovatpodleDI1 = suiPopupMenu3->addAction(QStringLiteral("filtrovat podle DIČ"), this,
                                                 &TForm1::FiltrovatpodleDI1Click);
    FiltrovatpodleDI1->setCheckable(true);
    suiPopupMenu3->addSeparator();
    Zruitsetdn1 = suiPopupMenu3->addAction(QStringLiteral("zrušit setřídění"), this, &TForm1::Zruitsetdn1Click);
    connect(ExRxDBGrid3, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        suiPopupMenu3Popup();
        suiPopupMenu3->popup(ExRxDBGrid3->viewport()->mapToGlobal(p));
    });

    auto *nav = new QWidget(LMDPanelFill3);
    auto *nl = new QHBoxLayout(nav);
    nl->setContentsMargins(2, 1, 2, 1);
    nl->setSpacing(1);
    const auto navButton = [&](Qt::ArrowType arrow, const QString &text, const QString &hint) {
        auto *b = new QToolButton(nav);
        if (text.isEmpty())
            b->setArrowType(arrow);
        else
            b->setText(text);
        b->setToolTip(hint);
        b->setFixedSize(26, 20);
        nl->addWidget(b);
        return b;
    };
    navFirst = navButton(Qt::NoArrow, QStringLiteral("|◀"), QStringLiteral("první"));
    navPrior = navButton(Qt::LeftArrow, {}, QStringLiteral("předchozí"));
    navNext = navButton(Qt::RightArrow, {}, QStringLiteral("další"));
    navLast = navButton(Qt::NoArrow, QStringLiteral("▶|"), QStringLiteral("poslední"));
    nl->addStretch(1);
    connect(navFirst, &QToolButton::clicked, this, [this] { setCurrentRow(ExRxDBGrid3, 0); });
    connect(navPrior, &QToolButton::clicked, this,
            [this] { setCurrentRow(ExRxDBGrid3, std::max(0, currentRow(ExRxDBGrid3) - 1)); });
    connect(navNext, &QToolButton::clicked, this, [this] {
        setCurrentRow(ExRxDBGrid3, std::min(msvyber->rowCount() - 1, currentRow(ExRxDBGrid3) + 1));
    });
    connect(navLast, &QToolButton::clicked, this, [this] { moveToLast(ExRxDBGrid3); });
    l->addWidget(nav);
    return LMDPanelFill3;
}

QWidget *TForm1::buildSettingsPage()
{
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Panel1 = new QWidget(scroll);
    auto *form = new QVBoxLayout(Panel1);
    form->setContentsMargins(6, 4, 6, 4);
    form->setSpacing(1);
    const auto labelled = [&](const QString &label, QWidget *w) {
        form->addWidget(new QLabel(label, Panel1));
        form->addWidget(w);
        form->addSpacing(3);
    };
    const auto digits = [&](int max) {
        auto *e = new QLineEdit(Panel1);
        e->setMaxLength(max);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), e));
        return e;
    };
    vys = new QLineEdit(Panel1);
    labelled(QStringLiteral("Vystavuje"), vys);
    cst = digits(3);
    cst->setText(QStringLiteral("00"));
    cst->installEventFilter(this);
    labelled(QStringLiteral("Středisko"), cst);
    cpc = digits(2);
    cpc->setText(QStringLiteral("00"));
    cpc->setEnabled(false);
    labelled(QStringLiteral("Číslo PC"), cpc);
    {
        auto *row = new QHBoxLayout;
        suiCheckBox1 = new QCheckBox(Panel1);
        suiCheckBox1->setEnabled(false);
        row->addWidget(suiCheckBox1);
        row->addWidget(new QLabel(QStringLiteral("Centrum"), Panel1), 1);
        form->addLayout(row);
        connect(suiCheckBox1, &QCheckBox::clicked, this, &TForm1::suiCheckBox1Click);
    }
    idnt = new QSpinBox(Panel1);
    idnt->setRange(1, 9);
    idnt->setValue(9);
    idnt->setEnabled(false);
    labelled(QStringLiteral("Identifikátor pokladny"), idnt);
    ic = digits(10);
    ic->setText(QStringLiteral("0"));
    labelled(QStringLiteral("IČ"), ic);
    {
        form->addWidget(new QLabel(QStringLiteral("DIČ"), Panel1));
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("CZ"), Panel1));
        dic = digits(10);
        dic->setText(QStringLiteral("0"));
        row->addWidget(dic, 1);
        form->addLayout(row);
        form->addSpacing(3);
    }
    fir = new QLineEdit(Panel1);
    fir->setMaxLength(50);
    labelled(QStringLiteral("Firma"), fir);
    uli = new QLineEdit(Panel1);
    uli->setMaxLength(50);
    labelled(QStringLiteral("Ulice a číslo"), uli);
    pos = new QLineEdit(Panel1);
    pos->setMaxLength(50);
    labelled(QStringLiteral("Pošta"), pos);
    for (QLineEdit *e : {vys, fir, uli, pos})
        e->setValidator(new shell::SingleLineValidator(e));
    suiMemo3 = new QPlainTextEdit(Panel1);
    suiMemo3->setFixedHeight(54);
    connect(suiMemo3, &QPlainTextEdit::textChanged, this, [this] {
        // At most 250 characters, as the voucher header has room for.
        const QString t = suiMemo3->toPlainText();
        if (t.size() > 250) {
            suiMemo3->setPlainText(t.left(250));
            suiMemo3->moveCursor(QTextCursor::End);
        }
    });
    labelled(QStringLiteral("Další popis"), suiMemo3);
    suiButton4 = new QPushButton(QStringLiteral("definice typů dokladů"), Panel1);
    suiButton4->setEnabled(false);
    connect(suiButton4, &QPushButton::clicked, this, [this] {
        if (openTypeDefinitions)
            openTypeDefinitions(*this);
    });
    form->addWidget(suiButton4);
    uctynadok = new QCheckBox(QStringLiteral(" účty, stř. na doklad"), Panel1);
    panelyon = new QCheckBox(QStringLiteral(" zobrazovat panely"), Panel1);
    suiCheckBox2 = new QCheckBox(QStringLiteral("aktivní EET"), Panel1);
    form->addWidget(uctynadok);
    form->addWidget(panelyon);
    form->addWidget(suiCheckBox2);
    form->addStretch(1);
    scroll->setWidget(Panel1);
    return scroll;
}

QWidget *TForm1::buildCalendarPage()
{
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(2, 2, 2, 2);
    l->setSpacing(2);
    auto *bar = new QWidget(page);
    bar->setObjectName(QStringLiteral("suiImagePanel6"));
    bar->setStyleSheet(QStringLiteral("#suiImagePanel6 { background: #dfe7ef; }"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *bl = new QHBoxLayout(bar);
    bl->setContentsMargins(4, 1, 1, 1);
    Label2 = new QLabel(bar);
    Label2->setStyleSheet(QStringLiteral("font-weight: bold;"));
    suiButton10 = new QPushButton(QStringLiteral("D"), bar);
    suiButton10->setToolTip(QStringLiteral("Na dnešní den"));
    suiButton10->setFixedSize(22, 20);
    connect(suiButton10, &QPushButton::clicked, this, &TForm1::suiButton10Click);
    bl->addWidget(Label2, 1);
    bl->addWidget(suiButton10);
    l->addWidget(bar);
    const auto makeCalendar = [&] {
        auto *c = new QCalendarWidget(page);
        c->setNavigationBarVisible(false);
        c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        c->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
        c->setFirstDayOfWeek(Qt::Monday);
        c->setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        c->setFixedHeight(120);
        c->setStyleSheet(QStringLiteral("QCalendarWidget QAbstractItemView { font-size: 7pt; }"));
        // A click on a day does nothing (mxcalendar1DateClick).
        return c;
    };
    mxcalendar1 = makeCalendar();
    l->addWidget(mxcalendar1);
    mxcalendar2 = makeCalendar();
    l->addWidget(mxcalendar2);
    Label3 = new QLabel(page);
    Label3->setAlignment(Qt::AlignCenter);
    l->insertWidget(l->indexOf(mxcalendar2), Label3);
    mxcalendar3 = makeCalendar();
    Label4 = new QLabel(page);
    Label4->setAlignment(Qt::AlignCenter);
    l->addWidget(Label4);
    l->addWidget(mxcalendar3);
    l->addStretch(1);
    return page;
}

QWidget *TForm1::buildAboutPage()
{
    about = new QTabWidget(this);
    about->setTabPosition(QTabWidget::East);
    auto *program = new QWidget(about);
    auto *pl = new QVBoxLayout(program);
    const auto centred = [&](const QString &text, const QString &style) {
        auto *lab = new QLabel(text, program);
        lab->setAlignment(Qt::AlignCenter);
        lab->setWordWrap(true);
        lab->setStyleSheet(style);
        pl->addWidget(lab);
        return lab;
    };
    pl->addSpacing(8);
    OvcLabel2 = centred(QStringLiteral("Varnel05"), QStringLiteral("font-size: 24px; color: black; font-weight: bold;"));
    OvcLabel3 = centred(QStringLiteral("modul"), QStringLiteral("color: grey;"));
    OvcLabel1 = centred(QStringLiteral("pokladna"), QStringLiteral("font-size: 16px; color: navy; font-weight: bold;"));
    OvcLabel4 = centred(QStringLiteral("Pokladní doklady, pokladní kniha a evidence tržeb pro středisko i celou firmu."),
                        QStringLiteral("color: #404040; font-size: 8pt;"));
    pl->addStretch(1);
    OvcLabel5 = centred(QString(), QStringLiteral("font-size: 8pt;"));
    about->addTab(program, QStringLiteral("Program"));
    suiMemo1 = new QPlainTextEdit(about);
    suiMemo2 = new QPlainTextEdit(about);
    for (QPlainTextEdit *m : {suiMemo1, suiMemo2}) {
        m->setReadOnly(true);
        m->setStyleSheet(QStringLiteral("color: navy; font-size: 8pt;"));
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    about->addTab(suiMemo1, QStringLiteral("MySql"));
    about->addTab(suiMemo2, QStringLiteral("System"));
    connect(about, &QTabWidget::tabBarClicked, this, &TForm1::aboutTabClick);
    return about;
}

QWidget *TForm1::buildRightPanel()
{
    suiSideChannel2 = new shell::SidePanel(QStringLiteral("NÁSTROJE"), 180, Qt::RightEdge, this);
    rmOutlookControl1 = new QToolBox(suiSideChannel2->content());
    rmOutlookPage1 = buildCalendarPage();
    calculator = new shell::Calculator(this);
    rmOutlookPage2 = calculator;
    rmOutlookPage3 = buildSettingsPage();
    rmOutlookPage4 = buildAboutPage();
    rmOutlookControl1->addItem(rmOutlookPage1, QStringLiteral("KALENDÁŘ"));
    rmOutlookControl1->addItem(rmOutlookPage2, QStringLiteral("KALKULAČKA"));
    rmOutlookControl1->addItem(rmOutlookPage3, QStringLiteral("NASTAVENÍ"));
    rmOutlookControl1->addItem(rmOutlookPage4, QStringLiteral("O PROGRAMU"));
    rmOutlookControl1->setCurrentWidget(rmOutlookPage3);
    rmOutlookControl1->setStyleSheet(QStringLiteral("QToolBox::tab { background: #dfe7ef; color: #1f3f5f; "
                                                    "font-weight: bold; border: 1px solid #b8c4cc; }"
                                                    "QToolBox::tab:selected { background: #1f6794; color: white; }"));
    auto *l = new QVBoxLayout(suiSideChannel2->content());
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(rmOutlookControl1);
    return suiSideChannel2;
}

QWidget *TForm1::buildBottomPanel()
{
    LMDPanelFill4 = new QWidget(this);
    LMDPanelFill4->setObjectName(QStringLiteral("LMDPanelFill4"));
    LMDPanelFill4->setFixedHeight(75);
    LMDPanelFill4->setAttribute(Qt::WA_StyledBackground);
    LMDPanelFill4->setStyleSheet(QStringLiteral("#LMDPanelFill4 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                                "stop:0 #e9eff4, stop:1 #c9d6e0); border-top: 1px solid #9fb0bf; }"));
    auto *title = new QLabel(QStringLiteral("Celková částka v pokladně"), LMDPanelFill4);
    title->setGeometry(12, 4, 260, 16);
    title->setStyleSheet(QStringLiteral("color: #1f3f5f;"));
    LMDLabelFill1 = new QLabel(QStringLiteral("0.00 Kč"), LMDPanelFill4);
    LMDLabelFill1->setGeometry(12, 20, 330, 30);
    LMDLabelFill1->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold; color: #102030;"));
    LMDLabelFill2 = new QLabel(QStringLiteral("(kartou 0.00 Kč)"), LMDPanelFill4);
    LMDLabelFill2->setGeometry(12, 51, 330, 18);
    LMDLabelFill2->setStyleSheet(QStringLiteral("font-weight: bold; color: #304050;"));
    VrLed1 = new QLabel(LMDPanelFill4);
    VrLed1->setFixedSize(10, 10);
    VrLed1->setStyleSheet(QStringLiteral("background: #30c030; border: 1px solid #206020; border-radius: 5px;"));

    const auto button = [&](const QString &text, int width) {
        auto *b = new QPushButton(text, LMDPanelFill4);
        b->resize(width, 40);
        return b;
    };
    suiButton2 = button(QStringLiteral("?"), 32);
    suiButton3 = button(QStringLiteral("Tisk výběru"), 84);
    suiArrowButton1 = new QToolButton(LMDPanelFill4);
    suiArrowButton1->setArrowType(Qt::UpArrow);
    suiArrowButton1->resize(18, 40);
    LMDButton2 = button(QStringLiteral("Nový doklad"), 80);
    LMDButton1 = button(QStringLiteral("Tisk dokladu"), 80);
    LMDButton1->setToolTip(QStringLiteral("Pravé tlačítko - další tisk"));
    LMDButton3 = button(QStringLiteral("Konec"), 80);
    connect(LMDButton3, &QPushButton::clicked, this, &TForm1::LMDButton3Click);
    connect(suiButton2, &QPushButton::clicked, this, &TForm1::suiButton2Click);
    connect(suiArrowButton1, &QToolButton::clicked, this, &TForm1::suiArrowButton1Click);
    connect(LMDButton2, &QPushButton::clicked, this, [this] {
        if (newVoucher)
            newVoucher(*this);
    });
    connect(LMDButton1, &QPushButton::clicked, this, [this] {
        if (printVoucher)
            printVoucher(*this);
    });
    connect(suiButton3, &QPushButton::clicked, this, [this] {
        if (printSelection)
            printSelection(*this);
    });
    suiPopupMenu2 = new QMenu(this);
    tiskvbrujakoseznamdoklad1 = suiPopupMenu2->addAction(QStringLiteral("tisk výběru jako Seznam dokladů"), this, [this] {
        if (printSelection)
            printSelection(*this);
    });
    tiskvbrujakoPokladnkniha1 = suiPopupMenu2->addAction(QStringLiteral("tisk výběru jako Pokladní kniha"), this, [this] {
        if (printCashBook)
            printCashBook(*this);
    });
    connect(suiPopupMenu2, &QMenu::aboutToShow, this, [this] { tiskvbrujakoPokladnkniha1->setEnabled(filtrtypu.isEmpty()); });
    LMDPanelFill4->installEventFilter(this);
    return LMDPanelFill4;
}

// ---------------------------------------------------------------- start-up

bool TForm1::start()
{
    if (!FormCreate())
        return false;
    if (createWindows)
        createWindows(*this);
    loadStoredSettings();
    show();
    FormShow();
    // "Konec" during the start-up wait ends the program there.
    return !closed_;
}

bool TForm1::FormCreate()
{
    // 1
    typyP.clear();
    typyV.clear();
    podledata = 0;
    filtrtypu.clear();
    aktualizace = QStringLiteral("N");
    // 2: numbers with ".", dates as dd.mm.yyyy
    QLocale::setDefault(QLocale::c());
    // 3, 4
    starting_ = true;
    if (options_.showSplash)
        StartDialogSem1->showSplash();
    casstartu = options_.timeOfDay();
    try {
        // 5, 6
        const shell::LogOn logOn = shell::readLogOn(shell::sharedConfigPath(programDir()));
        // 7
        aktstredisko = shell::centreText(shell::storedCentre(settingsFile_));
        Label18->setText(QStringLiteral("Pokl: ") + aktstredisko);
        pracovnitab = shell::workingTableName(logOn.cisloPC);
        // 9, 10
        shell::ConnectRequest request;
        request.options.host = logOn.host.toStdString();
        request.options.user = logOn.user.toStdString();
        request.options.password = logOn.password.toStdString();
        request.options.connectTimeoutSeconds = options_.connectTimeoutSeconds;
        request.sqlPort = logOn.sqlPort;
        request.openPort = logOn.openPort;
        request.workstation = logOn.cisloPC;
        request.database = shell::databaseFromArguments(options_.arguments, logOn.database);
        request.options.database = request.database.toStdString();
        request.options.port = shell::portNumber(logOn.sqlPort);
        request.programFile = options_.programFile;
        // 11
        if (checkForUpdate && checkForUpdate(*this)) {
            StartDialogSem1->closeSplash();
            return false;
        }
        // 12
        if (!shell::pripojsql(zmysqldatabase1, request)) {
            StartDialogSem1->closeSplash();
            starting_ = false;
            dialogs_->message({QStringLiteral("Varnel05"), shell::DialogIcon::Stop, {QStringLiteral("OK")},
                               QStringLiteral("Chyba přístupu k SQL! Aplikace ukončena.")});
            return false;
        }
    } catch (const shell::ConfigError &e) {
        StartDialogSem1->closeSplash();
        starting_ = false;
        dialogs_->message({QStringLiteral("Varnel05"), shell::DialogIcon::Stop, {QStringLiteral("OK")},
                           QString::fromStdString(e.what())});
        return false;
    }
    created_ = true;
    try {
        // 13
        shell::upkeepSchema(zmysqldatabase1);
        // 8, 14: the lists for the centre, the newest lines in view
        openSideLists(aktstredisko == registry::kAllCentres);
    } catch (const std::exception &e) {
        showDatabaseError(e);
    }
    // 15
    DateEdit1->setDate(QDate::currentDate());
    DateEdit2->setDate(QDate::currentDate());
    // 16
    rmOutlookControl1->setStyleSheet(rmOutlookControl1->styleSheet() +
                                     QStringLiteral("QToolBox { background: %1; }").arg(rgb(kGridBackground)));

    LMDGlobalHotKey1 = new QShortcut(QKeySequence(shell::adminHotKey(settingsFile_)), this);
    LMDGlobalHotKey1->setContext(Qt::WindowShortcut);
    connect(LMDGlobalHotKey1, &QShortcut::activated, this, &TForm1::LMDGlobalHotKey1KeyDown);
    return true;
}

void TForm1::loadStoredSettings()
{
    const shell::Settings s = shell::loadSettings(settingsFile_);
    vys->setText(s.vys);
    // The field shows the centre the lists were opened for.
    cst->setText(shell::centreText(s.cst));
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
    panelyon->setChecked(s.panelyon);
    suiCheckBox2->setChecked(s.aktivniEet);
    casod->setTime(s.casod);
    casdo->setTime(s.casdo);
    if (s.placement.valid) {
        QRect r = s.placement.normal;
        r.setSize(r.size().expandedTo(minimumSize()));
        // A screen that has gone since (a second monitor, another resolution)
        // must not keep the window out of sight.
        QList<QRect> screens;
        if (const QScreen *primary = QGuiApplication::primaryScreen())
            screens << primary->availableGeometry();
        for (const QScreen *screen : QGuiApplication::screens())
            if (screen != QGuiApplication::primaryScreen())
                screens << screen->availableGeometry();
        setGeometry(shell::placeOnScreens(r, screens));
    }
    if (s.placement.showCmd == 3)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TForm1::FormShow()
{
    applyColours();  // 1
    OvcLabel5->setText(QStringLiteral("interní název: tilo05\nverze: 0.9.0.0"));  // 2
    Soucetp();  // 3 (no warning: the splash is still up)
    // 4
    openList(ExRxDBGrid3, registry::selectionAtStart(aktstredisko, period()));
    // 5
    NaplnKal(QDate::currentDate());
    naplntptv();
    // 6 (the main window has just been mapped over the splash; bring the
    // splash back on top where the window system does not keep it there)
    if (StartDialogSem1->isVisible())
        StartDialogSem1->raise();
    // A close request meanwhile ends the wait and the start.
    while (!closed_ && !splashWaitOver(casstartu, options_.timeOfDay(), options_.splashMinimumSeconds)) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // 7
    StartDialogSem1->closeSplash();
    starting_ = false;
    if (closed_)
        return;
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        raise();
        activateWindow();
    }
    ExRxDBGrid3->setFocus();
    suiImagePanel4Resize();
    // 8
    if (panelyon->isChecked()) {
        for (shell::SidePanel *p : {suiSideChannel1, suiSideChannel2}) {
            p->setOpen(true);
            p->setPinned(true);
            p->setPinVisible(false);
        }
    } else {
        for (shell::SidePanel *p : {suiSideChannel1, suiSideChannel2}) {
            p->setPinned(false);
            p->setOpen(false);
        }
    }
    FormCanResize();
}

void TForm1::applyColours()
{
    const QString side = rgb(kSideBar), grid = rgb(kGridBackground);
    rmOutlookControl1->setStyleSheet(rmOutlookControl1->styleSheet() + QStringLiteral("QToolBox { background: %1; }").arg(side));
    for (QWidget *w : {rmOutlookPage1, rmOutlookPage2, Panel1}) {
        w->setAutoFillBackground(true);
        QPalette p = w->palette();
        p.setColor(QPalette::Window, kSideBar);
        w->setPalette(p);
    }
    suiSideChannel1->setBarColor(kGridBackground);
    suiSideChannel2->setBarColor(kSideBar);
    for (QWidget *w : std::initializer_list<QWidget *>{about, suiMemo1, suiMemo2, casod, casdo, DateEdit1, DateEdit2}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, kGridBackground);
        w->setPalette(p);
    }
    QTextCharFormat sunday;
    sunday.setBackground(kSideBar);
    sunday.setForeground(QColor(200, 0, 0));
    QTextCharFormat saturday;
    saturday.setForeground(QColor(200, 0, 0));
    for (QCalendarWidget *c : {mxcalendar1, mxcalendar2, mxcalendar3}) {
        c->setWeekdayTextFormat(Qt::Saturday, saturday);
        c->setWeekdayTextFormat(Qt::Sunday, sunday);
    }
    calculator->display()->setStyleSheet(
        QStringLiteral("background: %1; color: white; font-weight: bold;").arg(rgb(kFixedCell)));
    Q_UNUSED(grid);
}

// ---------------------------------------------------------------- shutdown

bool TForm1::saveStoredSettings(bool offerToStay)
{
    const shell::SaveResult result = shell::saveSettings(settingsFile_, currentSettings());
    settingsSaved_ = true;
    if (result.saved)
        return true;
    const QString text = QStringLiteral("Nastavení programu se nepodařilo uložit:\n") + result.reason;
    if (!offerToStay) {
        dialogs_->message({QStringLiteral("Varnel05"), shell::DialogIcon::Stop, {QStringLiteral("OK")}, text});
        return true;
    }
    // The user may keep the window open, mend the folder and close again.
    const int answer = dialogs_->message({QStringLiteral("Varnel05"), shell::DialogIcon::Warning,
                                          {QStringLiteral("OK"), QStringLiteral("Zpět")},
                                          text + QStringLiteral("\n\nUkončit program bez uložení nastavení?")});
    if (answer == 1)
        return true;
    settingsSaved_ = false;
    return false;
}

shell::Settings TForm1::currentSettings() const
{
    shell::Settings s;
    s.vys = vys->text();
    s.cst = shell::centreText(cst->text());
    s.cpc = cpc->text();
    s.centrum = suiCheckBox1->isChecked();
    s.idnt = idnt->value();
    s.ic = ic->text();
    s.dic = dic->text();
    s.fir = fir->text();
    s.uli = uli->text();
    s.pos = pos->text();
    s.memo = shell::memoLines(suiMemo3->toPlainText());
    s.typesButtonEnabled = suiButton4->isEnabled();
    s.uctynadok = uctynadok->isChecked();
    s.panelyon = panelyon->isChecked();
    s.aktivniEet = suiCheckBox2->isChecked();
    s.casod = casod->time();
    s.casdo = casdo->time();
    const QRect g = normalGeometry();
    s.placement.normal = g;
    s.placement.valid = true;
    s.placement.showCmd = isMaximized() ? 3 : (isMinimized() ? 2 : 1);
    s.placement.pixelsPerInch = logicalDpiX();
    return s;
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (closed_) {
        event->accept();
        return;
    }
    if (created_ && !saveStoredSettings(true)) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TForm1::FormClose()
{
    closed_ = true;
    // 1
    if (suiCheckBox2->isChecked() && sendPendingEet)
        sendPendingEet(*this);
    // 2
    msvydej->clear();
    msprijem->clear();
    // 3
    zmysqldatabase1.close();
    // 4
    hide();
}

void TForm1::FormDestroy()
{
    if (aktualizace == QLatin1String("A") && startInstaller)
        startInstaller(*this);
}

// ---------------------------------------------------------------- frame handlers

void TForm1::LMDButton3Click()
{
    close();
}

void TForm1::suiButton2Click()
{
    const QString manual = QDir(programDir()).filePath(QStringLiteral("tilo05.pdf"));
    if (QFileInfo::exists(manual))
        QDesktopServices::openUrl(QUrl::fromLocalFile(manual));
}

void TForm1::LMDGlobalHotKey1KeyDown()
{
    if (!isActiveWindow())
        return;
    for (QWidget *w : std::initializer_list<QWidget *>{cpc, suiCheckBox1, idnt})
        w->setEnabled(!w->isEnabled());
}

void TForm1::suiArrowButton1Click()
{
    suiPopupMenu2->popup(suiButton3->mapToGlobal(QPoint(suiButton3->width(), 0)));
}

void TForm1::FormCanResize()
{
    ExRxDBGrid3->setColumnWidth(2, std::max(40, ExRxDBGrid3->width() - 400));
    const int w = LMDPanelFill4->width();
    LMDButton3->move(w - 89, 18);
    LMDButton1->move(LMDButton3->x() - 85, 18);
    LMDButton2->move(LMDButton1->x() - 85, 18);
    suiArrowButton1->move(LMDButton2->x() - 12 - suiArrowButton1->width(), 18);
    suiButton3->move(suiArrowButton1->x() - suiButton3->width(), 18);
    suiButton2->move(suiButton3->x() - 8 - suiButton2->width(), 18);
    VrLed1->move(w - 12, 32);
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormCanResize();
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cst && event->type() == QEvent::FocusOut) {
        // Only a move to another control of this window leaves the field; not
        // another program or window in front, nor the field's own menu.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            cstExit();
    }
    else if ((watched == suiImagePanel4 || watched == LMDPanelFill3) && event->type() == QEvent::Resize)
        suiImagePanel4Resize();
    else if (watched == LMDPanelFill4 && event->type() == QEvent::Resize)
        FormCanResize();
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::suiSideChannel1Pop()
{
    Splitter1->show();
    ExrxDBGrid1->setFocus();
}

void TForm1::suiSideChannel1Push()
{
    Splitter1->hide();
}

// ---------------------------------------------------------------- settings page

void TForm1::cstExit()
{
    // 1
    msprijem->clear();
    msvydej->clear();
    // 2
    cst->setText(shell::centreText(cst->text()));
    aktstredisko = cst->text();
    Label18->setText(QStringLiteral("Pokl: ") + aktstredisko);
    // 3
    naplntptv();
    // 4, 5
    openSideLists(false);
    // 6
    DateEdit1Exit(0);
}

void TForm1::suiCheckBox1Click()
{
    suiButton4->setEnabled(suiCheckBox1->isChecked());
}

// ---------------------------------------------------------------- lists

registry::Period TForm1::period() const
{
    registry::Period p;
    p.from = DateEdit1->date();
    p.to = DateEdit2->date();
    p.casod = casod->time();
    p.casdo = casdo->time();
    return p;
}

registry::CashBookModel *TForm1::modelOf(QTableView *grid) const
{
    return static_cast<registry::CashBookModel *>(grid->model());
}

int TForm1::currentRow(QTableView *grid) const
{
    return grid->currentIndex().isValid() ? grid->currentIndex().row() : -1;
}

void TForm1::setCurrentRow(QTableView *grid, int row)
{
    if (row < 0 || row >= grid->model()->rowCount())
        return;
    const QModelIndex index = grid->model()->index(row, 0);
    grid->setCurrentIndex(index);
    grid->scrollTo(index);
}

void TForm1::moveToLast(QTableView *grid)
{
    setCurrentRow(grid, grid->model()->rowCount() - 1);
}

void TForm1::showDatabaseError(const std::exception &e)
{
    dialogs_->message({QStringLiteral("Varnel05"), shell::DialogIcon::Stop, {QStringLiteral("OK")},
                       QString::fromUtf8(e.what())});
}

bool TForm1::openList(QTableView *grid, const registry::Statement &statement)
{
    registry::CashBookModel *model = modelOf(grid);
    try {
        db::ResultSet rows = zmysqldatabase1.query(statement.sql, statement.params);
        model->setRows(std::move(rows));
        lastStatement_[model] = statement;
        if (grid == ExRxDBGrid3) {
            // Keep the title widths the user sees after a reset of the model.
            ExRxDBGrid3->setColumnWidth(2, std::max(40, ExRxDBGrid3->width() - 400));
        }
        moveToLast(grid);
        return true;
    } catch (const db::Error &e) {
        showDatabaseError(e);
        return false;
    }
}

void TForm1::refreshLists()
{
    for (QTableView *grid : {ExRxDBGrid3, ExrxDBGrid1, ExrxDBGrid2}) {
        const auto it = lastStatement_.find(modelOf(grid));
        if (it == lastStatement_.end())
            continue;
        const registry::Statement statement = it->second;
        openList(grid, statement);
    }
}

void TForm1::openSideLists(bool allCentresAtStart)
{
    openList(ExrxDBGrid1, registry::sideListStatement('P', aktstredisko, allCentresAtStart));
    openList(ExrxDBGrid2, registry::sideListStatement('V', aktstredisko, allCentresAtStart));
}

void TForm1::naplntptv()
{
    typyP.clear();
    typyV.clear();
    try {
        typyP = registry::typeEntries(zmysqldatabase1, 'P', aktstredisko);
        typyV = registry::typeEntries(zmysqldatabase1, 'V', aktstredisko);
    } catch (const db::Error &e) {
        showDatabaseError(e);
    }
}

void TForm1::DateEdit1Exit(int tag)
{
    podledata = tag;
    if (!(DateEdit2->date() < DateEdit1->date())) {
        msvyber->clear();
        openList(ExRxDBGrid3, registry::selectionForPeriod(aktstredisko, period(),
                                                           static_cast<registry::PeriodColumn>(podledata), filtrtypu));
    }
    Soucetp();
    ExRxDBGrid3->setFocus();
}

void TForm1::Soucetp()
{
    using registry::Payment;
    const QString centre = aktstredisko;
    const registry::Period p = period();
    const QDateTime from(p.from, p.casod), to(p.to, p.casdo);
    // A total that cannot be read shows the label's fallback; a statement the
    // server refuses ends the computation with its message.
    const auto total = [](auto compute) -> std::optional<double> {
        try {
            const double v = compute();
            if (!std::isfinite(v))
                return std::nullopt;
            return v;
        } catch (const db::Error &) {
            throw;
        } catch (const std::exception &) {
            return std::nullopt;
        }
    };
    try {
        const auto cash = total([&] { return registry::balanceTotal(zmysqldatabase1, centre, Payment::Cash); });
        LMDLabelFill1->setText(cash ? registry::formatAmount(*cash, registry::kBalancePattern) + QStringLiteral(" Kč")
                                    : QStringLiteral("0,00 Kč"));
        balance = cash.value_or(0.0);
        const auto card = total([&] { return registry::balanceTotal(zmysqldatabase1, centre, Payment::Card); });
        LMDLabelFill2->setText(card ? QStringLiteral("(kartou ") + registry::formatAmount(*card, registry::kTotalPattern) +
                                          QStringLiteral(" Kč)")
                                    : QStringLiteral("(kartou 0,00 Kč)"));
        const auto periodCash =
            total([&] { return registry::periodTotal(zmysqldatabase1, centre, Payment::Cash, from, to); });
        LMDLabelFill3->setText(periodCash ? registry::formatAmount(*periodCash, registry::kTotalPattern)
                                          : QStringLiteral("0,00"));
        const auto periodCard =
            total([&] { return registry::periodTotal(zmysqldatabase1, centre, Payment::Card, from, to); });
        LMDLabelFill4->setText(periodCard ? QStringLiteral("(") +
                                                registry::formatAmount(*periodCard, registry::kTotalPattern) +
                                                QStringLiteral(")")
                                          : QStringLiteral("(0,00)"));
    } catch (const db::Error &e) {
        showDatabaseError(e);
        return;
    }
    if (balance < 0 && !starting_)
        dialogs_->message({QStringLiteral("Stav pokladny"), shell::DialogIcon::Information,
                           {QStringLiteral("OK"), QStringLiteral("Zpět")},
                           QStringLiteral("POZOR - záporný zůstatek v pokladně!")});
}

void TForm1::suiImagePanel4Resize()
{
    suiImagePanel4->update();
    const int w = LMDPanelFill3->width();
    // One row of 32 px; when the centre is too narrow for the range and the
    // totals side by side, the buttons and the centre go to a second row.
    int x = 4;
    const auto place = [&](QWidget *c, int y, int gap) {
        c->move(x, y + (30 - c->height()) / 2);
        x += c->width() + gap;
    };
    Label18->adjustSize();
    const int rangeWidth = 4 + DateEdit1->width() + casod->width() + DateEdit2->width() + casdo->width() + 20;
    const int wide = rangeWidth + suiButton1->width() + suiButton5->width() + 16 + Label18->width();
    const bool oneRow = wide <= w - 196;
    place(DateEdit1, 1, 4);
    place(casod, 1, 10);
    place(DateEdit2, 1, 4);
    place(casdo, 1, 10);
    if (!oneRow)
        x = 4;
    const int y = oneRow ? 1 : 33;
    place(suiButton1, y, 4);
    place(suiButton5, y, 8);
    Label18->move(std::max(x, w - 196 - Label18->width()), y + (30 - Label18->height()) / 2);
    suiImagePanel4->setFixedHeight(oneRow ? 32 : 64);
    const int top = oneRow ? 0 : 32;
    LMDLabelFill3->setGeometry(w - 188, top + 1, LMDLabelFill3->width(), 15);
    LMDLabelFill4->setGeometry(w - 178, top + 16, LMDLabelFill4->width(), 15);
}

void TForm1::ExRxDBGrid3DblClick(QTableView *sender)
{
    registry::CashBookModel *model = modelOf(sender);
    const int row = currentRow(sender);
    if (row < 0)
        return;
    try {
        if (sender != ExRxDBGrid3) {
            registry::prepareWorkingTable(zmysqldatabase1, pracovnitab);
            msvyber->clear();
            openList(ExRxDBGrid3, registry::selectionOfVoucher(model->fieldText(row, QStringLiteral("pokdoklad"))));
        }
        const qint64 id = model->fieldInt(row, QStringLiteral("id"));
        registry::copyLineToWorkingTable(zmysqldatabase1, pracovnitab, id);
        Tag = 2;
        if (showStoredLine)
            showStoredLine(*this);
        Tag = 0;
        // Refresh the clicked list and come back to the same line.
        const auto it = lastStatement_.find(model);
        if (it != lastStatement_.end()) {
            const registry::Statement statement = it->second;
            if (openList(sender, statement))
                for (int r = 0; r < model->rowCount(); ++r)
                    if (model->fieldInt(r, QStringLiteral("id")) == id) {
                        setCurrentRow(sender, r);
                        break;
                    }
        }
    } catch (const db::Error &e) {
        Tag = 0;
        showDatabaseError(e);
    }
}

void TForm1::suiPopupMenu1Popup(QTableView *sender)
{
    menupohyb = sender == ExrxDBGrid1 ? QStringLiteral("P") : QStringLiteral("V");
}

void TForm1::Vybratdoklad1Click()
{
    ExRxDBGrid3DblClick(menupohyb == QLatin1String("P") ? ExrxDBGrid1 : ExrxDBGrid2);
}

void TForm1::suiPopupMenu3Popup()
{
    MenuItem2->setText(QStringLiteral("jen typ dokladu: ") +
                       msvyber->fieldText(currentRow(ExRxDBGrid3), QStringLiteral("typ")));
    Zruitsetdn1->setEnabled(msvyber->isSorted());
}

void TForm1::MenuItem1Click()
{
    MenuItem1->setChecked(true);
    filtrtypu.clear();
    DateEdit1Exit(0);
}

void TForm1::MenuItem2Click()
{
    MenuItem2->setChecked(true);
    filtrtypu = msvyber->fieldText(currentRow(ExRxDBGrid3), QStringLiteral("typ"));
    DateEdit1Exit(0);
}

void TForm1::FiltrovatpodleDI1Click()
{
    if (msvyber->isFiltered()) {
        FiltrovatpodleDI1->setChecked(false);
        msvyber->clearDicFilter();
        return;
    }
    const auto text = dialogs_->input({QStringLiteral("Varnel05"), QStringLiteral("Filtr na DIČ:")});
    if (!text) {
        FiltrovatpodleDI1->setChecked(false);
        return;
    }
    msvyber->clearDicFilter();
    msvyber->setDicFilter(*text);
    FiltrovatpodleDI1->setChecked(true);
}

void TForm1::Zruitsetdn1Click()
{
    const int row = currentRow(ExRxDBGrid3);
    const std::optional<std::size_t> src =
        row >= 0 ? std::optional<std::size_t>(msvyber->sourceRow(row)) : std::nullopt;
    msvyber->clearSort();
    if (src)
        for (int r = 0; r < msvyber->rowCount(); ++r)
            if (msvyber->sourceRow(r) == *src)
                setCurrentRow(ExRxDBGrid3, r);
}

void TForm1::ExRxDBGrid3TitleClick(int column)
{
    // 1: sort, staying on the same line
    const int row = currentRow(ExRxDBGrid3);
    const std::optional<std::size_t> src =
        row >= 0 ? std::optional<std::size_t>(msvyber->sourceRow(row)) : std::nullopt;
    msvyber->sortByColumn(column);
    if (src)
        for (int r = 0; r < msvyber->rowCount(); ++r)
            if (msvyber->sourceRow(r) == *src) {
                setCurrentRow(ExRxDBGrid3, r);
                break;
            }
    // 2, 3
    const QString title = msvyber->headerData(column, Qt::Horizontal).toString();
    const auto text =
        dialogs_->input({QStringLiteral("Varnel05"), QStringLiteral("Vyhledat - ") + title + QStringLiteral(":")});
    if (!text)
        return;
    const int remembered = currentRow(ExRxDBGrid3);
    if (const auto found = msvyber->findPrefix(column, *text))
        setCurrentRow(ExRxDBGrid3, *found);
    else
        setCurrentRow(ExRxDBGrid3, remembered);
}

// ---------------------------------------------------------------- about and calendar

void TForm1::aboutTabClick(int index)
{
    if (index == 1) {
        try {
            suiMemo1->setPlainText(shell::databaseLines(zmysqldatabase1).join(QLatin1Char('\n')));
        } catch (const db::Error &e) {
            showDatabaseError(e);
        }
    } else if (index == 2) {
        suiMemo2->setPlainText(shell::systemLines(shell::gatherSystemInfo()).join(QLatin1Char('\n')));
    }
}

void TForm1::setCalendars(const std::array<QDate, 3> &dates)
{
    QCalendarWidget *calendars[] = {mxcalendar1, mxcalendar2, mxcalendar3};
    QLabel *captions[] = {Label2, Label3, Label4};
    for (int i = 0; i < 3; ++i) {
        calendars[i]->setCurrentPage(dates[static_cast<std::size_t>(i)].year(), dates[static_cast<std::size_t>(i)].month());
        calendars[i]->setSelectedDate(dates[static_cast<std::size_t>(i)]);
        captions[i]->setText(shell::monthCaption(dates[static_cast<std::size_t>(i)]));
    }
}

void TForm1::NaplnKal(const QDate &date)
{
    setCalendars(shell::calendarMonths(date));
}

void TForm1::suiButton10Click()
{
    setCalendars(shell::calendarToday(
        QDate::currentDate(), {mxcalendar1->selectedDate(), mxcalendar2->selectedDate(), mxcalendar3->selectedDate()}));
    moveToLast(ExrxDBGrid1);
    moveToLast(ExrxDBGrid2);
}
