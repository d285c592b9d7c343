/*
 * Shows works order headers in a scrolling browse and hands back the number of the order taken
 * with F9. wo_browse settles the sort key, from the clerk's choice or by order number for a field,
 * then declares the columns and starts the browse. Columns point into the caller's record buffer,
 * so the same buffer must serve both the declaration and the reading. The project order walks the
 * project rows instead and fetches each header through read_project, sharing the current project
 * row with its column through a file-level pointer. The legend setting is also file-level and must
 * be set before the browse starts.
 */
#include "common/works_orders/wo_browse/wo_browse.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/input.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/extensions_projects_works.h"
#include "tables/works_orders.h"

namespace {

constexpr int FILE_BMWOH = 837;
constexpr int FILE_BMWOHPR = 838;
constexpr int PROJECT_SLOT = 3;

// Holds for the whole process until set again; read both when the choices are built and when the
// columns are declared.
bool legend_on = false;

const bmwoh_row& header_of(const char* row) { return *reinterpret_cast<const bmwoh_row*>(row); }

// Only the first character counts: "3" gives 3 decimals, while a blank or any other non-digit
// gives 0.
int order_decimals(const bmwoh_row& h) {
    const char c = h.quantity_decimals[0];
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

// Right-aligned in 17 characters to match the column width, so 2.5 on an order with "3" decimals
// shows as "2.500" after twelve blanks.
int quantity_column(char* out, size_t size, double q, const bmwoh_row& h) {
    std::snprintf(out, size, "%17.*f", order_decimals(h), q);
    return 0;
}

int qty_required(char* out, size_t size, const char* row) {
    return quantity_column(out, size, header_of(row).quantity_required, header_of(row));
}
int qty_finished(char* out, size_t size, const char* row) {
    return quantity_column(out, size, header_of(row).quantity_finished, header_of(row));
}
int qty_rejected(char* out, size_t size, const char* row) {
    return quantity_column(out, size, header_of(row).amount_600, header_of(row));
}

// The browse orders offered, by their choice texts; the key of each.
struct browse_order {
    const char* choice;
    int key;
};
// Must stay in the sequence in which wo_browse adds its choices, because the chosen position
// indexes this table. Key 0 marks the project order, which has no key on the header file.
constexpr browse_order ORDERS[] = {
    {"order_browse", 1}, {"alpha_browse", 3}, {"product_browse", 2}, {"customer_browse", 4}, {"project_code", 0}};

// The key columns of a browse order, then every other column, from column
// first on. The number of columns declared.
int declare_columns(int order_key, bool project, const char* r, int first) {
    const bmwoh_row& h = header_of(r);
    const char* base = r;
    auto text_column = [&](int column, const char* title, int width, const char* field) {
        BrFormat(column, fmsg(title), BR_TEXT, width, 0, field);
    };
    // Each column helper takes the next number, so the sequence of calls below is the sequence on
    // the screen.
    int c = first;
    auto order_col = [&] { text_column(c++, "works_order", 11, h.order_number); };
    auto product_col = [&] {
        // The key of the order browse shows warehouse and product.
        if (order_key == 1 || project)
            text_column(c++, "product_code", 23, h.warehouse);
        else
            text_column(c++, "product_code", 21, h.product);
    };
    auto alpha_col = [&] { text_column(c++, "alpha_code", 11, h.alpha_code); };
    auto customer_col = [&] { text_column(c++, "customer_code", 9, h.customer); };
    switch (order_key) {
        case 3: alpha_col(); order_col(); product_col(); customer_col(); break;
        case 2: product_col(); order_col(); alpha_col(); customer_col(); break;
        case 4: customer_col(); order_col(); product_col(); alpha_col(); break;
        default:
            order_col();
            product_col();
            alpha_col();
            // Only this order has to drop the customer column, since the customer order is not
            // offered under the legend.
            if (!legend_on) customer_col();
            break;
    }
    // A formatted quantity needs the whole row, for its decimals as well as its value, so the
    // column is given the row's start. The number goes up only in the second call, which keeps
    // both calls on one column.
    BrFormat(c, fmsg("qty_required"), BR_TEXT, 17, 0, base);
    brfmtfld(c++, qty_required);
    BrFormat(c, fmsg("qty_finished"), BR_TEXT, 17, 0, base);
    brfmtfld(c++, qty_finished);
    BrFormat(c, fmsg("qty_rejected"), BR_TEXT, 17, 0, base);
    brfmtfld(c++, qty_rejected);
    text_column(c++, "units", 11, h.units);
    text_column(c++, "status", 2, h.status);
    text_column(c++, "order_date", 9, h.date_entered);
    text_column(c++, "due_date", 9, h.date_required);
    text_column(c++, "description", 41, h.description);
    text_column(c++, "sales_order", 11, h.sales_order);
    text_column(c++, "drawing_number", 21, h.drawing_number);
    text_column(c++, "drawing_revision", 5, h.drawing_revision);
    text_column(c++, "specification_number", 15, h.specification_number);
    text_column(c++, "spec_revision", 5, h.spec_revision);
    // The last column number, which is also the count, including any declared before first: 17 for
    // the order browse from column 1, 16 with the legend, 18 for the project browse from column 2.
    return c - 1;
}

// The project browse's source: the project rows with a project, by
// project, each with its works order's header read into the caller's
// buffer (which the browse reads as its row).
struct project_source {
    int projects = -1;
    int headers = -1;
    bmwohpr_row project{};
};

int read_project(int mode, char* key, int key_length, void* row, int row_length, void* data) {
    auto* s = static_cast<project_source*>(data);
    // Indexed by the browse's mode 1 to 5; any other mode reads the next row.
    static const int modes[] = {0, DBI_EQUAL, DBI_NEXT, DBI_PREVIOUS, DBI_FIRST, DBI_LAST};
    int m = mode >= 1 && mode <= 5 ? modes[mode] : DBI_NEXT;
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%.*s", key_length, key);
    for (;;) {
        int status = dbi_read(s->projects, m, k, 2, 0, &s->project, sizeof s->project);
        if (status < 0) return status;
        // If the row just read has no project, the loop must move on from it; repeating the first
        // or last read would return the same row forever.
        if (m == DBI_FIRST) m = DBI_NEXT;
        if (m == DBI_LAST) m = DBI_PREVIOUS;
        if (m == DBI_EQUAL) return MISSING;  // positions only: the project key is not unique
        if (trim(field_text(s->project.project, 20)).empty()) continue;
        // Cleared before the header is read, so that nothing of the previously shown order remains
        // in the buffer.
        std::memset(row, 0, static_cast<size_t>(row_length));
        char order[RECORD_KEY_MAX + 1] = {};
        std::snprintf(order, sizeof order, "%.10s", s->project.base_key);
        dbi_read(s->headers, DBI_EQUAL, order, 1, 0, row, row_length);
        // Hands the project back as the browse's key, blank-padded to the full key length; key
        // needs one byte more for the terminator.
        std::snprintf(key, static_cast<size_t>(key_length) + 1, "%-*.*s", key_length, key_length,
                      std::string(field_text(s->project.project, 20)).c_str());
        return 0;
    }
}

// Set only while the project browse runs. The column function receives just the header row, which
// does not carry the project, so it finds it here.
project_source* current_project = nullptr;

int project_code_column(char* out, size_t size, const char*) {
    if (!current_project) {
        if (size) out[0] = '\0';
        return 0;
    }
    std::snprintf(out, size, "%.20s", std::string(field_text(current_project->project.project, 20)).c_str());
    return 0;
}

}  // namespace

void wo_browse_set_legend(bool legend) { legend_on = legend; }

int wo_browse(int field, int handle, char* order_number, void* record, br_filter_fn selection, int value_decimals,
              int weight_decimals) {
    const app_context_scope app("wo", "works_order_browse", 0);
    // The header names no value or weight of its own: their decimals have
    // nothing to format.
    (void)value_decimals;
    (void)weight_decimals;
    char* r = static_cast<char*>(record);
    int order_key = 1;
    bool project = false;
    if (field == 0) {
        std::vector<std::string_view> choices{"order_browse", "alpha_browse", "product_browse"};
        if (!legend_on) {
            choices.push_back("customer_browse");
            const char* pr = syskey_get("PR_INSTAL", "01");
            if (using_project("DA0930", 0) && pr && trim(pr) == "YES") choices.push_back("project_code");
        }
        const int chosen = pcselbrw_list(choices);
        // Positions count from 2, so 2 is the first entry of ORDERS; anything lower means no order
        // was chosen, and the key pressed is returned with order_number untouched.
        if (chosen < 2) return gotkey;
        const browse_order& o = ORDERS[chosen - 2];
        order_key = o.key;
        project = o.key == 0;
    }
    // The start key is cut to the width of the key browsed: 20 for a product or project, 8 for a
    // customer, 11 otherwise.
    const int key_width = order_key == 2 ? 20 : order_key == 4 ? 8 : project ? 20 : 11;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.*s", key_width, order_number ? order_number : "");
    BrTitle(fmsg("wo_browse_title"));
    int ended = 0;
    if (project) {
        project_source source;
        source.headers = handle;
        source.projects = FileOpen(FILE_BMWOHPR, PROJECT_SLOT);
        if (source.projects < 0) return 1;
        current_project = &source;
        BrFormat(1, fmsg("project_code"), BR_TEXT, 20, 0, r);
        brfmtfld(1, project_code_column);
        const int columns = declare_columns(1, true, r, 2);
        if (selection) BrSelrec(selection);
        ended = browse_records(columns, read_project, &source, key, 20, r, 820);
        // The source ends with this block, so the pointer to it must not outlive the browse.
        current_project = nullptr;
    } else {
        const int columns = declare_columns(order_key, false, r, 1);
        if (selection) BrSelrec(selection);
        ended = browse(columns, handle, key, key_width, order_key, r, 820);
    }
    // On any other key the caller's number stays as it was.
    if (ended == 9 && order_number) std::snprintf(order_number, 11, "%.10s", header_of(r).order_number);
    return ended;
}

// Browses on a copy of source, so source and name change only after F9. The result is true either
// way and does not tell whether an order was chosen.
bool wo_browse_for_receipt(char* source, char* name) {
    bmwoh_row h{};
    char number[16] = {};
    std::snprintf(number, sizeof number, "%.10s", source ? source : "");
    if (wo_browse(0, FileOpen(FILE_BMWOH, 0), number, &h, nullptr, 2, 3) != 9) return true;
    std::snprintf(source, 11, "%.10s", number);
    std::snprintf(name, 33, "%.32s", std::string(rtrim(field_text(h.description, 40))).c_str());
    return true;
}
