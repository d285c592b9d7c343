// Table handles that units keep open across calls: a company opened after
// them (another, or the same again) must be read and written through its
// own tables, and a number the runtime gave to another table after
// close_all_tables must never be taken for the kept table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/screens/testing/common_test_support.h"
#include "common/stock/allocation/allocation_plan.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/services/close_all.h"
#include "records/testing/backend_company.h"
#include "records/testing/second_company.h"
#include "tables/currencies.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

TempCompanyEnvironment* const company_env = temp_company();

// Opens company with the stock directory of its settings, as a program
// that has loaded them.
void open_company(const char* company) {
    ASSERT_EQ(db_company_open(company), 0) << dbi_errmsg();
    const std::string dir = common_test::key_value("STFILESDD");
    std::snprintf(st_settings().st_dir, sizeof st_settings().st_dir, "%s", dir == "<missing>" ? "" : dir.c_str());
}

struct kept_case {
    const char* name;
    std::function<int()> handle;  // the unit's kept handle, opened on first use
    const char* dir_key;          // the system key of the table's directory
    const char* file;
    int length;
};

const std::vector<kept_case>& kept_cases() {
    static const std::vector<kept_case> cases = {
        {"alloc_queue_table", alloc_queue_table, "STFILESDD", stque_row::file, stque_row::length},
        {"alloc_queue_lock_table", alloc_queue_lock_table, "STFILESDD", stque_row::file, stque_row::length},
        {"alloc_rows_table", alloc_rows_table, "STFILESDD", stalloc_row::file, stalloc_row::length},
        {"cencur_file", [] { return cencur_file(1, 1); }, "CEFILESDD", cencur_row::file, cencur_row::length},
        {"cerate_file", [] { return cerate_file(1, 1); }, "CEFILESDD", cerate_row::file, cerate_row::length},
    };
    return cases;
}

std::string path_of(const kept_case& c) {
    std::string dir = common_test::key_value(c.dir_key);
    if (dir == "<missing>") dir.clear();
    if (std::string(c.dir_key) == "STFILESDD") dir = st_settings().st_dir;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + c.file;
}

// A row of the table whose key begins with marker (the rest blank).
std::string marked_row(const kept_case& c, const char* marker) {
    std::string row(static_cast<size_t>(c.length), '\0');
    std::memcpy(row.data(), marker, std::strlen(marker));
    return row;
}

// The markers (the leading three bytes) of the rows of the table read
// through handle.
std::vector<std::string> markers_through(int handle, int length) {
    std::vector<std::string> out;
    std::string row(static_cast<size_t>(length), '\0');
    for (int mode = DBI_FIRST; dbi_read(handle, mode, nullptr, 1, 0, row.data(), length) >= 0; mode = DBI_NEXT)
        out.push_back(row.substr(0, 3));
    return out;
}

// The markers of the table of the company open, read by a handle of its own.
std::vector<std::string> markers_of(const kept_case& c) {
    const dbi_handle table(dbi_open(path_of(c).c_str(), 0, 0, 0));
    return table.get() < 0 ? std::vector<std::string>{} : markers_through(table.get(), c.length);
}

class KeptTables : public BackendCompanyTest {
protected:
    const char* other() const { return GetParam() == "pg" ? "p2" : "t2"; }
    db_backend backend() const { return GetParam() == "pg" ? db_backend::postgres : db_backend::native; }

    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped()) return;
        open_second_company(other(), backend());
        close_all_tables();
    }

    // Empties the table of the case in both companies.
    void clear_both(const kept_case& c) {
        for (const char* company : {other(), company()}) {
            open_company(company);
            common_test::clear_table(path_of(c).c_str());
        }
        close_all_tables();
    }

    // The tables of the case emptied, the first company open and a row
    // marked "ZQA" written into it through the unit's handle.
    void start_in_first(const kept_case& c) {
        clear_both(c);
        open_company(company());
        const std::string a = marked_row(c, "ZQA");
        ASSERT_GE(dbi_write(c.handle(), a.data(), c.length, 0), 0) << dbi_errmsg();
    }
};

// Rows written through the kept handle land in the company open at the
// time, and rows read through it are that company's.
TEST_P(KeptTables, AnotherCompanyOpenedIsReadAndWrittenThroughItsOwnTable) {
    for (const kept_case& c : kept_cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(start_in_first(c));

        open_company(other());
        ASSERT_GE(c.handle(), 0) << dbi_errmsg();
        EXPECT_TRUE(markers_through(c.handle(), c.length).empty()) << "the first company's rows read";
        const std::string b = marked_row(c, "ZQB");
        ASSERT_GE(dbi_write(c.handle(), b.data(), c.length, 0), 0) << dbi_errmsg();
        EXPECT_EQ(markers_of(c), std::vector<std::string>{"ZQB"});

        open_company(company());
        EXPECT_EQ(markers_of(c), std::vector<std::string>{"ZQA"}) << "written into the first company";
        EXPECT_EQ(markers_through(c.handle(), c.length), std::vector<std::string>{"ZQA"});
    }
}

// After close_all_tables the runtime gives the numbers out again: the unit
// opens its table anew rather than use the number of another table.
TEST_P(KeptTables, ANumberGivenToAnotherTableIsNotTakenForTheKeptOne) {
    for (const kept_case& c : kept_cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(start_in_first(c));
        close_all_tables();
        // Every number the kept handle might have had is given to another
        // table of the same kind.
        const kept_case& decoy_table = kept_cases()[c.file == std::string(stque_row::file) ? 3 : 0];
        std::vector<int> decoys;
        for (int i = 0; i < 8; ++i) decoys.push_back(dbi_open(path_of(decoy_table).c_str(), 0, 0, 0));
        const int h = c.handle();
        for (int d : decoys) EXPECT_NE(h, d) << "the kept handle is a number given to " << decoy_table.file;
        EXPECT_EQ(markers_through(h, c.length), std::vector<std::string>{"ZQA"});
        close_all_tables();
    }
}

BACKEND_TESTS(KeptTables);

}  // namespace
