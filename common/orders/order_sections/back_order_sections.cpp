/*
 * Cuts order lines into the part that is allocated and the part still to come, and carries the
 * second part back to the base order. sect_split_back_order does the cutting;
 * sect_move_to_back_order wraps it and first erases a line that keeps nothing. The work-area,
 * despatch and whole-section entry points prepare quantities and stock, choose section and mode,
 * then call one of those two. One opdet_row travels by reference through these calls, so its
 * quantities on entry decide what moves, and its key may be a different one afterwards.
 */
#include "common/orders/order_sections/back_order_sections.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/orders/line_values/line_values.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_sections/order_sections.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_tax/order_tax.h"
#include "common/orders/original_orders/original_orders.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/original_orders.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

std::string key_of(const opdet_row& line) { return std::string(field_text(line.line_key, OO_LINE_KEY)); }
std::string order_of(const std::string& key) { return key.substr(0, 10); }
// The number follows the ten places of the order, and atoi skips its leading blanks: "ORD1/1
// 1" gives 1. A key with nothing after the order gives 0.
int number_of(const std::string& key) { return key.size() > 10 ? std::atoi(key.substr(10).c_str()) : 0; }

bool read_line(int handle, const std::string& key, opdet_row& line, opdet_x& x, int lock = 0) {
    return key.size() >= OO_LINE_KEY && opdet_read(handle, order_of(key).c_str(), number_of(key), lock, line, x);
}

// Rewrites line over its row (read again with lock for the rewrite).
bool rewrite_line(int handle, const opdet_row& line) {
    // on_file is read only to lock the row and to fill x, which opdet_rewrite takes beside the
    // line; the values written are those of the caller's line. A row that has gone makes this
    // fail.
    opdet_row on_file{};
    opdet_x x{};
    if (!read_line(handle, key_of(line), on_file, x, 1)) return false;
    return opdet_rewrite(handle, line, x);
}

// The line's VAT, value and tax after its quantities changed.
void recompute(opdet_row& line, int decimals) {
    // The VAT comes from the selling quantity and price, the net value from ordered_qty and
    // net_price, so both quantities must already have their new values here.
    line.vat_amount = line_vat_amount(static_cast<double>(line.sell_ordered_qty) * static_cast<double>(line.sell_net_price),
                                      &line, decimals, nullptr);
    double value = 0;
    order_tax_calc(&value, static_cast<double>(line.ordered_qty), static_cast<double>(line.net_price), &line, decimals,
                   nullptr, nullptr, nullptr);
    line.net_value = value;
}

std::string section_code_of(const char* section_key) {
    const std::string key(field_text(section_key, OO_SECTION_KEY));
    return key.size() > 10 ? key.substr(10) : "";
}

std::string back_section_key(const char* order) {
    return sect_key(order, syskey_get("OPSECTBACK", "00"));
}

// The stock record of a product line, read with lock (waited for as a
// row-lock wait); a record that cannot be had ends the program as a
// stock error.
int stock_locked(const opdet_row& line, stock_row& stock) {
    const int h = FileOpen(STOCK_FILE, 2);
    char key[64];
    // The precisions cut and pad the fields to fixed widths, so W1 and BOLT give a 22-character
    // key. The file handle is returned because the caller rewrites and unlocks the record through
    // it.
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.warehouse, line.product);
    row_lock_policy wait;
    wait.popup = "stock_locked";
    wait.popup_text = key;
    wait.give_up = [&] { runlog_write(fmsg("stock_locked", trimmed(key))); };
    const int status = wait_for_row_lock([&] { return ARead(h, DBI_EQUAL, key, 1, 1, &stock, sizeof stock); }, wait);
    if (status < 0) op_stock_error_exit(-2);
    return h;
}

}  // namespace

void bundle_ref_format(char* reference, const char* line_key) {
    char text[16];
    std::snprintf(text, sizeof text, "B%4d", number_of(std::string(field_text(line_key, OO_LINE_KEY))) % 10000);
    std::memcpy(reference, text, OPDET_BUNDLE_LINK_SIZE - 1);
    reference[OPDET_BUNDLE_LINK_SIZE - 1] = '\0';
}

int sect_split_back_order(int line_handle, int oo_handle, int sect_handle, const char* section_key, opdet_row& line,
                          int decimals, int mode, char* bundle_ref) {
    dbi_transaction tx;
    // Both remainders are taken before the cut, which overwrites the ordered quantities. With 10
    // ordered and 6 allocated, 4 goes back and the line stays with 6.
    const double remainder = static_cast<double>(line.ordered_qty) - static_cast<double>(line.allocated_qty);
    const double sell_remainder =
        static_cast<double>(line.sell_ordered_qty) - static_cast<double>(line.sell_allocated_qty);
    const bool allocates = static_cast<double>(line.allocated_qty) > 0;
    // A line with no allocation is not rewritten: sect_move_to_back_order has already erased its
    // row, and a rewrite would fail on the missing key.
    if (allocates) {
        line.ordered_qty = line.allocated_qty;
        line.sell_ordered_qty = line.sell_allocated_qty;
        // The state follows the despatch: blank when nothing has gone out, otherwise 'D', except
        // that a 'T' line stays 'T'.
        if (static_cast<double>(line.despatched_qty) <= 0)
            line.line_state[0] = ' ';
        else if (line.line_state[0] != 'T')
            line.line_state[0] = 'D';
        recompute(line, decimals);
        if (!rewrite_line(line_handle, line)) return 0;
    }
    opdet_row back{};
    if (remainder > 0) {
        const std::string base = oo_base_of(line.line_key);
        char candidate[OO_KEY_BUFFER];
        std::snprintf(candidate, sizeof candidate, "%-10.10s%-4.4s", base.c_str(), key_of(line).substr(10).c_str());
        opdet_x x{};
        if (!read_line(line_handle, candidate, back, x)) {
            back = line;
            x = opdet_x{};
            // Mode 0 keeps the line's number under the base order; otherwise oo_next_original_line
            // puts a new number into back.
            if (mode == 0) {
                std::memcpy(back.line_key, candidate, OO_LINE_KEY);
            } else if (!oo_next_original_line(oo_handle, back)) {
                // No original line number is free: the line keeps only its
                // allocated part.
                return tx.commit() >= 0 ? -1 : 0;
            }
            if (!trimmed(field_text(line.bundle_link)).empty()) {
                // The link takes the reference as it came in, and only then does a type 'B' header
                // renew it from its new key. A header therefore has to be moved before its
                // components, with the same bundle_ref buffer, for them to point at it.
                std::snprintf(back.bundle_link, sizeof back.bundle_link, "%s", bundle_ref);
                if (line.line_type[0] == 'B') bundle_ref_format(bundle_ref, back.line_key);
            }
            back.ordered_qty = remainder;
            back.sell_ordered_qty = sell_remainder;
            back.allocated_qty = 0;
            back.sell_allocated_qty = 0;
            back.despatched_qty = 0;
            back.sell_despatched_qty = 0;
            back.line_state[0] = 'B';
            recompute(back, decimals);
            if (!opdet_write(line_handle, back, x)) return 0;
            if (!oo_link_write(4, oo_handle, back, base.c_str(), "", sect_handle, section_code_of(section_key).c_str(), 0))
                return 0;
            // Only a newly added line changes the header; a remainder added to an existing line
            // leaves its status alone. The second read fills hx for ophead_rewrite.
            ophead_row header{};
            ophead_x hx{};
            oo_read_or_abort(-1, base.c_str(), header, 1);
            ophead_read(-1, base.c_str(), 1, header, hx);
            header.status[0] = '4';
            if (!ophead_rewrite(-1, header, hx)) return 0;
            dbi_unlock(FileOpen(OPHEAD_FILE, 1), 0);
        } else {
            back.ordered_qty = static_cast<double>(back.ordered_qty) + remainder;
            back.sell_ordered_qty = static_cast<double>(back.sell_ordered_qty) + sell_remainder;
            back.unit_weight = static_cast<double>(back.unit_weight) + static_cast<double>(line.unit_weight);
            recompute(back, decimals);
            if (!rewrite_line(line_handle, back)) return 0;
        }
    }
    // Without an allocation the line's own row is gone, so the caller is handed the back-order
    // line with its key and quantities. With no remainder, back was not filled and line stays as
    // it is.
    if (!allocates && remainder > 0) line = back;
    return tx.commit() >= 0 ? -1 : 0;
}

int sect_erase_line(int line_handle, int oo_handle, const char* line_key) {
    const std::string key(field_text(line_key, OO_LINE_KEY));
    opdet_row line{};
    opdet_x x{};
    if (!read_line(line_handle, key, line, x, 1)) return 0;
    if (!opdet_erase(line_handle, order_of(key).c_str(), number_of(key))) return 0;
    {
        // The block ends kept before oo_erase_record runs, so the errcode tested below comes from
        // that call. The result of the legal-paper erase is not looked at and cannot stop the
        // line's removal.
        errcode_kept kept;
        lp_record_erase(1, key.c_str(), 9);
    }
    if (using_da0282() && oo_erase_record(oo_handle, key.c_str()) == 0 && errcode < 0) return 0;
    return -1;
}

int sect_move_to_back_order(int oo_handle, int line_handle, int sect_handle, opdet_row& line, int decimals,
                            const char* section_key, int erase_flag, int mode, char* bundle_ref) {
    dbi_transaction tx;
    if (erase_flag == -1) {
        line.allocated_qty = 0;
        line.sell_allocated_qty = 0;
    }
    // The row can go before the cut because the cut works from the line in memory and, seeing no
    // allocation, moves the whole quantity: 4 ordered and 4 allocated with erase_flag -1 sends
    // back 4. If the cut fails, the missing commit restores the row.
    if (static_cast<double>(line.allocated_qty) == 0 || erase_flag == -1) {
        if (!sect_erase_line(line_handle, oo_handle, line.line_key)) return 0;
    }
    if (!sect_split_back_order(line_handle, oo_handle, sect_handle, section_key, line, decimals, mode, bundle_ref))
        return 0;
    return tx.commit() >= 0 ? -1 : 0;
}

void sect_line_key_fix(int line_handle, int, char* line_key) {
    const std::string key(field_text(line_key, OO_LINE_KEY));
    opdet_row line{};
    opdet_x x{};
    if (read_line(line_handle, key, line, x)) return;
    char base_key[OO_KEY_BUFFER];
    std::snprintf(base_key, sizeof base_key, "%-10.10s%-4.4s", oo_base_of(key.c_str()).c_str(),
                  key.size() > 10 ? key.substr(10).c_str() : "");
    // A line moved whole in mode 0 has the same number on the base order, so "ORD1/1       5" is
    // looked for as "ORD1         5".
    if (!read_line(line_handle, base_key, line, x)) aborterr(fmsg("oo_dealloc_err", trimmed(key), trimmed(base_key)));
    std::snprintf(line_key, OO_LINE_KEY + 1, "%s", base_key);
}

int sect_back_order_line(order_entry_context& context, line_entry_work& work, char* bundle_ref) {
    const int oo = context.handles->original_order > 0 ? context.handles->original_order : FileOpen(OPORIGX_FILE, 1);
    const int sh = context.handles->section > 0 ? context.handles->section : FileOpen(OPSECT_FILE, 1);
    const int lines = -1;
    const int decimals = context.decimals ? context.decimals->value_dp : 2;
    dbi_transaction tx;
    char section_key[OO_KEY_BUFFER] = {};
    const std::string order = order_of(key_of(work.line));
    int ok = 0;
    // sect_key_of_line answers -1 only when the section code is not blank, so a line in no section
    // takes the last branch. There a line that still allocates keeps that part, and only its
    // remainder goes to the base order.
    if (context.order_sections && sect_key_of_line(oo, work.line.line_key, section_key)) {
        if (static_cast<double>(work.line.allocated_qty) != 0) {
            ok = sect_split_back_order(lines, oo, sh, back_section_key(order.c_str()).c_str(), work.line, decimals, -1,
                                       bundle_ref);
        } else {
            work.section[0] = '\0';
            ok = sect_move_to_back_order(oo, lines, sh, work.line, decimals, sect_key(order.c_str(), "").c_str(), 0, 0,
                                         bundle_ref);
        }
    } else {
        ok = sect_move_to_back_order(oo, lines, sh, work.line, decimals, sect_key(order.c_str(), "").c_str(), 0, 0,
                                     bundle_ref);
    }
    if (!ok) return 0;
    sect_line_key_fix(lines, oo, work.line.line_key);
    return tx.commit() >= 0 ? -1 : 0;
}

int sect_back_order_despatch(const char* order, opdet_row& line, int decimals, char* bundle_ref) {
    const int oo = FileOpen(OPORIGX_FILE, 1);
    const int sh = FileOpen(OPSECT_FILE, 1);
    dbi_transaction tx;
    if (line.line_type[0] == 'P') {
        stock_row stock{};
        const int h = stock_locked(line, stock);
        // This is taken before the allocation is lowered below: 6 allocated and 3 despatched move
        // 3 from the stock's allocated to its back-order quantity.
        const double moved = static_cast<double>(line.allocated_qty) - static_cast<double>(line.despatched_qty);
        stock.allocated_qty = static_cast<double>(stock.allocated_qty) - moved;
        stock.back_order_qty = static_cast<double>(stock.back_order_qty) + moved;
        if (ARewrite(h, &stock, sizeof stock, 0) != 0) return 0;
        dbi_unlock(h, 0);
    }
    // Lowering the allocation to what was despatched makes the cut fall there: 6 ordered and 3
    // despatched leave 3 on the line and send 3 back.
    line.allocated_qty = line.despatched_qty;
    line.sell_allocated_qty = line.sell_despatched_qty;
    char section_key[OO_KEY_BUFFER] = {};
    int ok = 0;
    if (using_da0277() && sect_key_of_line(oo, line.line_key, section_key)) {
        if (static_cast<double>(line.despatched_qty) != 0)
            ok = sect_split_back_order(-1, oo, sh, back_section_key(order).c_str(), line, decimals, -1, bundle_ref);
        else
            ok = sect_move_to_back_order(oo, -1, sh, line, decimals, sect_key(order, "").c_str(), 0, 0, bundle_ref);
    } else {
        ok = sect_move_to_back_order(oo, -1, sh, line, decimals, sect_key(order, "").c_str(), 0, 0, bundle_ref);
    }
    if (!ok) return 0;
    char key[OO_KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%s", key_of(line).c_str());
    sect_line_key_fix(-1, oo, key);
    ophead_row header{};
    oo_read_or_abort(-1, order, header, 1);
    opdet_x x{};
    read_line(-1, key, line, x);
    return tx.commit() >= 0 ? -1 : 0;
}

int sect_deallocate(order_entry_context& context, line_entry_work& work, char* bundle_ref) {
    const int oo = FileOpen(OPORIGX_FILE, 1);
    const int sh = context.handles && context.handles->section > 0 ? context.handles->section : FileOpen(OPSECT_FILE, 1);
    const int decimals = context.decimals ? context.decimals->value_dp : 2;
    const auto own = oo_rows_with_key(oo, 1, key_of(work.line));
    if (own.empty()) aborterr(fmsg("oo_gone", trimmed(key_of(work.line))));
    // Both keys are copied now, because the moves below can erase this line's link record while
    // the section and the final read still need them.
    const std::string section_key(field_text(own[0].section_key));
    const std::string original_key(field_text(own[0].original_key));
    dbi_transaction tx;
    // Every product line of the section gives back its allocation.
    for (const oporigx_row& r : oo_rows_with_key(oo, 3, section_key)) {
        opdet_row line{};
        opdet_x x{};
        if (!read_line(-1, std::string(field_text(r.line_key)), line, x)) continue;
        if (line.line_type[0] != 'P' || static_cast<double>(line.allocated_qty) <= 0) continue;
        stock_row stock{};
        const int h = stock_locked(line, stock);
        // Stock is released while the rows still show what they hold: allocations of 4 and 2 bring
        // a stock allocation of 6 down to 0.
        stock.allocated_qty = static_cast<double>(stock.allocated_qty) - static_cast<double>(line.allocated_qty);
        if (ARewrite(h, &stock, sizeof stock, 0) != 0) return 0;
        dbi_unlock(h, 0);
        line.allocated_qty = 0;
        line.sell_allocated_qty = 0;
        if (!rewrite_line(-1, line)) return 0;
    }
    // The lines of derived orders go back whole to the base order's lines.
    for (const oporigx_row& r : oo_rows_with_key(oo, 3, section_key)) {
        // A line whose own key equals its original key is already on the base order and stays
        // there.
        if (trimmed(field_text(r.line_key)) == trimmed(field_text(r.original_key))) continue;
        opdet_row line{};
        opdet_x x{};
        if (!read_line(-1, std::string(field_text(r.line_key)), line, x)) continue;
        // erase_flag -1 also drops the allocation of lines that are not products, which the first
        // pass skipped, so their full ordered quantity returns.
        if (!sect_move_to_back_order(oo, -1, sh, line, decimals, section_key.c_str(), -1, 0, bundle_ref)) return 0;
    }
    opdet_x x{};
    read_line(-1, original_key, work.line, work.line_x);
    (void)x;
    return tx.commit() >= 0 ? -1 : 0;
}
