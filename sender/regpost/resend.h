#pragma once
// Mode 3's sending of the pending sales it selected.

#include "attempt.h"
#include "config.h"
#include "db/db.h"
#include "timing.h"

#include <vector>

namespace regpost {

// Claims the sales a batch at a time, sends them on a few threads and
// writes their outcomes as they come, a batch per transaction. Returns how
// many obtained a FIK. A failure of the client or of the database ends the
// run (throws) once the outcomes known by then are written; the rows
// claimed and not sent stay Failed and are pending a minute later.
int resendSales(db::Connection &c, const EetSettings &settings, const std::vector<PendingSale> &sales, Timing &timing);

}  // namespace regpost
