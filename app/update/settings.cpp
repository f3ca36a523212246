/*
 * Fills the settings by layering two INI files over the built-in defaults.
 */
#include "settings.h"

#include "common/inifile.h"

#include <QFile>

namespace update {

namespace {

ini::IniFile loadIni(const QString &path)
{
    return ini::IniFile::loadOrEmpty(QFile::encodeName(path).toStdString());
}

}  // namespace

UpdateSettings readUpdateSettings(const QString &settingsFile, const QString &sharedFile)
{
    const ini::IniFile own = loadIni(settingsFile);
    const ini::IniFile shared = loadIni(sharedFile);
    UpdateSettings s;
    // target enters with the built-in default, and each lookup's result is the default of the
    // next: port "21", with "2121" in the own file and no entry in the shared one, becomes "2121".
    const auto read = [&](const char *key, QString &target) {
        const std::string first = own.value("LogOn", key, target.toStdString());
        target = QString::fromStdString(shared.value("LogOn", key, first));
    };
    read("FTP", s.host);
    read("FTPuser", s.user);
    read("FTPpassword", s.password);
    read("FTPport", s.port);
    read("FTPpassive", s.passive);
    read("UpdateKey", s.key);
    return s;
}

}  // namespace update
