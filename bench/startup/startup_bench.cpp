// The main window against the mariadb client fetching the same rows, in one
// run, interleaved, for centre 01 and for "00", on the million-line book and
// on a book three times as large (both made by pokladna-gen, 10 centres):
//   (a) process start -> main window ready: its lists show their rows and a
//       key has been answered (no splash, no splash minimum);
//   (b) the cashier switching the centre on the settings page and back
//       (01 -> 00 -> 01, or 00 -> 01 -> 00), the lists rebuilt;
// and the peak memory (VmHWM) of the window's process against the client's.
// The client runs the statements of the lists (receipts, expenditures, the
// selection of today) and of the type lists with `mariadb --batch`.
//
//   startup-bench [--database NAME] [--lines N] [--big NAME] [--big-lines N] [--rounds N]
// The server comes from POKLADNA_TEST_DB_HOST/PORT/USER/PASSWORD; the books
// are filled on the first run (that takes a while).
#include "benchdb/benchdb.h"
#include "register/liststatements.h"
#include "shell/dialogs.h"
#include "shell/mainwindow.h"
#include "shell/settingspage.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Copied by spawn, which hands its child this process's environment plus extra entries.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock on Linux counts from one origin for the whole machine, so a stamp printed by
// the window child can be subtracted from one taken in the parent. A wall clock could jump between
// the two.
std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// A variable that is set but empty counts as unset and yields the fallback.
std::string env(const char *name, const char *fallback = "")
{
    const char *v = std::getenv(name);
    return v && *v ? v : fallback;
}

// A "Key:  N kB" line of /proc/<pid>/status; 0 when the process has gone.
long statusKb(const std::string &process, const char *key)
{
    std::ifstream status("/proc/" + process + "/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return 0;
}

long vmHwmKb()
{
    return statusKb("self", "VmHWM");
}

// ------------------------------------------------------------ window child

class SilentDialogs : public shell::Dialogs {
public:
    // Nobody is there to close a dialog, so each request is answered at once. The text goes to
    // stderr, which spawn does not redirect, and so stays out of the line the parent parses.
    int message(const shell::MessageRequest &r) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return 1;
    }
    std::optional<QString> input(const shell::InputRequest &) override { return std::nullopt; }
};

void settle()
{
    // The paint of the lists, the pages it asks for, their paint.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A key to the focused list, as the cashier presses it.
bool answersKey(QWidget &window)
{
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : window.focusWidget();
    auto *list = qobject_cast<QAbstractItemView *>(focus);
    if (!list)
        return false;
    const int before = list->currentIndex().row();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &up);
    settle();
    return before <= 0 || list->currentIndex().row() == before - 1;
}

// The newest line shown in a side list, read as the window shows it.
QString newestShown(const MainWindow &w, shell::List list)
{
    const registry::CashBookModel &m = w.rows(list);
    return m.rowCount() ? m.data(m.index(m.rowCount() - 1, 0)).toString() : QStringLiteral("(none)");
}

int runWindow(int argc, char *argv[], const QString &database, const QString &centre)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("pokladna"));
    const QString program = dir.filePath(QStringLiteral("pokladna/tilo05"));
    QFile(program).open(QIODevice::WriteOnly);
    QFile ini(dir.filePath(QStringLiteral("varnel05.ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write(
        QStringLiteral("[LogOn]\r\nIP=%1\r\nSQLport=%2\r\nUser=%3\r\nPassword=%4\r\nDatabase=%5\r\nCisloPC=99\r\n")
            .arg(QString::fromStdString(env("POKLADNA_TEST_DB_HOST")),
                 QString::fromStdString(env("POKLADNA_TEST_DB_PORT")),
                 QString::fromStdString(env("POKLADNA_TEST_DB_USER")),
                 QString::fromStdString(env("POKLADNA_TEST_DB_PASSWORD")), database)
            .toUtf8());
    ini.close();
    QFile settings(dir.filePath(QStringLiteral("pokladna/tilo05.INI")));
    settings.open(QIODevice::WriteOnly);
    settings.write("[TForm1]\r\ncst_Text=" + centre.toUtf8() + "\r\n");
    settings.close();

    SilentDialogs dialogs;
    StartOptions options;
    options.programFile = program;
    options.showSplash = false;
    options.splashMinimumSeconds = 0;
    options.readTimeoutSeconds = 600;
    MainWindow window(options, &dialogs);
    if (!window.start())
        return 1;
    settle();
    const bool keyed = answersKey(window);
    const std::int64_t ready = nowNs();
    const long hwmReady = vmHwmKb();
    const long anonReady = statusKb("self", "RssAnon");
    const QString receipt = newestShown(window, shell::List::Receipts);
    const QString expenditure = newestShown(window, shell::List::Expenditures);
    const int receipts = window.rows(shell::List::Receipts).rowCount();

    // The switch on the settings page: to the other centre and back.
    auto *page = window.findChild<shell::SettingsPage *>();
    const QString other = centre == QLatin1String("00") ? QStringLiteral("01") : QStringLiteral("00");
    const std::int64_t switchStart = nowNs();
    for (const QString &c : {other, centre}) {
        page->setCentre(c);
        window.centreEdited();
    }
    settle();
    const bool keyedAfter = answersKey(window);
    const std::int64_t switched = nowNs();
    std::printf("ready_ns %lld hwm_ready_kb %ld anon_ready_kb %ld switch_ns %lld hwm_kb %ld keys %d receipts %d "
                "newest %s/%s\n",
                static_cast<long long>(ready), hwmReady, anonReady, static_cast<long long>(switched - switchStart),
                vmHwmKb(), keyed && keyedAfter ? 1 : 0, receipts, qPrintable(receipt), qPrintable(expenditure));
    std::fflush(stdout);
    window.close();
    return 0;
}

// ------------------------------------------------------------ parent

struct Child {
    std::string out;
    std::int64_t startedNs = 0, endedNs = 0;
    long maxRssKb = 0;
    long maxAnonKb = 0;  // sampled peak of RssAnon: what the process holds itself, libraries' code aside
    // The raw status from wait4, not an exit code; 0 means a normal exit with code 0.
    int status = 0;
};

Child spawn(const std::vector<std::string> &args, const std::vector<std::string> &extraEnv = {})
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char **e = environ; *e; ++e)
        envStrings.emplace_back(*e);
    envStrings.insert(envStrings.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char *> envp;
    for (std::string &e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    Child c;
    pid_t pid = 0;
    c.startedNs = nowNs();
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        throw std::runtime_error("cannot start " + args[0]);
    }
    // Sampled every millisecond until the child ends: the same for the window and the client.
    std::atomic<bool> ended{false};
    std::thread sampler([&] {
        while (!ended.load()) {
            c.maxAnonKb = std::max(c.maxAnonKb, statusKb(std::to_string(pid), "RssAnon"));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    char buffer[65536];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        if (c.out.size() < 4096)
            c.out.append(buffer, static_cast<std::size_t>(std::min<ssize_t>(n, 4096)));
    close(pipeFds[0]);
    // Its output has ended with it: stop before its pid can be taken again.
    ended = true;
    sampler.join();
    rusage usage{};
    wait4(pid, &c.status, 0, &usage);
    c.endedNs = nowNs();
    c.maxRssKb = usage.ru_maxrss;
    return c;
}

// The statement with its parameters written in, for the client (the values
// are the program's own: centre codes and time stamps).
std::string literal(const registry::Statement &s)
{
    // Question marks are replaced from left to right, one parameter each; those beyond the last
    // parameter stay as they are. The scan does not know quotes, so a statement must not carry a
    // question mark inside quoted text.
    std::string out;
    std::size_t next = 0;
    for (char ch : s.sql) {
        if (ch != '?' || next >= s.params.size()) {
            out += ch == '\r' ? ' ' : ch;
            continue;
        }
        std::visit(
            [&](const auto &v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    out += '\'';
                    for (char c : v) {
                        // A backslash goes before quotes and backslashes, which the server
                        // understands in its default SQL mode: a'b becomes 'a\'b'.
                        if (c == '\'' || c == '\\')
                            out += '\\';
                        out += c;
                    }
                    out += '\'';
                } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, double>) {
                    // For a double, to_string writes six decimals: 2.5 becomes 2.500000.
                    out += std::to_string(v);
                } else if constexpr (std::is_same_v<T, db::DateTime>) {
                    out += "'" + v.toString() + "'";
                } else {
                    out += "NULL";
                }
            },
            s.params[next++]);
    }
    // The semicolon lets several statements be joined into the single -e argument of the client.
    return out + ";\n";
}

// What the window reads for a centre: both side lists whole, the selection
// of today and the type lists.
std::string windowStatements(const QString &centre, bool atStart)
{
    // A period of one day: both ends are today.
    registry::Period today;
    today.from = today.to = QDate::currentDate();
    // The third argument is true only for the first load with all centres; a switch to all centres
    // passes false.
    std::string sql = literal(registry::sideListStatement('P', centre, atStart && centre == registry::kAllCentres)) +
                      literal(registry::sideListStatement('V', centre, atStart && centre == registry::kAllCentres));
    sql += literal(atStart ? registry::selectionAtStart(centre, today)
                           : registry::selectionForPeriod(centre, today, registry::PeriodColumn::EntryTime, {}));
    for (const char typ : {'P', 'V'}) {
        registry::Statement types;
        types.sql = "select * from pokl_typd where typ = \"" + std::string(1, typ) + "\"";
        // With all centres the type list has no centre condition and therefore no parameter for
        // literal to fill in.
        if (centre != registry::kAllCentres) {
            types.sql += " and stredisko = ?";
            types.params.push_back(db::text(centre.toStdString()));
        }
        types.sql += " order by popis collate cp1250_general_ci";
        sql += literal(types);
    }
    return sql;
}

Child runClient(const std::string &database, const std::string &statements)
{
    // The password travels in the environment, so it neither shows in the argument list nor makes
    // the client prompt for it.
    return spawn({"mariadb", "--batch", "--host", env("POKLADNA_TEST_DB_HOST", "127.0.0.1"), "--port",
                  env("POKLADNA_TEST_DB_PORT", "3306"), "--user", env("POKLADNA_TEST_DB_USER", "root"), database, "-e",
                  statements},
                 {"MYSQL_PWD=" + env("POKLADNA_TEST_DB_PASSWORD")});
}

// Compares whole words, so "hwm_kb" does not match "hwm_ready_kb". In "ready_ns 500 hwm_ready_kb
// 900" the name "ready_ns" gives 500. A missing name gives -1, which main uses to notice a window
// that printed no result.
std::int64_t field(const std::string &out, const std::string &name)
{
    std::istringstream in(out);
    for (std::string word; in >> word;)
        if (word == name) {
            std::int64_t v = 0;
            in >> v;
            return v;
        }
    return -1;
}

// Takes a copy, so sorting leaves the samples in round order. An odd count gives the middle value,
// an even one the mean of the two middle ones: 1, 4, 9, 10 gives 6.5. No values give 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Samples {
    std::vector<double> windowStart, clientStart, windowSwitch, clientSwitch, windowMemory, clientMemory,
        windowSwitchMemory, clientSwitchMemory, windowOwn, clientOwn, windowOwnReady, clientOwnStart;
};

}  // namespace

int main(int argc, char *argv[])
{
    std::string book = "bench_pokladna", big = "bench_pokladna_3m", empty = "bench_pokladna_empty";
    long long lines = 1000000, bigLines = 3000000;
    int rounds = 5;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--window" && i + 2 < argc)
            return runWindow(argc, argv, QString::fromLocal8Bit(argv[i + 1]), QString::fromLocal8Bit(argv[i + 2]));
        if (a == "--database")
            book = argv[++i];
        else if (a == "--big")
            big = argv[++i];
        else if (a == "--lines")
            lines = std::stoll(argv[++i]);
        else if (a == "--big-lines")
            bigLines = std::stoll(argv[++i]);
        else if (a == "--rounds")
            rounds = std::max(1, std::stoi(argv[++i]));
    }
    try {
        for (const auto &[name, count] : {std::pair{book, lines}, std::pair{big, bigLines}, std::pair{empty, 0LL}}) {
            benchdb::Options o;
            o.database = name;
            o.lines = count;
            benchdb::prepare(o, "startup-bench");
        }
    } catch (const std::exception &e) {
        std::cerr << "startup-bench: " << e.what() << "\n";
        return 1;
    }

    const std::string self = argv[0];
    const std::vector<std::string> books{book, big};
    const std::vector<std::string> centres{"01", "00"};
    std::map<std::pair<std::string, std::string>, Samples> samples;
    std::vector<double> baseline;  // VmHWM of the window over an empty book: Qt's own
    // Round 0 warms the server's caches (and adds a missing list index); it is not counted.
    for (int round = 0; round <= rounds; ++round) {
        const Child bare = spawn({self, "--window", empty, "01"});
        if (round > 0)
            baseline.push_back(static_cast<double>(field(bare.out, "hwm_ready_kb")) / 1024.0);
        for (const std::string &db : books) {
            for (const std::string &centre : centres) {
                const QString c = QString::fromStdString(centre);
                const QString other = centre == "00" ? QStringLiteral("01") : QStringLiteral("00");
                const Child w = spawn({self, "--window", db, centre});
                const Child start = runClient(db, windowStatements(c, true));
                const Child change = runClient(db, windowStatements(other, false) + windowStatements(c, false));
                const std::int64_t ready = field(w.out, "ready_ns");
                if (w.status != 0 || ready < 0 || start.status != 0 || change.status != 0) {
                    std::cerr << "startup-bench: a run failed: " << w.out << "\n";
                    return 1;
                }
                if (round == 0) {
                    std::printf("%s centre %s: %s", db.c_str(), centre.c_str(), w.out.c_str());
                    continue;
                }
                Samples &s = samples[{db, centre}];
                const auto ms = [](std::int64_t ns) { return static_cast<double>(ns) / 1e6; };
                const auto mb = [](std::int64_t kb) { return static_cast<double>(kb) / 1024.0; };
                s.windowStart.push_back(ms(ready - w.startedNs));
                s.clientStart.push_back(ms(start.endedNs - start.startedNs));
                s.windowSwitch.push_back(ms(field(w.out, "switch_ns")));
                s.clientSwitch.push_back(ms(change.endedNs - change.startedNs));
                s.windowMemory.push_back(mb(field(w.out, "hwm_ready_kb")));
                s.windowSwitchMemory.push_back(mb(field(w.out, "hwm_kb")));
                s.clientMemory.push_back(mb(start.maxRssKb));
                s.clientSwitchMemory.push_back(mb(change.maxRssKb));
                s.windowOwn.push_back(mb(w.maxAnonKb));
                s.windowOwnReady.push_back(mb(field(w.out, "anon_ready_kb")));
                s.clientOwnStart.push_back(mb(start.maxAnonKb));
                s.clientOwn.push_back(mb(std::max(start.maxAnonKb, change.maxAnonKb)));
            }
        }
    }

    std::printf("\nmedians of %d interleaved rounds (window / mariadb --batch client, same rows):\n", rounds);
    std::printf("%-20s %-6s %10s %10s %7s %10s %10s %7s %9s %9s %7s %9s %9s\n", "book", "centre", "start ms",
                "client ms", "ratio", "switch ms", "client ms", "ratio", "peak MB", "client", "ratio", "peak* MB",
                "client*");
    for (const std::string &db : books)
        for (const std::string &centre : centres) {
            const Samples &s = samples[{db, centre}];
            const double ws = median(s.windowStart), cs = median(s.clientStart), ww = median(s.windowSwitch),
                         cw = median(s.clientSwitch), wm = median(s.windowMemory), cm = median(s.clientMemory);
            std::printf("%-20s %-6s %10.0f %10.0f %7.2f %10.0f %10.0f %7.2f %9.1f %9.1f %7.2f %9.1f %9.1f\n",
                        db.c_str(), centre.c_str(), ws, cs, ws / cs, ww, cw, ww / cw, wm, cm, wm / cm,
                        median(s.windowSwitchMemory), median(s.clientSwitchMemory));
        }
    std::printf("(peak: VmHWM of the window's process when ready, max RSS of the client fetching the start's rows;\n"
                " peak*: the window after the switch, the client fetching the switch's rows)\n");
    const double bare = median(baseline);
    std::printf("the window over an empty book: %.1f MB (Qt, fonts, widgets); above it:\n", bare);
    for (const std::string &db : books)
        for (const std::string &centre : centres) {
            const Samples &s = samples[{db, centre}];
            std::printf("%-20s %-6s window %.1f MB above the empty book, client %.1f MB\n", db.c_str(), centre.c_str(),
                        median(s.windowSwitchMemory) - bare, median(s.clientMemory));
        }
    std::printf("own memory (RssAnon, the libraries' code aside): the window when ready / the client's sampled peak "
                "over the start's rows; over start and switch, both sampled:\n");
    for (const std::string &db : books)
        for (const std::string &centre : centres) {
            const Samples &s = samples[{db, centre}];
            const double wr = median(s.windowOwnReady), cr = median(s.clientOwnStart);
            const double wo = median(s.windowOwn), co = median(s.clientOwn);
            std::printf(
                "%-20s %-6s start: window %.1f MB, client %.1f MB, ratio %.2f; with the switch: %.1f / %.1f MB, "
                "ratio %.2f\n",
                db.c_str(), centre.c_str(), wr, cr, wr / cr, wo, co, wo / co);
        }
    for (const std::string &centre : centres) {
        const double small = median(samples[{book, centre}].windowStart);
        const double large = median(samples[{big, centre}].windowStart);
        const double smallSwitch = median(samples[{book, centre}].windowSwitch);
        const double largeSwitch = median(samples[{big, centre}].windowSwitch);
        std::printf("centre %s: %s / %s start %.2f, switch %.2f\n", centre.c_str(), big.c_str(), book.c_str(),
                    large / small, largeSwitch / smallSwitch);
    }
    return 0;
}
