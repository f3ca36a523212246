// A workstation of the test: vouchers and reversals of centre 01 made as the
// cash register makes them, on a connection of its own to one node.
#pragma once

#include "clusterdb.h"

#include "corrections/reversal.h"
#include "entry/voucher.h"
#include "support/scripteddialogs.h"

#include <QDate>
#include <QString>

namespace clustertest {

inline const QString kCentre = QStringLiteral("01");
inline const QString kIdnt = QStringLiteral("9");

inline entry::CommitSettings commitSettings()
{
    entry::CommitSettings s;
    s.centre = kCentre;
    s.identifier = kIdnt;
    s.lockWaitSeconds = 60;
    return s;
}

// Stores a voucher of `lines` receipt lines of 100 whose first line carries
// `text`, numbered at the commit; the commit's result.
inline entry::CommitResult commitVoucher(db::Connection &c, const QString &w, const QString &text, int lines = 1)
{
    entry::createWorkingTableForNewVoucher(c, w, kCentre, QDate(2024, 1, 15));
    const std::string table = db::quoteIdentifier(w.toStdString());
    for (int line = 2; line <= lines; ++line)
        c.execute("insert into " + table + " (cislo, zedne, datum, platba, nstredisko) select " + std::to_string(line) +
                  ", zedne, datum, platba, nstredisko from " + table + " where cislo = 1");
    c.execute("update " + table +
                  " set pohyb = 'P', typ = 'P1', text = ?, kc = 100, zakl = 100, stredisko = ?, cidok = 0, "
                  "cidokrok = 0",
              {db::text(text.toStdString()), db::text(kCentre.toStdString())});
    return entry::commitVoucher(c, w, commitSettings());
}

inline corrections::ReversalStatus reverse(db::Connection &c, const QString &w, const QString &pokdoklad)
{
    testsupport::ScriptedDialogs answers;  // every question answered "OK"
    corrections::ReversalRequest r;
    r.centre = kCentre;
    r.identifier = kIdnt;
    r.workingTable = w;
    r.pokdoklad = pokdoklad;
    r.kc = 100;
    r.lockWaitSeconds = 60;
    return corrections::createReversal(c, answers, r).status;
}

}  // namespace clustertest
