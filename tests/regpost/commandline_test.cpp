// The argument, the modes and the result file, run as a process. No
// database and no EET service: every case ends before either is needed, or
// fails to reach them.

#include "support/regpostfolder.h"

#include "support/eetsim.h"

using regpost_test::caseName;
using regpost_test::iniText;
using regpost_test::RegpostFolder;

namespace {

using regpost_test::PrintTo;

// How far a run can get: Missing leaves the folder without regpost.ini, NoMySqlSection gives a
// file that holds only the EET section, and UnreachableServer gives complete settings whose
// database port has no listener.
enum class Ini { Missing, NoMySqlSection, UnreachableServer };

struct Case {
    const char *name;
    // nullopt starts regpost with no argument at all, while "" passes one that is empty; both must
    // answer zadna_data.
    std::optional<std::string> argument;
    Ini ini;
    // Without the line end, which the test appends; an empty answer still expects a result file
    // holding just that line end.
    std::string answer;
    // 0 also goes with answers that report a problem, such as neni_ini or -1; 1 goes with an empty
    // answer and a reason on stderr.
    int exitCode;
};

class RegpostCommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(RegpostCommandLine, AnswersInTheResultFile)
{
    const Case &c = GetParam();
    // Local to the test body, so each case has its own folder and Missing cannot pick up an ini
    // written for another case.
    RegpostFolder folder;
    switch (c.ini) {
    case Ini::Missing: break;
    case Ini::NoMySqlSection:
        folder.writeIni(iniText({{"EET", {{"IdProvoz", "11"}, {"CertHeslo", "Cert-Tajne-2"}}}}));
        break;
    case Ini::UnreachableServer:
        folder.writeIni(iniText({{"MySql",
                                  {{"IP", "127.0.0.1"},
                                   {"Port", std::to_string(eetsim_test::unusedPort())},
                                   {"User", "pokladna"},
                                   {"Password", "Heslo-Tajne-1"},
                                   {"Database", "varnel"}}},
                                 {"EET", {{"IdProvoz", "11"}, {"CertHeslo", "Cert-Tajne-2"}}}}));
        break;
    }

    const auto run = folder.run(c.argument);

    EXPECT_EQ(run.resultFile, c.answer + "\r\n");
    EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
    // Checked both ways: a run that exits with 0 must leave stderr completely empty, so even a
    // warning fails the case.
    if (c.exitCode == 1) {
        EXPECT_NE(run.errors.find("regpost: "), std::string::npos) << "a failure must say why on stderr";
    } else {
        EXPECT_EQ(run.errors, "");
    }
}

// A complete sale: mode, receipt, time, total and 13 amounts, with 82.64 + 17.36 making up the
// total of 100.00. Cases using it therefore stop because of the ini, not the argument.
const std::string kSale =
    "1|0/1|2017-01-10 10:00:00|100.00|0.00|82.64|17.36|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00";

// The ini state shows the order of checks. "x" without an ini answers chyba_dat, not neni_ini, so
// the mode field is parsed before the ini matters. "7" with an unreachable server ends with 0,
// where "2" ends with 1, so an unknown mode never depends on the database.
INSTANTIATE_TEST_SUITE_P(Regpost, RegpostCommandLine,
                         ::testing::Values(Case{"NoArgument", std::nullopt, Ini::Missing, "zadna_data", 0},
                                           Case{"EmptyArgument", "", Ini::Missing, "zadna_data", 0},
                                           Case{"EmptyModeField", "|5", Ini::Missing, "chyba_dat", 0},
                                           Case{"ModeInLetters", "x", Ini::Missing, "chyba_dat", 0},
                                           Case{"ModeWithBlank", " 2|true", Ini::Missing, "chyba_dat", 0},
                                           Case{"UnknownMode", "7", Ini::UnreachableServer, "", 0},
                                           Case{"NegativeMode", "-1|true", Ini::UnreachableServer, "", 0},
                                           Case{"SaleWithoutIni", kSale, Ini::Missing, "neni_ini", 0},
                                           Case{"BareModeOneWithoutIni", "1", Ini::Missing, "neni_ini", 0},
                                           Case{"CountWithoutIni", "2|true", Ini::Missing, "-1", 0},
                                           Case{"ResendWithoutIni", "3|true", Ini::Missing, "-1", 0},
                                           Case{"ResendWithoutFlagOrIni", "3", Ini::Missing, "-1", 0},
                                           // Fields 2 to 16 are empty: not a sale time, not amounts.
                                           Case{"SaleWithOneField", "1|0/1", Ini::UnreachableServer, "", 1},
                                           // The blank of an unquoted sale time cut the argument.
                                           Case{"SaleCutAtTheBlank", "1|0/1|2017-01-10", Ini::UnreachableServer, "", 1},
                                           Case{"SaleWithoutMySqlSection", kSale, Ini::NoMySqlSection, "", 1},
                                           Case{"CountWithoutMySqlSection", "2|true", Ini::NoMySqlSection, "", 1},
                                           Case{"ResendWithoutMySqlSection", "3|true", Ini::NoMySqlSection, "", 1},
                                           Case{"CountServerUnreachable", "2", Ini::UnreachableServer, "", 1},
                                           Case{"ResendServerUnreachable", "3|true", Ini::UnreachableServer, "", 1}),
                         caseName<RegpostCommandLine::ParamType>);

}  // namespace
