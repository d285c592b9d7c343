// The letter tables on a temporary company, both back ends: the readers
// follow the letter switch, the invoice letters are stepped through in
// order even when a letter is rewritten between two steps, and the print
// work table keeps its groups apart and writes only what changed.
#include "common/postings/letters/letters.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "common/postings/letters/letter_test_support.h"
#include "extensions/ledgers.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/testing/backend_company.h"
#include "extensions/sales.h"
#include "tables/extensions_ledgers.h"
#include "tables/extensions_sales.h"
#include "tables/sales_ledger.h"
#include "tables/letters.h"

namespace {

using namespace letter_test;

TempCompanyEnvironment* const letters_company = temp_company();

std::string text(const char* s, size_t n) { return std::string(rtrim(field_text(s, n))); }
#define TEXT(field) text(field, sizeof field)

class LetterTables : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* t : {"cm/cmletts.m", "cm/cmlettc.m", "cm/cmlette.m", "sl/sllett.m"}) empty(t);
    }
};

TEST_P(LetterTables, TheReadersFollowTheLetterSwitch) {
    // The same letter number in both tables, told apart by its reference.
    put("sl/sllett.m", letter(1, "CUST1", "INV1", 100, 'A', "SLREF"));
    put("sl/sllett.m", letter(2, "CUST1", "INV1", 50, 'A', "SLREF2"));
    put("cm/cmletts.m", letter(1, "CUST1", "INV1", 100, 'A', "CMREF"));
    cmlettc_row c{};
    std::snprintf(c.base_key, sizeof c.base_key, "000001    ");
    std::snprintf(c.bankcode, sizeof c.bankcode, "SORT01");
    std::snprintf(c.pay_type, sizeof c.pay_type, "LC");
    c.net_amount = 98.5;
    put("cm/cmlettc.m", c);

    struct switch_case {
        std::initializer_list<const char*> projects;
        const char* reference;  // of letter 000001
        bool extension_read;
        int letters_of_invoice;
    };
    const switch_case cases[] = {
        {{}, "SLREF", false, 2},
        {{"DA0417"}, "CMREF", true, 1},
    };
    for (const switch_case& k : cases) {
        SCOPED_TRACE(k.reference);
        installed(company(), k.projects);
        const auto r = in_company(company(), [&] {
            ASSERT_GE(cm_letter_file(CM_OPEN, 1), 0) << errcode;
            cmletts_row row{};
            cmletts_x ext{};
            std::memset(&ext, 'Z', sizeof ext);
            ASSERT_TRUE(cm_letter_read("000001    ", 1, 0, &row, &ext)) << errcode;
            EXPECT_EQ(TEXT(row.reference), k.reference);
            EXPECT_EQ(cm_letter_trans_code(row), "CP");
            EXPECT_EQ(cm_letter_status(row), 'A');
            if (k.extension_read) {
                EXPECT_EQ(TEXT(ext.bankcode), "SORT01");
                EXPECT_EQ(TEXT(ext.pay_type), "LC");
                EXPECT_DOUBLE_EQ(ext.net_amount, 98.5);
            } else {
                EXPECT_EQ(ext.bankcode[0], 'Z');  // untouched without the letters module
                EXPECT_EQ(ext.exop2[1], 'Z');
            }
            // Key 2: the invoice's letters.
            ASSERT_TRUE(cm_letter_read(cm_letter_invoice_key("CUST1", "INV1").c_str(), 2, 0, &row, &ext));
            EXPECT_EQ(TEXT(row.letter_no), "000001");
            int count = 1;
            while (cm_letter_next_key(cm_letter_invoice_key("CUST1", "INV1").c_str(), 2, 0, &row, &ext)) ++count;
            EXPECT_EQ(count, k.letters_of_invoice);
            EXPECT_FALSE(cm_letter_read("000009    ", 1, 0, &row, &ext));
            EXPECT_EQ(errcode, MISSING);
            cm_letter_file(CM_CLOSE, 0);
        });
        EXPECT_EQ(r.status, 0);
    }
}

TEST_P(LetterTables, InvoiceLettersAreSteppedThroughInOrderAcrossRewrites) {
    installed(company(), {"DA0417"});
    put("cm/cmletts.m", letter(9, "CUST0", "INV0", 10));
    for (long n : {3L, 1L, 2L}) put("cm/cmletts.m", letter(n, "CUST1", "INV1", 100.0 * static_cast<double>(n)));
    const auto r = in_company(company(), [] {
        ASSERT_GE(cm_letter_file(CM_OPEN, 1), 0);
        const std::string invoice = cm_letter_invoice_key("CUST1", "INV1");
        cmletts_row row{};
        cmletts_x ext{};
        std::vector<double> amounts;
        for (int first = 1; cm_invoice_letter_read(invoice.c_str(), 1, &row, &ext, first); first = 0) {
            amounts.push_back(row.amount);
            // A rewrite of the letter just returned moves the table's
            // position; the next step finds its place again.
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%s", row.letter_no);
            ASSERT_TRUE(cm_letter_read(key, 1, 1, &row, &ext));
            std::snprintf(row.second_date, sizeof row.second_date, "01/03/09");
            ASSERT_GE(ARewrite(cm_letter_file(CM_HANDLE, 0), &row, sizeof row, 1), 0) << errcode;
            cmletts_row other{};
            ASSERT_TRUE(cm_letter_read("000009    ", 1, 0, &other, &ext));
        }
        // Three letters, in the order they were written.
        EXPECT_EQ(amounts, (std::vector<double>{300, 100, 200}));
        // The invoice is the last one of the table: the handle is at its
        // start again and a scan by number begins with the first letter.
        EXPECT_EQ(errcode, ENDFILE);
        ASSERT_TRUE(cm_letter_next_key("", 1, 0, &row, &ext));
        EXPECT_EQ(TEXT(row.letter_no), "000001");
        // A new first step starts over.
        ASSERT_TRUE(cm_invoice_letter_read(invoice.c_str(), 0, &row, &ext, 1));
        EXPECT_DOUBLE_EQ(row.amount, 300);
        EXPECT_EQ(TEXT(row.second_date), "01/03/09");
        // An invoice followed by another one ends at that other's letter.
        ASSERT_TRUE(cm_invoice_letter_read(cm_letter_invoice_key("CUST0", "INV0").c_str(), 0, &row, &ext, 1));
        EXPECT_FALSE(cm_invoice_letter_read(cm_letter_invoice_key("CUST0", "INV0").c_str(), 0, &row, &ext, 0));
        EXPECT_GE(errcode, 0);
        cm_letter_file(CM_CLOSE, 0);
    });
    EXPECT_EQ(r.status, 0);
}

TEST_P(LetterTables, ThePrintWorkTableKeepsGroupsApartAndWritesOnlyChanges) {
    const auto r = in_company(company(), [] {
        cm_pap_drop("pap4711.t");
        ASSERT_TRUE(cm_pap_create("pap4711.t")) << errcode;
        EXPECT_FALSE(cm_pap_create("pap4711.t"));  // there already
        EXPECT_EQ(errcode, DUPLICATE);
        // A probe, then the table held for the run: the second open takes
        // the place of the first.
        ASSERT_GE(cm_pap_file("pap4711.t", CM_OPEN, 0), 0) << errcode;
        ASSERT_GE(cm_pap_file("pap4711.t", CM_OPEN, 2), 0) << errcode;
        struct row_case {
            const char* group;
            const char* letter;
            char remittance;
        };
        const row_case rows[] = {{"01", "000002", 'R'}, {"02", "000003", 'N'}, {"01", "000001", 'N'}};
        for (const row_case& c : rows) {
            letter_print_row p{};
            cm_pap_row(&p, c.group, c.letter, c.remittance);
            ASSERT_TRUE(cm_pap_update(&p, '1')) << errcode;
        }
        // Group 01 in letter order, and no further: the row of group 02
        // that follows ends the group.
        letter_print_row p{};
        std::vector<std::string> group1;
        while (cm_pap_next("01", 0, &p)) group1.push_back(TEXT(p.letter_no));
        EXPECT_EQ(group1, (std::vector<std::string>{"000001", "000002"}));
        EXPECT_EQ(std::string(p.group, 2), "02");
        EXPECT_GE(errcode, 0);
        // At the end of the table the scan starts again at its first row.
        EXPECT_FALSE(cm_pap_next("02", 0, &p));
        EXPECT_EQ(errcode, ENDFILE);
        ASSERT_TRUE(cm_pap_next("01", 0, &p));
        EXPECT_EQ(TEXT(p.letter_no), "000001");

        // On a handle that may not write, a rewrite of an unchanged row
        // succeeds (nothing is written); a changed row is refused.
        const int writer = cm_pap_file("", CM_HANDLE, 0);
        std::string path(rtrim(syskey_get("OPFILESDD", "01")));
        path += "/pap4711.t";
        int reader = -1;
        AOpen(path.c_str(), nullptr, 0, &reader, 0, 0);
        ASSERT_GE(reader, 0) << errcode;
        cm_pap_file("", CM_ADOPT, reader);
        letter_print_row same{};
        cm_pap_row(&same, "01", "000002", 'R');
        EXPECT_TRUE(cm_pap_update(&same, '2')) << errcode;
        letter_print_row changed = same;
        changed.remittance = 'N';
        EXPECT_FALSE(cm_pap_update(&changed, '2'));
        cm_pap_file("", CM_ADOPT, writer);
        dbi_close(reader, 0);
        // Through the writing handle the change is stored.
        ASSERT_TRUE(cm_pap_update(&changed, '2')) << errcode;
        letter_print_row back{};
        ASSERT_TRUE(cm_pap_read(&changed, 0, &back));
        EXPECT_EQ(back.remittance, 'N');
        // '3' erases the row read last.
        ASSERT_TRUE(cm_pap_read(&changed, 1, &back));
        ASSERT_TRUE(cm_pap_update(&back, '3'));
        EXPECT_FALSE(cm_pap_read(&changed, 0, &back));
        EXPECT_EQ(errcode, MISSING);
        cm_pap_file("", CM_CLOSE, 0);
        EXPECT_TRUE(cm_pap_drop("pap4711.t"));
    });
    EXPECT_EQ(r.status, 0);
}

TEST_P(LetterTables, APrintWorkNameThatIsNoPlainTableNameOpensNothing) {
    const auto r = in_company(
        company(),
        [] {
            for (const char* bad : {"../pap1.t", "a/b", "x.y.z"}) {
                SCOPED_TRACE(bad);
                EXPECT_LT(cm_pap_file(bad, CM_OPEN, 2), 0);
                EXPECT_FALSE(cm_pap_create(bad));
            }
        },
        "ENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.transcript.find("papfile_badname"), std::string::npos) << r.transcript;
}

TEST_P(LetterTables, TheCustomerReaderTakesTheLetterColumnsWithTheLetterSwitch) {
    empty("sl/slcust.m");
    empty("sl/slcustc.m");
    slcust_row c{};
    field_set(c.customer, "CUST1");
    field_set(c.name, "First customer");
    put("sl/slcust.m", c);
    slcustc_row cc{};
    field_set(cc.base_key, "CUST1");
    field_set(cc.bank_sorting_code, "SORT77");
    field_set(cc.payment_category, "CAT1");
    put("sl/slcustc.m", cc);
    struct customer_case {
        std::initializer_list<const char*> projects;
        const char* sorting_code;
    };
    for (const customer_case& k : {customer_case{{"DA0417"}, "SORT77"}, customer_case{{}, "ZZZZZZZZZZ"}}) {
        SCOPED_TRACE(k.sorting_code);
        installed(company(), k.projects);
        const auto r = in_company(company(), [&] {
            ASSERT_GE(slcust_file(CM_OPEN, 0), 0);
            slcust_row row{};
            slcust_x ext{};
            std::memset(&ext, 'Z', sizeof ext);
            ASSERT_TRUE(slcust_read("CUST1", 1, 0, &row, &ext)) << errcode;
            EXPECT_EQ(TEXT(row.name), "First customer");
            EXPECT_EQ(text(ext.bank_sorting_code, 10), k.sorting_code);
            EXPECT_FALSE(slcust_read("NOBODY", 1, 0, &row, &ext));
            EXPECT_EQ(errcode, MISSING);
            slcust_file(CM_CLOSE, 0);
        });
        EXPECT_EQ(r.status, 0);
    }
}

TEST_P(LetterTables, APrintWorkTableHeldByAnotherRunIsWaitedFor) {
    const std::string dir = db_company_dir(company());
    const std::string held = dir + "pap-held";
    // Beside the child's script, where its WAIT line looks.
    const std::string go = (temp_company()->root() / "go").string();
    std::string path;
    {
        const auto made = in_company(company(), [] {
            cm_pap_drop("pap4712.t");
            ASSERT_TRUE(cm_pap_create("pap4712.t")) << errcode;
        });
        ASSERT_EQ(made.status, 0);
        path = std::string(rtrim(syskey_get("OPFILESDD", "01"))) + "/pap4712.t";
    }
    struct wait_case {
        const char* what;
        bool clerk;           // a clerk answers the pop-up
        int hold_ms;          // how long the other run holds the table at most
        bool opened;
    };
    const wait_case cases[] = {
        // The clerk waits (the script's WAIT) until the other run lets go
        // and tells him, then answers the pop-up: the table opens.
        {"clerk", true, 1500, true},
        // A run without a clerk gives up after its bound of tries, with the
        // message in the run log; the other run holds on until then.
        {"no clerk", false, 60000, false},
    };
    for (const wait_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(held);
        std::filesystem::remove(go);
        dbi_shutdown();
        std::fflush(nullptr);
        const pid_t holder = fork();
        if (holder == 0) {
            db_company_open(company());
            const int h = dbi_open(path.c_str(), DBI_EXCLUSIVE, 0, 1);
            std::ofstream(held) << (h >= 0 ? "y" : "n");
            for (int waited = 0; waited < c.hold_ms && !std::filesystem::exists(go); waited += 20)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (h >= 0) dbi_close(h, 0);
            std::ofstream(go) << "go";
            _exit(h >= 0 ? 0 : 1);
        }
        for (int i = 0; i < 250 && !std::filesystem::exists(held); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        db_company_open(company());
        const auto r = in_company(
            company(),
            [&] {
                const int h = cm_pap_file("pap4712.t", CM_OPEN, 2);
                if (c.opened) {
                    EXPECT_GE(h, 0) << errcode;
                    EXPECT_GE(errcode, 0);
                } else {
                    EXPECT_EQ(h, -1);
                    EXPECT_EQ(errcode, FLOCKED);
                    EXPECT_EQ(cm_pap_file("", CM_HANDLE, 0), -1);
                }
                cm_pap_file("", CM_CLOSE, 0);
            },
            "WAIT go\nENTER\n", c.clerk);
        std::ofstream(go) << "go";
        int status = -1;
        waitpid(holder, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the holder could not hold the table";
        EXPECT_EQ(r.status, 0) << r.transcript;
        if (c.clerk) {
            EXPECT_NE(r.transcript.find("papfile_locked (\"pap4712.t\")"), std::string::npos) << r.transcript;
        } else {
            EXPECT_NE(common_test::slurp(runlog_path()).find("pap4712.t is in use by another run"), std::string::npos);
        }
    }
    std::filesystem::remove(go);
}

BACKEND_TESTS(LetterTables);

}  // namespace
