#include "common/postings/cash_book/cheque_numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/postings/cash_book/cash_book_tables.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"

using namespace cb_layout;

namespace {

constexpr int RULE_ALLOWED = 2;
constexpr int RULE_TAKEN = 1;
constexpr int RULE_SKIP = 4;
constexpr int RULE_REFUSED = 5;
constexpr int RULE_NO_ANSWER = 0;

char number_text[32];

int cheque_width() {
    const int width = syskey_cecheqnum();
    return width >= 1 && width <= 10 ? width : 6;
}

// The check digit over the number printed in six digits (its first six
// when it has more).
int check_digit(long number) {
    char six[32];
    std::snprintf(six, sizeof six, "%06ld", number);
    static constexpr int weights[6] = {7, 3, 1, 7, 3, 1};
    int sum = 0;
    for (int i = 0; i < 6; ++i) sum += weights[i] * (six[i] - '0');
    return sum % 10;
}

bool cheque_on_bank(const char* bank, const char* cheque) {
    const std::string key_text = cbchq_key_pack(bank, cheque);
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", key_text.c_str());
    return cbchq_findkey(key, 1, 'D', 1) != 0;
}

std::string trimmed(const char* text) { return std::string(trim(text ? text : "")); }

}  // namespace

const char* cb_cheque_number_text(double number, char kind) {
    const long n = static_cast<long>(number);
    const int w = cheque_width();
    // The number in w digits at least, zero-padded.
    if (kind == 'P')
        std::snprintf(number_text, sizeof number_text, "%.*ld%1d", w, n, check_digit(n));
    else
        std::snprintf(number_text, sizeof number_text, "%.*ld", w, n);
    return number_text;
}

int cb_dup_cheque_rule(const char* cheque) {
    const std::string rule = std::string(rtrim(syskey_get("CBDUPCHEQ", "00")));
    const std::string number = trimmed(cheque);
    if (rule == "YES") return RULE_ALLOWED;
    if (rule == "WARN") {
        allowkey({});
        const int key = poplist({fmsg("duplicate_cheque", number), fmsg("F9_use_cheque_F1_not")});
        allowkey({});
        if (key == KEY_F1) return RULE_REFUSED;
        if (key == KEY_F9) return RULE_TAKEN;
        return RULE_NO_ANSWER;
    }
    if (rule == "NO") {
        fpopmsg("duplicate_cheque", number);
        return RULE_REFUSED;
    }
    fpopmsg("invalid_cbdupcheq", rule);
    syskey_get("CBDUPCHEQ", "11");
    return RULE_REFUSED;
}

int cb_cheque_dup_ok(const char* cheque, const char* bank) {
    if (!cheque_on_bank(bank, cheque)) return -1;
    return cb_dup_cheque_rule(cheque) == RULE_REFUSED ? 0 : -1;
}

int cb_cheque_next_free(long* number, const char* bank, char kind, int* accept_all, int* skip_all) {
    const int width = cheque_width();
    const double cycle = std::pow(10.0, width);
    long passed = 0;
    while (cheque_on_bank(bank, cb_cheque_number_text(static_cast<double>(*number), kind))) {
        int answer;
        if (accept_all && *accept_all) answer = RULE_ALLOWED;
        else if (skip_all && *skip_all) answer = RULE_SKIP;
        else answer = cb_dup_cheque_rule(cb_cheque_number_text(static_cast<double>(*number), kind));
        switch (answer) {
            case RULE_TAKEN: return -1;
            case RULE_ALLOWED:
                if (accept_all) *accept_all = 1;
                return -1;
            case RULE_SKIP:
                if (++passed >= cycle) {
                    fpopmsg("numbers_exhausted", "CBDUPCHEQ");
                    return 0;
                }
                ++*number;
                break;
            case RULE_REFUSED: return 0;
            default: break;  // asked again for the same number
        }
    }
    return -1;
}

int cb_cheque_number_valid(const char* text, long* number) {
    const std::string t = trimmed(text);
    double value = 0;
    if (t.empty() || numchk(t, 0, &value) < 0 || value < 0) {
        fpopmsg("invalid_cheque_no", t);
        return 0;
    }
    if (number) *number = static_cast<long>(value);
    return -1;
}

int cb_batch_cheques_check(const char* batch_key, const char* bank, long first_number, char kind) {
    if (syskey_yes("CBDUPCHEQ", "11")) return -1;
    int accept_all = 0;
    int skip_all = 0;
    long running = first_number;
    char row[1107] = {};
    // A batch key (8 characters) is never a row's whole key: the find
    // leaves the table just before the batch's first row.
    cbbatch_range_start(batch_key, 0, 3);
    while (cbbatch_range_next(row)) {
        std::string b, r, a;
        if (cbbatch_key_unpack(row, b, r, a) != 1) continue;
        if (!cb_cheque_next_free(&running, bank, kind, &accept_all, &skip_all)) return 0;
        ++running;
    }
    return -1;
}
