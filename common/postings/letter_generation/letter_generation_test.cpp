// The letter generation run on a temporary company with the letters module
// installed, on both back ends: invoices split by the letter terms of
// their orders, letter numbers from CMLASTLETT, the maximum and minimum
// letter amounts, the print groups of the print work table, the bank
// charges of letters and the runs that stop without leaving a letter.
#include "common/postings/letter_generation/letter_generation.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_records.h"
#include "common/postings/letter_generation/charge_billing.h"
#include "common/postings/letter_generation/letter_charges.h"
#include "common/postings/letter_statuses/letter_statuses.h"
#include "common/postings/letters/letter_test_support.h"
#include "common/postings/letters/letters.h"
#include "common/orders/payment_terms/payment_tables.h"
#include "common/screens/testing/common_test_support.h"
#include "extensions/ledgers.h"
#include "extensions/sales.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/testing/backend_company.h"
#include "records/testing/second_company.h"
#include "records/testing/read_back.h"
#include "tables/extensions_ledgers.h"
#include "tables/letter_charges.h"
#include "tables/letters.h"
#include "tables/nominal.h"
#include "tables/payment_terms.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/vat.h"
#include "tables/vat_registers.h"

namespace {

using common_test::key_value;
using common_test::put_row;
using common_test::set_key;
using letter_test::empty;
using letter_test::installed;
using read_back::rows_of;

TempCompanyEnvironment* const generation_company = temp_company();

std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

struct term {
    double percentage;
    double fixed;
    const char* balance;
    const char* type = "PT01";
    const char* days = "30";
};

void order_terms(const std::vector<term>& lines, const char* order = "ORD0000001") {
    ASSERT_GE(oplttrm_file(CM_OPEN, 1), 0);
    int seq = 0;
    for (const term& l : lines) {
        oplttrm_row r{};
        std::memcpy(r.order_number, order, 10);
        char sequence[16];
        std::snprintf(sequence, sizeof sequence, "%03d", ++seq);
        field_set(r.sequence, sequence);
        field_set(r.terms, l.days);
        r.apportion = l.percentage;
        oplttrm_x x{};
        x.amount = l.fixed;
        field_set(x.balance_ind, l.balance);
        field_set(x.payment_type, l.type);
        field_set(x.status, "A");
        ASSERT_EQ(oplttrm_update(&r, &x, '1'), 1) << errcode;
    }
    oplttrm_file(CM_CLOSE, 0);
}

void pay_type(const char* code, double maximum = 0, const char* charge = "", const char* no_letter = "") {
    cmpaytyp_row t{};
    field_set(t.pay_type, code);
    field_set(t.description, "Bill");
    t.max_amount = maximum;
    std::snprintf(t.charge_code, sizeof t.charge_code, "%s", charge);
    field_set(t.no_letter, no_letter);
    field_set(t.posting_class, "D");
    put_row("cm/cmpaytyp.m", t);
}

// A charge code of a fixed 2.00 and a 1 % component (base "n" or not),
// both under VAT code "S21".
void charge_code(const char* code, const char* base) {
    cmcharge_row raw{};
    charge_code_row& c = *reinterpret_cast<charge_code_row*>(&raw);
    field_set(c.code, code);
    field_set(c.description, "Bank charges");
    field_set(c.part_desc[0], "Handling");
    field_set(c.part_nominal[0], "7000");
    field_set(c.part_type[0], "V");
    c.part_value[0] = 2.00;
    field_set(c.part_vat[0], "S21");
    field_set(c.part_desc[1], "Commission");
    field_set(c.part_nominal[1], "7010");
    field_set(c.part_type[1], "P");
    c.part_value[1] = 1.0;
    field_set(c.part_base[1], base);
    field_set(c.part_vat[1], "S21");
    put_row("cm/cmcharge.m", raw);
}

void vat_code(const char* code, double rate) {
    cevat_row v{};
    field_set(v.vat_code, code);
    field_set(v.description, "Standard");
    v.rate = rate;
    field_set(v.nominal_account, "2200");
    put_row("ce/cevat.m", v);
    nlmast_row n{};
    field_set(n.nominal_code, "2200");
    field_set(n.description, "VAT on charges");
    put_row("nl/nlmast.m", n);
}

class LetterGeneration : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* t : {"cm/cmpaytyp.m", "cm/cmletts.m", "cm/cmlettc.m", "cm/cmlette.m", "cm/cmcharge.m",
                              "op/oplttrm.m", "op/oplttrc.m", "ce/cevat.m", "nl/nlmast.m"})
            empty(t);
        set_key("CMLASTLETT", "000100    ");
        set_key("CMLETTPOST", "NO");
        set_key("CMSPOOLBE01", nullptr);
        set_key("SLBANK", "B9");
        set_bands();
        installed(company(), {"DA0417"});
        pay_type("PT01");
        forget();
    }
    void TearDown() override {
        forget();
        BackendCompanyTest::TearDown();
    }
    static void forget() {
        cm_letters_forget();
        cm_letter_statuses_forget();
        cm_charges_forget();
        cm_letter_generation_forget();
        FileCloseAll();
    }
    static void set_bands() {
        const char* values[] = {"0 to 100",          "101 to 500",         "501 to 1.000",
                                "1.001 to 2.000",    "2.001 to 5.000",     "5.001 to 10.000",
                                "10.001 to 20.000",  "20.001 to 50.000",   "50.001 to 100.000",
                                "100.001 to 200.000", "200.001 to 500.000", "500.001 to 900.000"};
        for (int k = 0; k < 12; ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "CMBREAK%02d", k + 1);
            set_key(name, values[k]);
        }
    }

    slcust_row customer{};
    slcust_x customer_ext{};
    char work_name[64] = {};

    // The run for invoice INV0000001 of order ORD0000001.
    int generate(double amount, const char* invoice_date = "15/01/09") {
        field_set(customer.customer, "C0000001");
        field_set(customer.bank_account, "12345678");
        cm_letter_run run;
        run.amount = amount;
        run.decimals = 2;
        run.order_number = "ORD0000001";
        run.invoice_number = "INV0000001";
        run.invoice_date = invoice_date;
        run.issue_date = "15/01/09";
        run.work_name = work_name;
        run.work_name_size = sizeof work_name;
        run.customer = &customer;
        run.customer_ext = &customer_ext;
        run.currency = "GBP";
        run.payment_category = "BE01";
        const int n = cm_letters_generate(run);
        FileCloseAll();
        return n;
    }

    struct letter_seen {
        std::string number;
        std::string series;
        double amount;
        double net;
    };
    static std::vector<letter_seen> letters() {
        std::vector<letter_seen> out;
        const auto rows = rows_of<cmletts_row>("cm/cmletts.m");
        const auto exts = rows_of<cmlettc_row>("cm/cmlettc.m");
        for (const cmletts_row& l : rows) {
            double net = -1;
            for (const cmlettc_row& x : exts)
                if (std::memcmp(x.base_key, l.letter_no, 10) == 0) net = x.net_amount;
            out.push_back({std::string(field_text(l.letter_no, 10)), trimmed(field_text(l.series)), l.amount, net});
        }
        return out;
    }
    // The print rows of the run's print work table: group and letter.
    std::vector<std::string> print_rows() const {
        std::vector<std::string> out;
        const std::string path = std::string("op/") + work_name;
        if (dbi_exists(path.c_str()) != 1) return out;
        const dbi_handle t(dbi_open(path.c_str(), 0, 0, 0));
        letter_print_row row{};
        char key[64] = {};
        for (int mode = DBI_FIRST; dbi_read(t.get(), mode, key, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT)
            out.push_back(std::string(row.group, 2) + "/" + std::string(row.letter_no, 6));
        return out;
    }
};

// ---------------------------------------------------------------- splitting

TEST_P(LetterGeneration, AnInvoiceSplitsByItsOrdersTerms) {
    struct split_case {
        const char* what;
        std::vector<term> terms;
        double maximum;       // of the payment type
        double minimum;       // of the customer
        double amount;
        std::vector<double> amounts;
    };
    const split_case cases[] = {
        {"half and the balance", {{50, 0, ""}, {0, 0, "B"}}, 0, 0, 100.00, {50.00, 50.00}},
        {"a fixed term above the rest takes the rest; the balance none",
         {{80, 0, ""}, {0, 50, ""}, {0, 0, "B"}}, 0, 0, 100.00, {80.00, 20.00}},
        {"maximum 100 and minimum 60 on 250", {{100, 0, ""}}, 100, 60, 250.00, {100.00, 150.00}},
        {"maximum 100 and minimum 40 on 250", {{100, 0, ""}}, 100, 40, 250.00, {100.00, 100.00, 50.00}},
        {"no terms: one letter of the whole amount", {}, 0, 0, 321.45, {321.45}},
        {"thirds: the rounding goes on the last letter",
         {{33.33, 0, ""}, {33.33, 0, ""}, {33.33, 0, ""}}, 0, 0, 100.00, {33.33, 33.33, 33.34}},
        {"a zero percentage without a balance yields nothing", {{0, 0, ""}, {100, 0, ""}}, 0, 0, 80.00, {80.00}},
    };
    for (const split_case& c : cases) {
        SCOPED_TRACE(c.what);
        empty("cm/cmletts.m");
        empty("cm/cmlettc.m");
        empty("op/oplttrm.m");
        empty("op/oplttrc.m");
        set_key("CMLASTLETT", "000100    ");
        pay_type("PT01", c.maximum);
        FileCloseAll();
        order_terms(c.terms);
        customer.min_letter_amount = c.minimum;
        ASSERT_EQ(generate(c.amount), static_cast<int>(c.amounts.size()));
        const auto seen = letters();
        ASSERT_EQ(seen.size(), c.amounts.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            char number[32];
            char series[32];
            std::snprintf(number, sizeof number, "%06zu    ", 101 + i);
            std::snprintf(series, sizeof series, "%02zu", i + 1);
            EXPECT_EQ(seen[i].number, number);
            EXPECT_EQ(seen[i].series, series);
            EXPECT_DOUBLE_EQ(seen[i].amount, c.amounts[i]) << "letter " << i + 1;
        }
        char last[32];
        std::snprintf(last, sizeof last, "%06zu", 100 + c.amounts.size());
        EXPECT_EQ(key_value("CMLASTLETT"), last);
        EXPECT_EQ(key_value("CMLETTPOST"), "YES");
    }
}

TEST_P(LetterGeneration, LetterNumbersWrapAfter999999AndSkipNumbersInUse) {
    order_terms({{50, 0, ""}, {0, 0, "B"}});
    set_key("CMLASTLETT", "999999    ");
    // Number 1 is already a letter of another invoice: it is passed over.
    letter_test::put("cm/cmletts.m", letter_test::letter(1, "C0000009", "INV0000009", 10.0));
    FileCloseAll();
    ASSERT_EQ(generate(100.00), 2);
    std::vector<std::string> numbers;
    for (const auto& l : letters()) numbers.push_back(l.number);
    EXPECT_EQ(numbers, (std::vector<std::string>{"000001    ", "000002    ", "000003    "}));
    EXPECT_EQ(key_value("CMLASTLETT"), "000003");
}

TEST_P(LetterGeneration, AMissingLastLetterNumberRefusesTheRun) {
    order_terms({{100, 0, ""}});
    set_key("CMLASTLETT", nullptr);
    FileCloseAll();
    EXPECT_EQ(generate(100.00), 0);
    EXPECT_TRUE(letters().empty());
    EXPECT_EQ(key_value("CMLETTPOST"), "NO");
}

// Two instalments below the customer's minimum with different payment
// types stop the run: no letter and no print work table stay.
TEST_P(LetterGeneration, CantContinueLeavesNoLetterAndNoPrintTable) {
    pay_type("PT02");
    order_terms({{50, 0, ""}, {10, 0, "", "PT01"}, {10, 0, "", "PT02"}, {0, 0, "B"}});
    customer.min_letter_amount = 20;
    FileCloseAll();
    EXPECT_EQ(generate(100.00), 0);
    EXPECT_TRUE(letters().empty());
    ASSERT_NE(work_name[0], '\0');
    EXPECT_EQ(dbi_exists((std::string("op/") + work_name).c_str()), 0);
    EXPECT_EQ(key_value("CMLASTLETT"), "000100");
}

// A term whose payment type is not on file ends the program; the run's
// letters are not kept.
TEST_P(LetterGeneration, AMissingPaymentTypeEndsTheRunWithoutLetters) {
    order_terms({{50, 0, ""}, {0, 0, "B", "ZZ99"}});
    FileCloseAll();
    const auto child = letter_test::in_company_child(
        company(), [&] { generate(100.00); }, "", false);
    EXPECT_NE(child.status, 0);
    FileCloseAll();
    EXPECT_TRUE(letters().empty());
}

// A run stopped after its first letter (CMLETTPOST held by another
// process, and the run then killed) leaves none of the invoice's letters
// and none of their numbers; the rerun makes each of them once.
TEST_P(LetterGeneration, ARunStoppedMidwayLeavesNoLetterOfTheInvoice) {
    order_terms({{30, 0, ""}, {30, 0, ""}, {0, 0, "B"}});
    FileCloseAll();
    // CMLETTPOST held by another process: the run stops at its first
    // letter, waiting for it.
    const std::string name = company();
    dbi_shutdown();
    std::fflush(nullptr);
    // The holder says on a pipe when it holds the key; this process never
    // probes the key itself, so the holder is never turned away by a probe.
    int said[2];
    ASSERT_EQ(pipe(said), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        close(said[0]);
        db_company_open(name.c_str());
        const int h = dbi_open("sysdir.m", 1, 0, 1);
        char key[64] = {};
        std::snprintf(key, sizeof key, "%s", "CMLETTPOST");
        int st = 0;
        while ((st = dbi_read(h, DBI_EQUAL, key, 1, 1, nullptr, 0)) == LOCKED) usleep(20000);
        if (st != 0 || write(said[1], "h", 1) != 1) _exit(1);
        for (;;) pause();
    }
    close(said[1]);
    // A loaded machine may take seconds to open the company in the holder;
    // without its lock the run would not stop and the test would prove
    // nothing.
    pollfd ready{said[0], POLLIN, 0};
    char byte = 0;
    const bool held = poll(&ready, 1, 30000) == 1 && read(said[0], &byte, 1) == 1;
    close(said[0]);
    db_company_open(name.c_str());
    EXPECT_TRUE(held) << "the holder never took CMLETTPOST";
    dbi_shutdown();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        db_company_open(name.c_str());
        generate(100.00);
        _exit(0);
    }
    db_company_open(name.c_str());
    // The first letter is written (and its number taken) before the wait.
    usleep(1500000);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    kill(holder, SIGKILL);
    waitpid(holder, &status, 0);
    FileCloseAll();
    EXPECT_TRUE(letters().empty());
    EXPECT_EQ(key_value("CMLASTLETT"), "000100") << "the number goes with the letter";

    ASSERT_EQ(generate(100.00), 3);
    const auto seen = letters();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_DOUBLE_EQ(seen[0].amount + seen[1].amount + seen[2].amount, 100.00);
}

// ---------------------------------------------------------------- print groups

TEST_P(LetterGeneration, LettersGoToTheGroupOfTheirAmountOrDueDate) {
    order_terms({{10, 0, ""}, {0, 0, "B", "PT01", "0"}});
    FileCloseAll();
    // The balance letter is due on the invoice date: today.
    const std::string today_text = datconv(today());
    ASSERT_EQ(generate(1500.00, today_text.c_str()), 2);
    EXPECT_EQ(print_rows(), (std::vector<std::string>{"02/000101", "13/000102"}));
}

TEST_P(LetterGeneration, SpoolingOffAndNoLetterTexts) {
    order_terms({{10, 0, ""}, {0, 0, "B"}});
    set_key("CMSPOOLBE01", "NO");
    FileCloseAll();
    ASSERT_EQ(generate(1500.00), 2);
    EXPECT_EQ(print_rows(), (std::vector<std::string>{"14/000101", "14/000102"}));

    set_key("CMSPOOLBE01", nullptr);
    empty("cm/cmletts.m");
    empty("cm/cmlettc.m");
    pay_type("PT01", 0, "", "0");
    FileCloseAll();
    ASSERT_EQ(generate(1500.00), 2);
    EXPECT_EQ(print_rows(), (std::vector<std::string>{"00/000103", "00/000104"}));

    empty("cm/cmletts.m");
    empty("cm/cmlettc.m");
    pay_type("PT01", 0, "", "X");
    FileCloseAll();
    ASSERT_EQ(generate(1500.00), 2);
    EXPECT_TRUE(print_rows().empty()) << "no printed letter for no-letter text X";
}

TEST(LetterBands, BandTextsParse) {
    struct band_case {
        const char* text;
        int result;
        double low;
        double high;
    };
    const band_case cases[] = {
        {"1.000 to 5.000", 0, 1000, 5000}, {"0 to 100", 0, 0, 100}, {"1.00 to 5", -1, 0, 0},
        {"5 to 1", -1, 0, 0},              {"1 - 5", -1, 0, 0},     {"-1 to 5", -1, 0, 0},
        {"1.5000 to 6", -1, 0, 0},         {"a to 5", -1, 0, 0},    {"7 to 7", 0, 7, 7},
    };
    for (const band_case& c : cases) {
        SCOPED_TRACE(c.text);
        double low = -9;
        double high = -9;
        EXPECT_EQ(cm_band_parse(c.text, &low, &high), c.result);
        if (c.result == 0) {
            EXPECT_DOUBLE_EQ(low, c.low);
            EXPECT_DOUBLE_EQ(high, c.high);
        }
    }
}

// A band key that is missing or does not parse ends the program.
TEST_P(LetterGeneration, ABadBandKeyEndsTheProgram) {
    for (const char* value : {static_cast<const char*>(nullptr), "1.00 to 5"}) {
        SCOPED_TRACE(value ? value : "missing");
        set_key("CMBREAK07", value);
        FileCloseAll();
        const auto child = letter_test::in_company_child(
            company(), [] { cm_amount_bands(); }, "", false);
        EXPECT_NE(child.status, 0);
    }
    set_bands();
    FileCloseAll();
    const auto child = letter_test::in_company(
        company(), [] { EXPECT_DOUBLE_EQ(cm_amount_bands()[2], 1000); }, "", false);
    EXPECT_EQ(child.status, 0);
}

// The bands are the company's keys: a second company shows its own, and
// the first, opened again, its own again.
TEST_P(LetterGeneration, TheBandsAreOfTheCompanyOpen) {
    EXPECT_DOUBLE_EQ(cm_amount_bands()[11], 900000);
    const std::string second = std::string(company()) + "b";
    open_second_company(second.c_str(), GetParam() == "pg" ? db_backend::postgres : db_backend::native);
    set_bands();
    set_key("CMBREAK12", "500.001 to 950.000");
    ASSERT_EQ(db_company_open(second.c_str()), 0) << dbi_errmsg();
    EXPECT_DOUBLE_EQ(cm_amount_bands()[11], 950000);
    EXPECT_STREQ(cm_print_group("", false, "1", 920000), "12");
    ASSERT_EQ(db_company_open(company()), 0) << dbi_errmsg();
    EXPECT_DOUBLE_EQ(cm_amount_bands()[11], 900000);
    EXPECT_STREQ(cm_print_group("", false, "1", 920000), "");
}

// ---------------------------------------------------------------- charges

TEST_P(LetterGeneration, ChargesOfALetterWithTheirVatLines) {
    vat_code("S21", 21);
    charge_code("C1", "n");
    FileCloseAll();
    ASSERT_GE(cm_charge_file(CM_OPEN, 0), 0);
    charge_code_row charge{};
    ASSERT_EQ(cm_charge_read("C1", 0, &charge), 1);
    const dbi_handle vat(dbi_open("ce/cevat.m", 0, 0, 0));
    const dbi_handle nominal(dbi_open("nl/nlmast.m", 0, 0, 0));
    charge_work_row work{};
    EXPECT_NEAR(cm_charge_lines(1000.00, 2, charge, vat.get(), &work, nominal.get(), nullptr), 14.52, 1e-9);
    const double amounts[] = {2.00, 0.42, 10.00, 2.10};
    const char* kinds[] = {"G", "V", "G", "V"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(work.amount[i], amounts[i], 1e-9) << i;
        EXPECT_EQ(trimmed(field_text(work.kind[i])), kinds[i]) << i;
    }
    EXPECT_EQ(trimmed(field_text(work.description[1])), "VAT on charges");
    EXPECT_EQ(trimmed(field_text(work.nominal[1])), "2200");
    EXPECT_DOUBLE_EQ(work.amount[4], 0);

    // A base other than "n" takes the percentage of the amount with the
    // charges before it: 1 % of 1002.42.
    charge_code("C2", "");
    FileCloseAll();
    ASSERT_GE(cm_charge_file(CM_OPEN, 0), 0);
    ASSERT_EQ(cm_charge_read("C2", 0, &charge), 1);
    const dbi_handle vat2(dbi_open("ce/cevat.m", 0, 0, 0));
    charge_work_row work2{};
    EXPECT_NEAR(cm_charge_lines(1000.00, 2, charge, vat2.get(), &work2, -1, nullptr), 2.42 + 10.02 + 2.10, 1e-9);
    EXPECT_NEAR(work2.amount[2], 10.02, 1e-9);
    EXPECT_EQ(trimmed(field_text(work2.description[1])), "") << "no nominal master";

    // A component whose VAT code is missing keeps its VAT slot empty.
    empty("ce/cevat.m");
    FileCloseAll();
    ASSERT_GE(cm_charge_file(CM_OPEN, 0), 0);
    const dbi_handle vat3(dbi_open("ce/cevat.m", 0, 0, 0));
    charge_work_row work3{};
    EXPECT_NEAR(cm_charge_lines(1000.00, 2, charge, vat3.get(), &work3, -1, nullptr), 2.00 + 10.02, 1e-9);
    EXPECT_NEAR(work3.amount[0], 2.00, 1e-9);
    EXPECT_DOUBLE_EQ(work3.amount[1], 0);
    EXPECT_NEAR(work3.amount[2], 10.02, 1e-9);
}

TEST_P(LetterGeneration, TheClerkPicksAChargeCode) {
    charge_code("C1", "n");
    charge_code("C2", "");
    FileCloseAll();
    const auto child = letter_test::in_company(
        company(),
        [] {
            const dbi_handle t(dbi_open("cm/cmcharge.m", 0, 0, 0));
            charge_code_row row{};
            EXPECT_EQ(cm_charge_browse(t.get(), "C2", &row), 1);
            EXPECT_STREQ(row.code, "C2");
            EXPECT_EQ(cm_charge_browse(t.get(), "", &row), 0);
        },
        "F9\nF1\n");
    EXPECT_EQ(child.status, 0) << child.transcript;
}

// A payment type with charges included puts them on its letters; the net
// amount stays the share.
TEST_P(LetterGeneration, IncludedChargesAreOnTheLetters) {
    vat_code("S21", 21);
    charge_code("C1", "n");
    pay_type("PT01", 0, "C1 I");
    order_terms({{50, 0, ""}, {0, 0, "B"}});
    FileCloseAll();
    ASSERT_EQ(generate(2000.00), 2);
    const auto seen = letters();
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& l : seen) {
        EXPECT_NEAR(l.amount, 1000.00 + 14.52, 1e-9);
        EXPECT_NEAR(l.net, 1000.00, 1e-9);
    }
}

// The order lines that charges became: line number, description, net
// value, VAT amount, VAT-inclusive flag and price.
struct charge_line_seen {
    int number;
    std::string description;
    double net, vat;
    std::string inclusive;
    double price;
};
std::vector<charge_line_seen> order_lines_of(const char* order) {
    std::vector<charge_line_seen> out;
    for (const opdet_row& l : rows_of<opdet_row>("op/opdet.m")) {
        if (std::memcmp(l.line_key, order, 10) != 0) continue;
        out.push_back({std::atoi(std::string(l.line_key + 10, 4).c_str()), trimmed(field_text(l.description)),
                       l.net_value, l.vat_amount, trimmed(field_text(l.vat_inclusive)), l.net_price});
    }
    return out;
}
void goods_line(const char* order, int number) {
    opdet_row l{};
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%4d", order, number);
    field_set(l.line_key, key);
    field_set(l.line_type, "P");
    field_set(l.description, "Shirt");
    l.net_value = 1000.00;
    put_row("op/opdet.m", l);
}

// The invoice run's estimate: the split made dry, the charges of its
// letters onto the order as service lines with their VAT folded in, and
// their sum; no letter, number or print row is made.
TEST_P(LetterGeneration, TheEstimateBillsTheChargesAsOrderLines) {
    vat_code("S21", 21);
    charge_code("C1", "n");
    pay_type("PT01", 0, "C1");
    order_terms({{50, 0, ""}, {0, 0, "B"}});
    empty("op/opdet.m");
    goods_line("ORD0000001", 1);
    FileCloseAll();
    field_set(customer.customer, "C0000001");
    const dbi_handle lines(dbi_open("op/opdet.m", 1, 0, 0));
    cm_letter_run run;
    run.amount = 2000.00;
    run.order_number = "ORD0000001";
    run.invoice_number = "";
    run.customer = &customer;
    run.customer_ext = &customer_ext;
    run.payment_category = "BE01";
    run.order_lines = lines.get();
    double total = -1;
    ASSERT_EQ(cm_letter_charges_total(run, &total), 0);
    FileCloseAll();
    // Two letters of 1000.00 each bear 14.52: the lines add up by component.
    EXPECT_NEAR(total, 2 * 14.52, 1e-9);
    const auto seen = order_lines_of("ORD0000001");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].number, 2);
    EXPECT_EQ(seen[1].description, "Handling");
    EXPECT_NEAR(seen[1].net, 4.00, 1e-9);
    EXPECT_NEAR(seen[1].vat, 0.84, 1e-9);
    EXPECT_EQ(seen[1].inclusive, "Y");
    EXPECT_NEAR(seen[1].price, 4.84, 1e-9);
    EXPECT_EQ(seen[2].description, "Commission");
    EXPECT_NEAR(seen[2].net, 20.00, 1e-9);
    EXPECT_NEAR(seen[2].vat, 4.20, 1e-9);
    EXPECT_TRUE(letters().empty());
    EXPECT_EQ(key_value("CMLASTLETT"), "000100");
    EXPECT_EQ(key_value("CMLETTPOST"), "NO");

    // A type without charges bills nothing; an order without a line gets
    // no charge line.
    empty("op/opdet.m");
    FileCloseAll();
    const dbi_handle none(dbi_open("op/opdet.m", 1, 0, 0));
    run.order_lines = none.get();
    ASSERT_EQ(cm_letter_charges_total(run, &total), 0);
    FileCloseAll();
    EXPECT_NEAR(total, 0, 1e-9) << "no line to bill on";
    EXPECT_TRUE(order_lines_of("ORD0000001").empty());
}

// A missing payment type or two instalments below the minimum in the
// estimate are told and bill nothing, the program going on.
TEST_P(LetterGeneration, AnEstimateThatCannotSplitBillsNothing) {
    vat_code("S21", 21);
    charge_code("C1", "n");
    pay_type("PT01", 0, "C1");
    empty("op/opdet.m");
    goods_line("ORD0000001", 1);
    order_terms({{50, 0, ""}, {0, 0, "B", "ZZ99"}});
    FileCloseAll();
    field_set(customer.customer, "C0000001");
    const dbi_handle lines(dbi_open("op/opdet.m", 1, 0, 0));
    cm_letter_run run;
    run.amount = 2000.00;
    run.order_number = "ORD0000001";
    run.customer = &customer;
    run.customer_ext = &customer_ext;
    run.payment_category = "BE01";
    run.order_lines = lines.get();
    double total = -1;
    EXPECT_EQ(cm_letter_charges_total(run, &total), 0);
    FileCloseAll();
    EXPECT_DOUBLE_EQ(total, 0);
    EXPECT_EQ(order_lines_of("ORD0000001").size(), 1u);
}

// FUNC1: the letters are made and their charges become lines of the order.
TEST_P(LetterGeneration, ChargesBilledAsOrderLinesWithTheLetters) {
    vat_code("S21", 21);
    charge_code("C1", "n");
    pay_type("PT01", 0, "C1");
    order_terms({{100, 0, ""}});
    empty("op/opdet.m");
    goods_line("ORD0000001", 1);
    FileCloseAll();
    field_set(customer.customer, "C0000001");
    const dbi_handle lines(dbi_open("op/opdet.m", 1, 0, 0));
    cm_letter_run run;
    run.amount = 1000.00;
    run.order_number = "ORD0000001";
    run.invoice_number = "INV0000001";
    run.invoice_date = "15/01/09";
    run.issue_date = "15/01/09";
    run.work_name = work_name;
    run.work_name_size = sizeof work_name;
    run.customer = &customer;
    run.customer_ext = &customer_ext;
    run.payment_category = "BE01";
    run.charge_mode = "FUNC1";
    run.order_lines = lines.get();
    ASSERT_EQ(cm_letters_generate(run), 1);
    FileCloseAll();
    ASSERT_EQ(letters().size(), 1u);
    const auto seen = order_lines_of("ORD0000001");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NEAR(seen[1].net + seen[1].vat + seen[2].net + seen[2].vat, 14.52, 1e-9);
}

// With VAT registers the invoice's VAT is shared over its letters by their
// part of the amount, the last taking the rest; the VAT of each letter's
// charges goes on its own rows.
TEST_P(LetterGeneration, TheInvoicesVatIsSharedOverItsLetters) {
    installed(company(), {"DA0417", "DA0370"});
    vat_code("S21", 21);
    charge_code("C1", "n");
    pay_type("PT01", 0, "C1");
    order_terms({{33.33, 0, ""}, {0, 0, "B"}});
    empty("ce/cecpvat.m");
    FileCloseAll();
    std::vector<cm_letter_vat> vat(1);
    std::snprintf(vat[0].code, sizeof vat[0].code, "S21");
    vat[0].base = vat[0].base_left = 1000.00;
    vat[0].vat = vat[0].vat_left = 210.00;
    field_set(customer.customer, "C0000001");
    cm_letter_run run;
    run.amount = 1210.00;
    run.order_number = "ORD0000001";
    run.invoice_number = "INV0000001";
    run.invoice_date = "15/01/09";
    run.issue_date = "15/01/09";
    run.work_name = work_name;
    run.work_name_size = sizeof work_name;
    run.customer = &customer;
    run.customer_ext = &customer_ext;
    run.payment_category = "BE01";
    run.vat_list = &vat;
    ASSERT_EQ(cm_letters_generate(run), 2);
    FileCloseAll();
    std::vector<std::string> keys;
    double total = 0;
    for (const cecpvat_row& r : rows_of<cecpvat_row>("ce/cecpvat.m")) {
        keys.push_back(std::string(r.reference, 10) + std::string(r.vat_code, 3) + std::string(r.ledger, 2));
        EXPECT_EQ(trimmed(field_text(r.source_reference)), "INV0000001");
        EXPECT_EQ(trimmed(field_text(r.source_type)), "INV");
        EXPECT_DOUBLE_EQ(r.initial1, r.waiting1);
        total += r.initial1;
    }
    ASSERT_EQ(keys, (std::vector<std::string>{"CP000101  S21SL", "CP000102  S21SL"}));
    // 33.33 % of 210.00 and the rest, and the VAT of the charges of each
    // letter (0.42 on the fixed 2.00, 21 % of 1 % of the letter).
    const double charges_vat = 0.42 + pellround(0.21 * pellround(0.01 * 403.29, 2, 0), 2, 0) + 0.42 +
                               pellround(0.21 * pellround(0.01 * 806.71, 2, 0), 2, 0);
    EXPECT_NEAR(total, 210.00 + charges_vat, 1e-9);
    EXPECT_NEAR(vat[0].vat_left, 0, 1e-9);
    EXPECT_NEAR(vat[0].base_left, 0, 1e-9);
}

// A letter in another currency: the fixed component, kept in base
// currency, is converted by the reverse of the rate; a percentage is of
// the letter's own amount.
TEST_P(LetterGeneration, FixedChargesAreConvertedIntoTheLettersCurrency) {
    vat_code("S21", 21);
    charge_code("C1", "n");
    FileCloseAll();
    ASSERT_GE(cm_charge_file(CM_OPEN, 0), 0);
    charge_code_row charge{};
    ASSERT_EQ(cm_charge_read("C1", 0, &charge), 1);
    const dbi_handle vat(dbi_open("ce/cevat.m", 0, 0, 0));
    // Euros into pounds at 0.5: 2.00 pounds are 4.00 euros.
    rate_record rate{};
    std::snprintf(rate.target, sizeof rate.target, "GBP");
    std::snprintf(rate.source, sizeof rate.source, "EUR");
    rate.target_decimals = rate.source_decimals = 2;
    rate.rate = 0.5;
    std::snprintf(rate.op, sizeof rate.op, "*");
    charge_work_row work{};
    const double total = cm_charge_lines(1000.00, 2, charge, vat.get(), &work, -1, nullptr, &rate);
    EXPECT_NEAR(work.amount[0], 4.00, 1e-9);
    EXPECT_NEAR(work.amount[1], 0.84, 1e-9);
    EXPECT_NEAR(work.amount[2], 10.00, 1e-9);
    EXPECT_NEAR(total, 4.00 + 0.84 + 10.00 + 2.10, 1e-9);
}

// The invoices of one run add their letters to one print work table; an
// invoice whose run stops takes only its own rows with it.
TEST_P(LetterGeneration, InvoicesOfARunShareThePrintTable) {
    order_terms({{100, 0, ""}});
    order_terms({{50, 0, "", "PT01"}, {10, 0, "", "PT01"}, {10, 0, "", "PT02"}, {0, 0, "B"}}, "ORD0000002");
    pay_type("PT02");
    FileCloseAll();
    field_set(customer.customer, "C0000001");
    cm_letter_run run;
    run.amount = 300.00;
    run.order_number = "ORD0000001";
    run.invoice_number = "INV0000001";
    run.invoice_date = "15/01/09";
    run.issue_date = "15/01/09";
    run.work_name = work_name;
    run.work_name_size = sizeof work_name;
    run.add_to_work = true;
    run.customer = &customer;
    run.customer_ext = &customer_ext;
    run.payment_category = "BE01";
    ASSERT_EQ(cm_letters_generate(run), 1);
    FileCloseAll();
    const std::string first(work_name);
    ASSERT_FALSE(first.empty());
    // The second invoice stops ("cant_continue"): the table and the first
    // invoice's letter stay.
    customer.min_letter_amount = 20;
    run.order_number = "ORD0000002";
    run.invoice_number = "INV0000002";
    run.amount = 100.00;
    EXPECT_EQ(cm_letters_generate(run), 0);
    FileCloseAll();
    EXPECT_EQ(std::string(work_name), first);
    EXPECT_EQ(print_rows(), (std::vector<std::string>{"02/000101"}));
    // A third invoice adds its letter to the same table.
    customer.min_letter_amount = 0;
    run.order_number = "ORD0000001";
    run.invoice_number = "INV0000003";
    ASSERT_EQ(cm_letters_generate(run), 1);
    FileCloseAll();
    EXPECT_EQ(print_rows(), (std::vector<std::string>{"01/000102", "02/000101"}));
}

BACKEND_TESTS(LetterGeneration);

}  // namespace
