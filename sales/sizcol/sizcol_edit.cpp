// vstr_sizcol: editing one code, and the check of its sequence number.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/screen_helpers/screen_helpers.h"
#include "sales/sizcol/sizcol.h"

namespace {

constexpr int ROW = static_cast<int>(sizeof(sizcol_row));

// The sequence proposed for a new code: the number its leading digits
// make ("012" gives "0012"); "0000" when it has none or the number does not
// fit in four digits, so that the clerk must give one.
void sizcol_proposed_sequence(const char* code, char (&seq)[5]) {
    const long long n = sizcol_leading_number(code);
    std::snprintf(seq, sizeof seq, "%04d", n <= 9999 ? static_cast<int>(n) : 0);
}

// The whole number that text holds, blanks around it allowed; -1 when it
// holds anything else or nothing.
long sizcol_sequence_value(std::string_view text) {
    text = trim(text);
    if (text.empty() || text.size() > 4) return -1;
    long v = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

int sizcol_check_sequence(sizcol_state& s, char* seq) {
    const long value = sizcol_sequence_value(seq);
    if (value <= 0) {
        fpopmsg("invalid_sequence", seq);
        return 0;
    }
    char text[24];
    std::snprintf(text, sizeof text, "%04ld", value);  // at most 4 digits, as read
    field_set(seq, 5, text);
    const std::string_view own = rtrim(field_text(s.row.code));
    sizcol_row row{};
    for (sizcol_scan scan{s.reader}; scan.next(row);) {
        if (rtrim(field_text(row.sequence)) != seq) continue;
        const std::string_view other = rtrim(field_text(row.code));
        if (s.new_row || other != own) {
            fpopmsg("sequence_exists", seq, other);
            return 0;
        }
    }
    return -1;
}

void sizcol_edit_code(sizcol_state& s) {
    putfield("main", "code", s.code);
    char seq[5] = {};
    if (s.new_row)
        sizcol_proposed_sequence(s.code, seq);
    else
        field_set(seq, field_text(s.row.sequence));
    if (s.new_row) {
        fkeys(fnkey_prompt({"1", "9"}));
        keys_allow_only({1, 9});
    } else {
        fkeys(fnkey_prompt({"1", "5", "9"}));
        keys_allow_only({1, 5, 9});
    }
    keys_apply();

    bool keep = false;  // a new row stays
    for (;;) {
        usefield(1, "seqno", 0, seq, "S4");
        usefield(2, "description", 0, s.row.description, "S10");
        usefield(3, "long_description", 0, s.row.long_description, "S40");
        const int k = newget(1, 0);
        if (k == 1) break;
        if (k == 5 && !s.new_row) {
            if (confdel(s.update, 0, s.code)) {
                if (AErase(s.update) < 0) fpopmsg("sizcol_erase_failed", s.code, errcode);
            }
            break;
        }
        if (k != 9 && k != 0) continue;
        if (!sizcol_check_sequence(s, seq)) continue;
        field_set(s.row.sequence, seq);
        if (ARewrite(s.update, &s.row, ROW, 0) < 0) {
            fpopmsg("sizcol_rewrite_failed", s.code, errcode);
            continue;
        }
        keep = true;
        break;
    }
    if (s.new_row && !keep && AErase(s.update) < 0) fpopmsg("sizcol_erase_failed", s.code, errcode);
    dbi_unlock(s.update, 0);
    s.new_row = false;
    putfield("main", "seqno", "", "description", "", "long_description", "");
}
