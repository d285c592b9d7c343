// The fixed-asset templates of sales order lines: their links, numbering,
// automatic creation from the default template, the entry of each
// template by the clerk, trimming them to the line's quantity, and their
// erase and update with the line.
#include "sales/line_templates/line_templates.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/postings/fixed_assets/fixed_assets.h"
#include "common/postings/fixed_assets/transaction_entry.h"
#include "common/contracts/billing/records.h"
#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/stock/stock_record/stock_record.h"
#include "extensions/projects_works.h"
#include "extensions/sales.h"
#include "extensions/stock.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/line_details/line_details.h"
#include "sales/line_screen/line_screen.h"
#include "tables/contract_billing.h"
#include "tables/fixed_assets.h"
#include "tables/sales_invoice_ledger.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

// Ties fixed-asset templates to order lines and keeps both in step while a line is entered,
// changed or erased. A template is a row of the asset register; a link row, keyed by the
// 14-character line key and the 8-character template code, joins it to its line, and the line's
// extension row holds the count and the attached flag. opdet_templates_settle picks the route for
// a line: automatic creation, trimming to the quantity, or entry by the clerk. Count changes are
// made in memory, so the caller has to write the line row afterwards.
// opdet_line_templates_register has to run before other modules can reach this code through their
// service and hook tables.
static_assert(OPDET_TEMPLATE_LINK_FILE == FA_ORDER_LINK_FILE);

namespace {

constexpr int ORDER_LINE_FILE = 45;
// The first ten characters are used as the order part (a template's invoice_no) and the last four
// as its batch_ref. The link key starts with these 14 characters, so the width is shared by every
// link read and write here.
constexpr int LINE_KEY_CHARS = 14;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Zero-fills the field first and copies at most N - 1 characters, so nothing of an earlier value
// remains and a null ends the text. A longer value is cut silently: "ABCDEF" put into a char[5]
// becomes "ABCD".
template <size_t N>
void put(char (&field)[N], const std::string& value) {
    std::memset(field, 0, N);
    std::memcpy(field, value.data(), std::min(value.size(), N - 1));
}

// Pads or cuts to exactly 14 characters. Callers depend on that width: substr(10, 4) throws on a
// string shorter than ten, and the memcmp tests read 14 bytes.
std::string line_key_text(const char* key) {
    char out[LINE_KEY_CHARS + 1];
    std::snprintf(out, sizeof out, "%-14.14s", key);
    return out;
}

// A locked read waited for: the clerk paces the tries by answering the
// pop-up; a run without a clerk gives up after about a minute with the
// message in the run log.
int wait_locked(const std::function<int()>& read, const char* message, const std::string& shown) {
    row_lock_policy policy;
    policy.popup = message;
    // Holds a pointer into shown, not a copy, so the string must live until the wait is over;
    // callers pass named strings that do.
    policy.popup_text = shown.c_str();
    policy.give_up = [&] { printlog(fmsg(message, shown)); };
    return wait_for_row_lock(read, policy);
}

int links_handle() { return FileOpen(OPDET_TEMPLATE_LINK_FILE, 1); }

// The register's templates through the catalogue slot the order line
// services share (the slot is opened again after a change of company).
int templates_handle_open() { return FileOpen(FA_TEMPLATE_FILE, 2); }

// Answers errcode, not the result of FileReadx, so callers can tell LOCKED from other failures; a
// negative value means t and x must not be used. With lock 1 the caller owns the row lock and has
// to rewrite, erase or unlock.
int read_template(int templates, const std::string& code, fatemp_row& t, fatemp_x& x, int lock) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", code.c_str());
    FXMarkColumns(FA_TEMPLATE_FILE, -1);
    FileReadx(FA_TEMPLATE_FILE, 1, templates, 'D', 1, key, lock, &t, &x, 0, static_cast<int>(sizeof t),
              static_cast<int>(sizeof x));
    return errcode;
}

// Answers 0 or a negative status. A failure that left errcode at zero or above is turned into
// DBI_ERROR, because callers test for less than zero. The row lock is left to the caller.
int rewrite_template(int templates, const fatemp_row& t, const fatemp_x& x) {
    FXMarkColumns(FA_TEMPLATE_FILE, -1);
    if (!FileRewritex(FA_TEMPLATE_FILE, 1, templates, &t, &x, nullptr, static_cast<int>(sizeof t),
                      static_cast<int>(sizeof x)))
        return errcode < 0 ? errcode : DBI_ERROR;
    return 0;
}

// Erases the link of line key and code (held with lock while another user
// has it) and its template with the template's extension rows. A template
// that is not on file leaves only its link to erase.
int link_and_template_erase(const std::string& line_key, const std::string& code, const char* message) {
    // The order matters: link locked, template locked, template erased, link erased last. While
    // the template still exists its link does too, so after a failure a later erase can find the
    // template again through the line.
    const int links = links_handle();
    if (links < 0) return links;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-14.14s%-8.8s", line_key.c_str(), code.c_str());
    opdettp_row link{};
    const std::string shown = std::string(rtrim(key));
    int status = wait_locked([&] { return dbi_read(links, DBI_EQUAL, key, 1, 1, &link, static_cast<int>(sizeof link)); },
                             message, shown);
    if (status == LOCKED) return LOCKED;
    // A link that is not on file is no failure; the template named by code is still erased, and
    // the steps for unlocking and erasing the link are passed over.
    const bool linked = status >= 0;
    const int templates = opdet_templates_handle();
    if (templates >= 0) {
        fatemp_row t{};
        fatemp_x x{};
        status = wait_locked([&] { return read_template(templates, code, t, x, 1); }, message, code);
        if (status == LOCKED) {
            // Nothing has been erased yet at this point, so giving the link lock back leaves the
            // pair as it was.
            if (linked) dbi_unlock(links, 0);
            return LOCKED;
        }
        if (status >= 0) {
            char tkey[RECORD_KEY_MAX + 1] = {};
            std::snprintf(tkey, sizeof tkey, "%-8.8s", code.c_str());
            if (!FileErasex(FA_TEMPLATE_FILE, 1, templates, tkey, 1)) {
                const int failed = errcode < 0 ? errcode : DBI_ERROR;
                if (linked) dbi_unlock(links, 0);
                // The error is saved before the unlock and set again after it, so the caller sees
                // why the erase failed whatever the unlock does to errcode.
                errcode = failed;
                return failed;
            }
        }
    }
    if (linked) {
        // dbi_erase takes no key and works on the row last read through the handle, so the link is
        // read again directly before it, with a freshly built key.
        std::snprintf(key, sizeof key, "%-14.14s%-8.8s", line_key.c_str(), code.c_str());
        if (dbi_read(links, DBI_EQUAL, key, 1, 1, &link, static_cast<int>(sizeof link)) >= 0 && dbi_erase(links, 0) < 0) {
            const int failed = errcode < 0 ? errcode : DBI_ERROR;
            errcode = failed;
            return failed;
        }
    }
    // Clears what a read of a missing link or template left in errcode, since both count as
    // success here.
    errcode = 0;
    return 0;
}

// Copies the 22 key characters over the start of the row, which relies on line_key and template_no
// standing first and next to each other in opdettp_row. The rest of the row stays zero.
int link_write(const std::string& line_key, const std::string& code) {
    const int links = links_handle();
    if (links < 0) return links;
    opdettp_row link{};
    char text[32];
    std::snprintf(text, sizeof text, "%-14.14s%-8.8s", line_key.c_str(), code.c_str());
    std::memcpy(&link, text, LINE_KEY_CHARS + 8);
    if (dbi_write(links, &link, static_cast<int>(sizeof link), 0) < 0) return errcode < 0 ? errcode : DBI_ERROR;
    return 0;
}

// The value of the line in base currency: converted with the order's rate
// record when the order is in another currency.
double base_value(const order_entry_context& context, double value) {
    const order_currency* c = context.currency;
    // A rate of 0 gives the value back unchanged, which also keeps the division below from
    // dividing by zero. With rate 1.25 a value of 100 becomes 80 when op is '/', and 125 for any
    // other op.
    if (!c || text_of(c->code, sizeof c->code).empty() || c->rate == 0) return value;
    return c->op[0] == '/' ? value / c->rate : value * c->rate;
}

// The customer code of a default template: the ten characters at 81 of
// the customer record.
std::string customer_code(const order_entry_context& context) {
    if (!context.customer) return "";
    return std::string(reinterpret_cast<const char*>(context.customer) + 81, 10);
}

// Two characters of warehouse, then twenty of product, both blank-padded: warehouse "W1" and
// product "ABC" give "W1ABC" and 17 blanks, the 22 characters that read_stock searches for.
std::string stock_key_of(const opdet_row& line) {
    char key[STOCK_KEY_LENGTH + 1];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.warehouse, line.product);
    return key;
}

// Answers false both when the stock file cannot be opened and when the row cannot be read, so
// callers treat the two alike and fall back to blanks.
bool read_stock(const char* stock_key, stock_row& row, stock_x& x) {
    const int h = FileOpen(STOCK_FILE, 1);
    if (h < 0) return false;
    const errcode_kept kept;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-22.22s", stock_key);
    FXMarkColumns(STOCK_FILE, -1);
    return FileReadx(STOCK_FILE, 1, h, 'D', 1, key, 0, &row, &x, 0, static_cast<int>(sizeof row),
                     static_cast<int>(sizeof x)) != 0;
}

// The fields a new template takes from the default template (its data
// model in the template row), the line and the order.
void fill_template(fatemp_row& t, fatemp_x& x, const fadeftp_row& d, const line_entry_work& work,
                   const order_entry_context& context, double value) {
    const std::string key = line_key_text(work.line.line_key);
    // Splits the line key: "ORD1      0010" gives batch_ref "0010" and invoice_no "ORD1".
    // opdet_asset_template_line splits it the same way for templates entered by the clerk and also
    // marks them '9', so a change here belongs there too.
    put(t.batch_ref, key.substr(10, 4));
    put(t.invoice_no, std::string(rtrim(key.substr(0, 10))));
    if (context.header) put(t.account, text_of(context.header->customer, sizeof context.header->customer));
    put(t.source_kind, "9");
    put(t.status, "0");
    // These copies take the bytes as stored, padding included, and use the width of the target, so
    // each field of the default row must be at least as wide as its namesake in the template row.
    std::memcpy(t.nl_category, d.nl_category, sizeof t.nl_category);
    std::memcpy(t.short_name, d.short_name, sizeof t.short_name);
    std::memcpy(t.description, d.description, sizeof t.description);
    std::memcpy(t.dep_method, d.dep_method, sizeof t.dep_method);
    std::memcpy(t.analysis, d.analysis, sizeof t.analysis);
    std::memcpy(t.memo, d.memo, sizeof t.memo);
    std::memcpy(t.post_nl, d.post_nl, sizeof t.post_nl);
    // The caller has already converted the value to base currency; converting here would apply the
    // rate twice.
    t.capital_cost = value;
    t.wdv = d.wdv;
    t.reval_value = d.reval_value;
    t.insured_value = d.insured_value;
    put(x.fat_module, "op");
    put(x.fat_orderkey, key);
    put(x.fat_template_type, std::string(1, d.template_type[0] ? d.template_type[0] : 'N'));
    // With contracts in use, model and serial number come from the line itself. Otherwise the
    // model is that of the stock record, and contract and serial number stay empty.
    if (using_rb()) {
        put(x.fat_contract, text_of(work.line_x.contract_number, sizeof work.line_x.contract_number));
        put(x.fat_model_no, text_of(work.line_x.model_number, sizeof work.line_x.model_number));
        put(x.fat_serial_no, text_of(work.line_x.serial_number, sizeof work.line_x.serial_number));
    } else {
        char model[11];
        opdet_stock_ext_code(stock_key_of(work.line).c_str(), model);
        put(x.fat_model_no, std::string(rtrim(std::string(model))));
    }
}

}  // namespace

int opdet_templates_handle() { return templates_handle_open(); }

// On success the template stays locked for the caller, who changes t and x and ends with
// opdet_template_rewrite, which releases the lock. A negative answer means there is nothing to
// rewrite.
int opdet_template_read_locked(const std::string& code, fatemp_row& t, fatemp_x& x, const char* message) {
    const int templates = opdet_templates_handle();
    if (templates < 0) return templates;
    return wait_locked([&] { return read_template(templates, code, t, x, 1); }, message, code);
}

int opdet_template_rewrite(const fatemp_row& t, const fatemp_x& x) {
    const int templates = opdet_templates_handle();
    if (templates < 0) return templates;
    const int status = rewrite_template(templates, t, x);
    // Unlocks whether or not the rewrite worked, so a failed rewrite does not keep the template
    // from other users. errcode is set after the unlock to agree with the answer.
    dbi_unlock(templates, 0);
    errcode = status;
    return status;
}

int opdet_template_link_erase(const std::string& line_key, const std::string& code, const char* message) {
    return link_and_template_erase(line_key, code, message);
}

int opdet_template_link_write(const std::string& line_key, const std::string& code) { return link_write(line_key, code); }

// The count is kept as the raw bytes of a 32-bit integer inside a character field, so it is copied
// out with memcpy; reading it as text or through a cast pointer would not do.
int opdet_template_count(const opdet_x& x) {
    int32_t count = 0;
    std::memcpy(&count, x.no_templates, sizeof count);
    return count;
}

// Sets count and attached flag together so that they cannot disagree; change neither by hand. A
// negative count is stored as 0 with flag "N", so taking one away from an empty line stays at 0.
void opdet_template_count_set(opdet_x& x, int count) {
    const int32_t value = count < 0 ? 0 : count;
    std::memcpy(x.no_templates, &value, sizeof value);
    field_set(x.templates_attached, value > 0 ? "Y" : "N");
}

// Answers the codes as 8 blank-padded characters in key order. Callers erase or rewrite while
// going through the answer, which works because the list is complete before they start. An
// unopened link file gives the same empty list as a line without templates.
std::vector<std::string> opdet_line_template_codes(const char* line_key) {
    std::vector<std::string> codes;
    const int links = links_handle();
    if (links < 0) return codes;
    const errcode_kept kept;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-14.14s", line_key);
    const std::string wanted(key, LINE_KEY_CHARS);
    opdettp_row row{};
    // Positions the file at the bare line key. Link keys carry a template code after it, so the
    // rows themselves come from the DBI_NEXT reads, which stop at the first link of another line.
    dbi_read(links, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(links, DBI_NEXT, key, 1, 0, &row, static_cast<int>(sizeof row)) >= 0 &&
           std::memcmp(row.line_key, wanted.data(), LINE_KEY_CHARS) == 0) {
        char code[16];
        std::snprintf(code, sizeof code, "%-8.8s", std::string(field_text(row.template_no, 8)).c_str());
        codes.emplace_back(code);
    }
    return codes;
}

// Answers a blank both for a stock record that cannot be read and for one whose code is not set,
// so the caller has one value to test for "no code".
char opdet_stock_fa_code(const char* stock_key) {
    stock_row row{};
    stock_x x{};
    if (!read_stock(stock_key, row, x)) return ' ';
    return x.fa_integration[0] ? x.fa_integration[0] : ' ';
}

// Writes ten characters and a null, so out needs 11 bytes. Without a stock record it is ten
// blanks, not an empty string; callers that want no padding trim it.
void opdet_stock_ext_code(const char* stock_key, char* out) {
    stock_row row{};
    stock_x x{};
    const bool found = read_stock(stock_key, row, x);
    std::snprintf(out, 11, "%-10.10s", found ? std::string(field_text(x.model_number, sizeof x.model_number)).c_str() : "");
}

// The three entries are answered as 2, 3 and 4, which index "NAD": 2 gives 'N', 3 'A' and 4 'D'.
// For any other answer type is left untouched and the result is false.
bool opdet_template_menu(char* type) {
    const app_context_scope app("op", "order_entry", 10);
    const int choice = pcselbrw({"additions", "adjustments", "disposals"});
    if (choice < 2 || choice > 4) return false;
    *type = "NAD"[choice - 2];
    return true;
}

bool opdet_templates_required(const char* text) {
    const app_context_scope app("op", "order_entry", 10);
    return fpopmsg("templates_required", text ? text : "") == 9;
}

int opdet_next_template_no(char* out) { return fa_template_code_next(out, opdet_templates_handle()); }

int opdet_next_asset_no(char* out) {
    fa_context ctx;
    fa_int_init(ctx);
    return fa_next_number_unused(out, ctx);
}

// Builds one base row with everything the templates share, then writes a copy of it per unit with
// its own template and asset number. Stops at the first failure with a negative status; templates
// made before that stay on file.
int opdet_templates_auto_create(line_entry_work& work, const fadeftp_row& defaults, int quantity,
                                order_entry_context& context) {
    const int templates = opdet_templates_handle();
    if (templates < 0) return templates;
    fa_context ctx;
    fa_int_init(ctx);
    fatemp_row base{};
    fatemp_x base_x{};
    fill_template(base, base_x, defaults, work, context, base_value(context, work.line.unit_cost));
    // When the key is set the transaction date and start period are left empty. Otherwise the date
    // is the system date, and the period is worked out from the default's depreciation method.
    if (!syskey_yes("OPFATAUTOD", "00")) {
        put(base.tran_date, std::string(sysdate, 8));
        char period[8] = {};
        fa_dep_start_period(std::string(field_text(defaults.dep_method, sizeof defaults.dep_method)).c_str(), period,
                            ctx);
        put(base.start_period, std::string(rtrim(std::string(period, 5))));
    }
    const char* status = syskey_get("FATPSTATUS", "00");
    put(base_x.fat_approved, std::string(1, status && *status ? *status : ' '));
    const std::string key = line_key_text(work.line.line_key);
    int made = opdet_template_count(work.line_x);
    for (int i = 0; i < quantity; ++i) {
        fatemp_row t = base;
        fatemp_x x = base_x;
        char code[16] = {};
        char number[16] = {};
        if (!opdet_next_template_no(code) || !opdet_next_asset_no(number)) return errcode < 0 ? errcode : DBI_ERROR;
        put(t.template_code, code);
        char asset[16];
        std::snprintf(asset, sizeof asset, "%-14.14s", number);
        put(t.asset_no, asset);
        if (!fa_template_write(templates, t, &x)) return errcode < 0 ? errcode : DBI_ERROR;
        if (const int status_link = opdet_template_link_write(key, code); status_link < 0) return status_link;
        // Counted one by one, after both template and link are written, so a stop part-way leaves
        // a true count: if the third of 3 fails on a line that had none, the line says 2.
        opdet_template_count_set(work.line_x, ++made);
    }
    return 0;
}

// Answers how many copies to make, 0 meaning none: no room for copies, a form that does not open,
// key 1, or a count of zero or less. A count above the maximum is cut to it, so 7 typed with a
// maximum of 4 gives 4.
int opdet_copy_count_prompt(int maximum) {
    if (maximum <= 0) return 0;
    const app_context_scope app("op", "order_entry", 10);
    if (openform("copy_templates") < 0) return 0;
    char shown[16];
    std::snprintf(shown, sizeof shown, "%10d", maximum);
    putfield("copy_templates", "num_p", fmsg("num_p", std::string(trim(shown))));
    int count = maximum;
    allowkey({1, 9});
    AccessScreen(0, 1, "num", 0, &count);
    int key = 0;
    do key = enewget(1);
    while (key != 1 && key != 9);
    closform("copy_templates");
    if (key != 9 || count <= 0) return 0;
    return count > maximum ? maximum : count;
}

// code goes in as the template to copy and comes out as the code of the last copy made, so it
// needs room for 9 characters. Answers the number of copies, 0 when the clerk wants none, or a
// negative status.
int opdet_templates_copy(char* code, const char* line_key, int maximum) {
    const int count = opdet_copy_count_prompt(maximum);
    if (count <= 0) return 0;
    const int templates = opdet_templates_handle();
    if (templates < 0) return templates;
    fatemp_row source{};
    fatemp_x source_x{};
    // Read once, without a lock, before the loop starts to overwrite code; each copy is therefore
    // made from the entered template and not from the copy before it.
    if (const int status = read_template(templates, std::string(field_text(code, 8)), source, source_x, 0); status < 0)
        return status;
    const std::string key = line_key_text(line_key);
    int made = 0;
    for (; made < count; ++made) {
        fatemp_row t = source;
        fatemp_x x = source_x;
        char taken[16] = {};
        char number[16] = {};
        if (!opdet_next_template_no(taken) || !opdet_next_asset_no(number)) return errcode < 0 ? errcode : DBI_ERROR;
        put(t.template_code, taken);
        char asset[16];
        std::snprintf(asset, sizeof asset, "%-14.14s", number);
        put(t.asset_no, asset);
        if (!fa_template_write(templates, t, &x)) return errcode < 0 ? errcode : DBI_ERROR;
        if (const int status = opdet_template_link_write(key, taken); status < 0) return status;
        std::snprintf(code, 9, "%-8.8s", taken);
    }
    return made;
}

// Follows a chain: the template names the asset, the asset's extension row names system and
// component, and that component gets today as its installation date. A missing row along the way
// answers 0, as there is nothing to date; a component still locked or not rewritten answers
// negative.
int opdet_asset_component_date(const char* code) {
    if (!using_rb()) return 0;
    const int templates = opdet_templates_handle();
    if (templates < 0) return templates;
    fatemp_row t{};
    fatemp_x tx{};
    if (read_template(templates, std::string(field_text(code, 8)), t, tx, 0) < 0) return 0;
    fa_context ctx;
    fa_int_init(ctx);
    fa_table_handles handles;
    fa_tables_open(handles, ctx);
    // Closes the asset tables on each of the returns below, so a new early return needs no closing
    // code of its own.
    struct tables_close {
        fa_table_handles& h;
        ~tables_close() { fa_tables_close(h); }
    } closer{handles};
    famast_row a{};
    famast_x ax{};
    if (handles.master < 0 || !fa_asset_read(std::string(rtrim(field_text(t.asset_no, sizeof t.asset_no))).c_str(), a, &ax, handles))
        return 0;
    const std::string system = text_of(ax.system_number, sizeof ax.system_number);
    if (system.empty()) return 0;
    const int components = FileOpen(RB_COMPONENT, 1);
    if (components < 0) return 0;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s%-10.10s", system.c_str(),
                  text_of(ax.component_number, sizeof ax.component_number).c_str());
    rbincom_row c{};
    const std::string shown = std::string(rtrim(key));
    const int status = wait_locked(
        [&] { return dbi_read(components, DBI_EQUAL, key, 1, 1, &c, static_cast<int>(sizeof c)); }, "asset_component_locked",
        shown);
    if (status < 0) return status == LOCKED ? LOCKED : 0;
    // Only a component with status 'T' is dated. For the others the lock taken by the read is
    // given back and the row stays as it is.
    if (c.component_status[0] != 'T') {
        dbi_unlock(components, 0);
        return 0;
    }
    c.date_installed = static_cast<int32_t>(today());
    if (dbi_rewrt(components, &c, static_cast<int>(sizeof c), 0) < 0) {
        const int failed = errcode < 0 ? errcode : DBI_ERROR;
        dbi_unlock(components, 0);
        errcode = failed;
        return failed;
    }
    return 0;
}

// True only with strictly more templates than units: 5 attached for a quantity of 3 is over, 3 for
// 3 is not. Without the 'Y' flag the stored count is not looked at.
bool opdet_templates_over(int quantity, const line_entry_work& work) {
    return work.line_x.templates_attached[0] == 'Y' && opdet_template_count(work.line_x) > quantity;
}

int opdet_template_delete(const opdettp_row& link, line_entry_work& work) {
    const std::string code(field_text(link.template_no, 8));
    const int status = opdet_template_link_erase(std::string(link.line_key, LINE_KEY_CHARS), code, "order_temp_locked");
    if (status < 0) return status;
    // Lowered only after the erase succeeded, and only in memory; the caller writes the line row.
    opdet_template_count_set(work.line_x, opdet_template_count(work.line_x) - 1);
    return 0;
}

namespace {

// The description column of the reduce browse: the template's at 96.
int template_description(char* out, size_t size, const char* row) {
    opdettp_row link{};
    // row is the raw link record the browse is showing, copied into a typed row before its fields
    // are used. A template that cannot be read shows as blanks, so its link can still be picked
    // for deletion.
    std::memcpy(&link, row, sizeof link);
    fatemp_row t{};
    fatemp_x x{};
    const int templates = opdet_templates_handle();
    const errcode_kept kept;
    std::snprintf(out, size, "%-20.20s",
                  templates >= 0 && read_template(templates, std::string(field_text(link.template_no, 8)), t, x, 0) >= 0
                      ? std::string(field_text(t.description, sizeof t.description)).c_str()
                      : "");
    return 0;
}

}  // namespace

// Asks again until the count fits. With 5 templates and a quantity of 3, marking one leaves 4 and
// brings the pop-up back; marking two more leaves 2, which ends it with 1. Answers 0 when the
// clerk leaves without key 9 or a deletion fails; what was deleted by then stays deleted and
// counted.
int opdet_templates_reduce(int quantity, line_entry_work& work) {
    const app_context_scope app("op", "order_entry", 10);
    const int links = links_handle();
    if (links < 0) return 0;
    const std::string key = line_key_text(work.line.line_key);
    while (opdet_template_count(work.line_x) > quantity) {
        char qty[24];
        std::snprintf(qty, sizeof qty, "%12.0lf", static_cast<double>(quantity));
        fpopmsg("too_many_templates", qty);
        opdettp_row row{};
        brformat(1, fmsg("template_no"), BR_TEXT, 8, static_cast<int>(offsetof(opdettp_row, template_no)));
        brformat(2, fmsg("description"), BR_TEXT, 20, 0);
        brfmtfld(2, template_description);
        // The same line key as lower and upper end keeps the browse to the links of this line.
        brrange(key.c_str(), key.c_str());
        BrSelect(1, 99);
        BrTitle(fmsg("select_temp_to_del"));
        char browse_key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(browse_key, sizeof browse_key, "%s", key.c_str());
        browse(2, links, browse_key, LINE_KEY_CHARS + 8, 1, &row, static_cast<int>(sizeof row));
        if (gotkey != 9) return 0;
        // The marked keys are copied out before the first deletion, because deleting reads and
        // erases in the same link file the browse has been using.
        std::vector<opdettp_row> marked;
        for (int n = 0;; ++n) {
            const char* chosen = brselkey(n);
            if (!chosen || !*chosen) break;
            opdettp_row link{};
            char text[32];
            std::snprintf(text, sizeof text, "%-22.22s", chosen);
            std::memcpy(&link, text, LINE_KEY_CHARS + 8);
            marked.push_back(link);
        }
        for (const opdettp_row& link : marked) {
            // Passes over a key that does not belong to this line, so a mark cannot delete another
            // line's template or lower this line's count for it.
            if (std::memcmp(link.line_key, key.data(), LINE_KEY_CHARS) != 0) continue;
            const int status = opdet_template_delete(link, work);
            if (status < 0) {
                fpopmsg("template_erase_failed", std::string(field_text(link.template_no, 8)), status);
                return 0;
            }
        }
    }
    return 1;
}

// Erases from a list read beforehand and clears the count only once the last template is gone. x
// is changed in memory, so the caller rewrites the line, as opdet_templates_reset_order does.
int opdet_templates_delete_line(const char* line_key, opdet_x& x) {
    const std::string key = line_key_text(line_key);
    for (const std::string& code : opdet_line_template_codes(key.c_str())) {
        const int status = opdet_template_link_erase(key, code, "order_temp_locked");
        if (status < 0) return status;
    }
    opdet_template_count_set(x, 0);
    return 0;
}

// Erases the same rows as opdet_templates_delete_line but leaves the line's count and flag alone;
// erase_hook uses it.
int opdet_templates_erase(const char* line_key) {
    const std::string key = line_key_text(line_key);
    for (const std::string& code : opdet_line_template_codes(key.c_str())) {
        const int status = opdet_template_link_erase(key, code, "order_temp_locked");
        if (status < 0) return status;
    }
    return 0;
}

// Works in two passes: the first notes the line numbers, the second reads each line again, erases
// its templates and rewrites it. Rewriting during the walk would reuse the handle and the row that
// the walk steps on from.
int opdet_templates_reset_order(const char* order_number) {
    const int lines = FileOpen(ORDER_LINE_FILE, 1);
    if (lines < 0) return lines;
    char order[16];
    std::snprintf(order, sizeof order, "%-10.10s", order_number);
    opdet_row line{};
    opdet_x x{};
    std::vector<int> numbers;
    for (int after = 0; opdet_next(lines, order, after, line, x); after = opdet_line_number(line))
        if (x.templates_attached[0] == 'Y' || !opdet_line_template_codes(line.line_key).empty())
            numbers.push_back(opdet_line_number(line));
    for (const int number : numbers) {
        if (!opdet_read(lines, order, number, 1, line, x)) return errcode < 0 ? errcode : DBI_ERROR;
        if (const int status = opdet_templates_delete_line(line.line_key, x); status < 0) return status;
        if (!opdet_rewrite(lines, line, x)) return errcode < 0 ? errcode : DBI_ERROR;
    }
    return 0;
}

// Carries the line's present model, and with contracts in use its contract and serial number, into
// each linked template. A template that cannot be read is passed over; one that stays locked ends
// the run with LOCKED, with the templates before it already updated.
int opdet_templates_update(line_entry_work& work) {
    const int templates = opdet_templates_handle();
    if (templates < 0) return templates;
    const bool contracts = using_rb() != 0;
    char model[11] = {};
    if (!contracts) opdet_stock_ext_code(stock_key_of(work.line).c_str(), model);
    for (const std::string& code : opdet_line_template_codes(work.line.line_key)) {
        fatemp_row t{};
        fatemp_x x{};
        const int status = wait_locked([&] { return read_template(templates, code, t, x, 1); }, "order_temp_locked", code);
        if (status == LOCKED) return LOCKED;
        if (status < 0) continue;
        if (contracts) {
            put(x.fat_contract, text_of(work.line_x.contract_number, sizeof work.line_x.contract_number));
            put(x.fat_model_no, text_of(work.line_x.model_number, sizeof work.line_x.model_number));
            put(x.fat_serial_no, text_of(work.line_x.serial_number, sizeof work.line_x.serial_number));
        } else {
            put(x.fat_model_no, std::string(rtrim(model)));
        }
        if (const int failed = rewrite_template(templates, t, x); failed < 0) {
            dbi_unlock(templates, 0);
            errcode = failed;
            return failed;
        }
        dbi_unlock(templates, 0);
    }
    return 0;
}

// Takes the clerk through the templates one pass at a time: first those already linked, opened by
// their code, then new ones, which start with an empty code that the entry fills. At least one
// pass is made whatever the quantity. Answers 1 when all passes were completed, otherwise 0.
int opdet_asset_template_line(order_entry_context& context, line_entry_work& work, char type, int quantity,
                              const fadeftp_row* defaults) {
    const std::string key = line_key_text(work.line.line_key);
    fa_line_data data;
    put(data.batch, key.substr(10, 4));
    put(data.invoice, std::string(rtrim(key.substr(0, 10))));
    if (context.header) put(data.account, text_of(context.header->customer, sizeof context.header->customer));
    data.kind = '9';
    data.type = type;
    data.dates_given = syskey_yes("OPFATAUTOD", "00") ? 1 : 0;
    if (defaults) {
        data.defaults = 1;
        put(data.short_name, text_of(defaults->short_name, sizeof defaults->short_name));
        put(data.description, text_of(defaults->description, sizeof defaults->description));
        put(data.method, text_of(defaults->dep_method, sizeof defaults->dep_method));
        put(data.category_default, text_of(defaults->nl_category, sizeof defaults->nl_category));
        data.post_flag = defaults->post_nl[0] ? defaults->post_nl[0] : 'Y';
        data.wdv = defaults->wdv;
        data.reval = defaults->reval_value;
        data.insured = defaults->insured_value;
        // The default row packs nine analysis codes of 10 characters in steps of 12 and five memo
        // lines of 38 in steps of 40: the third code starts at 24, the second memo line at 40.
        for (int i = 0; i < 9; ++i) std::snprintf(data.analysis[i], 11, "%s", std::string(rtrim(field_text(defaults->analysis + 12 * i, 10))).c_str());
        for (int i = 0; i < 5; ++i) std::snprintf(data.memo[i], 39, "%s", std::string(rtrim(field_text(defaults->memo + 40 * i, 38))).c_str());
    }
    fa_context ctx;
    fa_int_init(ctx);
    // A disposal is valued at the line's net price, other types at its unit cost.
    const double value = base_value(context, type == 'D' ? work.line.net_price : work.line.unit_cost);
    int count = work.line_x.templates_attached[0] == 'Y' ? opdet_template_count(work.line_x) : 0;
    // Read once before the loop, so templates linked during the loop are not in the list and are
    // not opened a second time as existing ones.
    const std::vector<std::string> codes = opdet_line_template_codes(key.c_str());
    const char* mode = syskey_get("OPFATMPENT", "00");
    const bool copies_offered = mode && std::toupper(static_cast<unsigned char>(mode[0])) == 'G';
    int passes = 0;
    int result = 1;
    do {
        char code[16] = {};
        const bool existing = static_cast<size_t>(passes) < codes.size();
        if (existing) std::snprintf(code, 9, "%-8.8s", codes[static_cast<size_t>(passes)].c_str());
        // Set again for each pass, because data is handed to the entry every time and the next
        // template must start from the line's value.
        data.value = pellround(value, ctx.value_decimals);
        if (!fa_trans_entry(code, data)) {
            result = 0;
            break;
        }
        if (!existing) {
            if (const int status = opdet_template_link_write(key, code); status < 0) {
                fpopmsg("template_write_failed", key, status);
                result = 0;
                break;
            }
            ++count;
            // For a quantity of 5 on a line without templates, the first entry makes count 1 and
            // offers up to 4 copies. Taking 3 makes count 4 and moves passes on to 4, so one more
            // entry follows and fills the line.
            if (type == 'N' && copies_offered && passes + 1 < quantity) {
                // The copies stand for units of the line as the entered
                // template does.
                const int copies = opdet_templates_copy(code, key.c_str(), quantity - count);
                if (copies < 0) {
                    fpopmsg("template_write_failed", key, copies);
                    result = 0;
                    break;
                }
                count += copies;
                passes += copies;
            } else if (type == 'A') {
                if (const int status = opdet_asset_component_date(code); status < 0) {
                    fpopmsg("template_write_failed", key, status);
                    result = 0;
                    break;
                }
            }
        }
        ++passes;
    } while (passes < quantity);
    // Reached after a break too, so the templates linked before a failure or a refused entry are
    // still counted.
    opdet_template_count_set(work.line_x, count);
    return result;
}

// Answers 1 when the line may go on and 0 when the clerk backed out or a step failed. The order of
// the tests counts: the type is settled first, then automatic creation, then the surplus, and only
// then is entry forced or offered.
int opdet_templates_settle(order_entry_context& context, line_entry_work& work, product_work& product,
                           char asset_code) {
    (void)product;
    opdet_x& x = work.line_x;
    const bool new_line = work.read_row == 0;
    const bool order_entry = (context.mode & OPMODE_CREDIT) == 0;
    const double ordered = order_entry ? work.line.ordered_qty : work.line.despatched_qty;
    // Rounded to the nearest whole unit, halves away from zero: 2.4 gives 2 templates, 2.5 gives
    // 3. A credit counts the despatched quantity.
    const int quantity = static_cast<int>(std::lround(ordered));
    char model[11];
    opdet_stock_ext_code(stock_key_of(work.line).c_str(), model);
    fadeftp_row defaults{};
    const std::string order_type(field_text(x.order_type, sizeof x.order_type));
    const bool found =
        fa_default_template_find(order_type.c_str(), customer_code(context).c_str(), model, &defaults) != 0;
    char type = ' ';
    // An existing line with templates keeps the type it was given, even if the default template
    // now names another. Without one the default's type is used, and the clerk is asked only when
    // neither has a type.
    if (!new_line && x.templates_attached[0] == 'Y' && x.template_type[0] != ' ' && x.template_type[0] != 0)
        type = x.template_type[0];
    else if (found && defaults.template_type[0] != ' ' && defaults.template_type[0] != 0)
        type = defaults.template_type[0];
    else if (!opdet_template_menu(&type))
        return 0;
    const char* mode = syskey_get("OPFATMPENT", "00");
    const auto set_type = [&] {
        x.template_type[0] = type;
        x.template_type[1] = 0;
        x.fa_integration[0] = asset_code;
        x.fa_integration[1] = 0;
    };
    // Creation without the clerk needs all of these together: a default template, type 'N', a
    // system key starting with 'A' and a new line. An existing line goes on to the tests below, so
    // its templates are not made twice.
    if (found && type == 'N' && mode && std::toupper(static_cast<unsigned char>(mode[0])) == 'A' && new_line) {
        const int status = opdet_templates_auto_create(work, defaults, quantity, context);
        if (status < 0) {
            fpopmsg("template_write_failed", "", status);
            return 0;
        }
        set_type();
        return 1;
    }
    // A line with too many templates is only trimmed; the new type is not stored and no entry is
    // offered on this call.
    if (opdet_templates_over(quantity, work)) return opdet_templates_reduce(quantity, work);
    const bool type_changed = !new_line && text_of(x.template_type, sizeof x.template_type) != std::string(1, type);
    if (new_line || type_changed) {
        set_type();
        // Code 'Y' goes straight to the entry, but just for a new line or a changed type. Any
        // other code, or an existing line of the same type, gets the question below, and declining
        // it still answers 1.
        if (asset_code == 'Y') return opdet_asset_template_line(context, work, type, quantity, found ? &defaults : nullptr);
    }
    if (opdet_templates_required(std::string(field_text(work.line.product, sizeof work.line.product)).c_str()))
        return opdet_asset_template_line(context, work, type, quantity, found ? &defaults : nullptr);
    return 1;
}

namespace {

int settle_service(order_entry_context& context, line_entry_work& work, product_work& product, char asset_code) {
    return opdet_templates_settle(context, work, product, asset_code);
}

// The service has no answer to give back, so a failure is shown to the clerk here and the caller
// goes on. The two hooks below work the same way.
void delete_line_service(order_entry_context&, line_entry_work& work) {
    if (const int status = opdet_templates_delete_line(work.line.line_key, work.line_x); status < 0)
        fpopmsg("template_erase_failed", line_key_text(work.line.line_key), status);
}

void erase_hook(order_entry_context&, line_entry_work& work) {
    if (const int status = opdet_templates_erase(work.line.line_key); status < 0)
        fpopmsg("template_erase_failed", line_key_text(work.line.line_key), status);
}

void update_hook(order_entry_context&, line_entry_work& work) {
    if (const int status = opdet_templates_update(work); status < 0)
        fpopmsg("template_write_failed", line_key_text(work.line.line_key), status);
}

// Answers -1 on success and 0 on failure. Unlike the hooks it shows no message; the reason is left
// in errcode for the caller.
int erase_step(order_entry_context&, line_entry_work& work, product_work&) {
    const int status = opdet_templates_delete_line(work.line.line_key, work.line_x);
    if (status < 0) {
        errcode = status;
        return 0;
    }
    return -1;
}

}  // namespace

void opdet_line_templates_register() {
    // The setters are given addresses, so both tables are static and outlive this call; as locals
    // they would leave dangling pointers behind.
    static const opdet_template_services services = {settle_service, delete_line_service};
    static const opdet_line_template_hooks hooks = {erase_hook, update_hook};
    opdet_set_template_services(&services);
    opdet_set_line_template_hooks(&hooks);
    oi_set_erase_step(OI_STEP_TEMPLATES, erase_step);
}
