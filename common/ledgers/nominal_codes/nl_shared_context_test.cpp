/*
 * Checks the shared context and the attribute lookup against a small test company. The calls run
 * inside in_process and leave their results as named notes, which are compared afterwards. Their
 * order matters, because the context and the cached segment lengths live on from one call to the
 * next: the segment functions are first called after NLCCSTR has been erased.
 */
#include "common/ledgers/nominal_codes/nl_shared_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/ledgers/nominal_codes/nl_valid_context.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "platform/db/table_defs.h"
#include "records/catalogue/catalogue.h"
#include "records/services/services_test_support.h"

namespace {

// The nominal tables these services read, for a test home whose tables do
// not define them yet.
const char* const kNominalTables[][2] = {
    {"nlmast.m", "table nlmast.m test_nl_master 1192 NLFILESDD\n  col code text 0 17\n"
                 "  col attr text 222 4\n  key 1 unique code\nend\n"},
    {"nlcode.m", "table nlcode.m test_nl_short 64 NLFILESDD\n  col code text 0 15\n  key 1 unique code\nend\n"},
    {"nlcost.m", "table nlcost.m test_nl_cost 64 NLFILESDD\n  col code text 0 17\n  key 1 unique code\nend\n"},
    {"nlacc.m", "table nlacc.m test_nl_account 1190 NLFILESDD\n  col code text 0 17\n  key 1 unique code\nend\n"},
};

// Company c1 has the structures 4-3-2, 4 and 3-2 and one master row, for ABCD-123-XY with the
// attribute XYZ.
class NominalSharedContext : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // Read the definitions afresh: the runtime keeps those it loaded.
        const table_defs defined = table_defs_load_dir(data_path("tables"));
        // Tables already defined are left out, so that none is defined twice.
        std::string defs;
        for (const auto& t : kNominalTables)
            if (!table_defs_by_file(defined, t[0])) defs += t[1];
        use_test_home({{"tables/test_nl_shared_context.tbl", defs}});
        make_company("c1");
        set_key("c1", "NLCODESTR", "4-3-2");
        set_key("c1", "NLCCSTR", "4");
        set_key("c1", "NLACSTR", "3-2");
        // Filled with NULs, so both texts are terminated; 0 and 222 are the column offsets in the
        // table definition above, and 222 is where nl_code_attr reads.
        std::string master(1192, '\0');
        std::memcpy(master.data(), "ABCD-123-XY", 11);
        std::memcpy(master.data() + 222, "XYZ", 3);
        put_rows("c1", "nl/nlmast.m", {master});
    }
};

TEST_F(NominalSharedContext, SharedNominalValidationContext) {
    const child_run run = in_process([] {
        open_company("c1");
        nl_valid_context* c = nl_valid_ctx(0);
        note("dir", c->directory);
        note("cc", nl_valid_ctx_cc_len());
        note("acc", nl_valid_ctx_acc_len());
        note("mast_open", c->nlmast_handle >= 0 ? 1 : 0);
        note("cost_open", c->nlcost_handle >= 0 ? 1 : 0);
        note("same", nl_valid_ctx(0) == c ? 1 : 0);
        // The previous value is 0 because filling the context clears the switches.
        note("flag_before", nl_valid_ctx_flag(5));
        note("flag", nl_valid_ctx_get());
        nl_valid_ctx_set_text("code ABCD is suspended");
        note("text", nl_valid_ctx_text());
        nl_valid_ctx_reset();
        note("reset", std::to_string(c->no_auto_create) + " " + std::to_string(c->direct_check) + " " +
                          std::to_string(c->short_codes) + " " + std::to_string(c->popups));
        note("released", nl_valid_ctx(2) == nullptr ? 1 : 0);
        // The second release finds nothing set up and gives the context itself, at its old
        // address.
        note("released_again", nl_valid_ctx(2) == c ? 1 : 0);
        // Set up again, with the cost-centre structure gone.
        const int h = dbi_open("sysdir.m", 1, 0, 1);
        char key[13] = "NLCCSTR";
        sysdir_rec row{};
        dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row);
        dbi_erase(h, 0);
        dbi_close(h, 0);
        // Operation 1 reads the keys afresh: without NLCCSTR the length is 0 and nlcost.m is not
        // opened, which leaves its handle at -1.
        note("cc_after", nl_valid_ctx(1)->cc_length);
        note("cost_after", c->nlcost_handle);
        // Index 5 lies outside the five segments and gives 0.
        for (int i = 0; i < 6; ++i) note("code" + std::to_string(i), nl_codestr_part(i));
        note("cc0", nl_ccstr_part(0));  // parsed on first use: now blank
        // NLACSTR was not erased and is still 3-2, so its second length is 2.
        note("ac1", nl_acstr_part(1));
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(child_value(run.out, "dir"), "nl");
    EXPECT_EQ(child_value(run.out, "cc"), "4");
    // The account structure 3-2 takes 3 + 1 + 2 characters, the hyphen included.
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
    // The key is set before this block, since nl_valid_ctx_reset looks NLAUTO up at each call.
    const child_run automatic = in_process([] {
        open_company("c1");
        note("no_auto", nl_valid_ctx_reset()->no_auto_create);
    });
    EXPECT_EQ(child_value(automatic.out, "no_auto"), "0");
}

TEST_F(NominalSharedContext, NominalCodeAttribute) {
    const child_run run = in_process([] {
        open_company("c1");
        char text[4] = "";
        note("found", nl_code_attr("ABCD-123-XY", text));
        note("text", text);
        // No master row has this code, so the lookup answers -1.
        note("missing", nl_code_attr("ZZZZ-999-ZZ", text));
    });
    EXPECT_EQ(child_value(run.out, "found"), "0");
    EXPECT_EQ(child_value(run.out, "text"), "XYZ");
    EXPECT_EQ(child_value(run.out, "missing"), "-1");
}

}  // namespace
