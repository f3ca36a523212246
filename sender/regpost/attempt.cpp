/*
 * Turns one row of eet into a send through the client and a set of column changes that records how
 * it went. readSale() lifts the row into a PendingSale, attemptSale() passes it to a client such
 * as makeClient() builds, and the Outcome carries a RowUpdate to be written later. An attempt ends
 * in one of three ways: the client threw, an amount was refused before sending, or the exchange
 * returned with or without a FIK. Each way sets dat_odesl and chyba, besides columns of its own.
 */
#include "attempt.h"

#include "regclient/formats.h"
#include "sender.h"

#include <chrono>
#include <utility>

namespace regpost {

const std::string_view kSaleColumns =
    "id, idkasa, idprovoz, uctenka_cislo, dat_trzby, celk_trzba, zakl_nepodl_dph, zakl_dan1, dan1, "
    "zakl_dan2_sniz1, dan2_sniz1, zakl_dan3_sniz2, dan3_sniz2, cest_sluz, pouzit_zboz1, pouzit_zboz2, "
    "pouzit_zboz3, urceno_cerp_zuct, cerp_zuct, dat_odesl";

PendingSale readSale(const db::ResultSet &row)
{
    PendingSale s;
    s.id = row.toInt("id");
    s.idKasa = row.text("idkasa");
    s.idProvoz = row.text("idprovoz");
    s.receipt = row.text("uctenka_cislo");
    s.saleTime = row.toDateTime("dat_trzby");
    s.total = row.text("celk_trzba");
    for (std::size_t i = 0; i < kAmounts.size(); ++i)
        s.amounts[i] = row.text(kAmounts[i].column);
    if (!row.isNull("dat_odesl"))
        s.lastAttempt = row.toDateTime("dat_odesl");
    return s;
}

// Both forms come from a single clock reading, so they name the same second; the first 19
// characters, as in 2024-05-01T12:30:45, stop before the offset.
Moment now()
{
    Moment m;
    m.withOffset = regclient::localTimestamp(std::chrono::system_clock::now());
    m.local = db::DateTime::parse(std::string_view(m.withOffset).substr(0, 19)).value();
    return m;
}

// A column and its value share an index. Only the name's pointer is stored, so it must outlive the
// update, as a string literal does.
void RowUpdate::set(const char *column, db::Param value)
{
    columns_.push_back(column);
    values_.push_back(std::move(value));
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

Outcome attemptSale(regclient::EetClient &client, const PendingSale &sale, bool first, Timing &timing)
{
    Outcome o;
    o.id = sale.id;
    // Replaces the values makeClient() took from the settings, since a row may belong to another
    // premises or register.
    client.IDProvoz(sale.idProvoz);
    client.IDPokl(sale.idKasa);
    std::string refused;
    for (std::size_t i = 0; i < kAmounts.size(); ++i) {
        const std::string &text = sale.amounts[i];
        const auto formatted = regclient::formatAmount(text);
        // The client keeps an amount it refuses at its previous value, which
        // would go out with this sale: such a sale must not be sent.
        if (!formatted || client.SetHodnota(kAmounts[i].name, *formatted) != 0) {
            refused = std::string("částku ") + kAmounts[i].column + " \"" + text + "\" nelze odeslat";
            break;
        }
    }
    const Moment sending = now();
    const std::string total = regclient::formatAmount(sale.total).value_or(sale.total);

    RowUpdate &u = o.update;
    if (refused.empty()) {
        try {
            Timing::Scope t(timing.eet);
            ++timing.sales;
            client.Odeslat(0, first, sale.receipt, sale.saleTime ? sale.saleTime->toString() : std::string(),
                           sending.withOffset, total);
        } catch (const std::exception &e) {
            o.failure = std::current_exception();
            // After a throw the client's results are not read, so the message and answer columns
            // are left out of the update.
            if (!first)
                u.set("prvni_zaslani", db::text("N"));
            u.set("dat_odesl", db::Param{sending.local});
            u.set("chyba", db::text(e.what()));
            return o;
        }
        u.set("uuid_zpravy", db::text(client.UUIDZpravy()));
        o.accepted = !client.FIK().empty();
        if (!first)
            u.set("prvni_zaslani", db::text("N"));
        u.set("pkpplain", db::text(client.PKPPlain()));
        u.set("pkp", db::text(client.PKP()));
        if (o.accepted)
            u.set("fik", db::text(client.FIK()));
        u.set("bkp", db::text(client.BKP()));
        u.set("zprava_xml", db::text(client.ZpravaXML()));
        // The answer only when it was believed: a refused one carries a FIK
        // that must not reach the table.
        u.set("odpoved_xml", client.OdpovedXML().empty() ? db::null() : db::text(client.OdpovedXML()));
        if (o.accepted) {
            const auto received = receptionTime(client.DatPrijeti());
            // A missing time is written as null rather than skipped, so accepted rows keep one
            // column list and recordOutcomes() can group them into shared statements.
            u.set("dat_prijeti", received ? db::Param{*received} : db::null());
        }
        o.answer = o.accepted ? client.FIK() : client.PKP();
    } else if (!first) {
        u.set("prvni_zaslani", db::text("N"));
    }
    u.set("dat_odesl", db::Param{sending.local});
    // Acceptance clears the text that the claim left in chyba; otherwise the client's message or
    // the local refusal replaces it.
    u.set("chyba", o.accepted ? db::null() : db::text(refused.empty() ? client.Chyba() : refused));
    return o;
}

}  // namespace regpost
