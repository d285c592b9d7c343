// The save of an order line with the rows that hang off it: the line row
// and its extension struct, the rate stamp, memo lines, the price audit,
// the line-history row, the transport demand and, through the registered
// services, the rows of switched features.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/vat/vat.h"
#include "common/orders/order_input/order_input_services.h"
#include "common/orders/order_memos/order_memos.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_tax/aus_order_tax.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/tax/ec_trade/ec_party.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_price/price_support.h"
#include "sales/line_product/line_product.h"
#include "sales/line_save/line_save.h"
#include "sales/line_save/line_save_internal.h"
#include "tables/cost_helpers.h"
#include "tables/sales_line_save.h"

namespace {

// Only the pointer is kept, so the registered table must outlive its use here. Null means that no
// services are registered.
const opdet_save_services* services = nullptr;

constexpr int OPDETH_FILE = 626;

// Gives -1 unless order entry holds an open line table; a handle of 0 counts as none.
int line_handle(const order_entry_context& context) {
    return context.handles && context.handles->line > 0 ? context.handles->line : -1;
}

bool order_entry(const order_entry_context& context) { return (context.mode & OPMODE_ORDER_ENTRY) != 0; }

char line_type(const opdet_row& line) { return line.line_type[0]; }

// Both letter cases mark a bundle header, so test through this function and not against 'B' alone.
bool bundle_header(const opdet_row& line) { return line_type(line) == 'B' || line_type(line) == 'b'; }

// A companion row that could not be written is shown with its status; the
// line itself stays stored.
void companion_status(int status) {
    if (status == 0) return;
    errcode_kept kept;
    fpopmsg("companion_write_failed", std::to_string(status));
}

// Copies the fixed-length key and adds the terminator itself, so out needs room for OPDET_KEY_SIZE
// bytes.
void line_key_text(const opdet_row& line, char* out) {
    std::memcpy(out, line.line_key, OPDET_KEY_SIZE - 1);
    out[OPDET_KEY_SIZE - 1] = '\0';
}

// The warehouse and product of the line as one stock key.
std::string stock_key_of(const opdet_row& line) {
    // Both parts are cut and padded to fixed widths, so W1 and SHIRT become 22 characters with the
    // product starting at the third. Without the padding, keys would not match those of the stock
    // records.
    char key[LINE_STOCK_KEY_SIZE];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", std::string(field_text(line.warehouse)).c_str(),
                  std::string(field_text(line.product)).c_str());
    return key;
}

// 1. The rate of a foreign-currency order stamped on the line.
void stamp_rate(const order_entry_context& context, line_entry_work& work) {
    if (!context.currency || rtrim(field_text(context.currency->code)).empty()) return;
    const char type = line_type(work.line);
    // Service lines take the current rate at each save. Other lines take it when new or when their
    // stock key changed, so a mere quantity change keeps the rate stamped earlier. Comment lines
    // are not stamped.
    const bool stamp = type == 'S' || ((work.read_row == 0 || opdet_stock_key_changed(work)) && type != 'C');
    if (!stamp) return;
    if (using_da0659()) {
        // The single rate that takes the order currency into the base
        // currency; without a rate the line carries none.
        rate_record rate{};
        if (!opdet_order_rate(context, &rate, 0)) return;
        const char* op = curr_rate_operator(&rate);
        // The operator is stored with the rate, as the number alone does not tell whether to
        // multiply or divide. Anything other than '*' is stored as '/'.
        oi_line_key_set_qty(curr_effective_rate(&rate), op[0] == '*' ? '*' : '/', 9, work.line.rate_code);
        return;
    }
    const char op = '/';
    // A rate of 0 is stamped as 1, which keeps a later division by it harmless.
    const double rate = context.currency->rate == 0 ? 1 : context.currency->rate;
    oi_line_key_set_qty(rate, op, 9, work.line.rate_code);
}

// The line's key in the row-key slot of its row on the line screen.
void put_row_key(const line_entry_work& work) {
    char slot[ROW_KEY_SIZE] = {};
    // The copy stops one byte short of the smaller size, so the zeroed slot stays terminated
    // whichever of the two keys is longer.
    std::memcpy(slot, work.line.line_key, std::min<size_t>(OPDET_KEY_SIZE - 1, ROW_KEY_SIZE - 1));
    oi_row_key_slot(work.current_row, slot, ROW_SLOT_PUT);
}

// The customs account and rate of the line's VAT code (or of the default
// code) go into the line's extension columns.
void customs_duty(line_entry_work& work) {
    if (!using_da0515()) return;
    errcode_kept kept;
    char code[8] = {};
    std::snprintf(code, sizeof code, "%s", std::string(rtrim(field_text(work.line.vat_code))).c_str());
    // A line without a VAT code falls back on the system key, cut to three characters.
    if (!code[0]) std::snprintf(code, sizeof code, "%.3s", syskey_get("OPVATCODE", "00"));
    cevat_ext x{};
    // A code that fails the check leaves the extension columns as they were and does not stop the
    // save.
    if (!vat_code_check(code, nullptr, VAT_CHECK_SILENT, 0, "", &x)) return;
    field_set(work.line_x.gl_customs_acc, field_text(x.gl_customs_acc));
    work.line_x.customs_rate = x.custom_perc;
}

// The line-history row of a new line: its key at 0 and at 15, written when
// the key has none.
void write_history_row(const char* key) {
    opdeth_row row{};
    char k[RECORD_KEY_MAX] = {};
    std::snprintf(k, sizeof k, "%s", key);
    // An existing history row ends the function here, so saving again under the same key neither
    // duplicates nor overwrites it.
    if (FileRead(OPDETH_FILE, 1, 'D', 1, k, 0, &row, 0)) return;
    row = opdeth_row{};
    field_set(row.link_key, key);
    field_set(row.line_key, key);
    if (!FileWrite(OPDETH_FILE, 1, &row, 0)) companion_status(errcode);
}

// The price audit table: the order handles' when order entry opened it,
// else the one opened here by path in the order directory and kept for the
// run (the record layer sets it back to -1 when the table is closed).
int price_audit_handle(const order_entry_context& context) {
    static int opened = -1;
    if (context.handles && context.handles->price_audit > 0) return context.handles->price_audit;
    // The table is opened at the first audited price change, not at the first save. While the
    // handle stays negative, the next call tries again.
    if (opened < 0) {
        std::string path(rtrim(syskey_get("OPFILESDD", "01")));
        // The separator is added only where needed; an empty directory leaves the bare file name.
        if (!path.empty() && path.back() != '/') path += '/';
        path += "oppaud.m";
        AOpen(path.c_str(), nullptr, 0, &opened, 1, 0);
    }
    return opened;
}

void audit_prices(order_entry_context& context, const line_entry_work& work) {
    // Without a changed list or net price no audit table is opened and no row is written.
    if (!work.list_price_changed && !work.net_price_changed) return;
    const int handle = price_audit_handle(context);
    if (handle < 0) {
        companion_status(errcode);
        return;
    }
    opdet_price_audit(work, handle);
    // The audit function returns nothing, so its outcome is read from errcode.
    companion_status(errcode < 0 ? errcode : 0);
}

void transport_update(order_entry_context& context, line_entry_work& work) {
    if (!using_da0746_da0820() || !services || !services->transport_update) return;
    companion_status(services->transport_update(context, work));
}

// create is 1 after a line was written or rewritten and 0 after it was erased.
void free_quantity(order_entry_context& context, line_entry_work& work, int create) {
    if (!using_project("DA0514", 0) || !services || !services->free_of_charge) return;
    companion_status(services->free_of_charge(context, work, create));
}

// The taxable value of an Australian line (opdtaus.m), kept beside it:
// added (AUS_ADD), rewritten (AUS_SAVE) or erased (AUS_DELETE).
void australian_tax(line_entry_work& work, int mode) {
    if (!using_da0418()) return;
    // Comment lines carry no taxable value. Deletion skips this test because a line deleted in
    // order entry has type D, which no longer tells what it was before.
    if (mode != AUS_DELETE && line_type(work.line) == 'C') return;
    char key[OPDET_KEY_SIZE];
    line_key_text(work.line, key);
    aus_line_tax(key, mode, 0);
    // A failure that left no negative errcode is reported as DBI_ERROR, since companion_status
    // shows nothing for 0.
    if (aus_line_tax_failed()) companion_status(errcode < 0 ? errcode : DBI_ERROR);
}

// The line's legal-paper row: added (4), rewritten (5) or erased (9). The
// record I/O does nothing while legal papers are not in use.
void legal_paper(line_entry_work& work, int mode) {
    if (!using_legal_paper_doc()) return;
    if (mode == 9) {
        char key[OPDET_KEY_SIZE];
        line_key_text(work.line, key);
        // A missing row is no error when erasing, as the line may never have had one.
        if (!lp_record_erase(1, key, LP_ORDER_LINE) && errcode < 0 && errcode != MISSING) companion_status(errcode);
        return;
    }
    if (!lp_record_write(mode, 1, &work.line_legal, LP_ORDER_LINE)) companion_status(errcode < 0 ? errcode : DBI_ERROR);
}

// mode uses the same numbers as legal_paper: 4 for a new line, 5 for a rewritten one and 9 for an
// erased one.
void original_order(order_entry_context& context, line_entry_work& work, int mode) {
    if (!context.original_orders || !services || !services->original_order) return;
    companion_status(services->original_order(context, work, mode));
}

void main_components(order_entry_context& context, line_entry_work& work) {
    // Stock runs skip the component rows, and companion_service_missing makes the same exception.
    // Keep the two conditions in step.
    if ((context.mode & OPMODE_STOCK_RUN) || !using_rb() || !services || !services->main_components) return;
    companion_status(services->main_components(context, work));
}

// The transport demand of an amended works-order line against its row on
// file.
void transport_demand(order_entry_context& context, line_entry_work& work, const opdet_row& stored) {
    if (!order_entry(context) || !using_da0746_da0820() || work.line.works_order_flag[0] != 'C') return;
    // The code compares the changed line with the row read before the rewrite; 0 means that
    // nothing relevant to transport changed and no call is made.
    const int code = opdet_transport_demand_code(work.line, stored);
    if (code != 0 && services && services->transport_demand)
        companion_status(services->transport_demand(work.line, code));
}

// A feature in force whose companion rows of the line only a registered
// service writes, with nothing registered for it: the line is refused
// rather than saved without them.
bool companion_service_missing(const order_entry_context& context) {
    // Takes a pointer to a member, so one test serves each kind of service. The conditions below
    // repeat the switches of the functions that call those services; a new mandatory service needs
    // both. The bundle services are checked where they are used, and an absent EC trade service
    // just skips its record.
    const auto missing = [](auto member) { return !services || !(services->*member); };
    return (using_da0746_da0820() && (missing(&opdet_save_services::transport_update) ||
                                      missing(&opdet_save_services::transport_demand))) ||
           (using_project("DA0514", 0) && missing(&opdet_save_services::free_of_charge)) ||
           (context.original_orders && missing(&opdet_save_services::original_order)) ||
           (!(context.mode & OPMODE_STOCK_RUN) && using_rb() && missing(&opdet_save_services::main_components));
}

// 6a. A deleted line leaves with its memo lines and companion rows.
bool erase_line(order_entry_context& context, line_entry_work& work) {
    char key[OPDET_KEY_SIZE];
    line_key_text(work.line, key);
    char order[OPHEAD_KEY_SIZE] = {};
    // A line key begins with the order key, so its first OPHEAD_KEY_SIZE - 1 characters are the
    // order.
    std::memcpy(order, key, OPHEAD_KEY_SIZE - 1);
    if (!oi_memo_delete(key)) companion_status(errcode);
    // If the line row cannot be erased, the companion rows handled below are left in place.
    if (!opdet_erase(line_handle(context), order, opdet_line_number(work.line))) return false;
    free_quantity(context, work, 0);
    if (order_entry(context)) transport_update(context, work);
    australian_tax(work, AUS_DELETE);
    legal_paper(work, 9);
    original_order(context, work, 9);
    return true;
}

// 6b/6c. An amended line rewritten with its companion rows.
bool rewrite_line(order_entry_context& context, line_entry_work& work, product_work& product) {
    // The row on file, held with lock, is the one the rewrite replaces.
    opdet_row stored{};
    opdet_x stored_x{};
    char order[OPHEAD_KEY_SIZE] = {};
    std::memcpy(order, work.line.line_key, OPHEAD_KEY_SIZE - 1);
    // A line that is no longer on file, or cannot be read with lock, fails here before any service
    // has been called.
    if (!opdet_read(line_handle(context), order, opdet_line_number(work.line), 1, stored, stored_x)) return false;
    // In a stock run a bundle header is treated like an ordinary line: its components are not
    // processed again and the partial-release mark is not copied.
    const bool bundle = bundle_header(work.line) && !(context.mode & OPMODE_STOCK_RUN);
    if (bundle) {
        if (!services || !services->bundle_process) {
            fpopmsg("bundles_not_available");
            errcode = DBI_ERROR;
            return false;
        }
        // The bundle service runs before the header is rewritten, and its refusal leaves the
        // header row as it was on file.
        if (!services->bundle_process(context, work, product)) return false;
        transport_update(context, work);
    } else {
        transport_demand(context, work, stored);
        transport_update(context, work);
    }
    if (!opdet_rewrite(line_handle(context), work.line, work.line_x)) return false;
    free_quantity(context, work, 1);
    australian_tax(work, AUS_SAVE);
    legal_paper(work, 5);
    original_order(context, work, 5);
    // Copied after the rewrite, so the components take the mark only once the header itself is
    // stored with it.
    if (bundle && order_entry(context) && using_op_partrel()) opdet_partrel_copy(context, work);
    audit_prices(context, work);
    main_components(context, work);
    if (!bundle) {
        opdet_ec_stats(context, work);
        // opdet_ec_stats passes over comment lines, so their record is made here, with mode 0 and
        // no source.
        if (ec_trade_in_use() && line_type(work.line) == 'C' && services && services->ec_trade_record)
            companion_status(services->ec_trade_record(context, work, 0, ""));
    } else if (ec_trade_in_use() && services && services->ec_trade_record) {
        // What the clerk accepted on the bundle line's EC screen.
        companion_status(services->ec_trade_record(context, work, -1, ""));
    }
    return true;
}

// 7. A new line numbered and written with its companion rows.
bool write_new_line(order_entry_context& context, line_entry_work& work, product_work& product) {
    char order[OPHEAD_KEY_SIZE] = {};
    std::snprintf(order, sizeof order, "%s", std::string(field_text(context.header->order_number)).c_str());
    // The number first follows the last line known to the pass; the two cases below replace it
    // with one taken from the file.
    int number = work.last_line + 1;
    if (using_project("DA0514", 0) && !(product.kind & LINE_KIND_PRODUCT)) {
        const char* next = opdet_next_line_key(order);
        if (!*next) return false;
        // Skips the order part of the key and reads the digits after it as the line number.
        number = std::atoi(next + OPHEAD_KEY_SIZE - 1);
    }
    const bool bundle = bundle_header(work.line);
    if (bundle && using_da0619()) {
        const char* next = opdet_next_line_key(order);
        if (!*next) return false;
        // Insertion takes the number before the next free one. With 7 as the last line on file the
        // next is 8, so an ordinary bundle gets 8 and an inserted one 7.
        number = std::atoi(next + OPHEAD_KEY_SIZE - 1) - (work.insert_switch ? 1 : 0);
    }
    char key[OPDET_KEY_SIZE];
    if (order_line_key(key, order, number) != 0) {
        errcode = DBI_ERROR;
        return false;
    }
    field_set(work.line.line_key, key);
    put_row_key(work);
    // last_line is advanced before the bundle is exploded, because the service receives it through
    // work. Each failure from here on must put the old value back, or the next line would skip a
    // number.
    const int last_before = work.last_line;
    work.last_line = number;
    if (bundle) {
        if (!services || !services->bundle_explode) {
            work.last_line = last_before;
            fpopmsg("bundles_not_available");
            errcode = DBI_ERROR;
            return false;
        }
        if (!services->bundle_explode(context, work, product)) {
            work.last_line = last_before;
            return false;
        }
    }
    transport_update(context, work);
    // Cleared after the services have run, so that a negative value below comes from writing the
    // line and not from an earlier call. The results of both write functions are judged through
    // errcode alone.
    errcode = 0;
    if (using_da0619() && (!bundle || work.insert_switch))
        opdet_write_or_rewrite_line(context, work);
    else
        opdet_write(line_handle(context), work.line, work.line_x);
    if (errcode < 0) {
        work.last_line = last_before;
        return false;
    }
    // The key is fetched again because the rows below must hang off the number finally stored.
    line_key_text(work.line, key);
    put_row_key(work);  // the write may have numbered it again
    if (using_project("DA0514", 0) || using_da0619()) write_history_row(key);
    if (using_project("DA0514", 0)) {
        free_quantity(context, work, 1);
    } else if (using_da0619() && !work.insert_switch) {
        // opdet_write_or_rewrite_line may have chosen another number than the one proposed, so
        // last_line follows the stored key and the next line continues from there.
        work.last_line = opdet_line_number(work.line);
    }
    australian_tax(work, AUS_ADD);
    // The legal-paper record was filled before the line had its final key, so the key is put in
    // just before the record is added.
    std::memcpy(work.line_legal.line_key, key, std::min(sizeof work.line_legal.line_key, sizeof key));
    legal_paper(work, 4);
    original_order(context, work, 4);
    audit_prices(context, work);
    main_components(context, work);
    return true;
}

}  // namespace

const opdet_save_services* opdet_save_services_in_use() { return services; }

// Replaces the registered table as a whole; null withdraws it, after which lines that need a
// mandatory service are refused.
void opdet_set_save_services(const opdet_save_services* s) {
    hook_note("opdet_set_save_services", s != nullptr);
    services = s;
}

const opdet_save_services* opdet_save_services_of() { return services; }

// Checks, stamps, then writes. False means the line was not saved, while a failed companion row is
// only shown and still gives true. Rate and customs values are set before the branch because they
// are stored with the line row.
bool opdet_write_line(order_entry_context& context, line_entry_work& work, product_work& product) {
    // Tested before anything is written, so a refused line leaves neither a row nor companions
    // behind.
    if (companion_service_missing(context)) {
        fpopmsg("feature_not_available");
        errcode = DBI_ERROR;
        return false;
    }
    stamp_rate(context, work);
    const bool forward = context.header && context.header->status[0] == '1';
    // Set to 1 or 0 at each save, so a value from the previous line cannot linger. It needs
    // sales-order mode, a header status not starting with 1 and three projects in force together.
    context.free_qty_recalc = (context.mode & OPMODE_SALES_ORDER) && !forward && using_project("DA0514", 0) &&
                                      using_project("DA0283", 0) && using_project("DA0546", 0)
                                  ? 1
                                  : 0;
    customs_duty(work);
    if (work.read_row != 0) {
        put_row_key(work);
        // In order entry the type D marks a deletion; elsewhere step_switch does. A line with
        // read_row at 0 never gets here and is written as new.
        const bool deleted = order_entry(context) ? line_type(work.line) == 'D' : work.step_switch != 0;
        if (deleted) return erase_line(context, work);
        return rewrite_line(context, work, product);
    }
    if (!write_new_line(context, work, product)) return false;
    // Runs after the write because opdet_ec_stats returns early while last_line is 0, and the
    // write is what numbers a first line. Amended lines get their statistics inside rewrite_line.
    opdet_ec_stats(context, work);
    return true;
}

void opdet_ec_stats(order_entry_context& context, line_entry_work& work) {
    if (!ec_trade_in_use() || line_type(work.line) == 'C') return;
    if (!services || !services->ec_trade_record) return;
    if (work.last_line == 0) return;
    const char type = line_type(work.line);
    // Goods are recorded under their full stock key with mode 4, other lines under the bare
    // product with mode 3: a product line for SHIRT in W1 passes the 22-character key, a service
    // line just FITTING.
    const bool goods = type == 'P' || bundle_header(work.line);
    std::string source = goods ? stock_key_of(work.line) : std::string(field_text(work.line.product));
    companion_status(services->ec_trade_record(context, work, goods ? 4 : 3, source.c_str()));
}

void opdet_price_audit(const line_entry_work& work, int handle) {
    oppaud_row row{};
    char key[OPDET_KEY_SIZE];
    line_key_text(work.line, key);
    std::snprintf(row.line_key, sizeof row.line_key, "%-14.14s", key);
    field_set(row.user_name, ch_getuser());
    // Refreshes the clock globals, which the next two lines copy into the row.
    gettime();
    field_set(row.audit_date, sysdate);
    field_set(row.audit_time, systime);
    // The kept prices are those from before the change, so they must still be untouched when the
    // audit is written.
    row.old_list_price = work.kept_list_price;
    row.new_list_price = work.line.list_price;
    row.old_price = work.kept_net_price;
    row.new_price = work.line.net_price;
    AWrite(handle, &row, sizeof row, 0);
}

const char* opdet_next_line_key(const char* order_number) {
    static char next[OPDET_KEY_SIZE];
    next[0] = '\0';
    char key[RECORD_KEY_MAX] = {};
    if (order_last_line_key(key, order_number) != 0) return next;
    opdet_row row{};
    errcode_kept kept;
    int last = 0;
    // Positions at the highest key the order can have and then steps back one row, which finds the
    // last line without reading the whole order.
    FileFindKey(OPDET_FILE, 1, 'D', 1, key);
    if (FileRead(OPDET_FILE, 1, 'P', 1, key, 0, &row, 0)) {
        char own[OPHEAD_KEY_SIZE];
        order_key(own, order_number);
        // For an order without lines the step back lands on another order's row, which must not
        // set the number.
        if (std::strncmp(row.line_key, own, OPHEAD_KEY_SIZE - 1) == 0) last = opdet_line_number(row);
    }
    order_line_key(next, order_number, last + 1);
    return next;
}

// Numbers the line from the file rather than from the pass and stores the chosen key in work.line,
// where the caller picks it up. The outcome is in errcode.
void opdet_write_or_rewrite_line(order_entry_context& context, line_entry_work& work) {
    char order[OPHEAD_KEY_SIZE] = {};
    std::memcpy(order, work.line.line_key, OPHEAD_KEY_SIZE - 1);
    const char* next = opdet_next_line_key(order);
    if (!*next) {
        errcode = DBI_ERROR;
        return;
    }
    if (work.insert_switch) {
        char key[RECORD_KEY_MAX] = {};
        order_last_line_key(key, order);
        opdet_row last{};
        opdet_x last_x{};
        FileFindKey(OPDET_FILE, 1, 'D', 1, key);
        // Insertion reads the order's last row with lock and replaces it with this line under the
        // same key. If the order has no row yet, control falls through to an ordinary write.
        if (FileRead(OPDET_FILE, 1, 'P', 1, key, 1, &last, 0) &&
            std::strncmp(last.line_key, order, OPHEAD_KEY_SIZE - 1) == 0) {
            (void)last_x;
            field_set(work.line.line_key, std::string_view(last.line_key, OPDET_KEY_SIZE - 1));
            opdet_rewrite(line_handle(context), work.line, work.line_x);
            return;
        }
    }
    field_set(work.line.line_key, next);
    opdet_write(line_handle(context), work.line, work.line_x);
}

void opdet_memo_erase(const char* line_key) { oi_memo_delete(line_key); }

int opdet_partrel_copy(order_entry_context& context, line_entry_work& work) {
    char order[OPHEAD_KEY_SIZE] = {};
    std::memcpy(order, work.line.line_key, OPHEAD_KEY_SIZE - 1);
    int after = opdet_line_number(work.line);
    opdet_row row{};
    opdet_x x{};
    while (opdet_next(line_handle(context), order, after, row, x)) {
        // The first line without a bundle link ends the bundle, so the components must follow
        // their header without a gap.
        if (rtrim(field_text(row.bundle_link)).empty()) break;
        after = opdet_line_number(row);
        // The row is read again with lock before it is changed; the rewrite then replaces the
        // current row and its extension, with only the mark altered.
        if (!opdet_read(line_handle(context), order, after, 1, row, x)) break;
        std::memcpy(x.partial_release, work.line_x.partial_release, sizeof x.partial_release);
        if (!opdet_rewrite(line_handle(context), row, x)) {
            companion_status(errcode);
            break;
        }
        // Each component is released before the next is read, through the handle or the file
        // number depending on which way it was accessed.
        if (line_handle(context) > 0) dbi_unlock(line_handle(context), 0);
        else FileUnlock(OPDET_FILE, 1);
    }
    return -1;
}

// The first difference found decides: 5 for another warehouse or product, 1 for more and 2 for
// less ordered, 3 for an earlier or newly given ship date, 4 for a later or removed one, 0 for
// none. A line with both a higher quantity and a later date therefore gives 1.
int opdet_transport_demand_code(const opdet_row& line, const opdet_row& stored) {
    if (rtrim(stock_key_of(line)) != rtrim(stock_key_of(stored))) return 5;
    // Tiny rounding differences are ignored: 10 against 10.000000001 counts as equal and goes on
    // to the dates.
    if (line_qty_differs(line.ordered_qty, stored.ordered_qty))
        return line.ordered_qty > stored.ordered_qty ? 1 : 2;
    const std::string now(rtrim(field_text(line.ship_date)));
    const std::string before(rtrim(field_text(stored.ship_date)));
    if (now == before) return 0;
    if (now.empty()) return 4;
    if (before.empty()) return 3;
    // Dates are compared as numbers, so two spellings of one day give 0 although their texts
    // differ.
    const long a = datchk(now);
    const long b = datchk(before);
    if (a == b) return 0;
    return a < b ? 3 : 4;
}
