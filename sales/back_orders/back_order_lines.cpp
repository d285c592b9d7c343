// The services of the back-order line split: which lines take part, what
// stays on the original order, the comment lines, and the companions of a
// line (texts, history rows, fixed-asset templates) that follow it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <cstdlib>
#include <algorithm>

#include "common/orders/line_values/line_values.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/original_orders/original_orders.h"
#include "common/screens/extended_texts/extended_texts.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/services/using.h"
#include "sales/back_orders/back_orders.h"
#include "sales/back_orders/back_orders_internal.h"
#include "sales/line_templates/line_templates.h"
#include "extensions/projects_works.h"
#include "tables/fixed_assets.h"
#include "tables/sales_invoice_ledger.h"
#include "tables/cost_helpers.h"
#include "tables/original_orders.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"

namespace {

// Decides line by line how a sales order is split and carries the dependent rows along, while the
// run that walks the order does most of the line rewriting. For an ordinary line the walk calls
// opback_bundle_follow, then opback_line_selected, then opback_keep_line, and only then moves
// texts and templates. A line key is the order number padded to ten characters plus four for the
// line, so companions are found by key alone. Return values differ: the yes/no tests answer -1 for
// yes, but the copying, moving and deleting functions use -1 for failure.
constexpr int OPDETH_FILE = 626;
constexpr int HISTORY_SLOT = 2;      // rows read with lock and erased
constexpr int ORDER_NUMBER_WIDTH = 10;
constexpr int LINE_KEY_WIDTH = 14;

}  // namespace

// Erases the history rows whose link key starts with the given order or line key and returns how
// many went, 0 when there were none. On -1 some rows may already be erased, so the caller has to
// roll back; the run ends the program for that.
int opback_delete_history(const char* key) {
    // A key of up to ten characters is an order number: its ten-character
    // form, so that order 6000 does not take the history of 6000/1.
    const std::string text(key ? key : "");
    char prefix[LINE_KEY_WIDTH + 1] = {};
    if (text.size() > ORDER_NUMBER_WIDTH)
        std::snprintf(prefix, sizeof prefix, "%-14.14s", text.c_str());
    else
        std::snprintf(prefix, sizeof prefix, "%-10.10s", text.c_str());
    const size_t width = std::strlen(prefix);
    const int handle = FileOpen(OPDETH_FILE, HISTORY_SLOT);
    if (handle < 0) return -1;
    int erased = 0;
    char k[RECORD_KEY_MAX] = {};
    std::snprintf(k, sizeof k, "%s", prefix);
    opdeth_row row{};
    // The equal read positions the handle at the first key not below the
    // prefix; each row is then read again with lock before its erase.
    int status = ARead(handle, DBI_EQUAL, k, 1, 0, &row, sizeof row);
    // A ten-character prefix is shorter than a full line key, so the equal read normally finds no
    // exact match and only sets the position for this step.
    if (status < 0) status = ARead(handle, DBI_NEXT, k, 1, 0, &row, sizeof row);
    while (status >= 0) {
        // Rows arrive in key order, so the first one with another prefix ends the search.
        if (std::strncmp(row.link_key, prefix, width) != 0) break;
        char own[RECORD_KEY_MAX] = {};
        std::snprintf(own, sizeof own, "%s", row.link_key);
        status = wait_for_row_lock([&] { return ARead(handle, DBI_EQUAL, own, 1, 1, &row, sizeof row); },
                                   row_lock_policy{});
        // The row is no longer there under its key, so it is neither counted nor treated as a
        // failure, and the walk goes on to the next key.
        if (status == MISSING) {
            status = ARead(handle, DBI_NEXT, k, 1, 0, &row, sizeof row);
            continue;
        }
        if (status < 0) break;
        if (AErase(handle) < 0) {
            dbi_unlock(handle, 0);
            return -1;
        }
        ++erased;
        status = ARead(handle, DBI_NEXT, k, 1, 0, &row, sizeof row);
    }
    // Running out of keys is the normal end; any other negative status, such as a lock that was
    // not obtained, is a failure.
    if (status < 0 && status != ENDFILE && status != MISSING) {
        dbi_unlock(handle, 0);
        return -1;
    }
    errcode = 0;
    return erased;
}

bool opback_differ(double a, double b) {
    const double x = a + 5e-11;
    const double y = b + 5e-11;
    return x - y > 1e-8 || y - x > 1e-8;
}

bool opback_comment(const opdet_row& line) { return line.line_type[0] == 'C'; }

bool opback_attached_comment(const opdet_row& line, const opdet_x& x) {
    return opback_comment(line) && using_project("DA0431", 0) &&
           (x.attach_comment_to[0] == 'p' || x.attach_comment_to[0] == 'n');
}

// Settles whether a line takes part in two steps: the run type gives a first answer from the line
// state or quantities, then comments and back-to-back lines get rules of their own. bundle_follows
// must be the flag opback_bundle_follow left, and comments_follow tells whether the neighbouring
// line was taken. In a despatch-difference run, 10 ordered and 10 despatched leaves the line out;
// 10 and 7 takes it.
int opback_line_selected(const opdet_row& line, int run_type, int bundle_follows, const opdet_x& x,
                         int comments_follow) {
    const bool comment = opback_comment(line);
    const char indicator = line.line_state[0];
    bool take = false;
    switch (run_type) {
        case OPBACK_RELEASE:
            take = indicator == 'B' || comment || x.partial_release[0] != 'Y';
            break;
        case OPBACK_ORDER_ENTRY:
            take = indicator == 'B' || comment;
            break;
        case OPBACK_DESPATCH:
            take = indicator != 'D';
            break;
        case OPBACK_DESPATCH_DIFF:
            take = comment || opback_differ(line.ordered_qty, line.despatched_qty);
            break;
        default:
            take = false;
    }
    if (comment) {
        const bool belongs = !trim(field_text(line.bundle_link)).empty();
        // An attached comment follows its neighbour whatever the run type answered, so this test
        // comes before the bundle and OPBACKCOMM rules. Those two can only turn a yes into a no.
        if (opback_attached_comment(line, x))
            take = comments_follow != 0;
        else if (!belongs && !syskey_yes("OPBACKCOMM", "00"))
            take = false;
        else if (belongs && !bundle_follows)
            take = false;
    } else if (take && using_project("DA0349", 0) && syskey_yes("OPNOMORE", "00") && opback_b2b_po_set(line)) {
        take = false;  // its purchase order line is under way: no more is ordered
    }
    return take ? -1 : 0;
}

// Only a 'B' type line changes the flag; other lines leave it alone, so it still holds for the
// comments linked to that bundle further down. Call it for each line in order, before
// opback_line_selected.
void opback_bundle_follow(const opdet_row& line, int run_type, int* flag) {
    if (!flag || line.line_type[0] != 'B') return;
    const char indicator = line.line_state[0];
    const bool follows = ((run_type == OPBACK_RELEASE || run_type == OPBACK_ORDER_ENTRY) && indicator == 'B') ||
                         (run_type == OPBACK_DESPATCH && indicator != 'D');
    *flag = follows ? -1 : 0;
}

// Tells whether the original order keeps the line, and sets the state of a kept one. The line is
// changed in place, so a caller needing the state as read must copy it first, as split_line does.
// In order entry, 10 ordered with 4 allocated stays; the caller then cuts it to 4 and puts 6 on
// the back order. With 0 allocated it goes.
int opback_keep_line(int mode, int run_type, opdet_row& line) {
    if (run_type == OPBACK_RELEASE && mode == OPBACK_MAKE) return 0;
    if (run_type == OPBACK_DESPATCH || run_type == OPBACK_DESPATCH_DIFF) {
        if (!opback_differ(line.despatched_qty, 0)) return 0;
        field_set(line.line_state, "D");
        return 1;
    }
    if (!opback_differ(line.allocated_qty, 0)) return 0;
    field_set(line.line_state, " ");
    return 1;
}

// Despatch runs value a line by its allocated selling quantity, not the stored net value: 4 at
// 2.50 gives 10.00, less VAT when the price includes it. The walk uses this for the order total
// and the kept lines alike, so the two can be set against each other when the order discount is
// shared out.
double opback_line_value(opdet_row& line, const ophead_row&, int run_type, int decimals, const opdet_x* x) {
    double value = line.net_value;
    if (run_type == OPBACK_DESPATCH || run_type == OPBACK_DESPATCH_DIFF) {
        value = line.sell_allocated_qty * line.sell_net_price;
        if (line.vat_inclusive[0] == 'Y') value -= line_vat_amount(value, &line, decimals, x);
    }
    return value_unless_b_line(&line, value);
}

// The comment takes over the key of the line it replaces, so that line must be erased first, as
// erase_line does. Returns 0 when the comment cannot be written.
int opback_full_back_comment(int line_handle, const opdet_row& line) {
    opdet_row row{};
    opdet_x x{};
    std::memcpy(row.line_key, line.line_key, sizeof row.line_key);
    field_set(row.warehouse, "di");
    field_set(row.line_type, "C");
    const std::string warehouse(rtrim(field_text(line.warehouse)));
    const std::string product(rtrim(field_text(line.product)));
    const std::string description(rtrim(field_text(line.description)));
    int qty_dp = std::atoi(std::string(trim(field_text(line.stock_qty_decs))).c_str());
    // atoi would read a blank field as 0 decimals, so blank is tested separately and takes the
    // STQTYDEC setting.
    if (trim(field_text(line.stock_qty_decs)).empty()) qty_dp = std::atoi(syskey_get("STQTYDEC", "00"));
    char quantity[32] = {};
    std::snprintf(quantity, sizeof quantity, "%20.*f", qty_dp, line.ordered_qty);
    field_set(row.long_description, fmsg("prod_full_backord", warehouse, product, description,
                                         std::string(trim(quantity))));
    field_set(row.tran_code1, "Fully back");
    field_set(row.tran_code2, warehouse);
    field_set(row.product, product);
    field_set(row.description, description);
    field_set(row.rate_code, quantity);
    if (!opdet_write(line_handle, row, x)) return 0;
    opdetl_row legal{};
    std::memcpy(legal.line_key, row.line_key, sizeof legal.line_key);
    lp_record_write(LP_WRITE_ADD, 1, &legal, LP_ORDER_LINE);
    errcode = 0;
    return -1;
}

int opback_copy_header_texts(const char* new_order, const char* old_order) {
    return xtext_copy_header(XTEXT_ORDER_HEADER, new_order, old_order) == 0 ? 0 : -1;
}

// The texts pass through a list that is destroyed on success and failure alike; nothing is saved
// when the load fails.
int opback_copy_line_texts(const char* new_key, const char* old_key) {
    ll_list list{};
    xtext_list_init(&list);
    int status = xtext_load_line(&list, old_key);
    if (status == 0) status = xtext_save_line(&list, new_key);
    ll_destroy(&list);
    return status == 0 ? 0 : -1;
}

namespace {

std::string opback_key14(const char* key) {
    char out[16];
    std::snprintf(out, sizeof out, "%-14.14s", key ? key : "");
    return out;
}

}  // namespace

// Moves the template links from position kept up to count to the new line: with kept 2 and count
// 5, the third, fourth and fifth codes go. Returns the number of links written, which the caller
// stores as the new line's template count. A -1 can come after some links have moved, so the
// caller must roll back.
int opback_move_templates(const char* old_key, double kept, int count, const char* new_key) {
    if (kept >= count) return 0;
    const std::string from = opback_key14(old_key);
    const std::string to = opback_key14(new_key);
    // The codes are listed before any link is erased, so positions do not shift during the loop.
    const std::vector<std::string> codes = opdet_line_template_codes(from.c_str());
    const std::vector<std::string> there = opdet_line_template_codes(to.c_str());
    int moved = 0;
    // A fractional quantity is cut down, 2.5 to 2, matching the whole number keep_line leaves on
    // the original.
    const size_t first = kept < 0 ? 0 : static_cast<size_t>(kept);
    for (size_t i = first; i < codes.size() && i < static_cast<size_t>(count); ++i) {
        const std::string& code = codes[i];
        const int links = FileOpen(OPDET_TEMPLATE_LINK_FILE, 1);
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-14.14s%-8.8s", from.c_str(), code.c_str());
        opdettp_row link{};
        if (links < 0 || dbi_read(links, DBI_EQUAL, key, 1, 1, &link, static_cast<int>(sizeof link)) < 0 ||
            dbi_erase(links, 0) < 0)
            return -1;
        // A code the new line already has loses its old link but gets no second one and is not
        // counted.
        if (std::find(there.begin(), there.end(), code) == there.end()) {
            if (opdet_template_link_write(to, code) < 0) return -1;
            ++moved;
        }
        fatemp_row t{};
        fatemp_x x{};
        const int status = opdet_template_read_locked(code, t, x, "template_locked");
        if (status == LOCKED) return -1;
        if (status < 0) continue;
        // The template follows its unit to the new line.
        field_set(t.invoice_no, std::string(rtrim(to.substr(0, 10))).c_str());
        field_set(t.batch_ref, to.substr(10, 4).c_str());
        field_set(x.fat_orderkey, to.c_str());
        if (opdet_template_rewrite(t, x) < 0) return -1;
    }
    errcode = 0;
    return moved;
}

// Finds the original-order record of a line that still has something to move. reference may be
// null; otherwise it needs OO_LINE_KEY + 1 characters and comes back empty when the answer is 0.
int opback_line_oo_ref(int oo_handle, const opdet_row& line, int, char* reference) {
    if (reference) reference[0] = 0;
    if (oo_handle < 0 || opback_comment(line)) return 0;
    // Something of the line is still to leave its original order: a line
    // despatched in full or cancelled to nothing has nothing to move.
    if (!opback_differ(line.ordered_qty, 0) || !opback_differ(line.ordered_qty, line.despatched_qty)) return 0;
    char key[OO_KEY_BUFFER];
    std::snprintf(key, sizeof key, "%.14s", line.line_key);
    const auto records = oo_rows_with_key(oo_handle, 1, key);
    if (records.empty()) return 0;
    if (reference) std::snprintf(reference, OO_LINE_KEY + 1, "%.14s", records.front().line_key);
    return -1;
}

// Stops at the first open line, stepping on by the number of the line just read.
int oo_order_has_open_lines(int line_handle, int oo_handle, const char* number) {
    errcode_kept kept;
    if (oo_handle < 0 || !number) return 0;
    opdet_row line{};
    opdet_x x{};
    int after = 0;
    while (opdet_next(line_handle, number, after, line, x)) {
        after = opdet_line_number(line);
        if (opback_line_oo_ref(oo_handle, line, OPBACK_ORDER_ENTRY, nullptr)) return -1;
    }
    return 0;
}

// Tests for the key without a lock and without fetching the row. Any negative status counts as not
// there, and a null key is looked up as an empty one.
int opback_key_exists(int handle, const char* key) {
    errcode_kept kept;
    char k[RECORD_KEY_MAX] = {};
    std::snprintf(k, sizeof k, "%s", key ? key : "");
    return ARead(handle, DBI_EQUAL, k, 1, 0, nullptr, 0) >= 0 ? -1 : 0;
}
