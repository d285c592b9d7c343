// Charge lines and totals printed from the repository through a test
// form of the print catalogue, on a temporary company (captured spool).
#include "sales/charges/charge_doc_lines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/screens/charge_repository/charge_repository.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/print/print.h"
#include "platform/print/print_forms.h"
#include "records/access/record_access.h"
#include "sales/charges/charge_test_rows.h"
#include "tables/charge_repository.h"

namespace {

using namespace charge_test;
using namespace common_test;

// Namespace-scope initialisation puts the temporary company in place ahead of SetUpTestSuite,
// which writes its repository rows there.
TempCompanyEnvironment* const company = temp_company();

// The test forms: charge lines, totals by class and scheme, a form
// without charge fields, one that mixes both kinds on a subform, and a
// short page.
constexpr const char* FORMS = R"([]
form cg_lines page 0
section cgdetail_1
|L {CG_DISC_code      } {>CG_DISC_chgvalue        }
section cgdetail_2
|R {CG_DISC_chgtype}
section cgsubtot_1
|C {>CG_DISC_CL_chgvalue     }
section cgsubtot_2
|S {CG_DISC_SC_code} {>CG_DISC_SC_chgvalue     }
section cgtaxtot_1
|T {CG_SAUT_ST_code} {>CG_SAUT_ST_taxable    } {>CG_SAUT_ST_chgvalue    }
form cg_none page 0
section cgdetail_1
|plain {text     }
form cg_mixed page 0
section cgdetail_1
|{CG_DISC_code    } {CG_DISC_CL_chgvalue    }
form cg_short page 2
section cgdetail_1
|L {CG_DISC_code      } {>CG_DISC_chgvalue        }
)";

// Writes one repository row. The class, total2 and scheme become the three printing codes that
// totals are grouped by, and the scheme also goes into the second key. A failed write ends this
// helper alone: ASSERT_TRUE returns from the function it stands in, so the suite's set-up carries
// on with the next row.
void charge(const char* entity, const char* charge_class, const char* sequence, const char* type, double value,
            const char* scheme, const char* total2 = "PG1", double base = 0) {
    cgrepos_row r{};
    // A print finds the row by class, "OPORD" and entity, so a test must pass the same entity
    // text, blanks included. The sequence sets the order of the lines within them.
    std::snprintf(r.repos_key1, sizeof r.repos_key1, "%s", CGRepKey('Y', charge_class, "OPORD", entity, sequence));
    std::snprintf(r.repos_key2, sizeof r.repos_key2, "%s", CGRepPeriodKey("2026", "12", scheme, "0001", "XX  0001"));
    std::snprintf(r.chg_type, sizeof r.chg_type, "%s", type);
    std::snprintf(r.chg_qual, sizeof r.chg_qual, "GBP");
    std::snprintf(r.trancurrqual, sizeof r.trancurrqual, "GBP");
    // Both amounts are equal and both currencies are GBP, so the expected figures hold whichever
    // of the two columns a form field shows.
    r.chg_value = r.trancurrval = value;
    r.baseval = base;
    std::snprintf(r.print_total1, sizeof r.print_total1, "%s", charge_class);
    std::snprintf(r.print_total2, sizeof r.print_total2, "%s", total2);
    std::snprintf(r.print_total3, sizeof r.print_total3, "%s", scheme);
    ASSERT_TRUE(FileWrite(CG_REPOS_FILE, 2, &r, 0));
}

class DocLines : public ::testing::Test {
protected:
    // Runs once for the suite. The tests share these rows and only print them, so none depends on
    // another having run first.
    static void SetUpTestSuite() {
        // A data home of the real catalogues with the test forms beside
        // the real ones.
        namespace fs = std::filesystem;
        // Kept before VESTRA_HOME changes: the links below point into it and TearDownTestSuite
        // restores it.
        real_home = vestra_home();
        // The process id keeps test processes running side by side out of each other's directory.
        home = (fs::temp_directory_path() / ("cg-doc-" + std::to_string(getpid()))).string();
        fs::create_directories(home + "/data/print");
        // The print directory is not linked but made for real above, with its files linked one by
        // one. Through a link to the directory, cg_test.prt would be written into the real
        // catalogue.
        for (const auto& e : fs::directory_iterator(real_home + "/data"))
            if (e.path().filename() != "print") fs::create_symlink(e.path(), home + "/data/" + e.path().filename().string());
        for (const auto& e : fs::directory_iterator(real_home + "/data/print"))
            fs::create_symlink(e.path(), home + "/data/print/" + e.path().filename().string());
        // The stream is a temporary, closed at the end of this statement, so the forms are on disk
        // before the reload below reads them.
        std::ofstream(home + "/data/print/cg_test.prt") << FORMS;
        setenv("VESTRA_HOME", home.c_str(), 1);
        print_forms_reload();

        // The entity is the order number padded to ten characters with "~~~~" where a line number
        // would stand: charges of the order as a whole. With the free item left out they total 10
        // + 5 + 0 = 15.
        charge("ORD1      ~~~~", "DISC", "0001", "PCT", 10, "AB");
        charge("ORD1      ~~~~", "DISC", "0002", "AMT", 5, "CD");
        charge("ORD1      ~~~~", "DISC", "0003", "FOC", 0, "EF");  // never printed
        charge("ORD1      ~~~~", "DISC", "0004", "AMT", 0, "GH");  // a zero charge
        // Two tax lines of one state for one order line, one of another.
        charge("ORD10001", "SAUT", "0001", "AMT", 4, "TX", "TX", 100);
        // Same entity and state as the row above: the tax adds up to 4 + 1 = 5, while the taxable
        // base of 100 must count once. The next two rows have other entities and must stay out of
        // the total for ORD10001.
        charge("ORD10001", "SAUT", "0002", "AMT", 1, "TX", "TX", 100);
        charge("ORD10002", "SAUT", "0001", "AMT", 2, "TX", "TX", 50);
        charge("ORD10003", "SAUT", "0001", "AMT", 3, "NY", "NY", 60);
    }
    static void TearDownTestSuite() {
        // The home goes back before the reload, so the catalogue no longer depends on the
        // directory removed below. remove_all deletes the links themselves, not the real files
        // behind them, and the error code keeps a failed removal from throwing.
        setenv("VESTRA_HOME", real_home.c_str(), 1);
        print_forms_reload();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
    void SetUp() override {
        classes = CGCodeListNew();
        spool = spoolopn(10, "charges");
        ASSERT_GE(spool, 0);
        // A global that a full page sets to -1; it is cleared so that each test starts on a page
        // with room.
        printerr = 0;
    }
    void TearDown() override {
        // The print run is ended while the class list still exists; the list is freed after it.
        cg_doc_lines("FREE_CHARGE", "", "", nullptr, "", "", nullptr, 0);
        CGListFree(classes);
    }
    // Prints group of form for the class and entity; the spool's text.
    std::string print(const char* form, const char* group, const char* charge_class, const char* entity,
                      cg_doc_resume* resume = nullptr) {
        CGListAdd(classes, charge_class);
        EXPECT_EQ(useprint(form, spool), 0) << form;
        // An empty resume buffer makes the print start at the first record; a test passes its own
        // to look at where it stopped.
        cg_doc_resume own;
        cg_doc_lines("op/test", form, group, classes, entity, "OPORD", resume ? resume : &own, 0);
        endprint(form);
        // The spool is closed before its text is read. This uses up the one SetUp opened, so a
        // test that prints again must first open another.
        spoolcl(spool);
        return newest_spool_text();
    }
    // Counts matches anywhere in the text, not just at line starts, which is why the test forms
    // mark their lines with a capital and a blank.
    static int count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    static inline std::string real_home, home;
    ll_list* classes = nullptr;
    int spool = -1;
};

// Of the four charges the free item and the zero one drop out, leaving 10 (sequence 0001) and 5
// (sequence 0002), each printed on both detail subforms.
TEST_F(DocLines, EachChargeLinePrintsOnItsSubformsInKeyOrder) {
    const std::string text = print("cg_lines", "D", "DISC", "ORD1      ~~~~");
    EXPECT_EQ(count(text, "L "), 2) << text;
    EXPECT_LT(text.find("10.0"), text.find("5.0")) << text;
    EXPECT_EQ(text.find("FOC"), std::string::npos) << "a free item never prints\n" << text;
    EXPECT_EQ(count(text, "R "), 2) << "the second numbered subform follows\n" << text;
    EXPECT_NE(text.find("R PCT"), std::string::npos) << text;
}

TEST_F(DocLines, ZeroChargesPrintOnlyWhenTheSwitchSaysSo) {
    set_key("OPZERODISC", "YES");
    const std::string text = print("cg_lines", "D", "DISC", "ORD1      ~~~~");
    // Put back right after the print, as other tests count on zero charges being left out.
    set_key("OPZERODISC", "NO");
    EXPECT_EQ(count(text, "L "), 3) << text;
}

TEST_F(DocLines, TotalsAddUpByTheirPrintingCode) {
    const std::string text = print("cg_lines", "S", "DISC", "ORD1      ~~~~");
    EXPECT_NE(text.find("15.0"), std::string::npos) << "class total of 10 and 5\n" << text;
    // The two charges that print have different schemes, AB and CD, yet the subform is expected
    // once.
    EXPECT_EQ(count(text, "S "), 1) << "the scheme totals print once a subform\n" << text;
}

TEST_F(DocLines, OneTaxTotalPerJurisdictionCountsALinesTaxableOnce) {
    const std::string order1 = print("cg_lines", "T", "SAUT", "ORD10001");
    EXPECT_NE(order1.find("100.0"), std::string::npos) << "taxable of the one line once\n" << order1;
    EXPECT_NE(order1.find("5.0"), std::string::npos) << "both tax amounts\n" << order1;
    // 200.0 would mean that the base of 100 had been added for both tax rows.
    EXPECT_EQ(order1.find("200.0"), std::string::npos) << order1;
}

TEST_F(DocLines, FormsWithoutOrWithMixedChargeFields) {
    usefield_text(1, "text", 0, "pending");
    CGListAdd(classes, "DISC");
    ASSERT_EQ(useprint("cg_none", spool), 0);
    cg_doc_resume resume;
    // The final 1 announces the "text" field bound above, which has to print although the form has
    // no charge fields.
    cg_doc_lines("op/test", "cg_none", "D", classes, "ORD1      ~~~~", "OPORD", &resume, 1);
    endprint("cg_none");
    spoolcl(spool);
    const std::string plain = newest_spool_text();
    EXPECT_NE(plain.find("plain pending"), std::string::npos) << "only the caller's field\n" << plain;
    EXPECT_EQ(plain.find("10.0"), std::string::npos) << plain;
    // Marked before the second print so that the count below covers its messages alone.
    const LogMark log;
    spool = spoolopn(10, "mixed");
    const std::string mixed = print("cg_mixed", "D", "DISC", "ORD1      ~~~~");
    EXPECT_EQ(log.count("mixes total and line fields"), 1) << log.since();
    EXPECT_EQ(mixed.find("10.0"), std::string::npos) << mixed;
}

TEST_F(DocLines, AFullPageLeavesTheNextRecordToResumeAt) {
    // Lets the zero charge through, giving three lines for a page of two.
    set_key("OPZERODISC", "YES");
    cg_doc_resume resume;
    CGListAdd(classes, "DISC");
    ASSERT_EQ(useprint("cg_short", spool), 0);
    cg_doc_lines("op/test", "cg_short", "D", classes, "ORD1      ~~~~", "OPORD", &resume, 0);
    EXPECT_EQ(printerr, -1) << "three lines do not fit a page of two";
    EXPECT_STREQ(resume.subform, "cgdetail_1");
    // Copied, because the second call goes on using the same buffer.
    const std::string stopped = resume.key;
    EXPECT_FALSE(stopped.empty());
    // The caller clears the full-page state itself before going on. The form and spool stay open,
    // so both parts land in one text.
    printerr = 0;
    cg_doc_lines("op/test", "cg_short", "D", classes, "ORD1      ~~~~", "OPORD", &resume, 0);
    set_key("OPZERODISC", "NO");
    endprint("cg_short");
    spoolcl(spool);
    const std::string text = newest_spool_text();
    EXPECT_EQ(count(text, "L "), 3) << "each charge once over the two calls\n" << text;
}

TEST_F(DocLines, TheQuotationRunsCallTakeTheOrderOrTheLine) {
    CGListAdd(classes, "DISC");
    ASSERT_EQ(useprint("cg_lines", spool), 0);
    // 97 is also the combined size of the three arrays in cg_doc_resume: 21 + 21 + 55.
    char state[97] = {};
    // The bare order number is enough here, although the rows are stored under "ORD1" padded to
    // ten characters plus "~~~~".
    EXPECT_EQ(cg_doc_charge_lines("cg_lines", "", classes, "ORD1", state, 0, "S"), 0);
    EXPECT_EQ(state[0], '\0') << "complete";
    endprint("cg_lines");
    spoolcl(spool);
    const std::string text = newest_spool_text();
    EXPECT_NE(text.find("15.0"), std::string::npos) << "the order's own charges under its number\n" << text;
}

}  // namespace
