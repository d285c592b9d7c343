// Contract entry on a temporary company with contract billing installed:
// a new contract written with its customer as first user, a header given
// up, the checks of the header, the prompt for another number, and the
// deletion of a contract in one transaction.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "common/ledgers/currencies/currency_records.h"
#include "common/contracts/billing/contract_entry.h"
#include "common/contracts/billing/contract_header_fields.h"
#include "common/contracts/billing/contract_test_rows.h"
#include "common/contracts/billing/maint_context.h"
#include "common/contracts/billing/records.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "records/access/change_faults.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"
#include "records/services/services_test_support.h"

namespace {

// The row opens with the code blank-filled to the 8 characters of its key. The currency at 234 is
// what the header checks compare with the contract's; a blank one makes a customer without a
// currency of its own.
std::string customer(const char* code, const char* currency) {
    char key[10];
    std::snprintf(key, sizeof key, "%-8.8s", code);
    std::string r = row_of(1302, key);
    put_text(r, 20, "Customer");
    put_text(r, 234, currency);
    return r;
}
// The key is 3 + 2 + 3 + 2 = 10 characters with the code in its third part, so "GBP" is stored
// after five blanks and before two.
std::string cencur(const char* code, int decimals) {
    currency_rec r{};
    char key[16];
    std::snprintf(key, sizeof key, "%-3.3s%-2.2s%-3.3s%-2.2s", "", "", code, "");
    // Exactly the 10 key characters are copied; the terminator that snprintf adds would otherwise
    // spill into whatever follows the key in the record.
    std::memcpy(&r, key, 10);
    r.decimals = decimals;
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}
// Fills the row at the offsets that the header form binds: customer at 88, effective_from at 106,
// status at 285, the two "Y" flags at 302 and 391, currency at 404. The result is a header that
// passes the checks, so a test changes only the bytes it is about.
std::string contract(const char* number, const char* customer_code, int32_t from, const char* currency = "") {
    char key[16];
    std::snprintf(key, sizeof key, "%-15.15s", number);
    std::string r = row_of(433, key);
    put_text(r, 88, customer_code);
    put_day(r, 106, from);
    put_text(r, 285, "A");
    put_text(r, 302, "Y");
    put_text(r, 391, "Y");
    put_text(r, 404, currency);
    return r;
}
// Reads one row by its full key. An empty string means that the read did not succeed, which the
// tests take as the row being absent. The length must be the record length of the file, because
// the call hands over only a pointer to the buffer.
std::string stored(int file, const std::string& key, int length) {
    std::string row(static_cast<size_t>(length) + 1, '\0');
    char k[RECORD_KEY_MAX + 1];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    return FileRead(file, 1, 'D', 1, k, 0, row.data(), 0) ? row : std::string();
}
// A file that cannot be opened comes back as an empty text, not as an error.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// The width is both minimum and maximum, so short text is blank-filled and long text cut:
// padded("K1", 15) is "K1" and 13 blanks. Without the blanks, key parts joined after it would land
// at the wrong offsets. The buffer limits the width to 63.
std::string padded(const char* text, int width) {
    char out[64];
    std::snprintf(out, sizeof out, "%-*.*s", width, width, text);
    return out;
}

class ContractEntry : public ServicesTest {
protected:
    // Every test starts from this company and adds its own contracts. The base currency, the
    // no-letter key and the customer codes are repeated as literals in the tests, so a change here
    // has to be followed there.
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
        set_key("c1", "RB_INSTAL", "YES");
        set_key("c1", "BASECURR", "GBP");
        // One header case enters this same text as its letter code and expects it to be accepted,
        // although no letter is set up here.
        set_key("c1", "RBNOLETTER", "NOLETTER");
        set_key("c1", "RBPERCDEC", "2");
        // EU1 alone has a currency, so these customers serve both the comparison with a customer's
        // own currency and the fallback to the base currency.
        put_rows("c1", "sl/slcust.m",
                 {customer("CUST1", ""), customer("EU1", "EUR"), customer("C2", "")});
        put_rows("c1", "ce/cencur.m", {cencur("GBP", 2), cencur("EUR", 2), cencur("USD", 2)});
    }
};

// A new contract confirmed with F9 is written with type "S", renewal
// status "N", a blank discount stored 0 with its blank flag "Y", and the
// customer as its first user with a blank bill-to; the coverage group is
// asked for at once.
TEST_F(ContractEntry, ANewContractIsWrittenWithItsCustomerAsFirstUser) {
    // The lambda does the work and reports through note; the checks after the run pick the values
    // up by name with child_value. The text after the lambda is the clerk's input, one entry a
    // line: a date, F9 twice, then F1.
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c;
            RBClearMaintContext(&c);
            std::snprintf(c.contract, sizeof c.contract, "C100");
            RBEnterContract(&c, "CUST1");
            const std::string header = stored(RB_CONTRACT, padded("C100", 15), 433);
            note("header", header.empty() ? "missing" : "stored");
            // An absent row is an empty string, so the fixed offsets below may be read only when
            // something was found.
            if (!header.empty()) {
                note("type", std::string(1, header[150]));
                note("renewal", std::string(1, header[431]));
                note("blank", std::string(1, header[356]));
                // Starting at -1 means that the expected 0 can only have come from the row. The
                // eight bytes are copied because offset 348 is not a multiple of 8; the blank flag
                // follows them directly at 356.
                double discount = -1;
                std::memcpy(&discount, header.data() + 348, sizeof discount);
                note("discount", discount);
                note("customer", std::string(rtrim(field_text(header.data() + 88, 8))));
            }
            const std::string user = stored(RB_AUTH_USER, RBKey15_8("C100", "CUST1"), 33);
            note("user", user.empty() ? "missing" : "stored");
            // The key fills 15 + 8 = 23 bytes and the bill-to starts at 24. The brackets make its
            // eight blanks visible in the comparison.
            if (!user.empty()) note("bill_to", "[" + std::string(user.data() + 24, 8) + "]");
        },
        "=01/01/26\nF9\nF9\nF1\n");
    // The status is asserted first, since a run that ended early may have noted only some of the
    // values; the transcript then shows how far it got.
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "header"), "stored") << run.transcript;
    EXPECT_EQ(child_value(run.out, "type"), "S");
    EXPECT_EQ(child_value(run.out, "renewal"), "N");
    EXPECT_EQ(child_value(run.out, "blank"), "Y");
    EXPECT_EQ(child_value(run.out, "discount"), "0");
    EXPECT_EQ(child_value(run.out, "customer"), "CUST1");
    EXPECT_EQ(child_value(run.out, "user"), "stored");
    EXPECT_EQ(child_value(run.out, "bill_to"), "[        ]");
    // The read of this field in the transcript is the evidence that entry went on to the coverage
    // group.
    EXPECT_NE(run.transcript.find("READ enter_contract_cg.coverage_group"), std::string::npos) << run.transcript;
}

// F1 on the header of a new contract writes nothing and ends contract
// entry.
TEST_F(ContractEntry, ANewHeaderGivenUpWritesNothing) {
    // The user is checked as well as the header, so a user row written ahead of a header that was
    // given up would show here.
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c;
            RBClearMaintContext(&c);
            std::snprintf(c.contract, sizeof c.contract, "C100");
            RBEnterContract(&c, "CUST1");
            note("header", stored(RB_CONTRACT, padded("C100", 15), 433).empty() ? "missing" : "stored");
            note("user", stored(RB_AUTH_USER, RBKey15_8("C100", "CUST1"), 33).empty() ? "missing" : "stored");
        },
        "=01/01/26\nF1\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "header"), "missing");
    EXPECT_EQ(child_value(run.out, "user"), "missing");
}

// The checks of the header, each on a header that is otherwise valid: the
// field sent back to (0 accepted) and the message shown.
TEST_F(ContractEntry, TheHeaderChecks) {
    // One case holds the values laid over a valid row, the clerk's input and the expected outcome.
    // A blank or "" leaves that value unset.
    struct header_case {
        const char* name;
        const char* customer;
        const char* currency;
        char renewal_method;
        const char* renewal_term;
        const char* letter;
        char indicator;
        char status;
        const char* script;
        const char* field;  // "" accepted
        // Text to be found in the transcript. With "" nothing is looked for, so an unexpected
        // message is not noticed by this member alone.
        const char* popup;
    };
    // EU1 has EUR, so USD is refused with both codes in the message. CUST1 has no currency, so the
    // base currency GBP passes and EUR does not. A renewal term is required for method "A" but not
    // for "M".
    const header_case cases[] = {
        {"valid", "CUST1", "", ' ', "", "", ' ', 'A', "", "", ""},
        {"currency of another customer", "EU1", "USD", ' ', "", "", ' ', 'A', "", "currency",
         "POPUP customer_diff_curr (\"EUR\", \"USD\")"},
        {"base currency, customer without", "CUST1", "GBP", ' ', "", "", ' ', 'A', "", "", ""},
        {"other currency, customer without", "CUST1", "EUR", ' ', "", "", ' ', 'A', "", "currency",
         "POPUP customer_diff_curr"},
        {"automatic renewal without term", "CUST1", "", 'A', "", "", ' ', 'A', "", "renewal_term",
         "POPUP not_entered"},
        {"manual renewal without term", "CUST1", "", 'M', "", "", ' ', 'A', "", "", ""},
        {"letter equal to the no-letter key", "CUST1", "", ' ', "", "NOLETTER", ' ', 'A', "", "", ""},
        {"value limit without currency", "CUST1", "", ' ', "", "", 'V', 'A', "", "maximum_usage_ind",
         "POPUP ind_must_be_Q"},
        {"first termination accepted", "CUST1", "", ' ', "", "", ' ', 'T', "F9\n", "", "The contract is being terminated"},
        {"first termination given up", "CUST1", "", ' ', "", "", ' ', 'T', "F1\n", "contract_status",
         "The contract is being terminated"},
    };
    for (const header_case& k : cases) {
        // A case with a script of its own uses it. One that expects a message but has no script
        // gets ENTER to answer it, and a case with neither runs on empty input.
        const child_run run = in_process(
            [&] {
                open_company("c1");
                // The validation is called directly, without contract entry around it, so the
                // application context and the form are set up here.
                const app_context_scope app("rb", "system", 0);
                openform("enter_contract_head2");
                rb_maint_context c;
                RBClearMaintContext(&c);
                std::snprintf(c.contract, sizeof c.contract, "C100");
                std::string row = contract("C100", k.customer, 9000, k.currency);
                // These bytes replace what contract() left; in the termination cases the status
                // "A" becomes "T".
                row[259] = k.renewal_method;
                row[133] = k.indicator;
                row[285] = k.status;
                put_text(row, 420, k.letter);
                rb_contract_texts texts{};
                std::snprintf(texts.renewal_term, sizeof texts.renewal_term, "%s", k.renewal_term);
                // The units are filled in for all cases, so that a blank unit does not get in the
                // way of the check under test.
                std::snprintf(texts.renewal_term_mess, sizeof texts.renewal_term_mess, "Months");
                std::snprintf(texts.renewal_notice_mess, sizeof texts.renewal_notice_mess, "Months");
                std::snprintf(texts.effective_unit_mess, sizeof texts.effective_unit_mess, "Months");
                if (k.indicator == 'V') std::snprintf(texts.maximum_usage, sizeof texts.maximum_usage, "100");
                // Binding has to come before validation, because the answer is a field number and
                // the numbers are given out here. Passing a new contract without raised charges
                // gives the customer and the currency numbers too.
                RBContractHeaderFields("enter_contract_head2", 1, row.data(), &texts, "", 0, 0);
                const int back = RBValidateContractHeader(1, &c, row.data(), &texts, "");
                std::string field;
                if (back != -1) {
                    useform("enter_contract_head2");
                    // Turning the number back into a name keeps the expected values independent of
                    // the binding order. A field outside this list is reported by number:
                    // renewal_method, the 16th bound here, would show as "#16".
                    for (const char* name : {"currency", "renewal_term", "maximum_usage_ind", "maximum_usage",
                                             "contract_status", "customer", "letter_code"})
                        if (getfieldno(name) == back) field = name;
                    if (field.empty()) field = "#" + std::to_string(back);
                }
                note("field", "[" + field + "]");
            },
            *k.script || !*k.popup ? std::string(k.script) : std::string("ENTER\n"));
        ASSERT_EQ(run.status, 0) << k.name << run.out << run.transcript;
        EXPECT_EQ(child_value(run.out, "field"), std::string("[") + k.field + "]") << k.name << run.transcript;
        if (*k.popup) {
            EXPECT_NE(run.transcript.find(k.popup), std::string::npos) << k.name << run.transcript;
        }
    }
}

// F6 takes the next number of the series; a number on file is refused
// with "contract_used" and asked again.
TEST_F(ContractEntry, AnotherNumberMustBeFree) {
    // With 000007 as the last number, the first F6 offers 000008, which is on file and refused;
    // ENTER answers the message and the second F6 gives 000009. The series therefore moves on past
    // a refused number instead of offering it again.
    set_key("c1", "RBLASTCONT", "000007");
    set_key("c1", "RBFORMCONT", "######");
    put_rows("c1", "rb/rbconth.m", {contract("000008", "CUST1", 100)});
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c;
            RBClearMaintContext(&c);
            note("first", RBEnterAnotherContractNumber(&c));
            note("number", std::string(rtrim(c.contract)));
        },
        "F6\nENTER\nF6\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP contract_used (\"000008\")"), std::string::npos) << run.transcript;
    EXPECT_EQ(child_value(run.out, "first"), "1");
    EXPECT_EQ(child_value(run.out, "number"), "000009");
}

// Covered equipment blocks deletion even without charges; a reversed
// actual charge blocks it too; otherwise the links, private groups, users
// and sections go with the header and one line reaches the log.
TEST_F(ContractEntry, DeletingAContract) {
    // One contract for each outcome: K1 is held by covered equipment alone, K2 by an actual
    // charge, and K3 has dependent rows that must go with it.
    put_rows("c1", "rb/rbconth.m",
             {contract("K1", "CUST1", 100), contract("K2", "CUST1", 100), contract("K3", "CUST1", 100)});
    put_rows("c1", "rb/rbcoveq.m", {row_of(241, padded("K1", 15) + padded("CUST1", 8) + padded("G1", 10) + "SYS1")});
    {
        char key[80];
        // The key is 15 + 8 + 5 x 10 + 5 = 78 characters, which fits the buffer with its
        // terminator. The last part is right-aligned, so 1 is stored as four blanks and "1".
        std::snprintf(key, sizeof key, "%-15.15s%-8.8s%-10.10s%-10.10s%-10.10s%-10.10s%-10.10s%5s", "K2", "CUST1",
                      "G1", "CH", "", "", "", "1");
        std::string charge = row_of(369, key);
        put_day(charge, 196, 200);
        put_day(charge, 315, 210);
        put_rows("c1", "rb/rbacchg.m", {charge});
    }
    {
        // The link's key takes 25 bytes and a second contract number starts at 26. It is filled
        // for PRIV, whose group is keyed under K3, and left unset for SHARED, whose group is keyed
        // under a blank number; the deletion may erase only the first group.
        std::string link = row_of(71, RBKey15_10("K3", "PRIV"));
        put_text(link, 26, padded("K3", 15).c_str());
        std::string shared = row_of(71, RBKey15_10("K3", "SHARED"));
        put_rows("c1", "rb/rbcontc.m", {link, shared});
        put_rows("c1", "rb/rbcovgp.m", {row_of(108, RBKey15_10("K3", "PRIV")), row_of(108, RBKey15_10("", "SHARED"))});
        put_rows("c1", "rb/rbcharg.m", {row_of(310, RBKey15_10_10("K3", "PRIV", "CH"))});
        // The section belongs to C2 and not to the contract's customer, so the deletion has to
        // reach the rows of further users as well.
        put_rows("c1", "rb/rbcontu.m", {row_of(33, RBKey15_8("K3", "CUST1")), row_of(33, RBKey15_8("K3", "C2"))});
        put_rows("c1", "rb/rbconts.m", {row_of(118, RBKey15_8_10("K3", "C2", "SHARED"))});
    }
    const child_run run = in_process(
        [] {
            open_company("c1");
            for (const char* number : {"K1", "K2", "K3"}) {
                // A fresh context for each number keeps anything left by the previous deletion out
                // of the next one.
                rb_maint_context c;
                RBClearMaintContext(&c);
                std::snprintf(c.contract, sizeof c.contract, "%s", number);
                // The upper-case names carry the return values, while "k1" and "k3" below carry
                // what became of the rows; the two spellings are separate values.
                note(number, RBDeleteContract(&c));
            }
            note("k3", stored(RB_CONTRACT, padded("K3", 15), 433).empty() ? "gone" : "kept");
            // Both links must be gone, the one to the shared group included, even though that
            // group itself stays.
            note("links", RBCountContractCoverage('A', "K3"));
            note("private", stored(RB_COVERAGE_GROUP, RBKey15_10("K3", "PRIV"), 108).empty() ? "gone" : "kept");
            note("shared", stored(RB_COVERAGE_GROUP, RBKey15_10("", "SHARED"), 108).empty() ? "gone" : "kept");
            note("charges", RBCountCharges('A', "K3", "PRIV"));
            note("users", stored(RB_AUTH_USER, RBKey15_8("K3", "C2"), 33).empty() ? "gone" : "kept");
            note("section", stored(RB_SECTION, RBKey15_8_10("K3", "C2", "SHARED"), 118).empty() ? "gone" : "kept");
            note("k1", stored(RB_CONTRACT, padded("K1", 15), 433).empty() ? "gone" : "kept");
            // Three deletions are tried and one succeeds, so a count of 1 also shows that a
            // refusal does not write this line.
            note("log_lines", count_lines(slurp(runlog_path()), "Contract deleted"));
        },
        "F9\nENTER\nF9\nENTER\nF9\nENTER\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "K1"), "0");
    EXPECT_NE(run.transcript.find("POPUP nd_covered_equipment"), std::string::npos) << run.transcript;
    EXPECT_EQ(child_value(run.out, "K2"), "0");
    EXPECT_NE(run.transcript.find("POPUP nd_actual_charges"), std::string::npos) << run.transcript;
    EXPECT_EQ(child_value(run.out, "K3"), "1");
    EXPECT_EQ(child_value(run.out, "k3"), "gone");
    EXPECT_EQ(child_value(run.out, "links"), "0");
    EXPECT_EQ(child_value(run.out, "private"), "gone");
    EXPECT_EQ(child_value(run.out, "shared"), "kept");
    EXPECT_EQ(child_value(run.out, "charges"), "0");
    EXPECT_EQ(child_value(run.out, "users"), "gone");
    EXPECT_EQ(child_value(run.out, "section"), "gone");
    EXPECT_EQ(child_value(run.out, "k1"), "kept");
    EXPECT_EQ(child_value(run.out, "log_lines"), "1") << run.out;
}

// A deletion whose last erase fails leaves the contract whole: its
// users, links and private group are still there.
TEST_F(ContractEntry, AFailedDeletionLeavesTheContractWhole) {
    put_rows("c1", "rb/rbconth.m", {contract("K3", "CUST1", 100)});
    // The dependent rows are one link, one private group and one user, so each check below has a
    // single row to find again.
    std::string link = row_of(71, RBKey15_10("K3", "PRIV"));
    put_text(link, 26, padded("K3", 15).c_str());
    put_rows("c1", "rb/rbcontc.m", {link});
    put_rows("c1", "rb/rbcovgp.m", {row_of(108, RBKey15_10("K3", "PRIV"))});
    put_rows("c1", "rb/rbcontu.m", {row_of(33, RBKey15_8("K3", "CUST1"))});
    const child_run run = in_process(
        [] {
            open_company("c1");
            // The fault is set on the header's file, whose erase comes last. The other rows have
            // been erased by then, and they are found again only if the whole transaction is
            // undone.
            FileFailChange(RB_CONTRACT, 1, -1);
            rb_maint_context c;
            RBClearMaintContext(&c);
            std::snprintf(c.contract, sizeof c.contract, "K3");
            note("deleted", RBDeleteContract(&c));
            // The fault is lifted as soon as the deletion has returned, so it cannot affect
            // anything done later in this run.
            FileFailChangesClear();
            note("header", stored(RB_CONTRACT, padded("K3", 15), 433).empty() ? "gone" : "kept");
            note("links", RBCountContractCoverage('A', "K3"));
            note("private", stored(RB_COVERAGE_GROUP, RBKey15_10("K3", "PRIV"), 108).empty() ? "gone" : "kept");
            note("user", stored(RB_AUTH_USER, RBKey15_8("K3", "CUST1"), 33).empty() ? "gone" : "kept");
        },
        "F9\nENTER\nENTER\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "deleted"), "0");
    EXPECT_EQ(child_value(run.out, "header"), "kept");
    EXPECT_EQ(child_value(run.out, "links"), "1");
    EXPECT_EQ(child_value(run.out, "private"), "kept");
    EXPECT_EQ(child_value(run.out, "user"), "kept");
}

}  // namespace
