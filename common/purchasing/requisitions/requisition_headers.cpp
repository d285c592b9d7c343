/*
 * Creates requisition headers, tells whether one differs from its stored record, and fills in its
 * supplier, currency and delivery details from other records. A header travels as a poreq_row with
 * a poreq_x, whose extension tables are marked with FXMarkColumns before each read or write of the
 * pair. The using_ switches decide which extensions, rates and address sources take part. File
 * results are judged by errcode, so it is looked at straight after the call. Several functions
 * return static buffers that their next call overwrites.
 */
#include "common/purchasing/requisitions/requisition_headers.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/ledgers/currencies/currency_records.h"
#include "common/orders/prices/price_entry.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "extensions/purchasing.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/company_paths.h"
#include "records/services/address_postcode.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/requisition_headers.h"
#include "tables/sales_ledger.h"

namespace {

constexpr int POREQLP_FILE = 255;
// Table numbers as FileRead, FileReadx, FileWritex and FXMarkColumns take them.
constexpr int POREQX1_FILE = 451;
constexpr int POREQX_FILE = 568;
constexpr int POREQE_FILE = 906;
constexpr int POREQAD2_FILE = 1071;
constexpr int POREQC_FILE = 1166;
constexpr int SLCUST_FILE = 18;
constexpr int PLSUPP_FILE = 19;
constexpr int POLOCS_FILE = 450;
constexpr int POLOCS_ROW = 305;
constexpr int CEADDR_ROW = 429;
// Also the size of the one buffer that takes customer, supplier and general address rows in turn,
// so it must not be shorter than the longest of them.
constexpr int SLCUST_ROW = 1302;
// Byte offsets into the supplier record for the fields that poreq_supplier_fill copies from the
// raw row; they must move with the record's layout.
constexpr int SUPPLIER_VAT_TYPE_AT = 477;
constexpr int SUPPLIER_PRICE_LIST_AT = 631;
constexpr int SUPPLIER_DISCOUNT_AT = 639;

// Shared by the whole program and written only by poreq_acting_user; blank until a user is given.
char acting[POREQ_USER_LEN + 1] = "        ";

// Takes the length from the array type, so it works on fields and not on pointers. Pads with
// spaces, where copy_field leaves NULs.
template <size_t N>
void blank(char (&field)[N]) {
    std::memset(field, ' ', N - 1);
    field[N - 1] = '\0';
}

// Copies width characters of text (to its NUL) into a field, NUL ending it.
void copy_field(char* field, size_t size, const char* text, size_t width) {
    // Clearing first means a shorter text leaves nothing of the old value behind it.
    std::memset(field, 0, size);
    // Stops one short of the field so the last byte stays NUL. The width also bounds the reading,
    // since a field inside a raw row need not end in NUL.
    const size_t n = std::min(width, size - 1);
    size_t i = 0;
    while (i < n && text[i] != '\0') {
        field[i] = text[i];
        ++i;
    }
}

// Pads or cuts the number to the full key width, so a short number is looked up with the same
// trailing spaces it was stored with. Null gives a blank key.
std::string key_of(const char* number) {
    char key[POREQ_NUMBER_LEN + 1];
    std::snprintf(key, sizeof key, "%-*.*s", POREQ_NUMBER_LEN, POREQ_NUMBER_LEN, number ? number : "");
    return key;
}

bool differs(double a, double b, int decimals) { return pellround(a - b, decimals) != 0; }

std::string ceaddr_path() {
    char dir[512] = "";
    co_path("", "CEFILESDD", dir, sizeof dir);
    return std::string(dir) + "ceaddr.m";
}

// Reads the general address of code into row (429 bytes).
bool general_address(const char* code, char* row) {
    const dbi_handle h(dbi_open(ceaddr_path().c_str(), 0, 0, 0));
    if (!h.ok()) return false;
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", code);
    // The row must have room for CEADDR_ROW bytes; a negative result counts as not found.
    return dbi_read(h.get(), DBI_EQUAL, key, 1, 0, row, CEADDR_ROW) >= 0;
}

// Both the return value and errcode must be good before the row is used. The caller's buffer has
// to hold a whole customer record.
bool customer_row(const char* code, char* row) {
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", code);
    return FileRead(SLCUST_FILE, 1, 'D', 1, key, 0, row, 0) && errcode >= 0;
}

bool supplier_row(const char* code, char* row) {
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", code);
    return FileRead(PLSUPP_FILE, 1, 'D', 1, key, 0, row, 0) && errcode >= 0;
}

// Marks the extension tables a stored header is read and compared with.
void mark_compared() {
    FXMarkColumns(POREQ_FILE, POREQX1_FILE);
    FXMarkColumns(POREQ_FILE, POREQE_FILE);
    // The same condition as in poreq_create, so a header is compared with the extensions it was
    // written with.
    if (using_da0585()) FXMarkColumns(POREQ_FILE, POREQC_FILE);
}

}  // namespace

// The text lives in one static buffer, so two calls in the same expression would both show the
// later status.
const char* poreq_status_char(char status) {
    static char text[2];
    std::snprintf(text, sizeof text, "%c", status);
    return text;
}

const char* poreq_status_text(char status) {
    static std::string text;
    char key[16];
    std::snprintf(key, sizeof key, "status_%c", status);
    // Has to be in place before fmsg, so that a key such as "status_0" is looked up among the
    // requisition messages.
    app_context_scope app("po", "requisitions", 0);
    text = fmsg(key);
    return text.c_str();
}

// A null or empty user only asks for the current one; anything else replaces it, padded or cut to
// the fixed width. The pointer returned is to the kept buffer itself and follows later changes.
const char* poreq_acting_user(const char* user) {
    if (user && *user) std::snprintf(acting, sizeof acting, "%-*.*s", POREQ_USER_LEN, POREQ_USER_LEN, user);
    return acting;
}

const char* poreq_user_name(const char* user) {
    static char name[21];
    // Set to 20 spaces first, so a blank or unknown user still gives a name of full width.
    std::snprintf(name, sizeof name, "%-20s", "");
    if (!user || trim(user).empty()) return name;
    char row[167];
    if (pouser_read(user, row)) std::snprintf(name, sizeof name, "%-20.20s", row + 9);
    return name;
}

// Each status from '0' to '5' has its own id field in the header; any other status gives a blank
// id of full width, never null.
const char* poreq_approver_of(const poreq_row& header, char status) {
    static char id[POREQ_USER_LEN + 1];
    const char* from = nullptr;
    switch (status) {
        case '0': from = header.requisitioner; break;
        case '1': from = header.buyer_id; break;
        case '2': from = header.manager_id; break;
        case '3': from = header.budget_id; break;
        case '4': from = header.final_id; break;
        case '5': from = header.commit_id; break;
        default: break;
    }
    // The length is passed because an id may fill its field up to the last character, as
    // poreq_create copies it without a NUL.
    const std::string text = from ? std::string(field_text(from, POREQ_USER_LEN)) : std::string();
    std::snprintf(id, sizeof id, "%-*.*s", POREQ_USER_LEN, POREQ_USER_LEN, text.c_str());
    return id;
}

int poreq_create(int handle, const char* number, const char* user, poreq_row& header, poreq_x& ext) {
    app_context_scope app("po", "requisitions", 0);
    // The number and user are read after this clearing, so neither may point into header or ext.
    std::memset(&header, 0, sizeof header);
    std::memset(&ext, 0, sizeof ext);
    header.current_status = '0';
    std::string key = key_of(number);
    std::snprintf(header.requisition_number, sizeof header.requisition_number, "%s", key.c_str());
    header.create_date = static_cast<int32_t>(today());
    char who[POREQ_USER_LEN + 1];
    // Padded in a local buffer first, because the copy below takes exactly POREQ_USER_LEN bytes
    // and a shorter user would be read past its end.
    std::snprintf(who, sizeof who, "%-*.*s", POREQ_USER_LEN, POREQ_USER_LEN, user ? user : "");
    std::memcpy(header.requisitioner, who, POREQ_USER_LEN);
    // Neutral until poreq_supplier_fill finds the supplier's currency: amounts convert to
    // themselves.
    header.currency_rate = 1.0;
    FXMarkColumns(POREQ_FILE, POREQX1_FILE);
    FXMarkColumns(POREQ_FILE, POREQE_FILE);
    if (using_da0585()) FXMarkColumns(POREQ_FILE, POREQC_FILE);
    if (FileWritex(POREQ_FILE, 1, handle, &header, &ext, 0, sizeof header, sizeof ext) < 0 || errcode < 0) {
        fpopmsg("write_failed", trim(key), errcode);
        return 0;
    }
    // The tables are marked again for the read, with POREQX joining them under DA0569. Reading
    // back gives the caller the record as stored; if that fails the result is 0 although the
    // header has been written.
    FXMarkColumns(POREQ_FILE, POREQX1_FILE);
    if (using_da0569()) FXMarkColumns(POREQ_FILE, POREQX_FILE);
    FXMarkColumns(POREQ_FILE, POREQE_FILE);
    if (using_da0585()) FXMarkColumns(POREQ_FILE, POREQC_FILE);
    FileReadx(POREQ_FILE, 1, handle, 'D', 1, key.data(), 1, &header, &ext, 0, sizeof header, sizeof ext);
    if (errcode < 0) {
        fpopmsg(errcode == LOCKED ? "record_locked" : "record_gone", trim(key));
        return 0;
    }
    return 1;
}

// Answers 1 also when the stored header cannot be opened or read, so 0 always means that a
// comparison was made and found nothing.
int poreq_header_changed(const poreq_row& header, const poreq_x& ext) {
    char dir[512] = "";
    co_path("", "POFILESDD", dir, sizeof dir);
    int status = 0;
    poreq_row stored{};
    poreq_x stored_x{};
    {
        const dbi_handle h(dbi_open((std::string(dir) + "poreq.m").c_str(), 0, 0, 0));
        if (!h.ok()) return 1;
        std::string key = key_of(header.requisition_number);
        mark_compared();
        FileReadx(POREQ_FILE, 1, h.get(), 'D', 1, key.data(), 0, &stored, &stored_x, 0, sizeof stored, sizeof stored_x);
        status = errcode;
    }
    if (status < 0) return 1;
    const char* a = reinterpret_cast<const char*>(&header);
    const char* b = reinterpret_cast<const char*>(&stored);
    // Compares bytes, so a space against a NUL in a field counts as a change. The bytes from
    // comment up to description are left out, and the amounts are compared separately below, with
    // rounding.
    if (std::memcmp(a, b, offsetof(poreq_row, comment)) != 0) return 1;
    if (std::memcmp(a + offsetof(poreq_row, description), b + offsetof(poreq_row, description),
                    offsetof(poreq_row, currency_rate) - offsetof(poreq_row, description)) != 0)
        return 1;
    // Six decimals, as poreq_supplier_fill rounds the rate: 1.25 and 1.2500004 are the same rate.
    if (differs(header.currency_rate, stored.currency_rate, 6)) return 1;
    if (differs(header.total_cost, stored.total_cost, po_settings_load()->local_decimals)) return 1;
    if (field_text(header.vat_type) != field_text(stored.vat_type)) return 1;
    if (using_da0361()) {
        // The three arrays run in step: entry i must be the same field in each. A field added to
        // one has to go into the others at the same place, as the loop counts by widths.
        const char* const given[] = {ext.ipi_tax_code, ext.icms_tax_code, ext.delivery_state, ext.ipi_on_icms,
                                     ext.use_code, ext.orig_transit_code, ext.transit_code, ext.comments,
                                     ext.del_addr_code, ext.consolidated, ext.location, ext.typenum,
                                     ext.type_description};
        const char* const kept[] = {stored_x.ipi_tax_code, stored_x.icms_tax_code, stored_x.delivery_state,
                                    stored_x.ipi_on_icms, stored_x.use_code, stored_x.orig_transit_code,
                                    stored_x.transit_code, stored_x.comments, stored_x.del_addr_code,
                                    stored_x.consolidated, stored_x.location, stored_x.typenum,
                                    stored_x.type_description};
        const size_t widths[] = {sizeof ext.ipi_tax_code, sizeof ext.icms_tax_code, sizeof ext.delivery_state,
                                 sizeof ext.ipi_on_icms, sizeof ext.use_code, sizeof ext.orig_transit_code,
                                 sizeof ext.transit_code, sizeof ext.comments, sizeof ext.del_addr_code,
                                 sizeof ext.consolidated, sizeof ext.location, sizeof ext.typenum,
                                 sizeof ext.type_description};
        for (size_t i = 0; i < std::size(widths); ++i)
            if (field_text(given[i], widths[i]) != field_text(kept[i], widths[i])) return 1;
        if (using_da0659()) {
            if (field_text(ext.exop1) != field_text(stored_x.exop1) ||
                field_text(ext.exop2) != field_text(stored_x.exop2) || differs(ext.exrate1, stored_x.exrate1, 6) ||
                differs(ext.exrate2, stored_x.exrate2, 6))
                return 1;
        }
    }
    return 0;
}

// Without DA0659 the decimals come from the currency's rate block; a blank currency, or one with
// no rate, falls back to the local decimals.
int poreq_currency_decimals(const char* pl_company, const char* currency) {
    if (using_da0659()) return curr_decimals_company(pl_company, currency);
    if (currency && !trim(currency).empty()) {
        current_rate_block block{};
        if (currency_rate_for_company(pl_company, currency, nullptr, &block)) return block.decimals;
    }
    return po_settings_load()->local_decimals;
}

// Gives 0 only when the supplier is found but its currency has no rate. An unknown supplier gives
// 1, with its name, address, price list, VAT type and currency blanked.
int poreq_supplier_fill(poreq_row& header, int refresh_price_list, poreq_x& ext) {
    plsupp_row supplier{};
    const std::string company(field_text(header.pl_company));
    const std::string code(field_text(header.supplier_code));
    if (!supplier_for_company(company.c_str(), code.c_str(), &supplier)) {
        blank(header.supplier_alpha);
        blank(header.supplier_name);
        blank(header.address_1);
        blank(header.address_2);
        blank(header.address_3);
        blank(header.address_4);
        blank(header.address_5);
        blank(header.price_list);
        blank(header.vat_type);
        blank(header.currency_code);
        header.currency_rate = 1;
        if (using_da0659()) {
            // Clears the kept rates too, so that those of the previous supplier do not stay with a
            // blank currency.
            ext.exrate1 = 0;
            ext.exrate2 = 0;
            blank(ext.exop1);
            blank(ext.exop2);
        }
        return 1;
    }
    // Given the supplier record before its address lines are copied, so that whatever it does to
    // them reaches the header.
    addr_postcode_fmt(reinterpret_cast<char*>(&supplier), "PO");
    const char* raw = reinterpret_cast<const char*>(&supplier);
    copy_field(header.supplier_alpha, sizeof header.supplier_alpha, supplier.alpha, 8);
    copy_field(header.supplier_name, sizeof header.supplier_name, supplier.name, 32);
    char* lines[] = {header.address_1, header.address_2, header.address_3, header.address_4, header.address_5};
    const char* from[] = {supplier.address1, supplier.address2, supplier.address3, supplier.address4,
                          supplier.address5};
    for (int i = 0; i < 5; ++i) copy_field(lines[i], sizeof header.address_1, from[i], 32);
    copy_field(header.discount_code, sizeof header.discount_code, raw + SUPPLIER_DISCOUNT_AT, 4);
    // A blank price list is filled from the supplier only when a refresh is asked for. One already
    // entered stays while price_list_check accepts it for this supplier, and is replaced when it
    // does not, refresh or not.
    const bool list_blank = trim(field_text(header.price_list)).empty();
    bool take_list = refresh_price_list && list_blank;
    if (!list_blank) {
        const std::string list(field_text(header.price_list));
        take_list = !price_list_check(-1, 1, list.c_str(), code.c_str(), 0, 0);
    }
    if (take_list) copy_field(header.price_list, sizeof header.price_list, raw + SUPPLIER_PRICE_LIST_AT, 3);
    copy_field(header.vat_type, sizeof header.vat_type, raw + SUPPLIER_VAT_TYPE_AT, 10);

    const std::string currency(field_text(supplier.currency));
    rate_record rate{};
    current_rate_block block{};
    if (!currency_rate_for_company(company.c_str(), currency.c_str(), &rate, &block)) {
        // A blank currency without DA0659 is plain local currency and succeeds. In both cases the
        // header is left with a blank currency at rate 1.
        const int result = using_da0659() || !trim(currency).empty() ? 0 : 1;
        std::snprintf(header.currency_code, sizeof header.currency_code, "%s", "   ");
        header.currency_rate = 1;
        return result;
    }
    copy_field(header.currency_code, sizeof header.currency_code, supplier.currency, 3);
    if (using_da0659()) {
        // Under DA0659 the rates and operators go to the extension as found, and the header's own
        // rate is not touched.
        ext.exrate1 = rate.rate;
        ext.exrate2 = rate.cross_rate;
        copy_field(ext.exop1, sizeof ext.exop1, rate.op, 1);
        copy_field(ext.exop2, sizeof ext.exop2, rate.cross_op, 1);
    } else {
        // A rate of 0 is taken as 1, which avoids dividing by it on the next line.
        const double r = block.rate == 0 ? 1 : block.rate;
        // The header's rate is one that foreign amounts are divided by to get local ones. A rate
        // with '/' is that already; any other is turned round, so 0.8 becomes 1 / 0.8 = 1.25.
        header.currency_rate = block.operator_ == '/' ? r : pellround(1 / r, 6);
    }
    return 1;
}

// Under DA0769 the source goes in as a wish and comes out as the place where the code was found.
// Left blank, it tries general addresses, then customers, then suppliers, so a code present in
// several goes to the first.
int poreq_delivery_address(const char* code, char* source) {
    const bool by_source = using_da0769() != 0;
    if (!code || trim(code).empty()) {
        // A blank code is valid and means no delivery address, so the source is blanked with it.
        if (by_source && source) *source = ' ';
        return 1;
    }
    char general[CEADDR_ROW];
    if (!by_source) return general_address(code, general) ? 1 : 0;
    const char from = source ? *source : ' ';
    std::string row(SLCUST_ROW, '\0');
    if (from == ' ' || from == 'G' || from == '\0') {
        if (general_address(code, general)) {
            *source = 'G';
            return 1;
        }
        // A source that was given is not widened: 'G' that is not found fails here instead of
        // going on to the customers, and 'C' likewise below.
        if (from == 'G') return 0;
    }
    if (from != 'S') {
        if (customer_row(code, row.data())) {
            *source = 'C';
            return 1;
        }
        if (from == 'C') return 0;
    }
    if (supplier_row(code, row.data())) {
        *source = 'S';
        return 1;
    }
    return 0;
}

void poreq_delivery_fill(poreq_row& header, poreq_x& ext) {
    (void)header;
    const std::string code(field_text(ext.del_addr_code));
    char* lines[] = {ext.del_addr_line_0, ext.del_addr_line_1, ext.del_addr_line_2, ext.del_addr_line_3,
                     ext.del_addr_line_4};
    // Cleared before any lookup, so a code that is not found leaves the name and address empty and
    // not those of the previous code.
    std::memset(ext.del_addr_name, 0, sizeof ext.del_addr_name);
    for (char* line : lines) std::memset(line, 0, sizeof ext.del_addr_line_0);
    std::string row(SLCUST_ROW, '\0');
    // The letter poreq_delivery_address settled on. Anything but 'C' or 'S', a blank included, is
    // looked up among the general addresses.
    const char source = ext.del_addr_source[0];
    if (source == 'C') {
        if (!customer_row(code.c_str(), row.data())) return;
        const slcust_row& c = *reinterpret_cast<const slcust_row*>(row.data());
        copy_field(ext.del_addr_name, sizeof ext.del_addr_name, c.name, 33);
        const char* from[] = {c.address1, c.address2, c.address3, c.address4};
        for (int i = 0; i < 4; ++i) copy_field(lines[i], sizeof ext.del_addr_line_0, from[i], 33);
        // A customer has four address lines, so the postcode, taken from its place in the raw row,
        // fills the fifth. A supplier's five lines fill all of them.
        copy_field(lines[4], sizeof ext.del_addr_line_0, row.data() + ADDR_POSTCODE_CUSTOMER, 33);
    } else if (source == 'S') {
        if (!supplier_row(code.c_str(), row.data())) return;
        const plsupp_row& s = *reinterpret_cast<const plsupp_row*>(row.data());
        copy_field(ext.del_addr_name, sizeof ext.del_addr_name, s.name, 33);
        const char* from[] = {s.address1, s.address2, s.address3, s.address4, s.address5};
        for (int i = 0; i < 5; ++i) copy_field(lines[i], sizeof ext.del_addr_line_0, from[i], 33);
    } else if (general_address(code.c_str(), row.data())) {
        // The name takes 33 bytes from 72, and the five lines follow from 105 in steps of 33, so
        // the third starts at 105 + 66 = 171.
        copy_field(ext.del_addr_name, sizeof ext.del_addr_name, row.data() + 72, 33);
        for (int i = 0; i < 5; ++i) copy_field(lines[i], sizeof ext.del_addr_line_0, row.data() + 105 + 33 * i, 33);
    }
}

// The row is read only to learn whether the key exists. A blank location counts as missing without
// a read.
bool poreq_location_exists(const char* location) {
    if (!location || trim(location).empty()) return false;
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", location);
    char row[POLOCS_ROW];
    return FileRead(POLOCS_FILE, 1, 'D', 1, key, 0, row, 0) && errcode >= 0;
}
