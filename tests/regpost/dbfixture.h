#pragma once
// A fresh test database, a folder with regpost and, when a test starts one,
// eet-sim over HTTPS; regpost.ini points at both.

#include "support/regpostfolder.h"

#include "support/eetsim.h"
#include "support/testdb.h"

#include <memory>

namespace regpost_test {

// Amount fields 4 to 16 of a sale, in their order.
using Amounts = std::array<std::string, 13>;
inline const Amounts kZeroAmounts{"0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00",
                                  "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"};

inline std::string saleArgument(const std::string &receipt, const std::string &saleTime = "2017-01-10 10:00:00",
                                const std::string &total = "100.00", const Amounts &amounts = kZeroAmounts)
{
    std::string a = "1|" + receipt + "|" + saleTime + "|" + total;
    for (const auto &x : amounts)
        a += "|" + x;
    return a;
}

// Columns of table eet that the tests compare, in one place.
inline constexpr const char *kAmountColumns[] = {
    "zakl_nepodl_dph", "zakl_dan1",        "dan1",      "zakl_dan2_sniz1", "dan2_sniz1",
    "zakl_dan3_sniz2", "dan3_sniz2",       "cest_sluz", "pouzit_zboz1",    "pouzit_zboz2",
    "pouzit_zboz3",    "urceno_cerp_zuct", "cerp_zuct"};

class RegpostDb : public ::testing::Test {
protected:
    void startSim(eetsim_test::SimOptions options = {})
    {
        sim = std::make_unique<eetsim_test::EetSim>(std::move(options));
    }

    // regpost.ini for the test database and eet-sim (when started), with
    // keys replaced or dropped (nullopt).
    void configure(const Keys &eet = {}, const Keys &mysql = {})
    {
        const db::ConnectOptions o = database.options();
        Keys m{{"IP", o.host},
               {"Port", std::to_string(o.port)},
               {"User", o.user},
               {"Password", o.password},
               {"Database", o.database}};
        Keys e{{"URL", sim ? sim->url() : "https://127.0.0.1:9/eet/services/EETServiceSOAP/v3"},
               {"Timeout", "2000"},
               {"DIC", "CZ00000019"},
               {"CertHeslo", "eet"},
               {"CertSoubor", eetsim_test::playgroundCertificate()},
               {"Overeni", "0"},
               {"IdProvoz", "11"},
               {"IdKasa", "K1"},
               {"CaSoubor", sim ? sim->caFile() : ""},
               {"PodpisCA", eetsim_test::EetSim::signatureCaFile()}};
        auto apply = [](Keys &keys, const Keys &changes) {
            for (const auto &[k, v] : changes) {
                bool found = false;
                for (auto &[key, value] : keys)
                    if (key == k) {
                        value = v;
                        found = true;
                    }
                if (!found)
                    keys.emplace_back(k, v);
            }
        };
        apply(m, mysql);
        apply(e, eet);
        folder.writeIni(iniText({{"MySql", m}, {"EET", e}}));
    }

    db::ResultSet rows(const std::string &where = "1", std::initializer_list<db::Param> params = {})
    {
        return database.connection().query("select * from eet where " + where + " order by id", params);
    }

    std::vector<std::vector<std::string>> simLog() const
    {
        std::vector<std::vector<std::string>> out;
        for (const auto &line : sim->logLines())
            out.push_back(eetsim_test::splitTabs(line));
        return out;
    }

    // A sale as an earlier run left it: sent `age` seconds ago by the
    // server's clock (nullopt: never sent), accepted or not.
    std::int64_t insertSent(const std::string &idprovoz, const std::string &idkasa, const std::string &receipt,
                            std::optional<int> age, bool accepted = false, const std::string &total = "1234.5",
                            const std::string &cerpZuct = "-80", const std::string &zaklDan1 = "1000")
    {
        auto &c = database.connection();
        c.execute("insert into eet set idkasa = ?, idprovoz = ?, uctenka_cislo = ?, dat_trzby = ?, "
                  "celk_trzba = ?, zakl_dan1 = ?, dan1 = 210, cerp_zuct = ?, pkp = 'old', chyba = 'old'",
                  {db::text(idkasa), db::text(idprovoz), db::text(receipt), db::DateTime{2017, 1, 10, 10, 0, 0, false},
                   db::text(total), db::text(zaklDan1), db::text(cerpZuct)});
        const auto id = static_cast<std::int64_t>(c.lastInsertId());
        if (age)
            c.execute("update eet set dat_odesl = now() - interval ? second where id = ?",
                      {db::integer(*age), db::integer(id)});
        if (accepted)
            c.execute("update eet set fik = 'old-fik', dat_prijeti = now(), chyba = null where id = ?",
                      {db::integer(id)});
        return id;
    }

    // A sale whose run ended between the insert and the send: never tried,
    // its sale time `saleAge` seconds before the server's clock.
    std::int64_t insertUntried(const std::string &idprovoz, const std::string &idkasa, const std::string &receipt,
                               int saleAge)
    {
        const auto id = insertSent(idprovoz, idkasa, receipt, std::nullopt);
        database.connection().execute(
            "update eet set dat_trzby = now() - interval ? second, pkp = null, chyba = null where id = ?",
            {db::integer(saleAge), db::integer(id)});
        return id;
    }

    testsupport::TestDatabase database;
    RegpostFolder folder;
    std::unique_ptr<eetsim_test::EetSim> sim;
};

}  // namespace regpost_test
