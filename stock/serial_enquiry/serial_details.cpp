// The browse of the serial numbers and the windows of one serial.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/stock_issue/stock_issue.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/branches.h"
#include "records/services/using.h"
#include "stock/serial_enquiry/serial_enquiry.h"
#include "tables/stock.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

// Shows the rows of the stock queue as a browse of serial numbers, and opens the batch and
// despatch windows for one of them. The settings and table handles live in one shared state, which
// an enquiry fills beforehand or the first table access fills from the system keys. A layer is
// identified by its 28-byte key, and the allocation, memo and queue lookups start from that key.
// The despatch window depends on a lookup made just before it, because the memo row found there is
// kept here between the two calls. The reads put errcode back, so callers learn of a failure from
// the results.
constexpr int LAYER_KEY = 28;
constexpr int SERIAL_KEY = 8;  // stque.m by serial number

// Shared with the enquiry program through sn_enquiry(), so handles opened there are used here as
// well.
sn_enquiry_state state;
// The result of the latest sn_alloc_lookup, which clears it on entry.
sn_memo_found memo_found;
// Overwritten only when a memo matches. After a lookup without a match it still holds the earlier
// row, so test memo_found before reading it.
stmem_row memo{};

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

std::string key_text(const char* name) {
    const char* v = syskey_get(name, "00");
    return std::string(rtrim(v ? v : ""));
}

// An empty directory stays empty, so no path starts with a stray slash: "data" gives "data/",
// while "data/" and "" come back as they are.
std::string dir_of(const std::string& dir) { return dir.empty() || dir.back() == '/' ? dir : dir + "/"; }

// Without an enquiry (the product search) the windows take the stock
// tables and the settings of the system keys.
void settings_of_keys() {
    // A filled stock_dir means that the settings are already loaded, so values set by an enquiry
    // are kept. state.subcontract must be right before the first call, since it selects the
    // directory.
    if (!state.stock_dir.empty()) return;
    state.stock_dir = key_text(state.subcontract ? "SCFILESDD" : "STFILESDD");
    state.sales_orders = key_text("OP_INSTAL").rfind('Y', 0) == 0;
    if (state.sales_orders) state.sales_dir = key_text("OPFILESDD");
    state.works_orders = key_text("BM_INSTAL").rfind('Y', 0) == 0;
    if (state.works_orders) state.works_dir = key_text("BMFILESDD");
    const std::string dec = key_text("STVALDEC");
    // One leading digit is taken and anything else falls back to 2: "3" gives 3, while "" or "X"
    // gives 2.
    state.value_decimals = !dec.empty() && dec[0] >= '0' && dec[0] <= '9' ? dec[0] - '0' : 2;
}

// A table of the enquiry's directory; the handle stays open with the
// state (opened on first use when no enquiry set it up).
int table_handle(int& handle, const char* stock_table, const char* sc_table) {
    // Zero or above means open. A handle that is still negative after a failed open is tried again
    // at the next call, and callers test for the negative value because errcode is put back.
    if (handle >= 0) return handle;
    settings_of_keys();
    const std::string path = dir_of(state.stock_dir) + (state.subcontract ? sc_table : stock_table);
    const int kept = errcode;
    AOpen(path.c_str(), nullptr, 0, &handle, 0, 0);
    errcode = kept;
    return handle;
}

int queue_handle() { return table_handle(state.queue, "stque.m", "scque.m"); }
int alloc_handle() { return table_handle(state.allocs, "stalloc.m", "scalloc.m"); }
int stock_handle() { return table_handle(state.stock, "stock.m", "scstock.m"); }

// An amount of the batch window, in the value decimals.
std::string value_text(double v) {
    char t[48];
    // The width of 12 lines the amounts up on the right; with two decimals 3.5 becomes "3.50"
    // behind eight blanks.
    std::snprintf(t, sizeof t, "%12.*f", state.value_decimals, v);
    return t;
}

// The allocation row of a layer key: true with type, order and line.
bool allocation_of(const char* layer_key, char& type, std::string& order, std::string& line) {
    const int h = alloc_handle();
    if (h < 0) return false;
    const int kept = errcode;
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, layer_key, LAYER_KEY);
    stalloc_row row{};
    ARead(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    const bool found = dbi_read(h, DBI_NEXT, nullptr, 1, 0, &row, sizeof row) >= 0 &&
                       std::memcmp(row.queue_key, layer_key, LAYER_KEY) == 0;
    errcode = kept;
    if (!found) return false;
    // order_ref is cut by position: byte 0 is the type, bytes 1 to 10 the order and bytes 11 to 14
    // the line. Callers treat type 'W' as a works order and any other as a sales order.
    type = row.order_ref[0];
    order = std::string(trim(text_of(row.order_ref + 1, 10)));
    line = std::string(trim(text_of(row.order_ref + 11, 4)));
    return true;
}

// The browse's columns computed from the row.
int description_column(char* out, size_t size, const char* row) {
    // Cleared first, so the column is blank when the stock table cannot be opened or holds no such
    // product.
    out[0] = '\0';
    const int h = stock_handle();
    if (h < 0) return 0;
    const int kept = errcode;
    char key[RECORD_KEY_MAX + 1] = {};
    // The queue row begins with the warehouse (2) and the product (20), which together are the key
    // of the stock table.
    std::memcpy(key, row, 22);
    stock_row s{};
    if (ARead(h, DBI_EQUAL, key, 1, 0, &s, sizeof s) >= 0) std::snprintf(out, size, "%.20s", text_of(s.description, 20).c_str());
    errcode = kept;
    return 0;
}

int status_column(char* out, size_t size, const char* row) {
    const auto* layer = reinterpret_cast<const stque_row*>(row);
    // A layer counts as despatched once its quantity is zero or less; one with stock left shows a
    // blank.
    std::snprintf(out, size, "%s", layer->quantity > 0 ? "" : fmsg("despatched").substr(0, 10).c_str());
    return 0;
}

int warehouse_column(char* out, size_t size, const char* row) {
    std::snprintf(out, size, "%.2s", row);
    return 0;
}

int branch_column(char* out, size_t size, const char* row) {
    char wh[3] = {row[0], row[1], '\0'};
    std::snprintf(out, size, "%.2s", branch_of_wh(wh));
    return 0;
}

int allocated_column(char* out, size_t size, const char* row) {
    // The row can be passed as a layer key because its first 28 bytes are that key.
    std::snprintf(out, size, "%s", sn_alloc_text(row).c_str());
    return 0;
}

// Returns 1 for a row to show and 0 for one to leave out. Rows without a serial number are
// dropped, and with DA0744 also those whose warehouse fails the branch check.
int serial_filter(const char* row) {
    const auto* layer = reinterpret_cast<const stque_row*>(row);
    if (text_of(layer->serial_number, 20).empty()) return 0;
    if (using_da0744()) {
        char wh[3] = {row[0], row[1], '\0'};
        if (!branch_serial_ok(wh)) return 0;
    }
    return 1;
}

// The function key handlers take no arguments, so they reach the current row through this pointer.
// It is set only while sn_serial_browse is running its browse.
stque_row* browsed = nullptr;

int despatch_key() {
    // The lookup has to come first, as it loads the memo that the despatch window prints.
    if (sn_alloc_lookup(*browsed))
        sn_despatch_details(*browsed);
    else
        fpopmsg("no_desp_details");
    return 0;
}

int batch_key() {
    // The window needs somewhere to put the extension; its contents are not used afterwards.
    stque_ext ext{};
    sn_batch_details(*browsed, ext);
    return 0;
}

// The memo table in the directory, searched for the layer key.
bool memo_in(const std::string& dir, const char* table, const char* layer_key) {
    dbi_handle h;
    const std::string path = dir_of(dir) + table;
    const int kept = errcode;
    AOpen(path.c_str(), nullptr, 0, h.out(), 0, 0);
    bool found = false;
    if (h.ok()) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::memcpy(key, layer_key, LAYER_KEY);
        stmem_row row{};
        ARead(h.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
        found = dbi_read(h.get(), DBI_NEXT, nullptr, 1, 0, &row, sizeof row) >= 0 &&
                std::memcmp(row.layer_key, layer_key, LAYER_KEY) == 0;
        if (found) memo = row;
        // Closed here rather than at the end of the scope, so that the close comes before errcode
        // is put back.
        h.reset();
    }
    errcode = kept;
    return found;
}

}  // namespace

sn_enquiry_state& sn_enquiry() { return state; }

// Forgets the handles without closing them, so the tables must be closed beforehand, as the
// enquiry does when it ends.
void sn_enquiry_reset() {
    state = sn_enquiry_state{};
    state.value_decimals = 2;
}

// Takes a raw stock record, whose first two bytes are the warehouse. The product must be marked
// 'S' and, with DA0744, its warehouse must pass the branch check.
int st_is_serialised(const char* record) {
    const auto* s = reinterpret_cast<const stock_row*>(record);
    if (s->serial_numbered[0] != 'S') return 0;
    if (using_da0744()) {
        char wh[3] = {record[0], record[1], '\0'};
        if (!branch_wh_ok(wh)) return 0;
    }
    return 1;
}

std::string sn_alloc_text(const char* layer_key) {
    char type = 0;
    std::string order, line;
    // No allocation gives an empty text, which leaves the column blank.
    if (!allocation_of(layer_key, type, order, line)) return "";
    return fmsg(type == 'W' ? "alloc_work" : "alloc_sales", order, line).substr(0, 38);
}

// Runs the browse from the serial given in start, or from the beginning when start is null.
// queue_row must point to a stque_row that lasts for the whole call: the columns are described by
// addresses inside it, and the browse reads each row into it. Returns 1 when the queue cannot be
// opened, otherwise what browse() returned.
int sn_serial_browse(void* queue_row, const char* start) {
    const app_context_scope app("st", "serial_details", 0);
    auto* row = static_cast<stque_row*>(queue_row);
    const int h = queue_handle();
    if (h < 0) {
        fpopmsg("no_serials");
        return 1;
    }
    // Needed even with the queue open, since the decimals for the cost column are taken from the
    // state below.
    settings_of_keys();
    const int dp = state.value_decimals;
    std::memset(row->serial_number, 0, sizeof row->serial_number);
    std::snprintf(row->serial_number, sizeof row->serial_number, "%.20s", start ? start : "");
    int col = 1;
    const char* r = reinterpret_cast<const char*>(row);
    BrFormat(col++, fmsg("serial_no"), BR_TEXT, 21, 0, row->serial_number);
    BrFormat(col, fmsg("warehouse"), BR_TEXT, 3, 0, r);
    // A computed column is declared with BrFormat and then given its function under the same
    // number, so col moves on only in the second call.
    brfmtfld(col++, warehouse_column);
    BrFormat(col++, fmsg("product"), BR_TEXT, 19, 0, row->product);
    // This optional column shifts the later ones by one, which is why they are numbered by a
    // counter.
    if (using_da0744()) {
        BrFormat(col, fmsg("branch_uc"), BR_TEXT, 2, 0, r);
        brfmtfld(col++, branch_column);
    }
    BrFormat(col, fmsg("description"), BR_TEXT, 21, 0, r);
    brfmtfld(col++, description_column);
    BrFormat(col, fmsg("desp_status"), BR_TEXT, 11, 0, r);
    brfmtfld(col++, status_column);
    BrFormat(col++, fmsg("bin_number"), BR_TEXT, 11, 0, row->bin);
    BrFormat(col++, fmsg("batch"), BR_TEXT, 11, 0, row->batch_number);
    BrFormat(col++, fmsg("lotno"), BR_TEXT, 11, 0, row->lot_number);
    BrFormat(col++, fmsg("rec_date"), BR_TEXT, 9, 0, row->receipt_date);
    BrFormat(col++, fmsg("inspected"), BR_TEXT, 1, 0, row->passed);
    BrFormat(col++, fmsg("inspector"), BR_TEXT, 5, 0, row->inspector);
    BrFormat(col++, fmsg("inspection_date"), BR_TEXT, 9, 0, row->inspection_date);
    BrFormat(col++, fmsg("expiry_date"), BR_TEXT, 9, 0, row->expiry_date);
    BrFormat(col++, fmsg("cost"), BR_NUMBER, 8, dp, &row->unit_cost, 8);
    BrFormat(col, fmsg("allocated_to"), BR_TEXT, 41, 0, r);
    // col is not raised here, because browse() takes it as the number of columns: 15, or 16 with
    // the branch.
    brfmtfld(col, allocated_column);
    BrSelrec(serial_filter);
    BrTitle(fmsg("serial_browse"));
    brmsg(1, fmsg("func_keys"));
    brmsg(2, fmsg("func_keys_2"));  // F9 shows the batch here: nothing is chosen
    browsed = row;
    brfunc(4, despatch_key);
    brfunc(9, batch_key);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.20s", row->serial_number);
    const int ended = browse(col, h, key, 20, SERIAL_KEY, row, sizeof *row);
    browsed = nullptr;
    return ended;
}

// Only the key in layer has to be filled, because the row is read afresh from the queue. ext is
// left unchanged when the queue or the row cannot be read.
void sn_batch_details(const stque_row& layer, stque_ext& ext) {
    const app_context_scope app("st", "serial_details", 0);
    const int h = queue_handle();
    if (h < 0) return;
    fkeys(fmsg("F9_continue"));
    stque_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, layer.stock_key, LAYER_KEY);
    const int kept = errcode;
    const bool read = ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    errcode = kept;
    if (!read) {
        fkeys("");
        return;
    }
    ext = stque_ext{};
    // Subcontract layers have no extension read, so their transaction time stays blank.
    if (!state.subcontract) stque_attr_fill(row, ext);
    std::string alloc;
    // With quantity 5 and nothing free the layer is allocated, and its order is looked up. With 5
    // and 2 free it shows as not allocated, and with quantity 0 as despatched.
    if (row.free_quantity == 0 && row.quantity > 0) {
        char type = 0;
        std::string order, line;
        alloc = allocation_of(row.stock_key, type, order, line)
                    ? fmsg(type == 'W' ? "work_alloc" : "sales_alloc", order, line)
                    : fmsg("alloc_not_found");
    } else {
        alloc = fmsg(row.quantity != 0 ? "not_alloc" : "despatched");
    }
    alloc = alloc.substr(0, 60);
    const double labour = row.unit_cost_2, overhead = row.unit_cost_3, subcontract = row.unit_cost_4;
    // Material has no field of its own here; it is what remains of the unit cost. A cost of 10.00
    // with labour 2.00, overhead 1.00 and subcontract 0.50 leaves 6.50.
    const double material = row.unit_cost - (labour + overhead + subcontract);
    openform("batch_details");
    putfield("batch_details", "txn_time_prompt", fmsg("txn_time_prompt"), "serial", text_of(row.serial_number, 20));
    putfield("batch_details", "batch", text_of(row.batch_number, 10), "lotno", text_of(row.lot_number, 10));
    putfield("batch_details", "txn_time", text_of(ext.receipt_time, 10), "rec_date", text_of(row.receipt_date, 8));
    putfield("batch_details", "bin", text_of(row.bin, 10), "exp_date", text_of(row.expiry_date, 8));
    putfield("batch_details", "passed", text_of(row.passed, 1), "inspector", text_of(row.inspector, 4));
    putfield("batch_details", "ins_date", text_of(row.inspection_date, 8),
             "supplier", text_of(row.source_reference, 10));
    putfield("batch_details", "certificate", text_of(row.certificate, 20), "cost", value_text(row.unit_cost));
    putfield("batch_details", "material", value_text(material), "labour", value_text(labour));
    putfield("batch_details", "overhead", value_text(overhead), "subcontract", value_text(subcontract));
    putfield("batch_details", "alloc_msg", alloc);
    allowkey({9, 0});
    WRecordSourceLocation("GETKEY", "stknsrq", __LINE__);
    getkey();
    allowkey({0});
    fkeys("");
    closform("batch_details");
}

// Searches the memo tables in a fixed order, stock, then works orders, then sales orders, and
// stops at the first match, so at most one of the three flags is set. The works and sales tables
// are tried only when those modules are installed.
bool sn_alloc_lookup(const stque_row& layer) {
    memo_found = sn_memo_found{};
    // Done before the directories are used, because opening the queue for the first time also
    // loads the settings.
    const int h = queue_handle();
    if (h < 0) return false;
    stque_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, layer.stock_key, LAYER_KEY);
    const int kept = errcode;
    const bool read = ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    errcode = kept;
    if (!read) return false;
    const char* lk = row.stock_key;
    if (memo_in(state.stock_dir, state.subcontract ? "scmem.m" : "stmem.m", lk)) {
        memo_found.stock_memo = true;
    } else if (state.works_orders && memo_in(state.works_dir, "bmmem.m", lk)) {
        memo_found.works_memo = true;
    } else if (state.sales_orders && memo_in(state.sales_dir, "opmem.m", lk)) {
        memo_found.sales_memo = true;
    }
    memo_found.found = memo_found.stock_memo || memo_found.works_memo || memo_found.sales_memo;
    return memo_found.found;
}

const sn_memo_found& sn_last_memo() { return memo_found; }
const stmem_row& sn_last_memo_row() { return memo; }

// Call it only after sn_alloc_lookup returned true for the same layer. The receipt date comes from
// layer, so that must be a full row and not just a key; the other values come from the stored
// memo.
void sn_despatch_details(const stque_row& layer) {
    const app_context_scope app("st", "serial_details", 0);
    const std::string reference = text_of(memo.document_number, 15);
    // A stock memo whose reference begins with 'X' shows the scrap text in place of an account.
    const std::string customer = memo_found.stock_memo && !reference.empty() && reference[0] == 'X'
                                     ? fmsg("stock_scrap").substr(0, 10)
                                     : text_of(memo.account, 11);
    // The works form is the remaining case, which is right only because a successful lookup has
    // set one of the flags.
    const char* form = memo_found.stock_memo ? "st_desp_details"
                       : memo_found.sales_memo ? "op_desp_details"
                                               : "bm_desp_details";
    fkeys(fmsg("F9_continue"));
    openform(form);
    putarray(form, "serial_number", 1, text_of(memo.serial_number, 20));
    putarray(form, "rec_date", 1, text_of(layer.receipt_date, 8));
    putarray(form, "des_date", 1, text_of(memo.movement_date, 8));
    putarray(form, "customer", 1, customer);
    putarray(form, "reference", 1, reference);
    putarray(form, "ord_date", 1, text_of(memo.batch_narrative, 8));
    putarray(form, "extra_ref", 1, text_of(memo.second_reference, 10));
    allowkey({9, 0});
    WRecordSourceLocation("GETKEY", "stknsrq", __LINE__);
    getkey();
    allowkey({0});
    closform(form);
    fkeys("");
}
