// The earlier order-input stock and customer services.
#include "common/orders/order_input/order_input_plus.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/orders/browses/common_browses.h"
#include "extensions/sales.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "tables/order_picking.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

// File numbers as FilePrefix, FXMarkColumns and FileReadx take them: 44 for the order header and
// 18 for the customer. The extension numbers go with them to name the extra columns read into
// ophead_x and slcust_x.
constexpr int HEADER_FILE = 44;
constexpr int HEADER_POSTCODE_EXTENSION = 1026;
constexpr int CUSTOMER_FILE = 18;
constexpr int CUSTOMER_COP_EXTENSION = 265;
// Byte offset of the outstanding amount in an item row, for row_double.
constexpr int ITEM_OUTSTANDING = 80;
// Twenty characters and the NUL. opplus_credit_display may fill this many bytes of each text it is
// given, so a caller's buffers must be at least this long.
constexpr int TEXT_SIZE = 21;
constexpr int STOCK_KEY = 23;  // warehouse (2), product (20) and a NUL

// Copies the bytes out instead of casting the pointer, so the offset need not be aligned for a
// double.
double row_double(const void* row, int offset) {
    double v = 0;
    std::memcpy(&v, static_cast<const char*>(row) + offset, sizeof v);
    return v;
}

bool blank(std::string_view s) { return trim(s).empty(); }

// Trailing blanks of a fixed-width directory are dropped and a slash is added where none stands:
// "data  " with "slcust.m" gives "data/slcust.m". A null or blank directory gives the bare file
// name.
std::string in_directory(const char* directory, const char* file) {
    std::string path = directory ? directory : "";
    while (!path.empty() && path.back() == ' ') path.pop_back();
    if (!path.empty() && path.back() != '/') path += '/';
    return path + file;
}

// The stock key of a record: warehouse and product, 22 characters.
std::string stock_key_of(const stock_row* stock) {
    // Both parts are padded and cut to fixed width, so warehouse "W" with product "ABC" becomes "W
    // ABC" and 17 more blanks. Without the padding the product would shift into the warehouse's
    // place.
    char key[STOCK_KEY];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", std::string(field_text(stock->warehouse, 2)).c_str(),
                  std::string(field_text(stock->product)).c_str());
    return key;
}

// The same 22-character layout as stock_key_of, built from the order line, so it can be used
// directly to read the line's stock record.
std::string line_stock_key(const opdet_row* line) {
    char key[STOCK_KEY];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", std::string(field_text(line->warehouse)).c_str(),
                  std::string(field_text(line->product)).c_str());
    return key;
}

// Reads the stock record of key with lock, the "stock_locked" pop-up
// pacing the tries while another user holds it. The read's status.
int read_stock_locked(int handle, const std::string& key, stock_row* stock) {
    // A writable copy of the key for ARead, shown in the pop-up too. The lambdas refer to locals
    // of this function, which is sound because the wait ends before it returns.
    char buffer[RECORD_KEY_MAX + 1];
    std::snprintf(buffer, sizeof buffer, "%s", key.c_str());
    row_lock_policy policy;
    policy.popup = "stock_locked";
    policy.popup_text = buffer;
    policy.clerk_waits = true;
    policy.give_up = [&key] { runlog_write(fmsg("stock_locked", key)); };
    return wait_for_row_lock([&] { return ARead(handle, DBI_EQUAL, buffer, 1, 1, stock, sizeof *stock); }, policy);
}

// The stock read of the allocation services: a row that cannot be read
// ends the program after "stock_error" (its open transaction aborted).
void read_stock_or_end(int handle, const std::string& key, stock_row* stock) {
    // Callers may use stock straight after this call without looking at a status, since a failed
    // read does not come back to them.
    const int status = read_stock_locked(handle, key, stock);
    if (status >= 0) return;
    opplus_stock_error(status);
    finish(1);
}

void show_line_product(const opdet_row* line, int row) {
    putarray("line_details", "warehouse", row, field_text(line->warehouse));
    putarray("line_details", "product", row, field_text(line->product));
    putarray("line_details", "description", row, field_text(line->description));
}

// With description false the line keeps its own description although warehouse and product change.
// The previews and the restore of the line's product pass true.
void take_stock_into_line(const stock_row* stock, opdet_row* line, bool description) {
    field_set(line->warehouse, field_text(stock->warehouse, 2));
    field_set(line->product, field_text(stock->product));
    if (description) field_set(line->description, field_text(stock->description));
}

// The decimals of the record and the free quantity (in stock less
// allocated, less the inspection quantity when inspection begins with 'F').
double free_quantity(const stock_row* stock, int decimals, const char* inspection) {
    // Rounded after each subtraction because callers compare the result with the ordered quantity.
    // In doubles 0.3 - 0.1 is slightly below 0.2, so an order of 0.2 would otherwise fail to fit.
    double free = pellround(stock->units - stock->allocated_qty, decimals);
    if (inspection && inspection[0] == 'F') free = pellround(free - stock->uninspected, decimals);
    return free;
}

// Changes the balance of the header's customer in slcust.m of directory
// by delta, the row waited for behind "customer_locked". The status of
// closing the table, or of a failed open or rewrite.
int change_customer_balance(const char* directory, int* handle_out, const ophead_row* header, slcust_row* customer,
                            bool with_account, double delta_first, double delta, int* first_switch) {
    dbi_handle customers;
    AOpen(in_directory(directory, "slcust.m").c_str(), nullptr, 1, customers.out(), 1, 0);
    const int handle = customers.get();
    // The caller's handle shows the open table while this function works and goes back to -1 once
    // it is closed. After a failed open it keeps the negative handle.
    if (handle_out) *handle_out = handle;
    if (handle < 0) return errcode;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-8.8s", std::string(field_text(header->customer, 8)).c_str());
    row_lock_policy policy;
    policy.popup = "customer_locked";
    policy.popup_text = with_account ? key : "";
    policy.clerk_waits = true;
    policy.give_up = [&key] { runlog_write(fmsg("customer_locked", key)); };
    // The row is read with a lock and rewritten under it, so a change by another user cannot fall
    // between the read and the addition.
    int status =
        wait_for_row_lock([&] { return ARead(handle, DBI_EQUAL, key, 1, 1, customer, sizeof *customer); }, policy);
    if (status >= 0) {
        // On the first pass the whole value counts, later the change. With new 130 and old 100 the
        // first pass adds 130 and a later one 30. The switch is cleared only after a good rewrite,
        // so a failed first pass still counts as the first when it is tried again.
        customer->balance += *first_switch ? delta_first : delta;
        status = ARewrite(handle, customer, sizeof *customer, 0);
        if (status < 0) opplus_system_error(status);
        else *first_switch = 0;
        dbi_unlock(handle, 0);
    }
    // Closed here rather than by the destructor, so that errcode holds the status of the close
    // when it is read in the next statement.
    customers.reset();
    const int closed = errcode;
    if (handle_out) *handle_out = -1;
    // A customer not on file is no failure here: nothing is changed and the close status is
    // returned. Other failed reads and rewrites return their own status.
    return status < 0 && status != MISSING ? status : closed;
}

}  // namespace

// A blank entry on the stock record falls back to default_text. Only the first character goes to
// first and second, a NUL when both texts are empty, whereas the result converts the whole text:
// "2" gives '2' and 2, an empty text gives 0.
int opplus_stock_decimals(const stock_row* stock, const char* default_text, char* first, char* second) {
    std::string text(field_text(stock->number_of_dp));
    if (blank(text)) text = default_text ? default_text : "";
    const char c = text.empty() ? '\0' : text[0];
    if (first) *first = c;
    if (second) *second = c;
    return std::atoi(text.c_str());
}

// Returns 0 when a product was taken and 1 otherwise. The two choices differ in index and start:
// choice 2 browses by index 1 from the current stock key, choice 3 by index 3 from the first ten
// characters of the line's product. stock_key, when given, must hold 23 bytes.
int opplus_product_browse(int stock_handle, stock_row* stock, opdet_row* line, int row, char* stock_key) {
    const int choice = pcselbrw({"product_browse", "alpha_browse"});
    char key[RECORD_KEY_MAX + 1] = {};
    int ended = 1;
    if (choice == 2) {
        std::snprintf(key, sizeof key, "%s", stock_key ? stock_key : "");
        BrFormat(1, fmsg("wh_product"), BR_TEXT, 23, 0, stock->warehouse);
        BrFormat(2, fmsg("alpha"), BR_TEXT, 11, 0, stock->alpha_code);
        BrFormat(3, fmsg("description"), BR_TEXT, 21, 0, stock->description);
        ended = browse(3, stock_handle, key, STOCK_KEY - 1, 1, stock, sizeof *stock);
    } else if (choice == 3) {
        std::snprintf(key, sizeof key, "%-10.10s", std::string(field_text(line->product)).c_str());
        BrFormat(1, fmsg("alpha"), BR_TEXT, 11, 0, stock->alpha_code);
        BrFormat(2, fmsg("wh_product"), BR_TEXT, 23, 0, stock->warehouse);
        BrFormat(3, fmsg("description"), BR_TEXT, 21, 0, stock->description);
        ended = browse(3, stock_handle, key, 11, 3, stock, sizeof *stock);
    }
    // Nine is the one ending that counts as a selection. After any other ending, or when neither
    // browse was chosen, the line, its display and stock_key stay as they were.
    if (ended != 9) return 1;
    take_stock_into_line(stock, line, true);
    show_line_product(line, row);
    if (stock_key) std::snprintf(stock_key, STOCK_KEY, "%s", stock_key_of(stock).c_str());
    return 0;
}

// Moves on by index 2 from where the handle stands and locks the row it returns, so the caller
// must have placed the handle first and must unlock or rewrite each row. The buffer must hold a
// whole oppick_row.
int opplus_pick_read_next(int handle, char* row) {
    char key[RECORD_KEY_MAX + 1] = {};
    row_lock_policy policy;
    policy.popup = "list_locked";
    policy.clerk_waits = true;
    policy.give_up = [] { runlog_write(fmsg("list_locked")); };
    return wait_for_row_lock([&] { return dbi_read(handle, DBI_NEXT, key, 2, 1, row, sizeof(oppick_row)); }, policy);
}

int opplus_pick_lists_mark(const char* order, const char* directory) {
    int handle = -1;
    AOpen(in_directory(directory, "oppick.m").c_str(), nullptr, 1, &handle, 1, 0);
    if (handle < 0) return errcode;
    // Declared before the transaction, so on every return the transaction object is destroyed
    // first and the table is closed after it.
    dbi_handle owned(handle);
    char order_key[RECORD_KEY_MAX + 1];
    std::snprintf(order_key, sizeof order_key, "%-10.10s", order ? order : "");
    // The lists of the order are marked together or not at all.
    dbi_transaction transaction;
    // The reads get a key buffer of their own, so order_key stays unchanged for the comparison
    // that ends the walk.
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", order_key);
    oppick_row row{};
    char* raw = reinterpret_cast<char*>(&row);
    // The first row of the order may stand at the key itself.
    row_lock_policy policy;
    policy.popup = "list_locked";
    policy.clerk_waits = true;
    policy.give_up = [] { runlog_write(fmsg("list_locked")); };
    int status = wait_for_row_lock([&] { return dbi_read(handle, DBI_EQUAL, key, 2, 1, &row, sizeof row); }, policy);
    // Nothing was read at the bare order key, so the walk goes on to the next row. That may belong
    // to another order, which the ten-character comparison in the loop rejects.
    if (status < 0) status = opplus_pick_read_next(handle, raw);
    for (; status >= 0 && std::memcmp(row.line_ref, order_key, 10) == 0; status = opplus_pick_read_next(handle, raw)) {
        // A list already marked needs no rewrite. Its lock is given back before the walk moves on.
        if (row.row_status[0] == 'X') {
            dbi_unlock(handle, 0);
            continue;
        }
        row.row_status[0] = 'X';
        const int written = dbi_rewrt(handle, &row, sizeof row, 0);
        // Returns before the commit, so the marks made so far are not committed.
        if (written < 0) return written;
    }
    status = transaction.commit();
    return status < 0 ? status : 0;
}

int opplus_customer_order_value(const char* directory, int* handle, slcust_row* customer, const ophead_row* header,
                                int* first_switch, double new_value, double old_value) {
    const int status =
        change_customer_balance(directory, handle, header, customer, true, new_value, new_value - old_value, first_switch);
    // Failures keep their negative status, while a positive close status is reduced to 0 for the
    // caller.
    return status < 0 ? status : 0;
}

int opplus_customer_order_value_signed(const ophead_row* header, slcust_row* customer, const char* directory,
                                       int* handle, int credit_switch, int* first_switch, double new_value,
                                       double old_value) {
    // Both the first-pass value and the later change take the sign. For a credit note with new 50
    // and old 30 the first pass adds -50 and a later one -20.
    const double sign = credit_switch ? -1 : 1;
    return change_customer_balance(directory, handle, header, customer, false, sign * new_value,
                                   sign * (new_value - old_value), first_switch);
}

int opplus_customer_entry(int* result, ophead_row* header, int header_handle, int customer_handle,
                          slcust_row* customer, int restore_switch, const char* order_number, int* not_chosen) {
    *result = -1;
    const bool postcodes = using_da0820() != 0;
    ophead_x extension{};
    char order_key[RECORD_KEY_MAX + 1];
    std::snprintf(order_key, sizeof order_key, "%-10.10s", order_number ? order_number : "");
    if (postcodes) {
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%s", order_key);
        // The stored header goes into a scratch row because just the extension's postcode is
        // wanted. Reading into header would overwrite what the clerk has entered so far.
        ophead_row again{};
        FXMarkColumns(HEADER_FILE, HEADER_POSTCODE_EXTENSION);
        FileReadx(HEADER_FILE, 1, header_handle, 'D', 1, key, 0, &again, &extension, 0, sizeof again, sizeof extension);
    }
    openform("header_details");
    // Taken before the browse, so that an alpha code typed by the clerk wins over the one of the
    // chosen customer. The customer's code is used when the typed one is blank.
    const std::string kept_alpha(field_text(header->cust_alpha, 9));
    char code[16] = {};
    std::snprintf(code, sizeof code, "%s", std::string(rtrim(field_text(header->customer, 8))).c_str());
    const int chosen = cust_browse(customer_handle, code, fmsg("customers").c_str(), 0, 0, "", 0, 0, 0, customer);
    // Pointers into header, not copies. After the stored header is read back they show its
    // address, and when the lines are emptied the header itself is cleared through them.
    char* lines[] = {header->address1, header->address2, header->address3, header->address4, header->address5};
    if (chosen) {
        field_pad(header->customer, 8, code);
        field_set(header->cust_alpha, blank(kept_alpha) ? std::string(field_text(customer->alpha)) : kept_alpha);
        putfield("header_details", "customer_number", field_text(header->customer, 8));
        putfield("main", "customer_number", field_text(header->customer, 8), "cust_alpha", field_text(header->cust_alpha));
        *not_chosen = 0;
    } else {
        *not_chosen = 1;
        // Giving up has two outcomes. With -1 the stored header replaces the one in memory,
        // account and address included; with another value the account is blanked and the five
        // address lines of 34 bytes are zeroed, on both forms as well.
        if (restore_switch == -1) {
            char key[RECORD_KEY_MAX + 1];
            std::snprintf(key, sizeof key, "%s", order_key);
            ARead(header_handle, DBI_EQUAL, key, 1, 0, header, sizeof *header);
            putfield("main", "customer_number", field_text(header->customer, 8), "cust_alpha",
                     field_text(header->cust_alpha));
            for (const char* form : {"main", "header_details"})
                for (int i = 0; i < 5; ++i) putarray(form, "address", i + 1, field_text(lines[i], 34));
        } else {
            field_pad(header->customer, 8, "");
            for (char* line : lines) std::memset(line, 0, 34);
            for (const char* form : {"main", "header_details"})
                for (int i = 0; i < 5; ++i) putarray(form, "address", i + 1, "");
        }
        // The postcode read at the start is put back on both forms. This happens only when no
        // customer was chosen and the postcode extension is in use.
        if (postcodes)
            for (const char* form : {"main", "header_details"}) putfield(form, "postcode", field_text(extension.postcode));
    }
    closform("header_details");
    return 0;
}

// Works in three steps: the customer's balance, the walk over the open items of the statement
// account, then the display and the limit test. The findings gather in local variables and reach
// stop and open_items at the end. The order's customer supplies the balance, but its statement
// account supplies the items.
int opplus_credit_display(const char* directory, int* handle, const ophead_row* header, slcust_row* customer,
                          double previous_value, int* stop, double* open_items, int check_switch, int* item_handle,
                          char* item_key, long* date_out, long overdue_day, char* limit_text, char* open_text,
                          char* balance_text, const char* number_format, int add_balance, double order_value,
                          slitem_row* item, const char* document_type) {
    const bool compensation = using_da0417() != 0;
    char rule = ' ';
    double balance = 0;
    {
        dbi_handle customer_table;
        AOpen(in_directory(directory, "slcust.m").c_str(), nullptr, 0, customer_table.out(), 0, 0);
        const int customers = customer_table.get();
        if (handle) *handle = customers;
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%-8.8s", std::string(field_text(header->customer, 8)).c_str());
        bool found = false;
        // The extension read brings the customer's rule for COP items along with the row. Without
        // that extension rule stays blank and the plain read is enough.
        if (customers >= 0 && compensation) {
            slcust_x x{};
            FXMarkColumns(CUSTOMER_FILE, CUSTOMER_COP_EXTENSION);
            FileReadx(CUSTOMER_FILE, 1, customers, 'D', 1, key, 0, customer, &x, 0, sizeof *customer, sizeof x);
            found = errcode >= 0;
            rule = x.cop_credit_check[0];
        } else if (customers >= 0) {
            found = ARead(customers, DBI_EQUAL, key, 1, 0, customer, sizeof *customer) >= 0;
        }
        if (found) balance = customer->balance;
        customer_table.reset();
        if (handle) *handle = -1;
    }
    balance -= previous_value;

    const double limit = header->credit_limit;
    int stopped = 0;
    double open = 0;
    *stop = 0;
    if (open_items) *open_items = 0;
    // A limit of -1 stops the order whatever the figures are, provided check_switch is -1. The
    // item walk still runs, so the form shows the open total of a stopped customer too.
    if (check_switch == -1 && limit == -1.0) stopped = -1;
    dbi_handle item_table;
    AOpen(in_directory(directory, "slitem.m").c_str(), nullptr, 0, item_table.out(), 0, 0);
    const int items = item_table.get();
    if (item_handle) *item_handle = items;
    if (items < 0) return 0;
    if (limit != -2.0) {
        char own_key[RECORD_KEY_MAX + 1];
        // A caller's item_key must have room for RECORD_KEY_MAX + 1 bytes, not just for the
        // account. Without one, or without a caller's item row, the local buffers serve.
        char* key = item_key ? item_key : own_key;
        slitem_row own_item{};
        slitem_row* row = item ? item : &own_item;
        std::snprintf(key, RECORD_KEY_MAX + 1, "%-8.8s", std::string(field_text(header->statement_account, 8)).c_str());
        // The key buffer is handed to each read, so the account is kept apart to recognise where
        // its items end.
        const std::string account(key, 8);
        // This read takes no row; it places the handle at the start of the account. The DBI_NEXT
        // reads then deliver the items from there until the first eight characters differ.
        dbi_read(items, DBI_EQUAL, key, 1, 0, nullptr, 0);
        // Document type 'I' ages items by their invoice date, other types and a null one by the
        // due date.
        const bool invoice_dates = document_type && document_type[0] == 'I';
        while (dbi_read(items, DBI_NEXT, key, 1, 0, row, sizeof *row) >= 0 &&
               std::memcmp(row->account, account.data(), 8) == 0) {
            if (!field_text(row->status).starts_with("O")) continue;
            const std::string type(rtrim(field_text(row->item_type)));
            const bool cop = type == "COP";
            const double outstanding = row_double(row, ITEM_OUTSTANDING);
            // The rule decides which COP items are left out: 'n' drops them all, 'c' those with a
            // positive currency amount and 'd' those with a negative outstanding amount. A dropped
            // item neither adds to the total nor is aged.
            if (compensation && cop &&
                (rule == 'n' || (rule == 'c' && row->currency_amount > 0) || (rule == 'd' && outstanding < 0)))
                continue;
            // Under 'y' or 'c' a negative COP amount counts with its sign turned, so -40 raises
            // the open total by 40. Other items add their outstanding amount as it stands, credit
            // items thus lowering the total.
            const bool negative_cop = compensation && cop && (rule == 'y' || rule == 'c') && row->currency_amount < 0;
            open += negative_cop ? -row->currency_amount : outstanding;
            // The item has already been added to the total by now. Types other than INV, and COP
            // without the extension, count towards exposure but cannot make the order overdue.
            if (!(type == "INV" || (compensation && cop))) continue;
            const long day = datchk(field_text(invoice_dates ? row->item_date : row->due_date));
            if (date_out) *date_out = day;
            if (check_switch == -1 && day < overdue_day) stopped = -1;
        }
    }
    item_table.reset();
    if (item_handle) *item_handle = -1;

    // A limit of -2 means no credit check: the items were not walked, and the figure fields are
    // blanked so that no earlier customer's amounts stay on the form. The caller's three texts are
    // not written in this case.
    if (limit == -2.0) {
        putfield("main", "cr_limit_prompt", fmsg("no_credit_check"));
        for (const char* f : {"credit_limit", "sl_bal_prompt", "sl_balance", "outstanding_prompt", "outstanding_balance"})
            putfield("main", f, "");
    } else {
        const std::string texts[] = {format_plain_number(number_format, limit), format_plain_number(number_format, open),
                                     format_plain_number(number_format, balance)};
        if (limit_text) std::snprintf(limit_text, TEXT_SIZE, "%s", texts[0].c_str());
        if (open_text) std::snprintf(open_text, TEXT_SIZE, "%s", texts[1].c_str());
        if (balance_text) std::snprintf(balance_text, TEXT_SIZE, "%s", texts[2].c_str());
        putfield("main", "cr_limit_prompt", fmsg("credit_limit"), "credit_limit", texts[0]);
        putfield("main", "sl_bal_prompt", fmsg("sl_balance"), "sl_balance", texts[1]);
        putfield("main", "outstanding_prompt", fmsg("outstanding"), "outstanding_balance", texts[2]);
    }
    // Zero and the negative markers set no limit, so they skip this test. With a limit of 1000,
    // 500 open and an order of 400 the exposure is 900 and passes; with add_balance and a balance
    // of 300 it is 1200 and stops. An exposure equal to the limit passes.
    if (check_switch == -1 && limit > 0) {
        double exposure = order_value + open;
        if (add_balance) exposure += balance;
        if (limit < exposure) stopped = -1;
    }
    flushscr();
    *stop = stopped;
    if (open_items) *open_items = open;
    return 0;
}

// Shares the ordered quantity between allocation and back order, in the buffers alone; the caller
// rounds and writes the stock row. Returns 1 when something went on back order and the line was
// marked "B". Rule 'A' is all or nothing, 'B' may split, and another rule puts the whole quantity
// on back order.
int opplus_allocate_line(char rule, stock_row* stock, opdet_row* line, double free) {
    const double ordered = line->ordered_qty;
    if ((rule == 'A' || rule == 'B') && ordered <= free) {
        stock->allocated_qty += ordered;
        line->allocated_qty = ordered;
        return 0;
    }
    // With 10 ordered and 4 free, rule 'B' allocates 4 and puts 6 on back order, whereas rule 'A'
    // allocates nothing and puts all 10 there. A free quantity of zero or less is not split.
    if (rule == 'B' && free > 0) {
        stock->allocated_qty += free;
        line->allocated_qty = free;
        stock->back_order_qty += ordered - free;
    } else {
        stock->back_order_qty += ordered;
        line->allocated_qty = 0;
    }
    field_set(line->line_state, "B");
    return 1;
}

// Updates and writes the stock record for one order line, but changes the line in memory only, so
// the caller has to write the line. free and decimals are set just on the paths that work them
// out.
int opplus_line_allocate(opdet_row* line, stock_row* stock, char rule, char* first, const char* default_decimals,
                         char* second, const char* inspection, int stock_handle, int stock_switch, int* decimals,
                         long due_day, long horizon_day, int* back_order, double* free) {
    if (back_order) *back_order = 0;
    const char type = line->line_type[0];
    // 'S' lines, and 'P' lines while stock is switched off, have no stock record to update. They
    // count as fully allocated, rounded to the default decimals.
    if (type == 'S' || (type == 'P' && stock_switch == 0)) {
        line->allocated_qty = pellround(line->ordered_qty, std::atoi(default_decimals ? default_decimals : "0"));
        return 0;
    }
    // Gives back a stock lock still held from earlier work before waiting for this line's record.
    // The fresh locked read replaces the buffer, so the quantities below are current and not those
    // of an earlier display.
    dbi_unlock(stock_handle, 0);
    read_stock_or_end(stock_handle, line_stock_key(line), stock);
    const int dp = opplus_stock_decimals(stock, default_decimals, first, second);
    if (decimals) *decimals = dp;
    // A line due after the horizon reserves nothing yet. It raises the forward quantity alone, and
    // the line's allocated quantity and back_order stay as they are. A line due on the horizon day
    // itself is allocated now.
    if (horizon_day < due_day) {
        stock->forward_order_qty = pellround(stock->forward_order_qty + line->ordered_qty, dp);
    } else {
        const double available = free_quantity(stock, dp, inspection);
        if (free) *free = available;
        const int backordered = opplus_allocate_line(rule, stock, line, available);
        if (back_order) *back_order = backordered;
        // opplus_allocate_line adds plain doubles, so the totals are rounded to the record's
        // decimals before they are stored and small remainders cannot build up from order to
        // order.
        stock->allocated_qty = pellround(stock->allocated_qty, dp);
        stock->back_order_qty = pellround(stock->back_order_qty, dp);
    }
    const int written = ARewrite(stock_handle, stock, sizeof *stock, 0);
    if (written < 0) {
        opplus_stock_error(written);
        finish(1);
    }
    return dbi_unlock(stock_handle, 0);
}

void opplus_stock_error(int status) {
    // The pop-up must not disturb errcode, which the code around a failed call may still read.
    // opplus_system_error keeps it in the same way.
    const int kept = errcode;
    fpopmsg("stock_error", std::to_string(status));
    errcode = kept;
}

void opplus_system_error(int status) {
    const int kept = errcode;
    fpopmsg("system_error", std::to_string(status));
    errcode = kept;
}

void opplus_convert_to_forward(stock_row* stock, ophead_row* header, opdet_row* line, const char* order_key,
                               char* first, const char* default_decimals, char* second, int stock_handle,
                               int line_handle, int header_handle, int stock_switch, int* decimals) {
    // Nine confirms; with another answer the function returns before anything is read or changed.
    // The key set is put back to {0} at once, so it does not carry over into later input.
    allowkey({9, 1, 0});
    const int answer = poplist({fmsg("conv_to_forward"), fmsg("conv_to_fwd_keys")});
    allowkey({0});
    if (answer != 9) return;
    char order[11];
    std::snprintf(order, sizeof order, "%-10.10s", order_key ? order_key : "");
    // The order's lines, its stock and its header change together.
    dbi_transaction transaction;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", order);
    // Places the handle at the order. The loop then reads its lines with a lock and ends at the
    // first line whose ten-character order number differs.
    dbi_read(line_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(line_handle, DBI_NEXT, key, 1, 1, line, sizeof *line) >= 0 &&
           std::memcmp(line->line_key, order, 10) == 0) {
        // Lines other than 'P' stay as they are. They were read with a lock, which has to be given
        // back before the next read.
        if (line->line_type[0] != 'P') {
            dbi_unlock(line_handle, 0);
            continue;
        }
        if (stock_switch) {
            read_stock_or_end(stock_handle, line_stock_key(line), stock);
            const int dp = opplus_stock_decimals(stock, default_decimals, first, second);
            if (decimals) *decimals = dp;
            // Takes back what the line held and books it as forward. For 10 ordered with 4
            // allocated, the allocated total falls by 4, the back order by 6 and the forward
            // quantity rises by 10.
            stock->allocated_qty = pellround(stock->allocated_qty - line->allocated_qty, dp);
            stock->back_order_qty = pellround(stock->back_order_qty - (line->ordered_qty - line->allocated_qty), dp);
            stock->forward_order_qty = pellround(stock->forward_order_qty + line->ordered_qty, dp);
            const int written = ARewrite(stock_handle, stock, sizeof *stock, 0);
            if (written < 0) {
                opplus_stock_error(written);
                finish(1);
            }
        }
        // The line's allocation may be cleared only after the stock totals have been corrected,
        // because they are worked out from it.
        field_set(line->line_state, " ");
        line->allocated_qty = 0;
        const int written = ARewrite(line_handle, line, sizeof *line, 0);
        if (written < 0) {
            opplus_system_error(written);
            // This return, like those below, comes before the commit, so the stock and line
            // changes made so far are not committed.
            return;
        }
    }
    // The pick lists are looked up in the directory the order header file belongs to, so order and
    // lists come from the same company data.
    char directory[512];
    std::snprintf(directory, sizeof directory, "%s", FilePrefix(HEADER_FILE));
    if (opplus_pick_lists_mark(order, directory) < 0) {
        opplus_system_error(errcode);
        return;
    }
    field_set(header->status, "1");
    const int written = ARewrite(header_handle, header, sizeof *header, 0);
    if (written < 0) {
        opplus_system_error(written);
        return;
    }
    if (transaction.commit() < 0) opplus_system_error(errcode);
    if (stock_switch == -1) dbi_unlock(stock_handle, 0);
}

// Turns the order's forward lines back into current ones in one transaction, line by line: each
// stock record is locked, changed and written before its line. count, when given, receives the
// number of lines rewritten. A caller's key_buffer must hold RECORD_KEY_MAX + 1 bytes.
void opplus_convert_from_forward(stock_row* stock, opdet_row* line, const char* order_key, char* key_buffer,
                                 char* first, const char* default_decimals, char* second, const char* inspection,
                                 int stock_handle, int line_handle, int* count, int* decimals, int stock_switch,
                                 int back_order_option, double* free) {
    if (count) *count = 0;
    fkeys("");
    putfield("main", "progress_message", fmsg("updating_order"));
    char order[11];
    std::snprintf(order, sizeof order, "%-10.10s", order_key ? order_key : "");
    char own_key[RECORD_KEY_MAX + 1];
    char* key = key_buffer ? key_buffer : own_key;
    std::snprintf(key, RECORD_KEY_MAX + 1, "%s", order);
    const int default_dp = std::atoi(default_decimals ? default_decimals : "0");
    dbi_transaction transaction;
    dbi_read(line_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    bool failed = false;
    while (!failed && dbi_read(line_handle, DBI_NEXT, key, 1, 1, line, sizeof *line) >= 0 &&
           std::memcmp(line->line_key, order, 10) == 0) {
        const char type = line->line_type[0];
        // 'C' lines, and 'P' lines while stock is switched off, are passed over and not counted.
        // Their lock is given back.
        if (type == 'C' || (type == 'P' && stock_switch == 0)) {
            dbi_unlock(line_handle, 0);
            continue;
        }
        // 'S' lines have no stock record here, so they are allocated in full with the default
        // decimals.
        if (type == 'S') {
            line->allocated_qty = pellround(line->ordered_qty, default_dp);
            field_set(line->line_state, " ");
        } else {
            read_stock_or_end(stock_handle, line_stock_key(line), stock);
            const int dp = opplus_stock_decimals(stock, default_decimals, first, second);
            if (decimals) *decimals = dp;
            stock->forward_order_qty -= line->ordered_qty;
            const double available = free_quantity(stock, dp, inspection);
            if (free) *free = available;
            // Option 0 allocates the full quantity even beyond what is free. Otherwise the line
            // must fit: with 10 ordered and 4 free, option -1 puts all 10 on back order and marks
            // the line "B". Nothing is split here, unlike rule 'B' of opplus_allocate_line.
            if (back_order_option == 0 || line->ordered_qty <= available) {
                stock->allocated_qty += line->ordered_qty;
                line->allocated_qty += line->ordered_qty;
                field_set(line->line_state, " ");
            } else if (back_order_option == -1) {
                stock->back_order_qty += line->ordered_qty;
                field_set(line->line_state, "B");
            }
            stock->allocated_qty = pellround(stock->allocated_qty, dp);
            stock->forward_order_qty = pellround(stock->forward_order_qty, dp);
            stock->back_order_qty = pellround(stock->back_order_qty, dp);
            const int written = ARewrite(stock_handle, stock, sizeof *stock, 0);
            if (written < 0) {
                opplus_stock_error(written);
                finish(1);
            }
            // Rounded with this record's decimals, as the stock totals are, so line and stock
            // agree.
            line->allocated_qty = pellround(line->allocated_qty, dp);
        }
        // A failed line write ends the loop and skips the commit below. The progress message is
        // still cleared.
        if (ARewrite(line_handle, line, sizeof *line, 0) < 0) {
            opplus_system_error(errcode);
            failed = true;
        } else if (count) {
            ++*count;
        }
    }
    if (!failed && transaction.commit() < 0) opplus_system_error(errcode);
    putfield("main", "progress_message", "");
}

// Offers the up to ten alternatives held on the stock record, one at a time. Key 9 takes the one
// shown, 1 gives up, and 4 moves to the next. result is 0 after a successful choice, else -1. On
// success stock holds the new record, locked, and key_text, when given, its key in 23 bytes.
void opplus_alternatives(stock_row* stock, opdet_row* line, char* first, const char* default_decimals, char* second,
                         char* key_text, int stock_handle, int* decimals, int row, int* result) {
    *result = -1;
    // Kept from the start because stock is overwritten once an alternative is taken. It names the
    // product in the pop-up and is read again when none was.
    const std::string own_key = stock_key_of(stock);
    // Each entry holds the warehouse in its first two characters and the product from the third
    // on, so "W2ABC" means product ABC in warehouse W2.
    const char* alternatives[10] = {stock->alt_wh01, stock->alt_wh02, stock->alt_wh03, stock->alt_wh04,
                                    stock->alt_wh05, stock->alt_wh06, stock->alt_wh07, stock->alt_wh08,
                                    stock->alt_wh09, stock->alt_wh10};
    int key = 0;
    for (int n = 0; n < 10 && key != 1 && key != 9; ++n) {
        char alternative[STOCK_KEY];
        std::snprintf(alternative, sizeof alternative, "%-2.2s%-20.20s",
                      std::string(field_text(alternatives[n], 2)).c_str(),
                      std::string(field_text(alternatives[n] + 2, 21)).c_str());
        // The first blank entry ends the list, so entries after a gap are not offered. The clerk
        // sees the pop-up also when the earlier alternatives have been turned down.
        if (blank(alternative)) {
            fpopmsg("no_alternatives", own_key);
            key = 1;
            break;
        }
        stock_row candidate{};
        char read_key[RECORD_KEY_MAX + 1];
        std::snprintf(read_key, sizeof read_key, "%s", alternative);
        // An alternative that cannot be read is passed over without a message. This read takes no
        // lock, so other users are not held up while the clerk decides.
        if (ARead(stock_handle, DBI_EQUAL, read_key, 1, 0, &candidate, sizeof candidate) < 0) continue;
        // The preview is built in a copy, so the real line stays unchanged until the clerk takes
        // the product.
        opdet_row shown = *line;
        take_stock_into_line(&candidate, &shown, true);
        show_line_product(&shown, row);
        fkeys(fmsg("list_10"));
        allowkey({1, 4, 9, 0});
        key = getkey();
        allowkey({0});
        if (key == 9) {
            // The earlier lock is released before the chosen record is locked. The locked read
            // also refreshes the quantities, which may have changed while the clerk was looking.
            dbi_unlock(stock_handle, 0);
            if (read_stock_locked(stock_handle, alternative, stock) < 0) {
                key = 1;
                break;
            }
            if (decimals) *decimals = opplus_stock_decimals(stock, default_decimals, first, second);
            take_stock_into_line(stock, line, false);
            if (key_text) std::snprintf(key_text, STOCK_KEY, "%s", alternative);
            show_line_product(line, row);
            *result = 0;
        }
    }
    // No alternative was taken, so the line and its display, which may still show the last
    // preview, go back to the product in stock.
    if (key != 9) {
        char read_key[RECORD_KEY_MAX + 1];
        std::snprintf(read_key, sizeof read_key, "%s", own_key.c_str());
        ARead(stock_handle, DBI_EQUAL, read_key, 1, 0, nullptr, 0);
        take_stock_into_line(stock, line, true);
        show_line_product(line, row);
    }
}

// Follows the chain of successors one step per accepted offer: each accepted record becomes stock,
// and its own successor is looked at next. The walk ends at a blank successor, a repeated one, a
// start date not yet reached, a record not on file, a refusal or a failed lock. The hundred passes
// are an upper bound.
void opplus_supersession(stock_row* stock, opdet_row* line, char* first, const char* default_decimals, char* second,
                         char* key_text, const char* legend, int stock_handle, long* date_out, long* today_out,
                         int* decimals, int row) {
    const long now = today();
    if (today_out) *today_out = now;
    // A chain of successors that leads back to a product already taken
    // ends there.
    std::string visited = "|" + stock_key_of(stock) + "|";
    for (int depth = 0; depth < 100; ++depth) {
        char successor[STOCK_KEY];
        std::snprintf(successor, sizeof successor, "%-2.2s%-20.20s",
                      std::string(field_text(stock->super_ware, 2)).c_str(),
                      std::string(field_text(stock->super_prod)).c_str());
        if (blank(successor) || visited.find("|" + std::string(successor) + "|") != std::string::npos) break;
        const std::string start(rtrim(field_text(stock->super_date)));
        // A blank start date means the successor applies now. A date after today, or one that
        // gives no positive day number, ends the walk. date_out is set before the clerk answers,
        // so it may belong to an offer that is then refused.
        if (!start.empty()) {
            const long day = datchk(start);
            if (day <= 0 || day > now) break;
            if (date_out) *date_out = day;
        }
        char read_key[RECORD_KEY_MAX + 1];
        std::snprintf(read_key, sizeof read_key, "%s", successor);
        // Looks the successor up without a lock before asking, so the clerk is not offered a
        // product that cannot be read.
        if (ARead(stock_handle, DBI_EQUAL, read_key, 1, 0, nullptr, 0) < 0) {
            fpopmsg("missing_super", std::string(rtrim(successor)));
            break;
        }
        fkeys("");
        putfield("main", "superseded_msg", fmsg("superseded", std::string(rtrim(successor))));
        allowkey({1, 9, 0});
        const int key = getkey();
        allowkey({0});
        putfield("main", "superseded_msg", "");
        if (key != 9) break;
        // The old record's lock is given up before the successor's is waited for, so this chain
        // does not hold two stock records at once.
        dbi_unlock(stock_handle, 0);
        if (read_stock_locked(stock_handle, successor, stock) < 0) break;
        if (decimals) *decimals = opplus_stock_decimals(stock, default_decimals, first, second);
        take_stock_into_line(stock, line, false);
        if (key_text) std::snprintf(key_text, STOCK_KEY, "%s", successor);
        show_line_product(line, row);
        visited += std::string(successor) + "|";
    }
    // Reads again at the key of the record now in stock, since the last lookup may have been for a
    // successor that was refused.
    char read_key[RECORD_KEY_MAX + 1];
    std::snprintf(read_key, sizeof read_key, "%s", stock_key_of(stock).c_str());
    ARead(stock_handle, DBI_EQUAL, read_key, 1, 0, nullptr, 0);
    fkeys(legend ? legend : "");
}

// Sets a negative allocated quantity to zero, tells the clerk and prints a notice with the stock
// key and today's date. The change is made in the buffer only, so the caller must write the
// record. Zero and positive quantities return at once without a message.
void opplus_negative_alloc_fix(stock_row* stock) {
    if (!(stock->allocated_qty < 0)) return;
    stock->allocated_qty = 0;
    const std::string key = stock_key_of(stock);
    fpopmsg("correct_neg_allocs", key);
    // The form is printed under the stock allocation context. The pop-up above comes before the
    // switch and so still runs in the caller's context.
    app_context_scope app("op", "stock_allocation", 10);
    sysopen();
    useprint("sys_form");
    printfld("negative_stalloc", "stock_code", key, "date", datconv(today()));
    endprint("sys_form");
    sysclose();
}
