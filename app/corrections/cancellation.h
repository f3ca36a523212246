// "zrušit poslední doklad": the newest line of a centre deleted, the only
// way anything leaves pokladna. Older lines are corrected by a reversal.
#pragma once

#include "db/db.h"
#include "shell/dialogs.h"

#include <QString>

#include <optional>

namespace corrections {

inline const QString kCancelCaption = QStringLiteral("Rušení dokladu");
inline const QString kCancelCentrum = QStringLiteral("V režimu centrum nelze rušit doklady!");
inline const QString kCancelNotNewest = QStringLiteral("Při rušení se nastavte na poslední doklad!");
inline const QString kCancelQuestion = QStringLiteral("Opravdu smazat poslední doklad?");
inline const QString kCancelEet = QStringLiteral("Nelze zrušit doklad odeslaný na EET!");

struct CancelRequest {
    bool centrum = false;  // the setting "Centrum"
    QString typeFilter;
    QString centre;                    // the centre in force
    std::optional<qint64> selectedId;  // id of the row selected in the list; none without one
    int lockWaitSeconds = 5;           // for the centre's numbering
};

// Refusals go to the dialogs; true when a line was deleted. A database error
// is thrown as db::Error and deletes nothing.
bool cancelLastVoucher(db::Connection &connection, shell::Dialogs &dialogs, const CancelRequest &request);

}  // namespace corrections
