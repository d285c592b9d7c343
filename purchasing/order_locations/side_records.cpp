/*
 * Keeps the records that hang off a purchase order and its lines in step with them: location rows,
 * commitment links, project rows and bundle ship dates, along with the tolerances, VAT values and
 * exchange rates worked out for them. The functions share no order state; callers pass rows in,
 * and failure comes back as a return value, often with the reason in the global errcode. Changes
 * that span several lines run in one transaction, so they take effect together or not at all. Rate
 * functions work through the conversion library's shared last rate, which has to be read straight
 * after a conversion. Contract handling is left to two hooks that answer 0 until installed.
 */
#include "purchasing/order_locations/side_records.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_records.h"
#include "common/ledgers/currencies/rate_screen.h"
#include "common/ledgers/ledger_services/vote_settings.h"
#include "common/ledgers/vat/vat.h"
#include "common/orders/back_to_back/b2b_links.h"
#include "common/projects/project_posting/nominal_masks.h"
#include "common/projects/project_posting/project_posting.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/tolerances/tolerances.h"
#include "common/stock/stock_record/stock_record.h"
#include "extensions/purchasing_stock.h"
#include "extensions/stock.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "purchasing/line_costs/line_costs.h"
#include "purchasing/order_locations/location_rows.h"
#include "purchasing/order_locations/order_locations.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "tables/po_line_coding.h"
#include "tables/po_numbers.h"
#include "tables/purchase_orders.h"
#include "tables/purchasing_order_locations.h"
#include "tables/stock.h"
#include "tables/vat.h"

namespace {

constexpr int PODET_FILE = 47;
constexpr int POUSER_FILE = 26;
constexpr int POUSERX1_FILE = 452;  // the purchase user's location extension
constexpr int ROW_SLOT = 2;
// Walks that step through a file use this slot, while the row being locked, rewritten or erased
// uses ROW_SLOT.
constexpr int LINE_SLOT = 3;
// The first ten bytes are the order number. Key copies start at order_no and take all 14 bytes, so
// the row layout must keep the whole key contiguous from there.
constexpr int LINE_KEY_LEN = 14;
constexpr int PONLEXT_FILE = 365;
constexpr int PONLCODE_FILE = 27;
// One type letter, 22 characters of line key and six more: 1 + 22 + 6 = 29, the same layout that
// poord_project_row_delete builds.
constexpr int PONL_KEY_LEN = 29;

// Both hooks stay null until a setter runs, and the functions that call them test for that.
poord_contract_line_fn contract_line = nullptr;
poord_contract_product_fn contract_product = nullptr;

// Strips trailing blanks from a fixed-width field that need not hold a terminator; leading blanks
// stay, because they can be part of a key.
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

bool product_line(const podet_row& line) { return line.line_type[0] == 'P'; }
bool service_line(const podet_row& line) { return line.line_type[0] == 'S'; }

// Reads the stock record of the line (warehouse and product) into stock.
bool line_stock(const podet_row& line, stock_row& stock) {
    // Two characters of warehouse then twenty of product, each padded or cut to its width, so a
    // short warehouse code cannot shift the product within the key.
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", text_of(line.warehouse, sizeof line.warehouse).c_str(),
                  text_of(line.product, sizeof line.product).c_str());
    return FileRead(STOCK_FILE, 2, 'D', 1, key, 0, &stock, 0) != 0 && errcode >= 0;
}

// Walks the lines of the order in key order, calling each(line) until it
// answers false. False when the walk was stopped.
template <class F>
bool each_line(const char* order_no, F each) {
    char key[RECORD_KEY_MAX + 1];
    // Padding to ten characters makes the prefix comparison below exact: order "123" does not also
    // pick up the lines of "1234". A null order number becomes ten blanks.
    std::snprintf(key, sizeof key, "%-10.10s", order_no ? order_no : "");
    const std::string order(key, 10);
    podet_row line{};
    FileRead(PODET_FILE, LINE_SLOT, 'D', 1, key, 0, &line, 0);
    // The keyed read may land on a row itself. If so, that row is handed over first; otherwise the
    // loop begins with the next-row read, so no line is skipped or seen twice.
    bool current = errcode >= 0;
    for (;;) {
        if (!current && (!FileRead(PODET_FILE, LINE_SLOT, 'N', 1, key, 0, &line, 0) || errcode < 0)) return true;
        current = false;
        if (std::memcmp(line.order_no, order.data(), 10) != 0) return true;
        if (!each(line)) return false;
    }
}

}  // namespace

// ---------------------------------------------------------------- location rows

int poord_location_xref_write(const podet_row& line, const char* location) {
    // The key is P followed by the 14-byte line key, 15 characters in all;
    // poord_location_xref_delete must build the same one to find the row.
    char key[RECORD_KEY_MAX + 1] = {};
    key[0] = 'P';
    std::memcpy(key + 1, line.order_no, LINE_KEY_LEN);
    polocros_row row{};
    // The comma expression hands the waiter errcode rather than FileRead's own result, since
    // errcode is what tells a locked row from a missing one.
    const int status =
        poloc_wait_popup(key, [&] { return FileRead(POLOCROS_FILE, ROW_SLOT, 'D', 1, key, 1, &row, 0), errcode; });
    // A missing row is the normal case for a new line and leads to a write. Other errors return 0
    // with errcode still set for the caller.
    if (status < 0 && status != MISSING) return 0;
    const bool found = status >= 0;
    if (!found) row = polocros_row{};
    poloc_row_of_line(row, line, location);
    const int written = found ? FileRewrite(POLOCROS_FILE, ROW_SLOT, &row) : FileWrite(POLOCROS_FILE, ROW_SLOT, &row, 0);
    // A rewrite gives the row's lock back itself; a new row was never held.
    if (found && !written) {
        // The unlock can change errcode, so the rewrite's error is saved around it;
        // poord_location_xref_rebuild reports that value.
        const int after = errcode;
        FileUnlock(POLOCROS_FILE, ROW_SLOT);
        errcode = after;
    }
    return written ? 1 : 0;
}

// Writes the location to the rows of all lines of the order in one transaction. Returns the number
// of lines written, 0 for an order without lines, or -1 with errcode set and nothing kept.
int poord_location_xref_rebuild(const char* order_no, const char* location) {
    dbi_transaction tx;
    int lines = 0;
    int failed = 0;
    each_line(order_no, [&](const podet_row& line) {
        if (!poord_location_xref_write(line, location)) {
            // Zero in failed means success, so a failure that left no negative errcode is recorded
            // as DBI_ERROR to make sure the transaction is aborted.
            failed = errcode < 0 ? errcode : DBI_ERROR;
            return false;
        }
        ++lines;
        return true;
    });
    if (failed != 0) {
        tx.abort();
        // Set after the abort, which may itself change errcode.
        errcode = failed;
        return -1;
    }
    const int status = tx.commit();
    if (status < 0) {
        errcode = status;
        return -1;
    }
    // Clears the end-of-data status that the walk leaves behind, so success does not look like an
    // error.
    errcode = 0;
    return lines;
}

int poord_location_xref_delete(const char* line_key) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "P%-14.14s", line_key ? line_key : "");
    return poloc_erase_row(key);
}

// ---------------------------------------------------------------- commitment link

int poord_commit_link_update(int mode, bool committed, const podet_row* old_line, const podet_row& line,
                             podetc_row& link, int handle) {
    // A mode of zero or below does nothing and counts as success, 3 removes the link, and other
    // positive modes create or update it. The result is 1 or 0, with errcode holding the reason
    // for a 0.
    if (mode <= 0) return 1;
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, line.order_no, LINE_KEY_LEN);
    const int status = wait_for_row_lock([&] { return dbi_read(handle, DBI_EQUAL, key, 1, 1, &link, sizeof link); },
                                         po_logged_wait("podetc.m", key));
    if (mode == 3) {
        // Removing a link that does not exist is already the wanted outcome, so the missing status
        // is cleared and success returned.
        if (status == MISSING) {
            errcode = 0;
            return 1;
        }
        if (status < 0) return 0;
        errcode = dbi_erase(handle, 0);
        return errcode >= 0 ? 1 : 0;
    }
    if (status < 0 && status != MISSING) return 0;
    const double cost = line.tran_exp_fcost;
    char mark[16];
    // Padded to a full 14 characters, either A and 13 blanks or all blanks, because the copies
    // below take 14 bytes and no terminator.
    std::snprintf(mark, sizeof mark, "%-14.14s", committed ? "A" : "");
    // The row found decides between insert and update, not the mode, so an update of a line that
    // has no link yet creates one.
    if (status == MISSING) {
        link = podetc_row{};
        std::memcpy(link.line_key, line.order_no, LINE_KEY_LEN);
        std::memcpy(link.commit_ref, mark, 14);
        link.unit_price = cost;
        errcode = dbi_write(handle, &link, sizeof link, 0);
        return errcode >= 0 ? 1 : 0;
    }
    link.unit_price = cost;
    // The commitment reference is reset only when the line type, warehouse or product changed, or
    // when there is no old line to compare with. Otherwise the reference already stored survives
    // and just the price is refreshed.
    const bool moved = old_line == nullptr || old_line->line_type[0] != line.line_type[0] ||
                       std::memcmp(old_line->warehouse, line.warehouse, sizeof line.warehouse) != 0 ||
                       std::memcmp(old_line->product, line.product, sizeof line.product) != 0;
    if (moved) std::memcpy(link.commit_ref, mark, 14);
    const int written = dbi_rewrt(handle, &link, sizeof link, 0);
    // The lock is released whether or not the rewrite worked, and errcode is then set from the
    // rewrite so the unlock cannot hide its result.
    dbi_unlock(handle, 0);
    errcode = written;
    return written >= 0 ? 1 : 0;
}

// ---------------------------------------------------------------- tolerances

char* poord_tolerance_to_currency(char* text, double rate, int decimals) {
    // A zero rate means none is held; using 1 keeps the amounts as they are instead of turning
    // them all to zero.
    if (rate == 0) rate = 1;
    const std::string original(field_text(text, 31));
    const std::string trimmed(trim(original));
    // A lone -1 is passed through as it stands and is not converted as an amount.
    if (trimmed == "-1") return text;
    std::string terms[2];
    int count = 0;
    size_t at = 0;
    // Splits the text at blanks into at most two terms; anything after the second is dropped when
    // the text is rebuilt. With rate 1.5 and two decimals, "10 -5%" becomes "15.00 -5%".
    while (at < trimmed.size() && count < 2) {
        while (at < trimmed.size() && trimmed[at] == ' ') ++at;
        if (at >= trimmed.size()) break;
        const size_t end = trimmed.find(' ', at);
        terms[count++] = trimmed.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? trimmed.size() : end;
    }
    if (count == 0) return text;
    bool all_zero = true;
    for (int i = 0; i < count; ++i) {
        // Percentages do not depend on the currency, so they are kept as written. They also count
        // as non-zero, which lets the rebuilt text be stored.
        if (terms[i].find('%') != std::string::npos) {
            all_zero = false;
            continue;
        }
        const double converted = pellround(std::atof(terms[i].c_str()) * rate, decimals);
        char buffer[64];
        // Rounding accepts a negative number of decimals but printing does not, so the format is
        // held at zero or more. The padding to 20 is trimmed off again.
        std::snprintf(buffer, sizeof buffer, "%20.*f", decimals < 0 ? 0 : decimals, converted);
        const std::string value(trim(buffer));
        if (converted != 0) all_zero = false;
        terms[i] = value;
    }
    // If all terms are amounts that come to zero after rounding, the text keeps its original form.
    if (all_zero) return text;
    std::string joined = terms[0];
    if (count == 2) joined += " " + terms[1];
    // The field holds 30 characters and a terminator. A longer result is replaced as a whole,
    // because cutting it would leave a different number.
    if (joined.size() > 30) joined = "0 -0";
    field_set(text, 31, joined);
    return text;
}

// Fills the four tolerance texts for a product or service line and returns 1. Other line types
// return 0 with out cleared. When stock is null, a product line's stock record is read here.
int poord_tolerance_defaults(const podet_row& line, const stock_row* stock, const pohead_row& head,
                             po_tolerance_defaults& out) {
    out = po_tolerance_defaults{};
    if (!product_line(line) && !service_line(line)) return 0;
    if (product_line(line)) {
        stock_row own{};
        stock_row* s = nullptr;
        if (stock) {
            // The caller's record is const while tol_receipt_text is given a modifiable one, so it
            // works on a copy.
            own = *stock;
            s = &own;
        } else if (line_stock(line, own)) {
            s = &own;
        }
        // A product without a stock record falls back to the same system key that service lines
        // use.
        const char* receipt = s ? tol_receipt_text(0, s, nullptr, nullptr) : syskey_value("PORECTOLQ");
        field_set(out.text[0], rtrim(receipt ? receipt : ""));
    } else {
        field_set(out.text[0], rtrim(syskey_value("PORECTOLQ")));
    }
    // With N here, texts 1 and 2 stay empty, while the receipt text and text 3 are still filled.
    if (line.log_inv_by_qty[0] != 'N') {
        field_set(out.text[1], rtrim(syskey_value("POINVTOLP")));
        field_set(out.text[2], rtrim(syskey_value("POINVTOLQ")));
    }
    field_set(out.text[3], rtrim(syskey_value("POINVTOLL")));
    // Only text 3 is converted into the order's currency, and only when the order names a currency
    // and the value is non-blank, is not -1 and has valid syntax.
    const std::string value(trim(field_text(out.text[3])));
    if (!trim(field_text(head.currency_code)).empty() && !value.empty() && value != "-1" &&
        tol_check_syntax(value.c_str()))
        poord_tolerance_to_currency(out.text[3], head.exchange_rate, poord_cost_decimals(head));
    return 1;
}

// ---------------------------------------------------------------- order helpers

void poord_user_location_mode(char* out) {
    // The caller's buffer needs two bytes. The answer is a single character, blank when the user
    // has no record or no setting.
    char row[POUSER_ROW];
    pouser_x ext{};
    out[0] = ' ';
    out[1] = '\0';
    FXMarkColumns(POUSER_FILE, POUSERX1_FILE);
    if (pouser_read_ext(user_id8(), row, &ext) && ext.location_use[0] != '\0') out[0] = ext.location_use[0];
}

// Gives a new order the user's own location and an existing order the location on its first row.
// The buffer needs POLOC_CODE_LEN + 1 bytes and holds ten blanks when nothing is found, so callers
// get a padded value either way.
void poord_location_default(char* out, const pohead_row& head, bool new_order) {
    std::snprintf(out, POLOC_CODE_LEN + 1, "%-10.10s", "");
    if (new_order) {
        char row[POUSER_ROW];
        pouser_x ext{};
        FXMarkColumns(POUSER_FILE, POUSERX1_FILE);
        if (pouser_read_ext(user_id8(), row, &ext))
            std::snprintf(out, POLOC_CODE_LEN + 1, "%-10.10s", text_of(ext.location, sizeof ext.location).c_str());
        return;
    }
    polocros_row row{};
    const std::string order = text_of(head.order_no, sizeof head.order_no);
    if (poloc_first_of_order(order.c_str(), row))
        std::snprintf(out, POLOC_CODE_LEN + 1, "%-10.10s", text_of(row.location, sizeof row.location).c_str());
}

// The description buffer needs 41 bytes and is emptied first, so it is empty whenever the answer
// is 0. A blank or null type is refused without a read.
int poord_po_type_check(const char* type, char* description) {
    description[0] = '\0';
    char code[16];
    std::snprintf(code, sizeof code, "%s", std::string(rtrim(type ? type : "")).c_str());
    if (trim(code).empty()) return 0;
    char row[80] = {};
    // Here -1 is the answer for a code that was found; other values are treated as unknown.
    if (narr_code_read("061", code, row) != -1) return 0;
    std::snprintf(description, 41, "%s", std::string(rtrim(narr_code_desc("061", code))).c_str());
    return 1;
}

// Looks up the base currency in the system directory of the order's company. The buffer needs four
// bytes and holds three blanks on failure, which has by then been reported in a popup.
int poord_company_currency(const pohead_row& head, char* currency) {
    std::snprintf(currency, 4, "%-3.3s", "");
    const std::string company = text_of(head.pl_company, sizeof head.pl_company);
    dbi_handle sysdir;
    co_open_table(company.c_str(), nullptr, "sysdir.m", 0, sysdir.out(), 0, 1);
    if (!sysdir.ok()) {
        fpopmsg("invalid_po_company", company, text_of(head.order_no, sizeof head.order_no));
        return 0;
    }
    sysdir_rec row{};
    char key[64] = {};
    field_set(key, sizeof key, "BASECURR");
    if (dbi_read(sysdir.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) {
        fpopmsg("invalid_po_company", company, text_of(head.order_no, sizeof head.order_no));
        return 0;
    }
    std::snprintf(currency, 4, "%-3.3s", text_of(row.value, sizeof row.value).c_str());
    return 1;
}

// True only when the flag is set, the order carries a req_number and POREQAMEND is not switched
// on.
bool poord_req_order(const pohead_row& head, bool flag) {
    return flag && !trim(field_text(head.req_number)).empty() && !syskey_yes("POREQAMEND", "00");
}

// ---------------------------------------------------------------- VAT, analysis, due date

int poord_vat_code_warn(const char* code, const char* default_code) {
    char vat[8];
    std::snprintf(vat, sizeof vat, "%s", std::string(rtrim(code ? code : "")).c_str());
    // A blank code is replaced by the default code, or by POVATCODE when the default is null,
    // before the check runs. Bad codes bring up a popup here, while poord_vat_extension checks
    // silently.
    if (trim(vat).empty())
        std::snprintf(vat, sizeof vat, "%.3s", default_code ? default_code : syskey_get("POVATCODE", "00"));
    return vat_code_check(vat, nullptr, VAT_CHECK_POPUP, 1, "", nullptr) ? 1 : 0;
}

// Lists the analysis fields in use and returns how many. Service lines start at 9 and others at 8,
// and the field matching dept_mode is left out: a service line with mode 1 gives 9 and 11. A mode
// outside 0 to 2 leaves none out, so the array needs room for three.
int poord_analysis_fields(int* fields, int dept_mode, char line_type) {
    if (!syskey_yes("PLABCANAL", "00")) return 0;
    const int first = line_type == 'S' ? 9 : 8;
    int count = 0;
    for (int i = 0; i < 3; ++i)
        if (i != dept_mode) fields[count++] = first + i;
    return count;
}

// Moves the stock delivery date to the line's required date unless it already lies between
// compare_date and that date. With compare day 100 and line day 120, 110 stays while 90 or 130
// becomes 120. Only the record in memory changes; true tells the caller that it did.
bool poord_stock_due_date(const podet_row& line, stock_row& stock, const char* compare_date) {
    const std::string wanted = text_of(line.date_required, sizeof line.date_required);
    const long line_day = datchk(wanted);
    if (line_day <= 0) return false;
    const long stock_day = datchk(text_of(stock.delivery_date, sizeof stock.delivery_date));
    const long compare_day = datchk(compare_date ? compare_date : "");
    if (stock_day >= compare_day && stock_day <= line_day) return false;
    field_set(stock.delivery_date, wanted);
    return true;
}

int poord_vat_extension(podet_x& ext, const char* vat_code, double value, double non_recoverable, int decimals) {
    cevat_row vat{};
    cevat_ext vx{};
    char code[8];
    std::snprintf(code, sizeof code, "%s", std::string(rtrim(vat_code ? vat_code : "")).c_str());
    // A blank or unknown code returns before ext is touched, so earlier values stay in place.
    if (trim(code).empty() || !vat_code_check(code, &vat, VAT_CHECK_SILENT, 0, "", &vx)) return 0;
    ext.vat_percent = vat.rate;
    ext.non_rec_percent = vx.non_recov_rate;
    // The VAT amount is computed from the rate: 20 percent on 50 gives 10. The non-recoverable
    // amount is not derived from its percentage; the caller's figure is only rounded.
    ext.vat_value = pellround(vat.rate / 100 * value, decimals);
    ext.non_recov_value = pellround(non_recoverable, decimals);
    field_set(ext.vat_account, rtrim(field_text(vat.nominal_account)));
    field_set(ext.debit_account, rtrim(field_text(vx.podebit)));
    field_set(ext.credit_account, rtrim(field_text(vx.pocredit)));
    return 1;
}

// ---------------------------------------------------------------- project rows

int poord_project_check(po_line_project& work, const char* order_date, int* field_out) {
    if (field_out) *field_out = 0;
    const std::string project(trim(field_text(work.project)));
    const std::string expense(trim(field_text(work.expense)));
    // A line with neither project nor expense code has nothing to check and passes.
    if (project.empty() && expense.empty()) return 1;
    char purchase_period[8];
    // Two characters of year and two of period are joined so the value has the same four-character
    // form as PRPERIOD: "24" and "03" give "2403". The check then uses the later of the two
    // periods.
    std::snprintf(purchase_period, sizeof purchase_period, "%.2s%.2s", syskey_get("POYEAR", "00"),
                  syskey_get("POPERIOD", "00"));
    char project_period[8];
    std::snprintf(project_period, sizeof project_period, "%.4s", syskey_get("PRPERIOD", "00"));
    const std::string period(period_later(purchase_period, project_period));
    char account[17] = {};
    const int result = pr_post_check(project.c_str(), expense.c_str(), account, 0, 1, period.c_str(), order_date);
    if (result < 1) {
        // Turns the failure code into the number of the field at fault; codes not listed leave 0,
        // meaning no particular field.
        int field = 0;
        switch (result) {
        case -13: case -5: case -4: field = 2; break;
        case -12: case -7: case -1: field = 3; break;
        case -9: case -8: case -2: field = 4; break;
        default: break;
        }
        if (field_out) *field_out = field;
        return 0;
    }
    const std::string given(trim(field_text(account)));
    const std::string own(trim(field_text(work.account)));
    // The account found by the check replaces the line's own. The user is warned only when a
    // different account was already there, and "many" does not count as one.
    if (!given.empty() && given != own) {
        if (!own.empty() && own != "many") fpopmsg("warn_diff_code", own, given);
        field_set(work.account, given);
    }
    return result;
}

// Returns 1 when the row was erased, 0 when there was none and -1 on an error. The row is read
// under lock first, as the erase acts on the row held in ROW_SLOT.
int poord_project_row_delete(const char* line_key) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "O%-22.22s000000", line_key ? line_key : "");
    ponlext_row row{};
    const int status = wait_for_row_lock(
        [&] { return FileRead(PONLEXT_FILE, ROW_SLOT, 'D', 1, key, 1, &row, 0), errcode; },
        po_logged_wait("ponlext.m", key));
    if (status == MISSING) {
        errcode = 0;
        return 0;
    }
    if (status < 0) return -1;
    return FileErase(PONLEXT_FILE, ROW_SLOT) ? 1 : -1;
}

// ---------------------------------------------------------------- fixed rate record

void poord_rate_set(pohead_x& ext, const rate_record& rate) {
    // A rate has two legs, each a number with its operator; all four fields are replaced together
    // so the legs cannot come from different rates.
    ext.exrate1 = rate.rate;
    field_set(ext.exop1, field_text(rate.op));
    ext.exrate2 = rate.cross_rate;
    field_set(ext.exop2, field_text(rate.cross_op));
}

// Rebuilds the full rate record from the rates stored on the order. Returns 0 when the base
// currency cannot be read or the conversion fails.
int poord_rate_lookup(const pohead_x& ext, const pohead_row& head, rate_record& rate) {
    rate = rate_record{};
    char base[4];
    if (!poord_company_currency(head, base)) return 0;
    const std::string currency = text_of(head.currency_code, sizeof head.currency_code);
    const std::string company = text_of(head.pl_company, sizeof head.pl_company);
    const std::string op = text_of(ext.exop1, sizeof ext.exop1);
    const std::string cross_op = text_of(ext.exop2, sizeof ext.exop2);
    // An order without a currency converts base to base, and a blank first operator is taken as
    // multiply.
    const int failed = curr_convert_with_rates(currency.empty() ? std::string(rtrim(base)).c_str() : currency.c_str(),
                                               std::string(rtrim(base)).c_str(), ext.exrate1,
                                               op.empty() ? "*" : op.c_str(), ext.exrate2, cross_op.c_str(), sysdate,
                                               company.c_str(), 0, 0);
    // The conversion leaves its result in the shared last rate, so it has to be copied before
    // another conversion replaces it. It is copied even when the conversion failed.
    rate = curr_last_rate();
    return failed ? 0 : 1;
}

double poord_rate_value(const pohead_x& ext, const pohead_row& head) {
    rate_record rate{};
    // When no rate can be worked out the answer is 1, which leaves amounts unchanged when applied
    // to them.
    if (!poord_rate_lookup(ext, head, rate)) return 1;
    return curr_effective_rate(&rate);
}

// The pointer returned is the caller's own rate record, valid only as long as that is. Null means
// the order has no fixed rate to use: the feature is off, the currency is blank, no rate is stored
// or the lookup failed.
const rate_record* poord_order_rate(const pohead_x& ext, const pohead_row& head, rate_record& rate) {
    if (using_da0659() == 0 || text_of(head.currency_code, sizeof head.currency_code).empty() || ext.exrate1 == 0.0)
        return nullptr;
    return poord_rate_lookup(ext, head, rate) ? &rate : nullptr;
}

int poord_rate_from_tables(pohead_x& ext, const pohead_row& head) {
    const std::string currency = text_of(head.currency_code, sizeof head.currency_code);
    // An order in no stated currency needs no rate, so this succeeds and leaves ext alone.
    if (currency.empty()) return 1;
    const std::string company = text_of(head.pl_company, sizeof head.pl_company);
    // The company's own settings and rates are used only when POPLMULTI is YES; otherwise an empty
    // company name is passed.
    const bool multi = std::string(rtrim(syskey_get("POPLMULTI", "00"))) == "YES";
    const char* owner = multi ? company.c_str() : "";
    char year[32] = "", type[32] = "", base[32] = "", period[32] = "";
    {
        dbi_handle sysdir;
        co_open_table(owner, nullptr, "sysdir.m", 0, sysdir.out(), 0, 1);
        if (sysdir.ok()) pl_currency_settings(sysdir.get(), year, type, base, period);
    }
    // The record converts from the base currency into the order's, as the
    // order keeps it; the shared last rate is given back as it was.
    const rate_record kept = curr_last_rate();
    const int failed = curr_convert_by_type(currency.c_str(), base, type, year, period, sysdate, owner, 1, 0);
    const rate_record found = curr_last_rate();
    curr_set_last_rate(kept);
    if (failed) return 0;
    poord_rate_set(ext, found);
    return 1;
}

int poord_rate_entry(pohead_x& ext, const pohead_row& head) {
    rate_record rate{};
    // The result is deliberately not tested: the screen opens either way, with the stored rate if
    // one could be built. Leaving the screen without accepting keeps ext unchanged.
    poord_rate_lookup(ext, head, rate);
    if (!curr_rate_screen(&rate, 1)) return 0;
    poord_rate_set(ext, rate);
    // Marks the rate as entered on the screen; poord_rate_from_tables does not touch this field.
    ext.rate_source[0] = '1';
    return 1;
}

// ---------------------------------------------------------------- contract lines

void poord_set_contract_line(poord_contract_line_fn fn) {
    // Passing null uninstalls the hook, after which poord_contract_line answers 0 again.
    hook_note("poord_set_contract_line", fn != nullptr);
    contract_line = fn;
}

int poord_contract_line(bool existing, const pohead_row& head, podet_row& line, po_contract_terms& terms) {
    // Cleared before the hook is tested, so a caller never sees the terms of an earlier line when
    // the answer is 0.
    terms = po_contract_terms{};
    if (!contract_line) return 0;
    return contract_line(existing, head, line, terms) ? 1 : 0;
}

void poord_set_contract_product(poord_contract_product_fn fn) {
    hook_note("poord_set_contract_product", fn != nullptr);
    contract_product = fn;
}

int poord_contract_product(const char* contract, podet_row& line) {
    // Without a hook the line is left exactly as it was passed in.
    if (!contract_product) return 0;
    return contract_product(contract, line) ? 1 : 0;
}

// ---------------------------------------------------------------- project rows printed

int poord_print_project_rows(const char* line_key, int decimals) {
    char prefix[RECORD_KEY_MAX + 1];
    std::snprintf(prefix, sizeof prefix, "O%-22.22s", line_key ? line_key : "");
    // The type letter and 22 characters of line key form a 23-character prefix shared by the
    // coding rows of one line; the loop ends at the first row that does not match it.
    const std::string start(prefix, 23);
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", start.c_str());
    int printed = 0;
    ponlcode_row row{};
    FileRead(PONLCODE_FILE, LINE_SLOT, 'D', 1, key, 0, &row, 0);
    bool current = errcode >= 0;
    for (;;) {
        if (!current && (!FileRead(PONLCODE_FILE, LINE_SLOT, 'N', 1, key, 0, &row, 0) || errcode < 0)) break;
        current = false;
        if (std::memcmp(row.coding_key, start.data(), start.size()) != 0) break;
        char project_key[RECORD_KEY_MAX + 1] = {};
        std::memcpy(project_key, row.coding_key, PONL_KEY_LEN);
        ponlext_row project{};
        // Read in a slot of its own, so the walk through the coding rows is not disturbed. A
        // coding row without a project row is still printed, with blank project fields.
        const bool has_project = FileRead(PONLEXT_FILE, 4, 'D', 1, project_key, 0, &project, 0) != 0 && errcode >= 0;
        char value[40], base[40];
        std::snprintf(value, sizeof value, "%.*f", decimals < 0 ? 0 : decimals, pellround(row.value, decimals));
        std::snprintf(base, sizeof base, "%.*f", decimals < 0 ? 0 : decimals, pellround(row.base_value, decimals));
        const int status = printfld("pr_details", "nl_code", text_of(row.account, sizeof row.account),
                                    "pa_exprev_code",
                                    has_project ? text_of(project.exprev_code, sizeof project.exprev_code) : "",
                                    "pa_proj_code",
                                    has_project ? text_of(project.project_code, sizeof project.project_code) : "",
                                    "pa_value", std::string(value), "pa_base_value", std::string(base));
        // A -1 from the printer ends the run at once and is passed on, so the caller can tell it
        // from a count of zero.
        if (status == -1) return -1;
        ++printed;
    }
    return printed;
}

// ---------------------------------------------------------------- bundles

int poord_bundle_update(int line_handle, podet_row& b_line) {
    fkeys(fmsg("update_bundle"));
    char b_key[RECORD_KEY_MAX + 1] = {};
    // The key and date are taken before anything else, because b_line is read again at the end and
    // its contents replaced.
    std::memcpy(b_key, b_line.order_no, LINE_KEY_LEN);
    const std::string date = text_of(b_line.ship_date, sizeof b_line.ship_date);
    dbi_transaction tx;
    int changed = 0;
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, b_key, LINE_KEY_LEN);
    // Positions the handle on the bundle line itself without fetching it, so the next-row reads
    // begin at the line after it.
    dbi_read(line_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    podet_row line{};
    while (dbi_read(line_handle, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0) {
        if (std::memcmp(line.order_no, b_key, 10) != 0) break;
        // The bundle's component lines follow it directly; the first line with no bundle reference
        // ends the bundle.
        if (trim(field_text(line.bundle_line_ref)).empty()) break;
        char line_key[RECORD_KEY_MAX + 1] = {};
        std::memcpy(line_key, line.order_no, LINE_KEY_LEN);
        podet_row locked{};
        // The line is read again under lock, and the date goes into that copy, so a change made
        // since the unlocked read is not overwritten. Reading the same key leaves the handle on
        // this row for the next step of the walk.
        int status = wait_for_row_lock(
            [&] { return dbi_read(line_handle, DBI_EQUAL, line_key, 1, 1, &locked, sizeof locked); },
            po_logged_wait("podet.m", line_key));
        if (status >= 0) {
            field_set(locked.ship_date, date);
            status = dbi_rewrt(line_handle, &locked, sizeof locked, 0);
        }
        // A line with a back-to-back link must have the linked date moved too. If that fails
        // without a negative errcode, DBI_ERROR stands in so the whole bundle is still undone.
        if (status >= 0 && b2b_link_find(line_key, 2) && !b2b_ship_date_set(line_key, date.c_str(), 1, 0))
            status = errcode < 0 ? errcode : DBI_ERROR;
        if (status < 0) {
            tx.abort();
            errcode = status;
            // Gives the caller the stored bundle line again after the abort. The read may change
            // errcode, so the failure is put back afterwards.
            dbi_read(line_handle, DBI_EQUAL, b_key, 1, 0, &b_line, sizeof b_line);
            errcode = status;
            return -1;
        }
        ++changed;
    }
    const int status = tx.commit();
    // The handle was moved by the walk, so the bundle line is read again to return both the handle
    // and b_line to it, whether or not the commit worked.
    dbi_read(line_handle, DBI_EQUAL, b_key, 1, 0, &b_line, sizeof b_line);
    if (status < 0) {
        errcode = status;
        return -1;
    }
    errcode = 0;
    return changed;
}
