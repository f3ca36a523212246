// Hand-off of a voucher to the EET sender regpost: its regpost.ini section
// EET from pokl_eet, the sale as the sender's argument, the run and its
// answer, and the codes copied back onto the voucher's lines.
#pragma once

#include "db/db.h"
#include "shell/busy.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace entry {

inline const QString kNoEetIdentification = QStringLiteral("Chyba - nejsou identifikační údaje v pokl_eet!");
inline const QString kPendingEet = QStringLiteral("EET k odeslání: ");

// "1|" and the 16 sale fields of one voucher line, without quotes (the
// argument is passed to the sender as one argument, no shell between).
QString saleArgument(const QString &pokdoklad, const QDateTime &datum, double kc, double zakl, int dph, double dan);

// The first line of regpost_vysl.log in the folder without CR and LF;
// empty when the file is missing.
QString readSenderAnswer(const QString &programDir);

struct SenderRun {
    bool started = false;
    bool finished = false;  // false: ended by us after the limit
    QString error;          // why it did not start
    int exitCode = 0;       // of a run that finished; a crash counts as -1
    QString complaint;      // the last line the sender wrote to its error output
    bool failed() const { return !started || !finished || exitCode != 0; }
};

// Starts regpost of the program folder with one argument and waits for its
// end in 200 ms slices while the event loop paints (user input waits).
// After limitMs the sender is killed. Its error output is passed on to ours
// and its last line kept.
SenderRun runSender(const QString &programDir, const QString &argument, qint64 limitMs);

// SenderFailed: the sale is not in eet (the sender could not be started, or
// ended without storing it), so nothing would ever register it: the voucher
// must not be stored. NotRegistered: the sale waits in eet for a re-send.
enum class HandoffResult { NothingToDo, Registered, NotRegistered, NoIdentification, SenderFailed };

struct HandoffOutcome {
    HandoffResult result = HandoffResult::NothingToDo;
    // What the cashier is told: why there is no sale (NoIdentification, the
    // voucher is stored all the same), why it cannot go (SenderFailed, the
    // voucher is not stored) or that the sender failed after it stored the
    // sale (NotRegistered, stored for the re-send). Empty otherwise.
    QString error;
};

struct HandoffSetup {
    db::Connection *connection = nullptr;
    QString workingTable;
    QString centre;               // currentCentre: the pokl_eet row
    QString programDir;           // where regpost and its files live
    shell::BusyFactory makeBusy;  // may be empty
    // Limit of one registration: a fixed part plus this many time-outs of
    // pokl_eet, so a hung network cannot freeze the cash desk.
    qint64 baseLimitMs = 30000;
    int timeoutFactor = 5;
};

class EetHandoff {
public:
    explicit EetHandoff(HandoffSetup setup) : s_(std::move(setup)) {}

    // Registers the voucher of W; does nothing when the caller's selection
    // has no row. Nothing is shown but the busy window: the caller tells
    // the cashier the outcome's error.
    HandoffOutcome handOffToEet(bool selectionHasRows = true);
    // Counts the pending sales and re-sends them. Returns the count; a
    // sender that did not start leaves its reason in lastError().
    int resendPendingSales();

    const QString &lastError() const { return error_; }
    const QString &lastAnswer() const { return answer_; }

private:
    HandoffOutcome registerVoucher();

    HandoffSetup s_;
    QString error_;
    QString answer_;
};

QString senderNotStartedMessage(const QString &reason);
// Why a run went wrong, in the cashier's words: the sender's own complaint,
// or how it ended.
QString senderFailure(const SenderRun &run);
inline const QString kSaleNotQueued =
    QStringLiteral("Tržbu se nepodařilo předat k odeslání do EET, doklad nebyl uložen (opravte jej a zapište znovu, "
                   "nebo jej stornujte). Program regpost: ");
inline const QString kSaleQueuedSenderFailed =
    QStringLiteral("Doklad je uložen bez kódu EET; tržba čeká na opakované odeslání. Program regpost: ");

}  // namespace entry
