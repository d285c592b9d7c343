// Serial-numbered receipts: the unit-by-unit receipt, the entry and range
// forms, and the reuse check of a serial number.
#include "common/stock/receipt_details/serial_receipt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/stock/pallets_lots/lots.h"
#include "common/stock/pallets_lots/pallets.h"
#include "common/stock/receipt_details/receipt_details.h"
#include "common/stock/serial_numbers/serial_numbers.h"
#include "common/stock/stock_history/stock_history.h"
#include "common/stock/stock_receipt/stock_receipt.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "extensions/stock.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/after_commit.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/extensions/stock_services.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"

namespace {

// The "%-20.20s" formats in this file spell the same width out, so a change of SERIAL_SIZE has to
// be carried into them as well.
constexpr int SERIAL_LENGTH = SERIAL_SIZE - 1;  // 20
constexpr int ERROR_TEXT = 20;                  // characters of an error column text

// Null counts as empty text, so callers can pass optional strings straight in.
std::string trimmed(const char* text) { return std::string(rtrim(text ? text : "")); }

bool unattended() { return st_settings().run_mode >= 2; }

// A notice: a pop-up for a clerk, a run-log line in a run without pop-ups.
template <class... A>
void notice(const char* key, const A&... args) {
    // The pop-up or the log line may set errcode itself; it is put back so that the caller still
    // sees the status it had before the notice.
    const int kept = errcode;
    if (unattended()) runlog_write(fmsg(key, args...));
    else fpopmsg(key, args...);
    errcode = kept;
}

// The queue table opened by path in the stock directory and kept for the
// run; the caller's handle when it gave one.
int queue_handle(int given) {
    if (given >= 0) return given;
    static int kept = -1;
    // A failed open is not remembered: kept stays negative and the next call tries the open again.
    if (kept >= 0) return kept;
    const std::string path = st_table_path("stque.m");
    AOpen(path.c_str(), nullptr, 0, &kept, 1, 1);
    if (kept < 0) kept = -1;
    return kept;
}

// Is kind allowed to bring back a serial that left stock?
bool reuse_allowed(char kind, bool bm_reuse, bool po_reuse) {
    // strchr also finds the terminating NUL, so without the test of kind itself a kind of '\0'
    // would count as allowed.
    if (std::strchr("AJKRV", kind) && kind) return true;
    if (kind == 'F') return bm_reuse;
    if (kind == 'G') return po_reuse;
    return false;
}

// Entries are compared in this trimmed form, so "AB1" and "AB1  " are the same number and a row of
// blanks is an empty row.
std::string entry_text(const char* entry) { return trimmed(std::string(field_text(entry, SERIAL_ENTRY_SIZE)).c_str()); }

// ---------------------------------------------------------------- range entry

// The next serial of the format after previous into next: false when the
// format cannot count on (no counter position, or its counters wrapped).
bool serial_step(const char* format, const char* previous, char* next) {
    char work[SERIAL_ENTRY_SIZE];
    // Number and mask are both padded to 20 characters so that their positions line up for
    // mask_increment.
    std::snprintf(work, sizeof work, "%-20.20s", previous);
    const char markers[3] = {st_settings().serial_chars[0], st_settings().serial_chars[1], '\0'};
    char mask[SERIAL_ENTRY_SIZE];
    std::snprintf(mask, sizeof mask, "%-20.20s", format);
    mask_increment(mask, markers, work);
    const std::string now = trimmed(work);
    // The comparison is by text. If a step turned "AB99" into "AB00", the result would sort before
    // the previous number and be refused; an unchanged number is refused too, which keeps the
    // range loop from running on the spot.
    if (now.empty() || now <= trimmed(previous)) return false;
    std::snprintf(next, SERIAL_ENTRY_SIZE, "%s", now.c_str());
    return true;
}

// The format kept by the entry form between its range calls.
char* kept_format() {
    // The buffer is handed out for writing: serial_range_entry stores the clerk's format in it on
    // a first call. The system key is read once, so a format typed for one receipt is still there
    // for the next one in the same run.
    static char format[SERIAL_ENTRY_SIZE] = {};
    static bool set = false;
    if (!set) {
        std::snprintf(format, sizeof format, "%s", trimmed(syskey_get("STSNFORMAT", "00")).c_str());
        set = true;
    }
    return format;
}

// Whether the last serial_range_entry was accepted by the clerk.
bool& range_accepted() {
    // The return value of serial_range_entry cannot tell this, since it is 0 when the clerk leaves
    // and also when the start number alone was entered. The entry form reads this flag instead.
    static bool accepted = false;
    return accepted;
}

// ---------------------------------------------------------------- entry form

struct entry_page {
    int rows = 0;
    // Borrowed from the caller of the entry form; the page reads the numbers through it and owns
    // just the error texts. rows must not exceed SERIAL_ENTRY_ROWS, the size of errors.
    char (*entries)[SERIAL_ENTRY_SIZE] = nullptr;
    char errors[SERIAL_ENTRY_ROWS][ERROR_TEXT + 1] = {};
};

void show_errors(const entry_page& page) {
    for (int i = 0; i < page.rows; ++i) putarray("", "error", i + 1, page.errors[i]);
}

void clear_errors(entry_page& page) {
    // check_page passes over rows that already carry an error text, so the marks have to be
    // emptied before each new check or a corrected row would go unchecked.
    for (int i = 0; i < page.rows; ++i) page.errors[i][0] = '\0';
    show_errors(page);
}

// Checks the page: duplicates and refused numbers are marked in the error
// column. The count of non-blank rows; *bad set and *cursor the row to go
// to (from 1) when anything was wrong.
int check_page(entry_page& page, char kind, int handle, const stock_row& stock, int needed, bool* bad, int* cursor) {
    // Cut to the width of the error column; the same cut texts go into the pop-up below, so that
    // the clerk can match them to the marks.
    const std::string dup_text = fmsg("serial_error").substr(0, ERROR_TEXT);
    const std::string used_text = fmsg("serial_file_error").substr(0, ERROR_TEXT);
    const std::string product(rtrim(field_text(stock.product, sizeof stock.product)));
    int count = 0;
    *bad = false;
    for (int i = 0; i < page.rows; ++i) {
        const std::string s = entry_text(page.entries[i]);
        if (s.empty()) continue;
        ++count;
        // Both rows of a pair are marked and the cursor goes to the later one: with the same
        // number in rows 2 and 5, both get the text and the cursor lands on row 5.
        for (int j = i + 1; j < page.rows; ++j) {
            if (entry_text(page.entries[j]) != s) continue;
            std::snprintf(page.errors[i], sizeof page.errors[i], "%s", dup_text.c_str());
            std::snprintf(page.errors[j], sizeof page.errors[j], "%s", dup_text.c_str());
            *cursor = j + 1;
            *bad = true;
        }
    }
    // This is a second pass because the duplicates must all be marked first. The reuse check can
    // put a question to the clerk, and rows that are refused anyway should not cause one. A number
    // refused here takes the cursor over from a duplicate.
    for (int i = 0; i < page.rows; ++i) {
        const std::string s = entry_text(page.entries[i]);
        if (s.empty() || page.errors[i][0]) continue;
        if (fifo_serial_reuse_check(kind, handle, product.c_str(), s.c_str()) != 0) {
            std::snprintf(page.errors[i], sizeof page.errors[i], "%s", used_text.c_str());
            *cursor = i + 1;
            *bad = true;
        }
    }
    show_errors(page);
    putfield("", "quantity", std::to_string(count));
    if (*bad) {
        fpopmsg("serial_number_dup", dup_text, used_text);
    } else if (count > needed) {
        fpopmsg("serial_qty_bad", needed);
        *bad = true;
    }
    return count;
}

// ---------------------------------------------------------------- receipt

// Receives one unit with serial into a layer of its own and writes its
// history row. false when the layer could not be written or the pallet
// list is used up.
struct serial_job {
    // The arguments of one fifo_serial_receipt call, bundled for receive_unit. The pointers are
    // borrowed and valid for that call; stock, layer and layer_x are the caller's own records and
    // are changed unit by unit.
    const char* module;
    char kind;
    stock_row* stock;
    stque_row* layer;
    stque_x* layer_x;
    const char* receipt_date;
    const char* batch;
    const char* history_type;
    const char* description;
    const char* receipt_time;
    int decimals;
    const char* project;
    int handle;
    bool pallets;
    const stock_movement* movement;
};

bool receive_unit(const serial_job& job, const char* serial, bool always_show) {
    stque_row& layer = *job.layer;
    stque_x& x = *job.layer_x;
    // With a null serial the layer keeps the number it already holds.
    if (serial) field_pad(layer.serial_number, SERIAL_LENGTH, serial);
    if (job.pallets) {
        char pallet[PALLET_NUMBER_SIZE] = {};
        // The pallet is drawn before anything is written, so a used-up list ends the receipt
        // without a half-written unit.
        if (!fifo_pallet_next(pallet, 0)) return false;
        field_set(x.pallet_number, pallet);
    }
    // One layer record serves all units of the receipt, so both quantities are set afresh before
    // each write.
    layer.quantity = 1;
    layer.free_quantity = 1;
    if (!fifo_queue_write(job.module, job.kind, job.handle, *job.stock, layer, x, job.receipt_date, job.receipt_time,
                          job.decimals, job.project, *job.movement))
        return false;
    // A copy, taken into the lambda by value: by the time it runs the layer may already hold the
    // number of a later unit.
    const std::string shown = trimmed(std::string(field_text(layer.serial_number, SERIAL_LENGTH)).c_str());
    // The clerk hears of the unit once the receipt is kept, not while its
    // writes hold the store.
    // By then the receipt's own messages are no longer in use.
    if (always_show || fifo_receipt_interactive())
        dbi_after_commit([shown] {
            // The lambda sets its own context, since the one opened by fifo_serial_receipt may
            // have ended when the commit comes.
            app_context_scope app("st", "lifo_fifo", 10);
            notice("serial_posting", shown);
        });
    // Under standard costing the history row carries the stock cost.
    const bool standard = st_settings().cost_update_mode == 2;
    // The queue layer is already written with its own costs. They are kept here because the
    // standard costs are put into the same record for the history row, and the next unit's layer
    // must not inherit them.
    const double costs[4] = {layer.unit_cost, layer.unit_cost_2, layer.unit_cost_3, layer.unit_cost_4};
    if (standard) {
        layer.unit_cost = job.stock->standard_cost;
        layer.unit_cost_2 = job.stock->standard_labour;
        layer.unit_cost_3 = job.stock->standard_ohead;
        layer.unit_cost_4 = job.stock->standard_subcon;
    }
    st_history_move move;
    move.date = job.receipt_date;
    move.reference = job.batch;
    move.code = job.history_type;
    move.description = job.description;
    move.quantity = 1;
    move.letter = job.kind;
    move.time = job.receipt_time;
    move.pallet = job.pallets ? x.pallet_number : "";
    move.movement = job.movement;
    st_history_write(*job.stock, layer, move);
    // Puts the receipt's costs back for the next unit and for the caller, who owns the layer.
    if (standard) {
        layer.unit_cost = costs[0];
        layer.unit_cost_2 = costs[1];
        layer.unit_cost_3 = costs[2];
        layer.unit_cost_4 = costs[3];
    }
    return true;
}

// Does the receipt take pallet numbers?
bool pallet_receipt(const char* module, char kind, const stock_row& stock) {
    if (!using_da0405() || !st_settings().lifo_fifo || !syskey_yes("STPALINFO", "00")) return false;
    if (stock.traceability[0] == 'N') return false;
    const std::string m = module ? module : "";
    // Of the kinds, 'F' takes pallets from any module, 'G' from any but "st", and 'K' just from
    // "bm". A null module counts as empty text, so it passes for 'G' and fails for 'K'.
    return kind == 'F' || (kind == 'G' && m != "st") || (kind == 'K' && m == "bm");
}

}  // namespace

int fifo_pallet_next(char* pallet, int reset) {
    // Units still to be given from the current pallet, kept between calls. With pallets of 3 and 2
    // units, calls one to three return the first number, four and five the second, and the sixth
    // returns 0. A new receipt must call with reset first, or it goes on in the old list.
    static double remaining = 0;
    static int position = 0;  // rows of the pallet table given out so far
    static pallet_row current{};
    const int h = pallet_table(0, 0);
    if (pallet) pallet[0] = '\0';
    if (h < 0) return 0;
    pallet_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    if (reset) {
        remaining = 0;
        position = 0;
        // This read merely tells whether the list holds a row; position stays 0, so the next call
        // without reset starts with that same row.
        return dbi_read(h, DBI_FIRST, key, 1, 0, &row, sizeof row) >= 0 ? -1 : 0;
    }
    if (remaining <= 0) {
        // The rows are read in key order, by position, so that another read
        // of the work table between two calls loses no row.
        int mode = DBI_FIRST;
        int read = 0;
        int status = -1;
        // Reads from the first row on until position rows are passed. With position 2 it reads
        // three rows and stops at the third, where read has reached 2.
        while ((status = dbi_read(h, mode, key, 1, 0, &row, sizeof row)) >= 0 && read < position) {
            mode = DBI_NEXT;
            ++read;
        }
        if (status < 0) return 0;
        ++position;
        // Copied because row is gone after the return, while the following calls still give out
        // this number.
        current = row;
        remaining = row.quantity;
        if (remaining <= 0) return 0;
    }
    if (pallet) std::snprintf(pallet, PALLET_NUMBER_SIZE, "%s", current.number);
    remaining -= 1;
    return -1;
}

int fifo_serial_reuse_check(char kind, int queue_handle_given, const char* product, const char* serial,
                            int writing) {
    const bool bm_reuse = syskey_yes("BMSNREUSE", "00") != 0;
    const bool po_reuse = syskey_yes("POSNREUSE", "00") != 0;
    const int h = queue_handle(queue_handle_given);
    // Without the queue table nothing can be checked, so the number is refused.
    if (h < 0) return -1;
    char wanted[SERIAL_LENGTH + 1];
    std::snprintf(wanted, sizeof wanted, "%-20.20s", serial ? serial : "");
    char key[RECORD_KEY_MAX + 1];
    // The key is product and serial, each blank-padded to 20 characters; unpadded, a short product
    // would shift the serial out of its place.
    std::snprintf(key, sizeof key, "%-20.20s%-20.20s", product ? product : "", wanted);
    bool earlier = false;
    stque_row row{};
    int mode = DBI_EQUAL;
    for (;;) {
        const int status = dbi_read(h, mode, key, 2, 0, &row, sizeof row);
        // An exact read that finds nothing does not settle the question: the loop reads on from
        // that place and lets the comparison of the serial decide.
        if (mode == DBI_EQUAL && status == MISSING) {
            mode = DBI_NEXT;
            continue;
        }
        if (status < 0) break;
        mode = DBI_NEXT;
        char found[SERIAL_LENGTH + 1];
        // Padded the same way as wanted, so that memcmp over the full width compares number and
        // trailing blanks alike.
        std::snprintf(found, sizeof found, "%-20.20s", std::string(field_text(row.serial_number, SERIAL_LENGTH)).c_str());
        if (std::memcmp(found, wanted, SERIAL_LENGTH) != 0) break;
        // A layer with any quantity left refuses the serial whatever the kind; the reuse settings
        // matter just for layers at zero.
        if (row.quantity != 0) return -1;
        if (!reuse_allowed(kind, bm_reuse, po_reuse)) return -1;
        earlier = true;
    }
    // The question comes after the loop, so it is put once however many used-up layers were found.
    // It is left out while writing, when the clerk has already been asked, and in runs where
    // nobody can answer.
    if (earlier && !writing && !unattended() && ((kind == 'F' && bm_reuse) || (kind == 'G' && po_reuse))) {
        app_context_scope app("st", "lifo_fifo", 10);
        const char* warning = kind == 'F' ? "only_reuse_if_decomp" : "only_reuse_if_return";
        // Key 1 refuses the number; any other result lets it through.
        if (poplist_keys({fmsg(warning, trimmed(serial)) + "\n" + fmsg("list_19c")}, {1, 9}) == 1) return -1;
    }
    return 0;
}

int serial_range_entry(int rows, int limit, char (*entries)[SERIAL_ENTRY_SIZE], char* format, int first_call) {
    // Cleared before the first return, so that a form that fails to open or is left does not show
    // the acceptance of an earlier call.
    range_accepted() = false;
    if (!entries || !format || rows <= 0) return 0;
    app_context_scope app("st", "lifo_fifo", 10);
    if (openform("serial_number_range") < 0) return 0;
    const char alpha[2] = {st_settings().serial_chars[0], '\0'};
    const char numeric[2] = {st_settings().serial_chars[1], '\0'};
    putfield("", "alpha", alpha);
    putfield("", "numeric", numeric);
    char shown_format[SERIAL_ENTRY_SIZE];
    // The clerk edits a copy. The caller's format is replaced further down, after acceptance and
    // on a first call, so leaving the form changes nothing.
    std::snprintf(shown_format, sizeof shown_format, "%s", format);
    char start[SERIAL_ENTRY_SIZE] = {}, end[SERIAL_ENTRY_SIZE] = {}, quantity[8] = {};
    std::snprintf(quantity, sizeof quantity, "%d", limit);
    usefield(1, "serial_format", 0, shown_format, first_call ? "S20" : "-S20");
    usefield(2, "serial_number", 1, start, "S20");
    usefield(3, "serial_number", 2, end, "S20");
    usefield(4, "quantity", 0, quantity, "S6");
    fkeys(fmsg("list_19"));
    allowkey({1, 9, 0});
    const char chars[3] = {st_settings().serial_chars[0], st_settings().serial_chars[1], '\0'};
    // Later calls begin at the start number, because the format is taken over on the first call
    // alone.
    int field = first_call ? 1 : 2;
    int count_limit = limit;
    for (;;) {
        newget(field, 0);
        if (fnkey == 1) {
            closform("serial_number_range");
            allowkey({0});
            return 0;
        }
        if (fnkey != 9) {
            bell();
            continue;
        }
        const std::string fmt = trimmed(shown_format);
        const std::string s = trimmed(start), e = trimmed(end), q = trimmed(quantity);
        if (s.empty() || lot_number_check(fmt.c_str(), chars, s.c_str()) != 0) {
            fpopmsg("serial_start_bad");
            field = 2;
            continue;
        }
        if (!e.empty() && lot_number_check(fmt.c_str(), chars, e.c_str()) != 0) {
            fpopmsg("serial_end_bad");
            field = 3;
            continue;
        }
        // Start and end are compared as text, so "A0005" lies before "A0010". An end equal to the
        // start is allowed and gives one number.
        if (!e.empty() && e < s) {
            fpopmsg("serial_range_bad");
            field = 2;
            continue;
        }
        char* rest = nullptr;
        // Blank stands for the limit, and so does 0, which passes the check but does not lower
        // count_limit. Text after the digits, as in "12x", is refused.
        const long wanted = q.empty() ? limit : std::strtol(q.c_str(), &rest, 10);
        if (!q.empty() && (*rest || wanted < 0 || wanted > limit)) {
            fpopmsg("serial_quantity_bad", limit);
            field = 4;
            continue;
        }
        // A quantity given below the limit is what the range fills.
        if (wanted > 0 && wanted < limit) count_limit = static_cast<int>(wanted);
        break;
    }
    closform("serial_number_range");
    allowkey({0});
    if (first_call) std::snprintf(format, SERIAL_ENTRY_SIZE, "%s", trimmed(shown_format).c_str());
    range_accepted() = true;
    int row = -1;
    for (int i = 0; i < rows; ++i) {
        if (entry_text(entries[i]).empty()) {
            row = i;
            break;
        }
    }
    if (row < 0) {
        fpopmsg("serial_page_full");
        return 0;
    }
    const std::string e = trimmed(end);
    std::snprintf(entries[row], SERIAL_ENTRY_SIZE, "%s", trimmed(start).c_str());
    // The start number counts against the limit but not as an added row. Where the format steps by
    // one, start "A001" and end "A004" with a limit of 10 fill four rows and return 3.
    int counted = 1, added = 0;
    bool limited = false;
    int last = row;
    while (e.empty() || entry_text(entries[last]) < e) {
        // Rows the clerk has already filled are kept and stepped over: with rows 1 and 3 taken,
        // the start goes into row 2 and the next number into row 4.
        int next = last + 1;
        while (next < rows && !entry_text(entries[next]).empty()) ++next;
        if (next >= rows) break;
        // Tested after the search for a free row, so a page that is full at the same moment ends
        // the loop as full, not as limited. With a limit of 3, no end and rows to spare, the start
        // and two more are filled and the result is 3.
        if (counted >= count_limit) {
            limited = true;
            break;
        }
        char made[SERIAL_ENTRY_SIZE];
        if (!serial_step(shown_format, entries[last], made)) {
            fpopmsg("serial_increment_bad");
            break;
        }
        std::snprintf(entries[next], SERIAL_ENTRY_SIZE, "%s", made);
        last = next;
        ++counted;
        ++added;
    }
    return limited ? count_limit : added;
}

int fifo_serial_entry(char kind, int queue_handle_given, const stock_row& stock, char (*entries)[SERIAL_ENTRY_SIZE],
                      int needed) {
    if (!entries) return 0;
    app_context_scope app("st", "lifo_fifo", 10);
    if (openform("serial_numbers") < 0) return 0;
    entry_page page;
    page.entries = entries;
    // The form may show fewer rows than the arrays hold, or claim more; the smaller number keeps
    // entries and errors within their bounds.
    page.rows = std::min(arraylim("serial_number"), SERIAL_ENTRY_ROWS);
    if (page.rows <= 0) {
        closform("serial_numbers");
        return 0;
    }
    const int handle = queue_handle(queue_handle_given);
    for (int i = 0; i < page.rows; ++i) {
        // Whatever the caller had in the rows shown is discarded before the fields are tied to
        // them, so the clerk starts on an empty page.
        std::memset(entries[i], 0, SERIAL_ENTRY_SIZE);
        usefield(i + 1, "serial_number", i + 1, field_ref(entries[i], SERIAL_LENGTH + 1), "S20");
    }
    putfield("", "warehouse", std::string(field_text(stock.warehouse, sizeof stock.warehouse)));
    putfield("", "product", std::string(rtrim(field_text(stock.product, sizeof stock.product))));
    putfield("", "quantity", std::to_string(needed));
    fkeys(fmsg("list_1459"));
    allowkey({1, 4, 5, 8, 9, 0});
    bool first_range = true;
    int field = 1;
    int result = 0;
    for (;;) {
        newget(field, 0);
        const int key = fnkey;
        if (key == 1) break;
        clear_errors(page);
        if (key == 5) {
            for (int i = 0; i < page.rows; ++i) std::memset(entries[i], 0, SERIAL_ENTRY_SIZE);
            putfield("", "quantity", "0");
            field = 1;
            continue;
        }
        // Key 8 checks the page and stays on it, key 9 checks and accepts it. Key 4 fills rows
        // from a range first and is checked when the clerk accepted that range.
        bool checking = key == 8 || key == 9;
        if (key == 4) {
            serial_range_entry(page.rows, std::min(page.rows, needed), entries, kept_format(), first_range ? 1 : 0);
            first_range = false;
            // The range form was opened over this one, so this form has to be made current again
            // before its fields are used.
            useform("serial_numbers");
            checking = range_accepted();
            if (!checking) continue;
        }
        if (!checking) {
            bell();
            continue;
        }
        bool bad = false;
        int cursor = fieldnum > 0 ? fieldnum : 1;
        const int count = check_page(page, kind, handle, stock, needed, &bad, &cursor);
        field = cursor;
        // A faulty page and a plain check go back to the form with the cursor on the chosen row.
        // Otherwise the form ends with the count, after an accepted range just as after key 9.
        if (bad || key == 8) continue;
        result = count;
        break;
    }
    closform("serial_numbers");
    allowkey({0});
    return result;
}

int fifo_serial_receipt(const char* module, char kind, stock_row& stock, stque_row& layer, stque_x& layer_x,
                        const char* receipt_date, const char* batch, const char* history_type,
                        const char* description, int automatic, const char* receipt_time, int decimals,
                        const char* project, const stock_movement& move) {
    // Has to be read before the first unit is written, since receive_unit sets the layer's
    // quantity to 1. The small addition absorbs rounding: 2.9999999999 gives 3 units, while 2.7
    // gives 2.
    const int units = static_cast<int>(std::floor(layer.quantity + 1e-9));
    const int handle = queue_handle(-1);
    if (handle < 0) return 0;
    serial_job job{module, kind, &stock, &layer, &layer_x, receipt_date, batch, history_type, description,
                   receipt_time, decimals, project, handle, pallet_receipt(module, kind, stock), &move};
    if (job.pallets) {
        if (pallet_table(0, 0) < 0) return 0;
        // Winds the pallet list back so that the first unit gets the first pallet and not the rest
        // of an earlier receipt.
        fifo_pallet_next(nullptr, 1);
    }
    app_context_scope app("st", "lifo_fifo", 10);
    const std::string stock_key(stock_row_key(stock));
    const char chars[3] = {st_settings().serial_chars[0], st_settings().serial_chars[1], '\0'};
    // Nobody can choose in a run without a user: the series gives the numbers.
    const bool from_series = automatic || unattended();
    // The units are chosen first and written after, so that no question
    // waits on units already written.
    struct planned_unit {
        std::string serial;
        // True for numbers the clerk typed: their posting notice is shown even when the receipt is
        // otherwise not interactive.
        bool always_show;
    };
    std::vector<planned_unit> plan;
    // The serial the layer holds as each unit is written: a caller that gave
    // one keeps it for the units it gives none for.
    std::string current = trimmed(std::string(field_text(layer.serial_number, SERIAL_LENGTH)).c_str());
    while (static_cast<int>(plan.size()) < units) {
        int key = 4;
        if (!from_series) {
            fkeys(fmsg("list_148"));
            key = poplist_keys({fmsg("enter_serial_numbers", trimmed(stock_key.c_str()))}, {1, 4, 8});
        }
        // Ends the choosing, not the receipt: units planned up to here are still written below.
        if (key == 1) break;
        bool stopped = false;
        if (key == 4) {
            const bool master = using_da0651() != 0;
            const int left = units - static_cast<int>(plan.size());
            // Asks for as many numbers as are still open. The list loaded here is freed after the
            // inner loop, which is left by break and not by return so that the freeing is reached.
            if (master && !serial_list_load(left, chars)) {
                if (fifo_receipt_interactive()) notice("no_more_serial");
                break;
            }
            bool first = true;
            while (static_cast<int>(plan.size()) < units) {
                char serial[SERIAL_SIZE] = {};
                const bool given = fifo_receipt_ou_caller() && !current.empty();
                if (!given) {
                    int status = 0;
                    if (master) {
                        status = serial_list_next(first ? 1 : 0, serial, units - static_cast<int>(plan.size()), chars);
                    } else {
                        char mask[SERIAL_SIZE], counter[SERIAL_SIZE];
                        status = serial_next_number(mask, chars, counter, serial);
                    }
                    first = false;
                    if (status != 0) {
                        notice(status == 1 ? "system_keys_blank" : "format_problem");
                        // The numbers planned before the failure are kept. A clerk gets the
                        // question again and can type the rest; a series run has no other source
                        // and leaves the outer loop, which would otherwise repeat the same failure
                        // without end.
                        stopped = true;
                        break;
                    }
                    current = trimmed(serial);
                }
                plan.push_back({current, false});
            }
            if (master) serial_list_free();
        } else if (key == 8) {
            char entries[SERIAL_ENTRY_ROWS][SERIAL_ENTRY_SIZE] = {};
            // Units already planned are taken off: with 10 to receive and 4 planned, the form asks
            // for 6.
            const int needed = std::max(units - static_cast<int>(plan.size()), 0);
            if (fifo_serial_entry(kind, handle, stock, entries, needed) > 0) {
                for (int i = 0; i < SERIAL_ENTRY_ROWS && static_cast<int>(plan.size()) < units; ++i) {
                    const std::string s = entry_text(entries[i]);
                    if (s.empty()) continue;
                    // A page checks itself and the stock; one typed on an
                    // earlier page is refused as the stock would refuse it.
                    const auto same = [&s](const planned_unit& u) { return u.serial == s; };
                    if (std::any_of(plan.begin(), plan.end(), same)) {
                        notice("serial_number_used", stock_key, s);
                        continue;
                    }
                    plan.push_back({s, true});
                    current = s;
                }
            }
        }
        if (stopped && from_series) break;
    }
    int received = 0;
    for (const planned_unit& unit : plan) {
        // The first failure ends the writing, and later planned units are not tried. The result
        // counts the units written, so it can be lower than the number the clerk entered.
        if (!receive_unit(job, unit.serial.c_str(), unit.always_show)) break;
        ++received;
    }
    fkeys("");
    dbi_unlock(handle, 0);
    return received;
}
