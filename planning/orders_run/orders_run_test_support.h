// What the orders run's tests share: a row read by its key, a
// recommendation's key and its direct raise as the stock roll hands it over.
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

// Reads the row of key of the table at path, without lock: true when read.
template <class Row>
bool read_row(const char* path, const std::string& key, Row& row) {
    const dbi_handle h(dbi_open(path, 0, 0, 0));
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    return h.get() >= 0 && dbi_read(h.get(), DBI_EQUAL, k, 1, 0, &row, sizeof row) >= 0;
}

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
