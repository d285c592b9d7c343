/*
 * Follows a line key through its original-order record to the section key, and from there to the
 * section row, whose columns become trimmed strings. sect_print_fields builds on that lookup and
 * ignores its answer, since blank texts are what a line in no section should print.
 */
#include "common/orders/order_sections/section_fields.h"

#include <cstdio>
#include <string_view>

#include "common/orders/order_sections/order_sections.h"
#include "common/orders/original_orders/original_orders.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "tables/original_orders.h"
#include "tables/sales_orders.h"

bool sect_line_texts_of(const char* line_key, sect_line_texts& out) {
    // Cleared before the first return, so that a false answer leaves no texts of an earlier line
    // in out.
    out = sect_line_texts{};
    // Stands ahead of the switch question, the opens and the reads, since each of them may change
    // errcode.
    errcode_kept kept;
    if (!using_da0277()) return false;
    const int oo_handle = FileOpen(OPORIGX_FILE, 1);
    const int sect_handle = FileOpen(OPSECT_FILE, 1);
    if (oo_handle < 0 || sect_handle < 0) return false;
    char section_key[OO_SECTION_KEY + 1] = {};
    if (sect_key_of_line(oo_handle, line_key, section_key) != -1) return false;
    // sect_read needs a key buffer of OO_KEY_BUFFER bytes, so the section key is copied into one.
    char key[OO_KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%s", section_key);
    opsect_row row{};
    if (sect_read(1, 1, sect_handle, key, &row) != -1) return false;
    const auto text = [](const char* f, size_t n) { return std::string(rtrim(field_text(f, n))); };
    out.code = text(row.section_code, sizeof row.section_code);
    out.description[0] = text(row.description1, sizeof row.description1);
    out.description[1] = text(row.description2, sizeof row.description2);
    out.description[2] = text(row.description3, sizeof row.description3);
    out.description[3] = text(row.description4, sizeof row.description4);
    out.status = text(row.status, sizeof row.status);
    out.promise = text(row.promise_date, sizeof row.promise_date);
    out.due = text(row.due_date, sizeof row.due_date);
    out.shipped = text(row.shipped_date, sizeof row.shipped_date);
    return true;
}

void sect_print_fields(const opdet_row& line, std::vector<std::pair<std::string, std::string>>& fields) {
    char line_key[OO_LINE_KEY + 1];
    // The precision stops the copy after the 14 key characters, so the field needs no NUL of its
    // own.
    std::snprintf(line_key, sizeof line_key, "%.14s", line.line_key);
    sect_line_texts t;
    sect_line_texts_of(line_key, t);
    // Pushed even when no section was found, so the field names and their order are the same for
    // each line.
    fields.push_back({"section", t.code});
    fields.push_back({"sect_desc1", t.description[0]});
    fields.push_back({"sect_desc2", t.description[1]});
    fields.push_back({"sect_desc3", t.description[2]});
    fields.push_back({"sect_desc4", t.description[3]});
    fields.push_back({"sect_status", t.status});
    fields.push_back({"sect_prom", t.promise});
    fields.push_back({"sect_due", t.due});
    fields.push_back({"sect_ship", t.shipped});
}
