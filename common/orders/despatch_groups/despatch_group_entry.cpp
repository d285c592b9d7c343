// The detail entry screen of a despatch group.
#include <cstdio>
#include <cstring>

#include "common/orders/despatch_groups/despatch_groups.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"

namespace {

// The order and code fields of each kind.
struct kind_fields {
    const char* order;
    const char* item;  // null for whole orders
};
// Indexed by mode - 1, so the rows must stay in the order DG_ORDERS, DG_SECTIONS, DG_LINES.
constexpr kind_fields kinds[] = {
    {"order_no", nullptr}, {"section_order_no", "section"}, {"line_no_order_no", "line_no"}};

}  // namespace

// Loops over one screenful at a time: pick or type rows, check them, write them. F1 ends it, and
// the result is the number of details written over all screenfuls.
int dg_detail_entry(int handle, const char* group) {
    if (!using_da0282()) return 0;
    if (openform("detail_entry") < 0) return 0;
    const int lim = arraylim("order_no");
    // The screen may show fewer rows than DG_ENTRY_ROWS, but never more are used, because entries
    // has just that many.
    const int rows = std::min(lim > 0 ? lim : DG_ENTRY_ROWS, DG_ENTRY_ROWS);
    putfield("detail_entry", "group_number", std::string(rtrim(field_text(group, std::strlen(group)))));
    int mode = DG_ORDERS;
    int written = 0;
    dg_entry_row entries[DG_ENTRY_ROWS];
    bool fresh = true;
    int start = 1;
    for (;;) {
        const kind_fields& k = kinds[mode - 1];
        if (fresh) {
            for (dg_entry_row& e : entries) e = dg_entry_row{};
            for (const kind_fields& other : kinds)
                for (int i = 1; i <= rows; ++i) {
                    putarray("detail_entry", other.order, i, "");
                    if (other.item) putarray("detail_entry", other.item, i, "");
                }
            start = 1;
            fresh = false;
        }
        // The fields of the kind, row by row: order then code.
        int n = 0;
        for (int i = 0; i < rows; ++i) {
            usefield(++n, k.order, i + 1, entries[i].order);
            if (k.item) usefield(++n, k.item, i + 1, entries[i].item);
        }
        fkeys(fnkey_prompt({"f1_f2_f6_f9"}));
        allowkey({1, 2, 6, 9, 0});
        const int key = newget(start);
        if (key == 1) break;
        const int per_row = k.item ? 2 : 1;
        // fieldnum counts fields from 1 across the rows. With sections (two fields a row) field 6
        // lies in row index 2; three choices from there fill rows 2 to 4, and the cursor goes to
        // field 5 * 2 + 1 = 11, or to the last row if that comes first.
        if (key == 2) {
            // The choices fill the rows from the cursor's down.
            const int from = fieldnum > 0 ? (fieldnum - 1) / per_row : 0;
            const int filled = dg_detail_pick(mode, entries, from, rows);
            useform("detail_entry");
            start = (std::min(from + filled, rows - 1)) * per_row + 1;
            continue;
        }
        if (key != 6 && key != 9) continue;
        int failing = 0;
        if (!dg_detail_check(&failing, mode, handle, group, entries, rows)) {
            // failing is a row index from 0, so row 2 with two fields puts the cursor on field 5,
            // the order of that row.
            start = failing * per_row + 1;
            continue;
        }
        const int added = dg_detail_add(mode, handle, group, entries, rows);
        // fresh is still false here, so the typed rows stay on the screen for another try.
        if (added < 0) {
            fpopmsg("dg_detail_not_written", std::to_string(errcode).c_str());
            continue;
        }
        written += added;
        fresh = true;
        // F9 stays with the same kind for the next screenful, while F6 moves on from orders to
        // sections to lines and round again.
        if (key == 6) {
            mode = mode == DG_LINES ? DG_ORDERS : mode + 1;
            if (dg_has_order(group, "")) {
                fpopmsg("dg_picked");
                mode = DG_ORDERS;
            }
        }
    }
    closform("detail_entry");
    return written;
}
