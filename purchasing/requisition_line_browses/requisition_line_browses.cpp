/*
 * Lets the user pick the stock product, service, comment, warehouse or unit for a requisition
 * line, and writes the choice back into the caller's code buffers. Each database browse opens its
 * table, seeds a search key from what the caller already holds, defines the columns and runs the
 * shared browse. Two menu functions sit above these and route the answer to a browse, with the
 * choices depending on whether stock is installed. The warehouse code also carries the line's
 * kind: blank for a service, a description type for a comment. Browses return 1 for a choice, and
 * 0 for a cancel or a table that does not open.
 */
#include "purchasing/requisition_line_browses/requisition_line_browses.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/orders/browses/common_browses.h"
#include "common/stock/units/unit_records.h"
#include "common/stock/units/units.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/purchasing_order_browses.h"
#include "tables/stock.h"

namespace {

// The trimmed view need not end in a NUL, so it is copied into a string before callers use c_str()
// on it.
std::string text(std::string_view field) { return std::string(rtrim(field)); }

// Opens the table of the directory key read-only; -1 when it cannot.
int open_in(const char* dirkey, const char* table) {
    // The table name is joined straight on to the directory, with no separator added here.
    char dir[512] = "";
    if (!co_path("", dirkey, dir, sizeof dir)) return -1;
    return dbi_open((std::string(dir) + table).c_str(), 0, 0, 0);
}

// Each browse fills its own file-wide buffer, which the next run of the same browse reuses. The
// code is copied out to the caller straight after a selection for that reason.
stock_row stock_buffer;
pocomm_row comment_buffer;
poserv_row service_buffer;
stkwh_row warehouse_buffer;

bool stock_installed() { return syskey_yes("ST_INSTAL", "00") != 0; }

// Keeps a warehouse that already holds a description line type and replaces anything else with "d
// ". The type is padded to two characters before the test, so "d" is checked as "d ". The three
// bytes copied include the NUL.
void comment_chosen(char* warehouse) {
    char type[3];
    std::snprintf(type, sizeof type, "%-2.2s", warehouse);
    if (!is_desc_line_type(type)) std::memcpy(warehouse, "d ", 3);
}

}  // namespace

// The mode picks both the index and the layout of the starting key. For warehouse "01" and product
// "AB12", mode 3 seeks "AB12" on index 3, mode 2 seeks "AB12" padded to 20 characters then "01" on
// index 2, and any other mode seeks "01" then the padded product on index 1. The caller needs room
// for 3 bytes in warehouse and 21 in product.
int poreq_stock_browse(char* warehouse, char* product, int mode) {
    app_context_scope scope("pq", "product_browse", 9);
    const dbi_handle handle(open_in("STFILESDD", "stock.m"));
    if (!handle.ok()) return 0;
    char key[128] = {};
    int index = 1;
    if (mode == 3) {
        std::snprintf(key, sizeof key, "%.10s", product);
        index = 3;
        brformat(1, fmsg("alpha_code"), BR_TEXT, 11, 24);
        brformat(2, fmsg("product_code"), BR_TEXT, 23, 0);
    } else if (mode == 2) {
        std::snprintf(key, sizeof key, "%-20.20s%-2.2s", product, warehouse);
        index = 2;
        brformat(1, fmsg("product_code"), BR_TEXT, 20, 2);
        brformat(2, fmsg("warehouse"), BR_TEXT, 2, 0);
        brformat(3, fmsg("alpha_code"), BR_TEXT, 11, 24);
    } else {
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse, product);
        brformat(1, fmsg("product_code"), BR_TEXT, 23, 0);
        brformat(2, fmsg("alpha_code"), BR_TEXT, 11, 24);
    }
    // Mode 2 shows the warehouse as a column of its own, so the description moves from column 3 to
    // column 4.
    const int columns = mode == 2 ? 4 : 3;
    brformat(columns, fmsg("description"), BR_TEXT, 21, 36);
    const int k = browse(columns, handle.get(), key, 24, index, &stock_buffer, sizeof stock_buffer);
    // Only 9 counts as a selection; on any other result the caller's codes stay as they were.
    if (k != 9) return 0;
    // The warehouse keeps its padding, while the product loses its trailing blanks.
    std::snprintf(warehouse, 3, "%.2s", stock_buffer.warehouse);
    std::snprintf(product, 21, "%s", text(field_text(stock_buffer.product)).c_str());
    return 1;
}

// Takes and returns a code of at most 6 characters, so the buffer must hold 7 bytes.
int poreq_comment_browse(char* code) {
    app_context_scope scope("pq", "product_browse", 9);
    const dbi_handle handle(open_in("POFILESDD", "pocomm.m"));
    if (!handle.ok()) return 0;
    char key[128] = {};
    std::snprintf(key, sizeof key, "%.6s", code);
    brformat(1, fmsg("comment_code"), BR_TEXT, 7, 0);
    brformat(2, fmsg("description"), BR_TEXT, 31, 8);
    const int k = browse(2, handle.get(), key, 6, 1, &comment_buffer, sizeof comment_buffer);
    if (k != 9) return 0;
    std::snprintf(code, 7, "%s", text(field_text(comment_buffer.comment)).c_str());
    return 1;
}

int poreq_service_browse(char* code) {
    app_context_scope scope("pq", "product_browse", 9);
    const dbi_handle handle(open_in("POFILESDD", "poserv.m"));
    if (!handle.ok()) return 0;
    char key[128] = {};
    std::snprintf(key, sizeof key, "%.21s", code);
    brformat(1, fmsg("service_code"), BR_TEXT, 21, 0);
    brformat(2, fmsg("description"), BR_TEXT, 21, 22);
    const int k = browse(2, handle.get(), key, 21, 1, &service_buffer, sizeof service_buffer);
    if (k != 9) return 0;
    std::snprintf(code, 21, "%s", text(field_text(service_buffer.service)).c_str());
    return 1;
}

int poreq_warehouse_browse(char* code) {
    app_context_scope scope("pq", "warehouse_browse", 9);
    const dbi_handle handle(open_in("STFILESDD", "stkwh.m"));
    if (!handle.ok()) return 0;
    char key[128] = {};
    std::snprintf(key, sizeof key, "%.2s", code);
    brformat(1, fmsg("warehouse"), BR_TEXT, 3, 0);
    brformat(2, fmsg("description"), BR_TEXT, 21, 4);
    const int k = browse(2, handle.get(), key, 2, 1, &warehouse_buffer, sizeof warehouse_buffer);
    if (k != 9) return 0;
    std::snprintf(code, 3, "%s", text(field_text(warehouse_buffer.warehouse)).c_str());
    return 1;
}

// Offers the full menu, comments included, and changes the caller's codes only when a browse ends
// in a choice.
int poreq_product_choose(char* warehouse, char* product) {
    app_context_scope scope("pq", "product_browse", 9);
    std::vector<std::string_view> entries;
    int answer = 0;
    if (stock_installed()) {
        std::vector<std::string> texts = {fmsg("stock_browse"), fmsg("alpha_browse"), fmsg("service_browse"),
                                          fmsg("comment_browse")};
        if (using_da0432()) {
            texts.push_back(fmsg("prod_long_desc"));
            texts.push_back(fmsg("prod_alpha_long_desc"));
        }
        // The entries are views into texts, so they are taken only after the last push_back; a
        // later one could move the strings and leave the views dangling.
        for (const std::string& t : texts) entries.push_back(t);
        answer = pcselbrw_list(entries);
    } else {
        const std::vector<std::string> texts = {fmsg("service_browse"), fmsg("comment_browse")};
        for (const std::string& t : texts) entries.push_back(t);
        answer = pcselbrw_list(entries);
        // Answers run one above the entry's position, so the first entry gives 2. The short menu
        // starts at services, and adding 2 turns its 2 and 3 into the 4 and 5 of the full menu,
        // letting one switch serve both.
        if (answer == 2 || answer == 3) answer += 2;
        else answer = 0;
    }
    switch (answer) {
        case 2: return poreq_stock_browse(warehouse, product, 1);
        case 3: return poreq_stock_browse(warehouse, product, 3);
        case 4:
            if (!poreq_service_browse(product)) return 0;
            // Two blanks and the NUL: a service belongs to no warehouse, so any earlier code is
            // cleared, but only once a service has been chosen.
            std::memcpy(warehouse, "  ", 3);
            return 1;
        case 5: {
            char code[7] = {};
            // The comment browse works on a 7-byte copy, and product is replaced only after a
            // choice.
            std::snprintf(code, sizeof code, "%.6s", product);
            if (!poreq_comment_browse(code)) return 0;
            std::snprintf(product, 21, "%s", code);
            comment_chosen(warehouse);
            return 1;
        }
        case 6:
        case 7: {
            stock_row row{};
            // Seeds the start of the row as one string, 2 characters of warehouse and 18 of
            // product, with the NUL in the 21st byte.
            std::snprintf(reinterpret_cast<char*>(&row), 21, "%-2.2s%-18.18s", warehouse, product);
            const int chosen = answer == 6 ? stock_browse_longdesc(&row, nullptr) : stock_alpha_browse_longdesc(&row, 1);
            // Both long-description browses share this test: -1 and 1 each count as a choice.
            if (chosen != -1 && chosen != 1) return 0;
            std::snprintf(warehouse, 3, "%.2s", row.warehouse);
            std::snprintf(product, 21, "%s", text(field_text(row.product)).c_str());
            return 1;
        }
        default: return 0;
    }
}

// Narrower than poreq_product_choose: comments are not offered, and without stock it goes straight
// to the service browse with no menu.
int poreq_product_browse(char* warehouse, char* product) {
    if (!stock_installed()) {
        if (!poreq_service_browse(product)) return 0;
        std::memcpy(warehouse, "  ", 3);
        return 1;
    }
    int answer = 0;
    {
        // The inner block ends this context before the chosen browse sets up its own.
        app_context_scope scope("pq", "product_browse", 9);
        const std::vector<std::string> texts = {fmsg("stock_browse"), fmsg("alpha_browse"), fmsg("service_browse")};
        std::vector<std::string_view> entries(texts.begin(), texts.end());
        answer = pcselbrw_list(entries);
    }
    switch (answer) {
        case 2: return poreq_stock_browse(warehouse, product, 1);
        case 3: return poreq_stock_browse(warehouse, product, 3);
        case 4:
            if (!poreq_service_browse(product)) return 0;
            std::memcpy(warehouse, "  ", 3);
            return 1;
        default: return 0;
    }
}

// A zero pages means the total is not known to the caller, and the page number is then shown
// alone.
void poreq_show_page(const char* form, int page, int pages) {
    putfield(form, "page_number",
             pages ? fmsg("page_number_of_page", page, pages) : fmsg("page_number", page));
}

// Unlike the table browses above, a failed open is reported to the user before 0 is returned.
int poreq_unit_browse(char* unit_code) {
    if (unit_desc_open() < 0) {
        fpopmsg("open_failed", "stunitd.m");
        return 0;
    }
    // The browse edits a local copy, so a cancel leaves unit_code as it was. A chosen code is
    // trimmed and needs up to 7 bytes.
    char code[7];
    std::snprintf(code, sizeof code, "%s", unit_code);
    if (unit_browse(code, nullptr) != 9) return 0;
    std::snprintf(unit_code, 7, "%s", text(code).c_str());
    return 1;
}
