// The walks of the order enquiry: the orders that match the search key,
// shown one after another on the order pages (F9 on the pages goes on).
#include <cstdio>
#include <cstring>
#include <string>

#include "common/screens/edition/edition_paths.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/order_enquiry/enquiry_state.h"
#include "tables/stock.h"

namespace {

constexpr int ENDFILE_STATUS = -4;

int key_number(char letter) { return letter == 'a' ? 2 : letter == 'c' ? 3 : 1; }

const std::string& label_of(const openq_state& s) {
    const int i = s.letter == 'o' ? 0 : s.letter == 'a' ? 1 : s.letter == 'c' ? 2 : s.letter == 'p' ? 3 : 4;
    return s.labels[i];
}

// The header's value of the walk's key.
std::string header_key(const ophead_row& h, char letter) {
    return letter == 'a' ? openq_text(h.cust_alpha) : letter == 'c' ? openq_text(h.customer) : openq_text(h.order_number);
}

bool is_comment(const opdet_row& l) { return l.line_type[0] == 'C'; }

std::string line_order(const opdet_row& l) { return std::string(rtrim(std::string_view(l.line_key, 10))); }

// "no_key_rec" with the continue choice: true for F9.
bool ask_no_record(const openq_state& s) {
    return openq_ask_f9({fmsg("no_key_rec", label_of(s), s.key), fmsg("list_19")});
}
bool ask_key_change(const openq_state& s, const std::string& key) {
    return openq_ask_f9({fmsg("key_change", label_of(s), key), fmsg("list_19")});
}

// Shows the pages of the order now in s.header; true when they were left
// with F9.
bool show(openq_state& s) {
    openq_take_currency(s);
    return openq_order_pages(s) == openq_exit::next;
}

// The walk over headers by order number, alpha code or customer.
bool header_walk(openq_state& s) {
    const int keyno = key_number(s.letter);
    const int h = s.headers.get();
    int shown = 0;
    char key[32] = {};
    std::snprintf(key, sizeof key, "%s", s.key);
    ophead_row row{};
    int st = ARead(h, DBI_EQUAL, key, keyno, 0, &row, sizeof row);
    const bool found = st >= 0;
    bool at_end = false;
    if (!found) {
        st = ARead(h, DBI_NEXT, key, keyno, 0, &row, sizeof row);
        at_end = st < 0;
    }
    if (s.key[0] && !found) {
        if (!ask_no_record(s) || (at_end && ARead(h, DBI_FIRST, key, keyno, 0, &row, sizeof row) < 0)) {
            fpopmsg("no_orders");
            return false;
        }
    } else if (at_end) {
        fpopmsg("no_orders");
        return false;
    }
    // An order chosen in the alpha browse: the walk starts at that order
    // among the orders of its alpha code.
    if (s.letter == 'a' && found && s.chosen_order[0]) {
        while (openq_text(row.order_number) != s.chosen_order && header_key(row, 'a') == s.key)
            if (ARead(h, DBI_NEXT, key, keyno, 0, &row, sizeof row) < 0) break;
    }
    s.chosen_order[0] = '\0';
    for (;;) {
        field_set(s.key, header_key(row, s.letter));
        s.header = row;
        ++shown;
        if (!show(s)) break;
        st = ARead(h, DBI_NEXT, key, keyno, 0, &row, sizeof row);
        if (st == ENDFILE_STATUS) {
            fpopmsg("end_of_file");
            break;
        }
        if (st < 0) break;
        const std::string next = header_key(row, s.letter);
        if (s.letter != 'o' && next != s.key && !ask_key_change(s, next)) break;
    }
    return shown > 0;
}

// The next line of the product walk that is not a comment; the status.
int next_line(openq_state& s, int mode, char* key, opdet_row& line) {
    int st = ARead(s.walk_lines.get(), mode, key, 2, 0, &line, sizeof line);
    while (st >= 0 && is_comment(line)) st = ARead(s.walk_lines.get(), DBI_NEXT, key, 2, 0, &line, sizeof line);
    return st;
}

bool product_walk(openq_state& s) {
    int shown = 0;
    char key[32] = {};
    std::snprintf(key, sizeof key, "%s", s.key);
    opdet_row line{};
    int st = ARead(s.walk_lines.get(), DBI_EQUAL, key, 2, 0, &line, sizeof line);
    const bool found = st >= 0;
    if (found && is_comment(line)) st = next_line(s, DBI_NEXT, key, line);
    if (!found) st = next_line(s, DBI_NEXT, key, line);
    bool at_end = st < 0;
    if (s.key[0] && (!found || openq_text(line.product) != s.key)) {
        if (!ask_no_record(s)) {
            fpopmsg("no_products");
            return false;
        }
        if (at_end) at_end = next_line(s, DBI_FIRST, key, line) < 0;
    }
    if (at_end) {
        fpopmsg("no_products");
        return false;
    }
    std::string shown_order, shown_product;
    for (;;) {
        field_set(s.key, openq_text(line.product));
        const std::string order = line_order(line);
        bool skip = false;
        if (order != openq_text(s.header.order_number) || shown == 0) {
            ophead_row header{};
            char hk[16] = {};
            std::snprintf(hk, sizeof hk, "%-10.10s", order.c_str());
            if (ARead(s.headers.get(), DBI_EQUAL, hk, 1, 0, &header, sizeof header) < 0)
                return openq_header_error(s, errcode);
            s.header = header;
        } else if (shown_product == s.key && shown_order == order) {
            skip = true;
        }
        if (!skip) {
            shown_order = order;
            shown_product = s.key;
            ++shown;
            if (!show(s)) break;
        }
        st = next_line(s, DBI_NEXT, key, line);
        if (st == ENDFILE_STATUS) {
            fpopmsg("end_of_file");
            break;
        }
        if (st < 0) break;
        const std::string next = openq_text(line.product);
        if (next != s.key && !ask_key_change(s, next)) break;
    }
    return shown > 0;
}

}  // namespace

bool openq_walk(openq_state& s) { return s.letter == 'p' ? product_walk(s) : header_walk(s); }

void openq_one_order(openq_state& s, const char* order) {
    s.letter = 'o';
    field_set(s.key, rtrim(order));
    if (!openq_read_header(s, order)) {
        if (s.called)
            fpopmsg("ordnotfound", s.key);
        else
            fpopmsg("no_key_rec", s.labels[0], s.key);
        return;
    }
    openq_take_currency(s);
    openq_order_pages(s);
}

// ---------------------------------------------------------------- the family walk

namespace {

// The family of a line: its first F characters when the product is at
// least that long and the family's own stock record exists; else "".
std::string family_of(const openq_state& s, int stock, const opdet_row& line) {
    const std::string product = openq_text(line.product);
    const int f = s.config.family_length;
    if (static_cast<int>(product.size()) < f) return "";
    const std::string family = product.substr(0, static_cast<size_t>(f));
    char key[32] = {};
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.warehouse, family.c_str());
    if (stock < 0 || ARead(stock, DBI_EQUAL, key, 1, 0, nullptr, 0) < 0) return "";
    return family;
}

// Writes the order to the work table; false when it is there already. A
// write that fails is told and the order counts as shown, so that the
// walk never shows an order twice without saying why.
bool first_time(openq_state& s, const std::string& order) {
    char row[36] = {};
    std::snprintf(row, 12, "%-10.10s", order.c_str());
    char key[16] = {};
    std::memcpy(key, row, 12);
    if (ARead(s.work.get(), DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0) return false;
    const int status = dbi_write(s.work.get(), row, sizeof row, 0);
    if (status < 0) fpopmsg("work_table_failed", s.work_path, status);
    return true;
}

}  // namespace

bool openq_family_walk(openq_state& s) {
    openq_work_clear(s);
    char path[160];
    edition_path(path, sizeof path, s.config.st_directory, "stock.m");
    openq_handle stock;
    stock.open(path);
    const int f = s.config.family_length;
    int shown = 0;
    char key[32] = {};
    std::snprintf(key, sizeof key, "%s", s.key);
    opdet_row line{};
    int st = ARead(s.walk_lines.get(), DBI_EQUAL, key, 2, 0, &line, sizeof line);
    if (st < 0) st = ARead(s.walk_lines.get(), DBI_NEXT, key, 2, 0, &line, sizeof line);
    if (st < 0) {
        // Nothing from the family on: F9 meets the end of the table as well.
        openq_ask_f9({fmsg("no_key_rec", s.labels[4], s.key), fmsg("list_19")});
        fpopmsg("no_products");
        return false;
    }
    for (;; st = ARead(s.walk_lines.get(), DBI_NEXT, key, 2, 0, &line, sizeof line)) {
        if (st == ENDFILE_STATUS) {
            fpopmsg("end_of_file");
            break;
        }
        if (st < 0) break;
        if (is_comment(line)) continue;
        const std::string family = family_of(s, stock.get(), line);
        if (family.empty()) continue;
        if (family != std::string(s.key).substr(0, static_cast<size_t>(f))) {
            if (!ask_key_change(s, family)) break;
            field_set(s.key, family);
        }
        const std::string order = line_order(line);
        if (!first_time(s, order)) continue;
        if (!openq_read_header(s, order.c_str())) return openq_header_error(s, errcode);
        ++shown;
        if (!show(s)) break;
    }
    if (shown == 0) fpopmsg("no_products");
    return shown > 0;
}
