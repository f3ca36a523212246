// Opening the program's database connection, the start record in the
// suite's start log, and the upkeep that brings older databases up to date.
#pragma once

#include "db/db.h"

#include <QDateTime>
#include <QString>

#include <array>

namespace shell {

struct ConnectRequest {
    db::ConnectOptions options;  // host, user, password, socket, time-out
    QString sqlPort;             // "SQLport"
    QString openPort;            // "OPENport", empty = no probe
    QString workstation;         // "CisloPC"
    QString centre = QStringLiteral("00");
    QString module = QStringLiteral("Pokladna");
    QString database;
    QString programFile;  // the executable, for its time and version
};

struct StartRecord {
    QString address;  // first IPv4 address of the own host name
    QString userName;
    QString computerName;
    QDateTime programTime;  // modification time of the program file
    QString version;        // major.minor.release.build
    QDateTime now;
};

StartRecord gatherStartRecord(const QString &programFile);

// Connects and writes the start record. False when the server answers on the
// open port, cannot be reached, refuses the login or the record; the reason
// is kept in *reason for the log of whoever calls.
bool connectToServer(db::Connection &connection, const ConnectRequest &request, QString *reason = nullptr);
// Same, with the start record given (tests fix its values).
bool connectToServer(db::Connection &connection, const ConnectRequest &request, const StartRecord &record,
                     QString *reason = nullptr);

// Adds a column when the table lacks it. True when it was added.
bool Doplnstruk(db::Connection &connection, const QString &table, const QString &column, const QString &type, int width,
                const QString &nullClause, const QString &defaultValue);

// Renumbers cidokrok of 2009 from 1 per centre, after cidokrok was added.
void Uprav(db::Connection &connection);

struct UpkeepColumn {
    const char *table;
    const char *column;
    const char *type;
    int width;
    const char *nullClause;
    const char *defaultValue;
};

// The columns older databases may lack, in the order they are added.
extern const std::array<UpkeepColumn, 12> kUpkeepColumns;

// Creates pokl_cislovani, the row per centre that serialises the numbering
// of vouchers, when the database lacks it.
void ensureNumberingTable(db::Connection &connection);

// Adds the index the lists of all centres are read in (ix_pokladna_seznam_vse)
// when the database lacks it.
void ensureListIndexes(db::Connection &connection);

// The numbering table, the list index, then Doplnstruk for every column above, then Uprav
// when cidokrok was added.
// Returns the number of columns added. Throws db::Error.
int upkeepSchema(db::Connection &connection);

}  // namespace shell
