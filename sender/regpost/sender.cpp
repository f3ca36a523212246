#include "sender.h"

#include "config.h"
#include "regclient/eetclient.h"
#include "regclient/formats.h"

#include <chrono>
#include <stdexcept>
#include <utility>
#include <vector>

namespace regpost {

namespace {

struct Amount {
    const char *name;    // value name of SetHodnota
    const char *column;  // column of eet
};

// In the order of the sale fields 4 to 16 and of the SetHodnota calls.
constexpr std::array<Amount, 13> kAmounts{{
    {"T_Zakl_DPH0", "zakl_nepodl_dph"},
    {"T_Zakl_DPH1", "zakl_dan1"},
    {"T_DPH1", "dan1"},
    {"T_Zakl_DPH2", "zakl_dan2_sniz1"},
    {"T_DPH2", "dan2_sniz1"},
    {"T_Zakl_DPH3", "zakl_dan3_sniz2"},
    {"T_DPH3", "dan3_sniz2"},
    {"T_Cest_DPH", "cest_sluz"},
    {"T_Pou_DPH1", "pouzit_zboz1"},
    {"T_Pou_DPH2", "pouzit_zboz2"},
    {"T_Pou_DPH3", "pouzit_zboz3"},
    {"T_Urc_Cerp", "urceno_cerp_zuct"},
    {"T_Cerp_Zuct", "cerp_zuct"},
}};

// Sales that wait for a re-send: failed a minute ago or earlier, or never
// tried by a run that ended between the insert and the send (killed, power
// cut, database lost). A sale carries no time of its insert; the cash
// register sends it at once, so its sale time stands in for that.
constexpr std::string_view kPending =
    "((not isnull(dat_odesl) and isnull(fik) and dat_odesl < date_sub(CURRENT_TIMESTAMP(), interval 1 minute))"
    " or (isnull(dat_odesl) and isnull(fik) and dat_trzby < date_sub(CURRENT_TIMESTAMP(), interval 1 minute)))";

// What a send reads of a row.
constexpr std::string_view kSaleColumns =
    "id, idkasa, idprovoz, uctenka_cislo, dat_trzby, celk_trzba, zakl_nepodl_dph, zakl_dan1, dan1, "
    "zakl_dan2_sniz1, dan2_sniz1, zakl_dan3_sniz2, dan3_sniz2, cest_sluz, pouzit_zboz1, pouzit_zboz2, "
    "pouzit_zboz3, urceno_cerp_zuct, cerp_zuct, dat_odesl";

// What a row says while its first attempt is under way; it stays there when
// the run ends before the outcome is known.
constexpr std::string_view kUnfinished = "odeslání nebylo dokončeno, výsledek není znám";

constexpr int kResendTimeoutMs = 5000;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

db::Connection connect(const Config &config, Timing &timing)
{
    Timing::Scope t(timing.database);
    db::Connection c;
    c.connect(config.database);
    return c;
}

regclient::EetClient makeClient(const EetSettings &s, int timeoutMs)
{
    regclient::EetClient client;
    client.SetURL(s.url);
    client.Timeout(timeoutMs);
    client.DIC(s.dic);
    client.CertHeslo(s.certHeslo);
    client.CertSb(s.certSoubor);
    client.ZjednodusenyRezim(false);
    client.Overeni(s.overeni);
    client.IDProvoz(s.idProvoz);
    client.IDPokl(s.idKasa);
    client.CaSoubor(s.caSoubor);
    client.PodpisCA(s.podpisCa);
    return client;
}

// Without PodpisCA a FIK is believed from any answer; the run says so.
void noteUnverified(const EetSettings &s, std::ostream *notes)
{
    if (s.podpisCa.empty() && notes)
        *notes << "regpost: odpovědi služby EET se neověřují (v sekci [EET] souboru regpost.ini chybí klíč PodpisCA)"
               << std::endl;
}

// Older databases lack the column of the signed answer; the cash register's
// start adds it, and so does the sender, which may run first.
void ensureAnswerColumn(db::Connection &c, Timing &timing)
{
    Timing::Scope t(timing.database);
    if (c.query("show columns from eet like 'odpoved_xml'").rowCount() == 0)
        c.execute("alter table eet add column odpoved_xml blob(16777215) default null");
}

// The local moment in the client's form (with its offset) and as dat_odesl.
struct Moment {
    std::string withOffset;
    db::DateTime local;
};

Moment now()
{
    Moment m;
    m.withOffset = regclient::localTimestamp(std::chrono::system_clock::now());
    m.local = db::DateTime::parse(std::string_view(m.withOffset).substr(0, 19)).value();
    return m;
}

// An update of one row by id, its columns set one by one.
class RowUpdate {
public:
    void set(const char *column, db::Param value)
    {
        sql_ += params_.empty() ? "update eet set " : ", ";
        sql_ += column;
        sql_ += " = ?";
        params_.push_back(std::move(value));
    }

    void run(db::Connection &c, std::int64_t id, Timing &timing)
    {
        sql_ += " where id = ?";
        params_.push_back(db::integer(id));
        Timing::Scope t(timing.database);
        c.execute(sql_, params_);
    }

private:
    std::string sql_;
    std::vector<db::Param> params_;
};

// Marks the start of an attempt at a row, so that a run that ends during
// the exchange leaves it Failed and a re-send takes it a minute later. The
// row is taken only while it is as the run read it (no FIK, the same time
// of the latest attempt): of two runs that found it, on one server or on
// two nodes of a cluster, only one gets it.
bool claim(db::Connection &c, std::int64_t id, const std::optional<db::DateTime> &previous, const Moment &sending,
           bool first, Timing &timing)
{
    std::vector<db::Param> p{db::Param{sending.local}, db::text(kUnfinished)};
    std::string sql = "update eet set dat_odesl = ?, chyba = ?";
    if (!first) {
        sql += ", prvni_zaslani = ?";
        p.push_back(db::text("N"));
    }
    sql += " where id = ? and isnull(fik) and dat_odesl <=> ?";
    p.push_back(db::integer(id));
    p.push_back(previous ? db::Param{*previous} : db::null());
    Timing::Scope t(timing.database);
    try {
        return c.execute(sql, p) == 1;
    } catch (const db::Error &e) {
        // A cluster's certification conflict: another run's claim came first.
        if (e.isConflict())
            return false;
        throw;
    }
}

enum class Attempt { Accepted, Failed, TakenByAnotherRun };

// One attempt at the sale of the current row; the outcome goes into the row.
// Whatever the client throws is recorded in the row as well before it goes
// on to the caller.
Attempt sendCurrentRow(db::Connection &c, db::ResultSet &row, regclient::EetClient &client, bool first, Timing &timing)
{
    const std::int64_t id = row.toInt("id");
    std::string refused;
    for (const Amount &a : kAmounts) {
        const std::string text = row.text(a.column);
        const auto formatted = regclient::formatAmount(text);
        // The client keeps an amount it refuses at its previous value, which
        // would go out with this sale: such a sale must not be sent.
        if (!formatted || client.SetHodnota(a.name, *formatted) != 0) {
            refused = std::string("částku ") + a.column + " \"" + text + "\" nelze odeslat";
            break;
        }
    }
    const auto saleTime = row.toDateTime("dat_trzby");
    const Moment sending = now();
    const std::string receipt = row.text("uctenka_cislo");
    const std::string totalText = row.text("celk_trzba");
    const std::string total = regclient::formatAmount(totalText).value_or(totalText);

    if (!claim(c, id, row.isNull("dat_odesl") ? std::nullopt : row.toDateTime("dat_odesl"), sending, first, timing))
        return Attempt::TakenByAnotherRun;

    RowUpdate u;
    bool accepted = false;
    if (refused.empty()) {
        try {
            Timing::Scope t(timing.eet);
            ++timing.sales;
            client.Odeslat(0, first, receipt, saleTime ? saleTime->toString() : std::string(), sending.withOffset,
                           total);
        } catch (const std::exception &e) {
            RowUpdate failed;
            if (!first)
                failed.set("prvni_zaslani", db::text("N"));
            failed.set("dat_odesl", db::Param{sending.local});
            failed.set("chyba", db::text(e.what()));
            try {
                failed.run(c, id, timing);
            } catch (const db::Error &) {
                // The client's failure is the one to report.
            }
            throw;
        }
        u.set("uuid_zpravy", db::text(client.UUIDZpravy()));
        accepted = !client.FIK().empty();
        if (!first)
            u.set("prvni_zaslani", db::text("N"));
        u.set("pkpplain", db::text(client.PKPPlain()));
        u.set("pkp", db::text(client.PKP()));
        if (accepted)
            u.set("fik", db::text(client.FIK()));
        u.set("bkp", db::text(client.BKP()));
        u.set("zprava_xml", db::text(client.ZpravaXML()));
        // The answer only when it was believed: a refused one carries a FIK
        // that must not reach the table.
        u.set("odpoved_xml", client.OdpovedXML().empty() ? db::null() : db::text(client.OdpovedXML()));
        if (accepted) {
            const auto received = receptionTime(client.DatPrijeti());
            u.set("dat_prijeti", received ? db::Param{*received} : db::null());
        }
    } else if (!first) {
        u.set("prvni_zaslani", db::text("N"));
    }
    u.set("dat_odesl", db::Param{sending.local});
    u.set("chyba", accepted ? db::null() : db::text(refused.empty() ? client.Chyba() : refused));
    u.run(c, id, timing);
    return accepted ? Attempt::Accepted : Attempt::Failed;
}

}  // namespace

Sender::Sender(const std::filesystem::path &folder, Timing &timing, std::ostream *notes)
    : ini_(folder / "regpost.ini"), timing_(timing), notes_(notes)
{
}

std::string Sender::registerSale(const SaleFields &f)
{
    const auto config = loadConfig(ini_);
    if (!config)
        return "neni_ini";

    const auto saleTime = parseSaleTime(f[1]);
    if (!saleTime)
        throw std::runtime_error("čas tržby \"" + f[1] + "\" není datum a čas ve tvaru rrrr-mm-dd hh:mm:ss");
    for (std::size_t i = 2; i < f.size(); ++i)
        if (!isAmount(f[i]))
            throw std::runtime_error("pole " + std::to_string(i + 1) + " \"" + f[i] + "\" není částka");

    std::vector<db::Param> p{db::text(config->eet.idKasa), db::text(config->eet.idProvoz), db::text(f[0]),
                             db::Param{*saleTime}};
    std::string sql = "insert into eet set idkasa = ?, idprovoz = ?, uctenka_cislo = ?, dat_trzby = ?, celk_trzba = ?";
    p.push_back(db::text(f[2]));
    for (std::size_t i = 0; i < kAmounts.size(); ++i) {
        sql += ", ";
        sql += kAmounts[i].column;
        sql += " = ?";
        p.push_back(db::text(f[3 + i]));
    }

    std::int64_t id = 0;
    {
        db::Connection c = connect(*config, timing_);
        Timing::Scope t(timing_.database);
        c.execute(sql, p);
        db::ResultSet r = c.query("select last_insert_id() as idv");
        if (!r.next())
            throw std::runtime_error("číslo nového řádku tabulky eet nelze zjistit");
        id = r.toInt("idv");
    }
    return sendRow(id);
}

std::string Sender::sendRow(std::int64_t id)
{
    const auto config = loadConfig(ini_);
    if (!config)
        return "neni_ini";

    noteUnverified(config->eet, notes_);
    regclient::EetClient client = makeClient(config->eet, config->eet.timeoutMs);
    db::Connection c = connect(*config, timing_);
    ensureAnswerColumn(c, timing_);
    db::ResultSet row;
    {
        Timing::Scope t(timing_.database);
        row = c.query("select " + std::string(kSaleColumns) +
                          " from eet where dat_odesl is null and idkasa = ? and idprovoz = ? and id = ?",
                      {db::text(config->eet.idKasa), db::text(config->eet.idProvoz), db::integer(id)});
    }
    if (!row.next())
        return "zadna_data";
    switch (sendCurrentRow(c, row, client, true, timing_)) {
    case Attempt::Accepted: return client.FIK();
    case Attempt::Failed: return client.PKP();
    case Attempt::TakenByAnotherRun: break;
    }
    return "zadna_data";
}

int Sender::countPending(bool all)
{
    const auto config = loadConfig(ini_);
    if (!config)
        return -1;
    db::Connection c = connect(*config, timing_);
    Timing::Scope t(timing_.database);
    std::string sql = "select count(*) as vse from eet where " + std::string(kPending);
    db::ResultSet r = all ? c.query(sql) : c.query(sql + " and idprovoz = ?", {db::text(config->eet.idProvoz)});
    return r.next() ? static_cast<int>(r.toInt("vse")) : 0;
}

int Sender::resendPending(bool all)
{
    const auto config = loadConfig(ini_);
    if (!config)
        return -1;

    noteUnverified(config->eet, notes_);
    regclient::EetClient client = makeClient(config->eet, kResendTimeoutMs);
    db::Connection c = connect(*config, timing_);
    ensureAnswerColumn(c, timing_);
    const std::string where = std::string(kPending) + (all ? "" : " and idprovoz = ?");
    db::ResultSet rows;
    {
        Timing::Scope t(timing_.database);
        // Cash registers closing at the same moment may each run; every row
        // is claimed before it is sent, so each sale goes out once.
        rows = all ? c.query("select " + std::string(kSaleColumns) + " from eet where " + where)
                   : c.query("select " + std::string(kSaleColumns) + " from eet where " + where,
                             {db::text(config->eet.idProvoz)});
    }

    int accepted = 0;
    while (rows.next()) {
        client.IDProvoz(rows.text("idprovoz"));
        client.IDPokl(rows.text("idkasa"));
        if (sendCurrentRow(c, rows, client, false, timing_) == Attempt::Accepted)
            ++accepted;
    }
    return accepted;
}

std::optional<db::DateTime> parseSaleTime(std::string_view text)
{
    if (text.size() != 19 || text[10] != ' ')
        return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool separator = i == 4 || i == 7 || i == 10 || i == 13 || i == 16;
        if (!separator && !isDigit(text[i]))
            return std::nullopt;
    }
    const auto d = db::DateTime::parse(text);
    if (!d || d->dateOnly)
        return std::nullopt;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d->month < 1 || d->month > 12 || d->day < 1 || d->hour > 23 || d->minute > 59 || d->second > 59)
        return std::nullopt;
    const bool leap = (d->year % 4 == 0 && d->year % 100 != 0) || d->year % 400 == 0;
    const int days = kDays[d->month - 1] + (d->month == 2 && leap ? 1 : 0);
    if (d->year < 1 || d->day > days)
        return std::nullopt;
    return d;
}

bool isAmount(std::string_view text)
{
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '-')
        digits.remove_prefix(1);
    const std::size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    if (whole.empty() || (point != std::string_view::npos && fraction.empty()))
        return false;
    for (const char c : whole)
        if (!isDigit(c))
            return false;
    for (const char c : fraction)
        if (!isDigit(c))
            return false;
    // The range holds for the amount as sent, rounded to hellers: 99999999.999
    // has eight digits but goes out as 100000000.00, which no message takes.
    return regclient::formatAmount(text).has_value();
}

std::optional<db::DateTime> receptionTime(std::string_view datPrijeti)
{
    if (datPrijeti.size() < 19)
        return std::nullopt;
    std::string head(datPrijeti.substr(0, 19));
    if (head[10] == 'T')
        head[10] = ' ';
    return parseSaleTime(head);
}

}  // namespace regpost
