#include "reversal.h"

#include "appcommon/sqlvalues.h"
#include "entry/numbering.h"
#include "entry/voucher.h"

namespace corrections {

namespace {

bool posted(const std::optional<QDate> &datumzauct)
{
    return datumzauct && datumzauct->year() != 1900;
}

std::optional<QString> refusal(const ReversalRequest &r)
{
    if (r.centre == QLatin1String("00"))
        return entry::kCentre00;
    if (!r.typeFilter.isEmpty())
        return QStringLiteral("Vyfiltrovaný typ dokladu ") + r.typeFilter + QStringLiteral("! Nelze vytvářet doklady");
    return std::nullopt;
}

ReversalResult storeNumbered(db::Connection &connection, shell::Dialogs &dialogs, const ReversalRequest &request,
                             const std::string &w, entry::NumberingLock &lock, bool *handedOff)
{
    auto first = connection.query("select zedne from " + w + " order by cislo limit 1");
    if (!first.next() || first.isNull("zedne")) {
        dialogs.error(kReversalCaption, QStringLiteral("Doklad ") + request.pokdoklad + QStringLiteral(" nenalezen!"));
        return {ReversalStatus::Refused, {}};
    }
    // Numbered as a voucher of the source's date: the number begins with
    // that year, and the sequences are those of that year and centre.
    const QDate zedne = sqlvalues::date(first, "zedne");
    const entry::VoucherNumber number = entry::nextVoucherNumber(connection, request.centre, request.identifier, zedne);

    const QDateTime now = request.now.isValid() ? request.now : QDateTime::currentDateTime();
    std::string update = "update " + w +
                         " set id = 0, kc = kc * -1, zakl = zakl * -1, zaok = zaok * -1, dan = dan * -1, "
                         "text = concat('STORNO - ', ifnull(text, '')), datumzauct = '1900-01-01 00:00:00', "
                         "datum = ?, pokdoklad = ?, cidokrok = ?, cidok = ?";
    if (request.receipt)
        update += ", fik = NULL, pkp = NULL, bkp = NULL, rezim = NULL, provoz = NULL, kasa = NULL";
    connection.execute(update, {sqlvalues::timestamp(now), sqlvalues::text(number.pokdoklad),
                                db::integer(number.cidokrok), db::integer(number.cidok)});

    auto lines = connection.query("select eet from " + w + " order by cislo limit 1");
    if (lines.next() && lines.text("eet") == "A" && request.handoff) {
        *handedOff = true;
        const entry::HandoffOutcome outcome = request.handoff();
        if (!outcome.error.isEmpty())
            dialogs.error(kReversalCaption, outcome.error);
        if (outcome.result == entry::HandoffResult::SenderFailed) {
            // The working table keeps the reversal.
            lock.keepWhatIsDone();
            return {ReversalStatus::HandoffFailed, {}};
        }
    }

    lock.ensureOpen();
    connection.executeScript("insert into pokladna select * from " + w + ";");
    lock.commit();
    return {ReversalStatus::Stored, number.pokdoklad};
}

// One try at numbering and storing the reversal in W, whole or not at all.
ReversalResult numberAndStore(db::Connection &connection, shell::Dialogs &dialogs, const ReversalRequest &request,
                              const std::string &w, bool *handedOff)
{
    // Numbered and stored under the centre's numbering, so that nobody takes
    // the number between the two.
    entry::NumberingLock lock(connection, request.centre, request.lockWaitSeconds);
    if (!lock.held()) {
        dialogs.error(kReversalCaption, entry::kNumberingBusy);
        return {ReversalStatus::NumberingBusy, {}};
    }
    try {
        return storeNumbered(connection, dialogs, request, w, lock, handedOff);
    } catch (const db::Error &e) {
        // A failed statement leaves the working table as far as it came; a
        // lost race leaves nothing, for the next try.
        if (!e.isConflict())
            lock.keepWhatIsDone();
        throw;
    }
}

}  // namespace

ReversalResult createReversal(db::Connection &connection, shell::Dialogs &dialogs, const ReversalRequest &request)
{
    if (const auto text = refusal(request)) {
        dialogs.error(kReversalCaption, *text);
        return {ReversalStatus::Refused, {}};
    }
    if (request.kc < 0) {
        dialogs.error(kReversalCaption, kReversalOfReversal);
        return {ReversalStatus::Refused, {}};
    }
    const QString question =
        posted(request.datumzauct) ? kReversalPosted + QLatin1Char('\n') + kReversalQuestion : kReversalQuestion;
    if (!dialogs.ask(kReversalCaption, question, shell::kOkZpet))
        return {ReversalStatus::Refused, {}};

    const std::string w = sqlvalues::tableName(request.workingTable);
    connection.execute("drop table if exists " + w);
    connection.execute("drop temporary table if exists " + w);
    connection.execute(sqlvalues::createWorkingTable(w) + "select * from pokladna where pokdoklad = ?",
                       {sqlvalues::text(request.pokdoklad)});

    // On a cluster a reversal that raced a writer of another node is rolled
    // back whole and made again with fresh numbers, unless its sale went to
    // EET under the old ones.
    for (int attempt = 1;; ++attempt) {
        bool handedOff = false;
        try {
            ReversalResult result = numberAndStore(connection, dialogs, request, w, &handedOff);
            if (result.status == ReversalStatus::Stored)
                connection.execute("truncate table " + w);
            return result;
        } catch (const db::Error &e) {
            if (!e.isConflict())
                throw;
            if (handedOff || attempt == entry::kNumberingAttempts) {
                dialogs.error(kReversalCaption, entry::kNumberingBusy);
                return {ReversalStatus::NumberingBusy, {}};
            }
            entry::pauseBeforeRetry(attempt);
        }
    }
}

}  // namespace corrections
