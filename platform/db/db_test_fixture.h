// A temporary installation with one company for the runtime's tests, and a
// second process to drive (db_test_helper) for locks and crashes.
//
// The suites run once on each back end: the runtime's own store and
// PostgreSQL. The PostgreSQL runs are skipped, saying why, when no server
// can be had (VESTRA_PG names one; ./setup test starts one).
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <string>

#include "platform/db/company.h"

class DbTest : public ::testing::TestWithParam<db_backend> {
protected:
    // A fresh VESTRA_ROOT with company "co1" created and open on the back
    // end of the test's parameter.
    void SetUp() override;
    void TearDown() override;
    bool on_pg() const { return GetParam() == db_backend::postgres; }

    // Creates a work table "name" in the company directory: rows of 40
    // bytes, key 1 unique on bytes 0-9, key 2 with duplicates on 10-14.
    void make_table(const char* name);
    // A 40-byte row: key1 at 0 (10, NUL-padded), key2 at 10 (5), data at 20.
    static std::string row(const char* k1, const char* k2, const char* data = "");
    // Writes a row through a fresh handle; the status.
    int put(const char* table, const char* k1, const char* k2, const char* data = "");
    // Rows of the table, counted through a fresh handle.
    int count(const char* table);

    std::string root;
};

// Runs the tests of a DbTest suite on both back ends.
#define DB_ON_BOTH_BACKENDS(suite)                                                                      \
    INSTANTIATE_TEST_SUITE_P(Backends, suite, ::testing::Values(db_backend::native, db_backend::postgres), \
                             [](const ::testing::TestParamInfo<db_backend>& i) {                         \
                                 return i.param == db_backend::native ? "native" : "pg";                 \
                             })

// Runs the tests of a DbTest suite on PostgreSQL only.
#define DB_ON_POSTGRES(suite)                                                                             \
    INSTANTIATE_TEST_SUITE_P(Backends, suite, ::testing::Values(db_backend::postgres),                    \
                             [](const ::testing::TestParamInfo<db_backend>&) { return std::string("pg"); })

// Polls cond for up to two seconds: for what another process's end frees
// on the server side a moment after the process is gone.
bool soon(const std::function<bool()>& cond);

// A second process running db_test_helper on the same installation. It
// reads one command a line and answers one line (see db_test_helper.cpp).
class helper_process {
public:
    helper_process();
    ~helper_process();
    // Sends a command and returns the answer line.
    std::string ask(const std::string& command);
    // Sends a command without waiting; answer() reads its answer line later.
    void send(const std::string& command);
    std::string answer();
    // Ends the process with SIGKILL and waits for it.
    void kill_hard();
    // Ends its input and waits for its end: the signal that ended it, 0
    // when it exited.
    int end_signal();

private:
    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
};
