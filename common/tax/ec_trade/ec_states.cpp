/*
 * Answers whether a state or country code is known and counts as inside the EC, and which VAT
 * registration number the open company holds in a state. Checks read single rows of the
 * member-state file through member_read; without DA0370 the own number and the outside tests go by
 * system keys instead. ec_vat_state_registered joins both halves: it checks the state, puts the
 * company's own state for a blank, then asks for the number. The last own number asked for is kept
 * in statics that opening a company clears. VAT number checks are found by name in a small table.
 */
#include "common/tax/ec_trade/ec_states.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/tax/ec_trade/ec_records.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"

namespace {

constexpr int FILE_ECVREG = 101;
constexpr int LOOKUP_SLOT = 1;

bool blank(const char* s) { return !s || rtrim(s).empty(); }

// The pop-ups of the checks speak in the texts of the EC screens, whoever
// asks.
template <class... A>
void ec_popup(const char* key, const A&... args) {
    const app_context_scope app("sy", "ec_trade", 2);
    fpopmsg(key, args...);
}

// One row of ecvreg.m by key 1 (state) or 2 (country), errcode kept.
bool member_read(int keyno, const char* code, ecvreg_row& row) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-2.2s", code ? code : "");
    // A missing row is an ordinary answer here, so the caller's errcode is put back whatever the
    // read did to it.
    const int saved = errcode;
    const bool found = FileRead(FILE_ECVREG, LOOKUP_SLOT, 'D', keyno, key, 0, &row, 0) != 0;
    errcode = saved;
    // A miss leaves a cleared row, so its EC mark and number cannot be mistaken for found data.
    if (!found) row = ecvreg_row{};
    return found;
}

struct vat_number_check {
    char name[21];
    bool (*routine)(const char* number);
};
// The search stops at the empty name, so a new routine goes above that last entry.
const vat_number_check vat_number_checks[] = {
    {"VALIDVATIT", ec_vat_number_check_it},
    {"VALIDVATFR", ec_vat_number_accept},
    {"", nullptr},
};

// The columns point into row, the same buffer handed to browse. Both layouts show the same five
// fields; the code that keyno sorts by comes first.
bool member_browse(char* field, int handle, int keyno) {
    const int h = handle >= 0 ? handle : FileOpen(FILE_ECVREG, LOOKUP_SLOT);
    if (h < 0) return false;
    ecvreg_row row{};
    const char* r = reinterpret_cast<const char*>(&row);
    const int state = static_cast<int>(offsetof(ecvreg_row, state));
    const int country = static_cast<int>(offsetof(ecvreg_row, intra_country));
    int c = 1;
    if (keyno == 1) {
        BrFormat(c++, fmsg("state"), BR_TEXT, 2, 0, r + state);
        BrFormat(c++, fmsg("ec_country"), BR_TEXT, 1, 0, r + offsetof(ecvreg_row, ec_country));
        BrFormat(c++, fmsg("intra_country"), BR_TEXT, 2, 0, r + country);
    } else {
        BrFormat(c++, fmsg("intra_country"), BR_TEXT, 2, 0, r + country);
        BrFormat(c++, fmsg("state"), BR_TEXT, 2, 0, r + state);
        BrFormat(c++, fmsg("ec_country"), BR_TEXT, 1, 0, r + offsetof(ecvreg_row, ec_country));
    }
    BrFormat(c++, fmsg("description"), BR_TEXT, 30, 0, r + offsetof(ecvreg_row, description));
    BrFormat(c++, fmsg("vat_reg_no"), BR_TEXT, 30, 0, r + offsetof(ecvreg_row, vat_reg_no));
    BrTitle(fmsg("state_file"));
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.2s", field ? field : "");
    // c stands one past the last column, so after five columns it is 6 and 5 is passed. On any
    // answer but 9 the field keeps its old text.
    if (browse(c - 1, h, key, 2, keyno, &row, sizeof row) != 9) return false;
    const std::string chosen(field_text(keyno == 1 ? row.state : row.intra_country));
    std::snprintf(field, 4, "%s", chosen.c_str());
    return true;
}

}  // namespace

bool ec_state_check(const char* state, bool messages, bool must_be_ec) {
    ecvreg_row row{};
    char shown[3] = {};
    std::snprintf(shown, sizeof shown, "%.2s", state ? state : "");
    if (!member_read(1, state, row)) {
        if (messages) ec_popup("invalid_state", shown);
        return false;
    }
    // Only N or n refuses here. A blank mark passes, while ec_our_vat_regno gives a number only
    // for Y or y.
    if (must_be_ec && (row.ec_country == 'N' || row.ec_country == 'n')) {
        if (messages) ec_popup("not_ecstate", shown);
        return false;
    }
    return true;
}

bool ec_country_check(const char* code, bool messages) {
    ecvreg_row row{};
    if (member_read(2, code, row)) return true;
    if (messages) {
        char shown[3] = {};
        std::snprintf(shown, sizeof shown, "%.2s", code ? code : "");
        ec_popup("invalid_country", shown);
    }
    return false;
}

bool ec_state_browse(char* field, int ecvreg_handle) { return member_browse(field, ecvreg_handle, 1); }
bool ec_country_browse(char* field, int ecvreg_handle) { return member_browse(field, ecvreg_handle, 2); }

namespace {

// The state asked last and the open company's own number in it.
char kept_state[4] = {};
char kept_number[31] = {};

[[maybe_unused]] const bool forgotten_on_open = (db_on_company_open("own VAT registration",
                                                                    [] {
                                                                        kept_state[0] = '\0';
                                                                        kept_number[0] = '\0';
                                                                    }),
                                                 true);

}  // namespace

// The pointer leads to the kept buffer, which the next question about another state overwrites;
// copy the text to hold it longer.
const char* ec_our_vat_regno(const char* state) {
    char asked[4] = {};
    std::snprintf(asked, sizeof asked, "%.3s", state ? state : "");
    if (std::strcmp(asked, kept_state) == 0) return kept_number;
    // The state is kept before anything is read and the number emptied, so that "no number" is
    // remembered as well as a number.
    std::snprintf(kept_state, sizeof kept_state, "%s", asked);
    kept_number[0] = '\0';
    if (using_da0370()) {
        ecvreg_row row{};
        if (member_read(1, asked, row) && (row.ec_country == 'Y' || row.ec_country == 'y'))
            std::snprintf(kept_number, sizeof kept_number, "%s", std::string(rtrim(field_text(row.vat_reg_no))).c_str());
    } else {
        char name[16] = {};
        // Pads the state to three characters: "GB" gives "VATREGGB ".
        std::snprintf(name, sizeof name, "VATREG%-*.*s", 3, 3, asked);
        if (syskey_exists(name))
            std::snprintf(kept_number, sizeof kept_number, "%.30s", std::string(rtrim(syskey_get(name, "00"))).c_str());
    }
    return kept_number;
}

// Sets *field to 1 on either failure and leaves it alone on success, so the caller must start it
// at its own value.
bool ec_vat_state_registered(const char* state, int* field) {
    char s[4] = {};
    std::snprintf(s, sizeof s, "%.3s", state ? state : "");
    if (using_da0370()) {
        if (!blank(s) && !ec_state_check(s, true, true)) {
            if (field) *field = 1;
            return false;
        }
    } else {
        char non_ec[4];
        ec_non_ec_state(non_ec);
        // The non-EC code passes without a number, since no registration is expected for it.
        if (!blank(s) && !blank(non_ec) && rtrim(s) == rtrim(non_ec)) return true;
    }
    // Done after the checks above, so a blank is judged only by whether the company's own state
    // has a number.
    if (blank(s)) ec_our_state(s);
    if (ec_our_vat_regno(s)[0] == '\0') {
        ec_popup("no_reg_no", s);
        if (field) *field = 1;
        return false;
    }
    return true;
}

int ec_vat_check_find(const char* name) {
    for (int i = 0; vat_number_checks[i].name[0] != '\0'; ++i)
        if (std::strcmp(vat_number_checks[i].name, name) == 0) return i;
    return -1;
}

bool ec_vat_number_check(const char* state, const char* number) {
    char name[32] = {};
    std::snprintf(name, sizeof name, "VALIDVAT%-2s", state ? state : "");
    const int found = ec_vat_check_find(name);
    if (found < 0) {
        ec_popup("no_function", state ? state : "");
        return false;
    }
    if (vat_number_checks[found].routine(number ? number : "")) return true;
    char key[48];
    std::snprintf(key, sizeof key, "%s_failed", name);
    // Opened before msg_exists and fmsg, so that they look among the same texts as the pop-up.
    const app_context_scope app("sy", "ec_trade", 2);
    if (msg_exists(key) && !fmsg(key).empty()) fpopmsg(key, number ? number : "");
    return false;
}

int ec_digit_sum(const char* digits, int count) {
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        int d = 2 * (digits[i] - '0');
        if (d > 9) d -= 9;
        sum += d;
    }
    return sum;
}

// For 12345678903 the digits at even indexes below 10 add up to 25 and the doubled others to 22.
// The sum 47 leaves 7, so the last digit must be 3. The outer % 10 turns a 10 into 0 when the sum
// ends in 0.
bool ec_vat_number_check_it(const char* number) {
    const std::string n(rtrim(number ? number : ""));
    if (n.size() != 11) return false;
    for (const char c : n)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    int x = 0;
    for (int i = 0; i < 10; i += 2) x += n[i] - '0';
    char even[5];
    for (int i = 0; i < 5; ++i) even[i] = n[2 * i + 1];
    const int y = ec_digit_sum(even, 5);
    return (10 - (x + y) % 10) % 10 == n[10] - '0';
}

bool ec_vat_number_accept(const char* /*number*/) { return true; }

// With the member-state file only a missing country code is outside; the EC mark is not looked at.
// A listed country marked N is therefore inside here, but outside in ec_outside_by_state.
bool ec_outside_by_country(const char* state) {
    if (blank(state)) return false;
    if (using_da0370()) return !ec_country_check(state, false);
    char non_ec[4];
    ec_non_ec_state(non_ec);
    return rtrim(state) == rtrim(non_ec);
}

bool ec_outside_by_state(const char* state) {
    if (blank(state)) return false;
    if (using_da0370()) return !ec_state_check(state, false, true);
    char non_ec[4];
    ec_non_ec_state(non_ec);
    return rtrim(state) == rtrim(non_ec);
}
