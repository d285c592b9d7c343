/*
 * Looks up the suppliers, currency rates and currency decimals behind a purchase enquiry, and the
 * supplier details of an order or requisition. supplier_currency_decimals builds on the two
 * company lookups: it reads the supplier, asks for the rate of its currency and falls back on
 * LOCALDEC. po_enquiry_parties goes from an order to the requisition it names, or takes the
 * details from the order itself. The last decimals answer is held in a static and dropped when a
 * company is opened. A lookup that may show a pop-up puts gotkey back before it returns.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/ledgers/currencies/currency_records.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/services/dir_table.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/purchase_orders.h"
#include "tables/requisition_headers.h"

namespace {

constexpr int kSupplierFile = 19;
constexpr int kOrderHeadFile = 48;
constexpr int kRequisitionFile = 70;
constexpr int kSlot = 1;

// The supplier reads write SUPPLIER_ROW bytes straight into a plsupp_row, so a struct of another
// size would be overrun or partly filled.
static_assert(sizeof(plsupp_row) == SUPPLIER_ROW);

bool blank(const char* text) { return !text || rtrim(std::string_view(text)).empty(); }

// The text of a field: up to its NUL or its width.
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return std::string(field_text(field, N));
}

// Keeps gotkey across a call that may show a pop-up.
struct gotkey_kept {
    // The value is taken at construction, so the object must be declared ahead of the first call
    // that may show a pop-up.
    int saved = gotkey;
    ~gotkey_kept() { gotkey = saved; }
};

bool multi_company() { return syskey_yes("POPLMULTI", "00") != 0; }

}  // namespace

int supplier_for_company(const char* company, const char* supplier, void* row) {
    const gotkey_kept keep;
    plsupp_row scratch{};
    char key[RECORD_KEY_MAX + 1] = {};
    // The key is padded and cut to 8 characters: "SUSD" becomes "SUSD" and four blanks, and a null
    // supplier becomes eight blanks.
    std::snprintf(key, sizeof key, "%-8.8s", supplier ? supplier : "");
    // With POPLMULTI on, the company's own supplier table is opened; otherwise one table serves
    // them all and the company only appears in the pop-up.
    if (multi_company()) {
        dbi_handle own;
        co_open_table(company, nullptr, "plsupp.m", 0, own.out(), 0, 1);
        if (!own.ok()) {
            fpopmsg("no_supp_for_comp", company ? company : "");
            return 0;
        }
        // A supplier not found is answered with 0 and no pop-up, unlike a table that does not
        // open. A null row reads into scratch, for callers who only ask whether it exists.
        return dbi_read(own.get(), DBI_EQUAL, key, 1, 0, row ? row : &scratch, SUPPLIER_ROW) >= 0 ? 1 : 0;
    }
    const dir_table table("PLFILESDD", "plsupp.m", 0, 0);
    if (!table.ok()) {
        fpopmsg("no_supp_for_comp", company ? company : "");
        return 0;
    }
    return ARead(table.handle, DBI_EQUAL, key, 1, 0, row ? row : &scratch, SUPPLIER_ROW) >= 0 ? 1 : 0;
}

int currency_rate_for_company(const char* company, const char* currency, rate_record* rate,
                              current_rate_block* block) {
    const gotkey_kept keep;
    gettime();
    const bool multi = multi_company();
    const char* owner = multi && company ? company : "";
    // These stay empty texts when sysdir.m does not open, and the rate is then asked for with
    // them.
    char year[32] = "", type[32] = "", base[32] = "", period[32] = "";
    {
        dbi_handle sysdir;
        co_open_table(owner, nullptr, "sysdir.m", 0, sysdir.out(), 0, 1);
        if (sysdir.ok()) pl_currency_settings(sysdir.get(), year, type, base, period);
    }
    const std::string wanted = code3_or_default(base, currency);
    // With this project only rate is filled and block is left as it was; without it, only block is
    // filled.
    if (using_da0659()) {
        const int failed = curr_convert_by_type(wanted.c_str(), base, type, year, period, sysdate, owner, 0, 0);
        if (rate) {
            // The rate is fetched from curr_last_rate after the conversion, so no other conversion
            // may come between the two.
            if (failed) *rate = rate_record{};
            else *rate = curr_last_rate();
        }
        return failed ? 0 : 1;
    }
    const int found = currency_period_rate(base, year, wanted.c_str(), type, period, sysdate, owner);
    const bool ok = found == 0 || found == -2;
    if (block) {
        if (ok) *block = curr_rate_now;
        else *block = current_rate_block{};
    }
    // A blank currency fails without a pop-up, since the caller named none.
    if (!ok && !blank(currency)) fpopmsg("rate_missing", year, wanted, type);
    return ok ? 1 : 0;
}

namespace {

// The last answer of supplier_currency_decimals, of the company open: a
// company opened anew answers from its own suppliers.
struct decimals_answer {
    std::string company, supplier;
    // -1 means nothing is kept; 0 cannot, as it is a real answer for a currency without decimals.
    int decimals = -1;
};

decimals_answer& decimals_kept() {
    static decimals_answer kept;
    return kept;
}

[[maybe_unused]] const bool decimals_forgotten_on_open =
    (db_on_company_open("supplier currency decimals", [] { decimals_kept() = decimals_answer{}; }), true);

}  // namespace

int supplier_currency_decimals(const char* company, const char* supplier) {
    decimals_answer& last = decimals_kept();
    const std::string co(company ? company : ""), code(supplier ? supplier : "");
    // The texts are compared as passed, so "" and "t1" count as different companies even while t1
    // is open.
    if (last.decimals >= 0 && co == last.company && code == last.supplier) return last.decimals;
    plsupp_row row{};
    int decimals = -1;
    if (supplier_for_company(company, supplier, &row)) {
        const std::string currency = text_of(row.currency);
        rate_record rate{};
        current_rate_block block{};
        if (!blank(currency.c_str()) && currency_rate_for_company(company, currency.c_str(), &rate, &block))
            decimals = using_da0659() ? curr_decimals_company(company, currency.c_str()) : block.decimals;
    }
    // Reached for an unknown supplier, a blank currency or a missing rate. This answer is kept
    // too, so asking again does not repeat the pop-up.
    if (decimals < 0) decimals = syskey_int("LOCALDEC", "00");
    last = decimals_answer{co, code, decimals};
    return decimals;
}

char* supplier_name(const char* supplier, char* name) {
    plsupp_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", supplier ? supplier : "");
    // A blank code is not read at all and gives 32 blanks; name needs 33 bytes.
    const bool found = !blank(supplier) && FileRead(kSupplierFile, kSlot, 'D', 1, key, 0, &row, 0);
    std::snprintf(name, 33, "%-32.32s", found ? text_of(row.name).c_str() : "");
    return name;
}

// requisition is both input and output (11 bytes) and must hold a text on entry; supplier, name
// and reference need 9, 33 and 21 bytes.
void po_enquiry_parties(const char* order, char* requisition, char* supplier, char* name, char* reference) {
    supplier[0] = name[0] = reference[0] = '\0';
    char key[RECORD_KEY_MAX + 1] = {};
    if (!blank(order)) {
        pohead_row head{};
        std::snprintf(key, sizeof key, "%-10.10s", order);
        if (FileRead(kOrderHeadFile, kSlot, 'D', 1, key, 0, &head, 0)) {
            const std::string from = text_of(head.req_number);
            // Only the number is taken here, so if that requisition cannot be read the details
            // stay empty, whatever supplier the order holds.
            if (!blank(from.c_str())) {
                std::snprintf(requisition, 11, "%-10.10s", from.c_str());
            } else {
                std::snprintf(supplier, 9, "%-8.8s", text_of(head.supplier_no).c_str());
                supplier_name(supplier, name);
                std::snprintf(reference, 21, "%-20.20s", text_of(head.reference).c_str());
            }
        }
    }
    if (blank(requisition)) return;
    poreq_row req{};
    std::snprintf(key, sizeof key, "%-10.10s", requisition);
    if (!FileRead(kRequisitionFile, kSlot, 'D', 1, key, 0, &req, 0)) return;
    std::snprintf(supplier, 9, "%-8.8s", text_of(req.supplier_code).c_str());
    std::snprintf(name, 33, "%-32.32s", text_of(req.supplier_name).c_str());
    std::snprintf(reference, 21, "%-20.20s", text_of(req.supplier_ref).c_str());
}
