// The erase of an order line and the project codes of lines.
#include "common/orders/order_line_erase/order_line_erase.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/forward_orders/line_stock_reads.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_stock/order_stock.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/projects/project_codes/project_code_levels.h"
#include "common/screens/cost_helpers/cost_sources.h"
#include "common/screens/extended_texts/extended_texts.h"
#include "common/screens/updates/updlist.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_reservations/reservations.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/supersession/supersession.h"
#include "common/tax/ec_trade/ec_party.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/extensions/fx_switches.h"
#include "records/services/using.h"
#include "tables/line_codes.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

constexpr int OPDETPR_FILE = 381;
constexpr int OPDETH_FILE = 626;
constexpr int LINE_KEY_CHARS = 14;

oi_erase_step_fn steps[OI_ERASE_STEPS] = {};

// The registered step's answer, or fallback when none is registered.
int run_step(oi_erase_step step, order_entry_context& context, line_entry_work& work, product_work& product,
             int fallback) {
    return steps[step] ? steps[step](context, work, product) : fallback;
}

std::string key_text(const char* line_key) {
    char key[LINE_KEY_CHARS + 1];
    std::snprintf(key, sizeof key, "%-14.14s", line_key ? line_key : "");
    return key;
}

std::string line_key_of(const opdet_row& line) { return std::string(field_text(line.line_key, LINE_KEY_CHARS)); }

bool value_unit(const char* unit) { return std::strncmp(unit, "*value", 6) == 0; }

// The quantity decimals of the stock record: its own digit, else STQTYDEC.
int stock_decimals(const stock_row& stock) {
    const char c = stock.number_of_dp[0];
    if (c >= '0' && c <= '9') return c - '0';
    return syskey_int("STQTYDEC", "00");
}

// Erases the row of key in the catalogue table file (slot 2) when it is
// there. 0 when erased or missing, else the status.
int erase_if_there(int file, const std::string& key) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    const int handle = FileOpen(file, 2);
    if (handle < 0) return handle;
    const int read = ARead(handle, DBI_EQUAL, k, 1, 1, nullptr, 0);
    if (read == MISSING) return 0;
    if (read < 0) return read;
    return AErase(handle) < 0 ? errcode : 0;
}

// Reads the stock record of the line's before-image stock key into the
// product work area for the reversal. 1 read; 0 when the erase must stop
// (locked under DA0651). Other failures end the program as a stock error.
int reversal_stock_read(order_entry_context& context, line_entry_work& work, product_work& product) {
    const int handle = context.handles->stock;
    dbi_unlock(handle, 0);
    std::snprintf(product.stock_key, sizeof product.stock_key, "%s", work.image.stock_key);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-22.22s", work.image.stock_key);
    if (using_da0651()) {
        if (context.mode & 1) {
            if (ARead(handle, DBI_EQUAL, key, 1, 0, &product.stock, sizeof product.stock) < 0)
                op_stock_error_exit(errcode == MISSING ? -2 : errcode);
            return 1;
        }
        const int status = ARead(handle, DBI_EQUAL, key, 1, 1, &product.stock, sizeof product.stock);
        if (status == LOCKED) {
            fpopmsg("record_locked", std::string(rtrim(key)));
            return 0;
        }
        if (status < 0) op_stock_error_exit(status);
        return 1;
    }
    if (!oi_stock_read_locked(handle, product.stock, key, 0)) op_stock_error_exit(-2);
    return 1;
}

// A dependent row that could not be erased stops the erase with its status.
int erase_failed(int status) {
    fpopmsg("line_erase_failed", status);
    return 0;
}

// True when next is the corrected half of the reversed pair that line
// leads: same order, a product line, the same warehouse and product, and
// no reversal mark.
bool corrected_half(const opdet_row& line, const opdet_row& next) {
    return std::strncmp(line.line_key, next.line_key, 10) == 0 && next.line_type[0] == 'P' &&
           field_same(line.warehouse, next.warehouse) && field_same(line.product, next.product) &&
           (next.reversed_mark == ' ' || next.reversed_mark == '\0');
}

// The answer of a feature switch by name; 0 when it is not known.
int switch_on(const char* name) {
    const fx_switch_fn fn = fx_switch_find(name);
    return fn ? fn() : 0;
}

// The features in force whose rows of a line their own erase steps take
// away (each step is registered by its feature). EC trade counts as in use
// wherever the ledgers' extension tables open, whether or not the line has
// an EC row: its step is called when registered and is no reason to refuse.
bool templates_in_force() { return IsProjectInstalled(476) != 0; }
bool lots_in_force() { return IsProjectInstalled(740) != 0; }
bool transport_in_force(const order_entry_context& context, const opdet_row& line) {
    if (!using_da0746_da0820()) return false;
    const char back_to_back =
        static_cast<char>(std::toupper(static_cast<unsigned char>(context.header->back_to_back[0])));
    return line.works_order_flag[0] == 'C' || back_to_back == 'Y' || back_to_back == 'C';
}
bool discounts_in_force() { return using_da0514_da0864() != 0; }

// True when a feature in force for the line has no erase step registered:
// the delete would leave that feature's rows of the line behind, so it is
// refused before anything changes.
bool feature_step_missing(const order_entry_context& context, const opdet_row& line) {
    return (templates_in_force() && !steps[OI_STEP_TEMPLATES]) || (lots_in_force() && !steps[OI_STEP_LOTS]) ||
           (transport_in_force(context, line) && !steps[OI_STEP_TRANSPORT]) ||
           (discounts_in_force() && !steps[OI_STEP_DISCOUNTS]);
}

// The before-values of the work area's line as it stands on file.
void take_image(line_entry_work& work, int mode) {
    const opdet_row& l = work.line;
    const bool order_entry = (mode & 2) != 0;
    line_image& i = work.image;
    i = line_image{};
    i.ordered_qty = l.ordered_qty;
    i.second_qty = order_entry ? l.allocated_qty : l.despatched_qty;
    i.unit_cost = l.unit_cost;
    i.line_value = l.net_value;
    i.sell_ordered_qty = l.sell_ordered_qty;
    i.sell_second_qty = order_entry ? l.sell_allocated_qty : l.sell_despatched_qty;
    i.unit_factor = l.unit_factor;
    field_set(i.unit_operator, field_text(l.unit_operator));
    field_set(i.unit, std::string(field_text(l.unit)).substr(0, 6));
    field_set(i.line_type, field_text(l.line_type));
    field_set(i.line_state, field_text(l.line_state));
    field_set(i.bundle_link, field_text(l.bundle_link));
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, field_text(l.warehouse), field_text(l.product));
    field_set(i.stock_key, key);
    if (mode & (0x800 | 0x1000)) field_set(i.return_code, field_text(work.line_x.update_stk));
    if (!order_entry) field_set(i.credited_order, field_text(l.credited_order));
}

// The delete of one line once confirmed: EC row, erase, row and header,
// in one transaction (joining the caller's): a step that stops aborts it,
// so that no stock is given back for a line that stays. -1 done, 0
// stopped. Without the save of the deleted line (the header step) or the
// blanking of its row nothing is done: "erase_not_available".
int delete_confirmed(order_entry_context& context, line_entry_work& work, product_work& product) {
    if (!steps[OI_STEP_HEADER_UPDATE] || (!context.original_orders && !steps[OI_STEP_BLANK_ROW]) ||
        feature_step_missing(context, work.line)) {
        fpopmsg("erase_not_available");
        return 0;
    }
    dbi_transaction txn;
    if (ec_trade_in_use()) run_step(OI_STEP_EC_ROW, context, work, product, -1);
    if (!oi_erase_line(context, work, product)) return 0;
    if (!context.original_orders) run_step(OI_STEP_BLANK_ROW, context, work, product, -1);
    if (!run_step(OI_STEP_HEADER_UPDATE, context, work, product, 0)) return 0;
    return txn.commit() < 0 ? erase_failed(errcode) : -1;
}

}  // namespace

const char* oi_detpr_text(const char* line_key) {
    static opdetpr_row row;
    row = opdetpr_row{};
    if (!using_pr_da0558()) return row.project;
    errcode_kept kept;
    const std::string path = oi_order_table_path("opdetpr.m");
    dbi_handle detpr;
    AOpen(path.c_str(), nullptr, 0, detpr.out(), 0, 0);
    const int handle = detpr.get();
    if (handle < 0) return row.project;
    std::string key = key_text(line_key);
    if (ARead(handle, DBI_EQUAL, key.data(), 1, 0, &row, sizeof row) < 0) row = opdetpr_row{};
    return row.project;
}

int oi_detpr_write(const char* line_key, const char* project_code) {
    if (!using_pr_da0558()) return -1;
    const std::string path = oi_order_table_path("opdetpr.m");
    dbi_handle detpr;
    AOpen(path.c_str(), nullptr, 1, detpr.out(), 1, 0);
    const int handle = detpr.get();
    if (handle < 0) return 0;
    const std::string key = key_text(line_key);
    opdetpr_row row{};
    row_lock_policy policy;
    policy.popup = "record_in_use";
    policy.popup_text = key.c_str();
    policy.clerk_waits = true;
    const int read = wait_for_row_lock(
        [&] {
            char k[RECORD_KEY_MAX + 1] = {};
            std::snprintf(k, sizeof k, "%s", key.c_str());
            return ARead(handle, DBI_EQUAL, k, 1, 1, &row, sizeof row);
        },
        policy);
    int status = 0;
    if (read == MISSING) {
        row = opdetpr_row{};
        field_set(row.line_key, key);
        field_set(row.project, project_code ? project_code : "");
        status = AWrite(handle, &row, sizeof row, 0);
    } else if (read >= 0) {
        field_set(row.project, project_code ? project_code : "");
        status = ARewrite(handle, &row, sizeof row, 1);
    } else {
        status = read;
    }
    dbi_unlock(handle, 0);
    detpr.reset();
    errcode = status;
    return status < 0 ? 0 : -1;
}

double oi_project_reserved_qty(const char* stock_key, const char* project_code) {
    if (!using_pr_da0558() || !project_code || rtrim(project_code).empty()) return 0;
    int status = 0;
    const double qty = st_resv_project_qty(stock_key, project_code, &status);
    return status == 0 ? qty : 0;
}

void oi_project_code_browse(char* code) {
    if (!using_pr_da0558()) {
        code[0] = '\0';
        return;
    }
    project_code_browse(code, nullptr);
}

int oi_erase_line(order_entry_context& context, line_entry_work& work, product_work& product) {
    const bool templates = templates_in_force();
    opdet_row& line = work.line;
    const int mode = context.mode;
    const bool stock_control = context.stock_installed && *context.stock_installed == -1;
    if (line.line_type[0] == 'P' && stock_control && ((mode & 0x10) || ((mode & 1) && !value_unit(line.unit)))) {
        if (!reversal_stock_read(context, work, product)) return 0;
        if (mode & 2) {
            work.step_switch = -1;
            work.update_switch = -1;
            // The quantities the line holds on file (its before-values)
            // leave the stock record before the line is released: a
            // deleted line holds nothing.
            oi_reverse_line(context, work, product, 6);
            const bool to_list = updlist_enabled() && updlist_active();
            if (!to_list && oi_stock_rewrite(context.handles->stock, product.stock) < 0)
                return erase_failed(errcode);
            oi_reverse_line(context, work, product, 1);
        } else {
            const int kind = (mode & 8) ? 3 : 4;
            line.despatched_qty = pellround(line.despatched_qty, stock_decimals(product.stock), 0);
            bool reverse = !(mode & 0x200) && line.despatched_qty != 0;
            if (reverse && (IsProjectInstalled(611) || switch_on("using_da0263")) && (mode & (0x800 | 0x1000)))
                reverse = work.line_x.update_stk[0] == 'y';
            if (reverse && oi_reverse_line(context, work, product, kind) == -2 && using_da0651()) return 0;
        }
    }
    work.step_switch = -1;
    if (mode & 2) {
        field_set(line.line_type, "D");
        line.ordered_qty = line.allocated_qty = line.despatched_qty = 0;
        line.list_price = line.net_price = line.discount = line.unit_cost = line.unit_weight = 0;
        std::memset(reinterpret_cast<char*>(&line) + 499, 0, 64);
    }
    const std::string key = line_key_of(line);
    if (syskey_yes("PR_INSTAL", "00")) {
        const int status = erase_if_there(OPDETPR_FILE, key);
        if (status < 0) return erase_failed(status);
    }
    if (templates) run_step(OI_STEP_TEMPLATES, context, work, product, -1);
    if (IsProjectInstalled(720)) {
        const int status = xtext_delete_line(key.c_str());
        if (status < 0 && status != MISSING) return erase_failed(status);
    }
    // Lots that could not be erased stop the delete (the step told why).
    if (lots_in_force() && !run_step(OI_STEP_LOTS, context, work, product, -1)) return 0;
    if (transport_in_force(context, line)) run_step(OI_STEP_TRANSPORT, context, work, product, -1);
    if (discounts_in_force()) run_step(OI_STEP_DISCOUNTS, context, work, product, -1);
    if (using_da0619()) {
        const int status = erase_if_there(OPDETH_FILE, key);
        if (status < 0) return erase_failed(status);
    }
    return -1;
}

int oi_delete_line(order_entry_context& context, line_entry_work& work, product_work& product) {
    fkeys("");
    const bool originals = context.original_orders != 0;
    if (originals && work.line_key[0]) {
        if (!steps[OI_STEP_ORIGINAL_CHECK]) {
            fpopmsg("erase_not_available");
            return 0;
        }
        if (!run_step(OI_STEP_ORIGINAL_CHECK, context, work, product, 0)) return 0;
    }
    const opdet_row& line = work.line;
    // A component leaves only with its whole bundle.
    const bool component = !trim(field_text(line.bundle_link)).empty();
    if (line.line_type[0] == 'B' || line.line_type[0] == 'b' || component) {
        fpopmsg("erase_bundle");
        if (!AConfirmErase(context.handles->line, 0, opdet_line_number(line))) return 0;
        if (!steps[OI_STEP_BUNDLE_ERASE]) {
            fpopmsg("erase_not_available");
            return 0;
        }
        return run_step(OI_STEP_BUNDLE_ERASE, context, work, product, 0) ? -1 : 0;
    }
    if (!AConfirmErase(context.handles->line, 0, opdet_line_number(line))) return 0;
    if (!delete_confirmed(context, work, product)) return 0;
    if (originals) return run_step(OI_STEP_ORIGINAL_AFTER, context, work, product, 0);
    if ((context.mode & 0x200) && line.line_type[0] == 'P' && line.reversed_mark == 'X') {
        // The new half of a corrected pair follows its reversed half.
        opdet_row next{};
        opdet_x next_x{};
        const std::string order(field_text(line.line_key, 10));
        if (opdet_next(context.handles->line, order.c_str(), opdet_line_number(line), next, next_x) &&
            corrected_half(line, next)) {
            const line_entry_work kept = work;
            work.line = next;
            work.line_x = next_x;
            take_image(work, context.mode);
            ++work.current_row;
            const int done = delete_confirmed(context, work, product);
            // The header step normally erases the row with the line; one
            // it left is erased here.
            opdet_row left{};
            opdet_x left_x{};
            const int number = opdet_line_number(next);
            const bool there = done && opdet_read(context.handles->line, order.c_str(), number, 0, left, left_x) == 1;
            const int erased = !there || opdet_erase(context.handles->line, order.c_str(), number);
            work = kept;
            if (!done) return 0;
            if (!erased) return erase_failed(errcode);
        }
    }
    return -1;
}

void oi_set_erase_step(oi_erase_step step, oi_erase_step_fn fn) {
    if (step < 0 || step >= OI_ERASE_STEPS) return;
    const std::string name = "oi_set_erase_step:" + std::to_string(static_cast<int>(step));
    hook_note(name.c_str(), fn != nullptr);
    steps[step] = fn;
}
