/*
 * Hands a voucher's sale to the external program regpost and brings the registration codes back
 * into the working table. handOffToEet wraps registerVoucher, which writes regpost.ini, runs the
 * sender on the first line and judges the run by its answer file and by the rows in eet.
 * resendPendingSales asks the sender for the number of waiting sales and then has them sent. Both
 * go through runSender, which waits for the process within a time limit, and both leave their last
 * answer and error in answer_ and error_.
 */
#include "eethandoff.h"

#include "appcommon/amount.h"
#include "appcommon/sqlvalues.h"
#include "common/inifile.h"
#include "lineentry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace entry {

namespace {

// The re-send gives every sale 5 s; a run may carry many of them.
constexpr qint64 kResendPerSaleMs = 10000;
// Limit of the counting run and fixed part of the re-send's: 3 pending sales get 60000 + 3 * 10000
// = 90000 ms.
constexpr qint64 kCountLimitMs = 60000;

}  // namespace

QString saleArgument(const QString &pokdoklad, const QDateTime &datum, double kc, double zakl, int dph, double dan)
{
    const QString zero = QStringLiteral("0.00");
    QStringList f{QStringLiteral("1"), pokdoklad, datum.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                  appcommon::formatAmount(kc)};
    f << (dph == 0 ? appcommon::formatAmount(zakl) : zero);
    f << (dph == 21 ? appcommon::formatAmount(zakl) : zero) << (dph == 21 ? appcommon::formatAmount(dan) : zero);
    f << (dph == 15 ? appcommon::formatAmount(zakl) : zero) << (dph == 15 ? appcommon::formatAmount(dan) : zero);
    // Counted from 0, fields 0 to 8 are filled by now; these are 9 to 16.
    for (int i = 9; i <= 16; ++i)
        f << zero;
    return f.join(QLatin1Char('|'));
}

// Only the first line counts. A file that cannot be opened reads like an empty answer.
QString readSenderAnswer(const QString &programDir)
{
    QFile f(QDir(programDir).filePath(QStringLiteral("regpost_vysl.log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray line = f.readLine();
    line.replace('\r', QByteArray()).replace('\n', QByteArray());
    return QString::fromLatin1(line);
}

QString senderNotStartedMessage(const QString &reason)
{
    return QStringLiteral("Program pro odeslání do EET (regpost) nelze spustit, doklad nebyl uložen: ") + reason;
}

// Gives the reason as a phrase to be put after a message. The order matters: the exit code means
// something only for a run that started and finished, and below 0 it stands for a crash, as
// runSender sets it.
QString senderFailure(const SenderRun &run)
{
    if (!run.started)
        return run.error;
    if (!run.finished)
        return QStringLiteral("neskončil v časovém limitu a byl ukončen");
    QString why =
        run.exitCode < 0 ? QStringLiteral("havaroval") : QStringLiteral("skončil s chybou (kód %1)").arg(run.exitCode);
    if (!run.complaint.isEmpty())
        why += QStringLiteral(": ") + run.complaint;
    return why;
}

// Runs the sender and waits without blocking the event loop, so windows go on painting. The
// outcome is in the flags: started false means error holds the reason, finished false means the
// limit ended the run, and only with both true are exitCode and complaint filled.
SenderRun runSender(const QString &programDir, const QString &argument, qint64 limitMs)
{
    SenderRun run;
    QProcess process;
    process.setProgram(QDir(programDir).filePath(QStringLiteral("regpost")));
    process.setArguments({argument});
    process.setWorkingDirectory(programDir);
    // Its output goes on as it was; its error output is read here too, so
    // that the cashier learns why a run failed.
    process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    QByteArray errors;
    QObject::connect(&process, &QProcess::readyReadStandardError, [&] {
        const QByteArray chunk = process.readAllStandardError();
        fwrite(chunk.constData(), 1, static_cast<size_t>(chunk.size()), stderr);
        errors += chunk;
        // Only the last lines are of use; a chatty sender must not fill memory.
        if (errors.size() > 8192)
            errors = errors.right(4096);
    });
    process.start();
    if (!process.waitForStarted()) {
        run.error = process.errorString();
        return run;
    }
    run.started = true;
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning) {
        QEventLoop slice;
        // A slice ends after 200 ms or when the process finishes, whichever is first. The limit is
        // tested between slices, so a run can exceed it slightly.
        QTimer::singleShot(200, &slice, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::finished, &slice, &QEventLoop::quit);
        if (process.state() == QProcess::NotRunning)
            break;
        // Clicks and keys are held back, so the cashier cannot start another action in the middle
        // of this one; Qt delivers them later.
        slice.exec(QEventLoop::ExcludeUserInputEvents);
        if (process.state() != QProcess::NotRunning && clock.elapsed() > limitMs) {
            process.kill();
            // kill does not wait for the end, so up to 5 s are given before process is destroyed.
            // finished stays false.
            process.waitForFinished(5000);
            return run;
        }
    }
    run.finished = true;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Picks up what arrived after the last signal. Of all the error output only the last line
    // becomes the complaint.
    errors += process.readAllStandardError();
    const QList<QByteArray> lines = errors.trimmed().split('\n');
    run.complaint = QString::fromUtf8(lines.isEmpty() ? QByteArray() : lines.last().trimmed());
    return run;
}

// Clears the previous run's results first. Without rows nothing is sent and the default outcome
// comes back. The inner block ends the busy scope before the return, so the caller's message comes
// after it.
HandoffOutcome EetHandoff::handOffToEet(bool selectionHasRows)
{
    error_.clear();
    answer_.clear();
    if (!selectionHasRows)
        return {};
    HandoffOutcome outcome;
    {
        const shell::BusyScope busy(s_.makeBusy);
        outcome = registerVoucher();
    }
    error_ = outcome.error;
    return outcome;
}

// Needs a row in pokl_eet for the centre. SenderFailed means the sale is not in eet and the
// voucher must not be stored; after NotRegistered a reversal is still stored.
HandoffOutcome EetHandoff::registerVoucher()
{
    db::Connection &c = *s_.connection;
    auto eet = c.query("select * from pokl_eet where stredisko = ?", {sqlvalues::text(s_.centre)});
    if (!eet.next())
        return {HandoffResult::NoIdentification, kNoEetIdentification};
    const std::string idprovoz = eet.text("idprovoz");
    const std::string idkasa = eet.text("idkasa");

    const QString iniPath = QDir(s_.programDir).filePath(QStringLiteral("regpost.ini"));
    try {
        ini::IniFile file = ini::IniFile::load(iniPath.toStdString());
        const std::pair<const char *, const char *> keys[] = {
            {"URL", "url"},         {"Timeout", "timeout"}, {"CertHeslo", "certheslo"}, {"CertSoubor", "certsoubor"},
            {"Overeni", "overeni"}, {"DIC", "dic"},         {"IdProvoz", "idprovoz"},   {"IdKasa", "idkasa"}};
        for (const auto &[key, column] : keys)
            file.setValue("EET", key, eet.text(column));
        // Saved before the sender runs, with the values of this centre. Mode 0600 keeps the file,
        // which holds CertHeslo, to its owner.
        file.save(iniPath.toStdString(), 0600);
    } catch (const std::exception &e) {
        return {HandoffResult::SenderFailed, senderNotStartedMessage(QString::fromStdString(e.what()))};
    }
    // A negative timeout counts as 0, leaving baseLimitMs as the whole limit.
    const qint64 timeoutMs = std::max<qint64>(0, eet.toInt("timeout"));

    const std::string w = sqlvalues::tableName(s_.workingTable);
    // The sale is built from the line with the lowest cislo alone.
    auto line = c.query("select * from " + w + " order by cislo");
    if (!line.next())
        return {};
    const QString pokdoklad = sqlvalues::text(line, "pokdoklad");
    const QDateTime datum = sqlvalues::dateTime(line, "datum");
    const QString argument = saleArgument(pokdoklad, datum, line.toDouble("kc"), line.toDouble("zakl"),
                                          static_cast<int>(line.toInt("dph")), line.toDouble("dan"));

    // Whether this run stored the sale is told by eet itself: a sender that
    // failed may have stored it before it failed, or not at all.
    const std::string salesOfTheVoucher =
        "select count(*) from eet where uctenka_cislo = ? and idprovoz = ? and idkasa = ?";
    const std::vector<db::Param> voucherKey{sqlvalues::text(pokdoklad), db::text(idprovoz), db::text(idkasa)};
    auto before = c.query(salesOfTheVoucher, voucherKey);
    // An older sale may already have this key, so only a rise counts: 1 before and 2 after means
    // stored, 1 and 1 means not.
    const std::int64_t salesBefore = before.next() ? before.toInt(0, 0) : 0;

    const SenderRun run = runSender(s_.programDir, argument, s_.baseLimitMs + s_.timeoutFactor * timeoutMs);
    if (!run.started)
        return {HandoffResult::SenderFailed, senderNotStartedMessage(run.error)};
    // A sender ended by the limit left no answer worth reading.
    answer_ = run.finished ? readSenderAnswer(s_.programDir) : QString();
    // A longer answer is looked up below as fik or pkp. A shorter one, empty included, carries no
    // code, so the count in eet decides.
    if (answer_.size() <= 30) {
        auto after = c.query(salesOfTheVoucher, voucherKey);
        const std::int64_t salesAfter = after.next() ? after.toInt(0, 0) : 0;
        if (salesAfter <= salesBefore) {
            // Stored without a sale in eet, the voucher would never be
            // registered: it stays in the working table to be mended or dropped.
            const QString why =
                run.failed() ? senderFailure(run) : QStringLiteral("tržbu neuložil (odpověď „%1“)").arg(answer_);
            return {HandoffResult::SenderFailed, kSaleNotQueued + why};
        }
        // The sale is in eet but has no code yet. The error text stays empty when the sender
        // itself did not fail.
        return {HandoffResult::NotRegistered, run.failed() ? kSaleQueuedSenderFailed + senderFailure(run) : QString()};
    }

    // An earlier sale may carry the same number (registered, then the
    // voucher not stored and entered again): the codes come from the row
    // this run wrote, the one holding the code the sender answered, and of
    // those the newest.
    auto sale = c.query("select id from eet where uctenka_cislo = ? and idprovoz = ? and idkasa = ? "
                        "and (fik = ? or (fik is null and pkp = ?)) order by id desc limit 1",
                        {sqlvalues::text(pokdoklad), db::text(idprovoz), db::text(idkasa), sqlvalues::text(answer_),
                         sqlvalues::text(answer_)});
    if (!sale.next())
        return {HandoffResult::NotRegistered, {}};
    // The condition names only the eet row, so every line of the working table gets the codes, not
    // just the one that was sent.
    c.execute("update " + w +
                  " as pokl, eet set pokl.fik = eet.fik, pokl.pkp = eet.pkp, pokl.bkp = eet.bkp, "
                  "pokl.rezim = eet.rezim, pokl.provoz = eet.idprovoz, pokl.kasa = eet.idkasa "
                  "where eet.id = ?",
              {db::integer(sale.toInt("id"))});
    return {HandoffResult::Registered, {}};
}

// Two runs: "2|true" answers with the number of waiting sales, "3|true" sends them. The value
// returned is the number counted before sending.
int EetHandoff::resendPendingSales()
{
    error_.clear();
    const SenderRun count = runSender(s_.programDir, QStringLiteral("2|true"), kCountLimitMs);
    if (!count.started) {
        error_ = count.error;
        return 0;
    }
    answer_ = count.finished ? readSenderAnswer(s_.programDir) : QString();
    bool ok = false;
    const int pending = answer_.toInt(&ok);
    // A counting run ended by the limit leaves answer_ empty, which is no number and so ends here
    // as well.
    if (!ok || pending <= 0)
        return 0;

    // Created only once there is something to send, and kept until the return so that it spans the
    // whole second run.
    const shell::BusyScope busy(s_.makeBusy, kPendingEet + answer_);
    runSender(s_.programDir, QStringLiteral("3|true"), kCountLimitMs + pending * kResendPerSaleMs);
    return pending;
}

}  // namespace entry
