#include "records/services/record_services.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/startup/close_all.h"
#include "common/nominal_codes/nl_valid_context.h"
#include "platform/base/form_fields.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/db/dbi.h"
#include "platform/db/table_defs.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/catalogue_test_support.h"
#include "records/services/services_test_support.h"

namespace {

// Tables these services read whose layouts their own areas define; the
// test home gets a minimal definition of each one not defined yet.
const char* const kTestTables[][2] = {
    {"nlmast.m", "table nlmast.m test_nl_master 1192 NLFILESDD\n  col code text 0 17\n"
                 "  col attr text 222 4\n  key 1 unique code\nend\n"},
    {"nlcode.m", "table nlcode.m test_nl_short 64 NLFILESDD\n  col code text 0 15\n  key 1 unique code\nend\n"},
    {"nlcost.m", "table nlcost.m test_nl_cost 64 NLFILESDD\n  col code text 0 17\n  key 1 unique code\nend\n"},
    {"nlacc.m", "table nlacc.m test_nl_account 1190 NLFILESDD\n  col code text 0 17\n  key 1 unique code\nend\n"},
    {"opcustin.m", "table opcustin.m test_cust_product 128 OPFILESDD\n  col product text 0 20 full\n"
                   "  col customer text 20 8 full\n  col text1 text 29 21\n  col text2 text 50 21\n"
                   "  col text3 text 71 41\n  key 1 unique product customer\nend\n"},
    {"posinf.m", "table posinf.m test_supp_product 153 POFILESDD\n  col supplier text 0 8 full\n"
                 "  col code text 8 2 full\n  col product text 10 20 full\n  col text1 text 34 22\n"
                 "  col text2 text 56 22\n  col text3 text 78 75\n  key 1 unique supplier code product\nend\n"},
};

std::string cust_row(const char* product, const char* customer, const char* t1, const char* t2, const char* t3) {
    std::string row(128, '\0');
    char key[29];
    std::snprintf(key, sizeof key, "%-20.20s%-8.8s", product, customer);
    std::memcpy(row.data(), key, 28);
    std::memcpy(row.data() + 29, t1, std::strlen(t1));
    std::memcpy(row.data() + 50, t2, std::strlen(t2));
    std::memcpy(row.data() + 71, t3, std::strlen(t3));
    return row;
}

class RecordServices : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // Read the definitions afresh: the runtime keeps those it loaded.
        const table_defs defined = table_defs_load_dir(data_path("tables"));
        std::string defs;
        for (const auto& t : kTestTables)
            if (!table_defs_by_file(defined, t[0])) defs += t[1];
        use_test_home({{"tables/test_record_services.tbl", defs},
                       {"forms/zz/results_test.frm",
                        "form results\n  field count  N5  1 1\n  field what  S20  2 1\nend\n"}});
        make_company("c1");
        set_key("c1", "NLCODESTR", "4-3-2");
        set_key("c1", "NLCCSTR", "4");
        set_key("c1", "NLACSTR", "3-2");
        std::string master(1192, '\0');
        std::memcpy(master.data(), "ABCD-123-XY", 11);
        std::memcpy(master.data() + 222, "XYZ", 3);
        put_rows("c1", "nl/nlmast.m", {master});
        put_rows("c1", "op/opcustin.m",
                 {cust_row("P100", "C1", "Their code", "Their colour", "A description of forty characters")});
        std::string supp(153, '\0');
        char key[31];
        std::snprintf(key, sizeof key, "%8s%2s%20s", "ABC123", "01", "P200");
        std::memcpy(supp.data(), key, 30);
        std::memcpy(supp.data() + 34, "Supplier code", 13);
        std::memcpy(supp.data() + 56, "Second text", 11);
        std::memcpy(supp.data() + 78, "Third text", 10);
        put_rows("c1", "po/posinf.m", {supp});
    }
};

TEST_F(RecordServices, IntphaseSwitch) {
    struct {
        const char* value;  // null: unset
        bool answer;
    } cases[] = {{nullptr, true}, {"4", false}, {"04", false}, {"5", true}, {"4x", false}, {"", true}, {"x4", true}};
    for (const auto& c : cases) {
        const child_run run = in_child([&] {
            if (c.value) setenv("INTPHASE", c.value, 1);
            else unsetenv("INTPHASE");
            note("first", intphase_check() ? 1 : 0);
            setenv("INTPHASE", "4", 1);  // worked out once
            note("later", intphase_check() ? 1 : 0);
        });
        EXPECT_EQ(child_value(run.out, "first"), c.answer ? "1" : "0") << (c.value ? c.value : "unset");
        EXPECT_EQ(child_value(run.out, "later"), c.answer ? "1" : "0");
    }
}

int calls = 0;
void handler() { ++calls; }
void other() {}

TEST_F(RecordServices, OnCloseHandlers) {
    child_run run = in_child([] {
        onclose_register(1, handler);
        onclose_register(0, other);  // not registered: nothing happens
        close_all_tables();
        note("calls", calls);
        for (int i = 0; i < ONCLOSE_SLOTS; ++i) onclose_register(1, other);
        note("sixteen", 1);
        onclose_register(1, other);
        note("seventeen", 1);
    });
    EXPECT_EQ(child_value(run.out, "calls"), "1");
    EXPECT_EQ(child_value(run.out, "sixteen"), "1");
    EXPECT_EQ(child_value(run.out, "seventeen"), "");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.out.find(fmsg("onclose_too_many")), std::string::npos) << run.out;
}

TEST_F(RecordServices, SharedNominalValidationContext) {
    const child_run run = in_child([] {
        open_company("c1");
        nl_valid_context* c = nl_valid_ctx(0);
        note("dir", c->directory);
        note("cc", nl_valid_ctx_cc_len());
        note("acc", nl_valid_ctx_acc_len());
        note("mast_open", c->nlmast_handle >= 0 ? 1 : 0);
        note("cost_open", c->nlcost_handle >= 0 ? 1 : 0);
        note("same", nl_valid_ctx(0) == c ? 1 : 0);
        note("flag_before", nl_valid_ctx_flag(5));
        note("flag", nl_valid_ctx_get());
        nl_valid_ctx_set_text("code ABCD is suspended");
        note("text", nl_valid_ctx_text());
        nl_valid_ctx_reset();
        note("reset", std::to_string(c->no_auto_create) + " " + std::to_string(c->direct_check) + " " +
                          std::to_string(c->short_codes) + " " + std::to_string(c->popups));
        note("released", nl_valid_ctx(2) == nullptr ? 1 : 0);
        note("released_again", nl_valid_ctx(2) == c ? 1 : 0);
        // Set up again, with the cost-centre structure gone.
        const int h = dbi_open("sysdir.m", 1, 0, 1);
        char key[13] = "NLCCSTR";
        sysdir_rec row{};
        dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row);
        dbi_erase(h, 0);
        dbi_close(h, 0);
        note("cc_after", nl_valid_ctx(1)->cc_length);
        note("cost_after", c->nlcost_handle);
        for (int i = 0; i < 6; ++i) note("code" + std::to_string(i), nl_codestr_part(i));
        note("cc0", nl_ccstr_part(0));  // parsed on first use: now blank
        note("ac1", nl_acstr_part(1));
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(child_value(run.out, "dir"), "nl");
    EXPECT_EQ(child_value(run.out, "cc"), "4");
    EXPECT_EQ(child_value(run.out, "acc"), "6");
    EXPECT_EQ(child_value(run.out, "mast_open"), "1");
    EXPECT_EQ(child_value(run.out, "cost_open"), "1");
    EXPECT_EQ(child_value(run.out, "same"), "1");
    EXPECT_EQ(child_value(run.out, "flag_before"), "0");
    EXPECT_EQ(child_value(run.out, "flag"), "5");
    EXPECT_EQ(child_value(run.out, "text"), "code ABCD is suspended");
    EXPECT_EQ(child_value(run.out, "reset"), "-1 0 -1 0");  // NLAUTO not YES
    EXPECT_EQ(child_value(run.out, "released"), "1");
    EXPECT_EQ(child_value(run.out, "released_again"), "1");
    EXPECT_EQ(child_value(run.out, "cc_after"), "0");
    EXPECT_EQ(child_value(run.out, "cost_after"), "-1");
    const char* code_parts[] = {"4", "3", "2", "0", "0", "0"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(child_value(run.out, "code" + std::to_string(i)), code_parts[i]);
    EXPECT_EQ(child_value(run.out, "cc0"), "0");
    EXPECT_EQ(child_value(run.out, "ac1"), "2");

    set_key("c1", "NLAUTO", "YES");
    const child_run automatic = in_child([] {
        open_company("c1");
        note("no_auto", nl_valid_ctx_reset()->no_auto_create);
    });
    EXPECT_EQ(child_value(automatic.out, "no_auto"), "0");
}

TEST_F(RecordServices, NominalCodeAttributeAndDates) {
    const child_run run = in_child([] {
        open_company("c1");
        char text[4] = "";
        note("found", nl_code_attr("ABCD-123-XY", text));
        note("text", text);
        note("missing", nl_code_attr("ZZZZ-999-ZZ", text));
        note("ddmmyy", date_yymmdd_to_ddmmyy("240315"));
        note("yymmdd", date_ddmmyy_to_yymmdd("15/03/24"));
        int flag = 0;
        nl_txn_flag(&flag, -1);
        note("flag", flag);
        nl_txn_flag(&flag, 0);
        note("flag_end", flag);
    });
    EXPECT_EQ(child_value(run.out, "found"), "0");
    EXPECT_EQ(child_value(run.out, "text"), "XYZ");
    EXPECT_EQ(child_value(run.out, "missing"), "-1");
    EXPECT_EQ(child_value(run.out, "ddmmyy"), "15/03/24");
    EXPECT_EQ(child_value(run.out, "yymmdd"), "240315");
    EXPECT_EQ(child_value(run.out, "flag"), "-1");
    EXPECT_EQ(child_value(run.out, "flag_end"), "0");
}

void fill_results(int* value, const void* argument) {
    static char what[21];
    *value = 42;
    std::snprintf(what, sizeof what, "%s", static_cast<const char*>(argument));
    usefield(1, "count", 0, value);
    usefield(2, "what", 0, what);
}

TEST_F(RecordServices, ResultsPopup) {
    const child_run run = in_child(
        [] {
            open_company("c1");
            setapp("zz", "results_test", 0);
            results_popup("rows cleared", fill_results);
            setapp("zz", "no_such_application", 0);
            results_popup("not shown", fill_results);  // no form: nothing
            note("done", 1);
        },
        "F1\n");
    EXPECT_EQ(child_value(run.out, "done"), "1") << run.transcript;
    EXPECT_NE(run.transcript.find("rows cleared"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("42"), std::string::npos);
    EXPECT_EQ(run.transcript.find("not shown"), std::string::npos);
}

TEST_F(RecordServices, ProductInformation) {
    const child_run run = in_child([] {
        open_company("c1");
        char t1[21] = "x", t2[21] = "x", t3[41] = "x";
        note("found", op_cust_prod_info("P100", "C1", t1, t2, t3));
        note("t1", t1);
        note("t2", t2);
        note("t3", t3);
        FileUnlock(68, 2);
        note("missing", op_cust_prod_info("P100", "C2", t1, t2, t3));
        note("empty", std::string(t1) + t2 + t3);
        char s1[22] = "x", s2[22] = "x", s3[75] = "x";
        note("supp", po_supp_prod_info("01", "P200", "ABC123", s1, s2, s3));
        note("s", std::string(s1) + "|" + s2 + "|" + s3);
        note("supp_missing", po_supp_prod_info("02", "P200", "ABC123", s1, s2, s3));
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(child_value(run.out, "found"), "1");
    EXPECT_EQ(child_value(run.out, "t1"), "Their code");
    EXPECT_EQ(child_value(run.out, "t2"), "Their colour");
    EXPECT_EQ(child_value(run.out, "t3"), "A description of forty characters");
    EXPECT_EQ(child_value(run.out, "missing"), "0");
    EXPECT_EQ(child_value(run.out, "empty"), "");
    EXPECT_EQ(child_value(run.out, "supp"), "-1");
    EXPECT_EQ(child_value(run.out, "s"), "Supplier code|Second text|Third text");
    EXPECT_EQ(child_value(run.out, "supp_missing"), "0");
}

// A customer product row held by another process: the found row is read
// again with lock; a run without a user gives up and says so.
TEST_F(RecordServices, CustomerProductHeldElsewhere) {
    dbi_shutdown();
    char key[29];
    std::snprintf(key, sizeof key, "%-20.20s%-8.8s", "P100", "C1");
    child_run run;
    ASSERT_TRUE(test_with_row_locked("c1", "op/opcustin.m", key, [&] {
        run = in_child([] {
            unsetenv("VESTRA_SCRIPT");  // nobody to answer
            open_company("c1");
            char t1[21] = "x", t2[21] = "x", t3[41] = "x";
            note("found", op_cust_prod_info("P100", "C1", t1, t2, t3));
            note("t1", t1);
            note("status", errcode);
        });
    }));
    EXPECT_EQ(child_value(run.out, "found"), "0");
    EXPECT_EQ(child_value(run.out, "t1"), "");
    EXPECT_EQ(child_value(run.out, "status"), std::to_string(LOCKED));
    EXPECT_EQ(count_lines(run.out, "LOG " + fmsg("record_stayed_locked", key)), 1) << run.out;
}

}  // namespace
