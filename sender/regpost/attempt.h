#pragma once
// One attempt at a sale: what a send reads of a row of eet, the exchange
// through the client, and the update of the row that records its outcome.
// The attempt itself touches no database, so it may run on a thread of its
// own while another thread writes the outcomes.

#include "config.h"
#include "db/db.h"
#include "regclient/eetclient.h"
#include "timing.h"

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace regpost {

struct Amount {
    const char *name;    // value name of SetHodnota
    const char *column;  // column of eet
};

// In the order of the sale fields 4 to 16 and of the SetHodnota calls.
inline constexpr std::array<Amount, 13> kAmounts{{
    {"T_Zakl_DPH0", "zakl_nepodl_dph"},
    {"T_Zakl_DPH1", "zakl_dan1"},
    {"T_DPH1", "dan1"},
    {"T_Zakl_DPH2", "zakl_dan2_sniz1"},
    {"T_DPH2", "dan2_sniz1"},
    {"T_Zakl_DPH3", "zakl_dan3_sniz2"},
    {"T_DPH3", "dan3_sniz2"},
    {"T_Cest_DPH", "cest_sluz"},
    {"T_Pou_DPH1", "pouzit_zboz1"},
    {"T_Pou_DPH2", "pouzit_zboz2"},
    {"T_Pou_DPH3", "pouzit_zboz3"},
    {"T_Urc_Cerp", "urceno_cerp_zuct"},
    {"T_Cerp_Zuct", "cerp_zuct"},
}};

// What a send reads of a row.
extern const std::string_view kSaleColumns;

// The sale of a row of eet as it was read.
struct PendingSale {
    std::int64_t id = 0;
    std::string idKasa;
    std::string idProvoz;
    std::string receipt;
    std::optional<db::DateTime> saleTime;
    std::string total;
    std::array<std::string, kAmounts.size()> amounts;  // in the order of kAmounts
    std::optional<db::DateTime> lastAttempt;           // dat_odesl as read: the claim holds only while it is unchanged
};

// The current row of a selection of kSaleColumns.
PendingSale readSale(const db::ResultSet &row);

// A moment of the local clock in the client's form (with its offset) and as
// dat_odesl.
struct Moment {
    std::string withOffset;
    db::DateTime local;
};
Moment now();

// An update of one row, its columns set one by one; recordOutcomes() makes
// it with those of other rows.
class RowUpdate {
public:
    void set(const char *column, db::Param value);
    const std::vector<const char *> &columns() const { return columns_; }
    const std::vector<db::Param> &values() const { return values_; }

private:
    std::vector<const char *> columns_;
    std::vector<db::Param> values_;
};

// The outcome of one attempt, ready to be written into its row.
struct Outcome {
    std::int64_t id = 0;
    bool accepted = false;
    std::string answer;  // the FIK, else the PKP
    RowUpdate update;
    // What the client threw; the update records it in the row all the same.
    std::exception_ptr failure;
};

// A client with the settings of regpost.ini and the given time-out.
regclient::EetClient makeClient(const EetSettings &settings, int timeoutMs);

// Sends the sale under its own premises and register. Never throws: what
// the client throws comes back in Outcome::failure.
Outcome attemptSale(regclient::EetClient &client, const PendingSale &sale, bool first, Timing &timing);

}  // namespace regpost
