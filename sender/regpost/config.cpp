#include "config.h"

#include "common/inifile.h"

#include <algorithm>

namespace regpost {

namespace {

long long integer(const ini::IniFile &file, const char *section, const char *key, long long fallback)
{
    const auto text = file.value(section, key);
    if (!text)
        return fallback;
    return ini::parseInteger(*text).value_or(fallback);
}

// A value of SSL that is neither 0 nor 1 is refused rather than read as
// "off": a typing error must not send the database's traffic in clear.
void readTls(const ini::IniFile &file, const std::filesystem::path &folder, db::ConnectOptions &d)
{
    const std::string ssl = file.value("MySql", "SSL", "");
    if (ssl != "" && ssl != "0" && ssl != "1")
        throw std::runtime_error("klíč SSL v regpost.ini má hodnotu \"" + ssl +
                                 "\"; platí 1 (šifrované spojení s databází) nebo 0");
    d.tls = ssl == "1";
    const auto path = [&](const char *key) {
        const std::string value = file.value("MySql", key, "");
        return value.empty() ? value : (folder / value).lexically_normal().string();
    };
    d.tlsCaFile = path("SSLCA");
    d.tlsCertFile = path("SSLCert");
    d.tlsKeyFile = path("SSLKey");
}

}  // namespace

std::optional<Config> loadConfig(const std::filesystem::path &path)
{
    const ini::IniFile file = ini::IniFile::load(path.string());
    if (!file.exists())
        return std::nullopt;

    Config c;
    db::ConnectOptions &d = c.database;
    d.host = file.value("MySql", "IP", "");
    d.user = file.value("MySql", "User", "");
    d.password = file.value("MySql", "Password", "");
    d.database = file.value("MySql", "Database", "");
    // Every update carries a signed message of some kilobytes; compressing
    // it costs both ends more time than it saves on a local network.
    d.compress = false;
    d.connectTimeoutSeconds = kDatabaseConnectTimeoutSeconds;
    d.readTimeoutSeconds = kDatabaseReadTimeoutSeconds;
    d.writeTimeoutSeconds = kDatabaseWriteTimeoutSeconds;
    // A port the network cannot have is as unusable as letters.
    const long long port = integer(file, "MySql", "Port", kDefaultPort);
    d.port = port > 0 && port <= 65535 ? static_cast<unsigned>(port) : kDefaultPort;
    readTls(file, path.parent_path(), d);
    try {
        d.fallbacks = db::parseServerList(file.value("MySql", "Zalozni", ""), d.port);
    } catch (const db::Error &e) {
        throw std::runtime_error(std::string("klíč Zalozni v regpost.ini: ") + e.what());
    }

    EetSettings &e = c.eet;
    e.url = file.value("EET", "URL", kDefaultUrl);
    // Zero or less would let a send wait without limit while the cash
    // register waits for us; a longer wait than the cap likewise holds it.
    const long long timeout = integer(file, "EET", "Timeout", kDefaultTimeoutMs);
    e.timeoutMs = timeout <= 0 ? kDefaultTimeoutMs : static_cast<int>(std::min<long long>(timeout, kMaxTimeoutMs));
    e.dic = file.value("EET", "DIC", "");
    e.certHeslo = file.value("EET", "CertHeslo", "");
    e.certSoubor = file.value("EET", "CertSoubor", "");
    e.overeni = integer(file, "EET", "Overeni", 1) != 0;
    e.idProvoz = file.value("EET", "IdProvoz", "");
    e.idKasa = file.value("EET", "IdKasa", "");
    e.caSoubor = file.value("EET", "CaSoubor", "");
    // The cash register starts the sender in its own working folder; the
    // admin puts the CA beside regpost.ini.
    const std::string podpisCa = file.value("EET", "PodpisCA", "");
    if (!podpisCa.empty()) {
        const std::filesystem::path p(podpisCa);
        e.podpisCa = p.is_absolute() ? podpisCa : (path.parent_path() / p).string();
    }
    return c;
}

}  // namespace regpost
