#include "cancellation.h"

#include "entry/numbering.h"
#include "entry/voucher.h"

namespace corrections {

namespace {

// The centre codes are compared as numbers ("01" and "1" are one centre),
// so the newest line is looked up by the code's numeric value.
std::optional<std::int64_t> centreNumber(const QString &centre)
{
    bool ok = false;
    const qint64 n = centre.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

constexpr const char *kNewest = "select id, eet from pokladna where stredisko = ? order by id desc limit 1";

std::optional<qint64> newestId(db::ResultSet r)
{
    if (!r.next())
        return std::nullopt;
    return r.toInt("id");
}

}  // namespace

bool cancelLastVoucher(db::Connection &connection, shell::Dialogs &dialogs, const CancelRequest &request)
{
    if (request.centrum) {
        dialogs.show(kCancelCaption, shell::DialogIcon::Information, kCancelCentrum);
        return false;
    }
    if (!request.typeFilter.isEmpty()) {
        dialogs.show(kCancelCaption, shell::DialogIcon::Information,
                     QStringLiteral("Vyfiltrovaný typ dokladu ") + request.typeFilter +
                         QStringLiteral("! Nelze rušit doklady"));
        return false;
    }
    const std::optional<std::int64_t> centre = centreNumber(request.centre);
    if (!centre) {
        dialogs.show(kCancelCaption, shell::DialogIcon::Information,
                     QStringLiteral("Středisko \"") + request.centre +
                         QStringLiteral("\" není číslo, doklad nelze zrušit!"));
        return false;
    }

    const auto refuseNotNewest = [&] {
        dialogs.show(kCancelCaption, shell::DialogIcon::Information, kCancelNotNewest);
        return false;
    };
    const std::optional<qint64> newest = newestId(connection.query(kNewest, {db::integer(*centre)}));
    if (!newest || newest != request.selectedId)
        return refuseNotNewest();
    if (!dialogs.ask(kCancelCaption, kCancelQuestion, shell::kOkZpet))
        return false;

    // Read again under the centre's numbering: another workstation may have
    // stored a line of the centre or registered this one while the question
    // was open. On a cluster a line stored on another node at the same
    // moment aborts one of the two; the check is then made again.
    for (int attempt = 1;; ++attempt) {
        try {
            entry::NumberingLock lock(connection, request.centre, request.lockWaitSeconds);
            if (!lock.held()) {
                dialogs.show(kCancelCaption, shell::DialogIcon::Information, entry::kNumberingBusy);
                return false;
            }
            auto row = connection.query(std::string(kNewest) + " for update", {db::integer(*centre)});
            if (!row.next() || row.toInt("id") != *newest)
                return refuseNotNewest();
            if (row.text("eet") == "A") {
                dialogs.show(kCancelCaption, shell::DialogIcon::Information, kCancelEet);
                return false;
            }
            connection.execute("delete from pokladna where id = ?", {db::integer(*newest)});
            lock.commit();
            return true;
        } catch (const db::Error &e) {
            if (!e.isConflict() || attempt == entry::kNumberingAttempts)
                throw;
            entry::pauseBeforeRetry(attempt);
        }
    }
}

}  // namespace corrections
