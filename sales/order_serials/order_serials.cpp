// Serial numbers of sales order lines: the work list of the units of an
// order, the entry screen "serial_entry", the checks of format, duplicates
// and quantities, the rows of opserial.m and the completeness test.
#include "sales/order_serials/order_serials.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/stock/pallets_lots/lots.h"
#include "common/stock/receipt_details/serial_receipt.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/screen_helpers/screen_helpers.h"
#include "tables/sales_order_serials.h"
#include "tables/sales_orders.h"
#include "tables/stock_history.h"

namespace {

constexpr int OPDET_FILE = 45;
constexpr int OPMEM_FILE = 46;
constexpr int OPSERIAL_FILE = 104;
// The lines and memos are read through a slot of their own, so that the
// position and current row of order entry's line handle (slot 1) stay as
// the program left them.
constexpr int READ_SLOT = 4;
constexpr int SLOT = 1;  // opserial.m
constexpr int PAGE_ROWS_MAX = 50;
constexpr int SERIAL_WIDTH = 20;
constexpr int LINE_KEY_WIDTH = 14;   // order number and line number
constexpr int STOCK_KEY_WIDTH = 22;  // warehouse and product

// A line of the order as the serial functions need it.
struct order_line {
    std::string key;        // 14 characters
    std::string stock_key;  // 22 characters
    int units = 0;          // quantity taken forward, whole units
    bool serialised = false;
};

// text cut or blank-padded to width.
std::string fixed(std::string_view text, int width) {
    std::string s(text.substr(0, std::min(text.size(), static_cast<size_t>(width))));
    s.resize(static_cast<size_t>(width), ' ');
    return s;
}

// The field's text without trailing blanks.
std::string trimmed(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The order number as the keys hold it: 10 characters, blank-padded.
std::string order_number(const char* order) { return fixed(order ? field_text(order, 10) : "", 10); }

// "%-2.2s%-20.20s" of warehouse and product.
std::string stock_key_of(std::string_view warehouse, std::string_view product) {
    return fixed(rtrim(warehouse), 2) + fixed(rtrim(product), 20);
}

// The lines of the order in key order. errcode as the last read left it.
std::vector<order_line> order_lines(const std::string& order) {
    std::vector<order_line> lines;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", order.c_str());
    opdet_row row{};
    bool found = FileRead(OPDET_FILE, READ_SLOT, 'D', 1, key, 0, &row, 0) ||
                 FileRead(OPDET_FILE, READ_SLOT, 'N', 1, key, 0, &row, 0);
    for (; found && std::memcmp(row.line_key, order.data(), 10) == 0;
         found = FileRead(OPDET_FILE, READ_SLOT, 'N', 1, key, 0, &row, 0)) {
        order_line l;
        l.key = fixed(field_text(row.line_key), LINE_KEY_WIDTH);
        l.stock_key = stock_key_of(field_text(row.warehouse), field_text(row.product));
        l.units = row.allocated_qty > 0 ? static_cast<int>(row.allocated_qty) : 0;
        l.serialised = row.line_type[0] == 'P' && row.serial_indicator[0] == 'P';
        lines.push_back(l);
    }
    return lines;
}

constexpr int POSITION_MAX = 999999;  // the widest a 6-digit position goes

// "%06d" of a position (0 to POSITION_MAX) into a 7-byte field.
void position_text(int position, char* out) {
    char text[16];
    std::snprintf(text, sizeof text, "%06d", std::clamp(position, 0, POSITION_MAX));
    std::memcpy(out, text, 7);
}

// An entry of the position with nothing in it, as entered.
serial_entry_rec blank_entry(int position) {
    serial_entry_rec e{};
    position_text(position, e.position);
    e.state = SERIAL_ENTERED;
    return e;
}

// The entry of the position into e; false when the list has none.
bool entry_at(ll_list* list, int position, serial_entry_rec& e) {
    char key[8];
    position_text(position, key);
    return ll_read(list, 'D', 0, key, &e) != 0;
}

// Rewrites the entry of its position. False when the list has none.
bool entry_put(ll_list* list, const serial_entry_rec& e) {
    serial_entry_rec found{};
    char key[8];
    std::snprintf(key, sizeof key, "%s", e.position);
    if (!ll_read(list, 'D', 0, key, &found)) return false;
    return ll_rewrite(list, &e) != 0;
}

// Copies of the list's entries in position order.
std::vector<serial_entry_rec> entries_of(ll_list* list) {
    std::vector<serial_entry_rec> out;
    serial_entry_rec e{};
    for (int ok = ll_read0(list, 'F', &e); ok; ok = ll_read0(list, 'N', &e)) out.push_back(e);
    return out;
}

// The entry's serial and stock key without trailing blanks.
std::string serial_of(const serial_entry_rec& e) { return trimmed(e.serial, sizeof e.serial); }
std::string stock_of(const serial_entry_rec& e) { return trimmed(e.stock_key, sizeof e.stock_key); }

// The stored serials of one line, at most its units, in key order; each an
// entry from position next on. The next free position.
int load_line(ll_list* list, const order_line& line, int next, int32_t state) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", line.key.c_str());
    opserial_row row{};
    int taken = 0;
    bool found = FileRead(OPSERIAL_FILE, SLOT, 'D', 1, key, 0, &row, 0) ||
                 FileRead(OPSERIAL_FILE, SLOT, 'N', 1, key, 0, &row, 0);
    for (; found && taken < line.units && std::memcmp(row.serial_key, line.key.data(), LINE_KEY_WIDTH) == 0;
         found = FileRead(OPSERIAL_FILE, SLOT, 'N', 1, key, 0, &row, 0)) {
        serial_entry_rec e = blank_entry(next++);
        std::snprintf(e.serial, sizeof e.serial, "%s", trimmed(row.serial_number, sizeof row.serial_number).c_str());
        std::snprintf(e.line_key, sizeof e.line_key, "%s", std::string(field_text(row.serial_key)).c_str());
        std::snprintf(e.stock_key, sizeof e.stock_key, "%s", line.stock_key.c_str());
        e.state = state;
        ll_write(list, &e);
        ++taken;
    }
    return next;
}

// The line that tells the clerk which key closes a pop-up.
std::string press_enter() { return fmsg("press_label", getlabel(31)); }

// ---------------------------------------------------------------- validation

// What the check of one F9 reads once: the order's lines and the keys.
struct check_context {
    std::string order;
    std::vector<order_line> lines;
    std::string blank_rule;      // OPSNBLANK
    std::string duplicate_rule;  // OPSNDUPLIC
    std::string mask;            // STSNFORMAT padded to 20
    std::string mask_chars;      // STSNCHAR
};

// The first other entry of the list with the same serial that counts: it
// has a stock key and was not accepted as a duplicate itself. True when
// that entry is of the same stock key.
bool duplicate_in_list(const std::vector<serial_entry_rec>& entries, const serial_entry_rec& e) {
    const std::string serial = serial_of(e);
    for (const serial_entry_rec& other : entries) {
        if (std::strcmp(other.position, e.position) == 0) continue;
        if (serial_of(other) != serial || stock_of(other).empty() || other.state == SERIAL_DUPLICATE_OK) continue;
        return fixed(other.stock_key, STOCK_KEY_WIDTH) == fixed(e.stock_key, STOCK_KEY_WIDTH);
    }
    return false;
}

// True when a line of another order of the same stock key holds serial.
bool duplicate_on_other_order(const std::string& order, const std::string& serial, const std::string& stock_key) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s", serial.c_str());
    opserial_row row{};
    bool found = FileRead(OPSERIAL_FILE, SLOT, 'D', 2, key, 0, &row, 0);
    for (; found && fixed(field_text(row.serial_number), SERIAL_WIDTH) == fixed(serial, SERIAL_WIDTH);
         found = FileRead(OPSERIAL_FILE, SLOT, 'N', 2, key, 0, &row, 0)) {
        if (std::memcmp(row.serial_key, order.data(), 10) == 0) continue;
        char line_key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(line_key, sizeof line_key, "%-14.14s", row.serial_key);
        opdet_row line{};
        if (!FileRead(OPDET_FILE, READ_SLOT, 'D', 1, line_key, 0, &line, 0)) continue;
        if (stock_key_of(field_text(line.warehouse), field_text(line.product)) == stock_key) return true;
    }
    return false;
}

// True when an issue memo of the stock key carries serial.
bool duplicate_in_memos(const std::string& serial, const std::string& stock_key) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", stock_key.c_str());
    opmem_row row{};
    bool found = FileRead(OPMEM_FILE, READ_SLOT, 'D', 1, key, 0, &row, 0) ||
                 FileRead(OPMEM_FILE, READ_SLOT, 'N', 1, key, 0, &row, 0);
    for (; found && std::memcmp(row.layer_key, stock_key.data(), STOCK_KEY_WIDTH) == 0;
         found = FileRead(OPMEM_FILE, READ_SLOT, 'N', 1, key, 0, &row, 0)) {
        if (trimmed(row.serial_number, sizeof row.serial_number) == serial) return true;
    }
    return false;
}

// The system log's note of a duplicate the clerk accepted.
void log_duplicate(const std::string& serial, const std::string& stock_key, const check_context& c,
                   const order_line& line) {
    gettime();
    sysopen();
    useprint("sys_form");
    printfld("serial_duplicate", "serial_no", serial, "product", stock_key, "order_no", c.order, "order_line",
             std::string(rtrim(trim(line.key.substr(10, 4)))), "date", sysdate);
    endprint("sys_form");
    sysclose();
}

// Validates the serial of entry e for line. False when refused (after the
// pop-up that says why); e's state may become SERIAL_DUPLICATE_OK.
bool serial_valid(const check_context& c, const std::vector<serial_entry_rec>& entries, serial_entry_rec& e,
                  const order_line& line) {
    const std::string serial = serial_of(e);
    const std::string stock_key = fixed(e.stock_key, STOCK_KEY_WIDTH);
    const std::string shown_key(rtrim(stock_key));
    if (serial.empty()) {
        const bool refused =
            c.blank_rule == "NO" || (c.blank_rule == "YES" && duplicate_in_list(entries, e));
        if (refused) poplist_keys({fmsg("serial_blank", shown_key), press_enter()}, {});
        return !refused;
    }
    if (lot_number_check(c.mask.c_str(), c.mask_chars.c_str(), serial.c_str()) != 0 &&
        poplist_keys({fmsg("serial_format", serial), fmsg("serial_product", shown_key), fmsg("list_19c")}, {1, 9}) !=
            9)
        return false;
    if (c.duplicate_rule == "YES" || c.duplicate_rule.empty()) return true;
    const bool duplicate = duplicate_in_list(entries, e) || duplicate_on_other_order(c.order, serial, stock_key) ||
                           duplicate_in_memos(serial, stock_key);
    if (!duplicate || e.state != SERIAL_ENTERED) return true;
    if (c.duplicate_rule == "FORBIDDEN") {
        poplist_keys({fmsg("serial_duplicate", serial), fmsg("serial_product", shown_key), press_enter()}, {});
        return false;
    }
    if (poplist_keys({fmsg("serial_duplicate", serial), fmsg("serial_product", shown_key), fmsg("list_19")}, {1, 9}) !=
        9)
        return false;
    e.state = SERIAL_DUPLICATE_OK;
    log_duplicate(serial, shown_key, c, line);
    return true;
}

// Assigns the entries of the line's stock key to the line, validating
// each. False after a refusal or when the order holds more serials of the
// stock key than its lines take ("product_invalid").
bool assign_line(const check_context& c, std::vector<serial_entry_rec>& entries, const order_line& line) {
    int count = 0;
    for (serial_entry_rec& e : entries) {
        if (fixed(e.stock_key, STOCK_KEY_WIDTH) != line.stock_key) continue;
        if (e.line_key[0] != '\0' && std::strncmp(e.line_key, line.key.c_str(), LINE_KEY_WIDTH) != 0) continue;
        if (!serial_valid(c, entries, e, line)) return false;
        ++count;
        if (count > line.units) break;
        char number[8];
        position_text(count, number);
        std::snprintf(e.line_key, sizeof e.line_key, "%-14.14s%.6s", line.key.c_str(), number);
    }
    if (count <= line.units) return true;
    // The extra unit may belong to a later line of the same stock key: the
    // order's lines of it together must take every serial entered for it.
    int required = 0;
    for (const order_line& l : c.lines) {
        if (l.serialised && l.stock_key == line.stock_key) required += l.units;
    }
    int entered = 0;
    for (const serial_entry_rec& e : entries) {
        if (fixed(e.stock_key, STOCK_KEY_WIDTH) == line.stock_key) ++entered;
    }
    if (entered <= required) return true;
    poplist_keys({fmsg("product_invalid", std::string(rtrim(line.stock_key))), fmsg("required_qty", required, entered),
                  press_enter()},
                 {});
    return false;
}

// ---------------------------------------------------------------- the screen

// The texts of the rows of the page on the screen, bound to its fields.
struct page_rows {
    char warehouse[PAGE_ROWS_MAX][3] = {};
    char product[PAGE_ROWS_MAX][21] = {};
    char serial[PAGE_ROWS_MAX][21] = {};
};

// Stores the rows of the page shown back into the list. False when a
// position is missing ("no_serial").
bool store_page(ll_list* list, const page_rows& rows, int page, int per_page, int total) {
    for (int i = 0; i < per_page; ++i) {
        const int position = page * per_page + i;
        if (position >= total) break;
        serial_entry_rec e{};
        if (!entry_at(list, position, e)) {
            fpopmsg("no_serial");
            return false;
        }
        const std::string key = stock_key_of(rows.warehouse[i], rows.product[i]);
        const std::string serial(rtrim(rows.serial[i]));
        if (fixed(e.stock_key, STOCK_KEY_WIDTH) != key || serial_of(e) != serial) e.state = SERIAL_ENTERED;
        std::snprintf(e.stock_key, sizeof e.stock_key, "%s", key.c_str());
        std::snprintf(e.serial, sizeof e.serial, "%s", serial.c_str());
        entry_put(list, e);
    }
    return true;
}

// Shows the page and binds its rows; the rows' texts come from the list.
void show_page(ll_list* list, page_rows& rows, int page, int pages, int per_page, int total,
               const char* initial_warehouse) {
    putfield("", "page", fmsg("page_no", page + 1, pages));
    for (int i = 0; i < per_page; ++i) {
        putarray("", "warehouse", i + 1, "");
        putarray("", "product", i + 1, "");
        putarray("", "serial", i + 1, "");
    }
    for (int i = 0; i < per_page; ++i) {
        const int position = page * per_page + i;
        if (position >= total) break;
        serial_entry_rec e{};
        entry_at(list, position, e);
        const std::string key = fixed(e.stock_key, STOCK_KEY_WIDTH);
        std::snprintf(rows.warehouse[i], sizeof rows.warehouse[i], "%s", std::string(rtrim(key.substr(0, 2))).c_str());
        if (rows.warehouse[i][0] == '\0')
            std::snprintf(rows.warehouse[i], sizeof rows.warehouse[i], "%s", initial_warehouse);
        std::snprintf(rows.product[i], sizeof rows.product[i], "%s", std::string(rtrim(key.substr(2))).c_str());
        std::snprintf(rows.serial[i], sizeof rows.serial[i], "%s", serial_of(e).c_str());
        usefield(3 * i + 1, "warehouse", i + 1, rows.warehouse[i], "S2");
        usefield(3 * i + 2, "product", i + 1, rows.product[i], "S20");
        usefield(3 * i + 3, "serial", i + 1, rows.serial[i], "S20");
    }
    fkeys(fmsg("list_134679"));
    allowkey({1, 3, 4, 6, 7, 9, 0});
}

// F4: a range of serials from the range form into consecutive positions
// from the cursor's row, each with the cursor entry's stock key.
void generate(ll_list* list, int field, int page, int per_page, int total) {
    const int row = (field + 2) / 3;
    const int position = row + page * per_page;  // from 1
    const int count = std::min(total + 1 - position, PAGE_ROWS_MAX);
    if (count <= 0) return;
    serial_entry_rec cursor{};
    if (!entry_at(list, position - 1, cursor)) {
        fpopmsg("no_serial");
        return;
    }
    char generated[PAGE_ROWS_MAX][SERIAL_ENTRY_SIZE] = {};
    char format[SERIAL_ENTRY_SIZE] = {};
    std::snprintf(format, sizeof format, "%s", syskey_value("STSNFORMAT"));
    {
        app_context_scope app("st", "lifo_fifo", 10);
        serial_range_entry(PAGE_ROWS_MAX, count, generated, format, 0);
    }
    for (int i = 0; i < count; ++i) {
        if (generated[i][0] == '\0') continue;
        serial_entry_rec e{};
        if (!entry_at(list, position - 1 + i, e)) {
            fpopmsg("no_serial");
            return;
        }
        std::snprintf(e.stock_key, sizeof e.stock_key, "%s", cursor.stock_key);
        std::snprintf(e.serial, sizeof e.serial, "%-20.20s", generated[i]);
        s_rspace(e.serial);
        e.state = SERIAL_ENTERED;
        entry_put(list, e);
    }
}

}  // namespace

// ---------------------------------------------------------------- the work list

int opserial_load(ll_list* list, const char* order) {
    int next = 0;
    for (const order_line& line : order_lines(order_number(order))) next = load_line(list, line, next, SERIAL_LOADED);
    return next;
}

int opserial_load_all(ll_list* list, const char* order) {
    int next = 0;
    for (const order_line& line : order_lines(order_number(order))) {
        const int first = next;
        next = load_line(list, line, next, SERIAL_LOADED);
        if (!line.serialised) continue;
        for (int unit = next - first; unit < line.units; ++unit) {
            serial_entry_rec e = blank_entry(next++);
            std::snprintf(e.stock_key, sizeof e.stock_key, "%s", line.stock_key.c_str());
            e.state = SERIAL_LOADED;
            ll_write(list, &e);
        }
    }
    return next;
}

int opserial_build(const char* order, ll_list* list, int* loaded_out) {
    int total = 0;
    for (const order_line& line : order_lines(order_number(order))) {
        if (line.serialised) total += line.units;
    }
    total = std::min(total, POSITION_MAX + 1);
    const int loaded = opserial_load(list, order);
    if (loaded_out) *loaded_out = loaded;
    for (int position = loaded; position < total; ++position) {
        const serial_entry_rec e = blank_entry(position);
        ll_write(list, &e);
    }
    return total;
}

int opserial_needed(const char* order) {
    for (const order_line& line : order_lines(order_number(order))) {
        if (line.serialised) return -1;
    }
    return 0;
}

int opserial_store(ll_list* list, const char* order) {
    const std::string number = order_number(order);
    dbi_transaction txn;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", number.c_str());
    opserial_row row{};
    bool found = FileRead(OPSERIAL_FILE, SLOT, 'D', 1, key, 1, &row, 0) ||
                 FileRead(OPSERIAL_FILE, SLOT, 'N', 1, key, 1, &row, 0);
    for (; found && std::memcmp(row.serial_key, number.data(), 10) == 0;
         found = FileRead(OPSERIAL_FILE, SLOT, 'N', 1, key, 1, &row, 0)) {
        if (!FileErase(OPSERIAL_FILE, SLOT)) {
            const int status = errcode;
            txn.abort();
            return status;
        }
    }
    if (errcode < 0 && errcode != ENDFILE && errcode != MISSING) {
        const int status = errcode;
        txn.abort();
        return status;
    }
    for (const serial_entry_rec& e : entries_of(list)) {
        if (e.line_key[0] == '\0') continue;
        opserial_row out{};
        field_set(out.serial_key, e.line_key);
        field_set(out.serial_number, e.serial);
        if (!FileWrite(OPSERIAL_FILE, SLOT, &out, 0)) {
            const int status = errcode;
            txn.abort();
            return status;
        }
    }
    const int status = txn.commit();
    return status < 0 ? status : 0;
}

int opserial_check(ll_list* list, const char* order) {
    check_context c;
    c.order = order_number(order);
    c.lines = order_lines(c.order);
    c.blank_rule = rtrim(syskey_get("OPSNBLANK", "10"));
    c.duplicate_rule = rtrim(syskey_get("OPSNDUPLIC", "10"));
    if (syskey_yes("OPSNDUPLIC", "10")) c.duplicate_rule = "YES";
    c.mask = fixed(rtrim(syskey_get("STSNFORMAT", "10")), SERIAL_WIDTH);
    c.mask_chars = std::string(rtrim(syskey_get("STSNCHAR", "10")));
    std::vector<serial_entry_rec> entries = entries_of(list);
    for (serial_entry_rec& e : entries) e.line_key[0] = '\0';
    bool assigned = true;
    for (const order_line& line : c.lines) {
        if (!line.serialised) continue;
        if (!assign_line(c, entries, line)) {
            assigned = false;
            break;
        }
    }
    for (const serial_entry_rec& e : entries) entry_put(list, e);
    if (!assigned) return 0;
    for (const serial_entry_rec& e : entries) {
        const std::string product(rtrim(fixed(e.stock_key, STOCK_KEY_WIDTH).substr(2)));
        if (product.empty() || e.line_key[0] != '\0') continue;
        poplist_keys({fmsg("no_product", product), press_enter()}, {});
        return 0;
    }
    return 9;
}

bool opserial_screen(ll_list* list, int total, int loaded, const char* order) {
    const int per_page = std::min(arraylim("product"), PAGE_ROWS_MAX);
    if (per_page <= 0 || total <= 0) return false;
    int pages = total / per_page;
    if (total % per_page != 0 || pages == 0) ++pages;
    char initial_warehouse[3] = {};
    getinitval("warehouse", initial_warehouse);
    if (loaded == 0) {
        for (int position = 0; position < total; ++position) {
            serial_entry_rec e{};
            if (!entry_at(list, position, e)) break;
            std::snprintf(e.stock_key, sizeof e.stock_key, "%s", stock_key_of(initial_warehouse, "").c_str());
            e.serial[0] = '\0';
            entry_put(list, e);
        }
    }
    page_rows rows;
    int page = 0;
    int field = 1;
    for (;;) {
        show_page(list, rows, page, pages, per_page, total, initial_warehouse);
        const int key = get(field, 0);
        field = fieldnum > 0 ? fieldnum : 1;
        if (!store_page(list, rows, page, per_page, total)) continue;
        switch (key) {
        case 1:
            return false;
        case 3:
            page = 0;
            field = 1;
            break;
        case 4:
            generate(list, field, page, per_page, total);
            break;
        case 6:
            if (page + 1 < pages) {
                ++page;
                field = 1;
            } else {
                fpopmsg("no_more_pages");
            }
            break;
        case 7:
            if (page > 0) {
                --page;
                field = 1;
            }
            break;
        case 9:
            if (opserial_check(list, order) == 9) return true;
            break;
        default:
            bell();
        }
    }
}

void opserial_enter(const char* order) {
    ll_list list{};
    list.data_size = sizeof(serial_entry_rec);
    list.dup_mode = 'U';
    list.key_count = 1;
    list.key_offset[0] = 0;
    list.key_length[0] = 6;
    ll_create(&list);
    openform("serial_entry");
    int loaded = 0;
    const int total = opserial_build(order, &list, &loaded);
    if (total <= 0) {
        fpopmsg("no_serial");
    } else if (opserial_screen(&list, total, loaded, order)) {
        const int status = opserial_store(&list, order);
        if (status < 0) fpopmsg("serial_write_failed", status);
    }
    closform("serial_entry");
    ll_destroy(&list);
}

int opserial_complete(const char* order) {
    const std::string rule(rtrim(syskey_get("OPSNBLANK", "10")));
    if (rule != "NO" && rule != "YES") return -1;
    ll_list list{};
    list.data_size = sizeof(serial_entry_rec);
    list.dup_mode = 'U';
    list.key_count = rule == "YES" ? 2 : 1;
    list.key_offset[0] = 0;
    list.key_length[0] = 6;
    list.key_offset[1] = offsetof(serial_entry_rec, stock_key);
    list.key_length[1] = STOCK_KEY_WIDTH;
    ll_create(&list);
    int result = -1;
    if (rule == "NO") {
        int loaded = 0;
        opserial_build(order, &list, &loaded);
        for (const serial_entry_rec& e : entries_of(&list)) {
            if (serial_of(e).empty()) {
                result = 0;
                break;
            }
        }
    } else {
        opserial_load_all(&list, order);
        serial_entry_rec e{};
        std::string group;
        bool first_blank = false;
        for (int ok = ll_read(&list, 'F', 1, nullptr, &e); ok; ok = ll_read(&list, 'N', 1, nullptr, &e)) {
            const std::string key = fixed(e.stock_key, STOCK_KEY_WIDTH);
            const bool blank = serial_of(e).empty();
            if (key != group) {
                group = key;
                first_blank = blank;
            } else if (blank != first_blank) {
                result = 0;
                break;
            }
        }
    }
    ll_destroy(&list);
    if (result == 0) fpopmsg("blank_serial");
    return result;
}
