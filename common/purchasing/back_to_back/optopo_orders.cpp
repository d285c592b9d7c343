/*
 * Walks the lines of a sales order and, for each one that qualifies, writes a purchase order
 * header, one purchase order line, a raised on-order quantity and a cross reference.
 * optopo_create_pos drives the walk and hands each line to optopo_create_po, which takes a number,
 * then holds the product's stock row locked until the remaining steps are done or one fails. The
 * header step has to precede the line step, because it fills the supplier and header rows from
 * which the line is built. Settings come from one static object, cleared whenever a company is
 * opened.
 */
#include "common/purchasing/back_to_back/optopo_orders.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/ledgers/currencies/currency_records.h"
#include "common/orders/back_to_back/b2b_links.h"
#include "common/purchasing/back_to_back/b2b_common.h"
#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_xref/order_xref.h"
#include "common/purchasing/po_lines/po_lines.h"
#include "common/stock/updates/updlist.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_traces/stock_traces.h"
#include "common/tax/ec_trade/ec_party.h"
#include "extensions/purchasing_stock.h"
#include "extensions/stock.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/address_postcode.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/po_line_coding.h"
#include "tables/purchase_orders.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

// Look-ups and updates open their files under different slots, so the walk over the order lines
// stays apart from the handles used for writing.
constexpr int LOOKUP_SLOT = 1;
constexpr int UPDATE_SLOT = 2;
constexpr int SYSDIR_FILE = 0;
constexpr int POHEAD_FILE = 48;
constexpr int PLSUPP_FILE = 19;
constexpr int PONLEXT_FILE = 365;
constexpr int SUPPLIER_CODE = 9;

b2b_ec_po_header_fn ec_po_header = nullptr;


std::string text_of(std::string_view field) { return std::string(rtrim(field)); }

// Warehouse "W1" and product "ABC" give "W1ABC" and 17 blanks, 22 characters in all. The fields
// are copied into strings first because snprintf needs terminated text.
std::string stock_key_of(const opdet_row& line) {
    char key[STOCK_KEY_LENGTH + 1];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", std::string(field_text(line.warehouse)).c_str(),
                  std::string(field_text(line.product)).c_str());
    return key;
}

// Rebuilds the 14-character key from its two parts, ten of order number and four of line number,
// so that it is terminated and padded whatever the row holds.
std::string line_key_of(const opdet_row& line) {
    char key[OPDET_KEY_SIZE];
    std::snprintf(key, sizeof key, "%-10.10s%-4.4s", line.line_key, line.line_key + 10);
    return key;
}

// The purchase line's project reservation text row (ponlext.m) of the new
// line: written, or rewritten when there is one.
void reservation_text_write(const podet_row& po_line, const opdet_row& line) {
    ponlext_row row{};
    char key[RECORD_KEY_MAX] = {};
    char po_key[24];
    std::snprintf(po_key, sizeof po_key, "%-10.10s%-4.4s", po_line.order_no, po_line.order_line_no);
    // The key is "O", the 14-character order and line key padded to 22, then six zeros: 29
    // characters.
    std::snprintf(key, sizeof key, "O%-22.22s000000", po_key);
    const int handle = FileOpen(PONLEXT_FILE, UPDATE_SLOT);
    const bool found = ARead(handle, DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0;
    // Cleared again after a failed read, so that nothing the read may have left in the buffer is
    // written into the new row.
    if (!found) {
        row = ponlext_row{};
        field_set(row.coding_key, key);
    }
    field_set(row.project_code, oi_detpr_text(line_key_of(line).c_str()));
    const int status = found ? ARewrite(handle, &row, sizeof row, 0) : AWrite(handle, &row, sizeof row, 0);
    // A failure is only logged: the purchase order line already exists and stays valid as the
    // caller's result.
    if (status < 0) printlog(fmsg("po_create_error", text_of(po_key), status));
    dbi_unlock(handle, 0);
}

}  // namespace

// Passing null removes the writer, and optopo_po_header then skips the call.
void b2b_set_ec_po_header(b2b_ec_po_header_fn fn) {
    hook_note("b2b_set_ec_po_header", fn != nullptr);
    ec_po_header = fn;
}

namespace {

// The settings of the company open, read at the first call after it was
// opened: a company opened anew reads its own, as a program starts.
struct optopo_kept {
    optopo_settings settings{};
    bool loaded = false;
};

// A function-local static is built on first use, so the handler registered during static
// initialisation cannot meet an unbuilt object.
optopo_kept& optopo_kept_settings() {
    static optopo_kept kept;
    return kept;
}

// The comma expression exists to run the registration at program start; the flag itself carries no
// information. The handler resets the object in place, so a reference obtained earlier from
// optopo_config shows cleared settings until optopo_config is called again.
[[maybe_unused]] const bool optopo_settings_forgotten_on_open =
    (db_on_company_open("order entry back-to-back settings", [] { optopo_kept_settings() = optopo_kept{}; }), true);

}  // namespace

const optopo_settings& optopo_config() {
    optopo_kept& kept = optopo_kept_settings();
    optopo_settings& s = kept.settings;
    if (kept.loaded) return s;
    // Set before the keys are read, so a nested call would get the partly filled settings instead
    // of starting the load again.
    kept.loaded = true;
    b2b_dir_copy(s.st_dir, sizeof s.st_dir, "STFILESDD");
    b2b_dir_copy(s.po_dir, sizeof s.po_dir, "POFILESDD");
    b2b_dir_copy(s.pl_dir, sizeof s.pl_dir, "PLFILESDD");
    b2b_dir_copy(s.op_dir, sizeof s.op_dir, "OPFILESDD");
    s.supplier_choice = syskey_value("STSUPPSEL")[0];
    b2b_key_copy(s.qty_decimals, sizeof s.qty_decimals, "STQTYDEC");
    s.value_decimals = syskey_int("STVALDEC", "00");
    s.po_cost_type = syskey_value("POCOSTTYPE")[0];
    s.st_cost_type = syskey_value("STCOSTTYPE")[0];
    s.buyer_auth = syskey_value("POBUYAUTH")[0];
    s.po_multi_units = b2b_multi_units("POMULTUNIT", "BUY");
    s.op_multi_units = b2b_multi_units("OPMULTUNIT", "SELL");
    s.po_pricing = syskey_exists("POPRICING") && syskey_value("POPRICING")[0] == 'P';
    s.nl_category = syskey_yes("PONLCAT", "00") != 0;
    s.deliver_to_customer = syskey_exists("OPPOADDR") && syskey_yes("OPPOADDR", "00");
    return s;
}

// The STSUPPSEL setting picks the preferred ('P') or last ('L') supplier; with another value the
// code stays blank and the answer is false, as it is for a null stock row. The row is read into a
// local first, so out is left untouched on every false return.
bool optopo_read_supplier(const stock_row* stock, plsupp_row* out) {
    if (!stock) return false;
    const char choice = optopo_config().supplier_choice;
    char code[SUPPLIER_CODE + 1] = {};
    if (choice == 'P') std::snprintf(code, sizeof code, "%.9s", stock->prefered_supplier);
    else if (choice == 'L') std::snprintf(code, sizeof code, "%.9s", stock->last_supplier);
    if (trim(code).empty()) return false;
    plsupp_row row{};
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", code);
    if (FileRead(PLSUPP_FILE, LOOKUP_SLOT, 'D', 1, key, 0, &row, 0) == 0) return false;
    if (out) {
        *out = row;
        addr_postcode_fmt(reinterpret_cast<char*>(out), "PO");
    }
    return true;
}

bool optopo_supplier_exists(const stock_row* stock) { return optopo_read_supplier(stock, nullptr); }

// Stops at the first product line with either quantity above zero. A null order is searched as an
// empty number.
int optopo_order_has_b2b(const char* order) {
    char number[OPHEAD_KEY_SIZE];
    std::snprintf(number, sizeof number, "%.10s", order ? order : "");
    const int handle = FileOpen(OPDET_FILE, LOOKUP_SLOT);
    opdet_row line{};
    opdet_x line_x{};
    for (int after = 0; opdet_next(handle, number, after, line, line_x) != 0; after = opdet_line_number(line))
        if (line.line_type[0] == 'P' && (line.allocated_qty > 0 || line.despatched_qty > 0)) return 1;
    return 0;
}

// Each search resumes after the number of the line just handled. A line for which no purchase
// order could be raised is not counted and does not stop the walk.
int optopo_create_pos(const ophead_row& header, const char* mrp) {
    const std::string order(field_text(header.order_number).substr(0, 10));
    const char* directory = optopo_config().op_dir;
    const int handle = FileOpen(OPDET_FILE, LOOKUP_SLOT);
    opdet_row line{};
    opdet_x line_x{};
    int count = 0;
    bool shown = false;
    for (int after = 0; opdet_next(handle, order.c_str(), after, line, line_x) != 0; after = opdet_line_number(line)) {
        const std::string line_key = line_key_of(line);
        if (line.line_type[0] != 'P' || !(line.ordered_qty > 0) || line.allocated_qty != 0) continue;
        if (xref_exists(directory, 1, line_key.c_str())) continue;
        if (!shown) {
            b2b_note("creating_btbs");
            shown = true;
        }
        // The line is worked on as a copy, separate from the buffer that the next opdet_next call
        // fills.
        const opdet_row taken = line;
        const char* number =
            optopo_create_po(stock_key_of(taken).c_str(), header.date_required, taken, mrp, header);
        if (number) {
            // The returned number lives in a static buffer that the next optopo_create_po call
            // overwrites, hence the copy.
            const std::string kept(number);
            if (xref_write(directory, line_key.c_str(), kept.c_str()) < 0)
                printlog(fmsg("xref_not_written", text_of(line_key), errcode));
            ++count;
        } else if (xref_write(directory, line_key.c_str(), "") < 0) {
            printlog(fmsg("xref_not_written", text_of(line_key), errcode));
        }
    }
    if (shown) b2b_note("");
    return count;
}

// Gives null at the first step that fails, up to and including the purchase order line. A failed
// stock rewrite is only reported and the number is still returned, since header and line are
// already written by then.
const char* optopo_create_po(const char* stock_key, const char* date_required, const opdet_row& line,
                             const char* mrp, const ophead_row& header) {
    static char number[11];
    const bool trace = ono_diag_on() != 0;
    if (optopo_next_po_number(number) == 0) {
        b2b_tell("pop_numbers_used");
        return nullptr;
    }
    stock_row stock{};
    stock_x stock_ext{};
    const std::string key(stock_key ? stock_key : "");
    const int status = b2b_stock_read_locked(key.c_str(), stock, stock_ext);
    if (status == LOCKED) return nullptr;
    if (status < 0) {
        // Never a header from a stale stock buffer.
        b2b_tell("stock_error", text_of(key));
        return nullptr;
    }
    // Keeps errcode across the unlock, because the message that follows a failed line reports it.
    // The failure paths unlock before they show their own message.
    auto unlock_stock = [] {
        const int kept = errcode;
        FileUnlock(STOCK_FILE, UPDATE_SLOT);
        errcode = kept;
    };
    plsupp_row supplier{};
    pohead_row po_row{};
    const int made = optopo_po_header(-1, number, date_required, stock, supplier, header, po_row, mrp);
    if (made == 0) {
        unlock_stock();
        b2b_tell("supplier_invalid", text_of(stock_row_key(stock)));
        return nullptr;
    }
    // No message here: optopo_po_header has already shown one for each of its negative results.
    if (made < 0) {
        unlock_stock();
        return nullptr;
    }
    const podet_row* po_line = optopo_po_line(number, date_required, stock, line, supplier, po_row, stock_ext);
    if (!po_line) {
        unlock_stock();
        b2b_tell("po_create_error", text_of(number), std::to_string(errcode));
        return nullptr;
    }
    // Traced before the addition, so the trace holds the old quantity and the change: with 10 on
    // order and a line of 5 it records 10 and 5, and the row is rewritten with 15.
    if (trace) ono_diag_write(stock, "optopo", c_appid, 1, 0, stock.on_order_qty, line.ordered_qty);
    stock.on_order_qty += line.ordered_qty;
    if (FileRewrite(STOCK_FILE, UPDATE_SLOT, &stock) == 0)
        b2b_tell("stock_not_updated", text_of(key), std::to_string(errcode));
    unlock_stock();
    return number;
}

int optopo_next_po_number(char* number_out) { return b2b_number_take(number_out, updlist_enabled() != 0); }

// Fills supplier_out and po_row for the line step as well as writing the header. A negative
// po_handle, as optopo_create_po passes, makes it open the file itself.
int optopo_po_header(int po_handle, const char* number, const char* date_required, const stock_row& stock,
                     plsupp_row& supplier_out, const ophead_row& header, pohead_row& po_row, const char* mrp) {
    if (!optopo_read_supplier(&stock, &supplier_out)) return 0;
    const char stop = *b2b_at(&supplier_out, 232);
    if (using_da0383() && (stop == 'Y' || stop == 'Z')) {
        b2b_tell("no_pop_allowed", text_of(field_text(supplier_out.supplier)));
        return -1;
    }
    const optopo_settings& s = optopo_config();
    char buyer[9] = {};
    // Under any other setting the buyer stays empty, and that is what the header is filled with.
    if (s.buyer_auth == 'A') std::snprintf(buyer, sizeof buyer, "%-8.8s", stock.buyer);
    b2b_header_fill(po_row, number, supplier_out, header, date_required, mrp, buyer, s.deliver_to_customer, "",
                    true);
    pohead_x ext{};
    // Has to follow the fill, which supplies the currency code, and precede the write, which
    // stores the rate it sets.
    optopo_po_currency(po_row, ext);

    const int handle = po_handle >= 0 ? po_handle : FileOpen(POHEAD_FILE, UPDATE_SLOT);
    const bool typed = using_project("DA0569", 0) != 0;
    const bool faxed = using_project("DA0537", 0) != 0;
    int written = 0;
    if ((typed || faxed) && syskey_yes("OPPOBACK", "00")) {
        if (faxed) std::memcpy(ext.fax, b2b_at(&supplier_out, 538), sizeof ext.fax);
        if (typed) {
            const std::string type(syskey_get("SOPOTYPE", "01"));
            char typenum[24];
            // Type and number are each padded to ten characters. The copy takes exactly those 20
            // and leaves out the terminator, so the field must be read by length.
            std::snprintf(typenum, sizeof typenum, "%-10.10s%-10.10s", type.c_str(), number);
            std::memcpy(ext.typenum, typenum, 20);
            if (!trim(type).empty())
                std::snprintf(ext.type_description, sizeof ext.type_description, "%.41s",
                              narr_code_desc("061", type.c_str()));
        }
        FXMarkColumns(POHEAD_FILE, 893);
        FXMarkColumns(POHEAD_FILE, 569);
        FXMarkColumns(POHEAD_FILE, 481);
        written = FileWritex(POHEAD_FILE, UPDATE_SLOT, handle, &po_row, &ext, 1, sizeof po_row, sizeof ext);
    } else {
        written = AWrite(handle, &po_row, sizeof po_row, 0) >= 0 ? 1 : 0;
    }
    if (written == 0) {
        b2b_tell("po_create_error", text_of(number), std::to_string(errcode));
        return -1;
    }
    // Runs only once the header is written, and its result is not used, so it cannot turn a
    // written header into a failure.
    if (ec_po_header && ec_trade_in_use()) {
        errcode_kept kept;
        ec_po_header(po_row, 1);
    }
    return 1;
}

const podet_row* optopo_po_line(const char* number, const char* date_required, const stock_row& stock,
                                const opdet_row& line, const plsupp_row& supplier, const pohead_row& po_row,
                                const stock_x& stock_ext) {
    const optopo_settings& s = optopo_config();
    // Working on a copy keeps the caller's header unchanged, whatever po_line_create does with the
    // one it is given.
    pohead_row header = po_row;
    const char type[2] = {line.line_type[0], '\0'};
    const podet_row* made = po_line_create(
        'S', number, date_required, stock, &supplier, header, std::string(field_text(line.unit)).c_str(),
        line.ordered_qty, std::string(field_text(line.stock_qty_decs)).c_str(), line.sell_ordered_qty,
        std::string(field_text(line.sell_qty_decs)).c_str(), line.unit_factor,
        std::string(field_text(line.unit_operator)).c_str(), s.po_dir, s.po_pricing, s.value_decimals,
        s.po_multi_units, s.op_multi_units, 0, s.nl_category, s.po_cost_type, s.st_cost_type, 0.0, 0.0, -1, "", 0, 0,
        "", type, "", reinterpret_cast<const char*>(&stock_ext), "", nullptr, "", "");
    // Comes after the line is created because the reservation key needs the line number that the
    // new row carries.
    if (made && using_pr_da0558()) reservation_text_write(*made, line);
    return made;
}

// Works in one of two ways. With using_da0659 a found rate goes only into the extension fields,
// and 1 is set in both rows when the conversion fails. Otherwise only the header's exchange_rate
// is set, from the period rate.
void optopo_po_currency(pohead_row& po_row, pohead_x& ext) {
    char year[32], type[32], base[32], period[32];
    {
        dbi_handle sysdir;
        AOpen("sysdir.m", nullptr, 0, sysdir.out(), 0, 0);
        pl_currency_settings(sysdir.get(), year, type, base, period);
    }
    gettime();
    const std::string currency(field_text(po_row.currency_code, 4));
    if (using_da0659()) {
        // Kept as every reader of a purchase order's rate record takes it
        // up (from the base currency into the order's), whatever the
        // pair's own direction.
        if (curr_convert_by_type(currency.c_str(), base, type, year, period, sysdate, "", 0, -1) == 0) {
            const rate_record& rate = curr_last_rate();
            ext.exrate1 = rate.rate;
            ext.exrate2 = rate.cross_rate;
            std::memcpy(ext.exop1, rate.op, sizeof ext.exop1);
            std::memcpy(ext.exop2, rate.cross_op, sizeof ext.exop2);
        } else {
            po_row.exchange_rate = 1;
            ext.exrate1 = 1;
        }
        return;
    }
    const int found = currency_period_rate(base, year, currency.c_str(), type, period, sysdate, "");
    // A result of -2 is accepted like 0, so the rate in curr_rate_now is used; other results fall
    // back to 1.
    if (found != 0 && found != -2) {
        po_row.exchange_rate = 1;
        return;
    }
    double rate = curr_rate_now.rate;
    // Guards the divisions below against a zero rate.
    if (rate == 0) rate = 1;
    // A rate marked '/' is stored as it stands; any other is stored as its reciprocal. A rate of
    // 0.8 is thus kept as 0.8 in the first case and becomes 1.25 in the second. EXCHROUND set to
    // "NO" stores the reciprocal unrounded.
    if (curr_rate_now.operator_ == '/') po_row.exchange_rate = rate;
    else if (std::string(rtrim(syskey_get("EXCHROUND", "00"))) == "NO") po_row.exchange_rate = 1 / rate;
    else po_row.exchange_rate = pellround(1 / rate, 6, 0);
}
