#pragma once
// The sender's four operations on table eet. Each reads regpost.ini anew and
// opens a database connection of its own; failures throw (db::Error,
// regclient::CertificateError, std::runtime_error) for the caller's failure
// path.

#include "db/db.h"
#include "timing.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace regpost {

// Fields 1 to 16 of a mode-1 argument: receipt number, sale time, total,
// then the 13 amounts from zakl_nepodl_dph to cerp_zuct.
using SaleFields = std::array<std::string, 16>;

class Sender {
public:
    // folder: where regpost.ini lives (the executable's folder); notes: where
    // a send says that answers go unverified (none: nowhere).
    Sender(const std::filesystem::path &folder, Timing &timing, std::ostream *notes = nullptr);

    // Stores the sale as a new row and sends it. Returns the FIK, else the
    // PKP, or "neni_ini" / "zadna_data".
    std::string registerSale(const SaleFields &fields);

    // Sends the row just inserted with this id (first sending).
    std::string sendRow(std::int64_t id);

    // Pending sales of the database (all) or of this premises; -1 without
    // regpost.ini.
    int countPending(bool all);

    // Sends the pending sales again; returns how many obtained a FIK, -1
    // without regpost.ini.
    int resendPending(bool all);

private:
    std::filesystem::path ini_;
    Timing &timing_;
    std::ostream *notes_;
};

// A sale time as the cash register sends it: "yyyy-mm-dd hh:mm:ss", a real
// calendar moment.
std::optional<db::DateTime> parseSaleTime(std::string_view text);

// An amount as the cash register sends it: decimal, '.' separator, optional
// leading '-', and rounded to hellers within the message's range (below
// 100 000 000 either way).
bool isAmount(std::string_view text);

// dat_prijeti from the service's reception time: its first 19 characters
// with 'T' as a blank; nothing when those are not a date-time.
std::optional<db::DateTime> receptionTime(std::string_view datPrijeti);

}  // namespace regpost
