#include "purchasing/schedule_action/schedule_dates.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/purchasing/contracts/contract_entry.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "purchasing/requisition_line_browses/requisition_line_browses.h"
#include "purchasing/schedule_action/schedule_action.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/common_browses.h"

namespace {

// Slots of this unit's own handles (the screen's handle is slot 1).
constexpr int SCREEN_SLOT = 1;
constexpr int WORK_SLOT = 3;
constexpr int LINES_SLOT = 4;

posched_date_lines_entry_fn date_lines_entry = nullptr;

std::string text(std::string_view field) { return std::string(rtrim(field)); }

std::string amount(double v, int decimals) {
    char b[40];
    std::snprintf(b, sizeof b, "%-20.*f", decimals, v);
    return b;
}

// The decimals of the schedule supplier's currency; 0 without a supplier.
int amount_decimals(const contract_header& schedule) {
    plsupp_row supplier{};
    if (!supplier_for_company(schedule.pl_company, schedule.supplier_code, &supplier)) return 0;
    return poreq_currency_decimals(schedule.pl_company, supplier.currency);
}

std::string schedule_of(const contract_header& schedule) {
    char b[11];
    std::snprintf(b, sizeof b, "%-10.10s", schedule.schedule);
    return b;
}

// The lines of a date key (16 characters), read with lock through handle.
std::vector<contract_line> lines_of(int handle, const std::string& key16, int lock) {
    std::vector<contract_line> out;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", key16.c_str());
    contract_line line{};
    int s = ARead(handle, DBI_EQUAL, key, 1, lock, &line, sizeof line);
    if (s == MISSING) s = ARead(handle, DBI_NEXT, key, 1, lock, &line, sizeof line);
    for (; s >= 0; s = ARead(handle, DBI_NEXT, key, 1, lock, &line, sizeof line)) {
        if (std::memcmp(&line, key16.data(), BLANKET_DATE_KEY) != 0) break;
        out.push_back(line);
    }
    return out;
}

// ---------------------------------------------------------------- the page

// The remembered keys of the page shown and its number.
struct page_memory {
    std::string first, second, last;
};
page_memory memory;

}  // namespace

void posched_set_date_lines_entry(posched_date_lines_entry_fn fn) { hook_note("posched_set_date_lines_entry", static_cast<bool>(fn)); date_lines_entry = fn; }

std::string posched_date_key(const char* schedule, long day) {
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s%6.6ld", schedule ? schedule : "", day);
    return std::string(key, BLANKET_DATE_KEY);
}

std::string posched_date_key_of(const blanket_date_line& line) {
    return std::string(reinterpret_cast<const char*>(&line), BLANKET_DATE_KEY);
}

long posched_date_day(const blanket_date_line& line) {
    long day = 0;
    for (int i = 0; i < 6; ++i) {
        const char c = line.date[i];
        if (c < '0' || c > '9') return 0;
        day = day * 10 + (c - '0');
    }
    return day;
}

bool posched_date_line_find(int handle, const contract_header& schedule, long day, blanket_date_line& out) {
    std::string key = posched_date_key(schedule.schedule, day);
    char k[RECORD_KEY_MAX + 1] = {};
    std::memcpy(k, key.data(), key.size());
    return ARead(handle, DBI_EQUAL, k, 1, 0, &out, sizeof out) >= 0;
}

int posched_date_line_read(int handle, const char* key, blanket_date_line* out) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%.16s", key);
    blanket_date_line row{};
    const int s = ARead(handle, DBI_EQUAL, k, 1, 0, &row, sizeof row);
    if (!out) return 1;
    if (s < 0) {
        fpopmsg(s == MISSING ? "record_gone" : "record_error", text(k));
        return 0;
    }
    *out = row;
    return 1;
}

void posched_date_line_text(date_line_texts& out, const blanket_date_line* line, int decimals) {
    out = date_line_texts{};
    if (!line) return;
    const long day = posched_date_day(*line);
    std::snprintf(out.date, sizeof out.date, "%s", day ? datconv(day).c_str() : "");
    std::snprintf(out.max_value, sizeof out.max_value, "%s", amount(line->max_value, decimals).c_str());
    std::snprintf(out.max_value_action, sizeof out.max_value_action, "%s",
                  amount(line->max_value_action, decimals).c_str());
    std::snprintf(out.value, sizeof out.value, "%s", amount(line->value, decimals).c_str());
}

void posched_date_line_build(blanket_date_line& out, const contract_header& schedule, const date_line_texts& texts) {
    out = blanket_date_line{};
    const long day = text(texts.date).empty() ? 0 : datchk(text(texts.date));
    const std::string key = posched_date_key(schedule.schedule, day > 0 ? day : 0);
    std::memcpy(&out, key.data(), BLANKET_DATE_KEY);
    out.max_value = std::atof(texts.max_value);
    out.max_value_action = std::atof(texts.max_value_action);
    out.value = std::atof(texts.value);
}

const char* posched_date_line_refusal(const blanket_date_line& row) {
    const double max = row.max_value, action = row.max_value_action, value = row.value;
    if (max < 0 || (max != 0 && action != 0 && max < action) || (max != 0 && value > 0 && max < value))
        return "invalid_value";
    if (action < 0) return "invalid_value_action";
    return "";
}

int posched_date_line_check(int handle, const contract_header& schedule, char* page_entry,
                            const date_line_texts& texts, bool save, int decimals, blanket_date_line& row) {
    date_line_texts typed = texts;
    if (page_entry[0]) {
        blanket_date_line stored{};
        if (!posched_date_line_read(handle, page_entry, &stored)) return 0;
        if (stored.value > 0 && (amount(std::atof(typed.max_value), decimals) != amount(stored.max_value, decimals) ||
                                 amount(std::atof(typed.max_value_action), decimals) !=
                                     amount(stored.max_value_action, decimals))) {
            fpopmsg("cannot_amend", text(schedule_of(schedule)));
            return 0;
        }
        // The date and the value actioned of a stored line are its own.
        date_line_texts own;
        posched_date_line_text(own, &stored, decimals);
        std::memcpy(typed.date, own.date, sizeof typed.date);
        std::snprintf(typed.value, sizeof typed.value, "%.*f", 12, stored.value);
    } else {
        if (text(typed.date).empty()) {
            fpopmsg("enter_date");
            return 0;
        }
        const long day = datchk(text(typed.date));
        if (day <= 0) {
            fpopmsg("enter_date");
            return 0;
        }
        blanket_date_line there{};
        if (posched_date_line_find(handle, schedule, day, there)) {
            fpopmsg("date_exists", text(typed.date));
            return 0;
        }
        typed.value[0] = 0;
    }
    posched_date_line_build(row, schedule, typed);
    if (const char* refusal = posched_date_line_refusal(row); *refusal) {
        fpopmsg(refusal);
        return 0;
    }
    if (!save) return 1;
    if (posched_date_line_save(handle, page_entry, row) < 0) {
        fpopmsg("write_failed", text(posched_date_key_of(row)), errcode);
        return 0;
    }
    return 1;
}

int posched_date_line_save(int handle, char* page_entry, const blanket_date_line& row) {
    if (!page_entry[0]) {
        std::memcpy(page_entry, &row, BLANKET_DATE_KEY);
        page_entry[BLANKET_DATE_KEY] = 0;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, page_entry, BLANKET_DATE_KEY);
    blanket_date_line held{};
    const int s = ARead(handle, DBI_EQUAL, key, 1, 1, &held, sizeof held);
    if (s == MISSING) return AWrite(handle, &row, sizeof row, 0);
    if (s < 0) return s;
    const int written = ARewrite(handle, &row, sizeof row, 0);
    dbi_unlock(handle, 0);
    return written;
}

int posched_date_lines_copy(const char* schedule, const char* date_text, int handle) {
    const long day = datchk(text(date_text ? date_text : ""));
    if (day <= 0) return 0;
    const std::string target = posched_date_key(schedule, day);
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, target.data(), BLANKET_DATE_KEY);
    blanket_date_line probe{};
    if (ARead(handle, DBI_EQUAL, key, 1, 1, &probe, sizeof probe) != MISSING) {
        dbi_unlock(handle, 0);
        return 0;
    }
    blanket_date_line chosen{};
    if (!posched_date_browse(target.c_str(), chosen)) return 0;
    const int lines_handle = FileOpen(POSCHEDD_FILE, LINES_SLOT);
    if (lines_handle < 0) return 0;
    const std::vector<contract_line> lines = lines_of(lines_handle, posched_date_key_of(chosen), 1);
    if (lines.empty()) {
        dbi_unlock(lines_handle, 0);
        return 0;
    }
    dbi_transaction tx;
    blanket_date_line copy = chosen;
    std::memcpy(&copy, target.data(), BLANKET_DATE_KEY);
    copy.value = 0;
    if (AWrite(handle, &copy, sizeof copy, 0) < 0) return 0;
    for (contract_line line : lines) {
        const std::string from = contract_line_key_of(line);
        std::memcpy(&line, target.data(), BLANKET_DATE_KEY);
        line.quantity = 0;
        const std::string to = contract_line_key_of(line);
        if (ponl_codes_copy('S', from.c_str(), 'S', to.c_str()) == 0) return 0;
        contract_line_terms terms{};
        contract_line_x_init(terms);
        char slot_key[CONTRACT_LINE_KEY + 1] = {};
        if (contract_line_write(lines_handle, slot_key, line, terms) < 0) return 0;
    }
    dbi_unlock(lines_handle, 0);
    return tx.commit() < 0 ? 0 : 1;
}

int posched_date_detail_delete(const char* key) {
    const int lines_handle = FileOpen(POSCHEDD_FILE, LINES_SLOT);
    if (lines_handle < 0) return lines_handle;
    for (const contract_line& line : lines_of(lines_handle, std::string(key, BLANKET_DATE_KEY), 0)) {
        const std::string line_key = contract_line_key_of(line);
        if (ponl_codes_delete_doc(line_key.c_str(), 'S') == 0) return errcode < 0 ? errcode : DBI_ERROR;
        char k[RECORD_KEY_MAX + 1] = {};
        std::memcpy(k, line_key.data(), CONTRACT_LINE_KEY);
        contract_line held{};
        if (ARead(lines_handle, DBI_EQUAL, k, 1, 1, &held, sizeof held) < 0) return errcode;
        if (AErase(lines_handle) < 0) return errcode;
    }
    return 0;
}

int posched_date_line_delete(const char* key) {
    const int handle = FileOpen(POSCHEDB_FILE, WORK_SLOT);
    if (handle < 0) return handle;
    char k[RECORD_KEY_MAX + 1] = {};
    std::memcpy(k, key, BLANKET_DATE_KEY);
    blanket_date_line row{};
    dbi_transaction tx;
    if (ARead(handle, DBI_EQUAL, k, 1, 1, &row, sizeof row) >= 0) {
        if (const int s = posched_date_detail_delete(k); s < 0) return s;
        if (AErase(handle) < 0) return errcode;
    }
    const int committed = tx.commit();
    FileClose(POSCHEDB_FILE, WORK_SLOT);
    return committed;
}

namespace {

char browse_key[RECORD_KEY_MAX + 1];
blanket_date_line browse_row;

int date_column(char* out, size_t size, const char* row) {
    const long day = posched_date_day(*reinterpret_cast<const blanket_date_line*>(row));
    std::snprintf(out, size, "%s", day ? datconv(day).c_str() : "");
    return 0;
}

}  // namespace

int posched_date_browse(const char* start_key, blanket_date_line& chosen) {
    app_context_scope scope("pq", "sched_b_browse", 9);
    const dbi_handle handle(dbi_open((std::string(FilePrefix(POSCHEDB_FILE)) + "poschedb.m").c_str(), 0, 0, 0));
    if (!handle.ok()) return 0;
    std::memset(browse_key, 0, sizeof browse_key);
    std::memcpy(browse_key, start_key, BLANKET_DATE_KEY);
    char from[11];
    std::snprintf(from, sizeof from, "%.10s", start_key);
    brformat(1, fmsg("schedule"), BR_TEXT, 9, 0);
    brformat(2, fmsg("date"), BR_TEXT, 9, 10);
    brfmtfld(2, date_column);
    brrange(from, from);
    const int key = browse(2, handle.get(), browse_key, BLANKET_DATE_KEY, 1, &browse_row, sizeof browse_row);
    if (key != 9) return 0;
    chosen = browse_row;
    return 1;
}

int posched_date_page(int handle, const contract_header& schedule, int direction, int n, char (*page)[BLANKET_DATE_ENTRY],
                      int* page_number) {
    const std::string number = schedule_of(schedule);
    std::string start;
    if (direction == 1 && !memory.last.empty()) {
        start = memory.last;
        ++*page_number;
    } else if (direction == 2 && !memory.first.empty()) {
        start = memory.first;
        if (*page_number > 1) --*page_number;
    } else if (direction != 0 && !memory.first.empty()) {
        start = memory.first;
        direction = 3;
    } else {
        start = number;
        memory = page_memory{};
        *page_number = 1;
        direction = 0;
    }
    for (int i = 0; i < n; ++i) std::memset(page[i], 0, BLANKET_DATE_ENTRY);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", start.c_str());
    blanket_date_line row{};
    int s = ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    bool on_row = s >= 0;
    if (!on_row && !memory.second.empty() && direction != 0) {
        std::snprintf(key, sizeof key, "%s", memory.second.c_str());
        s = ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row);
        on_row = s >= 0;
    }
    if (!on_row) {
        // Stand where the start key would be: the next row follows it.
        std::snprintf(key, sizeof key, "%s", start.c_str());
    }
    int placed = 0;
    const int step = direction == 2 ? DBI_PREVIOUS : DBI_NEXT;
    if (direction == 3 && on_row) {
        s = 0;
    } else if (direction == 0 && on_row) {
        s = 0;
    } else {
        if (!on_row) ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
        s = ARead(handle, step, key, 1, 0, &row, sizeof row);
    }
    for (; s >= 0 && placed < n; s = ARead(handle, step, key, 1, 0, &row, sizeof row)) {
        if (std::memcmp(&row, number.data(), 10) != 0) break;
        const int at = direction == 2 ? n - 1 - placed : placed;
        std::memcpy(page[at], &row, BLANKET_DATE_KEY);
        ++placed;
    }
    if (direction == 2 && placed < n) {
        for (int i = 0; i < placed; ++i) std::memcpy(page[i], page[n - placed + i], BLANKET_DATE_ENTRY);
        for (int i = placed; i < n; ++i) std::memset(page[i], 0, BLANKET_DATE_ENTRY);
    }
    if (placed > 0) {
        memory.first = page[0];
        memory.second = placed > 1 ? page[1] : "";
        memory.last = page[placed - 1];
    } else if (direction == 1) {
        const long after = memory.last.empty() ? 0 : std::atol(memory.last.c_str() + 10) + 1;
        memory.first = posched_date_key(number.c_str(), after);
        memory.second.clear();
    } else if (direction == 2) {
        memory.last = number;
    }
    return placed;
}

// ---------------------------------------------------------------- the screen

namespace {

struct date_screen {
    const char* form = "sched_dates";
    contract_header* schedule = nullptr;
    contract_header_terms* terms = nullptr;
    int handle = -1;
    int n = 0;
    int decimals = 0;
    bool enquiry = false;
    bool action = false;
    const char* user = "";
    const char* po_type = "";
    std::vector<std::array<char, BLANKET_DATE_ENTRY>> page;
    std::vector<date_line_texts> texts;
    int page_number = 1;
    int filled = 0;
};

void row_show(date_screen& s, int row, const blanket_date_line* line) {
    date_line_texts t;
    posched_date_line_text(t, line, s.decimals);
    s.texts[static_cast<size_t>(row)] = t;
    putarray(s.form, "date", row + 1, text(t.date));
    putarray(s.form, "max_value", row + 1, text(t.max_value));
    putarray(s.form, "max_value_action", row + 1, text(t.max_value_action));
    putarray(s.form, "value", row + 1, text(t.value));
}

void page_show(date_screen& s) {
    for (int i = 0; i < s.n; ++i) {
        blanket_date_line line{};
        const bool has = s.page[static_cast<size_t>(i)][0] && posched_date_line_read(s.handle, s.page[static_cast<size_t>(i)].data(), &line);
        row_show(s, i, has ? &line : nullptr);
    }
}

// The date header and the lines of the date, through the line entry.
void date_detail(date_screen& s, const blanket_date_line& line, bool actioned) {
    openform("sched_date_header");
    putfield("sched_date_header", "max_val_msg", fmsg("max_val_msg"));
    putfield("sched_date_header", "max_val_act_msg", fmsg("max_val_act_msg"));
    putfield("sched_date_header", "value_msg", fmsg("value_msg"));
    putfield("sched_date_header", "schedule", text(field_text(s.schedule->schedule)));
    putfield("sched_date_header", "supplier_code", text(field_text(s.schedule->supplier_code)));
    date_line_texts t;
    posched_date_line_text(t, &line, s.decimals);
    putfield("sched_date_header", "date", text(t.date));
    putfield("sched_date_header", "max_value", text(t.max_value));
    putfield("sched_date_header", "max_value_action", text(t.max_value_action));
    putfield("sched_date_header", "value", text(t.value));
    putfield("sched_date_header", "type_msg", fmsg(s.schedule->kind == 'C' ? "type_C" : "type_B"));
    char date6[7];
    std::snprintf(date6, sizeof date6, "%.6s", line.date);
    if (date_lines_entry)
        date_lines_entry("sched_lines", *s.schedule, s.enquiry || actioned, date6, s.user, *s.terms);
    else
        fpopmsg("lines_not_in_use");
    closform("sched_date_header");
}

// Whether the page after the one shown holds a date; the page memory is
// kept as it was.
bool next_page_has_dates(date_screen& s) {
    std::vector<std::array<char, BLANKET_DATE_ENTRY>> probe(static_cast<size_t>(s.n));
    const page_memory kept = memory;
    int number = s.page_number;
    const int found = posched_date_page(s.handle, *s.schedule, 1, s.n,
                                        reinterpret_cast<char (*)[BLANKET_DATE_ENTRY]>(probe.data()), &number);
    memory = kept;
    return found > 0;
}

// Array elements of the form count from 1.
// The clerk's choice of a row in enquiry and action mode: the key.
int choose_row(date_screen& s, int* cursor) {
    for (int i = 0; i < s.filled; ++i)
        usefield(i + 1, "date", i + 1, field_ref(s.texts[static_cast<size_t>(i)].date), "-S10");
    fkeys(fmsg(s.enquiry ? "list_19" : "act_list_19"), fmsg("list_36712"));
    allowkey({1, 3, 6, 7, 9, 11, 12, 0});
    if (s.filled == 0) {
        const int k = getkey();
        return k;
    }
    const int k = menu(s.filled, *cursor + 1, 0);
    *cursor = fieldnum > 0 ? fieldnum - 1 : 0;
    return k;
}

// The edit of the cursor row in maintenance: the key.
int edit_row(date_screen& s, int row, bool* actioned) {
    date_line_texts& t = s.texts[static_cast<size_t>(row)];
    blanket_date_line stored{};
    const bool existing = s.page[static_cast<size_t>(row)][0] != 0;
    *actioned = false;
    if (existing && posched_date_line_read(s.handle, s.page[static_cast<size_t>(row)].data(), &stored)) {
        posched_date_line_text(t, &stored, s.decimals);
        *actioned = stored.value > 0;
    }
    char format[16];
    std::snprintf(format, sizeof format, "N20.%d", s.decimals);
    int n = 0;
    if (!existing) usefield(++n, "date", row + 1, field_ref(t.date), "D8");
    usefield(++n, "max_value", row + 1, field_ref(t.max_value), format);
    usefield(++n, "max_value_action", row + 1, field_ref(t.max_value_action), format);
    fkeys(fmsg("list_1459"), fmsg("list_36712"));
    allowkey({1, 3, 4, 5, 6, 7, 9, 11, 12, 0});
    return newget(1, 0);
}

}  // namespace

int posched_date_lines(const char* form, contract_header& schedule, bool enquiry, bool action, const char* user,
                       int schedule_slot, contract_header_terms& terms, const char* po_type) {
    app_context_scope scope("pq", "schedule_dates", 10);
    date_screen s;
    s.form = form;
    s.schedule = &schedule;
    s.terms = &terms;
    s.enquiry = enquiry;
    s.action = action;
    s.user = user ? user : "";
    s.po_type = po_type ? po_type : "";
    openform(form);
    s.handle = FileOpen(POSCHEDB_FILE, SCREEN_SLOT);
    if (s.handle < 0) {
        fpopmsg("open_failed", "poschedb.m");
        closform(form);
        return 1;
    }
    s.n = arraylim("date");
    if (s.n <= 0) {
        fpopmsg("alloc_failed");
        closform(form);
        return 0;
    }
    s.page.assign(static_cast<size_t>(s.n), {});
    s.texts.assign(static_cast<size_t>(s.n), {});
    s.decimals = amount_decimals(schedule);
    const bool shown_only = enquiry || action;
    int direction = 0, cursor = 0, key = 0;
    bool reload = true;
    while (key != 1) {
        if (reload) {
            const int before = s.page_number;
            s.filled = posched_date_page(s.handle, schedule, direction, s.n,
                                         reinterpret_cast<char (*)[BLANKET_DATE_ENTRY]>(s.page.data()), &s.page_number);
            if (shown_only && s.filled == 0 && s.page_number > 1) {
                bell();
                s.page_number = before;
                direction = 2;
                s.filled = posched_date_page(s.handle, schedule, 3, s.n,
                                             reinterpret_cast<char (*)[BLANKET_DATE_ENTRY]>(s.page.data()),
                                             &s.page_number);
            }
            poreq_show_page(form, s.page_number, 0);
            page_show(s);
            if (direction != 3) cursor = 0;
            reload = false;
        }
        if (enquiry && s.filled == 0) {
            fpopmsg("no_blanket_lines");
            break;
        }
        bool actioned = false;
        key = shown_only ? choose_row(s, &cursor) : edit_row(s, cursor, &actioned);
        direction = 3;
        char* entry = s.page[static_cast<size_t>(cursor)].data();
        int free_row = s.filled < s.n ? s.filled : -1;
        switch (key) {
            case 3:
                if (s.page_number > 1) {
                    direction = 0;
                    reload = true;
                } else if (cursor != 0) {
                    cursor = 0;
                } else {
                    bell();
                }
                break;
            case 4:
                if (shown_only) break;
                if (text(s.texts[static_cast<size_t>(cursor)].date).empty()) {
                    fpopmsg("enter_date");
                } else if (posched_date_lines_copy(schedule.schedule, s.texts[static_cast<size_t>(cursor)].date,
                                                   s.handle)) {
                    fpopmsg("copy_successful");
                    reload = true;
                } else {
                    fpopmsg("no_lines_copied");
                }
                break;
            case 5: {
                if (shown_only) {
                    fpopmsg("cannot_delete_mode");
                    break;
                }
                if (!entry[0]) break;
                blanket_date_line stored{};
                if (!posched_date_line_read(s.handle, entry, &stored)) break;
                if (stored.value > 0) {
                    fpopmsg("cannot_delete_act", text(s.texts[static_cast<size_t>(cursor)].date));
                    break;
                }
                if (fpopmsg("confirm_delete", text(s.texts[static_cast<size_t>(cursor)].date)) != 9) break;
                if (posched_date_line_delete(entry) < 0)
                    fpopmsg("delete_failed", text(s.texts[static_cast<size_t>(cursor)].date));
                reload = true;
                break;
            }
            case 6:
                if (!shown_only && free_row >= 0) {
                    cursor = free_row;
                } else if (s.filled == s.n && (!shown_only || next_page_has_dates(s))) {
                    direction = 1;
                    reload = true;
                } else {
                    bell();
                }
                break;
            case 7:
                if (s.page_number > 1) {
                    direction = 2;
                    reload = true;
                } else {
                    bell();
                }
                break;
            case 9:
                if (action) {
                    if (!entry[0]) {
                        bell();
                        break;
                    }
                    blanket_date_line line{};
                    if (!posched_date_line_read(s.handle, entry, &line)) break;
                    if (schedule.suspended == 'Y') {
                        fpopmsg("suspended_sched", text(schedule_of(schedule)));
                    } else if (!posched_date_current(schedule.expiry_date)) {
                        fpopmsg("expired_sched", text(schedule_of(schedule)));
                    } else {
                        posched_action(s.user, schedule, datconv(posched_date_day(line)).c_str(), schedule_slot,
                                       terms, s.po_type);
                    }
                    reload = true;
                    break;
                }
                {
                    blanket_date_line line{};
                    if (enquiry) {
                        if (!entry[0] || !posched_date_line_read(s.handle, entry, &line)) break;
                    } else {
                        if (!posched_date_line_check(s.handle, schedule, entry, s.texts[static_cast<size_t>(cursor)],
                                                     true, s.decimals, line))
                            break;
                        reload = true;
                    }
                    date_detail(s, line, actioned);
                    if (cursor + 1 < s.n) {
                        ++cursor;
                    } else {
                        cursor = 0;
                        direction = 1;
                        reload = true;
                    }
                }
                break;
            case 11:
                if (shown_only) {
                    cursor = cursor + 1 < s.filled ? cursor + 1 : 0;
                } else if (free_row >= 0 && cursor >= free_row) {
                    cursor = 0;
                } else {
                    cursor = cursor + 1 < s.n ? cursor + 1 : 0;
                }
                break;
            case 12:
                if (cursor > 0) {
                    --cursor;
                } else if (shown_only || free_row < 0) {
                    cursor = s.filled > 0 ? s.filled - 1 : 0;
                } else {
                    cursor = free_row;
                }
                break;
            default: break;
        }
    }
    FileClose(POSCHEDB_FILE, SCREEN_SLOT);
    closform(form);
    return key;
}

// ---------------------------------------------------------------- index keys

void poschddm_line_key(char* out, const contract_line& line) {
    const char* r = reinterpret_cast<const char*>(&line);
    std::snprintf(out, 38, "%-2.2s%-20.20s%-10.10s%-1.1s%-4.4s", r + 23, r + 26, r, r + 21, r + 16);
}

void posched_key3(char* out, const char* key1) {
    std::snprintf(out, 16, "%-10.10s%-1.1s%-4.4s", key1 + 22, key1 + 32, key1 + 33);
}

const char* posched_detail_key(const contract_line& line) {
    static char key[16];
    char key1[38];
    poschddm_line_key(key1, line);
    posched_key3(key, key1);
    return key;
}

void posched_key3_split(const char* key2, char* key1) {
    std::memcpy(key1 + 22, key2, 10);
    key1[32] = key2[10];
    std::memcpy(key1 + 33, key2 + 11, 4);
}
