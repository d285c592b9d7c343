// The supplier payment letters on a temporary company with the letters
// module installed, on both back ends: an item split by its letter terms
// or the payment terms, the payment type's maximum, the letter numbers
// from CMPLLETTNO and the purchase-ledger item each letter books.
#include "common/postings/supplier_letters/supplier_letters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/postings/letter_statuses/letter_statuses.h"
#include "common/postings/letters/letter_test_support.h"
#include "common/orders/payment_terms/payment_tables.h"
#include "common/screens/testing/common_test_support.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/services/using.h"
#include "records/testing/backend_company.h"
#include "records/testing/read_back.h"
#include "tables/common_browses.h"
#include "tables/extensions_ledgers_cash.h"
#include "tables/letters.h"
#include "tables/payment_terms.h"
#include "tables/purchase_ledger_items.h"
#include "tables/supplier_letters.h"

namespace {

using common_test::key_value;
using common_test::put_row;
using common_test::set_key;
using letter_test::empty;
using read_back::rows_of;

// Set while the program's statics are initialised, before main runs a test. The printing tests
// call temp_company() again for its root directory.
TempCompanyEnvironment* const supplier_letters_company = temp_company();

// Fields come back padded to their width, so they are cut on the right before being compared with
// literals. The result owns its characters and may outlive the row it was read from.
std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

// The fixture works on one fixed item, S0000001 with reference INV0000077. A test writes terms
// with item_term or straight into cmpayt.m, calls generate, and reads the rows back through
// letters or rows_of. The helpers share no members: what connects them is the company's tables and
// the literals for supplier, reference, category and payment type, which have to agree between
// them.
class SupplierLetters : public BackendCompanyTest {
protected:
    // A skip or fatal failure in the base's SetUp returns here only, so it is tested for before
    // any table is touched.
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // These tables decide the split or receive its rows, so a row left in one of them would
        // change the counts. Tables that a single test uses, such as cmilett.m, plsupp.m and
        // cbbank.m, are emptied by that test.
        for (const char* t : {"cm/cmpaytyp.m", "cm/cmpllet.m", "cm/polttrm.m", "cm/cmpayt.m", "pl/plitem.m",
                              "cm/cmpltaud.m", "cm/cmplltr.m", "cm/cmmatrix.m"})
            empty(t);
        // The key holds the last number used, so the first letter of a test is 000201.
        set_key("CMPLLETTNO", "000200");
        letter_test::installed(company(), {"DA0417"});
        pay_type("PT01", 0);
        FileCloseAll();
    }
    // Runs after a skipped or failed SetUp too. The files are closed before the base's TearDown,
    // the reverse of the order in SetUp.
    void TearDown() override {
        cm_paytype_file(CM_CLOSE, 0);
        cm_payterm_file(CM_CLOSE, 0);
        FileCloseAll();
        BackendCompanyTest::TearDown();
    }
    // Leaves exactly one payment type on file: the table is emptied first, so a second call
    // replaces the first type instead of adding to it. A maximum of 0 sets no limit, as the 500.00
    // letters of the uncapped cases show.
    static void pay_type(const char* code, double maximum, const char* posting_class = "N") {
        empty("cm/cmpaytyp.m");
        cmpaytyp_row t{};
        field_set(t.pay_type, code);
        field_set(t.description, "Payment letter");
        t.max_amount = maximum;
        field_set(t.posting_class, posting_class);
        put_row("cm/cmpaytyp.m", t);
    }
    // Adds one letter term to the item and keeps those already there. A term takes a percentage of
    // the item, a fixed amount, or with "B" whatever the terms before it left.
    static void item_term(int number, double percentage, double fixed, const char* balance, const char* type = "PT01") {
        polttrm_row r{};
        // Supplier (8) and reference (10) fill the 18 bytes without a terminator. They have to
        // match what generate puts into the run, otherwise the item counts as having no terms of
        // its own.
        std::memcpy(r.supplier_ref, "S0000001INV0000077", 18);
        char n[16];
        // Zero-padded to three digits, so that the terms sort as text in the order of their
        // numbers.
        std::snprintf(n, sizeof n, "%03d", number);
        field_set(r.term, n);
        // Thirty days: an item dated 15/01/09 falls due on 14/02/09.
        field_set(r.terms, "30");
        r.percentage = percentage;
        r.amount = fixed;
        field_set(r.balance_ind, balance);
        field_set(r.payment_type, type);
        put_row("cm/polttrm.m", r);
    }
    // Runs the generation for the fixture's item and passes its result on: the number of letters,
    // or -1. The run holds bare pointers, so status and bank must stay valid until the call
    // returns. Files are closed afterwards, before the tests read the tables back.
    int generate(double amount, std::vector<std::string>* list = nullptr, const char* status = "",
                 const char* bank = "") {
        cm_pl_letter_run run;
        run.status = status;
        run.bank = bank;
        run.supplier = "S0000001";
        run.reference = "INV0000077";
        run.amount = amount;
        run.item_date = "15/01/09";
        run.payment_category = "PL01";
        // Category, class and sales type at their fixed widths 4, 8 and 2: "PL01", "CLASS" with
        // three blanks, "ST". The blanks matter, since the cmpayt.m rows of the tests hold the
        // same three pieces.
        run.terms_code = "PL01CLASS   ST";
        run.print_list = list;
        const int n = cm_pl_letters_generate(run);
        FileCloseAll();
        return n;
    }
    struct seen {
        std::string number;
        double amount;
    };
    // Returns the letters in the order rows_of reads them. The tests match position i to number
    // 201 + i, so they rely on that being letter number order.
    static std::vector<seen> letters() {
        std::vector<seen> out;
        for (const cmpllet_row& l : rows_of<cmpllet_row>("cm/cmpllet.m"))
            out.push_back({trimmed(field_text(l.letter_no)), l.amount});
        return out;
    }
};

TEST_P(SupplierLetters, AnItemSplitsByItsTermsAndTheMaximum) {
    struct split_case {
        const char* what;
        // Percentage, fixed amount and balance indicator of a term, in the order item_term takes
        // them.
        std::vector<std::tuple<double, double, const char*>> terms;
        double maximum;
        double amount;
        std::vector<double> amounts;
    };
    // With a maximum of 400, a term of 1000.00 gives 400.00, 400.00 and the remaining 200.00. In
    // the last case 60 per cent takes 600.00, so the fixed 900.00 is cut to the 400.00 that is
    // left.
    const split_case cases[] = {
        {"half and the balance", {{50, 0, ""}, {0, 0, "B"}}, 0, 1000.00, {500.00, 500.00}},
        {"maximum 400 on one term of 1000", {{0, 1000.00, ""}}, 400, 1000.00, {400.00, 400.00, 200.00}},
        {"a fixed term above the amount takes what is left", {{60, 0, ""}, {0, 900, ""}}, 0, 1000.00,
         {600.00, 400.00}},
    };
    for (const split_case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one company, so the previous case's rows go first. The payment type
        // table is missing from the list because pay_type empties it itself.
        for (const char* t : {"cm/cmpllet.m", "cm/cmplltr.m", "cm/polttrm.m", "pl/plitem.m", "cm/cmpltaud.m"})
            empty(t);
        // Put back for each case, as the case before has moved the series on and the numbers below
        // are counted from 201.
        set_key("CMPLLETTNO", "000200");
        pay_type("PT01", c.maximum);
        int n = 0;
        for (const auto& [percentage, fixed, balance] : c.terms) item_term(++n, percentage, fixed, balance);
        FileCloseAll();
        std::vector<std::string> list;
        // The count is asserted, not just expected, because the loops below index c.amounts by the
        // position of the rows found.
        ASSERT_EQ(generate(c.amount, &list), static_cast<int>(c.amounts.size()));
        const auto seen = letters();
        ASSERT_EQ(seen.size(), c.amounts.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            char number[32];
            std::snprintf(number, sizeof number, "%06d", static_cast<int>(201 + i));
            EXPECT_EQ(seen[i].number, number);
            EXPECT_DOUBLE_EQ(seen[i].amount, c.amounts[i]) << i;
            EXPECT_EQ(list[i], std::string("S0000001") + number);
        }
        // Each letter is an item of the supplier, owed by the company.
        const auto items = rows_of<plitem_row>("pl/plitem.m");
        ASSERT_EQ(items.size(), c.amounts.size());
        for (size_t i = 0; i < items.size(); ++i) {
            char key[40];
            // The item's reference is 10 wide: "CP", six digits and two blanks. With the supplier
            // in front, the first key is "S0000001CP000201  ".
            std::snprintf(key, sizeof key, "S0000001CP%06d  ", static_cast<int>(201 + i));
            // The fields are read by their length because they fill their width and carry no
            // terminator.
            EXPECT_EQ(std::string(items[i].supplier_no, 8) + std::string(items[i].invoice_no, 10), key);
            EXPECT_EQ(trimmed(field_text(items[i].item_type)), "COP");
            // What the company owes stands negative in the purchase ledger, while the letter
            // itself holds the positive amount: a letter of 400.00 books an item of -400.00.
            EXPECT_DOUBLE_EQ(items[i].amount, -c.amounts[i]);
            EXPECT_DOUBLE_EQ(items[i].outstanding, -c.amounts[i]);
            char day[16];
            // The due day is kept as a day number, right-aligned in eight characters. It is
            // compared untrimmed, so the leading blanks count as well.
            std::snprintf(day, sizeof day, "%8ld", datchk("14/02/09"));
            EXPECT_EQ(std::string(field_text(items[i].due_day)), day) << "30 days on";
        }
    }
}

// A purchase invoice's letters go into cmilett.m numbered within the
// invoice, each carrying its share negated.
TEST_P(SupplierLetters, AnInvoicesLettersGoIntoTheInvoiceLetters) {
    // SetUp does not empty this table, and the comparison below takes in all its rows.
    empty("cm/cmilett.m");
    pay_type("PT01", 400);
    // One fixed term of 1000.00 against a maximum of 400 makes three letters. As the item has its
    // own terms, the run below needs no terms_code.
    item_term(1, 0, 1000.00, "");
    FileCloseAll();
    cm_pl_letter_run run;
    run.supplier = "S0000001";
    run.reference = "INV0000077";
    run.amount = 1000.00;
    run.item_date = "15/01/09";
    run.payment_category = "PL01";
    ASSERT_EQ(cm_pl_invoice_letters(run), 3);
    FileCloseAll();
    std::vector<std::string> keys;
    std::vector<double> amounts;
    for (const cmilett_row& l : rows_of<cmilett_row>("cm/cmilett.m")) {
        // Ledger (1), supplier (8), invoice (10) and the sequence within the invoice are joined,
        // so the first key reads "P", "S0000001", "INV0000077", "01".
        keys.push_back(std::string(1, l.ledger) + std::string(l.account, 8) + std::string(l.invoice, 10) +
                       trimmed(field_text(l.sequence)));
        amounts.push_back(l.amount);
        EXPECT_DOUBLE_EQ(l.open_amount, l.amount);
        EXPECT_EQ(trimmed(field_text(l.payment_type)), "PT01");
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"PS0000001INV000007701", "PS0000001INV000007702",
                                              "PS0000001INV000007703"}));
    // Whole amounts have exact doubles, so the vectors can be compared directly. The order counts
    // too: the short letter of 200.00 comes last.
    EXPECT_EQ(amounts, (std::vector<double>{-400.00, -400.00, -200.00}));
    // Nothing is booked in the purchase ledger or the supplier letters.
    EXPECT_TRUE(rows_of<cmpllet_row>("cm/cmpllet.m").empty());
    EXPECT_TRUE(rows_of<plitem_row>("pl/plitem.m").empty());
}

// Without letter terms of its own the item takes the lines of its payment
// terms.
TEST_P(SupplierLetters, WithoutItsOwnTermsThePaymentTermsSplitTheItem) {
    // SetUp left polttrm.m empty and no item_term is called, so the split falls to these two
    // lines: 25 per cent of 1000.00 is 250.00, and the balance line takes 750.00.
    for (int i = 1; i <= 2; ++i) {
        cmpayt_row t{};
        // The three key parts are copied at full width and together equal the terms_code that
        // generate passes. A difference in one blank would leave the item without terms.
        std::memcpy(t.category, "PL01", 4);
        std::memcpy(t.terms_class, "CLASS   ", 8);
        std::memcpy(t.sales_type, "ST", 2);
        field_set(t.sequence, i == 1 ? "001" : "002");
        field_set(t.terms, "30");
        t.apportion = i == 1 ? 25 : 0;
        field_set(t.balance_ind, i == 1 ? "" : "B");
        field_set(t.payment_type, "PT01");
        put_row("cm/cmpayt.m", t);
    }
    FileCloseAll();
    ASSERT_EQ(generate(1000.00), 2);
    const auto seen = letters();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_DOUBLE_EQ(seen[0].amount, 250.00);
    EXPECT_DOUBLE_EQ(seen[1].amount, 750.00);
}

// A letter number already in use gives way to the next; a number series
// that is missing makes no letter and leaves no item.
TEST_P(SupplierLetters, NumbersInUseArePassedAndAMissingSeriesMakesNothing) {
    item_term(1, 100, 0, "");
    // Takes the number the series would give next, for a different supplier: the number alone
    // decides that it is in use.
    cmpllet_row taken{};
    field_set(taken.letter_no, "000201");
    field_set(taken.supplier_ref, "S0000009INV0000001");
    put_row("cm/cmpllet.m", taken);
    FileCloseAll();
    ASSERT_EQ(generate(300.00), 1);
    const auto seen = letters();
    // The row planted above and the new letter.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].number, "000202");
    // The series ends on the number actually written, not on the 000201 that was passed over.
    EXPECT_EQ(key_value("CMPLLETTNO"), "000202");

    // The planted letter goes as well, so that an empty table afterwards proves the failed run
    // wrote nothing.
    empty("cm/cmpllet.m");
    empty("pl/plitem.m");
    set_key("CMPLLETTNO", nullptr);
    FileCloseAll();
    // The generation and the check on its -1 run in a child process. The parent learns of a
    // failure there through the exit status, and shows the transcript with it.
    const auto child = letter_test::in_company(company(), [&] { EXPECT_EQ(generate(300.00), -1); }, "F9\nF9\nF9\n");
    EXPECT_EQ(child.status, 0) << child.transcript;
    EXPECT_TRUE(letters().empty());
    EXPECT_TRUE(rows_of<plitem_row>("pl/plitem.m").empty());
}

// The posting marker is set, and written when it is missing.
TEST_P(SupplierLetters, ThePostingMarkerIsSet) {
    // The cast gives both list elements the same type. A bare nullptr beside a string literal
    // would leave the loop's initializer list without a type that can be deduced. The null round
    // starts with the key missing.
    for (const char* before : {"NO", static_cast<const char*>(nullptr)}) {
        set_key("CMPLLTPOST", before);
        FileCloseAll();
        EXPECT_EQ(cm_pl_post_key_set("YES"), 1);
        FileCloseAll();
        EXPECT_EQ(key_value("CMPLLTPOST"), "YES");
    }
}

TEST_P(SupplierLetters, AMissingPaymentTypeEndsTheProgram) {
    item_term(1, 50, 0, "");
    // The first term is good and the second names a type that is not on file. Half the item could
    // therefore already have its letter when the run stops, and that letter must not stay either.
    item_term(2, 0, 0, "B", "ZZ99");
    FileCloseAll();
    // Ending the program would take the test program with it, so the run happens in a child and a
    // non-zero exit status is the expected outcome.
    const auto child = letter_test::in_company_child(company(), [&] { generate(1000.00); }, "", false);
    EXPECT_NE(child.status, 0);
    EXPECT_TRUE(letters().empty()) << "the item's letters are not kept";
}

// Each letter's booking is audited under its number and type, with the
// item it booked; its extension row keeps the supplier and reference. A
// debit letter type books its item as it is, with nothing outstanding.
TEST_P(SupplierLetters, BookingsAreAuditedAndADebitLetterIsNotOutstanding) {
    // sign is applied to the item's amount of 500.00: -1 for an ordinary letter, +1 for a debit
    // letter, whose item also has nothing outstanding.
    struct type_case {
        const char* posting_class;
        double sign;
        bool outstanding;
    };
    for (const type_case& c : {type_case{"N", -1, true}, type_case{"D", +1, false}}) {
        SCOPED_TRACE(c.posting_class);
        for (const char* t : {"cm/cmpllet.m", "cm/polttrm.m", "pl/plitem.m", "cm/cmpltaud.m", "cm/cmplltr.m"})
            empty(t);
        set_key("CMPLLETTNO", "000200");
        pay_type("PT01", 0, c.posting_class);
        item_term(1, 50, 0, "");
        item_term(2, 0, 0, "B");
        FileCloseAll();
        // In a process of its own: the extension tables are settled by the
        // projects installed when it starts.
        const auto child = letter_test::in_company(company(), [&] { EXPECT_EQ(generate(1000.00), 2); }, "", false);
        // Asserted, because after a failed child the row checks below would only report the
        // consequences.
        ASSERT_EQ(child.status, 0) << child.transcript;

        const auto items = rows_of<plitem_row>("pl/plitem.m");
        ASSERT_EQ(items.size(), 2u);
        for (const plitem_row& item : items) {
            // The 1000.00 splits into two halves, so both items carry the same figures: -500.00
            // with -500.00 outstanding for "N", +500.00 with 0.0 outstanding for "D".
            EXPECT_DOUBLE_EQ(item.amount, c.sign * 500.00);
            EXPECT_DOUBLE_EQ(item.outstanding, c.outstanding ? -500.00 : 0.0);
            EXPECT_DOUBLE_EQ(item.outstanding_base, c.outstanding ? -500.00 : 0.0);
        }
        const auto audit = rows_of<cmpltaud_row>("cm/cmpltaud.m");
        ASSERT_EQ(audit.size(), 2u);
        for (size_t i = 0; i < audit.size(); ++i) {
            char number[16];
            // The audit's letter number is 10 wide: six digits and four blanks. It is trimmed
            // again below to build the item's key.
            std::snprintf(number, sizeof number, "%06d    ", static_cast<int>(201 + i));
            EXPECT_EQ(std::string(audit[i].letter_no, 10), number);
            EXPECT_EQ(trimmed(field_text(audit[i].letter_type)), c.posting_class);
            EXPECT_EQ(trimmed(field_text(audit[i].item_key)), std::string("S0000001CP") + trimmed(number));
            // The audit amounts do not follow the item's sign: 500.00 and -500.00 are expected for
            // a debit letter too.
            EXPECT_DOUBLE_EQ(audit[i].amount1, 500.00);
            EXPECT_DOUBLE_EQ(audit[i].amount2, -500.00);
            EXPECT_DOUBLE_EQ(audit[i].amount3, 0.0);
            EXPECT_DOUBLE_EQ(audit[i].amount10, 0.0);
        }
        // The letters read back with their extension columns.
        const auto reader = letter_test::in_company(
            company(),
            [&] {
                for (int n = 201; n <= 202; ++n) {
                    // Filled with zeros, so the key is terminated behind its six digits.
                    char key[RECORD_KEY_MAX + 1] = {};
                    std::snprintf(key, sizeof key, "%06d", n);
                    cmpllet_row l{};
                    cmpllet_x x{};
                    FXMarkColumns(579, -1);
                    // A failed assertion leaves the lambda at once, so x is not examined after a
                    // read that found nothing. The two sizes tell the read how large the row and
                    // extension buffers are.
                    ASSERT_TRUE(FileReadx(579, 1, -1, 'D', 1, key, 0, &l, &x, 0, sizeof l, sizeof x)) << n;
                    EXPECT_EQ(trimmed(field_text(x.supplier_ref)), "S0000001INV0000077");
                }
            },
            "", false);
        EXPECT_EQ(reader.status, 0) << reader.transcript;
    }
}

// The status of a letter's item: the letter's own where the status matrix
// has a row for its payment type and status with an action, else the
// caller's default.
TEST_P(SupplierLetters, TheStatusMatrixGivesTheItemItsLettersStatus) {
    // The letter takes its status from the terms line. item_term sets none, so this test goes
    // through the payment terms, and polttrm.m stays empty.
    cmpayt_row t{};
    std::memcpy(t.category, "PL01", 4);
    std::memcpy(t.terms_class, "CLASS   ", 8);
    std::memcpy(t.sales_type, "ST", 2);
    field_set(t.sequence, "001");
    field_set(t.terms, "30");
    // The single line covers the whole item, so each case makes exactly one letter, item and audit
    // row.
    t.apportion = 100;
    field_set(t.payment_type, "PT01");
    field_set(t.status, "A");
    put_row("cm/cmpayt.m", t);
    struct matrix_case {
        const char* what;
        const char* action;  // nullptr: no matrix row
        const char* item_status;
    };
    // The letter's status is "A" and the caller's default "U" throughout. Just the matrix row
    // changes, so an "A" on the item can come only from the matrix.
    const matrix_case cases[] = {
        {"no matrix row: the default", nullptr, "U"},
        {"a row with an action: the letter's", "AC", "A"},
        {"a row that posts nothing: the default", "", "U"},
    };
    for (const matrix_case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* tb : {"cm/cmpllet.m", "pl/plitem.m", "cm/cmpltaud.m", "cm/cmmatrix.m"}) empty(tb);
        // A null action writes no matrix row, while an empty one writes a row without an action.
        // Both have to end in the default.
        if (c.action) {
            cmmatrix_row m{};
            std::memcpy(m.pay_type, "PT01", 4);
            field_set(m.status, "A");
            field_set(m.control_action, c.action);
            put_row("cm/cmmatrix.m", m);
        }
        FileCloseAll();
        // The matrix table changes between cases within one process, so the statuses kept from the
        // case before are dropped before the next run.
        cm_letter_statuses_forget();
        ASSERT_EQ(generate(300.00, nullptr, "U"), 1);
        const auto items = rows_of<plitem_row>("pl/plitem.m");
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(trimmed(field_text(items[0].status)), c.item_status);
        const auto seen = rows_of<cmpllet_row>("cm/cmpllet.m");
        ASSERT_EQ(seen.size(), 1u);
        // The letter keeps "A" in all three cases. Only its item and the audit row depend on the
        // matrix.
        EXPECT_EQ(trimmed(field_text(seen[0].status)), "A");
        const auto audit = rows_of<cmpltaud_row>("cm/cmpltaud.m");
        ASSERT_EQ(audit.size(), 1u);
        EXPECT_EQ(trimmed(field_text(audit[0].status)), c.item_status);
    }
}

// The listed letters print on the letter form; a letter no longer on file
// is passed over.
TEST_P(SupplierLetters, TheListedLettersPrint) {
    empty("pl/plsupp.m");
    plsupp_row s{};
    field_set(s.supplier, "S0000001");
    field_set(s.name, "Tecidos do Norte");
    field_set(s.address1, "Rua do Almada 5");
    put_row("pl/plsupp.m", s);
    item_term(1, 50, 0, "");
    item_term(2, 0, 0, "B");
    FileCloseAll();
    std::vector<std::string> list;
    ASSERT_EQ(generate(1000.00, &list), 2);
    // The supplier is on file but the letter number is not, so three entries in the list must
    // print as two letters.
    list.push_back("S0000001999999");
    const auto spool_dir = temp_company()->root() / company() / "spool";
    // Cleared first, so that the text searched below can come only from this print.
    std::filesystem::remove_all(spool_dir);
    const auto child = letter_test::in_company(
        company(), [&] { EXPECT_EQ(cm_pl_letters_print(list, 0), 2); }, "F9\nF9\nF9\nF9\n");
    EXPECT_EQ(child.status, 0) << child.transcript;
    std::string text;
    std::error_code ec;
    // With the error code, a spool directory that was not created gives an empty loop instead of
    // an exception. The text then stays empty and the searches below fail with a plain message.
    for (const auto& e : std::filesystem::directory_iterator(spool_dir, ec))
        if (e.path().extension() == ".txt") text += common_test::slurp(e.path());
    EXPECT_NE(text.find("PAYMENT LETTER 000201"), std::string::npos) << text;
    EXPECT_NE(text.find("PAYMENT LETTER 000202"), std::string::npos);
    EXPECT_NE(text.find("Tecidos do Norte"), std::string::npos);
    EXPECT_NE(text.find("500.00"), std::string::npos);
    // The number passed over must not appear in the output at all, not even on an empty form.
    EXPECT_EQ(text.find("999999"), std::string::npos);
}

// A letter names the company's bank that presents it (CBBANK and the
// letter's bank) when that bank is on file; the supplier's bank prints
// unless the run gives another account to use.
TEST_P(SupplierLetters, ThePresentingBankAndTheSuppliersOrAGivenBankPrint) {
    empty("pl/plsupp.m");
    empty("cb/cbbank.m");
    plsupp_row s{};
    field_set(s.supplier, "S0000001");
    field_set(s.name, "Tecidos do Norte");
    field_set(s.fax_number, "FAX 22 555 0101");
    field_set(s.bank_account, "SUPP-ACCT-77");
    field_set(s.bank_name, "Banco do Porto");
    put_row("pl/plsupp.m", s);
    cbbank_row b{};
    field_set(b.bank_account, "BANK-PRES");
    field_set(b.bank_name, "Caixa Central");
    field_set(b.sort_code, "SC-4411");
    put_row("cb/cbbank.m", b);
    // The run's bank "01" leads through this key to the account BANK-PRES in cbbank.m. No CBBANK02
    // is set, so bank "02" leads nowhere.
    set_key("CBBANK01", "BANK-PRES");
    item_term(1, 100, 0, "");
    FileCloseAll();
    std::vector<std::string> presented, plain;
    // The same item is run twice, giving letter 000201 with bank "01" and 000202 with bank "02".
    // Separate lists let the cases below print one or the other.
    ASSERT_EQ(generate(300.00, &presented, "", "01"), 1);
    ASSERT_EQ(generate(200.00, &plain, "", "02"), 1) << "a bank without a CBBANK key";
    // The letter carries the supplier's account, not BANK-PRES: the presenting bank is a separate
    // matter from the bank that is paid.
    EXPECT_EQ(trimmed(field_text(rows_of<cmpllet_row>("cm/cmpllet.m")[0].bank_account)), "SUPP-ACCT-77");

    struct print_case {
        const char* what;
        std::vector<std::string> list;
        bool override_bank;
        std::vector<const char*> shown;
        std::vector<const char*> not_shown;
    };
    // The override touches just the supplier's side: in the second case Caixa Central still prints
    // as presenting bank while both supplier bank values disappear. In the third the supplier's
    // bank prints, but neither the presenting bank nor its caption.
    const print_case cases[] = {
        {"the supplier's bank and the presenting bank", presented, false,
         {"Caixa Central", "SC-4411", "SUPP-ACCT-77", "Banco do Porto", "FAX 22 555 0101"}, {"OTHER-ACCT"}},
        {"a given bank replaces the supplier's", presented, true, {"OTHER-ACCT", "Banco Sul", "Caixa Central"},
         {"SUPP-ACCT-77", "Banco do Porto"}},
        {"no presenting bank without its key", plain, false, {"SUPP-ACCT-77"}, {"Presented by", "Caixa Central"}},
    };
    const auto spool_dir = temp_company()->root() / company() / "spool";
    for (const print_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(spool_dir);
        cm_pl_bank other;
        other.name = "Banco Sul";
        other.account = "OTHER-ACCT";
        // Each list names one letter, so one is printed whichever bank details are used. The
        // override is handed over as a null pointer when the case has none.
        const auto child = letter_test::in_company(
            company(), [&] { EXPECT_EQ(cm_pl_letters_print(c.list, 0, c.override_bank ? &other : nullptr), 1); },
            "F9\nF9\nF9\nF9\n");
        EXPECT_EQ(child.status, 0) << child.transcript;
        std::string text;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(spool_dir, ec))
            if (e.path().extension() == ".txt") text += common_test::slurp(e.path());
        for (const char* want : c.shown) EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
        for (const char* unwanted : c.not_shown) EXPECT_EQ(text.find(unwanted), std::string::npos) << unwanted;
    }
}

// An item in another currency (DA0659, DA0766): each letter takes its base
// amount at the rate of PLCURRTYPE for the item's date, the last what the
// others left of the item's base amount; the letters keep the rate in
// their extension columns, and an invoice's letters in cmilette.m.
TEST_P(SupplierLetters, LettersInAnotherCurrencyTakeTheirBaseAmounts) {
    currency_test::write_classic(company());
    currency_test::write_calendar(company());
    for (const char* t : {"cm/cmilett.m", "cm/cmilette.m", "cm/cmpllete.m"}) empty(t);
    set_key("BASECURR", "GBP");
    set_key("PLCURRTYPE", "SP");
    item_term(1, 50, 0, "");
    item_term(2, 0, 0, "B");
    // Installed before the child starts, since the extension tables follow the projects present at
    // that moment.
    letter_test::installed(company(), {"DA0417", "DA0659", "DA0766"});
    FileCloseAll();
    const auto child = letter_test::in_company(
        company(),
        [&] {
            // Drops what was kept about the installed projects, so that the run sees the two
            // currency projects added just above.
            using_forget_kept();
            cm_pl_letter_run run;
            run.supplier = "S0000001";
            run.reference = "INV0000077";
            run.amount = 1000.00;
            // Deliberately not the plain conversion: 1000.00 at 1.13 is 884.96, or twice 442.48.
            // The 0.04 difference shows up in the last letter, which must bring the sum to 885.00.
            run.base_amount = 885.00;
            run.currency = "EUR";
            run.item_date = "15/12/23";
            run.payment_category = "PL01";
            ASSERT_EQ(cm_pl_letters_generate(run), 2);
            // The same run serves both calls. The first fills cmpllet.m and the purchase ledger,
            // the second the invoice letters and cmilette.m, so the two sets of rows can be
            // checked side by side.
            ASSERT_EQ(cm_pl_invoice_letters(run), 2);
            // 500.00 at 1.13 is 442.48; the last takes 885.00 less that.
            const double bases[] = {442.48, 442.52};
            for (int i = 0; i < 2; ++i) {
                char key[RECORD_KEY_MAX + 1] = {};
                std::snprintf(key, sizeof key, "%06d", 201 + i);
                cmpllet_row l{};
                cmpllet_x x{};
                FXMarkColumns(579, -1);
                ASSERT_TRUE(FileReadx(579, 1, -1, 'D', 1, key, 0, &l, &x, 0, sizeof l, sizeof x)) << key;
                EXPECT_DOUBLE_EQ(l.amount, 500.00);
                // Compared with a tolerance because the last base amount comes from a subtraction,
                // which need not give the same double as the literal 442.52.
                EXPECT_NEAR(l.base_amount, bases[i], 1e-9) << i;
                EXPECT_DOUBLE_EQ(x.exrate1, 1.13);
            }
            const auto items = rows_of<plitem_row>("pl/plitem.m");
            ASSERT_EQ(items.size(), 2u);
            EXPECT_NEAR(items[1].base_amount, -442.52, 1e-9);
            const auto shares = rows_of<cmilette_row>("cm/cmilette.m");
            ASSERT_EQ(shares.size(), 2u);
            // Base amounts take the sign of the invoice's letters: negative here, where cmpllet.m
            // holds the same figures positive.
            EXPECT_NEAR(shares[0].base_amount, -442.48, 1e-9);
            EXPECT_NEAR(shares[1].base_amount, -442.52, 1e-9);
            EXPECT_EQ(trimmed(field_text(shares[1].currency_code)), "EUR");
        },
        "", false);
    EXPECT_EQ(child.status, 0) << child.transcript;
    // Puts back the project SetUp installs. The check before it does not return on failure, so
    // this line is reached even when the child failed.
    letter_test::installed(company(), {"DA0417"});
}

// TEST_P only defines the tests. They run once the suite is instantiated here, for the back ends.
BACKEND_TESTS(SupplierLetters);

}  // namespace
