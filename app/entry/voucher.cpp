#include "voucher.h"

#include "appcommon/sqlvalues.h"
#include "db/transaction.h"

#include <cmath>

namespace entry {

namespace {

using sqlvalues::date;
using sqlvalues::timestamp;
constexpr auto W = &sqlvalues::tableName;

// Short names: the lines have a field called text.
db::Param txt(const QString &s)
{
    return sqlvalues::text(s);
}

QString qtext(const db::ResultSet &r, const char *column)
{
    return sqlvalues::text(r, column);
}

}  // namespace

std::optional<QString> newVoucherRefusal(const QString &centre, const QString &typeFilter)
{
    if (centre == QLatin1String("00"))
        return kCentre00;
    if (!typeFilter.isEmpty())
        return QStringLiteral("Vyfiltrovaný typ dokladu ") + typeFilter + QStringLiteral("! Nelze vytvářet doklady");
    return std::nullopt;
}

void createWorkingTableForNewVoucher(db::Connection &connection, const QString &workingTable, const QString &cst,
                                     const QDate &today)
{
    const std::string w = W(workingTable);
    connection.execute("drop table if exists " + w);
    connection.execute("drop temporary table if exists " + w);
    connection.execute(sqlvalues::createWorkingTable(w) + "select * from pokladna limit 0");
    connection.execute("insert into " + w +
                           " (cislo, datum, zedne, platba, kc, castka, predko, dic, phm, nstredisko, eet) "
                           "values (1, ?, ?, ?, 0, 0, '', '', 0, ?, 'N')",
                       {timestamp(QDateTime(today, QTime(0, 0))), date(today), txt(kCash), txt(cst)});
}

std::optional<LineValues> lastLine(db::Connection &connection, const QString &workingTable)
{
    auto r = connection.query("select * from " + W(workingTable) + " order by cislo desc limit 1");
    if (!r.next())
        return std::nullopt;
    LineValues l;
    l.cislo = static_cast<int>(r.toInt("cislo"));
    l.pokdoklad = qtext(r, "pokdoklad");
    l.typ = qtext(r, "typ");
    l.text = qtext(r, "text");
    l.pohyb = qtext(r, "pohyb");
    l.poradovec = qtext(r, "poradovec");
    l.identifik = qtext(r, "identifik");
    l.dic = qtext(r, "dic");
    l.predko = qtext(r, "predko");
    l.eet = qtext(r, "eet");
    l.nstredisko = qtext(r, "nstredisko");
    l.kc = r.toDouble("kc");
    l.zakl = r.toDouble("zakl");
    l.dan = r.toDouble("dan");
    l.castka = r.toDouble("castka");
    l.phm = r.toDouble("phm");
    l.zaok = r.toDouble("zaok");
    l.dph = static_cast<int>(r.toInt("dph"));
    l.zedne = sqlvalues::date(r, "zedne");
    return l;
}

void postLine(db::Connection &connection, const QString &workingTable, const LineValues &line)
{
    // Amounts are stored in hellers, whatever arithmetic produced them.
    LineValues l = line;
    for (double *amount : {&l.kc, &l.zakl, &l.dan, &l.castka, &l.zaok})
        *amount = RoundDecimals(*amount, 2);
    connection.execute("update " + W(workingTable) +
                           " set typ = ?, text = ?, pohyb = ?, poradovec = ?, identifik = ?, dic = ?, predko = ?, "
                           "eet = ?, nstredisko = ?, kc = ?, zakl = ?, dan = ?, castka = ?, phm = ?, zaok = ? "
                           "where cislo = ?",
                       {txt(l.typ), txt(l.text), txt(l.pohyb), txt(l.poradovec), txt(l.identifik), txt(l.dic),
                        txt(l.predko), txt(l.eet), txt(l.nstredisko), db::number(l.kc), db::number(l.zakl),
                        db::number(l.dan), db::number(l.castka), db::number(l.phm), db::number(l.zaok),
                        db::integer(l.cislo)});
}

QString variableSymbolFlag(db::Connection &connection, const QString &typeCode, const QString &centre)
{
    auto r =
        connection.query("select vs from pokl_typd where zkratka = ? and stredisko = ?", {txt(typeCode), txt(centre)});
    if (!r.next())
        return QStringLiteral("N");
    return qtext(r, "vs").toUpper();
}

void completeLine(db::Connection &connection, const QString &workingTable, int line, const LineCompletion &c)
{
    const std::string w = W(workingTable);
    const std::string where = " where cislo = " + std::to_string(line) + ";\n";
    std::string script;
    for (const char *column : {"DPH", "cidok", "cidokrok", "pokdoklad", "datum", "zedne"})
        script += "update " + w + " set " + column + " = ?" + where;
    // The difference of doubles carries noise below the heller.
    script += "update " + w + " set zaok = round(kc - (zakl + dan), 2)" + where;
    for (const char *column : {"vystavil", "stredisko", "ucet1", "ucet2", "ucet3", "ucet4", "koddp"})
        script += "update " + w + " set " + column + " = ?" + where;
    // A line completed halfway would enter the book without its accounts.
    db::Transaction transaction(connection);
    connection.executeScript(script, {db::integer(c.rate), db::integer(c.number.cidok), db::integer(c.number.cidokrok),
                                      txt(c.number.pokdoklad), timestamp(c.now), date(c.voucherDate), txt(c.vystavil),
                                      txt(c.centre), txt(c.type.ucet1), txt(c.type.ucet2), txt(c.type.ucet3),
                                      txt(c.type.ucet4), txt(c.type.koddp)});
    transaction.commit();
}

void prepareNextLine(db::Connection &connection, const QString &workingTable, const NextLine &n)
{
    const std::string w = W(workingTable);
    const std::string where = " where cislo = " + std::to_string(n.line) + ";\n";
    std::string script = "insert into " + w +
                         " (cislo, pohyb, datum, zedne, platba, kc, castka, predko, identifik, dic, phm, nstredisko) "
                         "values (" +
                         std::to_string(n.line) + ", ?, ?, ?, ?, 0, 0, '', ?, '', 0, ?);\n";
    for (const char *column : {"cidok", "cidokrok", "pokdoklad"})
        script += "update " + w + " set " + column + " = ?" + where;
    db::Transaction transaction(connection);
    connection.executeScript(script, {txt(n.pohyb), timestamp(QDateTime(n.today, QTime(0, 0))), date(n.voucherDate),
                                      txt(kCash), txt(n.identifik), txt(n.centre), db::integer(n.number.cidok),
                                      db::integer(n.number.cidokrok), txt(n.number.pokdoklad)});
    transaction.commit();
}

namespace {

// What tells the stored lines of a voucher from any other: its number, its
// entry time to the second and how many lines it has.
struct StoredVoucher {
    QString pokdoklad;
    QDateTime datum;
    std::int64_t lines = 0;
};

CommitResult storeNumbered(db::Connection &connection, const std::string &w, const CommitSettings &s,
                           NumberingLock &lock, bool *handedOff, std::optional<StoredVoucher> *stored)
{
    // Every line of a voucher enters the book at one moment, so that no
    // period boundary can fall between its lines.
    const QDateTime entered = s.now.isValid() ? s.now : QDateTime::currentDateTime();
    connection.execute("update " + w + " set datum = ?", {timestamp(entered)});
    QDateTime datum = entered;

    auto years = connection.query("select year(zedne) as dendokladu, year(datum) as denporizeni from " + w);
    if (years.next() && !years.isNull("dendokladu") && !years.isNull("denporizeni") &&
        years.toInt("dendokladu") < years.toInt("denporizeni")) {
        const auto y = static_cast<int>(years.toInt("dendokladu"));
        connection.execute("update " + w + " set datum = ?", {db::DateTime{y, 12, 31, 18, 0, 0, false}});
        datum = QDateTime(QDate(y, 12, 31), QTime(18, 0));
    }

    connection.execute("delete from " + w + " where kc = 0");

    auto lines = connection.query("select cidok, cidokrok, zedne, pokdoklad from " + w + " order by cislo");
    if (!lines.next()) {
        lock.keepWhatIsDone();
        return {CommitStatus::Empty, kEmptyVoucher};
    }

    QString pokdoklad = qtext(lines, "pokdoklad");
    // Another workstation of the centre may have stored a voucher since the
    // lines were numbered: take the numbers again while the numbering is held.
    if (!lines.isNull("zedne")) {
        const QDate voucherDate = sqlvalues::date(lines, "zedne");
        const VoucherNumber next = nextVoucherNumber(connection, s.centre, s.identifier, voucherDate);
        if (next.cidok != lines.toInt("cidok") || next.cidokrok != lines.toInt("cidokrok")) {
            connection.execute("update " + w + " set cidok = ?, cidokrok = ?, pokdoklad = ?",
                               {db::integer(next.cidok), db::integer(next.cidokrok), txt(next.pokdoklad)});
            pokdoklad = next.pokdoklad;
        }
    }

    if (s.eetActive && s.handoff) {
        auto eetLines = connection.query("select eet from " + w + " where eet = 'A'");
        if (eetLines.rowCount() > 0) {
            *handedOff = true;
            QString message;
            if (!s.handoff(&message)) {
                lock.keepWhatIsDone();
                return {CommitStatus::HandoffFailed, message};
            }
        }
    }

    lock.ensureOpen();
    *stored = StoredVoucher{pokdoklad, datum, static_cast<std::int64_t>(lines.rowCount())};
    connection.executeScript("insert into pokladna select * from " + w + ";");
    lock.commit();
    return {};
}

// One try at the numbered part of the commit, whole or not at all. Sets
// *handedOff once the EET hand-off ran: the sale is registered from then on
// and must not be registered again by another try.
CommitResult numberAndStore(db::Connection &connection, const std::string &w, const CommitSettings &s, bool *handedOff,
                            std::optional<StoredVoucher> *stored)
{
    // Everything from here on changes W or pokladna, so it waits for the
    // centre's numbering before touching either.
    NumberingLock lock(connection, s.centre, s.lockWaitSeconds);
    if (!lock.held())
        return {CommitStatus::NumberingBusy, kNumberingBusy};
    try {
        return storeNumbered(connection, w, s, lock, handedOff, stored);
    } catch (const db::Error &e) {
        // A failed statement leaves W as far as it came; a lost race leaves
        // nothing, for the next try.
        if (!e.isConflict())
            lock.keepWhatIsDone();
        throw;
    }
}

// The connection broke during the numbered part, which the server rolls back
// unless its commit got through: it is asked again whether the voucher is
// in the book, so that the cashier neither loses it nor enters it twice.
CommitResult afterLostConnection(db::Connection &connection, const QString &centre,
                                 const std::optional<StoredVoucher> &stored, const db::Error &lost)
{
    const QString broke = QStringLiteral("Spojení s databázovým serverem se při ukládání dokladu přerušilo.");
    if (!stored)  // it broke before the lines were copied into the book
        return {CommitStatus::NotStored, broke + QStringLiteral(" Doklad NEBYL uložen, uložte ho znovu.")};
    try {
        auto found = connection.query("select count(*) as n from pokladna where pokdoklad = ? and stredisko = ? "
                                      "and datum = ?",
                                      {txt(stored->pokdoklad), txt(centre), timestamp(stored->datum)});
        if (found.next() && found.toInt("n") >= stored->lines)
            return {CommitStatus::Stored, broke + QStringLiteral(" Doklad č. ") + stored->pokdoklad +
                                              QStringLiteral(" ale BYL uložen, znovu ho nezapisujte.")};
        return {CommitStatus::NotStored, broke + QStringLiteral(" Doklad NEBYL uložen, uložte ho znovu.")};
    } catch (const db::Error &e) {
        return {CommitStatus::OutcomeUnknown,
                broke + QStringLiteral(" Nelze zjistit, zda byl doklad č. ") + stored->pokdoklad +
                    QStringLiteral(" uložen: ") + QString::fromUtf8(e.isConnectionLost() ? e.what() : lost.what()) +
                    QStringLiteral("\nNež ho zapíšete znovu, podívejte se do seznamu dokladů, zda v něm je.")};
    }
}

}  // namespace

CommitResult commitVoucher(db::Connection &connection, const QString &workingTable, const CommitSettings &s)
{
    const std::string w = W(workingTable);

    auto mixed = connection.query("select count(typ) as celkt from " + w + " where pohyb = 'P' group by eet");
    if (mixed.rowCount() > 1)
        return {CommitStatus::Mixed, kMixed};

    auto total = connection.query("select sum(if(pohyb = 'P', kc, kc * -1)) as celkemdoklad from " + w);
    const double voucher = total.next() ? total.toDouble("celkemdoklad") : 0;
    // Sums of doubles carry noise; a balance that is exactly 0 must pass.
    if (RoundDecimals(s.balanceBefore + voucher, 2) < 0)
        return {CommitStatus::NegativeBalance, kNegative};

    // On a cluster a commit that raced one of another node is rolled back
    // whole; it is tried again with fresh numbers, unless the sale went to
    // EET under the old ones.
    for (int attempt = 1;; ++attempt) {
        bool handedOff = false;
        std::optional<StoredVoucher> stored;
        try {
            return numberAndStore(connection, w, s, &handedOff, &stored);
        } catch (const db::Error &e) {
            if (e.isConnectionLost())
                return afterLostConnection(connection, s.centre, stored, e);
            if (!e.isConflict())
                throw;
            if (handedOff || attempt == kNumberingAttempts)
                return {CommitStatus::NumberingBusy, kNumberingBusy};
            pauseBeforeRetry(attempt);
        }
    }
}

}  // namespace entry
