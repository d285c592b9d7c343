// A temporary installation with one company for the runtime's tests, and a
// second process to drive (db_test_helper) for locks and crashes.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>

class DbTest : public ::testing::Test {
protected:
    // A fresh VESTRA_ROOT with company "co1" created and open.
    void SetUp() override;
    void TearDown() override;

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

// A second process running db_test_helper on the same installation. It
// reads one command a line and answers one line (see db_test_helper.cpp).
class helper_process {
public:
    helper_process();
    ~helper_process();
    // Sends a command and returns the answer line.
    std::string ask(const std::string& command);
    // Ends the process with SIGKILL and waits for it.
    void kill_hard();

private:
    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
};
