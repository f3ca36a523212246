// The benchmark database: created from db/schema.sql and filled by
// pokladna-gen (beside the benchmark program) when it holds too few lines.
// The server comes from POKLADNA_TEST_DB_* (see scripts/db).
#pragma once

#include "db/db.h"

#include <string>
#include <vector>

namespace benchdb {

struct Options {
    std::string database = "bench_pokladna";
    long long lines = 1000000;
    std::vector<char *> rest;  // argv[0] and what is left for Google Benchmark
};

// Takes --database NAME and --lines N off the command line.
Options parseArguments(int argc, char **argv);

db::ConnectOptions serverOptions(const std::string &database);

// Makes sure the database exists and pokladna holds at least `lines` lines;
// `program` names the caller in the progress line.
void prepare(const Options &options, const std::string &program);

}  // namespace benchdb
