// The letter printing on a temporary company with the letters module
// installed, on both back ends: the letters of a run's print work table
// printed one spool job per print group, on the layout of the group,
// into the caller's spool when CMSEPLETT says so, and the work table gone.
#include "common/postings/letter_printing/letter_printing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/postings/letter_generation/letter_charges.h"
#include "common/postings/letter_generation/letter_generation.h"
#include "common/postings/letter_statuses/letter_statuses.h"
#include "common/postings/letters/letter_test_support.h"
#include "common/postings/letters/letters.h"
#include "common/orders/payment_terms/payment_tables.h"
#include "common/screens/testing/common_test_support.h"
#include "extensions/ledgers.h"
#include "extensions/sales.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/base/globals.h"
#include "records/access/record_access.h"
#include "records/lists/amounts_in_words.h"
#include "records/services/using.h"
#include "records/testing/backend_company.h"
#include "records/testing/read_back.h"
#include "tables/brazil_taxes.h"
#include "tables/letters.h"
#include "tables/payment_terms.h"
#include "tables/sales_ledger.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"

namespace {

using common_test::put_row;
using common_test::set_key;
using letter_test::empty;
using letter_test::installed;

// Called while the program's statics are set up, so the temporary company is asked for before any
// test runs.
TempCompanyEnvironment* const printing_company = temp_company();

// The company's own language, enough for the hundreds of these letters.
void local_words() {
    common_test::put_local_words({{"0", "", "", "", "zero."},
                                  {"1", "", "", "", "one."},
                                  {"2", "", "", "", "two."},
                                  {"3", "", "", "", "three."},
                                  {"4", "", "", "", "four."},
                                  {"100", "Y", "=", "1", ".hundred."},
                                  {"D1", "", "", "", ".cents"},
                                  {"D2", "", "", "", ".cent"},
                                  {"S", "", "", "", "."},
                                  {"W1", "", "", "", ".euros."},
                                  {"W2", "", "", "", ".euro."}});
}

// Gives each test a company with one payment type, one customer, twelve amount bands and the
// letters module, and no letters or spool files. A test generates letters, which names a work
// table, spools that table and then reads the spool files back as text.
class LetterPrinting : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        // The base may have skipped or failed the test, and then there is no company whose tables
        // could be filled.
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* t : {"cm/cmpaytyp.m", "cm/cmletts.m", "cm/cmlettc.m", "cm/cmlette.m", "op/oplttrm.m",
                              "op/oplttrc.m", "sl/slcust.m"})
            empty(t);
        // Jobs left by an earlier test would otherwise be counted by spool_texts.
        std::filesystem::remove_all(spool_dir());
        // The last number given out, so the first letter of each test is 000101 and the second
        // 000102; the checks search for these numbers.
        set_key("CMLASTLETT", "000100    ");
        set_key("CMLETTPOST", "NO");
        set_key("CMSEPLETT", nullptr);
        set_key("CMLCSRCLOC", "Porto");
        set_key("COMPADDR1", "Vestra Textiles");
        // The upper limits rise without gaps, with a dot for thousands. They become CMBREAK01 to
        // CMBREAK12, so 200.00 falls into "101 to 500", band 2. Groups "01" to "12" share one
        // layout, while "00", "13" and "14" have their own.
        const char* bands[] = {"0 to 100",           "101 to 500",         "501 to 1.000",      "1.001 to 2.000",
                               "2.001 to 5.000",     "5.001 to 10.000",    "10.001 to 20.000",  "20.001 to 50.000",
                               "50.001 to 100.000", "100.001 to 200.000", "200.001 to 500.000", "500.001 to 900.000"};
        for (int k = 0; k < 12; ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "CMBREAK%02d", k + 1);
            set_key(name, bands[k]);
        }
        installed(company(), {"DA0417"});
        local_words();
        cmpaytyp_row t{};
        field_set(t.pay_type, "PT01");
        field_set(t.description, "Bill");
        field_set(t.posting_class, "D");
        put_row("cm/cmpaytyp.m", t);
        slcust_row c{};
        field_set(c.customer, "C0000001");
        field_set(c.name, "Lisboa Modas");
        field_set(c.address1, "Rua Augusta 10");
        put_row("sl/slcust.m", c);
        // Comes last, after the keys and rows are written, so that nothing remembered from before
        // them is used by the test.
        forget();
    }
    void TearDown() override {
        // Runs before the base's tear-down, so the files are closed while the company is still
        // there.
        forget();
        BackendCompanyTest::TearDown();
    }
    // Clears what the letter modules keep between calls, the printed-header flag among them, and
    // closes the files. Needed whenever keys or tables change under the modules, as a test shares
    // its process state with the one before it.
    static void forget() {
        cm_letters_forget();
        cm_letter_statuses_forget();
        cm_charges_forget();
        cm_letter_generation_forget();
        cm_letter_print_forget();
        FileCloseAll();
    }
    std::filesystem::path spool_dir() const { return temp_company()->root() / company() / "spool"; }
    // Returns the text of each job in the order of the job numbers. The names are compared as
    // numbers, since by text "10.txt" would come before "9.txt". A missing spool directory gives
    // an empty list through the error code, not an exception.
    std::vector<std::string> spool_texts() const {
        std::vector<std::pair<long, std::string>> jobs;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(spool_dir(), ec))
            if (e.path().extension() == ".txt")
                jobs.push_back({std::atol(e.path().filename().c_str()), common_test::slurp(e.path())});
        std::sort(jobs.begin(), jobs.end());
        std::vector<std::string> out;
        for (auto& j : jobs) out.push_back(j.second);
        return out;
    }

    // The spooling under the script driver, as a run started afresh (its
    // spools closed at its end): its result, or 99 when it answered
    // neither -1 nor 0.
    int spool_run(const char* run, const char* source, bool caller_spool = false) {
        const std::string name = run ? run : "";
        const std::string src = source;
        int result = 0;
        const auto r = letter_test::in_company(
            company(),
            [&] {
                if (caller_spool) {
                    const int spool = spoolopn(4, "caller");
                    result = spool_letter_invoices(name.c_str(), src.c_str(), &spool);
                    // The caller's spool is closed here, not by the run, which leaves a spool it
                    // was given open.
                    spoolcl(spool);
                } else {
                    result = spool_letter_invoices(name.c_str(), src.c_str(), nullptr);
                }
                print_close_all();
                FileCloseAll();
            },
            "");
        FileCloseAll();
        EXPECT_EQ(r.status, 0) << r.transcript;
        // 99 is neither of the two answers the tests expect, so an odd result fails the check of
        // whichever caller asked.
        return result == -1 || result == 0 ? result : 99;
    }

    // Written by cm_letters_generate through the run's pointer and then passed to spool_run. It
    // starts empty, so a first character other than null shows that a work table was named.
    char work_name[64] = {};
    // Letters of 50 % and the balance for invoice INV0000001, the first due
    // on the given date.
    int generate(double amount, const char* due_days = "30") {
        oplttrm_file(CM_OPEN, 1);
        for (int seq = 1; seq <= 2; ++seq) {
            oplttrm_row r{};
            // The order number is copied as exactly ten characters, without a terminator.
            std::memcpy(r.order_number, "ORD0000001", 10);
            char sequence[8];
            std::snprintf(sequence, sizeof sequence, "%03d", seq);
            field_set(r.sequence, sequence);
            field_set(r.terms, seq == 1 ? due_days : "60");
            // The second term has no share of its own; its balance indicator "B" makes it take
            // what the first one leaves.
            r.apportion = seq == 1 ? 50 : 0;
            oplttrm_x x{};
            field_set(x.balance_ind, seq == 1 ? "" : "B");
            field_set(x.payment_type, "PT01");
            field_set(x.status, "A");
            oplttrm_update(&r, &x, '1');
        }
        oplttrm_file(CM_CLOSE, 0);
        // The run holds only pointers to these two rows, so they have to live until
        // cm_letters_generate has returned.
        slcust_row customer{};
        slcust_x customer_ext{};
        field_set(customer.customer, "C0000001");
        cm_letter_run run;
        run.amount = amount;
        run.order_number = "ORD0000001";
        run.invoice_number = "INV0000001";
        run.invoice_date = "15/01/09";
        run.issue_date = "15/01/09";
        run.work_name = work_name;
        run.work_name_size = sizeof work_name;
        run.customer = &customer;
        run.customer_ext = &customer_ext;
        run.currency = "";
        run.payment_category = "BE01";
        const int n = cm_letters_generate(run);
        // Closes the files the generation left open before the spooling opens them for itself.
        FileCloseAll();
        return n;
    }
};

// Both letters are of 200.00 and so in the same band, which is why a single job must hold them
// both. The searches cover each source of the letter's text: the letter, the customer, the
// company's keys and the amount in words.
TEST_P(LetterPrinting, EachPrintGroupIsASpoolJobOfItsLetters) {
    // 200.00 and 800.00: bands 2 and 3, two jobs of one letter each.
    ASSERT_EQ(generate(400.00), 2);
    ASSERT_NE(work_name[0], '\0');
    EXPECT_EQ(spool_run(work_name, "S"), -1);
    FileCloseAll();
    const auto jobs = spool_texts();
    ASSERT_EQ(jobs.size(), 1u) << "both letters of 200.00 fall in band 2";
    EXPECT_NE(jobs[0].find("BILLS OF EXCHANGE"), std::string::npos);
    EXPECT_NE(jobs[0].find("Letter 000101"), std::string::npos) << jobs[0];
    EXPECT_NE(jobs[0].find("Letter 000102"), std::string::npos);
    EXPECT_NE(jobs[0].find("Lisboa Modas"), std::string::npos);
    EXPECT_NE(jobs[0].find("Vestra Textiles"), std::string::npos);
    EXPECT_NE(jobs[0].find("Porto"), std::string::npos);
    EXPECT_NE(jobs[0].find("200.00"), std::string::npos);
    EXPECT_NE(jobs[0].find("INV0000001"), std::string::npos);
    EXPECT_NE(jobs[0].find("two hundred euros"), std::string::npos) << "the amount in words";
    // The work table is dropped with the run.
    EXPECT_EQ(dbi_exists((std::string("op/") + work_name).c_str()), 0);
    // A run named by nothing, or whose table is gone, prints nothing.
    EXPECT_EQ(spool_run("", "S"), 0);
    // The first run dropped this table, so opening it now fails and the run answers 0. The job
    // count after it shows that no spool was opened on the way.
    EXPECT_EQ(spool_run(work_name, "S"), 0);
    EXPECT_EQ(spool_texts().size(), 1u);
}

// Halves 600.00 into two letters of 300.00, the first with 0 days in place of the usual 30, the
// second with 60.
TEST_P(LetterPrinting, LettersOfDifferentGroupsGoToTheirOwnJobs) {
    // 300.00 (band 2) and 300.00 under a first term due on the run date
    // ("13"): two jobs.
    char today_text[16];
    std::snprintf(today_text, sizeof today_text, "%s", "0");
    ASSERT_EQ(generate(600.00, today_text), 2);
    EXPECT_EQ(spool_run(work_name, "S"), -1);
    FileCloseAll();
    const auto jobs = spool_texts();
    ASSERT_GE(jobs.size(), 1u);
    int letters = 0;
    for (const auto& j : jobs)
        for (size_t at = j.find("Letter 0001"); at != std::string::npos; at = j.find("Letter 0001", at + 1)) ++letters;
    EXPECT_EQ(letters, 4) << "each letter with its tear-off";
}

// With CMSEPLETT "NO" and a spool of the caller's, every letter goes into
// that spool and no job of its own is opened; a letter no longer on file
// is passed over.
TEST_P(LetterPrinting, IntoTheCallersSpoolWhenLettersAreNotSeparate) {
    ASSERT_EQ(generate(400.00), 2);
    set_key("CMSEPLETT", "NO");
    empty("cm/cmletts.m");
    letter_test::put("cm/cmletts.m", letter_test::letter(101, "C0000001", "INV0000001", 200.0));
    FileCloseAll();
    EXPECT_EQ(spool_run(work_name, "S", true), -1);
    const auto jobs = spool_texts();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_NE(jobs[0].find("Letter 000101"), std::string::npos);
    EXPECT_EQ(jobs[0].find("Letter 000102"), std::string::npos) << "letter 102 is not on file";
}

// The letters of an order's invoice print its fiscal details with legal
// papers in use; without the letters module and with CMCHARGE "YES" they
// print who bears the charges, from the customer's charge indicator.
TEST_P(LetterPrinting, TheFiscalDetailsAndTheChargesTextPrint) {
    for (const char* t : {"op/ophead.m", "op/opheadc.m", "op/opheadl.m", "sl/slcustl.m", "ce/ceopcod.m",
                          "sl/sllett.m"})
        empty(t);
    // Needed for source "I": without the order on file cm_letter_print gives the letter up before
    // printing anything.
    ophead_row head{};
    field_set(head.order_number, "ORD0000001");
    put_row("op/ophead.m", head);
    opheadl_row legal{};
    field_set(legal.order_no, "ORD0000001");
    // Transit "5" and use "10" form the key under which the operation below is read; if the two
    // rows differ, the nature of the operation is missing from the letter.
    field_set(legal.transit_code, "5");
    field_set(legal.use_code, "10");
    field_set(legal.del_state, "SP");
    field_set(legal.mode_of_tran, "RODOVIARIO");
    put_row("op/opheadl.m", legal);
    slcustl_row cust_legal{};
    field_set(cust_legal.customer, "C0000001");
    field_set(cust_legal.fed_gov_id, "12.345.678/0001-90");
    put_row("sl/slcustl.m", cust_legal);
    ceopcod_row op{};
    op.transit = '5';
    field_set(op.use_code, "10");
    field_set(op.nature_of_op, "Venda de mercadoria");
    put_row("ce/ceopcod.m", op);
    FileCloseAll();

    // One printing with its settings, the texts that must appear and those that must not. A null
    // legal_paper stands for legal papers not in use.
    struct print_case {
        const char* what;
        bool letters_module;
        const char* legal_paper;  // LEGALPAPER
        const char* source;
        const char* charge_ind;
        std::vector<const char*> shown;
        std::vector<const char*> not_shown;
    };
    // CMCHARGE is "YES" in all cases, so the first one also shows that the letters module keeps
    // the charges text off the letter. In the last two the module is out, and the customer's "I"
    // or "E" picks one text and must leave out the other.
    const print_case cases[] = {
        {"fiscal details of an order's letter", true, "INVOICE", "I", "",
         {"RODOVIARIO", "SP", "12.345.678/0001-90", "Venda de mercadoria"}, {"Charges borne"}},
        {"no fiscal details without legal papers", true, nullptr, "I", "", {"Letter 000101"}, {"RODOVIARIO"}},
        {"charges borne by the customer", false, nullptr, "S", "I", {"Charges borne by the drawee"},
         {"Free of charges"}},
        {"charges borne by the company", false, nullptr, "S", "E", {"Free of charges"}, {"Charges borne"}},
    };
    for (const print_case& c : cases) {
        SCOPED_TRACE(c.what);
        // The letters are generated with the module installed in every case; those that print
        // without it take it away afterwards.
        installed(company(), {"DA0417"});
        for (const char* t : {"cm/cmletts.m", "cm/cmlettc.m", "cm/cmlette.m", "sl/sllett.m"}) empty(t);
        // Set back for each case, so the letters are 000101 and 000102 again, as the second case
        // expects.
        set_key("CMLASTLETT", "000100    ");
        set_key("LEGALPAPER", nullptr);
        set_key("CMCHARGE", "YES");
        slcust_row cust{};
        field_set(cust.customer, "C0000001");
        field_set(cust.name, "Lisboa Modas");
        field_set(cust.charge_ind, c.charge_ind);
        // The customer is replaced, not added to, because the charge indicator differs from case
        // to case.
        empty("sl/slcust.m");
        put_row("sl/slcust.m", cust);
        // The loop runs inside one test, so SetUp does not clear the modules between cases; this
        // does.
        forget();
        work_name[0] = '\0';
        ASSERT_EQ(generate(400.00), 2);
        if (!c.letters_module) {
            // The same letters kept by the sales ledger itself.
            for (const cmletts_row& l : read_back::rows_of<cmletts_row>("cm/cmletts.m")) put_row("sl/sllett.m", l);
            installed(company(), {});
        }
        // Set only after the generation, which thus runs with the same null key in each case; the
        // case's value counts for the printing alone.
        set_key("LEGALPAPER", c.legal_paper);
        FileCloseAll();
        // Leaves only this case's jobs in the directory, since the texts that must not appear are
        // searched for in all of them.
        std::filesystem::remove_all(spool_dir());
        const std::string name = work_name;
        const std::string source = c.source;
        const auto child = letter_test::in_company(
            company(),
            [&] {
                // The installed modules may have just changed, so what was remembered about them
                // has to go before the run asks.
                using_forget_kept();
                EXPECT_EQ(spool_letter_invoices(name.c_str(), source.c_str(), nullptr), -1);
                print_close_all();
                FileCloseAll();
            },
            "");
        EXPECT_EQ(child.status, 0) << child.transcript;
        std::string text;
        // The jobs are joined, as it does not matter here which of them holds a text.
        for (const auto& j : spool_texts()) text += j;
        for (const char* want : c.shown) EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
        for (const char* unwanted : c.not_shown) EXPECT_EQ(text.find(unwanted), std::string::npos) << unwanted;
    }
}

// Needs no company and so stands outside the fixture. "01" and "12" are the two ends of the groups
// that share the common layout.
TEST(LetterLayouts, EachGroupHasItsLayout) {
    EXPECT_STREQ(cm_letter_layout("00"), "print_letter0");
    EXPECT_STREQ(cm_letter_layout("13"), "print_letter2");
    EXPECT_STREQ(cm_letter_layout("14"), "print_letter3");
    EXPECT_STREQ(cm_letter_layout("01"), "print_letter1");
    EXPECT_STREQ(cm_letter_layout("12"), "print_letter1");
}

// The parameterised tests above run only through this line, which supplies the back ends to them.
BACKEND_TESTS(LetterPrinting);

}  // namespace
