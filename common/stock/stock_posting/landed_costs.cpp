// Landed costs of purchase receipts: the block, the computation from a
// landed-cost code, the landed-cost rows of a receipt and their posting
// lines.
#include "common/stock/stock_posting/landed_costs.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/stock/stock_posting/posting_internal.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "tables/stock.h"
#include "tables/stock_posting.h"

namespace {

// Computes the extra costs of a purchase receipt and records them. The state is one shared block:
// it is cleared, its code key is set, and then the calculation reads the code row and fills the
// four costs, by formula or from a form. The row writers copy a block passed to them into a table
// row, while the posting functions take the shared block and write a pair of opposite lines per
// cost. Clearing must come before the key is set, because it wipes the key too. The assertions pin
// the row layouts that the offset arithmetic below depends on.
static_assert(sizeof(poadmat_row) == 203);
static_assert(offsetof(poadmat_row, basis_1) == 47);
static_assert(offsetof(poadmat_row, credit_acc_4) == 186);
static_assert(sizeof(polandc_row) == 351);
static_assert(offsetof(polandc_row, quantity) == 343);
static_assert(sizeof(polndn_row) == 667);
static_assert(offsetof(polndn_row, actual_1) == 555);
// Filling the row by 8 * i needs ten adjacent doubles: the further amounts start at 475 and end at
// 555, exactly where the actual costs start.
static_assert(offsetof(polndn_row, actual_10) == 555 + 8 * 9);
static_assert(offsetof(polndn_row, further_10) == 475 + 8 * 9);

// Stores a double at offset of a packed row (its fields are not aligned).
void double_put(void* row, size_t offset, double value) {
    std::memcpy(static_cast<char*>(row) + offset, &value, sizeof value);
}
static_assert(offsetof(polndn_row, landed_value) == 659);

// The four costs of a code row, by number.
struct code_cost {
    double amount;
    const char* percent;
    const char* basis;
    const char* debit;
    const char* credit;
};

// The result points into the code row instead of copying its text, so the row must outlive it and
// must not be overwritten while it is in use. Any index outside 0 to 2 gives the fourth cost.
code_cost cost_of(const poadmat_row& c, int i) {
    switch (i) {
        case 0: return {c.amount_1, c.percent_1, c.basis_1, c.debit_acc_1, c.credit_acc_1};
        case 1: return {c.amount_2, c.percent_2, c.basis_2, c.debit_acc_2, c.credit_acc_2};
        case 2: return {c.amount_3, c.percent_3, c.basis_3, c.debit_acc_3, c.credit_acc_3};
        default: return {c.amount_4, c.percent_4, c.basis_4, c.debit_acc_4, c.credit_acc_4};
    }
}

// Stops at the width or at a zero byte, so a packed field without a terminator can be tested and
// an empty one counts as blank.
bool blank(const char* s, size_t width) {
    for (size_t i = 0; i < width && s[i]; ++i)
        if (s[i] != ' ') return false;
    return true;
}

// The header fields the two landed-cost rows share (offsets 0 to 134).
template <class Row>
void header_fill(Row& row, const char* reference, const char* receipt_number, const char* supplier,
                 const landed_order_fields& order, const stock_row& stock, const char* receipt_date,
                 const char* further_ref) {
    // The order fields default to null, so null text is stored as empty.
    auto text = [](const char* s) { return s ? s : ""; };
    field_set(row.receipt_ref, text(reference));
    field_set(row.po_number, text(order.po_number));
    field_set(row.batch_number, text(receipt_number));
    field_set(row.supplier, text(supplier));
    field_set(row.header_field_1, text(order.field_1));
    field_set(row.header_field_2, text(order.field_2));
    field_set(row.header_field_3, text(order.field_3));
    field_set(row.product, field_text(stock.product));
    field_set(row.warehouse, field_text(stock.warehouse));
    field_set(row.receipt_date, text(receipt_date));
    field_set(row.further_ref, text(further_ref));
}

// The outcome comes from the global errcode, so nothing may touch the database between the write
// and this test.
int row_write(int handle, const void* row, int length) {
    AWrite(handle, row, length, 0);
    return errcode < 0 ? -1 : 1;
}

// The two lines of one cost: the cost on its first account, minus the
// cost on its second.
void cost_lines(const stnlmov_row& from, const char* debit, const char* credit, double cost) {
    if (pellround(cost, 9, 0) == 0) return;
    // The caller's record is const and serves for several costs, so the account and amount are
    // changed in a copy. The second line reuses that copy, which is why both fields are set again.
    stnlmov_row rec = from;
    char account[18];
    std::snprintf(account, sizeof account, "%.16s", debit);
    posting_account_set(rec, account);
    rec.amount = movement_value_round(cost);
    posting_line_write(rec);
    std::snprintf(account, sizeof account, "%.16s", credit);
    posting_account_set(rec, account);
    rec.amount = movement_value_round(-cost);
    posting_line_write(rec);
}

}  // namespace

// Built on first use, so the company-open hook registered during start-up can refer to it whatever
// the order of static initialisation.
landed_cost_block& landed_block() {
    static landed_cost_block b;
    return b;
}

namespace {

// The block holds a code and costs of the company open: a company opened
// starts with none found.
[[maybe_unused]] const bool landed_forgotten_on_open =
    (db_on_company_open("landed cost block", [] { landed_block() = landed_cost_block{}; }), true);

}  // namespace

void landed_block_clear() {
    landed_cost_block& b = landed_block();
    b = landed_cost_block{};
    // Has to follow the reset, which puts the decimals back to 0; the calculation rounds by this
    // value.
    b.value_dp = syskey_int("STVALDEC", "00");
}

int landed_cost_mode(const char* text) {
    if (!text) return 0;
    // Trailing blanks are dropped, so a padded key value still matches. The comparison is
    // case-sensitive: "actual" gives 0.
    const std::string t(rtrim(text));
    if (t == "ACTUAL") return 2;
    if (t == "ESTIMATED") return 1;
    return 0;
}

// Any mode other than "CALC" and "READ" loads the code and marks it found but leaves the costs as
// they are. The block should be freshly cleared, since a basis may name a cost that still holds an
// earlier result.
int landed_cost_calc(int handle, landed_cost_block& block, double receipt_value, const char* mode) {
    char key[16] = {};
    std::snprintf(key, sizeof key, "%.6s", block.code.landed_key);
    // The read goes into a local row, so when the code does not exist the block keeps its key and
    // costs and just its found flag drops to 0.
    poadmat_row row{};
    ARead(handle, 1, key, 1, 0, &row, sizeof row);
    if (errcode < 0) {
        block.found = 0;
        return 0;
    }
    block.code = row;
    const std::string how(mode ? mode : "");
    if (how == "CALC") {
        for (int i = 0; i < 4; ++i) {
            const code_cost c = cost_of(block.code, i);
            // Without a Y the amount is the cost itself: 10 gives 10 whatever the receipt value.
            if (c.percent[0] != 'Y' && c.percent[0] != 'y') {
                block.cost[i] = pellround(c.amount, block.value_dp, 0);
                continue;
            }
            double basis = 0;
            // A percentage with no basis is taken on the whole receipt value.
            if (blank(c.basis, 4)) {
                basis = receipt_value;
            } else {
                // Costs named by the basis count as the block holds them
                // now: a later cost has not been computed yet.
                for (int k = 0; k < 4 && c.basis[k]; ++k) {
                    const char ch = c.basis[k];
                    // With basis "1V", a first cost of 10 and a receipt value of 200, the basis is
                    // 210. A character given twice is added twice, and others, including 4, add
                    // nothing.
                    if (ch >= '1' && ch <= '3') basis += block.cost[ch - '1'];
                    else if (ch == 'V') basis += receipt_value;
                }
            }
            // 5 percent of a basis of 210 is 10.5. The rounded figure is stored, so later costs
            // that name this one build on what will be posted.
            block.cost[i] = pellround(c.amount / 100 * basis, block.value_dp, 0);
        }
    } else if (how == "READ") {
        landed_actual_entry(block);
    }
    // Set for "READ" as well, even when the clerk left the form with F1.
    block.found = -1;
    return -1;
}

int landed_estimate_write(int handle, const char* reference, const char* receipt_number, const char* supplier,
                          const landed_order_fields& order, const stock_row& stock, const char* receipt_date,
                          const char* further_ref, double receipt_value, const char* quantity,
                          const landed_cost_block& block) {
    // Without a found code the costs have no accounts to go with, so no row is due and the write
    // is not tried.
    if (!block.found) return 0;
    polandc_row row{};
    header_fill(row, reference, receipt_number, supplier, order, stock, receipt_date, further_ref);
    char* debit[4] = {row.debit_acc_1, row.debit_acc_2, row.debit_acc_3, row.debit_acc_4};
    char* credit[4] = {row.credit_acc_1, row.credit_acc_2, row.credit_acc_3, row.credit_acc_4};
    // The cost columns are packed doubles that may be misaligned, so they are reached by offset
    // and byte copy, not through double pointers.
    const size_t cost_at[4] = {offsetof(polandc_row, cost_1), offsetof(polandc_row, cost_2),
                               offsetof(polandc_row, cost_3), offsetof(polandc_row, cost_4)};
    for (int i = 0; i < 4; ++i) {
        const code_cost c = cost_of(block.code, i);
        field_set(debit[i], 17, field_text(c.debit, 17));
        field_set(credit[i], 17, field_text(c.credit, 17));
        double_put(&row, cost_at[i], block.cost[i]);
    }
    row.receipt_value = receipt_value;
    const double q = quantity ? std::strtod(quantity, nullptr) : 0;
    // Null or non-numeric text gives 0, and text that strtod reads as infinity or not-a-number is
    // also stored as 0.
    row.quantity = std::isfinite(q) ? q : 0;
    return row_write(handle, &row, sizeof row);
}

int landed_actual_write(int handle, const char* reference, const char* receipt_number, const char* supplier,
                        const landed_order_fields& order, const stock_row& stock, const char* receipt_date,
                        const char* further_ref, double receipt_value, double second_amount,
                        const landed_cost_block& block) {
    if (!block.found) return 0;
    polndn_row row{};
    header_fill(row, reference, receipt_number, supplier, order, stock, receipt_date, further_ref);
    char* debit[10] = {row.debit_acc_1, row.debit_acc_2, row.debit_acc_3, row.debit_acc_4, row.debit_acc_5,
                       row.debit_acc_6, row.debit_acc_7, row.debit_acc_8, row.debit_acc_9, row.debit_acc_10};
    char* credit[10] = {row.credit_acc_1, row.credit_acc_2, row.credit_acc_3, row.credit_acc_4, row.credit_acc_5,
                        row.credit_acc_6, row.credit_acc_7, row.credit_acc_8, row.credit_acc_9, row.credit_acc_10};
    // The ten further amounts and the ten actual costs lie one after the
    // other from these columns.
    const size_t further_at = offsetof(polndn_row, further_1);
    const size_t actual_at = offsetof(polndn_row, actual_1);
    double further_total = 0, actual_total = 0;
    for (int i = 0; i < 10; ++i) {
        // Costs 1 to 4 take their accounts from the code row and costs 5 to 10 from the block,
        // shifted by four: cost 7 is index 6 and uses debit_acc[2].
        if (i < 4) {
            const code_cost c = cost_of(block.code, i);
            field_set(debit[i], 17, field_text(c.debit, 17));
            field_set(credit[i], 17, field_text(c.credit, 17));
        } else {
            field_set(debit[i], 17, field_text(block.debit_acc[i - 4], 17));
            field_set(credit[i], 17, field_text(block.credit_acc[i - 4], 17));
        }
        double_put(&row, further_at + 8 * i, block.further[i]);
        // Cost 7 lands at 555 + 8 * 6 = 603.
        double_put(&row, actual_at + 8 * i, block.actual[i]);
        further_total += block.further[i];
        actual_total += block.actual[i];
    }
    row.receipt_value = receipt_value;
    row.second_amount = second_amount;
    row.further_total = further_total;
    // Just the actual costs raise the landed value: a receipt of 200 with actual costs 3 and 4
    // gives 207, while the further amounts go into their own total.
    row.landed_value = receipt_value + actual_total;
    return row_write(handle, &row, sizeof row);
}

// Posts from the shared block, not from one passed in, so the calculation must have run on that
// block for the same receipt line.
void landed_post_four(const stnlmov_row& rec) {
    const landed_cost_block& b = landed_block();
    if (!b.found) return;
    for (int i = 0; i < 4; ++i) {
        const code_cost c = cost_of(b.code, i);
        cost_lines(rec, c.debit, c.credit, b.cost[i]);
    }
}

// Uses the actual amounts, not the four computed costs. Unused charges hold 0 and drop out in
// cost_lines.
void landed_post_ten(const stnlmov_row& rec) {
    const landed_cost_block& b = landed_block();
    for (int i = 0; i < 10; ++i) {
        if (i < 4) {
            const code_cost c = cost_of(b.code, i);
            cost_lines(rec, c.debit, c.credit, b.actual[i]);
        } else {
            cost_lines(rec, b.debit_acc[i - 4], b.credit_acc[i - 4], b.actual[i]);
        }
    }
}

// The amounts typed replace the four computed costs, not the ten actual ones, so they are posted
// by landed_post_four.
void landed_actual_entry(landed_cost_block& block) {
    app_context_scope app("po", "landed_costs", 10);
    char picture[16];
    std::snprintf(picture, sizeof picture, "N20.%d", block.value_dp);
    openform("actual_costs");
    useform("actual_costs");
    putfield("actual_costs", "fkeys", fmsg("actual_cost_options"));
    // The form fields are given these buffers, so they must live until the amounts have been read
    // below.
    char text[4][21] = {};
    int asked = 0;
    for (int i = 0; i < 4; ++i) {
        const code_cost c = cost_of(block.code, i);
        if (blank(c.debit, 17)) continue;
        static const char* const names[4] = {"act_cost_1", "act_cost_2", "act_cost_3", "act_cost_4"};
        static const char* const accounts[4] = {"debit_acc_1", "debit_acc_2", "debit_acc_3", "debit_acc_4"};
        putfield("actual_costs", accounts[i], std::string(field_text(c.debit, 17)));
        // Form fields are numbered without gaps while the text keeps the cost's index: with
        // accounts on costs 1 and 3 only, the fields are 1 and 2 and the texts 0 and 2.
        usefield(++asked, names[i], 0, text[i], picture);
    }
    if (asked == 0) {
        closform("actual_costs");
        return;
    }
    // Input that ends in some other way starts the entry again; the loop ends on F1 or F9 alone.
    for (;;) {
        allowkey({1, 9, 0});
        fkeys(fnkey_prompt({"1", "f9_accept"}));
        newget(1, 0);
        if (fnkey == 1 || fnkey == 9) break;
    }
    if (fnkey == 9) {
        for (int i = 0; i < 4; ++i) {
            const code_cost c = cost_of(block.code, i);
            double value = 0;
            if (!blank(c.debit, 17) && numchk(text[i], 9, &value) < 0) value = 0;
            // Accepting replaces all four costs: one without a first account becomes 0 even if it
            // held an amount before, and so does text that numchk turns down.
            block.cost[i] = blank(c.debit, 17) ? 0 : pellround(value, block.value_dp, 0);
        }
    }
    closform("actual_costs");
}
