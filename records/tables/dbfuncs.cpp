/*
 * Looks up tables, columns and keys in the dictionary, turns raw column values into text and back,
 * compares rows, and lets the user pick a table, column or key from a list. The table checks get a
 * description from db_describe, test it step by step and return 0 for a refusal, with a pop-up if
 * asked for one. The value functions switch on the numeric column type, so a new type has to be
 * added in several of them. The browses open the dictionary, set up formats and title, and then
 * run table_browse; just F9 hands a choice back.
 */
#include "records/tables/dbfuncs.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/tables/generic.h"
#include "records/tables/table_browse.h"

namespace {

// A description's kind number is the index here, so 0 is 'S' and 4 is 'A'. The order is fixed by
// those numbers, and KIND_COUNT must stay the number of letters.
constexpr char KIND_LETTERS[] = "SUTGA";
constexpr int KIND_COUNT = 5;
constexpr int VALUE_TEXT_MAX = 200;
constexpr int DISPLAY_MAX = 78;
constexpr int KEY_LABEL_CONTINUE = 31;

// Offsets of the tables dictionary row.
constexpr int DD_KIND_AT = 83;
constexpr int DD_OWNER_AT = 84;
constexpr int DD_OWNER_WIDTH = 31;
constexpr int DD_FILE_AT = 115;
constexpr int DD_FILE_WIDTH = 21;

// Releases a description at the end of a scope unless it is handed on.
struct description_release {
    void operator()(db_description* d) const { db_undescribe(d); }
};
using description_ptr = std::unique_ptr<db_description, description_release>;

bool blank(const char* s) { return !s || rtrim(s).empty(); }

std::string text_of(const char* s) { return s ? std::string(s) : std::string(); }

std::string rtrimmed(const char* s) { return std::string(rtrim(s ? s : "")); }

// size counts the NUL: with size 9 at most eight characters are kept and the rest is cut without
// notice. With size 0 out is not touched. text must not lie in out, since memcpy does not allow
// overlap.
void copy_out(char* out, size_t size, std::string_view text) {
    if (size == 0) return;
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Copied with memcpy because a field in a row can start at any address, and reading an int through
// a misaligned pointer is undefined.
int32_t get_i32(const void* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
int16_t get_i16(const void* p) {
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
double get_double(const void* p) {
    double v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A text value: up to its NUL, or its width when width > 0.
std::string value_text(const void* value, int width) {
    const char* s = static_cast<const char*>(value);
    if (width > 0) return std::string(field_text(s, static_cast<size_t>(width)));
    return std::string(s);
}

// The text of a number with at most nine decimals and no trailing zeros.
std::string number_text(double value) {
    // The zeros are cut only behind a point: "12.500000000" becomes "12.5" and "12.000000000"
    // becomes "12", but a plain "100" must not shrink to "1".
    std::string s = encnum(value, 9);
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

// The error of a number that cannot be read: a list pop-up with the fault
// as its title and the continue line.
void number_error_pop(const std::string& fault) {
    poplist({fault, fmsg("press_label", getlabel(KEY_LABEL_CONTINUE))});
}

// The text of a period-unit code "000" to "004" (message
// "period_unit_NNN"), "" for any other code.
std::string period_unit_caption(std::string_view code) {
    const std::string_view c = rtrim(code);
    if (c.size() != 3 || c.substr(0, 2) != "00" || c[2] < '0' || c[2] > '4') return "";
    return fmsg("period_unit_" + std::string(c));
}

std::string date_text(long day) {
    char out[9];
    dd_date_text(out, day);
    return out;
}

// The text of a type-5 value with the decimals text (empty: the value's own).
std::string decimal_text(double value, const char* decimals) {
    if (blank(decimals)) return number_text(value);
    char buf[400];
    // Places outside 0 to 18 are moved to the nearest limit, and an infinite or undefined value is
    // written as 0. The longest double has 309 digits before the point, so 400 bytes are enough.
    const int places = std::clamp(std::atoi(decimals), 0, 18);
    std::snprintf(buf, sizeof buf, "%.*f", places, std::isfinite(value) ? value : 0.0);
    return buf;
}

std::string duration_text(long hours, long minutes, long seconds, bool with_seconds) {
    // Each word is cut to 20 bytes, which keeps the longest text within the buffer: three numbers
    // of up to 20 characters, three words and five spaces make 125.
    char buf[160];
    const std::string h = fmsg("hours_word"), m = fmsg("minutes_word");
    if (with_seconds) {
        const std::string s = fmsg("seconds_word");
        std::snprintf(buf, sizeof buf, "%ld %-.20s %ld %-.20s %ld %-.20s", hours, h.c_str(), minutes, m.c_str(),
                      seconds, s.c_str());
    } else {
        std::snprintf(buf, sizeof buf, "%ld %-.20s %ld %-.20s", hours, h.c_str(), minutes, m.c_str());
    }
    return buf;
}

}  // namespace

// ---------------------------------------------------------------- tables and columns

db_description* dd_describe(const char* name, const char* caller) {
    // For tables that must exist: a failed description goes to aborterr with the caller's name
    // instead of being returned. The result belongs to the caller, who releases it with
    // db_undescribe.
    db_description* d = db_describe(name ? name : "", 0);
    if (!d) aborterr(fmsg("db_describe_failed", text_of(caller)));
    return d;
}

// Tests in the order blank, missing, wrong kind, and stops at the first failure, so at most one
// pop-up appears. The result is 1 for an allowed kind and -1 when kinds is empty and any table
// will do. *description is null after a refusal; after an acceptance the caller owns it.
int dd_table_check(const char* name, const char* kinds, int pop, db_description** description) {
    if (description) *description = nullptr;
    if (blank(name)) {
        if (pop) fpopmsg("table_blank");
        return 0;
    }
    const std::string table = rtrimmed(name);
    description_ptr d(db_describe(table.c_str(), 0));
    if (!d) {
        if (pop) fpopmsg("table_missing", table);
        return 0;
    }
    const int allowed = dd_table_kind_allowed(d->kind, kinds);
    if (!allowed) {
        if (pop) fpopmsg("invalid_table_type", table);
        return 0;
    }
    if (description) *description = d.release();
    return allowed;
}

// A caller whose field may stay empty passes a nonzero blank_result: a blank name then returns it
// without a pop-up.
int dd_table_name_check(const char* name, const char* kinds, int pop, int blank_result) {
    if (blank(name)) {
        if (blank_result == 0 && pop) fpopmsg("table_blank");
        return blank_result;
    }
    return dd_table_check(name, kinds, pop, nullptr);
}

// With letters "ST", kind 2 is 'T' and gives 1, while kind 1 is 'U' and gives 0. Empty letters
// allow any kind, even one outside the table, because that test comes first; the range test
// protects the index.
int dd_table_kind_allowed(int kind, const char* letters) {
    if (!letters || *letters == '\0') return -1;
    if (kind < 0 || kind >= KIND_COUNT) return 0;
    return std::strchr(letters, KIND_LETTERS[kind]) ? 1 : 0;
}

// Names are compared without trailing spaces but with their case. The outputs are written only on
// success, and *column points into the description, so it is valid no longer than that.
int dd_column_find(const db_description* description, const char* name, const db_column** column, int* index) {
    const std::string_view wanted = rtrim(name ? name : "");
    for (size_t i = 0; i < description->columns.size(); ++i) {
        const db_column& c = description->columns[i];
        if (rtrim(c.name) == wanted) {
            if (column) *column = &c;
            if (index) *index = static_cast<int>(i);
            return 1;
        }
    }
    return 0;
}

int dd_column_check(const db_description* description, const char* name, char type_letter, int pop,
                    const db_column** column, int* index) {
    const db_column* found = nullptr;
    if (!dd_column_find(description, name, &found, index)) {
        if (pop) fpopmsg("column_missing", rtrimmed(name), description->name);
        return 0;
    }
    // Set before the type is tested, so a column of the wrong type is still handed back along with
    // the result 0; a missing column leaves the output as it was.
    if (column) *column = found;
    const int allowed = dd_column_type_allowed(found->type, type_letter);
    if (!allowed && pop) fpopmsg("invalid_column_type", rtrimmed(name), description->name);
    return allowed;
}

// A blank letter accepts any type and returns -1. 'E' accepts what 'A' does and also 8, 9 and 52;
// an unknown letter refuses everything.
int dd_column_type_allowed(int type, char letter) {
    switch (letter) {
    case ' ':
    case '\0': return -1;
    case 'A': return (type == 1 || type == 3 || type == 5 || type == 7 || type == 53) ? 1 : 0;
    case 'E':
        return (type == 1 || type == 3 || type == 5 || type == 7 || type == 53 || type == 8 || type == 9 ||
                type == 52)
                   ? 1
                   : 0;
    default: return 0;
    }
}

int dd_table_column_check(const char* column, const char* table, char type_letter, const char* kinds, int pop,
                          int blank_result) {
    if (blank(column)) {
        if (blank_result == 0 && pop) fpopmsg("column_blank");
        return blank_result;
    }
    db_description* raw = nullptr;
    if (!dd_table_check(table, kinds, pop, &raw)) return 0;
    const description_ptr d(raw);
    return dd_column_check(d.get(), column, type_letter, pop, nullptr, nullptr);
}

int dd_key_number_check(const char* key_number, const char* table, const char* kinds, int pop) {
    db_description* raw = nullptr;
    if (!dd_table_check(table, kinds, pop, &raw)) return 0;
    const description_ptr d(raw);
    const long number = std::strtol(key_number ? key_number : "", nullptr, 10);
    // With three keys the numbers 0 to 3 pass. A null or blank text reads as 0 and passes too.
    if (number >= 0 && number <= static_cast<long>(d->keys.size())) return -1;
    if (pop) fpopmsg("keyno_missing", text_of(key_number), rtrimmed(table));
    return 0;
}

int dd_longest_column_name(const db_description* description, char* name) {
    size_t longest = 0;
    std::string_view first;
    for (const db_column& c : description->columns) {
        const std::string_view n = rtrim(c.name);
        // The strict comparison keeps the first of several names of equal length; without columns
        // the result is 0 and name becomes empty.
        if (n.size() > longest) {
            longest = n.size();
            first = n;
        }
    }
    if (name) copy_out(name, 21, first);
    return static_cast<int>(longest);
}

const char* dd_table_title(const char* name) {
    // Kept between calls so that the returned pointer stays valid, but just until the next call
    // replaces the title. An unknown table gives an empty text.
    static std::string title;
    const description_ptr d(db_describe(rtrimmed(name).c_str(), 0));
    title = d ? d->title : std::string();
    return title.c_str();
}

int db_stmt_available() {
    const int statement = DBAllocStmt();
    if (statement < 0) return 0;
    DBFreeResults(statement);
    return 1;
}

// ---------------------------------------------------------------- column types

namespace {

// What a column type is for a form field.
enum class type_family { text, yes_no, whole, decimal, money, date };

// Width, letter and decimals below all go through this mapping, so a type stays consistent in a
// form. Types not listed, such as 1 and 9, are treated as text.
type_family family_of(int type) {
    switch (type) {
    case 2:
    case 50: return type_family::yes_no;
    case 3:
    case 4:
    case 51:
    case 52: return type_family::whole;
    case 5:
    case 12:
    case 60: return type_family::decimal;
    case 6: return type_family::money;
    case 7:
    case 8:
    case 53:
    case 54:
    case 55:
    case 56:
    case 57: return type_family::date;
    default: return type_family::text;
    }
}

}  // namespace

int dd_display_width(int type, int width) {
    switch (family_of(type)) {
    case type_family::yes_no: return 1;
    case type_family::whole: return 5;
    case type_family::decimal:
    case type_family::money: return 15;
    case type_family::date: return 8;
    case type_family::text: break;
    }
    return std::min(width, DISPLAY_MAX);
}

char dd_field_type_letter(int type) {
    switch (family_of(type)) {
    case type_family::yes_no: return 'Y';
    case type_family::whole:
    case type_family::decimal: return 'N';
    case type_family::money: return 'M';
    case type_family::date: return 'D';
    case type_family::text: break;
    }
    return 'S';
}

// Whole and decimal columns share the letter 'N'; the decimals tell them apart: a fixed '0' for
// whole ones, the column's own for decimal and money, a space for the rest.
char dd_field_decimals(int type, char decimals) {
    switch (family_of(type)) {
    case type_family::whole: return '0';
    case type_family::decimal:
    case type_family::money: return decimals;
    default: return ' ';
    }
}

// ---------------------------------------------------------------- keys

const db_key* dd_unique_key(const db_description* description, const char* caller) {
    for (const db_key& k : description->keys) {
        // When key_selection is set, the first key without duplicates will do; otherwise it must
        // be the one marked primary. With a null caller a missing key returns null, with a name it
        // goes to aborterr.
        if (description->key_selection ? !k.duplicates : k.primary) return &k;
    }
    if (caller) aborterr("failed to find primary key in " + std::string(caller));
    return nullptr;
}

void PrimaryKeyProperties(const db_description* description, int* first_pos, int* key_len, int* part_count) {
    const db_key* key = dd_unique_key(description, "PrimaryKeyProperties");
    const db_column* column = nullptr;
    if (key->parts.empty() || !dd_column_find(description, key->parts[0].column.c_str(), &column, nullptr))
        aborterr("PrimaryKeyProperties can't find column");
    if (first_pos) *first_pos = column->position;
    if (key_len) *key_len = key->length;
    if (part_count) *part_count = static_cast<int>(key->parts.size());
}

int dd_key_has_column(const char* column, const db_key* key) {
    const std::string_view wanted = rtrim(column ? column : "");
    for (const db_keypart& p : key->parts)
        if (rtrim(p.column) == wanted) return 1;
    return 0;
}

namespace {

// The 8 slot texts of a key's part names.
void key_slot_texts(char slots[8][21], const db_key* key) {
    // A used slot is 18 characters of the name, a space and a colon, 20 in all plus the NUL, which
    // fills the 21 bytes. Unused slots are made empty so that no text of a longer key stays
    // behind.
    for (int i = 0; i < 8; ++i) {
        if (i < static_cast<int>(key->parts.size()))
            std::snprintf(slots[i], 21, "%-18.18s :", key->parts[i].column.c_str());
        else
            slots[i][0] = '\0';
    }
}

const char* range_mark(const db_key* key, int range, int i) {
    return (range && i < static_cast<int>(key->parts.size())) ? "-" : "";
}

}  // namespace

// Adds two fields for each of the 8 slots, used or not, so the counter moves by 16: from 10 the
// fields are 11 to 26 and 26 is returned. The fixed number lets dd_key_fields_put later show a key
// with a different number of parts in the same form.
int dd_key_fields(char slots[8][21], int* counter, const db_key* key, int range) {
    key_slot_texts(slots, key);
    for (int i = 0; i < 8; ++i) {
        ++*counter;
        AccessScreen(6, *counter, "key_column_name", i + 1, field_ref(slots[i], 21), "S20");
        ++*counter;
        AccessScreen(6, *counter, "range_separator", i + 1, field_ref(range_mark(key, range, i)), "S1");
    }
    return *counter;
}

void dd_key_fields_put(const char* form, char slots[8][21], const db_key* key, int range) {
    key_slot_texts(slots, key);
    const std::string f = text_of(form);
    for (int i = 0; i < 8; ++i) {
        putarray(f, "key_column_name", i + 1, slots[i]);
        putarray(f, "range_separator", i + 1, range_mark(key, range, i));
    }
}

// ---------------------------------------------------------------- values

void dd_date_text(char* out, long day) {
    out[0] = '\0';
    if (day <= 0) return;
    // The runtime's own text: "DD/MM/YY" inside the two-digit window, eight
    // digits with the century outside it, each read back to the same day.
    copy_out(out, 9, datconv(day));
}

int dd_value_text(const db_column* column, char* out, size_t size, const void* value, int decimals) {
    const int width = std::min(column->width, VALUE_TEXT_MAX);
    std::string text;
    switch (column->type) {
    case 1: text = value_text(value, width); break;
    case 3: text = std::to_string(static_cast<long>(get_i32(value))); break;
    case 5: {
        char buf[400];
        const double v = get_double(value);
        std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 18), std::isfinite(v) ? v : 0.0);
        text = buf;
        break;
    }
    case 7: text = date_text(get_i32(value)); break;
    // Dates come in three forms: type 7 holds the day number in binary, type 8 the same number as
    // digits, and type 53 a date text that datchk turns into a day.
    case 8: text = date_text(std::atol(value_text(value, column->width).c_str())); break;
    case 9: text = numtim(get_i32(value)); break;
    case 52: text = std::to_string(get_i32(value)); break;
    case 53: {
        const std::string raw = value_text(value, width);
        text = date_text(datchk(raw));
        break;
    }
    default: return 0;
    }
    copy_out(out, size, text);
    return -1;
}

int dd_value_check(const db_column* column, const char* text, int pop) {
    const char* t = text ? text : "";
    switch (column->type) {
    case 1: {
        // A terminated column keeps its NUL: its text is one shorter.
        const size_t room = static_cast<size_t>(std::max(0, column->width - (column->terminated ? 1 : 0)));
        if (rtrim(t).size() <= room) return -1;
        if (pop) fpopmsg("too_many_characters", static_cast<int>(room));
        return 0;
    }
    case 3:
    case 52: {
        double v = 0;
        errcode = numchk(t, 0, &v);
        if (errcode >= 0) return -1;
        if (pop) fpopmsg("too_many_dec");
        return 0;
    }
    case 5: {
        double v = 0;
        if (numchk(t, -1, &v) >= 0) return -1;
        if (pop) number_error_pop(fmsg("invalid_number"));
        return 0;
    }
    case 7:
    case 8:
    case 53:
        if (datchk(std::string_view(t).substr(0, 8)) >= 0) return -1;
        if (pop) fpopmsg("invalid_date");
        return 0;
    default:
        if (pop) fpopmsg("cannot_valid_dbtype", t);
        return 0;
    }
}

int dd_value_convert(char* out, size_t size, const char* text, int type, char direction) {
    // Copied first, so out may be the same buffer as text.
    const std::string in = text_of(text);
    const bool to_stored = direction == 'I';
    switch (type) {
    case 1:
    case 9:
    case 10:
    case 11:
    case 58:
    case 59: copy_out(out, size, in); return -1;
    case 2: {
        const std::string yes = fmsg("yes"), no = fmsg("no");
        // A letter that matches neither word goes through unchanged. If the yes message were
        // "Oui", "Ok" typed in would be stored as "Y", and "Y" would be shown as "O".
        std::string result = in;
        if (to_stored) {
            if (!in.empty() && !yes.empty() && in[0] == yes[0]) result = "Y";
            else if (!in.empty() && !no.empty() && in[0] == no[0]) result = "N";
        } else {
            if (in == "Y" && !yes.empty()) result = yes.substr(0, 1);
            else if (in == "N" && !no.empty()) result = no.substr(0, 1);
        }
        copy_out(out, size, result);
        return -1;
    }
    case 3:
    case 4:
    case 5:
    case 51:
    case 52: {
        if (to_stored) {
            double v = 0;
            // Written before the check, so out holds the typed text even when the number is
            // refused; a refused date leaves out alone.
            copy_out(out, size, in);
            if (numchk(in, -1, &v) < 0) {
                number_error_pop(fmsg("invalid_number"));
                return 0;
            }
            return -1;
        }
        copy_out(out, size, trim(in));
        return -1;
    }
    case 7:
    case 8:
    case 53: {
        if (to_stored) {
            const long day = valdat(in);
            if (day < 0) {
                fpopmsg("invalid_date");
                return 0;
            }
            copy_out(out, size, date_text(day));
            return -1;
        }
        const long day = datchk(in);
        if (day < 0) {
            fpopmsg("invalid_date");
            return 0;
        }
        copy_out(out, size, day ? datconv(day) : std::string());
        return -1;
    }
    default: fpopmsg("cannot_valid_dbtype", in); return 0;
    }
}

int dd_compare_values(const db_column* column, const void* a, const void* b, int decimals, int case_sensitive) {
    switch (column->type) {
    case 1:
    case 8: {
        std::string ta = value_text(a, column->width), tb = value_text(b, column->width);
        if (!case_sensitive) {
            ta = upcase(ta);
            tb = upcase(tb);
        }
        return _scomp(ta, tb);
    }
    case 3:
    case 7:
    case 9:
    case 52: {
        // Subtracting in 64 bits avoids overflow: 2000000000 and -2000000000 differ by 4000000000,
        // which is then held at INT_MAX so the sign stays right.
        const int64_t d = static_cast<int64_t>(get_i32(a)) - get_i32(b);
        return static_cast<int>(std::clamp<int64_t>(d, INT_MIN, INT_MAX));
    }
    case 5: {
        double x = get_double(a), y = get_double(b);
        // Rounding both first makes values equal that differ only beyond the wanted decimals; a
        // negative decimals compares them as stored.
        if (decimals >= 0) {
            x = pellround(x, decimals, 0);
            y = pellround(y, decimals, 0);
        }
        return x > y ? 1 : (x < y ? -1 : 0);
    }
    case 53: {
        // Compared as days, since the texts would sort wrongly: "31/01/99" stands after "01/02/99"
        // as text but is the earlier day.
        const long d = datchk(value_text(a, column->width)) - datchk(value_text(b, column->width));
        return d > 0 ? 1 : (d < 0 ? -1 : 0);
    }
    default: return 0;
    }
}

int dd_compare_column(const db_column* column, const char* row_a, const char* row_b) {
    const char* a = row_a + column->position;
    const char* b = row_b + column->position;
    const int bytes = std::memcmp(a, b, static_cast<size_t>(column->width));
    if (bytes == 0) return 0;
    switch (column->type) {
    case 1:
    case 4:
    case 8:
    case 10:
    case 53:
        // Differing bytes do not settle it for text: what stands behind the NUL is left over and
        // must not count. Fields over 1000 wide without a terminator are compared as plain bytes.
        if (!column->terminated && column->width > 1000) return bytes;
        return field_text(a, column->width) == field_text(b, column->width) ? 0 : 1;
    default: return bytes;
    }
}

int dd_compare_rows(const db_description* description, int index, const char* row_a, const char* row_b) {
    if (index >= 0) {
        if (index >= static_cast<int>(description->columns.size())) return 0;
        return dd_compare_column(&description->columns[index], row_a, row_b);
    }
    // Equal rows are recognised at once. If the bytes differ, the columns decide, so a difference
    // in a gap between columns or behind a NUL still gives 0.
    if (std::memcmp(row_a, row_b, static_cast<size_t>(description->reclen)) == 0) return 0;
    for (const db_column& c : description->columns) {
        const int r = dd_compare_column(&c, row_a, row_b);
        if (r != 0) return r;
    }
    return 0;
}

// out must hold out_len + 1 bytes, and a longer result is cut. For types 1, 4 and 53 a width of 0
// reads up to the NUL.
int DbValToString(char* out, const void* value, int type, int width, const char* decimals, int out_len) {
    const size_t room = static_cast<size_t>(std::max(out_len, 100));
    std::string text;
    switch (type) {
    case 1:
    case 4:
    case 53: text = value_text(value, width > 0 ? std::min<int>(width, static_cast<int>(room)) : 0); break;
    case 2: text = std::string(1, *static_cast<const char*>(value)); break;
    case 3: text = std::to_string(static_cast<long>(get_i32(value))); break;
    case 5: text = decimal_text(get_double(value), decimals); break;
    case 7: text = date_text(get_i32(value)); break;
    case 8: text = date_text(std::atol(value_text(value, width).c_str())); break;
    case 9: text = numtim(get_i32(value)); break;
    case 10: text = numtim(std::atol(value_text(value, width).c_str())); break;
    case 11: {
        const long v = get_i32(value);
        // 3725 seconds give 1 hour, 2 minutes (125 / 60) and 5 seconds.
        text = duration_text(v / 3600, (v % 3600) / 60, v % 60, true);
        break;
    }
    case 51: text = std::to_string(get_i16(value)); break;
    case 52: text = std::to_string(get_i32(value)); break;
    case 58: {
        const long v = get_i32(value);
        text = duration_text(v / 60, v % 60, 0, false);
        break;
    }
    case 59: text = numtim(static_cast<long>(get_i32(value)) * 60); break;
    default: return 0;
    }
    if (text.size() > room) text.resize(room);
    copy_out(out, static_cast<size_t>(std::max(out_len, 0)) + 1, text);
    return -1;
}

// Writes the value as the user sees it, in two steps: DbValToString makes the text, then
// dd_value_convert puts it in display form. A period unit takes its caption instead. The result is
// 1 for a caption, -1 for a converted value or a blank period unit, and 0 for a failure, which
// shows the unknown text if unknown is 1.
int DbValToExternal(char* out, const void* value, int type, int period_unit, int width, const char* decimals,
                    int out_len, int unknown) {
    const size_t size = static_cast<size_t>(std::max(out_len, 0)) + 1;
    int result = 0;
    if (period_unit == 1) {
        const std::string code = value_text(value, width);
        if (rtrim(code).empty()) {
            copy_out(out, size, "");
            return -1;
        }
        const std::string caption = period_unit_caption(code);
        copy_out(out, size, caption);
        result = caption.empty() ? 0 : 1;
    } else {
        std::unique_ptr<char[]> buffer(new char[size]());
        if (DbValToString(buffer.get(), value, type, width, decimals, out_len))
            result = dd_value_convert(out, size, buffer.get(), type, 'O');
    }
    if (result == 0 && unknown == 1) copy_out(out, size, fmsg("unknown_value"));
    return result;
}

int dd_period_unit_column(const char* table, const char* column) {
    struct pair {
        const char* column;
        const char* table;
    };
    static constexpr pair PERIOD_UNITS[] = {
        {"allow_period_unit", "rb_price_category"}, {"average_period_unit", "rb_allowed_usage"},
        {"buy_period_unit", "rb_equipment"},        {"charge_lag_unit", "rb_charge"},
        {"charge_period_unit", "rb_charge"},        {"charge_period_unit", "rb_meter_card"},
        {"charge_term_unit", "rb_charge"},          {"effective_unit", "rb_contract"},
        {"frequency_unit", "rb_inv_def"},           {"invoice_lag_unit", "rb_charge"},
        {"price_period_unit", "rb_charge"},         {"price_unit", "rb_equipment"},
        {"renewal_notice_unit", "rb_contract"},     {"renewal_term_unit", "rb_contract"},
        {"tolerance_unit", "rb_usage_type"},        {"warranty_term_unit", "rb_component"},
        {"warranty_term_unit", "rb_model"},         {"warranty_term_unit", "rb_system"},
    };
    const std::string_view t = rtrim(table ? table : "");
    std::string_view c = column ? column : "";
    c = c.substr(0, c.find(' '));
    // A quick way out before the list is searched. A pair added to the list must also pass this
    // test, with a table starting "rb_" and a column ending "_unit", or it is never found.
    if (t.substr(0, 3) != "rb_" || c.size() < 5 || c.substr(c.size() - 5) != "_unit") return 0;
    for (const pair& p : PERIOD_UNITS)
        if (c == p.column && t == p.table) return 1;
    return 0;
}

// ---------------------------------------------------------------- browses

namespace {

constexpr int DD_NAME = 20;
constexpr int DD_KEY_NUMBER_AT = 43;
constexpr int DD_KEY_PART_AT = 54;
constexpr int DD_KEY_PART_STEP = 21;

// The dictionary handles of one browse, closed when it ends.
struct dictionary_open {
    int tables = -1, columns = -1, keys = -1, joins = -1, tables2 = -1;
    // Must stay behind the handles: members are initialised in the order they are declared, so
    // OpenDictionary, called for ok, fills handles that already hold -1. Declared first, ok would
    // have its handles overwritten with -1 afterwards.
    bool ok;
    dictionary_open() : ok(OpenDictionary(&tables, &columns, &keys, &joins, &tables2) >= 0) {}
    ~dictionary_open() { CloseDictionary(&tables, &columns, &keys, &joins, &tables2); }
    // A copy would close the same handles a second time.
    dictionary_open(const dictionary_open&) = delete;
    dictionary_open& operator=(const dictionary_open&) = delete;
};

// The kind letters of the running table browse (its row filter has no
// other way to learn them).
std::string browse_kinds;

int kind_shown(const char* row) {
    return browse_kinds.empty() || std::strchr(browse_kinds.c_str(), row[DD_KIND_AT]) ? 1 : 0;
}

// The rows of one table in a dictionary table keyed by the table name:
// from the name padded to 20 to the name followed by 20 of the highest
// character.
void table_range(const char* table, std::string& from, std::string& to) {
    char name[DD_NAME + 1];
    std::snprintf(name, sizeof name, "%-*.*s", DD_NAME, DD_NAME, rtrimmed(table).c_str());
    from = name;
    // from and to are the caller's strings, so the texts given to brrange live on while the browse
    // runs.
    to = from + std::string(DD_NAME, HighChar());
    brrange(from.c_str(), to.c_str());
}

}  // namespace

int dd_table_browse(char* table, const char* kinds) {
    const dictionary_open dictionary;
    if (!dictionary.ok) return 0;
    // Must be set before the browse runs, as kind_shown reads it to judge a row; an empty text
    // shows every kind.
    browse_kinds = text_of(kinds);
    brformat(1, fmsg("table_name"), BR_TEXT, DD_NAME, 0);
    brformat(2, fmsg("description"), BR_TEXT, 60, 21);
    BrSelrec(kind_shown);
    BrTitle(fmsg("browse_tables_title"));
    char key[DD_NAME + 1] = {};
    copy_out(key, sizeof key, rtrim(text_of(table)));
    char row[DD_TABLE_ROW] = {};
    const int ending = table_browse(dictionary.tables, 1, key, DD_NAME, row, DD_TABLE_ROW, 2);
    if (ending != KEY_F9) return 0;
    copy_out(table, DD_NAME + 1, rtrim(field_text(row, DD_NAME)));
    return 1;
}

int dd_column_browse(char* column, const char* table) {
    const dictionary_open dictionary;
    if (!dictionary.ok) return 0;
    std::string from, to;
    table_range(table, from, to);
    brformat(1, fmsg("column_name"), BR_TEXT, DD_NAME, DD_NAME);
    BrTitle(fmsg("browse_columns_title", rtrimmed(table)));
    char key[2 * DD_NAME + 1] = {};
    // Table and column are padded to 20 each, matching their places in the dictionary row, so the
    // browse is given the column already typed in as its start.
    std::snprintf(key, sizeof key, "%-*.*s%-*.*s", DD_NAME, DD_NAME, rtrimmed(table).c_str(), DD_NAME, DD_NAME,
                  rtrimmed(column).c_str());
    char row[DD_COLUMN_ROW] = {};
    const int ending = table_browse(dictionary.columns, 1, key, 2 * DD_NAME, row, DD_COLUMN_ROW, 1);
    if (ending != KEY_F9) return 0;
    copy_out(column, DD_NAME + 1, rtrim(field_text(row + DD_NAME, DD_NAME)));
    return 1;
}

int dd_key_browse(char* key_number, const char* table, const char* title) {
    const dictionary_open dictionary;
    if (!dictionary.ok) return 0;
    std::string from, to;
    table_range(table, from, to);
    brformat(1, fmsg("key_name"), BR_TEXT, DD_NAME, DD_NAME);
    brformat(2, fmsg("key_number"), BR_TEXT, 4, DD_KEY_NUMBER_AT);
    for (int part = 1; part <= 8; ++part)
        brformat(2 + part, fmsg("part_" + std::to_string(part)), BR_TEXT, DD_NAME,
                 DD_KEY_PART_AT + DD_KEY_PART_STEP * (part - 1));
    if (title) BrTitle(title);
    char key[DD_NAME + 5] = {};
    copy_out(key, sizeof key, from);
    char row[DD_KEY_ROW] = {};
    const int ending = table_browse(dictionary.keys, 1, key, DD_NAME + 4, row, DD_KEY_ROW, 10);
    if (ending != KEY_F9) return 0;
    const int number = std::atoi(std::string(field_text(row + DD_KEY_NUMBER_AT, 5)).c_str());
    if (number >= 1 && number <= 9) std::snprintf(key_number, 3, "%d", number);
    return 1;
}

int dd_key_browse_plain(char* key_number, const char* table) { return dd_key_browse(key_number, table, nullptr); }

// ---------------------------------------------------------------- dictionary tables

int dd_dict_open(int which, int mode) {
    // Indexed with which - 1, so the names must stay in the order of the constants from DD_TABLES
    // to DD_JOINS.
    const char* names[] = {dbtablename, dbcolumnname, dbkeyname, dbjoinname};
    if (which < DD_TABLES || which > DD_JOINS) return errcode = DBI_ERROR;
    char path[600];
    buildpath(path, "RWDICTDD", names[which - 1]);
    if (!*path) return errcode = DBI_ERROR;
    return dbi_open(path, mode, 0, 0);
}

int dd_table_def_read(int tables_handle, const char* file_name, const char* owner, char* row) {
    std::string name = text_of(file_name);
    // The name is looked up without its first point, so "slcash.m" becomes "slcashm".
    const size_t dot = name.find('.');
    if (dot != std::string::npos) name.erase(dot, 1);
    char key[256] = {};
    copy_out(key, sizeof key, name);
    const std::string wanted_owner = rtrimmed(owner);
    char current[DD_TABLE_ROW];
    int found = 0;
    // The first read asks for the name itself, the following ones step on to the next row;
    // continue also ends in that step. The loop stops when a read fails or a row has another file
    // name.
    for (int mode = DBI_EQUAL;; mode = DBI_NEXT) {
        if (ARead(tables_handle, mode, key, 2, 0, current, DD_TABLE_ROW) < 0) break;
        if (rtrim(field_text(current + DD_FILE_AT, DD_FILE_WIDTH)) != rtrim(name)) break;
        const char kind = current[DD_KIND_AT];
        if (kind != 'S' && kind != 'A') continue;
        // A null owner accepts any owner; a blank one accepts just rows whose owner is blank.
        if (owner && rtrim(field_text(current + DD_OWNER_AT, DD_OWNER_WIDTH)) != wanted_owner) continue;
        // Two fitting rows would leave it open which table is meant, so the second goes to
        // aborterr. Reading into a separate buffer keeps row unchanged until a row fits, and the
        // result is 0 or 1.
        if (++found > 1) aborterr("More than 1 table definition for " + name);
        std::memcpy(row, current, DD_TABLE_ROW);
    }
    return found;
}
