/*
 * Lets a user pick a sales order or a product from a list and hands its code back in the caller's
 * buffer. order_browse shows a menu and runs one browse; four of them share run_order_browse and
 * differ in the order_browse_kind they pass, while the invoice browse first copies the offered
 * headers into a temporary work table. The order browses all depend on browse_mode, so
 * order_browse_set_mode has to come first. order_browse_select applies the mode to one header and
 * order_browse_sql_filter states it as an SQL condition. The product browses do not look at the
 * mode.
 */
#include "common/orders/order_browses/order_browses.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/customer_products/customer_products.h"
#include "common/orders/order_input/order_input_services.h"
#include "common/orders/browses/common_browses.h"
#include "common/stock/stock_access/stock_access.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"

namespace {

// Size of a stock row buffer; the local row and a caller's record are both handed to browse with
// this length.
constexpr int STOCK_ROW = 1734;
// The status at 66 is one character, so byte 67 stays zero from the row's initialisation and ends
// it.
constexpr int WORK_ROW = 68;

// Header offsets.
constexpr int H_ALPHA = 12;
// Byte positions in an ophead.m header row. The order number has no constant because it starts the
// row at 0.
constexpr int H_CUSTOMER = 22;
constexpr int H_CUSTOMER_ORDER = 282;
constexpr int H_STATUS = 338;
constexpr int H_HOLD = 340;
constexpr int H_INVOICE = 354;
constexpr int H_PICKING = 436;
constexpr int H_CONSOLIDATION = 476;
// Invoice work-table offsets.
constexpr int W_ORDER = 12;
constexpr int W_CUSTOMER = 24;
constexpr int W_ALPHA = 34;
constexpr int W_CUSTOMER_ORDER = 44;
constexpr int W_STATUS = 66;
// Stock offsets.
constexpr int S_PRODUCT = 2;
constexpr int S_DESCRIPTION = 36;
constexpr int S_UNITS = 332;

// The mode the calling program set (' ' for none).
char browse_mode = ' ';

// Takes an explicit width because a field in a row is found by position, and drops trailing
// blanks. The result is a copy, so it stays valid when the row buffer is read into again.
std::string text_at(const char* row, int offset, int width) {
    return std::string(rtrim(field_text(row + offset, static_cast<size_t>(width))));
}

// The order number starts the header row, so its first two characters tell a credit note: "CN01"
// is one, "1001" is not.
bool credit_note(const char* record) { return record[0] == 'C' && record[1] == 'N'; }
bool invoiced_status(char s) { return s == '8' || s == '7' || s == 'C'; }

// The picking-list column is shown in these modes only.
bool picking_column() { return browse_mode == 'O' || browse_mode == 'D' || browse_mode == 'Z' || browse_mode == ' '; }

// The columns of an order browse.
struct order_column {
    // Message key of the heading, looked up through fmsg when the browse is set up.
    const char* title;
    // Display width, which is not always the field length: the number column is 11 wide while the
    // number itself has 10 characters.
    int width;
    int offset;
};
constexpr order_column C_NUMBER{"order_number", 11, 0};
constexpr order_column C_ALPHA{"order_alpha", 9, H_ALPHA};
constexpr order_column C_CUSTOMER{"customer_code", 9, H_CUSTOMER};
constexpr order_column C_CORDER{"customer_order", 21, H_CUSTOMER_ORDER};
constexpr order_column C_STATUS{"status", 1, H_STATUS};
constexpr order_column C_PICKING{"picking_list", 7, H_PICKING};

// The kinds of order browse: index, key width, where the typed text goes,
// title and columns.
struct order_browse_kind {
    // Both the order in which rows are shown and the key the typed text is matched with follow
    // from this index.
    int index;
    // Typed text is cut or blank-padded to exactly this many characters: "C1" becomes "C1" and six
    // blanks for a width of 8.
    int key_width;
    int key_offset;
    const char* title;
    std::vector<order_column> columns;
    // When true, order_browse_select checks rows on the SQL back end too; when false, it is set
    // only on the indexed store and the SQL condition alone decides.
    bool selector_always;
};

// Runs one order browse of the kind from the text typed in order_number.
int run_order_browse(const order_browse_kind& kind, int handle, char* order_number, char* record) {
    const app_context_scope app("op", "ord_ent_brow", 10);
    const bool sql = DBIsTablefd(handle) != 0;
    bool filtered = false;
    // The SQL back end takes the mode as one condition. On the indexed store a status filter is
    // set only for two pairs of index and mode; it narrows the rows early, and order_browse_select
    // still decides on each row.
    if (sql) {
        order_browse_sql_filter(handle, record);
    } else if (kind.index == 1 && browse_mode == 'O') {
        dbi_deffltr(handle, "status", DBI_GE, "1");
        dbi_deffltr(handle, "status", DBI_LE, "6");
        filtered = true;
    } else if (kind.index == 2 && browse_mode == 'D') {
        dbi_deffltr(handle, "status", DBI_EQ, "6");
        filtered = true;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    const std::string typed(rtrim(field_text(order_number ? order_number : "", 22)));
    // Width and precision are both key_width, so the key has its full length whatever was typed.
    // With nothing typed the key stays empty.
    if (!typed.empty()) std::snprintf(key, sizeof key, "%-*.*s", kind.key_width, kind.key_width, typed.c_str());
    int n = 0;
    for (const order_column& c : kind.columns) brformat(++n, fmsg(c.title), BR_TEXT, c.width, c.offset);
    // Added after the kind's own columns, so n ends as 6 with it and 5 without; browse must be
    // told that same count.
    if (picking_column()) brformat(++n, fmsg(C_PICKING.title), BR_TEXT, C_PICKING.width, C_PICKING.offset);
    BrTitle(fmsg(kind.title));
    if (kind.selector_always || !sql) BrSelrec(order_browse_select);
    const int k = browse(n, handle, key, kind.key_width, kind.index, record, ORDER_BROWSE_ROW);
    // The number comes from the row the user stood on, not from the typed text. Ten characters and
    // the terminator fill the 11 bytes a caller must provide.
    if (k == KEY_F9) std::snprintf(order_number, 11, "%-10.10s", text_at(record, 0, 10).c_str());
    // The filters belong to this browse: the caller reads its handle
    // afterwards as it was.
    const errcode_kept kept;
    if (sql) DBFilter(handle, "");
    else if (filtered) dbi_clrfltr(handle);
    return k;
}

// DA0611 installed, asked once per run.
bool invoice_project() {
    // -1 means not asked yet. After the first call the answer stays for the life of the process,
    // so a later change of project is not seen.
    static int installed = -1;
    if (installed < 0) installed = using_project("DA0611", 0) ? 1 : 0;
    return installed == 1;
}

// The path of the invoice work table into path.
void invoice_work_path(char* path, size_t size) {
    // Each call draws a new number, so the caller builds the path once and uses it for create,
    // open and drop. The remainder keeps five digits: 1234567 gives "bri34567.t".
    char dir[512] = {};
    buildpath(dir, sizeof dir, "WORKDD", "");
    std::snprintf(path, size, "%sbri%05ld.t", dir, uniqueno() % 100000);
}

// Column callback of the free-stock browse: the text is worked out from the whole stock row, since
// the column has no field of its own.
int free_stock_column(char* out, size_t size, const char* row) {
    char text[32] = {};
    stock_free_qty_text(text, row);
    std::snprintf(out, size, "%s", text);
    return 0;
}

}  // namespace

// Keeps only the first character, and the mode stays in force for later browses until it is set
// again.
void order_browse_set_mode(const char* mode) { browse_mode = mode && *mode ? mode[0] : ' '; }

char order_browse_mode() { return browse_mode; }

// The rule for one header, used as the browse's row selector and by order_browse_invoice_load. A
// change to a mode here has to be matched in order_browse_sql_filter, which states the same
// statuses for SQL.
int order_browse_select(const char* record) {
    const char status = record[H_STATUS];
    switch (browse_mode) {
    // Stricter than mode 'I': status '8' alone, and a header with consolidation flag 'O' is left
    // out.
    case 'A': return status == '8' && !credit_note(record) && record[H_CONSOLIDATION] != 'O';
    case 'C': return invoiced_status(status) && credit_note(record);
    case 'D': return status == '6';
    case 'I': return invoiced_status(status) && !credit_note(record);
    case 'O': return status >= '1' && status <= '6';
    case 'P': return status == 'Q' || status == 'S';
    case 'Q': return status == 'Q';
    case 'S': return status == 'S';
    case 'Z': {
        // Status and hold are tested first, so order lines are looked up only for headers that
        // could still qualify. An order with status '6' that is not on hold is refused if it has a
        // despatched line.
        if (status != '6' || record[H_HOLD] == 'H') return 0;
        char key[16] = {};
        // The row's number has no terminator at 10 characters; the zeroed 16-byte buffer supplies
        // it.
        std::memcpy(key, record, 10);
        const errcode_kept kept;
        return oi_order_has_despatched_lines(key) ? 0 : 1;
    }
    default: return 1;
    }
}

void order_browse_sql_filter(int order_handle, const char* record) {
    (void)record;
    std::string condition;
    switch (browse_mode) {
    case 'C':
    case 'I': {
        // SQL text for the part of the order number compared with 'CN', the counterpart of
        // credit_note.
        const std::string cn = DBBuiltInFD(7, "order_number", 1, 2);
        if (cn.empty()) aborterr(fmsg("unknown_error"));
        condition = "( status in ( '8', '7', 'C' ) and ( " + cn + (browse_mode == 'C' ? " = " : " != ") + "'CN' ))";
        break;
    }
    case 'D': condition = "status = '6'"; break;
    case 'O': condition = "status >= '1' and status <= '6'"; break;
    case 'P': condition = "status = 'Q' or status = 'S'"; break;
    case 'Q': condition = "status = 'Q'"; break;
    case 'S': condition = "status = 'S'"; break;
    // Despatched lines are not covered by this condition; order_browse_select tests them in
    // browses that set it as selector.
    case 'Z': condition = "status = '6' and hold != 'H'"; break;
    default: break;
    }
    // A mode without a case passes an empty condition, the same call run_order_browse uses to take
    // a filter off.
    if (DBFilter(order_handle, condition.c_str()) < 0) aborterr(fmsg("unknown_error"));
}

int order_browse_by_number(int order_handle, char* order_number, char* record) {
    return run_order_browse({1, 10, 0, "br_by_order", {C_NUMBER, C_CUSTOMER, C_ALPHA, C_CORDER, C_STATUS}, true},
                            order_handle, order_number, record);
}

int order_browse_by_customer(int order_handle, char* order_number, char* record) {
    return run_order_browse(
        {3, 8, H_CUSTOMER, "br_by_cust", {C_CUSTOMER, C_NUMBER, C_ALPHA, C_CORDER, C_STATUS}, false}, order_handle,
        order_number, record);
}

int order_browse_by_alpha(int order_handle, char* order_number, char* record) {
    return run_order_browse({2, 8, H_ALPHA, "br_by_alpha", {C_ALPHA, C_NUMBER, C_CUSTOMER, C_CORDER, C_STATUS}, true},
                            order_handle, order_number, record);
}

int order_browse_by_customer_order(int order_handle, char* order_number, char* record) {
    return run_order_browse(
        {4, 20, H_CUSTOMER_ORDER, "br_by_corder", {C_CORDER, C_CUSTOMER, C_NUMBER, C_ALPHA, C_STATUS}, false},
        order_handle, order_number, record);
}

// Reads on from where the handle stands, so the caller must place it first. Rows written before a
// failed write stay in the table, which the caller drops anyway.
int order_browse_invoice_load(int order_handle, int work_handle) {
    char record[ORDER_BROWSE_ROW];
    char key[RECORD_KEY_MAX + 1] = {};
    int rows = 0;
    while (ARead(order_handle, DBI_NEXT, key, 1, 0, record, sizeof record) >= 0) {
        if (!order_browse_select(record)) continue;
        char row[WORK_ROW] = {};
        field_set(row, 12, text_at(record, H_INVOICE, 10));
        field_set(row + W_ORDER, 12, text_at(record, 0, 10));
        field_set(row + W_CUSTOMER, 10, text_at(record, H_CUSTOMER, 8));
        field_set(row + W_ALPHA, 10, text_at(record, H_ALPHA, 8));
        field_set(row + W_CUSTOMER_ORDER, 22, text_at(record, H_CUSTOMER_ORDER, 20));
        row[W_STATUS] = record[H_STATUS];
        if (dbi_write(work_handle, row, WORK_ROW, 0) < 0) return -1;
        ++rows;
    }
    return rows;
}

int order_browse_by_invoice(int order_handle, char* order_number) {
    const app_context_scope app("op", "ord_ent_brow", 10);
    char path[600] = {};
    invoice_work_path(path, sizeof path);
    if (dbi_create(path, 0, WORK_ROW, -1, 0, {{0, 10}}) < 0) return 1;
    // The table is closed when this handle is reset or goes out of scope.
    dbi_handle work_table(dbi_open(path, 1, 0, 1));
    const int work = work_table.get();
    if (work < 0) {
        const errcode_kept kept;
        dbi_drop(path, 0, 1);
        return 1;
    }
    {
        // From the start of the order table.
        const errcode_kept kept;
        // The load starts with DBI_NEXT, so this read has to place the handle before it.
        char key[RECORD_KEY_MAX + 1] = {};
        ARead(order_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    }
    // Stays 1, the value for nothing chosen, if the load fails; the work table is still closed and
    // dropped below.
    int k = 1;
    if (order_browse_invoice_load(order_handle, work) >= 0) {
        brformat(1, fmsg("invoice_number"), BR_TEXT, 11, 0);
        brformat(2, fmsg("order_number"), BR_TEXT, 11, W_ORDER);
        brformat(3, fmsg("customer_code"), BR_TEXT, 9, W_CUSTOMER);
        brformat(4, fmsg("order_alpha"), BR_TEXT, 9, W_ALPHA);
        brformat(5, fmsg("customer_order"), BR_TEXT, 21, W_CUSTOMER_ORDER);
        brformat(6, fmsg("status"), BR_TEXT, 1, W_STATUS);
        BrTitle(fmsg("br_by_invoice"));
        char key[RECORD_KEY_MAX + 1] = {};
        const std::string typed(rtrim(field_text(order_number ? order_number : "", 10)));
        if (!typed.empty()) std::snprintf(key, sizeof key, "%-10.10s", typed.c_str());
        char row[WORK_ROW] = {};
        k = browse(6, work, key, 10, 1, row, WORK_ROW);
        if (k == KEY_F9) std::snprintf(order_number, 11, "%-10.10s", text_at(row, W_ORDER, 12).c_str());
    }
    const errcode_kept kept;
    work_table.reset();  // closed before the drop
    dbi_drop(path, 0, 1);
    return k;
}

int order_browse(char* order_number, int order_handle) {
    const bool invoices = browse_mode == 'A' && (invoice_project() || using_da0263());
    std::vector<std::string_view> entries{"br_by_order", "br_by_cust", "br_by_alpha", "br_by_corder"};
    if (invoices) entries.push_back("br_by_invoice");
    int choice;
    {
        // The context covers the menu alone and ends with this block, before the chosen browse
        // sets its own.
        const app_context_scope app("op", "ord_ent_brow", 10);
        choice = pcselbrw_list(entries);
    }
    char record[ORDER_BROWSE_ROW] = {};
    // Menu choices count from 2, so the first entry is 2 and the invoice entry, when present, is
    // 6. Other values return the last key.
    switch (choice) {
    case 2: return order_browse_by_number(order_handle, order_number, record);
    case 3: return order_browse_by_customer(order_handle, order_number, record);
    case 4: return order_browse_by_alpha(order_handle, order_number, record);
    case 5: return order_browse_by_customer_order(order_handle, order_number, record);
    case 6: return invoices ? order_browse_by_invoice(order_handle, order_number) : gotkey;
    default: return gotkey;
    }
}

int product_browse_free_stock(int stock_handle, char* product, char* record) {
    const app_context_scope app("op", "product_browse", 10);
    if (!syskey_yes("ST_INSTAL", "00")) {
        fpopmsg("st_not_installed");
        return 1;
    }
    // Stays empty when the caller passes a handle, so only a table opened here is closed on
    // return.
    dbi_handle own;
    int handle = stock_handle;
    if (handle < 0) {
        char path[512] = {};
        buildpath(path, sizeof path, "STFILESDD", "stock.m");
        AOpen(path, nullptr, 0, own.out(), 0, 0);
        if (!own.ok()) return 1;
        handle = own.get();
    }
    char row[STOCK_ROW] = {};
    char* buffer = record ? record : row;
    char key[RECORD_KEY_MAX + 1] = {};
    const std::string typed(rtrim(field_text(product ? product : "", 20)));
    if (!typed.empty()) std::snprintf(key, sizeof key, "%-20.20s", typed.c_str());
    brformat(1, fmsg("product"), BR_TEXT, 20, S_PRODUCT);
    brformat(2, fmsg("description"), BR_TEXT, 21, S_DESCRIPTION);
    brformat(3, fmsg("units"), BR_TEXT, 11, S_UNITS);
    BrFormat(4, fmsg("free_stock_br"), BR_TEXT, 21, 0, nullptr);
    // Column 4 names no field in the row; its text comes from this callback.
    brfmtfld(4, free_stock_column);
    BrTitle(fmsg("item_browse"));
    // A product can have a row in several warehouses. Comparing 20 characters, the width of the
    // product code, shows it once.
    BrNodupl(20);
    const int k = browse(4, handle, key, 22, 2, buffer, STOCK_ROW);
    // Not blank-padded, unlike the order numbers the order browses return.
    if (k == KEY_F9 && product) std::snprintf(product, 21, "%s", text_at(buffer, S_PRODUCT, 20).c_str());
    return k;
}

int product_browse_stock(int, char* product, int) { return product_browse_free_stock(-1, product, nullptr); }

int product_browse_menu(const char* customer, char* product) {
    const bool stock = syskey_yes("ST_INSTAL", "00") != 0;
    std::vector<std::string_view> entries;
    if (stock) entries.push_back("product_code");
    entries.push_back("cu_prod_code");
    entries.push_back("service_browse");
    int choice;
    {
        const app_context_scope app("op", "product_browse", 10);
        choice = pcselbrw_list(entries);
    }
    if (choice < 2) return 1;
    // The list starts with a different entry when stock control is off, so the choice is resolved
    // to its text: 2 is then "cu_prod_code" instead of "product_code".
    const std::string_view chosen = entries[static_cast<size_t>(choice - 2)];
    if (chosen == "product_code") return product_browse_free_stock(-1, product, nullptr) == KEY_F9 ? 9 : 1;
    // The browses work on a copy, so product keeps its old text when the user leaves without
    // choosing.
    char copy[32] = {};
    std::snprintf(copy, sizeof copy, "%-20.20s", product ? product : "");
    if (chosen == "cu_prod_code") {
        if (!custinf_browse_by_customer(customer, copy)) return 1;
    } else if (!op_service_browse_select(copy, 0)) {
        return 1;
    }
    std::snprintf(product, 21, "%.20s", copy);
    return 9;
}
