#include "sender.h"

#include "attempt.h"
#include "claims.h"
#include "config.h"
#include "regclient/formats.h"
#include "resend.h"

#include <chrono>
#include <stdexcept>
#include <utility>
#include <vector>

namespace regpost {

namespace {

// Sales that wait for a re-send: failed a minute ago or earlier, or never
// tried by a run that ended between the insert and the send (killed, power
// cut, database lost). A sale carries no time of its insert; the cash
// register sends it at once, so its sale time stands in for that.
constexpr std::string_view kPending =
    "((not isnull(dat_odesl) and isnull(fik) and dat_odesl < date_sub(CURRENT_TIMESTAMP(), interval 1 minute))"
    " or (isnull(dat_odesl) and isnull(fik) and dat_trzby < date_sub(CURRENT_TIMESTAMP(), interval 1 minute)))";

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
    const PendingSale sale = readSale(row);
    if (claimSales(c, {&sale, 1}, now().local, true, timing_).empty())
        return "zadna_data";
    const Outcome o = attemptSale(client, sale, true, timing_);
    if (o.failure) {
        try {
            recordOutcomes(c, {&o, 1}, timing_);
        } catch (const db::Error &) {
            // The client's failure is the one to report.
        }
        std::rethrow_exception(o.failure);
    }
    recordOutcomes(c, {&o, 1}, timing_);
    return o.answer;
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

    std::vector<PendingSale> sales;
    sales.reserve(rows.rowCount());
    while (rows.next())
        sales.push_back(readSale(rows));
    return resendSales(c, config->eet, sales, timing_);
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
