/*
 * Checks how a stock movement finds its nominal account: its type, module and direction give a
 * letter, the letter a key, and the key a slot of a reference row. The account then comes from
 * that slot or, when it is blank, from the system key, and its wildcards are filled from the stock
 * record, the department or the work in progress sources. These sources are shared state, so they
 * are set before an account is resolved. Each test puts its projects and keys in place before
 * in_process and takes them away afterwards, because the tests work on one company.
 */
#include "common/stock/movement_accounts/movement_accounts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "records/access/extension_engine.h"
#include "tables/movement_accounts.h"
#include "tables/stock.h"
#include "tables/stock_nominal.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// Copies the field into a string of its own, so the result no longer depends on the buffer it was
// read from.
std::string account_text(const char* account) { return std::string(field_text(account, ACCOUNT_BUFFER)); }

// Resolves account (as a reference row holds it) with key_name.
std::string resolve(const char* account, const char* key_name, int type = NL_WILDCARD_PLAIN) {
    // The resolver gets a writable, zero-filled copy; text too long for the buffer is cut and
    // still terminated.
    char buffer[ACCOUNT_BUFFER] = {};
    std::snprintf(buffer, sizeof buffer, "%s", account);
    return account_text(nl_account_from_key(buffer, key_name, type));
}

// Gives exactly 16 characters, the width in which the resolver returns accounts: "1000" gets 12
// blanks, and longer text is cut.
std::string padded(const char* text) {
    char b[32];
    std::snprintf(b, sizeof b, "%-16.16s", text);
    return b;
}

// A stock record of warehouse "W1" whose analysis codes are a, b and c.
stock_row stock_with(const char* a, const char* b, const char* c) {
    // Zeroed first, so fields not set here read as empty.
    stock_row s{};
    // Copies the two characters without a terminator, so the rest of the field relies on the
    // zeroing above.
    std::memcpy(s.warehouse, "W1", 2);
    field_set(s.pgroup_a, a);
    field_set(s.pgroup_b, b);
    field_set(s.pgroup_c, c);
    return s;
}

TEST(MovementAccounts, EachMovementTypeHasItsLetterUnderTheInstalledProjects) {
    struct letter_case {
        char type;
        const char* module;
        int direction;
        char plain;      // without projects, PR_INSTAL off
        char projects;   // with DA0501 and DA0553, PR_INSTAL YES
    };
    // A zero means the movement has no letter. The module can decide, as with G (N for po, O for
    // st), and so can the direction: K of bm is B both ways without projects, but R for 1 and S
    // for 0 with them. N and A have no letter in either setting.
    const std::vector<letter_case> cases = {
        {'1', "st", 1, 0, 'T'},   {'6', "st", 1, 0, 'Y'},   {'B', "st", 1, 'L', 'L'}, {'D', "op", 1, 'E', 'E'},
        {'F', "bm", 0, 'G', 'P'}, {'G', "po", 0, 'N', 'N'}, {'G', "st", 0, 'O', 'O'}, {'I', "st", 1, 'D', 'D'},
        {'J', "st", 1, 0, 'D'},   {'K', "bm", 1, 'B', 'R'}, {'K', "bm", 0, 'B', 'S'}, {'P', "st", 0, 'J', 'J'},
        {'Q', "st", 2, 'C', 'C'}, {'R', "op", 0, 'H', 'H'}, {'R', "st", 0, 'I', 'I'}, {'S', "op", 1, 'A', 'A'},
        {'V', "op", 1, 'A', 'A'}, {'T', "st", 1, 'K', 'K'}, {'W', "bm", 1, 'F', 'Q'}, {'X', "st", 1, 'M', 'M'},
        {'Y', "bm", 1, 0, '1'},   {'Z', "bm", 1, 0, '2'},   {'q', "sc", 1, 0, '3'},   {'x', "sc", 1, 0, '4'},
        {'w', "bm", 1, 0, 'Z'},   {'N', "st", 0, 0, 0},     {'A', "st", 0, 0, 0},
    };
    // The projects and PR_INSTAL change together, so the two columns stand for both off and both
    // on; a mixture is not covered.
    for (const bool installed : {false, true}) {
        set_projects(installed ? std::initializer_list<const char*>{"DA0501", "DA0553"}
                               : std::initializer_list<const char*>{});
        set_key("PR_INSTAL", installed ? "YES" : "NO");
        const auto r = in_process([&] {
            for (const auto& c : cases)
                EXPECT_EQ(movement_account_letter(c.type, c.module, c.direction), installed ? c.projects : c.plain)
                    << c.type << " " << c.module << " " << c.direction << (installed ? " installed" : " plain");
        });
        // The status is checked as well, since a run that ended early would leave some of its
        // expectations untested.
        EXPECT_EQ(r.status, 0);
    }
    set_projects({});
    set_key("PR_INSTAL", nullptr);
}

TEST(MovementAccounts, TheLetterOfAMovementLeadsToItsSlotThroughItsKey) {
    struct slot_case {
        char type;
        const char* module;
        int slot;
    };
    const std::vector<slot_case> cases = {
        {'G', "po", STNL_SLOT_PO_RECEIPT}, {'G', "st", STNL_SLOT_GRN},        {'I', "st", STNL_SLOT_ISSUE},
        {'R', "op", STNL_SLOT_SALES_RETURN}, {'R', "st", STNL_SLOT_CUST_RETURN}, {'K', "bm", STNL_SLOT_DEKIT},
        {'Q', "st", STNL_SLOT_ADJUST},     {'S', "op", STNL_SLOT_SALES_ISSUE},  {'W', "bm", STNL_SLOT_WO_ISSUE},
    };
    const auto r = in_process([&] {
        for (const auto& c : cases) {
            // The direction is 1 for every row, even for the G and R movements that the letter
            // table above lists with 0, so their slots are shown to hold for that direction too.
            const char letter = movement_account_letter(c.type, c.module, 1);
            EXPECT_EQ(stnlref_slot_of_key(st_nl_account_key(letter)), c.slot) << c.type << " " << c.module;
        }
        // A key can be looked up without a movement, and this one leads to the same slot as the K
        // movement of bm.
        EXPECT_EQ(stnlref_slot_of_key("STNLREWACC"), STNL_SLOT_DEKIT);
        // A key without a slot gives -1, and so do a blank and a null key.
        EXPECT_EQ(stnlref_slot_of_key("STNLAPVACC"), -1);
        EXPECT_EQ(stnlref_slot_of_key(" "), -1);
        EXPECT_EQ(stnlref_slot_of_key(nullptr), -1);
    });
    EXPECT_EQ(r.status, 0);
}

TEST(MovementAccounts, AnAccountComesFromTheSlotOrItsKeyWithTheWildcardsFilled) {
    struct account_case {
        const char* slot;
        const char* key_value;  // of STNLGRNACC; null: missing
        const char* wildcard_keys[2][2];  // system key and its value
        const char* analysis_a;
        const char* department;  // null: none given
        const char* module;
        std::string expected;
    };
    // The expected text for a missing account: ten characters of key name, one blank and the start
    // of the message. As padded cuts at 16, five characters of the message remain.
    const std::string missing_text = [] {
        char b[40];
        std::snprintf(b, sizeof b, "%-10.10s%c%-11.11s", "STNLGRNACC", ' ', fmsg("blank").c_str());
        return padded(b);
    }();
    const std::vector<account_case> cases = {
        {"41?\?-??", "5000", {{"STNLWCANA", "2"}, {}}, "XYZ", nullptr, "po", padded("41?\?-XY")},
        {"", "5000-??", {{"STNLWCANA", "2"}, {}}, "AB", nullptr, "po", padded("5000-AB")},
        {"", "", {{}, {}}, "", nullptr, "po", missing_text},
        {"", nullptr, {{}, {}}, "", nullptr, "po", missing_text},
        {"??00-1", "5000", {{"STNLWCWH", "1"}, {}}, "", nullptr, "st", padded("W100-1")},
        {"1?-?!", "", {{"STNLWCDEP", "1"}, {}}, "", "A-BC", "po", padded("1A-BC")},
        {"1?-?!", "", {{"STNLWCDEP", "1"}, {}}, "", "A-BC", "st", padded("1A-?!")},
        {"1?-??", "", {{"STNLWCDEP", "1"}, {}}, "", nullptr, "po", padded("1?-??")},
        {"4??\?-??", "", {{"STNLWCANA", "1"}, {"STNLWCWH", "2"}}, "9", nullptr, "po", padded("49?\?-W1")},
        {"123456789012345678", "", {{}, {}}, "", nullptr, "po", padded("1234567890123456")},
    };
    for (const auto& c : cases) {
        set_key("STNLGRNACC", c.key_value);
        // The unused pairs are value-initialised, so their key name is null and they are skipped.
        for (const auto& kv : c.wildcard_keys)
            if (kv[0]) set_key(kv[0], kv[1]);
        const auto r = in_process([&] {
            const stock_row stock = stock_with(c.analysis_a, "", "");
            movement_wildcard_context_set(&stock, c.department);
            movement_wildcard_module_set(c.module);
            // An arbitrary value that must survive the call: resolving an account may not disturb
            // errcode, even when the key is missing.
            errcode = 7;
            EXPECT_EQ(resolve(c.slot, "STNLGRNACC"), c.expected) << c.slot << " / " << (c.key_value ? c.key_value : "-");
            EXPECT_EQ(errcode, 7);
        });
        EXPECT_EQ(r.status, 0);
        // Removed after every case, or a wildcard segment of this case would also be filled in the
        // next one.
        for (const auto& kv : c.wildcard_keys)
            if (kv[0]) set_key(kv[0], nullptr);
    }
    set_key("STNLGRNACC", nullptr);
}

TEST(MovementAccounts, TheAccountKeysAreReadOncePerRunUntilReset) {
    set_key("STNLBSACC", "1000");
    const auto r = in_process([] {
        EXPECT_EQ(resolve("", "STNLBSACC"), padded("1000"));
        set_key("STNLBSACC", "2000");
        // The changed key is not seen yet, as the first value read is kept for the run. Code that
        // alters an account key in the middle of a run has to call the reset first.
        EXPECT_EQ(resolve("", "STNLBSACC"), padded("1000"));
        movement_accounts_keys_reset();
        EXPECT_EQ(resolve("", "STNLBSACC"), padded("2000"));
    });
    EXPECT_EQ(r.status, 0);
    set_key("STNLBSACC", nullptr);
}

TEST(MovementAccounts, WildcardFillsKeepToTheirSegment) {
    struct fill_case {
        bool dept;
        int segment;
        const char* account;
        const char* code;
        const char* plain;      // without DA0432
        const char* da0432;     // with DA0432: segment ends are no stop
    };
    const std::vector<fill_case> cases = {
        {false, 2, "41?\?-??", "XYZ", "41?\?-XY", "41?\?-XY"},
        {false, 1, "?\?-??", "ABCD", "AB-??", "AB-CD"},
        {false, 3, "1-2", "AB", "1-2", "1-2"},
        {false, 1, "?X?", "", "?X?", "?X?"},
        {false, 0, "??", "AB", "??", "??"},
        {true, 1, "?!-??", "A-BCD", "AB-CD", "AB-CD"},
        {true, 2, "1-?-?", "XY", "1-X-Y", "1-X-Y"},
    };
    for (const bool da0432 : {false, true}) {
        set_projects(da0432 ? std::initializer_list<const char*>{"DA0432"} : std::initializer_list<const char*>{});
        const auto r = in_process([&] {
            for (const auto& c : cases) {
                // The fill functions write into the account in place, so each case works on a
                // fresh copy.
                char account[ACCOUNT_BUFFER] = {};
                std::snprintf(account, sizeof account, "%s", c.account);
                if (c.dept)
                    nl_wildcard_fill_dept(c.segment, account, c.code);
                else
                    nl_wildcard_fill(c.segment, account, c.code);
                EXPECT_STREQ(account, da0432 ? c.da0432 : c.plain) << c.account << " " << c.code;
            }
        });
        EXPECT_EQ(r.status, 0);
    }
    set_projects({});
}

TEST(MovementAccounts, TheDepartmentIsCutByTheCostCentreStructureOnlyWhenAllowed) {
    set_key("STNLDECC", "YES");
    set_key("NLCCSTR", "2-2");
    struct cc_case {
        int cc_posting;
        int type;
        const char* department;
        const char* expected;
    };
    const std::vector<cc_case> cases = {
        {1, NL_WILDCARD_ISSUE, "ABCD", "AB?\?-CD-YY"},
        {0, NL_WILDCARD_ISSUE, "ABCD", "4000-XX-YY"},
        {1, NL_WILDCARD_PLAIN, "ABCD", "4000-XX-YY"},
        {1, NL_WILDCARD_ISSUE, "", "4000-XX-YY"},
        {1, NL_WILDCARD_ISSUE, "A", "A??\?-?\?-YY"},
    };
    const auto r = in_process([&] {
        for (const auto& c : cases) {
            // The posting switch, the context and the module are read while the account is
            // resolved, so all three must be set before it.
            movement_cc_posting_set(c.cc_posting);
            const stock_row stock = stock_with("", "", "");
            movement_wildcard_context_set(&stock, c.department);
            movement_wildcard_module_set("op");
            EXPECT_EQ(resolve("4000-XX-YY", "STNLSTIACC", c.type), padded(c.expected)) << c.department;
        }
    });
    EXPECT_EQ(r.status, 0);
    set_key("STNLDECC", nullptr);
    set_key("NLCCSTR", nullptr);
}

TEST(MovementAccounts, WorkInProgressSourcesFillTheirSegmentsAndABadNumberIsRefused) {
    set_projects({"DA0501"});
    set_key("STNLWCWC", "2");
    set_key("STNLWCOP", "3");
    const auto r = in_process(
        [] {
            // A text stores the source and returns it, while null only reads what is stored. A
            // source not yet set reads as empty.
            EXPECT_STREQ(WiPSource(1, "WC1"), "WC1");
            EXPECT_STREQ(WiPSource(1, nullptr), "WC1");
            EXPECT_STREQ(WiPSource(4, nullptr), "");
            // The refused number raises a popup, which the ENTER passed to in_process below
            // answers.
            EXPECT_EQ(WiPSource(5, "X"), nullptr);
            // Source 4 is still empty, so only segment 2 is filled; once it holds "OP", segment 3
            // follows.
            EXPECT_EQ(resolve("4000-??\?-??", "STNLWOIACC", NL_WILDCARD_WIP), padded("4000-WC1-??"));
            WiPSource(4, "OP");
            EXPECT_EQ(resolve("4000-??\?-??", "STNLWOIACC", NL_WILDCARD_WIP), padded("4000-WC1-OP"));
            // The stored sources count only for the work in progress type; a plain resolve leaves
            // the wildcards alone.
            EXPECT_EQ(resolve("4000-??\?-??", "STNLWOIACC", NL_WILDCARD_PLAIN), padded("4000-??\?-??"));
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP stype (\"5\", \"WiPSource: argument invalid\")"), std::string::npos)
        << r.transcript;
    set_projects({});
    set_key("STNLWCWC", nullptr);
    set_key("STNLWCOP", nullptr);
}

TEST(MovementAccounts, ReferenceRowsAreReadWithTheirExtensionAndMissingOnesAreBlank) {
    set_projects({"DA0403"});
    const auto r = in_process([] {
        stnlref_row row{};
        field_set(row.nlcat_key, "C01");
        field_set(row.stock_bs_acc, "1000-??");
        field_set(row.po_receipts_acc, "2100");
        field_set(row.st_adj_acc, "2200");
        // The extension is a run of slots of ACCOUNT_BUFFER bytes each, so slot 40 begins at 40
        // times that size.
        std::vector<char> ext(STNLREF_EXT_SIZE, 0);
        std::snprintf(ext.data() + 40 * ACCOUNT_BUFFER, ACCOUNT_BUFFER, "%s", "5100");  // po_ppv_acc
        FXMarkColumns(457, -1);
        // A failed ASSERT leaves only this lambda; the code after in_process still runs and cleans
        // up.
        ASSERT_TRUE(FileWritex(457, 2, -1, &row, ext.data(), 0, 0, STNLREF_EXT_SIZE)) << errcode;

        stnlref_row got{};
        // Filled with ones, so that the empty slot 45 below proves the read overwrote the buffer.
        std::vector<char> got_ext(STNLREF_EXT_SIZE, 1);
        char account[ACCOUNT_BUFFER];
        ASSERT_EQ(stnlref_read("C01", &got, got_ext.data()), 1);
        EXPECT_STREQ(stnlref_slot(got, STNL_SLOT_STOCK, account), "1000-??");
        EXPECT_STREQ(stnlref_slot(got, STNL_SLOT_PO_RECEIPT, account), "2100");
        EXPECT_STREQ(stnlref_slot(got, STNL_SLOT_ADJUST, account), "2200");
        // The count is one past the last slot; an index out of range gives empty text.
        EXPECT_STREQ(stnlref_slot(got, STNL_SLOT_COUNT, account), "");
        EXPECT_STREQ(stnlref_ext_slot(got_ext.data(), 40, account), "5100");
        EXPECT_STREQ(stnlref_ext_slot(got_ext.data(), 45, account), "");

        // The buffers still hold row C01 here. A failed read must blank them, or the accounts of
        // the previous code would be used for this one.
        EXPECT_EQ(stnlref_read("C02", &got, got_ext.data()), 0);
        EXPECT_STREQ(stnlref_slot(got, STNL_SLOT_STOCK, account), "");
        EXPECT_STREQ(stnlref_ext_slot(got_ext.data(), 40, account), "");
        // The extension buffer may be null when only the base row is wanted.
        EXPECT_EQ(stnlref_read("", &got, nullptr), 0);

        scnlref_row sc{};
        // No subcontract row has been written at this point, so the read reports 0 and leaves
        // blank fields.
        EXPECT_EQ(scnlref_read("C01", &sc), 0);
        EXPECT_EQ(field_text(sc.wip_acc), "");
    });
    EXPECT_EQ(r.status, 0);
    set_projects({});

    // The subcontract row of the same code.
    set_key("SCFILESDD", "sc");
    scnlref_row sc{};
    field_set(sc.nlcat_key, "C01");
    field_set(sc.wip_acc, "1400-??");
    field_set(sc.adj_acc, "5400");
    put_row("sc/scnlref.m", sc);
    const auto sub = in_process([] {
        scnlref_row got{};
        ASSERT_EQ(scnlref_read("C01", &got), 1);
        EXPECT_EQ(field_text(got.wip_acc), "1400-??");
        EXPECT_EQ(field_text(got.adj_acc), "5400");
        // Again read into a filled row, to show that a missing code clears it.
        EXPECT_EQ(scnlref_read("C09", &got), 0);
        EXPECT_EQ(field_text(got.wip_acc), "");
    });
    EXPECT_EQ(sub.status, 0);
    set_key("SCFILESDD", nullptr);
}

}  // namespace
