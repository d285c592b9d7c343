/*
 * Maintains the rows that tie each order line to its original line and section, and answers
 * questions about split orders from them. One row is reached by three keys, and most answers come
 * from oo_rows_with_key, which collects the rows under a key or key prefix, after oo_base_of has
 * reduced a number to its base order. Changes that touch several records run in a dbi_transaction
 * and count only after its commit. The global errcode is shared with the record access, so the
 * lookups restore it where callers still depend on it. Marking an order deleted works only after
 * its rows have been erased or moved.
 */
#include "common/orders/original_orders/original_orders.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "common/orders/order_extras/order_extras.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_sections/order_sections.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/services/dir_table.h"
#include "records/services/using.h"
#include "tables/original_orders.h"
#include "tables/sales_orders.h"
#include "tables/stock_reservations.h"

// Rows are passed to ARead and AWrite as raw bytes with their sizeof, so a field added or widened
// would shift what is read from the file. These asserts stop the build instead.
static_assert(sizeof(oporigx_row) == 54);
static_assert(offsetof(oporigx_row, section_key) == 32);

namespace {

// True when the switch is off; errcode is left as it was before the
// question either way.
bool originals_off() {
    // oo_record_io tests errcode straight after this question for operations 4 and 5, so the
    // question itself must not disturb it.
    const int before = errcode;
    const bool off = !using_da0282();
    errcode = before;
    return off;
}

// Both pads and cuts to width, and turns a null text into blanks. The buffer limits width to 63.
std::string padded(const char* text, int width) {
    char b[64];
    std::snprintf(b, sizeof b, "%-*.*s", width, width, text ? text : "");
    return b;
}

std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

// The key field of a row by key number.
std::string_view key_field(const oporigx_row& r, int keyno) {
    if (keyno == 2) return field_text(r.original_key);
    if (keyno == 3) return field_text(r.section_key);
    // A key number other than 2 or 3 is taken as the line key.
    return field_text(r.line_key);
}

}  // namespace

int oo_io(int op, int keyno, int handle, char* key, void* record, int length) {
    switch (op) {
        case 1:
        case 2:
        case 3:
            ARead(handle, op, key, 1, 0, record, length);
            break;
        case 6:
        case 7:
        case 8:
            // Operations 6, 7 and 8 become the read codes 1, 2 and 3, here on the caller's key
            // number instead of key 1.
            ARead(handle, op - 5, key, keyno, 0, record, length);
            break;
        case 4:
            AWrite(handle, record, length, 1);
            break;
        case 5:
            ARewrite(handle, record, length, 1);
            break;
        default:
            break;
    }
    // An operation not handled above leaves errcode alone, so the answer then reflects whatever
    // the previous call left there.
    return errcode == 0 ? -1 : 0;
}

int oo_record_io(int op, int keyno, int handle, char* key, oporigx_row* record) {
    if (originals_off()) return 0;
    if (op == 4 || op == 5) return errcode == 0 ? -1 : 0;
    return oo_io(op, keyno, handle, key, record, sizeof *record);
}

std::vector<oporigx_row> oo_rows_with_key(int handle, int keyno, const std::string& key, bool prefix) {
    errcode_kept kept;
    std::vector<oporigx_row> out;
    // A prefix keeps its trailing blanks because they count: "ORD1" padded to 10 characters
    // matches the rows of ORD1 but not those of ORD12 or ORD1/1. A whole key is compared without
    // them.
    const std::string want = prefix ? key : trimmed(key);
    char k[OO_KEY_BUFFER] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    oporigx_row r{};
    int status = ARead(handle, DBI_EQUAL, k, keyno, 0, &r, sizeof r);
    // A prefix is shorter than a stored key, so the equal read usually misses. The next read then
    // lands on the first row after it, which is where the group starts if it exists.
    if (status < 0) status = ARead(handle, DBI_NEXT, k, keyno, 0, &r, sizeof r);
    while (status >= 0) {
        const std::string_view f = key_field(r, keyno);
        const bool match = prefix ? f.substr(0, want.size()) == want : trimmed(f) == want;
        if (!match) {
            // Rows lie in key order: one past the key ends the walk.
            if (prefix ? f.substr(0, want.size()) > want : trimmed(f) > want) break;
        } else {
            out.push_back(r);
        }
        // A row that sorts before the wanted key is passed over without ending the walk. k carries
        // the position from one read to the next.
        status = ARead(handle, DBI_NEXT, k, keyno, 0, &r, sizeof r);
    }
    return out;
}

void oo_base_order(char* number) {
    const int suffix = order_suffix_len(number);
    if (suffix == 0) return;
    const std::string text = trimmed(field_text(number, 10));
    // Only the last slash is cut, so "ORD1/2" becomes "ORD1", padded to 10 characters again.
    const size_t slash = text.rfind('/');
    std::snprintf(number, 11, "%-10.10s", text.substr(0, slash).c_str());
}

std::string oo_base_of(const char* number) {
    char b[11];
    // The result is 10 characters wide even for a null or short number, so callers can compare it
    // directly with padded(number, 10) and use it as a key prefix.
    std::snprintf(b, sizeof b, "%-10.10s", number ? number : "");
    oo_base_order(b);
    return b;
}

int oo_number_valid(const char* number) {
    // A null or blank number counts as empty text and passes the test.
    const std::string text = trimmed(number ? number : "");
    if (text.size() <= 6 && text.find('/') == std::string::npos) return -1;
    fpopmsg("invalid_oonum", text);
    return 0;
}

int oo_resolve_order(int handle, char* number, int quiet) {
    if (originals_off()) return 0;
    ophead_row header{};
    ophead_x header_x{};
    // Without a header the number is still unused, so the only question left is whether an
    // original order may be given it.
    if (!ophead_read(-1, number, 0, header, header_x)) return oo_number_valid(number);
    const std::string base = oo_base_of(number);
    // The search runs on the original line key, so it finds records even when the base order has
    // no lines of its own and only derived orders remain.
    if (!oo_rows_with_key(handle, 2, base, true).empty()) {
        if (padded(number, 10) != base) {
            if (!quiet) fpopmsg("oo_changed_to", trimmed(field_text(number, 10)), trimmed(base));
            std::snprintf(number, 11, "%s", base.c_str());
        }
        return -1;
    }
    // Lines of the base (or of an order split off it) without records: an
    // order kept before original orders were in use.
    const int lines = FileOpen(OPDET_FILE, 1);
    char k[OO_KEY_BUFFER] = {};
    std::snprintf(k, sizeof k, "%s", base.c_str());
    opdet_row line{};
    if (ARead(lines, DBI_EQUAL, k, 1, 0, &line, sizeof line) < 0 &&
        ARead(lines, DBI_NEXT, k, 1, 0, &line, sizeof line) < 0)
        return -1;
    // The line read is the first at or after the base number. If it is from "ORD1/1" its base is
    // ORD1 and the order is an old one without records, giving 0; a line of another base means
    // there are no such lines, giving -1.
    return oo_base_of(line.line_key) == base ? 0 : -1;
}

int oo_link_write(int op, int handle, const opdet_row& line, const char* base, const char* old_key, int sect_handle,
                  const char* section, int status_flag) {
    if (originals_off()) return 0;
    const std::string line_key = padded(line.line_key, OO_LINE_KEY);
    const std::string code = padded(section, 10);
    oporigx_row row{};
    int ok = 0;
    if (op == 4) {
        field_set(row.line_key, line_key);
        field_set(row.original_key, padded(base, 10) + line_key.substr(10, 4));
        field_set(row.section_key, padded(base, 10) + code);
        ok = AWrite(handle, &row, sizeof row, 1) == 0;
    } else if (op == 5) {
        char k[OO_KEY_BUFFER] = {};
        std::snprintf(k, sizeof k, "%s", padded(old_key, OO_LINE_KEY).c_str());
        {
            // The guard covers only this lookup, so a missing old row answers 0 with errcode as it
            // was, while the result of the writes below stays visible.
            errcode_kept kept;
            if (ARead(handle, DBI_EQUAL, k, 1, 0, &row, sizeof row) < 0) return 0;
        }
        if (line_key == padded(old_key, OO_LINE_KEY)) {
            // The first 10 characters, the base order, stay as recorded and only the section code
            // is replaced. The base argument is not used for operation 5.
            field_set(row.section_key, std::string(field_text(row.section_key)).substr(0, 10) + code);
            ok = ARewrite(handle, &row, sizeof row, 1) == 0;
        } else {
            // The line moved to another order or number: its original line
            // and section go with it.
            dbi_transaction tx;
            oporigx_row moved = row;
            field_set(moved.line_key, line_key);
            // The new row is written first, then the old one is read again because AErase works on
            // the handle's current row. That read overwrites row, which is why the new contents
            // are held in moved.
            ok = AWrite(handle, &moved, sizeof moved, 1) == 0 &&
                 ARead(handle, DBI_EQUAL, k, 1, 0, &row, sizeof row) == 0 && AErase(handle) == 0;
            if (ok) ok = tx.commit() >= 0;
            row = moved;
        }
    } else {
        return errcode == 0 ? -1 : 0;
    }
    if (!ok) return 0;
    // Taken from the row and not from the section argument, because a moved line keeps its
    // recorded section.
    const std::string recorded(field_text(row.section_key));
    if (!trimmed(recorded.size() > 10 ? recorded.substr(10) : "").empty()) {
        const int sh = sect_handle > 0 ? sect_handle : FileOpen(OPSECT_FILE, 2);
        if (!sect_ensure(sh, recorded.c_str())) return 0;
        if (status_flag) sect_status_refresh(handle, sh, recorded.c_str(), 0);
        // The section work may leave its own errcode behind; the link itself has been written, so
        // success is reported with 0.
        errcode = 0;
    }
    return -1;
}

int oo_erase_record(int handle, const char* line_key) {
    if (originals_off()) return 0;
    if (line_key && !trimmed(line_key).empty()) {
        char k[OO_KEY_BUFFER] = {};
        std::snprintf(k, sizeof k, "%s", padded(line_key, OO_LINE_KEY).c_str());
        const int before = errcode;
        // No record is wanted, only the position: the read makes this row the current one for
        // AErase. With a null or blank key the caller must have read the row on this handle
        // already.
        if (ARead(handle, DBI_EQUAL, k, 1, 0, nullptr, 0) < 0) {
            errcode = before;
            return 0;
        }
    }
    return AErase(handle) == 0 ? -1 : 0;
}

int oo_order_exists(const char* number, int handle) {
    if (originals_off()) return 0;
    char resolved[11];
    std::snprintf(resolved, sizeof resolved, "%-10.10s", number ? number : "");
    // The answer is ignored; only the number matters, which may now be the base order. The check
    // then looks for lines on that order itself, so a base whose lines all lie on derived orders
    // gives 0.
    oo_resolve_order(handle, resolved, 1);
    return oo_rows_with_key(handle, 1, resolved, true).empty() ? 0 : -1;
}

int oo_original_exists(int handle, const char* number) {
    if (originals_off()) return 0;
    // The number is not reduced to its base here, so a derived number finds nothing where the
    // records carry the plain base.
    return oo_rows_with_key(handle, 2, padded(number, 10), true).empty() ? 0 : -1;
}

int oo_is_derived_order(int handle, const char* number) {
    if (originals_off()) return 0;
    const std::string base = oo_base_of(number);
    if (base == padded(number, 10)) return 0;
    return oo_rows_with_key(handle, 2, base, true).empty() ? 0 : -1;
}

int oo_qty_counts(int flag, int type, double old_qty, double new_qty, double other_qty) {
    // Quantities closer than the back-order run's tolerance are the same.
    const bool differ = std::fabs(new_qty - old_qty) > 1e-8;
    if (flag) return type == 1 && new_qty > 0 && differ ? -1 : 0;
    if (type == 1) return new_qty != 0 ? -1 : 0;
    return other_qty > 0 ? -1 : 0;
}

int oo_count_line_orders(int handle, const char* original_key) {
    if (originals_off()) return 0;
    const size_t n = oo_rows_with_key(handle, 2, padded(original_key, OO_LINE_KEY)).size();
    // A line without records counts as lying on one order, so callers need no separate case for 0.
    return n > 1 ? static_cast<int>(n) : 1;
}

bool oo_line_multi_order(int handle, const char* line_key) {
    if (originals_off()) return false;
    const auto rows = oo_rows_with_key(handle, 1, padded(line_key, OO_LINE_KEY));
    // Goes from the line's own row to its original line and counts the rows there, so the answer
    // is the same whether it is asked from the base or from a derived order.
    return !rows.empty() && oo_count_line_orders(handle, rows[0].original_key) > 1;
}

int oo_count_original_lines(int handle, const char* number) {
    if (originals_off()) return 0;
    std::set<std::string> lines;
    for (const oporigx_row& r : oo_rows_with_key(handle, 2, oo_base_of(number), true))
        lines.insert(trimmed(field_text(r.original_key)));
    return static_cast<int>(lines.size());
}

int oo_next_original_line(int handle, opdet_row& line) {
    if (originals_off()) return 0;
    const auto own = oo_rows_with_key(handle, 1, padded(line.line_key, OO_LINE_KEY));
    if (own.empty()) return 0;
    const std::string base(field_text(own[0].original_key).substr(0, 10));
    char k[OO_KEY_BUFFER] = {};
    std::snprintf(k, sizeof k, "%s%4d", base.c_str(), ORDER_LINE_MAX);
    oporigx_row r{};
    // The highest possible number is probed first. If it is taken the search gives up, even when
    // lower numbers are free.
    if (ARead(handle, DBI_EQUAL, k, 2, 0, &r, sizeof r) == 0) {
        fpopmsg("no_oo_lines_left", trimmed(base));
        return 0;
    }
    // Reading backwards from that unused key reaches the highest line in use. The base has to be
    // compared, since the row before may belong to another order.
    if (ARead(handle, DBI_PREVIOUS, k, 2, 0, &r, sizeof r) < 0 ||
        field_text(r.original_key).substr(0, 10) != base) {
        fpopmsg("no_oo_new_found", trimmed(base), trimmed(field_text(r.original_key)));
        return 0;
    }
    const int last = std::atoi(std::string(field_text(r.original_key).substr(10)).c_str());
    char key[OO_KEY_BUFFER];
    // With 7 as the highest line the new key ends in "   8". The remainder keeps the number within
    // four characters, which the fixed key length relies on.
    std::snprintf(key, sizeof key, "%-10.10s%4d", base.c_str(), (last + 1) % (ORDER_LINE_MAX + 1));
    std::memcpy(line.line_key, key, OO_LINE_KEY);
    line.line_key[OO_LINE_KEY] = '\0';
    return -1;
}

void oo_read_or_abort(int header_handle, const char* number, ophead_row& header, int lock) {
    ophead_x x{};
    int ok = 0;
    if (lock) {
        row_lock_policy wait;
        wait.give_up = [&] { runlog_write(fmsg("oo_locked", trimmed(number))); };
        // The read is repeated by the wait, which judges it by the errcode returned from the
        // lambda. Nothing is returned to the caller on failure, so code after this routine can
        // rely on the header.
        wait_for_row_lock([&] { ophead_read(header_handle, number, 1, header, x); return errcode; }, wait);
        ok = errcode >= 0;
    } else {
        ok = ophead_read(header_handle, number, 0, header, x);
    }
    if (!ok) aborterr(fmsg("oo_gone", trimmed(number)));
}

int oo_write_deleted_line(const char* line_key, int handle, int line_handle, int sect_handle, opdet_row& line) {
    if (originals_off()) return 0;
    opdet_row row{};
    opdet_x x{};
    std::snprintf(row.line_key, sizeof row.line_key, "%s", padded(line_key, OO_LINE_KEY).c_str());
    row.line_type[0] = 'C';
    field_set(row.warehouse, "dx");
    const std::string text = fmsg("oo_deleted");
    std::snprintf(row.product, sizeof row.product, "%-20.20s", text.c_str());
    std::snprintf(row.long_description, sizeof row.long_description, "%-40.40s", text.c_str());
    // The caller's line is filled before the writes, so it holds the comment line even when 0 is
    // returned.
    line = row;
    dbi_transaction tx;
    if (!opdet_write(line_handle, row, x)) return 0;
    // Without this link oo_next_original_line would not see the number as taken. The blank section
    // code means that no section is created for it.
    if (!oo_link_write(4, handle, row, oo_base_of(row.line_key).c_str(), "", sect_handle, "", 0)) return 0;
    return tx.commit() >= 0 ? -1 : 0;
}

int oo_mark_order_deleted(int header_handle, int handle, const opdet_row& line) {
    if (originals_off()) return 0;
    const std::string order = padded(line.line_key, 10);
    // A single remaining row keeps the order alive, so the caller has to erase or move the line's
    // row before asking.
    if (!oo_rows_with_key(handle, 1, order, true).empty()) return 0;
    ophead_row header{};
    ophead_x x{};
    if (!ophead_read(header_handle, order.c_str(), 0, header, x)) return 0;
    header.status[0] = '9';
    return ophead_rewrite(header_handle, header, x) ? -1 : 0;
}

int oo_allocations_rekey(const char* old_key, const char* new_key) {
    if (originals_off()) return 0;
    dir_table allocs("STFILESDD", "stalloc.m", 1, 1);
    if (!allocs.ok()) return 0;
    const std::string old_ref = "S" + padded(old_key, OO_LINE_KEY);
    const std::string new_ref = "S" + padded(new_key, OO_LINE_KEY);
    // The allocations are collected before any is changed, because the order reference is the key
    // being walked and rewriting it during the walk would disturb the reads.
    std::vector<stalloc_row> rows;
    char k[64] = {};
    std::snprintf(k, sizeof k, "%s", old_ref.c_str());
    stalloc_row r{};
    int status = ARead(allocs.handle, DBI_EQUAL, k, 2, 0, &r, sizeof r);
    if (status < 0) status = ARead(allocs.handle, DBI_NEXT, k, 2, 0, &r, sizeof r);
    while (status >= 0 && trimmed(field_text(r.order_ref)) == trimmed(old_ref)) {
        rows.push_back(r);
        status = ARead(allocs.handle, DBI_NEXT, k, 2, 0, &r, sizeof r);
    }
    dbi_transaction tx;
    for (const stalloc_row& old : rows) {
        stalloc_row moved = old;
        field_set(moved.order_ref, new_ref);
        if (AWrite(allocs.handle, &moved, sizeof moved, 0) != 0)
            aborterr(fmsg("ch_oo_aloc_fail", trimmed(old_key), trimmed(new_key)));
        char key1[64] = {};
        // Key 1 is the queue key followed by the order reference. The queue key is copied as bytes
        // of fixed length, so the reference starts at the right place whatever the field holds.
        std::memcpy(key1, old.queue_key, sizeof old.queue_key);
        std::snprintf(key1 + sizeof old.queue_key, sizeof key1 - sizeof old.queue_key, "%s", old_ref.c_str());
        // The old allocation is erased only after its copy is written, and a failure of either
        // ends the program before the commit.
        if (ARead(allocs.handle, DBI_EQUAL, key1, 1, 0, nullptr, 0) != 0 || AErase(allocs.handle) != 0)
            aborterr(fmsg("ch_oo_aloc_fail", trimmed(old_key), trimmed(new_key)));
    }
    if (tx.commit() < 0) aborterr(fmsg("ch_oo_aloc_fail", trimmed(old_key), trimmed(new_key)));
    return static_cast<int>(rows.size());
}
