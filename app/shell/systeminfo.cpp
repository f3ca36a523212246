/*
 * Collects facts about the computer and the database server and formats them as text lines for
 * display. gatherSystemInfo fills a SystemInfo and leaves a field empty when its source gives
 * nothing; systemLines then puts a fixed text in its place, so the number of lines stays the same.
 * databaseLines asks the server directly with a series of statements and lets db::Error through to
 * the caller.
 */
#include "systeminfo.h"

#include "appcommon/ownaddress.h"
#include "appcommon/sqlvalues.h"

#include <QFile>
#include <QRegularExpression>

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace shell {

namespace {

const QString kUnknown = QStringLiteral("(Unknown)");
const QString kIndent = QStringLiteral("   ");

// The formatter is called only when there is a value, so it need not deal with an empty one.
template <typename T, typename F>
QString shown(const std::optional<T> &v, F format)
{
    return v ? format(*v) : kUnknown;
}

// Lets a plain string go through shown(), which needs a formatter.
QString asText(const QString &s)
{
    return s;
}

// Moves to the first row whose variable_name is name; stays on the first row
// when there is none.
void seekVariable(db::ResultSet &r, const char *name)
{
    // The names are compared exactly, including case, so they must be written as the server spells
    // them. The result must have at least one row, since the fallback seeks row 0; callers test
    // rowCount() first.
    const std::size_t nameCol = r.column("variable_name");
    for (std::size_t i = 0; i < r.rowCount(); ++i)
        if (r.view(i, nameCol) == name) {
            r.seek(i);
            return;
        }
    r.seek(0);
}

}  // namespace

SystemInfo gatherSystemInfo()
{
    SystemInfo info;
    // An empty host name leaves the field unset, so it is shown as unknown and not as a blank
    // line.
    if (const QString host = appcommon::ownHostName(); !host.isEmpty())
        info.computerName = host;
    if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_name)
        info.userName = QString::fromLocal8Bit(pw->pw_name);

    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::optional<qulonglong> total, available;
        // Takes the name before the colon and the first number after it: "MemTotal:  8000 kB"
        // gives MemTotal and 8000. Lines of another shape are skipped.
        const QRegularExpression line(QStringLiteral("^(\\w+):\\s+(\\d+)"));
        // Files of /proc report a size of 0, so atEnd() holds at once: read it whole.
        const QStringList lines = QString::fromLatin1(meminfo.readAll()).split(QLatin1Char('\n'));
        for (const QString &text : lines) {
            const auto m = line.match(text);
            if (!m.hasMatch())
                continue;
            if (m.captured(1) == QLatin1String("MemTotal"))
                total = m.captured(2).toULongLong();
            else if (m.captured(1) == QLatin1String("MemAvailable"))
                available = m.captured(2).toULongLong();
        }
        info.totalMemoryKb = total;
        // The load is the share that is not available: 8000 kB in total with 2000 available gives
        // 6000 * 100 / 8000 = 75. The numbers are unsigned, so min() keeps the subtraction from
        // wrapping round should available exceed the total, and a total of 0 is kept out of the
        // division.
        if (total && available && *total > 0)
            info.memoryLoadPercent = static_cast<int>((*total - std::min(*available, *total)) * 100 / *total);
    }

    utsname u{};
    if (uname(&u) == 0) {
        info.osName = QString::fromLocal8Bit(u.sysname);
        // Only the first two numbers of the kernel release are kept: "6.8.0-45-generic" gives 6
        // and 8. Without a match both stay empty.
        const auto m = QRegularExpression(QStringLiteral("^(\\d+)\\.(\\d+)")).match(QString::fromLatin1(u.release));
        if (m.hasMatch()) {
            info.osMajor = m.captured(1).toInt();
            info.osMinor = m.captured(2).toInt();
        }
    }

#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Returns 0 when the processor does not support the leaf; the vendor then stays unset.
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx)) {
        char vendor[13] = {};
        // Leaf 0 delivers the twelve letters of the vendor in the order EBX, EDX, ECX, so the
        // copies must not be put into register order.
        memcpy(vendor, &ebx, 4);
        memcpy(vendor + 4, &edx, 4);
        memcpy(vendor + 8, &ecx, 4);
        info.cpuVendor = QString::fromLatin1(vendor, 12);
    }
#endif
    // Linux keeps no registered owner or organisation.
    return info;
}

QStringList systemLines(const SystemInfo &i)
{
    const auto num = [](auto n) { return QString::number(n); };
    QStringList lines;
    lines << QStringLiteral("Označení:") << kIndent + shown(i.computerName, asText);
    lines << QStringLiteral("Uživatel:") << kIndent + shown(i.userName, asText);
    lines << QStringLiteral("Paměť:") << kIndent + shown(i.totalMemoryKb, num)
          << kIndent + shown(i.memoryLoadPercent, [](int p) { return QStringLiteral("%1 %").arg(p); }) +
                 QStringLiteral(" obs.");
    // The version is shown only when both parts are known; half a number would mislead.
    lines << QStringLiteral("Oper.systém:") << kIndent + shown(i.osName, asText)
          << kIndent + (i.osMajor && i.osMinor ? QStringLiteral("%1.%2").arg(*i.osMajor).arg(*i.osMinor) : kUnknown);
    lines << QStringLiteral("Procesor:") << kIndent + shown(i.cpuVendor, asText);
    lines << QStringLiteral("Registrován:") << kIndent + shown(i.registeredOwner, asText)
          << kIndent + shown(i.registeredOrganisation, asText);
    return lines;
}

// The results stand in blocks of their own, so each is released before the next statement is sent.
// The first statement that fails ends the function by its exception, and the lines gathered so far
// are lost.
QStringList databaseLines(db::Connection &connection)
{
    QStringList lines;
    {
        db::ResultSet r = connection.query("select @@global.version as vers");
        r.next();
        lines << QStringLiteral("Verze:") << kIndent + sqlvalues::text(r, "vers");
    }
    {
        db::ResultSet r = connection.query("show variables");
        lines << QString();
        if (r.rowCount() > 0) {
            seekVariable(r, "datadir");
            lines << QStringLiteral("Data:") << kIndent + sqlvalues::text(r, "value");
        }
    }
    {
        db::ResultSet r = connection.query("show status");
        if (r.rowCount() > 0) {
            seekVariable(r, "Threads_connected");
            lines << QStringLiteral("Připoj.: ") + sqlvalues::text(r, "value");
        }
    }
    {
        // An account without the PROCESS privilege gets only its own sessions here.
        db::ResultSet r = connection.query("show processlist");
        while (r.next())
            lines << kIndent + sqlvalues::text(r, "user") << kIndent + sqlvalues::text(r, "host");
    }
    {
        db::ResultSet r = connection.query("show table status");
        lines << QStringLiteral("Tabulky:");
        while (r.next()) {
            // The text between the first and second colon of the comment is taken as the free
            // space: "InnoDB free: 4096 kB" gives "4096 kB". A comment without a colon gives an
            // empty text.
            const QString comment = sqlvalues::text(r, "comment");
            lines << sqlvalues::text(r, "name").toUpper()
                  << kIndent + sqlvalues::text(r, "rows") + QStringLiteral(" řád.")
                  << kIndent + comment.section(QLatin1Char(':'), 1, 1).trimmed() + QStringLiteral(" vol.");
        }
    }
    return lines;
}

}  // namespace shell
