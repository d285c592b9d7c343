// The serial number enquiry of the stock and the subcontract stock tables.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/startup/programs.h"
#include "common/stock/stock_issue/stock_issue.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/branches.h"
#include "records/services/close_all.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "stock/product_search/product_search.h"
#include "stock/product_search/text_search.h"
#include "stock/serial_enquiry/serial_enquiry.h"
#include "tables/common_browses.h"
#include "tables/extensions_stock.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"

namespace {

// Runs the serial number enquiry for the stock tables or the subcontract tables, from the product
// prompt to the paged list and its detail windows. The settings and the main table handles go into
// the state shared with the detail windows, while the chosen product and the page on screen are
// kept in a local structure. Paging works by key: the queue is positioned at a stored layer key
// and read forwards or backwards while the rows still belong to the product. Each key pressed in
// the list changes the page, the cursor or the form, and the list is then drawn again from the
// stored rows.
constexpr int STOCK_KEY = 22;
constexpr int LAYER_KEY = 28;
// The size of the row array. The page size read from the form is held to this limit, so a longer
// form still shows 10 rows.
constexpr int MAX_PAGE = 10;
// Indexed by form_page. Entry 1 depends on the inspection setting and entries 3 and 4 on DA0545;
// see next_form_page.
constexpr const char* PAGE_FORMS[] = {"main", "page_two", "page_three", "page_four", "page_five"};

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

std::string key_text(const char* name) {
    const char* v = syskey_get(name, "00");
    return std::string(rtrim(v ? v : ""));
}

std::string dir_of(const std::string& dir) { return dir.empty() || dir.back() == '/' ? dir : dir + "/"; }

// One row of the list page.
struct list_row {
    // An empty key marks an unused row of the page.
    std::string key;  // the layer key (28)
    std::string serial, batch, bin, lot, despatch, rec_date, txn_time, inspection, allocation, cost, ins_date,
        inspector, exp_date, status_code, status_desc, reason_code, reason_desc, held;
    bool despatched = false;
};

// The working data of one run. Rows hold text ready for the screen, so moving the cursor or
// changing the form needs no new reads for the list.
struct enquiry {
    bool sc = false;
    bool inspect_page = true;
    bool held_pages = false;  // DA0545
    bool times = false;       // DA0526
    int held = -1;            // stquea.m or scquea.m
    int page_size = MAX_PAGE;
    // The product.
    stock_row stock{};
    // The warehouse and product with their padding, 22 bytes, as they stand at the front of each
    // layer key.
    std::string stock_key;
    int count = 0, pages = 0;
    // The page.
    list_row rows[MAX_PAGE];
    // page counts from 1, while cursor and form_page count from 0. filled is the number of rows
    // the cursor may move over.
    int page = 1, filled = 0, cursor = 0, form_page = 0;
};

// ---------------------------------------------------------------- rows

// The held status of a layer (only with DA0545).
void held_status(const enquiry& e, const stque_row& layer, list_row& r) {
    // A layer without a held record keeps these columns blank.
    if (!e.held_pages || e.held < 0) return;
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, layer.stock_key, LAYER_KEY);
    stquea_row row{};
    const int kept = errcode;
    const bool found = ARead(e.held, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    errcode = kept;
    if (!found) return;
    r.status_code = text_of(row.status_code, 10);
    r.reason_code = text_of(row.held_reason_code, 10);
    r.held = text_of(row.stock_held_flag, 1);
    // The description is fetched only for a code that passes the check, so an unknown one shows
    // the code alone.
    if (!r.status_code.empty() && narr_code_check("062", r.status_code.c_str(), 1, 1))
        r.status_desc = std::string(narr_code_desc("062", r.status_code.c_str())).substr(0, 30);
    // The reason matters only for a held layer. One held without a reason code shows HELD, with no
    // description.
    if (r.held == "y") {
        if (r.reason_code.empty())
            r.reason_code = "HELD";
        else if (narr_code_check("063", r.reason_code.c_str(), 1, 0))
            r.reason_desc = std::string(narr_code_desc("063", r.reason_code.c_str())).substr(0, 30);
    }
    // Put back a second time because the narrative code calls come after the first restore.
    errcode = kept;
}

list_row row_of(const enquiry& e, const stque_row& layer) {
    list_row r;
    // Built with an explicit length, so trailing blanks stay part of the key and later reads can
    // use it unchanged.
    r.key = std::string(layer.stock_key, LAYER_KEY);
    r.serial = text_of(layer.serial_number, 20);
    r.batch = text_of(layer.batch_number, 10);
    r.bin = text_of(layer.bin, 10);
    r.lot = text_of(layer.lot_number, 10);
    r.rec_date = text_of(layer.receipt_date, 8);
    r.inspection = text_of(layer.passed, 1);
    r.inspector = text_of(layer.inspector, 4);
    r.ins_date = text_of(layer.inspection_date, 8);
    r.exp_date = text_of(layer.expiry_date, 8);
    char cost[48];
    std::snprintf(cost, sizeof cost, "%10.*f", sn_enquiry().value_decimals, layer.unit_cost);
    r.cost = cost;
    if (e.times && !e.sc) {
        stque_ext ext{};
        stque_attr_fill(layer, ext);
        r.txn_time = text_of(ext.receipt_time, 10);
    }
    // Only a layer with nothing free can have an allocation to show, which spares the lookup for
    // the others.
    if (layer.free_quantity == 0) r.allocation = sn_alloc_text(layer.stock_key);
    r.despatched = layer.quantity <= 0;
    if (r.despatched) r.despatch = fmsg("despatched").substr(0, 10);
    held_status(e, layer, r);
    return r;
}

bool of_product(const enquiry& e, const stque_row& layer) {
    return std::memcmp(layer.stock_key, e.stock_key.data(), STOCK_KEY) == 0;
}

int queue() { return sn_enquiry().queue; }

// Positions the queue at key without reading a row.
void position_at(const std::string& key) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    const int kept = errcode;
    ARead(queue(), DBI_EQUAL, k, 1, 0, nullptr, 0);
    errcode = kept;
}

// Returns false at the end of the table and on a read error alike; callers take both as the end of
// the rows.
bool next_layer(stque_row& layer, int mode = DBI_NEXT) {
    const int kept = errcode;
    const bool read = ARead(queue(), mode, nullptr, 1, 0, &layer, sizeof layer) >= 0;
    errcode = kept;
    return read;
}

// Walks through all layers of the product, despatched ones included, and leaves the queue at the
// end of them. The caller must position it again before reading.
int count_serials(const enquiry& e) {
    position_at(e.stock_key);
    int n = 0;
    stque_row layer{};
    while (next_layer(layer) && of_product(e, layer)) ++n;
    return n;
}

// Fills the page forwards from the rows after key.
void fill_down(enquiry& e, const std::string& from) {
    position_at(from);
    e.filled = 0;
    stque_row layer{};
    while (e.filled < e.page_size && next_layer(layer) && of_product(e, layer)) e.rows[e.filled++] = row_of(e, layer);
    // Cleared up to the end of the array, so a short last page shows no rows of the page before.
    for (int i = e.filled; i < MAX_PAGE; ++i) e.rows[i] = list_row{};
}

// Fills the page backwards from the rows before the page's first row.
void fill_up(enquiry& e) {
    position_at(e.rows[0].key);
    stque_row layer{};
    // Rows arrive in reverse order, so they are stored from the bottom of the page upwards and end
    // up in key order.
    int at = e.page_size;
    while (at > 0 && next_layer(layer, DBI_PREVIOUS) && of_product(e, layer)) e.rows[--at] = row_of(e, layer);
    if (at > 0) {
        // Fewer rows than a page before it: the page starts at the product's
        // first row.
        std::rotate(e.rows, e.rows + at, e.rows + e.page_size);
    }
    e.filled = e.page_size - at;
    for (int i = e.filled; i < MAX_PAGE; ++i) e.rows[i] = list_row{};
    e.filled = e.page_size;
}

// ---------------------------------------------------------------- screen

const char* form_of(const enquiry& e) { return PAGE_FORMS[e.form_page]; }

void show_page(const enquiry& e) {
    const char* form = form_of(e);
    // The page in front covers the columns of the others.
    openform(form);
    putfield(form, "txn_time_msg", fmsg("txn_time_msg"));
    // The headings are numbered from 1, so form_page 0 takes heading_1.
    putfield(form, "heading", fmsg(std::string("heading_") + std::to_string(e.form_page + 1)));
    for (int i = 0; i < e.page_size; ++i) {
        const list_row& r = e.rows[i];
        // The arrays of the form count from 1 and the rows here from 0.
        const int at = i + 1;
        putarray(form, "serial_no", at, r.serial);
        putarray(form, "batch", at, r.batch);
        putarray(form, "bin", at, r.bin);
        putarray(form, "lot", at, r.lot);
        putarray(form, "despatch", at, r.despatch);
        putarray(form, "rec_date", at, r.rec_date);
        putarray(form, "txn_time", at, r.txn_time);
        putarray(form, "inspection", at, r.inspection);
        putarray(form, "allocation", at, r.allocation);
        putarray(form, "cost", at, r.key.empty() ? "" : r.cost);
        putarray(form, "ins_date", at, r.ins_date);
        putarray(form, "inspector", at, r.inspector);
        putarray(form, "exp_date", at, r.exp_date);
        if (e.held_pages) {
            putarray(form, "held_flg", at, r.held);
            putarray(form, "reason_code", at, r.reason_code);
            putarray(form, "status_code", at, r.status_code);
            putarray(form, "reason_desc", at, r.reason_desc);
            putarray(form, "status_desc", at, r.status_desc);
        }
    }
    char page[8];
    std::snprintf(page, sizeof page, "%3d", e.page);
    char pages[8];
    std::snprintf(pages, sizeof pages, "%-3d", e.pages);
    // The page numbers belong to the main form, whichever form is in front, so the last step makes
    // that front form current again.
    putfield("main", "page", page, "pages", pages);
    useform(form);
}

// The next and the previous form page.
int next_form_page(const enquiry& e, int from) {
    for (int p = (from + 1) % 5;; p = (p + 1) % 5) {
        if (p == 1 && !e.inspect_page) continue;
        if ((p == 3 || p == 4) && !e.held_pages) continue;
        return p;
    }
}

int previous_form_page(const enquiry& e, int from) {
    // Adding 4 modulo 5 is one step back without a negative number: from 0 it gives 4.
    for (int p = (from + 4) % 5;; p = (p + 4) % 5) {
        if (p == 1 && !e.inspect_page) continue;
        if ((p == 3 || p == 4) && !e.held_pages) continue;
        return p;
    }
}

// The cursor over the filled rows; the key that ended it.
int move_cursor(enquiry& e) {
    const char* form = form_of(e);
    // At least one row, so that the cursor stays at 0 and not below it when nothing is filled.
    const int rows = std::max(1, e.filled);
    // The page just loaded can be shorter than the one the cursor was set on.
    if (e.cursor >= rows) e.cursor = rows - 1;
    for (;;) {
        const list_row& r = e.rows[e.cursor];
        PutArrayWithAttribute(form, "serial_no", e.cursor + 1, ATTR_REVERSE, r.serial);
        WRecordSourceLocation("GETKEY", "st_new_serial_enq", __LINE__);
        const int key = getkey();
        PutArrayWithAttribute(form, "serial_no", e.cursor + 1, ATTR_NORMAL, r.serial);
        if (key == 35) {
            e.cursor = e.cursor > 0 ? e.cursor - 1 : rows - 1;
        } else if (key == 36) {
            e.cursor = e.cursor < rows - 1 ? e.cursor + 1 : 0;
        } else {
            return key;
        }
    }
}

// Works on copies in local buffers, which are long enough for the 20 characters of a serial number
// or a search text. A result above zero is a match.
bool matches(const std::string& serial, const std::string& text) {
    char t[32], p[32];
    std::snprintf(t, sizeof t, "%s", serial.c_str());
    std::snprintf(p, sizeof p, "%s", text.c_str());
    return str_find_text(t, p, 0) > 0;
}

// F2: the text searched for in the serial numbers after the cursor.
void text_search(enquiry& e) {
    char text[21] = "";
    openform("searcher");
    fkeys(fmsg("list_19"));
    int key = 0;
    for (;;) {
        allowkey({1, 9, 0});
        WRecordSourceLocation("GETFIELD", "st_new_serial_enq", __LINE__);
        key = getfield("searcher", 0, {{"search_string", "S20", text}});
        allowkey({0});
        if (key == 1) break;
        if (key != 9) {
            bell();
            continue;
        }
        if (rtrim(text).empty()) {
            fpopmsg("null_search");
            continue;
        }
        break;
    }
    fkeys("");
    closform("searcher");
    if (key != 9) return;
    const std::string want(rtrim(text));
    fkeys(fmsg("searching"));
    // Starts below the cursor, so repeating the same search goes on to the next match.
    for (int i = e.cursor + 1; i < e.filled; ++i) {
        if (matches(e.rows[i].serial, want)) {
            e.cursor = i;
            fkeys("");
            return;
        }
    }
    // The pages after this one, a page at a time.
    if (e.filled > 0) {
        std::string before = e.rows[e.filled - 1].key;  // the row before the page being read
        position_at(before);
        int page = e.page;
        for (bool more = true; more;) {
            ++page;
            // The key in front of the page being read. fill_down needs it to load that same page,
            // which keeps search results on the normal page boundaries.
            const std::string page_start = before;
            for (int n = 0; n < e.page_size; ++n) {
                stque_row layer{};
                if (!next_layer(layer) || !of_product(e, layer)) {
                    more = false;
                    break;
                }
                // Moved on for each row, so at the end of a page it is the key in front of the
                // next one.
                before = std::string(layer.stock_key, LAYER_KEY);
                if (matches(text_of(layer.serial_number, 20), want)) {
                    // With 10 rows to a page and page 1 shown, a match in the 25th layer is found
                    // on page 3 with n at 4. The page is filled from the key of the 20th layer and
                    // the cursor set to its fifth row.
                    fill_down(e, page_start);
                    e.page = page;
                    e.cursor = n;
                    fkeys("");
                    return;
                }
            }
        }
    }
    fkeys("");
    fpopmsg("not_found");
}

void despatch_details(const enquiry& e) {
    const list_row& r = e.rows[e.cursor];
    // Unused rows are caught here too, since their flag is false.
    if (!r.despatched) {
        fpopmsg("not_despatched");
        return;
    }
    stque_row layer{};
    // The lookup needs no more than the key.
    std::memcpy(layer.stock_key, r.key.data(), LAYER_KEY);
    if (sn_alloc_lookup(layer)) {
        char k[RECORD_KEY_MAX + 1] = {};
        std::memcpy(k, r.key.data(), LAYER_KEY);
        const int kept = errcode;
        // The despatch window prints the receipt date from the layer, so the full row is read
        // before it opens.
        ARead(queue(), DBI_EQUAL, k, 1, 0, &layer, sizeof layer);
        errcode = kept;
        sn_despatch_details(layer);
    } else {
        fpopmsg("no_desp_details");
    }
}

void batch_details(const enquiry& e) {
    const list_row& r = e.rows[e.cursor];
    if (r.key.empty()) return;
    stque_row layer{};
    std::memcpy(layer.stock_key, r.key.data(), LAYER_KEY);
    stque_ext ext{};
    sn_batch_details(layer, ext);
}

// The main form stays open for the prompt. The held forms are closed only in a run that can show
// them.
void close_pages(const enquiry& e) {
    closform("page_two");
    closform("page_three");
    if (e.held_pages) {
        closform("page_four");
        closform("page_five");
    }
}

// The list of the chosen product's serials, until F1.
void serial_numbers(enquiry& e) {
    e.count = count_serials(e);
    // Rounded up: 23 serials at 10 to a page make 3 pages.
    e.pages = e.count / e.page_size + (e.count % e.page_size ? 1 : 0);
    char count[16];
    std::snprintf(count, sizeof count, "%-4d", e.count);
    char phys[32];
    std::snprintf(phys, sizeof phys, "%-6.0f", e.stock.units);
    putfield("main", "num_serials", count, "phy_quantity", phys);
    // Left before any list form is opened, so there is nothing to close.
    if (e.count == 0) {
        fpopmsg("no_serials");
        return;
    }
    fill_down(e, e.stock_key);
    e.page = 1;
    e.cursor = 0;
    e.form_page = 0;
    for (;;) {
        show_page(e);
        fkeys(fmsg("list_36789"), fmsg("list_41"));
        // Keys 35 and 36 are allowed here but used up inside move_cursor, so the switch below does
        // not see them.
        allowkey({1, 2, 3, 4, 6, 7, 8, 9, 33, 34, 35, 36, 0});
        const int key = move_cursor(e);
        allowkey({0});
        switch (key) {
            case 1:
                close_pages(e);
                useform("main");
                return;
            case 2: text_search(e); break;
            case 3:
                fill_down(e, e.stock_key);
                e.page = 1;
                e.cursor = 0;
                break;
            case 4: despatch_details(e); break;
            case 6:
                // Decided from the page count, so fill_down is not asked for a page past the last
                // row, which would leave the list empty.
                if (e.page + 1 > e.pages) {
                    fpopmsg("last_page");
                } else {
                    // Reads on from the last row on screen; the page number is raised only after
                    // its key has been used.
                    fill_down(e, e.rows[e.filled - 1].key);
                    ++e.page;
                }
                break;
            case 7:
                if (e.page == 1) {
                    fpopmsg("first_page");
                } else {
                    fill_up(e);
                    --e.page;
                }
                break;
            case 8:
            case 34: e.form_page = next_form_page(e, e.form_page); break;
            case 33: e.form_page = previous_form_page(e, e.form_page); break;
            case 9: batch_details(e); break;
            default: bell(); break;
        }
    }
}

// ---------------------------------------------------------------- prompt

void find_wh(const enquiry& e) {
    const std::string path = dir_of(sn_enquiry().stock_dir) + (e.sc ? "scstkwh.m" : "stkwh.m");
    dbi_handle h;
    const int kept = errcode;
    AOpen(path.c_str(), nullptr, 0, h.out(), 0, 0);
    stkwh_row wh{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, e.stock_key.data(), 2);
    const bool found = h.ok() && ARead(h.get(), DBI_EQUAL, key, 1, 0, &wh, sizeof wh) >= 0;
    h.reset();
    errcode = kept;
    putfield("main", "warehouse_desc", found ? text_of(wh.description, 21) : fmsg("not_on_file").substr(0, 20));
}

// The product prompt: false on F1.
bool get_stock_code(enquiry& e) {
    // Static, so that the prompt offers the last product again when the list is left.
    static char warehouse[3] = "";
    static char product[21] = "";
    const int stock = sn_enquiry().stock;
    for (;;) {
        useform("main");
        fkeys(fmsg("list_129"));
        allowkey({1, 2, 9, 0});
        usefield(1, "warehouse", 0, warehouse, "S2");
        usefield(2, "product", 0, product, "S20");
        WRecordSourceLocation("NEWGET", "st_new_serial_enq", __LINE__);
        const int key = newget(1, 0);
        allowkey({0});
        if (key == 1) return false;
        stock_row s{};
        int status = 0;
        if (key == 2) {
            const std::string path = dir_of(sn_enquiry().stock_dir) + (e.sc ? "scstkwh.m" : "stkwh.m");
            dbi_handle wh;
            AOpen(path.c_str(), nullptr, 0, wh.out(), 0, 0);
            char ext[ST_STOCK_X] = {};
            char wtext[3];
            std::snprintf(wtext, sizeof wtext, "%s", warehouse);
            int positioned = 0;
            const int ended = st_stock_browse(&s, ext, stock, wh.get(), -1, 0, wtext, product, &positioned);
            wh.reset();
            // Only F9 chooses a row in the browse; any other ending returns to the prompt.
            if (ended != 9) continue;
            std::snprintf(warehouse, sizeof warehouse, "%.2s", s.warehouse);
            std::snprintf(product, sizeof product, "%s", text_of(s.product, 20).c_str());
        } else if (key != 9) {
            bell();
            continue;
        }
        char k[RECORD_KEY_MAX + 1] = {};
        // Both parts are padded to their full width, as the stored key is: warehouse "1" and
        // product "ABC" give "1 ABC" followed by 17 blanks, 22 characters in all.
        std::snprintf(k, sizeof k, "%-2.2s%-20.20s", warehouse, product);
        if (key == 2) {
            status = ARead(stock, DBI_EQUAL, k, 1, 0, &s, sizeof s);
        } else if (!rtrim(k).empty()) {
            status = ARead(stock, DBI_EQUAL, k, 1, 0, &s, sizeof s);
        } else {
            // The next serial-tracked product after the one read last.
            fkeys(fmsg("searching"));
            // Passes over products that are not serial tracked or whose warehouse fails the branch
            // check, until one fits or the read fails.
            while ((status = ARead(stock, DBI_NEXT, nullptr, 1, 0, &s, sizeof s)) >= 0 &&
                   !st_is_serialised(reinterpret_cast<const char*>(&s))) {
            }
            fkeys("");
        }
        // Tested ahead of the general failure, so running off the end gets its own message.
        if (status == ENDFILE) {
            fpopmsg("end_file");
            continue;
        }
        if (status < 0) {
            fpopmsg("not_stock");
            continue;
        }
        // Needed for typed and browsed codes, which have not been through st_is_serialised.
        if (s.serial_numbered[0] != 'S') {
            fpopmsg("not_serial");
            continue;
        }
        char wh[3] = {s.warehouse[0], s.warehouse[1], '\0'};
        if (using_da0744() && !branch_wh_allowed(wh)) {
            fpopmsg("invalid_branch", branch_of_wh(wh));
            continue;
        }
        e.stock = s;
        // Takes 22 bytes from the start of the warehouse, so it relies on the product following
        // directly after it in the record.
        e.stock_key = std::string(s.warehouse, STOCK_KEY);
        std::snprintf(warehouse, sizeof warehouse, "%s", wh);
        std::snprintf(product, sizeof product, "%s", text_of(s.product, 20).c_str());
        find_wh(e);
        putfield("main", "warehouse", warehouse, "product", product);
        putfield("main", "stock_desc", text_of(s.long_description, 40));
        return true;
    }
}

// ---------------------------------------------------------------- start

int open_by_path(const std::string& dir, const char* table) {
    int h = -1;
    const std::string path = dir_of(dir) + table;
    AOpen(path.c_str(), nullptr, 0, &h, 0, 0);
    if (h < 0) {
        fpopmsg("open_failed", path, errcode);
        close_all_tables();
        finish(1);
    }
    return h;
}

[[noreturn]] void run_enquiry(bool sc) {
    setapp(sc ? "sc" : "st", sc ? "sc_new_serial_enq" : "st_new_serial_enq", 10);
    if (getco("st", 0, 0) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    enquiry e;
    e.sc = sc;
    // Comes before the settings, since it would wipe them. Filling stock_dir afterwards also stops
    // the detail windows from loading the settings again.
    sn_enquiry_reset();
    sn_enquiry_state& s = sn_enquiry();
    s.subcontract = sc;
    s.stock_dir = key_text(sc ? "SCFILESDD" : "STFILESDD");
    s.sales_orders = key_text("OP_INSTAL").rfind('Y', 0) == 0;
    if (s.sales_orders) s.sales_dir = key_text("OPFILESDD");
    s.works_orders = key_text("BM_INSTAL").rfind('Y', 0) == 0;
    if (s.works_orders) s.works_dir = key_text("BMFILESDD");
    const std::string lifo = key_text("STLIFOFIFO");
    // The enquiry runs only when the setting begins with L or F; a blank one is refused as well.
    if (lifo.empty() || (lifo[0] != 'L' && lifo[0] != 'F')) {
        fpopmsg("not_lifofifo");
        finish(1);
    }
    const std::string dec = key_text("STVALDEC");
    s.value_decimals = !dec.empty() && dec[0] >= '0' && dec[0] <= '9' ? dec[0] - '0' : 2;
    const std::string inspect = key_text("STINSPECT");
    // The inspection form is on unless the setting begins with N or n, so a blank setting shows
    // it.
    e.inspect_page = inspect.empty() || (inspect[0] != 'N' && inspect[0] != 'n');
    e.held_pages = using_da0545() != 0;
    e.times = using_da0526() != 0;
    // Kept in the shared state, so the allocation texts and detail windows read through these same
    // handles.
    s.stock = open_by_path(s.stock_dir, sc ? "scstock.m" : "stock.m");
    s.queue = open_by_path(s.stock_dir, sc ? "scque.m" : "stque.m");
    s.allocs = open_by_path(s.stock_dir, sc ? "scalloc.m" : "stalloc.m");
    if (e.held_pages) e.held = open_by_path(s.stock_dir, sc ? "scquea.m" : "stquea.m");
    blkscn();
    openform("main");
    header(fmsg("title"), "6.27", "");
    int first = 1, last = 0;
    arraylim("serial_no", &first, &last);
    // The number of rows comes from the form itself, so this has to follow openform. The starting
    // limits 1 and 0 would give no rows, which the clamp turns into 1; a form with 15 rows is cut
    // to 10.
    e.page_size = std::clamp(last - first + 1, 1, MAX_PAGE);
    for (;;) {
        if (!get_stock_code(e)) break;
        serial_numbers(e);
        useform("main");
        putfield("main", "warehouse_desc", "", "stock_desc", "");
        putfield("main", "num_serials", "", "phy_quantity", "");
        putfield("main", "page", "", "pages", "");
        e.form_page = 0;
        // The rows are emptied before the redraw, so the old list disappears before the next
        // prompt.
        for (int i = 0; i < MAX_PAGE; ++i) e.rows[i] = list_row{};
        show_page(e);
        // Cleared again because show_page writes the page numbers each time it draws.
        putfield("main", "page", "", "pages", "");
    }
    close_all_tables();
    // Follows the closing of the tables, so the state does not keep handles that are no longer
    // open.
    sn_enquiry_reset();
    finish(0);
}

}  // namespace

int st_new_serial_enq(program_params) { run_enquiry(false); }

int sc_new_serial_enq(program_params) { run_enquiry(true); }
