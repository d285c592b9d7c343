/*
 * Answers small questions for the order programs from their arguments, the tables and the screen,
 * and does the despatch-held check. That check needs a sequence: op_open_slcust fills a block,
 * op_despatch_held reads customers through it, and op_close_slcust ends it. Between checks the
 * customer rows stay in one cache for the whole process, which a reset, a failed read or the
 * opening of a company empties. EC statistics go through a registered function pointer, and a flag
 * remembers that its absence was told.
 */
#include "common/orders/sales_orders/sales_orders.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/orders/shipping/ship_totals.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/tax/ec_trade/ec_party.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/audit/audit_switches.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_history.h"

namespace {

constexpr int OPMEM_FILE = 46;
// The slot in which the memo lookup reads, apart from the callers' own.
constexpr int LOOKUP_SLOT = 4;
// Accounts are compared on their first eight characters, whatever the width of the field. The key
// format in read_customer spells out the same 8, so the two must change together.
constexpr int ACCOUNT_WIDTH = 8;

// The customer rows of the despatch-held check, kept between calls.
struct held_cache {
    slcust_row current{};
    // The invoice customer of current, or an empty row when current names none.
    slcust_row invoice{};
    // What current held when the call began: if the new customer is invoiced to the last one, this
    // row saves a read.
    slcust_row previous{};
};
held_cache cache;
// The rows are the company's: one opened anew is read from its own table.
[[maybe_unused]] const bool held_cache_forgotten_on_open =
    (db_on_company_open("despatch held customers", [] { cache = held_cache{}; }), true);

// A field may fill its whole width without a NUL, so strnlen bounds it first. Trailing blanks go,
// so that "HELD" from a caller equals "HELD    " from a row.
std::string account_of(const char* text, size_t width) {
    return std::string(rtrim(std::string_view(text, strnlen(text, width)).substr(0, ACCOUNT_WIDTH)));
}
std::string account_of(const slcust_row& row) { return account_of(row.customer, sizeof row.customer); }

// The letter may stand anywhere in the field: "Y", "y" and "YES" all count, a blank field does
// not.
bool has_yes(const char* text, size_t width) {
    const std::string_view v(text, strnlen(text, width));
    return v.find_first_of("Yy") != std::string_view::npos;
}

// Reads the customer of account into row. True when found.
bool read_customer(int handle, const std::string& account, slcust_row& row) {
    char key[32] = {};
    std::snprintf(key, sizeof key, "%-8.8s", account.c_str());
    return ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
}

// Prints one section of form "despatch_held_error" on the system log.
template <class... A>
void print_refusal(const char* section, const A&... fields) {
    // The log is opened before the form is chosen, and the form is ended before the log is closed.
    // The fields come as pairs of a name and its value.
    sysopen();
    useprint("despatch_held_error");
    printfld(section, fields...);
    endprint("despatch_held_error");
    sysclose();
}

op_ec_line_stats_fn ec_line_stats = nullptr;

}  // namespace

int op_open_slcust(slcust_master* block, int popups, int print_errors, int /*sysdir*/) {
    *block = slcust_master{-1, 0, popups, print_errors};
    // Without the sales ledger the answer is still -1 but the block stays closed, which
    // op_despatch_held takes as nothing held. A caller that must tell the two apart looks at
    // block->open.
    const std::string_view installed(syskey_get("SL_INSTAL", "00"));
    if (installed.find_first_of("Yy") == std::string_view::npos) return -1;
    char path[512];
    buildpath(path, "SLFILESDD", "slcust.m");
    int handle = -1;
    AOpen(path, nullptr, 0, &handle, 0, 0);
    if (handle < 0) return 0;
    block->handle = handle;
    block->open = -1;
    return -1;
}

// The block holds the customer table open across calls until this close.
void op_close_slcust(slcust_master* block) {
    if (block->open && block->handle >= 0) dbi_close(block->handle, 0);
    block->handle = -1;
    block->open = 0;
}

// Settles the customer's row, then its invoice customer's row, from the cache where the account
// matches and else by a read, and tests the flags last. The customer's own flag comes first, so a
// held customer invoiced to itself gives OP_HELD_CUSTOMER.
int op_despatch_held(const char* order, const char* account, slcust_master* block, int reset) {
    app_context_scope context("op", "despatch_held", 10);
    if (reset) cache = held_cache{};
    if (!block || !block->open || block->handle < 0) return OP_HELD_NONE;

    const std::string order_text = account_of(order ? order : "", 10);
    const std::string wanted = account_of(account ? account : "", ACCOUNT_WIDTH + 1);
    // Saved before current changes. After an order of HELD, an order of BILLHELD (invoiced to
    // HELD) reads BILLHELD alone and copies HELD from previous.
    cache.previous = cache.current;
    int status = OP_HELD_NONE;
    std::string failing;
    // The new customer may be the last order's invoice customer, whose row is then at hand. A
    // blank account is kept out, since a cleared row would match it.
    if (wanted != account_of(cache.current) && wanted == account_of(cache.invoice) && !wanted.empty())
        cache.current = cache.invoice;
    // A blank account equals an empty cache, yet it must be looked up and not pass as found.
    if (wanted != account_of(cache.current) || wanted.empty()) {
        if (!read_customer(block->handle, wanted, cache.current)) {
            status = OP_HELD_CUSTOMER_MISSING;
            failing = wanted;
        }
    }
    if (status == OP_HELD_NONE) {
        const std::string invoice = account_of(cache.current.invoice_account, sizeof cache.current.invoice_account);
        // The row is cleared, or the invoice customer of the order before could hold this one.
        if (invoice.empty()) {
            cache.invoice = slcust_row{};
        } else if (invoice != account_of(cache.invoice)) {
            if (invoice == account_of(cache.previous))
                cache.invoice = cache.previous;
            else if (invoice == account_of(cache.current))
                cache.invoice = cache.current;
            else if (!read_customer(block->handle, invoice, cache.invoice)) {
                status = OP_HELD_INVOICE_MISSING;
                failing = invoice;
            }
        }
    }
    if (status != OP_HELD_NONE) {
        // After a failed read the rows no longer belong together, so the next call has to read
        // afresh.
        cache = held_cache{};
        if (block->popups) fpopmsg("cant_access_customer", failing, order_text);
        if (block->print_errors)
            print_refusal("error_customer", "error_customer", failing, "desp_order", order_text);
        return status;
    }

    const std::string customer = account_of(cache.current);
    if (has_yes(cache.current.despatch_held, sizeof cache.current.despatch_held)) {
        if (block->popups) fpopmsg("desp_despatch_held", customer, order_text);
        if (block->print_errors)
            print_refusal("desp_cust_error", "desp_customer", customer, "desp_order", order_text);
        return OP_HELD_CUSTOMER;
    }
    const bool invoice_held = has_yes(cache.invoice.despatch_held, sizeof cache.invoice.despatch_held);
    if (!account_of(cache.invoice).empty() && invoice_held) {
        const std::string invoice = account_of(cache.invoice);
        if (block->popups) fpopmsg("inv_despatch_held", invoice, customer, order_text);
        if (block->print_errors)
            print_refusal("inv_cust_error", "inv_customer", invoice, "desp_customer", customer, "inv_order",
                          order_text);
        return OP_HELD_INVOICE_CUSTOMER;
    }
    return OP_HELD_NONE;
}

int op_count_line_pages(const char* form, int handle, const char* key) {
    char position[RECORD_KEY_MAX + 1] = {};
    std::snprintf(position, sizeof position, "%s", key ? key : "");
    const std::string order(position, strnlen(position, 10));
    int count = 0;
    {
        errcode_kept kept;
        // Sets the position only: the result is not needed, as a row with this very key need not
        // exist. The row at the key itself is not counted, since the walk begins with the next
        // one.
        ARead(handle, DBI_EQUAL, position, 1, 0, nullptr, 0);
        char found[RECORD_KEY_MAX + 1] = {};
        // The ten characters are compared untrimmed, so key must carry the order number padded as
        // the index gives it back.
        while (ARead(handle, DBI_NEXT, found, 1, 0, nullptr, 0) >= 0 && std::string(found, strnlen(found, 10)) == order)
            ++count;
    }
    int total = 1;
    op_set_page_total(form, count, 1, &total);
    return total;
}

void op_set_page_total(const char* form, int count, int page, int* total) {
    // Integer division: 8 lines give 7 / 8 + 1 = 1 page, 9 give 8 / 8 + 1 = 2. No lines give -1 /
    // 8, which C++ cuts to 0, so one page.
    int pages = (count - 1) / OP_LINES_PER_PAGE + 1;
    if (pages < 1) pages = 1;
    *total = pages;
    op_show_page_count(form, page, pages);
}

void op_show_page_count(const char* form, int page, int total) {
    putfield(form, "page_count", fmsg("pages", std::to_string(page), std::to_string(total)));
}

int op_ask_f1_f9(const char* key) {
    fkeys(fmsg(key));
    // Must be lifted again before the return, or the next screen would still be limited to F1 and
    // F9.
    allowkey({KEY_F1, KEY_F9});
    int k = 0;
    do k = getkey();
    while (k != KEY_F1 && k != KEY_F9);
    allowkey({});
    return k == KEY_F9 ? 1 : 0;
}

void op_read_error(int status) {
    if (status == MISSING) {
        fpopmsg("prod_not_on_file");
        return;
    }
    if (status == LOCKED) {
        fpopmsg("record_in_use", "");
        return;
    }
    op_stock_error_exit(status);
}

// The rollback repeats until no transaction is open, so nested ones are undone too.
void op_stock_error_exit(int status) {
    const std::string text = fmsg("stock_error", std::to_string(status));
    // The open transaction is rolled back before the clerk is told, so that
    // no write waits on his answer.
    while (dbi_intrans()) dbi_abortx();
    fpopmsg("stock_error", std::to_string(status));
    // The fatal end lets go of this process's locks and ends with a
    // non-zero status.
    aborterr(text);
}

int op_check_label_type(const opdet_row* line, int check_type, int* field_out, int type_field, int number_field) {
    if (line->line_type[0] != 'P') return 1;
    if (check_type) {
        const std::string_view type(line->label_type, strnlen(line->label_type, sizeof line->label_type));
        if (type.find_first_of("LB") == std::string_view::npos) {
            if (field_out) *field_out = type_field;
            fpopmsg("invalid_labtype");
            return 0;
        }
    }
    char number[8];
    // Cut or padded to exactly five characters, so the loop reads no undefined byte. "12" becomes
    // "12   " and passes, and so does an empty field, as blanks are allowed in any place.
    std::snprintf(number, sizeof number, "%-*.*s", 5, 5,
                  std::string(line->no_of_labels, strnlen(line->no_of_labels, sizeof line->no_of_labels)).c_str());
    for (int i = 0; i < 5; ++i) {
        const unsigned char c = static_cast<unsigned char>(number[i]);
        if (!std::isdigit(c) && c != ' ') {
            if (field_out) *field_out = number_field;
            fpopmsg("invalid_lab_no");
            return 0;
        }
    }
    return 1;
}

namespace {

// The missing statistics are told once a run: a company opened anew starts
// one.
bool ec_stats_told = false;
[[maybe_unused]] const bool ec_stats_told_forgotten_on_open =
    (db_on_company_open("ec statistics told", [] { ec_stats_told = false; }), true);

}  // namespace

void op_set_ec_line_stats(op_ec_line_stats_fn fn) {
    hook_note("op_set_ec_line_stats", fn != nullptr);
    ec_line_stats = fn;
}

int op_line_ec_stats(const char* source_key, const opdet_row* line, const ophead_row* header,
                     const decimals_block* decimals, int move) {
    // Tested before the service, so a comment line or a company without EC trade gets -1 and no
    // message.
    if (line->line_type[0] == 'C' || !ec_trade_in_use()) return -1;
    if (!ec_line_stats) {
        // Said once a run: a back order of many lines would otherwise ask
        // the clerk for a key on every one of them. A run without a clerk
        // logs it: a pop-up would wait for a key nobody presses.
        if (!ec_stats_told) {
            if (st_settings().run_mode >= 2)
                runlog_write(fmsg("ec_stats_not_available"));
            else
                fpopmsg("ec_stats_not_available");
        }
        ec_stats_told = true;
        return 0;
    }
    return ec_line_stats(source_key, line, header, decimals, move) ? -1 : 0;
}

int op_is_nonstock_wh(const char* warehouse) {
    errcode_kept kept;
    // At most two characters are taken, and null becomes an empty code. A bare "d" counts as "d "
    // with its blank trimmed. "ds" is missing from the list because it can be a real warehouse.
    const std::string code(warehouse ? warehouse : "", warehouse ? strnlen(warehouse, 2) : 0);
    if (code == "d" || code == "d " || code == "dx" || code == "di") return 1;
    return ship_ds_pseudo_wh(code.c_str()) ? 1 : 0;
}

int op_is_blank_wh(const char* warehouse) {
    for (size_t i = 0; warehouse && i < 2 && warehouse[i]; ++i)
        if (warehouse[i] != ' ') return 0;
    return 1;
}

int op_line_in_opmem(const char* order, int line) {
    errcode_kept kept;
    const int handle = FileOpen(OPMEM_FILE, LOOKUP_SLOT);
    if (handle < 0) return 0;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order ? order : "");
    // A copy, because key is handed to the reads. All ten characters count, so "ORD1" padded with
    // blanks does not match "ORD1X".
    const std::string wanted(key, 10);
    opmem_row row{};
    int mode = DBI_EQUAL;
    // Moves to the order's place in the index. The result is not tested: the key holds the order
    // number alone, while a stored document number may go on with the line.
    ARead(handle, mode, key, 2, 0, &row, sizeof row);
    for (mode = DBI_NEXT; ARead(handle, mode, key, 2, 0, &row, sizeof row) >= 0;) {
        char number[11];
        std::snprintf(number, sizeof number, "%-10.10s",
                      std::string(row.document_number, strnlen(row.document_number, 10)).c_str());
        if (wanted != number) break;
        const std::string_view text(row.second_reference, strnlen(row.second_reference, sizeof row.second_reference));
        if (!trim(text).empty() && std::atoi(std::string(text).c_str()) == line) return 1;
    }
    return 0;
}

double opdord_cost_components(const char* cost_break, const stock_movement& s) {
    if (!cost_break || _scomp(cost_break, "") == 0) return s.value;
    double cost = 0;
    for (const char* c = cost_break; *c; ++c) {
        switch (*c) {
            case 'L': cost += s.labour; break;
            case 'O': cost += s.overhead; break;
            case 'S': cost += s.outwork; break;
            // Material has no field of its own. With value 10, labour 2, overhead 1.5 and outwork
            // 0.25, "M" gives 6.25.
            case 'M': cost += s.value - s.labour - s.overhead - s.outwork; break;
            default: break;
        }
    }
    return cost;
}

void op_scale_line(const stock_row* stock, double quantity, const stock_settings* settings, stock_movement* move) {
    // The value comes in as the cost of one unit and is left unrounded, while the parts are
    // rebuilt from the stock row. A second call on the same movement would multiply the value
    // again.
    move->value *= quantity;
    const int dp = settings->value_dp;
    if (settings->cost_type == 'S') {
        move->labour = pellround(quantity * stock->standard_labour, dp, 0);
        move->overhead = pellround(quantity * stock->standard_ohead, dp, 0);
        move->outwork = pellround(quantity * stock->standard_subcon, dp, 0);
    } else if (settings->cost_type == 'C') {
        move->labour = pellround(quantity * stock->current_labour, dp, 0);
        move->overhead = pellround(quantity * stock->current_overhead, dp, 0);
        move->outwork = pellround(quantity * stock->current_subcontrac, dp, 0);
    }
}

void op_audit_credit_override(const ophead_row* header) {
    // The audit takes a character pointer, so the row is passed as its raw bytes.
    AuditSpecialEvent("OPCREDOVER", reinterpret_cast<const char*>(header));
}
