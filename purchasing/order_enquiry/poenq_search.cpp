// The searches of the purchase order enquiry: orders by a header key
// (number, alpha code, supplier, order type, project), by product and by
// product family, each order shown on the order screen in turn (F9 there
// goes on).
#include <cstdio>
#include <cstring>
#include <string>

#include "common/projects/project_codes/project_coding_rows.h"
#include "common/screens/edition/edition_paths.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "purchasing/order_enquiry/poenq_state.h"
#include "records/access/record_access.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"
#include "tables/extensions_purchasing_stock.h"
#include "tables/po_line_coding.h"

namespace {

// "no_key_rec" or "key_change" with the option's text and the key: true
// for F9 (go on).
bool ask(const poenq_state& s, const char* message, const std::string& key) {
    return poplist_keys({fmsg(message, s.label, key), fmsg("list_19")}, {1, 9}) == 9;
}

// ---------------------------------------------------------------- the header key

// The key of the order found, as the kind walks it.
std::string found_key(const poenq_state& s, const pohead_row& h, const char* project) {
    switch (s.kind) {
        case 'a':
            return poenq_text(h.order_alpha);
        case 's':
            return poenq_text(h.supplier_no);
        case 't':
            return poenq_text(s.header_x.typenum, 10);
        case 'j':
            return std::string(rtrim(project));
        default:
            return poenq_text(h.order_no);
    }
}

// One header walk: where the walk stands and how it reads on.
struct header_walk {
    poenq_state& s;
    char key[32] = {};
    char project[21] = {};
    bool newest = false;

    // Reads the header of the order named by the row just read (project
    // link, order type or index row) into s.header: the status.
    int header_of(const char* order) {
        if (!poenq_read_header(s, order)) return errcode < 0 ? errcode : MISSING;
        return 0;
    }
    int from_link(int status, const ponlext_row& row) {
        if (status < 0) return status;
        return header_of(std::string(row.coding_key + 1, 10).c_str());
    }
    int from_type(int status, const pohdrt_row& row) {
        if (status < 0) return status;
        return header_of(std::string(row.base_key, 10).c_str());
    }
    int from_base(int status, const pohead_row& row) {
        if (status < 0) return status;
        return header_of(poenq_text(row.order_no).c_str());
    }

    // The first read at the key (mode EQUAL) or of the table (FIRST).
    int first(int mode) {
        if (s.project_mode) {
            std::snprintf(project, sizeof project, "%.20s", mode == DBI_FIRST ? "" : s.key);
            ponlext_row row{};
            return from_link(ponl_project_rows_read(project, 'O', PROJECT_ROWS_FIRST, &row), row);
        }
        if (s.type_mode) {
            pohdrt_row row{};
            std::snprintf(key, sizeof key, "%-10.10s", mode == DBI_FIRST ? "" : s.type_key);
            const int st = ARead(s.types.get(), mode, key, 2, 0, &row, sizeof row);
            return from_type(st, row);
        }
        pohead_row row{};
        std::snprintf(key, sizeof key, "%s", mode == DBI_FIRST ? "" : s.key);
        return from_base(ARead(s.headers.get(), mode, key, s.keyno, 0, &row, sizeof row), row);
    }
    int next() {
        if (newest) {
            char row[32] = {};
            const int st = ARead(s.index.get(), DBI_NEXT, key, 1, 0, row, sizeof row);
            if (st < 0) return st;
            return header_of(std::string(row + 20, 10).c_str());
        }
        if (s.project_mode) {
            ponlext_row row{};
            return from_link(ponl_project_rows_read(project, 'O', PROJECT_ROWS_NEXT, &row), row);
        }
        if (s.type_mode) {
            pohdrt_row row{};
            return from_type(ARead(s.types.get(), DBI_NEXT, key, 2, 0, &row, sizeof row), row);
        }
        pohead_row row{};
        return from_base(ARead(s.headers.get(), DBI_NEXT, key, s.keyno, 0, &row, sizeof row), row);
    }
};

void drop_index(poenq_state& s) {
    s.index.close();
    if (s.index_path[0]) dbi_drop(s.index_path, 0, 0);
    s.index_path[0] = '\0';
}

// The supplier's orders newest first: one index row an order, keyed by
// the inverted day number of its order date (and its number, so that two
// orders of one day both stay). The code of the supplier after it (blank
// at the end of the table) goes to s.next_supplier. False when the index
// cannot be made.
bool build_index(poenq_state& s, const char* supplier) {
    fkeys(fmsg("sort_in_progress"));
    flushscr();
    drop_index(s);
    char name[40];
    std::snprintf(name, sizeof name, "pq%ld.t", uniqueno());
    edition_path(s.index_path, sizeof s.index_path, s.config.work_directory, name);
    if (dbi_create(s.index_path, 0, 32, -1, 1, {{0, 31}}) < 0 || !s.index.open(s.index_path, nullptr, true)) {
        fpopmsg("work_table_failed", s.index_path, errcode);
        s.index_path[0] = '\0';
        return false;
    }
    std::snprintf(s.next_supplier, sizeof s.next_supplier, "%8s", "");
    char key[32] = {};
    std::snprintf(key, sizeof key, "%s", supplier);
    pohead_row h{};
    for (int st = ARead(s.headers.get(), DBI_EQUAL, key, 3, 0, &h, sizeof h); st >= 0;
         st = ARead(s.headers.get(), DBI_NEXT, key, 3, 0, &h, sizeof h)) {
        if (poenq_text(h.supplier_no) != supplier) {
            std::snprintf(s.next_supplier, sizeof s.next_supplier, "%-8.8s", poenq_text(h.supplier_no).c_str());
            break;
        }
        char row[32] = {};
        const long day = datchk(poenq_text(h.order_date));
        char digits[24];
        std::snprintf(digits, sizeof digits, "%019ld", 2147483647L - day);
        std::memcpy(row, digits, 19);
        std::snprintf(row + 20, 11, "%-10.10s", h.order_no);
        if (dbi_write(s.index.get(), row, sizeof row, 0) < 0) {
            fpopmsg("work_table_failed", s.index_path, errcode);
            break;
        }
    }
    return true;
}

// The key field and the saved key once an order is in hand.
void take_found(poenq_state& s, const header_walk& w) {
    const std::string k = found_key(s, s.header, w.project);
    if (s.type_mode)
        std::snprintf(s.type_key, sizeof s.type_key, "%s", k.c_str());
    else
        std::snprintf(s.key, sizeof s.key, "%s", k.c_str());
}

// Whether the order in hand is passed over by the filters.
bool passed_over(const poenq_state& s) {
    if (s.skip_completed && s.header.status[0] == 'C') return true;
    if (s.single_company && !s.company.empty() && poenq_text(s.header.pl_company) != s.company) return true;
    return false;
}

// The first order of a header walk: false when the search ends.
bool first_order(poenq_state& s, header_walk& w) {
    if (s.type_mode && s.type_key[0] && !narr_code_check("061", s.type_key, 0, 0)) {
        fpopmsg("invalid_po_type");
        return false;
    }
    int st = w.first(DBI_EQUAL);
    const bool found = st >= 0;
    bool at_end = false;
    if (!found) {
        st = w.next();
        at_end = st < 0;
    }
    const char* typed = s.type_mode ? s.type_key : s.key;
    const std::string entered(rtrim(typed));
    if (!entered.empty() && (!found || found_key(s, s.header, w.project) != entered)) {
        if (!ask(s, "no_key_rec", entered)) return false;
        if (at_end) at_end = w.first(DBI_FIRST) < 0;
    }
    if (at_end) {
        fpopmsg("end_of_file");
        return false;
    }
    take_found(s, w);
    return true;
}

}  // namespace

void poenq_header_search(poenq_state& s) {
    if (s.started_with_key) putfield("main", "prompt", fmsg(s.param_order.empty() ? "supplier_code" : "order_number"));
    header_walk w{s};
    std::snprintf(s.saved_key, sizeof s.saved_key, "%s", s.type_mode ? s.type_key : s.key);
    s.first_read = true;
    s.redisplay = false;
    bool have = false;
    for (;;) {
        if (s.first_read) {
            s.first_read = false;
            if (!first_order(s, w)) break;
            if (s.newest_first) {
                const std::string supplier(rtrim(s.key));
                if (!build_index(s, supplier.c_str())) break;
                fkeys("");
                w.newest = true;
                char row[32] = {};
                w.key[0] = '\0';
                if (ARead(s.index.get(), DBI_FIRST, w.key, 1, 0, row, sizeof row) < 0 ||
                    w.header_of(std::string(row + 20, 10).c_str()) < 0)
                    break;
                take_found(s, w);
            }
            have = true;
        }
        if (!have) break;
        // Shown unless a filter passes it over.
        if (!passed_over(s)) {
            do {
                s.redisplay = false;
                if (s.keyno != 1) {
                    const std::string k = s.type_mode ? s.type_key : s.key;
                    putfield("main", "search_key", std::string(1, s.kind) + "/" + std::string(rtrim(k)));
                }
                std::snprintf(s.saved_key, sizeof s.saved_key, "%s", s.type_mode ? s.type_key : s.key);
                if (!poenq_order_screen(s)) {
                    have = false;
                    break;
                }
            } while (s.redisplay);
            if (!have) break;
            if (s.first_read) continue;
        }
        // The next order.
        int st = w.next();
        if (st < 0 && w.newest) {
            // The end of the supplier's orders: the next supplier is offered.
            std::snprintf(s.key, sizeof s.key, "%s", std::string(rtrim(s.next_supplier)).c_str());
            if (!s.key[0]) {
                fpopmsg("end_of_file");
                break;
            }
            if (!ask(s, "key_change", s.key)) break;
            std::snprintf(s.saved_key, sizeof s.saved_key, "%s", s.key);
            drop_index(s);
            w.newest = false;
            s.first_read = true;
            continue;
        }
        if (st == ENDFILE) {
            fpopmsg("end_of_file");
            break;
        }
        if (st < 0) break;
        const std::string k = found_key(s, s.header, w.project);
        if (!w.newest && s.keyno != 1 && k != std::string(rtrim(s.saved_key))) {
            if (!ask(s, "key_change", k)) break;
        }
        take_found(s, w);
    }
    drop_index(s);
}

// ---------------------------------------------------------------- product and family

namespace {

bool is_comment(const podet_row& l) { return l.line_type[0] == 'C'; }

// Reads the line's order and shows it unless it was the last one shown:
// false when the clerk ended the search there. A line whose header is
// missing is a fault of the data: the program ends.
bool show_line_order(poenq_state& s, const podet_row& line, const char* prefix, const std::string& key) {
    const std::string order(rtrim(std::string_view(line.order_no, 10)));
    if (!poenq_read_header(s, order.c_str())) {
        fpopmsg("system_error", errcode);
        poenq_drop_work_tables();
        finish(1);
    }
    if (order == s.last_shown) return true;
    s.last_shown = order;
    putfield("main", "search_key", std::string(prefix) + key);
    std::snprintf(s.saved_key, sizeof s.saved_key, "%s", s.key);
    ++s.shown;
    do {
        s.redisplay = false;
        if (!poenq_order_screen(s)) return false;
    } while (s.redisplay);
    return true;
}

// The first line at the key on key 2: the status; the key typed that is
// not found is offered with "no_key_rec". matches tells whether a line is
// of the key.
template <class Match>
int first_line(poenq_state& s, char* key, podet_row& line, Match matches) {
    int st = ARead(s.search_lines.get(), DBI_EQUAL, key, 2, 0, &line, sizeof line);
    if (st < 0) st = ARead(s.search_lines.get(), DBI_NEXT, key, 2, 0, &line, sizeof line);
    const bool found = st >= 0;
    if (s.key[0] && (!found || !matches(line))) {
        if (!ask(s, "no_key_rec", s.key)) return MISSING;
        if (!found) {
            key[0] = '\0';
            st = ARead(s.search_lines.get(), DBI_FIRST, key, 2, 0, &line, sizeof line);
        }
    }
    return st < 0 ? ENDFILE : 0;
}

}  // namespace

void poenq_product_search(poenq_state& s) {
    s.shown = 0;
    s.last_shown.clear();
    std::snprintf(s.saved_key, sizeof s.saved_key, "%s", s.key);
    char key[32] = {};
    std::snprintf(key, sizeof key, "%s", s.key);
    podet_row line{};
    const std::string typed = s.key;
    int st = first_line(s, key, line, [&](const podet_row& l) { return poenq_text(l.product) == typed; });
    if (st == ENDFILE) fpopmsg("end_of_file");
    while (st >= 0) {
        if (!is_comment(line)) {
            std::snprintf(s.key, sizeof s.key, "%s", poenq_text(line.product).c_str());
            if (!show_line_order(s, line, "p/", s.key)) break;
        }
        st = ARead(s.search_lines.get(), DBI_NEXT, key, 2, 0, &line, sizeof line);
        if (st == ENDFILE) {
            fpopmsg("end_of_file");
            break;
        }
        if (st < 0) break;
        const std::string product = poenq_text(line.product);
        if (s.saved_key[0] && product != std::string(rtrim(s.saved_key)) && !is_comment(line) &&
            !ask(s, "key_change", product))
            break;
    }
    if (s.shown == 0) fpopmsg("no_orders_after_key");
}

void poenq_family_search(poenq_state& s) {
    // The orders shown so far go with each search.
    if (s.seen_path[0]) {
        s.seen.close();
        dbi_drop(s.seen_path, 1, 0);
        s.seen.open(s.seen_path, nullptr, true);
    }
    s.shown = 0;
    s.last_shown.clear();
    const int f = s.config.family_length;
    std::string family(rtrim(s.key));
    std::snprintf(s.saved_key, sizeof s.saved_key, "%s", family.c_str());
    char path[192] = {};
    edition_path(path, sizeof path, s.config.st_directory, "stock.m");
    poenq_table stock;
    stock.open(path);
    auto family_of = [f](const podet_row& l) { return poenq_text(l.product).substr(0, static_cast<size_t>(f)); };
    char key[32] = {};
    std::snprintf(key, sizeof key, "%s", s.key);
    podet_row line{};
    int st = first_line(s, key, line, [&](const podet_row& l) { return family_of(l) == family; });
    if (st == ENDFILE) fpopmsg("end_of_file");
    while (st >= 0) {
        const std::string product = poenq_text(line.product);
        bool pass = is_comment(line) || static_cast<int>(product.size()) < f;
        if (!pass) {
            char sk[32] = {};
            std::snprintf(sk, sizeof sk, "%-2.2s%-20.20s", line.warehouse, family_of(line).c_str());
            pass = stock.get() < 0 || ARead(stock.get(), DBI_EQUAL, sk, 1, 0, nullptr, 0) < 0;
        }
        if (!pass) {
            std::snprintf(s.key, sizeof s.key, "%s", family_of(line).c_str());
            char row[652] = {};
            std::snprintf(row, 11, "%-10.10s", line.order_no);
            char seen_key[16] = {};
            std::memcpy(seen_key, row, 10);
            if (ARead(s.seen.get(), DBI_EQUAL, seen_key, 1, 0, nullptr, 0) < 0) {
                if (dbi_write(s.seen.get(), row, sizeof row, 0) < 0) fpopmsg("work_table_failed", s.seen_path, errcode);
                if (!show_line_order(s, line, "f/", family)) break;
            }
        }
        st = ARead(s.search_lines.get(), DBI_NEXT, key, 2, 0, &line, sizeof line);
        if (st == ENDFILE) {
            fpopmsg("end_of_file");
            break;
        }
        if (st < 0) break;
        const std::string next = family_of(line);
        if (s.saved_key[0] && next != std::string(rtrim(s.saved_key)) && !is_comment(line) &&
            static_cast<int>(poenq_text(line.product).size()) >= f) {
            if (!ask(s, "key_change", next)) break;
            family = next;
            std::snprintf(s.saved_key, sizeof s.saved_key, "%s", family.c_str());
        }
    }
    if (s.shown == 0) fpopmsg("no_orders_after_key");
}
