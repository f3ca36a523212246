// regpost against a local eet-sim over HTTPS and the private test database.
//
//   Mode1EndToEnd    one sale: process start to the answer in the result file
//   Mode3Resend      1,000 pending sales sent again by one run; the split of
//                    its time comes from REGPOST_TIMING
//   SignAndPostOnly  the same 1,000 messages signed and posted over one
//                    kept-alive connection, nothing else: the bare cost that
//                    mode 3 is measured against (budget: at least half its rate)
//
// Needs the POKLADNA_TEST_DB_* variables (scripts/db start DIR; . DIR/env).

#include "db/db.h"
#include "regclient/codes.h"
#include "regclient/credentials.h"
#include "regclient/formats.h"
#include "regclient/message.h"
#include "regclient/signer.h"
#include "regclient/transport.h"
#include "support/eetsim.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kPending = 1000;
const char *const kCertPassword = "eet";

std::string env(const char *name)
{
    const char *v = std::getenv(name);
    if (!v || !*v)
        throw std::runtime_error(std::string(name) + " is not set: start a server with scripts/db start DIR "
                                                     "and export the variables of DIR/env");
    return v;
}

std::string readAll(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Setup {
    db::ConnectOptions server;
    std::string database;
    std::filesystem::path folder;
    std::unique_ptr<eetsim_test::EetSim> sim;
    db::Connection connection;

    Setup()
    {
        server.host = env("POKLADNA_TEST_DB_HOST");
        server.port = static_cast<unsigned>(std::stoul(env("POKLADNA_TEST_DB_PORT")));
        server.user = env("POKLADNA_TEST_DB_USER");
        server.password = env("POKLADNA_TEST_DB_PASSWORD");
        database = "regpost_bench_" + std::to_string(::getpid());
        connection.connect(server);
        connection.execute("create database " + database);
        connection.execute("use " + database);
        connection.executeScript(readAll(std::string(POKLADNA_SOURCE_DIR) + "/db/schema.sql"));

        eetsim_test::SimOptions o;
        sim = std::make_unique<eetsim_test::EetSim>(o);

        char pattern[] = "/tmp/regpost-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        std::filesystem::copy_file(REGPOST_BINARY, folder / "regpost");
        const std::string ini = "[MySql]\r\nIP=" + server.host + "\r\nPort=" + std::to_string(server.port) +
                                "\r\nUser=" + server.user + "\r\nPassword=" + server.password +
                                "\r\nDatabase=" + database + "\r\n[EET]\r\nURL=" + sim->url() +
                                "\r\nTimeout=2000\r\nDIC=CZ00000019\r\nCertHeslo=" + kCertPassword +
                                "\r\nCertSoubor=" + eetsim_test::playgroundCertificate() +
                                "\r\nOvereni=0\r\nIdProvoz=11\r\nIdKasa=K1\r\nCaSoubor=" + sim->caFile() +
                                "\r\nPodpisCA=" + eetsim_test::EetSim::signatureCaFile() + "\r\n";
        const int fd = ::open((folder / "regpost.ini").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0 || ::write(fd, ini.data(), ini.size()) != static_cast<ssize_t>(ini.size()))
            throw std::runtime_error("cannot write regpost.ini");
        ::close(fd);
    }

    ~Setup()
    {
        try {
            connection.execute("drop database " + database);
        } catch (...) {
        }
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // Runs regpost; returns its standard error. Throws unless it exits 0.
    std::string run(const std::string &argument, bool timing = false) const
    {
        const auto errFile = folder / "stderr";
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, STDERR_FILENO);
            if (timing)
                ::setenv("REGPOST_TIMING", "1", 1);
            const std::string exe = (folder / "regpost").string();
            ::execl(exe.c_str(), exe.c_str(), argument.c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        std::string errors = readAll(errFile);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("regpost failed: " + errors);
        return errors;
    }

    std::string answer() const
    {
        std::string a = readAll(folder / "regpost_vysl.log");
        return a.substr(0, a.find("\r\n"));
    }
};

Setup *setup = nullptr;

void Mode1EndToEnd(benchmark::State &state)
{
    int n = 0;
    for (auto _ : state) {
        setup->run(
            "1|B1/" + std::to_string(++n) +
            "|2017-01-10 10:00:00|1234.50|0.00|1000.00|210.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|24.50|0.00");
        if (setup->answer().size() != 39)
            state.SkipWithError("no FIK");
    }
}
BENCHMARK(Mode1EndToEnd)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void fillPending()
{
    db::Connection &c = setup->connection;
    c.execute("delete from eet");
    for (int i = 0; i < kPending; i += 100) {
        std::string sql = "insert into eet (idkasa, idprovoz, uctenka_cislo, dat_trzby, celk_trzba, zakl_dan1, dan1, "
                          "cerp_zuct, dat_odesl, chyba) values ";
        for (int j = i; j < i + 100; ++j) {
            sql += j == i ? "" : ", ";
            sql += "('K" + std::to_string(j % 3) + "', '1" + std::to_string(j % 2) + "', 'B3/" + std::to_string(j) +
                   "', '2017-01-10 10:00:00', 1234.50, 1000.00, 210.00, -80.00, now() - interval 2 minute, 'x')";
        }
        c.execute(sql);
    }
}

void Mode3Resend(benchmark::State &state)
{
    double dbMs = 0, eetMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fillPending();
        state.ResumeTiming();
        const std::string errors = setup->run("3|true", true);
        state.PauseTiming();
        if (setup->answer() != std::to_string(kPending))
            state.SkipWithError(("accepted " + setup->answer()).c_str());
        std::sscanf(errors.c_str() + errors.find("database_ms="), "database_ms=%lf eet_ms=%lf", &dbMs, &eetMs);
        state.ResumeTiming();
    }
    state.counters["sales_per_s"] = benchmark::Counter(
        static_cast<double>(kPending) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["db_ms"] = dbMs;
    state.counters["eet_client_ms"] = eetMs;
}
BENCHMARK(Mode3Resend)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void SignAndPostOnly(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const auto cert = regclient::Credentials::load(eetsim_test::playgroundCertificate(), kCertPassword);
    regclient::HttpsTransport transport;
    transport.setCaFile(setup->sim->caFile());
    Clock::duration sign{}, post{};
    for (auto _ : state) {
        for (int j = 0; j < kPending; ++j) {
            const auto t0 = Clock::now();
            regclient::Sale s;
            s.uuid = regclient::newUuid4();
            s.datOdesl = regclient::localTimestamp(std::chrono::system_clock::now());
            s.prvniZaslani = false;
            s.dic = "CZ00000019";
            s.idProvoz = "1" + std::to_string(j % 2);
            s.idPokl = "K" + std::to_string(j % 3);
            s.poradCis = "B3/" + std::to_string(j);
            s.datTrzby = *regclient::localTimestamp("2017-01-10 10:00:00");
            s.celkTrzba = "1234.50";
            for (const char *a :
                 {"zakl_nepodl_dph", "zakl_dan1", "dan1", "zakl_dan2", "dan2", "zakl_dan3", "dan3", "cest_sluz",
                  "pouzit_zboz1", "pouzit_zboz2", "pouzit_zboz3", "urceno_cerp_zuct", "cerp_zuct"})
                s.amounts.emplace_back(a, std::string_view(a) == "zakl_dan1"   ? "1000.00"
                                          : std::string_view(a) == "dan1"      ? "210.00"
                                          : std::string_view(a) == "cerp_zuct" ? "-80.00"
                                                                               : "0.00");
            const auto codes = regclient::computeCodes(cert.key(), regclient::pkpPlaintext(s));
            const std::string xml = regclient::signEnvelope(
                regclient::buildEnvelope(regclient::buildTrzba(s, codes), cert.certificateBase64()), cert.key());
            const auto t1 = Clock::now();
            const auto r = transport.post(setup->sim->url(), xml, 5000);
            sign += t1 - t0;
            post += Clock::now() - t1;
            if (r.error != regclient::TransportError::None || r.body.find("fik=") == std::string::npos) {
                state.SkipWithError("not accepted");
                return;
            }
        }
    }
    using Ms = std::chrono::duration<double, std::milli>;
    const double runs = static_cast<double>(state.iterations());
    state.counters["sales_per_s"] =
        benchmark::Counter(static_cast<double>(kPending) * runs, benchmark::Counter::kIsRate);
    state.counters["sign_ms"] = Ms(sign).count() / runs;
    state.counters["https_ms"] = Ms(post).count() / runs;
}
BENCHMARK(SignAndPostOnly)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    try {
        Setup s;
        setup = &s;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        setup = nullptr;
    } catch (const std::exception &e) {
        std::cerr << "regpost-bench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
