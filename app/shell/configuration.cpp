/*
 * Finds the two configuration files and turns their text into values the program can use.
 * readLogOn() collects the raw strings over the defaults without judging them. The port, the TLS
 * switch and the workstation number are checked only when portNumber(), tlsWanted() and
 * workingTableName() are called, each throwing ConfigError with a text for the user. Nothing is
 * cached, so each read goes to the file again.
 */
#include "configuration.h"

#include "buildconfig.h"
#include "common/inifile.h"
#include "db/db.h"

#include <QDir>
#include <QFileInfo>

namespace shell {

namespace {

ini::IniFile loadIni(const QString &path)
{
    return ini::IniFile::loadOrEmpty(QFile::encodeName(path).toStdString());
}

}  // namespace

QString defaultDatabasePassword()
{
    return QString::fromUtf8(POKLADNA_DEFAULT_DB_PASSWORD);
}

QString sharedConfigPath(const QString &programDir)
{
    // cleanPath() resolves the ".." in the text alone, without following links: "/opt/kasa/bin"
    // gives "/opt/kasa/varnel05.ini".
    return QDir::cleanPath(programDir + QStringLiteral("/../varnel05.ini"));
}

QString settingsFilePath(const QString &programFile)
{
    const QFileInfo info(programFile);
    // Only what follows the last dot counts as the extension: "kasa.exe" gives "kasa.INI" and
    // "kasa.2.exe" gives "kasa.2.INI".
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.absoluteDir().filePath(base + QStringLiteral(".INI"));
}

LogOn readLogOn(const QString &sharedFile)
{
    LogOn logOn;
    logOn.password = defaultDatabasePassword();
    const ini::IniFile file = loadIni(sharedFile);
    // Leaves the target alone when the key has no value, which is how the defaults survive. They
    // must therefore be in place before the first read.
    const auto read = [&](const char *key, QString &target) {
        if (auto v = file.value("LogOn", key))
            target = QString::fromStdString(*v);
    };
    read("IP", logOn.host);
    read("Password", logOn.password);
    read("User", logOn.user);
    read("SQLport", logOn.sqlPort);
    read("OPENport", logOn.openPort);
    read("Database", logOn.database);
    read("CisloPC", logOn.cisloPC);
    read("SSL", logOn.ssl);
    read("Zalozni", logOn.zalozni);
    const QDir folder = QFileInfo(sharedFile).absoluteDir();
    const auto readFile = [&](const char *key, QString &target) {
        read(key, target);
        // An empty entry must stay empty, because absoluteFilePath() would turn it into the folder
        // itself. "certs/ca.pem" is taken from the ini file's folder, while an absolute path is
        // kept.
        if (!target.isEmpty())
            target = QDir::cleanPath(folder.absoluteFilePath(target));
    };
    readFile("SSLCA", logOn.sslCa);
    readFile("SSLCert", logOn.sslCert);
    readFile("SSLKey", logOn.sslKey);
    return logOn;
}

bool tlsWanted(const QString &ssl)
{
    // Blanks around the value do not matter, so " 1 " turns TLS on. Words such as "true" match
    // neither case and reach the throw.
    const QString v = ssl.trimmed();
    if (v.isEmpty() || v == QLatin1String("0"))
        return false;
    if (v == QLatin1String("1"))
        return true;
    throw ConfigError(
        QStringLiteral(
            "'%1' není platná hodnota klíče SSL v souboru varnel05.ini (1 = šifrované spojení, 0 = bez něj).")
            .arg(ssl)
            .toStdString());
}

QString databaseFromArguments(const QStringList &arguments, const QString &current)
{
    QString database = current;
    // The loop runs on after a match, which lets the last one win. A bare "/D:" yields an empty
    // name, not the current one.
    for (const QString &arg : arguments)
        if (arg.left(3).toUpper() == QLatin1String("/D:"))
            database = arg.mid(3, 50);
    return database;
}

unsigned portNumber(const QString &sqlPort)
{
    bool ok = false;
    // Base 10 is fixed, so "03306" is 3306 and not octal. Empty text, a minus sign or trailing
    // letters make the conversion fail; 65536 converts but fails the range test.
    const uint port = sqlPort.trimmed().toUInt(&ok, 10);
    if (!ok || port == 0 || port > 65535)
        throw ConfigError(QStringLiteral("'%1' není platné číslo portu (SQLport v souboru varnel05.ini).")
                              .arg(sqlPort)
                              .toStdString());
    return port;
}

QString workingTableName(const QString &cisloPC)
{
    // A table name cannot be bound as a statement parameter, so its characters are checked here.
    // The whole name is tested, prefix included: "07" gives "_pokl07".
    const QString name = QStringLiteral("_pokl") + cisloPC;
    if (!db::isValidIdentifier(name.toStdString()))
        throw ConfigError(QStringLiteral("Číslo PC \"%1\" v souboru varnel05.ini nelze použít v názvu pracovní "
                                         "tabulky: povolena jsou jen písmena bez diakritiky, číslice a podtržítko.")
                              .arg(cisloPC)
                              .toStdString());
    return name;
}

QString storedCentre(const QString &settingsFile)
{
    return QString::fromStdString(loadIni(settingsFile).value("TForm1", "cst_Text", "00"));
}

}  // namespace shell
