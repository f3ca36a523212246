// "vytvořit storno k dokladu": every line of a stored voucher copied with
// its amounts negated under a number of its own, registered with EET when
// the source was an EET receipt. The source voucher stays as it was.
#pragma once

#include "db/db.h"
#include "entry/eethandoff.h"
#include "shell/dialogs.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace corrections {

inline const QString kReversalCaption = QStringLiteral("Storno");
inline const QString kReversalOfReversal = QStringLiteral("Nelze storno na vytvořené storno!");
inline const QString kReversalQuestion = QStringLiteral("Opravdu vytvořit storno k dokladu?");
inline const QString kReversalPosted = QStringLiteral("POZOR - zaúčtovaný doklad!");

struct ReversalRequest {
    QString centre;      // currentCentre: the reversal is numbered and stored for it
    QString typeFilter;  // the lists' type filter
    QString identifier;  // idnt
    QString workingTable;
    bool receipt = true;  // the menu was opened on the receipt list
    // The selected row.
    QString pokdoklad;
    double kc = 0;
    std::optional<QDate> datumzauct;  // none for NULL
    // The entry time of the reversal; the moment it is made when invalid.
    QDateTime now;
    int lockWaitSeconds = 5;
    // Registers the sale of W with EET; run when the first line is an EET line.
    std::function<entry::HandoffOutcome()> handoff;
};

enum class ReversalStatus { Stored, Refused, NumberingBusy, HandoffFailed };

struct ReversalResult {
    ReversalStatus status = ReversalStatus::Stored;
    QString pokdoklad;  // the reversal's number when stored
};

// Refusals, the question and the hand-off's errors go to the dialogs. A
// database error is thrown as db::Error; nothing reaches pokladna then
// (the working table may keep the reversal).
ReversalResult createReversal(db::Connection &connection, shell::Dialogs &dialogs, const ReversalRequest &request);

}  // namespace corrections
