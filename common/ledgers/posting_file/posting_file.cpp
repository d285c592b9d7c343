/*
 * Turns postings into fixed-column text lines and back, and writes and reads whole posting files
 * made of them. A file is an optional header line followed by groups: a detail line, then an "
 * EMU" line and a "0838" line where the project switches and the origin call for them. Writer and
 * reader apply the same switches, so both must run with the same projects set. Lines live either
 * in a list registered under the last part of the path or in a disk file, and next_line hides the
 * difference from the reader. Opening a reader already consumes the header, which leaves it at the
 * first detail line.
 */
#include "common/ledgers/posting_file/posting_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "common/ledgers/posting/posting_lists.h"
#include "platform/base/dates.h"
#include "platform/base/fixed_text.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "records/services/using.h"

namespace {

// Lengths of the fixed line kinds, newline aside.
constexpr size_t kHeaderLength = 58;
// The sum of the twenty column widths in nlpf_detail_text; a column changed there must be changed
// here and in nlpf_detail_parse too.
constexpr size_t kShortLength = 177;
// The short form plus three analysis codes of 10 and two projects of 20: 177 + 30 + 40.
constexpr size_t kLongLength = 247;
// The long form plus 8 characters of journal text.
constexpr size_t kLongTextLength = 255;
// The 4-character head, four rates of 20 and four operators of 1.
constexpr size_t kEmuLength = 88;
// The 4-character head, 10 of reference and 8 of account.
constexpr size_t k0838Length = 22;
// An in-memory " EMU" entry is cut after this many characters.
constexpr size_t kEmuEntryMax = 89;

const char* text_or_blank(const char* s) { return s ? s : ""; }

// Appends a printf piece to text.
template <class... A>
void append(std::string* text, const char* format, A... args) {
    // A piece cut at 511 characters is still longer than the line kinds built this way, so checked
    // refuses it all the same.
    char piece[512];
    std::snprintf(piece, sizeof piece, format, args...);
    *text += piece;
}

// Appends a text field as "%-W.Ws" gives it: cut to width, blanks after.
void append_text(std::string* text, const char* field, size_t width) {
    // Looks at no more than width bytes, so a field that fills its array without a terminator is
    // fine.
    const size_t n = strnlen(field, width);
    text->append(field, n);
    text->append(width - n, ' ');
}

// Appends an amount as "%W.Df" gives it (left: "%-W.Df"): never cut, blanks
// up to width. A posting file has some five of them a line.
void append_fixed(std::string* text, double value, int decimals, size_t width, bool left) {
    // Room for the largest double: 309 digits, sign, point and decimals.
    char digits[400];
    const int n = fixed_real(digits, sizeof digits, value, static_cast<int>(width), decimals, left);
    text->append(digits, std::min(static_cast<size_t>(n), sizeof digits - 1));
}

// Needed beside the length check because "nan" or "inf" padded to 20 columns would pass as an
// amount of the right width.
bool finite_all(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// The answer of a text builder: the text when it has the length of its
// kind (an amount too wide would shift every column after it).
int checked(std::string* text, const std::string& built, size_t length, bool numbers_ok) {
    if (!numbers_ok || built.size() != length + 1) {
        // A failed build leaves the caller an empty text, not the previous one.
        text->clear();
        return -1;
    }
    *text = built;
    return 0;
}

// The columns from (1-based) for width of a line, blank past its end;
// trailing blanks removed.
std::string columns(const std::string& line, size_t from, size_t width) {
    // substr throws when it starts beyond the end, so columns a short line does not reach are
    // answered as empty first.
    if (from - 1 >= line.size()) return std::string();
    return std::string(rtrim(std::string_view(line).substr(from - 1, width)));
}

// Callers give the 1-based column as in the file layout; the array size comes from the field
// itself.
template <size_t N>
void take(char (&field)[N], const std::string& line, size_t from, size_t width) {
    field_set(field, columns(line, from, width));
}

double amount_at(const std::string& line, size_t from, size_t width) {
    // A column past the end of the line counts as 0, as an absent text field counts as empty.
    if (from - 1 >= line.size()) return 0;
    return numval(std::string_view(line).substr(from - 1, width));
}

// The name under which a file's in-memory list is registered: the last
// part of its path.
std::string list_name(const std::string& path) {
    // Writer, reader and destructor all go through this name, so "/tmp/a/post1" is registered and
    // found as "post1".
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A line shorter than head compares unequal, so no length check is needed.
bool starts(const std::string& line, std::string_view head) { return line.compare(0, head.size(), head) == 0; }

// Reads one line of the file into line (newline removed). 1 read, 0 at the
// end, -1 for a line over the longest.
int file_line(FILE* file, std::string* line) {
    line->clear();
    int c = std::getc(file);
    // Only an end before any character means no more lines: an empty line answers 1 with empty
    // text, and a last line without newline is still read.
    if (c == EOF) return 0;
    bool too_long = false;
    for (; c != EOF && c != '\n'; c = std::getc(file)) {
        // The rest of an overlong line is read and dropped, so the next call starts at the
        // following line.
        if (line->size() < static_cast<size_t>(NLPF_LINE_MAX)) line->push_back(static_cast<char>(c));
        else too_long = true;
    }
    return too_long ? -1 : 1;
}

// Reads the next line of the list or the file. 1, 0 at the end, -1 too long.
int next_line(nl_posting_reader* r, std::string* line) {
    // A held-back line is handed out once, before the list or file is touched.
    if (r->have_pending) {
        r->have_pending = false;
        *line = r->pending;
        return 1;
    }
    if (r->list) {
        std::array<char, POSTLIST_RECORD> entry{};
        // 1 asks for the first entry and 0 for the one after. pass_started is set only after a
        // success, and clearing it is all it takes to start the list over.
        if (!list_first_next(r->pass_started ? 0 : 1, entry.data(), r->list)) return 0;
        r->pass_started = true;
        std::string text(entry.data(), strnlen(entry.data(), entry.size()));
        // Entries are stored with their newline, which is dropped here so that both sources give
        // the same text.
        const size_t newline = text.find('\n');
        if (newline != std::string::npos) text.resize(newline);
        // List entries that are too long are cut, whereas a file line over the limit is answered
        // with -1.
        const size_t cut = starts(text, " EMU") ? kEmuEntryMax : static_cast<size_t>(NLPF_LINE_MAX);
        if (text.size() > cut) text.resize(cut);
        *line = text;
        return 1;
    }
    if (!r->file) return 0;
    return file_line(r->file, line);
}

}  // namespace

// ---------------------------------------------------------------- line texts

int nlpf_header_text(const nl_posting_header& h, std::string* text) {
    std::string built;
    append(&built, "%-6.6s%-10.10s%-8.8s%-20.20s%-1.1s%-1.1s%-1.1s%-1.1s%-*.*s\n", "HEADER", h.reference,
           h.batch_date, h.description, h.consolidate, h.year_indicator, h.journal_on_failure, h.future_periods, 10,
           10, h.batch_reference);
    // The header has no amounts, so only its length is checked.
    return checked(text, built, kHeaderLength, true);
}

int nlpf_detail_text(const nl_posting_line& l, std::string* text) {
    // The columns of the short form in their order: a text field, or an
    // amount with its decimals (left-aligned where it says so).
    struct column {
        const char* text;
        size_t width;
        const double* amount;
        int decimals;
        bool left;
    };
    const column columns[] = {
        {l.nlcode, 16, nullptr, 0, false},         {l.journal_no, 10, nullptr, 0, false},
        {l.journal_date, 8, nullptr, 0, false},    {l.journal_desc, 20, nullptr, 0, false},
        {nullptr, 20, &l.journal_value, 5, true},  {l.free_reference, 16, nullptr, 0, false},
        {l.unread, 2, nullptr, 0, false},          {l.direct, 1, nullptr, 0, false},
        {l.origin, 2, nullptr, 0, false},          {l.period_to, 2, nullptr, 0, false},
        {l.period_from, 2, nullptr, 0, false},     {nullptr, 20, &l.journal_tran, 5, false},
        {nullptr, 20, &l.journal_rept, 5, false},  {l.transaction_date, 8, nullptr, 0, false},
        {l.currency, 3, nullptr, 0, false},        {l.currency_type, 2, nullptr, 0, false},
        {nullptr, 20, &l.rate, 6, false},          {l.rate_indicator, 1, nullptr, 0, false},
        {l.rate_operator, 1, nullptr, 0, false},   {l.vat_code, 3, nullptr, 0, false},
    };
    std::string built;
    built.reserve(kLongTextLength + 1);
    // Amounts are recognised by their pointer; all but the journal value are right-aligned.
    for (const column& c : columns) {
        if (c.amount)
            append_fixed(&built, *c.amount, c.decimals, c.width, c.left);
        else
            append_text(&built, c.text, c.width);
    }
    size_t length = kShortLength;
    // Any form other than short gets the analysis and project columns, and only the long text form
    // the journal text as well.
    if (l.form != NLPF_SHORT) {
        for (const char* code : l.analysis) append_text(&built, code, 10);
        append_text(&built, l.project, 20);
        append_text(&built, l.project2, 20);
        length = kLongLength;
        if (l.form == NLPF_LONG_TEXT) {
            append_text(&built, l.journal_text, 8);
            length = kLongTextLength;
        }
    }
    built += '\n';
    return checked(text, built, length,
                   finite_all({l.journal_value, l.journal_tran, l.journal_rept, l.rate}));
}

int nlpf_emu_text(const nl_posting_emu& e, std::string* text) {
    std::string built;
    // With 9 decimals a rate has 10 characters left for its whole part and sign. An empty operator
    // prints as one blank, so the columns stay in place.
    append(&built, " EMU%20.9f%20.9f%1.1s%1.1s%20.9f%20.9f%1.1s%1.1s\n", e.txn_rate1, e.txn_rate2, e.txn_op1,
           e.txn_op2, e.rep_rate1, e.rep_rate2, e.rep_op1, e.rep_op2);
    return checked(text, built, kEmuLength, finite_all({e.txn_rate1, e.txn_rate2, e.rep_rate1, e.rep_rate2}));
}

int nlpf_0838_text(const nl_posting_0838& x, std::string* text) {
    std::string built;
    append(&built, "0838%-10.10s%-8.8s\n", x.second_ref, x.account);
    return checked(text, built, k0838Length, true);
}

// Starts from an empty header, so nothing of an earlier parse stays behind.
void nlpf_header_parse(const std::string& t, nl_posting_header* h) {
    *h = nl_posting_header{};
    take(h->reference, t, 7, 10);
    take(h->batch_date, t, 17, 8);
    take(h->description, t, 25, 20);
    // The one-character flags keep a blank: " " is a year indicator.
    for (auto [field, column] : {std::pair{h->consolidate, 45}, std::pair{h->year_indicator, 46},
                                 std::pair{h->journal_on_failure, 47}, std::pair{h->future_periods, 48}}) {
        field[0] = static_cast<size_t>(column) <= t.size() ? t[static_cast<size_t>(column) - 1] : ' ';
        field[1] = '\0';
    }
    take(h->batch_reference, t, 49, 10);
}

// The columns mirror the widths in nlpf_detail_text: nlcode takes 1 to 16, so journal_no starts at
// 17. Fields beyond the end of a shorter form come out empty or 0.
void nlpf_detail_parse(const std::string& t, nl_posting_line* l) {
    *l = nl_posting_line{};
    take(l->nlcode, t, 1, 16);
    take(l->journal_no, t, 17, 10);
    take(l->journal_date, t, 27, 8);
    take(l->journal_desc, t, 35, 20);
    l->journal_value = amount_at(t, 55, 20);
    take(l->free_reference, t, 75, 16);
    take(l->unread, t, 91, 2);
    take(l->direct, t, 93, 1);
    take(l->origin, t, 94, 2);
    take(l->period_to, t, 96, 2);
    take(l->period_from, t, 98, 2);
    l->journal_tran = amount_at(t, 100, 20);
    l->journal_rept = amount_at(t, 120, 20);
    take(l->transaction_date, t, 140, 8);
    take(l->currency, t, 148, 3);
    take(l->currency_type, t, 151, 2);
    l->rate = amount_at(t, 153, 20);
    take(l->rate_indicator, t, 173, 1);
    take(l->rate_operator, t, 174, 1);
    take(l->vat_code, t, 175, 3);
    for (size_t i = 0; i < 3; ++i) take(l->analysis[i], t, 178 + 10 * i, 10);
    take(l->project, t, 208, 20);
    take(l->project2, t, 228, 20);
    take(l->journal_text, t, 248, 8);
    // The form is told by length alone: a written line of 177 characters is short, 247 long and
    // 255 long with text.
    l->form = t.size() >= 249 ? NLPF_LONG_TEXT : t.size() >= 208 ? NLPF_LONG : NLPF_SHORT;
}

// Does not look at the " EMU" head; nlpf_next tests it before calling.
void nlpf_emu_parse(const std::string& t, nl_posting_emu* e) {
    *e = nl_posting_emu{};
    e->txn_rate1 = amount_at(t, 5, 20);
    e->txn_rate2 = amount_at(t, 25, 20);
    take(e->txn_op1, t, 45, 1);
    take(e->txn_op2, t, 46, 1);
    e->rep_rate1 = amount_at(t, 47, 20);
    e->rep_rate2 = amount_at(t, 67, 20);
    take(e->rep_op1, t, 87, 1);
    take(e->rep_op2, t, 88, 1);
}

void nlpf_0838_parse(const std::string& t, nl_posting_0838* x) {
    *x = nl_posting_0838{};
    take(x->second_ref, t, 5, 10);
    take(x->account, t, 15, 8);
}

int nl_is_euro_line(const char* line) { return line && std::strncmp(line, " EMU", 4) == 0 ? 1 : 0; }

// Used by nlpf_rewind when the first line is no header, so callers find usable header values
// either way.
void nlpf_header_defaults(nl_posting_header* h) {
    *h = nl_posting_header{};
    gettime();
    field_set(h->batch_date, sysdate);
    field_set(h->consolidate, "N");
    field_set(h->year_indicator, " ");
    field_set(h->journal_on_failure, "Y");
    field_set(h->future_periods, "N");
}

// ---------------------------------------------------------------- writing

namespace {

int put_text(nl_posting_writer* w, const std::string& text) {
    // A failure sticks: once status is negative nothing more is written, and nlpf_finish reports
    // it.
    if (w->status < 0) return -1;
    if (w->in_memory) {
        if (text.size() > static_cast<size_t>(POSTLIST_LINE)) return w->status = -1;
        // The zeroed record terminates the text, which next_line relies on to find its end.
        std::array<char, POSTLIST_RECORD> record{};
        std::memcpy(record.data(), text.data(), text.size());
        list_append_line(&w->list, record.data());
    } else if (!w->file || std::fputs(text.c_str(), w->file) < 0) {
        return w->status = -1;
    }
    // Counted for list and file alike; nlpf_put_header uses it to tell whether it comes first.
    ++w->lines;
    return 0;
}

}  // namespace

// The list is a member of the writer, so its registration must end with it, or the name would lead
// to freed memory. Readers of an in-memory file therefore need the writer alive. The name is
// removed only while it still leads to this very list.
nl_posting_writer::~nl_posting_writer() {
    if (file) tclose(file);
    if (!in_memory) return;
    int active = 0;
    if (updlist_linked(POSTLIST_FIND, POSTLIST_BY_NAME, 0, nullptr, list_name(path).c_str(), &active) == &list)
        updlist_linked(POSTLIST_REMOVE, POSTLIST_BY_NAME, 0, nullptr, list_name(path).c_str(), &active);
}

int nlpf_create(nl_posting_writer* w, const char* path) {
    w->path = text_or_blank(path);
    w->lines = 0;
    w->status = 0;
    w->file = nullptr;
    w->in_memory = false;
    if (w->path.empty()) return w->status = -1;
    int active = 0;
    // The list is used only when it is found or made and also active; otherwise the lines go to
    // disk.
    if (updlist_linked(POSTLIST_FIND_OR_CREATE, POSTLIST_BY_NAME, 0, &w->list, list_name(w->path).c_str(), &active) &&
        active) {
        w->in_memory = true;
        return 0;
    }
    w->file = topen(w->path.c_str(), "w");
    return w->file ? 0 : (w->status = -1);
}

int nlpf_put_header(nl_posting_writer* w, const nl_posting_header& header) {
    std::string text;
    // A header is accepted only as the first line. A refused one marks the writer as failed, so
    // later postings are refused as well.
    if (w->lines != 0 || nlpf_header_text(header, &text) != 0) return w->status = -1;
    return put_text(w, text);
}

// All texts are built before the first is written, so a posting with an amount that does not fit
// leaves no partial group behind.
int nlpf_put_posting(nl_posting_writer* w, const nl_posting_line& line, const nl_posting_emu* emu,
                     const nl_posting_0838* x) {
    std::string detail, emu_text, x_text;
    if (nlpf_detail_text(line, &detail) != 0) return w->status = -1;
    if (using_da0659()) {
        // With the project on the line is written even without rates, as zeros and blanks, because
        // nlpf_next insists on finding it.
        const nl_posting_emu none{};
        if (nlpf_emu_text(emu ? *emu : none, &emu_text) != 0) return w->status = -1;
    }
    // The same condition as in nlpf_next, which also expects this line last in the group.
    if (using_any_da0789_da0838() && std::strncmp(line.origin, "PI", 2) == 0) {
        const nl_posting_0838 none{};
        if (nlpf_0838_text(x ? *x : none, &x_text) != 0) return w->status = -1;
    }
    if (put_text(w, detail) != 0) return -1;
    // An empty text means the line is not called for, since a built one has at least its newline.
    if (!emu_text.empty() && put_text(w, emu_text) != 0) return -1;
    if (!x_text.empty() && put_text(w, x_text) != 0) return -1;
    return 0;
}

int nlpf_finish(nl_posting_writer* w) {
    if (w->file) {
        // Buffered output can still fail at the close, so its answer counts too. Clearing the
        // pointer keeps the destructor from closing the file again.
        if (tclose(w->file) != 0) w->status = -1;
        w->file = nullptr;
    }
    return w->status < 0 ? -1 : 0;
}

// ---------------------------------------------------------------- reading

int nlpf_open(nl_posting_reader* r, const char* path, std::string* message_out) {
    *r = nl_posting_reader{};
    r->path = text_or_blank(path);
    if (r->path.empty()) {
        *message_out = "posting_file_missing";
        return -1;
    }
    int active = 0;
    // Only looks the name up. A registered list takes precedence over a disk file of the same
    // path.
    r->list = updlist_linked(POSTLIST_FIND, POSTLIST_BY_NAME, 0, nullptr, list_name(r->path).c_str(), &active);
    if (!r->list) r->file = topen(r->path.c_str(), "r");
    if (!r->list && !r->file) {
        *message_out = "posting_file_missing";
        return -1;
    }
    nlpf_rewind(r);
    return 0;
}

// Reads the first line to decide on the header. With one, the pass goes on at the second line;
// without one, it is set back so that the same line is read again as the first detail.
void nlpf_rewind(nl_posting_reader* r) {
    r->pass_started = false;
    r->have_pending = false;
    if (r->file) std::rewind(r->file);
    std::string first;
    const int got = next_line(r, &first);
    // An empty source or an overlong first line also counts as having no header.
    r->has_header = got == 1 && starts(first, "HEADER");
    r->header_text.clear();
    if (r->has_header) {
        r->header_text = first;
        nlpf_header_parse(first, &r->header);
    } else {
        nlpf_header_defaults(&r->header);
        // The pass starts again at the first line (one too long fails the
        // first read).
        if (r->file) std::rewind(r->file);
        r->pass_started = false;
    }
}

int nlpf_next(nl_posting_reader* r, nl_posting_entry* entry, std::string* message_out) {
    *entry = nl_posting_entry{};
    std::string line;
    int got = next_line(r, &line);
    if (got < 0) {
        *message_out = "posting_line_too_long";
        return -1;
    }
    // The end is normal only here, between groups; inside a group it is reported as a missing
    // line.
    if (got == 0) return 0;
    entry->detail_text = line;
    nlpf_detail_parse(line, &entry->line);

    if (using_da0659()) {
        got = next_line(r, &line);
        if (got < 0) {
            *message_out = "posting_line_too_long";
            return -1;
        }
        if (got == 0 || !starts(line, " EMU")) {
            *message_out = "emu_line_missing";
            return -1;
        }
        entry->emu_text = line;
        nlpf_emu_parse(line, &entry->emu);
    }
    // Decided by the origin just parsed from columns 94 and 95 of the detail line.
    if (using_any_da0789_da0838() && std::strncmp(entry->line.origin, "PI", 2) == 0) {
        got = next_line(r, &line);
        if (got < 0) {
            *message_out = "posting_line_too_long";
            return -1;
        }
        if (got == 0 || !starts(line, "0838")) {
            *message_out = "0838_line_missing";
            return -1;
        }
        entry->x0838_text = line;
        nlpf_0838_parse(line, &entry->x0838);
    }
    return 1;
}

// Shares its position with nlpf_next, so a line taken here is gone from the group that follows.
// After opening a file with a header it begins behind that header.
int nlpf_read_line(nl_posting_reader* r, std::string* line) { return next_line(r, line); }

void nlpf_close(nl_posting_reader* r, int remove_list) {
    if (r->file) {
        tclose(r->file);
        r->file = nullptr;
    }
    // Without remove_list the name stays registered, and the lines can be opened again for another
    // pass.
    if (r->list && remove_list) {
        int active = 0;
        updlist_linked(POSTLIST_REMOVE, POSTLIST_BY_NAME, 0, nullptr, list_name(r->path).c_str(), &active);
    }
    r->list = nullptr;
}
