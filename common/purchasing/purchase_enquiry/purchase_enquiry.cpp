/*
 * Answers small questions for the purchasing programs: what a purchase user may do, which analysis
 * code holds the department, and how short codes are padded or classed. User reads go through a
 * blank-padded key, and the status check builds on the read that also fetches the extension. The
 * department mode is worked out once and kept until a company is opened. The functions that return
 * text use static buffers, so a caller must copy a result it needs beyond the next call.
 */
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/purchase_users.h"

namespace {

constexpr int kPouserFile = 26;
constexpr int kSlot = 1;
constexpr int kStatus5Flag = 15;  // in the extension struct

bool blank(const char* text) { return !text || rtrim(std::string_view(text)).empty(); }

bool flag_set(char c) { return c == 'Y' || c == 'y'; }

// The key of a user (8 characters, blank-padded).
void user_key(const char* key, char (&out)[sizeof(pouser_row::user_id) + 1]) {
    // A null key becomes eight blanks, and a longer one is cut to eight characters.
    std::snprintf(out, sizeof out, "%-8.8s", key ? key : "");
}

}  // namespace

int show_detail_valid(char c) { return c == ' ' || c == 'N' || c == 'T' || c == 'V' ? 1 : 0; }

int pouser_read(const char* key, void* row) {
    pouser_row scratch{};
    char k[sizeof scratch.user_id + 1];
    user_key(key, k);
    if (row) std::memset(row, 0, POUSER_ROW);
    // Success needs both a true result and a non-negative errcode. The scratch row receives the
    // record when the caller just wants to know whether the user exists.
    return FileRead(kPouserFile, kSlot, 'D', 1, k, 0, row ? row : &scratch, 0) && errcode >= 0 ? 1 : 0;
}

int pouser_read_ext(const char* key, void* row, void* extension) {
    pouser_row scratch{};
    char k[sizeof scratch.user_id + 1];
    user_key(key, k);
    if (row) std::memset(row, 0, POUSER_ROW);
    if (extension) std::memset(extension, 0, POUSER_EXT);
    FileReadx(kPouserFile, kSlot, -1, 'D', 1, k, 0, row ? row : &scratch, extension, 0, POUSER_ROW,
              extension ? POUSER_EXT : 0);
    return errcode >= 0 ? 1 : 0;
}

int pouser_status_allowed(const char* key, char status) {
    pouser_row user{};
    char extension[POUSER_EXT] = {};
    // Comes before the switch, so an unknown user is refused even 'E', 'P' and 'R'.
    if (!pouser_read_ext(key, &user, extension)) return 0;
    switch (status) {
    case '0': return flag_set(user.status_0) ? 1 : 0;
    case '1': return flag_set(user.status_1) ? 1 : 0;
    case '3': return flag_set(user.status_3) ? 1 : 0;
    case '4': return flag_set(user.status_4) ? 1 : 0;
    // This flag sits in the extension, which is why the plain read would not be enough here.
    case '5': return flag_set(extension[kStatus5Flag]) ? 1 : 0;
    case '2': return user.authorise_limit > 0 ? 1 : 0;
    case 'E':
    case 'P':
    case 'R': return 1;
    default: return 0;
    }
}

namespace {

// The department mode of the company open; -2 until it is asked after the
// company was opened.
int& dept_mode_kept() {
    // Being local, the value is set up on first use, whatever the order of static initialisation.
    // It needs -2 for "not asked" because -1 is already an answer.
    static int mode = -2;
    return mode;
}

// Registers the reset at program start; the comma expression merely gives the constant a value.
[[maybe_unused]] const bool dept_mode_forgotten_on_open =
    (db_on_company_open("purchase department mode", [] { dept_mode_kept() = -2; }), true);

}  // namespace

int po_dept_mode() {
    int& mode = dept_mode_kept();
    if (mode != -2) return mode;
    // Set before the reads, so a missing table or key is kept as the answer too and not looked up
    // again.
    mode = -1;
    dbi_handle sysdir;
    AOpen("sysdir.m", nullptr, 0, sysdir.out(), 0, 0);
    const int handle = sysdir.get();
    if (handle >= 0) {
        char key[sizeof syrec.key + 1] = "PODEPTCODE";
        if (dbi_read(handle, DBI_EQUAL, key, 1, 0, &syrec, sizeof syrec) >= 0) {
            const std::string value(trim(field_text(syrec.value, sizeof syrec.value)));
            char* end = nullptr;
            const long n = value.empty() ? 0 : std::strtol(value.c_str(), &end, 10);
            // The whole text must be a number from 1 to 3: "3" gives 2, while "4" and "3x" leave
            // -1.
            if (!value.empty() && end && *end == '\0' && n >= 1 && n <= 3) mode = static_cast<int>(n) - 1;
        }
    }
    return mode;
}

const char* user_id8() {
    static char id[9];
    std::snprintf(id, sizeof id, "%-8.8s", ch_getuser().c_str());
    return id;
}

int is_desc_line_type(const char* type) {
    if (!type || type[0] != 'd') return 0;
    // A lone "d" counts as "d ", so a type without its padding is accepted.
    const char second = type[1] == '\0' ? ' ' : type[1];
    return second == ' ' || second == 'd' || second == 'r' || second == 'x' ? 1 : 0;
}

const char* code3_or_default(const char* fallback, const char* code) {
    static char out[4];
    // "US" becomes "US "; a blank code with a null fallback gives three blanks.
    std::snprintf(out, sizeof out, "%-3.3s", blank(code) ? (fallback ? fallback : "") : code);
    return out;
}
