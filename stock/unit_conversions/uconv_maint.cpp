// The unit conversion maintenance: the product screen, the to-unit entry
// and the edit of one conversion with its reverse.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "stock/unit_conversions/uconv_session.h"
#include "tables/units.h"

namespace {

constexpr const char* UNIT = "uconv_maint.cpp";

// The tables in the order they are opened.
struct table_slot {
    const char* name;
    bool writable;
    int uconv_tables::*handle;
};
constexpr table_slot TABLES[] = {
    {"stunitp.m", true, &uconv_tables::conv},
    {"stunitp.m", true, &uconv_tables::reverse},
    {"stunitd.m", false, &uconv_tables::units},
    {"stock.m", false, &uconv_tables::stock},
};

// Closes the tables that are open; the status of the last close. They
// serve the whole maintenance, opened at its start.
int close_tables(uconv_tables& t) {
    int status = 0;
    for (const table_slot& slot : TABLES) {
        int& h = t.*slot.handle;
        if (h >= 0) status = dbi_close(h, 0);
        h = -1;
    }
    return status;
}

// A number as the edit fields show it: decimals digits, or for -1 up to
// six with the trailing zeros dropped.
std::string number_text(double value, int decimals) {
    if (decimals >= 0) return encnum(value, decimals);
    std::string t = encnum(value, 6);
    if (t.find('.') != std::string::npos) {
        while (t.back() == '0') t.pop_back();
        if (t.back() == '.') t.pop_back();
    }
    return t;
}

// The unit's row (blank when it has none).
stunitd_row unit_row(const uconv_session& s, const char* code) {
    stunitd_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-6.6s", code);
    const int saved = errcode;
    if (ARead(s.tables.units, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) row = stunitd_row{};
    errcode = saved;
    return row;
}

// The decimals of a unit: its digit, -1 when it has none.
int unit_decimals(const stunitd_row& row) {
    const char d = row.no_of_decs[0];
    return d >= '0' && d <= '9' ? d - '0' : -1;
}

// The numeric field format of a unit's quantities: "N20." and its digit.
std::string unit_format(const stunitd_row& row) {
    const int d = unit_decimals(row);
    return d < 0 ? std::string("N20.") : "N20." + std::to_string(d);
}

void prompt(std::initializer_list<int> keys, const char* line) {
    keys_allow_only(keys);
    keys_apply();
    fkeys(fmsg(line));
}

// The product screen: true with the product of an existing stock record
// in the session, false when the clerk leaves with F1.
bool select_product(uconv_session& s) {
    openform("product_selection");
    for (;;) {
        prompt({1, 2, 9}, "list_129");
        usefield(1, "warehouse", 0, s.warehouse, "S2");
        usefield(2, "product", 0, s.product, "S20");
        WRecordSourceLocation("NEWGET", UNIT, __LINE__);
        const int k = newget(1, 0);
        std::snprintf(s.work_key, sizeof s.work_key, "%-2.2s%-20.20s%-6.6s%-6.6s%-1.1s", s.warehouse, s.product, "",
                      "", "");
        if (k == 1) {
            closform("product_selection");
            return false;
        }
        bool chosen = k == 9 || k == 0;
        if (k == 2) chosen = uconv_product_lookup(s);
        if (!chosen) continue;
        char stock_key[UCONV_STOCK_KEY + 1];
        uconv_stock_key(s, stock_key);
        if (!uconv_product_exists(s.tables, stock_key)) {
            fpopmsg("invalid_product", rtrim(stock_key));
            continue;
        }
        closform("product_selection");
        return true;
    }
}

// The to-unit entry: true when a to-unit was taken and its conversion and
// reverse are held, false when the clerk leaves with F1.
bool to_unit_entry(uconv_session& s) {
    for (;;) {
        prompt({1, 2, 9}, "list_129");
        usefield(1, "to_unit", 0, s.to_unit, "S6");
        WRecordSourceLocation("NEWGET", UNIT, __LINE__);
        const int k = newget(1, 0);
        if (k == 1) return false;
        bool take = k == 9 || k == 0;
        if (k == 2) {
            take = uconv_to_unit_lookup(s);
            if (take) putfield("", "to_unit", s.to_unit);
        }
        if (take && uconv_lock_pair(s)) return true;
    }
}

// The edit fields of a conversion.
struct edit_fields {
    char factor[21] = {};
    char from_to_to[21] = {};
    char to_to_from[21] = {};
    char method[2] = {};
};

// Checks the fields and puts their values into the conversion; the field
// of the first fault (after its pop-up), 0 when all are right.
int check_fields(uconv_session& s, const edit_fields& f) {
    const double factor = numval(f.factor);
    const double from_to_to = numval(f.from_to_to);
    const double to_to_from = numval(f.to_to_from);
    if (!(factor > 0)) {
        fpopmsg("invalid_factor");
        return 1;
    }
    if (from_to_to < 0) {
        fpopmsg("invalid_ftot_break");
        return 2;
    }
    if (to_to_from < 0) {
        fpopmsg("invalid_ttof_break");
        return 3;
    }
    const char op = f.method[0];
    if (op != '*' && op != '/' && op != 'R') {
        fpopmsg("invalid_op", f.method);
        return 4;
    }
    s.conv.factor = factor;
    s.conv.from_to_to_break = from_to_to;
    s.conv.to_to_from_break = to_to_from;
    s.conv.conv_operator[0] = op;
    s.conv.conv_operator[1] = '\0';
    return 0;
}

// Edits the held conversion until F1, F5 or a save; both rows are let go
// at its end.
void edit_conversion(uconv_session& s) {
    const stunitd_row from = unit_row(s, s.from_unit);
    const stunitd_row to = unit_row(s, s.to_unit);
    edit_fields f;
    if (!s.is_new) {
        field_set(f.factor, number_text(s.conv.factor, -1));
        field_set(f.from_to_to, number_text(s.conv.from_to_to_break, unit_decimals(from)));
        field_set(f.to_to_from, number_text(s.conv.to_to_from_break, unit_decimals(to)));
        field_set(f.method, field_text(s.conv.conv_operator));
    }
    putfield("", "to_unit", s.to_unit, "to_unit2", s.to_unit, "to_unit_desc", field_text(to.description));
    int start = 1;
    bool first_pass = s.is_new;
    for (;;) {
        if (s.is_new) prompt({1, 9}, "list_19");
        else prompt({1, 5, 9}, "list_159");
        usefield(1, "conversion_factor", 0, f.factor, "N20.");
        usefield(2, "from_to_to_break", 0, f.from_to_to, unit_format(from));
        usefield(3, "to_to_from_break", 0, f.to_to_from, unit_format(to));
        usefield(4, "conversion_method", 0, f.method, "S1");
        WRecordSourceLocation("NEWGET", UNIT, __LINE__);
        const int k = newget(start, first_pass ? 1 : 0);
        first_pass = false;
        if (k == 1) {
            if (s.is_new) uconv_erase_pair(s);
            break;
        }
        if (k == 5) {
            keys_allow_only({1, 5});
            keys_apply();
            if (poplist({fmsg("confirm_delete", rtrim(s.to_unit))}) == 5) {
                uconv_erase_pair(s);
                break;
            }
            continue;
        }
        if (k != 9) {
            start = 1;
            continue;
        }
        start = check_fields(s, f);
        if (start != 0) continue;
        if (uconv_save(s) < 0) {
            start = 1;
            continue;
        }
        break;
    }
    putfield("", "to_unit2", "", "to_unit_desc", "", "conversion_factor", "", "from_to_to_break", "",
             "to_to_from_break", "", "conversion_method", "");
    uconv_unlock_pair(s);
}

// The conversions of the chosen product, one to-unit after the other.
void product_conversions(uconv_session& s) {
    openform("conv_details");
    putfield("", "for", fmsg("for"), "warehouse", s.warehouse, "product", s.product, "from_unit", s.from_unit);
    while (to_unit_entry(s)) {
        edit_conversion(s);
        s.to_unit[0] = '\0';
        s.conv = stunitp_row{};
        s.reverse = stunitp_row{};
        putfield("", "to_unit", "");
    }
    closform("conv_details");
}

}  // namespace

int uconv_open(const char* table, bool writable, int* handle) {
    char path[256] = {};
    std::snprintf(path, sizeof path, "%s", syskey_get("STFILESDD", "00"));
    s_rspace(path);
    PathEndSlash(path);
    std::strncat(path, table, sizeof path - std::strlen(path) - 1);
    *handle = -1;
    const int h = AOpen(path, nullptr, writable ? 1 : 0, handle, writable ? 1 : 0, 0);
    if (h < 0) *handle = -1;
    return h;
}

int uconv_maint(const char* from_unit) {
    app_context_scope app("st", "unit_conversions", 10);
    uconv_session s;
    field_set(s.from_unit, std::string_view(from_unit ? from_unit : "").substr(0, UCONV_UNIT));
    for (const table_slot& slot : TABLES) {
        if (uconv_open(slot.name, slot.writable, &(s.tables.*slot.handle)) < 0) {
            const int status = errcode;
            fpopmsg("uconv_open_failed", slot.name, status);
            close_tables(s.tables);
            return errcode = status;
        }
    }
    while (select_product(s)) product_conversions(s);
    return errcode = close_tables(s.tables);
}
