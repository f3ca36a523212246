// The lines of the "MySql" and "System" tabs of the about page.
#pragma once

#include "db/db.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace shell {

// Values the computer delivers; nothing where it has none.
struct SystemInfo {
    std::optional<QString> computerName, userName;
    std::optional<qulonglong> totalMemoryKb;
    std::optional<int> memoryLoadPercent;
    std::optional<QString> osName;
    std::optional<int> osMajor, osMinor;
    std::optional<QString> cpuVendor;
    std::optional<QString> registeredOwner, registeredOrganisation;
};

// gethostname, getpwuid, /proc/meminfo, uname, CPUID.
SystemInfo gatherSystemInfo();
QStringList systemLines(const SystemInfo &info);

// The server's version, data folder, connections, sessions and tables.
// Throws db::Error when the server refuses a statement.
QStringList databaseLines(db::Connection &connection);

}  // namespace shell
