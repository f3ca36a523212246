#pragma once
// Taking sales before they are sent, and writing what became of them, a
// batch of rows in one transaction: a commit per batch, not per row.

#include "attempt.h"
#include "db/db.h"
#include "timing.h"

#include <span>
#include <vector>

namespace regpost {

// What a row says while an attempt is under way; it stays there when the
// run ends before the outcome is known.
extern const std::string_view kUnfinished;

// Marks the start of an attempt at each sale, so that a run that ends
// during the exchange leaves it Failed and a re-send takes it a minute
// later. A row is taken only while it is as the run read it (no FIK, the
// same time of the latest attempt): of two runs that found it, on one
// server or on two nodes of a cluster, only one gets it. Returns the sales
// taken, in their order.
std::vector<PendingSale> claimSales(db::Connection &c, std::span<const PendingSale> sales, const db::DateTime &at,
                                    bool first, Timing &timing);

// Writes the outcomes into their rows, all or none.
void recordOutcomes(db::Connection &c, std::span<const Outcome> outcomes, Timing &timing);

}  // namespace regpost
