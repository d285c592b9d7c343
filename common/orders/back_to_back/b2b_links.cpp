#include "common/orders/back_to_back/b2b_links.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/browse.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "tables/back_to_back.h"
#include "tables/purchase_orders.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

constexpr int LOOKUP_SLOT = 1;  // rows only looked at
constexpr int UPDATE_SLOT = 2;  // rows read with lock, written, erased
constexpr int POHEAD_FILE = 48;
constexpr int HEADER_AUDIT_SLOT = 4;
constexpr char OPHEAD_AUDIT_TABLE = ',';  // ophead.m by its file number
constexpr int DATE_WIDTH = 8;

// Writes text into a field as "%-W.Ws" with W the field's width less its
// NUL: blank-padded, cut, terminated.
template <size_t N>
void put_padded(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%-*.*s", static_cast<int>(N - 1), static_cast<int>(N - 1), text ? text : "");
}

// A link row as the purchase order creation starts it: every field blank.
void link_blank(optopo_row& row) {
    std::memset(&row, 0, sizeof row);
    put_padded(row.sales_line_key, "");
    put_padded(row.po_line_key, "");
    put_padded(row.po_received, "");
    put_padded(row.required_date, "");
    put_padded(row.ship_date, "");
}

// The key of the row on key number keyno, as a text of its 14 characters.
std::string link_key_of(const optopo_row& row, int keyno) {
    return std::string(field_text(keyno == 2 ? row.po_line_key : row.sales_line_key));
}

bool blank(std::string_view text) { return trim(text).empty(); }

// The key as the link searches take it: a text of up to 10 characters is
// an order number, taken as its 10-character key ("%-10.10s") so that
// order 6000 is not taken for its back order 6000/1; a longer one a line
// key as it stands.
std::string order_or_line(const char* key) {
    const std::string text(key ? key : "");
    if (text.size() > B2B_ORDER_KEY) return text;
    char order[B2B_ORDER_KEY + 1];
    std::snprintf(order, sizeof order, "%-10.10s", text.c_str());
    return order;
}

// Reads the row of key on keyno with lock into row through the update
// slot; while another user holds it the pop-up "b2b_locked" with shown
// paces each new try (a run without a clerk waits and, after about a
// minute, gives up with LOCKED). The status of the last read.
int link_read_locked(const char* key, int keyno, optopo_row& row, const std::string& shown) {
    const int handle = FileOpen(OPTOPO_FILE, UPDATE_SLOT);
    return wait_for_row_lock(
        [&] {
            char k[RECORD_KEY_MAX] = {};
            std::snprintf(k, sizeof k, "%-14.14s", key);
            return ARead(handle, DBI_EQUAL, k, keyno, 1, &row, sizeof row);
        },
        row_lock_told("b2b_locked", shown));
}

// The first link at or after key on keyno (read without lock): the status
// of the read, the row in row.
int link_at_or_after(const char* key, int keyno, optopo_row& row) {
    const int handle = FileOpen(OPTOPO_FILE, LOOKUP_SLOT);
    char k[RECORD_KEY_MAX] = {};
    std::snprintf(k, sizeof k, "%s", key);
    if (ARead(handle, DBI_EQUAL, k, keyno, 0, &row, sizeof row) >= 0) return errcode;
    return ARead(handle, DBI_NEXT, k, keyno, 0, &row, sizeof row);
}

// The sales line keys (key 1) of the links whose key on keyno begins with
// prefix (the whole text of prefix), in the order of that key; with whole
// set only those whose key equals the line key prefix.
std::vector<optopo_row> links_of(const char* prefix, int keyno, bool whole) {
    std::vector<optopo_row> rows;
    const std::string want = whole ? std::string(rtrim(prefix)) : std::string(prefix);
    const int handle = FileOpen(OPTOPO_FILE, LOOKUP_SLOT);
    optopo_row row{};
    int status = link_at_or_after(prefix, keyno, row);
    while (status >= 0) {
        const std::string key = link_key_of(row, keyno);
        const bool match = whole ? std::string(rtrim(key)) == want : key.compare(0, want.size(), want) == 0;
        if (!match) break;
        rows.push_back(row);
        char k[RECORD_KEY_MAX] = {};
        status = ARead(handle, DBI_NEXT, k, keyno, 0, &row, sizeof row);
    }
    return rows;
}

// The number after the first "/" of a sales order number (10 characters);
// 0 when it has none.
long back_order_number(const optopo_row& row) {
    const std::string order(field_text(row.sales_line_key).substr(0, B2B_ORDER_KEY));
    const size_t slash = order.find('/');
    return slash == std::string::npos ? 0 : std::strtol(order.c_str() + slash + 1, nullptr, 10);
}

// ---------------------------------------------------------------- browse

int browse_side = 1;

int other_order_column(char* out, size_t size, const char* record) {
    const auto& row = *reinterpret_cast<const optopo_row*>(record);
    const std::string other(field_text(browse_side == 1 ? row.po_line_key : row.sales_line_key));
    const std::string order = other.substr(0, std::min<size_t>(other.size(), B2B_ORDER_KEY));
    if (blank(order)) std::snprintf(out, size, "%-10.10s", fmsg("not_raised").c_str());
    else std::snprintf(out, size, "%-10.10s", order.c_str());
    return 0;
}

int other_line_column(char* out, size_t size, const char* record) {
    const auto& row = *reinterpret_cast<const optopo_row*>(record);
    char key[RECORD_KEY_MAX] = {};
    out[0] = 0;
    if (browse_side == 1) {
        podet_row line{};
        std::snprintf(key, sizeof key, "%s", std::string(field_text(row.po_line_key)).c_str());
        if (!blank(key) && FileRead(PODET_FILE, LOOKUP_SLOT, 'D', 1, key, 0, &line, 0) != 0)
            std::snprintf(out, size, "%-2.2s%-20.20s", std::string(field_text(line.warehouse)).c_str(),
                          std::string(field_text(line.product)).c_str());
    } else {
        opdet_row line{};
        std::snprintf(key, sizeof key, "%s", std::string(field_text(row.sales_line_key)).c_str());
        if (!blank(key) && FileRead(OPDET_FILE, LOOKUP_SLOT, 'D', 1, key, 0, &line, 0) != 0)
            std::snprintf(out, size, "%-2.2s%-20.20s", std::string(field_text(line.warehouse)).c_str(),
                          std::string(field_text(line.product)).c_str());
    }
    return 0;
}

int ring_bell() {
    bell();
    BrEnsue(0);
    return 0;
}

}  // namespace

int b2b_link_write(const char* key, int keyno, const char* sales_key, const char* po_key, const char* required_date,
                   const char* ship_date, const char* received) {
    optopo_row row{};
    const std::string shown(rtrim(key ? key : ""));
    const int found = link_read_locked(key ? key : "", keyno, row, shown);
    if (found == LOCKED) return LOCKED;
    if (found < 0) link_blank(row);
    if (sales_key) put_padded(row.sales_line_key, sales_key);
    if (po_key) put_padded(row.po_line_key, po_key);
    if (required_date) std::snprintf(row.required_date, sizeof row.required_date, "%-8.8s", required_date);
    if (ship_date) std::snprintf(row.ship_date, sizeof row.ship_date, "%-8.8s", ship_date);
    if (received) std::snprintf(row.po_received, sizeof row.po_received, "%-1.1s", received);
    const int handle = FileOpen(OPTOPO_FILE, UPDATE_SLOT);
    const int status =
        found < 0 ? AWrite(handle, &row, sizeof row, 0) : ARewrite(handle, &row, sizeof row, 0);
    dbi_unlock(handle, 0);
    return errcode = status;
}

int b2b_link_read_key(const char* key, int keyno, optopo_row* out) {
    optopo_row row{};
    char k[RECORD_KEY_MAX] = {};
    std::snprintf(k, sizeof k, "%-14.14s", key ? key : "");
    const int status = ARead(FileOpen(OPTOPO_FILE, LOOKUP_SLOT), DBI_EQUAL, k, keyno, 0, &row, sizeof row);
    if (status < 0) return 0;
    if (out) *out = row;
    return -1;
}

const char* b2b_link_first(const char* key, int side) {
    static optopo_row kept{};
    if (side == 2) return b2b_link_latest(key);
    if (side != 1 || b2b_link_read_key(key, 1, &kept) == 0) return nullptr;
    return kept.po_line_key;
}

const char* b2b_link_latest(const char* po_line_key) {
    static char latest[B2B_LINE_KEY + 1];
    const std::vector<optopo_row> links = links_of(po_line_key ? po_line_key : "", 2, true);
    if (links.empty()) return nullptr;
    size_t best = 0;
    for (size_t i = 1; i < links.size(); ++i)
        if (back_order_number(links[i]) > back_order_number(links[best])) best = i;
    std::snprintf(latest, sizeof latest, "%-14.14s", links[best].sales_line_key);
    return blank(latest) ? nullptr : latest;
}

int b2b_link_find(const char* key, int side) {
    if (side != 1 && side != 2) return 0;
    const std::string text = order_or_line(key);
    optopo_row row{};
    if (text.size() <= B2B_ORDER_KEY) {
        if (link_at_or_after(text.c_str(), side, row) < 0) return 0;
        if (link_key_of(row, side).compare(0, text.size(), text) != 0) return 0;
    } else if (b2b_link_read_key(text.c_str(), side, &row) == 0) {
        return 0;
    }
    return blank(field_text(side == 1 ? row.po_line_key : row.sales_line_key)) ? 0 : -1;
}

int b2b_links_delete(const char* key, int side) {
    if (side != 1 && side != 2) return 0;
    const std::string text = order_or_line(key);
    const bool line = text.size() > B2B_ORDER_KEY;
    // A sales line has one link, read by equality; the other deletions take
    // every link that belongs to the line or the order.
    std::vector<optopo_row> rows = links_of(text.c_str(), side, line);
    if (line && side == 1 && rows.size() > 1) rows.resize(1);
    dbi_transaction transaction;
    int status = 0;
    const int handle = FileOpen(OPTOPO_FILE, UPDATE_SLOT);
    for (const optopo_row& listed : rows) {
        const std::string sales(field_text(listed.sales_line_key));
        const std::string shown = line ? std::string(rtrim(text))
                                       : std::string(rtrim(sales)) + " " + std::string(rtrim(field_text(listed.po_line_key)));
        optopo_row row{};
        status = link_read_locked(sales.c_str(), 1, row, shown);
        if (status == MISSING) {
            status = 0;  // gone already
            continue;
        }
        if (status < 0) break;
        status = AErase(handle);
        if (status < 0) break;
    }
    if (status < 0) {
        dbi_unlock(handle, 0);
        return errcode = status;
    }
    const int committed = transaction.commit();
    return errcode = committed < 0 ? committed : status;
}

int b2b_browse(const char* order, int side, int keys_flag) {
    if (side != 0) browse_side = side;
    const std::string number(order ? order : "");
    brformat(1, fmsg(browse_side == 1 ? "pop_no" : "sop_no"), BR_TEXT, 10, 0);
    brfmtfld(1, other_order_column);
    brformat(2, fmsg("wh_product"), BR_TEXT, 22, 0);
    brfmtfld(2, other_line_column);
    brformat(3, fmsg("pop_received"), BR_TEXT, 1, offsetof(optopo_row, po_received));
    brformat(4, fmsg("required_date"), BR_TEXT, 9, offsetof(optopo_row, required_date));
    brformat(5, fmsg("ship_date"), BR_TEXT, 9, offsetof(optopo_row, ship_date));
    char from[RECORD_KEY_MAX] = {};
    char to[RECORD_KEY_MAX] = {};
    std::snprintf(from, sizeof from, "%-10.10s", number.c_str());
    std::snprintf(to, sizeof to, "%-10.10s%s", number.c_str(), std::string(4, HighChar()).c_str());
    brrange(from, to);
    brfunc(2, ring_bell);
    brmsg(1, fmsg(keys_flag ? "xref_desp_keys" : "xref_browse_keys"));
    BrTitle(fmsg(browse_side == 1 ? "op_to_po_op" : "op_to_po_po", rtrim(number)));
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", from);
    optopo_row row{};
    const int ended = browse(5, FileOpen(OPTOPO_FILE, LOOKUP_SLOT), key, B2B_LINE_KEY + 2, browse_side, &row,
                             sizeof row);
    return ended == 1 ? 0 : -1;
}

int b2b_ship_date_set(const char* po_line_key, const char* ship_date, int update_sales, int update_po) {
    const std::string line_key(po_line_key ? po_line_key : "");
    const std::string po_number = line_key.substr(0, std::min<size_t>(line_key.size(), B2B_ORDER_KEY));
    char date[DATE_WIDTH + 1];
    std::snprintf(date, sizeof date, "%-8.8s", ship_date ? ship_date : "");
    // The purchase line, its link and the sales order change together or
    // not at all.
    dbi_transaction transaction;
    if (update_po) {
        const int head_handle = FileOpen(POHEAD_FILE, UPDATE_SLOT);
        pohead_row head{};
        const std::string shown(rtrim(po_number));
        const int status = wait_for_row_lock(
            [&] {
                char k[RECORD_KEY_MAX] = {};
                std::snprintf(k, sizeof k, "%-10.10s", po_number.c_str());
                return ARead(head_handle, DBI_EQUAL, k, 1, 1, &head, sizeof head);
            },
            row_lock_told("pohead_locked", shown));
        if (status == LOCKED) return 0;
        if (status < 0) {
            b2b_tell("pohead_missing", shown);
            return 0;
        }
        podet_row line{};
        char k[RECORD_KEY_MAX] = {};
        std::snprintf(k, sizeof k, "%-14.14s", line_key.c_str());
        if (FileRead(PODET_FILE, UPDATE_SLOT, 'D', 1, k, 1, &line, 0) == 0) {
            dbi_unlock(head_handle, 0);
            b2b_tell("poline_missing", std::string(rtrim(line_key)));
            return 0;
        }
        field_set(line.ship_date, date);
        const int written = FileRewrite(PODET_FILE, UPDATE_SLOT, &line);
        dbi_unlock(head_handle, 0);
        if (written == 0) return 0;
    }
    const char* latest = b2b_link_latest(line_key.c_str());
    if (!latest) {
        // Without a link only the purchase line's own date changes.
        transaction.commit();
        return 0;
    }
    const std::string sales_key(latest);
    if (b2b_link_write(sales_key.c_str(), 1, nullptr, nullptr, nullptr, date, nullptr) < 0) return 0;
    if (!update_sales) return transaction.commit() < 0 ? 0 : -1;

    const std::string order = sales_key.substr(0, B2B_ORDER_KEY);
    const std::string shown(rtrim(order));
    const int head_handle = FileOpen(OPHEAD_FILE, UPDATE_SLOT);
    ophead_row head{};
    ophead_x head_x{};
    const int status = wait_for_row_lock(
        [&] {
            ophead_read(head_handle, order.c_str(), 1, head, head_x);
            audit_sop_keep(HEADER_AUDIT_SLOT, OPHEAD_AUDIT_TABLE, reinterpret_cast<const char*>(&head));
            return errcode;
        },
        row_lock_told("ophead_locked", shown));
    if (status == LOCKED) return 0;
    if (status < 0) {
        b2b_tell("ophead_missing", shown);
        return 0;
    }
    field_set(head.acknowledgement, "y");
    if (ophead_rewrite(head_handle, head, head_x) == 0) {
        dbi_unlock(head_handle, 0);
        return 0;
    }
    audit_sop_amend(HEADER_AUDIT_SLOT, OPHEAD_AUDIT_TABLE, reinterpret_cast<const char*>(&head));
    dbi_unlock(head_handle, 0);
    return transaction.commit() < 0 ? 0 : -1;
}

const char* st_select_supplier(const stock_row* stock) {
    static char supplier[10];
    const char choice = *syskey_get("STSUPPSEL", "00");
    if (stock && choice == 'P') std::snprintf(supplier, sizeof supplier, "%.9s", stock->prefered_supplier);
    else if (stock && choice == 'L') std::snprintf(supplier, sizeof supplier, "%.9s", stock->last_supplier);
    else std::snprintf(supplier, sizeof supplier, "%8s", "");
    return supplier;
}

void b2b_tell(const char* key, const std::string& a, const std::string& b) {
    std::vector<std::string> args;
    if (!a.empty() || !b.empty()) args.push_back(a);
    if (!b.empty()) args.push_back(b);
    if (!user_present()) {
        printlog(fmsg_list(key, args));
        return;
    }
    // The orders to the supplier are made inside the sales order's writes:
    // the clerk reads what went wrong once they have ended, so that no
    // other clerk's writes wait for him meanwhile.
    fpopmsg_after_end(key, std::move(args));
}
