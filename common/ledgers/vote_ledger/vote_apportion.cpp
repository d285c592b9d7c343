/*
 * Lets a clerk accept the amounts of an apportionment work table or change them row by row on a
 * form. The table is the working copy: an edit is written to its row at once, and the totals and
 * the paging read the rows again. The control total is therefore taken before the first change,
 * and giving up at the last question means writing the original amounts back. The key that ends
 * the dialogue is both returned and left in gotkey.
 */
#include "common/ledgers/vote_ledger/vote_apportion.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/db/discrete_scope.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "tables/vote_ledger.h"

namespace {

// Left-aligned in 20 columns with two decimals: 70 becomes "70.00" and 15 blanks, which is why the
// messages trim it.
std::string money(double v) {
    char text[48];
    std::snprintf(text, sizeof text, "%-20.2f", v);
    return text;
}

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The keys of the table's rows in key order.
std::vector<std::string> row_keys(int handle) {
    std::vector<std::string> keys;
    vlapport_row row{};
    char key[64] = {};
    // A negative status ends the walk, so an empty table gives an empty list.
    for (int s = ARead(handle, DBI_FIRST, key, 1, 0, &row, sizeof row); s >= 0;
         s = ARead(handle, DBI_NEXT, key, 1, 0, &row, sizeof row))
        keys.emplace_back(row.ap_key, strnlen(row.ap_key, sizeof row.ap_key));
    return keys;
}

bool read_row(int handle, const std::string& k, vlapport_row* row, int lock) {
    char key[64];
    std::snprintf(key, sizeof key, "%s", k.c_str());
    return ARead(handle, DBI_EQUAL, key, 1, lock, row, sizeof *row) >= 0;
}

// vl_apportion_ask: accept the system's apportionment (9) or change it (4).
int ask() {
    allowkey({4, 9});
    const int key = poplist({fmsg("accept_system"), fmsg("F9_or_F4")});
    allowkey({});
    return key;
}

// vl_apportion_accept: keep the changes (9) or not (1).
int accept() {
    allowkey({1, 9});
    const int key = poplist({fmsg("accept_changes"), fmsg("F9_or_F1")});
    allowkey({});
    return key;
}

void put_row(int element, const vlapport_row* row) {
    if (!row) {
        for (const char* f : {"vote_account", "nom_account", "original", "maximum", "line_amount", "vat_indicator"})
            putarray("apportion", f, element, "");
        return;
    }
    putarray("apportion", "vote_account", element, text_of(row->vote_account, sizeof row->vote_account));
    putarray("apportion", "nom_account", element, text_of(row->nom_account, sizeof row->nom_account));
    putarray("apportion", "original", element, money(row->original));
    putarray("apportion", "maximum", element, money(row->maximum));
    putarray("apportion", "line_amount", element, money(row->line_amount));
    char vat[8];
    if (row->vat_indicator == 0)
        std::snprintf(vat, sizeof vat, "G");
    else
        std::snprintf(vat, sizeof vat, "%-1.1d", row->vat_indicator);
    putarray("apportion", "vat_indicator", element, vat);
    // These two are single fields, not array elements, so they show the last row put on the page;
    // a blanked element returns earlier and leaves them alone.
    putfield("apportion", "code", text_of(row->code, sizeof row->code), "invoice",
             text_of(row->invoice, sizeof row->invoice));
}

// vl_apportion_page: the rows from index first_row on the visible array
// elements.
void show_page(int handle, const std::vector<std::string>& keys, size_t first_row, int elements) {
    for (int e = 1; e <= elements; ++e) {
        const size_t i = first_row + static_cast<size_t>(e - 1);
        vlapport_row row{};
        if (i < keys.size() && read_row(handle, keys[i], &row, 0))
            put_row(e, &row);
        else
            put_row(e, nullptr);
    }
}

void show_totals(int handle, double control) {
    putfield("apportion", "user_total", money(vl_apportion_total(handle)), "control_total", money(control));
}

// The amounts put back; a row that keeps its changed amount is told, as
// its caller would post it. Here and in the edit every write of the table
// commits by itself: the vote posting asks its clerk inside its own
// transaction, and the work directory's store, which every clerk's work
// tables share, is not to be held meanwhile.
void reset(int handle) {
    for (const auto& k : row_keys(handle)) {
        vlapport_row row{};
        // Declared outside the scope below so that the pop-up comes after the write has ended,
        // with nothing held while the clerk reads it.
        int written = 0;
        {
            dbi_discrete_scope work_writes;
            if (!read_row(handle, k, &row, 1)) continue;
            row.line_amount = row.original;
            written = ARewrite(handle, &row, sizeof row, 0);
        }
        if (written < 0) fpopmsg("apportion_write_failed", text_of(row.ap_key, sizeof row.ap_key), written);
    }
}

// vl_apportion_edit: the changes until F1 with the totals agreeing, then
// the question whether to keep them.
int edit(int handle) {
    int first = 1, last = 1;
    arraylim("vote_account", &first, &last);
    const int elements = last - first + 1 > 0 ? last - first + 1 : 1;
    // Fixed before any change, since an edit alters the rows that the total is summed from.
    const double control = pellround(vl_apportion_total(handle), 2);
    const std::vector<std::string> keys = row_keys(handle);
    // The loop indexes keys without a check and needs at least one row.
    if (keys.empty()) return accept();
    size_t page = 0;
    int element = 1;
    show_page(handle, keys, page, elements);
    for (;;) {
        const size_t index = page + static_cast<size_t>(element - 1);
        show_totals(handle, control);
        fkeys(fmsg("list_13678"));
        allowkey({1, 3, 6, 7, 8});
        vlapport_row row{};
        // Read afresh each turn, so the field starts from the stored amount, also after a refused
        // entry.
        read_row(handle, keys[index], &row, 0);
        double amount = row.line_amount;
        usefield(1, "line_amount", element, &amount);
        const int key = get(1);
        allowkey({});
        // Magnitudes are compared, so a negative line works too: -70 passes under a maximum of
        // -100. The continue drops the key along with the amount, so F8 on a refused entry does
        // not move on.
        if (std::fabs(amount) > std::fabs(row.maximum)) {
            fpopmsg("greater_than", std::string(trim(money(amount))), std::string(trim(money(row.maximum))));
            putarray("apportion", "line_amount", element, money(row.line_amount));
            continue;
        }
        const double kept = row.line_amount;
        int written = 0;
        {
            dbi_discrete_scope work_writes;
            // Read again with the lock, so the rewrite carries the row's other fields as they are
            // now, not as they were before the clerk typed.
            if (read_row(handle, keys[index], &row, 1)) {
                row.line_amount = amount;
                written = ARewrite(handle, &row, sizeof row, 0);
            }
        }
        if (written < 0) {
            // The screen shows what the row holds, as the totals do.
            fpopmsg("apportion_write_failed", text_of(row.ap_key, sizeof row.ap_key), written);
            amount = kept;
        }
        putarray("apportion", "line_amount", element, money(amount));
        switch (key) {
        case 1:
            // Comparing doubles for equality works because both sides went through the same
            // rounding: against 100.00 a sum of 100.004 agrees and 100.01 does not. While they
            // differ the loop goes on.
            if (pellround(vl_apportion_total(handle), 2) == control) return accept();
            fpopmsg("control_total", std::string(trim(money(vl_apportion_total(handle)))),
                    std::string(trim(money(control))));
            break;
        case 3:
            page = 0;
            element = 1;
            show_page(handle, keys, page, elements);
            break;
        case 6:
            // With 12 rows on 5 elements the page start goes 0, 5, 10; 15 would be past the end,
            // so the bell sounds. Going back to element 1 keeps the index within the keys.
            if (page + static_cast<size_t>(elements) < keys.size()) {
                page += static_cast<size_t>(elements);
                element = 1;
                show_page(handle, keys, page, elements);
            } else {
                bell();
            }
            break;
        case 7:
            if (element > 1)
                --element;
            else
                bell();
            break;
        case 8:
            // The second test stops the cursor at the last row when the page is only partly
            // filled.
            if (element < elements && index + 1 < keys.size())
                ++element;
            else
                bell();
            break;
        default: break;
        }
    }
}

}  // namespace

double vl_apportion_total(int handle) {
    double total = 0;
    vlapport_row row{};
    char key[64] = {};
    // Rounding is left to the callers: three rows of 33.333 make 99.999, hence 100.00, where
    // rounding each row first would give 99.99.
    for (int s = ARead(handle, DBI_FIRST, key, 1, 0, &row, sizeof row); s >= 0;
         s = ARead(handle, DBI_NEXT, key, 1, 0, &row, sizeof row))
        total += row.line_amount;
    return total;
}

int vl_apportion(int handle) {
    app_context_scope app("vl", "apportion", 0);
    int key = ask();
    if (key == 4) {
        openform("apportion");
        key = edit(handle);
        // Edits are already in the table by now, so any key but 9 has to undo them. F9 at the
        // first question skips this block, as nothing has changed.
        if (key != 9) reset(handle);
        closform("apportion");
    }
    gotkey = key;
    return key;
}
