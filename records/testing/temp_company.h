// A temporary company for the record layer's tests: a fresh root under the
// system's temporary directory, one company created and opened in it, all
// removed again at the end of the test program.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/env.h"
#include "platform/base/process.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"
#include "records/access/change_faults.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "records/testing/prepared_company.h"
#include "records/testing/process_start.h"

class TempCompanyEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // A root of its own, never one a killed run of the same process
        // number left behind.
        // A root of its own, removed with the process even when a test ends
        // it early (a program's finish, a death test).
        const std::string root = temp_folder_make("vestra-rec");
        if (root.empty()) fail("cannot make a folder for the test company");
        root_ = root;
        // A program run for the PostgreSQL back end without a server to
        // reach is skipped (the code ctest takes for skipped), not failed.
        if (env_text("VESTRA_BACKEND") == "pg" && env_text("VESTRA_PG").empty()) {
            std::fprintf(stderr, "no PostgreSQL server (VESTRA_PG): skipped\n");
            temp_folder_remove(root_.string());
            std::_Exit(77);
        }
        setenv("VESTRA_ROOT", root_.c_str(), 1);
        setenv("VESTRA_COMPANY", "t1", 1);
        setenv("SLEEP", "1", 1);
        // On the embedded back end the company is a copy of the one made
        // first under the same key (made here and kept when there is none).
        const bool embedded = env_text("VESTRA_BACKEND").empty() || env_text("VESTRA_BACKEND") == "sqlite";
        const std::string key = embedded ? prepared_company_key() : "";
        if (!prepared_company_copy(key, root_)) {
            if (db_company_create("t1", "Test company") != 0)
                fail(std::string("cannot make the test company: ") + dbi_errmsg());
            if (!key.empty()) {
                dbi_shutdown();
                prepared_company_keep(key, root_);
            }
        }
        if (db_company_open("t1") != 0) fail(std::string("cannot open the test company: ") + dbi_errmsg());
    }
    void TearDown() override {
        run_finish_handlers();
        dbi_shutdown();
        // The company's schemas on a PostgreSQL server outlive its folder.
        pg_stores_drop_under(root_.string());
        temp_folder_remove(root_.string());
    }
    const std::filesystem::path& root() const { return root_; }

private:
    // A test program without its company ends at once as failed: the test
    // framework would otherwise report every test of it as skipped.
    [[noreturn]] static void fail(const std::string& why) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::_Exit(1);
    }
    std::filesystem::path root_;
};

// Each test starts as the run of a program of its own would: what the
// process kept of the installed projects and keys is forgotten, so that a
// test sees the company as it set it up, whether the test program runs
// whole or a test at a time. A fault an earlier test armed in the record
// layer and never reached is disarmed with them.
class TempCompanyRunStart : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        forget_process_kept();
        FileFailChangesClear();
    }
};

// Registers the environment once per test program.
inline TempCompanyEnvironment* temp_company() {
    static TempCompanyEnvironment* env = [] {
        ::testing::UnitTest::GetInstance()->listeners().Append(new TempCompanyRunStart);
        return static_cast<TempCompanyEnvironment*>(::testing::AddGlobalTestEnvironment(new TempCompanyEnvironment));
    }();
    return env;
}
