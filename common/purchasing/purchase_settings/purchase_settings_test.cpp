/*
 * Tests how the purchase settings are derived from the system keys, and that they are read once
 * and then kept. load_with is the common path: it clears the keys, sets those of the case, loads
 * the record and hands it to a check, returning the exit status, run log and transcript. A load
 * expected to end the program runs in a child, so that the test program survives it.
 */
#include "common/purchasing/purchase_settings/purchase_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

using key_values = std::vector<std::pair<const char*, const char*>>;

// The keys the cases touch; each case starts from all of them missing.
const char* const touched[] = {"POPRICING", "POLASTREQ", "POREQSEQ", "POMULTUNIT", "ST_INSTAL", "STPRODCONV",
                               "POFMTCHAR", "PODEFSERV", "POREQS", "POFILESDD", "STQTYDEC", "POSTLEDGER",
                               "POURGENT", "PONEGREQ", "POCOPYSI"};

// The sink is a plain function and can capture nothing, so the path reaches it through this
// static, which load_with sets before each load.
std::string& runlog_path() {
    static std::string path;
    return path;
}
// The file is opened and closed for each line, so what was logged is on disk even if the load ends
// the program.
void runlog_to_file(std::string_view line) { std::ofstream(runlog_path(), std::ios::app) << line << "\n"; }

struct load_result {
    int status = -1;
    std::string runlog;
    std::string transcript;
};

// Loads the record on the company opened afresh with the keys set, and
// checks it; script answers what the load shows. A load that ends the
// program (ends) runs in a child.
load_result load_with(const key_values& keys, const std::function<void(const po_settings&)>& check,
                      const std::string& script = "", bool ends = false) {
    // Clearing comes first, so keys left by an earlier case cannot change this one. A new test
    // that sets a key not listed in touched must clear it itself.
    for (const char* k : touched) set_key(k, nullptr);
    for (const auto& [name, value] : keys) set_key(name, value);
    runlog_path() = (company->root() / "po-runlog").string();
    // The sink appends, so an old log has to go before the load.
    std::remove(runlog_path().c_str());
    load_result r;
    const auto body = [&] {
        set_runlog_sink(runlog_to_file);
        const po_settings* s = po_settings_load();
        // The sink is taken off before the check runs, so the log holds only the lines of the
        // load.
        set_runlog_sink(nullptr);
        // A failure here leaves the lambda only, which keeps check from using a null record;
        // load_with itself goes on.
        ASSERT_NE(s, nullptr);
        check(*s);
    };
    const child_result child = ends ? in_child(body, script) : in_process(body, script);
    r.status = child.status;
    r.transcript = child.transcript;
    r.runlog = slurp(runlog_path());
    return r;
}

TEST(PurchaseSettings, FlagsFollowTheirKeys) {
    struct flag_case {
        key_values keys;
        char pricing;
        char numbering;
        char multi;
    };
    // A POLASTREQ of one blank trims to empty and gives 'N' even with POREQSEQ on; only a real
    // number such as "000123" lets POREQSEQ choose between 'Y' and 'C'. "PRICE" is not 'P', as the
    // whole value must match. The last case loads despite STPRODCONV because multiple units are
    // on.
    const flag_case cases[] = {
        {{}, 'S', 'N', 'N'},
        {{{"POPRICING", "P"}}, 'P', 'N', 'N'},
        {{{"POPRICING", "PRICE"}}, 'S', 'N', 'N'},
        {{{"POPRICING", ""}}, 'S', 'N', 'N'},
        {{{"POREQSEQ", "YES"}}, 'S', 'N', 'N'},
        {{{"POLASTREQ", " "}, {"POREQSEQ", "YES"}}, 'S', 'N', 'N'},
        {{{"POLASTREQ", "000123"}}, 'S', 'Y', 'N'},
        {{{"POLASTREQ", "000123"}, {"POREQSEQ", "NO"}}, 'S', 'Y', 'N'},
        {{{"POLASTREQ", "000123"}, {"POREQSEQ", "YES"}}, 'S', 'C', 'N'},
        {{{"POMULTUNIT", "MULTIPLE"}, {"ST_INSTAL", "YES"}}, 'S', 'N', 'Y'},
        {{{"POMULTUNIT", "YES"}, {"ST_INSTAL", "YES"}}, 'S', 'N', 'Y'},
        {{{"POMULTUNIT", "MULTIPLE"}, {"ST_INSTAL", "NO"}}, 'S', 'N', 'N'},
        {{{"POMULTUNIT", "BUY"}, {"ST_INSTAL", "YES"}}, 'S', 'N', 'N'},
        {{{"POMULTUNIT", "MULTIPLE"}, {"ST_INSTAL", "YES"}, {"STPRODCONV", "YES"}}, 'S', 'N', 'Y'},
    };
    for (const flag_case& c : cases) {
        // The address of the case less the start of the array gives its index, which names the
        // case in a failure.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        const load_result r = load_with(c.keys, [&](const po_settings& s) {
            EXPECT_EQ(s.pricing, c.pricing);
            EXPECT_EQ(s.req_numbering, c.numbering);
            EXPECT_EQ(s.multi_unit, c.multi);
        });
        EXPECT_EQ(r.status, 0) << r.runlog;
    }
}

TEST(PurchaseSettings, TextsTakeTheirWidthsAndDefaults) {
    struct text_case {
        key_values keys;
        const char* format_chars;
        const char* service;
        const char* urgent;
    };
    // Values that are too long are cut: "ABC" to 2 characters, the service code of 29 to 20, and
    // "URGENT-NOW!!" from 12 to 10. A short service is padded to 20 instead.
    const text_case cases[] = {
        {{}, "@#", "                    ", ""},
        {{{"POFMTCHAR", "ABC"}, {"PODEFSERV", "SERVICE"}}, "AB", "SERVICE             ", ""},
        {{{"POFMTCHAR", "X"}, {"PODEFSERV", "A-SERVICE-CODE-LONGER-THAN-20"}, {"POURGENT", "URGENT-NOW!!"}},
         "X", "A-SERVICE-CODE-LONGE", "URGENT-NOW"},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.format_chars);
        EXPECT_EQ(load_with(c.keys, [&](const po_settings& s) {
                      EXPECT_STREQ(s.format_chars, c.format_chars);
                      EXPECT_STREQ(s.default_service, c.service);
                      EXPECT_STREQ(s.urgent, c.urgent);
                  }).status,
                  0);
    }
}

TEST(PurchaseSettings, NumbersDirectoriesAndProjectFields) {
    const load_result r = load_with(
        {{"STQTYDEC", "3 places"}, {"POFILESDD", "po"}, {"POSTLEDGER", "PLEDGER123"}, {"PONEGREQ", "YES"},
         {"POCOPYSI", "YES"}},
        [](const po_settings& s) {
            // Only the leading digits count, so "3 places" reads as 3.
            EXPECT_EQ(s.qty_decimals, 3);
            EXPECT_STREQ(s.po_files_dir, "po");
            // The ten characters of "PLEDGER123" are cut to 8, which leaves room for the NUL in
            // the 9-byte field.
            EXPECT_STREQ(s.post_ledger, "PLEDGER1");
            EXPECT_EQ(s.negative_reqs, 1);
            EXPECT_EQ(s.copy_si, 1);
            // Without the DA0269 project the project fields stay empty.
            EXPECT_STREQ(s.ce_files_dir, "");
            EXPECT_STREQ(s.nl_base_currency, "");
            EXPECT_EQ(s.po_period, 0);
            EXPECT_EQ(s.po_year, 0);
        });
    EXPECT_EQ(r.status, 0) << r.runlog;
}

// The pop-up says why, and the program ends as a normal end does.
TEST(PurchaseSettings, SingleUnitWithProductConversionEndsTheProgram) {
    // Two ways to have single-unit buying: no POMULTUNIT at all, and "BUY", whose setting of -1 is
    // not the 1 that turns multiple units on.
    for (const key_values& keys : {key_values{{"STPRODCONV", "YES"}},
                                   key_values{{"POMULTUNIT", "BUY"}, {"ST_INSTAL", "YES"}, {"STPRODCONV", "YES"}}}) {
        const load_result r =
            load_with(keys, [](const po_settings&) { ADD_FAILURE() << "the load went on"; }, "ENTER\n", true);
        // The program ends with 0 here too, so the status alone proves little; the failure inside
        // the check and the pop-up sought next show that the load really stopped.
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find("POPUP STPRODCONV_incomp"), std::string::npos) << r.transcript;
    }
}

TEST(PurchaseSettings, LoadedOnceForTheRun) {
    // first refers to the shared record itself, so equal addresses below mean that no second
    // record was made.
    const load_result r = load_with({{"POPRICING", "P"}, {"POREQS", "YES"}}, [](const po_settings& first) {
        EXPECT_EQ(po_requisitions_on(), 1);
        // Both keys change after they were read; the old answers must stand, because no company is
        // opened in between.
        set_key("POPRICING", "S");
        set_key("POREQS", "NO");
        const po_settings* again = po_settings_load();
        EXPECT_EQ(again, &first);
        EXPECT_EQ(again->pricing, 'P');
        EXPECT_EQ(po_requisitions_on(), 1);
    });
    EXPECT_EQ(r.status, 0) << r.runlog;
}

TEST(PurchaseSettings, ProjectFieldsWithDA0269) {
    // Must come before the load, since the project fields are filled only if the project is on at
    // that moment.
    set_projects({"DA0269"});
    const load_result r = load_with({{"CEFILESDD", "ce"}, {"NLBASECURR", "GBP"}, {"POPERIOD", "3"}, {"POYEAR", "11"}},
                                    [](const po_settings& s) {
                                        EXPECT_NE(using_da0269(), 0);
                                        EXPECT_STREQ(s.ce_files_dir, "ce");
                                        EXPECT_STREQ(s.nl_base_currency, "GBP");
                                        EXPECT_EQ(s.po_period, 3);
                                        EXPECT_EQ(s.po_year, 11);
                                    });
    // Takes the project off again, as load_with resets keys but not projects.
    set_projects({});
    EXPECT_EQ(r.status, 0) << r.runlog;
}

}  // namespace
