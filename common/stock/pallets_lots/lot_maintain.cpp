// The lot detail maintenance on the generic table maintenance screen, and
// the browse of the stock batches of a lot.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/maintenance/genmnt.h"
#include "common/stock/pallets_lots/lots.h"
#include "common/stock/pallets_lots/lots_internal.h"
#include "common/stock/pallets_lots/queue_attr.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "tables/extensions_stock.h"
#include "tables/stock_groups.h"
#include "tables/stock_queue.h"

namespace {

constexpr int STOCK_FILE_NUMBER = 8;
constexpr int QUEUE_FILE = 65;
constexpr int GROUP_FILE = 447;  // stkpg.m
constexpr const char* APP = "st_lot_detail";

// The texts the key fields show for the stock record in context.
struct shown_keys {
    // Two and twenty characters plus the terminator, as in the stock key.
    char warehouse[3] = {};
    char product[21] = {};
};
shown_keys& shown() {
    // Static, because usefield is handed pointers to these texts and they must stay valid after
    // key_entry has returned.
    static shown_keys s;
    return s;
}

// Gives null both when no description is in context and when the record has no such column.
const db_column* column(const char* name) {
    const lot_context& c = lot_ctx();
    return c.description ? db_findcol(c.description, name) : nullptr;
}

// The width bounds the read, which matters for fields such as the two-character warehouse that may
// have no terminator.
std::string stock_text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Shows the description of the product group (blank when unknown).
void show_group(const std::string& group) {
    std::string text;
    if (!group.empty()) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", group.c_str());
        stkpg_row row;
        if (FileRead(GROUP_FILE, 1, 'D', 1, key, 0, &row, 0)) text = std::string(rtrim(field_text(row.description)));
    }
    // Reached on every path, so an empty or unknown group wipes the description left by the lot
    // shown before.
    putfield("", "product_group_desc", text);
}

// The key fields while a stock record is in context: warehouse and product
// shown, the lot number entered (shown when fixed).
int key_entry(char* record, void*) {
    lot_context& c = lot_ctx();
    const db_column* lot = column("lot_number");
    // Without a lot number column there is nothing to enter, and no field is set up.
    if (!lot) return 0;
    // Written into the record before the field is set up, because the field shows the record's own
    // bytes.
    if (c.lot_fixed) lot_column_write(c.description, "lot_number", c.fixed_lot, record);
    std::snprintf(shown().warehouse, sizeof shown().warehouse, "%s", stock_text(c.stock.warehouse, 2).c_str());
    std::snprintf(shown().product, sizeof shown().product, "%s", stock_text(c.stock.product, 21).c_str());
    usefield(1, "warehouse", 0, static_cast<const char*>(shown().warehouse), "-S2");
    usefield(2, "product", 0, static_cast<const char*>(shown().product), "-S20");
    // The field refers straight into the record, so what is typed is in the record's column with
    // no copying step. key_check reads it from there.
    usefield(3, "lot_number", 0, field_ref(record + lot->position, static_cast<size_t>(lot->width)),
             c.lot_fixed ? "-S10" : "S10");
    return 3;
}

// The check of a typed key before the row is read.
int key_check(const char* record_in, void*) {
    lot_context& c = lot_ctx();
    genmnt_descriptor& d = *c.maintenance;
    // The checks change the key columns, so they work on the descriptor's own record and not on
    // the const parameter.
    char* record = d.record->data();
    (void)record_in;
    const std::string lot = lot_col(c.description, "lot_number", record);
    if (c.has_stock) {
        if (lot.empty()) {
            // A blank key steps to the next lot of the stock item.
            lot_column_write(c.description, "warehouse", "", record);
            lot_column_write(c.description, "product", "", record);
            return 1;
        }
        // With a stock item in context the warehouse and product always come from it, whatever the
        // record held before.
        lot_column_write(c.description, "warehouse", stock_text(c.stock.warehouse, 2).c_str(), record);
        lot_column_write(c.description, "product", stock_text(c.stock.product, 21).c_str(), record);
    } else {
        char key[RECORD_KEY_MAX + 1] = {};
        // The stock key is the warehouse in 2 and the product in 20 characters, blank-padded: "W1"
        // and "AB" give 22 characters ending in 18 blanks.
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", lot_col(c.description, "warehouse", record).c_str(),
                      lot_col(c.description, "product", record).c_str());
        stock_row stock;
        if (!FileRead(STOCK_FILE_NUMBER, 1, 'D', 1, key, 0, &stock, 0)) {
            fpopmsg("stock_not_found", std::string(rtrim(key)));
            // The field the entry returns to, numbered as in key_entry: 1 is the warehouse, 3 the
            // lot number.
            d.current_field = 1;
            return 0;
        }
        if (lot.empty()) {
            fpopmsg("lot_number_invalid");
            d.current_field = 3;
            return 0;
        }
        // The stock item typed is the one the rows are checked against.
        lot_ctx_set_stock(&stock);
    }
    // Sized from the description, as the record length is known only at run time.
    std::vector<char> found(static_cast<size_t>(c.description->reclen), '\0');
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", lot_key_of(c.description, record).c_str());
    if (FileRead(STLOT_FILE, 1, 'D', 1, key, 0, found.data(), 0)) {
        // The lot exists but may belong to another product group; opening it under this stock item
        // is refused.
        if (!lot_row_select(found.data())) {
            fpopmsg("group_invalid", std::string(rtrim(key)));
            d.current_field = 3;
            return 0;
        }
        show_group(lot_col(c.description, "product_group", found.data()));
    } else {
        // A new lot shows the group of the stock item, the one save_check stores if the column is
        // left empty.
        show_group(c.group);
    }
    return 1;
}

// Before a row is saved: a new lot gets its time of entry, and the product
// group of the stock item when it has none.
int save_check(const char* record_in, void*, void*) {
    lot_context& c = lot_ctx();
    genmnt_descriptor& d = *c.maintenance;
    char* record = d.record->data();
    (void)record_in;
    // Rows that already exist keep their time of entry and their group, even an empty one.
    if (d.new_row) {
        lot_column_write(c.description, "in_time", numtim(eff_time(), ":99").c_str(), record);
        if (lot_col(c.description, "product_group", record).empty())
            lot_column_write(c.description, "product_group", c.group, record);
    }
    return 0;
}

// F2 on the key: the lots of the stock item.
int stock_lots(int, char* record, void*) {
    lot_context& c = lot_ctx();
    // Serves both ways: it goes in as the 22-character stock key where the browse starts and comes
    // back as the full 32-character key of the chosen lot, so it needs room for 33 bytes.
    char start[RECORD_KEY_MAX + 1] = {};
    std::snprintf(start, sizeof start, "%-2.2s%-20.20s", stock_text(c.stock.warehouse, 2).c_str(),
                  stock_text(c.stock.product, 21).c_str());
    // Nothing was chosen, so the record is left as it was.
    if (!lot_browse(&c.stock, 1, start)) return 1;
    // Takes the chosen key apart by position: warehouse at 0, product at 2, lot number at 22. The
    // parts are trimmed, since lot_column_write does its own padding.
    lot_column_write(c.description, "warehouse", std::string(start, 2).c_str(), record);
    lot_column_write(c.description, "product", std::string(rtrim(std::string_view(start + 2, 20))).c_str(), record);
    lot_column_write(c.description, "lot_number", std::string(rtrim(std::string_view(start + 22, 10))).c_str(), record);
    return 9;
}

// F8 on the body: the stock batches of the lot.
void batches_key(char* record, void*, int) {
    lot_context& c = lot_ctx();
    lot_stock_batches(c.stock, lot_col(c.description, "lot_number", record).c_str());
}

// Chooses the screen and print forms of the group: "<kind>_<group>" when
// that form exists, else the plain one.
void choose_forms(genmnt_descriptor& d, const char* group) {
    // FieldExistence takes the application and its module as a path, here "st/st_lot_detail".
    const std::string app = std::string("st/") + APP;
    const std::string g(rtrim(group));
    char name[32];
    // The group is cut to 10 characters, so the longest name, "screen_" and ten more, fits the
    // buffer.
    std::snprintf(name, sizeof name, "screen_%.10s", g.c_str());
    // A form counts as present when it has a lot_number field. Group "FOOD" gives "screen_FOOD" if
    // that form exists, otherwise "screen"; an empty group goes straight to the plain form.
    std::snprintf(d.main_form, sizeof d.main_form, "%s",
                  !g.empty() && FieldExistence(app, name, "lot_number") != 0 ? name : "screen");
    // The name buffer is used again here, so the screen form must have been copied out before.
    std::snprintf(name, sizeof name, "print_%.10s", g.c_str());
    std::snprintf(d.print_form, sizeof d.print_form, "%s",
                  !g.empty() && FieldExistence(app, name, "lot_number") != 0 ? name : "print");
    // The list form does not vary with the group.
    std::snprintf(d.list_form, sizeof d.list_form, "list");
}

// The batches browse: the lot being shown and the stock record's columns.
struct batch_state {
    char lot[11] = {};
};
batch_state& batches() {
    // The record filter receives only a row, so the lot it compares with is kept here for the
    // length of the browse.
    static batch_state b;
    return b;
}

int batch_of_lot(const char* row) {
    // The lot number lies at byte 106 of a batch row. Both sides are trimmed, so padding makes no
    // difference to the match.
    return std::string(rtrim(field_text(row + 106, 11))) == batches().lot ? 1 : 0;
}

int batch_pallet_column(char* out, size_t size, const char* row) {
    stquea_row attr;
    // Emptied first, so a batch without an attribute row shows a blank and not the pallet of the
    // row drawn before.
    out[0] = '\0';
    if (queue_attr_read(row, &attr, 0)) std::snprintf(out, size, "%s", std::string(rtrim(field_text(attr.pallet_number))).c_str());
    return 0;
}

int no_search() {
    bell();
    BrEnsue(0);
    return 0;
}

}  // namespace

void lot_stock_batches(const stock_row& stock, const char* lot) {
    app_context_scope app("st", APP, 10);
    // Must be set before the browse starts, as the filter and the title both read it.
    std::snprintf(batches().lot, sizeof batches().lot, "%s", std::string(rtrim(lot ? lot : "")).c_str());
    const char dp_char = stock.number_of_dp[0];
    // A digit on the stock record gives the decimals, '3' meaning 3; anything else falls back on
    // the STQTYDEC key.
    const int dp = dp_char >= '0' && dp_char <= '9' ? dp_char - '0' : syskey_int("STQTYDEC", "10");
    // The columns below point into this row, and browse reads each record into it. It must
    // therefore be the buffer passed to browse and live until that returns.
    stque_row row{};
    int n = 0;
    BrFormat(++n, fmsg("batch"), BR_TEXT, 10, 0, row.batch_number);
    BrFormat(++n, fmsg("quantity"), BR_NUMBER, 14, dp, &row.quantity, 8);
    BrFormat(++n, fmsg("date_received"), BR_TEXT, 8, 0, row.receipt_date);
    BrFormat(++n, fmsg("sell_by"), BR_TEXT, 8, 0, row.sellby_date);
    BrFormat(++n, fmsg("best_before"), BR_TEXT, 8, 0, row.bestbefore_date);
    BrFormat(++n, fmsg("expiry_date"), BR_TEXT, 8, 0, row.expiry_date);
    BrFormat(++n, fmsg("bin"), BR_TEXT, 11, 0, row.bin);
    BrFormat(++n, fmsg("inspected"), BR_TEXT, 1, 0, row.passed);
    BrFormat(++n, fmsg("inspector"), BR_TEXT, 4, 0, row.inspector);
    BrFormat(++n, fmsg("inspection_date"), BR_TEXT, 8, 0, row.inspection_date);
    BrFormat(++n, fmsg("supplier"), BR_TEXT, 10, 0, row.source_reference);
    BrFormat(++n, fmsg("conformity"), BR_TEXT, 20, 0, row.certificate);
    if (stock.serial_numbered[0] == 'S') BrFormat(++n, fmsg("serial_number"), BR_TEXT, 20, 0, row.serial_number);
    if (syskey_yes("STPALINFO", "00") && stock.traceability[0] != 'N') {
        // The pallet number is not part of the batch row, so the column has no address and a
        // function supplies its text. That function is attached by column number, so it must use
        // the same n.
        BrFormat(++n, fmsg("pallet_number"), BR_TEXT, 20, 0, nullptr);
        brfmtfld(n, batch_pallet_column);
    }
    char stock_key[23];
    std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", std::string(field_text(stock.warehouse, 2)).c_str(),
                  std::string(rtrim(field_text(stock.product))).c_str());
    // Both ends are the same stock key, which keeps the browse within this item; the filter then
    // leaves only the batches of the lot.
    brrange(stock_key, stock_key);
    BrSelrec(batch_of_lot);
    brfunc(2, no_search);
    BrTitle(fmsg("stock_batches_for", batches().lot));
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", stock_key);
    const int handle = FileOpen(QUEUE_FILE, 1);
    // If the batch file cannot be opened, the function returns without showing anything.
    if (handle >= 0) browse(n, handle, key, 28, 1, &row, sizeof row);
}

int lot_maintain(const stock_row* stock, const char* parameter, const char* lot) {
    app_context_scope app("st", APP, 10);
    // Called with nulls just to test the setting: any result but 0 means STLOTGROUP is A, B or C.
    if (!lot_group_code(nullptr, nullptr)) {
        fpopmsg("bad_STLOTGROUP", std::string(rtrim(syskey_get("STLOTGROUP", "00"))));
        return 0;
    }
    const std::string fixed(rtrim(lot ? lot : ""));
    // A fixed lot number makes sense only within a stock item, so giving it without one ends the
    // program.
    if (!stock && !fixed.empty()) aborterr(fmsg("bad_stlot_parameters"));
    // The context only borrows this description, so it has to outlive genmnt_main; the context is
    // put back before it is destroyed.
    lot_description description;
    lot_context& c = lot_ctx();
    // The whole context is saved, since this screen may be opened while another lot function is
    // using it.
    const lot_context kept = c;
    // Sets the group too, which choose_forms needs further down.
    lot_ctx_set_stock(stock);
    c.description = description.get();
    c.lot_fixed = !fixed.empty();
    std::snprintf(c.fixed_lot, sizeof c.fixed_lot, "%s", fixed.c_str());

    genmnt_descriptor d;
    genmnt_init(&d, "st", APP, "1.6", parameter ? parameter : "");
    c.maintenance = &d;
    choose_forms(d, c.group);
    // Without a stock item the lots of every item can be stepped through.
    d.row_filter = stock ? lot_row_select : nullptr;
    d.key_check = key_check;
    d.save_check = save_check;
    d.numbered = 1;
    // The same three keys lot_choose uses, so numbers given on this screen and at receipt come
    // from one counter.
    std::snprintf(d.counter_key, sizeof d.counter_key, "STLASTLOT");
    std::snprintf(d.format_key, sizeof d.format_key, "STFORMLOT");
    std::snprintf(d.letters_key, sizeof d.letters_key, "STCHARLOT");
    int index = 0;
    for (const db_column& col : description.get()->columns) {
        // The number column is passed by its place in the description, which is why the columns
        // are counted.
        if (col.name == "lot_number") d.number_column = index;
        ++index;
    }
    // These three functions read the stock record in the context, so they are attached only when
    // there is one.
    if (stock) {
        d.key_fields = key_entry;
        d.browse = stock_lots;
        d.body_extra.key = 8;
        std::snprintf(d.body_extra.label, sizeof d.body_extra.label, "stock_batches");
        d.body_extra.function = batches_key;
    }
    const int result = genmnt_main(&d, nullptr);
    // Also drops the pointers to the local description and descriptor, which end with this
    // function.
    c = kept;
    return result;
}
