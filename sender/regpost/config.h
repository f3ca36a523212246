#pragma once
// regpost.ini beside the executable: the database to use and what to send to
// EET. Each operation reads it anew; the sender never writes it.

#include "db/db.h"

#include <filesystem>
#include <optional>
#include <string>

namespace regpost {

inline constexpr const char *kDefaultUrl = "https://pg.eet.cz:443/eet/services/EETServiceSOAP/v3";
inline constexpr int kDefaultTimeoutMs = 2000;
inline constexpr unsigned kDefaultPort = 3306;

// The cash register waits for every run, so each wait of a run has a limit:
// the sender's statements are small, a server silent for this long is not
// coming back in time. A run ends at the latest one limit after the server
// went silent.
inline constexpr unsigned kDatabaseConnectTimeoutSeconds = 5;
inline constexpr unsigned kDatabaseReadTimeoutSeconds = 10;
inline constexpr unsigned kDatabaseWriteTimeoutSeconds = 10;
// EET answers within seconds or not at all; a larger Timeout would only hold
// the till.
inline constexpr int kMaxTimeoutMs = 30000;

struct EetSettings {
    std::string url = kDefaultUrl;
    int timeoutMs = kDefaultTimeoutMs;  // at most kMaxTimeoutMs
    std::string dic;
    std::string certHeslo;  // secret: never printed
    std::string certSoubor;
    bool overeni = true;
    std::string idProvoz;
    std::string idKasa;
    std::string caSoubor;  // private CA for the TLS check; empty: system store
    // PodpisCA: the CA that must have issued the certificate signing the
    // service's answers, relative to regpost.ini's folder; empty: answers are
    // not verified.
    std::string podpisCa;
};

struct Config {
    db::ConnectOptions database;  // password inside: never printed
    EetSettings eet;
};

// Reads the file; nothing when it does not exist. Missing, empty or
// non-numeric integers take their defaults. Throws std::runtime_error when
// the file exists but cannot be read.
std::optional<Config> loadConfig(const std::filesystem::path &path);

}  // namespace regpost
