// Fills pokladna, pokl_typd and pokl_eet of a database with a realistic cash
// book: vouchers of one to three lines over several centres and years,
// receipts and expenditures, cash and card, the second series, EET sales
// with their codes and reversals, numbered as the cash register numbers them.

#include "db/db.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Filled by parse in two steps, environment first and command line second, so an option given wins
// over its variable.
struct Options {
    db::ConnectOptions connection;
    long long lines = 100000;
    int centres = 10;
    int firstYear = 2001;
    int lastYear = 2025;
    unsigned seed = 42;
    bool truncate = false;
};

void usage()
{
    std::cout << "Usage: pokladna-gen --database NAME [--lines N] [--centres N] [--years FIRST-LAST]\n"
                 "                    [--seed N] [--truncate] [--host H] [--port P] [--user U]\n"
                 "Fills pokladna, pokl_typd and pokl_eet of an existing database (see db/schema.sql).\n"
                 "The connection defaults come from POKLADNA_TEST_DB_HOST, _PORT, _USER and _PASSWORD;\n"
                 "the password is read only from POKLADNA_TEST_DB_PASSWORD, never from the command line.\n"
                 "--truncate empties the three tables first.\n";
}

std::string envOr(const char *name, const char *fallback)
{
    const char *v = std::getenv(name);
    return v && *v ? v : fallback;
}

// Throws on an unknown option, a missing value or values out of range; it never returns false.
// main turns the exception into the usage text and exit code 2.
bool parse(int argc, char **argv, Options &o)
{
    o.connection.host = envOr("POKLADNA_TEST_DB_HOST", "127.0.0.1");
    o.connection.port = static_cast<unsigned>(std::stoul(envOr("POKLADNA_TEST_DB_PORT", "3306")));
    o.connection.user = envOr("POKLADNA_TEST_DB_USER", "root");
    o.connection.password = envOr("POKLADNA_TEST_DB_PASSWORD", "");
    o.connection.database = envOr("POKLADNA_TEST_DB_NAME", "");
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves the loop's own index on, so the value is not read as an option in the next round.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::runtime_error(a + " needs a value");
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            usage();
            std::exit(0);
        } else if (a == "--database") {
            o.connection.database = next();
        } else if (a == "--lines") {
            o.lines = std::stoll(next());
        } else if (a == "--centres") {
            o.centres = std::stoi(next());
        } else if (a == "--years") {
            const std::string y = next();
            // "2010-2015" is cut at the dash into 2010 and 2015; "2010" alone has no dash and
            // stands for both the first and the last year.
            const auto dash = y.find('-');
            o.firstYear = std::stoi(y.substr(0, dash));
            o.lastYear = dash == std::string::npos ? o.firstYear : std::stoi(y.substr(dash + 1));
        } else if (a == "--seed") {
            o.seed = static_cast<unsigned>(std::stoul(next()));
        } else if (a == "--truncate") {
            o.truncate = true;
        } else if (a == "--host") {
            o.connection.host = next();
        } else if (a == "--port") {
            o.connection.port = static_cast<unsigned>(std::stoul(next()));
        } else if (a == "--user") {
            o.connection.user = next();
        } else {
            throw std::runtime_error("unknown option " + a);
        }
    }
    if (o.connection.database.empty())
        throw std::runtime_error("--database is required");
    // 99 is the largest centre that fits the two digits of centreCode, which the voucher number
    // relies on too.
    if (o.centres < 1 || o.centres > 99 || o.lines < 0 || o.firstYear > o.lastYear)
        throw std::runtime_error("invalid --centres, --lines or --years");
    return true;
}

std::string centreCode(int c)
{
    char b[16];
    std::snprintf(b, sizeof b, "%02d", c);
    return b;
}

struct Type {
    const char *pohyb;
    const char *zkratka;
    const char *popis;
    const char *sazba;
    const char *eet;
    int rate;
};

// The order matters: the first four entries are receipts ("P"), the last four expenditures ("V"),
// and main picks by an offset of 0 or 4 plus a number from 0 to 3. A new type needs that
// arithmetic changed as well.
const Type kTypes[] = {
    {"P", "PT", "Tržba prodejna", "V", "A", 21},   {"P", "PS", "Tržba služby", "S", "A", 15},
    {"P", "PV", "Vklad do pokladny", "0", "N", 0}, {"P", "PZ", "Příjem záloha", "0", "N", 0},
    {"V", "VN", "Nákup materiálu", "V", "N", 21},  {"V", "VP", "Poštovné", "0", "N", 0},
    {"V", "PHM", "Pohonné hmoty", "V", "N", 21},   {"V", "VO", "Odvod do banky", "0", "N", 0},
};

// main picks from these lists with the fixed counts 10 and 8, which have to follow when an entry
// is added or removed.
const char *kTexts[] = {
    "Prodej zboží",           "Tržba za den",         "Servis kola",  "Nákup kancelářských potřeb", "Poštovné - balík",
    "Tankování služební vůz", "Odvod tržby do banky", "Drobný nákup", "Záloha na zakázku",          "Oprava tiskárny"};
const char *kNames[] = {"Jan Novák",      "Petra Svobodová", "Alza.cz a.s.", "Česká pošta, s.p.",
                        "Benzina s.r.o.", "Komerční banka",  "Zákazník",     "Marie Dvořáková"};

// Lines go to a tab-separated file that the server loads in one go: far
// faster than inserts for a million lines.
class Loader {
public:
    // mkstemp creates the file under a name no one else has; its descriptor is closed at once
    // because the stream opens the file again by name.
    explicit Loader(db::Connection &c) : c_(c)
    {
        char name[] = "/tmp/pokladna-gen-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0)
            throw std::runtime_error("cannot create a temporary file");
        ::close(fd);
        path_ = name;
        out_.open(path_, std::ios::binary | std::ios::trunc);
    }
    // Runs also when an exception ends the load, so the temporary file does not stay behind.
    ~Loader() { std::remove(path_.c_str()); }

    // Writes one line of the file. The values carry no names: their order has to be that of the
    // column list in flush.
    void add(const std::vector<db::Param> &row)
    {
        bool first = true;
        for (const auto &p : row) {
            if (!first)
                out_ << '\t';
            first = false;
            std::visit(
                [&](const auto &v) {
                    using T = std::decay_t<decltype(v)>;
                    // "\N" is how LOAD DATA reads a NULL; an empty field would arrive as an empty
                    // string.
                    if constexpr (std::is_same_v<T, db::Null>)
                        out_ << "\\N";
                    else if constexpr (std::is_same_v<T, std::string>)
                        out_ << v;  // generated texts hold no tab, newline or backslash
                    else if constexpr (std::is_same_v<T, db::DateTime>)
                        out_ << v.toString();
                    else {
                        char b[64];
                        // to_chars writes the shortest digits that read back as the same number,
                        // with a decimal point whatever the locale. It adds no terminating zero,
                        // hence the length from r.ptr.
                        const auto r = std::to_chars(b, b + sizeof b, v);
                        out_.write(b, r.ptr - b);
                    }
                },
                p);
        }
        out_ << '\n';
        // Keeps the temporary file and each load to a limited size: a million lines go over in
        // four loads.
        if (++rows_ == 250000)
            flush();
    }

    void flush()
    {
        // Reached at the end when the last line happened to fill a batch: after 500000 lines, add
        // has already sent both halves.
        if (rows_ == 0)
            return;
        // Closing writes out what the stream still buffers; without it the load would miss the
        // last lines.
        out_.close();
        c_.execute("load data local infile '" + path_ +
                   "' into table pokladna character set utf8mb4 fields terminated by '\\t' "
                   "lines terminated by '\\n' (cislo, pokdoklad, cidok, cidokrok, pohyb, typ, text, identifik, "
                   "poradovec, dic, zedne, datum, kc, zakl, dan, dph, zaok, platba, predko, ucet1, ucet2, ucet3, "
                   "ucet4, koddp, stredisko, nstredisko, vystavil, rada2, eet, datumzauct, kasa, provoz, fik, pkp, "
                   "bkp, rezim, phm)");
        // Truncates the file, so that the next load does not send the same lines a second time.
        out_.open(path_, std::ios::binary | std::ios::trunc);
        rows_ = 0;
    }

private:
    db::Connection &c_;
    std::string path_;
    std::ofstream out_;
    long rows_ = 0;
};

// The secondary keys of pokladna, dropped while loading and built again
// afterwards (a sorted build is much cheaper than a million key inserts).
std::vector<std::string> secondaryKeys(db::Connection &c)
{
    // Takes non-unique keys only; the primary key and any unique keys stay in place during the
    // load. Ordering by seq_in_index keeps the columns of a combined key in their order, on which
    // its use depends.
    db::ResultSet r =
        c.query("select index_name as n, group_concat(column_name order by seq_in_index separator ',') as cols "
                "from information_schema.statistics where table_schema = database() and table_name = 'pokladna' "
                "and index_name <> 'PRIMARY' and non_unique = 1 group by index_name");
    std::vector<std::string> keys;
    while (r.next()) {
        std::string cols;
        const std::string list = r.text("cols");
        std::size_t start = 0;
        // For "a,b" the first round takes "a" and sets start to 2; the second finds no comma,
        // takes "b" up to the size 3 and sets start to 4, which ends the loop. The key is returned
        // as its quoted name followed by "(a, b)" with quoted columns, ready to stand after "add
        // key".
        while (start <= list.size()) {
            const auto end = std::min(list.find(',', start), list.size());
            cols += (cols.empty() ? "" : ", ") + db::quoteIdentifier(list.substr(start, end - start));
            start = end + 1;
        }
        keys.push_back(db::quoteIdentifier(r.text("n")) + " (" + cols + ")");
    }
    return keys;
}

}  // namespace

int main(int argc, char **argv)
{
    Options o;
    try {
        parse(argc, argv, o);
    } catch (const std::exception &e) {
        std::cerr << "pokladna-gen: " << e.what() << "\n";
        usage();
        return 2;
    }

    try {
        const auto started = std::chrono::steady_clock::now();
        db::Connection c;
        o.connection.compress = false;
        o.connection.localInfile = true;
        // Building the keys of a book of millions of lines again takes longer
        // than the usual wait for an answer on a busy machine.
        o.connection.readTimeoutSeconds = 3600;
        c.connect(o.connection);
        c.execute("set sql_mode=\"\"");
        c.execute("set unique_checks = 0");
        // The load goes past the book summary (its triggers would cost a
        // statement a line); the cash register makes it again from the lines
        // at its next start.
        c.executeScript("drop trigger if exists pokladna_souhrn_ai; drop trigger if exists pokladna_souhrn_ad; "
                        "drop trigger if exists pokladna_souhrn_au; drop table if exists pokl_souhrn_stav");
        if (o.truncate)
            c.executeScript("truncate table pokladna; truncate table pokl_typd; truncate table pokl_eet");

        for (int centre = 1; centre <= o.centres; ++centre) {
            const std::string s = centreCode(centre);
            for (const Type &t : kTypes)
                c.execute("insert into pokl_typd (stredisko, typ, zkratka, popis, pokladna, zaklad, dph, zaok, sazba, "
                          "koddp, vs, eet) values (?, ?, ?, ?, '211000', ?, '343100', '548000', ?, '', 'N', ?)",
                          {db::text(s), db::text(t.pohyb), db::text(t.zkratka), db::text(t.popis),
                           db::text(t.pohyb[0] == 'P' ? "602000" : "501000"), db::text(t.sazba), db::text(t.eet)});
            c.execute("replace into pokl_eet (stredisko, url, timeout, certheslo, certsoubor, overeni, dic, idprovoz, "
                      "idkasa) values (?, 'https://127.0.0.1:8443/eet/services/EETServiceSOAP/v3', 2000, '', "
                      "'taxpayer.p12', 0, 'CZ00000019', ?, ?)",
                      {db::text(s), db::text(std::to_string(100 + centre)), db::text("KASA" + s)});
        }

        std::mt19937_64 rng(o.seed);
        auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

        struct CentreState {
            int cidok = 0;
            int year = 0;
            int cidokrok = 0;
        };
        std::vector<CentreState> state(static_cast<std::size_t>(o.centres) + 1);

        // Vouchers spread evenly over the years, in time order.
        const double vouchers = static_cast<double>(o.lines) / 1.29;
        const std::tm startTm{0, 0, 0, 1, 0, o.firstYear - 1900, 0, 0, -1, 0, nullptr};
        std::tm endTm{0, 0, 0, 1, 0, o.lastYear + 1 - 1900, 0, 0, -1, 0, nullptr};
        std::tm copy = startTm;
        const double t0 = static_cast<double>(timegm(&copy));
        const double t1 = static_cast<double>(timegm(&endTm));
        const double step = (t1 - t0) / std::max(1.0, vouchers);

        const std::vector<std::string> keys = secondaryKeys(c);
        if (!keys.empty()) {
            std::string drop = "alter table pokladna";
            for (std::size_t i = 0; i < keys.size(); ++i)
                drop += std::string(i ? "," : "") + " drop key " + keys[i].substr(0, keys[i].find(' '));
            c.execute(drop);
        }
        Loader ins(c);
        long long written = 0, voucherIndex = 0;
        while (written < o.lines) {
            const int centre = 1 + pick(o.centres);
            CentreState &st = state[static_cast<std::size_t>(centre)];
            const std::string s = centreCode(centre);
            const auto when =
                static_cast<time_t>(std::min(t1 - 1, t0 + step * static_cast<double>(voucherIndex++) + pick(60)));
            std::tm tm{};
            gmtime_r(&when, &tm);
            const int year = tm.tm_year + 1900;
            if (year != st.year) {
                st.year = year;
                st.cidokrok = 0;
            }
            const int cidok = ++st.cidok;
            const int cidokrok = ++st.cidokrok;
            char number[32];
            if (cidokrok < 1000)
                std::snprintf(number, sizeof number, "%04d9%s%03d", year, s.c_str(), cidokrok);
            else
                std::snprintf(number, sizeof number, "%04d9%02d%03d", year + 1000, centre, cidokrok % 1000);
            const db::DateTime datum{year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, false};
            const db::DateTime zedne{year, tm.tm_mon + 1, tm.tm_mday, 0, 0, 0, true};

            const bool receipt = chance(0.6);
            const bool reversal = chance(0.01);
            const bool secondSeries = chance(0.03);
            const double payment = std::uniform_real_distribution<double>(0, 1)(rng);
            const db::Param platba = payment < 0.85   ? db::text("HOTOVĚ")
                                     : payment < 0.98 ? db::text("KARTOU")
                                     : payment < 0.99 ? db::text("")
                                                      : db::null();
            const int typeBase = receipt ? 0 : 4;
            const Type &type = kTypes[typeBase + pick(4)];
            const bool eet = type.eet[0] == 'A';
            const int lineCount = eet ? 1 : (chance(0.7) ? 1 : (chance(0.6) ? 2 : 3));
            const bool posted = year < o.lastYear && !reversal;
            for (int line = 1; line <= lineCount && written < o.lines; ++line, ++written) {
                double kc = std::round(std::exp(std::uniform_real_distribution<double>(2.5, 9.5)(rng)));
                const double zakl = std::round(kc / (1 + type.rate / 100.0) * 100) / 100;
                const double dan = std::round((kc - zakl) * 100) / 100;
                double zaok = kc - (zakl + dan);
                double zk = zakl, dn = dan;
                if (reversal) {
                    kc = -kc;
                    zk = -zk;
                    dn = -dn;
                    zaok = -zaok;
                }
                std::string text = kTexts[pick(10)];
                if (reversal)
                    text = "STORNO - " + text;
                std::vector<db::Param> row{
                    db::integer(line),
                    db::text(number),
                    db::integer(cidok),
                    db::integer(cidokrok),
                    db::text(receipt ? "P" : "V"),
                    db::text(type.zkratka),
                    db::text(text),
                    db::text(kNames[pick(8)]),
                    db::text(std::to_string(pick(100000))),
                    db::text(chance(0.3) ? "CZ12345678" : ""),
                    zedne,
                    datum,
                    db::number(kc),
                    db::number(zk),
                    db::number(dn),
                    db::integer(type.rate),
                    db::number(zaok),
                    platba,
                    db::text(std::string(type.zkratka) + " " + type.popis),
                    db::text("211000"),
                    db::text(receipt ? "602000" : "501000"),
                    db::text("343100"),
                    db::text("548000"),
                    db::text(""),
                    db::text(s),
                    db::text(s),
                    db::text("Jan Novák"),
                    db::integer(secondSeries ? 1 : 0),
                    db::text(eet ? "A" : "N"),
                    reversal ? db::Param(db::DateTime{1900, 1, 1, 0, 0, 0, false})
                             : (posted ? db::Param(db::DateTime{year, 12, 31, 20, 0, 0, false}) : db::null()),
                    eet ? db::text("KASA" + s) : db::null(),
                    eet ? db::text(std::to_string(100 + centre)) : db::null(),
                    eet ? db::text("b3a09b52-7c87-4014-a496-4c7a53cf9125-ff") : db::null(),
                    eet ? db::text(std::string(344, 'A')) : db::null(),
                    eet ? db::text("01234567-89ABCDEF-01234567-89ABCDEF-01234567") : db::null(),
                    eet ? db::text("0") : db::null(),
                    db::number(type.zkratka[0] == 'P' && type.zkratka[1] == 'H' ? std::round(kc / 36.9) : 0.0)};
                ins.add(row);
            }
        }
        ins.flush();
        if (!keys.empty()) {
            std::string add = "alter table pokladna";
            for (std::size_t i = 0; i < keys.size(); ++i)
                add += std::string(i ? "," : "") + " add key " + keys[i];
            c.execute(add);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::cout << "pokladna-gen: " << written << " lines, " << o.centres << " centres, years " << o.firstYear << "-"
                  << o.lastYear << " in " << seconds << " s\n";
    } catch (const std::exception &e) {
        std::cerr << "pokladna-gen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
