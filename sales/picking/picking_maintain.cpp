// Reprint, deletion and unallocation of picking lists: whether a list
// holds batch rows, the stock queue tables they need, the unallocate
// question, erasing a list with its order headers' list numbers and
// giving its batch rows' allocations back to the stock queue.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/fixed_text.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "sales/picking/picking_internal.h"
#include "sales/picking/picking_print.h"
#include "tables/order_picking.h"
#include "tables/sales_orders.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

// True for an empty or all-blank text of at most width characters.
bool blank(const char* text, size_t width) { return rtrim(field_text(text, width)).empty(); }

bool service_row(const oppick_row& row) { return row.service_marker == -1.0; }

bool batch_row(const oppick_row& row) {
    return !service_row(row) && !blank(row.queue_sequence, sizeof row.queue_sequence);
}

// The key of key 1 that leads to the first row of list: the six digits.
void list_key(char* key, const char* list) { std::snprintf(key, OPPICK_ROW_KEY + 1, "%-6.6s", list); }

bool of_list(const oppick_row& row, const char* list) { return std::strncmp(row.list_number, list, 6) == 0; }

// A silent wait for a row another user holds: a second between tries, the
// clerk's program waiting on; a run without a clerk gives up after about
// a minute with a run-log line.
row_lock_policy silent_wait(const std::string& what) {
    row_lock_policy policy;
    policy.clerk_waits = true;
    policy.give_up = [what] { runlog_write(fmsg("row_locked_gave_up", what)); };
    return policy;
}

// A wait paced by the clerk: the pop-up with the key text before every try.
row_lock_policy popup_wait(const char* popup, const std::string& text) {
    row_lock_policy policy;
    policy.popup = popup;
    policy.popup_text = text.c_str();
    policy.clerk_waits = true;
    policy.give_up = [popup, text] { runlog_write(fmsg(popup, text)); };
    return policy;
}

// Opens a table of the stock directory by path for the run, once.
int open_stock_table(int* handle, const char* table) {
    if (*handle >= 0) return 0;
    std::string path(rtrim(syskey_get("STFILESDD", "01")));
    if (!path.empty() && path.back() != '/') path += '/';
    path += table;
    AOpen(path.c_str(), nullptr, 0, handle, 1, 0);
    return *handle >= 0 ? 0 : -1;
}

}  // namespace

// ---------------------------------------------------------------- allocations

void oppick_alloc_key(char* out, const oppick_row& row) {
    // "%-2.2s%-20.20s%-6.6s" then "S%-14.14s": made for every row printed.
    char ref[16];
    ref[0] = 'S';
    fixed_field(ref + 1, sizeof ref - 1, field_text(row.line_ref, 14), 14);
    fixed_field(out, 3, field_text(row.warehouse, 2), 2);
    fixed_field(out + 2, 21, field_text(row.product, 20), 20);
    fixed_field(out + 22, 7, field_text(row.queue_sequence, 6), 6);
    fixed_field(out + 28, OPPICK_ALLOC_KEY + 1 - 28, ref, 15);
}

int oppick_drop_alloc(const stalloc_row& alloc, int queue_handle, int alloc_handle) {
    const double quantity = alloc.alloc_qty;
    char queue_key[32];
    std::snprintf(queue_key, sizeof queue_key, "%-28.28s", std::string(field_text(alloc.queue_key, 28)).c_str());
    if (AErase(alloc_handle) < 0) {
        oppick_write_failed(queue_key);
        return -1;
    }
    stque_row queue{};
    char key[40];
    const int status = wait_for_row_lock(
        [&] {
            std::snprintf(key, sizeof key, "%s", queue_key);
            return ARead(queue_handle, DBI_EQUAL, key, 1, 1, &queue, sizeof queue);
        },
        popup_wait("queue_locked", queue_key));
    // A queue row that has gone takes nothing back; the allocation is gone.
    if (status == MISSING) return 0;
    if (status < 0) {
        oppick_write_failed(queue_key);
        return -1;
    }
    const double layer_quantity = queue.quantity;
    queue.free_quantity = std::min(queue.free_quantity + quantity, layer_quantity);
    if (ARewrite(queue_handle, &queue, sizeof queue, 0) < 0) {
        oppick_write_failed(queue_key);
        const int saved = errcode;
        dbi_unlock(queue_handle, 0);
        errcode = saved;
        return -1;
    }
    dbi_unlock(queue_handle, 0);
    return 0;
}

int oppick_clear_alloc(oppick_run& r, const oppick_row& row) {
    if (blank(row.queue_sequence, sizeof row.queue_sequence)) return 0;
    if (r.h.queue < 0 || r.h.alloc < 0) return 0;
    char alloc_key[OPPICK_ALLOC_KEY + 1];
    oppick_alloc_key(alloc_key, row);
    stalloc_row alloc{};
    char key[OPPICK_ALLOC_KEY + 8];
    const int status = wait_for_row_lock(
        [&] {
            std::snprintf(key, sizeof key, "%s", alloc_key);
            return ARead(r.h.alloc, DBI_EQUAL, key, 1, 1, &alloc, sizeof alloc);
        },
        silent_wait(alloc_key));
    int result = 0;
    if (status >= 0) result = oppick_drop_alloc(alloc, r.h.queue, r.h.alloc);
    else if (status == LOCKED) result = -1;
    dbi_unlock(r.h.alloc, 0);
    return result;
}

// ---------------------------------------------------------------- show batches

int oppick_show_batches(oppick_run& r) {
    const int pick = r.h.pick;
    char key[OPPICK_ROW_KEY + 8];
    list_key(key, r.list_no);
    oppick_row row{};
    int status = ARead(pick, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    if (status < 0) status = ARead(pick, DBI_NEXT, key, 1, 0, &row, sizeof row);
    if (status < 0 || !of_list(row, r.list_no)) {
        fpopmsg("list_gone", r.list_no);
        r.list_no[0] = '\0';
        return 1;
    }
    // Service rows say nothing about batches.
    while (service_row(row)) {
        status = ARead(pick, DBI_NEXT, key, 1, 0, &row, sizeof row);
        if (status < 0 || !of_list(row, r.list_no)) {
            r.show_batches = 'n';
            return 0;
        }
    }
    // Back-order picking: the back-order rows at the head of the list show
    // whether any of them was picked from a batch.
    if (r.s.da0609 && row.bo_pick_qty > 0) {
        oppick_row next = row;
        for (;;) {
            if (!service_row(next) && !blank(next.queue_sequence, sizeof next.queue_sequence)) {
                r.show_batches = 'y';
                return 0;
            }
            if (ARead(pick, DBI_NEXT, key, 1, 0, &next, sizeof next) < 0 || !of_list(next, r.list_no) ||
                !(next.bo_pick_qty > 0))
                break;
        }
    }
    if (batch_row(row)) {
        r.show_batches = 'y';
        return 0;
    }
    opdet_row line{};
    char line_key[20];
    std::snprintf(line_key, sizeof line_key, "%-14.14s", std::string(field_text(row.line_ref, 14)).c_str());
    const bool found = ARead(r.h.line, DBI_EQUAL, line_key, 1, 0, &line, sizeof line) >= 0;
    if (found && line.line_type[0] != 'B' && line.line_type[0] != 'b') {
        r.show_batches = 'n';
        return 0;
    }
    // A bundle header (or a line that has gone) holds no batch itself: the
    // rest of the list decides.
    r.show_batches = 'n';
    oppick_row_key(key, row);
    ARead(pick, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (ARead(pick, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0 && of_list(row, r.list_no)) {
        if (batch_row(row)) {
            r.show_batches = 'y';
            break;
        }
    }
    return 0;
}

int oppick_open_queue(oppick_run& r) {
    if (r.show_batches != 'y') return 0;
    int result = open_stock_table(&r.h.queue, "stque.m");
    if (open_stock_table(&r.h.alloc, "stalloc.m") < 0) result = -1;
    return result;
}

// The queue tables serve the run's lists from oppick_open_queue to here.
void oppick_close_queue(oppick_run& r) {
    const int saved = errcode;
    if (r.h.queue >= 0) dbi_close(r.h.queue, 0);
    if (r.h.alloc >= 0) dbi_close(r.h.alloc, 0);
    r.h.queue = r.h.alloc = -1;
    errcode = saved;
}

// ---------------------------------------------------------------- delete

int oppick_del_set(oppick_run& r) {
    if (r.show_batches == 'x') {
        if (oppick_show_batches(r) != 0) return 1;
        oppick_open_queue(r);
    }
    if (r.show_batches != 'y') {
        r.unallocate = 'n';
        return 9;
    }
    char answer[2] = "";
    openform("delete_options");
    getinitval("unallocate", answer);
    usefield(1, "unallocate", 0, answer);
    fkeys(fmsg("fkeys_1"));
    int key = 0;
    for (;;) {
        allowkey({1, 9, 0});
        newget(1, 0);
        key = fnkey;
        if (key == 1) break;
        if (key != 9) {
            bell();
            continue;
        }
        const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(answer[0])));
        if (a == 'y' || a == 'n') {
            r.unallocate = a;
            break;
        }
        fpopmsg("bad_unall");
    }
    closform("delete_options");
    return key == 1 ? 1 : 9;
}

namespace {

// Reads the order header of the row with lock (the pop-up "header_locked"
// paces the tries); when it carries the list number, blanks it, rewrites
// it with its column audit. 0, or -1 when the rewrite failed.
int blank_header_list(oppick_run& r, const char* order) {
    ophead_row header{};
    char key[16];
    const int status = wait_for_row_lock(
        [&] {
            std::snprintf(key, sizeof key, "%-10.10s", order);
            return ARead(r.h.header, DBI_EQUAL, key, 1, 1, &header, sizeof header);
        },
        popup_wait("header_locked", order));
    // A header that has gone leaves nothing to change.
    if (status < 0) return status == LOCKED ? -1 : 0;
    audit_sop_keep(1, ',', reinterpret_cast<const char*>(&header));
    int result = 0;
    if (std::strncmp(header.picking_status, r.list_no, 6) == 0) {
        std::memset(header.picking_status, 0, sizeof header.picking_status);
        if (ARewrite(r.h.header, &header, sizeof header, 0) < 0) {
            oppick_write_failed(order);
            result = -1;
        } else {
            audit_sop_amend(1, ',', reinterpret_cast<const char*>(&header));
        }
    }
    dbi_unlock(r.h.header, 0);
    return result;
}

}  // namespace

int oppick_delete_list(oppick_run& r) {
    // Replacing a list during an individual create: the order on screen is
    // let go while the list goes and held again after.
    const bool replacing = r.action == 'c' && r.mode == 'i' && r.order[0] != '\0';
    if (replacing) oppick_unlock_header(r);
    r.row_count = 0;
    openform("delete_tickover");
    putfield("delete_tickover", "picking_list", r.list_no);
    flushscr();
    int result = 0;
    for (;;) {
        oppick_row row{};
        char key[OPPICK_ROW_KEY + 8];
        const int status = wait_for_row_lock(
            [&] {
                list_key(key, r.list_no);
                if (ARead(r.h.pick, DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0)
                    return ARead(r.h.pick, DBI_EQUAL, key, 1, 1, &row, sizeof row);
                return ARead(r.h.pick, DBI_NEXT, key, 1, 1, &row, sizeof row);
            },
            silent_wait(r.list_no));
        if (status == LOCKED) {
            result = -1;
            break;
        }
        if (status < 0 || !of_list(row, r.list_no)) {
            if (status >= 0) dbi_unlock(r.h.pick, 0);
            break;
        }
        putfield("delete_tickover", "component", std::string(field_text(row.product, 20)));
        flushscr();
        if (AErase(r.h.pick) < 0) {
            oppick_write_failed(r.list_no);
            result = -1;
            break;
        }
        ++r.row_count;
        if (r.unallocate != 'n' && oppick_clear_alloc(r, row) < 0) {
            result = -1;
            break;
        }
        const std::string order(field_text(row.line_ref, 10));
        if (blank_header_list(r, order.c_str()) < 0) {
            result = -1;
            break;
        }
    }
    dbi_unlock(r.h.pick, 0);
    if (replacing && result == 0) {
        ophead_row header{};
        char key[16];
        const int status = wait_for_row_lock(
            [&] {
                std::snprintf(key, sizeof key, "%-10.10s", r.order);
                return ARead(r.h.header, DBI_EQUAL, key, 1, 1, &header, sizeof header);
            },
            popup_wait("header_locked", r.order));
        if (status < 0) result = 1;
        else r.header = header;
    }
    closform("delete_tickover");
    return result;
}

// ---------------------------------------------------------------- reprint

int oppick_do_reprint(oppick_run& r) {
    oppick_log_start(r, 'p');
    int result = 0;
    if (oppick_show_batches(r) != 0) result = 1;
    if (result == 0) {
        oppick_open_queue(r);
        if (r.print_list != 'n' && oppick_print_list(r) < 0) result = -1;
        if (result == 0 && r.print_despatch == 'y' && oppick_print_des_note(r) < 0) result = -1;
    }
    oppick_log_end(r, 'p');
    return result;
}
