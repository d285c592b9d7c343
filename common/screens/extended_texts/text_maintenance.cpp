// The maintenance of a document's texts: a page of lines at a time on
// form "main" of "sy"/"xtext_maintenance", lines inserted, removed and
// searched, the whole saved on F9.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/screens/extended_texts/extended_texts.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/screen.h"
#include "records/lists/linked_list.h"
#include "records/screen_helpers/screen_helpers.h"

namespace {

constexpr int MAX_ROWS = 20;  // rows of the form's "text" array used at most

bool valid_prin(std::string_view code) {
    const std::string c(rtrim(code));
    return c.empty() || c == "d" || c == "di" || c == "ds" || c == "dx";
}

struct text_screen {
    int type = 0;
    std::string key;
    bool statement_offered = false;
    int statement = 0;
    ll_list list{};
    int rows = 1;
    int page = 1;
    int field = 1;
    char prin[MAX_ROWS][3] = {};
    char text[MAX_ROWS][71] = {};
};

xtext_line empty_line() {
    xtext_line line{};
    field_set(line.prin, "di");
    return line;
}

// The line number of row r (from 1) of the current page.
int line_of_row(const text_screen& s, int r) { return (s.page - 1) * s.rows + r; }

// Shows the current page and binds its rows; lines the page reaches that
// the list lacks are added empty.
int show_page(text_screen& s) {
    int bound = 0;
    for (int r = 1; r <= s.rows; ++r) {
        const int n = line_of_row(s, r);
        if (n >= 1000) {
            putarray("main", "prin", r, "");
            putarray("main", "text", r, "");
            continue;
        }
        while (s.list.count < n) {
            const xtext_line e = empty_line();
            ll_write(&s.list, &e);
        }
        xtext_line line{};
        ll_read0_nth(&s.list, n, &line);
        field_set(s.prin[r - 1], field_text(line.prin));
        field_set(s.text[r - 1], field_text(line.text));
        usefield(++bound, "prin", r, s.prin[r - 1], "S2");
        usefield(++bound, "text", r, s.text[r - 1], "S70");
    }
    char page[16], pages[16];
    std::snprintf(page, sizeof page, "%03d", s.page);
    std::snprintf(pages, sizeof pages, "%03d", s.list.count == 0 ? 1 : (s.list.count - 1) / s.rows + 1);
    putfield("main", "page", page, "pages", pages);
    putfield("main", "statement",
             s.statement_offered ? fmsg(s.statement ? "include_text" : "exclude_text") : std::string());
    return bound;
}

// Puts the rows of the page back into their lines of the list.
void store_page(text_screen& s) {
    for (int r = 1; r <= s.rows; ++r) {
        const int n = line_of_row(s, r);
        if (n >= 1000 || !ll_read0_nth(&s.list, n, nullptr)) continue;
        xtext_line line{};
        field_set(line.prin, s.prin[r - 1]);
        field_set(line.text, s.text[r - 1]);
        ll_rewrite(&s.list, &line);
    }
}

// The F2 search: from the line after the cursor for a line holding the
// string; the page of the line found is shown with the cursor on it.
void search(text_screen& s, int cursor_line) {
    char wanted[41] = {};
    int key = 1;
    if (openform("search") >= 0) {
        key = getfield("search", 0, {{"string", "S40", field_ref(wanted)}});
        closform("search");
    }
    useform("main");
    if (key != 9) return;
    const std::string needle(rtrim(wanted));
    xtext_line line{};
    for (int n = cursor_line + 1; !needle.empty() && ll_read0_nth(&s.list, n, &line); ++n) {
        if (std::string(field_text(line.text)).find(needle) == std::string::npos) continue;
        s.page = (n - 1) / s.rows + 1;
        s.field = ((n - 1) % s.rows) * 2 + 2;
        return;
    }
    fpopmsg("text_not_found", needle);
}

// The keys of the screen: the paging keys on the first key line, the
// editing keys (and the statement switch) on the second.
void show_keys(const text_screen& s) {
    std::string edit = fmsg("f2_search");
    for (const char* k : {"f4_insert", "f5_delete_line"}) edit += "  " + fmsg(k);
    if (s.statement_offered) edit += "  " + fmsg("f11_include");
    fkeys(fmsg("xtext_keys"), edit);
}

}  // namespace

void xtext_maintenance(int type, const char* document_key, int statement) {
    if (type != XTEXT_CUSTOMER && type != XTEXT_SO_HEADER && type != XTEXT_SO_LINE && type != XTEXT_ORDER_HEADER &&
        type != XTEXT_INVOICE_HEADER && type != XTEXT_ORDER_LINE)
        return;
    app_context_scope app("sy", "xtext_maintenance", 0);
    static text_screen s;
    s = text_screen{};
    s.type = type;
    s.key = document_key ? document_key : "";
    s.statement_offered = type == XTEXT_CUSTOMER && statement != 0;
    xtext_list_init(&s.list);
    // The statement flag is kept even where the switch is not offered, so
    // that a save does not change it.
    xtext_load(type, &s.list, s.key.c_str(), type == XTEXT_CUSTOMER ? &s.statement : nullptr);
    if (openform("main") < 0) {
        ll_destroy(&s.list);
        return;
    }
    int first = 1, last = 1;
    arraylim("text", &first, &last);
    s.rows = last < 1 ? 1 : (last > MAX_ROWS ? MAX_ROWS : last);
    const int kept_error = errcode;
    int result = kept_error;
    for (;;) {
        const int bound = show_page(s);
        show_keys(s);
        if (s.statement_offered) allowkey({1, 2, 3, 4, 5, 6, 7, 9, 11, 0});
        else allowkey({1, 2, 3, 4, 5, 6, 7, 9, 0});
        WRecordSourceLocation("GETFIELD", "xtext_maintenance", __LINE__);
        const int key = enewget(s.field > bound ? 1 : s.field, 0);
        const int at = fieldnum < 1 ? 1 : fieldnum;
        store_page(s);
        if (key == 1) break;
        int wrong = 0;
        for (int r = 1; r <= s.rows; ++r) {
            if (line_of_row(s, r) >= 1000 || valid_prin(s.prin[r - 1])) continue;
            fpopmsg("prin_error", s.prin[r - 1]);
            wrong = r;
        }
        if (wrong) {
            s.field = wrong * 2 - 1;
            continue;
        }
        const int cursor = line_of_row(s, (at + 1) / 2);
        s.field = at;
        if (key == 2) {
            search(s, cursor);
        } else if (key == 3) {
            s.page = 1;
            s.field = 1;
        } else if (key == 4) {
            if (s.list.count >= XTEXT_MAX_LINES) {
                fpopmsg("too_many_lines", XTEXT_MAX_LINES);
            } else {
                const xtext_line e = empty_line();
                ll_insert_at_or_end(&s.list, cursor, &e);
            }
        } else if (key == 5) {
            if (ll_read0_nth(&s.list, cursor, nullptr)) ll_erase(&s.list);
        } else if (key == 6) {
            if (s.page == 998 / s.rows + 1) {
                fpopmsg("no_further_pages");
            } else {
                ++s.page;
                s.field = 1;
            }
        } else if (key == 7) {
            if (s.page == 1) {
                fpopmsg("first_page");
            } else {
                --s.page;
                s.field = 1;
            }
        } else if (key == 9) {
            result = xtext_save(type, &s.list, s.key.c_str(), s.statement);
            if (result < 0) fpopmsg("xtext_save_failed", result);
            break;
        } else if (key == 11 && s.statement_offered) {
            s.statement = !s.statement;
        }
    }
    closform("main");
    ll_destroy(&s.list);
    errcode = result;
}
