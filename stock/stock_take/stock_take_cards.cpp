// The card routines that the maintenance program and the print run share.
#include "stock/stock_take/stock_take_cards.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "stock/document_locks/document_locks.h"

namespace {

// The card and settings of the product filter.
struct filter_state {
    // Copies, so a caller that changes its header after st_take_filter_set doesn't change the
    // running filter.
    sttakeh_row header{};
    sttakeh_x x{};
    // When set, traceable products skip the bin range.
    bool queue_mode = false;
    bool groups_d_f = false;
};

// One state for the whole process: a second st_take_filter_set replaces the ranges for every later
// call, so two scans with different cards can't be interleaved.
filter_state& filter() {
    static filter_state state;
    return state;
}

std::string_view trimmed(const char* field, size_t width) { return rtrim(field_text(field, width)); }

// Whether value lies outside from .. to (a blank to never rejects).
bool outside(std::string_view value, const char* from, size_t from_width, const char* to, size_t to_width) {
    // Both sides are compared as trimmed text, byte by byte, so B10 sorts before B9. A blank from
    // is empty and nothing sorts below it; from M rejects K.
    const std::string_view v = rtrim(value);
    if (v.compare(trimmed(from, from_width)) < 0) return true;
    const std::string_view upper = trimmed(to, to_width);
    return !upper.empty() && v.compare(upper) > 0;
}

// Takes the widths from the array types; fields reached through a pointer need the form with
// explicit widths.
template <size_t N, size_t F, size_t T>
bool outside(const char (&value)[N], const char (&from)[F], const char (&to)[T]) {
    return outside(field_text(value), from, F, to, T);
}

// A day number outside a range of day numbers (0: no bound).
bool day_outside(long day, long from, long to) { return (from != 0 && day < from) || (to != 0 && day > to); }

// The day number of a date text of the stock record (0 for none or a bad one).
long day_of(const char* text, size_t width) {
    // Failures of datchk become 0 too, so a bad date counts as no date in the day ranges.
    const long d = datchk(rtrim(field_text(text, width)));
    return d > 0 ? d : 0;
}

}  // namespace

// Card 7 gives C00007. The five digits are a minimum width, so numbers above 99999 lengthen the
// key until the field of 8 cuts it.
void st_take_card_key(char (&out)[8], long number) { std::snprintf(out, sizeof out, "C%05ld", number); }

// Fixed widths of 6, 1, 6 and 6 make a key of 19 characters, and the zero-filled number makes text
// order follow number order within a kind. The number wraps at a million: 1000001 gives the same
// digits as 1. The views are copied to strings because %s needs a closing NUL.
std::string st_take_line_key(std::string_view card, char kind, long number, std::string_view suffix) {
    char key[32];
    std::snprintf(key, sizeof key, "%-6.6s%c%06ld%-6.6s", std::string(card.substr(0, 6)).c_str(), kind,
                  number % 1000000, std::string(suffix.substr(0, 6)).c_str());
    return key;
}

void st_take_blank_set(char* field, size_t width, std::string_view text) {
    // Without this return, width - 1 would wrap to a huge size.
    if (width == 0) return;
    std::memset(field, ' ', width - 1);
    // Text longer than width - 1 is cut, so a field of 12 holds 11 characters and its NUL.
    std::memcpy(field, text.data(), std::min(text.size(), width - 1));
    field[width - 1] = '\0';
}

void st_take_header_init(sttakeh_row& h, sttakeh_x& x) {
    h.card_type[0] = ' ';
    h.card_type[1] = '\0';
    // One sizeof serves the whole loop, which therefore relies on the four descriptions having
    // equal widths; the loop below relies on the same for its fields.
    for (char* d : {h.description_1, h.description_2, h.description_3, h.description_4})
        st_take_blank_set(d, sizeof h.description_1, "");
    st_take_blank_set(h.warehouse, "");
    st_take_blank_set(h.prod_from, "");
    st_take_blank_set(h.prod_to, "");
    for (char* f : {h.alpha_from, h.alpha_to, h.bin_from, h.bin_to, h.anala_from, h.anala_to, h.analb_from,
                    h.analb_to, h.analc_from, h.analc_to, h.src_from, h.src_to, h.reserved})
        st_take_blank_set(f, sizeof h.alpha_from, "");
    st_take_blank_set(h.abc, "");
    // Zero means no bound to the day filter, so a new card doesn't limit any date.
    h.exp_from = h.exp_to = h.last_from = h.last_to = h.iss_from = h.iss_to = 0;
    h.num_items = h.last_print_date = h.last_print_time = h.freeze_date = h.freeze_time = 0;
    h.excl_date = 0;
    for (char* f : {h.review_due, h.cons_prod, h.cons_bin, h.cons_lot}) {
        f[0] = 'n';
        f[1] = '\0';
    }
    std::memset(h.spare, ' ', 86);
    std::memset(h.spare + 86, 0, sizeof h.spare - 86);
    x = sttakeh_x{};
    // Each group field holds two halves of 12 bytes, from and then to, each with its own NUL. The
    // filter reads them at the same offsets.
    for (char* g : {x.chanald, x.chanale, x.chanalf}) {
        st_take_blank_set(g, 12, "");
        st_take_blank_set(g + 12, 12, "");
    }
}

void st_take_line_init(sttaked_row& l) {
    // The pointers have lost the array sizes, so the widths are written out and must match the
    // record.
    for (char* f : {l.product, l.serial_number}) st_take_blank_set(f, 22, "");
    for (char* f : {l.bin, l.batch, l.lot_number, l.source}) st_take_blank_set(f, 12, "");
    st_take_blank_set(l.count_text, "");
    for (char* f : {l.line_status, l.passed, l.count_flag}) {
        f[0] = ' ';
        f[1] = '\0';
    }
    l.expiry = -1;
    l.counted = l.frozen_qty = l.material = l.labour = l.overhead = l.subcontract = 0;
}

// Case is ignored for known letters, while an unknown one is quoted as stored: b gives "Invalid
// type b". The cast is needed because toupper is undefined for negative char values.
std::string st_take_type_text(const sttakeh_row& h) {
    const char letter = h.card_type[0];
    const char* key = nullptr;
    switch (std::toupper(static_cast<unsigned char>(letter))) {
        case 'A': key = "automatic"; break;
        case 'N': key = "normal"; break;
        case 'R': key = "random"; break;
        case 'S': key = "by_hand"; break;
        case 'T': key = "temporary"; break;
        default: break;
    }
    std::string text = key ? fmsg(key) : fmsg("invalid_record_type", std::string(1, letter));
    if (text.size() > 20) text.resize(20);
    return text;
}

void st_take_filter_set(const sttakeh_row& header, const sttakeh_x& x, bool queue_mode, bool groups_d_f) {
    filter_state& f = filter();
    f.header = header;
    f.x = x;
    f.queue_mode = queue_mode;
    f.groups_d_f = groups_d_f;
}

// The first failing range ends the test with 0. Blank ranges and zero days reject nothing, so a
// freshly initialised card selects every record.
int st_take_product_selected(const stock_row& s, const stock_x& sx) {
    const filter_state& f = filter();
    const sttakeh_row& h = f.header;
    if (outside(s.alpha_code, h.alpha_from, h.alpha_to)) return 0;
    // Anything other than N counts as traceable, a blank included.
    const bool traceable = s.traceability[0] != 'N';
    if ((!f.queue_mode || !traceable) && outside(s.standard_bin, h.bin_from, h.bin_to)) return 0;
    if (outside(s.pgroup_a, h.anala_from, h.anala_to)) return 0;
    if (outside(s.pgroup_b, h.analb_from, h.analb_to)) return 0;
    if (outside(s.pgroup_c, h.analc_from, h.analc_to)) return 0;
    // An exact match and not a range; a blank category on the card accepts all.
    const std::string_view abc = rtrim(field_text(h.abc));
    if (!abc.empty() && abc != rtrim(field_text(s.abc_category))) return 0;
    const long counted = day_of(s.stock_take_date, sizeof s.stock_take_date);
    // A product never counted has day 0: it fails any from date but passes a card that has only a
    // to date.
    if (day_outside(counted, h.last_from, h.last_to)) return 0;
    const long issued = day_of(s.last_issue_date, sizeof s.last_issue_date);
    if (day_outside(issued, h.iss_from, h.iss_to)) return 0;
    // Rejects products counted too recently: 5 days ago with a review time of 30 fails. Never
    // counted means day 0, so the age is the whole of today's day number and the product is
    // normally due.
    if (std::tolower(static_cast<unsigned char>(h.review_due[0])) == 'y' &&
        static_cast<double>(today() - counted) < s.review_time)
        return 0;
    if (f.groups_d_f) {
        const char* groups[3] = {sx.stanald, sx.stanale, sx.stanalf};
        const char* ranges[3] = {f.x.chanald, f.x.chanale, f.x.chanalf};
        for (int g = 0; g < 3; ++g)
            if (outside(field_text(groups[g], sizeof sx.stanald), ranges[g], 12, ranges[g] + 12, 12)) return 0;
    }
    return 1;
}

// Modes 2 and 3 touch only the lock table; any mode other than these two takes the lock and needs
// header_handle.
int st_take_card_lock(const char* card_key, int mode, int header_handle) {
    const dbi_handle locks(st_doc_lock_open());
    if (!locks.ok()) return locks.get();
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-6.6s", card_key);
    if (mode == 2) return st_doc_lock_test(locks.get(), key);
    if (mode == 3) return st_doc_lock_release(locks.get(), key);
    char header_key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(header_key, sizeof header_key, "%.7s", card_key);
    // The read also tries the record lock on the header, which shows whether another user holds
    // it. A missing header is accepted, so a card number can be locked before its header exists.
    const int read = ARead(header_handle, DBI_EQUAL, header_key, 1, 1, nullptr, 0);
    if (read == LOCKED) return 1;
    if (read < 0 && read != MISSING) return read;
    // The lock row is written while the header is still held, so nobody can seize the header
    // between the check and the write. The header is then unlocked whether or not the row was
    // taken, but only if a record was read.
    const int taken = st_doc_lock_take(locks.get(), key);
    if (read >= 0) dbi_unlock(header_handle, 0);
    return taken;
}

std::string st_take_path(const char* table) {
    char path[512] = {};
    buildpath(path, "STFILESDD", table);
    return path;
}

// The empty table name asks buildpath for the directory alone, and the name is appended to it
// without a separator. Number 42 with suffix a gives st00042a.t.
std::string st_take_work_path(long unique, const char* suffix) {
    char path[512] = {};
    buildpath(path, "WORKDD", "");
    char name[32];
    std::snprintf(name, sizeof name, "st%05ld%s.t", unique, suffix);
    return std::string(path) + name;
}
