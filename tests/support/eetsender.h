// The EET sender as a workstation has it installed for the tests that run
// the real regpost from the cash register: regpost.ini with the database
// keys and the simulator's CA, and the centre's identification in pokl_eet.
#pragma once

#include "support/eetsim.h"
#include "support/regpostfolder.h"
#include "support/testdb.h"

#include <string>

namespace eetsim_test {

inline void installEetSender(regpost_test::RegpostFolder &folder, testsupport::TestDatabase &database,
                             const EetSim *sim, const std::string &url)
{
    const auto o = database.options();
    folder.writeIni(regpost_test::iniText(
        {{"MySql",
          {{"IP", o.host},
           {"Port", std::to_string(o.port)},
           {"User", o.user},
           {"Password", o.password},
           {"Database", o.database}}},
         {"EET",
          {{"CaSoubor", sim ? sim->caFile() : ""}, {"PodpisCA", EetSim::signatureCaFile()}, {"URL", "stale"}}}}));
    database.connection().execute(
        "insert into pokl_eet (stredisko, url, timeout, certheslo, certsoubor, overeni, dic, idprovoz, idkasa) "
        "values ('01', ?, 2000, 'eet', ?, 0, 'CZ00000019', '11', 'K1')",
        {db::text(url), db::text(playgroundCertificate())});
}

}  // namespace eetsim_test
