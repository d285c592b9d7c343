/*
 * Looks up narrative types and codes in two tables, keeps results in memory, and lets the user
 * choose from browse lists. A type that slot_of gives a slot is answered from caches where
 * possible; another one is read anew into the scratch objects. narr_code_check and narr_code_desc
 * build on narr_code_read, which remembers its last request. narr_code_browse saves the
 * application context, selects the one for the type, has narr_code_pick copy the codes into a work
 * table and browse it, then restores the context. A changed table can stay unnoticed until the
 * cache concerned is emptied.
 */
#include "records/services/narrative_codes.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/tables/table_browse.h"

namespace {

constexpr int NARR_TYPES = 80;
constexpr int FILE_TYPES = 1;  // cenatype.m
constexpr int FILE_CODES = 2;  // cenacode.m
constexpr int READ_SLOT = 1;

// The work row of the pick list.
struct narr_pick_row {
    char code[11];
    char type[4];
    char description[61];
};
// The work table is created with this size and the browse columns are given as offsets into the
// row, so 11 + 4 + 61 = 76 must hold without padding.
static_assert(sizeof(narr_pick_row) == 76);
static_assert(offsetof(narr_pick_row, type) == 11);
static_assert(offsetof(narr_pick_row, description) == 15);

// An empty type marks a slot that has not been filled yet.
struct format_slot {
    char type[4];
    char value[7];
};
struct name_slot {
    char type[4];
    char name[31];
};

// The caches, one slot per type "001" to "080" (slot = number - 1).
struct narr_caches {
    std::array<format_slot, NARR_TYPES> code_formats{};
    std::array<format_slot, NARR_TYPES> desc_formats{};
    std::array<name_slot, NARR_TYPES> names{};
    std::array<narr_code_row, NARR_TYPES> last_rows{};
    // Kept apart from last_rows because narr_code_desc hands out pointers into these rows, which a
    // plain narr_code_read must not change.
    std::array<narr_code_row, NARR_TYPES> desc_results{};
    // One key for all types together: 3 + 10 characters and the NUL. A request for another slotted
    // type replaces it.
    char last_key[14] = {};
    int last_result = 0;
};
narr_caches caches;

// Results for types without a slot: read every time, kept nowhere.
format_slot scratch_format;
name_slot scratch_name;
narr_code_row scratch_desc;

// The first three characters of a type, as every key and message uses it.
std::string type3(const char* type) {
    char out[4] = {};
    if (type) std::strncpy(out, type, 3);
    return out;
}

bool is_no_type(const char* type) { return type3(type) == "000"; }

// Cache slot of a type, -1 for a type outside "001" to "080".
int slot_of(const char* type) {
    // Just the first three characters count: "080" gives slot 79, "0011" gives slot 0, while
    // "000", "081", "12" and "1a2" give -1.
    const std::string t = type3(type);
    if (t.size() != 3) return -1;
    int number = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return -1;
        number = number * 10 + (c - '0');
    }
    return (number >= 1 && number <= NARR_TYPES) ? number - 1 : -1;
}

// Reads the cenatype.m row of the type. True when it exists.
bool type_row_read(const char* type, narr_type_row& row) {
    char key[RECORD_KEY_MAX + 1] = {};
    // The key is blank-padded to three characters, so "12" is looked up as "12 " and a null type
    // as three blanks.
    std::snprintf(key, sizeof key, "%-3.3s", type ? type : "");
    const int handle = FileOpen(FILE_TYPES, READ_SLOT);
    if (handle < 0) {
        errcode = handle;
        return false;
    }
    return ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
}

// Reads the cenacode.m row of the key (13 characters) into row.
bool code_row_read(const char* key13, narr_code_row& row) {
    char key[RECORD_KEY_MAX + 1] = {};
    // key13 need not end in a NUL; the zeroed buffer supplies it.
    std::memcpy(key, key13, 13);
    const int handle = FileOpen(FILE_CODES, READ_SLOT);
    if (handle < 0) {
        errcode = handle;
        return false;
    }
    return ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
}

// The format cache lookup of narr_code_fmt and narr_desc_fmt.
const char* format_of(std::array<format_slot, NARR_TYPES>& cache, const char* type, const char* fallback,
                      bool code) {
    // Empties the one cache passed in, so the code formats can be dropped while the description
    // formats stay.
    if (is_no_type(type)) {
        cache = {};
        return fallback;
    }
    const int slot = slot_of(type);
    format_slot& entry = slot >= 0 ? cache[slot] : scratch_format;
    if (slot < 0 || entry.type[0] == '\0') {
        narr_type_row row{};
        std::string value = fallback;
        // The fallback is stored like a value that was read. A type missing at the first call
        // therefore keeps "S10" or "S60" after its row is added, until the cache is emptied.
        if (type_row_read(type, row)) value = std::string(field_text(code ? row.code_val : row.desc_val));
        field_set(entry.type, type3(type));
        field_set(entry.value, value);
    }
    return entry.value;
}

// A per-type message when the catalogue has one, else the general one
// with the type's name (sites may add types without adding messages).
void type_popup(const char* prefix, const char* type, const char* code) {
    // For "miss_nacode" and "001" the key is "miss_nacode_001". That message gets the code alone,
    // since its text already belongs to one type; the general one also gets the type and its name.
    const std::string key = std::string(prefix) + "_" + type3(type);
    if (msg_exists(key)) {
        if (code) fpopmsg(key, code);
        else fpopmsg(key);
        return;
    }
    if (code) fpopmsg(prefix, type3(type), narr_type_desc(type), code);
    else fpopmsg(prefix, type3(type), narr_type_desc(type));
}

}  // namespace

int narr_type_check(const char* type, int popup) {
    narr_type_row row{};
    if (type_row_read(type, row)) return -1;
    if (popup) fpopmsg("invalid_narr_type", type3(type));
    return 0;
}

int narr_type_valid(const char* type) {
    const std::string t = type3(type);
    // The length is tested first, so type[3] is read only after three real characters and a null
    // or short type is never indexed. "001 " passes, "0011" does not.
    const bool digits = t.size() == 3 && std::strspn(t.c_str(), "0123456789") == 3 &&
                        (type[3] == '\0' || type[3] == ' ');
    if (!digits) {
        fpopmsg("three_char_code");
        return 0;
    }
    // Three digits are certain here, so this refuses "000" and "081" to "999".
    if (slot_of(type) < 0) {
        fpopmsg("out_of_range", "080");
        return 0;
    }
    return -1;
}

const char* narr_code_fmt(const char* type) { return format_of(caches.code_formats, type, "S10", true); }

const char* narr_desc_fmt(const char* type) { return format_of(caches.desc_formats, type, "S60", false); }

const char* narr_type_desc(const char* type) {
    if (is_no_type(type)) {
        caches.names = {};
        return "";
    }
    const int slot = slot_of(type);
    name_slot& entry = slot >= 0 ? caches.names[slot] : scratch_name;
    if (slot < 0 || entry.type[0] == '\0') {
        char key[16];
        std::snprintf(key, sizeof key, "na_type_%-3.3s", type ? type : "");
        field_set(entry.type, type3(type));
        field_set(entry.name, fmsg(key));
    }
    return entry.name;
}

int narr_type_msg(char* out, const char* row) {
    // The type is the first field of a cenatype.m row, so the row pointer serves as the type.
    field_set(out, 31, narr_type_desc(row));
    return 0;
}

int narr_code_read(const char* type, const char* code, char* out) {
    if (is_no_type(type)) {
        // A built key starts with a digit, a blank or another character of the type, never with a
        // NUL, so the next request cannot match and has to read.
        caches.last_key[0] = '\0';
        return -1;
    }
    char key[14];
    std::snprintf(key, sizeof key, "%-3.3s%-10.10s", type ? type : "", code ? code : "");
    std::memcpy(out, key, sizeof key);
    const int slot = slot_of(type);
    // A type without a slot is read each time and leaves last_key and last_result as they are.
    if (slot < 0) {
        narr_code_row row{};
        std::memcpy(&row, key, sizeof key);
        const bool found = code_row_read(key, row);
        std::memcpy(out, &row, sizeof row);
        return found ? -1 : 0;
    }
    narr_code_row& row = caches.last_rows[slot];
    // The key is recorded whatever the read gives, so a missing code is remembered too: asking
    // again returns 0 without a read and leaves errcode alone. last_key always names the request
    // whose row is in its type's slot.
    if (std::memcmp(key, caches.last_key, sizeof key) != 0) {
        std::memcpy(caches.last_key, key, sizeof key);
        // The 14 bytes fill type, code and nul of the row; the description is left to the read.
        std::memcpy(&row, key, sizeof key);
        caches.last_result = code_row_read(key, row) ? -1 : 0;
    }
    std::memcpy(out, &row, sizeof row);
    return caches.last_result;
}

int narr_code_check(const char* type, const char* code, int popup, int blank_allowed) {
    narr_type_row row{};
    // A type row that cannot be read accepts the code just as flag 'n' does.
    if (!type_row_read(type, row) || row.validate == 'n') return -1;
    if (rtrim(code ? code : "").empty()) {
        // Flag 'm' overrules blank_allowed: a blank code for such a type goes on to the refusal
        // below.
        if (blank_allowed && row.validate != 'm') return -1;
        // Without a pop-up the blank code goes on to the lookup and is treated like any other
        // code, as ten blanks in the key.
        if (popup) {
            type_popup("blank_nacode", type, nullptr);
            return 0;
        }
    }
    narr_code_row found{};
    if (narr_code_read(type, code, reinterpret_cast<char*>(&found))) return -1;
    if (popup) type_popup("miss_nacode", type, code ? code : "");
    return 0;
}

const char* narr_code_desc(const char* type, const char* code) {
    if (is_no_type(type)) {
        char unused[sizeof(narr_code_row)];
        // Called for its side effect of forgetting the last request; the buffer is not written.
        narr_code_read(type, code, unused);
        return "";
    }
    const int slot = slot_of(type);
    narr_code_row& row = slot >= 0 ? caches.desc_results[slot] : scratch_desc;
    if (!narr_code_read(type, code, reinterpret_cast<char*>(&row))) row.description[0] = '\0';
    // A description of the full 60 characters has no NUL of its own, so this byte ends the
    // returned text.
    row.nul2 = '\0';
    return row.description;
}

// The scratch objects can stay as they are, since they are refilled at each use.
void narr_cache_reset() { caches = narr_caches{}; }

int narr_code_pad(char* text) {
    // Characters behind a NUL are kept: "AB", three NULs, "CD", three NULs becomes "AB   CD   ".
    for (int i = 0; i < 10; ++i)
        if (text[i] == '\0') text[i] = ' ';
    text[10] = '\0';
    return -1;
}

void narr_codes_setapp(const char* type) {
    if (!type3(type).empty()) {
        char application[32];
        std::snprintf(application, sizeof application, "%s_%-3.3s", "narr_codes", type);
        // Opening the form is the test for an application of the type's own. The form is closed
        // again at once, but the context selected by setapp stays.
        if (setapp("ce", application, 10) == 0 && openform("main_narr") == 0) {
            closform("main_narr");
            return;
        }
    }
    setapp("ce", "narr_codes", 10);
    if (openform("main_narr") == 0) closform("main_narr");
}

// ---------------------------------------------------------------- browses

namespace {

int type_name_column(char* out, size_t size, const char* row) {
    char name[31];
    narr_type_msg(name, row);
    field_set(out, size, name);
    return 0;
}

// The pick list's work table: made in the work directory, dropped when
// the list ends.
class pick_table {
public:
    // The file name is "nab", a unique number and ".t". The key covers the first 10 bytes of the
    // row, the code, so the list is ordered by code even when it mixes types.
    pick_table() {
        char directory[256] = {};
        field_set(directory, sizeof directory, rtrim(syskey_get("WORKDD", "00")));
        PathEndSlash(directory);
        std::snprintf(path_, sizeof path_, "%snab%05ld.t", directory, uniqueno());
        if (dbi_create(path_, 0, sizeof(narr_pick_row), -1, 0, {{0, 10}}) == 0) created_ = true;
        if (created_) AOpen(path_, nullptr, 1, handle_.out(), 1, 0);
    }
    // created_ is tested apart from the handle, so a table that was made but could not be opened
    // is dropped as well.
    ~pick_table() {
        close();
        if (created_) dbi_drop(path_, 0, 0);
    }
    pick_table(const pick_table&) = delete;
    pick_table& operator=(const pick_table&) = delete;
    int handle() const { return handle_.get(); }
    // The table is closed before it is dropped.
    void close() { handle_.reset(); }

private:
    char path_[320] = {};
    dbi_handle handle_;
    bool created_ = false;
};

// Fills the pick list with the codes of the type (of every type when the
// type is empty). False when a row could not be written.
bool pick_fill(int work, const std::string& type) {
    const int codes = FileOpen(FILE_CODES, READ_SLOT);
    // An unreadable code table gives an empty list, not a failure.
    if (codes < 0) return true;
    char key[RECORD_KEY_MAX + 1] = {};
    field_set(key, sizeof key, type);
    // Only positions the index at the type, hence no row buffer; the result is not needed because
    // the loop sorts out what follows.
    ARead(codes, DBI_EQUAL, key, 1, 0, nullptr, 0);
    narr_code_row row{};
    while (ARead(codes, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0) {
        // Relies on index 1 running by type and then code: the first greater type ends the loop,
        // smaller ones are passed over.
        const int order = type.empty() ? 0 : std::memcmp(row.type, type.data(), 3);
        if (order > 0) break;
        if (order < 0) continue;
        narr_pick_row pick{};
        // The row's code and type have no NUL of their own, so their lengths must be given.
        field_set(pick.code, std::string_view(row.code, sizeof row.code));
        field_set(pick.type, std::string_view(row.type, sizeof row.type));
        field_set(pick.description, field_text(row.description, sizeof row.description));
        if (AWrite(work, &pick, sizeof pick, 0) < 0) return false;
    }
    return true;
}

}  // namespace

int narr_type_browse(char* row) {
    saveapp();
    setapp("ce", "narrative_types", 10);
    brformat(1, fmsg("type"), BR_TEXT, 3, offsetof(narr_type_row, type));
    brformat(2, fmsg("description"), BR_TEXT, 30, 0);
    // The row holds no name, so column 2 gets its text from a function instead of an offset.
    brfmtfld(2, type_name_column);
    brformat(3, fmsg("code_val"), BR_TEXT, 6, offsetof(narr_type_row, code_val));
    brformat(4, fmsg("desc_val"), BR_TEXT, 6, offsetof(narr_type_row, desc_val));
    brformat(5, fmsg("validate"), BR_TEXT, 1, offsetof(narr_type_row, validate));
    char key[5] = {};
    const int handle = FileOpen(FILE_TYPES, READ_SLOT);
    // An open that fails counts as leaving with F1, so restapp below still runs.
    const int ending = handle >= 0 ? table_browse(handle, 1, key, 4, row, sizeof(narr_type_row), 5) : KEY_F1;
    restapp();
    return ending == KEY_F9 ? -1 : 0;
}

int narr_code_pick(char* buffer, const char* type) {
    const std::string wanted = std::string(rtrim(type3(type)));
    char title_key[16];
    std::snprintf(title_key, sizeof title_key, "na_type_%-3.3s", type ? type : "");
    // The destructor drops the work table on every return from here on.
    pick_table work;
    if (work.handle() < 0) {
        fpopmsg("no_workfile");
        return 0;
    }
    if (!pick_fill(work.handle(), wanted)) {
        fpopmsg("no_workfile");
        return 0;
    }
    int column = 0;
    brformat(++column, fmsg("code"), BR_TEXT, 10, offsetof(narr_pick_row, code));
    if (wanted.empty()) brformat(++column, fmsg("type"), BR_TEXT, 3, offsetof(narr_pick_row, type));
    brformat(++column, fmsg("description"), BR_TEXT, 60, offsetof(narr_pick_row, description));
    // Codes of every type, or of a type without a name of its own: the
    // general title.
    BrTitle(msg_exists(title_key) ? fmsg(title_key) : fmsg("narrative_codes"));
    char key[12] = {};
    // Blank-padded to 10 characters to match the key of the work table.
    std::snprintf(key, sizeof key, "%-10.10s", std::string(field_text(buffer + 3, 10)).c_str());
    narr_pick_row chosen{};
    const int ending = table_browse(work.handle(), 1, key, 11, &chosen, sizeof chosen, column);
    work.close();
    if (ending != KEY_F9) return 0;
    // Reached only after F9, so buffer is unchanged otherwise. The writes fill bytes 0 to 13 and
    // 14 to 74, each with its NUL, so buffer must hold 75 bytes.
    std::snprintf(buffer, 14, "%-3.3s%-10.10s", chosen.type, chosen.code);
    std::snprintf(buffer + 14, 61, "%-60.60s", chosen.description);
    return -1;
}

int narr_code_browse(const char* type, char* code, char* description) {
    saveapp();
    narr_codes_setapp(type);
    char buffer[sizeof(narr_code_row)] = {};
    std::snprintf(buffer, 14, "%-3.3s%-10.10s", type ? type : "", code ? code : "");
    const int chosen = narr_code_pick(buffer, type);
    if (chosen) {
        // The chosen code comes back blank-padded to 10 characters, for example "EN" and eight
        // blanks.
        field_set(code, 11, std::string_view(buffer + 3, 10));
        if (description) field_set(description, 61, field_text(buffer + 14, 60));
    }
    restapp();
    return chosen;
}
