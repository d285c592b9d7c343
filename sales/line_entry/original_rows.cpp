/*
 * Fills form rows in two passes: the first collects the distinct original line keys still to be
 * shown, the second combines the order lines behind each key and puts the result on the next row.
 * Comment lines get their few cells here, other lines go through oi_put_line_array.
 */
#include "sales/line_entry/original_rows.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/orders/order_sections/order_sections.h"
#include "common/orders/original_orders/original_lines.h"
#include "common/orders/original_orders/original_orders.h"
#include "platform/base/strings.h"
#include "platform/screen/forms.h"
#include "records/services/using.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_entry/line_entry_internal.h"
#include "tables/original_orders.h"
#include "tables/sales_orders.h"

void oo_show_lines(int first_row, int last_row, int margin_switch, int line_handle, char order_status,
                   const char* order_number, order_decimal_formats& formats, int after_line, int units_switch,
                   int view, int oo_handle) {
    char base[11];
    // A derived order is reduced to its base and padded to ten characters, the width of the order
    // part of a key: "ORD1/1" looks up "ORD1".
    std::snprintf(base, sizeof base, "%-10.10s", oo_base_of(order_number).c_str());
    // The original lines of the base order in key order, after after_line.
    std::vector<std::string> keys;
    for (const oporigx_row& r : oo_rows_with_key(oo_handle, 2, base, true)) {
        const std::string key(field_text(r.original_key, 14));
        if (key.size() < 14 || std::atoi(key.substr(10).c_str()) <= after_line) continue;
        // Split lines repeat their original key. Comparing with the last key is enough, as key
        // order puts equal keys side by side.
        if (keys.empty() || keys.back() != key) keys.push_back(key);
    }
    const bool sections = using_da0277() != 0;
    const char* form = oi_line_form_name();
    int row = first_row;
    for (const std::string& key : keys) {
        if (row > last_row) break;
        opdet_row line{};
        opdet_x x{};
        char first[16] = {}, next[16] = {}, back = ' ';
        // A key that does not combine is skipped before row is raised, so it leaves no gap on the
        // form.
        if (!oo_line_combine(key.c_str(), oo_handle, line_handle, line, first, next, &back, x)) continue;
        if (line.line_type[0] == 'C') {
            putarray(form, "warehouse", row, rtrim(field_text(line.warehouse)));
            putarray(form, "description2", row, rtrim(field_text(line.long_description)));
            putarray(form, "lineno", row, trim(key.substr(10)));
            std::string section;
            char section_key[OO_SECTION_KEY + 1] = {};
            if (sections && sect_of_original_line(oo_handle, key.c_str(), section_key))
                section = std::string(rtrim(std::string_view(section_key).substr(10)));
            // Put even when empty, so the cell does not keep the section of a line shown there
            // earlier.
            putarray(form, "section", row, section);
        } else {
            opdetl_row legal{};
            line_read_legal(line, legal);
            oi_put_line_array(units_switch, line, formats, row, margin_switch, order_status, legal, view, x, -1);
            if (back != ' ') putarray(form, "back_ind", row, std::string(1, back));
        }
        char slot[ROW_KEY_SIZE];
        std::snprintf(slot, sizeof slot, "%.14s", key.c_str());
        oi_row_key_slot(row, slot, ROW_SLOT_PUT);
        ++row;
    }
}
