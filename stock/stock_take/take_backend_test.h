// A test of the card programs that runs on both back ends: the parameter
// "sqlite" keeps the runtime's own store, "pg" puts the company's tables
// on the PostgreSQL server of VESTRA_PG (skipped without one).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/db/pg_store.h"
#include "stock/stock_take/stock_take_test_support.h"

class TakeBackendTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "pg") {
            std::string why;
            if (!std::getenv("VESTRA_PG") || !pg_server_reachable(why)) GTEST_SKIP() << "no PostgreSQL server";
        }
        setenv("VESTRA_BACKEND", GetParam().c_str(), 1);
    }
    void TearDown() override {
        co_.reset();
        unsetenv("VESTRA_BACKEND");
    }
    // The company of the test, made on the back end of the parameter.
    take_company& company(bool queue = false) {
        if (!co_) co_ = std::make_unique<take_company>(queue);
        return *co_;
    }

private:
    std::unique_ptr<take_company> co_;
};

inline std::string take_backend_name(const ::testing::TestParamInfo<std::string>& info) { return info.param; }
