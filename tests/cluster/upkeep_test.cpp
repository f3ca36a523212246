// The schema upkeep of the cash register's start, run on one node of the
// cluster: the other nodes get the columns, the numbering table and the
// renumbering of 2009 as well.

#include "clusterdb.h"

#include "shell/sqlconnect.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using namespace clustertest;

namespace {

TEST(ClusterUpkeep, AnOlderDatabaseIsBroughtUpToDateFromAnyNode)
{
    ClusterDatabase database(testsupport::sourceDir() + "/tests/fixtures/old_schema.sql");
    {
        db::Connection first = database.connect(0);
        for (const int cidok : {41, 42})
            first.execute("insert into pokladna (cidok, stredisko, datum, zedne) values (?, '01', "
                          "'2009-05-04 10:00:00', '2009-05-04')",
                          {db::integer(cidok)});
    }
    db::Connection second = database.connect(1);
    EXPECT_EQ(shell::upkeepSchema(second), 12);

    db::Connection third = database.checker(2);
    auto r = third.query("select cidok, cidokrok, koddp, rezim from pokladna order by cidok");
    ASSERT_EQ(r.rowCount(), 2u);
    for (const int expected : {1, 2}) {
        ASSERT_TRUE(r.next());
        EXPECT_EQ(r.toInt("cidokrok"), expected) << "renumbered from 1 within 2009";
    }
    EXPECT_EQ(scalar(third, "select count(*) from pokl_cislovani"), 0) << "the numbering table is there";
    // The next start, on yet another node, finds everything.
    EXPECT_EQ(shell::upkeepSchema(third), 0);
}

}  // namespace
