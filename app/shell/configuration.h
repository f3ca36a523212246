// Where the cash register finds its configuration: the suite's shared file
// varnel05.ini one folder above the program, and the program's own settings
// file named after the executable.
#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace shell {

// A configuration value the program cannot work with; the text is meant
// for the user.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Database access and workstation number of section "LogOn".
struct LogOn {
    QString host = QStringLiteral("localhost");
    QString password;  // the deployment's default, see defaultDatabasePassword()
    QString user = QStringLiteral("root");
    QString sqlPort = QStringLiteral("3306");
    QString openPort;
    QString database = QStringLiteral("varnel");
    QString cisloPC = QStringLiteral("00");
    // TLS to the server: "SSL" as written, the files made absolute against
    // the folder of varnel05.ini.
    QString ssl;
    QString sslCa;
    QString sslCert;
    QString sslKey;
    QString zalozni;  // further cluster nodes, "host:port, ..."
};

// "SSL": empty or 0 is off, 1 on; anything else is refused, so that a typing
// error never means clear text.
bool tlsWanted(const QString &ssl);

// The build setting that stands for the deployment's default password.
QString defaultDatabasePassword();

QString sharedConfigPath(const QString &programDir);
// programFile is the executable; its extension (if any) becomes ".INI".
QString settingsFilePath(const QString &programFile);

// Defaults, then every key of "LogOn" that the file holds. A missing file or
// section leaves the defaults.
LogOn readLogOn(const QString &sharedFile);

// The last parameter beginning with "/D:" (any case) names the database:
// its characters 4 to 53. Without one, current stays.
QString databaseFromArguments(const QStringList &arguments, const QString &current);

// "SQLport" as a port number; a value that is not a decimal port is refused.
unsigned portNumber(const QString &sqlPort);

// "_pokl" + the workstation number, refused when it cannot name a table.
QString workingTableName(const QString &cisloPC);

// "cst_Text" of section "TForm1" of the settings file, "00" when missing.
QString storedCentre(const QString &settingsFile);

}  // namespace shell
