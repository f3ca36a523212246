/*
 * Gives a test a database of its own on the cluster: the constructor creates it through node 0 and
 * waits until every node has it, and the destructor drops it. Changes reach the other nodes a
 * little later, so a connection from connect() may still read the older state, while one from
 * checker() waits. The free functions read a node's state and bring stopped nodes back.
 */
#include "clusterdb.h"

#include "support/testdb.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace clustertest {

namespace {

std::string env(const char *name)
{
    const char *v = std::getenv(name);
    if (!v || !*v)
        throw std::runtime_error(std::string(name) +
                                 " is not set: run the tests through scripts/test, or start a cluster with "
                                 "scripts/cluster start DIR and export the variables of DIR/env");
    return v;
}

}  // namespace

Cluster Cluster::fromEnvironment()
{
    Cluster c;
    c.host = env("POKLADNA_CLUSTER_HOST");
    c.user = env("POKLADNA_CLUSTER_USER");
    c.password = env("POKLADNA_CLUSTER_PASSWORD");
    c.dir = env("POKLADNA_CLUSTER_DIR");
    std::istringstream ports(env("POKLADNA_CLUSTER_PORTS"));
    // Reading stops at the first thing that is not a number: "4001 4002 4003" gives three ports,
    // "4001,4002,4003" only 4001, which the count below refuses.
    for (unsigned p = 0; ports >> p;)
        c.ports.push_back(p);
    if (c.ports.size() != kNodes)
        throw std::runtime_error("POKLADNA_CLUSTER_PORTS must hold three ports");
    return c;
}

db::ConnectOptions Cluster::options(int node) const
{
    db::ConnectOptions o;
    o.host = host;
    // at() throws std::out_of_range for node 3, and for -1 too, which the cast turns into a huge
    // index.
    o.port = ports.at(static_cast<std::size_t>(node));
    o.user = user;
    o.password = password;
    o.connectTimeoutSeconds = 5;
    o.readTimeoutSeconds = 120;
    o.writeTimeoutSeconds = 120;
    return o;
}

ClusterDatabase::ClusterDatabase(const std::string &scriptPath) : cluster_(Cluster::fromEnvironment())
{
    static std::atomic<int> counter{0};
    // The pid keeps test processes apart and the counter the databases within one: process 4242
    // makes c4242_0, then c4242_1. Pids are used again in time, so a leftover of the same name is
    // dropped first.
    name_ = "c" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    db::Connection admin;
    admin.connect(cluster_.options(0));
    admin.execute("drop database if exists " + db::quoteIdentifier(name_));
    admin.execute("create database " + db::quoteIdentifier(name_) + " character set cp1250 collate cp1250_general_ci");
    admin.execute("use " + db::quoteIdentifier(name_));
    admin.executeScript(
        testsupport::readFile(scriptPath.empty() ? testsupport::sourceDir() + "/db/schema.sql" : scriptPath));
    // A node applies what another certified a moment later; under load a
    // test's first statement on another node could miss the new tables.
    // A causal read on each node waits until it has applied the schema.
    for (int node = 0; node < kNodes; ++node)
        checker(node).query("select count(*) from information_schema.tables where table_schema = database()");
}

ClusterDatabase::~ClusterDatabase()
{
    // An exception leaving a destructor would end the process; when node 0 cannot be reached, the
    // database simply stays.
    try {
        db::Connection admin;
        admin.connect(cluster_.options(0));
        admin.execute("drop database if exists " + db::quoteIdentifier(name_));
    } catch (...) {
    }
}

db::ConnectOptions ClusterDatabase::options(int node) const
{
    db::ConnectOptions o = cluster_.options(node);
    o.database = name_;
    return o;
}

db::Connection ClusterDatabase::connect(int node) const
{
    db::Connection c;
    c.connect(options(node));
    c.execute("set sql_mode=\"\"");
    return c;
}

db::Connection ClusterDatabase::checker(int node) const
{
    db::Connection c = connect(node);
    c.execute("set session wsrep_sync_wait = 1");
    return c;
}

std::int64_t scalar(db::Connection &c, const std::string &sql, std::initializer_list<db::Param> params)
{
    auto r = c.query(sql, params);
    // A NULL gives -1 too, as from max() over an empty table.
    return r.next() && !r.isNull(0, 0) ? r.toInt(0, 0) : -1;
}

std::string pokladnaDigest(db::Connection &c)
{
    // concat_ws skips NULL columns, where concat would make the whole row NULL and leave it out of
    // the sum. A sum does not depend on row order, so nodes compare without sorting; an empty
    // table gives "0 rows, checksum 0".
    auto r = c.query("select count(*) as n, ifnull(sum(crc32(concat_ws('|', id, cislo, pokdoklad, cidok, cidokrok, "
                     "text, kc, datum, zedne))), 0) as s from pokladna");
    r.next();
    return r.text("n") + " rows, checksum " + r.text("s");
}

int nodePid(db::Connection &c)
{
    auto r = c.query("select @@pid_file as f");
    if (!r.next())
        throw std::runtime_error("the node names no pid file");
    // The server names the path but this process opens it, so the node's files must be reachable
    // from here.
    std::ifstream in(r.text("f"));
    int pid = 0;
    if (!(in >> pid) || pid <= 0)
        throw std::runtime_error("cannot read the pid file " + r.text("f"));
    return pid;
}

void restartMissingNodes(const Cluster &cluster)
{
    const std::string command =
        "'" + testsupport::sourceDir() + "/scripts/cluster' start '" + cluster.dir + "' >/dev/null";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("scripts/cluster start failed");
}

}  // namespace clustertest
