// Test support of the tree maintenance and actuals booking tests: the
// company on either back end, bill-of-materials rows put straight into
// its tables, and the rows read back.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"
#include "records/catalogue/catalogue.h"
#include "common/projects/project_bom/project_bom_links_edit.h"
#include "common/projects/project_bom/project_bom_values.h"
#include "records/lists/project_bom_tree.h"

namespace pbom_test {

using namespace common_test;

constexpr const char* TREE_TABLES[] = {"pb/pblink.m", "pb/pbldet.m", "pb/pbattcom.m", "pb/pbunatt.m",
                                       "pb/pbvers.m", "pr/prpj.m",   "pr/prer.m",     "pr/prun.m",
                                       "pr/prtrpb.m", "pb/pbbookmk.m"};

inline std::string id9(const std::string& id) {
    char k[16];
    std::snprintf(k, sizeof k, "%-9.9s", id.c_str());
    return k;
}

inline std::string trimmed(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

template <size_t N>
void write_row(const char* path, const char (&row)[N]) {
    const dbi_handle table(dbi_open(path, 1, 0, 1));
    ASSERT_GE(table.get(), 0) << path << ": " << dbi_errmsg();
    ASSERT_GE(dbi_write(table.get(), row, static_cast<int>(N), 0), 0) << path << ": " << dbi_errmsg();
}

// A link row with its neighbours.
inline void put_link(const char* id, const char* next = "", const char* prev = "", const char* parent = "",
                     const char* sub = "", const char* version = "001") {
    char r[PB_LINK_LENGTH] = {};
    std::snprintf(r, 13, "%-9.9s%-3.3s", id, version);
    std::snprintf(r + PBL_STAMP, 4, "   ");
    r[PBL_STATUS] = 'C';
    std::snprintf(r + PBL_NEXT, 10, "%-9.9s", next);
    std::snprintf(r + PBL_PREV, 10, "%-9.9s", prev);
    std::snprintf(r + PBL_PARENT, 10, "%-9.9s", parent);
    std::snprintf(r + PBL_SUB, 10, "%-9.9s", sub);
    write_row("pb/pblink.m", r);
}

// A detail as a caller builds it (no key yet).
struct detail_values {
    char kind = '1';
    const char* project = "PROJ1";
    const char* item = "";
    double cost = 0, second = 0, sales = 0, v4 = 0, v5 = 0, v6 = 0, quantity = 1;
};

inline std::vector<char> make_detail(const detail_values& v) {
    std::vector<char> d(PB_DETAIL_LENGTH + 1, '\0');
    std::snprintf(d.data() + PBD_STAMP, 4, "   ");
    d[PBD_STATUS] = 'C';
    std::snprintf(d.data() + PBD_PROJECT, 21, "%-20.20s", v.project);
    d[PBD_KIND] = v.kind;
    field_set(d.data() + PBD_ITEM, 23, v.item);
    field_put_double(d.data() + PBD_QUANTITY, v.quantity);
    field_put_double(d.data() + PBD_COST, v.cost);
    field_put_double(d.data() + PBD_SECOND, v.second);
    field_put_double(d.data() + PBD_SALES, v.sales);
    field_put_double(d.data() + PBD_VALUE4, v.v4);
    field_put_double(d.data() + PBD_VALUE5, v.v5);
    field_put_double(d.data() + PBD_VALUE6, v.v6);
    return d;
}

// A stored detail under link id (version 001).
inline void put_detail(const char* id, const detail_values& v) {
    std::vector<char> d = make_detail(v);
    std::snprintf(d.data(), 13, "%-9.9s001", id);
    char row[PB_DETAIL_LENGTH];
    std::memcpy(row, d.data(), PB_DETAIL_LENGTH);
    write_row("pb/pbldet.m", row);
}

inline void put_version(const char* project, const char* version, const char* top) {
    char r[PB_VERSION_LENGTH] = {};
    std::snprintf(r, 24, "%-20.20s%-3.3s", project, version);
    std::snprintf(r + PBV_TOP_LINK, 10, "%-9.9s", top);
    write_row("pb/pbvers.m", r);
}

// A project (prpj.m) with its parent (blank for a top project).
inline void put_project(const char* code, const char* parent) {
    char r[745] = {};
    std::snprintf(r, 21, "%-20.20s", code);
    std::snprintf(r + 21, 21, "%-20.20s", parent);
    write_row("pr/prpj.m", r);
}

// Every row of the table at path, by key 1.
inline std::vector<std::string> rows(const char* path, int length) {
    std::vector<std::string> out;
    const dbi_handle table(dbi_open(path, 0, 0, 0));
    if (table.get() < 0) return out;
    std::vector<char> row(static_cast<size_t>(length));
    for (int mode = DBI_FIRST; dbi_read(table.get(), mode, nullptr, 1, 0, row.data(), length) >= 0; mode = DBI_NEXT)
        out.emplace_back(row.data(), row.size());
    return out;
}

// The link rows by id (the latest version row of each).
inline std::map<std::string, std::string> links() {
    std::map<std::string, std::string> out;
    for (const std::string& r : rows("pb/pblink.m", PB_LINK_LENGTH)) out[trimmed(r.data(), PB_LINK_ID)] = r;
    return out;
}

inline std::string field(const std::string& row, int at) { return trimmed(row.data() + at, PB_LINK_ID); }

inline std::map<std::string, std::string> details() {
    std::map<std::string, std::string> out;
    for (const std::string& r : rows("pb/pbldet.m", PB_DETAIL_LENGTH)) out[trimmed(r.data(), PB_LINK_ID)] = r;
    return out;
}

inline double value(const std::string& row, int at) { return field_double(row.data() + at); }

// The installed projects of the company the test runs on, seen at once
// (install_projects of the shared support for a company other than t1).
inline void install_projects_of(const char* company, std::initializer_list<const char*> codes) {
    static int changes = 0;
    const auto file = temp_company()->root() / company / "projects";
    {
        std::ofstream out(file);
        for (const char* c : codes) out << c << "\n";
    }
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() +
                                               std::chrono::seconds(100 + 10 * ++changes));
    projects_forget();
}

// Each test runs on a company of the native back end and, with a
// PostgreSQL server at hand, on one whose tables lie there.
class on_both_back_ends : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "pg") {
            std::string why;
            if (!std::getenv("VESTRA_PG") || !pg_server_reachable(why)) GTEST_SKIP() << "no PostgreSQL server";
            static const bool made = db_company_create_on("p1", "Tree on PostgreSQL", db_backend::postgres, "") == 0;
            ASSERT_TRUE(made) << dbi_errmsg();
            FileCloseAll();
            ASSERT_EQ(db_company_open("p1"), 0) << dbi_errmsg();
        }
        for (const char* t : TREE_TABLES) clear_table(t);
        set_key("PBLASTLINK", "000000100");
        pblink_forget();
        pbom_values_forget();
        pbom_reassign_msgs_off();
    }
    void TearDown() override {
        pblink_forget();
        pbom_values_forget();
        pbom_reassign_msgs_off();
        FileCloseAll();
        db_company_open("t1");
    }
    const char* company() const { return GetParam() == "pg" ? "p1" : "t1"; }
};

inline std::string back_end_name(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace pbom_test
