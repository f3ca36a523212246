#pragma once
// A fresh test database with the working table of workstation "03" and the
// steps of saving a line as the entry window runs them.

#include "entry/lineentry.h"
#include "entry/numbering.h"
#include "entry/voucher.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace entry_test {

inline const QString kW = QStringLiteral("_pokl03");
inline const QString kCentre = QStringLiteral("01");
inline const QString kIdnt = QStringLiteral("9");

// A typed line: movement, type entry, amounts.
struct Typed {
    QString pohyb = "P";
    QString typeEntry = "P1 Tržba;211;601;343;548;V;;N";
    double kc = 121, zakl = 100, dan = 21;
    int rate = 21;
    QString text = "Tržba";
};

// Posts line `line` of W as typed, numbers it and completes it, as "Zapsat"
// does after its checks. Returns the number given.
inline entry::VoucherNumber saveLine(db::Connection &c, const QString &w, int line, const Typed &t,
                                     const QDate &voucherDate, const QDateTime &now, const QString &centre = kCentre)
{
    auto current = entry::lastLine(c, w);
    EXPECT_TRUE(current && current->cislo == line);
    entry::LineValues l = *current;
    const entry::TypeEntry type = entry::TypeEntry::parse(t.typeEntry);
    l.pohyb = t.pohyb;
    l.typ = type.code();
    l.predko = type.text;
    l.eet = type.eet;
    l.text = t.text;
    l.kc = t.kc;
    l.zakl = t.zakl;
    l.dan = t.dan;
    entry::postLine(c, w, l);
    entry::LineCompletion done;
    done.rate = t.rate;
    done.number = entry::nextVoucherNumber(c, centre, kIdnt, voucherDate);
    done.now = now;
    done.voucherDate = voucherDate;
    done.vystavil = "Novák";
    done.centre = centre;
    done.type = type;
    entry::completeLine(c, w, line, done);
    return done.number;
}

class EntryDb : public ::testing::Test {
protected:
    void SetUp() override { c().execute("set sql_mode=\"\""); }
    db::Connection &c() { return database.connection(); }

    // A stored line of pokladna.
    void stored(const QString &centre, int cidok, int cidokrok, const char *zedne, double kc = 100,
                const char *pohyb = "P")
    {
        c().execute("insert into pokladna (cidok, cidokrok, stredisko, zedne, kc, pohyb, platba) "
                    "values (?, ?, ?, ?, ?, ?, 'HOTOVĚ')",
                    {db::integer(cidok), db::integer(cidokrok), db::text(centre.toStdString()), db::text(zedne),
                     db::number(kc), db::text(pohyb)});
    }

    std::int64_t count(const std::string &sql)
    {
        auto r = c().query(sql);
        return r.next() ? r.toInt(0, 0) : -1;
    }

    entry::CommitSettings settings(double balanceBefore = 0)
    {
        entry::CommitSettings s;
        s.centre = kCentre;
        s.identifier = kIdnt;
        s.balanceBefore = balanceBefore;
        return s;
    }

    testsupport::TestDatabase database;
};

}  // namespace entry_test
