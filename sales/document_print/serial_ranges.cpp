// Serial numbers printed as ranges.
#include "sales/document_print/serial_ranges.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/print/print.h"
#include "platform/print/print_forms.h"
#include "records/extensions/stock_services.h"
#include "records/lists/linked_list.h"

namespace {

// The trimmed value of a system key read now ("" when missing).
std::string key_now(const char* name) {
    int missing = 0;
    const char* value = syskey(name, SYSKEY_TRIM, nullptr, &missing);
    return missing || !value ? std::string() : std::string(rtrim(value));
}

// Copies a serial (trailing blanks removed, cut to its buffer) into a
// range text.
void put_serial(char (&out)[SERIAL_RANGE_TEXT], std::string_view serial) {
    std::snprintf(out, sizeof out, "%.*s", static_cast<int>(serial.size() < SERIAL_RANGE_TEXT - 1
                                                                ? serial.size()
                                                                : SERIAL_RANGE_TEXT - 1),
                  serial.data());
}

// The first and last row of a range line: from the "from_serial" array of
// the document's line form in the document mode, else of the current form.
void range_rows(int mode, int* first, int* last) {
    int lo = 0, hi = 0;
    if (mode == SERIAL_RANGES_DOCUMENT) {
        const print_form* form = print_form_find("print_form3");
        if (!form || !form->field_limits("from_serial", &lo, &hi)) lo = hi = 0;
    } else if (arraylim("from_serial", &lo, &hi) < 0) {
        lo = hi = 0;
    }
    if (lo < 1) lo = 1;
    if (hi > SERIAL_RANGE_ROWS) hi = SERIAL_RANGE_ROWS;
    if (hi < lo) hi = lo;
    *first = lo;
    *last = hi;
}

// Everything one walk over the list keeps.
struct range_walk {
    int mode = 0;
    op_serial_page_tail_fn page_tail = nullptr;
    void* context = nullptr;
    int first_row = 1, last_row = 1;
    char firsts[SERIAL_RANGE_ROWS + 1][SERIAL_RANGE_TEXT] = {};
    char lasts[SERIAL_RANGE_ROWS + 1][SERIAL_RANGE_TEXT] = {};
    int row = 0;        // last row filled, 0 for none
    int lines = 0;      // lines printed
};

// Prints the rows filled so far as one line and starts the rows again.
void print_rows(range_walk& w) {
    if (w.row < w.first_row) return;
    const bool heading = w.lines == 0;
    // A full page is continued and the line bound again: the page's headers
    // bind their own fields under the same numbers. The runtime prints a
    // section that is refused twice on a new page all the same, so this
    // ends; the bound keeps a faulty continuation from looping.
    for (int tries = 0; tries < 100; ++tries) {
        const int fields = op_serial_range_line(w.firsts, w.lasts, w.first_row, w.row, heading);
        if (printout("serial_range", fields) != -1 || printerr != -1) break;
        if (w.mode != SERIAL_RANGES_DOCUMENT) break;
        if (w.page_tail) w.page_tail(w.context);
    }
    ++w.lines;
    w.row = 0;
}

// Closes the range start..last into the next row, printing the line first
// when its rows are full.
void close_range(range_walk& w, const std::string& start, const std::string& last) {
    if (w.row >= w.last_row) print_rows(w);
    w.row = w.row == 0 ? w.first_row : w.row + 1;
    put_serial(w.firsts[w.row], start);
    put_serial(w.lasts[w.row], last);
}

}  // namespace

int op_serial_is_successor(const char* serial, const char* next) {
    if (!serial || !next) return 0;
    const int kept = errcode;
    const std::string mask = key_now("STSNFORMAT");
    std::string chars = key_now("STSNCHAR");
    errcode = kept;
    if (chars.size() < 2) chars = "@#";
    std::string work(rtrim(serial));
    if (work.empty()) return 0;
    mask_increment(mask.c_str(), chars.substr(0, 2).c_str(), work.data());
    return work == rtrim(next) ? -1 : 0;
}

int op_serial_range_line(const char (*firsts)[SERIAL_RANGE_TEXT], const char (*lasts)[SERIAL_RANGE_TEXT],
                         int first_row, int last_row, int heading) {
    int fields = 0;
    if (heading) usefield_text(++fields, "range_prompt", 0, fmsg("serial_range"));
    for (int row = first_row; row <= last_row && row <= SERIAL_RANGE_ROWS; ++row) {
        if (row < 1) continue;
        usefield_text(++fields, "from_serial", row, field_text(firsts[row], SERIAL_RANGE_TEXT));
        if (std::strncmp(firsts[row], lasts[row], SERIAL_RANGE_TEXT) != 0) {
            usefield_text(++fields, "range_delimiter", row, fmsg("range_delimiter"));
            usefield_text(++fields, "to_serial", row, field_text(lasts[row], SERIAL_RANGE_TEXT));
        }
    }
    return fields;
}

int op_print_serial_ranges(ll_list* serials, int mode, op_serial_page_tail_fn page_tail, void* context) {
    if (!serials || serials->state != LL_CREATED || serials->count == 0) return 0;
    range_walk w;
    w.mode = mode;
    w.page_tail = page_tail;
    w.context = context;
    range_rows(mode, &w.first_row, &w.last_row);
    std::string record(static_cast<size_t>(serials->data_size), '\0');
    const size_t key_width = static_cast<size_t>(std::min(serials->data_size, SERIAL_RANGE_KEY));
    std::string start, last;
    for (char how = 'F'; ll_read(serials, how, 0, nullptr, record.data()); how = 'N') {
        const std::string serial(rtrim(field_text(record.data(), key_width)));
        if (serial.empty()) continue;
        if (start.empty()) {
            start = last = serial;
            continue;
        }
        if (op_serial_is_successor(last.c_str(), serial.c_str())) {
            last = serial;
            continue;
        }
        close_range(w, start, last);
        start = last = serial;
    }
    if (!start.empty()) close_range(w, start, last);
    print_rows(w);
    return w.lines;
}
