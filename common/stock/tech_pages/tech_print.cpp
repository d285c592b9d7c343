#include "common/stock/tech_pages/tech_print.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"

namespace {

constexpr int FILE_STTECH = 817;
constexpr int SLOT = 3;
constexpr int ROW = 820;
constexpr int LINES = 12;
constexpr int LINE_AT = 26;  // line r (from 0) at 26 + 62 r, 61 characters
constexpr int LINE_SLOT = 62;
constexpr int LINE_WIDTH = 61;
constexpr int TEXT_ROW = 144;
constexpr int MAX_TEXT_ROWS = 10000;

// Where a page list stands while it is parsed.
struct list_state {
    bool in_range = false;
    int range_current = 0, range_last = 0;
    bool blanks = false;      // "b" was given
    bool first_item = true;   // the next item is the first of the list
};

// The continuation of a list over printed pages; lives for the process.
struct continuation {
    std::string rest;   // what of the list is still to parse
    int page = 0;       // the page being printed, 0 for none
    int resume = 0;     // its line (from 0) at which printing resumes
    list_state list;
    bool active = false;  // a call answered 4 and the list goes on
    void clear() { *this = continuation{}; }
};

continuation state;

struct text_rows {
    bool on = false;
    int handle = -1;
    char prefix[17] = {};
    int counter = 0;
    bool failed = false;
} rows;

int top_level = 0;

enum item_result { ITEM_END, ITEM_PAGE, ITEM_INVALID };

// Takes the next page number of the list from pos (the list ends with ",").
item_result next_page(const std::string& list, size_t& pos, list_state& st, int& page) {
    if (st.in_range && st.range_current < st.range_last) {
        page = ++st.range_current;
        return ITEM_PAGE;
    }
    st.in_range = false;
    int number = 0, digits = 0, first = 0;
    bool range = false;
    while (pos < list.size()) {
        const char c = list[pos++];
        if (c == ' ') continue;
        if (c == 'b') {
            if (!st.first_item || st.blanks || digits || range) return ITEM_INVALID;
            while (pos < list.size() && list[pos] == ' ') ++pos;
            if (pos >= list.size() || list[pos] != ',') return ITEM_INVALID;
            ++pos;
            st.blanks = true;
            st.first_item = false;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            if (digits == 3) return ITEM_INVALID;
            number = number * 10 + (c - '0');
            ++digits;
            continue;
        }
        if (c == '-') {
            if (range || digits == 0) return ITEM_INVALID;
            first = number;
            number = digits = 0;
            range = true;
            continue;
        }
        if (c == ',') {
            if (digits == 0) return ITEM_INVALID;
            st.first_item = false;
            if (!range) {
                page = number;
                return ITEM_PAGE;
            }
            page = first;
            if (number > first) {
                st.in_range = true;
                st.range_current = first;
                st.range_last = number;
            }
            return ITEM_PAGE;
        }
        return ITEM_INVALID;
    }
    return digits || range ? ITEM_INVALID : ITEM_END;
}

// The list without trailing blanks and with its final ",".
std::string with_final_comma(const char* list) {
    std::string l(rtrim(list ? list : ""));
    if (!l.empty() && l.back() != ',') l += ',';
    return l;
}

bool blank_text(const char* text, int from, int to) {
    for (int i = from; i < to && text[i]; ++i)
        if (text[i] != ' ') return false;
    return true;
}

void write_text_row(const char* text, int width) {
    char row[TEXT_ROW] = {};
    std::snprintf(row, 21, "%s%04d", rows.prefix, rows.counter);
    std::memcpy(row + 20, "d ", 2);
    std::snprintf(row + 58, 41, "%-40.*s", width, text);
    if (AWrite(rows.handle, row, TEXT_ROW, 0) < 0) {
        rows.failed = true;
        return;
    }
    ++rows.counter;
}

// The text rows of one printed line: characters 1-40, then 41-60.
void text_rows_write(const char* line) {
    if (!rows.on || rows.counter >= MAX_TEXT_ROWS) return;
    if (!blank_text(line, 0, LINE_WIDTH)) write_text_row(line, 40);
    const size_t length = std::strlen(line);
    if (length > 40 && !blank_text(line, 40, 60) && rows.counter < MAX_TEXT_ROWS)
        write_text_row(line + 40, 20);
}

// Prints one line of a page; false when the printed page is full.
bool print_line(const char* part, const char* text) {
    const std::string comment = top_level ? fmsg("top_level_tech_page") : std::string();
    printfld(part, "tech_comment", comment, "tech_desc", text);
    return printerr != -1;
}

enum page_result { PAGE_DONE, PAGE_FULL };

bool page_on_file(int h, const char* stock_key, int page) {
    char key[32];
    std::snprintf(key, sizeof key, "%-22.22s%03d", stock_key, page);
    return ARead(h, DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0;
}

// Whether a page the product has is still to print from the list: the
// rest of the range being expanded, then the items of list from pos.
bool listed_page_follows(int h, const char* stock_key, const std::string& list, size_t pos) {
    list_state st = state.list;
    int page = 0;
    while (next_page(list, pos, st, page) == ITEM_PAGE)
        if (page_on_file(h, stock_key, page)) return true;
    return false;
}

// Prints the page of the product from state.resume; list from pos is what
// of the page list follows it. On a full printed page state.page and
// state.resume say where to go on (page 0: nothing of this page is left
// to print).
page_result print_page(int h, const char* stock_key, int page, const char* part, const std::string& list,
                       size_t pos) {
    char key[32];
    std::snprintf(key, sizeof key, "%-22.22s%03d", stock_key, page);
    char row[ROW] = {};
    if (ARead(h, DBI_EQUAL, key, 1, 0, row, ROW) < 0) {
        state.page = 0;
        state.resume = 0;
        return PAGE_DONE;
    }
    char lines[LINES][LINE_WIDTH + 1] = {};
    int last = -1;
    for (int r = 0; r < LINES; ++r) {
        std::snprintf(lines[r], sizeof lines[r], "%s", std::string(rtrim(field_text(row + LINE_AT + r * LINE_SLOT, LINE_WIDTH))).c_str());
        if (lines[r][0]) last = r;
    }
    state.page = page;
    for (int r = state.resume; r <= last && r < LINES; ++r) {
        if (!state.list.blanks && !lines[r][0]) continue;
        if (!print_line(part, lines[r])) {
            state.resume = r;
            return PAGE_FULL;
        }
        text_rows_write(lines[r]);
    }
    if (print_line(part, "")) {
        state.page = 0;
        state.resume = 0;
        return PAGE_DONE;
    }
    // The blank line after the page did not fit: it starts the next printed
    // page only when another listed page of the product is printed there.
    // A page of the product that the list leaves out would leave that
    // printed page holding nothing but the blank line.
    if (!listed_page_follows(h, stock_key, list, pos)) {
        state.page = 0;
        state.resume = 0;
        return PAGE_DONE;
    }
    state.resume = LINES;
    if (!state.list.in_range) {
        state.page = 0;
        state.resume = 0;
    }
    return PAGE_FULL;
}

// Closes the pages table at every return of tech_print.
struct table_scope {
    int h;
    table_scope() : h(FileOpen(FILE_STTECH, SLOT)) {}
    ~table_scope() { FileClose(FILE_STTECH, SLOT); }
};

}  // namespace

int tech_pages_valid(char* list) {
    if (!list) return -1;
    const std::string l = with_final_comma(list);
    list_state st;
    size_t pos = 0;
    int page = 0;
    item_result r = ITEM_PAGE;
    while ((r = next_page(l, pos, st, page)) == ITEM_PAGE) {}
    std::string kept(rtrim(list));
    if (!kept.empty() && kept.back() == ',') kept.pop_back();
    std::memcpy(list, kept.c_str(), kept.size() + 1);
    return r == ITEM_END ? -1 : 0;
}

int tech_print(const char* stock_key, const char* list, const char* part) {
    table_scope table;
    std::string work = with_final_comma(list);
    if (state.active) {
        work = state.rest;
        if (state.page != 0) {
            if (table.h >= 0 && print_page(table.h, stock_key, state.page, part, work, 0) == PAGE_FULL)
                return TECH_PRINT_MORE;
            state.page = 0;
            state.resume = 0;
        }
    } else {
        state.clear();
    }
    size_t pos = 0;
    for (;;) {
        int page = 0;
        const item_result r = next_page(work, pos, state.list, page);
        if (r == ITEM_END) {
            state.clear();
            return TECH_PRINT_DONE;
        }
        if (r == ITEM_INVALID) {
            state.clear();
            return TECH_PRINT_INVALID;
        }
        state.resume = 0;
        if (table.h < 0 || print_page(table.h, stock_key, page, part, work, pos) == PAGE_DONE) continue;
        state.rest = work.substr(pos);
        if (!rtrim(state.rest).empty() || state.page != 0 || state.list.in_range) {
            state.active = true;
            return TECH_PRINT_MORE;
        }
        state.clear();
        return TECH_PRINT_FULL_END;
    }
}

int tech_print_mode(int on, int handle, const char* key_prefix) {
    if (on) {
        rows = text_rows{};
        rows.on = true;
        rows.handle = handle;
        std::snprintf(rows.prefix, sizeof rows.prefix, "%s", key_prefix ? key_prefix : "");
    } else {
        rows.on = false;
    }
    return rows.on ? -1 : 0;
}

bool tech_text_rows_failed() { return rows.failed; }

int tech_top_level(int set, int value) {
    if (set) top_level = value;
    return top_level;
}
