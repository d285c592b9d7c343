#include "common/screens/description_pages/description_pages.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/works/works_calendar/week_dates.h"
#include "common/works/works_calendar/works_calendar.h"
#include "common/works/works_tables/works_lines.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/screen_helpers/screen_helpers.h"
#include "tables/works_lines.h"

namespace {

constexpr int kLastLine = 999;     // the highest line number a key can carry
constexpr int kPagedLines = 950;   // a page is added only while the pages hold at most this many lines
constexpr int kCopyPage = 100;     // lines a page when copying
constexpr int kFiller = 6;         // the filler of a combined line row

// How a kind's lines are keyed and laid out.
struct detail_kind {
    int key_width = 0;   // the owner key's characters
    int text_len = 0;    // the text's characters
    int row_len = 0;
    int text_at = 0;
    int filler_at = -1;  // five blanks before the text in a combined row
    const char* form = "";
};

bool kind_setup(char kind, detail_kind& k) {
    const bool combined = ws_combined_tables() != 0;
    switch (kind) {
        case 'C': k = {28, 20, 54, 32, -1, "extra_description"}; return true;
        case 'D': k = {16, 20, 42, 20, -1, "circuit_references"}; return true;
        case 'O': k = {11, 50, 68, 16, -1, "extra_description"}; return true;
        case 'R':
            k = combined ? detail_kind{27, 50, sizeof(wsroutx_row), offsetof(wsroute_row, text) + kFiller,
                                       offsetof(wsroute_row, text), "extra_description"}
                         : detail_kind{27, 50, sizeof(wsroute_row), offsetof(wsroute_row, text), -1,
                                       "extra_description"};
            return true;
        case 'W':
            k = combined ? detail_kind{15, 50, sizeof(wswox_row), offsetof(wswoe_row, text) + kFiller,
                                       offsetof(wswoe_row, text), "extra_description"}
                         : detail_kind{15, 50, sizeof(wswoe_row), offsetof(wswoe_row, text), -1,
                                       "extra_description"};
            return true;
        default: return false;
    }
}

// The owner key cut or blank-padded to the kind's width.
std::string owner_key(const detail_kind& k, const char* key) {
    char text[40];
    std::snprintf(text, sizeof text, "%-*.*s", k.key_width, k.key_width, key ? key : "");
    return text;
}

bool blank(const char* text) { return trim(text ? text : "").empty(); }

// The line number of a row of the owner, -1 when its three digits are not
// a number.
int line_number(const char* row, int key_width) {
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        const char c = row[key_width + i];
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The lines of an owner as pages of per_page lines of text_len characters
// each (block arrays of text_len + 1 bytes).
struct page_buffer {
    int per_page;
    int text_len;
    char** lines = nullptr;
    int count = 0;

    page_buffer(int lines_a_page, int length) : per_page(lines_a_page), text_len(length) {}
    ~page_buffer() { block_array_free(lines, count); }
    page_buffer(const page_buffer&) = delete;
    page_buffer& operator=(const page_buffer&) = delete;
    int pages() const { return count / per_page; }
};

// Adds a page: refused with "no_more_pages" when the pages hold more than
// 950 lines or the new page would hold line 1000, with "out_of_mem" when
// the memory cannot be had (no pop-up when quiet).
bool add_page(page_buffer& b, bool quiet) {
    if (b.count > kPagedLines || b.count + b.per_page > kLastLine + 1) {
        if (!quiet) fpopmsg("no_more_pages");
        return false;
    }
    const size_t size = static_cast<size_t>(b.text_len) + 1;
    char** grown = b.lines ? block_array_grow(b.lines, b.count, b.per_page, size) : block_array_new(b.per_page, size);
    if (!grown) {
        if (!quiet) fpopmsg("out_of_mem");
        return false;
    }
    b.lines = grown;
    b.count += b.per_page;
    return true;
}

// Loads the owner's stored lines at their positions, adding pages as
// needed. True when every line found a place.
bool read_lines(int handle, const detail_kind& k, const std::string& owner, page_buffer& b) {
    char key[64];
    std::snprintf(key, sizeof key, "%s", owner.c_str());
    ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    std::vector<char> row(static_cast<size_t>(k.row_len));
    bool all = true;
    while (ARead(handle, DBI_NEXT, key, 1, 0, row.data(), k.row_len) >= 0) {
        if (std::memcmp(row.data(), owner.data(), owner.size()) != 0) break;
        const int n = line_number(row.data(), k.key_width);
        if (n < 0) continue;
        while (n >= b.count && add_page(b, true)) {
        }
        if (n >= b.count) {
            all = false;
            continue;
        }
        field_set(b.lines[n], static_cast<size_t>(b.text_len) + 1,
                  field_text(row.data() + k.text_at, static_cast<size_t>(k.text_len)));
    }
    return all;
}

// Writes line n of the owner; the status.
int write_line(int handle, const detail_kind& k, const std::string& owner, int n, const char* text) {
    std::vector<char> row(static_cast<size_t>(k.row_len), '\0');
    char key[48];
    std::snprintf(key, sizeof key, "%s%03d", owner.c_str(), n);
    std::memcpy(row.data(), key, std::strlen(key));
    if (k.filler_at >= 0) std::memcpy(row.data() + k.filler_at, "     ", kFiller - 1);
    field_set(row.data() + k.text_at, static_cast<size_t>(k.text_len) + 1,
              field_text(text, static_cast<size_t>(k.text_len)));
    return AWrite(handle, row.data(), k.row_len, 0);
}

// Erases the owner's rows whose line number lies below limit (every row
// with a negative limit); 0 or the failing status.
int erase_lines(int handle, const detail_kind& k, const std::string& owner, int limit) {
    char key[64];
    std::snprintf(key, sizeof key, "%s", owner.c_str());
    ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    std::vector<char> row(static_cast<size_t>(k.row_len));
    for (;;) {
        if (ARead(handle, DBI_NEXT, key, 1, 0, row.data(), k.row_len) < 0) return errcode == ENDFILE ? 0 : errcode;
        if (std::memcmp(row.data(), owner.data(), owner.size()) != 0) return 0;
        const int n = line_number(row.data(), k.key_width);
        if (limit >= 0 && (n < 0 || n >= limit)) continue;
        if (AErase(handle) < 0) return errcode;
    }
}

// Ends a transaction of several rows: commits it when status is 0 or
// more; otherwise, and when the commit fails, shows the status and aborts.
// 0 or the failing status.
int end_changes(dbi_transaction& txn, int status) {
    if (status >= 0) {
        status = txn.commit();
        if (status >= 0) return 0;
    } else {
        txn.abort();
    }
    fpopmsg("detail_write_failed", status);
    return errcode = status;
}

// Replaces the owner's lines on file by the non-blank lines of the buffer
// (rows at or beyond limit, which the buffer could not hold, stay). 0 or
// the failing status.
int save_lines(int handle, const detail_kind& k, const std::string& owner, const page_buffer& b, int limit) {
    dbi_transaction txn;
    if (txn.status() < 0) return end_changes(txn, txn.status());
    int status = erase_lines(handle, k, owner, limit);
    for (int n = 0; status >= 0 && n < b.count; ++n)
        if (!blank(b.lines[n])) status = write_line(handle, k, owner, n, b.lines[n]);
    return end_changes(txn, status);
}

// The page screen's state.
struct page_screen {
    int handle;
    detail_kind kind;
    std::string owner;
    page_buffer& buffer;
    bool view_only;
    int first_element;  // the array's first element
    int page = 0;       // from 0
    int limit = -1;     // rows from this line on were not loaded
    char format[8] = {};
};

void show_page(page_screen& s) {
    const page_buffer& b = s.buffer;
    for (int r = 0; r < b.per_page; ++r)
        putarray(s.kind.form, "description", s.first_element + r, b.lines[s.page * b.per_page + r]);
    putfield(s.kind.form, "page_number", fmsg("page_number", s.page + 1, b.pages()));
}

// The key that ends the view or the edit of the current page; field the
// cursor's line on the page (from 1).
int page_key(page_screen& s, int start, int* field) {
    page_buffer& b = s.buffer;
    show_page(s);
    if (s.view_only) {
        keys_allow_only({1, 3, 6, 7});
        keys_apply();
        fkeys(fmsg("list_1367E"));
        WRecordSourceLocation("GETKEY", "description_pages", __LINE__);
        *field = 1;
        return getkey();
    }
    keys_allow_only({1, 3, 4, 5, 6, 7, 9});
    keys_apply();
    fkeys(fmsg("list_1345679"));
    for (int r = 0; r < b.per_page; ++r)
        usefield(r + 1, "description", s.first_element + r,
                 field_ref(b.lines[s.page * b.per_page + r], static_cast<size_t>(b.text_len) + 1), s.format);
    WRecordSourceLocation("GETFIELD", "description_pages", __LINE__);
    const int key = newget(start, 0);
    *field = fieldnum >= 1 && fieldnum <= b.per_page ? fieldnum : 1;
    return key;
}

// Inserts a blank line at position at, adding a page first when the last
// line is taken; false when no page could be added (nothing changes).
bool insert_line(page_buffer& b, int at) {
    if (!blank(b.lines[b.count - 1]) && !add_page(b, false)) return false;
    char* last = b.lines[b.count - 1];
    for (int i = b.count - 1; i > at; --i) b.lines[i] = b.lines[i - 1];
    last[0] = '\0';
    b.lines[at] = last;
    return true;
}

// Deletes the line at position at; a blank line comes in at the end.
void delete_line(page_buffer& b, int at) {
    char* gone = b.lines[at];
    for (int i = at; i < b.count - 1; ++i) b.lines[i] = b.lines[i + 1];
    gone[0] = '\0';
    b.lines[b.count - 1] = gone;
}

void run_pages(page_screen& s) {
    page_buffer& b = s.buffer;
    int start = 1;
    for (;;) {
        int field = 1;
        const int key = page_key(s, start, &field);
        const int at = s.page * b.per_page + field - 1;
        start = field;
        switch (key) {
            case 1: return;
            case 3:
                s.page = 0;
                start = 1;
                break;
            case 6:
                if (s.page + 1 < b.pages() || (!s.view_only && add_page(b, false))) {
                    ++s.page;
                    start = 1;
                } else if (s.view_only) {
                    bell();
                }
                break;
            case 7:
                if (s.page > 0) {
                    --s.page;
                    start = 1;
                } else {
                    s.page = b.pages() - 1;
                }
                break;
            case 4:
                if (!s.view_only) insert_line(b, at);
                break;
            case 5:
                if (!s.view_only) delete_line(b, at);
                break;
            case 9:
                if (!s.view_only && save_lines(s.handle, s.kind, s.owner, b, s.limit) == 0) return;
                break;
            default: bell(); break;
        }
    }
}

}  // namespace

int ws_detail_copy(int source_handle, char source_kind, const char* source_key, int target_handle,
                   char target_kind, const char* target_key) {
    detail_kind from, to;
    if (!kind_setup(source_kind, from) || !kind_setup(target_kind, to)) {
        fpopmsg("filetype_error");
        return errcode = DBI_ERROR;
    }
    if (to.text_len < from.text_len) fpopmsg("truncating");
    page_buffer b(kCopyPage, from.text_len);
    read_lines(source_handle, from, owner_key(from, source_key), b);
    const std::string owner = owner_key(to, target_key);
    dbi_transaction txn;
    int status = txn.status();
    for (int n = 0; status >= 0 && n < b.count; ++n)
        if (!blank(b.lines[n])) status = write_line(target_handle, to, owner, n, b.lines[n]);
    return end_changes(txn, status);
}

int ws_detail_delete(int handle, char kind, const char* key) {
    detail_kind k;
    if (!kind_setup(kind, k)) {
        fpopmsg("filetype_error");
        return errcode = DBI_ERROR;
    }
    dbi_transaction txn;
    const int status = txn.status() < 0 ? txn.status() : erase_lines(handle, k, owner_key(k, key), -1);
    return end_changes(txn, status);
}

int ws_detail_pages(int handle, const char* key, char kind, int view_only) {
    detail_kind k;
    if (!kind_setup(kind, k)) {
        fpopmsg("filetype_error");
        return -1;
    }
    app_context_scope context("ws", "description_pages", 10);
    if (openform(k.form) != 0) return -1;
    int first = 1, last = 0;
    const int elements = arraylim("description", &first, &last);
    if (elements > 0) {
        page_buffer b(elements, k.text_len);
        if (add_page(b, false)) {
            page_screen s{handle, k, owner_key(k, key), b, view_only != 0, first};
            std::snprintf(s.format, sizeof s.format, "S%d", k.text_len);
            if (!read_lines(handle, k, s.owner, b)) {
                fpopmsg("no_more_pages");
                s.limit = b.count;
            }
            run_pages(s);
        }
    }
    closform(k.form);
    return -1;
}

long ws_calendar_skip_call(const ws_calendar_skip_args& args) {
    return mr_calendar_skip(args.mode, args.day, args.days, args.calendar_control, args.directory);
}
