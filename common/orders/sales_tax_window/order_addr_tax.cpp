// The order's tax geography on the screen "ship_to_address".
#include "common/orders/sales_tax_window/order_addr_tax.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/browses/common_browses.h"
#include "common/ledgers/code_browses/code_browses.h"
#include "extensions/common_currency.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/screen.h"
#include "platform/tax/tax.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/address_postcode.h"
#include "records/services/narrative_codes.h"
#include "tables/common_browses.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

namespace {

constexpr int SLCUST_FILE = 18;
constexpr int SLCUSTU_FILE = 1013;
constexpr int CEADDR_FILE = 59;
constexpr int CEADDRU_FILE = 1012;
constexpr int CUSTOMER_SLOT = 1;
constexpr int LOOKUP_SLOT = 3;
constexpr int LINES = 5;
constexpr int LINE_WIDTH = 33;  // 32 characters and a NUL
// Order acceptance lines lie end to end in the extension's oa_address,
// whose 155 bytes hold lines 1 to 4 whole and 23 bytes of line 5.
constexpr int OA_STORED = 155;
constexpr int CUSTOMER_LINE_AT[LINES] = {20, 54, 88, 122, 156};
constexpr const char* DIVISION_TYPE = "009";
constexpr const char* TAX_IND_TYPE = "005";

// Field numbers of the form's fields as they are bound.
enum field_no : int {
    F_ADDRESS = 1,          // 1 to 5
    F_GEO = 6,
    F_SHIP_IN_CITY = 7,
    F_OA_ADDRESS = 8,       // 8 to 12
    F_OA_GEO = 13,
    F_OA_IN_CITY = 14,
    F_STORE = 15,
    F_DIVISION = 16,
    F_TAX_IND = 17,
};

// The screen's working copy of the geography.
struct geography {
    char address[LINES][LINE_WIDTH] = {};
    char geo[TAX_GEO_CODE] = {};
    char ship_in_city[2] = {};
    char oa[LINES][LINE_WIDTH] = {};
    char oa_geo[TAX_GEO_CODE] = {};
    char oa_in_city[2] = {};
    char store[11] = {};
    char division[11] = {};
    char tax_ind[11] = {};
};

char* header_line(ophead_row& h, int i) {
    char* lines[LINES] = {h.address1, h.address2, h.address3, h.address4, h.address5};
    return lines[i];
}

geography from_records(ophead_row& h, const ophead_x& x) {
    geography g;
    for (int i = 0; i < LINES; ++i) field_set(g.address[i], LINE_WIDTH, field_text(header_line(h, i), 32));
    char oa[LINES * LINE_WIDTH] = {};
    std::memcpy(oa, x.oa_address, OA_STORED);
    for (int i = 0; i < LINES; ++i) field_set(g.oa[i], LINE_WIDTH, field_text(oa + LINE_WIDTH * i, 32));
    field_set(g.geo, field_text(x.ship_to));
    field_set(g.ship_in_city, field_text(x.ship_to_in_city));
    field_set(g.oa_geo, field_text(x.order_acceptance));
    field_set(g.oa_in_city, field_text(x.ord_acc_in_city));
    field_set(g.store, field_text(x.store_code));
    field_set(g.division, field_text(x.division_code));
    field_set(g.tax_ind, field_text(x.customer_tax_ind));
    return g;
}

void to_records(const geography& g, ophead_row& h, ophead_x& x) {
    for (int i = 0; i < LINES; ++i) field_set(header_line(h, i), 34, field_text(g.address[i]));
    char oa[LINES * LINE_WIDTH] = {};
    for (int i = 0; i < LINES; ++i) std::memcpy(oa + LINE_WIDTH * i, g.oa[i], LINE_WIDTH);
    std::memcpy(x.oa_address, oa, OA_STORED);
    x.oa_address[OA_STORED - 1] = '\0';
    field_set(x.ship_to, field_text(g.geo));
    field_set(x.ship_to_in_city, field_text(g.ship_in_city));
    field_set(x.order_acceptance, field_text(g.oa_geo));
    field_set(x.ord_acc_in_city, field_text(g.oa_in_city));
    field_set(x.store_code, field_text(g.store));
    field_set(x.division_code, field_text(g.division));
    field_set(x.customer_tax_ind, field_text(g.tax_ind));
}

void bind(geography& g) {
    for (int i = 0; i < LINES; ++i) usefield(F_ADDRESS + i, "address", i + 1, g.address[i]);
    usefield(F_GEO, "geo_code", 0, g.geo);
    usefield(F_SHIP_IN_CITY, "ship_to_in_city", 0, g.ship_in_city);
    for (int i = 0; i < LINES; ++i) usefield(F_OA_ADDRESS + i, "oa_address", i + 1, g.oa[i]);
    usefield(F_OA_GEO, "oa_geo_code", 0, g.oa_geo);
    usefield(F_OA_IN_CITY, "ord_acc_in_city", 0, g.oa_in_city);
    usefield(F_STORE, "store_code", 0, g.store);
    usefield(F_DIVISION, "division_code", 0, g.division);
    usefield(F_TAX_IND, "customer_tax_ind", 0, g.tax_ind);
}

bool blank(const char* s) { return rtrim(s).empty(); }

// F2 on a ship-to field: the delivery address of a customer.
void ship_to_from_customer(geography& g, int handle, const ophead_row& h) {
    char code[16] = {};
    std::snprintf(code, sizeof code, "%.8s", h.customer);
    slcust_row chosen{};
    if (!cust_browse(handle, code, fmsg("customers").c_str(), 2, 0, "", 0, 0, 0, &chosen)) return;
    std::vector<char> row(sizeof(slcust_row));
    slcust_x x{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.8s", code);
    FXMarkColumns(SLCUST_FILE, SLCUSTU_FILE);
    if (!FileReadx(SLCUST_FILE, LOOKUP_SLOT, -1, 'D', 1, key, 0, row.data(), &x, 0, static_cast<int>(row.size()),
                   sizeof x)) {
        fpopmsg(errcode == LOCKED ? "record_locked" : "no_such_record", code);
        return;
    }
    addr_postcode_fmt(row.data(), "O");
    for (int i = 0; i < LINES; ++i)
        field_set(g.address[i], LINE_WIDTH, field_text(row.data() + CUSTOMER_LINE_AT[i], 32));
    field_set(g.geo, field_text(x.geo_code));
    field_set(g.ship_in_city, field_text(x.in_city_ind));
}

// F2 on an order acceptance field: a general address.
void acceptance_from_address(geography& g) {
    char code[12] = {};
    ceaddr_row chosen{};
    if (!code_name_browse(code, &chosen, nullptr) || blank(code)) return;
    ceaddr_row row{};
    ceaddr_x x{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", code);
    FXMarkColumns(CEADDR_FILE, CEADDRU_FILE);
    if (!FileReadx(CEADDR_FILE, LOOKUP_SLOT, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x)) {
        fpopmsg("no_such_record", code);
        return;
    }
    const char* lines[LINES] = {row.address1, row.address2, row.address3, row.address4, row.address5};
    for (int i = 0; i < LINES; ++i) field_set(g.oa[i], LINE_WIDTH, field_text(lines[i], 32));
    field_set(g.oa_geo, field_text(x.geo_code));
    field_set(g.oa_in_city, field_text(x.in_city_ind));
}

void browse_on(int field, geography& g, int handle, const ophead_row& h) {
    if (field >= F_ADDRESS && field <= F_SHIP_IN_CITY) {
        ship_to_from_customer(g, handle, h);
    } else if (field >= F_OA_ADDRESS && field <= F_OA_IN_CITY) {
        acceptance_from_address(g);
    } else if (field == F_STORE) {
        gen_addr_browse(g.store);
    } else if (field == F_DIVISION) {
        narr_code_browse(DIVISION_TYPE, g.division, nullptr);
    } else if (field == F_TAX_IND) {
        narr_code_browse(TAX_IND_TYPE, g.tax_ind, nullptr);
    } else {
        fpopmsg("invalid_browse");
    }
}

// Validates an address through the tax library: true when it gets a geo
// code (written into geo).
bool validated(const char lines[LINES][LINE_WIDTH], char* geo) {
    char part1[TAX_POSTCODE_PART] = {}, part2[TAX_POSTCODE_PART] = {};
    const std::string layout(rtrim(syskey_get("POSTCODE", "10")));
    SetPostCode(lines[4], part1, part2, layout.c_str());
    char work[256] = {};
    ValidAddress(lines[1], lines[2], lines[3], part1, part2, geo, -1, work);
    return !blank(geo);
}

// The checks of F9 in their order; the field to go back to, or 0.
int accept_fault(geography& g, const slcust_x& customer) {
    if (!blank(g.store)) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", std::string(rtrim(g.store)).c_str());
        ceaddr_row row{};
        if (!FileRead(CEADDR_FILE, LOOKUP_SLOT, 'D', 1, key, 0, &row, 0)) {
            fpopmsg("bad_store_code", g.store);
            return F_STORE;
        }
    }
    if (!blank(g.division) && !narr_code_check(DIVISION_TYPE, g.division, 1, 1)) return F_DIVISION;
    if (!blank(g.tax_ind) && !narr_code_check(TAX_IND_TYPE, g.tax_ind, 1, 1)) return F_TAX_IND;
    const std::string country(rtrim(field_text(customer.country_ind)));
    const std::string home(rtrim(syskey_get("COUNTRY", "00")));
    if (country != home) return 0;
    if (!validated(g.address, g.geo)) {
        fpopmsg("bad_ship_to");
        return F_ADDRESS;
    }
    bool acceptance = !blank(g.oa_geo);
    for (int i = 0; i < LINES && !acceptance; ++i) acceptance = !blank(g.oa[i]);
    if (acceptance && !validated(g.oa, g.oa_geo)) {
        fpopmsg("bad_order_acpt");
        return F_OA_ADDRESS;
    }
    return 0;
}

}  // namespace

int order_addr_tax(ophead_row* header, ophead_x* header_x, int customer_handle, int mode) {
    const errcode_kept kept;
    if (!header || !header_x) return 0;
    const app_context_scope app("op", "order_entry", 0);
    openform("ship_to_address");
    ophead_row h = *header;
    ophead_x x = *header_x;
    slcust_row customer{};
    slcust_x customer_x{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.8s", h.customer);
    FXMarkColumns(SLCUST_FILE, SLCUSTU_FILE);
    FileReadx(SLCUST_FILE, CUSTOMER_SLOT, -1, 'D', 1, key, 0, &customer, &customer_x, 0, sizeof customer,
              sizeof customer_x);
    geography g = from_records(h, x);

    if (mode != -1) {
        for (int i = 0; i < LINES; ++i) putarray("ship_to_address", "address", i + 1, g.address[i]);
        fkeys(fnkey_prompt({"1"}));
        allowkey({1, 0});
        WRecordSourceLocation("GETKEY", "order_addr_tax", __LINE__);
        getkey();
        allowkey({0});
        closform("ship_to_address");
        return -1;
    }

    putfield("ship_to_address", "ship_to_in_city_p", fmsg("in_city_prompt"));
    putfield("ship_to_address", "ord_acc_in_city_p", fmsg("in_city_prompt"));
    int result = 0;
    int start = F_ADDRESS;
    for (;;) {
        bind(g);
        fkeys(fnkey_prompt({"1", "2", "9"}));
        allowkey({1, 2, 9, 0});
        WRecordSourceLocation("GET", "order_addr_tax", __LINE__);
        const int key_pressed = newget(start, 0);
        allowkey({0});
        start = fieldnum > 0 ? fieldnum : F_ADDRESS;
        if (key_pressed == 1) break;
        if (key_pressed == 2) {
            browse_on(fieldnum, g, customer_handle, h);
            continue;
        }
        if (key_pressed != 9) {
            start = F_ADDRESS;
            continue;
        }
        const int fault = accept_fault(g, customer_x);
        if (fault) {
            start = fault;
            continue;
        }
        to_records(g, h, x);
        *header = h;
        *header_x = x;
        result = -1;
        break;
    }
    closform("ship_to_address");
    return result;
}
