// The fixed-asset templates of a despatched line: values, dates, serial
// numbers and the templates beyond what was despatched.
#include "sales/despatch/despatch_assets.h"

#include "sales/despatch/despatch_internal.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/postings/fixed_assets/fixed_assets.h"
#include "common/orders/order_memos/order_memos.h"
#include "common/orders/order_records/order_records.h"
#include "extensions/projects_works.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "sales/line_templates/line_templates.h"
#include "tables/fixed_assets.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"

namespace {

constexpr int ORDER_LINE_FILE = 45;
constexpr int STOCK_QUEUE_FILE = 65;
// The memos are found through this second key; its 14 bytes are the order number in ten characters
// and the line number in four.
constexpr int MEMO_LINE_KEY = 2;  // opmem.m by the order line key at 48

// Fills a fixed-width record field. Clearing the whole field first leaves no tail of a longer old
// value, and an empty value blanks the field. At most N - 1 bytes are copied, so the last byte
// stays zero.
template <size_t N>
void put(char (&field)[N], const std::string& value) {
    std::memset(field, 0, N);
    std::memcpy(field, value.data(), std::min(value.size(), N - 1));
}

// Pads or cuts the line key to exactly 14 characters, so that the substrings taken from it later
// are always in range.
std::string key14(const char* key) {
    char out[16];
    std::snprintf(out, sizeof out, "%-14.14s", key);
    return out;
}

// Brings a line amount into base currency. With rate 1.25 an amount of 100 becomes 80 under '/'
// and 125 under any other operator. A null or blank currency, or a rate of zero, leaves the amount
// unconverted, which also keeps the division from a zero rate; rounding is applied in every case.
double converted(double value, const char* currency, char rate_operator, double rate, int decimals) {
    if (currency && !rtrim(std::string(currency)).empty() && rate != 0)
        value = rate_operator == '/' ? value / rate : value * rate;
    return pellround(value, decimals);
}

// The issue memos of the line (opmem.m by its second key), in issue
// order: the stock queue layer each came from.
std::vector<opmem_row> line_memos(const char* line_key) {
    std::vector<opmem_row> rows;
    const int h = FileOpen(OPMEM_FILE, 3);
    if (h < 0) return rows;
    const errcode_kept kept;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-14.14s", line_key);
    // Kept apart from the key buffer handed to the reads, so the end-of-line test below compares
    // against the key first asked for.
    const std::string wanted(key, 14);
    opmem_row row{};
    // The key is the whole of the second key: the first read finds the
    // line's first memo itself, or stands where it would be.
    int status = dbi_read(h, DBI_EQUAL, key, MEMO_LINE_KEY, 0, &row, static_cast<int>(sizeof row));
    if (status < 0) status = dbi_read(h, DBI_NEXT, key, MEMO_LINE_KEY, 0, &row, static_cast<int>(sizeof row));
    // Memos of one line stand together in key order, so the first row with another 14-byte key, or
    // a failed read, ends the list.
    for (; status >= 0 && std::memcmp(row.document_number, wanted.data(), 14) == 0;
         status = dbi_read(h, DBI_NEXT, key, MEMO_LINE_KEY, 0, &row, static_cast<int>(sizeof row)))
        rows.push_back(row);
    return rows;
}

// The serial number of a stock queue layer; blank when it is not on file.
std::string layer_serial(const opmem_row& memo) {
    const int h = FileOpen(STOCK_QUEUE_FILE, 3);
    if (h < 0) return "";
    const errcode_kept kept;
    char key[RECORD_KEY_MAX + 1] = {};
    // The memo carries the layer's 28-byte key as stored; it is copied as bytes and not formatted
    // as text.
    std::memcpy(key, memo.layer_key, 28);
    stque_row layer{};
    if (dbi_read(h, DBI_EQUAL, key, 1, 0, &layer, static_cast<int>(sizeof layer)) < 0) return "";
    return std::string(rtrim(field_text(layer.serial_number, sizeof layer.serial_number)));
}

// Serial, model and the two codes the despatch clears into one template.
int stamp_template(const std::string& code, const std::string& serial, const std::string& model) {
    // Returns LOCKED or the rewrite's status to the caller. A template that cannot be read for
    // another reason gives 0, so one missing template does not fail the whole line.
    fatemp_row t{};
    fatemp_x x{};
    const int status = opdet_template_read_locked(code, t, x, "template_locked");
    if (status == LOCKED) return LOCKED;
    if (status < 0) return 0;
    put(x.fat_serial_no, serial);
    put(x.fat_model_no, model);
    // The system and component codes belong to the installed equipment:
    // a template of a despatched unit names none until it is installed.
    std::memset(x.fat_system, 0, sizeof x.fat_system);
    std::memset(x.fat_component, 0, sizeof x.fat_component);
    return opdet_template_rewrite(t, x);
}

}  // namespace

int opdent_update_asset_templates(const opdet_row& line, const char* currency, char rate_operator, double rate,
                                  const ophead_row& header) {
    fa_context ctx;
    const bool ctx_ready = fa_int_init(ctx) == 1;
    const int decimals = ctx.value_decimals;
    const bool dates = syskey_yes("OPFATAUTOD", "00") != 0;
    const bool disposals = syskey_yes("OPDSPLUPD", "00") != 0;
    const std::string despatched(field_text(header.date_despatched, 8));
    for (const std::string& code : opdet_line_template_codes(line.line_key)) {
        fatemp_row t{};
        fatemp_x x{};
        int status = opdet_template_read_locked(code, t, x, "template_locked");
        // Templates rewritten earlier in this loop stay changed here; the caller's abort is what
        // takes them back.
        if (status == LOCKED) return LOCKED;
        if (status < 0) continue;
        const char type = static_cast<char>(std::toupper(static_cast<unsigned char>(x.fat_template_type[0])));
        if (type == 'N') {
            t.capital_cost = converted(line.unit_cost, currency, rate_operator, rate, decimals);
            if (dates) {
                if (ctx_ready) {
                    char period[8] = {};
                    fa_dep_start_period(std::string(field_text(t.dep_method, sizeof t.dep_method)).c_str(), period, ctx);
                    // An empty period means none was worked out, and the template then keeps the
                    // start period it has.
                    if (period[0]) put(t.start_period, std::string(period, 5));
                }
                put(x.fat_disp_date, despatched);
            }
        } else if (type == 'D' && disposals) {
            t.capital_cost = converted(line.net_price, currency, rate_operator, rate, decimals);
            if (dates) put(x.fat_disp_date, despatched);
        } else {
            // The read above took a lock and no rewrite follows, so the lock is given up before
            // the next template. Disposals come here too when OPDSPLUPD is off.
            dbi_unlock(opdet_templates_handle(), 0);
            continue;
        }
        status = opdet_template_rewrite(t, x);
        if (status < 0) return status;
    }
    // Templates passed over may have left a status behind; clearing it keeps the caller from
    // taking a skipped template for a failed write.
    errcode = 0;
    return 0;
}

int opdent_delete_asset_templates(const char* line_key, int keep, int* erased) {
    if (erased) *erased = 0;
    const std::string key = key14(line_key);
    // The codes are collected before anything is erased, so the positions counted below do not
    // shift as links go.
    const std::vector<std::string> codes = opdet_line_template_codes(key.c_str());
    // With five codes and keep 2, positions 2, 3 and 4 go and the count erased is 3. A negative
    // keep counts as 0 and erases them all.
    for (size_t i = keep < 0 ? 0 : static_cast<size_t>(keep); i < codes.size(); ++i) {
        const int status = opdet_template_link_erase(key, codes[i], "template_locked");
        if (status < 0) return status;
        if (erased) ++*erased;
    }
    errcode = 0;
    return 0;
}

int opdent_asset_template_serials(const ophead_row& header, const char* line_key, const stock_row& stock) {
    (void)header;
    const std::string key = key14(line_key);
    const int lines = FileOpen(ORDER_LINE_FILE, 3);
    if (lines < 0) return 0;
    opdet_row line{};
    opdet_x lx{};
    {
        const errcode_kept kept;
        if (!opdet_read(lines, key.substr(0, 10).c_str(), std::atoi(key.substr(10, 4).c_str()), 0, line, lx)) return 0;
    }
    if (lx.templates_attached[0] == 'N') return 0;
    // The product's model code from its stock extension.
    char model[11] = {};
    char stock_key[24];
    std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", std::string(field_text(stock.warehouse, 2)).c_str(),
                  std::string(field_text(stock.product, 20)).c_str());
    opdet_stock_ext_code(stock_key, model);
    const std::string model_code(rtrim(std::string(model)));
    const std::vector<std::string> codes = opdet_line_template_codes(key.c_str());
    const char tracking = stock.traceability[0];
    // Products under 'P' tracking get serials only while the purchase-order serials setting is on;
    // otherwise they take the other branch, which blanks the serial and still writes the model.
    if (tracking == 'S' || (stock_po_serials_on() && tracking == 'P')) {
        size_t next = 0;
        // Memos and templates are paired by position. With three memos and two templates the third
        // serial is not used; with fewer memos than templates the remaining templates are left as
        // they are. A memo whose layer has no serial still uses up a template, which gets a blank
        // one.
        for (const opmem_row& memo : line_memos(key.c_str())) {
            if (line.ordered_qty < 1 || next >= codes.size()) break;
            const int status = stamp_template(codes[next++], layer_serial(memo), model_code);
            if (status < 0) return status;
        }
    } else {
        for (const std::string& code : codes)
            if (const int status = stamp_template(code, "", model_code); status < 0) return status;
    }
    errcode = 0;
    return 0;
}

std::vector<std::string> opdent_line_asset_templates(const char* line_key) {
    std::vector<std::string> codes;
    const int templates = opdet_templates_handle();
    if (templates < 0) return codes;
    const errcode_kept kept;
    for (const std::string& code : opdet_line_template_codes(line_key)) {
        char key[RECORD_KEY_MAX + 1] = {};
        // The code is padded to eight characters to match the template file's key.
        std::snprintf(key, sizeof key, "%-8.8s", code.c_str());
        fatemp_row t{};
        if (dbi_read(templates, DBI_EQUAL, key, 1, 0, &t, static_cast<int>(sizeof t)) >= 0) codes.push_back(code);
    }
    return codes;
}

int opdent_asset_templates_trim(opdent_state&, opdet_row& line, opdet_x& line_x, double keep) {
    if (line_x.templates_attached[0] != 'Y') return 0;
    // The fraction is dropped, so a keep of 2.7 leaves two templates; a negative one leaves none.
    const int kept = keep < 0 ? 0 : static_cast<int>(keep);
    const int count = opdet_template_count(line_x);
    if (count <= kept) return 0;
    const int status = opdent_delete_asset_templates(line.line_key, kept);
    if (status < 0) return status;
    // The count in the caller's line record is lowered only once every erase has succeeded, so
    // after a failure it still shows the old number.
    opdet_template_count_set(line_x, kept);
    return 0;
}

std::vector<std::string> opdent_line_serials(const char* line_key) {
    std::vector<std::string> serials;
    const std::string key = key14(line_key);
    for (const opmem_row& memo : line_memos(key.c_str())) {
        std::string serial = layer_serial(memo);
        // Leaving out blanks means a position in this list need not match the position of the memo
        // or of the template stamped from it.
        if (!serial.empty()) serials.push_back(std::move(serial));
    }
    return serials;
}
