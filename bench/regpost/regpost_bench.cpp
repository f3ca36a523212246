// regpost against a local eet-sim over HTTPS and the private test database.
//
//   Mode1EndToEnd    one sale: process start to the answer in the result file
//   Mode3AgainstBareLoop
//                    in turns: 1,000 pending sales sent again by one run of
//                    mode 3 (the split of its time from REGPOST_TIMING), and
//                    the bare serial loop: the same 1,000 messages signed and
//                    posted one at a time over one kept-alive connection in
//                    this process, nothing else. ratio = mode 3's rate over
//                    the loop's (budget: at least 1.5)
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

// Times regpost as a separate process against a simulator and a database made for this run, and
// sets its bulk resend beside a plain loop in this process. main builds a Setup, which owns the
// database, the simulator and a folder with the program and its settings, and publishes it through
// the pointer setup; the benchmarks can run only while that object lives. Each mode 3 run refills
// the table eet, starts regpost, and reads back its answer and timings. The loop builds the same
// sales through regclient, and the results of both end up as benchmark counters.
constexpr int kPending = 1000;
const char *const kCertPassword = "eet";

// An empty variable counts as unset. The exception leaves Setup's constructor and ends the program
// through the handler in main.
std::string env(const char *name)
{
    const char *v = std::getenv(name);
    if (!v || !*v)
        throw std::runtime_error(std::string(name) + " is not set: start a server with scripts/db start DIR "
                                                     "and export the variables of DIR/env");
    return v;
}

// A file that cannot be opened reads as an empty string; callers notice it by the content, not by
// an exception.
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
        // The process id in the name keeps two runs on the same server apart.
        database = "regpost_bench_" + std::to_string(::getpid());
        connection.connect(server);
        connection.execute("create database " + database);
        connection.execute("use " + database);
        connection.executeScript(readAll(std::string(POKLADNA_SOURCE_DIR) + "/db/schema.sql"));

        eetsim_test::SimOptions o;
        sim = std::make_unique<eetsim_test::EetSim>(o);

        // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/regpost-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        // run() starts this copy, so that the program, its regpost.ini and the answer file share
        // one folder that can be removed as a whole.
        std::filesystem::copy_file(REGPOST_BINARY, folder / "regpost");
        const std::string ini = "[MySql]\r\nIP=" + server.host + "\r\nPort=" + std::to_string(server.port) +
                                "\r\nUser=" + server.user + "\r\nPassword=" + server.password +
                                "\r\nDatabase=" + database + "\r\n[EET]\r\nURL=" + sim->url() +
                                "\r\nTimeout=2000\r\nDIC=CZ00000019\r\nCertHeslo=" + kCertPassword +
                                "\r\nCertSoubor=" + eetsim_test::playgroundCertificate() +
                                "\r\nOvereni=0\r\nIdProvoz=11\r\nIdKasa=K1\r\nCaSoubor=" + sim->caFile() +
                                "\r\nPodpisCA=" + eetsim_test::EetSim::signatureCaFile() + "\r\n";
        // The settings hold the database password, hence a file only its owner can read. O_EXCL
        // refuses a file that already exists, and a partial write counts as a failure.
        const int fd = ::open((folder / "regpost.ini").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0 || ::write(fd, ini.data(), ini.size()) != static_cast<ssize_t>(ini.size()))
            throw std::runtime_error("cannot write regpost.ini");
        ::close(fd);
    }

    ~Setup()
    {
        // An exception leaving a destructor would end the program, so a failed drop is swallowed
        // and remove_all reports through ec. The connection is still open here, since members are
        // destroyed after this body.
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
        // Standard error goes to a file rather than a pipe, so the parent can wait first and read
        // afterwards without the child blocking on a full pipe.
        const auto errFile = folder / "stderr";
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, STDERR_FILENO);
            // Set in the child only, so the variable does not stay on for later runs.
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
        // Only the first line of the result file counts; without a line end the whole text is
        // returned.
        std::string a = readAll(folder / "regpost_vysl.log");
        return a.substr(0, a.find("\r\n"));
    }
};

// The benchmark functions are registered before main starts and cannot be handed the Setup, so
// they reach it here. ServerCpu needs it too, as soon as one is constructed.
Setup *setup = nullptr;

void Mode1EndToEnd(benchmark::State &state)
{
    int n = 0;
    for (auto _ : state) {
        setup->run(
            "1|B1/" + std::to_string(++n) +
            "|2017-01-10 10:00:00|1234.50|0.00|1000.00|210.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|24.50|0.00");
        // The answer is judged by its length alone: anything but 39 characters is reported as an
        // error.
        if (setup->answer().size() != 39)
            state.SkipWithError("no FIK");
    }
}
// Real time is needed because the work is done in a child process, whose CPU time does not show in
// this process's own. Each repetition is one start of regpost.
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
    // Inserts in batches of 100, so kPending must be a multiple of 100: 1050 would insert 1100
    // rows, and the count checked in mode3 would no longer match.
    for (int i = 0; i < kPending; i += 100) {
        std::string sql = "insert into eet (idkasa, idprovoz, uctenka_cislo, dat_trzby, celk_trzba, zakl_dan1, dan1, "
                          "cerp_zuct, dat_odesl, chyba) values ";
        for (int j = i; j < i + 100; ++j) {
            sql += j == i ? "" : ", ";
            // Row 4 becomes idkasa K1, idprovoz 10 and number B3/4. bareLoop derives the same
            // values from its own j, so a change here must be made there as well.
            sql += "('K" + std::to_string(j % 3) + "', '1" + std::to_string(j % 2) + "', 'B3/" + std::to_string(j) +
                   "', '2017-01-10 10:00:00', 1234.50, 1000.00, 210.00, -80.00, now() - interval 2 minute, 'x')";
        }
        c.execute(sql);
    }
}

// CPU milliseconds a process has used so far (user and system); 0 when it
// cannot be read.
double processCpuMs(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    // The second field of the stat line is the program name in parentheses, which may itself hold
    // spaces or parentheses; only the last one reliably ends it.
    const auto end = stat.rfind(')');
    if (end == std::string::npos)
        return 0;
    // Skipping the parenthesis and the space makes the first word read field 3, which is why the
    // count starts at 3. User time is field 14 and system time field 15.
    std::istringstream fields(stat.substr(end + 2));
    std::string f;
    double utime = 0, stime = 0;
    for (int i = 3; fields >> f; ++i) {
        if (i == 14)
            utime = std::stod(f);
        if (i == 15) {
            stime = std::stod(f);
            break;
        }
    }
    // Both fields count clock ticks. At 100 ticks a second, 250 user and 50 system ticks make 3000
    // ms, and nothing finer than 10 ms can be seen.
    return (utime + stime) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The test server's process, from the pid file beside its socket.
pid_t serverPid()
{
    // Returns 0 when the variable is unset or the pid file cannot be read; ServerCpu then leaves
    // the database figure at 0.
    const char *socket = std::getenv("POKLADNA_TEST_DB_SOCKET");
    if (!socket)
        return 0;
    std::ifstream in(std::filesystem::path(socket).parent_path() / "mysqld.pid");
    long pid = 0;
    in >> pid;
    return static_cast<pid_t>(pid);
}

double selfCpuMs()
{
    return processCpuMs(::getpid());
}

// CPU of the service and of the database server during a phase.
struct ServerCpu {
    pid_t simPid = setup->sim->pid();
    pid_t dbPid = serverPid();
    // Starts at minus the reading so far, and end() adds the later one: -1200 and then +1500
    // leaves 300 ms. Construction therefore marks the start of the phase, and end() must be called
    // just once. The pids are declared first because these initialisers use them.
    double sim = -processCpuMs(simPid);
    double database = dbPid ? -processCpuMs(dbPid) : 0;
    void end()
    {
        sim += processCpuMs(simPid);
        database += dbPid ? processCpuMs(dbPid) : 0;
    }
};

// One run of mode 3 over the pending sales; its seconds.
double mode3(double &dbMs, double &eetMs, double &cpuMs, ServerCpu &servers)
{
    using Clock = std::chrono::steady_clock;
    fillPending();
    // Made anew after the table is filled, so that neither the inserts nor anything since the
    // caller built its object is counted. The clock starts later still, which keeps the reading of
    // /proc out of the seconds.
    servers = ServerCpu();
    const auto start = Clock::now();
    const std::string errors = setup->run("3|true", true);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    servers.end();
    // The rate is worked out from kPending, so a run that accepted fewer sales would give a false
    // figure; it is an error instead.
    if (setup->answer() != std::to_string(kPending))
        throw std::runtime_error("mode 3 accepted " + setup->answer() + " of " + std::to_string(kPending));
    long sales = 0;
    // The timings stand on a line that regpost writes to standard error when REGPOST_TIMING is
    // set. sales is read only to get to cpu_ms behind it.
    std::sscanf(errors.c_str() + errors.find("database_ms="), "database_ms=%lf eet_ms=%lf sales=%ld cpu_ms=%lf", &dbMs,
                &eetMs, &sales, &cpuMs);
    return seconds;
}

// The bare serial loop: the same messages signed (PKP and the message
// signature) and posted one at a time over one kept-alive connection; its
// seconds.
double bareLoop(double &signMs, double &httpsMs, double &cpuMs, ServerCpu &servers)
{
    using Clock = std::chrono::steady_clock;
    // The certificate and the transport are set up before the clock starts, so the loop is charged
    // only for building, signing and posting. The one transport serves all the posts, as a
    // kept-alive connection requires.
    const auto cert = regclient::Credentials::load(eetsim_test::playgroundCertificate(), kCertPassword);
    regclient::HttpsTransport transport;
    transport.setCaFile(setup->sim->caFile());
    Clock::duration sign{}, post{};
    servers = ServerCpu();
    const double cpuBefore = selfCpuMs();
    const auto start = Clock::now();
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
        // The three amounts other than zero repeat what fillPending stores, so both sides send the
        // same sales.
        for (const char *a :
             {"zakl_nepodl_dph", "zakl_dan1", "dan1", "zakl_dan2", "dan2", "zakl_dan3", "dan3", "cest_sluz",
              "pouzit_zboz1", "pouzit_zboz2", "pouzit_zboz3", "urceno_cerp_zuct", "cerp_zuct"})
            s.amounts.emplace_back(a, std::string_view(a) == "zakl_dan1"   ? "1000.00"
                                      : std::string_view(a) == "dan1"      ? "210.00"
                                      : std::string_view(a) == "cerp_zuct" ? "-80.00"
                                                                           : "0.00");
        // The order is fixed: the codes are computed from the sale and become part of the message,
        // and the signature comes last because it covers the finished envelope.
        const auto codes = regclient::computeCodes(cert.key(), regclient::pkpPlaintext(s));
        const std::string xml = regclient::signEnvelope(
            regclient::buildEnvelope(regclient::buildTrzba(s, codes), cert.certificateBase64()), cert.key());
        // Divides the round: from t0 to here is building and signing, from here to the reply is
        // HTTPS. The check of the reply belongs to neither sum, only to the total.
        const auto t1 = Clock::now();
        const auto r = transport.post(setup->sim->url(), xml, 5000);
        sign += t1 - t0;
        post += Clock::now() - t1;
        // A reply alone is not enough. Refused sales would still count towards the loop's rate, so
        // one without a fik ends the measurement.
        if (r.error != regclient::TransportError::None || r.body.find("fik=") == std::string::npos)
            throw std::runtime_error("the bare loop's sale " + std::to_string(j) + " was not accepted");
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    cpuMs = selfCpuMs() - cpuBefore;
    servers.end();
    using Ms = std::chrono::duration<double, std::milli>;
    signMs = Ms(sign).count();
    httpsMs = Ms(post).count();
    return seconds;
}

// Mode 3 and the bare loop in turns, the one first that went second the
// time before, so that a change of the machine's load falls on both.
void Mode3AgainstBareLoop(benchmark::State &state)
{
    // Static because each repetition enters the function anew. Over five repetitions mode 3 goes
    // first in the first, third and fifth, the loop in the other two.
    static int round = 0;
    for (auto _ : state) {
        double dbMs = 0, eetMs = 0, signMs = 0, httpsMs = 0, mode3s = 0, bares = 0, mode3Cpu = 0, bareCpu = 0;
        ServerCpu mode3Servers, bareServers;
        try {
            if (round++ % 2 == 0) {
                mode3s = mode3(dbMs, eetMs, mode3Cpu, mode3Servers);
                bares = bareLoop(signMs, httpsMs, bareCpu, bareServers);
            } else {
                bares = bareLoop(signMs, httpsMs, bareCpu, bareServers);
                mode3s = mode3(dbMs, eetMs, mode3Cpu, mode3Servers);
            }
        } catch (const std::exception &e) {
            // One failure on either side gives up the repetition before any counter is set, since
            // a ratio needs both times.
            state.SkipWithError(e.what());
            return;
        }
        state.counters["mode3_per_s"] = kPending / mode3s;
        state.counters["bare_per_s"] = kPending / bares;
        // Both sides handle the same number of sales, so the ratio of the rates is the inverse
        // ratio of the times: 12 s for the loop and 6 s for mode 3 give 2.0. It is only reported
        // here and does not affect the exit code.
        state.counters["ratio"] = bares / mode3s;
        state.counters["mode3_db_ms"] = dbMs;
        state.counters["mode3_eet_client_ms"] = eetMs;
        state.counters["bare_sign_ms"] = signMs;
        state.counters["bare_https_ms"] = httpsMs;
        // CPU of each party, to tell a busy machine from a slow program.
        state.counters["mode3_cpu_ms"] = mode3Cpu;
        // regpost's own CPU time comes from its timing line, while the servers' is read from /proc
        // around the run.
        state.counters["mode3_sim_cpu_ms"] = mode3Servers.sim;
        state.counters["mode3_dbserver_cpu_ms"] = mode3Servers.database;
        state.counters["bare_cpu_ms"] = bareCpu;
        state.counters["bare_sim_cpu_ms"] = bareServers.sim;
    }
}
BENCHMARK(Mode3AgainstBareLoop)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    try {
        // Lives inside the try block, so the database and the folder are removed on leaving it,
        // also when a benchmark throws, and before the message is printed.
        Setup s;
        setup = &s;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        // Cleared while s still exists, so the pointer does not outlive the object.
        setup = nullptr;
    } catch (const std::exception &e) {
        std::cerr << "regpost-bench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
