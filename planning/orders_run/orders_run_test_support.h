// What the orders run's tests share: a recommendation's key and its direct
// raise as the stock roll hands it over.
#pragma once
#include <cstdio>
#include <string>

#include "planning/orders_run/orders_run.h"
#include "platform/base/globals.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/planning.h"

namespace orders_run_test {

// The key of a recommendation row (its first 35 characters).
inline std::string key_of(const mrmrpr_row& m) { return std::string(reinterpret_cast<const char*>(&m), 35); }

// The direct raise of the recommendation as the roll hands it over (its row
// read with lock): the run's answer, -1 when the row cannot be read.
inline int raise_direct(const mrmrpr_row& m, char* reply) {
    char path[512] = {};
    buildpath(path, "MRFILESDD", "mrmrpr.m");
    int h = -1;
    AOpen(path, nullptr, 0, &h, 1, 0);
    mrmrpr_row r{};
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key_of(m).c_str());
    if (ARead(h, DBI_EQUAL, k, 1, 1, &r, sizeof r) < 0) return -1;
    return mr_orders_run("C", &r, h, reply);
}

}  // namespace orders_run_test
