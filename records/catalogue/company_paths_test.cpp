/*
 * Exercises the company directory routines against two companies of a temporary installation: t1,
 * the current one, and t2, which the fixture creates beside it. Tests put system keys and rewrite
 * t2's row in workdir.m, then compare resolved paths, opened handles, module answers and browse
 * results with what that data implies. Those rows and keys stay on disk between tests, so a test
 * first sets the flags it depends on. Pop-ups are answered from scripted keystrokes and counted by
 * message name, which is how silent and speaking calls are told apart.
 */
#include "records/catalogue/company_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/catalogue_test_support.h"
#include "records/testing/temp_company.h"

namespace {

// Initialised at namespace scope, so temp_company() is called before any test or the fixture's
// set-up runs.
TempCompanyEnvironment* const company = temp_company();

// A second company of the installation beside the current one (t1).
class CompanyDirectories : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const int st = db_company_create("t2", "Second company");
        // DUPLICATE is accepted so that a t2 already present is reused; the keys below are put in
        // either case.
        ASSERT_TRUE(st == 0 || st == DUPLICATE) << dbi_errmsg();
        // Differs from t1's "op", so a path built from the wrong company's key shows up in the
        // comparisons.
        test_put_key("OPFILESDD", "orders", "t2");
        test_put_key("RBFILESDD", "billing", "t2");
    }
    static std::string dir(const char* code) { return db_company_dir(code); }
    // Sets the multi-company flag and node name of the company's row.
    static void set_company(const char* code, char multi, const char* node) {
        // An ASSERT that fails in this helper only returns from the helper; the calling test
        // carries on with the row unchanged.
        const int h = dbi_open((std::string(_mdpath) + "workdir.m").c_str(), 1, 0, 1);
        ASSERT_GE(h, 0) << dbi_errmsg();
        char key[16] = {};
        std::snprintf(key, sizeof key, "%s", code);
        char row[WORKDIR_ROW];
        ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 1, row, WORKDIR_ROW), 0);
        row[140] = multi;
        // The node name fills the last 30 bytes of the 320-byte row (290 to 319). Clearing it
        // first keeps the tail of a longer earlier name, such as "srv", from surviving a shorter
        // one.
        std::memset(row + 290, 0, 30);
        std::snprintf(row + 290, 30, "%s", node);
        ASSERT_GE(dbi_rewrt(h, row, WORKDIR_ROW, 0), 0);
        dbi_close(h, 0);
    }
    // Returns a snapshot of the raw row, zero bytes included; a later set_company does not alter
    // it, so it has to be read again after the row changes.
    static std::string record_of(const char* code) {
        std::string record(WORKDIR_ROW, '\0');
        EXPECT_GE(ReadComp(code, record.data()), 0);
        return record;
    }
};

// Follows the selection convention that non-zero accepts: "t2" gives 0 and is refused, any other
// code gives 1.
int reject_t2(const char* code) { return std::string(code) != "t2" ? 1 : 0; }

TEST_F(CompanyDirectories, PathsOfKeysAndTables) {
    char out[512];
    char code[9] = "  ";
    ASSERT_TRUE(co_path_full(code, "OPFILESDD", 0, out, sizeof out, nullptr, nullptr));
    EXPECT_STREQ(code, "t1");  // a blank code is the current company, written back
    // co_path_full returns the bare directory ("op"), whereas co_path in the table below ends it
    // with "/".
    EXPECT_EQ(std::string(out), dir("t1") + "op");

    struct {
        const char* key;
        std::string path;
    } keys[] = {
        {"OPFILESDD", dir("t2") + "orders/"},
        {"STFILESDD", dir("t2") + "st/"},
        {"RBFILESDD", dir("t2") + "billing/"},  // beyond the module keys: its own directory
        {"NOSUCHDD", dir("t2")},                // a key the company lacks: the company itself
    };
    for (const auto& k : keys) {
        ASSERT_TRUE(co_path("t2", k.key, out, sizeof out)) << k.key;
        EXPECT_EQ(std::string(out), k.path) << k.key;
    }
    // The cache holds the key's raw value, not a path, and still belongs to t2 although the last
    // key asked for was one it lacks.
    EXPECT_STREQ(co_dirkey_value("OPFILESDD"), "orders");

    struct {
        const char* table;
        std::string path;
    } tables[] = {
        {"ophead.m", dir("t2") + "orders/ophead.m"},
        {"stock.m", dir("t2") + "st/stock.m"},
        {"cmbat.m", dir("t2") + "cmbat.m"},  // not a module's table
    };
    for (const auto& t : tables) {
        // Refilled on each pass because co_path_full may write into the buffer it is given.
        std::snprintf(code, sizeof code, "t2");
        ASSERT_TRUE(co_path_full(code, nullptr, 0, out, sizeof out, nullptr, t.table)) << t.table;
        EXPECT_EQ(std::string(out), t.path) << t.table;
    }
    ASSERT_TRUE(co_path_abs("t2", "exports/today", out, sizeof out));
    EXPECT_EQ(std::string(out), dir("t2") + "exports/today");
    // A path that is already absolute comes back unchanged instead of being put below t2's
    // directory.
    ASSERT_TRUE(co_path_abs("t2", "/var/tmp/x", out, sizeof out));
    EXPECT_STREQ(out, "/var/tmp/x");

    // An unknown company resolves nothing and leaves the cache as it was.
    EXPECT_FALSE(co_path("t9", "OPFILESDD", out, sizeof out));
    EXPECT_STREQ(out, "");
    // "../t1" would lead to an existing directory if joined to a path, yet it is no company code
    // and must resolve to nothing.
    EXPECT_FALSE(co_path("../t1", "OPFILESDD", out, sizeof out));
    EXPECT_STREQ(co_dirkey_value("OPFILESDD"), "orders");
    // A selection routine may refuse another company, never the current one.
    std::snprintf(code, sizeof code, "t2");
    EXPECT_FALSE(co_path_full(code, "OPFILESDD", 0, out, sizeof out, reject_t2, nullptr));
    std::snprintf(code, sizeof code, "t1");
    EXPECT_TRUE(co_path_full(code, "OPFILESDD", 0, out, sizeof out, [](const char*) { return 0; }, nullptr));
}

TEST_F(CompanyDirectories, TablesOfAnotherCompanyOpenThere) {
    int handle = -1;
    ASSERT_GE(co_open_table("t2", nullptr, "sysdir.m", 0, &handle, 0, 0), 0);
    EXPECT_TRUE(HandleNotAudited(handle));
    char key[13] = "OPFILESDD";
    sysdir_rec row{};
    ASSERT_GE(dbi_read(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row), 0);
    EXPECT_STREQ(row.value, "orders");
    dbi_close(handle, 0);
    // The other-company mark spans only the opening: the handle stays unaudited, but the
    // process-wide state is back to 0 for whatever is opened next.
    EXPECT_EQ(OtherCompanyActive(), 0);

    ASSERT_GE(co_open_table("t2", nullptr, "sysdir.m", 0, &handle, 0, 1), 0);  // direct
    dbi_close(handle, 0);

    struct {
        const char* company;
        co_select_fn select;
        // In turn: an unknown company, one refused by select, a table name that climbs into t1's
        // directory, and a table t2 does not have.
        const char* table;
    } refused[] = {
        {"t9", nullptr, "sysdir.m"},
        {"t2", reject_t2, "sysdir.m"},
        {"t2", nullptr, "../t1/sysdir.m"},
        {"t2", nullptr, "nosuch.m"},
    };
    for (const auto& r : refused) {
        // Seeded with 7 so that the -1 checked below can only have been stored by the call.
        handle = 7;
        EXPECT_LT(co_open_table(r.company, r.select, r.table, 0, &handle, 0, 0), 0) << r.company << " " << r.table;
        EXPECT_EQ(handle, -1);
    }
    // Failed openings have to take the mark off too, or later tables of the current company would
    // count as another company's.
    EXPECT_EQ(OtherCompanyActive(), 0);

    // The catalogue's tables of another company lie in that company's
    // directories, those of every directory key included.
    test_put_key("AUFILESDD", "audit2", "t2");
    const std::string there_path = dir("t2") + "audit2/cearc.m";
    // Rows are 124 bytes with a 6-byte key at offset 14, which is where "000001" lies in the row
    // written below: 8 letters and 6 blanks come before it.
    const int made = dbi_create(there_path.c_str(), 0, 124, -1, 1, {{14, 6}});
    ASSERT_TRUE(made == 0 || made == DUPLICATE) << dbi_errmsg();
    const int h = FileOpenCompany("t2", 187, 2, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    char arc[124] = {};
    std::memcpy(arc, "ARCHIVE1      000001", 20);
    ASSERT_GE(dbi_write(h, arc, sizeof arc, 0), 0) << dbi_errmsg();
    FileClosex(187, 2);
    // Reads the row back through the plain path, proving that the catalogue wrote into t2's audit2
    // directory and not into t1's.
    const int there = dbi_open(there_path.c_str(), 1, 0, 1);
    ASSERT_GE(there, 0) << dbi_errmsg();
    char back[124];
    EXPECT_GE(dbi_read(there, DBI_FIRST, nullptr, 1, 1, back, sizeof back), 0);
    EXPECT_EQ(std::string(back, 8), "ARCHIVE1");
    dbi_erase(there, 0);
    dbi_close(there, 0);
}

TEST_F(CompanyDirectories, ModulesAndKeysOfACompany) {
    // Five ENTERs cover the four pop-ups counted in this test; calls with messages 0 must raise
    // none.
    test_popups shown("ENTER\nENTER\nENTER\nENTER\nENTER\n");
    set_company("t2", 'N', "");
    EXPECT_EQ(co_op_installed(record_of("t2").c_str()), 0);  // not a multi-company member
    EXPECT_EQ(co_open_sop_table("t2", "sysdir.m", -1), -1);
    EXPECT_EQ(shown.count("invalid_company_sop"), 1);
    EXPECT_EQ(co_open_sl_table("t2", "sysdir.m", 0), -1);  // silent
    EXPECT_EQ(shown.count("invalid_company_sl"), 0);

    set_company("t2", 'Y', "");
    std::string record = record_of("t2");
    EXPECT_EQ(co_op_installed(record.c_str()), 1);
    EXPECT_EQ(co_sl_installed(record.c_str()), 1);
    EXPECT_EQ(co_module_installed(record.c_str(), "OP"), 1);
    EXPECT_EQ(co_module_installed(record.c_str(), "rb"), 0);  // not listed
    // The module is still listed in the row, so the 0 that follows comes from the ST_INSTAL key
    // alone.
    test_put_key("ST_INSTAL", "NO", "t2");
    EXPECT_EQ(co_st_installed(record.c_str()), 0);
    const int h = co_open_sop_table("t2", "sysdir.m", -1);
    EXPECT_GE(h, 0);
    dbi_close(h, 0);
    EXPECT_EQ(co_open_sop_table("t2", "nosuch.m", -1), -1);
    EXPECT_EQ(shown.count("file_missing_from_co"), 1);

    // A company on another machine is reached through its node name, which
    // this installation cannot open.
    set_company("t2", 'Y', "srv");
    EXPECT_EQ(co_op_installed(record_of("t2").c_str()), 0);
    // Without this reset the lookups below would go on looking for t2 on the other node.
    set_company("t2", 'Y', "");

    char value[32] = "untouched";
    EXPECT_EQ(co_syskey("t2", "OPFILESDD", value, -1), -1);
    EXPECT_STREQ(value, "orders");
    EXPECT_EQ(co_syskey("t2", "NOSUCHKEY", value, -1), 0);
    EXPECT_EQ(shown.count("company_key_missing"), 1);
    EXPECT_EQ(co_syskey("t9", "OPFILESDD", value, -1), 0);
    // Counts add up over the test: the first came from opening nosuch.m, the second from the
    // unknown company t9.
    EXPECT_EQ(shown.count("file_missing_from_co"), 2);
    EXPECT_EQ(co_syskey("t1", "OPFILESDD", value, 0), -1);
    EXPECT_STREQ(value, "op");
}

TEST_F(CompanyDirectories, PurchaseCompaniesAndCosting) {
    // The keys must be in place before the first co_in_poplcomp call, since the list is read once
    // per process. The bare POPLCOMP contributes no company; only the suffixed keys do.
    test_put_key("POPLCOMP", "ignored");
    test_put_key("POPLCOMP01", "t2");
    test_put_key("POPLCOMP02", "t3   ");
    // Sorts directly after the POPLCOMP keys, so it checks that reading stops at the end of the
    // prefix.
    test_put_key("POPLCOMQ", "t4");
    // The current company belongs to the set without any key naming it.
    EXPECT_EQ(co_in_poplcomp("t1"), 1);
    EXPECT_EQ(co_in_poplcomp("t2"), 1);
    EXPECT_EQ(co_in_poplcomp("t3"), 1);
    EXPECT_EQ(co_in_poplcomp("t4"), 0);
    EXPECT_EQ(co_in_poplcomp("ignored"), 0);
    set_company("t2", 'Y', "");
    EXPECT_EQ(co_is_po_company(record_of("t2").c_str()), 1);
    // t2 is still in the list, so the 0 comes from the multi-company flag.
    set_company("t2", 'N', "");
    EXPECT_EQ(co_is_po_company(record_of("t2").c_str()), 0);

    test_popups shown("ENTER\n");
    struct {
        const char *st, *op, *amend;
        // The first case is the valid combination; each later one departs from it in a single key.
        bool valid;
    } cases[] = {{"YES", "YES", "NO", true}, {"YES", "YES", "YES", false}, {"NO", "YES", "NO", false},
                 {"YES", nullptr, "NO", false}};
    for (const auto& c : cases) {
        test_put_key("STMULTCOMP", c.st);
        test_put_key("OPTRCOST", c.op);
        test_put_key("OPAMENDCST", c.amend);
        EXPECT_EQ(op_multco_costing_valid(0), c.valid);
    }
    // Runs on the keys left by the last case, which is invalid. The silent calls in the loop
    // raised nothing, so the count is exactly 1.
    EXPECT_FALSE(op_multco_costing_valid(-1));
    EXPECT_EQ(shown.count("invalid_combination"), 1);
}

TEST_F(CompanyDirectories, BrowseOfTheCompanies) {
    test_popups shown("F9\nF1\n");
    char code[9] = "";
    EXPECT_EQ(dir_browse(code, nullptr), -1);
    EXPECT_STREQ(code, "t1");
    // Leaving with F1 must keep the caller's code, even one that names no company.
    std::snprintf(code, sizeof code, "t9");
    EXPECT_EQ(dir_browse(code, nullptr), 0);
    EXPECT_STREQ(code, "t9");
    EXPECT_NE(shown.shown().find("Second company"), std::string::npos) << shown.shown();

    test_popups chosen("F9\n");
    std::snprintf(code, sizeof code, "t1");
    // The browse starts at t1, but select refuses it, so F9 picks the next accepted company, t2.
    EXPECT_EQ(dir_browse(code, [](const char* c) -> int { return std::string(c) != "t1"; }), -1);
    EXPECT_STREQ(code, "t2");
}

}  // namespace
