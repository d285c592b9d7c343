// The invoice document on a temporary company: the VAT round-up, the
// slots, the lines' values, texts and totals, the order discount with its
// postings, the header's dates, register and currency, and a whole body
// over real order lines. The units of other folders are doubles that
// record what they were handed.
#include "sales/invoice_document/invoice_document.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/tax/excise/excise.h"
#include "extensions/stock.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/currencies.h"
#include "tables/excise.h"
#include "tables/line_codes.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/tax.h"
#include "tables/units.h"
#include "tables/vat.h"
#include "tables/vat_registers.h"

namespace {

using namespace common_test;

// The initialiser runs during static initialisation, before gtest starts a test, so the temporary
// company is there when a fixture first clears a table or sets a key. The pointer itself is not
// read again in this file.
TempCompanyEnvironment* const company = temp_company();

// ------------------------------------------------------------------ doubles

struct posting {
    // These are trimmed copies of the posting's fixed-width fields, so a test can compare them
    // with plain literals and still read them after the handed-over line has been reused for the
    // next posting.
    std::string type, nominal, vat_code;
    double amount;
};
// Postings in the order they were made. Tests rely on that order: posted[0] is the goods amount
// and the VAT follows it. SetUp empties the vector. A posting made inside a child process stays in
// the child, so such tests check it there.
std::vector<posting> posted;
std::vector<posting> split;
int printed_lines = 0;
int printed_details = 0;
// This is the answer the accounts check gives for a line. 0 lets the line pass unremarked; 1 makes
// the body set account_error to -1 and still value the line.
int account_check_answer = 0;
std::vector<std::string> printed_texts;
std::vector<double> printed_gross;

// Takes the place of the real posting unit. It notes the type, account, VAT code and amount as
// they are at the moment of the call and answers 0, which lets the document go on.
int record_post(invoice_run_context&, invp_posting& line) {
    posted.push_back({std::string(trim(field_text(line.type))), std::string(trim(field_text(line.nominal))),
                      std::string(trim(field_text(line.vat_code))), line.amount});
    return 0;
}
// Has the same shape as record_post but fills its own list, so a test can tell an amount handed to
// the VAT split from one posted directly. SplitVatDiscountIsSpreadAsGoods needs exactly that
// difference.
int record_split(invoice_run_context&, invp_posting& line) {
    split.push_back({std::string(trim(field_text(line.type))), std::string(trim(field_text(line.nominal))),
                     std::string(trim(field_text(line.vat_code))), line.amount});
    return 0;
}
// Takes the description and gross at the time of the call, because the context holds one current
// line that the next line overwrites. The comments-only test depends on it: the summary's gross is
// read from the second entry after the body has finished.
int record_print(invoice_run_context& ctx) {
    ++printed_lines;
    printed_texts.push_back(std::string(trim(field_text(ctx.order_line.description))));
    printed_gross.push_back(ctx.line_gross);
    return 0;
}
int record_details(invoice_run_context&) {
    ++printed_details;
    return 0;
}
int answer_check(invoice_run_context&) { return account_check_answer; }

// The account is left blank unless given, as for code Z. S and L get different accounts, so a test
// can see from the nominal of a posting whether the code's own account or the run's default one
// was used.
cevat_row vat_code(const char* code, double rate, const char* account = "") {
    cevat_row r{};
    field_set(r.vat_code, code);
    r.rate = rate;
    field_set(r.nominal_account, account);
    return r;
}

// Builds a line whose net value is simply price times quantity, unrounded: 50 at 2.04 gives 102. A
// test that needs another value sets net_value afterwards. The unit cost is fixed at 6, so an
// expected cost is six times the quantity, for example 12 for two.
opdet_row order_line(const char* order, int number, char type, double list, double price, double quantity,
                     const char* vat = "S") {
    opdet_row l{};
    // The key is the order number padded to ten characters, then the line number right-aligned in
    // four: "OP1       " and "   1". The padding matters, since the body finds the lines of an
    // order by this key and the number sorts correctly only when right-aligned.
    std::snprintf(l.line_key, sizeof l.line_key, "%-10.10s%4d", order, number);
    l.line_type[0] = type;
    field_set(l.warehouse, "01");
    field_set(l.product, "P1");
    field_set(l.description, "Line");
    l.list_price = list;
    l.net_price = price;
    l.despatched_qty = quantity;
    l.net_value = price * quantity;
    l.unit_cost = 6;
    field_set(l.vat_code, vat);
    return l;
}

// Base fixture for valuing lines and discounts without a real order file. It owns a fresh context
// for each test, with doubles in the units that post, print and check, and InvoiceHeader and
// InvoiceBody add their open files on top of it.
class InvoiceDocument : public ::testing::Test {
protected:
    invoice_run_context ctx;

    // Some tests call this again in the middle of their body to start the next case from scratch,
    // so it must be repeatable: it clears the tables before it writes rows, and empties the
    // recorded lists as well as the context.
    void SetUp() override {
        for (const char* t : {"ce/cevat.m", "sl/slcust.m", "op/ophead.m", "op/opdet.m", "ce/ceregs.m"})
            clear_table(t);
        // S has the account VATACC of its own, yet the run's VAT account below is VATDEF. The two
        // differ on purpose of comparison: a posting for the default code must show VATDEF, while
        // L must show LOWVAT from its own row.
        put_row("ce/cevat.m", vat_code("S", 17.5, "VATACC"));
        put_row("ce/cevat.m", vat_code("Z", 0));
        put_row("ce/cevat.m", vat_code("L", 5, "LOWVAT"));
        // Keys outlive the test that set them, and several tests leave OPVATROUND on. Removing
        // them here keeps one test's switches from changing the VAT of the next. BASECURR is
        // removed with the rest and then set to GBP below.
        for (const char* k : {"CEMINUNIT", "LEGALPAPER", "OPPOSTDISC", "OPVATROUND", "OPCOSADJ", "OPCNSTOCK",
                              "OPCOSCRED", "BASECURR"})
            set_key(k, nullptr);
        set_key("OPVATCODE", "S");
        set_key("BASECURR", "GBP");
        set_projects({});
        posted.clear();
        split.clear();
        printed_lines = printed_details = 0;
        printed_texts.clear();
        printed_gross.clear();
        account_check_answer = 0;

        // The assignment wipes totals, flags and units together, so what a test needs must be set
        // after it. That includes the doubles and the marks of the free VAT slots at the end of
        // this method.
        ctx = invoice_run_context{};
        field_set(ctx.default_vat_code, "S");
        ctx.default_vat_rate = 17.5;
        field_set(ctx.nl_vat_acc, "VATDEF");
        field_set(ctx.nl_disc_acc, "DISCACC");
        ctx.doc_decimals = ctx.local_decimals = 2;
        // The doubles are installed in the context, not globally, so a test that builds a context
        // of its own starts without them and has to set the units it wants to watch.
        ctx.units.post_amount = record_post;
        ctx.units.print_line = record_print;
        ctx.units.print_line_details = record_details;
        ctx.units.line_accounts_check = answer_check;
        std::snprintf(ctx.order_header.order_number, sizeof ctx.order_header.order_number, "%-10.10s", "OP1");
        field_set(ctx.order_header.customer, "C1");
        // A slot is free when its code starts with '}'. A value-initialised slot has a zero byte
        // there and would count as used, so this loop must follow the reset of the context.
        for (invp_vat_slot& s : ctx.vat_slots) s.vat_code[0] = '}';
    }

    // Counts the slots whose code does not start with the free mark '}'; each comparison adds 1 or
    // 0. It looks at the code only, so a slot whose amounts have come to zero still counts as
    // used.
    int used_slots() const {
        int n = 0;
        for (const invp_vat_slot& s : ctx.vat_slots) n += s.vat_code[0] != '}';
        return n;
    }
};

// ------------------------------------------------------------------ rounding and slots

TEST(InvoiceVatRoundUp, RoundsAwayFromZeroBeyondTheCoarserDecimals) {
    // The amount is first brought to the currency's decimals and then pushed away from zero at the
    // coarser ones. So 0.004 becomes 0.00 and stays 0, while 12.344 becomes 12.34 and then 12.4.
    // With three decimals asked of a two-decimal currency there is nothing coarser, and 7.5 is
    // left alone.
    struct Case {
        double amount;
        int decimals, currency_decimals;
        double expected;
    } cases[] = {
        {12.01, 0, 2, 13}, {12.00, 0, 2, 12}, {-12.01, 0, 2, -13}, {12.34, 2, 2, 12.34},
        {0.004, 0, 2, 0},  {12.344, 1, 2, 12.4}, {-0.01, 1, 2, -0.1}, {7.5, 3, 2, 7.5},
    };
    // The amount and both decimals are printed on failure because the cases share one assertion,
    // and the sign or the number of decimals is what tells them apart.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(invp_vat_round_up(c.amount, c.decimals, c.currency_decimals), c.expected)
            << c.amount << " " << c.decimals << " " << c.currency_decimals;
}

// The answer is a flag, 0 for off and -1 for on. A blank document currency stands for the base
// currency, which is why the context as SetUp leaves it counts as a base-currency document.
TEST_F(InvoiceDocument, OpvatroundAppliesOnlyToBaseCurrencyDocuments) {
    EXPECT_EQ(invp_vat_round_on(ctx), 0) << "no key";
    // The value "0" does not switch the rounding off. The presence of the key turns it on, and its
    // value gives the decimals to round to, so 12.01 goes up to 13 in the tests below.
    set_key("OPVATROUND", "0");
    EXPECT_EQ(invp_vat_round_on(ctx), -1);
    field_set(ctx.doc_currency, "USD");
    EXPECT_EQ(invp_vat_round_on(ctx), 0) << "a foreign document is never rounded";
}

// The arguments after the code are rate, goods, VAT and second base. Ten codes fill all the slots,
// so the next unknown code has no slot of its own; its amounts are added to the first one so that
// the slots still add up to the document.
TEST_F(InvoiceDocument, SlotsSumPerCodeAndAnEleventhCodeGoesIntoTheFirst) {
    const char* codes[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
    for (const char* c : codes) invp_slot_add(ctx, c, 10, 100, 10, 100);
    // A repeated code is added to its slot: goods 100 + 50 = 150 and VAT 10 + 5 = 15. The second
    // base is passed as 0, so it stays at 100.
    invp_slot_add(ctx, "B", 10, 50, 5, 0);
    EXPECT_DOUBLE_EQ(ctx.vat_slots[1].goods, 150);
    EXPECT_DOUBLE_EQ(ctx.vat_slots[1].vat, 15);
    EXPECT_DOUBLE_EQ(ctx.vat_slots[1].base, 100) << "second base only from lines without a second code";
    // K finds no free slot and goes into A: goods 100 + 40 = 140, VAT 10 + 8 = 18. The slot keeps
    // the code A, so the amounts are preserved but K no longer appears as a code.
    invp_slot_add(ctx, "K", 20, 40, 8, 40);
    EXPECT_STREQ(ctx.vat_slots[0].vat_code, "A");
    EXPECT_DOUBLE_EQ(ctx.vat_slots[0].goods, 140);
    EXPECT_DOUBLE_EQ(ctx.vat_slots[0].vat, 18);
    EXPECT_EQ(used_slots(), 10);
}

// With the rounding on, VAT is settled per slot and not per line. The slot amounts are rounded
// first, the document's VAT is then rebuilt as their sum, and the gross as goods plus VAT, so
// header and postings agree.
TEST_F(InvoiceDocument, OpvatroundRoundsEachSlotUpAndPostsIt) {
    set_key("OPVATROUND", "0");
    invp_slot_add(ctx, "S", 17.5, 68.63, 12.01, 68.63);
    invp_slot_add(ctx, "L", 5, 40, 2.00, 40);
    // Totals as the lines would have left them, before rounding. 12.01 becomes 13 and 2.00 stays,
    // so VAT goes from 14.01 to 15 and the gross becomes 108.63 + 15 = 123.63.
    ctx.doc_goods_total = 108.63;
    ctx.doc_vat_total = 14.01;
    invp_vat_slots_post(ctx);
    EXPECT_DOUBLE_EQ(ctx.vat_slots[0].vat, 13);
    EXPECT_DOUBLE_EQ(ctx.vat_slots[1].vat, 2);
    EXPECT_DOUBLE_EQ(ctx.doc_vat_total, 15);
    EXPECT_DOUBLE_EQ(ctx.doc_gross_total, 123.63);
    ASSERT_EQ(posted.size(), 2u);
    // The default code posts to the run's VAT account, another code to its own.
    EXPECT_EQ(posted[0].type, "V");
    EXPECT_EQ(posted[0].vat_code, "S");
    EXPECT_EQ(posted[0].nominal, "VATDEF");
    EXPECT_DOUBLE_EQ(posted[0].amount, 13);
    EXPECT_EQ(posted[1].vat_code, "L");
    EXPECT_EQ(posted[1].nominal, "LOWVAT");
}

// The key is set here as well, but the currency turns the rounding off. The slots then serve the
// analysis only, and posting from them would charge the VAT a second time after the lines' own
// postings.
TEST_F(InvoiceDocument, SlotsOfAForeignDocumentAreNotRoundedByOpvatround) {
    set_key("OPVATROUND", "0");
    field_set(ctx.doc_currency, "USD");
    invp_slot_add(ctx, "S", 17.5, 68.63, 12.01, 68.63);
    ctx.doc_vat_total = 12.01;
    invp_vat_slots_post(ctx);
    EXPECT_DOUBLE_EQ(ctx.vat_slots[0].vat, 12.01);
    EXPECT_DOUBLE_EQ(ctx.doc_vat_total, 12.01);
    EXPECT_TRUE(posted.empty()) << "its VAT is posted by line";
}

// For register kind 'C' each VAT amount is followed by its negative on the contra account. Here 2
// is posted first and -2 second, so the VAT nets to nothing in the ledger while the contra total
// keeps the -2.
TEST_F(InvoiceDocument, ContraRegisterPostsTheNegatedVatToTheContraAccount) {
    set_key("OPVATROUND", "0");
    ctx.vat_register_kind = 'C';
    field_set(ctx.contra_vat_acc, "CONTRA");
    invp_slot_add(ctx, "L", 5, 40, 2, 40);
    invp_vat_slots_post(ctx);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1].nominal, "CONTRA");
    EXPECT_DOUBLE_EQ(posted[1].amount, -2);
    EXPECT_DOUBLE_EQ(ctx.doc_contra_vat_total, -2);
}

// ------------------------------------------------------------------ lines

TEST_F(InvoiceDocument, LineIsValuedIntoTotalsAndItsSlot) {
    // One piece at 100 with code S: VAT 17.5, gross 117.5, cost 1 x 6. The line's figures and the
    // document's are equal because this is the first line added to empty totals.
    ctx.order_line = order_line("OP1", 1, 'P', 100, 100, 1);
    // The answer 1 means the line was valued and may go on to be printed with amounts. A comment
    // line answers 0 instead, as CommentLineEndsAtOnce shows.
    EXPECT_EQ(invp_line_values(ctx), 1);
    EXPECT_DOUBLE_EQ(ctx.line_net, 100);
    EXPECT_DOUBLE_EQ(ctx.line_vat, 17.5);
    EXPECT_DOUBLE_EQ(ctx.line_gross, 117.5);
    EXPECT_DOUBLE_EQ(ctx.line_cost, 6);
    EXPECT_DOUBLE_EQ(ctx.doc_goods_total, 100);
    EXPECT_DOUBLE_EQ(ctx.doc_vat_total, 17.5);
    EXPECT_DOUBLE_EQ(ctx.doc_gross_total, 117.5);
    EXPECT_DOUBLE_EQ(ctx.doc_cost_total, 6);
    EXPECT_STREQ(ctx.vat_slots[0].vat_code, "S");
    EXPECT_DOUBLE_EQ(ctx.vat_slots[0].goods, 100);
    EXPECT_DOUBLE_EQ(ctx.vat_slots[0].vat, 17.5);
}

// Both codes are worked on the same goods value: 17.5 from S and 5 from L, so VAT is 22.5 and the
// gross 122.5. The goods of 100 appear in both slots, so adding up the slots' goods would count
// them twice; the second base is carried by L's slot alone.
TEST_F(InvoiceDocument, SecondVatCodeTakesASlotOfItsOwn) {
    ctx.order_line = order_line("OP1", 1, 'P', 100, 100, 1);
    field_set(ctx.order_line.second_vat_code, "L");
    invp_line_values(ctx);
    EXPECT_DOUBLE_EQ(ctx.line_supp_vat, 5);
    EXPECT_DOUBLE_EQ(ctx.line_gross, 122.5);
    EXPECT_DOUBLE_EQ(ctx.doc_vat_total, 22.5);
    EXPECT_STREQ(ctx.vat_slots[0].vat_code, "S");
    EXPECT_DOUBLE_EQ(ctx.vat_slots[0].base, 0) << "no second base for a line with a second code";
    EXPECT_STREQ(ctx.vat_slots[1].vat_code, "L");
    EXPECT_DOUBLE_EQ(ctx.vat_slots[1].goods, 100);
    EXPECT_DOUBLE_EQ(ctx.vat_slots[1].vat, 5);
    EXPECT_DOUBLE_EQ(ctx.vat_slots[1].base, 100);
    // The code must still be on the line after the valuation, because the line is used further on,
    // for printing and for its row.
    EXPECT_EQ(std::string(trim(field_text(ctx.order_line.second_vat_code))), "L");
}

TEST_F(InvoiceDocument, BundleHeadersAndComponentsAddNothing) {
    int postings_asked = 0;
    // The unit is a plain function pointer, so the lambda cannot capture the local counter. A
    // static pointer to the counter lets it reach the count, and it is set anew on each run of the
    // test.
    static int* asked = nullptr;
    asked = &postings_asked;
    ctx.units.line_postings = [](invoice_run_context&) {
        ++*asked;
        return 0;
    };
    // A header line is known by its type 'b' and a component by 'B' in bundle_link, while the
    // component's type is an ordinary 'P'. Both carry prices here, so a valuation that missed
    // either mark would show up as goods of 100 or 30.
    opdet_row header = order_line("OP1", 1, 'b', 50, 50, 2);
    opdet_row component = order_line("OP1", 2, 'P', 30, 30, 1);
    component.bundle_link[0] = 'B';
    for (const opdet_row& l : {header, component}) {
        ctx.order_line = l;
        invp_line_values(ctx);
    }
    EXPECT_DOUBLE_EQ(ctx.doc_goods_total, 0);
    EXPECT_DOUBLE_EQ(ctx.doc_vat_total, 0);
    EXPECT_DOUBLE_EQ(ctx.doc_cost_total, 0);
    EXPECT_EQ(used_slots(), 0);
    EXPECT_EQ(postings_asked, 0);
    // An ordinary line afterwards proves that the zeros above come from the bundle marks and not
    // from a unit that is never asked.
    ctx.order_line = order_line("OP1", 3, 'P', 10, 10, 1);
    invp_line_values(ctx);
    EXPECT_EQ(postings_asked, 1);
    EXPECT_EQ(used_slots(), 1);
}

TEST_F(InvoiceDocument, CommentLineEndsAtOnce) {
    ctx.order_line = order_line("OP1", 1, 'C', 0, 0, 0);
    // The 0 tells the caller that there is nothing to value. The slots must stay untouched too,
    // otherwise a document of comments would show a VAT code with no amounts.
    EXPECT_EQ(invp_line_values(ctx), 0);
    EXPECT_EQ(used_slots(), 0);
}

// The text depends on the discount first, and on the prices only when it is 0. A negative 10 shows
// as 10.00; with no discount and a price of 40 against 50 the flag 'Y' gives (50 - 40) / 50 =
// 20.00. A price of 0 against a list price gives the message instead.
TEST_F(InvoiceDocument, DiscountTexts) {
    struct Case {
        double discount, list, price;
        char percent_flag;
        const char* text;
        double stored;
    } cases[] = {
        {-10, 50, 45, ' ', "10.00", -10},   // a discount percentage prints its size
        {10, 50, 45, ' ', "", 10},          // a positive one prints blanks
        {0, 50, 50, ' ', "", 0},            // price as listed
        {0, 50, 0, ' ', "free_of_charge", 0},
        {0, 50, 40, 'Y', "20.00", 0},       // shown as a percentage of the list price
    };
    set_key("OPVATROUND", nullptr);
    for (const Case& c : cases) {
        ctx.order_line = order_line("OP1", 1, 'P', c.list, c.price, 1);
        ctx.order_line.discount = c.discount;
        ctx.order_line.discount_type[0] = c.percent_flag;
        // Ten characters and the end mark. The free-of-charge message can be longer than that in a
        // given language, so the expected text is cut to ten characters in the same way.
        char text[11] = {};
        invp_line_discount_text(ctx, text);
        const std::string shown(trim(text));
        const std::string expected =
            std::string(c.text) == "free_of_charge" ? fmsg("free_of_charge").substr(0, 10) : c.text;
        EXPECT_EQ(shown, expected) << c.discount << " " << c.price;
        const double stored = ctx.order_line.discount;
        // In these cases the discount on the line stays as it was, even where a percentage was
        // derived for printing. Only the project in the next test writes the derived one back.
        EXPECT_DOUBLE_EQ(stored, c.stored);
    }
}

// The same prices as the last case above, 40 against 50, but with DA0450 installed and no
// percentage flag: the derived 20.00 is printed and also stored on the line. The project is
// installed in a child, so the switch it reads does not stay on for later tests.
TEST_F(InvoiceDocument, DerivedDiscountIsPrintedAndStored) {
    const child_result run = in_process([] {
        install_projects({"DA0450"});
        invoice_run_context ctx{};
        ctx.order_line = order_line("OP1", 1, 'P', 50, 40, 1);
        char text[11] = {};
        invp_line_discount_text(ctx, text);
        EXPECT_EQ(std::string(trim(text)), "20.00");
        const double stored = ctx.order_line.discount;
        EXPECT_DOUBLE_EQ(stored, 20);
    });
    EXPECT_EQ(run.status, 0);
    set_projects({});
}

// Two pieces at a unit cost of 6 make 12 unless a rule drops it. Unit "*value" drops it, run
// option 'R' drops it, and a credit note drops it only with OPCOSCRED at "YES"; without the key a
// credit note still carries 12.
TEST_F(InvoiceDocument, CostIsLeftOutWhereNoCostIsCarried) {
    struct Case {
        const char* unit;
        int credit;
        const char* cos_cred;
        char option;
        double cost;
    } cases[] = {
        {"EA", 0, nullptr, ' ', 12}, {"*value", 0, nullptr, ' ', 0}, {"EA", -1, "YES", ' ', 0},
        {"EA", -1, nullptr, ' ', 12}, {"EA", 0, nullptr, 'R', 0},
    };
    for (const Case& c : cases) {
        set_key("OPCOSCRED", c.cos_cred);
        ctx.is_credit_note = c.credit;
        ctx.run_option[0] = c.option;
        ctx.order_line = order_line("OP1", 1, 'P', 10, 10, 2);
        field_set(ctx.order_line.unit, c.unit);
        invp_line_values(ctx);
        EXPECT_DOUBLE_EQ(ctx.line_cost, c.cost) << c.unit << " " << c.credit << " " << c.option;
    }
}

// The order discount is shared out by value: 100 out of 200 bears half of 10, leaving 95. The size
// of the discount counts and not its sign, so +10 on a line that is the whole order takes 50 down
// to 40. A lines total of 0 leaves the value whole, which avoids a division by zero.
TEST_F(InvoiceDocument, StatisticalValueLessTheDiscountShare) {
    struct Case {
        double value, lines_total, discount, expected;
    } cases[] = {
        {100, 200, -10, 95}, {100, 200, 0, 100}, {100, 0, -10, 100}, {0, 200, -10, 0}, {50, 50, 10, 40},
    };
    for (const Case& c : cases) {
        ctx.order_line.net_value = c.value;
        ctx.order_lines_total = c.lines_total;
        ctx.order_header.order_discount = c.discount;
        const double v = invp_statistical_value(ctx);
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_DOUBLE_EQ(v, c.expected) << c.value << " " << c.lines_total << " " << c.discount;
    }
}

// What the intrastat service was handed, after rounding and after the discount share, so the test
// checks the reported figures and not the line's own.
struct intrastat_call {
    double quantity, value;
};
std::vector<intrastat_call> intrastat_calls;

TEST_F(InvoiceDocument, IntrastatRecordOfEachPostedLine) {
    // The services are filled by position, and the second place is the intrastat record. The
    // object is static and the lambda captures nothing, because the document keeps a pointer to
    // the services between calls and calls plain functions.
    static const invp_document_services stats = {nullptr, [](invoice_run_context&, double quantity, double value) {
        intrastat_calls.push_back({quantity, value});
    }, nullptr};
    invp_document_set_services(&stats);
    intrastat_calls.clear();
    ctx.intrastat_on = -1;
    ctx.stock_qty_decimals = 1;
    ctx.order_lines_total = 200;
    ctx.order_header.order_discount = -10;
    // A quantity of 2.04 at one stock decimal is reported as 2.0. The net value is set to 100
    // because price times quantity would give 102; half of the discount of 10 then comes off,
    // since 100 is half of the order's 200, and 95 is reported.
    ctx.order_line = order_line("OP1", 1, 'P', 50, 50, 2.04);
    ctx.order_line.net_value = 100;
    invp_line_values(ctx);
    opdet_row component = order_line("OP1", 2, 'P', 50, 50, 1);
    component.bundle_link[0] = 'B';
    ctx.order_line = component;
    invp_line_values(ctx);
    // An instant document for an order of status 'C' is the reprint case. Its line is an ordinary
    // one in all other respects, so only the combination of mode and status can keep it from being
    // recorded a second time.
    ctx.instant_mode = -1;
    ctx.order_header.status[0] = 'C';
    ctx.order_line = order_line("OP1", 3, 'P', 50, 50, 1);
    invp_line_values(ctx);
    // The services pointer is shared by the whole program, so it is taken out again before the
    // checks. Otherwise a later test with intrastat on would call into this test's lambda.
    invp_document_set_services(nullptr);
    ASSERT_EQ(intrastat_calls.size(), 1u) << "not for components nor for a reprinted consolidated order";
    EXPECT_DOUBLE_EQ(intrastat_calls[0].quantity, 2.0);
    EXPECT_DOUBLE_EQ(intrastat_calls[0].value, 95);
}

TEST_F(InvoiceDocument, AssetsOfBundleLinesWithTemplates) {
    const child_result run = in_process([] {
        install_projects({"DA0476"});
        // The third service creates the assets. Counting starts at 0 in the child, and of the
        // three lines valued there only the first may count: the second belongs to an order of
        // status '8' and the third has no templates.
        static int created = 0;
        static const invp_document_services assets = {nullptr, nullptr,
                                                      [](invoice_run_context&) { ++created; }};
        invp_document_set_services(&assets);
        invoice_run_context c{};
        for (char status : {' ', '8'}) {
            c.order_header.status[0] = status;
            c.order_line = order_line("OP1", 1, 'b', 50, 50, 1);
            c.order_line_x.templates_attached[0] = 'Y';
            invp_line_values(c);
        }
        c.order_header.status[0] = ' ';
        c.order_line_x.templates_attached[0] = 'N';
        invp_line_values(c);
        EXPECT_EQ(created, 1) << "only with templates and not for an invoiced order";
    });
    EXPECT_EQ(run.status, 0);
    set_projects({});
}

// ------------------------------------------------------------------ order discount

struct discount_case {
    // One row holds the two settlement switches of the run, the percentage of the order, and the
    // VAT base, VAT and gross that must follow from them. The name goes into the failure texts.
    const char* what;
    int settle_total, settle_vat;
    double settlement;
    double base, vat, gross;
};

// With settlement, VAT is worked on what would be paid: -10 less 2.5 % is -9.75, and 17.5 % of
// that is -1.70625, rounded to -1.71. The goods amount remains the full -10, so the gross is
// -11.71. With settle_disc_vat on, or no settlement at all, VAT is -1.75 on the full discount.
TEST_F(InvoiceDocument, OrderDiscountWithSettlement) {
    const discount_case cases[] = {
        {"settlement lowers the VAT base", -1, 0, 2.5, -9.75, -1.71, -11.71},
        {"VAT on the whole discount", -1, -1, 2.5, -10, -1.75, -11.75},
        {"no settlement", 0, 0, 2.5, -10, -1.75, -11.75},
    };
    for (const discount_case& c : cases) {
        // Each case starts from a new context and empty postings; the totals are running sums, and
        // without this the second case would be added to the first. The switches must therefore be
        // set after the call.
        SetUp();
        ctx.settle_disc_total = c.settle_total;
        ctx.settle_disc_vat = c.settle_vat;
        ctx.order_header.order_discount = -10;
        ctx.order_header.settlement_percent = c.settlement;
        invp_order_discount(ctx);
        EXPECT_DOUBLE_EQ(ctx.line_vat_base, c.base) << c.what;
        EXPECT_DOUBLE_EQ(ctx.line_vat, c.vat) << c.what;
        EXPECT_DOUBLE_EQ(ctx.line_gross, c.gross) << c.what;
        EXPECT_DOUBLE_EQ(ctx.doc_goods_total, -10) << c.what;
        EXPECT_DOUBLE_EQ(ctx.doc_vat_total, c.vat) << c.what;
        EXPECT_DOUBLE_EQ(ctx.doc_gross_total, c.gross) << c.what;
        // Goods first, then VAT, and together they equal the gross. The discount has its own
        // account, DISCACC, while the VAT goes to the run's account because S is the default code.
        ASSERT_EQ(posted.size(), 2u) << c.what;
        EXPECT_EQ(posted[0].type, "G");
        EXPECT_EQ(posted[0].nominal, "DISCACC");
        EXPECT_EQ(posted[0].vat_code, "S");
        EXPECT_DOUBLE_EQ(posted[0].amount, -10);
        EXPECT_EQ(posted[1].type, "V");
        EXPECT_EQ(posted[1].nominal, "VATDEF");
        EXPECT_DOUBLE_EQ(posted[1].amount, c.vat);
        EXPECT_STREQ(ctx.vat_slots[0].vat_code, "S");
        EXPECT_DOUBLE_EQ(ctx.vat_slots[0].goods, -10);
        EXPECT_DOUBLE_EQ(ctx.vat_slots[0].vat, c.vat);
    }
}

TEST_F(InvoiceDocument, ZeroDiscountAddsAndPostsNothing) {
    // The order discount is 0 in a fresh context. Nothing must be posted then, not even a posting
    // of 0, and no slot may be taken for a code that has no amounts.
    invp_order_discount(ctx);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(used_slots(), 0);
    EXPECT_DOUBLE_EQ(ctx.doc_gross_total, 0);
}

TEST_F(InvoiceDocument, SplitVatDiscountIsSpreadAsGoods) {
    ctx.split_vat = -1;
    ctx.units.vat_split = record_split;
    // The discount is rounded to the document's two decimals before it is used: -10.004 becomes
    // -10.00 in the totals and in the amount handed to the split alike. VAT stays 0 because the
    // split deals with it.
    ctx.order_header.order_discount = -10.004;
    invp_order_discount(ctx);
    EXPECT_DOUBLE_EQ(ctx.line_vat, 0);
    EXPECT_DOUBLE_EQ(ctx.doc_goods_total, -10);
    EXPECT_DOUBLE_EQ(ctx.doc_gross_total, -10);
    EXPECT_DOUBLE_EQ(ctx.doc_vat_total, 0);
    EXPECT_TRUE(posted.empty()) << "the split posts it";
    ASSERT_EQ(split.size(), 1u);
    EXPECT_EQ(split[0].type, "G");
    EXPECT_EQ(split[0].nominal, "DISCACC");
    EXPECT_DOUBLE_EQ(split[0].amount, -10);
}

// Two steps share the work. The discount posts its goods amount and leaves -1.75 in the slot;
// invp_vat_slots_post later rounds the slot to -2 and posts it. The slots must be posted after the
// discount, or its VAT would not reach the ledger.
TEST_F(InvoiceDocument, DiscountVatUnderOpvatroundGoesWithItsSlot) {
    set_key("OPVATROUND", "0");
    ctx.order_header.order_discount = -10;
    invp_order_discount(ctx);
    ASSERT_EQ(posted.size(), 1u) << "only the goods amount";
    EXPECT_EQ(posted[0].type, "G");
    invp_vat_slots_post(ctx);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1].type, "V");
    EXPECT_DOUBLE_EQ(posted[1].amount, -2) << "-1.75 rounded away from zero";
}

TEST_F(InvoiceDocument, RunTotalsPerKindAndStream) {
    // The totals read the project switches, which a process keeps: the
    // case runs in a child so that the processes after it read them afresh.
    const child_result run = in_process([&] {
        // The gross is not set here on purpose of the check: the totals work it out from goods and
        // VAT, 117.5 for the invoice and 47 for the credit note. Index 0 is for invoices and 1 for
        // credit notes, in the run totals and in the stream totals.
        ctx.doc_goods_total = 100;
        ctx.doc_vat_total = 17.5;
        ctx.doc_cost_total = 60;
        ctx.stream = INVP_STREAM_EDI;
        invp_doc_totals(ctx);
        ctx.is_credit_note = -1;
        ctx.doc_goods_total = 40;
        ctx.doc_vat_total = 7;
        ctx.doc_cost_total = 25;
        invp_doc_totals(ctx);
        EXPECT_DOUBLE_EQ(ctx.total_goods[0], 100);
        EXPECT_DOUBLE_EQ(ctx.total_gross[0], 117.5);
        EXPECT_DOUBLE_EQ(ctx.total_goods[1], 40);
        EXPECT_DOUBLE_EQ(ctx.total_vat[1], 7);
        EXPECT_DOUBLE_EQ(ctx.total_gross[1], 47);
        // Cost is the exception among the totals: it has one net figure under index 0, 60 - 25 =
        // 35, where goods, VAT and gross are kept apart per kind.
        EXPECT_DOUBLE_EQ(ctx.total_cost[0], 35) << "a credit note takes its cost back";
        EXPECT_DOUBLE_EQ(ctx.stream_totals[INVP_STREAM_EDI][0], 117.5);
        EXPECT_DOUBLE_EQ(ctx.stream_totals[INVP_STREAM_EDI][1], 47);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
}

TEST_F(InvoiceDocument, EachDocumentAddsItsOwnWithholding) {
    const child_result run = in_process([] {
        install_projects({"DA0460"});
        invoice_run_context c{};
        c.doc_decimals = 2;
        c.is_credit_note = -1;
        // Two documents pass through one context. The first gives -117.5 + 5 = -112.5 and the
        // second -117.5 + 3 = -114.5, together -227. Had the withholding been accumulated, the
        // second would have been given 8 and come to -109.5.
        for (double w : {5.0, 3.0}) {
            c.doc_goods_total = -100;
            c.doc_vat_total = -17.5;
            c.doc_gross_total = -117.5;
            c.doc_withholding = w;
            invp_doc_totals(c);
            EXPECT_DOUBLE_EQ(c.doc_gross_total, -117.5 + w);
        }
        EXPECT_DOUBLE_EQ(c.total_gross[1], -235 + 8) << "not the run's accumulated withholding";
        EXPECT_DOUBLE_EQ(c.stream_totals[INVP_STREAM_NORMAL][1], -235 + 8);
    });
    EXPECT_EQ(run.status, 0);
    set_projects({});
}

// The run's sales-tax totals per kind: the base-currency amount of each
// document and the amount in its own currency; nothing where sales taxes
// are not worked out.
TEST_F(InvoiceDocument, SalesTaxesAddUpPerKind) {
    struct doc {
        bool credit;
        // The two amounts differ only in the first document, 10 against 8. The invoice totals
        // therefore tell them apart: total_tax collects 8 + 4 = 12 and total_taxf 10 + 4 = 14. The
        // credit note goes to index 1 with 3 in both.
        double withholding, local;  // in the document's currency, in base
    };
    const doc docs[] = {{false, 10, 8}, {false, 4, 4}, {true, 3, 3}};
    for (const bool in_use : {true, false}) {
        // There is one child for each setting, since a process keeps the project switches it has
        // read. With the project installed and without it in the same process, the second round
        // would repeat the first.
        const child_result run = in_process([&] {
            if (in_use)
                install_projects({"DA0460"});
            else
                install_projects({});
            invoice_run_context c{};
            c.doc_decimals = 2;
            for (const doc& d : docs) {
                c.is_credit_note = d.credit ? -1 : 0;
                c.doc_goods_total = 100;
                c.doc_withholding = d.withholding;
                c.doc_withholding_local = d.local;
                invp_doc_totals(c);
            }
            EXPECT_DOUBLE_EQ(c.total_tax[0], in_use ? 12 : 0);
            EXPECT_DOUBLE_EQ(c.total_taxf[0], in_use ? 14 : 0);
            EXPECT_DOUBLE_EQ(c.total_tax[1], in_use ? 3 : 0);
            EXPECT_DOUBLE_EQ(c.total_taxf[1], in_use ? 3 : 0);
        });
        EXPECT_EQ(run.status, 0) << (in_use ? "DA0460" : "none") << run.transcript;
    }
    set_projects({});
}

// ------------------------------------------------------------------ header

void customer(const char* code, const char* currency, const char* name = "Name") {
    // Writes one account with the least the header needs: currency, name and one address line. The
    // invoice address tests recognise the account's lines by "Name" and "Street", and tell them
    // from the order's own address by that.
    slcust_row c{};
    field_set(c.customer, code);
    field_set(c.currency, currency);
    field_set(c.name, name);
    field_set(c.address1, "Street");
    put_row("sl/slcust.m", c);
}

// Sets up the base currency, the dollar and one yearly rate. CHF is left out, which the
// missing-rate test relies on. The year 24 and the type YR in the keys must match sl_year and
// sl_curr_type in InvoiceHeader's SetUp, or the rate would not be found.
void currencies() {
    set_key("SLYEAR", "24");
    set_key("SLCURRTYPE", "YR");
    set_key("SLPERIOD", "03");
    // The dollar against the pound: two dollars to the pound.
    for (const char* key : {"     GBP  ", "     USD  ", "        YR", "USD24GBPYR"}) {
        cencur_row r{};
        // The ten characters of the key are laid over the first fields of the row without an end
        // mark. In "USD24GBPYR" these are the currency, the year, the base currency and the rate
        // type; the currencies alone are placed after five blanks.
        std::memcpy(&r, key, 10);
        // The operator decides how the rate is applied. "/" on the dollar's row means that a
        // dollar amount is divided by the rate of 2 to give pounds.
        field_set(r.operator_, std::string(key) == "USD24GBPYR" ? "/" : "*");
        field_set(r.frequency, "Y");
        r.decimals = 2;
        put_row("ce/cencur.m", r);
    }
    cerate_row rate{};
    // The rate row has a longer key of twenty characters, so the ten used ones are followed by ten
    // blanks. The blanks are part of the key and must be copied too.
    std::memcpy(&rate, "USD24GBPYR          ", 20);
    rate.rate = 2;
    put_row("ce/cerate.m", rate);
}

// Adds what the header reads: currencies, four customers with different currencies, and an open
// customer file. The tests vary the accounts on the order and look at the dates, addresses,
// currency and register the header derives.
class InvoiceHeader : public InvoiceDocument {
protected:
    // -1 means not open. TearDown closes the file only for a handle of 0 or more, so a failed open
    // does not lead to closing a file that was never opened.
    int customers = -1;
    void SetUp() override {
        InvoiceDocument::SetUp();
        currencies();
        customer("C1", "");
        customer("CGBP", "GBP");
        customer("CUSD", "USD");
        customer("STMT", "USD", "Statement name");
        // The customers are written before the file is opened, and the handle is handed to the
        // context, because the header reads through ctx.slcust_handle and does not open the file
        // itself.
        AOpen("sl/slcust.m", nullptr, 0, &customers, 0, 0);
        ctx.slcust_handle = customers;
        field_set(ctx.invoice_date, "15/03/24");
        field_set(ctx.sl_year, "24");
        field_set(ctx.sl_period, "03");
        field_set(ctx.sl_curr_type, "YR");
        field_set(ctx.order_header.address1, "Order address");
        ctx.local_decimals = 2;
    }
    void TearDown() override {
        if (customers >= 0) dbi_close(customers, 0);
    }
};

TEST_F(InvoiceHeader, DueAndSettlementDates) {
    struct Case {
        const char* what;
        int credit;
        const char* header_due;
        int days;
        double percent;
        const char* due;
        const char* settle;
    } cases[] = {
        {"credit note: its own date", -1, "", 0, 0, "15/03/24", ""},
        {"header's due date kept", -1, "30/04/24", 0, 0, "30/04/24", ""},
        {"settlement days", 0, "30/04/24", 10, 2, "30/04/24", "25/03/24"},
        {"percentage without days: the due date", 0, "30/04/24", 0, 2, "30/04/24", "30/04/24"},
        {"no settlement", 0, "30/04/24", 0, 0, "30/04/24", ""},
    };
    // Settlement must be on for the run, or the percentages in the table would give no date. Ten
    // days from 15/03/24 give 25/03/24. The last case follows two that set a settlement date, so
    // it also shows that an old date is cleared.
    ctx.settle_disc_total = -1;
    for (const Case& c : cases) {
        ctx.is_credit_note = c.credit;
        field_set(ctx.order_header.due_date, c.header_due);
        ctx.order_header.settlement_days = c.days;
        ctx.order_header.settlement_percent = c.percent;
        invp_doc_header(ctx);
        EXPECT_STREQ(ctx.doc_date, "15/03/24") << c.what;
        EXPECT_STREQ(ctx.due_date, c.due) << c.what;
        EXPECT_STREQ(ctx.settle_date, c.settle) << c.what;
    }
}

// The sales-tax library's address blocks of the document, each by the
// country of its account: a customer at home gets its address in one line,
// an account without a country indicator none.
TEST_F(InvoiceHeader, TaxAddressBlocksForTheSalesTaxLibrary) {
    const child_result run = in_process([this] {
        install_projects({"DA0263"});
        set_key("COUNTRY", "US");
        clear_table("sl/slcustu.m");
        const int h = dbi_open("sl/slcustu.m", 1, 0, 1);
        ASSERT_GE(h, 0);
        // The extension row is written by byte offset: the account at 10, the country indicator at
        // 22, in a record of 28 bytes. Only C1 gets a row, so CGBP is the account without an
        // indicator.
        char row[28] = {};
        field_set(row, 10, "C1");
        field_set(row + 22, 4, "US");
        ASSERT_EQ(dbi_write(h, row, sizeof row, 0), 0);
        dbi_close(h, 0);
        field_set(ctx.order_header.customer, "C1");
        field_set(ctx.order_header.invoice_account, "CGBP");
        // The block leaves out the name and the street and joins the town, state and postcode
        // lines in capitals. Block 0 belongs to the order's customer and block 1 to the invoice
        // account.
        const char* lines[5] = {"Name", "Street 1", "Springfield", "IL", "62701"};
        char* header_lines[5] = {ctx.order_header.address1, ctx.order_header.address2, ctx.order_header.address3,
                                 ctx.order_header.address4, ctx.order_header.address5};
        for (int i = 0; i < 5; ++i) field_set(header_lines[i], sizeof ctx.order_header.address1, lines[i]);
        invp_doc_header(ctx);
        EXPECT_STREQ(ctx.tax_address_blocks[0], "SPRINGFIELD IL 62701");
        EXPECT_STREQ(ctx.tax_address_blocks[1], "") << "CGBP has no country indicator";
        set_key("COUNTRY", nullptr);
    });
    EXPECT_EQ(run.status, 0);
    set_projects({});
}

TEST_F(InvoiceHeader, DocumentDateFallsBackToTheDespatchDate) {
    ctx.invoice_date[0] = '\0';
    field_set(ctx.order_header.date_despatched, "02/03/24");
    // As a credit note the document falls due on its own date, so the due date shows that the
    // despatch date was taken before the due date was worked out.
    ctx.is_credit_note = -1;
    invp_doc_header(ctx);
    EXPECT_STREQ(ctx.doc_date, "02/03/24");
    EXPECT_STREQ(ctx.due_date, "02/03/24");
}

// An invoice always falls due: by the customer's credit category (the
// company's default rule, SLCREDCAT) counted from the invoice date, on the
// invoice date itself when no rule gives it days.
TEST_F(InvoiceHeader, InvoiceWithoutDueDateFallsDueByItsCreditCategory) {
    // From 15/03/24, rule N030 gives 14/04/24, which is 30 days on. E010 gives 10/04/24, ten days
    // after the end of March. Without a rule the invoice date is the answer, so the due date is
    // not left blank.
    field_set(ctx.order_header.customer, "C1");
    struct Case {
        const char* rule;
        const char* due;
    } cases[] = {{nullptr, "15/03/24"}, {"N030", "14/04/24"}, {"E010", "10/04/24"}};
    for (const Case& c : cases) {
        const child_result run = in_process([&] {
            set_key("SLCREDCAT", c.rule);
            invp_doc_header(ctx);
            EXPECT_STREQ(ctx.due_date, c.due) << (c.rule ? c.rule : "no rule");
        });
        EXPECT_EQ(run.status, 0) << run.transcript;
    }
    set_key("SLCREDCAT", nullptr);
}

TEST_F(InvoiceHeader, InvoiceWithoutDueDateAsksTheCreditCategory) {
    static const invp_document_services by_category = {[](invoice_run_context&, const char* account, char* due) {
        std::snprintf(due, 13, "%s", std::string(account) == "C1" ? "14/04/24" : "??");
        return 0;
    }};
    invp_document_set_services(&by_category);
    invp_doc_header(ctx);
    invp_document_set_services(nullptr);
    EXPECT_STREQ(ctx.due_date, "14/04/24");
}

TEST_F(InvoiceHeader, CurrencyAndRate) {
    struct Case {
        const char* customer;
        const char* currency;
        double factor;
    } cases[] = {
        {"C1", "", 1},      // no currency: the base currency
        {"CGBP", "", 1},    // the base currency itself
        {"CUSD", "USD", 2}, // 2 dollars to the pound
    };
    for (const Case& c : cases) {
        field_set(ctx.order_header.customer, c.customer);
        // Set to 3 so that the source of the decimals can be seen: a base-currency document takes
        // the company's 3, a dollar document the 2 from its currency row. It is set in each pass
        // so that an earlier header cannot influence it.
        ctx.local_decimals = 3;
        invp_doc_header(ctx);
        EXPECT_STREQ(ctx.doc_currency, c.currency) << c.customer;
        EXPECT_DOUBLE_EQ(ctx.doc_rate_factor, c.factor) << c.customer;
        EXPECT_EQ(ctx.doc_decimals, *c.currency ? 2 : 3) << c.customer;
    }
}

TEST_F(InvoiceHeader, CreditNoteRateReplacesTheDocumentRate) {
    field_set(ctx.order_header.customer, "CUSD");
    std::snprintf(ctx.order_header.order_number, sizeof ctx.order_header.order_number, "%-10.10s", "CN1");
    // The customer's own rate would be 2, as CurrencyAndRate shows. A rate given for the credit
    // note wins over it, so the credit can be valued at a different rate from the day's.
    ctx.credit_note_rate = 2.5;
    invp_doc_header(ctx);
    EXPECT_DOUBLE_EQ(ctx.doc_rate_factor, 2.5);
}

// A document whose currency has no rate is never made at par: the header
// answers INVP_NO_RATE with the currency kept, after "rate_missing" (the
// year, the currency, the rate type) as a pop-up, or in the run log of a
// run without a user.
TEST_F(InvoiceHeader, MissingRateLeavesTheDocument) {
    customer("CCHF", "CHF");
    const child_result run = in_process([this] {
        // The child works on a copy of the context with its own opening of the customer file. The
        // pop-up waits for a key, which the scripted "ENTER" supplies; without it the child could
        // not finish.
        invoice_run_context c = ctx;
        AOpen("sl/slcust.m", nullptr, 0, &c.slcust_handle, 0, 0);
        field_set(c.order_header.customer, "CCHF");
        EXPECT_EQ(invp_doc_header(c), INVP_NO_RATE);
        EXPECT_STREQ(c.doc_currency, "CHF");
    }, "ENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP rate_missing (\"24\", \"CHF\", \"YR\")"), std::string::npos)
        << run.transcript;

    // A run without a user: no pop-up, the run log says it.
    const child_result unattended = in_process([this] {
        // Turning _testing off and taking input from /dev/null makes the child a process without a
        // user. If the input cannot be replaced, status 3 makes the parent's check fail rather
        // than leaving the case unproved.
        _testing = 0;
        if (!std::freopen("/dev/null", "r", stdin)) _exit(3);
        static std::vector<std::string> logged;
        // Collects the log lines in place of the run log. Exactly one line is expected, the same
        // message with the same three values as the pop-up shows, and the parent then checks that
        // no pop-up appeared.
        set_runlog_sink([](std::string_view line) { logged.emplace_back(line); });
        invoice_run_context c = ctx;
        AOpen("sl/slcust.m", nullptr, 0, &c.slcust_handle, 0, 0);
        field_set(c.order_header.customer, "CCHF");
        EXPECT_EQ(invp_doc_header(c), INVP_NO_RATE);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0], fmsg("rate_missing", "24", "CHF", "YR"));
    });
    EXPECT_EQ(unattended.status, 0) << unattended.transcript;
    EXPECT_EQ(unattended.transcript.find("POP"), std::string::npos) << unattended.transcript;
    AOpen("sl/slcust.m", nullptr, 0, &customers, 0, 0);
}

TEST_F(InvoiceHeader, StatementAccountGivesAddressAndCurrency) {
    // Three different accounts are in play: C1 orders, CGBP is invoiced and STMT gets the
    // statement. The statement account is billed and decides the currency, so the document is in
    // dollars although the invoice account is in pounds.
    field_set(ctx.order_header.statement_account, "STMT");
    field_set(ctx.order_header.invoice_account, "CGBP");
    invp_doc_header(ctx);
    EXPECT_STREQ(ctx.statement_account, "STMT");
    EXPECT_STREQ(ctx.statement_address[0], "Statement name");
    EXPECT_STREQ(ctx.billed_account, "STMT");
    EXPECT_STREQ(ctx.doc_currency, "USD") << "the statement account's currency";
    EXPECT_STREQ(ctx.invoice_address[0], "Name") << "the invoice account's lines";
    EXPECT_STREQ(ctx.invoice_address[1], "Street");
}

// The billed customer's VAT numbers, blank when it is not on file; the
// invoice account's postcode placed in its fourth line by POSTCODE, or,
// where the postcode has a line of its own, in that line.
TEST_F(InvoiceHeader, BilledCustomersVatNumbersAndThePostcodes) {
    slcust_row bill{};
    field_set(bill.customer, "BILL");
    field_set(bill.name, "Billed name");
    field_set(bill.address4, "Town");
    field_set(bill.postcode, "AB1 2CD");
    // The two numbers are placed by offset as neighbouring fields of 17 characters: the first at
    // 691 ends where the second begins, at 708.
    row_text_put(&bill, 691, 17, "GB123456789");
    row_text_put(&bill, 708, 17, "EX-1");
    put_row("sl/slcust.m", bill);
    set_key("POSTCODE", "L");
    // The VAT numbers follow the billed account, the address the invoice account. With "GONE" as
    // statement account the numbers are blank although BILL's address still appears. The last case
    // comes after filled ones, so blanks there also show that nothing is left over from the
    // document before.
    const struct {
        const char *statement, *invoice;
        const char *reg_no, *exempt_no, *line4;
    } cases[] = {
        {"", "BILL", "GB123456789", "EX-1", "Town AB1 2CD"},
        {"BILL", "BILL", "GB123456789", "EX-1", "Town AB1 2CD"},
        {"GONE", "BILL", "", "", "Town AB1 2CD"},
        {"", "", "", "", ""},  // billed: C1, which has none
    };
    for (const auto& c : cases) {
        field_set(ctx.order_header.statement_account, c.statement);
        field_set(ctx.order_header.invoice_account, c.invoice);
        invp_doc_header(ctx);
        EXPECT_STREQ(ctx.cust_vat_reg_no, c.reg_no) << c.statement << "/" << c.invoice;
        EXPECT_STREQ(ctx.cust_vat_exempt_no, c.exempt_no) << c.statement << "/" << c.invoice;
        EXPECT_STREQ(ctx.invoice_address[4], c.line4) << c.statement << "/" << c.invoice;
        EXPECT_STREQ(ctx.invoice_postcode, "");
    }
    const child_result run = in_process([this] {
        install_projects({"DA0820"});
        // A context of its own, since the project changes where the postcode goes. With no invoice
        // account the order's own postcode is used in both blocks; with BILL, "Town" stays alone
        // in its line and AB1 2CD moves to the postcode line.
        invoice_run_context own;
        own.slcust_handle = -1;
        AOpen("sl/slcust.m", nullptr, 0, &own.slcust_handle, 0, 0);
        field_set(own.invoice_date, "15/03/24");
        field_set(own.order_header.customer, "C1");
        field_set(own.order_header_x.postcode, "ZZ9 9ZZ");
        invp_doc_header(own);
        EXPECT_STREQ(own.invoice_postcode, "ZZ9 9ZZ") << "the order's own postcode line";
        EXPECT_STREQ(own.statement_postcode, "ZZ9 9ZZ");
        field_set(own.order_header.invoice_account, "BILL");
        invp_doc_header(own);
        EXPECT_STREQ(own.invoice_address[4], "Town");
        EXPECT_STREQ(own.invoice_postcode, "AB1 2CD");
        dbi_close(own.slcust_handle, 0);
        install_projects({});
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    set_key("POSTCODE", nullptr);
}


// Indian sales taxes: the tax registrations of the order's customer and
// of the invoice account (the customer's own where no invoice account is
// set) come with the header; without them the header reads none.
TEST(InvoiceHeaderRegistrations, OfTheCustomerAndTheInvoiceAccount) {
    constexpr const char* kFresh = "INVOICE_HEADER_REGISTRATIONS";
    // Run normally, the test starts the program again for this one test with the variable set and
    // checks the outcome. In that second program the variable is found and the real checks below
    // run, with switches that no earlier test has caused to be read.
    if (!std::getenv(kFresh)) {
        EXPECT_TRUE(passes_in_fresh_program("InvoiceHeaderRegistrations.*", kFresh));
        return;
    }
    install_projects({"DA0689"});
    // Writes the customer and its registrations in one call, base row and extension together. The
    // columns are marked first so that the extension's fields are written as well.
    auto with_registration = [](const char* account, const char* cst) {
        slcust_row c{};
        slcust_x x{};
        field_set(c.customer, account);
        field_set(c.name, account);
        field_set(x.cst_reg_no, cst);
        field_set(x.et_reg_date, "01/04/24");
        FXMarkColumns(18, -1);
        ASSERT_TRUE(FileWritex(18, 1, -1, &c, &x, 0, sizeof c, sizeof x));
    };
    clear_table("sl/slcust.m");
    clear_table("sl/slctax.m");
    with_registration("C1", "CST-C1");
    with_registration("INV1", "CST-INV1");
    invoice_run_context c{};
    AOpen("sl/slcust.m", nullptr, 0, &c.slcust_handle, 0, 0);
    field_set(c.invoice_date, "15/03/24");
    field_set(c.order_header.customer, "C1");
    // The first pass has an invoice account and the second none. In the second, CST-C1 must
    // replace CST-INV1, so the pass also shows that the previous account's registrations do not
    // stay in the context.
    for (const char* invoice : {"INV1", ""}) {
        field_set(c.order_header.invoice_account, invoice);
        invp_doc_header(c);
        EXPECT_STREQ(c.customer_x.cst_reg_no, "CST-C1") << invoice;
        EXPECT_STREQ(c.invoice_customer_x.cst_reg_no, *invoice ? "CST-INV1" : "CST-C1") << invoice;
        EXPECT_STREQ(c.invoice_customer_x.et_reg_date, "01/04/24") << invoice;
    }
    // The same context now still holds registrations from the pass before. Without the project the
    // header must blank both records and not merely skip the reading.
    install_projects({});
    field_set(c.order_header.invoice_account, "INV1");
    invp_doc_header(c);
    EXPECT_STREQ(c.customer_x.cst_reg_no, "");
    EXPECT_STREQ(c.invoice_customer_x.cst_reg_no, "");
    dbi_close(c.slcust_handle, 0);
}

TEST_F(InvoiceHeader, ResetsTheDocument) {
    // Stands for a document that has gone before in the same run. The header has to clear totals
    // and slots, because the lines only add to them; otherwise one document's amounts would be
    // billed on the next.
    ctx.doc_goods_total = ctx.doc_vat_total = ctx.doc_gross_total = 5;
    invp_slot_add(ctx, "S", 17.5, 1, 1, 1);
    invp_doc_header(ctx);
    EXPECT_DOUBLE_EQ(ctx.doc_goods_total, 0);
    EXPECT_DOUBLE_EQ(ctx.doc_gross_total, 0);
    EXPECT_EQ(used_slots(), 0);
}

// A register row names its type and, for the types that need one, the normal register it belongs
// to. A blank third argument leaves that link empty.
void vat_register_row(const char* code, const char* type, const char* normal) {
    ceregs_row r{};
    field_set(r.register_, code);
    field_set(r.type, type);
    field_set(r.normal_register, normal);
    put_row("ce/ceregs.m", r);
}

// A register of type P or C counts only if its normal register is itself of type N. CP points to
// PR, which is of type P, so it is refused like the unknown XX: kind 'N' and both registers blank.
// As these follow valid ones, the blanks must have been set.
TEST_F(InvoiceHeader, VatRegisterKinds) {
    vat_register_row("NR", "N", "");
    vat_register_row("PR", "P", "NR");
    vat_register_row("CR", "C", "NR");
    vat_register_row("CP", "C", "PR");
    struct Case {
        const char* code;
        char kind;
        const char* doc_register;
        const char* normal;
    } cases[] = {
        {"", 'N', "", ""},        {"NR", 'N', "NR", ""},  {"PR", 'P', "PR", "NR"},
        {"CR", 'C', "CR", "NR"},  {"CP", 'N', "", ""},    {"XX", 'N', "", ""},
    };
    ctx.vat_register_on = -1;
    for (const Case& c : cases) {
        field_set(ctx.order_header_x.vat_register, c.code);
        invp_doc_header(ctx);
        EXPECT_EQ(ctx.vat_register_kind, c.kind) << c.code;
        EXPECT_STREQ(ctx.doc_vat_register, c.doc_register) << c.code;
        EXPECT_STREQ(ctx.doc_normal_register, c.normal) << c.code;
    }
}

TEST_F(InvoiceHeader, InvalidRegistersArePoppedUpOnlyForAnInstantDocument) {
    // PR names itself as its normal register, and being of type P it does not qualify. XX is not
    // on file at all. The two codes therefore lead to two different messages, one for the register
    // and one for its normal register.
    vat_register_row("PR", "P", "PR");
    for (int instant : {0, -1}) {
        const child_result run = in_process([this, instant] {
            invoice_run_context c = ctx;
            c.slcust_handle = -1;
            c.vat_register_on = -1;
            c.instant_mode = instant;
            // Each code raises one pop-up in instant mode, which is why the script holds two
            // ENTERs. In a batch run the kind falls back to 'N' just the same, but without a
            // message.
            for (const char* code : {"XX", "PR"}) {
                field_set(c.order_header_x.vat_register, code);
                invp_doc_header(c);
                EXPECT_EQ(c.vat_register_kind, 'N') << code;
            }
        }, "ENTER\nENTER\n");
        EXPECT_EQ(run.status, 0) << run.transcript;
        const bool shown = run.transcript.find("POPUP invalid_vat_reg (\"XX\")") != std::string::npos &&
                           run.transcript.find("POPUP invalid_normal_reg (\"PR\")") != std::string::npos;
        EXPECT_EQ(shown, instant != 0) << run.transcript;
        EXPECT_EQ(run.transcript.find("POPUP") != std::string::npos, instant != 0) << run.transcript;
    }
    // The customer file is opened again after the children, so that TearDown has a handle opened
    // in this process after they ended.
    AOpen("sl/slcust.m", nullptr, 0, &customers, 0, 0);
}

// ------------------------------------------------------------------ body

class InvoiceBody : public InvoiceDocument {
protected:
    // Handle of the order lines, -1 while not open. The context gets the same number, and TearDown
    // closes it here, so a test that reopens the file must store the new handle in this field.
    int lines = -1;
    void SetUp() override {
        InvoiceDocument::SetUp();
        AOpen("op/opdet.m", nullptr, 0, &lines, 1, 0);
        ctx.opdet_handle = lines;
    }
    void TearDown() override {
        if (lines >= 0) dbi_close(lines, 0);
    }
    // Reads the line back from the file through the full fourteen-character key. It shows what the
    // body has written to the row, which can differ from the copy the context still holds.
    opdet_row stored(int number) {
        opdet_row row{};
        char key[32];
        std::snprintf(key, sizeof key, "%-10.10s%4d", "OP1", number);
        EXPECT_GE(dbi_read(lines, DBI_EQUAL, key, 1, 0, &row, sizeof row), 0);
        return row;
    }
};

TEST_F(InvoiceBody, LinesCommentsDiscountAndTotals) {
    put_row("op/opdet.m", order_line("OP1", 1, 'P', 100, 100, 1));
    opdet_row comment = order_line("OP1", 2, 'C', 0, 0, 0);
    // The warehouse field of a comment line holds its class. "di" is printed on this document and
    // "xx" is not, but both are counted as lines: four lines, three printed.
    field_set(comment.warehouse, "xx");
    put_row("op/opdet.m", comment);
    opdet_row shown = order_line("OP1", 3, 'C', 0, 0, 0);
    field_set(shown.warehouse, "di");
    field_set(shown.description, "Shown");
    put_row("op/opdet.m", shown);
    // The line is built with a blank code and then given L, so its 40 bear 5 % and go to a slot
    // apart. It is of type 'S', which is printed without batch details.
    opdet_row low = order_line("OP1", 4, 'S', 40, 40, 1, "");
    field_set(low.vat_code, "L");
    put_row("op/opdet.m", low);
    // A line of the next order, directly behind OP1's in the key order. Its 999 would show in the
    // totals if the reading ran past the end of the order.
    put_row("op/opdet.m", order_line("OP2", 1, 'P', 999, 999, 1));
    ctx.order_header.order_discount = -10;
    ctx.batch_info_inv = 'A';

    ASSERT_EQ(invp_doc_body(ctx), 0);
    EXPECT_EQ(ctx.doc_count[INVP_STREAM_NORMAL][0], 1);
    EXPECT_EQ(ctx.batch_print_mode, 'A');
    EXPECT_EQ(ctx.doc_line_count, 4);
    EXPECT_EQ(printed_lines, 3) << "the comment of another class is not printed";
    EXPECT_EQ(printed_details, 1) << "batch details follow product lines only";
    EXPECT_DOUBLE_EQ(ctx.order_lines_total, 140);
    // 100 at 17.5 %, 40 at 5 %, the discount -10 at 17.5 %.
    EXPECT_DOUBLE_EQ(ctx.doc_goods_total, 130);
    EXPECT_DOUBLE_EQ(ctx.doc_vat_total, 17.5 + 2 - 1.75);
    EXPECT_DOUBLE_EQ(ctx.doc_gross_total, 130 + 17.75);
    EXPECT_DOUBLE_EQ(ctx.total_gross[0], 147.75);
    EXPECT_EQ(used_slots(), 2);
    EXPECT_EQ(ctx.account_error, 0);
}

TEST_F(InvoiceBody, ReplacedAccountIsMarkedAndTheDocumentGoesOn) {
    put_row("op/opdet.m", order_line("OP1", 1, 'P', 100, 100, 1));
    // The answer 1 is not a refusal. The body records it as account_error -1, and the line's 100
    // still goes into the totals.
    account_check_answer = 1;
    ASSERT_EQ(invp_doc_body(ctx), 0);
    EXPECT_EQ(ctx.account_error, -1);
    EXPECT_DOUBLE_EQ(ctx.doc_goods_total, 100);
}

TEST_F(InvoiceBody, LineKeepsTheDefaultVatCodeUnderOpvatround) {
    set_key("OPVATROUND", "0");
    // The line has no VAT code, so the default S is taken and must be written back to the row.
    // 17.5 % of 68.63 is 12.01, which the rounding turns into 13, and the gross is 68.63 + 13 =
    // 81.63.
    put_row("op/opdet.m", order_line("OP1", 1, 'P', 68.63, 68.63, 1, ""));
    ASSERT_EQ(invp_doc_body(ctx), 0);
    EXPECT_EQ(std::string(trim(field_text(stored(1).vat_code))), "S");
    EXPECT_DOUBLE_EQ(ctx.doc_vat_total, 13) << "12.01 rounded up";
    EXPECT_DOUBLE_EQ(ctx.doc_gross_total, 81.63);
}

TEST_F(InvoiceBody, CommentsOnlyDocumentPrintsItsSummaryLine) {
    put_row("op/opdet.m", order_line("OP1", 1, 'P', 100, 100, 1));
    opdet_row shown = order_line("OP1", 2, 'C', 0, 0, 0);
    field_set(shown.warehouse, "di");
    field_set(shown.description, "Shown");
    put_row("op/opdet.m", shown);
    // With this flag the product line is valued but not printed. Only the comment goes out,
    // followed by one summary line with the document's gross of 100 + 17.5, so the amount charged
    // can still be seen.
    ctx.order_header.comment_only[0] = 'Y';
    ASSERT_EQ(invp_doc_body(ctx), 0);
    ASSERT_EQ(printed_texts.size(), 2u);
    EXPECT_EQ(printed_texts[0], "Shown");
    EXPECT_EQ(printed_texts[1], "Comment lines only");
    EXPECT_DOUBLE_EQ(printed_gross[1], 117.5) << "the summary carries the document's totals";
}

// A tax-report row that is not written refuses the document, so that the
// order stays for a later run; the Indian legal papers report through the
// same rows.
TEST_F(InvoiceBody, TaxReportRowNotWrittenRefusesTheDocument) {
    put_row("op/opdet.m", order_line("OP1", 1, 'P', 100, 100, 1));
    put_row("op/opdet.m", order_line("OP1", 2, 'P', 50, 50, 1));
    struct report_case {
        // A line row that fails stops the document at once: one line printed, one row tried, no
        // header. A header row that fails stops it after both lines. Each gives -1. With no legal
        // paper neither unit is asked, so their answers do not matter.
        const char* legal;
        int line_answer, header_answer;
        int result, lines_printed, rows, headers;
    } cases[] = {
        {"INDIA", 0, 0, 0, 2, 2, 1},
        {"INVOICE", -5, 0, -1, 1, 1, 0},
        {"INDIA", 0, -5, -1, 2, 2, 1},
        {"", 0, 0, 0, 2, 0, 0},
    };
    // Static, because the units are plain functions and their lambdas cannot capture. They are set
    // before the child starts, and the counts are checked inside it since they do not come back to
    // the parent.
    static int line_answer, header_answer, rows, headers;
    for (const report_case& c : cases) {
        set_key("LEGALPAPER", *c.legal ? c.legal : nullptr);
        line_answer = c.line_answer;
        header_answer = c.header_answer;
        rows = headers = 0;
        printed_lines = 0;
        ctx.units.tax_report_rows = [](invoice_run_context&) { return ++rows, line_answer; };
        ctx.units.tax_report_header = [](invoice_run_context&) { return ++headers, header_answer; };
        const child_result run = in_process([&] {
            AOpen("op/opdet.m", nullptr, 0, &ctx.opdet_handle, 1, 0);  // the child's own connection
            EXPECT_EQ(invp_doc_body(ctx), c.result) << c.legal;
            EXPECT_EQ(printed_lines, c.lines_printed) << c.legal;
            EXPECT_EQ(rows, c.rows) << c.legal;
            EXPECT_EQ(headers, c.headers) << c.legal;
        });
        EXPECT_EQ(run.status, 0) << c.legal << run.transcript;
    }
    set_key("LEGALPAPER", nullptr);
}

// With the Indian legal papers the summary line of a document of comments
// only carries the document's excise as well.
TEST_F(InvoiceBody, CommentsOnlySummaryCarriesTheDocumentsExcise) {
    set_key("LEGALPAPER", "INDIA");
    // No order lines are on file, so the one print is the summary. The totals are set beforehand
    // and survive because the body does not clear them; the summary must show them as the excise
    // 12.5 and its base 125.
    static double excise, excisable;
    ctx.order_header.comment_only[0] = 'Y';
    ctx.units.print_line = [](invoice_run_context& c) {
        excise = c.order_line_x.excise_amount;
        excisable = c.order_line_x.assessed_value;
        return 0;
    };
    const child_result run = in_process([&] {
        ctx.doc_excise_total = 12.5;
        ctx.doc_excise_base_total = 125;
        AOpen("op/opdet.m", nullptr, 0, &ctx.opdet_handle, 1, 0);  // the child's own connection
        ASSERT_EQ(invp_doc_body(ctx), 0);
        EXPECT_DOUBLE_EQ(excise, 12.5);
        EXPECT_DOUBLE_EQ(excisable, 125);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    set_key("LEGALPAPER", nullptr);
}

TEST_F(InvoiceBody, LineProjectFromItsOwnRowOrTheSourceOrders) {
    for (const char* t : {"op/opdetpr.m"}) clear_table(t);
    for (int n : {1, 2, 3}) put_row("op/opdet.m", order_line("OP1", n, 'P', 10, 10, 1));
    // Adds a project row for one order line, with the same key layout as the order lines. A row
    // for an order that has no line of its own on file, such as SRC, is enough for the lookup.
    auto project = [](const char* order, int line, const char* code) {
        opdetpr_row r{};
        std::snprintf(r.line_key, sizeof r.line_key, "%-10.10s%4d", order, line);
        field_set(r.project, code);
        put_row("op/opdetpr.m", r);
    };
    project("OP1", 1, "OWN");
    project("SRC", 1, "NOTTHIS");
    project("SRC", 2, "FROMSRC");
    field_set(ctx.order_header.source_order, "SRC");
    ctx.project_installed = -1;
    static std::vector<std::string> seen;
    seen.clear();
    ctx.units.line_accounts_check = [](invoice_run_context& c) {
        seen.push_back(c.line_project_ref);
        return 0;
    };
    ASSERT_EQ(invp_doc_body(ctx), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"OWN", "FROMSRC", ""}));
}

TEST_F(InvoiceBody, LineHeldByAnotherProcessRefusesTheDocument) {
    put_row("op/opdet.m", order_line("OP1", 1, 'P', 100, 100, 1));
    put_row("op/opdet.m", order_line("OP1", 2, 'P', 50, 50, 1));
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s%4d", "OP1", 2);
    // The file is closed here and opened again while the other process holds the row, so the body
    // reads through a connection made during the lock. The new handle goes into the member for
    // TearDown.
    dbi_close(lines, 0);
    with_row_locked("op/opdet.m", key, [&] {
        AOpen("op/opdet.m", nullptr, 0, &lines, 1, 0);
        ctx.opdet_handle = lines;
        EXPECT_EQ(invp_doc_body(ctx), -1);
        EXPECT_EQ(errcode, LOCKED);
        EXPECT_EQ(printed_lines, 1) << "the first line went out before the held one";
    });
}

TEST_F(InvoiceBody, PaymentTermsComeBeforeTheHeaderPrint) {
    static std::string due_at_print;
    // The fourth service sets the payment terms. The header print copies the due date when it is
    // called, so a later call of the service would leave the copy blank and fail the test.
    static const invp_document_services terms = {nullptr, nullptr, nullptr, [](invoice_run_context& c) {
        field_set(c.due_date, "30/04/24");
        c.letters_wanted = -1;
    }};
    invp_document_set_services(&terms);
    ctx.units.print_header = [](invoice_run_context& c) {
        due_at_print = c.due_date;
        return 0;
    };
    ASSERT_EQ(invp_doc_body(ctx), 0);
    invp_document_set_services(nullptr);
    EXPECT_EQ(due_at_print, "30/04/24");
    EXPECT_EQ(ctx.letters_wanted, -1);
}

TEST_F(InvoiceBody, GridLinesComeFirstAndMembersAreCountedOnce) {
    put_row("op/opdet.m", order_line("OP1", 1, 'P', 10, 10, 1));
    put_row("op/opdet.m", order_line("OP1", 2, 'P', 10, 10, 1));
    put_row("op/opdet.m", order_line("OP1", 3, 'P', 5, 5, 1));
    static int grid_lines_left = 0;
    grid_lines_left = 1;
    // The -1 says that a grid was built, and the line source tells the body to take its lines
    // first. grid_next_line then gives one line of 20 and answers 0 when there are no more.
    ctx.units.grid_build = [](invoice_run_context& c) {
        c.invp_line_source = 1;
        return -1;
    };
    ctx.units.grid_next_line = [](invoice_run_context& c) {
        if (grid_lines_left-- <= 0) return 0;
        c.order_line = order_line("OP1", 1, 'P', 20, 20, 1);
        return -1;
    };
    ctx.units.grid_member = [](invoice_run_context& c) {
        const int number = std::atoi(std::string(field_text(c.order_line.line_key + 10, 4)).c_str());
        return number <= 2 ? -1 : 0;
    };
    ASSERT_EQ(invp_doc_body(ctx), 0);
    EXPECT_EQ(ctx.doc_line_count, 2) << "the grid line and line 3";
    EXPECT_EQ(printed_lines, 2);
    EXPECT_DOUBLE_EQ(ctx.doc_goods_total, 25);
}

// The discount line comes after every line of the document, comments-only
// summary included, and before the tail; where the order's charge lines
// take its place (charge schemes, sales-tax library) it is not printed.
TEST_F(InvoiceBody, DiscountLineFollowsTheLinesAndPrecedesTheTail) {
    // One list for three units, since the test is about the order between them. Separate counters
    // would show that each was called but not which came first.
    static std::vector<std::string> events;
    ctx.units.print_line = [](invoice_run_context& c) {
        events.push_back("line " + std::string(trim(field_text(c.order_line.description))));
        return 0;
    };
    ctx.units.discount_lines = [](invoice_run_context& c) {
        events.push_back("discount " + std::to_string(static_cast<int>(c.order_header.order_discount)));
        return 0;
    };
    ctx.units.print_tail = [](invoice_run_context&) {
        events.push_back("tail");
        return 0;
    };
    opdet_row first = order_line("OP1", 1, 'P', 100, 100, 1);
    field_set(first.description, "One");
    put_row("op/opdet.m", first);
    opdet_row second = order_line("OP1", 2, 'P', 50, 50, 1);
    field_set(second.description, "Two");
    put_row("op/opdet.m", second);
    ctx.order_header.order_discount = -10;

    struct discount_case {
        // Each case names the projects to install and the whole sequence of calls expected. The
        // plain company comes first, while no project has been installed by this test.
        const char* name;
        std::initializer_list<const char*> projects;
        std::vector<std::string> expected;
    };
    const discount_case cases[] = {
        {"plain company", {}, {"line One", "line Two", "discount -10", "tail"}},
        {"charge schemes", {"DA0514"}, {"line One", "line Two", "tail"}},
        {"sales-tax library", {"DA0263"}, {"line One", "line Two", "tail"}},
    };
    for (const discount_case& c : cases) {
        if (c.projects.size() != 0) install_projects(c.projects);
        events.clear();
        // Clears what invp_doc_header would clear between two documents. The body is called
        // directly here, so without these two lines each pass would add to the totals and slots of
        // the one before.
        ctx.doc_goods_total = ctx.doc_vat_total = ctx.doc_gross_total = 0;
        for (invp_vat_slot& s : ctx.vat_slots) s = invp_vat_slot{}, s.vat_code[0] = '}';
        ASSERT_EQ(invp_doc_body(ctx), 0) << c.name;
        EXPECT_EQ(events, c.expected) << c.name;
    }
    set_projects({});
}

// A credit note's product line that gives back a contract component: a
// component that cannot be read with lock, and a new main component that is
// not live, are each logged as an account error of the line; the document
// goes on. Invoices and lines without a component ask nothing.
TEST_F(InvoiceDocument, CreditNoteComponentChecksAreLoggedAndTheDocumentGoesOn) {
    const child_result run = in_process([this] {
        install_projects({"DA0476"});
        struct component_case {
            const char* name;
            bool credit_note;
            const char* component;
            std::vector<std::string> asked;
            std::vector<std::string> logged;
        };
        const component_case cases[] = {
            {"main component held, new main not live", true, "00001",
             {"read 00001 SYS1", "live 00002"},
             {"component 00001 is held", "component 00002 is not live"}},
            {"other component read", true, "00003", {"read 00003 SYS1"}, {}},
            {"no component", true, "", {}, {}},
            {"an invoice", false, "00001", {}, {}},
        };
        static std::vector<std::string> asked, logged;
        static invp_document_services services{};
        // Answers -1 with a message for component 00001 and 0 for others. The message is the
        // service's own text, and it must arrive unchanged in the account error log by way of the
        // context.
        services.component_read_locked = [](invoice_run_context&, const char* component, const char* system,
                                            std::string& message) {
            asked.push_back(std::string("read ") + component + " " + system);
            if (std::string(component) != "00001") return 0;
            message = "component 00001 is held";
            return -1;
        };
        // Always answers that the component is not live. The case of 00003 still logs nothing
        // although a new main component is on its line, because this question is put only where
        // the component given back is the main one.
        services.component_live = [](invoice_run_context&, const char* component, std::string& message) {
            asked.push_back(std::string("live ") + component);
            message = std::string("component ") + component + " is not live";
            return -1;
        };
        invp_document_set_services(&services);
        ctx.units.acc_error_log = [](invoice_run_context& c) {
            logged.push_back(c.message);
            return 0;
        };
        int lines = -1;
        AOpen("op/opdet.m", nullptr, 0, &lines, 1, 0);
        ctx.opdet_handle = lines;
        int number = 0;
        for (const component_case& c : cases) {
            // An order of its own per case.
            char order[16];
            // Each case reads only its own line, because the body goes by the order number. With
            // one order for all, later cases would meet the lines of the earlier ones and log
            // their errors too.
            std::snprintf(order, sizeof order, "CN%d", ++number);
            std::snprintf(ctx.order_header.order_number, sizeof ctx.order_header.order_number, "%-10.10s", order);
            opdet_row line = order_line(order, 1, 'P', 100, 100, 1);
            opdet_x x{};
            field_set(x.cn_component_number, c.component);
            field_set(x.cn_system_number, "SYS1");
            field_set(x.cn_new_main_comp, "00002");
            // Writes the line together with its extension, where the component fields are. The
            // body reads both from the file, so setting them in the context alone would have no
            // effect.
            ASSERT_TRUE(opdet_write(lines, line, x)) << c.name;
            asked.clear();
            logged.clear();
            ctx.is_credit_note = c.credit_note ? -1 : 0;
            ctx.doc_goods_total = ctx.doc_vat_total = ctx.doc_gross_total = 0;
            for (invp_vat_slot& s : ctx.vat_slots) s = invp_vat_slot{}, s.vat_code[0] = '}';
            ASSERT_EQ(invp_doc_body(ctx), 0) << c.name;
            EXPECT_EQ(asked, c.asked) << c.name;
            EXPECT_EQ(logged, c.logged) << c.name;
            EXPECT_DOUBLE_EQ(ctx.doc_goods_total, 100) << c.name;
        }
        invp_document_set_services(nullptr);
    });
    EXPECT_EQ(run.status, 0);
    set_projects({});
}

// With bills of exchange an order that has neither a due date nor a payment
// category is given the company's credit category (four characters of
// SLCREDCAT) before its due date is asked for.
TEST_F(InvoiceDocument, BillsOfExchangeGiveTheCompanysCreditCategory) {
    const child_result run = in_process([this] {
        install_projects({"DA0417"});
        set_key("SLCREDCAT", "CC01X");
        static std::string asked_with;
        // Notes the category at the time it is asked for a date. That proves the order of steps:
        // the company's category must already be on the order when the service looks at it.
        static const invp_document_services by_category = {[](invoice_run_context& c, const char*, char* due) {
            asked_with = std::string(field_text(c.order_header_x.payment_category));
            std::snprintf(due, 13, "%s", "14/04/24");
            return 0;
        }};
        invp_document_set_services(&by_category);
        struct category_case {
            const char* name;
            const char* due;
            const char* category;
            const char* category_after;
            const char* asked_with;
        };
        const category_case cases[] = {
            {"neither", "", "", "CC01", "CC01"},
            {"its own category", "", "PC1", "PC1", "PC1"},
            {"a due date of its own", "30/04/24", "", "", nullptr},
        };
        for (const category_case& c : cases) {
            // The dash marks "not asked". In the third case the order has its own due date, so the
            // service is not called and the dash remains; the category stays blank as well. In the
            // first case only CC01 of the key's CC01X is taken.
            asked_with = "-";
            field_set(ctx.order_header.due_date, c.due);
            field_set(ctx.order_header_x.payment_category, c.category);
            field_set(ctx.doc_date, "15/03/24");
            invp_doc_due_date(ctx);
            EXPECT_EQ(std::string(field_text(ctx.order_header_x.payment_category)), c.category_after) << c.name;
            EXPECT_EQ(asked_with, c.asked_with ? c.asked_with : "-") << c.name;
        }
        invp_document_set_services(nullptr);
    });
    EXPECT_EQ(run.status, 0);
    set_key("SLCREDCAT", nullptr);
    set_projects({});
}

// A discount whose VAT code links a supplementary code carries that VAT
// too: into the totals, a slot of its own and a posting of its own, so that
// the document still balances.
TEST_F(InvoiceDocument, DiscountCarriesTheSupplementaryVatOfItsCode) {
    // Puts S on file again, now linked to L. The discount of -10 then bears -1.75 and -0.50, the
    // gross is -12.25, and the three postings -10, -1.75 and -0.50 add up to the same figure.
    cevat_row standard = vat_code("S", 17.5, "VATACC");
    field_set(standard.partner_code, "L");
    put_row("ce/cevat.m", standard);
    ctx.order_header.order_discount = -10;
    invp_order_discount(ctx);
    EXPECT_DOUBLE_EQ(ctx.line_vat, -1.75);
    EXPECT_DOUBLE_EQ(ctx.line_supp_vat, -0.5);
    EXPECT_DOUBLE_EQ(ctx.line_gross, -12.25);
    EXPECT_DOUBLE_EQ(ctx.doc_vat_total, -2.25);
    EXPECT_DOUBLE_EQ(ctx.doc_gross_total, -12.25);
    EXPECT_STREQ(ctx.vat_slots[0].vat_code, "S");
    EXPECT_DOUBLE_EQ(ctx.vat_slots[0].vat, -1.75);
    EXPECT_STREQ(ctx.vat_slots[1].vat_code, "L");
    EXPECT_DOUBLE_EQ(ctx.vat_slots[1].goods, -10);
    EXPECT_DOUBLE_EQ(ctx.vat_slots[1].vat, -0.5);
    ASSERT_EQ(posted.size(), 3u);
    double balance = 0;
    for (const posting& p : posted) balance += p.amount;
    EXPECT_DOUBLE_EQ(balance, ctx.doc_gross_total) << "the postings add up to the gross";
    EXPECT_EQ(posted[2].type, "V");
    EXPECT_EQ(posted[2].vat_code, "L");
    EXPECT_EQ(posted[2].nominal, "LOWVAT");
    EXPECT_DOUBLE_EQ(posted[2].amount, -0.5);

    // A code without a link carries none.
    SetUp();
    ctx.order_header.order_discount = -10;
    invp_order_discount(ctx);
    EXPECT_DOUBLE_EQ(ctx.line_supp_vat, 0);
    EXPECT_EQ(posted.size(), 2u);
}

// ------------------------------------------------------------------ variants

// The sales-tax library values each line for the document with the
// document's date as the order's invoice date for the call; an order
// already invoiced ('8') keeps the tax it has.
TEST_F(InvoiceDocument, TheSalesTaxLibraryValuesTheLinesOfTheDocument) {
    struct library_case {
        char status;
        int credit;
        double vat, second_vat;
    };
    // The rates on file are 6.25 for the state and 1 + 2 for county and city, so the line of 100
    // bears 6.25 and 3 and the gross is 109.25. The credit note gets the same positive amounts.
    // Status '8' leaves the line's tax at 0.
    const library_case cases[] = {{'7', 0, 6.25, 3}, {'7', -1, 6.25, 3}, {'8', 0, 0, 0}};
    const child_result run = in_process([&] {
        install_projects({"DA0263"});
        clear_table("ce/taxjur.m");
        taxjur_row jurisdiction{};
        field_set(jurisdiction.geo_code, "IL167");
        jurisdiction.state_rate = 6.25;
        jurisdiction.county_rate = 1;
        jurisdiction.city_rate = 2;
        put_row("ce/taxjur.m", jurisdiction);
        for (const library_case& c : cases) {
            invoice_run_context ctx{};
            ctx.doc_decimals = 2;
            field_set(ctx.default_vat_code, "S");
            field_set(ctx.doc_date, "18/12/26");
            field_set(ctx.doc_number, "OP/0000125");
            ctx.is_credit_note = c.credit;
            ctx.order_header.status[0] = c.status;
            char* header_x = reinterpret_cast<char*>(&ctx.order_header_x);
            // Places the geo code in the order's extension by offset. It must equal the code of
            // the jurisdiction written above, since that is how the library finds the rates.
            field_set(header_x + 258, 12, "IL167");
            header_x[317] = 'Y';
            ctx.order_line = order_line("OP1", 1, 'P', 100, 100, 1);
            // L would give 5 by the VAT table. The expected 3 therefore shows that the library's
            // rates are used for the second amount and not the table's.
            field_set(ctx.order_line.second_vat_code, "L");
            EXPECT_EQ(invp_line_values(ctx), 1);
            EXPECT_DOUBLE_EQ(ctx.line_vat, c.vat) << c.status << c.credit;
            EXPECT_DOUBLE_EQ(ctx.line_supp_vat, c.second_vat) << c.status << c.credit;
            EXPECT_DOUBLE_EQ(ctx.line_gross, 100 + c.vat + c.second_vat) << c.status << c.credit;
            EXPECT_STREQ(ctx.order_header.invoice_date, "") << "the order's own date comes back";
        }
    });
    EXPECT_EQ(run.status, 0);
    set_projects({});
}

// A rebuilt gross keeps the lines' surcharges, which were posted as income.
TEST_F(InvoiceDocument, TheRebuiltGrossKeepsTheSurcharges) {
    set_key("OPVATROUND", "0");
    ctx.doc_goods_total = 100;
    // The gross is rebuilt from its parts after the rounding: goods 100, VAT 17.5 rounded up to
    // 18, and surcharges 6, which makes 124. Leaving the surcharges out would give 118 and a
    // document that does not match its postings.
    ctx.doc_surcharge_total = 6;
    invp_slot_add(ctx, "S", 17.5, 100, 17.5, 100);
    invp_vat_slots_post(ctx);
    EXPECT_DOUBLE_EQ(ctx.doc_vat_total, 18);
    EXPECT_DOUBLE_EQ(ctx.doc_gross_total, 124);
    set_key("OPVATROUND", nullptr);
}

// Indian legal papers: the line's excise is in its gross, the document's
// excise total and the excise table; its packages are counted per
// packaging code; the order discount carries the excise of its matrix
// code, with VAT on the discount and its excise.
TEST_F(InvoiceDocument, IndianExciseOfTheLinesAndOfTheDiscount) {
    set_key("LEGALPAPER", "INDIA");
    // The legal-paper switch is read once a process: the case runs in a
    // child so that the processes after it see no Indian legal papers.
    const child_result run = in_process([&] {
        for (const char* t : {"ce/ceexcod.m", "ce/ceexmat.m", "st/stock.m"}) clear_table(t);
        ceexcod_row code{};
        field_set(code.excise_code, "E1");
        field_set(code.account, "EXCACC");
        code.rate = 10;
        put_row("ce/ceexcod.m", code);
        // The matrix turns an item type and an account type into an excise code. The discount
        // looks itself up as DISCI with the order's type ACCT, finds E1, and so gets the rate of
        // 10 % and the account EXCACC.
        ceexmat_row matrix{};
        std::snprintf(matrix.item_type, sizeof matrix.item_type + 1, "%-10.10s", "DISCI");
        field_set(matrix.account_type, "ACCT");
        field_set(matrix.excise_code, "E1");
        put_row("ce/ceexmat.m", matrix);
        stock_row stock{};
        std::memcpy(stock.warehouse, "01", 2);  // the full width, no end mark
        field_set(stock.product, "P1");
        field_set(stock.package, "BOX");
        put_row("st/stock.m", stock);
        // The packaging code BOX stands on the stock row, not on the order line, so the stock file
        // must be open and marked as installed for the packages to be counted.
        ctx.stock_installed = -1;
        AOpen("st/stock.m", nullptr, 0, &ctx.stock_handle, 0, 0);
        ASSERT_GE(ctx.stock_handle, 0);

        taxcode_totals_clear(ctx.excise_slots);  // as a new document's header leaves them
        pack_counts_clear(ctx.package_slots);
        ctx.order_line = order_line("OP1", 1, 'P', 25, 25, 4);  // 100.00
        field_set(ctx.order_line_x.excise_code, "E1");
        field_set(ctx.order_line_x.number_in_pack, "3");
        EXPECT_EQ(invp_line_values(ctx), 1);
        EXPECT_DOUBLE_EQ(ctx.line_excise, 10);
        EXPECT_DOUBLE_EQ(ctx.doc_excise_total, 10);
        EXPECT_DOUBLE_EQ(ctx.line_gross, ctx.line_net + ctx.line_vat + ctx.line_supp_vat + 10);
        EXPECT_STREQ(ctx.excise_slots[0].code, "E1");
        EXPECT_DOUBLE_EQ(ctx.excise_slots[0].tax, 10);
        EXPECT_EQ(std::string(trim(ctx.package_slots[0].code)), "BOX");
        EXPECT_EQ(ctx.package_slots[0].count, 2);  // 4 in packs of 3

        // The line's postings are dropped so that the discount's three start at index 0: the goods
        // -40, its excise -4 and the VAT -7.7. Together they are the -51.7 by which the gross must
        // fall.
        posted.clear();
        field_set(ctx.disc_excise, "DISCI");
        field_set(ctx.order_header_x.excise_type, "ACCT");
        ctx.order_header.order_discount = -40;
        const double gross_before = ctx.doc_gross_total;
        invp_order_discount(ctx);
        EXPECT_DOUBLE_EQ(ctx.line_excise, -4);
        EXPECT_DOUBLE_EQ(ctx.line_vat, -7.7);  // 17.5 % of -44.00
        // The discount's excise is taken off the totals of the lines: 10 - 4 = 6, in the
        // document's total and in the slot of E1 alike.
        EXPECT_DOUBLE_EQ(ctx.doc_excise_total, 6);
        EXPECT_NEAR(ctx.doc_gross_total - gross_before, -51.7, 1e-9);
        EXPECT_DOUBLE_EQ(ctx.excise_slots[0].tax, 6);
        struct expected_post {
            const char* type;
            const char* nominal;
            double amount;
        };
        const expected_post expected[] = {{"G", "DISCACC", -40}, {"G", "EXCACC", -4}, {"V", "VATDEF", -7.7}};
        ASSERT_EQ(posted.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(posted[i].type, expected[i].type) << i;
            EXPECT_EQ(posted[i].nominal, expected[i].nominal) << i;
            EXPECT_NEAR(posted[i].amount, expected[i].amount, 1e-9) << i;
        }
        dbi_close(ctx.stock_handle, 0);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    set_key("LEGALPAPER", nullptr);
}

// A document that draws bills of exchange hands its VAT analysis to the
// letters: one entry a used slot, the totals running in slot order.
std::vector<invp_letter_vat> letter_entries;
// Copies the entries during the call, so the test does not depend on how long the caller keeps its
// array.
void record_letters(invoice_run_context&, const invp_letter_vat* entries, int count) {
    letter_entries.assign(entries, entries + count);
}

TEST_F(InvoiceDocument, BillsOfExchangeGetTheVatAnalysis) {
    invp_document_services services{};
    services.letters_vat = record_letters;
    invp_document_set_services(&services);
    // The second pass has the same slots and totals but wants no letters. Nothing may be handed
    // over then, and the cleared list shows that the first pass's entries are not mistaken for new
    // ones.
    for (const int wanted : {-1, 0}) {
        SetUp();
        letter_entries.clear();
        ctx.vat_register_on = -1;
        ctx.letters_wanted = wanted;
        invp_slot_add(ctx, "S", 17.5, 100, 17.5, 100);
        invp_slot_add(ctx, "L", 5, 50, 2.5, 50);
        ctx.doc_goods_total = 150;
        ctx.doc_vat_total = 20;
        invp_doc_totals(ctx);
        if (!wanted) {
            EXPECT_TRUE(letter_entries.empty());
            continue;
        }
        ASSERT_EQ(letter_entries.size(), 2u);
        EXPECT_STREQ(letter_entries[0].code, "S");
        EXPECT_DOUBLE_EQ(letter_entries[0].taxable, 100);
        EXPECT_DOUBLE_EQ(letter_entries[0].vat_again, 17.5);
        EXPECT_STREQ(letter_entries[1].code, "L");
        // The second entry holds running totals: goods 100 + 50 = 150 and VAT 17.5 + 2.5 = 20. The
        // last entry thus equals the document's totals, while the first holds the amounts of S
        // alone.
        EXPECT_DOUBLE_EQ(letter_entries[1].taxable_again, 150);
        EXPECT_DOUBLE_EQ(letter_entries[1].vat, 20);
    }
    invp_document_set_services(nullptr);
}

// Commercial units: each line's quantity in the units of OPCOMUNIT1 to 5,
// with the document's running totals; a unit without code prints blank.
TEST_F(InvoiceDocument, QuantitiesInTheCommercialUnits) {
    const child_result run = in_process([] {
        install_projects({"DA0743"});
        clear_table("st/stunitd.m");
        stunitd_row unit{};
        field_set(unit.unit_code, "EA");
        // The unit's own number of decimals governs the text. With one decimal 3 prints as "3.0",
        // although the company's stock quantities have three decimals here.
        field_set(unit.no_of_decs, "1");
        put_row("st/stunitd.m", unit);
        set_key("OPCOMUNIT1", "EA");
        set_key("OPCOMUNIT2", nullptr);
        invoice_run_context ctx{};
        ctx.doc_decimals = 2;
        ctx.stock_qty_decimals = 3;
        field_set(ctx.default_vat_code, "S");
        for (invp_vat_slot& s : ctx.vat_slots) s.vat_code[0] = '}';
        // Two lines in one context: the line text is replaced by 4.0, while the total goes from
        // 3.0 to 7.0. The second unit has no code, so its text stays empty and is not shown as 0.
        const double quantities[] = {3, 4};
        const char* totals[] = {"3.0", "7.0"};
        for (int i = 0; i < 2; ++i) {
            ctx.order_line = order_line("OP1", i + 1, 'P', 10, 10, quantities[i]);
            field_set(ctx.order_line.unit, "EA");
            ctx.order_line.sell_despatched_qty = quantities[i];
            EXPECT_EQ(invp_line_values(ctx), 1);
            EXPECT_EQ(std::string(trim(ctx.unit_texts[0])), i == 0 ? "3.0" : "4.0");
            EXPECT_EQ(std::string(trim(ctx.unit_total_texts[0])), totals[i]);
            EXPECT_STREQ(ctx.unit_texts[1], "");
        }
        EXPECT_DOUBLE_EQ(ctx.unit_totals[0], 7);
        set_key("OPCOMUNIT1", nullptr);
    });
    EXPECT_EQ(run.status, 0);
    set_projects({});
}

// The line's quantity and prices per consumer unit of its product, with
// its quantity in the stock unit; blank where the consumer unit does not
// convert.
TEST_F(InvoiceDocument, QuantityAndPricesPerConsumerUnit) {
    struct consumer_case {
        const char* consumer;
        const char *quantity, *price, *list_price;
    };
    const consumer_case cases[] = {{"EA", "4.0", "10.00", "12.00"}, {"KG", "", "", ""}};
    const child_result run = in_process([&] {
        install_projects({"DA0743", "DA0658"});
        clear_table("st/stunitd.m");
        for (const char* code : {"EA", "KG"}) {
            stunitd_row unit{};
            field_set(unit.unit_code, code);
            field_set(unit.no_of_decs, "1");
            put_row("st/stunitd.m", unit);
        }
        // The stock files are emptied for each case, so that the product is on file once with the
        // consumer unit of that case. EA equals the stock unit, so the figures come through one to
        // one; KG has no conversion to EA and leaves its three texts blank, with the stock
        // quantity still shown.
        for (const consumer_case& c : cases) {
            clear_table("st/stock.m");
            clear_table("st/stockxpg.m");
            clear_table("st/stockt.m");
            stock_row stock{};
            stock_x stock_ext{};
            std::memcpy(stock.warehouse, "01", 2);
            field_set(stock.product, "P1");
            field_set(stock.unit_code, "EA");
            field_set(stock_ext.consumer_unit, c.consumer);
            FXMarkColumns(8, -1);
            EXPECT_TRUE(FileWritex(8, 1, -1, &stock, &stock_ext, 0, sizeof stock, sizeof stock_ext));
            invoice_run_context ctx{};
            ctx.doc_decimals = ctx.stock_value_decimals = 2;
            ctx.stock_qty_decimals = 1;
            field_set(ctx.default_vat_code, "S");
            for (invp_vat_slot& s : ctx.vat_slots) s.vat_code[0] = '}';
            ctx.order_line = order_line("OP1", 1, 'P', 12, 10, 4);
            EXPECT_EQ(invp_line_values(ctx), 1);
            EXPECT_EQ(std::string(trim(ctx.stock_qty_text)), "4.0") << c.consumer;
            EXPECT_EQ(std::string(trim(ctx.cu_quantity_text)), c.quantity) << c.consumer;
            EXPECT_EQ(std::string(trim(ctx.cu_price_text)), c.price) << c.consumer;
            EXPECT_EQ(std::string(trim(ctx.cu_list_price_text)), c.list_price) << c.consumer;
        }
    });
    EXPECT_EQ(run.status, 0);
    set_projects({});
}

// How the line's units relate where the company sells in commercial
// units: consumer units per stock unit and per commercial unit, stock
// units per commercial unit; a unit that does not convert gives 0, a
// blank one nothing, and a service line or a comment line after a product
// line none at all.
TEST_F(InvoiceDocument, HowTheLineUnitsRelate) {
    const child_result run = in_child([] {
        install_projects({"DA0743", "DA0658"});
        clear_table("st/stunitd.m");
        clear_table("st/stunitc.m");
        for (const char* code : {"EA", "PK", "BOX", "KG"}) {
            stunitd_row unit{};
            field_set(unit.unit_code, code);
            field_set(unit.no_of_decs, "0");
            put_row("st/stunitd.m", unit);
        }
        // Four packs to the each, three eaches (twelve packs) to the box.
        auto general = [](const char* from, const char* to, double factor) {
            stunitc_row r{};
            field_pad(r.from_unit, 6, from);
            field_pad(r.to_unit, 6, to);
            r.method = ' ';
            r.conv_factor = factor;
            r.conv_method[0] = '/';
            put_row("st/stunitc.m", r);
        };
        general("PK", "EA", 4);
        general("EA", "BOX", 3);
        general("PK", "BOX", 12);
        set_key("STCHECKDEC", "N");
        set_key("OPCOMUNIT1", "BOX");
        set_key("OPCOMUNIT2", "KG");
        set_key("OPCOMUNIT3", nullptr);
        clear_table("st/stock.m");
        clear_table("st/stockxpg.m");
        clear_table("st/stockt.m");
        stock_row stock{};
        stock_x stock_ext{};
        std::memcpy(stock.warehouse, "01", 2);
        field_set(stock.product, "P1");
        field_set(stock.unit_code, "EA");
        field_set(stock_ext.consumer_unit, "PK");
        FXMarkColumns(8, -1);
        EXPECT_TRUE(FileWritex(8, 1, -1, &stock, &stock_ext, 0, sizeof stock, sizeof stock_ext));

        invoice_run_context ctx{};
        ctx.doc_decimals = ctx.stock_value_decimals = 2;
        ctx.stock_qty_decimals = 2;
        field_set(ctx.default_vat_code, "S");
        for (invp_vat_slot& s : ctx.vat_slots) s.vat_code[0] = '}';
        struct relation_case {
            char type;
            const char *consumer, *per_stock, *per_box, *per_kg, *stock_per_box, *stock_per_kg;
        };
        // For the product line a stock unit holds 4 packs and a box 12 packs or 3 eaches. KG has a
        // unit row but no conversion, so it shows 0.00. The third commercial unit has no code and
        // stays blank.
        const relation_case cases[] = {
            {'P', "PK", "4.00", "12.00", "0.00", "3.00", "0.00"},
            {'C', "", "", "", "", "", ""},
            {'S', "", "", "", "", "", ""},
        };
        // All three lines go through one context, with the product line first. The comment and the
        // service line must therefore clear its texts, and a product code on the line is not
        // enough to bring them back.
        for (const relation_case& c : cases) {
            ctx.order_line = order_line("OP1", 1, c.type, 12, 10, 6);
            field_set(ctx.order_line.product, "P1");
            field_set(ctx.order_line.unit, "EA");
            invp_line_values(ctx);
            EXPECT_STREQ(ctx.consumer_unit, c.consumer) << c.type;
            EXPECT_EQ(std::string(trim(ctx.cu_per_stock_text)), c.per_stock) << c.type;
            EXPECT_EQ(std::string(trim(ctx.cu_per_du_texts[0])), c.per_box) << c.type;
            EXPECT_EQ(std::string(trim(ctx.cu_per_du_texts[1])), c.per_kg) << c.type;
            EXPECT_STREQ(ctx.cu_per_du_texts[2], "") << c.type;
            EXPECT_EQ(std::string(trim(ctx.stock_per_du_texts[0])), c.stock_per_box) << c.type;
            EXPECT_EQ(std::string(trim(ctx.stock_per_du_texts[1])), c.stock_per_kg) << c.type;
            if (c.type == 'C') {
                // Nothing of the product line before is left for the print.
                EXPECT_STREQ(ctx.cu_quantity_text, "");
                EXPECT_STREQ(ctx.stock_qty_text, "");
                EXPECT_STREQ(ctx.unit_texts[0], "");
            }
        }
        set_key("OPCOMUNIT1", nullptr);
        set_key("OPCOMUNIT2", nullptr);
        set_key("STCHECKDEC", nullptr);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    set_projects({});
}

// A run without a clerk: a line whose quantity does not convert into a
// commercial unit (a blank unit; a unit that would need a clerk to allow
// its decimals) shows no pop-up and asks nothing. The run log says why,
// the unit's quantity is 0, and the line and the document are valued as
// any other.
TEST_F(InvoiceDocument, UnitsThatDoNotConvertAskNoClerk) {
    const child_result run = in_process([] {
        _testing = 0;
        if (!std::freopen("/dev/null", "r", stdin)) _exit(3);
        static std::vector<std::string> logged;
        set_runlog_sink([](std::string_view line) { logged.emplace_back(line); });
        install_projects({"DA0743"});
        for (const char* t : {"st/stunitd.m", "st/stunitc.m", "st/stock.m"}) clear_table(t);
        for (const auto& [code, decimals] : {std::pair{"EA", "0"}, {"KG", "2"}}) {
            stunitd_row unit{};
            field_set(unit.unit_code, code);
            field_set(unit.no_of_decs, decimals);
            put_row("st/stunitd.m", unit);
        }
        // An each weighs 0.333 kg: not whole hundredths.
        stunitc_row weight{};
        field_pad(weight.from_unit, 6, "EA");
        field_pad(weight.to_unit, 6, "KG");
        weight.method = ' ';
        weight.conv_factor = 0.333;
        weight.conv_method[0] = '*';
        put_row("st/stunitc.m", weight);
        set_key("STCHECKDEC", "W");
        set_key("OPCOMUNIT1", "KG");

        invoice_run_context ctx{};
        ctx.doc_decimals = ctx.stock_value_decimals = 2;
        ctx.stock_qty_decimals = 2;
        field_set(ctx.default_vat_code, "S");
        for (invp_vat_slot& s : ctx.vat_slots) s.vat_code[0] = '}';
        // Each case names the reason that must appear in the run log: EA does not convert into KG
        // under the decimals check, and a blank unit gives nothing to convert from. Both still
        // give a net of 100 and VAT of 17.5.
        const struct {
            char type;
            const char* unit;
            const char* logged;
        } cases[] = {
            {'P', "EA", "A quantity of EA does not convert"},
            {'S', "", "The unit to convert from is blank"},
        };
        int number = 0;
        for (const auto& c : cases) {
            logged.clear();
            ctx.order_line = order_line("OP1", ++number, c.type, 10, 10, 10);
            field_set(ctx.order_line.unit, c.unit);
            ctx.order_line.sell_despatched_qty = 10;
            EXPECT_EQ(invp_line_values(ctx), 1) << c.type;
            ASSERT_EQ(logged.size(), 1u) << c.type;
            EXPECT_NE(logged[0].find(c.logged), std::string::npos) << logged[0];
            EXPECT_EQ(std::string(trim(ctx.unit_texts[0])), "0.00") << c.type;
            EXPECT_DOUBLE_EQ(ctx.line_net, 100) << c.type;
            EXPECT_DOUBLE_EQ(ctx.line_vat, 17.5) << c.type;
        }
        // Both lines count in full for the goods, 2 x 100, while the commercial unit's total stays
        // at 0, since neither line had a quantity that converted.
        EXPECT_DOUBLE_EQ(ctx.doc_goods_total, 200);
        EXPECT_DOUBLE_EQ(ctx.unit_totals[0], 0);
        for (const char* k : {"STCHECKDEC", "OPCOMUNIT1"}) set_key(k, nullptr);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(run.transcript.find("POP"), std::string::npos) << run.transcript;
    set_projects({});
}

// Advances: the order's advance and what the document leaves to pay.
TEST_F(InvoiceDocument, AdvanceAndBalanceOfTheDocument) {
    const child_result run = in_process([] {
        install_projects({"DA0688"});
        clear_table("op/ophead.m");
        clear_table("op/ophadv.m");
        ophead_row header{};
        ophead_x header_x{};
        std::snprintf(header.order_number, sizeof header.order_number, "%-10.10s", "OP1");
        field_set(header.customer, "C1");
        // The advance is on the order's extension in the file. The context below gets only the
        // base row, so the 30.00 in the result must have been read from the file by the order
        // number.
        header_x.advance_amnt = 30;
        FXMarkColumns(44, -1);
        EXPECT_TRUE(FileWritex(44, 1, -1, &header, &header_x, 0, sizeof header, sizeof header_x));
        invoice_run_context ctx{};
        ctx.doc_decimals = 2;
        ctx.order_header = header;
        ctx.doc_goods_total = 100;
        ctx.doc_vat_total = 17.5;
        ctx.doc_gross_total = 117.5;
        // The balance is the gross less the advance: 117.50 - 30.00 = 87.50. Both texts are made
        // by the totals, so the gross must be complete before this call.
        invp_doc_totals(ctx);
        EXPECT_EQ(std::string(trim(ctx.advance_text)), "30.00");
        EXPECT_EQ(std::string(trim(ctx.balance_text)), "87.50");
    });
    EXPECT_EQ(run.status, 0);
    set_projects({});
}

}  // namespace
