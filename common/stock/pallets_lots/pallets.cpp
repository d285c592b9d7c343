// Pallets of a receipt: the work table of the pallets, the pallet browse
// and screen, pallet numbers by mask, and the automatic spread of a
// quantity over pallets.
#include "common/stock/pallets_lots/pallets.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/stock/pallets_lots/queue_attr.h"
#include "common/stock/stock_status/stock_status.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/discrete_scope.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/extensions/stock_services.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "tables/extensions_stock.h"
#include "tables/stock.h"

namespace {

constexpr int ROW = static_cast<int>(sizeof(pallet_row));
constexpr int NUMBER_LENGTH = PALLET_NUMBER_SIZE - 1;
// A search for a free number gives up after this many numbers, whatever
// the mask's counter positions could still give.
constexpr long NUMBER_SEARCH_LIMIT = 1000000;

// The work table of the run and the browse's switch.
struct pallet_state {
    // Stays set when mode 2 drops the table, so the next table is made under the same name.
    char path[320] = {};
    // True from the make to the drop. A table that is merely closed still counts as created, and
    // its rows are there when it is opened again.
    bool created = false;
    int handle = -1;
    // Set by pallet_entry alone and kept until its next call.
    bool duplicates_allowed = false;
    int dp = -1;  // quantity decimals of the receipt; STQTYDEC before one
};
// One static object for the whole process: the functions here share one work table, so two
// receipts cannot list pallets side by side in it.
pallet_state& state() {
    static pallet_state s;
    return s;
}

std::string trimmed(const char* text) { return std::string(rtrim(text ? text : "")); }

// The quantity in units of its last decimal, so that spreading works on whole numbers. The
// rounding matters: 0.29 times 100 is 28.999999999999996 in binary, and becomes 29.
double steps_of(double quantity, int dp) { return pellround(quantity * std::pow(10.0, dp), 0); }

// Pads or cuts the number to the 20 characters of the key, so a trimmed and a padded number find
// the same row. out must hold RECORD_KEY_MAX + 1 bytes.
void number_key(char* out, const char* number) { std::snprintf(out, RECORD_KEY_MAX + 1, "%-20.20s", number); }

bool listed(const char* number) {
    const int h = pallet_table(0, 1);
    if (h < 0) return false;
    char key[RECORD_KEY_MAX + 1];
    number_key(key, number);
    return dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0;
}

std::string qty_text(double q, int dp) {
    char out[32];
    std::snprintf(out, sizeof out, "%20.*f", dp, q);
    return out;
}
std::string qty_short(double q, int dp) {
    char out[32];
    std::snprintf(out, sizeof out, "%.*f", dp, q);
    return out;
}

// Makes the work table at path; 0, or the status of the failed make.
// The receipt that lists its pallets runs inside its caller's transaction
// and asks its clerk between the pallets: every write of the work table
// (here and below) commits at once by itself (dbi_discrete_scope), so
// that the work directory's store, which every clerk's work tables share,
// is never held while the clerk types.
int pallet_table_made(const char* path) {
    dbi_discrete_scope work_writes;
    // The key is the first 20 bytes of the row, so the number has to stay the first member of
    // pallet_row.
    return dbi_create(path, 0, ROW, -1, 1, {{0, NUMBER_LENGTH}});
}

// Takes out the pallets written by an automatic generation that failed.
void take_back(const std::vector<std::string>& numbers) {
    const int h = pallet_table(0, 1);
    dbi_discrete_scope work_writes;
    for (const std::string& n : numbers) {
        char key[RECORD_KEY_MAX + 1];
        number_key(key, n.c_str());
        // The read locks the row and places the handle on it; the erase then takes out that row.
        if (dbi_read(h, DBI_EQUAL, key, 1, 1, nullptr, 0) >= 0) dbi_erase(h, 0);
    }
}

// The pallet mask and its five placeholder characters.
struct pallet_mask {
    char mask[NUMBER_LENGTH + 1];
    char chars[6];
};
// Both settings are padded to full width, so the five placeholders can be indexed even when
// STCHARPAL is shorter. Their order is letter counter, digit counter, lot, order, order line.
pallet_mask mask_now() {
    pallet_mask m{};
    std::snprintf(m.mask, sizeof m.mask, "%-20.20s", syskey_get("STFORMPAL", "00"));
    std::snprintf(m.chars, sizeof m.chars, "%-5.5s", syskey_get("STCHARPAL", "00"));
    return m;
}

}  // namespace

// Mode 0 makes the table if needed, opens it and gives the handle, or -1 after a popup. Mode 1
// closes it and keeps its rows, mode 2 also drops it, mode 3 and above also forget the name. The
// closing modes return -1 too, which is no failure there.
int pallet_table(int mode, int open_mode) {
    pallet_state& s = state();
    if (mode == 0) {
        if (!s.created) {
            if (!s.path[0]) {
                char name[32];
                std::snprintf(name, sizeof name, "pal%05ld.t", uniqueno());
                buildpath(s.path, "WORKDD", name);
            }
            if (!s.path[0] || pallet_table_made(s.path) != 0) {
                fpopmsg("pallet_file_failure");
                return -1;
            }
            s.created = true;
        }
        // open_mode counts only when the table is really opened; a handle that is already open is
        // returned as it is.
        if (s.handle < 0 && copen(s.path, open_mode ? 1 : 0, &s.handle) < 0) {
            fpopmsg("pallet_file_failure");
            s.handle = -1;
            return -1;
        }
        return s.handle;
    }
    // The pallet table stays open across calls until closed here.
    if (s.handle >= 0) dbi_close(s.handle, 0);
    s.handle = -1;
    // The handle has been closed above before the table is dropped, and a table that was never
    // made is not dropped.
    if (mode >= 2 && s.created) {
        dbi_discrete_scope work_writes;
        dbi_drop(s.path, 0, 0);
        s.created = false;
    }
    // Forgotten, the next use makes a table of a new name.
    if (mode >= 3) s.path[0] = '\0';
    return -1;
}

// Puts text into the one run of ch in the mask, right-aligned, and leaves the rest of number
// alone. With mask PA####-99, ch # and text 123, positions 2 to 5 receive 0123 when zeros is set.
// Returns the width of the run, 0 when the mask has no ch, which is no error, or -1 when ch stands
// in two separate places.
int pallet_mask_fill(const char* mask, char ch, int zeros, const char* text, char* number) {
    const std::string m(mask ? mask : "");
    const size_t first = m.find(ch);
    if (first == std::string::npos) return 0;
    size_t end = first;
    while (end < m.size() && m[end] == ch) ++end;
    if (m.find(ch, end) != std::string::npos) return -1;
    const int width = static_cast<int>(end - first);
    const std::string value(trim(text ? text : ""));
    char filled[NUMBER_LENGTH + 2];
    // The precision cuts a text that is too long to its first characters: 12345 in four places
    // gives 1234.
    std::snprintf(filled, sizeof filled, "%*.*s", width, width, value.c_str());
    if (zeros) {
        // Stops at the first character that is not a blank, so blanks inside the text stay. An
        // empty text turns the whole run into zeros.
        for (int i = 0; i < width && filled[i] == ' '; ++i) filled[i] = '0';
    }
    std::memcpy(number + first, filled, static_cast<size_t>(width));
    return width;
}

// Steps from last_number, or from the mask's start when that is empty, until a number is free. On
// success returns -1 and writes it to both last_number and number; otherwise shows a popup,
// returns 0 and changes neither. Both buffers need PALLET_NUMBER_SIZE bytes.
int pallet_next_number(const char* lot, const char* order, const char* line, char* last_number, char* number) {
    const pallet_mask m = mask_now();
    char work[NUMBER_LENGTH + 1];
    if (last_number && last_number[0]) {
        std::snprintf(work, sizeof work, "%-20.20s", last_number);
    } else {
        std::memcpy(work, m.mask, sizeof work);
        for (int i = 0; i < NUMBER_LENGTH; ++i) {
            // Only the counter positions get a start value; the lot, order and line positions keep
            // their placeholders until the fill below.
            if (work[i] == m.chars[0]) work[i] = 'A';
            else if (work[i] == m.chars[1]) work[i] = '0';
        }
    }
    const char markers[3] = {m.chars[0], m.chars[1], '\0'};
    std::string first_seen;
    for (long tries = 0; tries < NUMBER_SEARCH_LIMIT; ++tries) {
        // The step comes before the test, so the number in last_number is not offered again, nor
        // is the start value before the first step.
        mask_increment(m.mask, markers, work);
        if (pallet_mask_fill(m.mask, m.chars[2], 1, lot, work) < 0 ||
            pallet_mask_fill(m.mask, m.chars[3], 1, order, work) < 0 ||
            pallet_mask_fill(m.mask, m.chars[4], 1, line, work) < 0) {
            fpopmsg("next_pallet_no_err");
            return 0;
        }
        // A full round of the counters ends the search.
        if (first_seen == work) break;
        // Noted after the fills, so the comparison above is between complete numbers.
        if (first_seen.empty()) first_seen = work;
        // A number must be free both among the lot's pallets and in this receipt's work table. The
        // duplicates switch plays no part here: it only lets the clerk type a number the lot
        // already has.
        if (!lot_pallet_exists(lot, work) && !listed(work)) {
            std::snprintf(last_number, PALLET_NUMBER_SIZE, "%s", work);
            std::snprintf(number, PALLET_NUMBER_SIZE, "%s", work);
            return -1;
        }
    }
    fpopmsg("numbers_exhausted", "STFORMPAL");
    return 0;
}

// Checks one pallet and writes it: -1 when stored, else 0 with field set to the input to return
// to, 1 for the number and 2 for the quantity. former is the pallet's old share of received and is
// taken off first: with 100 to receive, 60 received and a former 20, a change to 60 just fits (60
// + 60 - 20) and 61 is refused.
int pallet_row_store(const pallet_row& row, double to_receive, double received, double former, int* field,
                     const char* lot, int is_new) {
    const int dp = state().dp >= 0 ? state().dp : syskey_int("STQTYDEC", "10");
    const std::string number = trimmed(row.number);
    int back = 0;
    if (is_new && number.empty()) {
        fpopmsg("enter_pallet_number");
        back = 1;
    } else if (pellround(row.quantity, dp) <= 0) {
        fpopmsg("no_zero_negative_qty");
        back = 2;
    } else if (pellround(received + row.quantity - former, dp) > pellround(to_receive, dp)) {
        fpopmsg("qty_would_exceed_rqd");
        back = 2;
    } else if (!state().duplicates_allowed && lot_pallet_exists(lot, number.c_str())) {
        fpopmsg("lot_pallet_exists", trimmed(lot), number);
        back = 1;
    } else if (is_new && listed(number.c_str())) {
        fpopmsg("pallet_exists", number);
        back = 1;
    }
    if (back) {
        if (field) *field = back;
        return 0;
    }
    const int h = pallet_table(0, 1);
    if (h < 0) return 0;
    // Built from zero, so nothing but the number and the quantity reaches the table.
    pallet_row stored{};
    field_set(stored.number, number);
    stored.quantity = row.quantity;
    {
        dbi_discrete_scope work_writes;
        if (is_new) {
            dbi_write(h, &stored, ROW, 0);
        } else {
            char key[RECORD_KEY_MAX + 1];
            number_key(key, number.c_str());
            // A changed pallet is found by its number, read with a lock and then rewritten in
            // place.
            if (dbi_read(h, DBI_EQUAL, key, 1, 1, nullptr, 0) >= 0) dbi_rewrt(h, &stored, ROW, 0);
        }
    }
    // Covers the new write as well as the read and rewrite of a change, since each leaves its
    // status in errcode.
    if (errcode < 0) {
        fpopmsg("pallet_write_failed", number, errcode);
        if (field) *field = 2;
        return 0;
    }
    return -1;
}

// Returns the quantity of the stored row, not that of the row passed in, and 0 when nothing was
// erased. The caller can therefore subtract the result from its total in either case.
double pallet_row_delete(const pallet_row& row) {
    const int h = pallet_table(0, 1);
    if (h < 0) return 0;
    char key[RECORD_KEY_MAX + 1];
    number_key(key, row.number);
    pallet_row found;
    if (dbi_read(h, DBI_EQUAL, key, 1, 1, &found, ROW) < 0) {
        if (errcode == LOCKED) fpopmsg("record_in_use", trimmed(row.number));
        return 0;
    }
    dbi_discrete_scope work_writes;
    if (dbi_erase(h, 0) < 0) {
        // The read above locked the row; after a failed erase the lock must be given back.
        dbi_unlock(h, 0);
        return 0;
    }
    return found.quantity;
}

// Asks for the number of pallets and returns it, or -1 when the clerk leaves with F1.
int pallet_count_entry(const stock_row& stock, double quantity, int dp) {
    app_context_scope app("st", "st_pallets", 10);
    // Each pallet needs at least one step of the last decimal, so 12.5 with one decimal allows up
    // to 125 pallets. A quantity of zero allows none, and F1 is then the only way out.
    const double most = steps_of(quantity, dp);
    openform("number_of_pallets");
    putfield("number_of_pallets", "warehouse", std::string(field_text(stock.warehouse, 2)), "product",
             trimmed(stock.product), "quantity", qty_text(quantity, dp), "unit", trimmed(stock.unit_code));
    double count = 0;
    int result = -1;
    for (;;) {
        usefield(1, "number_of_pallets", 0, &count, "N20");
        fkeys(fmsg("list_19"));
        allowkey({1, 9, 0});
        const int k = newget(1, 0);
        allowkey({0});
        if (k == 1) break;
        if (k != 9 && k != 0) continue;
        if (count < 1 || count > most) {
            fpopmsg("invalid_no_of_palls", static_cast<long>(most));
            continue;
        }
        result = static_cast<int>(count);
        break;
    }
    closform("number_of_pallets");
    return result;
}

// Spreads quantity over the number of pallets the clerk enters and returns the total written, or
// -1 when the clerk leaves or a step fails. It is all or nothing: a failure part way takes out the
// pallets this call has written.
double pallet_auto(const stock_row& stock, const char* lot, const char* order, const char* line, char* last_number,
                   double quantity, int dp) {
    const int count = pallet_count_entry(stock, quantity, dp);
    if (count < 1) return -1;
    const int h = pallet_table(0, 1);
    if (h < 0) return -1;
    const double scale = std::pow(10.0, dp);
    const double steps = steps_of(quantity, dp);
    // 10 with two decimals on 3 pallets is 1000 steps, 333 each: two pallets of 3.33, and the last
    // takes 3.34. 8 whole units on 5 pallets round up to 2 each, which would use up all 8 on the
    // first four; the next line lowers this to floor(7 / 4) = 1, giving 1, 1, 1, 1 and 4.
    double per = pellround(steps / count, 0);
    // The last pallet takes the rest, which must be one step at least.
    if (count > 1 && (count - 1) * per >= steps) per = std::floor((steps - 1) / (count - 1));
    const double each = pellround(per / scale, dp);
    double total = 0;
    std::vector<std::string> written;
    for (int i = 1; i <= count; ++i) {
        pallet_row row{};
        if (!pallet_next_number(lot, order, line, last_number, row.number)) {
            // last_number is not turned back, so another attempt goes on after the numbers taken
            // out here.
            take_back(written);
            return -1;
        }
        fkeys(fmsg("pallet_generation", trimmed(row.number)));
        // The last pallet is what remains rather than a share, so rounding differences end up
        // there and the total meets the quantity.
        row.quantity = i == count ? pellround(quantity - total, dp) : each;
        int written_status = 0;
        {
            dbi_discrete_scope work_writes;
            written_status = dbi_write(h, &row, ROW, 0);
        }
        if (written_status < 0) {
            fpopmsg("pallet_gen_no_nos", trimmed(row.number), written_status);
            take_back(written);
            return -1;
        }
        written.push_back(row.number);
        total = pellround(total + row.quantity, dp);
    }
    fkeys("");
    return total;
}

// Enters a new pallet or changes the quantity of a listed one, and returns by how much the
// received total changes: the full quantity of a new pallet, 5 for a change from 20 to 25, 0 when
// the clerk leaves with F1. After automatic pallets it is the sum of them all.
double pallet_quantity_entry(pallet_row& row, double to_receive, const char* lot, char* last_number,
                             const stock_row& stock, int dp, double received, int is_new, const char* order_number,
                             const char* order_line) {
    app_context_scope app("st", "st_pallets", 10);
    state().dp = dp;
    // Kept before the form is used, because the input writes straight into row.quantity.
    const double former = is_new ? 0 : row.quantity;
    if (is_new) {
        std::memset(&row, 0, sizeof row);
        // A new pallet is offered everything still to be received.
        row.quantity = pellround(to_receive - received, dp);
    }
    const std::string order(rtrim(order_number ? order_number : ""));
    const std::string line(rtrim(order_line ? order_line : ""));
    openform("pallet_quantity");
    putfield("pallet_quantity", "lot_number", trimmed(lot), "warehouse", std::string(field_text(stock.warehouse, 2)),
             "product", trimmed(stock.product), "to_receive", qty_text(to_receive, dp), "received",
             qty_text(received, dp), "stocking_unit", trimmed(stock.unit_code));
    char format[16];
    std::snprintf(format, sizeof format, "N20.%d", dp);
    double added = 0;
    // The number of a listed pallet is its key and is only displayed, so a change starts at the
    // quantity.
    int start = is_new ? 1 : 2;
    for (;;) {
        usefield(1, "pallet_number", 0, field_ref(row.number, sizeof row.number), is_new ? "S20" : "-S20");
        usefield(2, "quantity", 0, &row.quantity, format);
        if (is_new) {
            fkeys(fnkey_prompt({"1", "next_number", "auto_pallets", "9"}));
            allowkey({1, 6, 8, 9, 0});
        } else {
            fkeys(fnkey_prompt({"1", "9"}));
            allowkey({1, 9, 0});
        }
        newput();
        const int k = newget(start, 0);
        allowkey({0});
        start = fieldnum > 0 ? fieldnum : 1;
        if (k == 1) break;
        if (k == 6 && is_new) {
            pallet_next_number(lot, order.c_str(), line.c_str(), last_number, row.number);
            continue;
        }
        if (k == 8 && is_new) {
            // The spread covers all that is still to be received; a quantity typed in the form is
            // not used.
            const double rest = pellround(to_receive - received, dp);
            const double made = pallet_auto(stock, lot, order.c_str(), line.c_str(), last_number, rest, dp);
            // Asking for the number of pallets opened and closed a form of its own, so this one
            // has to be made current again.
            useform("pallet_quantity");
            if (made < 0) continue;
            if (pellround(made, dp) < rest) fpopmsg("auto_pallet_error", qty_short(made, dp), qty_short(rest, dp));
            added = made;
            break;
        }
        if (k != 9 && k != 0) continue;
        int field = 0;
        if (pallet_row_store(row, to_receive, received, former, &field, lot, is_new)) {
            added = row.quantity - former;
            break;
        }
        // Goes back to the input that the store refused.
        start = field > 0 ? field : start;
    }
    closform("pallet_quantity");
    return added;
}

// Lists the pallets and lets the clerk add, change and delete them until F1; returns the total
// quantity, 0 when the work table cannot be had. The total is kept by adding the change that each
// call reports, and is rounded to dp each time so that binary remainders do not pile up.
double pallet_entry(double quantity, const char* lot, const stock_row& stock, int dp, int duplicates_allowed,
                    const char* order, const char* line) {
    app_context_scope app("st", "st_pallets", 10);
    state().duplicates_allowed = duplicates_allowed != 0;
    state().dp = dp;
    const int h = pallet_table(0, 1);
    if (h < 0) return 0;
    const double wanted = pellround(quantity, dp);
    double total = 0;
    bool add_at_once = true;
    // Empty at first, so numbering begins at the mask's start; then it carries the last generated
    // number from one pallet to the next.
    char last_number[PALLET_NUMBER_SIZE] = {};
    for (;;) {
        pallet_row row{};
        char key[RECORD_KEY_MAX + 1] = {};
        // With no pallets there is nothing to browse, and the pass is handled as key 3, the way to
        // a first pallet.
        int k = 3;
        if (dbi_read(h, DBI_FIRST, key, 1, 0, nullptr, 0) >= 0) {
            std::memset(key, 0, sizeof key);
            BrTitle(fmsg("pallets_for_wh_prod", std::string(field_text(stock.warehouse, 2)), trimmed(stock.product),
                         trimmed(stock.unit_code)));
            BrFormat(1, fmsg("pallet_number"), BR_TEXT, NUMBER_LENGTH, 0, row.number);
            BrFormat(2, fmsg("pallet_quantity"), BR_NUMBER, 20, dp, &row.quantity, 8);
            brmsg(1, fmsg("pallet_fkeys_1"));
            brmsg(2, fmsg("pallet_fkeys_2") + "  " + fmsg("browse_ud"));
            brfunc(4, brhold);
            brfunc(5, brhold);
            k = browse(2, h, key, NUMBER_LENGTH, 1, &row, ROW);
        }
        bool add = false;
        if (k == 1) {
            if (total > 0 && total < wanted &&
                poplist_keys({fmsg("reduced_pallet_qty", qty_short(total, dp), qty_short(wanted, dp)),
                     fmsg("reduced_pal_qty_keys")},
                    {1, 9}) != 9)
                continue;
            break;
        }
        if (k == 3) {
            if (add_at_once) {
                // The first pass with an empty table goes straight to the entry. Cleared here so
                // that a clerk who leaves that entry is asked next time, and can get out of the
                // loop.
                add_at_once = false;
                add = true;
            } else {
                if (poplist_keys({fmsg("pallet_qty_zero"), fmsg("list_19")}, {1, 9}) == 1) break;
                add = true;
            }
        } else if (k == 4) {
            if (total < wanted) add = true;
            else fpopmsg("pallet_qty_entered");
        } else if (k == 5) {
            // A pallet that could not be erased reports 0 and leaves the total as it is.
            total = pellround(total - pallet_row_delete(row), dp);
            // With the last quantity gone, the next empty pass opens the entry again without
            // asking.
            if (total <= 0) add_at_once = true;
        } else if (k == 9) {
            total = pellround(total + pallet_quantity_entry(row, quantity, lot, last_number, stock, dp, total, 0, order, line),
                              dp);
        }
        if (add) {
            pallet_row fresh{};
            total = pellround(
                total + pallet_quantity_entry(fresh, quantity, lot, last_number, stock, dp, total, 1, order, line), dp);
        }
    }
    return total;
}

int queue_pallet_column(char* text, size_t size, const char* queue_key) {
    // Emptied before the lookup, so a layer without an attribute record, or a site without this
    // extension, shows a blank column. The result is 0 in each case and does not tell whether a
    // pallet was found.
    text[0] = '\0';
    if (using_da0545()) {
        char held[4];
        queue_held_flag_column(held, sizeof held, queue_key);
    }
    if (!using_da0405()) return 0;
    stquea_row row;
    if (queue_attr_read(queue_key, &row, 0)) std::snprintf(text, size, "%s", trimmed(row.pallet_number).c_str());
    return 0;
}
