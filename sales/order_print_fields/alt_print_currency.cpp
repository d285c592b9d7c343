// The alternative print currency of a document: op_doc_list and
// op_fix_spool_rate (see order_print_fields.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "sales/order_print_fields/order_print_fields.h"
#include "tables/sales_order_print_fields.h"

namespace {

// Prints document amounts in a second currency, at a rate fixed on the order beforehand.
// op_fix_spool_rate looks up the rate for the customer's alternative currency and stores it in the
// order's extension. op_doc_list then starts a document with OP_DOC_START, which reads that rate
// back, and answers later operations with text held in a growing list. Entry 0 stays blank and is
// the answer when there is nothing to print. All of this state is shared by the whole process, so
// one document is handled at a time and each must begin with its own start.
constexpr int FILE_SLCUST = 18;
constexpr int FILE_OPHEAD = 44;
constexpr int FILE_CEALTRP = 911;
constexpr int FILE_SLCUSTEU = 891;  // the customer's alternative print currency
constexpr int FILE_OPHEADEU = 895;  // the order's alternative print currency and rate
constexpr int ENTRY = 30;
constexpr int GROWTH = 1000;
// ARead fills this row by its size in bytes, so a change of layout stops the build here.
static_assert(sizeof(cealtrp_row) == 57);

// The list and what the document start found.
struct doc_list {
    // Owned by this list and allocated with calloc and realloc. Texts handed out point into it, so
    // they last only until the list grows or the next document starts.
    char (*entries)[ENTRY] = nullptr;
    int capacity = 0;
    int count = 0;
    // True only when the order carries an alternative currency whose stored rates could be
    // applied; without it no amount is converted.
    bool on = false;
    rate_record rate{};
    slcust_row customer{};
    slcust_x customer_x{};
    ophead_x header_x{};
    cealtrp_row setup{};
} list;

char result[30];

std::string base_currency() { return std::string(rtrim(syskey_get("BASECURR", "00"))); }

// Reads the customer with the extension of its alternative print currency.
bool read_customer(const char* account, slcust_row* row, slcust_x* x) {
    char key[40];
    // The account is padded or cut to the 8 characters of the key.
    std::snprintf(key, sizeof key, "%-8.8s", account);
    *row = slcust_row{};
    *x = slcust_x{};
    FXMarkColumns(FILE_SLCUST, FILE_SLCUSTEU);
    // The extended read answers a truth value; its status is in errcode.
    FileReadx(FILE_SLCUST, 1, -1, 'D', 1, key, 0, row, x, 0, sizeof *row, sizeof *x);
    return errcode >= 0;
}

// The customer's currency, default_currency when blank.
std::string customer_currency(const slcust_row& c, const std::string& fallback) {
    const std::string code(rtrim(field_text(c.currency)));
    return code.empty() ? fallback : code;
}

// Makes room for one more entry (entry 0 is never written).
void grow_for_entry() {
    // With a capacity of 1000, a count of 998 still leaves entry 999 free; at 999 the next entry
    // would be number 1000, so the list grows to 2000 first.
    if (list.count < list.capacity - 1) return;
    const size_t bytes = static_cast<size_t>(list.capacity + GROWTH) * ENTRY;
    auto* grown = static_cast<char(*)[ENTRY]>(std::realloc(list.entries, bytes));
    if (!grown) aborterr(fmsg("failed_list_extend"));
    // realloc leaves the added part undefined, so it is cleared to keep unused entries empty
    // strings.
    std::memset(grown[list.capacity], 0, static_cast<size_t>(GROWTH) * ENTRY);
    list.entries = grown;
    list.capacity += GROWTH;
}

const char* add_entry(const std::string& text) {
    grow_for_entry();
    // The count goes up before the write, so the first text lands in entry 1 and entry 0 stays
    // blank. Text longer than 29 characters is cut.
    ++list.count;
    std::snprintf(list.entries[list.count], ENTRY, "%s", text.c_str());
    return list.entries[list.count];
}

// Reads the program's setup row for the customer, else its default.
void read_setup(const char* account) {
    list.setup = cealtrp_row{};
    const int h = FileOpen(FILE_CEALTRP, 1);
    // Without the file the setup stays empty; its flags are then not 'Y' and neither totals nor
    // details are converted.
    if (h < 0) return;
    const std::string program = getprog();
    char key[48];
    std::snprintf(key, sizeof key, "%-20.20s%-20.20s", program.c_str(), account);
    if (ARead(h, DBI_EQUAL, key, 1, 0, &list.setup, sizeof list.setup) >= 0) return;
    // The default row has the same program and a blank account, and is read only when the customer
    // has no row of its own.
    std::snprintf(key, sizeof key, "%-20.20s%-20.20s", program.c_str(), "");
    if (ARead(h, DBI_EQUAL, key, 1, 0, &list.setup, sizeof list.setup) < 0) list.setup = cealtrp_row{};
}

void start_document(const ophead_row* header) {
    // Everything from the document before is dropped first, so each early return below leaves an
    // empty list with conversion off.
    list.count = 0;
    list.on = false;
    std::free(list.entries);
    list.entries = static_cast<char(*)[ENTRY]>(std::calloc(GROWTH, ENTRY));
    if (!list.entries) aborterr(fmsg("failed_list_create"));
    list.capacity = GROWTH;
    if (!header) return;
    read_customer(header->invoice_account, &list.customer, &list.customer_x);
    // A blank currency means the base currency. Filling it in here lets op_doc_list compare the
    // codes directly and gives the conversion below a source.
    if (rtrim(field_text(list.customer.currency)).empty()) field_set(list.customer.currency, base_currency());
    // The rate op_fix_spool_rate stored on the order.
    ophead_row row{};
    list.header_x = ophead_x{};
    char key[40];
    std::snprintf(key, sizeof key, "%-10.10s", header->order_number);
    FXMarkColumns(FILE_OPHEAD, FILE_OPHEADEU);
    FileReadx(FILE_OPHEAD, 1, -1, 'D', 1, key, 0, &row, &list.header_x, 0, sizeof row, sizeof list.header_x);
    if (errcode < 0) {
        list.header_x = ophead_x{};
        return;
    }
    const std::string alt(rtrim(field_text(list.header_x.alt_currcode)));
    if (alt.empty()) return;
    const std::string source(rtrim(field_text(list.customer.currency)));
    // Run for its side effect: it applies the rates stored on the order, and curr_last_rate then
    // gives the complete rate record.
    if (curr_convert_with_rates(alt.c_str(), source.c_str(), list.header_x.alt_rate1, list.header_x.alt_op1,
                                list.header_x.alt_rate2, list.header_x.alt_op2, "", "", 0, 1) != CURR_OK)
        return;
    // Copied at once, since a later conversion elsewhere would replace the last rate.
    list.rate = curr_last_rate();
    list.on = true;
    read_setup(header->invoice_account);
}

// Reports a refused order: a pop-up when a clerk is there, else (and for
// the rate always) a run-log line.
void refuse(const char* message, const std::string& order, bool always_log, int* failure_count) {
    if (user_present()) fpopmsg(message, order);
    if (always_log || !user_present()) printlog(fmsg(message, order));
    // The counter is optional; callers that do not count pass null.
    if (failure_count) ++*failure_count;
}

}  // namespace

const char* op_doc_list(const void* source, char operation, int decimals) {
    // 29 spaces are the answer when no document has been started and there is no list to point
    // into.
    std::memset(result, ' ', 29);
    result[29] = '\0';
    switch (operation) {
        case OP_DOC_START:
            start_document(static_cast<const ophead_row*>(source));
            return list.entries[0];
        case OP_DOC_EXTENSION:
            // Replaces the order extension held here with the caller's copy. The rate in use was
            // taken at the start and does not change.
            if (source) std::memcpy(&list.header_x, source, sizeof list.header_x);
            break;
        case OP_DOC_OFF:
            // Stays off until the next document start. OP_DOC_CUSTOMER is tested before this flag
            // and still answers.
            list.on = false;
            break;
        default:
            break;
    }
    if (!list.entries) return result;
    const std::string currency(rtrim(field_text(list.customer.currency)));
    const char print_base = list.customer_x.print_base_curr[0];
    // The customer's currency is printed when it differs from the base currency, or when the
    // customer is marked to have the base currency printed as well.
    if (operation == OP_DOC_CUSTOMER && (currency != base_currency() || print_base == 'y' || print_base == 'Y'))
        return add_entry(currency);
    if (!list.on) return list.entries[0];
    if (operation == OP_DOC_ALT_CODE) return add_entry(std::string(rtrim(field_text(list.rate.target))));
    // Totals and details are switched separately by the setup row, and only a capital 'Y' counts.
    const bool total = operation == OP_DOC_TOTAL && list.setup.convert_total == 'Y';
    const bool detail = operation == OP_DOC_DETAIL && list.setup.convert_detail == 'Y';
    if (total || detail) {
        // The amount arrives as text, not as a number; a null source counts as 0.
        const double amount = source ? std::atof(static_cast<const char*>(source)) : 0.0;
        const double converted = curr_apply_rate(amount, &list.rate, decimals);
        const std::string target(rtrim(field_text(list.rate.target)));
        char text[64];
        // The format comes from the target currency and the decimals asked for, and takes the
        // converted amount as its one argument.
        std::snprintf(text, sizeof text, curr_amount_format(target.c_str(), decimals), converted);
        return add_entry(text);
    }
    return list.entries[0];
}

int op_doc_list_capacity() { return list.capacity; }
int op_doc_list_count() { return list.count; }
// The upper bound includes count because the texts sit in entries 1 to count; other numbers give
// an empty string.
const char* op_doc_list_entry(int i) { return list.entries && i >= 0 && i <= list.count ? list.entries[i] : ""; }

// Answers 1 when the rate is stored or the customer has no alternative currency, and 0 when the
// order is refused. The header must not be null; failure_count and default_currency may be.
int op_fix_spool_rate(const ophead_row* header, int* failure_count, const char* default_currency,
                      const char* currency_type, const char* print_date) {
    slcust_row customer{};
    slcust_x customer_x{};
    read_customer(header->invoice_account, &customer, &customer_x);
    const std::string alt(rtrim(field_text(customer_x.alt_currcode)));
    if (alt.empty()) return 1;
    char period[8] = {}, year[8] = {};
    // Fills the period first and the year second, while the conversion below takes the year before
    // the period.
    cal_period_of(print_date, period, year);
    const std::string source = customer_currency(customer, default_currency ? default_currency : "");
    const std::string order(rtrim(field_text(header->order_number)));

    ophead_row row{};
    ophead_x x{};
    char key[40];
    std::snprintf(key, sizeof key, "%-10.10s", header->order_number);
    FXMarkColumns(FILE_OPHEAD, FILE_OPHEADEU);
    // This read passes 1 after the key where the plain reads pass 0, and it can end in LOCKED. The
    // record is held until FileUnlock, so that no one else changes it between read and rewrite.
    FileReadx(FILE_OPHEAD, 4, -1, 'D', 1, key, 1, &row, &x, 0, sizeof row, sizeof x);
    if (errcode < 0) {
        refuse(errcode == LOCKED ? "record_locked" : "order_not_spooled", order, false, failure_count);
        return 0;
    }
    int done = 1;
    // The rate comes from the currency type and the print date; it is the rate record left behind
    // that is wanted, not a converted amount.
    if (curr_convert_by_type(alt.c_str(), source.c_str(), currency_type, year, period, print_date, "", 0, 1) !=
        CURR_OK) {
        // From here on a failure sets done to 0 instead of returning, so that the unlock at the
        // end is still reached.
        refuse("order_not_spooled", order, true, failure_count);
        done = 0;
    } else {
        const rate_record& rate = curr_last_rate();
        field_set(x.alt_currcode, alt);
        x.alt_rate1 = rate.rate;
        x.alt_rate2 = rate.cross_rate;
        // Each operator is one character, closed by hand so that the stored field reads as a
        // string.
        x.alt_op1[0] = rate.op[0];
        x.alt_op1[1] = '\0';
        x.alt_op2[0] = rate.cross_op[0];
        x.alt_op2[1] = '\0';
        // The columns are marked again for the rewrite, as before each extended read.
        FXMarkColumns(FILE_OPHEAD, FILE_OPHEADEU);
        FileRewritex(FILE_OPHEAD, 4, -1, &row, &x, nullptr, sizeof row, sizeof x);
        if (errcode < 0) {
            refuse("order_not_spooled", order, true, failure_count);
            done = 0;
        }
    }
    FileUnlock(FILE_OPHEAD, 4);
    return done;
}
