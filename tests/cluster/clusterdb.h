// A fresh database on the private three-node Galera cluster (scripts/cluster),
// dropped again when the test is done. The cluster comes from the
// POKLADNA_CLUSTER_* variables that scripts/test sets.
#pragma once

#include "db/db.h"

#include <string>
#include <vector>

namespace clustertest {

inline constexpr int kNodes = 3;

// The cluster's settings; throws std::runtime_error when the variables are
// missing.
struct Cluster {
    std::string host, user, password, dir;
    std::vector<unsigned> ports;  // client port of each node
    static Cluster fromEnvironment();
    db::ConnectOptions options(int node) const;  // node 0 to 2, no database
};

class ClusterDatabase {
public:
    // An empty database on every node, made by the script (a path) run on
    // the first node; the default is the install script db/schema.sql.
    explicit ClusterDatabase(const std::string &scriptPath = "");
    ~ClusterDatabase();
    ClusterDatabase(const ClusterDatabase &) = delete;
    ClusterDatabase &operator=(const ClusterDatabase &) = delete;

    const Cluster &cluster() const { return cluster_; }
    db::ConnectOptions options(int node) const;
    // A workstation's connection to a node, set up as the programs set up
    // theirs (empty SQL mode).
    db::Connection connect(int node) const;
    // A connection whose reads wait until the node has applied every change
    // the cluster committed before them.
    db::Connection checker(int node) const;

private:
    Cluster cluster_;
    std::string name_;
};

// One number from a query, -1 without a row.
std::int64_t scalar(db::Connection &c, const std::string &sql, std::initializer_list<db::Param> params = {});

// What a node holds of pokladna, in one line: rows and a checksum of them.
std::string pokladnaDigest(db::Connection &c);

// The pid of a node's server, from its pid file.
int nodePid(db::Connection &c);

// Starts what is down of the cluster again and waits until it is whole.
void restartMissingNodes(const Cluster &cluster);

}  // namespace clustertest
