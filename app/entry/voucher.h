// The workstation's working table W and what happens to a voucher in it:
// started with its first line, lines posted and completed, the next line
// prepared, and the commit into pokladna.
#pragma once

#include "db/db.h"
#include "lineentry.h"
#include "numbering.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace entry {

inline const QString kCentre00 = QStringLiteral("V režimu střediska 00 nelze vytvářet doklady!");
inline const QString kCommitQuestion = QStringLiteral("Uložit nový doklad do pokladny?");
inline const QString kMixed = QStringLiteral("Doklad nelze uložit, nelze kombinovat příjmy v režimu EET s jinými!");
inline const QString kNegative = QStringLiteral("Doklad nelze uložit, minusový stav!");
inline const QString kEmptyVoucher = QStringLiteral("Prázdný doklad, doklad nelze uložit!");
inline const QString kNoNewVoucher = QStringLiteral("Žádný nový doklad v pokladně!");
inline const QString kNumberingBusy = QStringLiteral(
    "Doklad nelze uložit: číslo dokladu právě přiděluje jiná pokladna tohoto střediska. Zkuste to prosím znovu.");
inline const QString kCash = QStringLiteral("HOTOVĚ");

// Why "Nový doklad" is refused, or nothing when a voucher may be started.
std::optional<QString> newVoucherRefusal(const QString &centre, const QString &typeFilter);

// Drops and creates W with the structure of pokladna and the first line of a
// new voucher.
void createWorkingTableForNewVoucher(db::Connection &connection, const QString &workingTable, const QString &cst,
                                     const QDate &today);

// The columns of a line that the entry window shows or edits.
struct LineValues {
    int cislo = 0;
    QString pokdoklad;
    QString typ, text, pohyb, poradovec, identifik, dic, predko, eet, nstredisko;
    double kc = 0, zakl = 0, dan = 0, castka = 0, phm = 0, zaok = 0;
    int dph = 0;
    QDate zedne;
};
// The last line of W (the one being entered), nothing when W is empty.
std::optional<LineValues> lastLine(db::Connection &connection, const QString &workingTable);
// Writes the editable columns of line cislo, amounts rounded to hellers.
void postLine(db::Connection &connection, const QString &workingTable, const LineValues &line);

// The upper-cased vs of the type in the centre, "N" when there is none.
QString variableSymbolFlag(db::Connection &connection, const QString &typeCode, const QString &centre);

// What numbering and the settings add to line L.
struct LineCompletion {
    int rate = 0;
    VoucherNumber number;
    QDateTime now;
    QDate voucherDate;
    QString vystavil;
    QString centre;
    TypeEntry type;
};
void completeLine(db::Connection &connection, const QString &workingTable, int line, const LineCompletion &c);

// Inserts the empty line `line` of the voucher with the shared values.
struct NextLine {
    int line = 2;
    QString pohyb;
    QDate today;
    QDate voucherDate;
    QString identifik;
    QString centre;
    VoucherNumber number;
};
void prepareNextLine(db::Connection &connection, const QString &workingTable, const NextLine &n);

// The connection broke during the commit: whether the voucher was stored
// was looked up again (NotStored, or Stored with a message), or the server
// is still away (OutcomeUnknown).
enum class CommitStatus {
    Stored,
    Mixed,
    NegativeBalance,
    Empty,
    NumberingBusy,
    HandoffFailed,
    NotStored,
    OutcomeUnknown
};

struct CommitResult {
    CommitStatus status = CommitStatus::Stored;
    QString message;  // empty for Stored, unless the connection broke
    // Stored and empty vouchers close the window; refusals keep it open.
    bool closesWindow() const { return status == CommitStatus::Stored || status == CommitStatus::Empty; }
};

struct CommitSettings {
    QString centre;            // S, the centre the voucher is numbered in
    QString identifier;        // idnt
    double balanceBefore = 0;  // balance before the voucher
    bool eetActive = false;
    int lockWaitSeconds = 5;
    // The entry time of every line; the moment of the commit when invalid.
    QDateTime now;
    // Runs the EET hand-off for the EET lines of W; false stops the commit
    // before anything reaches pokladna, with the text in *message.
    std::function<bool(QString *message)> handoff;
};

// The checks of the voucher, then under the centre's numbering lock: the
// numbers checked again, the EET hand-off and the copy into pokladna.
CommitResult commitVoucher(db::Connection &connection, const QString &workingTable, const CommitSettings &s);

}  // namespace entry
