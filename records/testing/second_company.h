// A second company in the test root, for tests of what a unit keeps of the
// company open: opening it must show that company's rows and keys, never
// those kept of the test company.
#pragma once
#include <gtest/gtest.h>

#include "platform/db/company.h"
#include "platform/db/dbi.h"

// Opens company name, making it first (with the template's system keys) on
// the back end VESTRA_BACKEND names when the root has none of that name.
inline void open_second_company(const char* name) {
    if (db_company_open(name) == 0) return;
    ASSERT_EQ(db_company_create(name, "Second company"), 0) << dbi_errmsg();
    ASSERT_EQ(db_company_open(name), 0) << dbi_errmsg();
}

// The same on the back end given.
inline void open_second_company(const char* name, db_backend backend) {
    if (db_company_open(name) == 0) return;
    ASSERT_EQ(db_company_create_on(name, "Second company", backend, ""), 0) << dbi_errmsg();
    ASSERT_EQ(db_company_open(name), 0) << dbi_errmsg();
}
