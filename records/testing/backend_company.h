// Tests that run on both back ends: the parameter "sqlite" keeps the
// temporary company (t1) of records/testing/temp_company.h, "pg" opens a
// company of its own whose tables lie on the PostgreSQL server of
// VESTRA_PG (made once per test program; skipped without a server).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"
#include "records/catalogue/catalogue.h"
#include "records/testing/temp_company.h"

class BackendCompanyTest : public ::testing::TestWithParam<std::string> {
protected:
    // The company the test works on.
    const char* company() const { return GetParam() == "pg" ? "p1" : "t1"; }

    void SetUp() override {
        if (GetParam() != "pg") return;
        std::string why;
        if (!std::getenv("VESTRA_PG") || !pg_server_reachable(why)) GTEST_SKIP() << "no PostgreSQL server";
        static const bool made = db_company_create_on("p1", "Tests on PostgreSQL", db_backend::postgres, "") == 0;
        ASSERT_TRUE(made) << dbi_errmsg();
        FileCloseAll();
        ASSERT_EQ(db_company_open("p1"), 0) << dbi_errmsg();
    }
    void TearDown() override {
        FileCloseAll();
        db_company_open("t1");
    }
};

// The parameter's name as the test's name.
inline std::string backend_name(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

#define BACKEND_TESTS(fixture) \
    INSTANTIATE_TEST_SUITE_P(Backends, fixture, ::testing::Values("sqlite", "pg"), backend_name)
